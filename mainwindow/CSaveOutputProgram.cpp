/*
 * Shows the stored partitions, named sets of outputs with a colour, an input and a switch type, as
 * rows under one root, and lets the operator recall, create, merge, rename and delete them. A
 * partition lives in several places at once: the table behind CPartitionStore, the registry
 * g_saveOutputProgramGroup that pairs item and child, the item list of g_saveOutputProgramMgr, and
 * the tree. The operator's edits go to the table first and reach memory only when that succeeded.
 * Removal unregisters first and then passes through freePartitions(), which cuts the remaining
 * references before it deletes.
 */
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/CTreeIcons.h"

#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CLockNotice.h"
#include "project/CScreenState.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/CModalSeam.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CPartitionStore.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/CStoredText.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QGraphicsScene>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSet>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// A closed output is known only by the ending of its record's name: "Out 3(OFF)" is closed, "Out
// 3(off)" is not.
bool isClosed(const COutPutPort* rec)
{
    return rec->m_strName.endsWith(QLatin1String("(OFF)"));
}

// The partition takes the row's name, outputs, colour, input and type.
void fillFromRow(CSaveOutputProgramChild* child, const CPartitionStore::Row& row)
{
    // holdsRow() compares these same six fields. A field added to the row has to be added in both
    // places, or a partition kept as unchanged would go on with an old value.
    child->m_strName = row.name;
    child->m_outputs = row.outputs;
    child->m_strStoredOutputs = row.storedOutputs;
    child->m_color = row.color;
    child->m_nInput = row.input;
    child->m_nType = row.type;
}
} // namespace

CSaveOutputProgram::CSaveOutputProgram(QWidget* parent)
    : QTreeWidget(parent)
{
    // The tree is looked up through the global when it is asked for, not captured. The address of
    // m_bDragSource is handed over too, so the destructor has to take the tree off the list.
    CDragSources::addTree(this, CDragSources::PartitionTree, &m_bDragSource,
                          [] { return static_cast<QTreeWidget*>(g_saveOutputProgram); });
    // The registry has to exist before this tree is built.
    g_saveOutputProgramGroup->m_defaultColor = CSaveOutputProgramGroup::initialDefaultColor();
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // A partition is recalled by itself: one at a time is selected.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one icon and one line of the same font: the view lays out
    // a thousand partitions without asking each row its height.
    setUniformRowHeights(true);
    // The only row without a parent. The other methods tell the root from a partition by that.
    m_pRoot = new QTreeWidgetItem(this);
    m_pRoot->setText(0, uiText(QStringLiteral("/all_partition")));
    m_pRoot->setIcon(0, CTreeIcons::group());
    setCurrentItem(m_pRoot);
}

// Asks for a width of 140 and leaves the height to the base class.
QSize CSaveOutputProgram::sizeHint() const
{
    return QSize(140, QTreeWidget::sizeHint().height());
}

// Runs while the registry and the managers still exist, as freePartitions() uses them. Each child
// is unregistered before it is freed, because a registered one would be spared. The root itself is
// left to QTreeWidget.
CSaveOutputProgram::~CSaveOutputProgram()
{
    CDragSources::removeTree(this);
    // Another tree may have taken the global meanwhile; only the own entry is cleared.
    if (g_saveOutputProgram == this)
        g_saveOutputProgram = nullptr;
    // Its partitions and their items go with it.
    QList<QTreeWidgetItem*> items;
    QList<CSaveOutputProgramChild*> children;
    for (int i = 0; i < m_pRoot->childCount(); ++i) {
        QTreeWidgetItem* item = m_pRoot->child(i);
        items.append(item);
        if (CSaveOutputProgramChild* child = g_saveOutputProgramGroup->childOfItem(item)) {
            g_saveOutputProgramGroup->unregisterChild(item, child);
            children.append(child);
        }
    }
    // With false the monitor manager merely forgets the partitions; no window record is reset and
    // no change is announced during destruction.
    freePartitions(items, children, false);
}

// With a null parent the item belongs to the caller until it is added to a tree, which is how
// addPartitions() gathers its rows.
QTreeWidgetItem* CSaveOutputProgram::newPartitionItem(const QString& name, QTreeWidgetItem* parent)
{
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, name);
    item->setIcon(0, CTreeIcons::leaf());
    return item;
}

