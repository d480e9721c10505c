// The main window: menus, selection modes, the close question, save-as,
// the help document, the link title, the menus refused while the screen is
// locked and the menus' windows brought to the front.
#include "project/CDataBaseProject.h"
#include "mainwindow/CDocumentOpener.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangePassword.h"
#include "mainwindow/CMainWindow.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/CPasswordBackoff.h"
#include "project/COutPutPort.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"
#include "link/CTcpClient.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "project/CUnlockPassword.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <QPaintEvent>

#include <algorithm>

#include <memory>
#include <tuple>

namespace {

// Takes the place of the program's modal questions for as long as it lives. Each request that
// reaches CModalSeam is appended to asked, in order, and gets the current value of answer. That
// one answer serves requests of every kind, so a test fills in beforehand the fields the expected
// kinds look at: choice, button, or ok with text.
struct Seam
{
    QList<CModalSeam::Request> asked;
    CModalSeam::Answer answer;
    Seam()
    {
        // The handler keeps a pointer to this object, so a Seam has to stay where it was built.
        // The destructor clears whatever handler is set at that moment, so two of them cannot be
        // nested: the inner one's end would leave the outer one without requests.
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            asked << r;
            return answer;
        });
    }
    ~Seam() { CModalSeam::setHandler(nullptr); }
};

} // namespace

