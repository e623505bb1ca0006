// Cutscene play with injected elapsed times: waits, fades, items, the text area, the end of a
// definition; and the cutscene screen's handover on Escape, clicks and a failed start.
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlCutscene.h"
#include "frontend/C_Cutscenes.h"
#include "platform/P_System.h"
#include "tests/support/CampaignFixture.h"
#include "tests/support/TestFiles.h"
#include "ui/C_Mission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_C_Cutscenes
{
class CutscenePlayTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("cutscene");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        MountDataFile(dir.c_str(), 0);
        WriteText(dir + "Maps/m.world", "");
        savedLineHeight = GameFonts[0].lineHeight;
        GameFonts[0].lineHeight = 20;
    }
    void TearDown() override
    {
        GameFonts[0].lineHeight = savedLineHeight;
        ShutdownFileSystem();
        std::filesystem::remove_all(dir);
    }
    // Compiles "GENERAL { ID : 1 } SCENARIO { ... } CUTSCENE { ID : 1 SCRIPT { <script> } }" into
    // the fixture's campaign and starts cutscene 1.
    CCutscenes& Play(const std::string& script)
    {
        WriteText(dir + "Campaigns/c.txt", "GENERAL { ID : 1 } SCENARIO { ID : 1 MAP : \"m.world\" }\r\nCUTSCENE { ID : 1 SCRIPT {\r\n" + script +
                                               "\r\n} }\r\nCUTSCENE { ID : 2 }\r\n");
        EXPECT_TRUE(fixture.Campaign().Compile("Campaigns\\c.txt")) << fixture.Campaign().result.c_str();
        CCutscenes& c = fixture.Campaign().cutscenes;
        EXPECT_TRUE(c.Start(1));
        return c;
    }
    // Steps until the cutscene ends (at most limit steps): how many steps ran on.
    static int StepsToEnd(CCutscenes& c, int elapsed, int limit = 100)
    {
        for (int n = 0; n < limit; ++n)
            if (!c.Update(elapsed)) return n;
        return limit;
    }
    std::string dir;
    CCampaignFixture fixture;
    int savedLineHeight = 0;
};
} // namespace test_C_Cutscenes
using namespace test_C_Cutscenes;

TEST_F(CutscenePlayTest, SleepsAndTheEnd)
{
    struct Case
    {
        const char* script;
        int elapsed;
        int steps; // Update calls that report the cutscene still running
    };
    const Case cases[] = {
        {"SLEEP ( 0 ) END ( )", 40, 1},           // SLEEP 0 goes on in its own step
        {"SLEEP ( 100 ) END ( )", 40, 4},         // 40, 80, 120 wait; 160 >= 140 goes on
        {"SLEEP ( 100 ) SLEEP ( 0 )", 40, 4},     // the last command ends it
        {"END ( ) SLEEP ( 100 )", 40, 0},         // END at once
        {"MOUSESKIPENABLE ( ) STOPSOUND ( )", 1, 1},
        {"WAITSOUND ( ) END ( )", 10, 1},         // no sound stream plays here
        {"SLEEP ( -5 ) END ( )", 40, 1},          // a time already past goes on at once
        {"WAITCLICKTIMEOUT ( -1 ) END ( )", 40, 1},
        {"WAITCLICKTIMEOUT ( 0 ) END ( )", 40, 1},
    };
    for (const Case& c : cases)
    {
        CCutscenes& cs = Play(c.script);
        EXPECT_TRUE(cs.Update(0)) << c.script; // no time, no step
        EXPECT_EQ(cs.programCounter, cs.definitions[cs.FindDefinition(1)].first) << c.script;
        EXPECT_EQ(StepsToEnd(cs, c.elapsed), c.steps) << c.script;
    }
    // An empty definition ends at the first step; an undefined one does not start.
    CCutscenes& cs = Play("END ( )");
    ASSERT_TRUE(cs.Start(2));
    EXPECT_FALSE(cs.Update(1));
    EXPECT_FALSE(cs.Start(99));
    EXPECT_FALSE(cs.Update(1));
}

