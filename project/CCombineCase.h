#ifndef CCOMBINECASE_H
#define CCOMBINECASE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class CInputPort;
class CMonitorPort;
class COutPutPort;
class CSaveOutputProgramGroup;
class QGraphicsItem;
class QTreeWidgetItem;

// One mode: its name, which keys its rows in the four mode
// tables, and in-memory copies of the wall's outputs, monitor windows,
// partitions, inputs and routing taken when the mode is saved. Items are
// identities only.
//
// Ownership: the records that the new... operations create (without a
// parent) are the mode's: the delete... operations and dropOwnedRecords
// delete them, and so does the mode's end; a record replaced in a map stays
// the mode's until then.
// m_outPorts may also hold records that g_outPutMgr owns (the wall's scene
// load stores them with setOutPort); those are never deleted here, and
// deleteOutPort merely forgets them.
class CCombineCase : public QObject
{
    Q_OBJECT

public:
    explicit CCombineCase(QObject* parent = nullptr);
    ~CCombineCase() override;

    // Each record map has the same four operations (CRecordMap.h):
    // get: the record under the key, or null (adds nothing);
    // set: stores the record, returns the previous one (not deleted) or null;
    // delete: removes the entry under the key and every entry that referred
    //         to its record, and deletes the record when the mode made it
    //         (a record of others is only forgotten); nothing when the key
    //         has no entry;
    // new: creates a record (no parent, constructor defaults), stores it
    //      (replacing without deleting) and returns it.
    COutPutPort* outPort(QGraphicsItem* item) const;
    COutPutPort* setOutPort(QGraphicsItem* item, COutPutPort* record);
    void deleteOutPort(QGraphicsItem* item);
    // Forgets every wall entry (deleting the records the mode owns).
    void forgetOutPorts();
    COutPutPort* newOutPort(QGraphicsItem* item);

    CMonitorPort* monitorPort(QGraphicsItem* item) const;
    CMonitorPort* setMonitorPort(QGraphicsItem* item, CMonitorPort* record);
    void deleteMonitorPort(QGraphicsItem* item);
    CMonitorPort* newMonitorPort(QGraphicsItem* item);

    CSaveOutputProgramGroup* programGroup(QTreeWidgetItem* item) const;
    CSaveOutputProgramGroup* setProgramGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group);
    void deleteProgramGroup(QTreeWidgetItem* item);
    // deleteProgramGroup for each of the items, in passes linear in the
    // map and the owned records.
    void deleteProgramGroups(const QSet<QTreeWidgetItem*>& items);
    CSaveOutputProgramGroup* newProgramGroup(QTreeWidgetItem* item);

    CInputPort* inputPort(QTreeWidgetItem* item) const;
    CInputPort* setInputPort(QTreeWidgetItem* item, CInputPort* record);
    void deleteInputPort(QTreeWidgetItem* item);
    CInputPort* newInputPort(QTreeWidgetItem* item);

    // Deletes every record the mode made (and their entries); the records of
    // others stay. A save calls it before it takes a new snapshot.
    void dropOwnedRecords();

    // When both numbers are 1 to 999, stores the input under the output in
    // m_routing (replacing any previous value); otherwise nothing.
    void setInputOfOutput(int input, int output);
    // The input stored under an output 1 to 999, 0 when none; 0 for any other
    // number. Adds nothing to the map.
    int inputOfOutput(int output) const;

    QString m_strName;  // the mode's name: its tree item's text and its rows' key
    // ESwitchType at the last wall save. Before the first save (and for a mode
    // loaded from the database) it is 0, which sends nothing.
    int m_nSwitchType = 0;
    QList<QGraphicsItem*> m_outputItems;     // wall items at the last wall save, ascending stacking order
    QList<QGraphicsItem*> m_monitorItems;    // strip items at the last monitor save, descending order
    QList<QTreeWidgetItem*> m_partitionItems; // partition items at the last partition save
    QList<QTreeWidgetItem*> m_inputItems;    // copy of CInputMgr::m_items (input snapshot)
    QList<int> m_outputPorts;                // output ports at the last wall save, order of m_outputItems
    QMap<QGraphicsItem*, COutPutPort*> m_outPorts;        // output record per wall item
    QMap<QGraphicsItem*, CMonitorPort*> m_monitorPorts;   // monitor record per strip item
    QMap<QTreeWidgetItem*, CSaveOutputProgramGroup*> m_programGroups; // partition group per partition item
    QMap<QTreeWidgetItem*, CInputPort*> m_inputPorts;     // input record per input item
    QMap<int, int> m_routing;                             // output port to input port, both 1 to 999

private:
    template <typename R>
    R* adopt(R* record);
    // The delete operations: removes the key's entry and every entry naming
    // the same record, and deletes the record only when the mode made it.
    template <typename K, typename R>
    void release(QMap<K, R*>& map, K key);
    template <typename K, typename R>
    void releaseAll(QMap<K, R*>& map, const QSet<K>& keys);
    // Deletes the records of gone that the mode owns, once each.
    void deleteOwned(const QSet<const QObject*>& gone);

    QList<QPointer<QObject>> m_owned;  // the records the new... operations made
};

#endif
