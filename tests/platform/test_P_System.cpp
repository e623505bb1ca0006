/*
 * These are tests for the platform layer: a test clock that overrides the tick count and wraps at
 * 32 bits, and the program's own folder. They also cover path resolution that ignores case and
 * separator style against folders that exist, and atomic file writes checked through the read,
 * size, listing and error calls. PlatformTest gives each file test its own folder under /tmp, made
 * by mkdtemp and deleted with rm -rf in TearDown.
 */
#include "platform/P_File.h"
#include "platform/P_System.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test_P_System
{
class PlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so after the call pattern holds the path of the
        // folder it created.
        char pattern[] = "/tmp/vornk_plat_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // This removes the folder together with everything the test left in it.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};
} // namespace test_P_System
using namespace test_P_System;

TEST(PlatformClock, TestClockOverridesAndWraps)
{
    // 0xFFFFFFF0 is 16 ticks below the 32-bit wrap.
    plat::SetTestClock(0xFFFFFFF0u);
    EXPECT_EQ(plat::GetTickCount(), 0xFFFFFFF0u);
    plat::SetTestClock(0x10u);
    // From 0xFFFFFFF0 to 0x10 is 16 ticks to the wrap plus 16 after it, so 32 = 0x20. The unsigned
    // subtraction gives 0x20 modulo 2^32, and the cast keeps the positive value.
    EXPECT_EQ(static_cast<int32_t>(plat::GetTickCount() - 0xFFFFFFF0u), 0x20); // signed difference
    // Once cleared, the real clock runs again, so a 2 ms sleep must show a positive signed
    // difference.
    plat::ClearTestClock();
    uint32_t a = plat::GetTickCount();
    plat::SleepMs(2);
    EXPECT_GT(static_cast<int32_t>(plat::GetTickCount() - a), 0);
}

TEST(PlatformProgram, DirectoryHoldsTheExecutable)
{
    std::string folder = plat::ProgramDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // program_invocation_name is the name the process was started with. Its last component, joined
    // to ProgramDirectory, must be an executable file.
    std::string self = program_invocation_name;
    std::string base = self.substr(self.rfind('/') + 1);
    EXPECT_EQ(access((folder + base).c_str(), X_OK), 0) << folder << base;
}

// Backslashes become slashes, and each component that exists takes the case it has on disk. A name
// that does not exist keeps its input spelling, and so does everything after a missing folder. A
// doubled slash collapses to one.
TEST_F(PlatformTest, ResolvePathTable)
{
    mkdir((dir + "/InGame").c_str(), 0755);
    mkdir((dir + "/InGame/Menus").c_str(), 0755);
    std::ofstream(dir + "/InGame/Menus/Main.TXT") << "x";
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {dir + "\\ingame\\menus\\main.txt", dir + "/InGame/Menus/Main.TXT"},
        {dir + "/INGAME/Menus/MAIN.TXT", dir + "/InGame/Menus/Main.TXT"},
        {dir + "\\InGame\\Menus\\", dir + "/InGame/Menus/"},
        {dir + "\\ingame\\new.sav", dir + "/InGame/new.sav"},            // a new file keeps its name
        {dir + "\\ingame\\NoDir\\ingame", dir + "/InGame/NoDir/ingame"}, // nothing past a missing folder
        {dir + "//ingame", dir + "/InGame"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.in.c_str()), c.out) << c.in;

    // Relative paths start at the working folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The test moves into the temporary folder so relative inputs resolve there; the results stay
    // relative.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(plat::ResolvePath("ingame\\MENUS\\main.txt"), "InGame/Menus/Main.TXT");
    EXPECT_EQ(plat::ResolvePath(".\\ingame"), "./InGame");
    // The old working folder is restored so other tests are unaffected by the chdir.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(PlatformTest, AtomicWriteReplacesOrLeavesTheOldFile)
{
    std::string path = dir + "/file.dat";
    ASSERT_TRUE(plat::FileWriteAtomic(path.c_str(), "one", 3));
    // The upper-case name resolves to the same file.dat, so it is replaced rather than joined by a
    // second file. The listing shows 3 entries and the content reads "two".
    ASSERT_TRUE(plat::FileWriteAtomic((dir + "/FILE.DAT").c_str(), "two", 3));
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::ListDirectory(dir.c_str(), entries));
    EXPECT_EQ(entries.size(), 3u); // ".", ".." and the file
    int fd = plat::FileOpenRead(path.c_str());
    ASSERT_GE(fd, 0);
    char buf[8];
    EXPECT_EQ(plat::FileRead(fd, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "two");
    // This reads 2 bytes starting at offset 1 of "two", which gives "wo".
    EXPECT_EQ(plat::FileReadAt(fd, buf, 2, 1), 2);
    EXPECT_EQ(std::string(buf, 2), "wo");
    EXPECT_EQ(plat::FileSize(fd), 3);
    plat::FileClose(fd);

    // A directory in the way: the write fails and the temporary is gone.
    mkdir((dir + "/blocked").c_str(), 0755);
    std::ofstream(dir + "/blocked/x") << "x";
    // The target is a non-empty directory, so the replacement fails. The count of 4 entries (".",
    // "..", file.dat, blocked) shows no temporary file was left behind.
    EXPECT_FALSE(plat::FileWriteAtomic((dir + "/blocked").c_str(), "x", 1));
    entries.clear();
    ASSERT_TRUE(plat::ListDirectory(dir.c_str(), entries));
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_LT(plat::FileOpenRead((dir + "/missing").c_str()), 0);
    // 2 matches ENOENT, the errno for a missing file.
    EXPECT_EQ(plat::FileLastError(), 2);
    EXPECT_LT(plat::FileOpenRead(dir.c_str()), 0); // folders are not files
}