void CSaveOutputProgram::reportStoreFailure(const QString& text)
{
    CModalSeam::warning(this, uiText(QStringLiteral("/partition_manage")), CDataBaseProject::explainFailure(text),
                        QMessageBox::Ok);
}

// --- loading and storing ---

void CSaveOutputProgram::loadFromDb()
{
    // Adds to the rows already shown and replaces none; reloadPartitions() is the replacing form.
    // A failed load adds nothing.
    QList<CPartitionStore::Row> rows;
    if (CPartitionStore::load(&rows))
        addPartitions(rows);
}

// kept runs parallel to rows by index and may be shorter. An entry without item and child, or a
// missing one, means a new partition: for rows A, B, C and a kept list holding only A's pair, A is
// reused and B and C are created.
void CSaveOutputProgram::addPartitions(const QList<CPartitionStore::Row>& rows, const QList<Kept>& kept)
{
    // The items join the root at once: one insertion for the view, not one
    // per item.
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    // A kept item takes its row's place: out of the tree first, so that
    // renaming it tells the view nothing before the one insertion.
    QSet<QTreeWidgetItem*> keptItems;
    for (int i = 0; i < rows.size() && i < kept.size(); ++i)
        if (kept.at(i).item && kept.at(i).child)
            keptItems.insert(kept.at(i).item);
    takeOutOfTree(keptItems);
    for (int i = 0; i < rows.size(); ++i) {
        const CPartitionStore::Row& row = rows.at(i);
        const Kept same = i < kept.size() ? kept.at(i) : Kept();
        QTreeWidgetItem* item = same.item;
        CSaveOutputProgramChild* child = same.child;
        if (item && child) {
            // The child of a kept pair already holds the row's values, since takePartitions()
            // compared or filled it. Only the item's text can lag behind.
            if (item->text(0) != row.name)
                item->setText(0, row.name);
        } else {
            item = newPartitionItem(row.name, nullptr);
            child = new CSaveOutputProgramChild(nullptr);
            fillFromRow(child, row);
        }
        items.append(item);
        // A kept item is appended like a new one. takePartitions() has removed it from this list
        // before, so it does not appear twice.
        g_saveOutputProgramMgr->m_items.append(item);
        g_saveOutputProgramGroup->registerChild(item, child);
    }
    m_pRoot->addChildren(items);
    expandItem(m_pRoot);
}

bool CSaveOutputProgram::saveToDb()
{
    if (CPartitionStore::insertAll(g_saveOutputProgramGroup->m_children))
        return true;
    reportStoreFailure(uiText(QStringLiteral("/msg_partitions_not_stored")));
    return false;
}

// Puts the default colour into the records of the partitions' outputs; with closedToo false the
// closed ones keep theirs. It reads m_outputs, so it has to run before the children are freed or
// refilled, and it leaves the repaint of the wall to the caller.
void CSaveOutputProgram::paintDefault(const QList<CSaveOutputProgramChild*>& children, bool closedToo) const
{
    for (const CSaveOutputProgramChild* child : children)
        for (int port : child->m_outputs)
            if (COutPutPort* rec = g_outPutMgr->outPort(port))
                if (closedToo || !isClosed(rec))
                    rec->m_color = g_saveOutputProgramGroup->m_defaultColor;
}

// The child has to be unregistered beforehand, otherwise freePartitions() takes it as still in use
// and deletes only the item.
void CSaveOutputProgram::retire(QTreeWidgetItem* item, CSaveOutputProgramChild* child)
{
    freePartitions({item}, {child}, true);
}

namespace {

// A snapshot of a mode or a changeover forgets the partition items.
template <class Snapshot>
void forgetPartitionItems(Snapshot* snapshot, const QSet<QTreeWidgetItem*>& items)
{
    // Leaves at once for a snapshot without partitions, as this runs for each stored mode and
    // changeover whenever partitions go.
    if (!snapshot || (snapshot->m_partitionItems.isEmpty() && snapshot->m_programGroups.isEmpty()))
        return;
    QList<QTreeWidgetItem*>& list = snapshot->m_partitionItems;
    list.erase(std::remove_if(list.begin(), list.end(), [&](QTreeWidgetItem* i) { return items.contains(i); }),
               list.end());
    snapshot->deleteProgramGroups(items);
}

} // namespace

