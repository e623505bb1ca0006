// Ground helpers: levelling (clipped at the map edges), levelling under a decoration's mask, painting;
// the disc and square tools at the map edges.
#include "buildings/C_Building.h"
#include "editor/C_EditorPanel.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "world/C_GameMap.h"
#include "world/C_RangeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
class EditorPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = OpenRandomMapWorld("editorpanel", false, false);
        TheMap.New(16, 16, 0, 0);
    }
    void TearDown() override { CloseRandomMapWorld(folder); }
    static int& H(int x, int y) { return TheMap.CornerHeight[x * MapCornerSize + y]; }
    std::string folder;
};

// A decoration whose footprint mask is an L: (0, 0), (0, 1), (1, 1) of a 2 x 2 footprint.
class CTestDecoration : public CBuilding
{
  public:
    CTestDecoration(int bx, int by, int cast) : CBuilding(bx, by, -1), cast(cast) {}
    int GetWidth() override { return 2; }
    int GetHeight() override { return 2; }
    int GetBuildingCast() override { return cast; }
    bool IsFootprintBlockSet(int fx, int fy) override { return (fx == 0 && (fy == 0 || fy == 1)) || (fx == 1 && fy == 1); }
    int cast;
};

TEST_F(EditorPanelTest, LevellingTakesTheTruncatedMeanOfTheExtremes)
{
    struct Case
    {
        int low, high, w, h, expected;
    } cases[] = {{3, 8, 2, 2, 5}, {-3, 4, 1, 3, 0}, {-3, -8, 2, 1, -5}, {7, 7, 0, 0, 7}};
    for (const Case& c : cases)
    {
        // The ring of 100s must survive levelling and must not count among the extremes, which
        // proves only corners inside the rectangle are read and written.
        for (int x = 0; x <= 16; ++x)
            for (int y = 0; y <= 16; ++y)
                H(x, y) = (x >= 4 && x <= 4 + c.w && y >= 4 && y <= 4 + c.h) ? c.low : 100;
        // The highest corner opposite the lowest.
        H(4 + c.w, 4 + c.h) = c.high;
        // LevelGround takes a corner rectangle whose width and height count blocks, so a case with
        // w = 2 and h = 2 rewrites the 3 x 3 corners from (4, 4) to (6, 6). The other cases show
        // C++ division truncating toward zero: (-3 + 4) / 2 = 0, and (-8 + -3) / 2 = -5, not -6.
        CEditorPanel::LevelGround(4, 4, c.w, c.h);
        for (int x = 4; x <= 4 + c.w; ++x)
            for (int y = 4; y <= 4 + c.h; ++y)
                EXPECT_EQ(H(x, y), c.expected) << c.low << ".." << c.high << " at " << x << "," << y;
        // These two corners sit just before the rectangle and just past its far side, so the
        // written range ends exactly at 4 + w and 4 + h inclusive.
        EXPECT_EQ(H(3, 4), 100);
        EXPECT_EQ(H(4, 5 + c.h), 100);
    }
}

TEST_F(EditorPanelTest, LevellingPastTheMapEdgeIsClipped)
{
    // Corners past corner 16 hold 999. If the clipped levelling read any of them, the maximum
    // would become 999 and the expected value would change.
    std::vector<int> before;
    for (int x = 0; x < MapCornerSize; ++x)
        for (int y = 0; y < MapCornerSize; ++y)
            before.push_back(H(x, y) = (x <= 16 && y <= 16) ? x * 3 - y : 999);
    CEditorPanel::LevelGround(15, 15, 4, 4);
    // (29 + 33) / 2 gives 31, written to the four on-map corners 15..16. The 999s beyond the edge
    // stay out of both the extremes and the writes.
    const int expected = (15 * 3 - 16 + 16 * 3 - 15) / 2; // corners 15..16: min 29, max 33
    for (int x = 0; x < MapCornerSize; ++x)
        for (int y = 0; y < MapCornerSize; ++y)
        {
            const bool inside = x >= 15 && x <= 16 && y >= 15 && y <= 16;
            EXPECT_EQ(H(x, y), inside ? expected : before[x * MapCornerSize + y]) << x << "," << y;
        }
    // Wholly outside: nothing happens.
    CEditorPanel::LevelGround(-10, -10, 3, 3);
    // Corner (0, 0) held 0 * 3 - 0 = 0. It keeps that value, so a rectangle wholly off the map
    // writes nothing.
    EXPECT_EQ(H(0, 0), 0);
}

