// Map queries, the upkeep pass and region labels on small hand-built maps.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A bare map: no theme, every grid cleared, the size set.
void ClearMap(CGameMap& map, int w, int h)
{
    // Every entry of the corner arrays is cleared, not just the first w * h, so values left by
    // earlier tests cannot leak in. CornerTexture is left as it is.
    map.width = w;
    map.height = h;
    for (int i = 0; i < MapCornerCount; i++)
    {
        map.CornerHeight[i] = 0;
        map.CornerShade[i] = 0;
        map.cornerColour[i] = 0;
    }
    for (TMapBlock& block : map.Blocks)
    {
        block = TMapBlock{};
        // A value-initialised block would have region 0 and decoration 0, so both are set
        // explicitly to their empty values.
        block.regionId = NoRegion;
        block.decorationObject = -1;
    }
}

// Corners are stored x-major, MapCornerSize apart per column; Light takes the low byte of a shade.
int& H(int x, int y) { return TheMap.CornerHeight[x * MapCornerSize + y]; }
uint32_t Light(int x, int y) { return TheMap.CornerShade[x * MapCornerSize + y] & 0xFF; }
// The four heights go round the block: (x, y), (x + 1, y), (x + 1, y + 1), then (x, y + 1).
void SetBlockCorners(int x, int y, int h00, int h10, int h11, int h01)
{
    H(x, y) = h00;
    H(x + 1, y) = h10;
    H(x + 1, y + 1) = h11;
    H(x, y + 1) = h01;
}
} // namespace

TEST(GameMapShading, CornerLightTable)
{
    ClearMap(TheMap, 8, 8);
    H(2, 2) = 40;
    TheMap.UpdateShading(0, 0, -1, -1);
    struct Case
    {
        int x, y;
        uint32_t light;
    };
    // With only corner (2, 2) raised by 40: 2.5 Sy - Sx + 220, clamped to 150..255.
    const Case cases[] = {{5, 5, 220}, {2, 2, 220}, {1, 1, 160}, {3, 1, 150}, {1, 3, 255}, {3, 3, 255}, {2, 1, 220}};
    for (const Case& c : cases)
        EXPECT_EQ(Light(c.x, c.y), c.light) << c.x << "," << c.y;
    // Flat ground far from the raised corner gets light 220, repeated in all three low bytes
    // (0xDCDCDC).
    EXPECT_EQ(TheMap.CornerShade[5 * MapCornerSize + 5], 0xDCDCDCu);
    // Corners at the map's edge use only neighbours inside it.
    EXPECT_EQ(Light(0, 0), 220u);
    EXPECT_EQ(Light(8, 8), 220u);
}

TEST(GameMapShading, WaterLevelsDeepTintAndDiagonals)
{
    ClearMap(TheMap, 16, 16);
    // In these cases the level is the deepest corner's depth divided by 3 and truncated: -21 gives
    // 7 and -3 gives 1.
    SetBlockCorners(1, 1, 0, -2, 0, 0);   // -2 / 3 = 0
    SetBlockCorners(4, 1, 0, 0, -3, 0);   // 1
    SetBlockCorners(7, 1, -21, 0, 0, 0);  // 7
    H(10, 10) = -50;                      // tint d = 10, f = 102
    H(13, 13) = -23;                      // d = 1, f = 1024 -> 255
    H(13, 10) = -22;                      // d = 0: no tint
    SetBlockCorners(1, 8, 10, 0, 0, 0);   // |0 - 0| < |10 - 0|: split 1
    SetBlockCorners(4, 8, 0, 10, 0, 0);   // |10 - 0| < |0 - 0| false: 0
    SetBlockCorners(7, 8, 5, 0, 5, 0);    // equal differences: 0
    TheMap.UpdateShading(0, 0, -1, -1);
    EXPECT_EQ(TheMap.Block(1, 1).waterLevel, 0);
    EXPECT_EQ(TheMap.Block(4, 1).waterLevel, 1);
    EXPECT_EQ(TheMap.Block(7, 1).waterLevel, 7);
    // Block (6, 1) has no depth of its own, yet reads 7 through the -21 corner it shares with
    // block (7, 1).
    EXPECT_EQ(TheMap.Block(6, 1).waterLevel, 7); // shares the corner (7, 1)
    EXPECT_EQ(TheMap.CornerShade[10 * MapCornerSize + 10], 0x585858u); // 220 * 102 / 255 = 88
    // A factor clamped to 255 leaves the light at its flat value of 220, the same as corner (13,
    // 10), which gets no tint at all.
    EXPECT_EQ(TheMap.CornerShade[13 * MapCornerSize + 13] & 0xFF, 220u);
    EXPECT_EQ(TheMap.CornerShade[13 * MapCornerSize + 10] & 0xFF, 220u);
    EXPECT_EQ(TheMap.Block(1, 8).splitDiagonal, 1);
    EXPECT_EQ(TheMap.Block(4, 8).splitDiagonal, 0);
    EXPECT_EQ(TheMap.Block(7, 8).splitDiagonal, 0);
}

