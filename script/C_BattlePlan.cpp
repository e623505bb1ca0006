/*
 * Holds the computer player's battle plans. Each CBattlePlan records a target (a building, a unit
 * or an area), the army it needs per category, the units recruited into per-category lists, a
 * route and an order array; CBattlePlanList owns the plans and works them one at a time in turn.
 * Every target setter first Resets the plan, then fills the target fields and derives the needs
 * through ComputeNeeds and BalanceNeeds. Units leave a plan through RemoveUnit, which hands them
 * back to the owner's computer AI. Other code reports lost units and buildings through
 * OnUnitRemoved and OnBuildingDestroyed so no stale pointer stays. Save and load write the fields
 * in one fixed order, and loading range-checks every count and enum before using it.
 */
#include "script/C_BattlePlan.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <algorithm>
#include <cstring>
#include <string>

// Indexed by state, phase, type and order values; only the debug pages read them.
const char* const BattleStateNames[BATTLE_STATECOUNT] = {"Planning", "Move-to-target",  "Attack",         "Failed",
                                                         "Complete", "Planning error", "Invalid target", "No-target"};
const char* const BattlePhaseNames[8] = {"Analyze-target", "Recruit-army",  "Make-basic-route", "Transport-route",
                                         "Battle-route",   "Battle-orders", "Ready",            "Missing-units"};
const char* const BattleTypeNames[4] = {"Land", "Sea", "Land-transport", "None"};
const char* const BattleTargetNames[4] = {"None", "Building", "Unit", "Area"};
const char* const BattleOrderNames[7] = {"Move-to",        "Move-to-garrison", "Get-in-ship", "Ungarrison-ship",
                                         "Attack-building", "Attack-unit",      "Attack-area"};
const char* const OrderStateNames[5] = {"Not started", "Started", "Completed", "Failed", "Skipped"};

namespace
{
// Infantry, archers and cavalry that a defender of the cast asks for.
void DefenderNeeds(int cast, int* need)
{
    // Adds to the counts already in need, so the caller zeroes them first; casts not listed add
    // nothing. A hero cavalry adds 1 infantry, 2 archers and 2 cavalry.
    int inf = 0, arc = 0, cav = 0;
    switch (cast)
    {
    case UNIT_WARRIOR:
    case UNIT_LIGHTCAVALRY:
    case UNIT_KNIGHT:
    case UNIT_HEAVYCAVALRY:
        arc = cav = 1;
        break;
    case UNIT_ARCHER:
    case UNIT_CATAPULT:
    case UNIT_CROSSBOWMAN:
    case UNIT_UNDEAD:
    case UNIT_SETTLER:
        inf = 1;
        break;
    case UNIT_DEMOLISHMAN:
    case UNIT_DEMON:
        arc = 1;
        break;
    case UNIT_GIANT:
        inf = arc = cav = 1;
        break;
    case UNIT_KING:
        inf = arc = 1;
        break;
    case UNIT_HEROCAVALRY:
        inf = 1;
        arc = cav = 2;
        break;
    default:
        break;
    }
    need[PLAN_INFANTRY] += inf;
    need[PLAN_ARCHER] += arc;
    need[PLAN_CAVALRY] += cav;
}
} // namespace

CBattlePlan::CBattlePlan(int planOwner, int limit) : owner(planOwner), recruitLimit(limit) {}

CBattlePlan::~CBattlePlan()
{
    FreeRoute();
    FreeOrders();
}

// Only the resume buffer is heap memory; the route arrays are fixed, so their count is just
// zeroed.
void CBattlePlan::FreeRoute()
{
    delete[] extraBuffer;
    extraBuffer = nullptr;
    extraSize = 0;
    routeCount = 0;
}

void CBattlePlan::FreeOrders()
{
    delete[] orders;
    orders = nullptr;
    orderCount = orderCapacity = 0;
}

// Any existing orders are discarded first. The capacity is clamped to 0..MaxOrderCapacity, and 0
// leaves orders null.
void CBattlePlan::AllocOrders(int capacity)
{
    FreeOrders();
    capacity = std::clamp(capacity, 0, MaxOrderCapacity);
    if (capacity > 0) orders = new TBattleOrder[capacity];
    orderCapacity = capacity;
}

// Returns the next free slot reset to defaults, or null once capacity is reached. The pointer is
// valid until the orders are freed or reallocated.
TBattleOrder* CBattlePlan::AddOrder(int type, bool wait)
{
    if (orderCount >= orderCapacity)
    {
        LogAssert("#DEBUG: Battleplan orders out of range", __LINE__, "C_BattlePlan");
        return nullptr;
    }
    TBattleOrder& order = orders[orderCount++];
    order = TBattleOrder();
    order.type = type;
    order.wait = wait ? 1 : 0;
    return &order;
}

