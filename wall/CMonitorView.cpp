/*
 * Runs the strip of monitoring windows: a scene of CMonitorItem objects in one row, each paired
 * with a record in g_monitorMgr that holds its number, name, colour and linked input. Windows come
 * from the default row, the menu, a saved mode or a changeover, and all of them pass through
 * placeWindow, which registers the item under its number before a record is added for it. m_dNextX
 * is where the next window goes, so code that adds or removes windows has to keep it in step and
 * set the scroll bar afterwards. The edits ask for the screen lock first, then change the records
 * and repaint.
 */
#include "wall/CMonitorView.h"

#include "viewbase/CDragSources.h"
#include "viewbase/CLockNotice.h"
#include "viewbase/wallglobals.h"
#include "project/CLiveSnapshot.h"
#include "project/CChangoverCase.h"
#include "project/CCombineCase.h"
#include "project/CDataBaseProject.h"
#include "project/CModelTable.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"
#include "wall/CDlgLinkage.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CScreenEdits.h"
#include "wall/CMonitorItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QCursor>
#include <QDebug>
#include <QFont>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCharFormat>

#include <algorithm>

CMonitorView::CMonitorView() : QGraphicsView(static_cast<QWidget*>(nullptr)), m_contextMenu(nullptr)
{
    setDragMode(QGraphicsView::RubberBandDrag);
    CDragSources::refuseForeignDrops(this);
    // The row starts at the left edge, whatever the view's width.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    init();
}

CMonitorView::~CMonitorView()
{
    // The program ends: the windows, their records and the scene go with it.
    removeAllWindows();
    // Cleared only while it still points to this view's scene, so that a scene set there by
    // someone else stays.
    if (g_monitorMgr->m_pScene == m_pScene)
        g_monitorMgr->m_pScene = nullptr;
    delete m_pScene;
    if (g_monitorView == this)
        g_monitorView = nullptr;
}

void CMonitorView::init()
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // The scene has to exist before the loop below, because addMonitor counts its items to find a
    // number and puts the new window into it.
    m_pScene = new CScreenScene;
    g_monitorMgr->m_pScene = m_pScene;
    m_dWindowWidth = 150;
    m_dWindowHeight = 100;
    m_dNextX = 0;
    m_dGap = 3;
    setScene(m_pScene);
    CScreenScene::matchViewport(this);
    // With windows 150 wide and a gap of 3, the eight stand at x = 0, 153 and so on up to 1071,
    // which leaves m_dNextX at 1224.
    for (int i = 0; i < 8; ++i)
        addMonitor();
}

void CMonitorView::setScrollRange(bool toEnd)
{
    // m_viewRect is empty until the first resize, so page is 0 until then and the scene rectangle
    // is left alone.
    const int page = m_viewRect.width();
    // The scene reaches to the row's end, so that the view's own
    // recalculation of its bars keeps every window in reach.
    if (m_pScene && page > 0) {
        const QRectF rect = m_pScene->sceneRect();
        // Eight windows make m_dNextX 1224: in a view 800 wide the scene becomes max(794, 1227) =
        // 1227 wide and the bar runs from 0 to 427. A row that fits the view gives the range 0 to
        // 0.
        const double width = std::max(double(page) - 2 * m_dGap, m_dGap + m_dNextX);
        if (rect.width() != width)
            m_pScene->setSceneRect(0, 0, width, rect.height());
    }
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, int(m_dGap + m_dNextX - page)));
    bar->setValue(toEnd ? bar->maximum() : bar->minimum());
}

// Besides the range this moves the bar back to the left, so adding, deleting and resizing all show
// the row from its start again.
void CMonitorView::updateScrollRange()
{
    setScrollRange(false);
}

// The scene owns the window from addItem on, while m_windows keeps a bare pointer that has to be
// dropped when the window is deleted. atFront changes only the order in m_windows, not the place
// in the row. The number is set before setPortItem, which is given nothing but the window.
CMonitorItem* CMonitorView::placeWindow(double x, double y, int port, bool atFront)
{
    auto* window = new CMonitorItem;
    window->setPos(x, y);
    m_pScene->addItem(window);
    if (atFront)
        m_windows.prepend(window);
    else
        m_windows.append(window);
    window->m_nPort = port;
    g_monitorMgr->setPortItem(window);
    return window;
}

