// A right-click order of 25 selected units with 63 queued waypoints, hover resolution included,
// against a plain loop giving the same units the same orders (order, waypoints, one marker), timed
// interleaved in one run. Counter: ratio = plain time / selection time (goal >= 0.3).
#include "bench/pathfinder_maps.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
// A test unit that reports itself as a military warrior on movement layer 1. Its SetOrder goes
// straight to SetCommand with -1, 0, 0 as the trailing values. It starts at (-1, -1), and
// BuildWorld gives it its block.
class COrderedUnit : public CUnit
{
  public:
    explicit COrderedUnit(int owner) : CUnit(-1, -1, owner) {}
    int GetUnitCast() override { return UNIT_WARRIOR; }
    bool IsMilitary() override { return true; }
    int GetMovementLayer() override { return 1; }
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override
    {
        SetCommand(unit, building, resource, x, y, command, -1, 0, 0);
    }
};

// Each Timed call runs its body this many times, so every benchmark iteration gives each side 200
// orders.
constexpr int Rounds = 200;
std::vector<COrderedUnit*> g_units;

void BuildWorld()
{
    benchmaps::Open();
    Players[0].Init(0, 0, PLAYER_LOCAL, nullptr);
    for (int i = 0; i < MaxSelectedUnits; i++)
    {
        COrderedUnit* unit = new COrderedUnit(0);
        CPlayer& p = Players[0];
        // listIndex is set to the slot the unit is about to take in unitList.
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        // The units form a grid five wide with two blocks between them: unit 7 stands at (44, 42).
        unit->blockX = 40 + (i % 5) * 2;
        unit->blockY = 40 + (i / 5) * 2;
        unit->SetOnMap(true);
        g_units.push_back(unit);
    }
}

// Returns the wall-clock seconds taken by Rounds consecutive calls of body.
double Timed(void (*body)())
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Rounds; r++)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void SelectionOrder()
{
    for (int w = 0; w < MaxSelectionWaypoints; w++)
    {
        // Waypoint w is hovered at (60 + w % 30, 60 + w / 30), so w = 31 gives (61, 61).
        // OnRightClick(true) queues each point, and the final OnRightClick(false) at (100, 100)
        // issues the order.
        Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 60 + w % 30, 60 + w / 30);
        Selection.OnRightClick(true);
    }
    Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 100, 100);
    Selection.OnRightClick(false);
    // Clearing the particles after every round keeps order markers from piling up in the 256-entry
    // pool across rounds.
    Particles.Reset();
}

void PlainOrder()
{
    int queue[MaxSelectionWaypoints][2];
    for (int w = 0; w < MaxSelectionWaypoints; w++)
    {
        queue[w][0] = 60 + w % 30;
        queue[w][1] = 60 + w / 30;
    }
    for (COrderedUnit* u : g_units)
    {
        u->SetOrder(nullptr, nullptr, nullptr, 100, 100, -2);
        u->PushWaypoint(100, 100);
        // The destination is pushed first, then the queue from its last point to its first.
        for (int k = MaxSelectionWaypoints - 1; k >= 0; k--)
            u->PushWaypoint(queue[k][0], queue[k][1]);
    }
    // A single marker serves the whole group, matching the one the selection path is measured
    // with.
    Particles.AddOrderMarker(nullptr, nullptr, 100.0f, 1.0f, 100.0f);
    Particles.Reset();
}

void BM_RightClickOrder(benchmark::State& state)
{
    Config.Logging = 0;
    Config.FogOfWar = 0;
    LocalPlayerIndex = 0;
    Particles.InitPool(256);
    BuildWorld();
    for (COrderedUnit* u : g_units)
        Selection.AddUnit(u, 0);
    double selectionSeconds = 0, plainSeconds = 0;
    // The two sides alternate inside each iteration, so a change in machine load affects both. The
    // ratio is plain over selection: 0.4 s against 1.0 s gives 0.4, which meets the 0.3 goal.
    for (auto _ : state)
    {
        selectionSeconds += Timed(SelectionOrder);
        plainSeconds += Timed(PlainOrder);
    }
    state.counters["ratio"] = selectionSeconds > 0 ? plainSeconds / selectionSeconds : 0;
    // The selection is emptied first, so it keeps no unit pointers once the list is cleared and
    // player 0 is freed.
    Selection.Clear();
    g_units.clear();
    Players[0].Free();
    Particles.Shutdown();
}
} // namespace

// A fixed 20 iterations means 4000 orders per side.
BENCHMARK(BM_RightClickOrder)->Name("RightClickOrder/25x63")->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