TEST_F(CutscenePlayTest, ClicksCountOnlyAfterTheWaitBegan)
{
    CCutscenes& cs = Play("WAITCLICK ( ) WAITCLICKTIMEOUT ( 50 ) END ( )");
    cs.clickTime = cs.clock; // before the wait
    EXPECT_TRUE(cs.Update(10));
    EXPECT_EQ(cs.waitStart, 10);
    cs.clickTime = cs.clock; // the wait's own clock: ignored
    EXPECT_TRUE(cs.Update(10));
    EXPECT_EQ(cs.programCounter, 0);
    cs.clickTime = cs.clock; // 20 > 10
    EXPECT_TRUE(cs.Update(10));
    EXPECT_EQ(cs.programCounter, 1);
    EXPECT_EQ(cs.waitStart, -1);
    // The timeout: waits from 40 to 90 without a click, goes on at 90, then END.
    EXPECT_EQ(StepsToEnd(cs, 10), 6);
}

TEST_F(CutscenePlayTest, FadesAndTheirWaits)
{
    // A picture that was never loaded still fades and is waited for; a missing item is not.
    CCutscenes& cs = Play("FADEINIMAGE ( 1 , 0 , 0 , 9 , 100 ) WAITIMAGEFADE ( 1 ) WAITIMAGEFADE ( 5 ) "
                          "FADEOUTIMAGE ( 1 , 100 ) WAITIMAGEFADE ( 1 ) "
                          "FADEINTEXT ( 1 , 0 , 0 , 0xFFFFFF , 40 , \"Hi\" ) WAITTEXTFADE ( 1 ) END ( )");
    EXPECT_TRUE(cs.Update(40)); // added at alpha 0
    ASSERT_EQ(cs.items.Count(), 1);
    EXPECT_EQ(cs.items[0].state, 1);
    EXPECT_EQ(cs.items[0].picture, -1);
    EXPECT_TRUE(cs.Update(40)); // 0.4: waits
    EXPECT_TRUE(cs.Update(40)); // 0.8: waits
    EXPECT_EQ(cs.programCounter, 1);
    EXPECT_TRUE(cs.Update(40)); // 1.2: shown, goes on
    EXPECT_EQ(cs.items[0].state, 0);
    EXPECT_FLOAT_EQ(cs.items[0].alpha, 1.0f);
    EXPECT_TRUE(cs.Update(40)); // the missing item 5 does not wait
    EXPECT_EQ(cs.programCounter, 3);
    EXPECT_TRUE(cs.Update(40)); // fade out starts
    EXPECT_EQ(cs.items[0].state, 2);
    EXPECT_EQ(StepsToEnd(cs, 60), 4); // out at 0.4, 0 removed; text in; one wait; END
    EXPECT_EQ(cs.FindImageItem(1), -1);
    EXPECT_EQ(cs.FindTextItem(1), 0);
}

TEST_F(CutscenePlayTest, ItemsUnderAndReplaced)
{
    CCutscenes& cs = Play("SHOWIMAGE ( 1 , 0 , 0 , 7 ) SHOWIMAGE ( 2 , 0 , 0 , 7 ) "
                          "SHOWIMAGEUNDER ( 3 , 0 , 0 , 1 , 7 ) FADEINIMAGEUNDER ( 4 , 0 , 0 , 7 , 99 , 10 ) "
                          "SHOWIMAGE ( 2 , 5 , 5 , 7 ) SHOWTEXT ( 2 , 0 , 9 , 0 , \"T\" ) HIDEIMAGE ( 1 ) END ( )");
    const auto ids = [&cs] {
        std::vector<int> out;
        for (const TCutsceneItem& i : cs.items)
            out.push_back(i.id * 10 + (i.state >= 3 ? 1 : 0));
        return out;
    };
    for (int i = 0; i < 4; ++i)
        cs.Update(1);
    EXPECT_EQ(ids(), (std::vector<int>{30, 10, 20, 40})); // 3 under 1; 4's under item is missing: on top
    cs.Update(1);
    EXPECT_EQ(ids(), (std::vector<int>{30, 10, 40, 20})); // 2 replaced, appended
    EXPECT_EQ(cs.items[3].x, 5);
    cs.Update(1);
    EXPECT_EQ(ids(), (std::vector<int>{30, 10, 40, 20, 21})); // texts share ids with pictures
    EXPECT_EQ(cs.items[4].font, 0);                           // font 9 falls back to 0
    cs.Update(1);
    EXPECT_EQ(ids(), (std::vector<int>{30, 40, 20, 21}));
}

