/*
 * Keeps the records of monitor windows reachable in two ways, by window item in m_ports and by
 * number in fixed tables, beside the reported inputs and the partition links. The two ways are
 * filled separately: a record is stored under its item, given its number and then registered with
 * setPortRecord(). The table setters ignore numbers outside 1 to 999, and the lookups answer them
 * with null or 0.
 */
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

void CMonitorMgr::setPortItemAt(int port, CMonitorItem* item)
{
    if (item && isPort(port))
        m_portItem[port] = item;
}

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

// Only the registration under the number goes: the record stays in m_ports and is not deleted,
// which is left to removePort().
void CMonitorMgr::forgetPort(int port)
{
    if (!isPort(port))
        return;
    if (CMonitorPort* record = m_portRecord[port]) {
        record->m_nLinkage = 0;
        record->m_nLinkageFlag = false;
    }
    m_inputOfOutput[port] = 0;
    m_portItem[port] = nullptr;
    m_portRecord[port] = nullptr;
    // The whole map is walked, as several partitions may name one window. erase() already returns
    // the next entry, so only the other branch steps on.
    for (auto it = m_linkage.begin(); it != m_linkage.end();) {
        if (it.value() == port)
            it = m_linkage.erase(it);
        else
            ++it;
    }
}

void CMonitorMgr::renumberPort(int from, int to)
{
    if (!isPort(from) || !isPort(to) || from == to)
        return;
    // Both pointers are read before the old entries are emptied. From 5 to 8, entry 8 takes
    // whatever entry 5 held, even null, while the input reported for 8 stays as it was.
    CMonitorPort* record = m_portRecord[from];
    CMonitorItem* item = m_portItem[from];
    m_inputOfOutput[from] = 0;
    m_portRecord[from] = nullptr;
    m_portItem[from] = nullptr;
    m_portRecord[to] = record;
    m_portItem[to] = item;
    if (record)
        record->m_nPort = to;
    // Only values change, in place; the keys stay, so the iteration remains valid.
    for (auto it = m_linkage.begin(); it != m_linkage.end(); ++it)
        if (it.value() == from)
            it.value() = to;
}

int CMonitorMgr::linkageOf(const CSaveOutputProgramChild* partition) const
{
    return m_linkage.value(partition, 0);
}

int CMonitorMgr::setLinkage(const CSaveOutputProgramChild* partition, int port)
{
    // Read before insert() replaces it; 0 stands for no earlier entry.
    const int old = m_linkage.value(partition, 0);
    m_linkage.insert(partition, port);
    return old;
}

void CMonitorMgr::forgetPartition(const CSaveOutputProgramChild* partition)
{
    m_linkage.remove(partition);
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
    // Each table entry that holds this record is emptied before the delete, whatever number the
    // record carries by now, so portRecord() cannot return a dead pointer.
    ModelTable::clearReferences(m_portRecord, record);
    delete record;
}

void CMonitorMgr::clearPorts()
{
    // The entries of m_portRecord survive this and still lead to their records.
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
