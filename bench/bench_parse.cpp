// Parse pass throughput beside a memchr scan of the same bytes.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

struct CountingSink : CReplySink
{
    long reports = 0;
    void heartbeatReply() override {}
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
        std::snprintf(report, sizeof report, " AV:%03d->%03d", (out * 37) % 288 + 1, out);
        s += report;
    }
    return s;
}

std::string noise(size_t size)
{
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
        pos += ring.appendToRing(bytes.data() + pos, chunk);
        ring.parseReplies(&sink);
    }
}

void runParse(benchmark::State& state, const std::string& bytes)
{
    g_nPorts = 288;
    auto ring = std::make_unique<CReceiveRing>();
    CountingSink sink;
    for (auto _ : state) {
        parseAll(*ring, sink, bytes);
        benchmark::DoNotOptimize(sink.reports);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void runMemchr(benchmark::State& state, const std::string& bytes)
{
    // A byte that is not in the data: memchr reads everything.
    std::string data = bytes;
    for (char& c : data)
        if (c == '\x7f')
            c = '\x7e';
    for (auto _ : state) {
        const void* hit = std::memchr(data.data(), 0x7f, data.size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_ParseFullStatus288(benchmark::State& state)
{
    static const std::string bytes = fullStatus();
    runParse(state, bytes);
}

void BM_MemchrFullStatus288(benchmark::State& state)
{
    static const std::string bytes = fullStatus();
    runMemchr(state, bytes);
}

void BM_ParseNoise1MiB(benchmark::State& state)
{
    static const std::string bytes = noise(1 << 20);
    runParse(state, bytes);
}

void BM_MemchrNoise1MiB(benchmark::State& state)
{
    static const std::string bytes = noise(1 << 20);
    runMemchr(state, bytes);
}

} // namespace

BENCHMARK(BM_ParseFullStatus288);
BENCHMARK(BM_MemchrFullStatus288);
BENCHMARK(BM_ParseNoise1MiB);
BENCHMARK(BM_MemchrNoise1MiB);
BENCHMARK_MAIN();
