/*
 * Runs GetUnsafePathReason and IsSafeRelativePath over a table of paths, then checks that a
 * refusal writes one log line. Each refused path must give its exact reason text, and
 * IsSafeRelativePath must agree with it. The log test turns logging on around a log file in a
 * fresh temporary folder, so everything the file holds afterwards comes from the two calls.
 */
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc_Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

TEST(SafePath, Table)
{
    struct Case
    {
        const char* path;
        // Expected reason text, compared with EXPECT_STREQ; the accepted rows expect
        // GetUnsafePathReason to return null.
        const char* reason; // null = accepted
    };
    // Per the table, ".." is refused only as a whole segment, so "a..b" and "d.." pass while
    // "a\\.." fails. Both slash kinds act as separators, and a leading one makes the path
    // absolute. A colon refuses the path only after a single first character, so "ab:c" passes and
    // "c:x" does not.
    const Case cases[] = {
        {"", nullptr},
        {"script.txt", nullptr},
        {"Scripts\\ai\\easy.txt", nullptr},
        {"Scripts/ai/easy.txt", nullptr},
        {"a..b\\..c\\d..", nullptr},
        {".\\x", nullptr},
        {"...", nullptr},
        {"ab:c", nullptr},
        {"..", "parent folder"},
        {"..\\x", "parent folder"},
        {"../x", "parent folder"},
        {"a\\..\\..\\x", "parent folder"},
        {"a/..", "parent folder"},
        {"a\\..", "parent folder"},
        {"\\x", "absolute path"},
        {"/x", "absolute path"},
        {"\\\\server\\share\\x", "absolute path"},
        {"C:\\x", "drive letter"},
        {"c:x", "drive letter"},
        {"Z:", "drive letter"},
        {"x:", "drive letter"},
        {nullptr, "no path"},
    };
    for (const Case& c : cases)
    {
        // A null path is shown as "(null)", because streaming a null char pointer is undefined.
        SCOPED_TRACE(c.path ? c.path : "(null)");
        const char* reason = GetUnsafePathReason(c.path);
        if (c.reason)
        {
            // ASSERT stops this case on a null result before EXPECT_STREQ would compare against
            // null.
            ASSERT_NE(reason, nullptr);
            EXPECT_STREQ(reason, c.reason);
            EXPECT_FALSE(IsSafeRelativePath(c.path));
        }
        else
        {
            EXPECT_EQ(reason, nullptr);
            EXPECT_TRUE(IsSafeRelativePath(c.path));
        }
    }
}

TEST(SafePath, RefusalIsLogged)
{
    char pattern[] = "/tmp/vornk_paths_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string log = std::string(pattern) + "/test.log";
    // Logging must be on before the refusal for the line to be written. It is switched off again
    // afterwards so later tests do not write to this file.
    Config.Logging = 1;
    TheLog.Create(log.c_str());
    EXPECT_FALSE(IsSafeRelativePath("..\\x"));
    // An accepted path writes nothing, so the log holds only the refusal line.
    EXPECT_TRUE(IsSafeRelativePath("ok.txt"));
    Config.Logging = 0;
    // Read in binary so the "\r" of the CRLF line end survives the comparison.
    std::ifstream f(log, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "Unsafe path refused (parent folder): ..\\x\r\n");
    std::remove(log.c_str());
    rmdir(pattern);
}
