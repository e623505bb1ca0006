/*
 * Runs the in-game screen. Twelve timers call OnTimer, which mostly bumps atomic counters or
 * raises flags. Run1Frame, on the main thread, swaps those out and turns them into world steps,
 * sound, minimap, statistics, script and research checks. It then draws the map, panel, forms and
 * counters, and finally runs autosave, the end-of-game check and the pending game command, whose
 * result picks the next controller. InitGame sets up the optional network session, resources and
 * timers, and Shutdown releases them. World updates go through the replaceable WorldUpdateServices
 * pointer.
 */
#include "ui/C_CtrlGame.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "buildings/C_Building.h"
#include "buildings/C_Build_Trap.h"
#include "effects/C_EnvironmentFX.h"
#include "effects/C_Music.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlCutscene.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/C_CtrlSummary.h"
#include "net/C_Multiplayer.h"
#include "world/C_MapFile.h"
#include "platform/P_System.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "ui/F_EndGame.h"
#include "ui/F_GameMenu.h"
#include "ui/F_SaveLoadGame.h"
#include "buildings/C_Building.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"

CCtrlGame CtrlGame;
// Atomic because timer callbacks write these while the main thread reads them.
std::atomic<uint32_t> AnimationCounter{0};
std::atomic<float> PulseValue{1.0f};
const uint32_t PlayerColorTable[8] = {0xFFFFFF, 0xFF4040, 0x00FF00, 0x4040FF, 0xFFFF40, 0x404040, 0xF0B000, 0xFF40FF};

void LoadFileList(const char*) {}

// The world update's calls on the real objects (tests replace them).
int CWorldUpdateServices::UnitAnimFrame(CUnit* unit)
{
    // A negative frame returns -1, which RunWorldStep only logs. A frame of 1e6 or more, or NaN
    // (both comparisons false), returns 0, so the int cast never goes out of range.
    const float frame = unit->frame;
    if (frame < 0.0f)
        return -1;
    return frame < 1e6f ? static_cast<int>(frame) : 0;
}
int CWorldUpdateServices::UnitAnimation(CUnit* unit) { return unit->animation; }
float CWorldUpdateServices::UnitHitPoints(CUnit* unit) { return static_cast<float>(unit->GetHitPoints()); }
void CWorldUpdateServices::KillUnit(CUnit* unit) { unit->Kill(); }
bool CWorldUpdateServices::UpdateUnit(CUnit* unit, int steps) { return UpdateUnitStep(unit, steps); }
float CWorldUpdateServices::BuildingHitPoints(CBuilding* building) { return building->health; }
void CWorldUpdateServices::UpdateProduction(CBuilding* building, int steps) { building->UpdateProduction(steps); }
bool CWorldUpdateServices::AnimateBuilding(CBuilding* building, int steps) { return building->Animate(steps); }
void CWorldUpdateServices::ScheduleUnitActions(uint32_t budgetMs) { ScheduleAllUnitActions(budgetMs); }
void CWorldUpdateServices::UpdateComputerAI(int player) { Players[player].UpdateComputerAI(); }
void CWorldUpdateServices::UpdateScript(int player) { Players[player].script.Update(); }
void CWorldUpdateServices::ResetScriptClocks(int player) { Players[player].script.ResetTimerClocks(); }

static CWorldUpdateServices DefaultWorldUpdateServices;
// The pointer can be swapped for another object; RunWorldStep and TogglePause call only through
// it.
CWorldUpdateServices* WorldUpdateServices = &DefaultWorldUpdateServices;

namespace
{
constexpr int TimerCount = 12;
// Indexed by timer number, in the same order as the cases of OnTimer. World steps come every 4
// ticks and AI steps every 32, so the AI runs once per eight world steps.
constexpr int TimerPeriods[TimerCount] = {4, 2, 8, 4, 48, 16, 128, 8, 32, 1280, 64, 256};
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_F8 = 119;

bool KeyHeld(int key)
{
    return TheGame.keyStates[key] != 0;
}

const char* Text(const char* key)
{
    const char* t = TheLocalizer.GetText(key, false);
    // A key with no translation is shown as the key itself.
    return t ? t : key;
}

// The local player's own computer player when it is one, else the first computer player.
CComputerAI* WatchedComputerAI()
{
    if (Players[LocalPlayerIndex].kind == PLAYER_COMPUTER) return &Players[LocalPlayerIndex].computerAI;
    for (CPlayer& p : Players)
        if (p.kind == PLAYER_COMPUTER) return &p.computerAI;
    // Null when no player is a computer player.
    return nullptr;
}
} // namespace

int GameTimerPeriod(int timer)
{
    // Timers outside 0 to 11 have period 0.
    return timer >= 0 && timer < TimerCount ? TimerPeriods[timer] : 0;
}