// Deletes items and children in a fixed order: out of the tree, off the monitor windows, out of
// the lists and snapshots, and only then the memory. The two lists need not match in length or
// order. unlinkWindows chooses between resetting the linked window and merely forgetting the
// partition.
void CSaveOutputProgram::freePartitions(const QList<QTreeWidgetItem*>& items,
                                        const QList<CSaveOutputProgramChild*>& children, bool unlinkWindows)
{
    // The set drops duplicates, so no item is deleted twice; null and the root are sorted out here
    // as well.
    QSet<QTreeWidgetItem*> gone;
    for (QTreeWidgetItem* item : items)
        if (item && item != m_pRoot)
            gone.insert(item);
    takeOutOfTree(gone);
    // A partition still registered (under another item) stays alive.
    const QList<CSaveOutputProgramChild*>& live = g_saveOutputProgramGroup->m_children;
    // Copied into a set once, so that the test for each child does not search the whole registry
    // list.
    const QSet<CSaveOutputProgramChild*> registered(live.cbegin(), live.cend());
    QSet<CSaveOutputProgramChild*> freed;
    for (CSaveOutputProgramChild* child : children) {
        if (!child || registered.contains(child) || freed.contains(child))
            continue;
        if (unlinkWindows)
            unlinkWindow(child);
        else
            g_monitorMgr->forgetPartition(child);
        freed.insert(child);
    }
    // No map keeps the items' addresses, so a later item may take one.
    forgetItems(gone);
    // Last of all, since the steps above still compare these addresses and read the children.
    qDeleteAll(freed);
    qDeleteAll(gone);
}

// Removes the items from the known list, the group map and the partition lists of modes and
// changeovers, but deletes nothing. takePartitions() relies on that and calls it for items that
// live on.
void CSaveOutputProgram::forgetItems(const QSet<QTreeWidgetItem*>& items)
{
    if (items.isEmpty())
        return;
    // Compacts the list in one pass however many items go, and keeps the order of the rest.
    QList<QTreeWidgetItem*>& known = g_saveOutputProgramMgr->m_items;
    known.erase(std::remove_if(known.begin(), known.end(), [&](QTreeWidgetItem* i) { return items.contains(i); }),
                known.end());
    for (QTreeWidgetItem* item : items)
        g_saveOutputProgramMgr->m_groupOfItem.remove(item);
    for (CCombineCase* mode : qAsConst(g_combineMgr->m_cases))
        forgetPartitionItems(mode, items);
    for (CChangoverCase* changeover : qAsConst(g_changoverMgr->m_cases))
        forgetPartitionItems(changeover, items);
}

// Detaches the items without deleting them; the caller owns them afterwards. A single item is
// simply removed. For several, all children are taken off the root and those not listed are put
// back in their old order, so removing 400 of 1000 costs one walk instead of 400 searches.
void CSaveOutputProgram::takeOutOfTree(const QSet<QTreeWidgetItem*>& items)
{
    if (items.size() == 1) {
        removeItem(*items.cbegin());
        return;
    }
    if (items.isEmpty())
        return;
    // Removing children one by one walks the list each time.
    const QList<QTreeWidgetItem*> all = m_pRoot->takeChildren();
    QList<QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* item : all)
        if (!items.contains(item))
            kept.append(item);
    m_pRoot->addChildren(kept);
    // Items already detached have no parent any more, and removeItem() passes over them.
    for (QTreeWidgetItem* item : items)
        removeItem(item);  // one under another parent
}

void CSaveOutputProgram::unlinkWindow(const CSaveOutputProgramChild* child)
{
    // Asked before the partition is forgotten, because the port is needed afterwards to find the
    // window's record.
    const int port = g_monitorMgr->linkageOf(child);
    g_monitorMgr->forgetPartition(child);
    // Without a record for the port, as for a partition that no window shows, there is nothing to
    // reset or announce.
    if (CMonitorPort* record = g_monitorMgr->portRecord(port)) {
        record->m_nLinkage = 0;
        record->m_nLinkageFlag = false;
        g_monitorMgr->announceWindowChanged(port);
    }
}

void CSaveOutputProgram::dropPartitions(const QList<CSaveOutputProgramChild*>& children)
{
    // The caller may pass the registry's own list by reference. The copy keeps the children listed
    // while unregistering changes that list.
    const QList<CSaveOutputProgramChild*> dropped = children;
    // The argument is evaluated before the call, so the children have already left the registry
    // when freePartitions() looks for those still registered.
    freePartitions(g_saveOutputProgramGroup->unregisterChildren(dropped), dropped, true);
    setCurrentItem(m_pRoot);
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
}

