// The computer player embedded in every player: role lists, strategic numbers, timers, battle plans.
#pragma once

#include "script/C_BattlePlan.h"
#include "script/C_BuildingList.h"
#include "script/C_IdList.h"
#include "script/C_UnitList.h"
#include "world/C_GameMap.h"

#include <cstdint>
#include <vector>

class CSaveGame;
class CUnit;
class CBuilding;

constexpr int StrategicNumberCount = 38;
constexpr int AITimerCount = 11;
constexpr int ResearchGroupCount = 11;
constexpr int AIBuildingTypeCount = 19;
constexpr int MaxTowerRequests = 65536;
constexpr uint32_t AIBlockMs = 20000;

using TStrategicNumbers = int32_t[StrategicNumberCount];

// The thirteen role lists, in order.
enum
{
    ROLE_IDLE = 0,
    ROLE_LUMBERJACK,
    ROLE_STONEMINER,
    ROLE_GOLDMINER,
    ROLE_BUILDER,
    ROLE_MILITARY,
    ROLE_PRIEST,
    ROLE_TRANSPORT,
    ROLE_CAVALRYEXPLORER,
    ROLE_EXPLORER,
    ROLE_SHIPEXPLORER,
    ROLE_GUARD,
    ROLE_DEFENDER,
    RoleCount
};

// The eleven timers, in order.
enum
{
    TIMER_WORKER = 0,
    TIMER_MILITARY,
    TIMER_BUILD,
    TIMER_REPAIR,
    TIMER_TRAIN,
    TIMER_RESEARCH,
    TIMER_BATTLEPLAN,
    TIMER_EXECUTE,
    TIMER_CONSTRUCTIONS,
    TIMER_TOWERS,
    TIMER_DEFENDERS
};

// The three request flags, in field order.
enum
{
    REQUEST_TRAIN = 0,
    REQUEST_BUILD,
    REQUEST_RESEARCH
};

struct TCostTriple
{
    int32_t wood;
    int32_t stone;
    int32_t gold;
};

struct TTowerRequest
{
    CBuilding* tower; // null: not built yet
    int32_t archers;
    int32_t x;
    int32_t y;
};

// What Init reads from the whole map, gathered by one pass over the blocks when first asked and
// shared by the computer players initialised after it (one map load) until a script command runs:
// the centres of town buildings and each owner's buildings, both in the blocks' column order.
class CComputerAIMapScan
{
  public:
    static constexpr int PlayerSlots = 8;
    const std::vector<TMapPoint>& TownCentres();
    const std::vector<CBuilding*>& BuildingsOf(int player);
    // The scan as of now from the buildings on their origin blocks in the blocks' column order
    // (what a whole-map pass just met), instead of a pass of its own.
    void TakeOrigins(const std::vector<CBuilding*>& origins);

  private:
    bool IsCurrent() const;
    void Scan();
    void Take(CBuilding* b);
    bool scanned = false;
    int64_t commandsAtScan = 0;
    std::vector<TMapPoint> townCentres;
    std::vector<CBuilding*> owned[PlayerSlots];
};

extern const int AITimerPeriods[AITimerCount];
extern const int StrategicNumberDefaults[StrategicNumberCount];

class CComputerAI
{
  public:
    // Data, battle-plan operations, save form (C_ComputerAI.cpp).
    // scan: shared by the players initialised together; null scans the map for this player alone.
    void Init(int player, CComputerAIMapScan* scan = nullptr);
    void ResetResearchQueues();
    void DeleteBattlePlans();
    CBattlePlan* GetFirstBattlePlan();
    void GetHomePosition(int* x, int* y);
    void RemoveFromBattlePlans(CBuilding* building, CUnit* unit);
    void RemoveUnitFromBattlePlans(CUnit* unit);
    void OnBattlePlanEnded(CBattlePlan* plan);
    bool AddBattlePlanAttackBuilding(CBuilding* building);
    bool AddBattlePlanAttackBuildingCast(int player, int type);
    bool AddBattlePlanAttackUnit(CUnit* unit);
    bool AddBattlePlanAttackUnitCast(int player, int cast);
    bool AddBattlePlanAttackArea(int x, int y, int radius, int player);
    bool AttackPlayer(int player);
    CUnit* GetUnitForBattle(int cast, int x, int y);
    CUnit* TakeNearestUnit(CUnitList& list, int cast, int x, int y);
    void SelectBattlePlanUnits(int n);
    void DeleteBattlePlan(int n);
    void SetBuildingDefendProps(int type, int a, int b, int c);
    void OnResourcesAdded(int wood, int stone, int gold);
    void DrawDebugInfo();
    void SaveGame(CSaveGame* stream);
    // A damaged section fails the stream (false).
    bool LoadGame(CSaveGame* stream);

