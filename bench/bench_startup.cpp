// Start-up and shutdown of the global state, and loading the largest sample map, on the built kit,
// against reading the same bytes once (the baselines).
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "platform/P_System.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char* const LargestMap = "Maps\\Great Plains.world";

std::string KitFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        folder = "/tmp/vornk_bench_startup/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(plat::ProgramDirectory() + "../app/vornk.med", folder + "vornk.med",
                                   std::filesystem::copy_options::overwrite_existing);
        Config.SetDefaults();
        Config.DataDir = folder.c_str();
        Config.Logging = 0;
    }
    return folder;
}

bool HaveKit() { return std::filesystem::exists(plat::ProgramDirectory() + "../app/vornk.med"); }

void BM_ReadKitBytes(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    const std::string path = KitFolder() + "vornk.med";
    std::vector<char> buffer(1 << 20);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadKitBytes)->Unit(benchmark::kMillisecond);

void BM_InitGameAndFreeGlobals(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    KitFolder();
    for (auto _ : state)
    {
        InitGame();
        FreeGlobals();
    }
    ShutdownFileSystem();
}
BENCHMARK(BM_InitGameAndFreeGlobals)->Unit(benchmark::kMillisecond);

void BM_ReadLargestMapBytes(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    MountDataFile((KitFolder() + "vornk.med").c_str(), 1);
    std::vector<char> buffer;
    for (auto _ : state)
    {
        CFile file;
        if (!file.Open(LargestMap))
            return state.SkipWithError("no sample map");
        buffer.resize(static_cast<size_t>(file.GetSize()));
        benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<int>(buffer.size())));
    }
    ShutdownFileSystem();
}
BENCHMARK(BM_ReadLargestMapBytes)->Unit(benchmark::kMillisecond);

void BM_LoadLargestMap(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    MountDataFile((KitFolder() + "vornk.med").c_str(), 1);
    for (auto _ : state)
        LoadMapFile(TheMap, LargestMap, false);
    TheMap.Free();
    ShutdownFileSystem();
}
BENCHMARK(BM_LoadLargestMap)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
