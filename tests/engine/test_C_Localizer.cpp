/*
 * Exercises the global localizer against real files in a throwaway folder. Each test gets a fresh
 * temporary folder mounted as the data source, a log file inside it and an emptied localizer with
 * a growth step of 256. Load writes a text under Locale/English on disk and then loads it by its
 * backslash name. The tests cover parsing and key folding, lookups with and without error
 * reporting, syntax errors and their log lines, table growth, the fixed Loc_ bindings and which
 * mounted data file wins.
 */
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class LocalizerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // MakeTempFolder signals failure with an empty string, so the test stops before anything
        // is mounted or written; the slash is appended afterwards so every later dir + name lands
        // inside the folder.
        dir = MakeTempFolder("loc");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        MountDataFile(dir.c_str(), 0);
        Config.Logging = 1;
        TheLog.Create((dir + "test.log").c_str());
        // Step is pinned to 256 separately from Init, so GrowsAndKeepsTextAddresses can expect
        // capacity 256 to become exactly 512 when entry 257 arrives.
        TheLocalizer.Init(256);
        TheLocalizer.step = 256;
    }
    void TearDown() override
    {
        // Clear also drops the Loc_ pointers set by BindLocaleKeys, so no test starts with texts
        // bound by another.
        TheLocalizer.Clear();
        Config.Logging = 0;
        MountDataFile("", 0);
        std::filesystem::remove_all(dir);
    }
    std::string Log() const { return ReadText(dir + "test.log"); }
    // Writes Locale\English\<name> and loads it.
    bool Load(const std::string& name, const std::string& text)
    {
        // The file is written with forward slashes but loaded by the engine's backslash name, so
        // each load also checks that loose-file lookup maps backslash paths onto the folder.
        WriteText(dir + "Locale/English/" + name, text);
        return TheLocalizer.LoadFile(("Locale\\English\\" + name).c_str());
    }

    std::string dir;
};

TEST_F(LocalizerTest, EntriesAndLookups)
{
    // The input has spaces around a comma, a lower-case key, a semicolon inside quotes followed by
    // a trailing comment, a blank line and a repeated key. A count of 3 shows the duplicate is
    // stored as its own entry, while looking up msg_a still returns the first text; the
    // backslash-n stays two characters because values are taken verbatim.
    ASSERT_TRUE(Load("a.txt", "MSG_A , \"First text\"\r\n"
                              "msg_b,\"Has; a semicolon and \\n two chars\" ; comment\r\n"
                              "\r\n"
                              "MSG_A, \"Duplicate\"\r\n"));
    EXPECT_EQ(TheLocalizer.count, 3);
    EXPECT_STREQ(TheLocalizer.pairs[0].key, "MSG_A");
    EXPECT_STREQ(TheLocalizer.pairs[1].key, "MSG_B");
    EXPECT_STREQ(TheLocalizer.GetText("msg_a", false), "First text");
    EXPECT_STREQ(TheLocalizer.GetText("MSG_B", false), "Has; a semicolon and \\n two chars");
    // A missing key with reporting off returns nullptr and writes nothing; with reporting on it
    // returns the "*error*" placeholder and logs the message plus an assertion report naming the
    // localizer source.
    EXPECT_EQ(TheLocalizer.GetText("MSG_C", false), nullptr);
    EXPECT_EQ(Log(), "");
    EXPECT_STREQ(TheLocalizer.GetText("MSG_C", true), "*error*");
    EXPECT_EQ(Log(), "#DEBUG: Cannot find locale resource\r\n#DEBUG: breakpoint reached\r\n100 in "
                     "engine/C_Localizer.cpp\r\n");
}