// False means that the table could not be emptied; tree, registry and colours are then untouched.
// Without any partition the table is not asked at all.
bool CSaveOutputProgram::clearAll()
{
    const QList<CSaveOutputProgramChild*> children = g_saveOutputProgramGroup->m_children;
    if (children.isEmpty()) {
        setCurrentItem(m_pRoot);
        return true;
    }
    if (!CPartitionStore::clear())
        return false;
    // Needs the children's outputs, so it comes before the drop that frees them; closed outputs
    // are painted too.
    paintDefault(children, true);
    dropPartitions(children);
    return true;
}

void CSaveOutputProgram::loadMode(CCombineCase* mode)
{
    if (!mode)
        return;
    // The table takes the mode's rows in one go; the registry follows it.
    QList<CPartitionStore::Row> rows;
    // On failure the partitions now shown stay as they are.
    if (!CModeStore::restorePartitions(mode->m_strName, &rows)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_mode_partitions_not_loaded")));
        return;
    }
    takePartitions(rows);
}

void CSaveOutputProgram::reloadPartitions()
{
    QList<CPartitionStore::Row> rows;
    // A table that cannot be read leaves no partition.
    CPartitionStore::load(&rows);
    takePartitions(rows);
}

namespace {

bool holdsRow(const CSaveOutputProgramChild* child, const CPartitionStore::Row& row)
{
    return child->m_strName == row.name && child->m_outputs == row.outputs
        && child->m_strStoredOutputs == row.storedOutputs && child->m_color == row.color
        && child->m_nInput == row.input && child->m_nType == row.type;
}

} // namespace

// Replaces all partitions by the rows while reusing as many items as possible. First a partition
// equal to its row keeps its place, then the remaining ones are refilled for other rows, and what
// is left over is freed. With A, B, C present and rows A, changed C, D: A is kept, B's item is
// refilled as the changed C, C's item becomes D, and nothing is freed or created.
void CSaveOutputProgram::takePartitions(const QList<CPartitionStore::Row>& rows)
{
    const QList<CSaveOutputProgramChild*> children = g_saveOutputProgramGroup->m_children;
    // Done before any child is refilled, while m_outputs still names the outputs that lose their
    // partition colour.
    paintDefault(children, true);
    // The items come back in the order of the children, so index i addresses a pair in both lists
    // from here on.
    const QList<QTreeWidgetItem*> items = g_saveOutputProgramGroup->unregisterChildren(children);
    // A partition that a row holds as it is keeps its item.
    QHash<QString, int> byName;
    // Only items directly under the root qualify, as the rows are inserted there. Of several
    // children with one name the first is offered.
    for (int i = 0; i < children.size(); ++i)
        if (children.at(i) && items.at(i) && items.at(i)->parent() == m_pRoot && !byName.contains(children.at(i)->m_strName))
            byName.insert(children.at(i)->m_strName, i);
    QList<Kept> kept;
    QSet<CSaveOutputProgramChild*> keptChildren;
    QSet<QTreeWidgetItem*> keptItems;
    for (int r = 0; r < rows.size() && !byName.isEmpty(); ++r) {
        // take() removes the name, so a second row of the same name finds no partition here and
        // has to use a spare or a new one.
        const int i = byName.contains(rows.at(r).name) ? byName.take(rows.at(r).name) : -1;
        // Empty entries are filled in for the unmatched rows before this one, so that the pair
        // appended next lands at index r.
        while (kept.size() < r)
            kept.append(Kept());
        if (i < 0 || keptChildren.contains(children.at(i)) || keptItems.contains(items.at(i))
            || !holdsRow(children.at(i), rows.at(r)))
            continue;
        kept.append({items.at(i), children.at(i)});
        keptChildren.insert(children.at(i));
        keptItems.insert(items.at(i));
    }
    // The partitions that no row holds as they are serve the rows that keep
    // none, filled in place; only those left over go.
    int spare = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (r < kept.size() && kept.at(r).child)
            continue;
        // Only moves forward over the children, passing those already kept and those not under the
        // root. Once it reaches the end, the remaining rows get new items in addPartitions().
        while (spare < children.size()
               && (!children.at(spare) || !items.at(spare) || items.at(spare)->parent() != m_pRoot
                   || keptChildren.contains(children.at(spare)) || keptItems.contains(items.at(spare))))
            ++spare;
        if (spare == children.size())
            break;
        CSaveOutputProgramChild* child = children.at(spare);
        fillFromRow(child, rows.at(r));
        while (kept.size() <= r)
            kept.append(Kept());
        kept[r] = {items.at(spare), child};
        keptChildren.insert(child);
        keptItems.insert(items.at(spare));
    }
    QList<QTreeWidgetItem*> droppedItems;
    QList<CSaveOutputProgramChild*> droppedChildren;
    // Child and item are judged separately, each against its own set of kept ones.
    for (int i = 0; i < children.size(); ++i) {
        if (!keptChildren.contains(children.at(i)))
            droppedChildren.append(children.at(i));
        if (!keptItems.contains(items.at(i)))
            droppedItems.append(items.at(i));
    }
    freePartitions(droppedItems, droppedChildren, true);
    // A kept partition goes on as a new one would: no window linked to it,
    // no snapshot naming its item.
    for (CSaveOutputProgramChild* child : qAsConst(keptChildren))
        unlinkWindow(child);
    // Has to come before addPartitions(), which enters the kept items in the known list again.
    forgetItems(keptItems);
    setCurrentItem(m_pRoot);
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
    addPartitions(rows, kept);
    // Laid out now rather than at the first paint, which would ask for a
    // second one.
    executeDelayedItemsLayout();
}

