// Modes: saving the wall, the monitor windows and the partitions under a
// name, applying a mode by dropping it on the wall (with the routing resent to
// a simulator), renaming and deleting modes across a restart, hostile names,
// crafted rows, a save killed midway, and the output frames.
#include "CDeviceSimulator.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/CReplyApplier.h"
#include "project/CScreenState.h"
#include "link/CMacCode.h"
#include "link/CTcpClient.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgCombineRname.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CPartitionStore.h"
#include "project/CProjectImport.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/CStoredText.h"
#include "project/globals.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QApplication>
#include <QGraphicsSceneDragDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QtTest>

#include <functional>
#include <memory>
#include <tuple>

using Routes = QMap<int, QList<int>>;

namespace {

const char kChildEnv[] = "VELMORA_MODES_KILLED_SAVE";

QTreeWidgetItem* modeItem(const QString& name)
{
    return g_combineTree ? g_combineTree->itemOf(name) : nullptr;
}

// The rows a fresh in-memory database of the Qt driver's holds once fill
// ran on it, as read gives them (each row's columns joined by '|'); empty,
// with a failed check, when a statement fails.
QStringList memoryRows(const std::function<bool(QSqlQuery&)>& fill, const QString& read)
{
    const QString name = QStringLiteral("reference");
    QStringList rows;
    {
        QSqlDatabase reference = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        reference.setDatabaseName(QStringLiteral(":memory:"));
        if (reference.open()) {
            QSqlQuery q(reference);
            if (fill(q) && q.exec(read)) {
                while (q.next()) {
                    QStringList cols;
                    for (int c = 0; c < q.record().count(); ++c)
                        cols << q.value(c).toString();
                    rows << cols.join(QLatin1Char('|'));
                }
            }
            if (q.lastError().isValid())
                qWarning("reference: %s", qPrintable(q.lastError().text()));
        }
        reference.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Mode "M" with its one wall row, on the caller's transaction.
bool addModeM(CDataBaseProject& db)
{
    return db.run(QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('M', 150)"))
           && db.run(QStringLiteral("INSERT INTO CSceneData VALUES (NULL, 'M', 't', 1, 1, 1, 0, '#112233', 200, "
                                    "100, '0', '0', '', 0)"));
}

// Drags the mode's item from the mode tree onto the tile, as an operator does.
void dragModeOnto(QTreeWidgetItem* item, int port)
{
    dragTreeItemOntoTile(g_combineTree, item, port, &g_combineTree->m_bDragSource);
}

void applyMode(const QString& name)
{
    g_combineTree->clearSelection();
    dragModeOnto(modeItem(name), 1);
}

// A new grid in place of the wall's tiles.
void relayout(int rows, int columns)
{
    g_screenView->sl_DelAllScr();
    CScreenScene* old = g_screenView->m_pScene;
    g_screenView->buildGrid(rows, columns);
    delete old;
}

// The strip holds exactly these windows (name, number, x), each 150 x 100 at y 3.
void setWindows(const QList<std::tuple<QString, int, double>>& windows)
{
    QList<CModeStore::MonitorRow> rows;
    for (const auto& w : windows) {
        CModeStore::MonitorRow r;
        r.name = std::get<0>(w);
        r.port = std::get<1>(w);
        r.x = std::get<2>(w);
        r.y = 3;
        r.width = 150;
        r.height = 100;
        rows << r;
    }
    g_monitorView->rebuild(rows);
}

// The partition table holds these rows (name, input, outputs, colour, type)
// and the partition tree shows them.
void setPartitionTable(const QList<QStringList>& rows)
{
    CDataBaseProject db(g_dbPath);
    db.transaction();
    db.m_pQuery->exec(QStringLiteral("DELETE FROM CSaveProject"));
    for (const QStringList& r : rows) {
        db.m_pQuery->prepare(QStringLiteral(
            "INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type) VALUES (?, ?, ?, ?, ?)"));
        for (const QString& v : r)
            db.m_pQuery->addBindValue(v);
        db.m_pQuery->exec();
    }
    db.finish(true);
    g_saveOutputProgram->reloadPartitions();
}

QStringList partitionTreeNames()
{
    QStringList names;
    for (int i = 0; i < g_saveOutputProgram->m_pRoot->childCount(); ++i)
        names << g_saveOutputProgram->m_pRoot->child(i)->text(0);
    return names;
}

QStringList registryNames()
{
    QStringList names;
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
        names << p->m_strName + QLatin1Char(':') + QString::number(p->m_outputs.size());
    return names;
}

QStringList tileSummary()
{
    QStringList out;
    for (QGraphicsItem* item : g_outPutMgr->m_pScene->items(Qt::AscendingOrder)) {
        auto* tile = static_cast<CScreenItem*>(item);
        const COutPutPort* rec = g_outPutMgr->outPortOfItem(tile);
        out << QStringLiteral("%1 %2 %3 %4,%5 %6 %7")
                   .arg(tile->m_nPort)
                   .arg(rec ? rec->m_strName : QStringLiteral("-"))
                   .arg(rec ? rec->m_color.name() : QStringLiteral("-"))
                   .arg(CModeStore::positionText(tile->pos().x()))
                   .arg(CModeStore::positionText(tile->pos().y()))
                   .arg(tile->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"))
                   .arg(rec && rec->m_pTextFormat && rec->m_pTextFormat->fontUnderline() ? QStringLiteral("u")
                                                                                          : QStringLiteral("-"));
    }
    return out;
}

// What the operator sees of the wall, the strip and the partitions, and the
// partition table behind them.
QStringList livePicture()
{
    QStringList windows;
    for (QGraphicsItem* item : g_monitorView->m_pScene->items(Qt::AscendingOrder))
        windows << QString::number(static_cast<CMonitorItem*>(item)->m_nPort);
    return tileSummary() + QStringList{QStringLiteral("zoom %1").arg(g_screenView->m_nZoom), windows.join(' ')}
           + registryNames() + partitionTreeNames() + sqlRows("SELECT * FROM CSaveProject ORDER BY rowid");
}

// Counts the warnings the seam is asked to show while it lives.
struct WarningCounter
{
    int warnings = 0;
    QStringList texts;
    WarningCounter()
    {
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            if (r.kind == CModalSeam::Warning) {
                ++warnings;
                texts << r.text;
            }
            return CModalSeam::Answer();
        });
    }
    ~WarningCounter() { CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); }); }
};

} // namespace

