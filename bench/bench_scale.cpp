// The world step at scale on the built kit: "Great Plains" (256 x 256) with eight players, each an
// army of warriors around its start on patrol toward the middle of the map, so that the armies meet
// and fight. The game's own RunWorldStep runs one step a frame; each step's thread CPU time is taken.
// For 32, 64 and 256 warriors a player:
// - mean step per unit alive, against a bare loop over the same unit pointers calling an empty
//   virtual (the reference leaves out everything a unit does), and the part of it spent in searches;
// - the 99th-percentile and the longest step against the 28 ms step period, with the clock frozen
//   (the 3 ms action budget never cuts work) and with the real clock (the budget as in the game);
// - the longest single search of the path finder (route, storage and resource searches, timed
//   through the linker's wrap of their entry points) against the 3 ms action budget, with the
//   blocks a route search took; and the time of the route search that took the most blocks;
// - the growth exponent of the mean step between the 32 and 256 a player sizes (units alive, the
//   map's own units included), taken in each repetition with the sizes run in turns.
// Each figure is the median over the repetitions.
// Usage: bench_scale [steps] [repetitions] [warriors a player [plain]]: default 400 measured steps
// of each kind and 3 repetitions. A third argument measures that size alone with the clock frozen,
// for a profiler (valgrind --tool=callgrind --toggle-collect='*TimedStep*'); "plain" after it runs a
// plain A* (rules above PlainRoute, its time left out of the steps) before each route search of one
// block, to tell how much of the searches' growth with the armies lies in the routes asked. The
// single-size mode also spreads the route searches by the blocks they took and by the distance
// asked, to tell a tail of flooding or failed searches from a change in the routes asked.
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
#include "world/C_PathFinder_Steps.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
    return 1e3 * bench::ThreadSeconds();
}

// The longest search since the last reset, which entry point took it and the blocks a route search
// took; and the route search that took the most blocks, with its time (so that a long reading on
// few blocks shows as the machine's, not the search's).
double LongestSearchMs = 0;
const char* LongestSearchName = "";
int LongestSearchBlocks = -1;
int MostBlocks = 0;
double MostBlocksMs = 0;
// The time inside searches since the last reset, and the route searches made.
double SearchMs = 0;
int RouteSearches = 0;

// The comparison with a plain A* (asked for on the command line).
bool ComparePlain = false;
struct TPlainTotals
{
    int searches = 0, reached = 0;
    double gameMs = 0, plainMs = 0;
    long expanded = 0, reachedExpanded = 0;
} PlainTotals;
void PlainRoute(int sx, int sy, int gx, int gy, const CUnit* self);

// The route searches of the measured steps with the clock frozen, by the blocks they took and by
// the straight distance asked (the longer axis: short, middle, across the map), each of them
// ended at the goal or failed (ended at the best block).
struct TSpreadBand
{
    int searches = 0, failed = 0;
    long blocks = 0;
    double ms = 0;
    void Add(int taken, bool failure, double time)
    {
        searches++;
        failed += failure;
        blocks += taken;
        ms += time;
    }
};
constexpr int SpreadBands = 7;
const int SpreadTop[SpreadBands] = {64, 256, 1024, 2048, 4096, 8192, PathExpandLimit};
const int SpreadFar[3] = {20, 120, MapMaxSize};
struct TSpread
{
    TSpreadBand byBlocks[SpreadBands];
    TSpreadBand byDistance[3][2]; // [distance band][failed]
} Spread;
bool CountSpread = false;

