/*
 * Holds the process-wide command tap and the switch-type source, both null at start. Without a
 * source the switch type is 0, for which closePortLetter gives an empty string.
 */
#include "link/CLinkClientMgr.h"

CommandTap g_commandTap = nullptr;

namespace {
int (*s_switchTypeSource)() = nullptr;
}

QString closePortLetter(int switchType)
{
    switch (switchType) {
    case 1: return QStringLiteral("V");
    case 2: return QStringLiteral("A");
    case 3: return QStringLiteral("B");
    case 4: return QStringLiteral("R");
    case 5: return QStringLiteral("Q");
    case 6: return QStringLiteral("T");
    default: return QString();
    }
}

int currentSwitchType()
{
    return s_switchTypeSource ? s_switchTypeSource() : 0;
}

void setSwitchTypeSource(int (*source)())
{
    s_switchTypeSource = source;
}
