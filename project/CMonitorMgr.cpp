#include "project/CMonitorMgr.h"

#include "project/CMonitorPort.h"
#include "project/CRecordMap.h"

using ModelTable::isPort;

CMonitorMgr::CMonitorMgr(QObject* parent)
    : QObject(parent)
{
    clearTables();
}

CMonitorMgr::~CMonitorMgr() = default;

void CMonitorMgr::setPortRecord(CMonitorPort* record)
{
    if (record && isPort(record->m_nPort))
        m_portRecord[record->m_nPort] = record;
}

CMonitorPort* CMonitorMgr::portRecord(int port) const
{
    return isPort(port) ? m_portRecord[port] : nullptr;
}

// CMonitorMgr::setPortItem is defined with CMonitorItem (see the header).

CMonitorItem* CMonitorMgr::portItem(int port) const
{
    return isPort(port) ? m_portItem[port] : nullptr;
}

void CMonitorMgr::clearTables()
{
    m_inputOfOutput.fill(0);
    m_portRecord.fill(nullptr);
    m_portItem.fill(nullptr);
}

void CMonitorMgr::clearPort(int port)
{
    if (!isPort(port))
        return;
    m_inputOfOutput[port] = 0;
    m_portItem[port] = nullptr;
}

void CMonitorMgr::setInputOfOutput(int input, int output)
{
    if (isPort(input) && isPort(output))
        m_inputOfOutput[output] = input;
}

int CMonitorMgr::inputOfOutput(int output) const
{
    return isPort(output) ? m_inputOfOutput[output] : 0;
}

void CMonitorMgr::setInputOfOutputAudio(int input, int output)
{
    setInputOfOutput(input, output);
}

int CMonitorMgr::inputOfOutputAudio(int output) const
{
    return inputOfOutput(output);
}

CMonitorPort* CMonitorMgr::port(QGraphicsItem* item) const
{
    return RecordMap::get(m_ports, item);
}

CMonitorPort* CMonitorMgr::addPort(QGraphicsItem* item)
{
    return RecordMap::create(m_ports, item);
}

CMonitorPort* CMonitorMgr::replacePort(QGraphicsItem* item, CMonitorPort* record)
{
    return RecordMap::set(m_ports, item, record);
}

void CMonitorMgr::removePort(QGraphicsItem* item)
{
    if (!item)
        return;
    CMonitorPort* record = RecordMap::take(m_ports, item);
    if (!record)
        return;
    RecordMap::forget(m_sparePorts, record);
    ModelTable::clearReferences(m_portRecord, record);
    delete record;
}

void CMonitorMgr::clearPorts()
{
    m_ports.clear();
}

CMonitorPort* CMonitorMgr::sparePort(QGraphicsItem* item) const
{
    return RecordMap::get(m_sparePorts, item);
}

CMonitorPort* CMonitorMgr::replaceSparePort(QGraphicsItem* item, CMonitorPort* record)
{
    return RecordMap::set(m_sparePorts, item, record);
}
