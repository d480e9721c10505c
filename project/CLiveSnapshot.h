#ifndef CLIVESNAPSHOT_H
#define CLIVESNAPSHOT_H

#include <QList>

class COutPutPort;
class QGraphicsItem;
class QTreeWidgetItem;

// The one copy of the live models into a mode or a changeover (CCombineCase,
// CChangoverCase): the wall's tile records with their routing, the monitor
// windows, the input records and the partition groups. Each take makes a
// record per key in the case's maps (the case owns it) and copies the live
// fields into it; the caller decides which keys (the scenes' stacking order)
// and keeps the key lists. Keys are identities only.
class CLiveSnapshot
{
public:
    // Where a tile's routed input is read.
    enum class Routing {
        Video,        // the video table, whatever the switch type
        BySwitchType  // the table of the current switch type; none for type 0
    };
    // Which tiles get their fields copied.
    enum class Tiles {
        Any,      // every item with a live record
        PortsOnly // items whose record has a port 1 to 999
    };
    // What a monitor window's copy gets.
    enum class Windows {
        KeysOnly, // a record with the constructor's defaults
        Fields    // the live record's grid columns, size, port, name and position
    };
    // Which partition items get a group.
    enum class Partitions {
        Every,            // each item; named when the live model has its group
        UpToFirstMissing  // the items before the first without a live group
    };

    // Grid, size in whole numbers, port, name, colour and position of a tile.
    static void copyTile(COutPutPort* copy, const COutPutPort* live);
    // Grid columns, size in whole numbers, port, name and position of a window.
    static void copyWindow(COutPutPort* copy, const COutPutPort* live);
    // The input routed to the output port now; 0 when none.
    static int routedInput(int port, Routing routing);

    // A record per item; the tiles chosen get the live fields, their ports
    // go to *ports in item order and their routed inputs into the case's
    // routing. Returns the live records copied, in the same order.
    template <typename Case>
    static QList<const COutPutPort*> takeTiles(Case* target, const QList<QGraphicsItem*>& items, Routing routing,
                                               Tiles tiles, QList<int>* ports);
    // A record per window item, filled as asked.
    template <typename Case>
    static void takeWindows(Case* target, const QList<QGraphicsItem*>& items, Windows windows);
    // The input model's group items become the case's m_inputItems; each
    // input item below them gets a copy of its record's name and port, up to
    // the first item of a group that has none.
    template <typename Case, typename Item>
    static void takeInputs(Case* target, const QList<Item*>& groupItems);
    // The partition model's items become the case's m_partitionItems, each
    // chosen one with a group bearing its live group's name.
    template <typename Case>
    static void takePartitions(Case* target, Partitions partitions);

private:
    // One input item's copy; false when the input model has no record for it.
    template <typename Case>
    static bool takeInput(Case* target, QTreeWidgetItem* groupItem, QTreeWidgetItem* inputItem);
};

template <typename Case, typename Item>
void CLiveSnapshot::takeInputs(Case* target, const QList<Item*>& groupItems)
{
    target->m_inputItems = groupItems;
    for (Item* item : qAsConst(target->m_inputItems)) {
        for (int c = 0; c < item->childCount(); ++c)
            if (!takeInput(target, item, item->child(c)))
                break;
    }
}

#endif
