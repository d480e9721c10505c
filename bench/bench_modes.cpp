// Modes on a 288-port project as the operator has them: the window with its
// style sheet, the wall shown with every tile naming its routed input, the
// monitor strip, the keypad and the shown console, a loopback device in a
// process of its own that answers every routing with its reports, and two
// modes A and B that differ in their routing and their partitions.
// Applying alternates between A and B (partitions restored, wall rebuilt,
// routing resent) and stops once the device's 288 reports of the mode's
// routing came back and the last tile in view was painted with its report;
// the device then holds the whole routing; apply_own_ms is the apply's own
// part, to its return before the reports. Saving stores the live picture
// into a mode. Each case
// runs on a project file that holds only A and B (the reference) and on one
// that also holds 1,000 other modes alike (the goal), and with 24 or 1,000
// partitions per mode (and 10,000 without other modes); an apply also right
// after an Update Mode. An apply's reference on screen is a plain Qt program
// with the same device process: it reads the mode's rows with plain SQLite,
// sends their routing and paints its tiles from the device's reports, and
// once more also writing the live partition table durably, as the recall
// does; a bare read and paint of the same tiles is a floor beside it. Update Mode's
// reference writes the same rows plainly. A last pair saves after 0, 100 and
// 1,000 applies of the session: the cost of a save must not grow with the
// session.
#include "BenchDeviceProcess.h"
#include "BenchInputs.h"
#include "BenchPaint.h"
#include "BenchPlain.h"
#include "BenchWindow.h"
#include "WidgetBenchMain.h"
#include "link/CLinkEvents.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CReplyApplier.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMap>
#include <QTemporaryDir>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>

#ifdef VELMORA_BENCH_SQLITE
#include <sqlite3.h>
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPorts = 288;

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The routing of mode A (0) or B (1): A puts 24 inputs on runs of 12
// outputs, B deals 24 inputs round the wall.
int inputOf(int which, int output)
{
    return which == 0 ? (output - 1) / 12 + 1 : (output - 1) % 24 + 1;
}

// The reports hold every output's report of the mode's routing.
bool reportsOfMode(const QMap<int, int>& reported, int which)
{
    if (reported.size() < kPorts)
        return false;
    for (int out = 1; out <= kPorts; ++out)
        if (reported.value(out) != inputOf(which, out))
            return false;
    return true;
}

QString modeName(int which, int partitions)
{
    return QStringLiteral("%1 with %2").arg(which == 0 ? QLatin1String("A") : QLatin1String("B")).arg(partitions);
}

// The routing commands the device received, output by output; empty when the
// bytes are not whole routing commands or give an output twice.
QMap<int, int> routedByBytes(const QByteArray& bytes)
{
    QMap<int, int> routed;
    for (const QByteArray& command : bytes.split('.')) {
        if (command.isEmpty())
            continue;
        int i = 0;
        while (i < command.size() && command[i] >= '0' && command[i] <= '9')
            ++i;
        int j = i;
        while (j < command.size() && (command[j] == '~' || (command[j] >= 'A' && command[j] <= 'Z')))
            ++j;
        if (i == 0 || j == i)
            return {};
        const int input = command.left(i).toInt();
        for (const QByteArray& out : command.mid(j).split(',')) {
            bool ok = false;
            const int output = out.toInt(&ok);
            if (!ok || routed.contains(output))
                return {};
            routed.insert(output, input);
        }
    }
    return routed;
}

int countRows(const QString& statement, const QString& mode)
{
    CDataBaseProject db(g_dbPath);
    db.m_pQuery->prepare(statement);
    db.m_pQuery->addBindValue(mode);
    if (!db.m_pQuery->exec() || !db.m_pQuery->next())
        return -1;
    return db.m_pQuery->value(0).toInt();
}

// Skips the benchmark with the reason, also on stderr (a skipped run has no
// figures to show it by).
void skip(benchmark::State& state, const char* why)
{
    fprintf(stderr, "skipped: %s (iteration %lld)\n", why, static_cast<long long>(state.iterations()));
    state.SkipWithError(why);
}

struct Program
{
    QTemporaryDir dir;
    std::unique_ptr<CMainWindow> window;
    std::unique_ptr<Inputs288> inputs;
    std::unique_ptr<BenchDeviceProcess> sim;
    PaintCounter wallPaints;
    // The routing reports taken in since the last clear, output to input.
    QMap<int, int> reported;
    QByteArray pendingReply;
    QMap<QString, QString> files;  // "<others> <partitions>" to its project file
    int applies = 0;               // of the whole session
    long rssAtStart = 0;           // once the project files were made

