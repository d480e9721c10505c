// Draws every image that Velmora compiles in as a resource (resources/image/*.png).
//
// Regenerate, from the repository root:
//   cmake -S tools/imagegen -B /tmp/imagegen-build && cmake --build /tmp/imagegen-build && /tmp/imagegen-build/imagegen resources/image
//
// Optional: "imagegen DIR --sheet FILE.png" also writes a contact sheet of all images (for looking at them).
// The program needs only Qt Gui, the DejaVu fonts and a Chinese font that fontconfig finds
// (fonts-wqy-microhei, from tools/install-deps.sh); it runs headless (offscreen platform).

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// allImages builds these in order, main saves each one under its name and contactSheet lays them
// out in the same order. The name must therefore be unique, because a second entry with the same
// name would overwrite the first one's file.
struct Image {
    QString name;   // file name without ".png"
    QString what;   // short description for the contact sheet
    QImage image;
};

// A QImage made from a size and a format starts with undefined pixels. The transparent fill is
// what leaves clear pixels around rounded corners and icon outlines in the saved PNG.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Render hints belong to one painter, so each function that draws curves or fractional coordinates
// calls this on its own painter before drawing.
void smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Sizes are in pixels, not points, so the glyphs do not change with the screen resolution Qt
// assumes. QFont takes whole pixels only, hence the rounding: 12.5 would become 13. Qt substitutes
// another font without an error when the family is not installed.
QFont font(const QString& family, qreal pixelSize, int weight = QFont::Normal, bool italic = false)
{
    QFont f(family);
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// ---------------------------------------------------------------- backgrounds

QImage verticalGradient(int w, int h, const std::vector<std::pair<qreal, QColor>>& stops)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    // The gradient runs over the full height, so each stop is a fraction of h. In the 768-pixel
    // window background, the stop at 0.6 lies at y = 460.8.
    QLinearGradient g(0, 0, 0, h);
    for (const auto& s : stops)
        g.setColorAt(s.first, s.second);
    p.fillRect(img.rect(), g);
    return img;
}

// Tool bar / menu bar strip: light blue gradient, white top line, darker blue bottom edge.
QImage toolbarStrip()
{
    const int w = 1069, h = 24;
    // The two middle stops fall at y = 10.8 and 13.2 of 24, so most of the colour change between
    // the upper and the lower half happens within about two rows and looks like a glossy fold.
    QImage img = verticalGradient(w, h, {{0.0, QColor(243, 249, 254)},
                                         {0.45, QColor(221, 236, 250)},
                                         {0.55, QColor(209, 228, 246)},
                                         {1.0, QColor(190, 214, 238)}});
    QPainter p(&img);
    // These lines go over the finished gradient. The painter has no antialiasing here, so each
    // rectangle covers exactly one pixel row: 0, 22 and 23. The first is slightly translucent and
    // lets the gradient through, the other two replace it.
    p.fillRect(0, 0, w, 1, QColor(255, 255, 255, 230));
    p.fillRect(0, h - 2, w, 1, QColor(120, 160, 205));
    p.fillRect(0, h - 1, w, 1, QColor(74, 118, 170));
    return img;
}

// ---------------------------------------------------------------- switch-type button faces

enum class FaceState { Normal, Hover, Pressed };

// The family that draws the Chinese kind names: the first CJK family fontconfig knows, preferring
// the one tools/install-deps.sh installs. Empty when there is none.
QString chineseFamily()
{
    // The probe holds each character that occurs in the five kind names in allImages. A new name
    // with another character needs that character added here, or a font lacking it could be
    // chosen.
    const QString probe = QStringLiteral("音视频串口红外");
    // QFont accepts a name that is not installed and resolves it to some other font, so a positive
    // answer here says nothing about whether the family exists. That is why the preferred names
    // are also looked up in the installed list first.
    auto covers = [&](const QString& family) {
        const QFontMetrics fm{QFont(family)};
        for (const QChar c : probe)
            if (!fm.inFont(c))
                return false;
        return true;
    };
    const QFontDatabase db;
    const QStringList installed = db.families(QFontDatabase::SimplifiedChinese);
    const QStringList preferred = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback")};
    // The order of the list is the order of preference, and the first family that is installed and
    // covers the probe wins. After that, the first suitable family in the database's own order is
    // taken.
    for (const QString& family : preferred)
        if (installed.contains(family) && covers(family))
            return family;
    for (const QString& family : installed)
        if (covers(family))
            return family;
    return QString();
}

