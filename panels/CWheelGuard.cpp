#include "panels/CWheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QWidget>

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
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            m_bChosen = true;
            break;
        default:
            break;  // the window coming back, or the dialog's first focus
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        m_bChosen = true;  // in use, whatever brought the focus
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_bChosen = false;
        break;
    }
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
