// The main menu with real widgets and the kit's menu texts: every page, the random-game limits,
// heroes, saves, options, hand-overs to a recording screen, the curtain, the intro clock, the
// soundscape and the input routing, all on timers driven by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utime.h>

#include "effects/C_Music.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/F_MenuPage.h"
#include "platform/P_Audio.h"
#include "platform/P_System.h"
#include "tests/support/CampaignFixture.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_Mission.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_TechTree.h"

namespace fs = std::filesystem;

namespace test_C_CtrlMainMenu
{
// A screen that only records that the menu handed over to it.
struct RecordingScreen : CCtrlBase
{
};

// A page form that records what reaches it.
struct RecordingPage : FMenuPage
{
    // Collects one semicolon-terminated entry per press, release and key, in arrival order, so one
    // string compare checks both what reached the page and in what order.
    std::string events;
    // Coordinates are recorded as the form receives them, after the menu has scaled the pointer.
    void OnMouseButtonDown(int x, int y) override { events += "down " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void OnMouseButtonUp(int x, int y) override { events += "up " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void OnKey(int code) override { events += "key " + std::to_string(code) + ";"; }
};

// Each test gets a fresh menu, built on the kit's English menu texts copied into a throwaway data
// folder, with logging into that folder and audio off. Every hand-over controller points at the
// recorder, so leaving the menu shows up as nextController becoming &recorder.
class MainMenuTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The returned flag is kept so TearDown closes the device only when it was opened.
        device = OpenDrawingDevice(1024, 768);
        folder = MakeTestDataFolder("mainmenu");
        fs::create_directories(folder + "Locale/English");
        fs::copy_file(fs::path(TestSourceDir()) / "data/kit/Locale/English/MainMenu.txt",
                      folder + "Locale/English/MainMenu.txt");
        TheLocalizer.Clear();
        // The copy above uses forward slashes; the localizer is given the backslash form. An
        // assert in SetUp ends the test at once if the texts fail to load.
        ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\MainMenu.txt"));
        Config.SetDefaults();
        // Music and voice code stay off the audio device; the tests that need sound switch this on
        // and open a render-only device themselves.
        Config.AudioEnabled = 0;
        Config.Logging = 1;
        TheLog.Create((folder + "test.log").c_str());
        ThePlayerProfiles.Clear();
        // Redirected before Init so that any hand-over a page makes during the test lands on the
        // recorder.
        for (CCtrlBase** target : {&menu.gameController, &menu.editorController, &menu.creditsController,
                                   &menu.briefingController, &menu.exitController, &menu.randomMapController})
            *target = &recorder;
        menu.Init();
    }
    void TearDown() override
    {
        // The menu is shut down before the texts and profiles it may still use are cleared. The
        // file system is shut down before the folder goes, and the error_code overload keeps a
        // failed removal from throwing.
        menu.Shutdown();
        TheLocalizer.Clear();
        ThePlayerProfiles.Clear();
        plat::ClearTestClock();
        Config.SetDefaults();
        if (device)
            CloseDrawingDevice();
        ShutdownFileSystem();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Indices are positions in the current page form's control array; ShowPage rebuilds the form,
    // so an index means something else on every page.
    CGUIControl* Control(int index) { return menu.pageForm->controls[index]; }
    // Yields nullptr when the control at that index is another widget type; the tests use this to
    // tell a label from a button.
    template <class T> T* As(int index) { return dynamic_cast<T*>(Control(index)); }
    // Uses a control as a click would and runs the page machine once.
    void Use(int index)
    {
        // Setting result stands in for the click that MainMenuItemAction reads. ShowPage runs only
        // when the returned page differs, so an action that stays keeps the current form and the
        // values in its widgets.
        menu.pageForm->result = index;
        const TMenuPageId next = menu.MainMenuItemAction();
        if (next != menu.currentPage)
            menu.ShowPage(next);
    }
    // Reads the whole log file again on each call, so it sees everything logged so far.
    std::string LogText() { return ReadText(folder + "test.log"); }

    bool device = false;
    std::string folder;
    // Stands in for every screen the menu can hand over to.
    RecordingScreen recorder;
    CCtrlMainMenu menu;
};

// Looks for a label whose text is exactly "#Control index overflow"; the first test requires that
// no page carries one.
bool HasOverflowLabel(const FMenuPage& page)
{
    for (int i = 0; i < page.count; ++i)
        if (auto* label = dynamic_cast<CGUILabel*>(page.controls[i]))
            if (std::string(label->text.c_str()) == "#Control index overflow")
                return true;
    return false;
}
} // namespace test_C_CtrlMainMenu
using namespace test_C_CtrlMainMenu;

TEST_F(MainMenuTest, EveryPageHoldsItsControlsWithItsEnterAndEscape)
{
    // One row per page id: the control count, then the enter and escape control indices, with -1
    // for none.
    struct Case
    {
        TMenuPageId page;
        int count, enter, escape;
    } cases[] = {{1, 8, -1, 7},   {2, 9, -1, 5},   {3, 4, -1, 3},   {4, 6, 1, 2},    {5, 6, -1, 5},
                 {6, 5, 3, 4},    {21, 49, 47, 48}, {22, 49, 47, 48}, {23, 49, 47, 48}, {24, 5, 3, 4},
                 {25, 4, 2, 3},   {31, 8, 4, 5},   {32, 8, 4, 5},  {51, 10, 8, 9},  {52, 15, -1, 4},
                 {53, 27, 25, 26}, {54, 9, 7, 8},  {55, 8, 7, 7}};
    for (const Case& c : cases)
    {
        // All pages are shown in turn on the same menu, so each ShowPage must fully replace the
        // previous form.
        menu.ShowPage(c.page);
        const FMenuPage& page = *menu.pageForm;
        EXPECT_EQ(page.count, c.count) << "page " << c.page;
        EXPECT_EQ(page.enterControl, c.enter) << "page " << c.page;
        EXPECT_EQ(page.escapeControl, c.escape) << "page " << c.page;
        EXPECT_FALSE(HasOverflowLabel(page)) << "page " << c.page;
        auto* title = dynamic_cast<CGUILabel*>(page.controls[0]);
        ASSERT_NE(title, nullptr) << "page " << c.page;
        EXPECT_EQ(title->font, 5);
        // Only page 3 puts its title lower, at 50; every other page puts it at 20.
        EXPECT_EQ(title->y, c.page == 3 ? 50 : 20);
        // No title may contain the marker "*error*"; together with the log check below, every
        // page's texts must come from MainMenu.txt.
        EXPECT_EQ(std::string(title->text.c_str()).find("*error*"), std::string::npos) << "page " << c.page;
    }
    EXPECT_EQ(LogText().find("Cannot find locale resource"), std::string::npos);
    // The random page: player rows beyond the count (6 by default) are hidden.
    menu.ShowPage(23);
    // Player rows start at control 22 with three controls each. With the default count of 6, rows
    // 0 to 5 are visible and rows 6 and 7 (controls 40 and 43) are hidden.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Control(22 + 3 * i)->visible, i < 6 ? 1 : 0) << i;
}

TEST_F(MainMenuTest, MapSizeLandAndPlayerCountKeepTheirLimits)
{
    struct Case
    {
        // Inputs first, then the values expected after the chosen control is used. Traced: size 2,
        // land 2, 8 players, using land control 15, comes out as 4 players with 4 rows. Size 0,
        // land 0, using size control 12, comes out as land 1 and 2 players.
        int control, size, land, players;
        int wantSize, wantLand, wantPlayers, rows;
    } cases[] = {{13, 1, 2, 5, 2, 1, 5, 5}, {15, 2, 2, 8, 2, 2, 4, 4}, {12, 0, 0, 4, 0, 1, 2, 2},
                 {13, 0, 2, 3, 1, 1, 3, 3}, {15, 0, 0, 2, 1, 0, 2, 2}, {12, 2, 3, 8, 2, 3, 8, 8}};
    menu.ShowPage(23);
    for (const Case& c : cases)
    {
        Control(12)->SetIntValue(c.size);
        Control(15)->SetIntValue(c.land);
        // Control 13 holds the player count minus 2, so 5 players is set as 3.
        Control(13)->SetIntValue(c.players - 2);
        Use(c.control);
        EXPECT_EQ(Control(12)->GetIntValue(), c.wantSize) << c.control << " " << c.size;
        EXPECT_EQ(Control(15)->GetIntValue(), c.wantLand) << c.control << " " << c.size;
        EXPECT_EQ(Control(13)->GetIntValue() + 2, c.wantPlayers) << c.control << " " << c.size;
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Control(22 + 3 * i + k)->visible, i < c.rows ? 1 : 0) << c.control << " row " << i;
        // The page machine consumes the click; none of these changes leave a result behind.
        EXPECT_EQ(menu.pageForm->result, -1);
    }
}

