// End to end: a 288-port status sent by a loopback device, in one write or in
// one write per report, through the real TCP client with the wall shown and
// the keypad and the console live as the program makes them. Measured from
// the first byte the client takes in to the paint of the last tile that the
// status changed (the last one in view), fresh and after a long session; the
// longest single turn of the event loop is the longest GUI stall. One write
// per report goes either as fast as loopback takes it (the device writes
// them back to back) or paced by the device, one write per turn of its event
// loop, on the GUI thread (its turns count in the time) or on a thread of
// its own; the program's own share of a paced status is the time spent in
// the client's receive handler.
//
// And one routing from the program to the painted tile, through a device on
// its own thread that answers it: where the time goes, stage by stage. And
// the GUI while that device floods the link at 1 and 10 MB/s, the console
// shown, beside the quiet link: the longest wait of a 10 ms timer. And the
// same wait while it streams 1 MB/s of routing reports, each one changing
// its output, beside a plain Qt program taking in the same stream.
#include "BenchDevice.h"
#include "BenchPaint.h"
#include "BenchPlain.h"
#include "WidgetBenchMain.h"
#include "BenchInputs.h"
#include "link/CLinkEvents.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CViewWiring.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "panels/CReceivedTextView.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

QByteArray fullStatus(int shift)
{
    QByteArray s;
    char report[16];
    for (int out = 1; out <= 288; ++out) {
        std::snprintf(report, sizeof report, " AV:%03d->%03d", (out + shift) % 288 + 1, out);
        s += report;
    }
    return s;
}

enum Pacing { OneWrite = 0, WritesBackToBack = 1, WritesPaced = 2, WritesPacedOwnThread = 3 };

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The wall as the program makes it, telling each paint of its viewport once
// the paint is done.
class PaintedWall : public CScreenView
{
public:
    std::function<void(const QRegion&)> painted;
    qint64 paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CScreenView::paintEvent(event);
        ++paints;
        if (painted)
            painted(event->region());
    }
};

struct Program288
{
    CViewWiring wiring;
    Inputs288 inputs;  // every tile shows its input's name
    BenchDevice sim;
    std::unique_ptr<PaintedWall> wall;
    std::unique_ptr<CDlgKeyboard> keypad;
    std::unique_ptr<CDlgDebugTool> console;
    CTcpClient* client = nullptr;
    int shift = 0;
    qint64 longestTurnNs = 0;
    // Of the status in flight.
    QElapsedTimer clock;
    qint64 firstByteNs = -1;
    qint64 handlerStartNs = 0;
    qint64 handlerNs = 0;
    qint64 receivedBytes = 0;
    // The last output whose tile is in view, and the viewport's part of it.
    int watchedOutput = 0;
    QRect watchedRect;
    int watchedInput = -1;  // the input it shows once the change is in
    qint64 paintedNs = -1;  // the first paint of it showing that input

    Pacing pacing;

    // answering: the device, on a thread of its own, answers commands. The
    // device writes a status in one write until pace() sets its pacing.
    explicit Program288(Pacing pacing, bool answering = false)
        : sim(pacing == WritesPacedOwnThread || answering, !answering), pacing(pacing)
    {
        g_nPorts = 288;
        wall = std::make_unique<PaintedWall>();
        wall->resize(1200, 800);
        wall->show();
        QCoreApplication::processEvents();
        for (int out = 288; out >= 1 && !watchedOutput; --out) {
            CScreenItem* tile = g_outPutMgr->screenItem(out);
            if (!tile)
                continue;
            const QRect r = wall->mapFromScene(tile->sceneBoundingRect()).boundingRect() & wall->viewport()->rect();
            if (!r.isEmpty()) {
                watchedOutput = out;
                watchedRect = r;
            }
        }
        wall->painted = [this](const QRegion& region) {
            if (paintedNs < 0 && watchedOutput && g_outPutMgr->inputOfOutput(watchedOutput) == watchedInput
                && region.intersects(watchedRect))
                paintedNs = clock.nsecsElapsed();
        };
        QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, wall.get(),
                         [this](const QByteArray& chunk) { receivedBytes += chunk.size(); });
        keypad = std::make_unique<CDlgKeyboard>();
        g_dlgKeyboard = keypad.get();
        console = std::make_unique<CDlgDebugTool>();  // made hidden, as the program does
        g_dlgDebugTool = console.get();
        client = new CTcpClient;
        client->m_strHost = QStringLiteral("127.0.0.1");
        client->m_nPort = sim.port();
        client->m_pTimer->stop();
        // Around the client's own receive slot: connected before and after it.
        QObject::connect(client, &QIODevice::readyRead, [this] {
            handlerStartNs = clock.nsecsElapsed();
            if (firstByteNs < 0)
                firstByteNs = handlerStartNs;
        });
        client->connectSignals();
        QObject::connect(client, &QIODevice::readyRead,
                         [this] { handlerNs += clock.nsecsElapsed() - handlerStartNs; });
        g_tcpClientMgr->m_clients.prepend(client);
        client->reconnect();
        client->waitForConnected(3000);
        QElapsedTimer wait;
        wait.start();
        while (sim.connectionCount() == 0 && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // An answering device answers the heartbeat of the new connection.
        while (answering && !client->m_bReplySeen && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.start();
    }

    void pace()
    {
        if (pacing != OneWrite)
            sim.pace(pacing == WritesBackToBack);
    }

    ~Program288()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        g_dlgKeyboard = nullptr;
        g_dlgDebugTool = nullptr;
        CScreenScene* scene = wall->m_pScene;
        wall->sl_DelAllScr();
        wall.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
    }

