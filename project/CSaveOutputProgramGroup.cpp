/*
 * Keeps a set of partitions in two separate stores: the list m_children in registration order, and
 * the map m_childOfItem from tree item to partition. registerChild fills both and tells
 * g_saveOutputProgramMgr which group holds the item; unregistering empties both but leaves the
 * manager's entry. insert, newChild and removeItem change the map alone, so a partition can be in
 * one store and not in the other.
 */
#include "project/CSaveOutputProgramGroup.h"

#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"

#include <QHash>

CSaveOutputProgramGroup::CSaveOutputProgramGroup(QObject* parent)
    : QObject(parent)
{
}

CSaveOutputProgramGroup::~CSaveOutputProgramGroup() = default;

CSaveOutputProgramChild* CSaveOutputProgramGroup::insert(QTreeWidgetItem* item,
                                                         CSaveOutputProgramChild* child)
{
    return RecordMap::set(m_childOfItem, item, child);
}

CSaveOutputProgramChild* CSaveOutputProgramGroup::childOfItem(QTreeWidgetItem* item) const
{
    return RecordMap::get(m_childOfItem, item);
}

QTreeWidgetItem* CSaveOutputProgramGroup::itemsOf(CSaveOutputProgramChild* child) const
{
    // A null search would otherwise match an item that is stored with a null partition.
    if (!child)
        return nullptr;
    // QMap::key walks in key order and yields the default (null) when absent.
    return m_childOfItem.key(child, nullptr);
}

int CSaveOutputProgramGroup::removeItem(QTreeWidgetItem* item)
{
    m_childOfItem.remove(item);
    return 0;
}

CSaveOutputProgramChild* CSaveOutputProgramGroup::newChild(QTreeWidgetItem* item)
{
    return RecordMap::create(m_childOfItem, item);
}

void CSaveOutputProgramGroup::registerChild(QTreeWidgetItem* item, CSaveOutputProgramChild* child)
{
    m_children.append(child);
    insert(item, child);
    // Without a manager the partition is still registered in this group.
    if (g_saveOutputProgramMgr)
        g_saveOutputProgramMgr->insertGroup(item, this);
}

// The map entry goes by item and the list entry by partition, with no check that they belong
// together: the caller passes the item the partition is stored under.
void CSaveOutputProgramGroup::unregisterChild(QTreeWidgetItem* item, CSaveOutputProgramChild* child)
{
    removeItem(item);
    m_children.removeOne(child);
}

QList<QTreeWidgetItem*> CSaveOutputProgramGroup::unregisterChildren(const QList<CSaveOutputProgramChild*>& children)
{
    const QList<CSaveOutputProgramChild*> dropped = children;  // the caller may pass m_children itself
    // The map turned round once, in place of an itemsOf search for each partition. The first item
    // met wins, and the map runs in key order, so the result agrees with itemsOf.
    QHash<CSaveOutputProgramChild*, QTreeWidgetItem*> itemOf;
    for (auto it = m_childOfItem.cbegin(); it != m_childOfItem.cend(); ++it)
        if (it.value() && !itemOf.contains(it.value()))
            itemOf.insert(it.value(), it.key());
    QList<QTreeWidgetItem*> items;
    items.reserve(dropped.size());
    QHash<CSaveOutputProgramChild*, int> pending;  // first occurrences still to leave m_children
    for (CSaveOutputProgramChild* child : dropped) {
        // take removes the entry, so a partition given twice yields its item the first time and
        // null the second.
        QTreeWidgetItem* item = child ? itemOf.take(child) : nullptr;
        items.append(item);
        m_childOfItem.remove(item);
        ++pending[child];
    }
    QList<CSaveOutputProgramChild*> kept;
    kept.reserve(m_children.size());
    // Drops as many occurrences of each partition as were asked for, from the front, and keeps the
    // order of the rest. With m_children A, B, A, C and A, C to drop, the first A and C go and B,
    // A stay.
    for (CSaveOutputProgramChild* child : qAsConst(m_children)) {
        auto it = pending.find(child);
        if (it != pending.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        kept.append(child);
    }
    m_children = kept;
    return items;
}

CSaveOutputProgramChild* CSaveOutputProgramGroup::childNamed(const QString& name) const
{
    for (CSaveOutputProgramChild* child : m_children)
        if (child && child->m_strName == name)
            return child;
    return nullptr;
}

void CSaveOutputProgramGroup::recolour(CSaveOutputProgramChild* child, const QColor& color,
                                       const std::function<bool(int output)>& shown)
{
    // The stored row keeps its colour: only the partition and its records
    // change.
    if (!child)
        return;
    child->m_color = color;
    for (int port : qAsConst(child->m_outputs)) {
        // A refused output's record keeps its old colour, though the partition itself already has
        // the new one.
        if (shown && !shown(port))
            continue;
        if (COutPutPort* rec = g_outPutMgr->outPort(port))
            rec->m_color = color;
    }
    // Comes after the records are changed, so that listeners read the new colours; sent even when
    // the colour is the same as before.
    emit colourChanged(child);
}
