// Start-up: from process start to the start dialog shown (the program run as
// a process, offscreen), and from accepting the start dialog to the main
// window shown with a 288-port project.
#include "mainwindow/CDlgAbout.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "project/CDlgStartSet.h"
#include "mainwindow/CMainWindow.h"
#include "project/COutPutMgr.h"
#include "wall/CScreenScene.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

QString g_program;
QString g_shim;

// Longest wait for the program to show its start dialog or to end.
const int kStartTimeoutMs = 30000;

void BM_ProcessToStartDialog(benchmark::State& state)
{
    for (const QString& file : {g_program, g_shim}) {
        if (!QFileInfo::exists(file)) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 is missing: build the velmora and velmora_startshim "
                                                          "targets").arg(file)));
            return;
        }
    }
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", g_shim);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardError);
        QElapsedTimer timer;
        timer.start();
        program.start(g_program, QStringList());
        QByteArray err;
        while (!err.contains("start dialog shown") && program.state() != QProcess::NotRunning
               && timer.elapsed() < kStartTimeoutMs) {
            program.waitForReadyRead(5);
            err += program.readAllStandardError();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(3000);
        }
        if (!err.contains("start dialog shown")) {
            state.SkipWithError("the start dialog was not reported");
            return;
        }
    }
}

void BM_AcceptToMainWindow288(benchmark::State& state)
{
    QTemporaryDir dir;
    g_appDir = dir.path() + QLatin1Char('/');
    QFile::copy(QCoreApplication::applicationDirPath() + "/../velmora.ini",
                dir.filePath("velmora.ini"));
    g_projectDir = dir.filePath("Project") + QLatin1Char('/');
    QDir().mkpath(g_projectDir);
    for (auto _ : state) {
        auto window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        CDlgStartSet start;
        g_projectName = QStringLiteral("Bench288");
        auto* row = new QTreeWidgetItem(QStringList{"127.0.0.1", "KORVA-NEX288288", "Bench288"});
        start.m_pNetTree->addTopLevelItem(row);
        start.m_pNetTree->setCurrentItem(row);

        QElapsedTimer timer;
        timer.start();
        start.m_pOkButton->click();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!window->isVisible())
            state.SkipWithError("the main window was not shown");

        // The next run starts from scratch on the same (now existing) project.
        CScreenScene* scene = g_outPutMgr->m_pScene;
        for (QWidget* w : std::initializer_list<QWidget*>{g_dlgAbout, g_dlgDebugTool, g_dlgChangePassword,
                                                          g_dlgCorrespondenceTable, g_dlgFeedBack})
            delete w;
        g_dlgAbout = nullptr;
        g_dlgDebugTool = nullptr;
        g_dlgChangePassword = nullptr;
        g_dlgCorrespondenceTable = nullptr;
        g_dlgFeedBack = nullptr;
        g_mainWindow = nullptr;
        window.reset();
        if (scene) {
            for (QGraphicsItem* item : scene->items())
                g_outPutMgr->deleteOutPortOfItem(item);
            g_outPutMgr->clearOutPortMap();
            g_outPutMgr->clearRoutingAndScreens();
            delete scene;
            g_outPutMgr->m_pScene = nullptr;
        }
        g_projectDir = dir.filePath("Project") + QLatin1Char('/');
    }
}

} // namespace

BENCHMARK(BM_ProcessToStartDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AcceptToMainWindow288)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    g_program = here + QStringLiteral("/../velmora");
    g_shim = here + QStringLiteral("/../tools/libvelmora_startshim.so");
    registerMacCodes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