// Clears the target, needs, waypoints and unit lists, but not the orders, route, limits, HP
// statistics or executable flag. Lists are emptied with Clear, not ReleaseList, so the units' AI
// fields and the AI's pools are left as they are.
void CBattlePlan::Reset()
{
    state = BATTLE_PLANNING;
    nextPhase = PHASE_ANALYZETARGET;
    battleType = BATTLETYPE_LAND;
    targetType = BATTLETARGET_NONE;
    targetRange = 0;
    targetBuilding = nullptr;
    targetUnit = nullptr;
    targetPlayer = -1;
    for (CUnitList& list : units)
        list.Clear();
    std::memset(needed, 0, sizeof(needed));
    waypointCount = 0;
    std::memset(routeValues, 0, sizeof(routeValues));
}

// Counts the enemy defenders on a disc around the target (radius capped at 29) and adds what each
// asks for. An enemy is a unit of targetPlayer when one is set, else any unit not friendly to the
// owner. Siege then sets the siege count and at least two infantry per siege unit: siege 2 with
// one archer found gives infantry max(1, 4) = 4.
void CBattlePlan::ComputeNeeds(int siege)
{
    std::memset(needed, 0, sizeof(needed));
    if (const CRangeTable* disc = AIDisc(std::min(targetRange, 29)))
        for (int i = 0; i < disc->count; i++)
        {
            const int x = targetX + disc->entries[i].dx, y = targetY + disc->entries[i].dy;
            if (!TheMap.IsOnMap(x, y)) continue;
            CUnit* u = TheMap.Block(x, y).unit;
            // A unit larger than a block counts once, at its anchor.
            if (!u || u->blockX != x || u->blockY != y || u->GetHitPoints() < 1) continue;
            const bool enemy = targetPlayer >= 0 ? u->owner == targetPlayer : !u->IsFriendlyTo(owner);
            if (enemy) DefenderNeeds(u->GetUnitCast(), needed);
        }
    needed[PLAN_SIEGE] = siege;
    needed[PLAN_INFANTRY] = std::max(needed[PLAN_INFANTRY], 2 * siege);
    BalanceNeeds();
}

// Excess over each category's limit moves one step down the chain siege, cavalry, infantry,
// archers at 1.5 times, truncated; archers are simply capped. With limits {4,4,4,1} and needs inf
// 2, arc 1, cav 3, sie 3: siege over by 2 adds 3 cavalry (6), cavalry over by 2 adds 3 infantry
// (5), infantry over by 1 adds 1 archer (2).
void CBattlePlan::BalanceNeeds()
{
    int& inf = needed[PLAN_INFANTRY];
    int& arc = needed[PLAN_ARCHER];
    int& cav = needed[PLAN_CAVALRY];
    int& sie = needed[PLAN_SIEGE];
    auto surplus = [](int value, int limit) { return static_cast<int>((value - limit) * 1.5); };
    if (sie > limits[3])
    {
        cav += surplus(sie, limits[3]);
        sie = limits[3];
    }
    if (cav > limits[2])
    {
        inf += surplus(cav, limits[2]);
        cav = limits[2];
    }
    if (inf > limits[0])
    {
        arc += surplus(inf, limits[0]);
        inf = limits[0];
    }
    if (arc > limits[1]) arc = limits[1];
}

// A null building still resets the plan and returns false. The target is the building's centre,
// the range width + 2 * height. The siege count follows the remaining hit points: max 1000 at
// health 75 gives 750, so 1 + 750 / 300 = 3.
bool CBattlePlan::SetTargetBuilding(CBuilding* building)
{
    Reset();
    if (!building) return false;
    targetType = BATTLETARGET_BUILDING;
    targetX = building->x + building->GetWidth() / 2;
    targetY = building->y + building->GetHeight() / 2;
    targetRange = building->GetWidth() + 2 * building->GetHeight();
    targetBuilding = building;
    if (building->owner != owner) targetPlayer = building->owner;
    const float hp = static_cast<float>(building->GetMaxHitPoints()) * building->health * 0.01f;
    ComputeNeeds(1 + static_cast<int>(hp / 300.0f));
    return true;
}

