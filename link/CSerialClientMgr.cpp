/*
 * Keeps the list of serial clients and passes their commands to the shared port. A client enters
 * through addSerial, which ties it to the port, and leaves through eraseSerial or by being
 * destroyed elsewhere. writeTo refuses a command after a drop or when the queue lacks room, and
 * otherwise writes it and pushes it out.
 */
#include "link/CSerialClientMgr.h"

#include "link/CSerialPort.h"
#include "link/linkglobals.h"

#include <QDebug>

void CSerialClientMgr::addSerial(CSerialClient* client)
{
    if (!client)
        return;
    for (CSerialClient* listed : qAsConst(m_clients)) {
        if (listed->m_strPortName == client->m_strPortName) {
            m_bAddOk = false;
            // Refused: the caller hands the client over either way.
            client->deleteLater();
            return;
        }
    }
    client->connectReadyRead();
    // The pointer is only compared, not followed, because the client is already being destroyed
    // when this runs.
    QObject::connect(client, &QObject::destroyed, [this, client] { m_clients.removeAll(client); });
    // The newest client gets index 0 and the others move up by one, which matters to callers of
    // eraseSerial.
    m_clients.prepend(client);
    m_bAddOk = true;
}

void CSerialClientMgr::eraseSerial(int index)
{
    if (index >= 0 && index < m_clients.size())
        delete m_clients.takeAt(index);
    // The port is shared: it is closed only when no serial client is left.
    if (g_serialPort && m_clients.isEmpty()) {
        // Closed but not deleted, so a later openPort reuses the object.
        g_serialPort->close();
        qDebug() << "eraseSerial:::";
    }
}

int CSerialClientMgr::sendGetConnectedState()
{
    for (int i = 0; i < m_clients.size(); ++i)
        qDebug() << "serial";
    return sendEach([](CMacCode& c, unsigned char* b) { return c.makeGetConnectedStateCode(b); });
}

void CSerialClientMgr::sendResetOutputCardResolution(const QString& command)
{
    qDebug() << "test resolution here:::::::" << command;
    sendText59(command);
}

qint64 CSerialClientMgr::writeTo(CSerialClient* client, const char* data, int len)
{
    if (!g_serialPort || len <= 0)
        return 0;
    // The clients share one port: a drop by any of them holds for all.
    for (CSerialClient* listed : qAsConst(m_clients))
        if (listed->refusesCommands()) {
            qDebug() << "serial: what went before was dropped unsent, command dropped too:" << client->deviceName();
            return 0;
        }
    // The room is judged on the shared queue, so bytes waiting for other clients count against
    // this command as well.
    if (!CLinkClient::fitsUnsent(g_serialPort->bytesToWrite(), len)) {
        client->dropStalled();
        return 0;
    }
    const qint64 written = g_serialPort->write(data, len);
    g_serialPort->flush();
    client->noteCommandWritten();
    // Read after the flush, so that only bytes the system has not yet taken are noted.
    client->noteUnsent(g_serialPort->bytesToWrite());
    return written;
}
