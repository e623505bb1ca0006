/*
 * Sets up, saves and restores each player's computer opponent and serves its battle-plan requests.
 * Init resets the per-player state, finds the home block and town radius, and fills cost tables
 * from the tech tree. It then refills the role lists from the player's units and from a map scan
 * that several players' Init calls can share until a script command runs. Every attack entry point
 * gets its plan through NewPlan, which caps the plan count before the plan gets a target. SaveGame
 * and LoadGame write and read the same fields in the same order, with recorded ticks stored
 * relative to the clock.
 */
#include "script/C_ComputerAI.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_ComputerAI_Services.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cstring>
#include <string>

// Periods follow the timer enum's order; Init starts each timer at its period plus the player
// number times 1, 2 or 20.
const int AITimerPeriods[AITimerCount] = {16, 16, 48, 96, 8, 32, 8, 6, 128, 64, 16};
// The largest timer the game sets: the first constructions check of player 7 (20 x 7 + 128).
constexpr int32_t MaxAITimer = 268;
// Init copies these whole into each computer player's strategic numbers, and LoadGame then
// replaces them with the saved values.
const int StrategicNumberDefaults[StrategicNumberCount] = {20, 30, 50, 10, 4,  1,  2,  5,  60, 20,
                                                           20, 20, 40, 40, 80, 20, 80, 3,  10, 2,
                                                           10, 15, 20, 0,  1,  0,  10, 20, 5,  3,
                                                           6,  5,  20, 5,  10, 20, 0,  1};

namespace
{
// Indexed by building type, this is a multiplier on distance in AttackPlayer: a zero weight keeps
// that type out of the target search, and a lower weight makes buildings of that type score lower
// and so be preferred.
constexpr float AttackWeightTable[AIBuildingTypeCount] = {0.0f, 1.4f, 1.2f, 2.0f, 2.0f, 0.0f, 3.0f,
                                                          0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f,
                                                          0.0f, 2.0f, 0.0f, 0.0f, 0.0f};

// Rounds down: a building 3 blocks wide at x 10 gives a centre x of 11.
void CentreOf(CBuilding* b, int* x, int* y)
{
    *x = b->x + b->GetWidth() / 2;
    *y = b->y + b->GetHeight() / 2;
}

// A tick as saved: its age against now (negative), 0 for none.
int32_t SavedTick(uint32_t tick, uint32_t now)
{
    // A tick of 0 stays 0, which means no tick was recorded.
    if (tick == 0) return 0;
    // Subtracting as unsigned and then casting gives the signed age even across a clock wrap; tick
    // 1000 at now 1500 saves -500. A tick not in the past saves -1 so that it still loads as a
    // recorded tick, because 0 and positive values load as none.
    const int32_t age = static_cast<int32_t>(tick - now);
    return age < 0 ? age : -1;
}

uint32_t LoadedTick(int32_t value, uint32_t now)
{
    // Zero or positive means no tick was recorded.
    if (value >= 0) return 0;
    // Rebases the age on the current clock: -500 loaded at now 3000 gives 2500.
    const uint32_t tick = now + static_cast<uint32_t>(value);
    // A result of 0 would read as no tick, so it becomes 1.
    return tick == 0 ? 1 : tick;
}
} // namespace

bool AIUnitAlive(CUnit* unit)
{
    return unit && unit->IsAlive();
}

const CRangeTable* AIDisc(int r)
{
    if (!RangeDiscs) return nullptr;
    // Radii below 1 use the first disc and radii above RangeDiscCount use the last; r 0 gives
    // index 0 and r 5 gives index 4.
    return &RangeDiscs[std::clamp(r, 1, RangeDiscCount) - 1];
}

// The owned lists are indexed by an owner below PlayerCount, so their number must match
// PlayerCount.
static_assert(CComputerAIMapScan::PlayerSlots == PlayerCount);

int64_t ScriptCommandsRun(); // C_Script_Commands.cpp

// Lets and evals cannot move a building; a script command run since the scan may have.
bool CComputerAIMapScan::IsCurrent() const
{
    // A scan goes stale once the global count of script commands run differs from the count taken
    // when the scan was made.
    return scanned && commandsAtScan == ScriptCommandsRun();
}

