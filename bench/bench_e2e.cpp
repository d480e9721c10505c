// End to end: a 288-port status sent by a loopback device, in one write or in
// one write per report, through the real TCP client with the wall shown and
// the keypad and the console live as the program makes them. Measured from
// the device's write to the last output updated, after a long session; the
// longest single turn of the event loop is the longest GUI stall.
#include "CDeviceSimulator.h"
#include "WidgetBenchMain.h"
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
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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

struct Program288
{
    CViewWiring wiring;
    CDeviceSimulator sim{QStringLiteral("KORVA-NEX288288")};
    std::unique_ptr<CScreenView> wall;
    std::unique_ptr<CDlgKeyboard> keypad;
    std::unique_ptr<CDlgDebugTool> console;
    CTcpClient* client = nullptr;
    int shift = 0;
    qint64 longestTurnNs = 0;

    explicit Program288(int chunk)
    {
        g_nPorts = 288;
        wall = std::make_unique<CScreenView>();
        wall->resize(1200, 800);
        wall->show();
        keypad = std::make_unique<CDlgKeyboard>();
        g_dlgKeyboard = keypad.get();
        console = std::make_unique<CDlgDebugTool>();  // made hidden, as the program does
        g_dlgDebugTool = console.get();
        sim.listenTcp();
        sim.setRecordOnly(true);
        client = new CTcpClient;
        client->m_strHost = QStringLiteral("127.0.0.1");
        client->m_nPort = sim.tcpPort();
        client->m_pTimer->stop();
        client->connectSignals();
        g_tcpClientMgr->m_clients.prepend(client);
        client->reconnect();
        client->waitForConnected(3000);
        QElapsedTimer wait;
        wait.start();
        while (sim.connectionCount() == 0 && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (chunk > 0) {
            sim.setChunkSize(chunk);
            sim.setChunkGapMs(0);
        }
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

    // One status from the device; returns the nanoseconds to the last output.
    qint64 oneStatus()
    {
        ++shift;
        const int last = (288 + shift) % 288 + 1;
        QElapsedTimer t;
        t.start();
        sim.inject(status(shift));
        while (g_outPutMgr->inputOfOutput(288) != last) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurnNs = qMax(longestTurnNs, turn.nsecsElapsed());
            if (t.elapsed() > 5000)
                return -1;
        }
        const qint64 ns = t.nsecsElapsed();
        // The repaint the report asked for, as the next frame would draw it.
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestTurnNs = qMax(longestTurnNs, turn.nsecsElapsed());
        return ns;
    }
};

void statusEndToEnd(benchmark::State& state)
{
    const int chunk = int(state.range(0));
    const int session = int(state.range(1));
    Program288 p(chunk);
    const long before = residentKiB();
    for (int i = 0; i < session; ++i) {
        if (p.oneStatus() < 0) {
            state.SkipWithError("status not applied");
            return;
        }
    }
    const long afterSession = residentKiB();
    p.longestTurnNs = 0;
    for (auto _ : state) {
        const qint64 ns = p.oneStatus();
        if (ns < 0) {
            state.SkipWithError("status not applied");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["longest_turn_ms"] = double(p.longestTurnNs) / 1e6;
    state.counters["rss_session_growth_KiB"] = double(afterSession - before);
    state.counters["rss_KiB"] = double(residentKiB());
}

} // namespace

// chunk 0: one write; chunk 12: one write per report. Second argument: the
// statuses of the session before the measurement.
BENCHMARK(statusEndToEnd)
    ->Args({0, 0})
    ->Args({12, 0})
    ->Args({0, 10000})
    ->Args({12, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

VELMORA_WIDGET_BENCHMARK_MAIN()
