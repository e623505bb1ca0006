// Headless frames of the main menu on the sample kit (its pictures, fonts and texts): the main page
// and the random-game set-up page against small expected images.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/F_MenuPage.h"
#include "platform/P_Window.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/ExpectedImage.h"
#include "tests/support/FormLayout.h"
#include "tests/support/TestFiles.h"
#include "ui/C_InterfaceTextures.h"

namespace test_C_CtrlMainMenu_Frames
{
// Expected frames are read from the source tree's data folder.
const std::string ExpectedDir = std::string(TestSourceDir()) + "/tests/data/expected/";

class MainMenuFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An empty string means the kit screen opened; otherwise it gives the reason, and the test
        // is skipped.
        const std::string why = OpenKitScreen("MainMenu/dummyback1.tga");
        if (!why.empty())
            GTEST_SKIP() << why;
        device = true;
        // Remembers whether the image array was made here, so TearDown deletes only that one.
        ownImages = Images2D == nullptr;
        if (ownImages)
            Images2D = new C2DImage[InterfaceImageCount];
        LoadInterfaceTextures();
        menu.Init();
        menu.onSetCustomRenderStates(); // as the game does after a screen's Init
    }
    void TearDown() override
    {
        // A skipped test opened nothing, so there is nothing to close.
        if (!device)
            return;
        menu.Shutdown();
        if (ownImages)
        {
            delete[] Images2D;
            Images2D = nullptr;
        }
        CloseKitScreen();
    }
    void Frame()
    {
        // One menu frame between the helpers that start and end a drawn frame.
        BeginTestFrame();
        menu.Run1Frame();
        EndTestFrame();
    }

    bool device = false;
    bool ownImages = false;
    CCtrlMainMenu menu;
};
} // namespace test_C_CtrlMainMenu_Frames
using namespace test_C_CtrlMainMenu_Frames;

TEST_F(MainMenuFrames, MainAndSetUpPagesMatchTheirExpectedImages)
{
    MousePosition = {1023, 767}; // away from every control
    // 260 ticks take the intro clock past the tick where page 1 shows.
    for (int tick = 0; tick < 260; ++tick)
        menu.OnTimer(1);
    Frame();
    ASSERT_EQ(menu.currentPage, 1);
    // The first frame brings up page 1 and the second draws it, so that frame is compared.
    Frame();
    // An empty string means the frame matched the expected image.
    EXPECT_EQ(CompareFrameWithExpected(ExpectedDir, "menu_main"), "");
    menu.ShowPage(23);
    Frame();
    EXPECT_EQ(CompareFrameWithExpected(ExpectedDir, "menu_setup"), "");
}

TEST_F(MainMenuFrames, EveryPageFitsItsPlacesInTheKitFonts)
{
    MousePosition = {1023, 767};
    // A load failure is set, so the load page is checked with its failure label in place.
    menu.loadFailure = "The game could not be loaded";
    const TMenuPageId pages[] = {MENU_PAGE_MAIN,     MENU_PAGE_SINGLE,   MENU_PAGE_MULTI,      MENU_PAGE_LOAD,
                                 MENU_PAGE_OPTIONS,  MENU_PAGE_EXIT,     MENU_PAGE_CAMPAIGN,   MENU_PAGE_SCENARIO,
                                 MENU_PAGE_RANDOM,   MENU_PAGE_NEWHERO,  MENU_PAGE_DELETEHERO, MENU_PAGE_HOST,
                                 MENU_PAGE_JOIN,     MENU_PAGE_AUDIO,    MENU_PAGE_VIDEO,      MENU_PAGE_DETAILS,
                                 MENU_PAGE_GAMEPLAY, MENU_PAGE_AUTOSAVE};
    for (TMenuPageId page : pages)
    {
        menu.ShowPage(page);
        ASSERT_NE(menu.pageForm, nullptr);
        EXPECT_GT(menu.pageForm->count, 1) << "page " << page;
        // FormOverlaps returns an empty string when the form's controls fit their places in the
        // kit fonts.
        EXPECT_EQ(FormOverlaps(*menu.pageForm), "") << "page " << page;
    }
}

// A click acts on the item under its own position, also when no move brought the pointer there
// before it (the page's buttons are hit where the press is, once the menu has been told of it).
TEST_F(MainMenuFrames, AClickActsOnTheItemUnderItsOwnPosition)
{
    MousePosition = {1023, 767};
    for (int tick = 0; tick < 260; ++tick)
        menu.OnTimer(1);
    Frame();
    ASSERT_EQ(menu.currentPage, MENU_PAGE_MAIN);
    // Builds a mouse message parameter for the centre of a control in screen coordinates.
    auto centre = [this](int control) {
        const CGUIControl* c = menu.pageForm->controls[control];
        return plat::MakeMouseLParam(c->GetAbsX() + c->w / 2, c->GetAbsY() + c->h / 2);
    };
    const int startGame = 1, exitGame = 7;
    // The game's controller is saved and restored, so later tests see it unchanged.
    CCtrlBase* savedController = TheGame.GetController();
    TheGame.SetController(&menu);
    plat::ClearMessageQueue();
    // The pointer is moved over Start game; the press and release then go to Exit with no move
    // before them.
    plat::PostWindowMessage(plat::WM_MOUSEMOVE, 0, centre(startGame));
    TheGame.PumpMessages();
    TheGame.Frame();
    plat::PostWindowMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, centre(exitGame));
    plat::PostWindowMessage(plat::WM_LBUTTONUP, 0, centre(exitGame));
    // Four pumps and frames deliver the queued press and release.
    for (int i = 0; i < 4; ++i)
    {
        TheGame.PumpMessages();
        TheGame.Frame();
    }
    EXPECT_EQ(menu.currentPage, MENU_PAGE_EXIT);
    TheGame.SetController(savedController);
    plat::ClearMessageQueue();
}
