// Terrain shaping of the random maps: push circles, island growth, shore distances, water heights
// and the smooth random field.
#include "editor/C_PushCircles.h"
#include "editor/C_RandomMapGenerator.h"
#include "engine/GlobalFunc.h"
#include "tests/support/RandomMapWorld.h"
#include "world/C_RangeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
class ShapingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = OpenRandomMapWorld("shaping", false, false);
        // haveFullMap keeps whether BuildRandomMapRanges reported the full-map range table; the
        // islands test skips without it.
        haveFullMap = BuildRandomMapRanges();
    }
    void TearDown() override { CloseRandomMapWorld(folder); }
    std::string folder;
    bool haveFullMap = false;
};

TEST_F(ShapingTest, CirclesSeparateStayInsideAndFixedOnesStay)
{
    SeedRandom(7);
    CPushCircles set;
    set.Init(64, 48);
    set.Add(20.0f, 20.0f, 4.0f, 8.0f, 5.0f, 3.0f);
    set.Add(20.0f, 20.0f, 4.0f, 8.0f, 5.0f, 3.0f);
    set.Relax(10);
    // Two identical circles added at the same spot must be more than 2 apart after 10 relax steps.
    EXPECT_GT(std::hypot(set.circles[0].x - set.circles[1].x, set.circles[0].y - set.circles[1].y), 2.0f);

    // A light fixed circle beside a heavy one, and a crowd at one corner.
    set.Init(64, 48);
    // AddFixed returns the index into circles. The fixed circle must keep its exact coordinates
    // even though a heavy circle overlaps it.
    const int fixed = set.AddFixed(10.0f, 10.0f, 5.0f, 10.0f, 1.0f, 0.0f);
    set.Add(12.0f, 10.0f, 5.0f, 10.0f, 100.0f, 2.0f);
    // Six circles start at (1, 1) and must be pushed to lie within [margin, side - margin) on both
    // axes.
    for (int k = 0; k < 6; ++k)
        set.Add(1.0f, 1.0f, 10.0f, 20.0f, 5.0f, 4.0f + static_cast<float>(k));
    set.Relax(400);
    EXPECT_EQ(set.circles[fixed].x, 10.0f);
    EXPECT_EQ(set.circles[fixed].y, 10.0f);
    for (const TPushCircle& c : set.circles)
    {
        EXPECT_GE(c.x, c.margin);
        EXPECT_LT(c.x, 64.0f - c.margin);
        EXPECT_GE(c.y, c.margin);
        EXPECT_LT(c.y, 48.0f - c.margin);
    }
    // Before Init nothing is added.
    CPushCircles unset;
    // Add returns -1 on a set that was never given its size by Init.
    EXPECT_EQ(unset.Add(1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f), -1);
}

// The islands map's growth, run straight from fixed starts.
TEST_F(ShapingTest, IslandsKeepTheirDistanceAndGrowthEnds)
{
    if (!haveFullMap)
        GTEST_SKIP() << "no full-map range table in the built kit";
    struct Case
    {
        int side, divisor;
    } cases[] = {{128, 2}, {256, 4}, {64, 1}};
    for (const Case& c : cases)
    {
        // Each side uses its own seed, so the three runs grow differently.
        SeedRandom(11 + c.side);
        auto islands = std::make_unique<CRandomMapIslands>();
        islands->params.width = islands->params.height = c.side;
        islands->params.players = 4;
        islands->params.islandDivisor = c.divisor;
        const int q = c.side / 4;
        const TRandomMapPoint starts[4] = {{q, q}, {3 * q, q}, {q, 3 * q}, {3 * q, 3 * q}};
        std::copy(starts, starts + 4, islands->starts);
        islands->ShapeLand();
        // The area cap: for side 128 and divisor 2 it is 128 x 128 / 2 = 8192 x 0.4 = 3276.8,
        // which truncates to 3276.
        const int size = static_cast<int>(static_cast<float>(c.side * c.side / c.divisor) * 0.4f);
        // For side 128 this is 128 / 8 x 10 = 160. The entry loop stops at the first table entry
        // whose distance exceeds it.
        const int limit = c.side / 8 * 10;
        int area[4] = {};
        for (int x = 0; x < c.side; ++x)
            for (int y = 0; y < c.side; ++y)
            {
                // owners uses a stride of 256 whatever the side, and 255 marks water.
                const int owner = islands->owners[x * 256 + y];
                EXPECT_EQ(islands->Block(x, y).kind, owner == 255 ? 1 : 0);
                if (owner == 255)
                    continue;
                ++area[owner];
                for (int e = 0; e < FullMapRange.count && FullMapRange.entries[e].distance <= limit; ++e)
                {
                    const int bx = x + FullMapRange.entries[e].dx, by = y + FullMapRange.entries[e].dy;
                    if (bx < 0 || by < 0 || bx >= c.side || by >= c.side)
                        continue;
                    const int other = islands->owners[bx * 256 + by];
                    // A start joins its island wherever it lies; grown blocks keep their distance.
                    const bool start = (other != 255 && bx == starts[other].x && by == starts[other].y) ||
                                       (x == starts[owner].x && y == starts[owner].y);
                    ASSERT_TRUE(start || other == 255 || other == owner)
                        << c.side << ": " << x << "," << y << " owner " << owner << " near " << bx << "," << by << " of " << other;
                }
            }
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_LE(area[i], size);
            EXPECT_GT(area[i], 0);
        }
        // At side 64 with divisor 1 the cap is 1638 per island, and the fourth island must stop
        // short of it; on the larger maps island 0 reaches the cap exactly.
        if (c.side == 64)
            EXPECT_LT(area[3], size); // the last island finds the map full
        else
            EXPECT_EQ(area[0], size);
    }
}

