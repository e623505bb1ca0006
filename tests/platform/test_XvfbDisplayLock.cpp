// The display numbers the tests' X servers take: held by the process that asked, and no file left
// once it has ended.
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
