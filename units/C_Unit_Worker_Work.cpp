// The worker's work: searching, harvesting, carrying to storage, building and repairing.
#include "units/C_Unit_Worker.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"

namespace
{
// Wait before a retry in onTargetUnreachable: the returning, harvesting and ship-garrisoning
// workers try their target again after this many milliseconds.
constexpr uint32_t RetryMs = 500;

// The free block nearest (x, y) for a unit of the size, searched in growing squares.
bool FreeBlockNear(int x, int y, int size, int* outX, int* outY)
{
    // Rings of growing radius r, at most 16 of them: ring 0 is (x, y) alone, ring 1 the 8 blocks
    // around it, ring 2 the 16 around those, so the nearest ring with room wins.
    for (int r = 0; r < 16; r++)
        for (int bx = x - r; bx <= x + r; bx++)
            for (int by = y - r; by <= y + r; by++)
            {
                // Interior blocks were already tested at a smaller radius, so only the square's
                // border is checked.
                if (bx != x - r && bx != x + r && by != y - r && by != y + r) continue;
                bool free = true;
                // The whole size x size footprint starting at (bx, by) must be on the map,
                // unblocked, free of units and buildings, with water level below 7; the break
                // leaves only the inner loop, and the outer loop's test of free ends the rest.
                for (int i = 0; i < size && free; i++)
                    for (int j = 0; j < size && free; j++)
                    {
                        if (!TheMap.IsOnMap(bx + i, by + j))
                        {
                            free = false;
                            break;
                        }
                        const TMapBlock& b = TheMap.Block(bx + i, by + j);
                        free = !b.blocked && !b.unit && !b.building && b.waterLevel < 7;
                    }
                if (free)
                {
                    *outX = bx;
                    *outY = by;
                    return true;
                }
            }
    // Nothing free within 16 rings: the outputs are left untouched.
    return false;
}
} // namespace

void CUnitWorker::GoReturnGoods()
{
    // Only a gold miner is inside its mine and off the map; any other worker is already standing
    // on a block and goes straight to the storage search.
    if (animation == ANIM_MINEGOLD)
    {
        int x, y;
        bool found;
        if (targetBuilding)
        {
            int position[2] = {-1, -1};
            // The movement layer argument is 2 for a layer-2 unit and 1 for any other.
            found = targetBuilding->FindFreeBlockAround(GetSize(), GetMovementLayer() == 2 ? 2 : 1, position);
            x = position[0];
            y = position[1];
        }
        else // the mine is gone: out on the harvest point or the nearest free block to it
            found = FreeBlockNear(harvestPoint[0], harvestPoint[1], GetSize(), &x, &y);
        if (!found) return; // stays inside with its load and tries again
        blockX = x;
        blockY = y;
        // placed is cleared before SetOnMap puts the worker back on the map at the chosen block.
        placed = 0;
        SetOnMap(true);
        // Mine gone and nothing carried: there is nothing to store, so the worker searches for a
        // new resource from where it came out.
        if (!targetBuilding && carriedAmount == 0)
        {
            SetCommand(nullptr, nullptr, nullptr, blockX, blockY, CMD_FINDRESOURCE, TARGET_RESOURCE, 1, 0);
            animation = ANIM_STAND;
            StartAnimation();
            return;
        }
    }
    // The storage search itself runs in the CMD_FINDSTORAGE case of onPerformAction.
    command = CMD_FINDSTORAGE;
    bufferState = 1;
    targetType = TARGET_BUILDING;
    animation = ANIM_STAND;
    StartAnimation();
}

// The common end of a search: the found object becomes the command's target.
void CUnitWorker::Search(int found, CBuilding* object, int newCommand, int newType)
{
    // A harvest target is both the resource and the command building; any other command changes
    // only commandBuilding and leaves commandResource as it was.
    if (newCommand == CMD_HARVEST)
        commandResource = commandBuilding = object;
    else
        commandBuilding = object;
    targetType = newType;
    command = newCommand;
    // For CMD_HARVEST the object must not be null; both callers pass the path finder's found
    // object after checking it.
    if (newCommand == CMD_HARVEST) resourceKind = object->GetResourceKind();
    // found is the route length written into pathSteps; it is capped at MaxUnitPathSteps, and the
    // step index starts at that count.
    if (found > 0)
    {
        pathStepCount = found > MaxUnitPathSteps ? MaxUnitPathSteps : found;
        currentStep = pathStepCount;
        subStepsLeft = 0;
        blockedRetries = 0;
        moving = 1;
    }
    else
    {
        // Zero or less: no route to walk, so the worker does not move.
        moving = 0;
        bufferState = 1;
    }
}

