/*
 * Manages modes, named snapshots of the wall's tiles, the monitor windows and the partitions, as
 * tree items below a header. Each mode exists as rows in the project database and as a case in
 * g_combineMgr keyed by its item. saveLivePicture runs the three save steps in one transaction;
 * adding, renaming and deleting change the tree only after the database has accepted the change.
 * The menu slots ask the user and then call these operations, and applyCurrentMode hands the
 * current mode to CModeApplier.
 */
#include "mainwindow/CCombineWidgetTree.h"

#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgCombineRname.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CLockNotice.h"
#include "mainwindow/CTreeIcons.h"
#include "mainwindow/viewglobals.h"
#include "project/CCombineCase.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CLiveSnapshot.h"
#include "project/CModeApplier.h"
#include "project/CModalSeam.h"
#include "project/CModelTable.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QTreeWidgetItem>

namespace {

int currentZoom()
{
    // Without a wall view a mode is stored with zoom 150.
    return g_screenView ? g_screenView->m_nZoom : 150;
}

} // namespace

CCombineWidgetTree::CCombineWidgetTree(QWidget* parent) : QTreeWidget(parent)
{
    CDragSources::addTree(this, CDragSources::ModeTree, &m_bDragSource,
                          [] { return static_cast<QTreeWidget*>(g_combineTree); });
    setHeaderHidden(true);
    // A mode is recalled by itself: one at a time is selected, so that a
    // drag always has its mode.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);

    // Made with the tree as parent, it becomes top-level item 0. itemOf starts its search at 1 and
    // deleteSelectedModes accepts only indexes above 0, so the header must stay first.
    m_pHeaderItem = new QTreeWidgetItem(this);
    m_pHeaderItem->setText(0, uiText("/exercise_mode"));
    m_pHeaderItem->setIcon(0, CTreeIcons::group());
    m_pHeaderItem->setSizeHint(0, QSize(20, 30));
    expandAll();

    // Until loadModes replaces this list, the header counts as an entry, and nameUsable refuses
    // its text as a mode name.
    g_combineMgr->m_items = {m_pHeaderItem};
}

CCombineWidgetTree::~CCombineWidgetTree()
{
    CDragSources::removeTree(this);
    // The mode items go with the tree, and their modes with them.
    g_combineMgr->m_items.clear();
    // The items are still valid keys here, as the base class frees them after this body. The
    // header has no mode, so take yields null for it and the delete does nothing.
    for (int i = 0; i < topLevelItemCount(); ++i)
        delete g_combineMgr->m_cases.take(topLevelItem(i));
}

QSize CCombineWidgetTree::sizeHint() const
{
    // A fixed width of 140; the height is left to the base class.
    return QSize(140, QTreeWidget::sizeHint().height());
}

void CCombineWidgetTree::loadModes()
{
    QStringList names;
    {
        CDataBaseProject db(g_dbPath);
        // An unreadable list leaves no mode, and the header item is no name in use.
        if (!CModeStore::modeNames(db, &names))
            names.clear();
    }
    QList<QTreeWidgetItem*> items;
    for (const QString& name : qAsConst(names)) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, name);
        item->setIcon(0, CTreeIcons::leaf());
        // A loaded mode starts with its name alone; its tiles, windows and partitions are not read
        // here.
        g_combineMgr->newCase(item)->m_strName = name;
        items.append(item);
    }
    // From here on the header is no longer in the list, only the modes are.
    g_combineMgr->m_items = items;
}

QTreeWidgetItem* CCombineWidgetTree::itemOf(const QString& name) const
{
    // Starts behind the header, so the header's text finds no item.
    for (int i = 1; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(0) == name)
            return topLevelItem(i);
    return nullptr;
}

bool CCombineWidgetTree::nameUsable(const QString& name) const
{
    if (name.isEmpty())
        return false;
    // The comparison is exact, including case. A mode's own name is in the list too, so renaming a
    // mode to the name it has is refused.
    for (const QTreeWidgetItem* item : qAsConst(g_combineMgr->m_items))
        if (item && item->text(0) == name)
            return false;
    return true;
}

