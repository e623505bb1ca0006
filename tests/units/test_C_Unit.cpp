/*
 * Checks the base unit against fixed expectations: hit points and healing, facing and turning,
 * placing and removal with sight bookkeeping, action icons, the debug page, the factory's class
 * table, research-driven statistics and damage factors, following, and boarding a ship. Each test
 * runs in a fresh UnitWorld, using CProbeUnit where a unit's answers must be controlled and
 * factory units where the class table itself is under test. Research is set by writing a
 * technology's progress directly, and tests that vary it reset all of player 0's technologies
 * before each case so cases do not leak into one another.
 */
#include "tests/units/UnitWorld.h"

#include "engine/C_Log.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
using UnitBase = UnitWorld;

// Sums every entry of the player's sight map. Placing a unit must raise the sum, and removing it
// must bring it back exactly.
uint64_t SightSum(int player)
{
    uint64_t sum = 0;
    for (uint16_t v : Players[player].unitSight)
        sum += v;
    return sum;
}

// Counts the blocks in the test square that hold this unit; a unit of size n placed fully inside
// should hold n x n.
int BlocksHolding(CUnit* unit)
{
    int n = 0;
    for (int x = 0; x < UnitWorld::Size; x++)
        for (int y = 0; y < UnitWorld::Size; y++)
            n += TheMap.Block(x, y).unit == unit;
    return n;
}
} // namespace

TEST_F(UnitBase, HitPointsAliveAndHeal)
{
    struct Case
    {
        float max, energy, starving;
        int hitPoints;
        bool alive;
    };
    // With max 100, hit points come out as energy minus starving, truncated: 80 - 20 gives 60, 0.9
    // gives 0 and counts as dead, and 1.0 gives 1 and lives. The max-50 row drops to 0 when
    // starving equals energy.
    const Case cases[] = {
        {50, 100, 100, 0, false}, {100, 0.9f, 0, 0, false}, {100, 80, 20, 60, true}, {100, 1.0f, 0, 1, true}};
    for (const Case& c : cases)
    {
        CProbeUnit u(0);
        u.maxHitPoints = c.max;
        u.energy = c.energy;
        u.starving = c.starving;
        EXPECT_EQ(u.GetHitPoints(), c.hitPoints) << c.max << " " << c.energy << " " << c.starving;
        EXPECT_EQ(u.IsAlive(), c.alive) << c.max << " " << c.energy << " " << c.starving;
    }
    // A heal adds its share of the maximum and never takes the starving share again.
    CProbeUnit u(0);
    u.energy = 60;
    u.starving = 50;
    // Energy 60 becomes 65, and less the starving 50 that leaves 15. The call returns true here
    // and false below, where 99 + 5 is clamped to 100.
    EXPECT_TRUE(u.Heal(5));
    EXPECT_EQ(u.GetHitPoints(), 15);
    u.energy = 99;
    u.starving = 0;
    EXPECT_FALSE(u.Heal(5));
    EXPECT_EQ(u.energy, 100.0f);
}

TEST_F(UnitBase, FacingSnapsAndTurnsTheShortWay)
{
    struct Turn
    {
        float angle;
        int facing;
    };
    // Angles snap to 45-degree sectors, with the half point going up: 22.4 stays at 0, 22.5
    // becomes 45, and 337.5 and 359 wrap to 0.
    for (const Turn& t : {Turn{22.4f, 0}, Turn{22.5f, 45}, Turn{337.5f, 0}, Turn{180.0f, 180}, Turn{359.0f, 0}})
    {
        CProbeUnit u(0);
        u.centre[0] = u.centre[1] = 5.5f;
        u.TurnToward(false, 5.5f, 6.5f, t.angle); // the point lies at angle 0
        EXPECT_EQ(u.direction, t.facing) << t.angle;
    }
    struct Sweep
    {
        int from, to, steps;
    };
    // Each UpdateTurning(1) moves the shown facing at most 10 degrees, the short way round: 350 to
    // 10 crosses 0 in two steps, 0 to 180 takes 18, and a 5-degree gap closes in one.
    for (const Sweep& s : {Sweep{350, 10, 2}, Sweep{10, 350, 2}, Sweep{0, 180, 18}, Sweep{90, 95, 1}})
    {
        CProbeUnit u(0);
        u.shownDirection = s.from;
        u.direction = s.to;
        int steps = 0;
        // The shown facing can leave the 0 to 359 range while turning, so it is normalised before
        // the compare. The cap of 100 ends a turn that never arrives.
        while ((u.shownDirection % 360 + 360) % 360 != s.to && steps < 100)
        {
            u.UpdateTurning(1);
            steps++;
        }
        EXPECT_EQ(steps, s.steps) << s.from << "->" << s.to;
    }
}

