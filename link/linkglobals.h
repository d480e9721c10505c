#ifndef LINKGLOBALS_H
#define LINKGLOBALS_H

// g_nPorts and g_macCodes live with the protocol core.
#include "link/protocolglobals.h"

class CTcpClientMgr;
class CSerialClientMgr;
class CSerialPort;

// The two link managers, made by static initialisation with the other
// managers (globals.cpp); never freed.
extern CTcpClientMgr* g_tcpClientMgr;
extern CSerialClientMgr* g_serialClientMgr;

// The one shared serial port; non-null means the serial link was chosen.
extern CSerialPort* g_serialPort;

#endif