// --- recall ---

void CSaveOutputProgram::sendCurrentChild()
{
    // A recall changes what the outputs show, so it is silently dropped while the screen is
    // locked. Input 0 means that the partition has no input stored.
    if (CScreenState::instance()->isLocked())
        return;
    CSaveOutputProgramChild* child = currentChild();
    if (!child || child->m_nInput == 0)
        return;
    sendProgramChild(child);
}

void CSaveOutputProgram::sendProgramChild(CSaveOutputProgramChild* child)
{
    // Nothing is sent without outputs, without an input, or with a switch type outside 1 to 8. The
    // lock is not asked here; sendCurrentChild() does that for its own path.
    if (!child || child->m_outputs.isEmpty() || child->m_nInput == 0 || child->m_nType < 1 || child->m_nType > 8)
        return;
    // The stored input may not exist on the model in use; it stays in the partition and is only
    // logged.
    if (!CMacCode::isModelInput(child->m_nInput)) {
        qDebug() << "Partition" << child->m_strName << "keeps input" << child->m_nInput
                 << "that this model has not: nothing sent";
        return;
    }
    CLinks::sendRouting(child->m_nType, child->m_nInput, child->m_outputs);
}

// --- the registry's tree ---

void CSaveOutputProgram::removeItem(QTreeWidgetItem* item)
{
    // Detaches only: removeChild() does not delete, and an item without a parent is left as it is.
    if (item && item->parent())
        item->parent()->removeChild(item);
}

bool CSaveOutputProgram::isPartitionNameUsed(const QString& name) const
{
    return g_saveOutputProgramGroup->childNamed(name) != nullptr;
}

// Null for the root or without a current row, which lets the slots treat both as "no partition
// chosen".
CSaveOutputProgramChild* CSaveOutputProgram::currentChild() const
{
    QTreeWidgetItem* item = currentItem();
    if (!item || !item->parent())
        return nullptr;
    return g_saveOutputProgramGroup->childOfItem(item);
}

// --- slots ---

void CSaveOutputProgram::sl_EditSaveChild()
{
    if (const CSaveOutputProgramChild* child = currentChild())
        CModalSeam::question(this, child->m_strName, QStringLiteral("编辑子项!!"));
}

// Only asks for a name and creates nothing. An empty result means that the dialog was cancelled,
// and the callers stop there. releasedNames are names in use that may be taken all the same, as in
// a merge.
QString CSaveOutputProgram::sl_AddSaveChild(const QStringList& releasedNames)
{
    g_saveOutputProgramMgr->m_nDialogMode = 1;
    QString name;
    {
        CDlgSavePortMessageBox dialog;
        dialog.m_releasedNames = releasedNames;
        if (dialog.exec() != 1)
            return QString();
        name = dialog.m_strName;
    }
    return name;
}

// Adds the row and makes it the current and only selected one. The item is not registered yet; the
// caller pairs it with its child.
QTreeWidgetItem* CSaveOutputProgram::showNewPartition(const QString& name)
{
    QTreeWidgetItem* item = newPartitionItem(name, m_pRoot);
    setCurrentItem(item);
    item->setSelected(true);
    m_pRoot->setSelected(false);
    expandItem(m_pRoot);
    return item;
}

