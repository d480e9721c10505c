#ifndef CINPUTGROUP_H
#define CINPUTGROUP_H

#include <QMap>
#include <QObject>
#include <QString>

class CInputPort;
class QTreeWidgetItem;

// One group of inputs: its name and its inputs by their tree
// items. The group owns its records; its destructor does not delete them
// (clear does). Tree items are identities only.
class CInputGroup : public QObject
{
    Q_OBJECT

public:
    explicit CInputGroup(QObject* parent = nullptr);
    // Releases the map; does not delete the records (call clear first).
    ~CInputGroup() override;

    // The record stored under the input item; null when none.
    CInputPort* port(QTreeWidgetItem* item) const;
    // Stores the record under the item; returns the record stored there
    // before (null when none), which is not deleted.
    CInputPort* setPort(QTreeWidgetItem* item, CInputPort* record);
    // Creates a record named m_strPendingName with that number, stores it under
    // the item through setPort and returns it. A record that was stored under
    // the item before is not deleted here (CInputMgr::addPort disposes of it).
    CInputPort* newPort(QTreeWidgetItem* item, int portNumber);
    // Sets name and number of the record of the item; returns the record
    // (null, and nothing changes, when the item has none).
    CInputPort* modifyPort(const QString& name, int portNumber, QTreeWidgetItem* item);
    // Removes the record of the item from the map (and any other entry that
    // refers to it) and deletes it.
    void removePort(QTreeWidgetItem* item);
    // Deletes every record and empties the map.
    void clear();
    // First record with exactly that name / number, in map order; null when none.
    CInputPort* findPortByName(const QString& name) const;
    CInputPort* findPortByNumber(int portNumber) const;

    QString m_strName;                        // group name ("shutInput" for the top item)
    QMap<QTreeWidgetItem*, CInputPort*> m_ports; // the group's inputs by tree item
    QString m_strPendingName;                 // name of the next record newPort creates
};

#endif
