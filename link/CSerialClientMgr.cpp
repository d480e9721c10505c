#include "CSerialClientMgr.h"

#include "CSerialPort.h"
#include "globals.h"

#include <QDebug>

void CSerialClientMgr::addSerial(CSerialClient* client)
{
    if (!client)
        return;
    for (CSerialClient* listed : qAsConst(m_clients)) {
        if (listed->m_strPortName == client->m_strPortName) {
            m_bAddOk = false;
            return;
        }
    }
    client->connectReadyRead();
    m_clients.prepend(client);
    m_bAddOk = true;
}

void CSerialClientMgr::eraseSerial(int index)
{
    if (index >= 0 && index < m_clients.size())
        delete m_clients.takeAt(index);
    // The port is shared: it is closed only when no serial client is left.
    if (g_serialPort && m_clients.isEmpty()) {
        g_serialPort->close();
        qDebug() << "eraseSerial:::";
    }
}

int CSerialClientMgr::sendGetConnectedState()
{
    int result = 0;
    for (CSerialClient* client : qAsConst(m_clients)) {
        qDebug() << "serial";
        if (!client->macCode())
            continue;
        unsigned char buf[kCommandBufferSize] = {};
        const int len = client->macCode()->makeGetConnectedStateCode(buf);
        result = int(writeTo(client, reinterpret_cast<const char*>(buf), len));
    }
    return result;
}

void CSerialClientMgr::sendResetOutputCardResolution(const QString& command)
{
    qDebug() << "test resolution here:::::::" << command;
    sendText59(command);
}

qint64 CSerialClientMgr::writeTo(CSerialClient*, const char* data, int len)
{
    if (!g_serialPort)
        return 0;
    return g_serialPort->write(data, len);
}