void CSaveOutputProgram::sl_DelSaveChild()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    if (CModalSeam::question(this, QString(), uiText(QStringLiteral("/sure_delete")),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Filled in step with names: the table deletes by name, the registry by child.
    QList<CSaveOutputProgramChild*> children;
    QStringList names;
    for (QTreeWidgetItem* item : selected) {
        CSaveOutputProgramChild* child = item->parent() ? g_saveOutputProgramGroup->childOfItem(item) : nullptr;
        if (!child)
            continue;  // the root stays
        children << child;
        names << item->text(0);
    }
    if (children.isEmpty())
        return;
    // The table goes first, so a failure leaves the rows on screen matching the stored ones.
    if (!CPartitionStore::remove(names)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_partitions_not_deleted")));
        return;
    }
    paintDefault(children);
    dropPartitions(children);
}

void CSaveOutputProgram::sl_RelSaveChild()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    CSaveOutputProgramChild* child = currentChild();
    if (!child)
        return;
    QTreeWidgetItem* item = currentItem();
    // The table finds the row by its old name, so that is kept before the new one is asked for.
    const QString present = child->m_strName;
    g_saveOutputProgramMgr->m_nDialogMode = 1;
    QString name;
    {
        CDlgSavePortMessageBox dialog;
        if (dialog.exec() != 1)
            return;
        name = dialog.m_strName;
    }
    if (name.isEmpty())
        return;
    if (!CPartitionStore::rename(present, name)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_partition_not_renamed")));
        return;
    }
    // Item and child remain the same objects, so their pairing in the registry needs no renewal.
    item->setText(0, name);
    child->m_strName = name;
}

void CSaveOutputProgram::sl_DelAllProgram()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    if (CModalSeam::question(this, QString(), uiText(QStringLiteral("/sure_delete_all_item")),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!currentChild())
        return;
    const QList<CSaveOutputProgramChild*> children = g_saveOutputProgramGroup->m_children;
    // The names come from the tree items; a child without an item adds none.
    QStringList names;
    for (CSaveOutputProgramChild* child : children)
        if (QTreeWidgetItem* item = g_saveOutputProgramGroup->itemsOf(child))
            names << item->text(0);
    if (!CPartitionStore::remove(names)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_partitions_not_deleted")));
        return;
    }
    paintDefault(children);
    dropPartitions(children);
}

void CSaveOutputProgram::sl_SetDefaultColor()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    const QColor chosen = CModalSeam::getColor(Qt::white, nullptr, QString());
    // A cancelled colour dialog returns an invalid colour, and the old default stays.
    if (!chosen.isValid())
        return;
    // Takes effect even without a scene, since paintDefault() uses it whenever partitions go.
    g_saveOutputProgramGroup->m_defaultColor = chosen;
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return;
    const QList<QGraphicsItem*> items = scene->items();
    for (QGraphicsItem* item : items) {
        const auto* tile = dynamic_cast<const CScreenItem*>(item);
        if (!tile || !tile->isEnabled())
            continue;  // a closed output keeps its colour; the walk goes on
        // The record is coloured whether or not the output belongs to a partition.
        if (COutPutPort* rec = g_outPutMgr->outPort(tile->m_nPort))
            rec->m_color = chosen;
    }
    scene->update();
}

// Stores in the chosen partition the input that its first output shows now, together with the
// current switch type. For outputs 3 and 4 with input 7 on output 3 and switch type 2, it stores 7
// and 2; output 4 is not consulted. An input of 0 stores nothing.
void CSaveOutputProgram::sl_SaveRelationship()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    if (CModalSeam::question(this, QString(), uiText(QStringLiteral("/sure_update_data")),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::No)
        return;
    CSaveOutputProgramChild* child = currentChild();
    if (!child || child->m_outputs.isEmpty())
        return;
    const int input = g_outPutMgr->inputOfOutput(child->m_outputs.first());
    const int type = g_outPutMgr->m_nSwitchType;
    if (input == 0)
        return;
    if (!CPartitionStore::setRouting(currentItem()->text(0), input, type)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_partition_routing_not_stored")));
        return;
    }
    child->m_nInput = input;
    child->m_nType = type;
}

// --- mouse ---

