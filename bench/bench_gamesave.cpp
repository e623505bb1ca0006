// Saving and loading a game in progress (256 x 256, eight players with 100 units each, the full
// particle pool) against the same bytes written and read through plain buffered stdio. The load
// includes its safety copy of the running game. Timed interleaved in the same run; counters
// ours_ms, ref_ms, ratio = ref / ours (higher is better, goals: save >= 0.3, load >= 0.15).
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// A folder of their own, as a save folder holds few files (a crowded /tmp would time its listing).
const std::string Folder = "/tmp/vornk_bench_gamesave_" + std::to_string(getpid()) + "/";
const std::string Ours = Folder + "game.save", Plain = Folder + "game.bin";

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool BuildGame()
{
    static bool built = false;
    if (built)
        return true;
    const std::string kit = (std::filesystem::path(plat::ProgramDirectory()) / ".." / "app" / "vornk.med").string();
    if (!std::filesystem::exists(kit))
        return false;
    std::filesystem::create_directories(Folder);
    MountDataFile(kit.c_str(), 1);
    Particles.InitPool(65536);
    TheMap.New(256, 256, 0, MAPTHEME_CONTINENTAL);
    for (int p = 0; p < PlayerCount; ++p)
    {
        Players[p].Init(p, p, p == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER, nullptr);
        for (int i = 0; i < 100; ++i)
            if (CUnit* u = Players[p].AddUnit(1, (p % 4) * 60 + (i % 10) * 2 + 4, (p / 4) * 120 + (i / 10) * 2 + 4))
                u->SetOnMap(true);
    }
    CtrlGame.SetTimerPeriods();
    built = CtrlGame.SaveGameFile(Ours.c_str());
    return built;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void Report(benchmark::State& state, double ours, double ref)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? ref / n * 1000 : 0;
    state.counters["ratio"] = ours > 0 ? ref / ours : 0;
}

void BM_SaveGame(benchmark::State& state)
{
    if (!BuildGame())
        return state.SkipWithError("the kit is not built");
    const std::vector<unsigned char> bytes = FileBytes(Ours);
    double a = 0, b = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        if (!CtrlGame.SaveGameFile(Ours.c_str()))
            return state.SkipWithError("the save failed");
        a += Seconds(t0);
        t0 = Clock::now();
        FILE* f = std::fopen(Plain.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        b += Seconds(t0);
    }
    Report(state, a, b);
}

void BM_LoadGame(benchmark::State& state)
{
    if (!BuildGame())
        return state.SkipWithError("the kit is not built");
    double a = 0, b = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        if (!CtrlGame.LoadGameFile(Ours.c_str()))
            return state.SkipWithError("the load failed");
        a += Seconds(t0);
        t0 = Clock::now();
        benchmark::DoNotOptimize(FileBytes(Ours).size());
        b += Seconds(t0);
    }
    Report(state, a, b);
}
} // namespace

BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder);
    return 0;
}
