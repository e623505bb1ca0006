// Screen and map helpers: word wrap, free areas, the minimap diamond, the mouse rectangle, boxes.
#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc_Screen.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Installs FixedWidth as the width measure so the line breaks are predictable. The CStrList is
// copied into std::strings so whole results compare with EXPECT_EQ.
std::vector<std::string> Wrap(const char* text, int maxWidth, bool forcedBreaks = true)
{
    GlobalFunc::MeasureTextWidth = FixedWidth;
    CStrList lines;
    GlobalFunc::SplitTextToLines(0, maxWidth, text, lines, forcedBreaks);
    std::vector<std::string> out;
    for (int i = 0; i < lines.count; i++)
        out.push_back(lines.items[i]->c_str());
    return out;
}
} // namespace

TEST(ScreenHelpers, WordWrapTable)
{
    using L = std::vector<std::string>;
    struct Case
    {
        const char* text;
        L lines;
    };
    // In these C strings "\\n" is a backslash followed by n, which SplitTextToLines treats as a
    // forced break, and "\\N" also breaks. A trailing break adds no empty line, two breaks in a
    // row give an empty line, and empty text gives no lines at all.
    const Case cases[] = {
        {"aa bb cc", {"aa bb", "cc"}},
        {"aaa bb", {"aaa bb"}},                   // the line and the word are measured without the blank
        {"ab\\ncd", {"ab", "cd"}},
        {"ab\\Ncd ef", {"ab", "cd ef"}},
        {"abcdefg hi", {"", "abcdefg", "hi"}},    // a too-wide first word follows an empty line
        {"a\\b c", {"a\\b c"}},                   // a backslash before anything else is literal
        {"ab  cd", {"ab  cd"}},                   // double blanks stay
        {"ab\\n", {"ab"}},
        {"", {}},
        {"a\\n\\nb", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, 50), c.lines) << c.text;
    // Without forced breaks a path stays as written, and only the width breaks it.
    EXPECT_EQ(Wrap("a\\new b\\N", 50, false), (L{"a\\new", "b\\N"}));
}

