#include "link/linkglobals.h"

#include "link/CSerialClientMgr.h"
#include "link/CTcpClientMgr.h"

// Constant-initialised: null before any dynamic initialisation runs, so the
// order across files does not matter.
CTcpClientMgr* g_tcpClientMgr = nullptr;
CSerialClientMgr* g_serialClientMgr = nullptr;

CSerialPort* g_serialPort = nullptr;

void makeLinkManagers()
{
    if (!g_tcpClientMgr)
        g_tcpClientMgr = new CTcpClientMgr;
    if (!g_serialClientMgr)
        g_serialClientMgr = new CSerialClientMgr;
}