void CUnitWorker::Unload()
{
    // A worker whose owner is outside the player range loses its load without crediting anyone.
    if (owner >= 0 && owner < PlayerCount)
    {
        // Only the carried kind's slot gets the amount: 10 stone gives AddResources(0, 10, 0), and
        // a kind other than 2, 3 or 4 credits nothing.
        Players[owner].AddResources(carriedKind == WoodKind ? carriedAmount : 0,
                                    carriedKind == StoneKind ? carriedAmount : 0,
                                    carriedKind == GoldKind ? carriedAmount : 0);
        if (owner == LocalPlayerIndex && carriedAmount != 0)
        {
            // Wood, stone and gold each have their own colour; any other kind is shown in the gold
            // colour.
            const uint32_t colour = carriedKind == WoodKind ? 0xFF00 : carriedKind == StoneKind ? 0xAAAAAA : 0xFFFF00;
            Particles.AddFloatingNumber(IsVisibleToLocalPlayer() ? 0 : 1, centre[0], 80.0f, centre[1],
                                        static_cast<float>(carriedAmount), colour);
        }
    }
    carriedAmount = 0;
}

void CUnitWorker::onPerformAction()
{
    // A resource target that has gone sends the worker back to searching, and a lost storage sends
    // it to look for another.
    if (targetType == TARGET_RESOURCE && !commandResource && command != CMD_FINDRESOURCE) command = CMD_FINDRESOURCE;
    if (command == CMD_RETURNGOODS && !commandBuilding) command = CMD_FINDSTORAGE;
    const bool computer = IsComputerOwned();
    int end[2];
    switch (command)
    {
    case CMD_RUNAWAY:
        if (RunAway()) Stop();
        return;
    case CMD_FINDUNCOMPLETEDBUILDING:
    {
        // Only a local player's worker searches for unfinished buildings; a computer's builder is
        // handed back to its AI, and any other owner's worker just stops.
        if (!(owner >= 0 && owner < PlayerCount && Players[owner].kind == PLAYER_LOCAL))
        {
            // A computer player's builder is done: back to its idle workers.
            if (owner >= 0 && owner < PlayerCount && Players[owner].kind == PLAYER_COMPUTER)
                Players[owner].computerAI.ReleaseBuilder(this);
            Stop();
            return;
        }
        ThePathFinder.SetUnit(owner, this);
        ThePathFinder.foundObject = nullptr;
        // Search radius 15 around the current block; n is the route length and end the route's
        // last block.
        const int n = ThePathFinder.FindBDToBuild(blockX, blockY, 15, TPathDirections(pathSteps), end);
        if (!ThePathFinder.foundObject)
        {
            moving = 0;
            Stop();
            return;
        }
        Search(n, ThePathFinder.foundObject, CMD_BUILD, TARGET_BUILDING);
        return;
    }
    case CMD_FINDRESOURCE:
    {
        const int range = owner >= 0 && owner < PlayerCount ? Players[owner].GetResourceSearchRange() : 15;
        ThePathFinder.SetUnit(owner, this);
        ThePathFinder.foundObject = nullptr;
        // The search looks for the kind being carried (carriedKind), not resourceKind.
        const int n = ThePathFinder.FindResource(blockX, blockY, static_cast<int>(carriedKind), false, range,
                                                 TPathDirections(pathSteps), end);
        // A computer player keeps the time this kind was last not found (0: found).
        uint32_t* notFound = computer && carriedKind >= WoodKind && carriedKind <= GoldKind
                                 ? &Players[owner].computerAI.notFoundTicks[carriedKind - WoodKind]
                                 : nullptr;
        // Found: the AI's not-found time for this kind is cleared.
        if (ThePathFinder.foundObject)
        {
            if (notFound) *notFound = 0;
            Search(n, ThePathFinder.foundObject, CMD_HARVEST, TARGET_RESOURCE);
            return;
        }
        if (notFound)
        {
            // A tick count of 0 is stored as 1, since 0 means found.
            const uint32_t now = plat::GetTickCount();
            *notFound = now != 0 ? now : 1;
        }
        // With no resource left, a worker holding goods still takes them to storage; an empty one
        // stops.
        if (carriedAmount > 0)
            GoReturnGoods();
        else
        {
            moving = 0;
            Stop();
        }
        return;
    }
    case CMD_FINDSTORAGE:
    {
        // The current block becomes the harvest point, and returnFlag makes the worker head back
        // to it after unloading.
        harvestPoint[0] = blockX;
        harvestPoint[1] = blockY;
        returnFlag = 1;
        ThePathFinder.SetUnit(owner, this);
        ThePathFinder.foundObject = nullptr;
        const int n = ThePathFinder.FindStorage(blockX, blockY, TPathDirections(pathSteps), end);
        if (!ThePathFinder.foundObject)
        {
            moving = 0;
            Stop();
            return;
        }
        // The route's length tells a computer owner how far the goods travel.
        if (owner >= 0 && owner < PlayerCount) Players[owner].NotifyAIUnitEvent(this, n);
        // The resource is kept across Search so that CMD_RETURNGOODS can later hand it to the trip
        // back.
        const CBuilding* resource = commandResource;
        Search(n, ThePathFinder.foundObject, CMD_RETURNGOODS, TARGET_BUILDING);
        commandResource = const_cast<CBuilding*>(resource);
        return;
    }
    default: break;
    }
    // Every remaining command needs its target in range; until it is, the worker walks and this
    // method returns.
    if (!IsTargetInRange())
    {
        StartMove();
        return;
    }
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    switch (command)
    {
    case CMD_BUILD:
        animation = ANIM_BUILD;
        targetBuilding = commandBuilding;
        break;
    case CMD_HARVEST:
        targetBuilding = commandResource;
        // The animation follows the resourceKind that Search set when the resource was found.
        if (resourceKind == WoodKind)
            animation = ANIM_CHOPTREE;
        else if (resourceKind == StoneKind)
            animation = ANIM_MINESTONE;
        else if (resourceKind == GoldKind)
            animation = ANIM_MINEGOLD;
        else
            TheLog.Write("#DEBUG: Worker onPerformAction() Harvest RESOURCE_0");
        break;
    case CMD_REPAIR:
        // A building comes first; a unit is repaired only when it is a machine.
        if (commandBuilding)
            targetBuilding = commandBuilding;
        else if (commandUnit && commandUnit->IsMachine())
            targetUnit = commandUnit;
        else
        {
            Stop();
            return;
        }
        animation = ANIM_REPAIR;
        break;
    case CMD_RETURNGOODS:
    {
        Unload();
        animation = ANIM_STAND;
        if (!returnFlag)
        {
            Stop();
            StartAnimation();
            return;
        }
        // The harvest point becomes the block target and the resource rides in commandBuilding
        // during the trip, so the TARGET_RESOURCE check above does not restart the search on the
        // way.
        CBuilding* resource = commandResource;
        commandBlock[0] = harvestPoint[0];
        commandBlock[1] = harvestPoint[1];
        commandBuilding = resource;
        command = CMD_RETURNTOHARVESTPOINT;
        bufferState = 1;
        commandResource = nullptr;
        targetType = TARGET_BLOCK;
        StartAnimation();
        return;
    }
    case CMD_GARRISONSHIP:
    {
        // The ship is read before the command is cleared.
        CUnit* ship = commandUnit;
        command = CMD_NONE;
        if (ship) EnterBuilding(ship);
        return;
    }
    case CMD_RETURNTOHARVESTPOINT:
    {
        // At the harvest point the resource moves back into commandResource and a fresh resource
        // search starts from there.
        CBuilding* resource = commandBuilding;
        commandBuilding = nullptr;
        commandResource = resource;
        command = CMD_FINDRESOURCE;
        bufferState = 1;
        targetType = TARGET_RESOURCE;
        return;
    }
    default:
        Stop();
        return;
    }
    // The worker faces the building's centre: a building at x 10 with width 3 gives 11.5.
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, 0.0f);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
    StartAnimation();
}

