/*
 * Checks the demolition unit and the tower archers against a small test world. Blast cases place
 * targets around the unit and compare their damage with the unit's attack: full, halved or none.
 * The kill tests step a killed or attacking demolition unit until AnimateFrame returns false, then
 * check the damage and the cleared pointers of the units that targeted it. The tower tests drive
 * finished towers with `Tower` and count arrows through the owner's shot counter. They check that
 * archers take turns, fire every 30 steps and leave no particle owned by an archer that was
 * removed.
 */
#include "tests/units/ClassWorld.h"

#include "buildings/C_Build_Tower.h"
#include "units/C_Unit_Demolishman.h"
#include "world/C_Technology.h"

#include <cmath>
#include <map>

namespace
{
// The damage a target took, from its energy and maximum.
int Taken(CTargetUnit* unit) { return static_cast<int>(std::lround((100.0f - unit->energy) * unit->maxHitPoints / 100.0f)); }
} // namespace

// Each case puts one target at an offset from the unit at (10, 10): divisor 1 expects the full
// attack, 2 half of it, and 0 no damage and no sound. The owner-1 case at (0, -1) shares the
// unit's owner and still takes the full attack.
TEST_F(ClassWorld, DemolitionBlastByDistance)
{
    struct Case
    {
        int dx, dy;
        int owner;
        int divisor; // 0 = untouched
    };
    const Case cases[] = {
        {1, 0, 2, 1}, {1, 1, 2, 1}, {2, 0, 2, 2}, {2, 2, 2, 2}, {-2, -2, 2, 2}, {3, 0, 2, 0}, {0, -1, 1, 1},
    };
    auto* man = static_cast<CUnitDemolishman*>(Spawn(UNIT_DEMOLISHMAN, 1, 10, 10));
    // A positive attack keeps the divisor checks from passing trivially on zero damage.
    const int attack = man->GetAttack(nullptr, nullptr);
    ASSERT_GT(attack, 0);
    std::vector<CTargetUnit*> victims;
    for (const Case& c : cases)
    {
        CTargetUnit* v = Target(c.owner, 10 + c.dx, 10 + c.dy);
        // A large maximum keeps every target alive, so Taken can read the damage back from the
        // energy percentage; with 100000 points, 99.99 energy reads as 10 damage.
        v->maxHitPoints = 100000.0f;
        victims.push_back(v);
    }
    // A 2 x 2 unit two blocks away covers four blocks of the disc: hit once.
    CTargetUnit* big = Target(2, 7, 11);
    big->size = 2;
    // Taking the unit off the map before changing its size and block, then placing it again, makes
    // it occupy a 2 x 2 footprint at (7, 11).
    big->SetOnMap(false);
    big->blockX = 7;
    big->blockY = 11;
    big->SetOnMap(true);
    big->maxHitPoints = 100000.0f;

    man->Blast();
    EXPECT_EQ(man->animation, ANIM_CORPSE);
    // The unit must no longer sit at its own slot within the owner's list, so the blast has taken
    // it out of the list.
    EXPECT_FALSE(Players[1].unitList[man->listIndex] == man && man->listIndex < Players[1].unitCount);
    for (size_t i = 0; i < victims.size(); i++)
    {
        SCOPED_TRACE(testing::Message() << "offset " << cases[i].dx << "," << cases[i].dy);
        // Integer division: an attack of 25 would give 12 at two blocks.
        EXPECT_EQ(Taken(victims[i]), cases[i].divisor ? attack / cases[i].divisor : 0);
        // Every damaged target is expected to report sound kind 8, and every untouched one kind 0.
        EXPECT_EQ(victims[i]->lastSound, cases[i].divisor ? 8 : 0);
    }
    // Several blocks of the footprint lie in range, yet only one hit is recorded.
    EXPECT_EQ(big->hits.size(), 1u);
    EXPECT_EQ(CountParticles(PT_EXPLOSION_FIRE), 1);
}

