// The command and action buffer of a unit, and its movement along the path finder's routes.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include "effects/C_Particles.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// Facing in degrees for each path direction code (the low three bits of a path step), used by
// StartNextStep; the odd codes are the diagonals.
constexpr int StepFacing[8] = {180, 135, 90, 45, 0, 315, 270, 225};
// The building cast that CheckTraps treats as a trap.
constexpr int BuildingCastTrap = 12;


// Block of a footprint's centre.
void CentreBlock(CUnit* unit, int* x, int* y)
{
    // Integer half of the footprint: size 3 gives blockX + 1, the true centre; size 2 also gives
    // blockX + 1, the lower-right of the middle four blocks.
    const int half = unit->GetSize() / 2;
    *x = unit->blockX + half;
    *y = unit->blockY + half;
}
} // namespace

// ---- Command buffer -------------------------------------------------------------------------------

void CUnit::SetTimeout(uint32_t ms)
{
    // The timeout is an absolute tick. Zeroing the flag tells PerformAction not to clear a timeout
    // set from inside onPerformAction.
    timeout = plat::GetTickCount() + ms;
    clearTimeoutFlag = 0;
}

// Records the target and arms the buffer (bufferState 1), so the next PerformAction call for the
// matching pass runs onPerformAction. With type -1 the target kind is inferred, and later checks
// overwrite earlier ones: resource beats building, which beats unit, which beats a plain block.
void CUnit::SetCommand(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int newCommand, int type,
                       int threaded, int ranged)
{
    commandBlock[0] = rangePoint[0] = x;
    commandBlock[1] = rangePoint[1] = y;
    waypointCount = 0;
    commandUnit = unit;
    commandBuilding = building;
    commandResource = resource;
    timeout = 0;
    targetType = type;
    idleFlag = 0;
    if (type == -1)
    {
        targetType = TARGET_BLOCK;
        if (unit) targetType = TARGET_UNIT;
        if (building) targetType = TARGET_BUILDING;
        if (resource) targetType = TARGET_RESOURCE;
    }
    if (resource)
    {
        // The resource also becomes commandBuilding, so the range padding and range point below
        // use its footprint.
        commandBuilding = resource;
        resourceKind = resource->GetResourceKind();
    }
    bufferState = 1;
    command = newCommand;
    threadedMove = static_cast<uint8_t>(threaded);
    rangedAction = static_cast<uint8_t>(ranged);
    minRange = maxRange = 0;
    if (rangedAction)
    {
        // Both range limits grow by a quarter of the building's width plus height, because
        // distance is measured to the building's centre. Example: a 4x4 building gives (4 + 4) / 4
        // = 2 extra blocks.
        const int pad = commandBuilding ? (commandBuilding->GetWidth() + commandBuilding->GetHeight()) / 4 : 0;
        minRange = GetMinRange() + pad;
        maxRange = GetRange(nullptr, nullptr) + pad;
        // A building's centre overrides the unit's centre when both are given.
        if (unit) CentreBlock(unit, &rangePoint[0], &rangePoint[1]);
        if (commandBuilding)
        {
            rangePoint[0] = commandBuilding->x + commandBuilding->GetWidth() / 2;
            rangePoint[1] = commandBuilding->y + commandBuilding->GetHeight() / 2;
        }
    }
    // Only a command for pass 0 drops the attacker, the order state and the defence block; a
    // command for pass 1 keeps them.
    if (!threadedMove)
    {
        attacker = nullptr;
        orderState = ORDER_NONE;
        defenseBlock[0] = defenseBlock[1] = -1;
    }
    if (newCommand == CMD_PATROL)
    {
        // A patrol runs between the ordered block and the block the unit stands on now.
        patrolDestination[0] = x;
        patrolDestination[1] = y;
        patrolOrigin[0] = blockX;
        patrolOrigin[1] = blockY;
        orderState = ORDER_PATROL;
    }
}

