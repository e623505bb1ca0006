/*
 * Tests CLoadingScreen against an offscreen drawing device. Suite setup writes a blue 64-pixel
 * background and a white bar image and installs hooks that count music and message-pump calls.
 * Begin loads the images; each Step widens the bar, calls both hooks and presents a frame when the
 * bar changed; End releases the images. The log is captured to count overflow entries.
 */
#include "engine/C_LoadingScreen.h"

#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "tests/support/DrawingDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_C_LoadingScreen
{
std::string LoadingFolder;
// Call counters bumped by the hooks and reset by the test before stepping.
int MusicCalls = 0, PumpCalls = 0;

class LoadingScreenTest : public ::testing::Test
{
  protected:
    // Runs once for the suite, so the device, images and hooks are shared by every test and
    // removed in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        LoadingFolder = MakeTestDataFolder("loading");
        CTGA back, bar;
        ASSERT_TRUE(back.Create(64, 64));
        back.FillRect(0, 0, 63, 63, 0x0000FF);
        std::filesystem::create_directories(LoadingFolder + "Loading");
        ASSERT_TRUE(back.Save((LoadingFolder + "Loading/back-7.tga").c_str()));
        ASSERT_TRUE(bar.Create(16, 4));
        bar.FillRect(0, 0, 15, 3, 0xFFFFFF);
        ASSERT_TRUE(bar.Save((LoadingFolder + "Loading/stripe1.tga").c_str()));
        CLoadingScreen::UpdateMusicHook = [] { ++MusicCalls; };
        CLoadingScreen::PumpMessagesHook = [] { ++PumpCalls; };
    }
    static void TearDownTestSuite()
    {
        CLoadingScreen::UpdateMusicHook = nullptr;
        CLoadingScreen::PumpMessagesHook = nullptr;
        TheCursors.Release();
        CloseDrawingDevice();
    }
};

// Counts log lines containing text, so a repeated entry shows up as more than one.
int CountLines(const std::string& path, const char* text)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}
} // namespace test_C_LoadingScreen
using namespace test_C_LoadingScreen;

TEST_F(LoadingScreenTest, BarWidthsOverflowAndOnceAStepCalls)
{
    Config.Logging = 1;
    std::string log = LoadingFolder + "test.log";
    TheLog.Create(log.c_str());
    Config.MouseCursor = 2;
    TheCursors.Init(1);
    TheCursors.Set(0);
    CLoadingScreen screen;
    screen.Begin(7, 4);
    ASSERT_NE(screen.background, nullptr);
    EXPECT_EQ(screen.background->width, 64);
    EXPECT_EQ(screen.bar->alpha, 64);
    MusicCalls = PumpCalls = 0;
    // Four steps split the full 912-pixel bar into 228-pixel parts. The fifth step overflows,
    // keeps 912 and logs a single overflow entry.
    const int widths[5] = {228, 456, 684, 912, 912};
    // A step that leaves the bar as it was presents no new frame.
    const int presented[5] = {1, 2, 3, 4, 4};
    const int presents = plat::PresentCount();
    for (int i = 0; i < 5; ++i)
    {
        screen.Step();
        EXPECT_EQ(screen.lastBarWidth, widths[i]) << i;
        EXPECT_EQ(plat::PresentCount() - presents, presented[i]) << i;
        EXPECT_EQ(MusicCalls, i + 1);
        EXPECT_EQ(PumpCalls, i + 1);
        EXPECT_EQ(TheCursors.current, -1);
        if (i == 0)
        {
            EndTestFrame();
            EXPECT_EQ(ReadFramePixel(10, 10), 0x0000FFu);
            // Offsets are taken from x 54: 100 lies inside the first 228-pixel part and 240 lies
            // past it, where the frame is still black.
            uint32_t bar = ReadFramePixel(54 + 100, 690);
            EXPECT_NEAR((int)(bar & 0xFF), 68, 3); // white at alpha 64 (four bits: 68) over black
            EXPECT_EQ(ReadFramePixel(54 + 240, 690), 0u);
        }
    }
    EXPECT_EQ(screen.currentStep, 4);
    screen.End();
    EXPECT_EQ(screen.background, nullptr);
    EXPECT_EQ(CountLines(log, "#DEBUG: Progressbar overflow"), 1);

    // With zero steps no bar is drawn and the background is presented once. Each Step still calls
    // both hooks, bringing the counters to 5 + 3 = 8, and no overflow is logged.
    CLoadingScreen none;
    none.Begin(7, 0);
    const int before = plat::PresentCount();
    for (int i = 0; i < 3; ++i)
    {
        none.Step();
        EXPECT_EQ(none.lastBarWidth, -1);
        EXPECT_EQ(plat::PresentCount() - before, 1) << i; // the background alone, presented once
        EXPECT_EQ(TheCursors.current, -1);
    }
    EXPECT_EQ(MusicCalls, 8);
    EXPECT_EQ(PumpCalls, 8);
    none.End();
    EXPECT_EQ(CountLines(log, "#DEBUG: Progressbar overflow"), 1);
    Config.Logging = 0;
}
