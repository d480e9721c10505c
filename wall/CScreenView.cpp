#include "wall/CScreenView.h"

#include "link/CLinks.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CLockNotice.h"
#include "project/CScreenState.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CModalSeam.h"
#include "project/CModelTable.h"

#include "project/CChangoverCase.h"
#include "project/CCombineCase.h"
#include "project/CModeApplier.h"
#include "project/CModeStore.h"
#include "project/COutPutMgr.h"
#include "project/CReplyApplier.h"
#include "project/COutPutPort.h"
#include "project/COutputFrameStore.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CScreenEdits.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "project/globals.h"
#include "viewbase/wallglobals.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QCursor>
#include <QRandomGenerator>
#include <QTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDebug>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

CScreenView::CScreenView() : QGraphicsView(static_cast<QWidget*>(nullptr)), m_contextMenu(nullptr), m_zoomPopup(nullptr)
{
    m_nReportWaitMs = CScreenScene::kFrameMs;
    setDragMode(QGraphicsView::RubberBandDrag);
    CDragSources::refuseForeignDrops(this);
    // The wall's origin stays at the top-left corner: a scene smaller than
    // the view is not centred, and neither showing nor zooming centres the
    // view on the scene; zooming keeps the scroll position.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    if (g_nPorts == 8)
        buildGrid(2, 4);
    else if (g_nPorts == 16)
        buildGrid(4, 4);
    else
        buildGrid(g_nPorts / 8, 8);
    applyZoom();
}

CScreenView::~CScreenView() = default;

void CScreenView::buildGrid(int rows, int columns)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    m_pScene = new CScreenScene;
    g_outPutMgr->m_pScene = m_pScene;

    m_dNextX = m_dNextY = 0;
    m_nRows = rows;
    m_nColumns = columns;
    m_dTileWidth = 200;
    m_dTileHeight = 100;
    m_dScale = 1;
    m_dWallWidth = columns * 200.0;
    m_dWallHeight = rows * 100.0;

    fillGrid(rows, columns);
    setScene(m_pScene);
    CScreenScene::matchViewport(this);
    updateScrollRange(m_dWallWidth, m_dWallHeight);

    m_pZoomTimer = new QTimer(this);
    connect(m_pZoomTimer, &QTimer::timeout, this, &CScreenView::sl_showTime);
    m_nDropPort = 0;
}

void CScreenView::fillGrid(int rows, int columns)
{
    QList<int> ports;
    const QString prefix = uiText(QStringLiteral("/center_video"));
    // Tiles are numbered on from those in the scene, never past the model's
    // outputs nor the tables.
    const int last = qMin(g_nPorts, ModelTable::kLastPort);
    // Counted once: listing the scene's items copies and sorts all of them.
    int count = m_pScene->items().size();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (count >= last) {
                qDebug() << "Wall: no tile beyond output" << last << "of a" << rows << "x" << columns << "grid";
                i = rows;
                break;
            }
            auto* tile = new CScreenItem;
            tile->setPos(m_dNextX, m_dNextY);
            m_pScene->addItem(tile);
            m_items.prepend(tile);
            m_dNextX += m_dTileWidth;

            const int port = ++count;
            const QString label = prefix + QString::number(port);
            tile->m_strName = label;
            tile->m_nPort = port;

            g_outPutMgr->setScreenItem(tile);
            g_outPutMgr->newOutPortForItem(tile);
            ports.append(port);

            if (COutPutPort* rec = g_outPutMgr->outPortOfItem(tile)) {
                rec->m_nPort = port;
                g_outPutMgr->setOutPort(rec);
                rec->m_strName = label;
                rec->m_color = colorOfPort(port);
                rec->m_dWidth = m_dTileWidth;
                rec->m_dHeight = m_dTileHeight;
                rec->m_nGridRows = rows;
                rec->m_nGridCols = columns;
                rec->m_dX = tile->pos().x();
                rec->m_dY = tile->pos().y();
            }
        }
        m_dNextX = 0;
        m_dNextY += m_dTileHeight;
    }
    g_saveOutputProgramMgr->m_wallPorts = ports;
    scale(1 / m_dScale, 1 / m_dScale);
    m_dScale = 1;
    updateScrollRange(m_nColumns * m_dTileWidth, m_nRows * m_dTileHeight);
    showCardsOnNewTiles();
}

