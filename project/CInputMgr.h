#ifndef CINPUTMGR_H
#define CINPUTMGR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

#include "project/CModelTable.h"

class CInputGroup;
class CInputPort;
class QTreeWidgetItem;

// The input model, one instance g_inputMgr: input groups by their
// tree items, the input tree's item list and port/item maps (maintained by the
// input tree), the input card types and a table of 1024 CInputPort pointers by
// input port number 0 to 1023 (maintained only by the operations below). Tree
// items are identities only. Never deleted in the program. Every operation
// that changes a group or a record announces it (inputNamesChanged).
class CInputMgr : public QObject
{
    Q_OBJECT

public:
    // While one lives, the changes of the model are announced once, at the
    // end of the outermost (a load or a clear of the whole tree).
    class Changes
    {
    public:
        explicit Changes(CInputMgr* mgr);
        ~Changes();
        Changes(const Changes&) = delete;
        Changes& operator=(const Changes&) = delete;

    private:
        CInputMgr* m_pMgr;
    };

    explicit CInputMgr(QObject* parent = nullptr);
    // Writes "port" to the debug output and releases the containers without
    // deleting groups or records.
    ~CInputMgr() override;

    // Creates a group with that name, stores it under the group item and
    // returns it (a group stored there before is replaced, not deleted).
    CInputGroup* newGroup(QTreeWidgetItem* groupItem, const QString& name);
    // Creates the group named "shutInput" under the item (the tree's top item).
    void newShutInputGroup(QTreeWidgetItem* groupItem);
    // The group stored under the item; null when none.
    CInputGroup* group(QTreeWidgetItem* groupItem) const;
    // The record of the input item within the group of the group item; null
    // when either item is not registered.
    CInputPort* port(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem) const;
    // The table entry at a number 0 to 1023; null for any other number.
    CInputPort* inputPort(int portNumber) const;

    // Sets the group's pending name, has the group create the record under the
    // input item and stores it in the table at the number (when 0 to 1023).
    // Nothing when the group item is not registered. A record that the group
    // held under the input item before is taken out of the table and deleted.
    void addPort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem,
                 const QString& name, int portNumber);
    // Clears the table entry of the record, sets its name and number and
    // stores it at the new number (when 0 to 1023); returns the name. Nothing
    // changes when either item is not registered.
    QString modifyPort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem,
                       const QString& name, int portNumber);
    // Clears the table entry of the record, removes it from its group and
    // deletes it; nothing when either item is not registered.
    void removePort(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem);
    // Clears the table entries of the group's records (the listed input items'
    // and any other), deletes all its records, removes the group from m_groups
    // and deletes it. Nothing when the group item is not registered.
    void removeGroup(QTreeWidgetItem* groupItem, const QList<QTreeWidgetItem*>& inputItems);
    // Sets the group's name; returns the name.
    QString renameGroup(QTreeWidgetItem* groupItem, const QString& name);

    // Names of all groups in the order of m_groups, "shutInput" included.
    QStringList groupNames() const;
    // Some group has exactly that name (case-sensitive).
    bool hasGroup(const QString& name) const;
    // First record with exactly that name / number, searching the groups in
    // the order of m_groups and each group in map order (not the table).
    CInputPort* findPortByName(const QString& name) const;
    CInputPort* findPortByNumber(int portNumber) const;

    // Operations that no part of the system calls.
    // The pending name of the group of the item; empty when none.
    QString groupPendingName(QTreeWidgetItem* groupItem) const;
    // As port.
    CInputPort* portIfGroup(QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem) const;
    // Stores the group under the item; returns the group stored there before.
    // Announced as a change, as the operations above.
    CInputGroup* setGroup(QTreeWidgetItem* groupItem, CInputGroup* group);
    // The record of an input item, searched in every group; null when none.
    CInputPort* findPortOfItem(QTreeWidgetItem* inputItem) const;
    // The tree item of the first group with that name; null when none.
    QTreeWidgetItem* groupItemByName(const QString& name) const;

    // Whoever rebuilt m_inCardTypes from a card list tells the views.
    void announceInCardTypesChanged() { emit inCardTypesChanged(); }

    QList<int> m_inCardTypes;                       // input card type per card of eight ports
    QList<QTreeWidgetItem*> m_items;                // group and input items, creation order (input tree)
    QMap<QTreeWidgetItem*, CInputGroup*> m_groups;  // groups by tree item; owned
    QMap<int, QTreeWidgetItem*> m_itemOfPort;       // input port number to item (input tree)
    QMap<QTreeWidgetItem*, int> m_portOfItem;       // item to input port number (input tree)
    // Record at each input port number 0 to 1023; null where none.
    std::array<CInputPort*, ModelTable::kInputTableSize> m_inputPort {};

signals:
    // m_inCardTypes was rebuilt from a card list.
    void inCardTypesChanged();
    // An input or a group was added, renamed, renumbered or removed (one at
    // a time or a whole tree at once): what shows an input's name by its
    // number shows it again.
    void inputNamesChanged();

private:
    // Emits inputNamesChanged, or keeps it for the end of the Changes held.
    void announce();
    int m_nChangesHeld = 0;
    bool m_bChangedWhileHeld = false;
    // Set once setGroup has stored a group: it may then be under two items.
    bool m_bGroupsShared = false;
    // Sets every table entry that points at the record to null.
    void forgetInTable(const CInputPort* record);
    // Stores the record in the table at its number when that is 0 to 1023.
    void enterInTable(CInputPort* record);
};

#endif
