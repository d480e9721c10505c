#include "panels/CWheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

void CWheelGuard::guard(const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        if (!control)
            continue;
        // The wheel focus would hand the control the focus before the wheel
        // reaches it.
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(new CWheelGuard(control));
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
    if (event->type() == QEvent::Wheel) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && !control->hasFocus()) {
            event->ignore();  // on to the window, which may scroll
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
