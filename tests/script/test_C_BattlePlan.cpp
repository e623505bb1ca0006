// Battle plans: needs and balancing, membership, the analysis of a target, planning with nothing to
// recruit, a target that dies, and saved plans.
#include "tests/units/UnitWorld.h"

#include "script/C_ComputerAI.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The fixture plans for player 1's computer AI with logging off. It clears the reference base
// before and after each test so saved references cannot carry over. TearDown deletes every
// player's plans before UnitWorld tears down the units they point at.
class BattlePlanTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Config.Logging = 0;
        ai().Init(1);
        TheReferenceBase.Clear();
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TheReferenceBase.Clear();
        UnitWorld::TearDown();
    }
    static CComputerAI& ai() { return Players[1].computerAI; }
    // NewPlan adds a plan to player 1's list and copies four limits in the order infantry,
    // archers, cavalry, siege. Each defaults to 100, high enough not to cap the needs in these
    // tests.
    CBattlePlan* NewPlan(int infantry = 100, int archers = 100, int cavalry = 100, int siege = 100)
    {
        CBattlePlan* plan = ai().battlePlans.Add(1, 5);
        const int limits[4] = {infantry, archers, cavalry, siege};
        std::memcpy(plan->limits, limits, sizeof(limits));
        return plan;
    }
    // Listed finishes the building and appends it to its owner's building list, so code that walks
    // the lists finds it.
    CTestBuilding* Listed(int owner, int cast, int x, int y, int w = 1, int h = 1)
    {
        CTestBuilding* b = Building(owner, cast, x, y, w, h);
        b->buildProgress = 100.0f;
        Players[owner].buildingList[Players[owner].buildingCount++] = b;
        return b;
    }
};

TEST_F(BattlePlanTest, NeedsFromHitPointsDefendersAndLimits)
{
    // The castle is 2×2, placed at 10,10, and owned by player 2.
    CTestBuilding* castle = Listed(2, 1, 10, 10, 2, 2);
    castle->health = 25.0f; // 1,000 of 4,000 hit points
    CBattlePlan* plan = NewPlan();
    ASSERT_TRUE(plan->SetTargetBuilding(castle));
    // These needs come from the remaining hit points: siege 4 and infantry 8. The target's x is 11
    // for this 2-wide building at x 10, and its range is 6.
    EXPECT_EQ(plan->needed[PLAN_SIEGE], 4);
    EXPECT_EQ(plan->needed[PLAN_INFANTRY], 8);
    EXPECT_EQ(plan->targetPlayer, 2);
    EXPECT_EQ(plan->targetRange, 6);
    EXPECT_EQ(plan->targetX, 11);

    // Limits 10/10/5/2 against needs 4/0/3/4.
    const int32_t limits[4] = {10, 10, 5, 2};
    const int32_t needs[7] = {4, 0, 3, 4, 0, 0, 0};
    std::memcpy(plan->limits, limits, sizeof(limits));
    std::memcpy(plan->needed, needs, sizeof(needs));
    // Against limits 10/10/5/2, siege drops from 4 to its limit of 2 and cavalry rises from 3 to
    // its limit of 5. Infantry goes from 4 to 5, and archers stay at 0.
    plan->BalanceNeeds();
    EXPECT_EQ(plan->needed[PLAN_SIEGE], 2);
    EXPECT_EQ(plan->needed[PLAN_CAVALRY], 5);
    EXPECT_EQ(plan->needed[PLAN_INFANTRY], 5);
    EXPECT_EQ(plan->needed[PLAN_ARCHER], 0);

    // One defender of each cast next to an area target.
    struct Row
    {
        int cast, infantry, archers, cavalry;
    };
    // Each row puts one player-3 defender of that cast at 20,20, with the area target next to it
    // at 21,20. Workers and priests add no need, while hero cavalry raises the most.
    for (const Row& r : {Row{UNIT_WARRIOR, 0, 1, 1}, Row{UNIT_KNIGHT, 0, 1, 1}, Row{UNIT_ARCHER, 1, 0, 0},
                         Row{UNIT_CATAPULT, 1, 0, 0}, Row{UNIT_DEMOLISHMAN, 0, 1, 0}, Row{UNIT_GIANT, 1, 1, 1},
                         Row{UNIT_KING, 1, 1, 0}, Row{UNIT_HEROCAVALRY, 1, 2, 2}, Row{UNIT_WORKER, 0, 0, 0},
                         Row{UNIT_PRIEST, 0, 0, 0}})
    {
        CUnit* u = Spawn(r.cast, 3, 20, 20);
        ASSERT_NE(u, nullptr) << r.cast;
        plan->SetTargetArea(3, 21, 20, 3);
        EXPECT_EQ(plan->needed[PLAN_INFANTRY], r.infantry) << r.cast;
        EXPECT_EQ(plan->needed[PLAN_ARCHER], r.archers) << r.cast;
        EXPECT_EQ(plan->needed[PLAN_CAVALRY], r.cavalry) << r.cast;
        // Taking the defender off the map means the next row's analysis sees only its own
        // defender.
        u->SetOnMap(false);
    }
}