void CUnitWorker::onTargetUnreachable()
{
    switch (command)
    {
    case CMD_RETURNGOODS:
    case CMD_RETURNTOHARVESTPOINT:
        bufferState = 1;
        SetTimeout(RetryMs);
        break;
    case CMD_HARVEST:
        command = CMD_FINDRESOURCE;
        bufferState = 1;
        animation = ANIM_STAND;
        SetTimeout(RetryMs);
        break;
    case CMD_GARRISONSHIP:
        targetUnit = commandUnit;
        // Only while the ship is still moving to take on the garrison does the worker wait and
        // retry; otherwise it stops.
        if (targetUnit && targetUnit->command == CMD_MOVETOGARRISON)
        {
            bufferState = 1;
            SetTimeout(RetryMs);
        }
        else
            Stop();
        break;
    case CMD_BUILD:
        // The owner is told its build target could not be reached (second argument 0) before the
        // worker stops.
        if (owner >= 0 && owner < PlayerCount) Players[owner].NotifyAIBuildingTarget(commandBuilding, 0);
        Stop();
        break;
    default: break;
    }
    StartAnimation();
}

bool CUnitWorker::HarvestStep()
{
    // One stroke per full animation cycle: with 10 model frames and a rate of 0.5, a stroke takes
    // 20 calls; the remainder carries over.
    frame += GetHarvestRate(static_cast<int>(carriedKind));
    const int count = ModelFrames(model);
    if (frame < static_cast<float>(count)) return true;
    PlaySoundAt(animation == ANIM_CHOPTREE ? 0 : 4, animation == ANIM_CHOPTREE ? 4 : 2, false);
    frame -= static_cast<float>(count);
    if (!targetBuilding)
    {
        SetCommand(nullptr, nullptr, nullptr, blockX, blockY, CMD_FINDRESOURCE, TARGET_RESOURCE, 1, 0);
        animation = ANIM_STAND;
        StartAnimation();
        return false;
    }
    // One take per stroke while below capacity; once at or above capacity the load goes to
    // storage.
    if (carriedAmount < GetCarryCapacity()) carriedAmount += targetBuilding->TakeResource();
    if (carriedAmount >= GetCarryCapacity())
    {
        GoReturnGoods();
        return false;
    }
    return true;
}

