/*
 * Runs one device's link over the serial port object that all serial clients share. openPort makes
 * that port or renames it, connectReadyRead ties its signals to the client, and each arriving
 * chunk then signals every tied client, of which only the port's reader takes the bytes.
 * Heartbeats are written here directly, while status queries go through the manager. Because the
 * port is shared, closing it, reopening it or discarding its output affects the other clients too.
 */
#include "link/CSerialClient.h"

#include "link/CSerialClientMgr.h"
#include "link/CSerialPort.h"
#include "link/linkglobals.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>

CSerialClient::CSerialClient()
{
    createTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CSerialClient::sl_timerOut);
}

CSerialClient::~CSerialClient()
{
    qDebug() << "~CSerialClient";
}

const QStringList& CSerialClient::baudRateTexts()
{
    static const QStringList texts = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                      "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    return texts;
}

qint32 CSerialClient::baudRateOf(const QString& text)
{
    // Only an exact match from the list is converted, so toInt cannot fail: "19200" gives 19200,
    // while "19201" gives 9600.
    if (!baudRateTexts().contains(text))
        return 9600;
    return text.toInt();
}

bool CSerialClient::openPort()
{
    SerialPortSettings settings;
    settings.baudRate = baudRateOf(m_strBaudRate);
    if (!g_serialPort) {
        g_serialPort = new CSerialPort(m_strPortName, settings);
        // Clients listed before the port was replaced receive through the new one.
        for (CSerialClient* listed : qAsConst(g_serialClientMgr->m_clients))
            listed->connectReadyRead();
    } else
        g_serialPort->setPortName(m_strPortName);
    // Stored before the open, which applies it; a port that is already open takes it at once.
    g_serialPort->setBaudRateValue(settings.baudRate);
    openSharedPort();
    if (g_serialPort->isOpen())
        sl_sendGetConnectState();
    else
        updateTitle(false);
    return g_serialPort->isOpen();
}

void CSerialClient::connectReadyRead()
{
    // Without a port there is nothing to tie yet: openPort ties the listed clients when it makes
    // one. Since addSerial calls this as well, the connections are unique; otherwise one signal
    // could run a slot twice.
    if (!g_serialPort)
        return;
    connect(g_serialPort, &QIODevice::readyRead, this, &CSerialClient::sl_recvMessage, Qt::UniqueConnection);
    connect(g_serialPort, &QIODevice::bytesWritten, this, &CSerialClient::portTookBytes, Qt::UniqueConnection);
}

void CSerialClient::portTookBytes()
{
    // The count is the shared queue's, so it includes bytes written for other clients.
    if (g_serialPort)
        noteUnsent(g_serialPort->bytesToWrite());
}

void CSerialClient::discardUnsent()
{
    // Clears the whole output queue, including what other clients wrote to it.
    if (g_serialPort && g_serialPort->isOpen())
        g_serialPort->clear(QSerialPort::Output);
}

bool CSerialClient::isListed() const
{
    return g_serialClientMgr && g_serialClientMgr->m_clients.contains(const_cast<CSerialClient*>(this));
}

void CSerialClient::reconnect()
{
    if (g_serialPort) {
        // What the closed port held goes with it, and is told.
        if (g_serialPort->isOpen() && g_serialPort->bytesToWrite() > 0)
            dropUnsent();
        // The close has to come first: CSerialPort::open returns true at once on an open port and
        // would renew nothing. The unsent count is read before it, while the queue still exists.
        if (g_serialPort->isOpen())
            g_serialPort->close();
        openSharedPort();
    }
    sl_sendGetConnectState();
}

void CSerialClient::openSharedPort()
{
    // The port must exist here. lackedHeadroom tells a refusal for want of descriptors from other
    // failures, which are not reported here.
    if (!g_serialPort->open(QIODevice::ReadWrite) && g_serialPort->lackedHeadroom())
        reportFault(CLinkEvents::OutOfResources);
}

qint64 CSerialClient::writtenBytes() const
{
    return CSerialPort::writtenBytes();
}

qint64 CSerialClient::unsentBytes() const
{
    if (!g_serialPort || !g_serialPort->isOpen())
        return 0;
    return g_serialPort->bytesToWrite() + systemUnsent(g_serialPort->handle());
}

void CSerialClient::sl_sendGetConnectState()
{
    if (g_serialPort && g_serialPort->isOpen()) {
        g_serialPort->write(kHeartbeat, sizeof kHeartbeat);
        noteHeartbeatWritten();
    }
    // Set even when the port is closed and no heartbeat was written.
    m_bProbeSent = true;
}

void CSerialClient::sendHeartbeat()
{
    sl_sendGetConnectState();
}

void CSerialClient::sendStatusQuery()
{
    if (g_serialClientMgr)
        g_serialClientMgr->sendGetStatusTo(this);
}

void CSerialClient::sl_timerOut()
{
    // The serial link is reopened at the sixth unanswered heartbeat.
    watchdogTick(5);
}

void CSerialClient::sl_recvMessage()
{
    // One reader: what a turn leaves is the reader's to read next turn,
    // never another client's.
    if (g_serialPort && g_serialPort->isReader(this))
        receiveAvailable(g_serialPort);
}

void CSerialClient::sl_sendAgainTimeout()
{
}

void CSerialClient::sl_comConnected()
{
    sl_sendGetConnectState();
    updateTitle(true);
}

void CSerialClient::sl_comDisconnected()
{
    updateTitle(false);
}
