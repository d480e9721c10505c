// The password dialogs (checking the current password, refusing a bad new
// one, storing it as a hash in every row, legacy plain values, failures), the
// unlock dialog's check, the about box and the feedback dialog. No password
// may reach the debug output or a message box.
#include "project/CDataBaseProject.h"
#include "mainwindow/CDlgAbout.h"
#include "mainwindow/CDlgChangoverRname.h"
#include "mainwindow/CDlgCombineRname.h"
#include "mainwindow/CDlgChangePassword.h"
#include "mainwindow/CDlgFeedBack.h"
#include "mainwindow/CDlgSavePortMessageBox.h"
#include "mainwindow/CDlgUnlockPwd.h"
#include "mainwindow/CMessageBox.h"
#include "project/CModalSeam.h"
#include "project/CPasswordBackoff.h"
#include "project/CUnlockPassword.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/CNamingDialog.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "panels/CDlgScrSetting.h"
#include "panels/CDlgSetInputAttribute.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "project/CDlgStartSet.h"
#include "project/COutPutMgr.h"
#include "wall/CDlgLinkage.h"
#include "wall/CDlgScrToolBox.h"
#include "wall/CDlgSetColor.h"
#include "wall/CDlgSetText.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScopeGuard>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One window of the program with keys: how to make it, its default key (null
// for none) and the keys that close without acting.
struct KeysRow
{
    // Each call builds a new window that the caller owns; keysOfEveryDialog puts it into a
    // unique_ptr. The two functions below get that same window back as a plain QWidget and cast it
    // down, so a row must pair its make with accessors for exactly that class.
    std::function<QWidget*()> make;
    std::function<QPushButton*(QWidget*)> defaultKey;
    std::function<QList<QPushButton*>(QWidget*)> closingKeys;
};

// The text is compared exactly, inner spaces included, and the first match wins. A label that no
// longer matches gives null, which keysOfEveryDialog turns into a failure before any key is
// pressed.
QPushButton* keyWithText(QWidget* window, const QString& text)
{
    for (QPushButton* key : window->findChildren<QPushButton*>())
        if (key->text() == text)
            return key;
    return nullptr;
}

// What takes Return: every widget of the window that Tab reaches, except
// text editors (Return is a line break there) and the parts of a spin box or
// a list.
QList<QWidget*> returnTargets(QWidget* window)
{
    QList<QWidget*> targets;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo(window) asks whether the widget would show if the window did, so hidden
        // pages drop out without depending on the window's own state. Testing the TabFocus bit
        // keeps StrongFocus and WheelFocus widgets, which contain it, and drops those reached by a
        // click alone.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            continue;
        // The inner line edit of a spin box or an editable list is a direct child of it. Leaving
        // the child out keeps the control from being measured twice, since the control itself
        // stays in the list.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        targets << w;
    }
    return targets;
}


// Every message while a test runs, then handed on to QTest's own handler.
QStringList s_messages;
// A message handler is a plain function pointer and cannot carry an object, so the recorded texts
// and the handler to pass on to live at namespace scope. This one stays null until initTestCase()
// installs recordMessage.
QtMessageHandler s_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Recorded before it is passed on and without any formatting, so cleanup() searches the bare
    // text and feedback() can compare it word for word.
    s_messages << message;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// Values are bound in order to the question marks of the statement. False means that preparing or
// running failed; callers wrap the result in QVERIFY or hand it on, so a broken fixture stops the
// test instead of giving a misleading result.
bool exec(CDataBaseProject& db, const QString& sql, const QVariantList& values = {})
{
    if (!db.m_pQuery->prepare(sql))
        return false;
    for (const QVariant& v : values)
        db.m_pQuery->addBindValue(v);
    const bool ok = db.m_pQuery->exec();
    if (!ok)
        qWarning("fixture statement failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
    // The error text is read before finish(), and ok is kept in a variable, because finish() ends
    // the statement and frees the query object for the next one on the same connection.
    db.m_pQuery->finish();
    return ok;
}

// Replaces the password rows with these values, row n + 1 holding values[n].
bool setRows(const QStringList& values)
{
    // The connection lives just for this call. cleanup() expects no CDataBaseProject to be left,
    // and the dialogs under test must read the rows through their own access. All old rows go
    // first, so the table ends up with exactly values.size() rows, or none for an empty list.
    CDataBaseProject db(g_dbPath);
    if (!exec(db, QStringLiteral("DELETE FROM CUnlockPassword")))
        return false;
    for (int i = 0; i < values.size(); ++i) {
        if (!exec(db, QStringLiteral("INSERT INTO CUnlockPassword (cup_ID, cup_pwd) VALUES (?, ?)"),
                  {i + 1, values.at(i)}))
            return false;
    }
    return true;
}

// Sorted by cup_ID, so index 0 is row 1, the one the dialogs compare a typed password with.
// Callers use value(0), which gives an empty string instead of failing hard when the table has no
// rows.
QStringList rows()
{
    return sqlRows(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword ORDER BY cup_ID"));
}

// Runs the text as it stands, without preparing or binding. It serves the trigger statement, where
// the variable part is a piece of SQL and not a value, so it could not be bound.
bool execPlain(const QString& sql)
{
    CDataBaseProject db(g_dbPath);
    if (db.m_pQuery->exec(sql))
        return true;
    qWarning("fixture statement failed: %s", qUtf8Printable(db.m_pQuery->lastError().text()));
    return false;
}

// Walks the layout and not the child list, because the position on screen is what about() checks.
// Spacers and nested layouts have no widget and are passed over; a box without a layout gives an
// empty list.
QList<QLabel*> labelsInOrder(QWidget* box)
{
    QList<QLabel*> labels;
    QLayout* layout = box->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget()))
            labels << label;
    }
    return labels;
}

} // namespace

// QTest keeps column values in its own type-erased table, so addColumn<KeysRow>() and QFETCH need
// the type registered. The macro must stand at global scope, after the struct is complete.
Q_DECLARE_METATYPE(KeysRow)

class TestDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // What the handler installed by init() was asked to show, oldest first. Some tests clear it
    // halfway to look at just the boxes of the next step.
    QList<CModalSeam::Request> m_requests;
    QStringList m_secrets;  // texts that must appear in no message and no box

    // Empty texts are left out because every string contains the empty string: one of them in the
    // list would make cleanup() fail on the first message or box it looks at.
    void keepSecret(const QStringList& texts)
    {
        for (const QString& t : texts) {
            if (!t.isEmpty())
                m_secrets << t;
        }
    }

    // The naming dialogs: mode, changeover, partition, input group.
    static std::unique_ptr<QDialog> namingDialog(int kind)
    {
        // The numbers are shared with the data rows and with the chain in
        // namingDialogsTakeTypingAndReturn() that reads the name back. A new kind has to be added
        // in all of these places, as any other number falls through to the last dialog.
        if (kind == 0)
            return std::make_unique<CDlgCombineRname>();
        if (kind == 1)
            return std::make_unique<CDlgChangoverRname>();
        if (kind == 2)
            return std::make_unique<CDlgSavePortMessageBox>();
        auto dlg = std::make_unique<CMessageBox>(CMessageBox::KindGroup);
        dlg->setMode(CMessageBox::ModeNew);
        return dlg;
    }

