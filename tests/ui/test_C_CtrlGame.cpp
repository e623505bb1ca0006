// The in-game controller with its timers driven by hand: world update, commands, end of game,
// autosave, pause and mouse input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlCutscene.h"
#include "tests/support/CampaignFixture.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/C_CtrlSummary.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"
#include "engine/C_MemoryBlock.h"
#include "script/C_Script.h"
#include "script/C_Script_World.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "ui/F_EndGame.h"
#include "ui/F_GameMenu.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_Player_Statistics.h"
#include "buildings/C_Building.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"

namespace test_C_CtrlGame
{
// Records the world update's calls; units and buildings are told apart by their address.
struct FakeWorld : CWorldUpdateServices
{
    // Each call appends a token and a space: "u" for a unit update, "b" for a building's
    // animation, "p" for production, each followed by the steps it was given.
    std::string calls;
    CUnit* leaver = nullptr;          // leaves its list in its update
    std::vector<CBuilding*> wrecked;  // hit points 0
    CPlayer* owner = nullptr;
    // Counts ScheduleUnitActions calls, which also happen in an update that has no world step.
    int schedules = 0;

    // Only the address's low byte, in decimal, names an object: 0x1B0 prints as 176 and 0x111 as
    // 17.
    static std::string Name(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p) & 0xFF); }
    int UnitAnimFrame(CUnit*) override { return 0; }
    int UnitAnimation(CUnit*) override { return 0; }
    float UnitHitPoints(CUnit*) override { return 1.0f; }
    bool UpdateUnit(CUnit* unit, int steps) override
    {
        calls += "u" + Name(unit) + "/" + std::to_string(steps) + " ";
        // Every unit but the leaver stays in its list and is reported as still present.
        if (unit != leaver)
            return true;
        // As the player's list does: a gap behind the walk's cursor takes the last visited unit.
        int slot = 0;
        while (owner->unitList[slot] != unit)
            ++slot;
        const int last = --owner->unitCount;
        // A gap before the cursor is first moved to the last visited slot: the cursor steps back
        // and that slot's unit fills the gap. Then the last unit fills the gap, so it lands where
        // the walk has yet to go. With three units, the leaver in slot 0 and the cursor at 1, the
        // cursor becomes 0 and unit 3 moves into slot 0, which the walk visits next.
        if (slot < owner->updateCursor && owner->updateCursor > 0)
        {
            const int visited = --owner->updateCursor;
            owner->unitList[slot] = owner->unitList[visited];
            slot = visited;
        }
        owner->unitList[slot] = owner->unitList[last];
        // false tells the walk that this unit has left its list.
        return false;
    }
    float BuildingHitPoints(CBuilding* b) override
    {
        // A building on the wrecked list reports 0 hit points and every other one 1.
        for (CBuilding* w : wrecked)
            if (w == b)
                return 0.0f;
        return 1.0f;
    }
    void UpdateProduction(CBuilding*, int steps) override { calls += "p" + std::to_string(steps) + " "; }
    bool AnimateBuilding(CBuilding* b, int steps) override
    {
        calls += "b" + Name(b) + "/" + std::to_string(steps) + " ";
        return true;
    }
    void ScheduleUnitActions(uint32_t) override { ++schedules; }
    void UpdateComputerAI(int) override { ++aiCalls; }
    void UpdateScript(int) override { ++scriptCalls; }
    int aiCalls = 0;
    int scriptCalls = 0;
};

// Counts the map's selection calls: a rectangle clears the selection, a click is a left click.
struct FakeView : CMapViewServices
{
    int clears = 0;
    int clicks = 0;
    bool panelBelow = false; // y >= 600 is the panel
    void ClearSelection() override { ++clears; }
    void OnLeftClick() override { ++clicks; }
    // Only with panelBelow set do rows 600 and below count as the game panel.
    bool IsPointOverGamePanel(int, int y) override { return panelBelow && y >= 600; }
};

struct CtrlGameTest : ::testing::Test
{
    FakeWorld world;
    FakeView view;
    CMapViewServices* savedView = nullptr;
    CWorldUpdateServices* saved = nullptr;
    // The game's own services are kept and the fakes put in their place; TearDown restores them.
    // The test clock starts at 1,000,000 ms, the controller is marked initialized so its input
    // handlers run, and every step counter the timers raise starts at 0.
    void SetUp() override
    {
        saved = WorldUpdateServices;
        WorldUpdateServices = &world;
        savedView = MapViewServices;
        MapViewServices = &view;
        plat::SetTestClock(1000000);
        CtrlGame.initialized = true;
        CtrlGame.paused = false;
        CtrlGame.formCount = 0;
        CtrlGame.pendingGameCommand = 0;
        CtrlGame.worldSteps = 0;
        CtrlGame.productionSteps = 0;
        CtrlGame.cameraSteps = 0;
        CtrlGame.shownChatWindow = nullptr;
        CtrlGame.gameOverHandled = false;
        TheMission = CMissionDefaults();
        // Only player 0, the local player, takes part unless a test sets other kinds.
        for (int p = 0; p < PlayerCount; ++p)
            Players[p].kind = PLAYER_DISABLED;
        LocalPlayerIndex = 0;
        Players[0].kind = PLAYER_LOCAL;
        MessageLog.Init();
    }
    void TearDown() override
    {
        WorldUpdateServices = saved;
        MapViewServices = savedView;
        plat::ClearTestClock();
        CtrlGame.initialized = false;
        CtrlGame.formCount = 0;
        MessageLog.Free();
        // Kinds, castle counts and compiled flags are cleared so a test's end-of-game state does
        // not reach the next one.
        for (int p = 0; p < PlayerCount; ++p)
        {
            Players[p].kind = PLAYER_DISABLED;
            Players[p].buildingsByType[1] = 0;
            Players[p].script.compiled = 0;
        }
    }
    static CMission CMissionDefaults()
    {
        CMission m;
        return m;
    }
    // Expires the timer by hand as many times as asked, so no real time has to pass.
    void Expire(int timer, int times)
    {
        for (int i = 0; i < times; ++i)
            CtrlGame.OnTimer(timer);
    }
};
} // namespace test_C_CtrlGame
using namespace test_C_CtrlGame;

TEST_F(CtrlGameTest, ProductionWaitsForEightWorldSteps)
{
    // A made-up address is enough, since the fake services only print it and never touch the
    // object.
    CBuilding* buildings[1] = {reinterpret_cast<CBuilding*>(0x1B0)};
    CPlayer& p = Players[1];
    p.buildingList = buildings;
    p.buildingCount = 1;
    // Seven world steps reach the building's animation at once, but production is not yet called.
    Expire(0, 7);
    CtrlGame.UpdateUnitsAndBuildings(true);
    EXPECT_EQ(world.calls, "b176/7 ");
    world.calls.clear();
    // At the eighth step production gets all eight steps and the animation only the one new step.
    Expire(0, 1);
    CtrlGame.UpdateUnitsAndBuildings(true);
    EXPECT_EQ(world.calls, "p8 b176/1 ");
    world.calls.clear();
    world.schedules = 0;
    CtrlGame.UpdateUnitsAndBuildings(true); // no step: no object update, but the action budget
    EXPECT_EQ(world.calls, "");
    EXPECT_EQ(world.schedules, 1);
    p.buildingList = nullptr;
    p.buildingCount = 0;
}

