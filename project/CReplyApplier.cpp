#include "project/CReplyApplier.h"

#include "project/CInputMgr.h"
#include "link/CMacCodeKorvaNex.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"

#include <QColor>
#include <QString>

namespace {

struct OutputCard
{
    char type;
    const char* label;
    int code;
};

// The device's character for each kind of output card; any other is no card.
const OutputCard kOutputCards[] = {
    {'1', "HDMI", 1}, {'2', "DVI", 2}, {'4', "VGA", 4},  {'5', "DVI85", 5},
    {'6', "SDI", 6},  {'7', "SF", 7},  {'8', "CAT5", 8}, {'9', "PJ", 9},
};
const OutputCard kNoOutputCard = {'0', "OFF", 0};

OutputCard outputCardOf(char c)
{
    for (const OutputCard& card : kOutputCards)
        if (card.type == c)
            return card;
    return kNoOutputCard;
}

OutputCard outputCardOfCode(int code)
{
    for (const OutputCard& card : kOutputCards)
        if (card.code == code)
            return card;
    return kNoOutputCard;
}

// Input card codes; any other character is no card (0).
int inputCardOf(char c)
{
    switch (c) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    case '6': return 6;
    case '7': return 7;
    case '8': return 8;
    default: return 0;
    }
}

const QColor kCardOnColor(0, 100, 180);
const QColor kCardOffColor(120, 120, 120);

// The colour an output shows after a card list: grey when its card is off;
// else its partition's colour (the first partition holding it), else its
// own colour, which an output coming back from off has lost to the grey.
QColor colorOfPresent(int port, bool on, bool wasOff, const QColor& current)
{
    if (!on)
        return kCardOffColor;
    for (const CSaveOutputProgramChild* partition : qAsConst(g_saveOutputProgramGroup->m_children))
        if (partition && partition->m_outputs.contains(port))
            return partition->m_color;
    return wasOff ? kCardOnColor : current;
}

} // namespace

void CReplyApplier::applySwitchReport(int input, int output)
{
    if (input < 0 || input > 288 || output < 1 || output > 288)
        return;
    g_outPutMgr->setInputOfOutput(input, output);
    g_monitorMgr->setInputOfOutput(input, output);
    // The wall repaints the tile, the strip the output's window, then the
    // keypad shows the route.
    g_outPutMgr->announceRouteChanged(input, output);

    // The windows linked to partitions holding the output show the input.
    if (!g_monitorMgr->hasLinkedPartitions())
        return;
    for (const CSaveOutputProgramChild* partition : qAsConst(g_saveOutputProgramGroup->m_children)) {
        if (!partition || !partition->m_outputs.contains(output))
            continue;
        const int port = g_monitorMgr->linkageOf(partition);
        CMonitorPort* record = g_monitorMgr->portRecord(port);
        if (!record)
            continue;
        record->m_nLinkage = input;
        g_monitorMgr->announceWindowChanged(port);
    }
}

void CReplyApplier::applyOutputCardTypes(const char* types)
{
    g_outPutMgr->m_outCardTypes.clear();
    if (!types)
        return;
    const int cards = CMacCodeKorvaNex::cardCount();
    for (int k = 0; k < cards; ++k)
        g_outPutMgr->m_outCardTypes.append(outputCardOf(types[k]).code);
    labelOutputCards();
}

void CReplyApplier::labelOutputCards()
{
    const QList<int> codes = g_outPutMgr->m_outCardTypes;
    for (int k = 0; k < codes.size(); ++k) {
        const OutputCard card = outputCardOfCode(codes.at(k));
        const QString label = QString::fromLatin1(card.label);
        for (int i = 0; i < 8; ++i) {
            // Each output's tile is found by its port, whatever order the
            // scene holds it in; outputs without a tile are passed over.
            COutPutPort* rec = g_outPutMgr->outPortOfTile(8 * k + i + 1);
            if (!rec)
                continue;
            const bool wasOff = rec->m_strName.endsWith(QLatin1String("(OFF)"));
            rec->m_strName = CMacCodeKorvaNex::cardTypeLabelParts(rec->m_strName, label).join(QString());
            rec->m_color = colorOfPresent(8 * k + i + 1, card.code != 0, wasOff, rec->m_color);
        }
    }
    // The wall enables the tiles of the cards present and repaints.
    g_outPutMgr->announceOutCardTypesChanged();
}

void CReplyApplier::applyInputCardTypes(const char* types)
{
    g_inputMgr->m_inCardTypes.clear();
    if (!types)
        return;
    const int cards = CMacCodeKorvaNex::cardCount();
    for (int k = 0; k < cards; ++k)
        g_inputMgr->m_inCardTypes.append(inputCardOf(types[k]));
    // The input tree sets its items' icons and enabled flags.
    g_inputMgr->announceInCardTypesChanged();
}
