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
    const auto found = shades.constFind(fill.rgba());
    if (found != shades.constEnd())
        return QColor::fromRgba(*found);
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(fill);
    QPainter painter(&pixel);
    painter.fillRect(QRect(0, 0, 1, 1), brush());
    painter.end();
    if (shades.size() > 4096)
        shades.clear();
    shades.insert(fill.rgba(), pixel.pixel(0, 0));
    return QColor::fromRgba(pixel.pixel(0, 0));
}
