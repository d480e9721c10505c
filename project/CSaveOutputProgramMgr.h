#ifndef CSAVEOUTPUTPROGRAMMGR_H
#define CSAVEOUTPUTPROGRAMMGR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

class CSaveOutputProgramGroup;
class QTreeWidgetItem;

// The output-programme manager, one instance
// g_saveOutputProgramMgr: the partition naming dialog's layout and lists, all
// partition tree items, the group that holds each item's partition, and two
// lookup tables that only operations nothing calls touch. Deletes no group
// except in removeItemName. Never deleted in the program.
class CSaveOutputProgramMgr : public QObject
{
    Q_OBJECT

public:
    // Ports accepted by valueAt / setValueAt: 1 to 1000 (1001 entries,
    // index 0 unused).
    static constexpr int kFirstValuePort = 1;
    static constexpr int kLastValuePort = 1000;

    explicit CSaveOutputProgramMgr(QObject* parent = nullptr);
    // Releases the maps, lists and string; deletes no group.
    ~CSaveOutputProgramMgr() override;

    // Stores the group under the item; returns the group stored there before, or null.
    CSaveOutputProgramGroup* insertGroup(QTreeWidgetItem* item, CSaveOutputProgramGroup* group);
    // The group stored under the item; null when none.
    CSaveOutputProgramGroup* groupOf(QTreeWidgetItem* item) const;
    // The m_portValues entry of a port 1 to 1000; 0 for any other number.
    int valueAt(int port) const;

    // Kept though nothing calls them:
    // Creates a group (no parent), stores it under the item (replacing any
    // entry without deleting it) and returns it.
    CSaveOutputProgramGroup* newGroup(QTreeWidgetItem* item);
    // Stores the value for a port 1 to 1000 and returns it; a value of 0 or a
    // port outside 1 to 1000 stores nothing and returns 0.
    int setValueAt(int value, int port);
    // The value stored for the name; 0 when none.
    int valueOfName(const QString& name) const;
    // Stores the value for the name; returns the value stored before (0 when
    // none).
    int setValueOfName(const QString& name, int value);
    // Replaces the first occurrence of the old name in m_names by the new one
    // (unchanged when absent), stores the value for the new name and removes
    // the old name's entry.
    void renameName(const QString& oldName, const QString& newName, int value);
    // Removes the first occurrence of the item's column-0 text from m_names,
    // deletes the group stored for the item and removes every m_groupOfItem
    // entry that referred to it. The partition registry
    // (g_saveOutputProgramGroup), which holds the partitions of many items, is
    // never deleted: only this item's entry is removed. Nothing for a null
    // item. The item's text is read where the tree item's type is known.
    template <class Item>
    void removeItemName(Item* item)
    {
        if (item)
            removeItemNamed(item, item->text(0));
    }
    void removeItemName(std::nullptr_t) {}
    // The same with the item's text given.
    void removeItemNamed(QTreeWidgetItem* item, const QString& text);
    // Empties m_strLastName, m_valueOfName and m_groupOfItem (groups are not
    // deleted).
    void clear();
    // Operations with empty bodies.
    void reserved1(int first, int second);
    void reserved2(int value);
    void reserved3(int value);
    void reserved4(int value);

    int m_nDialogMode = 0;            // layout of the naming dialog: 1 name only, 3 port and names
    QString m_strLastName;            // name preselected in the layout-3 list; nothing writes it
    QList<int> m_wallPorts;           // output ports of the wall's tiles (set by the wall)
    QStringList m_names;              // names of the layout-3 list
    QList<QTreeWidgetItem*> m_items;  // partition tree items in creation order; a freed one leaves
    bool m_bItemMade = false;         // a partition item was registered in this run (insertGroup)
    std::array<int, kLastValuePort + 1> m_portValues {}; // value per port 1 to 1000
    QMap<QString, int> m_valueOfName; // value per name
    QMap<QTreeWidgetItem*, CSaveOutputProgramGroup*> m_groupOfItem; // group holding each item's partition
};

#endif