// Drivers without the controller (headless games, benchmarks) run the steps its timers would hand
// over, one a frame.
TEST_F(CtrlGameTest, ScheduledStepsAreTheTimersSteps)
{
    CBuilding* buildings[1] = {reinterpret_cast<CBuilding*>(0x1B0)};
    CPlayer& p = Players[1];
    p.buildingList = buildings;
    p.buildingCount = 1;
    CtrlGame.aiSteps = 0;
    CtrlGame.scriptDue = false;
    CtrlGame.gameSeconds = 0;
    int seconds = 0;
    // tick counts timer ticks; a world step falls on each multiple of timer 0's period, and the
    // loop stops after 130 of them. Timers 0, 6, 8 and 10 fire at their own periods ahead of each
    // step, as the running game's timers would.
    for (uint32_t tick = 1, n = 0; n < 130; ++tick)
    {
        for (int t : {0, 6, 8, 10})
            if (tick % GameTimerPeriod(t) == 0)
                CtrlGame.OnTimer(t);
        if (tick % GameTimerPeriod(0) != 0)
            continue;
        ++n;
        world.calls.clear();
        world.aiCalls = world.scriptCalls = 0;
        CtrlGame.UpdateUnitsAndBuildings(false);
        const TWorldStep step = ScheduledWorldStep(n);
        SCOPED_TRACE(n);
        // Each step must match what ScheduledWorldStep(n) says: production only when it is due,
        // and one AI call and one script call for every player when those are due.
        EXPECT_EQ(world.calls, step.production ? "p8 b176/1 " : "b176/1 ");
        EXPECT_EQ(world.aiCalls, step.aiStep ? PlayerCount : 0);
        EXPECT_EQ(world.scriptCalls, step.scriptTick ? PlayerCount : 0);
        // gameSeconds must follow the running count of the steps GameSecondAtStep marks.
        seconds += GameSecondAtStep(n) ? 1 : 0;
        EXPECT_EQ(CtrlGame.gameSeconds.load(), seconds);
    }
    p.buildingList = nullptr;
    p.buildingCount = 0;
}

TEST_F(CtrlGameTest, LeavingUnitAndWreckedBuildingLeaveEveryOtherObjectUpdatedOnce)
{
    // The low bytes 1, 2, 3 of the units and 17, 18, 19 of the buildings are the names in the
    // expected string.
    CUnit* units[3] = {reinterpret_cast<CUnit*>(0x101), reinterpret_cast<CUnit*>(0x102), reinterpret_cast<CUnit*>(0x103)};
    CBuilding* buildings[3] = {reinterpret_cast<CBuilding*>(0x111), reinterpret_cast<CBuilding*>(0x112),
                               reinterpret_cast<CBuilding*>(0x113)};
    CPlayer& p = Players[2];
    p.unitList = units;
    p.unitCount = 3;
    p.buildingList = buildings;
    p.buildingCount = 3;
    world.owner = &p;
    world.leaver = units[0];
    world.wrecked = {buildings[0]};
    Expire(0, 1);
    CtrlGame.UpdateUnitsAndBuildings(true);
    // Unit 1 leaves, 3 moves into its place and is visited at the same index; building 1 is
    // dropped and 3 takes its place.
    EXPECT_EQ(world.calls, "u1/1 u3/1 u2/1 b19/1 b18/1 ");
    // Both lists are shorter by one after a single step: the leaver and the wrecked building are
    // gone.
    EXPECT_EQ(p.unitCount, 2);
    EXPECT_EQ(p.buildingCount, 2);
    p.unitList = nullptr;
    p.unitCount = 0;
    p.buildingList = nullptr;
    p.buildingCount = 0;
}

TEST_F(CtrlGameTest, DefaultServicesDriveTheRealObjects)
{
    // Back to the game's own services, which call the objects' virtual methods themselves.
    WorldUpdateServices = saved; // the game's own
    struct CountingUnit : CUnit
    {
        CountingUnit() : CUnit(3, 3, 1) {}
        // Adds up the steps the real update passes, so two expired world steps must total 2.
        bool AnimateFrame(int steps) override
        {
            frames += steps;
            return true;
        }
        int frames = 0;
    } unit;
    struct CountingBuilding : CBuilding
    {
        CountingBuilding() : CBuilding(6, 6, 1) {}
        bool Animate(int ticks) override
        {
            animated += ticks;
            return true;
        }
        int animated = 0;
    } building;
    CUnit* units[1] = {&unit};
    CBuilding* buildings[1] = {&building};
    CPlayer& p = Players[1];
    p.unitList = units;
    p.unitCount = 1;
    p.buildingList = buildings;
    p.buildingCount = 1;
    Expire(0, 2);
    CtrlGame.UpdateUnitsAndBuildings(true);
    EXPECT_EQ(unit.frames, 2);
    EXPECT_EQ(building.animated, 2);
    // The walk leaves the cursor at -1 once it is over.
    EXPECT_EQ(p.updateCursor, -1);
    p.unitList = nullptr;
    p.unitCount = 0;
    p.buildingList = nullptr;
    p.buildingCount = 0;

    // Pausing restarts the count of every script timer.
    TScriptTimer timer = {1, 4, 5000, 1234};
    Players[1].script.timers.Add(timer);
    // 19 pauses the game; the second 19 resumes it, and StopTimers then stops the timers the
    // resume started.
    CtrlGame.OnKeyDown(19);
    EXPECT_EQ(Players[1].script.timers[0].lastTick, 0u);
    CtrlGame.OnKeyDown(19);
    CtrlGame.StopTimers();
    Players[1].script.timers.Clear();
}

TEST_F(CtrlGameTest, ScrollKeysAndScreenEdges)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        int x, y;
        bool paused, chat, held, edges;
        int sx, sy;
    };
    // sx and sy are -1, 0 or 1. Right and down win over left and up when both are held. A pause or
    // an open chat window blocks the keys but not the edges. x or y 4 is at the left or top edge
    // while 5 and 762 are not, and 1019 and 763 are at the right and bottom. A held left button or
    // MouseScrolling off turns the edges off and leaves only the keys.
    const Case cases[] = {
        {"nothing", {}, 500, 300, false, false, false, true, 0, 0},
        {"right beats left, down beats up", {37, 39, 38, 40}, 500, 300, false, false, false, true, 1, 1},
        {"left and up", {37, 38}, 500, 300, false, false, false, true, -1, -1},
        {"paused: keys ignored", {39}, 500, 300, true, false, false, true, 0, 0},
        {"chat window: keys ignored", {39}, 500, 300, false, true, false, true, 0, 0},
        {"edge overrides the key", {39, 40}, 4, 4, false, false, false, true, -1, -1},
        {"right and bottom edges", {}, 1019, 763, false, false, false, true, 1, 1},
        {"inside the edges", {}, 5, 762, false, false, false, true, 0, 0},
        {"edges while paused", {}, 1019, 300, true, false, false, true, 1, 0},
        {"a drag keeps the edges off", {}, 1019, 763, false, false, true, true, 0, 0},
        {"mouse scrolling off", {37}, 1019, 763, false, false, false, false, -1, 0},
    };
    const uint8_t savedScrolling = Config.MouseScrolling;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(TheGame.keyStates), std::end(TheGame.keyStates), 0);
        for (int k : c.keys)
            TheGame.keyStates[k] = 1;
        CtrlGame.mouseX = c.x;
        CtrlGame.mouseY = c.y;
        CtrlGame.paused = c.paused;
        CtrlGame.shownChatWindow = c.chat ? &CtrlGame.chatWindow : nullptr;
        CtrlGame.leftButtonHeld = c.held;
        Config.MouseScrolling = c.edges;
        // Starting both at 7 shows that ReadScrollInput writes both outputs even when there is
        // nothing to scroll.
        int sx = 7, sy = 7;
        CtrlGame.ReadScrollInput(&sx, &sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
    // Key states, the held button and the config are put back for later tests.
    std::fill(std::begin(TheGame.keyStates), std::end(TheGame.keyStates), 0);
    CtrlGame.leftButtonHeld = false;
    Config.MouseScrolling = savedScrolling;
}