private slots:
    // Runs once, before the first test. Hashes are made cheap here because many rows below store
    // and verify several of them. The handler goes in last, and the one it replaces is kept both
    // for passing messages on and for putting back at the end.
    void initTestCase()
    {
        useFastPasswordHashes();
        loadShippedLanguage();
        s_previousHandler = qInstallMessageHandler(recordMessage);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(s_previousHandler);
    }

    // Runs before every data row, not just every test function. Each row gets its own folder and
    // database, and the process-wide state (backoff counter, recorded messages and requests) is
    // emptied, so no row depends on what an earlier one did.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(useAppFolder(m_dir->path()));
        g_dbPath = m_dir->filePath(QStringLiteral("project.db"));
        m_requests.clear();
        m_secrets.clear();
        s_messages.clear();
        // The failure count is static and outlives the dialogs. Without the reset, three rows with
        // a wrong password would add up to a wait, and a later row with the right one would be
        // held back.
        CPasswordBackoff::reset();
        // Stands in for the operator: the box is recorded and answered at once, so no modal loop
        // blocks the run. The handler captures this and is taken out again in cleanup().
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            m_requests << r;
            CModalSeam::Answer a;
            // Answers with the named default button, else with Ok, even when the box has no Ok
            // button. For example, a box opened with Yes and No and no default gets Ok back.
            a.button = r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
            return a;
        });
    }

    // Runs after a failed test as well. QVERIFY and QCOMPARE return from the test early, so
    // whatever a test installed has to be undone here and not at its end.
    void cleanup()
    {
        CModalSeam::setHandler({});
        // backoffIsShared() installs a clock that reads one of its local variables by reference.
        // That variable is gone by now, so the clock must be dropped before anything asks for the
        // time again.
        CPasswordBackoff::setClock({});
        // The dialogs were locals of the test and are destroyed by now, so an object still alive
        // here was leaked. It is checked before the folder holding the database file is removed.
        QCOMPARE(CDataBaseProject::liveCount(), 0);
        for (const QString& secret : qAsConst(m_secrets)) {
            // The failure text says what happened without quoting the message, as printing it
            // would put the password into the test log.
            for (const QString& m : qAsConst(s_messages))
                QVERIFY2(!m.contains(secret), qPrintable(QStringLiteral("a password reached the debug output")));
            for (const CModalSeam::Request& r : qAsConst(m_requests))
                QVERIFY2(!r.text.contains(secret) && !r.title.contains(secret), "a password reached a message box");
        }
        g_dbPath.clear();
        g_appDir.clear();
        m_dir.reset();
    }

    void changeFieldsStartEmptyAndHidden()
    {
        CDlgChangePassword dlg;
        for (QLineEdit* f : {dlg.m_pOldPassword, dlg.m_pNewPassword, dlg.m_pSurePassword}) {
            QCOMPARE(f->echoMode(), QLineEdit::Password);
            QVERIFY(f->text().isEmpty());
        }
        QVERIFY(dlg.m_pOldPassword->isEnabled());
        QVERIFY(!dlg.m_pNewPassword->isEnabled());
        QVERIFY(!dlg.m_pSurePassword->isEnabled());
        QVERIFY(!dlg.m_pOkButton->isEnabled());
    }

    void change_data()
    {
        QTest::addColumn<bool>("hashed");  // row 1 holds a hash, else the plain value
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("sureTyped");
        QTest::addColumn<bool>("newFieldsEnabled");  // once the current password is typed
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("changes");

        const QString st = QStringLiteral("Qz7-stored");
        const QString nw = QStringLiteral("Nw4-fresh");
        // A wrong current password is found on OK only.
        QTest::newRow("wrong old, hash") << true << st << "Qz7-wrong" << nw << nw << true << true << false;
        QTest::newRow("wrong old, plain") << false << st << "Qz7-wrong" << nw << nw << true << true << false;
        QTest::newRow("old is a prefix") << true << st << "Qz7-stor" << nw << nw << true << true << false;
        // With a password stored, an empty current password leaves the two new fields locked, so
        // OK stays off although both of them hold the same text.
        QTest::newRow("empty old") << true << st << "" << nw << nw << false << false << false;
        // The two texts differ in the case of one letter, so a comparison that ignores case would
        // let this row through.
        QTest::newRow("mismatch") << true << st << st << nw << "Nw4-freSh" << true << false << false;
        QTest::newRow("confirmation empty") << true << st << st << nw << "" << true << false << false;
        QTest::newRow("empty new") << true << st << st << "" << "" << true << false << false;
        QTest::newRow("success, hash") << true << st << st << nw << nw << true << true << true;
        QTest::newRow("success, plain once") << false << st << st << nw << nw << true << true << true;
        // Letters outside ASCII have to survive typing, hashing and the later verify unchanged; a
        // conversion to Latin-1 on the way would lose the two Chinese characters.
        QTest::newRow("success, unicode") << true << st << st << "密码-Ünï" << "密码-Ünï" << true << true << true;
    }

    void change()
    {
        QFETCH(bool, hashed);
        QFETCH(QString, stored);
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, sureTyped);
        QFETCH(bool, newFieldsEnabled);
        QFETCH(bool, okEnabled);
        QFETCH(bool, changes);
        const QString other = QStringLiteral("Rw2-other");
        keepSecret({stored, oldTyped, newTyped, sureTyped, other});

        // Three rows: the one read, a plain one and a hashed one.
        QVERIFY(setRows({hashed ? CUnlockPassword::hash(stored) : stored, other, CUnlockPassword::hash(other)}));
        // Taken after the rows are written, as a hash made a second time need not be the same
        // text. A refused change is proven by comparing the stored strings themselves, not by
        // verifying a password.
        const QStringList before = rows();

        CDlgChangePassword dlg;
        dlg.show();
        dlg.m_pOldPassword->setText(oldTyped);
        if (oldTyped.isEmpty())
            dlg.sl_checkOldPassword();  // an unchanged text emits nothing
        QCOMPARE(dlg.m_pNewPassword->isEnabled(), newFieldsEnabled);
        QCOMPARE(dlg.m_pSurePassword->isEnabled(), newFieldsEnabled);
        // setText() works on a disabled field too. For the row with an empty current password the
        // new fields are therefore filled although locked, and OK must still stay off.
        dlg.m_pNewPassword->setText(newTyped);
        dlg.m_pSurePassword->setText(sureTyped);
        // Called directly because the row with two empty new passwords changes no text and so
        // sends no signal. The other rows merely repeat the check with the same result.
        dlg.sl_checkNewPassword();
        QCOMPARE(dlg.m_pOkButton->isEnabled(), okEnabled);
        const bool equal = newTyped == sureTyped;
        // The colour depends on equality alone, not on whether OK is allowed. Two empty fields
        // count as equal and give #FFF with OK off, while a new password with an empty
        // confirmation gives #C00.
        const QString look = equal ? QStringLiteral("background:#FFF") : QStringLiteral("background:#C00");
        QCOMPARE(dlg.m_pSurePassword->styleSheet(), look);
        QVERIFY(dlg.m_pOldPassword->styleSheet().isEmpty());

        // Pressed whether enabled or not.
        dlg.sl_saveNewPassword();
        const QStringList after = rows();
        QCOMPARE(after.size(), 3);
        if (!changes) {
            QCOMPARE(after, before);
            QVERIFY(m_requests.isEmpty());
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.m_pOldPassword->text(), oldTyped);
            QCOMPARE(dlg.m_pSurePassword->text(), sureTyped);
            // Checked (and counted) only when OK could be pressed.
            const bool refused = okEnabled && oldTyped != stored;
            QCOMPARE(CPasswordBackoff::failures(), refused ? 1 : 0);
            QCOMPARE(dlg.m_pOldPassword->styleSheet(), refused ? QStringLiteral("background:#C00") : QString());
            if (refused)
                QVERIFY(!dlg.m_pOkButton->isEnabled() && !dlg.m_pNewPassword->isEnabled());
            return;
        }

        for (const QString& value : after) {
            QVERIFY(CUnlockPassword::isHashed(value));
            // Starts as true so that verify() has to clear it itself. False afterwards means the
            // new hash is already in the form the program wants and will not be rewritten at the
            // next unlock.
            bool rewrite = true;
            QVERIFY(CUnlockPassword::verify(newTyped, value, &rewrite));
            QVERIFY(!rewrite);
            // Rows 2 and 3 held another password, one plain and one hashed. After the change no
            // row may accept the former password or that other one, or an old password would live
            // on in a row.
            QVERIFY(!CUnlockPassword::verify(stored, value));
            QVERIFY(!CUnlockPassword::verify(other, value));
        }
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, CModalSeam::Information);
        QCOMPARE(m_requests[0].title, QString());
        QCOMPARE(m_requests[0].text, QStringLiteral("密码修改成功"));
        QCOMPARE(m_requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(dlg.result(), 1);
        QVERIFY(!dlg.isVisible());

        // Shown again: empty, locked fields; OK changes nothing.
        dlg.show();
        for (QLineEdit* f : {dlg.m_pOldPassword, dlg.m_pNewPassword, dlg.m_pSurePassword})
            QVERIFY(f->text().isEmpty());
        QVERIFY(!dlg.m_pNewPassword->isEnabled());
        QVERIFY(!dlg.m_pSurePassword->isEnabled());
        QVERIFY(!dlg.m_pOkButton->isEnabled());
        dlg.sl_saveNewPassword();
        QCOMPARE(rows(), after);
        QCOMPARE(m_requests.size(), 1);

        // The former password is refused now; the new one is the current one.
        const QString next = QStringLiteral("Nx9-next");
        keepSecret({next});
        dlg.m_pOldPassword->setText(stored);
        dlg.m_pNewPassword->setText(next);
        dlg.m_pSurePassword->setText(next);
        // This refusal leaves one failure on the counter. The wait begins at three, so the save
        // with the right password further down goes through without moving the clock.
        dlg.sl_saveNewPassword();
        QCOMPARE(rows(), after);
        QCOMPARE(dlg.m_pOldPassword->styleSheet(), QStringLiteral("background:#C00"));
        dlg.m_pOldPassword->setText(newTyped);
        dlg.m_pNewPassword->setText(next);
        dlg.m_pSurePassword->setText(next);
        dlg.sl_saveNewPassword();
        QVERIFY(CUnlockPassword::verify(next, rows().value(0)));
    }

    // Typing the current password checks nothing (no colour, no hash per
    // key); a wrong one is found once, on OK.
    void changeChecksOnlyOnOk()
    {
        const QString st = QStringLiteral("Ck1-stored");
        const QString wrong = QStringLiteral("Ck1-wrongly-typed");
        const QString nw = QStringLiteral("Ck1-new");
        keepSecret({st, wrong, nw});
        QVERIFY(setRows({CUnlockPassword::hash(st)}));
        const QStringList before = rows();

        CDlgChangePassword dlg;
        dlg.show();
        // Sent key by key, so the field reports a change for every character. A check tied to
        // typing would have coloured the field long before OK.
        QTest::keyClicks(dlg.m_pOldPassword, wrong);
        QCOMPARE(dlg.m_pOldPassword->text(), wrong);
        QVERIFY(dlg.m_pOldPassword->styleSheet() != QStringLiteral("background:#C00"));
        QVERIFY(dlg.m_pNewPassword->isEnabled());
        QVERIFY(dlg.m_pSurePassword->isEnabled());
        dlg.m_pNewPassword->setText(nw);
        dlg.m_pSurePassword->setText(nw);
        QVERIFY(dlg.m_pOkButton->isEnabled());

        dlg.m_pOkButton->click();
        QCOMPARE(rows(), before);
        QCOMPARE(dlg.m_pOldPassword->styleSheet(), QStringLiteral("background:#C00"));
        QVERIFY(!dlg.m_pOkButton->isEnabled());
        QVERIFY(!dlg.m_pNewPassword->isEnabled());
        QVERIFY(dlg.isVisible());

        // Typed again, right this time: stored at the first OK.
        dlg.m_pOldPassword->setText(st);
        QVERIFY(dlg.m_pOldPassword->styleSheet() != QStringLiteral("background:#C00"));
        QVERIFY(dlg.m_pOkButton->isEnabled());
        dlg.m_pOkButton->click();
        QVERIFY(CUnlockPassword::verify(nw, rows().value(0)));
        QVERIFY(!dlg.isVisible());
    }

    // One backoff for every dialog that checks a password: wrong entries in
    // the unlock dialog make the change dialog wait too, and the reverse.
    void backoffIsShared()
    {
        const QString st = QStringLiteral("Bs2-stored");
        const QString nw = QStringLiteral("Bs2-new");
        const QString wrong = QStringLiteral("Bs2-wrong");
        keepSecret({st, nw, wrong});
        QVERIFY(setRows({CUnlockPassword::hash(st)}));
        // The clock reads this variable by reference, so adding to it moves the time for the
        // backoff and the test never sleeps. It starts at 1000, goes to 2000 for the change dialog
        // and to 3000 for the unlock dialog.
        qint64 now = 1000;
        CPasswordBackoff::setClock([&now] { return now; });
        const QString waitNote = CPasswordBackoff::waitNote(1000);

        CDlgUnlockPwd unlock;
        unlock.show();
        // The free attempts are used up here. The last of the three wrong entries starts a wait of
        // 1000 ms, and as the clock stands still, the whole second remains.
        for (int i = 0; i < CPasswordBackoff::kFreeAttempts; ++i) {
            unlock.m_pPassword->setText(wrong);
            unlock.m_pOkButton->click();
        }
        QCOMPARE(CPasswordBackoff::failures(), 3);
        QCOMPARE(CPasswordBackoff::waitMs(), qint64(1000));

        CDlgChangePassword change;
        change.show();
        // Typed afresh each time, as the operator would after a refusal.
        auto fill = [&](const QString& old) {
            // Emptied first because setText() with the text already in the field sends no signal.
            // The loop below fills in the same wrong password three times, and without a change
            // the OK button locked by the refusal would stay locked.
            change.m_pOldPassword->clear();
            change.m_pOldPassword->setText(old);
            change.m_pNewPassword->setText(nw);
            change.m_pSurePassword->setText(nw);
            QVERIFY(change.m_pOkButton->isEnabled());
        };
        // Even the right current password waits; nothing is checked or counted.
        fill(st);
        // Drops the wrong-password boxes of the unlock dialog, so index 0 below is the first box
        // of the change dialog.
        m_requests.clear();
        change.m_pOkButton->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].text, waitNote);
        QVERIFY(CUnlockPassword::verify(st, rows().value(0)));
        QCOMPARE(CPasswordBackoff::failures(), 3);
        QVERIFY(change.m_pOldPassword->styleSheet().isEmpty());
        // Exactly the length of the wait, so the end of the wait already counts as over. The
        // fields were left alone by the waiting note, and the same OK now works without typing
        // again.
        now += 1000;
        change.m_pOkButton->click();
        QVERIFY(CUnlockPassword::verify(nw, rows().value(0)));
        // A right password empties the shared counter. That is why the three wrong entries below
        // lead to the first wait of 1000 ms again, with the same note, and not to a longer one.
        QCOMPARE(CPasswordBackoff::failures(), 0);

        // The reverse: wrong current passwords make the unlock dialog wait.
        change.show();
        for (int i = 0; i < CPasswordBackoff::kFreeAttempts; ++i) {
            fill(wrong);
            change.m_pOkButton->click();
        }
        QCOMPARE(CPasswordBackoff::failures(), 3);
        m_requests.clear();
        // The unlock dialog has been open since the start and saw none of the failures counted
        // since. It must ask the shared counter when OK is pressed, not remember a state of its
        // own.
        unlock.m_pPassword->setText(nw);
        unlock.m_pOkButton->click();
        QVERIFY(unlock.isVisible());
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].text, waitNote);
        now += 1000;
        unlock.m_pOkButton->click();
        QVERIFY(!unlock.isVisible());
    }

    // The current password is checked again when OK is pressed, so a stored
    // value changed meanwhile is not overwritten.
    void changeRechecksOldOnSave()
    {
        const QString first = QStringLiteral("Fa1-first");
        const QString second = QStringLiteral("Sb2-second");
        const QString nw = QStringLiteral("Nc3-new");
        keepSecret({first, second, nw});
        QVERIFY(setRows({CUnlockPassword::hash(first)}));

        CDlgChangePassword dlg;
        dlg.m_pOldPassword->setText(first);
        dlg.m_pNewPassword->setText(nw);
        dlg.m_pSurePassword->setText(nw);
        // OK is already on here, before the stored password is swapped below. Being enabled says
        // nothing about the current password being right, so the save has to read the row anew.
        QVERIFY(dlg.m_pOkButton->isEnabled());

        QVERIFY(setRows({CUnlockPassword::hash(second)}));
        const QStringList before = rows();
        dlg.sl_saveNewPassword();
        QCOMPARE(rows(), before);
        QVERIFY(m_requests.isEmpty());
        QVERIFY(!dlg.m_pOkButton->isEnabled());
        QCOMPARE(dlg.m_pOldPassword->styleSheet(), QStringLiteral("background:#C00"));
    }

    // The failure is told in the interface's language.
    void changeFailureIsReported_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("language");
        for (const char* language : {"english", "chinese"}) {
            QTest::newRow(qPrintable(QStringLiteral("every row refused, %1").arg(language))) << QString() << language;
            // The condition lets rows 1 and 2 be updated and refuses row 3. The table must still
            // be unchanged afterwards, so the updates have to be one unit that is undone as a
            // whole; the row without a condition fails on whichever update comes first.
            QTest::newRow(qPrintable(QStringLiteral("last row refused, %1").arg(language)))
                << QStringLiteral("WHEN OLD.cup_ID = 3") << language;
        }
    }

    void changeFailureIsReported()
    {
        QFETCH(QString, when);
        QFETCH(QString, language);
        const QString shownLanguage = g_language;
        g_language = language;
        // QVERIFY and QCOMPARE leave the function on failure, so the language is put back by the
        // guard and not by a last line. Otherwise one failed row would switch the language for the
        // tests after it.
        const auto restore = qScopeGuard([&shownLanguage] { g_language = shownLanguage; });
        const QString st = QStringLiteral("Fd5-stored");
        const QString nw = QStringLiteral("Ne6-new");
        keepSecret({st, nw});
        QVERIFY(setRows({CUnlockPassword::hash(st), QStringLiteral("Fd5-row2"), QStringLiteral("Fd5-row3")}));
        keepSecret({QStringLiteral("Fd5-row2"), QStringLiteral("Fd5-row3")});
        // Installed after the rows are in place. In SQLite, RAISE(ABORT) undoes the current
        // statement but leaves an open transaction standing, so keeping the earlier rows unchanged
        // is up to the code that saves. Reading and inserting are not touched by the trigger.
        QVERIFY(execPlain(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CUnlockPassword %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(when)));
        const QStringList before = rows();

        CDlgChangePassword dlg;
        dlg.show();
        dlg.m_pOldPassword->setText(st);
        dlg.m_pNewPassword->setText(nw);
        dlg.m_pSurePassword->setText(nw);
        QVERIFY(dlg.m_pOkButton->isEnabled());
        dlg.sl_saveNewPassword();

        QCOMPARE(rows(), before);
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, CModalSeam::Warning);
        QCOMPARE(m_requests[0].title, uiText(QStringLiteral("/msg_change_password")));
        QVERIFY(!m_requests[0].title.isEmpty());
        const QString failed = uiText(QStringLiteral("/msg_password_not_changed"));
        QVERIFY(!failed.isEmpty());
        // Just the beginning is compared, so detail may follow the sentence. What follows is still
        // covered by the language check below.
        QVERIFY2(m_requests[0].text.startsWith(failed), qPrintable(m_requests[0].text));
        // Not a word of the other language.
        const bool chinese = std::any_of(m_requests[0].text.cbegin(), m_requests[0].text.cend(),
                                         [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
        QCOMPARE(chinese, language == QLatin1String("chinese"));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != 1);
        QCOMPARE(dlg.m_pOldPassword->text(), st);
        QCOMPARE(dlg.m_pSurePassword->text(), nw);
    }

    // Without a password row (no settings file gave a default) the empty
    // current password passes and the new one is stored as row 1.
    void changeWithoutRowStoresRowOne()
    {
        const QString nw = QStringLiteral("Ng7-new");
        keepSecret({nw});
        // remove() is false when there is no such file, so this also proves that the folder had
        // its settings file and that the empty state below is brought about by taking it away.
        QVERIFY(QFile::remove(QDir(g_appDir).filePath(QStringLiteral("velmora.ini"))));
        QVERIFY(setRows({}));
        QVERIFY(rows().isEmpty());

        CDlgChangePassword dlg;
        // The field is empty from the start and sends no signal, so the slot is called by hand.
        // Compare the "empty old" row of change(): there a password is stored and the same empty
        // entry leaves the new fields locked.
        dlg.sl_checkOldPassword();
        QVERIFY(dlg.m_pNewPassword->isEnabled());
        dlg.m_pNewPassword->setText(nw);
        dlg.m_pSurePassword->setText(nw);
        dlg.sl_saveNewPassword();

        const QStringList after = rows();
        QCOMPARE(after.size(), 1);
        QVERIFY(CUnlockPassword::verify(nw, after[0]));
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].text, QStringLiteral("密码修改成功"));
    }

    void unlock_data()
    {
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<bool>("refused");  // the wrong-password box is shown

        const QString st = QStringLiteral("Uh8-stored");
        QTest::newRow("empty field") << true << st << "" << false << false;
        QTest::newRow("wrong, hash") << true << st << "Uh8-wrong" << false << true;
        QTest::newRow("wrong, plain") << false << st << "Uh8-wrong" << false << true;
        // The typed text begins with the stored one. A comparison that stops at the end of the
        // stored value would unlock here.
        QTest::newRow("longer, plain") << false << st << "Uh8-stored!" << false << true;
        QTest::newRow("right, hash") << true << st << st << true << false;
        QTest::newRow("right, plain once") << false << st << st << true << false;
    }

    void unlock()
    {
        QFETCH(bool, hashed);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        QFETCH(bool, refused);
        keepSecret({stored, typed});
        QVERIFY(setRows({hashed ? CUnlockPassword::hash(stored) : stored}));
        const QStringList before = rows();

        CDlgUnlockPwd dlg;
        QCOMPARE(dlg.m_pPassword->echoMode(), QLineEdit::Password);
        QVERIFY(dlg.m_pPassword->text().isEmpty());
        dlg.show();
        dlg.m_pPassword->setText(typed);
        dlg.m_pOkButton->click();

        QCOMPARE(!dlg.isVisible(), unlocks);
        QCOMPARE(m_requests.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(m_requests[0].title, uiText(QStringLiteral("/unlock_note")));
            QCOMPARE(m_requests[0].text, uiText(QStringLiteral("/password_is_error")));
        }

        const QStringList after = rows();
        QCOMPARE(after.size(), 1);
        // A hash and a refused entry both leave the row exactly as it was. Just a plain value that
        // was typed correctly goes on to the rewrite checks below.
        if (!unlocks || hashed) {
            QCOMPARE(after, before);
            return;
        }
        // A plain value is rewritten as a hash, which unlocks from then on.
        QVERIFY(CUnlockPassword::isHashed(after[0]));
        QVERIFY(CUnlockPassword::verify(stored, after[0]));
        CDlgUnlockPwd again;
        again.show();
        again.m_pPassword->setText(stored);
        again.sl_okClicked();
        QVERIFY(!again.isVisible());
        QCOMPARE(rows(), after);
    }

    // The unlock dialog left after typing (Tab to Cancel and Return, or the
    // close button) is empty when shown again.
    void unlockFieldEmptyWhenShownAgain()
    {
        const QString st = QStringLiteral("Ue9-stored");
        keepSecret({st});
        QVERIFY(setRows({CUnlockPassword::hash(st)}));
        CDlgUnlockPwd dlg;
        for (const bool closeButton : {false, true}) {
            dlg.show();
            // The offscreen platform keeps its focus window through a hide.
            if (!QApplication::activeWindow())
                QApplication::setActiveWindow(&dlg);
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QCOMPARE(QApplication::focusWidget(), dlg.m_pPassword);
            QTest::keyClicks(dlg.m_pPassword, st);
            if (closeButton) {
                // Sent to the dialog directly, so it goes through the same close handling as the
                // button in the title bar. hide() would skip that handling.
                QCloseEvent close;
                QCoreApplication::sendEvent(&dlg, &close);
            } else {
                // Cancel is two Tab steps after the field, with OK in between. The comparison
                // below pins this order, so a widget added between them shows up here and not as a
                // puzzling result of the Return.
                QTest::keyClick(dlg.m_pPassword, Qt::Key_Tab);
                QTest::keyClick(dlg.m_pPassword, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), dlg.m_pCancelButton);
                QTest::keyClick(dlg.m_pCancelButton, Qt::Key_Return);
            }
            QVERIFY(!dlg.isVisible());
            dlg.show();
            // Read after the second show() on purpose: the field may be emptied on leaving or on
            // showing, as long as the operator never sees the old text.
            QVERIFY(dlg.m_pPassword->text().isEmpty());
            dlg.hide();
        }
        // Both rounds typed the right password but never pressed OK, so nothing was checked and
        // nothing counted.
        QVERIFY(CPasswordBackoff::failures() == 0);
    }

    // A wrong password, typed and confirmed with the keys: the field turns
    // red (the change dialog) or the wrong-password box is shown (the unlock
    // dialog), and the field takes the focus back with its text selected, so
    // the next keys replace it, Return cancels nothing, and the right
    // password then goes through.
    void wrongPasswordTakesTheFocus_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("change password") << true;
        QTest::newRow("unlock") << false;
    }

    void wrongPasswordTakesTheFocus()
    {
        QFETCH(bool, change);
        const QString st = QStringLiteral("Wf1-stored");
        const QString wrong = QStringLiteral("Wf1-wrong");
        const QString nw = QStringLiteral("Wf1-new");
        keepSecret({st, wrong, nw});
        QVERIFY(setRows({CUnlockPassword::hash(st)}));

        std::unique_ptr<QDialog> dlg;
        QLineEdit* field = nullptr;
        if (change) {
            auto* d = new CDlgChangePassword;
            // The field belongs to the dialog, and the unique_ptr owns the dialog. The pointer
            // stays good until the end of the test, also after the dialog has closed.
            field = d->m_pOldPassword;
            dlg.reset(d);
        } else {
            auto* d = new CDlgUnlockPwd;
            field = d->m_pPassword;
            dlg.reset(d);
        }
        dlg->show();
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QCOMPARE(QApplication::focusWidget(), field);
        // Both helpers look up the focus widget at each call, so the keys go where a real keyboard
        // would send them. A dialog that loses or misplaces the focus therefore fails the steps
        // that follow.
        const auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        // The current password, then (change) the new one twice, Tab to OK, Space.
        const auto enter = [&](const QString& password) {
            type(password);
            if (change) {
                for (int i = 0; i < 2; ++i) {
                    press(Qt::Key_Tab);
                    type(nw);
                }
            }
            press(Qt::Key_Tab);
            // A disabled button is skipped by Tab, so landing on a push button after the last
            // field also shows that a button can be reached there. Space then presses whichever
            // button has the focus, independent of a default key.
            QCOMPARE(QApplication::focusWidget()->metaObject()->className(), "QPushButton");
            press(Qt::Key_Space);
        };

        enter(wrong);
        QCOMPARE(CPasswordBackoff::failures(), 1);
        // The change dialog reports a wrong password by colour alone, with no box; the unlock
        // dialog shows one box, which the handler answers at once. Both count one failure.
        QCOMPARE(m_requests.size(), change ? 0 : 1);
        if (change)
            QCOMPARE(field->styleSheet(), QStringLiteral("background:#C00"));
        QVERIFY(dlg->isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), wrong);

        // Neither dialog has a default key, so Return in the field must press nothing. The
        // selection has to survive it, or the next keys would be added to the wrong password.
        press(Qt::Key_Return);
        QVERIFY2(dlg->isVisible(), "Return closed the dialog");
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), wrong);

        // Typed over the selection, the right password goes through.
        enter(st);
        QCOMPARE(field->text(), QString());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(CPasswordBackoff::failures(), 0);
        if (change)
            QVERIFY(CUnlockPassword::verify(nw, rows().value(0)));
    }

    void about_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("plain model") << "KORVA-NEX3232";
        QTest::newRow("model with tags") << "<b>KORVA</b><br><img src=x>";
    }

    void about()
    {
        QFETCH(QString, model);
        // Set before the dialog is built, because the constructor fills the labels from it, and
        // emptied right after, so the value cannot leak into a later test when a check below
        // fails.
        g_machineType = model;
        CDlgAbout dlg;
        g_machineType.clear();

        QVERIFY(dlg.m_pGroupBox);
        QCOMPARE(dlg.m_pGroupBox->title(), uiText(QStringLiteral("/about_dialog")));
        const QList<QLabel*> labels = labelsInOrder(dlg.m_pGroupBox);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), model);
        QCOMPARE(labels[1]->text(), QStringLiteral("V2.6.627"));
        // With automatic format detection the model containing tags would be shown as rich text.
        // Plain text shows the tags as they are written.
        for (QLabel* label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(dlg.findChildren<QLabel*>().size(), 2);
    }

    void feedback_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "" << "text::\"\"";
        QTest::newRow("words") << "No picture on 3" << "text::\"No picture on 3\"";
        // Quotes and line breaks arrive escaped, so one submission stays one line of output and
        // the end of the text can be told from a quote inside it.
        QTest::newRow("quote and break") << "a \"b\"\nc" << "text::\"a \\\"b\\\"\\nc\"";
    }

    void feedback()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        CDlgFeedBack dlg;
        dlg.m_pTextEdit->setPlainText(text);
        // Building the dialog may have written messages of its own. Emptied here, the list must
        // hold exactly the one line of the click.
        s_messages.clear();
        dlg.m_pSubmitButton->click();
        QCOMPARE(s_messages, QStringList{line});
        QCOMPARE(dlg.m_pTextEdit->toPlainText(), text);
        QVERIFY(m_requests.isEmpty());
    }
    // A naming dialog opens ready for typing: the keys go into the name
    // field, and Return takes the name (it never lands on Cancel). Escape
    // takes nothing; Tab moves on to OK, and Return there takes the name; an
    // empty name is not taken.
    // The windows of the program with keys (a row's name starts with its class).
    static QList<QPair<QString, KeysRow>> keysTable()
    {
        // Building the table creates no window; it merely stores functions.
        // keysTableListsEveryDialog() can thus use the names alone, and the data function can run
        // without a dialog being alive.
        QList<QPair<QString, KeysRow>> rows;
        const auto none = [](QWidget*) -> QPushButton* { return nullptr; };
        const auto noKeys = [](QWidget*) { return QList<QPushButton*>(); };
        // The casts are unchecked. They hold because a row's accessors are called with the window
        // that the same row's make has just built.
        const auto naming = [](QWidget* w) { return static_cast<CNamingDialog*>(w)->m_pOkButton; };
        const auto namingCancel = [](QWidget* w) {
            return QList<QPushButton*>{static_cast<CNamingDialog*>(w)->m_pCancelButton};
        };
        const auto cardOk = [](QWidget* w) {
            auto* d = static_cast<CCardPortDialog*>(w);
            return QList<QPushButton*>{d->m_pOkButton, d->m_pCancelButton};
        };
        // The mode is set inside the returned function, just before the dialog is built. Set while
        // the table is filled, it would be left at 3 by the last of the three rows, and all of
        // them would open in that mode.
        const auto toolBox = [](int mode) {
            return [mode] {
                g_outPutMgr->m_nToolBoxMode = mode;
                return static_cast<QWidget*>(new CDlgScrToolBox);
            };
        };
        const auto toolBoxCancel = [](QWidget* w) {
            return QList<QPushButton*>{static_cast<CDlgScrToolBox*>(w)->m_pCancelButton};
        };
        const auto add = [&rows](const char* name, KeysRow row) { rows.append({QString::fromLatin1(name), row}); };

        add("CDlgChangePassword", {[] { return new CDlgChangePassword; }, none, [](QWidget* w) {
                auto* d = static_cast<CDlgChangePassword*>(w);
                return QList<QPushButton*>{keyWithText(d, uiText("/cancel_password"))};
            }});
        add("CDlgUnlockPwd", {[] { return new CDlgUnlockPwd; }, none, [](QWidget* w) {
                return QList<QPushButton*>{static_cast<CDlgUnlockPwd*>(w)->m_pCancelButton};
            }});
        add("CDlgAbout", {[] { return new CDlgAbout; }, none, noKeys});
        add("CDlgFeedBack", {[] { return new CDlgFeedBack; }, none, noKeys});
        add("CDlgCombineRname", {[] { return new CDlgCombineRname; }, naming, namingCancel});
        add("CDlgChangoverRname", {[] { return new CDlgChangoverRname; }, naming, namingCancel});
        add("CDlgSavePortMessageBox", {[] { return new CDlgSavePortMessageBox; },
                                       [](QWidget* w) { return static_cast<CDlgSavePortMessageBox*>(w)->m_pOkButton; },
                                       [](QWidget* w) {
                                           return QList<QPushButton*>{
                                               static_cast<CDlgSavePortMessageBox*>(w)->m_pCancelButton};
                                       }});
        add("CMessageBox", {[] {
                                auto* d = new CMessageBox(CMessageBox::KindGroup);
                                d->setMode(CMessageBox::ModeNew);
                                return d;
                            },
                            [](QWidget* w) { return static_cast<CMessageBox*>(w)->m_btnOk; },
                            [](QWidget* w) { return QList<QPushButton*>{static_cast<CMessageBox*>(w)->m_btnCancel}; }});
        add("CDlgSetColor", {[] { return new CDlgSetColor; },
                             [](QWidget* w) { return static_cast<CDlgSetColor*>(w)->m_pSureButton; },
                             [](QWidget* w) { return QList<QPushButton*>{static_cast<CDlgSetColor*>(w)->m_pCancelButton}; }});
        add("CDlgLinkage", {[] { return new CDlgLinkage; }, none, [](QWidget* w) {
                return QList<QPushButton*>{static_cast<CDlgLinkage*>(w)->m_pCancelButton};
            }});
        // Three rows for one class, one for each mode, as the mode decides how the box is set up.
        // The part after the comma tells the rows apart and is cut off when the class names are
        // compared with the headers.
        add("CDlgScrToolBox, name", {toolBox(1), none, toolBoxCancel});
        add("CDlgScrToolBox, rows and columns", {toolBox(2), none, toolBoxCancel});
        add("CDlgScrToolBox, port", {toolBox(3), none, toolBoxCancel});
        add("CDlgSetText", {[] { return new CDlgSetText(nullptr, QStringLiteral("Name")); }, none, noKeys});
        add("CDlgSetInputAttribute",
            {[] { return new CDlgSetInputAttribute(QStringList{"In 1"}, QList<int>{1}, 1); }, none, cardOk});
        add("CDlgSetOutputAttribute", {[] { return new CDlgSetOutputAttribute(1); }, none, cardOk});
        add("CDlgSetOutput", {[] { return new CDlgSetOutput; }, none, [](QWidget* w) {
                auto* d = static_cast<CDlgSetOutput*>(w);
                return QList<QPushButton*>{d->m_pOkButton, d->m_pCancelButton};
            }});
        add("CDlgScrSetting", {[] { return new CDlgScrSetting(nullptr); }, none, [](QWidget* w) {
                return QList<QPushButton*>{keyWithText(w, QStringLiteral("确  认")),
                                           keyWithText(w, QStringLiteral("退  出"))};
            }});
        add("CDlgCorrespondenceTable", {[] { return new CDlgCorrespondenceTable; }, none, noKeys});
        add("CDlgDebugTool", {[] { return new CDlgDebugTool; }, none, noKeys});
        add("CDlgKeyboard", {[] { return new CDlgKeyboard; },
                             [](QWidget* w) { return static_cast<CDlgKeyboard*>(w)->m_pEnterBtn; }, noKeys});
        add("CDlgNetControlSet", {[] { return new CDlgNetControlSet; }, none, [](QWidget* w) {
                return QList<QPushButton*>{static_cast<CDlgNetControlSet*>(w)->m_pCancelButton};
            }});
        add("CDlgSerialControlSet", {[] { return new CDlgSerialControlSet; }, none, [](QWidget* w) {
                return QList<QPushButton*>{static_cast<CDlgSerialControlSet*>(w)->m_pCancelButton};
            }});
        add("CDlgStartSet", {[] { return new CDlgStartSet; },
                             [](QWidget* w) { return static_cast<CDlgStartSet*>(w)->m_pOkButton; },
                             [](QWidget* w) { return QList<QPushButton*>{static_cast<CDlgStartSet*>(w)->m_pExitButton}; }});
        return rows;
    }

    // Every window of the program with keys: no key is an auto-default one,
    // only the listed one is the default; Return (and Enter) on a focused
    // closing key presses that key, anywhere else it presses the default key
    // when there is one and it is enabled, else nothing.
    void keysOfEveryDialog_data()
    {
        QTest::addColumn<KeysRow>("row");
        for (const auto& row : keysTable())
            QTest::newRow(qPrintable(row.first)) << row.second;
    }

    void keysOfEveryDialog()
    {
        QFETCH(KeysRow, row);
        g_nPorts = 32;
        std::unique_ptr<QWidget> window(row.make());
        QPushButton* defaultKey = row.defaultKey(window.get());
        const QList<QPushButton*> closing = row.closingKeys(window.get());
        // Catches a key looked up by its text that was not found. A null in the list would
        // otherwise match no target and quietly turn a closing key into an ordinary one.
        for (QPushButton* key : closing)
            QVERIFY(key);
        const QList<QPushButton*> keys = window->findChildren<QPushButton*>();
        QStringList pressed;
        for (QPushButton* key : keys) {
            QVERIFY2(!key->autoDefault(), qPrintable(key->text()));
            QCOMPARE(key->isDefault(), key == defaultKey);
            // Only which key Return presses is measured here: the keys do
            // nothing else.
            QObject::disconnect(key, &QAbstractButton::clicked, nullptr, nullptr);
            connect(key, &QAbstractButton::clicked, this, [&pressed, key] { pressed << key->text(); });
        }

        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Collected after show(), when the dialog has its final set of visible and enabled
        // widgets. The check below allows an empty list just for a window without any push button.
        const QList<QWidget*> targets = returnTargets(window.get());
        QVERIFY(!targets.isEmpty() || keys.isEmpty());
        for (QWidget* target : targets) {
            for (const bool enter : {false, true}) {
                target->setFocus(Qt::TabFocusReason);
                // May differ from the target, because a widget can pass its focus on to a part of
                // itself. The key is sent to the one that really has the focus, while the
                // expectation goes by the target.
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus);
                pressed.clear();
                if (enter)
                    QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
                else
                    QTest::keyClick(focus, Qt::Key_Return);
                // Example with a naming dialog: from the name field the list is the OK text, from
                // Cancel it is the Cancel text. In the about box it stays empty. As whole lists
                // are compared, a key pressed twice fails too.
                QStringList expected;
                if (auto* key = qobject_cast<QPushButton*>(target); key && closing.contains(key))
                    expected << key->text();
                else if (defaultKey && defaultKey->isEnabled())
                    expected << defaultKey->text();
                QVERIFY2(pressed == expected, qPrintable(QStringLiteral("%1 on %2 %3 pressed [%4]")
                                                             .arg(enter ? "Enter" : "Return",
                                                                  target->metaObject()->className(),
                                                                  target->objectName().isEmpty()
                                                                      ? QString()
                                                                      : target->objectName(),
                                                                  pressed.join(", "))));
                QVERIFY(window->isVisible());
            }
        }
    }

    // The program's message boxes (shown through CModalSeam): Return presses
    // the default answer where one is named; where none is, only a focused
    // No takes Return, and the box stays open otherwise; a box of one button
    // closes on Return.
    void keysOfMessageBoxes_data()
    {
        QTest::addColumn<int>("kind");  // CModalSeam::Kind
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("focus");   // the button given the focus; NoButton: as opened
        QTest::addColumn<int>("answer");  // NoButton: Return leaves the box open
        const int yes = QMessageBox::Yes, no = QMessageBox::No, none = QMessageBox::NoButton;
        const int q = CModalSeam::Question;
        QTest::newRow("delete question, as opened") << q << (yes | no) << none << none << none;
        QTest::newRow("delete question, Yes focused") << q << (yes | no) << none << yes << none;
        QTest::newRow("delete question, No focused") << q << (yes | no) << none << no << no;
        QTest::newRow("wrong-password warning") << int(CModalSeam::Warning) << (yes | no) << none << none << none;
        QTest::newRow("Yes the default") << q << (yes | no) << yes << none << yes;
        QTest::newRow("Yes the default, No focused") << q << (yes | no) << yes << no << no;
        QTest::newRow("No the default") << q << (yes | no) << no << none << no;
        QTest::newRow("plain, Yes the default") << int(CModalSeam::Plain) << (yes | no) << yes << none << yes;
        QTest::newRow("one button") << int(CModalSeam::Information) << int(QMessageBox::Ok) << none << none
                                    << int(QMessageBox::Ok);
    }

    void keysOfMessageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, focus);
        QFETCH(int, answer);
        // With no handler CModalSeam opens a real QMessageBox, which is what has to be measured
        // here.
        CModalSeam::setHandler({});
        bool stayed = false;
        bool seen = false;
        // Must be set up before the call that opens the box, because that call does not return
        // until the box is closed. The timer fires inside the box's own event loop and plays the
        // operator from there.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            if (!QTest::qWaitForWindowActive(box)) {
                // Closes the box so that the blocked call can return. The row then fails on its
                // answer instead of hanging the run.
                box->done(0);
                return;
            }
            if (focus != QMessageBox::NoButton)
                box->button(QMessageBox::StandardButton(focus))->setFocus(Qt::TabFocusReason);
            // A box opened without a default may have no focus widget. The key then goes to the
            // box itself, where an unwanted default button would still react to it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            if (box->isVisible()) {
                stayed = true;
                // In a box of Yes and No, Escape stands for No. Together with stayed this tells
                // the two cases apart: No with stayed set came from Escape, No without it came
                // from Return.
                QTest::keyClick(box, Qt::Key_Escape);
            }
            if (box->isVisible())
                box->done(0);
        });
        const auto type = QMessageBox::StandardButtons(buttons);
        const auto preset = QMessageBox::StandardButton(defaultButton);
        QMessageBox::StandardButton got = QMessageBox::NoButton;
        if (kind == CModalSeam::Question)
            got = CModalSeam::question(nullptr, QString(), QStringLiteral("Sure?"), type, preset);
        else if (kind == CModalSeam::Warning)
            got = CModalSeam::warning(nullptr, QString(), QStringLiteral("Wrong"), type, preset);
        else if (kind == CModalSeam::Plain)
            got = CModalSeam::plain(nullptr, QString(), QStringLiteral("Save?"), type, preset);
        else
            got = CModalSeam::information(nullptr, QString(), QStringLiteral("Done"), type, preset);
        // If the timer found no message box, nothing was pressed and the answer below would mean
        // nothing.
        QVERIFY(seen);
        if (answer == QMessageBox::NoButton) {
            QVERIFY2(stayed, "Return answered the box");
            QCOMPARE(int(got), int(QMessageBox::No));  // Escape
        } else {
            QVERIFY(!stayed);
            QCOMPARE(int(got), answer);
        }
    }

    // Every dialog class in the source is a row of the table above (or the
    // base of one), so a new dialog cannot leave Qt's default keys in place.
    void keysTableListsEveryDialog()
    {
        QStringList inTable;
        for (const auto& row : keysTable())
            inTable << row.first.section(QLatin1Char(','), 0, 0);
        // Captures the class name and its first public base. A forward declaration has no colon
        // and does not match, and a class that names its public base in second place is recorded
        // with the first one only.
        const QRegularExpression cls(QStringLiteral("class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(\\w+)"));
        QMap<QString, QString> baseOf;
        QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR), {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Generated headers and the helpers of the tests are not windows of the program and
            // would ask for rows that make no sense.
            if (path.contains(QStringLiteral("/build/")) || path.contains(QStringLiteral("/tests/")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto match = cls.globalMatch(QString::fromUtf8(file.readAll()));
            while (match.hasNext()) {
                const auto m = match.next();
                baseOf.insert(m.captured(1), m.captured(2));
            }
        }
        const auto isDialog = [&](QString name) {
            // Climbs from class to base until QDialog is met. A base that was not found in the
            // headers gives an empty name and ends the climb; the limit of ten steps ends it even
            // if two names should point at each other.
            for (int depth = 0; depth < 10 && !name.isEmpty(); ++depth) {
                if (name == QLatin1String("QDialog"))
                    return true;
                name = baseOf.value(name);
            }
            return false;
        };
        // Guards the loop below against passing for nothing: with a wrong folder or a pattern that
        // matches no class, there would be no dialog to complain about.
        QVERIFY(isDialog(QStringLiteral("CDlgSetInputAttribute")));
        for (auto i = baseOf.cbegin(); i != baseOf.cend(); ++i) {
            if (!isDialog(i.key()))
                continue;
            // A shared base such as CNamingDialog is not opened itself, so it is enough that a
            // class in the table derives directly from it. A base two levels up is not accepted
            // this way.
            const bool aBase = std::any_of(inTable.cbegin(), inTable.cend(),
                                           [&](const QString& n) { return baseOf.value(n) == i.key(); });
            QVERIFY2(inTable.contains(i.key()) || aBase, qPrintable(i.key() + " is not in the keys table"));
        }
    }

    void namingDialogsTakeTypingAndReturn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("taken");
        const QList<int> ret{Qt::Key_Return};
        const QList<int> esc{Qt::Key_Escape};
        const QList<int> tabRet{Qt::Key_Tab, Qt::Key_Return};
        const char* kinds[] = {"mode", "changeover", "partition", "input"};
        // Four kinds with three rows each, and the empty name for the first three, make 15 rows.
        // The texts in kinds must keep the order of the numbers in namingDialog().
        for (int kind = 0; kind < 4; ++kind) {
            QTest::addRow("%s, Return", kinds[kind]) << kind << "Show" << ret << true;
            QTest::addRow("%s, Escape", kinds[kind]) << kind << "Show" << esc << false;
            QTest::addRow("%s, Tab then Return", kinds[kind]) << kind << "Show" << tabRet << true;
            // The input naming dialog proposes a name.
            if (kind != 3)
                QTest::addRow("%s, Return on no name", kinds[kind]) << kind << "" << ret << false;
        }
    }

    void namingDialogsTakeTypingAndReturn()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(bool, taken);
        std::unique_ptr<QDialog> dlg = namingDialog(kind);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        if (!typed.isEmpty())
            QTest::keyClicks(QApplication::focusWidget(), typed);
        // The focus is looked up again before each key. After Tab it has moved on, so Return in
        // the two-key rows goes to the button and not to the name field.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QString name;
        if (kind == 0)
            name = static_cast<CDlgCombineRname*>(dlg.get())->m_strName;
        else if (kind == 1)
            name = static_cast<CDlgChangoverRname*>(dlg.get())->m_strName;
        else if (kind == 2)
            name = static_cast<CDlgSavePortMessageBox*>(dlg.get())->m_strName;
        else
            static_cast<CMessageBox*>(dlg.get())->result(&name, nullptr);
        if (taken) {
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            // For the input dialog this also shows that its proposed name is replaced by the
            // typing: "Show" must come back alone, not joined to the proposal.
            QCOMPARE(name, typed);
        } else {
            // The name follows the field; only an accepted dialog gives it.
            QVERIFY(dlg->result() != int(QDialog::Accepted));
        }
        // Only a Return on no name leaves the dialog open.
        QCOMPARE(dlg->isVisible(), !taken && typed.isEmpty());
    }

    // A focused key that closes without acting takes Return itself: Tab to
    // Cancel and Return closes the dialog and takes nothing, whatever the
    // fields hold.
    void returnOnAFocusedCancelTakesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::newRow("mode naming") << 0 << "Show";
        QTest::newRow("changeover naming") << 1 << "Show";
        QTest::newRow("partition naming") << 2 << "Show";
        QTest::newRow("input naming") << 3 << "Show";
        QTest::newRow("colour, a changed part") << 4 << "7";
        QTest::newRow("mode naming, no name, Enter") << 0 << "";
    }

    void returnOnAFocusedCancelTakesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        std::unique_ptr<QDialog> dlg;
        QPushButton* cancel = nullptr;
        if (kind == 4) {
            auto* colour = new CDlgSetColor(nullptr);
            dlg.reset(colour);
            cancel = colour->m_pCancelButton;
        } else {
            dlg = namingDialog(kind);
            // The base pointer gives no access to the key, so it is found by its label, and the
            // dialogs take that label from different texts. If no label matches, cancel stays null
            // and the check below stops the test.
            for (QPushButton* key : dlg->findChildren<QPushButton*>())
                if (key->text() == uiText("/cancel_mode") || key->text() == QStringLiteral("取消")
                    || key->text() == uiText("/cancel_partition") || key->text() == uiText("/cancel_input"))
                    cancel = key;
        }
        QVERIFY(cancel);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        if (!typed.isEmpty())
            QTest::keyClicks(QApplication::focusWidget(), typed);
        // Goes on with Tab until Cancel has the focus, whatever lies between. The limit of 20
        // turns a Cancel that cannot be reached into a failure instead of an endless loop.
        for (int i = 0; i < 20 && QApplication::focusWidget() != cancel; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cancel);
        // The row without a name uses Enter and the others Return, so both keys are covered
        // without doubling the rows.
        QTest::keyClick(cancel, typed.isEmpty() ? Qt::Key_Enter : Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        // Of the naming dialogs only this one hands its name out through a method that can be
        // asked after a cancel, and it must then give none, even though a name was typed.
        if (kind == 3) {
            QString name;
            static_cast<CMessageBox*>(dlg.get())->result(&name, nullptr);
            QVERIFY(name.isEmpty());
        }
    }

    // Return in a field of the colour dialog presses OK.
    void colourDialogTakesReturnInAField()
    {
        CDlgSetColor colour(nullptr);
        colour.show();
        QVERIFY(QTest::qWaitForWindowActive(&colour));
        // Focus given with the Tab reason selects the whole value, so the digits below replace it
        // instead of being added to it.
        colour.m_pGreenSpinBox->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(colour.m_pGreenSpinBox, "120");
        QTest::keyClick(colour.m_pGreenSpinBox, Qt::Key_Return);
        QVERIFY(!colour.isVisible());
        QCOMPARE(colour.result(), 1);
        // Just green was typed; red and blue keep the 50 the dialog starts with when it is given
        // no colour.
        QCOMPARE(colour.color(), QColor(50, 120, 50));
    }
};

// Creates a QApplication, which the widgets need, and runs the slots of the class. The moc file is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same unit.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
