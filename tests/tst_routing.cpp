// Routing from the wall end to end: the targets of a drop or a double-click
// (selection, select modes, partitions), the bytes both simulators receive
// (serial first), the reports coming back, and the screen lock.
#include "CDeviceSimulator.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "mainwindow/CInputWidgetTree.h"
#include "link/CLinks.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CSerialPort.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives one main window, linked to a serial and a TCP simulator, and compares the exact command
// bytes that user actions put on the two links. A typical test selects tiles, makes an input
// current in the tree, calls drop() or doubleClick(), and hands the expected bytes to
// expectSent(). The window, devices and recorder live for the whole run, so init() puts selection,
// select modes, switch type, lock and recorded traffic back before each test or data row.
// Partitions a test adds are taken out by cleanup(). Tests that need the device's reports turn
// replies on for a while and then silence them again.
class TestRouting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RoutingProgram m_program;
    // These references reach into m_program, so they must stay declared after it: members are
    // initialised in declaration order. Binding to the unique_ptr itself, not to the window, lets
    // the reference exist before open() has run.
    std::unique_ptr<CMainWindow>& m_window = m_program.window;
    TwoLinkDevices& m_devices = m_program.devices;
    std::unique_ptr<CommandRecorder> m_sent;
    // Owns the partitions of the current test; the program's group holds plain pointers to the
    // same objects.
    QList<CSaveOutputProgramChild*> m_partitions;

    CScreenItem* tile(int port) { return g_outPutMgr->screenItem(port); }

    // The routed input is taken from the tree's current item, so this has to come before drop(). A
    // failed check here returns from the helper alone; the test is marked failed but its next
    // lines still run.
    void selectInput(int port)
    {
        QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(port);
        QVERIFY(item);
        g_inputTree->setCurrentItem(item);
        QCOMPARE(g_inputTree->currentInputPort(), port);
    }

    // Delivers the drop straight to the tile's item, without the view or a real drag. The mime
    // data is empty, so the input can come from nowhere but the tree, and the tree's drag-source
    // flag is set by hand because no drag ran to set it.
    void drop(int port, bool fromInputTree = true)
    {
        g_inputTree->m_bDragSource = fromInputTree;
        QMimeData mime;
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(&mime);
        event.setScenePos(tile(port)->sceneBoundingRect().center());
        g_screenView->m_pScene->sendEvent(tile(port), &event);
    }

    void doubleClick(int input)
    {
        QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(input);
        const QRect rect = g_inputTree->visualItemRect(item);
        QTest::mouseDClick(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    void addPartition(const QList<int>& outputs)
    {
        auto* p = new CSaveOutputProgramChild(nullptr);
        p->m_outputs = outputs;
        // The name uses the count before appending, so the first partition of a test is P0 and the
        // second P1.
        p->m_strName = QStringLiteral("P%1").arg(m_partitions.size());
        m_partitions << p;
        g_saveOutputProgramGroup->m_children << p;
    }

    // What both devices received since the last clear, checked serial first.
    void expectSent(const QByteArray& expected) { m_devices.expectSent(*m_sent, expected); }

    void clearSent()
    {
        m_sent->clear();
        m_devices.clearReceived();
    }

    // Left unsorted on purpose: Qt promises no order for selectedItems(), and a drop on a multiple
    // selection is expected to send the outputs in just this order. The cast relies on the scene's
    // selected items being tiles.
    QList<int> scenesSelectedOrder()
    {
        QList<int> ports;
        for (QGraphicsItem* item : g_screenView->m_pScene->selectedItems())
            ports << static_cast<CScreenItem*>(item)->m_nPort;
        return ports;
    }

private slots:
    void initTestCase()
    {
        m_program.open(m_dir, QStringLiteral("routing.db"));
        // A failed QVERIFY inside open() would return from open() alone, so the failure has to be
        // picked up here before going on.
        QVERIFY(!QTest::currentTestFailed());
        m_sent = std::make_unique<CommandRecorder>();
    }

    void cleanupTestCase()
    {
        m_sent.reset();
        m_program.close();
    }

    // Runs before each data row as well as each plain test. The traffic is cleared last, so that
    // nothing the resets may cause is counted against the test.
    void init()
    {
        g_screenView->m_pScene->clearSelection();
        m_window->uncheckSelectActions();
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        m_window->m_bLocked = false;
        clearSent();
    }

    void cleanup()
    {
        // The group is emptied before the partitions are deleted, so it is never left with
        // dangling pointers. QTest calls this after a failed test too.
        g_saveOutputProgramGroup->m_children.clear();
        qDeleteAll(m_partitions);
        m_partitions.clear();
    }

    void targets_data()
    {
        QTest::addColumn<QString>("mode");  // "", "all" or "none"
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<QList<int>>>("partitions");
        QTest::addColumn<int>("dropOn");  // 0: double-click
        QTest::addColumn<QList<int>>("outputs");  // empty: nothing sent; {-1}: the scene's selection order

        const QList<QList<int>> none;
        QTest::newRow("drop, nothing selected") << "" << QList<int>{} << none << 5 << QList<int>{};
        QTest::newRow("double-click, nothing selected") << "" << QList<int>{} << none << 0 << QList<int>{};
        // With a single tile selected, the drop target wins: 9 is selected, the drop lands on 5,
        // and 5 alone is routed. With several selected, as two rows below, the selection wins and
        // target 12 gets nothing.
        QTest::newRow("drop, another tile selected") << "" << QList<int>{9} << none << 5 << QList<int>{5};
        QTest::newRow("double-click, one tile selected") << "" << QList<int>{9} << none << 0 << QList<int>{9};
        QTest::newRow("drop, several selected") << "" << QList<int>{2, 7, 8} << none << 12 << QList<int>{-1};
        QTest::newRow("double-click, several selected") << "" << QList<int>{2, 7, 8} << none << 0 << QList<int>{-1};
        QTest::newRow("select-all mode, fresh grid") << "all" << QList<int>{1, 2, 3} << none << 9 << QList<int>{3, 2, 1};
        QTest::newRow("select-all mode, nothing selected") << "all" << QList<int>{} << none << 9 << QList<int>{};
        QTest::newRow("select-none mode") << "none" << QList<int>{1, 2} << none << 1 << QList<int>{};
        QTest::newRow("select-none mode, double-click") << "none" << QList<int>{1} << none << 0 << QList<int>{};
        const QList<QList<int>> p456 = {{4, 5, 6}};
        // A drop on a tile of a partition widens to the whole partition, so selecting 5 alone
        // still routes 4, 5 and 6. The double-click row below has no drop target and stays with
        // tile 5.
        QTest::newRow("partition, drop on its tile") << "" << QList<int>{5} << p456 << 5 << QList<int>{4, 5, 6};
        QTest::newRow("partition, drop on another of its tiles") << "" << QList<int>{5} << p456 << 4 << QList<int>{4, 5, 6};
        QTest::newRow("partition, drop outside it") << "" << QList<int>{5} << p456 << 9 << QList<int>{9};
        QTest::newRow("partition, double-click") << "" << QList<int>{5} << p456 << 0 << QList<int>{5};
        QTest::newRow("partition, nothing selected") << "" << QList<int>{} << p456 << 5 << QList<int>{};
        const QList<QList<int>> p4567 = {{4, 5, 6, 7}};
        // The marker {-2} makes targets() work out the expected order from the scene, since 5, 7
        // and 12 may come back in any order.
        QTest::newRow("partition and a loose tile") << "" << QList<int>{5, 7, 12} << p4567 << 12 << QList<int>{-2};
        const QList<QList<int>> two = {{1, 2}, {2, 3}};
        // Output 2 is in both partitions; the first one in the list that holds the target is used,
        // giving 1, 2 and not 2, 3.
        QTest::newRow("several partitions, first holding the target") << "" << QList<int>{2} << two << 2 << QList<int>{1, 2};
        QTest::newRow("several partitions, second only") << "" << QList<int>{3} << two << 3 << QList<int>{2, 3};
    }

    void targets()
    {
        QFETCH(QString, mode);
        QFETCH(QList<int>, selected);
        QFETCH(QList<QList<int>>, partitions);
        QFETCH(int, dropOn);
        QFETCH(QList<int>, outputs);
        for (const QList<int>& p : partitions)
            addPartition(p);
        // The mode is triggered before the row's selection is made, because the action changes the
        // selection itself. Selecting from code must leave the mode in force: the select-none row
        // expects silence with tiles 1 and 2 selected.
        if (mode == "all")
            m_window->m_pSelectAll->trigger();  // selects every tile
        else if (mode == "none")
            m_window->m_pSelectNone->trigger();
        g_screenView->m_pScene->clearSelection();
        for (int port : selected)
            tile(port)->setSelected(true);
        if (outputs == QList<int>{-1}) {
            outputs = scenesSelectedOrder();
        } else if (outputs == QList<int>{-2}) {
            // Outputs of one partition stay together, in its order, where
            // its first selected tile comes; unselected ones are left out.
            outputs.clear();
            bool partitionDone = false;
            // Scene order 7, 12, 5 gives 5, 7, 12: the first partition tile met puts in both, and
            // the later one is skipped. Order 12, 7, 5 gives 12, 5, 7.
            for (int port : scenesSelectedOrder()) {
                if (port == 5 || port == 7) {
                    if (!partitionDone)
                        outputs << 5 << 7;
                    partitionDone = true;
                } else {
                    outputs << port;
                }
            }
        }
        selectInput(3);
        if (dropOn)
            drop(dropOn);
        else
            doubleClick(3);
        expectSent(outputs.isEmpty() ? QByteArray() : routingBytes(3, outputs));
        // drop() raises this flag and does not lower it, so the program's own drop handling must
        // have done so.
        QVERIFY(!g_inputTree->m_bDragSource);
        // The port is recorded even when nothing is routed, as in the row that drops on 5 with no
        // selection.
        if (dropOn)
            QCOMPARE(g_screenView->m_nDropPort, dropOn);
    }

    void switchTypesOnTheWire_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("letter");
        QTest::newRow("1") << 1 << QByteArray("B");
        QTest::newRow("4") << 4 << QByteArray("R");
        QTest::newRow("5") << 5 << QByteArray("Q");
        QTest::newRow("6") << 6 << QByteArray("~R");
        QTest::newRow("7") << 7 << QByteArray("~Q");
        QTest::newRow("8") << 8 << QByteArray("W");
        QTest::newRow("0 sends nothing") << 0 << QByteArray();
        QTest::newRow("9 sends nothing") << 9 << QByteArray();
    }

    // The same route, input 2 to output 6, is sent under each type, so the rows differ in the
    // command letter alone: type 1 gives 2B6. An empty letter stands for no traffic.
    void switchTypesOnTheWire()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, letter);
        g_outPutMgr->m_nSwitchType = type;
        tile(6)->setSelected(true);
        selectInput(2);
        drop(6);
        expectSent(letter.isEmpty() ? QByteArray() : routingBytes(2, {6}, letter.constData()));
    }

    void dropFromOutsideDoesNothing()
    {
        // Tile and input are both set up as for a working route, so the lowered drag-source flag
        // is the one thing that can stop it.
        tile(5)->setSelected(true);
        selectInput(3);
        drop(5, false);
        expectSent(QByteArray());
    }

    void groupItemIsNotRouted()
    {
        tile(5)->setSelected(true);
        // The parent of an input's row is a group heading with no port of its own, so there is
        // nothing to route.
        g_inputTree->setCurrentItem(g_inputMgr->m_itemOfPort.value(1)->parent());
        g_inputTree->m_bDragSource = true;
        drop(5);
        expectSent(QByteArray());
    }

    void oneDoubleClickSendsOneCommand()
    {
        for (int port = 1; port <= 16; ++port)
            tile(port)->setSelected(port == 11);
        selectInput(4);
        doubleClick(4);
        expectSent(routingBytes(4, {11}));
    }

    // The device's reports redraw the target tiles with the input's name.
    void roundTrip()
    {
        // The simulator must answer here, because the tiles are redrawn from its reports and not
        // from the command sent.
        m_devices.tcp->setSilent(false);
        tile(7)->setSelected(true);
        tile(8)->setSelected(true);
        selectInput(9);
        drop(7);
        const QString name = g_inputMgr->inputPort(9)->m_strName;
        QTRY_COMPARE_WITH_TIMEOUT(tile(7)->routedInputName(), name, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(tile(8)->routedInputName(), name, 3000);
        QCOMPARE(g_outPutMgr->inputOfOutput(7), 9);
        QCOMPARE(m_devices.tcp->inputOf(8), 9);
        m_devices.tcp->setSilent(true);
        // Gives reports still on their way time to arrive, so that clearSent() drops them along
        // with the rest.
        QTest::qWait(50);
        clearSent();
    }

    // While locked, no path sends anything.
    void lockBlocksEverySendingPath()
    {
        int notices = 0;
        CModalSeam::setHandler([&](const CModalSeam::Request&) {
            ++notices;
            return CModalSeam::Answer();
        });
        m_window->m_bLocked = true;
        tile(5)->setSelected(true);
        selectInput(3);
        drop(5);
        doubleClick(3);
        // Keypad Enter.
        CDlgKeyboard keypad;
        // The keypad is given a complete route, input 3 to output 5, so that its silence can be
        // put down to the lock; the same keypad sends it once unlocked.
        keypad.m_nCurInput = 3;
        keypad.setOutputsOfInput(3, {5});
        keypad.sl_EnterBtn();
        // Console send.
        CDlgDebugTool console;
        console.m_pCodeEdit->setText(QStringLiteral("1V2."));
        console.sl_sendCode();
        // Card refresh on the bar.
        CDlgCutButton bar;
        bar.sl_refreshCardsState();
        expectSent(QByteArray());
        // Five attempts were made: drop, double-click, keypad, console and card refresh. At least
        // three must have told the user.
        QVERIFY(notices >= 3);
        // Unlocked, the same keypad Enter goes out.
        m_window->m_bLocked = false;
        keypad.sl_EnterBtn();
        // Nothing was cleared since the locked attempts, so an exact match also shows that none of
        // them was queued and sent on unlocking.
        expectSent(routingBytes(3, {5}));
        CModalSeam::setHandler(nullptr);
    }

    // Select All on a wall whose second output card is absent (its tiles
    // "(OFF)", which no selection holds): the first press on a tile still
    // leaves the select modes, so a drop on another tile routes to that
    // tile alone. Last: it leaves the card report in the models.
    void selectAllWithAbsentCardThenPressAndDrop()
    {
        const QByteArray cards = m_devices.tcp->outputCardTypes();
        for (CDeviceSimulator* sim : {m_devices.serial.get(), m_devices.tcp.get()}) {
            // The second card's F arrives in the model as 0, an absent card. Each of the two cards
            // carries 8 of the 16 outputs, so outputs 9 to 16 go off, tile 12 among them, and
            // Select All can hold 8 tiles.
            sim->setCardTypes(sim->inputCardTypes(), "1F");
            sim->setSilent(false);
        }
        QTest::mouseClick(g_dlgCutButton->m_pRefreshBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, QList<int>({1, 0}), 3000);
        m_devices.serial->setSilent(true);
        m_devices.tcp->setSilent(true);
        QVERIFY(g_outPutMgr->outPort(12)->m_strName.endsWith("(OFF)"));
        QVERIFY(!tile(12)->isEnabled());
        clearSent();

        m_window->m_pSelectAll->trigger();
        QVERIFY(m_window->isSelectAllChecked());
        QCOMPARE(g_screenView->m_pScene->selectedItems().size(), 8);
        // The click goes to a viewport position, so the tile has to be scrolled into sight before
        // its centre is mapped.
        g_screenView->ensureVisible(tile(3), 0, 0);
        QTest::mouseClick(g_screenView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_screenView->mapFromScene(tile(3)->sceneBoundingRect().center()));
        QCOMPARE(scenesSelectedOrder(), QList<int>{3});
        // Tile 3 is the single selected tile and the drop lands on 4, so 4 alone is expected; a
        // select mode still in force would give other outputs.
        dragTreeItemOntoTile(g_inputTree, g_inputMgr->m_itemOfPort.value(9), 4);
        expectSent(routingBytes(9, {4}));
        QVERIFY(!m_window->isSelectAllChecked());

        for (CDeviceSimulator* sim : {m_devices.serial.get(), m_devices.tcp.get()})
            sim->setCardTypes(sim->inputCardTypes(), cards);
    }
};

QTEST_MAIN(TestRouting)
#include "tst_routing.moc"
