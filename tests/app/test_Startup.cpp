// The whole program from its entry to its ordered shutdown, checked through its log and exit code.
// Runs that open the window go under xvfb-run and end through the menu's exit prompt or a closed window.
#include "engine/C_DataFileWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace test_Startup
{
using Members = std::map<std::string, std::string>;

bool HaveX()
{
    return system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                  "command -v xwininfo >/dev/null 2>&1") == 0;
}

const std::string GoodLocale = "MSG_HELLO, \"Hello\"\r\n";
const std::string BadLocale = "MSG_HELLO \"Hello\"\r\n";

class StartupRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        game = fs::path(TestBinaryDir()) / "app" / "vornk";
        if (!fs::exists(game)) GTEST_SKIP() << "the game is not built";
        dir = fs::temp_directory_path() / ("vornk_startup_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(game, dir / "vornk", fs::copy_options::overwrite_existing);
        config = "LOGGING=ON\r\nAUDIOENABLED=OFF\r\nRESOLUTION=640,480,32\r\n";
    }
    void TearDown() override
    {
        if (!HasFailure() && !dir.empty()) fs::remove_all(dir);
    }

    void DataFile(const std::string& name, const Members& members)
    {
        CDataFileWriter writer;
        for (const auto& [member, text] : members)
            ASSERT_TRUE(writer.AddMember(member.c_str(), text.data(), text.size()));
        ASSERT_TRUE(writer.Write((dir / name).c_str())) << writer.error.c_str();
    }

    enum class Quit
    {
        None,          // headless: the program ends by itself
        ThroughPrompt, // the menu's exit prompt, then the 30-second exit show
        ByClose        // the session closes the window (SIGTERM reaches the program as a close)
    };

    // Starts the program; with a way to quit, under xvfb-run, leaving that way once its window shows.
    int Run(Quit quit)
    {
        WriteText(dir / "vornk.cfg", config);
        // The leak check at exit skips thread-local storage: walking that of the GL driver, unloaded
        // by then, crashed the sanitizer's tracer now and then on a loaded machine. Without it, the
        // loader's record of the driver's dependencies looks leaked: that one record is let through.
        WriteText(dir / "lsan.supp", "leak:_dl_map_object_deps\n");
        const std::string leakCheck = "LSAN_OPTIONS=use_tls=0:suppressions=lsan.supp ";
        configWritten = config;
        std::string cmd;
        if (quit != Quit::None)
        {
            const std::string leave =
                quit == Quit::ThroughPrompt
                    // Escape opens the menu's exit prompt, Enter says Yes, once the curtain has opened
                    // on the main page.
                    ? "first 'First frame:Menu Main'; xdotool key Escape\n"
                      "first 'First frame:Menu Exit'; xdotool key Return\n"
                    // A close once the first screen has been drawn.
                    : "first 'First frame:'; kill -TERM $pid\n";
            WriteText(dir / "run.sh", "cd '" + dir.string() + "'\n" + ProgramShellLines +
                                          "SDL_VIDEODRIVER=x11 " + leakCheck +
                                          "./vornk 2>stderr.txt 9<&- & pid=$!\n"
                                          // Until a line of the log begins with $1, or the program has ended:
                                          // walk_wait looks at the log for a second at a time.
                                          "first() { until ended; do '" +
                                          WalkWaitProgram() +
                                          "' Kelmarch.log 1 1 -E \"^$1\" && return; done; }\n" + leave +
                                          "until ended; do pause 0.1; done\n"
                                          "wait $pid\n"
                                          "echo $? > exit.txt\n");
            // A second try, on a new display number, when the virtual server could not start.
            for (int attempt = 0; attempt < 2 && !fs::exists(dir / "exit.txt"); ++attempt)
            {
                cmd = "timeout 600 " + XvfbRun("-screen 0 1024x768x24") + " bash '" +
                      (dir / "run.sh").string() + "' >/dev/null 2>&1";
                system(cmd.c_str());
            }
            if (!fs::exists(dir / "exit.txt")) return -1;
            return std::atoi(ReadText(dir / "exit.txt").c_str());
        }
        cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=offscreen " + leakCheck +
              "timeout 600 ./vornk 2>stderr.txt";
        int status = system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What a failed run left: its standard error and the end of its log.
    std::string Report() const
    {
        const std::vector<std::string> lines = LogLines();
        std::string text = "stderr:\n" + ReadText(dir / "stderr.txt") + "log, last lines:\n";
        for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
            text += lines[i] + "\n";
        return text;
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(dir / "Kelmarch.log"));
        std::string line;
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // The lines appear in this order (others may lie between).
    void ExpectInOrder(const std::vector<std::string>& wanted) const
    {
        std::vector<std::string> lines = LogLines();
        size_t at = 0;
        for (const std::string& w : wanted)
        {
            while (at < lines.size() && lines[at] != w)
                ++at;
            EXPECT_LT(at, lines.size()) << "missing or out of order: " << w;
            if (at == lines.size()) return;
            ++at;
        }
    }

    bool Logged(const std::string& line) const
    {
        for (const std::string& l : LogLines())
            if (l == line) return true;
        return false;
    }

    void ExpectFullShutdown() const
    {
        ExpectInOrder({"--- Initializing file system ---", "--- File system initialized ---",
                       "Freeing global resources", "Globals freed", "-- Allocated resources remained --",
                       "Units:0", "Buildings:0", "Strings:0", "--- Shutting down file system ---",
                       "End of game..."});
        std::vector<std::string> lines = LogLines();
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[3], ""); // three banner lines, then an empty one
        EXPECT_EQ(lines[4], "--- Initializing file system ---");
        EXPECT_EQ(lines.back(), "End of game...");
    }

    void ExpectValidEmptyProfiles() const
    {
        std::string bytes = ReadText(dir / "players.prf");
        ASSERT_EQ(bytes.size(), 28u);
        EXPECT_EQ(bytes.substr(0, 16), "VORNKplprofiles1");
    }

    fs::path game, dir;
    std::string config, configWritten;
};
} // namespace test_Startup
using namespace test_Startup;

