// The war galley: broadsides of two cannons per 120-step cycle.
#include "units/C_Unit_Ship.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

namespace
{
constexpr float DegToRad = 0.017453292f;
constexpr int GalleySail = 56, GalleySink = 57;
// Seven rows of three values for ShipParts::Wake, used with a factor of 0.002 where the transport
// uses 0.001.
const float GalleyHull[7][3] = {{19.87f, 55.7f, 45},    {-19.87f, 55.7f, -45},   {23.66f, 8.63f, 90},
                                {-23.49f, 8.63f, -90},  {17.41f, -58.15f, 135}, {-17.27f, -58.15f, -135},
                                {0, -80, 180}};
} // namespace

CUnitWarGalley::CUnitWarGalley(int unitOwner) : CClassUnit(UNIT_WARGALLEY, unitOwner) { model = GalleySail; }

void CUnitWarGalley::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // The last argument is 1 only for attack and ground attack orders.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0,
               newCommand == CMD_ATTACK || newCommand == CMD_ATTACKGROUND ? 1 : 0);
}

void CUnitWarGalley::onTargetUnreachable()
{
    // As every ranged attacker: the attack is given up, the unit is not stopped.
    if (command == CMD_ATTACK)
        command = CMD_NONE;
    else if (command == CMD_PATROL || command == CMD_MOVETODEFENSEPOS)
        GiveUpOrWait(true);
    // Other commands are left as they are; the animation is restarted in every case.
    StartAnimation();
}

void CUnitWarGalley::onAttacked(CUnit* unit, CBuilding* building)
{
    constexpr int TowerCast = 6;
    // The galley turns on its attacker only when it is attacking a non-tower building, is not
    // standing ground, and is hit by a unit or a non-tower building.
    const bool freed = command == CMD_ATTACK && targetBuilding && targetBuilding->GetBuildingCast() != TowerCast &&
                       stance != STANCE_STANDGROUND && (unit || (building && building->GetBuildingCast() != TowerCast));
    ReactToHit(unit, building, freed, 1);
}

void CUnitWarGalley::onTargetLost(CUnit* unit, CBuilding* building)
{
    // enabled is cleared when a broadside starts and set when it completes, so a lost target is
    // not acted on in the middle of a broadside.
    if (enabled) RunOut(unit, building);
}

void CUnitWarGalley::onPerformAction()
{
    // A unit or building target that no longer exists ends the order.
    if ((targetType == TARGET_UNIT && !commandUnit) || (targetType == TARGET_BUILDING && !commandBuilding))
    {
        Stop();
        return;
    }
    if (!IsTargetInRange())
    {
        // Patrol and defence moves end once the galley is within 4 whole blocks of the goal, and
        // the defence block is cleared.
        if ((command == CMD_PATROL || command == CMD_MOVETODEFENSEPOS) &&
            DistanceX10(blockX, blockY, commandBlock[0], commandBlock[1]) / 10 < 4)
        {
            defenseBlock[0] = defenseBlock[1] = -1;
            Stop();
            return;
        }
        StartMove();
        return;
    }
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    switch (command)
    {
    case CMD_ATTACK:
    case CMD_ATTACKGROUND:
        if (commandUnit)
            targetUnit = commandUnit;
        else
            targetBuilding = commandBuilding;
        animation = ANIM_ATTACK;
        break;
    case CMD_PATROL:
    {
        // The reached destination is read before SetCommand sends the galley back to the origin,
        // and then becomes the new origin, so the patrol alternates between its two ends. Example:
        // a patrol from A that reaches B is sent to A with B as origin.
        const int reachedX = patrolDestination[0], reachedY = patrolDestination[1];
        SetCommand(nullptr, nullptr, nullptr, patrolOrigin[0], patrolOrigin[1], CMD_PATROL, TARGET_BLOCK, 1, 0);
        patrolOrigin[0] = reachedX;
        patrolOrigin[1] = reachedY;
        break;
    }
    default:
        Stop();
        return;
    }
    // Turns toward the building's middle (its position plus half its size) or the unit's centre
    // before the animation starts.
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, 0.0f);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
    StartAnimation();
}

void CUnitWarGalley::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
    case ANIM_WALK: model = GalleySail; break;
    case ANIM_ATTACK:
        model = GalleySail;
        // Only a new broadside resets the shot flags and clears enabled; an attack restarted
        // mid-cycle keeps its count.
        if (broadside == 0)
        {
            firstShot = secondShot = 0;
            enabled = 0;
        }
        break;
    case ANIM_DIE:
        frame = 0.0f;
        model = GalleySink;
        ShipParts::SinkingRings(this);
        break;
    default: break;
    }
}

bool CUnitWarGalley::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.4f;
            if (placed && RandomInt(500) == 1) PlaySoundAt(21, 3, false);
            ShipParts::Wake(this, wakeCounter, GalleyHull, 0.002f, false);
            break;
        case ANIM_WALK:
            frame += 0.37f;
            ShipParts::Wake(this, wakeCounter, GalleyHull, 0.002f, true);
            break;
        case ANIM_ATTACK:
            ShipParts::Wake(this, wakeCounter, GalleyHull, 0.002f, false);
            BroadsideStep(false);
            break;
        // With a lost target the broadside still runs out, without firing, and then the galley
        // stops.
        case ANIM_LOST: BroadsideStep(true); break;
        case ANIM_DIE:
            frame += 0.5f;
            if (frame >= LastModelFrame(GalleySink))
            {
                frame = LastModelFrame(GalleySink);
                return FinishDeath();
            }
            break;
        default: return true;
        }
    }
    return true;
}

