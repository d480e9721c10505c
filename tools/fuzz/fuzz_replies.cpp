// libFuzzer target for the reply parse pass.
//
// The first byte picks the port count, the second the chunk size; the rest is
// the device's byte stream. The pass under test is checked against a plain
// reference pass that tries every matcher at every byte, and for its ring
// invariants.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sink : CReplySink
{
    std::vector<std::string> events;
    void heartbeatReply() override { events.emplace_back("hb"); }
    void switchReport(int input, int output) override
    {
        events.push_back("sw " + std::to_string(input) + " " + std::to_string(output));
    }
    void inputCardTypes(const char* types) override
    {
        events.push_back("in " + std::string(types, size_t(CMacCodeKorvaNex::cardCount())));
    }
    void outputCardTypes(const char* types) override
    {
        events.push_back("out " + std::string(types, size_t(CMacCodeKorvaNex::cardCount())));
    }
};

// Every matcher at every byte, in the fixed order, with no shortcut.
void referencePass(CReceiveRing& ring, Sink& sink)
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

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int ports[] = {0, 8, 16, 32, 72, 144, 288, 4};
    g_nPorts = ports[data[0] % 8];
    const size_t chunk = 1 + data[1] % 64;
    data += 2;
    size -= 2;

    auto ring = std::make_unique<CReceiveRing>();
    auto ref = std::make_unique<CReceiveRing>();
    // Start near the end of the ring so that messages wrap.
    ring->m_readPos = ring->m_writePos = ref->m_readPos = ref->m_writePos = kRingSize - 7;
    Sink got;
    Sink want;
    size_t pos = 0;
    while (pos < size) {
        const size_t n = std::min(chunk, size - pos);
        const unsigned int taken = ring->appendToRing(reinterpret_cast<const char*>(data + pos), unsigned(n));
        check(ref->appendToRing(reinterpret_cast<const char*>(data + pos), unsigned(taken)) == taken,
              "reference ring took a different count");
        check(taken > 0, "ring full after a parse pass");
        pos += taken;
        ring->parseReplies(&got);
        referencePass(*ref, want);
        check(ring->m_readPos < kRingSize && ring->m_writePos < kRingSize, "index out of the ring");
        check(ring->m_readPos == ref->m_readPos, "read index differs from the reference pass");
        check(ring->unread() < 40, "more unread bytes than the longest message");
    }
    check(got.events == want.events, "decoded messages differ from the reference pass");
    return 0;
}