bool CUnit::PerformAction(int pass)
{
    // Runs only an armed command whose pass matches threadedMove, on an enabled unit.
    if (bufferState != 1 || threadedMove != pass || !enabled) return false;
    // The signed difference keeps the comparison right across tick wrap-around. An unexpired
    // timeout returns without disarming, so the command is tried again on later calls.
    if (timeout != 0 && static_cast<int32_t>(plat::GetTickCount() - timeout) < 0) return false;
    if (!placed)
    {
        LogAssert("#DEBUG: PerformAction on invisible unit", 164, "C_UnitActionBuffer");
        WriteLog();
        bufferState = 0;
        return false;
    }
    clearTimeoutFlag = 1;
    // Disarming before the callback lets onPerformAction arm a new command through SetCommand.
    // Whatever pass that command chose, threadedMove is then forced to 1.
    bufferState = 0;
    onPerformAction();
    threadedMove = 1;
    // The timeout is cleared unless the callback called SetTimeout.
    if (clearTimeoutFlag == 1) timeout = 0;
    return true;
}

void CUnit::Stop()
{
    if (!IsAlive()) return;
    command = CMD_NONE;
    commandUnit = nullptr;
    commandBuilding = nullptr;
    commandResource = nullptr;
    bufferState = 0;
    enabled = 1;
    attacker = nullptr;
    waypointCount = 0;
    // A walking unit returns here, so it skips the stand animation, onIdle and idleFlag.
    if (animation == ANIM_WALK) return;
    animation = ANIM_STAND;
    StartAnimation();
    onIdle();
    idleFlag = 1;
}

// Arms a no-target command at the unit's own block for pass 1. IsTargetInRange answers true for
// TARGET_NONE, so the action runs in place.
void CUnit::CancelCommand() { SetCommand(nullptr, nullptr, nullptr, blockX, blockY, CMD_NONE, TARGET_NONE, 1, 0); }

bool CUnit::IsTargetInRange()
{
    // Distances are taken from the unit's centre, truncated to whole blocks.
    const int fromX = static_cast<int>(centre[0]), fromY = static_cast<int>(centre[1]);
    if (command == CMD_GARRISONSHIP && IsPlayerIndex(owner) && Players[owner].kind == PLAYER_COMPUTER)
    {
        if (!commandUnit) return false;
        CentreBlock(commandUnit, &rangePoint[0], &rangePoint[1]);
        // DistanceX10 is ten times the distance. Example: 69 gives 6, which is in range; 70 gives
        // 7, which is not.
        return DistanceX10(fromX, fromY, rangePoint[0], rangePoint[1]) / 10 < 7;
    }
    if (rangedAction)
    {
        switch (targetType)
        {
        case TARGET_UNIT:
            if (!commandUnit || !commandUnit->IsAlive()) return false;
            break;
        case TARGET_BUILDING:
            if (!commandBuilding || !commandBuilding->IsAlive()) return false;
            break;
        case TARGET_RESOURCE:
            if (!commandResource) return false;
            break;
        default:
            break;
        }
        // The range band is widened by one block, or by two when the target unit is moving.
        // Example: with ranges 0 to 5, d = 6 passes, and d = 7 passes only against a moving
        // target.
        int tolerance = 1;
        if (commandUnit)
        {
            CentreBlock(commandUnit, &rangePoint[0], &rangePoint[1]);
            if (commandUnit->moving) tolerance = 2;
        }
        const int d = DistanceX10(fromX, fromY, rangePoint[0], rangePoint[1]) / 10;
        return minRange - tolerance <= d && d <= maxRange + tolerance;
    }
    switch (targetType)
    {
    case TARGET_NONE:
        return true;
    case TARGET_UNIT:
        return commandUnit && commandUnit->IsAlive() && IsTouchingUnit(commandUnit);
    case TARGET_BUILDING:
        return commandBuilding && commandBuilding->IsAlive() && IsNextToBuilding(commandBuilding);
    case TARGET_RESOURCE:
        return commandResource && IsNextToBuilding(commandResource);
    case TARGET_BLOCK:
        return blockX == commandBlock[0] && blockY == commandBlock[1];
    default:
        return false;
    }
}

