/*
 * Keeps the routing table and the four record maps of one changeover. The table is an array
 * indexed by output, with a range check before both write and read. The maps are keyed by item
 * pointers and hand each operation to the RecordMap functions, so one ownership rule covers all
 * four.
 */
#include "project/CChangoverCase.h"

#include "project/CInputPort.h"
#include "project/CMonitorPort.h"
#include "project/COutPutPort.h"
#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramGroup.h"

CChangoverCase::CChangoverCase(QObject* parent)
    : QObject(parent)
{
    m_inputOfOutput.fill(0);
}

CChangoverCase::~CChangoverCase()
{
    // Once-only deletion holds within this case: a record also stored in another case would be
    // freed by both destructors.
    RecordMap::destroyAll(m_outPorts);
    RecordMap::destroyAll(m_monitorPorts);
    RecordMap::destroyAll(m_programGroups);
    RecordMap::destroyAll(m_inputPorts);
}

// Both numbers are checked before the write, so the index stays inside the table. Example: (3, 12)
// sets entry 12 to 3; a later (0, 12) is ignored and the entry stays 3, so a route can be replaced
// here but not removed.
void CChangoverCase::setInputOfOutput(int input, int output)
{
    if (ModelTable::isPort(input) && ModelTable::isPort(output))
        m_inputOfOutput[output] = input;
}

// A result of 0 stands both for an output without a route and for one out of range.
int CChangoverCase::inputOfOutput(int output) const
{
    return ModelTable::isPort(output) ? m_inputOfOutput[output] : 0;
}

COutPutPort* CChangoverCase::outPort(QGraphicsItem* item) const { return RecordMap::get(m_outPorts, item); }
COutPutPort* CChangoverCase::setOutPort(QGraphicsItem* item, COutPutPort* record) { return RecordMap::set(m_outPorts, item, record); }
void CChangoverCase::deleteOutPort(QGraphicsItem* item) { RecordMap::destroy(m_outPorts, item); }
// Returns the new record, not the replaced one: fetch that with outPort first if it still has to
// be deleted.
COutPutPort* CChangoverCase::newOutPort(QGraphicsItem* item) { return RecordMap::create(m_outPorts, item); }

CMonitorPort* CChangoverCase::monitorPort(QGraphicsItem* item) const { return RecordMap::get(m_monitorPorts, item); }
CMonitorPort* CChangoverCase::setMonitorPort(QGraphicsItem* item, CMonitorPort* record) { return RecordMap::set(m_monitorPorts, item, record); }
void CChangoverCase::deleteMonitorPort(QGraphicsItem* item) { RecordMap::destroy(m_monitorPorts, item); }
CMonitorPort* CChangoverCase::newMonitorPort(QGraphicsItem* item) { return RecordMap::create(m_monitorPorts, item); }

CSaveOutputProgramGroup* CChangoverCase::programGroup(QTreeWidgetItem* item) const { return RecordMap::get(m_programGroups, item); }
CSaveOutputProgramGroup* CChangoverCase::setProgramGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group) { return RecordMap::set(m_programGroups, item, group); }
void CChangoverCase::deleteProgramGroup(QTreeWidgetItem* item) { RecordMap::destroy(m_programGroups, item); }
void CChangoverCase::deleteProgramGroups(const QSet<QTreeWidgetItem*>& items) { RecordMap::destroyAll(m_programGroups, items); }
CSaveOutputProgramGroup* CChangoverCase::newProgramGroup(QTreeWidgetItem* item) { return RecordMap::create(m_programGroups, item); }

CInputPort* CChangoverCase::inputPort(QTreeWidgetItem* item) const { return RecordMap::get(m_inputPorts, item); }
CInputPort* CChangoverCase::setInputPort(QTreeWidgetItem* item, CInputPort* record) { return RecordMap::set(m_inputPorts, item, record); }
void CChangoverCase::deleteInputPort(QTreeWidgetItem* item) { RecordMap::destroy(m_inputPorts, item); }
CInputPort* CChangoverCase::newInputPort(QTreeWidgetItem* item) { return RecordMap::create(m_inputPorts, item); }