void CComputerAIMapScan::Take(CBuilding* b)
{
    // A town building adds its centre whatever its owner; a building whose owner is outside
    // 0..PlayerCount-1 is kept only in the town centres.
    if (ComputerAIServices->IsTownBuilding(b))
    {
        TMapPoint centre;
        CentreOf(b, &centre.x, &centre.y);
        townCentres.push_back(centre);
    }
    if (b->owner >= 0 && b->owner < PlayerCount) owned[b->owner].push_back(b);
}

void CComputerAIMapScan::Scan()
{
    // The scan is marked current and keyed to the command count first, then the earlier results
    // are dropped before the refill.
    scanned = true;
    commandsAtScan = ScriptCommandsRun();
    townCentres.clear();
    for (std::vector<CBuilding*>& list : owned)
        list.clear();
    // No building anywhere (players set up before the map's objects): none on the map either.
    if (GlobalFunc::GetBuildingReferences() == 0)
        return;
    // With x outer and y inner the walk gives column order; a building covers several blocks, and
    // only its origin block adds it, so each building is taken once.
    for (int x = 0; x < TheMap.width; x++)
        for (int y = 0; y < TheMap.height; y++)
        {
            CBuilding* b = TheMap.Block(x, y).building;
            if (b && b->x == x && b->y == y) Take(b);
        }
}

void CComputerAIMapScan::TakeOrigins(const std::vector<CBuilding*>& origins)
{
    // Same reset as Scan, but the caller's origin list replaces the walk over the blocks.
    scanned = true;
    commandsAtScan = ScriptCommandsRun();
    townCentres.clear();
    for (std::vector<CBuilding*>& list : owned)
        list.clear();
    for (CBuilding* b : origins)
        Take(b);
}

const std::vector<TMapPoint>& CComputerAIMapScan::TownCentres()
{
    // Rescans only when stale, so one scan serves several players' Init calls between script
    // commands.
    if (!IsCurrent()) Scan();
    return townCentres;
}

const std::vector<CBuilding*>& CComputerAIMapScan::BuildingsOf(int player)
{
    if (!IsCurrent()) Scan();
    return owned[player];
}

