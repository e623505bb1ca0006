/*
 * Checks how a building lights and puts out its fire points, how decoration footprints are
 * described, and where torch flames are placed, all against the global map and particle pool. The
 * fixture gives each test a flat 16 by 16 map and a 300-particle pool, then empties both
 * afterwards. ThreeByThree stands at block (4, 5), and its fire-point table is filled for
 * whichever cast it is given. Tests set health and buildProgress, then call UpdateFirePoints. A
 * point counts as lit while it holds a particle index other than -1.
 */
#include "buildings/C_Building.h"
#include "buildings/C_BuildingPlacement.h"
#include "effects/C_Particles.h"
#include "world/C_GameMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Fixed 3 by 3 footprint with a cast chosen per test, so one type can stand in for every building
// class's fire-point table.
class ThreeByThree : public CBuilding
{
  public:
    // The constructor body runs after cast has been stored, so the table is filled once, at
    // construction, for that cast.
    explicit ThreeByThree(int cast) : CBuilding(4, 5, 0), cast(cast) { AddClassFirePoints(this, cast); }
    int GetWidth() override { return 3; }
    int GetHeight() override { return 3; }
    int GetBuildingCast() override { return cast; }
    int cast;
};

class BuildingFireTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // All corners are at height 0, so a fire point's y is just its own height offset.
        SetMap(16, 16, 0);
        Particles.InitPool(300);
    }
    void TearDown() override
    {
        Particles.Shutdown();
        // Shrinking the map to 0 by 0 keeps one test's blocks out of the next.
        SetMap(0, 0, 0);
    }
    // Also clears every block's water level and its unit and building links. A negative
    // cornerHeight puts the terrain below zero.
    static void SetMap(int w, int h, int cornerHeight)
    {
        TheMap.width = w;
        TheMap.height = h;
        for (int& c : TheMap.CornerHeight)
            c = cornerHeight;
        for (TMapBlock& b : TheMap.Blocks)
        {
            b.waterLevel = 0;
            b.unit = nullptr;
            b.building = nullptr;
        }
    }
    // Scans only the first firePointCount records. Spare records past the count are not counted.
    static int Burning(const CBuilding& b)
    {
        int n = 0;
        for (int i = 0; i < b.firePointCount; i++)
            n += b.firePoints[i].particle != -1;
        return n;
    }
};

TEST_F(BuildingFireTest, HousePointsBurnByStrictThresholdsOnlyWhenComplete)
{
    ThreeByThree house(5);
    // Capacity is one more than the rows for this cast, which leaves the spare record used in a
    // later test.
    ASSERT_EQ(house.firePointCapacity, 6);
    ASSERT_EQ(house.firePointCount, 5);
    // House thresholds 60, 50, 40, 40, 30 with sizes 20, 30, 40, 40, 30 over nine blocks.
    struct Step
    {
        float health, progress;
        int burning, level;
    } steps[] = {
        {10, 50, 0, 0},      // under construction nothing lights
        {60, 100.0f, 0, 0},  // equal threshold does not light
        {35, 100.0f, 4, 14}, // 60, 50, 40, 40
        {40, 100.0f, 4, 14}, // equal threshold does not put out
        {45, 100.0f, 2, 5},  // 60, 50
        {20, 99.9f, 2, 5},   // incomplete: nothing changes
        {60, 100.0f, 1, 2},  // 60 stays, 50 out
        {100, 100.0f, 0, 0},
    };
    // The steps run in order on one house, so each expectation depends on what the earlier steps
    // left lit. For example, going from health 45 to 60 keeps the 60 point lit, because the
    // threshold is equal, and puts out the 50 point.
    for (const Step& s : steps)
    {
        house.health = s.health;
        house.buildProgress = s.progress;
        house.UpdateFirePoints();
        EXPECT_EQ(Burning(house), s.burning) << s.health;
        EXPECT_EQ(house.fireLevel, s.level) << s.health;
    }
    // Health 25 is below all five thresholds, so all five points light and each takes one new
    // particle. StopFirePoints then frees every one of them.
    const int before = Particles.ParticleCount();
    house.health = 25;
    house.UpdateFirePoints();
    EXPECT_EQ(Particles.ParticleCount(), before + 5);
    house.StopFirePoints();
    EXPECT_EQ(Particles.ParticleCount(), before);
    EXPECT_EQ(Burning(house), 0);
}

