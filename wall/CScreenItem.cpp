#include "wall/CScreenItem.h"

#include "project/CDropTargets.h"
#include "project/CInputMgr.h"
#include "viewbase/CDragSources.h"
#include "viewbase/CInputItems.h"
#include "link/CLinks.h"
#include "project/CScreenState.h"
#include "project/CInputPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CModelTable.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "wall/CBandShade.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "project/globals.h"
#include "viewbase/wallglobals.h"

#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

CScreenItem::CScreenItem(QObject* parent) : QObject(parent), QGraphicsItem(nullptr)
{
    init();
}

CScreenItem::~CScreenItem() = default;

void CScreenItem::init()
{
    m_bDoubleClick = false;
    setAcceptDrops(true);
    setFlags(ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
}

void CScreenItem::takeNewOutput()
{
    setSelected(false);
    if (hasFocus())
        clearFocus();
    init();
    update();
}

QRectF CScreenItem::boundingRect() const
{
    const COutPutPort* rec = g_outPutMgr->outPort(m_nPort);
    if (!rec)
        return QRectF(0, 0, 200, 100);
    return QRectF(0, 0, rec->m_dWidth, rec->m_dHeight);
}

namespace {

// Inside the 3-px frame of a tile of that size.
QRect innerOf(int w, int h)
{
    return QRect(2, 2, w - 3, h - 3);
}

} // namespace

QRect CScreenItem::opaqueRect() const
{
    const COutPutPort* rec = g_outPutMgr->outPort(m_nPort);
    const QRect r = boundingRect().toRect();
    // A selected tile's lighter fill keeps the alpha.
    if (!rec || rec->m_color.alpha() != 255 || r.width() < 4 || r.height() < 4)
        return QRect();
    return innerOf(r.width(), r.height());
}

QString CScreenItem::routedInputName() const
{
    const QList<int>& cards = g_outPutMgr->m_outCardTypes;
    if (!cards.isEmpty() && m_nPort >= 1) {
        // An output beyond the reported cards counts as on.
        const int card = (m_nPort - 1) / 8;
        if (card < cards.size() && cards.at(card) == 0)
            return QString();
    }
    for (int input : {g_outPutMgr->inputOfOutput(m_nPort), g_outPutMgr->inputOfOutputAudio(m_nPort)}) {
        if (input == 0)
            continue;
        if (const CInputPort* in = g_inputMgr->inputPort(input))
            return in->m_strName;
    }
    return QString();
}

void CScreenItem::updateRoutedInput()
{
    if (!m_inputText.valid || m_inputText.text != routedInputName())
        CScreenScene::repaintInFrame(this);
}

int CScreenItem::routedInputByType(int port) const
{
    switch (g_outPutMgr->m_nSwitchType) {
    case 1: {
        const int video = g_outPutMgr->inputOfOutput(port);
        return video != 0 ? video : g_outPutMgr->inputOfOutputAudio(port);
    }
    case 2:
        return g_outPutMgr->inputOfOutput(port);
    case 3:
        return g_outPutMgr->inputOfOutputAudio(port);
    default:
        return 0;
    }
}

int CScreenItem::gridSideFor(int n) const
{
    if (n <= 0)
        return 0;
    int r = int(std::sqrt(double(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r * r == n ? r : r + 1;
}

namespace {

const QPen& framePen()
{
    static const QPen pen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

const QPen& textPen()
{
    static const QPen pen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

const QBrush& inputBoxBrush()
{
    static const QBrush brush(QColor(0, 0, 0, 80));
    return brush;
}

double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// White on dark fills, black on light ones: whichever stands out more.
QColor selectionMarkOf(const QColor& fill)
{
    const double l = relativeLuminance(fill);
    return (1.05 / (l + 0.05)) >= ((l + 0.05) / 0.05) ? QColor(Qt::white) : QColor(Qt::black);
}

// The selection ring: 3 pixels wide, one pixel inside the frame.
void fillSelectionRing(QPainter* painter, const QRect& inner, const QColor& color)
{
    const QRect ring = inner.adjusted(1, 1, -1, -1);
    const int t = qMin(3, qMin(ring.width(), ring.height()) / 2);
    if (t <= 0)
        return;
    painter->fillRect(QRect(ring.left(), ring.top(), ring.width(), t), color);
    painter->fillRect(QRect(ring.left(), ring.bottom() - t + 1, ring.width(), t), color);
    painter->fillRect(QRect(ring.left(), ring.top() + t, t, ring.height() - 2 * t), color);
    painter->fillRect(QRect(ring.right() - t + 1, ring.top() + t, t, ring.height() - 2 * t), color);
}

// One line for the band: line breaks become spaces.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

// What one text picture shows: the same text in the same font at the same
// place of a tile of the same size makes the same pixels.
struct PictureKey
{
    QString text;
    QString font;
    QRect area;
    QRect rect;
    int flags = 0;
    bool operator==(const PictureKey& o) const
    {
        return flags == o.flags && area == o.area && rect == o.rect && text == o.text && font == o.font;
    }
};

uint qHash(const PictureKey& key, uint seed = 0)
{
    return ::qHash(key.text, seed) ^ ::qHash(key.font, seed)
        ^ uint(key.area.x() * 7 + key.area.y() * 131 + key.area.width() * 1031 + key.rect.width() * 8191
               + key.rect.height() * 65521 + key.flags);
}

} // namespace

const CScreenItem::LaidOutText& CScreenItem::laidOut(LaidOutText& cache, const QString& text)
{
    if (cache.valid && cache.text == text)
        return cache;
    // Tiles show the same few names over and over: a layout made once for a
    // font serves every tile.
    // Dropped with the application, while its fonts still exist.
    static QHash<QString, LaidOutText> shared;
    static QString sharedFont;
    static bool dropRegistered = false;
    if (!dropRegistered) {
        dropRegistered = true;
        qAddPostRoutine([] { shared.clear(); sharedFont.clear(); });
    }
    if (sharedFont != m_strPaintFontKey || shared.size() > 4096) {
        shared.clear();
        sharedFont = m_strPaintFontKey;
    }
    const auto found = shared.constFind(text);
    if (found != shared.constEnd()) {
        cache = *found;
        return cache;
    }
    cache.valid = true;
    cache.text = text;
    // Line breaks and tabs take the painter's own text layout.
    cache.simple = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\t'))
        && !text.contains(QChar::LineSeparator) && !text.contains(QChar::ParagraphSeparator);
    cache.advance = text.isEmpty() ? 0 : QFontMetrics(m_paintFont).horizontalAdvance(text);
    cache.staticText = QStaticText();
    cache.width = 0;
    if (cache.simple && !text.isEmpty()) {
        cache.staticText.setTextFormat(Qt::PlainText);
        cache.staticText.setText(text);
        cache.staticText.prepare(QTransform(), m_paintFont);
        cache.width = cache.staticText.size().width();
    }
    shared.insert(text, cache);
    return cache;
}

void CScreenItem::drawLaidOut(QPainter* painter, const QRect& rect, int flags, const LaidOutText& text) const
{
    if (text.text.isEmpty())
        return;
    if (!text.simple) {
        painter->drawText(rect, flags, text.text);
        return;
    }
    // One line, as the painter lays it out: no leading.
    const qreal width = text.width;
    const qreal height = m_dLineHeight;
    qreal x = rect.x();
    qreal y = rect.y();
    if (flags & Qt::AlignHCenter)
        x += (rect.width() - width) / 2;
    if (flags & Qt::AlignVCenter)
        y += (rect.height() - height) / 2;
    const QRectF bounds(x, y, width, height);
    const bool clip = !QRectF(rect).contains(bounds);
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    painter->drawStaticText(QPointF(x, y), text.staticText);
    if (clip)
        painter->restore();
}

QRect CScreenItem::laidOutBounds(const QRect& rect, int flags, const LaidOutText& text) const
{
    if (text.text.isEmpty())
        return QRect();
    if (!text.simple)
        return QRect(-1000000, -1000000, 2000000, 2000000);  // anywhere
    qreal x = rect.x();
    qreal y = rect.y();
    if (flags & Qt::AlignHCenter)
        x += (rect.width() - text.width) / 2;
    if (flags & Qt::AlignVCenter)
        y += (rect.height() - m_dLineHeight) / 2;
    // Glyphs may reach a little past their advance and line.
    QRect bounds(QPoint(int(std::floor(x)) - 2, int(std::floor(y)) - 2),
                 QPoint(int(std::ceil(x + text.width)) + 2, int(std::ceil(y + m_dLineHeight)) + 2));
    if (!QRectF(rect).contains(QRectF(x, y, text.width, m_dLineHeight)))
        bounds &= rect;
    return bounds;
}


const QString& CScreenItem::bandName(const QString& name, int width)
{
    if (m_bandName.source == name && m_bandName.width == width && m_bandName.fontGeneration == m_nFontGeneration
        && m_bandName.fontGeneration >= 0)
        return m_bandName.shown;
    m_bandName.source = name;
    m_bandName.width = width;
    m_bandName.fontGeneration = m_nFontGeneration;
    m_bandName.shown = oneLine(name);
    const QFontMetrics metrics(m_paintFont);
    if (metrics.horizontalAdvance(m_bandName.shown) > width)
        m_bandName.shown = metrics.elidedText(m_bandName.shown, Qt::ElideRight, qMax(0, width));
    return m_bandName.shown;
}

void CScreenItem::drawFace(QPainter* painter, const Face& face) const
{
    painter->setPen(textPen());
    painter->setFont(m_paintFont);
    drawLaidOut(painter, face.band, Qt::AlignCenter, *face.name);
    drawLaidOut(painter, face.numberRect, Qt::AlignLeft | Qt::AlignTop, m_numberText);
    painter->fillRect(face.inputBox, inputBoxBrush());
    drawLaidOut(painter, face.inputRect, Qt::AlignCenter, *face.input);
}

void CScreenItem::drawPlainBack(QPainter* painter, const Face& face, int w, int h)
{
    // Inside the frame; the frame's black stays black under the band.
    CBandShade::fill(painter, face.inner, face.band, face.fill);
    if (face.selected)
        fillSelectionRing(painter, face.inner, face.mark);
    const QColor black(Qt::black);
    // The 3-px frame as the stroke lays it: centred on the edges, corners bevelled.
    painter->fillRect(QRect(-1, -1, w + 2, 1), black);
    painter->fillRect(QRect(-1, 0, w + 3, 2), black);
    painter->fillRect(QRect(-1, 2, 3, h - 3), black);
    painter->fillRect(QRect(w - 1, 2, 3, h - 3), black);
    painter->fillRect(QRect(-1, h - 1, w + 3, 1), black);
    painter->fillRect(QRect(-1, h, w + 2, 1), black);
    painter->fillRect(QRect(0, h + 1, w, 1), black);
}

namespace {

// One painter kept on a scratch image for drawing the texts' pictures: a
// painter begun on a new image each time costs more than the picture.
struct Scratch
{
    QImage image;
    QPainter painter;
};
Scratch* s_scratch = nullptr;
const int kScratchMargin = 8;

void dropScratch()
{
    delete s_scratch;
    s_scratch = nullptr;
}

QPainter& scratchPainter(const QSize& size)
{
    if (s_scratch && (s_scratch->image.width() < size.width() || s_scratch->image.height() < size.height())) {
        const QSize grown = s_scratch->image.size().expandedTo(size);
        delete s_scratch;
        s_scratch = new Scratch;
        s_scratch->image = QImage(grown, QImage::Format_ARGB32_Premultiplied);
        s_scratch->painter.begin(&s_scratch->image);
    }
    if (!s_scratch) {
        s_scratch = new Scratch;
        s_scratch->image = QImage(size.expandedTo(QSize(256, 128)), QImage::Format_ARGB32_Premultiplied);
        s_scratch->painter.begin(&s_scratch->image);
        qAddPostRoutine(dropScratch);
    }
    return s_scratch->painter;
}

} // namespace

const QImage& CScreenItem::pictureOf(TextPicture& picture, const QRect& area, const QRect& rect, int flags,
                                     const LaidOutText& text)
{
    if (picture.fontGeneration == m_nFontGeneration && picture.area == area && picture.text == text.text)
        return picture.image;
    picture.fontGeneration = m_nFontGeneration;
    picture.area = area;
    picture.text = text.text;
    picture.image = QImage();
    if (area.isEmpty())
        return picture.image;
    // Tiles show the same few input names over and over, each a new one in
    // every report of a changing stream: a picture drawn once serves every
    // tile that draws it. Dropped with the application.
    static QHash<PictureKey, QImage> shared;
    static bool dropRegistered = false;
    if (!dropRegistered) {
        dropRegistered = true;
        qAddPostRoutine([] { shared.clear(); });
    }
    PictureKey key {text.text, m_strPaintFontKey, area, rect, flags};
    const auto found = shared.constFind(key);
    if (found != shared.constEnd()) {
        picture.image = *found;
        return picture.image;
    }
    // Drawn with the text right of and below the scratch's origin, moved by
    // whole pixels only: the glyphs take the pixels they take on the tile.
    const QPoint origin = area.topLeft() - QPoint(kScratchMargin, kScratchMargin);
    const QRect at = area.translated(-origin);
    QPainter& p = scratchPainter(QSize(at.right() + 1 + kScratchMargin, at.bottom() + 1 + kScratchMargin));
    p.resetTransform();
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(at, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
    p.setPen(textPen());
    p.setFont(m_paintFont);
    drawLaidOut(&p, rect, flags, text);
    picture.image = s_scratch->image.copy(at);
    if (shared.size() > 2048)
        shared.clear();
    shared.insert(std::move(key), picture.image);
    return picture.image;
}

bool CScreenItem::drawCachedTexts(QPainter* painter, const Face& face, int w, int h)
{
    // Each text alone over what is under it, in the order of the plain
    // drawing; a text or the input's box off the tile takes that drawing.
    const QRect tile(0, 0, w, h);
    const LaidOutText* texts[3] = {face.name, &m_numberText, face.input};
    const QRect rects[3] = {face.band, face.numberRect, face.inputRect};
    const int flags[3] = {Qt::AlignCenter, Qt::AlignLeft | Qt::AlignTop, Qt::AlignCenter};
    QRect areas[3];
    for (int i = 0; i < 3; ++i) {
        areas[i] = laidOutBounds(rects[i], flags[i], *texts[i]);
        if (areas[i].isEmpty())
            continue;
        // The text itself must be on the tile; its margin may be cut.
        if (!tile.contains(areas[i].adjusted(2, 2, -2, -2)))
            return false;
        areas[i] &= tile;
    }
    if (!face.inputBox.isEmpty() && !tile.contains(face.inputBox))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && !face.inputBox.isEmpty())
            painter->fillRect(face.inputBox, inputBoxBrush());
        const QImage& image = pictureOf(m_pictures[i], areas[i], rects[i], flags[i], *texts[i]);
        if (!image.isNull())
            painter->drawImage(areas[i].topLeft(), image);
    }
    return true;
}

void CScreenItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const COutPutPort* rec = g_outPutMgr->outPort(m_nPort);
    if (!rec) {
        // No record: an empty grey frame.
        painter->save();
        painter->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect().adjusted(1, 1, -1, -1));
        painter->restore();
        return;
    }

    // Layouts and metrics are kept until the record's font changes.
    if (!m_bFontValid || m_paintFont != rec->m_font) {
        m_paintFont = rec->m_font;
        m_strPaintFontKey = m_paintFont.key();
        const QFontMetrics metrics(m_paintFont);
        m_nFontHeight = metrics.height();
        const QFontMetricsF exact(m_paintFont);
        m_dLineHeight = exact.height();
        m_bFontValid = true;
        ++m_nFontGeneration;
        m_nameText.valid = m_numberText.valid = m_inputText.valid = false;
    }
    const QRect r = boundingRect().toRect();
    const int w = r.width();
    const int h = r.height();
    const int fh = m_nFontHeight;

    const LaidOutText& name = laidOut(m_nameText, bandName(rec->m_strName, w));
    if (!m_numberText.valid || m_nPaintedNumber != rec->m_nPort) {
        m_nPaintedNumber = rec->m_nPort;
        laidOut(m_numberText, rec->m_nPort != 0 ? QString::number(rec->m_nPort) : QString());
    }
    const LaidOutText& input = laidOut(m_inputText, routedInputName());

    m_color = rec->m_color;
    const bool selected = option->state & QStyle::State_Selected;
    const QColor fill = selected ? m_color.lighter(150) : m_color;

    const QPen oldPen = painter->pen();
    const QBrush oldBrush = painter->brush();
    const QFont oldFont = painter->font();

    Face face;
    face.inner = innerOf(w, h);
    face.band = QRect(0, h - fh - 4, w, fh + 4);
    face.numberRect = QRect(QPoint(2, 2), QPoint(w + 1, fh + 7));
    face.inputRect = QRect(QPoint(0, 0), QPoint(w - 1, h - fh - 5));
    const int tw = input.advance;
    face.inputBox = QRect(w / 2 - tw / 2, h / 2 - fh / 2 - 10, tw, fh);
    face.name = &name;
    face.input = &input;
    face.fill = fill;
    face.selected = selected;
    if (selected)
        face.mark = selectionMarkOf(fill);

    // Unscaled, on whole pixels, with an opaque fill, the tile is drawn as
    // filled rectangles of the colours the stroke and the shading give
    // there, and its texts as pictures of the texts alone: the same pixels
    // without the wide-pen stroke and the glyphs at each paint, whatever
    // the fill.
    const bool plain = CScreenScene::flatFillsHold(painter) && fill.alpha() == 255 && w >= 4 && h >= 4;
    if (!plain) {
        if (m_fillBrush.style() != Qt::SolidPattern || m_fillBrush.color() != fill)
            m_fillBrush = QBrush(fill, Qt::SolidPattern);
        painter->setPen(framePen());
        painter->setBrush(m_fillBrush);
        painter->drawRect(r);
        painter->fillRect(face.band, CBandShade::brush());
        if (selected)
            fillSelectionRing(painter, face.inner, face.mark);
        drawFace(painter, face);
    } else {
        drawPlainBack(painter, face, w, h);
        if (!drawCachedTexts(painter, face, w, h))
            drawFace(painter, face);
    }

    painter->setPen(oldPen);
    painter->setBrush(oldBrush);
    painter->setFont(oldFont);
}

void CScreenItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mousePressEvent(event);
    if (event->modifiers() == Qt::NoModifier && event->button() == Qt::RightButton) {
        setSelected(false);
        setSelected(true);
    }
}

void CScreenItem::mouseMoveEvent(QGraphicsSceneMouseEvent*)
{
    // Tiles never move with the mouse.
}

void CScreenItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dragEnterEvent(event);
    event->accept();
}

void CScreenItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dragMoveEvent(event);
    event->accept();
}

void CScreenItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dropEvent(event);
    event->accept();
    CDragSources::sourceOfDrop(event->source());  // a tree's drop counts for that tree alone
    if (CScreenView::dropMode() || CScreenView::dropPartition())
        return;
    switchInputToScreens();
}

void CScreenItem::sl_inputDoubleClicked()
{
    m_bDoubleClick = true;
    switchInputToScreens();
    m_bDoubleClick = false;
}

void CScreenItem::switchInputToScreens()
{
    // Only a drag or double-click that the input tree started is routed:
    // a drop from anywhere else does nothing.
    if (!CDragSources::take(CDragSources::InputTree))
        return;
    if (CScreenState::instance()->isLocked())
        return;
    QTreeWidget* inputs = CDragSources::programTree(CDragSources::InputTree);
    const int input = inputs ? CInputItems::portOf(inputs->currentItem()) : 0;
    if (input == 0)
        return;
    const int type = g_outPutMgr->m_nSwitchType;
    if (g_screenView)
        g_screenView->m_nDropPort = m_nPort;
    CDropTargets::Drop drop;
    drop.selectAll = CScreenState::instance()->isSelectAllChecked();
    drop.selectNone = CScreenState::instance()->isSelectNoneChecked();
    if (!dropOnWall(&drop))
        return;
    sendSwitchByType(type, input, CDropTargets::outputsOf(drop, g_saveOutputProgramGroup->m_children));
}

