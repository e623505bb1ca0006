// The computer player's thinking step: timers, workers, military sorting, training, upkeep.
#include "script/C_ComputerAI.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_ComputerAI_Services.h"
#include "units/C_Unit.h"
#include "units/C_Unit_Worker.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
bool Placed(CUnit* u)
{
    return u->placed != 0;
}

// The type-table row of a unit cast, null when the cast has none.
TTechTreeItem* UnitRow(int cast)
{
    // Returns the first row whose unitCast equals the cast; casts of 0 or less give null.
    if (!TechTreeItems || cast <= 0) return nullptr;
    for (int r = 0; r < TechTreeRowCount; r++)
        if (static_cast<int>(TechTreeItems[r].unitCast) == cast) return &TechTreeItems[r];
    return nullptr;
}

// A percentage of a count, in 64 bits (strategic numbers are unbounded), clamped to an int.
int Share(int count, int percent)
{
    // Share(45, 30) is 1350 / 100 = 13, truncated toward zero.
    const int64_t v = static_cast<int64_t>(count) * percent / 100;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Affords(const CPlayer& me, int percent, const TCostTriple& cost)
{
    // At 40 percent, 250 gold covers a gold cost of up to 100, and all three stocks must pass.
    auto share = [percent](int have) { return static_cast<int64_t>(percent) * have / 100; };
    return share(me.wood) >= cost.wood && share(me.stone) >= cost.stone && share(me.gold) >= cost.gold;
}
} // namespace

bool CComputerAI::BlockedByTick(uint32_t tick) const
{
    // A zero stamp never blocks. Otherwise the type stays blocked until AIBlockMs has elapsed
    // since the stamp; taking the unsigned difference as signed keeps this right across a counter
    // wrap.
    return tick != 0 && static_cast<int32_t>(plat::GetTickCount() - tick) < static_cast<int32_t>(AIBlockMs);
}

int CComputerAI::CountCast(int cast) const
{
    // Only military, guard, cavalry-explorer, explorer and ship-explorer lists are counted;
    // defenders are counted through the guard list they stay in.
    if (cast < 0 || cast >= CUnitList::CastCount) return 0;
    return roles[ROLE_MILITARY].perCast[cast] + roles[ROLE_GUARD].perCast[cast] +
           roles[ROLE_CAVALRYEXPLORER].perCast[cast] + roles[ROLE_EXPLORER].perCast[cast] +
           roles[ROLE_SHIPEXPLORER].perCast[cast];
}

// Each call lowers every timer by one. A timer at zero or below reloads its period and fires for
// this call only. The train, build and research timers raise the request flags that the CanAfford
// tests require, then the fired tasks run in a fixed order. A worker tick also tops workers up to
// strategicNumbers[0] plus [23].
void CComputerAI::Update()
{
    if (owner < 0 || owner >= PlayerCount) return;
    bool fired[AITimerCount] = {};
    for (int t = 0; t < AITimerCount; t++)
        if (--timers[t] <= 0)
        {
            timers[t] = AITimerPeriods[t];
            fired[t] = true;
        }
    if (fired[TIMER_TRAIN]) requestFlags[REQUEST_TRAIN] = 1;
    if (fired[TIMER_BUILD]) requestFlags[REQUEST_BUILD] = 1;
    if (fired[TIMER_RESEARCH]) requestFlags[REQUEST_RESEARCH] = 1;

    if (fired[TIMER_WORKER]) AllocateWorkers();
    if (fired[TIMER_MILITARY]) UpdateMilitary();
    if (fired[TIMER_TRAIN]) UpdateTraining();
    if (fired[TIMER_BATTLEPLAN]) battlePlans.PlanNext();
    if (fired[TIMER_EXECUTE]) battlePlans.ExecuteNext();
    if (fired[TIMER_REPAIR]) RepairBuildings();
    if (fired[TIMER_CONSTRUCTIONS]) CheckConstructions();
    if (fired[TIMER_TOWERS]) UpdateTowers();
    if (fired[TIMER_DEFENDERS]) ReleaseDefenders();

    // Only the first unfinished building is served per build tick, and it stays listed when no
    // worker is found.
    if (fired[TIMER_BUILD] && unfinished.count > 0 && SendBuilder(unfinished.entries[0])) unfinished.RemoveAt(0);

    if (fired[TIMER_WORKER])
    {
        requestFlags[REQUEST_TRAIN] = 1;
        const CPlayer& me = Players[owner];
        if (static_cast<int64_t>(me.unitsByType[UNIT_WORKER]) + me.inTrainingByType[UNIT_WORKER] <
                static_cast<int64_t>(strategicNumbers[0]) + strategicNumbers[23] &&
            CanAffordUnit(UNIT_WORKER))
            TrainUnit(UNIT_WORKER);
    }
}

