#include "CScreenView.h"

#include "COutPutMgr.h"
#include "COutPutPort.h"
#include "CSaveOutputProgramMgr.h"
#include "CScreenItem.h"
#include "CScreenScene.h"
#include "globals.h"

#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

CScreenView::CScreenView() : QGraphicsView(static_cast<QWidget*>(nullptr)), m_contextMenu(nullptr), m_zoomPopup(nullptr)
{
    setDragMode(QGraphicsView::RubberBandDrag);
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
    updateScrollRange(m_dWallWidth, m_dWallHeight);

    m_pZoomTimer = new QTimer(this);
    connect(m_pZoomTimer, SIGNAL(timeout()), this, SLOT(sl_showTime()));
    m_nDropPort = 0;
}

void CScreenView::fillGrid(int rows, int columns)
{
    QList<int> ports;
    const QString prefix = uiText(QStringLiteral("/center_video"));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            auto* tile = new CScreenItem;
            tile->setPos(m_dNextX, m_dNextY);
            m_pScene->addItem(tile);
            m_items.prepend(tile);
            m_dNextX += m_dTileWidth;

            const int port = m_pScene->items().size();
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
}

QColor CScreenView::colorOfPort(int) const
{
    return defaultOutputColor();
}

QColor CScreenView::defaultOutputColor()
{
    // The partition tree's default colour, once that tree exists.
    return QColor(0, 100, 180);
}

void CScreenView::updateScrollRange(double width, double height)
{
    const auto setBar = [](QScrollBar* bar, int page, double extent) {
        bar->setPageStep(page);
        const int maximum = int(extent - page + 18);
        bar->setRange(0, qMax(0, maximum));
        bar->setValue(bar->minimum());
    };
    setBar(horizontalScrollBar(), m_viewRect.width(), width);
    setBar(verticalScrollBar(), m_viewRect.height(), height);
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
    updateScrollRange(m_dWallWidth, m_dWallHeight);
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
    g_saveOutputProgramMgr->m_wallPorts.clear();
    const QList<QGraphicsItem*> items = m_pScene->items();
    for (QGraphicsItem* item : items) {
        g_outPutMgr->deleteOutPortOfItem(item);
        delete item;
    }
    g_outPutMgr->clearOutPortMap();
    g_outPutMgr->clearRoutingAndScreens();
    m_items.clear();
    m_outputsOfInput.clear();
    g_outPutMgr->m_outCardTypes.clear();
    m_dNextX = m_dNextY = 0;
}

void CScreenView::wheelEvent(QWheelEvent* event)
{
    QGraphicsView::wheelEvent(event);
    if (event->modifiers() != Qt::NoModifier) {
        if (event->angleDelta().y() > 0)
            m_nZoom = qMin(300, m_nZoom + 6);
        else
            m_nZoom = qMax(100, m_nZoom - 6);
        applyZoom();
        event->accept();
    }
}

void CScreenView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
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

void CScreenView::resizeEvent(QResizeEvent* event)
{
    m_viewRect = geometry();
    if (m_pScene) {
        if (width() > m_nColumns * m_dTileWidth)
            m_pScene->setSceneRect(0, 0, width(), height());
        else
            m_pScene->setSceneRect(0, 0, m_nColumns * m_dTileWidth, m_nRows * m_dTileHeight);
        m_pScene->setBackgroundBrush(QColor(239, 248, 254));
    }
    updateScrollRange(m_dWallWidth, m_dWallHeight);
    event->ignore();
}
