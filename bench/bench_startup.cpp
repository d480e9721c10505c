// Start-up: from process start to the start dialog shown (the program run as
// a process, offscreen), and from accepting the start dialog to the main
// window shown with a 288-port project: a new one, and an existing small and
// large (about 40 MB of modes and partitions) one side by side.
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgAbout.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "mainwindow/CDlgFeedBack.h"
#include "project/CDlgStartSet.h"
#include "mainwindow/CMainWindow.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/COutPutMgr.h"
#include "project/CReplyApplier.h"
#include "project/CSaveOutputProgramGroup.h"
#include "wall/CScreenScene.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Times the program's start in two stretches: as a child process up to its start dialog, and
// inside this process from the OK click to the visible main window. main() fills the two paths
// used for the child process before any benchmark runs. For the second stretch makeProject()
// writes a database of a given shape, a start dialog is filled in and clicked, and endProgram()
// then clears the globals so that the next pass can start in the same process. Each pass reports
// its own time, which leaves set-up and teardown out of the result.
QString g_program;
QString g_shim;

// Longest wait for the program to show its start dialog or to end.
const int kStartTimeoutMs = 30000;

void BM_ProcessToStartDialog(benchmark::State& state)
{
    // The library is checked as well as the program: the loader only warns about a preload it
    // cannot find and would run the program without it.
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
        // waitForReadyRead() watches the current read channel only, and the report is looked for
        // on standard error.
        program.setReadChannel(QProcess::StandardError);
        QElapsedTimer timer;
        timer.start();
        program.start(g_program, QStringList());
        QByteArray err;
        // The output is collected in err, so a message split over two reads is still found. The
        // loop also ends when the program exits or fails to start, without using up the 30
        // seconds.
        while (!err.contains("start dialog shown") && program.state() != QProcess::NotRunning
               && timer.elapsed() < kStartTimeoutMs) {
            program.waitForReadyRead(5);
            err += program.readAllStandardError();
        }
        // Taken before waiting for the exit, so the shutdown is not measured. The library wants
        // seconds: 250,000,000 ns become 0.25.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The program gets 10 seconds to end by itself. The call also returns false for a process
        // that has already ended, and then kill() does nothing.
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(3000);
        }
        // Tested only after the process was waited for or killed, so that a failed pass does not
        // return with it still running.
        if (!err.contains("start dialog shown")) {
            state.SkipWithError("the start dialog was not reported");
            return;
        }
    }
}

// An existing project of the model: the program's schema, then modes of a
// full 288-port wall with their windows and partitions, and the partitions.
struct ProjectShape
{
    // Serves both as the file name without .db and as the project name chosen in the start dialog.
    const char* name;
    int modes;
    int partitions;  // per mode, and in the partition table
};
// Each mode takes 1 row of its own, 288 screens, 8 monitors and its partitions: 4 x 321 = 1284
// rows here, and 780 x 393 = 306540 in the large project.
const ProjectShape kSmall = {"Small288", 4, 24};
const ProjectShape kLarge = {"Large288", 780, 96};
const int kWallPorts = 288;

