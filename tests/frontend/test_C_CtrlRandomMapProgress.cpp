// The random-map progress screen: its frames from the counters and the generation run.
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/C_CtrlRandomMapProgress.h"
#include "platform/P_Window.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/RandomMapWorld.h"
#include "ui/C_CtrlBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Counted by the hooks that SetUp installs. SetUp resets them, and each test reads them as
// differences from a snapshot or after zeroing them.
int MusicCalls = 0, PumpCalls = 0;

// Every test gets a 1024x768 drawing device, a fresh random-map world folder and five small TGA
// pictures written where the progress screen loads them. The fixture also installs hooks that
// count music updates and message pumps instead of doing them.
class ProgressScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The result is kept so that TearDown only closes a device that actually opened.
        device = OpenDrawingDevice(1024, 768);
        folder = OpenRandomMapWorld("progress");
        BuildRandomMapRanges();
        std::filesystem::create_directories(folder + "RandomMap/Progress");
        std::filesystem::create_directories(folder + "Loading");
        const char* files[5] = {"RandomMap/Progress/background.tga", "RandomMap/Progress/geometry.tga",
                                "RandomMap/Progress/textures.tga", "RandomMap/Progress/resources.tga",
                                "Loading/stripe1.tga"};
        for (int i = 0; i < 5; ++i)
        {
            CTGA picture;
            // The first file, the background, is 64 wide and the others are 32, so the width
            // checks can tell the background from a phase picture.
            picture.Create(i == 0 ? 64 : 32, 16);
            // Multiplying by i + 1 gives each picture its own fill colour.
            picture.FillRect(0, 0, picture.width - 1, 15, 0x203040u * static_cast<uint32_t>(i + 1));
            picture.Save((folder + files[i]).c_str());
        }
        CLoadingScreen::UpdateMusicHook = [] { ++MusicCalls; };
        CLoadingScreen::PumpMessagesHook = [] { ++PumpCalls; };
        // Zeroed after the hooks go in, so nothing counted during setup leaks into a test.
        MusicCalls = PumpCalls = 0;
    }
    void TearDown() override
    {
        // The global screen is shut down before the hooks are cleared and the world is closed.
        // This covers tests that initialised it.
        CtrlRandomMapProgress.ShutdownScreen();
        CLoadingScreen::UpdateMusicHook = nullptr;
        CLoadingScreen::PumpMessagesHook = nullptr;
        TheCursors.Release();
        CloseRandomMapWorld(folder);
        if (device)
            CloseDrawingDevice();
    }
    bool device = false;
    std::string folder;
};

TEST_F(ProgressScreenTest, FramesShowTheBarAndThePhasesReached)
{
    CCtrlRandomMapProgress screen;
    // These are the constructor's defaults, before InitScreen loads anything.
    EXPECT_EQ(screen.state, 1);
    EXPECT_EQ(screen.phase, 1);
    EXPECT_EQ(screen.totalSteps, 100);
    EXPECT_EQ(screen.stepsDone, 0);
    screen.InitScreen();
    ASSERT_NE(screen.background, nullptr);
    EXPECT_EQ(screen.background->width, 64);
    EXPECT_EQ(screen.phasePictures[2]->width, 32);
    EXPECT_EQ(screen.bar->alpha, 64);
    struct Case
    {
        int phase, total, done, bar, pictures;
    } cases[] = {{0, 78, 0, -1, 1}, {0, 78, 39, 456, 1}, {1, 78, 70, 818, 2}, {2, 78, 78, 912, 3}};
    for (const Case& c : cases)
    {
        screen.phase = c.phase;
        screen.totalSteps = c.total;
        screen.stepsDone = c.done;
        // A snapshot is taken so that each UpdateProgress can be checked to make exactly one music
        // update and one pump.
        const int music = MusicCalls, pump = PumpCalls;
        EXPECT_EQ(screen.UpdateProgress(), 1);
        EXPECT_EQ(screen.lastBarWidth, c.bar);
        EXPECT_EQ(screen.lastPictures, c.pictures);
        EXPECT_EQ(MusicCalls, music + 1);
        EXPECT_EQ(PumpCalls, pump + 1);
    }
    screen.ShutdownScreen();
    // ShutdownScreen must null the pictures it released.
    EXPECT_EQ(screen.background, nullptr);
    EXPECT_EQ(screen.bar, nullptr);
}

