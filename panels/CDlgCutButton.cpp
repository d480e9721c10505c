/*
 * Builds the tool bar on which the operator picks what kind of signal a switch applies to, asks
 * for the card state and locks the screen. A press on a type button goes through chooseType, which
 * checks the lock and the model, stores the type in g_outPutMgr and then repaints the buttons with
 * showSwitchType. The number of ports, read once in the constructor, decides whether five of the
 * buttons are placed. Since the main window becomes the parent of the tool bar, either it or this
 * widget may delete the bar first, and the destructor handles both orders.
 */
#include "panels/CDlgCutButton.h"

#include "project/CDataBaseProject.h"
#include "link/CLinks.h"
#include "project/CScreenState.h"
#include "viewbase/CLockNotice.h"
#include "project/COutPutMgr.h"
#include "panels/CTimerRun.h"
#include "project/CUnlockPassword.h"
#include "project/globals.h"
#include "viewbase/CViewHost.h"
#include "viewbase/wallglobals.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>

namespace {

const QString kLockSheet = QStringLiteral(
    "QPushButton { background-image: url(:/image/57.png)}QPushButton:hover{border-image: url(:/image/57.png)}"
    "QPushButton:pressed{border-color: rgb(239,239,239)}");

// The three-rule sheet of a type button from its normal, hover and pressed pictures.
QString typeSheet(const char* normal, const char* hover, const char* pressed)
{
    // The three numbers go in during one pass, so digits already inserted are not read as markers.
    // typeSheet("03", "04", "05") shows 03.png at rest, 04.png under the pointer and 05.png while
    // pressed.
    return QStringLiteral("QPushButton { background-image: url(:/image/%1.png)}"
                          "QPushButton:hover{border-image: url(:/image/%2.png)}"
                          "QPushButton:pressed{border-image: url(:/image/%3.png)}")
        .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed));
}

QPalette look(const QColor& button, const QColor& text)
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Button, QBrush(button));
    palette.setBrush(QPalette::ButtonText, QBrush(text));
    return palette;
}

void setHighlightLook(QPushButton* button)
{
    button->setPalette(look(QColor(0, 0, 255), QColor(0, 0, 255)));
}

void setNormalLook(QPushButton* button)
{
    button->setPalette(look(QColor(255, 255, 255), QColor(0, 0, 0)));
}

QWidget* spacer()
{
    auto* widget = new QWidget;
    // Expanding widgets share the free width of the tool bar: they stand before and after the type
    // buttons and after the clock, which keeps these groups apart at different window widths.
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return widget;
}

} // namespace

