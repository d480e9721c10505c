#ifndef CSCREENITEM_H
#define CSCREENITEM_H

#include <QColor>
#include <QGraphicsItem>
#include <QObject>

class CSaveOutputProgramChild;

// One output screen of the wall: paints its output record's colour, name and
// number and the name of the input routed to it.
class CScreenItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    explicit CScreenItem(QObject* parent = nullptr);
    ~CScreenItem() override;

    void init();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Name of the input routed to this output; empty when none or its card is absent.
    QString routedInputName() const;
    // Input on an output for the current switch type.
    int routedInputByType(int port) const;
    // Side of the smallest square grid holding n tiles.
    int gridSideFor(int n) const;

    // The routing request of a drop or a double-click.
    void switchInputToScreens();
    void switchToSelectedItems(int type, int input);
    void switchToItem(int type, int input);
    void switchToLinkedItems(int type, int input, const QList<CSaveOutputProgramChild*>& partitions);
    // One switch command over both links, serial first.
    void sendSwitchByType(int type, int input, QList<int> outputs);

    int m_nPort = 0;
    QColor m_color;
    bool m_bDoubleClick = false;
    QString m_strName;

private slots:
    void sl_inputDoubleClicked();

protected:
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
};

#endif
