#ifndef PROGRAMSUPPORT_H
#define PROGRAMSUPPORT_H

#include "CDeviceSimulator.h"
#include "TestSupport.h"
#include "link/CSerialClient.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "mainwindow/CDlgFeedBack.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "project/CDlgStartSet.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"
#include "mainwindow/CViewWiring.h"
#include "project/CMonitorMgr.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

// Ends a program that a test started through the start dialog: the links,
// the application-wide dialogs, the window, the wall and its records go, and
// the globals are left as the next start expects them.
inline void teardownProgram(std::unique_ptr<CMainWindow>& window)
{
    while (!g_tcpClientMgr->m_clients.isEmpty())
        g_tcpClientMgr->eraseClient(0);
    CScreenScene* scene = g_outPutMgr->m_pScene;
    for (QWidget* w : std::initializer_list<QWidget*>{g_dlgAbout, g_dlgDebugTool, g_dlgChangePassword,
                                                      g_dlgCorrespondenceTable, g_dlgFeedBack})
        delete w;
    g_dlgAbout = nullptr;
    g_dlgDebugTool = nullptr;
    g_dlgChangePassword = nullptr;
    g_dlgCorrespondenceTable = nullptr;
    g_dlgFeedBack = nullptr;
    if (window) {
        window->hide();
        if (g_screenView)
            g_screenView->sl_DelAllScr();
        g_mainWindow = nullptr;
        window.reset();
    }
    if (scene) {
        const QList<QGraphicsItem*> items = scene->items();
        for (QGraphicsItem* item : items)
            g_outPutMgr->deleteOutPortOfItem(item);
        g_outPutMgr->clearOutPortMap();
        g_outPutMgr->clearScreens();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
    }
    while (!g_tcpClientMgr->m_clients.isEmpty())
        g_tcpClientMgr->eraseClient(0);
    g_outPutMgr->m_outCardTypes.clear();
    RoutingFixture::clear();
    g_tcpClientMgr->m_bAddOk = false;
    g_machineType.clear();
    g_nPorts = 0;
    g_projectName.clear();
    g_importDir.clear();
    CDataBaseProject::forgetOpenedFile();
}

// Opens the model's default project as an operator does without a device: a
// main window, then OK in the start dialog with no connection listed. Call
// after useProgramFolder(dir); after teardownProgram(window) a second call
// opens the same project file again.
inline void startDefaultProject(const QTemporaryDir& dir, std::unique_ptr<CMainWindow>& window)
{
    g_projectDir = dir.filePath(QStringLiteral("Project")) + QLatin1Char('/');
    window = std::make_unique<CMainWindow>();
    g_mainWindow = window.get();
    CDlgStartSet start;
    start.m_pOkButton->click();
    QCOMPARE(start.result(), 1);
    QVERIFY(g_screenView);
}

// A routing command as the device receives it: "2V3,4,5.".
inline QByteArray routingBytes(int input, const QList<int>& outputs, const char* letter = "V")
{
    QByteArray b = QByteArray::number(input) + letter;
    for (int i = 0; i < outputs.size(); ++i)
        b += (i ? "," : "") + QByteArray::number(outputs[i]);
    return b + '.';
}

