#ifndef CMONITORITEM_H
#define CMONITORITEM_H

#include <QGraphicsItem>
#include <QString>

#include "wall/CScreenScene.h"

// One window of the monitor strip: draws its monitor record's colour, name
// and number and, when the window is linked to a partition, the name of the
// input that partition carries. It takes every drop and acts on none.
class CMonitorItem : public QGraphicsItem, public CScreenScene::OpaqueItem
{
public:
    CMonitorItem();
    ~CMonitorItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Inside the frame, filled with the window's colour when that is opaque.
    QRect opaqueRect() const override;

    // Name of the input the linked partition carries; empty when none.
    QString linkedInputName() const;

    // The window's number, also the output it stands for; set by the strip.
    int m_nPort = 0;

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    // Windows never move with the mouse.
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
