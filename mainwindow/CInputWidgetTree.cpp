/*
 * Shows the inputs as groups with inputs beneath them, and keeps the view, the tables in
 * g_inputMgr and the stored project in step. The tree is filled from stored lists or with a
 * default group; after that, edits from the menu or keys go through a lock check, a dialog or
 * question, and the store, and only then change the view and the tables, so a failed write leaves
 * both as they were. The manager holds raw item pointers, so a removal takes them out of its
 * tables before the items are deleted. The tree is also a copy-only drag source for single inputs.
 */
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CTreeIcons.h"

#include "project/CDataBaseProject.h"
#include "project/CInputGroup.h"
#include "project/CInputStore.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CInputItems.h"
#include "project/CScreenState.h"
#include "panels/CDlgSetInputAttribute.h"
#include "mainwindow/CMessageBox.h"
#include "viewbase/CLockNotice.h"
#include "project/CModalSeam.h"
#include "project/CModelTable.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>

namespace {

// The list is a copy, so it stays whole while the items are being taken out of the tables.
QList<QTreeWidgetItem*> childrenOf(QTreeWidgetItem* item)
{
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < item->childCount(); ++i)
        children << item->child(i);
    return children;
}

} // namespace

CInputWidgetTree::CInputWidgetTree(QWidget* parent)
    : QTreeWidget(parent)
    , m_groupIcon(CTreeIcons::group())
    , m_inputIcon(CTreeIcons::leaf())
{
    // The lambda reads g_inputTree when it is called, so it follows later changes of the global.
    CDragSources::addTree(this, CDragSources::InputTree, &m_bDragSource,
                          [] { return static_cast<QTreeWidget*>(g_inputTree); });
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(48, 48));

    // The fixed top item takes row 0 and keeps it: sl_addItem inserts below it, saveToDb starts at
    // row 1, and rename and delete refuse it.
    m_pTopItem = new QTreeWidgetItem;
    m_pTopItem->setText(0, uiText(QStringLiteral("/signal_into")));
    m_pTopItem->setIcon(0, m_groupIcon);
    addTopLevelItem(m_pTopItem);
    if (g_inputMgr)
        g_inputMgr->newShutInputGroup(m_pTopItem);

    createActions();
}

CInputWidgetTree::~CInputWidgetTree()
{
    CDragSources::removeTree(this);
    // The global is cleared only if it still points here; another tree may have taken its place.
    if (g_inputTree == this)
        g_inputTree = nullptr;
    if (!g_inputMgr)
        return;
    // The items die with the view; the model must not keep them. The item
    // list is filtered once, not searched per item.
    const CInputMgr::Changes changes(g_inputMgr);
    QSet<QTreeWidgetItem*> mine;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = topLevelItem(i);
        mine.insert(group);
        const QList<QTreeWidgetItem*> children = childrenOf(group);
        for (QTreeWidgetItem* child : children) {
            mine.insert(child);
            forgetPorts(child);
        }
        g_inputMgr->removeGroup(group, children);
    }
    forgetItems(mine);
}

// The actions are made once and belong to the tree. Each context menu borrows them, so they
// outlive the menu.
void CInputWidgetTree::createActions()
{
    m_actGroupRename = new QAction(uiText(QStringLiteral("/group_rename")), this);
    m_actRenameInput = new QAction(uiText(QStringLiteral("/rename_input")), this);
    m_actDeleteInput = new QAction(uiText(QStringLiteral("/delete_input")), this);
    m_actNewGroup = new QAction(uiText(QStringLiteral("/new_group")), this);
    m_actNewInput = new QAction(uiText(QStringLiteral("/new_input")), this);
    m_actAttribute = new QAction(uiText(QStringLiteral("/attribute")), this);
    connect(m_actGroupRename, &QAction::triggered, this, &CInputWidgetTree::sl_edit);
    connect(m_actRenameInput, &QAction::triggered, this, &CInputWidgetTree::sl_editChild);
    connect(m_actDeleteInput, &QAction::triggered, this, &CInputWidgetTree::sl_removeItem);
    connect(m_actNewGroup, &QAction::triggered, this, &CInputWidgetTree::sl_addItem);
    connect(m_actNewInput, &QAction::triggered, this, &CInputWidgetTree::sl_addChildItem);
    connect(m_actAttribute, &QAction::triggered, this, &CInputWidgetTree::sl_Attribute);
}

