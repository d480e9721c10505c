/*
 * Builds the keypad for the configured port count and turns key presses into lists of outputs per
 * input, which Enter passes to CLinks::sendRouting with the switch type held by g_outPutMgr. The
 * same routing is kept from both sides, m_outputsOfInput by input and m_inputsListing by output,
 * so an edit has to change both. The key slots edit the list of the current input through
 * setOutputsOfInput, while showRoute applies a device report to both tables itself. Construction
 * lays out and sizes the keys before it sets the idle state; with no ports it makes no keys, and
 * the helpers accept null ones.
 */
#include "panels/CDlgKeyboard.h"

#include "link/CLinks.h"
#include "viewbase/CDialogKeys.h"
#include "viewbase/CLockNotice.h"
#include "project/COutPutMgr.h"
#include "project/globals.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>

namespace {

// These accessible names double as state: setSelectAllState writes them and sl_downBtn compares
// against kUnable to refuse edits, so both places must use the same constants.
const QString kAble = QStringLiteral("able");
const QString kUnable = QStringLiteral("unable");

// A key look: Button and ButtonText for every colour group, so a disabled
// key shows it too.
QPalette makeLook(Qt::GlobalColor button, Qt::GlobalColor text)
{
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::Button, QBrush(button));
    palette.setBrush(QPalette::All, QPalette::ButtonText, QBrush(text));
    return palette;
}

// Each look is a function-local static, so it has one address for the whole run. setOutputLook
// relies on that: it stores and compares addresses, not palettes.
const QPalette& currentLook()
{
    static const QPalette look = makeLook(Qt::blue, Qt::white);
    return look;
}

// Marks the outputs an input already had when its key was pressed; outputs added by hand
// afterwards get currentLook, which differs only in its white text.
const QPalette& shownLook()
{
    static const QPalette look = makeLook(Qt::blue, Qt::black);
    return look;
}

const QPalette& normalLook()
{
    static const QPalette look = makeLook(Qt::white, Qt::black);
    return look;
}

// Accepts null, so callers need not know whether the keys were built.
void setLook(QPushButton* key, const QPalette& look)
{
    if (key)
        key->setPalette(look);
}

void setKeyEnabled(QPushButton* key, bool on)
{
    if (key)
        key->setEnabled(on);
}

// One keypad size: the window's width and height in pixels and how the port keys are split into
// rows, used alike for inputs and outputs.
struct Grid
{
    int ports;
    int width;
    int height;
    int perRow;
    int rows;
};

// In each entry perRow times rows equals ports, for example 16 * 9 = 144, and rows stays within
// kMaxRows. A new entry must keep both, or ports get no key.
const Grid kGrids[] = {
    {8, 650, 250, 4, 2},
    {16, 650, 300, 4, 4},
    {32, 600, 500, 8, 4},
    {72, 1000, 400, 8, 9},
    {144, 1000, 600, 16, 9},
    {288, 1400, 600, 32, 9},
};

// Matches the port count exactly. Null for any other count, which leaves the keypad without port
// keys and without a fixed size.
const Grid* gridOf(int ports)
{
    for (const Grid& g : kGrids)
        if (g.ports == ports)
            return &g;
    return nullptr;
}

// The port count the keypad works with, never beyond its key arrays.
int portLimit()
{
    // The int() makes a temporary: qBound takes references, and binding one to the static member
    // itself would require a definition of kMaxPorts outside the class.
    return qBound(0, g_nPorts, int(CDlgKeyboard::kMaxPorts));
}

// The smallest caption a key is given; below it a caption is left to clip.
const int kMinCaptionPixels = 6;
// The gap between rows of port keys where the rows do not fit the window.
const int kTightRowSpacing = 2;


} // namespace

CDlgKeyboard::CDlgKeyboard(QWidget* parent)
    : QWidget(parent)
{
    // Without ports all key pointers keep their null defaults and no layout exists.
    if (g_nPorts == 0)
        return;
    // buildKeys has to come first, because initState works on the keys it creates.
    m_pCurInputBtn = nullptr;
    buildKeys();
    initState();
}

CDlgKeyboard::~CDlgKeyboard()
{
    m_outputsOfInput.clear();
    // Keys left out of every layout have no parent and would outlive the window.
    QPushButton* const typeKeys[] = {m_pAVBtn, m_pAudioBtn, m_pVoideBtn, m_pRs232Btn,
                                     m_pComAgainstBtn, m_pIRBtn, m_pIRAgainstBtn};
    for (QPushButton* key : typeKeys)
        if (key && !key->parent())
            delete key;
}

