// Chat commands that act on the world: emptying a selected rock or gold mine, and the local
// player's battle plans deleted or their units selected.
#include "tests/support/TestFiles.h"
#include "tests/units/UnitWorld.h"

#include "buildings/C_Resource.h"
#include "engine/GlobalFunc_Screen.h"
#include "script/C_ComputerAI.h"
#include "ui/C_MENUMessage.h"

#include <string>

namespace test_C_MENUMessage_World
{
class ChatWorld : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Config.Logging = 0;
        saved = GlobalFunc::MeasureTextWidth;
        GlobalFunc::MeasureTextWidth = FixedWidth;
        Players[0].computerAI.Init(0);
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        GlobalFunc::MeasureTextWidth = saved;
        UnitWorld::TearDown();
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            chat.OnKey(static_cast<unsigned char>(c));
        chat.OnKey(13);
    }
    std::string LastLog() const
    {
        return MessageLog.count > 0 ? MessageLog.entries[MessageLog.count - 1].text : "";
    }
    CMENUMessage chat;
    int (*saved)(int, const char*) = nullptr;
};
} // namespace test_C_MENUMessage_World
using namespace test_C_MENUMessage_World;

TEST_F(ChatWorld, GatherersOfBarleyEmptiesRocksAndGoldMinesOnly)
{
    CBuilding* mine = Players[0].AddResource(4, 2, 2, 100, 0);
    CBuilding* tree = Players[0].AddResource(2, 20, 20, 100, 1);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(tree, nullptr);
    buildings.push_back(mine);
    buildings.push_back(tree);

    Selection.SelectBuilding(mine);
    Type("gatherers of barley");
    EXPECT_EQ(mine->GetResourceAmount(), 0);
    EXPECT_EQ(mine->GetResourceKind(), 1);
    EXPECT_EQ(mine->model, 231u);
    EXPECT_EQ(TheMap.Block(2, 2).building, mine); // a closed mine stays
    EXPECT_EQ(LastLog(), ""); // a command, never chatted

    // An emptied mine (kind 1) and a tree are left alone.
    Type("GATHERERS OF BARLEY");
    EXPECT_EQ(mine->GetResourceAmount(), 0);
    Selection.SelectBuilding(tree);
    Type("GATHERERS OF BARLEY");
    EXPECT_EQ(tree->GetResourceAmount(), 100);

    // The rock's last step destroys it: it leaves the map and the selection.
    CBuilding* rock = Players[0].AddResource(3, 10, 10, 0, 0);
    ASSERT_NE(rock, nullptr);
    Selection.SelectBuilding(rock);
    Type("GATHERERS OF BARLEY");
    EXPECT_EQ(TheMap.Block(10, 10).building, nullptr);
    EXPECT_EQ(Selection.building, nullptr);
}

TEST_F(ChatWorld, BattlePlanCommandsReachTheLocalComputerAI)
{
    CComputerAI& ai = Players[0].computerAI;
    CUnit* knight = Spawn(UNIT_KNIGHT, 0, 5, 5);
    CUnit* archer = Spawn(UNIT_ARCHER, 0, 7, 5);
    ai.battlePlans.Add(0, 5);
    CBattlePlan* second = ai.battlePlans.Add(0, 5);
    second->units[PLAN_INFANTRY].Add(knight);
    second->units[PLAN_ARCHER].Add(archer);

    Selection.AddUnit(archer, 0);
    Type("select units in battleplan 1");
    ASSERT_EQ(Selection.unitCount, 2);
    EXPECT_TRUE(Selection.Contains(knight));
    EXPECT_TRUE(Selection.Contains(archer));

    // Numbers outside the plans, or no number at all, select and delete nothing.
    struct Case
    {
        const char* line;
        int plansLeft;
    };
    const Case cases[] = {{"SELECT UNITS IN BATTLEPLAN 2", 2}, {"SELECT UNITS IN BATTLEPLAN x", 2},
                          {"DELETE BATTLEPLAN 5", 2},          {"DELETE BATTLEPLAN -1", 2},
                          {"DELETE BATTLEPLAN one", 2},        {"delete battleplan 0", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        MessageLog.Init();
        Type(c.line);
        EXPECT_EQ(ai.battlePlans.count, c.plansLeft);
        EXPECT_EQ(Selection.unitCount, 2);
        EXPECT_EQ(LastLog(), std::string(c.line).rfind("DELETE", 0) == 0 || c.line[0] == 'd'
                                 ? "-- Battleplan deleted --"
                                 : "");
    }
    // The plan left is the one holding both units.
    EXPECT_EQ(ai.battlePlans.plans[0], second);
    Type("DELETE BATTLEPLAN 0");
    EXPECT_EQ(ai.battlePlans.count, 0);
    Selection.Clear();
    Type("SELECT UNITS IN BATTLEPLAN 0");
    EXPECT_EQ(Selection.unitCount, 0);
}
