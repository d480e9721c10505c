#ifndef CSCREENSCENE_H
#define CSCREENSCENE_H

#include <QGraphicsScene>

class QGraphicsView;

// The scene of the output wall and of the monitor strip. Only right-button
// presses reach the items; the views handle the other buttons.
class CScreenScene : public QGraphicsScene
{
    Q_OBJECT

public:
    CScreenScene();

    // Marks the view's viewport opaque while its scene has an opaque
    // background brush, which then covers every pixel the view paints: what
    // lies under the viewport (the window's stretched background image) is
    // not painted first on each update. Called whenever the brush or the
    // scene changes.
    static void matchViewport(QGraphicsView* view);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
