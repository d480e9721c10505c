// The command console's echo of one received 12-byte chunk without a line
// end, after a short and after a long session, shown and hidden, with the
// event-loop turn that lays it out and paints it; one display frame of the
// shown console, wide and at the size the program opens it; and the
// console's size after a long no-newline session.
// The echo and the frame beside a plain QPlainTextEdit fed the same chunks
// after a short session. After a long one there is no plain floor: a plain
// editor lays its one ever longer line out again at every chunk, and at
// 20,000 chunks it no longer ends in minutes.
#include "panels/CDlgDebugTool.h"
#include "WidgetBenchMain.h"
#include "panels/CDlgKeyboard.h"
#include "panels/CReceivedTextView.h"
#include "link/CTcpClient.h"
#include "mainwindow/CViewWiring.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace {

// One routing report of a 288-port status, as the device sends it: no line end.
QByteArray chunk(long i)
{
    char text[16];
    std::snprintf(text, sizeof text, " AV:%03ld->%03ld", (i * 7) % 288 + 1, i % 288 + 1);
    return QByteArray(text, 12);
}

struct Console
{
    std::unique_ptr<CDlgDebugTool> dlg;
    long fed = 0;
    long rssBeforeKiB = 0;

    // ownSize: the console as the program opens it, its narrow receive box
    // wrapping a long run into many more lines; else 900 x 500.
    explicit Console(bool shown, bool ownSize = false)
    {
        rssBeforeKiB = residentKiB();
        dlg = std::make_unique<CDlgDebugTool>();
        if (!ownSize)
            dlg->resize(900, 500);
        if (shown) {
            dlg->show();
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
        }
    }