QColor CScreenView::colorOfPort(int) const
{
    return defaultOutputColor();
}

QColor CScreenView::defaultOutputColor()
{
    return g_saveOutputProgramGroup->m_defaultColor;
}

void CScreenView::updateScrollRange(double width, double height)
{
    const auto setBar = [](QScrollBar* bar, int page, double extent) {
        bar->setPageStep(page);
        const int maximum = int(extent - page + 18);
        bar->setRange(0, qMax(0, maximum));
        bar->setValue(bar->minimum());
    };
    // The extent is in scene units, the bars count the view's pixels at the
    // current zoom.
    const QTransform& zoom = transform();
    setBar(horizontalScrollBar(), m_viewRect.width(), width * zoom.m11());
    setBar(verticalScrollBar(), m_viewRect.height(), height * zoom.m22());
}

double CScreenView::zoomScale() const
{
    return std::pow(2.0, (m_nZoom - 150) / 50.0);
}

void CScreenView::applyZoom()
{
    const double factor = zoomScale();
    setTransform(QTransform::fromScale(factor, factor));
}

void CScreenView::zoomIn(int step)
{
    m_nZoom = qMin(300, m_nZoom + step);
    applyZoom();
}

void CScreenView::zoomOut(int step)
{
    m_nZoom = qMax(100, m_nZoom - step);
    applyZoom();
}

void CScreenView::scaleView(double factor, int x, int y)
{
    const double candidate = transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (candidate < 0.07 || candidate > 10)
        return;
    m_dScale = candidate;
    scale(factor, factor);
    m_dWallWidth = m_nColumns * m_dTileWidth * m_dScale;
    m_dWallHeight = m_nRows * m_dTileHeight * m_dScale;
    // The bars take the scale from the transform.
    updateScrollRange(m_nColumns * m_dTileWidth, m_nRows * m_dTileHeight);
    centerOn(x, y);
    m_nZoom = int(100 * m_dScale);

    m_zoomPopup.clear();
    m_zoomPopup.close();
    m_zoomPopup.addAction(QString::number(m_nZoom) + QLatin1Char('%'));
    const QPoint cursor = QCursor::pos();
    m_zoomPopup.setGeometry(cursor.x() - 80, cursor.y() - 20, 80, 20);
    m_zoomPopup.show();
    m_pZoomTimer->start(500);
}

void CScreenView::sl_showTime()
{
    m_zoomPopup.clear();
    m_zoomPopup.close();
    m_pZoomTimer->stop();
}

void CScreenView::sl_DelAllScr()
{
    if (!m_pScene || m_pScene->items().isEmpty())
        return;
    const QList<QGraphicsItem*> items = m_pScene->items();
    const QList<COutPutPort*> records = g_outPutMgr->takeOutPortsOfItems(items);
    forgetTiles();
    qDeleteAll(records);
    qDeleteAll(items);
}

void CScreenView::forgetTiles()
{
    // The routing table and the card list stay: they are the device's, and
    // the tiles that come next show them.
    g_saveOutputProgramMgr->m_wallPorts.clear();
    g_outPutMgr->clearOutPortMap();
    g_outPutMgr->clearScreens();
    m_items.clear();
    m_dNextX = m_dNextY = 0;
}

void CScreenView::showCardsOnNewTiles()
{
    if (!g_outPutMgr->m_outCardTypes.isEmpty())
        CReplyApplier::labelOutputCards();
}

QList<int> CScreenView::selectedPorts() const
{
    QList<int> ports;
    if (!m_pScene)
        return ports;
    const QList<QGraphicsItem*> selected = m_pScene->selectedItems();
    if (selected.size() < 2)
        return ports;
    for (QGraphicsItem* item : selected)
        if (const auto* tile = dynamic_cast<const CScreenItem*>(item))
            ports << tile->m_nPort;
    return ports;
}

