/*
 * Tests what compiled commands and queries do to the game, using the ScriptTest world with
 * players, units, buildings and a call recorder. The world records each game call as one text line
 * in world.calls, and Count counts exact matches. Run wraps a body in a rule that ends with
 * #DISABLE, compiles it for a player and calls Update once, so the body runs a single time. The
 * cases cover argument bounds, arithmetic wrap, and how many calls each command makes.
 */
#include "tests/script/ScriptTestWorld.h"

#include <climits>

namespace
{
class CommandTest : public ScriptTest
{
  protected:
    // Compiles a one-rule script for player p and runs it once.
    void Run(const std::string& body, int p = 0)
    {
        // #DISABLE keeps the rule from running again on later updates.
        ASSERT_TRUE(Compile("#RULE {\r\n" + body + "\r\n#DISABLE }\r\n", p))
            << Players[p].script.resultText.c_str();
        Players[p].script.Update();
    }
    int Count(const std::string& call)
    {
        return static_cast<int>(std::count(world.calls.begin(), world.calls.end(), call));
    }
};

struct QueryCase
{
    const char* query;
    int expected;
};

TEST_F(CommandTest, QueriesBoundTheirArguments)
{
    CPlayer& me = Players[0];
    me.wood = 123;
    me.stone = 45;
    me.gold = 6;
    Players[1].wood = 77;
    me.buildingsByType[0] = 1;
    me.buildingsByType[3] = 2;
    me.buildingsByType[18] = 4;
    me.underConstructionByType[3] = 1;
    me.unitsByType[1] = 5;
    me.inTrainingByType[1] = 2;
    me.technologies[3].progress = 100.0f;
    me.technologies[4].progress = 99.99f;
    Players[2].kind = PLAYER_DEFEATED;
    me.computerAI.strategicNumbers[2] = 42;
    me.computerAI.strategicNumbers[37] = 9;
    // Of the three spec-7 units, the one with zero energy is dead and is not counted; likewise,
    // the building with zero health is not counted.
    Unit(0, 7);
    Unit(1, 7);
    Unit(2, 7)->energy = 0.0f;
    Building(1, 8, 5, 5);
    Building(2, 8, 9, 9)->health = 0.0f;
    // NUM_BUILDING_ALL sums the buildings by type (1 + 2 + 4 = 7), and the _BD form adds the one
    // under construction to give 8. NUM_UNIT_TR adds those in training (5 + 2). TIMEOUT_REMAIN
    // rounds milliseconds up to seconds, so 1500 gives 2. Out-of-range players, types and techs
    // give 0.
    const QueryCase cases[] = {
        {"?NUM_WOOD", 123},
        {"?NUM_STONE", 45},
        {"?NUM_GOLD", 6},
        {"?NUM_WOOD_PLAYER !1", 77},
        {"?NUM_WOOD_PLAYER !8", 0},
        {"?NUM_WOOD_PLAYER !-1", 0},
        {"?NUM_BUILDING_ALL", 7},
        {"?NUM_BUILDING_ALL_BD", 8},
        {"?NUM_BUILDING !3", 2},
        {"?NUM_BUILDING !0", 0},
        {"?NUM_BUILDING !19", 0},
        {"?NUM_BUILDING_BD !3", 3},
        {"?NUM_UNIT !1", 5},
        {"?NUM_UNIT !36", 0},
        {"?NUM_UNIT_TR !1", 7},
        {"?NUM_UNIT_ALL", 1},
        {"?NUM_BUILDING_PLAYER !0 !3", 2},
        {"?NUM_BUILDING_PLAYER !8 !3", 0},
        {"?NUM_UNIT_PLAYER !0 !0", 0},
        {"?NUM_SPEC_UNITS !7", 2},
        {"?NUM_SPEC_UNITS !6", 0},
        {"?NUM_SPEC_BUILDINGS !8", 1},
        {"?IS_PLAYER_DEFEATED !2", 1},
        {"?IS_PLAYER_DEFEATED !1", 0},
        {"?IS_PLAYER_DEFEATED !9", 0},
        {"?IS_TECH_RESEARCHED !3", 1},
        {"?IS_TECH_RESEARCHED !4", 0},
        {"?IS_TECH_RESEARCHED !61", 0},
        {"?GET_PLAYER_TYPE !2", PLAYER_DEFEATED},
        {"?GET_PLAYER_ID", 0},
        {"?RANDOM !3 !3", 3},
        {"?RANDOM !5 !1", 5},
        {"?TIMEOUT_REMAIN !1", 2},
        {"?TIMEOUT_REMAIN !2", 2},
        {"?TIMEOUT_REMAIN !3", 0},
        {"?TIMEOUT_REMAIN !4", 1},
        {"?SELECTION_COUNT", 0},
        {"?IS_UNIT_GARRISONED_BD !7", 0},
        {"%!2", 42},
        {"%!37", 9},
        {"%!38", 0},
        {"%!-1", 0},
        {"%$I", 42},
    };
    for (const QueryCase& c : cases)
    {
        // The query sits in an event fired by OnBattleVictory(1), so it runs at game time, after
        // the timers below are added.
        ASSERT_TRUE(Compile(std::string("#LET $I = !2\r\n#EVENT (~BATTLE_VICTORY !1) { #LET $R = ") +
                            c.query + " }\r\n"))
            << c.query;
        CScript& s = me.script;
        s.timers.Add({1, 1, 1500, 0});
        s.timers.Add({1, 2, 2000, 0});
        s.timers.Add({1, 3, 0, 0});
        s.OnBattleVictory(1);
        EXPECT_EQ(Id("R"), c.expected) << c.query;
    }
    // The full range stays in range.
    ASSERT_TRUE(Compile("#LET $R = ?RANDOM !-2147483648 !2147483647\r\n#LET $Q = ?RANDOM !-2 !2\r\n"));
    EXPECT_GE(Id("Q"), -2);
    EXPECT_LE(Id("Q"), 2);
}

TEST_F(CommandTest, StrategicNumbersAsDestinations)
{
    CComputerAI& ai = Players[0].computerAI;
    // Indexes 38 and -1 are out of range and are ignored, so every number except 3 and 5 keeps its
    // default.
    ASSERT_TRUE(Compile(
        "#LET $I = !5\r\n#LET %!3 = !11\r\n#LET %$I = !12\r\n#LET %!38 = !13\r\n#LET %!-1 = !14\r\n"));
    EXPECT_EQ(ai.strategicNumbers[3], 11);
    EXPECT_EQ(ai.strategicNumbers[5], 12);
    for (int i = 0; i < StrategicNumberCount; i++)
        if (i != 3 && i != 5) { EXPECT_EQ(ai.strategicNumbers[i], StrategicNumberDefaults[i]) << i; }
}

struct EvalCase
{
    const char* text;
    int expected;
};

TEST_F(CommandTest, EvalWrapsAndNeverFaults)
{
    // Arithmetic wraps in 32 bits; division truncates toward zero (-7 / 2 = -3, remainder -1);
    // division or remainder by zero gives 0; INT_MIN / -1 gives INT_MIN with remainder 0.
    const EvalCase cases[] = {
        {"!2147483647 + !1", INT_MIN},
        {"!-2147483648 - !1", INT_MAX},
        {"!-2147483648 / !-1", INT_MIN},
        {"!-2147483648 \\ !-1", 0},
        {"!-7 / !2", -3},
        {"!-7 \\ !2", -1},
        {"!5 / !0", 0},
        {"!5 \\ !0", 0},
        {"!65536 * !65536", 0},
        {"!6 * !7", 42},
        {"!6 - !7", -1},
    };
    for (const EvalCase& c : cases)
    {
        ASSERT_TRUE(Compile(std::string("#EVAL $R = ") + c.text + "\r\n")) << c.text;
        EXPECT_EQ(Id("R"), c.expected) << c.text;
    }
    ASSERT_TRUE(Compile("#LET $S = \"text\"\r\n"));
    EXPECT_STREQ(Players[0].script.GetString(Id("S")), "text");
}

TEST_F(CommandTest, TimersTagsSignsAndRegions)
{
    // Timers are kept in milliseconds: 0 seconds becomes 1000 and the largest count is capped at
    // 2147483000. Re-adding tag 1 replaces its row with kind 0. Deleting sign 4 removes both of
    // its rows, and deleting a missing id or tag does nothing. The region at x = 64 is not stored.
    Run("#TIMEOUT !5 !0\r\n#TIMEOUT !6 !2147483647\r\n#TIMEOUT !7 !3\r\n#DISABLE_TIMEOUT !7\r\n"
        "#ADD_SCREEN_TAG_COUNTER !1 !255 \"a %n\" !4\r\n#ADD_SCREEN_TAG !2 !0 \"b\"\r\n#ADD_SCREEN_TAG !1 !1 "
        "\"c %n\"\r\n"
        "#UPDATE_SCREEN_TAG_VALUE !2 !9\r\n#DELETE_SCREEN_TAG !3\r\n"
        "#ADD_MINIMAP_SIGN !4 !1 !1 !0\r\n#ADD_MINIMAP_SIGN !4 !2 !2 !0\r\n#ADD_MINIMAP_SIGN !5 !3 !3 !0\r\n"
        "#DELETE_MINIMAP_SIGN !4\r\n#DELETE_MINIMAP_SIGN !99\r\n"
        "#DEFINE_REGION_AT_POS !1 !64 !0\r\n#DEFINE_REGION_AT_POS !2 !3 !3\r\n#DEFINE_REGION_AT_POS !2 !4 "
        "!4");
    CScript& s = Players[0].script;
    ASSERT_EQ(s.timers.count, 3);
    EXPECT_EQ(s.timers[0].remaining, 1000);
    EXPECT_EQ(s.timers[1].remaining, 2147483000);
    EXPECT_EQ(s.timers[2].active, 0);
    EXPECT_EQ(s.timers[2].remaining, 3000);
    ASSERT_EQ(s.screenTags.count, 2);
    CStr text;
    s.GetScreenTagText(0, text);
    EXPECT_STREQ(text.c_str(), "c %n");
    EXPECT_EQ(s.screenTags[0].kind, 0u);
    EXPECT_EQ(s.screenTags[1].value, 9);
    ASSERT_EQ(s.minimapSigns.count, 1);
    EXPECT_EQ(s.minimapSigns[0].id, 5u);
    ASSERT_EQ(s.regions.count, 1);
    EXPECT_EQ(s.regions[0].value, 2);
    // A second TIMEOUT restarts the same row.
    Run("#TIMEOUT !5 !1\r\n#TIMEOUT !5 !4");
    EXPECT_EQ(Players[0].script.timers.count, 1);
    EXPECT_EQ(Players[0].script.timers[0].remaining, 4000);
}

TEST_F(CommandTest, ObjectsBySpecId)
{
    CUnit* a = Unit(0, 7, 10, 10);
    CUnit* b = Unit(1, 7, 20, 20);
    Unit(2, 8, 30, 30);
    Run("#UNIT_MOVE_TO !7 !3 !4\r\n#UNIT_MOVE_TO !7 !64 !4\r\n#UNIT_LOOK_AT_POS !8 !1 !2\r\n"
        "#SET_UNIT_ENERGY_PERCENT !8 !150\r\n#DISCOVER_UNIT !8 !40\r\n#DISCOVER_UNIT !8 "
        "!-2\r\n#DISCOVER_UNIT !8 !-1\r\n"
        "#CONVERT_UNIT !8 !8\r\n#CONVERT_UNIT !8 !-1\r\n#SET_VIEW_FOCUS_AT !-5 "
        "!99\r\n#SET_VIEW_FOCUS_AT_UNIT !8");
    // Both spec-7 units get the order to (3, 4), while the x = 64 order and the negative discover
    // and convert arguments issue nothing. Explore radii come out as 29 and 6, and the focus point
    // is clamped to (0, 63), for eight calls in all.
    EXPECT_EQ(Count("Order 7 -2 3 4"), 2);
    EXPECT_EQ(Count("Turn 8 1 2"), 1);
    EXPECT_EQ(Count("Explore 0 30 30 29"), 1);
    EXPECT_EQ(Count("Explore 0 30 30 6"), 1);
    EXPECT_EQ(Count("ConvertUnit 8 0"), 1);
    EXPECT_EQ(Count("Focus 0 63"), 1);
    EXPECT_EQ(Count("Focus 30 30"), 1);
    EXPECT_EQ(world.calls.size(), 8u);
    EXPECT_EQ(a->energy, 100.0f);

    world.calls.clear();
    // A negative energy percent kills each spec-7 unit, and damage of 150 percent kills the spec-8
    // unit.
    Run("#SET_UNIT_ENERGY_PERCENT !7 !-5\r\n#ADD_UNIT_DAMAGE !8 !150");
    EXPECT_EQ(Count("Kill 7"), 2);
    EXPECT_EQ(b->energy, 0.0f);
    EXPECT_EQ(units[2]->energy, 0.0f);
    // Dead units get no orders.
    world.calls.clear();
    Run("#UNIT_MOVE_TO !7 !3 !4");
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(CommandTest, Selection)
{
    for (int i = 0; i < 5; i++)
        Unit(0, 100 + i, i, 0);
    Unit(1, 100, 9, 9);
    // Adding the same spec twice does not duplicate a unit in the selection.
    Run("#ADD_TO_SELECTION !100\r\n#ADD_TO_SELECTION !100\r\n#ADD_TO_SELECTION_CAST !0 !3 !-1 !-1");
    CScript& s = Players[0].script;
    EXPECT_EQ(s.selection.count, 3);
    EXPECT_EQ(s.selection.perCast[0], 3);
    // The new cast replaces the earlier one, leaving specs 104 then 103; the move to x = -1 is not
    // ordered.
    Run("#ADD_TO_SELECTION_CAST !0 !2 !4 !0\r\n#SELECTION_MOVE_TO_POS !1 !1\r\n#SELECTION_MOVE_TO_POS !-1 "
        "!1");
    ASSERT_EQ(s.selection.count, 2);
    EXPECT_EQ(world.unitSpec[s.selection.entries[0]], 104);
    EXPECT_EQ(world.unitSpec[s.selection.entries[1]], 103);
    EXPECT_EQ(Count("Order 104 -2 1 1"), 1);
    // A deleted unit leaves every selection.
    CScript::OnUnitDeleted(s.selection.entries[0]);
    EXPECT_EQ(s.selection.count, 1);
    EXPECT_EQ(s.selection.perCast[0], 1);
}

TEST_F(CommandTest, PlayersMessagesAndVictory)
{
    for (int p = 1; p < PlayerCount; p++)
        ASSERT_TRUE(Compile("#EVENT (~MESSAGE_RECEIVED !0 !3) { #EVAL $N = $N + !1 }\r\n", p));
    Players[2].ally[0] = 1;
    const int wood = Players[0].wood;
    // Target -1 reaches every other player, and -3 reaches player 2 again as player 0's ally, so
    // player 2 counts 2; target 9 reaches no one. Declaring self an enemy is ignored. SEND_MESSAGE
    // with a number is dropped, leaving one recorded call.
    Run("#SEND_COMMAND_TO_PLAYER !-1 !3\r\n#SEND_COMMAND_TO_PLAYER !-3 !3\r\n#SEND_COMMAND_TO_PLAYER !9 "
        "!3\r\n"
        "#ADD_WOOD !5\r\n#CHANGE_TO_ENEMY !0\r\n#CHANGE_TO_ALLY !3\r\n#SEND_MESSAGE !255 "
        "!99\r\n#SEND_MESSAGE !255 \"hi\"");
    for (int p = 1; p < PlayerCount; p++)
        EXPECT_EQ(Id("N", p), p == 2 ? 2 : 1) << p;
    EXPECT_EQ(Players[0].wood, wood + 5);
    EXPECT_EQ(Players[0].harvested[0], 5);
    EXPECT_EQ(Players[0].ally[0], 1);
    // CHANGE_TO_ALLY sets the alliance in both directions.
    EXPECT_EQ(Players[0].ally[3], 1);
    EXPECT_EQ(Players[3].ally[0], 1);
    EXPECT_EQ(Count("Message 0000FF hi"), 1);
    EXPECT_EQ(world.calls.size(), 1u);

    Run("#VICTORY", 0);
    EXPECT_TRUE(world.Called("Victory 0 0"));
    // Plain #VICTORY leaves the caller local, while VICTORY_SILENT run by player 1 marks player 0
    // defeated.
    EXPECT_EQ(Players[0].kind, PLAYER_LOCAL);
    Run("#VICTORY_SILENT", 1);
    EXPECT_TRUE(world.Called("Victory 1 1"));
    EXPECT_EQ(Players[0].kind, PLAYER_DEFEATED);
}

TEST_F(CommandTest, DialogsTalkAndImages)
{
    // Two message dialogs share one form, which shows the last text.
    Run("#MESSAGE_DIALOG \"one\"\r\n#MESSAGE_DIALOG \"two\"\r\n#SHOW_OBJECTIVES_DIALOG");
    EXPECT_EQ(world.forms.size(), 1u);
    EXPECT_EQ(Count("Key 1977"), 1);
    EXPECT_EQ(world.dialogText, "two");
    world.objectives[1] = false;
    world.paused = false;
    world.calls.clear();
    Run("#SHOW_OBJECTIVES_DIALOG\r\n#ADD_OBJECTIVE !1 \"t\" \"d\"\r\n#ADD_OBJECTIVE_SILENT !2 \"t2\" \"d\"");
    EXPECT_EQ(world.forms.size(), 2u);
    EXPECT_EQ(Count("Key 19"), 1);
    EXPECT_EQ(Count("Objective 2 t2"), 1);
    EXPECT_EQ(world.calls.size(), 2u);

    world.calls.clear();
    world.paused = false;
    world.seconds = 12;
    Run("#PLAYER_TALK !1 !4 !-1 \"talk\" !0\r\n#RESOURCE_IMAGE !4 \"nope.tga\"\r\n#RESOURCE_IMAGE !5 "
        "\"../x.tga\"");
    EXPECT_TRUE(world.Called("Talk 200000 talk"));
    // The talk is recorded with the word1 field of the instruction's fourth operand.
    EXPECT_TRUE(world.Called("Record 12 -1 0 2097152 " +
                             std::to_string(Players[0].script.instructions[0].operands[3].word1)));
    EXPECT_TRUE(world.Called("Message FF0000 Cannot find resource image : \"nope.tga\""));
    EXPECT_TRUE(world.Called("Message FF0000 Cannot find resource image : \"../x.tga\""));
    // Images that cannot be found, including a path that leaves the folder, still get a row, with
    // no image in it.
    EXPECT_EQ(Players[0].script.images.count, 2);
    EXPECT_FALSE(Players[0].script.images[0].image);
}
} // namespace
