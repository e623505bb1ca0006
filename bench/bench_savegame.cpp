// Saved-game stream against plain buffered stdio (fwrite / fread of the same sizes: 1, 2 and row
// bytes), writing and reading a world-sized body with the world's access pattern: eight players'
// explored and sight rows, then per-block and per-corner fields. Timed interleaved in the same run;
// counters ours_ms, ref_ms, ratio = ours / ref. The reference leaves out what the stream adds: its
// header, the error state with its message and the bounds checks of every read.
#include "world/C_SaveGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Both benchmarks use fixed paths under /tmp, and each iteration overwrites the files there.
std::string Path(const char* name) { return std::string("/tmp/vornk_bench_") + name; }

// The byte values wrap to 8 bits; for example, i = 9 gives 279, stored as 23.
std::vector<unsigned char> Row(int n)
{
    std::vector<unsigned char> row(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        row[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 31);
    return row;
}

// Both the writers and the readers drive these three callbacks in the same order and sizes, so a
// read pass consumes exactly what a write pass produced. The payload is 8 × (257 × 258 + 256 ×
// 256) = 1,054,736 bytes of rows, then 65,536 × 8 = 524,288 bytes of blocks, then 66,049 × 3 =
// 198,147 bytes of corners, for 1,777,171 bytes in all.
template <class Put8, class Put16, class PutBlock> void WorldPattern(Put8 put8, Put16 put16, PutBlock block)
{
    // Because the rows are static, they are built once and then shared by every call.
    static const std::vector<unsigned char> explored = Row(258), sight = Row(256);
    for (int p = 0; p < 8; p++)
    {
        // Using <= gives 257 explored rows for each player, against 256 sight rows.
        for (int r = 0; r <= 256; r++)
            block(explored.data(), 258);
        for (int r = 0; r < 256; r++)
            block(sight.data(), 256);
    }
    for (int b = 0; b < 256 * 256; b++)
    {
        put8(static_cast<uint8_t>(b));
        put8(static_cast<uint8_t>(b >> 3));
        put8(1);
        put8(2);
        put16(static_cast<int16_t>(b));
        put16(-1);
    }
    for (int c = 0; c < 257 * 257; c++)
    {
        put16(static_cast<int16_t>(c * 3));
        put8(static_cast<uint8_t>(c));
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The per-iteration figures divide by the iteration count, while the ratio uses the raw totals, so
// the count cancels out of it. For example, 0.6 s of stream time over 3 iterations gives ours_ms =
// 200.
void Report(benchmark::State& state, double ours, double ref)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? ref / n * 1000 : 0;
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}

bool SaveStream(const std::string& path)
{
    CSaveGame save;
    save.OpenForSave(path.c_str());
    WorldPattern([&](uint8_t v) { save.WriteUInt8(v); }, [&](int16_t v) { save.WriteInt16(v); },
                 [&](const unsigned char* d, int n) { save.Write(d, n); });
    save.Close();
    // Success is judged only by the stream's error flag after Close, so a failure anywhere during
    // the write is reported.
    return !save.error;
}

void PlainSave(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    WorldPattern([&](uint8_t v) { std::fwrite(&v, 1, 1, f); },
                 [&](int16_t v) {
                     // The bytes are packed low byte first by hand; for example, -1 becomes FF FF
                     // and 0x0102 becomes 02 01.
                     const unsigned char b[2] = {static_cast<unsigned char>(v),
                                                 static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8)};
                     std::fwrite(b, 1, 2, f);
                 },
                 [&](const unsigned char* d, int n) { std::fwrite(d, 1, static_cast<size_t>(n), f); });
    std::fclose(f);
}

void BM_Write(benchmark::State& state)
{
    const std::string ours = Path("stream.save"), plain = Path("plain.bin");
    double a = 0, b = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        // A failed stream ends the benchmark with an error, and Report is then never reached.
        if (!SaveStream(ours))
            return state.SkipWithError("the stream failed");
        a += Seconds(t0);
        t0 = Clock::now();
        PlainSave(plain);
        b += Seconds(t0);
    }
    Report(state, a, b);
}

void BM_Read(benchmark::State& state)
{
    const std::string ours = Path("stream.save"), plain = Path("plain.bin");
    // Both files are written once before the loop, and every iteration reads them back.
    if (!SaveStream(ours))
        return state.SkipWithError("the stream failed");
    PlainSave(plain);
    // This buffer is 258 bytes, the longest block in the pattern, and every block read reuses it
    // as its target.
    std::vector<unsigned char> row(258);
    double a = 0, b = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        CSaveGame load;
        if (!load.OpenForLoad(ours.c_str()))
            return state.SkipWithError(load.status);
        long sum = 0;
        // The values passed to the callbacks are ignored here; the pattern only supplies the order
        // and sizes of the reads.
        WorldPattern([&](uint8_t) { sum += load.ReadUInt8(); }, [&](int16_t) { sum += load.ReadInt16(); },
                     [&](const unsigned char*, int n) { load.Read(row.data(), n); });
        load.Close();
        // Passing the sum of the values read to DoNotOptimize keeps the compiler from dropping the
        // reads as unused.
        benchmark::DoNotOptimize(sum);
        a += Seconds(t0);

        t0 = Clock::now();
        FILE* f = std::fopen(plain.c_str(), "rb");
        sum = 0;
        WorldPattern(
            [&](uint8_t) {
                unsigned char v = 0;
                // Adding the fread count as well as the value gives the reference comparable work
                // per read.
                sum += static_cast<long>(std::fread(&v, 1, 1, f)) + v;
            },
            [&](int16_t) {
                unsigned char v[2] = {0, 0};
                sum += static_cast<long>(std::fread(v, 1, 2, f)) + (v[0] | v[1] << 8);
            },
            [&](const unsigned char*, int n) { sum += static_cast<long>(std::fread(row.data(), 1, static_cast<size_t>(n), f)); });
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
        b += Seconds(t0);
    }
    Report(state, a, b);
}
} // namespace

// Real time is reported, so time spent waiting on file I/O counts, not just CPU time.
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