// The knight sits in two unit lists and in one order. RemoveUnit takes it out of all three and
// clears battleFlag and customAIData. It is added to the military role only once, so the count is
// 1.
TEST_F(BattlePlanTest, AUnitInTwoListsLeavesBothAndReturnsOnce)
{
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 5, 5);
    CBattlePlan* plan = NewPlan();
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->units[PLAN_CAVALRY].Add(knight);
    plan->AllocOrders(1);
    plan->AddOrder(BATTLEORDER_MOVETO, true)->units.Add(knight);
    knight->battleFlag = 1;
    knight->customAIData = 32;
    plan->RemoveUnit(knight);
    EXPECT_EQ(plan->GetRecruitedCount(), 0);
    EXPECT_EQ(plan->orders[0].units.count, 0);
    EXPECT_EQ(knight->battleFlag, 0);
    EXPECT_EQ(knight->customAIData, 0);
    EXPECT_EQ(ai().roles[ROLE_MILITARY].count, 1);
}

// A unit whose paths keep failing leaves the plan when its retries run out, and returns to the pools.
TEST_F(BattlePlanTest, AUnitOutOfRetriesReturnsToThePools)
{
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 5, 5);
    // The AI is initialised again after the spawn, so GetUnitForBattle can find the knight.
    ai().Init(1);
    CBattlePlan* plan = NewPlan();
    ASSERT_EQ(ai().GetUnitForBattle(UNIT_KNIGHT, 5, 5), knight);
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->AllocOrders(1);
    plan->AddOrder(BATTLEORDER_MOVETO, true)->units.Add(knight);
    knight->battleFlag = 1;
    // With customAIData at 2, the first failed path keeps the knight in the plan and the second
    // removes it from the plan and its order.
    knight->customAIData = 2;
    ai().OnUnitPathFailed(knight);
    EXPECT_TRUE(plan->HasUnit(knight));
    EXPECT_EQ(knight->battleFlag, 1);
    ai().OnUnitPathFailed(knight);
    EXPECT_FALSE(plan->HasUnit(knight));
    EXPECT_EQ(plan->orders[0].units.count, 0);
    EXPECT_EQ(knight->battleFlag, 0);
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(knight));
}

// Region 1 covers y 20 and below, and the keep of cast 11 at 2,2 sits on region 0. A cast-2 target
// on the home region is a land battle. Cast 13 on region 1 is fought at sea, and cast 2 on region
// 1 is land with transport.
TEST_F(BattlePlanTest, AnalysisChoosesTheWayByRegionAndKind)
{
    // Home island 0 (keep at 2, 2), island 1 below y 20.
    for (int x = 0; x < Size; x++)
        for (int y = 20; y < Size; y++)
            TheMap.Block(x, y).regionId = 1;
    Listed(1, 11, 2, 2, 3, 3);
    ai().Init(1);
    struct Case
    {
        int cast, x, y, type;
    };
    for (const Case& c : {Case{2, 10, 10, BATTLETYPE_LAND}, Case{13, 10, 26, BATTLETYPE_SEA},
                          Case{2, 10, 26, BATTLETYPE_LANDTRANSPORT}})
    {
        CTestBuilding* b = Listed(2, c.cast, c.x, c.y, 2, 2);
        CBattlePlan* plan = NewPlan();
        plan->SetTargetBuilding(b);
        const int32_t needs[7] = {17, 3, 2, 1, 0, 0, 0};
        std::memcpy(plan->needed, needs, sizeof(needs));
        plan->Plan();
        EXPECT_EQ(plan->battleType, c.type) << c.cast;
        EXPECT_EQ(plan->nextPhase, PHASE_RECRUITARMY);
        if (c.type == BATTLETYPE_SEA)
        {
            // For the needs 17/3/2/1, this is (3·1 + 2·2 + 3 + 17) / 5 + 1 = 27 / 5 + 1 = 6
            // warships.
            EXPECT_EQ(plan->needed[PLAN_WARSHIP], (3 * 1 + 2 * 2 + 3 + 17) / 5 + 1);
            EXPECT_EQ(plan->needed[PLAN_INFANTRY], 0);
        }
        EXPECT_EQ(plan->needed[PLAN_TRANSPORTER], c.type == BATTLETYPE_LANDTRANSPORT ? 2 : 0);
        // The plan is removed so that each case starts with a single plan.
        ai().battlePlans.Remove(plan);
    }
}

