#include "link/CLinkClientMgr.h"

#include "project/COutPutMgr.h"
#include "project/globals.h"

CommandTap g_commandTap = nullptr;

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
    return g_outPutMgr ? g_outPutMgr->m_nSwitchType : 0;
}