template <class Search> int TimeSearch(const char* name, const CPathFinder* finder, bool route, Search&& search)
{
    const double a = ThreadMs();
    const int result = search();
    const double ms = ThreadMs() - a;
    SearchMs += ms;
    if (ms > LongestSearchMs)
    {
        LongestSearchMs = ms;
        LongestSearchName = name;
        LongestSearchBlocks = route ? finder->taken : -1;
    }
    if (route && finder->taken > MostBlocks)
    {
        MostBlocks = finder->taken;
        MostBlocksMs = ms;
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
        RouteSearches++;
        // The plain A* runs first, on the same map, for the routes of one block on land to a block.
        const bool compare = ComparePlain && e == 1 && g == 1 && h == 0 && i == 0 && !u && !k && l == 0 && m == 0;
        if (compare) PlainRoute(a, b, c, d, f->unit);
        const double before = SearchMs;
        const int failuresBefore = f->failures;
        const int result = TimeSearch("FindPath", f, true, [&] {
            return __real__ZN11CPathFinder8FindPathEiiiiiiiiP5CUnitP9CBuildingii15TPathDirectionsPi(
                f, a, b, c, d, e, g, h, i, u, k, l, m, n, o);
        });
        if (compare) PlainTotals.gameMs += SearchMs - before;
        if (CountSpread)
        {
            const bool failed = f->failures != failuresBefore;
            int band = 0;
            while (band < SpreadBands - 1 && f->taken > SpreadTop[band]) band++;
            Spread.byBlocks[band].Add(f->taken, failed, SearchMs - before);
            const int far = std::max(std::abs(c - a), std::abs(d - b));
            band = 0;
            while (band < 2 && far >= SpreadFar[band]) band++;
            Spread.byDistance[band][failed].Add(f->taken, failed, SearchMs - before);
        }
        return result;
    }
    int __real__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(CPathFinder*, int, int, TPathDirections, int*);
    int __wrap__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(CPathFinder* f, int a, int b, TPathDirections c,
                                                                    int* d)
    {
        return TimeSearch("FindStorage", f, false,
                          [&] { return __real__ZN11CPathFinder11FindStorageEii15TPathDirectionsPi(f, a, b, c, d); });
    }
    int __real__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(CPathFinder*, int, int, int, bool, int,
                                                                        TPathDirections, int*);
    int __wrap__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(CPathFinder* f, int a, int b, int c, bool d,
                                                                        int e, TPathDirections g, int* h)
    {
        return TimeSearch("FindResource", f, false, [&] {
            return __real__ZN11CPathFinder12FindResourceEiiibi15TPathDirectionsPi(f, a, b, c, d, e, g, h);
        });
    }
}

