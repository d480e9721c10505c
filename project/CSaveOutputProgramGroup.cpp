#include "project/CSaveOutputProgramGroup.h"

#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"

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
    if (g_saveOutputProgramMgr)
        g_saveOutputProgramMgr->insertGroup(item, this);
}

void CSaveOutputProgramGroup::unregisterChild(QTreeWidgetItem* item, CSaveOutputProgramChild* child)
{
    removeItem(item);
    m_children.removeOne(child);
}

CSaveOutputProgramChild* CSaveOutputProgramGroup::childNamed(const QString& name) const
{
    for (CSaveOutputProgramChild* child : m_children)
        if (child && child->m_strName == name)
            return child;
    return nullptr;
}