void CComputerAI::Init(int player, CComputerAIMapScan* scan)
{
    owner = player;
    // Strategic numbers return to the defaults before anything below reads them.
    std::memcpy(strategicNumbers, StrategicNumberDefaults, sizeof(strategicNumbers));

    std::memset(defendProps, 0, sizeof(defendProps));
    towers.Clear();
    towerRequests.clear();
    std::memset(notFoundTicks, 0, sizeof(notFoundTicks));
    std::memset(placeFailTicks, 0, sizeof(placeFailTicks));
    hasKeep = 0;
    homeX = homeY = 0;
    // An owner outside the player range keeps the cleared fields and skips everything below,
    // including the plan and role resets.
    if (player < 0 || player >= PlayerCount) return;
    CPlayer& me = Players[player];
    for (int i = 0; i < me.buildingCount; i++)
    {
        CBuilding* b = me.buildingList[i];
        // The first building of cast 11 in the player's list sets hasKeep and puts home at its
        // centre; with none, home stays 0,0.
        if (b && b->GetBuildingCast() == 11)
        {
            hasKeep = 1;
            CentreOf(b, &homeX, &homeY);
            break;
        }
    }

    // Nothing below moves a building: one scan of the map serves both passes.
    CComputerAIMapScan own;
    // Without a shared scan a local one is built, and it lives only until Init returns.
    if (!scan) scan = &own;
    townRadius = 5;
    // Town radius is at least 5 and grows to reach the farthest town centre from home; a
    // DistanceX10 result of 123 gives 12 by integer division.
    if (hasKeep)
        for (const TMapPoint& c : scan->TownCentres())
            townRadius = std::max(townRadius, DistanceX10(homeX, homeY, c.x, c.y) / 10);

    storagePlace[0] = storagePlace[1] = -1;

    std::memset(unitCosts, 0, sizeof(unitCosts));
    std::memset(buildingCosts, 0, sizeof(buildingCosts));
    std::memset(technologyCosts, 0, sizeof(technologyCosts));
    // Each tech-tree row fills one table: a nonzero unit cast takes precedence over a building
    // cast, which takes precedence over the tech id. Out-of-range values are skipped, and a later
    // row overwrites an earlier one with the same key.
    if (TechTreeItems)
        for (int r = 0; r < TechTreeRowCount; r++)
        {
            const TTechTreeItem& row = TechTreeItems[r];
            const TCostTriple cost = {static_cast<int32_t>(row.wood), static_cast<int32_t>(row.stone),
                                      static_cast<int32_t>(row.gold)};
            if (row.unitCast != 0)
            {
                if (row.unitCast < 36) unitCosts[row.unitCast] = cost;
            }
            else if (row.buildingCast != 0)
            {
                if (row.buildingCast < AIBuildingTypeCount) buildingCosts[row.buildingCast] = cost;
            }
            else if (row.techId >= 0 && row.techId < 61)
                technologyCosts[row.techId] = cost;
        }

    // Units of earlier plans go back into the pools below: their marks go.
    for (int p = 0; p < battlePlans.count; p++)
        for (CUnitList& list : battlePlans.plans[p]->units)
            for (int i = 0; i < list.count; i++)
            {
                // These marks are cleared before DeleteAll below, while the plans and their unit
                // lists still exist.
                list.entries[i]->customAIData = 0;
                list.entries[i]->battleFlag = 0;
            }
    // The role lists are emptied so that the AddUnit and AddBuilding refill below starts from
    // empty lists.
    for (CUnitList& list : roles)
        list.Clear();
    unfinished.Clear();
    constructions.Clear();
    battlePlans.DeleteAll();

    ResetResearchQueues();

    for (int i = 0; i < me.unitCount; i++)
        AddUnit(me.unitList[i]);
    for (CBuilding* b : scan->BuildingsOf(player))
        AddBuilding(b);

    const int p = player;
    // For player 2 the worker timer starts at 18 and the constructions timer at 168; for player 7
    // the constructions timer starts at 268, which equals MaxAITimer.
    const int start[AITimerCount] = {p + 16, p + 16, p + 48, 2 * (p + 48), p + 8, 2 * (p + 16),
                                     p + 8,  p + 6,  20 * p + 128, 2 * p + 64, p + 16};
    std::memcpy(timers, start, sizeof(timers));

    std::memset(requestFlags, 0, sizeof(requestFlags));
    lastWords[0] = lastWords[1] = 0;
    std::memcpy(attackWeights, AttackWeightTable, sizeof(attackWeights));
}

void CComputerAI::ResetResearchQueues()
{
    // Each group lists technology ids in queue order, and groups 0 and 4 are empty; the loop
    // starts at 1, so group 0 is neither cleared nor filled.
    static const std::initializer_list<int> Groups[ResearchGroupCount] = {
        {},
        {1, 2, 3, 4, 5, 6, 7, 9, 10, 53, 8},
        {31, 14, 15, 16, 17, 18, 19, 29, 44, 60},
        {47, 48},
        {},
        {21, 22, 23, 24, 25, 54, 56, 57, 58, 59},
        {12, 13, 26, 27, 28},
        {27, 28},
        {40, 41, 45, 54, 55},
        {39, 40, 41},
        {49, 50, 51}};
    for (int g = 1; g < ResearchGroupCount; g++)
    {
        researchQueues[g].Clear();
        for (int id : Groups[g])
            researchQueues[g].Add(static_cast<uint32_t>(id));
    }
}

void CComputerAI::DeleteBattlePlans()
{
    battlePlans.DeleteAll();
}

CBattlePlan* CComputerAI::GetFirstBattlePlan()
{
    // Gives null when there are no plans.
    return battlePlans.count > 0 ? battlePlans.plans[0] : nullptr;
}