bool CUnit::IsTouchingUnit(CUnit* other)
{
    if (!other) return false;
    // The gap is the Chebyshev distance between centres minus both half-sizes. Two size-1 units
    // with centres 1.0 apart, straight or diagonal, give gap 0 and touch. At 1.5 apart the gap is
    // 0.5, which counts only when the other unit moves.
    const float dx = std::fabs(other->centre[0] - centre[0]), dy = std::fabs(other->centre[1] - centre[1]);
    const float gap = (dx > dy ? dx : dy) -
                      (static_cast<float>(GetSize()) * 0.5f + static_cast<float>(other->GetSize()) * 0.5f);
    return gap < (other->moving ? 0.9f : 0.3f);
}

namespace
{
const CRangeTable* Outline(int size)
{
    // Indexed by footprint size. Returns null when the table is absent or the size is out of
    // range; callers then answer false or do nothing.
    if (!FootprintOutlines || size < 0 || size >= FootprintOutlineCount) return nullptr;
    return &FootprintOutlines[size];
}
} // namespace

bool CUnit::IsNextToBuilding(CBuilding* building)
{
    const CRangeTable* ring = Outline(GetSize());
    if (!ring || !building) return false;
    for (int n = 0; n < ring->count; n++)
    {
        // Ring offsets are relative to the footprint's top-left block. Off-map blocks are skipped,
        // and the first ring block holding that building answers true.
        const int x = blockX + ring->entries[n].dx, y = blockY + ring->entries[n].dy;
        if (TheMap.IsOnMap(x, y) && TheMap.Block(x, y).building == building) return true;
    }
    return false;
}

bool CUnit::IsNextToRegion(int regionId)
{
    const CRangeTable* ring = Outline(GetSize());
    if (!ring) return false;
    for (int n = 0; n < ring->count; n++)
    {
        const int x = blockX + ring->entries[n].dx, y = blockY + ring->entries[n].dy;
        if (TheMap.IsOnMap(x, y) && TheMap.Block(x, y).regionId == regionId) return true;
    }
    return false;
}

void CUnit::ResumeAfterAnimation()
{
    if (!IsAlive()) return;
    animation = ANIM_STAND;
    enabled = 1;
    // If a command is armed, PerformAction will take it up later; otherwise the unit acts at once.
    if (bufferState != 1)
        onPerformAction();
    else
        StartAnimation();
}

// ---- Movement -------------------------------------------------------------------------------------

void CUnit::StartMove()
{
    ThePathFinder.SetUnit(owner, this);
    if (waypointCount > 0)
    {
        // Waypoints are popped from the highest index down, and each one replaces commandBlock.
        // The range limits and target apply only to the last leg, when no waypoints remain.
        waypointCount--;
        commandBlock[0] = waypoints[waypointCount][0];
        commandBlock[1] = waypoints[waypointCount][1];
    }
    const bool toOrder = waypointCount == 0;
    moveDestination[0] = commandBlock[0];
    moveDestination[1] = commandBlock[1];
    const int count = ThePathFinder.FindPath(blockX, blockY, commandBlock[0], commandBlock[1], GetSize(),
                                             GetMovementLayer(), toOrder ? minRange : 0, toOrder ? maxRange : 0,
                                             toOrder ? commandUnit : nullptr, toOrder ? commandBuilding : nullptr,
                                             formationOffset[0], formationOffset[1], TPathDirections(pathSteps),
                                             commandBlock);
    // A formation offset shapes only one path search.
    formationOffset[0] = formationOffset[1] = 0;
    if (count > 0)
    {
        // Steps are consumed from index count - 1 downward, because UpdateActionBuffer decrements
        // currentStep before reading it.
        pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
        currentStep = pathStepCount;
        subStepsLeft = 0;
        blockedRetries = 0;
        moving = 1;
        return;
    }
    pathStepCount = 0;
    // When no route is found but the target is already in range, the unit acts in place. Otherwise
    // the computer AI is told (in battle only) and the unit reports the target as unreachable.
    if (IsTargetInRange())
    {
        onPerformAction();
        return;
    }
    if (battleFlag && IsPlayerIndex(owner)) Players[owner].computerAI.OnUnitPathFailed(this);
    onTargetUnreachable();
}

