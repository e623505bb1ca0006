/*
 * Exercises CUnitPriest through ClassWorld. It covers the heal spell's timing in float steps, how
 * the spell ends when the patient is full or walks away, and which unit onIdle picks to heal. It
 * also covers how TC_PRIEST_ATT_1 and TC_PYRO research turn onAttacked into running away, stopping
 * in range or throwing a fireball, how high a fireball ends, and the nine bytes of saved class
 * data. Each case spawns a fresh priest and patient and takes them off the map after checking.
 */
#include "tests/units/ClassWorld.h"

#include "units/C_Unit_Priest.h"
#include "world/C_Technology.h"

namespace
{
// The fixture pointer is unused. The cast is static, so it is only right for units spawned as
// UNIT_PRIEST.
CUnitPriest* Priest(ClassWorld*, CUnit* unit) { return static_cast<CUnitPriest*>(unit); }
} // namespace

TEST_F(ClassWorld, PriestHealSchedule)
{
    // 0.08 a step in float32: heals fall on steps 13, 26, 38, 51, 63, 76, 88, 101.
    for (int steps : {100, 101})
    {
        SCOPED_TRACE(steps);
        CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 5, 5));
        CTargetUnit* patient = Target(1, 6, 5);
        patient->maxHitPoints = 100.0f;
        patient->energy = 50.0f;
        priest->SetOrder(patient, nullptr, nullptr, 6, 5, CMD_HEAL);
        // The patient at (6,5) is next to the priest, so PerformAction(0) must start the spell at
        // once.
        ASSERT_TRUE(priest->PerformAction(0));
        ASSERT_EQ(priest->animation, ANIM_SPELL);
        priest->AnimateFrame(steps);
        // At 100 steps, seven heals (steps 13 to 88) lift 50 to 57, and the heal at step 101 makes
        // 58, so each heal adds one point.
        EXPECT_EQ(patient->energy, steps == 100 ? 57.0f : 58.0f);
        // At 58 of 100 the heal order still stands, because the patient is below its maximum.
        EXPECT_EQ(priest->command, CMD_HEAL);
        priest->SetOnMap(false);
        patient->SetOnMap(false);
    }
}

TEST_F(ClassWorld, PriestStopsWhenTheTargetLeavesOrIsWell)
{
    CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 5, 5));
    CTargetUnit* patient = Target(1, 6, 5);
    patient->maxHitPoints = 100.0f;
    patient->energy = 99.5f;
    priest->SetOrder(patient, nullptr, nullptr, 6, 5, CMD_HEAL);
    ASSERT_TRUE(priest->PerformAction(0));
    priest->AnimateFrame(13);
    // 99.5 plus one point is held at the 100 maximum on the heal at step 13, after which the spell
    // ends and the priest drops the patient.
    EXPECT_EQ(patient->energy, 100.0f);
    EXPECT_NE(priest->animation, ANIM_SPELL);
    EXPECT_NE(priest->commandUnit, patient);

    // A starving patient gains and never loses; one that walks away ends the spell.
    patient->energy = 80.0f;
    patient->starving = 20.0f;
    priest->SetOrder(patient, nullptr, nullptr, 6, 5, CMD_HEAL);
    ASSERT_TRUE(priest->PerformAction(0));
    priest->AnimateFrame(13);
    // One heal takes 80 to 81 despite 20 points of starving.
    EXPECT_EQ(patient->energy, 81.0f);
    Shift(patient, 25, 25);
    priest->AnimateFrame(13);
    // After the move to (25,25), the 13 steps that would bring a heal add nothing.
    EXPECT_EQ(patient->energy, 81.0f);
    EXPECT_NE(priest->animation, ANIM_SPELL);
}

TEST_F(ClassWorld, PriestIdleScan)
{
    struct Case
    {
        // chosen means onIdle gave the heal command to the other unit; in the other rows the
        // command is still CMD_HEAL but with no unit.
        const char* name;
        int owner;
        bool living;
        bool chosen;
    };
    const Case cases[] = {
        {"own wounded", 1, true, true},
        {"own machine", 1, false, false},
        {"other player's wounded", 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 5, 5));
        priest->energy = 50.0f; // never itself
        CTargetUnit* other = Target(c.owner, 7, 5);
        other->energy = 60.0f;
        // A unit that is not living stands for a machine, which the priest must not pick.
        other->living = c.living;
        priest->onIdle();
        EXPECT_EQ(priest->command, CMD_HEAL);
        EXPECT_EQ(priest->commandUnit, c.chosen ? other : nullptr);
        if (!c.chosen)
        {
            // The next look comes after 2000 ms, not at the next frame.
            EXPECT_EQ(priest->timeout, 1000u + 2000u);
            EXPECT_EQ(priest->clearTimeoutFlag, 0);
        }
        priest->SetOnMap(false);
        other->SetOnMap(false);
    }
    // Of two candidates the nearer wins.
    CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 10, 10));
    CTargetUnit* far = Target(1, 13, 10);
    CTargetUnit* near = Target(1, 10, 12);
    // From (10,10) the far unit is 3 blocks away and the near one 2; with equal energy only
    // distance decides.
    far->energy = near->energy = 10.0f;
    priest->onIdle();
    EXPECT_EQ(priest->commandUnit, near);
}

