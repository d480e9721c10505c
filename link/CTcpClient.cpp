#include "link/CTcpClient.h"

#include "link/CTcpClientMgr.h"
#include "link/linkglobals.h"

#include <QDebug>
#include <QTimer>

CTcpClient::CTcpClient(QObject* parent) : QTcpSocket(parent)
{
    createTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CTcpClient::sl_timerOut);
    setReadBufferSize(kReadBufferBytes);
    connect(this, &QIODevice::bytesWritten, this, [this] { noteUnsent(bytesToWrite()); });
    m_pConnectRetry = new QTimer(this);
    m_pConnectRetry->setSingleShot(true);
    connect(m_pConnectRetry, &QTimer::timeout, this, &CTcpClient::renewConnectAttempt);
    // Before any other slot of connected(): what was written meanwhile goes
    // first, ahead of the heartbeat.
    connect(this, &QAbstractSocket::connected, this, [this] {
        // A command must not wait behind Nagle's algorithm.
        setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_pConnectRetry->stop();
        m_nAttempt = 0;
        sendHeld();
    });
}

CTcpClient::~CTcpClient()
{
    qDebug() << "~TCPClient";
    // The socket's own destructor still says disconnected(): this client's
    // slots are gone by then.
    disconnect(this, nullptr, this, nullptr);
}

void CTcpClient::connectSignals()
{
    connect(this, &QIODevice::readyRead, this, &CTcpClient::sl_recvMessage);
    connect(this, &QAbstractSocket::connected, this, &CTcpClient::sl_netconnected);
    connect(this, &QAbstractSocket::disconnected, this, &CTcpClient::sl_netdisconnected);
    // A socket that cannot be made (too few file descriptors) is said, not
    // only retried.
    connect(this, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SocketResourceError)
            reportFault(CLinkEvents::OutOfResources);
    });
}

void CTcpClient::reconnect()
{
    // An attempt still within its time is left to run: the watchdog's
    // reconnects would cut a slow handshake short.
    if (m_pConnectRetry->isActive()
        && (state() == QAbstractSocket::ConnectingState || state() == QAbstractSocket::HostLookupState))
        return;
    // What the given-up link held goes with it, as a command written while
    // not connected does.
    m_held.clear();
    m_nAttempt = 0;
    connectNow();
    startAttemptClock();
}

void CTcpClient::startAttemptClock()
{
    m_pConnectRetry->start(connectLifetimeMs());
}

int CTcpClient::connectLifetimeMs() const
{
    if (m_connectLifetimesMs.isEmpty())
        return 10000;
    return m_connectLifetimesMs.at(qBound(0, m_nAttempt, m_connectLifetimesMs.size() - 1));
}

void CTcpClient::connectNow()
{
    abort();
    connectToHost(m_strHost, quint16(m_nPort), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CTcpClient::renewConnectAttempt()
{
    if (state() == QAbstractSocket::ConnectingState) {
        ++m_nAttempt;
        connectNow();
        startAttemptClock();
    } else if (state() == QAbstractSocket::HostLookupState) {
        // The attempt has not begun: its time starts again.
        startAttemptClock();
    }
}

qint64 CTcpClient::writeData(const char* data, qint64 len)
{
    const SocketState now = state();
    if (now != QAbstractSocket::HostLookupState && now != QAbstractSocket::ConnectingState) {
        const qint64 taken = QTcpSocket::writeData(data, len);
        if (taken > 0)
            m_nWritten += taken;
        return taken;
    }
    dropStaleHeld();
    if (!fitsUnsent(m_held.size(), len)) {
        qDebug() << "tcpclient: still connecting, command refused:" << deviceName();
        return -1;
    }
    if (m_held.isEmpty())
        m_heldSince.start();
    m_held.append(data, int(len));
    return len;
}

void CTcpClient::dropStaleHeld()
{
    if (m_held.isEmpty() || !m_heldSince.hasExpired(m_pTimer->interval()))
        return;
    qDebug() << "tcpclient: what was written while connecting waited too long and is dropped:" << deviceName();
    m_held.clear();
}

void CTcpClient::sendHeld()
{
    dropStaleHeld();
    if (m_held.isEmpty())
        return;
    const QByteArray held = m_held;
    m_held.clear();
    write(held);
}

QString CTcpClient::deviceName() const
{
    return QStringLiteral("%1:%2").arg(m_strHost).arg(m_nPort);
}

qint64 CTcpClient::unsentBytes() const
{
    if (state() != QAbstractSocket::ConnectedState)
        return 0;
    return bytesToWrite() + systemUnsent(socketDescriptor());
}

void CTcpClient::sl_sendGetConnectState()
{
    if (state() == QAbstractSocket::ConnectedState) {
        write(kHeartbeat, sizeof kHeartbeat);
        noteHeartbeatWritten();
    }
    m_bProbeSent = true;
}

void CTcpClient::sendHeartbeat()
{
    sl_sendGetConnectState();
}

void CTcpClient::sendStatusQuery()
{
    if (g_tcpClientMgr)
        g_tcpClientMgr->sendGetStatusTo(this);
}

void CTcpClient::sl_timerOut()
{
    // One unanswered heartbeat is enough to reconnect.
    watchdogTick(0);
}

void CTcpClient::sl_recvMessage()
{
    receiveAvailable(this);
}

void CTcpClient::sl_sendMessage(const unsigned char* data, uint len)
{
    write(reinterpret_cast<const char*>(data), qint64(len));
}

void CTcpClient::sl_netconnected()
{
    // A connection that stands is not yet a device that answers: the title
    // says connected at the heartbeat's reply, as on the serial link.
    sl_sendGetConnectState();
}

void CTcpClient::sl_netdisconnected()
{
    updateTitle(false);
    restartTimer();
}
