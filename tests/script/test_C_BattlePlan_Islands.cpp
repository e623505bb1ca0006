// Battle plans between two islands, driven through their planning steps and orders while the world
// runs: a sea plan sends its galleys at a docks across the water, a land plan carried by a transport
// ship marks its route over the water, boards, crosses, lands and attacks, and a land plan whose
// army cannot leave its island is refused.
#include "tests/support/TestFiles.h"
#include "tests/units/RosterWorld.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "units/C_Unit_Ship.h"
#include "world/C_PathFinder.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// 64 x 32: island A (x 0-21) with the computer player's keep, a sea (x 22-41), island B (x 42-63).
constexpr int MapWidth = 64, MapHeight = 32;
constexpr int SeaFrom = 22, SeaTo = 41;

class IslandPlans : public RosterWorld
{
  protected:
    void SetUp() override
    {
        RosterWorld::SetUp();
        folder = MakeTempFolder("islands");
        Config.Logging = 1;
        TheLog.Create((folder + "/plans.log").c_str());
        TheMap.width = MapWidth;
        TheMap.height = MapHeight;
        ClearBlocks(MapWidth, MapHeight);
        for (int x = SeaFrom; x <= SeaTo; x++)
            for (int y = 0; y < MapHeight; y++)
                TheMap.Block(x, y).waterLevel = 12;
        TheMap.LabelRegions();
        Listed(1, BC_KEEP, 3, 13, 3, 3);
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TheReferenceBase.Clear();
        ClearBlocks(MapWidth, MapHeight);
        Config.Logging = 0;
        RosterWorld::TearDown();
        std::filesystem::remove_all(folder);
    }
    static CComputerAI& ai() { return Players[1].computerAI; }
    static int Region(int x, int y) { return TheMap.Block(x, y).regionId; }
    CTestBuilding* Listed(int owner, int cast, int x, int y, int w, int h)
    {
        CTestBuilding* b = Building(owner, cast, x, y, w, h);
        b->buildProgress = 100.0f;
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++)
                TheMap.Block(x + i, y + j).blocked = 1;
        Players[owner].buildingList[Players[owner].buildingCount++] = b;
        return b;
    }
    std::vector<CUnit*> Army(int cast, int count, int x, int y)
    {
        std::vector<CUnit*> units;
        for (int i = 0; i < count; i++)
            units.push_back(Spawn(cast, 1, x + i % 3, y + i / 3));
        return units;
    }
    // Destroyed as by its last hit: the ruin takes it and the pool lets it go.
    void Raze(CBuilding* b)
    {
        b->Destroy();
        buildings.erase(std::find(buildings.begin(), buildings.end(), b));
        Particles.Reset();
    }
    std::string Log() const { return ReadText(folder + "/plans.log"); }
    // World steps of 20 ms with an AI step (a planning and an execution step) every tenth; notes
    // each phase a plan passes. Stops when done() holds.
    template <typename Done> int Play(int steps, Done done)
    {
        for (int i = 0; i < steps; i++)
        {
            clock += 20;
            plat::SetTestClock(clock);
            UpdateUnitsAndBuildings(1);
            if (i % 10 == 0)
            {
                ai().battlePlans.PlanNext();
                ai().battlePlans.ExecuteNext();
                if (CBattlePlan* plan = ai().GetFirstBattlePlan())
                {
                    const bool again = !phases.empty() && phases.back() == plan->nextPhase;
                    if (plan->state == BATTLE_PLANNING && (!again || plan->nextPhase == PHASE_TRANSPORTROUTE))
                        phases.push_back(plan->nextPhase);
                }
            }
            if (done()) return i + 1;
        }
        return steps;
    }
    // The blocks the plan's route visits, from its start.
    static std::vector<std::pair<int, int>> Walk(const CBattlePlan& plan)
    {
        std::vector<std::pair<int, int>> blocks;
        int x = plan.startX, y = plan.startY;
        for (int s = 0; s < plan.routeCount; s++)
        {
            x += PathDirectionX[plan.routeDirections[s] & 7];
            y += PathDirectionY[plan.routeDirections[s] & 7];
            blocks.emplace_back(x, y);
        }
        return blocks;
    }

    std::string folder;
    std::vector<int> phases;
};

