/*
 * Tests each player's technology state in Players against the prerequisite lists of TechnologyTree
 * and the rows of TechTreeItems. SetUp fills the prerequisite lists and builds the rows. It then
 * takes Players[2], switches all its technologies off and zeroes its building counts, so enable
 * and research effects start from nothing. TearDown nulls every player's row and building pointers
 * before deleting the rows. The helpers turn results into sets: Dependants computes on its own
 * which ids rest on a given id, while Enabled and Researched list ids by flag or by progress.
 */
#include "buildings/C_Building.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace test_C_Technology
{
// Independent closure over the prerequisite lists, as a fixed point.
std::set<int> Dependants(int id)
{
    std::set<int> out;
    bool grown = true;
    // Repeats full passes until one adds nothing. An id joins when its list names id or an id
    // already collected, so chains of any length are caught; the given id itself joins only if
    // some chain leads back to it.
    while (grown)
    {
        grown = false;
        for (int j = 0; j < TechnologyCount; j++)
        {
            if (out.count(j))
                continue;
            const auto& item = TechnologyTree.items[j];
            for (int k = 0; k < item.count; k++)
                if (item.ids[k] == id || out.count(item.ids[k]))
                {
                    out.insert(j);
                    grown = true;
                    break;
                }
        }
    }
    return out;
}

std::set<int> Enabled(const CPlayer& p)
{
    std::set<int> out;
    for (int i = 0; i < TechnologyCount; i++)
        if (p.technologies[i].enabled)
            out.insert(i);
    return out;
}

std::set<int> Researched(const CPlayer& p)
{
    std::set<int> out;
    // Researched means progress exactly 100.0.
    for (int i = 0; i < TechnologyCount; i++)
        if (p.technologies[i].progress == 100.0f)
            out.insert(i);
    return out;
}

class TechnologyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TechnologyTree.Init();
        TechTreeItems = new TTechTreeItem[TechTreeRowCount];
        BuildTechnologyTree();
        player = &Players[2];
        // BuildTechnologyTree leaves every technology enabled, as the reset test expects, so the
        // flags are cleared afterwards to make the closure checks visible.
        for (int i = 0; i < TechnologyCount; i++)
            player->technologies[i].enabled = 0;
        for (int& n : player->buildingsByType)
            n = 0;
    }
    void TearDown() override
    {
        // Every player is cleared, not only Players[2], since the build points every player's
        // technologies at the rows deleted next.
        for (CPlayer& p : Players)
            for (CTechnology& t : p.technologies)
            {
                t.row = nullptr;
                t.building = nullptr;
            }
        delete[] TechTreeItems;
        TechTreeItems = nullptr;
        TechnologyTree.Clear();
    }
    CPlayer* player = nullptr;
};
} // namespace test_C_Technology
using namespace test_C_Technology;

TEST_F(TechnologyTest, TreeCounts)
{
    int without = 0;
    for (int i = 0; i < TechnologyCount; i++)
        without += TechnologyTree.items[i].count == 0;
    // 18 ids have no prerequisites and id 43 has four; Clear empties the lists.
    EXPECT_EQ(without, 18);
    EXPECT_EQ(TechnologyTree.items[43].count, 4);
    EXPECT_TRUE(TechnologyTree.Requires(58, 31));
    TechnologyTree.Clear();
    EXPECT_EQ(TechnologyTree.items[43].count, 0);
}

TEST_F(TechnologyTest, ResetGivesRowsOwnerAndEnabled)
{
    // The type-table build resets all eight players.
    for (int p = 0; p < PlayerCount; p++)
    {
        EXPECT_EQ(Players[p].technologies[60].owner, p);
        // Technology 60 maps to row 99, that is 39 + 60.
        EXPECT_EQ(Players[p].technologies[60].row, &TechTreeItems[99]);
        EXPECT_EQ(Players[p].technologies[60].row->techId, 60);
    }
    EXPECT_EQ(Players[5].technologies[17].enabled, 1);
    // Resetting re-enables the ids that SetUp switched off and zeroes their progress.
    player->ResetTechnologies(2);
    for (int id = 0; id < TechnologyCount; id++)
    {
        const CTechnology& t = player->technologies[id];
        EXPECT_EQ(t.row, &TechTreeItems[39 + id]);
        EXPECT_EQ(t.owner, 2);
        EXPECT_EQ(t.id, id);
        EXPECT_EQ(t.enabled, 1);
        EXPECT_EQ(t.progress, 0.0f);
    }
}

TEST_F(TechnologyTest, EnableDisableAndGrantClosures)
{
    player->SetTechnologyEnabled(43, true);
    // Enabling 43 also enables every id it depends on, directly or through others.
    EXPECT_EQ(Enabled(*player), (std::set<int>{43, 42, 29, 8, 55, 54, 53}));

    for (int i = 0; i < TechnologyCount; i++)
        player->technologies[i].enabled = 1;
    player->SetTechnologyEnabled(8, false);
    std::set<int> off;
    for (int i = 0; i < TechnologyCount; i++)
        if (!player->technologies[i].enabled)
            off.insert(i);
    // Disabling 8 turns off exactly its dependants as found by the independent closure, while 8
    // itself stays enabled.
    EXPECT_EQ(off, Dependants(8));
    EXPECT_EQ(off.count(8), 0u);
    for (int id : {2, 4, 7, 12, 13, 29, 36, 43})
        EXPECT_EQ(off.count(id), 1u) << id;

    CUnit galley(0, 0, 2);
    galley.speed = 1.0f;
    player->GrantTechnology(2);
    // Granting 2 completes 2 and its prerequisites; the galley made here keeps speed 1.0.
    EXPECT_EQ(Researched(*player), (std::set<int>{2, 1, 8, 0, 53}));
    EXPECT_EQ(galley.speed, 1.0f);

    // Ids outside 0..60 are refused.
    player->SetTechnologyEnabled(61, true);
    player->SetTechnologyEnabled(-1, false);
    player->GrantTechnology(-1);
    player->GrantTechnology(61);
    player->ClearTechnologyProgress(61);
    player->ApplyTechnologyEffect(-5);
    EXPECT_EQ(Researched(*player), (std::set<int>{2, 1, 8, 0, 53}));
}