TEST_F(UnitBase, PlacingAndRemovingRestoresBlocksAndSight)
{
    const int sizes[] = {1, 2, 3, 5};
    for (int size : sizes)
        for (int corner = 0; corner < 2; corner++)
        {
            // Each size is tried at the top-left corner and flush against the far edge, so sight
            // clipping at both map edges is covered.
            const int at = corner ? Size - size : 0;
            const uint64_t before = SightSum(0);
            CProbeUnit* u = Probe(0, -1, -1, size);
            u->blockX = u->blockY = at;
            u->sight = 9;
            u->SetOnMap(true);
            EXPECT_EQ(BlocksHolding(u), size * size);
            EXPECT_GT(SightSum(0), before);
            u->sight = 12; // research between placing and removing
            u->RefreshSight();
            // Removal asks a third sight value, yet the sum must still return to its earlier
            // value. The unit therefore has to take away the sight it actually added, not whatever
            // GetSightRange reports now.
            u->sight = 3;
            u->SetOnMap(false);
            EXPECT_EQ(BlocksHolding(u), 0) << size;
            EXPECT_EQ(SightSum(0), before) << "size " << size << " at " << at;
            // The centre stays at the middle of the footprint after removal: a size-3 unit at 29
            // keeps 29 + 1.5.
            EXPECT_EQ(u->centre[0], at + size * 0.5f);
        }
}

TEST_F(UnitBase, ActionIconsByCommand)
{
    const int expected[] = {80, 80, 83, 81, -1, 84, 82, 81, 81, 80, 86, -1, 84, 84, 83, 86, 82,
                            86, 81, 82, 81, 80, 80, 80, 86, 85, 86, 85, 86};
    CProbeUnit u(0);
    for (int command = -11; command <= 17; command++)
    {
        u.command = command;
        // Commands -11 to 17 map to expected[command + 11], so command -11 reads the first entry.
        EXPECT_EQ(u.GetActionIconIndex(), expected[command + 11]) << command;
    }
    // Owner 1 is not the local player set in SetUp, and gets no icon.
    u.owner = 1;
    EXPECT_EQ(u.GetActionIconIndex(), -1);
}

TEST_F(UnitBase, DebugPageNamesUnknownCommands)
{
    CProbeUnit u(0);
    u.command = CMD_GOTOKEEP;
    // Lines are matched as whole strings, spelling included, so any change to the page text must
    // be mirrored here.
    const std::vector<std::string> lines = UnitDebugLines(&u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Current command:Other command = 17"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Formation offest:0,0"), lines.end());
}

TEST_F(UnitBase, ConstructionDefinesEveryField)
{
    CProbeUnit u(3);
    EXPECT_EQ(u.blockX, 0);
    EXPECT_EQ(u.timeout, 0u);
    EXPECT_EQ(u.sightRangeInUse, 0);
    EXPECT_EQ(u.classFloatB, 0.0f);
    EXPECT_EQ(u.defenseBlock[0], -1);
    // A new unit faces a multiple of 45 and shows that same facing. Its follow countdown lies in 1
    // to 64.
    EXPECT_EQ(u.direction % 45, 0);
    EXPECT_EQ(u.direction, u.shownDirection);
    EXPECT_GE(u.followCountdown, 1);
    EXPECT_LE(u.followCountdown, 64);
    EXPECT_EQ(u.attackedEventPending, 1);
}

// ---- Factory and class table ----

