#include "tests/units/ClassWorld.h"

#include "engine/GlobalFunc.h"
#include "units/C_Unit_Catapult.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <cmath>

namespace
{
CUnitCatapult* AsCatapult(CUnit* unit)
{
    Objects3D[25].frameCount = 20; // throw
    Objects3D[27].frameCount = 8;  // reload
    return static_cast<CUnitCatapult*>(unit);
}

// Orders a throw at the ground and runs the catapult until its stone flies; -1 when none.
int ThrowAtGround(CUnitCatapult* catapult, int x, int y)
{
    catapult->SetOrder(nullptr, nullptr, nullptr, x, y, CMD_ATTACKGROUND);
    if (!catapult->PerformAction(0)) return -1;
    catapult->shownDirection = catapult->direction;
    for (int step = 0; step < 10; step++)
    {
        catapult->AnimateFrame(1);
        const int stone = FindParticle(PT_CATAPULT_STONE);
        if (stone >= 0) return stone;
    }
    return -1;
}
} // namespace

TEST_F(ClassWorld, CatapultGroundSpread)
{
    struct Case
    {
        int distance;
        bool ballistic;
        float bound; // blocks from the aimed block's centre
    };
    // Base spread +-0.25; without ballistics (d - 5) x 0.1 more per axis.
    const Case cases[] = {
        {5, false, 0.25f}, {5, true, 0.25f}, {10, false, 0.75f}, {10, true, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " ballistic " << c.ballistic);
        Players[1].technologies[TC_BALLISTIC].progress = c.ballistic ? 100.0f : 0.0f;
        float worst = 0.0f;
        for (int seed = 1; seed <= 40; seed++)
        {
            Particles.Reset();
            SeedRandom(seed);
            CUnitCatapult* catapult = AsCatapult(Spawn(UNIT_CATAPULT, 1, 2, 10));
            // The distance is measured from the centre block (3, 11).
            const int stone = ThrowAtGround(catapult, 3 + c.distance, 11);
            ASSERT_GE(stone, 0);
            const float dx = std::fabs(Particles[stone].vecA[0] - (3.5f + c.distance));
            const float dy = std::fabs(Particles[stone].vecA[2] - 11.5f);
            EXPECT_LE(dx, c.bound + 1e-4f);
            EXPECT_LE(dy, c.bound + 1e-4f);
            worst = std::max(worst, std::max(dx, dy));
            catapult->SetOnMap(false);
            Players[1].Free();
            Players[1].Init(1, 1, PLAYER_COMPUTER, nullptr);
            Players[1].technologies[TC_BALLISTIC].progress = c.ballistic ? 100.0f : 0.0f;
        }
        EXPECT_GT(worst, c.bound * 0.5f); // the spread is really used
    }
}

TEST_F(ClassWorld, CatapultThrowSequenceAndMinimumRange)
{
    CUnitCatapult* catapult = AsCatapult(Spawn(UNIT_CATAPULT, 1, 2, 10));
    catapult->SetOrder(nullptr, nullptr, nullptr, 10, 11, CMD_ATTACKGROUND);
    ASSERT_TRUE(catapult->PerformAction(0));
    ASSERT_EQ(catapult->animation, ANIM_ATTACK);
    EXPECT_EQ(catapult->enabled, 0);
    catapult->shownDirection = catapult->direction;
    // Steps of: the stone, the reload, the next throw's start.
    int stoneStep = 0, reloadStep = 0, againStep = 0;
    for (int step = 1; step <= 60 && !againStep; step++)
    {
        const int before = catapult->animation;
        catapult->AnimateFrame(1);
        if (!stoneStep && CountParticles(PT_CATAPULT_STONE) == 1) stoneStep = step;
        if (!reloadStep && catapult->animation == ANIM_RELOAD)
        {
            reloadStep = step;
            EXPECT_EQ(catapult->model, 27);
            EXPECT_EQ(catapult->shotFlag, 0);
        }
        if (before == ANIM_RELOAD && catapult->animation == ANIM_ATTACK) againStep = step;
    }
    EXPECT_EQ(stoneStep, 4); // 3.2 passes 3.0
    EXPECT_GE(reloadStep, 25);
    EXPECT_LE(reloadStep, 26);
    EXPECT_GE(againStep, reloadStep + 10);
    EXPECT_LE(againStep, reloadStep + 11);
    EXPECT_EQ(catapult->frame, 0.0f);
    EXPECT_EQ(CountParticles(PT_CATAPULT_STONE), 1);

    // Three blocks from the centre block is within the tolerance of the minimum range, two is not.
    for (int gap : {3, 2})
    {
        SCOPED_TRACE(gap);
        catapult->SetOrder(nullptr, nullptr, nullptr, 3 + gap, 11, CMD_ATTACKGROUND);
        catapult->animation = ANIM_STAND;
        catapult->StartAnimation();
        EXPECT_EQ(catapult->IsTargetInRange(), gap == 3);
    }
}

