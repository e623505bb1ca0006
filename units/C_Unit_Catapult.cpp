// The catapult's throw, reload, tilt on the ground and wreck.
#include "units/C_Unit_Catapult.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

namespace
{
// The four ground points (sideways, forward) in blocks from the centre.
constexpr float Corners[4][2] = {{-0.625f, -0.687f}, {0.584f, -0.678f}, {0.584f, 0.716f}, {-0.625f, 0.716f}};
constexpr float TipHeight = 41.0f, TipForward = -2.8f;

// hit kind -> first, count
constexpr int CatapultHitSounds[10][2] = {{0, 0},   {118, 3}, {121, 3}, {121, 3}, {124, 3},
                                          {0, 0},   {127, 2}, {129, 1}, {129, 1}, {124, 3}};
} // namespace

// Model 23 is the standing model, the same one StartAnimation sets for ANIM_STAND.
CUnitCatapult::CUnitCatapult(int unitOwner) : CClassUnit(UNIT_CATAPULT, unitOwner) { model = 23; }

void CUnitCatapult::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // Target type -1 keeps the derived target type; the last flag is 1 only for attack and
    // attack-ground orders.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0,
               newCommand == CMD_ATTACK || newCommand == CMD_ATTACKGROUND ? 1 : 0);
}

void CUnitCatapult::onAttacked(CUnit* unit, CBuilding* building)
{
    // The catapult strikes back only while standing, with no attacker already held, and never in
    // the stand-ground stance.
    if (animation != ANIM_STAND || attacker || stance == STANCE_STANDGROUND) return;
    if (unit && unit->IsAlive() && !unit->IsFriendlyTo(owner))
    {
        attacker = unit;
        // The attacker's centre block is the aim: a size 3 unit at block (10, 10) gives (11, 11).
        const int half = unit->GetSize() / 2;
        SetCommand(unit, nullptr, nullptr, unit->blockX + half, unit->blockY + half, CMD_ATTACK, TARGET_UNIT, 1, 1);
    }
    else if (building && building->IsAlive() && !building->IsFriendlyTo(owner))
        SetCommand(nullptr, building, nullptr, building->x + building->GetWidth() / 2,
                   building->y + building->GetHeight() / 2, CMD_ATTACK, TARGET_BUILDING, 1, 1);
    else
        return;
    // Reached only when a counter-attack command was set; the else branch returns before this.
    enabled = 1;
    KeepPost();
}

void CUnitCatapult::PlayHitSound(int kind)
{
    // Kinds outside 0..9 play nothing, and kinds 0 and 5 have a count of 0 in the table.
    if (kind < 0 || kind > 9) return;
    if (CatapultHitSounds[kind][1] > 0) PlaySoundAt(CatapultHitSounds[kind][0], CatapultHitSounds[kind][1], false);
    // A hit that leaves no hit points also plays the wreck sound.
    if (GetHitPoints() <= 0) PlaySoundAt(130, 3, false);
}

void CUnitCatapult::SmokeOut()
{
    // Smoke is added hidden (1) when the local player cannot see the catapult.
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    for (int n = 0; n < 20; n++)
    {
        // RandomInt(40) - 20 gives -20..19, so the puffs land between -0.8 and 0.76 blocks from
        // the centre and 20..39 above the surface.
        const float x = centre[0] + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        const float y = centre[1] + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        Particles.AddSmoke(hidden, x, TheMap.GetHeight(x, y) + 20.0f + static_cast<float>(RandomInt(20)), y, 5.0f,
                           1.0f);
    }
}

void CUnitCatapult::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
        model = 23;
        enabled = 1;
        break;
    case ANIM_WALK: model = 24; break;
    case ANIM_ATTACK:
        PlaySoundAt(12, 3, false);
        // The frame and shotFlag reset here so that each attack cycle throws only once, at frame
        // 3; enabled stays 0 until the stand animation.
        frame = 0.0f;
        enabled = 0;
        model = 25;
        shotFlag = 0;
        break;
    case ANIM_DIE:
        frame = 0.0f;
        model = 26;
        SmokeOut();
        break;
    case ANIM_RELOAD:
        frame = 0.0f;
        model = 27;
        break;
    default: break;
    }
}

