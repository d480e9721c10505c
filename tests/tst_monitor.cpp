// The monitor strip below the wall: layout and numbering per model, adding,
// deleting and renumbering windows, the right-click menu and the window
// edits, partition linkage end to end with the simulator, the drop onto a
// window, and loading the strip from a mode or a changeover.
#include "CDeviceSimulator.h"
#include "link/CLinks.h"
#include "project/CReplyApplier.h"
#include "link/CTcpClient.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CViewWiring.h"
#include "mainwindow/viewglobals.h"
#include "project/CChangoverCase.h"
#include "project/CCombineCase.h"
#include "project/CInputMgr.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/globals.h"
#include "wall/CDlgLinkage.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CDlgSetColor.h"
#include "wall/CDlgSetText.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "ProgramSupport.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsSceneDragDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the next modal dialog of type D; a dialog of another type is
// rejected, so a test never hangs.
template <typename D>
void onModal(std::function<void(D*)> act)
{
    // The timer has no parent and outlives this call, because the caller goes on to open its
    // dialog after onModal() returns. The timeouts are then delivered by whatever event loop runs
    // while the dialog is up.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // No dialog is up yet, so the timer keeps polling every 5 ms.
        if (!modal)
            return;
        // The timer is stopped before `act` runs, because `act` may spin an event loop of its own
        // and a second timeout would then enter this handler again. deleteLater() is used since
        // the timer is still emitting the signal handled here.
        timer->stop();
        timer->deleteLater();
        if (auto* dialog = qobject_cast<D*>(modal))
            act(dialog);
        else if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
        // The check comes after the reject, so the blocked slot returns even when the check fails.
        // Inside a lambda QVERIFY2 leaves just the lambda: the failure is recorded and the test
        // function itself runs on.
        QVERIFY2(qobject_cast<D*>(modal), "another dialog came up");
    });
    timer->start();
}