// The item comes back without a parent, so the caller owns it until it joins the view.
QTreeWidgetItem* CInputWidgetTree::newGroupItem(const QString& name) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setIcon(0, m_groupIcon);
    return item;
}

QTreeWidgetItem* CInputWidgetTree::newInputItem(const QString& name) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    item->setIcon(0, m_inputIcon);
    return item;
}

// --- loading and storing ---

bool CInputWidgetTree::loadFromDb(const CInputStore::Tree& stored)
{
    // The result is true only when both lists were read and at least one group was stored. If only
    // the inputs failed, the groups are still added and shown, but the result is false.
    if (!g_inputMgr || !stored.groupsRead)
        return false;
    const CInputMgr::Changes changes(g_inputMgr);
    // The items are filled before they join the view and join it at once:
    // added one by one, each would cost as much as all those before it.
    QList<QTreeWidgetItem*> groups;
    for (const QString& name : stored.groups) {
        QTreeWidgetItem* item = newGroupItem(name);
        groups.append(item);
        g_inputMgr->m_items.append(item);
        g_inputMgr->newGroup(item, name);
    }
    const bool anyGroup = !groups.isEmpty();
    // Taken before the new groups join, so that only their rows are expanded. With just the top
    // item present this is 1, and expansion starts at row 1.
    const int firstGroupRow = topLevelItemCount();
    auto showGroups = [&] {
        addTopLevelItems(groups);
        for (int row = firstGroupRow; row < topLevelItemCount(); ++row)
            expand(model()->index(row, 0));
    };

    if (!stored.inputsRead) {
        showGroups();
        return false;
    }
    // An input belongs to the first group item of its group's name.
    QHash<QString, QTreeWidgetItem*> groupByName;
    for (QTreeWidgetItem* candidate : qAsConst(g_inputMgr->m_items)) {
        // A group has no parent even before it joins the view, which tells it from an input. With
        // two groups of one name, the contains() check keeps the first.
        if (!candidate->parent() && !groupByName.contains(candidate->text(0)))
            groupByName.insert(candidate->text(0), candidate);
    }
    for (const CInputStore::Input& input : stored.inputs) {
        QTreeWidgetItem* group = groupByName.value(input.group);
        if (!group)
            continue;  // an input of a group that is not stored
        QTreeWidgetItem* item = newInputItem(input.name);
        group->addChild(item);
        g_inputMgr->m_items.append(item);
        // If two stored inputs share a port, this map ends up with the later one, while
        // m_portOfItem keeps an entry for each item.
        g_inputMgr->m_itemOfPort[input.port] = item;
        g_inputMgr->m_portOfItem[item] = input.port;
        g_inputMgr->addPort(group, item, input.name, input.port);
    }
    showGroups();
    return anyGroup;
}

// Builds the default tree: one group holding inputs 1 to g_nPorts, each named by the prefix and
// its number. It then stores the result.
void CInputWidgetTree::f_initTree()
{
    if (!g_inputMgr)
        return;
    const CInputMgr::Changes changes(g_inputMgr);
    const QString groupName = uiText(QStringLiteral("/control_in"));
    QTreeWidgetItem* group = newGroupItem(groupName);
    addTopLevelItem(group);
    // The list is replaced, not extended, so it holds just this group and then the inputs appended
    // below. The port maps are written port by port.
    g_inputMgr->m_items = {group};
    g_inputMgr->newGroup(group, groupName);

    const QString prefix = uiText(QStringLiteral("/input_number"));
    QList<QTreeWidgetItem*> children;
    for (int i = 1; i <= g_nPorts; ++i) {
        qDebug("%s", qUtf8Printable(prefix));
        const QString name = prefix + QString::number(i);
        QTreeWidgetItem* child = newInputItem(name);
        children.append(child);
        g_inputMgr->m_itemOfPort[i] = child;
        g_inputMgr->m_portOfItem[child] = i;
        g_inputMgr->m_items.append(child);
        g_inputMgr->addPort(group, child, name, i);
    }
    group->addChildren(children);
    expandItem(group);
    // A failed write is reported inside saveToDb, so the result is not needed here.
    saveToDb();
}

