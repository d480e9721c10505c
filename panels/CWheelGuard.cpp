#include "panels/CWheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QWidget>

namespace {

// The focus moved by the operator's hand: a click, Tab or a shortcut.
bool movedByOperator(const QEvent* event)
{
    switch (static_cast<const QFocusEvent*>(event)->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace

CWheelGuard::CWheelGuard(QWidget* control) : QObject(control), m_pControl(control)
{
}

void CWheelGuard::guard(const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        if (!control)
            continue;
        // The wheel focus would hand the control the focus before the wheel
        // reaches it.
        control->setFocusPolicy(Qt::StrongFocus);
        auto* guard = new CWheelGuard(control);
        control->installEventFilter(guard);
        // A spin box's field has the focus and gets the wheel first.
        if (QWidget* proxy = control->focusProxy())
            proxy->installEventFilter(guard);
    }
}

void CWheelGuard::guardAll(QWidget* dialog)
{
    QList<QWidget*> controls;
    for (QComboBox* list : dialog->findChildren<QComboBox*>())
        controls << list;
    for (QAbstractSpinBox* spin : dialog->findChildren<QAbstractSpinBox*>())
        controls << spin;
    guard(controls);
}

bool CWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Not the window coming back, nor the dialog's first focus.
        if (movedByOperator(event))
            m_bChosen = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        m_bChosen = true;  // in use, whatever brought the focus
        break;
    case QEvent::FocusOut:
        // The operator moved on. The window, or a popup (the list's own)
        // taking the focus away and back, leaves it chosen.
        if (movedByOperator(event))
            m_bChosen = false;
        break;
    case QEvent::Wheel:
        if (!m_bChosen || !m_pControl->hasFocus()) {
            event->ignore();  // on to the window, which may scroll
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
