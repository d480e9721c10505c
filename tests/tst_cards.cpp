// Card set-up: the code tables, the input and output card dialogs and the
// display-setting dialog against the simulator on loopback (and on a
// pseudo-terminal where the serial link is chosen), the choice of link, the
// screen lock, and dialogs opened before a card report or on a small wall.
#include "CDeviceSimulator.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "link/CLinks.h"
#include "link/CMacCodeKorvaNex.h"
#include "mainwindow/CInputWidgetTree.h"
#include "mainwindow/CMainWindow.h"
#include "mainwindow/CViewWiring.h"
#include "panels/CCardCodes.h"
#include "panels/CCardDialogs.h"
#include "panels/CDlgScrSetting.h"
#include "panels/CDlgSetInputAttribute.h"
#include "panels/CDlgSetOutput.h"
#include "panels/CDlgSetOutputAttribute.h"
#include "project/CDlgSerialControlSet.h"
#include "project/CInputMgr.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "project/COutPutPort.h"
#include "project/CSerialPortLister.h"
#include "project/globals.h"
#include "wall/CScreenItem.h"
#include "wall/CScreenScene.h"
#include "wall/CScreenView.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

using Bytes = QList<QByteArray>;
// The data tables carry whole command lists as a column, so addColumn<Bytes> and QFETCH need this
// list type known to Qt's meta-type system. The macro has to stand at global scope, which is why
// it and the alias come before the anonymous namespace.
Q_DECLARE_METATYPE(Bytes)

namespace {

// One device on loopback TCP, the link up and its recording cleared.
struct TcpDevice
{
    CDeviceSimulator sim{QStringLiteral("KORVA-NEX3232")};
    CTcpClient* client = nullptr;
    // Call once at the start of a test, before the code that should talk to the device. It returns
    // bool because QVERIFY cannot be used in a function that returns a value, so callers wrap it
    // in QVERIFY. The recording is cleared last, after the link is up, so that what was exchanged
    // while connecting does not count in later comparisons. Settings such as setCardTypes go on
    // sim before this call.
    bool up()
    {
        if (!sim.listenTcp())
            return false;
        client = connectTcp(sim);
        if (!linkUp(sim, client))
            return false;
        sim.clearReceived();
        return true;
    }
};

// The commands a device received, without the link's own heartbeats.
Bytes deviceCommands(const CDeviceSimulator& sim)
{
    Bytes out;
    for (const QByteArray& c : sim.commands()) {
        if (!c.startsWith("/*"))
            out << c;
    }
    return out;
}

// The device received exactly these commands, in order, and nothing more.
bool deviceGot(CDeviceSimulator& sim, const Bytes& expected)
{
    (void)QTest::qWaitFor([&] { return deviceCommands(sim).size() >= expected.size(); }, 3000);
    // The wait above stops as soon as enough commands have arrived, and at once for an empty
    // expected list, so by itself it says nothing about a surplus. Its result is ignored because a
    // list that is too short fails the comparison below, which also prints both lists.
    if (!sendMarker(sim))
        return false;
    // The recording is read but not cleared. A second call in the same test therefore sees the
    // earlier commands again, and repeating the same expected list proves that nothing was added
    // in between.
    const Bytes got = deviceCommands(sim);
    if (got != expected)
        qWarning() << "device got" << got << "expected" << expected;
    return got == expected;
}

// Flattens what the application handed to its links, without saying which link it was. Tests
// compare this with the sending side and use deviceGot() for the receiving side, so a command lost
// or doubled on the way can be told from one that was not sent.
Bytes sentBytes(const CommandRecorder& recorder)
{
    Bytes out;
    for (const SentCommand& c : recorder)
        out << c.bytes;
    return out;
}

// Returns -1 when the list does not hold the text. Passed on to setCurrentIndex, -1 clears the
// choice, so a misspelt text in a test shows up as a missing resolution command.
int indexOfText(const QComboBox* box, const QString& text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// What the device received before a mark sent after it: the link keeps the
// order, so nothing sent before the mark can still be on its way.
Bytes receivedUpToMark(CDeviceSimulator& sim)
{
    static const QByteArray mark("MARK.");
    CLinks::oneLink([](auto& mgr) { mgr.sendText59(QString::fromLatin1(mark)); });
    // On timeout the result is a text that equals no expected list, not even the empty one. Tests
    // that expect nothing to be sent therefore still fail when the link itself is dead.
    if (!QTest::qWaitFor([&] { return deviceCommands(sim).contains(mark); }, 3000))
        return {"(the mark did not arrive)"};
    const Bytes got = deviceCommands(sim);
    // Unlike deviceGot(), this empties the recording, so consecutive calls each report only what
    // came since the call before. The tests use that to discard what opening a dialog sent and
    // then look at the keys alone.
    sim.clearReceived();
    return got.mid(0, got.indexOf(mark));
}

// Types a key script at whatever has the focus: "Return", "Enter" (on the
// number pad), "Escape", "Tab", "Space", "Down", or digits.
void typeKeys(QWidget* window, const QString& script)
{
    // The number pad's Enter is a different key from Return and carries the keypad modifier, so
    // both are listed to let a script press either.
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } named[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                 {"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Tab", Qt::Key_Tab, Qt::NoModifier},
                 {"Space", Qt::Key_Space, Qt::NoModifier},   {"Down", Qt::Key_Down, Qt::NoModifier},
                 {"Up", Qt::Key_Up, Qt::NoModifier}};
    // Tokens are separated by spaces, and one that is not a key name is typed as text. "4 2
    // Return" types 4, then 2, then presses Return, which gives the value 42. A misspelt key name
    // would be typed letter by letter.
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The focus is read again for each token because Tab moves it. Once a key has closed the
        // window the rest of the script is dropped, which lets a long "Return Tab" script stop at
        // the key that closes the dialog.
        QWidget* target = QApplication::focusWidget();
        if (!target || !window->isVisible())
            return;
        bool found = false;
        for (const auto& n : named) {
            if (token == QLatin1String(n.name)) {
                QTest::keyClick(target, n.key, n.modifiers);
                found = true;
            }
        }
        if (!found)
            QTest::keyClicks(target, token);
    }
}

// Stands in for the system's list of serial ports so that a dialog finds just the pseudo-terminal
// of the test. It is installed by pointer with setCurrent() and not owned there by this code;
// cleanup() takes it out again after each test.
struct FixedLister : CSerialPortLister
{
    QStringList ports;
    QStringList availablePorts() const override { return ports; }
};

} // namespace

// Most tests set the card-type lists by hand, open a dialog and compare what was sent with exact
// byte lists. The dialogs read global managers, the global port count and the lock flag, so tests
// share state, and init() and cleanup() have to bring it back. Slots ending in _data supply the
// rows for the slot of the same name.
class TestCards : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Message requests raised through the seam since init(). Tests count them to prove that a
    // refusal was shown, or read the text of the first one.
    QList<CModalSeam::Request> m_asked;

