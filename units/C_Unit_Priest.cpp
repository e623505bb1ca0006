// The priest's healing spell, fireballs, flight and idle search for the wounded.
#include "units/C_Unit_Priest.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

namespace
{
// ScanMs is the poll period of the idle search for wounded units. RetryMs is the wait before an
// unreachable garrison target is tried again.
constexpr uint32_t ScanMs = 2000;
constexpr uint32_t RetryMs = 500;

// True only for a living unit or building not friendly to the priest's owner; null gives false.
bool LiveHostile(CUnit* self, CUnit* unit) { return unit && unit->IsAlive() && !unit->IsFriendlyTo(self->owner); }
bool LiveHostile(CUnit* self, CBuilding* b) { return b && b->IsAlive() && !b->IsFriendlyTo(self->owner); }
} // namespace

CUnitPriest::CUnitPriest(int unitOwner) : CMeleeUnit(UNIT_PRIEST, unitOwner)
{
    modelStand = 28;
    modelWalk = 29;
    modelAttack = 31;
    modelDie = 32;
    modelCorpse = 33;
    model = modelStand;
    // No attackStart is set: the priest's own StartAnimation starts each fireball cycle at frame
    // 0.
    walkAdvance = 0.4f;
    deathAdvance = 0.9f;
    hitSounds = FootHitSounds;
}

void CUnitPriest::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // Heal and attack orders pass 1 as the last argument; all others pass 0.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0,
               newCommand == CMD_HEAL || newCommand == CMD_ATTACK ? 1 : 0);
}

void CUnitPriest::onPerformAction()
{
    // A target that has vanished stops the priest before any other check.
    if ((targetType == TARGET_UNIT && !commandUnit) || (targetType == TARGET_BUILDING && !commandBuilding))
    {
        Stop();
        return;
    }
    if (command == CMD_RUNAWAY)
    {
        RunAway();
        return;
    }
    if (!IsTargetInRange())
    {
        StartMove();
        return;
    }
    // Live targets are cleared. Only the attack and heal cases below set them again.
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    switch (command)
    {
    case CMD_ATTACK:
        // Fireballs need TC_PYRO. Without it, an attack order simply stops the priest.
        if (!HasResearched(owner, TC_PYRO))
        {
            Stop();
            return;
        }
        // The commanded unit wins when both a unit and a building are set.
        if (commandUnit)
            targetUnit = commandUnit;
        else
            targetBuilding = commandBuilding;
        animation = ANIM_ATTACK;
        break;
    case CMD_GARRISONSHIP:
    {
        CUnit* ship = commandUnit;
        // The command is cleared before boarding. With no ship the priest is left without a
        // command, and no animation is started.
        command = CMD_NONE;
        if (ship) EnterBuilding(ship);
        return;
    }
    case CMD_HEAL:
        // A priest cannot heal itself; such an order just stops.
        if (commandUnit == this)
        {
            Stop();
            return;
        }
        targetUnit = commandUnit;
        animation = ANIM_SPELL;
        break;
    default:
        Stop();
        return;
    }
    // Faces the building's centre, or the unit's centre, before the animation starts.
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, 0.0f);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
    StartAnimation();
}

void CUnitPriest::onTargetUnreachable()
{
    switch (command)
    {
    case CMD_ATTACK:
        // An idle-driven attack that cannot be reached is dropped without stopping. Other attacks
        // fall into the retry check below.
        if (idleFlag)
        {
            command = CMD_NONE;
            break;
        }
        [[fallthrough]];
    case CMD_GARRISONSHIP:
        targetUnit = commandUnit;
        // Waits and retries only while the commanded unit is itself moving to garrison. Otherwise
        // the priest stops; for an attack this checks the attack target.
        if (targetUnit && targetUnit->command == CMD_MOVETOGARRISON)
        {
            bufferState = 1;
            SetTimeout(RetryMs);
        }
        else
            Stop();
        break;
    default: break;
    }
    StartAnimation();
}

void CUnitPriest::onAttacked(CUnit* unit, CBuilding* building)
{
    // Before TC_PRIEST_ATT_1 the priest flees from every hit. The counterattack checks below still
    // run after Flee.
    if (!HasResearched(owner, TC_PRIEST_ATT_1)) Flee(unit, building, true);
    if (attacker || stance == STANCE_STANDGROUND) return;
    // The priest counters only while standing, or, when computer-owned, in any animation but an
    // attack.
    if (!(animation == ANIM_STAND || (animation != ANIM_ATTACK && IsComputerOwned()))) return;
    if (LiveHostile(this, unit))
    {
        attacker = unit;
        // Aims at the attacker's centre block: a unit of size 3 gives half 1, so blockX + 1.
        const int half = unit->GetSize() / 2;
        SetCommand(unit, nullptr, nullptr, unit->blockX + half, unit->blockY + half, CMD_ATTACK, TARGET_UNIT, 1, 1);
    }
    else if (LiveHostile(this, building))
        SetCommand(nullptr, building, nullptr, building->x + building->GetWidth() / 2,
                   building->y + building->GetHeight() / 2, CMD_ATTACK, TARGET_BUILDING, 1, 1);
}

