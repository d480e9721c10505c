#ifndef CSCREENSTATE_H
#define CSCREENSTATE_H

#include <QObject>

// The screen lock and the wall's two exclusive select modes (select all,
// select none), one for the program (instance()). The main window feeds it
// the state of its two menu actions and makes the changes the views ask for
// (wired in CViewWiring); the wall, the strip, the trees and the panels ask
// this object, never the window. With no main window nothing is locked and
// no mode is checked (the window clears both when it goes).
class CScreenState : public QObject
{
    Q_OBJECT

public:
    struct SelectModes
    {
        bool allCheckable = true;
        bool allChecked = false;
        bool noneCheckable = true;
        bool noneChecked = false;
    };

    // A bool member (CMainWindow::m_bLocked) that reads and writes the flag.
    class LockFlag
    {
    public:
        LockFlag& operator=(bool locked);
        operator bool() const;
    };

    static CScreenState* instance();

    bool isLocked() const { return m_bLocked; }
    void setLocked(bool locked);

    SelectModes selectModes() const { return m_modes; }
    bool isSelectAllChecked() const { return m_modes.allChecked; }
    bool isSelectNoneChecked() const { return m_modes.noneChecked; }
    // What the window's actions show now.
    void setSelectModes(const SelectModes& modes);

    // Asks the window that shows the modes to change them; it reports the
    // outcome back through setSelectModes.
    void requestSelectAllCheckable(bool checkable) { emit selectAllCheckableRequested(checkable); }
    void requestSelectNoneCheckable(bool checkable) { emit selectNoneCheckableRequested(checkable); }
    void requestUncheckSelectModes() { emit uncheckSelectModesRequested(); }
    // Asks the window to lock or unlock the screen for the asker (the
    // switch-type bar), over which it asks the operator.
    void requestLock(QObject* asker) { emit lockRequested(asker); }
    void requestUnlock(QObject* asker) { emit unlockRequested(asker); }

signals:
    void lockChanged(bool locked);
    void selectModesChanged();
    void selectAllCheckableRequested(bool checkable);
    void selectNoneCheckableRequested(bool checkable);
    void uncheckSelectModesRequested();
    void lockRequested(QObject* asker);
    void unlockRequested(QObject* asker);

private:
    bool m_bLocked = false;
    SelectModes m_modes;
};

#endif
