#ifndef CLOCKNOTICE_H
#define CLOCKNOTICE_H

class QWidget;

// The screen lock's boxes (CScreenState): the locked notice the views refuse
// with, the box that says the screen is locked and the wrong-password box.
// Each has one button, the UI text "/lock_sure".
class CLockNotice
{
public:
    // When locked: shows the locked notice over parent and returns true.
    static bool refuseWhenLocked(QWidget* parent);
    static void showLockedNotice(QWidget* parent);
    static void showLocked(QWidget* parent);
    static void showWrongPassword(QWidget* parent);
};

#endif