void CUnitCatapult::UpdateLaunchOffset()
{
    // Degrees to radians.
    const float a = static_cast<float>(shownDirection) * 0.017453292f;
    const float fx = std::sin(a), fy = std::cos(a);
    // Sideways is (cos, -sin), forward (sin, cos) on the map.
    float h[4];
    float sum = 0.0f;
    for (int i = 0; i < 4; i++)
    {
        // Each corner's (sideways, forward) offset is turned with the facing into map coordinates
        // before its height is read.
        const float px = centre[0] + Corners[i][0] * fy + Corners[i][1] * fx;
        const float py = centre[1] - Corners[i][0] * fx + Corners[i][1] * fy;
        h[i] = TheMap.GetHeight(px, py);
        sum += h[i];
    }
    // groundHeight is the mean height of the four corners.
    groundHeight = sum * 0.25f;
    const float back = (h[0] + h[1]) * 0.5f, front = (h[2] + h[3]) * 0.5f;
    const float left = (h[0] + h[3]) * 0.5f, right = (h[1] + h[2]) * 0.5f;
    // The slope between the back and front edges over their forward span (0.716 + 0.6825 blocks,
    // times 32 to match the height units). A front 16 units higher than the back gives atan2(16,
    // 44.76), about 0.34 rad.
    pitch = std::atan2(front - back, (0.716f + 0.6825f) * 32.0f);
    roll = std::atan2(right - left, (0.584f + 0.625f) * 32.0f);
    // The tip, tilted: pitch leans the arm back or forward, roll to a side.
    const float cp = std::cos(pitch), sp = std::sin(pitch), cr = std::cos(roll), sr = std::sin(roll);
    const float f1 = TipForward * cp - TipHeight * sp;
    const float h1 = TipForward * sp + TipHeight * cp;
    const float s1 = -h1 * sr;
    const float h2 = h1 * cr;
    // Turned with the facing; the forward component is kept with its sign flipped (subtracted from y).
    const float dx = (s1 * fy + f1 * fx) / 32.0f;
    const float dy = (-s1 * fx + f1 * fy) / 32.0f;
    launchOffset[0] = dx;
    // The tip's height is kept relative to the ground under the tip itself, not under the centre.
    launchOffset[1] = h2 + groundHeight - TheMap.GetHeight(centre[0] + dx, centre[1] + dy);
    // Stored negated; Throw subtracts it from y again to get the map position.
    launchOffset[2] = -dy;
}

void CUnitCatapult::Render()
{
    // Nothing is drawn before the catapult is placed.
    if (!placed) return;
    UpdateLaunchOffset();
    RenderBodyWithStep(groundHeight, 0, pitch, roll);
}

void CUnitCatapult::RenderCorpse(float a, float b, int)
{
    // A shattered catapult draws no wreck model here.
    if (shattered || !placed) return;
    UpdateLaunchOffset();
    // The angle is a when it is non-zero, otherwise b.
    RenderCorpseModelsTilted(26, -1, a != 0.0f ? a : b, 0.0f, groundHeight, pitch, roll);
}