CDlgCutButton::CDlgCutButton(QWidget* parent)
    : QWidget(parent)
{
    // Fixed for the life of the bar, and set first because offersExtraTypes reads it during the
    // layout below. A later change of g_nPorts adds or removes no button.
    m_b288 = g_nPorts == 288;

    m_pLockBtn = new QPushButton(uiText(QStringLiteral("/button/lock")));
    m_pAuVideoBtn = new QPushButton(uiText(QStringLiteral("/button/audio_and_video")));
    m_pVideoBtn = new QPushButton(uiText(QStringLiteral("/button/video")));
    m_pAudioBtn = new QPushButton(uiText(QStringLiteral("/button/audio")));
    m_pCOMBtn = new QPushButton(uiText(QStringLiteral("/button/serial(p)")));
    m_pInfraredBtn = new QPushButton(uiText(QStringLiteral("/button/ifrared(P)")));
    m_pAllBtn = new QPushButton(uiText(QStringLiteral("/button/all")));
    m_pRevCOMBtn = new QPushButton(uiText(QStringLiteral("/button/serial(a)")));
    m_pRevInfraredBtn = new QPushButton(uiText(QStringLiteral("/button/ifrared(a)")));
    m_pRefreshBtn = new QPushButton(uiText(QStringLiteral("/button/refresh")));

    m_pToolBar1 = new QToolBar(uiText(QStringLiteral("/toolbar1")));
    m_pToolBar2 = new QToolBar(uiText(QStringLiteral("/toolbar2")));
    m_pToolBar3 = new QToolBar(uiText(QStringLiteral("/toolbar3")));

    QWidget* left = spacer();
    QWidget* middle = spacer();
    QWidget* right = spacer();
    m_pClock = new CTimerRun;

    // These five are made for every model, so the code that styles or resets a button has a valid
    // pointer; a 288-port model only leaves them off the tool bar.
    QList<QPushButton*> extra = {m_pCOMBtn, m_pRevCOMBtn, m_pInfraredBtn, m_pRevInfraredBtn, m_pAllBtn};
    m_pToolBar2->addWidget(m_pLockBtn);
    m_pToolBar2->addWidget(m_pRefreshBtn);
    m_pToolBar2->addWidget(left);
    m_pToolBar2->addWidget(m_pAuVideoBtn);
    if (offersExtraTypes()) {
        for (QPushButton* button : extra)
            m_pToolBar2->addWidget(button);
    }
    m_pToolBar2->addWidget(middle);
    m_pToolBar2->addWidget(m_pClock);
    m_pToolBar2->addWidget(right);

    // addWidget gives a widget to the tool bar, which deletes it with itself. These four are not
    // added, so the destructor must delete them; on a 288-port model the five extra buttons join
    // them.
    m_unplaced = {m_pToolBar1, m_pToolBar3, m_pVideoBtn, m_pAudioBtn};
    if (!offersExtraTypes()) {
        for (QPushButton* button : extra)
            m_unplaced << button;
    }

    m_pToolBar2->setStyleSheet(QStringLiteral("border-image: url(:image/18.png)"));
    // Captions in pixels, like the buttons' fixed size.
    QFont captions = m_pLockBtn->font();
    captions.setPixelSize(12);
    for (QPushButton* button : {m_pLockBtn, m_pAuVideoBtn, m_pVideoBtn, m_pAudioBtn, m_pCOMBtn, m_pInfraredBtn,
                                m_pAllBtn, m_pRevCOMBtn, m_pRevInfraredBtn, m_pRefreshBtn})
        button->setFont(captions);

    QList<QWidget*> fixed = {m_pAuVideoBtn, m_pVideoBtn, m_pAudioBtn, m_pRefreshBtn, m_pLockBtn};
    if (offersExtraTypes())
        fixed << m_pCOMBtn << m_pInfraredBtn << m_pRevCOMBtn << m_pRevInfraredBtn << m_pAllBtn;
    fixed << m_pClock;
    for (QWidget* widget : fixed)
        widget->setFixedSize(100, 30);

    m_pAuVideoBtn->setStyleSheet(typeSheet("03", "04", "05"));
    m_pVideoBtn->setStyleSheet(typeSheet("06", "07", "08"));
    m_pAudioBtn->setStyleSheet(typeSheet("09", "10", "11"));
    m_pRefreshBtn->setStyleSheet(kLockSheet);
    m_pLockBtn->setStyleSheet(kLockSheet);
    if (offersExtraTypes()) {
        m_pCOMBtn->setStyleSheet(typeSheet("12", "13", "14"));
        m_pInfraredBtn->setStyleSheet(typeSheet("15", "16", "17"));
        m_pRevCOMBtn->setStyleSheet(typeSheet("12", "13", "14"));
        m_pRevInfraredBtn->setStyleSheet(typeSheet("15", "16", "17"));
        m_pAllBtn->setStyleSheet(typeSheet("15", "16", "17"));
    }

    // Sets the audio-and-video state, which the check below replaces when g_outPutMgr already
    // stores another type. The manager must therefore exist before this constructor runs.
    initTypeButtons();
    // A bar made after a type was chosen shows that type.
    if (g_outPutMgr->m_nSwitchType != COutPutMgr::SwitchAudioVideo)
        showSwitchType(g_outPutMgr->m_nSwitchType);

    // addToolBar makes the window the parent of the bar. Without a main window the bar has no
    // parent and is listed with the unplaced widgets.
    if (QMainWindow* window = CViewHost::mainWindow())
        window->addToolBar(Qt::TopToolBarArea, m_pToolBar2);
    else
        m_unplaced << m_pToolBar2;
    // The main window may delete the tool bar (and what is on it) first.
    connect(m_pToolBar2, &QObject::destroyed, this, [this] { m_pToolBar2 = nullptr; });

    connect(m_pAuVideoBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_AuVideoBtn);
    connect(m_pVideoBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_VideoBtn);
    connect(m_pAudioBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_AudioBtn);
    connect(m_pCOMBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_COMBtn);
    connect(m_pInfraredBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_InfraredBtn);
    connect(m_pRevCOMBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_RevCOMBtn);
    connect(m_pRevInfraredBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_RevInfraredBtn);
    connect(m_pAllBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_AllBtn);
    connect(m_pRefreshBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_refreshCardsState);
    connect(m_pLockBtn, &QAbstractButton::clicked, this, &CDlgCutButton::sl_lockOrUnlockScreen);
}