void CUnit::GetNextStepBlock(int* x, int* y)
{
    *x = blockX;
    *y = blockY;
    // With no valid step, the answer is the unit's own block.
    if (pathStepCount <= 0 || currentStep < 0 || currentStep >= pathStepCount) return;
    const int code = pathSteps[currentStep] & 7;
    *x += PathDirectionX[code];
    *y += PathDirectionY[code];
}

void CUnit::GetMovePosition(float* x, float* y)
{
    if (!moving)
    {
        *x = centre[0];
        *y = centre[1];
        return;
    }
    int bx = 0, by = 0;
    // While moving, the answer is the centre of the footprint at the next step block. Example:
    // size 2 at (5, 7) gives (6.0, 8.0).
    GetNextStepBlock(&bx, &by);
    *x = static_cast<float>(bx) + static_cast<float>(GetSize()) * 0.5f;
    *y = static_cast<float>(by) + static_cast<float>(GetSize()) * 0.5f;
}

void CUnit::UpdateActionBuffer(int steps)
{
    if (!IsAlive())
    {
        pathStepCount = 0;
        return;
    }
    const float half = static_cast<float>(GetSize()) * 0.5f;
    // Each tick does one thing: retries a blocked step, slides one sub-step, or, on reaching a
    // block, checks traps, checks for a new command and picks the next step.
    for (int i = 0; i < steps; i++)
    {
        if (pathStepCount == 0) return;
        if (blockedRetries != 0)
        {
            StartNextStep();
            continue;
        }
        if (subStepsLeft != 0)
        {
            subStepsLeft--;
            centre[0] += subStepDelta[0];
            centre[1] += subStepDelta[1];
            continue;
        }
        // Snapping to the block's centre discards the drift left by summing float sub-steps.
        centre[0] = static_cast<float>(blockX) + half;
        centre[1] = static_cast<float>(blockY) + half;
        if (CheckTraps())
        {
            pathStepCount = 0;
            return;
        }
        // A command armed in mid-path stops the walk at this block, so PerformAction can take it.
        if (bufferState == 1)
        {
            pathStepCount = 0;
            enabled = 1;
            moving = 0;
            animation = ANIM_STAND;
            StartAnimation();
            return;
        }
        currentStep--;
        // The path is spent. The unit moves on to the next waypoint leg, or runs the command's
        // action.
        if (currentStep < 0)
        {
            pathStepCount = 0;
            moving = 0;
            animation = ANIM_STAND;
            enabled = 1;
            StartAnimation();
            if (waypointCount == 0)
            {
                if (!placed)
                {
                    LogAssert(nullptr, 420, "C_UnitActionBuffer");
                }
                onPerformAction();
            }
            else
                StartMove();
            return;
        }
        int nx = 0, ny = 0;
        GetNextStepBlock(&nx, &ny);
        bool stop = false;
        // onEnterBlock may set stop and halt the walk. The script hook gets the centre of the
        // block the unit still stands on, since MoveToBlock happens in StartNextStep.
        onEnterBlock(nx, ny, &stop);
        if (scriptId != 0 && IsPlayerIndex(owner))
        {
            int cx = 0, cy = 0;
            CentreBlock(this, &cx, &cy);
            Players[owner].script.OnUnitMoved(scriptId, cx, cy);
        }
        if (stop)
        {
            pathStepCount = 0;
            enabled = 1;
        }
        else
            StartNextStep();
    }
}

