// The switch-type bar: its tool bar on each model, the type buttons and the
// letter the next routing puts on the wire, card refresh through one link,
// the clock, and the screen lock with its stored hash, legacy plain values,
// growing waits after wrong passwords and the guard on the bar's buttons.
#include "project/CDataBaseProject.h"
#include "CDeviceSimulator.h"
#include "mainwindow/CDlgChangePassword.h"
#include "panels/CDlgCorrespondenceTable.h"
#include "panels/CDlgCutButton.h"
#include "panels/CDlgDebugTool.h"
#include "panels/CDlgKeyboard.h"
#include "project/CDlgNetControlSet.h"
#include "project/CDlgSerialControlSet.h"
#include "link/CLinks.h"
#include "link/CMacCode.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/CPasswordBackoff.h"
#include "link/CSerialClient.h"
#include "link/CSerialPort.h"
#include "link/CTcpClient.h"
#include "panels/CTimerRun.h"
#include "project/CUnlockPassword.h"
#include "project/MyIpAddrEdit.h"
#include "TestSupport.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPointer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

const QString kDefaultPassword = QStringLiteral("907382");

// --- debug output ---

QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_log << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// --- scripted modal questions ---

struct TextAnswer
{
    bool ok;
    QString text;
};

struct Modals
{
    QList<CModalSeam::Request> asked;
    QList<TextAnswer> texts;  // answers to the password question, in order
    std::function<void(const CModalSeam::Request&)> onAsk;

    int count(CModalSeam::Kind kind) const
    {
        int n = 0;
        for (const auto& r : asked)
            n += r.kind == kind ? 1 : 0;
        return n;
    }
};
Modals g_modals;

CModalSeam::Answer answer(const CModalSeam::Request& r)
{
    g_modals.asked << r;
    if (g_modals.onAsk)
        g_modals.onAsk(r);
    CModalSeam::Answer a;
    if (r.kind == CModalSeam::Text) {
        if (g_modals.texts.isEmpty()) {
            qWarning("Unexpected password question");
            return a;  // cancelled
        }
        const TextAnswer t = g_modals.texts.takeFirst();
        a.ok = t.ok;
        a.text = t.text;
        return a;
    }
    a.button = r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    return a;
}

// --- the real dialogs, answered as an operator would ---

// While it lives, every modal question is the real Qt dialog: a text
// question gets the next of `typed` typed into its field key by key and
// Return (Escape when none is left); a message box has its text noted and
// Return pressed.
struct Operator
{
    QStringList typed;
    QStringList messages;
    QList<int> fieldLengths;  // the maxLength of each text question's field
    QTimer timer;

    Operator()
    {
        CModalSeam::setHandler({});
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text() + box->informativeText();
                QTest::keyClick(box, Qt::Key_Return);
            } else if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
                auto* field = dialog->findChild<QLineEdit*>();
                fieldLengths << (field ? field->maxLength() : -1);
                if (!field || typed.isEmpty()) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    return;
                }
                for (const QChar c : typed.takeFirst())
                    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::keyClick(field, Qt::Key_Return);
            }
        });
        timer.start(5);
    }
    ~Operator() { CModalSeam::setHandler(answer); }
};

// While it lives, every modal question is the real Qt dialog, answered by
// keys: each dialog in turn takes the next script, whose entries are typed
// into the focused widget, or pressed when named as a key ("<Return>",
// "<Enter>", "<Escape>", "<Tab>"; "<Tab to Cancel>" presses Tab until the
// dialog's Cancel has the focus). A dialog without a script gets Escape.
struct KeyOperator
{
    QList<QStringList> scripts;
    QStringList seen;        // "text" for a text question, else the box's text
    QList<bool> fieldFirst;  // a text question opened with its field focused
    QPointer<QWidget> handled;
    QTimer timer;

    explicit KeyOperator(const QList<QStringList>& s) : scripts(s)
    {
        CModalSeam::setHandler({});
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Keys go where an operator's would once the dialog is active.
            if (!modal || modal == handled || !modal->isActiveWindow())
                return;
            handled = modal;
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            if (dialog) {
                seen << QStringLiteral("text");
                fieldFirst << (QApplication::focusWidget() == dialog->findChild<QLineEdit*>());
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << box->text();
            } else {
                seen << QStringLiteral("other");
            }
            const QStringList script = scripts.isEmpty() ? QStringList{"<Escape>"} : scripts.takeFirst();
            for (const QString& step : script) {
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
                if (step == QLatin1String("<Tab to Cancel>")) {
                    auto* buttons = modal->findChild<QDialogButtonBox*>();
                    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
                    for (int i = 0; cancel && i < 5 && QApplication::focusWidget() != cancel; ++i)
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                } else if (step == QLatin1String("<Return>")) {
                    QTest::keyClick(focus, Qt::Key_Return);
                } else if (step == QLatin1String("<Enter>")) {
                    QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
                } else if (step == QLatin1String("<Escape>")) {
                    QTest::keyClick(focus, Qt::Key_Escape);
                } else if (step == QLatin1String("<Tab>")) {
                    QTest::keyClick(focus, Qt::Key_Tab);
                } else {
                    for (const QChar c : step)
                        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
            }
        });
        timer.start(5);
    }
    ~KeyOperator() { CModalSeam::setHandler(answer); }
};

// --- looks ---

enum Look { DefaultLook, HighlightLook, NormalLook, OtherLook };

Look lookOf(const QPushButton* button)
{
    if (!button->testAttribute(Qt::WA_SetPalette))
        return DefaultLook;
    const QPalette& p = button->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (p.color(g, QPalette::Button) != p.color(QPalette::Active, QPalette::Button)
            || p.color(g, QPalette::ButtonText) != p.color(QPalette::Active, QPalette::ButtonText))
            return OtherLook;
    }
    const QColor button_ = p.color(QPalette::Active, QPalette::Button);
    const QColor text = p.color(QPalette::Active, QPalette::ButtonText);
    if (button_ == QColor(0, 0, 255) && text == QColor(0, 0, 255))
        return HighlightLook;
    if (button_ == QColor(255, 255, 255) && text == QColor(0, 0, 0))
        return NormalLook;
    return OtherLook;
}

// The type buttons, in switch-type order 1 to 8.
QList<QPushButton*> typeButtons(const CDlgCutButton& bar)
{
    return {bar.m_pAuVideoBtn, bar.m_pVideoBtn, bar.m_pAudioBtn,       bar.m_pCOMBtn,
            bar.m_pInfraredBtn, bar.m_pRevCOMBtn, bar.m_pRevInfraredBtn, bar.m_pAllBtn};
}

QPushButton* typeButton(const CDlgCutButton& bar, int type)
{
    return typeButtons(bar).value(type - 1);
}

