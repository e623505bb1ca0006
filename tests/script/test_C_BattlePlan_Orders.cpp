// Battle plans carrying out their orders on a small open map: a land route over water is refused,
// a move order re-sends stragglers and completes when nobody is busy, an attack on a building or an
// area completes when its targets fall, and a winning plan rolls on until nothing is left.
#include "tests/units/UnitWorld.h"

#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "units/C_Unit_Ship.h"
#include "world/C_PathFinder.h"
#include "world/C_ReferenceBase.h"

#include <cstring>

namespace
{
class BattleOrderTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Config.Logging = 0;
        ai().Init(1);
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        UnitWorld::TearDown();
    }
    static CComputerAI& ai() { return Players[1].computerAI; }
    CTestBuilding* Listed(int owner, int cast, int x, int y, int w = 1, int h = 1)
    {
        CTestBuilding* b = Building(owner, cast, x, y, w, h);
        b->buildProgress = 100.0f;
        Players[owner].buildingList[Players[owner].buildingCount++] = b;
        return b;
    }
    // A running plan against the building with one order of the kind, already started.
    CBattlePlan* Running(CBuilding* target, int kind, CUnit* soldier)
    {
        EXPECT_TRUE(ai().AddBattlePlanAttackBuilding(target));
        CBattlePlan* plan = ai().battlePlans.plans[ai().battlePlans.count - 1];
        plan->units[PLAN_INFANTRY].Add(soldier);
        plan->executable = 1;
        plan->state = BATTLE_ATTACK;
        plan->AllocOrders(1);
        TBattleOrder* o = plan->AddOrder(kind, true);
        o->state = ORDERSTATE_STARTED;
        o->fatal = 1;
        o->building = target;
        o->units.Add(soldier);
        return plan;
    }
    static int Direction(int dx, int dy)
    {
        for (int d = 0; d < 8; d++)
            if (PathDirectionX[d] == dx && PathDirectionY[d] == dy) return d;
        return -1;
    }
};

TEST_F(BattleOrderTest, ALandRouteOverWaterIsAPlanningError)
{
    CTestBuilding* b = Listed(2, 2, 24, 5);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(b));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    for (int y = 0; y < Size; y++)
        TheMap.Block(12, y).waterLevel = 20;
    plan->battleType = BATTLETYPE_LAND;
    plan->startX = 2;
    plan->startY = 5;
    const int east = Direction(1, 0);
    ASSERT_GE(east, 0);
    plan->routeCount = 20;
    for (int s = 0; s < plan->routeCount; s++)
        plan->routeDirections[s] = static_cast<uint8_t>(east);
    plan->nextPhase = PHASE_TRANSPORTROUTE;
    plan->Plan();
    EXPECT_EQ(plan->nextPhase, PHASE_ERROR);
    // The planning step after marks it a planning error, and the list lets it go.
    ai().battlePlans.PlanNext();
    ai().battlePlans.PlanNext();
    EXPECT_EQ(ai().battlePlans.count, 0);

    // The same route on dry land gets its rally point (flag 8) and goes on to the waypoints.
    for (int y = 0; y < Size; y++)
        TheMap.Block(12, y).waterLevel = 0;
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(b));
    plan = ai().battlePlans.plans[0];
    plan->battleType = BATTLETYPE_LAND;
    plan->startX = 2;
    plan->startY = 5;
    plan->routeCount = 20;
    for (int s = 0; s < plan->routeCount; s++)
        plan->routeDirections[s] = static_cast<uint8_t>(east);
    plan->nextPhase = PHASE_TRANSPORTROUTE;
    plan->Plan();
    EXPECT_EQ(plan->nextPhase, PHASE_BATTLEROUTE);
    EXPECT_EQ(plan->routeValues[0] & 8u, 8u); // already within 32 blocks of the target
}

