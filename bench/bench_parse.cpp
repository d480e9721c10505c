// Parse pass throughput beside a plain decoder of the same reply grammar and
// a memchr scan, on the same bytes.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts switch reports and drops every other reply, so a timed run spends little in the callbacks
// while the decoding still has a visible result. Both runParse and runPlain use it, which keeps
// the sink cost equal on the two sides.
struct CountingSink : CReplySink
{
    long reports = 0;
    void heartbeatReply() override {}
    // The sum is taken before the comparison, so a report adds 1 when input plus output is
    // positive and 0 otherwise. Reading both arguments keeps their decoding from being dead work.
    void switchReport(int input, int output) override { reports += input + output > 0; }
    void inputCardTypes(const char*) override {}
    void outputCardTypes(const char*) override {}
};

// A full status of a 288-port device: 288 reports in the three-digit form.
std::string fullStatus()
{
    std::string s;
    char report[16];
    for (int out = 1; out <= 288; ++out) {
        // 37 and 288 share no factor, so each input from 1 to 288 turns up exactly once, in
        // scattered order. For out = 1 the text is " AV:038->001", 12 characters, which fits the
        // buffer with its terminator; the whole status is 3456 bytes.
        std::snprintf(report, sizeof report, " AV:%03d->%03d", (out * 37) % 288 + 1, out);
        s += report;
    }
    return s;
}

std::string noise(size_t size)
{
    // The fixed seed makes every call with the same size return the same bytes, so the separate
    // noise benchmarks measure identical data.
    std::mt19937 gen(12345);
    std::string s(size, '\0');
    for (char& c : s)
        c = char(gen() & 0xff);
    return s;
}

// Feeds the bytes as a link does: as much as the ring takes, then a pass.
void parseAll(CReceiveRing& ring, CountingSink& sink, const std::string& bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned int chunk = unsigned(std::min<size_t>(16384, bytes.size() - pos));
        // Advances by what the ring accepted, not by what was offered, so refused bytes are
        // offered again after the pass. The loop relies on a pass making room whenever the ring is
        // full.
        pos += ring.appendToRing(bytes.data() + pos, chunk);
        ring.parseReplies(&sink);
    }
}

// Turns each callback into a line of text, so two decoders can be compared by content and order
// with one vector comparison. A report of input 38 on output 1 becomes "38>1".
struct RecordingSink : CReplySink
{
    std::vector<std::string> events;
    void heartbeatReply() override { events.emplace_back("hb"); }
    void switchReport(int input, int output) override
    {
        events.push_back(std::to_string(input) + ">" + std::to_string(output));
    }
    // The text is copied here because plainDecode reuses one buffer for its card types. Copying
    // stops at the first zero byte, which noise can contain.
    void inputCardTypes(const char* types) override { events.push_back(std::string("in ") + types); }
    void outputCardTypes(const char* types) override { events.push_back(std::string("out ") + types); }
};

enum { Matched = 1, NoMatch = 2, Incomplete = 3 };

// Bytes present at m against a pattern ('#' any byte), for a message cut off
// by the end of the data.
int agreeSoFar(const unsigned char* m, size_t left, const char* pattern, size_t len)
{
    for (size_t k = 0; k < len; ++k) {
        // Tested before m[k] is read, so nothing past the data is touched. A mismatch in the bytes
        // present wins over the cut: against "V1.#", "V1" is Incomplete but "VX" is NoMatch.
        if (k == left)
            return Incomplete;
        if (pattern[k] != '#' && m[k] != static_cast<unsigned char>(pattern[k]))
            return NoMatch;
    }
    return Matched;
}

