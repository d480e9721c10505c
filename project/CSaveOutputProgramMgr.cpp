/*
 * Records which group holds each partition tree item, beside the naming dialog's lists. Items
 * enter through insertGroup and leave one by one through removeItemNamed, which can also delete
 * their group, or all together through clear. The values by port and by name are stores of their
 * own; only renameName changes m_names and m_valueOfName together.
 */
#include "project/CSaveOutputProgramMgr.h"

#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"

namespace {
// Guards the index into m_portValues: with 1001 entries, 1000 is the last valid one.
bool isValuePort(int port)
{
    return port >= CSaveOutputProgramMgr::kFirstValuePort
        && port <= CSaveOutputProgramMgr::kLastValuePort;
}
} // namespace

CSaveOutputProgramMgr::CSaveOutputProgramMgr(QObject* parent)
    : QObject(parent)
{
    m_portValues.fill(0);
}

CSaveOutputProgramMgr::~CSaveOutputProgramMgr() = default;

CSaveOutputProgramGroup* CSaveOutputProgramMgr::insertGroup(QTreeWidgetItem* item,
                                                            CSaveOutputProgramGroup* group)
{
    // Stays set from the first call on; clear() does not reset it.
    m_bItemMade = true;
    return RecordMap::set(m_groupOfItem, item, group);
}

CSaveOutputProgramGroup* CSaveOutputProgramMgr::groupOf(QTreeWidgetItem* item) const
{
    return RecordMap::get(m_groupOfItem, item);
}

CSaveOutputProgramGroup* CSaveOutputProgramMgr::newGroup(QTreeWidgetItem* item)
{
    return RecordMap::create(m_groupOfItem, item);
}

int CSaveOutputProgramMgr::valueAt(int port) const
{
    return isValuePort(port) ? m_portValues[port] : 0;
}

int CSaveOutputProgramMgr::setValueAt(int value, int port)
{
    // As 0 is refused, a stored value can be replaced but not cleared here: after 7 for port 5, a
    // call with 0 returns 0 and leaves the 7.
    if (value == 0 || !isValuePort(port))
        return 0;
    m_portValues[port] = value;
    return value;
}

int CSaveOutputProgramMgr::valueOfName(const QString& name) const
{
    return m_valueOfName.value(name, 0);
}

int CSaveOutputProgramMgr::setValueOfName(const QString& name, int value)
{
    const int previous = m_valueOfName.value(name, 0);
    m_valueOfName.insert(name, value);
    return previous;
}

void CSaveOutputProgramMgr::renameName(const QString& oldName, const QString& newName, int value)
{
    const int index = m_names.indexOf(oldName);
    if (index >= 0)
        m_names[index] = newName;
    // Remove first, so that renaming a name to itself keeps its entry.
    m_valueOfName.remove(oldName);
    // Written even when the old name was in neither store, and over any value the new name already
    // had.
    m_valueOfName.insert(newName, value);
}

void CSaveOutputProgramMgr::removeItemNamed(QTreeWidgetItem* item, const QString& text)
{
    if (!item)
        return;
    m_names.removeOne(text);
    CSaveOutputProgramGroup* group = m_groupOfItem.value(item, nullptr);
    m_groupOfItem.remove(item);
    if (!group || group == g_saveOutputProgramGroup)
        return;
    // The group may be stored under other items too; those entries must go before the delete, or
    // they would point to freed memory.
    RecordMap::forget(m_groupOfItem, group);
    delete group;
}

// The port values, m_names, m_items and m_wallPorts keep their contents.
void CSaveOutputProgramMgr::clear()
{
    m_strLastName.clear();
    m_valueOfName.clear();
    m_groupOfItem.clear();
}

void CSaveOutputProgramMgr::reserved1(int, int) {}
void CSaveOutputProgramMgr::reserved2(int) {}
void CSaveOutputProgramMgr::reserved3(int) {}
void CSaveOutputProgramMgr::reserved4(int) {}
