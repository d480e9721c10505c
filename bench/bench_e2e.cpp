// End to end: a 288-port status sent by a loopback device, in one write or in
// one write per report, through the real TCP client with the wall shown and
// the keypad and the console live as the program makes them. Measured from
// the first byte the client takes in to the last output updated, fresh and
// after a long session; the longest single turn of the event loop is the
// longest GUI stall. One write per report goes either as fast as loopback
// takes it (the device writes them back to back) or paced by the device,
// one write per turn of its event loop, on the GUI thread (its turns count
// in the time) or on a thread of its own; the program's own share of a
// paced status is the time spent in the client's receive handler.
#include "CDeviceSimulator.h"
#include "WidgetBenchMain.h"
#include "BenchInputs.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CViewWiring.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

QByteArray status(int shift)
{
    QByteArray s;
    char report[16];
    for (int out = 1; out <= 288; ++out) {
        std::snprintf(report, sizeof report, " AV:%03d->%03d", (out + shift) % 288 + 1, out);
        s += report;
    }
    return s;
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

enum Pacing { OneWrite = 0, WritesBackToBack = 1, WritesPaced = 2, WritesPacedOwnThread = 3 };

// The loopback device, on the GUI thread as the tests run it, or on a thread
// of its own as a real device is apart from the program: its paced writes
// then take no turns of the program's event loop.
class Device
{
public:
    explicit Device(bool ownThread)
    {
        if (ownThread) {
            m_thread.start();
            m_context.moveToThread(&m_thread);
        }
        run([this] {
            m_sim = new CDeviceSimulator(QStringLiteral("KORVA-NEX288288"));
            m_sim->listenTcp();
            m_sim->setRecordOnly(true);
            m_port = m_sim->tcpPort();
        });
    }
    ~Device()
    {
        run([this] { delete m_sim; });
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
    }
    quint16 port() const { return m_port; }
    int connectionCount()
    {
        int n = 0;
        run([&] { n = m_sim->connectionCount(); });
        return n;
    }
    void pace(bool burst)
    {
        run([this, burst] {
            m_sim->setChunkSize(12);
            m_sim->setChunkGapMs(0);
            m_sim->setChunkBurst(burst);
        });
    }
    void inject(const QByteArray& bytes)
    {
        if (!m_thread.isRunning()) {
            m_sim->inject(bytes);
            return;
        }
        QMetaObject::invokeMethod(&m_context, [this, bytes] { m_sim->inject(bytes); }, Qt::QueuedConnection);
    }

private:
    template <typename F> void run(F f)
    {
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
        else
            f();
    }
    QThread m_thread;
    QObject m_context;
    CDeviceSimulator* m_sim = nullptr;
    quint16 m_port = 0;
};

struct Program288
{
    CViewWiring wiring;
    Inputs288 inputs;  // every tile shows its input's name
    Device sim;
    std::unique_ptr<CScreenView> wall;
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

    explicit Program288(Pacing pacing)
        : sim(pacing == WritesPacedOwnThread)
    {
        g_nPorts = 288;
        wall = std::make_unique<CScreenView>();
        wall->resize(1200, 800);
        wall->show();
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
        if (pacing != OneWrite)
            sim.pace(pacing == WritesBackToBack);
        clock.start();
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

    // One status from the device, to the last output updated.
    Timing oneStatus()
    {
        Timing timing;
        ++shift;
        const int last = (288 + shift) % 288 + 1;
        firstByteNs = -1;
        handlerNs = 0;
        const qint64 start = clock.nsecsElapsed();
        sim.inject(status(shift));
        while (g_outPutMgr->inputOfOutput(288) != last) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurnNs = qMax(longestTurnNs, turn.nsecsElapsed());
            if (clock.nsecsElapsed() - start > 5000000000LL)
                return timing;
        }
        const qint64 end = clock.nsecsElapsed();
        timing.fromDeviceWriteNs = end - start;
        timing.fromFirstByteNs = end - firstByteNs;
        timing.handlerNs = handlerNs;
        // The repaint the report asked for, as the next frame would draw it.
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestTurnNs = qMax(longestTurnNs, turn.nsecsElapsed());
        return timing;
    }
};

// Arguments: pacing (see Pacing), statuses of the session before the
// measurement. Time: first byte taken in to the last output updated.
void statusEndToEnd(benchmark::State& state)
{
    const Pacing pacing = Pacing(state.range(0));
    const int session = int(state.range(1));
    Program288 p(pacing);
    const long before = residentKiB();
    for (int i = 1; i <= session; ++i) {
        if (p.oneStatus().fromFirstByteNs < 0) {
            state.SkipWithError("status not applied");
            return;
        }
        // The resident size along the session: it should level off.
        if (i == 1000 || i == 2000 || i == 5000 || i == 10000)
            state.counters["rss_growth_KiB_at_" + std::to_string(i)] = double(residentKiB() - before);
    }
    p.longestTurnNs = 0;
    double fromWriteNs = 0;
    double handlerNs = 0;
    long n = 0;
    for (auto _ : state) {
        const Program288::Timing t = p.oneStatus();
        if (t.fromFirstByteNs < 0) {
            state.SkipWithError("status not applied");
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

} // namespace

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
