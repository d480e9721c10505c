#ifndef CCOMBINEWIDGETTREE_H
#define CCOMBINEWIDGETTREE_H

#include <QList>
#include <QString>
#include <QTreeWidget>

#include "project/CCombineCase.h"
#include "project/CModeStore.h"

class CDataBaseProject;

// The mode tree: the header item "All Modes", then one item per mode. A mode
// keeps the wall, the monitor strip and the partitions under its name (the
// rows of CModeStore); dragging a mode onto the wall applies it. Every edit
// and the recall are refused while the screen is locked.
class CCombineWidgetTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CCombineWidgetTree(QWidget* parent = nullptr);
    ~CCombineWidgetTree() override;

    // The project's modes become the tree's items (once, at start-up).
    void loadModes();

    // The operations behind the menu, without their questions. Each returns
    // false (after a message) when nothing was changed.
    // A new mode with the live picture; refused for an empty or used name.
    bool addMode(const QString& name);
    // The current mode gets the live picture.
    bool saveCurrentMode();
    // The current mode gets another name (not empty, not in use).
    bool renameCurrentMode(const QString& name);
    // The selected modes go, with their rows.
    bool deleteSelectedModes();
    // The current mode applied (CModeApplier::apply): its partitions, wall
    // and monitor windows come back, and its routing is resent. A mode that
    // cannot be read, or whose partitions cannot be stored, changes nothing
    // and is reported.
    bool applyCurrentMode();
    // A failed operation's message, over the tree.
    void report(const QString& text);

    // The live picture into the mode, on the caller's database use: the
    // wall's tiles, the monitor windows and the partitions (snapshots and rows).
    bool f_saveScene(CCombineCase* mode, CDataBaseProject& db);
    bool f_saveMonitors(CCombineCase* mode, CDataBaseProject& db);
    bool f_savePartitions(CCombineCase* mode, CDataBaseProject& db);

    // Routines on a mode that the menu does not reach.
    void f_loadScene(CCombineCase* mode);
    void f_loadMonitors(CCombineCase* mode);
    void f_loadPartitions(CCombineCase* mode);
    void f_setRouting(CCombineCase* mode, int output, int input);
    void f_saveInputs(CCombineCase* mode);
    void f_lookUpInputs(CCombineCase* mode);
    QList<int> f_inputPortsOf(CCombineCase* mode);
    void f_clearMode(CCombineCase* mode);
    // The mode's remembered routing, one output at a time, by its switch type
    // (1 to 3), through both links.
    void sendModeRouting(CCombineCase* mode);

    // Narrow: the names of modes are short, and the wall wants the width.
    QSize sizeHint() const override;

    QTreeWidgetItem* headerItem() const { return m_pHeaderItem; }
    // The mode item bearing the name; null when none.
    QTreeWidgetItem* itemOf(const QString& name) const;

    // This tree started the current drag; set and cleared by CDragSources.
    bool m_bDragSource = false;

public slots:
    void sl_AddChild();
    void sl_RenameEdit();
    void sl_Delmodel();
    void sl_curUpdate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Clears m_bDragSource when the button goes up without a drag.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The item drag with the copy action; m_bDragSource is set while it runs.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // The live picture into the mode, in one transaction.
    bool saveLivePicture(CCombineCase* mode, bool insert);
    bool nameUsable(const QString& name) const;

    QTreeWidgetItem* m_pHeaderItem = nullptr;
};

#endif
