#ifndef REPLYREFERENCE_H
#define REPLYREFERENCE_H

// The reply parse pass against a plain reference pass that tries every
// matcher at every byte in the fixed order: shared by the fuzz target and the
// quick test in tests/tst_replies.cpp.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace replyref {

// What a pass hands on, as short texts; a card buffer that is not zero after
// its types is marked.
struct Sink : CReplySink
{
    std::vector<std::string> events;
    void heartbeatReply() override { events.emplace_back("hb"); }
    void switchReport(int input, int output) override
    {
        events.push_back("sw " + std::to_string(input) + " " + std::to_string(output));
    }
    void inputCardTypes(const char* types) override { events.push_back("in " + cards(types)); }
    void outputCardTypes(const char* types) override { events.push_back("out " + cards(types)); }

    static std::string cards(const char* types)
    {
        const size_t n = size_t(CMacCodeKorvaNex::cardCount());
        std::string s(types, n);
        if (std::any_of(types + n, types + CMacCodeKorvaNex::kCardTypeBufferSize, [](char c) { return c != 0; }))
            s += " (buffer not cleared)";
        return s;
    }
};

// Every matcher at every byte, in the fixed order, with no shortcut.
inline void referencePass(CReceiveRing& ring, Sink& sink)
{
    using Switch = ECodeReturnType (CMacCodeKorvaNex::*)(unsigned char*, unsigned int&, unsigned int, int&, int&);
    static const Switch switches[] = {
        &CMacCodeKorvaNex::checkSwitchV2,       &CMacCodeKorvaNex::checkSwitchV3,
        &CMacCodeKorvaNex::checkSwitchA2,       &CMacCodeKorvaNex::checkSwitchA3,
        &CMacCodeKorvaNex::checkSwitchAV2,      &CMacCodeKorvaNex::checkSwitchAV3,
        &CMacCodeKorvaNex::checkSwitchRS2,      &CMacCodeKorvaNex::checkSwitchRS3,
        &CMacCodeKorvaNex::checkSwitchTildeRS2, &CMacCodeKorvaNex::checkSwitchTildeRS3,
        &CMacCodeKorvaNex::checkSwitchIR2,      &CMacCodeKorvaNex::checkSwitchIR3,
        &CMacCodeKorvaNex::checkSwitchTildeIR2, &CMacCodeKorvaNex::checkSwitchTildeIR3,
    };
    CMacCodeKorvaNex code;
    char types[CMacCodeKorvaNex::kCardTypeBufferSize];
    unsigned int& r = ring.m_readPos;
    const unsigned int w = ring.m_writePos;
    while (r != w) {
        ECodeReturnType res = CReceiveRing::checkConnectStateReply(ring.m_ring, r, w);
        if (res == CodeIncomplete)
            return;
        if (res == CodeMatched) {
            sink.heartbeatReply();
            continue;
        }
        std::fill(types, types + sizeof types, '\0');
        int in = 0;
        int out = 0;
        bool done = false;
        for (Switch s : switches) {
            res = (code.*s)(ring.m_ring, r, w, in, out);
            if (res == CodeIncomplete)
                return;
            if (res == CodeMatched) {
                sink.switchReport(in, out);
                done = true;
                break;
            }
        }
        if (done)
            continue;
        for (auto ack : {&CMacCodeKorvaNex::checkCommandOk, &CMacCodeKorvaNex::checkCommandInvalid,
                         &CMacCodeKorvaNex::checkOutOfRange}) {
            res = (code.*ack)(ring.m_ring, r, w);
            if (res == CodeIncomplete)
                return;
            if (res == CodeMatched) {
                done = true;
                break;
            }
        }
        if (done)
            continue;
        res = code.checkInputCardTypes(ring.m_ring, r, w, types);
        if (res == CodeIncomplete)
            return;
        if (res == CodeMatched) {
            sink.inputCardTypes(types);
            continue;
        }
        res = code.checkOutputCardTypes(ring.m_ring, r, w, types);
        if (res == CodeIncomplete)
            return;
        if (res == CodeMatched) {
            sink.outputCardTypes(types);
            continue;
        }
        res = code.checkOffReport(ring.m_ring, r, w, in, out);
        if (res == CodeIncomplete)
            return;
        if (res == CodeMatched) {
            sink.switchReport(in, out);
            continue;
        }
        r = (r + 1) % kRingSize;
    }
}

