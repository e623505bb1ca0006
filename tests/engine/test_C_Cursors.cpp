/*
 * Tests CCursors on a headless drawing device. BuildShadow turns a 32x32 picture into black shadow
 * pixels whose alpha grows with the non-red pixels nearby. Load builds the AND/XOR masks, the
 * colour mask and pixels, and the hot spot for one slot. Set and Refresh show or hide the system
 * cursor according to Config.MouseCursor, and Render draws the picture at the mouse position minus
 * the hot spot. The suite opens one 1024x768 device and a data folder once, and it releases the
 * global TheCursors before closing the device.
 */
#include "engine/C_Cursors.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "tests/support/DrawingDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_C_Cursors
{
// The tests save their pictures here before passing only the bare file names to Load.
std::string CursorFolder;
// Red with zero alpha is the colour that counts as empty in a cursor picture: it draws nothing,
// and BuildShadow leaves it where no picture pixel is near.
constexpr uint32_t Red = 0xFF0000;

class CursorTest : public ::testing::Test
{
  protected:
    // Runs once for the suite, so every test shares one device and one folder.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        CursorFolder = MakeTestDataFolder("cursors");
    }
    static void TearDownTestSuite()
    {
        // TheCursors is global and is loaded by the draw test; it is released while the device
        // still exists.
        TheCursors.Release();
        CloseDrawingDevice();
    }
};

int AlphaOf(uint32_t p)
{
    return (int)(p >> 24);
}
} // namespace test_C_Cursors
using namespace test_C_Cursors;

TEST_F(CursorTest, ShadowTable)
{
    // An all-red picture has no picture pixel, so the shadow stays all red.
    std::vector<uint32_t> in(32 * 32, Red), out(32 * 32);
    CCursors::BuildShadow(in.data(), out.data());
    for (uint32_t p : out)
        ASSERT_EQ(p, Red);

    // One non-red pixel at (16,16) turns the 7x7 square from 13 to 19 into black with alpha 16;
    // everything farther away stays red.
    in[16 * 32 + 16] = 0x00123456;
    CCursors::BuildShadow(in.data(), out.data());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            bool near = x >= 13 && x <= 19 && y >= 13 && y <= 19;
            uint32_t p = out[(size_t)y * 32 + x];
            if (near)
                EXPECT_EQ(p, 16u << 24) << x << "," << y;
            else
                EXPECT_EQ(p, Red) << x << "," << y;
        }

    // With every pixel non-red, the centre sees all 49 neighbours and gets 112, the middle of the
    // top row sees 4 rows of 7 and gets 70, the corner sees a 4x4 square and gets 46, and the
    // colour is black.
    std::fill(in.begin(), in.end(), 0x00404040u);
    CCursors::BuildShadow(in.data(), out.data());
    EXPECT_EQ(AlphaOf(out[16 * 32 + 16]), 112);
    EXPECT_EQ(AlphaOf(out[0 * 32 + 16]), 70);
    EXPECT_EQ(AlphaOf(out[0]), 46);
    EXPECT_EQ(out[0] & 0xFFFFFF, 0u);
}

TEST_F(CursorTest, MasksFromTheMonochromePicture)
{
    // The picture is red everywhere except white at (0,0), black at (9,1) and grey at (10,1); red
    // reads as clear in the masks.
    CTGA mono;
    ASSERT_TRUE(mono.Create(32, 32));
    for (int i = 0; i < 32 * 32; ++i)
        mono.pixels[i] = Red;
    mono.SetPixel(0, 0, 0xFFFFFF);
    mono.SetPixel(9, 1, 0x000000);
    mono.SetPixel(10, 1, 0x808080);
    ASSERT_TRUE(mono.Save((CursorFolder + "mono.tga").c_str()));
    // Init(2) gives slots 0 and 1; slot 1 takes the same file as its monochrome and colour
    // picture, with hot spot (3,4).
    CCursors c;
    c.Init(2);
    c.Load(1, "mono.tga", "mono.tga", 3, 4);
    // Each slot's monochrome masks take 128 bytes, 32 rows of 4 bytes with the leftmost pixel in
    // the top bit, so slot 1 starts at byte 128.
    const uint8_t* andM = &c.andMasks[128];
    const uint8_t* xorM = &c.xorMasks[128];
    // White at (0,0) clears its AND bit and sets its XOR bit; black and grey at columns 9 and 10
    // clear AND bits 0x40 and 0x20 but leave XOR at 0.
    EXPECT_EQ(andM[0], 0x7F);
    EXPECT_EQ(xorM[0], 0x80);
    EXPECT_EQ(andM[4 + 1], 0x9F); // columns 9 and 10 opaque
    EXPECT_EQ(xorM[4 + 1], 0x00);
    // Colour mask: rows 0-31 red, rows 32-63 not red.
    EXPECT_EQ(c.maskBits[256 + 0], 0x7F);
    // The colour mask takes 256 bytes per slot, 64 rows of 4, so slot 1's row 32 is at byte 256 +
    // 128; colorBits holds 32x32 pixels per slot, and pixel (1,0), red in the picture, is stored
    // as 0.
    EXPECT_EQ(c.maskBits[256 + 32 * 4], 0x80);
    EXPECT_EQ(c.colorBits[(size_t)32 * 32 + 1], 0u);
    EXPECT_EQ(c.hotX[1], 3);
    EXPECT_EQ(c.hotY[1], 4);
    c.Load(2, "mono.tga", "mono.tga", 0, 0); // past the capacity: refused
    EXPECT_EQ(c.capacity, 2);
}

