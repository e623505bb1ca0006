// Start-up on the built kit, each against its plain reference timed interleaved in the same run:
// - WholeProgram: the game as a process, from its start through the first presented frame of the
//   first controller and back through shutdown (offscreen driver), against a bare SDL + GL process
//   that opens the same window and context, reads the kit file once and presents one frame. The
//   reference leaves out everything the game builds: configuration, locale, tables, device, menu.
// - InitGame: InitGame alone against reading the kit file once (fread).
// - LoadLargestMap: loading the largest sample map (256 x 256) against reading its bytes from the data
//   file. Every load is a first load: nothing is kept from one load for the next. It runs without a
//   drawing device, so terrain textures are neither converted nor uploaded (on either side).
// Counters: ours and ref in milliseconds, ratio = ours / ref.
#include "bench/bench_common.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "platform/P_BenchBaseline.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
const char* const LargestMap = "Maps\\Great Plains.world";
using Clock = std::chrono::steady_clock;

std::string KitFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        folder = bench::ScratchFolder("vornk-bench-startup");
        std::filesystem::copy_file(plat::ProgramDirectory() + "../app/vornk.med", folder + "vornk.med",
                                   std::filesystem::copy_options::overwrite_existing);
        Config.SetDefaults();
        Config.DataDir = folder.c_str();
        Config.Logging = 0;
    }
    return folder;
}

bool HaveKit() { return std::filesystem::exists(plat::ProgramDirectory() + "../app/vornk.med"); }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Report(benchmark::State& state, double ours, double ref)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? ref / n * 1000 : 0;
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}

// The game's whole run (WinMain) with the window's close requested once it is open: the first
// controller draws and presents its first frame, then the program ends in order.
int RunWholeGame(const char* folder)
{
    SetConfigFolder(folder);
    ReadConfig();
    InitGame();
    TheGame.screenWidth = Config.ScreenWidth;
    TheGame.screenHeight = Config.ScreenHeight;
    TheGame.screenBpp = Config.ScreenBpp;
    TheGame.windowClass = 1;
    int w, h;
    TheGame.GetScreenSize(&w, &h);
    if (!plat::CreateGameWindow("Kelmarch", w, h))
        return 1;
    TheGame.window = plat::GameWindowHandle();
    TheGame.quit = false;
    TheGame.Init();
    plat::SetCloseRequested(true);
    do
    {
        TheGame.PumpMessages();
        TheGame.PreFrame();
        TheGame.Frame();
        TheGame.PostFrame();
    } while (!TheGame.IsQuitRequested());
    TheGame.Shutdown();
    plat::DestroyGameWindow();
    TheGame.window = nullptr;
    TheGame.windowClass = 0;
    FreeGlobals();
    WriteConfig();
    GlobalFunc::ReportRemainingResources(static_cast<int>(sizeof(CUnit)), static_cast<int>(sizeof(CBuilding)));
    ShutdownFileSystem();
    return 0;
}

// The window size of a run without a configuration file.
int DefaultWidth()
{
    CConfig defaults;
    defaults.SetDefaults();
    return defaults.ScreenWidth;
}

int DefaultHeight()
{
    CConfig defaults;
    defaults.SetDefaults();
    return defaults.ScreenHeight;
}

// Runs this program again with the arguments; the seconds until it ended, or -1 on failure.
double RunChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(t0);
}

void BM_WholeProgram(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    const std::string folder = KitFolder();
    std::filesystem::remove(folder + "vornk.cfg");
    const std::vector<std::string> game = {"--run-game", folder};
    const std::vector<std::string> bare = {"--run-bare", folder + "vornk.med", std::to_string(DefaultWidth()),
                                           std::to_string(DefaultHeight())};
    double ours = 0, ref = 0;
    bool gameFirst = true;
    for (auto _ : state)
    {
        // Each goes first every other round, so neither finds the other's files and libraries warm.
        const double a = gameFirst ? RunChild(game) : -2;
        const double b = RunChild(bare);
        const double c = gameFirst ? a : RunChild(game);
        gameFirst = !gameFirst;
        if (c < 0 || b < 0)
            return state.SkipWithError("a child program failed");
        ours += c;
        ref += b;
    }
    Report(state, ours, ref);
}
BENCHMARK(BM_WholeProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_InitGame(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    const std::string path = KitFolder() + "vornk.med";
    std::vector<char> buffer;
    double ours = 0, ref = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        InitGame();
        ours += Seconds(t0);
        FreeGlobals();
        ShutdownFileSystem();

        t0 = Clock::now();
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        buffer.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
        ref += Seconds(t0);
    }
    Report(state, ours, ref);
}
BENCHMARK(BM_InitGame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLargestMap(benchmark::State& state)
{
    if (!HaveKit())
        return state.SkipWithError("the kit is not built");
    MountDataFile((KitFolder() + "vornk.med").c_str(), 1);
    std::vector<char> buffer;
    double ours = 0, ref = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        LoadMapFile(TheMap, LargestMap, false);
        ours += Seconds(t0);

        t0 = Clock::now();
        CFile file;
        if (!file.Open(LargestMap))
            return state.SkipWithError("no sample map");
        buffer.resize(static_cast<size_t>(file.GetSize()));
        benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<int>(buffer.size())));
        file.Close();
        ref += Seconds(t0);
    }
    TheMap.Free();
    ShutdownFileSystem();
    Report(state, ours, ref);
}
BENCHMARK(BM_LoadLargestMap)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--run-game") == 0)
        return RunWholeGame(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "--run-bare") == 0)
        return plat::BaselineBareProgram(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
