/*
 * Copies the live state of the wall, the inputs and the partitions into a case, so that later
 * changes to the live objects leave the copy as it was. Each take function walks tree or scene
 * items, has the case create a record under the same item, and fills it from the matching live
 * record in a global manager. The items serve as shared keys between the live model and the
 * snapshot. The enum parameters settle how gaps are treated, as the kinds of case differ in that.
 */
#include "project/CLiveSnapshot.h"

#include "project/CChangoverCase.h"
#include "project/CCombineCase.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CModelTable.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"

void CLiveSnapshot::copyWindow(COutPutPort* copy, const COutPutPort* live)
{
    copy->m_nGridCols = live->m_nGridCols;
    // The conversion drops any fraction, so a width of 120.7 is stored as 120.
    copy->m_dWidth = int(live->m_dWidth);
    copy->m_dHeight = int(live->m_dHeight);
    copy->m_nPort = live->m_nPort;
    copy->m_strName = live->m_strName;
    copy->m_dX = live->m_dX;
    copy->m_dY = live->m_dY;
}

void CLiveSnapshot::copyTile(COutPutPort* copy, const COutPutPort* live)
{
    copyWindow(copy, live);
    copy->m_nGridRows = live->m_nGridRows;
    copy->m_color = live->m_color;
}

int CLiveSnapshot::routedInput(int port, Routing routing)
{
    // Video routing ignores the current switch type; otherwise that type decides whether the video
    // or the audio table is asked.
    if (routing == Routing::Video)
        return g_outPutMgr->inputOfOutput(port);
    switch (g_outPutMgr->m_nSwitchType) {
    case COutPutMgr::SwitchAudioVideo:
    case COutPutMgr::SwitchVideo: return g_outPutMgr->inputOfOutput(port);
    case COutPutMgr::SwitchAudio: return g_outPutMgr->inputOfOutputAudio(port);
    // Any other switch type gives 0, which takeTiles treats as no input.
    default: return 0;
    }
}

template <typename Case>
QList<const COutPutPort*> CLiveSnapshot::takeTiles(Case* target, const QList<QGraphicsItem*>& items, Routing routing,
                                                   Tiles tiles, QList<int>* ports)
{
    QList<const COutPutPort*> taken;
    for (QGraphicsItem* item : items) {
        // Created before the live tile is checked, so a skipped item still has a record in the
        // case, left as newOutPort made it.
        COutPutPort* copy = target->newOutPort(item);
        const COutPutPort* live = g_outPutMgr->outPortOfItem(item);
        if (!live || (tiles == Tiles::PortsOnly && !ModelTable::isPort(live->m_nPort)))
            continue;
        copyTile(copy, live);
        // Appended without clearing, so earlier entries of the caller's list remain; the list must
        // not be null.
        ports->append(live->m_nPort);
        const int input = routedInput(live->m_nPort, routing);
        if (input != 0)
            target->setInputOfOutput(input, live->m_nPort);
        // These point to the live tiles, not the copies, and run in step with the ports added
        // above.
        taken.append(live);
    }
    return taken;
}

template <typename Case>
void CLiveSnapshot::takeWindows(Case* target, const QList<QGraphicsItem*>& items, Windows windows)
{
    for (QGraphicsItem* item : items) {
        CMonitorPort* copy = target->newMonitorPort(item);
        // The record now exists under its item, which is all this mode wants.
        if (windows == Windows::KeysOnly)
            continue;
        if (const CMonitorPort* live = g_monitorMgr->port(item))
            copyWindow(copy, live);
    }
}

template <typename Case>
bool CLiveSnapshot::takeInput(Case* target, QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem)
{
    const CInputPort* live = g_inputMgr->port(groupItem, inputItem);
    if (!live)
        return false;
    // Created only after the live input was found, so a false result leaves the case unchanged.
    CInputPort* copy = target->newInputPort(inputItem);
    copy->m_strName = live->m_strName;
    copy->m_nPort = live->m_nPort;
    return true;
}

template <typename Case>
void CLiveSnapshot::takePartitions(Case* target, Partitions partitions)
{
    // The whole item list is copied first, so it stays complete even if the loop stops early.
    target->m_partitionItems = g_saveOutputProgramMgr->m_items;
    for (QTreeWidgetItem* item : qAsConst(target->m_partitionItems)) {
        const CSaveOutputProgramGroup* live = g_saveOutputProgramMgr->groupOf(item);
        // In this mode the first item without a live group ends the copying, even if later items
        // have one. Otherwise such an item gets a group whose name is not set here.
        if (!live && partitions == Partitions::UpToFirstMissing)
            break;
        CSaveOutputProgramGroup* copy = target->newProgramGroup(item);
        if (live)
            copy->m_strName = live->m_strName;
    }
}

// The two kinds of case that take snapshots.
#define CLIVESNAPSHOT_FOR(Case)                                                                                        \
    template QList<const COutPutPort*> CLiveSnapshot::takeTiles<Case>(Case*, const QList<QGraphicsItem*>&, Routing,    \
                                                                      Tiles, QList<int>*);                             \
    template void CLiveSnapshot::takeWindows<Case>(Case*, const QList<QGraphicsItem*>&, Windows);                      \
    template bool CLiveSnapshot::takeInput<Case>(Case*, QTreeWidgetItem*, QTreeWidgetItem*);                            \
    template void CLiveSnapshot::takePartitions<Case>(Case*, Partitions);
// The templates are defined in this source file, so other files can link only against the kinds
// instantiated here; a further kind of case needs its own line.
CLIVESNAPSHOT_FOR(CCombineCase)
CLIVESNAPSHOT_FOR(CChangoverCase)
#undef CLIVESNAPSHOT_FOR