bool CInputWidgetTree::saveToDb()
{
    if (g_dbPath.isEmpty() || !g_inputMgr)
        return false;  // no project to store into
    QList<CInputStore::Group> groups;
    // Row 0 is the top item, which is not part of the stored tree.
    for (int i = 1; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = topLevelItem(i);
        CInputStore::Group stored{group->text(0), {}};
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* child = group->child(c);
            const CInputPort* record = g_inputMgr->port(group, child);
            // The manager's record decides the port. Without one the item map is asked, which
            // gives 0 for an item it does not know.
            stored.inputs.append({child->text(0), record ? record->m_nPort : g_inputMgr->m_portOfItem.value(child)});
        }
        groups.append(stored);
    }
    const bool ok = CInputStore::insertTree(groups);
    if (!ok)
        reportStoreFailure(uiText(QStringLiteral("/msg_input_tree_not_stored")));
    return ok;
}

// --- card types ---

void CInputWidgetTree::showInputCardTypes()
{
    // Needs g_inputMgr to exist; there is no check here. The position in this list is the card's
    // place, and the value there is its type code.
    const QList<int> codes = g_inputMgr->m_inCardTypes;
    for (int k = 0; k < codes.size(); ++k) {
        const QIcon& icon = CTreeIcons::inputCard(codes[k]);
        // Each card covers eight ports counted from 1: k = 0 gives 1 to 8, and k = 2 gives 17 to
        // 24. Ports without an item are skipped.
        for (int port = 8 * k + 1; port <= 8 * k + 8; ++port) {
            QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(port, nullptr);
            if (!item)
                continue;
            item->setIcon(0, icon);
            Qt::ItemFlags flags = item->flags();
            // Code 0 disables the item, so the user can neither select nor drag it. Another code
            // enables it again, so this can be rerun after the cards change.
            flags.setFlag(Qt::ItemIsEnabled, codes[k] != 0);
            item->setFlags(flags);
        }
    }
}

// --- current input ---

int CInputWidgetTree::currentInputPort() const
{
    return CInputItems::portOf(currentItem());
}

void CInputWidgetTree::currentInput(QString* name, int* port) const
{
    // Either pointer may be null when the caller wants only the other value.
    if (name)
        *name = m_strCurrentName;
    if (port)
        *port = m_nCurrentPort;
}

// This pair is separate from the view's current item. The context menu and the rename set it;
// moving the selection does not.
void CInputWidgetTree::setCurrentInput(const QString& name, int port)
{
    m_strCurrentName = name;
    m_nCurrentPort = port;
}

// --- lock ---

bool CInputWidgetTree::screenLocked() const
{
    return CScreenState::instance()->isLocked();
}

void CInputWidgetTree::showLockedNotice()
{
    // Over the main window the tree is docked in.
    CLockNotice::showLockedNotice(window());
}

// True means that the caller must stop, and that the user has already been told why. The edit
// slots test it themselves, because both menu actions and keys reach them.
bool CInputWidgetTree::refuseWhenLocked()
{
    if (!screenLocked())
        return false;
    showLockedNotice();
    return true;
}

void CInputWidgetTree::reportStoreFailure(const QString& text)
{
    CModalSeam::warning(this, uiText(QStringLiteral("/msg_project_database")), CDataBaseProject::explainFailure(text), QMessageBox::Ok);
}

// Call this only after the range check has failed: every port from 1 up gets the "too high"
// wording. With g_nPorts at 64, port 0 gets the zero text and port 65 the other.
void CInputWidgetTree::reportPortOutOfRange(int port)
{
    CModalSeam::notice(CModalSeam::Warning, this, uiText(QStringLiteral("/input_new_input_error_title")),
                       uiText(port < 1 ? QStringLiteral("/input_new_input_error_zero_text")
                                       : QStringLiteral("/input_new_input_error_text")),
                       uiText(QStringLiteral("/input_new_input_error_sure_button")));
}

