// The keypad: its key grid on each model, choosing an input and its outputs,
// the switch-type keys, Enter against a serial and a TCP simulator, and the
// routing reports that move outputs between the inputs' lists.
#include "CDeviceSimulator.h"
#include "panels/CDlgKeyboard.h"
#include "link/CLinks.h"
#include "link/CMacCodeKorvaNex.h"
#include "mainwindow/CMainWindow.h"
#include "project/CModalSeam.h"
#include "project/COutPutMgr.h"
#include "link/CSerialPort.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "panels/CDlgCutButton.h"
#include "mainwindow/CInputWidgetTree.h"
#include "project/CInputMgr.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The colourings a key can have. DefaultLook means that no palette was ever set on the key itself,
// which is different from NormalLook, white set explicitly. OtherLook catches every remaining
// combination, so a wrong colour makes a comparison fail instead of passing for a known look.
enum Look { DefaultLook, CurrentLook, ShownLook, NormalLook, OtherLook };

// Works out the look from the palette alone, so the tests need no colour bookkeeping inside the
// keypad. Blue with white text gives CurrentLook, blue with black text ShownLook, white with black
// text NormalLook.
Look lookOf(const QPushButton* key)
{
    // Qt sets this attribute when a widget is given a palette of its own. Without the check, a key
    // that merely inherits a white and black palette would be taken for NormalLook.
    if (!key->testAttribute(Qt::WA_SetPalette))
        return DefaultLook;
    const QPalette& p = key->palette();
    // A look covers every colour group, the disabled one included.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Each group is compared with the active one. A disabled key is drawn from the Disabled
        // group, so a chosen type key coloured only in the Active group would look wrong on
        // screen, and here it gives OtherLook.
        if (p.color(g, QPalette::Button) != p.color(QPalette::Active, QPalette::Button)
            || p.color(g, QPalette::ButtonText) != p.color(QPalette::Active, QPalette::ButtonText))
            return OtherLook;
    }
    const QColor button = p.color(QPalette::Active, QPalette::Button);
    const QColor text = p.color(QPalette::Active, QPalette::ButtonText);
    if (button == QColor(0, 0, 255) && text == QColor(255, 255, 255))
        return CurrentLook;
    if (button == QColor(0, 0, 255) && text == QColor(0, 0, 0))
        return ShownLook;
    if (button == QColor(255, 255, 255) && text == QColor(0, 0, 0))
        return NormalLook;
    return OtherLook;
}

// "3:5,1;4:2" <-> the keypad's lists; inputs with an empty list are left out.
using Lists = QMap<int, QList<int>>;

// Turns the short text of the test tables into lists: "3:5,1;4:2" becomes input 3 with [5, 1] and
// input 4 with [2]. The order of the outputs is kept, since it matters for what Enter sends.
Lists parseLists(const QString& text)
{
    Lists lists;
    for (const QString& entry : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(':');
        QList<int> outputs;
        // value(1) gives an empty string when the entry has no colon, so such an entry yields an
        // empty list rather than an index out of range.
        for (const QString& o : parts.value(1).split(',', Qt::SkipEmptyParts))
            outputs << o.toInt();
        lists.insert(parts[0].toInt(), outputs);
    }
    return lists;
}

// The reverse of parseLists. QMap iterates in ascending key order, so equal lists give equal text
// whatever order the inputs were added in, while the outputs stay in list order and a different
// order counts as a difference.
QString listsText(const Lists& lists)
{
    QStringList entries;
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // An input whose last output was removed may still have an entry in the map. Skipping it
        // makes an emptied list equal to one that never existed.
        if (it->isEmpty())
            continue;
        QStringList outputs;
        for (int o : *it)
            outputs << QString::number(o);
        entries << QString::number(it.key()) + ':' + outputs.join(',');
    }
    return entries.join(';');
}

// Both ends are included: range(1, 8) gives eight numbers. The list is empty when last is below
// first.
QList<int> range(int first, int last)
{
    QList<int> l;
    for (int i = first; i <= last; ++i)
        l << i;
    return l;
}

// The keypad's lists and looks as the routing rules give them, kept the
// plain way: every report walks every input. The keypad must show the same.
struct ReferencePad
{
    // The look vectors have one element more than there are ports, so port n sits at index n and
    // index 0 stays unused. Every key starts in the default look, as on a new keypad.
    explicit ReferencePad(int ports) : ports(ports), inLook(ports + 1, DefaultLook), outLook(ports + 1, DefaultLook) {}

    // Ignores outputs for which the model has no key, so callers can pass list entries without
    // checking them first.
    void setOutLook(int output, Look look)
    {
        if (output >= 1 && output <= ports)
            outLook[output] = look;
    }

    // Follows a press on input key n. The old input and its outputs go back to normal before the
    // new ones are coloured. With 3:5,1 and 4:5, going from 3 to 4 makes output 5 normal and then
    // shown; the other order would leave it normal.
    void pressInput(int n)
    {
        enter = false;
        if (cur) {
            inLook[cur] = NormalLook;
            // value() returns a copy and adds nothing to the map, whereas lists[cur] would insert
            // an empty entry for an input that has none.
            for (int o : lists.value(cur))
                setOutLook(o, NormalLook);
        }
        // Pressing the current input again releases it. Its looks were already reset above and
        // enter is already false; the list itself is kept, so the input can be chosen again later
        // with the same outputs.
        if (n == cur) {
            cur = 0;
            able = false;
            return;
        }
        cur = n;
        inLook[n] = CurrentLook;
        for (int o : lists.value(n))
            setOutLook(o, ShownLook);
        able = true;
        // Enter is ready straight away if the chosen input already has outputs listed, without any
        // output key being pressed.
        enter = !lists.value(n).isEmpty();
    }

    // Toggles output o in the current input's list and in no other, so one output can be listed
    // under several inputs until a report moves it. A newly added output goes to the end, which
    // keeps the order of pressing.
    void pressOutput(int o)
    {
        if (!able)
            return;
        // able is true only while cur is not 0, so this never creates a list under 0, the entry
        // that stands for outputs switched off.
        QList<int>& l = lists[cur];
        if (l.contains(o)) {
            l.removeAll(o);
            setOutLook(o, NormalLook);
        } else {
            l.append(o);
            setOutLook(o, CurrentLook);
        }
        enter = !l.isEmpty();
    }

    // Fills the list only when it is empty; otherwise it clears it. With [5] listed on 16 ports a
    // press leaves nothing, and only the next press lists 1 to 16.
    void pressSelectAll()
    {
        if (!able)
            return;
        QList<int>& l = lists[cur];
        if (l.isEmpty()) {
            for (int o = 1; o <= ports; ++o) {
                l.append(o);
                setOutLook(o, CurrentLook);
            }
            enter = true;
        } else {
            // The looks are reset before the list is cleared, because the list is what tells which
            // keys to reset.
            for (int o : l)
                setOutLook(o, NormalLook);
            l.clear();
            enter = false;
        }
    }

    // Applies one routing report: output is now fed by input, or is off when input is 0. The input
    // may exceed this model's port count up to kMaxPorts and still gets a list, although it has no
    // key. An output beyond the port count is dropped. Neither enter nor cur is touched here.
    void report(int input, int output)
    {
        if (input < 0 || input > CDlgKeyboard::kMaxPorts || output < 1 || output > ports)
            return;
        // A repeated report for a real input ends here, even if another input lists the output as
        // well: with 3:5 and 4:5, the report 3, 5 changes nothing. A repeated "off" goes on, so
        // that the output still leaves the other lists.
        if (lists.value(input).contains(output)) {
            if (input != 0)
                return;
        } else {
            lists[input].append(output);
        }
        // The walk starts at 1, so an entry under 0 stays when the output is later reported for a
        // real input: report(0, 5) and then report(3, 5) leaves 0:5 and 3:5. The output's key
        // turns normal only if some list actually lost it.
        for (int i = 1; i <= ports; ++i) {
            if (i != input && lists.value(i).contains(output)) {
                lists[i].removeAll(output);
                setOutLook(output, NormalLook);
            }
        }
    }