void FormatLoadTime(uint32_t ms, char* out, int size)
{
    // 12345 ms prints "12.34"; the hundredths are truncated, not rounded.
    snprintf(out, (size_t)size, "%u.%02u", ms / 1000, (ms % 1000) / 10);
}

void CCtrlGame::SetTimerPeriods()
{
    for (int i = 0; i < TimerCount; ++i)
        TheGame.timers[i].SetPeriod(TimerPeriods[i]);
}

void CCtrlGame::StartTimers()
{
    for (int i = 0; i < TimerCount; ++i)
        TheGame.timers[i].Start();
}

void CCtrlGame::StopTimers()
{
    for (int i = 0; i < TimerCount; ++i)
        TheGame.timers[i].Stop();
}

void CCtrlGame::OnTimer(int timer)
{
    switch (timer)
    {
    case 0:
        // Timer 0 feeds both counters. Production is passed on only once eight or more ticks have
        // gathered.
        worldSteps.fetch_add(1);
        productionSteps.fetch_add(1);
        break;
    case 1: cameraSteps.fetch_add(1); break;
    case 2: {
        // The angle advances 20 degrees per tick, a full cycle every 18 ticks. The factor turns
        // degrees into radians, so the pulse swings between 0.5 (at 270) and 1.0 (at 90).
        int angle = (pulseAngle.load() + 20) % 360;
        pulseAngle.store(angle);
        PulseValue.store((float)(std::sin(angle * 0.017452778) * 0.25 + 0.75));
        break;
    }
    case 3: TheMap.AnimateWater(1); break;
    case 4: minimapDue.store(true); break;
    case 5: soundDue.store(true); break;
    case 6: gameSeconds.fetch_add(1); break;
    case 7: AnimationCounter.fetch_add(1); break;
    case 8: aiSteps.fetch_add(1); break;
    case 9: statisticsDue.store(true); break;
    case 10: scriptDue.store(true); break;
    case 11: researchCheckDue.store(true); break;
    default: break;
    }
}

void CCtrlGame::CreateChatWindow()
{
    shownChatWindow = nullptr;
    // Sits along the bottom of the virtual screen, from x 208 to 1024 and y 671 to 768. It is
    // created here but only drawn once shownChatWindow points at it.
    chatWindow.x = 208;
    chatWindow.y = 671;
    chatWindow.w = 816;
    chatWindow.h = 97;
    chatWindow.Create();
}

void CCtrlGame::DestroyChatWindow()
{
    shownChatWindow = nullptr;
    chatWindow.Destroy();
}

