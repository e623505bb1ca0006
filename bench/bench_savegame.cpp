// Saved-game stream against plain buffered stdio, writing and reading a world-sized body with the
// world's access pattern: eight players' explored and sight rows, then per-block and per-corner fields.
#include "world/C_SaveGame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string Path(const char* name) { return std::string("/tmp/vornk_bench_") + name; }

std::vector<unsigned char> Row(int n)
{
    std::vector<unsigned char> row(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        row[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 31);
    return row;
}

template <class Put8, class Put16, class PutBlock> void WorldPattern(Put8 put8, Put16 put16, PutBlock block)
{
    static const std::vector<unsigned char> explored = Row(258), sight = Row(256);
    for (int p = 0; p < 8; p++)
    {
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

void BM_SaveStreamWrite(benchmark::State& state)
{
    std::string path = Path("stream.save");
    for (auto _ : state)
    {
        CSaveGame save;
        save.OpenForSave(path.c_str());
        WorldPattern([&](uint8_t v) { save.WriteUInt8(v); }, [&](int16_t v) { save.WriteInt16(v); },
                     [&](const unsigned char* d, int n) { save.Write(d, n); });
        save.Close();
        if (save.error)
            state.SkipWithError(save.status);
    }
}

void BM_PlainWrite(benchmark::State& state)
{
    std::string path = Path("plain.bin");
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        WorldPattern([&](uint8_t v) { std::fputc(v, f); },
                     [&](int16_t v) {
                         unsigned char b[2] = {static_cast<unsigned char>(v),
                                               static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8)};
                         std::fwrite(b, 1, 2, f);
                     },
                     [&](const unsigned char* d, int n) { std::fwrite(d, 1, static_cast<size_t>(n), f); });
        std::fclose(f);
    }
}

void BM_SaveStreamRead(benchmark::State& state)
{
    std::string path = Path("stream.save");
    {
        CSaveGame save;
        save.OpenForSave(path.c_str());
        WorldPattern([&](uint8_t v) { save.WriteUInt8(v); }, [&](int16_t v) { save.WriteInt16(v); },
                     [&](const unsigned char* d, int n) { save.Write(d, n); });
        save.Close();
    }
    std::vector<unsigned char> row(258);
    for (auto _ : state)
    {
        CSaveGame load;
        if (!load.OpenForLoad(path.c_str()))
            state.SkipWithError(load.status);
        long sum = 0;
        WorldPattern([&](uint8_t) { sum += load.ReadUInt8(); }, [&](int16_t) { sum += load.ReadInt16(); },
                     [&](const unsigned char*, int n) { load.Read(row.data(), n); });
        benchmark::DoNotOptimize(sum);
        load.Close();
    }
}

void BM_PlainRead(benchmark::State& state)
{
    std::string path = Path("plain.bin");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::vector<unsigned char> zero(24 + 1805000, 0);
        std::fwrite(zero.data(), 1, zero.size(), f);
        std::fclose(f);
    }
    std::vector<unsigned char> row(258);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        long sum = 0;
        WorldPattern([&](uint8_t) { sum += std::fgetc(f); },
                     [&](int16_t) {
                         unsigned char b[2];
                         sum += static_cast<long>(std::fread(b, 1, 2, f)) + b[0];
                     },
                     [&](const unsigned char*, int n) { sum += static_cast<long>(std::fread(row.data(), 1, static_cast<size_t>(n), f)); });
        benchmark::DoNotOptimize(sum);
        std::fclose(f);
    }
}
} // namespace

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