// A 74 x 19 face with the kind's name in Chinese: black on grey (normal), blue on a lighter
// face (hover), blue on pale blue, pushed in (pressed); 1-px border and a soft top highlight.
QImage buttonFace(FaceState state, const QString& name, const QString& family)
{
    const int w = 74, h = 19;
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    // A 1-pixel pen is centred on its path, so a path at 0.5 paints exactly the outermost pixels.
    // The rectangle runs from 0.5 to 73.5 and from 0.5 to 18.5, which keeps the whole border
    // inside the 74 x 19 image.
    const QRectF outer(0.5, 0.5, w - 1, h - 1);
    const qreal r = 2.5;

    QLinearGradient g(0, 0, 0, h);
    QColor border, highlight, ink, engrave;
    // Each case sets the gradient and all four colours. A new state without a case would be drawn
    // with invalid colours and a gradient without stops. In the normal and hover faces the stops
    // at 0.48 and 0.52 are less than a pixel apart on 19 rows, which gives a hard step in the
    // middle; the pressed face has no step and runs from dark to light.
    switch (state) {
    case FaceState::Normal:
        g.setColorAt(0.0, QColor(247, 248, 250));
        g.setColorAt(0.48, QColor(228, 231, 235));
        g.setColorAt(0.52, QColor(218, 222, 227));
        g.setColorAt(1.0, QColor(200, 205, 212));
        border = QColor(128, 136, 148);
        highlight = QColor(255, 255, 255, 200);
        ink = QColor(20, 22, 26);
        engrave = QColor(255, 255, 255, 150);
        break;
    case FaceState::Hover:
        g.setColorAt(0.0, QColor(255, 255, 255));
        g.setColorAt(0.48, QColor(243, 247, 251));
        g.setColorAt(0.52, QColor(234, 240, 247));
        g.setColorAt(1.0, QColor(219, 229, 240));
        border = QColor(104, 146, 196);
        highlight = QColor(255, 255, 255, 240);
        ink = QColor(22, 84, 178);
        engrave = QColor(255, 255, 255, 170);
        break;
    case FaceState::Pressed:
        g.setColorAt(0.0, QColor(196, 222, 247));
        g.setColorAt(0.35, QColor(214, 234, 252));
        g.setColorAt(1.0, QColor(232, 244, 254));
        border = QColor(52, 112, 180);
        highlight = QColor(40, 90, 150, 70);   // an inner shadow: the face looks pushed in
        ink = QColor(16, 70, 160);
        engrave = QColor(255, 255, 255, 110);
        break;
    }

    p.setPen(QPen(border, 1.0));
    p.setBrush(g);
    p.drawRoundedRect(outer, r, r);

    // Highlight (or, pressed, shadow) along the top inside the border.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(highlight, 1.0));
    // y = 1.5 is the second pixel row, directly under the border. The line starts and ends 2.5
    // pixels in, so it stays clear of the rounded corners.
    p.drawLine(QPointF(2.5, 1.5), QPointF(w - 2.5, 1.5));
    // The raised faces also get a light line down each side, just inside the border. The pressed
    // face goes without them, since they would make it look raised again.
    if (state != FaceState::Pressed) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
        p.drawLine(QPointF(1.5, 2.5), QPointF(1.5, h - 3.0));
        p.drawLine(QPointF(w - 1.5, 2.5), QPointF(w - 1.5, h - 3.0));
    }

    // The kind name, centred, with a light line under it so it reads as engraved; pressed, it
    // sits one pixel lower.
    QFont f = font(family, 12, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    p.setFont(f);
    // Both copies of the text are placed from this box, so the engraving line moves down together
    // with the name when the face is pressed.
    const QRectF box = QRectF(0, 0, w, h).translated(0, state == FaceState::Pressed ? 1.0 : 0.0);
    // The light copy is drawn first and one pixel lower. The ink then covers all but its lower
    // edge; in the opposite order the light copy would wash out the letters.
    p.setPen(engrave);
    p.drawText(box.translated(0, 1.0), Qt::AlignCenter, name);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, name);
    return img;
}

// ---------------------------------------------------------------- tree icons (16 x 16)

