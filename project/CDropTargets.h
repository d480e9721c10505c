#ifndef CDROPTARGETS_H
#define CDROPTARGETS_H

#include <QList>

class CSaveOutputProgramChild;

// The outputs an input is routed to when it is dropped on a wall tile or
// double-clicked in the input tree: from the tile, the wall's selection, the
// select modes and the partitions. Knows no scene: the wall hands in the
// ports of its selected tiles.
class CDropTargets
{
public:
    struct Drop
    {
        int port = 0;              // the tile that handles the drop
        bool doubleClick = false;  // from the input tree's double-click, not a drop
        bool selectAll = false;    // the main window's select modes
        bool selectNone = false;
        // The selected items' ports (0 for an item that is no tile), in the
        // scene's order of selected items.
        QList<int> selected;
        // The selected tiles' ports in the scene's stacking order (newest
        // first), which select all routes in.
        QList<int> stacked;
    };

    // The outputs of one switch command, in the order they are sent; empty
    // when nothing is sent. An output counts as selected when its tile is
    // among the selected. Partitions are in registry order.
    static QList<int> outputsOf(const Drop& drop, const QList<CSaveOutputProgramChild*>& partitions);
};

#endif
