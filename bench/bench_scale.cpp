// The world step at scale on the built kit: "Great Plains" (256 x 256) with eight players, each an
// army of warriors around its start on patrol toward the middle of the map, so that the armies meet
// and fight. The game's own RunWorldStep runs one step a frame; each step's thread CPU time is taken.
// For 32, 64 and 256 warriors a player:
// - mean step per unit, against a bare loop over the same unit pointers calling an empty virtual
//   (the reference leaves out everything a unit does);
// - the 99th-percentile and the longest step against the 28 ms step period, with the clock frozen
//   (the 3 ms action budget never cuts work) and with the real clock (the budget as in the game);
// - the longest single search of the path finder (route, storage and resource searches, timed
//   through the linker's wrap of their entry points) against the 3 ms action budget;
// - the growth exponent of the mean step between 256 and 2,048 units.
// Usage: bench_scale [steps] (default 400 measured steps of each kind).
#include "bench/bench_common.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_ComputerAI.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr uint32_t StepMs = 28;
constexpr double BudgetMs = 3.0;

double ThreadMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The longest search since the last reset, and which entry point took it.
double LongestSearchMs = 0;
const char* LongestSearchName = "";

template <class Search> int TimeSearch(const char* name, Search&& search)
{
    const double a = ThreadMs();
    const int result = search();
    const double ms = ThreadMs() - a;
    if (ms > LongestSearchMs)
    {
        LongestSearchMs = ms;
        LongestSearchName = name;
    }
    return result;
}
} // namespace

// The wrapped entry points (bench/CMakeLists.txt links this program with --wrap for each).
extern "C"
{
    int __real__ZN11CPathFinder8FindPathEiiiiiiiiP5CUnitP9CBuildingii15TPathDirectionsPi(
        CPathFinder*, int, int, int, int, int, int, int, int, CUnit*, CBuilding*, int, int, TPathDirections, int*);
    int __wrap__ZN11CPathFinder8FindPathEiiiiiiiiP5CUnitP9CBuildingii15TPathDirectionsPi(
        CPathFinder* f, int a, int b, int c, int d, int e, int g, int h, int i, CUnit* u, CBuilding* k, int l, int m,
        TPathDirections n, int* o)
    {
        return TimeSearch("FindPath", [&] {
            return __real__ZN11CPathFinder8FindPathEiiiiiiiiP5CUnitP9CBuildingii15TPathDirectionsPi(
                f, a, b, c, d, e, g, h, i, u, k, l, m, n, o);
        });
    }
    int __real__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(CPathFinder*, int, int, TPathDirections, int*);
    int __wrap__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(CPathFinder* f, int a, int b, TPathDirections c,
                                                                    int* d)
    {
        return TimeSearch("FindStorage",
                          [&] { return __real__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(f, a, b, c, d); });
    }
    int __real__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(CPathFinder*, int, int, int, bool, int,
                                                                        TPathDirections, int*);
    int __wrap__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(CPathFinder* f, int a, int b, int c, bool d,
                                                                        int e, TPathDirections g, int* h)
    {
        return TimeSearch("FindResource", [&] {
            return __real__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(f, a, b, c, d, e, g, h);
        });
    }
}

namespace
{

// Armies of count warriors a player around the players' starts, patrolling toward the middle.
int PlaceArmies(int count)
{
    int placed = 0;
    for (int p = 0; p < PlayerCount; p++)
    {
        CPlayer& player = Players[p];
        if (player.buildingCount == 0) continue;
        const int cx = player.buildingList[0]->x, cy = player.buildingList[0]->y;
        int made = 0;
        for (int r = 3; r < 60 && made < count; r++)
            for (int dx = -r; dx <= r && made < count; dx++)
                for (int dy = -r; dy <= r && made < count; dy++)
                {
                    if (std::max(std::abs(dx), std::abs(dy)) != r || (dx + dy) % 2 != 0) continue;
                    const int x = cx + dx, y = cy + dy;
                    if (!TheMap.IsOnMap(x, y)) continue;
                    const TMapBlock& b = TheMap.Block(x, y);
                    if (b.unit || b.building || b.blocked || b.waterLevel != 0) continue;
                    CUnit* u = player.AddUnit(UNIT_WARRIOR, x, y);
                    if (!u) continue;
                    // Patrol to the point as far on the other side of the middle.
                    const int px = std::clamp(256 - x, 2, 253), py = std::clamp(256 - y, 2, 253);
                    u->SetOrder(nullptr, nullptr, nullptr, px, py, CMD_PATROL);
                    made++;
                }
        placed += made;
    }
    return placed;
}

bool LoadPlains(uint32_t seed, int count, int* units)
{
    SeedRandom(seed);
    LoadMapFile(TheMap, "Maps\\Great Plains.world", false);
    if (TheMap.width != 256) return false;
    CtrlGame.gameSeconds = 0;
    // No computer player gives orders: the armies only patrol and fight what they meet.
    for (int p = 0; p < PlayerCount; p++)
        if (Players[p].kind != PLAYER_DISABLED) Players[p].kind = p == 0 ? PLAYER_LOCAL : PLAYER_MULTIPLAYER;
    *units = PlaceArmies(count);
    return true;
}

struct TSteps
{
    std::vector<double> ms;
    double Mean() const
    {
        double sum = 0;
        for (double v : ms) sum += v;
        return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    }
    double Quantile(double q) const
    {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * q))];
    }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

