// The computer player's construction, research and defence.
#include "script/C_ComputerAI.h"

#include "buildings/C_Building.h"
#include "editor/C_EditorPanel.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_ComputerAI_Services.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Accepts type ids 1–9, 11–13 and 15. Zero, negatives, 10, 14 and anything above 15 make
// BuildBuilding return false before any building is created.
bool IsPlayerBuildingType(int type)
{
    return (type >= 1 && type <= 9) || (type >= 11 && type <= 13) || type == 15;
}

// Gives the block at the footprint's centre, with halves rounded down: a 3×2 building at (10,4)
// gives (11,5).
void CentreOf(CBuilding* b, int* x, int* y)
{
    *x = b->x + b->GetWidth() / 2;
    *y = b->y + b->GetHeight() / 2;
}
} // namespace

// Creates a building of the type, searches for a place from the home or from the given point,
// takes the nearest worker, pays and starts construction. It returns true only once that worker
// has been ordered to build. The unique_ptr frees the unplaced building on every early return.
bool CComputerAI::BuildBuilding(int px, int py, int type)
{
    if (owner < 0 || owner >= PlayerCount) return false;
    if (!IsPlayerBuildingType(type)) return false;
    // Towers skip the place search: BuildTower builds on a queued tower request and ignores
    // (px,py).
    if (type == 6) return BuildTower();
    int cx = px, cy = py;
    // Only the pair (-1,-1) means the home. Any other pair, even off the map, is used as given.
    if (px == -1 && py == -1) GetHomePosition(&cx, &cy);
    // Only types 2, 5, 7 and 11 take a spacing from a strategic number; every other type is placed
    // with spacing 0.
    int spacing = 0;
    switch (type)
    {
    case 2:
        spacing = strategicNumbers[21];
        break;
    case 5:
        spacing = strategicNumbers[18];
        break;
    case 7:
        spacing = strategicNumbers[19];
        break;
    case 11:
        spacing = strategicNumbers[22];
        break;
    default:
        break;
    }
    CPlayer& me = Players[owner];
    std::unique_ptr<CBuilding> building(me.CreateBuilding(type, 0, 0, 0));
    if (!building) return false;
    int place[2] = {0, 0};
    ThePathFinder.SetUnit(owner, nullptr);
    // The home is the keep's centre: the place search, which never walks over the owner's own
    // buildings, starts from the nearest free block instead.
    int sx = cx, sy = cy;
    if (TheMap.IsOnMap(cx, cy) && TheMap.Block(cx, cy).building)
    {
        int ox = cx, oy = cy;
        ThePathFinder.FindNearestFreeCells(sx, sy, ox, oy, 1, 1);
        // The owner setting is applied again after the free-cell search, so the place search below
        // runs with the same path-finder unit as before.
        ThePathFinder.SetUnit(owner, nullptr);
    }
    const bool found = ThePathFinder.SmartAI_FindBuildingPlace(sx, sy, building.get(), 0, 0, spacing, place);
    // The worker is chosen near the requested point, not near the found place. FindWorkerNear has
    // already stopped it and moved it into the builder role, and it stays there on every later
    // false return; AllocateWorkers sends builders without a command back to idle.
    CUnit* worker = FindWorkerNear(cx, cy);
    if (!worker) return false;
    if (!found)
    {
        // The stamp makes CanAffordBuilding refuse this type until BlockedByTick lets it expire.
        // When no worker is found, the stamp is not set, even if the search failed.
        placeFailTicks[type] = plat::GetTickCount();
        worker->Stop();
        return false;
    }
    building->x = place[0];
    building->y = place[1];
    // The place's distance from home is computed in tenths and truncated by the division: a value
    // of 73 widens townRadius to at least 7.
    if (hasKeep && ComputerAIServices->IsTownBuilding(building.get()))
        townRadius = std::max(townRadius, DistanceX10(homeX, homeY, place[0], place[1]) / 10);
    // The failure stamp is cleared before payment, so a refused payment does not block the type.
    placeFailTicks[type] = 0;
    const TCostTriple& cost = buildingCosts[type];
    if (!me.SpendResources(cost.wood, cost.stone, cost.gold, true)) return false;
    // Ownership leaves the unique_ptr only after payment succeeds; from here the map and the
    // constructions list hold the raw pointer.
    CBuilding* b = building.release();
    ComputerAIServices->PlaceConstruction(b);
    constructions.Add(b);
    AddBuilding(b);
    // Multi-block footprints get their ground levelled, except for type 13.
    if ((b->GetWidth() > 1 || b->GetHeight() > 1) && type != 13)
        CEditorPanel::LevelGround(b->x, b->y, b->GetWidth(), b->GetHeight());
    worker->SetOrder(nullptr, b, nullptr, b->x, b->y, CMD_BUILD);
    return true;
}