// The strip's menu item "/partition_joint" on the window of the port; the
// linkage dialog that comes up is handed to `operate`, and rejected when
// left open. False when the item was not there or no dialog came up.
bool linkFromMenu(CMonitorView* view, int port, const std::function<void(CDlgLinkage*)>& operate)
{
    // The lambda's parameter hides the watcher of the same name: inside the lambda `dialog` is the
    // linkage dialog, after it the watcher again.
    WhenShown<CDlgLinkage> dialog(activeModal, [&](CDlgLinkage* dialog) {
        // Focus and key presses need an active window, so `operate` is skipped when the dialog
        // does not become active. Callers see that by their own variables, which then keep their
        // starting values.
        if (QTest::qWaitForWindowActive(dialog))
            operate(dialog);
        // A dialog left open would keep the menu action from returning and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The watcher is started from the callback handed to clickStripMenu(), and seen() is asked
    // only after the click itself succeeded.
    return clickStripMenu(view, port, "/partition_joint", [&] { dialog.start(); }) && dialog.seen();
}

// The strip's menu item "/port_set" on the window of the port: the number
// is typed over the dialog's text and OK clicked. False when no dialog came up.
bool renumberFromMenu(CMonitorView* view, int port, const QString& number)
{
    // Built like linkFromMenu(), with the input done here: the typing needs the active window, and
    // the lambda's `dialog` hides the watcher.
    WhenShown<CDlgScrToolBox> dialog(activeModal, [&](CDlgScrToolBox* dialog) {
        if (QTest::qWaitForWindowActive(dialog)) {
            dialog->m_pNameEdit->setFocus();
            // Ctrl+A selects the text the dialog came up with, so the first digit typed replaces
            // it; otherwise the digits would be put into the old text.
            QTest::keyClick(dialog->m_pNameEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->m_pNameEdit, number);
            QTest::mouseClick(dialog->m_pOkButton, Qt::LeftButton);
        }
        // A refused number leaves the dialog open after OK, so it is closed here to let the menu
        // action return.
        if (dialog->isVisible())
            dialog->reject();
    });
    return clickStripMenu(view, port, "/port_set", [&] { dialog.start(); }) && dialog.seen();
}

// Draws a window into an image.
QImage paintWindow(CMonitorItem* window, bool selected)
{
    // The image has the window's own size and the window is painted at its origin, so pixel (x, y)
    // of the image is point (x, y) of the window.
    QImage image(150, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The selection reaches paint() through the option's state. The item itself need not be
    // selected in the scene, and a fresh option carries no state at all.
    QStyleOptionGraphicsItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    window->paint(&painter, &option, nullptr);
    return image;
}

// A window as its description draws it: the fill and the 1-px frame of one
// stroked rectangle, the band's shade over them, the texts; 3 px in from
// the image's corner.
// The painter's look: a device pixel ratio, an opacity in percent.
QImage windowImage(int ratio)
{
    // The logical size is 160 x 110 for a window of 150 x 100 drawn 3 px in, so a stroke that runs
    // past the window's edge still lands in the image and takes part in the comparison. At ratio 2
    // the image has 320 x 220 device pixels, and setDevicePixelRatio() makes the painter scale the
    // same logical coordinates to them.
    QImage image(160 * ratio, 110 * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Draws the expected picture from the record and the texts alone, without calling the window, so
// that it can be compared with paintedWindow(). Both start from windowImage() and use the same
// opacity and offset; any other difference is one in the drawing.
QImage referenceWindow(const CMonitorPort& rec, const QString& name, const QString& number, const QString& input,
                       bool selected, int ratio, int opacity)
{
    QImage image = windowImage(ratio);
    QPainter painter(&image);
    // Percent becomes a fraction, 50 giving 0.5. The painter applies it to each drawing call by
    // itself, so where the fill, the band and the texts overlap the faded result depends on the
    // calls made and on their order.
    painter.setOpacity(opacity / 100.0);
    painter.translate(3, 3);
    const int w = 150;
    const int h = 100;
    // The height of the record's font decides how the window is divided: the band at the bottom is
    // fh + 4 rows high. With fh = 20 it covers rows 76 to 99, as both corner points of the QRect
    // belong to it. A font higher than 96 px gives a negative top, and the band then reaches over
    // the whole window.
    const int fh = QFontMetrics(rec.m_font).height();
    const QRect band(QPoint(0, h - fh - 4), QPoint(w - 1, h - 1));
    painter.setBrush(selected ? rec.m_color.lighter(150) : rec.m_color);
    // drawRect() fills and strokes in one call. The 1-px outline of a 150 x 100 rectangle takes
    // 151 x 101 pixels, so the frame's right and bottom lines lie just outside the nominal size.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(QRect(0, 0, w, h));
    // Without a pen the band covers exactly its rectangle; an outline would add a row and a
    // column. The black of alpha 100 darkens the fill instead of replacing it, so the colour stays
    // visible beneath.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 100));
    painter.drawRect(band);
    // The pen has to be set again, since NoPen from the band would leave the texts undrawn.
    painter.setPen(Qt::white);
    painter.setFont(rec.m_font);
    painter.drawText(band, Qt::AlignCenter, name);
    // The number's rectangle starts at (1, 1), one pixel in, which keeps the digits off the
    // frame's top and left lines.
    painter.drawText(QRect(QPoint(1, 1), QPoint(w, fh + 6)), Qt::AlignLeft | Qt::AlignTop, number);
    // The input's name has a fixed font of 12 points, whatever font the record gives to the
    // window's name and number.
    QFont inputFont;
    inputFont.setFamily(QStringLiteral("宋体"));
    inputFont.setPointSize(12);
    painter.setFont(inputFont);
    // The input's name is centred in the part above the band. With fh = 20 that is rows 0 to 75,
    // and the band begins at row 76.
    painter.drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - fh - 5)), Qt::AlignCenter, input);
    return image;
}

// Lets the window paint itself under the same painter settings that referenceWindow() uses.
// paint() draws in the item's own coordinates, so the window's place in the strip has no effect
// and the offset of 3 px puts both pictures in the same spot.
QImage paintedWindow(CMonitorItem* window, bool selected, int ratio, int opacity)
{
    QImage image = windowImage(ratio);
    QPainter painter(&image);
    painter.setOpacity(opacity / 100.0);
    painter.translate(3, 3);
    QStyleOptionGraphicsItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    window->paint(&painter, &option, nullptr);
    return image;
}

} // namespace

// Each test builds its own Strip on the program's global managers, so the tests depend on
// cleanup() and on their own resetting of globals such as g_mainWindow to stay independent of one
// another. A slot whose name ends in _data supplies the rows for the slot it is named after, which
// then runs once per row.
class TestMonitor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before the tests. A failed check here keeps the tests from running, which is
    // intended: without the application folder they would work on the wrong files.
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
        linksToModels();
        QVERIFY(useAppFolder(m_dir.path()));
        // The database lies in the temporary folder, which is removed together with the test
        // object, so loadMode() can empty its table freely.
        g_dbPath = m_dir.filePath("monitor.db");
    }

    // Runs after each test and each data row, failed ones included. Handlers set by the tests
    // capture local variables by reference, so one left in place would write to a stack frame that
    // is gone.
    void cleanup()
    {
        CModalSeam::setHandler(nullptr);
        RoutingFixture::clear();
    }

    // --- layout and numbering ---

    void layoutPerModel_data()
    {
        // The wall's outputs take the numbers from 1 to `ports`, so the strip's first window gets
        // the next one: 17 on a model with 16.
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("first");
        QTest::newRow("8 ports, wall 2 x 4") << 8 << 9;
        QTest::newRow("16 ports, wall 4 x 4") << 16 << 17;
        QTest::newRow("32 ports, wall 4 x 8") << 32 << 33;
        QTest::newRow("288 ports, wall 36 x 8") << 288 << 289;
    }

    void layoutPerModel()
    {
        QFETCH(int, ports);
        QFETCH(int, first);
        Strip strip(ports);
        // The scene holds nothing but the windows, so its item count is the number of windows:
        // eight to begin with, whatever the model.
        QCOMPARE(strip.view->m_pScene->items().size(), 8);
        QCOMPARE(g_monitorMgr->m_pScene, strip.view->m_pScene);
        QList<int> expected;
        for (int i = 0; i < 8; ++i)
            expected << first + i;
        QCOMPARE(strip.row(), expected);
        for (int i = 0; i < 8; ++i) {
            const int port = first + i;
            CMonitorItem* w = strip.window(port);
            QVERIFY(w);
            // Windows are 150 wide with a gap of 3, which gives a step of 153: the third one, i =
            // 2, stands at x = 306. The y of 3 is the same for the whole row.
            QCOMPARE(w->pos(), QPointF(153.0 * i, 3));
            QCOMPARE(w->boundingRect(), QRectF(0, 0, 150, 100));
            CMonitorPort* rec = g_monitorMgr->port(w);
            QVERIFY(rec);
            // The record can be reached by the window and by the number, and both ways have to end
            // at the same object.
            QCOMPARE(strip.record(port), rec);
            QCOMPARE(rec->m_nPort, port);
            QCOMPARE(rec->m_strName, uiText("/monitoring_video") + QString::number(port));
            QCOMPARE(rec->m_dWidth, 150.0);
            QCOMPARE(rec->m_dHeight, 100.0);
            // The record keeps a copy of the position, which must follow the window whenever the
            // window is moved.
            QCOMPARE(QPointF(rec->m_dX, rec->m_dY), w->pos());
            QCOMPARE(rec->m_color, QColor(0, 100, 180));
            QCOMPARE(rec->m_nGridCols, first + i);  // the running count after the addition
        }
        // m_dNextX is where the next window will go: 1224 after eight windows.
        QCOMPARE(strip.view->m_dNextX, 8 * 153.0);
    }

    void deleteClosesTheRowUp()
    {
        Strip strip(16);
        RegisteredPartitions partitions;
        // The partition link and the routing are both kept under number 18. They are set up so
        // that the deletion has something to clear there.
        CSaveOutputProgramChild* p = partitions.add("P", {1});
        g_monitorMgr->setLinkage(p, 18);
        g_monitorMgr->setInputOfOutput(4, 18);
        strip.select({18});
        strip.view->sl_DelMonitor();
        // The windows behind the deleted one move up by one step and keep their numbers: 19 now
        // stands where 18 stood.
        QCOMPARE(strip.row(), QList<int>({17, 19, 20, 21, 22, 23, 24}));
        for (int i = 0; i < 7; ++i) {
            CMonitorItem* w = strip.window(strip.row()[i]);
            QCOMPARE(w->pos(), QPointF(153.0 * i, 3));
            QCOMPARE(g_monitorMgr->port(w)->m_dX, 153.0 * i);
        }
        // Seven windows of 153 each give 1071, so the append position moves back together with the
        // row.
        QCOMPARE(strip.view->m_dNextX, 1071.0);
        // Nothing is kept under the freed number.
        QVERIFY(!strip.window(18));
        QVERIFY(!strip.record(18));
        QCOMPARE(g_monitorMgr->inputOfOutput(18), 0);
        QCOMPARE(strip.view->linkageOf(p), 0);
        QCOMPARE(g_monitorMgr->m_ports.size(), 7);
        // The freed number is given again, at the row's end.
        strip.view->sl_InsertMonitor();
        QVERIFY(strip.window(18));
        QCOMPARE(strip.window(18)->pos(), QPointF(1071, 3));
        QCOMPARE(strip.row().last(), 18);

        // Several at once, and nothing selected does nothing.
        strip.select({17, 24});
        strip.view->sl_DelMonitor();
        QCOMPARE(strip.row(), QList<int>({19, 20, 21, 22, 23, 18}));
        // The deletion took the selected windows away, so nothing is selected now and this second
        // call meets the empty selection.
        strip.view->sl_DelMonitor();
        QCOMPARE(strip.row().size(), 6);

        // Deleting everything has to empty four things together: the scene, the manager's records,
        // the view's window list and the append position. One left behind would show in the next
        // window's place or number.
        strip.view->sl_DelAllMonitor();
        QVERIFY(strip.view->m_pScene->items().isEmpty());
        QVERIFY(g_monitorMgr->m_ports.isEmpty());
        QVERIFY(strip.view->m_windows.isEmpty());
        QCOMPARE(strip.view->m_dNextX, 0.0);
        for (int port = 17; port <= 24; ++port)
            QVERIFY(!strip.window(port) && !strip.record(port));
        // With the row empty, numbering starts again at the first number past the 16 outputs.
        strip.view->sl_InsertMonitor();
        QCOMPARE(strip.row(), QList<int>({17}));
    }

    void numbersStayWithinTheTables()
    {
        // The model with the most outputs in these tests, whose windows start at 289. The loop
        // fills the strip from its first eight windows up to the last number, 999.
        Strip strip(288);
        // 289 to 999 are free for windows: 711 in all.
        while (strip.view->m_pScene->items().size() < 711)
            QVERIFY(strip.view->addMonitor());
        QVERIFY(strip.window(999));
        // With no number left addMonitor() returns null, and the menu's slot must cope with that.
        // The counts below show that neither call left a window in the scene or in the view's
        // list.
        QVERIFY(!strip.view->addMonitor());
        strip.view->sl_InsertMonitor();
        QCOMPARE(strip.view->m_pScene->items().size(), 711);
        QCOMPARE(strip.view->m_windows.size(), 711);
        // A freed number below 999 is given again.
        strip.select({500});
        strip.view->sl_DelMonitor();
        // 500 is the one free number, so the search has to find a gap in the middle of the range
        // and not merely look past the end.
        CMonitorItem* again = strip.view->addMonitor();
        QVERIFY(again);
        QCOMPARE(again->m_nPort, 500);
    }

    void scrollRange_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maximum");
        // Eight windows and the margin take 3 + 8 * 153 = 1227 px. A view of 800 leaves 427 to
        // scroll, while one of 1300 shows everything.
        QTest::newRow("800 wide") << 800 << 427;
        QTest::newRow("1300 wide") << 1300 << 0;
    }

    void scrollRange()
    {
        QFETCH(int, width);
        QFETCH(int, maximum);
        Strip strip(16);
        strip.view->setFixedHeight(125);
        strip.view->resize(width, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        // The offscreen platform may give the window a little less.
        const int page = strip.view->width();
        QVERIFY(qAbs(page - width) <= 4);
        QCOMPARE(strip.view->m_viewRect.width(), page);
        // The graphics view sets its bars again when it lays itself out.
        strip.view->updateScrollRange();
        QScrollBar* bar = strip.view->horizontalScrollBar();
        QCOMPARE(bar->pageStep(), page);
        // The table's maximum holds for the full width, so each missing pixel adds one: at 798
        // instead of 800 it is 429. The wide case stays at 0, since up to 4 px less than 1300 is
        // still more than 1227.
        QCOMPARE(bar->maximum(), maximum ? maximum + width - page : 0);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(strip.view->m_pScene->backgroundBrush().color(), QColor(239, 248, 254));
        // A new window scrolls back to the start.
        bar->setValue(bar->maximum());
        strip.view->sl_InsertMonitor();
        // Every window stays in reach whatever the view recalculates.
        QVERIFY(strip.view->m_pScene->sceneRect().right() >= strip.window(25)->sceneBoundingRect().right());
        // Nine windows take 3 + 9 * 153 = 1380 px, so a view 1300 wide now has 80 to scroll as
        // well.
        QCOMPARE(bar->maximum(), std::max(0, 3 + 9 * 153 - page));
        QCOMPARE(bar->value(), 0);
    }

    void clicksSelect()
    {
        Strip strip(16);
        // At 1400 px the whole row of 1227 fits, so each window can be clicked without scrolling.
        strip.view->resize(1400, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        // A graphics view receives its mouse events on the viewport, and mapFromScene() gives
        // coordinates of that widget.
        QWidget* vp = strip.view->viewport();
        const auto at = [&](int port) {
            return strip.view->mapFromScene(strip.window(port)->sceneBoundingRect().center());
        };
        const auto selected = [&] {
            // selectedPorts() is not relied on to be in order of number, so the list is sorted
            // before it is compared.
            QList<int> ports = strip.view->selectedPorts();
            std::sort(ports.begin(), ports.end());
            return ports;
        };
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(18));
        QCOMPARE(selected(), QList<int>({18}));
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(20));
        QCOMPARE(selected(), QList<int>({20}));
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(22));
        QCOMPARE(selected(), QList<int>({20, 22}));
        // The last window ends at 7 * 153 + 150 = 1221, so x = 1300 is empty background, where a
        // click clears the selection.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(1300, 50));
        QCOMPARE(selected(), QList<int>());
        // Windows never move with the mouse.
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(17));
        QTest::mouseMove(vp, at(17) + QPoint(40, 10));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(17) + QPoint(40, 10));
        QCOMPARE(strip.window(17)->pos(), QPointF(0, 3));
    }

    // --- menu and edits ---

    void contextMenu_data()
    {
        QTest::addColumn<QList<int>>("selected");
        // The fifth item depends on the selection: the font item for none or one window, the
        // rename item for several. The last two items act on a single window and are disabled for
        // several.
        QTest::addColumn<QString>("fifth");
        QTest::addColumn<bool>("portAndLink");
        QTest::newRow("nothing selected") << QList<int>{} << "/change_font" << true;
        QTest::newRow("one window") << QList<int>{18} << "/change_font" << true;
        QTest::newRow("two windows") << QList<int>{18, 20} << "/change_name" << false;
    }

    void contextMenu()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, fifth);
        QFETCH(bool, portAndLink);
        Strip strip(16);
        strip.select(selected);
        // The menu is built without being shown, so no popup blocks the test.
        strip.view->buildContextMenu();
        const QList<QAction*> actions = strip.view->m_contextMenu.actions();
        QCOMPARE(actions.size(), 7);
        const QStringList keys = {"/add_video", "/delete_video", "/delete_all_video", "/change_color", fifth,
                                  "/port_set", "/partition_joint"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(actions[i]->text(), uiText(keys[i]));
        QCOMPARE(actions[5]->isEnabled(), portAndLink);
        QCOMPARE(actions[6]->isEnabled(), portAndLink);
        // Rebuilt, not added to.
        strip.view->buildContextMenu();
        QCOMPARE(strip.view->m_contextMenu.actions().size(), 7);
        actions.size();
        // The actions are fetched from the menu again, because those in `actions` belong to the
        // build before. Triggering the first item shows that it is connected: eight windows become
        // nine.
        strip.view->m_contextMenu.actions()[0]->trigger();
        QCOMPARE(strip.view->m_pScene->items().size(), 9);
    }

    void recolour()
    {
        Strip strip(16);
        // Two different colours tell which of the selected windows the dialog takes its starting
        // colour from.
        g_monitorMgr->portRecord(18)->m_color = Qt::red;
        g_monitorMgr->portRecord(20)->m_color = Qt::blue;
        strip.select({18, 20});
        // The order is read from the view before the slot runs, since the last window in that
        // order, not the highest number, supplies the starting colour.
        const QList<int> order = strip.view->selectedPorts();
        const QColor last = strip.record(order.last())->m_color;
        QColor shown;
        // onModal() has to come before the slot, which returns only once its dialog is closed.
        onModal<CDlgSetColor>([&](CDlgSetColor* d) {
            shown = d->color();
            d->sl_cancel();
        });
        strip.view->sl_ReColor();
        QCOMPARE(shown, last);
        QCOMPARE(strip.record(18)->m_color, QColor(Qt::red));
        QCOMPARE(strip.record(20)->m_color, QColor(Qt::blue));
        onModal<CDlgSetColor>([&](CDlgSetColor* d) {
            d->setColor(10, 20, 30);
            d->sl_sure();
        });
        strip.view->sl_ReColor();
        QCOMPARE(strip.record(18)->m_color, QColor(10, 20, 30));
        QCOMPARE(strip.record(20)->m_color, QColor(10, 20, 30));
        // A window outside the selection keeps the default colour.
        QCOMPARE(strip.record(17)->m_color, QColor(0, 100, 180));
    }

    void refont()
    {
        Strip strip(16);
        // One window: name and font.
        strip.select({18});
        onModal<CDlgSetText>([](CDlgSetText* d) {
            // The name contains markup on purpose: it has to arrive in the record as typed, tags
            // included, and not be read as rich text.
            d->m_pTextEdit->setPlainText(QStringLiteral("<b>Lobby</b>"));
            d->m_pBoldButton->setChecked(true);
            // Checking the button from code only changes its state; this slot takes the state over
            // into the text format.
            d->sl_setCurrentFormat();
            d->sl_OK();
        });
        strip.view->sl_ReFont();
        QCOMPARE(strip.record(18)->m_strName, QStringLiteral("<b>Lobby</b>"));
        // 75 is the value of QFont::Bold. The format and the font in the record are separate
        // members, and both have to receive the change.
        QCOMPARE(strip.record(18)->m_pTextFormat->fontWeight(), 75);
        QCOMPARE(strip.record(18)->m_font.weight(), 75);

        // Two windows: the font only, each record with a format of its own.
        strip.select({19, 20});
        onModal<CDlgSetText>([](CDlgSetText* d) {
            d->m_pItalicButton->setChecked(true);
            d->sl_setCurrentFormat();
            // The typed text must have no effect with two windows selected: the names compared
            // below are still the defaults.
            d->m_pTextEdit->setPlainText(QStringLiteral("Hall"));
            d->sl_OK();
        });
        strip.view->sl_ReFont();
        for (int port : {19, 20}) {
            QCOMPARE(strip.record(port)->m_strName, uiText("/monitoring_video") + QString::number(port));
            QVERIFY(strip.record(port)->m_pTextFormat->fontItalic());
            QVERIFY(strip.record(port)->m_font.italic());
            // The bold set for window 18 must not carry over into this second use of the dialog.
            QCOMPARE(strip.record(port)->m_font.weight(), int(QFont::Normal));
        }
        // With a shared format object, a later change to one window's font would show in the
        // other.
        QVERIFY(strip.record(19)->m_pTextFormat != strip.record(20)->m_pTextFormat);

        // An emptied text changes nothing.
        strip.select({21});
        // The pointer is kept to show that the format object is not even replaced when the text is
        // empty.
        QTextCharFormat* before = strip.record(21)->m_pTextFormat;
        onModal<CDlgSetText>([](CDlgSetText* d) {
            d->m_pTextEdit->clear();
            d->sl_OK();
        });
        strip.view->sl_ReFont();
        QCOMPARE(strip.record(21)->m_pTextFormat, before);
        QCOMPARE(strip.record(21)->m_strName, uiText("/monitoring_video") + "21");
    }

    void rename()
    {
        Strip strip(16);
        // One name goes to each selected window, so names need not be unique; the windows are told
        // apart by their numbers.
        strip.select({17, 18});
        onModal<CDlgScrToolBox>([](CDlgScrToolBox* d) {
            d->m_pNameEdit->setText(QStringLiteral("Stage"));
            d->sl_Ok();
        });
        strip.view->sl_ReName();
        QCOMPARE(strip.record(17)->m_strName, QStringLiteral("Stage"));
        QCOMPARE(strip.record(18)->m_strName, QStringLiteral("Stage"));
        QCOMPARE(strip.record(19)->m_strName, uiText("/monitoring_video") + "19");
    }

    void renumber()
    {
        Strip strip(16);
        RegisteredPartitions partitions;
        CSaveOutputProgramChild* p = partitions.add("P", {1, 2});
        // The window, its record, the partition's link and the routing are all found by number.
        // Each gets an entry under 18 so that the move to 30 can be checked for every one of them.
        strip.view->linkPartition(p, 18);
        strip.record(18)->m_nLinkageFlag = true;
        g_monitorMgr->setInputOfOutput(3, 18);
        // The pointers are taken beforehand to show that the same window and record are filed
        // under the new number and not created afresh.
        CMonitorItem* w = strip.window(18);
        CMonitorPort* rec = strip.record(18);
        strip.select({18});
        onModal<CDlgScrToolBox>([](CDlgScrToolBox* d) {
            d->m_pNameEdit->setText(QStringLiteral("30"));
            d->sl_Ok();
        });
        strip.view->sl_ReOutPort();
        QCOMPARE(w->m_nPort, 30);
        QCOMPARE(rec->m_nPort, 30);
        QCOMPARE(strip.window(30), w);
        QCOMPARE(strip.record(30), rec);
        // The old number keeps nothing; the partition's link goes with the window.
        QVERIFY(!strip.window(18));
        QVERIFY(!strip.record(18));
        // The routing belongs to the device's output and not to the window, so it is cleared under
        // 18 and not carried to 30.
        QCOMPARE(g_monitorMgr->inputOfOutput(18), 0);
        QCOMPARE(strip.view->linkageOf(p), 30);
        QVERIFY(rec->m_nLinkageFlag);
        // A new window takes the freed number.
        QCOMPARE(strip.view->addMonitor()->m_nPort, 18);

        // The dialog refuses a number another window carries.
        strip.select({19});
        int notices = 0;
        // Counts the notices and answers them at once, so none waits for a click. An unexpected
        // text is only logged, as the handler must still return an answer.
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            ++notices;
            if (r.text != uiText("/port_set_dialog_text2"))
                qWarning() << "unexpected notice" << r.text;
            return CModalSeam::Answer();
        });
        onModal<CDlgScrToolBox>([](CDlgScrToolBox* d) {
            d->m_pNameEdit->setText(QStringLiteral("30"));
            d->sl_Ok();
            // OK was refused and the dialog is still open. Cancel closes it, so that
            // sl_ReOutPort() can return.
            d->sl_CanCel();
        });
        strip.view->sl_ReOutPort();
        QCOMPARE(notices, 1);
        QCOMPARE(strip.window(19)->m_nPort, 19);
    }

    // Set Port on a window named after its number names it after the new
    // one, so the window Add Monitor Window makes next under the freed number
    // is no twin; a name the operator gave stays.
    void renumberedNameFollowsTheNumber_data()
    {
        QTest::addColumn<QString>("given");  // the name before; empty: the default
        QTest::addColumn<QString>("after");  // the renumbered window's; empty: the default
        QTest::newRow("default name") << QString() << QString();
        QTest::newRow("own name") << "Stage" << "Stage";
        // The name is a default, but for 21 and not for the window's own 18, so it counts as given
        // by the operator and stays.
        QTest::newRow("another number's default") << uiText("/monitoring_video") + "21"
                                                  << uiText("/monitoring_video") + "21";
        // Named while the other language was in use.
        const QString other = g_settings->value(
            (g_language == QLatin1String("english") ? QStringLiteral("chinese") : QStringLiteral("english"))
            + QStringLiteral("/monitoring_video")).toString();
        // Were the other language's text missing or equal to the current one, the two rows below
        // would repeat the rows above without testing anything new.
        QVERIFY(!other.isEmpty() && other != uiText("/monitoring_video"));
        // The window's own default is recognised in either language, and the new name is written
        // in the current one. The empty `after` stands for that default.
        QTest::newRow("default name in the other language") << other + "18" << QString();
        QTest::newRow("another number's default in the other language") << other + "21" << other + "21";
    }

    void renumberedNameFollowsTheNumber()
    {
        QFETCH(QString, given);
        QFETCH(QString, after);
        Strip strip(16);
        strip.view->resize(1400, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        // The name is written straight into the record, which leaves the number untouched; an
        // empty value keeps the default the window was made with.
        if (!given.isEmpty())
            strip.record(18)->m_strName = given;
        QVERIFY(renumberFromMenu(strip.view.get(), 18, QStringLiteral("30")));
        QVERIFY(strip.record(30));
        QCOMPARE(strip.record(30)->m_strName, after.isEmpty() ? CMonitorView::defaultName(30) : after);
        // The menu is opened on window 17, but the item adds a window at the row's end. Its number
        // is the freed 18, the lowest one available.
        QVERIFY(clickStripMenu(strip.view.get(), 17, "/add_video"));
        QVERIFY(strip.record(18));
        QCOMPARE(strip.record(18)->m_strName, CMonitorView::defaultName(18));
        // Names are compared for uniqueness only where the window took a default. In the row that
        // keeps the default of 21, window 30 and window 21 rightly carry the same name.
        if (after.isEmpty()) {
            QSet<QString> names;
            for (int port : strip.row())
                names.insert(strip.record(port)->m_strName);
            QCOMPARE(names.size(), strip.row().size());
        }
    }

    void lockGuardsTheStrip()
    {
        CMainWindow window;
        // The lock is read from the main window through this global, so it has to point to the
        // window before the slots are called.
        g_mainWindow = &window;
        Strip strip(16);
        window.m_bLocked = true;
        int notices = 0;
        CModalSeam::setHandler([&](const CModalSeam::Request&) {
            ++notices;
            return CModalSeam::Answer();
        });
        // With a window selected, the editing slots have something to work on, so it is the lock
        // that stops them and not an empty selection.
        strip.select({18});
        strip.view->sl_InsertMonitor();
        strip.view->sl_DelMonitor();
        strip.view->sl_DelAllMonitor();
        strip.view->sl_ReColor();
        strip.view->sl_ReFont();
        strip.view->sl_ReOutPort();
        strip.view->sl_ReName();
        strip.view->sl_Linkage();
        // Eight slots were called and each one shows a single notice. No dialog may come up behind
        // it, or the call would not have returned.
        QCOMPARE(notices, 8);
        QCOMPARE(strip.row(), QList<int>({17, 18, 19, 20, 21, 22, 23, 24}));
        // The event goes to the viewport, where a scroll area receives its context menu events.
        // The ninth notice comes from this path, and the menu is not even filled.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(strip.view->viewport(), &event);
        QCOMPARE(notices, 9);
        QVERIFY(strip.view->m_contextMenu.actions().isEmpty());
        window.m_bLocked = false;
        // The global is reset before `window` goes out of scope, so it does not point to a
        // destroyed object in the next test.
        g_mainWindow = nullptr;
    }

    // --- drops and painting ---

    void drop_data()
    {
        QTest::addColumn<QString>("current");  // "top", "input" or "none"
        // Whether a drag started in the program is told by the event's source widget, which is
        // null for a drag from outside.
        QTest::addColumn<bool>("fromTree");
        QTest::addColumn<bool>("locked");
        QTest::newRow("top item current, dragged from a tree") << "top" << true << false;
        QTest::newRow("top item current, from outside the program") << "top" << false << false;
        QTest::newRow("top item current, screen locked") << "top" << true << true;
        QTest::newRow("an input current") << "input" << true << false;
        QTest::newRow("no current item") << "none" << true << false;
    }

    // A window takes every drop and changes no routing: the table keeps
    // what the device reported.
    void drop()
    {
        QFETCH(QString, current);
        QFETCH(bool, fromTree);
        QFETCH(bool, locked);
        CMainWindow window;
        g_mainWindow = &window;
        window.m_bLocked = locked;
        Strip strip(16);
        auto* top = new QTreeWidgetItem(QStringList("top"));
        g_inputTree->addTopLevelItem(top);
        auto* input = new QTreeWidgetItem(top, QStringList("In 1"));
        // The top item is entered with the input manager as a group, and removeGroup() at the end
        // takes it out again.
        g_inputMgr->newShutInputGroup(top);
        if (current == "top")
            g_inputTree->setCurrentItem(top);
        else if (current == "input")
            g_inputTree->setCurrentItem(input);
        else
            g_inputTree->setCurrentItem(nullptr);
        // The first argument is the input and the second the output: input 5 goes to output 20,
        // which is also a strip window's number on this model.
        RoutingFixture::route(5, 20);

        QMimeData mime;
        // The drop event is built by hand and sent straight to the window, so no real drag with an
        // event loop of its own is needed.
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(&mime);
        if (fromTree)
            event.setSource(g_inputTree);
        strip.view->m_pScene->sendEvent(strip.window(20), &event);
        // Acceptance and the unchanged routing are checked together: taking the drop must not be
        // mistaken for switching the input.
        QVERIFY(event.isAccepted());
        QCOMPARE(g_outPutMgr->inputOfOutput(20), 5);
        // The tree is shared by the tests, so the items added here are removed again.
        g_inputMgr->removeGroup(top, {input});
        g_mainWindow = nullptr;
    }

    void linkedInputShown_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("linkage");
        QTest::addColumn<bool>("partitions");
        QTest::addColumn<QString>("shown");
        // This row meets all the conditions, and each of the others breaks one. An input's name
        // appears only with the flag set, a number an input really has, and at least one partition
        // in the registry.
        QTest::newRow("linked, input 3") << true << 3 << true << "In 3";
        QTest::newRow("flag cleared") << false << 3 << true << "";
        QTest::newRow("linkage input 0") << true << 0 << true << "";
        QTest::newRow("no input of that number") << true << 12 << true << "";
        // 5000 has to be caught before it is used as an index into the input table, unlike 12,
        // which simply finds no input.
        QTest::newRow("number beyond the input table") << true << 5000 << true << "";
        QTest::newRow("no partitions") << true << 3 << false << "";
    }

    void linkedInputShown()
    {
        QFETCH(bool, flag);
        QFETCH(int, linkage);
        QFETCH(bool, partitions);
        QFETCH(QString, shown);
        Strip strip(8);
        TestInputs inputs(8);
        RegisteredPartitions registry;
        if (partitions)
            registry.add("P", {1});
        // The fields are written directly, so combinations can be tried that linking through the
        // dialog would not produce.
        strip.record(10)->m_nLinkageFlag = flag;
        strip.record(10)->m_nLinkage = linkage;
        QCOMPARE(strip.window(10)->linkedInputName(), shown);
        // Painting asks for the same name, so it is run too, to show that it copes with these
        // values.
        QVERIFY(!paintWindow(strip.window(10), false).isNull());
    }

    void painting()
    {
        Strip strip(16);
        CMonitorItem* w = strip.window(17);
        const QColor fill(0, 100, 180);
        // The point (75, 20) lies right of the number and above the band, and no input is linked,
        // so nothing but the fill is found there.
        QCOMPARE(QColor(paintWindow(w, false).pixel(75, 20)), fill);
        QCOMPARE(paintWindow(w, true).pixel(75, 20), fill.lighter(150).rgb());
        // Column 0 belongs to the frame, while column 2 is fill again, so the line cannot be wider
        // than two pixels.
        QCOMPARE(QColor(paintWindow(w, false).pixel(0, 50)), QColor(Qt::black));  // 1-pixel frame
        QCOMPARE(QColor(paintWindow(w, false).pixel(2, 50)), fill);
        // A window without a record, or with a number without record, still paints.
        g_monitorMgr->forgetPort(17);
        QVERIFY(!paintWindow(w, false).isNull());
        auto* loose = new CMonitorItem;
        // No window was created under 700, so there is no record to take a colour from, and the
        // default fill is expected.
        loose->m_nPort = 700;
        strip.view->m_pScene->addItem(loose);
        QCOMPARE(QColor(paintWindow(loose, false).pixel(75, 20)), fill);
        QCOMPARE(g_monitorMgr->m_ports.size(), 8);  // no empty entry added
        // Deleting the item also takes it out of the scene, so the strip is torn down with just
        // the windows it made itself.
        delete loose;
    }

    // The window draws what its description draws, whatever its colour,
    // its font and its texts, on a screen of one or two device pixels to
    // the pixel, and faded.
    void paintMatchesTheDescription_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<int>("opacity");
        const QColor blue(0, 100, 180);
        for (int ratio : {1, 2}) {
            QTest::addRow("default, ratio %d", ratio) << blue << 12 << "MON17" << false << false << ratio << 100;
            QTest::addRow("selected, ratio %d", ratio) << blue << 12 << "MON17" << true << false << ratio << 100;
            QTest::addRow("linked input, ratio %d", ratio) << blue << 12 << "MON17" << false << true << ratio << 100;
            QTest::addRow("black, ratio %d", ratio) << QColor(Qt::black) << 12 << "MON17" << false << false << ratio
                                                    << 100;
            QTest::addRow("white, ratio %d", ratio) << QColor(Qt::white) << 9 << "MON17" << true << false << ratio
                                                    << 100;
            // A translucent fill lets the background through, so overlapping strokes or a second
            // filling, which an opaque colour would hide, change the pixels.
            QTest::addRow("translucent, ratio %d", ratio) << QColor(200, 40, 40, 120) << 12 << "MON17" << false
                                                          << false << ratio << 100;
            // At 80 points the band's height of fh + 4 exceeds the window's 100, so its top edge
            // lies above the window.
            QTest::addRow("band over the whole window, ratio %d", ratio) << QColor(20, 140, 60) << 80 << "Big"
                                                                         << false << false << ratio << 100;
            QTest::addRow("long name, ratio %d", ratio) << QColor(90, 30, 120) << 12
                                                        << "A window name far wider than the window" << false
                                                        << false << ratio << 100;
        }
        // At half opacity, drawing calls that overlap leave visible traces, so these rows also
        // test the way the picture is composed.
        QTest::newRow("faded") << blue << 12 << "MON17" << false << false << 1 << 50;
        QTest::newRow("faded, selected") << QColor(Qt::white) << 12 << "MON17" << true << false << 1 << 50;
    }

    void paintMatchesTheDescription()
    {
        QFETCH(QColor, colour);
        QFETCH(int, pointSize);
        QFETCH(QString, name);
        QFETCH(bool, selected);
        QFETCH(bool, linked);
        QFETCH(int, ratio);
        QFETCH(int, opacity);
        Strip strip(16);
        TestInputs inputs(8);
        RegisteredPartitions registry;
        // At least one partition must exist, or the linked input's name would not be drawn.
        registry.add("P", {1});
        CMonitorItem* window = strip.window(17);
        CMonitorPort* rec = strip.record(17);
        rec->m_color = colour;
        rec->m_font.setPointSize(pointSize);
        rec->m_strName = name;
        rec->m_nLinkageFlag = linked;
        rec->m_nLinkage = linked ? 3 : 0;
        const QString input = window->linkedInputName();
        // Makes sure that the linked rows really draw a name and the others none; two pictures
        // that both lacked it would match as well.
        QCOMPARE(input.isEmpty(), !linked);
        // The whole images are compared, including the margin around the window, where painting
        // out of bounds would show.
        QCOMPARE(paintedWindow(window, selected, ratio, opacity),
                 referenceWindow(*rec, name, QString::number(rec->m_nPort), input, selected, ratio, opacity));
    }

    // --- partition linkage ---

    void linkageLookups()
    {
        Strip strip(16);
        RegisteredPartitions registry;
        CSaveOutputProgramChild* p = registry.add("P", {3, 4});
        CSaveOutputProgramChild* empty = registry.add("E", {});
        QCOMPARE(strip.view->linkageOf(p), 0);
        QVERIFY(!strip.view->isLinked(p));
        // A lookup that created a missing entry would make partitions appear in the table that
        // nobody had linked.
        QVERIFY(g_monitorMgr->m_linkage.isEmpty());  // lookups add nothing
        RoutingFixture::route(7, 3);
        // linkPartition() returns the number the partition was linked to before, with 0 for none.
        // The caller can use it to find the window being left.
        QCOMPARE(strip.view->linkPartition(p, 17), 0);
        // The partition's input is that of its first output: 7 is routed to output 3, and {3, 4}
        // begins with 3.
        QCOMPARE(strip.record(17)->m_nLinkage, 7);
        QCOMPARE(strip.view->linkPartition(p, 20), 17);
        QCOMPARE(strip.view->linkageOf(p), 20);
        QVERIFY(strip.view->isLinked(p));
        // A partition without outputs carries input 0.
        strip.record(21)->m_nLinkage = 9;
        QCOMPARE(strip.view->linkPartition(empty, 21), 0);
        QCOMPARE(strip.record(21)->m_nLinkage, 0);
        // A number without window: the link is kept, no record is touched.
        QCOMPARE(strip.view->linkPartition(p, 600), 20);
    }

    void linkageDialog_data()
    {
        QTest::addColumn<int>("linkedBefore");  // 0: none
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("twins");        // a second partition of the same name
        QTest::newRow("two windows, not linked before") << 0 << QList<int>{17, 18} << false;
        QTest::newRow("linked before to another window") << 21 << QList<int>{17} << false;
        QTest::newRow("two partitions named alike") << 0 << QList<int>{19} << true;
        QTest::newRow("no window selected") << 21 << QList<int>{} << false;
    }

    void linkageDialog()
    {
        QFETCH(int, linkedBefore);
        QFETCH(QList<int>, selected);
        QFETCH(bool, twins);
        Strip strip(16);
        RegisteredPartitions registry;
        // Another partition is registered first, so that the one wanted is not already current in
        // the list and a key press is needed to reach it.
        registry.add("Other", {9});
        CSaveOutputProgramChild* p = registry.add("Stage", {5, 6});
        CSaveOutputProgramChild* twin = twins ? registry.add("Stage", {7}) : nullptr;
        // Input 4 goes to output 5, the first one of "Stage", and is therefore the input expected
        // in the linked window.
        RoutingFixture::route(4, 5);
        if (linkedBefore) {
            strip.view->linkPartition(p, linkedBefore);
            strip.record(linkedBefore)->m_nLinkageFlag = true;
        }
        strip.view->resize(1400, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        strip.select(selected);
        const QList<int> order = strip.view->selectedPorts();

        // The partition is chosen with the Down key; Return there links
        // nothing (no key is the default); Tab moves to OK, Space presses it.
        int count = -1;
        QString first;
        QString chosen;
        int result = -1;
        const auto operate = [&](CDlgLinkage* dialog) {
            count = dialog->m_pComboBox->count();
            first = dialog->m_pComboBox->currentText();
            // The steps end with a plain return, because a failed check in a lambda would not end
            // the test. `result` then stays at -1 and the comparison after the dialog reports it.
            if (QApplication::focusWidget() != dialog->m_pComboBox)
                return;
            QTest::keyClick(dialog->m_pComboBox, Qt::Key_Down);
            chosen = dialog->sl_comboBox();
            QTest::keyClick(dialog->m_pComboBox, Qt::Key_Return);
            if (!dialog->isVisible())
                return;
            QTest::keyClick(dialog->m_pComboBox, Qt::Key_Tab);
            if (QApplication::focusWidget() != dialog->m_pSureButton)
                return;
            QTest::keyClick(dialog->m_pSureButton, Qt::Key_Space);
            // The result is taken only when Space has really closed the dialog.
            if (!dialog->isVisible())
                result = dialog->result();
        };
        // With an empty selection value(0) yields 0, which is no window's number.
        if (order.size() < 2) {
            QVERIFY(linkFromMenu(strip.view.get(), selected.value(0), operate));
        } else {
            // The menu offers no link for two windows; the dialog all the same
            // keeps the last one.
            QTimer::singleShot(0, [&] {
                if (auto* dialog = qobject_cast<CDlgLinkage*>(QApplication::activeModalWidget())) {
                    if (QTest::qWaitForWindowActive(dialog))
                        operate(dialog);
                    if (dialog->isVisible())
                        dialog->reject();
                }
            });
            strip.view->sl_Linkage();
        }
        // The list has one entry for each partition and not for each name, so the twins make it
        // Other, Stage, Stage.
        QCOMPARE(count, twins ? 3 : 2);
        QCOMPARE(first, QStringLiteral("Other"));
        QCOMPARE(chosen, QStringLiteral("Stage"));
        QCOMPARE(result, 1);

        if (order.isEmpty()) {
            // With no window selected, OK closes the dialog but leaves the earlier link and its
            // flag as they were.
            QCOMPARE(strip.view->linkageOf(p), linkedBefore);
            QVERIFY(strip.record(linkedBefore)->m_nLinkageFlag);
            return;
        }
        // Among several selected windows the last in the view's order gets the link; the ones
        // before it must end without flag and input.
        const int last = order.last();
        // Both partitions of the name are linked to the window.
        QCOMPARE(strip.view->linkageOf(p), last);
        if (twin)
            QCOMPARE(strip.view->linkageOf(twin), last);
        QVERIFY(strip.record(last)->m_nLinkageFlag);
        QCOMPARE(strip.record(last)->m_nLinkage, twin ? 0 : 4);  // the twin, linked last, carries output 7's input
        for (int port : order.mid(0, order.size() - 1)) {
            QVERIFY(!strip.record(port)->m_nLinkageFlag);
            QCOMPARE(strip.record(port)->m_nLinkage, 0);
        }
        // The window linked before has no partition left, so its flag and its input are cleared.
        if (linkedBefore) {
            QVERIFY(!strip.record(linkedBefore)->m_nLinkageFlag);
            QCOMPARE(strip.record(linkedBefore)->m_nLinkage, 0);
        }
    }

    // Keys in the linkage dialog as an operator presses them: Return in the
    // list does nothing (no key is the default); Tab to OK and Space links
    // the shown partition; Escape (also after Tab) and Return on a focused
    // Cancel link nothing.
    void linkageDialogKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Return") << QList<int>{Qt::Key_Return} << false << false;
        QTest::newRow("Enter") << QList<int>{Qt::Key_Enter} << false << false;
        QTest::newRow("Tab to OK, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false << false;
        QTest::newRow("Tab to OK, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << true << true;
        QTest::newRow("Tab to Cancel, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << false
                                               << true;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << false << true;
        QTest::newRow("Tab then Escape") << QList<int>{Qt::Key_Tab, Qt::Key_Escape} << false << true;
    }

    void linkageDialogKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, linked);
        QFETCH(bool, closed);
        Strip strip(16);
        RegisteredPartitions registry;
        CSaveOutputProgramChild* p = registry.add("Stage", {5, 6});
        strip.select({17});
        // The dialog is shown without a modal loop, so the keys can be sent from here one after
        // the other.
        CDlgLinkage dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The focus is asked for again before each key, since Tab moves it from the list to OK and
        // on to Cancel. Without a focused widget the dialog itself gets the key.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key(key));
        QCOMPARE(!dialog.isVisible(), closed);
        // result() is 0 for a dialog not yet closed, so the rows that stay open compare as not
        // accepted too.
        QCOMPARE(dialog.result() == QDialog::Accepted, linked);
        QCOMPARE(strip.view->linkageOf(p), linked ? 17 : 0);
    }

    void linkageDialogWithoutPartitions()
    {
        Strip strip(16);
        strip.select({17});
        CDlgLinkage dialog(nullptr);
        QCOMPARE(dialog.m_pComboBox->count(), 0);
        // -1 is a marker: closing by OK or by Cancel would replace it with 1 or 0, so finding it
        // unchanged shows that OK did not close the dialog.
        dialog.setResult(-1);
        dialog.sl_sure();
        QCOMPARE(dialog.result(), -1);  // stays open
        dialog.sl_cancel();
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!strip.record(17)->m_nLinkageFlag);
    }

    // Link a window, follow the device's reports, then delete or renumber the
    // window and report again: nothing reaches the old window. Linked to a
    // second partition as well, the window shows the last report for either.
    void linkageFollowsTheDevice_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("delete") << "delete";
        QTest::newRow("renumber") << "renumber";
        QTest::newRow("renumber, then delete") << "both";
        QTest::newRow("link to another partition") << "relink";
    }

    void linkageFollowsTheDevice()
    {
        QFETCH(QString, edit);
        // A wall of 8 outputs on a 16-output device: windows 9 to 16 stand
        // for the device's outputs beyond the wall.
        Strip strip(8);
        TestInputs inputs(16);
        RegisteredPartitions registry;
        CSaveOutputProgramChild* stage = registry.add("Stage", {2, 3});
        CSaveOutputProgramChild* side = registry.add("Side", {4});
        CDeviceSimulator sim("KORVA-NEX1616");
        QVERIFY(sim.listenTcp());
        CTcpClient* client = connectTcp(sim);
        QVERIFY(client);
        // The test goes on only after the simulator has answered, so that the connection is known
        // to work in both directions.
        QVERIFY(QTest::qWaitFor([&] { return client->m_bReplySeen; }, 5000));

        strip.view->resize(1400, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        // OK clicked with the mouse on the first partition, then on the second
        // chosen with the Down key.
        const auto pickAndClickOk = [](int downs, QString* chosen) {
            return [downs, chosen](CDlgLinkage* dialog) {
                for (int i = 0; i < downs; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                *chosen = dialog->m_pComboBox->currentText();
                QTest::mouseClick(dialog->m_pSureButton, Qt::LeftButton);
            };
        };
        QString chosen;
        strip.select({12});
        QVERIFY(linkFromMenu(strip.view.get(), 12, pickAndClickOk(0, &chosen)));
        QCOMPARE(chosen, QStringLiteral("Stage"));
        // The record is kept by pointer. It survives a renumbering but not the deletion of its
        // window, so the checks below read it only in the cases where the window still exists.
        CMonitorPort* rec = strip.record(12);
        QVERIFY(rec->m_nLinkageFlag);

        // The record is not changed by sending but by the device's report coming back through the
        // link, hence the wait.
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 5, {2, 3});
        QTRY_COMPARE_WITH_TIMEOUT(rec->m_nLinkage, 5, 3000);
        QCOMPARE(strip.window(12)->linkedInputName(), QStringLiteral("In 5"));
        // The window's own output is reported too.
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 6, {12});
        QTRY_COMPARE_WITH_TIMEOUT(g_monitorMgr->inputOfOutput(12), 6, 3000);

        if (edit == "relink") {
            strip.select({12});
            QVERIFY(linkFromMenu(strip.view.get(), 12, pickAndClickOk(1, &chosen)));
            QCOMPARE(chosen, QStringLiteral("Side"));
            QCOMPARE(strip.view->linkageOf(side), 12);
            QCOMPARE(strip.view->linkageOf(stage), 12);  // Stage keeps its link
            QVERIFY(rec->m_nLinkageFlag);
            // The window now shows the input of the partition linked last. That is 0 for Side,
            // which replaces the 5 shown for Stage.
            QCOMPARE(rec->m_nLinkage, 0);  // nothing routed to output 4 yet
        } else if (edit == "delete") {
            strip.select({12});
            strip.view->sl_DelMonitor();
        } else {
            // This branch serves "renumber" as well as "both"; the latter deletes the window under
            // its new number afterwards.
            QVERIFY(renumberFromMenu(strip.view.get(), 12, QStringLiteral("40")));
            QCOMPARE(rec->m_nPort, 40);
            QCOMPARE(strip.view->linkageOf(stage), 40);
            if (edit == "both") {
                strip.select({40});
                strip.view->sl_DelMonitor();
            }
        }
        if (edit == "renumber")
            QVERIFY(rec->m_nLinkageFlag);
        // Reports for the partition and for the old number reach nothing that
        // is gone (ASan); the renumbered window follows its partition.
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 7, {2, 3});
        CLinks::sendRouting(COutPutMgr::SwitchVideo, 8, {12});
        // The report for output 12 was asked for last. Once it is in, the earlier one for outputs
        // 2 and 3 has been handled too, so the next line needs no wait.
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(12), 8, 3000);
        QCOMPARE(g_outPutMgr->inputOfOutput(2), 7);
        if (edit == "renumber") {
            QTRY_COMPARE_WITH_TIMEOUT(rec->m_nLinkage, 7, 3000);
            QCOMPARE(strip.window(40)->linkedInputName(), QStringLiteral("In 7"));
            QCOMPARE(g_monitorMgr->inputOfOutput(40), 0);  // the old number's routing stays behind
        }
        if (edit == "relink") {
            QVERIFY(strip.window(12));
            QCOMPARE(rec->m_nLinkage, 7);
            CLinks::sendRouting(COutPutMgr::SwitchVideo, 9, {4});
            QTRY_COMPARE_WITH_TIMEOUT(rec->m_nLinkage, 9, 3000);
            // Output 3 is the second one of Stage: a report for any output of the partition
            // reaches the window, not just one for its first.
            CLinks::sendRouting(COutPutMgr::SwitchVideo, 10, {3});
            QTRY_COMPARE_WITH_TIMEOUT(rec->m_nLinkage, 10, 3000);
            QCOMPARE(strip.window(12)->linkedInputName(), QStringLiteral("In 10"));
        } else {
            QVERIFY(!strip.window(12));
        }
        // The links are reset while the simulator still exists; it is destroyed when this function
        // ends.
        resetLinks();
    }

    // Two partitions in one window; moving one to another window leaves the
    // first window linked to the other, showing the other's input.
    void movingOneOfTwoKeepsTheOther()
    {
        Strip strip(8);
        TestInputs inputs(16);
        RegisteredPartitions registry;
        CSaveOutputProgramChild* stage = registry.add("Stage", {2, 3});
        CSaveOutputProgramChild* side = registry.add("Side", {4});
        // Stage's first output carries input 5 and Side's only one input 6, so the number in a
        // record tells which partition it shows.
        RoutingFixture::route(5, 2);
        RoutingFixture::route(6, 4);
        strip.view->resize(1400, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        // Chooses by keyboard: down the list, Tab to OK, Space to press it. The focused widget is
        // asked for anew at each step because Tab changes it.
        const auto pick = [](int downs) {
            return [downs](CDlgLinkage*) {
                for (int i = 0; i < downs; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            };
        };
        strip.select({12});
        QVERIFY(linkFromMenu(strip.view.get(), 12, pick(0)));  // Stage
        strip.select({12});
        QVERIFY(linkFromMenu(strip.view.get(), 12, pick(1)));  // Side
        // Both partitions are linked to window 12 now, and the one linked last decides the input
        // shown.
        QCOMPARE(strip.record(12)->m_nLinkage, 6);
        strip.select({13});
        QVERIFY(linkFromMenu(strip.view.get(), 13, pick(0)));  // Stage moves on
        QCOMPARE(strip.view->linkageOf(stage), 13);
        QCOMPARE(strip.view->linkageOf(side), 12);
        QVERIFY(strip.record(13)->m_nLinkageFlag);
        QCOMPARE(strip.record(13)->m_nLinkage, 5);
        // Window 12 keeps its flag because Side is still linked to it. Clearing the window that a
        // partition leaves must depend on whether another one remains.
        QVERIFY(strip.record(12)->m_nLinkageFlag);
        QCOMPARE(strip.record(12)->m_nLinkage, 6);
        // Linked alone, a window that its partition leaves lets go.
        strip.select({14});
        QVERIFY(linkFromMenu(strip.view.get(), 14, pick(0)));  // Stage again
        // Stage was the only partition of window 13, so moving it to 14 clears the flag and the
        // input there.
        QVERIFY(!strip.record(13)->m_nLinkageFlag);
        QCOMPARE(strip.record(13)->m_nLinkage, 0);
    }

    void applierWritesLinkedWindows()
    {
        Strip strip(8);
        RegisteredPartitions registry;
        CSaveOutputProgramChild* a = registry.add("A", {1, 2});
        CSaveOutputProgramChild* b = registry.add("B", {2});
        registry.add("C", {2});  // not linked
        strip.view->linkPartition(a, 9);
        strip.view->linkPartition(b, 10);
        // The spy counts repaint requests for linked windows: one is expected for each window that
        // a report reaches.
        QSignalSpy changed(g_monitorMgr, &CMonitorMgr::windowChanged);
        // The arguments are input 4 and output 2. Output 2 is in A, B and C, but C has no window,
        // so two windows change.
        CReplyApplier().applySwitchReport(4, 2);
        QCOMPARE(strip.record(9)->m_nLinkage, 4);
        QCOMPARE(strip.record(10)->m_nLinkage, 4);
        QCOMPARE(changed.size(), 2);
        // Output 1 belongs to A alone, so window 9 changes to 5 and window 10 keeps its 4. That
        // brings the count to three, where it stays after the report for output 7.
        CReplyApplier().applySwitchReport(5, 1);
        QCOMPARE(strip.record(9)->m_nLinkage, 5);
        QCOMPARE(strip.record(10)->m_nLinkage, 4);
        CReplyApplier().applySwitchReport(6, 7);  // in no partition
        QCOMPARE(changed.size(), 3);
    }

    // --- loading ---

    void loadMode()
    {
        Strip strip(16);
        RegisteredPartitions registry;
        registry.add("Stage", {5});
        // Input 9 is what the partition carries now, while the rows below store 2. The two values
        // show which of them a loaded window took.
        RoutingFixture::route(9, 5);
        {
            // The database object lives only in this block, so it is gone before the strip opens
            // the table for loading.
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec("DELETE FROM CMonitorData"));
            const auto row = [&](const QString& mode, int port, double x, bool linked, const QString& zone) {
                db.m_pQuery->prepare(
                    "INSERT INTO CMonitorData (cmd_ModeName, cmd_Name, cmd_nPort, cmd_Color, cmd_Width, cmd_Height, "
                    "cmd_Rx, cmd_Ry, cmd_Font, cmd_UFlag, cmd_Linkage, cmd_LinkageFlag, cmd_ZoneName) "
                    "VALUES (?, ?, ?, ?, 150, 100, ?, 3, ?, ?, 2, ?, ?)");
                // The values are bound by position, so their order has to follow the question
                // marks in the statement. Width, height, y and the stored input 2 are constants
                // there and are not bound.
                for (const QVariant& v : QVariantList{mode, QStringLiteral("W%1").arg(port), port,
                                                      QColor(10, 20, 30), x, QFont("Sans", 14), true, linked, zone})
                    db.m_pQuery->addBindValue(v);
                QVERIFY2(db.m_pQuery->exec(), qPrintable(db.m_pQuery->lastError().text()));
            };
            row("M", 30, 0, false, "");
            // The position is a fraction on purpose: it must be restored as it was stored and not
            // be rounded to the 153 grid.
            row("M", 31, 153.5, true, "Stage");
            row("M", 32, 306, true, "Gone");
            row("M", 1200, 459, false, "");  // out of the tables: skipped
            row("M", 30, 612, false, "");    // the number again: skipped
            row("Other", 40, 0, false, "");
        }
        CCombineCase mode(nullptr);
        mode.m_strName = QStringLiteral("M");
        // Three windows do not fit into 300 px, so the bar has a range and its end differs from
        // its start.
        strip.view->resize(300, 125);
        strip.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.view.get()));
        strip.view->loadMode(&mode);
        QCOMPARE(strip.row(), QList<int>({30, 31, 32}));
        // The last window loaded stands at 306, which gives 459. The two skipped rows must not
        // move the append position on.
        QCOMPARE(strip.view->m_dNextX, 459.0);
        QScrollBar* bar = strip.view->horizontalScrollBar();
        // Loading leaves the strip scrolled to its end, unlike adding a window, which goes back to
        // the start.
        QCOMPARE(bar->value(), bar->maximum());
        CMonitorPort* r31 = strip.record(31);
        QCOMPARE(r31->m_strName, QStringLiteral("W31"));
        QCOMPARE(r31->m_color, QColor(10, 20, 30));
        QCOMPARE(r31->m_dX, 153.5);
        QCOMPARE(strip.window(31)->pos(), QPointF(153.5, 3));
        QCOMPARE(r31->m_font.family(), QStringLiteral("Sans"));
        QVERIFY(r31->m_pTextFormat->fontUnderline());
        // Linked to an existing partition: the input it carries now.
        QVERIFY(r31->m_nLinkageFlag);
        QCOMPARE(r31->m_nLinkage, 9);
        QCOMPARE(strip.view->linkageOf(registry.list.first()), 31);
        // Without such a partition the stored value stays.
        QCOMPARE(strip.record(32)->m_nLinkage, 2);
        // 1200 must not be wrapped around into the tables, where it would become 200.
        QVERIFY(!strip.window(1200 % 1000));

        CCombineCase none(nullptr);
        none.m_strName = QStringLiteral("nothing saved");
        // Loading replaces the strip's contents, so a mode without stored rows leaves it empty and
        // the next window would start at 0.
        strip.view->loadMode(&none);
        QVERIFY(strip.view->m_pScene->items().isEmpty());
        QCOMPARE(strip.view->m_dNextX, 0.0);
    }

    void loadChangover()
    {
        Strip strip(16);
        CChangoverCase changeover(nullptr);
        // The items serve only as keys for the changeover's records and are never shown. k3 gets
        // no record.
        QGraphicsRectItem k1, k2, k3;
        const auto add = [&](QGraphicsItem* key, int port, double x) {
            CMonitorPort* r = changeover.newMonitorPort(key);
            r->m_nPort = port;
            r->m_dX = x;
            r->m_dY = 3;
            // The fraction shows how the width is taken over: 150.7 becomes 150, cut off and not
            // rounded.
            r->m_dWidth = 150.7;
            r->m_dHeight = 100;
            r->m_strName = QStringLiteral("C%1").arg(port);
            r->m_color = Qt::red;
        };
        add(&k1, 40, 0);
        add(&k2, 41, 153);
        strip.view->loadChangoverCase({&k1, &k2}, &changeover);
        QCOMPARE(strip.row(), QList<int>({40, 41}));
        QCOMPARE(strip.record(41)->m_strName, QStringLiteral("C41"));
        QCOMPARE(strip.record(41)->m_dWidth, 150.0);
        QCOMPARE(strip.record(41)->m_color, QColor(0, 100, 180));  // colour not taken over
        // The view's list has the newest window in front, so the one loaded last comes first.
        QCOMPARE(strip.view->m_windows.first(), strip.window(41));
        QCOMPARE(strip.view->addMonitor()->pos(), QPointF(306, 3));
        // A key without record stops the load; the windows so far stay and a
        // new window follows them instead of landing on the first one.
        strip.view->loadChangoverCase({&k1, &k3, &k2}, &changeover);
        QCOMPARE(strip.row(), QList<int>({40}));
        QCOMPARE(strip.view->m_dNextX, 153.0);
        QCOMPARE(strip.view->addMonitor()->pos(), QPointF(153, 3));
    }

    // --- the strip in the program ---

    void installedBelowTheWall()
    {
        // The model has to be set before the main window is built, since the strip's numbering is
        // taken from it.
        g_nPorts = 16;
        g_machineType = QStringLiteral("KORVA-NEX1616");
        // Held by pointer so that the window can be destroyed in the middle of the test and the
        // globals checked afterwards.
        auto window = std::make_unique<CMainWindow>();
        g_mainWindow = window.get();
        window->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(g_monitorView);
        QCOMPARE(g_monitorView->height(), 125);
        QCOMPARE(g_monitorView->parentWidget(), window->centralWidget());
        QVERIFY(g_monitorView->geometry().top() >= g_screenView->geometry().bottom());
        QCOMPARE(g_monitorView->m_pScene->items().size(), 8);
        QVERIFY(g_monitorMgr->portItem(17));
        // The wall's scene outlives the main window, so its pointer is kept here and the scene is
        // deleted by hand at the end.
        CScreenScene* wallScene = g_outPutMgr->m_pScene;
        g_screenView->sl_DelAllScr();
        window->hide();
        g_mainWindow = nullptr;
        window.reset();
        // With the window gone, the global view pointer is null and the manager has let go of its
        // scene and its records, so nothing refers to the destroyed strip.
        QVERIFY(!g_monitorView);
        QVERIFY(!g_monitorMgr->m_pScene);
        QVERIFY(g_monitorMgr->m_ports.isEmpty());
        delete wallScene;
        g_outPutMgr->m_pScene = nullptr;
        g_machineType.clear();
    }
};

// The test class is declared in a .cpp file, so its moc code is included at the end; without it
// the class's meta-object would be missing at link time.
QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