struct TRun
{
    int units = 0;
    TSteps frozen, real;
    double bareMsPerUnit = 0;
    double longestSearchMs[2] = {0, 0}; // frozen, real
    const char* longestSearch[2] = {"", ""};
};

// One world step a frame as the controller's timers schedule it.
void Step(uint32_t& steps, uint32_t& clock, bool frozen)
{
    steps++;
    if (frozen)
    {
        clock += StepMs;
        plat::SetTestClock(clock);
    }
    RunWorldStep(ScheduledWorldStep(steps));
    if (GameSecondAtStep(steps)) CtrlGame.gameSeconds.fetch_add(1);
}

TRun Measure(int count, int measured)
{
    TRun run;
    if (!LoadPlains(11, count, &run.units)) return run;
    uint32_t steps = 0, clock = 1000;
    plat::SetTestClock(clock);
    // Until the armies are under way and meeting.
    for (int i = 0; i < 200; i++) Step(steps, clock, true);
    LongestSearchMs = 0;
    for (int i = 0; i < measured; i++)
    {
        const double a = ThreadMs();
        Step(steps, clock, true);
        run.frozen.ms.push_back(ThreadMs() - a);
    }
    run.longestSearchMs[0] = LongestSearchMs;
    run.longestSearch[0] = LongestSearchName;
    LongestSearchMs = 0;
    plat::ClearTestClock();
    for (int i = 0; i < measured; i++)
    {
        const double a = ThreadMs();
        Step(steps, clock, false);
        run.real.ms.push_back(ThreadMs() - a);
    }
    run.longestSearchMs[1] = LongestSearchMs;
    run.longestSearch[1] = LongestSearchName;
    // The bare loop over the same unit pointers.
    std::vector<CUnit*> all;
    for (CPlayer& p : Players)
        for (int i = 0; i < p.unitCount; i++) all.push_back(p.unitList[i]);
    int sum = 0;
    const double a = ThreadMs();
    const int rounds = 2000;
    for (int r = 0; r < rounds; r++)
        for (CUnit* u : all) sum += u->GetSize();
    const double bare = ThreadMs() - a;
    if (sum == 42) printf(" ");
    run.bareMsPerUnit = all.empty() ? 0 : bare / rounds / static_cast<double>(all.size());
    for (CPlayer& p : Players) p.computerAI.DeleteBattlePlans();
    TheMap.Free();
    return run;
}

void Report(int count, const TRun& r)
{
    const double perUnit = r.units > 0 ? r.frozen.Mean() / r.units : 0;
    printf("%d warriors a player (%d units placed):\n", count, r.units);
    printf("  mean step %.3f ms, %.3f us a unit, %.1f x the bare loop's %.4f us a unit\n", r.frozen.Mean(),
           perUnit * 1e3, r.bareMsPerUnit > 0 ? perUnit / r.bareMsPerUnit : 0, r.bareMsPerUnit * 1e3);
    printf("  frozen clock: 99th percentile %.3f ms (%.3f of 28 ms; goal <= 0.5), longest %.3f ms (%.3f; goal <= 1.0)\n",
           r.frozen.Quantile(0.99), r.frozen.Quantile(0.99) / StepMs, r.frozen.Max(), r.frozen.Max() / StepMs);
    printf("  real clock:   99th percentile %.3f ms (%.3f of 28 ms; goal <= 0.5), longest %.3f ms (%.3f; goal <= 1.0)\n",
           r.real.Quantile(0.99), r.real.Quantile(0.99) / StepMs, r.real.Max(), r.real.Max() / StepMs);
    for (int k = 0; k < 2; k++)
        printf("  longest single search, %s clock: %.3f ms (%s), %.3f of the 3 ms budget (goal <= 1.0)\n",
               k == 0 ? "frozen" : "real", r.longestSearchMs[k], r.longestSearch[k], r.longestSearchMs[k] / BudgetMs);
}
} // namespace

int main(int argc, char** argv)
{
    const int measured = argc > 1 ? std::max(20, std::atoi(argv[1])) : 400;
    const std::string kit = plat::ProgramDirectory() + "../app/vornk.med";
    if (!fs::exists(kit))
    {
        printf("the kit is not built\n");
        return 0;
    }
    const std::string folder = bench::ScratchFolder("vornk_bench_scale");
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
    const TRun small = Measure(32, measured);
    Report(32, small);
    const TRun middle = Measure(64, measured);
    Report(64, middle);
    const TRun large = Measure(256, measured);
    Report(256, large);
    if (small.units > 0 && large.units > small.units && small.frozen.Mean() > 0)
        printf("growth exponent of the mean step from %d to %d units: %.3f (goal <= 1.1)\n", small.units, large.units,
               std::log(large.frozen.Mean() / small.frozen.Mean()) /
                   std::log(static_cast<double>(large.units) / small.units));
    return 0;
}