// Numbers the keys from 1, row by row, and stores port n at entry n - 1. The caption is more than
// a label: portOfKey reads the port back from it, so it must stay the bare number.
void CDlgKeyboard::buildPortRows(QVBoxLayout* into, QHBoxLayout** rowLayouts, QPushButton** keys, int perRow,
                                 int rows, void (CDlgKeyboard::*slot)())
{
    for (int r = 0; r < rows && r < kMaxRows; ++r) {
        auto* row = new QHBoxLayout;
        rowLayouts[r] = row;
        // With 4 keys per row, row index 1 runs from 1 * 4 + 1 = 5 to 2 * 4 = 8. The second bound
        // keeps the writes inside the key array.
        for (int n = r * perRow + 1; n <= (r + 1) * perRow && n <= kMaxPorts; ++n) {
            auto* key = new QPushButton(QString::number(n));
            keys[n - 1] = key;
            row->addWidget(key);
            connect(key, &QAbstractButton::clicked, this, slot);
        }
        into->addLayout(row);
    }
}

// Creates the keys without a parent, puts them in nested layouts, then fixes the window size, fits
// the captions and connects the slots. The order matters from setLayout on: sizes and captions can
// only be worked out once the keys belong to the window's layout.
void CDlgKeyboard::buildKeys()
{
    m_pSignalInBtn = new QPushButton(uiText(QStringLiteral("/signal_in_keyboard")));
    m_pSignalInBtn->setFixedWidth(60);
    m_pInputLayout = new QVBoxLayout;
    m_pInputLayout->addWidget(m_pSignalInBtn);

    const Grid* grid = gridOf(g_nPorts);
    const int perRow = grid ? grid->perRow : 0;
    const int rows = grid ? grid->rows : 0;

    buildPortRows(m_pInputLayout, m_pInputRowLayout, m_pInputBtn, perRow, rows, &CDlgKeyboard::sl_upBtn);

    m_pAVBtn = new QPushButton(uiText(QStringLiteral("/button/audio_and_video")));
    m_pAudioBtn = new QPushButton(uiText(QStringLiteral("/button/audio")));
    m_pVoideBtn = new QPushButton(uiText(QStringLiteral("/button/video")));
    m_pRs232Btn = new QPushButton(uiText(QStringLiteral("/button/serial(p)")));
    m_pComAgainstBtn = new QPushButton(uiText(QStringLiteral("/button/serial(a)")));
    m_pIRBtn = new QPushButton(uiText(QStringLiteral("/button/ifrared(p)")));
    m_pIRAgainstBtn = new QPushButton(uiText(QStringLiteral("/button/ifrared(a)")));
    m_pEnterBtn = new QPushButton(uiText(QStringLiteral("/sure_button_keyboard")));

    // The audio and video keys go into no layout; on 288 ports neither do the
    // RS-232 and infrared keys.
    m_pTypeLayout = new QHBoxLayout;
    m_pTypeLayout->addWidget(m_pAVBtn);
    m_pTypeLayout->addSpacing(42);
    if (g_nPorts != 288) {
        m_pTypeLayout->addWidget(m_pRs232Btn);
        m_pTypeLayout->addSpacing(22);
        m_pTypeLayout->addWidget(m_pComAgainstBtn);
        m_pTypeLayout->addSpacing(22);
        m_pTypeLayout->addWidget(m_pIRBtn);
        m_pTypeLayout->addSpacing(22);
        m_pTypeLayout->addWidget(m_pIRAgainstBtn);
        m_pTypeLayout->addSpacing(60);
    }
    m_pTypeLayout->addWidget(m_pEnterBtn);
    m_pTypeLayout->addStretch(0);

    m_pSelectAllBtn = new QPushButton(uiText(QStringLiteral("/select_all_keyboard")));
    m_pSelectAllBtn->setFixedWidth(60);
    m_pOutputLayout = new QVBoxLayout;
    m_pOutputLayout->addWidget(m_pSelectAllBtn);
    buildPortRows(m_pOutputLayout, m_pOutputRowLayout, m_pOutputBtn, perRow, rows, &CDlgKeyboard::sl_downBtn);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->addLayout(m_pInputLayout, 0);
    mainLayout->addLayout(m_pTypeLayout, 0);
    mainLayout->addLayout(m_pOutputLayout, 0);
    // Installing the layout makes the keypad the parent of every key in it. The destructor and
    // fitCaptions use that parent to tell laid-out keys from those left out.
    setLayout(mainLayout);

    m_pAVBtn->setFixedWidth(100);
    m_pAudioBtn->setFixedWidth(80);
    m_pVoideBtn->setFixedWidth(80);
    m_pRs232Btn->setFixedWidth(80);
    m_pComAgainstBtn->setFixedWidth(80);
    m_pIRBtn->setFixedWidth(80);
    m_pEnterBtn->setFixedWidth(80);
    // The type row's keys keep their widths (the port keys narrow to their
    // numbers): the window is at least as wide as that row.
    if (grid) {
        // With all type keys present, the fixed widths (100 + 4 * 80) and the added gaps (42 + 3 *
        // 22 + 60) come to 588 pixels. That leaves 12 of the 32-port grid's 600 for the last
        // infrared key, the layout's own spacing and the margins, so the row's measured width can
        // exceed the grid's.
        const QMargins margins = mainLayout->contentsMargins();
        const int typeRow = m_pTypeLayout->minimumSize().width() + margins.left() + margins.right();
        setFixedSize(qMax(grid->width, typeRow), grid->height);
    }
    // Return on any key of the keypad presses Enter.
    CDialogKeys::set(this, m_pEnterBtn, {});
    if (grid)
        fitCaptions();

    // Starts from audio and video as the current type; showSwitchType then corrects this if
    // another type is already stored.
    initTypeKeys();
    // A keypad made after a type was chosen shows that type.
    if (g_outPutMgr->m_nSwitchType != COutPutMgr::SwitchAudioVideo)
        showSwitchType(g_outPutMgr->m_nSwitchType);

    connect(m_pSelectAllBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_OutPutSigBtn);
    connect(m_pAVBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_AVBtn);
    connect(m_pAudioBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_AudioBtn);
    connect(m_pVoideBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_VoideBtn);
    connect(m_pRs232Btn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_Rs232Btn);
    connect(m_pComAgainstBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_comAgainstBtn);
    connect(m_pIRBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_IRBtn);
    connect(m_pIRAgainstBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_IRAgainstBtn);
    connect(m_pEnterBtn, &QAbstractButton::clicked, this, &CDlgKeyboard::sl_EnterBtn);
}