TEST_F(CursorTest, SetAndRefreshByMode)
{
    // Three slots are loaded from none.tga, which the test never creates; only the system cursor
    // counts and the current index are checked.
    CCursors c;
    c.Init(3);
    for (int i = 0; i < 3; ++i)
        c.Load(i, "none.tga", "none.tga", 0, 0);
    struct Step
    {
        int mode;
        enum { Set, Refresh } op;
        int index;
        int shows, hides, current;
    };
    // Each row sets the mode, calls Set or Refresh, and checks the running counts. In modes 0 and
    // 1 a cursor shows the system cursor and -1 hides it; in modes 2 and 3 a cursor hides it and
    // -1 changes no count. Set with the current index does nothing, so rows 1 and 2 both leave one
    // hide.
    const Step steps[] = {
        {2, Step::Set, 0, 0, 1, 0},   {2, Step::Set, 0, 0, 1, 0},  {2, Step::Set, -1, 0, 1, -1},
        {0, Step::Set, 1, 1, 1, 1},   {0, Step::Set, 1, 1, 1, 1},  {0, Step::Set, -1, 1, 2, -1},
        {1, Step::Set, 2, 2, 2, 2},   {1, Step::Set, -1, 2, 3, -1}, {3, Step::Set, 0, 2, 4, 0},
        {3, Step::Set, -1, 2, 4, -1}, {2, Step::Set, 1, 2, 5, 1},
        // A mode change alone does nothing; a refresh applies the current cursor again.
        {0, Step::Set, 1, 2, 5, 1},   {0, Step::Refresh, 0, 3, 5, 1}, {0, Step::Refresh, 0, 4, 5, 1},
    };
    int n = 0;
    for (const Step& s : steps)
    {
        Config.MouseCursor = s.mode;
        if (s.op == Step::Set)
            c.Set(s.index);
        else
            c.Refresh();
        EXPECT_EQ(c.systemShows, s.shows) << "step " << n;
        EXPECT_EQ(c.systemHides, s.hides) << "step " << n;
        EXPECT_EQ(c.current, s.current) << "step " << n;
        ++n;
    }
    // With current reset to -1, Set in mode 1 picks the slot's colour system cursor and in mode 0
    // its monochrome one.
    Config.MouseCursor = 1;
    c.current = -1;
    c.Set(2);
    EXPECT_EQ(c.lastSystemCursor, c.colorCursors[2]);
    Config.MouseCursor = 0;
    c.Set(1);
    EXPECT_EQ(c.lastSystemCursor, c.monoCursors[1]);
    // Puts Config.MouseCursor back to 2, the mode the draw test also uses.
    Config.MouseCursor = 2;
}

TEST_F(CursorTest, DrawnAtMouseMinusHotSpotWithShadow)
{
    CTGA color;
    ASSERT_TRUE(color.Create(32, 32));
    for (int i = 0; i < 32 * 32; ++i)
        color.pixels[i] = Red;
    // The white 8x8 block covers columns and rows 0 to 7, as the check at (x+7, y+7) shows; the
    // rest stays red and so clear.
    color.FillRect(0, 0, 7, 7, 0x00FFFFFF);
    ASSERT_TRUE(color.Save((CursorFolder + "block.tga").c_str()));
    Config.MouseCursor = 2;
    // Init(23) gives slots 0 to 22, so slot 13 fits; the hot spot is (23,28).
    TheCursors.Init(23);
    TheCursors.Load(13, "block.tga", "block.tga", 23, 28);
    TheCursors.Set(13);
    // With the mouse at (300,200), the picture's top left lands at (277,172).
    TheGame.mouseX = 300;
    TheGame.mouseY = 200;
    BeginTestFrame(0x0000FF);
    TheCursors.Render();
    EndTestFrame();
    const int x = 300 - 23, y = 200 - 28;
    // The block's corners come out white, while the pixel left of the picture keeps the blue clear
    // colour.
    EXPECT_EQ(ReadFramePixel(x, y), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(x + 7, y + 7), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(x - 1, y), 0x0000FFu);
    // Shadow of picture pixel (4, 4) at +4: alpha 112 (7 in four bits, 119) over blue.
    uint32_t dark = ReadFramePixel(x + 8, y + 8);
    // Black over blue keeps only the blue channel, scaled down by the alpha; 2 levels of rounding
    // are allowed.
    EXPECT_NEAR((int)(dark & 0xFF), 255 - 119, 2);
    EXPECT_EQ(dark >> 8, 0u);
    // Shadow of picture pixel (10, 10): alpha 16 (17).
    uint32_t light = ReadFramePixel(x + 14, y + 14);
    EXPECT_NEAR((int)(light & 0xFF), 255 - 17, 2);
    // Picture pixel (20,20) is red and lies beyond the block's shadow, which is shifted by 4 and
    // spread by 3 to reach 14, so only the background shows.
    EXPECT_EQ(ReadFramePixel(x + 20, y + 20), 0x0000FFu);
    // Leaves the global cursor with no slot set.
    TheCursors.Set(-1);
}