// --- context menu ---

void CInputWidgetTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    // An item can stay current after the selection has been cleared, so both are checked.
    if (!item || selectedItems().isEmpty())
        return;
    if (refuseWhenLocked())
        return;
    m_pParentItem = item->parent();
    if (item->parent() && g_inputMgr) {
        // Only an input with a record changes the remembered pair; a menu on a group leaves it as
        // it was.
        if (const CInputPort* record = g_inputMgr->port(item->parent(), item))
            setCurrentInput(record->m_strName, record->m_nPort);
    }
    updateActions(item);
    showContextMenu(event->globalPos());
}

// The top item shows rename and delete greyed out and offers only a new group. Another group can
// be renamed, deleted, or given a new neighbour or input. An input has its own rename, delete and
// new input, and its attribute entry works only once card types are known.
void CInputWidgetTree::updateActions(QTreeWidgetItem* item)
{
    const bool input = item && item->parent();
    const bool top = item == m_pTopItem;
    m_actGroupRename->setVisible(!input);
    m_actGroupRename->setEnabled(!input && !top);
    m_actRenameInput->setVisible(input);
    m_actRenameInput->setEnabled(input);
    m_actDeleteInput->setVisible(true);
    m_actDeleteInput->setEnabled(!top);
    m_actNewGroup->setVisible(!input);
    m_actNewGroup->setEnabled(!input);
    m_actNewInput->setVisible(!top);
    m_actNewInput->setEnabled(!top);
    m_actAttribute->setVisible(input);
    m_actAttribute->setEnabled(input && g_inputMgr && !g_inputMgr->m_inCardTypes.isEmpty());
}

void CInputWidgetTree::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    menu.addAction(m_actGroupRename);
    menu.addAction(m_actRenameInput);
    menu.addAction(m_actDeleteInput);
    menu.addAction(m_actNewGroup);
    menu.addAction(m_actNewInput);
    menu.addAction(m_actAttribute);
    // This waits until the menu closes, and a chosen action's slot runs before it returns.
    menu.exec(globalPos);
}

// --- input card dialog ---

void CInputWidgetTree::selectedInputs()
{
    // Rebuilt for each use, since pointers kept from an earlier run may belong to deleted items.
    // Selected groups are left out.
    m_selectedInputs.clear();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    for (QTreeWidgetItem* item : selected) {
        if (item->parent())
            m_selectedInputs << item;
    }
}

void CInputWidgetTree::sl_Attribute()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    selectedInputs();
    if (m_selectedInputs.isEmpty())
        return;
    const CInputPort* first = g_inputMgr->port(m_selectedInputs.first()->parent(), m_selectedInputs.first());
    // This is the port of the first input in the selection's own order, not the lowest one; 0 when
    // that input has no record.
    m_nAttributePort = first ? first->m_nPort : 0;

    // The selected inputs by ascending number, names alongside.
    QList<int> ports;
    QStringList names;
    for (QTreeWidgetItem* item : qAsConst(m_selectedInputs)) {
        const CInputPort* record = g_inputMgr->port(item->parent(), item);
        if (!record)
            continue;
        // Finds the place that keeps the ports ascending, and the name goes in at the same place.
        // With ports 3 and 8, a 5 stops at index 1 and gives 3, 5, 8. Equal ports keep their
        // selection order because of the <=.
        int at = 0;
        while (at < ports.size() && ports[at] <= record->m_nPort)
            ++at;
        ports.insert(at, record->m_nPort);
        names.insert(at, record->m_strName);
    }
    CDlgSetInputAttribute dialog(names, ports, m_nAttributePort);
    dialog.exec();
}

// --- new ---

