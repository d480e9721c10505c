#include "project/CCombineCase.h"

#include "project/CInputPort.h"
#include "project/CModelTable.h"
#include "project/CMonitorPort.h"
#include "project/COutPutPort.h"
#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramGroup.h"

CCombineCase::CCombineCase(QObject* parent)
    : QObject(parent)
{
}

CCombineCase::~CCombineCase() = default;

COutPutPort* CCombineCase::outPort(QGraphicsItem* item) const { return RecordMap::get(m_outPorts, item); }
COutPutPort* CCombineCase::setOutPort(QGraphicsItem* item, COutPutPort* record) { return RecordMap::set(m_outPorts, item, record); }
void CCombineCase::deleteOutPort(QGraphicsItem* item) { RecordMap::destroy(m_outPorts, item); }
COutPutPort* CCombineCase::newOutPort(QGraphicsItem* item) { return RecordMap::create(m_outPorts, item); }

CMonitorPort* CCombineCase::monitorPort(QGraphicsItem* item) const { return RecordMap::get(m_monitorPorts, item); }
CMonitorPort* CCombineCase::setMonitorPort(QGraphicsItem* item, CMonitorPort* record) { return RecordMap::set(m_monitorPorts, item, record); }
void CCombineCase::deleteMonitorPort(QGraphicsItem* item) { RecordMap::destroy(m_monitorPorts, item); }
CMonitorPort* CCombineCase::newMonitorPort(QGraphicsItem* item) { return RecordMap::create(m_monitorPorts, item); }

CSaveOutputProgramGroup* CCombineCase::programGroup(QTreeWidgetItem* item) const { return RecordMap::get(m_programGroups, item); }
CSaveOutputProgramGroup* CCombineCase::setProgramGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group) { return RecordMap::set(m_programGroups, item, group); }
void CCombineCase::deleteProgramGroup(QTreeWidgetItem* item) { RecordMap::destroy(m_programGroups, item); }
CSaveOutputProgramGroup* CCombineCase::newProgramGroup(QTreeWidgetItem* item) { return RecordMap::create(m_programGroups, item); }

CInputPort* CCombineCase::inputPort(QTreeWidgetItem* item) const { return RecordMap::get(m_inputPorts, item); }
CInputPort* CCombineCase::setInputPort(QTreeWidgetItem* item, CInputPort* record) { return RecordMap::set(m_inputPorts, item, record); }
void CCombineCase::deleteInputPort(QTreeWidgetItem* item) { RecordMap::destroy(m_inputPorts, item); }
CInputPort* CCombineCase::newInputPort(QTreeWidgetItem* item) { return RecordMap::create(m_inputPorts, item); }

void CCombineCase::setInputOfOutput(int input, int output)
{
    if (ModelTable::isPort(input) && ModelTable::isPort(output))
        m_routing.insert(output, input);
}

int CCombineCase::inputOfOutput(int output) const
{
    return ModelTable::isPort(output) ? m_routing.value(output, 0) : 0;
}
