#ifndef BENCHWINDOW_H
#define BENCHWINDOW_H

#include "BenchDevice.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <memory>

// The program's window as the operator has it: the main window with its
// style sheet, the keypad and the console as the program makes them, the
// console shown over the input tree; shown and exposed.
inline std::unique_ptr<CMainWindow> showOperatorWindow()
{
    auto window = std::make_unique<CMainWindow>();
    g_mainWindow = window.get();
    window->applyWindowLook();  // as the program starts it
    g_dlgKeyboard = new CDlgKeyboard;
    g_dlgDebugTool = new CDlgDebugTool;
    window->showMainWindow();
    window->resize(1400, 900);
    g_dlgDebugTool->setGeometry(0, 0, 300, 300);
    g_dlgDebugTool->show();
    QElapsedTimer exposed;
    exposed.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && exposed.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return window;
}

// A TCP client of the window's making, connected to the device (on a thread
// or in a process of its own) once the device answered its probe; what the
// device received so far is cleared.
template <typename Device> CTcpClient* connectOperatorClient(CMainWindow* window, Device& device)
{
    CTcpClient* tcp = window->createTcpClient();
    tcp->m_strHost = QStringLiteral("127.0.0.1");
    tcp->m_nPort = device.port();
    g_tcpClientMgr->addClient(tcp);
    tcp->m_pTimer->stop();
    tcp->reconnect();
    tcp->waitForConnected(3000);
    QElapsedTimer t;
    t.start();
    // The client's probe at connecting is no part of what is measured.
    while ((device.connectionCount() == 0 || !device.received().contains("/^Version;") || !tcp->m_bReplySeen)
           && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    device.clearReceived();
    return tcp;
}

#endif
