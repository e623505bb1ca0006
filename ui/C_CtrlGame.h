// The in-game controller: runs a scenario, its timers, frame, input and media.
#pragma once

#include <string>

#include <atomic>
#include <cstdint>

#include "ui/C_CtrlBase.h"
#include "ui/C_GamePanel.h"
#include "ui/C_MENUMessage.h"

class CUnit;
class CBuilding;

// TENUMGAMECOMMAND
enum
{
    GAMECOMMAND_NONE = 0,
    GAMECOMMAND_SUMMARY = 3,
    GAMECOMMAND_MAINMENU = 4,
    GAMECOMMAND_MISSIONWON = 5,
    GAMECOMMAND_MISSIONLOST = 6,
    GAMECOMMAND_PAUSEKEY = 7,
    GAMECOMMAND_RESTART = 8,
    GAMECOMMAND_GAMEENDED = 9,
    GAMECOMMAND_SAVE = 10,
    GAMECOMMAND_LOAD = 11,
};

// Raised by timer 7; the map and selection drawing animate markers by it.
extern std::atomic<uint32_t> AnimationCounter;
// Blinking value 0.5 .. 1.0, moved by timer 2.
extern std::atomic<float> PulseValue;
// The eight player colours, in player order.
extern const uint32_t PlayerColorTable[8];
// A hook for lists of files to preload; nothing reads the name.
void LoadFileList(const char* name);

// The per-object operations of the world update, on the real units, buildings and scripts (tests
// replace them).
class CWorldUpdateServices
{
  public:
    virtual ~CWorldUpdateServices() = default;
    virtual int UnitAnimFrame(CUnit* unit);
    virtual int UnitAnimation(CUnit* unit); // 4 dying, 5 dead
    virtual float UnitHitPoints(CUnit* unit);
    virtual void KillUnit(CUnit* unit);
    // Turning, action buffer, following and the animation frame; false when the unit left its list.
    virtual bool UpdateUnit(CUnit* unit, int steps);
    virtual float BuildingHitPoints(CBuilding* building);
    virtual void UpdateProduction(CBuilding* building, int steps);
    // False when the building left its list.
    virtual bool AnimateBuilding(CBuilding* building, int steps);
    virtual void ScheduleUnitActions(uint32_t budgetMs);
    virtual void UpdateComputerAI(int player);
    virtual void UpdateScript(int player);
    virtual void ResetScriptClocks(int player);
};

extern CWorldUpdateServices* WorldUpdateServices;

// What one world update runs; the controller's timers count it up between frames.
struct TWorldStep
{
    int steps = 0;           // world steps for units, buildings and particles; 0: objects stand still
    int production = 0;      // production steps handed to the buildings; 0: none due
    bool aiStep = false;     // the computer players think
    bool scriptTick = false; // the map and AI scripts run their rules
    bool editor = false;     // no starving step and no computer players
};

// The world update, the one body the controller and every driver without it (headless games,
// benchmarks) run: units and buildings of each player in index order, the unit actions under their
// 3 ms budget, the unowned objects in view, the particles, then the computer players and scripts.
void RunWorldStep(const TWorldStep& step);
// What the controller's timers hand over at the end of world step n (from 1) when each frame runs
// one step and the clock moves one step a frame: production, AI steps and script ticks as their
// timer periods fall.
TWorldStep ScheduledWorldStep(uint32_t n);
// True when the game clock's second (timer 6) falls at the end of world step n.
bool GameSecondAtStep(uint32_t n);

class CCtrlGame : public CCtrlBase
{
  public:
    CCtrlGame() = default;

    void Init() override { InitGame(true); }
    // Init; the editor runs it without network play.
    void InitGame(bool networkPlay);
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Game"; }
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseDoubleClick(int button) override;
    void OnMouseWheelUp() override;
    void OnMouseWheelDown() override;
    void OnKeyDown(uint32_t key) override;
    void OnChar(uint32_t character) override;
    void OnTimer(int timer) override;

