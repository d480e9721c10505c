#ifndef PROGRAMSUPPORT_H
#define PROGRAMSUPPORT_H

#include "link/CTcpClientMgr.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "mainwindow/CDlgFeedBack.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"
#include "mainwindow/CViewWiring.h"
#include "project/CMonitorMgr.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenView.h"

#include <QGraphicsItem>

#include <algorithm>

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
        g_outPutMgr->clearRoutingAndScreens();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
    }
    while (!g_tcpClientMgr->m_clients.isEmpty())
        g_tcpClientMgr->eraseClient(0);
    g_outPutMgr->m_outCardTypes.clear();
    g_tcpClientMgr->m_bAddOk = false;
    g_machineType.clear();
    g_nPorts = 0;
    g_projectName.clear();
    g_importDir.clear();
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
    }

    CMonitorItem* window(int port) const { return g_monitorMgr->portItem(port); }
    CMonitorPort* record(int port) const { return g_monitorMgr->portRecord(port); }
    // The windows' numbers from left to right.
    QList<int> row() const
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
    void select(const QList<int>& ports) const
    {
        view->m_pScene->clearSelection();
        for (int port : ports)
            window(port)->setSelected(true);
    }
};

#endif
