/*
 * Keeps the input records of one group in a map keyed by tree item and searches them by name or
 * number. Records enter through newPort or setPort, and only removePort and clear give up their
 * memory.
 */
#include "project/CInputGroup.h"

#include <QSet>

#include "project/CInputPort.h"
#include "project/CRecordMap.h"

CInputGroup::CInputGroup(QObject* parent)
    : QObject(parent)
{
}

CInputGroup::~CInputGroup() = default;

CInputPort* CInputGroup::port(QTreeWidgetItem* item) const
{
    return RecordMap::get(m_ports, item);
}

CInputPort* CInputGroup::setPort(QTreeWidgetItem* item, CInputPort* record)
{
    return RecordMap::set(m_ports, item, record);
}

CInputPort* CInputGroup::newPort(QTreeWidgetItem* item, int portNumber)
{
    // Has no QObject parent, so Qt never deletes it with the group.
    auto* record = new CInputPort(nullptr);
    // The name is taken from the group, so m_strPendingName must be set before the call.
    record->m_strName = m_strPendingName;
    record->m_nPort = portNumber;
    setPort(item, record);
    return record;
}

CInputPort* CInputGroup::modifyPort(const QString& name, int portNumber, QTreeWidgetItem* item)
{
    CInputPort* record = port(item);
    if (record) {
        record->m_strName = name;
        record->m_nPort = portNumber;
    }
    return record;
}

void CInputGroup::removePort(QTreeWidgetItem* item)
{
    RecordMap::destroy(m_ports, item);
}

void CInputGroup::clear()
{
    // A record stored under two items is deleted once.
    QSet<CInputPort*> records;
    for (CInputPort* record : qAsConst(m_ports))
        records.insert(record);
    // Emptied before the deletion, so the map holds no dangling pointer at any time.
    m_ports.clear();
    qDeleteAll(records);
}

CInputPort* CInputGroup::findPortByName(const QString& name) const
{
    // The map sorts by item pointer, so among equal names the first found need not be the oldest.
    for (CInputPort* record : m_ports) {
        if (record && record->m_strName == name)
            return record;
    }
    return nullptr;
}

CInputPort* CInputGroup::findPortByNumber(int portNumber) const
{
    for (CInputPort* record : m_ports) {
        if (record && record->m_nPort == portNumber)
            return record;
    }
    return nullptr;
}