// Searches from the AI's home position; player -1 means any building not friendly to the owner. On
// failure the plan is left reset with state BATTLE_FAILED, and the AI is told the plan ended.
CBuilding* CBattlePlan::FindTargetBuilding(int player, int buildingCast)
{
    Reset();
    CComputerAI& ai = Players[owner].computerAI;
    int bx, by;
    ai.GetHomePosition(&bx, &by);
    auto matches = [&](CBuilding* b) {
        if (!b || b->GetBuildingCast() != buildingCast) return false;
        return player >= 0 ? b->owner == player : !b->IsFriendlyTo(owner);
    };
    CBuilding* found = nullptr;
    if (FullMapRange.count > 0)
    {
        // With the whole-map table, the first matching block in table order wins.
        for (int i = 0; i < FullMapRange.count && !found; i++)
        {
            const int x = bx + FullMapRange.entries[i].dx, y = by + FullMapRange.entries[i].dy;
            if (TheMap.IsOnMap(x, y) && matches(TheMap.Block(x, y).building)) found = TheMap.Block(x, y).building;
        }
    }
    else
    {
        // Without the whole-map table: the nearest building block, in player and list order on ties.
        int best = 0;
        for (int q = 0; q < PlayerCount; q++)
            for (int i = 0; i < Players[q].buildingCount; i++)
            {
                CBuilding* b = Players[q].buildingList[i];
                if (!matches(b)) continue;
                for (int fx = 0; fx < b->GetWidth(); fx++)
                    for (int fy = 0; fy < b->GetHeight(); fy++)
                    {
                        const int d = DistanceX10(bx, by, b->x + fx, b->y + fy);
                        // Strict less-than keeps the earlier building on equal distances.
                        if (!found || d < best)
                        {
                            found = b;
                            best = d;
                        }
                    }
            }
    }
    if (found)
    {
        SetTargetBuilding(found);
        return found;
    }
    Reset();
    state = BATTLE_FAILED;
    ai.OnBattlePlanEnded(this);
    return nullptr;
}

void CBattlePlan::SetTargetUnit(CUnit* unit)
{
    Reset();
    if (!unit) return;
    targetType = BATTLETARGET_UNIT;
    targetX = unit->blockX;
    targetY = unit->blockY;
    targetUnit = unit;
    targetRange = unit->GetSightRange();
    if (unit->owner != owner) targetPlayer = unit->owner;
    ComputeNeeds(0);
}

// Candidates are units of the cast, plus transport ships carrying one (the ship itself is the
// candidate). The nearest in the home block's region is preferred, else the nearest elsewhere. On
// failure the plan stays reset and planning; the AI is not told.
CUnit* CBattlePlan::FindTargetUnitByCast(int player, int unitCast)
{
    Reset();
    CUnitList candidates;
    for (int q = 0; q < PlayerCount; q++)
    {
        // With player set, only that player is searched; otherwise the owner and its friends are
        // skipped.
        if (player >= 0 ? q != player : (q == owner || Players[owner].IsFriendlyTo(q))) continue;
        CPlayer& other = Players[q];
        for (int i = 0; i < other.unitCount; i++)
        {
            CUnit* u = other.unitList[i];
            if (u->GetUnitCast() == unitCast)
                candidates.Add(u);
            else if (u->GetUnitCast() == UNIT_TRANSPORTSHIP)
                for (int k = 0; k < other.unitCount; k++)
                    if (other.unitList[k]->GetUnitCast() == unitCast && u->Carries(other.unitList[k]))
                    {
                        candidates.Add(u);
                        break;
                    }
        }
    }
    int bx, by;
    Players[owner].computerAI.GetHomePosition(&bx, &by);
    // -1 when home is off the map.
    const int region = TheMap.IsOnMap(bx, by) ? TheMap.Block(bx, by).regionId : -1;
    CUnit* same = nullptr;
    CUnit* other = nullptr;
    int sameDistance = 0, otherDistance = 0;
    for (int i = 0; i < candidates.count; i++)
    {
        CUnit* u = candidates.entries[i];
        const int d = DistanceX10(bx, by, u->blockX, u->blockY);
        const bool inRegion = TheMap.IsOnMap(u->blockX, u->blockY) && TheMap.Block(u->blockX, u->blockY).regionId == region;
        if (inRegion && (!same || d < sameDistance))
        {
            same = u;
            sameDistance = d;
        }
        if (!inRegion && (!other || d < otherDistance))
        {
            other = u;
            otherDistance = d;
        }
    }
    CUnit* chosen = same ? same : other;
    if (!chosen)
    {
        LogAssert("#DEBUG: AttackUnit by cast failed", __LINE__, "C_BattlePlan");
        return nullptr;
    }
    SetTargetUnit(chosen);
    return chosen;
}

// player may be -1; ComputeNeeds then counts every unit not friendly to the owner.
void CBattlePlan::SetTargetArea(int player, int x, int y, int range)
{
    Reset();
    targetType = BATTLETARGET_AREA;
    targetX = x;
    targetY = y;
    targetRange = range;
    targetPlayer = player;
    ComputeNeeds(0);
}

