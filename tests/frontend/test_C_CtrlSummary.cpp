// The summary screen and its form: buttons, maxima, bars, time labels, the population graph and the
// pending commands.
#include "effects/C_Music.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_TGA.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/C_CtrlSummary.h"
#include "frontend/F_Summary.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The record's old history is freed and replaced with a new array that the record owns. Reset's
// FreePlayerStatistics releases it later.
void SetHistory(int player, std::initializer_list<TStatisticsSample> samples)
{
    CPlayerStatistics& r = PlayerStatistics[player];
    r.FreeHistory();
    r.historyCount = static_cast<uint32_t>(samples.size());
    r.history = new TStatisticsSample[samples.size()];
    std::copy(samples.begin(), samples.end(), r.history);
}

class SummaryScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // The form is emptied before Reset, so a test that failed between Create and Destroy
        // leaves nothing behind.
        CtrlSummary.formCount = 0;
        SummaryForm.Clear();
        Reset();
    }
    // Every player and record is disabled, with its colour scheme equal to its index. Player 0 is
    // local, and the summary's pending command, bar progress, tab and tick count are all cleared.
    static void Reset()
    {
        FreePlayerStatistics();
        for (int p = 0; p < PlayerCount; ++p)
        {
            PlayerStatistics[p] .kind = PLAYER_DISABLED;
            PlayerStatistics[p].technologiesResearched = 0;
            PlayerStatistics[p].harvested[0] = 0;
            Players[p].kind = PLAYER_DISABLED;
            Players[p].colourScheme = p;
        }
        LocalPlayerIndex = 0;
        CtrlSummary.pendingGameCommand = 0;
        CtrlSummary.barProgress = 0.0f;
        CtrlSummary.currentTab = 0;
        CtrlSummary.pendingTicks.store(0);
    }
};

TEST_F(SummaryScreenTest, FormButtonsFollowTheGameKindAndPressesMapToCommands)
{
    struct Kind
    {
        int setup, count, mainMenuX;
    } kinds[] = {{0, 7, 400}, {2, 6, 800}};
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.setup);
        TheMission.setupValue = k.setup;
        SummaryForm.Create();
        ASSERT_EQ(SummaryForm.count, k.count);
        EXPECT_EQ(SummaryForm.controls[4]->x, k.mainMenuX);
        EXPECT_EQ(SummaryForm.x, 0);
        EXPECT_EQ(SummaryForm.w, 1024);
        // Enter (13) and Escape (27) both queue 204, the same command as pressing control 4.
        for (int code : {13, 27})
        {
            CtrlSummary.pendingGameCommand = 0;
            SummaryForm.OnKey(code);
            EXPECT_EQ(CtrlSummary.pendingGameCommand, 204);
        }
        SummaryForm.Destroy();
    }
    // Controls 0 to 4 map straight to 200 to 204, while 5 and 6 map to 206 and 205 in swapped
    // order. Controls 7 and -1 queue nothing.
    const int presses[][2] = {{0, 200}, {1, 201}, {2, 202}, {3, 203}, {4, 204}, {5, 206}, {6, 205}, {7, 0}, {-1, 0}};
    for (const auto& p : presses)
    {
        CtrlSummary.pendingGameCommand = 0;
        SummaryForm.OnControlClicked(p[0]);
        EXPECT_EQ(CtrlSummary.pendingGameCommand, p[1]) << p[0];
    }
}

TEST_F(SummaryScreenTest, MaximaAndResearchPercent)
{
    const int researched[3] = {3, 6, 0};
    for (int p = 0; p < 3; ++p)
    {
        PlayerStatistics[p].kind = PLAYER_COMPUTER;
        PlayerStatistics[p].technologiesResearched = researched[p];
        PlayerStatistics[p].researchPercent = 77; // rewritten
        PlayerStatistics[p].harvested[0] = 10 * (p + 1);
    }
    // A disabled record holding the most wood still counts: nobody's wood bar is red.
    PlayerStatistics[5].harvested[0] = 500;
    // Research percent is taken relative to the most technologies any record has: 3 of 6 gives 50,
    // 6 gives 100 and 0 gives 0.
    CtrlSummary.ComputeMaxima();
    EXPECT_EQ(PlayerStatistics[0].researchPercent, 50);
    EXPECT_EQ(PlayerStatistics[1].researchPercent, 100);
    EXPECT_EQ(PlayerStatistics[2].researchPercent, 0);
    EXPECT_EQ(CtrlSummary.maxima.researchPercent, 100);
    EXPECT_EQ(CtrlSummary.maxima.harvested[0], 500);
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(CCtrlSummary::BarShape(PlayerStatistics[p].harvested[0], 500, 1.0f).leader);

    for (int p = 0; p < 3; ++p)
        PlayerStatistics[p].technologiesResearched = 0;
    // When nobody has researched anything, every percent is 0 with no division by a zero maximum.
    CtrlSummary.ComputeMaxima();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(PlayerStatistics[p].researchPercent, 0);
}

