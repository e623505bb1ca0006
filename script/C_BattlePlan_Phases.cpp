// A battle plan's planning phases, its execution step and its follow-up attack.
#include "script/C_BattlePlan.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "units/C_Unit.h"
#include "units/C_UnitClassTable.h"
#include "units/C_Unit_Ship.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// RecruitInto asks for the preferred cast first and for the alternative only when it is non-zero.
// Priests, transporters and galleys have no alternative.
constexpr int PreferredCast[PlanCategoryCount] = {UNIT_KNIGHT, UNIT_CROSSBOWMAN, UNIT_HEAVYCAVALRY, UNIT_CATAPULT,
                                                  UNIT_PRIEST, UNIT_TRANSPORTSHIP, UNIT_WARGALLEY};
constexpr int AlternativeCast[PlanCategoryCount] = {UNIT_WARRIOR, UNIT_ARCHER, UNIT_LIGHTCAVALRY, UNIT_DEMOLISHMAN,
                                                    0, 0, 0};

int RegionAt(int x, int y)
{
    // Off-map blocks give region -1, which never matches an on-map region.
    return TheMap.IsOnMap(x, y) ? TheMap.Block(x, y).regionId : -1;
}

bool IsWater(int x, int y)
{
    // Off-map blocks count as land.
    return TheMap.IsOnMap(x, y) && TheMap.Block(x, y).waterLevel > 7;
}

int Bearing(int fromX, int fromY, int x, int y)
{
    // Returns degrees in -180..180, measured with map y. For example, from (0,0) to (1,1) gives
    // 45.
    return static_cast<int>(std::lround(std::atan2(static_cast<double>(y - fromY), static_cast<double>(x - fromX)) *
                                        180.0 / 3.14159265358979323846));
}

int AngleApart(int a, int b)
{
    // Returns the smaller angle between two bearings, 0..180. For example, 170 and -170 give |340|
    // % 360 = 340, and 360 - 340 = 20.
    int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// The resume record of the route marking, 13 words.
enum
{
    // Only the first nine words are named; the rest of the 13 stay zero.
    RESUME_X = 0,
    RESUME_Y,
    RESUME_STEP,
    RESUME_WATER,
    RESUME_REFX,
    RESUME_REFY,
    RESUME_SINCE,
    RESUME_BEARING,
    RESUME_RALLY,
    RESUME_WORDS = 13
};

CComputerAI& AIOf(int owner)
{
    return Players[owner].computerAI;
}

bool BuildingStands(CBuilding* b)
{
    // Hit points are maximum HP times health percent, truncated. For example, 100 max HP at health
    // 0.5 gives 0.5, which truncates to 0, so the building counts as destroyed.
    return b && static_cast<int>(static_cast<float>(b->GetMaxHitPoints()) * b->health * 0.01f) > 0;
}

bool UnitLives(CUnit* u)
{
    return u && u->GetHitPoints() > 0;
}

void Order(CUnit* u, CUnit* tu, CBuilding* tb, int x, int y, int command)
{
    u->SetOrder(tu, tb, nullptr, x, y, command);
}

// The unit target search of a probe of the owner standing on the block, within the radius. Making
// the probe leaves the random sequence as it found it: the computer player draws no random numbers.
void SearchAround(int owner, int x, int y, int radius, uint8_t preferBuildings, CUnit** unit,
                  CBuilding** building)
{
    *unit = nullptr;
    *building = nullptr;
    const CRangeTable* disc = AIDisc(radius);
    // Without a disc for this radius both outputs stay null.
    if (!disc) return;
    const uint32_t random = GetRandomState();
    {
        // The probe is scoped so it is destroyed before the random state is restored.
        CUnit probe(x, y, owner);
        probe.centre[0] = static_cast<float>(x) + 0.5f;
        probe.centre[1] = static_cast<float>(y) + 0.5f;
        probe.FindEnemyInRange(disc, unit, building, preferBuildings);
    }
    SeedRandom(random);
}
} // namespace

// ---- planning ----

static int LargestSize(const CUnitList* lists, int first, int last)
{
    // Starting at 1 makes a search with empty categories use size 1.
    int size = 1;
    for (int c = first; c <= last; c++)
        for (int i = 0; i < lists[c].count; i++)
            size = std::max(size, lists[c].entries[i]->GetSize());
    return size;
}

// Writes a path from routeDirections[step] onward and returns its length. routeCount becomes step
// + length, which drops any older steps beyond it.
static int SearchRoute(CBattlePlan& p, int step, int fromX, int fromY, bool sea, int mode)
{
    ThePathFinder.SetUnit(p.owner, nullptr);
    const bool siege = p.units[PLAN_SIEGE].count > 0;
    int end[2] = {0, 0};
    TPathDirections directions(p.routeDirections + step, MaxRouteSteps - step);
    int n;
    // A land search uses the size of the largest land unit. A sea search uses the size of the
    // largest ship and passes mode through.
    if (!sea)
        n = ThePathFinder.SmartAI_FindPath(fromX, fromY, p.targetX, p.targetY, p.targetPlayer,
                                           LargestSize(p.units, PLAN_INFANTRY, PLAN_PRIEST), 1,
                                           p.units[PLAN_TRANSPORTER].count > 0 ? 4 : -1, 1, siege ? 5 : 800,
                                           directions, end);
    else
        n = ThePathFinder.SmartAI_FindPath(fromX, fromY, p.targetX, p.targetY, p.targetPlayer,
                                           LargestSize(p.units, PLAN_TRANSPORTER, PLAN_WARSHIP), mode, 1, 1,
                                           siege ? 5 : 20, directions, end);
    // A negative result counts as an empty path.
    n = std::clamp(n, 0, MaxRouteSteps - step);
    // After the reverse the steps run from (fromX, fromY) forward, the order MarkRoute and
    // BuildWaypoints walk them in.
    std::reverse(p.routeDirections + step, p.routeDirections + step + n);
    p.routeCount = step + n;
    return n;
}

