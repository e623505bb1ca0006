// The whole program started fresh, as a player starts it, on the sample kit: a save holding computer
// players' units, made by the game's own code in the test, is the first thing the program loads from
// the main menu, and the game plays on; a damaged save is refused on the load page with the red message
// while the program goes on; and the main page stands where it stood at start-up after a visit to the
// credits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/C_Config.h"
#include "frontend/C_RandomGameSettings.h"
#include "tests/support/KitGame.h"
#include "tests/support/ProgramRun.h"
#include "ui/C_CtrlGame.h"
#include "world/C_SaveGame.h"

namespace fs = std::filesystem;

namespace
{
void WriteConfig(const fs::path& dir, const std::string& extra)
{
    std::ofstream(dir / "vornk.cfg") << "LOGGING=ON\r\nAUDIOENABLED=ON\r\nRESOLUTION=1024,768,32\r\n" << extra;
}

// The units of each player in a save's reference table; empty when the file fails its checks.
std::map<int, int> UnitsByOwner(const fs::path& save)
{
    std::map<int, int> units;
    CSaveGame load;
    if (!load.OpenForLoad(save.string().c_str()))
        return units;
    const uint32_t count = load.ReadUInt32();
    for (uint32_t i = 0; i < count && !load.error; ++i)
    {
        const uint32_t kind = load.ReadUInt32();
        const int32_t owner = load.ReadInt32();
        const int32_t cast = load.ReadInt32();
        if (kind == 0)
        {
            ++units[owner];
            continue;
        }
        load.ReadInt32(); // a building's resource kind and tree cast, and a decoration's subtype
        load.ReadInt32();
        if (cast == 18)
            load.ReadInt32();
    }
    load.Close();
    return units;
}

// The pixels of a screenshot's rectangle that differ from another's.
int DifferingPixels(const fs::path& a, const fs::path& b, int x0, int y0, int x1, int y1)
{
    const std::vector<uint32_t> pa = ScreenshotPixels(a), pb = ScreenshotPixels(b);
    if (pa.size() != 1024u * 768u || pb.size() != pa.size())
        return -1;
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            differing += pa[static_cast<size_t>(y) * 1024 + x] != pb[static_cast<size_t>(y) * 1024 + x];
    return differing;
}

// A random game on the built kit, started as the menu's Begin starts it (its default settings: the
// local player and computer players), saved by the game's writer as `path`. False when the kit cannot
// be opened or the save fails.
bool SaveFreshRandomGame(const fs::path& path)
{
    if (!OpenKitGame("savefreshgame"))
        return false;
    // As the game controller's start sets them: its timers, and the fog of war on.
    Config.FogOfWar = 1;
    CtrlGame.SetTimerPeriods();
    const bool started = StartRandomGame(TRandomGameSettings{}, 53);
    const bool saved = started && CtrlGame.SaveGameFile(path.string().c_str());
    CloseKitGame();
    return saved;
}

// Strong red pixels (the menu's red text) inside a rectangle of a screenshot.
int RedPixels(const fs::path& png, int x0, int y0, int x1, int y1)
{
    const std::vector<uint32_t> p = ScreenshotPixels(png);
    if (p.size() != 1024u * 768u)
        return -1;
    return static_cast<int>(SumOverBox(p, x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; }));
}
} // namespace

