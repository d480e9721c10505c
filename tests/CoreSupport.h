#ifndef CORESUPPORT_H
#define CORESUPPORT_H

// Fixtures of the protocol core alone: Qt Core, no link, model or view.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"

#include <QString>
#include <QStringList>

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