namespace {

// The port of a graphics item of the wall; 0 for anything else.
int portOf(QGraphicsItem* item)
{
    const auto* tile = dynamic_cast<CScreenItem*>(item);
    return tile ? tile->m_nPort : 0;
}

} // namespace

bool CScreenItem::dropOnWall(CDropTargets::Drop* drop) const
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return false;
    drop->port = m_nPort;
    drop->doubleClick = m_bDoubleClick;
    // Only what the select modes make the rule read.
    if (drop->selectAll) {
        const QList<QGraphicsItem*> items = scene->items();
        for (QGraphicsItem* item : items)
            if (item->isSelected() && portOf(item) != 0)
                drop->stacked << portOf(item);
    } else if (!drop->selectNone) {
        const QList<QGraphicsItem*> selected = scene->selectedItems();
        for (QGraphicsItem* item : selected)
            drop->selected << portOf(item);
    }
    return true;
}

void CScreenItem::switchToSelectedItems(int type, int input)
{
    CDropTargets::Drop drop;
    drop.selectAll = true;
    if (dropOnWall(&drop))
        sendSwitchByType(type, input, CDropTargets::outputsOf(drop, {}));
}

void CScreenItem::switchToItem(int type, int input)
{
    CDropTargets::Drop drop;
    if (dropOnWall(&drop))
        sendSwitchByType(type, input, CDropTargets::outputsOf(drop, {}));
}

void CScreenItem::switchToLinkedItems(int type, int input, const QList<CSaveOutputProgramChild*>& partitions)
{
    CDropTargets::Drop drop;
    if (dropOnWall(&drop))
        sendSwitchByType(type, input, CDropTargets::outputsOf(drop, partitions));
}

void CScreenItem::sendSwitchByType(int type, int input, QList<int> outputs)
{
    if (type < 1 || type > 8)
        return;
    CLinks::sendRouting(type, input, outputs);
}