// Walks the tower requests in order and builds on the first one that has no tower yet and whose
// place still passes CanPlace. It returns false when no request qualifies, when no worker is
// found, or when payment fails.
bool CComputerAI::BuildTower()
{
    CPlayer& me = Players[owner];
    std::unique_ptr<CBuilding> tower(me.CreateBuilding(6, 0, 0, 0));
    if (!tower) return false;
    for (size_t i = 0; i < towerRequests.size(); i++)
    {
        TTowerRequest& r = towerRequests[i];
        if (r.tower) continue;
        tower->x = r.x;
        tower->y = r.y;
        // Its own reservation would refuse the place: tested without the tilt.
        if (!tower->CanPlace(owner, 0, false, false)) continue;
        CUnit* worker = FindWorkerNear(r.x, r.y);
        // A missing worker ends the whole call instead of trying the next request.
        if (!worker) return false;
        // Unlike BuildBuilding, a tower widens townRadius without the IsTownBuilding test.
        if (hasKeep) townRadius = std::max(townRadius, DistanceX10(homeX, homeY, r.x, r.y) / 10);
        placeFailTicks[6] = 0;
        const TCostTriple& cost = buildingCosts[6];
        if (!me.SpendResources(cost.wood, cost.stone, cost.gold, true))
        {
            LogAssert("#DEBUG: No resource for building", __LINE__, "C_ComputerAI");
            return false;
        }
        CBuilding* b = tower.release();
        ComputerAIServices->PlaceConstruction(b);
        constructions.Add(b);
        if (b->GetWidth() > 1 || b->GetHeight() > 1) CEditorPanel::LevelGround(b->x, b->y, b->GetWidth(), b->GetHeight());
        worker->SetOrder(nullptr, b, nullptr, b->x, b->y, CMD_BUILD);
        // A one-archer request is removed together with its map tilt. A larger one stays linked to
        // the tower, with its count capped at 5 and then lowered by one, for UpdateTowers to queue
        // once the tower completes: 7 requested becomes 5, then 4.
        if (r.archers == 1)
            RemoveTowerRequest(static_cast<int>(i));
        else
        {
            r.tower = b;
            if (r.archers > 5)
            {
                LogAssert("#DEBUG: Too many tower archers requested", __LINE__, "C_ComputerAI");
                r.archers = 5;
            }
            r.archers--;
            towers.Add(b);
        }
        return true;
    }
    return false;
}

// Searches three tiers of role lists in turn: idle, lumberjacks and stone miners; then gold
// miners; then explorers and builders. From the first tier holding any live, placed unit it takes
// the closest one. That unit is stopped and moved to the builder list, so a builder found in the
// last tier is re-added at the end of its own list.
CUnit* CComputerAI::FindWorkerNear(int x, int y)
{
    auto search = [&](std::initializer_list<int> lists, int* role, int* index) {
        // The large start value lets the first candidate always win. role and index stay -1 when
        // the tier has no live, placed unit.
        int best = 19771216;
        for (int r : lists)
            for (int i = 0; i < roles[r].count; i++)
            {
                CUnit* u = roles[r].entries[i];
                if (!AIUnitAlive(u) || !u->placed) continue;
                const int d = DistanceX10(x, y, u->blockX, u->blockY);
                if (d < best)
                {
                    best = d;
                    *role = r;
                    *index = i;
                }
            }
        return *role >= 0;
    };
    int role = -1, index = -1;
    // A later tier runs only when every earlier tier left role at -1, so a result is never a mix
    // of two tiers.
    if (!search({ROLE_IDLE, ROLE_LUMBERJACK, ROLE_STONEMINER}, &role, &index) &&
        !search({ROLE_GOLDMINER}, &role, &index) && !search({ROLE_EXPLORER, ROLE_BUILDER}, &role, &index))
        return nullptr;
    CUnit* worker = roles[role].entries[index];
    worker->Stop();
    roles[role].RemoveAt(index);
    roles[ROLE_BUILDER].Add(worker);
    return worker;
}