// Group: a blue folder.
QImage folderIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    smooth(p);
    const QColor edge(28, 72, 122);
    // Back with its tab.
    QPainterPath back;
    // The straight edges lie on half pixels where possible, so that the 1-pixel outline fills
    // whole pixel rows and columns instead of blurring over two. The tab is the raised part up to
    // x = 5.8, from which the edge slopes down to y = 4.
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.quadTo(1.5, 2.5, 2.5, 2.5);
    back.lineTo(5.8, 2.5);
    back.lineTo(7.3, 4.0);
    back.lineTo(13.5, 4.0);
    back.quadTo(14.5, 4.0, 14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.closeSubpath();
    QLinearGradient gb(0, 2, 0, 14);
    gb.setColorAt(0, QColor(92, 146, 204));
    gb.setColorAt(1, QColor(46, 96, 158));
    p.setPen(QPen(edge, 1.0));
    p.setBrush(gb);
    p.drawPath(back);
    // Front flap.
    QPainterPath front;
    // The flap is drawn over the back and shares its lower corners at y = 13.5, so only the tab
    // and a strip above y = 6.5 remain visible of the back. The dark pen set for the back is still
    // in use here.
    front.moveTo(1.5, 13.5);
    front.lineTo(2.6, 6.5);
    front.lineTo(15.0, 6.5);
    front.lineTo(14.5, 13.5);
    front.closeSubpath();
    QLinearGradient gf(0, 6, 0, 14);
    gf.setColorAt(0, QColor(150, 196, 240));
    gf.setColorAt(1, QColor(74, 130, 192));
    p.setBrush(gf);
    p.drawPath(front);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    // The light line runs one pixel below the flap's top edge at 6.5, so it reads as a lit rim and
    // does not cover the outline.
    p.drawLine(QPointF(3.3, 7.5), QPointF(14.0, 7.5));
    return img;
}

// Item: a small monitor with a lit screen.
QImage screenIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    smooth(p);
    // Stand.
    p.setPen(Qt::NoPen);
    // The stand comes first because its neck starts at y = 11.5 and the bezel reaches down to y =
    // 12. The bezel then hides the joint.
    p.setBrush(QColor(70, 80, 94));
    p.drawRect(QRectF(7, 11.5, 2, 2));
    p.drawRoundedRect(QRectF(4.5, 13, 7, 1.8), 0.8, 0.8);
    // Bezel.
    QLinearGradient gb(0, 1, 0, 12);
    gb.setColorAt(0, QColor(96, 106, 120));
    gb.setColorAt(1, QColor(44, 52, 64));
    p.setPen(QPen(QColor(30, 36, 46), 1.0));
    p.setBrush(gb);
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 10.5), 1.5, 1.5);
    // Screen.
    QLinearGradient gs(0, 3, 0, 10.5);
    gs.setColorAt(0, QColor(120, 196, 248));
    gs.setColorAt(1, QColor(28, 104, 186));
    p.setPen(Qt::NoPen);
    p.setBrush(gs);
    p.drawRect(QRectF(2, 3, 12, 7.5));
    // Glare.
    QPainterPath glare;
    // The glare uses the left, top and bottom edges of the screen, and its right side slants from
    // x = 10 at the top to x = 5 at the bottom. Changing the screen rectangle means changing these
    // points too.
    glare.moveTo(2, 3);
    glare.lineTo(10, 3);
    glare.lineTo(5, 10.5);
    glare.lineTo(2, 10.5);
    glare.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 55));
    p.drawPath(glare);
    return img;
}

// Mode group: a 2 x 2 video wall.
QImage wallIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    smooth(p);
    p.setPen(QPen(QColor(30, 36, 46), 1.0));
    p.setBrush(QColor(58, 66, 80));
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 1.5, 1.5);
    // Each tile is 5.5 by 4.5 and the gaps are 1 pixel wide: the left tiles end at x = 7.5 and the
    // right ones start at 8.5, and the same numbers hold between the rows.
    const QRectF tiles[4] = {QRectF(2, 3, 5.5, 4.5), QRectF(8.5, 3, 5.5, 4.5),
                             QRectF(2, 8.5, 5.5, 4.5), QRectF(8.5, 8.5, 5.5, 4.5)};
    // Both colour arrays run parallel to the tiles, in the order top left, top right, bottom left,
    // bottom right. The last entry makes the bottom right tile orange.
    const QColor tops[4] = {QColor(128, 200, 250), QColor(110, 186, 244), QColor(110, 186, 244),
                            QColor(255, 196, 92)};
    const QColor bottoms[4] = {QColor(34, 112, 190), QColor(30, 100, 176), QColor(30, 100, 176),
                               QColor(214, 128, 20)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // The gradient is built anew for each tile from its own top and bottom. One gradient over
        // the whole wall would leave the upper tiles light and the lower ones dark.
        QLinearGradient g(0, tiles[i].top(), 0, tiles[i].bottom());
        g.setColorAt(0, tops[i]);
        g.setColorAt(1, bottoms[i]);
        p.setBrush(g);
        p.drawRect(tiles[i]);
    }
    return img;
}

