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
        std::string("still page1.png 20\n") +
        ProgramMenuToRandomGame + ProgramWaitForGame +
        "sleep 6\n"
        "xdotool key F10; sleep 2\n"
        "xdotool mousemove 512 366 click 1; sleep 2\n" // Save
        "xdotool type Kept; sleep 0.5; xdotool key Return\n"
        "for i in $(seq 1 300); do [ -f Kept.save ] && break; sleep 0.1; done; sleep 2\n"
        "xdotool key F10; sleep 2\n"
        "xdotool mousemove 512 576 click 1; sleep 2\n" // Exit, Yes: the set-up page
        "xdotool key Return\n"
        "still setup.png 20\n"
        "xdotool key Escape; sleep 1; xdotool key Escape\n"
        "still main.png 15\n"
        "xdotool mousemove 519 307; sleep 0.5; xdotool click 1\n" // Load game
        "still loadpage.png 15\n"
        "xdotool mousemove 300 190; sleep 0.3; xdotool mousemove 302 191; sleep 0.3; xdotool click 1; sleep 0.5\n"
        "xdotool mousemove 269 620; sleep 0.3; xdotool click 1\n" // Load
        // The second game's first frame.
        "for i in $(seq 1 1200); do awk '/sucessfuly/{n++} n==2&&/Creating Gamma ramp/{ok=1} END{exit !ok}' "
        "Kelmarch.log && break; sleep 0.1; done\n"
        "sleep 6\n"
        "import -window root loaded.png\n"
        "xdotool key F10; sleep 2\n"
        "xdotool mousemove 512 576 click 1; sleep 2\n"
        "xdotool key Return\n"
        "still setup2.png 20\n"
        "xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5\n"
        "xdotool key Return\n"
        "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "kill -TERM $pid 2>/dev/null\n"
        "wait $pid\n"
        "echo \"exit=$?\" > result.txt\n";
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