// Orders the worker FindWorkerNear picks to build at the building's corner block. Returns false
// for a null building or when every tier is empty.
bool CComputerAI::SendBuilder(CBuilding* building)
{
    if (!building) return false;
    CUnit* worker = FindWorkerNear(building->x, building->y);
    if (!worker) return false;
    worker->SetOrder(nullptr, building, nullptr, building->x, building->y, CMD_BUILD);
    return true;
}

// Records the worker's block as storagePlace when its delivery distance is more than d and no own
// building of cast 7 lies within the d-disc around the worker. d is strategicNumbers[20], capped
// at 29. With d 12 and distance 15 the disc is scanned, and one owned cast-7 building in it leaves
// storagePlace as it was.
void CComputerAI::NoteStoragePlace(CUnit* worker, int distance)
{
    if (!worker || owner < 0 || owner >= PlayerCount) return;
    const int d = std::min(strategicNumbers[20], 29);
    if (distance <= d) return;
    // When AIDisc returns null nothing is scanned, so the place is recorded anyway.
    if (const CRangeTable* disc = AIDisc(d))
        for (int i = 0; i < disc->count; i++)
        {
            const int x = worker->blockX + disc->entries[i].dx, y = worker->blockY + disc->entries[i].dy;
            if (!TheMap.IsOnMap(x, y)) continue;
            CBuilding* b = TheMap.Block(x, y).building;
            if (b && b->owner == owner && b->GetBuildingCast() == 7) return;
        }
    storagePlace[0] = worker->blockX;
    storagePlace[1] = worker->blockY;
}

// Finds the technology's tech-tree row, then starts the research on the first of the owner's
// completed, non-busy buildings whose cast matches the row's producer. It returns that building,
// or null when the row is unknown, no producer is free, or StartResearch refuses; no second
// producer is tried after a refusal.
CBuilding* CComputerAI::ResearchTechnology(int technology)
{
    if (owner < 0 || owner >= PlayerCount) return nullptr;
    TTechTreeItem* row = nullptr;
    if (TechTreeItems)
        for (int r = 0; r < TechTreeRowCount && !row; r++)
            if (TechTreeItems[r].techId == technology) row = &TechTreeItems[r];
    if (!row)
    {
        LogAssert("#DEBUG: Unknown property for technology", __LINE__, "C_ComputerAI");
        return nullptr;
    }
    CPlayer& me = Players[owner];
    for (int i = 0; i < me.buildingCount; i++)
    {
        CBuilding* b = me.buildingList[i];
        if (static_cast<uint32_t>(b->GetBuildingCast()) != row->producerCast || !b->IsComplete() ||
            ComputerAIServices->IsBusy(b))
            continue;
        return ComputerAIServices->StartResearch(b, technology) ? b : nullptr;
    }
    return nullptr;
}

// Returns the queue index of the first technology in the group's queue that CanAffordTechnology
// accepts and that has a non-busy producer among the owner's buildings, or -1. ResearchTechnology
// then applies its own tests: the producer must also be complete, and the first matching row
// decides.
int CComputerAI::FindAffordableTechnologyOfGroup(int group)
{
    if (!requestFlags[REQUEST_RESEARCH] || group < 0 || group >= ResearchGroupCount || owner < 0 ||
        owner >= PlayerCount)
        return -1;
    const CIdList& queue = researchQueues[group];
    CPlayer& me = Players[owner];
    for (int i = 0; i < queue.count; i++)
    {
        const int tech = static_cast<int>(queue.values[i]);
        if (!CanAffordTechnology(tech) || !TechTreeItems) continue;
        uint32_t producer = 0;
        // Here the last matching row wins. An unknown technology leaves producer at 0, which
        // matches buildings of cast 0.
        for (int r = 0; r < TechTreeRowCount; r++)
            if (TechTreeItems[r].techId == tech) producer = TechTreeItems[r].producerCast;
        for (int b = 0; b < me.buildingCount; b++)
        {
            CBuilding* building = me.buildingList[b];
            if (static_cast<uint32_t>(building->GetBuildingCast()) == producer && !ComputerAIServices->IsBusy(building))
                return i;
        }
    }
    return -1;
}