TEST_F(MainMenuTest, AColourTakenFromAnotherPlayerGivesHimTheLowestFreeOne)
{
    menu.randomSettings.colours[2] = 5;
    menu.randomSettings.colours[5] = 2; // colours 0..7 all used
    menu.ShowPage(23);
    // Colour controls sit at 23, 26 and 29, one per row (22 + 3 * row + 1). The first player takes
    // colour 5 from the third player, who gets 0, the first player's old colour.
    Control(23)->SetIntValue(5); // the first player takes the third's colour
    Use(23);
    EXPECT_EQ(Control(29)->GetIntValue(), 0); // the third: colour 0, the only free one
    const int before[3] = {Control(23)->GetIntValue(), Control(26)->GetIntValue(), Control(29)->GetIntValue()};
    // Picking the colour the player already has leaves all three rows as they were.
    Use(23); // the same pick again changes nothing
    EXPECT_EQ(Control(23)->GetIntValue(), before[0]);
    EXPECT_EQ(Control(26)->GetIntValue(), before[1]);
    EXPECT_EQ(Control(29)->GetIntValue(), before[2]);
}

TEST_F(MainMenuTest, SavesAreListedWithTheirDatesAndLoadOpensTheCleanedName)
{
    const std::string saves = MakeTempFolder("menusaves");
    // SaveDir keeps a pointer into saves, which lives until the end of the test.
    Config.SaveDir = saves.c_str();
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 9;
    // tm_isdst -1 leaves the daylight-saving choice to mktime. tm_mon counts from 0, so month 2
    // shows as 03 in the rows, ahead of day 05.
    when.tm_isdst = -1;
    const time_t stamp = mktime(&when);
    // Of these four files only two are listed: the .txt file is skipped, and so is the name with
    // ';'. The rest drop ".save", gain two spaces and the modification time, and are ordered by
    // name.
    for (const char* name : {"two words.save", "a?b.save", "x;y.save", "other.txt"})
    {
        WriteText(saves + "/" + name, "x");
        utimbuf times{stamp, stamp};
        // Access and modification times are both set to the fixed stamp, so the dates in the rows
        // are known in advance.
        utime((saves + "/" + name).c_str(), &times);
    }
    menu.ShowPage(4);
    ASSERT_EQ(menu.saveList.count, 2);
    EXPECT_STREQ(menu.saveList.items[0]->c_str(), "a?b  (03/05/2024  07:09)");
    EXPECT_STREQ(menu.saveList.items[1]->c_str(), "two words  (03/05/2024  07:09)");
    auto* list = As<CGUIListBox>(3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items.count, 2);
    // Load (control 1) stays disabled until a row is chosen.
    EXPECT_EQ(Control(1)->enabled, 0);

    struct Case
    {
        int row;
        std::string file;
    } cases[] = {{1, "two words.save"}, {0, "a_b.save"}};
    for (const Case& c : cases)
    {
        // Reset before each case, so a hand-over is seen anew each time.
        menu.nextController = &menu;
        menu.ShowPage(4);
        As<CGUIListBox>(3)->selected = c.row;
        Use(3);
        EXPECT_EQ(Control(1)->enabled, 1);
        Use(1);
        EXPECT_EQ(menu.nextController, &recorder);
        EXPECT_EQ(TheMission.startMode, 1);
        // Loading starts in mode 1, with the folder and file joined by a backslash; after the
        // hand-over the menu sits on the main page.
        EXPECT_EQ(std::string(TheMission.saveName.c_str()), saves + "\\" + c.file);
        EXPECT_EQ(menu.currentPage, 1);
    }
    // A row past the list opens nothing.
    menu.nextController = &menu;
    menu.ShowPage(4);
    // Row 5 is past the two rows: Load hands over nothing, yet the page still becomes the main
    // one.
    As<CGUIListBox>(3)->selected = 5;
    Use(1);
    EXPECT_EQ(menu.nextController, &menu);
    EXPECT_EQ(menu.currentPage, 1);

    // A refused load shows why on the page until the page is left, by Back or by Load.
    for (int leave : {2, 1})
    {
        menu.loadFailure = "The game could not be loaded";
        menu.ShowPage(4);
        ASSERT_NE(As<CGUILabel>(5), nullptr);
        EXPECT_STREQ(As<CGUILabel>(5)->text.c_str(), "The game could not be loaded");
        // The failure is drawn in pure red on label 5.
        EXPECT_EQ(As<CGUILabel>(5)->colour, 0xFF0000u);
        As<CGUIListBox>(3)->selected = 0;
        Use(leave);
        EXPECT_EQ(menu.currentPage, 1);
        EXPECT_STREQ(menu.loadFailure.c_str(), "") << leave;
    }
    fs::remove_all(saves);
}