void CComputerAI::GetHomePosition(int* x, int* y)
{
    if (hasKeep)
    {
        *x = homeX;
        *y = homeY;
        return;
    }
    *x = TheMap.width / 2;
    *y = TheMap.height / 2;
    if (owner < 0 || owner >= PlayerCount) return;
    const CPlayer& me = Players[owner];
    // With no keep, home falls back to the map centre and then to the block with the largest sight
    // value of the player's units. The strict comparison keeps the first such block in column
    // order, and a sight map of all zeros leaves the centre.
    int best = 0;
    for (int bx = 0; bx < TheMap.width; bx++)
        for (int by = 0; by < TheMap.height; by++)
        {
            const int seen = me.unitSight[bx * 256 + by];
            if (seen > best)
            {
                best = seen;
                *x = bx;
                *y = by;
            }
        }
}

void CComputerAI::RemoveFromBattlePlans(CBuilding* building, CUnit* unit)
{
    // Each plan is told about the unit and the building; a null argument is skipped.
    for (int p = 0; p < battlePlans.count; p++)
    {
        if (unit) battlePlans.plans[p]->OnUnitRemoved(unit);
        if (building) battlePlans.plans[p]->OnBuildingDestroyed(building);
    }
}

void CComputerAI::RemoveUnitFromBattlePlans(CUnit* unit)
{
    RemoveFromBattlePlans(nullptr, unit);
}

void CComputerAI::OnBattlePlanEnded(CBattlePlan* plan)
{
    // Does nothing for a null plan or an owner outside the player range.
    if (!plan || owner < 0 || owner >= PlayerCount) return;
    CScript& script = Players[owner].script;
    // The script's handler may end every plan (a resign): the plan stays allocated until this returns.
    battlePlans.Hold();
    // Every path through the switch reaches the Release below, which matches the Hold.
    switch (plan->state)
    {
    case BATTLE_FAILED:
        // A failed plan is reported to the script before it is removed.
        script.OnBattleDefeat(plan->targetPlayer);
        battlePlans.Remove(plan);
        break;
    case BATTLE_COMPLETE:
        script.OnBattleVictory(plan->targetPlayer);
        // The follow-up keeps the plan in "Attack", or ends it with no target (and deletes it).
        if (battlePlans.IndexOf(plan) >= 0) plan->AttackAround();
        break;
    // A plan with no target is removed without telling the script.
    case BATTLE_NOTARGET:
        battlePlans.Remove(plan);
        break;
    // Any other state leaves the plan in place.
    default:
        break;
    }
    battlePlans.Release();
}

namespace
{
CBattlePlan* NewPlan(CComputerAI& ai)
{
    // No plan is made once the list reaches its own max or MaxBattlePlans, whichever is lower.
    if (ai.battlePlans.count >= ai.battlePlans.max || ai.battlePlans.count >= MaxBattlePlans) return nullptr;
    // The owner and strategic number 31 go to the list's Add.
    CBattlePlan* plan = ai.battlePlans.Add(ai.owner, ai.strategicNumbers[31]);
    if (!plan) return nullptr;
    // Strategic numbers 26 to 29 become the plan's four limits, in order.
    for (int i = 0; i < 4; i++)
        plan->limits[i] = ai.strategicNumbers[26 + i];
    return plan;
}
} // namespace

bool CComputerAI::AddBattlePlanAttackBuilding(CBuilding* building)
{
    // Returns false for a null building, a full plan list, or a target the plan refuses.
    if (!building) return false;
    CBattlePlan* plan = NewPlan(*this);
    return plan && plan->SetTargetBuilding(building);
}

bool CComputerAI::AddBattlePlanAttackBuildingCast(int player, int type)
{
    CBattlePlan* plan = NewPlan(*this);
    // A failed search has ended and deleted the plan.
    return plan && plan->FindTargetBuilding(player, type) != nullptr;
}

bool CComputerAI::AddBattlePlanAttackUnit(CUnit* unit)
{
    if (!unit) return false;
    // A king not placed on the map is attacked through his owner's first building of cast 11; if
    // the owner has none, the plan targets the unit itself.
    if (unit->GetUnitCast() == UNIT_KING && !unit->placed && unit->owner >= 0 && unit->owner < PlayerCount)
    {
        CPlayer& other = Players[unit->owner];
        for (int i = 0; i < other.buildingCount; i++)
            if (other.buildingList[i]->GetBuildingCast() == 11)
                return AddBattlePlanAttackBuilding(other.buildingList[i]);
    }
    CBattlePlan* plan = NewPlan(*this);
    if (!plan) return false;
    // SetTargetUnit's result is not checked, so a created plan counts as success.
    plan->SetTargetUnit(unit);
    return true;
}

