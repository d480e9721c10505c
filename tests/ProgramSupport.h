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
#include <QtTest>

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

// A routing command as the device receives it: "2V3,4,5.".
inline QByteArray routingBytes(int input, const QList<int>& outputs, const char* letter = "V")
{
    QByteArray b = QByteArray::number(input) + letter;
    for (int i = 0; i < outputs.size(); ++i)
        b += (i ? "," : "") + QByteArray::number(outputs[i]);
    return b + '.';
}

// One simulated device on a pseudo-terminal (the serial link) and one on
// loopback TCP, both connected, then silent, their watchdogs slowed down, and
// every command the managers send recorded.
struct TwoLinkDevices
{
    std::unique_ptr<CDeviceSimulator> serialSim;
    std::unique_ptr<CDeviceSimulator> tcpSim;
    std::unique_ptr<CommandRecorder> sent;

    // Call from initTestCase with the main window that makes TCP clients.
    void connect(CMainWindow& window, const char* model)
    {
        serialSim = std::make_unique<CDeviceSimulator>(model);
        tcpSim = std::make_unique<CDeviceSimulator>(model);
        QVERIFY(tcpSim->listenTcp());
        auto* serial = new CSerialClient;
        serial->m_strPortName = serialSim->openPty();
        serial->m_strBaudRate = QStringLiteral("9600");
        QVERIFY(serial->openPort());
        g_serialClientMgr->addSerial(serial);
        CTcpClient* tcp = window.createTcpClient();
        tcp->m_strHost = QStringLiteral("127.0.0.1");
        tcp->m_nPort = tcpSim->tcpPort();
        g_tcpClientMgr->addClient(tcp);
        tcp->reconnect();
        QVERIFY(QTest::qWaitFor([&] { return tcp->m_bReplySeen && serial->m_bReplySeen; }, 5000));
        for (CLinkClient* c : {static_cast<CLinkClient*>(tcp), static_cast<CLinkClient*>(serial)})
            c->m_pTimer->setInterval(3600 * 1000);
        serialSim->setSilent(true);
        tcpSim->setSilent(true);
        sent = std::make_unique<CommandRecorder>();
    }

    // Call from cleanupTestCase, before the main window goes.
    void disconnect()
    {
        sent.reset();
        resetLinks();
    }

    void clear()
    {
        sent->clear();
        serialSim->clearReceived();
        tcpSim->clearReceived();
    }

    // What both devices received since the last clear, serial first; an
    // empty text: nothing at all.
    void expectSent(const QByteArray& expected)
    {
        if (expected.isEmpty()) {
            QTest::qWait(60);
            QVERIFY(sent->isEmpty());
            QVERIFY(serialSim->received().isEmpty());
            QVERIFY(tcpSim->received().isEmpty());
            return;
        }
        QCOMPARE(sent->size(), 2);
        QVERIFY((*sent)[0].serial);
        QVERIFY(!(*sent)[1].serial);
        QCOMPARE((*sent)[0].bytes, expected);
        QCOMPARE((*sent)[1].bytes, expected);
        QVERIFY(serialSim->waitForReceived(expected.size(), 3000));
        QVERIFY(tcpSim->waitForReceived(expected.size(), 3000));
        QCOMPARE(serialSim->received(), expected);
        QCOMPARE(tcpSim->received(), expected);
    }
};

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
