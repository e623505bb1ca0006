// The worker's orders, loads, research rates, repair payment and saved data.
#include "units/C_Unit_Worker.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit_Civilian.h"
#include "units/C_Unit_Giant.h"
#include "units/C_Unit_Melee.h"
#include "ui/C_Selection.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <string>

namespace
{
} // namespace

CUnitWorker::CUnitWorker(int unitOwner) : CClassUnit(UNIT_WORKER, unitOwner) { model = 0; }

const char* CUnitWorker::GetName()
{
    const char* key = "UN_WORKER";
    // Build and repair orders decide the name before any load does; stone and gold both give the
    // miner name.
    if (command == CMD_BUILD)
        key = "UN_WORKER_BUILDER";
    else if (command == CMD_REPAIR)
        key = "UN_WORKER_REPAIRER";
    else if (carriedKind == WoodKind)
        key = "UN_WORKER_LUMBERJACK";
    else if (carriedKind == StoneKind || carriedKind == GoldKind)
        key = "UN_WORKER_MINER";
    return TheLocalizer.GetText(key, false);
}

int CUnitWorker::GetCarryCapacity()
{
    // The highest research is checked first; without any, capacity is 10.
    if (HasResearched(owner, TC_CARRY_3)) return 20;
    if (HasResearched(owner, TC_CARRY_2)) return 15;
    if (HasResearched(owner, TC_CARRY_1)) return 12;
    return 10;
}

float CUnitWorker::GetHarvestRate(int kind)
{
    // Rates rise with research, highest tier checked first, and stone and gold share the mining
    // research. An unknown kind is logged and gets a token 0.01.
    switch (kind)
    {
    case WoodKind:
        if (HasResearched(owner, TC_HARVEST_WOOD_3)) return 0.93f;
        if (HasResearched(owner, TC_HARVEST_WOOD_2)) return 0.75f;
        if (HasResearched(owner, TC_HARVEST_WOOD_1)) return 0.66f;
        return 0.6f;
    case StoneKind:
        if (HasResearched(owner, TC_MINE_2)) return 1.16f;
        if (HasResearched(owner, TC_MINE_1)) return 0.92f;
        return 0.8f;
    case GoldKind:
        if (HasResearched(owner, TC_MINE_2)) return 0.29f;
        if (HasResearched(owner, TC_MINE_1)) return 0.23f;
        return 0.2f;
    default:
        TheLog.Write("#DEBUG: worker harvest RESOURCE_0");
        return 0.01f;
    }
}

float CUnitWorker::GetWorkRate()
{
    // The configured multiplier, scaled by the best building speed research.
    const float setting = static_cast<float>(Config.SpareMultiplier1);
    if (HasResearched(owner, TC_BUILDSPD_2)) return setting * 1.25f;
    if (HasResearched(owner, TC_BUILDSPD_1)) return setting * 1.1f;
    return setting;
}

// Repairs are paid from a per-resource credit. When the credit covers all three costs, they are
// deducted. Otherwise each uncovered resource is bought one unit at a time from the owner's stock
// into credit. An empty stock fails the stroke, but purchases already made for earlier resources
// are kept. Example: wood cost 0.5, credit 0.2, stock 10 gives stock 9 and credit 1.2; the next
// stroke pays 0.5 and leaves 0.7.
bool CUnitWorker::PayRepairCosts(const float cost[3])
{
    if (cost[0] <= repairCredit[0] && cost[1] <= repairCredit[1] && cost[2] <= repairCredit[2])
    {
        for (int i = 0; i < 3; i++)
            repairCredit[i] -= cost[i];
        return true;
    }
    if (owner < 0 || owner >= PlayerCount) return false;
    CPlayer& p = Players[owner];
    int32_t* stock[3] = {&p.wood, &p.stone, &p.gold};
    for (int i = 0; i < 3; i++)
    {
        if (cost[i] <= repairCredit[i]) continue;
        if (*stock[i] <= 0) return false;
        (*stock[i])--;
        repairCredit[i] += 1.0f;
    }
    return true; // the buying stroke is free
}