TEST_F(CtrlGameTest, GameCommandsChooseTheNextController)
{
    CCampaignFixture campaign;
    // Row 1 asks for the summary, row 2 turns the summary off so the briefing follows, and row 3
    // plays outro cutscene 4.
    const int summaryRow = 1, briefingRow = 2, outroRow = 3, none = -1;
    campaign.AddRow(summaryRow);
    campaign.AddRow(briefingRow).summary = false;
    campaign.AddRow(outroRow).outroCutscene = 4;
    struct Case
    {
        int command;
        int record;
        CCtrlBase* next;
        int missionResult;
        bool defeated;
    };
    // Command 5 wins with missionResult 1 and summary result 0; the next controller follows the
    // row: the summary, the briefing, or the outro cutscene and then the summary. Commands 3 and 6
    // defeat the local player with summary result 1, and 6 also sets missionResult 2. Command 4
    // goes to the main menu, 0, 2 and 9 stay in the game, and 12 returns null.
    const Case cases[] = {
        {0, none, &CtrlGame, 0, false},       {2, none, &CtrlGame, 0, false},
        {3, none, &CtrlSummary, 0, true},     {4, none, &CtrlMainMenu, 0, false},
        {5, none, &CtrlSummary, 1, false},    {5, summaryRow, &CtrlSummary, 1, false},
        {5, briefingRow, &CtrlBriefing, 1, false}, {5, outroRow, &CtrlCutscene, 1, false},
        {6, none, &CtrlSummary, 2, true},     {6, briefingRow, &CtrlBriefing, 2, true},
        {9, none, &CtrlGame, 0, false},       {12, none, nullptr, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        campaign.Select(c.record);
        // Everything a command can change is reset per case, so each case sees only what its own
        // command does.
        CtrlCutscene.cutsceneId = -1;
        CtrlCutscene.nextController = nullptr;
        TheMission.missionResult = 0;
        Players[0].kind = PLAYER_LOCAL;
        // Timer 6 is started every time so case 9 can show that it stops it.
        TheGame.timers[6].Start();
        CtrlSummary.result = -9;
        CtrlGame.pendingGameCommand = c.command;
        EXPECT_EQ(CtrlGame.RunGameCommand(), c.next);
        // The summary's result: 0 won, 1 surrendered or lost.
        EXPECT_EQ(CtrlSummary.result, c.command == 5 ? 0 : (c.command == 3 || c.command == 6) ? 1 : -9);
        EXPECT_EQ(TheMission.missionResult, c.missionResult);
        EXPECT_EQ(Players[0].kind == PLAYER_DEFEATED, c.defeated);
        // The outro plays, then the summary the row asks for.
        if (c.next == &CtrlCutscene)
        {
            EXPECT_EQ(CtrlCutscene.cutsceneId, 4);
            EXPECT_EQ(CtrlCutscene.nextController, &CtrlSummary);
        }
        if (c.command == 9)
        {
            EXPECT_FALSE(TheGame.timers[6].Enabled.load());
            EXPECT_EQ(CtrlGame.pendingGameCommand, 0);
        }
    }
}

TEST_F(CtrlGameTest, PauseKeyRestartAndInvalidCommands)
{
    const std::string folder = MakeTempFolder("commands");
    Config.Logging = 1;
    TheLog.Create((folder + "/game.log").c_str());
    // 1 does nothing; 7 toggles the pause and clears the command.
    CtrlGame.pendingGameCommand = 1;
    EXPECT_EQ(CtrlGame.RunGameCommand(), &CtrlGame);
    // Command 1 is left pending.
    EXPECT_EQ(CtrlGame.pendingGameCommand, 1);
    CtrlGame.paused = true;
    CtrlGame.pendingGameCommand = GAMECOMMAND_PAUSEKEY;
    EXPECT_EQ(CtrlGame.RunGameCommand(), &CtrlGame);
    EXPECT_FALSE(CtrlGame.paused);
    EXPECT_EQ(CtrlGame.pendingGameCommand, 0);
    // A won mission whose record starts another at once restarts this controller with it.
    {
    CCampaignFixture campaign;
    campaign.AddRow(3).autoStart = 7;
    campaign.Select(3);
    TheMission.startMode = 4; // loads nothing
    CtrlGame.pendingGameCommand = GAMECOMMAND_MISSIONWON;
    EXPECT_EQ(CtrlGame.RunGameCommand(), &CtrlGame);
    EXPECT_EQ(TheMission.missionId, 7);
    EXPECT_EQ(TheMission.missionResult, 1);
    EXPECT_EQ(CtrlGame.pendingGameCommand, 0);
    EXPECT_TRUE(CtrlGame.initialized);
    CtrlGame.Shutdown();
    }
    // An unknown command ends the program with a log line.
    CtrlGame.pendingGameCommand = 12;
    EXPECT_EQ(CtrlGame.RunGameCommand(), nullptr);
    // Logging is turned off before the log is read back.
    Config.Logging = 0;
    EXPECT_NE(ReadText(folder + "/game.log").find("#DEBUG: Invalid game command"), std::string::npos);
}

TEST_F(CtrlGameTest, SaveAndLoadCommandsReportFailureInRedAndResume)
{
    // Both commands fail here: each logs exactly one red message, unpauses the game and clears the
    // command.
    for (int command : {10, 11})
    {
        MessageLog.Init();
        CtrlGame.paused = true;
        CtrlGame.pendingGameCommand = command;
        EXPECT_EQ(CtrlGame.RunGameCommand(), &CtrlGame);
        ASSERT_EQ(MessageLog.count, 1);
        EXPECT_EQ(MessageLog.entries[0].colour, 0xFF0000u);
        EXPECT_FALSE(CtrlGame.paused);
        EXPECT_EQ(CtrlGame.pendingGameCommand, 0);
    }
}

TEST_F(CtrlGameTest, EndOfGameTable)
{
    struct Case
    {
        const char* name;
        int kinds[3]; // players 0 (local), 1, 2
        bool ally1;
        int objectives;
        bool compiled;
        bool paused;
        bool holds; // the local player has a castle
        int command;
        bool form;
        int scriptWin = 0; // the map script's victory: 1 with the end-game form, 2 going on at once
    };
    // The local player's castle decides the outcome whenever the form opens: EndGame.victory
    // follows holds, and with no castle the "nothing left" case is a defeat. A friendly computer
    // does not keep the game going, while an enemy computer or a multiplayer opponent does. With
    // objectives the end is left to the script unless the script has already won.
    const Case cases[] = {
        {"script victory with the end-game form", {1, 2, 0}, false, 1, true, false, true, 9, true, 1},
        {"script victory going on at once", {1, 2, 0}, false, 1, true, false, true, 5, false, 2},
        {"script victory waits while paused", {1, 2, 0}, false, 1, true, true, true, 0, false, 2},
        {"computer enemy left", {1, 2, 0}, false, 0, true, false, true, 0, false},
        {"all enemies defeated", {1, 4, 4}, false, 0, true, false, true, 9, true},
        {"friendly computer counts down", {1, 2, 0}, true, 0, true, false, true, 9, true},
        {"multiplayer opponent blocks victory", {1, 3, 0}, false, 0, true, false, true, 0, false},
        {"objectives leave it to the script", {1, 0, 0}, false, 1, true, false, true, 0, false},
        {"no script", {1, 0, 0}, false, 0, false, false, true, 0, false},
        {"paused", {1, 0, 0}, false, 0, true, true, true, 0, false},
        {"nothing left: defeat", {1, 2, 0}, false, 0, true, false, false, 9, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 3; ++p)
            Players[p].kind = c.kinds[p];
        Players[0].ally[1] = c.ally1;
        Players[0].buildingsByType[1] = c.holds ? 1 : 0;
        Players[0].script.compiled = c.compiled;
        TheMission.objectiveCount = c.objectives;
        TheMission.missionOver = c.scriptWin != 0;
        TheMission.continueAtOnce = c.scriptWin == 2;
        CtrlGame.paused = c.paused;
        // Each case starts with the end not yet handled and no form open, so CheckEndOfGame is
        // free to act.
        CtrlGame.gameOverHandled = false;
        CtrlGame.formCount = 0;
        CtrlGame.pendingGameCommand = 0;
        CtrlGame.CheckEndOfGame();
        EXPECT_EQ(CtrlGame.pendingGameCommand, c.command);
        EXPECT_EQ(CtrlGame.formCount, c.form ? 1 : 0);
        // Any end command pauses the game; otherwise the pause stays as the case set it.
        EXPECT_EQ(CtrlGame.paused, c.command != 0 || c.paused);
        if (c.form)
        {
            EXPECT_TRUE(CtrlGame.paused);
            EXPECT_EQ(EndGame.victory, c.holds ? 1 : 0);
            // Acted on once.
            CtrlGame.paused = false;
            CtrlGame.CheckEndOfGame();
            EXPECT_EQ(CtrlGame.formCount, 1);
            CtrlGame.DestroyAllForms();
        }
    }
    // The mission flags, the pause and the alliance are put back for later tests.
    TheMission.missionOver = 0;
    TheMission.continueAtOnce = 0;
    CtrlGame.paused = false;
    Players[0].ally[1] = 0;
}

// The map script's VICTORY and VICTORY_SILENT through the real script world, and the text RESIGN
// left in the local script on the end-game form.
TEST_F(CtrlGameTest, ScriptVictoryAndResignText)
{
    CScriptWorld world;
    struct Case
    {
        int player;
        bool silent;
        int command;
    };
    // Player 0's VICTORY gives command 9 with the end-game form, VICTORY_SILENT gives 5 with no
    // form, and a victory set for player 1 ends nothing.
    const Case cases[] = {{0, false, 9}, {0, true, 5}, {1, false, 0}};
    for (const Case& c : cases)
    {
        // The trace number is the player times ten plus the silent flag: 0, 1 and 10.
        SCOPED_TRACE(c.player * 10 + c.silent);
        Players[0].kind = 1;
        Players[1].kind = 2;
        Players[0].buildingsByType[1] = 1;
        Players[0].script.compiled = true;
        TheMission.objectiveCount = 1;
        TheMission.missionOver = 0;
        TheMission.continueAtOnce = 0;
        CtrlGame.paused = false;
        CtrlGame.gameOverHandled = false;
        CtrlGame.pendingGameCommand = 0;
        world.SetVictory(c.player, c.silent);
        CtrlGame.CheckEndOfGame();
        EXPECT_EQ(CtrlGame.pendingGameCommand, c.command);
        EXPECT_EQ(CtrlGame.formCount, c.command == 9 ? 1 : 0);
        CtrlGame.DestroyAllForms();
    }
    // A defeat shows what the script resigned with, kept past the script's reset.
    Players[0].kind = 1;
    Players[0].script.messageText = "The keep has fallen";
    // The text is set before the defeat, and CheckEndOfGame must copy it into both EndGame.text
    // and TheMission.defeatText.
    Players[0].SetDefeated();
    CtrlGame.paused = false;
    CtrlGame.gameOverHandled = false;
    CtrlGame.CheckEndOfGame();
    EXPECT_EQ(EndGame.victory, 0);
    EXPECT_STREQ(EndGame.text.c_str(), "The keep has fallen");
    EXPECT_STREQ(TheMission.defeatText.c_str(), "The keep has fallen");
    CtrlGame.DestroyAllForms();
    TheMission.missionOver = 0;
    TheMission.continueAtOnce = 0;
    TheMission.objectiveCount = 0;
    CtrlGame.paused = false;
    Players[0].buildingsByType[1] = 0;
}

TEST_F(CtrlGameTest, AutosaveDueTicks)
{
    struct Case
    {
        int minutes;
        uint32_t now;
        int32_t due;
    };
    // The due tick is now plus minutes times 60,000: 3 minutes from 1,000,000 gives 1,180,000. Any
    // negative count gives -1, no autosave. The sum wraps past 2^32 as unsigned arithmetic does,
    // and a wait as long as 100,000 minutes, 6,000,000,000 ms, is held at 0x7FFFFFFF.
    const Case cases[] = {
        {3, 1000000, 1180000},
        {-1, 1000000, -1},
        {-5, 1000000, -1},
        {0, 1000000, 1060000},                             // 0 counts as one minute
        {3, 0xFFFFFFF0u, (int32_t)(0xFFFFFFF0u + 180000)}, // across the 32-bit wrap
        {100000, 0, 0x7FFFFFFF},                           // capped below 2^31 ms
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(AutosaveDueTick(c.minutes, c.now), c.due);
    }
}

TEST_F(CtrlGameTest, AutosaveGatesAndFailure)
{
    // 3 minutes: with the timer reset at 1,000,000, the autosave falls due at 1,180,000.
    Config.AutoSave = 3;
    const CStr savedDir(Config.SaveDir);
    const std::string folder = MakeTempFolder("autosave");
    // The autosave is written as __Autosave__.save inside this folder.
    Config.SaveDir = (folder + "/").c_str();
    struct Case
    {
        const char* name;
        bool form, paused, allowed;
        uint32_t now;
        bool saved;
    };
    // Being one millisecond early, an open form, a pause or a mission that forbids it each stop
    // the save. The due case logs one message and plans the next save 3 minutes after the time it
    // ran.
    const Case cases[] = {
        {"not yet due", false, false, true, 1179999, false},
        {"due", false, false, true, 1180000, true},
        {"form open", true, false, true, 1180000, false},
        {"paused", false, true, true, 1180000, false},
        {"mission forbids", false, false, false, 1180000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plat::SetTestClock(1000000);
        // Each case resets the timer at 1,000,000, so every due time is 1,180,000.
        CtrlGame.ResetAutosaveTimer();
        MessageLog.Init();
        CtrlGame.formCount = c.form ? 1 : 0;
        CtrlGame.paused = c.paused;
        TheMission.autosaveAllowed = c.allowed;
        plat::SetTestClock(c.now);
        CtrlGame.RunAutosave();
        EXPECT_EQ(MessageLog.count, c.saved ? 1 : 0);
        if (c.saved)
        {
            EXPECT_EQ(MessageLog.entries[0].colour, 0xFFFFFFu);
            EXPECT_FALSE(ReadBytes(folder + "/__Autosave__.save").empty());
            EXPECT_EQ(CtrlGame.NextAutosaveTime, (int32_t)(c.now + 180000));
        }
        CtrlGame.formCount = 0;
    }
    // A save that cannot be written is reported in red and the next one is still planned.
    Config.SaveDir = (folder + "/missing/").c_str();
    plat::SetTestClock(1000000);
    CtrlGame.ResetAutosaveTimer();
    MessageLog.Init();
    TheMission.autosaveAllowed = 1;
    plat::SetTestClock(1180000);
    CtrlGame.RunAutosave();
    ASSERT_EQ(MessageLog.count, 1);
    EXPECT_EQ(MessageLog.entries[0].colour, 0xFF0000u);
    // The next autosave is still planned 3 minutes after the failed one.
    EXPECT_EQ(CtrlGame.NextAutosaveTime, (int32_t)(1180000 + 180000));
    Config.SaveDir = savedDir;
    // -1 leaves no autosave due for later tests, as AutosaveDueTick gives -1 for it.
    Config.AutoSave = -1;
}

TEST_F(CtrlGameTest, PauseStopsEveryTimerButSound)
{
    // The periods are set before the timers start.
    CtrlGame.SetTimerPeriods();
    CtrlGame.StartTimers();
    CtrlGame.OnKeyDown(19);
    ASSERT_TRUE(CtrlGame.paused);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TheGame.timers[i].Enabled.load(), i == 5) << i;
    CtrlGame.OnKeyDown(1977); // the pause code does not resume
    EXPECT_TRUE(CtrlGame.paused);
    CtrlGame.OnKeyDown(19);
    EXPECT_FALSE(CtrlGame.paused);
    // Resuming enables all twelve timers again.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(TheGame.timers[i].Enabled.load()) << i;
    CtrlGame.StopTimers();
}

TEST_F(CtrlGameTest, PressAndReleaseMakeClicksOrRectangles)
{
    struct Case
    {
        uint32_t ms;
        int dx, dy;
        bool rectangle;
    };
    // ms is how long the button was held and dx, dy how far the mouse moved. A press of 100 ms is
    // a click even after a 10 by 10 move. After 101 ms a 10 by 10 or 3 by 3 move makes a
    // rectangle, which clears the selection, while 2 by 10 stays a click.
    const Case cases[] = {{100, 10, 10, false}, {101, 10, 10, true}, {101, 2, 10, false}, {101, 3, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ms * 1000 + c.dx * 10 + c.dy);
        CtrlGame.mouseX = 500;
        CtrlGame.mouseY = 300;
        plat::SetTestClock(5000);
        CtrlGame.OnMouseButtonDown(1);
        EXPECT_TRUE(CtrlGame.dragOnMap);
        EXPECT_EQ(CtrlGame.leftPressTick, 5000u);
        CtrlGame.mouseX = 500 + c.dx;
        // The mouse moves right and up, so an upward move counts as distance just as a downward
        // one would.
        CtrlGame.mouseY = 300 - c.dy;
        plat::SetTestClock(5000 + c.ms);
        view.clears = view.clicks = 0;
        CtrlGame.OnMouseButtonUp(1);
        EXPECT_EQ(view.clears, c.rectangle ? 1 : 0);
        EXPECT_EQ(view.clicks, c.rectangle ? 0 : 1);
        // The release clears both the press tick and the held flag.
        EXPECT_EQ(CtrlGame.leftPressTick, 0u);
        EXPECT_FALSE(CtrlGame.leftButtonHeld);
    }
}

TEST_F(CtrlGameTest, PanelPressMakesNoDragAndNoClick)
{
    // Rows 600 and below are the panel, so both the press at 700 and the release at 650 land on
    // it.
    view.panelBelow = true;
    CtrlGame.mouseX = 500;
    CtrlGame.mouseY = 700;
    plat::SetTestClock(5000);
    CtrlGame.OnMouseButtonDown(1);
    EXPECT_FALSE(CtrlGame.dragOnMap);
    plat::SetTestClock(5500);
    CtrlGame.mouseY = 650;
    view.clears = view.clicks = 0;
    CtrlGame.OnMouseButtonUp(1);
    EXPECT_EQ(view.clears + view.clicks, 0);
}

TEST_F(CtrlGameTest, InputIsDroppedUntilInitEnds)
{
    // Before Init finishes, both the pause key and a button press are dropped.
    CtrlGame.initialized = false;
    CtrlGame.OnKeyDown(19);
    CtrlGame.OnMouseButtonDown(1);
    EXPECT_FALSE(CtrlGame.paused);
    EXPECT_FALSE(CtrlGame.leftButtonHeld);
}

TEST_F(CtrlGameTest, FormTakesInputOnlyInsideAndTabOnce)
{
    struct RecordingForm : GUIInterface
    {
        std::string calls;
        void OnMouseButtonDown(int, int) override { calls += "B"; }
        void OnMouseButtonUp(int, int) override { calls += "U"; }
        void OnKey(int code) override { calls += "K" + std::to_string(code); }
    } form;
    // The form covers x 100 to 300 and y 100 to 200, so (50,50) is outside it and (150,150)
    // inside.
    form.x = 100;
    form.y = 100;
    form.w = 200;
    form.h = 100;
    CtrlGame.PushForm(&form);
    CtrlGame.mouseX = 50;
    CtrlGame.mouseY = 50;
    CtrlGame.OnMouseButtonDown(1); // outside
    CtrlGame.OnMouseButtonUp(1);   // no inside test
    CtrlGame.mouseX = 150;
    CtrlGame.mouseY = 150;
    CtrlGame.OnMouseButtonDown(1);
    CtrlGame.OnKeyDown(9);
    CtrlGame.OnChar(9);
    CtrlGame.OnKeyDown(19); // only Tab reaches a form
    CtrlGame.OnChar('a');
    // Traced: the release at (50,50) reaches the form with no inside test (U), the press inside
    // does (B), the Tab key-down arrives as 1033 and the Tab character not at all. 19 does not
    // reach the form and, with a form open, does not pause either; 'a' arrives as 97.
    EXPECT_EQ(form.calls, "UBK1033K97");
    EXPECT_FALSE(CtrlGame.paused);
    // A press that goes to the form leaves the left button not held, so no drag starts on the map.
    EXPECT_FALSE(CtrlGame.leftButtonHeld);
    CtrlGame.PopForm();
}

TEST_F(CtrlGameTest, ScenarioStartModes)
{
    // The theme and a file that is not a map are written where the scenarios read their data.
    const std::string folder = MakeTestDataFolder("scenario");
    TTestTheme theme;
    TTestThemeTexture grass;
    grass.name = "grass";
    theme.textures = {grass};
    theme.water1 = {0xFF0A1400};
    theme.water2 = {0xFF000000};
    WriteTestTheme(folder, "continental.theme", BuildTestTheme(theme));
    WriteText(folder + "Maps/junk.world", "not a map");
    CCampaignFixture campaign;
    const int refused = 1, missing = 2, damaged = 3, none = -1;
    // One record's map path leaves the maps folder, one names a file that does not exist, and one
    // names the file that is not a map.
    campaign.AddRow(refused).map = "..\\x.world";
    campaign.AddRow(missing).map = "gone.world";
    campaign.AddRow(damaged).map = "junk.world";
    struct Case
    {
        const char* name;
        int mode;
        int record;
        bool damagedImage;
        int width; // -1: nothing loaded
        int modeAfter;
        bool failed;
        const char* briefingError; // the start of what the briefing is given to show
    };
    // A campaign mission whose map does not load goes back to the briefing, which says why.
    const Case cases[] = {
        {"campaign mission without a record", 0, none, false, 64, 0, true,
         "Map file not found \"..\\maps\\ai-test-2.world\""},
        {"refused map path", 0, refused, false, 64, 0, true, "Refused map path: ..\\x.world"},
        {"missing map", 0, missing, false, 64, 0, true, "Map file not found \"Maps\\gone.world\""},
        {"damaged map", 0, damaged, false, 64, 0, true, "Damaged file: Maps\\junk.world ("},
        {"saved game that fails", 1, none, false, -1, 1, true, ""},
        {"saved campaign game that fails", 1, refused, false, -1, 0, true, ""},
        {"new map", 2, none, false, 64, 2, false, ""},
        {"damaged map image", 3, none, true, 64, 3, false, ""},
        {"unknown mode", 5, none, false, -1, 5, false, ""},
        {"map file without a name", 4, none, false, 64, 4, false, ""},
    };
    // Mode 0 fails for each record yet the map width is still 64, and the failure sends the reason
    // to the briefing. A saved game that fails (mode 1) loads nothing and keeps mode 1, or becomes
    // mode 0 with a campaign record selected. Modes 2, 3 and 4 load a 64-wide map without failing;
    // unknown mode 5 loads nothing but is not marked as failed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TheMap.Free();
        TheMap.width = TheMap.height = 0;
        TheMission.startMode = c.mode;
        campaign.Select(c.record);
        // The memory block holds bytes that are not a map; mode 3 still starts without failing.
        if (c.damagedImage)
        {
            TheMemoryBlock.Create(0);
            const char junk[] = "not a map";
            TheMemoryBlock.Write(junk, sizeof junk);
        }
        CtrlGame.startFailed = false;
        CtrlBriefing.missionError = "";
        CtrlMainMenu.currentPage = MENU_PAGE_MAIN;
        CtrlMainMenu.loadFailure = "";
        CtrlGame.StartScenario();
        EXPECT_EQ(TheMap.width, c.width == -1 ? 0 : c.width);
        EXPECT_EQ(TheMission.startMode, c.modeAfter);
        EXPECT_EQ(CtrlGame.startFailed, c.failed);
        const std::string error = CtrlBriefing.missionError.c_str();
        // Only the start of the error is compared, since the damaged-file reason goes on after the
        // "(".
        EXPECT_EQ(error.substr(0, std::strlen(c.briefingError)), c.briefingError);
        // The error must be empty exactly when the case expects none.
        EXPECT_EQ(error.empty(), *c.briefingError == 0) << error;
        // A refused load goes back to the load page, which says why.
        const bool refusedLoad = c.failed && c.mode == 1;
        // Only a failed mode-1 start moves the main menu to its load page with MSG_LOADGAME_ERROR;
        // every other case leaves the menu as it was set.
        EXPECT_EQ(CtrlMainMenu.currentPage, refusedLoad ? MENU_PAGE_LOAD : MENU_PAGE_MAIN);
        EXPECT_EQ(std::string(CtrlMainMenu.loadFailure.c_str()), refusedLoad ? LocaleText("MSG_LOADGAME_ERROR") : "");
    }
    CtrlBriefing.missionError = "";
    CtrlMainMenu.currentPage = MENU_PAGE_NONE;
    CtrlMainMenu.loadFailure = "";
    TheMap.Free();
    for (CPlayer& player : Players)
        player.Free(); // the new maps' players
    TheMemoryBlock.Free();
}