void CComputerAI::ResearchTechnologyOfGroup(int group)
{
    // The flag is raised first because FindAffordableTechnologyOfGroup and CanAffordTechnology
    // answer -1 and false while it is clear.
    requestFlags[REQUEST_RESEARCH] = 1;
    const int at = FindAffordableTechnologyOfGroup(group);
    if (at >= 0) ResearchTechnology(static_cast<int>(researchQueues[group].values[at]));
}

// Accepts technology ids 0–60. Each stock is scaled by strategicNumbers[13] percent in 64 bits
// before it is compared with the cost: at 50 percent, 300 wood covers a wood cost of up to 150.
bool CComputerAI::CanAffordTechnology(int technology)
{
    if (!requestFlags[REQUEST_RESEARCH] || technology < 0 || technology >= 61 || owner < 0 || owner >= PlayerCount)
        return false;
    CPlayer& me = Players[owner];
    const TCostTriple& cost = technologyCosts[technology];
    const int64_t p = strategicNumbers[13];
    return me.IsTechnologyAvailable(technology) && p * me.wood / 100 >= cost.wood && p * me.stone / 100 >= cost.stone &&
           p * me.gold / 100 >= cost.gold;
}

// The hit unit and every own unit in its sight disc turn on the attacker, as far as turns allows.
// For a hit building, idle or patrolling military near its centre attack, and CallDefenders is
// asked for guards.
void CComputerAI::OnBeingAttacked(CUnit* unit, CBuilding* building, CUnit* attacker)
{
    // A dead attacker (a demolishman's last blast) draws no counter-attack.
    if (!attacker || attacker->energy <= 0.0f || owner < 0 || owner >= PlayerCount) return;
    CPlayer& me = Players[owner];
    const int attackerCast = attacker->GetUnitCast();
    auto turns = [&](CUnit* u) {
        // No unit answers a tower archer, and a war galley is answered only by war galleys.
        if (!u->IsMilitary() || attackerCast == UNIT_TOWERARCHER) return false;
        if (attackerCast == UNIT_WARGALLEY && u->GetUnitCast() != UNIT_WARGALLEY) return false;
        return true;
    };
    auto attack = [&](CUnit* u) { u->SetOrder(attacker, nullptr, nullptr, attacker->blockX, attacker->blockY, CMD_ATTACK); };
    if (unit)
    {
        // A unit already attacking this attacker is left alone, so its order is not reissued.
        if (turns(unit) && !(unit->command == CMD_ATTACK && unit->commandUnit == attacker)) attack(unit);
        if (const CRangeTable* disc = AIDisc(std::min(unit->GetSightRange(), 29)))
            for (int i = 0; i < disc->count; i++)
            {
                const int x = unit->blockX + disc->entries[i].dx, y = unit->blockY + disc->entries[i].dy;
                if (!TheMap.IsOnMap(x, y)) continue;
                CUnit* u = TheMap.Block(x, y).unit;
                // A unit is handled only on the block equal to its own blockX and blockY, so a
                // unit covering several blocks is ordered at most once per disc entry.
                if (!u || u == unit || u->owner != owner || u->blockX != x || u->blockY != y) continue;
                // Units already attacking any target keep that target.
                if (u->command == CMD_ATTACK && u->commandUnit) continue;
                if (turns(u)) attack(u);
            }
    }
    if (building)
    {
        // The weight turns enemy strength into guard attack needed: 0.8 for casts 1–4, 6, 8 and
        // 13, 1.0 for 5, 9 and 11, 0.3 for 7. Any other cast keeps 0, and then CallDefenders sends
        // nobody.
        float weight = 0.0f;
        switch (building->GetBuildingCast())
        {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 13:
            weight = 0.8f;
            break;
        case 5:
        case 9:
        case 11:
            weight = 1.0f;
            break;
        case 7:
            weight = 0.3f;
            break;
        default:
            break;
        }
        int cx, cy;
        CentreOf(building, &cx, &cy);
        // This disc is centred on the building but sized by the attacker's sight range, capped at
        // 29.
        if (const CRangeTable* disc = AIDisc(std::min(attacker->GetSightRange(), 29)))
            for (int i = 0; i < disc->count; i++)
            {
                const int x = cx + disc->entries[i].dx, y = cy + disc->entries[i].dy;
                if (!TheMap.IsOnMap(x, y)) continue;
                CUnit* u = TheMap.Block(x, y).unit;
                if (!u || u->owner != owner || u->blockX != x || u->blockY != y) continue;
                if ((u->command == CMD_NONE || u->command == CMD_PATROL) && u->IsMilitary()) attack(u);
            }
        CallDefenders(cx, cy, 10, building, weight);
    }
    (void)me;
}