void CUnit::StartNextStep()
{
    int nx = 0, ny = 0;
    GetNextStepBlock(&nx, &ny);
    if (pathStepCount > 0 && currentStep >= 0 && currentStep < pathStepCount)
        SetDirection(StepFacing[pathSteps[currentStep] & 7]);
    // 2 means an impassable block: the path is dropped and the current command is re-armed for
    // pass 1. 1 means moving units are in the way: the unit waits and retries each tick. At 20
    // retries it counts as standing, so other units' CheckStepBlocked treat it as a hard block.
    const int r = CheckStepBlocked(nx, ny);
    if (r == 2)
    {
        pathStepCount = 0;
        blockedRetries = 0;
        threadedMove = 1;
        bufferState = 1;
        moving = 0;
        enabled = 1;
        animation = ANIM_STAND;
    }
    else if (r == 1)
    {
        blockedRetries++;
        if (blockedRetries == 20) moving = 0;
        enabled = 1;
        animation = ANIM_STAND;
    }
    else
    {
        const int half = GetSize() / 2;
        int s = GetSightRange();
        // Exploration uses the sight falloff table, centred on the new footprint.
        if (IsPlayerIndex(owner) && FalloffRanges && s >= 0 && s < FalloffRangeCount)
            Players[owner].ExploreArea(nx + half, ny + half, &FalloffRanges[s]);
        // Fog discs are indexed by sight + 3, clamped to 0..29; sight 8 uses disc 11. Odd sizes
        // use RangeDiscs, even sizes the tables with an edge.
        int e = s + 3;
        if (e > 29)
        {
            LogAssert(nullptr, 304, "C_UnitActionBuffer");
            e = 29;
        }
        if (e < 0) e = 0;
        if (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount)
        {
            CRangeTable* tables = (GetSize() % 2) ? RangeDiscs : RangeDiscsWithEdge;
            if (tables) Players[LocalPlayerIndex].RefreshFogColours(nx + half, ny + half, &tables[e], false);
        }
        moving = 1;
        blockedRetries = 0;
        assert(speed > 0.0f);
        const int code = pathSteps[currentStep] & 7;
        // Diagonal steps are 45/32 as long as straight ones. Example: speed 0.1 gives 32 × 0.03125
        // / 0.1 = 10 sub-steps straight and 14 diagonal, moving 1/10 of a block per tick straight.
        const float b = (code & 1) ? 45.0f : 32.0f;
        // A speed from a damaged data row could make any count: at most 65,535 sub-steps a block.
        int sub = speed > 0.0f ? static_cast<int>(std::min(b * 0.03125f / speed, 65535.0f)) : 0;
        if (sub < 0) sub = 0;
        subStepsLeft = sub;
        const float n = sub > 0 ? static_cast<float>(sub) : 1.0f;
        subStepDelta[0] = static_cast<float>(nx - blockX) / n;
        subStepDelta[1] = static_cast<float>(ny - blockY) / n;
        // Map occupancy jumps to the new block now, while the centre slides there over the
        // sub-steps.
        MoveToBlock(nx, ny);
        animation = ANIM_WALK;
        // Disabled while walking, so PerformAction waits until the unit arrives.
        enabled = 0;
    }
    StartAnimation();
}

int CUnit::CheckStepBlocked(int x, int y)
{
    const int size = GetSize();
    int counted = 0;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            // Any footprint block that is off-map, blocked, or holds another unit that is standing
            // gives 2. Blocks holding only moving units give 1, a free footprint gives 0, and the
            // unit's own blocks are ignored.
            if (!TheMap.IsOnMap(x + i, y + j)) return 2;
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.blocked) return 2;
            if (block.unit && block.unit != this)
            {
                if (!block.unit->moving) return 2;
                counted++;
            }
        }
    return counted ? 1 : 0;
}

