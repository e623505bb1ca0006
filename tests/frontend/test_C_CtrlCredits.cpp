// The credits: line layout, scroll wrap, the pictures' cross-fade, the edge masks, visibility and
// the way back to the menu.
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_TGA.h"
#include "frontend/C_CtrlCredits.h"
#include "frontend/C_CtrlMainMenu.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace
{
// The fixture pins font 0's line height at 20 so every line position below is a fixed number, puts
// the real height back afterwards and frees whatever lines the test added.
class CreditsScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved = GameFonts[0].lineHeight;
        GameFonts[0].lineHeight = 20;
    }
    void TearDown() override
    {
        GameFonts[0].lineHeight = saved;
        credits.FreeLines();
    }
    int saved = 0;
    CCtrlCredits credits;
};

TEST_F(CreditsScreenTest, LinesStackWithTheirGapsAndTheScrollWraps)
{
    credits.AddLine(0, "", 0xFFFFFF, 10);
    credits.AddLine(0, nullptr, 0xFFFFFF, 0);
    for (int i = 0; i < 70; ++i) // past the first 64: the list grows
        credits.AddLine(0, "", 0, 5);
    ASSERT_EQ(credits.lineCount, 72);
    EXPECT_EQ(credits.lines[1].y, 30);
    EXPECT_EQ(credits.lines[2].y, 50);
    EXPECT_EQ(credits.lines[71].y, 50 + 69 * 25);
    EXPECT_EQ(credits.lines[0].xOffset, -credits.lines[0].width / 2);
    EXPECT_EQ(credits.totalHeight, 50 + 70 * 25);

    // With a two-pixel block, the offset falls by one on each tick until the block has left the
    // top, and the next tick restarts it at 768, the bottom of the screen.
    credits.scrollOffset = 1;
    credits.totalHeight = 2;
    credits.ScrollTick(); // 0 + 2 - 1 = 1: still on screen
    EXPECT_EQ(credits.scrollOffset, 0);
    credits.ScrollTick(); // -1 + 1 = 0
    EXPECT_EQ(credits.scrollOffset, -1);
    credits.ScrollTick();
    EXPECT_EQ(credits.scrollOffset, 768);

    // BuildLines replaces the hand-made lines with the real credits, whose first line reads
    // "vornk".
    credits.BuildLines();
    EXPECT_STREQ(credits.lines[0].text, "vornk");
}

TEST_F(CreditsScreenTest, PicturesCrossFadeInTurn)
{
    struct Case
    {
        int ticks, current, next, currentAlpha, nextAlpha, hold;
    } cases[] = {{128, -1, 0, 255, 0, 0},   {129, -1, 0, 254, 1, 0},       {383, 0, 1, 255, 0, 128},
                 {9 * 383, 8, 0, 255, 0, 128}, {10 * 383, 0, 1, 255, 0, 128}};
    for (const Case& c : cases)
    {
        credits.currentPicture = -1;
        credits.nextPicture = 0;
        credits.currentAlpha = 255;
        credits.nextAlpha = 0;
        credits.hold = 128;
        for (int i = 0; i < c.ticks; ++i)
            credits.OnTimer(1);
        // The counted timer ticks take effect only when ApplyTicks runs.
        credits.ApplyTicks();
        EXPECT_EQ(credits.currentPicture, c.current) << c.ticks;
        EXPECT_EQ(credits.nextPicture, c.next) << c.ticks;
        EXPECT_EQ(credits.currentAlpha, c.currentAlpha) << c.ticks;
        EXPECT_EQ(credits.nextAlpha, c.nextAlpha) << c.ticks;
        EXPECT_EQ(credits.hold, c.hold) << c.ticks;
    }
}

TEST_F(CreditsScreenTest, MasksFadeByRow)
{
    for (bool top : {true, false})
    {
        CTGA mask;
        ASSERT_TRUE(mask.Create(2, 4));
        mask.FillRect(0, 0, 1, 3, 0x123456);
        CCtrlCredits::RewriteMaskAlpha(mask, top);
        // Over four rows the top mask's alpha rises as 255 * y / 4 rounded down (0, 63, 127, 191),
        // and the bottom mask's is 255 minus that; the colour bits stay as they were.
        const uint32_t expected[2][4] = {{0, 63, 127, 191}, {255, 192, 128, 64}};
        for (int y = 0; y < 4; ++y)
        {
            EXPECT_EQ(mask.GetPixel(1, y) >> 24, expected[top][y]) << top << y;
            EXPECT_EQ(mask.GetPixel(1, y) & 0xFFFFFF, 0x123456u);
        }
    }
}

TEST_F(CreditsScreenTest, VisibilityAtTheEdgesAndInput)
{
    TCreditsLine line{};
    line.y = 100;
    line.lineHeight = 20;
    const struct
    {
        int offset;
        bool visible;
    } cases[] = {{-121, false}, {-120, true}, {667, true}, {668, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CCtrlCredits::LineVisible(line, c.offset), c.visible) << c.offset;

    // Escape through OnKeyDown leaves the credits running, while any typed character or mouse
    // button returns to the main menu.
    credits.OnKeyDown(27);
    EXPECT_EQ(credits.nextController, &credits);
    credits.OnChar('a');
    EXPECT_EQ(credits.nextController, &CtrlMainMenu);
    credits.nextController = &credits;
    credits.OnMouseButtonDown(2);
    EXPECT_EQ(credits.nextController, &CtrlMainMenu);
}
} // namespace

namespace
{
TEST(CreditsScreenFrames, RunOnTheGeneratedPictures)
{
    // This test needs a real device and the pictures written by the gen_menu tool; it is skipped
    // without a display.
    if (!OpenDrawingDevice(1024, 768))
        GTEST_SKIP() << "no display";
    const std::string folder = MakeTestDataFolder("credits");
    const std::string tool = std::string(TestBinaryDir()) + "/tools/gen_menu";
    ASSERT_EQ(std::system((std::string("'") + tool + "' '" + folder + "' >/dev/null 2>&1").c_str()), 0);
    CCtrlCredits credits;
    credits.Init();
    ASSERT_NE(credits.topMask, nullptr);
    EXPECT_EQ(credits.topMask->width, 512);
    for (int frame = 0; frame < 5; ++frame)
    {
        // Before each drawn frame, timers 0 and 1 tick 200 times each and timer 5 ticks once.
        for (int i = 0; i < 200; ++i)
        {
            credits.OnTimer(0);
            credits.OnTimer(1);
        }
        credits.OnTimer(5);
        BeginTestFrame();
        EXPECT_EQ(credits.Run1Frame(), &credits);
        EndTestFrame();
    }
    // A pixel that is not zero shows the frame drew something.
    EXPECT_NE(ReadFramePixel(100, 400), 0u);
    credits.Shutdown();
    EXPECT_EQ(credits.background, nullptr);
    CloseDrawingDevice();
}
} // namespace