TEST_F(LocalizerTest, SyntaxErrors)
{
    struct Case
    {
        const char* text;
        const char* message;
        int line;
        int entries;
    };
    const Case cases[] = {
        {"OK, \"fine\"\r\nKEY,\r\n\r\n5\r\n", "Quoted string value expected", 4, 1},
        {"KEY \"text\"", "\",\" Expected", 1, 0},
        {"KEY", "\",\" Expected", 1, 0},
        {"KEY,", "Quoted string value expected", 1, 0},
        {"KEY, \"unterminated", "Quoted string value expected", 1, 0},
        {"KEY, \"broken\r\nline\"", "Quoted string value expected", 1, 0},
        {"\r\nA, \"x\"\r\nB; \"y\"\r\n", "\",\" Expected", 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clearing and recreating the log for each case makes the count and the whole log text
        // belong to that case alone.
        TheLocalizer.Clear();
        TheLog.Create((dir + "test.log").c_str());
        EXPECT_FALSE(Load("bad.txt", c.text));
        EXPECT_EQ(TheLocalizer.count, c.entries);
        EXPECT_EQ(Log(), std::string("!!! Locale file error !!!\r\n") + c.message +
                             " in \"Locale\\English\\bad.txt\" line " + std::to_string(c.line) + "\r\n");
    }
    // The file was closed: a read-ahead slot is free again for every failed load.
    EXPECT_EQ(FindFreeFileBuffer(), 0);
}

TEST_F(LocalizerTest, EmptyFileIsValid)
{
    EXPECT_TRUE(Load("empty.txt", ""));
    EXPECT_TRUE(Load("comments.txt", "; only a comment\r\n\r\n"));
    EXPECT_EQ(TheLocalizer.count, 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(LocalizerTest, GrowsAndKeepsTextAddresses)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "KEY_" + std::to_string(i) + ", \"Text " + std::to_string(i) + "\"\r\n";
    // The first load takes KEY_0 to KEY_255, exactly 256 entries, which fill capacity 256 without
    // growing it.
    ASSERT_TRUE(Load("many.txt", text.substr(0, text.find("KEY_256,"))));
    EXPECT_EQ(TheLocalizer.capacity, 256);
    const char* first = TheLocalizer.GetText("key_0", false);
    // The other 44 entries push the count past 256, so capacity grows by one step to 512; the
    // pointer fetched earlier is still returned afterwards, so growth does not move stored texts.
    ASSERT_TRUE(Load("more.txt", text.substr(text.find("KEY_256,"))));
    EXPECT_EQ(TheLocalizer.count, 300);
    EXPECT_EQ(TheLocalizer.capacity, 512);
    EXPECT_EQ(TheLocalizer.GetText("KEY_0", false), first);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(std::string(TheLocalizer.GetText(("key_" + std::to_string(i)).c_str(), false)),
                  "Text " + std::to_string(i));
}

TEST_F(LocalizerTest, InitAndReserve)
{
    // A negative size falls back to 4097 for both step and capacity.
    TheLocalizer.Init(-1);
    EXPECT_EQ(TheLocalizer.step, 4097);
    EXPECT_EQ(TheLocalizer.capacity, 4097);
    EXPECT_EQ(TheLocalizer.count, 0);
    // Two entries on one line both load, so entries need no line break between them.
    ASSERT_TRUE(Load("a.txt", "A, \"1\" B, \"2\""));
    // Reserve(1) with two entries leaves capacity at 2, not 1, and both entries stay readable.
    TheLocalizer.Reserve(1);
    EXPECT_EQ(TheLocalizer.capacity, 2);
    EXPECT_STREQ(TheLocalizer.GetText("B", false), "2");
}

TEST_F(LocalizerTest, BindLocaleKeysMarksTheMissingOne)
{
    std::string text;
// Writes one entry per bound key, with text "t_" plus the key, skipping SUM_GOLD; 69 entries
// therefore means the key list expands to 70 names.
#define VORNK_TEST_KEY(key)                                                                                  \
    if (std::string(#key) != "SUM_GOLD") text += std::string(#key) + ", \"t_" #key "\"\r\n";
    VORNK_BOUND_LOCALE_KEYS(VORNK_TEST_KEY)
#undef VORNK_TEST_KEY
    ASSERT_TRUE(Load("bound.txt", text));
    EXPECT_EQ(TheLocalizer.count, 69);
    // The key left out gets "*error*" and a log line, while the others point at their loaded
    // texts.
    BindLocaleKeys();
    EXPECT_STREQ(Loc_UN_ARCHER, "t_UN_ARCHER");
    EXPECT_STREQ(Loc_BDMSG_HOUSENEEDED, "t_BDMSG_HOUSENEEDED");
    EXPECT_STREQ(Loc_SUM_WOOD, "t_SUM_WOOD");
    EXPECT_STREQ(Loc_SUM_GOLD, "*error*");
    EXPECT_NE(Log().find("#DEBUG: Cannot find locale resource\r\n"), std::string::npos);
}

// The bound texts point into the freed pairs after a clear or an init: they must not stay behind.
TEST_F(LocalizerTest, ClearAndInitUnbindTheBoundTexts)
{
    ASSERT_TRUE(Load("bound.txt", "SUM_WOOD, \"Wood\"\r\n"));
    BindLocaleKeys();
    ASSERT_STREQ(Loc_SUM_WOOD, "Wood");
    TheLocalizer.Clear();
    EXPECT_EQ(Loc_SUM_WOOD, nullptr);
    ASSERT_TRUE(Load("bound.txt", "SUM_WOOD, \"Wood\"\r\n"));
    BindLocaleKeys();
    // Init unbinds as well, including Loc_UN_ARCHER, which held the "*error*" placeholder rather
    // than a loaded text.
    TheLocalizer.Init(64);
    EXPECT_EQ(Loc_SUM_WOOD, nullptr);
    EXPECT_EQ(Loc_UN_ARCHER, nullptr);
}

TEST_F(LocalizerTest, LaterDataFileWins)
{
    CDataFileWriter main, extra;
    std::string a = "GREETING, \"Main\"\r\nONLY_MAIN, \"m\"\r\n";
    std::string b = "GREETING, \"Extra\"\r\n";
    ASSERT_TRUE(main.AddMember("Locale\\English\\text.txt", a.data(), a.size()));
    ASSERT_TRUE(extra.AddMember("Locale\\English\\text.txt", b.data(), b.size()));
    ASSERT_TRUE(main.Write((dir + "vornk.med").c_str()));
    ASSERT_TRUE(extra.Write((dir + "extra.med").c_str()));
    MountDataFile((dir + "vornk.med").c_str(), 1);
    MountAdditionalDataFile((dir + "extra.med").c_str());
    // GREETING resolves to the extra file's text, so the later mount wins; ShutdownFileSystem then
    // unmounts both before TearDown.
    EXPECT_TRUE(LoadLocaleFiles());
    EXPECT_STREQ(TheLocalizer.GetText("greeting", false), "Extra");
    ShutdownFileSystem();
}
} // namespace