void CCtrlGame::InitGame(bool networkPlay)
{
    FormOwner = this;
    initialized = false;
    startFailed = false;
    paused = false;
    // The pointer stays where the previous screen left it: no edge scroll from a stale corner.
    mouseX = MousePosition.x;
    mouseY = MousePosition.y;
    CreateChatWindow();
    researchCheckPlayer = researchCheckTechnology = 0;
    newObjectiveText = Text("MSG_NEWOBJECTIVE");
    pausedText = Text("MSG_GAMEPAUSED");
    networkFailurePage = 0;
    networkFailureText.clear();
    NetworkOwnSlot = -1;
    // Network play needs both the caller's request and DebugMultiplayer. A value of 1 hosts; any
    // other nonzero value searches and joins the first game found.
    networkGame = networkPlay && Config.DebugMultiplayer != 0;
    if (networkGame)
    {
        TheLog.Write("--- Initializing Network engine ---");
        const bool host = Config.DebugMultiplayer == 1;
        bool started;
        if (host)
            started = Multiplayer.InitAsHost();
        else
        {
            Multiplayer.SearchForGames();
            started = Multiplayer.InitAsClient(0);
        }
        if (started)
        {
            LocalPlayerIndex = Multiplayer.ownSlot;
            // Maps read from files give this machine its own slot; a random map stays as made.
            if (TheMission.startMode == 0 || TheMission.startMode == 4)
                NetworkOwnSlot = Multiplayer.ownSlot;
        }
        else
        {
            // The game does not play: the first frame returns to the host or join page.
            const int code = Multiplayer.lastError;
            networkFailurePage = host ? MENU_PAGE_HOST : MENU_PAGE_JOIN;
            // A "no game" error shows only its own text. Any other error shows the generic failure
            // text followed by the network layer's error text.
            networkFailureText = code == NetNoGameFound
                                     ? std::string(TheLocalizer.GetText("MAIN_NET_NOGAME", true))
                                     : std::string(TheLocalizer.GetText("MAIN_NET_FAILED", true)) + " " +
                                           CNetwork::GetErrorText(code);
            startFailed = true;
        }
    }
    TheCursors.Set(1);
    gamePanel.Init();
    Selection.panel = &gamePanel;
    gamePanel.controller = this;
    MessageLog.Init();
    if (networkFailurePage != 0)
    {
        // Nothing to play: the first frame returns to the menu at once.
        initialized = true;
        return;
    }
    // Resources, timer periods and timers come before the counters are zeroed.
    LoadGameResources();
    SetTimerPeriods();
    StartTimers();
    minimapDue = false;
    cameraSteps = 0;
    worldSteps = 0;
    productionSteps = 0;
    gameSeconds = 0;
    aiSteps = 0;
    // Start raised, so the first frame records a statistics sample and runs the scripts.
    statisticsDue = true;
    scriptDue = true;
    gameOverHandled = false;
    ResetAutosaveTimer();
    leftPressTick = 0;
    leftButtonHeld = dragOnMap = false;
    soundDue = false;
    researchCheckDue = false;
    // Debug views and trap visibility are switched off at the start of every game, and fog of war
    // is switched on.
    Config.ShowBlocked = 0;
    Config.ShowGrid = 0;
    Config.ShowAlarmBlocks = 0;
    TheMapView.input.debugWeather = false;
    Config.FogOfWar = 1;
    CBuildingTrap::ShowAllTraps = false;
    TheMusic.Clear();
    TheVoiceBank.Clear();
    EnvironmentFX.InitEnvironment(true);
    static const char* const tracks[] = {"Music\\appytimes.wav",   "Music\\merryjig.wav",  "Music\\castlejam.wav",
                                         "Music\\journeys.wav",    "Music\\exploration.wav", "Music\\mandloop2.wav",
                                         "Music\\the maidena.wav", "Music\\underanoldtree.wav"};
    // Track 0 of these is the one started below.
    for (const char* t : tracks)
        TheMusic.AddTrack(t);
    TheLog.Write("--- Game resources have been loaded sucessfuly ---");
    StartScenario();
    // Checked only after StartScenario, because the scenario sets each player's kind.
    if (NetworkOwnSlot >= 0 && Players[NetworkOwnSlot].kind != PLAYER_LOCAL)
    {
        // The host gave this machine a slot the map leaves to the computer or disables.
        networkFailurePage = MENU_PAGE_JOIN;
        networkFailureText = "No place for this player on the map";
        startFailed = true;
    }
    TheMusic.Play(0, false);
    initialized = true;
}

void CCtrlGame::Shutdown()
{
    initialized = false;
    TheVoiceBank.Clear();
    TheMusic.Stop();
    DestroyChatWindow();
    StopTimers();
    gamePanel.Shutdown();
    MessageLog.Free();
    for (int i = 0; i < PlayerCount; ++i)
        PlayerStatistics[i].GetFrom(Players[i]);
    TheMap.Free();
    Particles.Reset();
    Selection.Clear();
    Selection.panel = nullptr;
    // The network session is shut only when this game started one, but queued network events are
    // always cleared.
    if (networkGame)
        Multiplayer.Shutdown();
    networkGame = false;
    Multiplayer.ClearEvents();
    NetworkOwnSlot = -1;
    DestroyAllForms();
}

void CCtrlGame::UpdateSound()
{
    // exchange reads and clears in one step, so a tick that arrives during the update is kept for
    // the next frame.
    if (!soundDue.exchange(false))
        return;
    TheVoiceBank.UpdateSoundEvents((int)TheMap.centreX, (int)TheMap.centreY, 0);
    TheMusic.UpdateMusic();
    EnvironmentFX.Update();
}

void CCtrlGame::UpdateMinimap()
{
    if (!minimapDue.exchange(false))
        return;
    TheMap.UpdateMinimap();
}

