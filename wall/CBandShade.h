#ifndef CBANDSHADE_H
#define CBANDSHADE_H

#include <QBrush>
#include <QColor>

// The dark band under the names of the wall's tiles and the strip's
// windows, and the opaque colour it makes over an opaque fill, blended as
// the painter blends it: drawn as a flat fill, the band makes the same
// pixels.
class CBandShade
{
public:
    static const QBrush& brush();
    static QColor over(const QColor& fill);
};

#endif