static void Analyse(CBattlePlan& p)
{
    // Fills startX/startY from the home position and targetRegion from the target, then picks the
    // battle type and adjusts needed[].
    CComputerAI& ai = AIOf(p.owner);
    ai.GetHomePosition(&p.startX, &p.startY);
    const int startRegion = RegionAt(p.startX, p.startY);
    p.targetRegion = RegionAt(p.targetX, p.targetY);
    const bool same = startRegion == p.targetRegion;
    if (p.targetType == BATTLETARGET_BUILDING && p.targetBuilding && !same &&
        p.targetBuilding->GetBuildingCast() == 13)
        p.battleType = BATTLETYPE_SEA;
    else if (p.targetType == BATTLETARGET_AREA || p.targetType == BATTLETARGET_BUILDING)
        p.battleType = same ? BATTLETYPE_LAND : BATTLETYPE_LANDTRANSPORT;
    int* n = p.needed;
    if (p.battleType == BATTLETYPE_SEA)
    {
        // Galleys replace the land army by a weighted sum. For example, 1 siege, 2 cavalry, 3
        // archers and 4 infantry give (3+4+3+4)/5+1 = 3 galleys. The loop then zeroes every land
        // need and the transporter need.
        n[PLAN_WARSHIP] += (3 * n[PLAN_SIEGE] + 2 * n[PLAN_CAVALRY] + n[PLAN_ARCHER] + n[PLAN_INFANTRY]) / 5 + 1;
        for (int c = 0; c < PLAN_WARSHIP; c++)
            n[c] = 0;
    }
    // One transporter per 16 needed land units, rounded up: 17 units need 2 ships.
    if (p.battleType == BATTLETYPE_LANDTRANSPORT) n[PLAN_TRANSPORTER] = (p.GetNeededLandCount() + 15) / 16;
    // A sea route starts on land as well, where a galley's square is free: from a block under the
    // keep it could not start at all.
    int size = LargestSize(p.units, PLAN_INFANTRY, PLAN_PRIEST);
    if (p.battleType == BATTLETYPE_SEA)
        if (const TUnitClassRow* galley = FindUnitClass(UNIT_WARGALLEY)) size = galley->size;
    int tx = p.targetX, ty = p.targetY;
    ThePathFinder.SetUnit(p.owner, nullptr);
    ThePathFinder.FindNearestFreeCells(p.startX, p.startY, tx, ty, size, 1);
}

// Recruits up to want units of the category; returns how many came.
static int RecruitInto(CBattlePlan& p, int category, int want)
{
    CComputerAI& ai = AIOf(p.owner);
    int got = 0;
    // Stops at the first call that yields no unit, so want is an upper bound.
    while (got < want)
    {
        CUnit* u = ai.GetUnitForBattle(PreferredCast[category], p.startX, p.startY);
        if (!u && AlternativeCast[category]) u = ai.GetUnitForBattle(AlternativeCast[category], p.startX, p.startY);
        if (!u) break;
        u->battleFlag = 1;
        p.units[category].Add(u);
        got++;
    }
    return got;
}

static void Recruit(CBattlePlan& p)
{
    // Each call subtracts what came, so needs shrink over repeated calls in this phase.
    for (int c = 0; c < PlanCategoryCount; c++)
        if (p.needed[c] > 0) p.needed[c] -= RecruitInto(p, c, p.needed[c]);
    // recruitLimit counts calls; a limit that starts at 0 or below never gives up and waits for
    // every need. When it reaches 0, shortfalls are traded for other categories.
    if (p.recruitLimit > 0 && --p.recruitLimit == 0)
    {
        int* n = p.needed;
        // What is missing is made up from what exists.
        int missing = n[PLAN_SIEGE];
        for (int c : {PLAN_CAVALRY, PLAN_INFANTRY, PLAN_ARCHER})
            if (missing > 0)
            {
                const int ask = 2 * missing;
                // Each missing unit is asked for as two of the next category, and the remainder
                // carries on. For example, 2 missing siege ask for 4 cavalry; if 1 comes,
                // (4-1+1)/2 = 2 are still missing, and 4 infantry are asked next.
                missing = (ask - RecruitInto(p, c, ask) + 1) / 2;
            }
        missing = n[PLAN_CAVALRY];
        for (int c : {PLAN_INFANTRY, PLAN_ARCHER})
            if (missing > 0)
            {
                const int ask = 2 * missing;
                missing = (ask - RecruitInto(p, c, ask) + 1) / 2;
            }
        // Missing infantry are replaced by twice as many archers, and missing archers by as many
        // infantry. Any shortfall after this is dropped.
        if (n[PLAN_INFANTRY] > 0) RecruitInto(p, PLAN_ARCHER, 2 * n[PLAN_INFANTRY]);
        if (n[PLAN_ARCHER] > 0) RecruitInto(p, PLAN_INFANTRY, n[PLAN_ARCHER]);
        n[PLAN_INFANTRY] = n[PLAN_ARCHER] = n[PLAN_CAVALRY] = n[PLAN_SIEGE] = 0;
        // With transporters already recruited, the fleet is topped up to one ship per 16 recruited
        // land units.
        if (n[PLAN_TRANSPORTER] <= 0 && p.units[PLAN_TRANSPORTER].count > 0)
        {
            const int owed = (p.GetRecruitedLandCount() + 15) / 16 - p.units[PLAN_TRANSPORTER].count;
            if (owed < 0)
                LogAssert("#DEBUG: Transport ship count underrun", __LINE__, "C_BattlePlan_Phases");
            else if (owed > 0)
                RecruitInto(p, PLAN_TRANSPORTER, owed);
        }
        n[PLAN_PRIEST] = n[PLAN_TRANSPORTER] = n[PLAN_WARSHIP] = 0;
    }
    // Any need left keeps the plan in this phase for the next call.
    for (int c = 0; c < PlanCategoryCount; c++)
        if (p.needed[c] > 0) return;
    if (p.GetRecruitedCount() == 0)
    {
        p.nextPhase = PHASE_MISSINGUNITS;
        return;
    }
    CComputerAI& ai = AIOf(p.owner);
    // Infantry and archers beyond strategic numbers 26 and 27 are released, latest recruits first.
    for (int c : {PLAN_INFANTRY, PLAN_ARCHER})
        while (p.units[c].count > ai.strategicNumbers[26 + c] && p.units[c].count > 0)
            p.RemoveUnit(p.units[c].entries[p.units[c].count - 1]);
    switch (p.battleType)
    {
    case BATTLETYPE_LAND:
        p.nextPhase = PHASE_MAKEBASICROUTE;
        break;
    case BATTLETYPE_LANDTRANSPORT:
        // A crossing without ships, or a sea battle without galleys, stops in PHASE_MISSINGUNITS.
        p.nextPhase = p.units[PLAN_TRANSPORTER].count > 0 ? PHASE_MAKEBASICROUTE : PHASE_MISSINGUNITS;
        break;
    case BATTLETYPE_SEA:
        p.nextPhase = p.units[PLAN_WARSHIP].count > 0 ? PHASE_MAKEBASICROUTE : PHASE_MISSINGUNITS;
        break;
    default:
        LogAssert("#DEBUG: Undefined battle type", __LINE__, "C_BattlePlan_Phases");
        break;
    }
}