// Dead units and units already in one of the five lists below are rejected with a log. The rest
// are sorted by cast: workers to idle, priests, transport ships, and every other cast to military,
// which UpdateMilitary later splits further.
void CComputerAI::AddUnit(CUnit* unit)
{
    if (!unit) return;
    if (!AIUnitAlive(unit))
    {
        LogAssert("#DEBUG: Dead unit added to AI", __LINE__, "C_ComputerAI");
        return;
    }
    for (int r : {ROLE_IDLE, ROLE_PRIEST, ROLE_TRANSPORT, ROLE_MILITARY, ROLE_GUARD})
        if (roles[r].Contains(unit))
        {
            LogAssert("#DEBUG: Unit added to AI twice", __LINE__, "C_ComputerAI");
            return;
        }
    switch (unit->GetUnitCast())
    {
    case UNIT_WORKER:
        roles[ROLE_IDLE].Add(unit);
        break;
    case UNIT_PRIEST:
        roles[ROLE_PRIEST].Add(unit);
        break;
    case UNIT_TRANSPORTSHIP:
        roles[ROLE_TRANSPORT].Add(unit);
        break;
    default:
        roles[ROLE_MILITARY].Add(unit);
        break;
    }
}

// Removes the unit from every role list and from the battle plans. When it was a defender and no
// defender is left, OnUnitAttacked calls guards to its last position.
void CComputerAI::OnUnitDied(CUnit* unit)
{
    if (!unit) return;
    for (int r = 0; r < RoleCount; r++)
    {
        if (r == ROLE_DEFENDER) continue;
        while (roles[r].Remove(unit))
        {
        }
    }
    bool defender = false;
    while (roles[ROLE_DEFENDER].Remove(unit))
        defender = true;
    if (defender && roles[ROLE_DEFENDER].count == 0) OnUnitAttacked(unit);
    RemoveUnitFromBattlePlans(unit);
}

bool CComputerAI::CanAffordUnit(int cast)
{
    // Casts 0–35 only. Units in training count against the population limit.
    if (!requestFlags[REQUEST_TRAIN] || owner < 0 || owner >= PlayerCount || cast < 0 || cast >= 36) return false;
    const CPlayer& me = Players[owner];
    if (me.unitCount + me.unitsInTraining >= me.populationLimit) return false;
    // Workers are afforded at strategicNumbers[14] percent, every other cast at [11].
    const int percent = cast == UNIT_WORKER ? strategicNumbers[14] : strategicNumbers[11];
    return Affords(me, percent, unitCosts[cast]) && me.IsUnitAvailable(cast);
}

bool CComputerAI::CanAffordBuilding(int type)
{
    if (!requestFlags[REQUEST_BUILD] || owner < 0 || owner >= PlayerCount || type < 0 ||
        type >= AIBuildingTypeCount)
        return false;
    if (BlockedByTick(placeFailTicks[type])) return false;
    const CPlayer& me = Players[owner];
    // Types 5 and 7 are afforded at strategicNumbers[14] percent, other types at [12].
    const int percent = (type == 5 || type == 7) ? strategicNumbers[14] : strategicNumbers[12];
    return me.IsBuildingAvailable(type) && Affords(me, percent, buildingCosts[type]);
}