void CCombineWidgetTree::report(const QString& text)
{
    CModalSeam::warning(this, uiText("/save_project"), CDataBaseProject::explainFailure(text));
}

// --- the live picture ---

bool CCombineWidgetTree::f_saveScene(CCombineCase* mode, CDataBaseProject& db)
{
    QList<CModeStore::SceneRow> rows;
    QList<int> ports;
    QList<QGraphicsItem*> items;
    // No scene leaves the list empty and counts as success, so that a save without a wall can
    // still store the windows and partitions.
    if (g_outPutMgr->m_pScene)
        items = g_outPutMgr->m_pScene->items(Qt::AscendingOrder);
    // A wall without tiles leaves the mode's tiles as they are.
    if (items.isEmpty())
        return true;
    // Fills the mode's records and ports and returns the records, from which the rows for the
    // database are built in the same order. Only items with a port are taken.
    for (const COutPutPort* rec : CLiveSnapshot::takeTiles(mode, items, CLiveSnapshot::Routing::Video,
                                                           CLiveSnapshot::Tiles::PortsOnly, &ports)) {
        CModeStore::SceneRow row;
        CModeStore::fillRow(&row, rec);
        row.rows = rec->m_nGridRows;
        row.columns = rec->m_nGridCols;
        // The row gets the video routing as it is live, in line with the routing asked of
        // takeTiles.
        row.input = g_outPutMgr->inputOfOutput(rec->m_nPort);
        rows.append(row);
    }
    // Written in the scene's stacking order, in which the wall reads them back.
    if (!CModeStore::writeScene(db, mode->m_strName, rows))
        return false;
    // Keys, type and ports are replaced only when the rows are written. sendModeRouting later
    // works from this type and these ports.
    mode->m_outputItems = items;
    mode->m_nSwitchType = g_outPutMgr->m_nSwitchType;
    mode->m_outputPorts = ports;
    return true;
}

bool CCombineWidgetTree::f_saveMonitors(CCombineCase* mode, CDataBaseProject& db)
{
    // The strip's windows, newest first (the scene's descending stacking
    // order); without a strip, the monitor model's records by port.
    QList<QGraphicsItem*> items;
    QList<const CMonitorPort*> records;
    if (g_monitorMgr->m_pScene) {
        items = g_monitorMgr->m_pScene->items(Qt::DescendingOrder);
        // Scene items that the monitor model has no record for add no row, though they stay in the
        // key list.
        for (QGraphicsItem* item : qAsConst(items))
            if (const CMonitorPort* rec = g_monitorMgr->port(item))
                records.append(rec);
    } else {
        for (int port = 1; port < ModelTable::kPortTableSize; ++port) {
            const CMonitorPort* rec = g_monitorMgr->portRecord(port);
            // A record counts only under its own port and only once. One that is found at port 3
            // but carries port 5 is passed over at 3.
            if (rec && rec->m_nPort == port && !records.contains(rec))
                records.append(rec);
        }
        items = g_monitorMgr->m_ports.keys();
    }
    // A strip without windows leaves the mode's windows as they are.
    if (items.isEmpty() && records.isEmpty())
        return true;
    QList<CModeStore::MonitorRow> rows;
    for (const CMonitorPort* rec : qAsConst(records)) {
        CModeStore::MonitorRow row;
        CModeStore::fillRow(&row, rec);
        row.linkage = rec->m_nLinkage;
        row.linkageFlag = rec->m_nLinkageFlag;
        // The hook may be unset, and then the zone name stays empty. Otherwise the first child
        // linked to this port gives its name.
        if (const auto& linkageOf = CModeStore::stripLinks().linkageOf) {
            for (CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
                if (p && linkageOf(p) == rec->m_nPort) {
                    row.zoneName = p->m_strName;
                    break;
                }
            }
        }
        rows.append(row);
    }
    if (!CModeStore::writeMonitors(db, mode->m_strName, rows))
        return false;
    mode->m_monitorItems = items;
    // The mode's own copy is taken after the write, so a refused write does not reach it.
    CLiveSnapshot::takeWindows(mode, mode->m_monitorItems, CLiveSnapshot::Windows::KeysOnly);
    return true;
}