// Each test, and each data row, gets a new window from init() and loses it in cleanup(). The
// temporary folder, the project file in it and the globals last through the whole run, so a test
// that depends on the file's contents or on a port count sets them itself. Most tests build only
// the window; those that need the wall, the keypad or the console call showProgram() first.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the window of the running test. g_mainWindow only points to it, so both are set and
    // cleared together.
    std::unique_ptr<CMainWindow> m_window;

    // Writes the value as it is given, so callers pass a hash when they want a hashed entry. The
    // UPDATE has no WHERE and changes every row of the table. A failed QVERIFY here returns from
    // this helper only; the calling test runs on, though it is recorded as failed.
    static void setStoredPassword(const QString& value)
    {
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.m_pQuery->prepare(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?")));
        db.m_pQuery->addBindValue(value);
        QVERIFY(db.m_pQuery->exec());
        db.m_pQuery->finish();
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
        linksToModels();
        // The test folder becomes the program's own folder. helpDocument() relies on this: it puts
        // the document there and expects the program to find it.
        QVERIFY(useAppFolder(m_dir.path()));
        g_dbPath = m_dir.filePath("project.db");
    }

    void init()
    {
        m_window = std::make_unique<CMainWindow>();
        // The global is set only after the constructor has finished, so code that runs inside the
        // constructor does not find this window through it.
        g_mainWindow = m_window.get();
    }

    // Takes one of two ways out. A window that got its central area goes to teardownProgram() with
    // everything built around it; a window that was only constructed is deleted here.
    void cleanup()
    {
        // Comes first because some tests leave their own handler set. The one in
        // lockedMenusRefuse() refers to local variables of that test, which are gone by now, so a
        // question asked during the teardown must not reach it.
        CModalSeam::setHandler(nullptr);
        if (m_window && m_window->centralWidget()) {
            teardownProgram(m_window);
            return;
        }
        // The pointer is cleared before the window is destroyed, so code running in the
        // destructors cannot reach a half-destroyed window through it.
        g_mainWindow = nullptr;
        m_window.reset();
        if (g_screenView)
            g_screenView = nullptr;
    }

    // The output-settings box names its own button, and that one button
    // closes it on Return.
    void outputSetInfoShowsItsOwnButton()
    {
        {
            // The inner block ends the Seam before the second half of the test. With no handler
            // set, the next call opens a real message box, whose button and keys can then be
            // tried.
            Seam seam;
            m_window->showOutputSetInfo();
            QCOMPARE(seam.asked.size(), 1);
            const CModalSeam::Request& r = seam.asked[0];
            QCOMPARE(r.kind, CModalSeam::Information);
            QCOMPARE(r.title, uiText("/output_set_win_title"));
            QCOMPARE(r.text, uiText("/output_set_win_text"));
            QCOMPARE(r.choices, QStringList{uiText("/output_set_win_sure_button")});
        }
        QStringList shown;
        // The call below blocks in the box's own event loop until the box closes, so whatever
        // closes it has to be queued first. The zero timer fires inside that loop, when the box is
        // already the active modal widget.
        QTimer::singleShot(0, m_window.get(), [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* key : box->buttons())
                shown << key->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_window->showOutputSetInfo();
        QCOMPARE(shown, QStringList{uiText("/output_set_win_sure_button")});
    }

    // The window shown with its central area on a fresh 16-port project, and
    // the keypad and the console made as the start dialog makes them.
    void showProgram()
    {
        // Removing the file makes the project start new, whatever an earlier test stored. The port
        // count and machine type are set before showMainWindow(), so that the wall is built for
        // them. As a private slot without arguments, this helper is also run by Qt Test as a test
        // of its own.
        QFile::remove(g_dbPath);
        g_nPorts = 16;
        g_machineType = QStringLiteral("KORVA-NEX1616");
        m_window->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        g_dlgKeyboard = new CDlgKeyboard;
        g_dlgDebugTool = new CDlgDebugTool;
    }

    CDlgCutButton* bar() const { return m_window->findChild<CDlgCutButton*>(); }

    // Opens the menu from the menu bar and clicks the entry, as the mouse does.
    void choose(QMenu* menu, QAction* action)
    {
        // The entry's rectangle is only useful once the menu is open, hence the wait between the
        // two clicks. The second wait makes sure the popup is gone before the caller looks at
        // windows or opens another menu.
        QMenuBar* menus = m_window->menuBar();
        QTest::mouseClick(menus, Qt::LeftButton, Qt::NoModifier, menus->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }

    // The global rectangle a widget covers on the screen.
    static QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    // Looks at a window that was only constructed. The entries are compared as whole lists in
    // order, so an added, moved or removed entry, and a separator too, has to be entered here as
    // well.
    void menusAndActions()
    {
        CMainWindow& w = *m_window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmora V2.6.627"));
        QVERIFY(!w.m_bLocked);
        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), uiText("/file"));
        QCOMPARE(menus[3]->text(), uiText("/about"));
        QCOMPARE(w.m_pFileMenu->actions(), QList<QAction*>({w.m_pSaveAs, w.m_pQuit}));
        QCOMPARE(w.m_pEditMenu->actions(), QList<QAction*>({w.m_pSelectNone, w.m_pSelectAll, w.m_pChangePassword,
                                                            w.m_pConfigureOutputImage}));
        QCOMPARE(w.m_pToolMenu->actions(), QList<QAction*>({w.m_pKeyboard, w.m_pDebugTool, w.m_pCorrespondence}));
        QCOMPARE(w.m_pAboutMenu->actions(), QList<QAction*>({w.m_pHelp, w.m_pAbout}));
        QCOMPARE(w.m_pSaveAs->text(), uiText("/file/program_save_as"));
        // The comparisons with uiText() would also hold if both sides were empty. This line shows
        // that the language texts were really loaded.
        QVERIFY(!uiText("/file/program_save_as").isEmpty());
        QCOMPARE(w.m_pConfigureOutputImage->text(), uiText("/edit/configure_output_image"));
        QCOMPARE(w.m_pInputDock->windowTitle(), uiText("/signal_into"));
        QCOMPARE(w.m_pInputDock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(w.dockWidgetArea(w.m_pInputDock), Qt::LeftDockWidgetArea);
        QVERIFY(w.acceptDrops());
        // Constructing the window does not show it; that is left to the caller.
        QVERIFY(!w.isVisible());
    }

    void selectionModesAreExclusive()
    {
        CMainWindow& w = *m_window;
        QVERIFY(!w.isSelectAllChecked() && !w.isSelectNoneChecked());
        w.m_pSelectAll->trigger();
        QVERIFY(w.isSelectAllChecked() && !w.isSelectNoneChecked());
        w.m_pSelectNone->trigger();
        QVERIFY(!w.isSelectAllChecked() && w.isSelectNoneChecked());
        // Taking the checkable state from the mode that is on also switches it off. Since the
        // other mode was already off, neither is on afterwards: the two exclude each other, but
        // one of them need not be set.
        w.setSelectNoneCheckable(false);
        QVERIFY(!w.isSelectNoneChecked());
        w.setSelectAllCheckable(false);
        QVERIFY(!w.isSelectAllChecked());
        // A mode made non-checkable stays so: choosing it checks nothing.
        w.m_pSelectAll->trigger();
        QVERIFY(!w.isSelectAllChecked() && !w.m_pSelectAll->isCheckable());
        // Clearing the modes must also work when neither action can be checked any more.
        w.uncheckSelectActions();
        QVERIFY(!w.isSelectAllChecked() && !w.isSelectNoneChecked());
    }

    // A click on a tile or a monitor window under the window's look: the
    // view paints itself, and no widget beneath it (the window, the central
    // area, the view's frame) paints that part again.
    void viewsPaintAloneUnderTheWindowLook_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::newRow("wall") << false;
        QTest::newRow("monitor strip") << true;
    }

    void viewsPaintAloneUnderTheWindowLook()
    {
        QFETCH(bool, strip);
        // The look is applied before the window is shown, so the paints of the first showing
        // already use it and are over before the counting starts.
        m_window->applyWindowLook();
        showProgram();
        m_window->resize(1200, 800);
        // The two views have different types, and the conditional operator needs a common one; the
        // cast gives it QGraphicsView.
        QGraphicsView* view = strip ? static_cast<QGraphicsView*>(g_monitorView) : g_screenView;
        QVERIFY(view);
        QList<QGraphicsItem*> items = view->scene()->items(Qt::AscendingOrder);
        QVERIFY(!items.isEmpty());
        // In ascending order the first item is the lowest in the stack. Its centre is clicked
        // below, and the check that it became selected shows that the click really reached it.
        QGraphicsItem* item = items.first();

        // Counts the paint events that touch one rectangle of the window. It returns false for
        // every event, so the watched widgets go on painting as usual and the count does not
        // change what is measured.
        struct Paints : QObject
        {
            QWidget* window = nullptr;
            QRect watched;  // in the window
            int count = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) {
                    auto* w = static_cast<QWidget*>(o);
                    const QRegion r = static_cast<QPaintEvent*>(e)->region();
                    // A paint region is given in the widget's own coordinates. It is moved by the
                    // widget's position in the window before the comparison, so paints of widgets
                    // at different depths can be held against the same rectangle.
                    if (r.translated(w->mapTo(window, QPoint(0, 0))).intersects(watched))
                        ++count;
                }
                return false;
            }
        };
        Paints beneath;
        beneath.window = m_window.get();
        beneath.watched = QRect(view->viewport()->mapTo(m_window.get(), QPoint(0, 0)), view->viewport()->size());
        // Goes from the view up through its parents to the window. The viewport is left out, being
        // a child of the view: it is the one widget expected to paint and gets its own counter.
        for (QWidget* w = view; w; w = w->parentWidget())
            w->installEventFilter(&beneath);
        Paints own;
        own.window = m_window.get();
        own.watched = beneath.watched;
        view->viewport()->installEventFilter(&own);
        // Counting starts once the window's own paints of its showing and
        // resizing are over: two quiet spells in a row, however slow the machine.
        for (int quiet = 0, spell = 0; quiet < 2 && spell < 100; ++spell) {
            beneath.count = own.count = 0;
            QTest::qWait(30);
            // Any paint sets the row of quiet spells back to zero. With counts of 3, 0, 1, 0, 0
            // the value runs 0, 1, 0, 1, 2 and the loop ends after the fifth spell. The limit of
            // 100 spells, each about 30 ms, ends the wait after some three seconds if the window
            // never comes to rest.
            quiet = beneath.count + own.count == 0 ? quiet + 1 : 0;
        }
        // Needed when the loop ended at its limit, because the counts of the last spell are then
        // still there.
        beneath.count = own.count = 0;

        // From scene to viewport coordinates, which is what a click sent to the viewport needs,
        // even when the view is scaled or scrolled.
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(item->isSelected());
        // The view's own repaint is awaited first. Without it, a count of zero beneath could
        // simply mean that nothing had been painted yet. The short wait after it gives late paints
        // of the other widgets time to arrive.
        QTRY_VERIFY(own.count > 0);
        QTest::qWait(20);
        QCOMPARE(beneath.count, 0);
    }

    void selectAllAndNone()
    {
        // No wall yet: nothing happens.
        g_outPutMgr->m_pScene = nullptr;
        m_window->sl_selectAllItems();
        m_window->sl_selectNoItem();

        // The port count is set before the view is made, because the view makes one tile for each
        // port; the count of 8 selected items below depends on it.
        g_nPorts = 8;
        auto view = std::make_unique<CScreenView>();
        CScreenScene* scene = view->m_pScene;
        // Output 2 is dressed as switched off, with a name ending in (OFF) and a grey colour, and
        // output 3 gets a red. Both slots must put output 3 back to the default colour and leave
        // the grey of output 2 alone, although its tile is selected with the others.
        g_outPutMgr->outPort(2)->m_strName = QStringLiteral("OUT2(OFF)");
        g_outPutMgr->outPort(2)->m_color = QColor(120, 120, 120);
        g_outPutMgr->outPort(3)->m_color = Qt::red;
        m_window->sl_selectAllItems();
        QCOMPARE(scene->selectedItems().size(), 8);
        QCOMPARE(g_outPutMgr->outPort(2)->m_color, QColor(120, 120, 120));
        QCOMPARE(g_outPutMgr->outPort(3)->m_color, CScreenView::defaultOutputColor());
        // Coloured again, since selecting all has just put it back to the default; otherwise the
        // next check would hold without sl_selectNoItem() doing anything.
        g_outPutMgr->outPort(3)->m_color = Qt::red;
        m_window->sl_selectNoItem();
        QVERIFY(scene->selectedItems().isEmpty());
        QCOMPARE(g_outPutMgr->outPort(3)->m_color, CScreenView::defaultOutputColor());
        QCOMPARE(g_outPutMgr->outPort(2)->m_color, QColor(120, 120, 120));
        // The order matters: the tiles go while view and scene still exist, then the view, then
        // the scene, which the view does not delete. The manager's pointer is cleared at the end
        // so that later tests do not meet a deleted scene.
        view->sl_DelAllScr();
        view.reset();
        delete scene;
        g_outPutMgr->m_pScene = nullptr;
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // The answer is an index into the choices the question offers: 0 is the exit key, 1 is
        // cancel, and -1 means that the box was closed without a choice.
        QTest::newRow("exit") << 0 << true;
        QTest::newRow("cancel") << 1 << false;
        QTest::newRow("escape or window button") << -1 << false;
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        Seam seam;
        seam.answer.choice = answer;
        m_window->show();
        // close() returns whether the window accepted the close event, so its result and the
        // window's visibility must agree in every row.
        QCOMPARE(m_window->close(), closes);
        QCOMPARE(m_window->isVisible(), !closes);
        QCOMPARE(seam.asked.size(), 1);
        QCOMPARE(seam.asked[0].kind, CModalSeam::Choice);
        QCOMPARE(seam.asked[0].title, uiText("/wintitle_exit"));
        QCOMPARE(seam.asked[0].text, uiText("/exit_info"));
        QCOMPARE(seam.asked[0].choices, QStringList({uiText("/exit_sure"), uiText("/exit_cancel")}));
        // hide() sends no close event, so putting the window away does not ask the question a
        // second time.
        m_window->hide();
    }

    // The real exit question answered by keys: Return on the key that has
    // the focus when it opens, Escape, and Tab to Cancel then Return; the
    // question shows its informative text as written.
    void closeQuestionKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Return") << QList<int>{Qt::Key_Return} << true;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << false;
        QTest::newRow("Tab to Cancel, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false;
    }

    void closeQuestionKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, closes);
        // An empty handler lets the real box open, because focus and key handling can only be
        // tried on that.
        CModalSeam::setHandler({});
        QString focusedFirst, focusedLast, informative;
        bool plain = false;
        QTimer watch;
        // close() blocks while the box is open, so the keys come from a timer that runs in the
        // box's event loop. It looks every 5 ms until the box is the active window, since keyboard
        // focus means nothing before that, and then stops itself so that the keys are sent once.
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow())
                return;
            watch.stop();
            informative = box->informativeText();
            // This is the object name Qt itself gives the label. If the label is not found, plain
            // stays false and the check below fails, rather than passing unseen. Plain text format
            // is what shows the text as written, without reading markup in it.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                plain = label->textFormat() == Qt::PlainText;
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            focusedFirst = focused ? focused->text() : QString();
            for (int key : keys) {
                // Read again before each key, so at the end it names the button that received the
                // last one. For Tab, Return that is the button focused after the Tab, which must
                // be Cancel; Return then presses it.
                focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                focusedLast = focused ? focused->text() : QString();
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
            }
        });
        watch.start(5);
        m_window->show();
        QCOMPARE(m_window->close(), closes);
        watch.stop();
        // The box is done with. From here on a question gets a default answer at once, because a
        // real box would now wait for keys that nobody sends.
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        QCOMPARE(m_window->isVisible(), !closes);
        QCOMPARE(informative, uiText("/exit_info"));
        QVERIFY(plain);
        QCOMPARE(focusedFirst, uiText("/exit_sure"));
        if (keys.size() > 1)
            QCOMPARE(focusedLast, uiText("/exit_cancel"));
        m_window->hide();
    }

    // While locked the unlock password is asked before the exit question; a
    // wrong, empty or cancelled entry keeps the program open and locked.
    void closeWhileLocked_data()
    {
        QTest::addColumn<bool>("entered");  // false: the password question is cancelled
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitAnswer");
        QTest::addColumn<bool>("closes");
        const QString right = QStringLiteral("Cw5-right");
        // The first three rows would answer the exit question with exit. If the window stays open
        // there, the password alone is the reason.
        QTest::newRow("cancelled") << false << QString() << 0 << false;
        QTest::newRow("wrong") << true << "Cw5-wrong" << 0 << false;
        QTest::newRow("empty") << true << "" << 0 << false;
        QTest::newRow("right, exit") << true << right << 0 << true;
        QTest::newRow("right, exit cancelled") << true << right << 1 << false;
    }

    void closeWhileLocked()
    {
        QFETCH(bool, entered);
        QFETCH(QString, password);
        QFETCH(int, exitAnswer);
        QFETCH(bool, closes);
        // Stored as a hash, so the entry is checked in the form the program itself keeps it.
        setStoredPassword(CUnlockPassword::hash(QStringLiteral("Cw5-right")));
        Seam seam;
        seam.answer.ok = entered;
        seam.answer.text = password;
        seam.answer.choice = exitAnswer;
        // Answers the message that follows a wrong or empty entry; the exit question reads choice
        // instead.
        seam.answer.button = QMessageBox::Ok;
        m_window->show();
        m_window->m_bLocked = true;
        QCOMPARE(m_window->close(), closes);
        QCOMPARE(m_window->isVisible(), !closes);
        QVERIFY(!seam.asked.isEmpty());
        QCOMPARE(seam.asked[0].kind, CModalSeam::Text);
        QCOMPARE(seam.asked[0].echo, QLineEdit::Password);
        // The entry starts empty and hidden: nothing of the stored password is filled in
        // beforehand.
        QVERIFY(seam.asked[0].value.isEmpty());
        const bool right = entered && password == QLatin1String("Cw5-right");
        // The exit question only after the right password.
        QCOMPARE(seam.asked.last().kind == CModalSeam::Choice, right);
        // A cancelled entry ends the matter after one request. Otherwise there are two: the
        // password, and then either the message about a wrong entry or, after the right one, the
        // exit question.
        QCOMPARE(seam.asked.size(), entered ? 2 : 1);
        // Still locked unless the program ends.
        QVERIFY(m_window->m_bLocked);
        m_window->m_bLocked = false;
        m_window->hide();
    }

    // Closing counts in the shared backoff: after three wrong entries the next
    // close shows the wait note only and stays open.
    void closeWaitsAfterWrongPasswords()
    {
        setStoredPassword(CUnlockPassword::hash(QStringLiteral("Cw5-right")));
        qint64 now = 0;
        // The backoff reads this local variable instead of the real time, so the test moves the
        // clock by hand and never waits. The clock refers to the variable, so it is given back at
        // the end of the test.
        CPasswordBackoff::setClock([&now] { return now; });
        // The count of wrong entries is shared by the whole program, and closeWhileLocked() has
        // made some. Without this reset the wait could begin before the free attempts of this test
        // are used up.
        CPasswordBackoff::reset();
        Seam seam;
        seam.answer.ok = true;
        seam.answer.text = QStringLiteral("Cw5-wrong");
        seam.answer.choice = 0;
        m_window->show();
        m_window->m_bLocked = true;
        for (int i = 0; i < CPasswordBackoff::kFreeAttempts; ++i)
            QVERIFY(!m_window->close());
        // Only the requests of the next close are wanted below, not those of the wrong attempts.
        seam.asked.clear();
        seam.answer.text = QStringLiteral("Cw5-right");
        // The right password is ready, and the close is still refused: the wait is checked before
        // the password is asked for, so it is never read.
        QVERIFY(!m_window->close());
        QCOMPARE(seam.asked.size(), 1);
        QCOMPARE(seam.asked[0].kind, CModalSeam::Information);
        QCOMPARE(seam.asked[0].text, CPasswordBackoff::waitNote(1000));
        // The clock stood at 0 during the wrong entries, so the note named the full 1000. At
        // exactly 1000 the wait is already over, and the same password now lets the window close.
        now += 1000;
        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        CPasswordBackoff::setClock({});
        CPasswordBackoff::reset();
        m_window->m_bLocked = false;
    }

    // While locked, every menu entry that sends or changes the project shows
    // the locked notice and does nothing else; unlocked, the same entry works.
    void lockedMenusRefuse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("File, Save As") << "saveAs";
        QTest::newRow("Edit, Select All") << "selectAll";
        QTest::newRow("Edit, Select None") << "selectNone";
        QTest::newRow("Edit, change password") << "changePassword";
        QTest::newRow("Edit, rows and columns") << "rowsColumns";
        QTest::newRow("Tools, keypad") << "keypad";
        QTest::newRow("Tools, console") << "console";
    }

    void lockedMenusRefuse()
    {
        QFETCH(QString, entry);
        showProgram();
        // A failed QVERIFY in showProgram() leaves only that helper. Without this check the test
        // would go on with a wall or dialogs that may not exist.
        if (QTest::currentTestFailed())
            return;
        CMainWindow& w = *m_window;
        const QMap<QString, QPair<QMenu*, QAction*>> entries{
            {"saveAs", {w.m_pFileMenu, w.m_pSaveAs}},
            {"selectAll", {w.m_pEditMenu, w.m_pSelectAll}},
            {"selectNone", {w.m_pEditMenu, w.m_pSelectNone}},
            {"changePassword", {w.m_pEditMenu, w.m_pChangePassword}},
            {"rowsColumns", {w.m_pEditMenu, w.m_pConfigureOutputImage}},
            {"keypad", {w.m_pToolMenu, w.m_pKeyboard}},
            {"console", {w.m_pToolMenu, w.m_pDebugTool}},
        };
        QMenu* menu = entries[entry].first;
        QAction* action = entries[entry].second;
        // showProgram() makes only the keypad and the console, so the third dialog is made here.
        g_dlgChangePassword = new CDlgChangePassword;
        const QString target = m_dir.filePath("locked-copy.db");
        // Every row uses the same target, so a leftover copy would make the check after the
        // refusal fail without cause.
        QFile::remove(target);

        QList<CModalSeam::Request> asked;
        // Has to be the password a new project starts with, because the second click on the lock
        // button unlocks with it.
        QString password = QStringLiteral("907382");
        // A single fixed answer as in Seam is not enough here: the password question and the file
        // dialog both read text and need different ones, so the answer is chosen by the kind of
        // request.
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            CModalSeam::Answer a;
            a.button = QMessageBox::Ok;
            if (r.kind == CModalSeam::Text) {
                a.ok = true;
                a.text = password;
            } else if (r.kind == CModalSeam::SaveFile) {
                a.ok = true;
                a.text = target;
            }
            return a;
        });

        // The other select mode is on, a partition colour on the tiles, two
        // tiles selected: what a refused entry must leave as it is.
        choose(w.m_pEditMenu, entry == QLatin1String("selectAll") ? w.m_pSelectNone : w.m_pSelectAll);
        g_screenView->m_pScene->clearSelection();
        for (int port = 1; port <= g_nPorts; ++port)
            g_outPutMgr->outPort(port)->m_color = QColor(200, 10, 10);
        // Two of sixteen tiles is a state neither entry could leave behind: Select All would give
        // sixteen and Select None zero. The red colour does the same for the outputs, since both
        // entries put it back to the default.
        g_outPutMgr->screenItem(3)->setSelected(true);
        g_outPutMgr->screenItem(7)->setSelected(true);
        auto modes = [&] { return QPair<bool, bool>(w.isSelectAllChecked(), w.isSelectNoneChecked()); };
        const auto modesBefore = modes();
        const QList<QGraphicsItem*> selectedBefore = g_screenView->m_pScene->selectedItems();
        const int tiles = g_screenView->m_pScene->items().size();

        bar()->m_pLockBtn->click();
        QVERIFY(w.m_bLocked);
        // Locking may ask something of its own; only the requests caused by the menu entry are to
        // be counted.
        asked.clear();
        choose(menu, action);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, CModalSeam::Information);
        QCOMPARE(asked[0].text, uiText("/screen_is_locked"));
        QCOMPARE(asked[0].choices, QStringList{uiText("/lock_sure")});
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(modes(), modesBefore);
        QCOMPARE(g_screenView->m_pScene->selectedItems(), selectedBefore);
        QCOMPARE(g_screenView->m_pScene->items().size(), tiles);
        for (int port = 1; port <= g_nPorts; ++port)
            QCOMPARE(g_outPutMgr->outPort(port)->m_color, QColor(200, 10, 10));
        for (QWidget* window : std::initializer_list<QWidget*>{g_dlgKeyboard, g_dlgDebugTool, g_dlgChangePassword})
            QVERIFY2(!window->isVisible(), window->metaObject()->className());

        // Unlocked, the entry does its work.
        bar()->m_pLockBtn->click();
        QVERIFY(!w.m_bLocked);
        asked.clear();
        if (entry == QLatin1String("rowsColumns"))
            return;  // its dialog is the wall's, tested there
        choose(menu, action);
        if (entry == QLatin1String("saveAs")) {
            QVERIFY(QFileInfo::exists(target));
        } else if (entry == QLatin1String("selectAll") || entry == QLatin1String("selectNone")) {
            const bool all = entry == QLatin1String("selectAll");
            QCOMPARE(modes(), qMakePair(all, !all));
            // Every item in the scene counts as a tile here, so after Select All the number
            // selected equals the number of items taken before the lock.
            QCOMPARE(g_screenView->m_pScene->selectedItems().size(), all ? tiles : 0);
            QCOMPARE(g_outPutMgr->outPort(1)->m_color, CScreenView::defaultOutputColor());
        } else {
            // By now only the three entries that open a window are left, so whatever is neither
            // the keypad nor the console is the change password dialog.
            QWidget* opened = entry == QLatin1String("keypad")    ? static_cast<QWidget*>(g_dlgKeyboard)
                              : entry == QLatin1String("console") ? static_cast<QWidget*>(g_dlgDebugTool)
                                                                  : static_cast<QWidget*>(g_dlgChangePassword);
            QVERIFY(opened->isVisible());
        }
        QFile::remove(target);
    }

    // Each menu entry that opens a window brings it in front wherever it
    // was, and where it hides neither the menus nor the lock button.
    void menuWindowsComeForward_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("before");
        // Five windows in three starting states give fifteen rows. Only the row's name writes
        // behind out in full, as in "keypad, behind the main window"; the test itself compares the
        // short word.
        for (const char* window : {"keypad", "console", "routing table", "change password", "about"}) {
            for (const char* before : {"hidden", "behind", "minimised"}) {
                const QString name = QStringLiteral("%1, %2").arg(QLatin1String(window),
                                                                  QLatin1String(before) == QLatin1String("behind")
                                                                      ? QStringLiteral("behind the main window")
                                                                      : QLatin1String(before));
                QTest::newRow(qPrintable(name)) << window << before;
            }
        }
    }

    void menuWindowsComeForward()
    {
        QFETCH(QString, window);
        QFETCH(QString, before);
        showProgram();
        if (QTest::currentTestFailed())
            return;
        CMainWindow& w = *m_window;
        g_dlgCorrespondenceTable = new CDlgCorrespondenceTable;
        g_dlgChangePassword = new CDlgChangePassword;
        g_dlgAbout = new CDlgAbout;
        const QMap<QString, std::tuple<QWidget*, QMenu*, QAction*>> entries{
            {"keypad", {g_dlgKeyboard, w.m_pToolMenu, w.m_pKeyboard}},
            {"console", {g_dlgDebugTool, w.m_pToolMenu, w.m_pDebugTool}},
            {"routing table", {g_dlgCorrespondenceTable, w.m_pToolMenu, w.m_pCorrespondence}},
            {"change password", {g_dlgChangePassword, w.m_pEditMenu, w.m_pChangePassword}},
            {"about", {g_dlgAbout, w.m_pAboutMenu, w.m_pAbout}},
        };
        QWidget* shown = std::get<0>(entries[window]);
        QMenu* menu = std::get<1>(entries[window]);
        QAction* action = std::get<2>(entries[window]);
        w.move(0, 0);
        // Placed on the main window's top left corner, right over the menus, so the later checks
        // can only pass if opening it from the menu moves it away.
        shown->move(w.frameGeometry().topLeft());
        if (before != QLatin1String("hidden")) {
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            if (before == QLatin1String("minimised"))
                shown->showMinimized();
            // Activating the main window puts the other one behind it and takes the focus from it.
            // The later check for the active window therefore shows the work of the menu entry and
            // not a state left from before.
            w.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));
        }

        choose(menu, action);
        QVERIFY(shown->isVisible());
        QVERIFY(!shown->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        // The frame includes the title bar and borders, which can hide a menu just as well as the
        // contents can.
        const QRect frame = shown->frameGeometry();
        QVERIFY2(!frame.intersects(onScreen(w.menuBar())), "the window hides the menus");
        QVERIFY2(!frame.intersects(onScreen(bar()->m_pLockBtn)), "the window hides the lock button");

        // Once clear, it stays where it is.
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));
        choose(menu, action);
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        // The window is moved only when it is in the way. Opened a second time, it must keep the
        // place it has, as it would if the user had put it there.
        QCOMPARE(shown->frameGeometry(), frame);
    }

    void projectFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("name");
        // The rule is about the text of the name alone and touches no file: a .db ending in any
        // case becomes lower case, and any other name, even one with an extension, gets .db added.
        QTest::newRow("no extension") << "/x/show" << "/x/show.db";
        QTest::newRow("upper-case extension") << "/x/show.DB" << "/x/show.db";
        QTest::newRow("mixed case") << "/x/show.Db" << "/x/show.db";
        QTest::newRow("lower case") << "/x/show.db" << "/x/show.db";
        QTest::newRow("other extension") << "/x/show.txt" << "/x/show.txt.db";
    }

    void projectFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        QCOMPARE(CMainWindow::projectFileName(chosen), name);
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("target");  // relative to the test folder
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("saved");
        QTest::newRow("new name") << "copy" << false << true;
        QTest::newRow("confirmed existing file") << "old.db" << true << true;
        // An ordinary file stands where the path needs a folder, so writing fails on every system
        // and for every user, without any change of access rights.
        QTest::newRow("folder that cannot be written") << "plainfile/sub/copy.db" << false << false;
        QTest::newRow("cancelled") << "" << false << false;
    }

    void saveAs()
    {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        QFETCH(bool, saved);
        // The length is given because the bytes contain a zero, at which the array would otherwise
        // end: 20 characters of text and 3 bytes make 23. The copy must be exact past that zero.
        const QByteArray project("SQLite project bytes\0\x01\x02", 23);
        QVERIFY(saveBytes(g_dbPath, project));
        QVERIFY(saveBytes(m_dir.filePath("plainfile"), "not a folder"));
        const QString chosen = target.isEmpty() ? QString() : m_dir.filePath(target);
        // The test expects the file under the corrected name: "copy" is chosen and copy.db is
        // written.
        const QString expected = chosen.isEmpty() ? QString() : CMainWindow::projectFileName(chosen);
        if (existing)
            QVERIFY(saveBytes(expected, "older contents"));
        Seam seam;
        seam.answer.text = chosen;
        seam.answer.ok = !chosen.isEmpty();
        m_window->sl_saveProject();
        QCOMPARE(seam.asked.first().kind, CModalSeam::SaveFile);
        QCOMPARE(seam.asked.first().filter, QStringLiteral("*.db"));
        if (saved) {
            QCOMPARE(bytesOf(expected), project);
            // The file dialog is the only request, also for the existing file. It was chosen under
            // its full name, so the dialog has already asked about replacing it and the program
            // does not ask again.
            QCOMPARE(seam.asked.size(), 1);  // no failure reported
        } else if (!chosen.isEmpty()) {
            QVERIFY(!QFileInfo::exists(expected));
            QCOMPARE(seam.asked.size(), 2);
            // A failed copy is reported once, after the dialog, and leaves no partly written
            // target.
            QCOMPARE(seam.asked[1].kind, CModalSeam::Warning);
        } else {
            QCOMPARE(seam.asked.size(), 1);
        }
        // No temporary file is left beside the target.
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
        for (const QString& name : left)
            QVERIFY2(!name.contains(".db.") && !name.startsWith("qt_temp"), qPrintable(name));
        QFile::remove(expected);
    }

    // A file with a crash's unfinished save beside it is not replaced: the
    // journal would be rolled back into the copy at its next open.
    void saveAsKeepsAFileWithAnUnfinishedSave()
    {
        QVERIFY(saveBytes(g_dbPath, "project bytes"));
        const QString target = m_dir.filePath("crashed.db");
        QVERIFY(saveBytes(target, "the crashed project"));
        // SQLite keeps the rollback journal of a database beside it, under the same name with
        // -journal added; that name is how the unfinished save is recognised.
        QVERIFY(saveBytes(target + "-journal", "its unfinished save"));
        Seam seam;
        seam.answer.text = target;
        seam.answer.ok = true;
        m_window->m_pSaveAs->trigger();
        // The dialog and the warning, with no replace question between them: the user is not
        // offered a choice that would damage the file.
        QCOMPARE(seam.asked.size(), 2);
        QCOMPARE(seam.asked[1].kind, CModalSeam::Warning);
        QVERIFY2(seam.asked[1].text.contains(QDir::toNativeSeparators(target)), qPrintable(seam.asked[1].text));
        QVERIFY2(seam.asked[1].text.contains("unfinished save"), qPrintable(seam.asked[1].text));
        QCOMPARE(bytesOf(target), QByteArray("the crashed project"));
        QCOMPARE(bytesOf(target + "-journal"), QByteArray("its unfinished save"));
        QFile::remove(target);
        QFile::remove(target + "-journal");
    }

    void saveAsReplacesOnlyAConfirmedName_data()
    {
        QTest::addColumn<QString>("chosen");   // as the file dialog returns it
        QTest::addColumn<bool>("existing");    // old.db is there before
        QTest::addColumn<bool>("asks");        // the replace question comes
        QTest::addColumn<int>("answer");       // its answer
        QTest::addColumn<QString>("written");  // the file that gets the project; empty: none
        const int yes = QMessageBox::Yes, no = QMessageBox::No, closed = QMessageBox::NoButton;
        // The question comes only when the corrected name differs from the one the dialog returned
        // and a file already has it: "old" becomes old.db, which the dialog never asked about.
        QTest::newRow("no extension, replace refused") << "old" << true << true << no << "";
        QTest::newRow("no extension, box closed") << "old" << true << true << closed << "";
        QTest::newRow("no extension, replace confirmed") << "old" << true << true << yes << "old.db";
        QTest::newRow("upper-case extension, replace refused") << "old.DB" << true << true << no << "";
        QTest::newRow("upper-case extension, replace confirmed") << "old.DB" << true << true << yes << "old.db";
        // In this row and the next the answer would be no, yet the project is written. That shows
        // that the question was not asked and not merely answered.
        QTest::newRow("no extension, no file yet") << "old" << false << false << no << "old.db";
        QTest::newRow("the name the dialog confirmed") << "old.db" << true << false << no << "old.db";
    }

    void saveAsReplacesOnlyAConfirmedName()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, existing);
        QFETCH(bool, asks);
        QFETCH(int, answer);
        QFETCH(QString, written);
        const QByteArray project("project bytes");
        QVERIFY(saveBytes(g_dbPath, project));
        const QString old = m_dir.filePath("old.db");
        // The rows share this file, and a row that expects no file must not find one left from an
        // earlier row that failed.
        QFile::remove(old);
        if (existing)
            QVERIFY(saveBytes(old, "older contents"));
        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            CModalSeam::Answer a;
            if (r.kind == CModalSeam::SaveFile) {
                a.ok = true;
                a.text = m_dir.filePath(chosen);
            } else if (r.kind == CModalSeam::Question) {
                a.button = QMessageBox::StandardButton(answer);
            }
            return a;
        });
        m_window->sl_saveProject();
        // The handler refers to local variables, so it is removed before the checks, any of which
        // may end the test early.
        CModalSeam::setHandler(nullptr);

        QCOMPARE(asked.first().kind, CModalSeam::SaveFile);
        if (written.isEmpty())
            QCOMPARE(bytesOf(old), QByteArray("older contents"));
        else
            QCOMPARE(bytesOf(m_dir.filePath(written)), project);
        QCOMPARE(asked.size(), asks ? 2 : 1);  // never a failure report
        if (asks) {
            QCOMPARE(asked[1].kind, CModalSeam::Question);
            // The question names the file that would be replaced, not the name typed in the
            // dialog, since the two differ.
            QVERIFY2(asked[1].text.contains(QDir::toNativeSeparators(old)), qPrintable(asked[1].text));
        }
        QVERIFY(!QFileInfo::exists(m_dir.filePath("old.DB")));
        QFile::remove(old);
    }

    // What appears beside the target while the replace question waits
    // (another program opened a database there meanwhile) keeps the target:
    // it is looked at again after the answer.
    void saveAsLooksAgainAfterTheQuestion()
    {
        QVERIFY(saveBytes(g_dbPath, "project bytes"));
        const QString old = m_dir.filePath("old.db");
        QVERIFY(saveBytes(old, "older contents"));
        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            CModalSeam::Answer a;
            if (r.kind == CModalSeam::SaveFile) {
                a.ok = true;
                a.text = m_dir.filePath("old");
            } else if (r.kind == CModalSeam::Question) {
                // Writing the log from within the handler puts it exactly between the question and
                // its answer, with no timing involved. SQLite keeps the write-ahead log of an open
                // database under this name.
                saveBytes(old + "-wal", "another program's log");
                a.button = QMessageBox::Yes;
            }
            return a;
        });
        m_window->m_pSaveAs->trigger();
        CModalSeam::setHandler(nullptr);
        // File dialog, question, warning, in that order. The yes is not enough by itself: what was
        // found afterwards overrules it.
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[1].kind, CModalSeam::Question);
        QCOMPARE(asked[2].kind, CModalSeam::Warning);
        QVERIFY2(asked[2].text.contains(QDir::toNativeSeparators(old + "-wal")), qPrintable(asked[2].text));
        QCOMPARE(bytesOf(old), QByteArray("older contents"));
        QFile::remove(old);
        QFile::remove(old + "-wal");
    }

    void copyWithoutOverwriteKeepsTheTarget()
    {
        QVERIFY(saveBytes(g_dbPath, "new"));
        const QString target = m_dir.filePath("keep.db");
        QVERIFY(saveBytes(target, "kept"));
        // The last argument allows overwriting. When it is false, an existing target is a failure
        // and stays untouched.
        QVERIFY(!CMainWindow::copyProjectFile(g_dbPath, target, false));
        QCOMPARE(bytesOf(target), QByteArray("kept"));
        QVERIFY(!CMainWindow::copyProjectFile(m_dir.filePath("missing.db"), m_dir.filePath("x.db"), true));
        // Copying the project onto itself counts as success and must leave it whole; a copy that
        // cleared its target first would destroy its own source here.
        QVERIFY(CMainWindow::copyProjectFile(g_dbPath, g_dbPath, true));
        QCOMPARE(bytesOf(g_dbPath), QByteArray("new"));
    }

    // A missing document is reported in the interface's language.
    void helpDocument_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "english";
        QTest::newRow("chinese") << "chinese";
    }

    void helpDocument()
    {
        QFETCH(QString, language);
        const QString before = g_language;
        g_language = language;
        QList<QUrl> opened;
        // Takes the addresses instead of starting a viewer, and reports success, so that no
        // failure message follows.
        CDocumentOpener::setOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        Seam seam;
        const QString doc = m_dir.filePath("Korva Matrix Help Document.pdf");
        QFile::remove(doc);
        m_window->m_pHelp->trigger();
        // The language is put back at once, before the checks, because a failed one ends the test
        // and would leave the wrong language for the tests after it.
        g_language = before;
        QVERIFY(opened.isEmpty());
        QCOMPARE(seam.asked.size(), 1);
        const QString text = seam.asked.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(doc)), qPrintable(text));
        // The range holds the common Chinese characters of Unicode. The English message may
        // contain none of them and the Chinese one needs at least one, so the test does not depend
        // on the exact wording.
        const bool chinese = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
        QVERIFY2(chinese == (language == QLatin1String("chinese")), qPrintable(text));
        QVERIFY(saveBytes(doc, "%PDF-1.4"));
        m_window->sl_helpAction();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(doc).absoluteFilePath())});
        // The count is still 1, from the missing document: opening one that exists asks and
        // reports nothing.
        QCOMPARE(seam.asked.size(), 1);
        CDocumentOpener::setOpener(nullptr);
    }

    void linkStateInTheTitle()
    {
        CTcpClient client;
        client.updateTitle(true);
        // Here the name and the version stand together without the space that the title has when
        // the window is made. The client is not connected to anything; only its title update is
        // tried.
        QCOMPARE(m_window->windowTitle(), "VelmoraV2.6.627(" + uiText("/window_connected") + ")");
        client.updateTitle(false);
        QCOMPARE(m_window->windowTitle(), "VelmoraV2.6.627(" + uiText("/window_disconnected") + ")");
    }

    // A project may hold the password as plain text. A wrong entry leaves the window locked, the
    // right one unlocks it and also replaces the plain text in the file by its hash.
    void unlockRewritesAPlainPassword()
    {
        QFile::remove(g_dbPath);
        {
            CDataBaseProject db(g_dbPath);
            db.m_pQuery->prepare("UPDATE CUnlockPassword SET cup_pwd = ?");
            db.m_pQuery->addBindValue(QStringLiteral("4711"));
            // The block ends here, so this connection is closed before the window reads and writes
            // the same file.
            QVERIFY(db.m_pQuery->exec());
        }
        Seam seam;
        seam.answer.ok = true;
        seam.answer.text = QStringLiteral("wrong");
        m_window->m_bLocked = true;
        m_window->sl_unlockScreen();
        QVERIFY(m_window->m_bLocked);
        QCOMPARE(seam.asked[0].echo, QLineEdit::Password);
        QVERIFY(seam.asked[0].value.isEmpty());
        seam.answer.text = QStringLiteral("4711");
        m_window->sl_unlockScreen();
        QVERIFY(!m_window->m_bLocked);
        // A new connection reads what really reached the file, not something the window only holds
        // in memory.
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.m_pQuery->exec("SELECT cup_pwd FROM CUnlockPassword"));
        QVERIFY(db.m_pQuery->next());
        const QString stored = db.m_pQuery->value(0).toString();
        QVERIFY(CUnlockPassword::isHashed(stored));
        // The new hash must still stand for the same password; otherwise the rewrite would lock
        // the user out the next time.
        QVERIFY(CUnlockPassword::verify("4711", stored));
    }
};

// Makes a QApplication, which the widgets need, and runs the slots of the class. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