// False once capacity has reached the limit. Otherwise true when units plus units in training
// reach capacity, plus 5 per type-5 and 10 per type-11 under construction, minus
// strategicNumbers[17]. With capacity 20, one type-5 under construction and strategicNumbers[17]
// at 3, the threshold is 22.
bool CComputerAI::IsHouseNeeded()
{
    if (owner < 0 || owner >= PlayerCount) return false;
    const CPlayer& me = Players[owner];
    const int capacity = me.GetPopulationCapacity();
    if (capacity >= me.populationLimit) return false;
    // Strategic numbers come from scripts unbounded: 64-bit sums.
    return static_cast<int64_t>(me.unitCount) + me.unitsInTraining >=
           static_cast<int64_t>(capacity) +
               5 * (static_cast<int64_t>(me.underConstructionByType[5]) + 2 * static_cast<int64_t>(me.underConstructionByType[11])) -
               strategicNumbers[17];
}

bool CComputerAI::FindStoragePlace()
{
    return storagePlace[0] != -1 && storagePlace[1] != -1;
}

bool CComputerAI::IsTowerNeeded()
{
    // True while any request is still waiting for its tower.
    for (const TTowerRequest& r : towerRequests)
        if (!r.tower) return true;
    return false;
}

// Queues the unit in the first completed, non-busy building of the producer cast. Null when the
// cast has no row, no producer is free, or the queue refuses.
CBuilding* CComputerAI::TrainUnit(int cast)
{
    TTechTreeItem* row = UnitRow(cast);
    if (!row || owner < 0 || owner >= PlayerCount) return nullptr;
    CPlayer& me = Players[owner];
    for (int i = 0; i < me.buildingCount; i++)
    {
        CBuilding* b = me.buildingList[i];
        if (static_cast<uint32_t>(b->GetBuildingCast()) != row->producerCast || !b->IsComplete() ||
            ComputerAIServices->IsBusy(b))
            continue;
        return ComputerAIServices->AddToProductionQueue(b, row) ? b : nullptr;
    }
    return nullptr;
}

// Each of the ten categories counts its units, including those in training, against a
// strategic-number target. Categories are ordered by fill ratio, and each one under target tries
// its first trained cast, then the second. A target of 0 gives ratio 100, which sorts it last: 3
// of 10 at 0.3 goes before 5 of 10 at 0.5.
void CComputerAI::UpdateTraining()
{
    struct TCategory
    {
        int sn;
        int counted[2];
        int trains[2];
    };
    // Each row holds the strategic-number index, the casts counted, and the casts trained in order
    // of preference; 0 means no cast.
    static const TCategory Categories[10] = {
        {1, {2, 10}, {10, 2}}, {2, {3, 9}, {9, 3}},    {3, {6, 13}, {13, 6}}, {4, {5, 0}, {5, 0}},
        {5, {11, 0}, {11, 0}}, {6, {7, 0}, {7, 0}},    {7, {4, 12}, {4, 0}},  {33, {20, 0}, {20, 0}},
        {34, {21, 0}, {21, 0}}, {35, {22, 0}, {22, 0}}};
    if (owner < 0 || owner >= PlayerCount) return;
    const CPlayer& me = Players[owner];
    int have[10];
    float ratio[10];
    int order[10];
    for (int c = 0; c < 10; c++)
    {
        have[c] = 0;
        for (int cast : Categories[c].counted)
            if (cast) have[c] += CountCast(cast) + me.inTrainingByType[cast];
        const int target = strategicNumbers[Categories[c].sn];
        ratio[c] = target == 0 ? 100.0f : static_cast<float>(have[c]) / static_cast<float>(target);
        order[c] = c;
    }
    // Exchange sort: a later entry with a strictly smaller ratio swaps forward.
    for (int i = 0; i < 10; i++)
        for (int j = i + 1; j < 10; j++)
            if (ratio[order[j]] < ratio[order[i]]) std::swap(order[i], order[j]);
    for (int k = 0; k < 10; k++)
    {
        const TCategory& cat = Categories[order[k]];
        // The flag is raised before every category so that CanAffordUnit does not refuse for lack
        // of it.
        requestFlags[REQUEST_TRAIN] = 1;
        if (have[order[k]] >= strategicNumbers[cat.sn]) continue;
        if (CanAffordUnit(cat.trains[0]))
            TrainUnit(cat.trains[0]);
        else if (cat.trains[1] && CanAffordUnit(cat.trains[1]))
            TrainUnit(cat.trains[1]);
    }
}

