/*
 * Keeps one mode's records in four maps keyed by item pointers and notes separately, in m_owned,
 * which records the mode itself created. The new... calls store a record through RecordMap and
 * adopt it, while the set... calls only store it. The delete paths take entries out of the maps
 * first and then delete just the records found in m_owned, so a record handed in from outside
 * survives. What no delete path reached goes with the destructor. The routing map holds plain port
 * numbers and shares nothing with the records.
 */
#include "project/CCombineCase.h"

#include "project/CInputPort.h"
#include "project/CModelTable.h"
#include "project/CMonitorPort.h"
#include "project/COutPutPort.h"
#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramGroup.h"

#include <QSet>

CCombineCase::CCombineCase(QObject* parent)
    : QObject(parent)
{
}

CCombineCase::~CCombineCase()
{
    // A QPointer turns null once its object is deleted elsewhere, so such a record is not deleted
    // a second time here.
    for (const QPointer<QObject>& record : qAsConst(m_owned))
        delete record.data();
}

template <typename R>
R* CCombineCase::adopt(R* record)
{
    // Only the address is noted, so replacing the record in its map later does not end the
    // ownership.
    m_owned.append(record);
    return record;
}

namespace {

// Removes the entries of the records the mode owns.
template <typename K, typename R>
void dropOwned(QMap<K, R*>& map, const QSet<const QObject*>& owned)
{
    for (auto it = map.begin(); it != map.end();) {
        if (owned.contains(it.value()))
            it = map.erase(it);
        else
            ++it;
    }
}

} // namespace

template <typename K, typename R>
void CCombineCase::release(QMap<K, R*>& map, K key)
{
    R* record = RecordMap::take(map, key);
    if (!record)
        return;
    // A record of others (the wall's, stored by set...) is only forgotten.
    bool owned = false;
    // Each call walks the whole owned list, which is why removing many keys goes through
    // releaseAll instead of repeated calls.
    for (auto it = m_owned.begin(); it != m_owned.end();) {
        if (it->data() == record) {
            owned = true;
            it = m_owned.erase(it);
        } else {
            ++it;
        }
    }
    if (owned)
        delete record;
}

template <typename K, typename R>
void CCombineCase::releaseAll(QMap<K, R*>& map, const QSet<K>& keys)
{
    const QSet<R*> records = RecordMap::takeAll(map, keys);
    QSet<const QObject*> gone;
    for (R* record : records)
        gone.insert(record);
    // The set may include records of others; deleteOwned picks out the mode's own.
    deleteOwned(gone);
}

void CCombineCase::deleteOwned(const QSet<const QObject*>& gone)
{
    if (gone.isEmpty())
        return;
    // The owned ones leave m_owned in one pass and are deleted once each.
    QSet<QObject*> owned;
    QList<QPointer<QObject>> kept;
    kept.reserve(m_owned.size());
    for (const QPointer<QObject>& record : qAsConst(m_owned)) {
        // Pointers that are already null land in kept and stay listed until dropOwnedRecords
        // clears the list.
        if (record && gone.contains(record.data()))
            owned.insert(record.data());
        else
            kept.append(record);
    }
    // The list is swapped before the deletion, so it never names a record that is being destroyed.
    m_owned.swap(kept);
    qDeleteAll(owned);
}

void CCombineCase::dropOwnedRecords()
{
    QSet<const QObject*> owned;
    for (const QPointer<QObject>& record : qAsConst(m_owned))
        if (record)
            owned.insert(record.data());
    // Entries must leave the maps before the records die, or the maps would keep dangling
    // pointers. After two newOutPort calls on one item the map names only the second record, but
    // m_owned names both, so the loop below deletes both.
    dropOwned(m_outPorts, owned);
    dropOwned(m_monitorPorts, owned);
    dropOwned(m_programGroups, owned);
    dropOwned(m_inputPorts, owned);
    // Also the records that were replaced in a map and kept.
    for (const QPointer<QObject>& record : qAsConst(m_owned))
        delete record.data();
    m_owned.clear();
}

COutPutPort* CCombineCase::outPort(QGraphicsItem* item) const { return RecordMap::get(m_outPorts, item); }
COutPutPort* CCombineCase::setOutPort(QGraphicsItem* item, COutPutPort* record) { return RecordMap::set(m_outPorts, item, record); }
void CCombineCase::deleteOutPort(QGraphicsItem* item) { release(m_outPorts, item); }
void CCombineCase::forgetOutPorts()
{
    // Every entry goes, so no key is looked up; the records are gathered
    // only when the mode owns any.
    QSet<const QObject*> gone;
    if (!m_owned.isEmpty()) {
        gone.reserve(m_outPorts.size());
        for (const COutPutPort* record : qAsConst(m_outPorts))
            if (record)
                gone.insert(record);
    }
    m_outPorts.clear();
    deleteOwned(gone);
}
COutPutPort* CCombineCase::newOutPort(QGraphicsItem* item) { return adopt(RecordMap::create(m_outPorts, item)); }

CMonitorPort* CCombineCase::monitorPort(QGraphicsItem* item) const { return RecordMap::get(m_monitorPorts, item); }
CMonitorPort* CCombineCase::setMonitorPort(QGraphicsItem* item, CMonitorPort* record) { return RecordMap::set(m_monitorPorts, item, record); }
void CCombineCase::deleteMonitorPort(QGraphicsItem* item) { release(m_monitorPorts, item); }
CMonitorPort* CCombineCase::newMonitorPort(QGraphicsItem* item) { return adopt(RecordMap::create(m_monitorPorts, item)); }

CSaveOutputProgramGroup* CCombineCase::programGroup(QTreeWidgetItem* item) const { return RecordMap::get(m_programGroups, item); }
CSaveOutputProgramGroup* CCombineCase::setProgramGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group) { return RecordMap::set(m_programGroups, item, group); }
void CCombineCase::deleteProgramGroup(QTreeWidgetItem* item) { release(m_programGroups, item); }
void CCombineCase::deleteProgramGroups(const QSet<QTreeWidgetItem*>& items) { releaseAll(m_programGroups, items); }
CSaveOutputProgramGroup* CCombineCase::newProgramGroup(QTreeWidgetItem* item) { return adopt(RecordMap::create(m_programGroups, item)); }

CInputPort* CCombineCase::inputPort(QTreeWidgetItem* item) const { return RecordMap::get(m_inputPorts, item); }
CInputPort* CCombineCase::setInputPort(QTreeWidgetItem* item, CInputPort* record) { return RecordMap::set(m_inputPorts, item, record); }
void CCombineCase::deleteInputPort(QTreeWidgetItem* item) { release(m_inputPorts, item); }
CInputPort* CCombineCase::newInputPort(QTreeWidgetItem* item) { return adopt(RecordMap::create(m_inputPorts, item)); }

void CCombineCase::setInputOfOutput(int input, int output)
{
    // After (5, 12), output 12 reads 5. A following (0, 12) is ignored and 12 still reads 5, so a
    // route can be changed here but not cleared.
    if (ModelTable::isPort(input) && ModelTable::isPort(output))
        m_routing.insert(output, input);
}

int CCombineCase::inputOfOutput(int output) const
{
    return ModelTable::isPort(output) ? m_routing.value(output, 0) : 0;
}
