// The wall's context menu: its entries and their enabling for each kind of
// selection, renaming, re-fonting and recolouring tiles and partitions,
// closing outputs on a simulated device through one link, the output card
// dialog, and the wall's rows and columns (dialog, database, rebuild).
#include "CDeviceSimulator.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "link/CSerialPort.h"
#include "mainwindow/CCombineWidgetTree.h"
#include "project/CCombineMgr.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "mainwindow/viewglobals.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CDlgStartSet.h"
#include "project/CInputPort.h"
#include "project/CModalSeam.h"
#include "project/CMonitorMgr.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramChild.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "project/CStoredText.h"
#include "project/globals.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CDlgSetColor.h"
#include "wall/CDlgSetText.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs act on the next modal dialog of that class once it is up; gives up
// after two seconds.
template <class Dialog>
void whenModal(std::function<void(Dialog*)> act)
{
    // The timer lives on the heap because this function returns before the dialog opens. Call it
    // before the code that opens the dialog: that code does not return while the dialog is up, and
    // only the dialog's own event loop then delivers the timeouts.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries = 0]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // A modal dialog of another class counts as a miss too, so polling goes on past it. Misses
        // 1 to 399 return here; the 400th, at 5 ms a try about two seconds in, falls through and
        // ends the polling without running act.
        if (!dialog && ++tries < 400)
            return;
        // The timer is stopped before act runs, since act may click a button that starts another
        // event loop, and a timer still running would then call act a second time. It is deleted
        // later because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start(5);
}

// Types the rows and columns into the rows-and-columns dialog and confirms.
void answerRowsColumns(int rows, int columns)
{
    // The numbers are captured by value, as this function has returned long before the dialog is
    // up. The same holds for the text, colour and name helpers below.
    whenModal<CDlgScrToolBox>([rows, columns](CDlgScrToolBox* d) {
        d->m_pRowEdit->setText(QString::number(rows));
        d->m_pColumnEdit->setText(QString::number(columns));
        d->m_pOkButton->click();
    });
}

// The text dialog gets the text (none: it is erased), the point size and
// underline, then OK.
void answerText(const QString& text, int pointSize, bool underline)
{
    whenModal<CDlgSetText>([=](CDlgSetText* d) {
        d->m_pTextEdit->setPlainText(text);
        d->m_pSizeBox->setCurrentText(QString::number(pointSize));
        // The button toggles, and the dialog may open with the underline already on, so it is
        // clicked only when its state differs from the wanted one.
        if (d->m_pUnderlineButton->isChecked() != underline)
            d->m_pUnderlineButton->click();
        d->m_pOkButton->click();
    });
}

void answerColor(const QColor& color)
{
    // The colour goes in through the dialog's own setter, which spares the test the widgets it is
    // picked with; only the confirming click is a real one.
    whenModal<CDlgSetColor>([color](CDlgSetColor* d) {
        d->setColor(color.red(), color.green(), color.blue());
        d->m_pSureButton->click();
    });
}

void answerName(const QString& name)
{
    // Only arms the answer: the caller must next run the slot that asks for a name, as
    // makePartition does with sl_NewScr.
    whenModal<CDlgSavePortMessageBox>([name](CDlgSavePortMessageBox* d) {
        d->m_pNameEdit->setText(name);
        d->m_pOkButton->click();
    });
}

COutPutPort* record(int port)
{
    // Gives null for a port that is not on the present wall; rowsAndColumns relies on this to show
    // that ports 9 to 16 are gone after a change to 2 x 4.
    return g_outPutMgr->outPort(port);
}

// The ports of the selected tiles in the order the wall visits them.
QList<int> selectionOrder()
{
    // This order need not be ascending or the order in which the tiles were selected. Tests whose
    // result depends on which tile comes first take it from here instead of assuming it.
    QList<int> ports;
    for (const CScreenItem* t : g_screenView->selectedTiles())
        ports << t->m_nPort;
    return ports;
}

// What a right-click on the wall showed: the entries' texts and whether
// each is enabled; empty when no menu opened.
struct MenuSeen
{
    // The two lists run in parallel: enabled[i] belongs to texts[i].
    QStringList texts;
    QList<bool> enabled;
};

// A right press on the tile and the context menu event, both through the
// wall's viewport; the menu is read and closed once it is up.
MenuSeen rightClick(int port, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    MenuSeen seen;
    QWidget* viewport = g_screenView->viewport();
    // The view is scrolled first and the point mapped afterwards, because the viewport position of
    // a tile changes with the scrolling.
    g_screenView->centerOn(tile(port));
    const QPoint at = g_screenView->mapFromScene(tile(port)->sceneBoundingRect().center());
    // An empty result also means that no menu opened, so the warning is what tells a tile that
    // could not be reached from a refused menu.
    if (!viewport->rect().contains(at)) {
        qWarning("tile %d is out of sight", port);
        return seen;
    }
    // The press can change the selection, and the menu depends on the selection, so the press has
    // to come before the context menu event. With Control held the tile joins the tiles already
    // selected.
    QTest::mousePress(viewport, Qt::RightButton, modifiers, at);
    QTest::mouseRelease(viewport, Qt::RightButton, modifiers, at);
    // A QPointer turns null when its object is deleted. The wait at the end uses that as the sign
    // that the menu was read, or given up on.
    QPointer<QTimer> timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&seen, timer, tries = 0]() mutable {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // After 20 tries at 5 ms, about a tenth of a second, the click counts as having opened no
        // menu and the result stays empty. This is the normal path for a locked wall or a
        // switched-off tile.
        if (!menu && ++tries < 20)
            return;
        timer->stop();
        timer->deleteLater();
        if (!menu)
            return;
        // The entries are copied before the menu closes, as plain texts and flags, so the result
        // does not depend on the menu afterwards.
        for (QAction* a : menu->actions()) {
            seen.texts << a->text();
            seen.enabled << a->isEnabled();
        }
        menu->close();
    });
    // The timer must be running before the event is sent: if the handler does not return until the
    // menu closes, nothing after the sending could close it.
    timer->start(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at), modifiers);
    QApplication::sendEvent(viewport, &event);
    // Without a menu the timer gives up on its own.
    if (!QTest::qWaitFor([&timer] { return timer.isNull(); }, 2000))
        qWarning("the menu did not close");
    return seen;
}

// The entry at that position of the menu the last right-click showed.
QAction* menuEntry(int position)
{
    // Positions count from 1, so entry 5 is index 4. QList::value gives null for a position
    // outside the menu, which is why callers check that six entries were seen before they trigger
    // one.
    return g_screenView->m_contextMenu.actions().value(position - 1);
}

using Partitions = QList<QList<int>>;

} // namespace

// Drives the wall of one running program through real mouse and key events, direct slot calls and
// dialogs answered by timers, with a simulated device at the end of a serial and of a TCP link.
// The program is opened once and shared by the tests, so init puts the lock, grid, partitions,
// selection, colours, card types and switch type back before each one. Modal questions go to a
// handler, so that tests can count and compare them. Answers for dialogs have to be armed before
// the slot that opens them is called.
class TestWallMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are built in the order they are declared, so this one has to stand before the two
    // references below, which are bound to its parts.
    RoutingProgram m_program;
    // A reference to the pointer, not to the window, so it can be bound before the program is
    // opened and still give the window afterwards.
    std::unique_ptr<CMainWindow>& m_window = m_program.window;
    TwoLinkDevices& m_devices = m_program.devices;

    // Replaces the wall's selection with the ports of the partition. A test that needs another
    // selection must make it after this call.
    void makePartition(const QString& name, const QList<int>& ports)
    {
        select(ports);
        answerName(name);
        g_screenView->sl_NewScr();
        // A failed check returns from this helper only, not from the test that called it; the test
        // is still marked as failed.
        QVERIFY(g_saveOutputProgramGroup->childNamed(name));
    }

    // Back to the 4 x 4 wall of the model and its strip.
    void resetWall()
    {
        // Rows, columns and port count are all compared, because 2 x 8 has 16 ports as well and
        // the count alone would take it for the right wall.
        if (g_screenView->m_nRows == 4 && g_screenView->m_nColumns == 4 && g_outPutMgr->m_ports.size() == 16)
            return;
        // Goes the operator's way, through the dialog and its slot, so it works only while the
        // wall is unlocked.
        answerRowsColumns(4, 4);
        g_screenView->sl_RowCol();
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);
    }

