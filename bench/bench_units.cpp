// Simulation steps per second of the unit update: 8 players x 256 units walking and fighting on an
// open 256 x 256 map, against the same number of steps with the same units standing still, timed
// interleaved in one run. The clock is frozen between steps (each step advances it by 28 ms), so the
// scheduler's 3 ms budget never cuts work. Counters: sps (fighting), ref_sps (standing), ratio, and
// ms_per_frame (the fighting update's cost of one frame of about 1.2 steps at the designed rate).
// Second benchmark: 4 x 250 workers ordered onto real trees, harvesting wood into storage, against
// 4 x 250 units walking about (the walking baseline), interleaved: harvest cycles (loads of 10
// unloaded) per simulated second, and the wall-clock steps per second of both. The scheduler serves
// one repeated action per player a step, which bounds the cycles of 250 workers a player.
#include "bench/pathfinder_maps.h"
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "platform/P_System.h"
#include "units/C_Unit.h"
#include "units/C_Unit_Ship.h"
#include "units/C_Unit_Worker.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int UnitsPerPlayer = 256;
constexpr int StepsPerRun = 40;
uint32_t g_clock = 100000;
std::mt19937 g_rng(7);

// A soldier that looks for enemies around it, walks to them and strikes every half second.
class CBenchSoldier : public CUnit
{
  public:
    CBenchSoldier(int owner, bool active) : CUnit(-1, -1, owner), fights(active) { speed = 0.1f; }
    float GetMaxHitPoints() override { return 60.0f; }
    int GetSightRange() override { return 8; }
    int GetMovementLayer() override { return 1; }
    bool IsLiving() override { return true; }
    bool AnimateFrame(int) override { return animation == ANIM_DIE ? FinishDeath() : true; }
    void onIdle() override
    {
        if (fights) Seek();
    }
    void onEnemySighted(CUnit* enemy) override
    {
        if (fights && !walkOnly && command != CMD_ATTACK) SetCommand(enemy, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_UNIT, 1, 0);
    }
    void onTargetUnreachable() override { Seek(); }
    void onPerformAction() override
    {
        if (!fights) return;
        if (command == CMD_ATTACK && commandUnit && commandUnit->IsAlive())
        {
            if (IsTargetInRange())
            {
                commandUnit->Hit(this, 6, 1, 1);
                SetCommand(commandUnit, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_UNIT, 1, 0);
                SetTimeout(500);
            }
            else
                StartMove();
            return;
        }
        if (command == CMD_MOVETO && !IsTargetInRange())
        {
            StartMove();
            return;
        }
        Seek();
    }
    void onAttacked(CUnit* unit, CBuilding*) override
    {
        if (fights && !walkOnly && unit && command != CMD_ATTACK) SetCommand(unit, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_UNIT, 1, 0);
    }
    bool walkOnly = false;

  private:
    void Seek()
    {
        CUnit* enemy = nullptr;
        CBuilding* building = nullptr;
        if (!walkOnly) FindEnemyInRange(&RangeDiscs[GetSightRange()], &enemy, &building, 0);
        if (enemy)
            SetCommand(enemy, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_UNIT, 1, 0);
        else
            SetCommand(nullptr, nullptr, nullptr, 64 + static_cast<int>(g_rng() % 128), 64 + static_cast<int>(g_rng() % 128),
                       CMD_MOVETO, TARGET_BLOCK, 1, 0);
    }
    bool fights;
};

void Tables()
{
    if (RangeDiscs) return;
    RangeDiscs = new CRangeTable[RangeDiscCount];
    RangeDiscsWithEdge = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; ++k)
    {
        RangeDiscs[k].Build(0, k + 1, false, nullptr);
        RangeDiscsWithEdge[k].Build(0, k + 1, true, nullptr);
    }
    FootprintOutlines = new CRangeTable[FootprintOutlineCount];
    for (int n = 0; n < FootprintOutlineCount; ++n)
        FootprintOutlines[n].BuildOutline(n);
    FalloffRanges = new CRangeTable[FalloffRangeCount];
    for (int k = 0; k < FalloffRangeCount; ++k)
        FalloffRanges[k].BuildWithFalloff(k - 4, k + 2);
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    BuildTechnologyTree(); // the classes' hit points, attack and sight
}

// Eight armies of 16 x 16 in two facing rows.
void BuildWorld(bool fighting, int perPlayer = UnitsPerPlayer)
{
    benchmaps::Open();
    for (int p = 0; p < PlayerCount; p++)
    {
        CPlayer& player = Players[p];
        player.Init(p, p, PLAYER_COMPUTER, nullptr);
        player.starvingEnabled = 0;
        const int x0 = (p % 4) * 64 + 8, y0 = (p / 4) * 120 + 60;
        for (int i = 0; i < perPlayer; i++)
        {
            CBenchSoldier* unit = new CBenchSoldier(p, fighting);
            unit->listIndex = player.unitCount;
            player.unitList[player.unitCount++] = unit;
            unit->blockX = x0 + (i % 16) * 2;
            unit->blockY = y0 + (i / 16);
            unit->SetOnMap(true);
        }
    }
}