bool CBattlePlan::HasUnit(CUnit* unit) const
{
    for (const CUnitList& list : units)
        if (list.Contains(unit)) return true;
    return false;
}

// Cargo is gathered first, while the lists still hold it, and released after the ship so it
// follows the ship back to the AI. The unit leaves every list and order and loses its battle
// fields. A ship is ordered to unload where it stands. A living unit of the owner goes back to the
// AI's pool.
void CBattlePlan::RemoveUnit(CUnit* unit)
{
    if (!unit) return;
    // A ship's cargo leaves with it.
    CUnitList cargo;
    if (unit->GetUnitCast() == UNIT_TRANSPORTSHIP)
        for (CUnitList& list : units)
            for (int i = 0; i < list.count; i++)
                if (list.entries[i] != unit && unit->Carries(list.entries[i]) && !cargo.Contains(list.entries[i]))
                    cargo.Add(list.entries[i]);
    for (CUnitList& list : units)
        while (list.Remove(unit))
        {
        }
    for (int o = 0; o < orderCount; o++)
        while (orders[o].units.Remove(unit))
        {
        }
    unit->customAIData = 0;
    unit->battleFlag = 0;
    if (unit->GetUnitCast() == UNIT_TRANSPORTSHIP) unit->SetOrder(nullptr, nullptr, nullptr, unit->blockX, unit->blockY, CMD_UNGARRISON);
    if (IsPlayerIndex(owner) && unit->owner == owner && AIUnitAlive(unit)) Players[owner].computerAI.AddUnit(unit);
    for (int i = 0; i < cargo.count; i++)
        RemoveUnit(cargo.entries[i]);
}

// RemoveUnit normally shrinks the list, and cargo removal may shrink it by more than one; when an
// entry was not removed, it is dropped directly so the loop always ends.
void CBattlePlan::ReleaseList(CUnitList& list)
{
    while (list.count > 0)
    {
        const int before = list.count;
        RemoveUnit(list.entries[0]);
        if (list.count == before) list.RemoveAt(0);
    }
    list.Clear();
}

void CBattlePlan::ReleaseAllUnits()
{
    for (CUnitList& list : units)
        ReleaseList(list);
}

// Only the first occurrence in each list is replaced, and the new unit goes to the list's end.
void CBattlePlan::ReplaceUnit(CUnit* oldUnit, CUnit* newUnit)
{
    auto replace = [&](CUnitList& list) {
        for (int i = 0; i < list.count; i++)
            if (list.entries[i] == oldUnit)
            {
                list.RemoveAt(i);
                list.Add(newUnit);
                return;
            }
    };
    for (CUnitList& list : units)
        replace(list);
    for (int o = 0; o < orderCount; o++)
    {
        replace(orders[o].units);
        if (orders[o].unit == oldUnit) orders[o].unit = newUnit;
    }
}

// Orders not started, started or skipped count as active.
bool CBattlePlan::IsUnitInActiveOrder(CUnit* unit)
{
    for (int o = 0; o < orderCount; o++)
    {
        const TBattleOrder& order = orders[o];
        if (order.state == ORDERSTATE_COMPLETED || order.state == ORDERSTATE_FAILED) continue;
        if (order.unit == unit || order.units.Contains(unit)) return true;
    }
    return false;
}

int CBattlePlan::GetRecruitedCount() const
{
    int n = 0;
    for (const CUnitList& list : units)
        n += list.count;
    return n;
}

int CBattlePlan::GetRecruitedLandCount() const
{
    int n = 0;
    // Land categories run from PLAN_INFANTRY to PLAN_PRIEST, which leaves out transports and
    // warships.
    for (int c = PLAN_INFANTRY; c <= PLAN_PRIEST; c++)
        n += units[c].count;
    return n;
}

int CBattlePlan::GetNeededLandCount() const
{
    int n = 0;
    for (int c = PLAN_INFANTRY; c <= PLAN_PRIEST; c++)
        n += needed[c];
    return n;
}