TEST_F(TechnologyTest, ResearchCompletesOnTheTwentiethCall)
{
    player->ResetTechnologies(2);
    player->buildingsByType[7] = 1;
    player->buildingsByType[11] = 1;
    // The twenty expected calls fit 0.5 × 10 = 5 points each, and 20 × 5 = 100. Casts 7 and 11 are
    // the buildings that id 0 needs, as in the table test below.
    CTechnology& t = player->technologies[0]; // rate 0.5
    ASSERT_EQ(t.row->rate, 0.5f);
    EXPECT_TRUE(player->IsTechnologyAvailable(0));
    CBuilding keep(0, 0, 2);
    t.StartResearch(&keep);
    EXPECT_FALSE(player->IsTechnologyAvailable(0)); // being researched
    int calls = 0;
    bool running = true;
    // The cap of 100 calls ends the loop if research never reports completion.
    while (running && calls < 100)
    {
        running = t.UpdateResearch(10);
        calls++;
    }
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(t.progress, 100.0f);
    // Finishing releases the building; further updates return false and leave progress at 100.
    EXPECT_EQ(t.building, nullptr);
    EXPECT_FALSE(t.UpdateResearch(10));
    EXPECT_EQ(t.progress, 100.0f);
    EXPECT_FALSE(player->IsTechnologyAvailable(0));
}

TEST_F(TechnologyTest, AvailabilityTable)
{
    player->ResetTechnologies(2);
    // Each case starts from zero counts and zero progress, so only the listed casts count as built
    // and only the listed ids as researched.
    auto setBuilt = [&](std::initializer_list<int> casts) {
        for (int& n : player->buildingsByType)
            n = 0;
        for (int c : casts)
            player->buildingsByType[c] = 1;
    };
    auto setResearched = [&](std::initializer_list<int> ids) {
        for (CTechnology& t : player->technologies)
            t.progress = 0.0f;
        for (int id : ids)
            player->technologies[id].progress = 100.0f;
    };
    struct Case
    {
        int id;
        std::initializer_list<int> built;
        std::initializer_list<int> researched;
        bool available;
    };
    // Rows for the same id differ in one list, so each false row marks a requirement; for id 8
    // that is casts 4 and 11 plus research of 53. Ids 61 and -1 are refused even with every listed
    // cast built.
    const Case cases[] = {
        {0, {7, 11}, {}, true},
        {0, {7}, {}, false},
        {8, {4, 11}, {53}, true},
        {8, {4, 11}, {}, false},
        {8, {11}, {53}, false},
        {13, {4}, {12, 8, 29}, true},
        {13, {4}, {12, 8}, false},
        {32, {13, 4}, {54}, true},
        {32, {13}, {54}, false},
        {34, {13, 4}, {8, 33}, true},
        {34, {13, 4}, {33}, false}, // the table needs 8 too
        {52, {15}, {51}, true},
        {52, {8}, {51}, false},
        {60, {3}, {8}, true},
        {60, {3}, {}, false},
        {61, {1, 2, 3, 4, 7, 8, 11, 13, 15}, {}, false},
        {-1, {1, 2, 3, 4, 7, 8, 11, 13, 15}, {}, false},
    };
    for (const Case& c : cases)
    {
        setBuilt(c.built);
        setResearched(c.researched);
        EXPECT_EQ(player->IsTechnologyAvailable(c.id), c.available) << c.id;
    }

    // Researched through the map's state but not enabled: never offered.
    setBuilt({7, 11});
    setResearched({0});
    player->technologies[0].enabled = 0;
    EXPECT_FALSE(player->IsTechnologyAvailable(0));
    setResearched({});
    EXPECT_FALSE(player->IsTechnologyAvailable(0));
    player->technologies[0].enabled = 1;
    EXPECT_TRUE(player->IsTechnologyAvailable(0));
}

TEST_F(TechnologyTest, ShipSpeedEffect)
{
    // The player's unit list is swapped for these three, so the effect sees only them, and
    // restored afterwards. Effect 33 raises types 11 and 7 by a factor of 1.1 and leaves type 2 as
    // it was.
    CUnit* units[3] = {player->CreateUnit(11), player->CreateUnit(7), player->CreateUnit(2)};
    for (CUnit* u : units)
        u->speed = 1.0f;
    CUnit** savedList = player->unitList;
    int savedCount = player->unitCount;
    player->unitList = units;
    player->unitCount = 3;
    player->ApplyTechnologyEffect(33);
    EXPECT_FLOAT_EQ(units[0]->speed, 1.1f);
    EXPECT_FLOAT_EQ(units[1]->speed, 1.1f);
    EXPECT_EQ(units[2]->speed, 1.0f);
    player->unitList = savedList;
    player->unitCount = savedCount;
    for (CUnit* u : units)
        delete u;
}