// A generator whose land is a fixed mask.
class CMaskMap : public CRandomMapGenerator
{
  public:
    int steepness = 1;
    // Tests set steepness to choose the divisor 10 / k that the shore check below applies.
    int GetShoreSteepness() override { return steepness; }
};

// Land is a disc around (16, 12) with squared radius under 60, plus about one random block in
// nine. Each block's shore is the nearest block of the other kind within RangeDiscs[29], with its
// distance divided by 10 / k (integer 3 for k = 3, 10 for k = 1). The value is capped at 30, and
// negative on water.
TEST_F(ShapingTest, ShoreDistanceMatchesEveryDiscEntry)
{
    for (int k : {1, 3})
    {
        auto map = std::make_unique<CMaskMap>();
        map->steepness = k;
        map->params.width = map->params.height = 32;
        SeedRandom(100 + k);
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y)
                map->Block(x, y).kind = (x - 16) * (x - 16) + (y - 12) * (y - 12) < 60 || RandomInt(9) == 0 ? 0 : 1;
        map->ComputeShoreDistances();
        const CRangeTable& disc = RangeDiscs[29];
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y)
            {
                const bool water = map->Block(x, y).kind == 1;
                int expected = water ? -30 : 30;
                for (int e = 0; e < disc.count; ++e)
                {
                    const int bx = x + disc.entries[e].dx, by = y + disc.entries[e].dy;
                    if (bx < 0 || by < 0 || bx >= 32 || by >= 32 || map->Block(bx, by).kind == map->Block(x, y).kind)
                        continue;
                    // With k = 3 the divisor is 10 / 3 = 3, so a distance entry of 10 becomes 3.
                    const int d = disc.entries[e].distance / (10 / k);
                    expected = water ? std::max(expected, -d) : std::min(expected, d);
                }
                ASSERT_EQ(map->Block(x, y).shore, expected) << "k " << k << " at " << x << "," << y;
            }
    }
}

TEST_F(ShapingTest, WaterChunksSlopeFromTheCoastToMinus80)
{
    auto map = std::make_unique<CMaskMap>();
    TRandomMapParams& p = map->params;
    // Land is the eight columns x < 8; all other blocks are water.
    p.width = p.height = 64;
    p.chunkSize = 8;
    p.heightAmplitude = 128;
    p.seedRange = p.displacementRange = 2000;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            map->Block(x, y).kind = x < 8 ? 0 : 1;
    SeedRandom(3);
    map->ComputeShoreDistances();
    map->ComputeBaseHeights();
    for (int y = 0; y <= 64; ++y)
    {
        // The first water corner column has shore -1, so its height is -1 - 50 = -51.
        EXPECT_EQ(map->Corner(8, y).height, -51);
        for (int x = 8; x <= 64; ++x)
            EXPECT_EQ(map->Corner(x, y).height, map->BlockUnderCorner(x, y).shore - 50);
        // At x = 64 the shore reaches the cap of -30, so the height is -80.
        EXPECT_EQ(map->Corner(64, y).height, -80);
        for (int x = 0; x < 8; ++x)
            EXPECT_GE(map->Corner(x, y).height, 0);
    }
}

// After Generate, the values over all (size + 1)^2 corners must reach exactly minimum and maximum.
// With equal bounds and zero seed and displacement ranges, every value is the minimum.
TEST_F(ShapingTest, NoiseFieldSpansItsRangeAndAFlatFieldGivesTheMinimum)
{
    struct Case
    {
        int size, minimum, maximum, chunk;
    } cases[] = {{64, 0, 100, 4}, {128, -100, 300, 8}, {32, 0, 255, 16}};
    for (const Case& c : cases)
    {
        SeedRandom(static_cast<uint32_t>(c.size));
        TNoiseField field;
        field.Init(c.size);
        field.minimum = c.minimum;
        field.maximum = c.maximum;
        field.chunkSize = c.chunk;
        field.Generate();
        int lo = field.Get(0, 0), hi = lo;
        for (int x = 0; x <= c.size; ++x)
            for (int y = 0; y <= c.size; ++y)
            {
                lo = std::min(lo, field.Get(x, y));
                hi = std::max(hi, field.Get(x, y));
            }
        EXPECT_EQ(lo, c.minimum);
        EXPECT_EQ(hi, c.maximum);
    }
    TNoiseField flat;
    flat.Init(16);
    flat.minimum = flat.maximum = 7;
    flat.seedRange = 0;
    flat.displacementRange = 0;
    flat.chunkSize = 4;
    flat.Generate();
    for (int x = 0; x <= 16; ++x)
        for (int y = 0; y <= 16; ++y)
            ASSERT_EQ(flat.Get(x, y), 7);
}
} // namespace
