#include "link/CReceiveRing.h"

#include "link/CMacCodeKorvaNex.h"

#include <QIODevice>

#include <cstring>

namespace {

// Bytes that can begin a reply; any other byte is skipped at once.
struct StartBytes
{
    bool table[256] = {};
    StartBytes()
    {
        for (unsigned char c : {'V', ' ', '~', 'C', 'O', 'I'})
            table[c] = true;
    }
};
const StartBytes kStartBytes;

using SwitchMatcher = ECodeReturnType (CMacCodeKorvaNex::*)(unsigned char*, unsigned int&, unsigned int, int&,
                                                             int&);
const SwitchMatcher kSwitchMatchers[] = {
    &CMacCodeKorvaNex::checkSwitchV2,       &CMacCodeKorvaNex::checkSwitchV3,
    &CMacCodeKorvaNex::checkSwitchA2,       &CMacCodeKorvaNex::checkSwitchA3,
    &CMacCodeKorvaNex::checkSwitchAV2,      &CMacCodeKorvaNex::checkSwitchAV3,
    &CMacCodeKorvaNex::checkSwitchRS2,      &CMacCodeKorvaNex::checkSwitchRS3,
    &CMacCodeKorvaNex::checkSwitchTildeRS2, &CMacCodeKorvaNex::checkSwitchTildeRS3,
    &CMacCodeKorvaNex::checkSwitchIR2,      &CMacCodeKorvaNex::checkSwitchIR3,
    &CMacCodeKorvaNex::checkSwitchTildeIR2, &CMacCodeKorvaNex::checkSwitchTildeIR3,
};

using AckMatcher = ECodeReturnType (CMacCodeKorvaNex::*)(unsigned char*, unsigned int&, unsigned int);
const AckMatcher kAckMatchers[] = {
    &CMacCodeKorvaNex::checkCommandOk,
    &CMacCodeKorvaNex::checkCommandInvalid,
    &CMacCodeKorvaNex::checkOutOfRange,
};

} // namespace

CReceiveRing::CReceiveRing()
{
    std::memset(m_ring, 0, sizeof m_ring);
}

unsigned int CReceiveRing::unread() const
{
    return (m_writePos + kRingSize - m_readPos) % kRingSize;
}

unsigned int CReceiveRing::freeSpace() const
{
    return kRingSize - 1 - unread();
}

unsigned int CReceiveRing::appendToRing(const char* data, unsigned int len)
{
    QMutexLocker lock(&m_mutex);
    if (!data)
        return 0;
    len = qMin(len, freeSpace());
    const unsigned int first = qMin(len, kRingSize - m_writePos);
    std::memcpy(m_ring + m_writePos, data, first);
    std::memcpy(m_ring, data + first, len - first);
    m_writePos = (m_writePos + len) % kRingSize;
    return len;
}

void CReceiveRing::readFrom(QIODevice* device, unsigned int maxChunk,
                            const std::function<bool(const char*, unsigned int)>& onChunk)
{
    char chunk[kRingSize];
    maxChunk = qMin(maxChunk, kRingSize - 1);
    while (device && device->bytesAvailable() > 0) {
        const qint64 room = qMin(maxChunk, freeSpace());
        if (room == 0)
            break;
        const qint64 len = device->read(chunk, qMin(room, device->bytesAvailable()));
        if (len <= 0 || !onChunk(chunk, unsigned(len)))
            break;
    }
}

ECodeReturnType CReceiveRing::checkConnectStateReply(unsigned char* ring, unsigned int& r, unsigned int w)
{
    if (!ring)
        return CodeNoMatch;
    static const char pattern[] = "V1.";
    unsigned int p = r;
    for (unsigned int k = 0; k < 4; ++k) {
        if (p == w)
            return CodeIncomplete;
        if (k < 3 && ring[p] != static_cast<unsigned char>(pattern[k]))
            return CodeNoMatch;
        if (++p == kRingSize)
            p = 0;
    }
    r = p;
    return CodeMatched;
}

void CReceiveRing::parseReplies(CReplySink* sink)
{
    QMutexLocker lock(&m_mutex);
    CMacCodeKorvaNex code;
    char cardTypes[CMacCodeKorvaNex::kCardTypeBufferSize];
    int input = 0;
    int output = 0;

    while (m_readPos != m_writePos) {
        // No matcher can start at these bytes: skip them in one sweep.
        if (!kStartBytes.table[m_ring[m_readPos]]) {
            do {
                if (++m_readPos == kRingSize)
                    m_readPos = 0;
            } while (m_readPos != m_writePos && !kStartBytes.table[m_ring[m_readPos]]);
            continue;
        }

        ECodeReturnType result = checkConnectStateReply(m_ring, m_readPos, m_writePos);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            if (sink)
                sink->heartbeatReply();
            continue;
        }

        std::memset(cardTypes, 0, sizeof cardTypes);
        input = 0;
        output = 0;

        bool handled = false;
        for (SwitchMatcher matcher : kSwitchMatchers) {
            result = (code.*matcher)(m_ring, m_readPos, m_writePos, input, output);
            if (result == CodeIncomplete)
                return;
            if (result == CodeMatched) {
                if (sink)
                    sink->switchReport(input, output);
                handled = true;
                break;
            }
        }
        if (handled)
            continue;

        for (AckMatcher matcher : kAckMatchers) {
            result = (code.*matcher)(m_ring, m_readPos, m_writePos);
            if (result == CodeIncomplete)
                return;
            if (result == CodeMatched) {
                handled = true;
                break;
            }
        }
        if (handled)
            continue;

        result = code.checkInputCardTypes(m_ring, m_readPos, m_writePos, cardTypes);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            if (sink)
                sink->inputCardTypes(cardTypes);
            continue;
        }

        result = code.checkOutputCardTypes(m_ring, m_readPos, m_writePos, cardTypes);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            if (sink)
                sink->outputCardTypes(cardTypes);
            continue;
        }

        result = code.checkOffReport(m_ring, m_readPos, m_writePos, input, output);
        if (result == CodeIncomplete)
            return;
        if (result == CodeMatched) {
            if (sink)
                sink->switchReport(input, output);
            continue;
        }

        if (++m_readPos == kRingSize)
            m_readPos = 0;
    }
}