bool CScreenView::selectionTouchesPartition() const
{
    if (!m_pScene || m_pScene->selectedItems().size() <= 1)
        return true;
    const QList<int> ports = selectedPorts();
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
        if (!p)
            continue;
        for (int port : ports)
            if (p->m_outputs.contains(port))
                return true;
    }
    return false;
}

bool CScreenView::selectionInOnePartition() const
{
    const QList<int> ports = selectedPorts();
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children)) {
        if (!p)
            continue;
        bool all = true;
        for (int port : ports)
            all = all && p->m_outputs.contains(port);
        if (all)
            return true;
    }
    return false;
}

namespace {

// The tiles a selection can hold at all: a tile of an absent card is
// disabled, and the scene refuses to select it.
int selectableTiles(const QGraphicsScene* scene)
{
    int count = 0;
    const QList<QGraphicsItem*> items = scene->items();
    for (const QGraphicsItem* item : items) {
        if (dynamic_cast<const CScreenItem*>(item) && item->isEnabled() && item->isVisible()
            && (item->flags() & QGraphicsItem::ItemIsSelectable))
            ++count;
    }
    return count;
}

} // namespace

void CScreenView::mousePressEvent(QMouseEvent* event)
{
    if (!m_pScene) {
        event->ignore();
        return;
    }
    if (CScreenEdits::refusedSelecting(this, event)) {
        event->accept();  // no rubber band either
        return;
    }
    const QList<QGraphicsItem*> before = m_pScene->selectedItems();
    const Qt::MouseButton button = event->button();
    const bool control = event->modifiers() & Qt::ControlModifier;

    // A left press with nothing or every selectable tile selected leaves the
    // select-all and select-none modes.
    if (button == Qt::LeftButton && (before.isEmpty() || before.size() == selectableTiles(m_pScene))) {
        m_pScene->clearSelection();
        CScreenState::instance()->requestSelectAllCheckable(false);
        CScreenState::instance()->requestSelectNoneCheckable(false);
    }

    QGraphicsItem* item = itemAt(event->pos());
    if (!item) {
        event->accept();  // the background: no rubber band either
        return;
    }

    if (button == Qt::RightButton) {
        // The context menu's targets: a selection the tile belongs to stays.
        const bool inSelection = before.size() >= 2 && before.contains(item);
        if (!inSelection && !control)
            m_pScene->clearSelection();
        item->setSelected(true);
        event->accept();
        return;
    }

    if (control) {
        item->setSelected(true);
        if (button == Qt::LeftButton && before.contains(item))
            item->setSelected(false);
        event->accept();
        return;
    }

    // The base view starts the rubber band; the pressed tile is its start.
    QGraphicsView::mousePressEvent(event);
    m_pScene->clearSelection();
    item->setSelected(true);
}

void CScreenView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
}

void CScreenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The scene hands a double-click to the tile, whose press would select it.
    if (CScreenEdits::refusedSelecting(this, event)) {
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void CScreenView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // With a modifier the wheel zooms about the pointer and scrolls nothing
    // else (the scroll bars would turn a page per step). The zoom is what the
    // next mode save stores: not while locked.
    event->accept();
    // One notice per turn of the wheel: the steps that follow within a
    // moment of it (a fine or a fast wheel sends many) are refused quietly.
    if (m_lockedWheel.isValid() && m_lockedWheel.elapsed() < kLockedWheelQuietMs && CScreenState::instance()->isLocked())
        return;
    if (CLockNotice::refuseWhenLocked(this)) {
        m_lockedWheel.start();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPointF anchor = mapToScene(at);
    if (event->angleDelta().y() > 0)
        m_nZoom = qMin(300, m_nZoom + 6);
    else
        m_nZoom = qMax(100, m_nZoom - 6);
    applyZoom();
    const QPoint moved = mapFromScene(anchor) - at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved.y());
}

void CScreenView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        // As Select All, which takes the key first in the main window: the
        // selection is what the next edits act on.
        if (CLockNotice::refuseWhenLocked(this)) {
            event->accept();
            return;
        }
        if (m_pScene) {
            const QList<QGraphicsItem*> items = m_pScene->items();
            for (QGraphicsItem* item : items)
                item->setSelected(true);
        }
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // No other key: the wall does not scroll by keys.
    event->ignore();
}