// For an owner's transport in an active order, the AI is asked for another ship near the lost
// one's centre, and it takes the lost ship's place in the lists and orders before the lost ship is
// struck out. Losses count the maximum hit points of listed military units only.
void CBattlePlan::OnUnitRemoved(CUnit* unit)
{
    if (!unit) return;
    CUnit* replacement = nullptr;
    if (unit->owner == owner && unit->GetUnitCast() == UNIT_TRANSPORTSHIP && IsUnitInActiveOrder(unit) && IsPlayerIndex(owner))
    {
        const int half = unit->GetSize() / 2;
        replacement = Players[owner].computerAI.GetUnitForBattle(UNIT_TRANSPORTSHIP, unit->blockX + half, unit->blockY + half);
        if (replacement) ReplaceUnit(unit, replacement);
    }
    if (targetUnit == unit) targetUnit = nullptr;
    if (unit->owner == owner)
    {
        bool listed = false;
        for (CUnitList& list : units)
            while (list.Remove(unit))
                listed = true;
        if (listed && unit->IsMilitary()) lossesHP += static_cast<int>(unit->GetMaxHitPoints());
    }
    for (int o = 0; o < orderCount; o++)
    {
        while (orders[o].units.Remove(unit))
        {
        }
        if (orders[o].unit == unit) orders[o].unit = nullptr;
    }
    // The replacement takes over the lost ship's command, read from the lost unit, which must
    // therefore still be readable here.
    if (replacement)
    {
        replacement->customAIData = 32;
        replacement->battleFlag = 1;
        replacement->SetOrder(unit->commandUnit, unit->commandBuilding, nullptr, unit->commandBlock[0],
                              unit->commandBlock[1], unit->command);
    }
}

// Orders aimed at the building count as completed once it is gone.
void CBattlePlan::OnBuildingDestroyed(CBuilding* building)
{
    if (!building) return;
    if (targetBuilding == building) targetBuilding = nullptr;
    for (int o = 0; o < orderCount; o++)
        if (orders[o].building == building)
        {
            orders[o].building = nullptr;
            orders[o].state = ORDERSTATE_COMPLETED;
        }
}

// Replaces whatever was selected with all of the plan's units.
void CBattlePlan::SelectUnits()
{
    Selection.Clear();
    for (CUnitList& list : units)
        for (int i = 0; i < list.count; i++)
            Selection.AddUnit(list.entries[i], 0);
}

// The field order must match LoadGame exactly. Unit and building pointers are written as
// reference-base ids, which LoadGame reads back with -1 as null.
void CBattlePlan::SaveGame(CSaveGame* s)
{
    s->WriteInt32(owner);
    s->WriteInt32(state);
    s->WriteInt32(nextPhase);
    s->WriteInt32(battleType);
    s->WriteInt32(recruitLimit);
    s->WriteInt32(routeCount);
    s->Write(routeDirections, routeCount);
    for (int i = 0; i < routeCount; i++)
        s->WriteUInt32(routeValues[i]);
    s->WriteInt32(waypointCount);
    for (int i = 0; i < waypointCount; i++)
    {
        s->WriteInt32(waypoints[i].x);
        s->WriteInt32(waypoints[i].y);
        s->WriteInt32(waypoints[i].value);
    }
    s->WriteInt32(startX);
    s->WriteInt32(startY);
    s->WriteInt32(attackX);
    s->WriteInt32(attackY);
    // A size of 0 stands for no resume buffer.
    s->WriteInt32(extraBuffer ? extraSize : 0);
    if (extraBuffer) s->Write(extraBuffer, extraSize);
    s->WriteUInt8(executable);
    s->WriteInt32(targetType);
    s->WriteInt32(targetX);
    s->WriteInt32(targetY);
    s->WriteInt32(targetRange);
    s->WriteInt32(targetPlayer);
    s->WriteInt32(targetRegion);
    s->WriteInt32(TheReferenceBase.GetBuildingReference(targetBuilding));
    s->WriteInt32(TheReferenceBase.GetUnitReference(targetUnit));
    for (int32_t v : needed)
        s->WriteInt32(v);
    for (int32_t v : limits)
        s->WriteInt32(v);
    s->WriteInt32(initialHP);
    s->WriteInt32(lossesHP);
    for (CUnitList& list : units)
        list.SaveGame(s);
    s->WriteInt32(orderCount);
    // The capacity is written too, so loading allocates the same capacity.
    s->WriteInt32(orderCapacity);
    for (int o = 0; o < orderCount; o++)
    {
        TBattleOrder& order = orders[o];
        s->WriteInt32(order.type);
        s->WriteInt32(order.state);
        s->WriteUInt8(order.wait);
        s->WriteUInt8(order.fatal);
        s->WriteUInt8(order.skip);
        s->WriteInt32(order.waypointCount);
        for (int i = 0; i < order.waypointCount; i++)
        {
            s->WriteInt32(order.waypoints[i][0]);
            s->WriteInt32(order.waypoints[i][1]);
        }
        s->WriteInt32(order.targetX);
        s->WriteInt32(order.targetY);
        s->WriteInt32(order.targetRange);
        s->WriteInt32(TheReferenceBase.GetUnitReference(order.unit));
        s->WriteInt32(TheReferenceBase.GetBuildingReference(order.building));
        order.units.SaveGame(s);
    }
}

