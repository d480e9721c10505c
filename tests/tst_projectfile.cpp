// The opened project's file under the running program: deleted, emptied or
// replaced by another project, it is never made or filled anew. Saves refuse
// and say so once, naming the file; the window keeps what it shows; while
// locked, only the password the screen was locked with unlocks.
#include "mainwindow/CCombineWidgetTree.h"
#include "mainwindow/CDlgCombineRname.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CSaveOutputProgram.h"
#include "panels/CDlgCutButton.h"
#include "project/CCombineMgr.h"
#include "project/CDataBaseProject.h"
#include "project/CInputMgr.h"
#include "project/CModalSeam.h"
#include "project/CPasswordBackoff.h"
#include "project/COutPutMgr.h"
#include "project/CSaveOutputProgramGroup.h"
#include "project/CUnlockPassword.h"
#include "project/CUnlockPasswordStore.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenView.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept apart on purpose: kMine goes in through CUnlockPasswordStore::setProjectPassword, while
// kOtherPlain is written straight into the cup_pwd column of another project's file. A test can so
// tell whose value unlocked.
const QString kMine = QStringLiteral("Op-7731-mine");
const QString kOtherPlain = QStringLiteral("other-plain-55");

// Every modal question kept; password questions answered in order, the
// update question with Yes, everything else with its default button.
struct Questions
{
    // In the order asked. A test may clear it between two steps, so that the counts below cover
    // the second step alone.
    QList<CModalSeam::Request> asked;
    // Used up from the front, one for each Text question; an empty list afterwards shows that
    // every queued password was really asked for.
    QStringList passwords;
    QString saveAs;  // the file the save-file dialog picks, none when empty

    // The handler captures this, so the object must stay where it was made and outlive the
    // questions it answers. It reads passwords and saveAs when a question comes, so a test may set
    // them after construction.
    Questions()
    {
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            asked << r;
            CModalSeam::Answer a;
            if (r.kind == CModalSeam::SaveFile) {
                a.ok = !saveAs.isEmpty();
                a.text = saveAs;
                return a;
            }
            if (r.kind == CModalSeam::Text) {
                // With no password queued the prompt is answered as cancelled; takeFirst() on an
                // empty list is not allowed.
                a.ok = !passwords.isEmpty();
                a.text = a.ok ? passwords.takeFirst() : QString();
                return a;
            }
            // A Plain question gets Yes. Any other kind left here gets its default button, or Ok
            // when it names none, so a warning without a default is closed with Ok.
            a.button = r.kind == CModalSeam::Plain ? QMessageBox::Yes
                : r.defaultButton != QMessageBox::NoButton ? r.defaultButton
                                                           : QMessageBox::Ok;
            return a;
        });
    }
    // Puts in a handler that captures nothing, because the old one would go on pointing at this
    // destroyed object.
    ~Questions() { CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); }); }

    // The warnings that name the file.
    QStringList naming(const QString& path) const
    {
        // Matches the path as a part of the text, so a warning about the path with "-journal"
        // added also counts as naming the path itself. Pass the longer name to tell the two apart.
        QStringList out;
        for (const CModalSeam::Request& r : asked)
            if (r.kind == CModalSeam::Warning && r.text.contains(QDir::toNativeSeparators(path)))
                out << r.text;
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const CModalSeam::Request& r : asked)
            out << r.text;
        return out;
    }
    int warnings() const
    {
        int n = 0;
        for (const CModalSeam::Request& r : asked)
            n += r.kind == CModalSeam::Warning;
        return n;
    }
};

