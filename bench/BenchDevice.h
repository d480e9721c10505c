#ifndef BENCHDEVICE_H
#define BENCHDEVICE_H

#include "CDeviceSimulator.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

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
        run([this] { delete m_sim; });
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
    QThread m_thread;
    QObject m_context;
    CDeviceSimulator* m_sim = nullptr;
    quint16 m_port = 0;
};

#endif
