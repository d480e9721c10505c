#include "CScreenItem.h"

#include "CInputMgr.h"
#include "CInputPort.h"
#include "COutPutMgr.h"
#include "COutPutPort.h"
#include "globals.h"

#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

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

QRectF CScreenItem::boundingRect() const
{
    const COutPutPort* rec = g_outPutMgr->outPort(m_nPort);
    if (!rec)
        return QRectF(0, 0, 200, 100);
    return QRectF(0, 0, rec->m_dWidth, rec->m_dHeight);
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

    const QString name = rec->m_strName;
    const QString number = rec->m_nPort != 0 ? QString::number(rec->m_nPort) : QString();
    m_color = rec->m_color;
    const QColor fill = (option->state & QStyle::State_Selected) ? m_color.lighter(150) : m_color;

    painter->save();
    const QRect r = boundingRect().toRect();
    const int w = r.width();
    const int h = r.height();
    const QFontMetrics metrics(rec->m_font);
    const int fh = metrics.height();

    painter->setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    painter->drawRect(r);

    const QRect band(0, h - fh - 4, w, fh + 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 100));
    painter->drawRect(band);

    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(rec->m_font);
    painter->drawText(band, Qt::AlignCenter, name);
    painter->drawText(QRect(QPoint(2, 2), QPoint(w + 1, fh + 7)), Qt::AlignLeft | Qt::AlignTop, number);

    const QString input = routedInputName();
    const int tw = metrics.horizontalAdvance(input);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 80));
    painter->drawRect(QRect(w / 2 - tw / 2, h / 2 - fh / 2 - 10, tw, fh));

    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - fh - 5)), Qt::AlignCenter, input);
    painter->restore();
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
