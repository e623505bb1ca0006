/*
 * Checks the row table that BuildTechnologyTree writes into the global TechTreeItems array, with
 * names and messages looked up through TheLocalizer. The fixture clears the localizer, loads a few
 * keys straight into its pairs, allocates a fresh row array and saves Config.UnitHealthMultiply.
 * TearDown deletes the array, restores the setting and clears the localizer, so every test that
 * reads rows must call BuildTechnologyTree after SetUp. The tests pin row positions, costs, health
 * scaling by the switch, empty rows, and the researched message built by ReplaceFirstPercentS.
 */
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace test_C_TechTree
{
// Returns a malloc'd copy of s with its terminating zero, so the localizer holds its own strings
// rather than the literals passed in; blocks from malloc can only be released with free.
char* Dup(const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    std::memcpy(p, s, n);
    return p;
}

// Appends a key/text pair straight into the global localizer's arrays. When count has reached
// capacity it first grows them by 256 slots, since the write goes to pairs[count] with no other
// check.
void AddLocale(const char* key, const char* text)
{
    CLocalizer& loc = TheLocalizer;
    if (loc.count == loc.capacity)
        loc.Reserve(loc.capacity + 256);
    loc.pairs[loc.count].key = Dup(key);
    loc.pairs[loc.count].text = Dup(text);
    loc.count++;
}

class TechTreeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TheLocalizer.Clear();
        AddLocale("UN_WORKER", "Worker");
        AddLocale("UN_MSG_WORKER", "Worker ready");
        AddLocale("BD_KEEP", "Keep");
        AddLocale("BD_STRONGHOLD", "Stronghold");
        // Row 47 takes its name from this key, as the later checks expecting "Stronghold upgrade"
        // on row 47 show.
        AddLocale("TC_TRONGHOLD", "Stronghold upgrade");
        // Template for researched messages: only %s is replaced by the technology name, and %d and
        // %n stay as written.
        AddLocale("TC_TECHNOLOGY_RESEARCHED", "%d %n %s");
        TechTreeItems = new TTechTreeItem[TechTreeRowCount];
        saved = Config.UnitHealthMultiply;
    }
    void TearDown() override
    {
        delete[] TechTreeItems;
        TechTreeItems = nullptr;
        Config.UnitHealthMultiply = saved;
        TheLocalizer.Clear();
    }
    uint8_t saved = 0;
};
} // namespace test_C_TechTree
using namespace test_C_TechTree;

TEST(TechTreeRow, ConstructedAllZeroWithNoTechnology)
{
    TTechTreeItem row;
    EXPECT_EQ(row.name, nullptr);
    EXPECT_STREQ(row.message.c_str(), "");
    EXPECT_EQ(row.techId, -1);
    // The nine unsigned fields are summed, so a single comparison with zero fails if any of them
    // is nonzero.
    EXPECT_EQ(row.wood + row.gold + row.stone + row.hitPoints + row.unitCast + row.producerCast +
                  row.buildingCast + row.icon + row.attack,
              0u);
    EXPECT_EQ(row.rate, 0.0f);
}

TEST_F(TechTreeTest, RowsWithHealthSwitchOffOnAndFlipped)
{
    struct Case
    {
        uint8_t sw;
        uint32_t worker, hero;
    } cases[] = {{0, 30, 8000}, {1, 90, 24000}, {0, 30, 8000}};
    for (const Case& c : cases)
    {
        Config.UnitHealthMultiply = c.sw;
        BuildTechnologyTree();
        const TTechTreeItem* t = TechTreeItems;
        EXPECT_EQ(t[0].hitPoints, c.worker);
        EXPECT_STREQ(t[0].name, "Worker");
        EXPECT_STREQ(t[0].message.c_str(), "Worker ready");
        EXPECT_EQ(t[0].producerCast, 11u);
        EXPECT_EQ(t[0].unitCast, 1u);
        EXPECT_EQ(t[13].hitPoints, c.hero);
        // No localizer key was loaded for this name, and the row's message is the name wrapped as
        // "-- name created --".
        EXPECT_STREQ(t[13].name, "Tezko");
        EXPECT_STREQ(t[13].message.c_str(), "-- Tezko created --");
        EXPECT_STREQ(t[15].message.c_str(), "-- Varlock created --");
        EXPECT_EQ(t[13].factor[0], 0.0f);
        EXPECT_EQ(t[13].factor[2], 0.0f);
        EXPECT_EQ(t[3].factor[0], 0.0f); // tower archer
        EXPECT_EQ(t[25].hitPoints, 400u); // buildings never multiplied
        EXPECT_EQ(t[36].hitPoints, 1600u);
        // Rows 17, 19 and 20 stay as constructed: no name, no technology and zero counts.
        for (int r : {17, 19, 20})
        {
            EXPECT_EQ(t[r].name, nullptr);
            EXPECT_EQ(t[r].techId, -1);
            EXPECT_EQ(t[r].hitPoints + t[r].unitCast + t[r].buildingCast + t[r].wood, 0u);
            EXPECT_STREQ(t[r].message.c_str(), "");
        }
        // Row 47 is technology 8, since technology rows start at 39 (39 + 8 = 47).
        EXPECT_EQ(t[47].wood, 1000u);
        EXPECT_EQ(t[47].gold, 1000u);
        EXPECT_EQ(t[47].stone, 1500u);
        EXPECT_EQ(t[47].techId, 8);
        EXPECT_EQ(t[47].producerCast, 11u);
        EXPECT_EQ(t[47].hitPoints, 0u);
        EXPECT_STREQ(t[47].name, "Stronghold upgrade");
        for (int i = 0; i < TechTreeRowCount; i++)
            EXPECT_EQ(t[i].index, static_cast<uint32_t>(i));
    }
}

