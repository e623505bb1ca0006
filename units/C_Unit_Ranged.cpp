// The shooting cycle the archer and the crossbowman share.
#include "units/C_Unit_Ranged.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

void CRangedUnit::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // Attack orders pass 1 as the last argument and every other order passes 0.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0, newCommand == CMD_ATTACK ? 1 : 0);
}

void CRangedUnit::onAttacked(CUnit* unit, CBuilding* building)
{
    constexpr int TowerCast = 6;
    // Unlike the knight, a hit from a tower does not free the unit from its building target.
    const bool freed = command == CMD_ATTACK && targetBuilding && targetBuilding->GetBuildingCast() != TowerCast &&
                       stance != STANCE_STANDGROUND && (unit || (building && building->GetBuildingCast() != TowerCast));
    ReactToHit(unit, building, freed, 1);
}

void CRangedUnit::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
        model = modelStand;
        enabled = 1;
        break;
    case ANIM_ATTACK:
        // Every cycle starts at frame 0; a new order waits for its end.
        model = modelAttack;
        // With enabled cleared, a new order waits until the cycle ends.
        frame = 0.0f;
        enabled = 0;
        break;
    default: CMeleeUnit::StartAnimation(); break;
    }
}

void CRangedUnit::AttackStep()
{
    // Nothing advances while the unit turns toward the target.
    if (direction != shownDirection) return; // still turning
    frame += GetAttackRate();
    // The shot leaves at the class's shotFrame, once per cycle; with no target or out of range,
    // the cycle ends without a shot.
    if (!shotFlag && frame >= shotFrame)
    {
        if ((!targetUnit && !targetBuilding) || !IsTargetInRange())
        {
            ResumeAfterAnimation();
            return;
        }
        Shoot();
    }
    if (frame >= static_cast<float>(ModelFrames(model)))
    {
        // Cleared at the cycle end so the next cycle can shoot.
        shotFlag = 0;
        ResumeAfterAnimation();
    }
}

void CRangedUnit::Shoot()
{
    PlaySoundAt(8, 4, false);
    shotFlag = 1;
    // The default aim is the middle of commandBlock, used when neither target is set.
    float aim[2] = {static_cast<float>(commandBlock[0]) + 0.5f, static_cast<float>(commandBlock[1]) + 0.5f};
    const bool ballistic = HasResearched(owner, TC_BALLISTIC);
    if (targetUnit && targetBuilding) TheLog.Write(bothTargetsLine);
    if (targetUnit)
    {
        const float half = static_cast<float>(targetUnit->GetSize()) * 0.5f;
        // With ballistics a moving unit is led: the aim is the block its next step enters plus
        // half its size. For a size-1 unit stepping into (10, 4), that is (10.5, 4.5).
        if (ballistic && targetUnit->moving)
        {
            int nx, ny;
            targetUnit->GetNextStepBlock(&nx, &ny);
            aim[0] = static_cast<float>(nx) + half;
            aim[1] = static_cast<float>(ny) + half;
        }
        else
        {
            aim[0] = targetUnit->centre[0];
            aim[1] = targetUnit->centre[1];
        }
    }
    else if (targetBuilding)
    {
        float at[3];
        // GetTargetPosition fills x, height, y; only x and y are used for the aim.
        targetBuilding->GetTargetPosition(at);
        aim[0] = at[0];
        aim[1] = at[2];
    }
    // commandBlock becomes the aimed block, with the coordinates truncated.
    commandBlock[0] = static_cast<int>(aim[0]);
    commandBlock[1] = static_cast<int>(aim[1]);
    TurnToward(true, aim[0], aim[1], 0.0f);

    const float a = static_cast<float>(direction) * 0.017453292f;
    const float fx = std::sin(a), fy = std::cos(a);
    // launchOffset[0] is the sideways offset and [1] the forward one, both rotated with the
    // facing.
    const float lx = centre[0] + launchOffset[0] * fy + launchOffset[1] * fx;
    const float ly = centre[1] - launchOffset[0] * fx + launchOffset[1] * fy;
    float tx = aim[0], ty = aim[1];
    if (!ballistic)
    {
        // Without TC_BALLISTIC each axis is jittered: a RandomInt(200) result of 0 shifts by -0.2
        // and 199 by +0.198.
        tx += static_cast<float>(RandomInt(200) - 100) * 0.002f;
        ty += static_cast<float>(RandomInt(200) - 100) * 0.002f;
    }
    // The launch height is above the surface: the projectile adds the ground under it.
    Particles.AddArrow(IsVisibleToLocalPlayer() ? 0 : 1, this, targetUnit, lx, launchHeight, ly, tx, 40.0f, ty,
                       ProjectileType());
    // The shot is counted only for an owner index inside the player range.
    if (owner >= 0 && owner < PlayerCount) Players[owner].gameCounters[COUNTER_ARROWS_SHOT]++;
}

void CRangedUnit::SaveClassData(CSaveGame* stream) { stream->WriteUInt8(shotFlag); }

void CRangedUnit::LoadClassData(CSaveGame* stream)
{
    shotFlag = stream->ReadUInt8();
    // Only 0 and 1 are valid; any other value fails the load.
    if (shotFlag > 1) stream->Fail(CSaveGame::StatusReadError);
}