static void MarkRoute(CBattlePlan& p)
{
    // Zeroing makes the step, turn counter, bearing and rally flag start at 0 on a fresh walk.
    int32_t r[RESUME_WORDS] = {};
    if (!p.extraBuffer)
    {
        std::memset(p.routeValues, 0, sizeof(p.routeValues));
        // An empty route goes straight to waypoints; BuildWaypoints then adds only a final attack
        // point at the start.
        if (p.routeCount == 0)
        {
            p.nextPhase = PHASE_BATTLEROUTE;
            return;
        }
        r[RESUME_X] = r[RESUME_REFX] = p.startX;
        r[RESUME_Y] = r[RESUME_REFY] = p.startY;
        r[RESUME_WATER] = IsWater(p.startX, p.startY);
    }
    else
    {
        // Resumes at the shore step where the last call stopped; the record stored there already
        // points its water state to the new side.
        std::memcpy(r, p.extraBuffer, sizeof(r));
        delete[] p.extraBuffer;
        p.extraBuffer = nullptr;
        p.extraSize = 0;
        const int at = r[RESUME_STEP];
        // Flag 2 on the shore step becomes a crossing waypoint in BuildWaypoints.
        p.routeValues[at] |= 2;
        // The rest of the route is searched again from the shore, overwriting the directions after
        // it. A sea battle uses mode 3; other types use mode 8.
        SearchRoute(p, at + 1, r[RESUME_X], r[RESUME_Y], r[RESUME_WATER] != 0,
                    p.battleType == BATTLETYPE_SEA ? 3 : 8);
        r[RESUME_STEP] = at + 1;
    }
    for (int step = r[RESUME_STEP]; step < p.routeCount; step++)
    {
        const int dir = p.routeDirections[step] & 7;
        r[RESUME_X] += PathDirectionX[dir];
        r[RESUME_Y] += PathDirectionY[dir];
        const int x = r[RESUME_X], y = r[RESUME_Y];
        // The rally flag goes on the first step with DistanceX10 below 320 or the first at half of
        // routeCount. Because a resumed search changes routeCount, the half is of the current
        // route.
        if (!r[RESUME_RALLY] && (DistanceX10(x, y, p.targetX, p.targetY) < 320 || step >= p.routeCount / 2))
        {
            p.routeValues[step] |= 8;
            r[RESUME_RALLY] = 1;
        }
        const int bearing = Bearing(r[RESUME_REFX], r[RESUME_REFY], x, y);
        // For the first 10 steps after a reference point the bearing is only recorded. After that,
        // a bearing more than 20 degrees off from the reference marks a turn, and this step
        // becomes the new reference.
        if (++r[RESUME_SINCE] <= 10)
            r[RESUME_BEARING] = bearing;
        else if (AngleApart(bearing, r[RESUME_BEARING]) > 20)
        {
            p.routeValues[step] |= 1;
            r[RESUME_REFX] = x;
            r[RESUME_REFY] = y;
            r[RESUME_SINCE] = 0;
        }
        const bool water = IsWater(x, y);
        if (water && p.battleType == BATTLETYPE_LAND)
        {
            LogAssert("#DEBUG: Sea route with land battle", __LINE__, "C_BattlePlan_Phases");
            p.nextPhase = PHASE_ERROR;
            return;
        }
        // Each land/water change pauses the walk. The record saves this step and the new water
        // state, so each shore costs one call and one fresh search.
        if (water != (r[RESUME_WATER] != 0))
        {
            if (!r[RESUME_RALLY])
            {
                p.routeValues[step] |= 8;
                r[RESUME_RALLY] = 1;
            }
            p.routeValues[step] |= 1;
            r[RESUME_STEP] = step;
            r[RESUME_WATER] = water;
            p.extraBuffer = new uint8_t[RouteResumeSize];
            p.extraSize = RouteResumeSize;
            std::memcpy(p.extraBuffer, r, sizeof(r));
            return;
        }
    }
    // A land army whose target stands in another region (a unit across the water or at sea) has a dry
    // route that stops on the coast: reaching the target would mean crossing water.
    if (p.battleType == BATTLETYPE_LAND && RegionAt(p.startX, p.startY) != p.targetRegion)
    {
        LogAssert("#DEBUG: Sea route with land battle", __LINE__, "C_BattlePlan_Phases");
        p.nextPhase = PHASE_ERROR;
        return;
    }
    p.nextPhase = PHASE_BATTLEROUTE;
}

// When the table is full, the waypoint is dropped with a log entry.
static bool AddWaypoint(CBattlePlan& p, int x, int y, int kind)
{
    if (p.waypointCount >= MaxRouteWaypoints)
    {
        LogAssert("#DEBUG: Battleplan routewaypoint overflow", __LINE__, "C_BattlePlan_Phases");
        return false;
    }
    p.waypoints[p.waypointCount++] = {x, y, kind};
    return true;
}

// Rebuilds the waypoint list from the flagged steps. Turns before the first waypoint are kept only
// if they carry the rally flag.
static void BuildWaypoints(CBattlePlan& p)
{
    p.waypointCount = 0;
    int x = p.startX, y = p.startY, crossings = 0;
    bool met = false;
    for (int step = 0; step < p.routeCount && !met; step++)
    {
        const int dir = p.routeDirections[step] & 7;
        x += PathDirectionX[dir];
        y += PathDirectionY[dir];
        // The attack point needs an even number of crossings (the army is back on land), at least
        // one earlier waypoint, DistanceX10 below 320, and the target's region.
        if (crossings % 2 == 0 && p.waypointCount >= 1 && DistanceX10(x, y, p.targetX, p.targetY) < 320 &&
            RegionAt(x, y) == p.targetRegion)
        {
            AddWaypoint(p, x, y, 16);
            met = true;
            break;
        }
        const uint32_t flags = p.routeValues[step];
        if (!flags) continue;
        int kind = 0;
        if (flags & 2)
        {
            kind = 2;
            crossings++;
        }
        else if (flags & 4)
            kind = 4;
        else if ((flags & 8) || p.waypointCount > 0)
            kind = 1;
        if (kind) AddWaypoint(p, x, y, kind);
    }
    if (!met)
    {
        LogAssert("#DEBUG: Target reached without a rally-point", __LINE__, "C_BattlePlan_Phases");
        AddWaypoint(p, x, y, 16);
    }
    p.nextPhase = PHASE_BATTLEORDERS;
}

