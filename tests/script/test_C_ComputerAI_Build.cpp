// The computer player's construction, storage places, research queues and answers to attacks.
#include "tests/units/UnitWorld.h"

#include "script/C_ComputerAI.h"
#include "script/C_ComputerAI_Services.h"
#include "world/C_PathFinder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class AIBuildTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        CPlayer& me = Players[1];
        for (auto& a : me.buildingAllowed)
            a = 1;
        for (CTechnology& t : me.technologies)
            t.progress = 100.0f;
        me.buildingsByType[11] = 1;
        me.wood = me.stone = me.gold = 5000;
        ai().Init(1);
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        std::vector<CBuilding*> placed;
        for (int x = 0; x < Size; x++)
            for (int y = 0; y < Size; y++)
            {
                CBuilding* b = TheMap.Block(x, y).building;
                if (b && std::find(buildings.begin(), buildings.end(), b) == buildings.end() &&
                    std::find(placed.begin(), placed.end(), b) == placed.end())
                    placed.push_back(b);
            }
        for (CPlayer& p : Players)
            p.buildingCount = 0;
        UnitWorld::TearDown();
        for (CBuilding* b : placed)
            delete b;
    }
    static CComputerAI& ai() { return Players[1].computerAI; }
};

TEST_F(AIBuildTest, BuildingNeedsAWorkerAPlaceAndMoney)
{
    CPlayer& me = Players[1];
    // No worker: nothing paid, nothing made.
    EXPECT_FALSE(ai().BuildBuilding(10, 10, 5));
    EXPECT_EQ(me.wood, 5000);
    EXPECT_EQ(ai().constructions.count, 0);
    // Types the computer player never builds.
    for (int type : {0, 10, 14, 18, 19, -1})
        EXPECT_FALSE(ai().BuildBuilding(10, 10, type)) << type;

    CUnit* worker = Spawn(UNIT_WORKER, 1, 8, 8);
    ai().AddUnit(worker);
    // No money: false, the map unchanged.
    me.wood = me.stone = me.gold = 0;
    EXPECT_FALSE(ai().BuildBuilding(10, 10, 2));
    for (int x = 0; x < Size; x++)
        for (int y = 0; y < Size; y++)
            EXPECT_EQ(TheMap.Block(x, y).building, nullptr);

    // Success: paid once, listed, the worker on its way to build it.
    me.wood = me.stone = me.gold = 5000;
    const TCostTriple cost = ai().buildingCosts[2];
    EXPECT_TRUE(ai().BuildBuilding(10, 10, 2));
    EXPECT_EQ(me.wood, 5000 - cost.wood);
    EXPECT_EQ(me.gold, 5000 - cost.gold);
    ASSERT_EQ(ai().constructions.count, 1);
    CBuilding* site = ai().constructions.entries[0];
    EXPECT_EQ(TheMap.Block(site->x, site->y).building, site);
    EXPECT_EQ(worker->command, CMD_BUILD);
    EXPECT_TRUE(ai().roles[ROLE_BUILDER].Contains(worker));
}

TEST_F(AIBuildTest, NoPlaceBlocksTheTypeForTwentySeconds)
{
    CPlayer& me = Players[1];
    ai().AddUnit(Spawn(UNIT_WORKER, 1, 8, 8));
    // Every block is blocked.
    for (int x = 0; x < Size; x++)
        for (int y = 0; y < Size; y++)
            TheMap.Block(x, y).blocked = 1;
    plat::SetTestClock(40000);
    EXPECT_FALSE(ai().BuildBuilding(10, 10, 2));
    EXPECT_EQ(me.wood, 5000);
    ai().requestFlags[REQUEST_BUILD] = 1;
    plat::SetTestClock(59999);
    EXPECT_FALSE(ai().CanAffordBuilding(2));
    plat::SetTestClock(60000);
    EXPECT_TRUE(ai().CanAffordBuilding(2));
}

TEST_F(AIBuildTest, StoragePlaceFollowsTheDistance)
{
    CUnit* worker = Spawn(UNIT_WORKER, 1, 10, 10);
    Building(1, 7, 15, 10); // a warehouse 5 blocks off
    ai().strategicNumbers[20] = 10;
    ai().NoteStoragePlace(worker, 12);
    EXPECT_FALSE(ai().FindStoragePlace());
    ai().strategicNumbers[20] = 3;
    ai().NoteStoragePlace(worker, 3); // not farther than 3
    EXPECT_FALSE(ai().FindStoragePlace());
    ai().NoteStoragePlace(worker, 12);
    EXPECT_TRUE(ai().FindStoragePlace());
    EXPECT_EQ(ai().storagePlace[0], 10);
    EXPECT_EQ(ai().storagePlace[1], 10);
}

