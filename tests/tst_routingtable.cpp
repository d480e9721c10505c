// The wall's routing table holds what the device reported, whatever the
// operator does to the wall: a mode's recall, a new layout, a drop on a
// monitor window, a link given up or a device that stopped reading leave it,
// so the tiles show the device's routing, the next mode stores it and that
// mode's recall sends it back without switching anything off. The device's
// card list stays through a new layout as well.
#include "CDeviceSimulator.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "link/CSerialClientMgr.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgCutButton.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/globals.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QGraphicsSceneDragDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What happens to the wall between the device's report of its routing and
// the mode saved afterwards.
enum class Path {
    Recall,             // a mode of fewer tiles is recalled, then the wall laid out whole
    Layout,             // the wall laid out smaller and whole again
    WindowDrop,         // a mode dropped on a monitor window with the input tree's top item current
    PartitionOnWindow,  // the same with a partition
    InputAboveModel,    // a mode routing an input the model does not have is recalled
    AbsentCardRecall,   // a mode is recalled while a card is absent
    AbsentCardLayout,   // the wall laid out anew while a card is absent
    LinkGivenUp,        // the device went away and the link was given up, then a recall
    StoppedReading,     // the device stopped reading, then a recall
};

// The suffix a card list gives an output's name: "(HDMI)", "(OFF)", or
// nothing.
QString cardSuffix(const QString& name)
{
    const int open = name.lastIndexOf(QLatin1Char('('));
    return open >= 0 && name.endsWith(QLatin1Char(')')) ? name.mid(open) : QString();
}

// The input tree's name of an input; empty for none or one it does not have.
QString inputName(int input)
{
    const CInputPort* in = g_inputMgr->inputPort(input);
    return input && in ? in->m_strName : QString();
}

} // namespace

Q_DECLARE_METATYPE(Path)

class TestRoutingTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CDeviceSimulator> m_sim;
    CTcpClient* m_client = nullptr;  // the device's link over TCP
    QByteArray m_outCards;  // the device's output cards, one character per card
    int m_nProject = 0;

    // A program on a fresh project of the model, its default input tree, a
    // device on loopback TCP (or a pseudo-terminal) whose routing and card
    // list it has taken.
    void open(const QString& model, bool serial)
    {
        g_dbPath = m_dir.filePath(QStringLiteral("wall%1.db").arg(++m_nProject));
        g_nPorts = CDeviceSimulator::portsOfModel(model);
        g_machineType = model;
        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        g_inputTree->f_initTree();
        m_window->showMainWindow();
        m_window->resize(1400, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        g_combineTree->loadModes();

        m_sim = std::make_unique<CDeviceSimulator>(model);
        CLinkClient* link = nullptr;
        if (serial) {
            link = openSerial(*m_sim);
            QVERIFY(link);
        } else {
            QVERIFY(m_sim->listenTcp());
            m_client = m_window->createTcpClient();
            m_client->m_strHost = QStringLiteral("127.0.0.1");
            m_client->m_nPort = m_sim->tcpPort();
            g_tcpClientMgr->addClient(m_client);
            m_client->reconnect();
            link = m_client;
        }
        QVERIFY(linkUp(*m_sim, link));
        link->m_pTimer->setInterval(3600 * 1000);
        if (serial)
            g_serialClientMgr->sendGetStatus();
        else
            g_tcpClientMgr->sendGetStatus();
        QTRY_VERIFY_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(g_nPorts) == g_nPorts, 5000);
        refreshCards(QByteArray(g_nPorts / 8, '1'));
    }

    void close()
    {
        teardownProgram(m_window);
        resetLinks();
        m_client = nullptr;
        m_sim.reset();
    }

    // The button bar's Refresh with the device holding these output cards.
    void refreshCards(const QByteArray& outCards)
    {
        m_outCards = outCards;
        m_sim->setCardTypes(QByteArray(outCards.size(), '1'), outCards);
        QList<int> codes;
        for (char c : outCards)
            codes << (c == '1' ? 1 : 0);
        QTest::mouseClick(g_dlgCutButton->m_pRefreshBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, codes, 5000);
    }

    bool cardPresent(int output) const { return m_outCards.at((output - 1) / 8) == '1'; }

    // Configure Output Image: the rows and columns typed in, then OK.
    void layOut(int rows, int columns)
    {
        bool typed = false;
        WhenShown<CDlgScrToolBox> dialog(activeModal, [&](CDlgScrToolBox* d) {
            for (QLineEdit* edit : {d->m_pRowEdit, d->m_pColumnEdit}) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, QString::number(edit == d->m_pRowEdit ? rows : columns));
            }
            typed = true;
            QTest::mouseClick(d->m_pOkButton, Qt::LeftButton);
        });
        dialog.start();
        m_window->m_pConfigureOutputImage->trigger();
        QVERIFY(typed);
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), rows * columns);
    }

    void layOutWhole() { layOut(g_nPorts / 8, 8); }

    // New Mode from the menu of the mode tree's heading, the name typed and
    // Return.
    void newMode(const QString& name)
    {
        QTreeWidgetItem* heading = g_combineTree->topLevelItem(0);
        const QPoint at = g_combineTree->visualItemRect(heading).center();
        QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto naming = typeIntoNextDialog(name);
        QVERIFY(chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/new_mode")));
        QTRY_VERIFY(g_combineTree->itemOf(name));
    }

    // Update Mode from the mode's own menu, and Yes to the question.
    void updateMode(const QString& name)
    {
        Answers yes;
        QTreeWidgetItem* item = g_combineTree->itemOf(name);
        const QPoint at = g_combineTree->visualItemRect(item).center();
        QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/save_project_data")));
        QCOMPARE(yes.asked.size(), 1);
    }

    // The mode dragged onto tile 1.
    void recall(const QString& name)
    {
        g_combineTree->clearSelection();
        dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(name), 1, &g_combineTree->m_bDragSource);
    }

    // A click on the tile, as the mouse gives it to the wall.
    void clickTile(int port, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        CScreenItem* tile = g_outPutMgr->screenItem(port);
        QVERIFY(tile);
        g_screenView->ensureVisible(tile, 0, 0);
        QTest::mouseClick(g_screenView->viewport(), Qt::LeftButton, modifiers,
                          g_screenView->mapFromScene(tile->sceneBoundingRect().center()));
    }

    // Tiles 1 and 2 made a partition from the wall's menu, the name typed
    // and Return.
    void newPartition(const QString& name)
    {
        clickTile(1);
        clickTile(2, Qt::ControlModifier);
        QCOMPARE(g_outPutMgr->m_pScene->selectedItems().size(), 2);
        auto naming = typeIntoNextDialog(name);
        const QPoint at = g_screenView->mapFromScene(g_outPutMgr->screenItem(1)->sceneBoundingRect().center());
        QVERIFY(chooseFromContextMenu(g_screenView->viewport(), at, uiText("/new_partition")));
        QTRY_COMPARE(g_saveOutputProgram->m_pRoot->childCount(), 1);
        QCOMPARE(g_saveOutputProgram->m_pRoot->child(0)->text(0), name);
    }

    // The tree's item dragged onto a monitor window with the input tree's
    // top item current: the window takes the drop as the drag hands it over,
    // with the tree as its source.
    void dropOnWindow(QTreeWidget* tree, QTreeWidgetItem* item, const bool* dragSource, int number)
    {
        QTreeWidgetItem* top = g_inputTree->topLevelItem(0);
        QTest::mouseClick(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_inputTree->visualItemRect(top).center());
        QCOMPARE(g_inputTree->currentItem(), top);
        CMonitorItem* window = g_monitorMgr->portItem(number);
        QVERIFY(window);
        std::unique_ptr<QMimeData> mime;
        beginTreeDrag(tree, item, &mime, dragSource);
        if (QTest::currentTestFailed())
            return;
        QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
        drop.setMimeData(mime.get());
        drop.setSource(tree);
        drop.setProposedAction(Qt::CopyAction);
        drop.setScenePos(window->sceneBoundingRect().center());
        g_monitorView->m_pScene->sendEvent(window, &drop);
        endTreeDrag(tree, item);
    }

    // A click on tile 5, then input 9 dragged onto it: the device routes it.
    void routeNineToFive()
    {
        clickTile(5);
        QCOMPARE(g_outPutMgr->m_pScene->selectedItems(), QList<QGraphicsItem*>{g_outPutMgr->screenItem(5)});
        dragTreeItemOntoTile(g_inputTree, g_inputMgr->m_itemOfPort.value(9), 5, &g_inputTree->m_bDragSource);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->inputOf(5), 9, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(5), 9, 5000);
    }

    // The input each output's tile shows.
    QStringList shownInputs() const
    {
        QStringList out;
        for (int o = 1; o <= g_nPorts; ++o) {
            const CScreenItem* t = g_outPutMgr->screenItem(o);
            out << QStringLiteral("%1 %2").arg(o).arg(t ? t->routedInputName() : QStringLiteral("no tile"));
        }
        return out;
    }

    // The same as the device routes it: an absent card's tiles show none.
    QStringList devicesInputs() const
    {
        QStringList out;
        for (int o = 1; o <= g_nPorts; ++o)
            out << QStringLiteral("%1 %2").arg(o).arg(cardPresent(o) ? inputName(m_sim->inputOf(o)) : QString());
        return out;
    }

    // Each output's card as its tile shows it: the suffix of its name and
    // whether it takes presses.
    QStringList shownCards() const
    {
        QStringList out;
        for (int o = 1; o <= g_nPorts; ++o) {
            const CScreenItem* t = g_outPutMgr->screenItem(o);
            const COutPutPort* rec = g_outPutMgr->outPortOfTile(o);
            out << QStringLiteral("%1 %2 %3")
                       .arg(o)
                       .arg(rec ? cardSuffix(rec->m_strName) : QStringLiteral("no record"))
                       .arg(t && t->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        }
        return out;
    }

    QStringList devicesCards() const
    {
        QStringList out;
        for (int o = 1; o <= g_nPorts; ++o)
            out << (cardPresent(o) ? QStringLiteral("%1 (HDMI) on") : QStringLiteral("%1 (OFF) off")).arg(o);
        return out;
    }

    // What a recall of the wall as the device has it sends: per input, in
    // increasing order, the outputs of present cards that show it.
    QByteArray devicesResend() const
    {
        QMap<int, QList<int>> outputsOf;
        for (int o = 1; o <= g_nPorts; ++o)
            if (cardPresent(o))
                outputsOf[m_sim->inputOf(o)] << o;
        QByteArray bytes;
        for (auto it = outputsOf.cbegin(); it != outputsOf.cend(); ++it)
            bytes += routingBytes(it.key(), it.value(), "B");
        return bytes;
    }

private slots:
    void initTestCase() { QVERIFY(useProgramFolder(m_dir)); }

    void cleanup() { close(); }

    void cleanupTestCase() { CModalSeam::setHandler(nullptr); }

    void keepsTheDevicesWord_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<Path>("path");
        const QString m32 = QStringLiteral("KORVA-NEX3232");
        QTest::newRow("recall of a mode of 24 tiles") << m32 << false << Path::Recall;
        QTest::newRow("recall of a mode of 24 tiles, serial link") << m32 << true << Path::Recall;
        QTest::newRow("recall of a mode of 24 tiles, 288 ports")
            << QStringLiteral("KORVA-NEX288288") << false << Path::Recall;
        QTest::newRow("layout of 24 tiles, then of all") << m32 << false << Path::Layout;
        QTest::newRow("mode dropped on a monitor window") << m32 << false << Path::WindowDrop;
        QTest::newRow("partition dropped on a monitor window") << m32 << false << Path::PartitionOnWindow;
        QTest::newRow("recall of a mode with an input above the port count") << m32 << false << Path::InputAboveModel;
        QTest::newRow("recall while a card is absent") << m32 << false << Path::AbsentCardRecall;
        QTest::newRow("layout while a card is absent") << m32 << false << Path::AbsentCardLayout;
        QTest::newRow("recall after the link was given up") << m32 << false << Path::LinkGivenUp;
        QTest::newRow("recall while the device stopped reading") << m32 << false << Path::StoppedReading;
    }

    // The device routes input n to output n. After the path the tiles show
    // it (with the card list's names), a new mode stores it, and recalling
    // that mode, once the device takes commands, sends it back as it is.
    void keepsTheDevicesWord()
    {
        QFETCH(QString, model);
        QFETCH(bool, serial);
        QFETCH(Path, path);
        open(model, serial);
        if (QTest::currentTestFailed())
            return;
        const int columns = 8;

        // A mode of the wall's first three rows.
        layOut(3, columns);
        newMode(QStringLiteral("T24"));
        layOutWhole();
        if (QTest::currentTestFailed())
            return;

        quint16 devicePort = 0;
        switch (path) {
        case Path::Recall:
            recall(QStringLiteral("T24"));
            QVERIFY(sendMarker(*m_sim));
            layOutWhole();
            break;
        case Path::Layout:
            break;
        case Path::WindowDrop:
            layOut(3, columns);  // windows 25 to 32
            dropOnWindow(g_combineTree, g_combineTree->itemOf(QStringLiteral("T24")), &g_combineTree->m_bDragSource,
                         25);
            layOutWhole();
            break;
        case Path::PartitionOnWindow:
            layOut(3, columns);
            newPartition(QStringLiteral("Front"));
            dropOnWindow(g_saveOutputProgram, g_saveOutputProgram->m_pRoot->child(0),
                         &g_saveOutputProgram->m_bDragSource, 25);
            layOutWhole();
            break;
        case Path::InputAboveModel:
            // A report of input 50 on output 5, as a larger device listed
            // beside this one gives it.
            m_sim->inject(CDeviceSimulator::routingReport("B", 50, 5, false));
            QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(5), 50, 5000);
            newMode(QStringLiteral("Wide"));
            routeNineToFive();
            recall(QStringLiteral("Wide"));
            QVERIFY(sendMarker(*m_sim));
            updateMode(QStringLiteral("Wide"));
            QCOMPARE(sqlRows("SELECT csd_nIn FROM CSceneData WHERE csd_ModeName = 'Wide' AND csd_nPort = 5"),
                     QStringList{"9"});
            break;
        case Path::AbsentCardRecall:
            refreshCards(QByteArray(g_nPorts / 8 - 1, '1') + '0');
            newMode(QStringLiteral("Cards"));
            recall(QStringLiteral("Cards"));
            QVERIFY(sendMarker(*m_sim));
            break;
        case Path::AbsentCardLayout:
            refreshCards(QByteArray(g_nPorts / 8 - 1, '1') + '0');
            layOut(3, columns);
            layOutWhole();
            break;
        case Path::LinkGivenUp:
            devicePort = m_sim->tcpPort();
            m_sim->stopListening();
            m_sim->closeConnections();
            QTRY_VERIFY(m_client->state() != QAbstractSocket::ConnectedState);
            m_client->sl_timerOut();  // the watchdog gives the link up and tries again
            recall(QStringLiteral("T24"));
            layOutWhole();
            break;
        case Path::StoppedReading:
            m_sim->setStopReading(true);
            recall(QStringLiteral("T24"));
            layOutWhole();
            break;
        }
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE_WITH_TIMEOUT(shownInputs(), devicesInputs(), 5000);
        QCOMPARE(shownCards(), devicesCards());
        newMode(QStringLiteral("Check"));
        QStringList stored;
        for (int o = 1; o <= g_nPorts; ++o)
            stored << QStringLiteral("%1|%2").arg(o).arg(m_sim->inputOf(o));
        QCOMPARE(sqlRows("SELECT csd_nPort, csd_nIn FROM CSceneData WHERE csd_ModeName = 'Check' ORDER BY csd_nPort"),
                 stored);

        // The device takes commands again.
        if (path == Path::LinkGivenUp) {
            QVERIFY(m_sim->listenTcp(devicePort));
            m_client->m_bReplySeen = false;
            m_client->sl_timerOut();
            QTRY_VERIFY_WITH_TIMEOUT(m_client->state() == QAbstractSocket::ConnectedState && m_client->m_bReplySeen,
                                     5000);
        } else if (path == Path::StoppedReading) {
            m_sim->setStopReading(false);
        }
        QVERIFY(sendMarker(*m_sim));
        m_sim->clearReceived();
        recall(QStringLiteral("Check"));
        QCOMPARE(receivedBeforeMarker(*m_sim), devicesResend());
        QTRY_COMPARE_WITH_TIMEOUT(shownInputs(), devicesInputs(), 5000);
    }

    // A recall shows on the wall with the device's reports of it: the first
    // paint of the rebuilt wall already shows the routing the device
    // reports, never the one the tiles had; a device that answers nothing
    // still gets the wall painted, with its last word.
    void recallIsPaintedWithTheReports_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("answers");
        QTest::newRow("network link") << false << true;
        QTest::newRow("serial link") << true << true;
        QTest::newRow("device that answers nothing") << false << false;
    }

    void recallIsPaintedWithTheReports()
    {
        QFETCH(bool, serial);
        QFETCH(bool, answers);
        open(QStringLiteral("KORVA-NEX3232"), serial);
        if (QTest::currentTestFailed())
            return;
        newMode(QStringLiteral("Straight"));
        routeNineToFive();
        if (QTest::currentTestFailed())
            return;
        m_sim->setSilent(!answers);
        // The reports end the hold, however late a loaded machine brings them.
        if (answers)
            g_screenView->m_nReportWaitMs = 60000;
        // Tile 1, where the drop goes, and tile 5 in sight.
        g_screenView->ensureVisible(g_outPutMgr->screenItem(1), 0, 0);
        g_screenView->ensureVisible(g_outPutMgr->screenItem(5), 0, 0);
        QCoreApplication::processEvents();

        // Tile 5's input, as the table gives it to the paint, at each paint
        // of the wall over the tile.
        struct Spy : QObject
        {
            QList<int> shown;
            bool eventFilter(QObject*, QEvent* event) override
            {
                const CScreenItem* tile = g_outPutMgr->screenItem(5);
                if (event->type() == QEvent::Paint && tile
                    && static_cast<QPaintEvent*>(event)->region().intersects(
                        g_screenView->mapFromScene(tile->sceneBoundingRect()).boundingRect()))
                    shown << g_outPutMgr->inputOfOutput(5);
                return false;
            }
        } spy;
        g_combineTree->clearSelection();
        dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(QStringLiteral("Straight")), 1,
                             &g_combineTree->m_bDragSource,
                             [&] { g_screenView->viewport()->installEventFilter(&spy); });
        QTRY_VERIFY_WITH_TIMEOUT(!spy.shown.isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->inputOf(5), 5, 5000);
        if (answers) {
            QCOMPARE(spy.shown.first(), 5);
            QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->screenItem(5)->paintedInputName(), g_inputMgr->inputPort(5)->m_strName,
                                      5000);
        } else {
            QCOMPARE(spy.shown.first(), 9);
            QCOMPARE(g_outPutMgr->inputOfOutput(5), 9);
        }
        g_screenView->viewport()->removeEventFilter(&spy);
    }

    // A recall that changes the wall, the strip and the partitions paints
    // each of them once, the wall and the strip once the device's reports
    // are in; also when the operator had scrolled the wall.
    void recallPaintsEachViewOnce_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("answers");
        QTest::newRow("network link") << false << false << true;
        QTest::newRow("serial link") << true << false << true;
        QTest::newRow("wall scrolled to its right end") << false << true << true;
        // The hold ends at its bound: everything shows, with the wall's last word.
        QTest::newRow("device that answers nothing") << false << false << false;
    }

    void recallPaintsEachViewOnce()
    {
        QFETCH(bool, serial);
        QFETCH(bool, scrolled);
        QFETCH(bool, answers);
        open(QStringLiteral("KORVA-NEX3232"), serial);
        if (QTest::currentTestFailed())
            return;
        newMode(QStringLiteral("Straight"));
        newPartition(QStringLiteral("Front"));
        routeNineToFive();
        if (QTest::currentTestFailed())
            return;
        // The reports end the hold, however late a loaded machine brings them.
        m_sim->setSilent(!answers);
        if (answers)
            g_screenView->m_nReportWaitMs = 60000;
        QScrollBar* bar = g_screenView->horizontalScrollBar();
        g_screenView->ensureVisible(g_outPutMgr->screenItem(1), 0, 0);
        if (scrolled) {
            // A click on the bar's trough by its right end.
            QVERIFY(bar->maximum() > 0);
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 30, bar->height() / 2));
            QTRY_COMPARE(bar->value(), bar->maximum());
        } else {
            QCOMPARE(bar->value(), 0);
        }
        // The drop goes onto the tile in the middle of the view, in sight
        // either way: it scrolls nothing.
        const QPoint middle = g_screenView->viewport()->rect().center();
        auto* target = dynamic_cast<CScreenItem*>(g_screenView->itemAt(middle));
        QVERIFY(target);
        const int scroll = bar->value();
        g_screenView->ensureVisible(target, 0, 0);
        QCOMPARE(bar->value(), scroll);
        QCoreApplication::processEvents();

        struct Paints : QObject
        {
            QMap<QObject*, int> count;
            QMap<QObject*, int> firstShown;  // output 5's input at the first paint
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && ++count[watched] == 1)
                    firstShown[watched] = g_outPutMgr->inputOfOutput(5);
                return false;
            }
        } paints;
        QWidget* wall = g_screenView->viewport();
        QWidget* strip = g_monitorView->viewport();
        QWidget* partitions = g_saveOutputProgram->viewport();
        g_combineTree->clearSelection();
        dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(QStringLiteral("Straight")), target->m_nPort,
                             &g_combineTree->m_bDragSource, [&] {
                                 for (QWidget* view : {wall, strip, partitions})
                                     view->installEventFilter(&paints);
                             });
        const int shown = answers ? 5 : 9;
        QTRY_VERIFY(paints.count.value(wall) > 0 && paints.count.value(strip) > 0 && paints.count.value(partitions) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->screenItem(5)->paintedInputName(),
                                  g_inputMgr->inputPort(shown)->m_strName, 5000);
        QCOMPARE(g_saveOutputProgram->m_pRoot->childCount(), 0);
        // Whatever else was still to come.
        QTest::qWait(300);
        for (QWidget* view : {wall, strip, partitions})
            view->removeEventFilter(&paints);
        QCOMPARE(paints.count.value(wall), 1);
        QCOMPARE(paints.count.value(strip), 1);
        QCOMPARE(paints.count.value(partitions), 1);
        for (QWidget* view : {wall, strip})
            QCOMPARE(paints.firstShown.value(view), shown);
    }
};

QTEST_MAIN(TestRoutingTable)
#include "tst_routingtable.moc"