TEST_F(ProgressScreenTest, MousePositionsScaleToTheVirtualScreen)
{
    // The real screen size is saved and restored afterwards. Scaling to the 1024x768 virtual
    // screen uses 1024/1600 = 768/1200 = 0.64, and the y result shows truncation rather than
    // rounding.
    const int width = TheGame.screenWidth, height = TheGame.screenHeight;
    TheGame.screenWidth = 1600;
    TheGame.screenHeight = 1200;
    CCtrlRandomMapProgress screen;
    screen.OnMouseMove(799, 601);
    EXPECT_EQ(screen.mouseX, 511); // 799 x 0.64 = 511.36
    EXPECT_EQ(screen.mouseY, 384); // 601 x 0.64 = 384.64
    TheGame.screenWidth = width;
    TheGame.screenHeight = height;
}

// The screen the map is made for comes after the generation's pumps: a click made meanwhile is
// dropped there and never acts on it.
TEST_F(ProgressScreenTest, AClickMadeWhileTheMapIsMadeIsDropped)
{
    // Any button event counts, and Run1Frame returns itself so it stays the controller across both
    // frames.
    struct ClickCounter : CCtrlBase
    {
        int clicks = 0;
        CCtrlBase* Run1Frame() override { return this; }
        void OnMouseButtonDown(int) override { ++clicks; }
        void OnMouseButtonUp(int) override { ++clicks; }
    } next;
    CCtrlRandomMapProgress screen;
    screen.InitScreen();
    // With the counting hook gone, UpdateProgress pumps the posted messages itself.
    CLoadingScreen::PumpMessagesHook = nullptr;
    TheGame.SetController(&next);
    plat::ClearMessageQueue();
    // The mouse state is cleared so that a mouseX of 30 afterwards can only come from the posted
    // messages.
    TheGame.mouseX = TheGame.mouseY = TheGame.frameMouseX = TheGame.frameMouseY = 0;
    TheGame.buttonWaiting = false;
    plat::PostWindowMessage(plat::WM_LBUTTONDOWN, 0, plat::MakeMouseLParam(30, 40));
    plat::PostWindowMessage(plat::WM_LBUTTONUP, 0, plat::MakeMouseLParam(30, 40));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(screen.UpdateProgress(), 1);
    // Two full frames with pumps give the new controller every chance to receive a button event
    // that was left over.
    for (int i = 0; i < 2; ++i)
    {
        TheGame.Frame();
        TheGame.PumpMessages();
    }
    // The position was taken from the messages, yet no click reached the next screen.
    EXPECT_EQ(TheGame.mouseX, 30);
    EXPECT_EQ(next.clicks, 0);
    // The stack-local controller is detached before it goes out of scope.
    TheGame.SetController(nullptr);
    screen.ShutdownScreen();
}

TEST_F(ProgressScreenTest, TheRunFillsTheMapBlockTheSameWayTwice)
{
    // The main menu's global settings are overwritten here and are not restored.
    TRandomGameSettings& settings = CtrlMainMenu.randomSettings;
    settings = TRandomGameSettings{};
    settings.mapSize = 0;
    settings.players = 0;
    CCtrlBase next;
    // The global hand-over target is swapped for a local one so that Run1Frame's return can be
    // compared, and it is restored at the end.
    CCtrlBase* const game = CtrlRandomMapProgress.gameController;
    CtrlRandomMapProgress.gameController = &next;
    CtrlRandomMapProgress.InitScreen();
    std::vector<unsigned char> runs[2];
    for (std::vector<unsigned char>& bytes : runs)
    {
        // Reseeding with the same value before each run makes the two runs draw the same random
        // stream.
        SeedRandom(31);
        MusicCalls = 0;
        EXPECT_EQ(CtrlRandomMapProgress.Run1Frame(), &next);
        bytes.assign(TheMemoryBlock.data, TheMemoryBlock.data + TheMemoryBlock.size);
        EXPECT_EQ(CtrlRandomMapProgress.stepsDone, 64 + 14);
        EXPECT_EQ(MusicCalls, 2 + 2 + 64 + 14); // two at the start, two phase changes, one a step
    }
    EXPECT_FALSE(runs[0].empty());
    // The second run must rebuild the map block byte for byte.
    EXPECT_EQ(runs[0], runs[1]);
    CtrlRandomMapProgress.gameController = game;
}
} // namespace