TEST_F(ClassWorld, CatapultLaunchOffsetFollowsTheGround)
{
    CUnitCatapult* catapult = AsCatapult(Spawn(UNIT_CATAPULT, 1, 10, 10));
    catapult->shownDirection = catapult->direction = 0;
    catapult->UpdateLaunchOffset();
    EXPECT_NEAR(catapult->launchOffset[0], 0.0f, 1e-5f);
    EXPECT_NEAR(catapult->launchOffset[1], 41.0f, 1e-4f);
    EXPECT_NEAR(catapult->launchOffset[2], 2.8f / 32.0f, 1e-5f);
    const float flat[3] = {catapult->launchOffset[0], catapult->launchOffset[1], catapult->launchOffset[2]};

    // A slope rising ahead leans the arm back; the throw uses the same offset undrawn.
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] = y * 16;
    catapult->UpdateLaunchOffset();
    const float sloped[3] = {catapult->launchOffset[0], catapult->launchOffset[1], catapult->launchOffset[2]};
    EXPECT_GT(catapult->pitch, 0.1f);
    EXPECT_NE(sloped[2], flat[2]);
    catapult->launchOffset[1] = 0.0f;
    const int stone = ThrowAtGround(catapult, 11, 20);
    ASSERT_GE(stone, 0);
    const float thrown[3] = {catapult->launchOffset[0], catapult->launchOffset[1], catapult->launchOffset[2]};
    EXPECT_GT(thrown[1], 30.0f); // refreshed by the throw itself, never drawn
    catapult->UpdateLaunchOffset();
    EXPECT_EQ(catapult->launchOffset[1], thrown[1]);
    EXPECT_NEAR(Particles[stone].vecB[0], catapult->centre[0] + thrown[0], 1e-4f);
    EXPECT_NEAR(Particles[stone].vecB[2], catapult->centre[1] - thrown[2], 1e-4f);
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] = 0;
}

// The wreck is drawn with the tilt of the ground under it, worked out by the corpse drawing itself.
TEST_F(ClassWorld, CatapultWreckLiesTiltedOnTheSlope)
{
    CUnitCatapult* catapult = AsCatapult(Spawn(UNIT_CATAPULT, 1, 10, 10));
    catapult->shownDirection = catapult->direction = 0;
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] = y * 16;
    catapult->pitch = catapult->roll = 0.0f;
    catapult->groundHeight = 0.0f;
    catapult->RenderCorpse(1.0f, 0.0f, 255);
    EXPECT_GT(catapult->pitch, 0.1f);
    EXPECT_GT(catapult->groundHeight, 100.0f);
    const float drawn[2] = {catapult->pitch, catapult->groundHeight};
    catapult->UpdateLaunchOffset();
    EXPECT_EQ(catapult->pitch, drawn[0]) << "the same tilt as the living catapult";
    EXPECT_EQ(catapult->groundHeight, drawn[1]);
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] = 0;
}

TEST_F(ClassWorld, CatapultAnswersOnlyStandingAndSavesItsOffset)
{
    CUnitCatapult* catapult = AsCatapult(Spawn(UNIT_CATAPULT, 1, 2, 10));
    CTargetUnit* enemy = Target(2, 10, 11);
    catapult->stance = STANCE_AGGRESSIVE;
    catapult->animation = ANIM_WALK;
    catapult->onAttacked(enemy, nullptr);
    EXPECT_EQ(catapult->attacker, nullptr);
    catapult->animation = ANIM_STAND;
    catapult->onAttacked(enemy, nullptr);
    EXPECT_EQ(catapult->attacker, enemy);
    EXPECT_EQ(catapult->command, CMD_ATTACK);
    EXPECT_EQ(catapult->rangedAction, 1);

    catapult->shotFlag = 1;
    catapult->launchOffset[0] = 0.5f;
    const std::vector<unsigned char> bytes = SaveClass(catapult);
    ASSERT_EQ(bytes.size(), 13u);
    CUnitCatapult loaded(1);
    EXPECT_TRUE(LoadClass(&loaded, bytes));
    EXPECT_EQ(loaded.launchOffset[0], 0.5f);
    EXPECT_EQ(loaded.launchOffset[1], 41.0f);
    float wood = 0, stone = 1, gold = 1;
    catapult->GetRepairCost(&wood, &stone, &gold);
    EXPECT_EQ(wood, 0.5f);
    EXPECT_EQ(stone + gold, 0.0f);
}