bool CComputerAI::AddBattlePlanAttackUnitCast(int player, int cast)
{
    CBattlePlan* plan = NewPlan(*this);
    return plan && plan->FindTargetUnitByCast(player, cast) != nullptr;
}

bool CComputerAI::AddBattlePlanAttackArea(int x, int y, int radius, int player)
{
    CBattlePlan* plan = NewPlan(*this);
    if (!plan) return false;
    plan->SetTargetArea(player, x, y, radius);
    return true;
}

bool CComputerAI::AttackPlayer(int target)
{
    // Refused when the plan list is full or the owner is out of range.
    if (battlePlans.count >= battlePlans.max || owner < 0 || owner >= PlayerCount) return false;
    int hx, hy;
    GetHomePosition(&hx, &hy);
    // Home region is -1 when home is off the map.
    const int homeRegion = TheMap.IsOnMap(hx, hy) ? TheMap.Block(hx, hy).regionId : -1;
    // To reach another region, a building of type 13 needs a war galley in the military list, and
    // any other type needs a transport ship in the transport list.
    const bool galley = roles[ROLE_MILITARY].perCast[UNIT_WARGALLEY] > 0;
    const bool transport = roles[ROLE_TRANSPORT].perCast[UNIT_TRANSPORTSHIP] > 0;
    CBuilding* best = nullptr;
    double bestScore = 0.0;
    for (int q = 0; q < PlayerCount; q++)
    {
        const CPlayer& other = Players[q];
        if (q == owner || other.kind == PLAYER_DISABLED || other.kind == PLAYER_DEFEATED) continue;
        // A target of 0 or more picks that player alone; a negative target picks every player not
        // friendly to the owner. Disabled and defeated players are always skipped.
        if (target >= 0 ? q != target : Players[owner].IsFriendlyTo(q)) continue;
        for (int i = 0; i < other.buildingCount; i++)
        {
            CBuilding* b = other.buildingList[i];
            const int type = b->GetBuildingCast();
            if (type < 0 || type >= AIBuildingTypeCount || attackWeights[type] == 0.0f) continue;
            int cx, cy;
            CentreOf(b, &cx, &cy);
            const bool home = TheMap.IsOnMap(cx, cy) && TheMap.Block(cx, cy).regionId == homeRegion;
            if (!home && !(type == 13 ? galley : transport)) continue;
            // The lowest score wins: the tenfold distance times the type's weight, times 6 across
            // regions. A DistanceX10 of 300 at weight 1.4 scores 420 at home and 2520 overseas.
            const double score = static_cast<double>(DistanceX10(hx, hy, cx, cy)) * attackWeights[type] * (home ? 1 : 6);
            // On a tie the building met first stays.
            if (!best || score < bestScore)
            {
                best = b;
                bestScore = score;
            }
        }
    }
    // Returns false when no building qualifies.
    return best && AddBattlePlanAttackBuilding(best);
}

CUnit* CComputerAI::GetUnitForBattle(int cast, int x, int y)
{
    // Each cast is drawn from its role list; any other cast logs an assert and gives null.
    switch (cast)
    {
    case 2:
    case 3:
    case 4:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return TakeNearestUnit(roles[ROLE_MILITARY], cast, x, y);
    case 5:
        return TakeNearestUnit(roles[ROLE_PRIEST], cast, x, y);
    case 7:
        return TakeNearestUnit(roles[ROLE_TRANSPORT], cast, x, y);
    default:
        LogAssert("#DEBUG: CComputerAI::GetUnitForBattle() - Undefined unit for battle", __LINE__, "C_ComputerAI");
        return nullptr;
    }
}

