// The chat line's script commands on the local player's script.
#include "engine/C_Config.h"
#include "script/C_Script.h"
#include "tests/support/TestFiles.h"
#include "ui/C_ChatScriptCommands.h"
#include "ui/C_MessageLog.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Each test starts with player 0 as the local player, every other slot a computer player and an
// empty message log. The helpers below read back the newest log entry and one script's
// identifiers.
class ChatScriptCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = MakeTempFolder("chat_script");
        MessageLog.Init();
        LocalPlayerIndex = 0;
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER, nullptr);
    }
    // Scripts are reset before their players are freed, and the log is freed last, so compiled
    // identifiers and messages from one test never reach the next.
    void TearDown() override
    {
        for (CPlayer& p : Players)
        {
            p.script.Reset();
            p.Free();
        }
        MessageLog.Free();
    }
    // Writes the text into this test's temporary folder and returns the full path, which is what
    // both Compile and the "#LOAD SCRIPT" line take.
    std::string Script(const char* name, const std::string& text)
    {
        WriteText(folder + "/" + name, text);
        return folder + "/" + name;
    }
    bool Compile(int p, const std::string& path)
    {
        Players[p].script.Init(p);
        return Players[p].script.Compile(path.c_str());
    }
    std::string LastMessage()
    {
        // An empty log gives an empty string, so a command that logged nothing fails the
        // comparison and no entry before the first is read.
        return MessageLog.count ? MessageLog.entries[MessageLog.count - 1].text : "";
    }
    uint32_t LastColour() { return MessageLog.count ? MessageLog.entries[MessageLog.count - 1].colour : 0; }
    int Value(const char* name, int p = 0)
    {
        CScript& s = Players[p].script;
        const int i = s.FindIdentifier(name);
        // -12345 marks an identifier the script does not have, so a missing A can never compare
        // equal to 5.
        return i < 0 ? -12345 : s.identifiers[i].value;
    }
    std::string folder;
};

TEST_F(ChatScriptCommands, LoadScriptReportsTheCompile)
{
    const std::string good = Script("Good.ai", "#LET $A = !5\r\n");
    const std::string bad = Script("bad.ai", "#LET !5 = !5\r\n");
    struct Case
    {
        std::string line;
        const char* message;
        uint32_t colour;
        bool compiled;
    };
    // The cases run in order on the same local script. The good load sets A to 5, and every later
    // failing load must leave A other than 5, so a failed compile does not keep the earlier
    // script's values. The command word works in lower and upper case, and a missing file or no
    // path at all gives the same error and colour as a script that does not compile.
    const Case cases[] = {
        {"#load script " + good, "-- Script compiled successfuly --", 0x00FF00, true},
        {"#LOAD SCRIPT " + bad, "-- Script compilation error --", 0xFF0000, false},
        {"#LOAD SCRIPT " + folder + "/missing.ai", "-- Script compilation error --", 0xFF0000, false},
        {"#LOAD SCRIPT", "-- Script compilation error --", 0xFF0000, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ChatScriptCommand(c.line.c_str())) << c.line;
        EXPECT_EQ(LastMessage(), c.message) << c.line;
        EXPECT_EQ(LastColour(), c.colour) << c.line;
        EXPECT_EQ(Value("A") == 5, c.compiled) << c.line;
    }
}

TEST_F(ChatScriptCommands, ValuesAreShownAndSet)
{
    ASSERT_TRUE(Compile(0, Script("p0.ai", "#LET $A = !5\r\n")));
    ASSERT_TRUE(Compile(3, Script("p3.ai", "#LET $A = !-2\r\n#LET $B = !1\r\n")));
    // One line is logged for each compiled script, in player order, as "Player N :value"; players
    // 1 and 2 have no compiled script and print nothing.
    EXPECT_TRUE(ChatScriptCommand("#aivalue a"));
    ASSERT_EQ(MessageLog.count, 2);
    EXPECT_STREQ(MessageLog.entries[0].text, "Player 0 :5");
    EXPECT_STREQ(MessageLog.entries[1].text, "Player 3 :-2");
    EXPECT_EQ(MessageLog.entries[0].colour, 0xFFFFFFu);

    struct LetCase
    {
        const char* line;
        int expected;
    };
    // The cases run in order, so each refused line is checked against the value the line before
    // left. A missing name, an empty, non-numeric or out-of-int value keeps -3; the lowest int,
    // -2147483648, is taken; and a line without '=' leaves A at that value.
    const LetCase lets[] = {
        {"#AILET A=7", 7},       {"#ailet a=-3", -3},        {"#AILET =9", -3},
        {"#AILET A=", -3},       {"#AILET A=1x", -3},        {"#AILET A=99999999999", -3},
        {"#AILET A=-2147483648", INT32_MIN}, {"#AILET A", INT32_MIN},
    };
    for (const LetCase& c : lets)
    {
        EXPECT_TRUE(ChatScriptCommand(c.line)) << c.line;
        EXPECT_EQ(Value("A"), c.expected) << c.line;
    }
    // Only the local player's script is set.
    EXPECT_EQ(Value("A", 3), -2);
}

TEST_F(ChatScriptCommands, OtherLinesAreLeftToTheChat)
{
    // A command word must be followed by a space and its argument; any other line returns false,
    // so the chat sends it on as text, and nothing is logged.
    for (const char* line : {"", "hello", "#LOAD SCRIP", "#AIVALUEA", "#AILETA=1", "OWL IN THE LANTERNS"})
        EXPECT_FALSE(ChatScriptCommand(line)) << line;
    EXPECT_EQ(MessageLog.count, 0);
}
} // namespace