static void SetOrderWaypoints(TBattleOrder* order, const CBattlePlan& p, int first, int last)
{
    // Appends waypoints first..last, both inclusive, stopping at the plan's count.
    for (int w = first; w <= last && w < p.waypointCount; w++)
    {
        if (order->waypointCount >= MaxOrderWaypoints)
        {
            LogAssert("#DEBUG: Order waypoints overflow", __LINE__, "C_BattlePlan_Phases");
            return;
        }
        order->waypoints[order->waypointCount][0] = p.waypoints[w].x;
        order->waypoints[order->waypointCount][1] = p.waypoints[w].y;
        order->waypointCount++;
    }
}

static void MakeMovementOrders(CBattlePlan& p)
{
    // The army is every unit of the five land categories, in category order; the boarding below
    // takes them in that order.
    CUnitList army;
    for (int c = PLAN_INFANTRY; c <= PLAN_PRIEST; c++)
        for (int i = 0; i < p.units[c].count; i++)
            army.Add(p.units[c].entries[i]);
    for (int c : {PLAN_INFANTRY, PLAN_ARCHER, PLAN_CAVALRY, PLAN_SIEGE, PLAN_WARSHIP})
        for (int i = 0; i < p.units[c].count; i++)
        {
            CUnit* u = p.units[c].entries[i];
            u->stance = STANCE_AGGRESSIVE;
            // Idle or patrolling fighters get onIdle after the stance change.
            if (u->command == CMD_NONE || u->command == CMD_PATROL) u->onIdle();
        }
    int attack = -1;
    for (int w = 0; w < p.waypointCount && attack < 0; w++)
        if (p.waypoints[w].value == 16) attack = w;
    if (attack >= 0)
    {
        p.attackX = p.waypoints[attack].x;
        p.attackY = p.waypoints[attack].y;
    }
    else
    {
        LogAssert("#DEBUG: Missing rally point for battle", __LINE__, "C_BattlePlan_Phases");
        p.attackX = p.targetX;
        p.attackY = p.targetY;
    }
    const int transporters = p.units[PLAN_TRANSPORTER].count;
    // Each odd crossing (boarding) needs 2 + transporters orders and each even one (landing) needs
    // 2, plus 1 for the final move. With one round trip and 3 ships: 1 + 5 + 2 = 8.
    int capacity = 1, crossings = 0;
    for (int w = 0; w < p.waypointCount; w++)
        if (p.waypoints[w].value == 2) capacity += (++crossings % 2 == 1) ? 2 + transporters : 2;
    p.AllocOrders(capacity);
    int remembered = 0, crossing = 0, placed = 0;
    for (int w = 0; w < p.waypointCount; w++)
    {
        const TRouteWaypoint& wp = p.waypoints[w];
        if (wp.value == 16)
        {
            // An attack point within 30 of the landing just before it gets no final move, since
            // unloading already puts the army there.
            const bool nearCrossing = w > 0 && p.waypoints[w - 1].value == 2 &&
                                      DistanceX10(p.waypoints[w - 1].x, p.waypoints[w - 1].y, wp.x, wp.y) <= 30;
            if (!nearCrossing)
                if (TBattleOrder* o = p.AddOrder(BATTLEORDER_MOVETO, true))
                {
                    SetOrderWaypoints(o, p, remembered, w);
                    for (int i = 0; i < army.count; i++)
                        o->units.Add(army.entries[i]);
                }
            remembered = w + 1;
        }
        else if (wp.value == 2 && ++crossing % 2 == 1)
        {
            if (TBattleOrder* o = p.AddOrder(BATTLEORDER_MOVETO, false))
            {
                SetOrderWaypoints(o, p, remembered, w);
                for (int i = 0; i < army.count; i++)
                    o->units.Add(army.entries[i]);
            }
            if (TBattleOrder* o = p.AddOrder(BATTLEORDER_MOVETOGARRISON, true))
            {
                SetOrderWaypoints(o, p, w, w);
                for (int i = 0; i < transporters; i++)
                    o->units.Add(p.units[PLAN_TRANSPORTER].entries[i]);
            }
            for (int t = 0; t < transporters; t++)
                if (TBattleOrder* o = p.AddOrder(BATTLEORDER_GETINSHIP, t == transporters - 1))
                {
                    SetOrderWaypoints(o, p, w, w);
                    o->unit = p.units[PLAN_TRANSPORTER].entries[t];
                    for (int k = 0; k < 16 && placed < army.count; k++)
                        o->units.Add(army.entries[placed++]);
                }
            // Units left over once every ship holds 16 leave the plan.
            if (placed < army.count)
            {
                LogAssert("#DEBUG: Untransportable units remained", __LINE__, "C_BattlePlan_Phases");
                while (army.count > placed)
                {
                    CUnit* u = army.entries[army.count - 1];
                    army.RemoveAt(army.count - 1);
                    p.RemoveUnit(u);
                }
            }
            remembered = w + 1;
        }
        else if (wp.value == 2)
        {
            if (TBattleOrder* o = p.AddOrder(BATTLEORDER_MOVETOGARRISON, true))
            {
                SetOrderWaypoints(o, p, remembered, w);
                for (int i = 0; i < transporters; i++)
                    o->units.Add(p.units[PLAN_TRANSPORTER].entries[i]);
            }
            if (TBattleOrder* o = p.AddOrder(BATTLEORDER_UNGARRISONSHIP, true))
            {
                o->fatal = 1;
                SetOrderWaypoints(o, p, w, w);
                for (int i = 0; i < transporters; i++)
                    o->units.Add(p.units[PLAN_TRANSPORTER].entries[i]);
            }
            remembered = w + 1;
        }
    }
    // An odd count would leave the army aboard at the end of the route.
    if (crossing % 2 == 1)
    {
        LogAssert("#DEBUG: Battleplan invlid ship transport count, deleting plan", __LINE__, "C_BattlePlan_Phases");
        p.nextPhase = PHASE_ERROR;
        return;
    }
    p.initialHP = 0;
    for (int i = 0; i < army.count; i++)
        if (army.entries[i]->IsMilitary()) p.initialHP += static_cast<int>(army.entries[i]->GetMaxHitPoints());
    p.lossesHP = 0;
    p.nextPhase = PHASE_READY;
}

