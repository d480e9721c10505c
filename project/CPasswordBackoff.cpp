/*
 * Keeps one process-wide count of wrong passwords and the clock time from which the next check may
 * run. A caller asks waitMs before checking, then reports the result with recordFailure or
 * recordSuccess; nothing here blocks a check by itself.
 */
#include "project/CPasswordBackoff.h"

#include "project/CModalAsker.h"
#include "project/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <climits>

namespace {

int s_nFailures = 0;
qint64 s_nAllowedAtMs = 0;
std::function<qint64()> s_clock;

qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

int CPasswordBackoff::delayMs(int failures)
{
    if (failures < kFreeAttempts)
        return 0;
    const int doublings = failures - kFreeAttempts;
    // Failure 3 gives 1000 ms, failure 4 gives 2000 and failure 7 gives 16000; from failure 8 the
    // cap applies, which also keeps the shift small.
    if (doublings >= 5)  // 1 s * 2^5 is past the cap
        return kMaxDelayMs;
    return qMin(kFirstDelayMs << doublings, kMaxDelayMs);
}

int CPasswordBackoff::failures()
{
    return s_nFailures;
}

qint64 CPasswordBackoff::now()
{
    return s_clock ? s_clock() : monotonicMs();
}

qint64 CPasswordBackoff::waitMs()
{
    return qMax<qint64>(0, s_nAllowedAtMs - now());
}

void CPasswordBackoff::recordFailure()
{
    if (s_nFailures < INT_MAX)
        ++s_nFailures;
    s_nAllowedAtMs = now() + delayMs(s_nFailures);
}

void CPasswordBackoff::recordSuccess()
{
    s_nFailures = 0;
    s_nAllowedAtMs = 0;
}

QString CPasswordBackoff::waitNote(qint64 waitMs)
{
    // Rounds up, so 1 ms left shows as 1 second, not 0.
    const qint64 seconds = (waitMs + 999) / 1000;
    return uiText(QStringLiteral("/msg_too_many_wrong_passwords"))
        .arg(seconds);
}

void CPasswordBackoff::showWaitNote(QWidget* parent)
{
    CModalAsker::information(parent, uiText(QStringLiteral("/unlock_note")), waitNote(waitMs()), CModalAsker::Ok,
                            CModalAsker::Ok);
}

void CPasswordBackoff::setClock(std::function<qint64()> clock)
{
    s_clock = std::move(clock);
}

void CPasswordBackoff::reset()
{
    s_nFailures = 0;
    s_nAllowedAtMs = 0;
}