    struct Timing
    {
        qint64 fromFirstByteNs = -1;
        qint64 fromDeviceWriteNs = -1;
        qint64 handlerNs = 0;
    };

    // Runs the event loop until done() or 5 s passed; false on the latter.
    template <typename F> bool turnUntil(F done)
    {
        const qint64 start = clock.nsecsElapsed();
        while (!done()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurnNs = qMax(longestTurnNs, turn.nsecsElapsed());
            if (clock.nsecsElapsed() - start > 5000000000LL)
                return false;
        }
        return true;
    }

    // Statuses from the device, each a new routing of every output, sent
    // together, to the paint of the watched tile. Every output shows the
    // last status's input and the client took in every byte.
    Timing statuses(int count)
    {
        Timing timing;
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += fullStatus(++shift);
        const auto inputOf = [this](int out) { return (out + shift) % 288 + 1; };
        firstByteNs = -1;
        handlerNs = 0;
        receivedBytes = 0;
        paintedNs = -1;
        watchedInput = inputOf(watchedOutput);
        const qint64 start = clock.nsecsElapsed();
        sim.inject(bytes);
        // The last report applied (seen after the turn that applied it) and
        // the watched tile painted with its new input.
        qint64 appliedNs = -1;
        if (!turnUntil([&] {
                if (appliedNs < 0 && g_outPutMgr->inputOfOutput(288) == inputOf(288))
                    appliedNs = clock.nsecsElapsed();
                return paintedNs >= 0 && appliedNs >= 0;
            }))
            return timing;
        for (int out = 1; out <= 288; ++out) {
            if (g_outPutMgr->inputOfOutput(out) != inputOf(out))
                return timing;
        }
        if (receivedBytes != bytes.size())
            return timing;
        const qint64 end = qMax(paintedNs, appliedNs);
        timing.fromDeviceWriteNs = end - start;
        timing.fromFirstByteNs = end - firstByteNs;
        timing.handlerNs = handlerNs;
        return timing;
    }
    Timing oneStatus() { return statuses(1); }
};

// Arguments: pacing (see Pacing), statuses of the session before the
// measurement. Time: first byte taken in to the paint of the last tile in
// view, with every output at its new input; the console shown.
void statusEndToEnd(benchmark::State& state)
{
    const Pacing pacing = Pacing(state.range(0));
    const int session = int(state.range(1));
    Program288 p(pacing);
    // The console shown, as the operator has it.
    p.console->resize(900, 500);
    p.console->show();
    QCoreApplication::processEvents();
    const long before = residentKiB();
    // The session's statuses reach the program a hundred to a write, so
    // that a long session takes seconds whatever the pacing measured.
    const int kSessionWrite = 100;
    for (int i = kSessionWrite; i <= session; i += kSessionWrite) {
        if (p.statuses(kSessionWrite).fromFirstByteNs < 0) {
            state.SkipWithError("status not applied, not painted or not all its bytes taken in");
            return;
        }
        // The resident size along the session: it should level off.
        if (i == 1000 || i == 2000 || i == 5000 || i == 10000)
            state.counters["rss_growth_KiB_at_" + std::to_string(i)] = double(residentKiB() - before);
    }
    p.pace();
    p.longestTurnNs = 0;
    double fromWriteNs = 0;
    double handlerNs = 0;
    long n = 0;
    for (auto _ : state) {
        const Program288::Timing t = p.oneStatus();
        if (t.fromFirstByteNs < 0) {
            state.SkipWithError("status not applied, not painted or not all its bytes taken in");
            return;
        }
        state.SetIterationTime(double(t.fromFirstByteNs) / 1e9);
        fromWriteNs += double(t.fromDeviceWriteNs);
        handlerNs += double(t.handlerNs);
        ++n;
    }
    state.counters["from_device_write_ms"] = n ? fromWriteNs / double(n) / 1e6 : 0;
    state.counters["receive_handler_ms"] = n ? handlerNs / double(n) / 1e6 : 0;
    state.counters["longest_turn_ms"] = double(p.longestTurnNs) / 1e6;
    state.counters["rss_KiB"] = double(residentKiB());
}