TEST_F(EditorPanelTest, LevellingUnderADecorationWritesOnlyMaskCorners)
{
    // Both casts must level the same corners. Only the log output tells them apart (see below).
    for (int cast : {18, 11})
    {
        for (int x = 0; x <= 16; ++x)
            for (int y = 0; y <= 16; ++y)
                H(x, y) = x * 10 + y; // a slope
        // A 2 x 2 decoration at block (5, 5) covers corners 5..7 on each axis. On the x * 10 + y
        // slope that gives min 55 at (5, 5), max 77 at (7, 7), and a mean of 66.
        CTestDecoration decoration(5, 5, cast);
        // The log is read before and after the call, so that only the text this call appends is
        // searched.
        const std::string logBefore = ReadText(folder + "test.log");
        CEditorPanel::LevelGroundUnderBuilding(&decoration);
        // Corners 5..7 x 5..7: min 55, max 77.
        for (int x = 5; x <= 7; ++x)
            for (int y = 5; y <= 7; ++y)
            {
                // Only corners (7, 5) touches no mask block: its blocks are (6, 4), (7, 4), (7, 5), (6, 5).
                const bool untouched = x == 7 && y == 5;
                EXPECT_EQ(H(x, y), untouched ? x * 10 + y : 66) << x << "," << y << " cast " << cast;
            }
        const std::string log = ReadText(folder + "test.log").substr(logBefore.size());
        // Cast 18 levels silently, while any other cast also logs a breakpoint line naming
        // C_EditorPanel, yet still levels the ground.
        EXPECT_EQ(log.find("#DEBUG: breakpoint reached") != std::string::npos, cast != 18);
        if (cast != 18)
        {
            EXPECT_NE(log.find(" in C_EditorPanel"), std::string::npos);
        }
    }
}

TEST_F(EditorPanelTest, PaintingRebuildsTheGroundMixAroundTheCorner)
{
    // PaintTexture below uses texture 2, so the map needs more than its one default texture.
    ASSERT_GT(TheMap.textureCount, 1);
    // Corner 0 lies on the map edge, where only block (0, 0) touches it. Corner 5 is inside and
    // touches blocks (4, 4), (5, 4), (4, 5) and (5, 5).
    for (const int corner : {0, 5})
    {
        // A fresh map for each corner makes the snapshot below hold the default mixes, not the
        // previous round's paint.
        TheMap.New(16, 16, 0, 0);
        std::vector<TMapBlock> before(TheMap.Blocks, TheMap.Blocks + MapBlockCount);
        CEditorPanel::PaintTexture(corner, corner, 2);
        EXPECT_EQ(CEditorPanel::currentTexture, 2);
        EXPECT_EQ(TheMap.CornerTexture[corner * MapCornerSize + corner], 2);
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
            {
                // The block is copied and its mix recomputed from the corner textures. The two
                // must match, so PaintTexture left every block's mix consistent with the painted
                // corners.
                TMapBlock rebuilt = TheMap.Block(x, y);
                TheMap.UpdateGroundMix(x, y);
                EXPECT_EQ(std::memcmp(rebuilt.groundMix, TheMap.Block(x, y).groundMix, sizeof(rebuilt.groundMix)), 0);
                // For corner 0, the blocks at -1 fall outside the loop, so (0, 0) is the only
                // block expected to change.
                const bool around = (x == corner || x == corner - 1) && (y == corner || y == corner - 1);
                const bool differs = std::memcmp(before[x * MapMaxSize + y].groundMix, rebuilt.groundMix,
                                                 sizeof(rebuilt.groundMix)) != 0;
                EXPECT_EQ(differs, around) << x << "," << y;
            }
        // The current texture follows the painting: the map's default after PaintCurrentTexture.
        CEditorPanel::PaintCurrentTexture(corner, corner);
        EXPECT_EQ(CEditorPanel::currentTexture, TheMap.defaultTexture);
        EXPECT_EQ(TheMap.CornerTexture[corner * MapCornerSize + corner], TheMap.defaultTexture);
    }
}