    // Thinking and economy (C_ComputerAI_Think.cpp).
    void Update();
    void AddUnit(CUnit* unit);
    void OnUnitDied(CUnit* unit);
    bool CanAffordUnit(int cast);
    bool CanAffordBuilding(int type);
    bool IsHouseNeeded();
    // True unless a coordinate of the remembered place is -1.
    bool FindStoragePlace();
    bool IsTowerNeeded();
    CBuilding* TrainUnit(int cast);
    void UpdateTraining();
    void UpdateMilitary();
    void AllocateWorkers();
    void UpdateTowers();
    void CheckConstructions();
    void RepairBuildings();
    void ReleaseDefenders();
    // Counts over the military, guard and explorer lists.
    int CountCast(int cast) const;

    // Construction, research and defence (C_ComputerAI_Build.cpp).
    bool BuildBuilding(int x, int y, int type); // x = y = -1: no place given
    bool BuildTower();
    CUnit* FindWorkerNear(int x, int y);
    bool SendBuilder(CBuilding* building);
    void NoteStoragePlace(CUnit* worker, int distance);
    CBuilding* ResearchTechnology(int technology);
    int FindAffordableTechnologyOfGroup(int group);
    void ResearchTechnologyOfGroup(int group);
    bool CanAffordTechnology(int technology);
    void OnBeingAttacked(CUnit* unit, CBuilding* building, CUnit* attacker);
    void CallDefenders(int x, int y, int radius, CBuilding* building, float weight);
    void OnUnitAttacked(CUnit* unit);
    void AddBuilding(CBuilding* building);
    void OnBuildingDestroyed(CBuilding* building);
    void AddUnfinishedBuilding(CBuilding* building);
    void OnTechnologyResearched(int technology);
    void OnUnitPathFailed(CUnit* unit);
    void ReleaseBuilder(CUnit* worker);

    // The script reads and sets the request flags as (build, train, research).
    void GetRequestFlags(uint8_t* flags) const;
    void SetRequestFlags(const uint8_t* flags);
    int GetDodgeLevel() const { return dodgeLevel; }

    int32_t owner = -1;
    uint8_t hasKeep = 0;
    int32_t homeX = 0;
    int32_t homeY = 0;
    int32_t storagePlace[2] = {-1, -1};
    int32_t townRadius = 5;
    int32_t timers[AITimerCount] = {};
    uint8_t requestFlags[3] = {}; // train, build, research
    int32_t unnamedWords[2] = {};
    uint32_t notFoundTicks[3] = {};                     // wood, stone, gold; 0 = none
    uint32_t placeFailTicks[AIBuildingTypeCount] = {};  // 0 = none
    int32_t strategicNumbers[StrategicNumberCount] = {};
    CBattlePlanList battlePlans;
    CIdList researchQueues[ResearchGroupCount];
    CUnitList roles[RoleCount];
    CBuildingList unfinished;
    CBuildingList constructions;
    int32_t defendProps[AIBuildingTypeCount][3] = {};
    CBuildingList towers;
    std::vector<TTowerRequest> towerRequests;
    TCostTriple unitCosts[36] = {};
    TCostTriple buildingCosts[AIBuildingTypeCount] = {};
    TCostTriple technologyCosts[61] = {};
    float attackWeights[AIBuildingTypeCount] = {};
    int32_t lastWords[2] = {};
    int32_t dodgeLevel = 0;

  private:
    void AppendTowerRequest(int archers, int x, int y);
    void RemoveTowerRequest(int index);
    bool BlockedByTick(uint32_t tick) const;
};

// True while the unit lives (the unit's own truncating test).
bool AIUnitAlive(CUnit* unit);
// The start-up disc of radius r (r below 1 counts as 1, above 30 as 30); null before start-up.
const class CRangeTable* AIDisc(int r);
