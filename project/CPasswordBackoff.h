#ifndef CPASSWORDBACKOFF_H
#define CPASSWORDBACKOFF_H

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

// Wrong unlock passwords in a row, counted once for every dialog that checks
// one: after kFreeAttempts - 1 wrong ones each further check has to wait,
// 1 s doubling up to 30 s. A right password starts the count again.
class CPasswordBackoff
{
public:
    static constexpr int kFreeAttempts = 3;
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kMaxDelayMs = 30000;

    // The wait after the given number of wrong passwords in a row.
    static int delayMs(int failures);
    static int failures();
    // How long the next check still has to wait; 0 when it may run.
    static qint64 waitMs();
    static void recordFailure();
    static void recordSuccess();
    // The text that refuses a check while the wait runs.
    static QString waitNote(qint64 waitMs);
    // Tells the operator how long the wait still runs.
    static void showWaitNote(QWidget* parent);

    // A monotonic clock in milliseconds; tests replace it, an empty one
    // brings back the real clock.
    static void setClock(std::function<qint64()> clock);
    // Forgets the count and the wait (tests).
    static void reset();

private:
    static qint64 now();
};

#endif
