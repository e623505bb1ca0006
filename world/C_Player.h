// One of the eight sides of a game.
#pragma once

#include "engine/C_Str.h"
#include "script/C_ComputerAI.h"
#include "script/C_Script.h"
#include "world/C_GameMap.h"
#include "world/C_Technology.h"

#include <cstdint>

class CUnit;
class CBuilding;
class CRangeTable;
class CSaveGame;
struct TNetMessage;
struct TTechTreeItem;

constexpr int PlayerCount = 8;
constexpr int MaxPlayerUnits = 256;
constexpr int MaxPlayerBuildings = 1024;
constexpr int UnitCastCount = 36;
constexpr int BuildingCastCount = 19;
constexpr int AlertCellSize = 16;    // blocks per alert cell side
constexpr int AlertGridSize = 16;    // cells per side
constexpr int MaxNetworkText = 4096; // bytes kept per sender
constexpr int InitialHistoryCapacity = 512;

// TENUMPLAYERTYPE
enum
{
    PLAYER_DISABLED = 0,
    PLAYER_LOCAL = 1,
    PLAYER_COMPUTER = 2,
    PLAYER_MULTIPLAYER = 3,
    PLAYER_DEFEATED = 4
};

// Unit categories counted by AddUnit.
enum
{
    CATEGORY_WORKERS = 0,
    CATEGORY_MELEE,
    CATEGORY_RANGED,
    CATEGORY_CAVALRY,
    CATEGORY_CATAPULTS,
    CATEGORY_PRIESTS,
    CATEGORY_SHIPS,
    CATEGORY_COUNT
};

// Game counters.
enum
{
    COUNTER_UNITS_CREATED = 0,
    COUNTER_UNITS_LOST,
    COUNTER_UNITS_KILLED,
    COUNTER_BUILDINGS_BUILT,
    COUNTER_BUILDINGS_LOST,
    COUNTER_BUILDINGS_DESTROYED,
    COUNTER_ARROWS_SHOT,
    COUNTER_ARROWS_HIT_UNIT,
    COUNTER_ARROWS_HIT_BUILDING,
    COUNTER_COUNT
};

// One 16 x 16-block cell of the attack alerts.
struct TAttackAlert
{
    uint32_t tick; // 0 = none
    CUnit* unit;
    CBuilding* building;
    CUnit* attacker;
};

// The seen flags of one player's block columns that a pass over neighbouring columns computes
// once (GetFogOfWarColumn); column c is kept in place c mod 3.
struct TFogSeenColumns
{
    int32_t column[3] = {-1, -1, -1};
    int32_t rowFrom = 0; // the rows they hold
    int32_t rowTo = -1;
    uint8_t seen[3][MapMaxSize + 2];
};

// One statistics sample (8 bytes in a saved game).
struct TStatisticsSample
{
    int32_t workers;
    int32_t others;
};

class CRandomRun;

class CPlayer
{
  public:
    // A player knows its slot among the Players from construction on (0 for one standing alone).
    explicit CPlayer(int slot = 0);
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Lifecycle and per-frame.
    // aiScan: the map scan shared by the computer players initialised together (null: their own).
    void Init(int playerIndex, int playerTeam, int playerKind, const char* scriptFile,
              CComputerAIMapScan* aiScan = nullptr);
    void Free();
    bool ScheduleUnitActions();
    void UpdateComputerAI();
    void UpdateStarving(int amount);
    void RecordStatisticsSample();
    void DrawDebugInfo();
    void CompileScript(const char* scriptFile);
    void ReinitComputerAI(const char* scriptFile, CComputerAIMapScan* aiScan = nullptr);

    // Units and buildings.
    CUnit* AddUnit(int unitCast, int x, int y);
    int RemoveUnit(CUnit* unit);
    // Refuses (false) when the list is full.
    bool AddConvertedUnit(CUnit* unit);
    void OnUnitProduced(CUnit* unit);
    bool HasUnit(CUnit* unit) const;
    CBuilding* AddBuilding(int buildingCast, int x, int y);
    // Its random numbers come from the run of draws when given (see CreateResource).
    CBuilding* AddResource(int resourceKind, int x, int y, int amount, int treeCast, CRandomRun* draws = nullptr);
    CBuilding* AddDecoration(int subtype, int x, int y);
    void AddBuildingUnderConstruction(CBuilding* building);
    void OnBuildingCompleted(CBuilding* building);
    void AddConvertedBuilding(CBuilding* building);
    void RemoveBuilding(CBuilding* building);
    bool HasBuilding(CBuilding* building) const;

