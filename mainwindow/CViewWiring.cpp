#include "CViewWiring.h"

#include "CDlgDebugTool.h"
#include "CDlgKeyboard.h"
#include "CInputMgr.h"
#include "CInputWidgetTree.h"
#include "CLinkEvents.h"
#include "CMainWindow.h"
#include "COutPutMgr.h"
#include "CScreenView.h"
#include "globals.h"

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

    // A reported route: the wall first, then the keypad.
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged,
                                      [](int, int output) { CScreenView::repaintOutput(output); });
    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged, [](int input, int output) {
        if (g_dlgKeyboard)
            g_dlgKeyboard->showRoute(input, output);
    });

    s_connections << QObject::connect(g_outPutMgr, &COutPutMgr::outCardTypesChanged,
                                      &CScreenView::showOutputCardTypes);
    s_connections << QObject::connect(g_inputMgr, &CInputMgr::inCardTypesChanged,
                                      &CInputWidgetTree::showInputCardTypes);
}

CViewWiring::~CViewWiring()
{
    if (--s_nUsers > 0)
        return;
    for (const QMetaObject::Connection& c : s_connections)
        QObject::disconnect(c);
    s_connections.clear();
}