TEST_F(MainMenuTest, HeroesAreCreatedChosenAndDeleted)
{
    menu.ShowPage(2);
    // With no hero, controls 2, 3, 4 and 7 are disabled.
    for (int i : {2, 3, 4, 7})
        EXPECT_EQ(Control(i)->enabled, 0) << i;
    Use(6);
    ASSERT_EQ(menu.currentPage, 24);
    // Enter puts the page's enter control (3 on page 24) into result, and Use runs it. The default
    // name comes from the menu texts.
    menu.pageForm->OnKey(13); // Enter creates the default hero
    Use(menu.pageForm->result);
    ASSERT_EQ(menu.currentPage, 2);
    ASSERT_EQ(ThePlayerProfiles.count, 1);
    EXPECT_STREQ(ThePlayerProfiles.GetProfileName(-1), "Sir Aldric");
    for (int i : {2, 3, 4, 7})
        EXPECT_EQ(Control(i)->enabled, 1) << i;
    // The new hero becomes current and is selected in row 0.
    EXPECT_EQ(As<CGUIListBox>(8)->selected, 0);

    Use(7);
    ASSERT_EQ(menu.currentPage, 25);
    // Control 7 opens page 25, whose question quotes the current hero's name.
    EXPECT_STREQ(As<CGUILabel>(1)->text.c_str(), "Delete the hero Sir Aldric?");
    // Control 2, the enter control of page 25, confirms the deletion and returns to page 2 with
    // the hero buttons disabled again.
    Use(2);
    EXPECT_EQ(ThePlayerProfiles.count, 0);
    ASSERT_EQ(menu.currentPage, 2);
    for (int i : {2, 3, 4, 7})
        EXPECT_EQ(Control(i)->enabled, 0) << i;

    // A name with ';' stays one row; choosing a row makes it current.
    ThePlayerProfiles.AddProfile("a;b");
    // "%s%n" comes back unchanged in the delete question below, so names are inserted as plain
    // text.
    ThePlayerProfiles.AddProfile("%s%n");
    // No hero is current, so choosing a row is what makes one current and enables control 4.
    ThePlayerProfiles.current = -1;
    menu.ShowPage(2);
    auto* list = As<CGUIListBox>(8);
    ASSERT_EQ(list->items.count, 2);
    EXPECT_STREQ(list->items.items[0]->c_str(), "a,b");
    list->selected = 1;
    Use(8);
    EXPECT_EQ(ThePlayerProfiles.current, 1);
    EXPECT_EQ(Control(4)->enabled, 1);
    Use(7);
    EXPECT_STREQ(As<CGUILabel>(1)->text.c_str(), "Delete the hero %s%n?");
}