// One routing sent as a drop sends it, to the paint of its tile, through a
// device on its own thread that answers at once. Stages: the command to the
// device's reading it, the reply to the client's first byte, that byte to
// the model, the model to the paint.
void routingToPaint(benchmark::State& state)
{
    Program288 p(OneWrite, true);
    std::atomic<qint64> deviceNs {-1};
    p.sim.run([&] {
        QObject::connect(p.sim.sim(), &CDeviceSimulator::commandReceived, p.sim.sim(),
                         [&](const QByteArray&) { deviceNs.store(steadyNs()); });
    });
    qint64 modelNs = -1;
    QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged, p.wall.get(), [&](int input, int output) {
        if (output == p.watchedOutput && input == p.watchedInput && modelNs < 0)
            modelNs = p.clock.nsecsElapsed();
    });
    double toDevice = 0, toClient = 0, toModel = 0, toPaint = 0;
    long n = 0;
    int input = 0;
    for (auto _ : state) {
        input = input % 287 + 1;
        if (input == g_outPutMgr->inputOfOutput(p.watchedOutput))
            input = input % 287 + 1;
        p.watchedInput = input;
        p.paintedNs = -1;
        p.firstByteNs = -1;
        modelNs = -1;
        deviceNs.store(-1);
        const qint64 sentSteady = steadyNs();
        const qint64 sentNs = p.clock.nsecsElapsed();
        g_tcpClientMgr->sendSwitchVideo(input, {p.watchedOutput});
        if (!p.turnUntil([&] { return p.paintedNs >= 0 && modelNs >= 0; })) {
            state.SkipWithError("the routing did not reach the tile");
            return;
        }
        state.SetIterationTime(double(p.paintedNs - sentNs) / 1e9);
        const double device = double(deviceNs.load() - sentSteady);
        toDevice += device;
        toClient += double(p.firstByteNs - sentNs) - device;
        toModel += double(modelNs - p.firstByteNs);
        toPaint += double(p.paintedNs - modelNs);
        ++n;
    }
    state.counters["to_device_ms"] = n ? toDevice / double(n) / 1e6 : 0;
    state.counters["device_to_client_ms"] = n ? toClient / double(n) / 1e6 : 0;
    state.counters["client_to_model_ms"] = n ? toModel / double(n) / 1e6 : 0;
    state.counters["model_to_paint_ms"] = n ? toPaint / double(n) / 1e6 : 0;
    state.counters["output"] = p.watchedOutput;
}

// The input the stream's first n reports leave on the output; 0 when none
// of them routed it.
int streamedInput(qint64 n, int output)
{
    const qint64 first = output - 1;
    if (n <= first)
        return 0;
    return BenchDevice::streamInput((n - 1 - first) / 288 * 288 + first);
}

// The longest wait between two ticks of a 10 ms timer, from start().
struct TickGaps
{
    QElapsedTimer clock;
    QTimer pulse;
    qint64 lastTick = 0;
    qint64 longest = 0;
    TickGaps()
    {
        clock.start();
        pulse.setInterval(10);
        QObject::connect(&pulse, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - lastTick);
            lastTick = now;
        });
    }
    void start()
    {
        longest = 0;
        lastTick = clock.nsecsElapsed();
        pulse.start();
    }
    void stop() { pulse.stop(); }
};