void CUnit::MoveToBlock(int x, int y)
{
    const int size = GetSize();
    const int fromX = blockX, fromY = blockY;
    // Only blocks still pointing at this unit are cleared. Clearing before setting leaves
    // overlapping old and new blocks owned by this unit.
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
            if (TheMap.IsOnMap(blockX + i, blockY + j) && TheMap.Block(blockX + i, blockY + j).unit == this)
                TheMap.Block(blockX + i, blockY + j).unit = nullptr;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
            if (TheMap.IsOnMap(x + i, y + j)) TheMap.Block(x + i, y + j).unit = this;
    blockX = x;
    blockY = y;
    // The new sight before the old one goes: the blocks both see are never unseen between.
    AddSight(1);
    AddSightAt(fromX, fromY, -1);
    CheckEnemySight();
    // Runs after every step, so adjacency is re-checked at each new block.
    ClaimAbandoned();
}

bool CUnit::CheckTraps()
{
    const int size = GetSize();
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            if (!TheMap.IsOnMap(blockX + i, blockY + j)) continue;
            CBuilding* trap = TheMap.Block(blockX + i, blockY + j).building;
            // Only live traps of another owner fire.
            if (!trap || trap->GetBuildingCast() != BuildingCastTrap || trap->owner == owner || !trap->IsAlive()) continue;
            // A unit that is not living destroys the trap and keeps scanning its footprint. A
            // living unit dies, and true tells UpdateActionBuffer to drop the path.
            if (!IsLiving())
            {
                trap->OnTrapEntered(this);
                trap->health = 0.0f;
                trap->Destroy();
                MessageLog.Add(TheLocalizer.GetText("MSG_TRAPDESTROYED", true), 0xFFFFFF);
                continue;
            }
            trap->GoOff();
            const uint8_t hidden = IsVisibleToLocalPlayer() ? 0 : 1;
            const float ground = TheMap.width > 0 ? TheMap.GetHeight(centre[0], centre[1]) : 0.0f;
            for (int n = 0; n < 100; n++)
            {
                const float dx = static_cast<float>(RandomInt(20) - 10) * 0.0667f;
                const float dy = static_cast<float>(RandomInt(20) - 10) * 0.0667f;
                const float h = ground + 40.0f + static_cast<float>(RandomInt(20));
                // One hundred splashes scattered around the centre and raised 40 or more above the
                // ground. Every tenth one gets flag 1, and hidden is set when the local player
                // can't see the unit.
                Particles.AddBloodSplash(hidden, centre[0] + dx, h, centre[1] + dy, 8.0f, n % 10 == 0 ? 1 : 0);
            }
            energy = 0.0f;
            if (IsPlayerIndex(trap->owner)) Players[trap->owner].gameCounters[COUNTER_UNITS_KILLED]++;
            PlayHitSound(5);
            Kill();
            return true;
        }
    return false;
}

void CUnit::ClaimAbandoned()
{
    const CRangeTable* ring = Outline(GetSize());
    if (!ring || !IsPlayerIndex(owner)) return;
    for (int n = 0; n < ring->count; n++)
    {
        const int x = blockX + ring->entries[n].dx, y = blockY + ring->entries[n].dy;
        if (!TheMap.IsOnMap(x, y)) continue;
        TMapBlock& block = TheMap.Block(x, y);
        CUnit* other = block.unit;
        if (other && other->owner != owner && IsPlayerIndex(other->owner) && other->IsAlive() && other->CanBeClaimed())
        {
            const int kind = Players[other->owner].kind;
            // A converted unit runs its own ClaimAbandoned, so conversion spreads along a chain of
            // adjacent abandoned units. Buildings convert without spreading.
            if ((kind == PLAYER_DISABLED || kind == PLAYER_DEFEATED) && other->Convert(owner, 1)) other->ClaimAbandoned();
        }
        CBuilding* building = block.building;
        if (building && building->owner != owner && IsPlayerIndex(building->owner) && building->IsAlive() &&
            building->IsConvertible())
        {
            const int kind = Players[building->owner].kind;
            if (kind == PLAYER_DISABLED || kind == PLAYER_DEFEATED) building->Convert(owner);
        }
    }
}