TEST_F(MainMenuTest, OptionsApplyLiveAndCancelRestoresThem)
{
    Config.AudioEnabled = 1;
    // Music needs a device to set its volume on, so a render-only one is opened.
    plat::AudioInitRenderOnly(22050, 2);
    TheMusic.Init();
    Config.MusicVolume = 70;
    TheMusic.SetVolume(70);
    menu.ShowPage(51);
    As<CGUISlider>(4)->value = 10;
    // The slider's value goes straight to Config and to the playing music.
    Use(4);
    EXPECT_EQ(Config.MusicVolume, 10);
    EXPECT_EQ(TheMusic.volume, 10);
    EXPECT_EQ(menu.currentPage, 51); // the result stays: the slider applies every frame
    EXPECT_EQ(menu.pageForm->result, 4);
    // Control 9 is page 51's escape: it returns to page 5 and puts back 70, the volume from when
    // the page opened.
    Use(9);
    EXPECT_EQ(menu.currentPage, 5);
    EXPECT_EQ(Config.MusicVolume, 70);
    EXPECT_EQ(TheMusic.volume, 70);
    // Music released before the audio device it plays on.
    TheMusic.Release();
    plat::AudioShutdown();
    Config.AudioEnabled = 0;

    // Autosave every 20 minutes shows in the options page's button.
    menu.ShowPage(55);
    // Control 6 on page 55 sets 20 minutes and returns to the options page, whose button 4 then
    // shows the setting.
    Use(6);
    EXPECT_EQ(Config.AutoSave, 20);
    ASSERT_EQ(menu.currentPage, 5);
    EXPECT_STREQ(As<CGUIButton>(4)->caption.c_str(), "Autosave: every 20 minutes");

    // Gamma clamps to 0.1 .. 2.0.
    menu.ShowPage(53);
    As<CGUISlider>(11)->value = 5;
    // A slider value of 5 lands at the 0.1 floor.
    Use(11);
    EXPECT_FLOAT_EQ(Config.Gamma, 0.1f);
    // Control 26 is page 53's escape: Gamma goes back to the 1.0 it had when the page opened.
    Use(26);
    EXPECT_FLOAT_EQ(Config.Gamma, 1.0f);
}