// ---------------------------------------------------------------- input card icons

const QColor kGlyph(226, 236, 247);

// A deep-blue badge with a connector pictogram at the left and a label at the right.
QImage cardBadge(int w, int h, qreal glyphWidth, const QString& label,
                 const std::function<void(QPainter&, const QRectF&)>& glyph)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    smooth(p);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0.0, QColor(58, 110, 168));
    g.setColorAt(0.5, QColor(32, 76, 132));
    g.setColorAt(1.0, QColor(20, 52, 96));
    p.setPen(QPen(QColor(12, 34, 64), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2.0, 2.0);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    p.drawLine(QPointF(2.0, 1.5), QPointF(w - 2.0, 1.5));

    // The pictogram functions take all their coordinates from this box. For a 48 x 13 badge with a
    // 15-pixel pictogram it spans x 2 to 17 and y 2 to 11, and those numbers are used in the
    // examples at the pictogram functions.
    const QRectF glyphBox(2.0, 2.0, glyphWidth, h - 4.0);
    // The pictogram functions change pen and brush freely, and save and restore keep those changes
    // from reaching the rest of the badge.
    p.save();
    glyph(p, glyphBox);
    p.restore();

    // Separator between pictogram and label.
    const qreal sx = glyphBox.right() + 1.5;
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.drawLine(QPointF(sx, 3.0), QPointF(sx, h - 3.0));

    const QRectF textBox(sx + 0.5, 0, w - sx - 2.0, h);
    QFont f = font(QStringLiteral("DejaVu Sans Condensed"), h <= 13 ? 9 : 10, QFont::Bold);
    QFontMetricsF fm(f);
    // The label shrinks by one pixel at a time until it fits with a pixel to spare. At 6 pixels
    // the loop ends even if the label is still too wide. The metrics describe the font they were
    // made from, so they must be rebuilt after each change of size.
    while (fm.horizontalAdvance(label) > textBox.width() - 1 && f.pixelSize() > 6) {
        f.setPixelSize(f.pixelSize() - 1);
        fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(textBox.adjusted(0, 0.5, 0, 0.5), Qt::AlignCenter, label);
    return img;
}

// In a 15 x 9 box the plug spans x 3 to 16 and y 3.5 to 10. Its sides drop straight to y = 7 and
// then slope in by 2.5 on each side. The contact strip keeps 2 pixels of distance from both sides.
// Miter joins keep the corners sharp at this size.
void hdmiGlyph(QPainter& p, const QRectF& b)
{
    // Trapezoid plug face with its contact strip.
    const qreal l = b.left() + 1.0, r = b.right() - 1.0;
    const qreal t = b.top() + 1.5, bot = b.bottom() - 1.0;
    QPolygonF poly;
    poly << QPointF(l, t) << QPointF(r, t) << QPointF(r, t + 3.5) << QPointF(r - 2.5, bot)
         << QPointF(l + 2.5, bot) << QPointF(l, t + 3.5);
    p.setPen(QPen(kGlyph, 1.1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(10, 28, 54));
    p.drawPolygon(poly);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawRect(QRectF(l + 2.0, t + 1.5, r - l - 4.0, 1.5));
}

// The pin block ends 4 pixels short of the box to leave room for the blade. In a 15 x 9 box it
// spans x 2.5 to 13 with its middle at y = 6.5, the pins stand at x 4.8, 6.8, 8.8 and 10.8, and
// the blade is a line from x 14 to 17 with a cross stroke at 15.5.
void dviGlyph(QPainter& p, const QRectF& b)
{
    // Pin block with two rows of pins, and the flat blade at the right.
    const qreal l = b.left() + 0.5, t = b.top() + 1.0, bot = b.bottom() - 1.0;
    const qreal r = b.right() - 4.0;
    QPolygonF poly;
    poly << QPointF(l, t) << QPointF(r, t) << QPointF(r, bot - 1.5) << QPointF(r - 1.5, bot)
         << QPointF(l + 1.5, bot) << QPointF(l, bot - 1.5);
    p.setPen(QPen(kGlyph, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(10, 28, 54));
    p.drawPolygon(poly);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    const qreal cy = (t + bot) / 2.0;
    for (int i = 0; i < 4; ++i) {
        const qreal x = l + 2.0 + i * 2.0;
        p.drawEllipse(QPointF(x + 0.3, cy - 1.3), 0.6, 0.6);
        p.drawEllipse(QPointF(x + 0.3, cy + 1.3), 0.6, 0.6);
    }
    // Blade with its four side contacts.
    p.setPen(QPen(kGlyph, 1.0));
    p.drawLine(QPointF(r + 1.0, cy), QPointF(b.right(), cy));
    p.drawLine(QPointF(r + 2.5, cy - 1.8), QPointF(r + 2.5, cy + 1.8));
}

void componentGlyph(QPainter& p, const QRectF& b)
{
    // Three round jacks: Y (green), Pb (blue), Pr (red).
    const QColor rings[3] = {QColor(90, 210, 110), QColor(90, 160, 255), QColor(245, 90, 80)};
    const qreal cy = b.center().y();
    const qreal step = b.width() / 3.0;
    for (int i = 0; i < 3; ++i) {
        const QPointF c(b.left() + step * (i + 0.5), cy);
        p.setPen(QPen(rings[i], 1.2));
        p.setBrush(QColor(10, 28, 54));
        p.drawEllipse(c, 1.9, 1.9);
        p.setPen(Qt::NoPen);
        p.setBrush(kGlyph);
        p.drawEllipse(c, 0.55, 0.55);
    }
}

// The cage leaves 3 pixels at the right for the latch. In a 15 x 9 box it spans x 2.5 to 14, the
// two ports keep 1.8 pixels from its ends, and the latch loop runs from 14.5 to 16.7.
void sfpGlyph(QPainter& p, const QRectF& b)
{
    // Small-form-factor module: a cage with two optical ports and a pull tab.
    const QRectF cage(b.left() + 0.5, b.top() + 1.0, b.width() - 3.5, b.height() - 2.0);
    p.setPen(QPen(kGlyph, 1.0));
    p.setBrush(QColor(10, 28, 54));
    p.drawRect(cage);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    const qreal pw = 2.6, ph = cage.height() - 3.0;
    const qreal py = cage.top() + 1.5;
    p.drawRect(QRectF(cage.left() + 1.8, py, pw, ph));
    p.drawRect(QRectF(cage.right() - 1.8 - pw, py, pw, ph));
    // The bail latch: a small loop in front of the cage.
    p.setPen(QPen(kGlyph, 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cage.right() + 0.5, cage.top() + 1.0, b.right() - cage.right() - 0.8,
                             cage.height() - 2.0), 1.0, 1.0);
}

// The jack is sized by the shorter side of the box and centred in its width, which lets the same
// function serve the 15-pixel and the 12-pixel pictogram. In a 15 x 9 box s is 8, the opening
// spans x 5 to 14, and the notch takes the middle of the lower edge, from about 7.6 to 11.4.
void rj45Glyph(QPainter& p, const QRectF& b)
{
    // Network jack seen from the front: the opening with the latch notch below and the contacts on top.
    const qreal s = qMin(b.width(), b.height()) - 1.0;
    const qreal l = b.center().x() - s / 2.0 - 0.5, t = b.top() + 0.5;
    const qreal r = l + s + 1.0, bot = t + s;
    const qreal nl = l + s * 0.32, nr = r - s * 0.32, ny = bot - s * 0.28;
    QPolygonF poly;
    poly << QPointF(l, t) << QPointF(r, t) << QPointF(r, ny) << QPointF(nr, ny) << QPointF(nr, bot)
         << QPointF(nl, bot) << QPointF(nl, ny) << QPointF(l, ny);
    p.setPen(QPen(kGlyph, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(10, 28, 54));
    p.drawPolygon(poly);
    p.setPen(QPen(QColor(255, 214, 110), 0.8));
    const int pins = 4;
    for (int i = 0; i < pins; ++i) {
        // The contacts are spread evenly between 1.8 pixels inside either edge. For an opening
        // from 5 to 14 they stand at x 6.8, 8.6, 10.4 and 12.2. The division by pins - 1 needs at
        // least two pins.
        const qreal x = l + 1.8 + (r - l - 3.6) * i / (pins - 1);
        p.drawLine(QPointF(x, t + 1.2), QPointF(x, t + 2.8));
    }
}

// The "no card" icon: an empty grey square frame.
QImage emptyFrame()
{
    QImage img = canvas(18, 18);
    QPainter p(&img);
    smooth(p);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(138, 144, 152), 1.0));
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 1.5, 1.5);
    p.setPen(QPen(QColor(200, 204, 210, 160), 1.0));
    // The paler square lies one pixel inside the outer frame and softens its inner edge. The
    // middle of the icon stays transparent.
    p.drawRect(QRectF(1.5, 1.5, 15, 15));
    return img;
}

// ---------------------------------------------------------------- text-format tool icons

const QColor kToolBlue(28, 92, 186);

// The letter is turned into an outline instead of being drawn as text. That allows a gradient fill
// and lets it be placed by its real bounds, without the side bearings and line height of the font.
// The caller's font alone decides its size.
QImage letterIcon(QChar letter, const QFont& f, bool underline)
{
    const int s = 24;
    QImage img = canvas(s, s);
    QPainter p(&img);
    smooth(p);
    QPainterPath path;
    path.addText(0, 0, f, QString(letter));
    const QRectF br = path.boundingRect();
    // Only the sum of these two values counts: it is where the bottom of the letter lands. That is
    // y = 20 without an underline and y = 17 with one, which leaves two free rows above the line
    // at y 19 to 21.
    const qreal top = underline ? 3.0 : 4.0;
    const qreal glyphH = underline ? 14.0 : 16.0;
    // The baseline of the path is at y = 0, so br.top() is negative and the bounds have to be
    // shifted into the image. The horizontal shift is rounded to a whole pixel: a letter 15 wide
    // with its left edge at 1 gives 3.5 and moves by 4.
    p.translate(qRound((s - br.width()) / 2.0 - br.left()), top + glyphH - br.bottom());
    QLinearGradient g(0, br.top(), 0, br.bottom());
    g.setColorAt(0, kToolBlue.lighter(135));
    g.setColorAt(1, kToolBlue.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    // The underline is given in image coordinates, so the shift made for the letter has to be
    // undone first.
    p.resetTransform();
    if (underline) {
        p.setBrush(kToolBlue.darker(110));
        p.drawRect(QRectF(5, 19, 14, 2));
    }
    return img;
}

// The text-colour tool picture: a letter A above the place where the colour band is drawn.
QImage textColourIcon()
{
    const int s = 42;
    QImage img = canvas(s, s);
    QPainter p(&img);
    smooth(p);
    QFont f = font(QStringLiteral("DejaVu Sans"), 36, QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, f, QStringLiteral("A"));
    const QRectF br = path.boundingRect();
    // The letter is centred by its outline and its bottom is put at y = 39, three pixels above the
    // lower edge. The gradient below uses the path's own coordinates, which is right because the
    // painter is already shifted.
    p.translate((s - br.width()) / 2.0 - br.left(), s - 3.0 - br.bottom());
    QLinearGradient g(0, br.top(), 0, br.bottom());
    g.setColorAt(0, QColor(84, 92, 104));
    g.setColorAt(1, QColor(34, 40, 50));
    p.setPen(QPen(QColor(20, 24, 30), 0.8));
    p.setBrush(g);
    p.drawPath(path);
    return img;
}

// ---------------------------------------------------------------- all images

std::vector<Image> allImages(const QString& chinese)
{
    std::vector<Image> out;
    auto add = [&](const QString& name, const QString& what, const QImage& img) {
        out.push_back({name, what, img});
    };

    const char* kinds[5] = {"audio+video", "video", "audio", "serial", "infrared"};
    const QString names[5] = {QStringLiteral("音视频"), QStringLiteral("视频"), QStringLiteral("音频"),
                              QStringLiteral("串口"), QStringLiteral("红外")};
    const FaceState states[3] = {FaceState::Normal, FaceState::Hover, FaceState::Pressed};
    const char* stateNames[3] = {"normal", "hover", "pressed"};
    // The file number is 3 + 3k + s, padded to two digits. Audio+video normal is "03", video hover
    // is 3 + 3 + 1 = "07" and infrared pressed is 3 + 12 + 2 = "17". Reordering the kinds or the
    // states would therefore put pictures under other numbers without any error.
    for (int k = 0; k < 5; ++k)
        for (int s = 0; s < 3; ++s)
            add(QStringLiteral("%1").arg(3 + k * 3 + s, 2, 10, QLatin1Char('0')),
                QStringLiteral("%1 %2").arg(QLatin1String(kinds[k]), QLatin1String(stateNames[s])),
                buttonFace(states[s], names[k], chinese));

    add(QStringLiteral("18"), QStringLiteral("tool/menu bar"), toolbarStrip());
    add(QStringLiteral("19"), QStringLiteral("window bg"),
        verticalGradient(32, 768, {{0.0, QColor(240, 245, 250)},
                                   {0.6, QColor(226, 234, 243)},
                                   {1.0, QColor(212, 222, 233)}}));
    add(QStringLiteral("32"), QStringLiteral("group"), folderIcon());

    add(QStringLiteral("38"), QStringLiteral("HDMI card"), cardBadge(48, 13, 15, QStringLiteral("HDMI"), hdmiGlyph));
    add(QStringLiteral("40"), QStringLiteral("DVI card"), cardBadge(48, 13, 15, QStringLiteral("DVI"), dviGlyph));
    add(QStringLiteral("42"), QStringLiteral("COMP card"), cardBadge(48, 13, 15, QStringLiteral("COMP"), componentGlyph));
    add(QStringLiteral("44"), QStringLiteral("SF card"), cardBadge(48, 13, 15, QStringLiteral("SF"), sfpGlyph));
    add(QStringLiteral("46"), QStringLiteral("CAT5 card"), cardBadge(48, 13, 15, QStringLiteral("CAT5"), rj45Glyph));
    // This badge is narrower and one pixel taller than the other cards. It gets a 12-pixel
    // pictogram, and its height of 14 selects the larger starting size for the label.
    add(QStringLiteral("48"), QStringLiteral("IP card"), cardBadge(33, 14, 12, QStringLiteral("IP"), rj45Glyph));
    add(QStringLiteral("49"), QStringLiteral("no card"), emptyFrame());

    add(QStringLiteral("50"), QStringLiteral("item"), screenIcon());
    add(QStringLiteral("54"), QStringLiteral("dock bg"),
        verticalGradient(32, 512, {{0.0, QColor(248, 251, 254)},
                                   {0.5, QColor(238, 244, 250)},
                                   {1.0, QColor(224, 233, 243)}}));
    add(QStringLiteral("56"), QStringLiteral("mode group"), wallIcon());
    {
        // This image skips canvas because the opaque fill sets each pixel at once.
        QImage flat(102, 30, QImage::Format_ARGB32);
        flat.fill(QColor(239, 248, 254));
        add(QStringLiteral("57"), QStringLiteral("lock/refresh bg"), flat);
    }

    add(QStringLiteral("textbold"), QStringLiteral("bold"),
        letterIcon(QLatin1Char('B'), font(QStringLiteral("DejaVu Sans"), 20, QFont::Black), false));
    add(QStringLiteral("textitalic"), QStringLiteral("italic"),
        letterIcon(QLatin1Char('I'), font(QStringLiteral("DejaVu Serif"), 21, QFont::Bold, true), false));
    add(QStringLiteral("textunder"), QStringLiteral("underline"),
        letterIcon(QLatin1Char('U'), font(QStringLiteral("DejaVu Sans"), 18, QFont::Bold), true));
    add(QStringLiteral("textpointer"), QStringLiteral("text colour"), textColourIcon());
    return out;
}

// ---------------------------------------------------------------- contact sheet

QImage contactSheet(const std::vector<Image>& images)
{
    const int cellW = 260, cellH = 150, cols = 6;
    // The division rounds up so that a last, partly filled row still gets its space: 33 images in
    // 6 columns give (33 + 5) / 6 = 6 rows. The 40 extra pixels in the sheet's height hold the
    // title.
    const int rows = int((images.size() + cols - 1) / cols);
    QImage sheet(cols * cellW, rows * cellH + 40, QImage::Format_ARGB32);
    sheet.fill(QColor(150, 152, 156));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
    p.setPen(Qt::black);
    p.drawText(QRect(8, 0, sheet.width(), 40), Qt::AlignVCenter,
               QStringLiteral("resources/image — each at 1x (left) and enlarged (right, nearest pixel)"));
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& im = images[i];
        // Cells fill row by row below the title. Image 7, counted from 0, lands in column 1 and
        // row 1, at x = 260 and y = 190.
        const QRect cell(int(i % cols) * cellW, 40 + int(i / cols) * cellH, cellW, cellH);
        p.fillRect(cell.adjusted(2, 2, -2, -2), QColor(168, 170, 174));
        p.setPen(Qt::black);
        p.setFont(font(QStringLiteral("DejaVu Sans"), 11, QFont::Bold));
        p.drawText(cell.adjusted(6, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("%1.png  %2x%3").arg(im.name).arg(im.image.width()).arg(im.image.height()));
        p.setFont(font(QStringLiteral("DejaVu Sans"), 10));
        p.drawText(cell.adjusted(6, 20, -6, 0), Qt::AlignLeft | Qt::AlignTop, im.what);
        // 1x, cut to fit.
        QImage one = im.image;
        // The copy stays at most 74 pixels wide so that it ends before the enlarged picture, which
        // starts 92 pixels into the cell. A 74-pixel button face passes through the cut whole.
        if (one.width() > 70 || one.height() > 100)
            one = one.copy(0, 0, qMin(one.width(), 74), qMin(one.height(), 100));
        p.drawImage(cell.left() + 8, cell.top() + 40, one);
        // Enlarged.
        const int room = cellW - 100, roomH = cellH - 48;
        // The factor is the largest whole number at which the picture fits into 160 x 102. A 16 x
        // 16 icon gets min(10, 6) = 6, a 48 x 13 badge gets 3, and the 1069-pixel strip gets 0,
        // which is raised to 1.
        int factor = qMax(1, qMin(room / im.image.width(), roomH / im.image.height()));
        QImage big = im.image.scaled(im.image.width() * factor, im.image.height() * factor);
        // At factor 1 the picture is fitted to the space smoothly instead. This shrinks the large
        // ones and also enlarges those that are too wide to double, such as 102 x 30, which
        // becomes 160 x 47.
        if (factor == 1)
            big = im.image.scaled(room, roomH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(cell.left() + 92, cell.top() + 40, big);
    }
    return sheet;
}

}  // namespace

// Returns 0 on success, 1 when a directory, font or file fails, and 2 for wrong usage. The font is
// checked and all images are drawn before the first file is written, so a missing font leaves the
// existing files alone.
int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is created, so the variable has to be set
    // before that. A value from the caller's environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before fonts and text painting are used, even though no
    // event loop is ever started here.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: imagegen OUTPUT_DIR [--sheet CONTACT_SHEET.png]\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!QDir().mkpath(dir.absolutePath())) {
        std::fprintf(stderr, "imagegen: cannot create %s\n", qPrintable(dir.absolutePath()));
        return 1;
    }
    const QString chinese = chineseFamily();
    if (chinese.isEmpty()) {
        std::fprintf(stderr, "imagegen: no font with Chinese characters (install fonts-wqy-microhei)\n");
        return 1;
    }
    const std::vector<Image> images = allImages(chinese);
    for (const Image& im : images) {
        const QString path = dir.filePath(im.name + QStringLiteral(".png"));
        // The first failure ends the run, and files written before it stay in the directory.
        if (!im.image.save(path, "PNG")) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The sheet's path is taken as given, relative to the working directory and not to the output
    // directory. The first argument cannot begin with a dash, so the option is found at index 2 or
    // later.
    const int sheetAt = args.indexOf(QStringLiteral("--sheet"));
    if (sheetAt > 0 && sheetAt + 1 < args.size()) {
        if (!contactSheet(images).save(args.at(sheetAt + 1), "PNG")) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(args.at(sheetAt + 1)));
            return 1;
        }
    }
    std::printf("imagegen: wrote %d images to %s\n", int(images.size()), qPrintable(dir.absolutePath()));
    return 0;
}
