// Random map generation of a 256 x 256 map for 8 players (terrain 3, resources 2; land, then
// rivers) against loading the same map file from disk, timed interleaved in the same run.
// Counter: ratio (generation / load).
#include "editor/C_RandomMapGenerator.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomGameSettings.h"
#include "platform/P_System.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_RangeTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Runs once per process: the static flag makes later calls return at once, so both benchmarks can
// call it. It mounts the data file found beside the program, then builds one range table for each
// index k, passing k + 1, and builds the full-map range from the named file.
void OpenKit()
{
    static bool open = false;
    if (open)
        return;
    open = true;
    Config.SetDefaults();
    Config.Logging = 0;
    MountDataFile((plat::ProgramDirectory() + "../app/vornk.med").c_str(), 1);
    RangeDiscs = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; ++k)
        RangeDiscs[k].Build(0, k + 1, false, nullptr);
    FullMapRange.Build(0, 128, false, "InGame\\Ranges\\fullmap.rng");
}

// The benchmark's own reported time covers only generation, because the load runs while timing is
// paused; both are also summed with steady_clock so that the ratio compares them within the same
// iterations.
void Run(benchmark::State& state, int land)
{
    OpenKit();
    TRandomGameSettings settings;
    settings.mapSize = 2;
    settings.players = 6;
    settings.landType = land;
    settings.terrainType = 3;
    settings.resources = 2;
    settings.weather = 1;
    auto generate = [&] {
        // Reseeding with the same value on every call makes each generation repeat the same random
        // sequence as the run that wrote the file.
        SeedRandom(1234);
        TRandomMapParams params;
        FillRandomMapParams(settings, land, params);
        std::unique_ptr<CRandomMapGenerator> generator;
        // Land type 3 takes the rivers generator; any other value takes the base generator.
        if (land == 3)
            generator = std::make_unique<CRandomMapRivers>();
        else
            generator = std::make_unique<CRandomMapGenerator>();
        generator->Generate(params);
    };
    const std::string file = "/tmp/vornk_bench_randommap_" + std::to_string(land) + ".world";
    // The map produced by this one generation is saved once, and every iteration then loads that
    // same file.
    generate();
    TheMap.SaveMapFile(file.c_str());
    double ours = 0, plain = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        generate();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        const auto t1 = std::chrono::steady_clock::now();
        LoadMapFile(TheMap, file.c_str(), false);
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        state.ResumeTiming();
    }
    // For example, 2.0 s of generation against 0.5 s of loading gives 4. The ratio is 0 when no
    // load time was recorded.
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    // Removes the temporary file after the loop.
    std::filesystem::remove(file);
}

void BM_GenerateLand(benchmark::State& state)
{
    Run(state, 1);
}
void BM_GenerateRivers(benchmark::State& state)
{
    Run(state, 3);
}
} // namespace

BENCHMARK(BM_GenerateLand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GenerateRivers)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
