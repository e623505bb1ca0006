/*
 * Checks the global log and the fatal error reporters. The fixture makes a mkdtemp folder, turns
 * logging on and points Config.DataDir at it, because the fatal reporters write Kelmarch.log there
 * even when no log was created. TearDown turns logging off and clears TheLog.path so no later
 * write goes into the deleted folder. Tests cover CRLF endings, the logging switch, assertion
 * reports, death tests for the fatal reporters, their early returns and two threads writing at
 * once.
 */
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace test_C_Log
{
class LogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the parent's folder
        char pattern[] = "/tmp/vornk_log_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        log = dir + "/Kelmarch.log";
        Config.Logging = 1;
        Config.DataDir = (dir + "/").c_str();
    }
    void TearDown() override
    {
        Config.Logging = 0;
        TheLog.path = "";
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir, log;
};
} // namespace test_C_Log
using namespace test_C_Log;

TEST_F(LogTest, LinesEndWithCrLf)
{
    std::ofstream(log) << "old contents";
    // Create truncates the existing file, and each Write appends one line ending in CRLF.
    TheLog.Create(log.c_str());
    EXPECT_EQ(ReadText(log), "");
    TheLog.Write("a");
    TheLog.Write("b");
    EXPECT_EQ(ReadText(log), "a\r\nb\r\n");
}

TEST_F(LogTest, NothingWhileLoggingIsOff)
{
    Config.Logging = 0;
    TheLog.Create(log.c_str());
    TheLog.Write("a");
    // With logging off, Create, Write and LogAssert all leave no file behind.
    LogAssert("#DEBUG: x", 1, "y");
    EXPECT_FALSE(std::filesystem::exists(log));
    // A line written before the log exists is lost, and creates nothing.
    Config.Logging = 1;
    TheLog.path = log.c_str();
    TheLog.Write("lost");
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(LogTest, AssertionReports)
{
    TheLog.Create(log.c_str());
    LogAssert("#DEBUG: Memory file close is not supported", 104, "engine/C_MemoryBlock.cpp");
    // A null message leaves only the breakpoint line and the source location.
    LogAssert(nullptr, 518, "engine/C_File.cpp");
    EXPECT_EQ(ReadText(log), "#DEBUG: Memory file close is not supported\r\n"
                             "#DEBUG: breakpoint reached\r\n"
                             "104 in engine/C_MemoryBlock.cpp\r\n"
                             "#DEBUG: breakpoint reached\r\n"
                             "518 in engine/C_File.cpp\r\n");
}

TEST_F(LogTest, FatalReportWithLoggingOff)
{
    Config.Logging = 0;
    // The child exits with code 1 after printing the report to stderr with plain newlines, which
    // the matcher checks; the log file still gets the same three lines with CRLF although logging
    // was off and no log was created.
    EXPECT_EXIT(ReportFatalD3DError("CParticles::RenderSprite/4", 1), ::testing::ExitedWithCode(1),
                "Direct3D error: Caller:CParticles::RenderSprite/4\n"
                "Fatal D3D error- ErrorCode:1\n"
                "Error description:S_FALSE");
    EXPECT_EQ(ReadText(log), "CParticles::RenderSprite/4\r\n"
                             "Fatal D3D error- ErrorCode:1\r\n"
                             "Error description:S_FALSE\r\n");
}

TEST_F(LogTest, FatalReportKeepsAnOpenLog)
{
    TheLog.Create(log.c_str());
    // The log already holds a line, and the fatal report appends after it instead of truncating.
    TheLog.Write("before");
    EXPECT_EXIT(
        ReportFatalDSoundError("CMixer::Start/2", static_cast<long>(static_cast<int32_t>(0x88780078u))),
        ::testing::ExitedWithCode(1), "DirectSound error: Caller:CMixer::Start/2");
    EXPECT_EQ(ReadText(log), "before\r\n"
                             "CMixer::Start/2\r\n"
                             "Fatal DirectSound error- ErrorCode:-2005401480\r\n"
                             "Error description:DSERR_NODRIVER\r\n");
}

TEST_F(LogTest, UncheckedOrSuccessfulResultsReturn)
{
    TheLog.Create(log.c_str());
    // A failing code with the last argument false, and a zero code, both return without writing or
    // exiting.
    ReportFatalD3DError("A/1", -1, false);
    ReportFatalD3DError("A/2", 0);
    ReportFatalDSoundError("A/3", -1, false);
    ReportFatalDSoundError("A/4", 0);
    EXPECT_EQ(ReadText(log), "");
    // Codes without a known name are formatted as hexadecimal text.
    EXPECT_STREQ(ErrorName(0x12345678), "Unknown error 0x12345678");
}

TEST_F(LogTest, TwoThreadsKeepEveryLineIntact)
{
    TheLog.Create(log.c_str());
    const int lines = 10000;
    auto writer = [](char tag)
    {
        for (int i = 0; i < lines; ++i)
        {
            std::string line(1, tag);
            line += std::to_string(i) + ":" + std::string(40, tag);
            TheLog.Write(line.c_str());
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    // Each line is parsed back and compared with the next number expected from its thread, so an
    // interleaved or torn line fails; the final counts show no line was lost.
    std::string all = ReadText(log);
    int next[2] = {0, 0};
    size_t pos = 0;
    while (pos < all.size())
    {
        size_t end = all.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = all.substr(pos, end - pos);
        pos = end + 2;
        ASSERT_FALSE(line.empty());
        int t = line[0] == 'a' ? 0 : 1;
        std::string expect(1, line[0]);
        expect += std::to_string(next[t]++) + ":" + std::string(40, line[0]);
        ASSERT_EQ(line, expect);
    }
    EXPECT_EQ(next[0], lines);
    EXPECT_EQ(next[1], lines);
}
