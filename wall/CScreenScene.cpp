/*
 * Fills the wall's background only where no opaque item will paint over it, and gathers item
 * repaints into frames. Painting asks each item in the exposed rectangle for its opaque rectangle
 * and cuts that out of the fill. Repaint requests go through a static entry to the item's scene,
 * which stores their areas and starts a single-shot timer; its timeout, or a direct call, turns
 * the stored areas into scene updates.
 */
#include "wall/CScreenScene.h"

#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRegion>

#include <cmath>

CScreenScene::CScreenScene() : QGraphicsScene(nullptr), m_pFrameTimer(new QTimer(this))
{
    m_pFrameTimer->setObjectName(QStringLiteral("frame"));
    m_pFrameTimer->setSingleShot(true);
    m_pFrameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pFrameTimer, &QTimer::timeout, this, &CScreenScene::repaintFrame);
}

void CScreenScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        QGraphicsScene::mousePressEvent(event);
    update();
}

bool CScreenScene::wholePixels(const QTransform& t)
{
    // Scaling or rotation gives a higher type and fails; so does a fraction: dx 3.0 passes, 3.5
    // does not.
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

bool CScreenScene::flatFillsHold(const QPainter* painter)
{
    return wholePixels(painter->deviceTransform()) && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver
        && !(painter->renderHints() & QPainter::Antialiasing);
}

void CScreenScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    const QBrush brush = backgroundBrush();
    if (brush.style() == Qt::NoBrush)
        return;
    if (!flatFillsHold(painter)) {
        QGraphicsScene::drawBackground(painter, rect);
        return;
    }
    QRegion area(rect.toAlignedRect());
    const QList<QGraphicsItem*> found = items(rect, Qt::IntersectsItemBoundingRect);
    for (const QGraphicsItem* item : found) {
        const auto* opaque = dynamic_cast<const OpaqueItem*>(item);
        // These items keep the background beneath them: translucency or an effect can let it show,
        // and one ignoring transformations is not placed by its scene transform alone.
        if (!opaque || !item->isVisible() || item->parentItem() || item->effectiveOpacity() < 1.0
            || item->graphicsEffect() || (item->flags() & QGraphicsItem::ItemIgnoresTransformations))
            continue;
        const QTransform at = item->sceneTransform();
        if (!wholePixels(at))
            continue;
        const QRect inside = opaque->opaqueRect();
        if (!inside.isEmpty())
            area -= inside.translated(int(at.dx()), int(at.dy()));
    }
    painter->save();
    painter->setBrushOrigin(0, 0);
    for (const QRect& part : area)
        painter->fillRect(part, brush);
    painter->restore();
}

void CScreenScene::matchViewport(QGraphicsView* view)
{
    const QGraphicsScene* scene = view->scene();
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, scene && scene->backgroundBrush().isOpaque());
}

void CScreenScene::repaintInFrame(QGraphicsItem* item)
{
    if (!item)
        return;
    if (auto* scene = qobject_cast<CScreenScene*>(item->scene()))
        scene->scheduleRepaint(item);
    else
        item->update();
}

void CScreenScene::scheduleRepaint(QGraphicsItem* item)
{
    // Keyed by item, so repeated requests within a frame leave one area, the latest.
    m_frameAreas.insert(item, item->sceneBoundingRect());
    if (m_pFrameTimer->isActive())
        return;
    // With 5 ms gone since the last frame the timer waits 11 ms; after 40 ms, or before any frame,
    // it waits 0.
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : kFrameMs;
    m_pFrameTimer->start(int(qBound<qint64>(0, kFrameMs - since, kFrameMs)));
}

void CScreenScene::paintFrameNow()
{
    m_pFrameTimer->stop();
    repaintFrame();
}

void CScreenScene::repaintFrame()
{
    m_lastFrame.start();
    // The areas are taken out first, so later requests collect for the next frame.
    const QHash<const QGraphicsItem*, QRectF> areas = std::move(m_frameAreas);
    m_frameAreas.clear();
    for (const QRectF& area : areas)
        update(area);
}