// Sums the attack of live, non-friendly units around (x,y) and scales it by weight to a needed
// attack. Guards are then taken nearest first, up to distance 200 and only those that reach the
// area, each one's attack subtracted until the need is met. Chosen guards move to (x,y) and also
// join the defender list. For example, enemies of attack 6 and 4 at weight 0.8 need 8, so two
// guards of attack 5 are both sent.
void CComputerAI::CallDefenders(int x, int y, int radius, CBuilding* building, float weight)
{
    if (owner < 0 || owner >= PlayerCount) return;
    float strength = 0.0f;
    if (const CRangeTable* disc = AIDisc(std::min(radius, 29)))
        for (int i = 0; i < disc->count; i++)
        {
            const int bx = x + disc->entries[i].dx, by = y + disc->entries[i].dy;
            if (!TheMap.IsOnMap(bx, by)) continue;
            CUnit* u = TheMap.Block(bx, by).unit;
            if (!u || u->blockX != bx || u->blockY != by || u->IsFriendlyTo(owner) || !AIUnitAlive(u)) continue;
            int base = 0, bonus = 0;
            strength += static_cast<float>(u->GetAttack(&base, &bonus));
        }
    int need = static_cast<int>(std::lround(strength * weight));
    if (need <= 0) return;
    CUnitList& guards = roles[ROLE_GUARD];
    int order[CUnitList::Capacity];
    int distance[CUnitList::Capacity];
    for (int i = 0; i < guards.count; i++)
    {
        order[i] = i;
        distance[i] = DistanceX10(x, y, guards.entries[i]->blockX, guards.entries[i]->blockY);
    }
    for (int i = 0; i < guards.count; i++)
        for (int j = i + 1; j < guards.count; j++)
            if (distance[order[j]] < distance[order[i]]) std::swap(order[i], order[j]);
    const int region = TheMap.IsOnMap(x, y) ? TheMap.Block(x, y).regionId : -1;
    // A guard reaches the area when its island id equals the region at (x,y). For a building, a
    // region on any block of the one-block ring round the footprint also counts: a 2×2 building at
    // (5,5) checks the ring from (4,4) to (7,7).
    auto reaches = [&](CUnit* u) {
        const int r = u->GetIslandId();
        if (r == region) return true;
        if (!building) return false;
        for (int i = -1; i <= building->GetWidth(); i++)
            for (int j = -1; j <= building->GetHeight(); j++)
            {
                const bool ring = i == -1 || j == -1 || i == building->GetWidth() || j == building->GetHeight();
                const int bx = building->x + i, by = building->y + j;
                if (ring && TheMap.IsOnMap(bx, by) && TheMap.Block(bx, by).regionId == r) return true;
            }
        return false;
    };
    const bool docks = building && building->GetBuildingCast() == 13;
    CUnit* chosen[CUnitList::Capacity];
    int chosenCount = 0;
    for (int k = 0; k < guards.count && need > 0; k++)
    {
        CUnit* u = guards.entries[order[k]];
        if (distance[order[k]] > 200 || !reaches(u)) continue;
        const bool galley = u->GetUnitCast() == UNIT_WARGALLEY;
        // At cast-13 buildings only ranged war galleys are sent; everywhere else war galleys are
        // skipped.
        if (docks ? !(galley && u->IsRangedAttacker()) : galley) continue;
        int base = 0, bonus = 0;
        need -= u->GetAttack(&base, &bonus);
        chosen[chosenCount++] = u;
    }
    for (int i = 0; i < chosenCount; i++)
    {
        chosen[i]->SetOrder(nullptr, nullptr, nullptr, x, y, CMD_MOVETO);
        // A guard can be chosen on several calls; the Contains test keeps it in the defender list
        // only once.
        if (!roles[ROLE_DEFENDER].Contains(chosen[i])) roles[ROLE_DEFENDER].Add(chosen[i]);
    }
}

void CComputerAI::OnUnitAttacked(CUnit* unit)
{
    // There is no building, so only guards on the unit's own region qualify; the sight range is
    // capped at 29 inside CallDefenders.
    if (unit) CallDefenders(unit->blockX, unit->blockY, unit->GetSightRange(), nullptr, 1.0f);
}