TEST_F(AIBuildTest, WhoTurnsOnAnAttacker)
{
    struct Case
    {
        int attacker, victim;
        bool turns;
    };
    // (War galleys take no orders until their class lands: only the attacker side is tabled.)
    for (const Case& c : {Case{UNIT_WARRIOR, UNIT_WARRIOR, true}, Case{UNIT_WARGALLEY, UNIT_WARRIOR, false},
                          Case{UNIT_TOWERARCHER, UNIT_WARRIOR, false}, Case{UNIT_ARCHER, UNIT_KNIGHT, true},
                          Case{UNIT_WARGALLEY, UNIT_ARCHER, false}, Case{UNIT_TOWERARCHER, UNIT_ARCHER, false}})
    {
        CUnit* victim = Spawn(c.victim, 1, 10, 10);
        CUnit* attacker = Spawn(c.attacker, 2, 12, 10);
        ai().OnBeingAttacked(victim, nullptr, attacker);
        EXPECT_EQ(victim->command == CMD_ATTACK && victim->commandUnit == attacker, c.turns)
            << c.attacker << " on " << c.victim;
        victim->SetOnMap(false);
        attacker->SetOnMap(false);
    }
}

TEST_F(AIBuildTest, GuardsAnswerByDistanceUntilTheNeedIsMet)
{
    CUnit* enemy = Spawn(UNIT_KNIGHT, 2, 10, 10);
    int base = 0, bonus = 0;
    const int threat = enemy->GetAttack(&base, &bonus);
    ASSERT_GT(threat, 0);
    CUnit* near = Spawn(UNIT_KNIGHT, 1, 15, 10);
    CUnit* middle = Spawn(UNIT_KNIGHT, 1, 10, 25);
    CUnit* far = Spawn(UNIT_KNIGHT, 1, 31, 26); // 21 blocks and more
    for (CUnit* g : {far, middle, near})
        ai().roles[ROLE_GUARD].Add(g);
    ai().CallDefenders(10, 10, 3, nullptr, 1.0f);
    // The nearest alone meets the need of one knight.
    EXPECT_TRUE(ai().roles[ROLE_DEFENDER].Contains(near));
    EXPECT_EQ(ai().roles[ROLE_DEFENDER].count, 1);
    EXPECT_EQ(near->command, CMD_MOVETO);
    // A weight of 2.5 wants the next one within 20 blocks too, never the one 21 away.
    ai().roles[ROLE_DEFENDER].Clear();
    ai().CallDefenders(10, 10, 3, nullptr, 2.5f);
    EXPECT_TRUE(ai().roles[ROLE_DEFENDER].Contains(middle));
    EXPECT_FALSE(ai().roles[ROLE_DEFENDER].Contains(far));
}

TEST_F(AIBuildTest, ResearchedTechnologiesLeaveEveryQueue)
{
    ASSERT_EQ(ai().researchQueues[8].count, 5);
    Players[1].ApplyTechnologyEffect(54);
    EXPECT_EQ(ai().researchQueues[8].count, 4);
    EXPECT_EQ(ai().researchQueues[5].count, 9);
    for (int g = 0; g < ResearchGroupCount; g++)
        for (int i = 0; i < ai().researchQueues[g].count; i++)
            EXPECT_NE(ai().researchQueues[g].values[i], 54u);
    // An id without a row is refused.
    EXPECT_EQ(ai().ResearchTechnology(99), nullptr);
}

TEST_F(AIBuildTest, TowerRequestsReserveAndALostTowerLetsGo)
{
    std::memset(TheMap.AITiltMap, 0, sizeof(TheMap.AITiltMap)); // earlier tests' placed buildings
    Players[1].buildingsByType[6] = 0;
    ai().SetBuildingDefendProps(2, 1, 2, 0);
    CTestBuilding* barracks = Building(1, 2, 12, 12, 3, 3);
    for (int i = 0; i < 3; i++) // as placed: the tower keeps off it
        for (int j = 0; j < 3; j++)
            TheMap.Block(12 + i, 12 + j).blocked = 1;
    Players[1].buildingList[Players[1].buildingCount++] = barracks;
    ai().AddBuilding(barracks);
    ASSERT_EQ(ai().towerRequests.size(), 1u);
    const TTowerRequest r = ai().towerRequests[0];
    EXPECT_EQ(r.archers, 1);
    EXPECT_NE(TheMap.AITiltMap[r.x * MapMaxSize + r.y], 0);
    EXPECT_TRUE(ai().IsTowerNeeded());

    // Built: a one-archer request is settled; the tower goes in the tower list when listed.
    ai().AddUnit(Spawn(UNIT_WORKER, 1, 5, 5));
    EXPECT_TRUE(ai().BuildTower());
    EXPECT_TRUE(ai().towerRequests.empty());
    // The request's reservation is lifted; the placed tower holds its own.
    EXPECT_EQ(TheMap.AITiltMap[r.x * MapMaxSize + r.y], 1);
    ASSERT_EQ(ai().constructions.count, 1);

    // A lost tower with SN36 = 1 asks for a new one at its place.
    CBuilding* tower = ai().constructions.entries[0];
    ai().AddBuilding(tower);
    ai().strategicNumbers[36] = 1;
    ai().OnBuildingDestroyed(tower);
    EXPECT_EQ(ai().constructions.count, 0);
    EXPECT_FALSE(ai().towers.Contains(tower));
    ASSERT_EQ(ai().towerRequests.size(), 1u);
    EXPECT_EQ(ai().towerRequests[0].tower, nullptr);
    ai().towerRequests.clear();
    std::memset(TheMap.AITiltMap, 0, sizeof(TheMap.AITiltMap));
}
} // namespace
