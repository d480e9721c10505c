/*
 * Maps tree items to modes through RecordMap, and finds the current mode by asking a replaceable
 * source function for the item and looking that item up in the same map.
 */
#include "project/CCombineMgr.h"

#include "project/CCombineCase.h"
#include "project/CRecordMap.h"

CCombineMgr::CCombineMgr(QObject* parent)
    : QObject(parent)
{
}

CCombineMgr::~CCombineMgr() = default;

CCombineCase* CCombineMgr::caseFor(QTreeWidgetItem* item) const { return RecordMap::get(m_cases, item); }
CCombineCase* CCombineMgr::newCase(QTreeWidgetItem* item) { return RecordMap::create(m_cases, item); }
CCombineCase* CCombineMgr::setCase(QTreeWidgetItem* item, CCombineCase* mode) { return RecordMap::set(m_cases, item, mode); }
void CCombineMgr::deleteCase(QTreeWidgetItem* item) { RecordMap::destroy(m_cases, item); }

CCombineCase* CCombineMgr::currentCase() const
{
    // Calling an empty std::function throws, so an unset source counts as no current item.
    QTreeWidgetItem* item = m_currentItem ? m_currentItem() : nullptr;
    return item ? caseFor(item) : nullptr;
}

void CCombineMgr::setCurrentItemSource(std::function<QTreeWidgetItem*()> source)
{
    m_currentItem = std::move(source);
}
