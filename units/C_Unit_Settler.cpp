// The settler: founding a keep, flight, the wagon's animations and drawing.
#include "units/C_Unit_Settler.h"

#include "buildings/C_Build_Keep.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "ui/C_MessageLog.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <cmath>

namespace
{
// KeepCast is what AddBuilding receives and what the placed building is compared with. KeepSize is
// the keep's side in blocks, which KeepOrigin uses to keep the keep inside the map.
constexpr int KeepCast = 11;
constexpr int KeepSize = 4;
// The models that StartAnimation picks for standing, walking and dying.
constexpr int ModelStand = 69, ModelWalk = 70, ModelDie = 71;
} // namespace

CUnitSettler::CUnitSettler(int unitOwner) : CCivilianUnit(UNIT_SETTLER, unitOwner)
{
    ownCommand = CMD_FOUNDKEEP;
    model = ModelStand;
}

// Example on a 64-block-wide map: bx 0 gives x 0, and bx 63 gives 62, which 62 + 4 > 64 pulls back
// to 60.
void CUnitSettler::KeepOrigin(int bx, int by, int* x, int* y)
{
    *x = bx - 1 < 0 ? 0 : bx - 1;
    *y = by - 1 < 0 ? 0 : by - 1;
    if (*x + KeepSize > TheMap.width) *x = TheMap.width - KeepSize;
    if (*y + KeepSize > TheMap.height) *y = TheMap.height - KeepSize;
}

void CUnitSettler::FoundKeep()
{
    // Guards the Players index.
    if (owner < 0 || owner >= PlayerCount) return;
    // Created at (-1, -1), then moved to the origin KeepOrigin computes.
    CBuilding* building = Players[owner].AddBuilding(KeepCast, -1, -1);
    if (!building) return;
    KeepOrigin(blockX, blockY, &building->x, &building->y);
    // CanPlace runs with the settler off the map. On failure the settler is put back.
    SetOnMap(false);
    if (!building->CanPlace(owner, 0, false, false))
    {
        // Never placed nor counted: it goes without touching the owner's counters.
        delete building;
        MessageLog.Add(TheLocalizer.GetText("MSG_SETTLERNOPLACE", true), 0xFFFF00);
        SetOnMap(true);
        return;
    }
    building->PlaceOnMap();
    // The cast is checked before the static_cast to CBuildingKeep.
    if (building->GetBuildingCast() == KeepCast) static_cast<CBuildingKeep*>(building)->AddBuildProgress(0.0f, false);
    MessageLog.Add(TheLocalizer.GetText("MSG_SETTLERBUILT", true), 0xFFFFFF);
    // The sound plays at the keep's middle using integer halves. For example, x 60 and width 4
    // give 62.
    TheVoiceBank.PlayAt(building->x + building->GetWidth() / 2, building->y + building->GetHeight() / 2, 163, 1,
                        false, 100, 0.0f);
    // The settler ends only after the keep is on the map.
    Kill();
}

void CUnitSettler::onPerformAction()
{
    if (command == CMD_RUNAWAY)
    {
        // Fleeing skips ArriveOrWalk.
        RunAway();
        return;
    }
    // ArriveOrWalk runs whether or not a keep was founded.
    if (command == CMD_FOUNDKEEP) FoundKeep();
    ArriveOrWalk();
}

void CUnitSettler::onTargetUnreachable()
{
    if (command == CMD_GARRISONSHIP)
        GiveUpOrWait(false);
    else
        StartAnimation();
}

void CUnitSettler::RiseSmoke(float height, int heightSpread)
{
    // 1 when the local player cannot see the settler, so the particles can be kept hidden.
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    for (int i = 0; i < 20; i++)
    {
        // The random result minus 20, times 0.04. For results 0 to 39 the spread is −0.8 to +0.76
        // blocks.
        const float x = centre[0] + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        const float y = centre[1] + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        // The height goes in the middle argument, between the two map coordinates.
        Particles.AddSmoke(hidden, x, height + static_cast<float>(RandomInt(heightSpread)), y, 5.0f, 1.0f);
    }
}

void CUnitSettler::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND: model = ModelStand; break;
    case ANIM_WALK: model = ModelWalk; break;
    case ANIM_DIE:
        // Dying always restarts from frame 0.
        frame = 0.0f;
        model = ModelDie;
        if (placed) RiseSmoke(20.0f, 20);
        break;
    default: break;
    }
}

// Advances the frame by steps ticks. Walking adds 0.8 per tick and dying 0.6; standing never
// moves.
bool CUnitSettler::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_WALK: frame += 0.8f; break;
        case ANIM_DIE:
        {
            frame += 0.6f;
            // The frame is clamped to the last one. For example, with last frame 30, 29.8 + 0.6 is
            // set to 30, and the remaining steps are skipped.
            if (frame < LastModelFrame(ModelDie)) break;
            frame = LastModelFrame(ModelDie);
            if (placed) RiseSmoke(TheMap.GetHeight(centre[0], centre[1]), 20);
            return FinishDeath(); // the corpse owns the settler from here
        }
        default: break;
        }
    }
    return true;
}

// The wagon follows the ground under its four wheels.
void CUnitSettler::Render()
{
    if (!placed) return;
    // Wheel offsets in blocks from the centre are rotated by shownDirection. The body sits at the
    // average ground height under the four wheels.
    static const float Wheels[4][2] = {{-0.625f, -0.687f}, {0.584f, -0.678f}, {0.584f, 0.716f}, {-0.625f, 0.716f}};
    const float a = static_cast<float>(shownDirection) * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    float sum = 0.0f;
    for (const auto& w : Wheels)
        sum += TheMap.GetHeight(centre[0] + w[0] * c + w[1] * s, centre[1] - w[0] * s + w[1] * c);
    RenderBody(sum * 0.25f, false);
}

void CUnitSettler::RenderCorpse(float weight, float, int alpha)
{
    if (!placed || weight == 0.0f) return;
    // Always the last die frame, at the ground height under the centre.
    RenderUnitModel(this, ModelDie, LastModelFrame(ModelDie), TheMap.GetHeight(centre[0], centre[1]), alpha);
}

void CUnitSettler::PlayHitSound(int kind)
{
    // Kinds 0 to 9 index MachineHitSounds, and a row plays only if its second entry is positive.
    if (kind < 0 || kind > 9) return;
    if (MachineHitSounds[kind][1] > 0) PlaySoundAt(MachineHitSounds[kind][0], MachineHitSounds[kind][1], false);
    // Adds a death sound once the settler is no longer alive.
    if (!IsAlive()) PlaySoundAt(130, 3, false);
}

void CUnitSettler::GetRepairCost(float* wood, float* stone, float* gold)
{
    // Null pointers are skipped, so callers may ask for any subset.
    if (wood) *wood = 0.1f;
    if (stone) *stone = 0.0f;
    if (gold) *gold = 0.0f;
}
