/*
 * Drives the two cavalry kinds and a few shared class-unit behaviours through the ClassWorld
 * fixture, mostly by spawning units, setting a model's frame count in Objects3D and stepping
 * AnimateFrame by a chosen amount per call. The charge and death tests compare the steps at which
 * events land with the fixture's step counter or their own. The tests also check the save bytes,
 * hoof particles by corner height and map theme, when Flee and RunAway send a unit off, and that
 * corpse drawing restores what it touches. Each case takes its units off the map so the next one
 * can spawn on the same blocks.
 */
#include "tests/units/ClassWorld.h"

#include "units/C_Unit_Cavalry.h"
#include "units/C_UnitClass.h"
#include "world/C_Technology.h"

TEST_F(ClassWorld, CavalryChargeSchedule)
{
    struct Case
    {
        int cast;
        bool bloodbath;
        int frames;
        int perCall;
        // The step values at which the target must have recorded a hit, in order; a value appears
        // once for each hit landed during the call that reached that step.
        std::vector<int> steps;
    };
    // From 17.0: the first charge after ceil((count - 17) / rate) steps, then one per whole cycle.
    const Case cases[] = {
        {UNIT_LIGHTCAVALRY, false, 36, 1, {24, 69, 114}},
        {UNIT_LIGHTCAVALRY, false, 36, 60, {60, 120, 120}},
        {UNIT_HEAVYCAVALRY, true, 36, 1, {19, 53, 88}},
        {UNIT_HEAVYCAVALRY, false, 20, 1, {4, 29, 54, 79, 104}},
        {UNIT_HEAVYCAVALRY, true, 20, 60, {60, 60, 60, 120, 120, 120, 120}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cast " << c.cast << " frames " << c.frames << " per call " << c.perCall);
        Players[1].technologies[TC_BLOODBATH].progress = c.bloodbath ? 100.0f : 0.0f;
        // step is the fixture's counter, not a local; it is reset so each case's hit steps count
        // from zero.
        step = 0;
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        CTargetUnit* target = Target(2, 7, 5);
        // The attack model's frame count sets the cycle length: slot 36 for light cavalry, 41 for
        // heavy. With 36 frames and one step per call, the light hits at 24, 69 and 114 lie 45
        // steps apart.
        Objects3D[c.cast == UNIT_LIGHTCAVALRY ? 36 : 41].frameCount = c.frames;
        Engage(unit, target);
        ASSERT_EQ(unit->animation, ANIM_ATTACK);
        EXPECT_EQ(unit->frame, 17.0f);
        // With 60 steps a call there are only two calls, at 60 and 120. One call can land several
        // charges, each recorded at that call's step: the heavy bloodbath case with 20 frames
        // takes three at 60 and four at 120.
        while (step < 120)
        {
            step += c.perCall;
            unit->AnimateFrame(c.perCall);
        }
        EXPECT_EQ(target->hits, c.steps);
        // Every case expects the same last sound, 6, from the target.
        EXPECT_EQ(target->lastSound, 6);
        // Both units leave the map so the next case can spawn on blocks (5, 5) and (7, 5) again.
        unit->SetOnMap(false);
        target->SetOnMap(false);
    }
}

TEST_F(ClassWorld, HeavyCavalryDeathSoundsOnceEach)
{
    // Slot 42 is the heavy cavalry's death model, given 42 frames; the first check below confirms
    // that Kill selects it.
    Objects3D[42].frameCount = 42;
    // With 100 steps a call a single call runs the whole death animation, yet each sound flag is
    // still set, both at step 100.
    for (int perCall : {1, 100})
    {
        SCOPED_TRACE(perCall);
        auto* unit = static_cast<CUnitHeavyCavalry*>(Spawn(UNIT_HEAVYCAVALRY, 1, 5, 5));
        unit->Kill();
        ASSERT_EQ(unit->model, 42);
        int first = 0, second = 0, s = 0;
        // The 200-step cap ends the loop if the animation never reaches ANIM_CORPSE.
        while (unit->animation == ANIM_DIE && s < 200)
        {
            s += perCall;
            unit->AnimateFrame(perCall);
            if (!first && unit->deathSound[0]) first = s;
            if (!second && unit->deathSound[1]) second = s;
        }
        EXPECT_EQ(unit->animation, ANIM_CORPSE);
        if (perCall == 1)
        {
            EXPECT_EQ(first, 29);  // 0.8 a step reaches 23.0
            EXPECT_EQ(second, 36); // and 28.0 (27.99999 after 35 steps in float32)
        }
        else
        {
            EXPECT_EQ(first, 100);
            EXPECT_EQ(second, 100);
        }
    }
}

TEST_F(ClassWorld, CavalryDamageLookAndClassData)
{
    struct Case
    {
        float energy;
        int foot, mounted;
    };
    // For each damaged energy the mounted step is twice the foot step, and full energy gives 0 for
    // both.
    const Case cases[] = {{100.0f, 0, 0}, {49.0f, 8, 16}, {24.0f, 4, 8}, {4.0f, 2, 4}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(UnitDamageStep(c.energy), c.foot);
        EXPECT_EQ(MountedDamageStep(c.energy), c.mounted);
    }
    auto* light = static_cast<CUnitLightCavalry*>(Spawn(UNIT_LIGHTCAVALRY, 1, 5, 5));
    auto* heavy = static_cast<CUnitHeavyCavalry*>(Spawn(UNIT_HEAVYCAVALRY, 1, 9, 9));
    light->strikeCounter = 7;
    light->deathSound[0] = 1;
    heavy->strikeCounter = 3;
    heavy->deathSound[1] = 1;
    // strikeCounter fills four bytes with its low byte first, then one byte per death-sound flag:
    // one flag for light cavalry, two for heavy.
    EXPECT_EQ(SaveClass(light), (std::vector<unsigned char>{7, 0, 0, 0, 1}));
    EXPECT_EQ(SaveClass(heavy), (std::vector<unsigned char>{3, 0, 0, 0, 0, 1}));

    std::vector<unsigned char> bytes = SaveClass(heavy);
    CUnitHeavyCavalry loaded(1);
    EXPECT_TRUE(LoadClass(&loaded, bytes));
    EXPECT_EQ(loaded.strikeCounter, 3u);
    EXPECT_EQ(loaded.deathSound[1], 1);
    // Byte 5 is the heavy unit's second death-sound flag; a value of 2 there makes the load fail.
    bytes[5] = 2;
    EXPECT_FALSE(LoadClass(&loaded, bytes));
}

TEST_F(ClassWorld, HoovesByGroundAndTheme)
{
    struct Case
    {
        int height;
        int theme;
        int dust, smoke, rings;
    };
    // Corner heights -7 and -8 raise dust on theme 1 or smoke on theme 0; at -9 both themes raise
    // four water rings instead.
    const Case cases[] = {
        {-7, 0, 0, 10, 0}, {-8, 0, 0, 10, 0}, {-9, 0, 0, 0, 4},
        {-7, 1, 40, 0, 0}, {-8, 1, 40, 0, 0}, {-9, 1, 0, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " theme " << c.theme);
        Particles.Reset();
        TheMap.theme = c.theme;
        CClassUnit* unit = static_cast<CClassUnit*>(Spawn(UNIT_LIGHTCAVALRY, 1, 5, 5));
        TheMap.CornerHeight[6 * MapCornerSize + 6] = c.height;
        unit->Hooves(6, 5);
        EXPECT_EQ(CountParticles(PT_DUST), c.dust);
        EXPECT_EQ(CountParticles(PT_SMOKE), c.smoke);
        EXPECT_EQ(CountParticles(PT_WATER_RING), c.rings);
        // A footprint that is not free raises nothing.
        Particles.Reset();
        // This second player's unit stands on a block that the hooves at (6, 5) would cover.
        CTargetUnit* other = Target(2, 7, 6);
        unit->Hooves(6, 5);
        EXPECT_EQ(CountParticles(PT_DUST) + CountParticles(PT_SMOKE) + CountParticles(PT_WATER_RING), 0);
        other->SetOnMap(false);
        unit->SetOnMap(false);
        TheMap.CornerHeight[6 * MapCornerSize + 6] = 0;
    }
    // The theme goes back to 0 so later tests see the default map.
    TheMap.theme = 0;
}

TEST_F(ClassWorld, FleeRunsFromTheAttacker)
{
    CClassUnit* unit = static_cast<CClassUnit*>(Spawn(UNIT_LIGHTCAVALRY, 1, 10, 10));
    CTargetUnit* enemy = Target(2, 14, 10);
    CTargetUnit* friendUnit = Target(1, 10, 14);
    // A unit of the fleeing unit's own player gives no reason to flee.
    unit->Flee(friendUnit, nullptr);
    EXPECT_EQ(unit->command, CMD_NONE);
    unit->animation = ANIM_WALK;
    unit->Flee(enemy, nullptr);
    EXPECT_EQ(unit->command, CMD_NONE); // nothing while walking
    unit->animation = ANIM_STAND;
    unit->Flee(enemy, nullptr);
    EXPECT_EQ(unit->command, CMD_RUNAWAY);
    EXPECT_EQ(unit->attacker, enemy);
    // The flight is recorded as a block order, and its x is the attacker's column, 14.
    EXPECT_EQ(unit->commandBlock[0], 14);
    EXPECT_EQ(unit->targetType, TARGET_BLOCK);
    // The route ends farther than the attacker's sight.
    ASSERT_TRUE(unit->RunAway());
    EXPECT_EQ(unit->command, CMD_NONE);
    EXPECT_TRUE(unit->moving);
    EXPECT_GT(unit->pathStepCount, 0);
}

TEST_F(ClassWorld, CorpseDrawingLeavesTheUnitAsItWas)
{
    for (int cast : {UNIT_WORKER, UNIT_WARRIOR, UNIT_HEAVYCAVALRY, UNIT_PRIEST, UNIT_CATAPULT, UNIT_DEMOLISHMAN})
    {
        SCOPED_TRACE(cast);
        CUnit* unit = Spawn(cast, 1, 5, 5);
        // Arbitrary model and frame values, so any change the corpse drawing leaves behind would
        // show.
        unit->model = 7;
        unit->frame = 3.5f;
        // Two calls with different arguments cover more than one way through the drawing.
        unit->RenderCorpse(0.5f, 0.25f, 200);
        unit->RenderCorpse(1.0f, 1.0f, 200);
        EXPECT_EQ(unit->model, 7);
        EXPECT_EQ(unit->frame, 3.5f);
        // After drawing, each listed model slot's fadeAlpha must read -1 again.
        for (int slot : {11, 12, 16, 17, 42, 43, 26})
            EXPECT_EQ(Objects3D[slot].fadeAlpha, -1);
        unit->SetOnMap(false);
    }
}
