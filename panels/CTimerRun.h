#ifndef CTIMERRUN_H
#define CTIMERRUN_H

#include <QLCDNumber>
#include <QString>
#include <QTime>

#include <functional>

class QTimer;

// The button bar's clock: the local time as "hh:mm:ss", refreshed by a timer.
class CTimerRun : public QLCDNumber
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 1000;

    explicit CTimerRun(QWidget* parent = nullptr);
    ~CTimerRun() override;

    // The clock's own timer (a child); tests may shorten its interval.
    QTimer* m_pTimer = nullptr;
    // Where the time comes from; the local time unless a test replaces it.
    std::function<QTime()> m_currentTime;

    // The text shown last.
    QString shownText() const { return m_strShown; }

public slots:
    void showTime();

private:
    QString m_strShown;
};

#endif
