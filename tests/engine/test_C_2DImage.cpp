/*
 * Exercises C2DImage, which cuts a CTGA canvas into square textures, fills the texels outside the
 * picture, draws at virtual coordinates and saves itself to a CSaveGame. One 800 x 600 drawing
 * device serves the whole suite, and each test reads its frame back with ReadFramePixel. Fill
 * paints a red left half and a blue right half so that a pixel shows which side it came from, and
 * Texel reads one 16-bit texel from a tile's first level.
 */
#include "engine/C_2DImage.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_TGA.h"
#include "tests/support/DrawingDevice.h"
#include "world/C_SaveGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_C_2DImage
{
class ImageTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenDrawingDevice(800, 600)); }
    static void TearDownTestSuite() { CloseDrawingDevice(); }
};

// With w = 100, columns 0 to 49 are red and columns 50 to 99 are blue.
void Fill(CTGA& c, int w, int h)
{
    ASSERT_TRUE(c.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.SetPixel(x, y, x < w / 2 ? 0x00FF0000u : 0x000000FFu);
}

// Reads level 0 row by row with no bounds check, so x and y must stay below the tile's side.
uint16_t Texel(const CTexture& t, int x, int y)
{
    const plat::Texture::Level& l = t.texture->levels[0];
    return l.texels[(size_t)y * l.width + x];
}
} // namespace test_C_2DImage
using namespace test_C_2DImage;

TEST_F(ImageTest, TilingTable)
{
    // Tile index 4 is column 1, row 0. For 300 x 200, column 1 shows 300 - 256 = 44 pixels but
    // keeps side 256 for its 200 rows, while a 1 x 1 remainder gets side 1.
    struct Case
    {
        int w, h, columns, rows;
        int tile, side, vw, vh; // one tile to check (column * 4 + row)
    } cases[] = {
        {300, 200, 2, 1, 0, 256, 256, 200},   {300, 200, 2, 1, 4, 256, 44, 200}, {100, 30, 1, 1, 0, 128, 100, 30},
        {1024, 768, 4, 3, 14, 256, 256, 256}, {257, 1, 2, 1, 0, 256, 256, 1},    {257, 1, 2, 1, 4, 1, 1, 1},
        {1, 1, 1, 1, 0, 1, 1, 1},             {1024, 1024, 4, 4, 15, 256, 256, 256},
    };
    for (const Case& c : cases)
    {
        CTGA canvas;
        Fill(canvas, c.w, c.h);
        C2DImage image;
        image.SetImage(&canvas);
        EXPECT_EQ(image.columns, c.columns) << c.w << "x" << c.h;
        EXPECT_EQ(image.rows, c.rows) << c.w << "x" << c.h;
        EXPECT_EQ(image.tiles[c.tile].width, c.side) << c.w << "x" << c.h;
        EXPECT_EQ(image.tiles[c.tile].height, c.side) << c.w << "x" << c.h;
        EXPECT_EQ(image.visible[c.tile][0], c.vw) << c.w << "x" << c.h;
        EXPECT_EQ(image.visible[c.tile][1], c.vh) << c.w << "x" << c.h;
        ASSERT_NE(image.tiles[c.tile].texture, nullptr);
        EXPECT_EQ(image.tiles[c.tile].texture->GetLevelCount(), 1u);
    }
    // 1025 pixels would need a fifth column, so SetImage must refuse the canvas and Render must
    // cope with having no tiles.
    CTGA wide;
    Fill(wide, 1025, 10);
    C2DImage refused;
    refused.SetImage(&wide);
    EXPECT_EQ(refused.columns, 0);
    refused.Render(0, 0);
}

TEST_F(ImageTest, OutsideIsKeyOrRepeatedEdge)
{
    CTGA canvas;
    Fill(canvas, 100, 30);
    C2DImage keyed;
    keyed.colorKey = 0x00FF0000;
    keyed.SetImage(&canvas);
    EXPECT_EQ(keyed.tiles[0].code, 15);
    // The top bit is 0 at (120, 50), which lies outside the 100 x 30 picture. It is 1 at (99, 29),
    // a blue pixel that the red key does not match.
    EXPECT_EQ(Texel(keyed.tiles[0], 120, 50) >> 15, 0);
    EXPECT_EQ(Texel(keyed.tiles[0], 99, 29) >> 15, 1);
    C2DImage plain;
    plain.SetImage(&canvas);
    EXPECT_EQ(plain.tiles[0].code, 16);
    // Without a key, (120, 50) copies the corner (99, 29), and (10, 50) copies the bottom row at
    // (10, 29).
    EXPECT_EQ(Texel(plain.tiles[0], 120, 50), Texel(plain.tiles[0], 99, 29));
    EXPECT_EQ(Texel(plain.tiles[0], 10, 50), Texel(plain.tiles[0], 10, 29));
}

