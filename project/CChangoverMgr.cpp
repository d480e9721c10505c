/*
 * Keeps the case of each changeover tree item, passing lookups and changes to the RecordMap
 * functions, and frees the stored cases on destruction.
 */
#include "project/CChangoverMgr.h"

#include "project/CChangoverCase.h"
#include "project/CRecordMap.h"

CChangoverMgr::CChangoverMgr(QObject* parent)
    : QObject(parent)
{
}

CChangoverMgr::~CChangoverMgr()
{
    // Deleting a case also runs its destructor, which frees its records.
    RecordMap::destroyAll(m_cases);
}

CChangoverCase* CChangoverMgr::caseFor(QTreeWidgetItem* item) const { return RecordMap::get(m_cases, item); }
CChangoverCase* CChangoverMgr::setCase(QTreeWidgetItem* item, CChangoverCase* changeover) { return RecordMap::set(m_cases, item, changeover); }
CChangoverCase* CChangoverMgr::newCase(QTreeWidgetItem* item) { return RecordMap::create(m_cases, item); }
void CChangoverMgr::deleteCase(QTreeWidgetItem* item) { RecordMap::destroy(m_cases, item); }
