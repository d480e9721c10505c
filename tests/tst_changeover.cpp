// Changeovers: the model's ownership and bounds, the tree's naming dialog,
// context menu, new, rename, delete and drag, the capture of the live wall,
// the stored rows, the read-back and the recall on both simulators (serial
// first), and failures that leave the database unchanged.
#include "ProgramSupport.h"
#include "mainwindow/CChangoverTree.h"
#include "mainwindow/CDlgChangoverRname.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/viewglobals.h"
#include "project/CChangoverCase.h"
#include "project/CChangoverStore.h"
#include "project/CChangoverMgr.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CMonitorMgr.h"
#include "project/CMonitorPort.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CSaveOutputProgramMgr.h"
#include "wall/CMonitorItem.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The tree with its drags counted.
class TestTree : public CChangoverTree
{
public:
    // Counts the drags the tree tries to start. The using line below makes the protected mouse
    // move handler public, so a test can hand it move events of its own.
    int drags = 0;
    using CChangoverTree::mouseMoveEvent;

protected:
    // Counting takes the place of the base call, so no real drag is run. A real one would enter
    // its own event loop and hold the test until the drag ended.
    void startDrag(Qt::DropActions) override { ++drags; }
};

} // namespace

// One main window and one pair of device links serve the whole run, while init() gives each test,
// and each data row, a new tree, a new database name and a new small wall. Tests may therefore
// change these freely, but must put back whatever else they alter in the global managers.
class TestChangeover : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CMainWindow> m_window;
    TwoLinkDevices m_devices;
    // Created after the links are open and dropped before they are reset, so it lives only while
    // both links exist.
    std::unique_ptr<CommandRecorder> m_sent;
    // The modal requests in the order they came. init() empties the list, and a test that counts
    // requests after a longer setup empties it again just before the step under test.
    QList<CModalSeam::Request> m_questions;
    // The button given to requests of kind Question; other kinds get Ok. It is Yes at the start of
    // each test, which lets sl_curUpdate() capture without further setup.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;

    // The rebuilds the main window gave its changeover tree; every fresh
    // tree of a test gets them too.
    CChangoverTree::Restore m_programScreens;
    CChangoverTree::Restore m_programMonitors;

    // Reads the global on each call, because init() and several tests replace the tree in mid-run.
    // A pointer kept from before such a replacement would dangle.
    CChangoverTree* tree() { return g_changoverTree; }

    // Runs `slot` while a timer fills the naming dialog with `text` and
    // presses OK when it is enabled, else cancel. Returns whether OK was pressed.
    bool withNameDialog(const QString& text, const std::function<void()>& slot, QString* title = nullptr)
    {
        // The slot does not return while its dialog is open, so the answer has to come from a
        // timer that fires inside the dialog's own event loop. With interval 0 the timer fires
        // whenever that loop is idle and does nothing until the active modal widget is the naming
        // dialog.
        bool pressedOk = false;
        bool seen = false;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<CDlgChangoverRname*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the click, so that the handler cannot run a second time on the same
            // dialog.
            timer.stop();
            seen = true;
            if (title)
                *title = dialog->windowTitle();
            dialog->m_pLineEdit->setText(text);
            // The enabled state is read after the text is set and kept before the click, as it is
            // the dialog's verdict on the name. A refused name leads to cancel, because a click on
            // a disabled OK would do nothing and the modal loop would not end.
            pressedOk = dialog->m_pOkButton->isEnabled();
            (pressedOk ? dialog->m_pOkButton : dialog->m_pCancelButton)->click();
        });
        // The timer must be running before the slot is called; started afterwards, it would come
        // too late to close the dialog.
        timer.start();
        slot();
        // Without a dialog the result is false, the same as for a refused name. The warning in the
        // log tells the two cases apart.
        if (!seen)
            qWarning("the naming dialog never came up");
        return pressedOk;
    }

    // Adds a changeover without the dialog, in the three places the tests look at: the tree, the
    // manager's item list and the manager's cases. The heading holds top-level index 0, so the
    // first one added is at index 1. Its case is empty until a capture fills it, and the name is
    // not checked for duplicates.
    QTreeWidgetItem* addChangover(const QString& name)
    {
        auto* item = new QTreeWidgetItem;
        item->setText(0, name);
        tree()->addTopLevelItem(item);
        g_changoverMgr->m_items.append(item);
        g_changoverMgr->newCase(item);
        return item;
    }

    // A wall of three tiles (ports 3, 2, 1 topmost first) with known records,
    // nothing routed.
    void smallWall()
    {
        // The old tiles and routes go before the new grid is laid, so a test starts from the same
        // three tiles whatever the test before it left on the wall.
        g_screenView->sl_DelAllScr();
        RoutingFixture::clear();
        g_screenView->fillGrid(1, 3);
        for (int port = 1; port <= 3; ++port) {
            COutPutPort* rec = g_outPutMgr->outPortOfTile(port);
            QVERIFY(rec);
            // The fractions tell cutting from rounding: a capture must give 150 and 99, where
            // rounding would give 151 and 100.
            rec->m_dWidth = 150.7;
            rec->m_dHeight = 99.9;
            // Port 2 stands at 150 and port 3 at 300. Port 1 gets a value with eight significant
            // digits, so a test can see where precision is lost: the captured record keeps
            // 1234.5678, the stored row holds 1234.57.
            rec->m_dX = port == 1 ? 1234.5678 : (port - 1) * 150.0;
            rec->m_dY = 0.25;
            // The red part is 10, 20 or 30 by port, so a record that ends up under the wrong tile
            // shows in its colour as well as in its name.
            rec->m_color = QColor(10 * port, 100, 180);
            rec->m_strName = QStringLiteral("Out %1").arg(port);
        }
    }

    void clearSent()
    {
        // Both sides are emptied together, the commands recorded in the program and the bytes the
        // simulators received, since expectSent() is given the one and held by the other.
        m_sent->clear();
        m_devices.clearReceived();
    }
    void expectSent(const QByteArray& expected) { m_devices.expectSent(*m_sent, expected); }

    QStringList storedAttributes()
    {
        // Each row comes back as one string with its columns joined by a bar. A query that fails,
        // for example because the table does not exist, gives a first entry that starts with
        // "error", and some tests use this to show that nothing was written.
        return sqlRows("SELECT * FROM CChangOverAttribute ORDER BY ccoa_ID");
    }
    QStringList storedChangovers() { return sqlRows("SELECT * FROM CChangOver ORDER BY cco_ID"); }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        registerMacCodes();
        QVERIFY(useAppFolder(m_dir.path()));
        // The port count and machine type are set before the main window is built and before the
        // devices are opened for the same machine type.
        g_nPorts = 16;
        g_machineType = QStringLiteral("KORVA-NEX1616");

        m_window = std::make_unique<CMainWindow>();
        g_mainWindow = m_window.get();
        QVERIFY(g_changoverTree);
        QVERIFY(!g_changoverTree->isVisible());
        // The rebuild functions are copied out of the tree the main window made, because init()
        // deletes that tree before the first test runs.
        m_programScreens = g_changoverTree->m_restoreScreens;
        m_programMonitors = g_changoverTree->m_restoreMonitors;
        g_inputTree->f_initTree();
        m_window->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!g_changoverTree->isVisible());

        m_devices.open(*m_window, QStringLiteral("KORVA-NEX1616"));
        // A failed check inside a helper leaves only the helper, so the caller has to ask whether
        // the test has failed and stop here itself.
        QVERIFY(!QTest::currentTestFailed());
        m_sent = std::make_unique<CommandRecorder>();

        // Each modal request is noted and answered at once. A real message box would wait for a
        // user and block the run.
        CModalSeam::setHandler([this](const CModalSeam::Request& request) {
            m_questions << request;
            CModalSeam::Answer answer;
            answer.button = request.kind == CModalSeam::Question ? m_answer : QMessageBox::Ok;
            return answer;
        });
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of the setup: the recorder before the links, and the
        // window last. The checks at the end show that the changeover tree went with the window
        // and took its items and cases out of the manager, which outlives both.
        m_sent.reset();
        resetLinks();
        CModalSeam::setHandler(nullptr);
        m_window->hide();
        // Cleared before the window is destroyed, so that code running during its destruction
        // finds null in the global and not a half-destroyed window.
        g_mainWindow = nullptr;
        m_window.reset();
        QVERIFY(!g_changoverTree);
        QVERIFY(g_changoverMgr->m_items.isEmpty());
        QVERIFY(g_changoverMgr->m_cases.isEmpty());
    }

    void init()
    {
        // The counter gives every test and every data row its own file name, changeover1.db,
        // changeover2.db and so on. A test therefore starts without any tables, which several
        // checks on failed queries depend on.
        static int n = 0;
        g_dbPath = m_dir.filePath(QStringLiteral("changeover%1.db").arg(++n));
        // A tree of its own for every test; the old one takes its items and cases along.
        delete g_changoverTree;
        g_changoverTree = new CChangoverTree;
        g_changoverTree->m_restoreScreens = m_programScreens;
        g_changoverTree->m_restoreMonitors = m_programMonitors;
        // The manager is global and outlives the trees. Entries left over from the old tree would
        // be keyed by items that no longer exist, so this is checked before any test adds its own.
        QVERIFY(g_changoverMgr->m_items.isEmpty());
        QVERIFY(g_changoverMgr->m_cases.isEmpty());
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        // Reset here as well as in the tests, because a check that fails returns at once and can
        // skip the line that would have unlocked the window.
        m_window->m_bLocked = false;
        m_answer = QMessageBox::Yes;
        m_questions.clear();
        smallWall();
        // Comes last, so that nothing sent while the wall was being set up counts towards the
        // test.
        clearSent();
    }

    // ------------------------------------------------------------ model

    void modelBounds_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("expected");  // output 5 afterwards (it holds 3 before)
        // An input of 0 means nothing is routed and does not erase an earlier one.
        // secondCaptureKeepsAnEarlierInput() relies on the same rule.
        QTest::newRow("input 0 leaves the entry") << 0 << 5 << 3;
        QTest::newRow("in range") << 7 << 5 << 7;
        QTest::newRow("input 999") << 999 << 5 << 999;
        QTest::newRow("output 1000 ignored") << 7 << 1000 << 3;
        QTest::newRow("output 0 ignored") << 7 << 0 << 3;
        QTest::newRow("input 1000 ignored") << 1000 << 5 << 3;
        QTest::newRow("input -1 ignored") << -1 << 5 << 3;
    }

    void modelBounds()
    {
        QFETCH(int, input);
        QFETCH(int, output);
        QFETCH(int, expected);
        CChangoverCase c;
        // Output 5 starts at 3, so a row that expects 3 means the second call was ignored. The
        // accepted range is 1 to 999 for inputs and outputs alike.
        c.setInputOfOutput(3, 5);
        c.setInputOfOutput(input, output);
        QCOMPARE(c.inputOfOutput(5), expected);
        // Reading outside 1 to 999 gives 0, the same answer as for an output without an input, so
        // callers need no range check of their own.
        for (int n : {-1, 0, 1000, 5000})
            QCOMPARE(c.inputOfOutput(n), 0);
        // Outputs count from 1, so entry 0 of the array must stay unused. This catches a call for
        // output 0 that writes there instead of being ignored.
        QCOMPARE(c.m_inputOfOutput[0], 0);
    }

    // A case owns its records: deleting the case frees them, each once, and a
    // second new case under an item is the one the item keeps.
    void modelOwnership()
    {
        // A manager of its own keeps this test apart from the global one. Each QPointer turns null
        // when its object is destroyed, which is how the test sees what was freed.
        CChangoverMgr mgr;
        QTreeWidgetItem item;
        QTreeWidgetItem never;
        QVERIFY(!mgr.caseFor(&never));

        QPointer<CChangoverCase> first = mgr.newCase(&item);
        // newCase() puts the new case in place of the old one but does not delete the old one.
        // Code that replaces a case has to keep the earlier pointer and free it.
        QPointer<CChangoverCase> second = mgr.newCase(&item);
        QCOMPARE(mgr.caseFor(&item), second.data());
        delete first.data();  // replaced: the replacer owns it

        QGraphicsRectItem k1;
        QGraphicsRectItem k2;
        QTreeWidgetItem t1;
        QPointer<COutPutPort> out = second->newOutPort(&k1);
        second->setOutPort(&k2, out);  // one record under two keys
        QPointer<CMonitorPort> monitor = second->newMonitorPort(&k1);
        QPointer<CInputPort> input = second->newInputPort(&t1);
        QPointer<CSaveOutputProgramGroup> group = second->newProgramGroup(&t1);

        // The record stored under both k1 and k2 must be deleted once, not once per key. The keys
        // are stack objects here, so the case may not delete them either.
        mgr.deleteCase(&item);
        QVERIFY(second.isNull());
        QVERIFY(!mgr.caseFor(&item));
        QVERIFY(out.isNull());
        QVERIFY(monitor.isNull());
        QVERIFY(input.isNull());
        QVERIFY(group.isNull());
        mgr.deleteCase(&item);  // nothing stored: nothing
    }

    // ------------------------------------------------------------ dialog and menu

    void namingDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("taken") << "A" << false;
        // Names are compared with regard to case, so "a" can stand beside "A".
        QTest::newRow("other case") << "a" << true;
        QTest::newRow("new") << "B" << true;
    }

    void namingDialog()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        addChangover(QStringLiteral("A"));
        CDlgChangoverRname dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("新建切换关系"));
        QCOMPARE(dialog.m_pLabel->text(), QStringLiteral("请输入新的名字"));
        QCOMPARE(dialog.m_pOkButton->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.m_pCancelButton->text(), QStringLiteral("取消"));
        QCOMPARE(dialog.width(), 200);
        QCOMPARE(dialog.m_pLineEdit->height(), 30);
        QVERIFY(!dialog.m_pOkButton->isEnabled());

        // An accepted text comes first, so that m_strName holds "x". In the row "taken", the text
        // "A" then disables OK and the name stays "x"; a refused text must not reach m_strName.
        dialog.m_pLineEdit->setText(QStringLiteral("x"));
        QVERIFY(dialog.m_pOkButton->isEnabled());
        dialog.m_pLineEdit->setText(text);
        QCOMPARE(dialog.m_pOkButton->isEnabled(), accepted);
        QCOMPARE(dialog.m_strName, accepted ? text : QStringLiteral("x"));
    }

    void contextMenu()
    {
        QTreeWidgetItem* item = addChangover(QStringLiteral("A"));
        // Index 0 is the heading, which allows nothing but adding a new changeover. The second
        // round uses a real changeover, for which all four entries are enabled.
        for (QTreeWidgetItem* current : {tree()->topLevelItem(0), item}) {
            tree()->setCurrentItem(current);
            QMenu menu;
            tree()->fillContextMenu(menu);
            const QList<QAction*> actions = menu.actions();
            QCOMPARE(actions.size(), 4);
            const QStringList texts{"新建切换关系", "删除", "修改名字", "保存当前切换关系"};
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(actions[i]->text(), texts[i]);
                QCOMPARE(actions[i]->isEnabled(), i == 0 || current == item);
            }
        }
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("切换关系"));
    }

    void contextMenuRefusedWhileLocked()
    {
        m_window->m_bLocked = true;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1));
        // The event goes to the viewport because an item view, being a scroll area, gets its
        // context menu events there.
        QApplication::sendEvent(tree()->viewport(), &event);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].text, uiText("/screen_is_locked"));
    }

    // A menu entry chosen while locked opens no naming dialog and changes
    // nothing: the locked notice, once.
    void menuEntriesRefusedWhileLocked_data()
    {
        QTest::addColumn<int>("entry");  // index in the context menu
        QTest::newRow("new") << 0;
        QTest::newRow("delete") << 1;
        QTest::newRow("rename") << 2;
        QTest::newRow("store the current state") << 3;
    }

    void menuEntriesRefusedWhileLocked()
    {
        QFETCH(int, entry);
        QTreeWidgetItem* item = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(item);
        item->setSelected(true);
        smallWall();
        QMenu menu;
        // The menu is filled while the screen is unlocked and the lock comes just before the
        // trigger. The entry is thus enabled when it is chosen, and the refusal has to come from
        // the action, not from a greyed entry.
        tree()->fillContextMenu(menu);
        QAction* action = menu.actions().value(entry);
        QVERIFY(action && action->isEnabled());
        // Rejects the naming dialog if it does come up, so that a missing lock check ends in a
        // failed test and not in one that hangs.
        WhenShown<CDlgChangoverRname> naming(activeModal, [](CDlgChangoverRname* dialog) { dialog->reject(); });
        naming.start();
        m_window->m_bLocked = true;
        action->trigger();
        m_window->m_bLocked = false;
        QVERIFY(!naming.seen());
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].text, uiText("/screen_is_locked"));
        // Two items are the heading and "A", so nothing was added or deleted. The empty item list
        // of the case, checked last, shows that no capture took place.
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QCOMPARE(item->text(0), QStringLiteral("A"));
        QCOMPARE(g_changoverMgr->m_items, QList<QTreeWidgetItem*>{item});
        QVERIFY(g_changoverMgr->caseFor(item)->m_outputItems.isEmpty());
    }

    // ------------------------------------------------------------ new, rename, delete

    void addThroughTheDialog()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        QVERIFY(withNameDialog(QStringLiteral("B"), [this] { tree()->sl_add(); }));
        QCOMPARE(tree()->topLevelItemCount(), 3);
        // The new item is appended: the heading is 0, "A" is 1 and "B" is 2. The manager's list
        // keeps the same order without the heading.
        QTreeWidgetItem* b = tree()->topLevelItem(2);
        QCOMPARE(b->text(0), QStringLiteral("B"));
        QCOMPARE(g_changoverMgr->m_items, (QList<QTreeWidgetItem*>{a, b}));
        CChangoverCase* c = g_changoverMgr->caseFor(b);
        QVERIFY(c);
        QCOMPARE(c->m_nType, 0);
        QVERIFY(c->m_outPorts.isEmpty());
        // This test has a new database without tables, so the query itself fails. Adding a
        // changeover changes the tree and the manager; rows are written by saveToDb().
        QVERIFY(storedChangovers().first().startsWith("error"));  // nothing written

        // A taken name cannot be accepted: the dialog is cancelled, nothing changes.
        QVERIFY(!withNameDialog(QStringLiteral("A"), [this] { tree()->sl_add(); }));
        QCOMPARE(tree()->topLevelItemCount(), 3);
        QCOMPARE(g_changoverMgr->m_items.size(), 2);
    }

    // Stored rows are keyed by the changeover's name, so a rename must not
    // take another changeover's name.
    void renameRefusesATakenName()
    {
        addChangover(QStringLiteral("A"));
        QTreeWidgetItem* b = addChangover(QStringLiteral("B"));
        tree()->setCurrentItem(b);
        QVERIFY(!withNameDialog(QStringLiteral("A"), [this] { tree()->sl_reName(); }));
        QCOMPARE(b->text(0), QStringLiteral("B"));
        QString title;
        QVERIFY(withNameDialog(QStringLiteral("C"), [this] { tree()->sl_reName(); }, &title));
        QCOMPARE(title, QStringLiteral("修改名字"));
        QCOMPARE(b->text(0), QStringLiteral("C"));

        // The heading item is no changeover: not renamed, no dialog.
        tree()->setCurrentItem(tree()->topLevelItem(0));
        // Called without withNameDialog(), so a dialog opened here by mistake would have nobody to
        // close it and the test would hang.
        tree()->sl_reName();
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("切换关系"));
    }

    void deleteKeepsTheHeadingAndTheCase()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        QTreeWidgetItem* b = addChangover(QStringLiteral("B"));
        CChangoverCase* ca = g_changoverMgr->caseFor(a);
        // sl_del() works on the selection, not on the current item. The heading is selected along
        // with "A" and must survive.
        tree()->topLevelItem(0)->setSelected(true);
        a->setSelected(true);
        tree()->sl_del();
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QCOMPARE(tree()->topLevelItem(1), b);
        QCOMPARE(g_changoverMgr->m_items, QList<QTreeWidgetItem*>{b});
        // The case stays in the manager under the removed item's address. The pointer serves as a
        // key here and is not followed.
        QCOMPARE(g_changoverMgr->caseFor(a), ca);
    }

    void dragNeedsOneSelectedItem()
    {
        delete g_changoverTree;
        auto* t = new TestTree;
        g_changoverTree = t;
        t->resize(200, 200);
        // Shown and exposed before use, because the press position is taken from the laid-out
        // rectangle of an item.
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t));
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        QTreeWidgetItem* b = addChangover(QStringLiteral("B"));
        const QPoint start = t->visualItemRect(a).center();
        auto move = [&](const QPoint& to) {
            QMouseEvent event(QEvent::MouseMove, to, t->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            t->mouseMoveEvent(&event);
        };
        auto drag = [&](const QList<QTreeWidgetItem*>& selected) {
            // The press comes before the selection is set, because a press changes the selection
            // itself. Set earlier, the two-item selection would be lost.
            QTest::mousePress(t->viewport(), Qt::LeftButton, Qt::NoModifier, start);
            t->clearSelection();
            for (QTreeWidgetItem* item : selected)
                item->setSelected(true);
            // Two moves: a small one of 2 pixels, then one well past the drag distance. With a
            // distance of 10 the second ends 40 pixels from the press.
            move(start + QPoint(2, 0));
            move(start + QPoint(3 * QApplication::startDragDistance() + 10, 0));
        };

        // The flag on the input tree is set by hand as if the last drag had begun there. A refused
        // drag must leave it alone; a started one must clear it and set the changeover tree's own,
        // so that a single tree is marked as the source.
        g_inputTree->m_bDragSource = true;
        drag({a, b});
        QCOMPARE(t->drags, 0);  // two selected
        QVERIFY(!t->m_bDragSource);
        QVERIFY(g_inputTree->m_bDragSource);
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, start);

        drag({a});
        QCOMPARE(t->drags, 1);
        QVERIFY(t->m_bDragSource);
        QVERIFY(!g_inputTree->m_bDragSource);
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        QVERIFY(!t->m_bDragSource);
    }

    // ------------------------------------------------------------ capture

    void updateAnsweredNoChangesNothing()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        // Overrides the Yes set by init(). The capture tests depend on that Yes, because
        // sl_curUpdate() asks before it replaces the data.
        m_answer = QMessageBox::No;
        tree()->sl_curUpdate();
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].text, QStringLiteral("是否确认更新当前数据!"));
        QCOMPARE(m_questions[0].defaultButton, QMessageBox::Yes);
        QVERIFY(g_changoverMgr->caseFor(a)->m_outputItems.isEmpty());
    }

    void capture_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("routed");
        QTest::newRow("audio and video") << 1 << true;
        QTest::newRow("video") << 2 << true;
        QTest::newRow("audio") << 3 << true;
        // For the types without routing the tiles, their records and the type are captured all the
        // same; only the input of output 2 stays 0.
        QTest::newRow("RS-232: no routing") << 4 << false;
        QTest::newRow("all: no routing") << 8 << false;
    }

    void capture()
    {
        QFETCH(int, type);
        QFETCH(bool, routed);
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        g_outPutMgr->m_nSwitchType = type;
        RoutingFixture::route(7, 2);
        tree()->sl_curUpdate();

        CChangoverCase* c = g_changoverMgr->caseFor(a);
        QCOMPARE(c->m_nType, type);
        // The keys are the live tiles themselves, in the scene's own order, which is topmost
        // first. That gives ports 3, 2, 1, and the port list runs parallel to the item list.
        QCOMPARE(c->m_outputItems, g_outPutMgr->m_pScene->items());
        QCOMPARE(c->m_outputPorts, (QList<int>{3, 2, 1}));
        QCOMPARE(c->inputOfOutput(2), routed ? 7 : 0);
        QCOMPARE(c->inputOfOutput(1), 0);
        const COutPutPort* rec = c->outPort(g_outPutMgr->screenItem(1));
        QVERIFY(rec);
        // The case holds a copy, so later changes to the wall do not alter what was captured.
        QVERIFY(rec != g_outPutMgr->outPortOfTile(1));
        // Sizes are cut to whole numbers, 150.7 to 150 and 99.9 to 99, while the position keeps
        // its full value.
        QCOMPARE(rec->m_dWidth, 150.0);
        QCOMPARE(rec->m_dHeight, 99.0);
        QCOMPARE(rec->m_dX, 1234.5678);
        QCOMPARE(rec->m_color, QColor(10, 100, 180));
        QCOMPARE(rec->m_strName, QStringLiteral("Out 1"));
        QCOMPARE(rec->m_nGridRows, 1);
        QCOMPARE(rec->m_nGridCols, 3);
    }

    // A second capture replaces the records (the first ones are freed) and
    // keeps an input that the wall no longer shows.
    void secondCaptureKeepsAnEarlierInput()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        RoutingFixture::route(5, 3);
        tree()->sl_curUpdate();
        CChangoverCase* c = g_changoverMgr->caseFor(a);
        QPointer<COutPutPort> old = c->outPort(g_outPutMgr->screenItem(3));
        QVERIFY(old);
        // The second capture finds input 0 on output 3. The case ignores a 0, so the 5 of the
        // first capture remains, although the record of the tile is replaced.
        RoutingFixture::route(0, 3);
        tree()->sl_curUpdate();
        QVERIFY(old.isNull());
        QVERIFY(c->outPort(g_outPutMgr->screenItem(3)));
        // Three records and not six: the second capture does not add to the first.
        QCOMPARE(c->m_outPorts.size(), 3);
        QCOMPARE(c->inputOfOutput(3), 5);
    }

    void captureOtherHelpers()
    {
        CChangoverCase c;

        // Inputs: the input tree's records, walked group by group.
        CChangoverTree::captureInputs(&c);
        QCOMPARE(c.m_inputItems, g_inputMgr->m_items);
        QList<int> expected;
        // Works out the expected numbers the way the capture must walk: groups in order, children
        // in order, leaving a group at its first child without a record and going on with the next
        // group.
        for (QTreeWidgetItem* item : g_inputMgr->m_items) {
            for (int i = 0; i < item->childCount(); ++i) {
                const CInputPort* live = g_inputMgr->port(item, item->child(i));
                if (!live)
                    break;
                expected << live->m_nPort;
                QCOMPARE(c.inputPort(item->child(i))->m_strName, live->m_strName);
            }
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(CChangoverTree::inputNumbers(&c), expected);

        // Partitions: the group names, up to the first item without a group.
        QTreeWidgetItem p1, p2, p3;
        CSaveOutputProgramGroup g1, g3;
        g1.m_strName = QStringLiteral("left");
        g3.m_strName = QStringLiteral("never");
        // The global manager is lent three stack items for one call. Its list is put back and the
        // entries are removed before the checks, since a failed check would otherwise leave it
        // pointing at objects that are gone.
        const QList<QTreeWidgetItem*> savedItems = g_saveOutputProgramMgr->m_items;
        g_saveOutputProgramMgr->m_items = {&p1, &p2, &p3};
        g_saveOutputProgramMgr->insertGroup(&p1, &g1);
        g_saveOutputProgramMgr->insertGroup(&p3, &g3);
        CChangoverTree::capturePrograms(&c);
        g_saveOutputProgramMgr->m_groupOfItem.remove(&p1);
        g_saveOutputProgramMgr->m_groupOfItem.remove(&p3);
        g_saveOutputProgramMgr->m_items = savedItems;
        // All three items are listed, but groups are copied only up to the gap: p1 has a group, p2
        // has none, so p3 is left without one although the manager holds one for it.
        QCOMPARE(c.m_partitionItems.size(), 3);
        QCOMPARE(c.programGroup(&p1)->m_strName, QStringLiteral("left"));
        QVERIFY(!c.programGroup(&p2));
        QVERIFY(!c.programGroup(&p3));

        // Monitor windows, and their rebuild through the strip.
        CScreenScene strip;
        auto* window = new QGraphicsRectItem;
        strip.addItem(window);
        CScreenScene* savedScene = g_monitorMgr->m_pScene;
        g_monitorMgr->m_pScene = &strip;
        CMonitorPort* live = g_monitorMgr->addPort(window);
        live->m_nPort = 4;
        live->m_dWidth = 148.9;
        live->m_strName = QStringLiteral("Mon 4");
        live->m_nGridCols = 2;
        CChangoverTree::captureMonitors(&c);
        // The live record is removed before the captured one is checked, so the values below can
        // come only from the copy. The width again is cut, 148.9 to 148.
        g_monitorMgr->removePort(window);
        g_monitorMgr->m_pScene = savedScene;
        QCOMPARE(c.m_monitorItems, QList<QGraphicsItem*>{window});
        QCOMPARE(c.monitorPort(window)->m_nPort, 4);
        QCOMPARE(c.monitorPort(window)->m_dWidth, 148.0);
        QCOMPARE(c.monitorPort(window)->m_nGridCols, 2);
        int rebuilt = 0;
        // Replaces the program's rebuild with a counter, which shows that restoreMonitors() passes
        // on the case and its monitor keys unchanged.
        tree()->m_restoreMonitors = [&](const QList<QGraphicsItem*>& keys, CChangoverCase* changeover) {
            QCOMPARE(keys, c.m_monitorItems);
            QCOMPARE(changeover, &c);
            ++rebuilt;
        };
        tree()->restoreMonitors(&c);
        QCOMPARE(rebuilt, 1);

        // Clearing frees every record and empties the key lists.
        QPointer<CMonitorPort> monitor = c.monitorPort(window);
        CChangoverTree::clearCase(&c);
        QVERIFY(monitor.isNull());
        QVERIFY(c.m_monitorItems.isEmpty() && c.m_inputItems.isEmpty() && c.m_partitionItems.isEmpty());
        QVERIFY(CChangoverTree::inputNumbers(&c).isEmpty());
        // With no monitor keys left the rebuild is not called, so the count stays at 1.
        tree()->restoreMonitors(&c);
        QCOMPARE(rebuilt, 1);
    }

    // ------------------------------------------------------------ store, read back, recall

    void captureStoreReadBackRecall()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        addChangover(QStringLiteral("B"));
        tree()->setCurrentItem(a);
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchVideo;
        // Output 3 gets input 2 and output 1 gets input 6, while output 2 stays unrouted. The
        // three differ, so a mix-up would show in the stored rows.
        RoutingFixture::route(2, 3);
        RoutingFixture::route(6, 1);
        tree()->sl_curUpdate();
        // Changed after the capture of "A", so its stored type of 2 has to come from the case and
        // not from the type now set.
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAudio;  // B: no case content, type 0

        QVERIFY(tree()->saveToDb());
        // The columns are row number, changeover name, grid rows and columns, width, height, port,
        // tile name, colour, x, y and input. Row 3 is port 1: its x of 1234.5678 is stored as
        // 1234.57 and its input is 6.
        QCOMPARE(storedAttributes(),
                 (QStringList{"1|A|1|3|150|99|3|Out 3|30,100,180|300|0.25|2",
                              "2|A|1|3|150|99|2|Out 2|20,100,180|150|0.25|0",
                              "3|A|1|3|150|99|1|Out 1|10,100,180|1234.57|0.25|6"}));
        QCOMPARE(storedChangovers(), (QStringList{"1|A|2", "2|B|0"}));
        // Storing again replaces the rows.
        QVERIFY(tree()->saveToDb());
        QCOMPARE(storedAttributes().size(), 3);
        QCOMPARE(storedChangovers().size(), 2);

        // Read back into a fresh tree.
        delete g_changoverTree;
        g_changoverTree = new CChangoverTree;
        {
            // The inner block ends the use of this database object before the checks begin.
            CDataBaseProject db(g_dbPath);
            db.loadChangoverTreeFromDb();
        }
        QCOMPARE(tree()->topLevelItemCount(), 3);
        QCOMPARE(g_changoverMgr->m_items.size(), 2);
        QTreeWidgetItem* loaded = g_changoverMgr->m_items[0];
        QCOMPARE(loaded->text(0), QStringLiteral("A"));
        CChangoverCase* c = g_changoverMgr->caseFor(loaded);
        QVERIFY(c);
        QCOMPARE(c->m_nType, 2);
        QCOMPARE(c->m_outputPorts, (QList<int>{3, 2, 1}));
        // Rows hold no reference to tiles, so the loaded records are laid in row order onto the
        // items of the present wall, the topmost first.
        QCOMPARE(c->m_outputItems, g_outPutMgr->m_pScene->items());
        QCOMPARE(c->inputOfOutput(3), 2);
        QCOMPARE(c->inputOfOutput(1), 6);
        const COutPutPort* rec = c->outPort(c->m_outputItems[2]);
        QCOMPARE(rec->m_nPort, 1);
        // The position passes through a float when it is read, so the result is the float nearest
        // to 1234.57 widened to double. A comparison with plain 1234.57 would fail.
        QCOMPARE(rec->m_dX, double(1234.57f));
        QCOMPARE(rec->m_dWidth, 150.0);
        QCOMPARE(rec->m_color, QColor(10, 100, 180));
        QCOMPARE(rec->m_strName, QStringLiteral("Out 1"));
        QCOMPARE(g_changoverMgr->caseFor(g_changoverMgr->m_items[1])->m_nType, 0);

        // Recall: the wall is rebuilt from the case, then one video routing of
        // the first port's input to every port, serial first.
        QList<QGraphicsItem*> restoredKeys;
        // Stands in for the real rebuild, so the wall keeps its tiles and the test sees which keys
        // the recall hands over.
        tree()->m_restoreScreens = [&](const QList<QGraphicsItem*>& keys, CChangoverCase* changeover) {
            QCOMPARE(changeover, c);
            restoredKeys = keys;
        };
        tree()->setCurrentItem(loaded);
        clearSent();
        tree()->recallCase();
        QCOMPARE(restoredKeys, c->m_outputItems);
        // The input of the first listed port counts for all: port 3 has input 2, so 2 goes to 3, 2
        // and 1, even though port 1 was captured with input 6 and port 2 with none.
        expectSent(routingBytes(2, {3, 2, 1}, "V"));

        // Nothing while the screen is locked, nothing from the heading item.
        clearSent();
        restoredKeys.clear();
        m_window->m_bLocked = true;
        tree()->recallCase();
        m_window->m_bLocked = false;
        tree()->setCurrentItem(tree()->topLevelItem(0));
        tree()->recallCase();
        QVERIFY(restoredKeys.isEmpty());
        expectSent(QByteArray());
    }

    // In the program a recall rebuilds the wall from the case's tiles (sizes
    // whole, fonts the defaults) and sends its routing; the strip's restore
    // rebuilds the captured windows.
    void recallRebuildsTheWallAndTheStrip()
    {
        QVERIFY(m_programScreens && m_programMonitors);
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        RoutingFixture::route(4, 3);
        tree()->sl_curUpdate();
        CChangoverCase* c = g_changoverMgr->caseFor(a);
        // The strip is captured by a call of its own, and further down it is restored by one as
        // well; recallCase() is checked for the wall and the routing.
        CChangoverTree::captureMonitors(c);
        QCOMPARE(c->m_monitorItems.size(), 8);
        // Describes the wall as text, one line per port that has both a record and a tile, so that
        // the tile pointers, which change in a rebuild, play no part in the comparison.
        const auto wall = [] {
            QStringList out;
            for (int port = 1; port <= 16; ++port) {
                const COutPutPort* rec = g_outPutMgr->outPort(port);
                const CScreenItem* tile = g_outPutMgr->screenItem(port);
                if (!rec || !tile)
                    continue;
                out << QStringLiteral("%1 %2 %3 %4x%5 %6,%7 %8x%9")
                           .arg(port)
                           .arg(rec->m_strName, rec->m_color.name())
                           .arg(rec->m_dWidth)
                           .arg(rec->m_dHeight)
                           .arg(tile->pos().x())
                           .arg(tile->pos().y())
                           .arg(rec->m_nGridRows)
                           .arg(rec->m_nGridCols);
            }
            return out;
        };
        const auto strip = [] {
            QStringList out;
            for (QGraphicsItem* item : g_monitorView->m_pScene->items(Qt::AscendingOrder)) {
                const CMonitorPort* rec = g_monitorMgr->port(item);
                out << QStringLiteral("%1 %2 %3").arg(rec ? rec->m_nPort : 0).arg(rec ? rec->m_strName : QString()).arg(item->pos().x());
            }
            // Sorted, because the windows may be stacked in another order after the rebuild; the
            // comparison is about their port, name and position.
            std::sort(out.begin(), out.end());
            return out;
        };
        const QStringList stripBefore = strip();

        // Another wall and strip.
        g_screenView->sl_DelAllScr();
        // The wall and strip must differ from the captured state before the recall, or a recall
        // that did nothing would pass.
        g_screenView->fillGrid(2, 4);
        g_monitorView->sl_DelAllMonitor();
        g_monitorView->addMonitor();
        clearSent();
        tree()->recallCase();
        // The colours are the captured ones in hex: 10, 100, 180 is #0a64b4. The x of port 1 reads
        // 1234.57 because the text form of a double has six significant digits.
        QCOMPARE(wall(), (QStringList{"1 Out 1 #0a64b4 150x99 1234.57,0.25 1x3", "2 Out 2 #1464b4 150x99 150,0.25 1x3",
                                      "3 Out 3 #1e64b4 150x99 300,0.25 1x3"}));
        QCOMPARE(g_outPutMgr->m_pScene->items().size(), 3);
        QCOMPARE(g_saveOutputProgramMgr->m_wallPorts.size(), 3);
        expectSent(routingBytes(4, {3, 2, 1}, "V"));

        tree()->restoreMonitors(c);
        QCOMPARE(strip(), stripBefore);
        // The first sorted line belongs to port 17. Taking the fields from the second to the last
        // but one drops the port and the position and leaves the name, even when the name contains
        // spaces.
        QCOMPARE(g_monitorMgr->portRecord(17)->m_strName, stripBefore.first().section(QLatin1Char(' '), 1, -2));
    }

    // The main window's save-all empties the tables and stores the changeovers again.
    void saveAllStoresTheChangeovers()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        tree()->sl_curUpdate();
        QVERIFY(tree()->saveToDb());
        const QStringList attributes = storedAttributes();
        // Renamed in the tree after the save, so the rows still say "A". Finding "Renamed"
        // afterwards shows that the rows were written again from the tree.
        a->setText(0, QStringLiteral("Renamed"));
        m_window->clearProject();
        QCOMPARE(storedChangovers(), QStringList{"1|Renamed|2"});
        QCOMPARE(storedAttributes().size(), attributes.size());
        QVERIFY(storedAttributes().first().startsWith("1|Renamed|"));
    }

    // A clear that fails leaves every table as it was, is reported, and
    // stores nothing again.
    void failedClearKeepsTheTables()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        tree()->sl_curUpdate();
        QVERIFY(tree()->saveToDb());
        QVERIFY(g_inputTree->saveToDb());
        const QStringList groups = sqlRows("SELECT * FROM CInputSignal ORDER BY cis_ID");
        const QStringList inputs = sqlRows("SELECT * FROM CInputSignalItem ORDER BY cisi_Port");
        // The rows must exist, because the trigger below runs once per deleted row. On an empty
        // table it would not fire and the clear would succeed.
        QCOMPARE(inputs.size(), 16);
        {
            // The fifth table refuses, after four were emptied.
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec("CREATE TRIGGER fail BEFORE DELETE ON CInputSignalItem "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        // The new name is a marker: if the changeovers were stored again after the failed clear,
        // the rows would say "Renamed" and not "A".
        a->setText(0, QStringLiteral("Renamed"));
        // The warning is expected and has to appear; Qt Test fails the test when an announced
        // message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("DELETE FROM CInputSignalItem WHERE 1=1 failed.*refused"));
        m_questions.clear();
        m_window->clearProject();
        QCOMPARE(storedChangovers(), QStringList{"1|A|2"});
        QCOMPARE(sqlRows("SELECT * FROM CInputSignal ORDER BY cis_ID"), groups);
        QCOMPARE(sqlRows("SELECT * FROM CInputSignalItem ORDER BY cisi_Port"), inputs);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].kind, CModalSeam::Warning);
        QVERIFY(m_questions[0].text.contains(uiText("/msg_project_not_cleared")));
    }

    void sendByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("inputOfFirst");
        QTest::addColumn<QByteArray>("expected");
        // The letter before the output numbers follows the type: B for 1, V for 2 and A for 3. The
        // remaining rows expect no bytes at all.
        QTest::newRow("audio and video") << 1 << 2 << routingBytes(2, {3, 4, 5}, "B");
        QTest::newRow("video") << 2 << 2 << routingBytes(2, {3, 4, 5}, "V");
        QTest::newRow("audio") << 3 << 2 << routingBytes(2, {3, 4, 5}, "A");
        QTest::newRow("RS-232: nothing") << 4 << 2 << QByteArray();
        QTest::newRow("type 0: nothing") << 0 << 2 << QByteArray();
        QTest::newRow("first port unrouted: nothing") << 2 << 0 << QByteArray();
    }

    void sendByType()
    {
        QFETCH(int, type);
        QFETCH(int, inputOfFirst);
        QFETCH(QByteArray, expected);
        CChangoverCase c;
        c.m_nType = type;
        // Sent first with the type set but no ports. Anything it sent would add to the bytes
        // compared at the end.
        CChangoverTree::sendChangoverCase(&c);  // no ports: nothing
        c.m_outputPorts = {3, 4, 5};
        // In the row with input 0 this call is ignored and port 3 stays unrouted. Port 4 has input
        // 9, which must not be used: the first port decides for all, so nothing is sent.
        c.setInputOfOutput(inputOfFirst, 3);
        c.setInputOfOutput(9, 4);
        CChangoverTree::sendChangoverCase(&c);
        expectSent(expected);
    }

    // A changeover recall too long for one command goes as several full
    // ones, each to both links, serial first: 999 outputs with input 9 are
    // "9B1,...,538." (2046 bytes; 539 would not fit) and "9B539,...,999.".
    void longRecallIsSplit()
    {
        CChangoverCase c;
        c.m_nType = COutPutMgr::SwitchAudioVideo;
        QList<int> first;
        QList<int> second;
        for (int out = 1; out <= 999; ++out)
            (out <= 538 ? first : second) << out;
        c.m_outputPorts = first + second;
        c.setInputOfOutput(9, 1);
        const QByteArray one = routingBytes(9, first, "B");
        const QByteArray two = routingBytes(9, second, "B");
        // The length adds up as 2 for "9B", 9 + 180 + 1317 = 1506 digits for 1 to 9, 10 to 99 and
        // 100 to 538, 537 commas and the full stop: 2046.
        QCOMPARE(one.size(), 2046);  // with ",539" 2050: past the 2047 a command may take
        CChangoverTree::sendChangoverCase(&c);
        QCOMPARE(m_sent->size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Two commands over two links make four entries: the first on serial, then on TCP,
            // then the second on serial and on TCP. Even entries are therefore the serial ones.
            QCOMPARE((*m_sent)[i].serial, i % 2 == 0);
            QCOMPARE((*m_sent)[i].bytes, i < 2 ? one : two);
        }
        for (CDeviceSimulator* device : {m_devices.serial.get(), m_devices.tcp.get()}) {
            // Bytes arrive through the event loop, so the test waits for the full length, up to
            // five seconds, before it compares.
            QVERIFY(device->waitForReceived(one.size() + two.size(), 5000));
            QCOMPARE(device->received(), one + two);
        }
    }

    void loadEdgeCases()
    {
        {
            CDataBaseProject db(g_dbPath);
            // Rows 2, 3 and 4 are invalid by port 0, port 1000 and 17 grid columns. Of the valid
            // ports 4, 6, 7 and 8 the wall of three tiles has room for the first three, so 8 is
            // dropped.
            QVERIFY(CChangoverStore::storeChangovers(db,
                                                     {{1, "Seven", "7"}, {2, "Neg", "-1"}, {3, "Twice", "1"}},
                                                     {{1, "Seven", 1, 3, 200, 100, 4, "four", "10,20", 1.5, 2.5, 9},
                                                      {2, "Seven", 1, 3, 200, 100, 0, "no port", "1,2,3", 0, 0, 1},
                                                      {3, "Seven", 1, 3, 200, 100, 1000, "too high", "1,2,3", 0, 0, 1},
                                                      {4, "Seven", 1, 17, 200, 100, 5, "grid too wide", "1,2,3", 0, 0, 1},
                                                      {5, "Seven", 1, 3, 200, 100, 6, "six", ",,7,8,9", 0, 0, 2.9},
                                                      {6, "Seven", 1, 3, 200, 100, 7, "seven", "1,2,3", 0, 0, 3},
                                                      {7, "Seven", 1, 3, 200, 100, 8, "beyond the wall", "1,2,3", 0, 0, 3}}));
            // A second row of a name, as a file edited elsewhere may hold it.
            QVERIFY(db.m_pQuery->exec("INSERT INTO CChangOver (cco_ID, cco_Item, cco_Type) VALUES (4, 'Twice', '3')"));
        }
        QVERIFY(tree()->loadFromDb());
        const QList<QTreeWidgetItem*> items = g_changoverMgr->m_items;
        QCOMPARE(items.size(), 3);  // one changeover of the name
        CChangoverCase* seven = g_changoverMgr->caseFor(items[0]);
        // The stored types "7" and "-1" are not taken over and read as 0.
        QCOMPARE(seven->m_nType, 0);
        QCOMPARE(g_changoverMgr->caseFor(items[1])->m_nType, 0);
        QCOMPARE(g_changoverMgr->caseFor(items[2])->m_nType, 3);  // the later row's type
        // Invalid rows skipped; three wall items take the first three valid rows.
        QCOMPARE(seven->m_outputPorts, (QList<int>{4, 6, 7}));
        const QList<QGraphicsItem*> keys = g_outPutMgr->m_pScene->items();
        // A colour with a missing part gets 0 for it, so "10,20" becomes 10, 20, 0. Empty parts
        // are skipped and not counted as 0: ",,7,8,9" gives 7, 8, 9 below.
        QCOMPARE(seven->outPort(keys[0])->m_color, QColor(10, 20, 0));
        QCOMPARE(seven->outPort(keys[0])->m_dX, 1.5);
        QCOMPARE(seven->outPort(keys[1])->m_color, QColor(7, 8, 9));
        QCOMPARE(seven->inputOfOutput(4), 9);
        // The stored input of 2.9 is cut to 2, not rounded to 3.
        QCOMPARE(seven->inputOfOutput(6), 2);

        // Loading again gives the listed items new cases and adds none; the
        // replaced cases are freed.
        QPointer<CChangoverCase> old = seven;
        // The names are already listed, so a second load must find the existing items and not
        // append more. Here loading replaces the cases and also frees the old ones, which
        // newCase() alone does not do.
        QVERIFY(tree()->loadFromDb());
        QVERIFY(old.isNull());
        QCOMPARE(g_changoverMgr->m_items, items);
    }

    // One name, one changeover: a file with two rows of a name reads back
    // as one changeover and stores its outputs once; a tree holding the name
    // twice (a rename) stores the first only.
    void oneChangeoverPerName()
    {
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(CChangoverStore::storeChangovers(db, {{1, "A", "2"}},
                                                     {{1, "A", 1, 3, 150, 99, 3, "Out 3", "0,0,0", 0, 0, 2},
                                                      {2, "A", 1, 3, 150, 99, 2, "Out 2", "0,0,0", 150, 0, 0},
                                                      {3, "A", 1, 3, 150, 99, 1, "Out 1", "0,0,0", 300, 0, 6}}));
            // Inserted by plain SQL, because storeChangovers() refuses two changeovers of one
            // name, as the end of this test shows.
            QVERIFY(db.m_pQuery->exec("INSERT INTO CChangOver (cco_ID, cco_Item, cco_Type) VALUES (2, 'A', '2')"));
        }
        const QStringList attributes = storedAttributes();
        QVERIFY(tree()->loadFromDb());
        QCOMPARE(g_changoverMgr->m_items.size(), 1);
        QCOMPARE(tree()->topLevelItemCount(), 2);
        QCOMPARE(g_changoverMgr->caseFor(g_changoverMgr->m_items[0])->m_outputPorts, (QList<int>{3, 2, 1}));

        QVERIFY(tree()->saveToDb());
        QCOMPARE(storedChangovers(), QStringList{"1|A|2"});
        // The rows equal those from before the load, numbers included, so the outputs were written
        // once and not once per row of the name.
        QCOMPARE(storedAttributes(), attributes);
        QVERIFY(tree()->saveToDb());
        QCOMPARE(storedAttributes(), attributes);

        // Renamed onto the name of another.
        QTreeWidgetItem* b = addChangover(QStringLiteral("B"));
        // Setting the text directly goes round the check in the rename dialog. The second "A" has
        // an empty case of type 0, so storing it in place of the first would show in the type.
        b->setText(0, QStringLiteral("A"));
        QVERIFY(tree()->saveToDb());
        QCOMPARE(storedChangovers(), QStringList{"1|A|2"});
        QCOMPARE(storedAttributes(), attributes);

        // The store itself takes a name once.
        CDataBaseProject db(g_dbPath);
        QVERIFY(!CChangoverStore::storeChangovers(db, {{1, "A", "2"}, {2, "A", "3"}}, {}));
        // The refused call leaves the earlier row with type 2 in place; neither the new list nor
        // an empty table may be found.
        QCOMPARE(sqlRows(db, "SELECT * FROM CChangOver"), QStringList{"1|A|2"});
    }

    void loadWithoutTablesDoesNothing()
    {
        // The database of this test has no tables yet. The load reports false, and the one item
        // left is the heading.
        QVERIFY(!tree()->loadFromDb());
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QVERIFY(g_changoverMgr->m_items.isEmpty());
    }

    // A failing statement rolls the whole store back and is reported.
    void failedStoreRollsBack()
    {
        QTreeWidgetItem* a = addChangover(QStringLiteral("A"));
        tree()->setCurrentItem(a);
        tree()->sl_curUpdate();
        QVERIFY(tree()->saveToDb());
        const QStringList attributes = storedAttributes();
        const QStringList changovers = storedChangovers();
        addChangover(QStringLiteral("B"));
        {
            CDataBaseProject db(g_dbPath);
            // The trigger lets the row of "A" pass and refuses that of "B", so the store fails
            // partway through and the rollback has to bring back the rows replaced before it.
            QVERIFY(db.m_pQuery->exec("CREATE TRIGGER fail BEFORE INSERT ON CChangOver WHEN NEW.cco_Item = 'B' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        m_questions.clear();
        QVERIFY(!tree()->saveToDb());
        QCOMPARE(storedAttributes(), attributes);
        QCOMPARE(storedChangovers(), changovers);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].kind, CModalSeam::Warning);
    }

    void malformedRowsStoreNothing_data()
    {
        QTest::addColumn<QVariantList>("changover");
        QTest::addColumn<QVariantList>("attribute");
        QTest::newRow("changeover without a name") << QVariantList{1, "", "2"} << QVariantList{};
        QTest::newRow("changeover row too short") << QVariantList{1, "A"} << QVariantList{};
        QTest::newRow("output row too short") << QVariantList{1, "A", "2"} << QVariantList{1, "A", 1};
    }

    void malformedRowsStoreNothing()
    {
        QFETCH(QVariantList, changover);
        QFETCH(QVariantList, attribute);
        CDataBaseProject db(g_dbPath);
        QList<QVariantList> attributes;
        // An empty list in the data means no output row. Passing it on as a row would make it too
        // short, and the store would then refuse it for the wrong reason.
        if (!attribute.isEmpty())
            attributes << attribute;
        QVERIFY(!CChangoverStore::storeChangovers(db, {changover}, attributes));
        // The refusal leaves not even a table behind, so the query fails. value(0) gives an empty
        // string for an empty list, which fails the check instead of crashing.
        QVERIFY(sqlRows(db, "SELECT * FROM CChangOver").value(0).startsWith("error"));
    }
};

// Supplies main() with an application object for widgets. The test class is declared in this
// source file, so the moc output has to be included below it.
QTEST_MAIN(TestChangeover)
#include "tst_changeover.moc"