// A random game's save, made by the game's own code in the test, holds computer players' units. A fresh
// program loads it first thing from the main menu and plays on: a minute later its autosave still holds
// every player's units, and the program leaves the game and ends cleanly.
TEST(ProgramSaveFresh, ASavedGameIsTheFirstLoadOfAFreshProgramAndPlaysOn)
{
    const ProgramRun run("savefresh");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    ASSERT_TRUE(SaveFreshRandomGame(dir / "Kept.save"));
    const std::map<int, int> saved = UnitsByOwner(dir / "Kept.save");
    ASSERT_GE(saved.size(), 2u) << "the save holds units of the player and of a computer player";

    WriteConfig(dir, "AUTOSAVE=1\r\n");
    const std::string load = "reach 'Menu Load' xdotool mousemove 519 307 click 1\n" + ProgramPickSave(191) +
                             "reach Game xdotool click 1\n"
                             "waitfile __Autosave__.save\n"
                             "import -window root played.png\n" +
                             ProgramLeaveGame("Menu Main") + ProgramExitFromMain; // the page Load was chosen on
    run.Run(load);
    const std::string log = run.Log();
    EXPECT_EQ(log.find("Loading the saved game failed"), std::string::npos);
    EXPECT_EQ(log.find("MSG_LOADGAME_ERROR"), std::string::npos);
    EXPECT_NE(log.find("--- Game resources have been loaded sucessfuly ---"), std::string::npos);
    const std::map<int, int> later = UnitsByOwner(dir / "__Autosave__.save");
    for (const auto& [owner, count] : saved)
        EXPECT_GT(later.count(owner) ? later.at(owner) : 0, 0) << "units of player " << owner << " after a minute";
    for (const char* line : {"Units:0", "Buildings:0", "Strings:0"})
        EXPECT_NE(log.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(ReadWholeTextFile(dir / "result.txt"), "exit=0\n");
    if (!HasFailure()) run.Remove();
}

// Damaged saves chosen on the load page of a fresh program (one whose body the reader refuses, one
// that is not a save at all) bring the player back to the load page, which says in red that the game
// could not be loaded; no frame is drawn over the freed map, and the program goes on and ends cleanly.
TEST(ProgramSaveFresh, ADamagedSaveIsRefusedOnTheLoadPageInRed)
{
    const ProgramRun run("savedamaged");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    {
        CSaveGame save; // a reference table whose one entry is of no known kind
        ASSERT_TRUE(save.OpenForSave((dir / "Broken.save").string().c_str()));
        save.WriteUInt32(1);
        save.WriteUInt32(7);
        save.WriteInt32(1);
        save.WriteInt32(2);
        save.Close();
        ASSERT_FALSE(save.error);
    }
    std::ofstream(dir / "Garbage.save") << "not a saved game";
    // Each refusal draws the load page anew, with the red line under its title.
    const std::string steps = "reach 'Menu Load' xdotool mousemove 519 307 click 1\n" + ProgramPickSave(191) +
                              "reach 'Menu Load' xdotool click 1\n"
                              "import -window root refused1.png\n" +
                              ProgramPickSave(209) +
                              "reach 'Menu Load' xdotool click 1\n"
                              "import -window root refused2.png\n"
                              "xdotool mousemove 1023 767\n"
                              "reach 'Menu Main' xdotool key Escape\n"
                              "import -window root main.png\n" +
                              ProgramExitFromMain;
    run.Run(steps);
    const std::string log = run.Log();
    EXPECT_NE(log.find("Loading the saved game failed: Error reading file"), std::string::npos);
    EXPECT_EQ(log.find("out of map"), std::string::npos);
    // The red line under the load page's title, and none once the page is left.
    for (const char* shot : {"refused1.png", "refused2.png"})
        EXPECT_GT(RedPixels(dir / shot, 160, 140, 600, 176), 100) << shot;
    EXPECT_EQ(RedPixels(dir / "main.png", 0, 0, 1024, 768), 0);
    EXPECT_EQ(ReadWholeTextFile(dir / "result.txt"), "exit=0\n");
    if (!HasFailure()) run.Remove();
}

// The main page after a visit to the credits is drawn where it was at start-up, pixel for pixel.
TEST(ProgramSaveFresh, TheMainPageStandsStillAcrossTheCredits)
{
    const ProgramRun run("menucredits");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    // The pointer rests in the corner, on no entry, for both shots of the main page.
    const std::string steps = std::string("import -window root before.png\n"
                                          "reach Credits xdotool mousemove 512 447 click 1\n"
                                          "xdotool mousemove 1023 767\n"
                                          "import -window root credits.png\n"
                                          "reach 'Menu Main' xdotool type q\n" // a typed key: back to the menu
                                          "import -window root after.png\n") +
                              ProgramExitFromMain;
    run.Run(steps);
    EXPECT_NE(DifferingPixels(dir / "before.png", dir / "credits.png", 0, 0, 1024, 768), 0);
    EXPECT_EQ(DifferingPixels(dir / "before.png", dir / "after.png", 0, 0, 1024, 768), 0);
    EXPECT_EQ(ReadWholeTextFile(dir / "result.txt"), "exit=0\n");
    if (!HasFailure()) run.Remove();
}