// Makes the window the active one, as a click on it does: the window's
// shortcuts (Control+A) then take their keys.
inline bool activate(QWidget* window)
{
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The tile of an output on the wall (null without one).
inline CScreenItem* tile(int port)
{
    return g_outPutMgr->screenItem(port);
}

// Selects exactly the tiles of the ports.
inline void select(const QList<int>& ports)
{
    g_outPutMgr->m_pScene->clearSelection();
    for (int port : ports)
        tile(port)->setSelected(true);
}

// A wall for a port count, listening to the models; the scene goes with it
// (the view leaves it alone), and the output cards, the routing and the
// switch type are reset.
// devicePorts, when given, is g_nPorts once the tiles stand (a wall smaller
// than the device).
struct Wall
{
    CViewWiring wiring;
    std::unique_ptr<CScreenView> view;

    explicit Wall(int ports, int devicePorts = 0)
    {
        g_nPorts = ports;
        view = std::make_unique<CScreenView>();
        if (devicePorts > 0)
            g_nPorts = devicePorts;
    }
    ~Wall()
    {
        CScreenScene* scene = view->m_pScene;
        view->sl_DelAllScr();
        view.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        g_outPutMgr->m_outCardTypes.clear();
        RoutingFixture::clear();
        g_outPutMgr->m_nSwitchType = 1;
    }
    Wall(const Wall&) = delete;
    Wall& operator=(const Wall&) = delete;
    CScreenItem* tile(int port) const { return g_outPutMgr->screenItem(port); }
};

// Presses the item in the tree and moves the mouse a little with the button
// held: the tree marks itself the source of the drag. *mime gets what the
// drag carries. With the tree's drag-source flag given, checks that the
// nudge set it.
inline void beginTreeDrag(QTreeWidget* tree, QTreeWidgetItem* item, std::unique_ptr<QMimeData>* mime,
                          const bool* dragSource = nullptr)
{
    QVERIFY(tree && item);
    tree->scrollToItem(item);
    QWidget* source = tree->viewport();
    const QPoint inTree = tree->visualItemRect(item).center();
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, inTree);
    QCOMPARE(tree->currentItem(), item);
    QMouseEvent nudge(QEvent::MouseMove, inTree + QPoint(1, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &nudge);
    if (dragSource)
        QVERIFY(*dragSource);
    mime->reset(tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
    QVERIFY(*mime);
}

// Lets the button go in the tree where beginTreeDrag nudged it.
inline void endTreeDrag(QTreeWidget* tree, QTreeWidgetItem* item)
{
    const QPoint inTree = tree->visualItemRect(item).center();
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, inTree + QPoint(1, 0));
}

// Presses the item in the tree, moves the mouse a little with the button
// held (the tree marks itself the drag's source), delivers the drag to the
// wall's viewport over the tile, then lets the button go in the tree. With
// the tree's drag-source flag given, checks that the nudge set it and the
// drop cleared it. beforeDrop runs while the drag is under way.
inline void dragTreeItemOntoTile(QTreeWidget* tree, QTreeWidgetItem* item, int port,
                                 const bool* dragSource = nullptr, const std::function<void()>& beforeDrop = {})
{
    CScreenItem* tile = g_outPutMgr->screenItem(port);
    QVERIFY(tile);
    std::unique_ptr<QMimeData> mime;
    beginTreeDrag(tree, item, &mime, dragSource);
    if (QTest::currentTestFailed())
        return;
    if (beforeDrop)
        beforeDrop();

    QWidget* wall = g_screenView->viewport();
    g_screenView->ensureVisible(tile, 0, 0);
    const QPoint at = g_screenView->mapFromScene(tile->sceneBoundingRect().center());
    QVERIFY2(wall->rect().contains(at), "the tile is out of sight");
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wall, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wall, &move);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wall, &drop);
    if (dragSource)
        QVERIFY(!*dragSource);  // the drop used it
    endTreeDrag(tree, item);
}

// A simulated device on each link, as the routing tests use them: one on a
// pseudo-terminal behind a serial client, one on loopback TCP behind a TCP
// client of the window; both silent and without watchdog once linked.
struct TwoLinkDevices
{
    std::unique_ptr<CDeviceSimulator> serial;
    std::unique_ptr<CDeviceSimulator> tcp;

    // Check QTest::currentTestFailed() afterwards.
    void open(CMainWindow& window, const QString& model)
    {
        linksToModels();
        serial = std::make_unique<CDeviceSimulator>(model);
        tcp = std::make_unique<CDeviceSimulator>(model);
        QVERIFY(tcp->listenTcp());
        auto* serialClient = new CSerialClient;
        serialClient->m_strPortName = serial->openPty();
        serialClient->m_strBaudRate = QStringLiteral("9600");
        QVERIFY(serialClient->openPort());
        g_serialClientMgr->addSerial(serialClient);
        CTcpClient* tcpClient = window.createTcpClient();
        tcpClient->m_strHost = QStringLiteral("127.0.0.1");
        tcpClient->m_nPort = tcp->tcpPort();
        g_tcpClientMgr->addClient(tcpClient);
        tcpClient->reconnect();
        QVERIFY(QTest::qWaitFor([&] { return tcpClient->m_bReplySeen && serialClient->m_bReplySeen; }, 5000));
        for (CLinkClient* c : {static_cast<CLinkClient*>(tcpClient), static_cast<CLinkClient*>(serialClient)})
            c->m_pTimer->setInterval(3600 * 1000);
        serial->setSilent(true);
        tcp->setSilent(true);
    }