TEST_F(StartupRun, NoIncludeStartsAndQuitsInOrder)
{
    if (!HaveX()) GTEST_SKIP() << "xvfb-run or xdotool missing";
    DataFile("vornk.med", {{"Locale\\English\\a.txt", GoodLocale}});
    ASSERT_EQ(Run(Quit::ByClose), 0) << Report();
    ExpectFullShutdown();
    // A missing profile file exists, valid and empty, after the run.
    ExpectValidEmptyProfiles();
    EXPECT_FALSE(fs::exists(dir / "players.prf.bad"));
    // The configuration was written back through its temporary name.
    EXPECT_FALSE(fs::exists(dir / "vornk.cfgnew"));
}

TEST_F(StartupRun, TwoIncludesMountInOrderAndTheLastMemberWins)
{
    if (!HaveX()) GTEST_SKIP() << "xvfb-run or xdotool missing";
    // The locale member lies in all three: only the last mounted one (valid) is read.
    DataFile("vornk.med", {{"Locale\\English\\a.txt", BadLocale}});
    DataFile("extra1.med", {{"Locale\\English\\a.txt", BadLocale}});
    DataFile("extra2.med", {{"Locale\\English\\a.txt", GoodLocale}});
    config += "INCLUDE=extra1.med\r\nINCLUDE=extra2.med\r\n";
    ASSERT_EQ(Run(Quit::ByClose), 0) << Report();
    ExpectFullShutdown();
    EXPECT_FALSE(Logged("!!! Locale file error !!!"));
}

TEST_F(StartupRun, EmptyLocaleFolderAndDamagedProfilesKeptAside)
{
    if (!HaveX()) GTEST_SKIP() << "xvfb-run or xdotool missing";
    DataFile("vornk.med", {{"Other\\x.txt", "x"}});
    const std::string damaged = "VORNKplprofiles1 this is not a valid profile set";
    WriteText(dir / "players.prf", damaged);
    ASSERT_EQ(Run(Quit::ByClose), 0) << Report();
    ExpectFullShutdown();
    EXPECT_EQ(ReadText(dir / "players.prf.bad"), damaged);
    ExpectValidEmptyProfiles();
}

TEST_F(StartupRun, LocaleSyntaxErrorEndsTheProgram)
{
    DataFile("vornk.med", {{"Locale\\English\\a.txt", GoodLocale}, {"Locale\\English\\b.txt", BadLocale}});
    EXPECT_EQ(Run(Quit::None), 1);
    const std::string err = ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find("Falied to Initialize"), std::string::npos) << err;
    EXPECT_NE(err.find("Syntax error in locale file"), std::string::npos) << err;
    EXPECT_TRUE(Logged("!!! Locale file error !!!"));
    EXPECT_TRUE(Logged("--- File system initialized ---"));
    EXPECT_FALSE(Logged("Freeing global resources"));
    EXPECT_FALSE(Logged("End of game..."));
    EXPECT_EQ(ReadText(dir / "vornk.cfg"), configWritten);
    EXPECT_FALSE(fs::exists(dir / "players.prf"));
}

