// Saving a 288-port wall (288 tiles, 288 routes) as a mode, and applying it
// again (wall rebuilt, routing resent to a loopback device), on a project
// file in a temporary folder.
#include "CDeviceSimulator.h"
#include "WidgetBenchMain.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/globals.h"
#include "wall/CScreenView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    std::unique_ptr<CDeviceSimulator> sim;

    Program()
    {
        g_appDir = dir.path() + QLatin1Char('/');
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora.ini"),
                    dir.filePath(QStringLiteral("velmora.ini")));
        g_dbPath = dir.filePath(QStringLiteral("modes.db"));
        g_nPorts = 288;
        g_machineType = QStringLiteral("KORVA-NEX288288");
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->showMainWindow();
        sim = std::make_unique<CDeviceSimulator>(QStringLiteral("KORVA-NEX288288"));
        sim->listenTcp();
        sim->setRecordOnly(true);
        CTcpClient* tcp = window->createTcpClient();
        tcp->m_strHost = QStringLiteral("127.0.0.1");
        tcp->m_nPort = sim->tcpPort();
        g_tcpClientMgr->addClient(tcp);
        tcp->m_pTimer->stop();
        tcp->reconnect();
        tcp->waitForConnected(3000);
        QElapsedTimer t;
        t.start();
        while (sim->connectionCount() == 0 && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int out = 1; out <= 288; ++out) {
            g_outPutMgr->setInputOfOutput((out * 7) % 288 + 1, out);
            g_outPutMgr->outPort(out)->m_strName = QStringLiteral("Screen %1 hall").arg(out);
        }
        g_combineTree->addMode(QStringLiteral("Show"));
        g_combineTree->setCurrentItem(g_combineTree->itemOf(QStringLiteral("Show")));
    }
    ~Program()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        g_mainWindow = nullptr;
    }
};

Program& program()
{
    // Never destroyed: a static would go after main's application object,
    // taking the window down without it.
    static Program* p = new Program;
    return *p;
}

void BM_SaveMode288(benchmark::State& state)
{
    program();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_combineTree->saveCurrentMode());
}
BENCHMARK(BM_SaveMode288)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ApplyMode288(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_combineTree->applyCurrentMode());
        QCoreApplication::processEvents();
        p.sim->clearReceived();
    }
}
BENCHMARK(BM_ApplyMode288)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

VELMORA_WIDGET_BENCHMARK_MAIN()