// The fighting mix plus, per player, the three foot heroes and the mounted hero by the army and a
// transport ship on a channel along the top of the map with eight soldiers aboard, ordered to
// unload on the coast (it searches the coast, sails there and puts them ashore).
constexpr int RosterUnits = 13; // four heroes, a ship and its eight soldiers: the same count per player

void AddShipsAndHeroes()
{
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 40; y++)
            TheMap.Block(x, y).waterLevel = 12;
    for (int p = 0; p < PlayerCount; p++)
    {
        CPlayer& player = Players[p];
        auto list = [&player](CUnit* unit, int x, int y)
        {
            unit->listIndex = player.unitCount;
            player.unitList[player.unitCount++] = unit;
            unit->blockX = x;
            unit->blockY = y;
            if (x >= 0) unit->SetOnMap(true);
        };
        const int x0 = (p % 4) * 64 + 8, y0 = (p / 4) * 120 + 60;
        const int heroes[4] = {UNIT_TEZKO, UNIT_BRUTOK, UNIT_VARLOCK, UNIT_HEROCAVALRY};
        for (int h = 0; h < 4; h++)
        {
            CUnit* hero = player.CreateUnit(heroes[h]);
            list(hero, x0 + 34 + (h % 2) * 3, y0 + (h / 2) * 3);
            hero->stance = STANCE_AGGRESSIVE;
            hero->onIdle();
        }
        CUnitTransportShip* ship = static_cast<CUnitTransportShip*>(player.CreateUnit(UNIT_TRANSPORTSHIP));
        list(ship, p * 30 + 4, 10);
        for (int i = 0; i < 8; i++)
        {
            CBenchSoldier* soldier = new CBenchSoldier(p, true);
            list(soldier, -1, -1);
            ship->TakeAboard(soldier);
        }
        ship->SetOrder(nullptr, nullptr, nullptr, 0, 0, CMD_UNGARRISON);
    }
}

void FreeWorld()
{
    for (CPlayer& player : Players)
        player.Free();
    Particles.Reset();
    benchmaps::Open();
}

