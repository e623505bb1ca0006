// The chat line: keys, history, the width limit, and the parser's phrases and commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_MENUMessage.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "world/C_Player.h"

namespace test_C_MENUMessage
{
// The global width measure is replaced with FixedWidth, so the width limit does not depend on a
// loaded font. The message log, the local player index and the mission are reset or restored
// around each test.
struct Chat : ::testing::Test
{
    void SetUp() override
    {
        saved = GlobalFunc::MeasureTextWidth;
        GlobalFunc::MeasureTextWidth = FixedWidth;
        MessageLog.Init();
        savedLocal = LocalPlayerIndex;
        TheMission.Reset();
    }
    void TearDown() override
    {
        GlobalFunc::MeasureTextWidth = saved;
        MessageLog.Free();
        LocalPlayerIndex = savedLocal;
        TheMission.Reset();
    }
    // Each character goes in as unsigned char, so bytes above 127 do not become negative key
    // codes. Key 13 sends the line.
    void Type(const std::string& text, bool enter = true)
    {
        for (char c : text)
            chat.OnKey(static_cast<unsigned char>(c));
        if (enter)
            chat.OnKey(13);
    }
    std::string LastLog() const
    {
        // An empty log gives an empty string, so a case that expects no output can compare with
        // "".
        return MessageLog.count > 0 ? MessageLog.entries[MessageLog.count - 1].text : "";
    }
    uint32_t LastColour() const { return MessageLog.count > 0 ? MessageLog.entries[MessageLog.count - 1].colour : 0; }
    CMENUMessage chat;
    int (*saved)(int, const char*) = nullptr;
    int savedLocal = 0;
};
} // namespace test_C_MENUMessage
using namespace test_C_MENUMessage;

TEST_F(Chat, HistoryRecall)
{
    Type("A");
    Type("B");
    Type("C");
    std::string seen;
    for (int i = 0; i < 4; ++i)
    {
        chat.OnKey(1062);
        seen += chat.line.c_str();
    }
    EXPECT_EQ(seen, "CBAB");
    EXPECT_EQ(chat.caret, chat.line.Length() - 1);
    // Down from the newest wraps to the one before it.
    chat.historyCursor = 2;
    seen.clear();
    for (int i = 0; i < 3; ++i)
    {
        chat.OnKey(1064);
        seen += chat.line.c_str();
    }
    EXPECT_EQ(seen, "CBC");
    chat.OnKey(27);
    EXPECT_EQ(chat.line.Length(), 0);

    // A repeated line is kept once, at the newest place; the 33rd line drops the oldest.
    Type("A");
    EXPECT_EQ(chat.historyCount, 3);
    EXPECT_STREQ(chat.history[2].c_str(), "A");
    for (int i = 0; i < 40; ++i)
        Type("line " + std::to_string(i));
    EXPECT_EQ(chat.historyCount, CMENUMessage::HistorySize);
    EXPECT_STREQ(chat.history[0].c_str(), "line 8");
    EXPECT_EQ(chat.historyCursor, CMENUMessage::HistorySize - 1);
}

TEST_F(Chat, EditingAndWidthLimit)
{
    Type("abc", false);
    chat.OnKey(1060);
    chat.OnKey(8); // nothing before the caret
    EXPECT_STREQ(chat.line.c_str(), "abc");
    // After 1059, backspace removes the "c", so 1059 puts the caret after the last character.
    chat.OnKey(1059);
    chat.OnKey(8);
    EXPECT_STREQ(chat.line.c_str(), "ab");
    chat.OnKey(1060);
    chat.OnKey('x');
    EXPECT_STREQ(chat.line.c_str(), "xab");
    // None of these codes edits the line.
    for (int code : {1, 27 + 1000, 1070, 300})
        chat.OnKey(code);
    EXPECT_STREQ(chat.line.c_str(), "xab");
    chat.OnKey(27);
    chat.closeRequest = 0;
    // Typing stops at the width limit. The refused characters neither close the window nor change
    // the line past 67.
    Type(std::string(80, 'w'), false); // 67 characters are 670 pixels
    EXPECT_EQ(chat.line.Length(), 67);
    EXPECT_EQ(chat.closeRequest, 0);
    chat.OnKey(27);
    EXPECT_EQ(chat.closeRequest, 1);

    // Enter on an empty line closes and logs nothing.
    chat.closeRequest = 0;
    chat.OnKey(13);
    EXPECT_EQ(MessageLog.count, 0);
    EXPECT_EQ(chat.closeRequest, 1);
}

TEST_F(Chat, ParserTable)
{
    // Player 0 becomes the local player, named "Ada", and player 3 is disabled for the FOE case.
    // Both, and the fps switch, are restored after the table.
    LocalPlayerIndex = 0;
    Players[0].name = "Ada";
    const int kind3 = Players[3].kind;
    Players[3].kind = PLAYER_DISABLED;
    const uint8_t fps = Config.ShowFps;
    struct Case
    {
        const char* line;
        const char* log; // the last log line afterwards, "" for none
        uint32_t colour;
    };
    const Case cases[] = {
        {"#show fps", "", 0},
        {"#GIMME DRAGON", "Ada: #GIMME DRAGON", 0xFFFFFF},
        {"O'K FOE 9", "Cheat: Invalid player id", 0xFF0000},
        {"O'K FOE 3", "Cheat: This player is disabled", 0xFF0000},
 {"#gimme archer", "--- No room for the requested unit ---", 0xFFFF00},
        {"hello there", "Ada: hello there", 0xFFFFFF},
        {"#AILET A=x", "", 0},
        {"lord nowhere", "", 0},
    };
    TheMission.AddObjective(1, "a", "", false);
    TheMission.AddObjective(2, "b", "", false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The log is emptied before each case, so LastLog shows only what that line produced.
        MessageLog.Init();
        Type(c.line);
        EXPECT_EQ(LastLog(), c.log);
        if (*c.log) { EXPECT_EQ(LastColour(), c.colour); }
        // No line in the table may move the local player.
        EXPECT_EQ(LocalPlayerIndex, 0);
    }
    EXPECT_NE(Config.ShowFps, fps);
    // After the table, both objectives added before it must be done.
    EXPECT_EQ(TheMission.objectives[0].done + TheMission.objectives[1].done, 2);
    Config.ShowFps = fps;
    Players[3].kind = kind3;

    // Phrases change the game.
    const int wood = Players[0].wood;
    Type("Bring wood, bring corn");
    EXPECT_EQ(Players[0].wood, wood + 100000);
    Players[0].wood = wood;
    Type("this lamp glows bright");
    Type("hammers before dawn");
    // The two phrases raise both multipliers to 50. They are returned by reference, so the next
    // line can set them back to 1.
    EXPECT_EQ(HarvestMultiplier(), 50);
    EXPECT_EQ(ProductionMultiplier(), 50);
    HarvestMultiplier() = ProductionMultiplier() = 1;
}