// A saved game refused as it is opened says why in the log, as one refused while it is read does.
TEST_F(CtrlGameTest, ASaveRefusedAsItOpensLogsWhy)
{
    using Bytes = std::vector<unsigned char>;
    const std::string folder = MakeTempFolder("refusedsave");
    const std::string path = folder + "/game.save", log = folder + "/game.log";
    {
        CSaveGame save;
        save.OpenForSave(path.c_str());
        // Sixteen 4-byte words make 64 bytes of data; the file is 88, so the save adds 24 bytes
        // around them.
        for (uint32_t i = 0; i < 16; ++i)
            save.WriteUInt32(i);
        save.Close();
        ASSERT_FALSE(save.error);
    }
    const Bytes whole = ReadBytes(path);
    ASSERT_EQ(whole.size(), 88u);
    struct Case
    {
        const char* name;
        void (*damage)(Bytes&); // null: no file
        const char* reason;
    };
    // Each damage trips one check: cutting 10 bytes off fails the CRC, leaving only 10 bytes is
    // shorter than the header, a changed first byte is not a saved game, and one bit flipped in
    // byte 16 is another version. With no file at all the read fails.
    const Case cases[] = {
        {"cut short", [](Bytes& b) { b.resize(b.size() - 10); }, "CRC error"},
        {"shorter than its header", [](Bytes& b) { b.resize(10); }, "Error reading file"},
        {"not a saved game", [](Bytes& b) { b[0] = 'X'; }, "Invalid save game"},
        {"another version", [](Bytes& b) { b[16] ^= 1; }, "Invalid file version"},
        {"no file", nullptr, "Error reading file"},
    };
    Config.Logging = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removed each time so the no-file case finds nothing.
        std::remove(path.c_str());
        if (c.damage)
        {
            Bytes bytes = whole;
            c.damage(bytes);
            WriteBytes(path, bytes);
        }
        // A fresh log per case, so only this start's line is searched.
        TheLog.Create(log.c_str());
        TheMission.startMode = 1;
        TheMission.saveName = path.c_str();
        CtrlGame.startFailed = false;
        CtrlGame.StartScenario();
        EXPECT_TRUE(CtrlGame.startFailed);
        const std::string text = ReadText(log);
        EXPECT_NE(text.find(std::string("Loading the saved game failed: ") + c.reason), std::string::npos) << text;
        // The log holds the reason itself, not the locale key the menu shows.
        EXPECT_EQ(text.find("MSG_LOADGAME_ERROR"), std::string::npos) << text;
    }
    Config.Logging = 0;
    CtrlMainMenu.currentPage = MENU_PAGE_NONE;
    CtrlMainMenu.loadFailure = "";
}