// With recruitLimit 1, the first PlanNext analyses the target. The second finds nobody to recruit
// and uses up the limit, moving to PHASE_MISSINGUNITS. The third removes the plan.
TEST_F(BattlePlanTest, NothingToRecruitEndsThePlan)
{
    CTestBuilding* b = Listed(2, 2, 10, 10);
    ASSERT_TRUE(ai().AddBattlePlanAttackBuilding(b));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    plan->recruitLimit = 1;
    ai().battlePlans.PlanNext(); // analyse
    ai().battlePlans.PlanNext(); // recruit: nothing, limit spent
    EXPECT_EQ(plan->nextPhase, PHASE_MISSINGUNITS);
    ai().battlePlans.PlanNext();
    EXPECT_EQ(ai().battlePlans.count, 0);

    // With nothing in planning, PlanNext changes nothing.
    ai().battlePlans.PlanNext();
    EXPECT_EQ(ai().battlePlans.count, 0);
}

// Killing the target clears the plan's targetUnit at once. The next ExecuteNext completes the plan
// and removes it, returning the knight to the military role.
TEST_F(BattlePlanTest, ATargetUnitThatDiesCompletesThePlan)
{
    CUnit* enemy = Spawn(UNIT_WARRIOR, 2, 20, 20);
    CUnit* knight = Spawn(UNIT_KNIGHT, 1, 5, 5);
    ASSERT_TRUE(ai().AddBattlePlanAttackUnit(enemy));
    CBattlePlan* plan = ai().battlePlans.plans[0];
    plan->units[PLAN_INFANTRY].Add(knight);
    plan->executable = 1;
    plan->state = BATTLE_MOVETOTARGET;
    plan->AllocOrders(1);
    plan->AddOrder(BATTLEORDER_MOVETO, true)->units.Add(knight);
    enemy->Kill();
    EXPECT_EQ(plan->targetUnit, nullptr);
    ai().battlePlans.ExecuteNext();
    // Complete; the follow-up finds nothing and the plan is gone, its knight back in the pools.
    EXPECT_EQ(ai().battlePlans.count, 0);
    EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(knight));
}

// A target lost while the plan is still being made ends the plan: its army returns to the pools and
// the freed places take new plans.
TEST_F(BattlePlanTest, ATargetLostInPlanningEndsThePlan)
{
    for (bool building : {true, false})
    {
        // max 2 lets both plans in this loop be added; the third is refused as full.
        ai().battlePlans.max = 2;
        std::vector<CUnit*> knights;
        for (int i = 0; i < 2; i++)
        {
            CTestBuilding* b = Listed(2, 2, 10 + 3 * i, 10);
            CUnit* enemy = Spawn(UNIT_WARRIOR, 2, 20 + i, 20);
            ASSERT_TRUE(building ? ai().AddBattlePlanAttackBuilding(b) : ai().AddBattlePlanAttackUnit(enemy));
            CBattlePlan* plan = ai().battlePlans.plans[i];
            CUnit* knight = Spawn(UNIT_KNIGHT, 1, 5 + i, 5);
            plan->units[PLAN_INFANTRY].Add(knight);
            knight->battleFlag = 1;
            knights.push_back(knight);
            plan->nextPhase = PHASE_RECRUITARMY;
            // A building target is lost through RemoveFromBattlePlans; a unit target is lost
            // through Kill.
            if (building)
                ai().RemoveFromBattlePlans(b, nullptr);
            else
                enemy->Kill();
        }
        ASSERT_EQ(ai().battlePlans.count, 2);
        EXPECT_FALSE(ai().AddBattlePlanAttackBuilding(Listed(2, 2, 25, 25))); // full
        // Two PlanNext calls end both plans, clearing each knight's battleFlag and returning it to
        // the military role.
        ai().battlePlans.PlanNext();
        ai().battlePlans.PlanNext();
        EXPECT_EQ(ai().battlePlans.count, 0) << building;
        for (CUnit* knight : knights)
        {
            EXPECT_EQ(knight->battleFlag, 0) << building;
            EXPECT_TRUE(ai().roles[ROLE_MILITARY].Contains(knight)) << building;
        }
        EXPECT_TRUE(ai().AddBattlePlanAttackBuilding(Listed(2, 2, 28, 28))) << building;
        // Leftover plans are deleted before the next pass of the loop.
        ai().DeleteBattlePlans();
    }
}

