// One military operation of a computer player: target, army in seven categories, route and orders.
#pragma once

#include "script/C_UnitList.h"

#include <cstdint>
#include <vector>

class CBuilding;
class CSaveGame;
class CUnit;

// TENUMBATTLESTATE
enum
{
    // Plan() works only while the state is BATTLE_PLANNING. PHASE_READY moves a land plan to
    // BATTLE_MOVETOTARGET and a sea plan to BATTLE_ATTACK, and Update() ends the plan with
    // BATTLE_COMPLETE or BATTLE_FAILED. BattleStateNames is indexed by these values.
    BATTLE_PLANNING = 0,
    BATTLE_MOVETOTARGET,
    BATTLE_ATTACK,
    BATTLE_FAILED,
    BATTLE_COMPLETE,
    BATTLE_PLANNINGERROR,
    BATTLE_INVALIDTARGET,
    BATTLE_NOTARGET,
    BATTLE_STATECOUNT
};
// TENUMBATTLEPHASE (8 is the unnamed error phase)
enum
{
    // Plan() runs one phase per call, in this order. PHASE_RECRUITARMY and PHASE_TRANSPORTROUTE
    // can take several calls. PHASE_MISSINGUNITS and PHASE_ERROR fall to Plan's default case,
    // which sets BATTLE_PLANNINGERROR.
    PHASE_ANALYZETARGET = 0,
    PHASE_RECRUITARMY,
    PHASE_MAKEBASICROUTE,
    PHASE_TRANSPORTROUTE,
    PHASE_BATTLEROUTE,
    PHASE_BATTLEORDERS,
    PHASE_READY,
    PHASE_MISSINGUNITS,
    PHASE_ERROR
};
// TENUMBATTLETYPE
enum
{
    // Analyse() sets BATTLETYPE_SEA for a cast-13 target building in another region. Area and
    // building targets become LAND or LANDTRANSPORT by region. A unit target keeps the value the
    // plan already had.
    BATTLETYPE_LAND = 0,
    BATTLETYPE_SEA,
    BATTLETYPE_LANDTRANSPORT,
    BATTLETYPE_NONE
};
// TENUMBATTLETARGET
enum
{
    BATTLETARGET_NONE = 0,
    BATTLETARGET_BUILDING,
    BATTLETARGET_UNIT,
    BATTLETARGET_AREA
};
// TENUMBATTLEORDER
enum
{
    // StartOrder() issues these order types and AdvanceOrder() follows them up each update.
    BATTLEORDER_MOVETO = 0,
    BATTLEORDER_MOVETOGARRISON,
    BATTLEORDER_GETINSHIP,
    BATTLEORDER_UNGARRISONSHIP,
    BATTLEORDER_ATTACKBUILDING,
    BATTLEORDER_ATTACKUNIT,
    BATTLEORDER_ATTACKAREA
};
// TENUMORDERSTATE
enum
{
    // StartOrder() moves an order from NOTSTARTED to STARTED. AdvanceOrder() ends it as COMPLETED,
    // FAILED or SKIPPED.
    ORDERSTATE_NOTSTARTED = 0,
    ORDERSTATE_STARTED,
    ORDERSTATE_COMPLETED,
    ORDERSTATE_FAILED,
    ORDERSTATE_SKIPPED
};
// Unit categories of a plan; 0-4 are the land army.
enum
{
    // Indexes units[] and needed[]. The land army is walked as the range
    // PLAN_INFANTRY..PLAN_PRIEST.
    PLAN_INFANTRY = 0,
    PLAN_ARCHER,
    PLAN_CAVALRY,
    PLAN_SIEGE,
    PLAN_PRIEST,
    PLAN_TRANSPORTER,
    PLAN_WARSHIP,
    PlanCategoryCount
};

// Bounds routeDirections and routeValues; SearchRoute clamps each path to the room left after its
// first step.
constexpr int MaxRouteSteps = 1024;
constexpr int MaxRouteWaypoints = 128;
constexpr int MaxOrderWaypoints = 128;
constexpr int MaxBattlePlans = 64;
constexpr int MaxOrderCapacity = 32768;
// Bytes of MarkRoute's resume record: 13 int32 words.
constexpr int RouteResumeSize = 52;

extern const char* const BattleStateNames[BATTLE_STATECOUNT];
extern const char* const BattlePhaseNames[8];
extern const char* const BattleTypeNames[4];
extern const char* const BattleTargetNames[4];
extern const char* const BattleOrderNames[7];
extern const char* const OrderStateNames[5];

// value holds a waypoint kind from BuildWaypoints: 16 is the attack point, 2 a water crossing, and
// 1 or 4 other route points.
struct TRouteWaypoint
{
    int32_t x;
    int32_t y;
    int32_t value;
};

// wait stops Update's walk over the order list at this order. A failed order with fatal set ends
// the plan. An order with skip set is skipped once lossesHP reaches 5% of initialHP.
struct TBattleOrder
{
    int32_t type = BATTLEORDER_MOVETO;
    int32_t state = ORDERSTATE_NOTSTARTED;
    uint8_t wait = 0;
    uint8_t fatal = 0;
    uint8_t skip = 0;
    // The last filled waypoint is the order's destination; with no waypoints, targetX/targetY is
    // used instead.
    int32_t waypoints[MaxOrderWaypoints][2] = {};
    int32_t waypointCount = 0;
    CUnitList units;
    // The ship to board for GETINSHIP, or the unit to attack for ATTACKUNIT and ATTACKAREA.
    CUnit* unit = nullptr;
    CBuilding* building = nullptr;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t targetRange = 0;
};