namespace
{
// Both bounds inclusive.
bool InRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}
CUnit* LoadUnitRef(CSaveGame* s)
{
    const int32_t id = s->ReadInt32();
    return id == -1 ? nullptr : TheReferenceBase.GetUnit(id);
}
CBuilding* LoadBuildingRef(CSaveGame* s)
{
    const int32_t id = s->ReadInt32();
    return id == -1 ? nullptr : TheReferenceBase.GetBuilding(id);
}
} // namespace

// Any count or enum out of range fails the stream and returns false, with the plan partly filled.
// orderCount grows one order at a time, so it covers only orders read in full.
bool CBattlePlan::LoadGame(CSaveGame* s)
{
    auto refuse = [s]() {
        s->Fail(CSaveGame::StatusReadError);
        return false;
    };
    FreeRoute();
    FreeOrders();
    // The plan must belong to the same owner as the list that created it.
    if (s->ReadInt32() != owner) return refuse();
    state = s->ReadInt32();
    nextPhase = s->ReadInt32();
    battleType = s->ReadInt32();
    recruitLimit = s->ReadInt32();
    const int32_t steps = s->ReadInt32();
    // Counts are checked before they size any read into the fixed arrays.
    if (s->error || !InRange(state, 0, 7) || !InRange(nextPhase, 0, 8) || !InRange(battleType, 0, 3) ||
        !InRange(steps, 0, MaxRouteSteps))
        return refuse();
    s->Read(routeDirections, steps);
    for (int i = 0; i < steps; i++)
        routeValues[i] = s->ReadUInt32();
    routeCount = steps;
    const int32_t points = s->ReadInt32();
    if (s->error || !InRange(points, 0, MaxRouteWaypoints)) return refuse();
    for (int i = 0; i < points; i++)
    {
        waypoints[i].x = s->ReadInt32();
        waypoints[i].y = s->ReadInt32();
        waypoints[i].value = s->ReadInt32();
    }
    waypointCount = points;
    startX = s->ReadInt32();
    startY = s->ReadInt32();
    attackX = s->ReadInt32();
    attackY = s->ReadInt32();
    const int32_t extra = s->ReadInt32();
    // The resume buffer is either absent or exactly RouteResumeSize bytes.
    if (s->error || (extra != 0 && extra != RouteResumeSize)) return refuse();
    if (extra)
    {
        extraBuffer = new uint8_t[RouteResumeSize];
        extraSize = RouteResumeSize;
        s->Read(extraBuffer, extra);
    }
    executable = s->ReadUInt8();
    targetType = s->ReadInt32();
    targetX = s->ReadInt32();
    targetY = s->ReadInt32();
    targetRange = s->ReadInt32();
    targetPlayer = s->ReadInt32();
    targetRegion = s->ReadInt32();
    if (s->error || !InRange(targetType, 0, 3)) return refuse();
    targetBuilding = LoadBuildingRef(s);
    targetUnit = LoadUnitRef(s);
    for (int32_t& v : needed)
        v = s->ReadInt32();
    for (int32_t& v : limits)
        v = s->ReadInt32();
    initialHP = s->ReadInt32();
    lossesHP = s->ReadInt32();
    for (CUnitList& list : units)
        if (!list.LoadGame(s)) return refuse();
    const int32_t count = s->ReadInt32();
    const int32_t capacity = s->ReadInt32();
    // count <= capacity <= MaxOrderCapacity, so AllocOrders never clamps below the orders to be
    // read.
    if (s->error || count < 0 || count > capacity || capacity > MaxOrderCapacity) return refuse();
    AllocOrders(capacity);
    for (int o = 0; o < count; o++)
    {
        TBattleOrder& order = orders[o];
        order.type = s->ReadInt32();
        order.state = s->ReadInt32();
        order.wait = s->ReadUInt8();
        order.fatal = s->ReadUInt8();
        order.skip = s->ReadUInt8();
        const int32_t n = s->ReadInt32();
        if (s->error || !InRange(order.type, 0, 6) || !InRange(order.state, 0, 4) || !InRange(n, 0, MaxOrderWaypoints))
            return refuse();
        for (int i = 0; i < n; i++)
        {
            order.waypoints[i][0] = s->ReadInt32();
            order.waypoints[i][1] = s->ReadInt32();
        }
        order.waypointCount = n;
        order.targetX = s->ReadInt32();
        order.targetY = s->ReadInt32();
        order.targetRange = s->ReadInt32();
        order.unit = LoadUnitRef(s);
        order.building = LoadBuildingRef(s);
        if (!order.units.LoadGame(s)) return refuse();
        orderCount = o + 1;
    }
    return !s->error;
}

// ---- the plan list ----

