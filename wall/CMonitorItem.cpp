#include "wall/CMonitorItem.h"

#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CModelTable.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"
#include "wall/CBandShade.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

const QRectF kWindowRect(0, 0, 150, 100);

// What a window without a record is drawn with.
const CMonitorPort& defaultRecord()
{
    static const CMonitorPort record(nullptr);
    return record;
}

// Inside the 1-px frame: the frame's stroke lies on the edges of
// a w x h rectangle and its far ones one pixel past them.
QRect interiorOf(int w, int h)
{
    return QRect(1, 1, w - 1, h - 1);
}

} // namespace

CMonitorItem::CMonitorItem()
{
    setAcceptDrops(true);
    setFlags(ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
}

CMonitorItem::~CMonitorItem() = default;

QRectF CMonitorItem::boundingRect() const
{
    return kWindowRect;
}

QRect CMonitorItem::opaqueRect() const
{
    const CMonitorPort* found = g_monitorMgr->port(const_cast<CMonitorItem*>(this));
    const CMonitorPort& rec = found ? *found : defaultRecord();
    const QRect r = boundingRect().toRect();
    if (rec.m_color.alpha() != 255 || r.width() < 2 || r.height() < 2)
        return QRect();
    return interiorOf(r.width(), r.height());
}

QString CMonitorItem::linkedInputName() const
{
    if (g_saveOutputProgramGroup->m_children.isEmpty())
        return QString();
    const CMonitorPort* rec = g_monitorMgr->port(const_cast<CMonitorItem*>(this));
    if (!rec || !rec->m_nLinkageFlag || rec->m_nLinkage == 0 || !ModelTable::isInputIndex(rec->m_nLinkage))
        return QString();
    const CInputPort* input = g_inputMgr->inputPort(rec->m_nLinkage);
    return input ? input->m_strName : QString();
}

void CMonitorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const CMonitorPort* found = g_monitorMgr->port(this);
    const CMonitorPort& rec = found ? *found : defaultRecord();
    QColor fill = rec.m_color;
    if (option->state & QStyle::State_Selected)
        fill = fill.lighter(150);

    painter->save();
    const QRect r = boundingRect().toRect();
    const int w = r.width();
    const int h = r.height();
    const int fh = QFontMetrics(rec.m_font).height();
    const QRect band(QPoint(0, h - fh - 4), QPoint(w - 1, h - 1));

    // Unscaled, on whole pixels, with an opaque fill: the 1-px frame, the
    // fill and the band as flat fills of the colours the stroke and the
    // band's blend give there.
    if (CScreenScene::flatFillsHold(painter) && fill.alpha() == 255 && w >= 2 && h >= 2) {
        CBandShade::fill(painter, interiorOf(w, h), band, fill);
        const QColor black(Qt::black);
        painter->fillRect(QRect(0, 0, w + 1, 1), black);
        painter->fillRect(QRect(0, h, w + 1, 1), black);
        painter->fillRect(QRect(0, 1, 1, h - 1), black);
        painter->fillRect(QRect(w, 1, 1, h - 1), black);
        // A band taller than the window shades what lies above it.
        if (band.top() < 0)
            painter->fillRect(QRect(QPoint(0, band.top()), QPoint(w - 1, -1)), CBandShade::brush());
    } else {
        painter->setBrush(QBrush(fill, Qt::SolidPattern));
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(r);
        painter->setPen(Qt::NoPen);
        painter->setBrush(CBandShade::brush());
        painter->drawRect(band);
    }

    QString name;
    QString number;
    if (const CMonitorPort* r1 = g_monitorMgr->portRecord(m_nPort)) {
        name = r1->m_strName;
        if (r1->m_nPort != 0)
            number = QString::number(r1->m_nPort);
    }
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(rec.m_font);
    painter->drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, name);
    painter->drawText(QRect(QPoint(1, 1), QPoint(w, fh + 6)), Qt::AlignLeft | Qt::AlignTop, number);

    QFont inputFont;
    inputFont.setFamily(QStringLiteral("宋体"));
    inputFont.setPointSize(12);
    painter->setFont(inputFont);
    painter->drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - fh - 5)), Qt::AlignHCenter | Qt::AlignVCenter,
                      linkedInputName());
    painter->restore();
}

void CMonitorItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mousePressEvent(event);
    if (event->button() == Qt::RightButton && scene() && !scene()->selectedItems().isEmpty())
        setSelected(true);
}

void CMonitorItem::mouseMoveEvent(QGraphicsSceneMouseEvent*)
{
}

void CMonitorItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dragEnterEvent(event);
    event->accept();
}

void CMonitorItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dragMoveEvent(event);
    event->accept();
}

void CMonitorItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dropEvent(event);
    // A window routes nothing, and the routing it shows is the device's:
    // a drop changes neither, whatever the input tree has current.
    event->accept();
}
