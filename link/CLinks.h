#ifndef CLINKS_H
#define CLINKS_H

#include "link/CSerialClientMgr.h"
#include "link/CTcpClientMgr.h"
#include "project/globals.h"

// Which link a command takes. Routing goes through both managers, serial
// first; everything else through one: serial when a serial port was chosen
// (g_serialPort set), else TCP. send is called with the manager(s), e.g.
// CLinks::oneLink([](auto& mgr) { mgr.sendSearchBoardType(); }).
class CLinks
{
public:
    template <class Send>
    static void oneLink(Send send)
    {
        if (g_serialPort)
            send(*g_serialClientMgr);
        else
            send(*g_tcpClientMgr);
    }

    template <class Send>
    static void bothLinks(Send send)
    {
        send(*g_serialClientMgr);
        send(*g_tcpClientMgr);
    }

    // A routing of the given switch type (ESwitchType) to every device.
    static void sendRouting(int switchType, int input, const QList<int>& outputs)
    {
        bothLinks([&](auto& mgr) { mgr.sendSwitchOfType(switchType, input, outputs); });
    }
};

#endif