    Program()
    {
        g_appDir = dir.path() + QLatin1Char('/');
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora.ini"),
                    dir.filePath(QStringLiteral("velmora.ini")));
        g_dbPath = dir.filePath(QStringLiteral("start.db"));
        g_nPorts = kPorts;
        g_machineType = QStringLiteral("KORVA-NEX288288");
        window = showOperatorWindow();
        inputs = std::make_unique<Inputs288>();
        g_screenView->viewport()->installEventFilter(&wallPaints);
        sim = std::make_unique<BenchDeviceProcess>();
        // The program is never destroyed: its device process and its folder
        // end with the run (the folder last).
        benchTeardown().push_back([this] { dir.remove(); });
        benchTeardown().push_back([this] { sim.reset(); });
        QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, window.get(),
                         [this](const QByteArray& chunk) { takeReports(chunk); });
        connectOperatorClient(window.get(), *sim);
        for (int out = 1; out <= kPorts; ++out)
            g_outPutMgr->outPort(out)->m_strName = QStringLiteral("Screen %1 hall").arg(out);
    }

    // The routing reports out of the bytes taken in.
    void takeReports(const QByteArray& chunk)
    {
        pendingReply += chunk;
        takeRoutingReports(pendingReply, [this](int input, int output) { reported.insert(output, input); });
    }

    // Every output's report of the mode's routing came back.
    bool allReported(int which) const { return reportsOfMode(reported, which); }

    // The partition table holds the mode's partitions and the tree shows them.
    static void livePartitions(int which, int count)
    {
        {
            CDataBaseProject db(g_dbPath);
            db.transaction();
            db.run(QStringLiteral("DELETE FROM CSaveProject"));
            const int length = qMax(1, kPorts / count);
            for (int k = 0; k < count; ++k) {
                QString outputs;
                for (int j = 0; j < length; ++j)
                    outputs += QString::number((k * length + j + which * 5) % kPorts + 1) + QLatin1Char(',');
                db.run(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, csp_Color, "
                                      "csp_Type) VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("%1 zone %2").arg(which == 0 ? "A" : "B").arg(k + 1),
                        QString::number(k % kPorts + 1), outputs,
                        QStringLiteral("%1,%2,%3").arg(k % 256).arg((k * 7) % 256).arg(which * 200),
                        QString::number(which + 1)});
            }
            db.finish(true);
        }
        g_saveOutputProgram->reloadPartitions();
    }

    // The project file with A and B of that many partitions and that many
    // other modes; made on first use.
    QString file(int others, int partitions)
    {
        const QString key = QStringLiteral("%1 %2").arg(others).arg(partitions);
        if (files.contains(key))
            return files.value(key);
        const QString small = dir.filePath(QStringLiteral("modes-0-%1.db").arg(partitions));
        if (!QFile::exists(small)) {
            g_dbPath = small;
            for (int which = 0; which < 2; ++which) {
                for (int out = 1; out <= kPorts; ++out)
                    CReplyApplier().applySwitchReport(inputOf(which, out), out);
                livePartitions(which, partitions);
                g_combineTree->addMode(modeName(which, partitions));
            }
            // The live picture is A's, as if A had been applied.
            adoptRouting(0);
            livePartitions(0, partitions);
            files.insert(QStringLiteral("0 %1").arg(partitions), small);
        }
        if (others == 0)
            return small;
        const QString large = dir.filePath(QStringLiteral("modes-%1-%2.db").arg(others).arg(partitions));
        QFile::copy(small, large);
        g_dbPath = large;
        {
            // The other modes are copies of A under their own names.
            CDataBaseProject db(g_dbPath);
            db.transaction();
            const QString a = modeName(0, partitions);
            db.run(QStringLiteral("CREATE TEMP TABLE s AS SELECT * FROM CSceneData WHERE csd_ModeName = ?"), {a});
            db.run(QStringLiteral("CREATE TEMP TABLE m AS SELECT * FROM CMonitorData WHERE cmd_ModeName = ?"), {a});
            db.run(QStringLiteral("CREATE TEMP TABLE p AS SELECT * FROM CPatitionData WHERE cpd_ModeName = ?"), {a});
            for (int i = 1; i <= others; ++i) {
                const QString name = QStringLiteral("Other %1").arg(i);
                db.run(QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES (?, 150)"), {name});
                db.run(QStringLiteral("INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, "
                                      "csd_nIn, csd_Color, csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag) "
                                      "SELECT ?, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, csd_Color, "
                                      "csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag FROM temp.s"),
                       {name});
                db.run(QStringLiteral("INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Color, "
                                      "cmd_Width, cmd_Height, cmd_Rx, cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, "
                                      "cmd_LinkageFlag, cmd_ZoneName) SELECT ?, cmd_Name, cmd_nPort, cmd_Color, "
                                      "cmd_Width, cmd_Height, cmd_Rx, cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, "
                                      "cmd_LinkageFlag, cmd_ZoneName FROM temp.m"),
                       {name});
                db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, cpd_ListID, "
                                      "cpd_Color, cpd_Type) SELECT ?, cpd_Item, cpd_NumIn, cpd_ListID, cpd_Color, "
                                      "cpd_Type FROM temp.p"),
                       {name});
            }
            db.finish(true);
        }
        files.insert(key, large);
        return large;
    }

    // The last tile in view and the viewport's part of it; 0 when none.
    static int lastTile(QRect* rect)
    {
        QList<QGraphicsItem*> tiles;
        for (int port = 1; port <= kPorts; ++port)
            tiles << g_outPutMgr->screenItem(port);
        return lastTileInView(g_screenView, tiles, rect);
    }

    // Selects the mode in the mode tree and lets the selection be painted:
    // the operator's press on the mode is painted before the drag ends in
    // the drop, so it is no part of the recall.
    static void select(int which, int partitions)
    {
        QTreeWidgetItem* item = g_combineTree->itemOf(modeName(which, partitions));
        if (!item || g_combineTree->currentItem() == item)
            return;
        g_combineTree->setCurrentItem(item);
        // Where the item is once the tree has scrolled to it; painted later.
        PaintWatch watch;
        watch.rect = g_combineTree->visualItemRect(item);
        watch.ready = [] { return true; };
        g_combineTree->viewport()->installEventFilter(&watch);
        watch.wait();
        g_combineTree->viewport()->removeEventFilter(&watch);
    }

    // Drops the mode on the wall as the mode tree's drag does, and waits
    // until the device's reports of the whole routing came back and the
    // last tile in view was painted after its report. The received reports are cleared first.
    // False, with the reason, when they did not come or nothing was painted.
    // The apply's own part, to its return (before the device's reports):
    // summed over the applies of a case.
    qint64 applyNs = 0;
    bool apply(int which, int partitions, const char** why)
    {
        reported.clear();
        pendingReply.clear();
        PaintWatch watch;
        const int last = lastTile(&watch.rect);
        if (last == 0) {
            *why = "no tile in view";
            return false;
        }
        watch.ready = [this, which, last] { return reported.value(last) == inputOf(which, last); };
        g_screenView->viewport()->installEventFilter(&watch);
        g_combineTree->setCurrentItem(g_combineTree->itemOf(modeName(which, partitions)));
        g_combineTree->m_bDragSource = true;
        QElapsedTimer own;
        own.start();
        const bool dropped = CScreenView::dropMode();
        applyNs += own.nsecsElapsed();
        if (!dropped) {
            g_screenView->viewport()->removeEventFilter(&watch);
            *why = "the mode was not applied";
            return false;
        }
        QElapsedTimer wait;
        wait.start();
        while (!(watch.painted && allReported(which)) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        g_screenView->viewport()->removeEventFilter(&watch);
        if (!(watch.painted && allReported(which))) {
            *why = allReported(which) ? "the last tile in view was not painted after its report"
                                      : "the device's reports of the mode's routing did not come back";
            return false;
        }
        ++applies;
        return true;
    }

    // The routing of a mode made the wall's, before the mode is stored.
    static void adoptRouting(int which)
    {
        for (int out = 1; out <= kPorts; ++out)
            CReplyApplier().applySwitchReport(inputOf(which, out), out);
    }

    // The mode whose routing the wall holds: 0 (A), 1 (B) or -1 (neither).
    static int liveRouting()
    {
        for (int which = 0; which < 2; ++which) {
            int out = 1;
            while (out <= kPorts && g_outPutMgr->inputOfOutput(out) == inputOf(which, out))
                ++out;
            if (out > kPorts)
                return which;
        }
        return -1;
    }
    // The mode to apply next: one whose routing changes every tile's text.
    static int nextMode() { return liveRouting() == 0 ? 1 : 0; }

    // The mode applied (after the other one when its routing is live, so
    // that the tiles change), outside any timing.
    bool applyUntimed(int which, int partitions, const char** why)
    {
        sim->clearReceived();
        bool ok = liveRouting() != which || apply(1 - which, partitions, why);
        ok = ok && apply(which, partitions, why);
        sim->clearReceived();
        return ok;
    }

    // What the last apply of the mode left: the wall painted, the whole
    // routing sent, the device's and the wall's routing, the last tile's
    // text, the partitions and the tiles.
    bool verify(int which, int partitions, int paintsBefore, const char** why)
    {
        if (wallPaints.paints == paintsBefore) {
            *why = "the wall was not painted";
            return false;
        }
        const QMap<int, int> routed = routedByBytes(sim->routingReceived());
        for (int out = 1; out <= kPorts; ++out) {
            if (routed.value(out) != inputOf(which, out) || reported.value(out) != inputOf(which, out)
                || g_outPutMgr->inputOfOutput(out) != inputOf(which, out)) {
                *why = "the device or the wall holds another routing than the mode's";
                return false;
            }
        }
        QRect rect;
        const int last = lastTile(&rect);
        if (g_outPutMgr->screenItem(last)->paintedInputName()
            != QStringLiteral("Camera %1 hall").arg(inputOf(which, last))) {
            *why = "the last tile in view was not painted with its input";
            return false;
        }
        if (g_saveOutputProgramGroup->m_children.size() != partitions
            || g_saveOutputProgram->m_pRoot->childCount() != partitions
            || !g_saveOutputProgramGroup->childNamed(QStringLiteral("%1 zone 1").arg(which == 0 ? "A" : "B"))) {
            *why = "the mode's partitions are not the live ones";
            return false;
        }
        if (g_outPutMgr->m_pScene->items().size() != kPorts) {
            *why = "the wall does not hold the mode's tiles";
            return false;
        }
        const QString zone = QStringLiteral("%1 zone %").arg(which == 0 ? "A" : "B");
        if (countRows(QStringLiteral("SELECT COUNT(*) FROM CSaveProject WHERE csp_Item LIKE ?"), zone) != partitions
            || countRows(QStringLiteral("SELECT COUNT(*) FROM CSaveProject WHERE csp_Item NOT LIKE ?"), zone) != 0) {
            *why = "the partition table does not hold the mode's partitions";
            return false;
        }
        return true;
    }
};