    void clearReceived()
    {
        serial->clearReceived();
        tcp->clearReceived();
    }

    // What the managers sent since the last clear and both devices received:
    // the one command, serial first; an empty one: nothing at all.
    void expectSent(const CommandRecorder& sent, const QByteArray& expected)
    {
        if (expected.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(receivedBeforeMarker(*serial), QByteArray());
            QCOMPARE(receivedBeforeMarker(*tcp), QByteArray());
            return;
        }
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].serial);
        QVERIFY(!sent[1].serial);
        QCOMPARE(sent[0].bytes, expected);
        QCOMPARE(sent[1].bytes, expected);
        QVERIFY(serial->waitForReceived(expected.size(), 3000));
        QVERIFY(tcp->waitForReceived(expected.size(), 3000));
        QCOMPARE(serial->received(), expected);
        QCOMPARE(tcp->received(), expected);
    }
};

// A shown main window on a 16-port project file in the folder, with the
// default input tree and a simulated device on each link, as the routing and
// partition tests drive it. Check QTest::currentTestFailed() after open().
struct RoutingProgram
{
    std::unique_ptr<CMainWindow> window;
    TwoLinkDevices devices;

    void open(const QTemporaryDir& dir, const QString& fileName)
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
        QVERIFY(useAppFolder(dir.path()));
        g_dbPath = dir.filePath(fileName);
        g_nPorts = 16;
        g_machineType = QStringLiteral("KORVA-NEX1616");
        window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        g_inputTree->f_initTree();
        window->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        devices.open(*window, QStringLiteral("KORVA-NEX1616"));
    }

    void close()
    {
        resetLinks();
        CModalSeam::setHandler(nullptr);
        teardownProgram(window);
    }
};

// One wheel step (delta 120 forward, -120 back) at the position in the widget.
inline void sendWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers, QPoint pos = QPoint(10, 10))
{
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The numbers of the strip's windows from left to right.
inline QList<int> stripRow(const CMonitorView* view)
{
    QList<CMonitorItem*> windows;
    for (QGraphicsItem* item : view->m_pScene->items())
        windows << static_cast<CMonitorItem*>(item);
    std::sort(windows.begin(), windows.end(),
              [](CMonitorItem* a, CMonitorItem* b) { return a->pos().x() < b->pos().x(); });
    QList<int> ports;
    for (CMonitorItem* w : windows)
        ports << w->m_nPort;
    return ports;
}

// A wall for a port count (g_screenView) and the monitor strip below it
// (g_monitorView), both listening to the models; everything goes with it.
struct Strip
{
    CViewWiring wiring;
    std::unique_ptr<CScreenView> wall;
    std::unique_ptr<CMonitorView> view;

    explicit Strip(int ports)
    {
        g_nPorts = ports;
        wall = std::make_unique<CScreenView>();
        g_screenView = wall.get();
        view = std::make_unique<CMonitorView>();
        g_monitorView = view.get();
    }
    ~Strip()
    {
        view.reset();
        CScreenScene* scene = wall->m_pScene;
        wall->sl_DelAllScr();
        g_screenView = nullptr;
        wall.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
        g_monitorMgr->m_linkage.clear();
        g_monitorMgr->clearTables();
        g_outPutMgr->m_outCardTypes.clear();
        RoutingFixture::clear();
    }

    CMonitorItem* window(int port) const { return g_monitorMgr->portItem(port); }
    CMonitorPort* record(int port) const { return g_monitorMgr->portRecord(port); }
    QList<int> row() const { return stripRow(view.get()); }
    void select(const QList<int>& ports) const
    {
        view->m_pScene->clearSelection();
        for (int port : ports)
            window(port)->setSelected(true);
    }
};

// Hands the next widget of type W that `find` gives (the active modal
// widget, the active popup) to `act`, polling every 5 ms for at most 2 s:
// start it just before the key or click that opens the widget.
template <typename W>
class WhenShown
{
public:
    WhenShown(std::function<QWidget*()> find, std::function<void(W*)> act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, find, act] {
            auto* widget = qobject_cast<W*>(find());
            if (!widget) {
                if (++m_waits > 400)
                    m_timer.stop();
                return;
            }
            m_timer.stop();
            m_bSeen = true;
            act(widget);
        });
    }
    void start() { m_timer.start(5); }
    bool seen() const { return m_bSeen; }