namespace
{
// A plain early-exit A* with the game's block rules for a unit of one block on land: a block passes
// when it is dry ground, not blocked, and free or held by a moving unit at least as fast; a diagonal
// step needs its block and both blocks beside it unoccupied. Steps cost 10 and 14, the estimate is
// the octile distance. It leaves out the game's arrival rules, best block and pocket probe.
std::vector<int> PlainCost(MapBlockCount);
std::vector<uint32_t> PlainStamp(MapBlockCount);
uint32_t PlainSearch = 0;

void PlainRoute(int sx, int sy, int gx, int gy, const CUnit* self)
{
    const double a = ThreadMs();
    const auto passes = [self](const TMapBlock& b) {
        if (self && b.unit == self) return true;
        if (b.waterLevel > 7 || b.blocked) return false;
        return !b.unit || (b.unit->moving && (!self || b.unit->speed >= self->speed));
    };
    const auto estimate = [gx, gy](int x, int y) {
        const int dx = std::abs(x - gx), dy = std::abs(y - gy);
        return 4 * (dx + dy) + 6 * std::max(dx, dy);
    };
    PlainSearch++;
    using TEntry = std::pair<int64_t, int>; // key (sum, then estimate), block
    std::vector<TEntry> open;
    const auto push = [&](int index, int cost) {
        const int x = index / MapMaxSize, y = index % MapMaxSize;
        const int h = estimate(x, y);
        open.emplace_back((static_cast<int64_t>(cost + h) << 16) | h, index);
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    const int start = pathsteps::BlockIndex(sx, sy), goal = pathsteps::BlockIndex(gx, gy);
    PlainStamp[start] = PlainSearch;
    PlainCost[start] = 0;
    push(start, 0);
    long taken = 0;
    while (!open.empty() && taken < PathExpandLimit)
    {
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        const auto [key, at] = open.back();
        open.pop_back();
        const int x = at / MapMaxSize, y = at % MapMaxSize;
        const int g = PlainCost[at];
        if ((key >> 16) != g + estimate(x, y)) continue; // a stale entry
        if (at == goal)
        {
            PlainTotals.reached++;
            PlainTotals.reachedExpanded += taken;
            break;
        }
        taken++;
        for (int d = 0; d < 8; d++)
        {
            const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
            if (!TheMap.IsOnMap(nx, ny)) continue;
            const int next = pathsteps::BlockIndex(nx, ny);
            const int cost = g + ((d & 1) ? 14 : 10);
            if (PlainStamp[next] == PlainSearch && PlainCost[next] <= cost) continue;
            if (!passes(TheMap.Blocks[next])) continue;
            if ((d & 1) && (CGameMap::IsOccupied(TheMap.Blocks[next]) ||
                            CGameMap::IsOccupied(TheMap.Blocks[pathsteps::BlockIndex(nx, y)]) ||
                            CGameMap::IsOccupied(TheMap.Blocks[pathsteps::BlockIndex(x, ny)])))
                continue;
            PlainStamp[next] = PlainSearch;
            PlainCost[next] = cost;
            push(next, cost);
        }
    }
    PlainTotals.searches++;
    PlainTotals.expanded += taken;
    PlainTotals.plainMs += ThreadMs() - a;
}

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
    double Sum() const
    {
        double sum = 0;
        for (double v : ms) sum += v;
        return sum;
    }
    double Mean() const { return ms.empty() ? 0 : Sum() / static_cast<double>(ms.size()); }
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
    int placed = 0;
    double units = 0; // units alive in the world, the mean over the measured steps with the clock frozen
    TSteps frozen, real;
    double searchMs = 0; // the frozen steps' time inside searches
    int routeSearches = 0; // and the route searches among them
    double bareMsPerUnit = 0;
    double longestSearchMs[2] = {0, 0}; // frozen, real
    const char* longestSearch[2] = {"", ""};
    int longestSearchBlocks[2] = {-1, -1};
    int mostBlocks[2] = {0, 0};
    double mostBlocksMs[2] = {0, 0};
    // Mean step time a unit alive, all of it, in searches, and the rest.
    double PerUnit() const { return units > 0 ? frozen.Mean() / units : 0; }
    double SearchPerUnit() const { return units > 0 && !frozen.ms.empty() ? searchMs / frozen.ms.size() / units : 0; }
    double RestPerUnit() const { return PerUnit() - SearchPerUnit(); }
};

int UnitsAlive()
{
    int n = 0;
    for (const CPlayer& p : Players) n += p.unitCount;
    return n;
}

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

// A measured step, kept out of line so that a profiler can collect these steps alone; the time of
// the plain A* comparison is left out.
[[gnu::noinline]] double TimedStep(uint32_t& steps, uint32_t& clock, bool frozen)
{
    const double plain = PlainTotals.plainMs;
    const double a = ThreadMs();
    Step(steps, clock, frozen);
    return ThreadMs() - a - (PlainTotals.plainMs - plain);
}

TRun Measure(int count, int measured, bool realClock)
{
    TRun run;
    if (!LoadPlains(11, count, &run.placed)) return run;
    uint32_t steps = 0, clock = 1000;
    plat::SetTestClock(clock);
    // Until the armies are under way and meeting.
    for (int i = 0; i < 200; i++) Step(steps, clock, true);
    LongestSearchMs = 0;
    MostBlocks = 0;
    SearchMs = 0;
    RouteSearches = 0;
    PlainTotals = {};
    double unitSteps = 0;
    Spread = {};
    CountSpread = true;
    for (int i = 0; i < measured; i++)
    {
        unitSteps += UnitsAlive();
        run.frozen.ms.push_back(TimedStep(steps, clock, true));
    }
    CountSpread = false;
    run.units = unitSteps / measured;
    run.searchMs = SearchMs;
    run.routeSearches = RouteSearches;
    run.longestSearchMs[0] = LongestSearchMs;
    run.longestSearch[0] = LongestSearchName;
    run.longestSearchBlocks[0] = LongestSearchBlocks;
    run.mostBlocks[0] = MostBlocks;
    run.mostBlocksMs[0] = MostBlocksMs;
    LongestSearchMs = 0;
    MostBlocks = 0;
    plat::ClearTestClock();
    for (int i = 0; i < (realClock ? measured : 0); i++) run.real.ms.push_back(TimedStep(steps, clock, false));
    run.longestSearchMs[1] = LongestSearchMs;
    run.longestSearch[1] = LongestSearchName;
    run.longestSearchBlocks[1] = LongestSearchBlocks;
    run.mostBlocks[1] = MostBlocks;
    run.mostBlocksMs[1] = MostBlocksMs;
    // The bare loop over the same unit pointers.
    std::vector<CUnit*> all;
    for (CPlayer& p : Players)
        for (int i = 0; i < p.unitCount; i++) all.push_back(p.unitList[i]);
    int sum = 0;
    const double a = ThreadMs();
    const int rounds = 4000;
    for (int r = 0; r < rounds; r++)
        for (CUnit* u : all) sum += u->GetSize();
    const double bare = ThreadMs() - a;
    if (sum == 42) printf(" ");
    run.bareMsPerUnit = all.empty() ? 0 : bare / rounds / static_cast<double>(all.size());
    for (CPlayer& p : Players) p.computerAI.DeleteBattlePlans();
    TheMap.Free();
    return run;
}

template <class Figure> double Median(const std::vector<TRun>& runs, Figure&& figure)
{
    std::vector<double> v;
    for (const TRun& r : runs) v.push_back(figure(r));
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Each figure is the median over the repetitions.
void Report(int count, const std::vector<TRun>& runs)
{
    if (runs.empty()) return;
    const auto med = [&](auto&& f) { return Median(runs, f); };
    const double perUnit = med([](const TRun& r) { return r.PerUnit(); });
    printf("%d warriors a player (%d placed, %.0f units alive), median of %zu runs:\n", count, runs[0].placed,
           runs[0].units, runs.size());
    printf("  mean step %.3f ms, %.3f us a unit (searches %.3f, the rest %.3f), %.1f x the bare loop's %.4f us a unit\n",
           med([](const TRun& r) { return r.frozen.Mean(); }), perUnit * 1e3,
           med([](const TRun& r) { return r.SearchPerUnit(); }) * 1e3,
           med([](const TRun& r) { return r.RestPerUnit(); }) * 1e3,
           med([](const TRun& r) { return r.bareMsPerUnit > 0 ? r.PerUnit() / r.bareMsPerUnit : 0; }),
           med([](const TRun& r) { return r.bareMsPerUnit; }) * 1e3);
    printf("  route searches with the clock frozen: %.2f a unit alive, %.3f ms each (all searches)\n",
           med([](const TRun& r) { return r.units > 0 ? r.routeSearches / r.units : 0; }),
           med([](const TRun& r) { return r.routeSearches > 0 ? r.searchMs / r.routeSearches : 0; }));
    const int kinds = runs[0].real.ms.empty() ? 1 : 2;
    for (int k = 0; k < kinds; k++)
    {
        const auto steps = [k](const TRun& r) -> const TSteps& { return k == 0 ? r.frozen : r.real; };
        const double p99 = med([&](const TRun& r) { return steps(r).Quantile(0.99); });
        const double longest = med([&](const TRun& r) { return steps(r).Max(); });
        printf("  %s clock: 99th percentile %.3f ms (%.3f of 28 ms; goal <= 0.5), longest %.3f ms (%.3f; goal <= 1.0)\n",
               k == 0 ? "frozen" : "real  ", p99, p99 / StepMs, longest, longest / StepMs);
    }
    for (int k = 0; k < kinds; k++)
    {
        const double longest = med([k](const TRun& r) { return r.longestSearchMs[k]; });
        const TRun* worst = &runs[0];
        for (const TRun& r : runs)
            if (r.longestSearchMs[k] > worst->longestSearchMs[k]) worst = &r;
        printf("  longest single search, %s clock: %.3f ms, %.3f of the 3 ms budget (goal <= 1.0); worst run %.3f (%s",
               k == 0 ? "frozen" : "real", longest, longest / BudgetMs, worst->longestSearchMs[k] / BudgetMs,
               worst->longestSearch[k]);
        if (worst->longestSearchBlocks[k] >= 0) printf(", %d blocks", worst->longestSearchBlocks[k]);
        printf(")\n");
        const TRun* most = &runs[0];
        for (const TRun& r : runs)
            if (r.mostBlocks[k] > most->mostBlocks[k]) most = &r;
        printf("    most blocks of a route search: %d, in %.3f ms (%.3f of the budget); median of the runs' %.3f ms\n",
               most->mostBlocks[k], most->mostBlocksMs[k], most->mostBlocksMs[k] / BudgetMs,
               med([k](const TRun& r) { return r.mostBlocksMs[k]; }));
    }
}

// The growth exponent of one figure between two runs of the same repetition: slope of log figure x units.
double Exponent(const TRun& small, const TRun& large, double (TRun::*perUnit)() const)
{
    const double a = (small.*perUnit)() * small.units, b = (large.*perUnit)() * large.units;
    if (a <= 0 || b <= 0 || large.units <= small.units) return 0;
    return std::log(b / a) / std::log(large.units / small.units);
}

void ReportGrowth(const std::vector<TRun>& small, const std::vector<TRun>& large)
{
    const size_t n = std::min(small.size(), large.size());
    if (n == 0) return;
    const char* names[3] = {"mean step", "searches", "rest (all but the searches)"};
    double (TRun::*figures[3])() const = {&TRun::PerUnit, &TRun::SearchPerUnit, &TRun::RestPerUnit};
    for (int f = 0; f < 3; f++)
    {
        std::vector<double> e;
        for (size_t i = 0; i < n; i++) e.push_back(Exponent(small[i], large[i], figures[f]));
        std::vector<double> sorted = e;
        std::sort(sorted.begin(), sorted.end());
        printf("growth exponent of the %s from %.0f to %.0f units: median %.3f%s (runs:", names[f], small[0].units,
               large[0].units, n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]),
               f == 0 ? " (goal <= 1.1)" : "");
        for (double v : e) printf(" %.3f", v);
        printf(")\n");
    }
}
} // namespace