bool CCombineWidgetTree::f_savePartitions(CCombineCase* mode, CDataBaseProject& db)
{
    // Before any partition item was made in this run, the mode keeps its
    // partitions; afterwards the table replaces them, even when empty.
    if (g_saveOutputProgramMgr->m_items.isEmpty() && !g_saveOutputProgramMgr->m_bItemMade)
        return true;
    QList<CModeStore::PartitionRow> rows;
    // The rows are written only when the live ones could be read; otherwise an unreadable table
    // would replace the mode's partitions with an incomplete list.
    if (!CModeStore::livePartitionRows(db, &rows) || !CModeStore::writePartitions(db, mode->m_strName, rows))
        return false;
    CLiveSnapshot::takePartitions(mode, CLiveSnapshot::Partitions::Every);
    return true;
}

// The caller passes insert as true for a new mode and false for one whose row exists already.
// False means that the save failed and the user has been told.
bool CCombineWidgetTree::saveLivePicture(CCombineCase* mode, bool insert)
{
    // The snapshot of the last save makes room for this one.
    mode->dropOwnedRecords();
    bool ok = false;
    {
        CDataBaseProject db(g_dbPath);
        // Each step runs only if the ones before it succeeded, and finish receives the joint
        // result, so one failed step keeps the whole save from being committed. The mode row comes
        // first, then the parts stored under its name.
        ok = db.transaction();
        ok = ok && CModeStore::writeModeRow(db, mode->m_strName, currentZoom(), insert);
        ok = ok && f_saveScene(mode, db);
        ok = ok && f_saveMonitors(mode, db);
        ok = ok && f_savePartitions(mode, db);
        ok = db.finish(ok);
    }
    // Reported after the block has closed the database, so it is not held open behind the warning
    // box.
    if (!ok)
        report(uiText(QStringLiteral("/msg_mode_not_stored"))
                   .arg(mode->m_strName));
    return ok;
}

// --- operations ---

bool CCombineWidgetTree::addMode(const QString& name)
{
    if (CLockNotice::refuseWhenLocked(this))
        return false;
    if (!nameUsable(name))
        return false;
    // The item joins the tree once the mode is stored.
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setIcon(0, CTreeIcons::leaf());
    // The case is keyed by the item, so the item has to exist before the save although it is not
    // in the tree yet.
    CCombineCase* mode = g_combineMgr->newCase(item);
    mode->m_strName = name;
    if (!saveLivePicture(mode, true)) {
        // The entry is taken out of m_cases before the two deletes, so no key to a freed item
        // remains.
        g_combineMgr->m_cases.remove(item);
        delete item;
        delete mode;
        return false;
    }
    addTopLevelItem(item);
    g_combineMgr->m_items.append(item);
    return true;
}

bool CCombineWidgetTree::saveCurrentMode()
{
    if (CLockNotice::refuseWhenLocked(this))
        return false;
    CCombineCase* mode = currentItem() ? g_combineMgr->caseFor(currentItem()) : nullptr;
    if (!mode)
        return false;
    return saveLivePicture(mode, false);
}

bool CCombineWidgetTree::renameCurrentMode(const QString& name)
{
    if (CLockNotice::refuseWhenLocked(this))
        return false;
    QTreeWidgetItem* item = currentItem();
    CCombineCase* mode = item ? g_combineMgr->caseFor(item) : nullptr;
    if (!mode || !nameUsable(name))
        return false;
    // The stored mode is found by the item's text, which is therefore still the old name at this
    // point.
    if (!CModeStore::renameMode(item->text(0), name)) {
        report(uiText(QStringLiteral("/msg_mode_not_renamed")).arg(item->text(0)));
        return false;
    }
    // The two names must change together: saves write under m_strName, while rename and delete
    // look up the item's text.
    item->setText(0, name);
    mode->m_strName = name;
    return true;
}