static void MakeAttackOrders(CBattlePlan& p)
{
    // Replaces the movement orders. final fills a fatal attack order aimed at the plan's target,
    // with the units of the given categories.
    p.FreeOrders();
    auto final = [&p](TBattleOrder* o, CUnitList* lists, std::initializer_list<int> categories) {
        if (!o) return;
        o->fatal = 1;
        o->targetX = p.targetX;
        o->targetY = p.targetY;
        o->targetRange = p.targetRange;
        o->unit = p.targetType == BATTLETARGET_UNIT ? p.targetUnit : nullptr;
        o->building = p.targetType == BATTLETARGET_BUILDING ? p.targetBuilding : nullptr;
        for (int c : categories)
            for (int i = 0; i < lists[c].count; i++)
                o->units.Add(lists[c].entries[i]);
    };
    auto kindOf = [&p]() -> int {
        switch (p.targetType)
        {
        case BATTLETARGET_BUILDING:
            return BATTLEORDER_ATTACKBUILDING;
        case BATTLETARGET_UNIT:
            return BATTLEORDER_ATTACKUNIT;
        case BATTLETARGET_AREA:
            return BATTLEORDER_ATTACKAREA;
        default:
            return -1;
        }
    };
    const int kind = kindOf();
    if (p.battleType == BATTLETYPE_SEA)
    {
        if (kind < 0)
        {
            LogAssert("#DEBUG: Undefined attack target (sea)", __LINE__, "C_BattlePlan_Phases");
            p.state = BATTLE_FAILED;
            return;
        }
        // A sea battle gets a single attack order for the galleys.
        p.AllocOrders(1);
        final(p.AddOrder(kind, true), p.units, {PLAN_WARSHIP});
        p.nextPhase = PHASE_READY;
        return;
    }
    // Walls along the last stretch are taken down on the way.
    int fromX = p.attackX, fromY = p.attackY;
    if (p.waypointCount > 0)
    {
        fromX = p.waypoints[p.waypointCount - 1].x;
        fromY = p.waypoints[p.waypointCount - 1].y;
    }
    uint8_t steps[MaxRouteSteps];
    int end[2] = {0, 0};
    ThePathFinder.SetUnit(p.owner, nullptr);
    const int n = std::clamp(ThePathFinder.SmartAI_FindPath(fromX, fromY, p.targetX, p.targetY, p.targetPlayer,
                                                            LargestSize(p.units, PLAN_INFANTRY, PLAN_PRIEST), 1, -1,
                                                            1, p.units[PLAN_SIEGE].count > 0 ? 5 : 800,
                                                            TPathDirections(steps), end),
                             0, MaxRouteSteps);
    std::reverse(steps, steps + n);
    CBuilding* walls[64];
    int wallCount = 0;
    int x = fromX, y = fromY;
    for (int s = 0; s < n; s++)
    {
        x += PathDirectionX[steps[s] & 7];
        y += PathDirectionY[steps[s] & 7];
        // Each step checks the 2x2 blocks from its corner for enemy cast-9 buildings, keeping each
        // building once and at most 64.
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
            {
                if (!TheMap.IsOnMap(x + i, y + j)) continue;
                CBuilding* b = TheMap.Block(x + i, y + j).building;
                if (!b || b->GetBuildingCast() != 9 || b->IsFriendlyTo(p.owner)) continue;
                if (std::find(walls, walls + wallCount, b) == walls + wallCount && wallCount < 64) walls[wallCount++] = b;
            }
    }
    // Each wall takes two orders: the land army moves to it, then infantry and siege attack it.
    // One more order is the final attack.
    p.AllocOrders(2 * wallCount + 1);
    for (int w = 0; w < wallCount; w++)
    {
        if (TBattleOrder* o = p.AddOrder(BATTLEORDER_MOVETO, true))
        {
            o->waypoints[0][0] = walls[w]->x;
            o->waypoints[0][1] = walls[w]->y;
            o->waypointCount = 1;
            for (int c = PLAN_INFANTRY; c <= PLAN_PRIEST; c++)
                for (int i = 0; i < p.units[c].count; i++)
                    o->units.Add(p.units[c].entries[i]);
        }
        if (TBattleOrder* o = p.AddOrder(BATTLEORDER_ATTACKBUILDING, true))
        {
            o->building = walls[w];
            for (int c : {PLAN_INFANTRY, PLAN_SIEGE})
                for (int i = 0; i < p.units[c].count; i++)
                    o->units.Add(p.units[c].entries[i]);
        }
    }
    // With an unknown target kind no final order is added, but the plan still becomes ready.
    if (kind < 0)
        LogAssert("#DEBUG: Undefined attack target (land)", __LINE__, "C_BattlePlan_Phases");
    else
        final(p.AddOrder(kind, true), p.units, {PLAN_INFANTRY, PLAN_ARCHER, PLAN_CAVALRY, PLAN_SIEGE, PLAN_PRIEST});
    p.nextPhase = PHASE_READY;
}

void CBattlePlan::Plan()
{
    // Each call runs at most one phase; the phases that return without setting nextPhase run again
    // on the next call.
    if (state != BATTLE_PLANNING) return;
    // A building or unit target cleared to null fails the plan before any phase.
    if ((targetType == BATTLETARGET_BUILDING && !targetBuilding) || (targetType == BATTLETARGET_UNIT && !targetUnit))
    {
        state = BATTLE_INVALIDTARGET;
        return;
    }
    switch (nextPhase)
    {
    case PHASE_ANALYZETARGET:
        Analyse(*this);
        nextPhase = PHASE_RECRUITARMY;
        return;
    case PHASE_RECRUITARMY:
        Recruit(*this);
        return;
    case PHASE_MAKEBASICROUTE:
        SearchRoute(*this, 0, startX, startY, battleType == BATTLETYPE_SEA, 3);
        nextPhase = PHASE_TRANSPORTROUTE;
        return;
    case PHASE_TRANSPORTROUTE:
        MarkRoute(*this);
        return;
    case PHASE_BATTLEROUTE:
        BuildWaypoints(*this);
        return;
    case PHASE_BATTLEORDERS:
        // Sea plans get attack orders at once. Land plans get movement orders here, and Update
        // builds the attack orders when those finish.
        if (battleType == BATTLETYPE_SEA)
            MakeAttackOrders(*this);
        else
            MakeMovementOrders(*this);
        return;
    case PHASE_READY:
        executable = 1;
        state = battleType == BATTLETYPE_SEA ? BATTLE_ATTACK : BATTLE_MOVETOTARGET;
        return;
    default:
        state = BATTLE_PLANNINGERROR;
        return;
    }
}