CUnit* CComputerAI::TakeNearestUnit(CUnitList& list, int cast, int x, int y)
{
    // The target block's region, or -1 when the target is off the map.
    const int region = TheMap.IsOnMap(x, y) ? TheMap.Block(x, y).regionId : -1;
    int best = -1;
    int64_t bestScore = 0;
    for (int i = 0; i < list.count; i++)
    {
        CUnit* u = list.entries[i];
        if (u->GetUnitCast() != cast) continue;
        const int half = u->GetSize() / 2;
        // Distance is measured to the unit's centre block, found from its block and half its size.
        int64_t score = DistanceX10(x, y, u->blockX + half, u->blockY + half);
        const bool otherRegion = !TheMap.IsOnMap(u->blockX, u->blockY) ||
                                 TheMap.Block(u->blockX, u->blockY).regionId != region;
        // A land unit outside the target's region scores five times as far, so 200 becomes 1000;
        // ships are not penalised.
        if (!u->IsShip() && otherRegion) score *= 5;
        if (best < 0 || score < bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0) return nullptr;
    // The chosen unit is taken out of the list before it is returned.
    CUnit* unit = list.entries[best];
    list.RemoveAt(best);
    return unit;
}

void CComputerAI::SelectBattlePlanUnits(int n)
{
    // An out-of-range plan index is ignored, here and in DeleteBattlePlan.
    if (n >= 0 && n < battlePlans.count) battlePlans.plans[n]->SelectUnits();
}

void CComputerAI::DeleteBattlePlan(int n)
{
    if (n >= 0 && n < battlePlans.count) battlePlans.Delete(n);
}

void CComputerAI::SetBuildingDefendProps(int type, int a, int b, int c)
{
    // A type outside 0..18 is ignored.
    if (type < 0 || type >= AIBuildingTypeCount) return;
    defendProps[type][0] = a;
    defendProps[type][1] = b;
    defendProps[type][2] = c;
}

void CComputerAI::OnResourcesAdded(int, int, int) {}

void CComputerAI::GetRequestFlags(uint8_t* flags) const
{
    // The caller's array is ordered build, train, research, while the fields follow the REQUEST
    // enum (train, build, research), so the indexes cross.
    flags[0] = requestFlags[REQUEST_BUILD];
    flags[1] = requestFlags[REQUEST_TRAIN];
    flags[2] = requestFlags[REQUEST_RESEARCH];
}

void CComputerAI::SetRequestFlags(const uint8_t* flags)
{
    requestFlags[REQUEST_BUILD] = flags[0];
    requestFlags[REQUEST_TRAIN] = flags[1];
    requestFlags[REQUEST_RESEARCH] = flags[2];
}

void CComputerAI::SaveGame(CSaveGame* stream)
{
    // One clock reading serves every tick field, so all saved ages share the same base.
    const uint32_t now = plat::GetTickCount();
    stream->WriteInt32(owner);
    stream->WriteUInt8(hasKeep);
    stream->WriteInt32(homeX);
    stream->WriteInt32(homeY);
    stream->WriteInt32(townRadius);
    stream->WriteInt32(storagePlace[0]);
    stream->WriteInt32(storagePlace[1]);
    // The field order here is the save format, and LoadGame reads in exactly this order.
    for (int32_t t : timers)
        stream->WriteInt32(t);
    stream->WriteInt32(unnamedWords[0]);
    stream->WriteInt32(unnamedWords[1]);
    // Ticks are saved as ages so that they stay meaningful against a different clock at load.
    for (uint32_t t : notFoundTicks)
        stream->WriteInt32(SavedTick(t, now));
    for (uint32_t t : placeFailTicks)
        stream->WriteInt32(SavedTick(t, now));
    for (int32_t sn : strategicNumbers)
        stream->WriteInt32(sn);
    stream->WriteInt32(lastWords[0]);
    stream->WriteInt32(lastWords[1]);
    battlePlans.SaveGame(stream);
    for (CIdList& queue : researchQueues)
        queue.SaveGame(stream);
    for (CUnitList& list : roles)
        list.SaveGame(stream);
    unfinished.SaveGame(stream);
    constructions.SaveGame(stream);
    for (auto& props : defendProps)
        for (int32_t v : props)
            stream->WriteInt32(v);
    towers.SaveGame(stream);
    // The request count comes first, then each request's tower reference, archer count and place.
    stream->WriteInt32(static_cast<int32_t>(towerRequests.size()));
    for (const TTowerRequest& r : towerRequests)
    {
        stream->WriteInt32(TheReferenceBase.GetBuildingReference(r.tower));
        stream->WriteInt32(r.archers);
        stream->WriteInt32(r.x);
        stream->WriteInt32(r.y);
    }
}

bool CComputerAI::LoadGame(CSaveGame* stream)
{
    // Each failure marks the stream with a read error and returns false; fields already read stay
    // changed.
    auto refuse = [stream]() {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    };
    const uint32_t now = plat::GetTickCount();
    // A save for another player slot is refused before any field is changed.
    if (stream->ReadInt32() != owner) return refuse();
    hasKeep = stream->ReadUInt8();
    homeX = stream->ReadInt32();
    homeY = stream->ReadInt32();
    townRadius = stream->ReadInt32();
    storagePlace[0] = stream->ReadInt32();
    storagePlace[1] = stream->ReadInt32();
    for (int32_t& t : timers)
        t = stream->ReadInt32();
    unnamedWords[0] = stream->ReadInt32();
    unnamedWords[1] = stream->ReadInt32();
    for (uint32_t& t : notFoundTicks)
        t = LoadedTick(stream->ReadInt32(), now);
    for (uint32_t& t : placeFailTicks)
        t = LoadedTick(stream->ReadInt32(), now);
    for (int32_t& sn : strategicNumbers)
        sn = stream->ReadInt32();
    lastWords[0] = stream->ReadInt32();
    lastWords[1] = stream->ReadInt32();
    // Only what the game makes: timers count down from their periods, places lie on the map.
    auto place = [](int32_t v) { return v >= -1 && v <= MapMaxSize; };
    for (int32_t t : timers)
        if (t < 0 || t > MaxAITimer) return refuse();
    // A place may be -1, meaning no place, or up to MapMaxSize; the town radius may reach twice
    // MapMaxSize. These checks run before any list is read.
    if (!place(homeX) || !place(homeY) || !place(storagePlace[0]) || !place(storagePlace[1]) || townRadius < 0 ||
        townRadius > 2 * MapMaxSize)
        return refuse();
    // hasKeep above 1 is refused because Init sets only 0 or 1.
    if (stream->error || hasKeep > 1) return refuse();
    if (!battlePlans.LoadGame(stream, owner)) return refuse();
    for (CIdList& queue : researchQueues)
        if (!queue.LoadGame(stream)) return refuse();
    for (CUnitList& list : roles)
        if (!list.LoadGame(stream)) return refuse();
    if (!unfinished.LoadGame(stream) || !constructions.LoadGame(stream)) return refuse();
    for (auto& props : defendProps)
        for (int32_t& v : props)
            v = stream->ReadInt32();
    if (!towers.LoadGame(stream)) return refuse();
    const int32_t requests = stream->ReadInt32();
    // The count is checked before the vector is cleared, so a refused count leaves the old
    // requests in place.
    if (stream->error || requests < 0 || requests > MaxTowerRequests) return refuse();
    towerRequests.clear();
    // The loop stops at the first stream error, and the check after it refuses the load.
    for (int i = 0; i < requests && !stream->error; i++)
    {
        TTowerRequest r;
        const int32_t id = stream->ReadInt32();
        // An id of -1 stands for a tower not yet built; any other id is resolved through the
        // reference base.
        r.tower = id == -1 ? nullptr : TheReferenceBase.GetBuilding(id);
        r.archers = stream->ReadInt32();
        r.x = stream->ReadInt32();
        r.y = stream->ReadInt32();
        towerRequests.push_back(r);
    }
    if (stream->error) return refuse();
    return true;
}

namespace
{
struct TLine
{
    int x, y;
    std::string text;
    uint32_t colour;
};
} // namespace

void CComputerAI::DrawDebugInfo()
{
    if (owner < 0 || owner >= PlayerCount) return;
    // Lines are gathered first and then printed in one pass with the first game font.
    std::vector<TLine> lines;
    int y = 0;
    // Each line lands 20 pixels below the previous one, in the column at x 270.
    auto line = [&](const std::string& text) {
        lines.push_back({270, y, text, 0xFFFFFF});
        y += 20;
    };
    auto n = [](int v) { return std::to_string(v); };
    line("---===( Workers )===---");
    line("Lumberjacks:" + n(roles[ROLE_LUMBERJACK].count));
    line("Stone miners:" + n(roles[ROLE_STONEMINER].count));
    line("Gold miners:" + n(roles[ROLE_GOLDMINER].count));
    line("Builders:" + n(roles[ROLE_BUILDER].count));
    line("Idle:" + n(roles[ROLE_IDLE].count));
    line("Explorer:" + n(roles[ROLE_EXPLORER].count));
    line("---===( Military )===---");
    line("Idle/guard:" + n(roles[ROLE_MILITARY].count) + "/" + n(roles[ROLE_GUARD].count));
    line("Cavalry explorer:" + n(roles[ROLE_CAVALRYEXPLORER].count));
    line("Ship explorer:" + n(roles[ROLE_SHIPEXPLORER].count));
    line("---===( Buildings )===---");
    line("Unfinished (abandoned) buildings:" + n(unfinished.count));
    line("---===( Resources found )===---");
    std::string found;
    const char* const resourceNames[3] = {"(Wood) ", "(Stone) ", "(Gold)"};
    // A resource is listed as found when no not-found tick is recorded for it.
    for (int k = 0; k < 3; k++)
        if (notFoundTicks[k] == 0) found += resourceNames[k];
    line(found);
    line("---===( Buildplace not found )===---");
    static const char* const TypeNames[15] = {"",        "(Castle) ", "(Barracks) ", "(Alchemy) ", "(Blacksmith) ",
                                              "(House) ", "(Tower) ",  "(Storage) ",  "(Monastery) ", "(Wall) ",
                                              "",        "(Keep) ",   "(Trap) ",     "(Docks) ",   "(B.Tower) "};
    std::string failed;
    // Types 0 and 10 have no name, and types 15 to 18 are not shown.
    for (int t = 1; t <= 14; t++)
        if (t != 10 && placeFailTicks[t] != 0) failed += TypeNames[t];
    line(failed);
    line("---===( Unitcast counts )===---");
    line("Infantries:" + n(CountCast(UNIT_WARRIOR) + CountCast(UNIT_KNIGHT)));
    line("Archers:" + n(CountCast(UNIT_ARCHER) + CountCast(UNIT_CROSSBOWMAN)));
    line("Cavalries:" + n(CountCast(UNIT_LIGHTCAVALRY) + CountCast(UNIT_HEAVYCAVALRY)));
    line("Priests:" + n(roles[ROLE_PRIEST].count));
    // Transport ships are the transport list plus the ship explorers of transport-ship cast.
    line("Transport ships:" + n(roles[ROLE_TRANSPORT].count + roles[ROLE_SHIPEXPLORER].perCast[UNIT_TRANSPORTSHIP]));
    line("Warships:" + n(CountCast(UNIT_WARGALLEY)));
    line("Siegers:" + n(CountCast(UNIT_CATAPULT) + CountCast(UNIT_DEMOLISHMAN)));
    line("---===( AI Timers )===---");
    line("timer_worker:" + n(timers[TIMER_WORKER]));
    line("timer_military:" + n(timers[TIMER_MILITARY]));
    line("timer_build:" + n(timers[TIMER_BUILD]));
    line("timer_train:" + n(timers[TIMER_TRAIN]));
    line("timer_research:" + n(timers[TIMER_RESEARCH]));
    line("timer_battleplan:" + n(timers[TIMER_BATTLEPLAN]));
    line("timer_repair:" + n(timers[TIMER_REPAIR]));
    // The battle-plan column sits at x 600, and the first plan draws its own details below it from
    // y 40.
    lines.push_back({600, 0, "---===( Battle plans )===---", 0xFFFFFF});
    lines.push_back({600, 20, "Count:" + n(battlePlans.count), 0xFFFFFF});
    C2DFont& font = GameFonts[0];
    for (const TLine& l : lines)
        font.Print(l.x, l.y, l.text.c_str(), l.colour, 0);
    if (CBattlePlan* plan = GetFirstBattlePlan()) plan->DrawDebugInfo(600, 40);
}
