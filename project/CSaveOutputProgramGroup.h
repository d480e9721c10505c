#ifndef CSAVEOUTPUTPROGRAMGROUP_H
#define CSAVEOUTPUTPROGRAMGROUP_H

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class CSaveOutputProgramChild;
class QTreeWidgetItem;

// A set of partitions with the tree items that show them. The
// program-wide instance g_saveOutputProgramGroup is the partition registry;
// other instances belong to mode and changeover snapshots. The group does not
// own its partitions; its destructor deletes none.
class CSaveOutputProgramGroup : public QObject
{
    Q_OBJECT

public:
    explicit CSaveOutputProgramGroup(QObject* parent = nullptr);
    ~CSaveOutputProgramGroup() override;

    // Stores the partition under the item in m_childOfItem, replacing any
    // previous entry; returns the partition stored there before, or null.
    CSaveOutputProgramChild* insert(QTreeWidgetItem* item, CSaveOutputProgramChild* child);
    // The partition stored under the item; null when none.
    CSaveOutputProgramChild* childOfItem(QTreeWidgetItem* item) const;
    // The first item (in key order) under which the partition is stored; null
    // when there is none (or for a null partition).
    QTreeWidgetItem* itemsOf(CSaveOutputProgramChild* child) const;
    // Removes every entry of the item from m_childOfItem; m_children is not
    // touched. Returns 0.
    int removeItem(QTreeWidgetItem* item);

    // Registers a partition shown by the item: appended to m_children, stored
    // under the item here and this group under the item in
    // g_saveOutputProgramMgr.
    void registerChild(QTreeWidgetItem* item, CSaveOutputProgramChild* child);
    // The reverse: the item's entries and the partition's first occurrence in
    // m_children go; the manager keeps the item.
    void unregisterChild(QTreeWidgetItem* item, CSaveOutputProgramChild* child);
    // unregisterChild for each partition at once, in one pass over the
    // registry: returns the item each partition was stored under (the first
    // in key order, as itemsOf; null when none), in the partitions' order.
    QList<QTreeWidgetItem*> unregisterChildren(const QList<CSaveOutputProgramChild*>& children);
    // The first partition with exactly this name (case-sensitive); null when none.
    CSaveOutputProgramChild* childNamed(const QString& name) const;

    // The wall's asks, answered by the partition tree: a new partition of the
    // ports in the colour; a merge of the ports and the partitions they touch.
    void requestNew(const QList<int>& ports, const QColor& color) { emit newRequested(ports, color); }
    void requestMerge(const QList<int>& ports) { emit mergeRequested(ports); }
    // A partition dropped on the wall: the partition tree recalls its current
    // partition.
    void requestRecall() { emit recallRequested(); }

    // Gives the partition the colour, and the records of its outputs that
    // `shown` accepts (all without it), and announces colourChanged. The
    // stored row keeps its colour. Nothing for a null partition.
    void recolour(CSaveOutputProgramChild* child, const QColor& color, const std::function<bool(int output)>& shown);

    // Kept though nothing calls it:
    // Creates a partition (no parent), stores it under the item (replacing any
    // entry without deleting it) and returns it; not added to m_children.
    CSaveOutputProgramChild* newChild(QTreeWidgetItem* item);

    QString m_strName;                                          // empty; the registry's stays empty
    QList<CSaveOutputProgramChild*> m_children;                 // partitions in registration order; not owned
    QMap<QTreeWidgetItem*, CSaveOutputProgramChild*> m_childOfItem; // tree item to partition
    // The colour of tiles outside every partition and of new partitions; the
    // partition tree sets it back to this blue when it is made.
    static QColor initialDefaultColor() { return QColor(0, 100, 180, 255); }
    QColor m_defaultColor = initialDefaultColor();

signals:
    void newRequested(const QList<int>& ports, const QColor& color);
    void mergeRequested(const QList<int>& ports);
    void recallRequested();
    void colourChanged(CSaveOutputProgramChild* child);
};

#endif
