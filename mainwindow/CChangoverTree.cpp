/*
 * Manages changeovers, named snapshots of the wall's tiles and routing, as top-level items of a
 * tree. The item's address is the key under which g_changoverMgr holds its case. sl_curUpdate
 * refills a case from the live scene, recallCase rebuilds the wall from it and then sends the
 * routing, and saveToDb and loadFromDb carry the changeovers to and from the project database. The
 * screen lock holds back the menu, the drag and the recall. A deleted item lives on in
 * m_takenItems until the tree dies, because its case stays in the manager under that address.
 */
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CTreeIcons.h"

#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "mainwindow/CDlgChangoverRname.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CLockNotice.h"
#include "project/CScreenState.h"
#include "mainwindow/viewglobals.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverMgr.h"
#include "project/CChangoverStore.h"
#include "project/CDataBaseProject.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CLiveSnapshot.h"
#include "project/CModalSeam.h"
#include "project/CModelTable.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CRecordMap.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/CStoredText.h"
#include "project/globals.h"
#include "wall/CScreenScene.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QGraphicsItem>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QVariant>

#include <cmath>

namespace {

// A position as stored: single precision, at most six significant digits.
double storedPosition(double value)
{
    // 123.456789 comes out as 123.457, and 1234567 as 1234570, since only six digits survive the
    // text form.
    return QString::number(static_cast<float>(value), 'g', 6).toDouble();
}

int whole(double value)
{
    // Cuts toward zero: 119.9 gives 119 and -0.5 gives 0.
    return static_cast<int>(std::trunc(value));
}

QList<QGraphicsItem*> itemsOf(QGraphicsScene* scene)
{
    // Topmost item first; a null scene gives an empty list, which callers treat like a scene
    // without items.
    return scene ? scene->items(Qt::DescendingOrder) : QList<QGraphicsItem*>();
}

// A stored output row fits the project: a port 1 to 999 and a grid no larger
// than the model.
bool rowFits(int port, int rows, int columns)
{
    if (!ModelTable::isPort(port))
        return false;
    // While no model is known g_nPorts is 0 and the last possible port is the limit. With 36 ports
    // a grid of 36 rows passes and one of 37 does not; the port itself is not held against
    // g_nPorts.
    const int limit = g_nPorts > 0 ? g_nPorts : ModelTable::kLastPort;
    return rows >= 0 && columns >= 0 && rows <= limit && columns <= limit;
}

} // namespace

CChangoverTree::CChangoverTree(QWidget* parent)
    : QTreeWidget(parent)
{
    // The lambda reads g_changoverTree when it is called, not now, because the global is set only
    // after this constructor has returned.
    CDragSources::addTree(this, CDragSources::ChangeoverTree, &m_bDragSource,
                          [] { return static_cast<QTreeWidget*>(g_changoverTree); });
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // A changeover is recalled by itself: one at a time is selected.
    setSelectionMode(QAbstractItemView::SingleSelection);

    // The heading item must stay at index 0: fillContextMenu and sl_del recognise it by that
    // place. It is not put into m_items, so currentCase gives null for it.
    m_pRootItem = new QTreeWidgetItem;
    m_pRootItem->setText(0, tr("切换关系"));
    m_pRootItem->setSizeHint(0, QSize(20, 30));
    m_pRootItem->setIcon(0, CTreeIcons::group());
    addTopLevelItem(m_pRootItem);
    setCurrentItem(m_pRootItem);
    expandAll();
}

CChangoverTree::~CChangoverTree()
{
    // The registration holds the address of m_bDragSource, so it is undone before the members go.
    CDragSources::removeTree(this);
    if (g_changoverTree == this)
        g_changoverTree = nullptr;
    // The items die with the tree; the model must keep neither them nor their cases.
    QList<QTreeWidgetItem*> mine = m_takenItems;
    // Taken items are no longer top-level items, so both groups are gathered to reach every key
    // this tree has handed out.
    for (int i = 0; i < topLevelItemCount(); ++i)
        mine << topLevelItem(i);
    for (QTreeWidgetItem* item : mine) {
        // The cases go while the items still exist, as the item's address is the key to look them
        // up.
        g_changoverMgr->deleteCase(item);
        g_changoverMgr->m_items.removeAll(item);
    }
    // Only the taken items are deleted by hand; the base class frees those still in the tree.
    qDeleteAll(m_takenItems);
}

