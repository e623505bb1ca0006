#include "engine/C_2DFont.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_Texture.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_C_2DFont
{
std::string Folder;

class FontTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        Folder = MakeTestDataFolder("fonts");
    }
    static void TearDownTestSuite() { CloseDrawingDevice(); }
};

// A test font: advances a = 7, b = 5, code 200 = 11, others 3; glyphs 'A' solid, 'B' at coverage 32,
// 'C' at coverage 31, each a 4 x 4 block at (4, 4).
void WriteTestFont(const char* name, int w, int h)
{
    std::vector<uint16_t> adv(255, 3);
    adv['a' - 1] = 7;
    adv['b' - 1] = 5;
    adv[200 - 1] = 11;
    std::vector<uint8_t> cov((size_t)255 * w * h, 0);
    auto block = [&](int code, uint8_t k) {
        for (int y = 4; y < 8 && y < h; ++y)
            for (int x = 4; x < 8 && x < w; ++x)
                cov[(size_t)(code - 1) * w * h + (size_t)y * w + x] = k;
    };
    block('A', 255);
    block('B', 32);
    block('C', 31);
    ASSERT_TRUE(WriteFontFile((Folder + name).c_str(), w, h, adv.data(), cov.data()));
}
} // namespace test_C_2DFont
using namespace test_C_2DFont;

TEST_F(FontTest, LayoutOf16x16Cells)
{
    WriteTestFont("f16.fnt", 16, 16);
    C2DFont f;
    f.Load("f16.fnt", 4, 2);
    EXPECT_EQ(f.pageCount, 2);
    EXPECT_EQ(f.glyphPage[196], 0);
    EXPECT_EQ(f.glyphColumn[196], 13);
    EXPECT_EQ(f.glyphRow[196], 13);
    EXPECT_EQ(f.glyphPage[197], 1);
    EXPECT_EQ(f.glyphColumn[197], 0);
    EXPECT_EQ(f.glyphRow[197], 0);
    EXPECT_EQ(f.glyphColumn[2], 1); // column first
    EXPECT_EQ(f.advance[32], 4);
    EXPECT_EQ(f.lineHeight, 16);
    // 'A' texel of the cell border stays clear; an ink texel is white with alpha 15.
    const plat::Texture::Level& l = f.pages[0].texture->levels[0];
    int col = f.glyphColumn[unsigned('A')], row = f.glyphRow[unsigned('A')];
    uint16_t ink = l.texels[(size_t)(row * 18 + 1 + 5) * 256 + col * 18 + 1 + 5];
    EXPECT_EQ(ink, 0xFFFF);
}

TEST_F(FontTest, LargestAndRefusedCells)
{
    WriteTestFont("f254.fnt", 254, 254);
    C2DFont f;
    f.Load("f254.fnt", 4, 2);
    EXPECT_EQ(f.pageCount, 255);
    EXPECT_EQ(f.glyphPage[255], 254);
    WriteTestFont("f255.fnt", 255, 10);
    C2DFont g;
    g.Load("f255.fnt", 4, 2);
    EXPECT_EQ(g.pageCount, 0);
    EXPECT_EQ(g.GetTextWidth("a"), 2);
    g.Print(10, 10, "abc", 0xFFFFFF, 0); // draws nothing, no crash
}

TEST_F(FontTest, MissingFileReadsAsZeros)
{
    C2DFont f;
    f.Load("no-such.fnt", 6, 1);
    EXPECT_EQ(f.pageCount, 1);
    EXPECT_EQ(f.GetTextWidth("a b"), 1 + 7 + 1);
    EXPECT_EQ(f.GetTextHeight("a"), 0);
}

TEST_F(FontTest, WidthAndHeightTable)
{
    WriteTestFont("f16.fnt", 16, 16);
    C2DFont f;
    f.Load("f16.fnt", 4, 2);
    struct Case
    {
        const char* text;
        int width, height;
    } cases[] = {
        {"", 0, 0},
        {"ab", 7 + 2 + 5 + 2, 16},
        {"a\rbbb", 3 * (5 + 2), 32},
        {"\n", 3 + 2, 16},
        {"\xC8", 11 + 2, 16},
        {" ", 4 + 2, 16},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(f.GetTextWidth(c.text), c.width) << c.text;
        EXPECT_EQ(f.GetTextHeight(c.text), c.height) << c.text;
    }
}

