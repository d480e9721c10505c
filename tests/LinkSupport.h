#ifndef LINKSUPPORT_H
#define LINKSUPPORT_H

// Fixtures of the links and models alone: no view, no Qt Widgets header.
#include "link/CLinkClientMgr.h"
#include "link/CSerialClient.h"
#include "link/CSerialClientMgr.h"
#include "link/CSerialPort.h"
#include "link/CTcpClient.h"
#include "link/CTcpClientMgr.h"
#include "link/linkglobals.h"
#include "project/CModelWiring.h"
#include "project/globals.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTest>

#include "CDeviceSimulator.h"
#include "CoreSupport.h"

// The links as the program assembles them: device reports reach the models,
// the close-port command takes the output model's switch type, the link
// title its UI texts.
inline void linksToModels()
{
    CModelWiring::connectLinks();
}

// The link title for a state, as the shipped UI texts give it.
inline QString linkTitle(bool connected)
{
    return CLinkClient::kTitlePrefix + QLatin1Char('(')
        + uiText(QLatin1String(connected ? "/window_connected" : "/window_disconnected")) + QLatin1Char(')');
}

// Erases every link client and the shared serial port, as between tests.
inline void resetLinks()
{
    while (!g_tcpClientMgr->m_clients.isEmpty())
        g_tcpClientMgr->eraseClient(0);
    while (!g_serialClientMgr->m_clients.isEmpty())
        g_serialClientMgr->eraseSerial(0);
    delete g_serialPort;
    g_serialPort = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A TCP client of the simulator, listed and connecting; null when refused.
inline CTcpClient* connectTcp(CDeviceSimulator& sim, const QString& host = QStringLiteral("127.0.0.1"))
{
    linksToModels();
    auto* client = new CTcpClient;
    client->m_strHost = host;
    client->m_nPort = sim.tcpPort();
    g_tcpClientMgr->addClient(client);
    if (!g_tcpClientMgr->m_bAddOk)
        return nullptr;
    client->reconnect();
    return client;
}

// A serial client on the simulator's pseudo-terminal, listed; null when the
// port does not open.
inline CSerialClient* openSerial(CDeviceSimulator& sim, const QString& baud = QStringLiteral("9600"))
{
    linksToModels();
    auto* client = new CSerialClient;
    client->m_strPortName = sim.openPty();
    client->m_strBaudRate = baud;
    if (!client->openPort()) {
        delete client;
        return nullptr;
    }
    g_serialClientMgr->addSerial(client);
    return client;
}

// Waits for the heartbeat a fresh link sends and its reply.
inline bool linkUp(CDeviceSimulator& sim, CLinkClient* client)
{
    return client && sim.waitForReceived(11, 5000) && QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000);
}

// Sends the simulator's marker down the device's link and waits for it: the
// link keeps order, so everything the program sent before has arrived by
// then. The marker goes straight to the serial port when the device is on
// the pseudo-terminal, else to the TCP client connected to its port; the
// device neither records nor answers it. With no open link to the device
// nothing can be on its way, and true is returned at once.
inline bool sendMarker(CDeviceSimulator& sim)
{
    QIODevice* link = nullptr;
    if (!sim.ptyPath().isEmpty()) {
        if (g_serialPort && g_serialPort->isOpen())
            link = g_serialPort;
    } else {
        for (CTcpClient* client : g_tcpClientMgr->m_clients)
            if (client->state() == QAbstractSocket::ConnectedState && client->peerPort() == sim.tcpPort()) {
                link = client;
                break;
            }
    }
    if (!link)
        return true;
    const int seen = sim.markersSeen();
    link->write(CDeviceSimulator::marker());
    return QTest::qWaitFor([&] { return sim.markersSeen() > seen; }, 5000);
}

// What the device received up to a marker sent now (see sendMarker).
inline QByteArray receivedBeforeMarker(CDeviceSimulator& sim)
{
    return sendMarker(sim) ? sim.received() : QByteArrayLiteral("<the marker did not arrive>");
}

// One command as a link manager handed it to a client.
struct SentCommand
{
    bool serial;
    const void* client;
    QByteArray bytes;
};

// Records every command the link managers send while it lives; one at a time.
class CommandRecorder
{
public:
    CommandRecorder()
    {
        s_current = this;
        g_commandTap = &CommandRecorder::record;
    }
    ~CommandRecorder()
    {
        g_commandTap = nullptr;
        s_current = nullptr;
    }
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    int size() const { return m_sent.size(); }
    bool isEmpty() const { return m_sent.isEmpty(); }
    const SentCommand& operator[](int i) const { return m_sent.at(i); }
    const SentCommand& first() const { return m_sent.first(); }
    QList<SentCommand>::const_iterator begin() const { return m_sent.cbegin(); }
    QList<SentCommand>::const_iterator end() const { return m_sent.cend(); }
    void clear() { m_sent.clear(); }

private:
    static void record(bool serial, const void* client, const char* data, int len)
    {
        if (s_current)
            s_current->m_sent.append({serial, client, QByteArray(data, len)});
    }
    static inline CommandRecorder* s_current = nullptr;
    QList<SentCommand> m_sent;
};

#endif
