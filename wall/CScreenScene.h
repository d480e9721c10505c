#ifndef CSCREENSCENE_H
#define CSCREENSCENE_H

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QHash>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <QTransform>

class QGraphicsItem;
class QGraphicsView;
class QPainter;

// The scene of the output wall and of the monitor strip. Only right-button
// presses reach the items; the views handle the other buttons.
class CScreenScene : public QGraphicsScene
{
    Q_OBJECT

public:
    CScreenScene();

    // A translation by whole pixels: the painter's pixels are the device's.
    static bool wholePixels(const QTransform& t);
    // The painter draws on whole device pixels (its device transform, the
    // pixel ratio included, a whole translation), opaque, source over and
    // without antialiasing: there a flat fill of a rectangle's pixels gives
    // what the stroke and the fill of the rectangle give.
    static bool flatFillsHold(const QPainter* painter);

    // An item that, drawn unscaled on whole pixels, paints every pixel of
    // opaqueRect() (its own coordinates) with opaque colours; empty when it
    // would not.
    class OpaqueItem
    {
    public:
        virtual ~OpaqueItem() = default;
        virtual QRect opaqueRect() const = 0;
    };

    // Marks the view's viewport opaque while its scene has an opaque
    // background brush, which then covers every pixel the view paints: what
    // lies under the viewport (the window's stretched background image) is
    // not painted first on each update. Called whenever the brush or the
    // scene changes.
    static void matchViewport(QGraphicsView* view);

    // The repaint of an item whose contents changed with the device's
    // reports: the items asked for within one frame are repainted together,
    // at most once a frame; the first one after a quiet frame at once. An
    // item outside such a scene is updated as usual.
    static void repaintInFrame(QGraphicsItem* item);
    static constexpr int kFrameMs = 16;
    // The items asked for are repainted now, as a frame.
    void paintFrameNow();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    // The background brush over rect, except where an opaque item paints
    // every pixel itself: each pixel is filled once. Under a scaled or
    // fractional view, over the whole of rect.
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void scheduleRepaint(QGraphicsItem* item);
    void repaintFrame();

    // The scene area of each item asked for since the last frame; the items
    // are only told apart by address, never reached: one may be gone.
    QHash<const QGraphicsItem*, QRectF> m_frameAreas;
    // The next frame's, named "frame".
    QTimer* m_pFrameTimer = nullptr;
    QElapsedTimer m_lastFrame;
};

#endif