// --- context menu and drag ---

void CChangoverTree::fillContextMenu(QMenu& menu)
{
    QAction* add = menu.addAction(tr("新建切换关系"), this, &CChangoverTree::sl_add);
    QAction* del = menu.addAction(tr("删除"), this, &CChangoverTree::sl_del);
    QAction* rename = menu.addAction(tr("修改名字"), this, &CChangoverTree::sl_reName);
    QAction* update = menu.addAction(tr("保存当前切换关系"), this, &CChangoverTree::sl_curUpdate);
    Q_UNUSED(add)
    const bool onRoot = currentItem() && currentItem() == topLevelItem(0);
    // Without a current item the three stay enabled; their slots check for an item themselves.
    for (QAction* action : {del, rename, update})
        action->setEnabled(!onRoot);
}

void CChangoverTree::contextMenuEvent(QContextMenuEvent* event)
{
    Q_UNUSED(event)
    if (CLockNotice::refuseWhenLocked(this))
        return;
    QMenu menu(this);
    fillContextMenu(menu);
    menu.exec(QCursor::pos());
}

void CChangoverTree::mousePressEvent(QMouseEvent* event)
{
    CDragSources::pressed(this);
    QTreeWidget::mousePressEvent(event);
}

void CChangoverTree::mouseMoveEvent(QMouseEvent* event)
{
    if (CDragSources::refuseLockedDrag(this, event))
        return;
    // Returning before the base handler also stops it from changing the selection while the mouse
    // moves.
    if (selectedItems().size() != 1)
        return;
    // Comes before the base handler, which may call startDrag from within.
    CDragSources::begin(this);
    QTreeWidget::mouseMoveEvent(event);
}

void CChangoverTree::mouseReleaseEvent(QMouseEvent* event)
{
    // A button released without a drag has to end the state that mouseMoveEvent began.
    CDragSources::end(this);
    QTreeWidget::mouseReleaseEvent(event);
}

void CChangoverTree::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    // Copy only: a move would take the item out of the tree when the drop ends.
    CDragSources::during(this, [this] { QTreeWidget::startDrag(Qt::CopyAction); });
}

// --- new, delete, rename, update ---

QString CChangoverTree::askName(const QString& title)
{
    CDlgChangoverRname dialog;
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    // A cancelled dialog and an accepted empty name both come back empty, and the callers treat
    // either as no change.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.m_strName;
}

QTreeWidgetItem* CChangoverTree::newChangoverItem(const QString& name)
{
    // Enters the item in the tree and in m_items but makes no case: sl_add adds one with newCase,
    // loadFromDb with setCase.
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setIcon(0, CTreeIcons::leaf());
    addTopLevelItem(item);
    g_changoverMgr->m_items.append(item);
    return item;
}

CChangoverCase* CChangoverTree::currentCase() const
{
    QTreeWidgetItem* item = currentItem();
    // Being listed in m_items is the test for a changeover item; it keeps out the heading item.
    if (!item || !g_changoverMgr->m_items.contains(item))
        return nullptr;
    return g_changoverMgr->caseFor(item);
}

void CChangoverTree::sl_add()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    const QString name = askName(QString());
    if (name.isEmpty())
        return;
    QTreeWidgetItem* item = newChangoverItem(name);
    g_changoverMgr->newCase(item);
}

void CChangoverTree::sl_del()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    for (QTreeWidgetItem* item : selected) {
        const int index = indexOfTopLevelItem(item);
        // indexOfTopLevelItem gives 0 for the heading item and -1 for an item that is not
        // top-level.
        if (index <= 0)
            continue;  // the heading item, or not a changeover item
        // This detaches the item without freeing it. Its case remains keyed by the address, and a
        // freed address could be given to a later item, which would then find the old case.
        takeTopLevelItem(index);
        // saveToDb walks m_items, so the changeover also leaves the database with the next save,
        // not now.
        g_changoverMgr->m_items.removeOne(item);
        m_takenItems.append(item);
    }
}

