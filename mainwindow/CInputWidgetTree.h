#ifndef CINPUTWIDGETTREE_H
#define CINPUTWIDGETTREE_H

#include "project/CInputStore.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QTreeWidget>

class QAction;
class QTreeWidgetItem;

// The operator's list of signal inputs: the top item, then the input groups
// with their inputs. Every change is stored in CInputSignal/CInputSignalItem and
// kept in step with the input model g_inputMgr (groups and records, its item
// list m_items and the maps m_itemOfPort/m_portOfItem). Dragging or
// double-clicking an input starts a routing: the wall reads m_bDragSource (in
// CDragSources) and the current item's input (CInputItems::portOf).
class CInputWidgetTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CInputWidgetTree(QWidget* parent = nullptr);
    // Takes the tree's groups, records and items out of the input model.
    ~CInputWidgetTree() override;

    // Fills the tree and the model from the rows the project database holds;
    // true when at least one group was stored. The inputs come after the
    // groups: when they could not be read, the groups are shown alone.
    bool loadFromDb(const CInputStore::Tree& stored);
    // Builds the default tree (one group, one input per port), makes the
    // model's item list hold just its items, and stores it.
    void f_initTree();
    // Inserts every group and input as new rows in one transaction; on a failure
    // nothing is stored and the failure is reported. Meant for empty tables.
    bool saveToDb();

    // Listener of the input model: a card list sets the icon and the enabled
    // flag of each input item of g_inputMgr by its card.
    static void showInputCardTypes();

    // The port number of the current input; 0 when the current item is no input.
    int currentInputPort() const;
    // The remembered input: the one the last context menu was opened on.
    void currentInput(QString* name, int* port) const;
    void setCurrentInput(const QString& name, int port);

    QAction* m_actGroupRename = nullptr;
    QAction* m_actRenameInput = nullptr;
    QAction* m_actDeleteInput = nullptr;
    QAction* m_actNewGroup = nullptr;
    QAction* m_actNewInput = nullptr;
    QAction* m_actAttribute = nullptr;
    QTreeWidgetItem* m_pTopItem = nullptr;
    QTreeWidgetItem* m_pParentItem = nullptr;  // parent of the current item, noted by the menu and new input
    int m_nCurrentPort = 0;
    QString m_strCurrentName;
    // The selected input items (no groups), gathered for the attribute action.
    QList<QTreeWidgetItem*> m_selectedInputs;
    // The first selected input, the one the input card dialog opens on.
    int m_nAttributePort = 0;
    // True while this tree's drag or double-click is being handled; set and
    // cleared by CDragSources.
    bool m_bDragSource = false;

signals:
    void doubleClickSend();

private slots:
    void sl_edit();
    void sl_editChild();
    void sl_removeItem();
    void sl_addItem();
    void sl_addChildItem();
    // Runs the input card dialog on the first selected input.
    void sl_Attribute();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Clears m_bDragSource when the button goes up without a drag.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The item drag with the copy action; clears m_bDragSource when it ends.
    void startDrag(Qt::DropActions supportedActions) override;

    // The screen-locked flag of the main window; unlocked without one.
    virtual bool screenLocked() const;
    void showLockedNotice();
    // Sets the context actions' visibility and state for the item.
    void updateActions(QTreeWidgetItem* item);

private:
    void createActions();
    void selectedInputs();
    void showContextMenu(const QPoint& globalPos);
    // True, after the locked notice, when the screen is locked.
    bool refuseWhenLocked();
    void reportStoreFailure(const QString& text);
    // The warning of a port number below 1 or above the port count.
    void reportPortOutOfRange(int port);
    QTreeWidgetItem* newGroupItem(const QString& name) const;
    QTreeWidgetItem* newInputItem(const QString& name) const;
    // Takes an input item out of the model's two maps.
    void forgetPorts(QTreeWidgetItem* item);
    // Takes the items out of the model's item list in one pass.
    void forgetItems(const QSet<QTreeWidgetItem*>& items);
    // Takes an input item out of the model's item list and maps.
    void forgetInputItem(QTreeWidgetItem* item);
    // Takes an input out of the model and the tree and deletes its item.
    void dropInput(QTreeWidgetItem* item);
    // Takes a group with its inputs out of the model and the tree and deletes it.
    void dropGroup(QTreeWidgetItem* item);

    QIcon m_groupIcon;                // shared by every group item
    QIcon m_inputIcon;                // shared by every new input item
};

#endif