QSizeF CScreenView::wallExtent() const
{
    QSizeF extent(m_nColumns * m_dTileWidth, m_nRows * m_dTileHeight);
    if (m_pScene) {
        // A mode's wall may be larger than the grid.
        const QRectF tiles = m_pScene->itemsBoundingRect();
        if (!tiles.isEmpty())
            extent = extent.expandedTo(QSizeF(tiles.right(), tiles.bottom()));
    }
    return extent;
}

void CScreenView::fitSceneRect(const QSizeF& extent)
{
    if (!m_pScene)
        return;
    // A view wider than the wall still covers every row: a scene no taller
    // than the view would leave the lower rows out of reach once the
    // graphics view sets its own bars (after a zoom).
    if (m_viewRect.width() > extent.width())
        m_pScene->setSceneRect(0, 0, m_viewRect.width(), qMax<double>(m_viewRect.height(), extent.height()));
    else
        m_pScene->setSceneRect(0, 0, extent.width(), extent.height());
}

void CScreenView::resizeEvent(QResizeEvent* event)
{
    m_viewRect = geometry();
    const QSizeF extent = wallExtent();
    if (m_pScene) {
        fitSceneRect(extent);
        m_pScene->setBackgroundBrush(QColor(239, 248, 254));
        CScreenScene::matchViewport(this);
    }
    updateScrollRange(extent.width(), extent.height());
    event->ignore();
}

void CScreenView::repaintOutput(int output)
{
    if (CScreenItem* tile = g_outPutMgr->screenItem(output))
        tile->updateRoutedInput();
    CScreenView* wall = g_screenView;
    if (wall && wall->m_awaitedReports.remove(output) && wall->m_awaitedReports.isEmpty())
        wall->releasePaint();
}

void CScreenView::awaitReports(const QList<int>& outputs)
{
    CScreenView* wall = g_screenView;
    if (!wall || outputs.isEmpty())
        return;
    holdPaint();
    for (int output : outputs)
        wall->m_awaitedReports.insert(output);
}

QList<QGraphicsView*> CScreenView::heldViews()
{
    QList<QGraphicsView*> views;
    if (g_screenView)
        views << g_screenView;
    if (g_monitorView)
        views << g_monitorView;
    return views;
}

void CScreenView::holdPaint()
{
    CScreenView* wall = g_screenView;
    if (!wall)
        return;
    if (!wall->m_pHoldTimer) {
        wall->m_pHoldTimer = new QTimer(wall);
        wall->m_pHoldTimer->setObjectName(QStringLiteral("reports"));
        wall->m_pHoldTimer->setSingleShot(true);
        wall->m_pHoldTimer->setTimerType(Qt::PreciseTimer);
        connect(wall->m_pHoldTimer, &QTimer::timeout, wall, &CScreenView::releasePaint);
    }
    // The strip's windows show the routing too.
    for (QGraphicsView* view : heldViews())
        view->viewport()->setUpdatesEnabled(false);
    // A frame from the first hold at most: recalls in a row never hold it longer.
    if (!wall->m_pHoldTimer->isActive())
        wall->m_pHoldTimer->start(wall->m_nReportWaitMs);
}

void CScreenView::releasePaint()
{
    if (m_pHoldTimer)
        m_pHoldTimer->stop();
    m_awaitedReports.clear();
    // The whole wall and strip are painted now: the items' own repaints are in it.
    for (QGraphicsView* view : heldViews()) {
        if (view->viewport()->updatesEnabled())
            continue;
        view->viewport()->setUpdatesEnabled(true);
        if (auto* scene = qobject_cast<CScreenScene*>(view->scene()))
            scene->paintFrameNow();
    }
}

void CScreenView::routeDoubleClickedInput()
{
    for (int port = 1; port <= ModelTable::kLastPort; ++port) {
        if (CScreenItem* tile = g_outPutMgr->screenItem(port)) {
            tile->sl_inputDoubleClicked();
            return;
        }
    }
}

