/*
 * Shows the time once during construction and again at each timeout of a child timer, both through
 * showTime.
 */
#include "panels/CTimerRun.h"

#include <QTimer>

CTimerRun::CTimerRun(QWidget* parent)
    : QLCDNumber(parent)
    , m_currentTime([] { return QTime::currentTime(); })
{
    setDigitCount(8);
    setSegmentStyle(QLCDNumber::Flat);
    // Drawn now, because the first timeout comes only one interval after the start.
    showTime();

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CTimerRun::showTime);
    m_pTimer->start(kDefaultIntervalMs);
}

CTimerRun::~CTimerRun() = default;

void CTimerRun::showTime()
{
    const QTime now = m_currentTime ? m_currentTime() : QTime::currentTime();
    // No AM/PM marker in the format, so the hours run 00 to 23.
    m_strShown = now.toString(QStringLiteral("hh:mm:ss"));
    display(m_strShown);
}
