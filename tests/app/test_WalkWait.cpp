// walk_wait, the walks' log waits: which lines of a growing log count, and its exit status.
#include "tests/support/LogLineCount.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace test_WalkWait
{
struct LineCase
{
    bool extended;
    const char* what;
    long count;
};

long CountIn(const std::string& path, const LogLineMatch& match)
{
    LogLineCount lines;
    return lines.Count(path.c_str(), match);
}

int WalkWait(const std::string& args)
{
    const int status = system(("'" + WalkWaitProgram() + "' " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace test_WalkWait
using namespace test_WalkWait;

// Lines as the game logs them (CR LF), a last one without its newline.
TEST(WalkWait, CountsMatchingLinesAsGrepDoes)
{
    const std::string dir = MakeTempFolder("walkwait");
    ASSERT_FALSE(dir.empty());
    const std::string log = dir + "/Kelmarch.log";
    WriteText(log, "First frame:Menu\r\n"
                   "First frame:Menu Main\r\n"
                   "First frame:Menu\n"
                   "xFirst frame:Menu\r\n"
                   "First frame:Menu\r\r\n"
                   "Loading 2D Image:Maps\\Scripts\\guide.tga\r\n"
                   "First frame:Menu Single");
    const LineCase cases[] = {
        {true, "Scripts.guide.tga", 1},
        {true, "^First frame:Menu (Main|Single)", 2}, // extended: a group and an alternative
        {true, "Menu$", 1},                           // the CR stays in the line, as grep sees it
        {true, "First frame:Menu", 6},
        {true, "^$", 0},
        {false, "First frame:Menu", 2}, // the whole line, with or without one CR
        {false, "First frame:Menu Single", 1},
        {false, "First frame:Men", 0},
    };
    for (const LineCase& c : cases)
    {
        const LogLineMatch match(c.extended, c.what);
        ASSERT_EQ(match.Error(), "") << c.what;
        EXPECT_EQ(CountIn(log, match), c.count) << (c.extended ? "-E " : "-x ") << c.what;
    }
    EXPECT_NE(LogLineMatch(true, "(").Error(), "");
    EXPECT_EQ(CountIn(dir + "/missing.log", LogLineMatch(false, "")), 0);
}

// One counter follows the log as it grows, is replaced, shrinks and goes.
TEST(WalkWait, FollowsAGrowingLog)
{
    const std::string dir = MakeTempFolder("walkwait");
    ASSERT_FALSE(dir.empty());
    const std::string log = dir + "/Kelmarch.log";
    const LogLineMatch match(false, "First frame:Game");
    LogLineCount lines;
    EXPECT_EQ(lines.Count(log.c_str(), match), 0);
    WriteText(log, "First frame:Game\r\nFirst fra");
    EXPECT_EQ(lines.Count(log.c_str(), match), 1);
    WriteText(log, "First frame:Game\r\nFirst frame:Game\r\nFirst frame:Game");
    EXPECT_EQ(lines.Count(log.c_str(), match), 3);
    WriteText(log, "First frame:Game\r\nFirst frame:Game\r\nFirst frame:Game\r\nFirst frame:Gamer\r\n");
    EXPECT_EQ(lines.Count(log.c_str(), match), 3);
    std::string other;
    for (int i = 0; i < 20; ++i)
        other += "Other\r\n";
    WriteText(log + ".new", "First frame:Game\r\n" + other);
    fs::rename(log + ".new", log); // a new file, longer than the one it replaces
    EXPECT_EQ(lines.Count(log.c_str(), match), 1);
    WriteText(log, "First frame:Game\r\nFirst frame:Game\r\n"); // the same file, shorter
    EXPECT_EQ(lines.Count(log.c_str(), match), 2);
    fs::remove(log);
    EXPECT_EQ(lines.Count(log.c_str(), match), 0);
}

TEST(WalkWait, ExitsOnceTheLinesAreThereOrTheTimeHasPassed)
{
    const std::string dir = MakeTempFolder("walkwait");
    ASSERT_FALSE(dir.empty());
    const std::string log = "'" + dir + "/Kelmarch.log'", missing = "'" + dir + "/missing.log'";
    WriteText(dir + "/Kelmarch.log", "First frame:Menu Main\r\nFirst frame:Menu Single\r\n");
    EXPECT_EQ(WalkWait(log + " 0 2 -E 'Menu (Main|Single)'"), 0);
    EXPECT_EQ(WalkWait(log + " 0 1 -x 'First frame:Menu Single'"), 0);
    EXPECT_EQ(WalkWait(log + " 0 0 -x 'First frame:Game'"), 0);
    EXPECT_EQ(WalkWait(log + " 0 3 -E 'Menu (Main|Single)'"), 1);
    EXPECT_EQ(WalkWait(log + " 0.2 1 -x 'First frame:Menu'"), 1);
    EXPECT_EQ(WalkWait(missing + " 0 1 -E Menu"), 1);
    EXPECT_EQ(WalkWait(missing + " 0 0 -E Menu"), 0);
    for (const char* bad :
         {" 0 1 -E '('", " 0 1 -F Menu", " x 1 -E Menu", " 0 -1 -E Menu", " 0 1 -E", " 0 1x -E Menu"})
        EXPECT_EQ(WalkWait(log + bad), 2) << bad;
}