void RunWorldStep(const TWorldStep& step)
{
    CWorldUpdateServices* s = WorldUpdateServices;
    const int steps = step.steps;
    if (steps != 0)
    {
        for (int p = 0; p < PlayerCount; ++p)
        {
            CPlayer& player = Players[p];
            // Starvation is skipped in the editor.
            if (!step.editor)
                player.UpdateStarving(steps);
            // The walk's cursor lives in the player: a unit that leaves the list (its own death or
            // conversion, or one it kills) moves the cursor so that no unit is skipped or visited twice.
            for (player.updateCursor = 0; player.unitList && player.updateCursor < player.unitCount;)
            {
                CUnit* unit = player.unitList[player.updateCursor++];
                // A negative frame is only logged; the unit is still updated.
                if (s->UnitAnimFrame(unit) < 0)
                    TheLog.Write("#DEBUG: Unit Animframe < 0");
                const int animation = s->UnitAnimation(unit);
                // A unit with no hit points whose animation is neither 4 nor 5 is killed before
                // its update runs.
                if (s->UnitHitPoints(unit) <= 0 && animation != 4 && animation != 5)
                {
                    TheLog.Write("#DEBUG: Invalid animation type for a dead unit");
                    s->KillUnit(unit);
                }
                s->UpdateUnit(unit, steps);
            }
            // -1 marks that no walk of this player's units is under way.
            player.updateCursor = -1;
            for (int i = 0; i < player.buildingCount;)
            {
                CBuilding* building = player.buildingList[i];
                if (s->BuildingHitPoints(building) <= 0)
                {
                    LogAssert("#DEBUG: Destroyed building in the players building list", __LINE__, "C_CtrlGame");
                    // Swap-remove: the last building fills slot i and i is not advanced, so the
                    // moved building is examined next. With [A, B, C] and B dead at i 1, the list
                    // becomes [A, C] and C is checked at i 1.
                    player.buildingList[i] = player.buildingList[player.buildingCount - 1];
                    --player.buildingCount;
                    continue;
                }
                if (step.production != 0)
                {
                    s->UpdateProduction(building, step.production);
                    // A script event of the production may have removed (or deleted) the building.
                    if (i >= player.buildingCount || player.buildingList[i] != building) continue;
                }
                // i advances when Animate reports true, or when the building still sits at i.
                // Otherwise whatever moved into slot i is examined on the next pass.
                if (s->AnimateBuilding(building, steps))
                    ++i;
                else if (i < player.buildingCount && player.buildingList[i] == building)
                    ++i;
            }
        }
    }
    // Scheduling, view animation and particles run even on a frame with no world steps.
    s->ScheduleUnitActions(3);
    TheMapView.AnimateVisibleObjects(steps);
    Particles.Update(steps);
    // Computer players are not updated in the editor.
    if (step.aiStep && !step.editor)
        for (int p = 0; p < PlayerCount; ++p)
            s->UpdateComputerAI(p);
    if (step.scriptTick)
        for (int p = 0; p < PlayerCount; ++p)
            s->UpdateScript(p);
    // The removal point: what died on a full particle pool goes now that no caller holds it.
    Particles.DeleteReleased();
}

TWorldStep ScheduledWorldStep(uint32_t n)
{
    // Step n is n x 4 ticks. AI runs when ticks are a multiple of 32 (every eighth step) and
    // scripts when a multiple of 64 (every sixteenth). Step 16 gives 64 ticks: production 8, AI
    // and script all set. Step 8 gives 32 ticks: production and AI, no script. Step 0 has
    // everything due.
    const uint32_t ticks = n * TimerPeriods[0];
    TWorldStep step;
    step.steps = 1;
    // Production waits for eight world steps.
    step.production = n % 8 == 0 ? 8 : 0;
    step.aiStep = ticks % TimerPeriods[8] == 0;
    step.scriptTick = ticks % TimerPeriods[10] == 0;
    return step;
}

bool GameSecondAtStep(uint32_t n)
{
    // True on every 32nd step (128 / 4), step 0 included.
    return n * TimerPeriods[0] % TimerPeriods[6] == 0;
}

void CCtrlGame::UpdateUnitsAndBuildings(bool editor)
{
    // The camera gets every tick gathered since the last frame.
    TheMap.UpdateCamera(cameraSteps.exchange(0));
    TWorldStep step;
    step.steps = worldSteps.exchange(0);
    // Production waits until world steps are due and at least eight ticks have gathered, then
    // takes all of them. With 10 gathered, production runs with 10.
    if (step.steps != 0 && productionSteps.load() >= 8)
        step.production = productionSteps.exchange(0);
    step.editor = editor;
    // In the editor aiSteps is not exchanged, so it is not reset.
    step.aiStep = !editor && aiSteps.exchange(0) != 0;
    step.scriptTick = scriptDue.exchange(false);
    RunWorldStep(step);
}

void CCtrlGame::RenderGame()
{
    UpdateMinimap();
    TheMap.Render();
    Particles.Render();
    // The drag box is drawn only while the left button is held on a drag that began on the map,
    // and not while the pending command is 6.
    if (leftButtonHeld && dragOnMap && Selection.pendingCommand != 6)
    {
        const int x0 = dragStartX, y0 = dragStartY, x1 = mouseX, y1 = mouseY;
        // A faint fill, a black outline offset one pixel, then a white outline on top.
        DrawBox(x0 + 1, y0 + 1, x1 + 1, y1 + 1, 0x1000FF00u);
        GlobalFunc::DrawRect(x0 + 1, y0 + 1, x1 + 1, y1 + 1, 0xFF000000u);
        GlobalFunc::DrawRect(x0, y0, x1, y1, 0xFFFFFFFFu);
    }
    gamePanel.Render();
    // Rain or snow over the blocks in view; the panel's depth keeps it off the panel.
    TheMapView.SpawnWeatherParticles();
    MessageLog.Render();
    RenderNewObjectiveText();
    gamePanel.RenderHint();
    TheMapView.RenderHoovered(TheMap.hintUnit, TheMap.hintBuilding);
    // Closing only stops the chat window being drawn; the window itself stays created.
    if (shownChatWindow)
    {
        shownChatWindow->Render1Frame();
        if (shownChatWindow->closeRequest)
        {
            shownChatWindow->closeRequest = 0;
            shownChatWindow = nullptr;
        }
    }
    Particles.RenderMinimapMarkers();
}

