#ifndef CSCREENSCENE_H
#define CSCREENSCENE_H

#include <QGraphicsScene>

// The scene of the output wall and of the monitor strip. Only right-button
// presses reach the items; the views handle the other buttons.
class CScreenScene : public QGraphicsScene
{
    Q_OBJECT

public:
    CScreenScene();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
