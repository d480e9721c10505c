/*
 * Keeps a registry of the living trees, each with a pointer to its own drag flag, and changes the
 * flags through it. A tree joins with addTree() and must leave with removeTree() before its flag
 * goes away. begin() or during() marks the source, sourceOfDrop() and take() settle which tree a
 * drop belongs to, and end() clears the mark. Calls for a tree that isn't registered change no
 * flag.
 */
#include "viewbase/CDragSources.h"

#include "project/CScreenState.h"
#include "viewbase/CLockNotice.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// The kinds are single bits, so a set of them fits in an int: Input | Mode is 5.
enum Tree { Input = 1, Partition = 2, Mode = 4, Changeover = 8, None = 0 };

// The flags a tree's drag start clears.
int takenBy(Tree tree)
{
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

Tree treeOf(CDragSources::Reader kind)
{
    switch (kind) {
    case CDragSources::InputTree: return Input;
    case CDragSources::PartitionTree: return Partition;
    case CDragSources::ModeTree: return Mode;
    case CDragSources::ChangeoverTree: return Changeover;
    }
    return None;
}

// The flag is borrowed: it lives with the tree, and the record only points to it.
struct Registered
{
    Tree kind = None;
    bool* flag = nullptr;
    bool lockTold = false;  // this press's drag was refused with the notice
};

// The living trees, each with its kind and flag.
QHash<const QObject*, Registered>& registered()
{
    // Never destroyed: a tree may go after the statics.
    static auto* trees = new QHash<const QObject*, Registered>;
    return *trees;
}

// How the program's tree of each kind is found, once a tree of it was made.
QHash<int, QTreeWidget* (*)()>& finders()
{
    static auto* find = new QHash<int, QTreeWidget* (*)()>;
    return *find;
}

// Looks a tree up by its address alone. A null or unregistered tree gives a null flag and the kind
// None, so callers need just the one test.
bool* flagOf(const QObject* tree, Tree* kind)
{
    const auto it = tree ? registered().constFind(tree) : registered().constEnd();
    if (it == registered().constEnd()) {
        *kind = None;
        return nullptr;
    }
    *kind = it->kind;
    return it->flag;
}

// The program's tree of each kind; null before it is made.
QTreeWidget* programTreeOf(Tree kind)
{
    QTreeWidget* (*find)() = finders().value(int(kind), nullptr);
    return find ? find() : nullptr;
}

// Reaches a tree through its kind's finder, so it clears the flag of the program's tree of that
// kind and not of a second tree registered under it.
void clearFlags(int kinds)
{
    for (Tree kind : {Input, Partition, Mode, Changeover}) {
        if (!(kinds & kind))
            continue;
        Tree found = None;
        if (bool* flag = flagOf(programTreeOf(kind), &found))
            *flag = false;
    }
}

} // namespace

void CDragSources::addTree(QTreeWidget* tree, Reader kind, bool* flag, QTreeWidget* (*programTree)())
{
    // Each tree has its own record, but a kind has one finder: the last one added replaces the one
    // before.
    registered().insert(tree, Registered{treeOf(kind), flag});
    finders().insert(int(treeOf(kind)), programTree);
}

void CDragSources::removeTree(QTreeWidget* tree)
{
    registered().remove(tree);
}

QTreeWidget* CDragSources::programTree(Reader kind)
{
    return programTreeOf(treeOf(kind));
}

void CDragSources::begin(QTreeWidget* tree)
{
    Tree kind = None;
    bool* flag = flagOf(tree, &kind);
    if (!flag)
        return;
    // A kind is never in its own takenBy() set, so this can't undo the claim made next.
    clearFlags(takenBy(kind));
    *flag = true;
}

void CDragSources::end(QTreeWidget* tree)
{
    Tree kind = None;
    if (bool* flag = flagOf(tree, &kind))
        *flag = false;
}

void CDragSources::pressed(QTreeWidget* tree, bool told)
{
    const auto it = registered().find(tree);
    if (it != registered().end())
        it->lockTold = told;
}

bool CDragSources::refuseLockedDrag(QTreeWidget* tree, const QMouseEvent* event, bool locked)
{
    if (!locked)
        return false;
    const auto it = registered().find(tree);
    // A move can arrive with no button held, and that shows no notice. The record is marked before
    // the notice is shown, so a move delivered while it is up can't show another, and the iterator
    // isn't used after that call.
    if (it != registered().end() && !it->lockTold && (event->buttons() & Qt::LeftButton)) {
        it->lockTold = true;
        CLockNotice::showLockedNotice(tree);
    }
    // The move is refused even when no notice was due.
    return true;
}

bool CDragSources::refuseLockedDrag(QTreeWidget* tree, const QMouseEvent* event)
{
    return refuseLockedDrag(tree, event, CScreenState::instance()->isLocked());
}

void CDragSources::during(QTreeWidget* tree, const std::function<void()>& drag)
{
    Tree kind = None;
    bool* flag = flagOf(tree, &kind);
    if (flag)
        *flag = true;
    // The drag runs for an unregistered tree too, just without a mark. Unlike begin(), this leaves
    // the other trees' flags alone.
    drag();
    if (flag)
        *flag = false;
}

QTreeWidget* CDragSources::sourceOfDrop(const QObject* source)
{
    for (Tree kind : {Input, Partition, Mode}) {
        QTreeWidget* tree = programTreeOf(kind);
        if (tree && (source == tree || source == tree->viewport())) {
            // The source's own flag stays as it is for take(). For a drop from the partition tree
            // the mask is 7 without 2, which is 5: input and mode.
            clearFlags(kReadByTiles & ~kind);
            return tree;
        }
    }
    return nullptr;
}

// Reading the flag uses it up, so a second call for the same drag returns false.
bool CDragSources::take(Reader tree)
{
    const Tree kind = treeOf(tree);
    Tree found = None;
    bool* flag = flagOf(programTreeOf(kind), &found);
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
        QTreeWidget* tree = programTreeOf(kind);
        if (!tree)
            continue;
        // Drag events may name either the tree or its viewport as the source, so both are
        // compared. The flag below is the second way to recognise a drag when neither matches.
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
            // Drag enter and drag move events derive from QDropEvent, so one cast fits all three.
            // Returning true keeps the event from the view; a drag of the program's own passes on.
            return CDragSources::refuseForeign(static_cast<QDropEvent*>(event));
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void CDragSources::refuseForeignDrops(QAbstractScrollArea* view)
{
    // A scroll area gets its drag events through the viewport, so the filter sits there. The view
    // owns it.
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