private slots:
    void initTestCase()
    {
        // A request gets a default answer at once, so that no message box waits for a click while
        // the program opens.
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        m_program.open(m_dir, QStringLiteral("wallmenu.db"));
        // A failed check inside a helper ends only the helper, so the test's state is asked here;
        // without this the tests would go on with a program that did not open.
        QVERIFY(!QTest::currentTestFailed());
    }

    void cleanupTestCase() { m_program.close(); }

    void init()
    {
        // Set again before each test, so that a handler put in place by one test does not reach
        // into the next.
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        // Must come before resetWall: a locked wall refuses the rows-and-columns slot, its dialog
        // would not open and the grid would stay as the last test left it.
        m_window->m_bLocked = false;
        resetWall();
        QVERIFY(g_saveOutputProgram->clearAll());
        g_outPutMgr->m_pScene->clearSelection();
        // Runs after resetWall, which guarantees ports 1 to 16 exist; on a smaller wall tile() and
        // record() give null. Names and fonts are not reset here, so tests that compare them read
        // the present values first.
        for (int port = 1; port <= 16; ++port) {
            tile(port)->setEnabled(true);
            record(port)->m_color = CScreenView::defaultOutputColor();
        }
        // Two cards, both present. An entry covers eight outputs, as refreshKeepsTheColours shows:
        // {1, 0} greys outputs 9 to 16.
        g_outPutMgr->m_outCardTypes = {1, 1};
        // With this switch type, closing output 6 sends "0A6.", which menuEntriesAct expects.
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        // The devices start without answering, so a state changes only in tests that turn the
        // answers on for the link they use.
        m_devices.serial->setSilent(true);
        m_devices.tcp->setSilent(true);
        m_devices.clearReceived();
    }

    // The entries and their enabling, through a real right-click on a tile.
    void enabling_data()
    {
        QTest::addColumn<QList<int>>("selected");  // selected before the click
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("control");
        QTest::addColumn<Partitions>("partitions");
        QTest::addColumn<QList<int>>("off");  // switched-off tiles
        QTest::addColumn<bool>("cards");
        QTest::addColumn<QString>("expected");  // "-" no menu; else first entry, then +/- for entries 1-6

        // Reading the flags: "+-+-++" for one tile means that font, colour, closing and output
        // attributes can be chosen, while merging (entry 2) and a new partition (entry 4) cannot.
        QTest::newRow("one tile") << QList<int>{} << 6 << false << Partitions{} << QList<int>{} << true
                                  << "/change_font +-+-++";
        QTest::newRow("one tile of a partition") << QList<int>{} << 2 << false << Partitions{{2, 3}} << QList<int>{}
                                                 << true << "/change_font +-+-++";
        // The Control click adds tile 6 to the selected tile 5. Both are free although a partition
        // exists elsewhere, so a new partition can be made (entry 4) and there is nothing to merge
        // (entry 2).
        QTest::newRow("several, free") << QList<int>{5} << 6 << true << Partitions{{2, 3}} << QList<int>{} << true
                                       << "/change_name +-++++";
        // Tile 1 is free and tile 2 belongs to {2, 3}: merging is enabled and a new partition is
        // not, the reverse of the row for free tiles.
        QTest::newRow("several, touching a partition")
            << QList<int>{1, 2} << 1 << false << Partitions{{2, 3}} << QList<int>{} << true << "/change_name +++-++";
        // Both tiles already belong to the same partition, so neither merging nor a new partition
        // is offered.
        QTest::newRow("several, inside one partition")
            << QList<int>{2, 3} << 3 << false << Partitions{{2, 3, 4}} << QList<int>{} << true << "/change_name +-+-++";
        QTest::newRow("several, two partitions")
            << QList<int>{2, 7} << 7 << false << Partitions{{2, 3}, {7, 8}} << QList<int>{} << true
            << "/change_name +++-++";
        QTest::newRow("switched-off tile") << QList<int>{} << 9 << false << Partitions{} << QList<int>{9} << true
                                           << "-";
        // The Control click on the disabled tile 9 leaves 5 and 6 selected, and the menu opens for
        // those two. The same kind of click without Control, in the next row, opens none.
        QTest::newRow("off tile with a selection")
            << QList<int>{5, 6} << 9 << true << Partitions{} << QList<int>{9} << true << "/change_name +-++++";
        QTest::newRow("off tile clicked, selection elsewhere")
            << QList<int>{5, 6} << 10 << false << Partitions{} << QList<int>{10} << true << "-";
        // Without a card list only the last entry changes: the output attributes are disabled and
        // the other five flags equal those of the first row.
        QTest::newRow("no card types") << QList<int>{} << 6 << false << Partitions{} << QList<int>{} << false
                                       << "/change_font +-+-+-";
    }

    void enabling()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(bool, control);
        QFETCH(Partitions, partitions);
        QFETCH(QList<int>, off);
        QFETCH(bool, cards);
        QFETCH(QString, expected);

        // Partitions come first because making one needs enabled tiles and changes the selection.
        // Only then are tiles switched off and the row's own selection made.
        for (int i = 0; i < partitions.size(); ++i)
            makePartition(QStringLiteral("P%1").arg(i), partitions[i]);
        for (int port : off)
            tile(port)->setEnabled(false);
        if (!cards)
            g_outPutMgr->m_outCardTypes.clear();
        select(selected);
        const MenuSeen seen = rightClick(clicked, control ? Qt::ControlModifier : Qt::NoModifier);
        if (expected == QLatin1String("-")) {
            QVERIFY(seen.texts.isEmpty());
            return;
        }
        // Only the first entry's text depends on the selection: the font for one tile, the name
        // for several. The other five are the same in all rows.
        const QStringList keys{expected.section(QLatin1Char(' '), 0, 0), "/merge_partitions", "/change_color",
                               "/new_partition", "/close_port", "/attribute_output"};
        QStringList texts;
        for (const QString& key : keys)
            texts << uiText(key);
        // Comparing whole lists also fixes the number and the order of the entries, which the
        // flags below and menuEntry depend on.
        QCOMPARE(seen.texts, texts);
        QString flags;
        for (bool e : seen.enabled)
            flags += e ? QLatin1Char('+') : QLatin1Char('-');
        QCOMPARE(flags, expected.section(QLatin1Char(' '), 1));
    }

    // Locked: no menu, and every edit refuses with the locked notice.
    void lockedWallRefuses()
    {
        Answers answers;
        select({3, 5});
        m_window->m_bLocked = true;
        // Starts recording after the setup, so that anything found in it was sent by the refused
        // actions.
        CommandRecorder sent;
        const MenuSeen seen = rightClick(3);
        QVERIFY(seen.texts.isEmpty());
        const QString name = record(3)->m_strName;
        // The slots are called directly, since a locked wall opens no menu to trigger them from.
        // No dialog is armed either, so a slot that got past the lock would open one that nobody
        // answers.
        for (void (CScreenView::*slot)() : {&CScreenView::sl_ReScrNameAndFont, &CScreenView::sl_ReGroupColor,
                                             &CScreenView::sl_ClosePort, &CScreenView::sl_Attribute,
                                             &CScreenView::sl_ReOutPort, &CScreenView::sl_RowCol,
                                             &CScreenView::sl_NewScr, &CScreenView::sl_SaveOutPort})
            (g_screenView->*slot)();
        m_window->m_pConfigureOutputImage->trigger();
        // One notice from the right-click, eight from the slots and one from the main window's
        // action make ten, so no action is refused silently or twice.
        QCOMPARE(answers.asked.size(), 10);
        for (const CModalSeam::Request& r : qAsConst(answers.asked))
            QCOMPARE(r.text, uiText("/screen_is_locked"));
        QVERIFY(sent.isEmpty());
        QCOMPARE(record(3)->m_strName, name);
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);
    }

    // Every key the wall and the strip take, locked: a key that would act
    // (select every tile, open the menu) is refused with the locked notice
    // and changes no selection; the others do nothing, as unlocked. Menu is
    // the menu key, delivered as the window system does (a keyboard context
    // menu event to the focused view).
    void lockedKeys_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QList<int>>("selected");  // tiles, or strip windows by position
        QTest::addColumn<int>("notices");
        QTest::addColumn<QList<int>>("after");     // the wall's selection after the key
        // The modifiers travel through an int column and are turned back into flags when the key
        // is sent.
        const int ctrl = Qt::ControlModifier, none = Qt::NoModifier;
        QList<int> every;
        for (int port = 1; port <= 16; ++port)
            every << port;
        // The only unlocked row: it shows that Control+A does select all 16 tiles, so that the
        // refusal in the next row means something.
        QTest::newRow("wall, control A, unlocked") << false << int(Qt::Key_A) << ctrl << false << QList<int>{} << 0 << every;
        QTest::newRow("wall, control A") << false << int(Qt::Key_A) << ctrl << true << QList<int>{} << 1 << QList<int>{};
        QTest::newRow("wall, control A, two selected") << false << int(Qt::Key_A) << ctrl << true << QList<int>{3, 5} << 1
                                                      << QList<int>{3, 5};
        // With Shift added the key is no longer Select All, so there is nothing to refuse and no
        // notice is expected.
        QTest::newRow("wall, control shift A") << false << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                               << true << QList<int>{3} << 0 << QList<int>{3};
        QTest::newRow("wall, menu key, two selected") << false << int(Qt::Key_Menu) << none << true << QList<int>{3, 5} << 1
                                                      << QList<int>{3, 5};
        // With nothing selected the menu key has no menu to open, so the lock gives no notice; the
        // row above, with two tiles selected, gives one.
        QTest::newRow("wall, menu key, none selected") << false << int(Qt::Key_Menu) << none << true << QList<int>{} << 0
                                                       << QList<int>{};
        const QList<QPair<const char*, int>> plainKeys = {
            {"A", Qt::Key_A}, {"Down", Qt::Key_Down}, {"Delete", Qt::Key_Delete}, {"Return", Qt::Key_Return}};
        for (const auto& k : plainKeys)
            QTest::addRow("wall, %s", k.first) << false << k.second << none << true << QList<int>{3} << 0 << QList<int>{3};
        // Control+A anywhere in the window is Select All, refused while locked.
        QTest::newRow("strip, control A") << true << int(Qt::Key_A) << ctrl << true << QList<int>{1} << 1 << QList<int>{};
        // In the strip rows the selected numbers are window positions, while the last column is
        // still about the wall. It is empty because the wall's selection is cleared for these
        // rows.
        QTest::newRow("strip, menu key") << true << int(Qt::Key_Menu) << none << true << QList<int>{1} << 1 << QList<int>{};
        // Leaves out the first plain key, A, which only the wall rows cover.
        for (const auto& k : plainKeys.mid(1))
            QTest::addRow("strip, %s", k.first) << true << k.second << none << true << QList<int>{1} << 0 << QList<int>{};
    }

    void lockedKeys()
    {
        QFETCH(bool, strip);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, locked);
        QFETCH(QList<int>, selected);
        QFETCH(int, notices);
        QFETCH(QList<int>, after);
        // Keyboard focus works only in the active window, so without this the key would not reach
        // the view.
        QVERIFY(activate(m_window.get()));
        // The two views are of different classes, and the cast to their common base gives the
        // conditional expression one type.
        QGraphicsView* view = strip ? static_cast<QGraphicsView*>(g_monitorView) : g_screenView;
        QVERIFY(view);
        QGraphicsScene* stripScene = g_monitorView->scene();
        stripScene->clearSelection();
        QList<QGraphicsItem*> stripSelected;
        if (strip) {
            QList<QGraphicsItem*> windows;
            // The scene may hold items other than windows, so they are picked by type. The
            // ascending stacking order gives the positions of the data rows a fixed meaning,
            // counted from 1.
            for (QGraphicsItem* item : stripScene->items(Qt::AscendingOrder))
                if (dynamic_cast<CMonitorItem*>(item))
                    windows << item;
            QVERIFY(windows.size() >= selected.size());
            for (int position : selected) {
                windows.at(position - 1)->setSelected(true);
                stripSelected << windows.at(position - 1);
            }
            select({});
        } else {
            select(selected);
        }
        Answers answers;
        m_window->m_bLocked = locked;
        CommandRecorder sent;
        int menus = 0;
        QTimer closer;
        // Closes any menu that appears and counts it. Without this a menu opened in spite of the
        // lock could hold the test up instead of failing it.
        connect(&closer, &QTimer::timeout, [&menus] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++menus;
                popup->close();
            }
        });
        closer.start(5);
        view->setFocus(Qt::OtherFocusReason);
        if (key == Qt::Key_Menu) {
            // A menu event from the keyboard goes to the focused view itself, not to its viewport
            // as one from the mouse does, and has no pointer position, so the centre of the view
            // stands in.
            const QPoint at = view->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view->mapToGlobal(at));
            QApplication::sendEvent(view, &event);
        } else {
            QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        // Gives the event loop time for several ticks of the closer and for work the key may have
        // queued before the results are read.
        QTest::qWait(20);
        closer.stop();
        // Unlocked before the checks, because a failed check leaves the function at once and would
        // leave the wall locked.
        m_window->m_bLocked = false;
        QCOMPARE(answers.asked.size(), notices);
        for (const CModalSeam::Request& r : qAsConst(answers.asked))
            QCOMPARE(r.text, uiText("/screen_is_locked"));
        QCOMPARE(menus, 0);
        QList<int> wallSelected;
        for (int port = 1; port <= 16; ++port)
            if (tile(port)->isSelected())
                wallSelected << port;
        QCOMPARE(wallSelected, after);
        // The same number of selected windows, with the remembered ones among them, means the
        // strip's selection is exactly what it was.
        QCOMPARE(stripScene->selectedItems().size(), stripSelected.size());
        for (QGraphicsItem* window : qAsConst(stripSelected))
            QVERIFY(window->isSelected());
        QVERIFY(sent.isEmpty());
    }

    // Every way of selecting tiles on the wall and windows on the strip,
    // locked and not: locked, each is refused with the locked notice, once,
    // and leaves both selections as they were; unlocked, each selects.
    void lockedSelecting_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QList<int>>("before");  // tiles, or strip windows
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QList<int>>("after");   // unlocked
        QList<int> every;
        for (int port = 1; port <= 16; ++port)
            every << port;
        // Twelve gestures, run locked and unlocked, give 24 rows. Strip windows go by port number,
        // and as the wall takes 1 to 16 the strip begins at 17. The last field holds only for the
        // unlocked run; locked, the earlier selection is expected.
        const struct
        {
            bool strip;
            const char* gesture;
            QList<int> before;
            QList<int> after;
        } ways[] = {
            {false, "click", {3}, {6}},
            {false, "control click", {3}, {3, 6}},
            {false, "double click", {3}, {6}},
            {false, "right click", {3}, {6}},
            {false, "rubber band", {}, {1, 2, 5, 6}},
            {false, "control A", {3}, every},
            {false, "Select All", {3}, every},
            {false, "Select None", {3}, {}},
            {true, "click", {17}, {18}},
            {true, "control click", {17}, {17, 18}},
            {true, "double click", {17}, {18}},
            {true, "right click", {17}, {18}},
        };
        for (const auto& way : ways)
            for (bool locked : {true, false})
                QTest::addRow("%s, %s, %s", way.strip ? "strip" : "wall", way.gesture,
                              locked ? "locked" : "unlocked")
                    << way.strip << QString::fromLatin1(way.gesture) << way.before << locked << way.after;
    }

    void lockedSelecting()
    {
        QFETCH(bool, strip);
        QFETCH(QString, gesture);
        QFETCH(QList<int>, before);
        QFETCH(bool, locked);
        QFETCH(QList<int>, after);
        QVERIFY(activate(m_window.get()));
        QGraphicsView* view = strip ? static_cast<QGraphicsView*>(g_monitorView) : g_screenView;
        QGraphicsScene* stripScene = g_monitorView->scene();
        stripScene->clearSelection();
        g_outPutMgr->m_pScene->clearSelection();
        // Selected on the items directly, not through the gestures under test, so the starting
        // point does not depend on them.
        for (int port : before)
            (strip ? static_cast<QGraphicsItem*>(g_monitorMgr->portItem(port)) : tile(port))->setSelected(true);
        // QGraphicsScene gives selected items in no particular order, so the ports are sorted
        // before they are compared. The flag tells which scene is meant; it decides the cast and
        // must match the scene passed in.
        const auto selectedOf = [](QGraphicsScene* scene, bool windows) {
            QList<int> ports;
            for (QGraphicsItem* item : scene->selectedItems())
                ports << (windows ? static_cast<CMonitorItem*>(item)->m_nPort : static_cast<CScreenItem*>(item)->m_nPort);
            std::sort(ports.begin(), ports.end());
            return ports;
        };
        const QList<int> wallBefore = selectedOf(g_outPutMgr->m_pScene, false);
        const QList<int> stripBefore = selectedOf(stripScene, true);
        // Scrolls the item into view before mapping it, so the point is right only until the view
        // scrolls again. The gestures therefore ask for it when they need it.
        const auto at = [view, strip](int port) {
            QGraphicsItem* item = strip ? static_cast<QGraphicsItem*>(g_monitorMgr->portItem(port)) : tile(port);
            view->ensureVisible(item, 0, 0);
            return view->mapFromScene(item->sceneBoundingRect().center());
        };
        const int target = strip ? 18 : 6;
        QWidget* vp = view->viewport();

        Answers answers;
        m_window->m_bLocked = locked;
        CommandRecorder sent;
        QTimer closer;  // the menu of an unlocked right click
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(5);
        view->setFocus(Qt::OtherFocusReason);
        if (gesture == QLatin1String("click") || gesture == QLatin1String("control click")) {
            const auto modifiers = gesture == QLatin1String("click") ? Qt::NoModifier : Qt::ControlModifier;
            QTest::mousePress(vp, Qt::LeftButton, modifiers, at(target));
            QTest::mouseRelease(vp, Qt::LeftButton, modifiers, at(target));
        } else if (gesture == QLatin1String("double click")) {
            // As the window system delivers it: the second press is the double-click.
            const QPoint pos = at(target);
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, pos);
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pos);
            // Built by hand to stand for the second press, giving the sequence press, release,
            // double-click, release. The single click before it already selects, so on a locked
            // wall the whole sequence must still bring one notice only.
            QMouseEvent twice(QEvent::MouseButtonDblClick, pos, vp->mapToGlobal(pos), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &twice);
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pos);
        } else if (gesture == QLatin1String("right click")) {
            const QPoint pos = at(target);
            QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, pos);
            QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, pos);
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
            QApplication::sendEvent(vp, &event);
        } else if (gesture == QLatin1String("rubber band")) {
            // From near the corner of tile 1 into tiles 2, 5 and 6, all in sight.
            const QRectF one = tile(1)->sceneBoundingRect();
            // On a wall four tiles wide the bottom right corner of tile 1 is where tiles 1, 2, 5
            // and 6 meet, so a small band across it touches these four and no others.
            const QPointF corner = one.bottomRight();
            // The area scrolled into view reaches 30 units around the corner and the band only 20,
            // which leaves a margin so that both ends lie inside the viewport.
            view->ensureVisible(QRectF(corner - QPointF(30, 30), corner + QPointF(30, 30)), 0, 0);
            const QPoint from = view->mapFromScene(corner - QPointF(20, 20));
            const QPoint to = view->mapFromScene(corner + QPointF(20, 20));
            QVERIFY(vp->rect().contains(from) && vp->rect().contains(to));
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
            // The move carries the left button as held down; without it the view would take it for
            // plain pointer movement and stretch no band.
            QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
        } else if (gesture == QLatin1String("control A")) {
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        } else if (gesture == QLatin1String("Select All")) {
            m_window->m_pSelectAll->trigger();
        } else if (gesture == QLatin1String("Select None")) {
            m_window->m_pSelectNone->trigger();
        } else {
            QFAIL(qPrintable("unknown gesture " + gesture));
        }
        closer.stop();
        m_window->m_bLocked = false;

        // A single notice even for gestures made of several events: a right click sends a press, a
        // release and a menu event, and must not be refused more than once.
        QCOMPARE(answers.asked.size(), locked ? 1 : 0);
        for (const CModalSeam::Request& r : qAsConst(answers.asked))
            QCOMPARE(r.text, uiText("/screen_is_locked"));
        // The gesture may change only the view it was made on. For a strip gesture the wall must
        // be as before even when unlocked, and the next line checks the reverse.
        QCOMPARE(selectedOf(g_outPutMgr->m_pScene, false), locked || strip ? wallBefore : after);
        QCOMPARE(selectedOf(stripScene, true), locked || !strip ? stripBefore : after);
        QVERIFY(sent.isEmpty());
    }

    // One close command per selected output, the letter by the switch type,
    // through exactly one link; the tiles then show what the device reports.
    void closeOutputs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<bool>("serial");
        // Types 7 and 8 have no letter, so their command is just the digit and the port: closing
        // output 3 is "0V3." with type 1 and "03." with type 7.
        const QList<QPair<int, QByteArray>> letters{{1, "V"}, {2, "A"}, {3, "B"}, {4, "R"},
                                                    {5, "Q"}, {6, "T"}, {7, ""},  {8, ""}};
        for (bool serial : {true, false})
            for (const auto& l : letters)
                QTest::addRow("%s type %d", serial ? "serial" : "tcp", l.first) << l.first << l.second << serial;
    }

    void closeOutputs()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, letter);
        QFETCH(bool, serial);

        // A serial port that is set but closed is no serial link.
        if (!serial)
            g_serialPort->close();
        // The guard also runs when a check fails and leaves the function early, so the following
        // tests find the serial link open again.
        auto reopen = qScopeGuard([] {
            if (!g_serialPort->isOpen())
                g_serialPort->open(QIODevice::ReadWrite);
        });
        CDeviceSimulator& used = serial ? *m_devices.serial : *m_devices.tcp;
        CDeviceSimulator& other = serial ? *m_devices.tcp : *m_devices.serial;
        used.setSilent(false);
        // The route is set both in the simulator and in the program, so that they agree at the
        // start. Output 8 is not selected later and shows that closing touches the selected
        // outputs only.
        for (int port : {3, 5, 8}) {
            used.setRoute(port, 2);
            RoutingFixture::route(2, port);
        }
        g_outPutMgr->m_nSwitchType = type;
        select({3, 5});
        const QList<int> order = selectionOrder();
        QCOMPARE(order.size(), 2);

        CommandRecorder sent;
        g_screenView->sl_ClosePort();
        // Built from the order in which the wall visits its tiles. For type 2 with 3 before 5 it
        // is "0A3.0A5.", eight bytes in all.
        QByteArray expected;
        for (int port : order)
            expected += "0" + letter + QByteArray::number(port) + ".";
        // Two records for two outputs also show that no command went out a second time over the
        // other link.
        QCOMPARE(sent.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(sent[i].serial, serial);
            QCOMPARE(sent[i].bytes, "0" + letter + QByteArray::number(order[i]) + ".");
        }
        // Nothing changes before the device answers.
        QCOMPARE(g_outPutMgr->inputOfOutput(3), 2);
        // Waits for the full length of both commands, so the comparison below does not run on half
        // of them.
        QVERIFY(used.waitForReceived(expected.size(), 3000));
        QCOMPARE(used.received(), expected);
        // An empty buffer could also mean that the bytes are still on their way, so the other link
        // is read up to a marker: whatever was sent there earlier would have arrived before it.
        QCOMPARE(receivedBeforeMarker(other), QByteArray());
        // Input 0 stands for no input, so the sum reaches 0 only when both outputs are closed;
        // with one still on input 2 it stays at 2.
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->inputOfOutput(3) + g_outPutMgr->inputOfOutput(5), 0, 3000);
        QCOMPARE(used.inputOf(3), 0);
        QCOMPARE(tile(3)->routedInputName(), QString());
        QCOMPARE(g_outPutMgr->inputOfOutput(8), 2);
        QVERIFY(!tile(8)->routedInputName().isEmpty());
        // init does not reset the routing, so the route left on output 8 is taken away here.
        RoutingFixture::route(0, 8);
    }

    // The menu's own entries reach the device and the card dialog.
    void menuEntriesAct()
    {
        m_devices.serial->setSilent(false);
        CommandRecorder sent;
        // The click shows the menu for tile 6 and closes it again; the entry is then triggered on
        // the same menu object, with the selection the click made.
        QCOMPARE(rightClick(6).texts.size(), 6);
        menuEntry(5)->trigger();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].bytes, QByteArray("0A6."));
        QVERIFY(m_devices.serial->waitForReceived(4, 3000));

        int shown = 0;
        // The dialog reports the port it was opened for, then is cancelled so that nothing is
        // changed.
        whenModal<CDlgSetOutputAttribute>([&shown](CDlgSetOutputAttribute* d) {
            shown = d->m_nPort;
            d->m_pCancelButton->click();
        });
        QCOMPARE(rightClick(11).texts.size(), 6);
        menuEntry(6)->trigger();
        QCOMPARE(shown, 11);

        // The earlier tests may have left tile 4 with any name, which does not matter here, as
        // only the new one is checked.
        select({4});
        answerText(QStringLiteral("Entry"), 16, false);
        QCOMPARE(rightClick(4).texts.size(), 6);
        menuEntry(1)->trigger();
        QCOMPARE(record(4)->m_strName, QStringLiteral("Entry"));
    }

    // One tile: its name, font and format; several: the font of each, the
    // names kept; each record owns a format of its own.
    void renameAndFont()
    {
        select({4});
        // Tags and an ampersand, so that a name read as markup anywhere on its way would come back
        // changed.
        const QString html = QStringLiteral("<b>Stage</b> & <i>left</i>");
        answerText(html, 20, true);
        g_screenView->sl_ReScrNameAndFont();
        QCOMPARE(record(4)->m_strName, html);
        QCOMPARE(record(4)->m_font.pointSize(), 20);
        QVERIFY(record(4)->m_font.underline());
        QVERIFY(record(4)->m_pTextFormat->fontUnderline());

        // The dialog shows the stored name as it is, never as markup.
        {
            // The dialog is built from the stored format and name and never shown, which is enough
            // to read what its editor holds.
            CDlgSetText dialog(record(4)->m_pTextFormat, record(4)->m_strName);
            QCOMPARE(dialog.m_pTextEdit->toPlainText(), html);
        }

        select({1, 2, 3});
        // Read before the change, because an earlier test may have renamed these tiles.
        const QStringList names{record(1)->m_strName, record(2)->m_strName, record(3)->m_strName};
        answerText(QStringLiteral("anything"), 30, false);
        g_screenView->sl_ReScrNameAndFont();
        // A set of addresses: three different pointers prove that no two records share a format.
        // With a shared one, a later change to one tile's font would show on another.
        QSet<QTextCharFormat*> formats;
        for (int port : {1, 2, 3}) {
            QCOMPARE(record(port)->m_strName, names[port - 1]);
            QCOMPARE(record(port)->m_font.pointSize(), 30);
            QCOMPARE(int(record(port)->m_pTextFormat->fontPointSize()), 30);
            formats.insert(record(port)->m_pTextFormat);
        }
        QCOMPARE(formats.size(), 3);

        // An erased text changes nothing.
        select({4});
        // Size 40 goes in with the empty text, so that the check below would notice a font taken
        // over without the name.
        answerText(QString(), 40, false);
        g_screenView->sl_ReScrNameAndFont();
        QCOMPARE(record(4)->m_strName, html);
        QCOMPARE(record(4)->m_font.pointSize(), 20);
    }

    // Tiles 4 and 9, 9 in the partition {9, 10}: the partition takes the
    // colour whole, in memory only: its stored row keeps the colour it was
    // made with. A tile visited after it keeps its own.
    void recolour()
    {
        makePartition(QStringLiteral("Right"), {9, 10});
        // The colour as stored when the partition was made, kept to show later that recolouring
        // leaves the row alone.
        const QStringList stored = sqlRows("SELECT csp_Color FROM CSaveProject WHERE csp_Item = 'Right'");
        QCOMPARE(stored.size(), 1);
        const QColor before = record(4)->m_color;
        select({4, 9});
        // What tile 4 gets depends on this order. Visited first, it takes the chosen colour before
        // the partition is reached; visited after tile 9, it keeps its own, since the partition
        // ends the run.
        const QList<int> order = selectionOrder();
        const QColor chosen(12, 34, 56);
        // Through the menu of a right-click on tile 9: the selection stays.
        QCOMPARE(rightClick(9).texts.size(), 6);
        QCOMPARE(selectionOrder(), order);
        answerColor(chosen);
        menuEntry(3)->trigger();
        QCOMPARE(record(9)->m_color, chosen);
        QCOMPARE(record(10)->m_color, chosen);
        QCOMPARE(record(4)->m_color, order.first() == 4 ? chosen : before);
        QCOMPARE(g_saveOutputProgramGroup->childNamed("Right")->m_color, chosen);
        QCOMPARE(sqlRows("SELECT csp_Color FROM CSaveProject WHERE csp_Item = 'Right'"), stored);
        QCOMPARE(record(11)->m_color, CScreenView::defaultOutputColor());

        // A disabled tile of the partition keeps its colour.
        tile(10)->setEnabled(false);
        select({9});
        answerColor(QColor(200, 0, 0));
        g_screenView->sl_ReGroupColor();
        QCOMPARE(record(9)->m_color, QColor(200, 0, 0));
        QCOMPARE(record(10)->m_color, chosen);

        // Nothing is written: a table that refuses every change is no matter.
        {
            CDataBaseProject db(g_dbPath);
            // The trigger makes any update of the table fail. If recolouring wrote the colour, the
            // write would fail, and the lack of a notice together with the new colours in memory
            // shows that it does not.
            QVERIFY(db.run(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON CSaveProject "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                           {}));
        }
        {
            Answers answers;
            answerColor(QColor(50, 50, 50));
            g_screenView->sl_ReGroupColor();
            QCOMPARE(answers.asked.size(), 0);
        }
        // Called for its effect only. The trigger has to go again because the later tests use the
        // same database file.
        sqlRows(QStringLiteral("DROP TRIGGER refused"));
        QCOMPARE(record(9)->m_color, QColor(50, 50, 50));
        QCOMPARE(g_saveOutputProgramGroup->childNamed("Right")->m_color, QColor(50, 50, 50));
        QCOMPARE(sqlRows("SELECT csp_Color FROM CSaveProject WHERE csp_Item = 'Right'"), stored);

        // Free tiles only: each gets it; cancelled: nothing.
        select({13, 14});
        answerColor(QColor(1, 2, 3));
        g_screenView->sl_ReGroupColor();
        QCOMPARE(record(13)->m_color, QColor(1, 2, 3));
        QCOMPARE(record(14)->m_color, QColor(1, 2, 3));
        // Sets a colour before cancelling, so the test would see a choice that took effect as soon
        // as it was made, not only on confirming.
        whenModal<CDlgSetColor>([](CDlgSetColor* d) {
            d->setColor(9, 9, 9);
            d->m_pCancelButton->click();
        });
        g_screenView->sl_ReGroupColor();
        QCOMPARE(record(13)->m_color, QColor(1, 2, 3));
    }

    // The output resolution dialog: at most ten tiles.
    void outputResolution()
    {
        Answers answers;
        QList<int> eleven;
        for (int p = 1; p <= 11; ++p)
            eleven << p;
        select(eleven);
        g_screenView->sl_ReOutPort();
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.asked[0].kind, CModalSeam::Warning);
        QCOMPARE(answers.asked[0].text, QStringLiteral("输出端口设置不能超过十个!"));
        QCOMPARE(answers.asked[0].choices, QStringList("确定"));

        // Ten tiles is the largest selection allowed, so the two halves of the test stand on
        // either side of the limit.
        eleven.removeLast();
        select(eleven);
        bool opened = false;
        whenModal<CDlgSetOutput>([&opened](CDlgSetOutput* d) {
            opened = true;
            d->m_pCancelButton->click();
        });
        g_screenView->sl_ReOutPort();
        QVERIFY(opened);
        QCOMPARE(answers.asked.size(), 1);
    }

    // Rows and columns from the main window's action: refused beyond the
    // model or below a partition's largest output; otherwise the wall is
    // rebuilt in its scene and the strip gets eight windows after it.
    void rowsAndColumns()
    {
        Answers answers;
        CScreenScene* scene = g_screenView->m_pScene;
        // Counted before the rebuild, so that a timer added on every new layout would show up as a
        // higher number.
        const int timers = g_screenView->findChildren<QTimer*>().size();

        // 5 x 4 would need 20 outputs and the model has 16.
        answerRowsColumns(5, 4);
        m_window->m_pConfigureOutputImage->trigger();
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.asked[0].kind, CModalSeam::Information);
        QCOMPARE(answers.asked[0].text, QStringLiteral("机器不支持这么多的输出端口,请重现配置输出画面"));
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);

        makePartition(QStringLiteral("Twelve"), {11, 12});
        // 2 x 5 makes ten outputs, which the model can serve, but the partition reaches up to
        // output 12, so a different notice is expected here.
        answerRowsColumns(2, 5);
        m_window->sl_OputViewAction();
        QCOMPARE(answers.asked.size(), 2);
        QCOMPARE(answers.asked[1].kind, CModalSeam::Warning);
        QCOMPARE(answers.asked[1].title, uiText("/output_image_win_title"));
        QCOMPARE(answers.asked[1].text, uiText("/output_image_win_text"));
        QCOMPARE(answers.asked[1].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(g_screenView->m_nRows, 4);

        // Cancelled: nothing.
        whenModal<CDlgScrToolBox>([](CDlgScrToolBox* d) { d->m_pCancelButton->click(); });
        g_screenView->sl_RowCol();
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);

        // With the partition still there, 2 x 4 would be refused as well, since its eight outputs
        // end below 12.
        QVERIFY(g_saveOutputProgram->clearAll());
        // Gives the old record a name of its own, so that the check for the default name on port 3
        // proves the records are new.
        record(3)->m_strName = QStringLiteral("renamed");
        RoutingFixture::route(4, 2);
        answerRowsColumns(2, 4);
        g_screenView->sl_RowCol();
        QCOMPARE(answers.asked.size(), 2);
        QCOMPARE(g_screenView->m_nRows, 2);
        QCOMPARE(g_screenView->m_nColumns, 4);
        // The dialog's way of changing the grid keeps the scene object and replaces only what is
        // in it; the view and the output manager must go on sharing it.
        QCOMPARE(g_screenView->m_pScene, scene);
        QCOMPARE(g_outPutMgr->m_pScene, scene);
        QCOMPARE(g_screenView->findChildren<QTimer*>().size(), timers);
        // Exactly one item per tile, so no tile of the old wall is left behind in the scene.
        QCOMPARE(scene->items().size(), 8);
        QCOMPARE(g_outPutMgr->m_ports.size(), 8);
        QCOMPARE(g_saveOutputProgramMgr->m_wallPorts, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        for (int port = 1; port <= 16; ++port) {
            QCOMPARE(bool(tile(port)), port <= 8);
            QCOMPARE(bool(record(port)), port <= 8);
            if (port <= 8) {
                QCOMPARE(tile(port)->m_nPort, port);
                QCOMPARE(g_outPutMgr->outPortOfItem(tile(port)), record(port));
                // The new tiles take the device's card list.
                QCOMPARE(record(port)->m_strName, uiText("/center_video") + QString::number(port) + "(HDMI)");
                // Steps of 200 across and 100 down, four to a row: port 6 has index 5, so it sits
                // in column 1 of row 1, at (200, 100).
                QCOMPARE(tile(port)->pos(), QPointF((port - 1) % 4 * 200.0, (port - 1) / 4 * 100.0));
            }
        }
        QCOMPARE(g_outPutMgr->inputOfOutput(2), 4);  // the device still routes
        QCOMPARE(g_outPutMgr->m_outCardTypes, QList<int>({1, 1}));
        QCOMPARE(g_monitorView->m_pScene->items().size(), 8);
        // The strip follows straight after the wall: with eight tiles its eight windows are ports
        // 9 to 16.
        for (int port = 9; port <= 16; ++port)
            QVERIFY(g_monitorMgr->portItem(port));
    }

    // A new layout leaves the routing as the device has it: the tiles show
    // it and a mode saved afterwards stores it.
    void layoutKeepsTheDevicesRouting()
    {
        Answers answers;
        CDeviceSimulator& device = *m_devices.tcp;
        device.setSilent(false);
        auto silent = qScopeGuard([&device] { device.setSilent(true); });
        // Compares all 16 outputs of the model, so an output that is not on the present wall is
        // checked as well.
        const auto inSync = [&device] {
            for (int out = 1; out <= 16; ++out)
                if (g_outPutMgr->inputOfOutput(out) != device.inputOf(out))
                    return false;
            return true;
        };
        // The device's whole routing, as the start asks for it; then a drop.
        g_tcpClientMgr->sendGetStatus();
        QTRY_VERIFY_WITH_TIMEOUT(inSync(), 3000);
        select({2, 5});
        // Both selected tiles take the dropped input, not only the one under the pointer, so
        // outputs 2 and 5 go to input 7.
        dragTreeItemOntoTile(g_inputTree, g_inputMgr->m_itemOfPort.value(7), 2);
        QTRY_VERIFY_WITH_TIMEOUT(device.inputOf(2) == 7 && device.inputOf(5) == 7 && inSync(), 3000);

        answerRowsColumns(2, 4);
        m_window->m_pConfigureOutputImage->trigger();
        QCOMPARE(g_outPutMgr->m_ports.size(), 8);
        // The lines have the form in which sqlRows gives a row, columns joined by a bar: output 2
        // on input 7 is "2|7".
        QStringList stored;
        for (int out = 1; out <= 8; ++out) {
            const int input = device.inputOf(out);
            const CInputPort* in = g_inputMgr->inputPort(input);
            // An output without an input, or with one the program does not know, shows an empty
            // name.
            QCOMPARE(tile(out)->routedInputName(), input && in ? in->m_strName : QString());
            stored << QStringLiteral("%1|%2").arg(out).arg(input);
        }
        QVERIFY(g_combineTree->addMode(QStringLiteral("After the layout")));
        QCOMPARE(sqlRows("SELECT csd_nPort, csd_nIn FROM CSceneData WHERE csd_ModeName = 'After the layout' "
                         "ORDER BY csd_nPort"),
                 stored);
    }

    // A mode saved on a larger wall, applied to a smaller grid: after the
    // window is resized every tile of the mode can still be scrolled into view.
    void largerModeStaysInReach()
    {
        Answers answers;
        QVERIFY(g_combineTree->addMode(QStringLiteral("Sixteen")));
        answerRowsColumns(1, 4);
        m_window->m_pConfigureOutputImage->trigger();
        QCOMPARE(g_outPutMgr->m_ports.size(), 4);
        g_combineTree->clearSelection();
        // Dropping the mode on the single row of four brings back the 16 tiles it was saved with.
        dragTreeItemOntoTile(g_combineTree, g_combineTree->itemOf(QStringLiteral("Sixteen")), 1);
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);

        const QSize before = m_window->size();
        auto restore = qScopeGuard([this, before] { m_window->resize(before); });
        // Wider than the mode's wall or narrower, never as high.
        for (const int width : {1400, 900}) {
            // Taken before the resize, because the layout follows later through the event loop.
            // The wait ends once the view's geometry has really changed.
            const QRect shown = g_screenView->geometry();
            m_window->resize(width, 560);
            QTRY_VERIFY(g_screenView->geometry() != shown);
            // Four rows at 100 units need a height of 400. A view as high as that would show
            // everything without scrolling and the check would prove nothing.
            QVERIFY2(g_screenView->viewport()->height() < 400, "the wall still shows the whole mode");
            g_screenView->horizontalScrollBar()->setValue(g_screenView->horizontalScrollBar()->maximum());
            g_screenView->verticalScrollBar()->setValue(g_screenView->verticalScrollBar()->maximum());
            const QRect last = g_screenView->mapFromScene(tile(16)->sceneBoundingRect()).boundingRect();
            // The rectangle is drawn in by one pixel on each side, so that rounding in the mapping
            // does not count as out of view.
            QVERIFY2(g_screenView->viewport()->rect().contains(last.adjusted(1, 1, -1, -1)),
                     qPrintable(QStringLiteral("tile 16 at %1,%2 in a view of %3 x %4")
                                    .arg(last.x()).arg(last.y())
                                    .arg(g_screenView->viewport()->width()).arg(g_screenView->viewport()->height())));
        }
    }

    // Refresh asks for the cards; the report greys the outputs of absent
    // cards and leaves every other output its colour: a partition's own,
    // or the one the operator gave the tile.
    void refreshKeepsTheColours()
    {
        makePartition(QStringLiteral("Left"), {1, 2, 3});
        // This partition lies across the border between the two cards: output 8 belongs to the
        // first and output 9 to the second.
        makePartition(QStringLiteral("Across"), {8, 9});
        const QColor left = g_saveOutputProgramGroup->childNamed(QStringLiteral("Left"))->m_color;
        const QColor across = g_saveOutputProgramGroup->childNamed(QStringLiteral("Across"))->m_color;
        select({5});
        answerColor(QColor(200, 50, 50));
        g_screenView->sl_ReGroupColor();
        const QColor grey(120, 120, 120);
        const QColor on(0, 100, 180);

        CDeviceSimulator& device = *m_devices.serial;  // the serial link is the one chosen
        device.setSilent(false);
        auto silent = qScopeGuard([&device] { device.setSilent(true); });
        auto* bar = m_window->findChild<CDlgCutButton*>();
        QVERIFY(bar);
        // Emptied so that the wait below ends on the device's report and not on a list that was
        // there before.
        g_outPutMgr->m_outCardTypes.clear();
        // The "1F" turns up in the program's list as a 0 for the second card, which makes that
        // card absent: outputs 9 to 16 go grey, output 9 too although its partition has a colour.
        device.setCardTypes("11", "1F");
        QTest::mouseClick(bar->m_pRefreshBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, QList<int>({1, 0}), 3000);
        const QList<QColor> first{left, left, left, on, QColor(200, 50, 50), on, on, across};
        for (int port = 1; port <= 16; ++port)
            QCOMPARE(record(port)->m_color, port <= 8 ? first[port - 1] : grey);

        // The card back: its outputs in the partition show the partition again.
        device.setCardTypes("11", "11");
        QTest::mouseClick(bar->m_pRefreshBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, QList<int>({1, 1}), 3000);
        // Outputs of the card that stayed must come through the second report unchanged, the
        // operator's colour on output 5 included.
        for (int port = 1; port <= 8; ++port)
            QCOMPARE(record(port)->m_color, first[port - 1]);
        QCOMPARE(record(9)->m_color, across);
        for (int port = 10; port <= 16; ++port)
            QCOMPARE(record(port)->m_color, on);
        QVERIFY(tile(12)->isEnabled());
    }

    // A grid never numbers a tile past the model's outputs.
    void gridStopsAtTheModel()
    {
        // The old tiles are removed by hand because fillGrid is called directly here, without the
        // slot and its refusal of grids that are too large. 5 x 8 asks for 40 tiles and stops at
        // 16.
        g_screenView->sl_DelAllScr();
        g_screenView->fillGrid(5, 8);
        QCOMPARE(g_screenView->m_pScene->items().size(), 16);
        QCOMPARE(g_outPutMgr->m_ports.size(), 16);
        for (int port = 17; port <= 40; ++port)
            QVERIFY(!tile(port) && !record(port));
        // The eight-column layout has 16 ports as well, so the normal 4 x 4 wall is filled in
        // again here instead of being left to a check of the port count.
        g_screenView->sl_DelAllScr();
        g_screenView->fillGrid(4, 4);
        g_outPutMgr->m_outCardTypes = {1, 1};
    }
};