TEST_F(CtrlGameTest, ResearchCheckUnlinksLostBuildingsOneAtATime)
{
    CBuilding* owned = reinterpret_cast<CBuilding*>(0x2A0);
    CBuilding* lost = reinterpret_cast<CBuilding*>(0x2B0);
    CBuilding* list[1] = {owned};
    CPlayer& p = Players[1];
    p.kind = PLAYER_COMPUTER;
    p.buildingList = list;
    p.buildingCount = 1;
    p.technologies[5].building = lost;
    p.technologies[9].building = owned;
    CtrlGame.researchCheckPlayer = 0; // player 0 has nothing linked: on to player 1
    CtrlGame.researchCheckTechnology = 0;
    // Each call scans from researchCheckTechnology to the next technology that has a building,
    // checks that one against the player's building list, and stops after it.
    CtrlGame.CheckResearchBuildings();
    EXPECT_EQ(CtrlGame.researchCheckPlayer, 1);
    CtrlGame.CheckResearchBuildings();
    // 0x2B0 is not in player 1's list, so technology 5 loses its link and the cursor moves past it
    // to 6.
    EXPECT_EQ(p.technologies[5].building, nullptr);
    EXPECT_EQ(CtrlGame.researchCheckTechnology, 6);
    CtrlGame.CheckResearchBuildings();
    // 0x2A0 is in the list, so technology 9 keeps its link and the cursor moves to 10.
    EXPECT_EQ(p.technologies[9].building, owned);
    EXPECT_EQ(CtrlGame.researchCheckTechnology, 10);
    CtrlGame.CheckResearchBuildings();
    // No link is left after 9, so the check moves on to player 2 from technology 0.
    EXPECT_EQ(CtrlGame.researchCheckPlayer, 2);
    EXPECT_EQ(CtrlGame.researchCheckTechnology, 0);
    p.technologies[9].building = nullptr;
    p.buildingList = nullptr;
    p.buildingCount = 0;
}