void CUnitCatapult::Throw()
{
    // Set before the throw so that AttackStep does not throw a second time in the same cycle.
    shotFlag = 1;
    UpdateLaunchOffset();
    const float lx = centre[0] + launchOffset[0];
    const float ly = centre[1] - launchOffset[2];
    float tx, ty;
    if (targetBuilding)
    {
        float at[3];
        targetBuilding->GetTargetPosition(at);
        tx = at[0];
        ty = at[2];
        // RandomInt(50) - 25 gives -25..24, so a building aim scatters by about ±0.5 block.
        tx += static_cast<float>(RandomInt(50) - 25) * 0.02f;
        ty += static_cast<float>(RandomInt(50) - 25) * 0.02f;
    }
    else
    {
        // The target unit's centre block, or the ordered ground block: the command block may hold
        // where a walk ended or the catapult's own block.
        int aim[2] = {rangePoint[0], rangePoint[1]};
        if (targetUnit)
        {
            const int targetHalf = targetUnit->GetSize() / 2;
            aim[0] = targetUnit->blockX + targetHalf;
            aim[1] = targetUnit->blockY + targetHalf;
        }
        // A unit or ground aim starts at the block centre and scatters by about ±0.25 block.
        tx = static_cast<float>(aim[0]) + 0.5f + static_cast<float>(RandomInt(50) - 25) * 0.01f;
        ty = static_cast<float>(aim[1]) + 0.5f + static_cast<float>(RandomInt(50) - 25) * 0.01f;
        // Without the ballistics research, the scatter grows with distance. A DistanceX10 of 120
        // gives d = 12 - 5 = 7, an extra -0.7..0.6 block on each axis.
        if (!HasResearched(owner, TC_BALLISTIC))
        {
            const int half = GetSize() / 2;
            const int d = DistanceX10(blockX + half, blockY + half, aim[0], aim[1]) / 10 - 5;
            // Within 5 blocks no extra scatter is added, and RandomInt is never called with a zero
            // or negative bound.
            if (d > 0)
            {
                tx += static_cast<float>(RandomInt(2 * d) - d) * 0.1f;
                ty += static_cast<float>(RandomInt(2 * d) - d) * 0.1f;
            }
        }
    }
    // The stone type is 12, 13 or 14 by attack research; the second level is checked first, so it
    // wins.
    int type = 12;
    if (HasResearched(owner, TC_CAT_ATT_2))
        type = 14;
    else if (HasResearched(owner, TC_CAT_ATT_1))
        type = 13;
    // The stone is aimed at height 0 at the target point.
    Particles.AddCatapultStone(IsVisibleToLocalPlayer() ? 0 : 1, this, lx, launchOffset[1], ly, tx, 0.0f, ty, type);
}

void CUnitCatapult::AttackStep()
{
    // The attack frame does not advance until the shown facing has turned to the ordered one.
    if (direction != shownDirection) return; // still turning
    frame += GetAttackRate();
    if (!shotFlag && frame >= 3.0f)
    {
        // If the target is gone (a block target needs no object) or out of range at frame 3, the
        // cycle ends without a throw.
        if ((!targetUnit && !targetBuilding && targetType != TARGET_BLOCK) || !IsTargetInRange())
        {
            ResumeAfterAnimation();
            return;
        }
        Throw();
    }
    // At the end of the attack model the catapult reloads, with the reload sound.
    if (frame >= static_cast<float>(ModelFrames(model)))
    {
        shotFlag = 0;
        animation = ANIM_RELOAD;
        PlaySoundAt(15, 3, false);
        StartAnimation();
    }
}

bool CUnitCatapult::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND: break;
        case ANIM_WALK: frame += 0.88f; break;
        case ANIM_ATTACK: AttackStep(); break;
        case ANIM_RELOAD:
            frame += 0.8f;
            if (frame >= static_cast<float>(ModelFrames(model)))
            {
                enabled = 1;
                animation = ANIM_STAND;
                StartAnimation();
                // The aim follows a unit target only between throws.
                if (bufferState != 1 && targetUnit)
                {
                    const int half = targetUnit->GetSize() / 2;
                    commandBlock[0] = targetUnit->blockX + half;
                    commandBlock[1] = targetUnit->blockY + half;
                }
                ResumeAfterAnimation();
            }
            break;
        case ANIM_DIE:
        {
            frame += 0.6f;
            const int count = ModelFrames(model);
            if (frame >= static_cast<float>(count))
            {
                // The frame stays at the last frame for the wreck; FinishDeath returns false and
                // ends this unit's updates.
                frame = static_cast<float>(count - 1);
                SmokeOut();
                return FinishDeath();
            }
            break;
        }
        // An unknown animation stops the remaining steps and reports the unit as still active.
        default: return true;
        }
    }
    return true;
}

void CUnitCatapult::SaveClassData(CSaveGame* stream)
{
    // The order written here (shotFlag, then the three offsets) is the order LoadClassData reads.
    stream->WriteUInt8(shotFlag);
    for (float v : launchOffset)
        stream->WriteFloat(v);
}

void CUnitCatapult::LoadClassData(CSaveGame* stream)
{
    shotFlag = stream->ReadUInt8();
    for (float& v : launchOffset)
        v = stream->ReadFloat();
    // shotFlag must be 0 or 1.
    if (shotFlag > 1) stream->Fail(CSaveGame::StatusReadError);
    // The negated comparison also rejects NaN, not just offsets of 1000 or more.
    for (float v : launchOffset)
        if (!(std::fabs(v) < 1000.0f)) stream->Fail(CSaveGame::StatusReadError);
}