// ---- execution ----

static void StartOrder(CBattlePlan& p, TBattleOrder& o)
{
    // The destination is the order's last waypoint, or its target when it has none.
    int x = o.targetX, y = o.targetY;
    if (o.waypointCount > 0)
    {
        x = o.waypoints[o.waypointCount - 1][0];
        y = o.waypoints[o.waypointCount - 1][1];
    }
    // customAIData 32 is a resend budget. Resend counts it down, and AdvanceOrder drops or fails
    // units whose budget reached 0.
    auto mark = [](CUnit* u) {
        u->customAIData = 32;
        u->battleFlag = 1;
    };
    switch (o.type)
    {
    case BATTLEORDER_MOVETO:
    case BATTLEORDER_MOVETOGARRISON:
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            Order(u, nullptr, nullptr, x, y, CMD_MOVETO);
            // The movement pops the stack into the destination: the last waypoint goes at the bottom.
            for (int w = o.waypointCount > 1 ? o.waypointCount - 1 : -1; w >= 0; w--)
                u->PushWaypoint(o.waypoints[w][0], o.waypoints[w][1]);
            u->moving = 1;
            mark(u);
        }
        break;
    case BATTLEORDER_GETINSHIP:
        if (o.unit && o.units.count > 0)
            for (int i = 0; i < o.units.count; i++)
            {
                Order(o.units.entries[i], o.unit, nullptr, x, y, CMD_GARRISONSHIP);
                mark(o.units.entries[i]);
            }
        break;
    case BATTLEORDER_UNGARRISONSHIP:
        for (int i = 0; i < o.units.count; i++)
        {
            Order(o.units.entries[i], nullptr, nullptr, x, y, CMD_UNGARRISON);
            mark(o.units.entries[i]);
        }
        break;
    case BATTLEORDER_ATTACKBUILDING:
        for (int i = 0; i < o.units.count; i++)
        {
            Order(o.units.entries[i], nullptr, o.building, x, y, CMD_ATTACK);
            mark(o.units.entries[i]);
        }
        break;
    case BATTLEORDER_ATTACKUNIT:
        for (int i = 0; i < o.units.count; i++)
        {
            Order(o.units.entries[i], o.unit, nullptr, x, y, CMD_ATTACK);
            mark(o.units.entries[i]);
        }
        break;
    case BATTLEORDER_ATTACKAREA:
    {
        // Missing plan targets are filled from a search of the area, and the order aims at the
        // plan's target unit and building. If neither exists, the order completes at once.
        if (!p.targetUnit || !p.targetBuilding)
        {
            CUnit* unit = nullptr;
            CBuilding* building = nullptr;
            SearchAround(p.owner, p.targetX, p.targetY, p.targetRange, 0, &unit, &building);
            if (!p.targetUnit) p.targetUnit = unit;
            if (!p.targetBuilding) p.targetBuilding = building;
        }
        o.unit = p.targetUnit;
        o.building = p.targetBuilding;
        if (!o.unit && !o.building)
        {
            o.state = ORDERSTATE_COMPLETED;
            return;
        }
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            const bool catapult = u->GetUnitCast() == UNIT_CATAPULT;
            // A catapult takes the building when there is one; other units take the unit, or the
            // building when there is no unit.
            if ((catapult && o.building) || !o.unit)
                Order(u, nullptr, o.building, o.building->x, o.building->y, CMD_ATTACK);
            else
                Order(u, o.unit, nullptr, o.unit->blockX, o.unit->blockY, CMD_ATTACK);
            mark(u);
        }
        break;
    }
    default:
        break;
    }
    o.state = ORDERSTATE_STARTED;
}

// Idle, patrolling, or drawn off to a building that is neither a tower nor the order's own target.
static bool Resendable(CUnit* u, CBuilding* target)
{
    if (u->command == CMD_NONE || u->command == CMD_PATROL) return true;
    return u->command == CMD_ATTACK && !u->commandUnit && u->commandBuilding && u->commandBuilding != target &&
           u->commandBuilding->GetBuildingCast() != 6;
}

static void Resend(CUnit* u)
{
    // Counts the budget down to a floor of 0 and keeps the battle mark.
    u->customAIData = std::max(u->customAIData - 1, 0);
    u->battleFlag = 1;
}

