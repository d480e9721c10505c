// libFuzzer target for the reply parse pass.
//
// The first byte picks the port count (low three bits) and where in the ring
// the stream starts (the rest, up to 31 bytes before its end); the second the
// chunk size (low six bits) and whether the rest is the device's byte stream
// as it is or pairs of bytes that pick pieces of replies (high bit). The pass
// under test is checked against a plain reference pass that tries every
// matcher at every byte, and for its ring invariants.
#include "tools/fuzz/replyreference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int ports[] = {0, 8, 16, 32, 72, 144, 288, 4};
    g_nPorts = ports[data[0] % 8];
    const unsigned int start = kRingSize - 1 - (data[0] >> 3);
    const size_t chunk = 1 + data[1] % 64;
    const bool pieces = data[1] & 0x80;
    data += 2;
    size -= 2;

    const std::string bytes =
        pieces ? replyref::piecesStream(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    const std::string failure = replyref::compareWithReference(bytes, chunk, start);
    if (!failure.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
