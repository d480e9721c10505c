#ifndef CORESUPPORT_H
#define CORESUPPORT_H

// Fixtures of the protocol core alone: Qt Core, no link, model or view.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <malloc.h>
#include <unistd.h>

// The resident size of the process (/proc/self/statm); 0 when it cannot be read.
inline long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The sanitizer's allocator, when the build has one.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

// The resident size of what the process holds: the allocators' caches of
// freed memory (the sanitizer's quarantine, free pages) given back first.
inline long liveResidentKiB()
{
    if (__sanitizer_purge_allocator)
        __sanitizer_purge_allocator();
    else
        malloc_trim(0);
    return residentKiB();
}

// Records what a parse pass hands on, as short texts: "hb", "sw <in> <out>",
// "in <types>", "out <types>". Without heartbeats it leaves the heartbeat
// replies out (a live link's own watchdog may bring one at any time).
class RecordingSink : public CReplySink
{
public:
    explicit RecordingSink(bool heartbeats = true) : m_bHeartbeats(heartbeats) {}
    QStringList events;
    void heartbeatReply() override
    {
        if (m_bHeartbeats)
            events << QStringLiteral("hb");
    }
    void switchReport(int input, int output) override { events << QStringLiteral("sw %1 %2").arg(input).arg(output); }
    void inputCardTypes(const char* types) override
    {
        events << QStringLiteral("in ") + QString::fromLatin1(types, CMacCodeKorvaNex::cardCount());
    }
    void outputCardTypes(const char* types) override
    {
        events << QStringLiteral("out ") + QString::fromLatin1(types, CMacCodeKorvaNex::cardCount());
    }

private:
    bool m_bHeartbeats;
};

#endif
