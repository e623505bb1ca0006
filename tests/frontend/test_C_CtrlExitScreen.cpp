// The exit show's timing and the start screen's hand-over.
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "frontend/C_CtrlExitScreen.h"
#include "frontend/C_CtrlStartScreen.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"

#include <gtest/gtest.h>

namespace
{
// Runs frames every step ms from start (input each frame); the elapsed ms when the show ends.
int64_t RunShow(uint32_t start, uint32_t step)
{
    // Clicking and pressing Escape on every frame shows that input never shortens the show. The
    // result is the first elapsed time at which Run1Frame returns null, or -1 if the show is still
    // running after a minute.
    CCtrlExitScreen screen;
    screen.Init();
    for (int64_t t = 0; t < 60000; t += step)
    {
        plat::SetTestClock(start + static_cast<uint32_t>(t));
        screen.OnMouseButtonDown(1);
        screen.OnKeyDown(27);
        if (!screen.Run1Frame())
        {
            EXPECT_EQ(screen.finished, 1);
            EXPECT_EQ(screen.currentPicture, 2);
            screen.Shutdown();
            return t;
        }
    }
    screen.Shutdown();
    return -1;
}

class ExitScreenShow : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        plat::ClearTestClock();
        Config.DebugInfo = 0;
        TheGame.keyStates[119] = 0;
        TheCursors.Release();
    }
};

TEST_F(ExitScreenShow, LastsThirtySecondsWhateverTheInput)
{
    struct Case
    {
        uint32_t start, step;
        int64_t end;
    } cases[] = {{1000, 100, 29800}, {1000, 10, 29980}, {0xFFFFFF00u, 100, 29800}};
    for (const Case& c : cases)
        EXPECT_EQ(RunShow(c.start, c.step), c.end) << c.start << " " << c.step;
}

TEST_F(ExitScreenShow, LongGapEndsAPhaseInOneStep)
{
    CCtrlExitScreen screen;
    screen.Init();
    plat::SetTestClock(1000);
    EXPECT_EQ(screen.Run1Frame(), &screen);
    plat::SetTestClock(2000);
    EXPECT_EQ(screen.Run1Frame(), &screen);
    // One second after the first frame, 7000 ms of display remain.
    EXPECT_EQ(screen.displayCountdown, 7000);
    // A 9000 ms gap ends the display phase in a single step. The 2000 ms beyond it are not carried
    // into the fade, which still starts at a full 3000.
    plat::SetTestClock(11000);
    EXPECT_EQ(screen.Run1Frame(), &screen);
    EXPECT_EQ(screen.currentPicture, 0);
    EXPECT_EQ(screen.displayCountdown, -1);
    EXPECT_EQ(screen.fadeCountdown, 3000);
    // 1,500 ms of fade left: the next picture is half in.
    plat::SetTestClock(12500);
    EXPECT_EQ(screen.Run1Frame(), &screen);
    EXPECT_EQ(screen.fadeCountdown, 1500);
    EXPECT_EQ(screen.FadeAlpha(), 128);
    screen.Shutdown();
}

TEST_F(ExitScreenShow, DebugSwitchAndF8EndAtOnce)
{
    CCtrlExitScreen screen;
    screen.Init();
    // With DebugInfo set and key 119 held (high bit 0x80), the first frame returns null without
    // marking the show finished.
    Config.DebugInfo = 1;
    TheGame.keyStates[119] = 0x80;
    plat::SetTestClock(1000);
    EXPECT_EQ(screen.Run1Frame(), nullptr);
    EXPECT_EQ(screen.finished, 0);
    screen.Shutdown();
}

TEST(StartScreenHandOver, KeyOrClickStartsTheGame)
{
    // Input 0 sends nothing, so the screen stays; a space key (1) or a click (2) hands over to the
    // game on the next frame.
    for (int input = 0; input < 3; ++input)
    {
        CCtrlStartScreen screen;
        screen.Init();
        EXPECT_EQ(screen.Run1Frame(), &screen);
        if (input == 1)
            screen.OnKeyDown(32);
        else if (input == 2)
            screen.OnMouseButtonDown(1);
        EXPECT_EQ(screen.Run1Frame(), input == 0 ? static_cast<CCtrlBase*>(&screen) : &CtrlGame) << input;
        screen.Shutdown();
    }
}
} // namespace