class TestModes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CDeviceSimulator> m_sim;
    int m_nProject = 0;

    // A program on a fresh project of 16 ports (or the model's) with its
    // wall and mode tree.
    void startProgram(const QString& dbName, const QString& model = QStringLiteral("KORVA-NEX1616"))
    {
        g_dbPath = m_dir.filePath(dbName);
        g_nPorts = CDeviceSimulator::portsOfModel(model);
        g_machineType = model;
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        m_window->showMainWindow();
        // Wider than the offscreen screen: the two right docks leave the wall
        // room for the tiles the drags aim at.
        m_window->resize(1400, 800);
        g_combineTree->loadModes();
    }

    void stopProgram() { teardownProgram(m_window); }

    void connectSimulator()
    {
        m_sim = std::make_unique<CDeviceSimulator>("KORVA-NEX1616");
        QVERIFY(m_sim->listenTcp());
        CTcpClient* tcp = m_window->createTcpClient();
        tcp->m_strHost = QStringLiteral("127.0.0.1");
        tcp->m_nPort = m_sim->tcpPort();
        g_tcpClientMgr->addClient(tcp);
        tcp->reconnect();
        QVERIFY(QTest::qWaitFor([&] { return tcp->m_bReplySeen; }, 5000));
        tcp->m_pTimer->setInterval(3600 * 1000);
        m_sim->setSilent(true);
        QVERIFY(sendMarker(*m_sim));
        m_sim->clearReceived();
    }

    // An item in each of the four trees that drag (the first input, the
    // partition "P", the mode "M", the changeover "C"), and the trees' flags.
    struct FourTrees
    {
        QMap<QString, QPair<QTreeWidget*, QTreeWidgetItem*>> trees;
        QMap<QString, bool*> flags;
    };
    FourTrees fourTrees()
    {
        g_inputTree->f_initTree();
        QTreeWidgetItem* group = g_inputTree->topLevelItem(g_inputTree->topLevelItemCount() - 1);
        setPartitionTable({{"P", "1", "1,", "1,1,1", "1"}});
        g_combineTree->addMode(QStringLiteral("M"));
        auto* changeover = new QTreeWidgetItem(g_changoverTree, QStringList{QStringLiteral("C")});
        FourTrees four;
        four.trees = {
            {"input", {g_inputTree, group ? group->child(0) : nullptr}},
            {"partition", {g_saveOutputProgram, g_saveOutputProgram->m_pRoot->child(0)}},
            {"mode", {g_combineTree, modeItem(QStringLiteral("M"))}},
            {"changeover", {g_changoverTree, changeover}},
        };
        four.flags = {
            {"input", &g_inputTree->m_bDragSource},
            {"partition", &g_saveOutputProgram->m_bDragSource},
            {"mode", &g_combineTree->m_bDragSource},
            {"changeover", &g_changoverTree->m_bDragSource},
        };
        return four;
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
        QVERIFY(useAppFolder(m_dir.path()));
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
    }

    void init()
    {
        startProgram(QStringLiteral("modes%1.db").arg(++m_nProject));
    }

    void cleanup()
    {
        CDataBaseProject::setDriverSharesSQLite(-1);
        stopProgram();
        m_sim.reset();
        CModeStore::setRowWrittenHook(nullptr);
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
    }

    void cleanupTestCase() { CModalSeam::setHandler(nullptr); }

    // A mode keeps the whole picture; dropping it on the wall brings it back
    // and resends its routing, byte for byte.
    void roundTripByDrop()
    {
        connectSimulator();
        g_screenView->m_nZoom = 200;
        COutPutPort* renamed = g_outPutMgr->outPort(2);
        renamed->m_strName = QStringLiteral("Lobby");
        COutPutPort* recoloured = g_outPutMgr->outPort(3);
        recoloured->m_color = QColor(10, 200, 30);
        auto* underline = new QTextCharFormat;
        underline->setFontUnderline(true);
        recoloured->setTextFormat(underline);
        g_outPutMgr->outPort(4)->m_strName = QStringLiteral("Out 4(OFF)");
        g_outPutMgr->screenItem(4)->setEnabled(false);
        g_outPutMgr->screenItem(5)->setPos(2.7182818, 100);
        g_outPutMgr->outPort(5)->m_dX = 2.7182818;
        RoutingFixture::route(3, 1);
        RoutingFixture::route(3, 2);
        RoutingFixture::route(3, 4);
        RoutingFixture::route(5, 3);
        for (int out = 5; out <= 16; ++out)
            RoutingFixture::route(7, out);
        RoutingFixture::route(0, 16);
        setWindows({{"Mon A", 17, 0}, {"Mon B", 18, 153}});
        g_monitorMgr->portRecord(17)->m_nLinkageFlag = true;
        g_monitorMgr->portRecord(18)->m_color = QColor(1, 2, 3);
        setPartitionTable({{"Stage", "4", "1,2,", "10,20,30", "1"}, {"Side", "", "7,8,9,", "1,2", ""}});

        QVERIFY(g_combineTree->addMode(QStringLiteral("Show")));
        const QStringList before = tileSummary();
        QCOMPARE(sqlRows("SELECT csd_Rx FROM CSceneData WHERE csd_nPort = 5"), QStringList{"2.71828"});
        QCOMPARE(sqlRows("SELECT ced_Name, ced_Scale FROM CExerciseData"), QStringList{"Show|200"});
        QCOMPARE(sqlRows("SELECT cpd_Item, cpd_NumIn, cpd_Type FROM CPatitionData"),
                 (QStringList{"Stage|4|1", "Side||"}));

        // Everything changes.
        g_screenView->m_nZoom = 120;
        relayout(2, 4);
        setWindows({{"Other", 40, 0}});
        setPartitionTable({});
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 8);

        applyMode(QStringLiteral("Show"));
        QCOMPARE(tileSummary(), before);
        QCOMPARE(g_screenView->m_nZoom, 200);
        QCOMPARE(g_outPutMgr->outPort(5)->m_dX, 2.71828);
        QVERIFY(!g_outPutMgr->screenItem(4)->isEnabled());
        QCOMPARE(registryNames(), (QStringList{"Stage:2", "Side:3"}));
        QCOMPARE(partitionTreeNames(), (QStringList{"Stage", "Side"}));
        QCOMPARE(sqlRows("SELECT csp_Item, csp_ListID, csp_NumIn FROM CSaveProject"),
                 (QStringList{"Stage|1,2,|4", "Side|7,8,9,|"}));
        QVERIFY(!g_monitorMgr->portRecord(40));
        QVERIFY(!g_monitorMgr->portItem(40));
        QCOMPARE(g_monitorView->m_pScene->items().size(), 2);
        QVERIFY(g_monitorMgr->portItem(17));
        QCOMPARE(g_monitorMgr->port(g_monitorMgr->portItem(17)), g_monitorMgr->portRecord(17));
        QVERIFY(g_monitorMgr->portRecord(17));
        QCOMPARE(g_monitorMgr->portRecord(17)->m_strName, QStringLiteral("Mon A"));
        QVERIFY(g_monitorMgr->portRecord(17)->m_nLinkageFlag);
        QCOMPARE(g_monitorMgr->portRecord(18)->m_color, QColor(1, 2, 3));
        QCOMPARE(g_monitorMgr->portRecord(18)->m_dX, 153.0);

        // Input 0 first; the switched-off output 4 is not resent; the type is
        // the one a drop would use now (audio and video).
        QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchAudioVideo));
        const QByteArray expected = "0B16.3B1,2.5B3.7B5,6,7,8,9,10,11,12,13,14,15.";
        QCOMPARE(receivedBeforeMarker(*m_sim), expected);
    }

    // A 32-port wall with a 72-port device on the link too: a routing of
    // input 50 reaches the routing table and the mode stores it. The tile
    // and its row stay through every apply and update; the resend stays
    // within the model's ports.
    void inputAboveThePortCountStays()
    {
        stopProgram();
        startProgram(QStringLiteral("wide%1.db").arg(m_nProject), QStringLiteral("KORVA-NEX3232"));
        CDeviceSimulator narrow("KORVA-NEX3232");
        CDeviceSimulator wide("KORVA-NEX7272");
        linksToModels();
        for (CDeviceSimulator* sim : {&narrow, &wide}) {
            QVERIFY(sim->listenTcp());
            CTcpClient* tcp = m_window->createTcpClient();
            tcp->m_strHost = QStringLiteral("127.0.0.1");
            tcp->m_nPort = sim->tcpPort();
            g_tcpClientMgr->addClient(tcp);
            tcp->reconnect();
            QVERIFY(QTest::qWaitFor([&] { return tcp->m_bReplySeen; }, 5000));
            tcp->m_pTimer->setInterval(3600 * 1000);
        }
        g_tcpClientMgr->sendSwitchVideo(50, {5});
        g_tcpClientMgr->sendSwitchVideo(7, {6});
        QTRY_COMPARE(g_outPutMgr->inputOfOutput(5), 50);
        QTRY_COMPARE(g_outPutMgr->inputOfOutput(6), 7);

        QVERIFY(g_combineTree->addMode(QStringLiteral("Wide")));
        const QString tiles = QStringLiteral("SELECT COUNT(*) FROM CSceneData WHERE csd_ModeName = 'Wide'");
        QCOMPARE(sqlRows(tiles), QStringList{"32"});
        QCOMPARE(sqlRows("SELECT csd_nIn FROM CSceneData WHERE csd_nPort = 5"), QStringList{"50"});
        const QStringList before = tileSummary();

        for (int round = 0; round < 2; ++round) {
            QVERIFY(sendMarker(narrow));
            narrow.clearReceived();
            applyMode(QStringLiteral("Wide"));
            QCOMPARE(tileSummary(), before);
            QVERIFY(g_outPutMgr->screenItem(5));
            // Every resend command names inputs of this model only.
            const QByteArray sent = receivedBeforeMarker(narrow);
            QVERIFY2(sent.contains("7B6"), sent.constData());
            for (const QByteArray& command : sent.split('.')) {
                if (command.isEmpty())
                    continue;
                const int input = command.left(command.indexOf('B')).toInt();
                QVERIFY2(input >= 0 && input <= 32, command.constData());
            }
            g_combineTree->setCurrentItem(modeItem(QStringLiteral("Wide")));
            QVERIFY(g_combineTree->saveCurrentMode());
            QCOMPARE(sqlRows(tiles), QStringList{"32"});
            QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData WHERE csd_nPort = 5"), QStringList{"1"});
        }
    }

    // Saving again stores the wall as it is now: new tiles in, gone ones out.
    void saveDataReplacesRows()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("M")));
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), QStringLiteral("16"));
        relayout(2, 4);
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("M")));
        // "No" to the question changes nothing. The question is a plain box
        // without title, with Yes and No, and Yes as its default.
        CModalSeam::Request asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked = r;
            CModalSeam::Answer a;
            a.button = QMessageBox::No;
            return a;
        });
        g_combineTree->sl_curUpdate();
        QCOMPARE(asked.kind, CModalSeam::Plain);
        QCOMPARE(asked.title, QString());
        QCOMPARE(asked.text, uiText("/sure_update_data"));
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(asked.defaultButton, QMessageBox::Yes);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), QStringLiteral("16"));
        CModalSeam::setHandler([](const CModalSeam::Request&) {
            CModalSeam::Answer a;
            a.button = QMessageBox::Yes;
            return a;
        });
        g_combineTree->sl_curUpdate();
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(sqlRows("SELECT COUNT(*), MAX(csd_nPort) FROM CSceneData").first(), QStringLiteral("8|8"));
        // Laid out again with more tiles: the new ones are stored too.
        relayout(4, 4);
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows("SELECT COUNT(*), MIN(csd_nPort), MAX(csd_nPort) FROM CSceneData").first(),
                 QStringLiteral("16|1|16"));
        relayout(2, 4);
        QVERIFY(g_combineTree->saveCurrentMode());
        // A mode without its zoom row keeps the current zoom.
        sqlRows("DELETE FROM CExerciseData WHERE 1=1");
        g_screenView->m_nZoom = 170;
        applyMode(QStringLiteral("M"));
        QCOMPARE(g_screenView->m_nZoom, 170);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 8);
    }

    // The save-data question as the operator meets it, from the mode's menu:
    // the real box, untitled, without icon, Yes and No with Yes the default.
    // Return takes Yes and saves; Escape takes No.
    void saveDataQuestionAsShown_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("rows");  // tiles stored afterwards
        QTest::newRow("Return") << int(Qt::Key_Return) << "8";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "16";
    }

    void saveDataQuestionAsShown()
    {
        QFETCH(int, key);
        QFETCH(QString, rows);
        QVERIFY(g_combineTree->addMode(QStringLiteral("M")));
        relayout(2, 4);
        QTreeWidgetItem* item = modeItem(QStringLiteral("M"));
        g_combineTree->setCurrentItem(item);
        CModalSeam::setHandler(nullptr);

        QString title;
        QString text;
        int icon = -1;
        QMessageBox::StandardButtons buttons;
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* yes = nullptr;
        bool answered = false;
        WhenShown<QMessageBox> box(activeModal, [&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultButton = box->defaultButton();
            yes = box->button(QMessageBox::Yes);
            if (QTest::qWaitForWindowActive(box))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            answered = !box->isVisible();
            if (box->isVisible())
                box->reject();
        });
        WhenShown<QMenu> menu(activePopup, [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->text() == uiText("/save_project_data") && action->isEnabled()) {
                    box.start();
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            }
            menu->close();
        });
        QWidget* vp = g_combineTree->viewport();
        const QPoint at = g_combineTree->visualItemRect(item).center();
        menu.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
        QApplication::sendEvent(vp, &event);

        QVERIFY(answered);
        QCOMPARE(title, QString());
        QCOMPARE(icon, int(QMessageBox::NoIcon));
        QCOMPARE(text, uiText("/sure_update_data"));
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(yes);
        QCOMPARE(defaultButton, yes);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), rows);
    }

    // Renamed and deleted modes stay so after a restart; the renamed one
    // still applies its rows.
    void renameAndDeleteAcrossRestart()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("A")));
        g_outPutMgr->outPort(1)->m_strName = QStringLiteral("changed");
        QVERIFY(g_combineTree->addMode(QStringLiteral("B")));
        QVERIFY(g_combineTree->addMode(QStringLiteral("C")));
        QVERIFY(!g_combineTree->addMode(QStringLiteral("B")));  // in use

        g_combineTree->setCurrentItem(modeItem(QStringLiteral("A")));
        QVERIFY(!g_combineTree->renameCurrentMode(QStringLiteral("C")));
        QVERIFY(g_combineTree->renameCurrentMode(QStringLiteral("a")));
        QCOMPARE(g_combineMgr->caseFor(modeItem(QStringLiteral("a")))->m_strName, QStringLiteral("a"));

        g_combineTree->clearSelection();
        modeItem(QStringLiteral("B"))->setSelected(true);
        g_combineTree->headerItem()->setSelected(true);
        QVERIFY(g_combineTree->deleteSelectedModes());
        QVERIFY(!modeItem(QStringLiteral("B")));
        QCOMPARE(g_combineTree->topLevelItemCount(), 3);

        const QString db = QFileInfo(g_dbPath).fileName();
        stopProgram();
        startProgram(db);
        QCOMPARE(g_combineTree->topLevelItemCount(), 3);
        QVERIFY(modeItem(QStringLiteral("a")));
        QVERIFY(modeItem(QStringLiteral("C")));
        QCOMPARE(g_combineMgr->m_items.size(), 2);
        for (const char* table : {"CSceneData WHERE csd_ModeName", "CMonitorData WHERE cmd_ModeName",
                                  "CPatitionData WHERE cpd_ModeName", "CExerciseData WHERE ced_Name"}) {
            QCOMPARE(sqlRows(QStringLiteral("SELECT COUNT(*) FROM %1 IN ('A', 'B')").arg(table)).first(),
                     QStringLiteral("0"));
        }
        applyMode(QStringLiteral("a"));
        QCOMPARE(g_outPutMgr->outPort(1)->m_strName, uiText("/center_video") + QStringLiteral("1"));
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 16);
    }

    // A name made of quotes and SQL is just a name: it keeps and loads only
    // its own rows, and the tables stay.
    void hostileModeName()
    {
        const QString hostile = QStringLiteral("x'); DROP TABLE CSceneData; --\" OR 1=1");
        QVERIFY(g_combineTree->addMode(QStringLiteral("x")));
        relayout(1, 2);
        QVERIFY(g_combineTree->addMode(hostile));
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), QStringLiteral("18"));
        applyMode(QStringLiteral("x"));
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 16);
        applyMode(hostile);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 2);
        g_combineTree->setCurrentItem(modeItem(hostile));
        QVERIFY(g_combineTree->renameCurrentMode(hostile + QStringLiteral("'")));
        g_combineTree->clearSelection();
        modeItem(hostile + QStringLiteral("'"))->setSelected(true);
        QVERIFY(g_combineTree->deleteSelectedModes());
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), QStringLiteral("16"));
        QCOMPARE(sqlRows("SELECT ced_Name FROM CExerciseData"), QStringList{"x"});
    }

    // Rows of a crafted file that do not fit are skipped, never written out
    // of bounds; the good ones load. A partition keeps its record whatever
    // outputs it names, showing this model's only.
    void craftedRows()
    {
        {
            CDataBaseProject db(g_dbPath);
            const char* const statements[] = {
                "INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('evil', 999)",
                // good
                "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, csd_Color, "
                "csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag) VALUES "
                "('evil', 'ok2', 4, 4, 2, 1, '#112233', 200, 100, '200.5', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'ok1', 4, 4, 1, 1, '#112233', 200, 100, '0', '0', 'x', 1)",
                // bad: ports 0, 1000, 17; twice 2; grid; size; position
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'p0', 4, 4, 0, 1, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'p1000', 4, 4, 1000, 1, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'p17', 4, 4, 17, 1, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'twice', 4, 4, 2, 1, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'grid', 100, 100, 3, 1, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'size', 4, 4, 4, 1, '', 0, -5, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'nan', 4, 4, 5, 1, '', 200, 100, 'nan', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'inf', 4, 4, 6, 1, '', 200, 100, '0', 'inf', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'text', 4, 4, 7, 1, '', 200, 100, 'abc', '0', '', 0)",
                // an input no model has is kept (and not resent)
                "INSERT INTO CSceneData VALUES (NULL, 'evil', 'input', 4, 4, 8, 5000, '', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Width, cmd_Height, cmd_Rx, cmd_Ry) "
                "VALUES ('evil', 'm1000', 1000, 150, 100, '0', '3'), ('evil', 'm0', 0, 150, 100, '0', '3'), "
                "('evil', 'm20', 20, 150, 100, '1e400', '3'), ('evil', 'm21', 21, 150, 100, '153', '3')",
                "INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_ListID, cpd_Color) VALUES "
                "('evil', 'far', '1,999,', '1,2,3'), ('evil', 'junk', '1,x,', ''), ('evil', 'fine', '1,2,', '')",
            };
            for (const char* s : statements)
                QVERIFY2(db.m_pQuery->exec(QString::fromLatin1(s)), s);
        }
        g_combineTree->loadModes();
        g_screenView->m_nZoom = 150;
        applyMode(QStringLiteral("evil"));
        // In the order the file holds them.
        QCOMPARE(tileSummary(),
                 (QStringList{"2 ok2 #112233 200.5,0 on -", "1 ok1 #112233 0,0 on u", "8 input #000000 0,0 on -"}));
        QCOMPARE(g_screenView->m_nZoom, 150);  // 999 is no zoom level
        QVERIFY(g_monitorMgr->portRecord(21));
        QVERIFY(!g_monitorMgr->portRecord(20));
        int monitors = 0;
        for (CMonitorPort* rec : g_monitorMgr->m_portRecord)
            monitors += rec ? 1 : 0;
        QCOMPARE(monitors, 1);
        QCOMPARE(registryNames(), (QStringList{"far:1", "junk:1", "fine:2"}));
    }

    // The window linked to a partition is saved under the partition's name;
    // when the mode comes back the strip links it to the partition of that
    // name, which then carries the reported routing to the window.
    void stripLinksCarryZones()
    {
        setPartitionTable({{"Stage", "4", "1,2,", "10,20,30", "1"}});
        CSaveOutputProgramChild* before = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(before);
        setWindows({{"Mon", 17, 0}, {"Spare", 18, 153}});
        g_monitorView->linkPartition(before, 17);
        g_monitorMgr->portRecord(17)->m_nLinkageFlag = true;
        QVERIFY(g_combineTree->addMode(QStringLiteral("Z")));
        QCOMPARE(sqlRows("SELECT cmd_nPort, cmd_ZoneName, cmd_LinkageFlag FROM CMonitorData ORDER BY cmd_nPort"),
                 (QStringList{"17|Stage|1", "18||0"}));

        setWindows({});
        applyMode(QStringLiteral("Z"));
        CSaveOutputProgramChild* after = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(after);
        // The replaced partition is forgotten: only registered partitions are
        // linked (the freed one's address may be the new one's).
        for (const CSaveOutputProgramChild* p : g_monitorMgr->m_linkage.keys())
            QVERIFY(g_saveOutputProgramGroup->m_children.contains(const_cast<CSaveOutputProgramChild*>(p)));
        QCOMPARE(g_monitorView->linkageOf(after), 17);
        QCOMPARE(g_monitorView->m_pScene->items().size(), 2);
        CMonitorPort* window = g_monitorMgr->portRecord(17);
        QVERIFY(window && window->m_nLinkageFlag);
        CReplyApplier().applySwitchReport(9, 2);
        QCOMPARE(window->m_nLinkage, 9);
        QCOMPARE(g_monitorMgr->portRecord(18)->m_nLinkage, 0);
    }

    // A strip brought back by a mode closes up in its order along the row
    // when a window is deleted, as the strip the program made does.
    void deleteAfterApplyClosesUp()
    {
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(g_combineTree->addMode(QStringLiteral("Row")));
        applyMode(QStringLiteral("Row"));
        QCOMPARE(stripRow(g_monitorView), (QList<int>{17, 18, 19, 20, 21, 22, 23, 24}));
        QVERIFY(clickStripMenu(g_monitorView, 20, "/delete_video"));
        QCOMPARE(stripRow(g_monitorView), (QList<int>{17, 18, 19, 21, 22, 23, 24}));
        for (int i = 0; i < 7; ++i) {
            CMonitorItem* window = g_monitorMgr->portItem(stripRow(g_monitorView)[i]);
            QCOMPARE(window->pos(), QPointF(153.0 * i, 3));
            QCOMPARE(g_monitorMgr->port(window)->m_dX, 153.0 * i);
        }
        // A new window follows at the end of the row.
        QVERIFY(clickStripMenu(g_monitorView, 24, "/add_video"));
        QCOMPARE(stripRow(g_monitorView), (QList<int>{17, 18, 19, 21, 22, 23, 24, 20}));
    }

    // Without a strip the mode's rows replace the monitor model's records by
    // port; the links of the records it drops go with them, so a new record
    // under an old number is not linked to the old one's partition.
    void modeWithoutStripDropsOldLinks()
    {
        setPartitionTable({{"Stage", "4", "1,2,", "10,20,30", "1"}});
        CSaveOutputProgramChild* stage = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(stage);
        setWindows({});
        const CModeStore::StripLinks program = CModeStore::stripLinks();
        CModeStore::setStripLinks({});
        auto* old = new CMonitorPort(nullptr);
        old->m_nPort = 17;
        old->m_nLinkageFlag = true;
        g_monitorMgr->setPortRecord(old);
        g_monitorMgr->setLinkage(stage, 17);
        sqlRows("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('plain', 150)");
        sqlRows("INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Width, cmd_Height, cmd_Rx, cmd_Ry) "
                "VALUES ('plain', 'Mon', 17, 150, 100, '0', '3')");

        const bool restored = CModeStore::restoreMonitors(QStringLiteral("plain"));
        CModeStore::setStripLinks(program);
        QVERIFY(restored);
        CMonitorPort* fresh = g_monitorMgr->portRecord(17);
        // The old record is freed, so the new one is known by its row.
        QVERIFY(fresh);
        QCOMPARE(fresh->m_strName, QStringLiteral("Mon"));
        QVERIFY(!fresh->m_nLinkageFlag);
        QCOMPARE(g_monitorMgr->linkageOf(stage), 0);
        CReplyApplier().applySwitchReport(9, 2);
        QCOMPARE(fresh->m_nLinkage, 0);
        g_monitorMgr->forgetPort(17);
        delete fresh;
    }

    // A save killed inside its transaction leaves the file sound and the
    // last committed mode as it was.
    void killedSaveKeepsLastMode()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("K")));
        const QStringList committed = sqlRows("SELECT * FROM CSceneData ORDER BY csd_nPort");
        QCOMPARE(committed.size(), 16);
        const QString db = g_dbPath;
        stopProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), db);
        // The child is killed, so its temporary folders go with this one.
        QTemporaryDir childTemp;
        env.insert(QStringLiteral("TMPDIR"), childTemp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return child.readAllStandardOutput().contains("midway"); }, 60000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        startProgram(QFileInfo(db).fileName());
        QCOMPARE(sqlRows("PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(sqlRows("SELECT * FROM CSceneData ORDER BY csd_nPort"), committed);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CExerciseData").first(), QStringLiteral("1"));
    }

    // A statement that fails rolls the whole save back and says so.
    void failedSaveRollsBack()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("F")));
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON CPatitionData BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        setPartitionTable({{"P", "1", "1,", "1,1,1", "1"}});
        int warnings = 0;
        CModalSeam::setHandler([&](const CModalSeam::Request&) {
            ++warnings;
            return CModalSeam::Answer();
        });
        relayout(1, 3);
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("F")));
        QVERIFY(!g_combineTree->saveCurrentMode());
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(warnings, 1);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSceneData").first(), QStringLiteral("16"));
    }

    // The resend: enabled, distinct outputs, and no command beyond the buffer.
    void resendCommands_data()
    {
        QTest::addColumn<Routes>("routes");
        QTest::addColumn<QList<int>>("enabled");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("commands");
        const int av = COutPutMgr::SwitchAudioVideo;
        QTest::newRow("off output left out") << Routes{{3, {1, 2, 4}}, {0, {3}}} << QList<int>{1, 3, 4} << av
                                             << QStringList{"0B3.", "3B1,4."};
        QTest::newRow("all off: nothing") << Routes{{2, {5, 6}}} << QList<int>{1} << av << QStringList{};
        QTest::newRow("no comma before the first") << Routes{{4, {7, 8}}} << QList<int>{8} << av
                                                   << QStringList{"4B8."};
        QTest::newRow("twice listed once") << Routes{{1, {2, 2, 3, 2}}} << QList<int>{2, 3} << av
                                           << QStringList{"1B2,3."};
        QTest::newRow("input beyond the model") << Routes{{17, {1}}, {-1, {1}}} << QList<int>{1} << av
                                                << QStringList{};
        QTest::newRow("video") << Routes{{2, {1, 3}}} << QList<int>{1, 3} << int(COutPutMgr::SwitchVideo)
                               << QStringList{"2V1,3."};
        QTest::newRow("audio") << Routes{{2, {1}}} << QList<int>{1} << int(COutPutMgr::SwitchAudio)
                               << QStringList{"2A1."};
        QTest::newRow("reverse infrared") << Routes{{2, {1}}} << QList<int>{1} << int(COutPutMgr::SwitchRevInfrared)
                                          << QStringList{"2~Q1."};
        QTest::newRow("no such type: nothing") << Routes{{2, {1}}} << QList<int>{1} << 0 << QStringList{};
    }

    void resendCommands()
    {
        QFETCH(Routes, routes);
        QFETCH(QList<int>, enabled);
        QFETCH(int, type);
        QFETCH(QStringList, commands);
        QCOMPARE(CMacCode::routingResendCommands(routes, enabled, type), commands);
    }

    void resendSplitsLongCommands()
    {
        QList<int> outs;
        for (int p = 1; p <= 999; ++p)
            outs << p;
        const QStringList commands = CMacCode::routingResendCommands({{9, outs}}, outs, COutPutMgr::SwitchVideo);
        QVERIFY(commands.size() >= 2);
        QList<int> seen;
        for (const QString& c : commands) {
            QVERIFY(c.size() < kCommandBufferSize);
            QVERIFY(c.startsWith(QLatin1String("9V")) && c.endsWith(QLatin1Char('.')));
            for (const QString& n : c.mid(2, c.size() - 3).split(QLatin1Char(',')))
                seen << n.toInt();
        }
        QCOMPARE(seen, outs);
    }

    // The output frames: saved with the clear-project step, read back as a
    // new grid that replaces the old one and its records.
    void outputFrames()
    {
        QVERIFY(!g_screenView->loadOutputFrames());
        relayout(2, 4);
        m_window->clearProject();
        QCOMPARE(sqlRows("SELECT cof_ID, cof_Row, cof_Column FROM COutputFrames"), QStringList{"1|2|4"});
        QVERIFY(!g_screenView->saveOutputFrames());  // row 1 exists
        relayout(4, 4);
        QVERIFY(g_screenView->loadOutputFrames());
        QCOMPARE(g_screenView->m_nRows, 2);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 8);
        QCOMPARE(g_outPutMgr->m_ports.size(), 8);
        sqlRows("UPDATE COutputFrames SET cof_Row = 40 WHERE cof_ID = 1");
        QVERIFY(!g_screenView->loadOutputFrames());
        QCOMPARE(g_outPutMgr->m_ports.size(), 8);
    }

    // The naming dialog takes only a new, non-empty name (case-sensitive).
    void nameDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("in use") << "Day" << false;
        QTest::newRow("other case") << "day" << true;
        QTest::newRow("new") << "Night" << true;
    }

    void nameDialog()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QVERIFY(g_combineTree->addMode(QStringLiteral("Day")));
        CDlgCombineRname dialog;
        QVERIFY(!dialog.m_pOkButton->isEnabled());
        dialog.m_pLineEdit->setText(text);
        QCOMPARE(dialog.m_pOkButton->isEnabled(), enabled);
        QCOMPARE(dialog.m_strName, enabled ? text : QString());
    }

    // While the screen is locked a mode is neither made, changed nor applied.
    void lockedScreenRefusesModes()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("L")));
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("L")));
        m_window->m_bLocked = true;
        QVERIFY(!g_combineTree->addMode(QStringLiteral("L2")));
        QVERIFY(!g_combineTree->renameCurrentMode(QStringLiteral("L3")));
        QVERIFY(!g_combineTree->saveCurrentMode());
        QVERIFY(!g_combineTree->applyCurrentMode());
        g_combineTree->selectAll();
        QVERIFY(!g_combineTree->deleteSelectedModes());
        m_window->m_bLocked = false;
        QCOMPARE(sqlRows("SELECT ced_Name FROM CExerciseData"), QStringList{"L"});
    }

    // A mode drag begun before the lock and dropped after it applies
    // nothing: the drop uses the tree's flag, the locked notice is shown once.
    void lockOvertakesAModeDrag()
    {
        connectSimulator();
        QVERIFY(g_combineTree->addMode(QStringLiteral("Before")));
        relayout(2, 2);
        const QStringList before = livePicture();
        QStringList asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r.text;
            return CModalSeam::Answer();
        });
        CommandRecorder sent;
        // The drag starts while unlocked; the lock comes before the drop.
        dragTreeItemOntoTile(g_combineTree, modeItem(QStringLiteral("Before")), 1, nullptr,
                             [this] { m_window->m_bLocked = true; });
        m_window->m_bLocked = false;
        QVERIFY(!g_combineTree->m_bDragSource);
        QCOMPARE(asked, QStringList{uiText("/screen_is_locked")});
        QCOMPARE(livePicture(), before);
        QVERIFY(sent.isEmpty());
    }

    // While locked, Control and the wheel leave the zoom alone (each step
    // says the screen is locked), so Update Mode stores the zoom of before.
    void lockedWheelKeepsTheStoredZoom()
    {
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(g_combineTree->addMode(QStringLiteral("Z")));
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("Z")));
        const int zoom = g_screenView->m_nZoom;
        const QTransform transform = g_screenView->transform();
        int notices = 0;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            notices += r.text == uiText("/screen_is_locked");
            return CModalSeam::Answer();
        });
        m_window->m_bLocked = true;
        // A turn of the wheel is told once, however many steps it sends; a
        // later turn is told again.
        for (int i = 0; i < 3; ++i)
            sendWheel(g_screenView->viewport(), 120, Qt::ControlModifier, QPoint(50, 50));
        QCOMPARE(notices, 1);
        QTest::qWait(1100);
        sendWheel(g_screenView->viewport(), -120, Qt::ControlModifier, QPoint(50, 50));
        QCOMPARE(notices, 2);
        QCOMPARE(g_screenView->m_nZoom, zoom);
        QCOMPARE(g_screenView->transform(), transform);
        m_window->m_bLocked = false;
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows("SELECT ced_Scale FROM CExerciseData"), QStringList{QString::number(zoom)});
        // Unlocked, the same steps zoom.
        sendWheel(g_screenView->viewport(), 120, Qt::ControlModifier, QPoint(50, 50));
        QCOMPARE(g_screenView->m_nZoom, zoom + 6);
    }

    // A drag starting in one tree takes the other trees' claims as its
    // source away: the input tree those of the mode and partition trees, the
    // mode tree those of the input and partition trees, the partition and
    // changeover trees those of the input and mode trees.
    void dragStartClearsOtherTrees_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("cleared");
        QTest::newRow("input tree") << "input" << QStringList{"mode", "partition"};
        QTest::newRow("mode tree") << "mode" << QStringList{"input", "partition"};
        QTest::newRow("partition tree") << "partition" << QStringList{"input", "mode"};
        QTest::newRow("changeover tree") << "changeover" << QStringList{"input", "mode"};
    }

    void dragStartClearsOtherTrees()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, cleared);
        const FourTrees four = fourTrees();
        const auto& trees = four.trees;
        const auto& flags = four.flags;
        QTreeWidget* tree = trees[from].first;
        QTreeWidgetItem* item = trees[from].second;
        QVERIFY(item);
        tree->setCurrentItem(item);
        tree->clearSelection();
        item->setSelected(true);
        for (bool* flag : flags)
            *flag = true;
        const QPoint at = tree->visualItemRect(item).center();
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            QVERIFY2(*it.value() == !cleared.contains(it.key()), qPrintable(it.key()));
    }

    // Control+A, wherever a tree action left the focus, is the window's
    // Select All: every tile is selected, the tree keeps its one item, and
    // the tree's next drag acts for that item. The mode is made as an
    // operator makes it: New Mode in the menu of All Modes, a name, Return.
    void controlAAfterATreeAction_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QByteArray>("sent");  // by the drag onto tile 9
        QTest::newRow("mode tree, after New Mode") << "mode" << QByteArray("3B1.");
        QTest::newRow("partition tree, after a click on a partition") << "partition" << QByteArray("4B1,2.");
        QByteArray everyTile = "5B";  // the selected tiles, topmost first
        for (int port = 16; port >= 1; --port)
            everyTile += QByteArray::number(port) + (port > 1 ? "," : ".");
        QTest::newRow("input tree, after a click on an input") << "input" << everyTile;
    }

    void controlAAfterATreeAction()
    {
        QFETCH(QString, tree);
        QFETCH(QByteArray, sent);
        connectSimulator();
        g_inputTree->f_initTree();
        setPartitionTable({{"P", "4", "1,2,", "1,1,1", "1"}});
        for (int port = 1; port <= 16; ++port)
            RoutingFixture::route(port == 1 ? 3 : 0, port);
        QVERIFY(activate(m_window.get()));

        QTreeWidget* widget = nullptr;
        QTreeWidgetItem* item = nullptr;
        if (tree == QLatin1String("mode")) {
            widget = g_combineTree;
            QWidget* vp = g_combineTree->viewport();
            const QPoint at = g_combineTree->visualItemRect(g_combineTree->topLevelItem(0)).center();
            WhenShown<CDlgCombineRname> naming(activeModal, [](CDlgCombineRname* dialog) {
                if (QTest::qWaitForWindowActive(dialog)) {
                    QTest::keyClicks(dialog->m_pLineEdit, QStringLiteral("Fresh"));
                    QTest::keyClick(dialog->m_pLineEdit, Qt::Key_Return);
                }
                if (dialog->isVisible())
                    dialog->reject();
            });
            WhenShown<QMenu> menu(activePopup, [&](QMenu* menu) {
                for (QAction* action : menu->actions()) {
                    if (action->text() == uiText("/new_mode")) {
                        naming.start();
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                        return;
                    }
                }
                menu->close();
            });
            QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, at);
            menu.start();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
            QApplication::sendEvent(vp, &event);
            QVERIFY(naming.seen());
            item = modeItem(QStringLiteral("Fresh"));
            QVERIFY(item);
        } else {
            widget = tree == QLatin1String("partition") ? static_cast<QTreeWidget*>(g_saveOutputProgram)
                                                        : static_cast<QTreeWidget*>(g_inputTree);
            item = tree == QLatin1String("partition")
                       ? g_saveOutputProgram->m_pRoot->child(0)
                       : g_inputTree->topLevelItem(g_inputTree->topLevelItemCount() - 1)->child(4);
            QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                              widget->visualItemRect(item).center());
        }
        QVERIFY(activate(m_window.get()));
        QCOMPARE(QApplication::focusWidget(), widget->viewport()->parentWidget());

        // Over the wall, then the key.
        QTest::mouseMove(g_screenView->viewport(), g_screenView->viewport()->rect().center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(g_outPutMgr->m_pScene->selectedItems().size(), 16);
        QVERIFY(CScreenState::instance()->isSelectAllChecked());
        QVERIFY(widget->selectedItems().size() <= 1);

        QVERIFY(sendMarker(*m_sim));
        m_sim->clearReceived();
        dragTreeItemOntoTile(widget, item, 9);
        QCOMPARE(receivedBeforeMarker(*m_sim).right(sent.size()), sent);
    }

    // While locked, a drag from any tree starts nothing and says so once
    // for the press, however far the mouse goes; the tree's flag stays clear.
    void lockedDragsAreTold_data()
    {
        QTest::addColumn<QString>("tree");
        for (const char* tree : {"input", "partition", "mode", "changeover"})
            QTest::newRow(tree) << tree;
    }

    void lockedDragsAreTold()
    {
        QFETCH(QString, tree);
        const FourTrees four = fourTrees();
        const auto& trees = four.trees;
        const auto& flags = four.flags;
        g_changoverTree->resize(200, 300);
        g_changoverTree->show();
        QVERIFY(QTest::qWaitForWindowExposed(g_changoverTree));
        QTreeWidget* widget = trees[tree].first;
        QTreeWidgetItem* item = trees[tree].second;
        QVERIFY(item);
        widget->setCurrentItem(item);
        for (bool* flag : flags)
            *flag = false;
        Answers answers;
        CommandRecorder sent;
        m_window->m_bLocked = true;
        QWidget* vp = widget->viewport();
        const QPoint at = widget->visualItemRect(item).center();
        for (int press = 0; press < 2; ++press) {
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at);
            for (int dx = 5; dx <= 40; dx += 5) {
                QMouseEvent move(QEvent::MouseMove, at + QPoint(dx, 0), vp->mapToGlobal(at + QPoint(dx, 0)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vp, &move);
            }
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
            QCOMPARE(answers.asked.size(), press + 1);
        }
        m_window->m_bLocked = false;
        for (const CModalSeam::Request& r : qAsConst(answers.asked))
            QCOMPARE(r.text, uiText("/screen_is_locked"));
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            QVERIFY2(!*it.value(), qPrintable(it.key()));
        QVERIFY(sent.isEmpty());
        g_changoverTree->hide();
    }

    // A drop from one tree acts for that tree alone, whatever flag another
    // tree left set: an input dragged from the input tree is routed, the
    // mode whose flag is stale is not applied.
    void dropActsForItsOwnTree()
    {
        relayout(1, 2);
        QVERIFY(g_combineTree->addMode(QStringLiteral("Small")));
        relayout(4, 4);
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("Small")));
        g_inputTree->f_initTree();
        QTreeWidgetItem* group = g_inputTree->topLevelItem(g_inputTree->topLevelItemCount() - 1);
        g_inputTree->setCurrentItem(group->child(0));
        QVERIFY(g_inputTree->currentInputPort() > 0);
        g_combineTree->m_bDragSource = true;  // left by a drag that ended elsewhere
        g_inputTree->m_bDragSource = true;
        g_screenView->m_nDropPort = 0;

        QMimeData mime;
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(&mime);
        event.setSource(g_inputTree);
        CScreenItem* tile = g_outPutMgr->screenItem(3);
        event.setScenePos(tile->sceneBoundingRect().center());
        g_screenView->m_pScene->sendEvent(tile, &event);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 16);  // no mode applied
        QCOMPARE(g_screenView->m_nDropPort, 3);                // the input was routed
        QVERIFY(!g_combineTree->m_bDragSource);
        QVERIFY(!g_inputTree->m_bDragSource);
    }

    // A partition table that refuses the mode's partitions leaves the wall,
    // the strip, the partitions and the device as they were, and says so.
    void failedPartitionRestoreChangesNothing()
    {
        connectSimulator();
        setPartitionTable({{"P", "1", "1,2,", "1,1,1", "1"}});
        RoutingFixture::route(3, 1);
        QVERIFY(g_combineTree->addMode(QStringLiteral("M")));
        relayout(2, 4);
        setWindows({{"Other", 40, 0}});
        setPartitionTable({{"Q", "2", "5,6,", "2,2,2", "2"}});
        sqlRows("CREATE TRIGGER refuse BEFORE DELETE ON CSaveProject BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QStringList before = livePicture();

        WarningCounter seam;
        CommandRecorder sent;
        applyMode(QStringLiteral("M"));
        QCOMPARE(seam.warnings, 1);
        QCOMPARE(livePicture(), before);
        QVERIFY(sent.isEmpty());
    }

    // A mode whose rows cannot be read changes nothing (wall, strip,
    // partitions, device) and says so, naming what is missing: a name stored
    // as bytes that are no UTF-8 finds none of its rows again, a table whose
    // rows of the mode are all refused would leave that part empty, and a
    // mode whose tiles are gone would empty the wall.
    void unreadableModeChangesNothing_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("told");  // the reason's key
        const QString tile = QStringLiteral(
            "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, csd_Color, "
            "csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag) VALUES (%1, 't', 1, 2, %2, 0, '#112233', "
            "200, 100, '0', '0', '', 0)");
        const QString bad = QStringLiteral("CAST(X'4261642DFF' AS TEXT)");
        QTest::newRow("name no UTF-8")
            << QStringList{QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES (%1, 150)").arg(bad),
                           tile.arg(bad).arg(1), tile.arg(bad).arg(2)}
            << "/msg_mode_no_rows";
        const QString mode = QStringLiteral("INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('x', 150)");
        const QString window = QStringLiteral("INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Width, "
                                              "cmd_Height, cmd_Rx, cmd_Ry) VALUES ('x', 'm', 17, 150, 100, '0', '3')");
        const QString partition = QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_ListID, "
                                                 "cpd_Color) VALUES ('x', 'Side', '3,4,', '1,2,3')");
        QTest::newRow("every tile refused") << QStringList{mode, tile.arg("'x'").arg(0), tile.arg("'x'").arg(1000)}
                                            << "/msg_mode_no_tiles";
        QTest::newRow("every window refused")
            << QStringList{mode, tile.arg("'x'").arg(1),
                           "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Width, cmd_Height, "
                           "cmd_Rx, cmd_Ry) VALUES ('x', 'm', 1000, 150, 100, '0', '3'), "
                           "('x', 'n', 30, 0, 100, '0', '3')"}
            << "/msg_mode_no_windows";
        // A routing the tree cannot read is no refusal (the partition keeps
        // its record); a partition without a name is.
        QTest::newRow("every partition refused")
            << QStringList{mode, tile.arg("'x'").arg(1),
                           "INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_ListID, cpd_Color) VALUES "
                           "('x', '', '1,2,', '1,2,3'), ('x', NULL, '3,', '')"}
            << "/msg_mode_no_partitions";
        QTest::newRow("its name alone") << QStringList{mode} << "/msg_mode_no_scene_rows";
        QTest::newRow("tiles gone, windows and partitions stored")
            << QStringList{mode, window, partition} << "/msg_mode_no_scene_rows";
    }

    void unreadableModeChangesNothing()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, told);
        connectSimulator();
        setPartitionTable({{"Live", "1", "1,2,", "1,1,1", "1"}});
        for (const QString& statement : statements)
            QCOMPARE(sqlRows(statement), QStringList());
        g_combineTree->loadModes();
        QTreeWidgetItem* item = g_combineTree->topLevelItem(g_combineTree->topLevelItemCount() - 1);
        QVERIFY(item != g_combineTree->headerItem());
        const QStringList before = livePicture();

        WarningCounter seam;
        CommandRecorder sent;
        g_combineTree->clearSelection();
        dragModeOnto(item, 1);
        QCOMPARE(seam.warnings, 1);
        QVERIFY2(seam.texts.first().contains(item->text(0)), qPrintable(seam.texts.first()));
        QVERIFY2(seam.texts.first().contains(uiText(told)), qPrintable(seam.texts.first()));
        QCOMPARE(livePicture(), before);
        QVERIFY(sent.isEmpty());
    }

    // A tile's and a window's stored values read the same on the
    // connection's own handle as through the Qt driver's query, whatever
    // SQLite holds there: integers, reals, texts of every form, NULL.
    void storedValuesReadAsThroughTheDriver_data()
    {
        QTest::addColumn<QString>("column");  // of both tables, without its prefix
        QTest::addColumn<QString>("value");   // SQL literal
        const QStringList positions = {"'403'", "'403.5'", "'-12.25'", "'0.1'", "'007.50'", "' 12 '", "'1e3'",
                                       "'5.'", "'.5'", "'1,5'", "'inf'", "'nan'", "'1234567890123456789'",
                                       "'123456789012.345'", "'1234567890123456'", "'-0'", "'0.30000000000000004'",
                                       "'6.4708321257442331'", "'+7'", "'--1'", "''", "'１２'", "42", "12.5", "-0.0", "NULL", "X'3132'"};
        // "Font of every row": the later rows take the first one's reading.
        const QList<QPair<QString, QStringList>> columns = {
            {"Rx", positions},
            {"Width", {"200", "'200'", "' 150 '", "'2e2'", "'150.0'", "99999999999", "150.7", "NULL"}},
            {"Color", {"'#112233'", "'red'", "' #112233'", "'#abc'", "'#ff112233'", "''", "7", "NULL", "'#1122３３'"}},
            {"UFlag", {"1", "0", "'1'", "'true'", "' TRUE '", "2", "1.0", "NULL"}},
            {"Font", {"'Sans Serif,12,-1,5,50,0,0,0,0,0'", "''", "'宋体,12,-1,5,50,0,0,0,0,0'", "3"}},
            {"Font of every row", {"'宋体,12,-1,5,50,0,0,0,0,0'", "'Sans Serif,9,-1,5,75,0,0,0,0,0'", "''"}},
            {"nPort", {"5", "'5'", "' 5'", "'x'", "NULL"}}};
        for (const auto& column : columns)
            for (const QString& value : column.second)
                QTest::addRow("%s %s", qPrintable(column.first), qPrintable(value)) << column.first << value;
    }

    void storedValuesReadAsThroughTheDriver()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        // Two rows that share the font, so that the second takes it from the
        // first's, and a third with the value under test.
        const QString tile = QStringLiteral(
            "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, csd_Color, "
            "csd_Width, csd_Height, csd_Rx, csd_Ry, csd_Font, csd_UFlag) VALUES ('V', 't', 2, 2, %1, 1, '#112233', "
            "200, 100, '10', '20', 'Sans Serif,12,-1,5,50,0,0,0,0,0', 1)");
        const QString window = QStringLiteral(
            "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Color, cmd_Width, cmd_Height, cmd_Rx, "
            "cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, cmd_LinkageFlag, cmd_ZoneName) VALUES ('V', 'm', %1, "
            "'#112233', 150, 100, '10', '20', 'Sans Serif,12,-1,5,50,0,0,0,0,0', 1, 2, 1, 'z')");
        for (int port : {1, 2, 3}) {
            QCOMPARE(sqlRows(tile.arg(port)), QStringList());
            QCOMPARE(sqlRows(window.arg(port)), QStringList());
        }
        const bool everyRow = column == QLatin1String("Font of every row");
        const QString which = everyRow ? QStringLiteral("Font") : column;
        QCOMPARE(sqlRows(QStringLiteral("UPDATE CSceneData SET csd_%1 = %2 WHERE csd_nPort = 3 OR %3")
                             .arg(which, value, everyRow ? "1" : "0")),
                 QStringList());
        QCOMPARE(sqlRows(QStringLiteral("UPDATE CMonitorData SET cmd_%1 = %2 WHERE cmd_nPort = 3 OR %3")
                             .arg(which, value, everyRow ? "1" : "0")),
                 QStringList());
        const auto look = [](const CModeStore::LookRow& r) {
            return QStringList{r.name, QString::number(r.port), QString::number(r.color.rgba(), 16),
                               QColor(r.color).isValid() ? "valid" : "invalid", QString::number(r.width),
                               QString::number(r.height), QString::number(r.x, 'g', 17),
                               std::signbit(r.x) ? "-" : "+", QString::number(r.y, 'g', 17), r.font.toString(),
                               r.underline ? "underlined" : "plain"};
        };
        const auto read = [&](int shares) {
            CDataBaseProject::setDriverSharesSQLite(shares);
            QStringList rows;
            CDataBaseProject db(g_dbPath);
            QList<CModeStore::SceneRow> tiles;
            QList<CModeStore::MonitorRow> windows;
            int badTiles = 0;
            int badWindows = 0;
            if (!CModeStore::sceneRows(db, QStringLiteral("V"), &tiles, &badTiles)
                || !CModeStore::monitorRows(db, QStringLiteral("V"), &windows, &badWindows))
                return QStringList{"failed"};
            for (const CModeStore::SceneRow& r : tiles)
                rows << look(r).join('|') + QStringLiteral("|%1 %2 %3").arg(r.rows).arg(r.columns).arg(r.input);
            for (const CModeStore::MonitorRow& r : windows)
                rows << look(r).join('|')
                            + QStringLiteral("|%1 %2 %3").arg(r.linkage).arg(r.linkageFlag).arg(r.zoneName);
            rows << QStringLiteral("skipped %1 %2").arg(badTiles).arg(badWindows);
            return rows;
        };
        const QStringList own = read(1);
        const QStringList driver = read(0);
        // The two rows before it always, the third when its value passes.
        QVERIFY2(own.size() >= 5, qPrintable(own.join('\n')));
        QCOMPARE(own, driver);
    }

    // An absent value is stored as the empty text: the input and type of a
    // partition made on the wall, the zone of a window linked to none. Both
    // read back (old files hold NULL there).
    void absentValuesStoredAsEmptyText()
    {
        CSaveOutputProgramChild made;
        made.m_strName = QStringLiteral("Wall");
        made.m_outputs = {1, 2};
        made.m_color = QColor(5, 6, 7);
        QVERIFY(CPartitionStore::insert(made));
        g_saveOutputProgram->reloadPartitions();
        QCOMPARE(sqlRows("SELECT typeof(csp_NumIn), typeof(csp_Type) FROM CSaveProject"), QStringList{"null|null"});
        setWindows({{"Mon", 17, 0}});
        QVERIFY(g_combineTree->addMode(QStringLiteral("N")));
        QCOMPARE(sqlRows("SELECT cpd_Item, typeof(cpd_NumIn), cpd_NumIn, typeof(cpd_Type), cpd_Type FROM CPatitionData"),
                 QStringList{"Wall|text||text|"});
        QCOMPARE(sqlRows("SELECT cmd_nPort, typeof(cmd_ZoneName), cmd_ZoneName FROM CMonitorData"),
                 QStringList{"17|text|"});

        setPartitionTable({});
        applyMode(QStringLiteral("N"));
        QCOMPARE(registryNames(), QStringList{"Wall:2"});
        // The same mode as an older file holds it.
        sqlRows("UPDATE CPatitionData SET cpd_NumIn = NULL, cpd_Type = NULL");
        setPartitionTable({});
        applyMode(QStringLiteral("N"));
        QCOMPARE(registryNames(), QStringList{"Wall:2"});
    }

    // The windows of a mode are stored, and listed in the mode, as the
    // strip's scene stacks them: newest first.
    void monitorRowsInStackingOrder()
    {
        setWindows({{"C", 20, 306}, {"A", 17, 0}, {"B", 18, 153}});
        QVERIFY(g_combineTree->addMode(QStringLiteral("S")));
        QCOMPARE(sqlRows("SELECT cmd_nPort, cmd_Name FROM CMonitorData ORDER BY rowid"),
                 (QStringList{"18|B", "17|A", "20|C"}));
        CCombineCase* mode = g_combineMgr->caseFor(modeItem(QStringLiteral("S")));
        QVERIFY(mode);
        QCOMPARE(mode->m_monitorItems, g_monitorView->m_pScene->items(Qt::DescendingOrder));
    }


    // The output card list is the device's: a mode apply keeps it, and the
    // wall's card entry with it.
    void cardListSurvivesApply()
    {
        QVERIFY(g_combineTree->addMode(QStringLiteral("C")));
        g_outPutMgr->m_outCardTypes = {1, 4};
        applyMode(QStringLiteral("C"));
        QCOMPARE(g_outPutMgr->m_outCardTypes, (QList<int>{1, 4}));
        g_outPutMgr->m_pScene->clearSelection();
        g_outPutMgr->screenItem(2)->setSelected(true);
        g_screenView->buildContextMenu();
        QAction* card = nullptr;
        for (QAction* a : g_screenView->m_contextMenu.actions())
            if (a->text() == uiText("/attribute_output"))
                card = a;
        QVERIFY(card);
        QVERIFY(card->isEnabled());
    }

    // A mode list that cannot be read leaves no mode in the item list, not
    // even the header item, so its text is a name the dialog takes.
    void unreadableModeListLeavesNoItems()
    {
        QVERIFY(g_combineMgr->m_items.isEmpty());  // an empty project
        const QString db = QFileInfo(g_dbPath).fileName();
        stopProgram();
        {
            g_dbPath = m_dir.filePath(db);
            CDataBaseProject file(g_dbPath);
            for (const char* s : {"DROP TABLE CExerciseData", "CREATE TABLE gone (a)",
                                  "CREATE VIEW CExerciseData AS SELECT a AS ced_Name, a AS ced_Scale FROM gone",
                                  "DROP TABLE gone"})
                QVERIFY2(file.m_pQuery->exec(QString::fromLatin1(s)), s);
        }
        startProgram(db);
        QCOMPARE(g_combineTree->topLevelItemCount(), 1);
        QVERIFY(g_combineMgr->m_items.isEmpty());
        CDlgCombineRname dialog;
        dialog.m_pLineEdit->setText(g_combineTree->headerItem()->text(0));
        QVERIFY(dialog.m_pOkButton->isEnabled());
    }

    // The header item is no mode: dropping it applies nothing.
    void headerDropAppliesNothing()
    {
        dragModeOnto(g_combineTree->headerItem(), 1);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 16);
    }

    // A long session of applies keeps only the live partitions: the ones a
    // mode replaced are freed, and no list, map, linkage or snapshot keeps
    // their addresses. Afterwards the strip's link, a report, a press in the
    // partition tree and a save all reach the live partitions.
    // Every row of the partition table goes into a mode as it is stored, a
    // row naming outputs this model has not too; applying the mode gives the
    // table every row back, and the tree shows every one again, with this
    // model's outputs.
    void modeKeepsEveryStoredPartitionRow()
    {
        const QStringList stored{"Bad|4|1,999,|1,2,3|1", "Good|5|3,4,|4,5,6|2"};
        setPartitionTable({{"Bad", "4", "1,999,", "1,2,3", "1"}, {"Good", "5", "3,4,", "4,5,6", "2"}});
        QCOMPARE(registryNames(), (QStringList{"Bad:1", "Good:2"}));
        QVERIFY(g_combineTree->addMode(QStringLiteral("Stored")));
        QCOMPARE(sqlRows("SELECT cpd_Item, cpd_NumIn, cpd_ListID, cpd_Color, cpd_Type FROM CPatitionData "
                         "WHERE cpd_ModeName = 'Stored' ORDER BY rowid"),
                 stored);
        setPartitionTable({});
        applyMode(QStringLiteral("Stored"));
        QCOMPARE(sqlRows("SELECT csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type FROM CSaveProject ORDER BY rowid"),
                 stored);
        QCOMPARE(registryNames(), (QStringList{"Bad:1", "Good:2"}));
        QCOMPARE(partitionTreeNames(), (QStringList{"Bad", "Good"}));
    }

    // Saving a mode while the wall has no tiles, the strip no windows, or
    // before any partition was made in this run leaves the mode's stored rows
    // of that kind as they were. Once a partition was made, even one deleted
    // since, the partition table (possibly empty) replaces them.
    void emptyPartsKeepTheirStoredRows_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("table");
        QTest::newRow("wall") << "wall" << "CSceneData";
        QTest::newRow("strip") << "strip" << "CMonitorData";
        QTest::newRow("partitions") << "partitions" << "CPatitionData";
    }

    void emptyPartsKeepTheirStoredRows()
    {
        QFETCH(QString, part);
        QFETCH(QString, table);
        setWindows({{"Mon A", 17, 0}, {"Mon B", 18, 153}});
        setPartitionTable({{"Stage", "4", "1,2,", "10,20,30", "1"}});
        QVERIFY(g_combineTree->addMode(QStringLiteral("Kept")));
        const QString rows = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table);
        const QStringList before = sqlRows(rows);
        QCOMPARE(before.size(), part == "wall" ? 16 : part == "strip" ? 2 : 1);
        if (part == "wall") {
            g_screenView->sl_DelAllScr();
        } else if (part == "strip") {
            g_monitorView->sl_DelAllMonitor();
        } else {
            setPartitionTable({});
            g_saveOutputProgramMgr->m_bItemMade = false;  // as in a run that made none
        }
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("Kept")));
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows(rows), before);
        if (part != "partitions")
            return;
        setPartitionTable({{"Side", "", "3,", "1,2,3", ""}});
        QVERIFY(g_saveOutputProgram->clearAll());
        QVERIFY(g_saveOutputProgramMgr->m_items.isEmpty());
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows(rows), QStringList());
    }

    // The rows of a mode come back in the order the file holds them, which
    // is the order a save writes them: the wall's tiles in their stacking
    // order, the windows newest first.
    void rowsComeBackInStoredOrder()
    {
        {
            CDataBaseProject db(g_dbPath);
            const char* const statements[] = {
                "INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('order', 150)",
                "INSERT INTO CSceneData VALUES (NULL, 'order', 'c', 1, 4, 3, 0, '#112233', 200, 100, '400', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'order', 'a', 1, 4, 1, 0, '#112233', 200, 100, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'order', 'b', 1, 4, 2, 0, '#112233', 200, 100, '200', '0', '', 0)",
                "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Width, cmd_Height, cmd_Rx, cmd_Ry) "
                "VALUES ('order', 'm19', 19, 150, 100, '306', '3'), ('order', 'm17', 17, 150, 100, '0', '3'), "
                "('order', 'm18', 18, 150, 100, '153', '3')",
            };
            for (const char* statement : statements)
                QVERIFY2(db.m_pQuery->exec(QString::fromLatin1(statement)), statement);
        }
        g_combineTree->loadModes();
        applyMode(QStringLiteral("order"));
        QCOMPARE(g_saveOutputProgramMgr->m_wallPorts, (QList<int>{3, 1, 2}));
        QStringList tiles;
        for (QGraphicsItem* item : g_outPutMgr->m_pScene->items(Qt::AscendingOrder))
            tiles << QString::number(static_cast<CScreenItem*>(item)->m_nPort);
        QCOMPARE(tiles, (QStringList{"3", "1", "2"}));
        QStringList windows;
        for (QGraphicsItem* item : g_monitorView->m_pScene->items(Qt::AscendingOrder))
            windows << QString::number(static_cast<CMonitorItem*>(item)->m_nPort);
        QCOMPARE(windows, (QStringList{"19", "17", "18"}));

        // Saved again, the rows keep that order.
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("order")));
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows("SELECT csd_nPort FROM CSceneData WHERE csd_ModeName = 'order' ORDER BY rowid"),
                 (QStringList{"3", "1", "2"}));
    }

    // A recall keeps the wall's tiles and gives them the mode's outputs: the
    // first tiles of the stacking order take the rows in order, unselected,
    // each found where its row puts it (also beyond its old size), with the
    // record the model and the mode keep for its port; the others go.
    void recallKeepsTheTiles()
    {
        QList<QPointer<CScreenItem>> before;
        for (QGraphicsItem* item : g_outPutMgr->m_pScene->items(Qt::AscendingOrder))
            before << static_cast<CScreenItem*>(item);
        QCOMPARE(before.size(), 16);
        before.at(0)->setSelected(true);
        before.at(1)->setSelected(true);
        before.at(7)->setSelected(true);
        {
            CDataBaseProject db(g_dbPath);
            const char* const statements[] = {
                "INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('big', 150)",
                "INSERT INTO CSceneData VALUES (NULL, 'big', 'n9', 1, 3, 9, 0, '#112233', 300, 150, '0', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'big', 'n2', 1, 3, 2, 0, '#445566', 300, 150, '300', '0', '', 0)",
                "INSERT INTO CSceneData VALUES (NULL, 'big', 'n5(OFF)', 1, 3, 5, 0, '#778899', 300, 150, '600', '0', "
                "'', 1)",
            };
            for (const char* statement : statements)
                QVERIFY2(db.m_pQuery->exec(QString::fromLatin1(statement)), statement);
        }
        g_combineTree->loadModes();
        applyMode(QStringLiteral("big"));

        QGraphicsScene* scene = g_outPutMgr->m_pScene;
        const QList<QGraphicsItem*> after = scene->items(Qt::AscendingOrder);
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(after.at(i), static_cast<QGraphicsItem*>(before.at(i).data()));
        for (int i = 3; i < 16; ++i)
            QVERIFY2(before.at(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(tileSummary(), (QStringList{"9 n9 #112233 0,0 on -", "2 n2 #445566 300,0 on -",
                                             "5 n5(OFF) #778899 600,0 off u"}));
        QVERIFY(scene->selectedItems().isEmpty());
        const CCombineCase* mode = g_combineMgr->caseFor(modeItem(QStringLiteral("big")));
        QVERIFY(mode);
        const QList<int> ports{9, 2, 5};
        for (int i = 0; i < 3; ++i) {
            CScreenItem* tile = before.at(i);
            QCOMPARE(tile->m_nPort, ports.at(i));
            QCOMPARE(g_outPutMgr->screenItem(ports.at(i)), tile);
            QCOMPARE(g_outPutMgr->outPortOfItem(tile), g_outPutMgr->outPort(ports.at(i)));
            QCOMPARE(mode->outPort(tile), g_outPutMgr->outPort(ports.at(i)));
            QCOMPARE(tile->boundingRect(), QRectF(0, 0, 300, 150));
        }
        QCOMPARE(mode->m_outPorts.size(), 3);
        // Where the old tiles ended and the new ones reach, and where no tile is now.
        QCOMPARE(scene->items(QPointF(250, 125)), (QList<QGraphicsItem*>{before.at(0)}));
        QCOMPARE(scene->items(QPointF(850, 140)), (QList<QGraphicsItem*>{before.at(2)}));
        QVERIFY(scene->items(QPointF(100, 250)).isEmpty());
        for (int port = 1; port <= 16; ++port)
            QCOMPARE(g_outPutMgr->outPort(port) != nullptr, ports.contains(port));
    }

    // A partition that the mode holds as it is keeps its item and goes on
    // as a new one would: in the mode's order, unselected, no window linked
    // to it but those the mode links. The others serve the mode's other
    // rows, filled in place; only those left over go.
    void recallKeepsUnchangedPartitions_data()
    {
        QTest::addColumn<QList<QStringList>>("live");
        QTest::addColumn<QList<QStringList>>("mode");
        QTest::addColumn<QStringList>("kept");
        const QStringList stage{"Stage", "4", "1,2,", "10,20,30", "1"};
        const QStringList side{"Side", "", "7,8,9,", "1,2,3", ""};
        const QStringList left{"Left", "", "5,", "1,2,3", ""};
        QTest::newRow("alike") << QList<QStringList>{stage, side} << QList<QStringList>{stage, side}
                               << QStringList{"Stage", "Side"};
        QTest::newRow("other outputs") << QList<QStringList>{stage, side}
                                       << QList<QStringList>{stage, {"Side", "", "7,8,", "1,2,3", ""}}
                                       << QStringList{"Stage", "Side"};
        QTest::newRow("other colour") << QList<QStringList>{stage, side}
                                      << QList<QStringList>{{"Stage", "4", "1,2,", "10,20,31", "1"}, side}
                                      << QStringList{"Stage", "Side"};
        QTest::newRow("other input and type")
            << QList<QStringList>{stage, side} << QList<QStringList>{{"Stage", "5", "1,2,", "10,20,30", "2"}, side}
            << QStringList{"Stage", "Side"};
        QTest::newRow("new order") << QList<QStringList>{stage, side} << QList<QStringList>{side, left, stage}
                                   << QStringList{"Stage", "Side"};
        QTest::newRow("none alike") << QList<QStringList>{stage} << QList<QStringList>{left} << QStringList{"Stage"};
        QTest::newRow("fewer rows") << QList<QStringList>{stage, side} << QList<QStringList>{left}
                                    << QStringList{"Stage"};
        QTest::newRow("no rows left") << QList<QStringList>{stage, side} << QList<QStringList>{side}
                                      << QStringList{"Side"};
    }

    void recallKeepsUnchangedPartitions()
    {
        QFETCH(QList<QStringList>, live);
        QFETCH(QList<QStringList>, mode);
        QFETCH(QStringList, kept);
        setWindows({{"Mon", 17, 0}});
        setPartitionTable(mode);
        QVERIFY(g_combineTree->addMode(QStringLiteral("M")));
        setPartitionTable(live);
        QMap<QString, QPointer<CSaveOutputProgramChild>> before;
        QMap<QString, QTreeWidgetItem*> itemBefore;
        for (CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
            before.insert(p->m_strName, p);
            itemBefore.insert(p->m_strName, g_saveOutputProgramGroup->itemsOf(p));
        }
        CSaveOutputProgramChild* first = g_saveOutputProgramGroup->m_children.first();
        g_monitorView->linkPartition(first, 17);
        g_monitorMgr->portRecord(17)->m_nLinkageFlag = true;
        g_saveOutputProgram->setCurrentItem(itemBefore.first());
        itemBefore.first()->setSelected(true);

        applyMode(QStringLiteral("M"));
        QStringList names;
        for (const QStringList& r : mode)
            names << r.first();
        QCOMPARE(partitionTreeNames(), names);
        QStringList registered;
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            registered << p->m_strName;
        QCOMPARE(registered, names);
        QStringList stayed;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.value().isNull())
                continue;
            stayed << it.key();
            QCOMPARE(g_saveOutputProgramGroup->itemsOf(it.value()), itemBefore.value(it.key()));
            // It holds a row of the mode, its item names it.
            QVERIFY(registered.contains(it.value()->m_strName));
            QCOMPARE(itemBefore.value(it.key())->text(0), it.value()->m_strName);
            QCOMPARE(g_monitorMgr->linkageOf(it.value()), 0);
            QVERIFY(!itemBefore.value(it.key())->isSelected());
        }
        std::sort(stayed.begin(), stayed.end());
        std::sort(kept.begin(), kept.end());
        QCOMPARE(stayed, kept);
        // The manager's items are the tree's, in its order, each with the registry's group.
        QList<QTreeWidgetItem*> shown;
        for (int i = 0; i < g_saveOutputProgram->m_pRoot->childCount(); ++i)
            shown << g_saveOutputProgram->m_pRoot->child(i);
        QCOMPARE(g_saveOutputProgramMgr->m_items, shown);
        for (QTreeWidgetItem* item : qAsConst(shown)) {
            QCOMPARE(g_saveOutputProgramMgr->groupOf(item), g_saveOutputProgramGroup);
            QVERIFY(g_saveOutputProgramGroup->childOfItem(item));
            QCOMPARE(g_saveOutputProgramGroup->childOfItem(item)->m_strName, item->text(0));
        }
        QCOMPARE(g_saveOutputProgram->currentItem(), g_saveOutputProgram->m_pRoot);
        QVERIFY(!g_monitorMgr->portRecord(17)->m_nLinkageFlag);
    }

    // A recall leaves the partition table as a fresh table holding the
    // mode's rows would be (numbered from 1, every value stored as written),
    // and writes from the first row that is not stored so; a table that
    // holds the rows already (NULL read as the empty text) is not written.
    void recallRewritesOnlyWhatDiffers_data()
    {
        QTest::addColumn<QList<QVariantList>>("live");
        QTest::addColumn<int>("gap");  // rowid deleted after the live rows went in; 0: none
        QTest::addColumn<QList<QVariantList>>("mode");
        QTest::addColumn<QStringList>("written");
        const QVariant null;
        const QVariantList p{"P", "4", "1,2,", "10,20,30", "1"};
        const QVariantList q{"Q", "", "7,8,", "1,2,3", ""};
        const QVariantList q2{"Q", "", "7,9,", "1,2,3", ""};
        const QVariantList x{"X", "1", "3,", "1,1,1", "1"};
        QTest::newRow("all differ") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{x, q2}
                                    << QStringList{"-P", "-Q", "+X", "+Q"};
        QTest::newRow("alike") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{p, q} << QStringList{};
        QTest::newRow("last differs") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{p, q2}
                                      << QStringList{"-Q", "+Q"};
        QTest::newRow("one more") << QList<QVariantList>{p} << 0 << QList<QVariantList>{p, q} << QStringList{"+Q"};
        QTest::newRow("one fewer") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{p} << QStringList{"-Q"};
        QTest::newRow("none") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{} << QStringList{"-P", "-Q"};
        QTest::newRow("into an empty table") << QList<QVariantList>{} << 0 << QList<QVariantList>{p, q}
                                             << QStringList{"+P", "+Q"};
        QTest::newRow("alike after a gap") << QList<QVariantList>{p, x, q} << 2 << QList<QVariantList>{p, q}
                                           << QStringList{};
        QTest::newRow("after a gap") << QList<QVariantList>{p, x, q} << 2 << QList<QVariantList>{p, q2}
                                     << QStringList{"-Q", "+Q"};
        QTest::newRow("reordered") << QList<QVariantList>{p, q} << 0 << QList<QVariantList>{q, p}
                                   << QStringList{"-P", "-Q", "+Q", "+P"};
        QTest::newRow("NULL as empty, nothing else")
            << QList<QVariantList>{{"P", "4", "1,2,", "10,20,30", null}} << 0
            << QList<QVariantList>{{"P", "4", "1,2,", "10,20,30", ""}} << QStringList{};
        QTest::newRow("NULL as empty, before a difference")
            << QList<QVariantList>{{"P", "4", "1,2,", "10,20,30", null}, q} << 0
            << QList<QVariantList>{{"P", "4", "1,2,", "10,20,30", ""}, q2} << QStringList{"-P", "-Q", "+P", "+Q"};
        QTest::newRow("empty as NULL") << QList<QVariantList>{p, q} << 0
                                       << QList<QVariantList>{p, {"Q", null, "7,8,", "1,2,3", ""}, x}
                                       << QStringList{"-Q", "+Q", "+X"};
        QTest::newRow("a number stored otherwise") << QList<QVariantList>{p, q} << 0
                                                   << QList<QVariantList>{{"P", "04", "1,2,", "10,20,30", "1"}, q}
                                                   << QStringList{"-P", "-Q", "+P", "+Q"};
    }

    void recallRewritesOnlyWhatDiffers()
    {
        QFETCH(QList<QVariantList>, live);
        QFETCH(int, gap);
        QFETCH(QList<QVariantList>, mode);
        QFETCH(QStringList, written);
        const QString insert = QStringLiteral(
            "INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type) VALUES (?, ?, ?, ?, ?)");
        const QString stored = QStringLiteral("SELECT rowid, quote(csp_Item), quote(csp_NumIn), quote(csp_ListID), "
                                              "quote(csp_Color), quote(csp_Type) FROM CSaveProject ORDER BY rowid");
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.transaction());
            QVERIFY(addModeM(db));
            for (const QVariantList& r : mode)
                QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, cpd_Item, cpd_NumIn, "
                                              "cpd_ListID, cpd_Color, cpd_Type) VALUES ('M', ?, ?, ?, ?, ?)"),
                               r));
            QVERIFY(db.run(QStringLiteral("DELETE FROM CSaveProject")));
            for (const QVariantList& r : live)
                QVERIFY(db.run(insert, r));
            if (gap)
                QVERIFY(db.run(QStringLiteral("DELETE FROM CSaveProject WHERE rowid = ?"), {gap}));
            const char* const log[] = {
                "CREATE TABLE written (w VCHAR)",
                "CREATE TRIGGER written_in AFTER INSERT ON CSaveProject "
                "BEGIN INSERT INTO written VALUES ('+' || new.csp_Item); END",
                "CREATE TRIGGER written_out AFTER DELETE ON CSaveProject "
                "BEGIN INSERT INTO written VALUES ('-' || old.csp_Item); END",
                "CREATE TRIGGER written_over AFTER UPDATE ON CSaveProject "
                "BEGIN INSERT INTO written VALUES ('~' || new.csp_Item); END",
            };
            for (const char* statement : log)
                QVERIFY2(db.run(QString::fromLatin1(statement)), statement);
            QVERIFY(db.finish(true));
        }
        const QStringList before = sqlRows(stored);
        // The table a fresh file would hold: the mode's rows written one by one.
        const QString schema =
            sqlRows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'CSaveProject'").value(0);
        const QStringList fresh = memoryRows(
            [&](QSqlQuery& q) {
                bool ok = q.exec(schema);
                for (const QVariantList& r : mode) {
                    ok = ok && q.prepare(insert);
                    for (const QVariant& v : r)
                        q.addBindValue(v.isNull() ? QVariant(QString()) : v);
                    ok = ok && q.exec();
                }
                return ok;
            },
            stored);
        QCOMPARE(fresh.size(), mode.size());

        g_combineTree->loadModes();
        applyMode(QStringLiteral("M"));
        QCOMPARE(sqlRows("SELECT w FROM written ORDER BY rowid"), written);
        QCOMPARE(sqlRows(stored), written.isEmpty() ? before : fresh);
        QStringList names;
        for (const QVariantList& r : mode)
            names << r.first().toString();
        QCOMPARE(sqlRows("SELECT csp_Item FROM CSaveProject ORDER BY rowid"), names);
    }

    // A recall stores each text of the mode's partitions as writing what was
    // read stores it: sound texts as they are, bytes that are no sound UTF-8
    // as SQLite reads them, whichever way the rows are written. SQLite's own
    // copy is taken whenever that keeps the bytes.
    void recallStoresTextsAsRead_data()
    {
        QTest::addColumn<int>("shares");  // the driver's SQLite is the one linked here
        QTest::addColumn<bool>("odd");    // texts that are no sound UTF-8 among them
        QTest::addColumn<bool>("copied");
        QTest::newRow("sound texts, on the handle") << 1 << false << true;
        QTest::newRow("odd texts, on the handle") << 1 << true << false;
        QTest::newRow("sound texts, through the driver") << 0 << false << false;
        QTest::newRow("odd texts, through the driver") << 0 << true << false;
    }

    void recallStoresTextsAsRead()
    {
        QFETCH(int, shares);
        QFETCH(bool, odd);
        QFETCH(bool, copied);
        CDataBaseProject::setDriverSharesSQLite(shares);
        // name, inputs, outputs, colour, type
        QList<QStringList> rows = {
            {"'plain'", "'4'", "'1,2,'", "'10,20,30'", "'1'"},
            {"'\u5927\u5385'", "'4'", "'3,'", "'10,20,30'", "'1'"},
            {"'\U0001F600'", "'4'", "'4,'", "'\u7EA2'", "'1'"},
        };
        if (odd)
            rows += QList<QStringList>{
                {"CAST(x'C328' AS TEXT)", "'4'", "'5,'", "'1,2,3'", "'1'"},
                {"'p5'", "'4'", "'6,'", "CAST(x'EDA080' AS TEXT)", "'1'"},  // a lone surrogate
                {"'p6'", "'4'", "'7,'", "'1,2,3'", "CAST(x'EFBFBE' AS TEXT)"},  // a non-character
                {"CAST(x'80' AS TEXT)", "'4'", "'8,'", "'1,2,3'", "'1'"},       // read as U+0080
            };
        const QString columns = QStringLiteral("cpd_Item, cpd_NumIn, cpd_ListID, cpd_Color, cpd_Type");
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.transaction());
            QVERIFY(addModeM(db));
            for (const QStringList& r : rows)
                QVERIFY(db.run(QStringLiteral("INSERT INTO CPatitionData (cpd_ModeName, %1) VALUES ('M', %2)")
                                   .arg(columns, r.join(QLatin1Char(',')))));
            QVERIFY(db.run(QStringLiteral("DELETE FROM CSaveProject")));
            QVERIFY(db.finish(true));
        }
        const QString stored = QStringLiteral("SELECT hex(csp_Item), hex(csp_NumIn), hex(csp_ListID), hex(csp_Color), "
                                              "hex(csp_Type) FROM CSaveProject ORDER BY rowid");
        // The rows as QSqlQuery reads them and stores what it read.
        const QString schema =
            sqlRows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'CSaveProject'").value(0);
        const QStringList expected = memoryRows(
            [&](QSqlQuery& q) {
                bool ok = q.exec(schema) && q.exec(QStringLiteral("CREATE TABLE Mode (%1)").arg(columns));
                for (const QStringList& r : rows)
                    ok = ok && q.exec(QStringLiteral("INSERT INTO Mode VALUES (%1)").arg(r.join(QLatin1Char(','))));
                ok = ok && q.exec(QStringLiteral("SELECT %1 FROM Mode ORDER BY rowid").arg(columns));
                QList<QVariantList> read;
                while (ok && q.next()) {
                    QVariantList values;
                    for (int c = 0; c < 5; ++c)
                        values << q.value(c);
                    read << values;
                }
                for (const QVariantList& values : read) {
                    ok = ok && q.prepare(QStringLiteral("INSERT INTO CSaveProject (csp_Item, csp_NumIn, csp_ListID, "
                                                        "csp_Color, csp_Type) VALUES (?, ?, ?, ?, ?)"));
                    for (const QVariant& v : values)
                        q.addBindValue(v.toString());
                    ok = ok && q.exec();
                }
                return ok;
            },
            stored);
        QCOMPARE(expected.size(), rows.size());
        // The fixture shows the difference: odd texts come back otherwise.
        const QStringList asStored = sqlRows(QStringLiteral("SELECT hex(cpd_Item), hex(cpd_NumIn), hex(cpd_ListID), "
                                                            "hex(cpd_Color), hex(cpd_Type) FROM CPatitionData "
                                                            "WHERE cpd_ModeName = 'M' ORDER BY rowid"));
        QCOMPARE(asStored == expected, !odd);

        const int copies = CModeStore::livePartitionCopyCount();
        g_combineTree->loadModes();
        applyMode(QStringLiteral("M"));
        QCOMPARE(sqlRows(stored), expected);
        QCOMPARE(CModeStore::livePartitionCopyCount() - copies, copied ? 1 : 0);
    }

    // The same mode applied again and again keeps one wall of entries, each
    // for a tile on the wall: the entries of the tiles an apply frees go.
    void reapplyKeepsOneWallOfEntries()
    {
        connectSimulator();
        QVERIFY(g_combineTree->addMode(QStringLiteral("Again")));
        for (int i = 0; i < 3; ++i)
            applyMode(QStringLiteral("Again"));
        const CCombineCase* mode = g_combineMgr->caseFor(modeItem(QStringLiteral("Again")));
        QVERIFY(mode);
        const QList<QGraphicsItem*> items = g_outPutMgr->m_pScene->items();
        const QSet<QGraphicsItem*> onWall(items.cbegin(), items.cend());
        QCOMPARE(mode->m_outPorts.size(), 16);
        for (QGraphicsItem* key : mode->m_outPorts.keys())
            QVERIFY(onWall.contains(key));
    }

    void longSessionKeepsOnlyLivePartitions()
    {
        connectSimulator();
        setWindows({{"Mon", 17, 0}});
        setPartitionTable({{"Stage", "4", "1,2,", "10,20,30", "1"}, {"Side", "", "7,8,9,", "1,2,3", ""}});
        g_monitorView->linkPartition(g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage")), 17);
        g_monitorMgr->portRecord(17)->m_nLinkageFlag = true;
        QVERIFY(g_combineTree->addMode(QStringLiteral("One")));
        setPartitionTable({{"Stage", "5", "3,4,", "40,50,60", "2"}, {"Left", "", "5,", "1,2,3", ""},
                           {"Right", "", "6,", "4,5,6", ""}});
        QVERIFY(g_combineTree->addMode(QStringLiteral("Two")));
        // A changeover's snapshot of the partition items too.
        QTreeWidgetItem changeoverItem;
        CChangoverTree::capturePrograms(g_changoverMgr->newCase(&changeoverItem));

        for (int i = 0; i < 30; ++i) {
            applyMode(i % 2 ? QStringLiteral("One") : QStringLiteral("Two"));
            if (QTest::currentTestFailed())
                break;
        }
        std::unique_ptr<CChangoverCase> changeover(g_changoverMgr->m_cases.take(&changeoverItem));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(partitionTreeNames(), (QStringList{"Stage", "Side"}));

        QSet<QTreeWidgetItem*> live;
        for (int i = 0; i < g_saveOutputProgram->m_pRoot->childCount(); ++i)
            live.insert(g_saveOutputProgram->m_pRoot->child(i));
        const QList<QTreeWidgetItem*>& items = g_saveOutputProgramMgr->m_items;
        QCOMPARE(QSet<QTreeWidgetItem*>(items.cbegin(), items.cend()), live);
        QCOMPARE(items.size(), live.size());
        const QList<QTreeWidgetItem*> grouped = g_saveOutputProgramMgr->m_groupOfItem.keys();
        QCOMPARE(QSet<QTreeWidgetItem*>(grouped.cbegin(), grouped.cend()), live);
        const QList<QTreeWidgetItem*> registered = g_saveOutputProgramGroup->m_childOfItem.keys();
        QCOMPARE(QSet<QTreeWidgetItem*>(registered.cbegin(), registered.cend()), live);
        QList<const CSaveOutputProgramChild*> partitions;
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            partitions << p;
        for (const CSaveOutputProgramChild* linked : g_monitorMgr->m_linkage.keys())
            QVERIFY(partitions.contains(linked));
        const auto onlyLive = [&](const QList<QTreeWidgetItem*>& keys) {
            for (QTreeWidgetItem* key : keys)
                if (!live.contains(key))
                    return false;
            return true;
        };
        for (const CCombineCase* mode : qAsConst(g_combineMgr->m_cases)) {
            QVERIFY(onlyLive(mode->m_partitionItems));
            QVERIFY(onlyLive(mode->m_programGroups.keys()));
            QVERIFY2(mode->m_outPorts.size() <= 16, qPrintable(QString::number(mode->m_outPorts.size())));  // one wall
        }
        QVERIFY(onlyLive(changeover->m_partitionItems));
        QVERIFY(onlyLive(changeover->m_programGroups.keys()));

        // The window is linked to the live "Stage" and shows its report.
        CSaveOutputProgramChild* stage = g_saveOutputProgramGroup->childNamed(QStringLiteral("Stage"));
        QVERIFY(stage);
        QCOMPARE(g_monitorView->linkageOf(stage), 17);
        CReplyApplier().applySwitchReport(9, 2);
        QCOMPARE(g_monitorMgr->portRecord(17)->m_nLinkage, 9);
        // Pressing "Side" in the tree gives its outputs its colour.
        QTreeWidgetItem* side = g_saveOutputProgramGroup->itemsOf(g_saveOutputProgramGroup->childNamed("Side"));
        QVERIFY(side);
        QTest::mouseClick(g_saveOutputProgram->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_saveOutputProgram->visualItemRect(side).center());
        QCOMPARE(g_outPutMgr->outPort(8)->m_color, QColor(1, 2, 3));
        // Saving mode "Two" now stores the live partitions.
        g_combineTree->setCurrentItem(modeItem(QStringLiteral("Two")));
        QVERIFY(g_combineTree->saveCurrentMode());
        QCOMPARE(sqlRows("SELECT cpd_Item, cpd_ListID FROM CPatitionData WHERE cpd_ModeName = 'Two'"),
                 (QStringList{"Stage|1,2,", "Side|7,8,9,"}));
    }

    // A mode of 1,000 partitions at 288 ports: applying it brings back every
    // one, in its order, with its outputs, input, type and colour, in the
    // registry, the tree and the partition table alike.
    void applyKeepsEveryPartitionAtScale()
    {
        stopProgram();
        startProgram(QStringLiteral("scale%1.db").arg(m_nProject), QStringLiteral("KORVA-NEX288288"));
        QList<QStringList> rows;
        QStringList expected;
        for (int k = 1; k <= 1000; ++k) {
            const QString outputs = QStringLiteral("%1,%2,").arg(k % 288 + 1).arg((k * 7 + 1) % 288 + 1);
            rows << QStringList{QStringLiteral("Zone %1").arg(k), k % 3 ? QString::number(k % 288 + 1) : QString(),
                                outputs, QStringLiteral("%1,%2,%3").arg(k % 256).arg(k / 4 % 256).arg(200),
                                k % 5 ? QString::number(k % 8 + 1) : QString()};
        }
        for (const QStringList& r : qAsConst(rows)) {
            const int type = r[4].toInt();
            expected << QStringLiteral("%1 in %2 out %3 type %4 %5")
                            .arg(r[0], QString::number(r[1].toInt()), r[2], QString::number(type),
                                 CStoredText::color(r[3]).name());
        }
        setPartitionTable(rows);
        QVERIFY(g_combineTree->addMode(QStringLiteral("Many")));
        const QStringList stored = sqlRows("SELECT cpd_Item, cpd_NumIn, cpd_ListID, cpd_Color, cpd_Type FROM "
                                           "CPatitionData WHERE cpd_ModeName = 'Many' ORDER BY cpd_ID");
        QCOMPARE(stored.size(), 1000);
        setPartitionTable({{"Other", "1", "1,", "1,2,3", "1"}});

        applyMode(QStringLiteral("Many"));
        QStringList registry;
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
            QStringList outputs;
            for (int out : p->m_outputs)
                outputs << QString::number(out) + QLatin1Char(',');
            registry << QStringLiteral("%1 in %2 out %3 type %4 %5")
                            .arg(p->m_strName, QString::number(p->m_nInput), outputs.join(QString()),
                                 QString::number(p->m_nType), p->m_color.name());
        }
        QCOMPARE(registry, expected);
        QStringList names;
        for (const QStringList& r : qAsConst(rows))
            names << r[0];
        QCOMPARE(partitionTreeNames(), names);
        QCOMPARE(g_saveOutputProgramMgr->m_items.size(), 1000);
        for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
            QCOMPARE(g_saveOutputProgramGroup->childNamed(p->m_strName), p);
        QCOMPARE(sqlRows("SELECT csp_Item, csp_NumIn, csp_ListID, csp_Color, csp_Type FROM CSaveProject "
                         "ORDER BY rowid"),
                 stored);
    }

    // The mode tables are found by mode name through an index, made when the
    // file is opened, also in a file made elsewhere without them; a file
    // opened read-only (as an import is) gets none and keeps its bytes.
    void modeNameIndexes()
    {
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere%1.db").arg(m_nProject));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("elsewhere"));
            other.setDatabaseName(elsewhere);
            QVERIFY(other.open());
            QSqlQuery q(other);
            for (const char* statement :
                 {"CREATE TABLE CExerciseData (ced_ID INTERGER PRIMARY KEY,ced_Name VCHAR,ced_Scale INTERGER)",
                  "CREATE TABLE CSceneData (csd_ID INTERGER PRIMARY KEY,csd_ModeName VCHAR,csd_Name VCHAR,"
                  "csd_Row INTERGER,csd_Column INTERGER,csd_nPort INTERGER,csd_nIn INTERGER,csd_Color VCHAR,"
                  "csd_Width INTERGER,csd_Height INTERGER,csd_Rx VCHAR,csd_Ry VCHAR,csd_Font VCHAR,csd_UFlag BOOLEAN)",
                  "CREATE TABLE CMachineType (cmt_ID INTERGER PRIMARY KEY,cmt_MachineType VCHAR)",
                  "INSERT INTO CMachineType VALUES (1, 'KORVA-NEX1616')",
                  "INSERT INTO CExerciseData (ced_Name, ced_Scale) VALUES ('Old', 150)",
                  "INSERT INTO CSceneData (csd_ModeName, csd_Name, csd_Row, csd_Column, csd_nPort, csd_nIn, "
                  "csd_Color, csd_Width, csd_Height, csd_Rx, csd_Ry) VALUES ('Old', 'Far', 1, 2, 1, 0, '#102030', "
                  "150, 100, '0', '0')"})
                QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        const auto indexes = [](const QString& file) {
            QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            look.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            look.setDatabaseName(file);
            QStringList found;
            if (look.open()) {
                QSqlQuery q(look);
                q.exec(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                      "ORDER BY tbl_name"));
                while (q.next())
                    found << q.value(0).toString();
                look.close();
            }
            look = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("look"));
            return found;
        };
        const auto bytes = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray made = bytes(elsewhere);

        // Read for an import, and opened read-only by the program: untouched.
        QString model;
        QString problem;
        QVERIFY(CProjectImport::readModel(elsewhere, &model, &problem));
        QCOMPARE(model, QStringLiteral("KORVA-NEX1616"));
        QSqlDatabase shared = QSqlDatabase::database(QString::fromLatin1(CDataBaseProject::kConnectionName), false);
        shared.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        {
            CDataBaseProject db(elsewhere);
            QList<CModeStore::SceneRow> rows;
            QVERIFY(CModeStore::sceneRows(db, QStringLiteral("Old"), &rows));
            QCOMPARE(rows.size(), 1);
        }
        shared.setConnectOptions(QString());
        QCOMPARE(indexes(elsewhere), QStringList());
        QVERIFY(bytes(elsewhere) == made);

        // Opened as the project, once the opener has told the tables it
        // lacks: the three indexes, and its rows as they were.
        const QString project = g_dbPath;
        g_dbPath = elsewhere;
        QVERIFY(CDataBaseProject::tellLostTables(elsewhere));
        {
            CDataBaseProject db(elsewhere);
            QVERIFY(db.run(QStringLiteral("EXPLAIN QUERY PLAN SELECT csd_Name FROM CSceneData WHERE csd_ModeName = ?"),
                           {QStringLiteral("Old")}));
            QString plan;
            while (db.m_pQuery->next())
                plan += db.m_pQuery->value(3).toString();
            QVERIFY2(plan.contains(QLatin1String("USING INDEX")), qPrintable(plan));
        }
        QCOMPARE(sqlRows("SELECT csd_Name, csd_Color FROM CSceneData WHERE csd_ModeName = 'Old'"),
                 QStringList{"Far|#102030"});
        g_dbPath = project;
        QCOMPARE(indexes(elsewhere), (QStringList{"CMonitorData", "CPatitionData", "CSceneData"}));
        // A new project file has them from the start.
        QCOMPARE(indexes(project), (QStringList{"CMonitorData", "CPatitionData", "CSceneData"}));
    }
};