CDlgCutButton::~CDlgCutButton()
{
    if (g_dlgCutButton == this)
        g_dlgCutButton = nullptr;
    // What never got a parent is ours; the tool bar goes with the bar too,
    // unless the main window has already deleted it.
    m_unplaced.removeAll(m_pToolBar2);
    qDeleteAll(m_unplaced);
    if (m_pToolBar2) {
        // The member is cleared before the delete, so code that runs during it finds no
        // half-destroyed bar. The destroyed handler still runs here and sets the member to null
        // again. The buttons, spacers and clock on the bar go with it.
        QToolBar* bar = m_pToolBar2;
        m_pToolBar2 = nullptr;
        delete bar;
    }
}

void CDlgCutButton::initTypeButtons()
{
    // The button of the current type is disabled, so the same type cannot be chosen twice in a
    // row. Only this button gets a palette here; the others keep the one they were made with until
    // showSwitchType runs.
    m_pAuVideoBtn->setEnabled(false);
    setHighlightLook(m_pAuVideoBtn);
    m_pVideoBtn->setEnabled(true);
    m_pAudioBtn->setEnabled(true);
    if (offersExtraTypes()) {
        m_pCOMBtn->setEnabled(true);
        m_pInfraredBtn->setEnabled(true);
        m_pRevCOMBtn->setEnabled(true);
        m_pRevInfraredBtn->setEnabled(true);
        m_pAllBtn->setEnabled(true);
    }
}

// The reset methods share one signature, which lets showSwitchType hold them as member pointers in
// its table. They change colours only, not whether the button is enabled.
void CDlgCutButton::resetAuVideoBtn() { setNormalLook(m_pAuVideoBtn); }
void CDlgCutButton::resetVideoBtn() { setNormalLook(m_pVideoBtn); }
void CDlgCutButton::resetAudioBtn() { setNormalLook(m_pAudioBtn); }
void CDlgCutButton::resetCOMBtn() { setNormalLook(m_pCOMBtn); }
void CDlgCutButton::resetInfraredBtn() { setNormalLook(m_pInfraredBtn); }
void CDlgCutButton::resetRevCOMBtn() { setNormalLook(m_pRevCOMBtn); }
void CDlgCutButton::resetRevInfraredBtn() { setNormalLook(m_pRevInfraredBtn); }
void CDlgCutButton::resetAllBtn() { setNormalLook(m_pAllBtn); }

bool CDlgCutButton::isLocked()
{
    return CScreenState::instance()->isLocked();
}

bool CDlgCutButton::refusedWhileLocked()
{
    return CLockNotice::refuseWhenLocked(this);
}

void CDlgCutButton::chooseType(int type)
{
    // The lock is checked before anything else, so a refused press changes neither the stored type
    // nor the look of the bar.
    if (refusedWhileLocked())
        return;
    // A 288-port model offers audio and video only.
    const bool extraType = type >= COutPutMgr::SwitchRs232;
    // The comparison relies on the extra types being numbered from SwitchRs232 upwards and the
    // audio and video types below it; a new type must keep to that order.
    if (extraType && !offersExtraTypes())
        return;
    g_outPutMgr->setSwitchType(type);
    showSwitchType(type);
}