// Four bytes as a little-endian word, as a load from the data gives them.
constexpr uint32_t word(const char (&t)[5])
{
    // Each byte goes through uint8_t first so a negative char cannot spread its sign into the
    // higher bytes. "  V:" gives 0x3A562020.
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// Does no range check: a byte that is not a digit gives a value outside 0 to 9, a space for
// instance -16.
inline int dig(unsigned char c)
{
    return int(c) - '0';
}

// Marks the bytes that can begin a message. It must hold the same bytes as the cases in
// plainDecode, since an unmarked byte is skipped before the switch is reached.
struct StartBytes
{
    bool table[256] = {};
    StartBytes()
    {
        for (unsigned char c : {'V', ' ', '~', 'C', 'O', 'I'})
            table[c] = true;
    }
};
const StartBytes kStarts;

// The reference: a plain decoder of the reply grammar on contiguous bytes.
// Dispatches on the first byte, compares in place, tries the candidates of
// that byte in the fixed order; stops at an incomplete message and returns
// the bytes it consumed.
size_t plainDecode(const unsigned char* s, size_t size, CReplySink& sink)
{
    static const char* const twoDigit[] = {"  V: ##->###", "  A: ##->###", " AV: ##->###", " RS: ##->###",
                                           "~RS: ##->###", " IR: ##->###", "~IR: ##->###"};
    const size_t cards = size_t(CMacCodeKorvaNex::cardCount());
    char types[CMacCodeKorvaNex::kCardTypeBufferSize] = {};
    size_t i = 0;
    while (i < size) {
        if (!kStarts.table[s[i]]) {
            ++i;
            continue;
        }
        const unsigned char* m = s + i;
        const size_t left = size - i;
        int res = NoMatch;
        size_t len = 0;
        switch (m[0]) {
        case 'V':
            res = agreeSoFar(m, left, "V1.#", 4);
            if (res == Matched) {
                sink.heartbeatReply();
                len = 4;
            }
            break;
        case ' ':
        case '~':
            // All reports of this family are 12 bytes long, so this one test covers the four-byte
            // load and every index up to m[11].
            if (left >= 12) {
                uint32_t head;
                std::memcpy(&head, m, 4);
                bool known = false;
                switch (head) {
                case word("  V:"): case word("  A:"): case word(" AV:"): case word(" RS:"):
                case word("~RS:"): case word(" IR:"): case word("~IR:"):
                    known = true;
                    break;
                default:
                    break;
                }
                if (known && m[7] == '-' && m[8] == '>') {
                    int input = 10 * dig(m[5]) + dig(m[6]);
                    // A blank in the hundreds place marks the two-digit form and must not go
                    // through dig. "  V: 12->003" gives input 12 and output 3, " AV:038->001"
                    // gives 38 and 1.
                    if (m[4] != ' ')
                        input += 100 * dig(m[4]);
                    sink.switchReport(input, 100 * dig(m[9]) + 10 * dig(m[10]) + dig(m[11]));
                    res = Matched;
                    len = 12;
                }
            } else {
                // With fewer than 12 bytes only the four-byte head is compared, so " AV:03" waits
                // for more data, and so does any tail after a fitting head.
                for (const char* form : twoDigit) {
                    if (agreeSoFar(m, left, form, 4) != NoMatch) {
                        res = Incomplete;
                        break;
                    }
                }
            }
            break;
        case 'C':
            // "Command I" fails the first text at its ninth byte and is Incomplete against the
            // second. A full match is consumed without a sink call.
            for (const char* text : {"Command OK!", "Command Invalid!"}) {
                res = agreeSoFar(m, left, text, std::strlen(text));
                if (res != NoMatch) {
                    len = std::strlen(text);
                    break;
                }
            }
            break;
        case 'O':
            res = agreeSoFar(m, left, "Out Of Range!", 13);
            len = 13;
            // Reached only when the bytes already differ from "Out Of Range!". The message is
            // "Out", one byte per card and a period, hence cards + 4 in length with the period at
            // index cards + 3.
            if (res == NoMatch && left >= 3 && m[1] == 'u' && m[2] == 't') {
                if (left < cards + 4) {
                    res = Incomplete;
                } else if (m[cards + 3] == '.') {
                    std::memcpy(types, m + 3, cards);
                    types[cards] = '\0';
                    sink.outputCardTypes(types);
                    res = Matched;
                    len = cards + 4;
                }
            } else if (res == NoMatch && left < 3 && agreeSoFar(m, left, "Out", 3) == Incomplete) {
                res = Incomplete;
            }
            if (res == NoMatch) {
                // Last candidate for 'O'. "OFF->012" is reported as input 0 on output 12, and len
                // must be replaced because it still holds 13.
                res = agreeSoFar(m, left, "OFF->###", 8);
                len = 8;
                if (res == Matched)
                    sink.switchReport(0, 100 * dig(m[5]) + 10 * dig(m[6]) + dig(m[7]));
            }
            break;
        case 'I':
            // A lone 'I' at the end of the data passes this test and ends up Incomplete below,
            // since the next byte may still be 'n'.
            if (left >= 2 && m[1] != 'n')
                break;
            if (left < cards + 3) {
                res = Incomplete;
            } else if (m[cards + 2] == '.') {
                std::memcpy(types, m + 2, cards);
                types[cards] = '\0';
                sink.inputCardTypes(types);
                res = Matched;
                len = cards + 3;
            }
            break;
        default:
            break;
        }
        // Leaves the loop with i at the start of the cut message, so its bytes count as not
        // consumed.
        if (res == Incomplete)
            break;
        // After a failed match only one byte is skipped, because a message may begin inside the
        // rejected bytes. In "  AV:038->001" the first space fails and the second starts a valid
        // report.
        i += res == Matched ? len : 1;
    }
    return i;
}

// The parse pass and the reference agree on these bytes.
bool sameAsReference(const std::string& bytes)
{
    g_nPorts = 288;
    auto ring = std::make_unique<CReceiveRing>();
    RecordingSink got;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned int chunk = unsigned(std::min<size_t>(16384, bytes.size() - pos));
        pos += ring->appendToRing(bytes.data() + pos, chunk);
        ring->parseReplies(&got);
    }
    RecordingSink want;
    const size_t used = plainDecode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), want);
    // Besides the events, the leftover must agree: what plainDecode did not consume has to equal
    // what the ring still holds. Data that yields no events is refused, as two silent decoders
    // would prove nothing.
    return got.events == want.events && bytes.size() - used == ring->unread() && !got.events.empty();
}

