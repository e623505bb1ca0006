/*
 * Tests CUnitArcher and CUnitCrossbowman in a fixture that builds its own model table, with frame
 * counts for slots 20 and 48, and seeds the random source. Shooters are engaged on a probe with
 * huge hit points and animated. They are judged by the owner's COUNTER_ARROWS_SHOT counter and by
 * the arrow particle found for the shooter. The tests check when the first shot comes with and
 * without TC_BLOODBATH, that batching AnimateFrame calls changes nothing, and where arrows land
 * with and without TC_BALLISTIC. They also check that a target out of range at the shot frame gets
 * nothing, which arrow type TC_FLAMEARROW gives, and how shotFlag is loaded.
 */
#include "tests/units/UnitWorld.h"

#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit_Ranged.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

namespace test_C_Unit_Ranged
{
// Each test gets its own Objects3D array, created in SetUp and freed in TearDown, so frame counts
// set by one test do not carry over to the next.
class RangedWorld : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        // ModelSlotCount default models are created, and only slots 20 and 48 get a frame count,
        // 20.
        Objects3D = new C3DObject[ModelSlotCount];
        Objects3D[20].frameCount = 20;
        Objects3D[48].frameCount = 20;
        // Seeding with 7 makes every random draw in a test repeat from run to run.
        SeedRandom(7);
    }
    void TearDown() override
    {
        UnitWorld::TearDown();
        delete[] Objects3D;
        Objects3D = nullptr;
    }


    // Orders an attack on the target's block, expects PerformAction(0) to accept it, then lines
    // shownDirection up with direction so the shooter starts without turning.
    static void Engage(CUnit* unit, CUnit* target)
    {
        unit->SetOrder(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK);
        EXPECT_TRUE(unit->PerformAction(0));
        unit->shownDirection = unit->direction;
    }

    static int Shots(int owner) { return Players[owner].gameCounters[COUNTER_ARROWS_SHOT]; }

    // The last arrow of the shooter.
    static const TParticle* Arrow(CUnit* shooter)
    {
        // The whole pool is scanned and found is overwritten on each match, so the match with the
        // highest pool index is returned; the result is null when the shooter has none.
        const TParticle* found = nullptr;
        for (int i = 0; i < ParticleCapacity; i++)
            if ((Particles[i].type == PT_ARROW || Particles[i].type == PT_FIRE_ARROW) &&
                Particles[i].ownerUnit == shooter)
                found = &Particles[i];
        return found;
    }
};
} // namespace test_C_Unit_Ranged
using namespace test_C_Unit_Ranged;

TEST_F(RangedWorld, FactoryMakesTheShooters)
{
    EXPECT_NE(dynamic_cast<CUnitArcher*>(Spawn(UNIT_ARCHER, 1, 3, 3)), nullptr);
    EXPECT_NE(dynamic_cast<CUnitCrossbowman*>(Spawn(UNIT_CROSSBOWMAN, 1, 5, 3)), nullptr);
}

