/*
 * Turns an action away while CScreenState reports a lock, and tells the operator why over the
 * given parent.
 */
#include "mainwindow/CLockNotice.h"

#include "project/CModalSeam.h"
#include "project/CScreenState.h"
#include "project/globals.h"

bool CLockNotice::refuseWhenLocked(QWidget* parent)
{
    if (!CScreenState::instance()->isLocked())
        return false;
    CModalSeam::information(parent, uiText("/lock_note"), uiText("/screen_is_locked"));
    return true;
}