// Moves live, placed light cavalry from military to the cavalry explorers until that list holds
// strategicNumbers[24], and transport ships to the ship explorers up to [25]. Then, for each guard
// category, the guard list is balanced to strategicNumbers[15] percent of the category's units.
void CComputerAI::UpdateMilitary()
{
    auto move = [this](int from, int to, int cast, int limit) {
        CUnitList& src = roles[from];
        // The limit is checked against the destination's whole count, so units already there fill
        // it too.
        for (int i = 0; i < src.count && roles[to].count < limit;)
        {
            CUnit* u = src.entries[i];
            if (u->GetUnitCast() == cast && AIUnitAlive(u) && Placed(u))
            {
                src.RemoveAt(i);
                roles[to].Add(u);
            }
            else
                i++;
        }
    };
    move(ROLE_MILITARY, ROLE_CAVALRYEXPLORER, UNIT_LIGHTCAVALRY, strategicNumbers[24]);
    move(ROLE_TRANSPORT, ROLE_SHIPEXPLORER, UNIT_TRANSPORTSHIP, strategicNumbers[25]);

    struct TGuardCategory
    {
        int strong[2]; // returned first
        int weak[2];   // guarded first
    };
    static const TGuardCategory Guards[5] = {{{10, 2}, {2, 10}},
                                             {{9, 3}, {3, 9}},
                                             {{13, 6}, {6, 13}},
                                             {{4, 12}, {4, 12}},
                                             {{11, 0}, {11, 0}}};
    CUnitList& guards = roles[ROLE_GUARD];
    CUnitList& military = roles[ROLE_MILITARY];
    for (const TGuardCategory& g : Guards)
    {
        auto countIn = [&g](const CUnitList& list) {
            return list.perCast[g.weak[0]] + (g.weak[1] ? list.perCast[g.weak[1]] : 0);
        };
        int total = 0;
        for (int cast : g.weak)
            if (cast) total += CountCast(cast);
        // With 20 units of casts 2 and 10 and strategicNumbers[15] at 25, the target is 5 guards.
        const int target = Share(total, strategicNumbers[15]);
        // Excess guards return to military by strong cast first; the loop stops when neither
        // strong cast is left among the guards.
        while (countIn(guards) > target)
        {
            CUnit* u = guards.TakeByCast(g.strong[0]);
            if (!u && g.strong[1]) u = guards.TakeByCast(g.strong[1]);
            if (!u) break;
            military.Add(u);
        }
        // Missing guards are taken from military by weak cast first, until the target is met or no
        // weak-cast unit remains.
        while (countIn(guards) < target && countIn(military) > 0)
        {
            CUnit* u = military.TakeByCast(g.weak[0]);
            if (!u && g.weak[1]) u = military.TakeByCast(g.weak[1]);
            if (!u) break;
            guards.Add(u);
        }
    }
}