int main(int argc, char** argv)
{
    const int measured = argc > 1 ? std::max(20, std::atoi(argv[1])) : 400;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
    if (argc > 3)
    {
        // One size alone with the clock frozen, for a profiler (collect TimedStep).
        const int only = std::max(1, std::atoi(argv[3]));
        ComparePlain = argc > 4 && std::string(argv[4]) == "plain";
        const TRun run = Measure(only, measured, false);
        Report(only, {run});
        double all = 0;
        for (const TSpreadBand& band : Spread.byBlocks) all += band.ms;
        const auto share = [all](const TSpreadBand& band) { return all > 0 ? 100 * band.ms / all : 0; };
        printf("  route searches by the blocks they took: searches, failed, share of the route searches' time\n");
        for (int b = 0; b < SpreadBands; b++)
        {
            const TSpreadBand& band = Spread.byBlocks[b];
            if (band.searches)
                printf("    %5d .. %5d blocks: %5d, %4d failed, %5.1f %%\n", b ? SpreadTop[b - 1] + 1 : 0, SpreadTop[b],
                       band.searches, band.failed, share(band));
        }
        printf("  route searches by the distance asked: searches a unit alive, blocks and ms each, share of the time\n");
        for (int b = 0; b < 3; b++)
            for (int failed = 0; failed < 2; failed++)
            {
                const TSpreadBand& band = Spread.byDistance[b][failed];
                if (band.searches)
                    printf("    %3d .. %3d blocks away, %s: %.3f, %5.0f blocks, %.3f ms, %5.1f %%\n",
                           b ? SpreadFar[b - 1] : 0, SpreadFar[b] - 1, failed ? "failed" : "found ",
                           run.units > 0 ? band.searches / run.units : 0,
                           static_cast<double>(band.blocks) / band.searches, band.ms / band.searches, share(band));
            }
        const TPlainTotals& t = PlainTotals;
        const int missed = t.searches - t.reached;
        if (t.searches > 0)
            printf("  %d routes of one block to a block: %.3f ms each, %.2f x a plain A*'s %.3f ms; the plain A*\n"
                   "  reaches %d goals (%.0f blocks each) and floods %.0f blocks each for the other %d\n",
                   t.searches, t.gameMs / t.searches, t.plainMs > 0 ? t.gameMs / t.plainMs : 0, t.plainMs / t.searches,
                   t.reached, t.reached ? static_cast<double>(t.reachedExpanded) / t.reached : 0,
                   missed ? static_cast<double>(t.expanded - t.reachedExpanded) / missed : 0, missed);
        return 0;
    }
    // The sizes take turns in each repetition, so that a change in the machine's load falls on all.
    const int counts[3] = {32, 64, 256};
    std::vector<TRun> runs[3];
    for (int r = 0; r < repetitions; r++)
        for (int c = 0; c < 3; c++) runs[c].push_back(Measure(counts[c], measured, true));
    for (int c = 0; c < 3; c++) Report(counts[c], runs[c]);
    ReportGrowth(runs[0], runs[2]);
    return 0;
}
