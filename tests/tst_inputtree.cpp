// The input tree and its naming dialog: loading and the default tree, new,
// rename and delete against the tree, the model and the stored rows, the
// dialog's checks, bound names, rollback of failed changes, the screen lock,
// drag and double-click.
#include "mainwindow/CCombineWidgetTree.h"
#include "project/CCombineCase.h"
#include "project/CDataBaseProject.h"
#include "project/CInputGroup.h"
#include "project/CInputMgr.h"
#include "project/CInputPort.h"
#include "project/CMonitorPort.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMessageBox.h"
#include "mainwindow/CViewWiring.h"
#include "project/CModalSeam.h"
#include "project/CReplyApplier.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QStandardItemModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {


// The tree with the main window's lock flag replaced and its drags recorded.
class TestTree : public CInputWidgetTree
{
public:
    // Returned by screenLocked(), so a test locks or unlocks the tree by setting this field and
    // needs no main window. load() builds a new TestTree, so a lock set in one tree does not
    // outlive it.
    bool locked = false;
    // Counted on entry to startDrag(), before the base class runs. A test that expects no drag
    // therefore also fails when a drag was begun and then given up by the base class.
    int drags = 0;
    bool flagDuringDrag = false;
    // Starts at the opposite of the value the drag test wants. A false here proves that
    // startDrag() ran to its end, just as a true in flagDuringDrag, which starts false, proves
    // that it was entered.
    bool flagAfterDrag = true;

    using CInputWidgetTree::keyPressEvent;

protected:
    bool screenLocked() const override { return locked; }
    // Samples m_bDragSource on both sides of the base call. The first sample shows the flag was
    // raised before the drag began, the second what the base class left behind when it returned.
    void startDrag(Qt::DropActions actions) override
    {
        ++drags;
        flagDuringDrag = m_bDragSource;
        CInputWidgetTree::startDrag(actions);
        flagAfterDrag = m_bDragSource;
    }
};

// Runs one statement on its own connection, which is gone again on return. That keeps the file
// free for the next opener and lets cleanup() expect a live count of 0. Nothing here creates
// tables, so even the first statement on a fresh path relies on them being there once the file is
// opened.
bool execSql(const QString& sql)
{
    CDataBaseProject db(g_dbPath);
    return db.m_pQuery->exec(sql);
}

// Both input tables, sorted, for before/after comparisons.
QStringList storedRows()
{
    // The literal 'G' or 'I' in front keeps the rows of the two tables apart once they share a
    // list. sqlRows joins columns with '|', so the seed gives rows such as "G|1|Cams" and "I|Cam
    // 2|2|Cams". Sorting removes the physical row order, so two lists are equal exactly when the
    // same rows are stored.
    QStringList all = sqlRows("SELECT 'G', cis_ID, cis_RootItem FROM CInputSignal");
    all << sqlRows("SELECT 'I', cisi_Item, cisi_Port, cisi_RootItem FROM CInputSignalItem");
    all.sort();
    return all;
}

// "Group[input=port,...] Group[...]" in tree order, the top item left out;
// the port comes from the input's record in the model.
QString shape(const CInputWidgetTree& tree)
{
    QStringList groups;
    // Index 0 is the top item, which is not a stored group. A tree that holds nothing else
    // therefore gives an empty string.
    for (int i = 1; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree.topLevelItem(i);
        QStringList inputs;
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* child = group->child(c);
            // Name and port come from different places on purpose: the text from the tree item,
            // the port from the model. A change that reached just one side shows up as a wrong
            // number, or as "?" when the model has no record for the item.
            const CInputPort* record = g_inputMgr->port(group, child);
            inputs << child->text(0) + '=' + (record ? QString::number(record->m_nPort) : QStringLiteral("?"));
        }
        groups << group->text(0) + '[' + inputs.join(',') + ']';
    }
    return groups.join(' ');
}

// What is wrong between the tree and the model; empty when they agree.
QString modelProblems(const CInputWidgetTree& tree)
{
    // Problems are gathered instead of stopping at the first one, so a failed comparison with an
    // empty QString prints all that disagrees at once.
    QStringList problems;
    QSet<QTreeWidgetItem*> expectedItems;
    int inputs = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree.topLevelItem(i);
        const CInputGroup* g = g_inputMgr->group(group);
        // The top item shows a translated text, but its group record has the fixed name
        // "shutInput". Comparing its label would fail in every language that words it differently.
        const QString groupName = i == 0 ? QStringLiteral("shutInput") : group->text(0);
        if (!g || g->m_strName != groupName)
            problems << "group record of " + group->text(0);
        // The top item has a group record but no place in m_items, so it must stay out of the
        // expected set.
        if (i > 0)
            expectedItems << group;
        if (g && g->m_ports.size() != group->childCount())
            problems << "record count of " + group->text(0);
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* child = group->child(c);
            ++inputs;
            expectedItems << child;
            const CInputPort* record = g_inputMgr->port(group, child);
            // Without a record the checks below would read through a null pointer, so the loop
            // reports the input and goes on to the next one.
            if (!record || record->m_strName != child->text(0)) {
                problems << "record of " + child->text(0);
                continue;
            }
            // The default of -1 keeps a missing entry apart from a real port 0. With the usual
            // default of 0, an input on port 0 that is absent from the map would pass.
            if (g_inputMgr->m_portOfItem.value(child, -1) != record->m_nPort)
                problems << "m_portOfItem of " + child->text(0);
            if (g_inputMgr->m_itemOfPort.value(record->m_nPort) != child)
                problems << "m_itemOfPort of " + child->text(0);
            // The table indexed by port must hold the very same record that the group lists, not
            // an equal copy, hence the comparison of pointers.
            if (g_inputMgr->inputPort(record->m_nPort) != record)
                problems << "table entry of " + child->text(0);
        }
    }
    const QList<QTreeWidgetItem*>& items = g_inputMgr->m_items;
    // The set comparison finds missing and foreign items but is blind to repeats; the size
    // comparison finds those. With the seed, 2 groups and 3 inputs make 5 items: a list with one
    // of them twice is equal as a set but has size 6.
    if (QSet<QTreeWidgetItem*>(items.begin(), items.end()) != expectedItems || items.size() != expectedItems.size())
        problems << "m_items";
    // The loop above showed that each input of the tree is in both maps. Equal sizes then rule out
    // the reverse case, entries left behind by inputs that are gone.
    if (g_inputMgr->m_portOfItem.size() != inputs || g_inputMgr->m_itemOfPort.size() != inputs)
        problems << "map sizes";
    // Here the top item does count, since it owns the "shutInput" record. The seed gives 3 groups
    // in the model.
    if (g_inputMgr->m_groups.size() != tree.topLevelItemCount())
        problems << "group count";
    return problems.join(QStringLiteral("; "));
}

// What seed() looks like once loaded. Cam 1 comes first although seed() stores it last, because
// the inputs of a group are loaded in the order of their ports.
const QString kSeedShape = QStringLiteral("Cams[Cam 1=1,Cam 2=2] PCs[PC=5]");

// Collects the debug output while it lives.
class MessageCapture
{
public:
    // Qt takes a plain function as message handler, so the instance is reached through s_current.
    // It is set before the handler goes in and cleared after the handler is out, so a message in
    // between finds a valid state. Two captures must not overlap: the inner one would take over
    // s_current and leave it null.
    MessageCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;
    // The lines that contain the text.
    QStringList containing(const QString& text) const { return lines.filter(text); }

private:
    // Messages of every type are stored and not passed to the previous handler, so while a capture
    // lives they do not appear in the test log.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current)
            s_current->lines << message;
    }
    static MessageCapture* s_current;
    QtMessageHandler m_previous = nullptr;
};
MessageCapture* MessageCapture::s_current = nullptr;

} // namespace

