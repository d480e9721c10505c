#ifndef CSERIALCLIENTMGR_H
#define CSERIALCLIENTMGR_H

#include "link/CLinkClientMgr.h"
#include "link/CSerialClient.h"

// The serial clients, newest first; every command goes through the one
// shared port g_serialPort, once per client.
class CSerialClientMgr : public CLinkClientMgr<CSerialClientMgr, CSerialClient>
{
public:
    CSerialClientMgr() = default;
    ~CSerialClientMgr() = default;

    // Lists a client unless one with the same port name is listed (m_bAddOk
    // tells); a refused client is deleted.
    void addSerial(CSerialClient* client);
    void eraseSerial(int index);

    int sendGetConnectedState();
    void sendResetInputCardResolution(const QString& command) { sendText59(command); }
    void sendResetOutputCardResolution(const QString& command);

    static constexpr bool kSerial = true;
    // Writes through the shared port and hands the bytes to it at once.
    qint64 writeTo(CSerialClient* client, const char* data, int len);
};

#endif