void CScreenView::showOutputCardTypes()
{
    const QList<int> codes = g_outPutMgr->m_outCardTypes;
    for (int k = 0; k < codes.size(); ++k) {
        for (int port = 8 * k + 1; port <= 8 * k + 8; ++port) {
            CScreenItem* tile = g_outPutMgr->screenItem(port);
            if (tile && g_outPutMgr->outPortOfTile(port))
                tile->setEnabled(codes[k] != 0);
        }
    }
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
}

// --- partitions ---

void CScreenView::sl_NewScr()
{
    if (!m_pScene || m_pScene->selectedItems().size() < 2)
        return;
    if (CScreenEdits::refused(this))
        return;
    QRandomGenerator random(quint32(QTime::currentTime().msec()));
    const int r = int(random.generate() % 100);
    const int g = int(random.generate() % 100);
    const int b = int(random.generate() % 100);
    g_saveOutputProgramGroup->requestNew(selectedPorts(), QColor(r, g, b, 255));
}

void CScreenView::sl_SaveOutPort()
{
    if (!m_pScene || m_pScene->selectedItems().size() < 2)
        return;
    if (CScreenEdits::refused(this))
        return;
    g_saveOutputProgramGroup->requestMerge(selectedPorts());
}

bool CScreenView::dropPartition()
{
    if (!CDragSources::take(CDragSources::PartitionTree))
        return false;
    g_saveOutputProgramGroup->requestRecall();
    return true;
}

void CScreenView::recolourPartition(CSaveOutputProgramChild* child, const QColor& color)
{
    // Only the outputs of enabled tiles take the colour; the others keep theirs.
    g_saveOutputProgramGroup->recolour(child, color, [](int port) {
        const CScreenItem* tile = g_outPutMgr->screenItem(port);
        return tile && tile->isEnabled();
    });
}

void CScreenView::repaintWall()
{
    if (g_outPutMgr->m_pScene)
        g_outPutMgr->m_pScene->update();
}

void CScreenView::showInputNames()
{
    if (!g_outPutMgr->m_pScene)
        return;
    const QList<QGraphicsItem*> items = g_outPutMgr->m_pScene->items();
    for (QGraphicsItem* item : items)
        if (auto* tile = dynamic_cast<CScreenItem*>(item))
            tile->updateRoutedInput();
}

// --- modes and frames ---

void CScreenView::loadScene(CCombineCase* mode)
{
    if (!mode || !m_pScene)
        return;
    QList<CModeStore::SceneRow> rows;
    int zoom = m_nZoom;
    if (!CModeStore::readScene(mode->m_strName, &rows, &zoom))
        return;  // the wall stays as it is when the rows cannot be read
    loadSceneRows(mode, rows, zoom);
    CModeStore::resendRouting(rows);
}