// Runs each test on a project file in a folder of its own. The usual path is init(), then seed()
// to store rows, load() to build the tree from them, select() and act() to make a change, and at
// last a comparison of shape(), modelProblems() and the stored rows. reload() then shows whether
// the file alone gives the same result. The model behind g_inputMgr outlives the tests, so
// cleanup() checks that it is empty again.
class TestInputTree : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Hands the project file the tree's loader, as the program does.
    CViewWiring m_wiring;
    // Owns the tree, while g_inputTree only points at it. The tree's destruction has to set that
    // global back to null, which cleanup() checks after the reset.
    std::unique_ptr<TestTree> m_tree;
    // The message boxes requested since init(), in order. Tests read both the number and the
    // content, so an unexpected box fails them as surely as a missing one.
    QList<CModalSeam::Request> m_asked;
    // The answer given to questions, such as the one before a delete. init() puts it back to Yes,
    // so a cancelled delete does not affect the next data row.
    QMessageBox::StandardButton m_questionAnswer = QMessageBox::Yes;

    // The naming dialog is answered from a zero timer while it runs.
    QTimer m_namingTimer;
    // The port is kept as text because it goes into a line edit, where an empty field is a case of
    // its own. It is used for input dialogs only; for a group it is left alone.
    QString m_namingName;
    QString m_namingPort;
    // Seen means that a naming dialog came up at all. Refused means that it was still open after
    // OK, so its own checks turned the entry down.
    bool m_namingSeen = false;
    bool m_namingRefused = false;

    // Must run before load(), since the tree reads the file once. Cam 2 is stored before Cam 1 to
    // show the ordering by port. The row with port 0 is skipped by the loader, so it exists in the
    // file but not in the tree. A failed QVERIFY leaves only this helper; the calling test is
    // marked as failed but runs on.
    void seed(bool withZeroPort = false)
    {
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (1, 'Cams')"));
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (2, 'PCs')"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('Cam 2', 'Cams', 2)"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('PC', 'PCs', 5)"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('Cam 1', 'Cams', 1)"));
        if (withZeroPort)
            QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('Zero', 'PCs', 0)"));
    }

    // A new tree loaded the way the start dialog does it.
    bool load()
    {
        // The assignment builds the new tree before it destroys an old one, and both would work on
        // the same model. Callers that already have a tree therefore reset m_tree first, as
        // reload() does.
        m_tree = std::make_unique<TestTree>();
        // The loader gets a query and no tree, so it has to find its target elsewhere; the global
        // must point at the new tree before the load starts.
        g_inputTree = m_tree.get();
        CDataBaseProject db(g_dbPath);
        // False for a file without groups and when the inputs cannot be read. Tests use this to
        // tell an empty project from a stored one before they call f_initTree().
        return db.loadInputTreeFromDb(db.m_pQuery);
    }

    // Drops the tree and loads a new one from the same file.
    QString reload()
    {
        // Destroying the old tree first empties the model, so what follows comes from the file
        // alone. The result of load() is not needed here: a failed load shows as a different
        // shape.
        m_tree.reset();
        load();
        return shape(*m_tree);
    }

    void show()
    {
        // Rows only get their positions in a laid-out window, so tests that send mouse or menu
        // events call this first. The height leaves room for the few rows of the seed, because
        // centre() gives a point in the viewport and a row scrolled out could not be hit.
        m_tree->resize(300, 600);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    }

    // "top", "Group" or "Group/Input".
    QTreeWidgetItem* item(const QString& path) const
    {
        // "top" is a fixed word, so tests need not know the translated label. Other paths are
        // split at '/', and select() splits at '|', so names used in tests must contain neither.
        // An unknown path gives null.
        if (path == QLatin1String("top"))
            return m_tree->m_pTopItem;
        const QStringList parts = path.split('/');
        for (int i = 1; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = m_tree->topLevelItem(i);
            if (group->text(0) != parts[0])
                continue;
            if (parts.size() == 1)
                return group;
            for (int c = 0; c < group->childCount(); ++c) {
                if (group->child(c)->text(0) == parts[1])
                    return group->child(c);
            }
        }
        return nullptr;
    }

    // Makes the first path current and selects all of "a|b|...".
    bool select(const QString& paths)
    {
        m_tree->clearSelection();
        const QStringList list = paths.split('|');
        for (int i = 0; i < list.size(); ++i) {
            QTreeWidgetItem* it = item(list[i]);
            if (!it)
                return false;
            // setCurrentItem() may replace the selection, depending on the selection mode. It is
            // therefore called for the first path only, before the others are added; called last,
            // it could drop them again. On an unknown path the function returns false with the
            // earlier paths already selected.
            if (i == 0)
                m_tree->setCurrentItem(it);
            it->setSelected(true);
        }
        return true;
    }

    // Must be called before the action, not after it: the action blocks in the dialog's own event
    // loop, and only the timer gets a turn there. If no dialog comes up, the timer keeps
    // restarting itself until act(), chooseFromMenu() or cleanup() stops it.
    void answerNaming(const QString& name, const QString& port)
    {
        m_namingName = name;
        m_namingPort = port;
        m_namingSeen = false;
        m_namingRefused = false;
        m_namingTimer.start();
    }

    // Filters by kind so that the question before a delete does not get in the way of a check on
    // warnings. The titles stay in the order in which the boxes were requested.
    QStringList titlesOf(CModalSeam::Kind kind) const
    {
        QStringList titles;
        for (const CModalSeam::Request& r : m_asked) {
            if (r.kind == kind)
                titles << r.title;
        }
        return titles;
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Calls the handler directly, which the using declaration in TestTree makes public. So it
        // works on a tree that is neither shown nor focused.
        QKeyEvent event(QEvent::KeyPress, k, modifiers);
        m_tree->keyPressEvent(&event);
    }

    // Runs one tree action on the selection "target".
    void act(const QString& action)
    {
        // trigger() runs the action's slot without the menu, so visibility plays no part here;
        // chooseFromMenu() covers that path. The call returns after any dialog it opened has
        // closed, so the tree can be examined right after act().
        if (action == QLatin1String("newGroup"))
            m_tree->m_actNewGroup->trigger();
        else if (action == QLatin1String("newInput"))
            m_tree->m_actNewInput->trigger();
        else if (action == QLatin1String("renameGroup"))
            m_tree->m_actGroupRename->trigger();
        else if (action == QLatin1String("renameInput"))
            m_tree->m_actRenameInput->trigger();
        else if (action == QLatin1String("delete"))
            m_tree->m_actDeleteInput->trigger();
        else if (action == QLatin1String("keyReturn"))
            key(Qt::Key_Return);
        else if (action == QLatin1String("keyEnter"))
            key(Qt::Key_Enter, Qt::KeypadModifier);
        else if (action == QLatin1String("keyDelete"))
            key(Qt::Key_Delete);
        else
            QFAIL(qPrintable("unknown action " + action));
        // A timer that met no dialog is still restarting itself at this point. Left running, it
        // could answer a dialog opened later with these values.
        m_namingTimer.stop();
    }

    QPoint centre(const QString& path) const
    {
        // The point is in viewport coordinates, so events built from it must go to the viewport
        // and not to the tree itself.
        return m_tree->visualItemRect(item(path)).center();
    }

    void mouseMove(const QPoint& pos, Qt::MouseButtons buttons)
    {
        QWidget* vp = m_tree->viewport();
        // The held buttons are passed along because the view uses them to tell a drag from a mere
        // hover. The changed button is NoButton, as for every move event.
        QMouseEvent event(QEvent::MouseMove, pos, vp->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &event);
    }

    // Press on the item and move past the drag distance; the offscreen
    // platform ends a drag at once.
    void pressAndDrag(const QString& path)
    {
        const QPoint start = centre(path);
        QTest::mousePress(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        // Two moves are needed. The first puts the view into its dragging state, and only a later
        // move is measured against the drag distance. With a distance of 10 pixels, the second
        // ends 40 pixels from the press. The button stays down; the caller releases it where that
        // matters.
        mouseMove(start + QPoint(2, 0), Qt::LeftButton);
        mouseMove(start + QPoint(3 * QApplication::startDragDistance() + 10, 0), Qt::LeftButton);
    }

    // Opens the tree's menu on the item and picks the entry with the UI text
    // of the key; false when the entry was not there or not enabled.
    bool chooseFromMenu(const QString& path, const QString& key)
    {
        bool picked = false;
        // Armed before the menu opens because sendEvent() below blocks for as long as the menu is
        // up. The lambda writes to locals by reference, which works only because it has run before
        // this function returns.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                // The text alone would not do: hidden and disabled entries are in the menu's
                // action list too. Setting the active action and pressing Return goes through the
                // menu's own handling, so the pick is made as an operator would make it.
                if (action->text() == uiText(key) && action->isVisible() && action->isEnabled()) {
                    picked = true;
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            // With no matching entry the menu must still be closed, otherwise sendEvent() would
            // not return and the test would hang.
            menu->close();
        });
        const QPoint pos = centre(path);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(m_tree->viewport(), &event);
        m_namingTimer.stop();
        return picked;
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        // Single shot, so each answerNaming() answers one dialog. An interval of 0 lets it fire as
        // soon as the event loop of the dialog runs.
        m_namingTimer.setSingleShot(true);
        m_namingTimer.setInterval(0);
        connect(&m_namingTimer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
            if (!dialog) {
                m_namingTimer.start();  // not up yet
                return;
            }
            m_namingSeen = true;
            dialog->m_editName->setText(m_namingName);
            // The port field belongs to input dialogs; group dialogs keep it hidden. Filling both
            // fields before OK matters because the checks look at them together.
            if (dialog->m_nKind == CMessageBox::KindInput)
                dialog->m_editPort->setText(m_namingPort);
            dialog->sl_ok();
            // A dialog that is still visible after OK has refused the entry. It is closed here
            // because the action that opened it waits for its end; the test then sees the refusal
            // in m_namingRefused.
            if (dialog->isVisible()) {
                m_namingRefused = true;
                dialog->sl_close();
            }
        });
    }

    void init()
    {
        // The new folder is made before the old one is released, and the old QTemporaryDir then
        // deletes its files. By then cleanup() has checked that no project file is still open in
        // it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(useAppFolder(m_dir->path()));
        g_dbPath = m_dir->filePath(QStringLiteral("project.db"));
        // The limit for most tests, and the reason for the numbers in their data: port 8 is the
        // last one accepted, port 9 the first one refused.
        g_nPorts = 8;
        m_asked.clear();
        m_questionAnswer = QMessageBox::Yes;
        m_namingSeen = false;
        m_namingRefused = false;
        // While this handler is set, no real message box opens and nothing blocks. The request is
        // recorded before it is answered, so m_asked also holds boxes whose answer changes
        // nothing.
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            m_asked << r;
            CModalSeam::Answer a;
            // Only questions follow the test's choice. Warnings get Yes and notices get Ok, so
            // code that looks at the answer goes on as after a click.
            if (r.kind == CModalSeam::Question)
                a.button = m_questionAnswer;
            else if (r.kind == CModalSeam::Warning)
                a.button = QMessageBox::Yes;
            else
                a.button = QMessageBox::Ok;
            return a;
        });
    }

    void cleanup()
    {
        m_namingTimer.stop();
        // The order matters: the tree goes first, then the model is checked. Anything still in it
        // would point at deleted items and would spoil the next test, because the model is shared
        // by all of them.
        m_tree.reset();
        QCOMPARE(g_inputTree, static_cast<CInputWidgetTree*>(nullptr));
        // A tree that goes leaves nothing of its own in the model.
        QVERIFY(g_inputMgr->m_groups.isEmpty());
        QVERIFY(g_inputMgr->m_items.isEmpty());
        QVERIFY(g_inputMgr->m_itemOfPort.isEmpty());
        QVERIFY(g_inputMgr->m_portOfItem.isEmpty());
        // Walks through port numbers 0 to 1023 one by one, so a record left behind by an input is
        // found whatever its number was, even above the 999 that the loader accepts.
        for (int n = 0; n < 1024; ++n)
            QVERIFY(!g_inputMgr->inputPort(n));
        CModalSeam::setHandler({});
        // Each project file object is meant to live in a narrow scope. One that is still alive
        // would hold the file open while init() deletes its folder.
        QCOMPARE(CDataBaseProject::liveCount(), 0);
        g_dbPath.clear();
    }

    // --- loading and the default tree ---

    void freshProjectGetsDefaultTree_data()
    {
        QTest::addColumn<int>("ports");
        for (int n : {8, 16, 32, 72, 144, 288})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void freshProjectGetsDefaultTree()
    {
        QFETCH(int, ports);
        g_nPorts = ports;
        // A file without groups makes load() return false and leaves just the top item. That is
        // the state in which the default tree is built.
        QVERIFY(!load());
        QCOMPARE(m_tree->topLevelItemCount(), 1);
        QCOMPARE(m_tree->topLevelItem(0)->text(0), uiText("/signal_into"));

        MessageCapture capture;
        m_tree->f_initTree();
        // count() compares whole entries, so this also fixes the content of the line: the bare
        // text, without the number of the input.
        QCOMPARE(capture.lines.count(uiText("/input_number")), ports);  // one debug line per input
        const QString group = uiText("/control_in");
        QStringList inputs;
        for (int i = 1; i <= ports; ++i)
            inputs << uiText("/input_number") + QString::number(i) + '=' + QString::number(i);
        // With 8 ports the group holds 8 inputs, the first ending in "1=1" and the last in "8=8":
        // the number in the name is the port.
        const QString expected = group + '[' + inputs.join(',') + ']';
        QCOMPARE(shape(*m_tree), expected);
        QCOMPARE(modelProblems(*m_tree), QString());
        QCOMPARE(g_inputMgr->inputPort(ports)->m_strName, uiText("/input_number") + QString::number(ports));
        QCOMPARE(sqlRows("SELECT cis_ID, cis_RootItem FROM CInputSignal"), QStringList{"1|" + group});
        // Checks count, lowest and highest port in one row. For 8 ports the expected text is
        // "8|1|8", for 288 it is "288|1|288".
        QCOMPARE(sqlRows("SELECT COUNT(*), MIN(cisi_Port), MAX(cisi_Port) FROM CInputSignalItem WHERE cisi_RootItem = '"
                      + group + "'"),
                 QStringList{QString("%1|1|%1").arg(ports)});
        QVERIFY(m_asked.isEmpty());

        // Reloaded: same groups, order, names and ports.
        m_tree.reset();
        QVERIFY(load());
        QCOMPARE(shape(*m_tree), expected);
        QCOMPARE(modelProblems(*m_tree), QString());
    }

    void loadOrdersInputsByPortAndSkipsOrphans()
    {
        // Group B gets the higher ID but is stored first, and it also comes first in the tree.
        // Groups are thus sorted neither by ID nor by name, while the inputs a4 and a2 of group A
        // do change places to follow their ports. The input "lost" names a group that is not
        // stored, so it gets neither an item nor an entry for port 3.
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (7, 'B')"));
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (3, 'A')"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('a4', 'A', 4)"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('lost', 'Gone', 3)"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('b1', 'B', 1)"));
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('a2', 'A', 2)"));
        QVERIFY(load());
        QCOMPARE(shape(*m_tree), QString("B[b1=1] A[a2=2,a4=4]"));
        QCOMPARE(modelProblems(*m_tree), QString());
        QVERIFY(!g_inputMgr->inputPort(3));
    }

    void failedDefaultSaveStoresNothing()
    {
        // The trigger makes the very first insert fail, the one for the group. One warning must
        // result and no row may stay behind, not even an input without its group. The last check
        // asks only that tree and model still agree with each other.
        QVERIFY(execSql("CREATE TRIGGER fail BEFORE INSERT ON CInputSignal BEGIN SELECT RAISE(ABORT, 'x'); END"));
        QVERIFY(!load());
        m_tree->f_initTree();
        QCOMPARE(titlesOf(CModalSeam::Warning), QStringList{"Project Database"});
        QCOMPARE(storedRows(), QStringList());
        QCOMPARE(modelProblems(*m_tree), QString());
    }

    void defaultTreeReplacesTheItemList()
    {
        // The inputs cannot be read: the load fails after its group, and the
        // default tree's item list then holds the default tree's items only.
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (1, 'Old')"));
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec("DROP TABLE CInputSignalItem"));
            // The view has the name of the table but none of its columns, so any query for an
            // input's name or port fails. The inner scope closes the connection before load()
            // opens the file again.
            QVERIFY(db.m_pQuery->exec("CREATE VIEW CInputSignalItem AS SELECT 1 AS other"));
        }
        QVERIFY(!load());
        // The top item and "Old": the group had been added before the inputs turned out to be
        // unreadable. The default group therefore lands at index 2.
        QCOMPARE(m_tree->topLevelItemCount(), 2);
        m_tree->f_initTree();
        QTreeWidgetItem* group = m_tree->topLevelItem(2);
        QCOMPARE(group->text(0), uiText("/control_in"));
        QList<QTreeWidgetItem*> expected{group};
        for (int c = 0; c < group->childCount(); ++c)
            expected << group->child(c);
        QCOMPARE(group->childCount(), g_nPorts);
        // Compared directly and not with modelProblems(): "Old" is still in the tree but no longer
        // in m_items, which that helper would report. The order counts too: the group first, then
        // its inputs.
        QCOMPARE(g_inputMgr->m_items, expected);
    }

    void loadSkipsPortsOutOfRange_data()
    {
        QTest::addColumn<QString>("port");  // as stored
        QTest::addColumn<int>("shownAs");   // 0: skipped
        QTest::newRow("7") << "7" << 7;
        QTest::newRow("999") << "999" << 999;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("1000") << "1000" << 0;
        QTest::newRow("1023, still inside the table") << "1023" << 0;
        // 4294967301 is 2^32 + 5. Cut down to 32 bits it would pass for port 5, which PC already
        // has in the seed, so the range must be checked on the full number.
        QTest::newRow("wraps to 5 as a 32-bit number") << "4294967301" << 0;
        QTest::newRow("not a number") << "'abc'" << 0;
        QTest::newRow("NULL") << "NULL" << 0;
    }

    void loadSkipsPortsOutOfRange()
    {
        QFETCH(QString, port);
        QFETCH(int, shownAs);
        seed();
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (3, 'Extra')"));
        // The port is pasted in without quotes, so that NULL arrives as a real null and 'abc' as
        // text in the port column.
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('X', 'Extra', " + port + ")"));
        MessageCapture capture;
        QVERIFY(load());
        const QString extra = shownAs ? QString("Extra[X=%1]").arg(shownAs) : QString("Extra[]");
        QCOMPARE(shape(*m_tree), kSeedShape + ' ' + extra);
        QCOMPARE(modelProblems(*m_tree), QString());
        // Each skipped input leaves exactly one debug line with its quoted name, an accepted one
        // leaves none. The group itself stays in both cases, as "Extra[]" when its only input was
        // passed over.
        QCOMPARE(capture.containing("\"X\"").size(), shownAs ? 0 : 1);
        for (int n = 1000; n < 1024; ++n)
            QVERIFY(!g_inputMgr->inputPort(n));
        QVERIFY(m_asked.isEmpty());
    }

    void loadsManyGroups()
    {
        // Groups 1 to 19999 by their numbers and a last one that repeats the
        // name of group 20; every 20th group holds one input, ports 1 to 999,
        // and one more input has port 1000.
        const int groups = 20000;
        // Pads to five digits, so group 20 is "Group 00020".
        auto groupName = [](int i) { return QString("Group %1").arg(i, 5, 10, QLatin1Char('0')); };
        {
            CDataBaseProject db(g_dbPath);
            // One transaction and two batches keep the preparation short: without them, each of
            // the roughly 21000 inserts would be a commit of its own.
            QVERIFY(db.transaction());
            QVariantList ids, names, items, ports, owners;
            for (int i = 1; i <= groups; ++i) {
                ids << i;
                names << groupName(i == groups ? 20 : i);
            }
            for (int k = 1; k <= 999; ++k) {
                items << QString("in %1").arg(k);
                ports << k;
                // Input k goes to group 20 * k, so port 1 is in "Group 00020" and port 999 in
                // "Group 19980". The extra input names group 1, which is not a multiple of 20;
                // were it loaded in spite of its port 1000, that group would have a child and the
                // loop below would fail.
                owners << groupName(20 * k);
            }
            items << "in 1000";
            ports << 1000;
            owners << groupName(1);
            QVERIFY(db.m_pQuery->prepare("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (?, ?)"));
            db.m_pQuery->addBindValue(ids);
            db.m_pQuery->addBindValue(names);
            QVERIFY(db.m_pQuery->execBatch());
            QVERIFY(db.m_pQuery->prepare(
                "INSERT INTO CInputSignalItem (cisi_Item, cisi_Port, cisi_RootItem) VALUES (?, ?, ?)"));
            db.m_pQuery->addBindValue(items);
            db.m_pQuery->addBindValue(ports);
            db.m_pQuery->addBindValue(owners);
            QVERIFY(db.m_pQuery->execBatch());
            QVERIFY(db.commit());
        }
        MessageCapture capture;
        QVERIFY(load());
        QCOMPARE(m_tree->topLevelItemCount(), groups + 1);
        for (int i = 1; i <= groups; ++i) {
            QTreeWidgetItem* group = m_tree->topLevelItem(i);
            QCOMPARE(group->text(0), groupName(i == groups ? 20 : i));
            // Group 20000 is a multiple of 20 as well but must be empty. It shares its name with
            // group 20, and an input whose group name occurs twice belongs to the first group of
            // that name.
            const bool holds = i % 20 == 0 && i < groups;
            QCOMPARE(group->childCount(), holds ? 1 : 0);
            if (holds) {
                QCOMPARE(group->child(0)->text(0), QString("in %1").arg(i / 20));
                // Follows the input from the port map back to its row. The two groups called
                // "Group 00020" cannot be told apart by text, but they can by position.
                QCOMPARE(m_tree->indexOfTopLevelItem(g_inputMgr->m_itemOfPort.value(i / 20)->parent()), i);
            }
        }
        QVERIFY(m_tree->topLevelItem(groups)->isExpanded());
        QCOMPARE(modelProblems(*m_tree), QString());
        // 20000 groups and 999 inputs make 20999 items; neither the top item nor the skipped input
        // is among them.
        QCOMPARE(g_inputMgr->m_items.size(), groups + 999);
        QCOMPARE(capture.containing("\"in 1000\"").size(), 1);
    }

    // --- edits ---

    void edits_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("confirm");
        // Two results per row, because the order can differ. A new item is shown right after the
        // current one, whereas a load puts inputs in the order of their ports and new groups at
        // the end. So Cam 3 on port 3 appears between Cam 1 and Cam 2 first, and after them once
        // reloaded.
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("reloaded");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("currentPort");  // -1: not checked

        const QString seed = kSeedShape;
        const QString portError = uiText("/input_new_input_error_title");
        QTest::newRow("new group after the current group")
            << "Cams" << "newGroup" << "Studio" << 0 << true << "Cams[Cam 1=1,Cam 2=2] Studio[] PCs[PC=5]"
            << "Cams[Cam 1=1,Cam 2=2] PCs[PC=5] Studio[]" << "" << -1;
        QTest::newRow("Return on the top item makes a group after it")
            << "top" << "keyReturn" << "Studio" << 0 << true << "Studio[] Cams[Cam 1=1,Cam 2=2] PCs[PC=5]"
            << "Cams[Cam 1=1,Cam 2=2] PCs[PC=5] Studio[]" << "" << -1;
        QTest::newRow("new input after the current input")
            << "Cams/Cam 1" << "newInput" << "Cam 3" << 3 << true << "Cams[Cam 1=1,Cam 3=3,Cam 2=2] PCs[PC=5]"
            << "Cams[Cam 1=1,Cam 2=2,Cam 3=3] PCs[PC=5]" << "" << 3;
        QTest::newRow("new input first in the current group")
            << "PCs" << "newInput" << "PC 0" << 4 << true << "Cams[Cam 1=1,Cam 2=2] PCs[PC 0=4,PC=5]"
            << "Cams[Cam 1=1,Cam 2=2] PCs[PC 0=4,PC=5]" << "" << 4;
        QTest::newRow("Enter on an input makes an input, port = count")
            << "Cams/Cam 2" << "keyEnter" << "Cam 8" << 8 << true << "Cams[Cam 1=1,Cam 2=2,Cam 8=8] PCs[PC=5]"
            << "Cams[Cam 1=1,Cam 2=2,Cam 8=8] PCs[PC=5]" << "" << 8;
        QTest::newRow("new input above the port count")
            << "Cams/Cam 1" << "newInput" << "Cam 9" << 9 << true << seed << seed << portError << 1;
        QTest::newRow("new input on port 0")
            << "Cams/Cam 1" << "newInput" << "Cam 0" << 0 << true << seed << seed << portError << 1;
        QTest::newRow("rename group") << "Cams" << "renameGroup" << "Cameras" << 0 << true
                                      << "Cameras[Cam 1=1,Cam 2=2] PCs[PC=5]"
                                      << "Cameras[Cam 1=1,Cam 2=2] PCs[PC=5]" << "" << -1;
        QTest::newRow("rename input, same port")
            << "Cams/Cam 2" << "renameInput" << "Rear" << 2 << true << "Cams[Cam 1=1,Rear=2] PCs[PC=5]"
            << "Cams[Cam 1=1,Rear=2] PCs[PC=5]" << "" << 2;
        QTest::newRow("rename input, new port")
            << "Cams/Cam 1" << "renameInput" << "Cam 1" << 7 << true << "Cams[Cam 1=7,Cam 2=2] PCs[PC=5]"
            << "Cams[Cam 2=2,Cam 1=7] PCs[PC=5]" << "" << 7;
        QTest::newRow("rename input above the port count")
            << "Cams/Cam 1" << "renameInput" << "Cam 1" << 9 << true << seed << seed << portError << 1;
        QTest::newRow("rename input to port 0")
            << "Cams/Cam 1" << "renameInput" << "Cam 1" << 0 << true << seed << seed << portError << 1;
        QTest::newRow("delete input, confirmed") << "PCs/PC" << "delete" << "" << 0 << true
                                                 << "Cams[Cam 1=1,Cam 2=2] PCs[]"
                                                 << "Cams[Cam 1=1,Cam 2=2] PCs[]" << "" << -1;
        QTest::newRow("delete input, cancelled") << "PCs/PC" << "delete" << "" << 0 << false << seed << seed << ""
                                                 << 5;
        QTest::newRow("Delete key on a group") << "Cams" << "keyDelete" << "" << 0 << true << "PCs[PC=5]"
                                               << "PCs[PC=5]" << "" << -1;
        // The question is still asked for the top item, but even a Yes changes nothing.
        QTest::newRow("delete the top item") << "top" << "delete" << "" << 0 << true << seed << seed << "" << 0;
        QTest::newRow("delete a group and an input: only the input")
            << "Cams|PCs/PC" << "delete" << "" << 0 << true << "Cams[Cam 1=1,Cam 2=2] PCs[]"
            << "Cams[Cam 1=1,Cam 2=2] PCs[]" << "" << -1;
    }

    void edits()
    {
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(int, port);
        QFETCH(bool, confirm);
        QFETCH(QString, live);
        QFETCH(QString, reloaded);
        QFETCH(QString, warning);
        QFETCH(int, currentPort);

        seed();
        QVERIFY(load());
        QCOMPARE(shape(*m_tree), kSeedShape);
        QVERIFY(select(target));
        m_questionAnswer = confirm ? QMessageBox::Yes : QMessageBox::No;
        // Without its first letter the word matches both "delete" and "keyDelete", so one test
        // covers the action and the key.
        const bool deletes = action.contains(QLatin1String("elete"));
        if (!deletes)
            answerNaming(name, QString::number(port));
        act(action);

        QCOMPARE(m_namingSeen, !deletes);
        // Ports 9 and 0 do pass the dialog. The tree refuses them after the dialog has closed, and
        // so the rows with a warning expect no refusal here either.
        QVERIFY(!m_namingRefused);
        QCOMPARE(titlesOf(CModalSeam::Question).size(), deletes ? 1 : 0);
        // A delete asks before it does anything else, so the question is the first request
        // recorded.
        if (deletes)
            QCOMPARE(m_asked.first().text, uiText("/sure_delete"));
        QCOMPARE(titlesOf(CModalSeam::Warning), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(shape(*m_tree), live);
        QCOMPARE(modelProblems(*m_tree), QString());
        if (currentPort >= 0)
            QCOMPARE(m_tree->currentInputPort(), currentPort);
        QCOMPARE(reload(), reloaded);
        QCOMPARE(modelProblems(*m_tree), QString());
    }

    void newGroupWritesItsPosition_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("line");
        // The number is the position of the current item, not of the new group: with Cams current,
        // the line says 1 while the new group goes to position 2.
        QTest::newRow("top item") << "top" << "index::::: 0";
        QTest::newRow("first group") << "Cams" << "index::::: 1";
        QTest::newRow("second group") << "PCs" << "index::::: 2";
    }

    void newGroupWritesItsPosition()
    {
        QFETCH(QString, target);
        QFETCH(QString, line);
        seed();
        QVERIFY(load());
        QVERIFY(select(target));
        MessageCapture capture;
        answerNaming("Studio", QString());
        act("newGroup");
        QCOMPARE(capture.containing("index:::::"), QStringList{line});
    }

    void contextMenuFollowsItem_data()
    {
        QTest::addColumn<QString>("target");
        // visible/enabled per action: group rename, rename input, delete, new group, new input,
        // attribute (enabled once a card list arrived)
        QTest::addColumn<QString>("states");
        QTest::addColumn<bool>("cardList");
        QTest::newRow("input") << "Cams/Cam 2" << "-- ++ ++ -- ++ +-" << false;
        QTest::newRow("input after a card list") << "Cams/Cam 2" << "-- ++ ++ -- ++ ++" << true;
        QTest::newRow("group") << "PCs" << "++ -- ++ ++ ++ --" << true;
        QTest::newRow("top item") << "top" << "+- -- +- ++ -- --" << true;
    }

    void contextMenuFollowsItem()
    {
        QFETCH(QString, target);
        QFETCH(QString, states);
        QFETCH(bool, cardList);
        seed();
        QVERIFY(load());
        show();
        QVERIFY(select(target));
        if (cardList)
            g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        // The model outlives the tree, so a card list left in it would enable the attribute entry
        // in later tests. The guard also clears it when a check ends this test early.
        auto forgetCards = qScopeGuard([] { g_inputMgr->m_inCardTypes.clear(); });
        QString seen;
        QStringList menuTexts;
        QTimer::singleShot(0, this, [&] {
            // Runs while the menu blocks sendEvent() below. The states are read now because they
            // are set for the item the menu was opened on. Closing the popup lets the test go on.
            QWidget* popup = QApplication::activePopupWidget();
            QVERIFY(popup);
            for (QAction* a : {m_tree->m_actGroupRename, m_tree->m_actRenameInput, m_tree->m_actDeleteInput,
                               m_tree->m_actNewGroup, m_tree->m_actNewInput, m_tree->m_actAttribute}) {
                seen += QString(a->isVisible() ? "+" : "-") + (a->isEnabled() ? "+" : "-") + " ";
            }
            for (QAction* a : popup->actions())
                menuTexts << a->text();
            popup->close();
        });
        const QPoint pos = centre(target);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(m_tree->viewport(), &event);
        QCOMPARE(seen.trimmed(), states);
        QStringList expectedTexts{uiText("/group_rename"), uiText("/rename_input"), uiText("/delete_input"),
                                  uiText("/new_group"), uiText("/new_input"), uiText("/attribute")};
        // All six entries are in the menu whatever the item is, in this order. What differs is
        // their state, hence the separate string for it.
        QCOMPARE(menuTexts, expectedTexts);
        // The menu on an input remembers it for the rename dialog.
        QString name;
        // Starts at -1 so that the 0 expected for a group or the top item must have been written
        // by currentInput().
        int port = -1;
        m_tree->currentInput(&name, &port);
        if (target == QLatin1String("Cams/Cam 2")) {
            QCOMPARE(name, QString("Cam 2"));
            QCOMPARE(port, 2);
        } else {
            QCOMPARE(name, QString());
            QCOMPARE(port, 0);
        }
    }

    // Every change of the inputs shows at once, before any report of the
    // device: on the tiles the watched input is routed to, in the strip's
    // window linked to it, and in the open routing table. Each step is an
    // entry of the tree's menu on its target (answering the naming dialog),
    // the tree going ("clear"), a load from the file, or the default tree.
    void everyChangeShowsAtOnce_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<int>("input");          // routed to outputs 1 and 3, linked to window 9
        QTest::addColumn<QStringList>("steps");  // "entry|target|name|port"
        QTest::addColumn<QString>("shown");      // the input's name at the end; empty: none
        QTest::newRow("new input") << true << 3 << QStringList{"/new_input|Cams/Cam 1|New3|3"} << "New3";
        QTest::newRow("deleted, then a new input on its port")
            << true << 2 << QStringList{"/delete_input|Cams/Cam 2", "/new_input|Cams/Cam 1|New2|2"} << "New2";
        QTest::newRow("renamed") << true << 2 << QStringList{"/rename_input|Cams/Cam 2|Rear|2"} << "Rear";
        QTest::newRow("renumbered away") << true << 2 << QStringList{"/rename_input|Cams/Cam 2|Cam 2|4"} << "";
        // Port 4 has no input at the start, so the name has to appear on outputs that showed none.
        // The row before it is the reverse: port 2 loses its input and the name has to go.
        QTest::newRow("renumbered onto it") << true << 4 << QStringList{"/rename_input|Cams/Cam 2|Cam 2|4"}
                                            << "Cam 2";
        QTest::newRow("deleted") << true << 5 << QStringList{"/delete_input|PCs/PC"} << "";
        QTest::newRow("new group") << true << 5 << QStringList{"/new_group|PCs|Rack"} << "PC";
        QTest::newRow("group renamed") << true << 5 << QStringList{"/group_rename|PCs|Computers"} << "PC";
        QTest::newRow("group deleted") << true << 5 << QStringList{"/delete_input|PCs"} << "";
        QTest::newRow("tree cleared") << true << 2 << QStringList{"clear"} << "";
        QTest::newRow("cleared, then loaded again") << true << 2 << QStringList{"clear", "load"} << "Cam 2";
        QTest::newRow("default tree") << false << 3 << QStringList{"default"} << uiText("/input_number") + "3";
    }

    void everyChangeShowsAtOnce()
    {
        QFETCH(bool, seeded);
        QFETCH(int, input);
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        if (seeded)
            seed();
        // Only a seeded file loads successfully. The row for the default tree starts with an empty
        // one and expects false.
        QCOMPARE(load(), seeded);
        show();
        Strip strip(8);
        for (QGraphicsView* view : {static_cast<QGraphicsView*>(strip.wall.get()),
                                    static_cast<QGraphicsView*>(strip.view.get())}) {
            view->resize(900, 300);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        CDlgCorrespondenceTable table;
        g_dlgCorrespondenceTable = &table;
        // The global points at a local object. The guard is declared after the table and so runs
        // before its destruction, which leaves no moment with a dangling pointer, even when a
        // check returns early.
        const auto forgetTable = qScopeGuard([] { g_dlgCorrespondenceTable = nullptr; });
        // Brings the watched input onto outputs 1 and 3 as a report from the device would. No
        // further report follows, so a new name on the tiles can only come from the change in the
        // tree.
        for (int output : {1, 3})
            CReplyApplier().applySwitchReport(input, output);
        RegisteredPartitions registry;
        registry.add(QStringLiteral("P"), {1, 3});
        strip.record(9)->m_nLinkageFlag = true;
        strip.record(9)->m_nLinkage = input;
        table.fillTable();
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        int stripPaints = 0;
        EventCounter counter(strip.view->viewport(), QEvent::Paint, &stripPaints);
        QSignalSpy announced(g_inputMgr, &CInputMgr::inputNamesChanged);

        const auto nameNow = [input] {
            const CInputPort* record = g_inputMgr->inputPort(input);
            return record ? record->m_strName : QString();
        };
        // Waits until the starting state is painted. Without this, a first paint that came late
        // could pass for a reaction to the step.
        for (int output : {1, 3})
            QTRY_COMPARE(tile(output)->paintedInputName(), nameNow());

        for (const QString& step : qAsConst(steps)) {
            const QStringList part = step.split('|');
            // Both counters are reset for every step, so in a row with two steps each has to
            // announce and repaint for itself.
            announced.clear();
            stripPaints = 0;
            if (part[0] == QLatin1String("clear")) {
                m_tree.reset();
            } else if (part[0] == QLatin1String("load")) {
                QVERIFY(load());
            } else if (part[0] == QLatin1String("default")) {
                m_tree->f_initTree();
            } else {
                QVERIFY(select(part[1]));
                // value() gives an empty string for fields the step leaves out, so
                // "/delete_input|PCs/PC" needs no trailing separators. A delete opens no naming
                // dialog, and chooseFromMenu() stops the unused timer.
                answerNaming(part.value(2), part.value(3));
                QVERIFY2(chooseFromMenu(part[1], part[0]), qPrintable(step));
            }
            QVERIFY2(!announced.isEmpty(), qPrintable(step));
            QTRY_VERIFY2(stripPaints > 0, qPrintable(step));
        }
        for (int output : {1, 3})
            QTRY_COMPARE(tile(output)->paintedInputName(), shown);
        QCOMPARE(strip.window(9)->linkedInputName(), shown);
        // A port without an input is not blank in the table: it shows the general text followed by
        // the port number.
        const QString inTable = shown.isEmpty() ? uiText(QStringLiteral("/input_number_correspondence"))
                                                      + QString::number(input)
                                                : shown;
        // Rows count from 0, outputs from 1: row 0 is output 1 and row 2 is output 3.
        QCOMPARE(table.m_pModel->item(0, 0)->text(), inTable);
        QCOMPARE(table.m_pModel->item(2, 0)->text(), inTable);
    }

    // Control+A is the window's Select All (the wall's tiles): the tree
    // leaves its selection and passes the key on.
    void ctrlALeavesTheSelection()
    {
        seed();
        QVERIFY(load());
        QVERIFY(select("PCs/PC"));
        // A new key event counts as accepted until a handler calls ignore(). The check below
        // therefore proves that the tree passed the key on explicitly, which is what lets it
        // travel to the window.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        m_tree->keyPressEvent(&event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(m_tree->selectedItems(), QList<QTreeWidgetItem*>{item("PCs/PC")});
        QCOMPARE(shape(*m_tree), kSeedShape);
    }

    void namesAreStoredVerbatim_data()
    {
        QTest::addColumn<QString>("name");
        // Each name has a meaning of its own inside an SQL text: closing a literal, ending a
        // statement, or looking like a placeholder. They survive unchanged only when they are
        // handed to the query as bound values.
        QTest::newRow("quote") << "O'Brien's cam";
        QTest::newRow("statement") << "x'); DROP TABLE CInputSignalItem; --";
        QTest::newRow("keywords") << "SELECT * FROM CInputSignal WHERE 1=1 OR ''=''";
        QTest::newRow("double quote, backslash, semicolon") << "\"a\\b\"; DELETE FROM CInputSignal;";
        QTest::newRow("placeholders") << "? :name @p $1";
        QTest::newRow("non-Latin") << QString::fromUtf8("输入；'一");
    }

    void namesAreStoredVerbatim()
    {
        QFETCH(QString, name);
        seed();
        QVERIFY(load());
        // The same text serves first as an input and then as a group, which also shows that the
        // two kinds of names do not get in each other's way.
        const QString input = name + " in";

        QVERIFY(select("Cams"));
        answerNaming(name, QString());
        act("renameGroup");
        // The path uses the new group name, so this works only if the rename before it took effect
        // in the tree.
        QVERIFY(select(name + "/Cam 2"));
        answerNaming(input, "3");
        act("newInput");
        QVERIFY(select("PCs"));
        answerNaming(input, QString());
        act("newGroup");
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(shape(*m_tree), name + "[Cam 1=1,Cam 2=2," + input + "=3] PCs[PC=5] " + input + "[]");
        QCOMPARE(reload(), name + "[Cam 1=1,Cam 2=2," + input + "=3] PCs[PC=5] " + input + "[]");
        QCOMPARE(sqlRows("SELECT cisi_Item FROM CInputSignalItem WHERE cisi_Port = 3"), QStringList{input});

        // Deleting by that name removes exactly that input.
        QVERIFY(select(name + "/" + input));
        act("delete");
        QCOMPARE(reload(), name + "[Cam 1=1,Cam 2=2] PCs[PC=5] " + input + "[]");
        // The total number of tables shows that no name was run as a statement that drops or
        // creates one. The three inputs counted next are those of the seed.
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"12"});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CInputSignalItem"), QStringList{"3"});
    }

    // --- failures ---

    void failedChangeKeepsEverything_data()
    {
        QTest::addColumn<QString>("trigger");  // SQL run before the change
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("port");

        // A group's name is stored in its own row and in the row of each of its inputs. The
        // trigger lets the first update through and stops the second, so the group's new name has
        // to be taken back.
        QTest::newRow("rename group, second update fails")
            << "CREATE TRIGGER fail BEFORE UPDATE ON CInputSignalItem BEGIN SELECT RAISE(ABORT, 'x'); END"
            << "Cams" << "renameGroup" << "Cameras" << 0;
        QTest::newRow("delete group, second delete fails")
            << "CREATE TRIGGER fail BEFORE DELETE ON CInputSignalItem BEGIN SELECT RAISE(ABORT, 'x'); END"
            << "Cams" << "delete" << "" << 0;
        // The trigger counts the rows before each delete. With the three seeded inputs the first
        // delete sees 3 and passes, the second sees 2 and fails, so the first input must come
        // back.
        QTest::newRow("delete two inputs, the second fails")
            << "CREATE TRIGGER fail BEFORE DELETE ON CInputSignalItem "
               "WHEN (SELECT COUNT(*) FROM CInputSignalItem) < 3 BEGIN SELECT RAISE(ABORT, 'x'); END"
            << "Cams/Cam 1|PCs/PC" << "delete" << "" << 0;
        // Needs no trigger. The dialog lets a used name through when the port changes to a free
        // one, here from 2 to 6, so the refusal comes from the database.
        QTest::newRow("rename input to a stored name") << "" << "Cams/Cam 2" << "renameInput" << "PC" << 6;
        QTest::newRow("new input insert fails")
            << "CREATE TRIGGER fail BEFORE INSERT ON CInputSignalItem BEGIN SELECT RAISE(ABORT, 'x'); END"
            << "Cams/Cam 1" << "newInput" << "Cam 3" << 3;
        QTest::newRow("new group insert fails")
            << "CREATE TRIGGER fail BEFORE INSERT ON CInputSignal BEGIN SELECT RAISE(ABORT, 'x'); END"
            << "Cams" << "newGroup" << "Studio" << 0;
    }

    void failedChangeKeepsEverything()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(int, port);

        seed();
        if (!trigger.isEmpty())
            QVERIFY(execSql(trigger));
        // Taken before the load, so it is the state of the file itself and also covers anything
        // the load might write.
        const QStringList before = storedRows();
        QVERIFY(load());
        QVERIFY(select(target));
        if (action != QLatin1String("delete"))
            answerNaming(name, QString::number(port));
        act(action);

        QCOMPARE(titlesOf(CModalSeam::Warning), QStringList{"Project Database"});
        QCOMPARE(shape(*m_tree), kSeedShape);
        QCOMPARE(modelProblems(*m_tree), QString());
        QCOMPARE(storedRows(), before);
        // The tree shown and the one read from the file must both be unchanged. A tree restored on
        // screen over a half-changed file would pass the earlier shape check and fail here.
        QCOMPARE(reload(), kSeedShape);
    }

    // --- naming dialog ---

    void namingChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");  // the item renamed
        QTest::addColumn<bool>("zeroPortInput");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("warning");  // title key; empty: accepted

        const int G = CMessageBox::KindGroup, I = CMessageBox::KindInput;
        const int N = CMessageBox::ModeNew, R = CMessageBox::ModeRename;
        QTest::newRow("new group") << G << N << "" << false << "Studio" << "" << "";
        QTest::newRow("new group, name of a group") << G << N << "" << false << "PCs" << "" << "/input_new_input_group";
        // No group of that name is visible, but the record of the top item has it, so it counts as
        // taken.
        QTest::newRow("new group, shutInput") << G << N << "" << false << "shutInput" << ""
                                              << "/input_new_input_group";
        QTest::newRow("new group, name of an input") << G << N << "" << false << "PC" << "" << "";
        QTest::newRow("new group while an input has port 0") << G << N << "" << true << "Studio" << "" << "";
        QTest::newRow("new input") << I << N << "" << false << "Cam 3" << "3" << "";
        QTest::newRow("new input, port in use") << I << N << "" << false << "Cam 3" << "5" << "/input_new_input";
        QTest::newRow("new input, name in another group") << I << N << "" << false << "PC" << "6"
                                                          << "/input_rename_input";
        // With both in use only one warning appears, the one for the port: it is checked before
        // the name.
        QTest::newRow("new input, name and port in use") << I << N << "" << false << "PC" << "5"
                                                         << "/input_new_input";
        // The dialog itself accepts port 0. It is the tree that refuses it afterwards, with a
        // warning of its own.
        QTest::newRow("new input, port 0") << I << N << "" << false << "Zero" << "0" << "";
        QTest::newRow("rename input, unchanged") << I << R << "Cams/Cam 2" << false << "Cam 2" << "2" << "";
        QTest::newRow("rename input, name in use") << I << R << "Cams/Cam 2" << false << "PC" << "2"
                                                   << "/input_rename_input";
        QTest::newRow("rename input, port in use") << I << R << "Cams/Cam 2" << false << "Cam 2" << "1"
                                                   << "/input_new_input";
        // On a rename that moves to a free port the name is not checked. With the port unchanged,
        // as two rows above, the same name is refused.
        QTest::newRow("rename input, free port, name in use") << I << R << "Cams/Cam 2" << false << "PC" << "6"
                                                              << "";
        QTest::newRow("rename group, unchanged") << G << R << "Cams" << false << "Cams" << "" << "";
        QTest::newRow("rename group, name of a group") << G << R << "Cams" << false << "PCs" << ""
                                                       << "/input_new_input_group";
        QTest::newRow("rename group, new name") << G << R << "Cams" << false << "Cameras" << "" << "";
    }

    void namingChecks()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(bool, zeroPortInput);
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, warning);

        seed(zeroPortInput);
        QVERIFY(load());
        if (!target.isEmpty()) {
            QVERIFY(select(target));
            QTreeWidgetItem* it = item(target);
            // For an input, the rename dialog starts from the one the tree remembers, which the
            // context menu normally sets. The test opens no menu and has to set it; a group is
            // taken from the current item instead.
            if (it->parent())
                m_tree->setCurrentInput(it->text(0), g_inputMgr->m_portOfItem.value(it));
        }
        CMessageBox dialog(kind, m_tree.get());
        dialog.setMode(mode);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.m_editName->setText(name);
        dialog.m_editPort->setText(port);
        QVERIFY(dialog.m_btnOk->isEnabled());
        // The slot is called directly and the dialog is not run, so nothing blocks. The outcome is
        // read from the finished signal: code 1 when accepted, no signal when refused.
        dialog.sl_ok();

        if (warning.isEmpty()) {
            QVERIFY(m_asked.isEmpty());
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), 1);
            QString gotName;
            int gotPort = -1;
            dialog.result(&gotName, &gotPort);
            QCOMPARE(gotName, name);
            // A group leaves the port field empty, and toInt() turns that into 0, which is also
            // what result() must report.
            QCOMPARE(gotPort, port.toInt());
        } else {
            QCOMPARE(finished.size(), 0);
            QCOMPARE(titlesOf(CModalSeam::Warning), QStringList{uiText(warning)});
            QCOMPARE(dialog.m_editName->text(), name);  // left for the operator to correct
        }
    }

    // The naming dialog opens ready for typing: what the operator types
    // right away replaces the selected start of the proposed name, and
    // Return takes it.
    void namingTakesTypingAtOnce_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("live");
        const QString cams = QStringLiteral("Cams[Cam 1=1,Cam 2=2,Camera on the left=3]");
        QTest::newRow("new group") << "Cams" << "newGroup" << "Studio" << cams + " Studio[] PCs[PC=5]";
        // Ports 1, 2, 3 and 5 are in use here, so the dialog proposes 4, and the typed name is
        // stored with that port.
        QTest::newRow("new input") << "Cams/Cam 1" << "newInput" << "Rear"
                                   << "Cams[Cam 1=1,Rear=4,Cam 2=2,Camera on the left=3] PCs[PC=5]";
        QTest::newRow("rename group") << "PCs" << "renameGroup" << "Desks" << cams + " Desks[PC=5]";
        // Only the first ten characters are selected.
        QTest::newRow("rename a long input name") << "Cams/Camera on the left" << "renameInput" << "Rear"
                                                  << "Cams[Cam 1=1,Cam 2=2,Rearthe left=3] PCs[PC=5]";
    }

    void namingTakesTypingAtOnce()
    {
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, live);
        seed();
        QVERIFY(execSql("INSERT INTO CInputSignalItem VALUES ('Camera on the left', 'Cams', 3)"));
        QVERIFY(load());
        QVERIFY(select(target));
        if (item(target)->parent())
            m_tree->setCurrentInput(item(target)->text(0), g_inputMgr->m_portOfItem.value(item(target)));
        bool seen = false;
        QTimer typist;
        typist.setInterval(0);
        connect(&typist, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the wait below, which runs the event loop: a timer still ticking
            // would enter this slot again from inside it. Until the dialog is up, the repeated
            // ticks serve as polling.
            typist.stop();
            if (!QTest::qWaitForWindowActive(dialog)) {
                dialog->reject();
                return;
            }
            seen = true;
            // Types into whatever has the focus and not into the name field by name. This is the
            // point of the test: the dialog must have put the focus there itself.
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // If Return did not close the dialog, it is rejected, because act() would otherwise
            // wait for it without end. The shape check then fails and shows the reason.
            if (dialog->isVisible())
                dialog->reject();
        });
        typist.start();
        act(action);
        QVERIFY(seen);
        QCOMPARE(shape(*m_tree), live);
    }

    void namingPrefill_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        const int G = CMessageBox::KindGroup, I = CMessageBox::KindInput;
        const int N = CMessageBox::ModeNew, R = CMessageBox::ModeRename;
        QTest::newRow("new group") << G << N << "" << uiText("/new_group") << "" << uiText("/wintitle_input");
        // The seed uses ports 1, 2 and 5, so the lowest free one is 3. It also goes into the
        // proposed name.
        QTest::newRow("new input: lowest free port")
            << I << N << "" << uiText("/input_port") + "3" << "3" << uiText("/wintitle_new_input");
        QTest::newRow("rename input: the remembered one")
            << I << R << "PCs/PC" << "PC" << "5" << uiText("/wintitle_input");
        QTest::newRow("rename group: its own name") << G << R << "PCs" << "PCs" << "" << uiText("/wintitle_input");
    }

    void namingPrefill()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, title);
        seed();
        QVERIFY(load());
        if (!target.isEmpty()) {
            QVERIFY(select(target));
            if (item(target)->parent())
                m_tree->setCurrentInput(item(target)->text(0), g_inputMgr->m_portOfItem.value(item(target)));
        }
        CMessageBox dialog(kind, m_tree.get());
        dialog.setMode(mode);
        QCOMPARE(dialog.m_editName->text(), name);
        QCOMPARE(dialog.m_editPort->text(), port);
        QCOMPARE(dialog.windowTitle(), title);
        // left(10) gives the whole name when it is shorter, so "PC" is fully selected while a
        // longer proposal is selected only in part.
        QCOMPARE(dialog.m_editName->selectedText(), name.left(10));
        QVERIFY(dialog.m_btnOk->isEnabled());
        // The dialog has not been shown, so isVisible() would be false for every field. isHidden()
        // tells whether a field was hidden on purpose.
        QCOMPARE(dialog.m_editPort->isHidden(), kind == CMessageBox::KindGroup);
        QVERIFY(dialog.m_comboGroup->isHidden());
        QCOMPARE(dialog.m_comboGroup->count(), 2);  // the groups less "shutInput"
    }

    void proposedPortIsLowestFree_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("proposed");
        QTest::newRow("none") << QList<int>{} << 1;
        // Port 9 is proposed although the device has 8 here. The dialog looks only for a free
        // number; the tree compares it with the port count after OK.
        QTest::newRow("1 to 8") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 9;
        QTest::newRow("gap") << QList<int>{1, 2, 4} << 3;
    }

    void proposedPortIsLowestFree()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, proposed);
        QVERIFY(execSql("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (1, 'G')"));
        for (int p : used)
            QVERIFY(execSql(QString("INSERT INTO CInputSignalItem VALUES ('in%1', 'G', %1)").arg(p)));
        QVERIFY(load());
        CMessageBox dialog(CMessageBox::KindInput, m_tree.get());
        dialog.setMode(CMessageBox::ModeNew);
        QCOMPARE(dialog.m_editPort->text(), QString::number(proposed));
    }

    void okFollowsFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("enabled");
        const int G = CMessageBox::KindGroup, I = CMessageBox::KindInput;
        QTest::newRow("group, name") << G << "g" << "" << true;
        QTest::newRow("group, empty name") << G << "" << "" << false;
        QTest::newRow("input, both") << I << "i" << "3" << true;
        QTest::newRow("input, empty port") << I << "i" << "" << false;
        QTest::newRow("input, empty name") << I << "" << "3" << false;
    }

    void okFollowsFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(bool, enabled);
        QVERIFY(!load());
        CMessageBox dialog(kind, m_tree.get());
        QVERIFY(!dialog.m_btnOk->isEnabled());
        // setMode() fills in a proposal and so has to come before the texts of the test, which it
        // would overwrite. Until then the fields are empty and OK is disabled, as the check above
        // shows.
        dialog.setMode(CMessageBox::ModeNew);
        dialog.m_editName->setText(name);
        dialog.m_editPort->setText(port);
        QCOMPARE(dialog.m_btnOk->isEnabled(), enabled);
        // The port field takes a number from 0 to 1000 only.
        dialog.m_editPort->clear();
        // The keys go through the field's validator one at a time: '-' and 'x' are dropped, 4, 1
        // and 2 stay and make 412. setText() would not show this, since it bypasses the validator.
        QTest::keyClicks(dialog.m_editPort, "-4x12");
        QCOMPARE(dialog.m_editPort->text(), QString("412"));
    }

    void cancelReturnsZero()
    {
        QVERIFY(!load());
        CMessageBox dialog(CMessageBox::KindInput, m_tree.get());
        dialog.setMode(CMessageBox::ModeNew);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.sl_close();
        QCOMPARE(finished.size(), 1);
        // 0 is the counterpart of the 1 that OK reports, so callers can tell the two apart by the
        // code.
        QCOMPARE(finished.first().first().toInt(), 0);
    }

    // --- snapshots of the tree ---

    // A mode keeps the input items of the moment it took its snapshot; inputs
    // and groups deleted afterwards are passed over, never read.
    void modeSnapshotAfterDeletes_data()
    {
        QTest::addColumn<QString>("deleted");  // selection the Delete key removes
        QTest::addColumn<QList<int>>("ports");  // the mode's inputs afterwards
        QTest::newRow("nothing") << "" << QList<int>{1, 2, 5};
        QTest::newRow("a group") << "Cams" << QList<int>{5};
        QTest::newRow("an input") << "Cams/Cam 1" << QList<int>{2, 5};
        QTest::newRow("inputs of two groups") << "Cams/Cam 2|PCs/PC" << QList<int>{1};
    }

    void modeSnapshotAfterDeletes()
    {
        QFETCH(QString, deleted);
        QFETCH(QList<int>, ports);
        seed();
        QVERIFY(load());
        show();
        CCombineWidgetTree modes;
        CCombineCase mode;
        // The snapshot is taken while all three inputs exist. From here on, the mode holds on to
        // items that the tree may delete.
        modes.f_saveInputs(&mode);
        QCOMPARE(modes.f_inputPortsOf(&mode), QList<int>({1, 2, 5}));
        if (!deleted.isEmpty()) {
            QVERIFY(select(deleted));
            m_tree->setFocus();
            QTest::keyClick(m_tree.get(), Qt::Key_Delete);
            // Looks up the first deleted path only, to make sure that the key really removed
            // something. Otherwise the checks below would pass on an unchanged tree.
            QVERIFY(!item(deleted.section('|', 0, 0)));
        }
        QCOMPARE(modes.f_inputPortsOf(&mode), ports);
        // No result is compared here: the call has to get through a snapshot that may still hold
        // deleted items. Clearing the mode afterwards must leave no input in it.
        modes.f_lookUpInputs(&mode);
        modes.f_clearMode(&mode);
        QVERIFY(modes.f_inputPortsOf(&mode).isEmpty());
    }

    // --- lock, drag and double-click ---

    void lockedTreeRefuses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::newRow("new group") << "Cams" << "newGroup";
        QTest::newRow("new input") << "Cams/Cam 1" << "newInput";
        QTest::newRow("rename group") << "Cams" << "renameGroup";
        QTest::newRow("rename input") << "Cams/Cam 1" << "renameInput";
        QTest::newRow("delete") << "Cams" << "delete";
        QTest::newRow("Delete key") << "PCs/PC" << "keyDelete";
        QTest::newRow("Return key") << "Cams/Cam 1" << "keyReturn";
        QTest::newRow("context menu") << "Cams/Cam 1" << "menu";
        QTest::newRow("drag") << "Cams/Cam 1" << "drag";
        QTest::newRow("double-click") << "Cams/Cam 1" << "doubleClick";
    }

    void lockedTreeRefuses()
    {
        QFETCH(QString, target);
        QFETCH(QString, action);
        seed();
        QVERIFY(load());
        show();
        const QStringList before = storedRows();
        QVERIFY(select(target));
        // Locked only after loading and selecting, so that the selection is in place and the lock
        // is the one thing that can stop the action.
        m_tree->locked = true;
        QSignalSpy doubleClicks(m_tree.get(), &CInputWidgetTree::doubleClickSend);
        // Armed although no dialog is expected. If the lock let an action through, the timer would
        // answer the dialog and set m_namingSeen, and the test would fail rather than hang.
        answerNaming("Changed", "7");

        if (action == QLatin1String("menu")) {
            const QPoint pos = centre(target);
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_tree->viewport()->mapToGlobal(pos));
            QApplication::sendEvent(m_tree->viewport(), &event);
            QVERIFY(!QApplication::activePopupWidget());
        } else if (action == QLatin1String("drag")) {
            pressAndDrag(target);
            // The release belongs to the case: the press, two moves and the release together may
            // bring up one notice, not one for each event.
            QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(target));
        } else if (action == QLatin1String("doubleClick")) {
            QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(target));
        } else {
            act(action);
        }
        // act() stops the naming timer, but the menu, drag and double-click branches do not.
        // Running the loop once gives a dialog opened late the chance to be noticed before the
        // timer is stopped.
        QCoreApplication::processEvents();
        m_namingTimer.stop();

        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().kind, CModalSeam::Information);
        QCOMPARE(m_asked.first().title, uiText("/lock_note"));
        QCOMPARE(m_asked.first().text, uiText("/screen_is_locked"));
        QVERIFY(!m_namingSeen);
        QCOMPARE(doubleClicks.size(), 0);
        QCOMPARE(m_tree->drags, 0);
        QVERIFY(!m_tree->m_bDragSource);
        QCOMPARE(shape(*m_tree), kSeedShape);
        QCOMPARE(storedRows(), before);
    }

    void boxesShowTheirOwnButton_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("port");  // typed into the naming dialog
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        const int W = CModalSeam::Warning, I = CModalSeam::Information;
        // With 8 ports, 9 and 0 are refused under the same title but with different texts, so each
        // of the two reasons gets its own rows.
        QTest::newRow("new input above the port count")
            << "Cams/Cam 1" << "newInput" << "9" << false << W << "/input_new_input_error_title"
            << "/input_new_input_error_text" << "/input_new_input_error_sure_button";
        QTest::newRow("rename input above the port count")
            << "Cams/Cam 2" << "renameInput" << "9" << false << W << "/input_new_input_error_title"
            << "/input_new_input_error_text" << "/input_new_input_error_sure_button";
        QTest::newRow("new input on port 0")
            << "Cams/Cam 1" << "newInput" << "0" << false << W << "/input_new_input_error_title"
            << "/input_new_input_error_zero_text" << "/input_new_input_error_sure_button";
        QTest::newRow("rename input to port 0")
            << "Cams/Cam 2" << "renameInput" << "0" << false << W << "/input_new_input_error_title"
            << "/input_new_input_error_zero_text" << "/input_new_input_error_sure_button";
        QTest::newRow("locked notice") << "Cams" << "newGroup" << "9" << true << I << "/lock_note"
                                       << "/screen_is_locked" << "/lock_sure";
    }

    void boxesShowTheirOwnButton()
    {
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(QString, port);
        QFETCH(bool, locked);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);
        seed();
        QVERIFY(load());
        QVERIFY(select(target));
        m_tree->locked = locked;
        answerNaming("Cam " + port, port);
        act(action);
        QCOMPARE(m_asked.size(), 1);
        const CModalSeam::Request& r = m_asked.first();
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.title, uiText(title));
        QCOMPARE(r.text, uiText(text));
        // The button of the UI text file, no standard button.
        QVERIFY(!uiText(button).isEmpty());
        // Buttons with a text of their own are passed in choices, and the set of standard buttons
        // stays empty. Both are checked, since a standard button next to the custom one would show
        // a second label.
        QCOMPARE(r.choices, QStringList{uiText(button)});
        QCOMPARE(r.buttons, QMessageBox::StandardButtons(QMessageBox::NoButton));
        QCOMPARE(shape(*m_tree), kSeedShape);
    }

    void realNoticeShowsTheButtonText()
    {
        // In Chinese the button text differs from a standard OK.
        struct Language
        {
            // The member is initialised before the constructor body runs, so it keeps the old
            // language. The destructor restores it even when a failed check leaves the test early.
            QString saved = g_language;
            Language() { g_language = QStringLiteral("chinese"); }
            ~Language() { g_language = saved; }
        } chinese;
        // Checks the premise: if the text were "OK" in this language too, the test could not tell
        // the custom button from a standard one.
        QVERIFY(uiText("/lock_sure") != QLatin1String("OK"));
        seed();
        QVERIFY(load());
        QVERIFY(select("Cams"));
        m_tree->locked = true;
        // Without a handler, the request opens a real QMessageBox, which is what this test looks
        // at. The box is modal, so the timer below has to be armed before the action.
        CModalSeam::setHandler({});
        QStringList buttons;
        QString title;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // Clicking ends the modal loop, so act() returns. If no box came up, the title and the
            // list of buttons stay empty and the comparisons fail.
            box->buttons().first()->click();
        });
        act("newGroup");
        QCOMPARE(title, uiText("/lock_note"));
        QCOMPARE(buttons, QStringList{uiText("/lock_sure")});
    }

    void dragFlag_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("drags");
        QTest::newRow("one input") << "Cams/Cam 2" << "Cams/Cam 2" << true;
        // Only a single selected input may be dragged. Two inputs or a group must not start a drag
        // at all, and the flag must stay down.
        QTest::newRow("two inputs") << "Cams/Cam 1|PCs/PC" << "Cams/Cam 1" << false;
        QTest::newRow("a group") << "Cams" << "Cams" << false;
    }

    void dragFlag()
    {
        QFETCH(QString, selection);
        QFETCH(QString, pressed);
        QFETCH(bool, drags);
        seed();
        QVERIFY(load());
        show();
        QVERIFY(select(selection));
        pressAndDrag(pressed);
        QCOMPARE(m_tree->drags, drags ? 1 : 0);
        // Also right for the rows without a drag: startDrag() is not entered then, and the
        // recorded flag keeps its initial false.
        QCOMPARE(m_tree->flagDuringDrag, drags);
        if (drags)
            QVERIFY(!m_tree->flagAfterDrag);  // cleared as soon as the drag is over
        else
            QVERIFY(!m_tree->m_bDragSource);
        QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(pressed));
        QVERIFY(!m_tree->m_bDragSource);
        QCOMPARE(shape(*m_tree), kSeedShape);  // a drag never moves the item
        // The one dragging row uses Cam 2, so the dragged input must still be the current one,
        // with port 2.
        if (drags)
            QCOMPARE(m_tree->currentInputPort(), 2);
        QVERIFY(m_asked.isEmpty());
    }

    void doubleClickSends_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("port");
        QTest::newRow("input") << "PCs/PC" << 5;
        // A group sends the signal as well. It has no port, so the receiver reads 0.
        QTest::newRow("group") << "Cams" << 0;
    }

    void doubleClickSends()
    {
        QFETCH(QString, target);
        QFETCH(int, port);
        seed();
        QVERIFY(load());
        show();
        bool flagInSlot = false;
        int portInSlot = -1;
        // The flag is raised only while the signal is being handled, so it has to be read inside
        // the slot; the check after the double-click finds it down again. The receiver also asks
        // the tree for the port there, since the signal hands over none here.
        connect(m_tree.get(), &CInputWidgetTree::doubleClickSend, this, [&] {
            flagInSlot = m_tree->m_bDragSource;
            portInSlot = m_tree->currentInputPort();
        });
        // A single click comes first, as in a real double-click, and makes the item current, which
        // is where currentInputPort() gets its answer.
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(target));
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre(target));
        QVERIFY(flagInSlot);
        QCOMPARE(portInSlot, port);
        QVERIFY(!m_tree->m_bDragSource);
        QVERIFY(m_asked.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestInputTree)
#include "tst_inputtree.moc"
