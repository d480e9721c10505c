/*
 * Tracks which tree a drag comes from, through a flag that each tree holds itself. Starting a drag
 * raises one flag and lowers those of rival trees; a drop finds its source and lowers the other
 * flags that tiles read, and take() then consumes the one left. The flags and the event's source
 * together tell the program's own drags from foreign ones, which an event filter stops before the
 * view handles them.
 */
#include "mainwindow/CDragSources.h"

#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/viewglobals.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

namespace {

// One bit for each kind, so a set of trees fits in an int: Input | Mode is 1 + 4 = 5.
enum Tree { Input = 1, Partition = 2, Mode = 4, Changeover = 8, None = 0 };

// The flags a tree's drag start clears.
int takenBy(Tree tree)
{
    // No set holds the tree's own kind, and none holds Changeover, so another tree's start leaves
    // the changeover flag as it is.
    switch (tree) {
    case Input: return Mode | Partition;
    case Partition: return Input | Mode;
    case Mode: return Input | Partition;
    case Changeover: return Input | Mode;
    case None: break;
    }
    return None;
}

// The trees whose flags a tile's drop reads.
constexpr int kReadByTiles = Input | Partition | Mode;

// Goes by the object's class, not by the global pointers. A null or unrelated object gives null
// and the kind None.
bool* flagOf(QObject* tree, Tree* kind)
{
    if (auto* t = qobject_cast<CInputWidgetTree*>(tree)) {
        *kind = Input;
        return &t->m_bDragSource;
    }
    if (auto* t = qobject_cast<CSaveOutputProgram*>(tree)) {
        *kind = Partition;
        return &t->m_bDragSource;
    }
    if (auto* t = qobject_cast<CCombineWidgetTree*>(tree)) {
        *kind = Mode;
        return &t->m_bDragSource;
    }
    if (auto* t = qobject_cast<CChangoverTree*>(tree)) {
        *kind = Changeover;
        return &t->m_bDragSource;
    }
    *kind = None;
    return nullptr;
}

// The program's tree of each kind; null before it is made.
QTreeWidget* programTree(Tree kind)
{
    switch (kind) {
    case Input: return g_inputTree;
    case Partition: return g_saveOutputProgram;
    case Mode: return g_combineTree;
    case Changeover: return g_changoverTree;
    case None: break;
    }
    return nullptr;
}

void clearFlags(int kinds)
{
    for (Tree kind : {Input, Partition, Mode, Changeover}) {
        if (!(kinds & kind))
            continue;
        Tree found = None;
        if (bool* flag = flagOf(programTree(kind), &found))
            *flag = false;
    }
}

} // namespace

void CDragSources::begin(QTreeWidget* tree)
{
    Tree kind = None;
    bool* flag = flagOf(tree, &kind);
    if (!flag)
        return;
    clearFlags(takenBy(kind));
    *flag = true;
}

void CDragSources::end(QTreeWidget* tree)
{
    Tree kind = None;
    if (bool* flag = flagOf(tree, &kind))
        *flag = false;
}

void CDragSources::during(QTreeWidget* tree, const std::function<void()>& drag)
{
    Tree kind = None;
    bool* flag = flagOf(tree, &kind);
    // The pointer into the tree is used again after drag() returns, so the tree must outlive the
    // drag. Unlike begin(), this leaves the other trees' flags alone.
    if (flag)
        *flag = true;
    drag();
    if (flag)
        *flag = false;
}

QTreeWidget* CDragSources::sourceOfDrop(const QObject* source)
{
    for (Tree kind : {Input, Partition, Mode}) {
        QTreeWidget* tree = programTree(kind);
        if (tree && (source == tree || source == tree->viewport())) {
            // The source's own flag is left for take(). For Partition the mask is 7 & ~2 = 5,
            // which lowers Input and Mode.
            clearFlags(kReadByTiles & ~kind);
            return tree;
        }
    }
    return nullptr;
}

bool CDragSources::take(Reader tree)
{
    const Tree kind = tree == InputTree ? Input : tree == PartitionTree ? Partition : Mode;
    Tree found = None;
    bool* flag = flagOf(programTree(kind), &found);
    // Reading lowers the flag, so a second call returns false until the flag is raised again.
    if (!flag || !*flag)
        return false;
    *flag = false;
    return true;
}

bool CDragSources::isProgramDrag(const QMimeData* mime, const QObject* source)
{
    // The trees drag their items in the item views' own format.
    if (!mime || !mime->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")))
        return false;
    for (Tree kind : {Input, Partition, Mode, Changeover}) {
        QTreeWidget* tree = programTree(kind);
        if (!tree)
            continue;
        if (source == tree || source == tree->viewport())
            return true;
        Tree found = None;
        if (const bool* flag = flagOf(tree, &found); flag && *flag)
            return true;
    }
    return false;
}

namespace {

class ForeignDropFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Enter and move events derive from QDropEvent, so one cast serves all three. True
            // ends the event here; false lets the view handle it.
            return CDragSources::refuseForeign(static_cast<QDropEvent*>(event));
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void CDragSources::refuseForeignDrops(QAbstractScrollArea* view)
{
    // A scroll area's drag events arrive at its viewport, so the filter sits there. The view is
    // its parent and deletes it.
    view->viewport()->installEventFilter(new ForeignDropFilter(view));
}

bool CDragSources::refuseForeign(QDropEvent* event)
{
    if (isProgramDrag(event->mimeData(), event->source()))
        return false;
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return true;
}