Program& program()
{
    // Never destroyed: a static would go after main's application object,
    // taking the window down without it.
    static Program* p = new Program;
    return *p;
}

// Arguments: other modes in the file, partitions per mode.
void BM_ApplyMode288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    const char* why = "";
    // The project as the operator has it before a recall: the file opened
    // (and checked, as at every open of another file) and a mode of it
    // recalled, so that the live partitions are the file's.
    if (!p.applyUntimed(Program::nextMode(), partitions, &why)) {
        skip(state, why);
        return;
    }
    p.applyNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.sim->clearReceived();
        const int which = Program::nextMode();
        const int paints = p.wallPaints.paints;
        Program::select(which, partitions);
        state.ResumeTiming();
        const bool ok = p.apply(which, partitions, &why);
        state.PauseTiming();
        if (!ok || !p.verify(which, partitions, paints, &why)) {
            skip(state, why);
            return;
        }
        state.ResumeTiming();
    }
    state.counters["partition_items"] = g_saveOutputProgramMgr->m_items.size();
    state.counters["apply_own_ms"] = benchmark::Counter(double(p.applyNs) / 1e6, benchmark::Counter::kAvgIterations);
}

// An apply right after Update Mode stored the live picture into the mode
// applied last: that mode's snapshot then holds every live partition, which
// the apply retires. Arguments as above.
void BM_ApplyModeAfterUpdate288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    const char* why = "";
    if (!p.applyUntimed(Program::nextMode(), partitions, &why)) {
        skip(state, why);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const int last = Program::liveRouting();
        if (last < 0) {
            skip(state, "the wall holds neither mode's routing");
            return;
        }
        g_combineTree->setCurrentItem(g_combineTree->itemOf(modeName(last, partitions)));
        if (!g_combineTree->saveCurrentMode()) {
            skip(state, "the mode was not saved");
            return;
        }
        p.sim->clearReceived();
        const int which = 1 - last;
        const int paints = p.wallPaints.paints;
        Program::select(which, partitions);
        state.ResumeTiming();
        const bool ok = p.apply(which, partitions, &why);
        state.PauseTiming();
        if (!ok || !p.verify(which, partitions, paints, &why)) {
            skip(state, why);
            return;
        }
        state.ResumeTiming();
    }
}