static void AdvanceOrder(CBattlePlan& p, TBattleOrder& o)
{
    // With initialHP 2000 the skip threshold is 2000 * 5 / 100 = 100 lost hit points.
    if (o.skip && p.lossesHP >= p.initialHP * 5 / 100)
    {
        o.state = ORDERSTATE_SKIPPED;
        return;
    }
    if (o.units.count == 0)
    {
        if (o.skip)
        {
            o.state = ORDERSTATE_SKIPPED;
            return;
        }
        // An empty building attack is refilled from the plan's infantry and siege; any other empty
        // order fails.
        if (o.type == BATTLEORDER_ATTACKBUILDING)
            for (int c : {PLAN_INFANTRY, PLAN_SIEGE})
                for (int i = 0; i < p.units[c].count; i++)
                    o.units.Add(p.units[c].entries[i]);
        if (o.units.count == 0)
        {
            o.state = ORDERSTATE_FAILED;
            return;
        }
    }
    int lx = o.targetX, ly = o.targetY;
    if (o.waypointCount > 0)
    {
        lx = o.waypoints[o.waypointCount - 1][0];
        ly = o.waypoints[o.waypointCount - 1][1];
    }
    switch (o.type)
    {
    case BATTLEORDER_MOVETO:
    case BATTLEORDER_MOVETOGARRISON:
    {
        bool busy = false;
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            // A unit counts as busy while it has budget left and is moving or attacking anything
            // other than a cast-6 building.
            if (u->customAIData != 0 &&
                (u->command == CMD_MOVETO ||
                 (u->command == CMD_ATTACK && !(u->commandBuilding && u->commandBuilding->GetBuildingCast() == 6))))
            {
                busy = true;
                continue;
            }
            // Only one that stopped short is sent again: a ship still under way would turn to unload.
            if (DistanceX10(u->blockX, u->blockY, lx, ly) > 160)
            {
                if (u->GetUnitCast() == UNIT_TRANSPORTSHIP)
                    Order(u, nullptr, nullptr, lx, ly, CMD_FINDUNGARRISONCOAST);
                else
                    Order(u, nullptr, nullptr, lx, ly, CMD_MOVETO);
            }
        }
        if (!busy) o.state = ORDERSTATE_COMPLETED;
        return;
    }
    case BATTLEORDER_GETINSHIP:
    {
        // Done when everyone is aboard; one that stopped short is sent again until its count runs out.
        CUnit* ship = o.unit;
        if (!UnitLives(ship))
        {
            o.state = ORDERSTATE_FAILED;
            return;
        }
        bool waiting = false;
        // i advances only when the unit stays in the list, since RemoveAt shifts later entries
        // down.
        for (int i = 0; i < o.units.count;)
        {
            CUnit* u = o.units.entries[i];
            if (ship->Carries(u))
            {
                i++;
                continue;
            }
            if (u->command != CMD_GARRISONSHIP)
            {
                // A unit that is not boarding and has no budget left leaves the plan.
                if (u->customAIData == 0)
                {
                    o.units.RemoveAt(i);
                    p.RemoveUnit(u);
                    continue;
                }
                Order(u, ship, nullptr, lx, ly, CMD_GARRISONSHIP);
                Resend(u);
            }
            waiting = true;
            i++;
        }
        // The order fails only when every boarding unit was dropped.
        if (!waiting) o.state = o.units.count > 0 ? ORDERSTATE_COMPLETED : ORDERSTATE_FAILED;
        return;
    }
    case BATTLEORDER_UNGARRISONSHIP:
    {
        // Done when the ships are empty; a ship that stopped loaded tries again until its count runs out.
        bool loaded = false;
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            if (u->GetUnitCast() != UNIT_TRANSPORTSHIP)
            {
                LogAssert("#DEBUG: ExecuteOrder -> Ungarrison on not transportship", __LINE__, "C_BattlePlan_Phases");
                continue;
            }
            if (static_cast<CUnitTransportShip*>(u)->cargoCount == 0) continue;
            if (u->command == CMD_NONE)
            {
                // One ship out of budget fails the whole order, and with it the fatal landing.
                if (u->customAIData == 0)
                {
                    o.state = ORDERSTATE_FAILED;
                    return;
                }
                Order(u, nullptr, nullptr, u->blockX, u->blockY, CMD_UNGARRISON);
                Resend(u);
            }
            loaded = true;
        }
        if (!loaded) o.state = ORDERSTATE_COMPLETED;
        return;
    }
    case BATTLEORDER_ATTACKBUILDING:
        // This order completes only when the building falls; while it stands the order stays
        // started.
        if (!BuildingStands(o.building))
        {
            o.state = ORDERSTATE_COMPLETED;
            return;
        }
        for (int i = 0; i < o.units.count;)
        {
            CUnit* u = o.units.entries[i];
            if (!Resendable(u, o.building))
            {
                i++;
                continue;
            }
            const int cx = o.building->x + o.building->GetWidth() / 2, cy = o.building->y + o.building->GetHeight() / 2;
            // A unit on another island than the building's centre leaves the plan, unless the
            // building is cast 13.
            if (o.building->GetBuildingCast() == 13 || RegionAt(cx, cy) == u->GetIslandId())
            {
                Order(u, nullptr, o.building, o.building->x, o.building->y, CMD_ATTACK);
                Resend(u);
                i++;
            }
            else
            {
                o.units.RemoveAt(i);
                p.RemoveUnit(u);
            }
        }
        return;
    case BATTLEORDER_ATTACKUNIT:
        // The order completes only when the unit is dead.
        if (!UnitLives(o.unit))
        {
            o.state = ORDERSTATE_COMPLETED;
            return;
        }
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            // One in another region than its target stays where it is.
            if (Resendable(u, nullptr) && u->GetIslandId() == o.unit->GetIslandId())
            {
                Order(u, o.unit, nullptr, o.unit->blockX, o.unit->blockY, CMD_ATTACK);
                Resend(u);
            }
        }
        return;
    case BATTLEORDER_ATTACKAREA:
    {
        const bool unitLives = UnitLives(o.unit), buildingStands = BuildingStands(o.building);
        if (!unitLives && !buildingStands)
        {
            o.state = ORDERSTATE_COMPLETED;
            return;
        }
        for (int i = 0; i < o.units.count; i++)
        {
            CUnit* u = o.units.entries[i];
            // Only idle or patrolling units are re-sent; a catapult prefers the building, and
            // others prefer the unit while it lives.
            if (u->command != CMD_NONE && u->command != CMD_PATROL) continue;
            const bool atBuilding = buildingStands && (u->GetUnitCast() == UNIT_CATAPULT || !unitLives);
            if (atBuilding)
                Order(u, nullptr, o.building, o.building->x, o.building->y, CMD_ATTACK);
            else
                Order(u, o.unit, nullptr, o.unit->blockX, o.unit->blockY, CMD_ATTACK);
            Resend(u);
        }
        return;
    }
    default:
        o.state = ORDERSTATE_COMPLETED;
        return;
    }
}