void CScreenView::loadSceneRows(CCombineCase* mode, const QList<CModeStore::SceneRow>& rows, int zoom)
{
    if (!mode || !m_pScene)
        return;
    if (zoom == 0)
        zoom = m_nZoom;
    // The mode's entries name the tiles of the wall before: they go now.
    mode->forgetOutPorts();
    // The tiles stay, with their records, and take the rows in the order
    // they joined the scene: the stacking order is the rows' order, as with
    // new tiles. Tiles beyond the rows go; rows beyond the tiles get new ones.
    QList<CScreenItem*> tiles;
    QList<QGraphicsItem*> kept;
    QList<QGraphicsItem*> gone;
    const QList<QGraphicsItem*> present = m_pScene->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : present) {
        auto* tile = dynamic_cast<CScreenItem*>(item);
        if (tile && !item->parentItem() && tiles.size() < rows.size()) {
            // The bounds come from the record, which is taken just below: the
            // scene's index sees the old bounds go first, whatever the new size.
            tile->aboutToResize();
            tiles.append(tile);
            kept.append(item);
        } else if (!item->parentItem()) {
            gone.append(item);
        }
    }
    QList<COutPutPort*> records;
    if (!present.isEmpty()) {
        records = g_outPutMgr->takeOutPortsOfItems(kept);
        const QList<COutPutPort*> goneRecords = g_outPutMgr->takeOutPortsOfItems(gone);
        forgetTiles();
        qDeleteAll(goneRecords);
        qDeleteAll(gone);
    }
    m_items.clear();
    QList<int> ports;
    for (int i = 0; i < rows.size(); ++i) {
        const CModeStore::SceneRow& r = rows.at(i);
        CScreenItem* tile = nullptr;
        COutPutPort* rec = nullptr;
        if (i < tiles.size()) {
            tile = tiles.at(i);
            rec = records.at(i);
            tile->takeNewOutput();
            tile->setPos(r.x, r.y);
        } else {
            tile = new CScreenItem;
            tile->setPos(r.x, r.y);
            m_pScene->addItem(tile);
        }
        m_items.prepend(tile);
        // A switched-off output can be neither selected nor pressed.
        tile->setEnabled(!r.name.endsWith(QLatin1String("(OFF)")));
        tile->m_nPort = r.port;
        tile->m_strName = r.name;
        g_outPutMgr->setScreenItem(tile);
        if (rec)
            g_outPutMgr->replaceOutPortOfItem(tile, rec);
        else
            rec = g_outPutMgr->newOutPortForItem(tile);
        CModeStore::fillRecord(rec, r);
        g_outPutMgr->setOutPort(rec);
        rec->m_nGridRows = r.rows;
        rec->m_nGridCols = r.columns;
        mode->setOutPort(tile, rec);
        ports.append(r.port);
    }

    m_nZoom = zoom;
    m_dScale = 1;
    applyZoom();
    fitSceneRect(wallExtent());
    if (!rows.isEmpty()) {
        const CModeStore::SceneRow& first = rows.first();
        updateScrollRange(double(first.columns) * first.width, double(first.rows) * first.height);
    } else {
        updateScrollRange(0, 0);
    }
    g_saveOutputProgramMgr->m_wallPorts = ports;
    m_pScene->update();
}

void CScreenView::restoreScreens(const QList<QGraphicsItem*>& keys, CChangoverCase* changeover)
{
    if (!changeover || !m_pScene)
        return;
    sl_DelAllScr();
    QList<int> ports;
    const COutPutPort* first = nullptr;
    for (QGraphicsItem* key : keys) {
        const COutPutPort* saved = changeover->outPort(key);
        if (!saved)
            break;  // the tiles so far stay
        if (!ModelTable::isPort(saved->m_nPort) || g_outPutMgr->screenItem(saved->m_nPort)) {
            qDebug() << "Wall: changeover tile" << saved->m_nPort << "skipped: port outside 1 to 999 or given twice";
            continue;
        }
        auto* tile = new CScreenItem;
        tile->setPos(saved->m_dX, saved->m_dY);
        m_pScene->addItem(tile);
        m_items.prepend(tile);
        tile->m_nPort = saved->m_nPort;
        tile->m_strName = saved->m_strName;
        g_outPutMgr->setScreenItem(tile);
        COutPutPort* rec = g_outPutMgr->newOutPortForItem(tile);
        rec->m_nPort = saved->m_nPort;
        g_outPutMgr->setOutPort(rec);
        rec->m_strName = saved->m_strName;
        rec->m_color = saved->m_color;
        rec->m_dWidth = std::trunc(saved->m_dWidth);
        rec->m_dHeight = std::trunc(saved->m_dHeight);
        rec->m_nGridRows = saved->m_nGridRows;
        rec->m_nGridCols = saved->m_nGridCols;
        rec->m_dX = saved->m_dX;
        rec->m_dY = saved->m_dY;
        ports.append(saved->m_nPort);
        if (!first)
            first = rec;
    }
    scale(1 / m_dScale, 1 / m_dScale);
    m_dScale = 1;
    fitSceneRect(wallExtent());
    if (first)
        updateScrollRange(double(first->m_nGridCols) * first->m_dWidth, double(first->m_nGridRows) * first->m_dHeight);
    else
        updateScrollRange(0, 0);
    g_saveOutputProgramMgr->m_wallPorts = ports;
    showCardsOnNewTiles();
    m_pScene->update();
}