// The reference of an apply: a plain read of the same mode's partition
// rows from the same file (each column as text, nothing checked), A and B
// in turn. Arguments as above.
void BM_ReadModePartitions288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    qint64 bytes[2] = {-1, -1};
    int which = 0;
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        db.m_pQuery->prepare(QStringLiteral("SELECT cpd_Item, cpd_ListID, cpd_Color, cpd_NumIn, cpd_Type FROM "
                                            "CPatitionData WHERE cpd_ModeName = ?"));
        db.m_pQuery->addBindValue(modeName(which, partitions));
        if (!db.m_pQuery->exec()) {
            skip(state, "the rows could not be read");
            return;
        }
        int rows = 0;
        qint64 read = 0;
        while (db.m_pQuery->next()) {
            ++rows;
            for (int c = 0; c < 5; ++c)
                read += db.m_pQuery->value(c).toString().size();
        }
        state.PauseTiming();
        // Every row, and the same text at each read of a mode.
        if (rows != partitions || (bytes[which] >= 0 && bytes[which] != read)) {
            skip(state, "the rows read are not the mode's");
            return;
        }
        bytes[which] = read;
        which = 1 - which;
        state.ResumeTiming();
    }
    state.counters["rows"] = partitions;
}

// The reference of an apply on screen: a plain read of every row of the
// mode (its wall, strip and partition rows, each column as text), then a
// paint of a bare scene holding rectangles where the wall's tiles are, in a
// view of the wall's size, A and B in turn. Arguments as above.
void BM_ReadModeAndPaintBareScene288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    QGraphicsScene bare;
    for (QGraphicsItem* tile : g_outPutMgr->m_pScene->items()) {
        auto* rect = bare.addRect(tile->sceneBoundingRect(), QPen(Qt::black), QBrush(QColor(0, 100, 180)));
        auto* text = new QGraphicsSimpleTextItem(QStringLiteral("Screen hall"), rect);
        text->setPos(tile->sceneBoundingRect().topLeft() + QPointF(10, 10));
    }
    QGraphicsView view(&bare);
    view.setTransform(g_screenView->transform());
    view.resize(g_screenView->size());
    view.show();
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
    QElapsedTimer exposed;
    exposed.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposed.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    int which = 0;
    qint64 bytes[2] = {-1, -1};
    int rows = 0;
    for (auto _ : state) {
        qint64 read = 0;
        rows = 0;
        {
            CDataBaseProject db(g_dbPath);
            for (const QString& statement :
                 {QStringLiteral("SELECT * FROM CSceneData WHERE csd_ModeName = ?"),
                  QStringLiteral("SELECT * FROM CMonitorData WHERE cmd_ModeName = ?"),
                  QStringLiteral("SELECT * FROM CPatitionData WHERE cpd_ModeName = ?")}) {
                db.m_pQuery->prepare(statement);
                db.m_pQuery->addBindValue(modeName(which, partitions));
                if (!db.m_pQuery->exec()) {
                    skip(state, "the rows could not be read");
                    return;
                }
                while (db.m_pQuery->next()) {
                    ++rows;
                    for (int c = 0; c < db.m_pQuery->record().count(); ++c)
                        read += db.m_pQuery->value(c).toString().size();
                }
            }
        }
        const int before = paints.paints;
        view.viewport()->repaint();
        state.PauseTiming();
        if (paints.paints == before || rows < kPorts + partitions || (bytes[which] >= 0 && bytes[which] != read)) {
            skip(state, "the rows read are not the mode's, or the scene was not painted");
            return;
        }
        bytes[which] = read;
        which = 1 - which;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

#ifdef VELMORA_BENCH_SQLITE
// The reference of a recall: a plain Qt program beside the program, with the
// same device process. It holds the project file open with plain SQLite,
// reads the mode's rows (its wall, strip and partition rows, each column as
// text), writes the routing of its wall rows to the device in one write (a
// command per input, its outputs in row order, as the program groups them)
// and renames its tiles, placed as the wall's and named as the wall names
// the inputs, from the device's reports; done when every report of the
// mode came back and the last tile in view was painted after its report.
// A and B in turn. Arguments as above; plain_read_ms is its read of the
// rows, the reference of the apply's own part. With writes, it also makes
// the live partition table the mode's, in one transaction committed as
// durably as the program's (plain_write_ms), before it sends: the same work
// as the recall.
void recallPlainProgram(benchmark::State& state, bool writes)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_dbPath.toUtf8().constData(), &db, writes ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        skip(state, "the project file could not be opened");
        return;
    }
    QGraphicsScene scene;
    QList<QGraphicsItem*> tiles;
    QList<QGraphicsSimpleTextItem*> names;
    for (int port = 1; port <= kPorts; ++port) {
        const QRectF r = g_outPutMgr->screenItem(port)->sceneBoundingRect();
        auto* tile = scene.addRect(r, QPen(Qt::black), QBrush(QColor(0, 100, 180)));
        auto* name = new QGraphicsSimpleTextItem(QStringLiteral("Screen %1 hall").arg(port), tile);
        name->setPos(r.topLeft() + QPointF(10, 10));
        tiles << tile;
        names << name;
    }
    QStringList inputNames;
    for (int input = 0; input <= kPorts; ++input)
        inputNames << QStringLiteral("Camera %1 hall").arg(input);
    QGraphicsView view(&scene);
    view.setTransform(g_screenView->transform());
    view.resize(g_screenView->size());
    view.show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposed.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTcpSocket socket;
    QByteArray pending;
    QMap<int, int> reported;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        pending += socket.readAll();
        takeRoutingReports(pending, [&](int input, int output) {
            if (output < 1 || output > kPorts || input < 0 || input > kPorts)
                return;
            reported.insert(output, input);
            names[output - 1]->setText(inputNames[input]);
        });
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), p.sim->port());
    if (!socket.waitForConnected(3000)) {
        sqlite3_close(db);
        skip(state, "the plain program did not reach the device");
        return;
    }
    QCoreApplication::processEvents();
    const char* statements[] = {"SELECT * FROM CSceneData WHERE csd_ModeName = ?",
                                "SELECT * FROM CMonitorData WHERE cmd_ModeName = ?",
                                "SELECT * FROM CPatitionData WHERE cpd_ModeName = ?"};
    qint64 readNs = 0;
    qint64 writeNs = 0;
    bool written = true;
    qint64 bytes[2] = {-1, -1};
    int which = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.sim->clearReceived();
        reported.clear();
        const QByteArray mode = modeName(which, partitions).toUtf8();
        PaintWatch watch;
        const int last = lastTileInView(&view, tiles, &watch.rect);
        watch.ready = [&] { return reported.value(last) == inputOf(which, last); };
        view.viewport()->installEventFilter(&watch);
        state.ResumeTiming();
        QElapsedTimer read;
        read.start();
        qint64 text = 0;
        rows = 0;
        QMap<int, QByteArray> outputsOfInput;
        for (int t = 0; t < 3; ++t) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, statements[t], -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, mode.constData(), mode.size(), SQLITE_STATIC);
            int portColumn = -1;
            int inputColumn = -1;
            for (int c = 0; t == 0 && c < sqlite3_column_count(statement); ++c) {
                if (qstrcmp(sqlite3_column_name(statement, c), "csd_nPort") == 0)
                    portColumn = c;
                if (qstrcmp(sqlite3_column_name(statement, c), "csd_nIn") == 0)
                    inputColumn = c;
            }
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                    text += sqlite3_column_bytes(statement, c);
                }
                if (portColumn >= 0 && inputColumn >= 0) {
                    QByteArray& outputs = outputsOfInput[sqlite3_column_int(statement, inputColumn)];
                    outputs += (outputs.isEmpty() ? "" : ",")
                               + QByteArray::number(sqlite3_column_int(statement, portColumn));
                }
            }
            sqlite3_finalize(statement);
        }
        readNs += read.nsecsElapsed();
        if (writes) {
            QElapsedTimer write;
            write.start();
            sqlite3_stmt* copy = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO CSaveProject (csp_Item, csp_ListID, csp_Color, csp_NumIn, csp_Type) "
                               "SELECT cpd_Item, cpd_ListID, cpd_Color, cpd_NumIn, cpd_Type FROM CPatitionData "
                               "WHERE cpd_ModeName = ? ORDER BY rowid",
                               -1, &copy, nullptr);
            sqlite3_bind_text(copy, 1, mode.constData(), mode.size(), SQLITE_STATIC);
            written = sqlite3_exec(db, "BEGIN; DELETE FROM CSaveProject;", nullptr, nullptr, nullptr) == SQLITE_OK
                      && copy && sqlite3_step(copy) == SQLITE_DONE
                      && sqlite3_changes(db) == partitions
                      && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_finalize(copy);
            writeNs += write.nsecsElapsed();
        }
        QByteArray commands;
        for (auto it = outputsOfInput.cbegin(); it != outputsOfInput.cend(); ++it)
            commands += QByteArray::number(it.key()) + 'B' + it.value() + '.';
        socket.write(commands);
        QElapsedTimer wait;
        wait.start();
        const auto whole = [&] { return reportsOfMode(reported, which); };
        while (!(watch.painted && whole()) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        view.viewport()->removeEventFilter(&watch);
        // Every row read, the same text at each read of a mode, the device
        // holding the mode's routing as the program's recall sends it, and
        // the last tile painted with its input.
        const QMap<int, int> routed = routedByBytes(p.sim->routingReceived());
        bool same = routed.size() == kPorts;
        for (int out = 1; same && out <= kPorts; ++out)
            same = routed.value(out) == inputOf(which, out);
        if (!watch.painted || !whole() || !same || !written || rows < kPorts + partitions
            || (bytes[which] >= 0 && bytes[which] != text)
            || names[last - 1]->text() != inputNames[inputOf(which, last)]) {
            sqlite3_close(db);
            skip(state, "the plain program did not read, send or paint the mode's routing");
            return;
        }
        bytes[which] = text;
        which = 1 - which;
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.counters["rows"] = rows;
    state.counters["plain_read_ms"] = benchmark::Counter(double(readNs) / 1e6, benchmark::Counter::kAvgIterations);
    if (writes)
        state.counters["plain_write_ms"] =
            benchmark::Counter(double(writeNs) / 1e6, benchmark::Counter::kAvgIterations);
}