    // Economy and rules.
    bool SpendResources(int spendWood, int spendStone, int spendGold, bool commit);
    void AddResources(int addWood, int addStone, int addGold);
    int GetPopulationCapacity() const;
    bool IsPopulationFull(bool* hard) const;
    bool IsUnitAvailable(int unitCast) const;
    bool IsBuildingAvailable(int buildingCast) const;
    int GetMilitaryUnitCount() const;
    int GetProductionBuildingCount() const;
    bool IsFriendlyTo(int player) const;
    int GetResourceSearchRange() const;
    void SetDefeated();
    TTechTreeItem* GetSpellCastData();
    void ResetSpellTechnology();
    void SelectNextIdleWorker();
    void SelectNextIdleUnit();
    void OnEnemyUnitSighted(CUnit* unit);

    // Computer player and script relays.
    void NotifyAIUnitEvent(CUnit* unit, int value);
    void NotifyAIBuildingTarget(CBuilding* object, int value);
    void NotifyAIBattleEvent(CBuilding* building, CUnit* unit);

    // Network.
    void OnNetworkMessage(const TNetMessage& message);
    void OnNetworkPlayerJoined(int slot, const char* playerName);
    void OnNetworkPlayerLeft(int slot);
    void SendUnitHitMessage(CUnit* attacker, CUnit* target, int valueA, int valueB);