TEST_F(RangedWorld, ShotTiming)
{
    struct Case
    {
        int cast;
        bool bloodbath;
        int firstShot;
    };
    // Float32 frames: 0.35 reaches 9.0 at step 26, 0.455 at step 20, 0.6 reaches 1.0 at step 2.
    const Case cases[] = {{UNIT_ARCHER, false, 26}, {UNIT_ARCHER, true, 20}, {UNIT_CROSSBOWMAN, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cast " << c.cast << " bloodbath " << c.bloodbath);
        Players[1].technologies[TC_BLOODBATH].progress = c.bloodbath ? 100.0f : 0.0f;
        Players[1].gameCounters[COUNTER_ARROWS_SHOT] = 0;
        CUnit* shooter = Spawn(c.cast, 1, 5, 5);
        CProbeUnit* target = Probe(2, 8, 5);
        target->maxHitPoints = 1.0e7f;
        Engage(shooter, target);
        ASSERT_EQ(shooter->animation, ANIM_ATTACK);
        int first = 0;
        for (int step = 1; step <= 200; step++)
        {
            shooter->AnimateFrame(1);
            // Direction is re-aligned every step so turning never stalls the animation.
            shooter->shownDirection = shooter->direction;
            if (!first && Shots(1) == 1) first = step;
            // The bound 1 + step/20 allows one shot per 20-step stretch, so a second arrow within
            // one cycle fails at once.
            ASSERT_LE(Shots(1), 1 + step / 20) << "two shots in one cycle";
        }
        EXPECT_EQ(first, c.firstShot);
        const int perStep = Shots(1);
        // 200 steps must hold at least three shots for every cast.
        EXPECT_GE(perStep, 3);

        // The same 200 steps in calls of 60 (and a rest) give the same shots.
        CUnit* again = Spawn(c.cast, 3, 5, 10);
        CProbeUnit* other = Probe(2, 8, 10);
        other->maxHitPoints = 1.0e7f;
        Players[3].technologies[TC_BLOODBATH].progress = c.bloodbath ? 100.0f : 0.0f;
        Engage(again, other);
        for (int n : {60, 60, 60, 20})
            again->AnimateFrame(n);
        EXPECT_EQ(Shots(3), perStep);
        // Player 3's counter is cleared because the next case uses that player again.
        Players[3].gameCounters[COUNTER_ARROWS_SHOT] = 0;
        for (CUnit* u : {shooter, static_cast<CUnit*>(target), again, static_cast<CUnit*>(other)})
            u->SetOnMap(false);
    }
}

TEST_F(RangedWorld, AimAtAStandingTarget)
{
    for (bool ballistic : {false, true})
    {
        SCOPED_TRACE(ballistic);
        Players[1].technologies[TC_BALLISTIC].progress = ballistic ? 100.0f : 0.0f;
        for (int seed = 1; seed <= 5; seed++)
        {
            SeedRandom(static_cast<uint32_t>(seed));
            // Each seed starts from an empty particle pool so Arrow finds only this archer's shot.
            Particles.Shutdown();
            Particles.InitPool(ParticleCapacity);
            CUnit* archer = Spawn(UNIT_ARCHER, 1, 5, 5);
            CProbeUnit* target = Probe(2, 8, 7);
            target->maxHitPoints = 1.0e7f;
            Engage(archer, target);
            archer->AnimateFrame(30);
            const TParticle* arrow = Arrow(archer);
            ASSERT_NE(arrow, nullptr);
            // The target's block (8,7) has its centre at (8.5,7.5), and dx and dy are the offsets
            // of vecA from that centre.
            const float dx = arrow->vecA[0] - 8.5f, dy = arrow->vecA[2] - 7.5f;
            if (ballistic)
            {
                EXPECT_EQ(dx, 0.0f);
                EXPECT_EQ(dy, 0.0f);
            }
            else
            {
                EXPECT_LE(std::fabs(dx), 0.2f);
                EXPECT_LE(std::fabs(dy), 0.2f);
            }
            EXPECT_EQ(arrow->targetUnit, target);
            archer->SetOnMap(false);
            target->SetOnMap(false);
        }
    }
}

TEST_F(RangedWorld, OutOfRangeAtTheShotFrameShootsNothing)
{
    CUnit* archer = Spawn(UNIT_ARCHER, 1, 5, 5);
    CProbeUnit* target = Probe(2, 8, 5);
    Engage(archer, target);
    // The target is moved to (25,5) by taking it off the map, changing blockX and placing it
    // again, so the map blocks follow the move.
    target->SetOnMap(false);
    target->blockX = 25;
    target->SetOnMap(true);
    // 30 steps pass the archer's shot frame, where the target is out of range, so nothing is fired
    // or counted.
    archer->AnimateFrame(30);
    EXPECT_EQ(Shots(1), 0);
    EXPECT_EQ(Arrow(archer), nullptr);
}

TEST_F(RangedWorld, FlameBoltsNeedTheResearch)
{
    struct Case
    {
        int cast;
        bool flame;
        int type;
    };
    // The crossbowman fires PT_FIRE_ARROW only with TC_FLAMEARROW, while the archer keeps PT_ARROW
    // even with it.
    for (const Case c : {Case{UNIT_CROSSBOWMAN, false, PT_ARROW}, Case{UNIT_CROSSBOWMAN, true, PT_FIRE_ARROW},
                         Case{UNIT_ARCHER, true, PT_ARROW}})
    {
        Players[1].technologies[TC_FLAMEARROW].progress = c.flame ? 100.0f : 0.0f;
        CUnit* shooter = Spawn(c.cast, 1, 5, 5);
        CProbeUnit* target = Probe(2, 8, 5);
        target->maxHitPoints = 1.0e7f;
        Engage(shooter, target);
        shooter->AnimateFrame(30);
        const TParticle* arrow = Arrow(shooter);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->type, static_cast<uint32_t>(c.type));
        shooter->SetOnMap(false);
        target->SetOnMap(false);
    }
}

TEST_F(RangedWorld, ShotFlagRoundTrip)
{
    CUnitArcher archer(1);
    archer.shotFlag = 1;
    CSaveGame out;
    out.OpenForSave(nullptr);
    archer.SaveClassData(&out);
    // A saved archer writes one byte.
    ASSERT_EQ(out.position, 1);
    // A byte of 1 loads as shotFlag 1, while a byte of 2 sets in.error.
    for (unsigned char byte : {1, 2})
    {
        CSaveGame in;
        in.mode = 1;
        in.body = new unsigned char[1]{byte};
        in.size = 1;
        CUnitArcher loaded(1);
        loaded.LoadClassData(&in);
        EXPECT_EQ(in.error, byte > 1);
        if (byte == 1) { EXPECT_EQ(loaded.shotFlag, 1); }
    }
}
