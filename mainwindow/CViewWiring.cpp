#include "mainwindow/CViewWiring.h"

#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "project/CDataBaseProject.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgKeyboard.h"
#include "project/CCombineMgr.h"
#include "project/CInputMgr.h"
#include "project/CInputStore.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "mainwindow/CInputWidgetTree.h"
#include "viewbase/CLockNotice.h"
#include "viewbase/CViewHost.h"
#include "link/CLinkClientFactory.h"
#include "link/CSerialClient.h"
#include "link/CTcpClient.h"
#include "link/CLinkEvents.h"
#include "mainwindow/CMainWindow.h"
#include "project/COutPutMgr.h"
#include "project/CModeApplier.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CScreenState.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

int CViewWiring::s_nUsers = 0;
QList<QMetaObject::Connection> CViewWiring::s_connections;

CViewWiring::CViewWiring()
{
    if (s_nUsers++ > 0)
        return;
    CLinkEvents* link = CLinkEvents::instance();
    s_connections << QObject::connect(link, &CLinkEvents::chunkReceived, [](const QByteArray& chunk) {
        if (g_dlgDebugTool)
            g_dlgDebugTool->appendReceived(chunk);
    });
    s_connections << QObject::connect(link, &CLinkEvents::linkStateChanged, [](bool, const QString& title) {
        if (g_mainWindow)
            g_mainWindow->setWindowTitle(title);
    });

    // The views' changes of the select modes go to the main window's actions.
    CScreenState* screen = CScreenState::instance();
    s_connections << QObject::connect(screen, &CScreenState::selectAllCheckableRequested, [](bool checkable) {
        if (g_mainWindow)
            g_mainWindow->setSelectAllCheckable(checkable);
    });
    s_connections << QObject::connect(screen, &CScreenState::selectNoneCheckableRequested, [](bool checkable) {
        if (g_mainWindow)
            g_mainWindow->setSelectNoneCheckable(checkable);
    });
    s_connections << QObject::connect(screen, &CScreenState::uncheckSelectModesRequested, [] {
        if (g_mainWindow)
            g_mainWindow->uncheckSelectActions();
    });
    // The bar's lock button locks and unlocks through the window; the bar
    // places its tool bar in the window.
    CViewHost::setMainWindowSource([] { return static_cast<QMainWindow*>(g_mainWindow); });
    // The connection dialogs' clients are made by the main window while it
    // exists.
    CLinkClientFactory::setMakers(
        []() -> CTcpClient* { return g_mainWindow ? g_mainWindow->createTcpClient() : new CTcpClient; },
        []() -> CSerialClient* { return g_mainWindow ? g_mainWindow->createSerialClient() : new CSerialClient; });
    s_connections << QObject::connect(screen, &CScreenState::lockRequested, [](QObject* asker) {
        auto* bar = qobject_cast<CDlgCutButton*>(asker);
        if (g_mainWindow && bar)
            g_mainWindow->lockFromBar(bar);
    });
    s_connections << QObject::connect(screen, &CScreenState::unlockRequested, [](QObject* asker) {
        auto* bar = qobject_cast<CDlgCutButton*>(asker);
        if (g_mainWindow && bar)
            g_mainWindow->unlockFromBar(bar);
    });

    // A reported route: the wall first, the strip's window of the output,
    // then the keypad.
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged,
                                      [](int, int output) { CScreenView::repaintOutput(output); });
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routingResent,
                                      [](const QList<int>& outputs) { CScreenView::awaitReports(outputs); });
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged,
                                      [](int, int output) { CMonitorView::repaintWindow(output); });
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged, [](int input, int output) {
        if (g_dlgKeyboard)
            g_dlgKeyboard->showRoute(input, output);
    });

    // The switch type chosen on the bar or the keypad shows on both.
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::switchTypeChanged, [](int type) {
        if (g_dlgCutButton)
            g_dlgCutButton->showSwitchType(type);
        if (g_dlgKeyboard)
            g_dlgKeyboard->showSwitchType(type);
    });

    // A window's linked input changed.
    s_connections << QObject::connect(g_monitorMgr, &CMonitorMgr::windowChanged, &CMonitorView::repaintWindow);

    // Applying a mode rebuilds the strip's windows and links them again.
    CModeStore::StripLinks strip;
    strip.linkageOf = [](CSaveOutputProgramChild* partition) { return g_monitorMgr->linkageOf(partition); };
    strip.linkPartition = [](CSaveOutputProgramChild* partition, int port) {
        if (g_monitorView)
            g_monitorView->linkPartition(partition, port);
    };
    strip.rebuild = [](const QList<CModeStore::MonitorRow>& rows) {
        if (!g_monitorView)
            return false;
        g_monitorView->rebuild(rows);
        return true;
    };
    CModeStore::setStripLinks(strip);

    // The project file loads into the trees and the wall the program holds.
    CDataBaseProject::setInputTreeLoader(CInputStore::loaderFor(
        [] { return g_inputTree != nullptr; },
        [](const CInputStore::Tree& stored) { return g_inputTree->loadFromDb(stored); }));
    CDataBaseProject::setPartitionTreeLoader([] {
        if (g_saveOutputProgram)
            g_saveOutputProgram->loadFromDb();
    });
    CDataBaseProject::setChangoverTreeLoader([] {
        if (g_changoverTree)
            g_changoverTree->loadFromDb();
    });
    CDataBaseProject::setOutputFramesLoader([] { return g_screenView && g_screenView->loadOutputFrames(); });

    // Partitions asked for on the wall: the partition tree makes them.
    s_connections << QObject::connect(g_saveOutputProgramGroup, &CSaveOutputProgramGroup::newRequested,
                                      [](const QList<int>& ports, const QColor& color) {
                                          if (g_saveOutputProgram)
                                              g_saveOutputProgram->makePartition(ports, color);
                                      });
    s_connections << QObject::connect(g_saveOutputProgramGroup, &CSaveOutputProgramGroup::mergeRequested,
                                      [](const QList<int>& ports) {
                                          if (g_saveOutputProgram)
                                              g_saveOutputProgram->mergePartitions(ports);
                                      });
    // A partition dropped on the wall: the partition tree recalls its current
    // partition; a recoloured partition repaints the wall.
    s_connections << QObject::connect(g_saveOutputProgramGroup, &CSaveOutputProgramGroup::recallRequested, [] {
        if (g_saveOutputProgram)
            g_saveOutputProgram->sendCurrentChild();
    });
    s_connections << QObject::connect(g_saveOutputProgramGroup, &CSaveOutputProgramGroup::colourChanged,
                                      &CScreenView::repaintWall);

    // A mode dropped on the wall is the mode tree's current one. Its apply
    // hands the partitions to the partition tree and the rows to the wall;
    // a refusal or failure is told over the mode tree.
    g_combineMgr->setCurrentItemSource(
        []() -> QTreeWidgetItem* { return g_combineTree ? g_combineTree->currentItem() : nullptr; });
    CModeApplier* applier = CModeApplier::instance();
    s_connections << QObject::connect(applier, &CModeApplier::lockRefused, [] {
        if (g_combineTree)
            CLockNotice::showLockedNotice(g_combineTree);
    });
    s_connections << QObject::connect(applier, &CModeApplier::failed, [](const QString& text) {
        if (g_combineTree)
            g_combineTree->report(text);
    });
    s_connections << QObject::connect(applier, &CModeApplier::recallBegins, [] { CScreenView::holdPaint(); });
    s_connections << QObject::connect(applier, &CModeApplier::partitionsRestored,
                                      [](const QList<CPartitionStore::Row>& rows) {
                                          if (g_saveOutputProgram)
                                              g_saveOutputProgram->takePartitions(rows);
                                      });
    s_connections << QObject::connect(
        applier, &CModeApplier::sceneRowsRead,
        [](CCombineCase* mode, const QList<CModeStore::SceneRow>& rows, int zoom) {
            if (g_screenView)
                g_screenView->loadSceneRows(mode, rows, zoom);
        });

    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::outCardTypesChanged,
                                      &CScreenView::showOutputCardTypes);
    s_connections << QObject::connect(g_inputMgr, &CInputMgr::inCardTypesChanged,
                                      &CInputWidgetTree::showInputCardTypes);
    // Any change of the inputs (one added, renamed or removed, a group, a
    // whole tree): the tiles, the strip's linked inputs and the routing
    // table show the names at once.
    s_connections << QObject::connect(g_inputMgr, &CInputMgr::inputNamesChanged, [] {
        CScreenView::showInputNames();
        if (g_monitorMgr->m_pScene)
            g_monitorMgr->m_pScene->update();
        if (g_dlgCorrespondenceTable && g_dlgCorrespondenceTable->isVisible())
            g_dlgCorrespondenceTable->fillTable();
    });
}