    // Persistence: a refused section fails the stream with "Error reading file".
    void AddReferences();
    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream);

    // Visibility (C_Player_Visibility.cpp).
    // Zeroes the view grids and alerts below: only the rectangle written since the last clear.
    void ClearView();
    // Every write to explored, unitSight or buildingSight widens the written rectangle (columns
    // and rows x0..x1, y0..y1, corners or blocks) so that ClearView clears it; writes to
    // attackAlerts set alertsWritten.
    void MarkViewWritten(int x0, int y0, int x1, int y1)
    {
        if (x0 < viewWritten.x0) viewWritten.x0 = static_cast<int16_t>(x0 < 0 ? 0 : x0);
        if (y0 < viewWritten.y0) viewWritten.y0 = static_cast<int16_t>(y0 < 0 ? 0 : y0);
        if (x1 > viewWritten.x1) viewWritten.x1 = static_cast<int16_t>(x1 > MapMaxSize ? MapMaxSize : x1);
        if (y1 > viewWritten.y1) viewWritten.y1 = static_cast<int16_t>(y1 > MapMaxSize ? MapMaxSize : y1);
    }
    // The blocks or corners a writer touched, grown one at a time (x0 > x1: none).
    struct TViewArea
    {
        int x0 = MapMaxSize + 1, y0 = MapMaxSize + 1, x1 = -1, y1 = -1;
        void Add(int x, int y)
        {
            x0 = x < x0 ? x : x0;
            x1 = x > x1 ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y > y1 ? y : y1;
        }
    };
    void MarkViewWritten(const TViewArea& area)
    {
        if (area.x0 <= area.x1) MarkViewWritten(area.x0, area.y0, area.x1, area.y1);
    }
    void MarkViewWritten() { MarkViewWritten(0, 0, MapMaxSize, MapMaxSize); }
    // Explores every corner at the highest level (the map revealed).
    void ExploreAll();
    void ExploreArea(int x, int y, const CRangeTable* table);
    void ExploreRectangle(int x0, int y0, int x1, int y1, int level);
    void RefreshFogColours(int x, int y, const CRangeTable* table, bool whole);
    void AddUnitSight(int x, int y, const CRangeTable* table, int delta);
    void AddBuildingSight(int x0, int y0, int x1, int y1, int delta);
    int GetFogOfWarLevel(int x, int y) const;
    // GetFogOfWarLevel of the corners (x, y0) .. (x, y1) into out[y0 .. y1]; a pass over
    // neighbouring columns may keep their seen flags in `kept` (the grids unchanged meanwhile).
    void GetFogOfWarColumn(int x, int y0, int y1, uint8_t* out, TFogSeenColumns* kept = nullptr) const;
    bool IsBlockVisible(int x, int y) const;
    bool IsBlockExploredAndVisible(int x, int y) const;
    void OnUnitAttacked(CUnit* unit, CUnit* attacker, bool notify);
    void OnBuildingAttacked(CBuilding* building, CUnit* attacker, bool notify);
    // Idle soldiers (aggressive or defensive stance) that have the attacked place (x, y) within their
    // sight range turn on the attacker.
    void CallIdleSoldiers(int x, int y, CUnit* attacker);
    bool WasAttackedRecently(int x, int y) const;
    // Clears the alert words naming the object (unit, building or attacker), and the tick.
    void ClearAlertsOf(const void* object);

    // Factories: new objects of the class for the cast, or null for an unknown cast.
    CUnit* CreateUnit(int unitCast);
    CBuilding* CreateBuilding(int buildingCast, int resourceKind, int treeCast, int subtype);

    // Technologies (C_Technology.cpp); ids outside 0..60 are refused.
    void ResetTechnologies(int owner);
    void ClearTechnologyProgress(int id);
    void SetTechnologyEnabled(int id, bool on);
    void GrantTechnology(int id);
    void CollectRequiredTechnologies(int id, T_Array<int32_t>& list);
    void CollectDependentTechnologies(int id, T_Array<int32_t>& list);
    bool IsTechnologyAvailable(int id);
    void ApplyTechnologyEffect(int id);
    void ApplyTechnologyUpgrades(int id);

    CStr name;
    int32_t index;
    int32_t team;
    int32_t kind; // TENUMPLAYERTYPE
    int32_t colourScheme;
    CComputerAI computerAI;
    uint32_t lastStarvingTick = 0; // 0 = none
    uint8_t starvingEnabled = 1;
    int32_t populationLimit = 256;
    int32_t wood = 1000;
    int32_t gold = 1000;
    int32_t stone = 1000;
    int32_t categoryCount[CATEGORY_COUNT] = {};
    int32_t unitsInTraining = 0;
    int32_t inTrainingByType[UnitCastCount] = {};
    int32_t buildingsByType[BuildingCastCount] = {}; // finished buildings by building cast
    int32_t underConstructionByType[BuildingCastCount] = {};
    int32_t unitsByType[UnitCastCount] = {};
    uint8_t militaryType[UnitCastCount] = {};
    uint8_t productionType[BuildingCastCount] = {};
    int32_t harvested[3] = {}; // wood, stone, gold
    int32_t gameCounters[COUNTER_COUNT] = {};
    int32_t unitsConverted = 0;
    int32_t buildingsConverted = 0;
    TStatisticsSample* history = nullptr;
    uint32_t historyCapacity = 0;
    uint32_t historyCount = 0;
    int32_t firstPassCursor = 0;
    int32_t secondPassCursor = 0;
    int32_t updateCursor = -1; // the world update's walk of the unit list; -1 when not walking
    CTechnology technologies[TechnologyCount];
    uint8_t unitAllowed[UnitCastCount] = {};
    uint8_t buildingAllowed[BuildingCastCount] = {};
    uint8_t ally[PlayerCount];

    // Counts are 16-bit so that many overlapping sights never wrap; saves keep min(count, 255).
    uint8_t explored[MapCornerCount];  // corners, index x * 257 + y
    uint16_t unitSight[MapBlockCount]; // blocks, index x * 256 + y
    uint16_t buildingSight[MapBlockCount];
    TAttackAlert attackAlerts[AlertGridSize * AlertGridSize]; // index cx * 16 + cy
    // The rectangle of the view grids written since they were cleared (x0 > x1: none).
    struct TViewRect
    {
        int16_t x0, y0, x1, y1;
    } viewWritten = {MapMaxSize + 1, MapMaxSize + 1, -1, -1};
    bool alertsWritten = false;

    CUnit** unitList;
    int32_t unitCount;
    CBuilding** buildingList;
    int32_t buildingCount;
    CStr networkText[PlayerCount];
    uint8_t reportUnknownTypes = 1;
    TTechTreeItem* castData = nullptr;
    int32_t castDataValue = 0;
    CScript script;
    // The map size of the last loaded section (0 before a load); the map's own section must match.
    int32_t loadedWidth = 0;
    int32_t loadedHeight = 0;

  private:
    void AppendBuilding(CBuilding* building);
    void SelectNextIdle(bool workers);
    void AddMessage(const char* key, uint32_t colour, const char* replacement);
};

extern CPlayer Players[PlayerCount];

// An index that names one of the Players.
inline bool IsPlayerIndex(int p)
{
    return p >= 0 && p < PlayerCount;
}

// Logs a hit between the units of two machines: "<what>: unit O/I by O/I, hit points B -> A", the
// target's and the attacker's owner and list index, the target's hit points before and now.
void LogNetworkHit(const char* what, CUnit* attacker, CUnit* target, int hitPointsBefore);

// One frame of the unit scheduler: calls ScheduleUnitActions on the players that have not yet
// returned false, while less than budgetMs milliseconds have passed.
void ScheduleAllUnitActions(uint32_t budgetMs = 3);
