/*
 * Holds the input model as groups of records, plus a table that finds a record directly by its
 * port number. A change looks up the group, takes the old record out of the table, lets the group
 * alter or delete it, enters the new state and then announces. The table does not own its
 * pointers, so it has to be cleared before a record is deleted. Announcements pass through one
 * place, where a living Changes object can hold them back and merge them into one signal.
 */
#include "project/CInputMgr.h"

#include <QDebug>

#include "project/CInputGroup.h"
#include "project/CInputPort.h"
#include "project/CRecordMap.h"

CInputMgr::CInputMgr(QObject* parent)
    : QObject(parent)
{
    m_inputPort.fill(nullptr);
}

CInputMgr::~CInputMgr()
{
    qDebug() << "port";
}

CInputMgr::Changes::Changes(CInputMgr* mgr) : m_pMgr(mgr)
{
    // Counts rather than sets a flag, so Changes objects can be nested; the manager must outlive
    // them.
    ++m_pMgr->m_nChangesHeld;
}

CInputMgr::Changes::~Changes()
{
    // The count drops first, whatever follows. With two nested objects the inner one goes from 2
    // to 1 and stays silent; the outer one reaches 0 and emits, but only if something changed
    // meanwhile.
    if (--m_pMgr->m_nChangesHeld > 0 || !m_pMgr->m_bChangedWhileHeld)
        return;
    // Reset before the signal, so a slot that opens its own Changes starts with a clean flag.
    m_pMgr->m_bChangedWhileHeld = false;
    emit m_pMgr->inputNamesChanged();
}

void CInputMgr::announce()
{
    if (m_nChangesHeld > 0)
        m_bChangedWhileHeld = true;
    else
        emit inputNamesChanged();
}

CInputGroup* CInputMgr::newGroup(QTreeWidgetItem* groupItem, const QString& name)
{
    CInputGroup* group = RecordMap::create(m_groups, groupItem);
    group->m_strName = name;
    announce();
    return group;
}

void CInputMgr::newShutInputGroup(QTreeWidgetItem* groupItem)
{
    newGroup(groupItem, QStringLiteral("shutInput"));
}

CInputGroup* CInputMgr::group(QTreeWidgetItem* groupItem) const
{
    return RecordMap::get(m_groups, groupItem);
}

CInputPort* CInputMgr::port(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem) const
{
    CInputGroup* g = group(groupItem);
    return g ? g->port(inputItem) : nullptr;
}

CInputPort* CInputMgr::inputPort(int portNumber) const
{
    // The range test guards the array access, since the number may come from anywhere.
    return ModelTable::isInputIndex(portNumber) ? m_inputPort[portNumber] : nullptr;
}

void CInputMgr::addPort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem,
                        const QString& name, int portNumber)
{
    CInputGroup* g = group(groupItem);
    if (!g)
        return;
    // Fetched before newPort, which overwrites the map entry and would lose the old pointer.
    CInputPort* previous = g->port(inputItem);
    // newPort reads the name from here, so this must come first.
    g->m_strPendingName = name;
    CInputPort* record = g->newPort(inputItem, portNumber);
    // The group owns its records: one that the new record displaced from the
    // map would be unreachable, so it leaves the table and is deleted (unless
    // the group still holds it under another item).
    if (previous && previous != record) {
        const auto held = g->m_ports.values();
        if (!held.contains(previous)) {
            forgetInTable(previous);
            delete previous;
        }
    }
    // Replaces whatever the table had at that number, so of two records with the same port the one
    // entered last is found by inputPort.
    enterInTable(record);
    announce();
}

QString CInputMgr::modifyPort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem,
                              const QString& name, int portNumber)
{
    CInputGroup* g = group(groupItem);
    CInputPort* record = g ? g->port(inputItem) : nullptr;
    if (!record)
        return name;
    // Done before the number changes, because enterInTable writes only the new slot. Going from 5
    // to 9 empties slot 5 and fills slot 9; going from 5 to 2000 empties slot 5 and leaves the
    // record reachable only through its group.
    forgetInTable(record);
    g->modifyPort(name, portNumber, inputItem);
    enterInTable(record);
    announce();
    // The name comes back unchanged whether or not a record was found, so the result does not tell
    // success.
    return name;
}

