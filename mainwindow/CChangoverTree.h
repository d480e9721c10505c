#ifndef CCHANGOVERTREE_H
#define CCHANGOVERTREE_H

#include <QList>
#include <QTreeWidget>

#include <functional>

class CChangoverCase;
class QGraphicsItem;
class QMenu;

// The changeover tree: one top-level item per changeover below the heading
// item, each with its case in g_changoverMgr. The main window creates it and
// keeps it in g_changoverTree without showing it. Its operations capture the
// live wall into a changeover, store every changeover in the project
// database, read them back and recall one to the devices.
class CChangoverTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CChangoverTree(QWidget* parent = nullptr);
    // Forgets this tree's items in g_changoverMgr and deletes their cases.
    ~CChangoverTree() override;

    // Rebuilds the wall from the current changeover (when it captured tiles)
    // and sends its routing. Nothing while the screen is locked.
    void recallCase();
    // Replaces the stored changeovers by those of g_changoverMgr->m_items, in
    // one transaction. A failure leaves the database unchanged and is reported.
    bool saveToDb();
    // Appends an item per stored changeover and gives every changeover item a
    // case read from the stored rows. False when the changeovers cannot be read.
    bool loadFromDb();

    // Capture and restore helpers on one case.
    // Deletes every record of the case and empties its key lists and ports;
    // the routing table stays.
    static void clearCase(CChangoverCase* changeover);
    // The wall's tiles, their records, their routing and the switch type.
    // False, with nothing taken, when the wall has no tile.
    static bool captureOutputs(CChangoverCase* changeover);
    // The routed input of the port for the current switch type, when there is one.
    static void copyRouting(CChangoverCase* changeover, int port);
    static void captureMonitors(CChangoverCase* changeover);
    void restoreMonitors(CChangoverCase* changeover);
    static void captureInputs(CChangoverCase* changeover);
    static void capturePrograms(CChangoverCase* changeover);
    // The port numbers of the case's input records, in the input tree's order.
    static QList<int> inputNumbers(const CChangoverCase* changeover);
    // Every captured port to the input of the first one, by the captured type
    // (1 to 3), serial link first; nothing without ports or that input.
    static void sendChangoverCase(const CChangoverCase* changeover);

    // The context menu's four actions; the last three disabled on the heading item.
    void fillContextMenu(QMenu& menu);

    // The rebuild of the wall and of the monitor strip from a case's records,
    // given its keys; set where the program is assembled.
    using Restore = std::function<void(const QList<QGraphicsItem*>&, CChangoverCase*)>;
    Restore m_restoreScreens;
    Restore m_restoreMonitors;

    QTreeWidgetItem* m_pRootItem = nullptr;  // the heading item, first top-level item
    bool m_bDragSource = false;              // this tree started the current drag (CDragSources)

public slots:
    void sl_add();
    void sl_del();
    void sl_reName();
    void sl_curUpdate();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Copy only; clears m_bDragSource when the drag ends.
    void startDrag(Qt::DropActions supportedActions) override;
    // The naming dialog's modal run; the accepted name, or empty.
    virtual QString askName(const QString& title);

private:
    QTreeWidgetItem* newChangoverItem(const QString& name);
    // The case of the current item when that is a changeover item.
    CChangoverCase* currentCase() const;

    QList<QTreeWidgetItem*> m_takenItems;  // removed from the tree; their cases stay
};

#endif
