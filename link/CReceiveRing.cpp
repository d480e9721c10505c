/*
 * Buffers bytes received from the device in a ring and decodes them into callbacks on a
 * CReplySink. appendToRing copies data in and advances the write index; parseReplies runs from the
 * read index to the write index, picks candidates by a message's first byte and skips bytes that
 * start none. A message that lies whole and unwrapped is decoded directly, others go through
 * CMacCodeKorvaNex's matchers, so both paths must accept the same formats. An unfinished message
 * stays in the ring for the next call. Both methods hold m_mutex while they work, and the sink is
 * called with it held.
 */
#include "link/CReceiveRing.h"

#include "link/CMacCodeKorvaNex.h"

#include <QIODevice>

#include <cstring>

namespace {

// What the first byte of a message allows; every other byte starts nothing.
enum StartKind : unsigned char {
    // Has to be 0, because the zero-filled table relies on it for the bytes it does not name.
    StartNone,
    StartHeartbeat,  // 'V'
    StartSpace,      // routing reports with a space prefix
    StartTilde,      // reverse routing reports
    StartCommand,    // 'C': the first two acknowledgements
    StartO,          // 'O': "Out Of Range!", output cards, output off
    StartI,          // 'I': input cards
};

struct StartTable
{
    unsigned char kind[256] = {};
    StartTable()
    {
        kind[static_cast<unsigned char>('V')] = StartHeartbeat;
        kind[static_cast<unsigned char>(' ')] = StartSpace;
        kind[static_cast<unsigned char>('~')] = StartTilde;
        kind[static_cast<unsigned char>('C')] = StartCommand;
        kind[static_cast<unsigned char>('O')] = StartO;
        kind[static_cast<unsigned char>('I')] = StartI;
    }
};
const StartTable kStart;

// The matchers in their fixed order; each start byte tries only those that
// can begin with it, in that order.
enum Step : unsigned char {
    // The fourteen switch steps index kSwitchMatchers directly, so they come first and in that
    // table's order.
    StepSwitchV2, StepSwitchV3, StepSwitchA2, StepSwitchA3, StepSwitchAV2, StepSwitchAV3,
    StepSwitchRS2, StepSwitchRS3, StepSwitchTildeRS2, StepSwitchTildeRS3, StepSwitchIR2, StepSwitchIR3,
    StepSwitchTildeIR2, StepSwitchTildeIR3,
    StepHeartbeat, StepCommandOk, StepCommandInvalid, StepOutOfRange, StepInputCards, StepOutputCards, StepOff,
    StepEnd,
};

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

// Indexed by StartKind. Each row needs its StepEnd: the unused places are zero, which is
// StepSwitchV2 and not an end mark. Two-digit steps stand before their three-digit partners, whose
// pattern would also take a space as a digit.
const Step kStepsByStart[][12] = {
    /* StartNone */ {StepEnd},
    /* StartHeartbeat */ {StepHeartbeat, StepEnd},
    /* StartSpace */
    {StepSwitchV2, StepSwitchV3, StepSwitchA2, StepSwitchA3, StepSwitchAV2, StepSwitchAV3, StepSwitchRS2,
     StepSwitchRS3, StepSwitchIR2, StepSwitchIR3, StepEnd},
    /* StartTilde */ {StepSwitchTildeRS2, StepSwitchTildeRS3, StepSwitchTildeIR2, StepSwitchTildeIR3, StepEnd},
    /* StartCommand */ {StepCommandOk, StepCommandInvalid, StepEnd},
    /* StartO */ {StepOutOfRange, StepOutputCards, StepOff, StepEnd},
    /* StartI */ {StepInputCards, StepEnd},
};

// What one message decoded to.
enum Event : unsigned char { EventNone, EventHeartbeat, EventSwitch, EventInputCards, EventOutputCards };

inline int digit(unsigned char c)
{
    return int(c) - '0';
}

// Bytes 1 and 2 of a routing report's prefix, after its first byte.
inline bool isSpacePrefix(unsigned char b1, unsigned char b2)
{
    // Accepts the beginnings "  V", "  A", " AV", " RS" and " IR"; the colon is left to
    // decodeSwitch.
    switch (b1) {
    case ' ': return b2 == 'V' || b2 == 'A';
    case 'A': return b2 == 'V';
    case 'R': return b2 == 'S';
    case 'I': return b2 == 'R';
    default: return false;
    }
}

inline bool isTildePrefix(unsigned char b1, unsigned char b2)
{
    return (b1 == 'R' && b2 == 'S') || (b1 == 'I' && b2 == 'R');
}

// A routing report whose prefix agrees, all 12 bytes at m: the two-digit
// form when byte 4 is a space, else the three-digit form.
inline bool decodeSwitch(const unsigned char* m, int& input, int& output)
{
    // Writes nothing unless the separators are in place. The digits are not checked, as in the
    // matchers: "  V: 05->012" gives 5 and 12, " RS:105->012" gives 105 and 12.
    if (m[3] != ':' || m[7] != '-' || m[8] != '>')
        return false;
    input = 10 * digit(m[5]) + digit(m[6]);
    if (m[4] != ' ')
        input += 100 * digit(m[4]);
    output = 100 * digit(m[9]) + 10 * digit(m[10]) + digit(m[11]);
    return true;
}

inline bool equals(const unsigned char* m, const char* text, unsigned int len)
{
    return std::memcmp(m, text, len) == 0;
}

// A card list matched at m: the types, then zeros up to the buffer's end.
inline void takeCards(char* cardTypes, const unsigned char* types, unsigned int n)
{
    // n is at most 299 by cardCount(), so at least one zero follows the list and the sink sees a
    // terminated string.
    std::memcpy(cardTypes, types, n);
    std::memset(cardTypes + n, 0, CMacCodeKorvaNex::kCardTypeBufferSize - n);
}


// The matchers that can begin with this start byte, in their fixed order, on
// the ring itself: for a message that wraps or is not all there yet.
ECodeReturnType matchInOrder(unsigned char kind, unsigned char* ring, unsigned int& r, unsigned int w, int& input,
                             int& output, char* cardTypes, Event& event)
{
    CMacCodeKorvaNex code;
    for (const Step* step = kStepsByStart[kind]; *step != StepEnd; ++step) {
        ECodeReturnType result;
        Event found = EventSwitch;
        switch (*step) {
        case StepHeartbeat:
            result = CReceiveRing::checkConnectStateReply(ring, r, w);
            found = EventHeartbeat;
            break;
        case StepCommandOk:
            result = code.checkCommandOk(ring, r, w);
            found = EventNone;
            break;
        case StepCommandInvalid:
            result = code.checkCommandInvalid(ring, r, w);
            found = EventNone;
            break;
        case StepOutOfRange:
            result = code.checkOutOfRange(ring, r, w);
            found = EventNone;
            break;
        case StepInputCards:
            result = code.checkInputCardTypes(ring, r, w, cardTypes);
            found = EventInputCards;
            break;
        case StepOutputCards:
            result = code.checkOutputCardTypes(ring, r, w, cardTypes);
            found = EventOutputCards;
            break;
        case StepOff:
            result = code.checkOffReport(ring, r, w, input, output);
            break;
        default:
            result = (code.*kSwitchMatchers[*step])(ring, r, w, input, output);
            break;
        }
        // An incomplete result ends the search just as a match does: a later matcher must not
        // decide about bytes that an earlier one may still claim.
        if (result != CodeNoMatch) {
            event = found;
            return result;
        }
    }
    return CodeNoMatch;
}

} // namespace

