// CRC-32 throughput of CCrc32 against zlib's crc32 on the same 64 MiB buffer.
#include "engine/C_Crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
// The buffer is built once, on the first call, in a function-local static, so every benchmark
// hashes the same bytes and the fill itself is never timed.
const std::vector<unsigned char>& Buffer()
{
    static std::vector<unsigned char> buf = []
    {
        // 64u << 20 is 64 × 1,048,576 = 67,108,864 bytes, and the fixed seed 42 gives the same
        // contents on every run; each byte keeps the low 8 bits of one generator output.
        std::vector<unsigned char> b(64u << 20);
        std::mt19937 rng(42);
        for (auto& x : b)
            x = static_cast<unsigned char>(rng());
        return b;
    }();
    return buf;
}

void BM_Zlib(benchmark::State& state)
{
    const auto& buf = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, buf.data(), static_cast<uInt>(buf.size())));
    // Bytes per iteration times the iteration count lets the library report throughput, so the two
    // runs can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}

void BM_CCrc32(benchmark::State& state)
{
    const auto& buf = Buffer();
    CCrc32 crc;
    // The table is built before the check and outside the timed loop, so building it is not part
    // of the measured time.
    crc.BuildTable();
    // One untimed comparison with zlib, started from 0, checks the result before timing; a
    // mismatch marks the run as an error.
    if (crc.Compute(buf.data(), static_cast<int>(buf.size())) !=
        crc32(0, buf.data(), static_cast<uInt>(buf.size())))
        state.SkipWithError("CRC mismatch");
    for (auto _ : state)
        benchmark::DoNotOptimize(crc.Compute(buf.data(), static_cast<int>(buf.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}

// Both in one loop: throughput of CCrc32 as a fraction of zlib's (goal: at least 0.5).
void BM_RatioToZlib(benchmark::State& state)
{
    const auto& buf = Buffer();
    CCrc32 crc;
    double zlibSeconds = 0, ownSeconds = 0;
    for (auto _ : state)
    {
        // zlib and CCrc32 are timed back to back in the same iteration, so a slowdown of the
        // machine affects both sums alike.
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(crc32(0, buf.data(), static_cast<uInt>(buf.size())));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(crc.Compute(buf.data(), static_cast<int>(buf.size())));
        auto t2 = std::chrono::steady_clock::now();
        zlibSeconds += std::chrono::duration<double>(t1 - t0).count();
        ownSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // zlib time over own time equals own throughput over zlib's, since both hash the same bytes:
    // zlib 10 ms and own 20 ms give 0.5; with no time summed the ratio is 0.
    state.counters["ratio"] = ownSeconds > 0 ? zlibSeconds / ownSeconds : 0;
}
} // namespace

// MinTime makes the library keep iterating for at least that many seconds, so the 64 MiB hash
// repeats enough times to average out noise.
BENCHMARK(BM_Zlib)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CCrc32)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RatioToZlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