void CSaveOutputProgram::highlight(const QList<CSaveOutputProgramChild*>& children)
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    scene->clearSelection();
    for (const CSaveOutputProgramChild* child : children) {
        for (int port : child->m_outputs) {
            CScreenItem* tile = g_outPutMgr->screenItem(port);
            if (!tile || !tile->isEnabled())
                continue;
            tile->setSelected(true);
            if (COutPutPort* rec = g_outPutMgr->outPort(port))
                rec->m_color = child->m_color;
        }
    }
    scene->update();
}

void CSaveOutputProgram::mousePressEvent(QMouseEvent* event)
{
    // A press recolours and selects tiles, which a later save stores: refused
    // while locked, with one notice for the press and the drag it may start.
    // A right press is left to the context menu, whose entries refuse.
    if (CScreenState::instance()->isLocked()) {
        // Only a left press shows the notice. Whether it was shown is passed on to CDragSources,
        // so that the move that follows does not repeat it.
        const bool told = event->button() == Qt::LeftButton;
        if (told)
            CLockNotice::showLockedNotice(this);
        CDragSources::pressed(this, told);
        return;
    }
    CDragSources::pressed(this);
    // The base class moves the current row to the one pressed; currentItem() is read only after
    // that.
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = currentItem();
    if (!item || !g_outPutMgr->m_pScene)
        return;
    if (item->text(0) == uiText(QStringLiteral("/all_partition"))) {
        highlight(g_saveOutputProgramGroup->m_children);
        // The tree has just set the selection of the wall, so the exclusive select modes no longer
        // describe it.
        CScreenState::instance()->requestUncheckSelectModes();
    }
    if (item->parent())
        if (CSaveOutputProgramChild* child = g_saveOutputProgramGroup->childOfItem(item))
            highlight({child});
}

void CSaveOutputProgram::mouseMoveEvent(QMouseEvent* event)
{
    if (CDragSources::refuseLockedDrag(this, event))
        return;
    if (!currentChild() || selectedItems().size() != 1)
        return;  // no drag from the root
    // Comes before the base class handler, which is what calls startDrag() once the pointer has
    // moved far enough.
    CDragSources::begin(this);
    QTreeWidget::mouseMoveEvent(event);
}

void CSaveOutputProgram::mouseReleaseEvent(QMouseEvent* event)
{
    CDragSources::end(this);
    QTreeWidget::mouseReleaseEvent(event);
}

// Always drags as a copy, whatever is offered, so a drop cannot take the row out of the tree.
void CSaveOutputProgram::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    CDragSources::during(this, [this] { QTreeWidget::startDrag(Qt::CopyAction); });
}

// On the root, or without a current row, only the background entry can be used and the others are
// greyed; on a partition the background entry is hidden. The lock is not asked here, as each slot
// refuses by itself.
void CSaveOutputProgram::fillContextMenu(QMenu* menu)
{
    QAction* del = menu->addAction(uiText(QStringLiteral("/delete_partition")), this,
                                   &CSaveOutputProgram::sl_DelSaveChild);
    QAction* rename = menu->addAction(uiText(QStringLiteral("/rename_partition")), this,
                                      &CSaveOutputProgram::sl_RelSaveChild);
    QAction* delAll = menu->addAction(uiText(QStringLiteral("/delete_line")), this,
                                      &CSaveOutputProgram::sl_DelAllProgram);
    QAction* background =
        menu->addAction(uiText(QStringLiteral("/set_background")), this, &CSaveOutputProgram::sl_SetDefaultColor);
    QAction* save = menu->addAction(uiText(QStringLiteral("/save_partition_data")), this,
                                    &CSaveOutputProgram::sl_SaveRelationship);
    QTreeWidgetItem* item = currentItem();
    const bool onRoot = !item || !item->parent();
    for (QAction* action : {del, rename, delAll, save})
        action->setEnabled(!onRoot);
    background->setVisible(onRoot);
}

void CSaveOutputProgram::contextMenuEvent(QContextMenuEvent* event)
{
    Q_UNUSED(event)
    QMenu menu;
    fillContextMenu(&menu);
    // Returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(QCursor::pos());
}

// --- partitions made on the wall ---

namespace {

// Ports without a record are passed over. Only the records change; the caller repaints the scene.
void paintPorts(const QList<int>& ports, const QColor& color)
{
    for (int port : ports)
        if (COutPutPort* rec = g_outPutMgr->outPort(port))
            rec->m_color = color;
}

} // namespace