// Paints the bar and stores nothing, so it can be called when the type was changed elsewhere. A
// type without a row in the table, or an extra one on a 288-port model, leaves the offered buttons
// enabled and none highlighted.
void CDlgCutButton::showSwitchType(int type)
{
    struct Family
    {
        int type;
        QPushButton* button;
        void (CDlgCutButton::*reset)();
        bool extra;
    };
    const Family family[] = {
        {COutPutMgr::SwitchAudioVideo, m_pAuVideoBtn, &CDlgCutButton::resetAuVideoBtn, false},
        {COutPutMgr::SwitchVideo, m_pVideoBtn, &CDlgCutButton::resetVideoBtn, false},
        {COutPutMgr::SwitchAudio, m_pAudioBtn, &CDlgCutButton::resetAudioBtn, false},
        {COutPutMgr::SwitchRs232, m_pCOMBtn, &CDlgCutButton::resetCOMBtn, true},
        {COutPutMgr::SwitchInfrared, m_pInfraredBtn, &CDlgCutButton::resetInfraredBtn, true},
        {COutPutMgr::SwitchRevRs232, m_pRevCOMBtn, &CDlgCutButton::resetRevCOMBtn, true},
        {COutPutMgr::SwitchRevInfrared, m_pRevInfraredBtn, &CDlgCutButton::resetRevInfraredBtn, true},
        {COutPutMgr::SwitchAll, m_pAllBtn, &CDlgCutButton::resetAllBtn, true},
    };
    // For SwitchVideo this pass disables and highlights the video button and enables the other
    // seven; the second pass gives those seven the normal look. On a 288-port model both passes
    // skip the five extra rows, so two buttons are enabled and reset.
    for (const Family& f : family) {
        if (f.extra && !offersExtraTypes())
            continue;
        f.button->setEnabled(f.type != type);
        if (f.type == type)
            setHighlightLook(f.button);
    }
    for (const Family& f : family) {
        if (f.type != type && !(f.extra && !offersExtraTypes()))
            (this->*f.reset)();
    }
}

void CDlgCutButton::sl_AuVideoBtn() { chooseType(COutPutMgr::SwitchAudioVideo); }
void CDlgCutButton::sl_VideoBtn() { chooseType(COutPutMgr::SwitchVideo); }
void CDlgCutButton::sl_AudioBtn() { chooseType(COutPutMgr::SwitchAudio); }
void CDlgCutButton::sl_COMBtn() { chooseType(COutPutMgr::SwitchRs232); }
void CDlgCutButton::sl_InfraredBtn() { chooseType(COutPutMgr::SwitchInfrared); }
void CDlgCutButton::sl_RevCOMBtn() { chooseType(COutPutMgr::SwitchRevRs232); }
void CDlgCutButton::sl_RevInfraredBtn() { chooseType(COutPutMgr::SwitchRevInfrared); }
void CDlgCutButton::sl_AllBtn() { chooseType(COutPutMgr::SwitchAll); }

void CDlgCutButton::sl_refreshCardsState()
{
    if (refusedWhileLocked())
        return;
    CLinks::sendCardQuery();
}

void CDlgCutButton::sl_lockOrUnlockScreen()
{
    // Unlike the other slots this one does not refuse while locked, since the same button has to
    // unlock. The caption is not touched here; it changes when showLocked is called with the new
    // state.
    if (!CViewHost::mainWindow()) {
        qWarning("No main window: the screen cannot be locked");
        return;
    }
    if (isLocked())
        CScreenState::instance()->requestUnlock(this);
    else
        CScreenState::instance()->requestLock(this);
}

void CDlgCutButton::showLocked(bool locked)
{
    // The caption names what the next press does, not the present state: a locked screen shows the
    // unlock text.
    m_pLockBtn->setText(uiText(locked ? QStringLiteral("/button/unlock") : QStringLiteral("/button/lock")));
}