CBattlePlan* CBattlePlanList::Add(int owner, int recruitLimit)
{
    // Returns null once MaxBattlePlans plans exist; the list owns the new plan.
    if (count >= MaxBattlePlans) return nullptr;
    CBattlePlan* plan = new CBattlePlan(owner, recruitLimit);
    plans[count++] = plan;
    return plan;
}

int CBattlePlanList::IndexOf(const CBattlePlan* plan) const
{
    for (int i = 0; i < count; i++)
        if (plans[i] == plan) return i;
    return -1;
}

// An out-of-range index is ignored. Units are released before the plan leaves the list, and the
// plan is disposed through Dispose, so it outlives any running Plan or Update.
void CBattlePlanList::Delete(int index)
{
    if (index < 0 || index >= count) return;
    CBattlePlan* plan = plans[index];
    plan->ReleaseAllUnits();
    // Releasing may have told the list about the plan again.
    index = IndexOf(plan);
    if (index < 0) return;
    for (int i = index; i + 1 < count; i++)
        plans[i] = plans[i + 1];
    plans[--count] = nullptr;
    Dispose(plan);
    // Cursors that now point past the end restart at 0.
    if (planCursor >= count) planCursor = 0;
    if (executeCursor >= count) executeCursor = 0;
}

void CBattlePlanList::Remove(CBattlePlan* plan)
{
    Delete(IndexOf(plan));
}

void CBattlePlanList::DeleteAll()
{
    for (int i = 0; i < count; i++)
    {
        Dispose(plans[i]);
        plans[i] = nullptr;
    }
    count = 0;
    planCursor = executeCursor = 0;
}

// While held, deletion waits in retired, because a plan's Plan or Update may still be running when
// it is removed.
void CBattlePlanList::Dispose(CBattlePlan* plan)
{
    if (held > 0)
        retired.push_back(plan);
    else
        delete plan;
}

void CBattlePlanList::FreeRetired()
{
    for (CBattlePlan* plan : retired)
        delete plan;
    retired.clear();
}

// Hold and Release nest; the last Release deletes every retired plan.
void CBattlePlanList::Release()
{
    if (held > 0 && --held == 0) FreeRetired();
}

// Works at most one plan per call, starting after the cursor and wrapping: with 3 plans and cursor
// 0 it tries 1, 2, then 0. Failed plans are removed; plans not planning are skipped. With no plans
// the loop never runs, so the modulo never divides by zero.
void CBattlePlanList::PlanNext()
{
    for (int k = 0; k < count; k++)
    {
        planCursor = (planCursor + 1) % count;
        CBattlePlan* plan = plans[planCursor];
        // A plan that can't be made (or whose target was lost meanwhile) ends: its army goes back to
        // the pools and its place is free for a new plan.
        auto failed = [plan]() { return plan->state == BATTLE_PLANNINGERROR || plan->state == BATTLE_INVALIDTARGET; };
        if (failed())
        {
            Remove(plan);
            return;
        }
        if (plan->state != BATTLE_PLANNING) continue;
        Hold();
        plan->Plan();
        // Plan may already have removed its own plan, so it is looked up again before removal.
        if (IndexOf(plan) >= 0 && failed()) Remove(plan);
        Release();
        return;
    }
}

// Updates the next executable plan after the cursor, at most one per call.
void CBattlePlanList::ExecuteNext()
{
    for (int k = 0; k < count; k++)
    {
        executeCursor = (executeCursor + 1) % count;
        CBattlePlan* plan = plans[executeCursor];
        if (!plan->executable) continue;
        Hold();
        plan->Update();
        Release();
        return;
    }
}

void CBattlePlanList::SaveGame(CSaveGame* stream)
{
    stream->WriteInt32(count);
    stream->WriteInt32(max);
    stream->WriteInt32(planCursor);
    stream->WriteInt32(executeCursor);
    for (int i = 0; i < count; i++)
        plans[i]->SaveGame(stream);
}

// Cursors must be 0 or below the stored count: with 3 plans, 0 to 2 pass and 3 fails; with none,
// only 0. Plans are created with recruit limit 0, and LoadGame overwrites it. Add cannot fail
// here, since stored never exceeds MaxBattlePlans after DeleteAll.
bool CBattlePlanList::LoadGame(CSaveGame* stream, int owner)
{
    DeleteAll();
    const int32_t stored = stream->ReadInt32();
    const int32_t storedMax = stream->ReadInt32();
    const int32_t pc = stream->ReadInt32();
    const int32_t ec = stream->ReadInt32();
    auto cursorOk = [stored](int32_t c) { return c == 0 || (c > 0 && c < stored); };
    if (stream->error || storedMax < 0 || storedMax > MaxBattlePlans || stored < 0 || stored > storedMax ||
        !cursorOk(pc) || !cursorOk(ec))
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    max = storedMax;
    for (int i = 0; i < stored; i++)
    {
        CBattlePlan* plan = Add(owner, 0);
        if (!plan->LoadGame(stream))
        {
            DeleteAll();
            return false;
        }
    }
    planCursor = pc;
    executeCursor = ec;
    return true;
}