void CUnitPriest::onIdle()
{
    // Walks the sight table in order and heals the first unit that is alive, living, owned by the
    // priest's owner, not the priest itself, and below full energy.
    const CRangeTable* table = SightTable(GetSightRange());
    for (int n = 0; table && n < table->count; n++)
    {
        const int bx = blockX + table->entries[n].dx, by = blockY + table->entries[n].dy;
        if (!TheMap.IsOnMap(bx, by)) continue;
        CUnit* unit = TheMap.Block(bx, by).unit;
        // Full energy is exactly 100.0, so any unit below it counts as wounded.
        if (!unit || unit == this || unit->owner != owner || !unit->IsAlive() || unit->energy == 100.0f ||
            !unit->IsLiving())
            continue;
        SetCommand(unit, nullptr, nullptr, blockX, blockY, CMD_HEAL, TARGET_UNIT, 1, 1);
        return;
    }
    animation = ANIM_STAND;
    StartAnimation();
    // An empty Heal that fails after the poll period and brings the priest back here.
    SetCommand(nullptr, nullptr, nullptr, blockX, blockY, CMD_HEAL, TARGET_UNIT, 1, 1);
    // The empty heal waits ScanMs (2000) before failing.
    SetTimeout(ScanMs);
}

void CUnitPriest::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
        model = modelStand;
        // enabled is set while standing and cleared for the whole fireball cycle, and set again
        // when the priest stands.
        enabled = 1;
        break;
    case ANIM_ATTACK:
        model = modelAttack;
        frame = 0.0f;
        enabled = 0;
        break;
    case ANIM_SPELL:
        // The spell model restarts the heal and sparkle accumulators but keeps the current frame.
        model = 30;
        healProgress = 0.0f;
        sparkleTimer = 0.0f;
        break;
    default: CMeleeUnit::StartAnimation(); break;
    }
}

void CUnitPriest::Shoot()
{
    PlaySoundAt(30, 1, false);
    shotFlag = 1;
    float aim[2];
    float lift = 40.0f;
    // Both targets at once is only logged; the unit target is used.
    if (targetUnit && targetBuilding) TheLog.Write("#DEBUG: Priest unit/building target at once");
    if (targetUnit)
    {
        const int half = targetUnit->GetSize() / 2;
        // commandBlock follows the target's centre block, so IsTargetInRange measures from where
        // the target is now.
        commandBlock[0] = targetUnit->blockX + half;
        commandBlock[1] = targetUnit->blockY + half;
        aim[0] = targetUnit->centre[0];
        aim[1] = targetUnit->centre[1];
    }
    else
    {
        commandBlock[0] = targetBuilding->x + targetBuilding->GetWidth() / 2;
        commandBlock[1] = targetBuilding->y + targetBuilding->GetHeight() / 2;
        // A building is aimed at the middle of its centre block.
        aim[0] = static_cast<float>(commandBlock[0]) + 0.5f;
        aim[1] = static_cast<float>(commandBlock[1]) + 0.5f;
        // Aimed at a third of the height of the building's model box.
        C3DObject* object = targetBuilding->Get3DObject();
        if (object && !object->boxes.empty()) lift += (object->boxes[0].max[1] - object->boxes[0].min[1]) / 3.0f;
    }
    TurnToward(true, aim[0], aim[1], 0.0f);
    // Converts the facing in degrees to radians. (fx, fy) is the forward unit vector.
    const float a = static_cast<float>(direction) * 0.017453292f;
    const float fx = std::sin(a), fy = std::cos(a);
    const float side = -0.31f, forward = 0.8f;
    // The launch point sits 0.8 forward and 0.31 to the side of the centre, rotated with the
    // facing.
    const float lx = centre[0] + side * fy + forward * fx;
    const float ly = centre[1] - side * fx + forward * fy;
    if (!HasResearched(owner, TC_BALLISTIC))
    {
        // Without TC_BALLISTIC each axis is jittered: a RandomInt(200) result of 0 shifts by -0.2
        // and 199 by +0.198.
        aim[0] += static_cast<float>(RandomInt(200) - 100) * 0.002f;
        aim[1] += static_cast<float>(RandomInt(200) - 100) * 0.002f;
    }
    // The fireball starts at height 41.6 and flies to the aim at the lift height. It is hidden
    // when the local player cannot see the priest.
    Particles.AddFireBall(IsVisibleToLocalPlayer() ? 0 : 1, this, targetUnit, lx, 41.6f, ly, aim[0], lift, aim[1],
                          1.0f);
}