// Each row sets one block's four corner heights, occupants, marked flag and previous blocked flag,
// then updates only that block. The rows show the following rules. A rise of 32 is flat and 33 is
// steep. Flat dry or submerged ground clears the flag. An object keeps whatever flag was already
// there. A unit on the block clears it. Every marked row ends blocked.
TEST(GameMapShading, BlockedFlagTable)
{
    CBuilding object(0, 0, -1);
    CUnit unit(0, 0, 0);
    struct Case
    {
        const char* what;
        int h[4];
        bool building, standing, marked;
        uint8_t before, after;
    };
    const Case cases[] = {
        {"flat dry", {0, 0, 0, 32}, false, false, false, 1, 0},
        {"flat dry, object keeps 1", {0, 0, 0, 0}, true, false, false, 1, 1},
        {"flat dry, object keeps 0", {0, 0, 0, 0}, true, false, false, 0, 0},
        {"flat under water", {-30, -30, -30, -30}, false, false, false, 1, 0},
        {"steep dry", {0, 0, 0, 33}, false, false, false, 0, 1},
        {"steep dry, unit", {0, 0, 0, 33}, false, true, false, 1, 0},
        {"steep dry, object", {0, 0, 0, 33}, true, false, false, 0, 1},
        {"steep deep, all below 1", {-40, -40, -40, -80}, false, false, false, 1, 0},
        {"steep deep, a corner at 1", {1, -40, -40, -40}, false, false, false, 0, 1},
        {"steep deep, a corner at 1, unit", {1, -40, -40, -40}, false, true, false, 1, 0},
        {"flat, marked", {0, 0, 0, 0}, false, false, true, 0, 1},
        {"steep deep, marked", {-40, -40, -40, -80}, false, false, true, 0, 1},
        {"steep, unit, marked", {0, 0, 0, 50}, false, true, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        ClearMap(TheMap, 6, 6);
        SetBlockCorners(2, 2, c.h[0], c.h[1], c.h[2], c.h[3]);
        TMapBlock& block = TheMap.Block(2, 2);
        block.blocked = c.before;
        // The object and unit live on this stack frame, so their pointers are removed from the
        // block at the end of each row.
        block.building = c.building ? &object : nullptr;
        block.unit = c.standing ? &unit : nullptr;
        block.markedBlocked = c.marked ? 1 : 0;
        TheMap.UpdateShading(2, 2, 1, 1);
        EXPECT_EQ(block.blocked, c.after) << c.what;
        block.building = nullptr;
        block.unit = nullptr;
    }
}

TEST(GameMapShading, ShoresPointTowardLand)
{
    // Sea on x >= 10 of a 20 x 20 map: the blocks of column 9 are shore blocks facing -x.
    ClearMap(TheMap, 20, 20);
    // All corners from column 10 on sit at -30, so blocks 10 and up lie fully under water and
    // column 9 is the only column with water on just one side.
    for (int x = 10; x <= 20; x++)
        for (int y = 0; y <= 20; y++)
            H(x, y) = -30;
    // GetAngle's degree factor (57.29747) is a little above 180 / pi: -x reads as 269.997.
    TheMap.UpdateShading(0, 0, 20, 20); // no smoothing
    for (int y = 1; y < 19; y++)
    {
        // Shore directions are stored as truncated whole degrees, so 269.997 becomes 269.
        EXPECT_EQ(TheMap.Block(9, y).shoreDirection, 269) << y;
        EXPECT_EQ(TheMap.Block(8, y).shoreDirection, -1) << y;
        EXPECT_EQ(TheMap.Block(11, y).shoreDirection, -1) << y;
    }
    // Never on the outer ring.
    EXPECT_EQ(TheMap.Block(9, 0).shoreDirection, -1);
    EXPECT_EQ(TheMap.Block(9, 19).shoreDirection, -1);
    // With smoothing a straight shore keeps its vector; the round trip through x 0.017452778 and
    // GetAngle truncates once more.
    TheMap.UpdateShading(0, 0, -1, -1);
    for (int y = 1; y < 19; y++)
        EXPECT_EQ(TheMap.Block(9, y).shoreDirection, 268) << y;

    // Sea on y < 10: land lies toward +y (0 degrees); smoothing averages in the block itself twice.
    ClearMap(TheMap, 20, 20);
    for (int x = 0; x <= 20; x++)
        for (int y = 0; y <= 10; y++)
            H(x, y) = -30;
    // A full pass without the first sea is needed here, since ClearMap resets only heights, shades
    // and blocks.
    TheMap.UpdateShading(0, 0, -1, -1);
    for (int x = 2; x < 18; x++)
    {
        // Rows 1 and 18 at each end are left out because their shore is nearest the map edge.
        EXPECT_EQ(TheMap.Block(x, 10).shoreDirection, 0) << x;
        EXPECT_EQ(TheMap.Block(x, 9).shoreDirection, -1) << x; // all four neighbours deep
    }
}

TEST(GameMapShading, PartialPassEqualsWholePass)
{
    // A fixed seed makes the random terrain the same on every run.
    std::mt19937 rng(5);
    ClearMap(TheMap, 64, 48);
    for (int x = 0; x <= 64; x++)
        for (int y = 0; y <= 48; y++)
            H(x, y) = static_cast<int>(rng() % 90) - 45;
    TheMap.UpdateShading(0, 0, -1, -1);
    // Copies of the grids are kept in a second map on the heap to check what the partial pass must
    // not touch.
    auto before = std::make_unique<CGameMap>();
    std::copy(std::begin(TheMap.CornerHeight), std::end(TheMap.CornerHeight), before->CornerHeight);
    std::copy(std::begin(TheMap.CornerShade), std::end(TheMap.CornerShade), before->CornerShade);
    std::copy(std::begin(TheMap.cornerColour), std::end(TheMap.cornerColour), before->cornerColour);
    std::copy(std::begin(TheMap.Blocks), std::end(TheMap.Blocks), before->Blocks);

    // Edit corners 20..30 x 10..18, update the rectangle grown by 2.
    const int ex = 20, ey = 10, ew = 10, eh = 8;
    for (int x = ex; x <= ex + ew; x++)
        for (int y = ey; y <= ey + eh; y++)
            H(x, y) = static_cast<int>(rng() % 120) - 60;
    // Corners 20..30 and 10..18 changed, so the rectangle starts two blocks earlier and is four
    // wider and taller: 18..33 by 8..21 in corner terms.
    TheMap.UpdateShading(ex - 2, ey - 2, ew + 4, eh + 4);

    // The reference is a whole-map pass over the same final heights on a cleared map, so any
    // difference can only come from the partial pass.
    auto fresh = std::make_unique<CGameMap>();
    ClearMap(*fresh, 64, 48);
    std::copy(std::begin(TheMap.CornerHeight), std::end(TheMap.CornerHeight), fresh->CornerHeight);
    fresh->UpdateShading(0, 0, -1, -1);

    for (int x = 0; x <= 64; x++)
        for (int y = 0; y <= 48; y++)
        {
            const int i = x * MapCornerSize + y;
            ASSERT_EQ(TheMap.CornerShade[i], fresh->CornerShade[i]) << x << "," << y;
            ASSERT_EQ(TheMap.cornerColour[i], fresh->cornerColour[i]) << x << "," << y;
        }
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 48; y++)
        {
            const TMapBlock& a = TheMap.Block(x, y);
            const TMapBlock& b = fresh->Block(x, y);
            ASSERT_EQ(a.waterLevel, b.waterLevel) << x << "," << y;
            ASSERT_EQ(a.blocked, b.blocked) << x << "," << y;
            ASSERT_EQ(a.splitDiagonal, b.splitDiagonal) << x << "," << y;
            // Shore angles are compared only as present or absent against the fresh map, but
            // exactly against the old values outside the rectangle.
            ASSERT_EQ(a.shoreDirection == -1, b.shoreDirection == -1) << x << "," << y;
            // Blocks use < against the far edge of the grown rectangle while corners use <=,
            // because a block range ends one short of its corner range.
            const bool inside = x >= ex - 2 && x < ex + ew + 2 && y >= ey - 2 && y < ey + eh + 2;
            if (!inside)
            {
                const TMapBlock& old = before->Block(x, y);
                ASSERT_EQ(a.shoreDirection, old.shoreDirection) << x << "," << y;
                ASSERT_EQ(a.waterLevel, old.waterLevel) << x << "," << y;
                ASSERT_EQ(a.blocked, old.blocked) << x << "," << y;
            }
        }
    for (int x = 0; x <= 64; x++)
        for (int y = 0; y <= 48; y++)
        {
            const bool inside = x >= ex - 2 && x <= ex + ew + 2 && y >= ey - 2 && y <= ey + eh + 2;
            if (!inside)
            {
                ASSERT_EQ(TheMap.CornerShade[x * MapCornerSize + y], before->CornerShade[x * MapCornerSize + y]);
            }
        }
}

