/*
 * Paints a tile's fill and its dark band in one pass, using a ready-blended opaque colour instead
 * of a translucent layer. fill() splits the area around the band, and over() supplies and caches
 * the blended colour.
 */
#include "wall/CBandShade.h"

#include <QHash>
#include <QImage>
#include <QPainter>

const QBrush& CBandShade::brush()
{
    static const QBrush brush(QColor(0, 0, 0, 100));
    return brush;
}

QColor CBandShade::over(const QColor& fill)
{
    // The few fills a wall uses are blended once.
    static QHash<QRgb, QRgb> shades;
    // Keyed by the colour with its alpha. On white, black at alpha 100 leaves about 155 of 255 in
    // each channel.
    const auto found = shades.constFind(fill.rgba());
    if (found != shades.constEnd())
        return QColor::fromRgba(*found);
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(fill);
    QPainter painter(&pixel);
    painter.fillRect(QRect(0, 0, 1, 1), brush());
    painter.end();
    // Keeps the cache bounded: past 4096 colours it starts again empty.
    if (shades.size() > 4096)
        shades.clear();
    shades.insert(fill.rgba(), pixel.pixel(0, 0));
    return QColor::fromRgba(pixel.pixel(0, 0));
}

void CBandShade::fill(QPainter* painter, const QRect& inside, const QRect& band, const QColor& fill)
{
    // Clipped first, so a band reaching outside never paints beyond inside.
    const QRect shade = band & inside;
    if (shade.isEmpty()) {
        painter->fillRect(inside, fill);
        return;
    }
    // Around the shade: above and below it, then beside it.
    const QRect around[] = {QRect(QPoint(inside.left(), inside.top()), QPoint(inside.right(), shade.top() - 1)),
                            QRect(QPoint(inside.left(), shade.bottom() + 1), QPoint(inside.right(), inside.bottom())),
                            QRect(QPoint(inside.left(), shade.top()), QPoint(shade.left() - 1, shade.bottom())),
                            QRect(QPoint(shade.right() + 1, shade.top()), QPoint(inside.right(), shade.bottom()))};
    // A band touching an edge leaves an empty part on that side, which is skipped.
    for (const QRect& part : around)
        if (!part.isEmpty())
            painter->fillRect(part, fill);
    painter->fillRect(shade, over(fill));
}