void CUnitPriest::CastStep()
{
    frame += GetAttackRate();
    // The fireball leaves at frame 18, once per cycle; shotFlag blocks a second release.
    if (!shotFlag && frame >= 18.0f)
    {
        // With no target, or one out of range at release, the cycle ends without a shot.
        if ((!targetUnit && !targetBuilding) || !IsTargetInRange())
        {
            ResumeAfterAnimation();
            return;
        }
        Shoot();
    }
    if (frame >= static_cast<float>(ModelFrames(model)))
    {
        // Cleared at the cycle end so the next cycle can shoot again.
        shotFlag = 0;
        ResumeAfterAnimation();
    }
}

// One step of the healing spell; false when the spell ended.
bool CUnitPriest::SpellStep()
{
    // The frame advances even when the command is no longer heal; the step then only animates.
    frame += 0.4f;
    if (command != CMD_HEAL) return true;
    // Progress grows 0.08 per tick, so one point is healed about every 12.5 ticks. Sparkles accrue
    // 0.9 per tick, about nine per ten ticks.
    healProgress += 0.08f;
    sparkleTimer += 0.9f;
    while (sparkleTimer >= 1.0f)
    {
        sparkleTimer -= 1.0f;
        // Without a target the sparkle time is used up and nothing is drawn.
        if (!targetUnit) continue;
        const float spread = static_cast<float>(targetUnit->GetSize()) * 0.7f;
        const float sx = targetUnit->centre[0] + (static_cast<float>(RandomInt(100)) / 100.0f - 0.5f) * spread;
        const float sy = targetUnit->centre[1] + (static_cast<float>(RandomInt(100)) / 100.0f - 0.5f) * spread;
        // Sparkles are hidden unless the local player index is valid and fog is off, or the
        // sparkle's block is explored and visible to that player.
        const int hidden =
            LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount &&
                    (!Config.FogOfWar || Players[LocalPlayerIndex].IsBlockExploredAndVisible(static_cast<int>(sx),
                                                                                             static_cast<int>(sy)))
                ? 0
                : 1;
        // Each sparkle appears 16 plus RandomInt(32) above the ground.
        Particles.AddHeal(hidden, sx, TheMap.GetHeight(sx, sy) + 16.0f + static_cast<float>(RandomInt(32)), sy, 10.0f);
    }
    while (healProgress >= 1.0f)
    {
        healProgress -= 1.0f;
        // Each whole unit of progress heals 1 energy. It re-centres on the target and rechecks
        // range first, and the spell stops once the target reaches 100.
        if (!targetUnit)
        {
            Stop();
            return false;
        }
        const int half = targetUnit->GetSize() / 2;
        commandBlock[0] = targetUnit->blockX + half;
        commandBlock[1] = targetUnit->blockY + half;
        if (!IsTargetInRange())
        {
            Stop();
            return false;
        }
        PlaySoundAt(31, 1, false);
        targetUnit->Heal(1.0f);
        if (targetUnit->energy >= 100.0f)
        {
            Stop();
            return false;
        }
    }
    return true;
}

bool CUnitPriest::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND: StandStep(); break;
        case ANIM_WALK: frame += walkAdvance; break;
        case ANIM_ATTACK: CastStep(); break;
        // The result is not used here: SpellStep has already stopped the priest when it returns
        // false.
        case ANIM_SPELL: SpellStep(); break;
        case ANIM_LOST:
            // ANIM_LOST plays the cast model to its end, then clears shotFlag and stops.
            frame += GetAttackRate();
            if (frame >= static_cast<float>(ModelFrames(model)))
            {
                shotFlag = 0;
                Stop();
            }
            break;
        case ANIM_DIE:
        {
            frame += deathAdvance;
            const int count = ModelFrames(model);
            if (frame >= static_cast<float>(count))
            {
                // Clamped to the last frame before FinishDeath decides the result.
                frame = static_cast<float>(count - 1);
                return FinishDeath();
            }
            break;
        }
        default: return true;
        }
    }
    return true;
}

void CUnitPriest::SaveClassData(CSaveGame* stream)
{
    // LoadClassData reads the same three fields in this order.
    stream->WriteUInt8(shotFlag);
    stream->WriteFloat(healProgress);
    stream->WriteFloat(sparkleTimer);
}

void CUnitPriest::LoadClassData(CSaveGame* stream)
{
    shotFlag = stream->ReadUInt8();
    healProgress = stream->ReadFloat();
    sparkleTimer = stream->ReadFloat();
    // shotFlag must be 0 or 1, and each accumulator must lie in [0, 2). The negated comparisons
    // also reject NaN, because every comparison with NaN is false.
    if (shotFlag > 1 || !(healProgress >= 0.0f && healProgress < 2.0f) || !(sparkleTimer >= 0.0f && sparkleTimer < 2.0f))
        stream->Fail(CSaveGame::StatusReadError);
}