TEST_F(CutscenePlayTest, TextAreaMovesDown)
{
    CCutscenes& cs = Play("SETTEXTAREA ( 100 , 200 , 300 ) SHOWTEXT ( 1 , 5 , 0 , 0xFF , \"one\\ntwo\" ) "
                          "SHOWTEXT ( 2 , 0 , 0 , 0xFF , \"three\\nfour\" ) SKIPTEXT ( 7 ) END ( )");
    EXPECT_EQ(StepsToEnd(cs, 1), 4);
    ASSERT_EQ(cs.items.Count(), 2);
    EXPECT_EQ(cs.items[0].x, 105);
    EXPECT_EQ(cs.items[0].y, 200);
    EXPECT_EQ(cs.items[0].lines.size(), 2u);
    EXPECT_EQ(cs.items[1].y, 240);
    EXPECT_EQ(cs.textY, 287);
    EXPECT_EQ(cs.textWidth, 300);
}

// A text area or offset at the ends of 32 bits keeps the text within reach of the screen, so that
// laying out its line never overflows.
TEST_F(CutscenePlayTest, TextPositionsStayNearTheScreen)
{
    constexpr int32_t Reach = CCutscenes::TextReach;
    struct Case
    {
        const char* script;
        int32_t x, y, textY; // the text item's place, the text area's next line
    };
    const Case cases[] = {
        {"SETTEXTAREA ( 2147483647 , 560 , 704 ) SHOWTEXT ( 1 , 0 , 0 , 0 , \"a\" )", Reach, 560, 580},
        {"SETTEXTAREA ( 160 , 560 , 704 ) SHOWTEXT ( 1 , 2147483600 , 0 , 0 , \"a\" )", Reach, 560, 580},
        {"SETTEXTAREA ( 160 , 560 , 704 ) FADEINTEXT ( 1 , 2147483647 , 0 , 0 , 10 , \"a\" )", Reach, 560, 580},
        {"SETTEXTAREA ( 1000 , 0 , 704 ) SHOWTEXTFROMFILE ( 1 , 2147483647 , 0 , 0 , \"none\" )", Reach, 0, 20},
        {"SETTEXTAREA ( -2147483648 , -2147483648 , 704 ) SHOWTEXT ( 1 , -2147483648 , 0 , 0 , \"a\" )", -Reach,
         -Reach, 20 - Reach},
        {"SETTEXTAREA ( 0 , 2147483647 , 704 ) SHOWTEXT ( 1 , 0 , 0 , 0 , \"a\" )", 0, Reach, Reach},
        {"SKIPTEXT ( 2147483647 ) SKIPTEXT ( 2147483647 ) SHOWTEXT ( 1 , 0 , 0 , 0 , \"a\" )", 0, Reach, Reach},
    };
    for (const Case& c : cases)
    {
        CCutscenes& cs = Play(std::string(c.script) + " END ( )");
        StepsToEnd(cs, 1);
        ASSERT_EQ(cs.items.Count(), 1) << c.script;
        EXPECT_EQ(cs.items[0].x, c.x) << c.script;
        EXPECT_EQ(cs.items[0].y, c.y) << c.script;
        EXPECT_EQ(cs.textY, c.textY) << c.script;
        EXPECT_LE(cs.textX, Reach) << c.script;
        EXPECT_GE(cs.textX, -Reach) << c.script;
    }
}

TEST_F(CutscenePlayTest, TextFromFile)
{
    WriteText(dir + "Cutscenes/story.txt", "First line\r\nsecond line  \r\n\r\n");
    CCutscenes& cs = Play("SHOWTEXTFROMFILE ( 1 , 0 , 0 , 0 , \"Cutscenes\\story.txt\" ) "
                          "SHOWTEXTFROMFILE ( 2 , 0 , 0 , 0 , \"Cutscenes\\gone.txt\" ) END ( )");
    StepsToEnd(cs, 1);
    ASSERT_EQ(cs.items.Count(), 2);
    std::string first;
    for (const std::string& l : cs.items[0].lines)
        first += l + "|";
    EXPECT_EQ(first, "First line second line|");
    EXPECT_EQ(cs.items[1].lines.at(0), "File not found :Cutscenes\\gone.txt");
}