TEST_F(BattleOrderTest, AMoveOrderResendsStragglersAndCompletesWhenNobodyIsBusy)
{
    CTestBuilding* b = Listed(2, 2, 28, 28);
    CUnit* far = Spawn(UNIT_KNIGHT, 1, 2, 2);
    CUnit* near = Spawn(UNIT_KNIGHT, 1, 18, 20);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(b));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    plan->units[PLAN_INFANTRY].Add(far);
    plan->units[PLAN_INFANTRY].Add(near);
    plan->executable = 1;
    plan->state = BATTLE_MOVETOTARGET;
    plan->AllocOrders(1);
    TBattleOrder* o = plan->AddOrder(BATTLEORDER_MOVETO, true);
    o->waypoints[0][0] = o->waypoints[0][1] = 20;
    o->waypointCount = 1;
    o->units.Add(far);
    o->units.Add(near);

    plan->Update(); // started: both walk, marked for the battle
    EXPECT_EQ(o->state, ORDERSTATE_STARTED);
    EXPECT_EQ(far->command, CMD_MOVETO);
    EXPECT_EQ(far->customAIData, 32);
    EXPECT_EQ(far->battleFlag, 1);

    plan->Update(); // still walking: busy
    EXPECT_EQ(o->state, ORDERSTATE_STARTED);

    // Both stop: the one 18 blocks off is sent again, the near one stays; nobody is busy.
    far->Stop();
    near->Stop();
    plan->Update();
    EXPECT_EQ(far->command, CMD_MOVETO);
    EXPECT_EQ(far->commandBlock[0], 20);
    EXPECT_EQ(near->command, CMD_NONE);
    // The move is over: the plan turned to its attack orders.
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    ASSERT_GE(plan->orderCount, 1);
    EXPECT_EQ(plan->orders[plan->orderCount - 1].type, BATTLEORDER_ATTACKBUILDING);
}

TEST_F(BattleOrderTest, AWinningPlanRollsOnUntilNoBuildingStands)
{
    CTestBuilding* first = Listed(2, 2, 20, 20);
    CTestBuilding* second = Listed(2, 5, 26, 26);
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 18, 18);
    CBattlePlan* plan = Running(first, BATTLEORDER_ATTACKBUILDING, knight);

    plan->Update(); // the building stands: the knight is sent at it again
    EXPECT_EQ(plan->orders[0].state, ORDERSTATE_STARTED);
    EXPECT_EQ(knight->commandBuilding, first);

    first->health = 0.0f; // no hit points left
    const uint32_t random = GetRandomState();
    plan->Update();
    EXPECT_EQ(GetRandomState(), random) << "the follow-up's search draws no random numbers";
    // Complete; the follow-up takes the next building and the plan stays in Attack.
    ASSERT_EQ(ai().battlePlans.count, 1);
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    EXPECT_EQ(plan->targetBuilding, second);
    EXPECT_EQ(knight->commandBuilding, second);

    second->health = 0.0f;
    plan->Update();
    // Nothing left: no target, the plan is gone and the knight back in the pools.
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(knight));
    EXPECT_EQ(knight->battleFlag, 0);
}

