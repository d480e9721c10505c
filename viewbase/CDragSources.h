#ifndef CDRAGSOURCES_H
#define CDRAGSOURCES_H

#include <functional>

class QAbstractScrollArea;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QObject;
class QTreeWidget;

// The drag-source rule of the input, partition, mode and changeover trees:
// each tree's m_bDragSource marks it as the source of the current drag. A
// tree whose drag starts claims it and takes the claims of the others away
// (the input, partition and mode trees each other's; the changeover tree
// those of the input and mode trees). A drop on a tile from one of the trees
// the wall reads (input, partition, mode) counts for that tree alone. Every
// set and clear of the flags is made here, and so is the lock's refusal of a
// drag. The trees register themselves (addTree), so this knows them only as
// QTreeWidget.
class CDragSources
{
public:
    // The trees whose drops the tile and the wall act on, and the changeover tree.
    enum Reader { InputTree, PartitionTree, ModeTree, ChangeoverTree };

    // A tree of that kind, from its construction to its destruction: where
    // its flag lives, and how the program's tree of the kind is found.
    static void addTree(QTreeWidget* tree, Reader kind, bool* flag, QTreeWidget* (*programTree)());
    static void removeTree(QTreeWidget* tree);
    // The program's tree of the kind; null before it is made.
    static QTreeWidget* programTree(Reader kind);

    // The tree's drag (or the input tree's double-click) starts: its flag is
    // set and the flags it takes over are cleared. Nothing for another widget.
    static void begin(QTreeWidget* tree);
    // The tree's drag ended, or the button went up without one.
    static void end(QTreeWidget* tree);
    // A press in the tree; told: the press itself was refused with the
    // locked notice. A drag from a later press is told again.
    static void pressed(QTreeWidget* tree, bool told = false);
    // A mouse move in the tree while the screen is locked (locked, as the
    // tree reads the lock): no drag starts, and the locked notice is shown
    // once per press, at the first move with the left button held. True when
    // the move is refused; the tree then passes it on to nothing.
    static bool refuseLockedDrag(QTreeWidget* tree, const QMouseEvent* event, bool locked);
    static bool refuseLockedDrag(QTreeWidget* tree, const QMouseEvent* event);
    // Runs the view's drag with the tree's flag set, and clears it after.
    static void during(QTreeWidget* tree, const std::function<void()>& drag);
    // The tree a drop came from (the tree or its viewport), when it is one the
    // wall reads; every other of those trees' flags is then cleared. Null,
    // with every flag as it was, for any other source.
    static QTreeWidget* sourceOfDrop(const QObject* source);
    // Takes the drop for the program's tree of that kind: true when its flag
    // was set, and the flag is cleared; false without the tree.
    static bool take(Reader tree);
    // Whether a drag is one of the program's trees' own: it carries tree
    // items, and its source is one of the trees (or a tree has marked itself
    // the source of the current drag).
    static bool isProgramDrag(const QMimeData* mime, const QObject* source);
    // A drag from anywhere else (another application's text, a line edit) is
    // ignored, so that its source sees no action taken: true when refused.
    static bool refuseForeign(QDropEvent* event);
    // Refuses such drags before they reach the view's drag handlers.
    static void refuseForeignDrops(QAbstractScrollArea* view);
};

#endif