TEST(GameMapShading, LabelRegionsMatchesIndependentLabelling)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 5; round++)
    {
        // Sizes are 30..249 blocks per side, so block (255, 255) always lies outside the map.
        const int w = 30 + static_cast<int>(rng() % 220), h = 30 + static_cast<int>(rng() % 220);
        ClearMap(TheMap, w, h);
        // Blobs of water levels around the threshold 7.
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                const double v = std::sin(x * 0.21 + round) + std::cos(y * 0.17 * (round + 1)) + (rng() % 100) * 0.01;
                // Blocks at level 7 or more count as deep; the rest are shallow.
                TheMap.Block(x, y).waterLevel = static_cast<int16_t>(v > 0.9 ? 7 + rng() % 3 : rng() % 7);
            }
        TheMap.LabelRegions();

        // The reference labelling floods four-way neighbours of the same deep or shallow kind,
        // numbering regions in the order their first block is met, x-major.
        std::vector<int> label(w * h, -1);
        int regions = 0;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                if (label[x * h + y] != -1)
                    continue;
                const bool water = TheMap.Block(x, y).waterLevel >= 7;
                std::vector<std::pair<int, int>> stack = {{x, y}};
                label[x * h + y] = regions;
                while (!stack.empty())
                {
                    auto [cx, cy] = stack.back();
                    stack.pop_back();
                    const int nx[4] = {cx - 1, cx + 1, cx, cx}, ny[4] = {cy, cy, cy - 1, cy + 1};
                    for (int k = 0; k < 4; k++)
                    {
                        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h || label[nx[k] * h + ny[k]] != -1)
                            continue;
                        if ((TheMap.Block(nx[k], ny[k]).waterLevel >= 7) != water)
                            continue;
                        label[nx[k] * h + ny[k]] = regions;
                        stack.push_back({nx[k], ny[k]});
                    }
                }
                regions++;
            }
        // Same partition: a bijection between ids, and ids numbered in x-major order of first blocks.
        std::map<int, int> ours, theirs;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                // Building both maps as first-seen pairs fails on any id that maps to two labels,
                // in either direction, so the partitions must match exactly.
                const int a = TheMap.Block(x, y).regionId, b = label[x * h + y];
                ASSERT_NE(a, NoRegion);
                auto [ia, newA] = ours.emplace(a, b);
                auto [ib, newB] = theirs.emplace(b, a);
                ASSERT_EQ(ia->second, b);
                ASSERT_EQ(ib->second, a);
            }
        EXPECT_EQ(static_cast<int>(ours.size()), regions);
        // With regions distinct ids, and the largest being regions - 1, the ids used are exactly
        // 0..regions - 1.
        EXPECT_EQ(ours.rbegin()->first, regions - 1);
    }
    // Blocks beyond the map are left unlabelled.
    EXPECT_EQ(TheMap.Block(255, 255).regionId, NoRegion);
}

