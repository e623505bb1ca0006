#include "tests/units/RosterWorld.h"

#include "ui/C_MessageLog.h"
#include "units/C_Unit_Settler.h"

#include <cstdlib>

namespace
{
using Settler = RosterWorld;
} // namespace

TEST_F(Settler, KeepOriginStaysOnTheMap)
{
    TheMap.width = TheMap.height = 64;
    const int cases[][4] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {30, 40, 29, 39}, {61, 62, 60, 60}, {62, 62, 60, 60}};
    for (const auto& c : cases)
    {
        int x = -1, y = -1;
        CUnitSettler::KeepOrigin(c[0], c[1], &x, &y);
        EXPECT_EQ(x, c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(y, c[3]) << c[0] << "," << c[1];
    }
    TheMap.width = TheMap.height = Size;
}

// No room: nothing is counted, the settler stays on its block and stops, one yellow message.
TEST_F(Settler, NoRoomLeavesTheSettler)
{
    CUnit* settler = Spawn(UNIT_SETTLER, 0, 10, 10);
    TheMap.Block(12, 12).blocked = 1;
    const CPlayer& p = Players[0];
    const int buildings = p.buildingCount, lost = p.gameCounters[COUNTER_BUILDINGS_LOST];
    const int messages = MessageLog.count;
    settler->SetOrder(nullptr, nullptr, nullptr, 10, 10, CMD_FOUNDKEEP);
    EXPECT_EQ(settler->targetType, TARGET_NONE);
    EXPECT_TRUE(settler->PerformAction(0));
    EXPECT_EQ(p.buildingCount, buildings);
    EXPECT_EQ(p.underConstructionByType[11], 0);
    EXPECT_EQ(p.gameCounters[COUNTER_BUILDINGS_LOST], lost);
    EXPECT_EQ(settler->placed, 1);
    EXPECT_EQ(TheMap.Block(11, 11).unit, settler);
    EXPECT_EQ(settler->blockX, 10);
    EXPECT_EQ(settler->command, CMD_NONE);
    EXPECT_TRUE(settler->IsAlive());
    for (int i = 9; i < 13; i++)
        for (int j = 9; j < 13; j++)
            EXPECT_EQ(TheMap.Block(i, j).building, nullptr);
    ASSERT_EQ(MessageLog.count, messages + 1);
    EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0xFFFF00u);
}

// Room: an unfinished keep stands over the settler's blocks and the settler leaves its list at the
// end of its death; a computer owner's settler posts its message too.
TEST_F(Settler, FoundsAnUnfinishedKeep)
{
    Objects3D[71].frameCount = 10;
    CUnit* settler = Spawn(UNIT_SETTLER, 1, 0, 5);
    CPlayer& p = Players[1];
    const int units = p.unitCount, messages = MessageLog.count;
    settler->SetOrder(nullptr, nullptr, nullptr, 0, 5, CMD_FOUNDKEEP);
    EXPECT_TRUE(settler->PerformAction(0));
    CBuilding* keep = TheMap.Block(0, 4).building;
    ASSERT_NE(keep, nullptr);
    buildings.push_back(keep);
    EXPECT_EQ(keep->GetBuildingCast(), 11);
    EXPECT_EQ(keep->x, 0);
    EXPECT_EQ(keep->y, 4);
    EXPECT_LT(keep->buildProgress, 100.0f);
    EXPECT_EQ(TheMap.Block(3, 7).building, keep);
    EXPECT_EQ(p.underConstructionByType[11], 1);
    ASSERT_EQ(MessageLog.count, messages + 1);
    EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0xFFFFFFu);
    EXPECT_FALSE(settler->IsAlive());
    EXPECT_EQ(settler->animation, ANIM_DIE);
    EXPECT_EQ(settler->placed, 0);
    const int particles = Particles.ParticleCount();
    Run(40, [&] { return p.unitCount < units; });
    EXPECT_EQ(p.unitCount, units - 1);
    EXPECT_FALSE(p.HasUnit(settler));
    EXPECT_EQ(Particles.ParticleCount(), particles + 1); // the corpse only: no smoke off the map
}