// Asks the style for the contents area instead of using the key's full size, since frame and
// padding differ between styles. The default and auto-default flags are passed on because a style
// may reserve room for them.
bool CDlgKeyboard::captionFits(const QPushButton* key)
{
    QStyleOptionButton option;
    option.initFrom(key);
    option.text = key->text();
    if (key->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (key->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect room = key->style()->subElementRect(QStyle::SE_PushButtonContents, &option, key);
    // TextShowMnemonic measures the text as drawn, with the "&" of a shortcut taking no width.
    const QSize caption = key->fontMetrics().size(Qt::TextShowMnemonic, key->text());
    return caption.width() <= room.width() && caption.height() <= room.height();
}

// Needs the fixed window size and the installed layout. Each pass lays out the window and takes
// one pixel off every group with a caption that does not fit, until a pass changes nothing. It
// ends because sizes only go down and stop at kMinCaptionPixels: from 12 pixels a group can shrink
// at most 6 times.
void CDlgKeyboard::fitCaptions()
{
    // The port keys share one caption size; every other key has its own.
    QVector<QVector<QPushButton*>> groups(1);
    // Entries without a key are null and skipped. If no port keys exist the first group stays
    // empty, which counts as fitting.
    for (int n = 0; n < kMaxPorts; ++n) {
        for (QPushButton* key : {m_pInputBtn[n], m_pOutputBtn[n]})
            if (key)
                groups.first() << key;
    }
    for (QPushButton* key : {m_pSignalInBtn, m_pSelectAllBtn, m_pAVBtn, m_pRs232Btn, m_pComAgainstBtn, m_pIRBtn,
                             m_pIRAgainstBtn, m_pEnterBtn})
        if (key && key->parent() == this)
            groups << QVector<QPushButton*>{key};
    // Rows that do not fit the window stand closer before their captions
    // shrink.
    layout()->activate();
    if (layout()->minimumSize().height() > height()) {
        m_pInputLayout->setSpacing(kTightRowSpacing);
        m_pOutputLayout->setSpacing(kTightRowSpacing);
    }
    const int start = QFontInfo(font()).pixelSize();
    QVector<int> sizes(groups.size(), start);
    // A smaller caption makes its keys ask for less room, which the layout
    // may give back to others: lay out again after every step.
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        layout()->activate();
        for (int g = 0; g < groups.size(); ++g) {
            const QVector<QPushButton*>& keys = groups.at(g);
            if (sizes[g] <= kMinCaptionPixels || std::all_of(keys.begin(), keys.end(), &CDlgKeyboard::captionFits))
                continue;
            // Starts from the window's font each time, so only the pixel size differs between
            // groups.
            QFont smaller = font();
            smaller.setPixelSize(--sizes[g]);
            for (QPushButton* key : keys)
                key->setFont(smaller);
            shrunk = true;
        }
    }
}

// The idle state: no current input, so Enter and select-all are off. The signal-in key is disabled
// here and serves as a label. Changing window flags hides a visible window, so this belongs before
// the keypad is first shown.
void CDlgKeyboard::initState()
{
    m_nCurInput = 0;
    setEnterEnabled(false);
    setKeyEnabled(m_pSignalInBtn, false);
    setSelectAllState(false);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void CDlgKeyboard::initTypeKeys()
{
    setKeyEnabled(m_pAVBtn, false);
    setLook(m_pAVBtn, currentLook());
    for (QPushButton* key : {m_pVoideBtn, m_pAudioBtn, m_pRs232Btn, m_pComAgainstBtn, m_pIRBtn, m_pIRAgainstBtn})
        setKeyEnabled(key, true);
}

void CDlgKeyboard::resetAVBtn() { setLook(m_pAVBtn, normalLook()); }
void CDlgKeyboard::resetAudioBtn() { setLook(m_pAudioBtn, normalLook()); }
void CDlgKeyboard::resetVoideBtn() { setLook(m_pVoideBtn, normalLook()); }
void CDlgKeyboard::resetRs232Btn() { setLook(m_pRs232Btn, normalLook()); }
void CDlgKeyboard::resetComAgainstBtn() { setLook(m_pComAgainstBtn, normalLook()); }
void CDlgKeyboard::resetIRBtn() { setLook(m_pIRBtn, normalLook()); }
void CDlgKeyboard::resetIRAgainstBtn() { setLook(m_pIRAgainstBtn, normalLook()); }

void CDlgKeyboard::chooseType(int switchType)
{
    // The type is what the next routing sends, as on the switch-type bar.
    if (CLockNotice::refuseWhenLocked(this))
        return;
    // Stored before it is shown; a refused choice has returned already and leaves both the type
    // and the keys as they were.
    g_outPutMgr->setSwitchType(switchType);
    showSwitchType(switchType);
}

// Only changes the keys; storing the type is left to the caller. A type without an entry in the
// table matches no key, so all of them end up enabled with the normal look.
void CDlgKeyboard::showSwitchType(int switchType)
{
    const struct
    {
        int type;
        QPushButton* key;
        void (CDlgKeyboard::*reset)();
    } typeKeys[] = {
        {COutPutMgr::SwitchAudioVideo, m_pAVBtn, &CDlgKeyboard::resetAVBtn},
        {COutPutMgr::SwitchAudio, m_pAudioBtn, &CDlgKeyboard::resetAudioBtn},
        {COutPutMgr::SwitchVideo, m_pVoideBtn, &CDlgKeyboard::resetVoideBtn},
        {COutPutMgr::SwitchRs232, m_pRs232Btn, &CDlgKeyboard::resetRs232Btn},
        {COutPutMgr::SwitchRevRs232, m_pComAgainstBtn, &CDlgKeyboard::resetComAgainstBtn},
        {COutPutMgr::SwitchInfrared, m_pIRBtn, &CDlgKeyboard::resetIRBtn},
        {COutPutMgr::SwitchRevInfrared, m_pIRAgainstBtn, &CDlgKeyboard::resetIRAgainstBtn},
    };
    for (const auto& t : typeKeys) {
        setKeyEnabled(t.key, t.type != switchType);
        if (t.type == switchType)
            setLook(t.key, currentLook());
    }
    for (const auto& t : typeKeys)
        if (t.type != switchType)
            (this->*t.reset)();
}

void CDlgKeyboard::sl_AVBtn() { chooseType(COutPutMgr::SwitchAudioVideo); }
void CDlgKeyboard::sl_VoideBtn() { chooseType(COutPutMgr::SwitchVideo); }
void CDlgKeyboard::sl_AudioBtn() { chooseType(COutPutMgr::SwitchAudio); }
void CDlgKeyboard::sl_Rs232Btn() { chooseType(COutPutMgr::SwitchRs232); }
void CDlgKeyboard::sl_IRBtn() { chooseType(COutPutMgr::SwitchInfrared); }
void CDlgKeyboard::sl_comAgainstBtn() { chooseType(COutPutMgr::SwitchRevRs232); }
void CDlgKeyboard::sl_IRAgainstBtn() { chooseType(COutPutMgr::SwitchRevInfrared); }

// Comparing with keys[port - 1] tells the two key sets apart: input key 5 and output key 5 have
// the same caption, but only one of them is in the array passed.
int CDlgKeyboard::portOfKey(QPushButton* key, QPushButton* const* keys) const
{
    if (!key)
        return 0;
    bool ok = false;
    const int port = key->text().toInt(&ok);
    if (!ok || port < 1 || port > kMaxPorts || keys[port - 1] != key)
        return 0;
    return port;
}

// Range-checks the port, so callers may pass any number and get null when there is no key.
QPushButton* CDlgKeyboard::outputKey(int output) const
{
    return output >= 1 && output <= kMaxPorts ? m_pOutputBtn[output - 1] : nullptr;
}

void CDlgKeyboard::setEnterEnabled(bool on)
{
    setKeyEnabled(m_pEnterBtn, on);
}

void CDlgKeyboard::setSelectAllState(bool able)
{
    if (!m_pSelectAllBtn)
        return;
    m_pSelectAllBtn->setEnabled(able);
    m_pSelectAllBtn->setAccessibleName(able ? kAble : kUnable);
}

// Makes the pressed input current, or leaves no input current when its key is pressed again. The
// stored lists are not changed either way.
void CDlgKeyboard::sl_upBtn()
{
    // Off until a current input with outputs is confirmed, so the early returns below also leave
    // Enter disabled.
    setEnterEnabled(false);
    auto* key = qobject_cast<QPushButton*>(sender());
    const int input = portOfKey(key, m_pInputBtn);
    if (!input)
        return;

    // The old input's outputs are cleared before the new ones are painted, because an output can
    // be in both lists. Going from a list of 5, 6 to one of 6, 7 resets 5 and 6, then marks 6 and
    // 7; the reverse order would leave 6 unmarked.
    if (m_pCurInputBtn) {
        setLook(m_pCurInputBtn, normalLook());
        for (int output : outputsOfInput(m_nCurInput))
            setOutputLook(output, normalLook());
    }

    if (key == m_pCurInputBtn) {
        m_nCurInput = 0;
        m_pCurInputBtn = nullptr;
        setSelectAllState(false);
        return;
    }

    m_pCurInputBtn = key;
    m_nCurInput = input;
    setLook(key, currentLook());
    const QList<int> outputs = outputsOfInput(input);
    for (int output : outputs)
        setOutputLook(output, shownLook());
    setSelectAllState(true);
    setEnterEnabled(!outputs.isEmpty());
}

// Toggles one output in the current input's list. Lists of other inputs are left alone here; an
// output leaves those when showRoute gets the device's report.
void CDlgKeyboard::sl_downBtn()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key || !m_pSelectAllBtn || m_pSelectAllBtn->accessibleName() == kUnable || m_nCurInput == 0)
        return;
    const int output = portOfKey(key, m_pOutputBtn);
    if (!output)
        return;

    QList<int> outputs = outputsOfInput(m_nCurInput);
    if (outputs.contains(output)) {
        outputs.removeAll(output);
        setOutputLook(output, normalLook());
    } else {
        outputs.append(output);
        setOutputLook(output, currentLook());
    }
    setOutputsOfInput(m_nCurInput, outputs);
    // Removing the last output turns Enter off again, so an empty list cannot be sent by this
    // path.
    setEnterEnabled(!outputs.isEmpty() && m_pCurInputBtn);
}