    void feed(long chunks)
    {
        for (long i = 0; i < chunks; ++i) {
            dlg->appendReceived(chunk(fed++));
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    void restart(long chunks)
    {
        dlg->sl_clearTextBrowser();
        fed = 0;
        feed(chunks);
    }
};

// Sessions from this many chunks on are long: fed once and kept.
const long kLongSession = 100000;

// One console per (shown, prior chunks, own size), built once and kept for the
// repetitions: a million chunks take a while to feed. They go before the
// application does.
Console& console(bool shown, long prior, bool ownSize = false)
{
    static std::map<std::tuple<bool, long, bool>, std::unique_ptr<Console>> consoles;
    if (consoles.empty())
        benchTeardown().push_back([] { consoles.clear(); });
    std::unique_ptr<Console>& c = consoles[{shown, prior, ownSize}];
    if (!c) {
        c = std::make_unique<Console>(shown, ownSize);
        c->feed(prior);
    }
    return *c;
}

// A short session starts afresh for each row and stays short however many
// iterations run; a long one is taken as it is.
class Session
{
public:
    Session(Console& c, long prior) : m_c(c), m_prior(prior)
    {
        if (m_prior < kLongSession)
            m_c.restart(m_prior);
    }
    void step(benchmark::State& state)
    {
        if (m_prior >= kLongSession || ++m_since < 1000)
            return;
        state.PauseTiming();
        m_c.restart(m_prior);
        m_since = 0;
        state.ResumeTiming();
    }

private:
    Console& m_c;
    long m_prior;
    long m_since = 0;
};

void counters(benchmark::State& state, Console& c)
{
    QTextDocument* doc = c.dlg->m_pRecvBrowser->document();
    state.counters["chars"] = doc->characterCount();
    state.counters["blocks"] = doc->blockCount();
    // The lines the last one wraps into on screen.
    state.counters["wrapped"] = doc->lastBlock().layout()->lineCount();
    state.counters["fed"] = double(c.fed);
    // Held back for the document: a hidden console holds all it keeps.
    state.counters["held_blocks"] = c.dlg->m_pRecvBrowser->pendingBlocks();
    state.counters["held_chars"] = c.dlg->m_pRecvBrowser->pendingLength();
    state.counters["not_shown_bytes"] = double(c.dlg->m_pRecvBrowser->notShownBytes());
}

// Arguments: chunks received before, shown (1) or hidden (0).
void BM_ConsoleEcho(benchmark::State& state)
{
    const long prior = long(state.range(0));
    const bool shown = state.range(1) != 0;
    Console& c = console(shown, prior);
    Session session(c, prior);
    for (auto _ : state) {
        c.dlg->appendReceived(chunk(c.fed++));
        QCoreApplication::processEvents();
        session.step(state);
    }
    counters(state, c);
}

// One display frame of the shown console: a chunk, the frame's flush into
// the document, its layout and paint. At most one such frame runs per
// CReceivedTextView::kFrameMs however many chunks arrive. Arguments:
// chunks received before, the console at its own size (1) or 900 x 500.
void BM_ConsoleFrame(benchmark::State& state)
{
    const long prior = long(state.range(0));
    Console& c = console(true, prior, state.range(1) != 0);
    Session session(c, prior);
    for (auto _ : state) {
        c.dlg->appendReceived(chunk(c.fed++));
        c.dlg->m_pRecvBrowser->flushPending();
        QCoreApplication::processEvents();
        session.step(state);
    }
    counters(state, c);
}

// The same echo as the link makes it, with the wiring, the keypad and a
// 288-port model live: the chunk goes to the console, then is parsed.
void BM_ConsoleEchoThroughLink(benchmark::State& state)
{
    const long prior = long(state.range(0));
    const bool shown = state.range(1) != 0;
    g_nPorts = 288;
    CViewWiring wiring;
    CDlgKeyboard keypad;
    g_dlgKeyboard = &keypad;
    Console& c = console(shown, prior);
    g_dlgDebugTool = c.dlg.get();
    CTcpClient client;  // never connected: only its receive path is used
    Session session(c, prior);
    for (auto _ : state) {
        const QByteArray bytes = chunk(c.fed++);
        client.receiveChunk(bytes.constData(), unsigned(bytes.size()));
        QCoreApplication::processEvents();
        session.step(state);
    }
    g_dlgDebugTool = nullptr;
    g_dlgKeyboard = nullptr;
    counters(state, c);
}

// The console's size after a million chunks, shown (1) or hidden (0): the
// document's characters, the held text and the resident growth of the
// process while it was fed.
void BM_ConsoleSizeAfterLongSession(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    static std::map<bool, std::unique_ptr<Console>> consoles;
    if (consoles.empty())
        benchTeardown().push_back([] { consoles.clear(); });
    std::unique_ptr<Console>& c = consoles[shown];
    if (!c) {
        c = std::make_unique<Console>(shown);
        c->feed(1000000);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(c->dlg->m_pRecvBrowser->document()->characterCount());
    counters(state, *c);
    state.counters["rss_growth_KiB"] = double(residentKiB() - c->rssBeforeKiB);
}

// Opening the console after a long hidden session: the held history (the
// full block cap) goes into the document, is laid out and painted.
void BM_ConsoleShowAfterLongSession(benchmark::State& state)
{
    Console c(false);
    for (auto _ : state) {
        state.PauseTiming();
        c.dlg->hide();
        QCoreApplication::processEvents();
        c.feed(120000);  // more than the block cap holds
        state.ResumeTiming();
        c.dlg->show();
        QCoreApplication::processEvents();
    }
    counters(state, c);
}

// The reference of the echo and of the frame: a plain QPlainTextEdit of the
// console's size, shown or hidden, fed the same chunks at its end (no line
// ends, as they came), each with the event-loop turn that lays it out and
// paints it. Short sessions start afresh as the console's do.
struct PlainConsole
{
    QPlainTextEdit edit;
    long fed = 0;

    explicit PlainConsole(bool shown)
    {
        edit.setReadOnly(true);
        edit.resize(900, 500);
        if (shown) {
            edit.show();
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
        }
    }
    void append(const QByteArray& bytes)
    {
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QString::fromLatin1(bytes));
    }
    void restart(long chunks)
    {
        edit.clear();
        fed = 0;
        for (long i = 0; i < chunks; ++i) {
            append(chunk(fed++));
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
};

void BM_ConsoleEcho_PlainQt(benchmark::State& state)
{
    const long prior = long(state.range(0));
    const bool shown = state.range(1) != 0;
    PlainConsole c(shown);
    c.restart(prior);
    long since = 0;
    for (auto _ : state) {
        c.append(chunk(c.fed++));
        QCoreApplication::processEvents();
        if (++since < 1000)
            continue;
        state.PauseTiming();
        c.restart(prior);
        since = 0;
        state.ResumeTiming();
    }
    // The chunks since the last restart, whole, at the end.
    const QString text = c.edit.toPlainText();
    if (text.size() != 12 * c.fed || !text.endsWith(QString::fromLatin1(chunk(c.fed - 1))))
        state.SkipWithError("the editor does not hold the chunks it was fed");
    state.counters["chars"] = c.edit.document()->characterCount();
    state.counters["blocks"] = c.edit.document()->blockCount();
    state.counters["fed"] = double(c.fed);
}

} // namespace

BENCHMARK(BM_ConsoleEcho)
    ->ArgNames({"prior", "shown"})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleEcho_PlainQt)
    ->ArgNames({"prior", "shown"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleFrame)
    ->ArgNames({"prior", "own_size"})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleEchoThroughLink)
    ->ArgNames({"prior", "shown"})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleSizeAfterLongSession)->ArgNames({"shown"})->Arg(0)->Arg(1)->Iterations(1);
BENCHMARK(BM_ConsoleShowAfterLongSession)->Iterations(3)->Unit(benchmark::kMillisecond);

VELMORA_WIDGET_BENCHMARK_MAIN()