QString CMonitorView::defaultName(int number)
{
    return uiText(QStringLiteral("/monitoring_video")) + QString::number(number);
}

bool CMonitorView::isDefaultName(const QString& name, int number)
{
    if (name == defaultName(number))
        return true;
    // Whatever stands before the digits must be a whole prefix. For number 7 a name made of the
    // prefix and "17" does end in "7", but the prefix and "1" remain, which is not in the list.
    const QString digits = QString::number(number);
    if (!name.endsWith(digits))
        return false;
    const QStringList prefixes = uiTextInEveryLanguage(QStringLiteral("/monitoring_video"));
    return prefixes.contains(name.left(name.size() - digits.size()));
}

CMonitorItem* CMonitorView::addMonitor()
{
    // Strip numbers start after the wall's outputs, and the lowest free one is taken. On a 4 by 4
    // wall with three windows, base is 16 and end is 20: 17, 18 and 19 are tried, and 20 is used
    // when all three are taken. Without a wall view the numbers start at 1.
    const int base = g_screenView ? g_screenView->m_nRows * g_screenView->m_nColumns : 0;
    const int end = base + m_pScene->items().size() + 1;
    int number = end;
    for (int i = base + 1; i < end && i <= ModelTable::kLastPort; ++i) {
        if (!g_monitorMgr->portItem(i)) {
            number = i;
            break;
        }
    }
    // Checked before anything is made, so a refusal leaves no window or record behind. When the
    // loop stops at the last port without a gap, number is still end, which lies beyond the range
    // and is refused here.
    if (!ModelTable::isPort(number)) {
        qDebug() << "no free monitor number up to" << ModelTable::kLastPort << "- no window added";
        return nullptr;
    }

    CMonitorItem* window = placeWindow(m_dNextX, 3, number, false);
    m_dNextX += m_dWindowWidth + m_dGap;
    const QString name = defaultName(number);

    CMonitorPort* record = g_monitorMgr->addPort(window);
    record->m_nPort = number;
    // The record's number has to be filled in first, as setPortRecord is given no number of its
    // own.
    g_monitorMgr->setPortRecord(record);
    record->m_nGridCols = end;
    record->m_dWidth = int(m_dWindowWidth);
    record->m_dHeight = int(m_dWindowHeight);
    record->m_strName = name;
    record->m_dX = window->pos().x();
    record->m_dY = window->pos().y();
    return window;
}

void CMonitorView::sl_InsertMonitor()
{
    if (CScreenEdits::refused(this))
        return;
    addMonitor();
    updateScrollRange();
}

void CMonitorView::sl_DelMonitor()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<QGraphicsItem*> selected = m_pScene->selectedItems();
    if (selected.isEmpty() || m_pScene->items().isEmpty())
        return;
    // The list is a copy of the selection, so the loop is not disturbed when a deleted window
    // leaves the scene.
    for (QGraphicsItem* item : selected) {
        auto* window = dynamic_cast<CMonitorItem*>(item);
        if (!window)
            continue;
        // Nothing kept under the number outlives the window.
        g_monitorMgr->forgetPort(window->m_nPort);
        g_monitorMgr->removePort(window);
        // The model and this list look the window up by its pointer, so both let go of it before
        // the delete.
        m_windows.removeAll(window);
        delete window;
        m_dNextX -= m_dWindowWidth + m_dGap;
    }
    // The rest close up from the left in their order along the row, placed
    // from its end (a strip loaded from a mode stands in stored order, not
    // in the scene's order of creation).
    QList<QGraphicsItem*> rest = m_pScene->items();
    std::stable_sort(rest.begin(), rest.end(),
                     [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().x() > b->pos().x(); });
    // Windows at 0, 153, 306 and 459 with the second deleted leave m_dNextX at 459. Sorted from
    // the right, the other three go to 306, 153 and 0, and their records take the new positions.
    for (int k = 0; k < rest.size(); ++k) {
        QGraphicsItem* item = rest[k];
        item->setPos(m_dNextX - (m_dWindowWidth + m_dGap) * (k + 1), 3);
        if (CMonitorPort* record = g_monitorMgr->port(item)) {
            record->m_dX = item->pos().x();
            record->m_dY = item->pos().y();
        }
    }
    updateScrollRange();
}

