#ifndef CWHEELGUARD_H
#define CWHEELGUARD_H

#include <QList>
#include <QObject>

class QWidget;

// The lists and spin boxes of the card dialogs send the operator's choice
// as it changes. A wheel turned while the pointer merely passes over one
// must neither change nor send it: a guarded control takes the wheel only
// while it has the focus and the operator gave it that focus or used it (a
// click, a key, Tab), not just the focus a dialog hands its first control
// when it opens. Otherwise it leaves the wheel to its window.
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
    explicit CWheelGuard(QWidget* control);

    QWidget* m_pControl;
    bool m_bChosen = false;  // the operator moved the focus here
};

#endif
