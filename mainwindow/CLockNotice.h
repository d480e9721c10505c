#ifndef CLOCKNOTICE_H
#define CLOCKNOTICE_H

class QWidget;

// The views' refusal while the screen is locked (CScreenState).
class CLockNotice
{
public:
    // When locked: shows the locked notice over parent and returns true.
    static bool refuseWhenLocked(QWidget* parent);
};

#endif