void BM_RecallPlainProgram288(benchmark::State& state)
{
    recallPlainProgram(state, false);
}

void BM_RecallPlainProgramWithWrite288(benchmark::State& state)
{
    recallPlainProgram(state, true);
}
#endif

// The Update Mode entry: the live picture into mode A. Arguments as above.
void BM_UpdateMode288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    const QString a = modeName(0, partitions);
    const char* why = "";
    if (!p.applyUntimed(0, partitions, &why)) {
        skip(state, why);
        return;
    }
    g_combineTree->setCurrentItem(g_combineTree->itemOf(a));
    for (auto _ : state) {
        if (!g_combineTree->saveCurrentMode()) {
            skip(state, "the mode was not saved");
            return;
        }
    }
    if (countRows(QStringLiteral("SELECT COUNT(*) FROM CSceneData WHERE csd_ModeName = ?"), a) != kPorts
        || countRows(QStringLiteral("SELECT COUNT(*) FROM CPatitionData WHERE cpd_ModeName = ?"), a)
               != g_saveOutputProgramGroup->m_children.size())
        skip(state, "the mode's rows are not the live picture");
}

// The reference of Update Mode: the same rows of mode A written back
// plainly, in one transaction (each table's rows of the mode deleted, then
// inserted again with one prepared statement per table). Arguments as above.
void BM_UpdateModePlainRows288(benchmark::State& state)
{
    program();
    const int partitions = int(state.range(1));
    g_dbPath = program().file(int(state.range(0)), partitions);
    const QString a = modeName(0, partitions);
    struct Table
    {
        QString name;
        QString key;
        QList<QVariantList> rows;
    };
    QList<Table> tables {{QStringLiteral("CSceneData"), QStringLiteral("csd_ModeName"), {}},
                         {QStringLiteral("CMonitorData"), QStringLiteral("cmd_ModeName"), {}},
                         {QStringLiteral("CPatitionData"), QStringLiteral("cpd_ModeName"), {}}};
    {
        CDataBaseProject db(g_dbPath);
        for (Table& t : tables) {
            db.m_pQuery->prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(t.name, t.key));
            db.m_pQuery->addBindValue(a);
            if (!db.m_pQuery->exec()) {
                skip(state, "the mode's rows could not be read");
                return;
            }
            while (db.m_pQuery->next()) {
                QVariantList row;
                for (int c = 0; c < db.m_pQuery->record().count(); ++c)
                    row << db.m_pQuery->value(c);
                t.rows << row;
            }
        }
    }
    for (auto _ : state) {
        CDataBaseProject db(g_dbPath);
        bool ok = db.transaction();
        ok = ok && db.run(QStringLiteral("UPDATE CExerciseData SET ced_Scale = 150 WHERE ced_Name = ?"), {a});
        for (const Table& t : qAsConst(tables)) {
            ok = ok && db.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.name, t.key), {a});
            if (!ok || t.rows.isEmpty())
                continue;
            const QString marks = QStringLiteral("?,").repeated(t.rows.first().size()).chopped(1);
            ok = db.m_pQuery->prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t.name, marks));
            for (const QVariantList& row : t.rows) {
                for (const QVariant& value : row)
                    db.m_pQuery->addBindValue(value);
                ok = ok && db.m_pQuery->exec();
            }
        }
        if (!db.finish(ok)) {
            skip(state, "the rows were not written");
            return;
        }
    }
    if (countRows(QStringLiteral("SELECT COUNT(*) FROM CSceneData WHERE csd_ModeName = ?"), a) != kPorts
        || countRows(QStringLiteral("SELECT COUNT(*) FROM CPatitionData WHERE cpd_ModeName = ?"), a)
               != tables[2].rows.size()
        || tables[2].rows.size() != partitions)
        skip(state, "the mode's rows are not the ones read");
}