// Appends a request with no tower yet and marks its place with AddAITilt +1 using a probe tower;
// RemoveTowerRequest undoes this with -1. Once MaxTowerRequests is reached, the request is dropped
// silently.
void CComputerAI::AppendTowerRequest(int archers, int x, int y)
{
    if (towerRequests.size() >= static_cast<size_t>(MaxTowerRequests)) return;
    if (towerRequests.size() == towerRequests.capacity()) towerRequests.reserve(towerRequests.size() + 2049);
    towerRequests.push_back({nullptr, archers, x, y});
    if (owner >= 0 && owner < PlayerCount)
        if (std::unique_ptr<CBuilding> probe{Players[owner].CreateBuilding(6, 0, 0, 0)})
            TheMap.AddAITilt(probe.get(), x, y, 0, +1);
}

void CComputerAI::RemoveTowerRequest(int index)
{
    if (index < 0 || index >= static_cast<int>(towerRequests.size())) return;
    // The request is copied because erase invalidates references into the vector, and its place is
    // still needed for the tilt removal.
    const TTowerRequest r = towerRequests[index];
    towerRequests.erase(towerRequests.begin() + index);
    if (owner >= 0 && owner < PlayerCount)
        if (std::unique_ptr<CBuilding> probe{Players[owner].CreateBuilding(6, 0, 0, 0)})
            TheMap.AddAITilt(probe.get(), r.x, r.y, 0, -1);
}

// Type 6 only registers the tower. Other casts with a non-zero defendProps archer count first
// queue archers in towers within reach that hold fewer than 4. The count still wanted is then
// reduced by archers already requested nearby. If archers are still missing, one tower request is
// added at the first placeable disc block that is not in the inner third of the reach.
void CComputerAI::AddBuilding(CBuilding* building)
{
    if (!building || owner < 0 || owner >= PlayerCount) return;
    const int type = building->GetBuildingCast();
    if (type == 6)
    {
        if (!towers.Contains(building)) towers.Add(building);
        return;
    }
    if (type < 0 || type >= AIBuildingTypeCount || defendProps[type][0] == 0) return;
    int wanted = defendProps[type][0];
    // For a 3×3 building with defendProps[type][1] of 4, reach is 6/4 + 1 + 4 = 6; the result is
    // always kept within 1 to 30.
    const int reach = std::clamp((building->GetWidth() + building->GetHeight()) / 4 + 1 + defendProps[type][1], 1, 30);
    int cx, cy;
    CentreOf(building, &cx, &cy);
    TTechTreeItem* archer = nullptr;
    if (TechTreeItems)
        for (int r = 0; r < TechTreeRowCount && !archer; r++)
            if (TechTreeItems[r].unitCast == UNIT_TOWERARCHER) archer = &TechTreeItems[r];
    for (int i = 0; i < towers.count && wanted > 0; i++)
    {
        CBuilding* t = towers.entries[i];
        int tx, ty;
        CentreOf(t, &tx, &ty);
        if (DistanceX10(cx, cy, tx, ty) > reach * 10) continue;
        // Each accepted queue entry covers one wanted archer; a refusal logs and moves on to the
        // next tower.
        while (wanted > 0 && ComputerAIServices->GetTowerArcherCount(t) < 4)
        {
            if (!archer || !ComputerAIServices->AddToProductionQueue(t, archer))
            {
                LogAssert("#DEBUG: AI out of resources while trying to train tower archer", __LINE__, "C_ComputerAI");
                break;
            }
            wanted--;
        }
    }
    for (const TTowerRequest& r : towerRequests)
        if (wanted > 0 && DistanceX10(cx, cy, r.x, r.y) <= reach * 10) wanted -= std::max(r.archers, 0);
    if (wanted <= 0) return;
    std::unique_ptr<CBuilding> probe{Players[owner].CreateBuilding(6, 0, 0, 0)};
    const CRangeTable* disc = AIDisc(reach);
    if (!probe || !disc) return;
    const int size = probe->GetWidth() + 1;
    for (int i = 0; i < disc->count; i++)
    {
        // The inner third is skipped: for reach 6, entries with distance under 20 are passed over.
        if (disc->entries[i].distance < reach * 10 / 3) continue;
        const int x = cx + disc->entries[i].dx, y = cy + disc->entries[i].dy;
        probe->x = x;
        probe->y = y;
        // size is the width plus one, so the footprint and one more block must fit inside the map.
        if (!TheMap.IsOnMap(x, y) || x + size > TheMap.width || y + size > TheMap.height) continue;
        if (!probe->CanPlace(owner, 1, true, false)) continue;
        // One request carries every archer still wanted, and the call ends there.
        AppendTowerRequest(wanted, x, y);
        return;
    }
}