void CInputWidgetTree::sl_addItem()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    CMessageBox dialog(CMessageBox::KindGroup, this);
    dialog.setMode(CMessageBox::ModeNew);
    // 1 is QDialog::Accepted; another result is a cancel, and nothing has been changed yet.
    if (dialog.exec() != 1)
        return;
    QString name;
    dialog.result(&name, nullptr);

    if (!CInputStore::insertGroup(name)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_group_not_stored")));
        return;
    }

    QTreeWidgetItem* current = currentItem();
    // Climbs to the group of the current item, so the new group goes right below it: an input in
    // the group at row 2 gives index 2 and a new row 3. With no current item, the index is the
    // last row and the group goes to the end.
    while (current && current->parent())
        current = current->parent();
    const int index = current ? indexOfTopLevelItem(current) : topLevelItemCount() - 1;
    QTreeWidgetItem* item = newGroupItem(name);
    insertTopLevelItem(index + 1, item);
    qDebug() << "index:::::" << index;
    g_inputMgr->m_items.append(item);
    g_inputMgr->newGroup(item, name);
    setCurrentItem(item);
}

void CInputWidgetTree::sl_addChildItem()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    QTreeWidgetItem* current = currentItem();
    if (!current)
        return;
    // Null when the current item is itself a group.
    m_pParentItem = current->parent();
    QTreeWidgetItem* group = current->parent() ? current->parent() : current;
    if (group == m_pTopItem)
        return;  // the top item holds no inputs

    CMessageBox dialog(CMessageBox::KindInput, this);
    dialog.setMode(CMessageBox::ModeNew);
    if (dialog.exec() != 1)
        return;
    QString name;
    int port = 0;
    dialog.result(&name, &port);
    // Checked before the store is touched, so a port outside 1 to g_nPorts leaves no trace. The
    // port starts at 0, which is refused too.
    if (port < 1 || port > g_nPorts) {
        reportPortOutOfRange(port);
        return;
    }

    // The store is given the group's name, not its item; loadFromDb uses the same name to put the
    // input back under its group.
    if (!CInputStore::insertInput(name, group->text(0), port)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_input_not_stored")));
        return;
    }

    QTreeWidgetItem* item = newInputItem(name);
    // The new input goes right after the current one, so index 2 leads to index 3. When the group
    // itself is current, it becomes the first child and the group is opened to show it.
    if (current->parent()) {
        group->insertChild(group->indexOfChild(current) + 1, item);
    } else {
        group->insertChild(0, item);
        expandItem(group);
    }
    // The record is added before the item becomes current, so code that runs on the selection
    // change can already find it.
    g_inputMgr->addPort(group, item, name, port);
    setCurrentItem(item);
    g_inputMgr->m_items.append(item);
    // If another input had this port, the map now leads to the new item, while the older one keeps
    // its number in m_portOfItem. The removal code therefore checks who owns an entry.
    g_inputMgr->m_itemOfPort[port] = item;
    g_inputMgr->m_portOfItem[item] = port;
}

// --- rename ---

void CInputWidgetTree::sl_edit()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    QTreeWidgetItem* item = currentItem();
    // Only an ordinary group passes; inputs are renamed in sl_editChild.
    if (!item || item->parent() || item == m_pTopItem)
        return;
    CMessageBox dialog(CMessageBox::KindGroup, this);
    dialog.setMode(CMessageBox::ModeRename);
    if (dialog.exec() != 1)
        return;
    QString newName;
    dialog.result(&newName, nullptr);
    // Read before the item's text changes, because the store needs the old name to find the group.
    const QString oldName = item->text(0);

    if (!CInputStore::renameGroup(oldName, newName)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_group_not_renamed")));
        return;
    }
    item->setText(0, newName);
    g_inputMgr->renameGroup(item, newName);
}