// A new mode with the live picture. Arguments as above.
void BM_NewMode288(benchmark::State& state)
{
    Program& p = program();
    const int partitions = int(state.range(1));
    g_dbPath = p.file(int(state.range(0)), partitions);
    const char* why = "";
    if (!p.applyUntimed(0, partitions, &why)) {
        skip(state, why);
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("New %1").arg(++n);
        if (!g_combineTree->addMode(name)) {
            skip(state, "the mode was not made");
            return;
        }
        state.PauseTiming();
        const bool stored =
            countRows(QStringLiteral("SELECT COUNT(*) FROM CSceneData WHERE csd_ModeName = ?"), name) == kPorts
            && countRows(QStringLiteral("SELECT COUNT(*) FROM CPatitionData WHERE cpd_ModeName = ?"), name)
                   == g_saveOutputProgramGroup->m_children.size();
        // The file and the tree as they were, without the compaction a delete runs.
        {
            CDataBaseProject db(g_dbPath);
            db.transaction();
            db.run(QStringLiteral("DELETE FROM CExerciseData WHERE ced_Name = ?"), {name});
            db.run(QStringLiteral("DELETE FROM CSceneData WHERE csd_ModeName = ?"), {name});
            db.run(QStringLiteral("DELETE FROM CMonitorData WHERE cmd_ModeName = ?"), {name});
            db.run(QStringLiteral("DELETE FROM CPatitionData WHERE cpd_ModeName = ?"), {name});
            db.finish(true);
        }
        QTreeWidgetItem* item = g_combineTree->itemOf(name);
        g_combineTree->takeTopLevelItem(g_combineTree->indexOfTopLevelItem(item));
        g_combineMgr->m_items.removeOne(item);
        delete g_combineMgr->m_cases.take(item);
        delete item;
        state.ResumeTiming();
        if (!stored) {
            skip(state, "the mode's rows are not the live picture");
            return;
        }
    }
}

