/*
 * Checks that CPlayerStatistics::GetFrom turns a CPlayer into a statistics record. The record
 * holds research counts and percentages, resources spent on researched technologies, identity
 * fields, harvest and counter copies, the explored percentage and its own copy of the history
 * samples. The fixture disables every technology and gives each fixture row the costs 1, 10 and
 * 100, so every expected spend is a plain multiple of the researched count. SetUp saves the map
 * size and TearDown restores it, clears the type table pointer and frees the player's history
 * buffer. A last test covers the global PlayerStatistics array and FreePlayerStatistics.
 */
#include "engine/C_Config.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

namespace
{
class StatisticsTest : public ::testing::Test
{
  protected:
    // ResearchFigures also calls this once per case to reset the player between cases; the map
    // size is unchanged there, so saving it again keeps TearDown's restore correct.
    void SetUp() override
    {
        for (int i = 0; i < TechnologyCount; i++)
        {
            rows[i].wood = 1;
            rows[i].stone = 10;
            rows[i].gold = 100;
        }
        for (CTechnology& t : player.technologies)
        {
            t.enabled = 0;
            t.progress = 0.0f;
            t.row = nullptr;
        }
        savedWidth = TheMap.width;
        savedHeight = TheMap.height;
    }
    void TearDown() override
    {
        TheMap.width = savedWidth;
        TheMap.height = savedHeight;
        // A test may point TechTreeItems at a table on its own stack; clearing it here keeps the
        // pointer from outliving that table.
        TechTreeItems = nullptr;
        delete[] player.history;
        player.history = nullptr;
    }
    // Links the technology to the fixture's own cost row, so it costs 1, 10 and 100 when counted.
    void Enable(int id, float progress)
    {
        player.technologies[id].enabled = 1;
        player.technologies[id].progress = progress;
        player.technologies[id].row = &rows[id];
    }
    CPlayer player;
    TTechTreeItem rows[TechnologyCount];
    int savedWidth = 0, savedHeight = 0;
};

TEST_F(StatisticsTest, ResearchFigures)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> technologies; // id, progress (enabled)
        std::vector<int> researchedButDisabled;
        int researched;
        int percent;
    };
    // Only enabled technologies at progress 100 count, so 99.99 does not. Technology 52 is left
    // out of both the count and the total, and with nothing else present the expected percent is
    // 0. The percent truncates: 1 of 3 gives 33 and 2 of 3 gives 66.
    const Case cases[] = {
        {"nothing counted gives 0", {}, {}, 0, 0},
        {"only technology 52 gives 0", {{52, 100.0f}}, {}, 0, 0},
        {"one of three, truncated", {{0, 100.0f}, {1, 50.0f}, {2, 99.99f}}, {}, 1, 33},
        {"two of three, truncated", {{0, 100.0f}, {1, 100.0f}, {60, 0.0f}}, {}, 2, 66},
        {"researched without enabled is not counted", {{3, 100.0f}}, {4, 5}, 1, 100},
        {"all of them", {{7, 100.0f}, {52, 0.0f}}, {}, 1, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const auto& [id, progress] : c.technologies)
            Enable(id, progress);
        // Progress 100 without the enabled flag must reach neither count nor the spend.
        for (int id : c.researchedButDisabled)
            player.technologies[id].progress = 100.0f;
        CPlayerStatistics record;
        record.GetFrom(player);
        EXPECT_EQ(record.technologiesResearched, c.researched);
        EXPECT_EQ(record.researchPercent, c.percent);
        // Each counted technology adds its row's costs once, so spend is the researched count
        // times 1, 10 and 100.
        EXPECT_EQ(record.spent[0], c.researched * 1);
        EXPECT_EQ(record.spent[1], c.researched * 10);
        EXPECT_EQ(record.spent[2], c.researched * 100);
    }
}