void CMonitorView::removeAllWindows()
{
    if (!m_pScene)
        return;
    const QList<QGraphicsItem*> items = m_pScene->items();
    // The numbers are read from the windows, so the deletion waits until the model has been
    // emptied. The scroll bar is not touched here; callers that keep the strip in use set it
    // themselves.
    for (QGraphicsItem* item : items) {
        if (auto* window = dynamic_cast<CMonitorItem*>(item))
            g_monitorMgr->forgetPort(window->m_nPort);
        g_monitorMgr->removePort(item);
    }
    g_monitorMgr->clearPorts();
    g_monitorMgr->clearTables();
    qDeleteAll(items);
    m_windows.clear();
    m_dNextX = 0;
}

void CMonitorView::sl_DelAllMonitor()
{
    if (CScreenEdits::refused(this))
        return;
    if (m_pScene->items().isEmpty())
        return;
    removeAllWindows();
    updateScrollRange();
}

void CMonitorView::loadMode(CCombineCase* mode)
{
    // Without a mode the list stays empty, and rebuild then leaves an empty strip.
    QList<CModeStore::MonitorRow> rows;
    if (mode) {
        CDataBaseProject db(g_dbPath);
        CModeStore::monitorRows(db, mode->m_strName, &rows);  // unreadable: no rows
    }
    rebuild(rows);
}

void CMonitorView::rebuild(const QList<CModeStore::MonitorRow>& rows)
{
    // The bar is set once, at the end: an empty row in between would move
    // it and repaint it for nothing.
    removeAllWindows();

    int made = 0;
    int firstWidth = 0;
    for (const CModeStore::MonitorRow& r : rows) {
        // The first row with a given number wins; a later one would take over its place in the
        // model.
        if (!ModelTable::isPort(r.port) || g_monitorMgr->portItem(r.port)) {
            qDebug() << "monitor window" << r.port << "skipped: number outside 1 to 999 or given twice";
            continue;
        }
        CMonitorItem* window = placeWindow(r.x, r.y, r.port, false);
        CMonitorPort* record = g_monitorMgr->addPort(window);
        CModeStore::fillRecord(record, r);
        // The saved input stands only until linkPartition below replaces it with the current one.
        // It stays when no partition of that name is registered.
        record->m_nLinkage = r.linkage;
        record->m_nLinkageFlag = r.linkageFlag;
        // This has to come before the linking, because linkPartition finds the record by its
        // number.
        g_monitorMgr->setPortRecord(record);

        // Linked again to the partition of that name, which gives the input
        // it carries now.
        if (r.linkageFlag)
            if (CSaveOutputProgramChild* p = g_saveOutputProgramGroup->childNamed(r.zoneName))
                linkPartition(p, r.port);
        // Skipped rows are not counted, and the width comes from the first row that made a window.
        if (made++ == 0)
            firstWidth = r.width;
    }
    // Five windows with a first width of 150 put the next one at (150 + 3) * 5 = 765. With no
    // windows it is 0.
    m_dNextX = (firstWidth + m_dGap) * made;
    setScrollRange(true);
}

// The old strip goes first, whatever follows, so a null changeover leaves it empty with the bar
// reset. A key without a record ends the loading, while an unusable number skips only its own
// window.
void CMonitorView::loadChangoverCase(const QList<QGraphicsItem*>& keys, CChangoverCase* changeover)
{
    removeAllWindows();
    updateScrollRange();
    if (!changeover)
        return;
    double end = 0;
    for (QGraphicsItem* key : keys) {
        const CMonitorPort* r0 = changeover->monitorPort(key);
        if (!r0)
            break;  // the windows so far stay
        if (!ModelTable::isPort(r0->m_nPort) || g_monitorMgr->portItem(r0->m_nPort)) {
            qDebug() << "monitor window" << r0->m_nPort << "of the changeover skipped: number outside 1 to 999 or given twice";
            continue;
        }
        // Each window goes to the front of m_windows, which therefore ends up in the reverse order
        // of keys. The place in the row comes from the record.
        CMonitorItem* window = placeWindow(r0->m_dX, r0->m_dY, r0->m_nPort, true);
        CMonitorPort* record = g_monitorMgr->addPort(window);
        CLiveSnapshot::copyWindow(record, r0);
        g_monitorMgr->setPortRecord(record);
        // The maximum is kept because the keys need not run from left to right: windows at 153 and
        // then 0 still give 306.
        end = std::max(end, r0->m_dX + m_dWindowWidth + m_dGap);
    }
    // New windows follow the last restored one.
    m_dNextX = end;
    setScrollRange(true);
}