TEST(ScreenHelpers, IsAreaFreeTable)
{
    // The global map is shrunk to 10x10 and every block is reset, so state left by other tests
    // cannot change the results. One block is then marked blocked and another occupied.
    TheMap.width = 10;
    TheMap.height = 10;
    for (TMapBlock& b : TheMap.Blocks)
        b = TMapBlock{};
    // A local unit, so its pointer must be removed from the map before the test ends.
    CUnit unit(0, 0, 0);
    TheMap.Block(4, 4).blocked = 1;
    TheMap.Block(6, 6).unit = &unit;
    struct Case
    {
        int x, y, size, kind;
        bool free;
    };
    // Negative coordinates are refused, while (20,20), past the 10x10 map, counts as free. At
    // (3,3) size 0 is free but size 2 is not, so the wider area reaches the blocked (4,4). At
    // (5,5) size 1 is free and size 2 is not, because of the unit at (6,6).
    const Case cases[] = {
        {-1, 0, 0, 1, false}, {0, -1, 1, 1, false}, {3, 3, 0, 1, true},  {9, 9, 1, 1, true},
        {9, 9, 2, 1, false},  {8, 8, 2, 3, true},   {3, 3, 2, 1, false}, {5, 5, 2, 3, false},
        {5, 5, 1, 3, true},   {20, 20, 0, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalFunc::IsAreaFree(c.x, c.y, c.size, c.kind), c.free) << c.x << "," << c.y << " size " << c.size;

    // Water levels 6, 7, 8 against kinds 1 (at most 7), 2 (at least 7), 3 (any).
    const bool expected[3][3] = {{true, false, true}, {true, true, true}, {false, true, true}};
    for (int level = 6; level <= 8; level++)
        for (int kind = 1; kind <= 3; kind++)
        {
            TheMap.Block(1, 1).waterLevel = static_cast<int16_t>(level);
            EXPECT_EQ(GlobalFunc::IsAreaFree(1, 1, 1, kind), expected[level - 6][kind - 1]) << level << " " << kind;
        }
    // Clears the pointer to the local unit so the global map does not keep a dangling pointer once
    // the test returns.
    TheMap.Block(6, 6).unit = nullptr;
}

TEST(ScreenHelpers, MapToMinimapCorners)
{
    // A 64x32 map; each row of the cases below gives the expected points for the three corners at
    // one yaw.
    TheMap.width = 64;
    TheMap.height = 32;
    // Minimap points of map corners (0,0), (64,0), (0,32) by yaw.
    struct Case
    {
        float yaw;
        float p[3][2];
    };
    // The yaw is taken in quarter turns: 44.9 and 315 give the same points as 0, and 45 gives the
    // same as 90. Each quarter turn moves each corner to the next corner's point.
    const Case cases[] = {
        {0, {{129, 60}, {258, 135}, {0, 135}}},     {44.9f, {{129, 60}, {258, 135}, {0, 135}}},
        {45, {{0, 135}, {129, 60}, {129, 210}}},    {90, {{0, 135}, {129, 60}, {129, 210}}},
        {180, {{129, 210}, {0, 135}, {258, 135}}},  {270, {{258, 135}, {129, 210}, {129, 60}}},
        {315, {{129, 60}, {258, 135}, {0, 135}}},
    };
    const float blocks[3][2] = {{0, 0}, {64, 0}, {0, 32}};
    for (const Case& c : cases)
    {
        TheMap.yaw = c.yaw;
        for (int k = 0; k < 3; k++)
        {
            float out[2];
            GlobalFunc::MapToMinimap(blocks[k][0], blocks[k][1], out);
            EXPECT_FLOAT_EQ(out[0], c.p[k][0]) << c.yaw << " #" << k;
            EXPECT_FLOAT_EQ(out[1], c.p[k][1]) << c.yaw << " #" << k;
        }
    }
    TheMap.yaw = 0;
    float centre[2];
    // The map's centre (32,16) lands at (129,135), midway between the corners at (0,135) and
    // (258,135).
    GlobalFunc::MapToMinimap(32, 16, centre);
    EXPECT_FLOAT_EQ(centre[0], 129.0f);
    EXPECT_FLOAT_EQ(centre[1], 135.0f);
    // Leaves yaw at 315, which the table shows gives the same points as 0.
    TheMap.yaw = 315;
}

TEST(ScreenHelpers, MouseRectangleIsHalfOpen)
{
    // The rectangle includes its left and top edge and excludes its right and bottom one. At x=90
    // with width 10 the right edge is 100, which is excluded, so the mouse at x=100 is outside.
    // Width 11 takes it in, and a rectangle starting at x=101 misses it.
    MousePosition = {100, 50};
    EXPECT_TRUE(GlobalFunc::IsMouseInRect(100, 50, 1, 1));
    EXPECT_FALSE(GlobalFunc::IsMouseInRect(90, 40, 10, 20));
    EXPECT_FALSE(GlobalFunc::IsMouseInRect(90, 40, 20, 10));
    EXPECT_TRUE(GlobalFunc::IsMouseInRect(90, 40, 11, 11));
    EXPECT_FALSE(GlobalFunc::IsMouseInRect(101, 50, 10, 10));
}

TEST(ScreenHelpers, DrawBoxHeadless)
{
    // Skipped rather than failed when no drawing device can be opened.
    if (!OpenDrawingDevice(1024, 768))
        GTEST_SKIP() << "no display";
    // Reversed corners, alpha 0: drawn opaque, no blending.
    BeginTestFrame(0x0000FF);
    // The corners are given as (300,200) and (100,100), yet pixel (150,150) becomes red and
    // (50,50) keeps the blue clear colour.
    DrawBox(300, 200, 100, 100, 0x00FF0000);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(150, 150), 0xFF0000u);
    EXPECT_EQ(ReadFramePixel(50, 50), 0x0000FFu);
    // Preset to 99 so that a GetRenderState that writes nothing cannot pass as 0.
    uint32_t blending = 99;
    D3DDevice->GetRenderState(plat::D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, 0u);

    // Alpha 0x80: blended over the blue, then blending is off again.
    BeginTestFrame(0x0000FF);
    DrawBox(300, 200, 100, 100, 0x8000FF00);
    EndTestFrame();
    const uint32_t p = ReadFramePixel(150, 150);
    // Green about 0x80 and blue about 0x7F: roughly half of each colour, within a tolerance of 3.
    // Red must stay zero.
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x7F, 3);
    EXPECT_EQ(p >> 16, 0u);
    D3DDevice->GetRenderState(plat::D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, 0u);
    CloseDrawingDevice();
}
