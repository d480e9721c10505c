#ifndef PROTOCOLGLOBALS_H
#define PROTOCOLGLOBALS_H

#include <QList>

class CMacCode;

// The program globals that the protocol core reads; defined with the core so
// that it links without the rest of the program.

// The device's port count (8 to 288 once a model is known); card lists hold
// one type per eight ports.
extern int g_nPorts;
// The registered command builders (registerMacCodes).
extern QList<CMacCode*> g_macCodes;

#endif