    int ports;
    // Indexed by port number, with element 0 unused.
    QVector<Look> inLook;
    QVector<Look> outLook;
    // Outputs by input in the order they were listed; key 0 holds the outputs reported as off.
    Lists lists;
    // The chosen input, or 0 when none is chosen.
    int cur = 0;
    // Whether the select-all key is enabled. It is true exactly while cur is not 0.
    bool able = false;
    // Whether the Enter key is enabled. Only key presses update it. A report that empties the
    // current list leaves it true, so it can't be replaced by a check for an empty list.
    bool enter = false;
};

// One keypad built for a port count; g_nPorts stays set while it lives.
struct Keypad
{
    // The dialog takes no port count as an argument, so g_nPorts has to be set before it is built.
    // Two keypads of different sizes can't live side by side, because the second would change the
    // count under the first.
    explicit Keypad(int ports)
    {
        g_nPorts = ports;
        pad.reset(new CDlgKeyboard(nullptr));
    }
    CDlgKeyboard* operator->() const { return pad.get(); }
    // Takes the port number printed on the key, while the array counts from 0: in(3) is
    // m_pInputBtn[2]. The result is null above the model's last key, and n must be at least 1.
    QPushButton* in(int n) const { return pad->m_pInputBtn[n - 1]; }
    QPushButton* out(int n) const { return pad->m_pOutputBtn[n - 1]; }
    // Owns the dialog. The layout test resets it early to see which keys are deleted along with
    // it.
    std::unique_ptr<CDlgKeyboard> pad;
};

// One serial device on a pseudo-terminal and one TCP device, both linked.
struct Devices
{
    CDeviceSimulator serialSim {QStringLiteral("KORVA-NEX1616")};
    CDeviceSimulator tcpSim {QStringLiteral("KORVA-NEX1616")};
    CSerialClient* serial = nullptr;
    CTcpClient* tcp = nullptr;