TEST_F(BuildingFireTest, FirePitStandsOnTheClampedCornerHeight)
{
    ThreeByThree house(5);
    house.buildProgress = 100.0f;
    house.health = 55;
    // Offsets are relative to the building's block, so the pit is expected at (4 + 1.9, 5 + 1.2),
    // 64 above ground 0.
    house.UpdateFirePoints(); // only the first point: 1.9 / 64 / 1.2, size 20
    ASSERT_EQ(Burning(house), 1);
    const TParticle& p = Particles[house.firePoints[0].particle];
    EXPECT_EQ(p.type, static_cast<uint32_t>(PT_FIRE_PIT));
    EXPECT_FLOAT_EQ(p.x, 4 + 1.9f);
    EXPECT_FLOAT_EQ(p.z, 5 + 1.2f);
    EXPECT_FLOAT_EQ(p.y, 64.0f);
    house.StopFirePoints();

    // Point 0 was stopped just before this, so the next update relights it with a new particle on
    // the lowered terrain; health is still 55.
    SetMap(16, 16, -40);
    ASSERT_LT(TheMap.GetHeight(4, 5), 0.0f);
    house.UpdateFirePoints();
    // The terrain is negative here, yet y stays 64, so the ground height used for a fire pit is
    // clamped at zero.
    EXPECT_FLOAT_EQ(Particles[house.firePoints[0].particle].y, 64.0f); // below zero counts as zero
    house.StopFirePoints();
}