void CInputWidgetTree::sl_editChild()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    QTreeWidgetItem* item = currentItem();
    if (!item || !item->parent())
        return;
    QTreeWidgetItem* group = item->parent();
    // Set before the dialog opens, so currentInput() answers for the input being renamed while the
    // dialog runs.
    if (const CInputPort* record = g_inputMgr->port(group, item))
        setCurrentInput(record->m_strName, record->m_nPort);

    CMessageBox dialog(CMessageBox::KindInput, this);
    dialog.setMode(CMessageBox::ModeRename);
    if (dialog.exec() != 1)
        return;
    QString newName;
    int newPort = 0;
    dialog.result(&newName, &newPort);
    if (newPort < 1 || newPort > g_nPorts) {
        reportPortOutOfRange(newPort);
        return;
    }
    const QString oldName = item->text(0);

    // The old name alone tells the store which input is meant; its old port is not passed.
    if (!CInputStore::renameInput(oldName, newName, newPort)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_input_not_renamed")));
        return;
    }

    item->setText(0, newName);
    g_inputMgr->modifyPort(group, item, newName, newPort);
    // Needed because value() returns 0 for a missing entry, which alone would not show whether the
    // item was in the map.
    const bool hadPort = g_inputMgr->m_portOfItem.contains(item);
    const int oldPort = g_inputMgr->m_portOfItem.value(item);
    if (!hadPort || oldPort != newPort) {
        // The old entry goes only if it still leads to this item. When A moves from port 5 to 7
        // but 5 already leads to B, 5 stays with B and 7 is added for A.
        if (hadPort && g_inputMgr->m_itemOfPort.value(oldPort) == item)
            g_inputMgr->m_itemOfPort.remove(oldPort);
        g_inputMgr->m_itemOfPort[newPort] = item;
        g_inputMgr->m_portOfItem[item] = newPort;
    }
    setCurrentInput(newName, newPort);
}

// --- delete ---

void CInputWidgetTree::forgetPorts(QTreeWidgetItem* item)
{
    // Clears both directions of the mapping, but leaves the port's entry alone when it leads to
    // another input with the same number. An unknown item changes nothing.
    if (g_inputMgr->m_portOfItem.contains(item)) {
        const int port = g_inputMgr->m_portOfItem.take(item);
        if (g_inputMgr->m_itemOfPort.value(port) == item)
            g_inputMgr->m_itemOfPort.remove(port);
    }
}

void CInputWidgetTree::forgetItems(const QSet<QTreeWidgetItem*>& items)
{
    QList<QTreeWidgetItem*>& list = g_inputMgr->m_items;
    // The remaining items keep their order, which loadFromDb depends on when it picks the first
    // group of a name.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&items](QTreeWidgetItem* item) { return items.contains(item); }),
               list.end());
}

// Clears one input from the port maps and the item list. The item stays alive, and its record is
// left for removePort.
void CInputWidgetTree::forgetInputItem(QTreeWidgetItem* item)
{
    forgetPorts(item);
    g_inputMgr->m_items.removeAll(item);
}

void CInputWidgetTree::dropInput(QTreeWidgetItem* item)
{
    // The group is read first, while the item still has its parent. The tables and the record go
    // next, and the item is deleted last, since they refer to it by pointer.
    QTreeWidgetItem* group = item->parent();
    forgetInputItem(item);
    g_inputMgr->removePort(group, item);
    if (m_pParentItem == item)
        m_pParentItem = nullptr;
    // removeChild only detaches the item, so it has to be deleted separately.
    group->removeChild(item);
    delete item;
}

void CInputWidgetTree::dropGroup(QTreeWidgetItem* item)
{
    const QList<QTreeWidgetItem*> children = childrenOf(item);
    // The group and its children go into one set, so the item list is filtered once for all of
    // them.
    QSet<QTreeWidgetItem*> gone{item};
    for (QTreeWidgetItem* child : children) {
        forgetPorts(child);
        gone.insert(child);
        // Cleared so that the member does not keep the address of a deleted item.
        if (m_pParentItem == child)
            m_pParentItem = nullptr;
    }
    forgetItems(gone);
    g_inputMgr->removeGroup(item, children);
    if (m_pParentItem == item)
        m_pParentItem = nullptr;
    // Taking the item only detaches it. Deleting it also deletes its children, so the pointers in
    // the children list must not be used after this.
    delete takeTopLevelItem(indexOfTopLevelItem(item));
}