// Each step runs only while ok holds, so the first failure skips the rest and the commit, and the
// caller gets false. The schema object is closed before the file is opened again under a
// connection of its own.
bool makeProject(const QString& path, const ProjectShape& shape)
{
    { CDataBaseProject schema(path); }
    CDataBaseProject::forgetCheckedFile();
    const QString name = QStringLiteral("BenchProjectMaker");
    bool ok = true;
    {
        // The inner block ends the database handle and the queries before removeDatabase() below,
        // which requires that nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // One transaction holds all the inserts; otherwise SQLite would commit each row by itself,
        // which for the large shape would take very long.
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("INSERT INTO CMachineType (cmt_ID, cmt_MachineType) VALUES (1, 'KORVA-NEX288288')"));
        // Gives partition k its own run of consecutive ports, each followed by a comma, the last
        // one too. With 24 partitions a run has 12 ports, so k = 1 gives 13 to 24; with 96 it has
        // 3. The number of partitions has to divide 288, or the last ports would belong to none.
        const auto partitionOutputs = [&](int k) {
            QString outputs;
            const int length = kWallPorts / shape.partitions;
            for (int j = 0; j < length; ++j)
                outputs += QString::number(k * length + j + 1) + QLatin1Char(',');
            return outputs;
        };
        ok = ok && q.prepare(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type) "
                                            "VALUES (?, ?, ?, '10,20,30', 2)"));
        for (int k = 0; ok && k < shape.partitions; ++k) {
            // Values are bound by position, so their order must match the question marks. After
            // exec() the next value bound is the first one again.
            q.addBindValue(QStringLiteral("Zone %1").arg(k + 1));
            q.addBindValue(k + 1);
            q.addBindValue(partitionOutputs(k));
            ok = q.exec();
        }
        // Each table has its own prepared statement, which is reused for all the modes.
        QSqlQuery mode(db), scene(db), monitor(db), partition(db);
        ok = ok && mode.prepare(QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES (?, 100)"));
        ok = ok && scene.prepare(QStringLiteral(
            "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, csd_Color, "
            "csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag) VALUES (?, ?, 1, 1, ?, ?, '40,90,160', 120, "
            "68, ?, ?, 'Sans Serif,9,-1,5,50,0,0,0,0,0', 1)"));
        ok = ok && monitor.prepare(QStringLiteral(
            "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Patition, cmd_Color, cmd_Width, "
            "cmd_Height, cmd_Rx, cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, cmd_LinkageFlag, cmd_ZoneName) VALUES "
            "(?, ?, ?, '', '40,90,160', 120, 68, ?, '0', 'Sans Serif,9,-1,5,50,0,0,0,0,0', 1, 0, 0, '')"));
        ok = ok && partition.prepare(QStringLiteral(
            "INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, cpd_ListID, cpd_Color, cpd_Type) VALUES "
            "(?, ?, ?, ?, '10,20,30', '2')"));
        for (int m = 0; ok && m < shape.modes; ++m) {
            const QString modeName = QStringLiteral("Mode %1 of the hall").arg(m + 1);
            mode.addBindValue(modeName);
            ok = mode.exec();
            for (int port = 1; ok && port <= kWallPorts; ++port) {
                scene.addBindValue(modeName);
                scene.addBindValue(QStringLiteral("Screen %1 hall").arg(port));
                scene.addBindValue(port);
                // Shifts the inputs by one from mode to mode and stays within 1 to 288. In the
                // first mode port 1 gets input 2 and port 288 wraps round to input 1.
                scene.addBindValue((port + m) % kWallPorts + 1);
                // The wall is 24 tiles wide and 12 high. Port 25 starts the second row at x 0, y
                // 70, and port 288 lies at x 2806, y 770. The row comes from an integer division,
                // so it must stay in its own brackets.
                scene.addBindValue(QString::number(((port - 1) % 24) * 122.0));
                scene.addBindValue(QString::number(((port - 1) / 24) * 70.0));
                ok = scene.exec();
            }
            for (int w = 1; ok && w <= 8; ++w) {
                monitor.addBindValue(modeName);
                monitor.addBindValue(QStringLiteral("Monitor %1").arg(w));
                // Numbered 289 to 296, after the wall's own ports, so that no monitor shares a
                // number with a screen.
                monitor.addBindValue(kWallPorts + w);
                monitor.addBindValue(QString::number((w - 1) * 122.0));
                ok = monitor.exec();
            }
            for (int k = 0; ok && k < shape.partitions; ++k) {
                partition.addBindValue(modeName);
                partition.addBindValue(QStringLiteral("Zone %1").arg(k + 1));
                // Shifted by the mode like the screens' inputs: partition 0 has input 1 in the
                // first mode and input 2 in the second.
                partition.addBindValue(QString::number((k + m) % kWallPorts + 1));
                partition.addBindValue(partitionOutputs(k));
                ok = partition.exec();
            }
        }
        // Without the commit, closing the connection drops the rows and leaves just the schema.
        ok = ok && db.commit();
        if (!ok)
            fprintf(stderr, "project %s not made: %s\n", qUtf8Printable(path), qUtf8Printable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The program's globals and views as a fresh start finds them.
void endProgram(std::unique_ptr<CMainWindow>& window)
{
    // Read before the window goes, because the scene is still needed for the clean-up below and is
    // deleted last.
    CScreenScene* scene = g_outPutMgr->m_pScene;
    // Deleting a null pointer does nothing, so a dialog that was never made needs no test. The
    // pointers are cleared afterwards so that the next start does not find deleted dialogs.
    for (QWidget* w : std::initializer_list<QWidget*>{g_dlgAbout, g_dlgDebugTool, g_dlgChangePassword,
                                                      g_dlgCorrespondenceTable, g_dlgFeedBack})
        delete w;
    g_dlgAbout = nullptr;
    g_dlgDebugTool = nullptr;
    g_dlgChangePassword = nullptr;
    g_dlgCorrespondenceTable = nullptr;
    g_dlgFeedBack = nullptr;
    // Cleared before the window is destroyed, so code run by its destructor finds null here and
    // not a window half gone.
    g_mainWindow = nullptr;
    window.reset();
    if (scene) {
        // items() returns a list of its own, so the loop can go on while the ports of the items
        // are deleted.
        for (QGraphicsItem* item : scene->items())
            g_outPutMgr->deleteOutPortOfItem(item);
        g_outPutMgr->clearOutPortMap();
        g_outPutMgr->clearScreens();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
    }
    // A fresh start has had no report yet: every output off.
    for (int out = 1; out <= 288; ++out)
        CReplyApplier().applySwitchReport(0, out);
    CDataBaseProject::forgetOpenedFile();
}

// From OK in the start dialog to the main window shown, on an existing
// project of the shape; each run starts as a new process does, with nothing
// known of the file. Arg 0: the small project (the reference), 1: the large.
void BM_AcceptExistingProject288(benchmark::State& state)
{
    const ProjectShape& shape = state.range(0) == 0 ? kSmall : kLarge;
    QTemporaryDir dir;
    g_appDir = dir.path() + QLatin1Char('/');
    QFile::copy(QCoreApplication::applicationDirPath() + "/../velmora.ini", dir.filePath("velmora.ini"));
    const QString root = dir.filePath("Project") + QLatin1Char('/');
    QDir().mkpath(root + "KORVA-NEX288288");
    // Has to be the very path the program builds from directory, model and project name, since
    // each start is checked against g_dbPath.
    const QString path = root + "KORVA-NEX288288/" + shape.name + ".db";
    if (!makeProject(path, shape)) {
        state.SkipWithError("the project file could not be made");
        return;
    }
    int checks = 0;
    // Gathers the result of all starts, the untimed one included: once false it stays false.
    bool whole = true;
    // One start: OK in the start dialog until the window is shown.
    const auto start = [&](bool timed) {
        g_projectDir = root;
        CDataBaseProject::forgetCheckedFile();
        auto window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        CDlgStartSet dialog;
        g_projectName = QString::fromLatin1(shape.name);
        // The columns are address, model and project name. The tree takes ownership of the row,
        // which is why it is not deleted here.
        auto* row = new QTreeWidgetItem(QStringList{"127.0.0.1", "KORVA-NEX288288", shape.name});
        dialog.m_pNetTree->addTopLevelItem(row);
        dialog.m_pNetTree->setCurrentItem(row);
        // The counter belongs to the class and keeps counting across starts, so the difference
        // gives the checks of this start alone.
        const int checksBefore = CDataBaseProject::quickCheckCount();
        QElapsedTimer timer;
        timer.start();
        // The click runs the accept code before it returns; the events posted by showing the
        // window are handled by processEvents() and belong to the measured time.
        dialog.m_pOkButton->click();
        QCoreApplication::processEvents();
        // The first start runs outside the benchmark loop and has no iteration to give a time to.
        if (timed)
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        checks = CDataBaseProject::quickCheckCount() - checksBefore;
        // What the start read: every mode listed, every partition in the registry.
        whole = whole && window->isVisible() && g_dbPath == path && g_combineMgr->m_items.size() == shape.modes
            && g_saveOutputProgramGroup->m_children.size() == shape.partitions;
        // Called while the dialog still exists; the dialog is destroyed when the function returns.
        endProgram(window);
    };
    // The first start of a project stores its default input tree.
    start(false);
    // Taken after the untimed start, because that one may still write to the file. From here on a
    // start should leave the size as it is.
    const qint64 size = QFileInfo(path).size();
    for (auto _ : state)
        start(true);
    if (!whole)
        state.SkipWithError("the project was not opened whole");
    if (QFileInfo(path).size() != size)
        state.SkipWithError("a start changed the project file");
    state.counters["file_MB"] = double(size) / (1024.0 * 1024.0);
    // The count of the last start only, not a sum over the passes.
    state.counters["quick_checks"] = checks;
}

// The directory is made once and kept for all the passes, so only the first pass meets a project
// that does not exist yet.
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
        // The pass is not left here, because endProgram() has to run whether or not the window was
        // shown.
        if (!window->isVisible())
            state.SkipWithError("the main window was not shown");

        // The next run starts from scratch on the same (now existing) project.
        endProgram(window);
        // Set again for the next pass, to the same directory as before the loop.
        g_projectDir = dir.filePath("Project") + QLatin1Char('/');
    }
}

} // namespace

// With manual time the library uses the values given to SetIterationTime() and not its own clock.
// The fixed count keeps it from adding passes, each of which is a whole start.
BENCHMARK(BM_ProcessToStartDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AcceptToMainWindow288)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Each repetition calls the function anew, which makes the project again and starts it once
// untimed and three times timed. Seven repetitions give 28 starts for each shape, and only the
// aggregates, such as mean and median, are printed.
BENCHMARK(BM_AcceptExistingProject288)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when it is constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The directory of the executable is known only once the application object exists. Both paths
    // are taken from it, so the benchmark can be started from any working directory.
    const QString here = QCoreApplication::applicationDirPath();
    g_program = here + QStringLiteral("/../velmora");
    g_shim = here + QStringLiteral("/../tools/libvelmora_startshim.so");
    registerMacCodes();
    // Takes the library's own options out of argv, after QApplication has removed those of Qt.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