TEST_F(Settler, FleesFromAnAttacker)
{
    CUnit* settler = Spawn(UNIT_SETTLER, 0, 10, 10);
    CProbeUnit* enemy = Probe(1, 13, 10);
    settler->onAttacked(enemy, nullptr);
    EXPECT_EQ(settler->command, CMD_RUNAWAY);
    EXPECT_EQ(settler->attacker, enemy);
    EXPECT_TRUE(settler->PerformAction(1));
    EXPECT_EQ(settler->moving, 1);
    EXPECT_EQ(settler->command, CMD_NONE);
    // A friend's hit changes nothing.
    CProbeUnit* friendUnit = Probe(0, 8, 8);
    settler->attacker = nullptr;
    settler->onAttacked(friendUnit, nullptr);
    EXPECT_EQ(settler->attacker, nullptr);
}

namespace
{
using FleeingUnits = RosterWorld;
} // namespace

// A civilian hit by an enemy runs out of its sight and stays there: the route's end, not the
// attacker's block, is where the flight ends.
TEST_F(FleeingUnits, RunAwayEndsWhereTheRouteEnds)
{
    Players[0].starvingEnabled = 0;
    for (int cast : {UNIT_WORKER, UNIT_KING, UNIT_PRIEST, UNIT_SETTLER})
    {
        SCOPED_TRACE(cast);
        CUnit* unit = Spawn(cast, 0, 14, 14);
        CUnit* enemy = Spawn(UNIT_WARRIOR, 1, 15, 14);
        unit->onAttacked(enemy, nullptr);
        ASSERT_EQ(unit->command, CMD_RUNAWAY);
        int farthest = 0;
        Run(1500, [&] {
            const int d = std::abs(unit->blockX - enemy->blockX) + std::abs(unit->blockY - enemy->blockY);
            if (d > farthest) farthest = d;
            return false;
        });
        const int d = std::abs(unit->blockX - enemy->blockX) + std::abs(unit->blockY - enemy->blockY);
        EXPECT_GT(farthest, 4);
        EXPECT_GE(d, farthest - 1) << "came back toward the attacker";
        EXPECT_FALSE(unit->moving);
        EXPECT_TRUE(Players[0].HasUnit(unit));
        for (CUnit* u : {unit, enemy})
        {
            if (!Players[u->owner].HasUnit(u)) continue; // a corpse holds it
            u->SetOnMap(false);
            Players[u->owner].RemoveUnit(u);
            delete u;
        }
    }
}

// Shot by an enemy tower, a civilian flees from the tower's archer (who lives in the tower, not in
// its owner's unit list) and gets away.
TEST_F(FleeingUnits, TowerShotCiviliansFleeFromItsArcher)
{
    Players[0].starvingEnabled = 0;
    CBuilding* tower = Players[1].CreateBuilding(6, 0, 0, 0);
    tower->x = 14;
    tower->y = 14;
    tower->PlaceOnMap();
    tower->AddBuildProgress(0.0f, true);
    buildings.push_back(tower);
    CUnit* archer = nullptr;
    ASSERT_EQ(tower->GetTowerUnits(&archer, 1), 1);
    for (int cast : {UNIT_WORKER, UNIT_PRIEST, UNIT_KING})
    {
        SCOPED_TRACE(cast);
        CUnit* unit = Spawn(cast, 0, 12, 14);
        unit->onAttacked(nullptr, tower);
        EXPECT_EQ(unit->attacker, archer);
        EXPECT_EQ(unit->command, CMD_RUNAWAY);
        Run(600);
        EXPECT_GT(std::abs(unit->blockX - 14) + std::abs(unit->blockY - 14), 5);
        unit->SetOnMap(false);
        Players[0].RemoveUnit(unit);
        delete unit;
    }
}
