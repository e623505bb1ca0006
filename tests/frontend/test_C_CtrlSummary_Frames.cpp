// Headless frames of the summary screen on the sample kit (its pictures, fonts and texts): each of
// the four pages, bars fully grown, against small expected images.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "effects/C_Music.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlSummary.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/ExpectedImage.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"

namespace test_C_CtrlSummary_Frames
{
// CompareFrameWithExpected looks up each page's expected image here by name.
const std::string SummaryExpectedDir = std::string(TestSourceDir()) + "/tests/data/expected/";

// Three players: the local one leads in most columns, the second was defeated, the third leads in
// the rest; samples for a graph of three crossing lines.
void FillRecords()
{
    // Earlier records and their histories are freed before new arrays are allocated.
    FreePlayerStatistics();
    LocalPlayerIndex = 0;
    for (int p = 0; p < PlayerCount; ++p)
    {
        // Player 0 is local, players 1 and 2 are computers and the rest are disabled. Colour
        // schemes go 0, 2, 4.
        Players[p].kind = p < 3 ? (p == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER) : PLAYER_DISABLED;
        Players[p].colourScheme = p * 2;
        PlayerStatistics[p].kind = Players[p].kind;
    }
    // Only the statistics record is marked defeated; Players[1] stays a computer.
    PlayerStatistics[1].kind = PLAYER_DEFEATED;
    const char* names[3] = {"Sir Aldric", "Grimwald", "Ysolde"};
    for (int p = 0; p < 3; ++p)
    {
        CPlayerStatistics& r = PlayerStatistics[p];
        r.name = names[p];
        r.colourScheme = p * 2;
        for (int c = 0; c < COUNTER_COUNT; ++c)
            r.counters[c] = (p * 7 + c * 5) % 13;
        for (int k = 0; k < 3; ++k)
        {
            // Player 2 harvests 150 more of each resource than player 1, which harvests 150 more
            // than player 0, and player 2 spends 300 per step instead of 80.
            r.harvested[k] = 100 * (k + 1) + 150 * p;
            r.spent[k] = (p == 2 ? 300 : 80) * (k + 1);
        }
        r.exploredPercent = 20 + 25 * p;
        r.technologiesResearched = 6 - 2 * p;
        const int samples = 40;
        r.history = new TStatisticsSample[samples];
        r.historyCount = samples;
        for (int i = 0; i < samples; ++i)
            r.history[i] = TStatisticsSample{5 + i * (p + 1) / 2, (i * (3 - p)) % 17};
    }
}

class SummaryScreenFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A non-empty reason means the sample kit is unavailable. The test is skipped with device
        // still false, so TearDown does nothing.
        const std::string why = OpenKitScreen("Frontend/Summary/back.tga");
        if (!why.empty())
            GTEST_SKIP() << why;
        device = true;
        BindLocaleKeys();
        FillRecords();
        // 4500 seconds makes a 75-minute game for the time labels.
        CtrlGame.gameSeconds.store(4500);
        TheMission.setupValue = 2;
        CtrlSummary.result = 0;
        CtrlSummary.Init();
        TheGame.timers[0].Stop(); // the test drives the ticks
        TheGame.timers[5].Stop();
        // The custom render states are set once here, before any frame.
        CtrlSummary.onSetCustomRenderStates();
        MousePosition = {1023, 767}; // away from every button
    }
    void TearDown() override
    {
        if (!device)
            return;
        CtrlSummary.Shutdown();
        CtrlSummary.pendingGameCommand = 0;
        FreePlayerStatistics();
        for (CPlayer& player : Players)
            player.kind = PLAYER_DISABLED;
        CtrlGame.gameSeconds.store(0);
        TheMusic.Clear();
        CloseKitScreen();
    }
    void Frame()
    {
        BeginTestFrame();
        CtrlSummary.Run1Frame();
        EndTestFrame();
    }

    bool device = false;
};
} // namespace test_C_CtrlSummary_Frames
using namespace test_C_CtrlSummary_Frames;

// For each page, the first frame applies the pending tab command and restarts the bars. After 101
// ticks, the second frame shows them fully grown.
TEST_F(SummaryScreenFrames, EachPageMatchesItsExpectedImage)
{
    const char* const names[4] = {"summary_military", "summary_economy", "summary_research", "summary_population"};
    for (int tab = 0; tab < 4; ++tab)
    {
        SCOPED_TRACE(names[tab]);
        CtrlSummary.pendingGameCommand = 200 + tab;
        Frame();
        ASSERT_EQ(CtrlSummary.currentTab, tab);
        for (int tick = 0; tick < 101; ++tick)
            CtrlSummary.OnTimer(0);
        Frame();
        ASSERT_EQ(CtrlSummary.barProgress, 1.0f);
        // An empty string means the frame matched the expected image.
        EXPECT_EQ(CompareFrameWithExpected(SummaryExpectedDir, names[tab]), "");
    }
}