// Appends one piece of a device stream chosen by sel, shaped by arg: whole
// messages of every kind (digits sometimes not digits, card lists sometimes
// of the wrong length), messages cut short, lone start bytes and raw bytes.
inline void appendPiece(std::string& out, unsigned char sel, unsigned char arg)
{
    static const char* const prefixes[] = {"  V:", "  A:", " AV:", " RS:", "~RS:", " IR:", "~IR:"};
    static const char* const fixed[] = {"Command OK!", "Command Invalid!", "Out Of Range!", "OFF->"};
    static const char starts[] = " ~VCOI.:->";
    const char d = (arg & 0x40) ? char(':' + (arg & 3)) : char('0' + arg % 10);
    const std::string digits = {char('0' + arg % 3), d, char('0' + arg / 10 % 10)};
    const int n = std::max(0, CMacCodeKorvaNex::cardCount() + (arg & 0x80 ? int(arg % 3) - 1 : 0));
    const std::string types(size_t(n), char('0' + arg % 16));
    std::string piece;
    switch (sel % 12) {
    case 0: piece = prefixes[arg % 7] + (" " + digits.substr(1)) + "->" + digits; break;
    case 1: piece = prefixes[arg % 7] + digits + "->" + digits; break;
    case 2: piece = "V1." + std::string(1, char(arg)); break;
    case 3: case 4: case 5: piece = fixed[sel % 12 - 3]; break;
    case 6: piece = "In" + types + "."; break;
    case 7: piece = "Out" + types + "."; break;
    case 8: piece = fixed[3] + digits; break;
    case 9: {
        std::string whole;
        appendPiece(whole, arg / 12 % 9, arg);
        piece = whole.substr(0, whole.size() * (arg % 8) / 8);
        break;
    }
    case 10: piece = std::string(1, starts[arg % (sizeof starts - 1)]); break;
    default: piece = std::string(1, char(arg)); break;
    }
    out += piece;
}

// Pairs of bytes taken as pieces of a device stream.
inline std::string piecesStream(const uint8_t* data, size_t size)
{
    std::string s;
    for (size_t i = 0; i + 1 < size; i += 2)
        appendPiece(s, data[i], data[i + 1]);
    return s;
}

// Feeds bytes in chunks of chunk bytes to a ring under test and to a
// reference ring, both starting at start, a pass after each append; returns
// an empty text when both decode the same and the ring keeps its
// invariants, else what went wrong.
inline std::string compareWithReference(const std::string& bytes, size_t chunk, unsigned int start)
{
    auto ring = std::make_unique<CReceiveRing>();
    auto ref = std::make_unique<CReceiveRing>();
    ring->m_readPos = ring->m_writePos = ref->m_readPos = ref->m_writePos = start % kRingSize;
    // The longest message: an output card list.
    const unsigned int longest = unsigned(std::max(16, CMacCodeKorvaNex::cardCount() + 4));
    Sink got;
    Sink want;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t n = std::min(chunk, bytes.size() - pos);
        const unsigned int taken = ring->appendToRing(bytes.data() + pos, unsigned(n));
        if (ref->appendToRing(bytes.data() + pos, taken) != taken)
            return "reference ring took a different count";
        if (taken == 0)
            return "ring full after a parse pass";
        pos += taken;
        ring->parseReplies(&got);
        referencePass(*ref, want);
        if (ring->m_readPos >= kRingSize || ring->m_writePos >= kRingSize)
            return "index out of the ring";
        if (ring->m_readPos != ref->m_readPos)
            return "read index differs from the reference pass at byte " + std::to_string(pos);
        if (ring->unread() >= longest)
            return "more unread bytes than the longest message";
        if (got.events != want.events)
            return "decoded messages differ from the reference pass at byte " + std::to_string(pos);
    }
    return {};
}

} // namespace replyref

#endif
