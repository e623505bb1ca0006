// Computer players on the built kit.
// 1. Budget: "Great Plains" (256 x 256), seven computer players on "standard_hard.ai", 20 simulated
//    minutes (or the minutes given as the first argument): the real time of the computer players'
//    steps and their script ticks per world step, against the figures nearby in the game (3 ms a
//    frame for unit actions: mean goal at most 0.1 of it; 5 ms a rule pass: 99th percentile of an AI
//    step at most 1.0 of it); the maximum is printed too.
// 2. A cross-map Land plan's phases 0-6 against one route search of its route (goal at most 2x),
//    timed interleaved.
#include "bench/bench_common.h"

#include "buildings/C_Building.h"
#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_BattlePlan.h"
#include "script/C_ComputerAI.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr uint32_t StepMs = 28;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The game's own world update, with the computer players' and the scripts' time taken.
struct TTimedServices : CWorldUpdateServices
{
    double ms = 0;
    void UpdateComputerAI(int player) override
    {
        const Clock::time_point a = Clock::now();
        CWorldUpdateServices::UpdateComputerAI(player);
        ms += Ms(a, Clock::now());
    }
    void UpdateScript(int player) override
    {
        const Clock::time_point a = Clock::now();
        CWorldUpdateServices::UpdateScript(player);
        ms += Ms(a, Clock::now());
    }
};

// World steps as the controller's timers schedule them, one a frame on a clock that moves a step
// at a time.
struct TWorld
{
    uint32_t clock = 1000;
    uint32_t steps = 0;
    std::vector<double> aiSteps; // ms of each AI step (all players) with the script tick it shares
    double aiTotal = 0;
    TTimedServices services;

    void Step()
    {
        clock += StepMs;
        plat::SetTestClock(clock);
        steps++;
        const TWorldStep step = ScheduledWorldStep(steps);
        CWorldUpdateServices* saved = WorldUpdateServices;
        WorldUpdateServices = &services;
        services.ms = 0;
        RunWorldStep(step);
        WorldUpdateServices = saved;
        if (step.aiStep)
            aiSteps.push_back(services.ms);
        aiTotal += services.ms;
        if (GameSecondAtStep(steps))
            CtrlGame.gameSeconds.fetch_add(1);
    }
};

// A start without a keep gets one near its first building, as a random map's start has: without it
// the resign rule ends a computer player at once.
void AddStartKeep(int p)
{
    CPlayer& player = Players[p];
    if (player.buildingsByType[11] > 0 || player.buildingCount == 0)
        return;
    const int cx = player.buildingList[0]->x, cy = player.buildingList[0]->y;
    CBuilding* keep = player.CreateBuilding(11, 0, 0, 0);
    if (!keep)
        return;
    for (int r = 4; r < 16; r++)
        for (int dx = -r; dx <= r; dx++)
            for (int dy = -r; dy <= r; dy++)
            {
                if (std::max(std::abs(dx), std::abs(dy)) != r)
                    continue;
                keep->x = cx + dx;
                keep->y = cy + dy;
                if (keep->CanPlace(p, 1, false, false))
                {
                    PlaceOnMapKeepingTerrain(keep);
                    keep->AddBuildProgress(0.0f, true);
                    return;
                }
            }
    delete keep;
}

bool LoadPlains(uint32_t seed)
{
    SeedRandom(seed);
    LoadMapFile(TheMap, "Maps\\Great Plains.world", false);
    if (TheMap.width != 256)
        return false;
    for (int p = 0; p < PlayerCount; p++)
        if (Players[p].kind != PLAYER_DISABLED)
            AddStartKeep(p);
    CtrlGame.gameSeconds = 0;
    for (int p = 1; p < PlayerCount; p++)
    {
        Players[p].kind = PLAYER_COMPUTER;
        Players[p].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_hard.ai");
    }
    return true;
}

void Budget(int minutes)
{
    if (!LoadPlains(7))
    {
        printf("Great Plains did not load\n");
        return;
    }
    TWorld world;
    plat::SetTestClock(world.clock);
    const uint32_t steps = static_cast<uint32_t>(minutes) * 60000 / StepMs;
    const Clock::time_point a = Clock::now();
    while (world.steps < steps)
        world.Step();
    const double all = Ms(a, Clock::now());
    std::vector<double> sorted = world.aiSteps;
    std::sort(sorted.begin(), sorted.end());
    const double mean = world.aiTotal / world.steps;
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const double max = sorted.empty() ? 0 : sorted.back();
    const long over = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 5.0; });
    int units = 0, buildings = 0;
    for (int p = 1; p < PlayerCount; p++)
    {
        units += Players[p].unitCount;
        buildings += Players[p].buildingCount;
    }
    printf("Great Plains, 7 computer players, %d simulated minutes (%u world steps, %.0f ms in all; at the end "
           "%d units, %d buildings):\n",
           minutes, world.steps, all, units, buildings);
    printf("  AI and scripts per world step: mean %.4f ms, ratio to 3 ms %.3f (goal at most 0.1)\n", mean, mean / 3.0);
    printf("  AI step (with its script tick): 99th percentile %.3f ms, ratio to 5 ms %.3f (goal at most 1.0); "
           "maximum %.3f ms\n",
           p99, p99 / 5.0, max);
    printf("  AI steps over 5 ms: %ld of %zu\n", over, sorted.size());
    for (CPlayer& p : Players)
        p.computerAI.DeleteBattlePlans();
    TheMap.Free();
}