TEST_F(TechTreeTest, ColumnsAndLookups)
{
    Config.UnitHealthMultiply = 0;
    BuildTechnologyTree();
    const TTechTreeItem* t = TechTreeItems;
    // Alchemy: wood 400, gold 500, stone 600 in words 2, 3, 4.
    EXPECT_EQ(t[37].wood, 400u);
    EXPECT_EQ(t[37].gold, 500u);
    EXPECT_EQ(t[37].stone, 600u);
    EXPECT_EQ(t[37].buildingCast, 3u);
    EXPECT_EQ(t[37].techId, -1);

    // A scan by building cast 11 meets the keep first.
    int found = -1;
    // The scan stops on the first match because found < 0 is part of the loop condition, so later
    // rows with cast 11 cannot overwrite it.
    for (int i = 0; i < TechTreeRowCount && found < 0; i++)
        if (t[i].buildingCast == 11)
            found = i;
    EXPECT_EQ(found, 35);
    EXPECT_STREQ(t[found].name, "Keep");

    // Technology rows: row = 39 + id, all ids present once.
    for (int id = 0; id <= 60; id++)
        EXPECT_EQ(t[39 + id].techId, id);
    // No filled unit row has cast 0, so a lookup by cast never lands on 17, 19, 20.
    for (int i = 0; i < FirstBuildingRow; i++)
    {
        if (t[i].name)
        {
            EXPECT_NE(t[i].unitCast, 0u) << i;
        }
    }
    EXPECT_EQ(t[21].unitCast, 35u);
    EXPECT_FLOAT_EQ(t[8].factor[0], 1.6f);
}

TEST_F(TechTreeTest, ResearchedMessageReplacesOnlyPercentS)
{
    BuildTechnologyTree();
    EXPECT_STREQ(TechTreeItems[47].message.c_str(), "%d %n Stronghold upgrade");
    // Missing name keys read "*error*".
    EXPECT_STREQ(TechTreeItems[39].message.c_str(), "%d %n *error*");
    // Only the first %s is replaced. A string without %s comes back unchanged, and an empty name
    // simply removes the %s.
    EXPECT_STREQ(ReplaceFirstPercentS("a %s b %s", "X").c_str(), "a X b %s");
    EXPECT_STREQ(ReplaceFirstPercentS("none", "X").c_str(), "none");
    EXPECT_STREQ(ReplaceFirstPercentS("%s", "").c_str(), "");
}

TEST_F(TechTreeTest, SettersLeaveOtherWords)
{
    TTechTreeItem row;
    row.message = "kept";
    SetBuildingTypeRow(&row, "B", 1.0f, 1, 2, 3, 77, 0.5f, 0.25f, 1.0f, 9, 10);
    EXPECT_STREQ(row.message.c_str(), "kept");
    Config.UnitHealthMultiply = 1;
    // With the switch on, the building setter keeps 400 as given, while the unit setter below
    // triples 30 to 90.
    SetBuildingTypeRow(&row, "B", 1.0f, 1, 2, 3, 400, 0.5f, 0.25f, 1.0f, 9, 10);
    EXPECT_EQ(row.hitPoints, 400u);
    SetUnitTypeRow(&row, "U", 0.5f, 1, 2, 3, 30, 4, 5, 6, 1.0f, 2.0f, 3.0f, 7, 8, 9, "m");
    EXPECT_EQ(row.hitPoints, 90u);
    EXPECT_EQ(row.factor[1], 2.0f);
    EXPECT_EQ(row.buildingCast, 9u);
}