// Asks for a name, stores the partition, and only then shows and registers it. Until
// registerChild() the child belongs to this method, which deletes it when storing fails;
// afterwards it is freed through freePartitions().
void CSaveOutputProgram::makePartition(const QList<int>& ports, const QColor& color)
{
    const QString name = sl_AddSaveChild();
    if (name.isEmpty())
        return;
    auto* child = new CSaveOutputProgramChild(nullptr);
    child->m_outputs = ports;
    child->m_strName = name;
    child->m_color = color;
    // The tree shows the partition once it is stored.
    if (!CPartitionStore::insert(*child)) {
        delete child;
        reportStoreFailure(uiText(QStringLiteral("/msg_partition_not_stored")).arg(name));
        return;
    }
    QTreeWidgetItem* item = showNewPartition(name);
    paintPorts(child->m_outputs, color);
    g_saveOutputProgramMgr->m_items.append(item);
    g_saveOutputProgramGroup->registerChild(item, child);
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
}

// Joins the given outputs and all outputs of the partitions they touch into one new partition.
// ports is taken by value because it grows here, and it must not be empty, since its smallest
// entry is read for the colour.
void CSaveOutputProgram::mergePartitions(QList<int> ports)
{
    if (CModalSeam::question(nullptr, uiText(QStringLiteral("/merge_partitions")),
                             uiText(QStringLiteral("/merge_partitions_text")), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes) == QMessageBox::No)
        return;
    // Every partition the growing list touches is merged in; their names
    // are free for the merged partition.
    QList<CSaveOutputProgramChild*> merged;
    QStringList mergedNames;
    const QList<CSaveOutputProgramChild*> partitions = g_saveOutputProgramGroup->m_children;
    for (CSaveOutputProgramChild* p : partitions) {
        if (!p)
            continue;
        bool touches = false;
        // Tested against the list as grown so far: starting from 1 and 2, a partition with 2 and 3
        // adds 3, and a later one with 3 and 4 is then touched as well, which gives 1, 2, 3, 4.
        for (int port : qAsConst(ports))
            touches = touches || p->m_outputs.contains(port);
        if (!touches)
            continue;
        // Only outputs not yet listed are added, so each appears once in the merged partition.
        for (int out : qAsConst(p->m_outputs))
            if (!ports.contains(out))
                ports << out;
        merged << p;
        mergedNames << p->m_strName;
    }
    const QString name = sl_AddSaveChild(mergedNames);
    if (name.isEmpty())
        return;
    // The output with the lowest number gives the colour: for 5, 2, 9 it is the record of output
    // 2. Without such a record the default colour is used.
    const COutPutPort* smallest = g_outPutMgr->outPort(*std::min_element(ports.cbegin(), ports.cend()));
    const QColor color = smallest ? smallest->m_color : g_saveOutputProgramGroup->m_defaultColor;

    auto* child = new CSaveOutputProgramChild(nullptr);
    child->m_outputs = ports;
    child->m_strName = name;
    child->m_color = color;
    // What the merged rows hold beyond this model's outputs goes on with them.
    QStringList others;
    for (const CSaveOutputProgramChild* p : qAsConst(merged))
        if (!p->m_strStoredOutputs.isEmpty())
            others << CPartitionStore::otherOutputs(p->m_strStoredOutputs);
    // Appends the other outputs behind the model's own, each followed by a comma: 40 and 41 add
    // "40,41,". Without any, the field stays as the new child has it.
    if (!others.isEmpty())
        child->m_strStoredOutputs = CStoredText::portListText(ports) + others.join(QLatin1Char(',')) + QLatin1Char(',');
    // The old rows and the new one are handed over in a single call. If it fails, the old
    // partitions have not been touched in memory and only the new child is deleted.
    if (!CPartitionStore::merge(mergedNames, *child)) {
        delete child;
        reportStoreFailure(uiText(QStringLiteral("/msg_partitions_not_merged")));
        return;
    }
    // The item is looked up before the pair is unregistered, and unregistering comes before
    // retire(), which would otherwise spare the child as still in use.
    for (CSaveOutputProgramChild* p : qAsConst(merged)) {
        QTreeWidgetItem* old = g_saveOutputProgramGroup->itemsOf(p);
        g_saveOutputProgramGroup->unregisterChild(old, p);
        retire(old, p);
    }
    QTreeWidgetItem* item = showNewPartition(name);
    // Done once the old partitions are gone, so all merged outputs end up with the one colour.
    paintPorts(ports, color);
    g_saveOutputProgramGroup->registerChild(item, child);
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
}