// Copying is deleted: MarkRoute allocates extraBuffer with new[] and frees it on the next call.
class CBattlePlan
{
  public:
    CBattlePlan(int owner, int recruitLimit);
    ~CBattlePlan();
    CBattlePlan(const CBattlePlan&) = delete;
    CBattlePlan& operator=(const CBattlePlan&) = delete;

    // Target set-up (each starts with Reset).
    void Reset();
    bool SetTargetBuilding(CBuilding* building);
    CBuilding* FindTargetBuilding(int player, int buildingCast);
    void SetTargetUnit(CUnit* unit);
    CUnit* FindTargetUnitByCast(int player, int unitCast);
    void SetTargetArea(int player, int x, int y, int range);
    // Counts the defenders on the disc around the target and balances the needs against the limits.
    void ComputeNeeds(int siege);
    void BalanceNeeds();

    // Membership.
    void RemoveUnit(CUnit* unit);
    void ReleaseList(CUnitList& list);
    void ReleaseAllUnits();
    void ReplaceUnit(CUnit* oldUnit, CUnit* newUnit);
    bool IsUnitInActiveOrder(CUnit* unit);
    bool HasUnit(CUnit* unit) const;
    int GetRecruitedCount() const;
    int GetRecruitedLandCount() const;
    int GetNeededLandCount() const;
    void OnUnitRemoved(CUnit* unit);
    void OnBuildingDestroyed(CBuilding* building);
    void SelectUnits();

    // Planning and execution (C_BattlePlan_Phases.cpp).
    void Plan();
    void Update();
    bool AttackAround();

    // Debug pages.
    void DrawDebugInfo(int x, int y);
    void DrawOrdersDebugInfo(int x, int y);

    void FreeRoute();
    void FreeOrders();
    // Room for the given number of orders (the old ones are dropped).
    void AllocOrders(int capacity);
    TBattleOrder* AddOrder(int type, bool wait);

    void SaveGame(CSaveGame* stream);
    // A damaged plan fails the stream.
    bool LoadGame(CSaveGame* stream);

    int32_t owner;
    int32_t state = BATTLE_PLANNING;
    int32_t nextPhase = PHASE_ANALYZETARGET;
    int32_t battleType = BATTLETYPE_LAND;
    int32_t recruitLimit = 0;
    // The low three bits of each byte index PathDirectionX/Y. Steps run from startX/startY toward
    // the target.
    uint8_t routeDirections[MaxRouteSteps] = {};
    int32_t routeCount = 0;
    // Flags per route step: 1 marks a turn or shore change, 2 the step where a search was resumed
    // after a shore, 8 the rally step. BuildWaypoints also reads 4.
    uint32_t routeValues[MaxRouteSteps] = {};
    TRouteWaypoint waypoints[MaxRouteWaypoints] = {};
    int32_t waypointCount = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t attackX = 0;
    int32_t attackY = 0;
    // Non-null only while MarkRoute is paused at a shore; it holds the resume record.
    uint8_t* extraBuffer = nullptr;
    int32_t extraSize = 0;
    TBattleOrder* orders = nullptr;
    int32_t orderCount = 0;
    int32_t orderCapacity = 0;
    // Set in PHASE_READY; Update() does nothing until then.
    uint8_t executable = 0;
    int32_t targetType = BATTLETARGET_NONE;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t targetRange = 0;
    CBuilding* targetBuilding = nullptr;
    CUnit* targetUnit = nullptr;
    // -1 lets AttackAround take buildings of any player that is not the owner and not friendly to
    // it.
    int32_t targetPlayer = -1;
    int32_t targetRegion = 0;
    CUnitList units[PlanCategoryCount];
    int32_t needed[PlanCategoryCount] = {};
    int32_t limits[4] = {};
    // Sum of the maximum hit points of the military units in the land army, taken when the
    // movement orders are built.
    int32_t initialHP = 0;
    int32_t lossesHP = 0;
};

class CBattlePlanList
{
  public:
    CBattlePlanList() = default;
    ~CBattlePlanList()
    {
        DeleteAll();
        FreeRetired();
    }
    CBattlePlanList(const CBattlePlanList&) = delete;
    CBattlePlanList& operator=(const CBattlePlanList&) = delete;

    CBattlePlan* Add(int owner, int recruitLimit);
    void Delete(int index);
    void Remove(CBattlePlan* plan);
    void DeleteAll();
    int IndexOf(const CBattlePlan* plan) const;
    // While held, deleted plans leave the list but stay allocated until the last release, so a plan
    // whose event handler ended every plan can finish its own step.
    void Hold() { held++; }
    void Release();
    void PlanNext();
    void ExecuteNext();

    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream, int owner);

    CBattlePlan* plans[MaxBattlePlans] = {};
    int32_t count = 0;
    int32_t planCursor = 0;
    int32_t executeCursor = 0;
    // Count limit for the list; Add's use of it is not shown here.
    int32_t max = 2;

  private:
    void Dispose(CBattlePlan* plan);
    void FreeRetired();
    int held = 0;
    // Plans deleted while held wait here until FreeRetired; the destructor frees them as well.
    std::vector<CBattlePlan*> retired;
};
