/*
 * Settles which button Return presses in a window. set() takes the default role from every push
 * button found, gives it to one key, and installs an event filter only where Qt's own handling
 * doesn't cover the case. The filter object is a child of the window and so lives as long as it
 * does.
 */
#include "viewbase/CDialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool isReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Enter on the number pad carries the keypad modifier, so that one is masked out. Return with
    // Shift, Ctrl or Alt is left alone.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

} // namespace

CDialogKeys::CDialogKeys(QWidget* window) : QObject(window), m_pWindow(window)
{
}

void CDialogKeys::set(QWidget* window, QPushButton* defaultKey, std::initializer_list<QPushButton*> closingKeys)
{
    if (!window)
        return;
    // An auto-default key becomes the default while it has the focus; a
    // plain one passes Return on to the window's default.
    for (QPushButton* key : window->findChildren<QPushButton*>()) {
        key->setAutoDefault(false);
        key->setDefault(false);
    }
    if (defaultKey)
        defaultKey->setDefault(true);
    // A dialog presses its default key itself; another window is shown the
    // Return its keys pass on.
    const bool watchWindow = defaultKey && !qobject_cast<QDialog*>(window);
    // A dialog without closing keys needs no filter, so no object is made.
    if (!watchWindow && closingKeys.size() == 0)
        return;
    auto* keys = new CDialogKeys(window);
    keys->m_pDefaultKey = defaultKey;
    for (QPushButton* key : closingKeys) {
        if (!key)
            continue;
        keys->m_closingKeys << key;
        key->installEventFilter(keys);
    }
    if (watchWindow)
        window->installEventFilter(keys);
}

void CDialogKeys::retype(QLineEdit* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

bool CDialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!isReturn(event))
        return false;
    if (auto* key = qobject_cast<QPushButton*>(watched); key && m_closingKeys.contains(key)) {
        // A disabled key does nothing, but the event is still consumed, so Return doesn't travel
        // on to the default key.
        if (key->isEnabled())
            key->click();
        return true;
    }
    if (watched == m_pWindow && m_pDefaultKey) {
        if (m_pDefaultKey->isEnabled() && m_pDefaultKey->isVisible())
            m_pDefaultKey->click();
        return true;
    }
    return false;
}