// Blinks with the pulse: the font's own alpha fades the text and its shadow (the alpha byte of a
// print colour is not used).
void CCtrlGame::RenderNewObjectiveText()
{
    if (!TheMission.newObjective)
        return;
    C2DFont& f = GameFonts[0];
    // The font alpha is restored afterwards, so other prints with font 0 are unaffected. With the
    // pulse between 0.5 and 1.0, the alpha runs from 127 to 255.
    const int saved = f.alpha;
    float pulse = PulseValue.load();
    pulse = pulse < 0.0f ? 0.0f : pulse > 1.0f ? 1.0f : pulse;
    f.alpha = (int)(pulse * 255.0f);
    f.PrintShadow(295, 10, newObjectiveText, 0xFFFFFFu, 0);
    f.alpha = saved;
}

void CCtrlGame::RenderPauseScreen()
{
    // Half-transparent black over the whole virtual screen, with image 115 centred at (517, 375)
    // when images are loaded.
    DrawBox(0, 0, 1024, 768, 0x80000000u);
    if (Images2D)
    {
        C2DImage& image = Images2D[115];
        image.Render(517 - image.width / 2, 375 - image.height / 2);
    }
    GameFonts[0].PrintShadow(512, 360, pausedText, 0xFFFFFFFFu, 2);
}

// One player a call: the next technology whose research building is no longer the player's is
// unlinked.
void CCtrlGame::CheckResearchBuildings()
{
    // A stored index out of range starts again at player 0.
    if (researchCheckPlayer < 0 || researchCheckPlayer >= PlayerCount)
        researchCheckPlayer = 0;
    CPlayer& player = Players[researchCheckPlayer];
    auto nextPlayer = [this] {
        researchCheckTechnology = 0;
        researchCheckPlayer = (researchCheckPlayer + 1) % PlayerCount;
    };
    if (player.kind == PLAYER_DISABLED || player.kind == PLAYER_DEFEATED)
    {
        nextPlayer();
        return;
    }
    // Each call checks at most one technology that has a building, and the next call resumes just
    // after it. The player changes only when the loop runs past the last technology.
    for (int t = researchCheckTechnology < 0 ? 0 : researchCheckTechnology; t < TechnologyCount; ++t)
    {
        CTechnology& technology = player.technologies[t];
        if (!technology.building)
            continue;
        if (!player.HasBuilding(technology.building))
        {
            technology.building = nullptr;
            LogAssert("#DEBUG: Invalid research building found", __LINE__, "C_CtrlGame");
        }
        researchCheckTechnology = t + 1;
        return;
    }
    nextPlayer();
}

void CCtrlGame::TogglePause()
{
    paused = !paused;
    if (paused)
    {
        // Every timer stops except timer 5, so sound updates go on while paused. Script timer
        // clocks are reset for every player.
        StopTimers();
        TheGame.timers[5].Start();
        for (int p = 0; p < PlayerCount; ++p)
            WorldUpdateServices->ResetScriptClocks(p);
    }
    else
        StartTimers();
}

int32_t AutosaveDueTick(int minutes, uint32_t now)
{
    // A negative setting means off (-1). Zero counts as one minute, and the delay is capped at
    // 0x7FFFFFFF ms. Five minutes at tick 1000 gives 301000.
    if (minutes < 0)
        return -1;
    int64_t ms = (int64_t)(minutes == 0 ? 1 : minutes) * 60000;
    if (ms > 0x7FFFFFFF)
        ms = 0x7FFFFFFF;
    int32_t due = (int32_t)(now + (uint32_t)ms);
    // A due tick that happens to wrap to -1 becomes 0 so it is not taken for off.
    return due == -1 ? 0 : due; // -1 means off
}

void CCtrlGame::ResetAutosaveTimer()
{
    NextAutosaveTime = AutosaveDueTick(Config.AutoSave, plat::GetTickCount());
}

void CCtrlGame::RunAutosave()
{
    // While blocked, the due tick is kept, so the save happens on the first frame after the block
    // clears.
    if (formCount != 0 || paused || NextAutosaveTime == -1 || !TheMission.autosaveAllowed)
        return;
    // A signed difference stays right when the tick counter wraps: negative means not yet due.
    if ((int32_t)(plat::GetTickCount() - (uint32_t)NextAutosaveTime) < 0)
        return;
    if (SaveGameFile(SaveGamePath("__Autosave__").c_str()))
        MessageLog.Add(Text("MSG_AUOTSAVE"), 0xFFFFFF);
    else
        MessageLog.Add(Text("MSG_SAVEGAME_ERROR"), 0xFF0000);
    ResetAutosaveTimer();
}

