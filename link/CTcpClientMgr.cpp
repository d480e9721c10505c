/*
 * Keeps the list of TCP clients and carries device commands to them. addClient wires a new
 * client's signals and puts it at the front of the list; the send operations pass a command to a
 * helper of the base class, and writeTo settles for one client whether the bytes are written, left
 * to the client to hold, or dropped.
 */
#include "link/CTcpClientMgr.h"

#include <QDebug>

void CTcpClientMgr::addClient(CTcpClient* client)
{
    if (!client)
        return;
    for (CTcpClient* listed : qAsConst(m_clients)) {
        // One device is one host and port; several may share a host.
        if (listed->m_strHost == client->m_strHost && listed->m_nPort == client->m_nPort) {
            m_bAddOk = false;
            // Refused: the caller hands the client over either way.
            client->deleteLater();
            return;
        }
    }
    client->connectSignals();
    // A client deleted with its parent (the main window) leaves the list.
    QObject::connect(client, &QObject::destroyed, [this, client] { m_clients.removeAll(client); });
    m_clients.prepend(client);
    m_bAddOk = true;
}

void CTcpClientMgr::eraseClient(int index)
{
    if (index < 0 || index >= m_clients.size())
        return;
    // takeAt removes the pointer before the delete, so the destroyed handler set in addClient
    // finds nothing left to remove.
    delete m_clients.takeAt(index);
}

int CTcpClientMgr::sendGetConnectedState()
{
    return sendEach([](CMacCode& c, unsigned char* b) { return c.makeGetConnectedStateCode(b); },
                    [](const unsigned char* command) {
                        qDebug() << "tcpclient::::" << char(command[1]) << char(command[2]);
                    });
}

void CTcpClientMgr::sendResetInputCardResolution(const QString& command)
{
    qDebug() << "test resolution here:::::::" << command;
    sendText59(command);
}

void CTcpClientMgr::sendResetOutputCardResolution(const QString& command)
{
    qDebug() << "test resolution here:::::::" << command;
    sendText59(command);
}

qint64 CTcpClientMgr::writeTo(CTcpClient* client, const char* data, int len)
{
    if (len <= 0)
        return 0;
    if (client->refusesCommands()) {
        qDebug() << "tcpclient: what went before was dropped unsent, command dropped too:" << client->deviceName();
        return 0;
    }
    if (client->state() != QAbstractSocket::ConnectedState) {
        // The client holds it until the connection stands.
        if (client->attemptLive())
            return client->write(data, len);
        qDebug() << "tcpclient: not connected, command dropped:" << client->deviceName();
        return 0;
    }
    // The bytes still waiting and the new ones are judged together; when they do not fit, the
    // client is dropped as stalled and this command is not written.
    if (!CLinkClient::fitsUnsent(client->bytesToWrite(), len)) {
        client->dropStalled();
        return 0;
    }
    const qint64 written = client->write(data, len);
    // Flushing comes before noteUnsent, so that the count noted is what the socket could not take
    // at once.
    client->flush();
    client->noteCommandWritten();
    client->noteUnsent(client->bytesToWrite());
    return written;
}