// Shapes that join late (combs, spirals), more regions than ids, and odd sizes, against a flood.
TEST(GameMapShading, LabelRegionsAgreesWithFlood)
{
    struct TCase
    {
        const char* name;
        int w, h;
        bool (*deep)(int x, int y);
    };
    const TCase cases[] = {
        {"comb joined at the far end", 256, 256, [](int x, int y) { return x % 4 == 0 || y == 250; }},
        {"comb joined at the near end", 200, 90, [](int x, int y) { return y % 3 == 0 || x == 199; }},
        {"spiral", 64, 64,
         [](int x, int y) {
             const int ring = std::min(std::min(x, y), std::min(63 - x, 63 - y));
             // Even rings are deep except for one shallow gap at (ring + 1, ring). The gap joins
             // the shallow rings on either side, so those rings connect only through it.
             return ring % 2 == 0 && !(x == ring + 1 && y == ring);
         }},
        {"checkerboard: ids run out", 256, 256, [](int x, int y) { return (x + y) % 2 == 0; }},
        {"one column", 1, 77, [](int, int y) { return y % 5 < 2; }},
        {"one row", 77, 1, [](int x, int) { return x % 5 < 2; }},
        {"empty", 0, 0, [](int, int) { return true; }},
    };
    for (const TCase& c : cases)
    {
        ClearMap(TheMap, c.w, c.h);
        for (int x = 0; x < c.w; x++)
            for (int y = 0; y < c.h; y++)
                TheMap.Block(x, y).waterLevel = c.deep(x, y) ? 7 : 6;
        // Both labellers start from the same leftover region id in the last block, which lies
        // inside the 256 x 256 maps and outside the others, and every block is compared.
        TheMap.Block(255, 255).regionId = 3;
        TheMap.LabelRegionsByFlood();
        std::vector<uint16_t> flood;
        for (const TMapBlock& block : TheMap.Blocks)
            flood.push_back(block.regionId);
        TheMap.Block(255, 255).regionId = 3;
        TheMap.LabelRegions();
        for (int n = 0; n < MapBlockCount; n++)
            ASSERT_EQ(TheMap.Blocks[n].regionId, flood[n]) << c.name << " block " << n;
    }
}

