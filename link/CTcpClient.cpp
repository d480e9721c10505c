#include "link/CTcpClient.h"

#include "link/CDescriptorHeadroom.h"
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
    m_pHeldDeadline = new QTimer(this);
    m_pHeldDeadline->setSingleShot(true);
    connect(m_pHeldDeadline, &QTimer::timeout, this, &CTcpClient::heldTooLong);
    // An attempt that ends without a connection (refused, no socket made) is
    // lost: its clock makes it anew.
    connect(this, &QAbstractSocket::errorOccurred, this, [this] {
        if (state() == QAbstractSocket::UnconnectedState && m_pConnectRetry->isActive())
            m_bAttemptLost = true;
    });
    // Before any other slot of connected(): what was written meanwhile goes
    // first, ahead of the heartbeat.
    connect(this, &QAbstractSocket::connected, this, [this] {
        // A command must not wait behind Nagle's algorithm.
        setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_pConnectRetry->stop();
        m_nAttempt = 0;
        m_bAttemptLost = false;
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
    // An attempt still within its time, or lost and due to be made anew, is
    // left to run: the watchdog's reconnects would cut a slow handshake short.
    if (attemptLive())
        return;
    // What the given-up link held goes with it, and is told (once, when a
    // drop of this turn gives it up).
    if (!refusesCommands()
        && (!m_held.isEmpty() || (state() == QAbstractSocket::ConnectedState && bytesToWrite() > 0)))
        dropUnsent();
    m_nAttempt = 0;
    connectNow();
    startAttemptClock();
}

bool CTcpClient::attemptLive() const
{
    if (!m_pConnectRetry->isActive())
        return false;
    const SocketState now = state();
    return now == QAbstractSocket::ConnectingState || now == QAbstractSocket::HostLookupState
        || (now == QAbstractSocket::UnconnectedState && m_bAttemptLost);
}

void CTcpClient::stopConnecting()
{
    m_pConnectRetry->stop();
    m_bAttemptLost = false;
    m_held.clear();
    m_pHeldDeadline->stop();
    abort();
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
    m_bAttemptLost = false;
    abort();
    // The last descriptors are the windows': no socket without headroom,
    // refused as the system would refuse it.
    if (!CDescriptorHeadroom::allowsLink()) {
        setSocketError(QAbstractSocket::SocketResourceError);
        reportFault(CLinkEvents::OutOfResources);
        return;
    }
    connectToHost(m_strHost, quint16(m_nPort), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CTcpClient::renewConnectAttempt()
{
    const SocketState now = state();
    // Not begun yet, or holding what a slow device may be about to take:
    // its time starts again.
    if (now == QAbstractSocket::HostLookupState || (now == QAbstractSocket::ConnectingState && !m_held.isEmpty())) {
        startAttemptClock();
        return;
    }
    if (now == QAbstractSocket::ConnectingState || (now == QAbstractSocket::UnconnectedState && m_bAttemptLost)) {
        ++m_nAttempt;
        connectNow();
        startAttemptClock();
    }
}

qint64 CTcpClient::writeData(const char* data, qint64 len)
{
    const SocketState now = state();
    if (now != QAbstractSocket::HostLookupState && now != QAbstractSocket::ConnectingState
        && !(now == QAbstractSocket::UnconnectedState && m_bAttemptLost)) {
        const qint64 taken = QTcpSocket::writeData(data, len);
        if (taken > 0)
            m_nWritten += taken;
        return taken;
    }
    if (!fitsUnsent(m_held.size(), len)) {
        qDebug() << "tcpclient: still connecting, more held than a link holds:" << deviceName();
        dropUnsent();
        return -1;
    }
    if (m_held.isEmpty()) {
        m_heldSince.start();
        m_pHeldDeadline->start(m_pTimer->interval());
    }
    m_held.append(data, int(len));
    return len;
}

void CTcpClient::heldTooLong()
{
    if (m_held.isEmpty())
        return;
    qDebug() << "tcpclient: what was written while connecting waited too long and is dropped:" << deviceName();
    dropUnsent();
    if (state() == QAbstractSocket::ConnectingState) {
        ++m_nAttempt;
        connectNow();
        startAttemptClock();
    }
}

void CTcpClient::discardUnsent()
{
    m_pHeldDeadline->stop();
    if (m_held.isEmpty())
        return;
    m_held.clear();
    emit si_unsentDropped();
}

bool CTcpClient::isListed() const
{
    return g_tcpClientMgr && g_tcpClientMgr->m_clients.contains(const_cast<CTcpClient*>(this));
}

void CTcpClient::sendHeld()
{
    if (m_held.isEmpty())
        return;
    // A deadline already passed (its timer not yet run): all of it goes.
    if (m_heldSince.hasExpired(m_pTimer->interval())) {
        heldTooLong();
        return;
    }
    m_pHeldDeadline->stop();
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
