// The whole-map upkeep pass and the region labelling of a 256 x 256 map, each against a plain pass
// that touches every corner and block once, measured in the same run by the thread's processor time.
// Counter: ratio (ours / plain).
#include "bench/bench_common.h"
#include "engine/C_Config.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
void BuildMap()
{
    Config.Logging = 0;
    TheMap.width = 256;
    TheMap.height = 256;
    std::mt19937 rng(7);
    // Rolling hills with seas and lakes, a little noise.
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 256; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] =
                static_cast<int>(60 * std::sin(x * 0.05) * std::cos(y * 0.07) + 20 * std::sin((x + y) * 0.13)) +
                static_cast<int>(rng() % 9) - 4;
    for (TMapBlock& block : TheMap.Blocks)
    {
        block = TMapBlock{};
        block.regionId = NoRegion;
        block.decorationObject = -1;
    }
    // The local player has explored the west half and sees a quarter of the map, so the colours
    // under the fog take every path.
    CPlayer& local = Players[LocalPlayerIndex];
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 256; y++)
            local.explored[x * MapCornerSize + y] = x < 128 ? 255 : 0;
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
            local.unitSight[x * MapMaxSize + y] = x >= 64 && x < 192 && y < 128 ? 1 : 0;
    local.MarkViewWritten();
}

// Every corner read and written once, every block read and written once.
void PlainPass()
{
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 256; y++)
        {
            const int i = x * MapCornerSize + y;
            TheMap.CornerShade[i] = static_cast<uint32_t>(TheMap.CornerHeight[i] + 220) * 0x10101u;
        }
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
        {
            TMapBlock& block = TheMap.Block(x, y);
            block.blocked = static_cast<uint8_t>(block.waterLevel > 7);
        }
    benchmark::ClobberMemory();
}

using bench::ThreadSeconds;

template <class Work> void Compare(benchmark::State& state, Work work)
{
    BuildMap();
    TheMap.UpdateShading(0, 0, -1, -1);
    double ours = 0, plain = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        work();
        ours += ThreadSeconds() - t0;
        state.PauseTiming();
        const double t1 = ThreadSeconds();
        PlainPass();
        plain += ThreadSeconds() - t1;
        state.ResumeTiming();
    }
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

void BM_UpdateShadingWhole(benchmark::State& state)
{
    Compare(state, [] { TheMap.UpdateShading(0, 0, -1, -1); });
}

void BM_UpdateShadingNoSmoothing(benchmark::State& state)
{
    Compare(state, [] { TheMap.UpdateShading(0, 0, 256, 256); });
}

void BM_LabelRegions(benchmark::State& state)
{
    Compare(state, [] { TheMap.LabelRegions(); });
}
} // namespace

BENCHMARK(BM_UpdateShadingWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateShadingNoSmoothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelRegions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