bool CUnitWorker::PayRepairStroke(CUnit* target)
{
    float cost[3] = {0.0f, 0.0f, 0.0f};
    // A null target costs nothing, which the credit covers as long as it is not negative.
    if (target) target->GetRepairCost(&cost[0], &cost[1], &cost[2]);
    return PayRepairCosts(cost);
}

bool CUnitWorker::PayRepairStroke(CBuilding* target)
{
    float cost[3] = {0.0f, 0.0f, 0.0f};
    if (target) target->GetRepairCost(&cost[0], &cost[1], &cost[2]);
    return PayRepairCosts(cost);
}

void CUnitWorker::SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int newCommand)
{
    SetCommand(unit, building, resource, x, y, newCommand, -1, 0, 0);
    if (resource)
    {
        // Switching to another resource kind drops the load; the same kind keeps it.
        if (static_cast<uint32_t>(resourceKind) != carriedKind) carriedAmount = 0;
        carriedKind = static_cast<uint32_t>(resourceKind);
    }
    returnFlag = 0;
}

void CUnitWorker::onAttacked(CUnit* unit, CBuilding* building)
{
    // While the worker walks it does not flee; only a dead builder tells the AI about its
    // building.
    if (animation == ANIM_WALK)
    {
        if (!IsAlive() && command == CMD_BUILD && owner >= 0 && owner < PlayerCount)
            Players[owner].NotifyAIBuildingTarget(commandBuilding, 0);
        return;
    }
    if (command == CMD_BUILD && owner >= 0 && owner < PlayerCount)
        Players[owner].NotifyAIBuildingTarget(commandBuilding, 0);
    // A live enemy unit or building starts a run-away order whose block is the unit's middle block
    // or the building's middle. For a building, its first archer is remembered as the attacker.
    // Friendly or dead hitters cause no flight.
    if (unit && unit->IsAlive() && !unit->IsFriendlyTo(owner))
    {
        attacker = unit;
        const int half = unit->GetSize() / 2;
        SetCommand(nullptr, nullptr, nullptr, unit->blockX + half, unit->blockY + half, CMD_RUNAWAY, TARGET_BLOCK, 1,
                   0);
    }
    else if (building && building->IsAlive() && !building->IsFriendlyTo(owner))
    {
        attacker = FirstArcherOf(building);
        SetCommand(nullptr, nullptr, nullptr, building->x + building->GetWidth() / 2,
                   building->y + building->GetHeight() / 2, CMD_RUNAWAY, TARGET_BLOCK, 1, 0);
    }
}

void CUnitWorker::onIdle()
{
    // An empty load also forgets its kind, so the standing model shows no load.
    if (carriedAmount == 0) carriedKind = 0;
    animation = ANIM_STAND;
    StartAnimation();
}

void CUnitWorker::PlayHitSound(int kind)
{
    // Kinds outside 0..9 are ignored. The row is chosen by alive or dead, and the sound plays only
    // if the second value is positive.
    if (kind < 0 || kind > 9) return;
    const int* s = FootHitSounds[kind][IsAlive() ? 0 : 1];
    if (s[1] > 0) PlaySoundAt(s[0], s[1], false);
}

// A load shows as its resource picture (87 wood, 88 stone, 89 gold) and amount, then the common panel.
void CUnitWorker::RenderDetailsOnPanel()
{
    const int kind = static_cast<int>(carriedKind);
    // Shown only to the local owner, for a non-empty load of one of the three resource kinds.
    if (owner == LocalPlayerIndex && carriedAmount > 0 && kind >= WoodKind && kind <= GoldKind)
    {
        if (Images2D) Images2D[85 + kind].Render(100, 310);
        GameFonts[0].PrintShadow(140, 315, std::to_string(carriedAmount).c_str(), 0xFFFFFFFFu, 0);
    }
    CUnit::RenderDetailsOnPanel();
}