TEST_F(CutscenePlayTest, ArgumentKindsChecked)
{
    struct Case
    {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"SLEEP ( x )", "Invalid numeric value \"X\""},
        {"PLAYSOUND ( 5 )", "String constant expected \"5\""},
        {"SLEEP ( 1 , 2 )", "\")\" Expected"},
        {"SETTEXTAREA ( 1 , 2 )", "\",\" Expected"},
        {"SLEEP 1", "\"(\" Expected"},
        {"sleep ( 1 ) NAP ( )", "Invalid campaign script command \"NAP\""},
        {"IMAGE ( 1 , \"..\\x.tga\" )", "Unsafe file name \"..\\x.tga\""},
    };
    for (const Case& c : cases)
    {
        WriteText(dir + "Campaigns/c.txt", std::string("CUTSCENE { ID : 1 SCRIPT { ") + c.script + " } }");
        CCampaign& campaign = fixture.Campaign();
        EXPECT_FALSE(campaign.Compile("Campaigns\\c.txt")) << c.script;
        const std::string located = std::string(c.message) + " in \"Campaigns\\c.txt\" line 1";
        EXPECT_EQ(campaign.result.c_str(), "Error compiling cutscene\n" + located);
        ASSERT_NE(campaign.cutscenes.definitions[0].error, nullptr) << c.script;
        EXPECT_EQ(campaign.cutscenes.definitions[0].error->c_str(), located);
        // The failed definition plays its error until the user leaves.
        EXPECT_TRUE(campaign.cutscenes.Start(1));
        EXPECT_TRUE(campaign.cutscenes.Update(10));
    }
}

// A quoted token stands for its index in the string list wherever it stands, also where a number
// is expected.
TEST_F(CutscenePlayTest, QuotedTokensAreStringIndexesAnywhere)
{
    CCutscenes& cs = Play("SHOWTEXT ( 1 , 0 , 0 , 0 , \"a\" ) IMAGE ( \"1\" , \"valley.tga\" ) "
                          "SLEEP ( \"x\" ) SHOWIMAGE ( \"y\" , 0 , 0 , 1 ) END ( )");
    ASSERT_EQ(cs.strings.count, 5);
    const TCutsceneCommand& image = cs.commands[1];
    EXPECT_EQ(image.opcode, CSC_IMAGE);
    EXPECT_EQ(image.args[0], 1);
    EXPECT_STREQ(cs.StringArg(image.args[0]), "1");
    EXPECT_STREQ(cs.StringArg(image.args[1]), "valley.tga");
    EXPECT_EQ(cs.commands[2].args[0], 3); // SLEEP for 3 ms
    EXPECT_EQ(cs.commands[3].args[0], 4);
    EXPECT_EQ(StepsToEnd(cs, 4), 5); // text, picture, two steps of sleep, the picture item; END
    EXPECT_EQ(cs.FindPicture(1), 0);
    EXPECT_EQ(cs.FindImageItem(4), 1);
}

TEST_F(CutscenePlayTest, ScreenHandsOver)
{
    CCtrlBase next;
    struct Case
    {
        const char* name;
        int cutscene;
        bool skip;
        int input; // 0 none, 1 Escape, 2 click
    };
    const Case cases[] = {
        {"escape", 1, false, 1}, {"click with skip", 1, true, 2}, {"click without skip", 1, false, 2},
        {"failed start", 99, false, 0}, {"no campaign", -2, false, 0},
    };
    for (const Case& c : cases)
    {
        Play(c.skip ? "MOUSESKIPENABLE ( ) WAITCLICK ( ) END ( )" : "MOUSESKIPDISABLE ( ) WAITCLICK ( ) END ( )");
        TheMission.campaignId = c.cutscene == -2 ? -1 : CCampaignFixture::CampaignId;
        CtrlCutscene.cutsceneId = c.cutscene;
        CtrlCutscene.nextController = &next;
        uint32_t now = 1000;
        plat::SetTestClock(now);
        CtrlCutscene.Init();
        const auto frame = [&now] {
            plat::SetTestClock(now);
            now += 10;
            return CtrlCutscene.Run1Frame();
        };
        if (c.cutscene < 0 || c.cutscene == 99)
        {
            EXPECT_EQ(frame(), &next) << c.name;
            CtrlCutscene.Shutdown();
            continue;
        }
        // Start, the skip switch, the wait begins, still waiting.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frame(), &CtrlCutscene) << c.name << i;
        if (c.input == 1) CtrlCutscene.OnKeyDown(27);
        if (c.input == 2) CtrlCutscene.OnMouseButtonDown(1);
        if (c.input == 2 && !c.skip)
        {
            // The click ends the wait; END follows.
            EXPECT_EQ(frame(), &CtrlCutscene) << c.name;
            EXPECT_EQ(CtrlCutscene.campaign->cutscenes.programCounter, 2);
        }
        EXPECT_EQ(frame(), &next) << c.name;
        CtrlCutscene.Shutdown();
    }
    plat::ClearTestClock();
    TheMission.campaignId = -1;
}