// With 1 step a call, the blast falls on the fifth call. With 20 steps, a single call covers the
// whole delay and the loop stops at 20 steps.
TEST_F(ClassWorld, KilledDemolitionManBlastsFiveStepsLater)
{
    for (int perCall : {1, 20})
    {
        SCOPED_TRACE(perCall);
        auto* man = static_cast<CUnitDemolishman*>(Spawn(UNIT_DEMOLISHMAN, 1, 10, 10));
        CTargetUnit* near = Target(2, 11, 10);
        near->maxHitPoints = 100000.0f;
        man->Kill();
        int steps = 0;
        bool alive = true;
        while (alive && steps < 20)
        {
            alive = man->AnimateFrame(perCall);
            steps += perCall;
            // Until AnimateFrame reports the unit gone, the neighbour must be untouched.
            if (alive) { EXPECT_EQ(Taken(near), 0); }
        }
        EXPECT_FALSE(alive);
        EXPECT_EQ(steps, perCall == 1 ? 5 : 20);
        EXPECT_GT(Taken(near), 0);
        // The next round places its target on the same block, so this one leaves the map first.
        near->SetOnMap(false);
    }
}

TEST_F(ClassWorld, AttackPathBlastLeavesNoDanglingTargets)
{
    Objects3D[60].frameCount = 6;
    auto* man = static_cast<CUnitDemolishman*>(Spawn(UNIT_DEMOLISHMAN, 1, 10, 10));
    CUnit* warrior = Spawn(UNIT_WARRIOR, 2, 14, 14);
    CUnit* archer = Spawn(UNIT_TOWERARCHER, 2, 18, 10);
    CTargetUnit* house = Target(2, 11, 10);
    house->maxHitPoints = 100000.0f;
    // Both units are pointed at the demolition unit, through an order and through a target, so the
    // blast must clear each pointer.
    warrior->SetOrder(man, nullptr, nullptr, 10, 10, CMD_ATTACK);
    warrior->targetUnit = man;
    archer->targetUnit = man;
    man->SetOrder(house, nullptr, nullptr, 11, 10, CMD_ATTACK);
    ASSERT_TRUE(man->PerformAction(0));
    ASSERT_EQ(man->animation, ANIM_ATTACK);
    // With ten steps in one call, the attack animation runs into the blast and the unit reports
    // itself gone.
    EXPECT_FALSE(man->AnimateFrame(10));
    EXPECT_EQ(warrior->targetUnit, nullptr);
    EXPECT_EQ(warrior->commandUnit, nullptr);
    EXPECT_EQ(archer->targetUnit, nullptr);
    // The corpse decays and deletes the unit: nothing points at it any more.
    for (int i = 0; i < 400; i++)
        Particles.Update(10);
    // Animating both units after the corpse is gone would touch freed memory if either still held
    // the unit.
    warrior->AnimateFrame(10);
    archer->AnimateFrame(10);
}

namespace
{
// A finished tower of the owner at (x, y), manned by the given number of archers.
CBuildingTower* Tower(std::vector<CBuilding*>& buildings, int owner, int x, int y, int archers)
{
    // The position is set before PlaceOnMap, so the map registers the tower at (x, y) rather than
    // at (0, 0).
    auto* tower = static_cast<CBuildingTower*>(Players[owner].CreateBuilding(BC_TOWER, 0, 0, 0));
    buildings.push_back(tower);
    tower->x = x;
    tower->y = y;
    tower->PlaceOnMap();
    // A zero progress with the finishing flag set completes the building, so it can take archers.
    tower->AddBuildProgress(0.0f, true);
    tower->SetArcherCount(archers);
    return tower;
}
} // namespace