TEST_F(CtrlGameTest, GroupKeys)
{
    // Both units are placed and already carry group keys 3 and 4.
    CUnit three(-1, -1, 0), four(-1, -1, 0);
    three.placed = four.placed = 1;
    three.groupKey = 3;
    four.groupKey = 4;
    CUnit* list[2] = {&three, &four};
    CPlayer& p = Players[0];
    const int savedLocal = LocalPlayerIndex;
    LocalPlayerIndex = 0;
    p.unitList = list;
    p.unitCount = 2;
    struct Case
    {
        uint32_t ms;
        uint32_t key;
        bool ctrl;
        std::vector<CUnit*> selected; // after the key
        int keyOfThree, keyOfFour;
    };
    // A digit recalls the group with that key in place of the selection, and pressing it again
    // leaves the same selection. Ctrl with a digit gives that key to the selection and takes it
    // from the unit that had it: four gets 3 and three drops to 0. 0 neither recalls nor assigns.
    const Case cases[] = {
        {10000, '3', false, {&three}, 3, 4},
        {10400, '3', false, {&three}, 3, 4},
        {10800, '4', false, {&four}, 3, 4},  // a recall replaces the selection
        {11301, '4', false, {&four}, 3, 4},
        {11400, '3', true, {&four}, 0, 3},   // Ctrl assigns: the key moves to the selection
        {11450, '0', false, {&four}, 0, 3},  // 0 is no group key
        {11500, '0', true, {&four}, 0, 3},
    };
    Selection.Clear();
    // Zero, so no earlier press is set against the first case's time.
    CtrlGame.lastGroupKeyTick = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ms);
        plat::SetTestClock(c.ms);
        // TheGame.ctrl stands in for the Ctrl key being held.
        TheGame.ctrl = c.ctrl;
        CtrlGame.OnKeyDown(c.key);
        ASSERT_EQ(Selection.unitCount, static_cast<int>(c.selected.size()));
        for (size_t i = 0; i < c.selected.size(); i++)
            EXPECT_EQ(Selection.units[i], c.selected[i]);
        EXPECT_EQ(three.groupKey, c.keyOfThree);
        EXPECT_EQ(four.groupKey, c.keyOfFour);
    }
    TheGame.ctrl = false;
    Selection.Clear();
    p.unitList = nullptr;
    p.unitCount = 0;
    LocalPlayerIndex = savedLocal;
}

