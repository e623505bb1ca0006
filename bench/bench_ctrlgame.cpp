// The in-game controller on the built kit, each against a plain reference timed interleaved in the
// same run: loading the game media against reading the same files and drawing 484 empty loading
// frames; and the map's drawing alone against the controller's whole frame on "Great Plains".
#include "bench/bench_common.h"

#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Startup.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "tests/support/CampaignFixture.h"
#include "frontend/C_Campaign.h"
#include "world/C_GameMap.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed seconds from a to b as a double; it is negative if b is earlier than a.
double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Game paths of the kit's media folders, from the kit's source tree.
std::vector<std::string> MediaFiles()
{
    std::vector<std::string> out;
    // The source tree is found relative to the program directory, as kit-src beside its parent
    // folder.
    const fs::path root = fs::path(plat::ProgramDirectory()) / ".." / "kit-src";
    for (const char* top : {"Objects", "InGame"})
    {
        // A missing top folder is skipped, so the list can come back empty.
        if (!fs::exists(root / top))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top))
            if (e.is_regular_file())
            {
                // The path becomes relative to root with '/' turned into '\\', e.g.
                // root/Objects/Tree/a.x becomes "Objects\\Tree\\a.x", the separator the game's own
                // file names use.
                std::string p = fs::relative(e.path(), root).string();
                for (char& c : p)
                    if (c == '/')
                        c = '\\';
                out.push_back(p);
            }
    }
    return out;
}

// Each file is read whole into one reused buffer, and files that fail to open are skipped; the
// buffer only grows to the largest file, so most allocation happens in the first round.
void ReadFiles(const std::vector<std::string>& files, std::vector<char>& buffer)
{
    for (const std::string& f : files)
    {
        CFile file;
        if (!file.Open(f.c_str()))
            continue;
        buffer.resize((size_t)file.GetSize());
        file.Read(buffer.data(), (int)buffer.size());
    }
}
} // namespace

int main()
{
    // A missing kit prints a note and returns 0, so an unbuilt kit is not a failing exit.
    const std::string kit = plat::ProgramDirectory() + "../app/vornk.med";
    if (!fs::exists(kit))
    {
        printf("the kit is not built\n");
        return 0;
    }
    const std::string folder = "/tmp/vornk_bench_ctrlgame/";
    fs::create_directories(folder);
    // The kit is copied into a scratch folder, overwriting any earlier copy, and DataDir points
    // there.
    fs::copy_file(kit, folder + "vornk.med", fs::copy_options::overwrite_existing);
    Config.SetDefaults();
    Config.DataDir = folder.c_str();
    Config.Logging = 0;
    InitGame();
    if (!bench::OpenGameDevice(1024, 768))
    {
        printf("no display\n");
        return 0;
    }
    TheGame.screenWidth = 1024;
    TheGame.screenHeight = 768;

    // 1. Media: LoadGameResources against the reference, interleaved.
    const std::vector<std::string> files = MediaFiles();
    std::vector<char> buffer;
    double load = 0, reference = 0;
    const int rounds = 3;
    // Each round times the reference from a to b, then unloads untimed, and times only
    // LoadGameResources from c to d.
    for (int r = 0; r < rounds; ++r)
    {
        Clock::time_point a = Clock::now();
        ReadFiles(files, buffer);
        {
            CLoadingScreen screen;
            screen.Begin(3, 484);
            for (int i = 0; i < 484; ++i)
                screen.Step();
        }
        Clock::time_point b = Clock::now();
        CtrlGame.UnloadGameResources();
        Clock::time_point c = Clock::now();
        CtrlGame.LoadGameResources();
        Clock::time_point d = Clock::now();
        reference += Seconds(a, b);
        load += Seconds(c, d);
    }
    // Both sums are divided by the same round count, so load / reference is also the ratio of the
    // averages.
    printf("LoadGameResources %.3f s, files + 484 loading frames %.3f s: ratio %.2f (goal at most 2)\n",
           load / rounds, reference / rounds, load / reference);

    // 2. The frame: the map's drawing alone against Run1Frame on the largest sample map.
    CCampaignFixture campaign;
    campaign.AddRow(1).map = "Great Plains.world";
    campaign.Select(1);
    TheMission.startMode = 0;
    CtrlGame.StartScenario();
    CtrlGame.initialized = true;
    // The mouse sits at the centre of the 1024 × 768 screen.
    CtrlGame.mouseX = 512;
    CtrlGame.mouseY = 384;
    double render = 0, frame = 0;
    const int frames = 40;
    for (int i = 0; i < frames; ++i)
    {
        // The view cycles through 20 positions: i % 20 from 0 to 19 moves x from 60 to 136 in
        // steps of 4 and y from 60 to 117 in steps of 3; i = 25 gives x 80, y 75, and frames 20 to
        // 39 repeat 0 to 19.
        TheMap.centreX = 60.0f + (float)(i % 20) * 4.0f;
        TheMap.centreY = 60.0f + (float)(i % 20) * 3.0f;
        Clock::time_point a = Clock::now();
        TheGame.BeginDraw();
        TheMap.Render();
        bench::FinishGameFrame();
        // inScene is cleared after each finished frame, before the next BeginDraw, in both halves
        // alike.
        TheGame.inScene = false;
        Clock::time_point b = Clock::now();
        TheGame.BeginDraw();
        CtrlGame.Run1Frame();
        bench::FinishGameFrame();
        TheGame.inScene = false;
        Clock::time_point c = Clock::now();
        render += Seconds(a, b);
        frame += Seconds(b, c);
    }
    // render / frame is the share of Run1Frame's time that the map's drawing takes: 8 ms of 10 ms
    // gives 0.8.
    printf("CGameMap::Render %.2f ms, Run1Frame %.2f ms: ratio %.2f (goal at least 0.8)\n", 1000 * render / frames,
           1000 * frame / frames, render / frame);
    // The controller is marked uninitialized before the campaign is deselected and the map freed.
    CtrlGame.initialized = false;
    campaign.Select(-1);
    TheMap.Free();
    return 0;
}