// A docks across the water: a sea plan of war galleys only; they sail to it and open fire. When it
// falls the fleet rolls on to the other docks, not to the barracks inland that it cannot reach, and
// when that falls too the plan ends with nothing left for galleys.
TEST_F(IslandPlans, GalleysSailAtADocksAcrossTheWater)
{
    CTestBuilding* docks = Listed(2, BC_DOCKS, 42, 4, 3, 3);
    CTestBuilding* otherDocks = Listed(2, BC_DOCKS, 42, 24, 3, 3);
    Listed(2, BC_BARRACKS, 54, 14, 3, 3);
    docks->health = 10.0f; // 400 hit points: siege 2, infantry 4
    const std::vector<CUnit*> knights = Army(UNIT_KNIGHT, 3, 8, 8);
    CUnit* galleyA = Spawn(UNIT_WARGALLEY, 1, 24, 20);
    CUnit* galleyB = Spawn(UNIT_WARGALLEY, 1, 30, 24);
    ai().Init(1);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(docks));
    CBattlePlan* plan = ai().GetFirstBattlePlan();

    Play(1, [] { return true; }); // analysed
    EXPECT_EQ(plan->battleType, BATTLETYPE_SEA);
    EXPECT_EQ(plan->needed[PLAN_WARSHIP], (3 * 2 + 4) / 5 + 1);
    for (int c = PLAN_INFANTRY; c < PLAN_WARSHIP; c++)
        EXPECT_EQ(plan->needed[c], 0) << c;

    Play(2000, [&] { return plan->state != BATTLE_PLANNING; });
    ASSERT_EQ(plan->state, BATTLE_ATTACK) << Log();
    EXPECT_EQ(plan->executable, 1);
    // Every phase in order; the marking ran three times: land, water, ashore by the docks.
    EXPECT_EQ(phases, (std::vector<int>{PHASE_RECRUITARMY, PHASE_MAKEBASICROUTE, PHASE_TRANSPORTROUTE,
                                        PHASE_TRANSPORTROUTE, PHASE_TRANSPORTROUTE, PHASE_BATTLEROUTE,
                                        PHASE_BATTLEORDERS, PHASE_READY}));
    // Only the galleys came; the knights stay in the pools.
    EXPECT_EQ(plan->units[PLAN_WARSHIP].count, 2);
    EXPECT_EQ(plan->GetRecruitedLandCount(), 0);
    for (CUnit* k : knights)
        EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(k));
    // The sea route leaves the home island and comes ashore by the docks.
    const std::vector<std::pair<int, int>> blocks = Walk(*plan);
    std::vector<int> crossings;
    for (int s = 0; s < plan->routeCount; s++)
        if (plan->routeValues[s] & 2u) crossings.push_back(s);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_GT(TheMap.Block(blocks[crossings[0]].first, blocks[crossings[0]].second).waterLevel, 7);
    EXPECT_EQ(Region(blocks[crossings[1]].first, blocks[crossings[1]].second), plan->targetRegion);
    EXPECT_LE(DistanceX10(blocks.back().first, blocks.back().second, plan->targetX, plan->targetY), 40);
    ASSERT_EQ(plan->orderCount, 1);
    EXPECT_EQ(plan->orders[0].type, BATTLEORDER_ATTACKBUILDING);
    EXPECT_EQ(plan->orders[0].units.count, 2);

    // Both galleys sail into range and fire their broadsides at the docks.
    const auto firingAt = [&](CBuilding* target) {
        Play(6000, [&] {
            return galleyA->animation == ANIM_ATTACK && galleyB->animation == ANIM_ATTACK &&
                   galleyA->commandBuilding == target && galleyB->commandBuilding == target;
        });
        for (CUnit* g : {galleyA, galleyB})
        {
            EXPECT_EQ(g->animation, ANIM_ATTACK);
            EXPECT_EQ(g->commandBuilding, target);
            EXPECT_EQ(g->battleFlag, 1);
            EXPECT_EQ(g->customAIData, 32) << "not sent again while it fires";
            EXPECT_TRUE(g->IsTargetInRange());
        }
    };
    firingAt(docks);
    // A galley that stopped is sent at the docks again, one retry fewer.
    galleyA->Stop();
    Play(10, [] { return false; });
    EXPECT_EQ(galleyA->command, CMD_ATTACK);
    EXPECT_EQ(galleyA->commandBuilding, docks);
    EXPECT_EQ(galleyA->customAIData, 31);

    // The docks falls with an enemy ship near: the fleet turns on the ship first.
    CUnit* enemyShip = Spawn(UNIT_TRANSPORTSHIP, 2, 34, 10);
    Raze(docks);
    Play(40, [&] { return plan->targetUnit != nullptr; });
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    EXPECT_EQ(plan->targetUnit, enemyShip);
    ASSERT_EQ(plan->orderCount, 1);
    EXPECT_EQ(plan->orders[0].type, BATTLEORDER_ATTACKUNIT);
    EXPECT_EQ(plan->orders[0].units.count, 2);
    for (CUnit* g : {galleyA, galleyB})
    {
        EXPECT_EQ(g->command, CMD_ATTACK);
        EXPECT_EQ(g->commandUnit, enemyShip);
    }
    // One that stopped is sent after the ship again: both sail the same sea.
    galleyB->Stop();
    Play(10, [] { return false; });
    EXPECT_EQ(galleyB->commandUnit, enemyShip);

    // The ship sinks: then the other docks, not the barracks inland.
    enemyShip->Kill();
    Play(40, [&] {
        CBattlePlan* p = ai().GetFirstBattlePlan();
        return !p || p->targetBuilding;
    });
    ASSERT_EQ(ai().battlePlans.count, 1);
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    EXPECT_EQ(plan->targetBuilding, otherDocks);
    firingAt(otherDocks);

    Raze(otherDocks);
    Play(40, [&] { return ai().battlePlans.count == 0; });
    // Nothing a galley can reach is left: no target, the galleys go back to the pools.
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(galleyA));
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(galleyB));
    EXPECT_EQ(galleyA->battleFlag, 0);
}