void runParse(benchmark::State& state, const std::string& bytes)
{
    g_nPorts = 288;
    // One ring serves all iterations and is built outside the timed loop. Bytes left unread by one
    // iteration are still there when the next begins.
    auto ring = std::make_unique<CReceiveRing>();
    CountingSink sink;
    for (auto _ : state) {
        parseAll(*ring, sink, bytes);
        benchmark::DoNotOptimize(sink.reports);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void runPlain(benchmark::State& state, const std::string& bytes)
{
    // Runs before the timed loop and so costs nothing in the figures. After SkipWithError the
    // function has to return without entering the loop.
    if (!sameAsReference(bytes)) {
        state.SkipWithError("the parse pass and the reference decode differently");
        return;
    }
    g_nPorts = 288;
    CountingSink sink;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(plainDecode(data, bytes.size(), sink));
        benchmark::DoNotOptimize(sink.reports);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void runMemchr(benchmark::State& state, const std::string& bytes)
{
    // A byte that is not in the data: memchr reads everything.
    std::string data = bytes;
    // Works on a copy of the same length, so the byte rate stays comparable and the caller's data
    // is unchanged. A single 0x7f would end the scan early.
    for (char& c : data)
        if (c == '\x7f')
            c = '\x7e';
    const char* p = data.data();
    for (auto _ : state) {
        // Keeps the scan inside the loop.
        benchmark::DoNotOptimize(p);
        const void* hit = std::memchr(p, 0x7f, data.size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_ParseFullStatus288(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the text is built only once.
    static const std::string bytes = fullStatus();
    runParse(state, bytes);
}

void BM_PlainFullStatus288(benchmark::State& state)
{
    static const std::string bytes = fullStatus();
    runPlain(state, bytes);
}

void BM_MemchrFullStatus288(benchmark::State& state)
{
    static const std::string bytes = fullStatus();
    runMemchr(state, bytes);
}

void BM_ParseNoise1MiB(benchmark::State& state)
{
    // 1 << 20 is 1048576 bytes, so runParse offers it to the ring in pieces of at most 16384.
    static const std::string bytes = noise(1 << 20);
    runParse(state, bytes);
}

void BM_PlainNoise1MiB(benchmark::State& state)
{
    static const std::string bytes = noise(1 << 20);
    runPlain(state, bytes);
}

void BM_MemchrNoise1MiB(benchmark::State& state)
{
    static const std::string bytes = noise(1 << 20);
    runMemchr(state, bytes);
}

} // namespace

BENCHMARK(BM_ParseFullStatus288);
BENCHMARK(BM_PlainFullStatus288);
BENCHMARK(BM_MemchrFullStatus288);
BENCHMARK(BM_ParseNoise1MiB);
BENCHMARK(BM_PlainNoise1MiB);
BENCHMARK(BM_MemchrNoise1MiB);
BENCHMARK_MAIN();