// Fills an empty list with every output that has a key, and empties any other. With 16 ports and
// outputs 2 and 3 listed, the first press clears both and the second selects 1 to 16.
void CDlgKeyboard::sl_OutPutSigBtn()
{
    if (m_nCurInput == 0)
        return;
    QList<int> outputs = outputsOfInput(m_nCurInput);
    if (outputs.isEmpty()) {
        for (int n = 1; n <= portLimit(); ++n) {
            if (outputKey(n)) {
                setOutputLook(n, currentLook());
                outputs.append(n);
            }
        }
        setOutputsOfInput(m_nCurInput, outputs);
        setEnterEnabled(!outputs.isEmpty());
    } else {
        for (int output : outputs)
            setOutputLook(output, normalLook());
        setOutputsOfInput(m_nCurInput, {});
        setEnterEnabled(false);
    }
}

void CDlgKeyboard::sl_EnterBtn()
{
    // Every routing from the keypad is sent from here.
    if (m_nCurInput == 0 || CLockNotice::refuseWhenLocked(this))
        return;
    // The slot does not edit the lists itself; showRoute moves outputs when a routing is reported.
    const QList<int> outputs = outputsOfInput(m_nCurInput);
    const int switchType = g_outPutMgr->m_nSwitchType;
    // Type 8 (all) comes from the switch-type bar; it is sent too, as "W".
    if (switchType < COutPutMgr::SwitchAudioVideo || switchType > COutPutMgr::SwitchAll)
        return;
    CLinks::sendRouting(switchType, m_nCurInput, outputs);
}