TEST_F(UnitBase, FactoryMakesEveryClassWithItsTable)
{
    struct Row
    {
        int cast, icon, size, layer;
        float speed;
        int model;
        bool military, ranged, ship, machine, living;
        int hitEffect;
        bool starve;
        int minRange;
    };
    // One row per cast the factory knows, with the booleans written as 0 or 1. Casts from 0 to 36
    // that have no row must give nullptr.
    const Row rows[] = {
        {1, 27, 1, 1, 0.1f, 0, 0, 0, 0, 0, 1, 1, 0, 0},      {2, 28, 1, 1, 0.1f, 13, 1, 0, 0, 0, 1, 1, 1, 0},
        {3, 29, 1, 1, 0.1f, 18, 1, 1, 0, 0, 1, 1, 1, 0},     {4, 31, 2, 1, 0.055f, 23, 1, 1, 0, 1, 0, 2, 0, 4},
        {5, 32, 1, 1, 0.06f, 28, 0, 0, 0, 0, 1, 1, 1, 0},    {6, 33, 2, 1, 0.17f, 34, 1, 0, 0, 0, 1, 1, 1, 0},
        {7, 34, 3, 2, 0.08f, 44, 0, 0, 1, 1, 0, 2, 0, 0},    {8, 0, 2, 1, 0.0f, 0, 1, 0, 0, 0, 0, 0, 0, 3},
        {9, 35, 1, 1, 0.1f, 46, 1, 1, 0, 0, 1, 1, 1, 0},     {10, 36, 1, 1, 0.08f, 51, 1, 0, 0, 0, 1, 0, 1, 0},
        {11, 37, 5, 2, 0.05f, 56, 1, 1, 1, 1, 0, 2, 0, 6},   {12, 38, 1, 1, 0.08f, 58, 0, 0, 0, 0, 1, 1, 1, 0},
        {13, 39, 2, 1, 0.12f, 39, 1, 0, 0, 0, 1, 1, 1, 0},   {20, 49, 2, 1, 0.06f, 96, 1, 0, 0, 0, 1, 1, 1, 0},
        {21, 50, 1, 1, 0.18f, 101, 1, 1, 0, 0, 1, 1, 0, 3},  {22, 51, 1, 1, 0.1f, 104, 1, 0, 0, 0, 0, 0, 0, 0},
        {30, 40, 1, 1, 0.1f, 87, 1, 1, 0, 0, 0, 0, 0, 0},    {31, 41, 1, 1, 0.1f, 90, 1, 1, 0, 0, 0, 0, 0, 0},
        {32, 42, 1, 1, 0.1f, 93, 1, 1, 0, 0, 0, 0, 0, 0},    {33, 43, 1, 1, 0.07f, 61, 0, 0, 0, 0, 1, 1, 0, 0},
        {34, 45, 2, 1, 0.05f, 69, 0, 0, 0, 1, 0, 2, 0, 0},   {35, 48, 2, 1, 0.12f, 82, 1, 0, 0, 0, 1, 1, 0, 0},
    };
    // Unknown casts are not logged for this player, so the gaps in the loop create nothing and
    // write nothing.
    Players[2].reportUnknownTypes = 0;
    for (int cast = 0; cast <= 36; cast++)
    {
        std::unique_ptr<CUnit> unit(Players[2].CreateUnit(cast));
        const Row* row = nullptr;
        for (const Row& r : rows)
            if (r.cast == cast) row = &r;
        if (!row)
        {
            EXPECT_EQ(unit, nullptr) << cast;
            continue;
        }
        ASSERT_NE(unit, nullptr) << cast;
        EXPECT_EQ(unit->GetUnitCast(), cast);
        EXPECT_EQ(unit->GetIconIndex(), row->icon) << cast;
        EXPECT_EQ(unit->GetSize(), row->size) << cast;
        EXPECT_EQ(unit->GetMovementLayer(), row->layer) << cast;
        EXPECT_EQ(unit->speed, row->speed) << cast;
        EXPECT_EQ(unit->model, row->model) << cast;
        EXPECT_EQ(unit->IsMilitary(), row->military) << cast;
        EXPECT_EQ(unit->IsRangedAttacker(), row->ranged) << cast;
        EXPECT_EQ(unit->IsShip(), row->ship) << cast;
        EXPECT_EQ(unit->IsMachine(), row->machine) << cast;
        EXPECT_EQ(unit->IsLiving(), row->living) << cast;
        EXPECT_EQ(unit->GetHitEffectKind(), row->hitEffect) << cast;
        EXPECT_EQ(unit->CanStarve(), row->starve) << cast;
        EXPECT_EQ(unit->GetMinRange(), row->minRange) << cast;
        EXPECT_EQ(unit->GetExtraRecord2().a, 197);
        EXPECT_EQ(unit->energy, 100.0f);
        EXPECT_EQ(unit->stance, STANCE_STANDGROUND);
        EXPECT_EQ(unit->placed, 0);
        EXPECT_EQ(unit->owner, 2);
    }
    std::unique_ptr<CUnit> tower(Players[2].CreateUnit(8));
    EXPECT_STREQ(tower->GetName(), "Default");
    EXPECT_EQ(tower->centre[0], 1.0f); // block (0, 0) + 1.0
}