bool CCombineWidgetTree::deleteSelectedModes()
{
    if (CLockNotice::refuseWhenLocked(this))
        return false;
    QList<QTreeWidgetItem*> items;
    QStringList names;
    for (QTreeWidgetItem* item : selectedItems()) {
        // Leaves out the header at index 0 and anything that is not a top-level item, which gives
        // -1.
        if (indexOfTopLevelItem(item) > 0) {
            items.append(item);
            names.append(item->text(0));
        }
    }
    if (items.isEmpty())
        return false;
    // All names go to the store in one call, and the tree is touched only when that succeeds.
    if (!CModeStore::deleteModes(names)) {
        report(uiText(QStringLiteral("/msg_modes_not_deleted")));
        return false;
    }
    for (QTreeWidgetItem* item : qAsConst(items)) {
        // Detached first, then removed from the list and the manager, and deleted last, because
        // the item serves as the key until then.
        takeTopLevelItem(indexOfTopLevelItem(item));
        g_combineMgr->m_items.removeOne(item);
        // The item is freed with its mode, so its address names nothing.
        delete g_combineMgr->m_cases.take(item);
        delete item;
    }
    return true;
}

bool CCombineWidgetTree::applyCurrentMode()
{
    return CModeApplier::instance()->apply(currentItem() ? g_combineMgr->caseFor(currentItem()) : nullptr);
}

void CCombineWidgetTree::f_loadScene(CCombineCase* mode)
{
    if (!g_screenView)
        return;
    g_screenView->loadScene(mode);
}

void CCombineWidgetTree::f_loadMonitors(CCombineCase* mode)
{
    CModeStore::restoreMonitors(mode->m_strName);
}

void CCombineWidgetTree::f_loadPartitions(CCombineCase* mode)
{
    CModeApplier::instance()->restorePartitions(mode);
}

void CCombineWidgetTree::f_setRouting(CCombineCase* mode, int output, int input)
{
    // The arguments change places: this method takes the output first, the case takes the input
    // first.
    mode->setInputOfOutput(input, output);
}

void CCombineWidgetTree::f_saveInputs(CCombineCase* mode)
{
    CLiveSnapshot::takeInputs(mode, g_inputMgr->m_items);
}

void CCombineWidgetTree::f_lookUpInputs(CCombineCase* mode)
{
    f_inputPortsOf(mode);
}

QList<int> CCombineWidgetTree::f_inputPortsOf(CCombineCase* mode)
{
    // Only items the input model still holds are walked: a snapshot's item
    // may have been deleted since.
    const QSet<QTreeWidgetItem*> live(g_inputMgr->m_items.begin(), g_inputMgr->m_items.end());
    QList<int> ports;
    for (QTreeWidgetItem* item : qAsConst(mode->m_inputItems)) {
        if (!live.contains(item))
            continue;
        for (int c = 0; c < item->childCount(); ++c) {
            // The first child without a record ends that item's walk; the next item is still
            // visited.
            const CInputPort* rec = mode->inputPort(item->child(c));
            if (!rec)
                break;
            ports.append(rec->m_nPort);
        }
    }
    return ports;
}

void CCombineWidgetTree::f_clearMode(CCombineCase* mode)
{
    // Deletes the records found under the listed keys and leaves the key lists themselves filled,
    // unlike clearCase of the changeover tree.
    for (QGraphicsItem* item : qAsConst(mode->m_outputItems))
        mode->deleteOutPort(item);
    for (QGraphicsItem* item : qAsConst(mode->m_monitorItems))
        mode->deleteMonitorPort(item);
    mode->deleteProgramGroups(QSet<QTreeWidgetItem*>(mode->m_partitionItems.cbegin(), mode->m_partitionItems.cend()));
    for (QTreeWidgetItem* item : qAsConst(mode->m_inputItems))
        mode->deleteInputPort(item);
}