// Adds the output to the reported input's list, then takes it out of the others. If output 5 is
// listed under input 3 and input 7 is reported, its listing grows to 3, 7; the loop then drops 3,
// removes 5 from that input's list and resets the key's look, leaving 7.
void CDlgKeyboard::showRoute(int input, int output)
{
    // An input above the port count has no key, but the output still leaves
    // every other input's list; an output above it has no key and is ignored.
    const int ports = portLimit();
    if (input < 0 || input > kMaxPorts || output < 1 || output > ports)
        return;

    QVarLengthArray<int, 2>& listing = m_inputsListing[output];
    // A repeated report for a listed input changes nothing. Input 0 must go on: the loop below
    // never removes 0 from a listing, so 0 may remain from an earlier report while another input
    // has since taken the output.
    if (listing.contains(input)) {
        if (input != 0)
            return;
    } else {
        m_outputsOfInput[input].append(output);
        listing.append(input);
    }

    // Out of every other input's list (inputs 1 to the port count).
    for (int k = listing.size() - 1; k >= 0; --k) {
        const int i = listing[k];
        if (i == input || i < 1 || i > ports)
            continue;
        m_outputsOfInput[i].removeAll(output);
        listing.remove(k);
        setOutputLook(output, normalLook());
    }
}

QList<int> CDlgKeyboard::outputsOfInput(int input) const
{
    // value() returns an empty list for an unknown input without adding an entry to the map.
    return m_outputsOfInput.value(input);
}

