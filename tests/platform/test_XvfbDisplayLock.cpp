// The tests' X servers: the display numbers they take, held by the process that asked, and no file
// left once it has ended; and the state they keep.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(XvfbDisplayLock, HeldWhileItsProcessRunsAndRemovedWhenItEnds)
{
    int asked[2], done[2];
    ASSERT_EQ(pipe(asked), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Takes a number, says which, and ends normally once told to.
        const std::string command = XvfbRun("-screen 0 64x64x24") + "\n";
        if (write(asked[1], command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            _exit(2);
        char go = 0;
        if (read(done[0], &go, 1) != 1)
            _exit(3);
        std::exit(0);
    }
    std::string command;
    for (char c = 0; c != '\n' && read(asked[0], &c, 1) == 1;)
        command += c;
    const size_t at = command.find(" -n ");
    ASSERT_NE(at, std::string::npos) << command;
    const std::string lock = "/tmp/vornk-xvfb-" + std::to_string(std::atoi(command.c_str() + at + 4)) + ".lock";
    EXPECT_TRUE(std::filesystem::exists(lock));
    const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "the number is held by the process that took it";
    close(fd);

    ASSERT_EQ(write(done[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(lock));
    for (int p : {asked[0], asked[1], done[0], done[1]})
        close(p);
}

// A mark a client leaves on the root window outlives it: the server does not reset when its last
// client leaves (a reset drops connections still being set up then, as a message box opening the
// display while a script's xwininfo ends).
TEST(XvfbServer, KeepsItsStateWhenItsLastClientLeaves)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xprop missing";
    const std::string dir = MakeTempFolder("xvfbserver");
    ASSERT_FALSE(dir.empty());
    WriteText(dir + "/run.sh", "xprop -root -f VORNK_MARK 8s -set VORNK_MARK kept\n"
                               "xprop -root VORNK_MARK > '" + dir + "/mark.txt'\n");
    // Another try when the server could not start.
    for (int attempt = 0; attempt < 3 && !std::filesystem::exists(dir + "/mark.txt"); ++attempt)
        Shell("timeout 120 " + XvfbRun("-screen 0 64x64x24") + " sh '" + dir + "/run.sh'");
    EXPECT_EQ(ReadText(dir + "/mark.txt"), "VORNK_MARK(STRING) = \"kept\"\n");
}
