#include "wall/CScreenItem.h"

#include "project/CInputMgr.h"
#include "mainwindow/CInputWidgetTree.h"
#include "link/CLinks.h"
#include "mainwindow/CMainWindow.h"
#include "project/CInputPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CModelTable.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

CScreenItem::CScreenItem(QObject* parent) : QObject(parent), QGraphicsItem(nullptr)
{
    init();
    if (g_inputTree)
        connect(g_inputTree, SIGNAL(doubleClickSend()), this, SLOT(sl_inputDoubleClicked()));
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

void CScreenItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsItem::dropEvent(event);
    event->accept();
    // Modes and partitions dropped from their trees are handled here once
    // those trees exist; until then every drop is an input's.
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
    if (!g_inputTree || !g_inputTree->m_bDragSource)
        return;
    g_inputTree->m_bDragSource = false;
    if (CMainWindow::isScreenLocked())
        return;
    const int input = g_inputTree->currentItem() ? g_inputTree->currentInputPort() : 0;
    if (input == 0)
        return;
    const int type = g_outPutMgr->m_nSwitchType;
    if (g_screenView)
        g_screenView->m_nDropPort = m_nPort;
    if (g_mainWindow && g_mainWindow->isSelectAllChecked()) {
        switchToSelectedItems(type, input);
        return;
    }
    if (g_mainWindow && g_mainWindow->isSelectNoneChecked())
        return;
    const QList<CSaveOutputProgramChild*> partitions = g_saveOutputProgramGroup->m_children;
    if (partitions.isEmpty())
        switchToItem(type, input);
    else
        switchToLinkedItems(type, input, partitions);
}

namespace {

// The port of a graphics item of the wall; 0 for anything else.
int portOf(QGraphicsItem* item)
{
    const auto* tile = dynamic_cast<CScreenItem*>(item);
    return tile ? tile->m_nPort : 0;
}

bool outputSelected(int output)
{
    const CScreenItem* tile = g_outPutMgr->screenItem(output);
    return tile && tile->isSelected();
}

// The first partition, in registry order, that holds the output.
CSaveOutputProgramChild* partitionOf(int output, const QList<CSaveOutputProgramChild*>& partitions)
{
    for (CSaveOutputProgramChild* p : partitions)
        if (p && p->m_outputs.contains(output))
            return p;
    return nullptr;
}

} // namespace

void CScreenItem::switchToSelectedItems(int type, int input)
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return;
    QList<int> outputs;
    const QList<QGraphicsItem*> items = scene->items();
    for (QGraphicsItem* item : items)
        if (item->isSelected() && portOf(item) != 0)
            outputs << portOf(item);
    sendSwitchByType(type, input, outputs);
}

void CScreenItem::switchToItem(int type, int input)
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return;
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.isEmpty())
        return;
    if (selected.size() == 1) {
        const int target = m_bDoubleClick ? portOf(selected.first()) : m_nPort;
        sendSwitchByType(type, input, {target});
        return;
    }
    QList<int> outputs;
    for (QGraphicsItem* item : selected)
        if (portOf(item) != 0)
            outputs << portOf(item);
    sendSwitchByType(type, input, outputs);
}

void CScreenItem::switchToLinkedItems(int type, int input, const QList<CSaveOutputProgramChild*>& partitions)
{
    QGraphicsScene* scene = g_outPutMgr->m_pScene;
    if (!scene)
        return;
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.isEmpty())
        return;
    QList<int> outputs;
    if (selected.size() == 1) {
        const int target = m_bDoubleClick ? portOf(selected.first()) : m_nPort;
        const CSaveOutputProgramChild* p = partitionOf(target, partitions);
        if (!p) {
            outputs << target;
        } else if (!m_bDoubleClick) {
            outputs = p->m_outputs;
        } else {
            for (int out : p->m_outputs)
                if (outputSelected(out))
                    outputs << out;
        }
        sendSwitchByType(type, input, outputs);
        return;
    }
    QList<const CSaveOutputProgramChild*> used;
    for (QGraphicsItem* item : selected) {
        const int port = portOf(item);
        if (port == 0)
            continue;
        const CSaveOutputProgramChild* p = partitionOf(port, partitions);
        if (!p) {
            outputs << port;
            continue;
        }
        if (used.contains(p))
            continue;
        used << p;
        for (int out : p->m_outputs)
            if (outputSelected(out))
                outputs << out;
    }
    sendSwitchByType(type, input, outputs);
}

void CScreenItem::sendSwitchByType(int type, int input, QList<int> outputs)
{
    if (type < 1 || type > 8)
        return;
    CLinks::sendRouting(type, input, outputs);
}

// The output manager's two tile lookups that need the tile's type.

void COutPutMgr::setScreenItem(CScreenItem* tile)
{
    if (tile && ModelTable::isPort(tile->m_nPort))
        m_screenItem[tile->m_nPort] = tile;
}

COutPutPort* COutPutMgr::outPortOfTile(int port) const
{
    CScreenItem* tile = screenItem(port);
    return tile ? outPortOfItem(tile) : nullptr;
}