// Arguments: flood bytes a second (0: quiet), line ends in the flood. Time:
// the longest wait between two ticks of a 10 ms timer in one second of the
// flood, the console shown; a routing report amid the flood reaches its
// tile's paint in each second, and at the end every byte the device sent
// was taken in.
void guiUnderFlood(benchmark::State& state)
{
    const int rate = int(state.range(0));
    const bool lineEnds = state.range(1) != 0;
    Program288 p(OneWrite, true);
    p.console->resize(900, 500);
    p.console->show();
    QCoreApplication::processEvents();
    TickGaps gaps;
    p.sim.flood(rate, lineEnds);
    qint64 received = 0;
    QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, &gaps.pulse,
                     [&](const QByteArray& chunk) { received += chunk.size(); });
    qint64 reports = 0;
    int input = 0;
    p.longestTurnNs = 0;
    const qint64 begin = p.clock.nsecsElapsed();
    for (auto _ : state) {
        input = input % 287 + 1;
        if (input == g_outPutMgr->inputOfOutput(p.watchedOutput))
            input = input % 287 + 1;
        p.watchedInput = input;
        p.paintedNs = -1;
        const qint64 start = p.clock.nsecsElapsed();
        gaps.start();
        bool sent = false;
        const bool done = p.turnUntil([&] {
            const qint64 now = p.clock.nsecsElapsed();
            if (!sent && now - start > 500000000LL) {
                p.sim.inject(CDeviceSimulator::routingReport("V", input, p.watchedOutput, false));
                reports += 12;
                sent = true;
            }
            return now - start >= 1000000000LL && p.paintedNs >= 0;
        });
        gaps.stop();
        if (!done) {
            state.SkipWithError("the report amid the flood did not reach its tile");
            return;
        }
        state.SetIterationTime(double(gaps.longest) / 1e9);
    }
    const double seconds = double(p.clock.nsecsElapsed() - begin) / 1e9;
    p.sim.flood(0, lineEnds);
    // Everything sent arrives.
    const qint64 total = p.sim.floodSent() + reports;
    if (!p.turnUntil([&] { return received == total; }) || received != total) {
        state.SkipWithError("not every byte the device sent was taken in");
        return;
    }
    state.counters["longest_turn_ms"] = double(p.longestTurnNs) / 1e6;
    state.counters["taken_in_MBps"] = double(received) / seconds / 1e6;
    state.counters["not_shown_MB"] = double(p.console->m_pRecvBrowser->notShownBytes()) / 1e6;
}

constexpr int kStreamRate = 1000000;

// The changing routing: a device on a thread of its own streams 1 MB/s of
// routing reports, each one giving its output a new input, into the wall
// with the keypad and the shown console. Time: the longest wait between two
// ticks of a 10 ms timer in one second of the stream. At the end every byte
// was taken in, every output holds the input its last report gave it, and
// the last tile in view was painted with that input's name: last_shown_ms
// from the last byte taken in to that paint (at most a turn late);
// wall_paints_per_s the wall's paints while streaming.
void guiUnderRoutingStream(benchmark::State& state)
{
    Program288 p(OneWrite, true);
    p.console->resize(900, 500);
    p.console->show();
    QCoreApplication::processEvents();
    qint64 lastByteNs = 0;
    QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, p.wall.get(),
                     [&] { lastByteNs = p.clock.nsecsElapsed(); });
    TickGaps gaps;
    const qint64 receivedBefore = p.receivedBytes;
    const qint64 reportsBefore = p.sim.streamReports();
    const qint64 begin = p.clock.nsecsElapsed();
    p.sim.streamRouting(kStreamRate);
    p.longestTurnNs = 0;
    const qint64 paintsBefore = p.wall->paints;
    for (auto _ : state) {
        const qint64 start = p.clock.nsecsElapsed();
        gaps.start();
        p.turnUntil([&] { return p.clock.nsecsElapsed() - start >= 1000000000LL; });
        gaps.stop();
        state.SetIterationTime(double(gaps.longest) / 1e9);
    }
    p.sim.streamRouting(0);
    const double seconds = double(p.clock.nsecsElapsed() - begin) / 1e9;
    const double paintsPerSecond = double(p.wall->paints - paintsBefore) / seconds;
    const qint64 reports = p.sim.streamReports();
    const qint64 total = (reports - reportsBefore) * BenchDevice::kStreamReport;
    // The stream's tail taken in, then the watched tile's paint of it.
    if (!p.turnUntil([&] { return p.receivedBytes - receivedBefore >= total; })
        || p.receivedBytes - receivedBefore != total) {
        state.SkipWithError("not every byte the device streamed was taken in");
        return;
    }
    for (int out = 1; out <= 288; ++out) {
        if (g_outPutMgr->inputOfOutput(out) != streamedInput(reports, out)) {
            state.SkipWithError("an output does not hold the input of its last report");
            return;
        }
    }
    const QString lastName = QStringLiteral("Camera %1 hall").arg(streamedInput(reports, p.watchedOutput));
    CScreenItem* watched = g_outPutMgr->screenItem(p.watchedOutput);
    if (!p.turnUntil([&] { return watched->paintedInputName() == lastName; })) {
        state.SkipWithError("the last tile in view was not painted with its last input");
        return;
    }
    state.counters["last_shown_ms"] = double(qMax<qint64>(0, p.clock.nsecsElapsed() - lastByteNs)) / 1e6;
    state.counters["wall_paints_per_s"] = paintsPerSecond;
    state.counters["taken_in_MBps"] = double(p.receivedBytes - receivedBefore) / seconds / 1e6;
    state.counters["longest_turn_ms"] = double(p.longestTurnNs) / 1e6;
}