TEST_F(MainMenuTest, TougherUnitsTakeEffectOnOk)
{
    // The tree storage is allocated only if no earlier test did it.
    if (!TechTreeItems)
        TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    Config.UnitHealthMultiply = 0;
    // Built once with the multiplier off, to capture plain hit points.
    BuildTechnologyTree();
    const uint32_t plain = TechTreeItems[0].hitPoints;
    menu.ShowPage(54);
    auto* toughness = As<CGUICheckBox>(6);
    ASSERT_NE(toughness, nullptr);
    toughness->checked = 1;
    // Ticking the box sets the flag at once; the tree is rebuilt only by OK (control 7).
    Use(6);
    EXPECT_EQ(Config.UnitHealthMultiply, 1);
    Use(7);
    EXPECT_EQ(TechTreeItems[0].hitPoints, plain * 3);
    // Cancel after a flip rebuilds back.
    menu.ShowPage(54);
    As<CGUICheckBox>(6)->checked = 0;
    Use(6);
    // Control 8 is page 54's escape; the flag returns to 1, the value when the page opened.
    Use(8);
    EXPECT_EQ(Config.UnitHealthMultiply, 1);
    EXPECT_EQ(TechTreeItems[0].hitPoints, plain * 3);
}

TEST_F(MainMenuTest, VideoModesOfferedCurrentAndMissing)
{
    // ModeAvailability is global, so it is saved here and put back at the end.
    bool saved[5][2];
    std::memcpy(saved, ModeAvailability, sizeof saved);
    std::memset(ModeAvailability, 0, sizeof ModeAvailability);
    ModeAvailability[1][1] = true; // 800x600x32 offered
    ModeAvailability[2][1] = true; // 1024x768x32 offered and current
    Config.ScreenWidth = 1024;
    Config.ScreenHeight = 768;
    Config.ScreenBpp = 32;
    Config.Windowed = 0;
    // Cells start at control 5, two per mode, one per depth: mode m at depth d is control 5 + 2m +
    // d. Mode 1 at 16 bits is 7, at 32 bits 8; mode 2 at 32 bits is 10.
    menu.ShowPage(52);
    EXPECT_NE(As<CGUIButton>(8), nullptr);                         // 800x600 32-bit
    ASSERT_NE(As<CGUILabel>(10), nullptr);                         // 1024x768 32-bit
    // The current mode is a label in green, a missing one a label in red; only an offered mode
    // gets a button.
    EXPECT_EQ(As<CGUILabel>(10)->colour, 0x00AA00u);
    ASSERT_NE(As<CGUILabel>(7), nullptr);                          // 800x600 16-bit
    EXPECT_EQ(As<CGUILabel>(7)->colour, 0xAA0000u);
    Use(7); // a missing mode changes nothing
    EXPECT_EQ(menu.currentPage, 52);
    EXPECT_EQ(Config.ScreenWidth, 1024);
    TheGame.resetPending = false;
    // Choosing a mode writes it into Config and into the back-buffer parameters, sets resetPending
    // and returns to page 5.
    Use(8);
    EXPECT_EQ(menu.currentPage, 5);
    EXPECT_EQ(Config.ScreenWidth, 800);
    EXPECT_EQ(Config.ScreenHeight, 600);
    EXPECT_EQ(Config.ScreenBpp, 32);
    EXPECT_EQ(PresentParameters.BackBufferWidth, 800u);
    EXPECT_TRUE(TheGame.resetPending);
    TheGame.resetPending = false;
    // Windowed: every cell dark red.
    Config.Windowed = 1;
    menu.ShowPage(52);
    // Ten cells, controls 5 to 14, all labels when windowed.
    for (int i = 5; i < 15; ++i)
        EXPECT_NE(As<CGUILabel>(i), nullptr) << i;
    std::memcpy(ModeAvailability, saved, sizeof saved);
}

