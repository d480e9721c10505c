/*
 * Holds the output records by graphics item and by port number, with the tile of each port, the
 * input reported on each output and the switch type. Lookups by number check the range first and
 * give null or 0 outside it. Records deleted or taken through their items also leave the port
 * table, while clearOutPortMap() empties the item map alone.
 */
#include "project/COutPutMgr.h"

#include "project/COutPutPort.h"
#include "project/CRecordMap.h"

#include <QSet>

using ModelTable::isPort;

COutPutMgr::COutPutMgr(QObject* parent)
    : QObject(parent)
{
    m_outPort.fill(nullptr);
    m_inputOfOutput.fill(0);
    m_screenItem.fill(nullptr);
    m_screenGraphicsItem.fill(nullptr);
}

COutPutMgr::~COutPutMgr() = default;

void COutPutMgr::setOutPort(COutPutPort* record)
{
    if (record && isPort(record->m_nPort))
        m_outPort[record->m_nPort] = record;
}

COutPutPort* COutPutMgr::outPort(int port) const
{
    return isPort(port) ? m_outPort[port] : nullptr;
}

void COutPutMgr::clearScreens()
{
    m_screenItem.fill(nullptr);
    m_screenGraphicsItem.fill(nullptr);
}

void COutPutMgr::setSwitchType(int type)
{
    if (type == m_nSwitchType)
        return;
    // Stored before the signal, so a receiver that reads the field finds the new type.
    m_nSwitchType = type;
    emit switchTypeChanged(type);
}

void COutPutMgr::setScreenItemAt(int port, CScreenItem* tile, QGraphicsItem* item)
{
    // Tile and item are written as a pair under one number, which outPortOfTile() relies on; a
    // null tile leaves both entries as they were.
    if (tile && isPort(port)) {
        m_screenItem[port] = tile;
        m_screenGraphicsItem[port] = item;
    }
}

CScreenItem* COutPutMgr::screenItem(int port) const
{
    return isPort(port) ? m_screenItem[port] : nullptr;
}

void COutPutMgr::setInputOfOutput(int input, int output)
{
    // Unlike in the monitor model, an input of 0 is stored here, so it resets the output's entry.
    if (input >= 0 && input <= ModelTable::kLastPort && isPort(output))
        m_inputOfOutput[output] = input;
}

int COutPutMgr::inputOfOutput(int output) const
{
    return isPort(output) ? m_inputOfOutput[output] : 0;
}

void COutPutMgr::setInputOfOutputAudio(int input, int output)
{
    setInputOfOutput(input, output);
}

int COutPutMgr::inputOfOutputAudio(int output) const
{
    return inputOfOutput(output);
}

COutPutPort* COutPutMgr::outPortOfItem(QGraphicsItem* item) const
{
    return RecordMap::get(m_ports, item);
}

COutPutPort* COutPutMgr::replaceOutPortOfItem(QGraphicsItem* item, COutPutPort* record)
{
    return RecordMap::set(m_ports, item, record);
}

void COutPutMgr::deleteOutPortOfItem(QGraphicsItem* item)
{
    COutPutPort* record = RecordMap::take(m_ports, item);
    if (!record)
        return;
    // The port table lets go of the record before the delete, or outPort() could return a dead
    // pointer.
    ModelTable::clearReferences(m_outPort, record);
    delete record;
}

COutPutPort* COutPutMgr::newOutPortForItem(QGraphicsItem* item)
{
    return RecordMap::create(m_ports, item);
}

// Gives one result per item, in the same order, and hands the records over undeleted. If A and B
// share a record and C has none, the result is the record, null, null; one record found for three
// items then leads to RecordMap::takeAll() instead of clear().
QList<COutPutPort*> COutPutMgr::takeOutPortsOfItems(const QList<QGraphicsItem*>& items)
{
    QList<COutPutPort*> records;
    records.reserve(items.size());
    QSet<const COutPutPort*> seen;
    for (QGraphicsItem* item : items) {
        COutPutPort* record = m_ports.value(item, nullptr);
        // A record shared by two items goes with the first.
        if (record && seen.contains(record))
            record = nullptr;
        if (record)
            seen.insert(record);
        records.append(record);
    }
    // Each item found with a record of its own, and as many as the map
    // holds: the items are the map's keys, and every entry goes.
    if (seen.size() == items.size() && m_ports.size() == items.size())
        m_ports.clear();
    else
        RecordMap::takeAll(m_ports, QSet<QGraphicsItem*>(items.cbegin(), items.cend()));
    // One walk over the table with a set lookup serves all the taken records, however many there
    // are.
    if (!seen.isEmpty())
        for (COutPutPort*& entry : m_outPort)
            if (entry && seen.contains(entry))
                entry = nullptr;
    return records;
}

void COutPutMgr::clearOutPortMap()
{
    m_ports.clear();
}

COutPutPort* COutPutMgr::outPortOfTile(int port) const
{
    CScreenItem* tile = screenItem(port);
    // A tile was found, so the port is known to be in range and may index the array directly.
    return tile ? outPortOfItem(m_screenGraphicsItem[port]) : nullptr;
}
