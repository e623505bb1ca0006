// The whole program under a real X server on the sample kit: a random game saved through the game
// menu, left for the menu, loaded back from the main menu's load page and left again; the exit
// report shows nothing left over and no stale reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ProgramSaveLoad, SavedGameLoadsFromTheMainMenuAndLeavesNothingBehind)
{
    const ProgramRun run("saveload");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    const std::string steps =
        ProgramMenuToRandomGame + ProgramSaveGame("Kept") + ProgramLeaveGame("Menu Random") +
        "reach 'Menu Single' xdotool key Escape\n"
        "reach 'Menu Main' xdotool key Escape\n"
        "reach 'Menu Load' xdotool mousemove 519 307 click 1\n" + // Load game
        ProgramPickSave(191) +
        "reach Game xdotool click 1\n" // Load: the second game's first frame
        "import -window root loaded.png\n" +
        ProgramLeaveGame("Menu Main") + ProgramExitFromMain;
    run.Run(steps);
    const std::string log = run.Log();
    EXPECT_TRUE(fs::exists(dir / "Kept.save"));
    EXPECT_EQ(log.find("Loading the saved game failed"), std::string::npos);
    EXPECT_EQ(log.find("MSG_LOADGAME_ERROR"), std::string::npos);
    // Two games began: the random one and the loaded one.
    size_t games = 0;
    for (size_t at = 0; (at = log.find("--- Game resources have been loaded sucessfuly ---", at)) != std::string::npos;
         ++at)
        ++games;
    EXPECT_EQ(games, 2u);
    EXPECT_EQ(log.find("Unreferenced unit pointer request"), std::string::npos);
    EXPECT_EQ(log.find("Unreferenced building pointer request"), std::string::npos);
    for (const char* line : {"Units:0", "Buildings:0", "Strings:0"})
        EXPECT_NE(log.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(ReadWholeTextFile(dir / "result.txt"), "exit=0\n");
    if (!HasFailure()) run.Remove();
}