TEST_F(MainMenuTest, ActionsHandOverToTheirScreens)
{
    struct Case
    {
        TMenuPageId page;
        int control;
        TMenuPageId next;
    } cases[] = {{1, 3, 1}, {1, 6, 1}, {6, 3, 1}, {2, 2, 21}, {23, 47, 23}};
    for (const Case& c : cases)
    {
        menu.nextController = &menu;
        menu.ShowPage(c.page);
        Use(c.control);
        EXPECT_EQ(menu.nextController, &recorder) << c.page << "/" << c.control;
        EXPECT_EQ(menu.currentPage, c.next) << c.page << "/" << c.control;
    }
    // Begin: game kind 2, random game, mission 0, and the page's settings read.
    menu.ShowPage(23);
    Control(12)->SetIntValue(1);
    // Control 26 is the second player's colour; Begin should copy it into
    // randomSettings.colours[1].
    Control(26)->SetIntValue(7);
    // Set to 5 so Begin can be seen putting the mission back to 0.
    TheMission.missionId = 5;
    // After a campaign: a won random game must find no campaign row (id 0) to record.
    CCampaignFixture campaign;
    // A row under mission id 0 exists, so finding no record proves Begin cleared campaignId to -1.
    campaign.AddRow(0);
    TheMission.campaignId = CCampaignFixture::CampaignId;
    Use(47);
    EXPECT_EQ(TheMission.setupValue, 2);
    EXPECT_EQ(TheMission.startMode, 3);
    EXPECT_EQ(TheMission.missionId, 0);
    EXPECT_EQ(TheMission.campaignId, -1);
    EXPECT_EQ(TheMission.GetMissionRecord(), nullptr);
    EXPECT_EQ(menu.randomSettings.mapSize, 1);
    EXPECT_EQ(menu.randomSettings.colours[1], 7);
    EXPECT_EQ(menu.pageForm->result, -1);

    // A campaign ends on the single-player page, through the assert logger.
    menu.ShowPage(21);
    // Result -1 on page 21 ends on page 2, and the log must carry the assert logger's breakpoint
    // line.
    Use(-1);
    EXPECT_EQ(menu.currentPage, 2);
    EXPECT_NE(LogText().find("#DEBUG: breakpoint reached\r\n477 in C_CtrlMainMenu_MenuItems"), std::string::npos);

    // Coming back shows the page where the first visit did, with no curtain.
    menu.ShowPage(23);
    menu.Shutdown();
    // Shutdown and Init keep the page: the menu returns on page 23 with all 49 controls, and
    // RenderCurtain draws neither curtain nor fade.
    menu.Init();
    EXPECT_EQ(menu.currentPage, 23);
    EXPECT_EQ(menu.pageForm->y, MenuPageY);
    EXPECT_EQ(menu.pageForm->count, 49);
    menu.RenderCurtain();
    EXPECT_EQ(menu.lastCurtain, -80);
    EXPECT_EQ(menu.lastFade, -1);
    EXPECT_EQ(menu.nextController, &menu);
}

