#ifndef BENCHDEVICEPROCESS_H
#define BENCHDEVICEPROCESS_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

// The loopback device of a benchmark in a process of its own, as a real
// device is apart from the program: the simulator program on a free port of
// 127.0.0.1. It logs every command it takes to a file, which the benchmark
// reads outside its timing; nothing of it runs in the benchmark's process.
class BenchDeviceProcess
{
public:
    explicit BenchDeviceProcess(const QString& model = QStringLiteral("KORVA-NEX288288"))
    {
        m_log = m_dir.filePath(QStringLiteral("device.log"));
        m_process.setStandardOutputFile(m_log);
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("device.err")));
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/velmora-sim"),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--model"), model});
        if (!m_process.waitForStarted(5000))
            return;
        static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer t;
        t.start();
        while (m_port == 0 && m_process.state() == QProcess::Running && t.elapsed() < 10000) {
            const QRegularExpressionMatch m = listening.match(QString::fromLatin1(log()));
            if (m.hasMatch())
                m_port = quint16(m.captured(1).toUInt());
            else
                QThread::msleep(5);
        }
    }
    ~BenchDeviceProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    // 0 when the device did not start listening.
    quint16 port() const { return m_port; }

    // The commands taken since the last clear, each ended as it came (a
    // routing command by its full stop), in order; only what the device
    // logged so far.
    QByteArray received() const { return commands().join(); }
    // The same, one command each.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> taken;
        for (const QByteArray& line : logFrom(m_mark).split('\n'))
            if (line.startsWith("<< "))
                taken << line.mid(3);
        return taken;
    }
    // The routing commands among them: those that end in a full stop and
    // are no query (a query starts with a slash, as the heartbeat does).
    QByteArray routingReceived() const
    {
        QByteArray bytes;
        for (const QByteArray& command : commands())
            if (command.endsWith('.') && !command.startsWith('/'))
                bytes += command;
        return bytes;
    }
    // Only the file's size is taken: reading a log that grows by every
    // command would cost the next timing its warm caches.
    void clearReceived() { m_mark = QFileInfo(m_log).size(); }
    // The connections the device holds, by its last word of them.
    int connectionCount() const
    {
        const QByteArray all = log();
        const int at = all.lastIndexOf("connections: ");
        return at < 0 ? 0 : all.mid(at + 13, all.indexOf('\n', at) - at - 13).toInt();
    }
private:
    QByteArray log() const { return logFrom(0); }
    QByteArray logFrom(qint64 at) const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) && f.seek(at) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    quint16 m_port = 0;
    qint64 m_mark = 0;
};

#endif