// Barracks across the water: a land plan carried by a transport ship. The route is marked over the
// water in three calls, the army boards, crosses, lands and attacks.
TEST_F(IslandPlans, ATransportShipCarriesTheArmyAcross)
{
    CTestBuilding* barracks = Listed(2, BC_BARRACKS, 54, 14, 3, 3);
    barracks->health = 10.0f;
    const std::vector<CUnit*> knights = Army(UNIT_KNIGHT, 6, 8, 8);
    auto* ship = static_cast<CUnitTransportShip*>(Spawn(UNIT_TRANSPORTSHIP, 1, 26, 4));
    ai().Init(1);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(barracks));
    CBattlePlan* plan = ai().GetFirstBattlePlan();
    barracks->health = 100.0f; // it stands while the army comes

    Play(2000, [&] { return plan->state != BATTLE_PLANNING; });
    ASSERT_EQ(plan->state, BATTLE_MOVETOTARGET) << Log();
    EXPECT_EQ(plan->battleType, BATTLETYPE_LANDTRANSPORT);
    EXPECT_EQ(plan->units[PLAN_TRANSPORTER].count, 1);
    EXPECT_EQ(plan->units[PLAN_INFANTRY].count, 6);
    // The phases in order; the route marking ran three times: land, water, land again.
    const std::vector<int> expected = {PHASE_RECRUITARMY,   PHASE_MAKEBASICROUTE, PHASE_TRANSPORTROUTE,
                                       PHASE_TRANSPORTROUTE, PHASE_TRANSPORTROUTE, PHASE_BATTLEROUTE,
                                       PHASE_BATTLEORDERS,  PHASE_READY};
    std::vector<int> seen;
    for (int p : phases)
        if (p != PHASE_RECRUITARMY || seen.empty()) seen.push_back(p);
    EXPECT_EQ(seen, expected);

    // Two crossings: the first water step and the first step back on land, on island B.
    const std::vector<std::pair<int, int>> blocks = Walk(*plan);
    std::vector<int> crossings;
    for (int s = 0; s < plan->routeCount; s++)
        if (plan->routeValues[s] & 2u) crossings.push_back(s);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_GT(TheMap.Block(blocks[crossings[0]].first, blocks[crossings[0]].second).waterLevel, 7);
    EXPECT_EQ(TheMap.Block(blocks[crossings[1]].first, blocks[crossings[1]].second).waterLevel, 0);
    EXPECT_EQ(Region(blocks[crossings[1]].first, blocks[crossings[1]].second), plan->targetRegion);
    // Walking the route from the start reaches the target.
    EXPECT_LE(DistanceX10(blocks.back().first, blocks.back().second, plan->targetX, plan->targetY), 30);
    // Waypoints: crossing, crossing, attack position in the target's island.
    std::vector<int> kinds;
    for (int w = 0; w < plan->waypointCount; w++)
        if (plan->waypoints[w].value != 1) kinds.push_back(plan->waypoints[w].value);
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 16}));
    EXPECT_EQ(Region(plan->attackX, plan->attackY), plan->targetRegion);
    // Orders: march to the coast, the ship to the crossing, boarding, the crossing, landing.
    EXPECT_EQ(plan->orderCapacity, 1 + (2 + 1) + 2);
    std::vector<int> types;
    for (int i = 0; i < plan->orderCount; i++)
        types.push_back(plan->orders[i].type);
    EXPECT_EQ(types, (std::vector<int>{BATTLEORDER_MOVETO, BATTLEORDER_MOVETOGARRISON, BATTLEORDER_GETINSHIP,
                                       BATTLEORDER_MOVETOGARRISON, BATTLEORDER_UNGARRISONSHIP}));

    // Everyone boards.
    Play(8000, [&] { return ship->cargoCount == 6; });
    ASSERT_EQ(ship->cargoCount, 6) << Log();
    for (CUnit* k : knights)
        EXPECT_EQ(k->placed, 0);
    // The ship crosses, the army lands on island B and turns on the barracks.
    Play(12000, [&] { return plan->state == BATTLE_ATTACK; });
    ASSERT_EQ(plan->state, BATTLE_ATTACK) << Log();
    EXPECT_EQ(ship->cargoCount, 0);
    for (CUnit* k : knights)
    {
        EXPECT_EQ(k->placed, 1);
        EXPECT_EQ(k->GetIslandId(), plan->targetRegion);
    }
    ASSERT_GE(plan->orderCount, 1);
    EXPECT_EQ(plan->orders[plan->orderCount - 1].type, BATTLEORDER_ATTACKBUILDING);
    Play(3000, [&] {
        for (CUnit* k : knights)
            if (DistanceX10(k->blockX, k->blockY, 55, 15) > 40) return false;
        return true;
    });
    for (CUnit* k : knights)
    {
        EXPECT_EQ(k->commandBuilding, barracks);
        EXPECT_LE(DistanceX10(k->blockX, k->blockY, 55, 15), 40);
    }

    Raze(barracks);
    Play(40, [&] { return ai().battlePlans.count == 0; });
    EXPECT_EQ(ai().battlePlans.count, 0);
    for (CUnit* k : knights)
        EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(k));
    EXPECT_TRUE(ai().roles[ROLE_TRANSPORT].Contains(ship));
}