    void UpdateUnitsAndBuildings(bool editor);
    void UpdateMinimap();
    void UpdateSound();
    void RenderGame();
    void RenderPauseScreen();
    // The frame rate and game time of the chat line's show switches.
    void RenderShownCounters();
    void RenderNewObjectiveText();
    void CreateChatWindow();
    void DestroyChatWindow();
    void SetTimerPeriods();
    void StartTimers();
    void StopTimers();
    void CheckResearchBuildings();
    void TogglePause();
    // The pending game command; the result is Run1Frame's.
    CCtrlBase* RunGameCommand();
    CCtrlBase* Restart();
    // The map's scroll directions this frame, -1, 0 or +1 each.
    void ReadScrollInput(int* sx, int* sy) const;
    // Ctrl+Shift+M held now, or pressed since the last frame: the chat window is shown.
    void ReadChatChord();
    void CheckEndOfGame();
    void RunAutosave();
    bool SaveGameFile(const char* path);
    bool LoadGameFile(const char* path);
    void LoadGameResources();
    void UnloadGameResources();
    void StartScenario();
    void ResetAutosaveTimer();

    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::atomic<int32_t> cameraSteps{0};
    std::atomic<int32_t> worldSteps{0};
    std::atomic<int32_t> productionSteps{0};
    uint32_t leftPressTick = 0;
    std::atomic<bool> researchCheckDue{false};
    std::atomic<bool> minimapDue{false};
    bool leftButtonHeld = false;
    bool dragOnMap = false;
    std::atomic<bool> soundDue{false};
    bool paused = false;
    std::atomic<int32_t> gameSeconds{0};
    std::atomic<int32_t> aiSteps{0};
    std::atomic<bool> statisticsDue{false};
    std::atomic<bool> scriptDue{false};
    bool gameOverHandled = false;
    uint32_t lastGroupKeyTick = 0;
    int32_t NextAutosaveTime = -1;
    GUIInterface* shownChatWindow = nullptr;
    CMENUMessage chatWindow;
    // Ctrl+Shift+M went down since the last frame (a press may end before the frame looks).
    bool chatChordPressed = false;
    // The last key down was the chord's M: the Enter the window layer makes of Ctrl+M (again
    // with each repeat) is the chord's, not the chat line's.
    bool chatChordEnter = false;
    const char* newObjectiveText = "";
    const char* pausedText = "";
    CGamePanel gamePanel;
    std::atomic<int32_t> pulseAngle{0};
    int32_t researchCheckPlayer = 0;
    int32_t researchCheckTechnology = 0;
    // Input is dropped until Init has ended (the loading screen pumps messages).
    bool initialized = false;
    // Nothing to play (a refused load, a game that could not go on): the next frame returns to the
    // main menu before it draws.
    bool startFailed = false;
    // Init started network play (the configured network mode), which Shutdown ends.
    bool networkGame = false;
    // A refused load with no game left: the menu's load page shows why, in red.
    void ReturnToLoadPage();
    // A network start that failed: the menu page it returns to (0 none) and the failure line.
    int networkFailurePage = 0;
    std::string networkFailureText;

    bool ResourcesLoaded = false;
    struct TLoadedSettings
    {
        int unitTextureDetail = -1;
        int buildingTextureDetail = -1;
        int terrainTextureDetail = -1;
    } LoadedSettings;
};

extern CCtrlGame CtrlGame;

// Loaders of the media slots (used by the in-game resource table).
void LoadUnitModel(float scale, int slot, const char* mesh, const char* texture, int source, uint32_t colorKey);
void LoadModel(int slot, const char* mesh, const char* textures, int source, uint32_t colorKey, int alpha, bool mipMaps);
void LoadBuildingShadows(int width, int height, int slot, const char* mesh, const char* texture, int source,
                         uint32_t colorKey, bool neutral);
// The file the resource table loads into interface image index; null when none.
const char* GameInterfaceImageFile(int index);
// Loading-screen steps of the resource table.
int GameResourceStepCount();

// The designed period of in-game timer 0-11 (0 for the others).
int GameTimerPeriod(int timer);

// "Game files loaded:" time text: whole seconds, '.', truncated hundredths.
void FormatLoadTime(uint32_t ms, char* out, int size);
// The next autosave tick for AUTOSAVE minutes at tick now; -1 when off (0 counts as 1 minute).
int32_t AutosaveDueTick(int minutes, uint32_t now);