// A disc at a map edge reaches the last corner (the map's side) or the last block (side - 1), and
// nothing past it: water marks every corner it visits, weather every block it changes.
TEST_F(EditorPanelTest, DiscToolsAtTheMapEdgeStopAtTheLastCornerOrBlock)
{
    // BuildRandomMapRanges fills RangeDiscs, which the loop below uses to predict which corners
    // and blocks the tools reach.
    BuildRandomMapRanges(); // the discs; the full-map table is not needed
    CEditorPanel panel;
    panel.current.action = EDIT_RAISE;
    // Corner centres cross two map edges at once; (8, 16) crosses only the far y edge.
    const int centres[][2] = {{16, 16}, {0, 0}, {16, 0}, {0, 16}, {8, 16}};
    for (const auto& c : centres)
    {
        TheMap.New(16, 16, 0, 0);
        // Heights and weather are reset two steps past the map's side as well, so any write beyond
        // the edge would show up.
        for (int x = 0; x <= 18; ++x)
            for (int y = 0; y <= 18; ++y)
            {
                H(x, y) = 0;
                TheMap.WeatherMap[x * MapMaxSize + y] = 100;
            }
        panel.PaintWater(c[0], c[1], 3);
        panel.PaintWeather(c[0], c[1], 1);
        // Both use the disc of radius 4; weather moves a block by 3 - distance / 10.
        std::set<std::pair<int, int>> water, weather;
        for (int i = 0; i < RangeDiscs[3].count; ++i)
        {
            const TRangeEntry& e = RangeDiscs[3].entries[i];
            water.insert({c[0] + e.dx, c[1] + e.dy});
            // An entry whose distance / 10 equals 3, for distances 30 to 39, moves weather by
            // zero. Such a block keeps 100 and is left out of the expected set.
            if (3 - e.distance / 10 != 0)
                weather.insert({c[0] + e.dx, c[1] + e.dy});
        }
        for (int x = 0; x <= 18; ++x)
            for (int y = 0; y <= 18; ++y)
            {
                // Corners run up to the side (16) while blocks stop at 15, so the same disc entry
                // can count for water but not for weather.
                const bool corner = x <= 16 && y <= 16 && water.count({x, y});
                const bool block = x < 16 && y < 16 && weather.count({x, y});
                // Water shows as a negative corner height, which is why every height starts at 0.
                EXPECT_EQ(H(x, y) < 0, corner) << x << "," << y << " centre " << c[0] << "," << c[1];
                EXPECT_EQ(TheMap.WeatherMap[x * MapMaxSize + y] != 100, block)
                    << x << "," << y << " centre " << c[0] << "," << c[1];
            }
    }
}

// A square brush past a map edge marks the blocks on the map and nothing past the last one.
TEST_F(EditorPanelTest, SquareToolsPastTheMapEdgeStopAtTheLastBlock)
{
    CEditorPanel panel;
    // The origins push the 5 x 5 brush past the far edges, past the near edges with negative
    // coordinates, and past one edge of each kind.
    const int origins[][2] = {{14, 14}, {-2, -2}, {14, -2}, {-2, 13}};
    for (const auto& o : origins)
    {
        TheMap.New(16, 16, 0, 0);
        for (int x = 0; x <= 18; ++x)
            for (int y = 0; y <= 18; ++y)
                TheMap.Block(x, y).markedBlocked = 0;
        panel.PaintBlockMap(o[0], o[1], 5);
        for (int x = 0; x <= 18; ++x)
            for (int y = 0; y <= 18; ++y)
            {
                // For example, origin 14 marks blocks 14 and 15 on each axis and leaves 16..18 at
                // 0. Origin -2 marks only 0..2.
                const bool inside = x < 16 && y < 16 && x >= o[0] && x < o[0] + 5 && y >= o[1] && y < o[1] + 5;
                EXPECT_EQ(TheMap.Block(x, y).markedBlocked != 0, inside) << x << "," << y << " origin " << o[0]
                                                                          << "," << o[1];
            }
    }
}
} // namespace