TEST_F(ClassWorld, PriestResearchDecidesFlightOrFight)
{
    struct Case
    {
        // The two research flags set TC_PRIEST_ATT_1 and TC_PYRO to progress 100 or 0. command is
        // what onAttacked leaves, and fireball is whether the attack frame throws one.
        bool attackResearch;
        bool pyro;
        int command;
        bool fireball;
    };
    const Case cases[] = {
        {false, false, CMD_RUNAWAY, false},
        {true, false, CMD_ATTACK, false},
        {true, true, CMD_ATTACK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "att1 " << c.attackResearch << " pyro " << c.pyro);
        Particles.Reset();
        Objects3D[31].frameCount = 31;
        Players[1].technologies[TC_PRIEST_ATT_1].progress = c.attackResearch ? 100.0f : 0.0f;
        Players[1].technologies[TC_PYRO].progress = c.pyro ? 100.0f : 0.0f;
        CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 5, 5));
        priest->stance = STANCE_AGGRESSIVE;
        CTargetUnit* enemy = Target(2, 7, 5);
        // Without TC_PRIEST_ATT_1 the aggressive priest runs away, and with it the priest attacks
        // back. In every row attacker records the enemy.
        priest->onAttacked(enemy, nullptr);
        EXPECT_EQ(priest->command, c.command);
        EXPECT_EQ(priest->attacker, enemy);
        if (c.command == CMD_ATTACK)
        {
            ASSERT_TRUE(priest->PerformAction(1));
            if (!c.fireball)
            {
                // Stop in range without the fire research; the idle priest looks for the wounded.
                EXPECT_NE(priest->command, CMD_ATTACK);
                EXPECT_EQ(priest->animation, ANIM_STAND);
            }
            else
            {
                ASSERT_EQ(priest->animation, ANIM_ATTACK);
                // shownDirection is aligned so the priest is not turning during the 23 steps,
                // which must throw exactly one fireball and set shotFlag.
                priest->shownDirection = priest->direction;
                priest->AnimateFrame(23);
                EXPECT_EQ(CountParticles(PT_FIREBALL), 1);
                EXPECT_EQ(priest->shotFlag, 1);
            }
        }
        priest->SetOnMap(false);
        enemy->SetOnMap(false);
    }
}

// A fireball at a unit ends 40 above the ground; at a building, a third of its model box higher.
TEST_F(ClassWorld, PriestFireballEndHeight)
{
    Objects3D[31].frameCount = 31;
    Players[1].technologies[TC_PRIEST_ATT_1].progress = 100.0f;
    Players[1].technologies[TC_PYRO].progress = 100.0f;
    Players[1].technologies[TC_BALLISTIC].progress = 100.0f; // no spread
    const int slot = 140;
    // The box spans -6 to 84, which is 90 tall, and a third of 90 is 30; added to the 40 for a
    // unit, that gives the 70 expected for the house.
    THitBox box{};
    box.min[1] = -6.0f;
    box.max[1] = 84.0f;
    Objects3D[slot].boxes.push_back(box);
    auto* house = new CTestBuilding(9, 4, 2, 5, 2, 2);
    house->health = 100.0f;
    house->buildProgress = 100.0f;
    house->model = slot;
    buildings.push_back(house);
    // The house is made directly rather than through Building, so its 2 by 2 blocks from (9,4) are
    // marked by hand.
    for (int x = 9; x < 11; x++)
        for (int y = 4; y < 6; y++)
            TheMap.Block(x, y).building = house;
    CTargetUnit* enemy = Target(2, 8, 8);
    struct Case
    {
        CUnit* unit;
        CBuilding* building;
        float lift;
    };
    for (const Case& c : {Case{enemy, nullptr, 40.0f}, Case{nullptr, house, 70.0f}})
    {
        SCOPED_TRACE(c.lift);
        Particles.Reset();
        CUnitPriest* priest = Priest(this, Spawn(UNIT_PRIEST, 1, 5, 5));
        // The target block is (8,8) for the enemy and (9,4), the house's corner, for the building.
        priest->SetOrder(c.unit, c.building, nullptr, c.unit ? 8 : 9, c.unit ? 8 : 4, CMD_ATTACK);
        ASSERT_TRUE(priest->PerformAction(0));
        ASSERT_EQ(priest->animation, ANIM_ATTACK);
        priest->AnimateFrame(23);
        const int ball = FindParticle(PT_FIREBALL);
        ASSERT_GE(ball, 0);
        const TParticle& p = Particles[ball];
        // The height of vecA is measured above the map surface under it, so the terrain's own
        // height does not enter the comparison.
        EXPECT_FLOAT_EQ(p.vecA[1] - TheMap.GetSurfaceHeight(p.vecA[0], p.vecA[2]), c.lift);
        priest->SetOnMap(false);
    }
    // The box is removed so slot 140 has no boxes again for later tests.
    Objects3D[slot].boxes.clear();
}

TEST_F(ClassWorld, PriestClassData)
{
    CUnitPriest priest(1);
    priest.shotFlag = 1;
    priest.healProgress = 0.5f;
    priest.sparkleTimer = 0.25f;
    const std::vector<unsigned char> bytes = SaveClass(&priest);
    // Nine bytes match one byte plus the two four-byte floats healProgress and sparkleTimer.
    ASSERT_EQ(bytes.size(), 9u);
    CUnitPriest loaded(1);
    EXPECT_TRUE(LoadClass(&loaded, bytes));
    EXPECT_EQ(loaded.healProgress, 0.5f);
    EXPECT_EQ(loaded.sparkleTimer, 0.25f);
    std::vector<unsigned char> bad = bytes;
    bad[0] = 3;
    EXPECT_FALSE(LoadClass(&loaded, bad));
}