// Targets for lumberjacks, stone miners and gold miners are shares of all workers, by
// strategicNumbers[8], [9] and [10]; the explorer target is [23] itself. A recent not-found stamp
// sets that resource's target to 0 until it expires, and it is then cleared. Workers are then
// sorted in four passes: deliver, trim, collect finished, fill.
void CComputerAI::AllocateWorkers()
{
    if (owner < 0 || owner >= PlayerCount) return;
    const CPlayer& me = Players[owner];
    const int workers = me.unitsByType[UNIT_WORKER];
    int target[4] = {Share(workers, strategicNumbers[8]), Share(workers, strategicNumbers[9]),
                     Share(workers, strategicNumbers[10]), strategicNumbers[23]};
    for (int k = 0; k < 3; k++)
        if (notFoundTicks[k] != 0)
        {
            if (BlockedByTick(notFoundTicks[k]))
                target[k] = 0;
            else
                notFoundTicks[k] = 0;
        }
    const int lists[4] = {ROLE_LUMBERJACK, ROLE_STONEMINER, ROLE_GOLDMINER, ROLE_EXPLORER};
    CUnitList& idle = roles[ROLE_IDLE];

    // Idle workers with a job deliver first and keep it.
    for (int i = 0; i < idle.count;)
    {
        CUnit* u = idle.entries[i];
        const int job = u->resourceKind;
        if (job != 0 && AIUnitAlive(u))
        {
            u->SetOrder(nullptr, nullptr, nullptr, u->blockX, u->blockY, CMD_FINDSTORAGE);
            idle.RemoveAt(i);
            // Jobs 2, 3 and 4 return the unit to the lumberjack, stone-miner and gold-miner lists.
            if (job >= 2 && job <= 4) roles[lists[job - 2]].Add(u);
        }
        else
            i++;
    }
    // Too many: the ones past the target stop.
    for (int k = 0; k < 4; k++)
    {
        CUnitList& list = roles[lists[k]];
        // Units past the target stop from the end: with 7 lumberjacks and target 5, entries 6 and
        // 5 go idle. Gold miners and explorers that are not placed keep their place in the list.
        for (int i = list.count - 1; i >= std::max(target[k], 0); i--)
        {
            CUnit* u = list.entries[i];
            if ((k == 2 || k == 3) && !Placed(u)) continue;
            u->Stop();
            list.RemoveAt(i);
            idle.Add(u);
        }
    }
    for (int r : {ROLE_LUMBERJACK, ROLE_STONEMINER, ROLE_GOLDMINER, ROLE_BUILDER})
    {
        CUnitList& list = roles[r];
        for (int i = 0; i < list.count;)
        {
            CUnit* u = list.entries[i];
            // A unit whose order has ended, with no command or only a patrol, counts as idle
            // again; this includes builders that have finished.
            if (u->command == CMD_NONE || u->command == CMD_PATROL)
            {
                list.RemoveAt(i);
                idle.Add(u);
            }
            else
                i++;
        }
    }
    // Filling: the last idle worker goes first.
    for (int k = 0; k < 4; k++)
    {
        CUnitList& list = roles[lists[k]];
        while (idle.count > 0 && list.count < target[k])
        {
            CUnit* u = idle.entries[idle.count - 1];
            idle.RemoveAt(idle.count - 1);
            // Dead or unplaced units taken from the end leave the idle list without joining
            // another.
            if (!AIUnitAlive(u) || !Placed(u)) continue;
            if (k < 3)
            {
                // The worker searches for the kind it carries: the job sets it.
                if (auto* w = dynamic_cast<CUnitWorker*>(u))
                {
                    // Changing to a different kind of resource discards the amount being carried.
                    if (u->resourceKind != k + 2) w->carriedAmount = 0;
                    w->carriedKind = static_cast<uint32_t>(k + 2);
                }
                u->resourceKind = k + 2;
                u->SetOrder(nullptr, nullptr, nullptr, u->blockX, u->blockY, CMD_FINDRESOURCE);
            }
            list.Add(u);
        }
    }
}