// The child of killedSaveKeepsLastMode: saves a 16-tile wall over mode "K"
// and stops inside the transaction until it is killed.
static int killedSaveChild(int argc, char** argv, const QString& db)
{
    QApplication app(argc, argv);
    loadShippedLanguage();
    registerMacCodes();
    QTemporaryDir dir;
    useAppFolder(dir.path());
    g_dbPath = db;
    g_nPorts = 16;
    CMainWindow window;
    g_mainWindow = &window;
    window.showMainWindow();
    g_combineTree->loadModes();
    for (int port = 1; port <= 16; ++port)
        g_outPutMgr->outPort(port)->m_strName = QStringLiteral("half written");
    CModeStore::setRowWrittenHook([](int rows) {
        if (rows != 8)
            return;
        fputs("midway\n", stdout);
        fflush(stdout);
        for (;;)
            QThread::sleep(1);
    });
    g_combineTree->setCurrentItem(g_combineTree->itemOf(QStringLiteral("K")));
    g_combineTree->saveCurrentMode();
    return 3;  // never reached: the parent kills it
}

int main(int argc, char** argv)
{
    const QString db = qEnvironmentVariable(kChildEnv);
    if (!db.isEmpty())
        return killedSaveChild(argc, argv, db);
    QApplication app(argc, argv);
    TestModes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modes.moc"
