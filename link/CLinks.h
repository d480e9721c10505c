#ifndef CLINKS_H
#define CLINKS_H

#include "link/CMacCode.h"
#include "link/CSerialClientMgr.h"
#include "link/CSerialPort.h"
#include "link/CTcpClientMgr.h"
#include "link/linkglobals.h"

// Which link a command takes. Routing goes through both managers, serial
// first, to every device. Every other command (close-port, the console, the
// card dialogs, the wall's routing resend, the status and card queries) goes
// through oneLink, which picks its addressee anew for every command: the
// client of the connection chosen at start alone, whose device the wall
// shows (CLinkClient::shownClient); before one is chosen, every client of
// the serial link while the serial port is set and open, else of the TCP
// link. send is called with the manager, e.g.
// CLinks::oneLink([](auto& mgr) { mgr.sendSearchBoardType(); }).
class CLinks
{
public:
    static bool serialChosen();

    template <class Send>
    static void oneLink(Send send)
    {
        CLinkClient* shown = CLinkClient::shownClient();
        if (auto* serial = dynamic_cast<CSerialClient*>(shown))
            g_serialClientMgr->sendOnlyTo(serial, send);
        else if (auto* tcp = dynamic_cast<CTcpClient*>(shown))
            g_tcpClientMgr->sendOnlyTo(tcp, send);
        else if (serialChosen())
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

    // "SearchBoardType." through oneLink.
    static void sendCardQuery();

    // Card set-up, each command through one link.
    static void sendSelectInput(int port);
    static void sendSelectOutput(int port);
    static void sendCardMenu(int value, int menu);
    // An on-screen menu key: menu on, the key, menu off; the link is chosen
    // for each of the three.
    static void sendOsdKeyPress(int key);
    static constexpr int kOsdMenu = 15;
    static constexpr int kOsdMenuOn = 1;
    static constexpr int kOsdMenuOff = 2;

    // A routing of the given switch type (ESwitchType) to every device; a
    // routing too long for one command goes as several (CMacCode::routingParts),
    // each to both links, serial first. Other types send nothing.
    static void sendRouting(int switchType, int input, const QList<int>& outputs);
};

#endif