void CUnitWorker::StartAnimation()
{
    // Load models are offsets from the carried kind: kind + 1 when standing and kind + 4 when
    // walking; without a load they are 0 and 1.
    const bool loaded = carriedAmount != 0 && carriedKind >= WoodKind && carriedKind <= GoldKind;
    switch (animation)
    {
    case ANIM_STAND: model = loaded ? static_cast<int>(carriedKind) + 1 : 0; break;
    case ANIM_WALK: model = loaded ? static_cast<int>(carriedKind) + 4 : 1; break;
    case ANIM_DIE:
        frame = 0.0f;
        model = 11;
        // A shattered worker skips its death animation by starting at the frame count, and throws
        // body parts if it is placed.
        if (shattered)
        {
            frame = static_cast<float>(ModelFrames(11));
            if (placed) ThrowBodyParts(this, StandardParts, 9, nullptr, 0, 2, 5);
        }
        break;
    case ANIM_CHOPTREE: model = 9; break;
    case ANIM_MINESTONE:
        // The frame restarts only when stone mining begins, not when it is restarted while already
        // mining.
        if (model != 10) frame = 0.0f;
        model = 10;
        break;
    case ANIM_BUILD:
    case ANIM_REPAIR: model = 2; break;
    case ANIM_MINEGOLD:
        // The block where gold mining starts is remembered in harvestPoint before the worker
        // leaves the map.
        harvestPoint[0] = blockX;
        harvestPoint[1] = blockY;
        frame = 0.0f;
        // Inside the mine the worker is off the map: not placed, not selectable, no sight.
        DetachFromMap();
        placed = 0;
        Selection.RemoveUnit(this);
        break;
    default: TheLog.Write("#DEBUG: Worker invalid animation type"); break;
    }
}

bool CUnitWorker::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.4f;
            // About once in 500 steps the standing worker turns 45 degrees either way or stays as
            // it is.
            if (RandomInt(500) == 0) SetDirection(direction + (RandomInt(3) - 1) * 45);
            break;
        case ANIM_WALK: frame += 0.37f; break;
        case ANIM_DIE:
        {
            frame += 0.3f;
            const int count = ModelFrames(model);
            if (frame >= static_cast<float>(count))
            {
                // Death holds its last frame and returns what FinishDeath returns.
                frame = static_cast<float>(count - 1);
                return FinishDeath();
            }
            break;
        }
        case ANIM_CORPSE: return true;
        case ANIM_CHOPTREE:
        case ANIM_MINESTONE:
            // A work step that returns false ends the update for this tick.
            if (!HarvestStep()) return true;
            break;
        case ANIM_MINEGOLD:
            if (!MineGoldStep()) return true;
            break;
        case ANIM_BUILD:
            if (!BuildStep()) return true;
            break;
        case ANIM_REPAIR:
            if (!RepairStep()) return true;
            break;
        default: TheLog.Write("#DEBUG: Worker invalid model"); return true;
        }
    }
    return true;
}

void CUnitWorker::SaveClassData(CSaveGame* stream)
{
    // The field order must match LoadClassData.
    stream->WriteUInt32(carriedKind);
    stream->WriteInt32(carriedAmount);
    stream->WriteInt32(harvestPoint[0]);
    stream->WriteInt32(harvestPoint[1]);
    stream->WriteUInt8(returnFlag);
    for (float c : repairCredit)
        stream->WriteFloat(c);
}

void CUnitWorker::LoadClassData(CSaveGame* stream)
{
    carriedKind = stream->ReadUInt32();
    carriedAmount = stream->ReadInt32();
    harvestPoint[0] = stream->ReadInt32();
    harvestPoint[1] = stream->ReadInt32();
    returnFlag = stream->ReadUInt8();
    for (float& c : repairCredit)
        c = stream->ReadFloat();
    // Checked after all fields are read: the kind may be at most GoldKind and the amount 0..1000.
    // Anything else fails the load, but the values read stay set.
    if (carriedKind > GoldKind || carriedAmount < 0 || carriedAmount > 1000) stream->Fail(CSaveGame::StatusReadError);
}