// A record past firePointCount must already be zeroed and unlit before anything is added to it.
TEST_F(BuildingFireTest, UnfilledRecordsAreDefinedAndExtraPointsAreRefused)
{
    ThreeByThree house(5);
    const TFirePoint& sixth = house.firePoints[5];
    EXPECT_EQ(sixth.threshold, 0.0f);
    EXPECT_EQ(sixth.x + sixth.y + sixth.z + sixth.size, 0.0f);
    EXPECT_EQ(sixth.particle, -1);
    house.AddFirePoint(90, 1, 1, 1, 10);
    // The first call fills the last free record, index 5. The second call finds count equal to
    // capacity and adds nothing.
    house.AddFirePoint(90, 1, 1, 1, 10); // past the capacity
    EXPECT_EQ(house.firePointCount, 6);
    EXPECT_EQ(house.firePoints[5].threshold, 90.0f);

    // One row per cast: capacity, filled rows, first threshold and last size. Casts 9, 10, 12 and
    // 18 get no fire points at all.
    struct Case
    {
        int cast, capacity, rows;
        float firstThreshold, lastSize;
    } cases[] = {
        {1, 10, 10, 60, 30},  {2, 10, 10, 60, 40}, {3, 9, 9, 60, 20}, {4, 9, 9, 60, 40},
        {5, 6, 5, 60, 30},    {6, 5, 5, 60, 20},   {7, 5, 5, 60, 30}, {8, 9, 9, 60, 20},
        {9, 0, 0, 0, 0},      {11, 6, 6, 60, 30},  {12, 0, 0, 0, 0},  {13, 11, 11, 60, 50},
        {15, 10, 10, 60, 20}, {10, 0, 0, 0, 0},    {18, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        ThreeByThree b(c.cast);
        EXPECT_EQ(b.firePointCapacity, c.capacity) << c.cast;
        ASSERT_EQ(b.firePointCount, c.rows) << c.cast;
        if (c.rows == 0) continue;
        EXPECT_EQ(b.firePoints[0].threshold, c.firstThreshold) << c.cast;
        EXPECT_EQ(b.firePoints[c.rows - 1].size, c.lastSize) << c.cast;
        // Every record up to capacity, filled or spare, starts unlit.
        for (int i = 0; i < b.firePointCapacity; i++)
            EXPECT_EQ(b.firePoints[i].particle, -1);
    }
}

// A mask holds one '1' or '0' per footprint block, so its length is w times h. Unknown subtypes
// give an empty mask and a 0 by 0 size.
TEST(DecorationFootprint, MasksMatchTheirFootprints)
{
    struct Case
    {
        int shapeClass, subtype, w, h;
        const char* mask;
    } cases[] = {
        {DSC_GRAVE, 27, 1, 2, "11"},        {DSC_GRAVE, 28, 1, 1, "1"},
        {DSC_GRAVE, 29, 2, 1, "11"},        {DSC_GRAVE, 30, 1, 2, "11"},
        {DSC_GRAVE, 31, 0, 0, ""},          {DSC_CAVEWALL, 42, 4, 1, "1111"},
        {DSC_CAVEWALL, 45, 4, 1, "1111"},   {DSC_CAVEWALL, 44, 1, 4, "1111"},
        {DSC_CAVEWALL, 48, 1, 4, "1111"},   {DSC_CAVEWALL, 60, 1, 1, "1"},
        {DSC_CAVEWALL, 62, 2, 1, "11"},     {DSC_CAVEWALL, 63, 1, 2, "11"},
        {DSC_CAVEWALL, 66, 2, 2, "1111"},   {DSC_CAVEWALL, 67, 3, 3, "111111111"},
        {DSC_CAVEWALL, 69, 3, 2, "111110"}, {DSC_CAVEWALL, 40, 0, 0, ""},
        {DSC_CAVEWALL, 70, 0, 0, ""},       {DSC_TORCH, 33, 2, 2, "1111"},
        {DSC_TORCH, 36, 1, 1, "1"},         {DSC_TORCH, 79, 1, 1, "1"},
        {DSC_TORCH, 37, 0, 0, ""},          {DSC_COLUMN, 73, 2, 2, "1111"},
        {DSC_COLUMN, 74, 0, 0, ""},         {DSC_PLAIN, 5, 1, 1, "1"},
    };
    for (const Case& c : cases)
    {
        // Starting w and h at -1 shows that the call writes both values, even when it reports a 0
        // by 0 footprint.
        int w = -1, h = -1;
        EXPECT_EQ(std::string(GetDecorationFootprint(c.shapeClass, c.subtype, &w, &h)), c.mask) << c.subtype;
        EXPECT_EQ(w, c.w) << c.subtype;
        EXPECT_EQ(h, c.h) << c.subtype;
    }
    // A sweep over subtypes 0 to 80 for each shape class checks only that the mask length agrees
    // with w * h.
    for (int shape : {DSC_PLAIN, DSC_GRAVE, DSC_CAVEWALL, DSC_TORCH, DSC_COLUMN})
        for (int subtype = 0; subtype <= 80; subtype++)
        {
            int w = 0, h = 0;
            const size_t length = std::strlen(GetDecorationFootprint(shape, subtype, &w, &h));
            EXPECT_EQ(length, static_cast<size_t>(w * h)) << shape << " " << subtype;
        }
}

// Unlike fire pits, torch flames use the raw terrain height, so on ground below zero the flame
// sits below its offset.
TEST_F(BuildingFireTest, TorchFlamesStandOnTheUnclampedTerrain)
{
    SetMap(16, 16, -40);
    const float ground = TheMap.GetHeight(3.5f, 2.5f);
    ASSERT_LT(ground, 0.0f);
    struct Case
    {
        int subtype;
        uint32_t type;
        float dx, dh, size;
    } cases[] = {
        {32, PT_FLAME_EMITTER, 0.5f, 74, 15}, {33, PT_FIRE_PIT, 1.0f, 25, 40},
        {34, PT_FLAME_EMITTER, 0.5f, 42, 10}, {35, PT_FLAME_EMITTER, 0.5f, 6, 15},
        {36, PT_FLAME_EMITTER, 0.5f, 12, 23}, {76, PT_FLAME_EMITTER, 0.5f, 84, 17},
        {79, PT_FLAME_EMITTER, 0.5f, 84, 17},
    };
    for (const Case& c : cases)
    {
        const int index = StartTorchFlame(c.subtype, 3, 2);
        ASSERT_GE(index, 0) << c.subtype;
        const TParticle& p = Particles[index];
        EXPECT_EQ(p.type, c.type) << c.subtype;
        EXPECT_FLOAT_EQ(p.x, 3 + c.dx) << c.subtype;
        EXPECT_FLOAT_EQ(p.z, 2 + c.dx) << c.subtype;
        EXPECT_FLOAT_EQ(p.y, TheMap.GetHeight(3 + c.dx, 2 + c.dx) + c.dh) << c.subtype;
        EXPECT_FLOAT_EQ(p.size, c.size) << c.subtype;
        // Each particle is freed straight away, so the pool count taken after the loop shows only
        // what the refused subtypes might add.
        Particles.FreeParticle(index, false);
    }
    const int before = Particles.ParticleCount();
    // Subtypes without a torch return -1 and must not take a particle from the pool.
    for (int subtype : {31, 37, 75, 80})
        EXPECT_EQ(StartTorchFlame(subtype, 3, 2), -1);
    EXPECT_EQ(Particles.ParticleCount(), before);
}
} // namespace