double RunSteps()
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < StepsPerRun; s++)
    {
        g_clock += 28;
        plat::SetTestClock(g_clock);
        UpdateUnitsAndBuildings(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_UnitUpdate(benchmark::State& state)
{
    Config.Logging = 0;
    Config.FogOfWar = 0;
    LocalPlayerIndex = 0;
    Tables();
    double fightSeconds = 0, standSeconds = 0;
    int64_t fightSteps = 0, standSteps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildWorld(true);
        state.ResumeTiming();
        fightSeconds += RunSteps();
        fightSteps += StepsPerRun;
        state.PauseTiming();
        FreeWorld();
        BuildWorld(false);
        standSeconds += RunSteps();
        standSteps += StepsPerRun;
        FreeWorld();
        state.ResumeTiming();
    }
    plat::ClearTestClock();
    const double sps = fightSeconds > 0 ? fightSteps / fightSeconds : 0;
    const double refSps = standSeconds > 0 ? standSteps / standSeconds : 0;
    state.counters["sps"] = sps;
    state.counters["ref_sps"] = refSps;
    state.counters["ratio"] = refSps > 0 ? sps / refSps : 0;
    // About 143 ticks a second and 4 ticks a step give 35.7 steps a second; at 30 frames a second
    // one frame carries 1.2 steps.
    state.counters["ms_per_frame"] = sps > 0 ? 1000.0 * 1.2 / sps : 0;
}
// ---- Harvest ----------------------------------------------------------------------------------------

constexpr int Harvesters = 250;
constexpr int HarvestPlayers = 4;
constexpr int HarvestSteps = 1500;

class CBenchStorage : public CBuilding
{
  public:
    CBenchStorage(int x, int y, int owner) : CBuilding(x, y, owner)
    {
        health = 100.0f;
        buildProgress = 100.0f;
    }
    int GetWidth() override { return 3; }
    int GetHeight() override { return 3; }
    int GetBuildingCast() override { return 2; }
    bool IsStorage() override { return true; }
};

std::vector<std::unique_ptr<CBuilding>> g_buildings;

void PutStorage(CBuilding* b)
{
    for (int i = 0; i < b->GetWidth(); i++)
        for (int j = 0; j < b->GetHeight(); j++)
            TheMap.Block(b->x + i, b->y + j).building = b;
    g_buildings.emplace_back(b);
}

// Four camps of 250 units in 128 x 128 quarters; workers get five storages and a band of real trees
// (100 wood each: exhausted trees fall and the workers look for the next).
void BuildHarvestWorld(bool harvest)
{
    benchmaps::Open();
    for (int p = 0; p < HarvestPlayers; p++)
    {
        CPlayer& player = Players[p];
        player.Init(p, p, PLAYER_COMPUTER, nullptr);
        player.starvingEnabled = 0;
        const int x0 = (p % 2) * 128 + 16, y0 = (p / 2) * 128 + 16;
        if (harvest)
        {
            for (int k = 0; k < 5; k++)
                PutStorage(new CBenchStorage(x0 + 8 + k * 20, y0 + 42, p));
            for (int x = x0; x < x0 + 96; x++)
                for (int y = y0 + 50; y < y0 + 62; y++)
                    if ((x + y) % 3 != 0) player.AddResource(2, x, y, 0, 1 + (x + y) % 8);
        }
        for (int i = 0; i < Harvesters; i++)
        {
            CUnit* unit;
            if (harvest)
                unit = player.CreateUnit(UNIT_WORKER);
            else
            {
                auto* walker = new CBenchSoldier(p, true);
                walker->walkOnly = true;
                unit = walker;
            }
            unit->listIndex = player.unitCount;
            player.unitList[player.unitCount++] = unit;
            unit->blockX = x0 + (i % 50) * 2;
            unit->blockY = y0 + 30 + (i / 50) * 2;
            unit->SetOnMap(true);
            if (harvest)
            {
                // Ordered as a player does: onto the nearest tree, by right click.
                CBuilding* tree = nullptr;
                for (int dx = 0; dx < 3 && !tree; dx++)
                    tree = TheMap.Block(unit->blockX + dx, y0 + 50).building;
                unit->SetOrder(nullptr, nullptr, tree, tree ? tree->x : unit->blockX, tree ? tree->y : unit->blockY,
                               CMD_HARVEST);
            }
            else
                unit->onIdle();
        }
    }
}

void FreeHarvestWorld()
{
    // Standing trees are the map's; fallen ones went to their ruins (freed with the particles).
    std::vector<CBuilding*> standing;
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
        {
            CBuilding* b = TheMap.Block(x, y).building;
            if (b && b->GetBuildingCast() == 10 && b->x == x && b->y == y) standing.push_back(b);
        }
    for (CBuilding* b : standing)
        delete b;
    FreeWorld();
    g_buildings.clear();
}

double RunHarvestSteps(int steps)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; s++)
    {
        g_clock += 28;
        plat::SetTestClock(g_clock);
        UpdateUnitsAndBuildings(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_WorkerHarvest(benchmark::State& state)
{
    Config.Logging = 0;
    Config.FogOfWar = 0;
    Config.SpareMultiplier1 = 1;
    LocalPlayerIndex = 0;
    Tables();
    if (Particles.ParticleCount() == 0) Particles.InitPool(ParticleCapacity);
    double harvestSeconds = 0, walkSeconds = 0;
    int64_t steps = 0, wood = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildHarvestWorld(true);
        for (int p = 0; p < HarvestPlayers; p++)
            wood -= Players[p].wood;
        state.ResumeTiming();
        harvestSeconds += RunHarvestSteps(HarvestSteps);
        state.PauseTiming();
        for (int p = 0; p < HarvestPlayers; p++)
            wood += Players[p].wood;
        FreeHarvestWorld();
        BuildHarvestWorld(false);
        walkSeconds += RunHarvestSteps(HarvestSteps);
        FreeHarvestWorld();
        steps += HarvestSteps;
        state.ResumeTiming();
    }
    plat::ClearTestClock();
    // A cycle brings one full load of 10; a step is 4 ticks of 7 ms.
    const double simulatedSeconds = static_cast<double>(steps) * 0.028;
    const double sps = harvestSeconds > 0 ? steps / harvestSeconds : 0;
    const double refSps = walkSeconds > 0 ? steps / walkSeconds : 0;
    state.counters["cycles_per_sim_s"] = simulatedSeconds > 0 ? static_cast<double>(wood) / 10.0 / simulatedSeconds : 0;
    state.counters["sps"] = sps;
    state.counters["walk_sps"] = refSps;
    state.counters["ratio"] = refSps > 0 ? sps / refSps : 0;
}
} // namespace

// The fighting mix with the ships and heroes against the mix without them, interleaved. Counters:
// sps (with), ref_sps (without), ratio. Both worlds hold 256 units a player.
void BM_UnitUpdateShipsHeroes(benchmark::State& state)
{
    Config.Logging = 0;
    Config.FogOfWar = 0;
    LocalPlayerIndex = 0;
    Tables();
    Particles.InitPool(ParticleCapacity);
    double withSeconds = 0, withoutSeconds = 0;
    int64_t withSteps = 0, withoutSteps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildWorld(true, UnitsPerPlayer - RosterUnits);
        AddShipsAndHeroes();
        withSeconds += RunSteps();
        withSteps += StepsPerRun;
        FreeWorld();
        BuildWorld(true);
        withoutSeconds += RunSteps();
        withoutSteps += StepsPerRun;
        FreeWorld();
        state.ResumeTiming();
    }
    plat::ClearTestClock();
    const double sps = withSeconds > 0 ? withSteps / withSeconds : 0;
    const double refSps = withoutSeconds > 0 ? withoutSteps / withoutSeconds : 0;
    state.counters["sps"] = sps;
    state.counters["ref_sps"] = refSps;
    state.counters["ratio"] = refSps > 0 ? sps / refSps : 0;
}

BENCHMARK(BM_UnitUpdateShipsHeroes)->Name("UnitUpdate/8x256+ships+heroes")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_WorkerHarvest)->Name("WorkerHarvest/4x250")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UnitUpdate)->Name("UnitUpdate/8x256")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