// broadside counts steps only while the galley faces its target. Cannon 0 fires at step 1 and
// cannon 1 once the count passes 29. Past 119 the cycle completes and 120 is subtracted. The flags
// limit each cannon to one shot per cycle.
void CUnitWarGalley::BroadsideStep(bool lost)
{
    if (direction != shownDirection) return; // still turning toward the target
    broadside++;
    frame += GetAttackRate();
    if (!lost)
    {
        if (broadside > 0 && !firstShot)
        {
            firstShot = 1;
            FireCannon(0);
        }
        if (broadside > 29 && !secondShot)
        {
            secondShot = 1;
            FireCannon(1);
        }
    }
    if (broadside <= 119) return;
    enabled = 1;
    firstShot = secondShot = 0;
    broadside -= 120;
    if (lost)
        Stop();
    else
        ResumeAfterAnimation();
}

void CUnitWarGalley::FireCannon(int cannon)
{
    // Nothing fires without a unit or building target, unless the target type is TARGET_BLOCK, nor
    // while the target is out of range.
    if (!targetUnit && !targetBuilding && targetType != TARGET_BLOCK) return;
    if (!IsTargetInRange()) return;
    PlaySoundAt(24, 1, false);
    if (targetUnit && targetBuilding) TheLog.Write("#DEBUG: WarGalley unit/building target at once");
    float aim[2];
    float lift = 5.0f;
    // Units are aimed at their centre with a lift of 40, and the command block becomes their
    // middle block. Buildings use the x and z of their target position. Ground shots keep a lift
    // of 5.
    if (targetUnit)
    {
        aim[0] = targetUnit->centre[0];
        aim[1] = targetUnit->centre[1];
        const int half = targetUnit->GetSize() / 2;
        commandBlock[0] = targetUnit->blockX + half;
        commandBlock[1] = targetUnit->blockY + half;
        lift = 40.0f;
    }
    else if (targetBuilding)
    {
        float at[3];
        targetBuilding->GetTargetPosition(at);
        aim[0] = at[0];
        aim[1] = at[2];
        commandBlock[0] = static_cast<int>(aim[0]);
        commandBlock[1] = static_cast<int>(aim[1]);
    }
    else
    {
        // The ordered ground block: the command block holds where the walk ended.
        aim[0] = static_cast<float>(rangePoint[0]) + 0.5f;
        aim[1] = static_cast<float>(rangePoint[1]) + 0.5f;
    }
    TurnToward(true, aim[0], aim[1], 0.0f);

    const float a = static_cast<float>(direction) * DegToRad;
    // The muzzle sits 1.29 to the side and 0.525 forward for cannon 0, or 0.48 back for cannon 1,
    // rotated by the facing.
    const float side = 1.29f, forward = cannon == 0 ? 0.525f : -0.48f;
    const float mx = centre[0] + side * std::cos(a) + forward * std::sin(a);
    const float my = centre[1] - side * std::sin(a) + forward * std::cos(a);
    constexpr float MuzzleHeight = 17.7f;

    if (targetBuilding)
    {
        // Shots at buildings scatter about twice as far per axis as other shots.
        aim[0] += static_cast<float>(RandomInt(50) - 25) * 0.02f;
        aim[1] += static_cast<float>(RandomInt(50) - 25) * 0.02f;
    }
    else
    {
        aim[0] += static_cast<float>(RandomInt(50) - 25) * 0.01f;
        aim[1] += static_cast<float>(RandomInt(50) - 25) * 0.01f;
        // d is the number of whole blocks beyond 5. Without TC_BALLISTIC it adds a spread of about
        // d tenths of a block. Example: at 12 blocks d is 7, so up to about 0.7 more.
        const int d = DistanceX10(static_cast<int>(centre[0]), static_cast<int>(centre[1]), static_cast<int>(aim[0]),
                                  static_cast<int>(aim[1])) / 10 - 5;
        if (!HasResearched(owner, TC_BALLISTIC) && d > 0)
        {
            aim[0] += static_cast<float>(RandomInt(2 * d) - d) * 0.1f;
            aim[1] += static_cast<float>(RandomInt(2 * d) - d) * 0.1f;
        }
    }
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    Particles.AddCannonball(hidden, this, targetUnit, mx, MuzzleHeight, my, aim[0], lift, aim[1]);
    float dx = aim[0] - mx, dy = aim[1] - my;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length direction is left as zero instead of being divided by zero.
    if (length > 0.0f)
    {
        dx /= length;
        dy /= length;
    }
    Particles.AddFlameJet(hidden, mx, MuzzleHeight, my, dx, 0.0f, dy, 1.0f);
}

void CUnitWarGalley::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(broadside);
    stream->WriteInt32(wakeCounter);
    stream->WriteUInt8(firstShot);
    stream->WriteUInt8(secondShot);
}

void CUnitWarGalley::LoadClassData(CSaveGame* stream)
{
    broadside = stream->ReadInt32();
    wakeCounter = stream->ReadInt32();
    firstShot = stream->ReadUInt8();
    secondShot = stream->ReadUInt8();
    // broadside must lie in 0..119, as BroadsideStep keeps it, and each flag must be 0 or 1.
    // Otherwise the count is reset and the load fails.
    if (broadside < 0 || broadside > 119 || firstShot > 1 || secondShot > 1)
    {
        broadside = 0;
        stream->Fail(CSaveGame::StatusReadError);
    }
}