TEST_F(CtrlGameTest, ChatWindowKeepsDigitsAndCameraKeys)
{
    struct Chat : GUIInterface
    {
        std::string keys;
        void OnKey(int code) override { keys += std::to_string(code) + " "; }
    } chat;
    CtrlGame.shownChatWindow = &chat;
    CUnit selected(-1, -1, 0);
    Selection.Clear();
    // A selected unit shows whether a digit key-down recalls a group while the chat window is
    // shown.
    Selection.AddUnit(&selected, 0);
    plat::SetTestClock(50000);
    CtrlGame.OnKeyDown('1');
    CtrlGame.OnKeyDown('2');
    CtrlGame.OnChar('1');
    CtrlGame.OnKeyDown(36); // Home
    CtrlGame.OnKeyDown(45); // Insert: not the chat window's, not the camera's while it is shown
    EXPECT_EQ(Selection.FirstUnit(), &selected) << "digits stay with the chat window";
    // The chat window got the character '1' as 49 and Home's key-down as 1060; neither digit
    // key-down nor Insert reached it.
    EXPECT_EQ(chat.keys, "49 1060 ");
    CtrlGame.OnKeyDown(19); // Pause still acts
    EXPECT_TRUE(CtrlGame.paused);
    CtrlGame.OnKeyDown(19);
    // The second 19 resumes the game, and StopTimers stops the timers the resume started.
    CtrlGame.StopTimers();
    CtrlGame.shownChatWindow = nullptr;
}

// Ctrl+Shift+M through the window messages, at a low frame rate: the window layer makes an Enter of
// Ctrl+M with every key-down, repeats included, and the keys of several frames' time arrive between two.
TEST_F(CtrlGameTest, ChatChordBetweenFramesAndWhileRepeating)
{
    // 0 marks a frame in the step lists, since it is not one of the messages posted.
    constexpr uint32_t Frame = 0;
    // A repeat count of 1 with bit 30, the previous key state, set, as Windows marks an
    // auto-repeated key-down.
    const intptr_t Repeat = 1 | (1 << 30);
    struct Step
    {
        uint32_t message;
        uintptr_t key;
        intptr_t lParam;
    };
    const Step ctrl{plat::WM_KEYDOWN, plat::VK_CONTROL, 1}, shift{plat::WM_KEYDOWN, plat::VK_SHIFT, 1},
        m{plat::WM_KEYDOWN, 'M', 1}, mAgain{plat::WM_KEYDOWN, 'M', Repeat}, enter{plat::WM_CHAR, 13, 1},
        mUp{plat::WM_KEYUP, 'M', 1}, shiftUp{plat::WM_KEYUP, plat::VK_SHIFT, 1},
        ctrlUp{plat::WM_KEYUP, plat::VK_CONTROL, 1}, returnKey{plat::WM_KEYDOWN, plat::VK_RETURN, 1},
        frame{Frame, 0, 0};
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* shown; // after each frame
    };
    // One word is recorded per frame. In the second case the chord opens the window, and repeats
    // of M with Ctrl and Shift held keep it open instead of toggling it; after the keys are
    // released, Return with its Enter closes it. In the third, M pressed again with only Ctrl held
    // is taken as Enter, and the window is closed after that frame.
    const Case cases[] = {
        {"pressed and released between two frames", {ctrl, shift, m, enter, mUp, shiftUp, ctrlUp, frame}, "open "},
        {"held through key repeats, then Enter",
         {ctrl, shift, m, enter, frame, mAgain, enter, frame, mAgain, enter, mAgain, enter, frame, mUp, shiftUp, ctrlUp,
          frame, returnKey, enter, frame},
         "open open open open closed "},
        {"Ctrl+M alone is Enter", {ctrl, shift, m, enter, frame, shiftUp, mUp, m, enter, frame}, "open closed "},
    };
    CCtrlBase* savedController = TheGame.GetController();
    // Messages pumped below go to CtrlGame.
    TheGame.SetController(&CtrlGame);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The queue, key states, modifier flags and window are cleared so no case inherits keys
        // from the one before.
        plat::ClearMessageQueue();
        std::fill(std::begin(TheGame.keyStates), std::end(TheGame.keyStates), 0);
        TheGame.shift = TheGame.ctrl = false;
        CtrlGame.shownChatWindow = nullptr;
        CtrlGame.chatWindow.closeRequest = 0;
        std::string shown;
        for (const Step& step : c.steps)
        {
            if (step.message != Frame)
            {
                plat::PostWindowMessage(step.message, step.key, step.lParam);
                continue;
            }
            // All messages posted since the last frame are handled together and the chord is read
            // once, as a frame of the game does.
            TheGame.PumpMessages();
            CtrlGame.ReadChatChord();
            // As the frame's drawing does: a window that asks to close is hidden.
            if (CtrlGame.shownChatWindow && CtrlGame.shownChatWindow->closeRequest)
            {
                CtrlGame.shownChatWindow->closeRequest = 0;
                CtrlGame.shownChatWindow = nullptr;
            }
            shown += CtrlGame.shownChatWindow ? "open " : "closed ";
        }
        EXPECT_EQ(shown, c.shown);
    }
    // The controller, keys and queue are put back for later tests.
    TheGame.SetController(savedController);
    std::fill(std::begin(TheGame.keyStates), std::end(TheGame.keyStates), 0);
    TheGame.shift = TheGame.ctrl = false;
    CtrlGame.shownChatWindow = nullptr;
    plat::ClearMessageQueue();
}

TEST_F(CtrlGameTest, RestartWithOpenFormsEmptiesTheStack)
{
    struct Form : GUIInterface
    {
        int live = 0;
        void Create() override { ++live; }
        void Destroy() override { --live; }
    } a, b;
    TheMission.startMode = 4; // loads nothing
    // Two rounds show that restarting an already restarted controller also empties its stack.
    for (int round = 0; round < 2; ++round)
    {
        CtrlGame.PushForm(&a);
        CtrlGame.PushForm(&b);
        CtrlGame.pendingGameCommand = GAMECOMMAND_RESTART;
        EXPECT_EQ(CtrlGame.RunGameCommand(), &CtrlGame);
        EXPECT_EQ(CtrlGame.formCount, 0);
        // Each form's Create has been matched by a Destroy.
        EXPECT_EQ(a.live + b.live, 0);
        EXPECT_TRUE(CtrlGame.initialized);
        EXPECT_FALSE(CtrlGame.paused);
    }
    // Ends the game the restarts began.
    CtrlGame.Shutdown();
}