CViewWiring::~CViewWiring()
{
    if (--s_nUsers > 0)
        return;
    for (const QMetaObject::Connection& c : s_connections)
        QObject::disconnect(c);
    s_connections.clear();
    CModeStore::setStripLinks({});
    CViewHost::setMainWindowSource({});
    CLinkClientFactory::setMakers({}, {});
    g_combineMgr->setCurrentItemSource({});
    CDataBaseProject::setInputTreeLoader({});
    CDataBaseProject::setPartitionTreeLoader({});
    CDataBaseProject::setChangoverTreeLoader({});
    CDataBaseProject::setOutputFramesLoader({});
}

void CViewWiring::connectTrees()
{
    // One connection for the wall; it goes with the tree.
    QObject::connect(g_inputTree, &CInputWidgetTree::doubleClickSend, &CScreenView::routeDoubleClickedInput);
    g_changoverTree->m_restoreScreens = [](const QList<QGraphicsItem*>& keys, CChangoverCase* changeover) {
        if (g_screenView)
            g_screenView->restoreScreens(keys, changeover);
    };
    g_changoverTree->m_restoreMonitors = [](const QList<QGraphicsItem*>& keys, CChangoverCase* changeover) {
        if (g_monitorView)
            g_monitorView->loadChangoverCase(keys, changeover);
    };
}