// A stone or a cannonball goes to the target, never to where the thrower stands, and leaves with the
// thrower facing the target: a ground attack ordered from out of range (the walk's end overwrites the
// order's block), a catapult that picks an enemy by itself while idle, and a galley's ground shot
// ordered from out of range.
TEST_F(ClassWorld, SiegeShotsGoToTheTargetNotTheThrower)
{
    struct Case
    {
        const char* name;
        int cast;
        bool ground; // an ordered ground attack, else an enemy found while idle
        int from[2], to[2];
        uint32_t projectile;
    };
    const Case cases[] = {
        {"catapult ground", UNIT_CATAPULT, true, {2, 10}, {28, 11}, PT_CATAPULT_STONE},
        {"catapult idle", UNIT_CATAPULT, false, {2, 10}, {11, 11}, PT_CATAPULT_STONE},
        {"galley ground", UNIT_WARGALLEY, true, {2, 10}, {30, 11}, PT_CANNONBALL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Particles.Reset();
        for (int x = 0; x < Size; x++)
            for (int y = 0; y < Size; y++)
                TheMap.Block(x, y).waterLevel = c.cast == UNIT_WARGALLEY ? 12 : 0;
        Players[1].technologies[TC_BALLISTIC].progress = 100.0f;
        Objects3D[25].frameCount = 20;
        Objects3D[27].frameCount = 8;
        CUnit* thrower = Spawn(c.cast, 1, c.from[0], c.from[1]);
        CUnit* enemy = nullptr;
        if (c.ground)
            thrower->SetOrder(nullptr, nullptr, nullptr, c.to[0], c.to[1], CMD_ATTACKGROUND);
        else
        {
            enemy = Target(2, c.to[0], c.to[1]);
            thrower->stance = STANCE_AGGRESSIVE;
            thrower->Stop(); // idle again: it looks round
        }
        int shot = -1;
        uint32_t clock = 1000;
        for (int i = 0; i < 3000 && shot < 0; i++)
        {
            clock += 20;
            plat::SetTestClock(clock);
            UpdateUnitsAndBuildings(1);
            shot = FindParticle(c.projectile);
        }
        ASSERT_GE(shot, 0);
        const float aimX = Particles[shot].vecA[0], aimY = Particles[shot].vecA[2];
        EXPECT_NEAR(aimX, c.to[0] + 0.5f, 1.5f);
        EXPECT_NEAR(aimY, c.to[1] + 0.5f, 1.5f);
        EXPECT_GT(std::fabs(aimX - thrower->centre[0]) + std::fabs(aimY - thrower->centre[1]), 3.0f);
        // Headings: 0 along +y, 90 along +x.
        const float toTarget = std::atan2(c.to[0] + 0.5f - thrower->centre[0], c.to[1] + 0.5f - thrower->centre[1]) *
                               57.29578f;
        const float off = std::fmod(std::fabs(static_cast<float>(thrower->direction) - toTarget) + 360.0f, 360.0f);
        EXPECT_LE(std::min(off, 360.0f - off), 10.0f) << "thrown facing " << thrower->direction;
        // The thrower stands still while what it threw comes down.
        for (int tick = 0; tick < 2000 && FindParticle(c.projectile) >= 0; tick++)
            Particles.Update(1);
        ASSERT_LT(FindParticle(c.projectile), 0) << "still in flight";
        EXPECT_EQ(thrower->energy, 100.0f);
        if (enemy)
        {
            EXPECT_FALSE(static_cast<CTargetUnit*>(enemy)->hits.empty()) << "the enemy was not hit";
        }
        for (CUnit* unit : {thrower, enemy})
            if (unit)
            {
                unit->SetOnMap(false);
                Players[unit->owner].RemoveUnit(unit);
                delete unit;
            }
    }
}
