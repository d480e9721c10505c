/*
 * Sends card and menu-key commands through one link, and routings through both. A routing is first
 * cut into parts that fit a command buffer, and each part goes to both links before the next one
 * follows.
 */
#include "link/CLinks.h"

bool CLinks::serialChosen()
{
    return g_serialPort && g_serialPort->isOpen();
}

void CLinks::sendCardQuery()
{
    oneLink([](auto& mgr) { mgr.sendSearchBoardType(); });
}

void CLinks::sendSelectInput(int port)
{
    oneLink([&](auto& mgr) { mgr.sendSetInPort(port); });
}

void CLinks::sendSelectOutput(int port)
{
    oneLink([&](auto& mgr) { mgr.sendSetOutPort(port); });
}

void CLinks::sendCardMenu(int value, int menu)
{
    oneLink([&](auto& mgr) { mgr.sendCardMenu(value, menu); });
}

void CLinks::sendOsdKeyPress(int key)
{
    oneLink([](auto& mgr) { mgr.sendCardMenu(kOsdMenuOn, kOsdMenu); });
    oneLink([&](auto& mgr) { mgr.sendOsdKey(key); });
    oneLink([](auto& mgr) { mgr.sendOsdKey(kOsdMenuOff); });
}

void CLinks::sendRouting(int switchType, int input, const QList<int>& outputs)
{
    // Checked before the split, because routingParts needs the letters to measure each command.
    const char* kind = CMacCode::routingKind(switchType);
    if (!kind)
        return;
    for (const QList<int>& part : CMacCode::routingParts(input, kind, outputs))
        bothLinks([&](auto& mgr) { mgr.sendSwitchOfType(switchType, input, part); });
}