// Its reference: the plain Qt program (BenchPlain.h) of the wall's size,
// the same stream from the same kind of device read by its socket, each
// report's tile renamed. Time and end as above.
void guiUnderRoutingStream_PlainQt(benchmark::State& state)
{
    BenchDevice sim(true);
    PlainProgram plain(sim.port(), QSize(1200, 800));
    QRect watchedRect;
    const int watched = lastTileInView(plain.view, plain.tiles, &watchedRect);
    // The watched tile's text at each paint over it.
    struct Painted : QObject
    {
        std::function<void(const QRegion&)> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                seen(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    } painted;
    QString paintedName;
    qint64 paints = 0;
    painted.seen = [&](const QRegion& region) {
        ++paints;
        if (watched && region.intersects(watchedRect))
            paintedName = plain.names[watched - 1]->text();
    };
    plain.view->viewport()->installEventFilter(&painted);
    QElapsedTimer wait;
    wait.start();
    while (sim.connectionCount() == 0 && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer clock;
    clock.start();
    qint64 lastByteNs = 0;
    QObject::connect(&plain.socket, &QIODevice::readyRead, [&] { lastByteNs = clock.nsecsElapsed(); });
    const auto turnUntil = [&](const std::function<bool()>& done) {
        const qint64 start = clock.elapsed();
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (clock.elapsed() - start > 5000)
                return false;
        }
        return true;
    };
    TickGaps gaps;
    const qint64 begin = clock.nsecsElapsed();
    const qint64 paintsBefore = paints;
    sim.streamRouting(kStreamRate);
    for (auto _ : state) {
        const qint64 start = clock.nsecsElapsed();
        gaps.start();
        turnUntil([&] { return clock.nsecsElapsed() - start >= 1000000000LL; });
        gaps.stop();
        state.SetIterationTime(double(gaps.longest) / 1e9);
    }
    sim.streamRouting(0);
    const double seconds = double(clock.nsecsElapsed() - begin) / 1e9;
    const double paintsPerSecond = double(paints - paintsBefore) / seconds;
    const qint64 reports = sim.streamReports();
    const qint64 total = reports * BenchDevice::kStreamReport;
    if (!turnUntil([&] { return plain.receivedBytes >= total; }) || plain.receivedBytes != total) {
        state.SkipWithError("not every byte the device streamed was taken in");
        return;
    }
    for (int out = 1; out <= 288; ++out) {
        if (plain.routed.value(out) != streamedInput(reports, out)) {
            state.SkipWithError("a tile does not hold the input of its last report");
            return;
        }
    }
    const QString lastName = QStringLiteral("IN%1").arg(streamedInput(reports, watched));
    if (!turnUntil([&] { return paintedName == lastName; })) {
        state.SkipWithError("the last tile in view was not painted with its last input");
        return;
    }
    state.counters["last_shown_ms"] = double(qMax<qint64>(0, clock.nsecsElapsed() - lastByteNs)) / 1e6;
    state.counters["wall_paints_per_s"] = paintsPerSecond;
    state.counters["taken_in_MBps"] = double(plain.receivedBytes) / seconds / 1e6;
}

} // namespace

BENCHMARK(guiUnderRoutingStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(guiUnderRoutingStream_PlainQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(guiUnderFlood)
    ->ArgNames({"rate", "lines"})
    ->Args({0, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Args({10000000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(routingToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

BENCHMARK(statusEndToEnd)
    ->ArgNames({"pacing", "session"})
    ->Args({OneWrite, 0})
    ->Args({WritesBackToBack, 0})
    ->Args({WritesPaced, 0})
    ->Args({WritesPacedOwnThread, 0})
    ->Args({OneWrite, 10000})
    ->Args({WritesBackToBack, 10000})
    ->Args({WritesPaced, 10000})
    ->Args({WritesPacedOwnThread, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

VELMORA_WIDGET_BENCHMARK_MAIN()
