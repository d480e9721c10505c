// The output wall and its tiles: grid, numbering, zoom, scrolling, painting,
// and the device's reports applied to them end to end.
#include "CDeviceSimulator.h"
#include "panels/CDlgKeyboard.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "link/CLinkEvents.h"
#include "link/CLinks.h"
#include "link/CMacCodeKorvaNex.h"
#include "mainwindow/CMainWindow.h"
#include "project/CCombineCase.h"
#include "project/CModeStore.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/CReplyApplier.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClient.h"
#include "mainwindow/CViewWiring.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {

// A shown wall of 32 tiles (1600 x 400) in a view wider and taller than it,
// with a main window for the select-all and select-none modes; devicePorts,
// when given, is the device's port count.
struct PressWall
{
    // Declared ahead of the wall, so it is built first and destroyed last. The destructor body
    // clears g_mainWindow before either member goes, so nothing torn down after that can reach the
    // window through the global.
    CMainWindow window;
    Wall wall;

    // Publishes the window through the global before the view is shown, then waits for exposure,
    // because the presses sent later need a viewport with its final size and scroll position. 1800
    // x 600 against a wall of 1600 x 400 leaves 200 pixels of background on the right, where at(0)
    // points.
    explicit PressWall(int devicePorts = 0) : wall(32, devicePorts)
    {
        g_mainWindow = &window;
        wall.view->resize(1800, 600);
        wall.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(wall.view.get()));
    }
    ~PressWall() { g_mainWindow = nullptr; }

    CScreenView& view() const { return *wall.view; }
    // The centre of a tile in the viewport; 0 gives the background right of the tiles.
    QPoint at(int port) const
    {
        // Tile centres are taken from the scene and mapped through the view, so they stay right at
        // any zoom or scroll. In the grid of 8 columns tile 1 has its centre at scene (100, 50)
        // and tile 10 at (300, 150).
        const QPointF scenePos = port ? wall.tile(port)->sceneBoundingRect().center() : QPointF(1700, 200);
        return view().mapFromScene(scenePos);
    }
    // Adds to the selection: setSelected on an item leaves the other items as they are, so a test
    // that wants exactly these ports clears the selection first.
    void select(const QList<int>& ports) const
    {
        for (int port : ports)
            wall.tile(port)->setSelected(true);
    }
    // Reads the selection straight from the scene. The scene gives its selected items in no
    // promised order, so the ports are sorted and can be compared with an ascending list. The cast
    // relies on the wall's scene holding CScreenItem objects only.
    QList<int> selected() const
    {
        QList<int> ports;
        for (QGraphicsItem* item : view().m_pScene->selectedItems())
            ports << static_cast<CScreenItem*>(item)->m_nPort;
        std::sort(ports.begin(), ports.end());
        return ports;
    }
    // A mouse move with the left button held, as the viewport gets it.
    void dragTo(QPoint pos) const
    {
        // A move event names no button of its own; the held button belongs in the buttons
        // argument. With NoButton in both places the view would take it for a hover and stretch no
        // rubber band.
        QMouseEvent move(QEvent::MouseMove, pos, view().viewport()->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &move);
    }
};

// The ascending list 1 to n, in the same order as PressWall::selected() returns its ports, so the
// two compare directly. For n = 0 it is empty.
QList<int> allPorts(int n)
{
    QList<int> ports;
    for (int port = 1; port <= n; ++port)
        ports << port;
    return ports;
}

// QIcon has no comparison of its own, so two icons are compared by their pixels at one fixed size.
// The conversion to one format matters because images of different formats do not compare equal.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Paints the tile without a view into an image of the default tile size and returns one pixel of
// it. The selection has to be passed in the style option by hand, as the view does it in a normal
// paint. The call also has the tile's paint refresh its m_color from its record, which some tests
// check afterwards.
QColor pixelOf(CScreenItem* tile, QPoint at)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    if (tile->isSelected())
        option.state |= QStyle::State_Selected;
    tile->paint(&painter, &option, nullptr);
    painter.end();
    return image.pixelColor(at);
}

// WCAG contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is made linear, then weighted. The weights add up to 1, so
    // white gives 1 and black 0, and their contrast is (1 + 0.05) / (0 + 0.05) = 21.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            // Channels come as 0 to 255 and are brought to 0 to 1 first. Values up to 10 take the
            // straight part of the curve, since 10 / 255 is 0.0392; from 11 on the power applies.
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top whatever the order of the arguments, so the result is
    // symmetric and is 1 for equal colours.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// A tile drawn the way its paint is described, text layout and all, for
// comparing the real paint with it pixel for pixel: the name on one line
// within the band, a selected tile ringed in white or black, whichever
// stands out more from its fill.
// An image for a tile, at that device pixel ratio.
QImage tileImage(const COutPutPort& rec, int ratio)
{
    // Four pixels more than the tile each way leave room for the half of the 3-pixel frame that
    // falls outside the right and bottom edges. A tile of 200 x 100 at ratio 2 gives an image of
    // 408 x 208.
    QImage image((int(rec.m_dWidth) + 4) * ratio, (int(rec.m_dHeight) + 4) * ratio, QImage::Format_ARGB32);
    // With the ratio set, a painter on the image keeps using the tile's own coordinates and Qt
    // scales them, so the drawing code is the same for each ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The expected picture, built in the order in which the layers lie: fill and frame, name band,
// selection ring, name, port number, box behind the input, input. The order counts because the
// band and the box are translucent and darken what is already there. Both pictures must come from
// the same record, or their sizes differ.
QImage referenceTile(const COutPutPort& rec, const QString& input, bool selected, int ratio = 1, int opacity = 100)
{
    QImage image = tileImage(rec, ratio);
    QPainter painter(&image);
    painter.setOpacity(opacity / 100.0);
    // lighter(150) multiplies the HSV value by 1.5. Where that passes the maximum, as with the
    // default blue's 180 * 1.5 = 270, Qt lowers the saturation instead. Black has value 0 and
    // stays black, so the lighter fill alone cannot show that a black tile is selected.
    const QColor fill = selected ? rec.m_color.lighter(150) : rec.m_color;
    const QRect r = QRectF(0, 0, rec.m_dWidth, rec.m_dHeight).toRect();
    const int w = r.width();
    const int h = r.height();
    const QFontMetrics metrics(rec.m_font);
    const int fh = metrics.height();
    // The pen is centred on the rectangle's edge, and a QRect outline runs one pixel past its
    // width. For a width of 200 the left stroke covers x = -1 to 1 and the right one 199 to 201.
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(fill, Qt::SolidPattern));
    painter.drawRect(r);
    // Without a pen the band fills exactly w by fh + 4 pixels along the bottom; with one it would
    // grow by the outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 100));
    painter.drawRect(QRect(0, h - fh - 4, w, fh + 4));
    if (selected) {
        // White wins a tie. The choice is made against the fill that is drawn, which for a
        // selected tile is the lighter colour and not the record's.
        const QColor mark = contrast(fill, Qt::white) >= contrast(fill, Qt::black) ? Qt::white : Qt::black;
        // For a tile of 200 x 100 this covers x = 3 to 197 and y = 3 to 97. Refilling the inside
        // from 6 to 194 and 6 to 94 leaves a ring 3 pixels wide, with a line of fill one pixel
        // wide between it and the black frame.
        const QRect ring(3, 3, w - 5, h - 5);
        painter.fillRect(ring, mark);
        painter.fillRect(ring.adjusted(3, 3, -3, -3), fill);
        // The refill above has wiped the band inside the ring, so the band is laid again, clipped
        // to that inside. Drawn over its full area it would darken the ring and the strip outside
        // it a second time.
        painter.fillRect(ring.adjusted(3, 3, -3, -3) & QRect(0, h - fh - 4, w, fh + 4), QColor(0, 0, 0, 100));
    }
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setFont(rec.m_font);
    // A carriage return with line feed is replaced as a pair before the single line feed. The
    // other way round, "Up\r\nDown" would keep its carriage return and not become "Up Down".
    QString name = rec.m_strName;
    name.replace(QLatin1String("\r\n"), QLatin1String(" "));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Elided only after the breaks are gone, since the width must be measured on the one line that
    // is drawn. The ellipsis goes at the end, so the start of a long name stays readable.
    name = metrics.elidedText(name, Qt::ElideRight, w);
    painter.drawText(QRect(0, h - fh - 4, w, fh + 4), Qt::AlignCenter, name);
    // A QRect made from two points includes both of them: (2, 2) to (w + 1, fh + 7) is w wide and
    // fh + 6 high. A record with port 0 gets no number.
    painter.drawText(QRect(QPoint(2, 2), QPoint(w + 1, fh + 7)), Qt::AlignLeft | Qt::AlignTop,
                     rec.m_nPort ? QString::number(rec.m_nPort) : QString());
    // The box is as wide as the input's text, so with nothing routed it has width 0 and leaves no
    // mark.
    const int tw = metrics.horizontalAdvance(input);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 80));
    // Both widths are halved on their own, in whole numbers. For w = 200 and tw = 41 that gives
    // 100 - 20 = 80, where (200 - 41) / 2 would give 79, and one pixel is enough to make the
    // comparison fail.
    painter.drawRect(QRect(w / 2 - tw / 2, h / 2 - fh / 2 - 10, tw, fh));
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - fh - 5)), Qt::AlignCenter, input);
    return image;
}

// The real counterpart of referenceTile: same image size, ratio and opacity, but the tile's own
// paint. The record is used only for the size of the image; the tile finds its data itself.
QImage paintedTile(CScreenItem* tile, const COutPutPort& rec, int ratio = 1, int opacity = 100)
{
    QImage image = tileImage(rec, ratio);
    QPainter painter(&image);
    painter.setOpacity(opacity / 100.0);
    QStyleOptionGraphicsItem option;
    if (tile->isSelected())
        option.state |= QStyle::State_Selected;
    tile->paint(&painter, &option, nullptr);
    return image;
}

// Records the regions the viewport paints, and how many paints cover the
// watched rectangle.
struct PaintRecorder : QObject
{
    // Adds up over all paints until a test clears it, so it tells what was painted since then and
    // not in which paint.
    QRegion painted;
    int paints = 0;
    // In viewport coordinates. While it is empty no region intersects it and watchedPaints stays
    // 0, so a test that only needs the regions can leave it unset.
    QRect watched;
    int watchedPaints = 0;
    // Meant to be installed on a view's viewport, which is the widget that gets the paint events
    // of the scene.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The region and not its bounding rectangle: two repainted tiles far apart would
            // otherwise seem to cover the tiles between them.
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted += region;
            ++paints;
            if (region.intersects(watched))
                ++watchedPaints;
        }
        // False passes the event on, so the viewport still paints and the recorder changes nothing
        // that it measures.
        return false;
    }
};

// The timer of a wall or strip scene's next frame.
QTimer* frameTimerOf(QGraphicsScene* scene)
{
    // The timer is found by its object name. The result is null without a scene or without such a
    // child, which is why callers verify it before use.
    return scene ? scene->findChild<QTimer*>(QStringLiteral("frame")) : nullptr;
}

// Delivers what is posted, as turns of the event loop do, but runs no timer.
void sendPostedOnly()
{
    // Several passes give calls that are queued while an earlier one is handled their turn as
    // well. Timeouts are not posted events, so a test can deliver all queued calls and still be
    // sure that no frame has come between.
    for (int k = 0; k < 4; ++k)
        QCoreApplication::sendPostedEvents();
}

} // namespace

