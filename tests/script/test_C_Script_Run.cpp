/*
 * Drives the script runner through ScriptTestWorld: each case compiles script text for a player,
 * then calls Update or an event hook directly and checks the recorded world calls, identifier
 * values read through Id, and script fields such as ruleCursor, aiMarkers, timers and owner. The
 * cases cover how a rule pass is split across ticks, how a held AI request is released after one
 * full pass, millisecond timers across pauses and a clock wrap, parameter matching for each event
 * kind, resets from inside a run, the nesting and instruction budgets, and #DISABLE after a nested
 * event.
 */
#include "tests/script/ScriptTestWorld.h"

namespace
{
class RunTest : public ScriptTest
{
  protected:
    // Counts only exact matches of the fixed prefix plus text in world.calls, so a rule that sent
    // its text twice counts 2 and a longer text that merely starts the same counts 0.
    int Messages(const std::string& text)
    {
        return static_cast<int>(std::count(world.calls.begin(), world.calls.end(), "Message 000000 " + text));
    }
};

TEST_F(RunTest, SlowRuleEndsThePassAndTheNextTickGoesOn)
{
    ASSERT_TRUE(Compile("#RULE { #SEND_MESSAGE !0 \"r0\" }\r\n#RULE { #SEND_MESSAGE !0 \"r1\" }\r\n"
                        "#RULE { #SEND_MESSAGE !0 \"r2\" }\r\n"));
    CScript& s = Players[0].script;
    // As the checks below show, this setting makes an Update stop after the first rule that sends
    // a message: r0 runs, r1 waits, and ruleCursor points at rule 1 for the next tick.
    world.advanceOnMessage = 6;
    s.Update();
    EXPECT_EQ(Messages("r0"), 1);
    EXPECT_EQ(Messages("r1"), 0);
    EXPECT_EQ(s.ruleCursor, 1);
    s.Update();
    EXPECT_EQ(Messages("r1"), 1);
    EXPECT_EQ(s.ruleCursor, 2);
    // Fast rules: at most one full pass per tick.
    world.advanceOnMessage = 0;
    // With the setting off, this Update starts at rule 2 and runs r2, r0 and r1, then stops with
    // the cursor back at 2, so the pass wraps past the end of the list and runs each rule once.
    s.Update();
    EXPECT_EQ(Messages("r2"), 1);
    EXPECT_EQ(Messages("r0"), 2);
    EXPECT_EQ(Messages("r1"), 2);
    EXPECT_EQ(s.ruleCursor, 2);

    // Paused: the cursor cycles, nothing runs.
    world.paused = true;
    world.calls.clear();
    // While paused the Update records no calls, and a cursor set to 1 comes back to 1, so the pass
    // still steps through all three rules.
    s.ruleCursor = 1;
    s.Update();
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(s.ruleCursor, 1);
}

TEST_F(RunTest, MarkersHoldTheRequestForOneFullPass)
{
    std::string text;
    for (int i = 0; i < 5; i++)
        text += "#RULE { #SEND_MESSAGE !0 \"r\" }\r\n";
    ASSERT_TRUE(Compile(text));
    CScript& s = Players[0].script;
    CComputerAI& ai = Players[0].computerAI;
    world.advanceOnMessage = 6; // one rule per tick
    // The pass starts at rule 2 with the train request raised; the first Update stores 2, the
    // index where the request was seen, in aiMarkers[1], and the flag stays raised while the
    // cursor moves through 3, 4, 0 and 1.
    s.ruleCursor = 2;
    ai.requestFlags[REQUEST_TRAIN] = 1; // the script's second marker
    s.Update();
    EXPECT_EQ(s.aiMarkers[1], 2);
    EXPECT_EQ(s.ruleCursor, 3);
    for (int cursor : {4, 0, 1})
    {
        s.Update();
        EXPECT_EQ(s.ruleCursor, cursor);
        EXPECT_EQ(ai.requestFlags[REQUEST_TRAIN], 1);
    }
    // The fifth Update runs rule 1 and brings the cursor back to 2, the index held in the marker,
    // so after exactly one full pass of five rules the marker returns to -1 and the train flag
    // drops to 0.
    s.Update();
    EXPECT_EQ(s.ruleCursor, 2);
    EXPECT_EQ(s.aiMarkers[1], -1);
    EXPECT_EQ(ai.requestFlags[REQUEST_TRAIN], 0);
    EXPECT_EQ(ai.requestFlags[REQUEST_BUILD], 0);
}

TEST_F(RunTest, TimersCountMillisecondsAndFireOnce)
{
    ASSERT_TRUE(Compile("#EVENT (~TR_TIMEOUT_TRIGGERED !9) { #EVAL $F = $F + !1 }\r\n"
                        "#EVENT (~TR_TIMEOUT_TRIGGERED !8) { #EVAL $G = $G + !1 }\r\n"));
    CScript& s = Players[0].script;
    s.timers.Add({1, 9, 1500, 0});
    s.timers.Add({1, 8, 1000, 0});
    struct Step
    {
        uint32_t clock;
        int f;
        int g;
    };
    // Each row is a clock value, then the F and G expected after the Update at that time. The
    // Update at 1000 sets the start: timer 8 (1000 ms) fires at 2000 but not at 1999, timer 9
    // (1500 ms) fires at 2500 but not at 2499, and neither fires again by 9000.
    const Step steps[] = {{1000, 0, 0}, {1999, 0, 0}, {2000, 0, 1}, {2499, 0, 1}, {2500, 1, 1}, {9000, 1, 1}};
    for (const Step& step : steps)
    {
        plat::SetTestClock(step.clock);
        s.Update();
        EXPECT_EQ(Id("F"), step.f) << step.clock;
        EXPECT_EQ(Id("G"), step.g) << step.clock;
    }
    EXPECT_EQ(s.timers[0].remaining, 0);
    EXPECT_EQ(s.timers[0].active, 1);

    // A pause restarts the clocks; the clock may wrap.
    s.timers[0] = {1, 9, 1000, 0};
    plat::SetTestClock(10000);
    s.Update();
    plat::SetTestClock(10250);
    s.Update();
    s.ResetTimerClocks();
    plat::SetTestClock(0xFFFFFFF0u);
    s.Update();
    plat::SetTestClock(0x10);
    s.Update();
    EXPECT_EQ(s.timers[0].remaining, 750 - 32);
    plat::SetTestClock(0x10 + 717);
    s.Update();
    EXPECT_EQ(Id("F"), 1);
    plat::SetTestClock(0x10 + 718);
    s.Update();
    EXPECT_EQ(Id("F"), 2);
}

TEST_F(RunTest, HandlersMayGrowOrEmptyTheTimerTable)
{
    std::string adds;
    for (int i = 0; i < 20; i++)
        adds += "#TIMEOUT !" + std::to_string(100 + i) + " !1\r\n";
    ASSERT_TRUE(Compile("#EVENT (~TR_TIMEOUT_TRIGGERED !1) {\r\n" + adds +
                        "}\r\n"
                        "#EVENT (~TR_TIMEOUT_TRIGGERED !2) { #SHUT_DOWN #LET $X = !1 }\r\n"));
    CScript& s = Players[0].script;
    s.timers.Add({1, 1, 10, 0});
    s.timers.Add({1, 2, 10, 0});
    s.Update();
    // Both 10 ms timers expire in the same walk of the table. The first handler adds 20 rows to
    // the table while it is being walked, and the second shuts the script down, leaving owner -1
    // and an empty table; the last Update then runs on the shut-down script.
    plat::SetTestClock(1010);
    s.Update();
    EXPECT_EQ(s.owner, -1);
    EXPECT_EQ(s.timers.count, 0);
    s.Update();
}

struct MatchCase
{
    const char* handler;
    int kind;
    int a, b, c;
    bool fires;
};

TEST_F(RunTest, EventsMatchTheirParameters)
{
    // Each pair of rows varies one parameter: the unit id, or the point against the circle or
    // rectangle. The distances fit an inclusive straight-line range: (3, 4) lies exactly 5 from
    // (0, 0) and counts as in range, while (4, 4) lies about 5.66 away and does not. Rectangle
    // edges count as inside, as (3, 1) shows, and the $V row matches through the identifier's
    // value 4.
    const MatchCase cases[] = {
        {"~TR_UNIT_IN_RANGE !5 !0 !0 !5", TR_UNIT_IN_RANGE, 5, 3, 4, true},
        {"~TR_UNIT_IN_RANGE !5 !0 !0 !5", TR_UNIT_IN_RANGE, 5, 4, 4, false},
        {"~TR_UNIT_IN_RANGE !5 !0 !0 !5", TR_UNIT_IN_RANGE, 6, 3, 4, false},
        {"~TR_UNIT_OUT_RANGE !5 !0 !0 !5", TR_UNIT_OUT_RANGE, 5, 4, 4, true},
        {"~TR_UNIT_OUT_RANGE !5 !0 !0 !5", TR_UNIT_OUT_RANGE, 5, 3, 4, false},
        {"~TR_UNIT_IN_RECTANGLE !5 !1 !1 !3 !3", TR_UNIT_IN_RECTANGLE, 5, 3, 1, true},
        {"~TR_UNIT_IN_RECTANGLE !5 !1 !1 !3 !3", TR_UNIT_IN_RECTANGLE, 5, 3, 4, false},
        {"~TR_UNIT_OUT_RECTANGLE !5 !1 !1 !3 !3", TR_UNIT_OUT_RECTANGLE, 5, 2, 9, true},
        {"~TR_UNIT_OUT_RECTANGLE !5 !1 !1 !3 !3", TR_UNIT_OUT_RECTANGLE, 5, 2, 2, false},
        {"~TR_BUILDING_IN_RANGE !3 !10 !10 !2", TR_BUILDING_IN_RANGE, 3, 12, 10, true},
        {"~MESSAGE_RECEIVED !2 !7", MESSAGE_RECEIVED, 2, 7, 0, true},
        {"~MESSAGE_RECEIVED !2 !7", MESSAGE_RECEIVED, 2, 8, 0, false},
        {"~MESSAGE_RECEIVED $V !7", MESSAGE_RECEIVED, 4, 7, 0, true},
        {"~TR_UNIT_DIED !0", TR_UNIT_DIED, 0, 0, 0, true},
        {"~BATTLE_DEFEAT !3", BATTLE_DEFEAT, 3, 0, 0, true},
    };
    for (const MatchCase& c : cases)
    {
        ASSERT_TRUE(Compile(std::string("#LET $V = !4\r\n#EVENT (") + c.handler + ") { #LET $F = !1 }\r\n"))
            << c.handler << Players[0].script.resultText.c_str();
        Players[0].script.FireValues(c.kind, c.a, c.b, c.c);
        EXPECT_EQ(Id("F") == 1, c.fires) << c.handler << " " << c.a << " " << c.b << " " << c.c;
    }

    // The hooks: moves raise four kinds, conversions 15 then 17 unless the special id is -1.
    ASSERT_TRUE(Compile("#LET $S = !0\r\n#EVENT (~TR_UNIT_IN_RANGE !5 !0 !0 !9) { #EVAL $M = $M + !1 }\r\n"
                        "#EVENT (~TR_UNIT_OUT_RECTANGLE !5 !0 !0 !1 !1) { #EVAL $M = $M + !10 }\r\n"
                        "#EVENT (~UNIT_CONVERTED !0) { #EVAL $C = $C + !1 }\r\n"
                        "#EVENT (~UNIT_CONVERTED_SPEC $S) { #EVAL $D = $D + !1 }\r\n"
                        "#EVENT (~TR_BUILDING_IN_REGION !3 !44) { #LET $R = !1 }\r\n"
                        "#EVENT (~TR_TIMEOUT_TRIGGERED !1) { }\r\n"));
    CScript& s = Players[0].script;
    // Unit 5 moving to (2, 2) fires both movement handlers: the point is within 9 of (0, 0),
    // adding 1, and outside the rectangle from (0, 0) to (1, 1), adding 10, so M is 11.
    s.OnUnitMoved(5, 2, 2);
    EXPECT_EQ(Id("M"), 11);
    // The unit's special id starts at -1, so a conversion raises only UNIT_CONVERTED; once the id
    // is 0, which matches $S, the special handler runs as well.
    CUnit* unit = Unit(1, -1);
    s.OnUnitConverted(unit);
    EXPECT_EQ(Id("C"), 1);
    EXPECT_EQ(Id("D"), 0);
    world.unitSpec[unit] = 0;
    s.OnUnitConverted(unit);
    EXPECT_EQ(Id("C"), 2);
    EXPECT_EQ(Id("D"), 1);
    // The region event fires only after the regions table maps the script's region 44 to map
    // region 12, the region the building reports.
    s.OnBuildingInRegion(3, 12);
    EXPECT_EQ(Id("R"), 0);
    s.regions.Add({44, 12});
    s.OnBuildingInRegion(3, 12);
    EXPECT_EQ(Id("R"), 1);
    // A kind with no handler list, and a handler with an empty body, must both return without
    // effect.
    s.OnTechnologyResearched(1); // no handler list
    s.FireValues(TR_TIMEOUT_TRIGGERED, 1, 0, 0);
}

TEST_F(RunTest, ResetsInsideRunsStopCleanly)
{
    // Each script resets itself in the middle of a run: in a rule, by resigning, inside an
    // executed process, and inside an event raised from a rule. The #LET after the reset must not
    // run, so the identifier table stays empty.
    const char* const scripts[] = {
        "#RULE { #SHUT_DOWN #LET $X = !1 }\r\n#RULE { #LET $Y = !1 }\r\n",
        "#RULE { #RESIGN \"gone\" #LET $X = !1 }\r\n",
        "#PROCESS @P { #SHUT_DOWN #LET $X = !1 }\r\n#RULE { #EXECUTE @P #LET $Y = !1 }\r\n",
        ("#EVENT (~MESSAGE_RECEIVED !0 !1) { #SHUT_DOWN #LET $X = !1 }\r\n#RULE { #SEND_COMMAND_TO_PLAYER !0 "
         "!1 #LET $Y = !1 }\r\n"),
    };
    for (const char* text : scripts)
    {
        ASSERT_TRUE(Compile(text)) << text;
        // Resigning defeats the player, so the kind is set back to local before every run.
        Players[0].kind = PLAYER_LOCAL;
        Players[0].script.Update();
        EXPECT_EQ(Players[0].script.owner, -1) << text;
        EXPECT_EQ(Players[0].script.identifiers.count, 0) << text;
    }
    // The last script shuts down rather than resigning and leaves the message text empty; the
    // resign script is then run alone to check that its text is kept and the player is defeated.
    EXPECT_STREQ(Players[0].script.messageText.c_str(), "");
    ASSERT_TRUE(Compile(scripts[1]));
    Players[0].kind = PLAYER_LOCAL;
    Players[0].script.Update();
    EXPECT_STREQ(Players[0].script.messageText.c_str(), "gone");
    EXPECT_EQ(Players[0].kind, PLAYER_DEFEATED);
}

TEST_F(RunTest, NestingAndInstructionBudgetsHold)
{
    // A handler that messages itself stops at the nesting limit.
    ASSERT_TRUE(
        Compile("#EVENT (~MESSAGE_RECEIVED !0 !1) { #EVAL $N = $N + !1 #SEND_COMMAND_TO_PLAYER !0 !1 }\r\n"));
    // Each handler run sends the message again and nests one level deeper, so N counts the levels
    // reached; the depth counter must be back at 0 once they unwind.
    Players[0].script.OnMessageReceived(0, 1);
    EXPECT_EQ(Id("N"), ScriptMaxEventDepth);
    EXPECT_EQ(ScriptEventNestingDepth(), 0);
    EXPECT_NE(Log().find("#DEBUG: Script event nesting too deep"), std::string::npos);

    // Two scripts pass one unit to and fro.
    CUnit* unit = Unit(1, 5);
    // Each conversion gives the unit special id 5 and hands it to the receiving player's script,
    // whose handler converts it back, so the two scripts nest into each other until the limit, and
    // the depth must still unwind to 0.
    world.onConvert = [&](CUnit* u, int to)
    {
        world.unitSpec[u] = 5;
        Players[to].script.OnUnitConverted(u);
    };
    ASSERT_TRUE(Compile("#EVENT (~UNIT_CONVERTED_SPEC !5) { #CONVERT_UNIT !5 !1 }\r\n", 0));
    ASSERT_TRUE(Compile("#EVENT (~UNIT_CONVERTED_SPEC !5) { #CONVERT_UNIT !5 !0 }\r\n", 1));
    Players[0].script.OnUnitConverted(unit);
    EXPECT_EQ(ScriptEventNestingDepth(), 0);
    world.onConvert = nullptr;

    // One outermost entry runs at most 65,536 instructions, nested events included.
    std::string first, second;
    for (int i = 0; i < 20000; i++)
        first += "#EVAL $A = $A + !1\r\n";
    for (int i = 0; i < 30000; i++)
        second += "#EVAL $A = $A + !1\r\n";
    ASSERT_TRUE(Compile(
        "#PROCESS @P {\r\n" + first + "#SEND_COMMAND_TO_PLAYER !0 !1 }\r\n#PROCESS @Q {\r\n" + second +
        "#SEND_COMMAND_TO_PLAYER !0 !1 }\r\n#EVENT (~MESSAGE_RECEIVED !0 !1) { #EXECUTE @Q }\r\n"
        "#RULE { #EXECUTE @P #LET $C = !1 }\r\n#RULE { #LET $B = !1 }\r\n"));
    Players[0].script.Update();
    EXPECT_EQ(Id("A"), ScriptMaxEntryRun - 5);
    EXPECT_EQ(Id("C"), 0);
    EXPECT_EQ(Id("B"), 1);
    EXPECT_NE(Log().find("#DEBUG: Script instruction limit reached"), std::string::npos);
}

TEST_F(RunTest, DisableAfterANestedEventInAProcessDoesNothing)
{
    ASSERT_TRUE(Compile("#EVENT (~MESSAGE_RECEIVED !0 !1) { #EVAL $H = $H + !1 }\r\n"
                        "#PROCESS @P { #SEND_COMMAND_TO_PLAYER !0 !1 #DISABLE }\r\n"
                        "#RULE { #EXECUTE @P }\r\n"
                        "#RULE { #DISABLE }\r\n"));
    CScript& s = Players[0].script;
    // Two Updates run rule 0 twice, each raising the handler once, so H is 2. The #DISABLE in @P
    // after the nested event disables neither rule 0 nor the handler, while rule 1 disables
    // itself, and bodyKind is back to 0 afterwards.
    s.Update();
    s.Update();
    EXPECT_EQ(Id("H"), 2);
    EXPECT_EQ(s.rules[0].enabled, 1);
    EXPECT_EQ(s.rules[1].enabled, 0);
    EXPECT_EQ(s.eventHandlers[MESSAGE_RECEIVED][0].enabled, 1);
    EXPECT_EQ(s.bodyKind, 0);
}
} // namespace