// The widgets on the bar's tool bar, left to right.
QList<QWidget*> toolBarWidgets(const CDlgCutButton& bar)
{
    QList<QWidget*> widgets;
    for (QAction* action : bar.m_pToolBar2->actions())
        widgets << bar.m_pToolBar2->widgetForAction(action);
    return widgets;
}

// Enabled state and look of every button, and the stored type.
QString barState(const CDlgCutButton& bar)
{
    QStringList parts;
    QList<QPushButton*> buttons = typeButtons(bar);
    buttons << bar.m_pRefreshBtn << bar.m_pLockBtn;
    for (QPushButton* b : qAsConst(buttons))
        parts << QStringLiteral("%1%2").arg(b->isEnabled() ? 'e' : 'd').arg(int(lookOf(b)));
    parts << QString::number(g_outPutMgr->m_nSwitchType) << bar.m_pLockBtn->text();
    return parts.join(' ');
}

} // namespace

Q_DECLARE_METATYPE(QList<QStringList>)

class TestButtonBar : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_passwords;  // every password a test typed or stored

    // Replaces cup_pwd in every row.
    static void storePassword(const QString& value)
    {
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.isOpen());
        // The row may have gone (a case deletes it): the schema is checked once per file.
        QVERIFY(db.m_pQuery->prepare(QStringLiteral("INSERT OR REPLACE INTO CUnlockPassword VALUES (1, ?)")));
        db.m_pQuery->addBindValue(value);
        QVERIFY(db.m_pQuery->exec());
        db.m_pQuery->finish();
    }

    // Stored values that no password can ever match.
    static QMap<QString, QString> damagedHashes()
    {
        const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
        const QString hash = QString(64, QLatin1Char('a'));
        return {
            {"malformed hash", QStringLiteral("pbkdf2-sha256$120000$") + salt},
            {"non-hex salt", QStringLiteral("pbkdf2-sha256$1000$zz112233445566778899aabbccddeexx$") + hash},
            {"count over the cap",
             QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(CUnlockPassword::kMaxIterations + 1).arg(salt, hash)},
        };
    }

    // Leaves the project without a password: no row (and no settings file to
    // give the default one back), or row 1 with an empty or NULL value; or
    // with a damaged one (damagedHashes).
    static void clearPassword(const QString& how)
    {
        if (how == QLatin1String("no row"))
            QVERIFY(QFile::remove(CUnlockPassword::settingsPath()));
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.m_pQuery->exec(QStringLiteral("DELETE FROM CUnlockPassword")));
        if (how == QLatin1String("empty value"))
            QVERIFY(db.m_pQuery->exec(QStringLiteral("INSERT INTO CUnlockPassword VALUES (1, '')")));
        else if (how == QLatin1String("NULL value"))
            QVERIFY(db.m_pQuery->exec(QStringLiteral("INSERT INTO CUnlockPassword VALUES (1, NULL)")));
        if (damagedHashes().contains(how)) {
            QVERIFY(db.m_pQuery->prepare(QStringLiteral("INSERT INTO CUnlockPassword VALUES (1, ?)")));
            db.m_pQuery->addBindValue(damagedHashes().value(how));
            QVERIFY(db.m_pQuery->exec());
        }
        db.m_pQuery->finish();
    }

    // Locks through the bar; the lock message is answered.
    static void lock(CDlgCutButton& bar)
    {
        QVERIFY(!g_mainWindow->m_bLocked);
        bar.m_pLockBtn->click();
        QVERIFY(g_mainWindow->m_bLocked);
    }

    // One press of the lock button while locked, answering the password question.
    void tryUnlock(CDlgCutButton& bar, const QString& entered)
    {
        m_passwords << entered;
        g_modals.texts << TextAnswer{true, entered};
        bar.m_pLockBtn->click();
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
        QVERIFY(m_dir.isValid());
        QVERIFY(useAppFolder(m_dir.path()));
        g_dbPath = QDir(g_appDir).filePath(QStringLiteral("project.db"));
        loadShippedLanguage();
        registerMacCodes();
        g_nPorts = 32;
        QVERIFY(uiText("/button/lock") != uiText("/button/unlock"));
        g_previousHandler = qInstallMessageHandler(captureMessage);
        g_mainWindow = new CMainWindow;
    }

    void cleanupTestCase()
    {
        delete g_mainWindow;
        g_mainWindow = nullptr;
        qInstallMessageHandler(g_previousHandler);
    }

    void init()
    {
        g_outPutMgr->m_nSwitchType = 1;
        g_mainWindow->m_bLocked = false;
        g_modals = Modals();
        g_log.clear();
        m_passwords.clear();
        CModalSeam::setHandler(answer);
        CPasswordBackoff::reset();
        storePassword(CUnlockPassword::hash(kDefaultPassword));
    }

    void cleanup()
    {
        QVERIFY(useAppFolder(m_dir.path()));
        CModalSeam::setHandler({});
        CPasswordBackoff::setClock({});
        resetLinks();
        g_nPorts = 32;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // No password ever reaches the debug output or a message box.
        m_passwords << kDefaultPassword;
        m_passwords.removeAll(QString());
        for (const QString& pw : qAsConst(m_passwords)) {
            for (const QString& line : qAsConst(g_log))
                QVERIFY2(!line.contains(pw), qPrintable("debug output holds a password: " + line));
            for (const auto& r : qAsConst(g_modals.asked)) {
                QVERIFY(!r.title.contains(pw));
                QVERIFY(!r.text.contains(pw));
                QVERIFY(!r.value.contains(pw));
            }
        }
        QVERIFY2(!g_log.contains(QStringLiteral("Unexpected password question")), "password asked unexpectedly");
    }

    // --- the bar ---

    void toolBar_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("extraTypes");
        for (int ports : {8, 16, 32, 72, 144})
            QTest::addRow("%d ports", ports) << ports << true;
        QTest::newRow("288 ports") << 288 << false;
    }

    void toolBar()
    {
        QFETCH(int, ports);
        QFETCH(bool, extraTypes);
        g_nPorts = ports;
        CDlgCutButton bar;

        QCOMPARE(g_mainWindow->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly),
                 QList<QToolBar*>{bar.m_pToolBar2});
        QCOMPARE(g_mainWindow->toolBarArea(bar.m_pToolBar2), Qt::TopToolBarArea);
        QCOMPARE(bar.m_pToolBar2->windowTitle(), uiText("/toolbar2"));
        QVERIFY(bar.children().isEmpty());
        QVERIFY(!bar.m_pToolBar1->parent() && !bar.m_pToolBar3->parent());

        const QList<QWidget*> w = toolBarWidgets(bar);
        QList<QWidget*> expected = {bar.m_pLockBtn, bar.m_pRefreshBtn, w.value(2), bar.m_pAuVideoBtn};
        if (extraTypes)
            expected << bar.m_pCOMBtn << bar.m_pRevCOMBtn << bar.m_pInfraredBtn << bar.m_pRevInfraredBtn
                     << bar.m_pAllBtn;
        const int clockAt = expected.size() + 1;
        expected << w.value(clockAt - 1) << bar.m_pClock << w.value(clockAt + 1);
        QCOMPARE(w, expected);
        for (QWidget* spacer : {w.value(2), w.value(clockAt - 1), w.value(clockAt + 1)}) {
            QVERIFY(spacer && !qobject_cast<QPushButton*>(spacer) && spacer != bar.m_pClock);
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        }
        QVERIFY(!w.contains(bar.m_pVideoBtn) && !w.contains(bar.m_pAudioBtn));

        // Start: audio and video highlighted and not pressable; the others pressable.
        QCOMPARE(lookOf(bar.m_pAuVideoBtn), HighlightLook);
        QVERIFY(!bar.m_pAuVideoBtn->isEnabled());
        for (int type = 2; type <= 8; ++type) {
            QPushButton* b = typeButton(bar, type);
            QCOMPARE(lookOf(b), DefaultLook);
            if (w.contains(b))
                QVERIFY(b->isEnabled());
        }
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/lock"));
        QCOMPARE(bar.m_pAuVideoBtn->size(), QSize(100, 30));
    }

    void chooseType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("audio and video") << 1 << QByteArray("3B2,5.");
        QTest::newRow("RS-232") << 4 << QByteArray("3R2,5.");
        QTest::newRow("infrared") << 5 << QByteArray("3Q2,5.");
        QTest::newRow("reverse RS-232") << 6 << QByteArray("3~R2,5.");
        QTest::newRow("reverse infrared") << 7 << QByteArray("3~Q2,5.");
        QTest::newRow("all") << 8 << QByteArray("3W2,5.");
    }

    void chooseType()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, command);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        QVERIFY(linkUp(sim, connectTcp(sim)));

        CDlgCutButton bar;
        const QList<QWidget*> placed = toolBarWidgets(bar);
        // Move away from the start type first, so that every row presses an enabled button.
        (type == 8 ? bar.m_pCOMBtn : bar.m_pAllBtn)->click();

        sim.clearReceived();
        CommandRecorder sent;
        QPushButton* own = typeButton(bar, type);
        own->click();
        QCOMPARE(g_outPutMgr->m_nSwitchType, type);
        QVERIFY(sent.isEmpty());  // choosing sends nothing

        QVERIFY(!own->isEnabled());
        QCOMPARE(lookOf(own), HighlightLook);
        for (QPushButton* other : typeButtons(bar)) {
            if (other == own)
                continue;
            QVERIFY(other->isEnabled());
            QCOMPARE(lookOf(other), NormalLook);
            // A highlighted button can be left again by pressing another.
            if (placed.contains(other))
                QVERIFY(other->isEnabled());
        }
        QVERIFY(bar.m_pLockBtn->isEnabled() && bar.m_pRefreshBtn->isEnabled());
        QCOMPARE(lookOf(bar.m_pLockBtn), DefaultLook);

        // The next routing carries the chosen type's letter.
        CLinks::sendRouting(g_outPutMgr->m_nSwitchType, 3, {2, 5});
        QCOMPARE(receivedBeforeMarker(sim), command);
    }

    void only288OffersAudioAndVideo()
    {
        g_nPorts = 288;
        CDlgCutButton bar;
        const QString before = barState(bar);
        for (QPushButton* b : {bar.m_pCOMBtn, bar.m_pInfraredBtn, bar.m_pRevCOMBtn, bar.m_pRevInfraredBtn,
                               bar.m_pAllBtn})
            b->click();
        bar.sl_COMBtn();
        bar.sl_AllBtn();
        QCOMPARE(g_outPutMgr->m_nSwitchType, 1);
        QCOMPARE(barState(bar), before);
        QVERIFY(!bar.m_pAuVideoBtn->isEnabled());
    }

    // A type stored elsewhere (the keypad) shows on the bar, made before or
    // after: its button highlighted and disabled, the others normal and
    // pressable; video and audio have no placed button.
    void barShowsTheStoredType_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 8; ++type)
            QTest::addRow("type %d", type) << type;
    }

    void barShowsTheStoredType()
    {
        QFETCH(int, type);
        for (bool madeBefore : {true, false}) {
            g_outPutMgr->setSwitchType(type == 4 ? 5 : 4);
            std::unique_ptr<CDlgCutButton> bar;
            if (madeBefore)
                bar = std::make_unique<CDlgCutButton>();
            g_dlgCutButton = bar.get();  // as the central layout sets it
            g_outPutMgr->setSwitchType(type);
            if (!madeBefore)
                bar = std::make_unique<CDlgCutButton>();
            const QList<QWidget*> placed = toolBarWidgets(*bar);
            for (int t = 1; t <= 8; ++t) {
                QPushButton* b = typeButton(*bar, t);
                if (t == type) {
                    QCOMPARE(lookOf(b), HighlightLook);
                    QVERIFY(!b->isEnabled());
                } else if (placed.contains(b)) {
                    QCOMPARE(lookOf(b), type == 1 && !madeBefore ? DefaultLook : NormalLook);
                    QVERIFY(b->isEnabled());
                }
            }
            g_dlgCutButton = nullptr;
        }
    }

    void withoutMainWindow()
    {
        CMainWindow* window = g_mainWindow;
        g_mainWindow = nullptr;
        {
            CDlgCutButton bar;
            QVERIFY(!bar.m_pToolBar2->parent());
            bar.m_pLockBtn->click();  // nothing to lock
            QVERIFY(g_modals.asked.isEmpty());
            QVERIFY(!window->m_bLocked);
            bar.m_pAllBtn->click();
            QCOMPARE(g_outPutMgr->m_nSwitchType, 8);
        }
        g_mainWindow = window;
    }

    // --- card refresh ---

    void refresh_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("TCP") << false;
        QTest::newRow("serial chosen, TCP present") << true;
    }

    void refresh()
    {
        QFETCH(bool, serial);
        CDeviceSimulator tcpSim("KORVA-NEX3232");
        QVERIFY(tcpSim.listenTcp());
        QVERIFY(linkUp(tcpSim, connectTcp(tcpSim)));
        std::unique_ptr<CDeviceSimulator> serialSim;
        if (serial) {
            serialSim = std::make_unique<CDeviceSimulator>("KORVA-NEX3232");
            CSerialClient* client = openSerial(*serialSim);
            QVERIFY(client);
            QVERIFY(g_serialPort);
            QVERIFY(serialSim->waitForReceived(11, 5000));
            serialSim->clearReceived();
        }
        tcpSim.clearReceived();

        CDlgCutButton bar;
        CommandRecorder sent;
        bar.m_pRefreshBtn->click();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].serial, serial);
        QCOMPARE(sent[0].bytes, QByteArray("SearchBoardType."));

        CDeviceSimulator& chosen = serial ? *serialSim : tcpSim;
        QVERIFY(chosen.waitForReceived(16, 3000));
        QCOMPARE(chosen.received(), QByteArray("SearchBoardType."));
        if (serial)
            QCOMPARE(receivedBeforeMarker(tcpSim), QByteArray());
    }

    void refreshWithoutClients()
    {
        CDlgCutButton bar;
        CommandRecorder sent;
        bar.m_pRefreshBtn->click();
        QVERIFY(sent.isEmpty());
    }

    // --- clock ---

    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << QTime(13, 5, 9) << "13:05:09";
        QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00:00";
        QTest::newRow("morning") << QTime(9, 3, 0) << "09:03:00";
        QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59";
    }

    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        CTimerRun clock;
        clock.m_currentTime = [time] { return time; };
        clock.showTime();
        QCOMPARE(clock.shownText(), text);
    }

    void clockShowsAtOnceAndTicks()
    {
        CTimerRun clock;
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(clock.shownText()).hasMatch());
        QVERIFY(clock.m_pTimer->isActive());
        QCOMPARE(clock.m_pTimer->interval(), 1000);
        QCOMPARE(clock.digitCount(), 8);

        int second = 0;
        clock.m_currentTime = [&second] { return QTime(10, 0, 0).addSecs(second++); };
        clock.m_pTimer->setInterval(10);
        QTRY_VERIFY_WITH_TIMEOUT(second >= 3, 2000);
        QCOMPARE(clock.shownText(), QTime(10, 0, 0).addSecs(second - 1).toString("hh:mm:ss"));
    }

    // --- screen lock ---

    void lockAndUnlock()
    {
        CDlgCutButton bar;
        // The flag and the caption are already set while the lock message is up.
        bool lockedDuringBox = false;
        QString captionDuringBox;
        g_modals.onAsk = [&](const CModalSeam::Request&) {
            lockedDuringBox = g_mainWindow->m_bLocked;
            captionDuringBox = bar.m_pLockBtn->text();
        };
        bar.m_pLockBtn->click();
        g_modals.onAsk = nullptr;
        QCOMPARE(g_modals.asked.size(), 1);
        QCOMPARE(g_modals.asked[0].kind, CModalSeam::Information);
        QCOMPARE(g_modals.asked[0].title, uiText("/lock_note"));
        QCOMPARE(g_modals.asked[0].text, uiText("/lock_success"));
        QVERIFY(lockedDuringBox);
        QCOMPARE(captionDuringBox, uiText("/button/unlock"));
        QVERIFY(g_mainWindow->m_bLocked);

        // Wrong: stays locked, with the wrong-password message.
        g_modals.asked.clear();
        tryUnlock(bar, QStringLiteral("wrong-pass-A"));
        QCOMPARE(g_modals.asked.size(), 2);
        const CModalSeam::Request& question = g_modals.asked[0];
        QCOMPARE(question.kind, CModalSeam::Text);
        QCOMPARE(question.title, uiText("/unlock_screen"));
        QCOMPARE(question.text, uiText("/input_unlock_password"));
        QCOMPARE(question.echo, QLineEdit::Password);
        QVERIFY(question.value.isEmpty());
        QCOMPARE(g_modals.asked[1].kind, CModalSeam::Information);
        QCOMPARE(g_modals.asked[1].title, uiText("/unlock_note"));
        QCOMPARE(g_modals.asked[1].text, uiText("/password_is_error"));
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/unlock"));
        QCOMPARE(CPasswordBackoff::failures(), 1);

        // Cancel: stays locked, nothing shown, not counted.
        g_modals.asked.clear();
        g_modals.texts << TextAnswer{false, QString()};
        bar.m_pLockBtn->click();
        QCOMPARE(g_modals.asked.size(), 1);
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(CPasswordBackoff::failures(), 1);

        // Right: unlocked without a message, the count starts again.
        g_modals.asked.clear();
        tryUnlock(bar, kDefaultPassword);
        QCOMPARE(g_modals.asked.size(), 1);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/lock"));
        QCOMPARE(CPasswordBackoff::failures(), 0);
        QVERIFY(CUnlockPassword::isHashed(storedPassword()));
    }

    // The lock box, the wrong-password box and the bar's refusal carry the
    // button of the UI text file ("/lock_sure"), in either language; the
    // real lock box shows it.
    void lockBoxesShowTheirOwnButton_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "english";
        QTest::newRow("chinese") << "chinese";
    }

    void lockBoxesShowTheirOwnButton()
    {
        QFETCH(QString, language);
        struct Language
        {
            QString saved = g_language;
            explicit Language(const QString& chosen) { g_language = chosen; }
            ~Language() { g_language = saved; }
        } chosen(language);
        const QString sure = uiText("/lock_sure");
        QVERIFY(!sure.isEmpty());
        if (language == QLatin1String("chinese"))
            QVERIFY(sure != QLatin1String("OK"));

        CDlgCutButton bar;
        lock(bar);
        tryUnlock(bar, QStringLiteral("wrong-pass-C"));
        bar.m_pRefreshBtn->click();
        QCOMPARE(g_modals.asked.size(), 4);  // lock box, password, wrong password, refusal
        QCOMPARE(g_modals.asked[1].kind, CModalSeam::Text);
        for (int box : {0, 2, 3}) {
            QCOMPARE(g_modals.asked[box].kind, CModalSeam::Information);
            QCOMPARE(g_modals.asked[box].choices, QStringList{sure});
            QCOMPARE(g_modals.asked[box].buttons, QMessageBox::StandardButtons(QMessageBox::NoButton));
        }
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(!g_mainWindow->m_bLocked);

        CModalSeam::setHandler({});
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->buttons().first()->click();
        });
        bar.m_pLockBtn->click();
        CModalSeam::setHandler(answer);
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(buttons, QStringList{sure});
        tryUnlock(bar, kDefaultPassword);
    }

    void wrongEntries_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("entered");
        QTest::newRow("trailing space") << "907382" << "907382 ";
        QTest::newRow("leading space") << "907382" << " 907382";
        QTest::newRow("empty") << "907382" << "";
        QTest::newRow("prefix") << "907382" << "90738";
        QTest::newRow("longer") << "907382" << "9073820";
        QTest::newRow("letter case") << "Secret7" << "secret7";
        QTest::newRow("the stored hash itself") << "907382" << "<hash>";
    }

    void wrongEntries()
    {
        QFETCH(QString, password);
        QFETCH(QString, entered);
        const QString stored = CUnlockPassword::hash(password);
        storePassword(stored);
        if (entered == QLatin1String("<hash>"))
            entered = stored;
        m_passwords << password;
        CDlgCutButton bar;
        lock(bar);
        tryUnlock(bar, entered);
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(g_modals.asked.last().text, uiText("/password_is_error"));
        QCOMPARE(storedPassword(), stored);
        m_passwords.removeAll(stored);  // the hash may be logged; it is no password
        tryUnlock(bar, password);
        QVERIFY(!g_mainWindow->m_bLocked);
    }

    // The default password is the text velmora.ini holds, as written: typed
    // into the real unlock dialog it unlocks a new project. A value that
    // cannot be read so, or is longer than the field takes, is refused with a
    // message at start and never hashed: the project gets no password.
    void defaultPasswordAsWritten_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");  // empty: the value is taken
        QTest::newRow("shipped") << QByteArray("907382") << "907382" << "";
        QTest::newRow("UTF-8 Chinese") << QString::fromUtf8(u8"解锁密码").toUtf8() << QString::fromUtf8(u8"解锁密码") << "";
        QTest::newRow("semicolon") << QByteArray("90;73 82") << "90;73 82" << "";
        QTest::newRow("backslashes") << QByteArray("9\\07\\n3\\") << "9\\07\\n3\\" << "";
        QTest::newRow("quotes and comma") << QByteArray("\"90,73\"82") << "\"90,73\"82" << "";
        QTest::newRow("GB2312 Chinese") << QByteArray("\xBD\xE2\xCB\xF8\xC3\xDC\xC2\xEB") << QString::fromUtf8(u8"解锁密码")
                                        << "is not UTF-8 text";
        QTest::newRow("longer than the field") << QByteArray(CUnlockPassword::kMaxPasswordLength + 1, '7')
                                               << QString(CUnlockPassword::kMaxPasswordLength, QLatin1Char('7'))
                                               << "longer than a password field takes";
    }

    void defaultPasswordAsWritten()
    {
        QFETCH(QByteArray, written);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        m_passwords << typed << QString::fromUtf8(written);
        QVERIFY(saveBytes(CUnlockPassword::settingsPath(),
                          "; settings\n[other]\ndefault_unlock_password=other\n[security]\n; the default\n"
                          "default_unlock_password="
                              + written + "\n"));
        const QString project = g_dbPath;
        g_dbPath = QDir(g_appDir).filePath(QStringLiteral("as-written.db"));
        QFile::remove(g_dbPath);
        Operator op;

        // What the program tells at start.
        QCOMPARE(CUnlockPassword::reportMissingDefault(nullptr), refusal.isEmpty());
        QCOMPARE(op.messages.size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QVERIFY2(op.messages[0].contains(refusal), qPrintable(op.messages[0]));

        { CDataBaseProject db(g_dbPath); }
        CDlgCutButton bar;
        op.messages.clear();
        if (refusal.isEmpty()) {
            bar.m_pLockBtn->click();
            QVERIFY(g_mainWindow->m_bLocked);
            QCOMPARE(op.messages, QStringList{uiText("/lock_success")});
            op.typed << typed;
            bar.m_pLockBtn->click();
            QCOMPARE(op.fieldLengths, QList<int>{CUnlockPassword::kMaxPasswordLength});
            QVERIFY(op.typed.isEmpty());
            QVERIFY(!g_mainWindow->m_bLocked);
        } else {
            QCOMPARE(sqlRows("SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"0"});
            // Locking asks for a password first; cancelled, the screen stays unlocked.
            bar.m_pLockBtn->click();
            QCOMPARE(op.fieldLengths.size(), 1);
            QVERIFY(!g_mainWindow->m_bLocked);
            QCOMPARE(sqlRows("SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"0"});
        }
        for (const QString& message : qAsConst(op.messages))
            QVERIFY(!message.contains(typed));
        g_dbPath = project;
    }

    void flagDecidesNotCaption()
    {
        CDlgCutButton bar;
        // Locked elsewhere: the caption still says lock, the press unlocks.
        g_mainWindow->m_bLocked = true;
        tryUnlock(bar, kDefaultPassword);
        QCOMPARE(g_modals.asked.size(), 1);
        QCOMPARE(g_modals.asked[0].kind, CModalSeam::Text);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/lock"));

        // Unlocked elsewhere while the caption says unlock: the press locks.
        bar.m_pLockBtn->setText(uiText("/button/unlock"));
        g_modals.asked.clear();
        bar.m_pLockBtn->click();
        QCOMPARE(g_modals.asked.size(), 1);
        QCOMPARE(g_modals.asked[0].text, uiText("/lock_success"));
        QVERIFY(g_mainWindow->m_bLocked);
    }

    void waitGrowsAfterThreeWrong()
    {
        CDlgCutButton bar;
        qint64 now = 5000;
        CPasswordBackoff::setClock([&now] { return now; });
        lock(bar);

        int wrong = 0;
        auto failOnce = [&] {
            const int questions = g_modals.count(CModalSeam::Text);
            tryUnlock(bar, QStringLiteral("wrong-pass-%1").arg(++wrong));
            QCOMPARE(g_modals.count(CModalSeam::Text), questions + 1);
            QCOMPARE(g_modals.asked.last().text, uiText("/password_is_error"));
            QCOMPARE(CPasswordBackoff::failures(), wrong);
        };

        // The first two wrong passwords cost nothing.
        for (int i = 0; i < 2; ++i) {
            failOnce();
            QCOMPARE(CPasswordBackoff::waitMs(), qint64(0));
        }
        const QList<qint64> waits = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (qint64 wait : waits) {
            failOnce();
            QCOMPARE(CPasswordBackoff::waitMs(), wait);

            // Too early: refused with a note, no question, not counted.
            for (qint64 early : {qint64(0), wait - 1}) {
                const qint64 start = now;
                now += early;
                g_modals.asked.clear();
                bar.m_pLockBtn->click();
                QCOMPARE(g_modals.asked.size(), 1);
                QCOMPARE(g_modals.asked[0].kind, CModalSeam::Information);
                QCOMPARE(g_modals.asked[0].title, uiText("/unlock_note"));
                const qint64 seconds = (wait - early + 999) / 1000;
                QVERIFY2(g_modals.asked[0].text.contains(QString::number(seconds)),
                         qPrintable(g_modals.asked[0].text));
                QCOMPARE(CPasswordBackoff::failures(), wrong);
                QVERIFY(g_mainWindow->m_bLocked);
                now = start;
            }
            now += wait;
            QCOMPARE(CPasswordBackoff::waitMs(), qint64(0));
        }
        QCOMPARE(CPasswordBackoff::delayMs(1000), 30000);
        QCOMPARE(CPasswordBackoff::delayMs(INT_MAX), 30000);

        // While the wait runs even the right password is not asked for.
        failOnce();
        g_modals.texts << TextAnswer{true, kDefaultPassword};
        bar.m_pLockBtn->click();
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(g_modals.texts.size(), 1);  // not asked
        g_modals.texts.clear();
        now += 30000;
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(CPasswordBackoff::failures(), 0);
        QCOMPARE(CPasswordBackoff::waitMs(), qint64(0));

        // A fresh count: three more wrong before any wait.
        lock(bar);
        wrong = 0;
        failOnce();
        failOnce();
        QCOMPARE(CPasswordBackoff::failures(), 2);
        QCOMPARE(CPasswordBackoff::waitMs(), qint64(0));
    }

    void legacyPlainPasswordIsRewritten()
    {
        const QString plain = QStringLiteral("legacy-4321");
        m_passwords << plain;
        storePassword(plain);
        CDlgCutButton bar;
        lock(bar);
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(storedPassword(), plain);  // a wrong entry rewrites nothing

        tryUnlock(bar, plain);
        QVERIFY(!g_mainWindow->m_bLocked);
        const QString stored = storedPassword();
        QVERIFY(CUnlockPassword::isHashed(stored));
        QVERIFY(!stored.contains(plain));
        QVERIFY(CUnlockPassword::verify(plain, stored));

        // From now on the hash is checked.
        lock(bar);
        tryUnlock(bar, plain);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(storedPassword(), stored);
    }

    // The stored row changes or goes while the screen is locked: the
    // password the screen was locked with still opens it; nothing else does,
    // neither the file's new value nor the default. What is in memory stays,
    // and the file is left as it was found.
    void rowReplacedWhileLocked_data()
    {
        QTest::addColumn<QString>("change");
        for (const QString& damaged : damagedHashes().keys())
            QTest::newRow(qPrintable(damaged)) << damaged;
        QTest::newRow("row deleted") << "delete";
        QTest::newRow("another password") << "other";
        QTest::newRow("file replaced by another project") << "file";
    }

    void rowReplacedWhileLocked()
    {
        QFETCH(QString, change);
        const QString mine = QStringLiteral("Lk7-mine");
        const QString other = QStringLiteral("Ot4-other");
        m_passwords << mine << other;
        storePassword(CUnlockPassword::hash(mine));
        CDlgCutButton bar;
        bar.m_pCOMBtn->click();
        lock(bar);

        if (damagedHashes().contains(change)) {
            storePassword(damagedHashes().value(change));
        } else if (change == QLatin1String("delete")) {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec(QStringLiteral("DELETE FROM CUnlockPassword")));
        } else if (change == QLatin1String("other")) {
            storePassword(CUnlockPassword::hash(other));
        } else {
            const QString elsewhere = QDir(g_appDir).filePath(QStringLiteral("other.db"));
            const QString kept = g_dbPath;
            g_dbPath = elsewhere;
            storePassword(CUnlockPassword::hash(other));
            g_dbPath = kept;
            QVERIFY(QFile::remove(kept));
            QVERIFY(QFile::copy(elsewhere, kept));
        }
        const QString storedNow = storedPassword();

        tryUnlock(bar, QStringLiteral("neither-1"));
        QVERIFY(g_mainWindow->m_bLocked);
        tryUnlock(bar, other);
        QVERIFY(g_mainWindow->m_bLocked);
        CPasswordBackoff::reset();
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(g_mainWindow->m_bLocked);
        CPasswordBackoff::reset();
        tryUnlock(bar, mine);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/lock"));
        QCOMPARE(g_outPutMgr->m_nSwitchType, 4);
        QCOMPARE(storedPassword(), storedNow);
    }

    // A project without an unlock password, or with one that can never be
    // checked: locking first asks the operator to choose one (twice), after
    // saying why for a damaged one; nothing locks until one is stored.
    void lockWithoutPassword_data()
    {
        QTest::addColumn<QString>("row");  // how the project holds no usable password
        QTest::addColumn<QStringList>("answers");  // "-" cancels
        QTest::addColumn<bool>("locks");
        const QStringList none = QStringList{"no row", "empty value", "NULL value"} + damagedHashes().keys();
        for (const QString& row : none) {
            QTest::addRow("%s, cancelled", qPrintable(row)) << row << QStringList{"-"} << false;
            QTest::addRow("%s, empty", qPrintable(row)) << row << QStringList{""} << false;
            QTest::addRow("%s, confirmation cancelled", qPrintable(row)) << row << QStringList{"Kp3-new", "-"}
                                                                         << false;
            QTest::addRow("%s, mismatch", qPrintable(row)) << row << QStringList{"Kp3-new", "Kp3-neW"} << false;
            QTest::addRow("%s, chosen", qPrintable(row)) << row << QStringList{"Kp3-new", "Kp3-new"} << true;
        }
    }

    void lockWithoutPassword()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, answers);
        QFETCH(bool, locks);
        clearPassword(row);
        const QStringList before = sqlRows(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword"));
        CDlgCutButton bar;
        for (const QString& a : answers) {
            if (a != QLatin1String("-"))
                m_passwords << a;
            g_modals.texts << TextAnswer{a != QLatin1String("-"), a == QLatin1String("-") ? QString() : a};
        }
        bar.m_pLockBtn->click();
        QVERIFY(g_modals.texts.isEmpty());  // every answer was asked for
        QCOMPARE(g_modals.count(CModalSeam::Text), answers.size());
        // A damaged value is named first; the others need no word.
        const bool damaged = damagedHashes().contains(row);
        QCOMPARE(g_modals.asked.first().kind, damaged ? CModalSeam::Warning : CModalSeam::Text);
        if (damaged)
            QVERIFY(!g_modals.asked.first().text.isEmpty());
        for (const auto& r : qAsConst(g_modals.asked)) {
            if (r.kind == CModalSeam::Text) {
                QCOMPARE(r.echo, QLineEdit::Password);
                QVERIFY(r.value.isEmpty());
            }
        }
        QCOMPARE(g_mainWindow->m_bLocked, locks);
        QCOMPARE(bar.m_pLockBtn->text(), uiText(locks ? "/button/unlock" : "/button/lock"));
        const bool cancelled = answers.last() == QLatin1String("-");
        if (!locks) {
            QCOMPARE(sqlRows(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword")), before);
            // A refusal says why; a cancel says nothing.
            QCOMPARE(g_modals.count(CModalSeam::Warning), (cancelled ? 0 : 1) + (damaged ? 1 : 0));
            QCOMPARE(g_modals.count(CModalSeam::Information), 0);
            return;
        }
        QCOMPARE(g_modals.asked.last().text, uiText("/lock_success"));
        QCOMPARE(g_modals.count(CModalSeam::Warning), damaged ? 1 : 0);
        const QStringList stored = sqlRows(QStringLiteral("SELECT cup_pwd FROM CUnlockPassword"));
        QCOMPARE(stored.size(), 1);
        QVERIFY(CUnlockPassword::isHashed(stored[0]));

        // The chosen one unlocks; an empty entry never does.
        tryUnlock(bar, QString());
        QVERIFY(g_mainWindow->m_bLocked);
        tryUnlock(bar, answers.first());
        QVERIFY(!g_mainWindow->m_bLocked);
    }

    // A project file that another program holds cannot give its password:
    // the lock says so and asks for no new one.
    void lockOnAHeldFile()
    {
        clearPassword(QStringLiteral("no row"));
        CDlgCutButton bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        FileHolder holder(g_dbPath);
        QVERIFY(holder.isHeld());
        QTest::mouseClick(bar.m_pLockBtn, Qt::LeftButton);
        drainQueued();
        holder.release();
        QCOMPARE(g_modals.count(CModalSeam::Text), 0);
        QCOMPARE(g_modals.count(CModalSeam::Warning), 1);
        QVERIFY(!g_mainWindow->m_bLocked);
        QCOMPARE(bar.m_pLockBtn->text(), uiText("/button/lock"));
    }

    // Locked elsewhere in a project without a password: no entry unlocks, the
    // empty one included.
    void emptyEntryNeverUnlocks_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("no row") << "no row";
        QTest::newRow("empty value") << "empty value";
        QTest::newRow("NULL value") << "NULL value";
    }

    void emptyEntryNeverUnlocks()
    {
        QFETCH(QString, row);
        clearPassword(row);
        CDlgCutButton bar;
        g_mainWindow->m_bLocked = true;
        tryUnlock(bar, QString());
        QVERIFY(g_mainWindow->m_bLocked);
        QCOMPARE(g_modals.asked.last().text, uiText("/password_is_error"));
        tryUnlock(bar, QStringLiteral("anything"));
        QVERIFY(g_mainWindow->m_bLocked);
    }

    // Locking closes the open dialogs that send or change the project; the
    // read-only correspondence table stays.
    void lockClosesSendingDialogs()
    {
        g_dlgKeyboard = new CDlgKeyboard;
        g_dlgDebugTool = new CDlgDebugTool;
        g_dlgChangePassword = new CDlgChangePassword;
        g_dlgCorrespondenceTable = new CDlgCorrespondenceTable;
        auto net = std::make_unique<CDlgNetControlSet>();
        net->m_pIpEdit->settext(QStringLiteral("127.0.0.1"));
        auto serial = std::make_unique<CDlgSerialControlSet>();
        const QList<QWidget*> closing = {g_dlgKeyboard, g_dlgDebugTool, g_dlgChangePassword, net.get(),
                                         serial.get()};
        for (QWidget* w : closing)
            w->show();
        g_dlgCorrespondenceTable->show();

        CDlgCutButton bar;
        lock(bar);
        for (QWidget* w : closing)
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
        QVERIFY(g_dlgCorrespondenceTable->isVisible());

        // A connection dialog run modally is ended too (rejected).
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(!g_mainWindow->m_bLocked);
        QTimer::singleShot(0, &bar, [&] { bar.m_pLockBtn->click(); });
        QTimer::singleShot(5000, net.get(), [&] { net->done(99); });
        QCOMPARE(net->exec(), int(QDialog::Rejected));
        QVERIFY(g_mainWindow->m_bLocked);

        delete g_dlgKeyboard;
        g_dlgKeyboard = nullptr;
        delete g_dlgDebugTool;
        g_dlgDebugTool = nullptr;
        delete g_dlgChangePassword;
        g_dlgChangePassword = nullptr;
        delete g_dlgCorrespondenceTable;
        g_dlgCorrespondenceTable = nullptr;
    }

    // The change-password dialog opened from the edit menu after the
    // current password was typed and the dialog left (Tab to Cancel and
    // Return, the window's close button, a lock): shown again, its three
    // fields are empty, so the next person cannot give a new password
    // without the current one.
    void changePasswordOpensEmpty_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Tab to Cancel, Return") << "cancel";
        QTest::newRow("close button") << "close";
        QTest::newRow("lock") << "lock";
    }

    void changePasswordOpensEmpty()
    {
        QFETCH(QString, leave);
        const QString fresh = QStringLiteral("Kz8-taken-over");
        m_passwords << fresh;
        auto dlg = std::make_unique<CDlgChangePassword>();
        g_dlgChangePassword = dlg.get();
        const auto open = [&] {
            g_mainWindow->m_pChangePassword->trigger();
            QVERIFY(dlg->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
            // The offscreen platform keeps its focus window through a hide,
            // so a reshown window is activated again by hand.
            if (!QApplication::activeWindow())
                QApplication::setActiveWindow(dlg.get());
        };
        open();
        QCOMPARE(QApplication::focusWidget(), dlg->m_pOldPassword);
        QTest::keyClicks(dlg->m_pOldPassword, kDefaultPassword);
        QVERIFY(dlg->m_pNewPassword->isEnabled());
        CDlgCutButton bar;
        if (leave == QLatin1String("cancel")) {
            QPushButton* cancel = nullptr;
            for (QPushButton* key : dlg->findChildren<QPushButton*>())
                if (key != dlg->m_pOkButton)
                    cancel = key;
            for (int i = 0; i < 10 && QApplication::focusWidget() != cancel; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), cancel);
            QTest::keyClick(cancel, Qt::Key_Return);
        } else if (leave == QLatin1String("close")) {
            QCloseEvent close;
            QCoreApplication::sendEvent(dlg.get(), &close);
        } else {
            lock(bar);
            tryUnlock(bar, kDefaultPassword);
            QVERIFY(!g_mainWindow->m_bLocked);
        }
        QVERIFY(!dlg->isVisible());

        open();
        for (QLineEdit* field : {dlg->m_pOldPassword, dlg->m_pNewPassword, dlg->m_pSurePassword})
            QVERIFY(field->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), dlg->m_pOldPassword);
        // Undo brings nothing back.
        QTest::keyClick(dlg->m_pOldPassword, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(dlg->m_pOldPassword->text().isEmpty());
        // The new password typed twice, and Change pressed.
        QTest::keyClicks(dlg->m_pNewPassword, fresh);
        QTest::keyClicks(dlg->m_pSurePassword, fresh);
        QVERIFY(!dlg->m_pOkButton->isEnabled());
        QTest::mouseClick(dlg->m_pOkButton, Qt::LeftButton);
        QTest::keyClick(dlg->m_pSurePassword, Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QVERIFY(CUnlockPassword::verify(kDefaultPassword, storedPassword()));
        QVERIFY(!CUnlockPassword::verify(fresh, storedPassword()));
        for (const auto& r : qAsConst(g_modals.asked))
            QVERIFY(r.text != QStringLiteral("密码修改成功"));
        dlg->close();
        g_dlgChangePassword = nullptr;
    }

    // While locked only the lock button acts.
    void barRefusesWhileLocked_data()
    {
        QTest::addColumn<int>("button");  // 1 to 8: type; 0: refresh
        QTest::newRow("refresh") << 0;
        for (int type : {1, 4, 5, 6, 7, 8})
            QTest::addRow("type %d", type) << type;
    }

    void barRefusesWhileLocked()
    {
        QFETCH(int, button);
        CDeviceSimulator sim("KORVA-NEX3232");
        QVERIFY(sim.listenTcp());
        QVERIFY(linkUp(sim, connectTcp(sim)));

        CDlgCutButton bar;
        bar.m_pCOMBtn->click();  // every type button but RS-232 is pressable now
        if (button == 4)
            bar.m_pAllBtn->click();
        lock(bar);
        const QString before = barState(bar);

        g_modals.asked.clear();
        CommandRecorder sent;
        sim.clearReceived();
        QPushButton* pressed = button == 0 ? bar.m_pRefreshBtn : typeButton(bar, button);
        QVERIFY(pressed->isEnabled());
        pressed->click();
        QCOMPARE(barState(bar), before);
        QVERIFY(sent.isEmpty());
        QCOMPARE(g_modals.asked.size(), 1);
        QCOMPARE(g_modals.asked[0].text, uiText("/screen_is_locked"));
        QCOMPARE(receivedBeforeMarker(sim), QByteArray());

        // Unlocked, the same press works again.
        tryUnlock(bar, kDefaultPassword);
        QVERIFY(!g_mainWindow->m_bLocked);
        pressed->click();
        if (button == 0)
            QCOMPARE(sent.size(), 1);
        else
            QCOMPARE(g_outPutMgr->m_nSwitchType, button);
    }
    // The real password dialogs answered by keys: Return (or Enter) accepts
    // what was typed, Escape cancels, a focused Cancel takes Return and
    // cancels whatever the field holds; the field has the focus first. The
    // lock boxes close on Return and on Escape, and nothing else follows.
    void passwordDialogKeys_data()
    {
        QTest::addColumn<bool>("locked");  // else the project has no password yet
        QTest::addColumn<QList<QStringList>>("scripts");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("lockedAfter");
        const QString right = kDefaultPassword;
        const QString chosen = QStringLiteral("Kp3-new");
        const QString success = uiText("/lock_success");
        const QString wrong = uiText("/password_is_error");
        QTest::newRow("unlock, Return") << true << QList<QStringList>{{right, "<Return>"}} << QStringList{"text"}
                                        << false;
        QTest::newRow("unlock, Enter") << true << QList<QStringList>{{right, "<Enter>"}} << QStringList{"text"}
                                       << false;
        QTest::newRow("unlock, Escape") << true << QList<QStringList>{{right, "<Escape>"}} << QStringList{"text"}
                                        << true;
        QTest::newRow("unlock, Return on Cancel")
            << true << QList<QStringList>{{right, "<Tab to Cancel>", "<Return>"}} << QStringList{"text"} << true;
        QTest::newRow("unlock, Enter on Cancel")
            << true << QList<QStringList>{{right, "<Tab to Cancel>", "<Enter>"}} << QStringList{"text"} << true;
        QTest::newRow("wrong, box closed by Return")
            << true << QList<QStringList>{{"wrong-pass-K", "<Return>"}, {"<Return>"}} << QStringList{"text", wrong}
            << true;
        QTest::newRow("wrong, box closed by Escape")
            << true << QList<QStringList>{{"wrong-pass-K", "<Return>"}, {"<Escape>"}} << QStringList{"text", wrong}
            << true;
        QTest::newRow("choose, Return, lock box closed by Return")
            << false << QList<QStringList>{{chosen, "<Return>"}, {chosen, "<Return>"}, {"<Return>"}}
            << QStringList{"text", "text", success} << true;
        QTest::newRow("choose, lock box closed by Escape")
            << false << QList<QStringList>{{chosen, "<Return>"}, {chosen, "<Return>"}, {"<Escape>"}}
            << QStringList{"text", "text", success} << true;
        QTest::newRow("choose, Return on Cancel")
            << false << QList<QStringList>{{chosen, "<Tab to Cancel>", "<Return>"}} << QStringList{"text"} << false;
        QTest::newRow("confirm, Return on Cancel")
            << false << QList<QStringList>{{chosen, "<Return>"}, {chosen, "<Tab to Cancel>", "<Return>"}}
            << QStringList{"text", "text"} << false;
        QTest::newRow("confirm, Escape") << false << QList<QStringList>{{chosen, "<Return>"}, {chosen, "<Escape>"}}
                                         << QStringList{"text", "text"} << false;
    }

    void passwordDialogKeys()
    {
        QFETCH(bool, locked);
        QFETCH(QList<QStringList>, scripts);
        QFETCH(QStringList, seen);
        QFETCH(bool, lockedAfter);
        m_passwords << QStringLiteral("Kp3-new") << QStringLiteral("wrong-pass-K");
        CDlgCutButton bar;
        if (locked)
            lock(bar);
        else
            clearPassword(QStringLiteral("empty value"));
        const QString before = storedPassword();
        {
            KeyOperator op(scripts);
            bar.m_pLockBtn->click();
            QVERIFY(op.scripts.isEmpty());  // every dialog the script names was shown
            QVERIFY2(op.seen == seen, qPrintable(op.seen.join(" / ")));
            for (bool first : qAsConst(op.fieldFirst))
                QVERIFY(first);
        }
        QCOMPARE(g_mainWindow->m_bLocked, lockedAfter);
        QCOMPARE(bar.m_pLockBtn->text(), uiText(lockedAfter ? "/button/unlock" : "/button/lock"));
        if (!locked && !lockedAfter)
            QCOMPARE(storedPassword(), before);
        // Only a wrong password counts.
        QCOMPARE(CPasswordBackoff::failures(), seen.contains(uiText("/password_is_error")) ? 1 : 0);
        if (g_mainWindow->m_bLocked)
            tryUnlock(bar, locked ? kDefaultPassword : QStringLiteral("Kp3-new"));
        QVERIFY(!g_mainWindow->m_bLocked);
    }
};

QTEST_MAIN(TestButtonBar)
#include "tst_buttonbar.moc"