void CInputMgr::removePort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem)
{
    CInputGroup* g = group(groupItem);
    CInputPort* record = g ? g->port(inputItem) : nullptr;
    if (!record)
        return;
    // Must precede the removal, which deletes the record and would leave the table pointing at
    // freed memory.
    forgetInTable(record);
    g->removePort(inputItem);
    announce();
}

void CInputMgr::removeGroup(QTreeWidgetItem* groupItem, const QList<QTreeWidgetItem*>& inputItems)
{
    CInputGroup* g = group(groupItem);
    if (!g)
        return;
    for (QTreeWidgetItem* item : inputItems)
        forgetInTable(g->port(item));
    // Also the records of items the caller did not list: clear deletes them all.
    for (CInputPort* record : qAsConst(g->m_ports))
        forgetInTable(record);
    // Safe for the table only after the loops above have removed its pointers to these records.
    g->clear();
    m_groups.remove(groupItem);
    // Other entries can refer to the group only after setGroup; the scan
    // costs as much as all groups, so it runs only then.
    if (m_bGroupsShared)
        RecordMap::forget(m_groups, g);
    delete g;
    announce();
}

QString CInputMgr::renameGroup(QTreeWidgetItem* groupItem, const QString& name)
{
    if (CInputGroup* g = group(groupItem)) {
        g->m_strName = name;
        announce();
    }
    return name;
}

QStringList CInputMgr::groupNames() const
{
    QStringList names;
    for (CInputGroup* g : m_groups) {
        if (g)
            names.append(g->m_strName);
    }
    return names;
}

bool CInputMgr::hasGroup(const QString& name) const
{
    for (CInputGroup* g : m_groups) {
        if (g && g->m_strName == name)
            return true;
    }
    return false;
}

CInputPort* CInputMgr::findPortByName(const QString& name) const
{
    // Walks the groups instead of the table, so it also finds records whose number lies outside
    // the table.
    for (CInputGroup* g : m_groups) {
        if (CInputPort* record = g ? g->findPortByName(name) : nullptr)
            return record;
    }
    return nullptr;
}

CInputPort* CInputMgr::findPortByNumber(int portNumber) const
{
    for (CInputGroup* g : m_groups) {
        if (CInputPort* record = g ? g->findPortByNumber(portNumber) : nullptr)
            return record;
    }
    return nullptr;
}

QString CInputMgr::groupPendingName(QTreeWidgetItem* groupItem) const
{
    CInputGroup* g = group(groupItem);
    return g ? g->m_strPendingName : QString();
}

CInputPort* CInputMgr::portIfGroup(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem) const
{
    return port(groupItem, inputItem);
}

CInputGroup* CInputMgr::setGroup(QTreeWidgetItem* groupItem, CInputGroup* group)
{
    // Storing null shares nothing and leaves the flag alone. Once set, it stays set, and
    // removeGroup then scans for further entries of the group it deletes.
    if (group)
        m_bGroupsShared = true;
    CInputGroup* before = RecordMap::set(m_groups, groupItem, group);
    announce();
    return before;
}

CInputPort* CInputMgr::findPortOfItem(QTreeWidgetItem* inputItem) const
{
    for (CInputGroup* g : m_groups) {
        if (CInputPort* record = g ? g->port(inputItem) : nullptr)
            return record;
    }
    return nullptr;
}

QTreeWidgetItem* CInputMgr::groupItemByName(const QString& name) const
{
    // Iterates with an iterator because the key, not the group, is the result.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        if (it.value() && it.value()->m_strName == name)
            return it.key();
    }
    return nullptr;
}

void CInputMgr::forgetInTable(const CInputPort* record)
{
    // Compares pointers rather than using the record's number, so it works even if the slot at
    // that number belongs to another record.
    ModelTable::clearReferences(m_inputPort, record);
}

void CInputMgr::enterInTable(CInputPort* record)
{
    // A number outside the table is no error: the record simply gets no entry.
    if (record && ModelTable::isInputIndex(record->m_nPort))
        m_inputPort[record->m_nPort] = record;
}
