/*
 * Defines the protocol globals, which start at zero and empty.
 */
#include "link/protocolglobals.h"

int g_nPorts = 0;
QList<CMacCode*> g_macCodes;