bool CUnitWorker::MineGoldStep()
{
    // One gold unit per whole frame of progress: from 0 with a rate of 2.5 it takes 2 units and
    // keeps 0.5, and a frame of exactly 1.0 waits for the next call.
    frame += GetHarvestRate(GoldKind);
    while (frame > 1.0f)
    {
        frame -= 1.0f;
        // A vanished mine, a full load or an empty mine all end the stay inside.
        if (!targetBuilding || carriedAmount >= GetCarryCapacity() || targetBuilding->TakeResource() == 0)
        {
            GoReturnGoods();
            return false;
        }
        carriedAmount++;
    }
    return true;
}

bool CUnitWorker::BuildStep()
{
    // Building advances at a fixed 0.8 frames per call, whatever the worker's rate.
    frame += 0.8f;
    const int count = ModelFrames(model);
    if (frame < static_cast<float>(count)) return true;
    frame -= static_cast<float>(count);
    if (!targetBuilding)
    {
        Stop();
        return false;
    }
    // When AddBuildProgress answers false, the worker looks for another unfinished building.
    if (!targetBuilding->AddBuildProgress(GetWorkRate(), false))
    {
        SetCommand(nullptr, nullptr, nullptr, blockX, blockY, CMD_FINDUNCOMPLETEDBUILDING, TARGET_BUILDING, 1, 0);
        animation = ANIM_STAND;
        StartAnimation();
        return false;
    }
    PlaySoundAt(6, 2, false);
    return true;
}

bool CUnitWorker::RepairStep()
{
    frame += 0.8f;
    const int count = ModelFrames(model);
    if (frame < static_cast<float>(count)) return true;
    frame -= static_cast<float>(count);
    if (!targetBuilding && !targetUnit)
    {
        Stop();
        return false;
    }
    // A unit target can move away between strokes, so range is checked again before paying.
    if (!IsTargetInRange())
    {
        StartMove();
        return false;
    }
    // Each stroke is paid for before any repair is done.
    const bool paid = targetBuilding ? PayRepairStroke(targetBuilding) : PayRepairStroke(targetUnit);
    if (!paid)
    {
        // A worker not owned by the local player keeps its repair animation and tries again each
        // cycle.
        if (owner != LocalPlayerIndex) return true; // tries again at the next cycle
        MessageLog.Add(TheLocalizer.GetText("MSG_SLAVEOUTOFRES", true), 0xFFFF00);
        animation = ANIM_STAND;
        StartAnimation();
        Stop();
        return false;
    }
    // Repair answers true while the building is still damaged.
    const bool full = targetBuilding ? !targetBuilding->Repair(GetWorkRate()) : !targetUnit->Heal(GetWorkRate());
    // Repair or Heal answering false means the target is whole, and the worker stops.
    if (full)
    {
        animation = ANIM_STAND;
        StartAnimation();
        Stop();
        return false;
    }
    PlaySoundAt(6, 2, false);
    return true;
}