TEST_F(MainMenuTest, NetworkPagesListMapsAndStartTheChosenOne)
{
    // Maps with two human slots can be chosen; one with a single human slot and a damaged one can't.
    fs::create_directories(folder + "Maps");
    // The remaining slots are zero-initialised.
    const uint32_t twoHumans[8] = {PLAYER_LOCAL, PLAYER_MULTIPLAYER, PLAYER_COMPUTER};
    const uint32_t oneHuman[8] = {PLAYER_LOCAL, PLAYER_COMPUTER};
    for (const auto& [name, types] : {std::pair{"two.world", twoHumans}, std::pair{"solo.world", oneHuman}})
    {
        // A fresh 16x16 map is made for each file and freed after saving.
        TheMap.New(16, 16, 0, -1);
        for (int i = 0; i < 8; ++i)
            TheMap.playerDefaults[i].playerType = types[i];
        TheMap.SaveMapFile((folder + "Maps/" + name).c_str());
        TheMap.Free();
    }
    // Not a map at all, so it must appear greyed.
    WriteText(folder + "Maps/junk.world", "not a map");
    Config.WinsockPort = 4321;
    menu.networkFailure = "Network game failed: Too many players";
    menu.ShowPage(MENU_PAGE_HOST);
    // Label 2 shows the configured port; label 3 shows the failure passed in.
    EXPECT_EQ(std::string(As<CGUILabel>(2)->text.c_str()), "Network port: 4321");
    EXPECT_EQ(std::string(As<CGUILabel>(3)->text.c_str()), "Network game failed: Too many players");
    auto* maps = As<CGUIListBox>(6);
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->items.count, 3);
    EXPECT_EQ(std::string(maps->items.items[2]->c_str()), "two");
    // Only "two", the third row, can be chosen; "solo" and the damaged file are greyed.
    EXPECT_EQ(maps->greyed, (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(maps->selected, 2); // the first that can be chosen
    EXPECT_TRUE(Control(4)->enabled);
    // Selecting the row loads its minimap preview, which is logged with the map's path.
    EXPECT_NE(LogText().find("Loading minimap preview: Maps\\two.world"), std::string::npos);

    // Continue: the mode of the page, that map at once.
    menu.nextController = &menu;
    Use(4);
    EXPECT_EQ(Config.DebugMultiplayer, 1);
    // The host page sets mode 1 and starts in mode 4 with the map's file name; the failure text is
    // emptied.
    EXPECT_EQ(TheMission.startMode, 4);
    EXPECT_EQ(std::string(TheMission.mapName.c_str()), "two.world");
    EXPECT_EQ(menu.nextController, &recorder);
    EXPECT_EQ(std::string(menu.networkFailure.c_str()), "");
    // The main page puts back the configured mode; the join page sets its own.
    menu.ShowPage(MENU_PAGE_MAIN);
    EXPECT_EQ(Config.DebugMultiplayer, 0);
    // On the join page, Continue sets mode 2.
    menu.ShowPage(MENU_PAGE_JOIN);
    Use(4);
    EXPECT_EQ(Config.DebugMultiplayer, 2);

    // Without a map for two, Continue can't be used; Back goes to the multi player page.
    fs::remove(folder + "Maps/two.world");
    menu.networkFailure = "No network game found.";
    menu.ShowPage(MENU_PAGE_JOIN);
    // With no map for two, nothing is selected and Continue (4) is disabled.
    EXPECT_EQ(As<CGUIListBox>(6)->selected, -1);
    EXPECT_FALSE(Control(4)->enabled);
    Use(5);
    EXPECT_EQ(menu.currentPage, MENU_PAGE_MULTI);
    EXPECT_EQ(std::string(menu.networkFailure.c_str()), "");
    Config.DebugMultiplayer = 0;
}

TEST_F(MainMenuTest, CurtainPartsWithTheIntroClock)
{
    struct Case
    {
        float clock;
        int height, fade;
    } cases[] = {{0.0f, 304, 255}, {3.8f, 152, 127}, {7.6f, 0, -1}};
    for (const Case& c : cases)
    {
        menu.introClock = c.clock;
        menu.RenderCurtain();
        EXPECT_EQ(menu.lastCurtain, c.height) << c.clock;
        EXPECT_EQ(menu.lastFade, c.fade) << c.clock;
        EXPECT_EQ(menu.currentPage, 0);
    }
    // Driven ticks: page 1 shows at the tick whose float sum of 0.038 first passes 9.6 (253).
    menu.introClock = 0.0f;
    int shownAt = -1;
    for (int tick = 1; tick <= 300 && shownAt < 0; ++tick)
    {
        // One timer tick then one frame, as the game would run them; 0.038 * 252 = 9.576 is still
        // short of 9.6.
        menu.OnTimer(1);
        menu.Run1Frame();
        if (menu.currentPage == 1)
            shownAt = tick;
    }
    EXPECT_EQ(shownAt, 253);
    EXPECT_EQ(menu.pageForm->y, 50);
}

TEST_F(MainMenuTest, IntroClockSlowsPast1440AndStopsAt1460)
{
    menu.introClock = 1439.99f;
    menu.clockStep = 0.038f;
    menu.AdvanceIntroClock();
    // Crossing 1440 multiplies the step by 0.999.
    EXPECT_GT(menu.introClock, 1440.0f);
    EXPECT_FLOAT_EQ(menu.clockStep, 0.038f * 0.999f);
    menu.introClock = 1459.99f;
    menu.clockStep = 0.038f;
    // Crossing 1460 stops the clock; a further call leaves it unchanged.
    menu.AdvanceIntroClock();
    const float stopped = menu.introClock;
    menu.AdvanceIntroClock();
    EXPECT_EQ(menu.introClock, stopped);
    // Init resets only at 1440 or more.
    menu.Shutdown();
    menu.introClock = 1439.0f;
    menu.Init();
    EXPECT_EQ(menu.introClock, 1439.0f);
    menu.Shutdown();
    menu.introClock = 1440.0f;
    menu.clockStep = 0.001f;
    menu.Init();
    // At 1440 or more, Init puts the clock back to 0, restores the 0.038 step and fills the
    // timeline with 78 cues.
    EXPECT_EQ(menu.introClock, 0.0f);
    EXPECT_FLOAT_EQ(menu.clockStep, 0.038f);
    EXPECT_EQ(menu.soundTimeline.count, 78);
}

TEST_F(MainMenuTest, SoundCuesFadeWithDistanceAndWaitForTheirSample)
{
    Config.AudioEnabled = 1;
    plat::AudioInitRenderOnly(22050, 2);
    TheVoiceBank.Alloc(256);
    for (int s = 197; s < 204; ++s)
        TheVoiceBank.slots[s].length = 500;
    menu.soundTimeline.Clear();
    // 0xFFFFFFFF as the tick marks a cue that has never played.
    menu.soundTimeline.Add(TMenuSoundEvent{30.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 0xFFFFFFFFu, 1});
    struct Case
    {
        float clock;
        int requests, volume;
    } cases[] = {{30.0f, 1, 100}, {90.0f, 1, 50}, {100.0f, 1, 25}, {110.0f, 1, 0}, {111.0f, 0, -1}};
    for (const Case& c : cases)
    {
        // Each case starts with a never-played cue and no volumes requested, so earlier cases do
        // not count.
        menu.soundTimeline[0].nextTick = 0xFFFFFFFFu;
        for (int s = 197; s < 204; ++s)
            TheVoiceBank.slots[s].requestedVolume = -1;
        menu.introClock = c.clock;
        menu.UpdateSoundTimeline(1000);
        EXPECT_EQ(menu.lastRequests, c.requests) << c.clock;
        int loudest = -1;
        // The loudest request over slots 197 to 203 is taken, so the test does not depend on which
        // of them the cue picks.
        for (int s = 197; s < 204; ++s)
            loudest = std::max(loudest, TheVoiceBank.slots[s].requestedVolume);
        EXPECT_EQ(loudest, c.volume) << c.clock;
    }
    menu.introClock = 30.0f;
    menu.soundTimeline[0].nextTick = 0xFFFFFFFFu;
    menu.UpdateSoundTimeline(1000);
    // Played at tick 1000, the cue waits for the 500 of its sample and 1000 more: it is due again
    // at 2500, so 2499 requests nothing and 2500 one.
    EXPECT_EQ(menu.soundTimeline[0].nextTick, 1000u + 500u + 1000u);
    menu.UpdateSoundTimeline(2499);
    EXPECT_EQ(menu.lastRequests, 0);
    menu.UpdateSoundTimeline(2500);
    EXPECT_EQ(menu.lastRequests, 1);
    TheVoiceBank.Release();
    plat::AudioShutdown();

    // Audio off: no request, and the cue keeps "never played".
    Config.AudioEnabled = 0;
    menu.soundTimeline[0].nextTick = 0xFFFFFFFFu;
    menu.UpdateSoundTimeline(1000);
    EXPECT_EQ(menu.lastRequests, 0);
    // With audio off the cue is not marked as played.
    EXPECT_EQ(menu.soundTimeline[0].nextTick, 0xFFFFFFFFu);
}

TEST_F(MainMenuTest, InputReachesThePageScaledAndFiltered)
{
    // Pointer positions are scaled from 800x600 to the 1024x768 menu: 799 * 1024 / 800 = 1022.72
    // becomes 1022, and 599 * 768 / 600 = 766.72 becomes 766.
    Config.ScreenWidth = 800;
    Config.ScreenHeight = 600;
    menu.ShowPage(1);
    auto* page = new RecordingPage;
    // The recording form takes the normal form's place and rectangle.
    page->SetRect(MenuPageX, MenuPageY, MenuPageW, MenuPageH);
    delete menu.pageForm;
    menu.pageForm = page;
    menu.OnMouseMove(799, 599);
    EXPECT_EQ(MousePosition.x, 1022);
    EXPECT_EQ(MousePosition.y, 766);
    menu.OnMouseButtonDown(1); // beside the form (y 766 > 674): no press
    menu.OnMouseButtonUp(1);   // a release always reaches it
    menu.OnMouseButtonDown(2);
    // Button 2 reaches the page neither on press nor on release.
    menu.OnMouseButtonUp(2);
    menu.OnMouseMove(400, 300);
    menu.OnMouseButtonDown(1);
    menu.OnKeyDown(9);
    menu.OnChar(9); // the Tab character is dropped
    menu.OnKeyDown(38);
    menu.OnKeyDown(65);
    menu.OnChar(13);
    // Of the key-downs and characters sent, the page sees two translated key codes and the Enter
    // character 13.
    EXPECT_EQ(page->events, "up 1022,766;down 512,384;key 1033;key 1062;key 13;");
    // F8 with the debug-info switch ends the program from the menu.
    TheGame.keyStates[119] = 1;
    // F8 alone keeps the menu running; with DebugInfo set, Run1Frame returns nullptr.
    EXPECT_EQ(menu.Run1Frame(), &menu);
    Config.DebugInfo = 1;
    EXPECT_EQ(menu.Run1Frame(), nullptr);
    TheGame.keyStates[119] = 0;
    Config.DebugInfo = 0;
}
