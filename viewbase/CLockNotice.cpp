/*
 * Shows the screen lock's message boxes, passing each one's text keys through uiText() and on to
 * CModalSeam.
 */
#include "viewbase/CLockNotice.h"

#include "project/CModalSeam.h"
#include "project/CScreenState.h"
#include "project/globals.h"

namespace {

void showBox(QWidget* parent, const char* titleKey, const char* textKey)
{
    CModalSeam::notice(CModalSeam::Information, parent, uiText(QLatin1String(titleKey)),
                       uiText(QLatin1String(textKey)), uiText(QStringLiteral("/lock_sure")));
}

} // namespace

// Callers use this as a guard: on true the user has been told and the action should stop.
// Unlocked, it shows nothing.
bool CLockNotice::refuseWhenLocked(QWidget* parent)
{
    if (!CScreenState::instance()->isLocked())
        return false;
    showLockedNotice(parent);
    return true;
}

void CLockNotice::showLockedNotice(QWidget* parent)
{
    showBox(parent, "/lock_note", "/screen_is_locked");
}

void CLockNotice::showLocked(QWidget* parent)
{
    showBox(parent, "/lock_note", "/lock_success");
}

void CLockNotice::showWrongPassword(QWidget* parent)
{
    showBox(parent, "/unlock_note", "/password_is_error");
}