// Four archers share one tower. No step may add more than one arrow, each archer repeats every 30
// steps, and archer 0 fires at step 1 while archer 1 first fires at step 4.
TEST_F(ClassWorld, TowerArchersTakeTurns)
{
    CBuildingTower* tower = Tower(buildings, 1, 10, 10, 4);
    ASSERT_EQ(tower->GetArcherCount(), 4);
    CTargetUnit* enemy = Target(2, 16, 10);
    enemy->maxHitPoints = 1.0e7f;
    std::map<int, std::vector<int>> shots; // archer -> steps
    for (int step = 1; step <= 120; step++)
    {
        const uint32_t before = Players[1].gameCounters[COUNTER_ARROWS_SHOT];
        tower->Animate(1);
        EXPECT_LE(Players[1].gameCounters[COUNTER_ARROWS_SHOT] - before, 1u) << "step " << step;
        for (int i = 0; i < 4; i++)
            if (tower->archers[i]->frame == 1.0f) shots[i].push_back(step); // shot at 0.0, then one step on
    }
    ASSERT_EQ(shots.size(), 4u);
    for (auto& [archer, steps] : shots)
    {
        SCOPED_TRACE(archer);
        ASSERT_GE(steps.size(), 3u);
        for (size_t k = 1; k < steps.size(); k++)
            EXPECT_EQ(steps[k] - steps[k - 1], 30);
    }
    EXPECT_EQ(shots[0][0], 1);
    EXPECT_EQ(shots[1][0], 4);
}

// The tower runs its archers from the world update: an enemy walking into the ring is shot and
// hit; the archer taken out while its arrow flies leaves nothing behind.
TEST_F(ClassWorld, TowerShootsAnEnemyComingIntoRange)
{
    CBuildingTower* tower = Tower(buildings, 1, 10, 10, 2);
    CTargetUnit* enemy = Target(2, 28, 11);
    enemy->maxHitPoints = 1.0e7f;
    ASSERT_FALSE(static_cast<CUnitTowerArcher*>(tower->archers[0])->IsInFiringRing(enemy));
    // Each step advances the fixture's step counter and moves the test clock by 28, so clock-read
    // code advances with the world update.
    auto run = [&](int steps) {
        for (int s = 0; s < steps; s++)
        {
            step++;
            plat::SetTestClock(1000 + 28 * static_cast<uint32_t>(step));
            UpdateUnitsAndBuildings(1);
            Particles.Update(1);
        }
    };
    run(40);
    EXPECT_EQ(Players[1].gameCounters[COUNTER_ARROWS_SHOT], 0u) << "out of range";
    // Moving the enemy to (16, 11) brings it into the ring, and four steps are enough for both
    // archers to fire once.
    Shift(enemy, 16, 11);
    run(4);
    EXPECT_EQ(Players[1].gameCounters[COUNTER_ARROWS_SHOT], 2u);
    EXPECT_EQ(tower->archers[0]->targetUnit, enemy);
    // The second archer's arrow is in the air when the archer leaves the tower.
    CUnit* gone = tower->archers[1];
    // Frame 1.0 is one step after the shot, so this archer's arrow is still flying.
    ASSERT_EQ(gone->frame, 1.0f);
    tower->SetArcherCount(1);
    EXPECT_EQ(tower->GetArcherCount(), 1);
    // No live particle may still name the removed archer as its owner.
    for (int i = 0; i < ParticleCapacity; i++)
        if (Particles.IsLive(i)) { EXPECT_NE(Particles[i].ownerUnit, gone); }
    run(120);
    EXPECT_GE(enemy->hits.size(), 2u) << "the first archer's arrows hit";
    EXPECT_LT(enemy->energy, 100.0f);
}

TEST_F(ClassWorld, TowerArcherRingAndRow)
{
    auto* archer = static_cast<CUnitTowerArcher*>(Spawn(UNIT_TOWERARCHER, 1, 10, 10));
    CTargetUnit* close = Target(2, 12, 10);
    // The target two blocks away lies inside the minimum range, so no target is found; four blocks
    // away is accepted.
    EXPECT_EQ(archer->FindTowerTarget(), nullptr); // closer than the minimum range
    EXPECT_FALSE(archer->IsInFiringRing(close));
    CTargetUnit* ok = Target(2, 14, 10);
    EXPECT_EQ(archer->FindTowerTarget(), ok);
    EXPECT_TRUE(archer->IsInFiringRing(ok));

    const int archerRange = archer->GetRange(nullptr, nullptr);
    const int archerAttack = archer->GetAttack(nullptr, nullptr);
    // Finished crossbow research must change at least one of range or attack.
    Players[1].technologies[TC_CROSSBOW].progress = 100.0f;
    EXPECT_TRUE(archer->GetRange(nullptr, nullptr) != archerRange ||
                archer->GetAttack(nullptr, nullptr) != archerAttack);
}