bool CScreenView::saveOutputFrames()
{
    return COutputFrameStore::save(m_nRows, m_nColumns);
}

bool CScreenView::loadOutputFrames()
{
    int rows = 0;
    int columns = 0;
    if (!COutputFrameStore::load(&rows, &columns))
        return false;
    if (rows < 1 || columns < 1 || qint64(rows) * columns > g_nPorts) {
        qDebug() << "Wall: output frames" << rows << "x" << columns << "do not fit" << g_nPorts << "ports";
        return false;
    }
    // The old grid goes with its records before the new one is made.
    sl_DelAllScr();
    CScreenScene* old = m_pScene;
    if (m_pZoomTimer) {
        delete m_pZoomTimer;
        m_pZoomTimer = nullptr;
    }
    buildGrid(rows, columns);
    delete old;
    return true;
}

bool CScreenView::dropMode()
{
    if (!CDragSources::take(CDragSources::ModeTree))
        return false;
    CModeApplier::instance()->applyCurrent();
    return true;
}

// --- context menu and screen edits ---

QList<CScreenItem*> CScreenView::selectedTiles() const
{
    QList<CScreenItem*> tiles;
    if (!m_pScene)
        return tiles;
    const QList<QGraphicsItem*> selected = m_pScene->selectedItems();
    for (QGraphicsItem* item : selected)
        if (auto* tile = dynamic_cast<CScreenItem*>(item))
            tiles << tile;
    return tiles;
}

CSaveOutputProgramChild* CScreenView::partitionOfPort(int port)
{
    for (CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
        if (p && p->m_outputs.contains(port))
            return p;
    return nullptr;
}

void CScreenView::buildContextMenu()
{
    m_contextMenu.clear();
    const int count = selectedTiles().size();
    const auto add = [this](const QString& key, void (CScreenView::*slot)()) {
        QAction* action = m_contextMenu.addAction(uiText(key));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(count >= 2 ? QStringLiteral("/change_name") : QStringLiteral("/change_font"),
        &CScreenView::sl_ReScrNameAndFont);
    QAction* merge = add(QStringLiteral("/merge_partitions"), &CScreenView::sl_SaveOutPort);
    add(QStringLiteral("/change_color"), &CScreenView::sl_ReGroupColor);
    QAction* newPartition = add(QStringLiteral("/new_partition"), &CScreenView::sl_NewScr);
    add(QStringLiteral("/close_port"), &CScreenView::sl_ClosePort);
    QAction* attribute = add(QStringLiteral("/attribute_output"), &CScreenView::sl_Attribute);

    // A partition needs two tiles: a new one of tiles outside every
    // partition, a merge when some are inside and not all in one.
    const bool several = count >= 2;
    const bool touches = several && selectionTouchesPartition();
    newPartition->setEnabled(several && !touches);
    merge->setEnabled(touches && !selectionInOnePartition());
    attribute->setEnabled(!g_outPutMgr->m_outCardTypes.isEmpty());
}

void CScreenView::contextMenuEvent(QContextMenuEvent* event)
{
    QGraphicsView::contextMenuEvent(event);
    // A right press on a locked wall selected nothing: its menu tells why.
    if (event->reason() == QContextMenuEvent::Mouse && CScreenEdits::refused(this))
        return;
    if (selectedTiles().isEmpty())
        return;
    if (CScreenEdits::refused(this))
        return;
    buildContextMenu();
    m_contextMenu.exec(QCursor::pos() + QPoint(2, 2));
}

void CScreenView::sl_ReScrNameAndFont()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CScreenItem*> tiles = selectedTiles();
    COutPutPort* first = tiles.isEmpty() ? nullptr : g_outPutMgr->outPortOfItem(tiles.first());
    if (!first)
        return;
    QList<COutPutPort*> records;
    for (CScreenItem* tile : tiles)
        records << g_outPutMgr->outPortOfItem(tile);
    if (!CScreenEdits::editText(first, records, tiles.size() == 1))
        return;
    m_pScene->update();
}

void CScreenView::sl_ReOutPort()
{
    if (CScreenEdits::refused(this))
        return;
    const int count = selectedTiles().size();
    if (count == 0)
        return;
    if (count > 10) {
        CModalSeam::notice(CModalSeam::Warning, this, tr("提示对话框"), tr("输出端口设置不能超过十个!"), tr("确定"));
        return;
    }
    CDlgSetOutput dialog;
    dialog.exec();
}

void CScreenView::sl_ReGroupColor()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CScreenItem*> tiles = selectedTiles();
    if (tiles.isEmpty())
        return;
    const COutPutPort* last = g_outPutMgr->outPortOfItem(tiles.last());
    const QColor current = last ? last->m_color : defaultOutputColor();
    QColor color;
    if (!CScreenEdits::askColor(current, &color))
        return;
    for (CScreenItem* tile : tiles) {
        // A partition takes the colour whole; the tiles after it are left
        // as they are.
        if (CSaveOutputProgramChild* partition = partitionOfPort(tile->m_nPort)) {
            recolourPartition(partition, color);
            break;
        }
        if (COutPutPort* rec = g_outPutMgr->outPortOfItem(tile))
            rec->m_color = color;
    }
    m_pScene->update();
}