CReceiveRing::CReceiveRing()
{
    std::memset(m_ring, 0, sizeof m_ring);
}

unsigned int CReceiveRing::unread() const
{
    // Adding kRingSize keeps the unsigned difference from going below zero: in a ring of 100,
    // write 10 and read 90 give (10 + 100 - 90) % 100 = 20. Equal indices mean empty.
    return (m_writePos + kRingSize - m_readPos) % kRingSize;
}

unsigned int CReceiveRing::freeSpace() const
{
    // One slot stays unused, since a completely full ring would have equal indices and look empty.
    return kRingSize - 1 - unread();
}

unsigned int CReceiveRing::appendToRing(const char* data, unsigned int len)
{
    QMutexLocker lock(&m_mutex);
    if (!data)
        return 0;
    // Takes only what fits, and the return value tells the caller how much that was. With 5 slots
    // left before the end of the array, 8 bytes are copied as 5 there and 3 at the start.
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
        // Worked out anew each round, as the callback may have filled or emptied the ring. A full
        // ring or a maxChunk of 0 ends the loop and leaves the bytes in the device.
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
    // Four bytes with the last one free: "V1." and then any byte, which has to arrive before the
    // reply counts as matched.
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
    // Written only by the card-list matches, which fill all of it.
    char cardTypes[CMacCodeKorvaNex::kCardTypeBufferSize];
    int input = 0;
    int output = 0;
    // Fixed for the whole run, which holds because appendToRing needs the same lock to move the
    // write index.
    const unsigned int w = m_writePos;
    unsigned int r = m_readPos;

    while (r != w) {
        const unsigned char kind = kStart.kind[m_ring[r]];
        if (kind == StartNone) {
            // No matcher can start at these bytes: skip them in one sweep.
            const unsigned int end = r < w ? w : kRingSize;
            do
                ++r;
            while (r != end && kStart.kind[m_ring[r]] == StartNone);
            if (r == kRingSize)
                r = 0;
            continue;
        }

        // Decided in place when the bytes the candidates need are all there
        // without wrapping; otherwise the matchers themselves decide.
        const unsigned int avail = (r < w ? w : kRingSize) - r;
        // avail counts only up to the end of the array: in a ring of 100 with r = 90 and w = 10 it
        // is 10, though 20 bytes are unread.
        const unsigned char* m = m_ring + r;
        if (kind == StartSpace && avail >= 12) {
            // The bulk of a status: a whole routing report.
            const bool report = isSpacePrefix(m[1], m[2]) && decodeSwitch(m, input, output);
            // After a failure only one byte is dropped, since a report may begin at the next one:
            // in "   V: 05->012" the first space is surplus and the second starts the match.
            r += report ? 12 : 1;
            if (r == kRingSize)
                r = 0;
            if (report && sink) {
                // Stored before the callback, so unread() and freeSpace() already count this
                // report as consumed when the sink runs.
                m_readPos = r;
                sink->switchReport(input, output);
            }
            continue;
        }
        Event event = EventNone;
        unsigned int len = 0;
        bool decided = true;
        switch (kind) {
        case StartHeartbeat:
            if (avail < 4)
                decided = false;
            else if (m[1] == '1' && m[2] == '.') {
                event = EventHeartbeat;
                len = 4;
            }
            break;
        case StartSpace:
            decided = false;  // a report cut off, or one that wraps
            break;
        case StartTilde:
            if (avail < 12)
                decided = false;
            else if (isTildePrefix(m[1], m[2]) && decodeSwitch(m, input, output)) {
                event = EventSwitch;
                len = 12;
            }
            break;
        case StartCommand:
            if (avail >= 11 && equals(m, "Command OK!", 11))
                len = 11;
            else if (avail < 16)
                decided = false;
            else if (equals(m, "Command Invalid!", 16))
                len = 16;
            break;
        case StartO:
            if (avail >= 8 && m[1] != 'u') {
                // Neither "Out..." message can match: only the off report.
                if (equals(m, "OFF->", 5)) {
                    input = 0;
                    output = 100 * digit(m[5]) + 10 * digit(m[6]) + digit(m[7]);
                    event = EventSwitch;
                    len = 8;
                }
            } else if (avail < 13) {
                decided = false;
            } else if (equals(m, "Out Of Range!", 13)) {
                len = 13;
            } else if (m[2] == 't') {
                // Getting here means at least 13 bytes and m[1] == 'u', so "Out" is confirmed. The
                // list takes 3 + n + 1 bytes, 20 for 16 cards.
                const unsigned int n = unsigned(CMacCodeKorvaNex::cardCount());
                if (avail < n + 4)
                    decided = false;
                else if (m[n + 3] == '.') {
                    takeCards(cardTypes, m + 3, n);
                    event = EventOutputCards;
                    len = n + 4;
                }
            }
            break;
        case StartI:
            // Byte 1 can be judged as soon as it is there; leaving with len 0 drops the 'I' at
            // once instead of waiting for a whole list.
            if (avail >= 2 && m[1] != 'n')
                break;
            {
                const unsigned int n = unsigned(CMacCodeKorvaNex::cardCount());
                if (avail < n + 3)
                    decided = false;
                else if (m[n + 2] == '.') {
                    takeCards(cardTypes, m + 2, n);
                    event = EventInputCards;
                    len = n + 3;
                }
            }
            break;
        }

        if (decided) {
            // Past the message, or one byte when nothing was recognised.
            r += len ? len : 1;
            if (r == kRingSize)
                r = 0;
        } else {
            const ECodeReturnType result = matchInOrder(kind, m_ring, r, w, input, output, cardTypes, event);
            // r still points at the start of the message, so the next call begins there again once
            // more bytes have come in.
            if (result == CodeIncomplete)
                break;
            if (result == CodeNoMatch) {
                if (++r == kRingSize)
                    r = 0;
                continue;
            }
            if (event == EventInputCards || event == EventOutputCards) {
                const unsigned int n = unsigned(CMacCodeKorvaNex::cardCount());
                // The ring matchers copy just n characters, unlike takeCards, so the tail is
                // cleared here before the sink gets the buffer.
                std::memset(cardTypes + n, 0, CMacCodeKorvaNex::kCardTypeBufferSize - n);
            }
        }

        if (event == EventNone || !sink)
            continue;
        m_readPos = r;
        switch (event) {
        case EventHeartbeat:
            sink->heartbeatReply();
            break;
        case EventSwitch:
            sink->switchReport(input, output);
            break;
        case EventInputCards:
            // The buffer is a local that the next list overwrites, so a sink that wants to keep
            // the types has to copy them.
            sink->inputCardTypes(cardTypes);
            break;
        case EventOutputCards:
            sink->outputCardTypes(cardTypes);
            break;
        case EventNone:
            break;
        }
    }
    m_readPos = r;
}
