#ifndef LINKGLOBALS_H
#define LINKGLOBALS_H

// g_nPorts and g_macCodes live with the protocol core.
#include "link/protocolglobals.h"

class CTcpClientMgr;
class CSerialClientMgr;
class CSerialPort;

// The two link managers; never freed. Null until makeLinkManagers() made
// them: the program's globals call it during their static initialisation,
// right after the input model, so that the managers are made in their order.
extern CTcpClientMgr* g_tcpClientMgr;
extern CSerialClientMgr* g_serialClientMgr;

// Makes the TCP, then the serial manager, when not made yet.
void makeLinkManagers();

// The one shared serial port; non-null means the serial link was chosen.
extern CSerialPort* g_serialPort;

#endif
