#ifndef CRECEIVERING_H
#define CRECEIVERING_H

#include "link/CMacCode.h"

#include <QMutex>

#include <functional>

class QIODevice;

constexpr unsigned int kRingSize = 20480;

// What a parse pass hands on: each heartbeat reply, routing report (an
// output-off report has input 0) and card list, in the order received.
class CReplySink
{
public:
    virtual ~CReplySink() = default;
    virtual void heartbeatReply() = 0;
    virtual void switchReport(int input, int output) = 0;
    // types holds one character per card (CMacCodeKorvaNex::cardCount()).
    virtual void inputCardTypes(const char* types) = 0;
    virtual void outputCardTypes(const char* types) = 0;
};

// Receive ring of a link client or connection dialog: the unread bytes run
// from m_readPos up to m_writePos, wrapping at kRingSize.
class CReceiveRing
{
public:
    CReceiveRing();

    unsigned int unread() const;
    // Bytes an append can take without overwriting unread bytes.
    unsigned int freeSpace() const;
    bool isEmpty() const { return m_readPos == m_writePos; }

    // Appends at most freeSpace() bytes and returns how many it took; the
    // caller keeps the rest for after the next parse pass.
    unsigned int appendToRing(const char* data, unsigned int len);

    // Reads what the device has, in chunks of at most maxChunk bytes and never
    // more than the ring has free, handing each chunk to onChunk (which
    // appends and parses it); stops when onChunk returns false. Loops: a
    // device does not signal again for bytes it already holds.
    void readFrom(QIODevice* device, unsigned int maxChunk,
                  const std::function<bool(const char* data, unsigned int len)>& onChunk);

    // One pass of the reply matchers from m_readPos: recognised messages go to
    // the sink, unknown bytes are skipped, an incomplete message waits. Each
    // message's first byte picks the matchers that can begin with it (in
    // their fixed order); a message that lies whole before the write index
    // and the ring's end is decoded in place, any other by the matchers.
    void parseReplies(CReplySink* sink);

    // The heartbeat reply: "V1." and any fourth byte.
    static ECodeReturnType checkConnectStateReply(unsigned char* ring, unsigned int& r, unsigned int w);

    unsigned char m_ring[kRingSize];
    unsigned int m_readPos = 0;
    unsigned int m_writePos = 0;
    QMutex m_mutex;
};

#endif