void CCtrlGame::CheckEndOfGame()
{
    const int local = LocalPlayerIndex;
    CPlayer& me = Players[local];
    static const int holdCasts[] = {1, 2, 8, 11, 13, 15}; // castle, barracks, monastery, keep, docks, dark altar
    // The player stays alive while holding any unit or any building of the listed types.
    bool holds = me.unitCount > 0;
    for (int c : holdCasts)
        holds = holds || me.buildingsByType[c] > 0;
    if (!holds && me.kind != PLAYER_DEFEATED)
        me.SetDefeated();
    // A compiled-script mission without objectives is won once no opponent remains. Only disabled,
    // defeated, local and friendly computer players are left out. With a local, a friendly
    // computer, a defeated and an enemy computer player, count is 1 and the game goes on.
    if (TheMission.objectiveCount == 0 && !paused && me.script.compiled)
    {
        int count = PlayerCount;
        for (int p = 0; p < PlayerCount; ++p)
        {
            const int kind = Players[p].kind;
            if (kind == PLAYER_DISABLED || kind == PLAYER_DEFEATED || kind == PLAYER_LOCAL)
                --count;
            else if (kind == PLAYER_COMPUTER && me.IsFriendlyTo(p))
                --count;
        }
        if (count == 0)
        {
            TheMission.missionOver = 1;
            TheMission.continueAtOnce = 0;
        }
    }
    if (me.kind == PLAYER_DEFEATED && !gameOverHandled && !paused)
    {
        // TogglePause leaves paused set, so the victory branch below is skipped in the same call,
        // and gameOverHandled keeps it from running later.
        TogglePause();
        gameOverHandled = true;
        EndGame.victory = 0;
        // The text the local script resigned with, taken before its reset empties it.
        TheMission.defeatText = me.script.messageText;
        EndGame.text = TheMission.defeatText.c_str();
        PushForm(&EndGame);
        pendingGameCommand = GAMECOMMAND_GAMEENDED;
        me.script.Reset();
        MessageLog.Init();
    }
    if (TheMission.missionOver && !gameOverHandled && !paused)
    {
        TogglePause();
        gameOverHandled = true;
        // Unless the mission continues at once, the victory form is shown; otherwise the won
        // command is queued directly.
        if (!TheMission.continueAtOnce)
        {
            EndGame.victory = 1;
            PushForm(&EndGame);
            pendingGameCommand = GAMECOMMAND_GAMEENDED;
        }
        else
            pendingGameCommand = GAMECOMMAND_MISSIONWON;
        me.script.Reset();
        MessageLog.Init();
        CCampaign* campaign = TheMission.GetCampaign();
        CCampaignScenario* mission = TheMission.GetMissionRecord();
        // The result and play time go to the profile only when both the campaign and its mission
        // record are known.
        if (campaign && mission)
        {
            ThePlayerProfiles.SetMissionResult((uint32_t)campaign->id, (uint32_t)mission->id,
                                               (uint32_t)gameSeconds.load());
            ThePlayerProfiles.Save();
        }
    }
}

// After a won or lost mission: the summary or the next briefing.
static CCtrlBase* AfterMission(CCampaignScenario* record)
{
    if (!record)
        return &CtrlSummary;
    // No record, or a record marked for a summary, leads to the summary; otherwise the next
    // briefing follows.
    return record->summary ? static_cast<CCtrlBase*>(&CtrlSummary) : &CtrlBriefing;
}

// Shutdown under the tick lock, as a controller switch does, then Init again.
CCtrlBase* CCtrlGame::Restart()
{
    {
        // Only Shutdown runs under the tick lock; Init runs after it is released.
        std::lock_guard<std::mutex> lock(TheGame.tickLock);
        Shutdown();
    }
    Init();
    // Cleared so that the restart command does not run again on the next frame.
    pendingGameCommand = 0;
    return this;
}