// Edits and the grid kept through the project's own saves, found again after
// the program opens the project anew; a crafted grid in the file is refused.
class TestWallMenuRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after the folder and so destroyed before it, which keeps the project's files in
    // place while the window still exists.
    std::unique_ptr<CMainWindow> m_window;

    void start()
    {
        startDefaultProject(m_dir, m_window);
        // The checks in this class count on 32 outputs: 3 x 8 and 4 x 8 fit, while 5 x 8 does not.
        QCOMPARE(g_nPorts, 32);
    }

    // Opens the project file anew and applies the stored grid to the running wall. False means the
    // grid was refused and the wall was left alone.
    static bool loadFrames()
    {
        CDataBaseProject db(g_dbPath);
        return db.loadOutputFramesFromDb();
    }

    // Writes the row directly, past the limits of the dialog. The values are QVariants so that
    // text can be stored as well as numbers. The table is emptied first, so this is the only grid
    // in it.
    void setFrames(const QVariant& rows, const QVariant& columns)
    {
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.run(QStringLiteral("DELETE FROM COutputFrames"), {}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO COutputFrames (cof_ID, cof_Row, cof_Column) VALUES (1, ?, ?)"),
                       {rows, columns}));
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        QVERIFY(useProgramFolder(m_dir));
    }

    void cleanupTestCase()
    {
        teardownProgram(m_window);
        CModalSeam::setHandler(nullptr);
    }

    void editsSurviveAReopen()
    {
        // The program is left running at the end of this test, and the two tests after it work on
        // that same run, so the order of the functions matters.
        start();
        answerRowsColumns(3, 8);
        g_screenView->sl_RowCol();
        QCOMPARE(g_outPutMgr->m_ports.size(), 24);

        select({5});
        answerText(QStringLiteral("<u>Lobby</u>"), 22, true);
        g_screenView->sl_ReScrNameAndFont();
        select({6, 7});
        // With two tiles selected the text is not taken as a name; further down tile 6 is checked
        // to have the default name and the new size.
        answerText(QStringLiteral("x"), 14, false);
        g_screenView->sl_ReScrNameAndFont();
        select({8});
        answerColor(QColor(100, 20, 30));
        g_screenView->sl_ReGroupColor();
        select({20, 21});
        answerName(QStringLiteral("Back"));
        g_screenView->sl_NewScr();
        // Only one tile of the partition is selected, yet tile 20 must have the new colour as well
        // once the mode is loaded.
        select({21});
        answerColor(QColor(7, 8, 9));
        g_screenView->sl_ReGroupColor();

        // The wall's look goes into a mode; the clear-project step writes the
        // partitions and the grid.
        QVERIFY(g_combineTree->addMode(QStringLiteral("Evening")));
        m_window->clearProject();
        teardownProgram(m_window);

        start();
        // A fresh start fills the wall with all 32 outputs; the stored 3 x 8 grid takes effect
        // only with loadFrames, which brings it down to 24.
        QCOMPARE(g_outPutMgr->m_ports.size(), 32);
        QVERIFY(loadFrames());
        QCOMPARE(g_screenView->m_nRows, 3);
        QCOMPARE(g_outPutMgr->m_ports.size(), 24);
        const CSaveOutputProgramChild* back = g_saveOutputProgramGroup->childNamed(QStringLiteral("Back"));
        QVERIFY(back);
        // The clear-project step stored the partition with its present colour, although the
        // recolouring itself changed it in memory only.
        QCOMPARE(back->m_color, QColor(7, 8, 9));

        // The wall of the mode (its monitor windows are the strip's matter).
        QTreeWidgetItem* item = g_combineTree->itemOf(QStringLiteral("Evening"));
        // A mode missing from the tree gives a null item, which is turned into a clean failure by
        // the check below.
        CCombineCase* mode = item ? g_combineMgr->caseFor(item) : nullptr;
        QVERIFY(mode);
        g_screenView->loadScene(mode);
        QCOMPARE(record(5)->m_strName, QStringLiteral("<u>Lobby</u>"));
        QCOMPARE(record(5)->m_font.pointSize(), 22);
        QVERIFY(record(5)->m_pTextFormat->fontUnderline());
        QCOMPARE(record(6)->m_font.pointSize(), 14);
        QCOMPARE(record(7)->m_font.pointSize(), 14);
        QCOMPARE(record(6)->m_strName, uiText("/center_video") + QStringLiteral("6"));
        QCOMPARE(record(8)->m_color, QColor(100, 20, 30));
        QCOMPARE(record(20)->m_color, QColor(7, 8, 9));
        QCOMPARE(record(21)->m_color, QColor(7, 8, 9));
    }

    // A 4 x 8 grid written by the clear-project step comes back from the
    // file in place of another one, with nothing of the old grid left.
    void gridRoundTrip()
    {
        // Removes the partition of outputs 20 and 21 left by the test before, which would make the
        // change to 1 x 8 refused.
        QVERIFY(g_saveOutputProgram->clearAll());
        answerRowsColumns(4, 8);
        g_screenView->sl_RowCol();
        m_window->clearProject();
        QCOMPARE(sqlRows("SELECT cof_ID, cof_Row, cof_Column FROM COutputFrames"), QStringList("1|4|8"));
        // This grid stays in memory; the file still holds 4 x 8, so loading has a real difference
        // to undo.
        answerRowsColumns(1, 8);
        g_screenView->sl_RowCol();
        QCOMPARE(g_outPutMgr->m_ports.size(), 8);
        CScreenScene* old = g_screenView->m_pScene;
        // Turns null by itself when the scene is deleted. Loading from the file puts a new scene
        // in place of the old one, unlike a change through the dialog, which keeps it.
        QPointer<CScreenScene> watch(old);
        QVERIFY(loadFrames());
        QVERIFY(!watch);  // the old scene went with its tiles
        // One zoom timer; the wall's wait for a recall's reports is its own.
        int timers = 0;
        for (const QTimer* timer : g_screenView->findChildren<QTimer*>())
            timers += timer->objectName() == QLatin1String("reports") ? 0 : 1;
        QCOMPARE(timers, 1);
        QCOMPARE(g_screenView->m_nRows, 4);
        QCOMPARE(g_screenView->m_nColumns, 8);
        QCOMPARE(g_outPutMgr->m_pScene, g_screenView->m_pScene);
        QCOMPARE(g_outPutMgr->m_ports.size(), 32);
        for (int port = 1; port <= 32; ++port) {
            QVERIFY(tile(port) && record(port));
            // Goes from the tile back to its record, so a map still holding entries of the old
            // tiles would be noticed.
            QCOMPARE(g_outPutMgr->outPortOfItem(tile(port)), record(port));
            QCOMPARE(tile(port)->scene(), g_screenView->m_pScene);
        }
    }

    void craftedGridRefused_data()
    {
        QTest::addColumn<QVariant>("rows");
        QTest::addColumn<QVariant>("columns");
        QTest::newRow("beyond the model") << QVariant(5) << QVariant(8);
        QTest::newRow("beyond the tables") << QVariant(40) << QVariant(40);
        // The product of the two values does not fit an int, so a limit checked only after
        // multiplying could be passed by the wrapped result.
        QTest::newRow("overflowing") << QVariant(2147483647) << QVariant(2147483647);
        // Minus 4 times minus 8 is 32, exactly the number of outputs, so the signs have to be
        // checked and not only the product.
        QTest::newRow("negative") << QVariant(-4) << QVariant(-8);
        // The product is 0 and within the limit, but the grid would have no tiles.
        QTest::newRow("no rows") << QVariant(0) << QVariant(8);
        QTest::newRow("text") << QVariant("4;8") << QVariant("x");
    }

    void craftedGridRefused()
    {
        QFETCH(QVariant, rows);
        QFETCH(QVariant, columns);
        setFrames(rows, columns);
        // The same scene and the same number of ports afterwards show that the values are judged
        // before anything of the present wall is torn down.
        CScreenScene* scene = g_screenView->m_pScene;
        const int before = g_outPutMgr->m_ports.size();
        QVERIFY(!loadFrames());
        QCOMPARE(g_screenView->m_pScene, scene);
        QCOMPARE(g_outPutMgr->m_ports.size(), before);
        // Looks far past the wall for tiles that a partly applied grid might have registered.
        for (int port = before + 1; port <= 999; ++port)
            QVERIFY(!tile(port));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        // The block destroys the first test object, with its program and folder, before the second
        // begins, because both work through the same global objects.
        TestWallMenu menu;
        // The results are combined, so the exit code is nonzero when either class has a failure,
        // and the second class runs even if the first one failed.
        failed |= QTest::qExec(&menu, argc, argv);
    }
    {
        TestWallMenuRestart restart;
        failed |= QTest::qExec(&restart, argc, argv);
    }
    return failed;
}

#include "tst_wallmenu.moc"