// Drops the building from the unfinished, constructions and towers lists. It then removes the
// tower requests linked to it; when strategicNumbers[36] is 1 each one is queued again at the same
// place with at least one archer. For a destroyed tower with that number set and no request at its
// place, it adds one sized by the first guarded building in archer sight. It ends by removing the
// building from battle plans.
void CComputerAI::OnBuildingDestroyed(CBuilding* building)
{
    if (!building) return;
    // The loop removes duplicate entries too.
    while (unfinished.Remove(building))
    {
    }
    while (constructions.Remove(building))
    {
    }
    const bool tower = towers.Remove(building);
    // i advances only when nothing was removed, since removal shifts later entries down. Re-added
    // requests go to the end with no tower, so this loop never matches them again.
    for (size_t i = 0; i < towerRequests.size();)
        if (towerRequests[i].tower == building)
        {
            const TTowerRequest r = towerRequests[i];
            RemoveTowerRequest(static_cast<int>(i));
            if (strategicNumbers[36] == 1) AppendTowerRequest(std::max(r.archers, 1), r.x, r.y);
        }
        else
            i++;
    if (tower && strategicNumbers[36] == 1 && owner >= 0 && owner < PlayerCount)
    {
        bool requested = false;
        for (const TTowerRequest& r : towerRequests)
            requested = requested || (r.x == building->x && r.y == building->y);
        if (!requested)
        {
            // The first guarded building within a tower archer's sight decides the archers.
            CPlayer& me = Players[owner];
            // Sight stays 6 when no tower archer can be created.
            int sight = 6;
            if (std::unique_ptr<CUnit> archer{me.CreateUnit(UNIT_TOWERARCHER)}) sight = archer->GetSightRange();
            for (int i = 0; i < me.buildingCount; i++)
            {
                CBuilding* b = me.buildingList[i];
                const int type = b->GetBuildingCast();
                if (b == building || type < 0 || type >= AIBuildingTypeCount || defendProps[type][0] == 0) continue;
                int cx, cy;
                CentreOf(b, &cx, &cy);
                // The distance is measured from each building's centre to the tower's corner
                // block.
                if (DistanceX10(cx, cy, building->x, building->y) > sight * 10) continue;
                AppendTowerRequest(defendProps[type][0], building->x, building->y);
                break;
            }
        }
    }
    RemoveFromBattlePlans(building, nullptr);
}

// Removing before adding keeps the building listed once, at the end; Update sends a builder to the
// first entry.
void CComputerAI::AddUnfinishedBuilding(CBuilding* building)
{
    if (!building) return;
    unfinished.Remove(building);
    unfinished.Add(building);
}

void CComputerAI::OnTechnologyResearched(int technology)
{
    // The technology is removed from every group's queue, not only the group that started it.
    for (CIdList& queue : researchQueues)
        queue.Remove(static_cast<uint32_t>(technology));
}

// customAIData counts the tries a unit has left: each failure lowers it, never below 0, and
// battleFlag follows it. At zero the unit leaves the battle plans. If it was in one and is still
// this owner's, AddUnit sorts it back into a role list.
void CComputerAI::OnUnitPathFailed(CUnit* unit)
{
    if (!unit) return;
    unit->customAIData = std::max(unit->customAIData - 1, 0);
    unit->battleFlag = unit->customAIData != 0 ? 1 : 0;
    if (unit->customAIData != 0) return;
    bool planned = false;
    for (int p = 0; p < battlePlans.count; p++)
        planned = planned || battlePlans.plans[p]->HasUnit(unit);
    RemoveUnitFromBattlePlans(unit);
    // It lives on: back to the pools, or no list would ever hold it again.
    if (planned && unit->owner == owner) AddUnit(unit);
}

void CComputerAI::ReleaseBuilder(CUnit* worker)
{
    // Only units found in the builder list go idle; any other unit is left where it is.
    if (roles[ROLE_BUILDER].Remove(worker)) roles[ROLE_IDLE].Add(worker);
}
