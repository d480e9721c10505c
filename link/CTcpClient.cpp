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
    // A command must not wait behind Nagle's algorithm.
    connect(this, &QAbstractSocket::connected, this,
            [this] { setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    m_pConnectRetry = new QTimer(this);
    m_pConnectRetry->setInterval(kConnectRetryMs);
    connect(m_pConnectRetry, &QTimer::timeout, this, &CTcpClient::renewConnectAttempt);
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
    connectNow();
    m_pConnectRetry->start();
}

void CTcpClient::connectNow()
{
    abort();
    connectToHost(m_strHost, quint16(m_nPort), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CTcpClient::renewConnectAttempt()
{
    // Bytes written while connecting (the connection dialog's model query)
    // would go with the old attempt: that one is left to the system.
    if (state() == QAbstractSocket::ConnectingState && bytesToWrite() == 0)
        connectNow();
    else if (state() != QAbstractSocket::HostLookupState)
        m_pConnectRetry->stop();
}

QString CTcpClient::deviceName() const
{
    return QStringLiteral("%1:%2").arg(m_strHost).arg(m_nPort);
}

void CTcpClient::sl_sendGetConnectState()
{
    if (state() == QAbstractSocket::ConnectedState)
        write(kHeartbeat, sizeof kHeartbeat);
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