TEST_F(ImageTest, StretchedPictureAt800x600)
{
    CTGA canvas;
    Fill(canvas, 64, 32);
    C2DImage image;
    image.SetImage(&canvas);
    BeginTestFrame(0x00FF00);
    image.RenderStretch(100, 100, 200, 100, false);
    EndTestFrame();
    // Virtual (100, 100)-(300, 200) is (78, 78)-(234, 156) on an 800 x 600 frame.
    EXPECT_EQ(ReadFramePixel(100, 117), 0xFF0000u);
    // A scale of 800 / 1024 = 0.78125 puts the colour change at x 156. So x 100 is red, x 200 is
    // blue, and x 76, x 236 and y 158 fall on the green background.
    EXPECT_EQ(ReadFramePixel(200, 117), 0x0000FFu);
    EXPECT_EQ(ReadFramePixel(76, 117), 0x00FF00u);
    EXPECT_EQ(ReadFramePixel(236, 117), 0x00FF00u);
    EXPECT_EQ(ReadFramePixel(150, 158), 0x00FF00u);
}

// The gradient has a fixed blue of 0x40, so every drawn pixel is non-zero, and the last check
// rules out two empty frames comparing equal.
TEST_F(ImageTest, RenderAlphaOpaqueEqualsRender)
{
    CTGA canvas;
    ASSERT_TRUE(canvas.Create(300, 90));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 300; ++x)
            canvas.SetPixel(x, y, (uint32_t)((x * 7) & 0xFF) << 16 | (uint32_t)((y * 13) & 0xFF) << 8 | 0x40);
    C2DImage image;
    image.SetImage(&canvas);
    std::vector<uint32_t> a, b;
    BeginTestFrame(0);
    image.Render(17, 23);
    EndTestFrame();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            a.push_back(ReadFramePixel(x, y));
    BeginTestFrame(0);
    image.RenderAlpha(17, 23, -1, -1, 255);
    EndTestFrame();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            b.push_back(ReadFramePixel(x, y));
    EXPECT_TRUE(a == b);
    EXPECT_NE(a[(size_t)50 * 300 + 100], 0u);
}

TEST_F(ImageTest, EmptyImageDrawsNothing)
{
    C2DImage image;
    image.Load("no-such-picture.tga");
    BeginTestFrame(0x123456);
    image.RenderAlpha(0, 0, 100, 100, 128);
    image.RenderStretch(0, 0, 100, 100, true);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(10, 10), 0x123456u);
}

TEST_F(ImageTest, SaveLoadRoundTripAndRefusals)
{
    CTGA canvas;
    Fill(canvas, 300, 200);
    C2DImage image;
    image.colorKey = 0x00FF0000;
    image.tint = 0x808080;
    image.SetImage(&canvas);
    // Mode 0 saves and the reader copies use mode 1. After saving, position is the number of bytes
    // written.
    CSaveGame s;
    s.mode = 0;
    s.size = 1 << 20;
    s.body = new unsigned char[(size_t)s.size];
    image.SaveGame(&s);
    auto load = [&](CSaveGame& l, int bytes) {
        l.mode = 1;
        l.body = new unsigned char[(size_t)bytes + 1];
        memcpy(l.body, s.body, (size_t)bytes);
        l.size = bytes;
    };
    CSaveGame l;
    load(l, s.position);
    C2DImage back;
    ASSERT_TRUE(back.LoadGame(&l));
    EXPECT_EQ(back.columns, 2);
    EXPECT_EQ(back.visible[4][0], 44);
    EXPECT_EQ(back.tint, 0xFFFFFFu); // the tint is not saved
    EXPECT_EQ(Texel(back.tiles[4], 10, 10), Texel(image.tiles[4], 10, 10));
    EXPECT_EQ(l.position, s.position);

    CSaveGame five;
    load(five, s.position);
    // Five columns are more than the four of the widest accepted image, so the load must fail and
    // leave columns at 0.
    five.body[16] = 5; // column count
    C2DImage refused;
    EXPECT_FALSE(refused.LoadGame(&five));
    EXPECT_EQ(refused.columns, 0);

    CSaveGame cut;
    load(cut, s.position - 100);
    C2DImage truncated;
    EXPECT_FALSE(truncated.LoadGame(&cut));
    EXPECT_EQ(truncated.columns, 0);
}