// Opens a fresh log in the test binary directory. Cast 14 with reporting off must leave no
// message; cast 36 with reporting on must write the debug line.
TEST_F(UnitBase, FactoryReportsUnknownCastsOnlyWhenAsked)
{
    const std::string log = std::string(TestBinaryDir()) + "/units_factory.log";
    std::remove(log.c_str());
    Config.Logging = 1;
    TheLog.Create(log.c_str());
    Players[1].reportUnknownTypes = 0;
    EXPECT_EQ(Players[1].CreateUnit(14), nullptr);
    // Rereads the whole file on each call, so the second check sees everything written so far. A
    // file that cannot be opened reads as empty.
    auto read = [&log]
    {
        FILE* f = std::fopen(log.c_str(), "rb");
        std::string text;
        if (f)
        {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    };
    EXPECT_EQ(read().find("Unknown unit type"), std::string::npos);
    Players[1].reportUnknownTypes = 1;
    EXPECT_EQ(Players[1].CreateUnit(36), nullptr);
    EXPECT_NE(read().find("#DEBUG: Unit factory: Unknown unit type"), std::string::npos);
    // Logging is a global setting, so it is switched back off before the file is removed.
    Config.Logging = 0;
    std::remove(log.c_str());
}

TEST_F(UnitBase, BloodbathRaisesTheAttackRateOnlyWhenComplete)
{
    std::unique_ptr<CUnit> warrior(Players[0].CreateUnit(UNIT_WARRIOR));
    std::unique_ptr<CUnit> catapult(Players[0].CreateUnit(UNIT_CATAPULT));
    Players[0].technologies[TC_BLOODBATH].progress = 99.99f;
    // Progress of 99.99 leaves the warrior at 0.5; only 100 counts as complete and raises it to
    // 0.65.
    EXPECT_FLOAT_EQ(warrior->GetAttackRate(), 0.5f);
    Players[0].technologies[TC_BLOODBATH].progress = 100.0f;
    EXPECT_FLOAT_EQ(warrior->GetAttackRate(), 0.65f);
    EXPECT_FLOAT_EQ(catapult->GetAttackRate(), 0.8f);
}

// ---- Statistics ----

TEST_F(UnitBase, StatisticsFollowTheRowAndResearch)
{
    struct Case
    {
        const char* what;
        int cast;
        std::vector<int> research;
        int attack, range, sight;
    };
    // Warrior attack is 8 plain, 10 with _2, and 12 with _1 and _3 in either order, so the result
    // must not depend on the order in which research is listed.
    const Case cases[] = {
        {"warrior plain", 2, {}, 8, 1, 8},
        {"warrior _1 and _3", 2, {TC_ATTACK_C_1, TC_ATTACK_C_3}, 12, 1, 8},
        {"warrior _3 and _1", 2, {TC_ATTACK_C_3, TC_ATTACK_C_1}, 12, 1, 8},
        {"warrior _2", 2, {TC_ATTACK_C_2}, 10, 1, 8},
        {"archer range _2", 3, {TC_RANGE_2}, 5, 11, 13},
        {"archer all", 3, {TC_ATTACK_R_1, TC_ATTACK_R_2, TC_ATTACK_R_3, TC_RANGE_1, TC_RANGE_3}, 8, 13, 15},
        {"galley both ship range", 11, {TC_SHIP_RNG_1, TC_SHIP_RNG_2}, 35, 16, 18},
        {"galley ship range _2", 11, {TC_SHIP_RNG_2}, 35, 17, 19},
        {"galley attack", 11, {TC_SHIP_ATT_1, TC_SHIP_ATT_2}, 50, 14, 16},
        {"catapult both attack", 4, {TC_CAT_ATT_1, TC_CAT_ATT_2}, 100, 14, 16},
        {"catapult range", 4, {TC_CAT_RANGE, TC_CAT_ATT_1}, 60, 16, 16},
        {"crossbowman flame", 9, {TC_FLAMEARROW, TC_ATTACK_R_1}, 9, 9, 10},
        {"tower archer plain", 8, {}, 5, 10, 12},
        {"tower archer crossbow", 8, {TC_CROSSBOW, TC_ATTACK_R_3, TC_RANGE_2}, 10, 14, 15},
        {"knight never", 10, {TC_ATTACK_C_3, TC_ATTACK_M_3}, 18, 1, 10},
        {"light cavalry mounted", 6, {TC_ATTACK_M_1}, 15, 1, 11},
        {"ship sight", 7, {TC_SHIP_RNG_1}, 0, 1, 14},
        {"priest", 5, {TC_PRIEST_ATT_1}, 5, 12, 14},
    };
    for (const Case& c : cases)
    {
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
        for (int id : c.research)
            Players[0].technologies[id].progress = 100.0f;
        std::unique_ptr<CUnit> unit(Players[0].CreateUnit(c.cast));
        // Both start at -1, so a getter that leaves either one unwritten fails the sum check.
        int base = -1, bonus = -1;
        EXPECT_EQ(unit->GetAttack(&base, &bonus), c.attack) << c.what;
        EXPECT_EQ(base + bonus, c.attack) << c.what;
        EXPECT_EQ(unit->GetRange(nullptr, nullptr), c.range) << c.what;
        EXPECT_EQ(unit->GetSightRange(), c.sight) << c.what;
    }
    for (CTechnology& t : Players[0].technologies)
        t.progress = 0.0f;
    // With no research the plain warrior's bonus is exactly 0, not just a sum that matches.
    std::unique_ptr<CUnit> warrior(Players[0].CreateUnit(2));
    int base = -1, bonus = -1;
    warrior->GetAttack(&base, &bonus);
    EXPECT_EQ(bonus, 0);
}

TEST_F(UnitBase, DamageFactorsNeverFallBelowZero)
{
    struct Case
    {
        int cast;
        std::vector<int> research;
        float f1, f2, f3;
    };
    // The expected values are the factors after research; the trailing notes give a row's factors
    // before research.
    const Case cases[] = {
        {9, {TC_DEFENSE_C_3, TC_DEFENSE_R_1}, 1.25f, 0.65f, 1.0f}, // crossbowman 1.6 / 0.7
        {10, {TC_DEFENSE_C_3}, 0.8f, 0.3f, 1.0f},                    // knight: no research
        {11, {TC_MACINE_D_1, TC_MACINE_D_3}, 0.8f, 0.4f, 0.8f},      // galley 1 / 0.7 / 1
        {4, {TC_MACINE_D_2}, 0.92f, 0.65f, 0.92f},                   // catapult 1 / 0.8 / 1
        {5, {TC_PRIEST_DEF}, 0.85f, 0.85f, 1.0f},
        {8, {}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
        for (int id : c.research)
            Players[0].technologies[id].progress = 100.0f;
        std::unique_ptr<CUnit> unit(Players[0].CreateUnit(c.cast));
        EXPECT_NEAR(unit->GetDamageTakenCloseCombat(), c.f1, 1e-5) << c.cast;
        EXPECT_NEAR(unit->GetDamageTakenRanged(), c.f2, 1e-5) << c.cast;
        EXPECT_NEAR(unit->GetDamageTakenSiege(), c.f3, 1e-5) << c.cast;
    }
    // A synthetic row of 0.3 with the best close-combat defence gives 0.0, not -0.05.
    const float saved = TechTreeItems[1].factor[0];
    TechTreeItems[1].factor[0] = 0.3f;
    for (CTechnology& t : Players[0].technologies)
        t.progress = 0.0f;
    Players[0].technologies[TC_DEFENSE_C_3].progress = 100.0f;
    std::unique_ptr<CUnit> warrior(Players[0].CreateUnit(2));
    EXPECT_EQ(warrior->GetDamageTakenCloseCombat(), 0.0f);
    // The tech rows are shared by the whole suite, so the real value is put back for the tests
    // that follow.
    TechTreeItems[1].factor[0] = saved;
}

TEST_F(UnitBase, FollowersCatchUpWhenOutOfSight)
{
    CProbeUnit* leader = Probe(0, 4, 4);
    CProbeUnit* follower = Probe(0, 4, 8);
    follower->followedUnit = leader;
    follower->followCountdown = 3;
    follower->bufferState = 0;
    // From 3, a call of 2 leaves 1, so the unit is not due yet.
    follower->UpdateFollow(2); // countdown 1: not yet
    EXPECT_EQ(follower->bufferState, 0);
    follower->UpdateFollow(2); // due, but 4 blocks is within sight 6
    // Once due, the countdown restarts at 63, and a leader 4 blocks away within sight 6 issues no
    // order.
    EXPECT_EQ(follower->followCountdown, 63);
    EXPECT_EQ(follower->bufferState, 0);
    // The follower is taken off and put back so its block and sight move with it. At y 20 it is 16
    // blocks from the leader, beyond sight 6.
    follower->SetOnMap(false);
    follower->blockY = 20;
    follower->SetOnMap(true);
    follower->followCountdown = 1;
    follower->UpdateFollow(1);
    EXPECT_EQ(follower->bufferState, 1);
    EXPECT_EQ(follower->command, CMD_MOVETO);
    EXPECT_EQ(follower->commandUnit, leader);
    EXPECT_EQ(follower->minRange, 0);
    EXPECT_EQ(follower->maxRange, 4); // sight - 2
}

TEST_F(UnitBase, RangeResearchWidensTheSightInUse)
{
    CUnit* archer = Players[0].AddUnit(UNIT_ARCHER, 10, 10);
    CUnit* warrior = Players[0].AddUnit(UNIT_WARRIOR, 20, 20);
    EXPECT_EQ(archer->sightRangeInUse, 10);
    Players[0].technologies[TC_RANGE_2].progress = 100.0f;
    Players[0].ApplyTechnologyEffect(TC_RANGE_2);
    // Only the archer's sight in use moves, from 10 to 13, matching the plain archer's range-2
    // sight in the statistics test; the warrior keeps 8.
    EXPECT_EQ(archer->sightRangeInUse, 13);
    EXPECT_EQ(warrior->sightRangeInUse, 8);
    // Removing takes exactly the sight that is in use.
    archer->SetOnMap(false);
    warrior->SetOnMap(false);
    EXPECT_EQ(SightSum(0), 0u);
}

TEST_F(UnitBase, BoardingAShipTakesTheUnitOffTheMap)
{
    CUnit* ship = Players[0].AddUnit(UNIT_TRANSPORTSHIP, 10, 10);
    CUnit* warrior = Players[0].AddUnit(UNIT_WARRIOR, 14, 10);
    CUnit* other = Players[0].AddUnit(UNIT_WARRIOR, 16, 10);
    Selection.AddUnit(warrior, 0);
    // A warrior is not something to board, so it is refused with false and stays placed.
    EXPECT_FALSE(warrior->EnterBuilding(other)); // not a ship
    EXPECT_TRUE(warrior->EnterBuilding(ship));
    // Boarding clears the unit's block and drops it from the selection. FindTransportShip then
    // returns the ship that carries it, and nullptr for a unit on land.
    EXPECT_EQ(warrior->placed, 0);
    EXPECT_EQ(TheMap.Block(14, 10).unit, nullptr);
    EXPECT_FALSE(Selection.Contains(warrior));
    EXPECT_EQ(warrior->FindTransportShip(), ship);
    EXPECT_EQ(other->FindTransportShip(), nullptr);
}