// The ship sinks under way: its cargo goes down with it and leaves the plan, which fails and lets
// go of what is left.
TEST_F(IslandPlans, AShipSunkUnderWayTakesItsArmyDown)
{
    CTestBuilding* barracks = Listed(2, BC_BARRACKS, 54, 14, 3, 3);
    barracks->health = 10.0f;
    const std::vector<CUnit*> knights = Army(UNIT_KNIGHT, 3, 8, 8);
    auto* ship = static_cast<CUnitTransportShip*>(Spawn(UNIT_TRANSPORTSHIP, 1, 26, 4));
    CUnit* spare = Spawn(UNIT_TRANSPORTSHIP, 1, 30, 28);
    ai().Init(1);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(barracks));
    CBattlePlan* plan = ai().GetFirstBattlePlan();
    plan->recruitLimit = 1;
    Play(6000, [&] { return ship->cargoCount == 3 && ship->moving && ship->blockX > 28; });
    ASSERT_EQ(ship->cargoCount, 3);
    ASSERT_EQ(plan->state, BATTLE_MOVETOTARGET);
    const int listed = Players[1].unitCount;

    ship->Kill();
    EXPECT_EQ(Players[1].unitCount, listed - 3);
    EXPECT_EQ(plan->GetRecruitedLandCount(), 0);
    // The spare ship took the sunk one's place and its course.
    EXPECT_TRUE(plan->units[PLAN_TRANSPORTER].Contains(spare));
    EXPECT_EQ(spare->battleFlag, 1);
    Play(3000, [&] { return ai().battlePlans.count == 0; });
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_TRUE(ai().roles[ROLE_TRANSPORT].Contains(spare));
    EXPECT_EQ(spare->battleFlag, 0);
}