TEST_F(CtrlGameTest, ShutdownFillsTheStatisticsRecords)
{
    TheMission.startMode = 4; // loads nothing
    CtrlGame.Init();
    // Cleared after Init, so only Shutdown can have filled the records.
    FreePlayerStatistics();
    Players[0].kind = PLAYER_LOCAL;
    Players[2].kind = PLAYER_COMPUTER;
    Players[2].name = "Ruth";
    Players[2].colourScheme = 5;
    CtrlGame.Shutdown();
    EXPECT_EQ(PlayerStatistics[0].kind, PLAYER_LOCAL);
    EXPECT_EQ(PlayerStatistics[2].kind, PLAYER_COMPUTER);
    EXPECT_STREQ(PlayerStatistics[2].name.c_str(), "Ruth");
    EXPECT_EQ(PlayerStatistics[2].colourScheme, 5);
    FreePlayerStatistics();
    Players[2].name = "";
    Players[2].colourScheme = 0;
}

TEST_F(CtrlGameTest, TimerExpiriesRaiseTheirCounters)
{
    CtrlGame.SetTimerPeriods();
    // The period of each of the twelve game timers, by index.
    const int periods[12] = {4, 2, 8, 4, 48, 16, 128, 8, 32, 1280, 64, 256};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TheGame.timers[i].Period.load(), periods[i]) << i;
    CtrlGame.gameSeconds = 0;
    CtrlGame.aiSteps = 0;
    CtrlGame.minimapDue = CtrlGame.soundDue = CtrlGame.statisticsDue = CtrlGame.scriptDue = false;
    CtrlGame.researchCheckDue = false;
    const uint32_t animation = AnimationCounter.load();
    // Each expiry raises one count: timer 0 the world and production steps, 1 the camera steps, 6
    // the game seconds, 7 AnimationCounter and 8 the AI steps.
    Expire(0, 3);
    Expire(1, 2);
    Expire(6, 65);
    Expire(7, 4);
    Expire(8, 1);
    // One expiry of each of these timers leaves all five due flags set.
    for (int t : {4, 5, 9, 10, 11, 12, 15})
        CtrlGame.OnTimer(t);
    EXPECT_EQ(CtrlGame.worldSteps.load(), 3);
    EXPECT_EQ(CtrlGame.productionSteps.load(), 3);
    EXPECT_EQ(CtrlGame.cameraSteps.load(), 2);
    EXPECT_EQ(CtrlGame.gameSeconds.load(), 65);
    EXPECT_EQ(AnimationCounter.load() - animation, 4u);
    EXPECT_EQ(CtrlGame.aiSteps.load(), 1);
    EXPECT_TRUE(CtrlGame.minimapDue && CtrlGame.soundDue && CtrlGame.statisticsDue && CtrlGame.scriptDue &&
                CtrlGame.researchCheckDue);
    // The pulse: 20 degrees a step, kept within a turn.
    CtrlGame.pulseAngle = 340;
    // 340 plus 20 wraps to 0, where PulseValue is 0.75.
    Expire(2, 1);
    EXPECT_EQ(CtrlGame.pulseAngle.load(), 0);
    EXPECT_FLOAT_EQ(PulseValue.load(), 0.75f);
    Expire(2, 1000);
    // 1000 steps of 20 from 0 end at 20000 mod 360, which is 200, and the value stays between 0.5
    // and 1.
    EXPECT_EQ(CtrlGame.pulseAngle.load(), 1000 * 20 % 360);
    EXPECT_GE(PulseValue.load(), 0.5f);
    EXPECT_LE(PulseValue.load(), 1.0f);
}

TEST(SelectionDebugPage, CountsByCastCommandAndWaypoints)
{
    const struct
    {
        int units, workers, catapults, command, waypoints;
        const char* lines[5];
    } cases[] = {
        {0, 0, 0, 0, 0, {"Selected units:0", "Workers:0", "Catapults:0", "Current command:0", "Waypoints:0"}},
        {5, 3, 2, 6, 4, {"Selected units:5", "Workers:3", "Catapults:2", "Current command:6", "Waypoints:4"}},
    };
    for (const auto& c : cases)
    {
        CSelection s;
        // Only the unit count, the worker and catapult counts, the command and the waypoint count
        // are printed on the first page.
        s.unitCount = c.units;
        s.castCounts[UNIT_WORKER] = c.workers;
        s.castCounts[UNIT_CATAPULT] = c.catapults;
        s.castCounts[UNIT_ARCHER] = 7; // not shown
        s.pendingCommand = c.command;
        s.waypointCount = c.waypoints;
        const std::vector<std::string> lines = SelectionDebugLines(s);
        // Without a selected building there are always 18 lines: a title, five counts and twelve
        // lines for the two action records.
        ASSERT_EQ(lines.size(), 18u);
        EXPECT_EQ(lines[0], "---===( SELECTION General )===---");
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(lines[i + 1], c.lines[i]);
    }
}

TEST(SelectionDebugPage, ActionRecordsAndTheSelectedBuildingsPage)
{
    CSelection s;
    CBuilding building(4, 5, 0);
    s.left = THoverRecord{12, 7, nullptr, &building, nullptr, -2, 0};
    // The right record's resource slot holds the building's address so a non-null pointer shows
    // there too.
    s.right = THoverRecord{3, 40, nullptr, nullptr, &building, 9, 0};
    char hex[32];
    // Pointers print as lower-case hex with no prefix, and null as 0.
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&building)));
    const std::vector<std::string> actions = {
        "---===( LEFT Action )===---", "Block:12,7", "Unit*:0", std::string("Building*:") + hex, "Resource*:0",
        "Action:-2", "---===( RIGHT Action )===---", "Block:3,40", "Unit*:0", "Building*:0",
        std::string("Resource*:") + hex, "Action:9"};
    std::vector<std::string> lines = SelectionDebugLines(s);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), actions);

    // A selected building adds its own page: queue, progress, state and research.
    CTechnology technology;
    TTechTreeItem row;
    row.name = "Ironwork";
    technology.row = &row;
    const struct
    {
        int queue;
        float progress;
        uint32_t state;
        CTechnology* research;
        const char* lines[4];
    } cases[] = {
        {0, 0.0f, 0, nullptr, {"Prodnum:0", "Prodprogress:0.00", "Prodstate:0", "Research:None"}},
        {3, 42.5f, 2, &technology, {"Prodnum:3", "Prodprogress:42.50", "Prodstate:2", "Research:Ironwork"}},
    };
    // With a building selected, six more lines follow: a title, its address and four production
    // lines.
    s.building = &building;
    for (const auto& c : cases)
    {
        // Progress prints with two decimals, and research prints None when null, otherwise the
        // technology row's name.
        building.queueCount = c.queue;
        building.prodProgress = c.progress;
        building.prodState = c.state;
        building.research = c.research;
        lines = SelectionDebugLines(s);
        ASSERT_EQ(lines.size(), 24u);
        EXPECT_EQ(lines[18], "---===( Building General )===---");
        EXPECT_EQ(lines[19], std::string("this*:") + hex);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lines[20 + i], c.lines[i]);
    }
    // The building's queue and research are cleared before it goes out of scope.
    building.queueCount = 0;
    building.research = nullptr;
}