void CScreenView::sl_ClosePort()
{
    if (CScreenEdits::refused(this))
        return;
    // The device's off reports update the routing; nothing changes here.
    const QList<CScreenItem*> tiles = selectedTiles();
    for (const CScreenItem* tile : tiles) {
        const int port = tile->m_nPort;
        CLinks::oneLink([port](auto& mgr) { mgr.sendClosePort(port); });
    }
}

void CScreenView::sl_Attribute()
{
    if (CScreenEdits::refused(this))
        return;
    const QList<CScreenItem*> tiles = selectedTiles();
    if (tiles.isEmpty())
        return;
    const int port = tiles.first()->m_nPort;
    qDebug() << "num:::::" << port;
    CDlgSetOutputAttribute dialog(port);
    dialog.exec();
}

void CScreenView::sl_RowCol()
{
    if (!m_pScene || CScreenEdits::refused(this))
        return;
    g_outPutMgr->m_nToolBoxMode = 2;
    int rows = 0;
    int columns = 0;
    {
        CDlgScrToolBox dialog(nullptr);
        if (dialog.exec() == 0)
            return;
        rows = dialog.m_nRows;
        columns = dialog.m_nColumns;
    }
    // Never more tiles than the model has outputs (nor than the tables hold).
    const qint64 tiles = qint64(rows) * columns;
    if (rows < 1 || columns < 1 || tiles > g_nPorts || tiles > ModelTable::kLastPort) {
        CModalSeam::notice(CModalSeam::Information, this, tr("提示对话框"),
                           tr("机器不支持这么多的输出端口,请重现配置输出画面"), tr("确定"));
        return;
    }
    int largest = 0;
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
        if (p)
            for (int out : p->m_outputs)
                largest = qMax(largest, out);
    if (tiles < largest) {
        CModalSeam::warning(this, uiText(QStringLiteral("/output_image_win_title")),
                            uiText(QStringLiteral("/output_image_win_text")), QMessageBox::Yes);
        return;
    }

    // The grid is rebuilt in this scene: the old tiles and their records go
    // first, the new ones are numbered from 1 and show the device's routing
    // and cards.
    m_nRows = rows;
    m_nColumns = columns;
    sl_DelAllScr();
    fillGrid(rows, columns);
    m_dWallWidth = columns * m_dTileWidth;
    m_dWallHeight = rows * m_dTileHeight;
    fitSceneRect(QSizeF(m_dWallWidth, m_dWallHeight));
    scale(1 / m_dScale, 1 / m_dScale);
    m_dScale = 1;
    updateScrollRange(m_dWallWidth, m_dWallHeight);
    m_pScene->update();

    if (g_monitorView) {
        g_monitorView->sl_DelAllMonitor();
        for (int i = 0; i < 8; ++i)
            g_monitorView->addMonitor();
        g_monitorView->updateScrollRange();
    }
}