// Saved while the route is marked over the water and again while the ship crosses: each section
// saves again byte for byte, and the loaded plan goes on to land its army.
TEST_F(IslandPlans, ACrossingSavedOnTheWayGoesOnAfterLoading)
{
    CTestBuilding* barracks = Listed(2, BC_BARRACKS, 54, 14, 3, 3);
    barracks->health = 10.0f;
    const std::vector<CUnit*> knights = Army(UNIT_KNIGHT, 3, 8, 8);
    auto* ship = static_cast<CUnitTransportShip*>(Spawn(UNIT_TRANSPORTSHIP, 1, 26, 4));
    ai().Init(1);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(barracks));
    ai().GetFirstBattlePlan()->recruitLimit = 1;
    barracks->health = 100.0f;
    TheReferenceBase.Clear();
    for (CPlayer& player : Players)
    {
        for (int i = 0; i < player.unitCount; i++)
            TheReferenceBase.AddUnitReference(player.unitList[i]);
        for (int i = 0; i < player.buildingCount; i++)
            TheReferenceBase.AddBuildingReference(player.buildingList[i]);
    }
    const auto saveLoadSave = [&] {
        CSaveGame out;
        out.OpenForSave(nullptr);
        ai().SaveGame(&out);
        ASSERT_FALSE(out.error);
        const std::vector<unsigned char> first(out.body, out.body + out.position);
        CSaveGame in;
        in.mode = 1;
        in.size = static_cast<int>(first.size());
        in.body = new unsigned char[first.size() + 1];
        std::memcpy(in.body, first.data(), first.size());
        ASSERT_TRUE(ai().LoadGame(&in));
        ASSERT_EQ(in.position, in.size);
        CSaveGame again;
        again.OpenForSave(nullptr);
        ai().SaveGame(&again);
        EXPECT_EQ(std::vector<unsigned char>(again.body, again.body + again.position), first);
    };

    Play(2000, [&] { return ai().GetFirstBattlePlan()->extraBuffer != nullptr; });
    ASSERT_EQ(ai().GetFirstBattlePlan()->nextPhase, PHASE_TRANSPORTROUTE);
    saveLoadSave();
    EXPECT_EQ(ai().GetFirstBattlePlan()->extraSize, RouteResumeSize);

    Play(6000, [&] { return ship->cargoCount == 3 && ship->moving && ship->blockX > 28; });
    ASSERT_EQ(ship->cargoCount, 3);
    saveLoadSave();
    CBattlePlan* plan = ai().GetFirstBattlePlan();
    EXPECT_EQ(plan->state, BATTLE_MOVETOTARGET);
    EXPECT_TRUE(plan->units[PLAN_TRANSPORTER].Contains(ship));

    Play(12000, [&] { return plan->state == BATTLE_ATTACK; });
    ASSERT_EQ(plan->state, BATTLE_ATTACK);
    for (CUnit* k : knights)
        EXPECT_EQ(k->GetIslandId(), plan->targetRegion);
}