// ---- debug pages ----

void CBattlePlan::DrawDebugInfo(int x, int y)
{
    // One line every 20 pixels. Names fall back to the number when out of range. The loss is a
    // whole percentage, 0 without initial HP: 450 of 1500 gives 30.
    C2DFont& font = GameFonts[0];
    auto n = [](long v) { return std::to_string(v); };
    auto name = [](const char* const* names, int count, int v) -> std::string {
        return v >= 0 && v < count ? names[v] : std::to_string(v);
    };
    char pointers[2][32];
    std::snprintf(pointers[0], sizeof(pointers[0]), "%p", static_cast<void*>(targetBuilding));
    std::snprintf(pointers[1], sizeof(pointers[1]), "%p", static_cast<void*>(targetUnit));
    const int loss = initialHP > 0 ? lossesHP * 100 / initialHP : 0;
    const std::string lines[] = {"State:" + name(BattleStateNames, 8, state),
                                 "Next phase:" + name(BattlePhaseNames, 8, nextPhase),
                                 "Battle type:" + name(BattleTypeNames, 4, battleType),
                                 "Recruit limit:" + n(recruitLimit),
                                 "Routesteps:" + n(routeCount),
                                 "Waypoints:" + n(waypointCount),
                                 "StartPos:" + n(startX) + "," + n(startY),
                                 "Executable:" + n(executable),
                                 "---===( Target )===---",
                                 "Type:" + name(BattleTargetNames, 4, targetType),
                                 "TargetPos:" + n(targetX) + "," + n(targetY),
                                 "TargetRange:" + n(targetRange),
                                 std::string("TargetBuild*:") + pointers[0],
                                 std::string("TargetUnit*:") + pointers[1],
                                 "TargetPlayer:" + n(targetPlayer),
                                 "---===( Needed units )===---",
                                 "Infantry:" + n(needed[0]),
                                 "Archer:" + n(needed[1]),
                                 "Cavalry:" + n(needed[2]),
                                 "Sieger:" + n(needed[3]),
                                 "Priest:" + n(needed[4]),
                                 "Transport:" + n(needed[5]),
                                 "Warship:" + n(needed[6]),
                                 "---===( Statistics )===---",
                                 "Original HP:" + n(initialHP),
                                 "Losses HP:" + n(lossesHP),
                                 "Unit loss (%):" + n(loss)};
    for (const std::string& line : lines)
    {
        font.Print(x, y, line.c_str(), 0xFFFFFF, 0);
        y += 20;
    }
}

// Completed orders are not listed. Colours follow order state: green started, red failed, yellow
// skipped, white otherwise. Out-of-range type and state values show the nearest name.
void CBattlePlan::DrawOrdersDebugInfo(int x, int y)
{
    C2DFont& font = GameFonts[0];
    auto print = [&](const std::string& text, uint32_t colour) {
        font.Print(x, y, text.c_str(), colour, 0);
        y += 20;
    };
    print("---===( Recruited military units )===---", 0xFFFFFF);
    const char* const labels[PlanCategoryCount] = {"Infantry:", "Archer:", "Cavalry:", "Siege:",
                                                   "Priest:",   "Transporter:", "Warship:"};
    for (int c = 0; c < PlanCategoryCount; c++)
        print(labels[c] + std::to_string(units[c].count), 0xFFFFFF);
    print("---===( Battle plan orders )===---", 0xFFFFFF);
    for (int o = 0; o < orderCount; o++)
    {
        const TBattleOrder& order = orders[o];
        if (order.state == ORDERSTATE_COMPLETED) continue;
        std::string text = std::string("Order:") + BattleOrderNames[std::clamp(order.type, 0, 6)];
        text += std::string(" -unit:") + (order.unit ? order.unit->GetName() : "");
        text += std::string(" ") + OrderStateNames[std::clamp(order.state, 0, 4)];
        text += order.wait ? " / Wait" : " / No wait";
        if (order.fatal) text += " / Fatal";
        if (order.skip) text += " - (skip)";
        const uint32_t colour = order.state == ORDERSTATE_STARTED  ? 0x00FF00u
                                : order.state == ORDERSTATE_FAILED  ? 0xFF0000u
                                : order.state == ORDERSTATE_SKIPPED ? 0xFFFF00u
                                                                    : 0xFFFFFFu;
        print(text, colour);
    }
    print("-------------------------------", 0xFFFFFF);
}
