#ifndef CTCPCLIENTMGR_H
#define CTCPCLIENTMGR_H

#include "link/CLinkClientMgr.h"
#include "link/CTcpClient.h"

// The TCP clients, newest first, and every send operation through them.
class CTcpClientMgr : public CLinkClientMgr<CTcpClientMgr, CTcpClient>
{
public:
    CTcpClientMgr() = default;
    ~CTcpClientMgr() = default;

    // Lists a client unless one with the same host and port is listed
    // (m_bAddOk tells); a refused client is deleted.
    void addClient(CTcpClient* client);
    void eraseClient(int index);

    int sendGetConnectedState();
    void sendResetInputCardResolution(const QString& command);
    void sendResetOutputCardResolution(const QString& command);

    static constexpr bool kSerial = false;
    // Writes and hands the bytes to the socket at once.
    qint64 writeTo(CTcpClient* client, const char* data, int len);
};

#endif