TEST_F(StatisticsTest, CostsComeFromTheTypeTableWhenTheRecordHasNoRow)
{
    // With a null row, GetFrom takes the costs from TechTreeItems at FirstTechnologyRow plus the
    // technology id, here 9.
    TTechTreeItem table[TechTreeRowCount];
    table[FirstTechnologyRow + 9].wood = 5;
    table[FirstTechnologyRow + 9].stone = 6;
    table[FirstTechnologyRow + 9].gold = 7;
    TechTreeItems = table;
    Enable(9, 100.0f);
    player.technologies[9].row = nullptr;
    CPlayerStatistics record;
    record.GetFrom(player);
    EXPECT_EQ(record.spent[0], 5);
    EXPECT_EQ(record.spent[1], 6);
    EXPECT_EQ(record.spent[2], 7);
}

TEST_F(StatisticsTest, CopiesPlayerExploredAndHistory)
{
    player.name = "Alaric";
    player.kind = PLAYER_LOCAL;
    player.colourScheme = 3;
    player.team = 2;
    player.harvested[0] = 11;
    player.harvested[1] = 12;
    player.harvested[2] = 13;
    for (int i = 0; i < COUNTER_COUNT; i++)
        player.gameCounters[i] = 100 + i;
    TheMap.width = 3;
    TheMap.height = 7;
    // Two explored blocks inside the 3 x 7 map, two corners outside it.
    player.explored[0 * MapCornerSize + 0] = 1;
    player.explored[2 * MapCornerSize + 6] = 255;
    player.explored[3 * MapCornerSize + 0] = 1;
    player.explored[0 * MapCornerSize + 7] = 1;
    player.MarkViewWritten();
    player.history = new TStatisticsSample[4]{{1, 2}, {3, 4}, {0, 0}, {9, 9}};
    // Only historyCount samples are copied, not the whole capacity of 4.
    player.historyCount = 3;
    player.historyCapacity = 4;

    CPlayerStatistics record;
    record.GetFrom(player);
    EXPECT_STREQ(record.name, "Alaric");
    EXPECT_EQ(record.kind, PLAYER_LOCAL);
    EXPECT_EQ(record.colourScheme, 3);
    EXPECT_EQ(record.team, 2);
    EXPECT_EQ(record.harvested[0], 11);
    EXPECT_EQ(record.harvested[2], 13);
    EXPECT_EQ(record.exploredPercent, 9); // 2 / 21 = 9.5 %
    for (int i = 0; i < COUNTER_COUNT; i++)
        EXPECT_EQ(record.counters[i], 100 + i);
    ASSERT_EQ(record.historyCount, 3u);
    // The record holds its own buffer rather than the player's pointer.
    ASSERT_NE(record.history, player.history);
    EXPECT_EQ(record.history[1].workers, 3);
    EXPECT_EQ(record.history[1].others, 4);

    // A second fill replaces the copy; a player without history leaves none.
    delete[] player.history;
    player.history = nullptr;
    player.historyCount = player.historyCapacity = 0;
    // A zero width must give an explored percent of 0 on the refill.
    TheMap.width = 0;
    record.GetFrom(player);
    EXPECT_EQ(record.history, nullptr);
    EXPECT_EQ(record.historyCount, 0u);
    EXPECT_EQ(record.exploredPercent, 0);
}

TEST(Statistics, GlobalRecordsStartAndEndEmpty)
{
    // The global records are expected empty before anything here writes to them.
    for (const CPlayerStatistics& record : PlayerStatistics)
    {
        EXPECT_STREQ(record.name, "");
        EXPECT_EQ(record.history, nullptr);
    }
    PlayerStatistics[3].name = "Cato";
    PlayerStatistics[3].history = new TStatisticsSample[2]();
    PlayerStatistics[3].historyCount = 2;
    // Each record must come back with an empty name, a null history and a zero count.
    FreePlayerStatistics();
    EXPECT_STREQ(PlayerStatistics[3].name, "");
    EXPECT_EQ(PlayerStatistics[3].history, nullptr);
    EXPECT_EQ(PlayerStatistics[3].historyCount, 0u);
}
} // namespace