// A script that resigns when a battle ends deletes every plan while the ending plan is still on the
// stack: the plan must outlive the event, and the player ends defeated with no plans.
TEST_F(BattlePlanTest, AResigningBattleEventLeavesNoPlanInUse)
{
    const std::string folder = MakeTempFolder("battleresign");
    struct Case
    {
        const char* event;
        bool killTarget;
    };
    // In the victory case the target is killed first; in the defeat case it stays alive. Both run
    // ExecuteNext in BATTLE_ATTACK, so the event's resign deletes the plans while one is still
    // executing.
    for (const Case& c : {Case{"~BATTLE_VICTORY !2", true}, Case{"~BATTLE_DEFEAT !2", false}})
    {
        Players[1].kind = PLAYER_COMPUTER;
        CScript& script = Players[1].script;
        script.Init(1);
        WriteText(folder + "/resign.ai", std::string("#EVENT (") + c.event + ") { #RESIGN \"x\" }\r\n");
        ASSERT_TRUE(script.Compile((folder + "/resign.ai").c_str())) << script.resultText.c_str();
        CUnit* enemy = Spawn(UNIT_WARRIOR, 2, 20, 20);
        CUnit* knight = Spawn(UNIT_KNIGHT, 1, 5, 5);
        ASSERT_TRUE(ai().AddBattlePlanAttackUnit(enemy));
        CBattlePlan* plan = ai().battlePlans.plans[0];
        plan->units[PLAN_INFANTRY].Add(knight);
        plan->executable = 1;
        plan->state = BATTLE_ATTACK;
        if (c.killTarget) enemy->Kill();
        ai().battlePlans.ExecuteNext();
        EXPECT_EQ(Players[1].kind, PLAYER_DEFEATED) << c.event;
        EXPECT_EQ(ai().battlePlans.count, 0) << c.event;
        // The script is reset so the next case compiles from a clean state.
        script.Reset();
    }
}

// The plan saves into a 64 KiB buffer in mode 0. The load reads exactly save.position bytes in
// mode 1, and the route data and extra buffer travel with it.
TEST_F(BattlePlanTest, ADestroyedTargetSavedAsMinusOneLoadsInvalid)
{
    CTestBuilding* b = Listed(2, 2, 10, 10);
    CBattlePlan* plan = NewPlan();
    plan->SetTargetBuilding(b);
    plan->routeCount = 3;
    plan->routeDirections[1] = 5;
    plan->routeValues[2] = 8;
    // extraBuffer holds RouteResumeSize zeroed bytes, and extraSize tells the save how many to
    // write.
    plan->extraBuffer = new uint8_t[RouteResumeSize]();
    plan->extraSize = RouteResumeSize;
    CSaveGame save;
    save.mode = 0;
    save.size = 1 << 16;
    save.body = new unsigned char[save.size];
    plan->SaveGame(&save); // the building is not in the reference base: -1
    CSaveGame load;
    load.mode = 1;
    load.size = save.position;
    load.body = new unsigned char[save.position];
    std::memcpy(load.body, save.body, save.position);
    CBattlePlan back(1, 0);
    ASSERT_TRUE(back.LoadGame(&load));
    // The load ends exactly where the save stopped, so the two agree on the layout.
    EXPECT_EQ(load.position, load.size);
    EXPECT_EQ(back.targetBuilding, nullptr);
    EXPECT_EQ(back.routeDirections[1], 5);
    EXPECT_EQ(back.routeValues[2], 8u);
    // With no target building after the load, Plan sets the state to BATTLE_INVALIDTARGET.
    back.Plan();
    EXPECT_EQ(back.state, BATTLE_INVALIDTARGET);
}
} // namespace