CCtrlBase* CCtrlGame::RunGameCommand()
{
    const int command = pendingGameCommand;
    CPlayer& me = Players[LocalPlayerIndex];
    switch (command)
    {
    // Commands 0 to 2 keep this controller running and leave the pending command as it is.
    case GAMECOMMAND_NONE:
    case 1:
    case 2: return this;
    case GAMECOMMAND_SUMMARY:
        me.kind = PLAYER_DEFEATED;
        CtrlSummary.result = 1;
        return &CtrlSummary;
    case GAMECOMMAND_MAINMENU: TheMission.missionResult = 0; return &CtrlMainMenu;
    case GAMECOMMAND_MISSIONWON: {
        CtrlSummary.result = 0;
        TheMission.missionResult = 1;
        CCampaignScenario* record = TheMission.GetMissionRecord();
        if (!record)
            return &CtrlSummary;
        if (record->autoStart >= 0)
        {
            // A mission that chains to another restarts this controller with the new mission id.
            TheMission.missionId = record->autoStart;
            return Restart();
        }
        if (record->outroCutscene != -1)
        {
            CtrlCutscene.cutsceneId = record->outroCutscene;
            // The cutscene hands over to the summary or the briefing when it ends.
            CtrlCutscene.nextController = AfterMission(record);
            return &CtrlCutscene;
        }
        return AfterMission(record);
    }
    case GAMECOMMAND_MISSIONLOST:
        me.kind = PLAYER_DEFEATED;
        CtrlSummary.result = 1;
        TheMission.missionResult = 2;
        return AfterMission(TheMission.GetMissionRecord());
    case GAMECOMMAND_PAUSEKEY:
        // Key 19 is passed through this controller's own key handler; the command is then cleared
        // so it runs only once.
        OnKeyDown(19);
        pendingGameCommand = 0;
        return this;
    case GAMECOMMAND_RESTART: return Restart();
    case GAMECOMMAND_GAMEENDED:
        // Timers 6 and 9 drive the game seconds and statistics samples, so the clock and
        // statistics stop at game end.
        TheGame.timers[6].Stop();
        TheGame.timers[9].Stop();
        pendingGameCommand = 0;
        return this;
    case GAMECOMMAND_SAVE:
    case GAMECOMMAND_LOAD: {
        const bool save = command == GAMECOMMAND_SAVE;
        const bool ok = save ? SaveGameFile(TheMission.saveName.c_str()) : LoadGameFile(TheMission.saveName.c_str());
        const char* key = save ? (ok ? "MSG_SAVEGAME_OK" : "MSG_SAVEGAME_ERROR")
                               : (ok ? "MSG_LOADGAME_OK" : "MSG_LOADGAME_ERROR");
        MessageLog.Add(Text(key), ok ? 0xFFFFFF : 0xFF0000);
        // A load that fails after a failed start returns to the load page instead of resuming.
        if (!save && startFailed)
            ReturnToLoadPage(); // the running game could not be kept either
        OnKeyDown(19);
        pendingGameCommand = 0;
        return this;
    }
    // Null ends the program, as Run1Frame's contract says.
    default: TheLog.Write("#DEBUG: Invalid game command"); return nullptr;
    }
}

void CCtrlGame::RenderShownCounters()
{
    char text[64];
    if (Config.ShowFps)
    {
        snprintf(text, sizeof text, "Fps:%d", TheGame.framesPerSecond);
        GameFonts[0].Print(1023, 740, text, 0xFFFFFFFFu, 1);
    }
    if (Config.ShowTimer)
    {
        const int s = gameSeconds.load();
        // 125 seconds shows "Time:2:05".
        snprintf(text, sizeof text, "Time:%d:%02d", s / 60, s % 60);
        GameFonts[0].Print(1023, 0, text, 0xFFFFFFFFu, 1);
    }
}

// Arrow keys (Right over Left, Down over Up) while running without the chat window; then the
// screen edges, unless a drag is under way.
void CCtrlGame::ReadScrollInput(int* sx, int* sy) const
{
    *sx = *sy = 0;
    if (!paused && !shownChatWindow)
    {
        // Later checks win: Right overrides Left and Down overrides Up. The edge checks below
        // override the keys.
        if (KeyHeld(VK_LEFT)) *sx = -1;
        if (KeyHeld(VK_RIGHT)) *sx = 1;
        if (KeyHeld(VK_UP)) *sy = -1;
        if (KeyHeld(VK_DOWN)) *sy = 1;
    }
    if (Config.MouseScrolling && !leftButtonHeld)
    {
        // Edge zones are 5 pixels wide on the virtual screen: x below 5 or above 1018, y below 5
        // or above 762.
        if (mouseX < 5) *sx = -1;
        if (mouseY < 5) *sy = -1;
        if (mouseX > 1018) *sx = 1;
        if (mouseY > 762) *sy = 1;
    }
}

void CCtrlGame::ReadChatChord()
{
    // Ctrl+Shift+M held, or a recorded press, opens the chat window. The recorded press is dropped
    // every frame, paused or not.
    if (!paused && (chatChordPressed || (KeyHeld('M') && TheGame.shift && TheGame.ctrl)))
        shownChatWindow = &chatWindow;
    chatChordPressed = false;
}