TEST_F(SummaryScreenTest, BarsGrowInAHundredAndOneTicks)
{
    // After 100 ticks the value 50 is not yet fully shown (49). The 101st tick brings the progress
    // to exactly 1.
    for (int i = 0; i < 100; ++i)
        CtrlSummary.OnTimer(0);
    CtrlSummary.ApplyTicks();
    EXPECT_EQ(CCtrlSummary::BarShape(50, 100, CtrlSummary.barProgress).shown, 49);
    CtrlSummary.OnTimer(0);
    CtrlSummary.ApplyTicks();
    EXPECT_EQ(CtrlSummary.barProgress, 1.0f);
    struct Case
    {
        int value, maximum, shown, width;
        bool leader;
    } cases[] = {{50, 100, 50, 42, false}, {100, 100, 100, 84, true}, {0, 0, 0, -1, true}, {7, 7, 7, 84, true}};
    for (const Case& c : cases)
    {
        const TSummaryBar bar = CCtrlSummary::BarShape(c.value, c.maximum, CtrlSummary.barProgress);
        EXPECT_EQ(bar.shown, c.shown) << c.value;
        EXPECT_EQ(bar.width, c.width) << c.value;
        EXPECT_EQ(bar.leader, c.leader) << c.value;
    }
}

TEST_F(SummaryScreenTest, TimeLabels)
{
    const struct
    {
        int minutes;
        const char* text;
    } labels[] = {{59 / 60, "0:00"}, {4500 / 60, "1:15"}, {36000 / 60, "10:00"}, {6, "0:06"}};
    for (const auto& l : labels)
        EXPECT_STREQ(CCtrlSummary::TimeLabel(l.minutes).c_str(), l.text);
    // Integer division truncates: 1 × 75 / 11 = 6.8 gives 6, and 10 × 75 / 11 = 68.2 gives 68.
    const int expected[10] = {6, 13, 20, 27, 34, 40, 47, 54, 61, 68};
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(k * 75 / 11, expected[k - 1]);
}

TEST_F(SummaryScreenTest, PopulationGraphProbes)
{
    // Values 1, 2 and 3 fall on rows 386, 308 and 230, 78 rows apart across the 863-wide canvas.
    // At the crossing (431, 308) both lines meet and the local colour wins, so the local line is
    // on top. A point well above both lines stays untouched at 0.
    Players[0].kind = PLAYER_LOCAL;
    Players[1].kind = PLAYER_COMPUTER;
    SetHistory(0, {{1, 1}, {2, 2}, {3, 3}});
    SetHistory(1, {{3, 3}, {2, 2}, {1, 1}}); // crosses the local line in the middle
    CTGA canvas;
    ASSERT_TRUE(canvas.Create(863, 466));
    CCtrlSummary::DrawPopulationGraph(canvas);
    // The colour is opaque and comes from colour scheme 0, which Reset gave player 0.
    const uint32_t local = 0xFF000000u | PlayerColorTable[0];
    EXPECT_EQ(canvas.GetPixel(0, 386), local);
    EXPECT_EQ(canvas.GetPixel(431, 308), local);
    EXPECT_EQ(canvas.GetPixel(862, 230), local);
    EXPECT_EQ(canvas.GetPixel(435, 312), 0xFF080808u);
    EXPECT_EQ(canvas.GetPixel(500, 100), 0u);
    EXPECT_EQ(canvas.GetPixel(0, 230), 0xFF000000u | PlayerColorTable[1]);

    // One local sample: nothing is drawn.
    SetHistory(0, {{5, 5}});
    CTGA empty;
    ASSERT_TRUE(empty.Create(863, 466));
    CCtrlSummary::DrawPopulationGraph(empty);
    for (int i = 0; i < 863 * 466; ++i)
        ASSERT_EQ(empty.pixels[i], 0u) << i;
}

TEST_F(SummaryScreenTest, InitMusicResultAndPendingCommands)
{
    // Without a device the logic still runs, but no frame is begun or ended.
    const bool device = OpenDrawingDevice(1024, 768);
    TheMission.setupValue = 2;
    struct Case
    {
        int result;
        bool victory;
    } cases[] = {{0, true}, {1, false}, {7, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        CtrlSummary.result = c.result;
        CtrlSummary.Init();
        EXPECT_EQ(CtrlSummary.ResultText(), c.victory ? CtrlSummary.victoryText : CtrlSummary.defeatText);
        if (c.result == 7) { EXPECT_EQ(TheMusic.trackCount, 0); }
        EXPECT_EQ(CtrlSummary.formCount, 1);
        EXPECT_NE(CtrlSummary.graph, nullptr);
        if (device)
            BeginTestFrame();
        // Command 202 switches to tab 2, restarts the bars from 0 so they grow again, and is
        // consumed.
        CtrlSummary.barProgress = 1.0f;
        CtrlSummary.pendingGameCommand = 202;
        EXPECT_EQ(CtrlSummary.Run1Frame(), &CtrlSummary);
        EXPECT_EQ(CtrlSummary.currentTab, 2);
        EXPECT_EQ(CtrlSummary.barProgress, 0.0f);
        EXPECT_EQ(CtrlSummary.pendingGameCommand, 0);
        // 203 only changes tab and 9 is not a command, so both stay on the summary. 204, 205 and
        // 206 hand over to the main menu, the briefing and the game.
        const std::pair<int, CCtrlBase*> leaves[] = {
            {203, &CtrlSummary}, {204, &CtrlMainMenu}, {205, &CtrlBriefing}, {206, &CtrlGame}, {9, &CtrlSummary}};
        for (const auto& l : leaves)
        {
            CtrlSummary.pendingGameCommand = l.first;
            EXPECT_EQ(CtrlSummary.Run1Frame(), l.second) << l.first;
        }
        if (device)
            EndTestFrame();
        // Each case repeats Init, so Shutdown must free the form and the graph every time.
        CtrlSummary.Shutdown();
        EXPECT_EQ(CtrlSummary.formCount, 0);
        EXPECT_EQ(CtrlSummary.graph, nullptr);
    }
    TheMusic.Clear();
    TheCursors.Release();
    if (device)
        CloseDrawingDevice();
}
} // namespace