// A plan of player 1 against the farthest keep, with an army of warriors at home.
void LandPlan()
{
    if (!LoadPlains(9))
        return;
    CComputerAI& ai = Players[1].computerAI;
    int hx = 0, hy = 0;
    ai.GetHomePosition(&hx, &hy);
    CBuilding* far = nullptr;
    int best = -1;
    for (int p = 2; p < PlayerCount; p++)
        for (int i = 0; i < Players[p].buildingCount; i++)
        {
            CBuilding* b = Players[p].buildingList[i];
            const int d = DistanceX10(hx, hy, b->x, b->y);
            if (b->GetBuildingCast() == 11 && d > best && TheMap.Block(b->x, b->y).regionId == TheMap.Block(hx, hy).regionId)
            {
                best = d;
                far = b;
            }
        }
    if (!far)
    {
        printf("no keep on the home land\n");
        return;
    }
    for (int k = 0; k < 12; k++)
        for (int r = 2; r < 12; r++)
        {
            const int x = hx + (k % 4) - 2 + r, y = hy + k / 4 + r;
            if (TheMap.IsOnMap(x, y) && !TheMap.Block(x, y).unit && !TheMap.Block(x, y).building &&
                !TheMap.Block(x, y).blocked && TheMap.Block(x, y).waterLevel == 0)
            {
                if (CUnit* u = Players[1].AddUnit(UNIT_WARRIOR, x, y))
                    ai.AddUnit(u);
                break;
            }
        }
    std::vector<uint8_t> buffer(1024);
    double planMs = 0, routeMs = 0;
    int rounds = 0, routeSteps = 0, phases = 0;
    for (int round = 0; round < 20; round++)
    {
        ai.DeleteBattlePlans();
        ai.Init(1); // every unit back in the pools
        const Clock::time_point a = Clock::now();
        if (!ai.AddBattlePlanAttackBuilding(far))
            break;
        CBattlePlan* plan = ai.battlePlans.plans[0];
        plan->recruitLimit = 1;
        int n = 0;
        while (plan->state == BATTLE_PLANNING && plan->nextPhase != PHASE_READY && n < 64 && ai.battlePlans.count > 0)
        {
            plan->Plan();
            n++;
        }
        const Clock::time_point b = Clock::now();
        const bool ready = ai.battlePlans.count > 0 && plan->nextPhase == PHASE_READY;
        int end[2];
        ThePathFinder.SetUnit(1, nullptr);
        const int steps = ThePathFinder.SmartAI_FindPath(plan->startX, plan->startY, plan->targetX, plan->targetY,
                                                         plan->targetPlayer, 1, 1, -1, 1, 800,
                                                         TPathDirections(buffer.data(), 1024), end);
        const Clock::time_point c = Clock::now();
        if (!ready)
        {
            printf("the plan did not get ready (phase %d, state %d)\n", plan->nextPhase, plan->state);
            break;
        }
        planMs += Ms(a, b);
        routeMs += Ms(b, c);
        routeSteps = steps;
        phases = n;
        rounds++;
    }
    if (rounds > 0)
        printf("Land plan over %d route steps in %d planning calls: %.3f ms, one route search %.3f ms: ratio %.2f "
               "(goal at most 2)\n",
               routeSteps, phases, planMs / rounds, routeMs / rounds, planMs / routeMs);
    ai.DeleteBattlePlans();
    TheMap.Free();
}
} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string kit = plat::ProgramDirectory() + "../app/vornk.med";
    if (!fs::exists(kit))
    {
        printf("the kit is not built\n");
        return 0;
    }
    const std::string folder = "/tmp/vornk_bench_ai/";
    fs::create_directories(folder);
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
    BuildTechnologyTree();
    Particles.InitPool(65536);
    CtrlGame.LoadGameResources();
    printf("machine: %u cores\n", std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
    LandPlan();
    Budget(minutes);
    return 0;
}