// Update Mode after at least that many applies of the session (24
// partitions, no other modes; other cases add theirs when interleaved, and
// the counter session_applies says how many): flat when the session keeps
// only live partitions.
void BM_UpdateModeAfterApplies288(benchmark::State& state)
{
    Program& p = program();
    g_dbPath = p.file(0, 24);
    if (p.rssAtStart == 0)
        p.rssAtStart = residentKiB();
    const char* why = "";
    while (p.applies < state.range(0) - 1) {
        if (!p.applyUntimed(Program::nextMode(), 24, &why)) {
            skip(state, why);
            return;
        }
    }
    // The last apply of the session is A's, which the save then stores.
    if (!p.applyUntimed(0, 24, &why)) {
        skip(state, why);
        return;
    }
    const QString a = modeName(0, 24);
    g_combineTree->setCurrentItem(g_combineTree->itemOf(a));
    for (auto _ : state) {
        if (!g_combineTree->saveCurrentMode()) {
            skip(state, "the mode was not saved");
            return;
        }
    }
    if (countRows(QStringLiteral("SELECT COUNT(*) FROM CPatitionData WHERE cpd_ModeName = ?"), a) != 24)
        skip(state, "the mode's rows are not the live picture");
    state.counters["partition_items"] = g_saveOutputProgramMgr->m_items.size();
    state.counters["session_applies"] = p.applies;
    state.counters["rss_growth_KiB"] = double(residentKiB() - p.rssAtStart);
}