private:
    QTimer m_timer;
    int m_waits = 0;
    bool m_bSeen = false;
};

inline QWidget* activeModal() { return QApplication::activeModalWidget(); }
inline QWidget* activePopup() { return QApplication::activePopupWidget(); }

// Opens a context menu as the operator does, with a right click at the point
// of the viewport, and clicks the item with the UI text of `key`;
// `beforeClick` runs just before the click (to watch for the dialog it
// opens). False when the item was not there or not enabled.
inline bool clickContextMenu(QWidget* vp, QPoint at, const char* key, const std::function<void()>& beforeClick = {})
{
    bool picked = false;
    WhenShown<QMenu> menu(activePopup, [&](QMenu* menu) {
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions())
            if (action->isVisible() && action->text() == uiText(QLatin1String(key)))
                wanted = action;
        if (!wanted || !wanted->isEnabled()) {
            menu->close();
            return;
        }
        picked = true;
        if (beforeClick)
            beforeClick();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(wanted).center());
    });
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, at);
    menu.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &event);
    return picked;
}

// Types the text into the next modal dialog's focused field, then Return,
// while the returned watch lives.
inline std::unique_ptr<WhenShown<QDialog>> typeIntoNextDialog(const QString& text)
{
    auto typing = std::make_unique<WhenShown<QDialog>>(activeModal, [text](QDialog* dialog) {
        if (QTest::qWaitForWindowActive(dialog)) {
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    typing->start();
    return typing;
}

// The entry of that text chosen with the mouse in the context menu that a
// context-menu event at the point of the viewport opens.
inline bool chooseFromContextMenu(QWidget* viewport, const QPoint& at, const QString& entry)
{
    bool chosen = false;
    WhenShown<QMenu> menu(activePopup, [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            if (action->text() == entry && action->isEnabled()) {
                chosen = true;
                QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(action).center());
                return;
            }
        }
        m->close();
    });
    menu.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    (void)QTest::qWaitFor([&] { return menu.seen() && !QApplication::activePopupWidget(); }, 3000);
    return chosen;
}

// The strip's menu on the window of the port (on the empty end of the strip
// for 0), as clickContextMenu.
inline bool clickStripMenu(CMonitorView* view, int port, const char* key,
                           const std::function<void()>& beforeClick = {})
{
    QWidget* vp = view->viewport();
    if (port)
        view->ensureVisible(g_monitorMgr->portItem(port), 0, 0);
    const QPoint at = port ? view->mapFromScene(g_monitorMgr->portItem(port)->sceneBoundingRect().center())
                           : QPoint(vp->width() - 5, vp->height() / 2);
    return clickContextMenu(vp, at, key, beforeClick);
}

// The wall's menu on the tile of the port, as clickContextMenu.
inline bool clickWallMenu(int port, const char* key, const std::function<void()>& beforeClick = {})
{
    CScreenItem* item = g_outPutMgr ? g_outPutMgr->screenItem(port) : nullptr;
    if (!g_screenView || !item)
        return false;
    g_screenView->centerOn(item);
    return clickContextMenu(g_screenView->viewport(), g_screenView->mapFromScene(item->sceneBoundingRect().center()),
                            key, beforeClick);
}

#endif