void CCombineWidgetTree::sendModeRouting(CCombineCase* mode)
{
    const int type = mode->m_nSwitchType;
    // Only the three switch types from SwitchAudioVideo to SwitchAudio are sent; another value
    // sends nothing.
    if (type < COutPutMgr::SwitchAudioVideo || type > COutPutMgr::SwitchAudio)
        return;
    // One command goes out per port, each with its own input: ports 1 and 2 on inputs 4 and 6 give
    // two sends. An input of 0, or one outside the model, skips just that port.
    for (int port : qAsConst(mode->m_outputPorts)) {
        const int input = mode->inputOfOutput(port);
        if (input != 0 && CMacCode::isModelInput(input))
            CLinks::sendRouting(type, input, {port});
    }
}

// --- the menu ---

void CCombineWidgetTree::sl_AddChild()
{
    if (!currentItem() || CLockNotice::refuseWhenLocked(this))
        return;
    CDlgCombineRname dialog(nullptr);
    // An accepted but empty name is treated like a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.m_strName.isEmpty())
        return;
    addMode(dialog.m_strName);
}

void CCombineWidgetTree::sl_curUpdate()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    // A plain box: no title and no icon.
    const QMessageBox::StandardButton answer =
        CModalSeam::plain(nullptr, QString(), uiText("/sure_update_data"), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes);
    // The question is asked before the mode is looked up; saveCurrentMode does nothing if the
    // current item has none.
    if (answer != QMessageBox::Yes)
        return;
    saveCurrentMode();
}

void CCombineWidgetTree::sl_RenameEdit()
{
    // Asking for the case keeps the header from opening the rename dialog.
    if (!currentItem() || !g_combineMgr->caseFor(currentItem()) || CLockNotice::refuseWhenLocked(this))
        return;
    CDlgCombineRname dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted || dialog.m_strName.isEmpty())
        return;
    renameCurrentMode(dialog.m_strName);
}

void CCombineWidgetTree::sl_Delmodel()
{
    deleteSelectedModes();
}

void CCombineWidgetTree::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu;
    QAction* add = menu.addAction(uiText("/new_mode"), this, &CCombineWidgetTree::sl_AddChild);
    QAction* rename = menu.addAction(uiText("/rename_project"), this, &CCombineWidgetTree::sl_RenameEdit);
    QAction* remove = menu.addAction(uiText("/delete_project"), this, &CCombineWidgetTree::sl_Delmodel);
    QAction* update = menu.addAction(uiText("/save_project_data"), this, &CCombineWidgetTree::sl_curUpdate);
    Q_UNUSED(add);
    // The header can only be used to add a mode; the other three actions need one.
    if (currentItem() && indexOfTopLevelItem(currentItem()) == 0) {
        rename->setEnabled(false);
        remove->setEnabled(false);
        update->setEnabled(false);
    }
    // Blocks until the menu closes. A null event opens it at the mouse pointer.
    menu.exec(event ? event->globalPos() : QCursor::pos());
}

// --- the drag ---

void CCombineWidgetTree::mousePressEvent(QMouseEvent* event)
{
    CDragSources::pressed(this);
    QTreeWidget::mousePressEvent(event);
}

void CCombineWidgetTree::mouseMoveEvent(QMouseEvent* event)
{
    if (CDragSources::refuseLockedDrag(this, event))
        return;
    if (selectedItems().size() != 1)
        return;  // neither a drag nor a drag-selection
    // Marks this tree as the source before the base handler runs, since that handler may start the
    // drag itself.
    CDragSources::begin(this);
    QTreeWidget::mouseMoveEvent(event);
}

void CCombineWidgetTree::mouseReleaseEvent(QMouseEvent* event)
{
    CDragSources::end(this);  // the button went up without a drag
    QTreeWidget::mouseReleaseEvent(event);
}

void CCombineWidgetTree::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    // Copy only: a move would take the mode's item out of the tree.
    CDragSources::during(this, [this] { QTreeWidget::startDrag(Qt::CopyAction); });
}