// Updates both tables but no key looks, which the callers set themselves. Going from 1, 2 to 2, 3
// takes the input out of the listings of 1 and 2, then adds it to those of 2 and 3.
QList<int> CDlgKeyboard::setOutputsOfInput(int input, const QList<int>& outputs)
{
    const QList<int> previous = m_outputsOfInput.value(input);
    for (int output : previous)
        unlistOutput(input, output);
    for (int output : outputs)
        listOutput(input, output);
    m_outputsOfInput.insert(input, outputs);
    return previous;
}

// Lists an input at most once per output, which showRoute depends on when it tests and removes
// entries. Outputs outside 1 to kMaxPorts have no listing and are skipped.
void CDlgKeyboard::listOutput(int input, int output)
{
    if (output < 1 || output > kMaxPorts)
        return;
    QVarLengthArray<int, 2>& listing = m_inputsListing[output];
    if (!listing.contains(input))
        listing.append(input);
}

void CDlgKeyboard::unlistOutput(int input, int output)
{
    if (output < 1 || output > kMaxPorts)
        return;
    QVarLengthArray<int, 2>& listing = m_inputsListing[output];
    for (int k = listing.size() - 1; k >= 0; --k)
        if (listing[k] == input)
            listing.remove(k);
}

// Skips setPalette when the key already has this look, which spares repaints when many outputs are
// reset at once. The look must outlive the keypad, as the shared looks above do, because its
// address is kept.
void CDlgKeyboard::setOutputLook(int output, const QPalette& look)
{
    QPushButton* key = outputKey(output);
    // The key is tested first: outputKey returns null for an output out of range, so m_outputLook
    // is indexed only with valid ports.
    if (!key || m_outputLook[output] == &look)
        return;
    key->setPalette(look);
    m_outputLook[output] = &look;
}