// Most tests stand on their own wall or strip, but the managers, settings and port count are
// globals that live on from test to test. A test that changes them therefore puts them back, and
// one that lends them a local object takes it out again before the object dies. QtTest pairs a
// slot with the data function of the same name plus _data.
class TestWall : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once, before the first test. The texts loaded here are the ones that uiText
    // gives to the expectations, so a test that alters them loads them again.
    void initTestCase()
    {
        loadShippedLanguage();
        registerMacCodes();
        linksToModels();
    }

    // 8 and 16 ports stand in 4 columns, the other counts in 8. Only full rows get tiles: 20 ports
    // make 20 / 8 = 2 rows and the last four ports have no tile, and 4 ports make no row at all.
    void grid_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("8") << 8 << 2 << 4;
        QTest::newRow("16") << 16 << 4 << 4;
        QTest::newRow("32") << 32 << 4 << 8;
        QTest::newRow("72") << 72 << 9 << 8;
        QTest::newRow("144") << 144 << 18 << 8;
        QTest::newRow("288") << 288 << 36 << 8;
        QTest::newRow("20: full rows of 8 only") << 20 << 2 << 8;
        QTest::newRow("4: no tile") << 4 << 0 << 8;
    }

    // Checks one wall from several sides: the view's own numbers, the scene's items, the record of
    // each tile and the list of wall ports must all describe the same grid.
    void grid()
    {
        QFETCH(int, ports);
        QFETCH(int, rows);
        QFETCH(int, columns);
        Wall wall(ports);
        CScreenView& v = *wall.view;
        QCOMPARE(v.m_nRows, rows);
        QCOMPARE(v.m_nColumns, columns);
        QCOMPARE(v.m_pScene->items().size(), rows * columns);
        QCOMPARE(g_outPutMgr->m_pScene, v.m_pScene);
        QCOMPARE(v.m_dWallWidth, columns * 200.0);
        QCOMPARE(v.m_dWallHeight, rows * 100.0);
        QCOMPARE(v.m_nZoom, 150);
        QCOMPARE(v.dragMode(), QGraphicsView::RubberBandDrag);
        QList<int> expectedPorts;
        const QString prefix = uiText("/center_video");
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                // Ports count along the rows from 1. In 8 columns the third tile of the second row
                // is 1 * 8 + 2 + 1 = 11, at (400, 100).
                const int port = i * columns + j + 1;
                expectedPorts << port;
                CScreenItem* tile = wall.tile(port);
                QVERIFY2(tile, qPrintable(QStringLiteral("no tile %1").arg(port)));
                QCOMPARE(tile->pos(), QPointF(j * 200, i * 100));
                // The record is reached by the item and by the port, and both ways must lead to
                // the same object; otherwise a change made through one would not show through the
                // other.
                const COutPutPort* rec = g_outPutMgr->outPortOfItem(tile);
                QVERIFY(rec);
                QCOMPARE(g_outPutMgr->outPort(port), rec);
                QCOMPARE(rec->m_strName, prefix + QString::number(port));
                QCOMPARE(tile->m_strName, rec->m_strName);
                QCOMPARE(rec->m_nGridRows, rows);
                QCOMPARE(rec->m_nGridCols, columns);
                QCOMPARE(QSizeF(rec->m_dWidth, rec->m_dHeight), QSizeF(200, 100));
                QCOMPARE(rec->m_color, QColor(0, 100, 180));
            }
        }
        QCOMPARE(g_saveOutputProgramMgr->m_wallPorts, expectedPorts);
        // The first port past the grid has no tile. For 20 ports that is port 17, which the device
        // has but the wall does not show.
        QCOMPARE(wall.tile(rows * columns + 1), nullptr);
        // In ascending stacking order the scene lists the tiles by port.
        const QList<QGraphicsItem*> ascending = v.m_pScene->items(Qt::AscendingOrder);
        for (int k = 0; k < ascending.size(); ++k)
            QCOMPARE(static_cast<CScreenItem*>(ascending[k])->m_nPort, k + 1);
    }

    // Tiles take the text when the wall is built, so each setting gets a wall of its own, and the
    // inner blocks end one wall before the next begins. A missing setting gives an empty prefix,
    // leaving just the number.
    void labelsFollowTheUiText()
    {
        g_settings->setValue(g_language + "/center_video", "OUT");
        {
            Wall wall(32);
            QCOMPARE(g_outPutMgr->outPort(12)->m_strName, QStringLiteral("OUT12"));
            QCOMPARE(wall.tile(11)->pos(), QPointF(2 * 200, 1 * 100));  // second row, third column
        }
        g_settings->remove(g_language + "/center_video");
        {
            Wall bare(8);
            QCOMPARE(g_outPutMgr->outPort(7)->m_strName, QStringLiteral("7"));
        }
        // Puts the removed text back for the tests that follow, which read it from the same
        // settings.
        loadShippedLanguage();
    }

    // One step of the wheel changes the zoom by 6: three forward make 150 + 18 = 168, two back 150
    // - 12 = 138. 297 + 6 would be 303 and stops at 300; 100 - 6 stops at 100.
    void zoomByWheel_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("steps");  // signed: forward or back
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("zoom");
        QTest::newRow("three forward with control") << 150 << 3 << int(Qt::ControlModifier) << 168;
        QTest::newRow("forward with shift") << 150 << 1 << int(Qt::ShiftModifier) << 156;
        QTest::newRow("back with control") << 150 << -2 << int(Qt::ControlModifier) << 138;
        QTest::newRow("clamped at 300") << 300 << 1 << int(Qt::ControlModifier) << 300;
        QTest::newRow("clamped at 100") << 100 << -1 << int(Qt::ControlModifier) << 100;
        QTest::newRow("near the top") << 297 << 1 << int(Qt::ControlModifier) << 300;
        QTest::newRow("no modifier") << 150 << 3 << int(Qt::NoModifier) << 150;
    }

    void zoomByWheel()
    {
        QFETCH(int, start);
        QFETCH(int, steps);
        QFETCH(int, modifiers);
        QFETCH(int, zoom);
        Wall wall(32);
        // Setting the field alone does not touch the view's transform; applyZoom brings the two
        // together, so each row starts from a consistent view.
        wall.view->m_nZoom = start;
        wall.view->applyZoom();
        // 120 is the angle delta of one notch, and each notch is sent as an event of its own, so
        // the limits are applied per step.
        for (int i = 0; i < qAbs(steps); ++i)
            sendWheel(wall.view->viewport(), steps > 0 ? 120 : -120, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(wall.view->m_nZoom, zoom);
        // Every 50 of zoom doubles the scale and 150 is scale 1. Zoom 168 gives 2 to the power of
        // 18 / 50, about 1.28. Both axes must carry the same factor, or the tiles would be
        // distorted.
        const double factor = std::pow(2.0, (zoom - 150) / 50.0);
        QVERIFY(qFuzzyCompare(wall.view->transform().m11(), factor));
        QVERIFY(qFuzzyCompare(wall.view->transform().m22(), factor));
    }

    // A modified wheel zooms about the pointer and scrolls nothing else: on
    // a tall wall the scene point under the pointer stays where it was.
    void modifiedWheelOnlyZooms_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("zoom");
        QTest::newRow("control, out") << -3 << int(Qt::ControlModifier) << 132;
        QTest::newRow("control, in") << 3 << int(Qt::ControlModifier) << 168;
        QTest::newRow("shift, out") << -2 << int(Qt::ShiftModifier) << 138;
    }

    // 288 ports make a wall of 1600 x 3600 in a view of 800 x 500. Scrolled to its middle there is
    // room to move on each side, so keeping the point under the pointer is not cut short by the
    // end of a bar.
    void modifiedWheelOnlyZooms()
    {
        QFETCH(int, steps);
        QFETCH(int, modifiers);
        QFETCH(int, zoom);
        Wall wall(288);
        CScreenView& v = *wall.view;
        v.resize(800, 500);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.verticalScrollBar()->setValue(1000);
        v.horizontalScrollBar()->setValue(300);
        const QPoint pointer(300, 200);
        const QPointF anchor = v.mapToScene(pointer);
        for (int i = 0; i < qAbs(steps); ++i) {
            sendWheel(v.viewport(), steps > 0 ? 120 : -120, Qt::KeyboardModifiers(modifiers), pointer);
            // Events that the view queues during a step are handled before the next one, as they
            // would be between two notches of a real wheel.
            QCoreApplication::processEvents();
        }
        QCOMPARE(v.m_nZoom, zoom);
        const QPointF under = v.mapToScene(pointer);
        // Scroll bars hold whole pixels, so the point cannot be kept exactly. At zoom 132 the
        // scale is about 0.78 and one pixel is about 1.3 scene units, hence the tolerance of 2.
        QVERIFY2(qAbs(under.x() - anchor.x()) < 2 && qAbs(under.y() - anchor.y()) < 2,
                 qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                                .arg(anchor.x()).arg(anchor.y()).arg(under.x()).arg(under.y())));
        // A bar at its end could have clipped the movement, and the check above would then say
        // little about the anchor.
        QVERIFY(v.verticalScrollBar()->value() < v.verticalScrollBar()->maximum());

        // Without a modifier the wheel scrolls and the zoom stays.
        const int before = v.verticalScrollBar()->value();
        sendWheel(v.viewport(), -120, Qt::NoModifier, pointer);
        QCOMPARE(v.m_nZoom, zoom);
        QVERIFY(v.verticalScrollBar()->value() > before);
    }

    // A drag from outside the program's trees (text out of an editor, items
    // of another application's view) is refused by the wall and the strip
    // alike, so that a source that deletes on a move keeps its data.
    void foreignDragRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("text from an editor") << "text/plain";
        QTest::newRow("items of another application") << "application/x-qabstractitemmodeldatalist";
    }

    // Output 1 is routed before the drags, so a drop that slipped through would show as a changed
    // route at the end and not only as an accepted event.
    void foreignDragRefused()
    {
        QFETCH(QString, format);
        Strip strip(16);
        strip.wall->resize(800, 400);
        strip.view->resize(800, 125);
        strip.wall->show();
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.wall.get()));
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        RoutingFixture::route(5, 1);
        QMimeData mime;
        mime.setData(format, "In 3");
        // Both actions are offered, so the refusal cannot come from the source allowing too
        // little.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        for (QGraphicsView* view : {static_cast<QGraphicsView*>(strip.wall.get()),
                                    static_cast<QGraphicsView*>(strip.view.get())}) {
            // The strip's windows are numbered after the 16 outputs, so 17 is its first.
            QGraphicsItem* target = view == strip.wall.get()
                                        ? static_cast<QGraphicsItem*>(g_outPutMgr->screenItem(1))
                                        : static_cast<QGraphicsItem*>(strip.window(17));
            const QPoint at = view->mapFromScene(target->sceneBoundingRect().center());
            // Enter, move and drop are each sent straight to the viewport and each checked. A real
            // drag would end at the refused enter; sent by hand, the later two show that their own
            // handlers refuse as well.
            QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &enter);
            QVERIFY(!enter.isAccepted());
            QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            QVERIFY(!move.isAccepted());
            QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &drop);
            QVERIFY(!drop.isAccepted());  // the source sees no action
        }
        QCOMPARE(g_outPutMgr->inputOfOutput(1), 5);
    }

    // zoomScale follows m_nZoom at once, without applyZoom: 300 is (300 - 150) / 50 = 3 doublings,
    // so 8.
    void zoomScaleAndSteps()
    {
        Wall wall(16);
        CScreenView& v = *wall.view;
        const QList<QPair<int, double>> scales = {{100, 0.5}, {150, 1}, {200, 2}, {300, 8}};
        for (const auto& s : scales) {
            v.m_nZoom = s.first;
            QVERIFY(qFuzzyCompare(v.zoomScale(), s.second));
        }
        v.m_nZoom = 150;
        // The steps are clamped like the wheel: 150 + 200 ends at 300, and 300 - 500 ends at 100.
        // Unlike a bare change of the field they also apply the new scale to the view.
        v.zoomIn(200);
        QCOMPARE(v.m_nZoom, 300);
        v.zoomOut(500);
        QCOMPARE(v.m_nZoom, 100);
        QVERIFY(qFuzzyCompare(v.transform().m11(), 0.5));
        QVERIFY(qFuzzyCompare(v.m_dScale, 1.0));  // zoom leaves the grid scale alone
    }

    // Where the view is no wider than the wall, the maximum is wall minus view plus 18: 1600 -
    // 1000 + 18 = 618, and 18 at equal width. A wider view needs no scrolling, so the maximum is 0
    // and the scene is widened to the view.
    void scrollRanges_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("sceneWidth");
        QTest::newRow("1000 wide") << 1000 << 1000 << 618 << 1600;
        QTest::newRow("2000 wide") << 2000 << 2000 << 0 << 2000;
        QTest::newRow("1600 wide") << 1600 << 1600 << 18 << 1600;
    }

    void scrollRanges()
    {
        QFETCH(int, width);
        QFETCH(int, pageStep);
        QFETCH(int, maximum);
        QFETCH(int, sceneWidth);
        Wall wall(32);  // 8 columns, 4 rows: 1600 x 400
        CScreenView& v = *wall.view;
        v.resize(width, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // The new size arrives with a resize event, so it is waited for before the ranges are set;
        // set earlier, they would be computed for the old width.
        QTRY_COMPARE(v.m_viewRect.width(), width);
        // The graphics view recalculates its bars on its own afterwards; the
        // wall's ranges are those set at the moment of the call.
        v.updateScrollRange(v.m_dWallWidth, v.m_dWallHeight);
        QCOMPARE(v.m_viewRect.width(), width);
        QCOMPARE(v.horizontalScrollBar()->pageStep(), pageStep);
        QCOMPARE(v.horizontalScrollBar()->minimum(), 0);
        QCOMPARE(v.horizontalScrollBar()->maximum(), maximum);
        QCOMPARE(v.horizontalScrollBar()->value(), 0);
        QCOMPARE(v.verticalScrollBar()->pageStep(), 300);
        QCOMPARE(v.verticalScrollBar()->maximum(), 400 - 300 + 18);
        QCOMPARE(int(v.m_pScene->sceneRect().width()), sceneWidth);
        QCOMPARE(v.m_pScene->backgroundBrush().color(), QColor(239, 248, 254));
        QCOMPARE(v.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(v.verticalScrollBar()->contextMenuPolicy(), Qt::NoContextMenu);
    }

    // At any zoom the scroll bars reach the whole wall: after a resize, a
    // new layout of rows and columns or a mode's wall, scrolled to the end,
    // the far corner of the last tile is in view, and the bars stop there.
    void scrollBarsReachTheLastTile_data()
    {
        QTest::addColumn<QString>("how");
        // One step is 6, so 25 steps up make exactly 150 + 150 = 300, while 9 steps down would
        // reach 96 and are held at 100.
        QTest::addColumn<int>("wheelSteps");  // Control+wheel from 150: 25 up is 300, 9 down is 100
        for (const char* how : {"resize", "rows and columns", "mode"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 at zoom 300").arg(how))) << QString(how) << 25;
            QTest::newRow(qPrintable(QStringLiteral("%1 at zoom 100").arg(how))) << QString(how) << -9;
        }
    }

    // Reaches the last tile after three ways of changing the geometry, each at both ends of the
    // zoom. The zoom is set first, so each change has to compute its ranges for a scaled wall:
    // 1600 x 400 is 12800 x 3200 pixels at zoom 300 and 800 x 200 at zoom 100.
    void scrollBarsReachTheLastTile()
    {
        QFETCH(QString, how);
        QFETCH(int, wheelSteps);
        Wall wall(32);  // 4 x 8
        CScreenView& v = *wall.view;
        v.resize(800, 400);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        for (int i = 0; i < qAbs(wheelSteps); ++i)
            sendWheel(v.viewport(), wheelSteps > 0 ? 120 : -120, Qt::ControlModifier);
        const int zoom = v.m_nZoom;
        QCOMPARE(zoom, wheelSteps > 0 ? 300 : 100);

        if (how == QLatin1String("resize")) {
            v.resize(900, 500);
            QTRY_COMPARE(v.m_viewRect.width(), 900);
        } else if (how == QLatin1String("rows and columns")) {
            // The helper fills in the dialog once it is the active modal one. It has to be started
            // before sl_RowCol, because by the time the slot returns the dialog is over and seen()
            // is asked.
            WhenShown<CDlgScrToolBox> answer(activeModal, [](CDlgScrToolBox* d) {
                d->m_pRowEdit->setText(QStringLiteral("8"));
                d->m_pColumnEdit->setText(QStringLiteral("4"));
                d->m_pOkButton->click();
            });
            answer.start();
            v.sl_RowCol();
            QVERIFY(answer.seen());
            QCOMPARE(v.m_nRows, 8);
        } else {
            // A mode's wall of 16 rows of 2 tiles, taller than the grid.
            QList<CModeStore::SceneRow> rows;
            for (int port = 1; port <= 32; ++port) {
                CModeStore::SceneRow r;
                r.port = port;
                r.name = QString::number(port);
                r.rows = 16;
                r.columns = 2;
                r.width = 200;
                r.height = 100;
                // Two tiles to a row: port 32 lands at (31 % 2 * 200, 31 / 2 * 100) = (200, 1500),
                // so the wall is 400 x 1600.
                r.x = (port - 1) % 2 * 200;
                r.y = (port - 1) / 2 * 100;
                rows << r;
            }
            CCombineCase mode;
            // The mode brings a zoom of its own. Handing over the current one keeps the check
            // below valid for this way too.
            v.loadSceneRows(&mode, rows, zoom);
        }
        QCOMPARE(v.m_nZoom, zoom);

        QScrollBar* across = v.horizontalScrollBar();
        QScrollBar* down = v.verticalScrollBar();
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        const COutPutPort* last = g_outPutMgr->outPort(32);
        QVERIFY(last);
        // Taken from the record of port 32, which holds in all three layouts because port 32 is
        // the last tile in each. In the mode's wall the corner is (400, 1600).
        const QPoint corner = v.mapFromScene(QPointF(last->m_dX + last->m_dWidth, last->m_dY + last->m_dHeight));
        const QRect inView = v.viewport()->rect();
        // right() and bottom() name the last pixel inside, while the corner is the edge just after
        // it, hence the 1.
        QVERIFY2(corner.x() <= inView.right() + 1 && corner.y() <= inView.bottom() + 1,
                 qPrintable(QStringLiteral("corner at (%1, %2) in a viewport of %3 x %4")
                                .arg(corner.x()).arg(corner.y()).arg(inView.width()).arg(inView.height())));
        // Not far past it either: a bar that can move ends near the wall's edge.
        QVERIFY2(across->maximum() == 0 || corner.x() > inView.right() - 40, qPrintable(QString::number(corner.x())));
        QVERIFY2(down->maximum() == 0 || corner.y() > inView.bottom() - 40, qPrintable(QString::number(corner.y())));
    }

    // 8 columns of 200 by 36 rows of 100. The items' bounding rectangle comes to the same size
    // because a tile's bounding rectangle leaves out the part of the frame drawn over its edge.
    void wall288Size()
    {
        Wall wall(288);
        QCOMPARE(QSizeF(wall.view->m_dWallWidth, wall.view->m_dWallHeight), QSizeF(1600, 3600));
        QCOMPARE(wall.view->m_pScene->itemsBoundingRect().size(), QSizeF(1600, 3600));
    }

    // Only Control+A with no further modifier selects; with Shift as well it does nothing.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selects");
        QTest::newRow("control A") << int(Qt::Key_A) << int(Qt::ControlModifier) << true;
        QTest::newRow("control shift A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("plain A") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
        QTest::newRow("arrow") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selects);
        Wall wall(16);
        // Qt does not select a disabled item, so Control+A takes 15 of the 16 tiles.
        wall.tile(3)->setEnabled(false);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // Sent to the view itself, which is where key events go, and not to the viewport as the
        // mouse events are.
        QApplication::sendEvent(wall.view.get(), &press);
        QCOMPARE(wall.view->m_pScene->selectedItems().size(), selects ? 15 : 0);
        QVERIFY(!wall.tile(3)->isSelected());
        QCOMPARE(wall.view->verticalScrollBar()->value(), 0);
    }

    // Removing the tiles must also drop every way to reach them: the scene, the view's own list,
    // the item by port and the record by port. What is left over would point to deleted items.
    void deleteAll()
    {
        Wall wall(16);
        RoutingFixture::route(4, 2);
        g_outPutMgr->m_outCardTypes = {1, 1};
        wall.view->sl_DelAllScr();
        QVERIFY(wall.view->m_pScene->items().isEmpty());
        QVERIFY(g_saveOutputProgramMgr->m_wallPorts.isEmpty());
        QVERIFY(wall.view->m_items.isEmpty());
        QCOMPARE(g_outPutMgr->screenItem(2), nullptr);
        QCOMPARE(g_outPutMgr->outPort(2), nullptr);
        // The routing and the card list are the device's: they stay.
        QCOMPARE(g_outPutMgr->inputOfOutput(2), 4);
        QCOMPARE(g_outPutMgr->m_outCardTypes, QList<int>({1, 1}));
        QCOMPARE(wall.view->m_nRows, 4);
        // On an empty scene nothing changes, not even the wall ports.
        g_saveOutputProgramMgr->m_wallPorts = {7};
        wall.view->sl_DelAllScr();
        QCOMPARE(g_saveOutputProgramMgr->m_wallPorts, QList<int>{7});
        g_saveOutputProgramMgr->m_wallPorts.clear();
    }

    // --- presses on the wall ---

    void pressRules_data()
    {
        QTest::addColumn<QList<int>>("before");  // {-1}: every tile, through select all
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("on");        // tile; 0: the background
        QTest::addColumn<int>("disabled");  // a disabled tile, 0: none
        QTest::addColumn<QList<int>>("after");  // {-1}: every tile
        QTest::addColumn<bool>("modesLeft");    // select all and select none no longer checkable

        // Plain int constants, because the columns are declared as int and a row's values must
        // have exactly the type of their column.
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        const int plain = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        const QList<int> none;
        const QList<int> three{3, 4, 11};
        const QList<int> every{-1};
        QTest::newRow("left, nothing selected") << none << L << plain << 5 << 0 << QList<int>{5} << true;
        // The table holds one rule for the modes: a left press leaves them when nothing or every
        // tile is selected, wherever it lands and with or without Control. Middle and right
        // presses keep them, and so does a left press on part of a selection.
        QTest::newRow("left on the background, nothing selected") << none << L << plain << 0 << 0 << none << true;
        QTest::newRow("left, three selected") << three << L << plain << 20 << 0 << QList<int>{20} << false;
        QTest::newRow("left on one of three") << three << L << plain << 4 << 0 << QList<int>{4} << false;
        // On the background a left press keeps a partial selection, but the row for every tile
        // selected below shows it cleared.
        QTest::newRow("left on the background, three selected") << three << L << plain << 0 << 0 << three << false;
        QTest::newRow("left, every tile selected") << every << L << plain << 5 << 0 << QList<int>{5} << true;
        QTest::newRow("left on the background, every tile selected") << every << L << plain << 0 << 0 << none << true;
        QTest::newRow("shift and left") << three << L << shift << 20 << 0 << QList<int>{20} << false;
        // A press on a disabled tile clears the rest without selecting that tile; with Control,
        // further down, it changes nothing.
        QTest::newRow("left on a disabled tile") << three << L << plain << 12 << 12 << none << false;
        QTest::newRow("control and left adds") << three << L << ctrl << 20 << 0 << QList<int>{3, 4, 11, 20} << false;
        QTest::newRow("control and left takes away") << three << L << ctrl << 4 << 0 << QList<int>{3, 11} << false;
        QTest::newRow("control and left, nothing selected") << none << L << ctrl << 5 << 0 << QList<int>{5} << true;
        // With every tile selected Control does not take away just the pressed tile: the whole
        // selection goes.
        QTest::newRow("control and left, every tile selected") << every << L << ctrl << 5 << 0 << none << true;
        QTest::newRow("control and left on a disabled tile") << three << L << ctrl << 12 << 12 << three << false;
        QTest::newRow("middle, three selected") << three << M << plain << 20 << 0 << QList<int>{20} << false;
        QTest::newRow("middle, nothing selected") << none << M << plain << 5 << 0 << QList<int>{5} << false;
        QTest::newRow("control and middle adds") << three << M << ctrl << 20 << 0 << QList<int>{3, 4, 11, 20} << false;
        // Unlike the left button, the middle one with Control only adds, so a tile that is already
        // selected stays so.
        QTest::newRow("control and middle on a selected tile") << three << M << ctrl << 4 << 0 << three << false;
        const QList<int> five{1, 2, 3, 4, 5};
        // A right press inside the selection keeps all of it; one beside it moves the selection to
        // the pressed tile, or adds that tile when Control is held.
        QTest::newRow("right on one of five") << five << R << plain << 3 << 0 << five << false;
        QTest::newRow("right beside a selection") << QList<int>{1, 2} << R << plain << 9 << 0 << QList<int>{9} << false;
        QTest::newRow("control and right beside a selection")
            << QList<int>{1, 2} << R << ctrl << 9 << 0 << QList<int>{1, 2, 9} << false;
        const QList<int> nine{9};
        QTest::newRow("right on the only selected tile") << nine << R << plain << 9 << 0 << nine << false;
        QTest::newRow("right beside one selected tile") << nine << R << plain << 10 << 0 << QList<int>{10} << false;
        QTest::newRow("right, nothing selected") << none << R << plain << 5 << 0 << QList<int>{5} << false;
        QTest::newRow("right on the background") << three << R << plain << 0 << 0 << three << false;
        QTest::newRow("right, every tile selected") << every << R << plain << 5 << 0 << every << false;
    }

    // Real presses on the viewport: the selection they leave, and whether
    // they take the main window out of its select-all and select-none modes.
    void pressRules()
    {
        // Also called by pressPartitionTiles. QFETCH reads the rows of whichever test is running,
        // so both tables need the same column names and types.
        QFETCH(QList<int>, before);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(int, on);
        QFETCH(int, disabled);
        QFETCH(QList<int>, after);
        QFETCH(bool, modesLeft);
        PressWall w;
        if (disabled)
            w.wall.tile(disabled)->setEnabled(false);
        // The starting mode fits the starting selection: select all for the row {-1}, otherwise
        // select none with the listed tiles selected by hand afterwards. The mode must still be
        // checked then, or its loss could not be put down to the press.
        QAction* mode = before == QList<int>{-1} ? w.window.m_pSelectAll : w.window.m_pSelectNone;
        mode->trigger();
        if (before != QList<int>{-1})
            w.select(before);
        QVERIFY(mode->isChecked());
        if (after == QList<int>{-1})
            after = allPorts(32);

        const auto b = Qt::MouseButton(button);
        const auto m = Qt::KeyboardModifiers(modifiers);
        QTest::mousePress(w.view().viewport(), b, m, w.at(on));
        // Compared once after the press and again after the release: the rules act on the press,
        // and letting the button go must not alter the result.
        QCOMPARE(w.selected(), after);
        QTest::mouseRelease(w.view().viewport(), b, m, w.at(on));
        QCOMPARE(w.selected(), after);
        // Leaving the modes makes both actions uncheckable, which also unchecks the current one,
        // so neither of the window's queries holds any more.
        QCOMPARE(mode->isChecked(), !modesLeft);
        QCOMPARE(w.window.m_pSelectAll->isCheckable(), !modesLeft);
        QCOMPARE(w.window.m_pSelectNone->isCheckable(), !modesLeft);
        if (modesLeft)
            QVERIFY(!w.window.isSelectAllChecked() && !w.window.isSelectNoneChecked());
    }

    // Select All selects only the tiles that can be selected: with tiles of
    // an absent card, or a wall of fewer tiles than the device has ports,
    // the first left press still leaves the select modes.
    void pressAfterSelectAllOfFewerTiles_data()
    {
        QTest::addColumn<int>("devicePorts");  // 0: as many as the tiles
        QTest::addColumn<QList<int>>("absent");
        QTest::newRow("an absent card") << 0 << QList<int>{9, 10, 11, 12, 13, 14, 15, 16};
        QTest::newRow("a wall smaller than the device") << 72 << QList<int>();
        QTest::newRow("both") << 72 << QList<int>{25, 26, 27, 28, 29, 30, 31, 32};
    }

    // The number of selected tiles equals neither the tiles nor the ports here. In the last row 24
    // of 32 tiles are selected on a device of 72 ports, and that must still count as everything
    // selected.
    void pressAfterSelectAllOfFewerTiles()
    {
        QFETCH(int, devicePorts);
        QFETCH(QList<int>, absent);
        PressWall w(devicePorts);
        for (int port : absent)
            w.wall.tile(port)->setEnabled(false);
        w.window.m_pSelectAll->trigger();
        QVERIFY(w.window.isSelectAllChecked());
        QCOMPARE(w.selected().size(), 32 - absent.size());
        QTest::mousePress(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(3));
        QTest::mouseRelease(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(3));
        QCOMPARE(w.selected(), QList<int>{3});
        QVERIFY(!w.window.isSelectAllChecked() && !w.window.isSelectNoneChecked());
        QVERIFY(!w.window.m_pSelectAll->isCheckable() && !w.window.m_pSelectNone->isCheckable());
        // The port count is global and outlives the wall, so it is set back from 72 to the number
        // of tiles.
        g_nPorts = 32;
    }

    // The same rules with a partition {3, 4, 11}: pressing its tiles,
    // with and without Control, selects tiles, not the partition.
    void pressPartitionTiles_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("disabled");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<bool>("modesLeft");

        const int L = Qt::LeftButton, R = Qt::RightButton;
        const int plain = Qt::NoModifier, ctrl = Qt::ControlModifier;
        const QList<int> none;
        const QList<int> partition{3, 4, 11};
        // The expected results are those of the same presses without a partition: one tile is
        // selected and its partners 3 and 11 are left alone.
        QTest::newRow("left on a partition's tile") << none << L << plain << 4 << 0 << QList<int>{4} << true;
        QTest::newRow("left on a tile of the selected partition")
            << partition << L << plain << 11 << 0 << QList<int>{11} << false;
        QTest::newRow("control and left on a partition's tile adds")
            << QList<int>{1, 2} << L << ctrl << 4 << 0 << QList<int>{1, 2, 4} << false;
        QTest::newRow("control and left on a tile of the selected partition")
            << partition << L << ctrl << 4 << 0 << QList<int>{3, 11} << false;
        QTest::newRow("right on a tile of the selected partition")
            << partition << R << plain << 11 << 0 << partition << false;
        QTest::newRow("right on a partition's tile beside a selection")
            << QList<int>{1, 2} << R << plain << 3 << 0 << QList<int>{3} << false;
        QTest::newRow("left on a disabled tile of a partition") << partition << L << plain << 3 << 3 << none << false;
    }

    // The partition is a local object lent to the global list by its address, so it must be out of
    // the list before this returns. That holds when a check fails too, since a failed check
    // returns only from pressRules.
    void pressPartitionTiles()
    {
        CSaveOutputProgramChild partition;
        partition.m_outputs = {3, 4, 11};
        g_saveOutputProgramGroup->m_children << &partition;
        pressRules();
        g_saveOutputProgramGroup->m_children.removeOne(&partition);
    }

    // A left press on a tile starts a rubber band there; a press on the
    // background starts none.
    void rubberBand()
    {
        // From the centre of tile 1 at (100, 50) to that of tile 10 at (300, 150) the band touches
        // two tiles in each of two rows: 1 and 2, 9 and 10.
        PressWall w;
        QTest::mousePress(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(1));
        w.dragTo(w.at(10));
        QTest::mouseRelease(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(10));
        QCOMPARE(w.selected(), QList<int>({1, 2, 9, 10}));

        w.view().m_pScene->clearSelection();
        w.select({3, 4, 11});
        QTest::mousePress(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(0));
        w.dragTo(w.at(1));
        // Asked while the button is still down, because the band's rectangle is empty after the
        // release in any case. The three tiles stay selected, as after any left press on the
        // background with part of the wall selected.
        QVERIFY(w.view().rubberBandRect().isNull());
        QTest::mouseRelease(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(1));
        QCOMPARE(w.selected(), QList<int>({3, 4, 11}));
    }

    // A press leaves the modes for the rest of the run: choosing one again
    // still selects every tile or none, but neither is checked any more.
    void modesStayOffAfterAPress()
    {
        // An action that is no longer checkable can still be triggered. That is why select all and
        // select none go on working after the press while neither shows as checked.
        PressWall w;
        w.window.m_pSelectNone->trigger();
        QVERIFY(w.window.isSelectNoneChecked());
        QTest::mouseClick(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(5));
        QVERIFY(!w.window.isSelectNoneChecked());
        QVERIFY(!w.window.m_pSelectNone->isCheckable() && !w.window.m_pSelectAll->isCheckable());
        w.window.m_pSelectAll->trigger();
        QVERIFY(!w.window.isSelectAllChecked() && !w.window.isSelectNoneChecked());
        QCOMPARE(w.selected(), allPorts(32));
        w.window.m_pSelectNone->trigger();
        QVERIFY(!w.window.isSelectAllChecked() && !w.window.isSelectNoneChecked());
        QVERIFY(w.selected().isEmpty());
        QTest::mouseClick(w.view().viewport(), Qt::LeftButton, Qt::NoModifier, w.at(5));
        QCOMPARE(w.selected(), QList<int>{5});
        QVERIFY(!w.window.m_pSelectNone->isCheckable() && !w.window.m_pSelectAll->isCheckable());
    }

    // With two or more tiles, touching means that one of them lies in some partition, and being in
    // one means that a single partition holds them all. With one tile or none the selection counts
    // as touching, and as being in one as soon as a partition exists, even for tile 7, which is in
    // none.
    void selectionAndPartitions_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<QList<int>>>("partitions");
        QTest::addColumn<bool>("touches");
        QTest::addColumn<bool>("inOne");

        const QList<QList<int>> two = {{1, 2}, {3, 4, 5}};
        QTest::newRow("inside one partition") << QList<int>{3, 4} << two << true << true;
        QTest::newRow("across two partitions") << QList<int>{2, 3} << two << true << false;
        QTest::newRow("one inside, one outside") << QList<int>{5, 9} << two << true << false;
        QTest::newRow("outside every partition") << QList<int>{7, 8} << two << false << false;
        QTest::newRow("one tile, partitions exist") << QList<int>{7} << two << true << true;
        QTest::newRow("one tile, no partition") << QList<int>{7} << QList<QList<int>>{} << true << false;
        QTest::newRow("nothing selected") << QList<int>{} << two << true << true;
        QTest::newRow("two tiles, no partition") << QList<int>{1, 2} << QList<QList<int>>{} << false << false;
        // Tile 3 is missing from the first partition, so the search has to go on to the second and
        // not stop at the first one that shares a tile.
        QTest::newRow("the second of overlapping partitions")
            << QList<int>{2, 3} << QList<QList<int>>{{1, 2}, {2, 3}} << true << true;
    }

    void selectionAndPartitions()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<QList<int>>, partitions);
        QFETCH(bool, touches);
        QFETCH(bool, inOne);
        Wall wall(16);
        QList<CSaveOutputProgramChild*> made;
        for (const QList<int>& outputs : partitions) {
            auto* p = new CSaveOutputProgramChild;
            p->m_outputs = outputs;
            made << p;
            g_saveOutputProgramGroup->m_children << p;
        }
        for (int port : selected)
            wall.tile(port)->setSelected(true);

        // selectedPorts gives the ports in the order of the scene's selection, and nothing for
        // fewer than two tiles. With only tile 7 selected the expected list is therefore empty.
        QList<int> inSceneOrder;
        if (selected.size() >= 2)
            for (QGraphicsItem* item : wall.view->m_pScene->selectedItems())
                inSceneOrder << static_cast<CScreenItem*>(item)->m_nPort;
        const QList<int> ports = wall.view->selectedPorts();
        const bool touchesResult = wall.view->selectionTouchesPartition();
        const bool inOneResult = wall.view->selectionInOnePartition();
        // All three results are taken before the list is cleared and the partitions deleted, and
        // compared only afterwards. A failed QCOMPARE returns at once and would otherwise leave
        // pointers to these partitions in the global list.
        g_saveOutputProgramGroup->m_children.clear();
        qDeleteAll(made);

        QCOMPARE(ports, inSceneOrder);
        QCOMPARE(touchesResult, touches);
        QCOMPARE(inOneResult, inOne);
    }

    // --- tiles ---

    void routedInputName_data()
    {
        QTest::addColumn<QList<int>>("cards");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("name");
        // A card serves eight outputs, so output 12 belongs to card (12 - 1) / 8 = 1, the second,
        // and output 20 to the third. Type 0 means no card and hides the name. An output past the
        // end of the reported list is treated as if its card were there.
        QTest::newRow("no cards reported") << QList<int>{} << 12 << 3 << "In 3";
        QTest::newRow("card present") << QList<int>{1, 0, 2} << 5 << 3 << "In 3";
        QTest::newRow("card absent") << QList<int>{1, 0, 2} << 12 << 3 << "";
        QTest::newRow("third card present") << QList<int>{1, 0, 2} << 20 << 3 << "In 3";
        QTest::newRow("beyond the reported cards") << QList<int>{1} << 20 << 3 << "In 3";
        QTest::newRow("input without record") << QList<int>{} << 12 << 30 << "";
        QTest::newRow("no input") << QList<int>{} << 12 << 0 << "";
    }

    void routedInputName()
    {
        QFETCH(QList<int>, cards);
        QFETCH(int, output);
        QFETCH(int, input);
        QFETCH(QString, name);
        Wall wall(32);
        TestInputs inputs(8);
        g_outPutMgr->m_outCardTypes = cards;
        RoutingFixture::route(input, output);
        QCOMPARE(wall.tile(output)->routedInputName(), name);
        // The routing table is not the wall's and outlives it, so the output is cleared for the
        // next row.
        RoutingFixture::route(0, output);
    }

    // Types 1 to 3 read the routed input, 4 and 8 give 0. The call goes to tile 1 but asks about
    // output 2, so the argument decides and not the tile's own port.
    void routedInputByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("input");
        QTest::newRow("audio and video") << 1 << 5;
        QTest::newRow("video") << 2 << 5;
        QTest::newRow("audio") << 3 << 5;
        QTest::newRow("rs232") << 4 << 0;
        QTest::newRow("all") << 8 << 0;
    }

    void routedInputByType()
    {
        QFETCH(int, type);
        QFETCH(int, input);
        Wall wall(8);
        RoutingFixture::route(5, 2);
        g_outPutMgr->m_nSwitchType = type;
        QCOMPARE(wall.tile(1)->routedInputByType(2), input);
    }

    // The side of the smallest square grid with that many cells: 4 fit in 2 x 2, 5 need 3 x 3, and
    // 288 need 17 x 17 = 289. Nothing needs side 0.
    void gridSideFor()
    {
        Wall wall(8);
        const QList<QPair<int, int>> sides = {{0, 0}, {1, 1}, {4, 2}, {5, 3}, {8, 3}, {9, 3}, {10, 4}, {288, 17}};
        for (const auto& s : sides)
            QCOMPARE(wall.tile(1)->gridSideFor(s.first), s.second);
    }

    void paintFillAndSelection()
    {
        Wall wall(8);
        CScreenItem* tile = wall.tile(1);
        const QColor colour(10, 120, 40);
        g_outPutMgr->outPort(1)->m_color = colour;
        const QPoint inside(170, 45);  // clear of the texts and the frame
        QCOMPARE(pixelOf(tile, inside).rgb(), colour.rgb());
        // The tile keeps a copy of the record's colour that is refreshed by painting, so it is
        // compared after the first paint. reportsEndToEnd relies on this to tell which tiles were
        // painted.
        QCOMPARE(tile->m_color, colour);
        tile->setSelected(true);
        QCOMPARE(pixelOf(tile, inside).rgb(), colour.lighter(150).rgb());
        // The black frame and the darkened name band.
        QCOMPARE(pixelOf(tile, QPoint(0, 50)), QColor(Qt::black));
        QVERIFY(pixelOf(tile, QPoint(180, 95)).value() < colour.lighter(150).value());
        QCOMPARE(tile->boundingRect(), QRectF(0, 0, 200, 100));
    }

    // The tile draws what its description draws, also after its texts, its
    // font, its size or its routing changed since the last paint.
    void paintMatchesTheDescription_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<int>("opacity");
        QTest::newRow("plain") << "Output 12" << 3 << "In 3" << 12 << QSize(200, 100) << false << 1 << 100;
        QTest::newRow("selected") << "Output 12" << 3 << "In 3" << 12 << QSize(200, 100) << true << 1 << 100;
        QTest::newRow("nothing routed") << "Output 12" << 0 << "" << 12 << QSize(200, 100) << false << 1 << 100;
        QTest::newRow("card label") << "Output 12(OFF)" << 3 << "Camera hall" << 12 << QSize(200, 100) << false << 1 << 100;
        QTest::newRow("texts wider than the tile") << "A very long output name beyond the tile" << 3
                                                    << "An input name far too long for the box" << 12
                                                    << QSize(120, 60) << false << 1 << 100;
        QTest::newRow("large font") << "Big" << 3 << "In" << 28 << QSize(300, 150) << false << 1 << 100;
        // Many sizes, because the band, the box and the elision all follow from the font's
        // metrics, and rounding differs from one size to the next.
        for (int points : {7, 9, 11, 17, 23, 40})
            QTest::addRow("%d points", points) << "Output 12" << 3 << "Camera 3 hall" << points << QSize(260, 140)
                                               << false << 1 << 100;
        QTest::newRow("Chinese") << "输出 12" << 3 << "输入 3" << 12 << QSize(200, 100) << false << 1 << 100;
        QTest::newRow("odd size") << "Output 12" << 3 << "In 3" << 12 << QSize(151, 77) << false << 1 << 100;
        QTest::newRow("two lines") << "Up\nDown" << 3 << "In\n3" << 12 << QSize(200, 100) << false << 1 << 100;
        // A screen of two device pixels to the pixel, and a faded painter.
        QTest::newRow("ratio 2") << "Output 12" << 3 << "In 3" << 12 << QSize(200, 100) << false << 2 << 100;
        QTest::newRow("ratio 2, selected") << "Output 12" << 3 << "In 3" << 12 << QSize(200, 100) << true << 2 << 100;
        QTest::newRow("faded") << "Output 12" << 3 << "In 3" << 12 << QSize(200, 100) << false << 1 << 50;
    }

    // Compares the tile's paint with referenceTile on whole images, after changing everything the
    // tile might keep from an earlier paint. The comparison is exact, so both sides must use the
    // same font, ratio and opacity.
    void paintMatchesTheDescription()
    {
        QFETCH(QString, name);
        QFETCH(int, input);
        QFETCH(QString, inputName);
        QFETCH(int, pointSize);
        QFETCH(QSize, size);
        QFETCH(bool, selected);
        QFETCH(int, ratio);
        QFETCH(int, opacity);
        Wall wall(16);
        TestInputs inputs(8);
        CScreenItem* tile = wall.tile(12);
        COutPutPort* rec = g_outPutMgr->outPort(12);
        // A first paint with other texts, so that anything kept from it shows.
        RoutingFixture::route(5, 12);
        // The first paint shows "In 5" at the default size. A text layout or width stored then and
        // not renewed would spoil the second comparison.
        QCOMPARE(paintedTile(tile, *rec), referenceTile(*rec, QStringLiteral("In 5"), false));

        rec->m_strName = name;
        // Only the record is changed; neither the tile nor the scene is told. The paint must find
        // name, font, size and colour there by itself.
        rec->m_font.setPointSize(pointSize);
        rec->m_dWidth = size.width();
        rec->m_dHeight = size.height();
        rec->m_color = QColor(30, 90, 160);
        if (CInputPort* in = g_inputMgr->inputPort(3))
            in->m_strName = inputName;
        RoutingFixture::route(input, 12);
        tile->setSelected(selected);
        QCOMPARE(tile->routedInputName(), inputName);
        QCOMPARE(paintedTile(tile, *rec, ratio, opacity), referenceTile(*rec, inputName, selected, ratio, opacity));

        // An input renamed in place shows at the next paint.
        if (CInputPort* in = g_inputMgr->inputPort(input)) {
            in->m_strName = QStringLiteral("Renamed");
            QCOMPARE(paintedTile(tile, *rec, ratio, opacity),
                     referenceTile(*rec, QStringLiteral("Renamed"), selected, ratio, opacity));
        }
        RoutingFixture::route(0, 12);
    }

    // The name stays whole in its band, on one line: line breaks become
    // spaces, a name wider than the band ends in an ellipsis (not a middle
    // cut out of it); nothing is drawn above the band or outside the tile.
    void nameStaysInItsBand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("shown");  // "..." : elided to the band
        QTest::newRow("line break") << "Up\nDown" << 12 << "Up Down";
        QTest::newRow("carriage return and line feed") << "Up\r\nDown" << 12 << "Up Down";
        QTest::newRow("line separator") << QString("Up") + QChar(QChar::LineSeparator) + "Down" << 12 << "Up Down";
        QTest::newRow("several lines") << "One\nTwo\nThree\nFour" << 9 << "One Two Three Four";
        QTest::newRow("wider than the tile") << "A name far too long for the band of any tile" << 12 << "...";
        QTest::newRow("long lines") << "Stage left\nand a second line much longer than the tile" << 16 << "...";
    }

    // The text is painted twice, once as given and once already brought to its final form, and the
    // two pictures must match. Then each pixel outside the band is searched for stray ink.
    void nameStaysInItsBand()
    {
        QFETCH(QString, name);
        QFETCH(int, pointSize);
        QFETCH(QString, shown);
        Wall wall(16);
        CScreenItem* tile = wall.tile(12);
        COutPutPort* rec = g_outPutMgr->outPort(12);
        const QColor fill(30, 90, 160);
        rec->m_color = fill;
        // The port number would stand in the area above the band that is expected to be plain
        // fill. It is taken off the record here and put back at the end; the route to input 0
        // keeps that area free of an input name.
        rec->m_nPort = 0;  // no number in the corner
        rec->m_font.setPointSize(pointSize);
        RoutingFixture::route(0, 12);
        const QFontMetrics metrics(rec->m_font);
        // The expected ellipsis depends on the font in use, so it is computed and not written in
        // the table. The replacement works on a copy, as name is still needed with its line
        // breaks.
        if (shown == QLatin1String("..."))
            shown = metrics.elidedText(QString(name).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, 200);
        QVERIFY(metrics.horizontalAdvance(shown) <= 200);
        const int margin = 40;
        // The tile is drawn 40 pixels in from each side, so ink beyond its edges lands in the
        // image and is found instead of being clipped away. Unscaled, the image is 280 x 180.
        const auto paintNamed = [&](const QString& text, qreal k) {
            rec->m_strName = text;
            QImage image(int((200 + 2 * margin) * k), int((100 + 2 * margin) * k), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(k, k);
            painter.translate(margin, margin);
            QStyleOptionGraphicsItem option;
            tile->paint(&painter, &option, nullptr);
            return image;
        };
        for (const qreal k : {1.0, 2.0}) {
            const QImage image = paintNamed(name, k);
            QVERIFY2(image == paintNamed(shown, k), k > 1 ? "zoomed" : "unscaled");
            const int fh = metrics.height();
            const QRect frame = QRect(margin - 2, margin - 2, 205, 105);  // the 3-px stroke
            // Inside the frame, and ending one row short of the band. With a font height of 19 the
            // area covers tile rows 3 to 75 and the band starts at 100 - 19 - 4 = 77.
            const QRect above(margin + 3, margin + 3, 195, 100 - fh - 4 - 4);
            QString stray;
            for (int y = 0; y < image.height() && stray.isEmpty(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width() && stray.isEmpty(); ++x) {
                    // Back to unscaled coordinates, so that one set of rectangles serves both
                    // scales: at scale 2 the pixels 80 and 81 both belong to 40.
                    const QPoint at(int(x / k), int(y / k));
                    if (!frame.contains(at) && qAlpha(line[x]) != 0)
                        stray = QStringLiteral("outside the tile at %1,%2").arg(x).arg(y);
                    else if (above.contains(at) && line[x] != fill.rgba())
                        stray = QStringLiteral("above the band at %1,%2").arg(x).arg(y);
                }
            }
            QVERIFY2(stray.isEmpty(), qPrintable(stray + (k > 1 ? " (zoomed)" : "")));
        }
        rec->m_nPort = 12;
    }

    // A selected tile is ringed in a colour that stands out from its fill,
    // however dark or light; an unselected one has no ring. Unscaled and
    // zoomed.
    void selectionStandsOut_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("scale");
        for (int scale : {1, 2}) {
            const QList<QPair<const char*, QColor>> fills = {
                {"black", Qt::black},           {"dark partition", QColor(12, 34, 56)},
                {"dark purple", QColor(60, 20, 90)}, {"dark grey", QColor(99, 99, 99)},
                {"default", QColor(0, 100, 180)}, {"off grey", QColor(120, 120, 120)},
                {"yellow", QColor(255, 255, 0)}, {"pale blue", QColor(200, 230, 255)},
                {"white", Qt::white}};
            for (const auto& f : fills)
                QTest::addRow("%s, x%d", f.first, scale) << f.second << scale;
        }
    }

    void selectionStandsOut()
    {
        QFETCH(QColor, colour);
        QFETCH(int, scale);
        Wall wall(8);
        CScreenItem* tile = wall.tile(1);
        g_outPutMgr->outPort(1)->m_color = colour;
        // Paints once and samples several points, so all colours come from the same picture. At
        // scale 2 each sample moves one pixel further, into the middle of its block: (4, 50) is
        // read at (9, 101).
        const auto paintAt = [&](const QList<QPoint>& points) {
            QImage image(200 * scale, 100 * scale, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(scale, scale);
            QStyleOptionGraphicsItem option;
            if (tile->isSelected())
                option.state |= QStyle::State_Selected;
            tile->paint(&painter, &option, nullptr);
            painter.end();
            QList<QColor> colours;
            for (const QPoint& p : points)
                colours << image.pixelColor(p * scale + QPoint(scale / 2, scale / 2));
            return colours;
        };
        // One point each in the left, top and right side of the ring, which on a tile of 200 x 100
        // covers the pixels 3 to 5 and 195 to 197.
        const QList<QPoint> ring{{4, 50}, {100, 4}, {195, 50}};
        const QPoint inside(170, 45);
        // The inside point is added last, so last() is the fill that the others are compared with.
        // Without a selection all four must be equal.
        const QList<QColor> plain = paintAt(ring + QList<QPoint>{inside});
        for (int i = 0; i < ring.size(); ++i)
            QCOMPARE(plain[i], plain.last());
        tile->setSelected(true);
        const QList<QColor> marked = paintAt(ring + QList<QPoint>{inside});
        QCOMPARE(marked.last().rgb(), colour.lighter(150).rgb());
        // The better of black and white reaches 4.5 on any opaque fill. The hardest fill is
        // equally far from both, with a ratio of the square root of 21, about 4.58.
        for (int i = 0; i < ring.size(); ++i)
            QVERIFY2(contrast(marked[i], marked.last()) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2").arg(marked[i].name(), marked.last().name())));
    }

    // A routing report repaints the tiles whose text it changed, and only those.
    void reportRepaintsOnlyItsTiles_data()
    {
        QTest::addColumn<QList<int>>("reports");  // input, output pairs
        QTest::addColumn<QList<int>>("repainted");
        // Each output starts with input 1, shown as "In 1". A report that leaves the text as it is
        // paints nothing, and input 2 is given the same name for that case. A change there and
        // back within one frame still counts as a change.
        QTest::newRow("one output") << QList<int>{3, 6} << QList<int>{6};
        QTest::newRow("two outputs") << QList<int>{3, 6, 4, 11} << QList<int>{6, 11};
        QTest::newRow("same input again") << QList<int>{1, 6} << QList<int>{};
        QTest::newRow("off") << QList<int>{0, 6} << QList<int>{6};
        QTest::newRow("there and back") << QList<int>{3, 6, 1, 6} << QList<int>{6};
        QTest::newRow("input without a record") << QList<int>{30, 6} << QList<int>{6};
        QTest::newRow("another input, same name shown") << QList<int>{2, 6} << QList<int>{};
        QTest::newRow("output without a tile") << QList<int>{3, 20} << QList<int>{};
    }

    // Records which parts of the viewport are painted after a few reports. The wall is first
    // painted whole and left to settle, so what is recorded later comes from the reports alone.
    void reportRepaintsOnlyItsTiles()
    {
        QFETCH(QList<int>, reports);
        QFETCH(QList<int>, repainted);
        Wall wall(16);
        TestInputs inputs(8);
        g_inputMgr->inputPort(2)->m_strName = QStringLiteral("In 1");
        for (int out = 1; out <= 16; ++out)
            RoutingFixture::route(1, out);
        wall.view->resize(1000, 600);
        wall.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(wall.view.get()));
        PaintRecorder recorder;
        wall.view->viewport()->installEventFilter(&recorder);
        wall.view->viewport()->update();
        QTRY_VERIFY(recorder.paints > 0);
        QTest::qWait(20);
        recorder.painted = QRegion();
        recorder.paints = 0;

        // The list holds input and output by turns; {3, 6, 4, 11} is two reports, input 3 to
        // output 6 and input 4 to output 11.
        for (int k = 0; k + 1 < reports.size(); k += 2)
            CReplyApplier().applySwitchReport(reports[k], reports[k + 1]);
        // A paint of the corner pixel, asked for after the reports' frame,
        // comes with its repaints.
        QTimer* frame = frameTimerOf(wall.view->m_pScene);
        QVERIFY(frame);
        // The frame must be over and its queued calls delivered before the corner is asked for, or
        // the corner could be painted ahead of the tiles and end the wait too early.
        QTRY_VERIFY(!frame->isActive());
        QVERIFY(drainQueued());
        const QRect corner(0, 0, 1, 1);
        wall.view->viewport()->update(corner);
        QTRY_VERIFY(recorder.painted.contains(corner));

        if (repainted.isEmpty()) {
            // Exact equality: with no text changed, the marker pixel is all that may have been
            // painted.
            QCOMPARE(recorder.painted, QRegion(corner));
            return;
        }
        // Each changed tile is painted; no other tile's inside is.
        for (int out = 1; out <= 16; ++out) {
            const QRect tile = wall.view->mapFromScene(wall.tile(out)->sceneBoundingRect()).boundingRect();
            // The outer 4 pixels are left out because a neighbour's frame is drawn across the
            // shared edge, so repainting that neighbour may touch this tile there.
            const QRect inside = tile.adjusted(4, 4, -4, -4);
            if (repainted.contains(out))
                QVERIFY2(recorder.painted.contains(inside), qPrintable(QString::number(out)));
            else
                QVERIFY2(!recorder.painted.intersects(inside), qPrintable(QString::number(out)));
        }
        wall.view->viewport()->removeEventFilter(&recorder);
        for (int out = 1; out <= 16; ++out)
            RoutingFixture::route(0, out);
    }

    // A stream of reports repaints what it changed once a frame: the reports
    // between two frames paint nothing of their own, and the first frame
    // after the last of them paints it, once, as the last report left it.
    // The wall and the strip leave the background out under their opaque
    // items and nowhere else: every pixel of the viewport is painted, the
    // same as with the background filled whole under the items.
    void backgroundAroundOpaqueItems_data()
    {
        // Each change but "none" alters what an item covers or how opaque it is. The background
        // may be left out only where an item truly hides it, so a wrong answer shows as an
        // unpainted pixel or as a wrong colour.
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("change");
        for (bool strip : {false, true}) {
            const char* view = strip ? "strip" : "wall";
            for (const char* change : {"none", "zoomed", "scrolled", "translucent", "selected", "half a pixel off",
                                       "hidden", "no record", "faded"})
                QTest::addRow("%s, %s", view, change) << strip << QString::fromLatin1(change);
        }
    }

    // Renders the same viewport twice, with the background left out under opaque items and with it
    // filled whole, and expects identical pictures without a gap.
    void backgroundAroundOpaqueItems()
    {
        QFETCH(bool, strip);
        QFETCH(QString, change);
        Strip fixture(16);
        TestInputs inputs(8);
        for (int out = 1; out <= 16; ++out)
            RoutingFixture::route(out % 8 + 1, out);
        QGraphicsView* view = strip ? static_cast<QGraphicsView*>(fixture.view.get()) : fixture.wall.get();
        view->resize(strip ? 700 : 900, strip ? 140 : 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // Window 18 is the strip's second, as its windows are numbered from 17 here. Both it and
        // tile 6 have neighbours, so a gap at a shared edge would show too.
        QGraphicsItem* item = strip ? static_cast<QGraphicsItem*>(fixture.window(18)) : g_outPutMgr->screenItem(6);
        QVERIFY(item);
        if (change == QLatin1String("zoomed"))
            view->setTransform(QTransform::fromScale(1.5, 1.5));
        else if (change == QLatin1String("scrolled"))
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2 + 1);
        else if (change == QLatin1String("translucent") && strip)
            fixture.record(18)->m_color = QColor(200, 40, 40, 120);
        else if (change == QLatin1String("translucent"))
            g_outPutMgr->outPort(6)->m_color = QColor(200, 40, 40, 120);
        else if (change == QLatin1String("selected"))
            item->setSelected(true);
        else if (change == QLatin1String("half a pixel off"))
            item->moveBy(0.5, 0.5);
        else if (change == QLatin1String("hidden"))
            item->setVisible(false);
        else if (change == QLatin1String("no record") && strip)
            g_monitorMgr->forgetPort(18);
        else if (change == QLatin1String("no record"))
            g_outPutMgr->screenItem(6)->m_nPort = 0;
        else if (change == QLatin1String("faded"))
            item->setOpacity(0.5);
        // With this attribute Qt does not clear the viewport before a paint. The scene then has to
        // cover each pixel itself, or old contents would stay visible.
        QVERIFY(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
        const auto painted = [&] {
            QImage image(view->viewport()->size(), QImage::Format_ARGB32);
            // Magenta stands for "not painted". The render flags leave out the widget's own
            // background, which would otherwise cover the gaps being looked for.
            image.fill(Qt::magenta);
            view->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage around = painted();
        // The view's own brush fills its whole exposed area first.
        view->setBackgroundBrush(view->scene()->backgroundBrush());
        const QImage whole = painted();
        view->setBackgroundBrush(Qt::NoBrush);
        QVERIFY(!whole.isNull());
        int unpainted = 0;
        for (int y = 0; y < around.height(); ++y)
            for (int x = 0; x < around.width(); ++x)
                unpainted += around.pixel(x, y) == QColor(Qt::magenta).rgba();
        QCOMPARE(unpainted, 0);
        QVERIFY(around == whole);
        // The wall's row set the tile's number to 0 to part it from its record, so the number is
        // restored. In the strip's row this writes the 6 that the tile already has.
        if (change == QLatin1String("no record"))
            g_outPutMgr->screenItem(6)->m_nPort = 6;
    }

    void streamPaintsOnceAFrame_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::newRow("wall tile") << false;
        QTest::newRow("strip window of a linked partition") << true;
    }

    // Sends six reports for one output between two frames and counts the paints of the item that
    // shows it: none before the frame and one after it, with the last input.
    void streamPaintsOnceAFrame()
    {
        QFETCH(bool, strip);
        Strip program(16);
        TestInputs inputs(8);
        RegisteredPartitions registry;
        const int window = 16 + 1;  // the strip's first, numbered after the outputs
        // Linking the partition of output 6 to the window lets the same reports drive both rows,
        // so the code below differs only in which view and item it watches.
        program.view->linkPartition(registry.add("A", {6}), window);  // it shows output 6's input
        QGraphicsView* view = program.wall.get();
        QGraphicsItem* item = g_outPutMgr->screenItem(6);
        if (strip) {
            view = program.view.get();
            item = program.window(window);
        }
        QVERIFY(item);
        view->resize(1000, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        PaintRecorder recorder;
        recorder.watched = view->mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(4, 4, -4, -4);
        QVERIFY(view->viewport()->rect().contains(recorder.watched));
        view->viewport()->installEventFilter(&recorder);
        view->viewport()->update();
        QTRY_VERIFY(recorder.watchedPaints > 0);
        QTimer* frame = frameTimerOf(view->scene());
        QVERIFY(frame);
        // A frame still pending from the start would paint in the middle of the count, so it has
        // to run out before the counter is set to 0.
        QTRY_VERIFY(!frame->isActive());
        QVERIFY(drainQueued());
        recorder.watchedPaints = 0;

        for (int input = 2; input <= 7; ++input) {
            CReplyApplier().applySwitchReport(input, 6);
            // Delivers the queued calls of each report as a running program would, yet lets no
            // timer fire. A repaint asked for directly by a report would show up here.
            sendPostedOnly();
        }
        QCOMPARE(recorder.watchedPaints, 0);
        QVERIFY(frame->isActive());
        // Waiting on the spy runs the event loop up to the timeout, so the frame comes exactly
        // here. The posted events after it carry out the repaint that the frame asked for.
        QSignalSpy frames(frame, &QTimer::timeout);
        QVERIFY(frames.wait());
        sendPostedOnly();
        QCOMPARE(recorder.watchedPaints, 1);
        if (strip)
            QCOMPARE(program.record(window)->m_nLinkage, 7);
        else
            QCOMPARE(g_outPutMgr->screenItem(6)->paintedInputName(), QStringLiteral("In 7"));
        view->viewport()->removeEventFilter(&recorder);
        RoutingFixture::clear();
    }

    // Tiles that go between their report and the frame leave nothing behind
    // that the frame would reach.
    void tilesGoneBeforeTheirFrame()
    {
        // The report leaves tile 6 waiting for the frame, then all tiles are deleted while the
        // timer runs. There is no value to compare: the test passes when the frame and the queued
        // calls after it go through without touching the deleted tile.
        Wall wall(16);
        TestInputs inputs(8);
        wall.view->resize(1000, 600);
        wall.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(wall.view.get()));
        CReplyApplier().applySwitchReport(3, 6);
        QTimer* frame = frameTimerOf(wall.view->m_pScene);
        QVERIFY(frame && frame->isActive());
        wall.view->sl_DelAllScr();
        QSignalSpy frames(frame, &QTimer::timeout);
        QVERIFY(frames.wait());
        QVERIFY(drainQueued());
    }

    // Sends presses straight to the scene, past the view, where the rules of pressRules are not
    // applied. At this level a right press with Control changes nothing, and a plain one adds the
    // tile to the selection without clearing the others.
    void rightPressKeepsOtherSelections()
    {
        Wall wall(8);
        wall.tile(1)->setSelected(true);
        wall.tile(2)->setSelected(true);
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::RightButton);
        press.setButtons(Qt::RightButton);
        press.setScenePos(wall.tile(5)->pos() + QPointF(50, 50));
        press.setModifiers(Qt::ControlModifier);
        QApplication::sendEvent(wall.view->m_pScene, &press);
        QCOMPARE(wall.view->m_pScene->selectedItems().size(), 2);
        press.setModifiers(Qt::NoModifier);
        // The same event object is sent a second time, so the accepted flag left by the first
        // delivery is cleared.
        press.setAccepted(false);
        QApplication::sendEvent(wall.view->m_pScene, &press);
        QCOMPARE(wall.view->m_pScene->selectedItems().size(), 3);
        QVERIFY(wall.tile(5)->isSelected());
        // A left press never reaches the tiles through the scene.
        QGraphicsSceneMouseEvent left(QEvent::GraphicsSceneMousePress);
        left.setButton(Qt::LeftButton);
        left.setButtons(Qt::LeftButton);
        left.setScenePos(wall.tile(6)->pos() + QPointF(50, 50));
        QApplication::sendEvent(wall.view->m_pScene, &left);
        QVERIFY(!wall.tile(6)->isSelected());
        QCOMPARE(wall.view->m_pScene->selectedItems().size(), 3);
    }

    void cardLabelParts_data()
    {
        // The label is cut at its last opening parenthesis, so an earlier pair in the name
        // survives: "A(b)c(DVI)" keeps "A(b)c". Without an opening one the whole label is the
        // base.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "Screen 3" << "Screen 3";
        QTest::newRow("replaces a kind") << "Screen 3(DVI)" << "Screen 3";
        QTest::newRow("last parenthesis") << "A(b)c(DVI)" << "A(b)c";
        QTest::newRow("no opening") << "Screen)" << "Screen)";
        QTest::newRow("empty") << "" << "";
    }

    void cardLabelParts()
    {
        QFETCH(QString, label);
        QFETCH(QString, base);
        QCOMPARE(CMacCodeKorvaNex::cardTypeLabelParts(label, "HDMI"), QStringList({base, "(HDMI)"}));
    }

    // --- the device's reports, end to end ---

    void reportsEndToEnd()
    {
        // Runs requests and reports over a real TCP link to a simulated device. Answers come
        // through the event loop, so each effect is waited for with a time limit instead of being
        // read at once.
        Wall wall(16);
        TestInputs inputs(16);
        CDeviceSimulator sim("KORVA-NEX1616");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(client);
        // The device must have answered once before anything is sent, so that the requests below
        // go out on a link known to work.
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000));

        // The keypad follows the reports.
        CDlgKeyboard keypad;
        // The global points to a local dialog, so it is set to null again as soon as the keypad's
        // checks are done.
        g_dlgKeyboard = &keypad;
        RoutingFixture::route(0, 12);

        // A routing report changes the table and repaints the tile with the
        // input's name. A paint refreshes the tile's colour from its record,
        // so a record colour changed behind the tile's back tells which tiles
        // were painted again.
        wall.view->resize(900, 500);
        wall.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(wall.view.get()));
        QTRY_COMPARE(wall.tile(12)->m_color, QColor(0, 100, 180));
        g_outPutMgr->outPort(12)->m_color = Qt::red;
        g_outPutMgr->outPort(1)->m_color = Qt::red;
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 5, {12});
        // The table changes on the device's report and not on the sending itself, which makes this
        // wait cover the whole way there and back.
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(12), 5, 3000);
        QCOMPARE(wall.tile(12)->routedInputName(), QStringLiteral("In 5"));
        QTRY_COMPARE_WITH_TIMEOUT(wall.tile(12)->m_color, QColor(Qt::red), 3000);
        QCOMPARE(wall.tile(1)->m_color, QColor(0, 100, 180));  // far from tile 12: not painted again
        QVERIFY(keypad.outputsOfInput(5).contains(12));
        // Another input takes the output over: it moves between the keypad's lists.
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 6, {12});
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(12), 6, 3000);
        QVERIFY(keypad.outputsOfInput(6).contains(12));
        QVERIFY(!keypad.outputsOfInput(5).contains(12));
        g_dlgKeyboard = nullptr;
        const QImage shot = wall.view->viewport()->grab().toImage();
        QVERIFY(!shot.isNull());

        // Output cards: the second card absent; tiles found by port.
        g_outPutMgr->outPort(12)->m_color = QColor(0, 100, 180);
        g_outPutMgr->outPort(1)->m_color = QColor(0, 100, 180);
        // The first string holds the input cards and the second the output cards, one character
        // for each card of eight ports. F in the output string stands for no card and arrives as
        // type 0, so the outputs become {1, 0} and ports 9 to 16 are off.
        sim.setCardTypes("12", "1F");
        g_tcpClientMgr->sendSearchBoardType();
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, QList<int>({1, 0}), 3000);
        for (int port = 1; port <= 16; ++port) {
            const COutPutPort* rec = g_outPutMgr->outPort(port);
            const bool on = port <= 8;
            QCOMPARE(rec->m_strName.endsWith(on ? "(HDMI)" : "(OFF)"), true);
            QCOMPARE(rec->m_color, on ? QColor(0, 100, 180) : QColor(120, 120, 120));
            QCOMPARE(wall.tile(port)->isEnabled(), on);
        }
        QCOMPARE(wall.tile(12)->routedInputName(), QString());  // its card is off
        // Input cards: the card's icon and the enabled flag on each input.
        QCOMPARE(g_inputMgr->m_inCardTypes, QList<int>({1, 2}));
        for (int port = 1; port <= 16; ++port) {
            QTreeWidgetItem* item = g_inputMgr->m_itemOfPort.value(port);
            QCOMPARE(iconImage(item->icon(0)), iconImage(QIcon(port <= 8 ? ":/image/38.png" : ":/image/40.png")));
            QVERIFY(item->flags() & Qt::ItemIsEnabled);
        }
        // Another report replaces the kind instead of adding one.
        sim.setCardTypes("0F", "21");
        g_tcpClientMgr->sendSearchBoardType();
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, QList<int>({2, 1}), 3000);
        QCOMPARE(g_outPutMgr->outPort(3)->m_strName, uiText("/center_video") + "3(DVI)");
        QVERIFY(wall.tile(12)->isEnabled());
        // The new input string is "0F", and both characters end up as type 0: each means that no
        // card is there, so the inputs are disabled and get another icon.
        QCOMPARE(g_inputMgr->m_inCardTypes, QList<int>({0, 0}));
        QVERIFY(!(g_inputMgr->m_itemOfPort.value(3)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(iconImage(g_inputMgr->m_itemOfPort.value(3)->icon(0)), iconImage(QIcon(":/image/49.png")));

        // Erasing the first client until none is left avoids indexes that shift while the list
        // shrinks. The link must be gone before the simulator, a local object, is destroyed.
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
        g_nPorts = 16;
    }

    // A link that comes back asks the device for its status, so the wall
    // shows what the device has, not what it had: here the device was
    // switched by someone else while the link was down.
    void reconnectShowsTheDevicesRouting_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("tcp") << false;
        QTest::newRow("serial") << true;
    }

    void reconnectShowsTheDevicesRouting()
    {
        QFETCH(bool, serial);
        Wall wall(16);
        TestInputs inputs(16);
        CDeviceSimulator sim("KORVA-NEX1616");
        CTcpClient* tcp = nullptr;
        CSerialClient* com = nullptr;
        if (serial) {
            com = openSerial(sim);
            QVERIFY(linkUp(sim, com));
        } else {
            QVERIFY(sim.listenTcp());
            tcp = connectTcp(sim);
            QVERIFY(linkUp(sim, tcp));
        }
        // Both links share this base, so the timer and the count of missed heartbeats are handled
        // alike. The casts give the two branches of the conditional one type.
        CLinkClient* client = serial ? static_cast<CLinkClient*>(com) : static_cast<CLinkClient*>(tcp);
        // With an interval of an hour the watchdog does not fire by itself during the test, and
        // the number of ticks is exactly the number of calls below.
        client->m_pTimer->setInterval(3600 * 1000);  // ticks are driven by hand
        const auto tick = [&] { serial ? com->sl_timerOut() : tcp->sl_timerOut(); };
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 5, {12});
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(12), 5, 3000);

        // The link goes down; the device is switched meanwhile.
        sim.setRoute(12, 7);
        sim.setRoute(3, 9);
        // The two links learn of the loss differently. Over serial the port stays open and only
        // missing answers tell, so the device is silenced until five heartbeats have gone
        // unanswered; over TCP the closed connection is seen by the socket.
        if (serial) {
            sim.setSilent(true);
            for (int i = 0; i < 6; ++i)
                tick();  // the first finds the last heartbeat answered, five more miss
            QCOMPARE(client->m_nMissed, 5);
            QVERIFY(sendMarker(sim));
            sim.setSilent(false);
        } else {
            sim.closeConnections();
            QTRY_COMPARE_WITH_TIMEOUT(tcp->state(), QAbstractSocket::UnconnectedState, 3000);
            tick();
        }
        // The watchdog reopens the link; the device answers it.
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(client->m_nMissed, 0, 5000);
        QVERIFY(sendMarker(sim));
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(12), 7, 3000);
        QCOMPARE(wall.tile(12)->routedInputName(), QStringLiteral("In 7"));
        QCOMPARE(g_outPutMgr->inputOfOutput(3), 9);
        // Exactly one status request: reopening the link asks for the state once and not again
        // with each tick.
        QCOMPARE(sim.received().count("/*Status."), 1);
        resetLinks();
    }

    // The card list finds each tile by its port, not by its place in the scene.
    void cardListAfterTilesMadeInAnotherOrder()
    {
        // Builds the tiles from port 16 down to 1, so their order in the scene is the reverse of
        // their ports. Matching by place would give the first card's state to the wrong eight
        // tiles.
        Wall wall(16);
        CScreenView& v = *wall.view;
        v.sl_DelAllScr();
        for (int port = 16; port >= 1; --port) {
            auto* tile = new CScreenItem;
            tile->m_nPort = port;
            tile->setPos(((port - 1) % 4) * 200, ((port - 1) / 4) * 100);
            v.m_pScene->addItem(tile);
            g_outPutMgr->setScreenItem(tile);
            // The record is made for the item first and entered with setOutPort only after its
            // number is set, since the lookup by port depends on that number.
            COutPutPort* rec = g_outPutMgr->newOutPortForItem(tile);
            rec->m_nPort = port;
            rec->m_strName = QStringLiteral("Screen %1").arg(port);
            g_outPutMgr->setOutPort(rec);
        }
        g_nPorts = 16;
        // One character for each eight ports, without a closing zero: the port count of 16 says
        // that there are two. F switches off ports 1 to 8, and 6 marks ports 9 to 16 as SDI.
        const char types[] = {'F', '6'};
        CReplyApplier().applyOutputCardTypes(types);
        for (int port = 1; port <= 16; ++port) {
            const bool on = port > 8;
            QCOMPARE(g_outPutMgr->outPort(port)->m_strName,
                     QStringLiteral("Screen %1").arg(port) + (on ? "(SDI)" : "(OFF)"));
            QCOMPARE(g_outPutMgr->screenItem(port)->isEnabled(), on);
        }
    }

    // Both sides end at 288. Outputs start at 1, while input 0 is valid and means off, so the
    // first input refused below the range is -1.
    void reportsOutOfRangeChangeNothing_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::newRow("input 289") << 289 << 12;
        QTest::newRow("input -1") << -1 << 12;
        QTest::newRow("output 0") << 5 << 0;
        QTest::newRow("output 289") << 5 << 289;
    }

    void reportsOutOfRangeChangeNothing()
    {
        QFETCH(int, input);
        QFETCH(int, output);
        Wall wall(16);
        RoutingFixture::route(3, 12);
        CReplyApplier().applySwitchReport(input, output);
        QCOMPARE(g_outPutMgr->inputOfOutput(12), 3);
        // Output 0 is asked for as 1, since qBound lifts it into the range, and 289 as itself.
        // Neither may have received an input; output 12 must still have its 3.
        QCOMPARE(g_outPutMgr->inputOfOutput(qBound(1, output, 999)), output == 12 ? 3 : 0);
        RoutingFixture::route(0, 12);
    }

    void offReportClearsTheOutput()
    {
        Wall wall(16);
        RoutingFixture::route(3, 7);
        CReplyApplier().applySwitchReport(0, 7);
        QCOMPARE(g_outPutMgr->inputOfOutput(7), 0);
    }

    // The road back: the chunk is echoed before it is parsed; both routing
    // tables hold a report before the views hear of it, and the keypad has
    // it before later listeners run.
    void reportReachesModelsBeforeViews()
    {
        // Both listeners write down the state of the models at the moment they are called, so the
        // order of the steps can be read from the list afterwards.
        Wall wall(16);
        CDlgKeyboard keypad;
        g_dlgKeyboard = &keypad;
        QStringList seen;
        // Owns the connections. It is declared after the list and the keypad and so destroyed
        // before them, which cuts the connections while everything the lambdas refer to still
        // exists.
        QObject context;
        QObject::connect(CLinkEvents::instance(), &CLinkEvents::chunkReceived, &context, [&](const QByteArray& c) {
            seen << QStringLiteral("echo %1 out12=%2 pad=%3")
                        .arg(QString::fromLatin1(c))
                        .arg(g_outPutMgr->inputOfOutput(12))
                        .arg(keypad.outputsOfInput(5).contains(12));
        });
        QObject::connect(g_outPutMgr, &COutPutMgr::routeChanged, &context, [&](int input, int output) {
            seen << QStringLiteral("route %1 %2 out=%3 mon=%4 pad=%5")
                        .arg(input)
                        .arg(output)
                        .arg(g_outPutMgr->inputOfOutput(output))
                        .arg(g_monitorMgr->inputOfOutput(output))
                        .arg(keypad.outputsOfInput(input).contains(output));
        });
        CTcpClient client;  // never connected: only its receive path is used
        // Input 5 to output 12. The leading blanks are kept in the echo but do not disturb the
        // parsing, and the number 012 is read as decimal.
        const QByteArray report("  V: 05->012");
        client.receiveChunk(report.constData(), unsigned(report.size()));
        // Cleared before the comparison: a failed QCOMPARE returns at once and would leave the
        // global pointing to a keypad that is gone.
        g_dlgKeyboard = nullptr;
        QCOMPARE(seen, QStringList({"echo   V: 05->012 out12=0 pad=0", "route 5 12 out=5 mon=5 pad=1"}));
        // The report went into both tables, so both are cleared; the monitor side has one of its
        // own.
        RoutingFixture::route(0, 12);
        g_monitorMgr->clearPort(12);
    }

    // A card report may come before there is a scene. The types must be stored all the same,
    // without looking for tiles.
    void cardListBeforeTheWallExists()
    {
        g_nPorts = 16;
        g_outPutMgr->m_pScene = nullptr;
        const char types[] = {'1', '2'};
        CReplyApplier().applyOutputCardTypes(types);
        QCOMPARE(g_outPutMgr->m_outCardTypes, QList<int>({1, 2}));
        g_outPutMgr->m_outCardTypes.clear();
        // Four ports are less than one card of eight, so no character is read and the list of
        // input cards stays empty.
        g_nPorts = 4;
        CReplyApplier().applyInputCardTypes(types);
        QVERIFY(g_inputMgr->m_inCardTypes.isEmpty());
    }
};

// Provides main with an application object and runs all the slots. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestWall)
#include "tst_wall.moc"
