#ifndef CSAVEOUTPUTPROGRAM_H
#define CSAVEOUTPUTPROGRAM_H

#include "project/CPartitionStore.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QTreeWidget>

class CCombineCase;
class CSaveOutputProgramChild;
class QMenu;
class QTreeWidgetItem;

// The partition tree: one root item with the registered partitions
// (g_saveOutputProgramGroup) as its children, in registry order. Pressing a
// partition (or the root) highlights its outputs on the wall; dragging one
// onto the wall recalls it; the context menu deletes, renames, deletes all,
// sets the wall's background colour and stores the present routing. Every
// change goes to CSaveProject first; the registry and the tree follow only
// when the database took it. New partitions are asked for on the wall
// (through the registry's requests) and named through sl_AddSaveChild.
class CSaveOutputProgram : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CSaveOutputProgram(QWidget* parent = nullptr);
    // Takes its partitions out of the registry and frees them and their items.
    ~CSaveOutputProgram() override;
    // As narrow as the mode tree below it, so the wall keeps its room.
    QSize sizeHint() const override;

    // Adds an item and a registered partition per CSaveProject row.
    void loadFromDb();
    // Replaces the partitions by those saved with the mode.
    void loadMode(CCombineCase* mode);
    // The registry and the items again from CSaveProject, the present
    // partitions retired (after a mode replaced the table's rows).
    void reloadPartitions();
    // An item and a registered partition per row, rows already checked (a
    // mode's, which the table now holds): a present partition that a row
    // holds as it is stays, the others are filled in place with the rows
    // left, and those left over are retired.
    void takePartitions(const QList<CPartitionStore::Row>& rows);
    // Every registered partition as a new CSaveProject row.
    bool saveToDb();
    // Empties the registry, the root and CSaveProject. False, with nothing
    // changed, when the table could not be emptied.
    bool clearAll();

    // Recalls the current item's partition.
    void sendCurrentChild();
    // Its saved input to all its outputs by its saved type, serial link first.
    void sendProgramChild(CSaveOutputProgramChild* child);
    // Takes the item out of its parent; nothing when it has none.
    void removeItem(QTreeWidgetItem* item);
    // True when a registered partition has exactly this name.
    bool isPartitionNameUsed(const QString& name) const;
    // The partition of the current item; null for the root or no item.
    CSaveOutputProgramChild* currentChild() const;
    // A partition that left the registry: its item leaves the tree, the
    // monitor window linked to it is unlinked, and both are freed once no
    // map keeps them (the manager's items and groups, the monitor linkage,
    // the snapshots of modes and changeovers).
    void retire(QTreeWidgetItem* item, CSaveOutputProgramChild* child);
    // The context menu's five actions for the current item: on the root only
    // the background colour, on a partition everything else.
    void fillContextMenu(QMenu* menu);
    // Gives every output of the partitions the default colour; outputs whose
    // name ends in "(OFF)" (closed) keep theirs unless closedToo is set.
    void paintDefault(const QList<CSaveOutputProgramChild*>& children, bool closedToo = false) const;

    // Answers to the wall's requests (CSaveOutputProgramGroup): a new
    // partition of the ports in the colour, named by the operator; and one
    // new partition of the ports and every partition they touch, after the
    // operator agreed. Stored first: a refusal leaves everything as it was.
    void makePartition(const QList<int>& ports, const QColor& color);
    void mergePartitions(QList<int> ports);

    QTreeWidgetItem* m_pRoot = nullptr;
    // This tree started the current drag; set and cleared by CDragSources.
    bool m_bDragSource = false;

public slots:
    void sl_EditSaveChild();
    // releasedNames: names of partitions the caller's operation replaces,
    // which the new partition may take.
    // Asks the new partition's name; empty when the operator cancelled.
    QString sl_AddSaveChild(const QStringList& releasedNames = QStringList());
    void sl_DelSaveChild();
    void sl_RelSaveChild();
    void sl_DelAllProgram();
    void sl_SetDefaultColor();
    void sl_SaveRelationship();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // A partition's item under parent (none: the caller adds it).
    QTreeWidgetItem* newPartitionItem(const QString& name, QTreeWidgetItem* parent);
    // A stored partition's item, last under the root, current and selected.
    QTreeWidgetItem* showNewPartition(const QString& name);
    // A partition and its item that stay for a row.
    struct Kept
    {
        QTreeWidgetItem* item = nullptr;
        CSaveOutputProgramChild* child = nullptr;
    };
    // An item and a registered partition per row, in order; a row with a
    // kept pair (kept[i]) takes that pair instead of new ones.
    void addPartitions(const QList<CPartitionStore::Row>& rows, const QList<Kept>& kept = {});
    // Takes the partitions out of the registry and the tree, and frees them.
    void dropPartitions(const QList<CSaveOutputProgramChild*>& children);
    // retire for many at once, in passes linear in their number; the windows
    // are unlinked only when unlinkWindows is set (not while the program ends).
    void freePartitions(const QList<QTreeWidgetItem*>& items, const QList<CSaveOutputProgramChild*>& children,
                        bool unlinkWindows);
    // The manager's items and groups and the snapshots forget the items.
    void forgetItems(const QSet<QTreeWidgetItem*>& items);
    // Takes the items out of the root's children in one pass.
    void takeOutOfTree(const QSet<QTreeWidgetItem*>& items);
    void reportStoreFailure(const QString& text);
    // The partition's linkage goes; its window shows no input any more.
    static void unlinkWindow(const CSaveOutputProgramChild* child);
    void highlight(const QList<CSaveOutputProgramChild*>& children);

};

#endif