CCtrlBase* CCtrlGame::Run1Frame()
{
    if (networkFailurePage != 0)
    {
        // The network game could not start (or has no place for this player): back to its page.
        CtrlMainMenu.currentPage = networkFailurePage;
        CtrlMainMenu.networkFailure = networkFailureText.c_str();
        networkFailurePage = 0;
        startFailed = false;
        pendingGameCommand = GAMECOMMAND_MAINMENU;
        // The main menu command clears the mission result and switches to the menu, now set to the
        // failure page.
        return RunGameCommand();
    }
    if (startFailed)
    {
        // Nothing to play or draw: back at once, to the briefing when a campaign mission could not
        // start, else to the menu.
        startFailed = false;
        // A mission error recorded by the briefing sends the player back to it.
        if (CtrlBriefing.missionError.Length() > 0)
        {
            TheMission.missionResult = 0;
            return &CtrlBriefing;
        }
        pendingGameCommand = GAMECOMMAND_MAINMENU;
        return RunGameCommand();
    }
    // What the network threads brought since the last frame runs here, on the main thread.
    Multiplayer.DispatchEvents();
    // The controller's own mouse copy is written back to MousePosition each frame.
    MousePosition.x = mouseX;
    MousePosition.y = mouseY;
    int sx = 0, sy = 0;
    ReadScrollInput(&sx, &sy);
    TheMap.scrollInputX = sx;
    TheMap.scrollInputY = sy;
    // With debug info on, holding F8 ends the program.
    if (Config.DebugInfo && KeyHeld(VK_F8))
        return nullptr;
    ReadChatChord();
    UpdateSound();
    // The world advances before anything is drawn, so the frame shows the updated state.
    UpdateUnitsAndBuildings(false);
    if (statisticsDue.exchange(false))
        for (int p = 0; p < PlayerCount; ++p)
            Players[p].RecordStatisticsSample();
    if (researchCheckDue.exchange(false))
        CheckResearchBuildings();
    // The map view receives this frame's cursor, command, shift state and animation tick before
    // rendering.
    TMapViewInput& in = TheMapView.input;
    in.cursorX = mouseX;
    in.cursorY = mouseY;
    in.command = Selection.pendingCommand;
    in.shift = TheGame.shift;
    in.globalTick = AnimationCounter.load();
    RenderGame();
    // Script overlays are drawn only when the local player index is in range.
    if (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount)
    {
        Players[LocalPlayerIndex].script.RenderScreenTags();
        Players[LocalPlayerIndex].script.RenderMinimapSigns();
    }
    if (paused)
        RenderPauseScreen();
    UpdateForms();
    RenderShownCounters();
    if (Config.DebugInfo)
    {
        // Q hovered unit, W map, E selection, R players, T environment, I and O the local script,
        // Y the watched computer player and U its first battle plan's orders.
        if (KeyHeld('Q') && TheMap.hooveredUnit)
            TheMap.hooveredUnit->DebugDump();
        if (KeyHeld('W'))
            TheMapView.RenderDebugInfo();
        if (KeyHeld('E'))
            Selection.DebugDump();
        if (KeyHeld('R'))
            Players[LocalPlayerIndex].DrawDebugInfo();
        if (KeyHeld('T'))
            EnvironmentFX.DrawDebugInfo();
        if (KeyHeld('I'))
            Players[LocalPlayerIndex].script.DrawDebugInfo();
        if (KeyHeld('O'))
            Players[LocalPlayerIndex].script.DrawSecondDebugPage();
        if (KeyHeld('Y') || KeyHeld('U'))
            if (CComputerAI* ai = WatchedComputerAI())
            {
                if (KeyHeld('Y'))
                    ai->DrawDebugInfo();
                else if (CBattlePlan* plan = ai->GetFirstBattlePlan())
                    plan->DrawOrdersDebugInfo(270, 0);
            }
    }
    // The centre entry is never read, because no scroll takes the branch below it. sx 1 and sy -1
    // select row 0, column 2: cursor 20.
    static const int scrollCursors[3][3] = {{19, 17, 20}, {15, -1, 16}, {22, 18, 21}}; // [sy + 1][sx + 1]
    // Priority: an open form, then scrolling, then the panel, then a left press held over 100 ms.
    // Otherwise the selection picks the cursor.
    if (formCount != 0)
        TheCursors.Set(0);
    else if (sx != 0 || sy != 0)
        TheCursors.Set(scrollCursors[sy + 1][sx + 1]);
    else if (gamePanel.IsPointOverGamePanel(mouseX, mouseY))
        TheCursors.Set(0);
    else if (leftPressTick != 0 && (int32_t)(plat::GetTickCount() - leftPressTick) > 100)
        TheCursors.Set(2);
    else
        Selection.UpdateCursor();
    // Autosave comes before the end check. The command the end check queues runs in this same
    // frame.
    RunAutosave();
    CheckEndOfGame();
    return RunGameCommand();
}
