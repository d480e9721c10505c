#ifndef BENCHPAINT_H
#define BENCHPAINT_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRect>

#include <functional>

// The highest-numbered tile in the view's viewport (tiles in port order,
// port 1 first), and the viewport's part of it; 0 when none is in view.
inline int lastTileInView(QGraphicsView* view, const QList<QGraphicsItem*>& tiles, QRect* rect)
{
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (!tiles[i])
            continue;
        const QRect r = view->mapFromScene(tiles[i]->sceneBoundingRect()).boundingRect() & view->viewport()->rect();
        if (!r.isEmpty()) {
            *rect = r;
            return i + 1;
        }
    }
    return 0;
}

// Watches a viewport (installed as its event filter) for a paint over a
// rect once a condition holds; the wait ends when the turn of the event
// loop that painted returns.
struct PaintWatch : QObject
{
    QRect rect;
    std::function<bool()> ready;
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && ready()
            && static_cast<QPaintEvent*>(event)->region().intersects(rect))
            painted = true;
        return false;
    }
    // Turns the event loop until the paint; false after 3 s.
    bool wait()
    {
        QElapsedTimer clock;
        clock.start();
        while (!painted && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return painted;
    }
};

#endif