// The callers use g_monitorMgr->port() on these windows without a null check, so the test for a
// record here must stay.
QList<CMonitorItem*> CMonitorView::selectedWindows() const
{
    QList<CMonitorItem*> windows;
    const QList<QGraphicsItem*> selected = m_pScene->selectedItems();
    for (QGraphicsItem* item : selected) {
        auto* window = dynamic_cast<CMonitorItem*>(item);
        if (window && g_monitorMgr->port(window))
            windows << window;
    }
    return windows;
}

QList<int> CMonitorView::selectedPorts() const
{
    QList<int> ports;
    for (CMonitorItem* window : selectedWindows())
        ports << g_monitorMgr->port(window)->m_nPort;
    return ports;
}

int CMonitorView::linkageOf(const CSaveOutputProgramChild* partition) const
{
    return g_monitorMgr->linkageOf(partition);
}

bool CMonitorView::isLinked(const CSaveOutputProgramChild* partition) const
{
    return linkageOf(partition) != 0;
}

// The record takes the input that inputOfOutputAudio gives for the partition's first output; its
// other outputs do not count. A null partition or one without outputs gives 0. The linkage itself
// is set even when the number has no record.
int CMonitorView::linkPartition(const CSaveOutputProgramChild* partition, int port)
{
    if (CMonitorPort* record = g_monitorMgr->portRecord(port)) {
        // A partition without outputs carries no input.
        const bool hasOutput = partition && !partition->m_outputs.isEmpty();
        record->m_nLinkage = hasOutput ? g_outPutMgr->inputOfOutputAudio(partition->m_outputs.first()) : 0;
    }
    return g_monitorMgr->setLinkage(partition, port);
}

void CMonitorView::repaintWindow(int port)
{
    CScreenScene::repaintInFrame(g_monitorMgr->portItem(port));
}

void CMonitorView::mousePressEvent(QMouseEvent* event)
{
    if (CScreenEdits::refusedSelecting(this, event)) {
        event->accept();
        return;
    }
    // Without Ctrl the selection is reduced to the window under the pointer, or to nothing on an
    // empty spot. This holds for a right press too, so Ctrl has to be held to open the menu on
    // several windows. With Ctrl the base class is passed over and the window is added; a second
    // press does not take it out again.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::mousePressEvent(event);
        m_pScene->clearSelection();
    }
    if (QGraphicsItem* item = itemAt(event->pos()))
        item->setSelected(true);
}

void CMonitorView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The scene hands a double-click to the window, whose press would select it.
    if (CScreenEdits::refusedSelecting(this, event)) {
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void CMonitorView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // updateScrollRange reads this width, so it is stored first. The scene is set to the view's
    // width below, and that call widens it again when the row is longer.
    m_viewRect = geometry();
    m_pScene->setSceneRect(0, 0, width() - 2 * m_dGap, height());
    m_pScene->setBackgroundBrush(QBrush(QColor(239, 248, 254), Qt::SolidPattern));
    CScreenScene::matchViewport(this);
    updateScrollRange();
}