// A move order of several waypoints walks them in order and ends on the last one.
TEST_F(IslandPlans, AMoveOrderWalksItsWaypointsToTheLast)
{
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 4, 4);
    CTestBuilding* barracks = Listed(2, BC_BARRACKS, 54, 14, 3, 3);
    ai().Init(1);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(barracks));
    CBattlePlan* plan = ai().GetFirstBattlePlan();
    ASSERT_EQ(ai().GetUnitForBattle(UNIT_KNIGHT, 4, 4), knight);
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->executable = 1;
    plan->state = BATTLE_MOVETOTARGET;
    plan->AllocOrders(1);
    TBattleOrder* o = plan->AddOrder(BATTLEORDER_MOVETO, true);
    const int route[3][2] = {{16, 4}, {16, 26}, {6, 26}};
    for (const auto& w : route)
    {
        o->waypoints[o->waypointCount][0] = w[0];
        o->waypoints[o->waypointCount][1] = w[1];
        o->waypointCount++;
    }
    o->units.Add(knight);
    int reached = 0;
    Play(6000, [&] {
        if (reached < 3 && DistanceX10(knight->blockX, knight->blockY, route[reached][0], route[reached][1]) <= 10)
            reached++;
        return plan->state != BATTLE_MOVETOTARGET;
    });
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    EXPECT_LE(DistanceX10(knight->blockX, knight->blockY, 6, 26), 10);
}

// A land plan cannot cross: its route over the water is refused, and a dry route that stops on the
// home island's coast is refused the same way; the list lets the plan go and its army returns.
TEST_F(IslandPlans, ALandPlanBetweenIslandsIsRefused)
{
    const std::vector<CUnit*> knights = Army(UNIT_KNIGHT, 4, 8, 8);
    CUnit* enemy = Spawn(UNIT_WARRIOR, 2, 56, 20);
    ai().Init(1);

    // A unit target keeps the Land type: the route stays dry and ends on island A's coast.
    ASSERT_TRUE(ai().AddBattlePlanAttackUnit(enemy));
    CBattlePlan* plan = ai().GetFirstBattlePlan();
    Play(2000, [&] { return ai().battlePlans.count == 0 || plan->nextPhase == PHASE_BATTLEROUTE; });
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_NE(Log().find("#DEBUG: Sea route with land battle"), std::string::npos);
    for (CUnit* k : knights)
    {
        EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(k));
        EXPECT_EQ(k->battleFlag, 0);
    }

    // The same plan given a route over the water (as a transport army's would be) is refused at the
    // first water step.
    TheLog.Create((folder + "/plans.log").c_str());
    ASSERT_TRUE(ai().AddBattlePlanAttackUnit(enemy));
    plan = ai().GetFirstBattlePlan();
    Play(2000, [&] { return plan->nextPhase >= PHASE_MAKEBASICROUTE; });
    ASSERT_EQ(plan->nextPhase, PHASE_MAKEBASICROUTE);
    ThePathFinder.SetUnit(1, nullptr);
    int end[2];
    const int n = ThePathFinder.SmartAI_FindPath(plan->startX, plan->startY, plan->targetX, plan->targetY, 2, 1, 1,
                                                 4, 1, 800, TPathDirections(plan->routeDirections, MaxRouteSteps), end);
    ASSERT_GT(n, 0);
    std::reverse(plan->routeDirections, plan->routeDirections + n);
    plan->routeCount = n;
    plan->nextPhase = PHASE_TRANSPORTROUTE;
    ai().battlePlans.PlanNext();
    EXPECT_EQ(plan->nextPhase, PHASE_ERROR);
    EXPECT_EQ(plan->extraBuffer, nullptr);
    ai().battlePlans.PlanNext();
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_NE(Log().find("#DEBUG: Sea route with land battle"), std::string::npos);
}
} // namespace