void CChangoverTree::sl_reName()
{
    // The changeover dialog, not the mode one: changeover names key the
    // stored rows, so two changeovers must never share one.
    QTreeWidgetItem* item = currentItem();
    if (!item || !g_changoverMgr->m_items.contains(item) || CLockNotice::refuseWhenLocked(this))
        return;
    const QString name = askName(tr("修改名字"));
    // Only the text changes. The case is found by the item's address and is unaffected; the stored
    // rows take the new name when saveToDb next runs.
    if (!name.isEmpty())
        item->setText(0, name);
}

void CChangoverTree::sl_curUpdate()
{
    if (CLockNotice::refuseWhenLocked(this))
        return;
    if (CModalSeam::question(nullptr, QString(), tr("是否确认更新当前数据!"), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    CChangoverCase* changeover = currentCase();
    if (!changeover)
        return;
    // The old records go first, so that none is left for a tile that is no longer on the wall.
    clearCase(changeover);
    captureOutputs(changeover);
}

// --- capture and restore ---

void CChangoverTree::clearCase(CChangoverCase* changeover)
{
    // The records belong to the case and are freed here. The lists cleared below hold items owned
    // by the scene or a tree, so they are emptied and nothing in them is deleted.
    RecordMap::destroyAll(changeover->m_outPorts);
    RecordMap::destroyAll(changeover->m_monitorPorts);
    RecordMap::destroyAll(changeover->m_programGroups);
    RecordMap::destroyAll(changeover->m_inputPorts);
    changeover->m_outputItems.clear();
    changeover->m_monitorItems.clear();
    changeover->m_partitionItems.clear();
    changeover->m_inputItems.clear();
    changeover->m_outputPorts.clear();
}

bool CChangoverTree::captureOutputs(CChangoverCase* changeover)
{
    const QList<QGraphicsItem*> items = itemsOf(g_outPutMgr->m_pScene);
    // Checked before the first write to the case, which is why a false result means that nothing
    // was taken.
    if (items.isEmpty())
        return false;
    changeover->m_outputItems = items;
    QList<int> ports;
    // The routing follows the current switch type, the same one stored in m_nType below, so the
    // inputs and the type belong together. Since the scene's items are taken whatever they are,
    // saveToDb filters out records without a valid port.
    CLiveSnapshot::takeTiles(changeover, items, CLiveSnapshot::Routing::BySwitchType, CLiveSnapshot::Tiles::Any, &ports);
    changeover->m_nType = g_outPutMgr->m_nSwitchType;
    // The order counts: sendChangoverCase looks up the input of the first port only.
    changeover->m_outputPorts = ports;
    return true;
}

void CChangoverTree::copyRouting(CChangoverCase* changeover, int port)
{
    const int input = CLiveSnapshot::routedInput(port, CLiveSnapshot::Routing::BySwitchType);
    // An input of 0 means none is routed. The case is then left alone, so an entry it already has
    // for this port stays.
    if (input != 0)
        changeover->setInputOfOutput(input, port);
}

void CChangoverTree::captureMonitors(CChangoverCase* changeover)
{
    const QList<QGraphicsItem*> items = itemsOf(g_monitorMgr->m_pScene);
    if (items.isEmpty())
        return;
    changeover->m_monitorItems = items;
    CLiveSnapshot::takeWindows(changeover, items, CLiveSnapshot::Windows::Fields);
}

void CChangoverTree::restoreMonitors(CChangoverCase* changeover)
{
    // The callback is optional; until it is set, or while the case has no monitor keys, this does
    // nothing.
    if (!changeover->m_monitorItems.isEmpty() && m_restoreMonitors)
        m_restoreMonitors(changeover->m_monitorItems, changeover);
}

void CChangoverTree::captureInputs(CChangoverCase* changeover)
{
    CLiveSnapshot::takeInputs(changeover, g_inputMgr->m_items);
}

void CChangoverTree::capturePrograms(CChangoverCase* changeover)
{
    CLiveSnapshot::takePartitions(changeover, CLiveSnapshot::Partitions::UpToFirstMissing);
}

QList<int> CChangoverTree::inputNumbers(const CChangoverCase* changeover)
{
    // Only items the input tree still holds are walked: a captured item may
    // have been deleted since.
    const QSet<QTreeWidgetItem*> live(g_inputMgr->m_items.begin(), g_inputMgr->m_items.end());
    QList<int> numbers;
    for (QTreeWidgetItem* item : changeover->m_inputItems) {
        if (!live.contains(item))
            continue;
        for (int i = 0; i < item->childCount(); ++i) {
            // The first child without a record ends the walk of its parent, not of the whole case:
            // if children one and three have records and child two has none, only the port of
            // child one is listed, and the next parent follows.
            const CInputPort* record = changeover->inputPort(item->child(i));
            if (!record)
                break;
            numbers.append(record->m_nPort);
        }
    }
    return numbers;
}

// --- recall ---

void CChangoverTree::sendChangoverCase(const CChangoverCase* changeover)
{
    if (changeover->m_outputPorts.isEmpty())
        return;
    // The first port decides for all. With ports 5, 2 and 7 captured and 5 on input 3, input 3 is
    // sent to all three, whatever inputs 2 and 7 had.
    const int input = changeover->inputOfOutput(changeover->m_outputPorts.first());
    if (input == 0 || !CMacCode::isModelInput(input))
        return;  // none, or another model's input: kept, not sent
    // Other types send nothing. loadFromDb can yield them, as it accepts 0 to 5.
    switch (changeover->m_nType) {
    case COutPutMgr::SwitchAudioVideo:
    case COutPutMgr::SwitchVideo:
    case COutPutMgr::SwitchAudio: CLinks::sendRouting(changeover->m_nType, input, changeover->m_outputPorts); break;
    default: break;
    }
}

void CChangoverTree::recallCase()
{
    if (CScreenState::instance()->isLocked())
        return;  // the lock holds back everything that sends
    CChangoverCase* changeover = currentCase();
    if (!changeover)
        return;
    // The wall is rebuilt before the routing is sent. The routing does not depend on it: a case
    // without tile keys, or a tree without the callback, still goes on to sendChangoverCase.
    if (!changeover->m_outputItems.isEmpty() && m_restoreScreens)
        m_restoreScreens(changeover->m_outputItems, changeover);
    sendChangoverCase(changeover);
}

// --- storage ---

bool CChangoverTree::saveToDb()
{
    if (g_dbPath.isEmpty())
        return false;  // no project to store into
    // All rows are built in memory first, so the database is opened only for the write itself.
    QList<QVariantList> changovers;
    QList<QVariantList> attributes;
    QSet<QString> stored;
    for (QTreeWidgetItem* item : qAsConst(g_changoverMgr->m_items)) {
        const QString name = item->text(0);
        if (stored.contains(name)) {
            // The rows are keyed by the name: one changeover per name.
            qWarning("Changeovers: a second changeover named \"%s\" is not stored", qUtf8Printable(name));
            continue;
        }
        // The first item of a name in m_items order is the one that is stored.
        stored.insert(name);
        const CChangoverCase* changeover = g_changoverMgr->caseFor(item);
        if (changeover) {
            for (QGraphicsItem* key : changeover->m_outputItems) {
                const COutPutPort* record = changeover->outPort(key);
                if (!record)
                    continue;
                if (!ModelTable::isPort(record->m_nPort))
                    continue;  // a scene item that is no tile: nothing to store
                // The order is fixed by the reader: loadFromDb finds each of these values one
                // place earlier. The port, at index 6 here, is row.value(5) there, and the input,
                // at 11 here, is row.value(10). The leading number counts from 1 across all
                // changeovers.
                attributes.append({attributes.size() + 1, name, record->m_nGridRows, record->m_nGridCols,
                                   whole(record->m_dWidth), whole(record->m_dHeight), record->m_nPort,
                                   record->m_strName, CStoredText::colorText(record->m_color), storedPosition(record->m_dX),
                                   storedPosition(record->m_dY), changeover->inputOfOutput(record->m_nPort)});
            }
        }
        // A changeover without a case still gets its head row, with the live switch type, but no
        // output rows.
        const int type = changeover ? changeover->m_nType : g_outPutMgr->m_nSwitchType;
        changovers.append({changovers.size() + 1, name, QString::number(type)});
    }
    bool ok = false;
    {
        // The inner block closes the database before a warning box can hold up the function.
        CDataBaseProject db(g_dbPath);
        ok = CChangoverStore::storeChangovers(db, changovers, attributes);
    }
    if (!ok)
        CModalSeam::warning(this, uiText(QStringLiteral("/msg_project_database")),
                            CDataBaseProject::explainFailure(uiText(QStringLiteral("/msg_changeovers_not_stored"))),
                            QMessageBox::Ok);
    return ok;
}

bool CChangoverTree::loadFromDb()
{
    if (g_dbPath.isEmpty())
        return false;
    CDataBaseProject db(g_dbPath);
    const std::optional<QList<QVariantList>> heads = CChangoverStore::changoverRows(db);
    if (!heads)
        return false;

    // One item per name, whatever the file holds: a name the tree lists
    // already, or a second row of a name, adds none.
    QSet<QString> listed;
    // Starting from the items already in the tree lets a later load refresh their cases without
    // listing them twice.
    for (const QTreeWidgetItem* item : qAsConst(g_changoverMgr->m_items))
        listed.insert(item->text(0));
    QMap<QString, int> typeOfName;
    for (const QVariantList& row : *heads) {
        const QString name = row.value(1).toString();
        if (name.isEmpty()) {
            qWarning("Changeovers: a stored changeover without a name; skipped");
            continue;
        }
        const int type = row.value(2).toInt();
        if (!listed.contains(name)) {
            newChangoverItem(name);
            listed.insert(name);
        } else {
            qWarning("Changeovers: \"%s\" is stored more than once; it is one changeover", qUtf8Printable(name));
        }
        // The last row of a repeated name sets its type. A value outside 0 to 5, such as 7,
        // becomes 0, which sendChangoverCase does not send.
        typeOfName.insert(name, type >= 0 && type <= 5 ? type : 0);
    }

    // Every output row in one statement.
    const std::optional<QHash<QString, QList<QVariantList>>> rowsByName =
        CChangoverStore::changoverAttributeRowsByName(db);
    if (!rowsByName)
        return false;  // no item gets a case
    // The stored rows name no scene item, so they are laid in order on the items the scene holds
    // now, topmost first.
    const QList<QGraphicsItem*> sceneItems = itemsOf(g_outPutMgr->m_pScene);
    const QList<QTreeWidgetItem*> items = g_changoverMgr->m_items;
    for (QTreeWidgetItem* item : items) {
        const QString name = item->text(0);
        const QList<QVariantList> rows = rowsByName->value(name);
        auto* changeover = new CChangoverCase;
        // An item whose name has no stored head row gets type 0, the default that take returns for
        // a missing key.
        changeover->m_nType = typeOfName.take(name);
        QList<int> ports;
        int next = 0;
        for (const QVariantList& row : rows) {
            if (next >= sceneItems.size())
                break;  // more rows than the wall has items
            const int gridRows = row.value(1).toInt();
            const int gridColumns = row.value(2).toInt();
            const int port = row.value(5).toInt();
            // A refused row uses up no scene item, because next moves only when a record is
            // placed: rows with ports 4, 0 and 9 put port 4 on the first item and port 9 on the
            // second.
            if (!rowFits(port, gridRows, gridColumns)) {
                qWarning("Changeovers: \"%s\" has an output row with port %d and a %d x %d grid; skipped",
                         qUtf8Printable(name), port, gridRows, gridColumns);
                continue;
            }
            auto* record = new COutPutPort;
            record->m_strName = row.value(6).toString();
            record->m_color = CStoredText::color(row.value(7).toString());
            record->m_dX = row.value(8).toFloat();
            record->m_dY = row.value(9).toFloat();
            record->m_nGridRows = gridRows;
            record->m_nGridCols = gridColumns;
            record->m_dWidth = row.value(3).toInt();
            record->m_dHeight = row.value(4).toInt();
            record->m_nPort = port;
            changeover->setOutPort(sceneItems.at(next++), record);
            ports.append(port);
            // The input comes first, then the output. A stored 0 is entered too and reads back as
            // no input.
            changeover->setInputOfOutput(static_cast<int>(row.value(10).toFloat()), port);
        }
        changeover->m_outputPorts = ports;
        // Items beyond the last row are listed without a record; saveToDb passes over such keys.
        changeover->m_outputItems = sceneItems;
        // The manager hands back the case it held for the item, and with it the duty to delete it.
        CChangoverCase* previous = g_changoverMgr->setCase(item, changeover);
        if (previous != changeover)
            delete previous;  // replaced: nothing else holds it
    }
    return true;
}
