#include "wall/CScreenScene.h"

#include <QGraphicsSceneMouseEvent>

CScreenScene::CScreenScene() : QGraphicsScene(nullptr)
{
}

void CScreenScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        QGraphicsScene::mousePressEvent(event);
    update();
}