void CBattlePlan::Update()
{
    if (!executable) return;
    // A cleared target skips the order walk and is judged as an attack, which ends the plan as
    // complete.
    const bool gone = (targetType == BATTLETARGET_BUILDING && !targetBuilding) ||
                      (targetType == BATTLETARGET_UNIT && !targetUnit);
    if (gone)
        state = BATTLE_ATTACK;
    else
    {
        bool running = false, pending = false;
        // The walk starts one not-started order per update and stops there. It advances started
        // orders and stops at a waiting one. It also stops at a finished waiting order while an
        // earlier order is still running.
        for (int i = 0; i < orderCount; i++)
        {
            TBattleOrder& o = orders[i];
            if (o.state == ORDERSTATE_FAILED && o.fatal) break;
            if (o.state == ORDERSTATE_NOTSTARTED)
            {
                StartOrder(*this, o);
                pending = true;
                break;
            }
            if (o.state == ORDERSTATE_STARTED)
            {
                AdvanceOrder(*this, o);
                // A waiting order stops the walk even in the step it finishes.
                if (o.wait) break;
                if (o.state == ORDERSTATE_STARTED) running = true;
                continue;
            }
            if (o.wait && running)
            {
                pending = true;
                break;
            }
        }
        // Any order not yet finished keeps the plan going, even those beyond where the walk
        // stopped.
        for (int i = 0; i < orderCount && !pending; i++)
            pending = orders[i].state == ORDERSTATE_NOTSTARTED || orders[i].state == ORDERSTATE_STARTED;
        bool fatalFailed = false;
        for (int i = 0; i < orderCount; i++)
            fatalFailed = fatalFailed || (orders[i].state == ORDERSTATE_FAILED && orders[i].fatal);
        // A failed fatal order ends the plan even with orders still pending.
        if (pending && !fatalFailed) return;
    }
    if (state == BATTLE_MOVETOTARGET)
    {
        // At the end of the march, an army left over gets attack orders and the plan keeps
        // running; an empty army fails.
        if (GetRecruitedCount() == 0)
            state = BATTLE_FAILED;
        else
        {
            MakeAttackOrders(*this);
            state = BATTLE_ATTACK;
            return;
        }
    }
    else if (state == BATTLE_ATTACK)
    {
        // The plan fails unless the target is down. Area targets are judged by targetUnit alone.
        state = BATTLE_FAILED;
        if (targetType == BATTLETARGET_BUILDING && !BuildingStands(targetBuilding))
            state = BATTLE_COMPLETE;
        else if ((targetType == BATTLETARGET_UNIT || targetType == BATTLETARGET_AREA) && !UnitLives(targetUnit))
            state = BATTLE_COMPLETE;
        else if (targetType != BATTLETARGET_BUILDING && targetType != BATTLETARGET_UNIT &&
                 targetType != BATTLETARGET_AREA)
            LogAssert("#DEBUG: Invalid battle target type", __LINE__, "C_BattlePlan_Phases");
    }
    // The handler may end other plans; see CBattlePlanList::Hold.
    AIOf(owner).OnBattlePlanEnded(this);
}

bool CBattlePlan::AttackAround()
{
    targetRange = 30;
    CUnit* unit = nullptr;
    CBuilding* building = nullptr;
    CUnit* ignoredUnit = nullptr;
    CBuilding* ignoredBuilding = nullptr;
    // Two searches at radius 30 around the old target: the first keeps only a unit, and the
    // second, preferring buildings, keeps only a building.
    SearchAround(owner, targetX, targetY, 30, 0, &unit, &ignoredBuilding);
    SearchAround(owner, targetX, targetY, 30, 1, &ignoredUnit, &building);
    if (building && !BuildingStands(building)) building = nullptr;
    // A fleet rolls on only to what galleys can reach: ships and docks.
    const bool fleet = battleType == BATTLETYPE_SEA;
    if (fleet && unit && !unit->IsShip()) unit = nullptr;
    if (fleet && building && building->GetBuildingCast() != 13) building = nullptr;
    if (fleet && unit) building = nullptr; // the ship first
    // With nothing nearby, the nearest standing building of the target player is taken (of any
    // non-friendly player when targetPlayer is -1), measured from the old target. A fleet takes
    // only cast 13.
    if (!unit && !building)
    {
        int best = 0;
        for (int q = 0; q < PlayerCount; q++)
        {
            if (targetPlayer >= 0 ? q != targetPlayer : (q == owner || Players[owner].IsFriendlyTo(q))) continue;
            for (int i = 0; i < Players[q].buildingCount; i++)
            {
                CBuilding* b = Players[q].buildingList[i];
                if (!BuildingStands(b) || (fleet && b->GetBuildingCast() != 13)) continue;
                const int d = DistanceX10(targetX, targetY, b->x, b->y);
                if (!building || d < best)
                {
                    building = b;
                    best = d;
                }
            }
        }
    }
    if (!unit && !building)
    {
        state = BATTLE_NOTARGET;
        AIOf(owner).OnBattlePlanEnded(this);
        return false;
    }
    // A building wins over a unit. targetX/targetY move to the building's centre but stay put for
    // a unit target.
    if (building)
    {
        targetType = BATTLETARGET_BUILDING;
        targetBuilding = building;
        targetX = building->x + building->GetWidth() / 2;
        targetY = building->y + building->GetHeight() / 2;
    }
    if (unit && !building)
    {
        targetType = BATTLETARGET_UNIT;
        targetUnit = unit;
    }
    for (int c : {PLAN_INFANTRY, PLAN_ARCHER, PLAN_CAVALRY, PLAN_SIEGE, PLAN_WARSHIP})
        for (int i = 0; i < units[c].count; i++)
        {
            CUnit* u = units[c].entries[i];
            const bool siege = c == PLAN_SIEGE;
            // Galleys attack only a ship, or a building in a fleet plan; otherwise they keep their
            // current command.
            if (c == PLAN_WARSHIP)
            {
                if (unit && unit->IsShip())
                    Order(u, unit, nullptr, unit->blockX, unit->blockY, CMD_ATTACK);
                else if (fleet && building)
                    Order(u, nullptr, building, building->x, building->y, CMD_ATTACK);
                else
                    continue;
                u->customAIData = 32;
                u->battleFlag = 1;
                continue;
            }
            // Siege units take the building when there is one; others take the unit, or the
            // building when there is no unit.
            if ((siege && building) || !unit)
                Order(u, nullptr, building, building->x, building->y, CMD_ATTACK);
            else
                Order(u, unit, nullptr, unit->blockX, unit->blockY, CMD_ATTACK);
            u->customAIData = 32;
            u->battleFlag = 1;
        }
    // One order watches the new target until it falls.
    AllocOrders(1);
    if (TBattleOrder* o = AddOrder(building ? BATTLEORDER_ATTACKBUILDING : BATTLEORDER_ATTACKUNIT, true))
    {
        // The order starts as STARTED, so Update only advances it and never reissues the commands
        // given above.
        o->state = ORDERSTATE_STARTED;
        o->fatal = 1;
        o->building = building;
        o->unit = building ? nullptr : unit;
        o->targetX = targetX;
        o->targetY = targetY;
        for (int c : {PLAN_INFANTRY, PLAN_ARCHER, PLAN_CAVALRY, PLAN_SIEGE, PLAN_WARSHIP})
            if (c != PLAN_WARSHIP || fleet)
                for (int i = 0; i < units[c].count; i++)
                    o->units.Add(units[c].entries[i]);
    }
    state = BATTLE_ATTACK;
    return true;
}