    // Brings both links up and returns false at the first step that fails, so callers wrap it in
    // QVERIFY. On success both simulators have empty receive buffers, and everything a test reads
    // afterwards was sent by that test.
    bool up()
    {
        if (!tcpSim.listenTcp())
            return false;
        serial = new CSerialClient;
        serial->m_strPortName = serialSim.openPty();
        serial->m_strBaudRate = QStringLiteral("9600");
        if (!serial->openPort()) {
            // The client has not been handed to g_serialClientMgr yet, so it must be deleted here.
            // Once addSerial has been called, this struct no longer deletes it.
            delete serial;
            serial = nullptr;
            return false;
        }
        g_serialClientMgr->addSerial(serial);
        tcp = new CTcpClient;
        tcp->m_strHost = QStringLiteral("127.0.0.1");
        tcp->m_nPort = tcpSim.tcpPort();
        g_tcpClientMgr->addClient(tcp);
        // addClient reports its result through this member of the manager, which has to be read
        // before another client is added.
        if (!g_tcpClientMgr->m_bAddOk)
            return false;
        tcp->reconnect();
        // Both links stand once their heartbeat arrived.
        if (!serialSim.waitForReceived(11, 5000) || !tcpSim.waitForReceived(11, 5000))
            return false;
        if (!QTest::qWaitFor([&] { return tcp->m_bReplySeen; }, 5000))
            return false;
        // Drops the heartbeats that proved the links. Otherwise they would stand in front of the
        // first command, and the exact byte comparisons would fail.
        serialSim.clearReceived();
        tcpSim.clearReceived();
        return true;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestKeypad : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The language has to be loaded first, because captions are
    // compared with uiText and must not be empty.
    void initTestCase()
    {
        loadShippedLanguage();
        registerMacCodes();
    }

    // Runs after every test function and every data row, also after a failed one. It restores the
    // globals that tests write directly, so the next keypad starts with audio and video as its
    // type and without a port count.
    void cleanup()
    {
        resetLinks();
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAudioVideo;
        g_nPorts = 0;
        // Carries out deletions still waiting from deleteLater now, so that they don't happen in
        // the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- layout ---

    void layout_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<QSize>("fixedSize");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("typeRow");

        const QStringList full = {"av", "42", "rs232", "22", "revRs232", "22", "ir", "22", "revIr", "60", "enter", "stretch"};
        QTest::newRow("8") << 8 << QSize(650, 250) << 4 << 2 << full;
        QTest::newRow("16") << 16 << QSize(650, 300) << 4 << 4 << full;
        QTest::newRow("32") << 32 << QSize(600, 500) << 8 << 4 << full;
        QTest::newRow("72") << 72 << QSize(1000, 400) << 8 << 9 << full;
        QTest::newRow("144") << 144 << QSize(1000, 600) << 16 << 9 << full;
        // The largest model places only the audio and video key and Enter in its type row.
        QTest::newRow("288") << 288 << QSize(1400, 600) << 32 << 9 << QStringList {"av", "42", "enter", "stretch"};
        // A count that is no known model: the invalid QSize tells the test to expect no fixed
        // size, and 0 by 0 means no grid keys, but the type row is still built.
        QTest::newRow("24, not a model") << 24 << QSize() << 0 << 0 << full;
    }

    void layout()
    {
        QFETCH(int, ports);
        QFETCH(QSize, fixedSize);
        QFETCH(int, perRow);
        QFETCH(int, rows);
        QFETCH(QStringList, typeRow);
        Keypad pad(ports);

        if (fixedSize.isValid()) {
            // Fixed; wider only where the type row needs it.
            QCOMPARE(pad->minimumSize(), pad->maximumSize());
            QCOMPARE(pad->maximumHeight(), fixedSize.height());
            const QMargins m = pad->layout()->contentsMargins();
            // The width grows when the type row needs more than the model's own width. For
            // example, a row needing 640 with margins of 9 on both sides asks for 658, so a 650
            // wide model becomes 658 wide, while a 1000 wide one stays as it is.
            QCOMPARE(pad->maximumWidth(),
                     qMax(fixedSize.width(), pad->m_pTypeLayout->minimumSize().width() + m.left() + m.right()));
        } else {
            // QWIDGETSIZE_MAX is Qt's default maximum, so this shows that no size limit was set.
            QCOMPARE(pad->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        }

        // Main layout: input block, type row, output block.
        auto* main = qobject_cast<QVBoxLayout*>(pad->layout());
        // Stops here if the layout is missing or of another class, since the lines below use the
        // pointer.
        QVERIFY(main);
        QCOMPARE(main->count(), 3);
        QCOMPARE(main->itemAt(0)->layout(), pad->m_pInputLayout);
        QCOMPARE(main->itemAt(1)->layout(), pad->m_pTypeLayout);
        QCOMPARE(main->itemAt(2)->layout(), pad->m_pOutputLayout);

        // Both grids: a caption key, then rows numbered row by row from the top left.
        const int keys = perRow * rows;
        // The input and output blocks have the same structure, so one table of pointers lets the
        // same checks run on both.
        const struct
        {
            QVBoxLayout* block;
            QPushButton* caption;
            QHBoxLayout* const* rowLayouts;
            QPushButton* const* keyArray;
        } grids[] = {
            {pad->m_pInputLayout, pad->m_pSignalInBtn, pad->m_pInputRowLayout, pad->m_pInputBtn},
            {pad->m_pOutputLayout, pad->m_pSelectAllBtn, pad->m_pOutputRowLayout, pad->m_pOutputBtn},
        };
        for (const auto& g : grids) {
            QCOMPARE(g.block->count(), 1 + rows);
            QCOMPARE(g.block->itemAt(0)->widget(), g.caption);
            QCOMPARE(g.caption->maximumWidth(), 60);
            // Goes on to kMaxRows rather than stopping at the model's rows, so that the unused row
            // slots are checked to be null as well.
            for (int r = 0; r < CDlgKeyboard::kMaxRows; ++r) {
                if (r >= rows) {
                    QVERIFY(!g.rowLayouts[r]);
                    continue;
                }
                QCOMPARE(g.block->itemAt(1 + r)->layout(), g.rowLayouts[r]);
                QCOMPARE(g.rowLayouts[r]->count(), perRow);
                for (int c = 0; c < perRow; ++c) {
                    // Key numbers run along each row. With 8 keys per row, row 2 and column 5,
                    // both counted from 0, give 2 * 8 + 5 + 1 = 22, which is stored at index 21.
                    const int n = r * perRow + c + 1;
                    QCOMPARE(g.rowLayouts[r]->itemAt(c)->widget(), g.keyArray[n - 1]);
                }
            }
            for (int n = 1; n <= CDlgKeyboard::kMaxPorts; ++n) {
                QPushButton* key = g.keyArray[n - 1];
                // Slots past the last key must be null, so code that walks the whole array can
                // tell which ports have a key.
                if (n > keys) {
                    QVERIFY2(!key, qPrintable(QString::number(n)));
                    continue;
                }
                QVERIFY(key);
                QCOMPARE(key->text(), QString::number(n));
                QCOMPARE(key->parent(), pad.pad.get());
            }
        }

        // The type row, spacings included.
        const QMap<QWidget*, QString> names = {
            {pad->m_pAVBtn, "av"},       {pad->m_pAudioBtn, "audio"}, {pad->m_pVoideBtn, "video"},
            {pad->m_pRs232Btn, "rs232"}, {pad->m_pComAgainstBtn, "revRs232"}, {pad->m_pIRBtn, "ir"},
            {pad->m_pIRAgainstBtn, "revIr"}, {pad->m_pEnterBtn, "enter"},
        };
        // Rebuilds the row as text from the real layout items, so a wrong order, a missing gap or
        // an additional key all show up in one comparison. A widget that is not in the map becomes
        // "?" instead of being passed over.
        QStringList row;
        for (int i = 0; i < pad->m_pTypeLayout->count(); ++i) {
            QLayoutItem* item = pad->m_pTypeLayout->itemAt(i);
            if (item->widget())
                row << names.value(item->widget(), "?");
            else if (QSpacerItem* s = item->spacerItem())
                row << (s->expandingDirections() ? QStringLiteral("stretch") : QString::number(s->sizeHint().width()));
        }
        QCOMPARE(row, typeRow);

        // Keys of no layout have no parent and never show.
        pad->show();
        for (QPushButton* key : {pad->m_pAVBtn, pad->m_pAudioBtn, pad->m_pVoideBtn, pad->m_pRs232Btn,
                                 pad->m_pComAgainstBtn, pad->m_pIRBtn, pad->m_pIRAgainstBtn, pad->m_pEnterBtn}) {
            const bool placed = typeRow.contains(names.value(key));
            // A key put into a layout gets the keypad as its parent; one left out has none.
            // Showing the keypad must not make such a key appear as a window of its own.
            QCOMPARE(key->parent() == pad.pad.get(), placed);
            QCOMPARE(key->isVisible(), placed);
        }
        QVERIFY(!pad->m_pAudioBtn->isVisible());
        QVERIFY(!pad->m_pVoideBtn->isVisible());
        // Without grid keys, in(0) would read index -1 of the array.
        if (keys > 0) {
            QVERIFY(pad.in(keys)->isVisible());
            QVERIFY(pad.out(keys)->isVisible());
        }

        // Placed or not, no key outlives the keypad.
        QList<QPointer<QPushButton>> all;
        // A QPointer turns null when its object is deleted. This matters for the keys without a
        // parent, which Qt does not delete with the dialog, so the keypad has to delete them
        // itself.
        for (QPushButton* key : {pad->m_pAVBtn, pad->m_pAudioBtn, pad->m_pVoideBtn, pad->m_pRs232Btn,
                                 pad->m_pComAgainstBtn, pad->m_pIRBtn, pad->m_pIRAgainstBtn, pad->m_pEnterBtn})
            all << key;
        pad.pad.reset();
        for (const auto& key : all)
            QVERIFY(key.isNull());
    }

    // Every key of every model lies whole within the keypad's window, the
    // fixed-width keys of the type row at their width.
    void keysWithinTheWindow_data()
    {
        QTest::addColumn<int>("ports");
        for (int ports : {8, 16, 32, 72, 144, 288})
            QTest::addRow("%d ports", ports) << ports;
    }

    // Works with real geometry, so the keypad must be shown and exposed before any position is
    // read; until then the layout has not given the keys their final places.
    void keysWithinTheWindow()
    {
        QFETCH(int, ports);
        Keypad pad(ports);
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad.pad.get()));
        const QRect window = pad->rect();
        QList<QPushButton*> keys = {pad->m_pSignalInBtn, pad->m_pSelectAllBtn, pad->m_pAVBtn, pad->m_pEnterBtn};
        // The 288 model leaves these four keys out of its row. They are never visible there and
        // would fail the check below.
        if (ports != 288)
            keys << pad->m_pRs232Btn << pad->m_pComAgainstBtn << pad->m_pIRBtn << pad->m_pIRAgainstBtn;
        for (int n = 1; n <= ports; ++n)
            keys << pad.in(n) << pad.out(n);
        for (QPushButton* key : keys) {
            // Translates the key's corner into the keypad's coordinates, the ones window is given
            // in. contains() then requires the whole rectangle to be inside, not just the corner.
            const QRect at(key->mapTo(pad.pad.get(), QPoint(0, 0)), key->size());
            QVERIFY2(key->isVisible() && window.contains(at),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(key->text())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())
                                    .arg(window.width())
                                    .arg(window.height())));
        }
        // A crowded row could squeeze these keys below their maximum width and still keep them
        // inside the window, so the width is checked separately.
        for (QPushButton* key : {pad->m_pAVBtn, pad->m_pEnterBtn})
            QCOMPARE(key->width(), key->maximumWidth());
    }

    // On every model, in either language, every shown key holds its caption
    // whole: the caption in the key's font fits the part of the key the
    // style draws it in.
    void captionsFitTheirKeys_data()
    {
        addEveryModelInEitherLanguage();
    }

    void captionsFitTheirKeys()
    {
        QFETCH(int, ports);
        QFETCH(QString, language);
        // Declared before the keypad, so the language applies while the captions are set, and
        // stays in place until the keypad has been destroyed.
        const InLanguage speaking(language);
        Keypad pad(ports);
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad.pad.get()));
        int checked = 0;
        for (QPushButton* key : pad->findChildren<QPushButton*>()) {
            if (!key->isVisible())
                continue;
            QVERIFY2(CDlgKeyboard::captionFits(key),
                     qPrintable(QStringLiteral("\"%1\" in %2 px on a key of %3x%4")
                                    .arg(key->text())
                                    .arg(QFontInfo(key->font()).pixelSize())
                                    .arg(key->width())
                                    .arg(key->height())));
            ++checked;
        }
        // Makes sure the loop really looked at every key. Two grids give 2 * ports, plus the two
        // caption keys and the type row: two keys on 288, six on the others. For 8 ports that is
        // 16 + 8 = 24.
        QCOMPARE(checked, 2 * ports + (ports == 288 ? 4 : 8));
    }

    // With a port count of 0 the dialog has no layout and its key pointers are null, so each slot
    // has to cope with missing keys. The calls pass if nothing crashes and no list appears.
    void noPortsBuildsNothing()
    {
        Keypad pad(0);
        QVERIFY(!pad->layout());
        QVERIFY(pad->children().isEmpty());
        QVERIFY(!pad->m_pEnterBtn);
        QVERIFY(!pad->m_pInputBtn[0]);
        // Every slot and a report are harmless on the empty window.
        pad->sl_AVBtn();
        pad->sl_Rs232Btn();
        pad->sl_OutPutSigBtn();
        pad->sl_upBtn();
        pad->sl_downBtn();
        pad->sl_EnterBtn();
        // Output 1 lies above a port count of 0, so the report is dropped and creates no list.
        pad->showRoute(1, 1);
        QVERIFY(pad->m_outputsOfInput.isEmpty());
    }

    void initialState()
    {
        Keypad pad(32);
        QCOMPARE(pad->m_nCurInput, 0);
        QVERIFY(!pad->m_pCurInputBtn);
        QVERIFY(!pad->m_pEnterBtn->isEnabled());
        QVERIFY(pad->m_pEnterBtn->isDefault());
        QVERIFY(!pad->m_pSignalInBtn->isEnabled());
        QVERIFY(!pad->m_pSelectAllBtn->isEnabled());
        QCOMPARE(pad->m_pSelectAllBtn->accessibleName(), QStringLiteral("unable"));

        // Audio and video is the start type. Its key is therefore already disabled and
        // highlighted, while the other type keys have not been coloured at all.
        QVERIFY(!pad->m_pAVBtn->isEnabled());
        QCOMPARE(lookOf(pad->m_pAVBtn), CurrentLook);
        for (QPushButton* key : {pad->m_pAudioBtn, pad->m_pVoideBtn, pad->m_pRs232Btn, pad->m_pComAgainstBtn,
                                 pad->m_pIRBtn, pad->m_pIRAgainstBtn}) {
            QVERIFY(key->isEnabled());
            QCOMPARE(lookOf(key), DefaultLook);
        }
        for (int n = 1; n <= 32; ++n) {
            QVERIFY(pad.in(n)->isEnabled() && pad.out(n)->isEnabled());
            QCOMPARE(lookOf(pad.in(n)), DefaultLook);
            QCOMPARE(lookOf(pad.out(n)), DefaultLook);
        }

        const QList<QPair<QPushButton*, const char*>> captions = {
            {pad->m_pSignalInBtn, "/signal_in_keyboard"},   {pad->m_pSelectAllBtn, "/select_all_keyboard"},
            {pad->m_pAVBtn, "/button/audio_and_video"},     {pad->m_pAudioBtn, "/button/audio"},
            {pad->m_pVoideBtn, "/button/video"},            {pad->m_pRs232Btn, "/button/serial(p)"},
            {pad->m_pComAgainstBtn, "/button/serial(a)"},   {pad->m_pIRBtn, "/button/ifrared(p)"},
            {pad->m_pIRAgainstBtn, "/button/ifrared(a)"},   {pad->m_pEnterBtn, "/sure_button_keyboard"},
        };
        for (const auto& c : captions) {
            // Checked before the comparison, because a missing text could otherwise match an
            // equally empty caption.
            QVERIFY2(!uiText(c.second).isEmpty(), c.second);
            QCOMPARE(c.first->text(), uiText(c.second));
        }

        // Fixed width keys; the reverse infrared key keeps its natural width.
        QCOMPARE(pad->m_pAVBtn->maximumWidth(), 100);
        for (QPushButton* key : {pad->m_pAudioBtn, pad->m_pVoideBtn, pad->m_pRs232Btn, pad->m_pComAgainstBtn,
                                 pad->m_pIRBtn, pad->m_pEnterBtn})
            QCOMPARE(key->maximumWidth(), 80);
        QCOMPARE(pad->m_pIRAgainstBtn->maximumWidth(), QWIDGETSIZE_MAX);

        const Qt::WindowFlags flags = pad->windowFlags();
        QVERIFY(pad->isWindow());
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }

    // --- switch-type keys ---

    void typeKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("switchType");
        QTest::newRow("audio and video") << "av" << 1;
        QTest::newRow("video") << "video" << 2;
        QTest::newRow("audio") << "audio" << 3;
        QTest::newRow("rs232") << "rs232" << 4;
        QTest::newRow("infrared") << "ir" << 5;
        QTest::newRow("reverse rs232") << "revRs232" << 6;
        QTest::newRow("reverse infrared") << "revIr" << 7;
    }

    void typeKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, switchType);
        Keypad pad(16);
        const QMap<QString, QPushButton*> keys = {
            {"av", pad->m_pAVBtn},       {"video", pad->m_pVoideBtn},          {"audio", pad->m_pAudioBtn},
            {"rs232", pad->m_pRs232Btn}, {"ir", pad->m_pIRBtn},                {"revRs232", pad->m_pComAgainstBtn},
            {"revIr", pad->m_pIRAgainstBtn},
        };
        // Start from another type so that every key is pressable.
        QPushButton* first = key == "ir" ? pad->m_pRs232Btn : pad->m_pIRBtn;
        // The key of the current type is disabled, so pressing audio and video right away would do
        // nothing. Starting from infrared, or from RS-232 when infrared itself is tested, makes
        // every row a real change.
        first->click();
        QVERIFY(pad->m_pAVBtn->isEnabled());

        QPushButton* chosen = keys.value(key);
        chosen->click();
        QCOMPARE(g_outPutMgr->m_nSwitchType, switchType);
        QVERIFY(!chosen->isEnabled());
        QCOMPARE(lookOf(chosen), CurrentLook);
        for (QPushButton* other : keys) {
            if (other == chosen)
                continue;
            QVERIFY(other->isEnabled());
            QCOMPARE(lookOf(other), NormalLook);
        }

        // The chosen key cannot be pressed again (a write the keypad is not told of).
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAll;
        chosen->click();
        QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchAll));
        QVERIFY(pad->m_outputsOfInput.isEmpty());
    }

    // A type stored by another panel shows on the keypad: its key current
    // and disabled, every other type key normal and pressable.
    void typeChosenElsewhere_data()
    {
        QTest::addColumn<int>("switchType");
        QTest::addColumn<QString>("key");  // empty: the keypad has none
        QTest::newRow("audio and video") << 1 << "av";
        QTest::newRow("video") << 2 << "video";
        QTest::newRow("audio") << 3 << "audio";
        QTest::newRow("rs232") << 4 << "rs232";
        QTest::newRow("infrared") << 5 << "ir";
        QTest::newRow("reverse rs232") << 6 << "revRs232";
        QTest::newRow("reverse infrared") << 7 << "revIr";
        QTest::newRow("all, no key of its own") << 8 << "";
    }

    void typeChosenElsewhere()
    {
        QFETCH(int, switchType);
        QFETCH(QString, key);
        CViewWiring wiring;
        // Runs both orders: a keypad that exists when the type changes has to be updated, and one
        // built afterwards has to pick up the stored type by itself.
        for (bool madeBefore : {true, false}) {
            // Starts from a type other than the tested one, so that the call below is a real
            // change: 3 when 2 is tested, otherwise 2.
            g_outPutMgr->setSwitchType(switchType == 2 ? 3 : 2);
            std::unique_ptr<Keypad> pad;
            if (madeBefore)
                pad = std::make_unique<Keypad>(16);
            // This global has to point to the existing keypad before the type changes. It stays
            // null in the pass where the keypad is made later.
            g_dlgKeyboard = pad ? pad->pad.get() : nullptr;
            g_outPutMgr->setSwitchType(switchType);
            if (!madeBefore)
                pad = std::make_unique<Keypad>(16);
            const QMap<QString, QPushButton*> keys = {
                {"av", (*pad)->m_pAVBtn},           {"video", (*pad)->m_pVoideBtn},
                {"audio", (*pad)->m_pAudioBtn},     {"rs232", (*pad)->m_pRs232Btn},
                {"ir", (*pad)->m_pIRBtn},           {"revRs232", (*pad)->m_pComAgainstBtn},
                {"revIr", (*pad)->m_pIRAgainstBtn},
            };
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                // In the row for type 8 the key name is empty and matches none of the map's names,
                // so every type key must be enabled and none highlighted.
                const bool own = it.key() == key;
                QVERIFY2(it.value()->isEnabled() != own, qPrintable(it.key()));
                // A keypad made with the start type keeps the style's look on the others.
                const Look other = madeBefore || switchType != 1 ? NormalLook : DefaultLook;
                // Only a keypad built while type 1 is already stored has uncoloured keys. One
                // built before went from 2 to 1, and that change coloured all of its type keys.
                QCOMPARE(lookOf(it.value()), own ? CurrentLook : other);
            }
            // Cleared before pad is destroyed at the end of this pass; otherwise the global would
            // point to a deleted dialog during the next one.
            g_dlgKeyboard = nullptr;
        }
    }

    // The bar and the keypad show the one switch type that every sender
    // uses, whichever of them chose it: RS-232 on the bar is what the
    // keypad shows and its Enter sends; infrared on the keypad is what the
    // bar shows and a double-click on an input sends.
    void barAndKeypadShowTheOneType()
    {
        QTemporaryDir dir;
        RoutingProgram program;
        program.open(dir, QStringLiteral("types.db"));
        // A failed QVERIFY inside a helper returns only from the helper, so the test has to ask
        // for the failure itself before it uses what open() set up.
        QVERIFY(!QTest::currentTestFailed());
        CDlgCutButton* bar = g_dlgCutButton;
        QVERIFY(bar && bar->m_pCOMBtn->isVisible());
        g_dlgKeyboard = new CDlgKeyboard;  // the main window deletes it
        CDlgKeyboard* pad = g_dlgKeyboard;
        pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(pad));
        // Drops whatever the devices received while the program was starting, so that expectSent
        // judges only the commands of this test.
        program.devices.clearReceived();
        CommandRecorder sent;

        QTest::mouseClick(bar->m_pCOMBtn, Qt::LeftButton);
        QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchRs232));
        QVERIFY(!pad->m_pRs232Btn->isEnabled());
        QCOMPARE(lookOf(pad->m_pRs232Btn), CurrentLook);
        QVERIFY(pad->m_pAVBtn->isEnabled());
        QCOMPARE(lookOf(pad->m_pAVBtn), NormalLook);
        // The arrays count from 0: index 2 is input 3, and indexes 4 and 0 are outputs 5 and 1.
        // Hence the command 3R5,1. with the outputs in the order pressed.
        QTest::mouseClick(pad->m_pInputBtn[2], Qt::LeftButton);
        QTest::mouseClick(pad->m_pOutputBtn[4], Qt::LeftButton);
        QTest::mouseClick(pad->m_pOutputBtn[0], Qt::LeftButton);
        QTest::mouseClick(pad->m_pEnterBtn, Qt::LeftButton);
        program.devices.expectSent(sent, QByteArray("3R5,1."));

        sent.clear();
        program.devices.clearReceived();
        QTest::mouseClick(pad->m_pIRBtn, Qt::LeftButton);
        QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchInfrared));
        const QColor blue(0, 0, 255);
        QVERIFY(!bar->m_pInfraredBtn->isEnabled());
        QCOMPARE(bar->m_pInfraredBtn->palette().color(QPalette::Button), blue);
        for (QPushButton* other : {bar->m_pAuVideoBtn, bar->m_pCOMBtn, bar->m_pRevCOMBtn, bar->m_pRevInfraredBtn,
                                   bar->m_pAllBtn}) {
            QVERIFY(other->isEnabled());
            QCOMPARE(other->palette().color(QPalette::Button), QColor(Qt::white));
        }
        // A press on tile 12, then a double-click on input 7.
        CScreenItem* twelve = g_outPutMgr->screenItem(12);
        // The tile must be scrolled into view first, because the click goes to a viewport position
        // and would miss a tile outside the visible part.
        g_screenView->ensureVisible(twelve, 0, 0);
        QTest::mouseClick(g_screenView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g_screenView->mapFromScene(twelve->sceneBoundingRect().center()));
        // Confirms that the press selected tile 12 and nothing else, since the selection decides
        // which output the double-click below switches.
        QCOMPARE(g_screenView->m_pScene->selectedItems(), QList<QGraphicsItem*>{twelve});
        QTreeWidgetItem* seven = g_inputMgr->m_itemOfPort.value(7);
        QVERIFY(seven);
        g_inputTree->scrollToItem(seven);
        // A double-click as the window system delivers it: press, release,
        // double-click, release.
        const QPoint at = g_inputTree->visualItemRect(seven).center();
        QTest::mouseClick(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(g_inputTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Input 7, Q for infrared as chosen on the keypad, output 12: the tree uses the same
        // stored type as Enter does.
        program.devices.expectSent(sent, QByteArray("7Q12."));
        program.close();
    }

    // While the screen is locked the type keys change nothing and say so.
    void typeKeysRefuseWhileLocked()
    {
        CMainWindow window;
        g_mainWindow = &window;
        QList<CModalSeam::Request> asked;
        // Takes the place of real message boxes, which would block the test while waiting for a
        // click. Each request is recorded and answered with a default Answer.
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            return CModalSeam::Answer();
        });
        Keypad pad(16);
        // Chosen before locking, so that RS-232 is the current type and the other six keys are
        // enabled and in the normal look. A refused press must leave all of that as it is.
        pad->m_pRs232Btn->click();
        window.m_bLocked = true;
        const QList<QPushButton*> keys = {pad->m_pAVBtn, pad->m_pVoideBtn, pad->m_pAudioBtn, pad->m_pIRBtn,
                                          pad->m_pComAgainstBtn, pad->m_pIRAgainstBtn};
        for (QPushButton* key : keys) {
            // Emptied for each key, so that a size of 1 afterwards means exactly one message for
            // this press.
            asked.clear();
            QVERIFY(key->isEnabled());
            key->click();
            QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchRs232));
            QVERIFY(key->isEnabled());
            QCOMPARE(lookOf(key), NormalLook);
            QCOMPARE(lookOf(pad->m_pRs232Btn), CurrentLook);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].text, uiText("/screen_is_locked"));
        }
        // Unlocked, the keys work again.
        window.m_bLocked = false;
        pad->m_pIRBtn->click();
        QCOMPARE(g_outPutMgr->m_nSwitchType, int(COutPutMgr::SwitchInfrared));
        // The handler refers to the local list and g_mainWindow to the local window, so both are
        // unset before those go out of scope.
        CModalSeam::setHandler({});
        g_mainWindow = nullptr;
    }

    // --- input and output keys ---

    void inputKeyChoosesAndReleases()
    {
        Keypad pad(16);
        pad.in(3)->click();
        QCOMPARE(pad->m_nCurInput, 3);
        QCOMPARE(pad->m_pCurInputBtn, pad.in(3));
        QCOMPARE(lookOf(pad.in(3)), CurrentLook);
        QVERIFY(pad->m_pSelectAllBtn->isEnabled());
        QCOMPARE(pad->m_pSelectAllBtn->accessibleName(), QStringLiteral("able"));
        QVERIFY(!pad->m_pEnterBtn->isEnabled());  // nothing listed yet

        pad.out(5)->click();
        pad.out(1)->click();
        // The list keeps the order of pressing, 5 before 1, and does not sort it.
        QCOMPARE(pad->outputsOfInput(3), QList<int>({5, 1}));
        QCOMPARE(lookOf(pad.out(5)), CurrentLook);
        QCOMPARE(lookOf(pad.out(1)), CurrentLook);
        QVERIFY(pad->m_pEnterBtn->isEnabled());

        // The same input again: nothing is current, the lists stay.
        pad.in(3)->click();
        QCOMPARE(pad->m_nCurInput, 0);
        QVERIFY(!pad->m_pCurInputBtn);
        for (int n : {5, 1})
            QCOMPARE(lookOf(pad.out(n)), NormalLook);
        QCOMPARE(lookOf(pad.in(3)), NormalLook);
        QVERIFY(!pad->m_pSelectAllBtn->isEnabled());
        QCOMPARE(pad->m_pSelectAllBtn->accessibleName(), QStringLiteral("unable"));
        QVERIFY(!pad->m_pEnterBtn->isEnabled());
        QCOMPARE(pad->outputsOfInput(3), QList<int>({5, 1}));

        // Chosen later, its outputs are shown and Enter is ready.
        pad.in(3)->click();
        QCOMPARE(lookOf(pad.in(3)), CurrentLook);
        // The same outputs had CurrentLook right after being pressed. Chosen again with their
        // input they get ShownLook, so the two looks separate outputs just pressed from those
        // already listed.
        QCOMPARE(lookOf(pad.out(5)), ShownLook);
        QCOMPARE(lookOf(pad.out(1)), ShownLook);
        QVERIFY(pad->m_pEnterBtn->isEnabled());
    }

    void inputKeySwitchesInput()
    {
        Keypad pad(16);
        // Fills the lists without pressing keys, so the looks checked below come only from the two
        // input presses.
        pad->setOutputsOfInput(3, {5, 1});
        pad->setOutputsOfInput(4, {2});
        pad.in(3)->click();
        pad.in(4)->click();
        QCOMPARE(pad->m_nCurInput, 4);
        for (int n : {5, 1})
            QCOMPARE(lookOf(pad.out(n)), NormalLook);
        QCOMPARE(lookOf(pad.in(3)), NormalLook);
        QCOMPARE(lookOf(pad.in(4)), CurrentLook);
        QCOMPARE(lookOf(pad.out(2)), ShownLook);
        QVERIFY(pad->m_pEnterBtn->isEnabled());
        QCOMPARE(pad->m_pSelectAllBtn->accessibleName(), QStringLiteral("able"));

        // An input with nothing listed leaves Enter disabled.
        pad.in(6)->click();
        QCOMPARE(pad->m_nCurInput, 6);
        QCOMPARE(lookOf(pad.out(2)), NormalLook);
        QVERIFY(!pad->m_pEnterBtn->isEnabled());
    }

    void outputKeys()
    {
        Keypad pad(16);
        // Without a current input a press does nothing.
        pad.out(5)->click();
        // Checks the whole map, because a press without an input must not put the output under 0
        // either.
        QVERIFY(pad->m_outputsOfInput.isEmpty());
        QCOMPARE(lookOf(pad.out(5)), DefaultLook);
        QVERIFY(!pad->m_pEnterBtn->isEnabled());

        pad.in(3)->click();
        pad.out(5)->click();
        pad.out(7)->click();
        QCOMPARE(pad->outputsOfInput(3), QList<int>({5, 7}));
        pad.out(5)->click();
        QCOMPARE(pad->outputsOfInput(3), QList<int>({7}));
        QCOMPARE(lookOf(pad.out(5)), NormalLook);
        QVERIFY(pad->m_pEnterBtn->isEnabled());
        pad.out(7)->click();
        QVERIFY(pad->outputsOfInput(3).isEmpty());
        QVERIFY(!pad->m_pEnterBtn->isEnabled());

        // Toggling under another input keeps it listed under the first.
        pad.out(5)->click();
        pad.in(4)->click();
        // The keypad lets two inputs claim output 5 while the operator is choosing. Only a routing
        // report settles which one keeps it.
        pad.out(5)->click();
        QCOMPARE(pad->outputsOfInput(3), QList<int>({5}));
        QCOMPARE(pad->outputsOfInput(4), QList<int>({5}));
    }

    void selectAll_data()
    {
        QTest::addColumn<int>("ports");
        QTest::newRow("8") << 8;
        QTest::newRow("288") << 288;
    }

    // Select all works on the current input's list, so an input is chosen first. The list has to
    // come out in ascending order, since the outputs are sent in list order.
    void selectAll()
    {
        QFETCH(int, ports);
        Keypad pad(ports);
        pad.in(2)->click();
        pad->m_pSelectAllBtn->click();
        QCOMPARE(pad->outputsOfInput(2), range(1, ports));
        for (int n = 1; n <= ports; ++n)
            QCOMPARE(lookOf(pad.out(n)), CurrentLook);
        QVERIFY(pad->m_pEnterBtn->isEnabled());

        pad->m_pSelectAllBtn->click();
        QVERIFY(pad->outputsOfInput(2).isEmpty());
        for (int n = 1; n <= ports; ++n)
            QCOMPARE(lookOf(pad.out(n)), NormalLook);
        QVERIFY(!pad->m_pEnterBtn->isEnabled());

        // With some outputs listed it clears them rather than adding the rest.
        pad.out(ports)->click();
        pad->m_pSelectAllBtn->click();
        QVERIFY(pad->outputsOfInput(2).isEmpty());
        QCOMPARE(lookOf(pad.out(ports)), NormalLook);
        QCOMPARE(lookOf(pad.out(1)), NormalLook);
        QVERIFY(!pad->m_pEnterBtn->isEnabled());
    }

    // --- Enter ---

    void enterSends_data()
    {
        QTest::addColumn<int>("switchType");
        QTest::addColumn<int>("input");
        QTest::addColumn<QList<int>>("outputs");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("video, outputs in pressed order") << 2 << 3 << QList<int>{5, 1} << QByteArray("3V5,1.");
        QTest::newRow("audio and video") << 1 << 16 << QList<int>{16} << QByteArray("16B16.");
        QTest::newRow("audio") << 3 << 1 << QList<int>{2, 3} << QByteArray("1A2,3.");
        QTest::newRow("rs232") << 4 << 12 << QList<int>{10, 11, 9} << QByteArray("12R10,11,9.");
        QTest::newRow("infrared") << 5 << 7 << QList<int>{8} << QByteArray("7Q8.");
        QTest::newRow("reverse rs232") << 6 << 2 << QList<int>{4, 6} << QByteArray("2~R4,6.");
        QTest::newRow("reverse infrared") << 7 << 9 << QList<int>{1} << QByteArray("9~Q1.");
        // "All" is chosen on the switch-type bar; the keypad sends it too.
        QTest::newRow("all, chosen on the bar") << 8 << 3 << QList<int>{5} << QByteArray("3W5.");
        // Only 1 to 8 have a code. With 9 nothing may be sent, so the expected bytes are empty.
        QTest::newRow("not a switch type") << 9 << 3 << QList<int>{5} << QByteArray();
    }

    void enterSends()
    {
        QFETCH(int, switchType);
        QFETCH(int, input);
        QFETCH(QList<int>, outputs);
        QFETCH(QByteArray, expected);

        Devices devices;
        QVERIFY(devices.up());
        Keypad pad(16);
        pad.in(input)->click();
        for (int o : outputs)
            pad.out(o)->click();
        // Set after the keys were pressed and without telling the keypad, so the test shows that
        // Enter reads the stored type at the moment it is pressed.
        g_outPutMgr->m_nSwitchType = switchType;
        CommandRecorder sent;

        QVERIFY(pad->m_pEnterBtn->isEnabled());
        pad->m_pEnterBtn->click();

        if (expected.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            // One command for each link, the serial one first and then the TCP one, both with the
            // same bytes.
            QCOMPARE(sent.size(), 2);
            QVERIFY(sent[0].serial);
            QCOMPARE(sent[0].client, static_cast<const void*>(devices.serial));
            QVERIFY(!sent[1].serial);
            QCOMPARE(sent[1].client, static_cast<const void*>(devices.tcp));
            QCOMPARE(sent[0].bytes, expected);
            QCOMPARE(sent[1].bytes, expected);
        }
        // The recorder sees what the program hands over for sending, and this sees what reached
        // the device. Both are needed: the row without a command must leave the simulators empty
        // too.
        QCOMPARE(receivedBeforeMarker(devices.serialSim), expected);
        QCOMPARE(receivedBeforeMarker(devices.tcpSim), expected);

        // Enter changes nothing in the keypad.
        QCOMPARE(pad->m_nCurInput, input);
        QCOMPARE(pad->outputsOfInput(input), outputs);
        QVERIFY(pad->m_pEnterBtn->isEnabled());
        for (int o : outputs)
            QCOMPARE(lookOf(pad.out(o)), CurrentLook);
    }

    void enterAfterTypeKey()
    {
        // The type chosen on the keypad is the one Enter sends.
        Devices devices;
        QVERIFY(devices.up());
        Keypad pad(16);
        pad->m_pComAgainstBtn->click();
        pad.in(4)->click();
        pad.out(2)->click();
        pad->m_pEnterBtn->click();
        // 5 is the length of the expected command, 4~R2. including the full stop. The comparisons
        // below then check the whole buffer, so additional bytes would fail.
        QVERIFY(devices.serialSim.waitForReceived(5, 3000));
        QVERIFY(devices.tcpSim.waitForReceived(5, 3000));
        QCOMPARE(devices.serialSim.received(), QByteArray("4~R2."));
        QCOMPARE(devices.tcpSim.received(), QByteArray("4~R2."));
    }

    // Enter is the keypad's default key: Return on whichever key has the
    // focus presses it (once an output is listed), and the space bar presses
    // the focused key itself.
    void returnOnAnyKeyPressesEnter_data()
    {
        QTest::addColumn<QString>("focus");  // the key pressed last with the mouse
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Return on an output key") << "output" << int(Qt::Key_Return) << QByteArray("3B5.");
        QTest::newRow("keypad Enter on an output key") << "output" << int(Qt::Key_Enter) << QByteArray("3B5.");
        QTest::newRow("Return on a type key") << "type" << int(Qt::Key_Return) << QByteArray("3R5.");
        QTest::newRow("Return on the input key") << "input" << int(Qt::Key_Return) << QByteArray("3B5.");
        QTest::newRow("Return with nothing listed") << "none" << int(Qt::Key_Return) << QByteArray();
    }

    void returnOnAnyKeyPressesEnter()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QByteArray, expected);
        Devices devices;
        QVERIFY(devices.up());
        g_outPutMgr->m_nSwitchType = COutPutMgr::SwitchAudioVideo;
        Keypad pad(16);
        pad->show();
        // Keyboard focus is given only in an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(pad.pad.get()));
        QTest::mouseClick(pad.in(3), Qt::LeftButton);
        // Stays the focused key in the "none" row: with no output listed Enter is disabled, and
        // Return has to send nothing.
        QPushButton* focused = pad.in(3);
        if (focus != "none") {
            QTest::mouseClick(pad.out(5), Qt::LeftButton);
            focused = pad.out(5);
        }
        if (focus == "type") {
            // The chosen type key is disabled: another one has the focus.
            QTest::mouseClick(pad->m_pRs232Btn, Qt::LeftButton);
            // RS-232 is disabled by its own press and can't keep the focus. Audio and video has
            // just become pressable again, so Return on it would show up as a type change if the
            // focused key were pressed instead of Enter.
            focused = pad->m_pAVBtn;
        } else if (focus == "input") {
            focused = pad.in(3);
        }
        focused->setFocus(Qt::MouseFocusReason);
        // Checked first, because a key event sent without the expected focus would prove nothing
        // about the default key.
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(receivedBeforeMarker(devices.serialSim), expected);
        QCOMPARE(receivedBeforeMarker(devices.tcpSim), expected);
        // Nothing else changed: the input is still current with its list.
        QCOMPARE(pad->m_nCurInput, 3);
        QCOMPARE(pad->outputsOfInput(3), focus == "none" ? QList<int>() : QList<int>{5});
    }

    void enterWithEmptiedListSendsNothing()
    {
        Devices devices;
        QVERIFY(devices.up());
        Keypad pad(16);
        pad.in(3)->click();
        pad.out(5)->click();
        // A report takes the only output away; Enter stays enabled.
        pad->showRoute(2, 5);
        QVERIFY(pad->m_pEnterBtn->isEnabled());
        CommandRecorder sent;
        pad->m_pEnterBtn->click();
        QVERIFY(sent.isEmpty());
        QCOMPARE(receivedBeforeMarker(devices.serialSim), QByteArray());
        QCOMPARE(receivedBeforeMarker(devices.tcpSim), QByteArray());
    }

    // Enter with no links at all must neither send nor crash, and it leaves the chosen outputs
    // listed.
    void enterWithoutDevices()
    {
        Keypad pad(8);
        CommandRecorder sent;
        pad.in(1)->click();
        pad.out(8)->click();
        pad->m_pEnterBtn->click();
        QVERIFY(sent.isEmpty());
        QCOMPARE(pad->outputsOfInput(1), QList<int>({8}));
    }

    // --- routing reports ---

    void showRoute_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("keyToNormal");  // the output's key given the normal look

        QTest::newRow("appended to its input") << 16 << "3:1" << 3 << 5 << "3:1,5" << false;
        QTest::newRow("moved from every other input") << 16 << "3:5;4:5,2" << 2 << 5 << "2:5;4:2" << true;
        QTest::newRow("already listed: nothing, not even elsewhere") << 16 << "3:5;4:5" << 3 << 5 << "3:5;4:5" << false;
        QTest::newRow("off: listed under 0, out of the others") << 16 << "3:5;4:5,1" << 0 << 5 << "0:5;4:1" << true;
        // Output 5 is already under 0 but also under 3. Unlike a repeated report for a real input,
        // a repeated "off" still takes it away from 3.
        QTest::newRow("off again still clears the others") << 16 << "0:5;3:5" << 0 << 5 << "0:5" << true;
        QTest::newRow("last port of the largest model") << 288 << "1:288" << 288 << 288 << "288:288" << true;
        QTest::newRow("output 0") << 16 << "3:5" << 3 << 0 << "3:5" << false;
        QTest::newRow("negative output") << 16 << "3:5" << 3 << -1 << "3:5" << false;
        QTest::newRow("output above the port count") << 16 << "3:5" << 3 << 17 << "3:5" << false;
        QTest::newRow("output 289 on 288") << 288 << "3:5" << 3 << 289 << "3:5" << false;
        QTest::newRow("output 1000") << 16 << "3:5" << 3 << 1000 << "3:5" << false;
        // Listed under an input without a key, and so out of the others.
        QTest::newRow("input above the port count") << 8 << "3:5" << 9 << 5 << "9:5" << true;
        QTest::newRow("input 289 on 288") << 288 << "3:5" << 289 << 5 << "3:5" << false;
        QTest::newRow("negative input") << 16 << "3:5" << -1 << 5 << "3:5" << false;
        QTest::newRow("input 1024") << 16 << "3:5" << 1024 << 5 << "3:5" << false;
    }

    void showRoute()
    {
        QFETCH(int, ports);
        QFETCH(QString, before);
        QFETCH(int, input);
        QFETCH(int, output);
        QFETCH(QString, after);
        QFETCH(bool, keyToNormal);

        Keypad pad(ports);
        const Lists lists = parseLists(before);
        // Setting the lists directly colours no key, so any look other than the default afterwards
        // comes from the report.
        for (auto it = lists.begin(); it != lists.end(); ++it)
            pad->setOutputsOfInput(it.key(), *it);

        pad->showRoute(input, output);
        QCOMPARE(listsText(pad->m_outputsOfInput), after);
        // Rows with an output of 0, -1 or 289 have no key to look at, and out() would read outside
        // the array.
        if (output >= 1 && output <= ports)
            QCOMPARE(lookOf(pad.out(output)), keyToNormal ? NormalLook : DefaultLook);
        for (int n = 1; n <= ports; ++n)
            if (n != output)
                QCOMPARE(lookOf(pad.out(n)), DefaultLook);
    }

    // Random sequences of reports, now and then with the operator's keys in
    // between, on every model: the keypad shows what the reference shows.
    void showRouteMatchesReference_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("withKeys");
        for (int ports : {8, 16, 32, 72, 144, 288}) {
            QTest::addRow("%d, reports only", ports) << ports << false;
            QTest::addRow("%d, reports and keys", ports) << ports << true;
        }
    }

    // Makes the same random moves on the real keypad and on the reference and compares them
    // regularly. Rows without keys are also checked against a simple table, which does not depend
    // on the reference being right.
    void showRouteMatchesReference()
    {
        QFETCH(int, ports);
        QFETCH(bool, withKeys);
        Keypad pad(ports);
        ReferencePad ref(ports);
        // Each output's last reported input, for the reports-only rows.
        QVector<int> table(ports + 1, -1);
        // A fixed seed makes a failure repeat with the same steps, and each row gets a different
        // one: 8 ports use 16 without keys and 17 with them.
        QRandomGenerator rng(quint32(ports * 2 + withKeys));

        // The QVERIFY2 calls return only from this lambda, so the loop has to ask for a failure
        // after each call. The step and port number in the message show where the two first
        // differed.
        auto compare = [&](int step) {
            const QByteArray where = QByteArray("step ") + QByteArray::number(step);
            QVERIFY2(listsText(pad->m_outputsOfInput) == listsText(ref.lists), where);
            for (int n = 1; n <= ports; ++n) {
                QVERIFY2(lookOf(pad.out(n)) == ref.outLook[n], where + " output " + QByteArray::number(n));
                QVERIFY2(lookOf(pad.in(n)) == ref.inLook[n], where + " input " + QByteArray::number(n));
            }
            QVERIFY2(pad->m_pEnterBtn->isEnabled() == ref.enter, where);
            QVERIFY2(pad->m_pSelectAllBtn->isEnabled() == ref.able, where);
            QVERIFY2(pad->m_nCurInput == ref.cur, where);
        };

        const int steps = 600;
        for (int step = 0; step < steps; ++step) {
            // Out of 100 moves with keys, about 80 are reports, 8 input presses, 10 output presses
            // and 2 select-all presses. Without keys the value is always 0, so every step is a
            // report.
            const int what = withKeys ? int(rng.bounded(100)) : 0;
            if (what < 80) {
                // Mostly a few busy inputs, so that lists grow long; now and
                // then off, or a port beyond the model.
                int input = rng.bounded(10) < 7 ? 1 + int(rng.bounded(qMin(ports, 4))) : int(rng.bounded(ports + 1));
                int output = 1 + int(rng.bounded(ports));
                // One past the model's last input. On the smaller models it is accepted as an
                // input without a key; on 288 it is 289 and the report must be dropped.
                if (rng.bounded(50) == 0)
                    input = ports + 1;
                if (rng.bounded(50) == 0)
                    output = ports + 1;
                pad->showRoute(input, output);
                ref.report(input, output);
                // The same limits as in ReferencePad::report, so that a dropped report does not
                // change the table either.
                if (input >= 0 && input <= CDlgKeyboard::kMaxPorts && output >= 1 && output <= ports)
                    table[output] = input;
            } else if (what < 88) {
                const int n = 1 + int(rng.bounded(ports));
                pad.in(n)->click();
                ref.pressInput(n);
            } else if (what < 98) {
                const int n = 1 + int(rng.bounded(ports));
                pad.out(n)->click();
                ref.pressOutput(n);
            } else {
                pad->m_pSelectAllBtn->click();
                ref.pressSelectAll();
            }
            // Comparing reads the look of every key, 576 of them on the 288 model, so it is done
            // at every tenth step and at the last one.
            if (step % 10 == 9 || step == steps - 1) {
                compare(step);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        // Key presses can list one output under several inputs or take it off again, so the last
        // report alone no longer tells who lists it.
        if (withKeys)
            return;
        // Reports alone: input i (1 to the port count) lists exactly the
        // outputs last reported from it.
        for (int i = 1; i <= ports; ++i) {
            QList<int> expected;
            for (int o = 1; o <= ports; ++o)
                if (table[o] == i)
                    expected << o;
            QList<int> listed = pad->outputsOfInput(i);
            // The keypad keeps outputs in the order they were reported, while expected is built in
            // ascending order, so the copy is sorted before comparing.
            std::sort(listed.begin(), listed.end());
            QCOMPARE(listed, expected);
        }
    }

    void showRouteKeepsState()
    {
        Keypad pad(16);
        pad.in(3)->click();
        pad.out(5)->click();

        // Reported for the current input: listed, but not highlighted.
        pad->showRoute(3, 7);
        // Output 7 joins the current input's list but keeps the default look: a report recolours a
        // key only when it takes the output away from another input.
        QCOMPARE(pad->outputsOfInput(3), QList<int>({5, 7}));
        QCOMPARE(lookOf(pad.out(7)), DefaultLook);

        // Taken from the current input: loses its highlight at once.
        pad->showRoute(4, 5);
        QCOMPARE(pad->outputsOfInput(3), QList<int>({7}));
        QCOMPARE(pad->outputsOfInput(4), QList<int>({5}));
        QCOMPARE(lookOf(pad.out(5)), NormalLook);

        QCOMPARE(pad->m_nCurInput, 3);
        QCOMPARE(lookOf(pad.in(3)), CurrentLook);
        QCOMPARE(lookOf(pad.in(4)), DefaultLook);
        // Output 7 is still listed for input 3, and in any case a report leaves Enter as it was.
        QVERIFY(pad->m_pEnterBtn->isEnabled());
        QCOMPARE(pad->m_pSelectAllBtn->accessibleName(), QStringLiteral("able"));

        // Choosing input 4 now shows the reported output.
        pad.in(4)->click();
        QCOMPARE(lookOf(pad.out(5)), ShownLook);
        QCOMPARE(lookOf(pad.out(7)), NormalLook);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