void CInputWidgetTree::sl_removeItem()
{
    if (refuseWhenLocked() || !g_inputMgr)
        return;
    if (CModalSeam::question(nullptr, QString(), uiText(QStringLiteral("/sure_delete")),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Read after the question has been answered, so the selection that counts is the one present
    // when it closes.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;

    // Inputs and groups to take out once the database agrees.
    QList<QTreeWidgetItem*> inputs;
    QTreeWidgetItem* group = nullptr;
    // A group is deleted only when it is the sole selected item. With a group and two of its
    // inputs selected, the two inputs go and the group stays. So a group and single inputs are
    // never removed in the same run, and no input is deleted twice.
    if (selected.size() == 1) {
        QTreeWidgetItem* item = selected.first();
        if (item == m_pTopItem)
            return;  // the top item stays
        if (item->parent())
            inputs << item;
        else
            group = item;
    } else {
        for (QTreeWidgetItem* item : selected) {
            if (item->parent())
                inputs << item;
        }
    }
    if (inputs.isEmpty() && !group)
        return;

    QStringList inputNames;
    for (QTreeWidgetItem* item : qAsConst(inputs))
        inputNames << item->text(0);
    // Everything goes to the store in one call, so a single answer decides whether the view
    // changes at all.
    if (!CInputStore::remove(group ? QStringList{group->text(0)} : QStringList(), inputNames)) {
        reportStoreFailure(uiText(QStringLiteral("/msg_items_not_deleted")));
        return;
    }

    const CInputMgr::Changes changes(g_inputMgr);
    if (group)
        dropGroup(group);
    for (QTreeWidgetItem* item : qAsConst(inputs))
        dropInput(item);
}

// --- mouse and keys ---

void CInputWidgetTree::mousePressEvent(QMouseEvent* event)
{
    CDragSources::pressed(this);
    QTreeWidget::mousePressEvent(event);
}

void CInputWidgetTree::mouseMoveEvent(QMouseEvent* event)
{
    if (CDragSources::refuseLockedDrag(this, event, screenLocked()))
        return;
    QTreeWidgetItem* item = currentItem();
    if (!item || !item->parent())
        return;  // only an input can be dragged; no drag-selection either
    // A drag carries exactly one input; with several selected, moving the mouse does nothing.
    if (selectedItems().size() != 1)
        return;
    // The flag must be up before the base call, which can run the whole drag, including the drop,
    // before it returns.
    CDragSources::begin(this);
    QTreeWidget::mouseMoveEvent(event);  // starts the drag once the cursor is far enough
}

void CInputWidgetTree::mouseReleaseEvent(QMouseEvent* event)
{
    // Takes back the mark that mouseMoveEvent sets even when the cursor never went far enough to
    // start a drag.
    CDragSources::end(this);
    QTreeWidget::mouseReleaseEvent(event);
}

void CInputWidgetTree::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    // Copy only: a move would take the item out of the tree when the drop ends.
    CDragSources::during(this, [this] { QTreeWidget::startDrag(Qt::CopyAction); });
}

void CInputWidgetTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (refuseWhenLocked())
        return;
    // The tree is marked as the source around the signal, as if the input had been dragged.
    // Directly connected slots run inside the emit and see the mark; a queued slot would run after
    // end() has cleared it.
    CDragSources::begin(this);
    emit doubleClickSend();
    CDragSources::end(this);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CInputWidgetTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    if (!item) {
        // With no current item the key is left for the parent widget.
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        // This can delete the current item, so the item pointer must not be used after the call.
        sl_removeItem();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return adds a neighbour of the same kind: an input after the current input, or a group
        // after the current group.
        if (item->parent())
            sl_addChildItem();
        else
            sl_addItem();
        break;
    default:
        // Control+A is the window's Select All, which selects the wall's
        // tiles; the tree never selects all its items by key.
        if (event->matches(QKeySequence::SelectAll)) {
            // Ignoring the event passes it on to the parent widget, and returning keeps it from
            // the base class, which would select all the items.
            event->ignore();
            return;
        }
        break;
    }
    // Delete and Return also reach the base class, after their slot has finished.
    QTreeWidget::keyPressEvent(event);
}