private slots:
    // The order matters: the temporary folder must exist before it becomes the application folder,
    // and the database path is put together from g_appDir after that. The main window is created
    // last, when folder, path, texts, MAC codes and port count are in place.
    void initTestCase()
    {
        useFastPasswordHashes();
        QVERIFY(m_dir.isValid());
        QVERIFY(useAppFolder(m_dir.path()));
        g_dbPath = QDir(g_appDir).filePath(QStringLiteral("project.db"));
        loadShippedLanguage();
        registerMacCodes();
        g_nPorts = 32;
        // One window serves all tests in the class. State that a test leaves on it, such as the
        // lock, therefore reaches the next test unless init() resets it.
        g_mainWindow = new CMainWindow;
    }

    void cleanupTestCase()
    {
        delete g_mainWindow;
        g_mainWindow = nullptr;
    }

    void init()
    {
        g_nPorts = 32;
        // The lock is undone here and not in cleanup(). Tests that lock the screen leave it
        // locked, and without this line the dialogs of the next test would send nothing.
        g_mainWindow->m_bLocked = false;
        m_asked.clear();
        // Answers each request at once with a default answer, so no message box waits for a click
        // and stalls the run. The handler captures this object, and cleanup() removes it again.
        CModalSeam::setHandler([this](const CModalSeam::Request& r) {
            m_asked << r;
            return CModalSeam::Answer();
        });
    }

    // QtTest calls this after each test, also after one that failed halfway, so the shared state
    // is restored here and not at the end of the tests.
    void cleanup()
    {
        CModalSeam::setHandler({});
        CSerialPortLister::setCurrent(nullptr);
        resetLinks();
        // Empty card lists stand for a device that has not reported its cards yet.
        // openBeforeAnyCardReport() sets no list itself and depends on these two lines.
        g_inputMgr->m_inCardTypes.clear();
        g_outPutMgr->m_outCardTypes.clear();
        g_nPorts = 32;
    }

    // --- the code tables ---

    void resolutionTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        // An empty text means that the column does not know the code. Codes 7 and 8 have different
        // texts in the two columns: 7 is 1400x1050 for an output but 1400x900 for an input, and 8
        // is 1440x900 for an output but 1440x1050 for an input. A lookup without the right column
        // would set another resolution.
        const struct
        {
            int code;
            const char* output;
            const char* input;
        } rows[] = {
            {1, "800x600 @60", "800x600 @60"},       {2, "1024x768 @60", "1024x768 @60"},
            {3, "1280x720 @60", "1280x720 @60"},     {4, "1280x800 @60", "1280x800 @60"},
            {5, "1280x1024 @60", "1280x1024 @60"},   {7, "1400x1050 @60", "1400x900 @60"},
            {8, "1440x900 @60", "1440x1050 @60"},    {9, "1600x900 @60", "1600x900 @60"},
            {11, "1680x1050 @60", "1680x1050 @60"},  {12, "1920x1080 @60", "1920x1080 @60"},
            {19, "1920x1080 @50", ""},               {20, "1920x1080 @30", ""},
            {21, "1920x1080 @25", ""},               {22, "1920x1080 @24", ""},
            {24, "1280x720 @50", ""},                {25, "1280x720 @30", ""},
            {26, "1280x720 @25", ""},                {29, "1280x768 @60", "1280x768 @60"},
            {30, "1280x960 @60", ""},                {31, "1360x768 @60", ""},
            {32, "1366x768 @60", "1366x768 @60"},    {33, "1600x1200 @60", "1600x1200 @60"},
            {34, "1920x1200 @60", "1920x1200 @60"},  {35, "1920x1080i @60", ""},
            {36, "1920x1080i @50", ""},
        };
        for (const auto& r : rows)
            QTest::addRow("%02d", r.code) << r.code << QString(r.output) << QString(r.input);
        // These are the gaps between the codes listed above. With them the rows cover 1 to 36
        // completely, so giving a text to one of the gaps makes a row fail.
        for (int unused : {6, 10, 13, 14, 15, 16, 17, 18, 23, 27, 28})
            QTest::addRow("%02d unused", unused) << unused << QString() << QString();
    }

    // Every pair both ways in both columns; a code without a text has none.
    void resolutionTable()
    {
        QFETCH(int, code);
        QFETCH(QString, output);
        QFETCH(QString, input);
        QCOMPARE(CCardCodes::resolutionText(code, CCardCodes::OutputColumn), output);
        QCOMPARE(CCardCodes::resolutionText(code, CCardCodes::InputColumn), input);
        // The way back from text to code is checked only where there is a text, because the empty
        // text belongs to no code and gives 0, as resolutionFallbacks() checks.
        if (!output.isEmpty())
            QCOMPARE(CCardCodes::resolutionCode(output, CCardCodes::OutputColumn), code);
        if (!input.isEmpty())
            QCOMPARE(CCardCodes::resolutionCode(input, CCardCodes::InputColumn), code);
        // The code list follows the output column. Each code with an input text also has an output
        // text in this table, so the input column adds no code of its own.
        QCOMPARE(CCardCodes::resolutionCodes().contains(code), !output.isEmpty());
    }

    // A text is matched character by character and within its own column; a miss gives 0, which no
    // row of the table uses. "1400x900 @60" is code 7 for an input, yet gives 0 when looked up as
    // an output text.
    void resolutionFallbacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("code");
        QTest::newRow("output text in the input dialog") << "1920x1080 @50" << int(CCardCodes::InputColumn) << 0;
        QTest::newRow("input 07 text in an output dialog") << "1400x900 @60" << int(CCardCodes::OutputColumn) << 0;
        QTest::newRow("input 08 text in an output dialog") << "1440x1050 @60" << int(CCardCodes::OutputColumn) << 0;
        QTest::newRow("no space before @") << "1920x1080@60" << int(CCardCodes::OutputColumn) << 0;
        QTest::newRow("capital X") << "1920X1080 @60" << int(CCardCodes::InputColumn) << 0;
        QTest::newRow("empty") << "" << int(CCardCodes::OutputColumn) << 0;
    }

    void resolutionFallbacks()
    {
        QFETCH(QString, text);
        // The column travels through the data table as an int, which needs no meta-type
        // declaration for the enum, and is cast back for the call.
        QFETCH(int, column);
        QFETCH(int, code);
        QCOMPARE(CCardCodes::resolutionCode(text, CCardCodes::EColumn(column)), code);
    }

    // Unlike the resolution lookup these functions have no value for "not found". An unknown text
    // gets the code of one of the list's own entries: 12 as for YC on the input side, 5 as for VGA
    // on the output side, 17 as for SECAM among the colour standards. The match is case-sensitive,
    // so "cv" gives 12 and not 1.
    void modeCodes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("input CV") << "input" << "CV" << 1;
        QTest::newRow("input YPbPr") << "input" << "YPbPr" << 3;
        QTest::newRow("input VGA") << "input" << "VGA" << 5;
        QTest::newRow("input YC") << "input" << "YC" << 12;
        QTest::newRow("input other") << "input" << "cv" << 12;
        QTest::newRow("output CV") << "output" << "CV" << 1;
        QTest::newRow("output YPbPr") << "output" << "YPbPr" << 3;
        QTest::newRow("output VGA") << "output" << "VGA" << 5;
        QTest::newRow("output other") << "output" << "YC" << 5;
        QTest::newRow("NTSC-M") << "cv" << "NTSC-M" << 13;
        QTest::newRow("NTSC-443") << "cv" << "NTSC-443" << 14;
        QTest::newRow("PAL-D") << "cv" << "PAL-D" << 15;
        QTest::newRow("PAL-B") << "cv" << "PAL-B" << 16;
        QTest::newRow("SECAM") << "cv" << "SECAM" << 17;
        QTest::newRow("cv other") << "cv" << "" << 17;
    }

    void modeCodes()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QFETCH(int, code);
        const int got = list == "input"    ? CCardCodes::inputVideoModeCode(text)
                        : list == "output" ? CCardCodes::outputVideoModeCode(text)
                                           : CCardCodes::cvStandardCode(text);
        QCOMPARE(got, code);
    }

    // The order is part of the contract, because the dialogs show these lists as they are and
    // other tests choose by index. One step down from CV, for instance, must be YPbPr and send
    // "03C02.". YC is offered for inputs only.
    void modeLists()
    {
        QCOMPARE(CCardCodes::inputVideoModes(), (QStringList{"CV", "YPbPr", "VGA", "YC"}));
        QCOMPARE(CCardCodes::outputVideoModes(), (QStringList{"CV", "YPbPr", "VGA"}));
        QCOMPARE(CCardCodes::cvStandards(), (QStringList{"NTSC-M", "NTSC-443", "PAL-D", "PAL-B", "SECAM"}));
    }

    // The expected lists are compared in their order, which does not follow the codes. The first
    // entry matters most: it is what a dialog shows when a port is chosen, and what the first step
    // down starts from. Card types without a list must give an empty one, which the dialogs turn
    // into a disabled list.
    void resolutionLists_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<int>("cardType");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("input 3") << false << 3
                                 << QStringList{"800x600 @60",   "1024x768 @60",  "1280x720 @60",  "1280x800 @60",
                                                "1280x1024 @60", "1400x900 @60",  "1440x1050 @60", "1600x900 @60",
                                                "1680x1050 @60", "1920x1080 @60", "1366x768 @60",  "1600x1200 @60",
                                                "1920x1200 @60"};
        QTest::newRow("input 6") << false << 6
                                 << QStringList{"800x600 @60",   "1024x768 @60", "1280x720 @60",  "1280x1024 @60",
                                                "1920x1080 @60", "1280x768 @60", "1600x1200 @60", "1920x1200 @60"};
        for (int none : {0, 1, 2, 7, 8})
            QTest::addRow("input %d", none) << false << none << QStringList();
        QTest::newRow("VGA") << true << 4
                             << QStringList{"800x600 @60",    "1024x768 @60",  "1280x720 @60",   "1280x800 @60",
                                            "1280x1024 @60",  "1400x1050 @60", "1440x900 @60",   "1600x900 @60",
                                            "1680x1050 @60",  "1920x1080 @60", "1920x1080 @50",  "1280x720 @50",
                                            "1366x768 @60",   "1600x1200 @60", "1920x1200 @60",  "1920x1080i @60",
                                            "1920x1080i @50"};
        QTest::newRow("DVI85") << true << 5
                               << QStringList{"800x600 @60",   "1024x768 @60",  "1280x720 @60",  "1280x1024 @60",
                                              "1440x900 @60",  "1920x1080 @60", "1920x1080 @50", "1280x720 @50",
                                              "1280x768 @60",  "1280x960 @60",  "1360x768 @60",  "1366x768 @60",
                                              "1600x1200 @60"};
        QTest::newRow("SDI") << true << 6
                             << QStringList{"1920x1080 @60", "1920x1080 @50", "1920x1080 @30",
                                            "1920x1080 @25", "1920x1080 @24", "1280x720 @60",
                                            "1280x720 @50",  "1280x720 @30",  "1280x720 @25"};
        // The same texts as for type 5, but in another order. Merging the two lists would
        // therefore change what an index means on one of the cards.
        QTest::newRow("PJ") << true << 9
                            << QStringList{"800x600 @60",   "1024x768 @60",  "1280x720 @60",  "1280x1024 @60",
                                           "1280x768 @60",  "1440x900 @60",  "1920x1080 @60", "1920x1080 @50",
                                           "1280x720 @50",  "1366x768 @60",  "1360x768 @60",  "1600x1200 @60",
                                           "1280x960 @60"};
        for (int none : {0, 1, 2, 3, 7, 8})
            QTest::addRow("output %d", none) << true << none << QStringList();
    }

    void resolutionLists()
    {
        QFETCH(bool, output);
        QFETCH(int, cardType);
        QFETCH(QStringList, list);
        QCOMPARE(output ? CCardCodes::outputResolutions(cardType) : CCardCodes::inputResolutions(cardType), list);
    }

    // This dialog has texts of its own, so its codes are looked up by the index of the entry and
    // not by text. The mode order also differs from the input dialog's: index 1 is YC here and
    // gives 12, while index 1 there is YPbPr and gives 3.
    void displayCodes()
    {
        QCOMPARE(CCardCodes::displayResolutions(),
                 (QStringList{" 800 x 600  @60HZ", "1280 x 720  @60HZ", "1280 x 768  @60HZ", "1280 x 800  @60HZ",
                              "1280 x 1024 @60HZ", "1440 x 900  @60HZ", "1440 x 1050 @60HZ", "1600 x 900  @60HZ",
                              "1680 x 1050 @60HZ", "1920 x 1080 @60HZ"}));
        QCOMPARE(CCardCodes::displayModes(), (QStringList{"CV 模式", "YC 模式", "VGA模式", "PYbPr模式"}));
        // Shifted by one, so that the first value belongs to index -1, which a list has when
        // nothing is chosen. Index 5 reads resolutionCodes[6] and gives 7. Index -1 and index 10,
        // just past the last entry, must both give 0.
        const QList<int> resolutionCodes{0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 0};
        for (int i = -1; i <= 10; ++i)
            QCOMPARE(CCardCodes::displayResolutionCode(i), resolutionCodes[i + 1]);
        const QList<int> modeCodes{0, 1, 12, 5, 3, 0};
        for (int i = -1; i <= 4; ++i)
            QCOMPARE(CCardCodes::displayModeCode(i), modeCodes[i + 1]);
    }

    // Ports count from 1 and cards from 0, with eight ports to a card: port 8 is still on card 0,
    // port 9 is the first of card 1 and port 17 the first of card 2.
    void cardOfPort()
    {
        QCOMPARE(CCardCodes::cardOfPort(8), 0);
        QCOMPARE(CCardCodes::cardOfPort(9), 1);
        QCOMPARE(CCardCodes::cardOfPort(17), 2);
        // A card the list does not hold (no report yet, or a short one) is absent.
        QCOMPARE(CCardCodes::cardType({}, 1), 0);
        // Port 9 needs a second entry in the list. With one entry the answer is 0, the same value
        // that marks an empty slot, so callers treat both alike. Port 0 is no port and gives 0 as
        // well.
        QCOMPARE(CCardCodes::cardType({4}, 9), 0);
        QCOMPARE(CCardCodes::cardType({4, 6}, 9), 6);
        QCOMPARE(CCardCodes::cardType({4}, 0), 0);
    }

    void pictureTables()
    {
        // The position in this list ties everything together: entry i is sent to menu 20 + i, and
        // the dialog's spin box i takes its maximum and label from it. Entry 3 with its maximum of
        // 63 ends up as "63C23.".
        const QList<CCardCodes::Adjustment> a = CCardCodes::pictureAdjustments();
        QCOMPARE(a.size(), 10);
        const QList<int> maxima{99, 99, 99, 63, 99, 99, 99, 99, 23, 23};
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].menu, 20 + i);
            QCOMPARE(a[i].maximum, maxima[i]);
        }
        QStringList keys;
        QList<int> codes;
        // The order is the order of the dialog's buttons, not of the codes: button 0 is up with
        // code 5, button 3 is right with code 4.
        for (const CCardCodes::OsdKey& k : CCardCodes::osdKeys()) {
            keys << QLatin1String(k.labelKey);
            codes << k.code;
        }
        QCOMPARE(keys, (QStringList{"/up", "/down", "/left", "/right"}));
        QCOMPARE(codes, (QList<int>{5, 6, 3, 4}));
    }

    // --- the command builders ---

    void builders_data()
    {
        // Column b counts only for kind 2, where a is the value and b the menu. Empty bytes mean
        // that the builder has to refuse the arguments.
        QTest::addColumn<int>("kind");  // 0 select input, 1 select output, 2 menu, 3 osd key
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QByteArray>("bytes");
        // Port numbers are written without padding, as in "3SETIN.", while values and menus take
        // exactly two digits. Zero is refused as a port but is a valid menu value, as the
        // luminance row shows.
        QTest::newRow("select input 3") << 0 << 3 << 0 << QByteArray("3SETIN.");
        QTest::newRow("select input 288") << 0 << 288 << 0 << QByteArray("288SETIN.");
        QTest::newRow("select input 0") << 0 << 0 << 0 << QByteArray();
        QTest::newRow("select input -1") << 0 << -1 << 0 << QByteArray();
        QTest::newRow("select input 10000") << 0 << 10000 << 0 << QByteArray();
        QTest::newRow("select output 12") << 1 << 12 << 0 << QByteArray("12SETOUT.");
        QTest::newRow("resolution 7") << 2 << 7 << 8 << QByteArray("07C08.");
        QTest::newRow("video mode 13") << 2 << 13 << 2 << QByteArray("13C02.");
        QTest::newRow("luminance 0") << 2 << 0 << 20 << QByteArray("00C20.");
        QTest::newRow("menu on") << 2 << 1 << 15 << QByteArray("01C15.");
        // 100 does not fit the two digits of the format, so it is refused as a value, as a menu
        // and as a key, and is not shortened into a different valid command.
        QTest::newRow("value 100") << 2 << 100 << 20 << QByteArray();
        QTest::newRow("value -1") << 2 << -1 << 20 << QByteArray();
        QTest::newRow("menu 100") << 2 << 5 << 100 << QByteArray();
        // Keys are sent with a small c and settings with a capital C. Switching the menu on is the
        // setting "01C15.", while switching it off goes the way of the keys as "02c15.".
        QTest::newRow("key right") << 3 << 4 << 0 << QByteArray("04c15.");
        QTest::newRow("menu off") << 3 << 2 << 0 << QByteArray("02c15.");
        QTest::newRow("key 100") << 3 << 100 << 0 << QByteArray();
    }

    void builders()
    {
        QFETCH(int, kind);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QByteArray, bytes);
        CMacCodeKorvaNex code;
        // Zero-filled so that the last check means something: after a refused command the first
        // byte must still be 0.
        unsigned char buf[kCommandBufferSize] = {};
        int len = 0;
        switch (kind) {
        case 0: len = code.makeSelectInputCode(buf, a); break;
        case 1: len = code.makeSelectOutputCode(buf, a); break;
        case 2: len = code.makeCardMenuCode(buf, a, b); break;
        default: len = code.makeOsdKeyCode(buf, a); break;
        }
        // The array is built from the returned length, not up to a terminator, so a wrong length
        // fails here as surely as wrong bytes. A refusal returns 0 and compares equal to the empty
        // array.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), len), bytes);
        if (bytes.isEmpty())
            QCOMPARE(buf[0], (unsigned char)0);  // a refused command writes nothing
    }

    // --- the simulator ---

    void simulatorRecordsCardSetup()
    {
        // The other tests trust the simulator's record of card commands, so its own rules are
        // checked first. A card command belongs to the port selected last, a refused selection or
        // command leaves no entry, and the selections themselves are not entries. Of the commands
        // below, "36C08.", "01C15." and "04c15." remain, which makes three.
        CDeviceSimulator sim(QStringLiteral("KORVA-NEX3232"));
        QCOMPARE(sim.replyTo("33SETIN."), QByteArray("Out Of Range!"));
        QCOMPARE(sim.replyTo("12SETOUT."), QByteArray("Command OK!"));
        QCOMPARE(sim.replyTo("36C08."), QByteArray("Command OK!"));
        QCOMPARE(sim.replyTo("5SETIN."), QByteArray("Command OK!"));
        QCOMPARE(sim.replyTo("01C15."), QByteArray("Command OK!"));
        QCOMPARE(sim.replyTo("04c15."), QByteArray("Command OK!"));
        QCOMPARE(sim.replyTo("04c16."), QByteArray("Command Invalid!"));
        const QList<CDeviceSimulator::CardCommand> got = sim.cardCommands();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].side, CDeviceSimulator::OutputCard);
        QCOMPARE(got[0].port, 12);
        QCOMPARE(got[0].command, QByteArray("36C08."));
        QCOMPARE(got[2].side, CDeviceSimulator::InputCard);
        QCOMPARE(got[2].port, 5);
        QCOMPARE(got[2].command, QByteArray("04c15."));
        // EXITSET ends the selection, after which neither an input nor an output is selected.
        QCOMPARE(sim.replyTo("EXITSET."), QByteArray("Command OK!"));
        QCOMPARE(sim.selectedSide(), CDeviceSimulator::NoCard);
    }

    // A wall of mixed cards: the kinds come from the device's card lists.
    void cardKindsFromTheDevice()
    {
        TcpDevice device;
        // Each character is one card. The inputs "36F1" must arrive as 3, 6, 0, 1, so F stands for
        // an empty slot and becomes 0. The types are set before the link comes up.
        device.sim.setCardTypes("36F1", "4569");
        QVERIFY(device.up());
        g_tcpClientMgr->sendSearchBoardType();
        QTRY_COMPARE_WITH_TIMEOUT(g_inputMgr->m_inCardTypes, (QList<int>{3, 6, 0, 1}), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(g_outPutMgr->m_outCardTypes, (QList<int>{4, 5, 6, 9}), 3000);
        // The search for the board types was itself recorded; without this line it would stand in
        // front of the commands compared at the end.
        device.sim.clearReceived();

        CDlgSetInputAttribute input(QStringList(), QList<int>(), 12);
        // Three of four cards are present, hence 24 ports. The first two cards fill the indexes 0
        // to 15 with ports 1 to 16, card 2 is left out, and index 16 is therefore port 25. An
        // index in the list is not the port number minus one.
        QCOMPARE(input.m_pNumberCombo->count(), 24);
        QCOMPARE(input.m_pNumberCombo->itemText(16), QString("25"));  // card 2 is absent
        // Input 12 is on card 1, type 6, with 8 resolutions. Output 20 below is on card 2, type 6
        // on the output side, with 9. The same type number means a different list on each side.
        QCOMPARE(input.m_pResolutionCombo->count(), 8);
        CDlgSetOutputAttribute output(20);
        QCOMPARE(output.m_pResolutionCombo->count(), 9);
        output.m_pResolutionCombo->setCurrentIndex(indexOfText(output.m_pResolutionCombo, "1920x1080 @24"));
        // Opening the second dialog moved the device's selection from the input to output 20, so
        // the resolution command that follows lands on the output card.
        QVERIFY(deviceGot(device.sim, {"12SETIN.", "20SETOUT.", "22C08."}));
        const auto last = device.sim.cardCommands().last();
        QCOMPARE(last.side, CDeviceSimulator::OutputCard);
        QCOMPARE(last.port, 20);
    }

    // --- the input card dialog ---

    void inputOpensOnItsPort_data()
    {
        // The asked port is shown only if its card is present. Port 26 lies on card 3, which is 0
        // here, so the dialog falls back to the first listed port. With the first card absent that
        // is port 9, not port 1.
        QTest::addColumn<QList<int>>("cards");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("shown");
        QTest::newRow("first listed port") << QList<int>{3, 6, 1, 0} << 1 << 1;
        QTest::newRow("another port") << QList<int>{3, 6, 1, 0} << 12 << 12;
        QTest::newRow("port of an absent card") << QList<int>{3, 6, 1, 0} << 26 << 1;
        QTest::newRow("first card absent") << QList<int>{0, 6} << 3 << 9;
    }

    // Opening selects exactly the shown port on the device, once, and sends
    // nothing else.
    void inputOpensOnItsPort()
    {
        QFETCH(QList<int>, cards);
        QFETCH(int, port);
        QFETCH(int, shown);
        TcpDevice device;
        QVERIFY(device.up());
        TestInputs inputs(32);
        g_inputMgr->m_inCardTypes = cards;
        // Has to exist before the dialog does, because the selection under test is sent while the
        // dialog is being constructed.
        CommandRecorder recorder;
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), port);
        QCOMPARE(dlg.m_nPort, shown);
        QCOMPARE(dlg.m_pNameCombo->currentText(), QStringLiteral("In %1").arg(shown));
        // The name list and the number list run in parallel, and one index is used for both, so
        // they must have the same length.
        QCOMPARE(dlg.m_pNameCombo->count(), dlg.m_pNumberCombo->count());
        const QByteArray select = QByteArray::number(shown) + "SETIN.";
        QCOMPARE(sentBytes(recorder), Bytes{select});
        QVERIFY(deviceGot(device.sim, {select}));
    }

    void inputPortListsFollowEachOther()
    {
        TcpDevice device;
        QVERIFY(device.up());
        TestInputs inputs(32);
        g_inputMgr->m_inCardTypes = {3, 6, 1, 2};
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 1);
        QCOMPARE(dlg.m_pNumberCombo->count(), 32);
        QVERIFY(deviceGot(device.sim, {"1SETIN."}));
        device.sim.clearReceived();
        CommandRecorder recorder;

        // Index 9 is port 10, on the second card. Changing one list moves the other to the same
        // index, and that second change must not select the port again.
        dlg.m_pNumberCombo->setCurrentIndex(9);  // port 10, card type 6
        QCOMPARE(dlg.m_pNameCombo->currentIndex(), 9);
        QCOMPARE(entries(dlg.m_pResolutionCombo), CCardCodes::inputResolutions(6));
        QVERIFY(!dlg.m_pVideoModeCombo->isEnabled());
        // The dialog is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the box itself was hidden on purpose.
        QVERIFY(dlg.m_pAdjustBox->isHidden());
        QVERIFY(dlg.m_pOsdBox->isHidden());

        dlg.m_pNameCombo->setCurrentIndex(2);  // port 3, card type 3
        QCOMPARE(dlg.m_pNumberCombo->currentIndex(), 2);
        QCOMPARE(dlg.m_pResolutionCombo->count(), 13);
        QVERIFY(dlg.m_pVideoModeCombo->isEnabled());
        QVERIFY(!dlg.m_pAdjustBox->isHidden());
        // Two port changes, one through each list, gave exactly two selections. Neither the list
        // that followed along nor the refilled resolution list sent anything.
        QVERIFY(!dlg.m_pOsdBox->isHidden());
        // Refilling the list sent no resolution.
        QCOMPARE(sentBytes(recorder), (Bytes{"10SETIN.", "3SETIN."}));

        // The code must come from the input column, where 1440x1050 is 08; in the output column 08
        // stands for 1440x900. The last selection was port 3, so that is where the command has to
        // arrive.
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1440x1050 @60"));
        QCOMPARE(sentBytes(recorder).last(), QByteArray("08C08."));
        QVERIFY(deviceGot(device.sim, {"10SETIN.", "3SETIN.", "08C08."}));
        QCOMPARE(device.sim.cardCommands().last().port, 3);
    }

    void inputCardTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("resolutions");
        QTest::addColumn<bool>("videoMode");
        QTest::addColumn<bool>("boxes");
        // Only type 3 has a video mode and the picture and menu boxes. Types 3 and 6 have
        // resolutions, 13 and 8 of them, and on the input side it is exactly these that apply a
        // choice at once. The other types can be selected but offer nothing to set.
        QTest::newRow("1") << 1 << 0 << false << false;
        QTest::newRow("2") << 2 << 0 << false << false;
        QTest::newRow("3") << 3 << 13 << true << true;
        QTest::newRow("6") << 6 << 8 << false << false;
        QTest::newRow("7") << 7 << 0 << false << false;
        QTest::newRow("8") << 8 << 0 << false << false;
    }

    void inputCardTypes()
    {
        QFETCH(int, type);
        QFETCH(int, resolutions);
        QFETCH(bool, videoMode);
        QFETCH(bool, boxes);
        g_inputMgr->m_inCardTypes = {type};
        // One card in the list and eight ports on the device, so the list holds this card's ports
        // and nothing else.
        g_nPorts = 8;
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 5);
        QCOMPARE(dlg.m_pNumberCombo->count(), 8);
        QCOMPARE(dlg.m_pResolutionCombo->count(), resolutions);
        QCOMPARE(dlg.m_pResolutionCombo->isEnabled(), resolutions > 0);
        QCOMPARE(dlg.m_pVideoModeCombo->isEnabled(), videoMode);
        QCOMPARE(!dlg.m_pAdjustBox->isHidden(), boxes);
        QCOMPARE(!dlg.m_pOsdBox->isHidden(), boxes);
        QCOMPARE(dlg.m_bApplyAtOnce, resolutions > 0);
    }

    void inputVideoModes()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 4);
        QCOMPARE(entries(dlg.m_pVideoModeCombo), (QStringList{"CV", "YPbPr", "VGA", "YC"}));
        // Starts with the last entry because the list opens on index 0. Setting 0 first would
        // change nothing and send nothing, and the test would miss the command for CV.
        for (int i : {3, 0, 1, 2})
            dlg.m_pVideoModeCombo->setCurrentIndex(i);
        QVERIFY(deviceGot(device.sim, {"4SETIN.", "12C02.", "01C02.", "03C02.", "05C02."}));
    }

    void pictureAdjustments_data()
    {
        // Entry n goes to menu 20 + n, so phase, entry 3, with value 63 gives "63C23.". The rows
        // for phase and up use the largest value their box allows, and small values check the
        // leading zero.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("luminance 0") << 0 << 0 << QByteArray("00C20.");
        QTest::newRow("contrast 5") << 1 << 5 << QByteArray("05C21.");
        QTest::newRow("saturation 99") << 2 << 99 << QByteArray("99C22.");
        QTest::newRow("phase 63") << 3 << 63 << QByteArray("63C23.");
        QTest::newRow("clock low 7") << 4 << 7 << QByteArray("07C24.");
        QTest::newRow("clock high 10") << 5 << 10 << QByteArray("10C25.");
        QTest::newRow("left 42") << 6 << 42 << QByteArray("42C26.");
        QTest::newRow("right 9") << 7 << 9 << QByteArray("09C27.");
        QTest::newRow("up 23") << 8 << 23 << QByteArray("23C28.");
        QTest::newRow("down 1") << 9 << 1 << QByteArray("01C29.");
    }

    // A value typed and committed with Return is sent; leaving the field
    // afterwards sends nothing more.
    void pictureAdjustments()
    {
        QFETCH(int, entry);
        QFETCH(int, value);
        QFETCH(QByteArray, command);
        TcpDevice device;
        QVERIFY(device.up());
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 1);
        QSpinBox* spin = dlg.m_adjustSpins[entry];
        QCOMPARE(spin->value(), 0);
        dlg.show();
        // Key presses go to the widget with the focus, and that needs an active window; being
        // visible is not enough.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // With this focus reason a spin box selects its whole text, as it does when the operator
        // tabs into it. The digits typed next then replace the 0 that is shown.
        spin->setFocus(Qt::TabFocusReason);
        // Typed and committed with Return, then left with Tab.
        typeKeys(&dlg, QString::number(value) + " Return Tab");
        // If Tab had not moved the focus on, the check below would say nothing about leaving the
        // field. For luminance 0 the typed value equals the shown one and still has to be sent,
        // once.
        QVERIFY(QApplication::focusWidget() != spin);
        QCOMPARE(receivedUpToMark(device.sim), (Bytes{"1SETIN.", command}));
    }

    void pictureRangesHoldAtTheBox()
    {
        g_inputMgr->m_inCardTypes = {3};
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 1);
        const QList<int> maxima{99, 99, 99, 63, 99, 99, 99, 99, 23, 23};
        for (int i = 0; i < 10; ++i) {
            // Label, maximum and menu of each box come from the same table row, so a changed row
            // order shows up here in the label or the range.
            QCOMPARE(dlg.m_adjustSpins[i]->maximum(), maxima[i]);
            QCOMPARE(dlg.m_adjustSpins[i]->minimum(), 0);
            QCOMPARE(dlg.m_adjustLabels[i]->text(), uiText(QLatin1String(CCardCodes::pictureAdjustments()[i].labelKey)));
        }
        // A value outside the range is refused with a message, never sent.
        CommandRecorder recorder;
        // The limit is inclusive: 64 is refused with one warning where the maximum is 63, while 63
        // itself passes.
        QVERIFY(!CCardDialogs::checkValue(&dlg, 64, 63));
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked[0].kind, CModalSeam::Warning);
        QVERIFY(CCardDialogs::checkValue(&dlg, 63, 63));
        // A second barrier, independent of the spin boxes: 100 does not fit two digits, so the
        // call sends nothing at all.
        CLinks::sendCardMenu(100, 20);
        QVERIFY(recorder.isEmpty());
    }

    void osdKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("up") << 0 << QByteArray("05c15.");
        QTest::newRow("down") << 1 << QByteArray("06c15.");
        QTest::newRow("left") << 2 << QByteArray("03c15.");
        QTest::newRow("right") << 3 << QByteArray("04c15.");
    }

    void osdKeys()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, command);
        TcpDevice device;
        QVERIFY(device.up());
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 2);
        QCOMPARE(dlg.m_osdButtons[key]->text(), uiText(QLatin1String(CCardCodes::osdKeys()[key].labelKey)));
        dlg.show();
        // The click is delivered straight to the button, so it is enough that the window is
        // exposed. The tests that type wait for an active window instead.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.m_osdButtons[key], Qt::LeftButton);
        // One click is a complete sequence: menu on, the key, menu off. The menu is closed again
        // each time, so no key depends on what an earlier click left behind.
        QCOMPARE(receivedUpToMark(device.sim), (Bytes{"2SETIN.", "01C15.", command, "02c15."}));
    }

    // The input tree's attribute action runs the dialog on the selected input.
    void inputTreeOpensTheDialog()
    {
        TcpDevice device;
        QVERIFY(device.up());
        CInputWidgetTree* tree = g_inputTree;
        QVERIFY(tree);
        auto* group = new QTreeWidgetItem(QStringList("Cams"));
        tree->addTopLevelItem(group);
        g_inputMgr->newGroup(group, "Cams");
        QList<QTreeWidgetItem*> items;
        // The ports are out of order on purpose, so items[0] is port 5. A dialog that took the row
        // for the port number would open on the wrong input.
        for (int p : {5, 3}) {
            auto* item = new QTreeWidgetItem(group, QStringList(QStringLiteral("Cam %1").arg(p)));
            items << item;
            g_inputMgr->addPort(group, item, item->text(0), p);
            // The manager is searched in both directions, from port to item and from item to port,
            // so both maps need the entry.
            g_inputMgr->m_itemOfPort.insert(p, item);
            g_inputMgr->m_portOfItem.insert(item, p);
        }
        // A guard and not plain code at the end, because a failed check leaves the test early and
        // would leave pointers to dead items in the global manager. The manager lets go of the
        // items first; deleting the group then deletes its children too.
        auto forget = qScopeGuard([&] {
            g_inputMgr->removeGroup(group, items);
            g_inputMgr->m_itemOfPort.clear();
            g_inputMgr->m_portOfItem.clear();
            delete group;
        });
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        tree->clearSelection();
        items[0]->setSelected(true);
        tree->setCurrentItem(items[0]);

        int shownPort = 0;
        QString shownName;
        // The action below blocks in the modal dialog until that closes. The timer therefore has
        // to be set beforehand: it fires inside the dialog's own event loop, reads what is shown
        // and ends the dialog. A failed check here leaves only the lambda, so the port stays 0 and
        // the comparison after the action fails too.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<CDlgSetInputAttribute*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            shownPort = dlg->m_nPort;
            shownName = dlg->m_pNameCombo->currentText();
            dlg->m_pOkButton->click();
        });
        tree->m_actAttribute->trigger();
        QCOMPARE(shownPort, 5);
        QCOMPARE(shownName, QString("Cam 5"));
        QCOMPARE(tree->m_nAttributePort, 5);
        QVERIFY(deviceGot(device.sim, {"5SETIN."}));

        // A group alone opens nothing, nor does a locked screen.
        int opened = 0;
        // Closes a dialog that should not have opened, so that a mistake gives a wrong count and
        // not a test that hangs.
        const auto closeAnyDialog = [&] {
            QTimer::singleShot(0, this, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    ++opened;
                    w->close();
                }
            });
        };
        tree->clearSelection();
        group->setSelected(true);
        closeAnyDialog();
        tree->m_actAttribute->trigger();
        group->setSelected(false);
        items[0]->setSelected(true);
        g_mainWindow->m_bLocked = true;
        closeAnyDialog();
        tree->m_actAttribute->trigger();
        // When no dialog opens there is no inner event loop, so the timers are still waiting. They
        // must run now, while the locals they refer to still exist.
        QCoreApplication::processEvents();
        QCOMPARE(opened, 0);
        // One message for the two refused tries together.
        QCOMPARE(m_asked.size(), 1);
        // The recording was not cleared, so the single selection from the first opening must still
        // be all there is.
        QVERIFY(deviceGot(device.sim, {"5SETIN."}));
    }

    // --- the output card attribute dialog ---

    void outputOpensOnItsPort_data()
    {
        QTest::addColumn<QList<int>>("cards");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("shown");
        QTest::newRow("first listed output") << QList<int>{1, 4} << 1 << 1;
        QTest::newRow("output 12") << QList<int>{1, 4} << 12 << 12;
        // The first card is an empty slot, so port 1 is not listed and the first listed output is
        // 9. Port 0 in the next row stands for no particular output and also leads to the first
        // listed one.
        QTest::newRow("output of an absent card") << QList<int>{0, 4} << 1 << 9;
        QTest::newRow("no port") << QList<int>{6} << 0 << 1;
    }

    void outputOpensOnItsPort()
    {
        QFETCH(QList<int>, cards);
        QFETCH(int, port);
        QFETCH(int, shown);
        TcpDevice device;
        QVERIFY(device.up());
        g_outPutMgr->m_outCardTypes = cards;
        CommandRecorder recorder;
        CDlgSetOutputAttribute dlg(port);
        QCOMPARE(dlg.m_nPort, shown);
        // Each card that is present adds eight ports and each 0 adds none: {1, 4} gives 16, {0, 4}
        // gives 8.
        QCOMPARE(dlg.m_pNumberCombo->count(), 8 * (cards.size() - cards.count(0)));
        const QByteArray select = QByteArray::number(shown) + "SETOUT.";
        QCOMPARE(sentBytes(recorder), Bytes{select});
        QVERIFY(deviceGot(device.sim, {select}));
    }

    void outputVgaResolutions()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_outPutMgr->m_outCardTypes = {1, 4};
        CDlgSetOutputAttribute dlg(1);
        // Output 1 is on a card without resolutions, output 9 on the VGA card behind it. The list
        // is refilled with 17 entries and shows its first, but that display alone must not send
        // anything, so "01C08." is missing from the list below.
        dlg.m_pNumberCombo->setCurrentIndex(CCardDialogs::indexOfPort(dlg.m_pNumberCombo, 9));
        QCOMPARE(dlg.m_pNameCombo->currentIndex(), dlg.m_pNumberCombo->currentIndex());
        QCOMPARE(dlg.m_pResolutionCombo->currentText(), QString("800x600 @60"));
        QCOMPARE(dlg.m_pResolutionCombo->count(), 17);
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1920x1080i @50"));
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1400x1050 @60"));
        QVERIFY(deviceGot(device.sim, {"1SETOUT.", "9SETOUT.", "36C08.", "07C08."}));
    }

    void outputCardTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("resolutions");
        QTest::addColumn<bool>("videoMode");
        QTest::addColumn<bool>("boxes");
        QTest::addColumn<bool>("atOnce");
        // Applying at once does not follow from having resolutions: the DVI row has none and is
        // still marked. Read the last column as a property of the card type.
        QTest::newRow("HDMI") << 1 << 0 << false << false << false;
        QTest::newRow("DVI") << 2 << 0 << false << false << true;
        QTest::newRow("VGA") << 4 << 17 << true << false << true;
        QTest::newRow("DVI85") << 5 << 13 << false << false << true;
        QTest::newRow("SDI") << 6 << 9 << false << true << true;
        QTest::newRow("SF") << 7 << 0 << false << false << false;
        QTest::newRow("CAT5") << 8 << 0 << false << false << false;
        QTest::newRow("PJ") << 9 << 13 << false << false << true;
    }

    void outputCardTypes()
    {
        QFETCH(int, type);
        QFETCH(int, resolutions);
        QFETCH(bool, videoMode);
        QFETCH(bool, boxes);
        QFETCH(bool, atOnce);
        g_outPutMgr->m_outCardTypes = {type};
        g_nPorts = 8;
        CDlgSetOutputAttribute dlg(3);
        QCOMPARE(dlg.m_pResolutionCombo->count(), resolutions);
        QCOMPARE(dlg.m_pResolutionCombo->isEnabled(), resolutions > 0);
        QCOMPARE(dlg.m_pVideoModeCombo->isEnabled(), videoMode);
        // This holds for the VGA card too, although its mode list opens on CV. The colour
        // standards become available when CV is chosen, not when it is merely shown at opening.
        QVERIFY(!dlg.m_pCvStandardCombo->isEnabled());
        QCOMPARE(!dlg.m_pAdjustBox->isHidden(), boxes);
        QCOMPARE(!dlg.m_pOsdBox->isHidden(), boxes);
        QCOMPARE(dlg.m_bApplyAtOnce, atOnce);
        // The picture and menu boxes have no command: shown for SDI, never usable.
        QVERIFY(!dlg.m_pAdjustBox->isEnabled());
        QVERIFY(!dlg.m_pOsdBox->isEnabled());
    }

    // A projector resolution is offered, so it is sent when chosen.
    void outputProjectorResolutionIsSent()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_outPutMgr->m_outCardTypes = {9};
        CDlgSetOutputAttribute dlg(2);
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1280x960 @60"));
        QVERIFY(deviceGot(device.sim, {"2SETOUT.", "30C08."}));
    }

    void outputVideoModeAndColourStandard()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_outPutMgr->m_outCardTypes = {4};
        CDlgSetOutputAttribute dlg(1);
        QCOMPARE(entries(dlg.m_pVideoModeCombo), CCardCodes::outputVideoModes());
        QCOMPARE(entries(dlg.m_pCvStandardCombo), CCardCodes::cvStandards());
        // The list already stands on CV, so another mode is chosen first; going back to index 0 is
        // then a real change that sends "01C02." and opens the standards. Opening them sends
        // nothing of its own: no standard appears before PAL-B with 16.
        dlg.m_pVideoModeCombo->setCurrentIndex(1);  // YPbPr
        QVERIFY(!dlg.m_pCvStandardCombo->isEnabled());
        dlg.m_pVideoModeCombo->setCurrentIndex(0);  // CV
        QVERIFY(dlg.m_pCvStandardCombo->isEnabled());
        dlg.m_pCvStandardCombo->setCurrentIndex(3);  // PAL-B
        dlg.m_pCvStandardCombo->setCurrentIndex(4);  // SECAM
        dlg.m_pVideoModeCombo->setCurrentIndex(2);  // VGA
        QVERIFY(!dlg.m_pCvStandardCombo->isEnabled());
        QVERIFY(deviceGot(device.sim, {"1SETOUT.", "03C02.", "01C02.", "16C02.", "17C02.", "05C02."}));
    }

    // The wall's menu entry opens the output card dialog on the first selected tile's output.
    void mainWindowOpensTheOutputDialog()
    {
        TcpDevice device;
        QVERIFY(device.up());
        Wall wall(32);
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        CScreenItem* tile = g_outPutMgr->screenItem(12);
        QVERIFY(tile);
        tile->setSelected(true);
        int shownPort = 0;
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<CDlgSetOutputAttribute*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            shownPort = dlg->m_nPort;
            dlg->m_pCancelButton->click();
        });
        // Blocks until the timer above has cancelled the dialog. The selection reaches the device
        // all the same, because it is sent on opening and Cancel does not take it back.
        wall.view->sl_Attribute();
        QCOMPARE(shownPort, 12);
        QVERIFY(deviceGot(device.sim, {"12SETOUT."}));
    }

    // --- the output resolution dialog ---

    void resolutionDialogOffersByCard()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_outPutMgr->m_outCardTypes = {1, 4, 6, 9};
        CommandRecorder recorder;
        // Unlike the attribute dialog this one selects no output when it opens or when another
        // port is chosen. On output 1 there is nothing to apply, since its card type has no
        // resolutions.
        CDlgSetOutput dlg;
        QCOMPARE(dlg.currentPort(), 1);
        QCOMPARE(dlg.m_pResolutionCombo->count(), 0);
        QVERIFY(!dlg.m_pResolutionCombo->isEnabled());
        QVERIFY(!dlg.m_pApplyButton->isEnabled());

        dlg.m_pNumberCombo->setCurrentIndex(CCardDialogs::indexOfPort(dlg.m_pNumberCombo, 9));
        QCOMPARE(dlg.m_pNameCombo->currentIndex(), dlg.m_pNumberCombo->currentIndex());
        QCOMPARE(dlg.m_pResolutionCombo->currentText(), QString("800x600 @60"));
        QVERIFY(dlg.m_pResolutionCombo->isEnabled());
        QVERIFY(dlg.m_pApplyButton->isEnabled());
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1440x900 @60"));
        QVERIFY(recorder.isEmpty());  // nothing before Apply

        // Apply selects the output first, every time.
        dlg.m_pApplyButton->click();
        dlg.m_pApplyButton->click();
        // The index comes from the number list but is set on the name list. That works because
        // both hold the same ports in the same order.
        dlg.m_pNameCombo->setCurrentIndex(CCardDialogs::indexOfPort(dlg.m_pNumberCombo, 20));
        dlg.m_pResolutionCombo->setCurrentIndex(indexOfText(dlg.m_pResolutionCombo, "1920x1080 @24"));
        dlg.m_pApplyButton->click();
        // Each Apply sends the pair again, even when nothing changed in between. The selection may
        // have been moved by another dialog meanwhile, and the resolution would then go to the
        // wrong card.
        QVERIFY(deviceGot(device.sim, {"9SETOUT.", "08C08.", "9SETOUT.", "08C08.", "20SETOUT.", "22C08."}));
        QCOMPARE(device.sim.cardCommands().last().port, 20);
        QCOMPARE(device.sim.cardCommands().last().side, CDeviceSimulator::OutputCard);

        // A projector output has no list here: nothing can be applied.
        dlg.m_pNumberCombo->setCurrentIndex(CCardDialogs::indexOfPort(dlg.m_pNumberCombo, 25));
        // The attribute dialog does offer resolutions for card type 9, so the two dialogs do not
        // share one rule for which cards they serve.
        QCOMPARE(dlg.m_pResolutionCombo->count(), 0);
        QVERIFY(!dlg.m_pApplyButton->isEnabled());
    }

    void resolutionDialogSkipsAbsentCards()
    {
        g_outPutMgr->m_outCardTypes = {0, 4};
        g_nPorts = 16;
        CDlgSetOutput dlg;
        // Card 0 is absent, so the list begins with 9. The dialog opens on that output and already
        // holds its 17 resolutions.
        QCOMPARE(entries(dlg.m_pNumberCombo),
                 (QStringList{"9", "10", "11", "12", "13", "14", "15", "16"}));
        QCOMPARE(dlg.m_pResolutionCombo->count(), 17);
    }

    // --- the display-setting dialog ---

    void displayDialogBuildsQuietly()
    {
        CommandRecorder recorder;
        CDlgScrSetting dlg;
        QVERIFY(recorder.isEmpty());
        // Fixed: 480 x 400, or more where the font needs it (tst_captions checks nothing is cut).
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(dlg.width() >= 480 && dlg.height() >= 400);
        fitsWhole(&dlg);
        QCOMPARE(entries(dlg.m_pResolutionBox), CCardCodes::displayResolutions());
        QCOMPARE(entries(dlg.m_pModelBox), CCardCodes::displayModes());
        QCOMPARE(dlg.m_sliders.size(), 8);
        // Slider and spin box of the same index mirror each other in both directions. A value
        // beyond the range stops at the end: 140 leaves the slider at 100.
        dlg.m_sliders[2]->setValue(70);
        QCOMPARE(dlg.m_spins[2]->value(), 70);
        dlg.m_spins[2]->setValue(140);
        QCOMPARE(dlg.m_sliders[2]->value(), 100);
        QVERIFY(recorder.isEmpty());
        // Fine adjustments and menu keys have no command: disabled.
        QVERIFY(!dlg.m_pAdjustBox->isEnabled());
        QVERIFY(!dlg.m_pMenuBox->isEnabled());
        // The slots are called directly, without running the dialog modally, to read the results
        // they set: 1 for the confirming key and 0 for leaving.
        dlg.sl_SureOkBtn();
        QCOMPARE(dlg.result(), 1);
        dlg.sl_ExitBtn();
        QCOMPARE(dlg.result(), 0);
    }

    // Every control of the display-setting dialog shows whole inside it, at
    // least at its smallest size; in a desktop's usual 9-point font the
    // dialog is 480 x 400.
    static void fitsWhole(QDialog* dlg)
    {
        // Sizes and positions are settled only when the layout has run, so the dialog is shown and
        // its events are processed before anything is measured.
        dlg->show();
        QApplication::processEvents();
        const QSize least = dlg->layout()->minimumSize();
        QVERIFY2(least.width() <= dlg->width() && least.height() <= dlg->height(),
                 qPrintable(QStringLiteral("needs %1 x %2").arg(least.width()).arg(least.height())));
        for (QWidget* w : dlg->findChildren<QWidget*>()) {
            // Hidden children take no room. Children that are windows themselves, such as a list's
            // popup, lie outside the dialog and would fail the containment check.
            if (!w->isVisibleTo(dlg) || w->isWindow())
                continue;
            // Translated into the dialog's coordinates, since a child's own position is relative
            // to its parent, which may be a group box.
            const QRect shown(w->mapTo(dlg, QPoint(0, 0)), w->size());
            QVERIFY2(dlg->rect().contains(shown), w->metaObject()->className());
            // The field of a spin box needs the height of its digits.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
                QVERIFY(w->height() >= w->fontMetrics().height());
                continue;
            }
            // The size a control needs is its hint or its set minimum, whichever is larger, but no
            // more than its set maximum. A key with a fixed small size is thus measured by that
            // size and not by a larger hint.
            const QSize smallest = w->minimumSizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
            QVERIFY2(w->width() >= smallest.width() && w->height() >= smallest.height(), w->metaObject()->className());
        }
        dlg->hide();
    }

    void displayDialogIs480By400()
    {
        // The application font is global, so it is put back afterwards for the tests that follow.
        // The inner block destroys the dialog before that happens.
        const QFont before = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        {
            CDlgScrSetting dlg;
            QCOMPARE(dlg.size(), QSize(480, 400));
            fitsWhole(&dlg);
        }
        QApplication::setFont(before);
    }

    void displayDialogSendsOnBothLinks_data()
    {
        QTest::addColumn<bool>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("command");
        // The code comes from the index: entry 5 gives 07, entry 8 gives 11 and entry 9 gives 12.
        // For the modes, entry 2 gives 05 and entry 3 gives 03.
        QTest::newRow("1440 x 900") << false << 5 << QByteArray("07C08.");
        QTest::newRow("1680 x 1050") << false << 8 << QByteArray("11C08.");
        QTest::newRow("1920 x 1080") << false << 9 << QByteArray("12C08.");
        QTest::newRow("VGA mode") << true << 2 << QByteArray("05C02.");
        QTest::newRow("PYbPr mode") << true << 3 << QByteArray("03C02.");
    }

    void displayDialogSendsOnBothLinks()
    {
        QFETCH(bool, mode);
        QFETCH(int, index);
        QFETCH(QByteArray, command);
        CDeviceSimulator serialSim(QStringLiteral("KORVA-NEX3232"));
        CSerialClient* serial = openSerial(serialSim);
        QVERIFY(linkUp(serialSim, serial));
        serialSim.clearReceived();
        TcpDevice device;
        QVERIFY(device.up());
        CDlgScrSetting dlg;
        CommandRecorder recorder;
        (mode ? dlg.m_pModelBox : dlg.m_pResolutionBox)->setCurrentIndex(index);
        // The card dialogs use one link, but this dialog sends the same command over both, serial
        // first and TCP second. With both links up one choice therefore makes two entries.
        QCOMPARE(recorder.size(), 2);
        QVERIFY(recorder[0].serial);
        QVERIFY(!recorder[1].serial);
        QVERIFY(deviceGot(serialSim, {command}));
        QVERIFY(deviceGot(device.sim, {command}));
    }

    // --- the wheel over the lists and spin boxes that send ---

    // A wheel notch over a list or spin box without the focus (the pointer
    // passing over it), or with only the focus the dialog gave it when it
    // opened, changes and sends nothing; over one the operator focused it
    // steps the choice, which is sent as a choice by the operator is.
    void wheelOnlyOverTheFocusedControl_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("control");
        // What one notch sends when the operator has focused the control. Lists start on index 0
        // and go to index 1, and the luminance goes from 0 to 1, so the second colour standard,
        // NTSC-443, gives "14C02.".
        QTest::addColumn<Bytes>("focusedSends");
        QTest::newRow("input, port names") << "input" << "names" << Bytes{"2SETIN."};
        QTest::newRow("input, port numbers") << "input" << "numbers" << Bytes{"2SETIN."};
        QTest::newRow("input, resolution") << "input" << "resolution" << Bytes{"02C08."};
        QTest::newRow("input, video mode") << "input" << "videoMode" << Bytes{"03C02."};
        QTest::newRow("input, luminance") << "input" << "luminance" << Bytes{"01C20."};
        QTest::newRow("output, port names") << "output" << "names" << Bytes{"2SETOUT."};
        QTest::newRow("output, port numbers") << "output" << "numbers" << Bytes{"2SETOUT."};
        QTest::newRow("output, resolution") << "output" << "resolution" << Bytes{"02C08."};
        QTest::newRow("output, video mode") << "output" << "videoMode" << Bytes{"03C02."};
        QTest::newRow("output, colour standard") << "output" << "cvStandard" << Bytes{"14C02."};
        QTest::newRow("display, resolution") << "display" << "resolution" << Bytes{"02C08."};
        QTest::newRow("display, mode") << "display" << "mode" << Bytes{"12C02."};
    }

    void wheelOnlyOverTheFocusedControl()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, control);
        QFETCH(Bytes, focusedSends);
        TcpDevice device;
        QVERIFY(device.up());
        TestInputs inputs(32);
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        // Where the focus is: on a key of the dialog, on the control as the
        // dialog hands it to its first control, on the control by Tab, or by
        // a click on it (a list's popup opens and Escape closes it).
        for (const char* focus : {"key", "dialog", "Tab", "click"}) {
            // The focus the dialog gives by itself counts as not focused. Only Tab and a click are
            // the operator's doing, and only then may the wheel change something.
            const bool focused = focus == QLatin1String("Tab") || focus == QLatin1String("click");
            // A new dialog for each kind of focus, so that each round starts from index 0 or value
            // 0 and expects the same command.
            std::unique_ptr<QDialog> dlg;
            QWidget* target = nullptr;
            if (dialog == "input") {
                auto* d = new CDlgSetInputAttribute(QStringList(), QList<int>(), 1);
                dlg.reset(d);
                const QMap<QString, QWidget*> controls = {
                    {"names", d->m_pNameCombo}, {"numbers", d->m_pNumberCombo},
                    {"resolution", d->m_pResolutionCombo}, {"videoMode", d->m_pVideoModeCombo},
                    {"luminance", d->m_adjustSpins[0]}};
                target = controls.value(control);
            } else if (dialog == "output") {
                auto* d = new CDlgSetOutputAttribute(1);
                dlg.reset(d);
                if (control == "cvStandard") {
                    // The mode list already shows CV, so it has to go to another mode and back
                    // before the standards are enabled. The two commands this sends are discarded
                    // with those of the opening.
                    d->m_pVideoModeCombo->setCurrentIndex(1);
                    d->m_pVideoModeCombo->setCurrentIndex(0);  // CV: its standards open
                }
                const QMap<QString, QWidget*> controls = {
                    {"names", d->m_pNameCombo}, {"numbers", d->m_pNumberCombo},
                    {"resolution", d->m_pResolutionCombo}, {"videoMode", d->m_pVideoModeCombo},
                    {"cvStandard", d->m_pCvStandardCombo}};
                target = controls.value(control);
            } else {
                auto* d = new CDlgScrSetting;
                dlg.reset(d);
                target = control == "mode" ? d->m_pModelBox : d->m_pResolutionBox;
            }
            // An unknown control name gives a null pointer from the map and stops here. A disabled
            // control would let the unfocused cases pass for the wrong reason.
            QVERIFY(target && target->isEnabled());
            dlg->show();
            QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
            (void)receivedUpToMark(device.sim);  // what opening sent
            // Exactly one of the two pointers is set and the other is null, and the code below
            // uses them to tell a list from a spin box.
            auto* list = qobject_cast<QComboBox*>(target);
            auto* spin = qobject_cast<QSpinBox*>(target);
            const int before = list ? list->currentIndex() : spin->value();
            // The focus on a key of the dialog first; the pointer is over the control.
            for (QPushButton* key : dlg->findChildren<QPushButton*>()) {
                // Opening may have given the focus to the very control under test. Moving it to
                // the first usable key creates a known starting point for all four cases.
                if (key->isVisible() && key->isEnabled()) {
                    key->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
            QVERIFY(!target->hasFocus());
            if (focus == QLatin1String("click")) {
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
                if (QWidget* popup = QApplication::activePopupWidget())
                    QTest::keyClick(popup, Qt::Key_Escape);
                QTRY_VERIFY(!QApplication::activePopupWidget());
                QVERIFY(target->hasFocus());
            } else if (focus != QLatin1String("key")) {
                // The second reason imitates the focus a control gets when its window becomes
                // active. The control then really has the focus, and the wheel must still do
                // nothing.
                target->setFocus(focused ? Qt::TabFocusReason : Qt::ActiveWindowFocusReason);
                QVERIFY(target->hasFocus());
            }
            // A notch down a list, up a spin box; over its middle.
            const QPoint at = target->rect().center();
            // 120 is one notch of a common wheel. Turning down moves a list to the next entry and
            // turning up raises a spin box, so the sign is chosen to make either go up by one
            // index or value.
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, list ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent straight to the control, past the step in which a wheel turn can hand over the
            // focus. That step is covered separately by the focus policy check below.
            QApplication::sendEvent(target, &wheel);
            const int after = list ? list->currentIndex() : spin->value();
            // A spin box sends once it is left.
            if (spin && focused)
                typeKeys(dlg.get(), QStringLiteral("Tab"));
            QCOMPARE(receivedUpToMark(device.sim), focused ? focusedSends : Bytes());
            QCOMPARE(after, focused ? before + 1 : before);
            // A wheel from the window system would first give the focus to a
            // control that takes it by the wheel.
            QVERIFY((target->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
        }
    }

    // --- keys ---

    void keysSendOnlyWhatTheyGive_data()
    {
        QTest::addColumn<QString>("dialog");  // input, output, resolution or display
        QTest::addColumn<QString>("control");  // what has the focus first
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Bytes>("expected");
        QTest::addColumn<bool>("open");  // still open afterwards
        // Means that the keys send nothing; the selection sent on opening is discarded before the
        // keys are typed.
        const Bytes none;
        // The input dialog on input 1, a type-3 card.
        QTest::newRow("input: picture value, Return") << "input" << "luminance" << "4 2 Return" << Bytes{"42C20."} << true;
        QTest::newRow("input: picture value, keypad Enter") << "input" << "phase" << "6 3 Enter" << Bytes{"63C23."} << true;
        // A picture value goes to the device once the operator changed it,
        // and only once: leaving an untouched or already sent field sends
        // nothing, so Tab through the dialog leaves the device's picture as it is.
        QTest::newRow("input: picture value, Return, Tab")
            << "input" << "luminance" << "4 2 Return Tab" << Bytes{"42C20."} << true;
        QTest::newRow("input: picture value, Return, Return") << "input" << "phase" << "6 3 Return Return"
                                                              << Bytes{"63C23."} << true;
        QTest::newRow("input: picture value typed, Tab") << "input" << "luminance" << "7 Tab" << Bytes{"07C20."}
                                                         << true;
        QTest::newRow("input: the shown value typed again, Return")
            << "input" << "luminance" << "0 Return" << Bytes{"00C20."} << true;
        // Stepping alone sends nothing: two steps and one Tab give a single command with the final
        // value 2.
        QTest::newRow("input: stepped, Tab") << "input" << "phase" << "Up Up Tab" << Bytes{"02C23."} << true;
        QTest::newRow("input: untouched, Return") << "input" << "luminance" << "Return" << none << true;
        QTest::newRow("input: Tab through the picture values")
            << "input" << "luminance" << QString("Tab ").repeated(24) << none << true;
        // Round the dialog the Return on a focused Cancel closes it, and
        // nothing has been sent on the way.
        QTest::newRow("input: Return and Tab round the dialog, to OK")
            << "input" << "luminance" << QString("Return Tab ").repeated(24) << none << false;
        QTest::newRow("input: resolution list, Return") << "input" << "resolution" << "Return" << none << true;
        // Down changes the entry and sends it at once; the Return after it must not send it a
        // second time.
        QTest::newRow("input: resolution list, Down, Return")
            << "input" << "resolution" << "Down Return" << Bytes{"02C08."} << true;
        QTest::newRow("input: video-mode list, Enter") << "input" << "videoMode" << "Enter" << none << true;
        QTest::newRow("input: video-mode list, Down, Return")
            << "input" << "videoMode" << "Down Return" << Bytes{"03C02."} << true;
        QTest::newRow("input: name list, Return") << "input" << "name" << "Return" << none << true;
        QTest::newRow("input: number list, Down, Return") << "input" << "number" << "Down Return" << Bytes{"2SETIN."} << true;
        // Space presses a focused key, and the row after it shows that Return and Enter do not,
        // except on the keys that only close the dialog.
        QTest::newRow("input: menu key, Space")
            << "input" << "right" << "Space" << Bytes{"01C15.", "04c15.", "02c15."} << true;
        QTest::newRow("input: menu key, Return, Enter") << "input" << "right" << "Return Enter" << none << true;
        QTest::newRow("input: menu key, Escape") << "input" << "up" << "Escape" << none << false;
        QTest::newRow("input: OK, Return") << "input" << "ok" << "Return" << none << false;
        QTest::newRow("input: OK, Space") << "input" << "ok" << "Space" << none << false;
        QTest::newRow("input: Cancel, Return")
            << "input" << "cancel" << "Return" << none << false;
        // The output card dialog on output 1, a VGA card.
        QTest::newRow("output: resolution list, Return") << "output" << "resolution" << "Return" << none << true;
        QTest::newRow("output: resolution list, Down, Enter")
            << "output" << "resolution" << "Down Enter" << Bytes{"02C08."} << true;
        QTest::newRow("output: video-mode list, Down, Return")
            << "output" << "videoMode" << "Down Return" << Bytes{"03C02."} << true;
        QTest::newRow("output: name list, Return") << "output" << "name" << "Return" << none << true;
        QTest::newRow("output: Cancel, Escape") << "output" << "cancel" << "Escape" << none << false;
        QTest::newRow("output: Cancel, Return") << "output" << "cancel" << "Return" << none << false;
        QTest::newRow("output: resolution list, Down, Return, Tab")
            << "output" << "resolution" << "Down Return Tab" << Bytes{"02C08."} << true;
        QTest::newRow("output: video-mode list, Tab, Return") << "output" << "videoMode" << "Tab Return" << none << true;
        QTest::newRow("output: OK, Return") << "output" << "ok" << "Return" << none << false;
        QTest::newRow("output: OK, Space") << "output" << "ok" << "Space" << none << false;
        QTest::newRow("output: Return and Tab round the dialog, to OK")
            << "output" << "name" << QString("Return Tab ").repeated(8) << none << false;
        // The output resolution dialog on output 1: nothing before Apply.
        QTest::newRow("resolution: name list, Return") << "resolution" << "name" << "Return" << none << true;
        QTest::newRow("resolution: resolution list, Down, Return")
            << "resolution" << "resolution" << "Down Return" << none << true;
        QTest::newRow("resolution: Apply, Return") << "resolution" << "apply" << "Return" << none << true;
        // The first entry of the list is applied as it stands, without having been touched: output
        // 1 is selected and gets code 01.
        QTest::newRow("resolution: Apply, Space") << "resolution" << "apply" << "Space" << Bytes{"1SETOUT.", "01C08."} << true;
        QTest::newRow("resolution: list, Escape") << "resolution" << "resolution" << "Escape" << none << false;
        QTest::newRow("resolution: resolution list, Down, Tab to OK, Return")
            << "resolution" << "resolution" << "Down Tab Return" << none << false;
        QTest::newRow("resolution: OK, Return") << "resolution" << "ok" << "Return" << none << false;
        QTest::newRow("resolution: Cancel, Return") << "resolution" << "cancel" << "Return" << none << false;
        // From Apply, the key after Cancel, so that the round reaches every key.
        QTest::newRow("resolution: Return and Tab round the dialog from Apply, to OK")
            << "resolution" << "apply" << QString("Return Tab ").repeated(6) << none << false;
        // The display-setting dialog.
        QTest::newRow("display: resolution list, Return") << "display" << "resolution" << "Return" << none << true;
        QTest::newRow("display: mode list, Down, Return") << "display" << "mode" << "Down Return" << Bytes{"12C02."} << true;
        QTest::newRow("display: OK, Return") << "display" << "ok" << "Return" << none << false;
        QTest::newRow("display: OK, Space") << "display" << "ok" << "Space" << none << false;
        QTest::newRow("display: list, Escape") << "display" << "resolution" << "Escape" << none << false;
        QTest::newRow("display: mode list, Down, Return, Tab")
            << "display" << "mode" << "Down Return Tab" << Bytes{"12C02."} << true;
        QTest::newRow("display: resolution list, Tab, Return") << "display" << "resolution" << "Tab Return" << none << true;
        QTest::newRow("display: exit, Return") << "display" << "exit" << "Return" << none << false;
        QTest::newRow("display: exit, Enter") << "display" << "exit" << "Enter" << none << false;
        QTest::newRow("display: Return and Tab round the dialog, to OK")
            << "display" << "resolution" << QString("Return Tab ").repeated(6) << none << false;
    }

    // Return commits the field it is typed in and presses no key: no key of a
    // card dialog is its default, and Tab only moves on, but a focused OK or
    // Cancel (Exit), which only close, takes Return and closes the dialog.
    // The device gets what the field gives, and nothing else.
    void keysSendOnlyWhatTheyGive()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(Bytes, expected);
        QFETCH(bool, open);
        TcpDevice device;
        QVERIFY(device.up());
        // Two cards of eight ports, matching the two entries set for each side below.
        g_nPorts = 16;
        g_inputMgr->m_inCardTypes = {3, 3};
        g_outPutMgr->m_outCardTypes = {4, 4};
        std::unique_ptr<QDialog> dlg;
        QMap<QString, QWidget*> controls;
        if (dialog == "input") {
            auto* d = new CDlgSetInputAttribute(QStringList(), QList<int>(), 1);
            dlg.reset(d);
            controls = {{"luminance", d->m_adjustSpins[0]}, {"phase", d->m_adjustSpins[3]},
                        {"resolution", d->m_pResolutionCombo}, {"videoMode", d->m_pVideoModeCombo},
                        {"name", d->m_pNameCombo}, {"number", d->m_pNumberCombo},
                        {"up", d->m_osdButtons[0]}, {"right", d->m_osdButtons[3]}, {"ok", d->m_pOkButton},
                        {"cancel", d->m_pCancelButton}};
        } else if (dialog == "output") {
            auto* d = new CDlgSetOutputAttribute(1);
            dlg.reset(d);
            controls = {{"resolution", d->m_pResolutionCombo}, {"videoMode", d->m_pVideoModeCombo},
                        {"name", d->m_pNameCombo}, {"ok", d->m_pOkButton}, {"cancel", d->m_pCancelButton}};
        } else if (dialog == "resolution") {
            auto* d = new CDlgSetOutput;
            dlg.reset(d);
            controls = {{"name", d->m_pNameCombo}, {"resolution", d->m_pResolutionCombo}, {"apply", d->m_pApplyButton},
                        {"ok", d->m_pOkButton}, {"cancel", d->m_pCancelButton}};
        } else {
            auto* d = new CDlgScrSetting(nullptr);
            dlg.reset(d);
            controls = {{"resolution", d->m_pResolutionBox}, {"mode", d->m_pModelBox}};
            // The two closing keys are found by their labels, which must match to the character,
            // including the spaces inside. If a label changes, the key is missing from the map and
            // the rows for it stop at the check below.
            for (QPushButton* key : d->findChildren<QPushButton*>())
                if (key->text() == QStringLiteral("确  认"))
                    controls.insert("ok", key);
                else if (key->text() == QStringLiteral("退  出"))
                    controls.insert("exit", key);
        }
        QWidget* first = controls.value(control);
        QVERIFY(first);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        (void)receivedUpToMark(device.sim);  // what opening sent
        // The Tab reason makes a spin box select its text, so "4 2" gives 42, and it counts as the
        // operator's own focus.
        first->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), first);

        // Remembers each widget that gets the focus while the script runs, beginning with the
        // first, which had it before the connection was made. It proves that a walk with Tab
        // really passed the keys that were expected to do nothing.
        QList<QWidget*> focused{first};
        QMetaObject::Connection seen = connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            if (now && !focused.contains(now))
                focused << now;
        });
        typeKeys(dlg.get(), keys);
        // The connection refers to a local list, so it must end before the test does. It also
        // keeps later focus changes, such as those on destroying the dialog, out of the record.
        disconnect(seen);
        QCOMPARE(receivedUpToMark(device.sim), expected);
        QCOMPARE(dlg->isVisible(), open);
        if (keys.contains(QLatin1String("Tab")))
            QVERIFY(focused.size() > 1);
        // Six Tabs walk round the whole dialog up to OK, which closes it:
        // every other key had the focus (and Return on it) and pressed
        // nothing.
        if (keys.count(QLatin1String("Tab")) >= 6) {
            // A name the current dialog does not use gives a null pointer here, which matches no
            // key and does no harm.
            const QList<QWidget*> closing = {controls.value("ok"), controls.value("cancel"), controls.value("exit")};
            QVERIFY(focused.contains(controls.value("ok")));
            for (QPushButton* key : dlg->findChildren<QPushButton*>())
                if (key->isVisibleTo(dlg.get()) && key->isEnabled() && !closing.contains(key))
                    QVERIFY2(focused.contains(key), qPrintable(key->text()));
        }
        // Confirming gives 1, Exit and Escape give 0. A script with Tab that closed this dialog
        // ended on the confirming key, so it counts as 1 whatever control it started from.
        if (dialog == "display" && !open)
            QCOMPARE(dlg->result(), control == "ok" || keys.contains(QLatin1String("Tab")) ? 1 : 0);
        dlg.reset();
        // Destroying the dialog must not send anything either, such as a value still standing in a
        // field that loses the focus on the way out.
        QCOMPARE(receivedUpToMark(device.sim), Bytes());
    }

    // --- the choice of link ---

    void linkChoice_data()
    {
        QTest::addColumn<int>("dialog");  // 0 input, 1 output attribute, 2 output resolution
        QTest::addColumn<bool>("serial");
        QTest::addColumn<Bytes>("expected");
        // Follows the steps in the test: select input 3 on opening, go to entry 1 and back to
        // entry 0, then press the up key, which sends menu on, 05 and menu off. Entry 1 comes
        // first because the list opens on entry 0.
        const Bytes input{"3SETIN.", "02C08.", "01C08.", "01C15.", "05c15.", "02c15."};
        const Bytes output{"3SETOUT.", "02C08.", "01C08."};
        // This dialog opens on output 1 and is applied without a change, so it sends the first
        // entry, code 01.
        const Bytes resolution{"1SETOUT.", "01C08."};
        QTest::newRow("input, serial open") << 0 << true << input;
        QTest::newRow("input, TCP only") << 0 << false << input;
        QTest::newRow("output, serial open") << 1 << true << output;
        QTest::newRow("output, TCP only") << 1 << false << output;
        QTest::newRow("resolution, serial open") << 2 << true << resolution;
        QTest::newRow("resolution, TCP only") << 2 << false << resolution;
    }

    // With a serial link open nothing reaches TCP, and the other way round.
    void linkChoice()
    {
        QFETCH(int, dialog);
        QFETCH(bool, serial);
        QFETCH(Bytes, expected);
        CDeviceSimulator serialSim(QStringLiteral("KORVA-NEX3232"));
        if (serial) {
            CSerialClient* client = openSerial(serialSim);
            QVERIFY(linkUp(serialSim, client));
            serialSim.clearReceived();
        }
        // TCP is up in both kinds of row. When the serial link is open too it must win, and the
        // check at the end shows that TCP received nothing.
        TcpDevice device;
        QVERIFY(device.up());
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        if (dialog == 0) {
            CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 3);
            dlg.m_pResolutionCombo->setCurrentIndex(1);
            dlg.m_pResolutionCombo->setCurrentIndex(0);
            dlg.m_osdButtons[0]->click();
        } else if (dialog == 1) {
            CDlgSetOutputAttribute dlg(3);
            dlg.m_pResolutionCombo->setCurrentIndex(1);
            dlg.m_pResolutionCombo->setCurrentIndex(0);
        } else {
            CDlgSetOutput dlg;
            dlg.m_pApplyButton->click();
        }
        QVERIFY(deviceGot(serial ? serialSim : device.sim, expected));
        QVERIFY(deviceGot(serial ? device.sim : serialSim, {}));
    }

    // A serial port that is set but closed (its last client went) is no link:
    // the commands go to TCP.
    void closedSerialPortLeavesTcp()
    {
        CDeviceSimulator serialSim(QStringLiteral("KORVA-NEX3232"));
        CSerialClient* client = openSerial(serialSim);
        QVERIFY(linkUp(serialSim, client));
        TcpDevice device;
        QVERIFY(device.up());
        // Removing the last client closes the port but leaves the global pointer set, as the next
        // check confirms. The choice of link therefore has to ask whether the port is open and not
        // merely whether there is one.
        g_serialClientMgr->eraseSerial(0);
        QVERIFY(g_serialPort && !g_serialPort->isOpen());
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        CDlgSetOutputAttribute dlg(7);
        QVERIFY(deviceGot(device.sim, {"7SETOUT."}));
    }

    // After a serial connection dialog was cancelled, commands go to TCP.
    void cancelledSerialDialogLeavesTcp()
    {
        CDeviceSimulator serialSim(QStringLiteral("KORVA-NEX0808"));
        FixedLister lister;
        // The pseudo-terminal is offered as the only port, so the automatic check of the dialog
        // cannot pick up a real serial device of the machine running the test.
        lister.ports = QStringList{serialSim.openPty()};
        CSerialPortLister::setCurrent(&lister);
        TcpDevice device;
        QVERIFY(device.up());
        {
            CDlgSerialControlSet serialDialog;
            serialDialog.sl_autoCheck();
            QVERIFY(g_serialPort && g_serialPort->isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(serialSim.received().contains("/*Type;"), 5000);
            serialDialog.sl_close();
        }
        // Cancelling leaves no port at all, in contrast to the closed port of the test before.
        // Commands must go to TCP in both situations.
        QVERIFY(!g_serialPort);
        serialSim.clearReceived();
        g_inputMgr->m_inCardTypes = {6};
        g_nPorts = 8;
        CDlgSetInputAttribute dlg(QStringList(), QList<int>(), 2);
        // Entry 4 of the type-6 input list is 1920x1080 @60, whose code is 12.
        dlg.m_pResolutionCombo->setCurrentIndex(4);
        QVERIFY(deviceGot(device.sim, {"2SETIN.", "12C08."}));
        QVERIFY(deviceGot(serialSim, {}));
    }

    // --- the screen lock ---

    void lockedScreenSendsNothing()
    {
        TcpDevice device;
        QVERIFY(device.up());
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        CDlgSetInputAttribute input(QStringList(), QList<int>(), 1);
        CDlgSetOutputAttribute output(1);
        CDlgSetOutput resolution;
        CDlgScrSetting display;
        // Only the two attribute dialogs select a port on opening; the resolution and display
        // dialogs sent nothing. All four are opened before the lock, because the case under test
        // is a lock that comes while they are open.
        QVERIFY(deviceGot(device.sim, {"1SETIN.", "1SETOUT."}));
        device.sim.clearReceived();
        g_mainWindow->m_bLocked = true;
        CommandRecorder recorder;
        input.m_pNumberCombo->setCurrentIndex(4);
        input.m_pResolutionCombo->setCurrentIndex(3);
        input.m_pVideoModeCombo->setCurrentIndex(2);
        input.m_osdButtons[1]->click();
        input.m_adjustSpins[0]->setValue(3);
        // The dialog is not shown, so no key can end the editing. The signal is raised by hand to
        // reach the code that would send the value.
        emit input.m_adjustSpins[0]->editingFinished();
        output.m_pNumberCombo->setCurrentIndex(4);
        output.m_pResolutionCombo->setCurrentIndex(3);
        output.m_pVideoModeCombo->setCurrentIndex(2);
        resolution.m_pApplyButton->click();
        display.m_pResolutionBox->setCurrentIndex(3);
        display.m_pModelBox->setCurrentIndex(3);
        QVERIFY(recorder.isEmpty());
        QVERIFY(!m_asked.isEmpty());
        // Only the first message is checked for its text; how many there are depends on how many
        // of the steps above ask.
        QCOMPARE(m_asked.first().text, uiText("/screen_is_locked"));
        QVERIFY(deviceGot(device.sim, {}));

        // Opening while locked: the wall refuses.
        m_asked.clear();
        // If the wall did open a dialog in spite of the lock, this closes it, so that the test
        // fails on the counts below and does not hang.
        QTimer::singleShot(0, this, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        {
            Wall wall(32);
            g_outPutMgr->screenItem(1)->setSelected(true);
            wall.view->sl_Attribute();
        }
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(recorder.isEmpty());
    }

    // Locking closes an open card dialog.
    void lockClosesCardDialogs()
    {
        g_outPutMgr->m_outCardTypes = {4};
        CDlgSetOutputAttribute dlg(1);
        dlg.show();
        QVERIFY(dlg.isVisible());
        // Leaves the screen locked; init() unlocks it for the next test.
        g_mainWindow->lockAndCloseDialogs();
        QVERIFY(!dlg.isVisible());
    }

    // --- before any card report, and on a small wall ---

    void openBeforeAnyCardReport()
    {
        TcpDevice device;
        QVERIFY(device.up());
        TestInputs inputs(4);
        // Counted before and compared at the end, because a lookup that creates a missing entry,
        // as operator[] on a Qt map does, would leave records for ports that do not exist.
        const int itemsBefore = g_inputMgr->m_itemOfPort.size();
        const int recordsBefore = g_outPutMgr->m_ports.size();
        CommandRecorder recorder;
        {
            // A name and a port are passed in, and input 1 has an item, yet the list stays empty:
            // which ports are listed depends on the reported cards alone.
            CDlgSetInputAttribute input(QStringList{"In 1"}, QList<int>{1}, 1);
            QCOMPARE(input.m_pNumberCombo->count(), 0);
            // No input is selected on the device: nothing may be set.
            QVERIFY(!input.m_pResolutionCombo->isEnabled());
            QVERIFY(!input.m_pVideoModeCombo->isEnabled());
            // The slots are called directly since the disabled controls cannot trigger them. Each
            // has to notice for itself that no port is selected and must neither send nor create a
            // record.
            input.sl_videoModeChanged(1);
            input.sl_applyBtnClicked();
            input.sl_SetLight();
            input.sl_topButtonClicked();
            input.sl_nameComboboxChanged(0);
            input.sl_numberComboboxChanged(0);
        }
        {
            CDlgSetOutputAttribute output(5);
            QCOMPARE(output.m_pNumberCombo->count(), 0);
            QVERIFY(!output.m_pResolutionCombo->isEnabled());
            QVERIFY(!output.m_pVideoModeCombo->isEnabled());
            output.sl_applyBtnClicked();
            output.sl_videoModeChanged(1);
            output.sl_cvVideoModeChanged(1);
            output.sl_numberComboboxChanged(0);
        }
        {
            CDlgSetOutput resolution;
            QVERIFY(!resolution.m_pApplyButton->isEnabled());
            resolution.sl_applyBtnClicked();
            resolution.sl_numberComboboxChanged(0);
        }
        QVERIFY(recorder.isEmpty());
        QCOMPARE(g_inputMgr->m_itemOfPort.size(), itemsBefore);
        QCOMPARE(g_outPutMgr->m_ports.size(), recordsBefore);
    }

    // A card list shorter than the device's cards lists the named cards only.
    void shortCardList()
    {
        g_inputMgr->m_inCardTypes = {3};
        g_outPutMgr->m_outCardTypes = {4};
        // Port 20 would be on card 2, which the one-entry list does not name. Eight ports are
        // listed, and the dialog falls back to port 1.
        CDlgSetInputAttribute input(QStringList(), QList<int>(), 20);
        QCOMPARE(input.m_pNumberCombo->count(), 8);
        QCOMPARE(input.m_nPort, 1);
        CDlgSetOutputAttribute output(20);
        QCOMPARE(output.m_pNumberCombo->count(), 8);
        CDlgSetOutput resolution;
        QCOMPARE(resolution.m_pNumberCombo->count(), 8);
    }

    // Outputs without a tile and inputs without a tree item are listed by number.
    void smallWallAndMissingInputs()
    {
        TcpDevice device;
        QVERIFY(device.up());
        // The wall has tiles for outputs 1 to 16 while the device has 32 outputs, so the upper
        // half has no tile to take a name from.
        Wall wall(16, 32);
        QVERIFY(g_outPutMgr->screenItem(16));
        QVERIFY(!g_outPutMgr->screenItem(17));
        TestInputs inputs(4);
        const int recordsBefore = g_outPutMgr->m_ports.size();
        const int itemsBefore = g_inputMgr->m_itemOfPort.size();
        g_outPutMgr->m_outCardTypes = {4, 4, 4, 4};
        g_inputMgr->m_inCardTypes = {3, 3, 3, 3};

        CDlgSetOutputAttribute output(30);
        QCOMPARE(output.m_pNumberCombo->count(), 32);
        // Output 2 has a tile and shows the name stored with it; output 30 has none and shows its
        // number. Index 20 in the next dialog is output 21, since all four cards are present.
        QCOMPARE(output.m_pNameCombo->itemText(1), g_outPutMgr->outPortOfTile(2)->m_strName);
        QCOMPARE(output.m_pNameCombo->currentText(), QString("30"));
        CDlgSetOutput resolution;
        QCOMPARE(resolution.m_pNameCombo->itemText(20), QString("21"));
        CDlgSetInputAttribute input(QStringList(), QList<int>(), 9);
        QCOMPARE(input.m_pNameCombo->itemText(0), QString("In 1"));
        QCOMPARE(input.m_pNameCombo->currentText(), QString("9"));
        // Listing outputs without a tile and inputs without an item must not create records for
        // them.
        QCOMPARE(g_outPutMgr->m_ports.size(), recordsBefore);
        QCOMPARE(g_inputMgr->m_itemOfPort.size(), itemsBefore);
        // The resolution dialog opened between the two attribute dialogs and adds nothing to the
        // list.
        QVERIFY(deviceGot(device.sim, {"30SETOUT.", "9SETIN."}));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the class. The generated
// moc file is included below because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestCards)
#include "tst_cards.moc"