TEST_F(StartupRun, TheBuiltKitStartsAndQuits)
{
    if (!HaveX()) GTEST_SKIP() << "xvfb-run or xdotool missing";
    const fs::path kit = fs::path(TestBinaryDir()) / "app" / "vornk.med";
    if (!fs::exists(kit)) GTEST_SKIP() << "the kit is not built";
    fs::copy_file(kit, dir / "vornk.med", fs::copy_options::overwrite_existing);
    ASSERT_EQ(Run(Quit::ThroughPrompt), 0) << Report();
    ExpectFullShutdown();
    EXPECT_FALSE(Logged("!!! Locale file error !!!"));
    ExpectValidEmptyProfiles();
}

// Started without its data file where a display exists, the program says why in a box on screen
// (and on standard error), and ends once the box is answered.
TEST_F(StartupRun, MissingDataFileIsShownInABox)
{
    if (!HaveX()) GTEST_SKIP() << "xvfb-run or xdotool missing";
    WriteText(dir / "vornk.cfg", config);
    WriteText(dir / "run.sh",
              "cd '" + dir.string() + "'\n" + ProgramShellLines +
                  "SDL_VIDEODRIVER=x11 ./vornk 2>stderr.txt 9<&- & pid=$!\n"
                  // The box is the window of that name (no window manager here), on screen once mapped.
                  "box() { w=$(xwininfo -root -tree | grep '\"The Morvanna(tm)\"' | awk '{print $1}'); "
                  "[ -n \"$w\" ] && xwininfo -id $w | grep -q 'Map State: IsViewable'; }\n"
                  "for i in $(seq 1 1200); do box || ended && break; pause 0.1; done\n"
                  "box && echo shown > box.txt && xdotool key --window $w Return\n"
                  "for i in $(seq 1 1200); do ended && break; pause 0.1; done\n"
                  "kill $pid 2>/dev/null; wait $pid; echo $? > exit.txt\n");
    // Another try, on a new display number, when the virtual server could not start.
    for (int attempt = 0; attempt < 3 && !fs::exists(dir / "exit.txt"); ++attempt)
    {
        fs::remove(dir / "stderr.txt");
        fs::remove(dir / "box.txt");
        const std::string cmd = "timeout 600 " + XvfbRun("-screen 0 1024x768x24") + " bash '" +
                                (dir / "run.sh").string() + "' >/dev/null 2>&1";
        system(cmd.c_str());
    }
    EXPECT_EQ(ReadText(dir / "box.txt"), "shown\n") << ReadText(dir / "stderr.txt");
    EXPECT_EQ(ReadText(dir / "exit.txt"), "1\n"); // answered, not killed
    EXPECT_NE(ReadText(dir / "stderr.txt").find("The Morvanna(tm)"), std::string::npos);
}

// Where the display cannot be opened, standard error names it (not the reason of a fallback tried
// after it), and the program ends.
TEST_F(StartupRun, MissingDataFileWhereTheDisplayCannotBeOpenedNamesTheDisplay)
{
    // A display number held for this process, with no server on it.
    const std::string xvfb = XvfbRun("");
    const size_t at = xvfb.find(" -n ");
    ASSERT_NE(at, std::string::npos) << xvfb;
    const std::string display = ":" + std::to_string(std::atoi(xvfb.c_str() + at + 4));
    WriteText(dir / "vornk.cfg", config);
    const std::string cmd = "cd '" + dir.string() + "' && DISPLAY=" + display +
                            " SDL_VIDEODRIVER=x11 timeout 600 ./vornk 2>stderr.txt";
    const int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string err = ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find("The Morvanna(tm): Datafile not found"), std::string::npos) << err;
    EXPECT_NE(err.find("(the message box could not be shown: the X display '" + display + "' could not be opened)\n"),
              std::string::npos)
        << err;
}

// With no display and no video driver asked for, SDL's fallback to drawing off screen is refused: the
// program says no window can be opened and ends, instead of running on unseen.
TEST_F(StartupRun, WithoutADisplaySaysNoWindowCanBeOpenedAndEnds)
{
    DataFile("vornk.med", {{"Locale\\English\\a.txt", GoodLocale}});
    WriteText(dir / "vornk.cfg", config);
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                            "timeout 300 ./vornk 2>stderr.txt";
    const int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << Report();
    const std::string err = ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find("no window can be opened (no display)"), std::string::npos) << err;
}
