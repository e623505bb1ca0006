// Helpers shared by the benchmark programs (header-only: each bench_*.cpp is its own program).
#pragma once

#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench
{
// A scratch folder of this process ("<temp>/<name>-<pid>/", with the slash), removed at exit, so
// benchmarks run at the same time never share files.
inline std::string ScratchFolder(const char* name)
{
    static std::vector<std::string> made;
    const std::string dir =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const std::string& d : made)
                std::filesystem::remove_all(d, ec);
        });
    made.push_back(dir);
    return dir;
}

// Opens the game window and the drawing device the way the game does, at width x height.
inline bool OpenGameDevice(int width, int height)
{
    using namespace plat;
    Config.ScreenWidth = width;
    Config.ScreenHeight = height;
    if (!CreateGameWindow("bench", width, height))
        return false;
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!Direct3D)
        return false;
    PresentParameters = D3DPRESENT_PARAMETERS{};
    PresentParameters.BackBufferWidth = width;
    PresentParameters.BackBufferHeight = height;
    PresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    PresentParameters.EnableAutoDepthStencil = true;
    PresentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    if (Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, GameWindowHandle(), 0, &PresentParameters, &D3DDevice) != D3D_OK)
        return false;
    TheGame.SetupRenderStates();
    TheVXBuffer.Init(12288);
    return true;
}

// Opens the game device at 1024 x 768 (offscreen unless told otherwise) on the built kit's loose data
// beside the benchmark's folder, with the locale texts and the game's fonts loaded. False, with why on
// standard error, when the kit (its file `probe`) or a display device is missing.
inline bool OpenKitScreen(const char* program, const std::filesystem::path& probe)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path kit = std::filesystem::path(plat::ProgramDirectory()) / ".." / "kit-src";
    Config.AudioEnabled = 0;
    Config.Logging = 0;
    if (!std::filesystem::exists(kit / probe))
    {
        fprintf(stderr, "%s: the sample kit is not built\n", program);
        return false;
    }
    if (!OpenGameDevice(1024, 768))
    {
        fprintf(stderr, "%s: no display device\n", program);
        return false;
    }
    MountDataFile((kit.string() + "/").c_str(), 0);
    LoadLocaleFiles();
    LoadGameFonts();
    return true;
}

// Ends the scene and reads the back buffer back, so the frame's drawing is really done.
inline void FinishGameFrame()
{
    using namespace plat;
    D3DDevice->EndScene();
    std::vector<uint8_t> pixels;
    int pitch, w, h;
    D3DFORMAT f;
    D3DDevice->ReadBackBuffer(pixels, &pitch, &w, &h, &f);
}

// Draws one frame of each first (uploads and shaders stay out of the timing), then times `ours` and
// `reference` in turns: counters ours_ms, ref_ms and ratio (reference / ours).
template <class Ours, class Reference>
void TimeFramePair(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    ours();
    reference();
    double a = 0, b = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        a += std::chrono::duration<double>(t1 - t0).count();
        b += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? a / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? b / n * 1000 : 0;
    state.counters["ratio"] = a > 0 ? b / a : 0;
}

// This thread's CPU time in seconds: on a shared machine, time spent descheduled counts for neither
// side of a comparison.
inline double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs `ours` and `reference` once each per iteration, each first every other round.
template <class Ours, class Reference>
void AlternateRounds(benchmark::State& state, Ours&& ours, Reference&& reference)
{
    bool oursFirst = true;
    for (auto _ : state)
    {
        if (oursFirst)
        {
            ours();
            reference();
        }
        else
        {
            reference();
            ours();
        }
        oursFirst = !oursFirst;
    }
}

// Keeps the time per iteration of each run to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};
} // namespace bench
