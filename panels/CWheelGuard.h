#ifndef CWHEELGUARD_H
#define CWHEELGUARD_H

#include <QList>
#include <QObject>

class QWidget;

// The lists and spin boxes of the card dialogs send the operator's choice
// as it changes. A wheel turned while the pointer merely passes over one
// must neither change nor send it: a guarded control takes the focus only
// by a click or Tab, and without the focus it leaves the wheel to its
// window. With the focus the wheel steps it as usual.
class CWheelGuard : public QObject
{
    Q_OBJECT

public:
    static void guard(const QList<QWidget*>& controls);
    // Every list and spin box in the dialog.
    static void guardAll(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CWheelGuard(QObject* parent) : QObject(parent) {}
};

#endif
