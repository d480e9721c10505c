#ifndef CBANDSHADE_H
#define CBANDSHADE_H

#include <QBrush>
#include <QColor>
#include <QRect>

class QPainter;

// The dark band under the names of the wall's tiles and the strip's
// windows, and the opaque colour it makes over an opaque fill, blended as
// the painter blends it: drawn as a flat fill, the band makes the same
// pixels.
class CBandShade
{
public:
    static const QBrush& brush();
    static QColor over(const QColor& fill);
    // Fills inside once: with fill, and with over(fill) where the band
    // covers it.
    static void fill(QPainter* painter, const QRect& inside, const QRect& band, const QColor& fill);
};

#endif
