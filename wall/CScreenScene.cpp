#include "wall/CScreenScene.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

CScreenScene::CScreenScene() : QGraphicsScene(nullptr)
{
}

void CScreenScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        QGraphicsScene::mousePressEvent(event);
    update();
}

void CScreenScene::matchViewport(QGraphicsView* view)
{
    const QGraphicsScene* scene = view->scene();
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, scene && scene->backgroundBrush().isOpaque());
}
