#ifndef CCHANGOVERCASE_H
#define CCHANGOVERCASE_H

#include <QList>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>

#include <array>

#include "project/CModelTable.h"

class CInputPort;
class CMonitorPort;
class COutPutPort;
class CSaveOutputProgramGroup;
class QGraphicsItem;
class QTreeWidgetItem;

// One changeover: a snapshot of the wall's output records with
// the routing of their outputs (an output-to-input table) and the switch type.
// The case owns every record stored in its four maps: the delete operations
// and the destructor free them, each record once. A record that new or set
// replaces leaves the map without being deleted; whoever replaced it owns it.
class CChangoverCase : public QObject
{
    Q_OBJECT

public:
    // Fields as below; all 1000 routing entries 0.
    explicit CChangoverCase(QObject* parent = nullptr);
    // Deletes every record of the four maps (one stored under several keys once).
    ~CChangoverCase() override;

    // Routing entry of the output = the input, when both are 1 to 999;
    // otherwise nothing (an input of 0 leaves the entry unchanged).
    void setInputOfOutput(int input, int output);
    // Routing entry of an output 1 to 999; 0 for any other value.
    int inputOfOutput(int output) const;

    // Each record map has the same four operations (CRecordMap.h):
    // get: the object under the key, or null (adds nothing);
    // set: stores the object, returns the previous one (not deleted) or null;
    // delete: deletes the object under the key; afterwards no entry refers to it;
    // new: creates an object (no parent, constructor defaults), stores it
    //      (replacing without deleting) and returns it.
    COutPutPort* outPort(QGraphicsItem* item) const;
    COutPutPort* setOutPort(QGraphicsItem* item, COutPutPort* record);
    void deleteOutPort(QGraphicsItem* item);
    COutPutPort* newOutPort(QGraphicsItem* item);

    CMonitorPort* monitorPort(QGraphicsItem* item) const;
    CMonitorPort* setMonitorPort(QGraphicsItem* item, CMonitorPort* record);
    void deleteMonitorPort(QGraphicsItem* item);
    CMonitorPort* newMonitorPort(QGraphicsItem* item);

    CSaveOutputProgramGroup* programGroup(QTreeWidgetItem* item) const;
    CSaveOutputProgramGroup* setProgramGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group);
    void deleteProgramGroup(QTreeWidgetItem* item);
    // deleteProgramGroup for each of the items, in one pass.
    void deleteProgramGroups(const QSet<QTreeWidgetItem*>& items);
    CSaveOutputProgramGroup* newProgramGroup(QTreeWidgetItem* item);

    CInputPort* inputPort(QTreeWidgetItem* item) const;
    CInputPort* setInputPort(QTreeWidgetItem* item, CInputPort* record);
    void deleteInputPort(QTreeWidgetItem* item);
    CInputPort* newInputPort(QTreeWidgetItem* item);

    QString m_strName; // nothing sets it: a changeover's name is its tree item's text
    int m_nType = 0;   // ESwitchType captured with the routing
    // Input for each output port 1 to 999, 0 for none; entry 0 stays 0.
    std::array<int, ModelTable::kPortTableSize> m_inputOfOutput {};
    QList<QGraphicsItem*> m_outputItems;      // wall items captured (keys of m_outPorts)
    QList<QGraphicsItem*> m_monitorItems;     // window items captured (keys of m_monitorPorts)
    QList<QTreeWidgetItem*> m_partitionItems; // partition items captured (keys of m_programGroups)
    QList<QTreeWidgetItem*> m_inputItems;     // input group items captured (their children key m_inputPorts)
    QList<int> m_outputPorts;                 // output ports captured; the first selects the input sent
    QMap<QGraphicsItem*, COutPutPort*> m_outPorts;
    QMap<QGraphicsItem*, CMonitorPort*> m_monitorPorts;
    QMap<QTreeWidgetItem*, CSaveOutputProgramGroup*> m_programGroups;
    QMap<QTreeWidgetItem*, CInputPort*> m_inputPorts;
};

#endif