TEST(GameMapShading, HeightQueriesAndTilt)
{
    ClearMap(TheMap, 10, 8);
    SetBlockCorners(3, 3, 0, 0, 40, 0);
    H(10, 8) = 100;
    H(9, 8) = 100;
    H(10, 7) = 100;
    H(9, 7) = 100;
    H(0, 0) = -12;
    // Bilinear over the whole block, not per triangle.
    EXPECT_FLOAT_EQ(TheMap.GetHeight(3.5f, 3.5f), 10.0f);
    EXPECT_FLOAT_EQ(TheMap.GetHeight(3.25f, 3.75f), 7.5f);
    // The four corners round the far map corner are all 100, so the query at the exact edge
    // matches one just inside it.
    EXPECT_FLOAT_EQ(TheMap.GetHeight(10.0f, 8.0f), TheMap.GetHeight(9.99f, 7.99f));
    // A point off the map reads the nearest corner, here -12 at (0, 0). Its surface height is 0,
    // while dry ground at 10 reads the same on both queries.
    EXPECT_FLOAT_EQ(TheMap.GetHeight(-5.0f, -5.0f), -12.0f);
    EXPECT_FLOAT_EQ(TheMap.GetSurfaceHeight(-5.0f, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(TheMap.GetSurfaceHeight(3.5f, 3.5f), 10.0f);

    // Tilt: the footprint widened by margin on each side, wrapping, cells off the map skipped.
    CBuilding object(0, 0, -1);
    for (int i = 0; i < MapBlockCount; i++)
        TheMap.AITiltMap[i] = 0;
    TheMap.AddAITilt(&object, 0, 0, 1, 100);
    TheMap.AddAITilt(&object, 0, 0, 1, 100);
    // Two adds of 100 make 200 in an int8 cell, which wraps to -56.
    EXPECT_EQ(TheMap.AITiltMap[0], static_cast<int8_t>(200 - 256));
    EXPECT_EQ(TheMap.AITiltMap[1 * MapMaxSize + 1], static_cast<int8_t>(-56));
    EXPECT_EQ(TheMap.AITiltMap[2 * MapMaxSize + 0], 0);
    // Cell (255, 255) stays 0, so the margin cells at -1 are skipped rather than taken modulo 256.
    EXPECT_EQ(TheMap.AITiltMap[255 * MapMaxSize + 255], 0);
}

TEST(GameMapShading, WaterClockStaysBounded)
{
    TheMap.waterClock = 359.0f;
    TheMap.waterOffset[0] = 0.999f;
    TheMap.waterOffset[1] = 0.5f;
    TheMap.AnimateWater(1);
    // One step moves the clock from 359 to 360, which wraps to 0. Each offset advances 0.0025:
    // 0.999 goes to 1.0015 and wraps to 0.0015, while 0.5 goes to 0.5025.
    EXPECT_FLOAT_EQ(TheMap.waterClock.load(), 0.0f);
    EXPECT_NEAR(TheMap.waterOffset[0].load(), 0.0015f, 1e-5);
    EXPECT_NEAR(TheMap.waterOffset[1].load(), 0.5025f, 1e-5);
    for (int i = 0; i < 100000; i++)
        TheMap.AnimateWater(7);
    EXPECT_LT(TheMap.waterClock.load(), 360.0f);
    EXPECT_LT(TheMap.waterOffset[0].load(), 1.0f);
    EXPECT_GE(TheMap.waterOffset[0].load(), 0.0f);
}

namespace
{
// A building whose cast, resource kind, resource amount and build progress are fixed by the
// constructor. It casts a shadow only for kind 2 with an amount above 0.
class CShadeObject : public CBuilding
{
  public:
    CShadeObject(int cast, int kind, int amount, float progress) : CBuilding(0, 0, -1), cast(cast), kind(kind), amount(amount)
    {
        buildProgress = progress;
    }
    int GetBuildingCast() override { return cast; }
    int GetResourceKind() override { return kind; }
    int GetResourceAmount() override { return amount; }
    bool CastsShadow() override { return kind == 2 && amount > 0; } // every tree with wood stands
    int cast, kind, amount;
};

// A 64-bit FNV-1a hash fed the 8 bytes of each value, low byte first. The same values in a
// different order give a different hash.
class CFingerprint
{
  public:
    void Add(int64_t value)
    {
        for (int i = 0; i < 8; i++)
        {
            hash ^= static_cast<uint8_t>(value >> (8 * i));
            hash *= 1099511628211ull;
        }
    }
    uint64_t hash = 1469598103934665603ull;
};
} // namespace

// Fingerprints of every corner and block after whole and partial passes and the labelling, on a
// 256 x 200 map of hills, seas, objects of every shadow kind, units and marked blocks.
TEST(GameMapShading, ResultsKeepTheirFingerprints)
{
    // The shadow setting, fog setting and local player are global, so they are saved here and
    // restored at the end.
    const int shadowSetting = Config.BuildingShadow, localBefore = LocalPlayerIndex;
    const uint8_t fogSetting = Config.FogOfWar;
    Config.BuildingShadow = 1;
    Config.FogOfWar = 0;
    LocalPlayerIndex = 0;
    for (int i = 0; i < MapCornerCount; i++)
        Players[0].explored[i] = static_cast<uint8_t>(i * 37 % 256);
    Players[0].MarkViewWritten();
    std::mt19937 rng(77);
    ClearMap(TheMap, 256, 200);
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 200; y++)
            H(x, y) = static_cast<int>(70 * std::sin(x * 0.05) * std::cos(y * 0.07) + 25 * std::sin((x + y) * 0.13)) +
                      static_cast<int>(rng() % 13) - 6;
    std::vector<std::unique_ptr<CShadeObject>> objects;
    // Each entry is (cast, kind, amount, progress); the 3000 objects cycle through the six kinds
    // in turn.
    const CShadeObject kinds[] = {{10, 2, 50, 100}, {10, 2, 0, 100}, {10, 3, 9, 100},
                                  {9, 0, 0, 80},    {9, 0, 0, 40},   {18, 0, 0, 100}};
    for (int i = 0; i < 3000; i++)
    {
        const CShadeObject& k = kinds[i % 6];
        objects.push_back(std::make_unique<CShadeObject>(k.cast, k.kind, k.amount, k.buildProgress));
        TheMap.Block(static_cast<int>(rng() % 256), static_cast<int>(rng() % 200)).building = objects.back().get();
    }
    std::vector<std::unique_ptr<CUnit>> units;
    for (int i = 0; i < 400; i++)
    {
        units.push_back(std::make_unique<CUnit>(0, 0, 0));
        TheMap.Block(static_cast<int>(rng() % 256), static_cast<int>(rng() % 200)).unit = units.back().get();
    }
    for (int i = 0; i < 300; i++)
        TheMap.Block(static_cast<int>(rng() % 256), static_cast<int>(rng() % 200)).markedBlocked = 1;

    auto fingerprint = [] {
        CFingerprint f;
        for (int i = 0; i < MapCornerCount; i++)
        {
            f.Add(TheMap.CornerShade[i]);
            f.Add(TheMap.cornerColour[i]);
        }
        for (const TMapBlock& b : TheMap.Blocks)
            f.Add(b.waterLevel | (b.shoreDirection + 1) << 16 | int64_t{b.blocked} << 32 |
                  int64_t{b.splitDiagonal} << 40 | int64_t{b.regionId} << 48);
        return f.hash;
    };
    struct TStep
    {
        const char* name;
        uint64_t expected;
        void (*run)();
    };
    // The steps run in order on one map, so each expected hash depends on every earlier step.
    // Reordering or inserting a step changes all later values.
    const TStep steps[] = {
        {"whole pass", 4322069766570975132ull, [] { TheMap.UpdateShading(0, 0, -1, -1); }},
        {"labels", 13165042324905088740ull, [] { TheMap.LabelRegions(); }},
        {"partial pass after edits",
         16618148736301727351ull,
         [] {
             for (int x = 100; x <= 140; x++)
                 for (int y = 0; y <= 30; y++)
                     H(x, y) = (x * 7 + y * 13) % 90 - 60;
             // Both rectangles run past the map, one above the top edge and one beyond the far
             // corner, so clipping is covered.
             TheMap.UpdateShading(98, -3, 45, 36);
             TheMap.UpdateShading(250, 190, 20, 20);
         }},
        {"full rectangle without smoothing", 2999418908184614338ull, [] { TheMap.UpdateShading(0, 0, 256, 200); }},
        {"labels again", 13195946722199344308ull, [] { TheMap.LabelRegions(); }},
    };
    for (const TStep& step : steps)
    {
        step.run();
        EXPECT_EQ(fingerprint(), step.expected) << step.name;
    }
    Config.BuildingShadow = shadowSetting;
    Config.FogOfWar = fogSetting;
    LocalPlayerIndex = localBefore;
}

// The whole-map update gives every block and corner what the three passes give, in either form.
TEST(GameMapShading, WholeMapUpdateEqualsItsThreeParts)
{
    const int shadowSetting = Config.BuildingShadow;
    Config.BuildingShadow = 1;
    // Textures 1..3 each get the same three transition masks; texture 0 has none.
    TheMap.FreeTerrainTextures();
    TheMap.textureCount = 4;
    TheMap.terrainTextures = new TTerrainTexture[4];
    for (int t = 1; t < 4; t++)
    {
        TTerrainTexture& texture = TheMap.terrainTextures[t];
        texture.transitionCount = 3;
        texture.transitions = new TTerrainTransition[3];
        const uint8_t masks[3][4] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}};
        for (int k = 0; k < 3; k++)
            std::copy(masks[k], masks[k] + 4, texture.transitions[k].mask);
    }
    struct TCase
    {
        int w, h;
        bool labels;
    };
    const TCase cases[] = {{256, 256, true}, {256, 200, true}, {37, 23, true}, {120, 256, false}, {1, 1, true}, {0, 0, true}};
    std::vector<std::unique_ptr<CShadeObject>> objects;
    for (const TCase& c : cases)
    {
        // The seed depends on the case size, so each case is reproducible on its own.
        std::mt19937 rng(static_cast<uint32_t>(c.w * 1000 + c.h));
        ClearMap(TheMap, c.w, c.h);
        for (int x = 0; x <= c.w; x++)
            for (int y = 0; y <= c.h; y++)
            {
                H(x, y) = static_cast<int>(60 * std::sin(x * 0.09) * std::cos(y * 0.11) + 10 * std::sin((x + y) * 0.3)) +
                          static_cast<int>(rng() % 9) - 4;
                // About two thirds of corners use texture 1; the rest draw ids 0..5.
                TheMap.CornerTexture[x * MapCornerSize + y] = static_cast<uint8_t>(rng() % 3 ? 1 : rng() % 6);
            }
        // The w > 0 guard keeps the empty map from taking a modulo by zero.
        for (int i = 0; c.w > 0 && i < 500; i++)
        {
            objects.push_back(std::make_unique<CShadeObject>(i % 2 ? 10 : 9, 2 + i % 2, 50, 100.0f));
            TheMap.Block(static_cast<int>(rng() % c.w), static_cast<int>(rng() % c.h)).building = objects.back().get();
        }
        // Leftovers that the passes must overwrite (or leave) alike.
        for (TMapBlock& block : TheMap.Blocks)
        {
            block.regionId = static_cast<uint16_t>(rng() % 5);
            for (TGroundMixPass& pass : block.groundMix)
                pass = {77, 77};
            block.blocked = static_cast<uint8_t>(rng() % 2);
        }
        // The starting blocks are copied so the whole-map run can begin from exactly what the
        // three separate passes saw.
        auto start = std::make_unique<CGameMap>();
        std::copy(std::begin(TheMap.Blocks), std::end(TheMap.Blocks), start->Blocks);
        TheMap.UpdateShading(0, 0, -1, -1);
        TheMap.UpdateGroundMixAll();
        if (c.labels)
            TheMap.LabelRegions();
        auto expected = std::make_unique<CGameMap>();
        std::copy(std::begin(TheMap.Blocks), std::end(TheMap.Blocks), expected->Blocks);
        std::copy(std::begin(TheMap.CornerShade), std::end(TheMap.CornerShade), expected->CornerShade);
        std::copy(std::begin(TheMap.cornerColour), std::end(TheMap.cornerColour), expected->cornerColour);

        // Blocks are restored, and shade and colour are zeroed, so only UpdateWholeMap produces
        // the values compared below.
        std::copy(std::begin(start->Blocks), std::end(start->Blocks), TheMap.Blocks);
        std::fill(std::begin(TheMap.CornerShade), std::end(TheMap.CornerShade), 0u);
        std::fill(std::begin(TheMap.cornerColour), std::end(TheMap.cornerColour), 0u);
        TheMap.UpdateWholeMap(c.labels);
        for (int n = 0; n < MapBlockCount; n++)
        {
            const TMapBlock &a = TheMap.Blocks[n], &b = expected->Blocks[n];
            ASSERT_TRUE(a.waterLevel == b.waterLevel && a.shoreDirection == b.shoreDirection && a.blocked == b.blocked &&
                        a.splitDiagonal == b.splitDiagonal && a.regionId == b.regionId &&
                        std::equal(a.groundMix, a.groundMix + 4, b.groundMix,
                                   [](TGroundMixPass p, TGroundMixPass q) {
                                       return p.texture == q.texture && p.transition == q.transition;
                                   }))
                << c.w << "x" << c.h << " block " << n;
        }
        for (int n = 0; n < MapCornerCount; n++)
            ASSERT_TRUE(TheMap.CornerShade[n] == expected->CornerShade[n] && TheMap.cornerColour[n] == expected->cornerColour[n])
                << c.w << "x" << c.h << " corner " << n;
        // The objects outlive the cases in the vector, but block pointers are cleared so the next
        // case starts with no buildings.
        for (TMapBlock& block : TheMap.Blocks)
            block.building = nullptr;
    }
    TheMap.FreeTerrainTextures();
    Config.BuildingShadow = shadowSetting;
}