// For each request whose tower is complete, archers are queued until the count runs out or the
// queue refuses, and emptied requests are removed with their tilt. Then every listed tower with
// fewer archers than strategicNumbers[37] (capped at 5) gets one more archer queued per call.
void CComputerAI::UpdateTowers()
{
    TTechTreeItem* archer = UnitRow(UNIT_TOWERARCHER);
    for (size_t i = 0; i < towerRequests.size();)
    {
        TTowerRequest& r = towerRequests[i];
        if (r.tower && r.tower->IsComplete())
        {
            while (r.archers > 0 && archer && ComputerAIServices->AddToProductionQueue(r.tower, archer))
                r.archers--;
            if (r.archers <= 0)
            {
                RemoveTowerRequest(static_cast<int>(i));
                // No increment here, because the removal shifts the next request into index i.
                continue;
            }
        }
        i++;
    }
    if (strategicNumbers[37] > 5)
    {
        LogAssert("#DEBUG: Invalid strategic number, for min tower archer num", __LINE__, "C_ComputerAI");
        strategicNumbers[37] = 5;
    }
    for (int i = 0; i < towers.count; i++)
        if (archer && ComputerAIServices->GetTowerArcherCount(towers.entries[i]) < strategicNumbers[37])
            ComputerAIServices->AddToProductionQueue(towers.entries[i], archer);
}

// Completed or dead constructions leave the list. Each remaining one gets a builder sent when none
// of the owner's workers has it as target or command building.
void CComputerAI::CheckConstructions()
{
    if (owner < 0 || owner >= PlayerCount) return;
    const CPlayer& me = Players[owner];
    for (int i = 0; i < constructions.count;)
    {
        CBuilding* b = constructions.entries[i];
        if (b->IsComplete() || !b->IsAlive())
        {
            constructions.RemoveAt(i);
            continue;
        }
        bool served = false;
        for (int u = 0; u < me.unitCount && !served; u++)
            served = me.unitList[u]->GetUnitCast() == UNIT_WORKER &&
                     (me.unitList[u]->targetBuilding == b || me.unitList[u]->commandBuilding == b);
        if (!served) SendBuilder(b);
        i++;
    }
}

// Picks one building per call to repair: the score is (100 − health), rounded, times the cast
// weight, and buildings near a recent attack are skipped. Health 60 at cast 11 scores 4000 and
// beats health 20 at cast 5, which scores 2400; a score of 0 or less is never chosen.
void CComputerAI::RepairBuildings()
{
    if (owner < 0 || owner >= PlayerCount) return;
    CPlayer& me = Players[owner];
    CBuilding* best = nullptr;
    long bestScore = 0;
    for (int i = 0; i < me.buildingCount; i++)
    {
        CBuilding* b = me.buildingList[i];
        const int cx = b->x + b->GetWidth() / 2, cy = b->y + b->GetHeight() / 2;
        if (me.WasAttackedRecently(cx, cy)) continue;
        int weight = 1;
        switch (b->GetBuildingCast())
        {
        case 1:
        case 2:
            weight = 80;
            break;
        case 11:
            weight = 100;
            break;
        case 6:
            weight = 70;
            break;
        case 3:
        case 4:
        case 8:
        case 9:
        case 15:
            weight = 50;
            break;
        case 5:
            weight = 30;
            break;
        default:
            break;
        }
        const long score = std::lround(100.0f - b->health) * weight;
        if (score > bestScore)
        {
            best = b;
            bestScore = score;
        }
    }
    if (!best) return;
    if (CUnit* worker = FindWorkerNear(best->x + best->GetWidth() / 2, best->y + best->GetHeight() / 2))
        worker->SetOrder(nullptr, best, nullptr, best->x, best->y, CMD_REPAIR);
}

// Defenders with no command or only a patrol, and no recent attack at their centre, leave the
// defender list; CallDefenders kept them in the guard list, so they return to guard duty only.
void CComputerAI::ReleaseDefenders()
{
    if (owner < 0 || owner >= PlayerCount) return;
    const CPlayer& me = Players[owner];
    CUnitList& list = roles[ROLE_DEFENDER];
    for (int i = 0; i < list.count;)
    {
        CUnit* u = list.entries[i];
        const int half = u->GetSize() / 2;
        if ((u->command == CMD_NONE || u->command == CMD_PATROL) &&
            !me.WasAttackedRecently(u->blockX + half, u->blockY + half))
            list.RemoveAt(i);
        else
            i++;
    }
}