// Fills the next modal dialog's fields from its focused one on (each
// selected and typed over, Tab between them), then Return, while the
// returned watch lives.
std::unique_ptr<WhenShown<QDialog>> fillNextDialog(const QStringList& fields)
{
    // Must be set up before the action that opens the dialog, since that action does not return
    // until the dialog closes. The fields are captured by value because the caller's list is gone
    // by the time the dialog shows.
    auto filling = std::make_unique<WhenShown<QDialog>>(activeModal, [fields](QDialog* dialog) {
        if (QTest::qWaitForWindowActive(dialog)) {
            for (int i = 0; i < fields.size(); ++i) {
                QWidget* field = QApplication::focusWidget();
                if (i > 0)
                    QTest::keyClick(field, Qt::Key_Tab);
                // Asked for again after Tab, which moved the focus. With two fields, the first
                // text goes into the field focused at opening and the second into the next one in
                // tab order.
                field = QApplication::focusWidget();
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, fields.at(i));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // A dialog that did not become active, or that refused Return, would keep its own event
        // loop running and hang the test. Rejecting it lets the test go on and fail on its checks.
        if (dialog->isVisible())
            dialog->reject();
    });
    filling->start();
    return filling;
}

// Every item text of a tree, depth first, children indented.
QStringList treeTexts(const QTreeWidget* tree)
{
    QStringList out;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        // One space for each level, so an item that moved to another parent changes the list even
        // when its text stays: a child of a top-level item named Front reads " Front".
        out << QString(depth, QLatin1Char(' ')) + item->text(0);
        for (int c = 0; c < item->childCount(); ++c)
            walk(item->child(c), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// What the mode, partition and input trees show.
QStringList shownTrees()
{
    // The three headings keep the trees apart in the joined list, so a text that went from the end
    // of one tree to the start of the next still makes two lists differ.
    return QStringList{"modes:"} + treeTexts(g_combineTree) + QStringList{"partitions:"}
        + treeTexts(g_saveOutputProgram) + QStringList{"inputs:"} + treeTexts(g_inputTree);
}

QPoint itemCentre(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Scrolled first, because the rectangle is in viewport coordinates and is only useful for an
    // item in view. For the same reason callers send their clicks to the viewport, not to the
    // tree.
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
}

// Clicks the item, then chooses the entry of the tree's context menu there.
bool chooseOnItem(QTreeWidget* tree, QTreeWidgetItem* item, const QString& entry)
{
    const QPoint at = itemCentre(tree, item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return chooseFromContextMenu(tree->viewport(), at, entry);
}

QPoint tileCentre(int port)
{
    // centerOn() moves the view, so it has to come before the mapping to view coordinates; the
    // point holds only until the view scrolls again.
    g_screenView->centerOn(tile(port));
    return g_screenView->mapFromScene(tile(port)->sceneBoundingRect().center());
}

QStringList modeNames()
{
    // Starts at 1 because top-level item 0 is the heading on which the tests choose the new mode
    // entry, not a mode.
    QStringList names;
    for (int i = 1; i < g_combineTree->topLevelItemCount(); ++i)
        names << g_combineTree->topLevelItem(i)->text(0);
    return names;
}

QStringList partitionNames()
{
    // Read from the registry, not from the tree, so a test can check the two separately. qAsConst
    // keeps the loop from detaching the container.
    QStringList names;
    for (const CSaveOutputProgramChild* p : qAsConst(g_saveOutputProgramGroup->m_children))
        names << p->m_strName;
    return names;
}

// Another project's file: a mode of its own and a plain unlock password.
QByteArray otherProjectBytes(const QString& path)
{
    {
        // The inner scope ends db before the bytes are read here and before change() renames the
        // file over the open project.
        CDataBaseProject db(path);
        db.run(QStringLiteral("INSERT INTO CExerciseData (ced_ID, ced_Name, ced_Scale) VALUES (1, 'Theirs', 100)"));
        db.run(QStringLiteral("UPDATE CUnlockPassword SET cup_pwd = ?"), {kOtherPlain});
    }
    return bytesOf(path);
}

} // namespace

// Each data row runs against its own program and project in a fresh temporary folder. A test sets
// up what it needs through the real menus, changes the file with change() or by hand, takes its
// baseline, and then compares bytes, trees and kept questions after one more action.
class TestProjectFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainWindow> m_window;
    // Taken once from g_dbPath after the start, so the checks keep looking at the file that was
    // opened, whatever the program's own path becomes later.
    QString m_path;

    // What the program's file becomes under it; "" leaves it alone.
    void change(const QString& how)
    {
        if (how == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(m_path));
        } else if (how == QLatin1String("emptied")) {
            // Truncating keeps the same file with no bytes in it, unlike "replaced", where the
            // name leads to a different file.
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (how == QLatin1String("replaced")) {
            const QString other = m_dir->filePath(QStringLiteral("other.db"));
            QVERIFY(!otherProjectBytes(other).isEmpty());
            // The system's rename() takes the place of an existing file in one step, where
            // QFile::rename refuses an existing target. Both names must lie on one file system.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_path).constData()) == 0);
        } else if (how == QLatin1String("row deleted")) {
            // A connection name of its own, because adding one without a name would take over Qt's
            // default connection in this process.
            QSqlDatabase elsewhere = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("elsewhere"));
            elsewhere.setDatabaseName(m_path);
            QVERIFY(elsewhere.open());
            // The query is a temporary that ends with this statement, so no query still uses the
            // connection when it is removed below.
            QVERIFY(QSqlQuery(elsewhere).exec(QStringLiteral("DELETE FROM CUnlockPassword")));
            elsewhere.close();
            // Drops the last handle on the connection; removeDatabase() warns that it is still in
            // use otherwise.
            elsewhere = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        }
    }

    CDlgCutButton* bar() const { return m_window->findChild<CDlgCutButton*>(); }

private slots:
    void initTestCase() { useFastPasswordHashes(); }

    void init()
    {
        // The order matters: the folder must exist before the program is pointed at it, and
        // g_dbPath is read after the project has been started.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(useProgramFolder(*m_dir));
        startDefaultProject(*m_dir, m_window);
        m_path = g_dbPath;
        // An empty project would make the "emptied" rows and the byte comparisons prove nothing.
        QVERIFY(QFileInfo(m_path).size() > 0);
        // The back-off outlives a single test, and each row of the lock test enters two wrong
        // passwords. Without the reset, tries from earlier rows would count against the next one.
        CPasswordBackoff::reset();
    }

    void cleanup()
    {
        // Covers a test that stopped with a handler of its own still set, so that questions asked
        // during teardown get a plain empty answer.
        CModalSeam::setHandler([](const CModalSeam::Request&) { return CModalSeam::Answer(); });
        // A lock test that failed halfway leaves the window locked; it is unlocked before it is
        // torn down.
        if (m_window)
            m_window->unlock();
        teardownProgram(m_window);
        // Checked after every test, so a database object left over is reported at the test that
        // left it and not at a later one.
        QCOMPARE(CDataBaseProject::liveCount(), 0);
        // Last, because the program keeps its files in this folder until it is torn down.
        m_dir.reset();
    }

    // A save after the file went, as the operator makes it: nothing is
    // made or written, one message names the file, and the trees and the
    // registry show what they showed.
    void saveOnALostFileWritesNothing_data()
    {
        // The two loops below give nine rows, each tagged with both values, such as "deleted, new
        // mode".
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("save");
        for (const char* how : {"deleted", "emptied", "replaced"})
            for (const char* save : {"new mode", "update mode", "new partition"})
                QTest::addRow("%s, %s", how, save) << how << save;
    }

    void saveOnALostFileWritesNothing()
    {
        QFETCH(QString, how);
        QFETCH(QString, save);
        // One stored mode and one stored partition are made while the file is still whole, so
        // there is something to update and something whose display must survive.
        QVERIFY(g_combineTree->addMode(QStringLiteral("First")));
        select({1, 2});
        // The typing is armed before the menu entry is chosen, because choosing it opens the
        // naming dialog and waits there. The variable has to stay alive until then.
        auto naming = typeIntoNextDialog(QStringLiteral("Front"));
        QVERIFY(chooseFromContextMenu(g_screenView->viewport(), tileCentre(1), uiText("/new_partition")));
        QCOMPARE(partitionNames(), QStringList{"Front"});
        const QStringList modesBefore = modeNames();

        change(how);
        // The baseline is taken after the change: for "deleted" it is no file, for "emptied" a
        // file of no bytes, for "replaced" the other project's bytes. The save must leave exactly
        // that.
        const bool existed = QFileInfo::exists(m_path);
        const QByteArray bytes = bytesOf(m_path);
        const QStringList filesBefore = QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files);

        // Made only now, so that questions from the setup do not count towards the single warning
        // expected below.
        Questions questions;
        if (save == QLatin1String("new mode")) {
            QTreeWidgetItem* heading = g_combineTree->topLevelItem(0);
            const QPoint at = g_combineTree->visualItemRect(heading).center();
            QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            naming = typeIntoNextDialog(QStringLiteral("Second"));
            QVERIFY(chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/new_mode")));
        } else if (save == QLatin1String("update mode")) {
            QTreeWidgetItem* first = g_combineTree->topLevelItem(1);
            const QPoint at = g_combineTree->visualItemRect(first).center();
            QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // Makes sure the click landed on the mode First before its menu is opened at the same
            // point.
            QCOMPARE(g_combineTree->currentItem(), first);
            QVERIFY(chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/save_project_data")));
        } else {
            select({3, 4});
            naming = typeIntoNextDialog(QStringLiteral("Back"));
            QVERIFY(chooseFromContextMenu(g_screenView->viewport(), tileCentre(3), uiText("/new_partition")));
        }
        // Lets queued work run before the checks, so a late write or a second warning would still
        // be caught.
        QVERIFY(drainQueued());

        QCOMPARE(QFileInfo::exists(m_path), existed);
        QCOMPARE(bytesOf(m_path), bytes);
        QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files), filesBefore);  // no journal
        const QStringList told = questions.naming(m_path);
        // One warning names the file, and the next check finds one warning in all, so there is no
        // second, vaguer message beside it.
        QCOMPARE(told.size(), 1);
        QVERIFY2(questions.warnings() == 1, qPrintable(questions.texts().join(QLatin1String("\n---\n"))));
        // Each way of losing the file has its own wording; "replaced" falls through to the last
        // one. The phrases are tied to the program's message text.
        const char* word = how == QLatin1String("deleted") ? "is gone"
            : how == QLatin1String("emptied")              ? "was emptied"
                                                           : "no longer the file that was opened";
        QVERIFY2(told[0].contains(QLatin1String(word)), qPrintable(told[0]));
        QCOMPARE(modeNames(), modesBefore);
        // The manager's list is compared as well as the tree, since a refused save could leave an
        // entry in one and not in the other. With the setup above both hold one mode.
        QCOMPARE(g_combineMgr->m_items.size(), modesBefore.size());
        QCOMPARE(partitionNames(), QStringList{"Front"});
    }

    // A "-journal" or "-wal" beside the open project that became something
    // else than a plain file (a pipe would stop the program for ever):
    // a save writes nothing and says so once, naming it; the tree keeps
    // what it showed.
    void saveBesideASideFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("pipe");  // else a folder
        QTest::newRow("pipe as its journal") << "-journal" << true;
        QTest::newRow("folder as its write-ahead log") << "-wal" << false;
    }

    void saveBesideASideFileThatIsNoFile()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, pipe);
        // SQLite derives the names of its journal and write-ahead log by adding these suffixes to
        // the database's full file name.
        const QString side = m_path + suffix;
        if (pipe)
            QVERIFY(::mkfifo(QFile::encodeName(side).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkpath(side));
        const QByteArray bytes = bytesOf(m_path);
        const QStringList modesBefore = modeNames();

        Questions questions;
        auto naming = typeIntoNextDialog(QStringLiteral("Second"));
        QVERIFY(chooseOnItem(g_combineTree, g_combineTree->topLevelItem(0), uiText("/new_mode")));
        QVERIFY(drainQueued());

        QCOMPARE(bytesOf(m_path), bytes);
        // Searching for the longer side name makes sure the message points at the side file and
        // not just at the project.
        const QStringList told = questions.naming(side);
        QVERIFY2(questions.warnings() == 1 && told.size() == 1, qPrintable(questions.texts().join("\n---\n")));
        QVERIFY2(told[0].contains(QLatin1String("no plain file")), qPrintable(told[0]));
        QCOMPARE(modeNames(), modesBefore);
        // The side entry must still be what it was: the folder a folder, the pipe something else.
        // Together with the check below, it shows that the save neither replaced nor removed it.
        // The pipe is only looked up, not opened, as opening one without a partner blocks.
        QCOMPARE(QFileInfo(side).isDir(), !pipe);
        QVERIFY(QFileInfo(side).exists());
    }

    // A save that fails tells why: the database's own error text is in the
    // message, whether a statement was refused or the file could not even
    // be opened (no file descriptor left, as with many devices and a low
    // ulimit -n).
    void saveFailureTellsItsCause_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a statement refused") << "trigger" << "refused by the test's trigger";
        QTest::newRow("no file descriptor left") << "descriptors" << "unable to open database file";
    }

    void saveFailureTellsItsCause()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        if (fault == QLatin1String("trigger")) {
            // The trigger is stored in the file's schema, so it also applies to the program's own
            // inserts. The doubled quote is SQL's way to write one, so the message reads "the
            // test's trigger".
            CDataBaseProject db(m_path);
            QVERIFY(db.run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CExerciseData BEGIN "
                                          "SELECT RAISE(ABORT, 'refused by the test''s trigger'); END")));
        }
        Questions questions;
        QTreeWidgetItem* heading = g_combineTree->topLevelItem(0);
        const QPoint at = g_combineTree->visualItemRect(heading).center();
        QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto naming = typeIntoNextDialog(QStringLiteral("Second"));
        // Kept so that the exact old limit can be put back after the menu action.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        if (fault == QLatin1String("descriptors")) {
            // The lowest free descriptor is the limit: no file opens.
            const int lowest = dup(0);
            QVERIFY(lowest > 0);
            close(lowest);
            rlimit low = saved;
            // dup() returns the lowest free number. If that is 23, then 0 to 22 are all in use,
            // and a limit of 23 allows nothing above 22, so the next open fails. Only the soft
            // limit is lowered; the hard one stays, so the old value can be restored.
            low.rlim_cur = rlim_t(lowest);
            QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
        }
        // The result is kept and checked after the limit is restored. A QVERIFY failing here would
        // leave the test at once, and the following tests would run without free descriptors.
        const bool chosen = chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/new_mode"));
        QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QVERIFY(chosen);
        QVERIFY(drainQueued());
        const QStringList told = questions.texts();
        QVERIFY2(questions.warnings() == 1, qPrintable(told.join(QLatin1String("\n---\n"))));
        // Ends up as the last warning kept, which is the only one because the count was checked
        // just above.
        QString failure;
        for (const CModalSeam::Request& r : questions.asked)
            if (r.kind == CModalSeam::Warning)
                failure = r.text;
        QVERIFY2(failure.contains(QLatin1String("could not be stored")), qPrintable(failure));
        QVERIFY2(failure.contains(cause), qPrintable(failure));
        QVERIFY(modeNames().isEmpty());
    }

    // With the file gone, every tree action that stores a row refuses: the
    // box says nothing was stored, and neither while it is shown nor after
    // does any tree show the change.
    void treeShowsOnlyWhatWasStored_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"new mode", "rename mode", "delete mode", "update mode", "new partition",
                                   "merge partitions", "rename partition", "delete partition", "new group",
                                   "rename group", "new input", "rename input", "delete input"})
            QTest::newRow(action) << action;
    }

    void treeShowsOnlyWhatWasStored()
    {
        QFETCH(QString, action);
        QVERIFY(g_combineTree->addMode(QStringLiteral("First")));
        select({1, 2});
        auto naming = typeIntoNextDialog(QStringLiteral("Front"));
        QVERIFY(chooseFromContextMenu(g_screenView->viewport(), tileCentre(1), uiText("/new_partition")));
        QCOMPARE(partitionNames(), QStringList{"Front"});
        // The second top-level item of the input tree serves as the group. It needs at least two
        // inputs: the first is renamed or deleted, and the last gives up its port for the new
        // input.
        QTreeWidgetItem* group = g_inputTree->topLevelItem(1);
        QVERIFY(group && group->childCount() > 1);
        // Typed back unchanged in the rename dialog, so that row changes the name and not the
        // port.
        const QString ownPort = QString::number(g_inputMgr->m_portOfItem.value(group->child(0)));
        // A port for a new input: the last input of the group goes first.
        const QString freePort = QString::number(g_inputMgr->m_portOfItem.value(group->child(group->childCount() - 1)));
        // The deletion happens while the file is still there and before the trees are recorded, so
        // it is stored and belongs to the baseline. The port was read beforehand, as the item goes
        // with its input.
        if (action == QLatin1String("new input")) {
            CModalSeam::setHandler([](const CModalSeam::Request&) {
                CModalSeam::Answer a;
                a.button = QMessageBox::Yes;
                return a;
            });
            QVERIFY(chooseOnItem(g_inputTree, group->child(group->childCount() - 1), uiText("/delete_input")));
            QVERIFY(drainQueued());
        }
        const QStringList before = shownTrees();
        QVERIFY(QFile::remove(m_path));

        Questions questions;
        QList<QStringList> shownAtWarning;
        // Takes the place of the handler Questions installed but still fills questions.asked, so
        // naming() keeps working. The destructor of Questions removes it at the end of the test.
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            questions.asked << r;
            // Recorded while the box is up, which catches a tree that shows the change first and
            // takes it back only after the message is closed.
            if (r.kind == CModalSeam::Warning)
                shownAtWarning << shownTrees();
            CModalSeam::Answer a;
            // Yes lets the questions before a change pass, so that the action gets as far as
            // storing its row.
            a.button = r.kind == CModalSeam::Warning ? QMessageBox::Ok : QMessageBox::Yes;
            return a;
        });
        // Stays null for the actions that ask for no name, the deletions and the mode update; the
        // check for a seen dialog is skipped for these.
        std::unique_ptr<WhenShown<QDialog>> dialog;
        QTreeWidgetItem* mode = g_combineTree->topLevelItem(1);
        QTreeWidgetItem* partition = g_saveOutputProgram->m_pRoot->child(0);
        QTreeWidgetItem* input = group->child(0);
        bool chosen = false;
        if (action == QLatin1String("new mode")) {
            dialog = typeIntoNextDialog(QStringLiteral("Second"));
            chosen = chooseOnItem(g_combineTree, g_combineTree->topLevelItem(0), uiText("/new_mode"));
        } else if (action == QLatin1String("rename mode")) {
            dialog = typeIntoNextDialog(QStringLiteral("Renamed"));
            chosen = chooseOnItem(g_combineTree, mode, uiText("/rename_project"));
        } else if (action == QLatin1String("delete mode")) {
            chosen = chooseOnItem(g_combineTree, mode, uiText("/delete_project"));
        } else if (action == QLatin1String("update mode")) {
            chosen = chooseOnItem(g_combineTree, mode, uiText("/save_project_data"));
        } else if (action == QLatin1String("new partition")) {
            select({3, 4});
            dialog = typeIntoNextDialog(QStringLiteral("Back"));
            chosen = chooseFromContextMenu(g_screenView->viewport(), tileCentre(3), uiText("/new_partition"));
        } else if (action == QLatin1String("merge partitions")) {
            // Tile 2 belongs to the partition Front made above and tile 3 does not, so the merge
            // would change a partition already shown.
            select({2, 3});
            dialog = typeIntoNextDialog(QStringLiteral("Merged"));
            chosen = chooseFromContextMenu(g_screenView->viewport(), tileCentre(3), uiText("/merge_partitions"));
        } else if (action == QLatin1String("rename partition")) {
            dialog = typeIntoNextDialog(QStringLiteral("Renamed"));
            chosen = chooseOnItem(g_saveOutputProgram, partition, uiText("/rename_partition"));
        } else if (action == QLatin1String("delete partition")) {
            chosen = chooseOnItem(g_saveOutputProgram, partition, uiText("/delete_partition"));
        } else if (action == QLatin1String("new group")) {
            dialog = fillNextDialog({QStringLiteral("Extra")});
            chosen = chooseOnItem(g_inputTree, group, uiText("/new_group"));
        } else if (action == QLatin1String("rename group")) {
            dialog = fillNextDialog({QStringLiteral("Renamed")});
            chosen = chooseOnItem(g_inputTree, group, uiText("/group_rename"));
        } else if (action == QLatin1String("new input")) {
            // Two fields in tab order, the name and then the port freed above.
            dialog = fillNextDialog({QStringLiteral("Extra"), freePort});
            chosen = chooseOnItem(g_inputTree, input, uiText("/new_input"));
        } else if (action == QLatin1String("rename input")) {
            dialog = fillNextDialog({QStringLiteral("Renamed"), ownPort});
            chosen = chooseOnItem(g_inputTree, input, uiText("/rename_input"));
        } else {
            // Takes "delete input", and would also take any action name added to the data without
            // a branch of its own.
            chosen = chooseOnItem(g_inputTree, input, uiText("/delete_input"));
        }
        QVERIFY(chosen);
        QVERIFY(drainQueued());
        // Shows that the refusal came after a name was entered, and not because the dialog failed
        // to open.
        if (dialog)
            QVERIFY2(dialog->seen(), "no naming dialog");

        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY2(questions.naming(m_path).size() == 1, qPrintable(questions.texts().join(QLatin1String("\n---\n"))));
        // The size comes first because first() may not be called on an empty list.
        QCOMPARE(shownAtWarning.size(), 1);
        QCOMPARE(shownAtWarning.first(), before);
        QCOMPARE(shownTrees(), before);
    }

    // While locked, neither the shipped default password nor the value a
    // new or replacing file holds unlocks; the operator's does. A file
    // deleted before the lock still locks with the operator's password.
    void lockedUnlocksOnlyWithItsPassword_data()
    {
        // One of the two columns is empty in each row, and change() does nothing for an empty
        // value.
        QTest::addColumn<QString>("before");  // what happens to the file before the lock
        QTest::addColumn<QString>("after");   // ... and while locked
        QTest::newRow("deleted while locked") << "" << "deleted";
        QTest::newRow("emptied while locked") << "" << "emptied";
        QTest::newRow("replaced while locked") << "" << "replaced";
        QTest::newRow("password row deleted while locked") << "" << "row deleted";
        QTest::newRow("deleted before the lock") << "deleted" << "";
        QTest::newRow("replaced before the lock") << "replaced" << "";
    }

    void lockedUnlocksOnlyWithItsPassword()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        bool found = false;
        const QString shipped = CUnlockPassword::defaultPassword(&found);
        QVERIFY(found);
        // Set while the file is still whole. In the rows that change the file before the lock, the
        // file can no longer supply this password, so it has to come from what the running program
        // holds.
        QVERIFY(CUnlockPasswordStore::setProjectPassword(kMine));

        change(before);
        Questions questions;
        // The same button locks and unlocks: this click locks the window, and each later one while
        // it is locked asks for a password.
        QTest::mouseClick(bar()->m_pLockBtn, Qt::LeftButton);
        QVERIFY(m_window->m_bLocked);
        change(after);

        // The two values a program might wrongly take from elsewhere: the default it ships with
        // and the one in the replacing file's password row.
        for (const QString& wrong : {shipped, kOtherPlain}) {
            questions.passwords << wrong;
            QTest::mouseClick(bar()->m_pLockBtn, Qt::LeftButton);
            QVERIFY2(m_window->m_bLocked, qPrintable(wrong == shipped ? "the default unlocked" : "the new file's value unlocked"));
        }
        questions.passwords << kMine;
        QTest::mouseClick(bar()->m_pLockBtn, Qt::LeftButton);
        QVERIFY(!m_window->m_bLocked);
        // Each of the three clicks took one password. Without this check, a click that asked
        // nothing would leave the window locked and pass as a refusal.
        QVERIFY(questions.passwords.isEmpty());
        QVERIFY(drainQueued());
        if (before == QLatin1String("deleted") || after == QLatin1String("deleted"))
            QVERIFY(!QFileInfo::exists(m_path));  // not made anew by the lock or the unlock
    }

    // Save As onto the open project's own file, by whatever path leads to
    // it, copies nothing: the file stays the one opened, and the next save
    // of the run is stored.
    void saveAsOntoTheOpenProjectRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("through a link to the file") << "link";
        QTest::newRow("through a link to its folder") << "folder link";
        QTest::newRow("by a second name of the file") << "second name";
        QTest::newRow("by its own name") << "own name";
    }

    void saveAsOntoTheOpenProjectRefused()
    {
        QFETCH(QString, way);
        QTemporaryDir scratch;
        // Stays as it is for the "own name" row; the other rows replace it with a different path
        // to the same file.
        QString target = m_path;
        if (way == QLatin1String("link")) {
            target = scratch.filePath(QStringLiteral("link.db"));
            QVERIFY(QFile::link(m_path, target));
        } else if (way == QLatin1String("folder link")) {
            // Only the folder part of the target is a link here; its last part is the project's
            // real file name.
            QVERIFY(QFile::link(QFileInfo(m_path).absolutePath(), scratch.filePath(QStringLiteral("folder"))));
            target = scratch.filePath(QStringLiteral("folder/")) + QFileInfo(m_path).fileName();
        } else if (way == QLatin1String("second name")) {
            target = scratch.filePath(QStringLiteral("second.db"));
            // A hard link has no link to follow: both names are equally real, and just the device
            // and inode numbers show that they are one file. Hard links need both names on one
            // file system.
            QVERIFY(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) == 0);
        }
        // The word struct is needed because the function stat() hides the type of the same name.
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(m_path).constData(), &before) == 0);
        const QByteArray bytes = bytesOf(m_path);

        Questions questions;
        questions.saveAs = target;
        m_window->m_pSaveAs->trigger();
        QVERIFY(drainQueued());
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(m_path).constData(), &after) == 0);
        // Equal bytes would not reveal a copy of the project put in its place; the inode number
        // shows that it is still the same file.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(bytesOf(m_path), bytes);
        // A save that swapped the link for a plain file would leave the project untouched, so the
        // link is checked by itself.
        if (way == QLatin1String("link"))
            QVERIFY(QFileInfo(target).isSymLink());

        // The next save of the run is stored in the file opened.
        questions.asked.clear();
        QTreeWidgetItem* heading = g_combineTree->topLevelItem(0);
        const QPoint at = g_combineTree->visualItemRect(heading).center();
        QTest::mouseClick(g_combineTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto naming = typeIntoNextDialog(QStringLiteral("Later"));
        QVERIFY(chooseFromContextMenu(g_combineTree->viewport(), at, uiText("/new_mode")));
        QVERIFY(drainQueued());
        // The kept questions were cleared after the refused Save As, so this counts the new mode's
        // warnings alone.
        QVERIFY2(questions.warnings() == 0, qPrintable(questions.texts().join(QLatin1String("\n---\n"))));
        QCOMPARE(modeNames(), QStringList{"Later"});
        // The tree could show a mode that was not stored, so the table is read as well.
        QCOMPARE(sqlRows(QStringLiteral("SELECT ced_Name FROM CExerciseData")), QStringList{"Later"});
    }

    // A copy is not put beside what another database left there: SQLite
    // would read a write-ahead log (with its index) or a hot journal into
    // the copy at its next open. The message names that file, and nothing
    // is saved. A journal whose header is zeroed is finished and does not
    // block.
    void saveAsBesideADatabasesFiles_data()
    {
        QTest::addColumn<QString>("side");  // beside the file the target leads to
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("through");  // the target is a link to a file elsewhere
        QTest::addColumn<bool>("saved");
        const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        // 25 characters taken 40 times, so each side file holds at least 1000 bytes.
        const QByteArray rest = QByteArray("pages of another database").repeated(40);
        QTest::newRow("write-ahead log") << "-wal" << rest << false << false;
        QTest::newRow("its index") << "-shm" << rest << false << false;
        QTest::newRow("hot journal") << "-journal" << magic + rest << false << false;
        // 28 zero bytes and 1000 more make a file of 1028 bytes. It is far from empty and yet must
        // not block, so a check of the size alone would fail this row.
        QTest::newRow("journal with its header zeroed") << "-journal" << QByteArray(28, '\0') + rest << false << true;
        QTest::newRow("write-ahead log beside a link's file") << "-wal" << rest << true << false;
    }

    void saveAsBesideADatabasesFiles()
    {
        QFETCH(QString, side);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, through);
        QFETCH(bool, saved);
        QTemporaryDir scratch;
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("real"))));
        // file is where the bytes would land and target is what the dialog returns. They differ
        // only in the link row, where copy.db leads to real/real.db, a file that does not exist
        // yet.
        const QString file = scratch.filePath(through ? QStringLiteral("real/real.db") : QStringLiteral("copy.db"));
        const QString target = through ? scratch.filePath(QStringLiteral("copy.db")) : file;
        if (through)
            QVERIFY(QFile::link(file, target));
        // Placed beside the file the link leads to, not beside the link, so a check that looked
        // only next to the chosen name would miss it.
        const QString sideFile = file + side;
        QVERIFY(saveBytes(sideFile, bytes));
        const QByteArray project = bytesOf(m_path);

        Questions questions;
        questions.saveAs = target;
        m_window->m_pSaveAs->trigger();
        QVERIFY(drainQueued());
        // Holds in both outcomes: a side file that blocks and one that does not are both left as
        // they were.
        QCOMPARE(bytesOf(sideFile), bytes);
        if (saved) {
            QVERIFY2(questions.warnings() == 0, qPrintable(questions.texts().join(QLatin1String("\n---\n"))));
            // The copy has to match the project byte for byte, as it was before the save.
            QCOMPARE(bytesOf(file), project);
            return;
        }
        QCOMPARE(questions.warnings(), 1);
        const QStringList told = questions.naming(sideFile);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(QLatin1String("Nothing was saved")), qPrintable(told[0]));
        // In the link row this also shows that no file was made through the link.
        QVERIFY(!QFileInfo::exists(file));
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file, and it has to follow the class.
QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