TEST_F(FontTest, DrawnGlyphsAtPenPlusTwoAndTheCoverageThreshold)
{
    WriteTestFont("f16.fnt", 16, 16);
    C2DFont f;
    f.Load("f16.fnt", 4, 2);
    BeginTestFrame(0);
    f.Print(100, 100, "A", 0xFFFFFF, 0);
    f.Print(200, 100, "B", 0xFFFFFF, 0);
    f.Print(300, 100, "C", 0xFFFFFF, 0);
    // Right-aligned two lines: the first placed by the widest, the second starting at the caller's x.
    f.Print(600, 200, "Aa\rA", 0xFFFFFF, 1);
    EndTestFrame();
    // Glyph pixel (x, y) at pen + (2 + x, 2 + y): the block covers 106..109.
    EXPECT_EQ(ReadFramePixel(107, 107), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(106, 106), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(109, 109), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(105, 107), 0u);
    EXPECT_EQ(ReadFramePixel(110, 107), 0u);
    EXPECT_NE(ReadFramePixel(207, 107), 0u); // coverage 32 keeps nibble 2 (34 > 32)
    EXPECT_EQ(ReadFramePixel(307, 107), 0u); // coverage 31 falls to 17
    const int width = 3 + 2 + 7 + 2;
    EXPECT_EQ(ReadFramePixel(600 - width + 7, 207), 0xFFFFFFu);
    EXPECT_EQ(ReadFramePixel(600 + 7, 207 + 16), 0xFFFFFFu);
}

TEST_F(FontTest, FontAlphaFadesThroughTheVertexColour)
{
    WriteTestFont("f16.fnt", 16, 16);
    C2DFont f;
    f.Load("f16.fnt", 4, 2);
    f.alpha = 128;
    BeginTestFrame(0);
    f.Print(100, 100, "A", 0xFFFFFF, 0);
    f.alpha = 255;
    f.Print(200, 100, "A", 0xFFFFFF, 0);
    EndTestFrame();
    uint32_t half = ReadFramePixel(107, 107);
    EXPECT_NEAR((int)(half & 0xFF), 128, 3);
    EXPECT_EQ(ReadFramePixel(207, 107), 0xFFFFFFu);
    // The standing states are back.
    uint32_t ref = 0, op = 0;
    D3DDevice->GetRenderState(plat::D3DRS_ALPHAREF, &ref);
    D3DDevice->GetTextureStageState(0, plat::D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(ref, 32u);
    EXPECT_EQ(op, (uint32_t)plat::D3DTOP_SELECTARG1);
}

// The new-objective text of the game screen blinks with the pulse: at pulse 0.5 its glyphs come out
// at half brightness over black, at 1.0 full white.
TEST_F(FontTest, NewObjectiveTextBlinksWithThePulse)
{
    WriteTestFont("f16.fnt", 16, 16);
    GameFonts[0].Load("f16.fnt", 4, 2);
    const char* savedText = CtrlGame.newObjectiveText;
    CtrlGame.newObjectiveText = "A";
    TheMission.newObjective = 1;
    for (auto [pulse, grey] : {std::pair{0.5f, 127}, std::pair{1.0f, 255}, std::pair{0.75f, 191}})
    {
        SCOPED_TRACE(pulse);
        PulseValue = pulse;
        BeginTestFrame(0);
        CtrlGame.RenderNewObjectiveText();
        EndTestFrame();
        // The glyph's block at the pen (295, 10) + 6, clear of its shadow two pixels lower right.
        EXPECT_NEAR((int)(ReadFramePixel(301, 16) & 0xFF), grey, 3);
        EXPECT_EQ(ReadFramePixel(301, 16) >> 8 & 0xFF, ReadFramePixel(301, 16) & 0xFF);
    }
    EXPECT_EQ(GameFonts[0].alpha, -1);
    TheMission.newObjective = 0;
    CtrlGame.newObjectiveText = savedText;
    GameFonts[0].Release();
}