// Filled anew for each showing, so the texts follow the language in use and the entries follow the
// selection.
void CMonitorView::buildContextMenu()
{
    m_contextMenu.clear();
    const auto add = [this](const char* key, void (CMonitorView::*slot)()) {
        QAction* action = m_contextMenu.addAction(uiText(QLatin1String(key)));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("/add_video", &CMonitorView::sl_InsertMonitor);
    add("/delete_video", &CMonitorView::sl_DelMonitor);
    add("/delete_all_video", &CMonitorView::sl_DelAllMonitor);
    add("/change_color", &CMonitorView::sl_ReColor);
    QAction* font = add("/change_font", &CMonitorView::sl_ReFont);
    QAction* port = add("/port_set", &CMonitorView::sl_ReOutPort);
    QAction* link = add("/partition_joint", &CMonitorView::sl_Linkage);
    // sl_ReOutPort works on exactly one window, so its entry is disabled for two or more. With
    // nothing selected the entry stays enabled and the slot returns without a change.
    if (m_pScene->selectedItems().size() >= 2) {
        font->setText(uiText(QStringLiteral("/change_name")));
        port->setEnabled(false);
        link->setEnabled(false);
    }
}

void CMonitorView::contextMenuEvent(QContextMenuEvent* event)
{
    QGraphicsView::contextMenuEvent(event);
    // The slots ask for the lock again themselves, so a lock set while the menu is open still
    // stops the edit.
    if (CScreenEdits::refused(this))
        return;
    buildContextMenu();
    m_contextMenu.exec(QCursor::pos() + QPoint(2, 2));
}

void CMonitorView::sl_ReName()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CMonitorItem*> windows = selectedWindows();
    if (windows.isEmpty())
        return;
    const QString name = CScreenEdits::askName();
    if (name.isEmpty())
        return;
    for (CMonitorItem* window : windows)
        g_monitorMgr->port(window)->m_strName = name;
    m_pScene->update();
}

void CMonitorView::sl_ReColor()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CMonitorItem*> windows = selectedWindows();
    if (windows.isEmpty())
        return;
    // The dialog opens at the colour of the last window in selection order.
    const QColor current = g_monitorMgr->port(windows.last())->m_color;
    QColor chosen;
    // A cancelled dialog and an invalid colour both leave the records as they were.
    if (!CScreenEdits::askColor(current, &chosen) || !chosen.isValid())
        return;
    for (CMonitorItem* window : windows)
        g_monitorMgr->port(window)->m_color = chosen;
    m_pScene->update();
}

void CMonitorView::sl_ReFont()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<QGraphicsItem*> selected = m_pScene->selectedItems();
    // The dialog opens at the first selected item's text, so the edit ends here when that item has
    // no record, even if others have one.
    CMonitorPort* first = selected.isEmpty() ? nullptr : g_monitorMgr->port(selected.first());
    if (!first)
        return;
    QList<COutPutPort*> records;
    const QList<CMonitorItem*> windows = selectedWindows();
    for (CMonitorItem* window : windows)
        records << g_monitorMgr->port(window);
    if (!CScreenEdits::editText(first, records, selected.size() == 1))
        return;
    m_pScene->update();
}

void CMonitorView::sl_ReOutPort()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CMonitorItem*> windows = selectedWindows();
    // One number belongs to one window.
    if (windows.size() != 1)
        return;
    g_outPutMgr->m_nToolBoxMode = 3;
    CDlgScrToolBox dialog(nullptr);
    if (dialog.exec() == 0)
        return;
    const int port = dialog.m_strName.toInt();
    // Text that is no number becomes 0 in toInt and is refused here, as is anything above 999.
    if (!ModelTable::isPort(port))
        return;
    CMonitorItem* window = windows.first();
    CMonitorPort* record = g_monitorMgr->port(window);
    // A name that was the old number's default, in any language, follows
    // the number, so that the next new window of the old number does not
    // repeat it; a name the operator gave stays.
    if (record && isDefaultName(record->m_strName, window->m_nPort))
        record->m_strName = defaultName(port);
    // The window takes its partition links along; the old number keeps nothing.
    g_monitorMgr->renumberPort(window->m_nPort, port);
    // The old number is needed by the name check and by renumberPort, so it is replaced only after
    // both. The record and the window are then registered under the new one.
    window->m_nPort = port;
    record->m_nPort = port;
    g_monitorMgr->setPortRecord(record);
    g_monitorMgr->setPortItem(window);
    m_pScene->update();
}

void CMonitorView::sl_Linkage()
{
    if (CScreenEdits::refused(this))
        return;
    CDlgLinkage dialog(nullptr);
    dialog.exec();
}

void CMonitorView::sl_SetText()
{
}