void goalAndReference(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"others", "partitions"});
    for (const std::vector<int64_t>& args :
         std::vector<std::vector<int64_t>>{{0, 24}, {1000, 24}, {0, 1000}, {1000, 1000}})
        b->Args(args);
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

// The session benchmark first: without interleaving its count of applies
// starts at 1.
BENCHMARK(BM_UpdateModeAfterApplies288)
    ->ArgName("applies")
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ApplyMode288)->Apply(goalAndReference)->Args({0, 10000});
BENCHMARK(BM_ApplyModeAfterUpdate288)
    ->ArgNames({"others", "partitions"})
    ->Args({0, 24})
    ->Args({0, 1000})
    ->Args({0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadModePartitions288)->Apply(goalAndReference);
BENCHMARK(BM_ReadModeAndPaintBareScene288)->Apply(goalAndReference);
#ifdef VELMORA_BENCH_SQLITE
BENCHMARK(BM_RecallPlainProgram288)->Apply(goalAndReference);
BENCHMARK(BM_RecallPlainProgramWithWrite288)->Apply(goalAndReference);
#endif
BENCHMARK(BM_UpdateMode288)->Apply(goalAndReference);
BENCHMARK(BM_UpdateModePlainRows288)->Apply(goalAndReference);
BENCHMARK(BM_NewMode288)->Apply(goalAndReference);

VELMORA_WIDGET_BENCHMARK_MAIN()
