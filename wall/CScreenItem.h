#ifndef CSCREENITEM_H
#define CSCREENITEM_H

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QGraphicsItem>
#include <QObject>
#include <QStaticText>
#include <QVector>

#include "project/CDropTargets.h"
#include "wall/CScreenScene.h"

class CSaveOutputProgramChild;

// One output screen of the wall: paints its output record's colour, name and
// number and the name of the input routed to it.
class CScreenItem : public QObject, public QGraphicsItem, public CScreenScene::OpaqueItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    explicit CScreenItem(QObject* parent = nullptr);
    ~CScreenItem() override;

    void init();
    // The tile's bounds are about to change (its record's size): the scene's
    // index is told while the old ones still hold.
    void aboutToResize() { prepareGeometryChange(); }
    // A tile that stays for another output starts as a new one would:
    // unselected, without focus, with its first flags.
    void takeNewOutput();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Inside the frame, filled with the tile's colour when that is opaque.
    QRect opaqueRect() const override;

    // Name of the input routed to this output; empty when none or its card is absent.
    QString routedInputName() const;
    // Asks for a repaint at the wall's next frame (CScreenScene::repaintInFrame)
    // when the routed input's name differs from the one last painted (or
    // nothing was painted yet).
    void updateRoutedInput();
    // The routed input's name as the last paint drew it.
    QString paintedInputName() const { return m_inputText.text; }
    // Input on an output for the current switch type.
    int routedInputByType(int port) const;
    // Side of the smallest square grid holding n tiles.
    int gridSideFor(int n) const;

    // The routing request of a drop or a double-click: the outputs come
    // from CDropTargets::outputsOf.
    void switchInputToScreens();
    // The same rule with one select mode or partition list: select all; no
    // partitions; these partitions.
    void switchToSelectedItems(int type, int input);
    void switchToItem(int type, int input);
    void switchToLinkedItems(int type, int input, const QList<CSaveOutputProgramChild*>& partitions);
    // One switch command over both links, serial first.
    void sendSwitchByType(int type, int input, QList<int> outputs);

    int m_nPort = 0;
    QColor m_color;
    bool m_bDoubleClick = false;
    QString m_strName;

    // The input tree's double-click (relayed by the wall): routes its current
    // input as a drop on this tile would, with the double-click's targets.
    void sl_inputDoubleClicked();

private:
    // The tile, the double-click flag and the wall's selection as the drop's
    // select modes need them; false without a wall scene.
    bool dropOnWall(CDropTargets::Drop* drop) const;
    // A text laid out once and drawn until the text or the font changes.
    struct LaidOutText
    {
        QString text;
        QStaticText staticText;
        bool valid = false;
        bool simple = true;  // one line, no tabs: drawn from staticText
        int advance = 0;     // horizontal advance in the font
        qreal width = 0;     // laid-out width
    };
    const LaidOutText& laidOut(LaidOutText& cache, const QString& text);
    // Draws the text aligned in rect, as QPainter::drawText(rect, flags) does.
    void drawLaidOut(QPainter* painter, const QRect& rect, int flags, const LaidOutText& text) const;

    QFont m_paintFont;
    QString m_strPaintFontKey;  // m_paintFont.key(), taken when the font changes
    int m_nFontHeight = 0;
    qreal m_dLineHeight = 0;
    bool m_bFontValid = false;
    LaidOutText m_nameText;
    LaidOutText m_numberText;
    LaidOutText m_inputText;
    int m_nPaintedNumber = -1;
    QBrush m_fillBrush {Qt::NoBrush};
    // The name as the band shows it: one line, elided to the band's width.
    struct
    {
        QString source;
        int width = -1;
        int fontGeneration = -1;
        QString shown;
    } m_bandName;
    const QString& bandName(const QString& name, int width);
    // Where one paint puts the tile's texts.
    struct Face
    {
        QRect inner;  // inside the frame
        QRect band;
        QRect numberRect;
        QRect inputRect;
        QRect inputBox;
        QColor fill;
        bool selected = false;
        QColor mark;       // the selection ring, when selected
        const LaidOutText* name = nullptr;
        const LaidOutText* input = nullptr;
    };
    // One text alone, white on transparent, kept until the text, where it
    // stands or the font changes; the fill under it plays no part.
    struct TextPicture
    {
        QString text;
        QRect area;
        int fontGeneration = -1;
        QImage image;
    };
    // Where a text of drawLaidOut() can put pixels.
    QRect laidOutBounds(const QRect& rect, int flags, const LaidOutText& text) const;
    // The texts and the input's box, as the painter lays them out.
    void drawFace(QPainter* painter, const Face& face) const;
    // The fill, the band, the selection ring and the frame.
    static void drawPlainBack(QPainter* painter, const Face& face, int w, int h);
    // The texts from their pictures; false when a text leaves the tile.
    bool drawCachedTexts(QPainter* painter, const Face& face, int w, int h);
    const QImage& pictureOf(TextPicture& picture, const QRect& area, const QRect& rect, int flags,
                            const LaidOutText& text);
    TextPicture m_pictures[3];  // name, number, input
    int m_nFontGeneration = 0;

protected:
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
};

#endif