TEST_F(BattleOrderTest, AnAreaOrderCompletesWhenBothTargetsAreGone)
{
    CTestBuilding* hut = Listed(2, 5, 20, 20);
    CUnit* guard = Spawn(UNIT_WARRIOR, 2, 22, 20);
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 15, 20);
    ASSERT_TRUE(ai().AddBattlePlanAttackArea(21, 20, 4, -1));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->executable = 1;
    plan->state = BATTLE_ATTACK;
    plan->AllocOrders(1);
    TBattleOrder* o = plan->AddOrder(BATTLEORDER_ATTACKAREA, true);
    o->units.Add(knight);
    plan->targetUnit = guard; // what the area holds
    plan->targetBuilding = hut;

    plan->Update(); // started: the knight goes for the unit first
    EXPECT_EQ(o->state, ORDERSTATE_STARTED);
    EXPECT_EQ(o->unit, guard);
    EXPECT_EQ(o->building, hut);
    EXPECT_EQ(knight->commandUnit, guard);

    guard->energy = 0.0f; // the unit falls: the idle knight turns on the building
    knight->Stop();
    plan->Update();
    EXPECT_EQ(o->state, ORDERSTATE_STARTED);
    EXPECT_EQ(knight->commandBuilding, hut);

    // Both gone: the order completes, the plan with it, and nothing else stands: it is let go.
    hut->health = 0.0f;
    plan->Update();
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(knight));
}
// The crossing orders one after the other: the ship's move waits for the march, boarding waits until
// everyone is aboard (a unit that stopped short is called again), landing until the ship is empty.
TEST_F(BattleOrderTest, TheCrossingWaitsForTheMarchTheBoardingAndTheLanding)
{
    for (int x = 12; x < Size; x++)
        for (int y = 0; y < Size; y++)
            TheMap.Block(x, y).waterLevel = 20;
    CTestBuilding* b = Listed(2, 2, 2, 28);
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 2, 10);
    auto* ship = static_cast<CUnitTransportShip*>(Spawn(UNIT_TRANSPORTSHIP, 1, 12, 10));
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(b));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->units[PLAN_TRANSPORTER].Add(ship);
    plan->executable = 1;
    plan->state = BATTLE_MOVETOTARGET;
    plan->AllocOrders(4);
    auto order = [&](int type, bool wait, CUnit* member, int x, int y) {
        TBattleOrder* o = plan->AddOrder(type, wait);
        o->waypoints[0][0] = x;
        o->waypoints[0][1] = y;
        o->waypointCount = 1;
        o->units.Add(member);
        return o;
    };
    TBattleOrder* march = order(BATTLEORDER_MOVETO, false, knight, 11, 10);
    TBattleOrder* sail = order(BATTLEORDER_MOVETOGARRISON, true, ship, 12, 10);
    TBattleOrder* board = order(BATTLEORDER_GETINSHIP, true, knight, 12, 10);
    board->unit = ship;
    TBattleOrder* land = order(BATTLEORDER_UNGARRISONSHIP, true, ship, 12, 10);
    land->fatal = 1;

    plan->Update(); // the march starts
    plan->Update(); // the ship sets sail
    EXPECT_EQ(sail->state, ORDERSTATE_STARTED);
    ship->Stop(); // at the coast
    plan->Update();
    EXPECT_EQ(sail->state, ORDERSTATE_COMPLETED);
    EXPECT_EQ(board->state, ORDERSTATE_NOTSTARTED) << "the knight still marches";
    plan->Update();
    EXPECT_EQ(board->state, ORDERSTATE_NOTSTARTED);

    knight->Stop(); // arrived
    plan->Update();
    EXPECT_EQ(march->state, ORDERSTATE_COMPLETED);
    EXPECT_EQ(board->state, ORDERSTATE_STARTED);
    EXPECT_EQ(knight->command, CMD_GARRISONSHIP);
    EXPECT_EQ(knight->commandUnit, ship);
    plan->Update();
    EXPECT_EQ(board->state, ORDERSTATE_STARTED) << "not aboard yet";
    knight->Stop(); // gave up on the way: called again, one retry fewer
    plan->Update();
    EXPECT_EQ(knight->command, CMD_GARRISONSHIP);
    EXPECT_EQ(knight->customAIData, 31);
    ASSERT_TRUE(knight->EnterBuilding(ship));
    plan->Update();
    EXPECT_EQ(board->state, ORDERSTATE_COMPLETED);

    plan->Update(); // landing: the ship looks for a coast
    EXPECT_EQ(land->state, ORDERSTATE_STARTED);
    EXPECT_EQ(ship->command, CMD_FINDUNGARRISONCOAST);
    plan->Update();
    EXPECT_EQ(land->state, ORDERSTATE_STARTED) << "still loaded";
    EXPECT_EQ(plan->state, BATTLE_MOVETOTARGET);
    ship->UnloadAll();
    ASSERT_EQ(ship->cargoCount, 0);
    plan->Update();
    // Everyone is ashore: the crossing orders are done and the attack orders made.
    EXPECT_EQ(plan->state, BATTLE_ATTACK);
    EXPECT_EQ(knight->placed, 1);
}
} // namespace
