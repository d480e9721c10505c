#ifndef CDLGCUTBUTTON_H
#define CDLGCUTBUTTON_H

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QToolBar;
class CTimerRun;

// The switch-type bar: the lock button, card refresh, the switch-type
// buttons and the clock, all on a tool bar in the main window's top area.
// The widget itself shows nothing. The chosen type goes to
// COutPutMgr::m_nSwitchType, and the bar shows the type stored there, whoever
// chose it; the lock button asks the window to lock or unlock the screen
// (CScreenState::requestLock, requestUnlock).
class CDlgCutButton : public QWidget
{
    Q_OBJECT

public:
    explicit CDlgCutButton(QWidget* parent = nullptr);
    ~CDlgCutButton() override;

    QPushButton* m_pLockBtn = nullptr;
    QPushButton* m_pAuVideoBtn = nullptr;
    QPushButton* m_pVideoBtn = nullptr;
    QPushButton* m_pAudioBtn = nullptr;
    QPushButton* m_pCOMBtn = nullptr;
    QPushButton* m_pInfraredBtn = nullptr;
    QPushButton* m_pAllBtn = nullptr;
    QPushButton* m_pRevCOMBtn = nullptr;
    QPushButton* m_pRevInfraredBtn = nullptr;
    QPushButton* m_pRefreshBtn = nullptr;
    QToolBar* m_pToolBar1 = nullptr;
    QToolBar* m_pToolBar2 = nullptr;
    QToolBar* m_pToolBar3 = nullptr;
    CTimerRun* m_pClock = nullptr;

    // The screen-locked flag of the main window; false without one.
    static bool isLocked();

    // Highlights and disables the button of a switch type, whichever panel
    // chose it; the others get the normal look and are enabled.
    void showSwitchType(int type);
    // The lock button's caption for a locked or an unlocked screen.
    void showLocked(bool locked);

public slots:
    void sl_AuVideoBtn();
    void sl_VideoBtn();
    void sl_AudioBtn();
    void sl_COMBtn();
    void sl_InfraredBtn();
    void sl_RevCOMBtn();
    void sl_RevInfraredBtn();
    void sl_AllBtn();
    void sl_refreshCardsState();
    void sl_lockOrUnlockScreen();

private:
    void initTypeButtons();
    void resetAuVideoBtn();
    void resetVideoBtn();
    void resetAudioBtn();
    void resetCOMBtn();
    void resetInfraredBtn();
    void resetRevCOMBtn();
    void resetRevInfraredBtn();
    void resetAllBtn();

    // The five RS-232, infrared and all buttons are offered (not on 288 ports).
    bool offersExtraTypes() const { return !m_b288; }
    void chooseType(int type);
    // Refuses a press while the screen is locked, with the locked notice.
    bool refusedWhileLocked();

    bool m_b288 = false;
    QList<QWidget*> m_unplaced;  // made here and never given a parent
};

#endif
