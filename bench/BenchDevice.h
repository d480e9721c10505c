#ifndef BENCHDEVICE_H
#define BENCHDEVICE_H

#include "CDeviceSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

// The loopback device of a benchmark, on the GUI thread as the tests run it,
// or on a thread of its own as a real device is apart from the program: its
// paced writes and its flood then take no turns of the program's event loop.
class BenchDevice
{
public:
    // recordOnly: the device records what it gets and answers nothing.
    explicit BenchDevice(bool ownThread, bool recordOnly = true)
    {
        if (ownThread) {
            m_thread.start();
            m_context.moveToThread(&m_thread);
        }
        run([this, recordOnly] {
            m_sim = new CDeviceSimulator(QStringLiteral("KORVA-NEX288288"));
            m_sim->listenTcp();
            m_sim->setRecordOnly(recordOnly);
            m_port = m_sim->tcpPort();
        });
    }
    ~BenchDevice()
    {
        run([this] {
            delete m_streamTimer;
            delete m_sim;
        });
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
    }
    quint16 port() const { return m_port; }
    int connectionCount()
    {
        int n = 0;
        run([&] { n = m_sim->connectionCount(); });
        return n;
    }
    void pace(bool burst)
    {
        run([this, burst] {
            m_sim->setChunkSize(12);
            m_sim->setChunkGapMs(0);
            m_sim->setChunkBurst(burst);
        });
    }
    void flood(int bytesPerSecond, bool lineEnds)
    {
        run([this, bytesPerSecond, lineEnds] { m_sim->setFlood(bytesPerSecond, lineEnds); });
    }
    qint64 floodSent()
    {
        qint64 n = 0;
        run([&] { n = m_sim->floodSent(); });
        return n;
    }
    void inject(const QByteArray& bytes)
    {
        if (!m_thread.isRunning()) {
            m_sim->inject(bytes);
            return;
        }
        QMetaObject::invokeMethod(&m_context, [this, bytes] { m_sim->inject(bytes); }, Qt::QueuedConnection);
    }
    QByteArray received()
    {
        QByteArray bytes;
        run([&] { bytes = m_sim->received(); });
        return bytes;
    }
    void clearReceived()
    {
        run([this] { m_sim->clearReceived(); });
    }
    int inputOf(int output)
    {
        int input = 0;
        run([&] { input = m_sim->inputOf(output); });
        return input;
    }

    // A stream of routing reports to every link, bytesPerSecond of them (0
    // stops it); report k of the stream routes streamInput(k) to output
    // k % 288 + 1, so that every report changes its output's routing.
    static int streamOutput(qint64 k) { return int(k % 288) + 1; }
    static int streamInput(qint64 k) { return int((k % 288 + k / 288 + 1) % 288) + 1; }
    static const int kStreamReport = 12;  // bytes of one report
    void streamRouting(int bytesPerSecond)
    {
        run([this, bytesPerSecond] {
            if (!m_streamTimer) {
                m_streamTimer = new QTimer;
                m_streamTimer->setInterval(2);
                QObject::connect(m_streamTimer, &QTimer::timeout, [this] { streamTick(); });
            }
            if (bytesPerSecond <= 0) {
                m_streamTimer->stop();
                return;
            }
            m_streamRate = bytesPerSecond;
            m_streamStartReports = m_streamReports;
            m_streamClock.start();
            m_streamTimer->start();
        });
    }
    // Reports streamed so far.
    qint64 streamReports()
    {
        qint64 n = 0;
        run([&] { n = m_streamReports; });
        return n;
    }

    // Runs f on the device's thread, the program's waiting.
    template <typename F> void run(F f)
    {
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
        else
            f();
    }
    CDeviceSimulator* sim() const { return m_sim; }

private:
    void streamTick()
    {
        const qint64 due = m_streamStartReports + m_streamClock.nsecsElapsed() * m_streamRate / kStreamReport / 1000000000;
        if (due <= m_streamReports)
            return;
        QByteArray bytes;
        bytes.reserve(int(due - m_streamReports) * kStreamReport);
        for (qint64 k = m_streamReports; k < due; ++k)
            bytes += CDeviceSimulator::routingReport("B", streamInput(k), streamOutput(k), true);
        m_streamReports = due;
        m_sim->inject(bytes);
    }

    QThread m_thread;
    QObject m_context;
    CDeviceSimulator* m_sim = nullptr;
    quint16 m_port = 0;
    QTimer* m_streamTimer = nullptr;
    QElapsedTimer m_streamClock;
    qint64 m_streamRate = 0;
    qint64 m_streamReports = 0;
    qint64 m_streamStartReports = 0;
};

#endif
