// The giant (two blows a swing) and the undead (one blow, heals while standing).
#include "units/C_Unit_Giant.h"

#include "buildings/C_Building.h"
#include "units/C_Unit_Civilian.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

namespace
{
// hit kind -> {living first, count}, {dying first, count}
const int GiantHitSounds[10][2][2] = {
    {{0, 0}, {0, 0}},   {{64, 2}, {55, 2}}, {{53, 2}, {55, 2}}, {{53, 2}, {55, 2}}, {{0, 0}, {55, 2}},
    {{0, 0}, {112, 6}}, {{0, 0}, {55, 2}},  {{73, 1}, {55, 2}}, {{73, 1}, {55, 2}}, {{0, 0}, {55, 2}},
};
const int UndeadHitSounds[10][2][2] = {
    {{0, 0}, {0, 0}},  {{60, 2}, {62, 2}},  {{169, 4}, {62, 2}}, {{169, 4}, {62, 2}}, {{69, 2}, {69, 2}},
    {{0, 0}, {62, 2}}, {{71, 2}, {71, 2}},  {{143, 1}, {62, 2}}, {{143, 1}, {62, 2}}, {{69, 2}, {69, 2}},
};
const int GiantExtras[2][2] = {{20, 60}, {280, 61}};
} // namespace

const int StandardParts[9] = {50, 51, 54, 51, 52, 54, 52, 54, 53};

// Energy of exactly 0 is left alone, so a unit at zero never climbs back.
void RegenerateStep(CUnit* unit)
{
    if (unit->energy == 0.0f) return;
    unit->energy += 1.0f / 60.0f;
    // Sixty steps add one point. From 99.99, one step would pass 100, so the value is clamped to
    // exactly 100.
    if (unit->energy > 100.0f) unit->energy = 100.0f;
}

// ---- Shared blow cycle -------------------------------------------------------------------------------

void CBlowMelee::StartAnimation()
{
    // Only a dying, shattered unit skips the base start. Every other case, including an
    // unshattered death, plays the normal animation.
    if (animation != ANIM_DIE || !shattered)
    {
        CMeleeUnit::StartAnimation();
        return;
    }
    model = modelDie;
    // The frame is set to the die model's frame count, so the die animation counts as already
    // played; the body is drawn as thrown parts instead.
    frame = static_cast<float>(ModelFrames(modelDie));
    // The nine standard parts are thrown first, then the partExtraCount entries of partExtras. The
    // undead keeps nullptr and 0, so it throws only the nine.
    ThrowBodyParts(this, StandardParts, 9, partExtras, partExtraCount, 2, 5);
}

void CBlowMelee::RenderCorpse(float weight, float secondWeight, int alpha)
{
    // A shattered body has already been thrown as parts, so nothing lies on the ground to draw.
    if (shattered || !placed) return;
    const float ground = TheMap.GetHeight(centre[0], centre[1]);
    // The undead uses the same model for corpse and die, so only the die frame below is drawn for
    // it.
    if (secondWeight != 0.0f && modelCorpse != modelDie) RenderUnitModel(this, modelCorpse, 0.0f, ground, alpha);
    if (weight != 0.0f) RenderUnitModel(this, modelDie, LastModelFrame(modelDie), ground, alpha, corpseColourMode);
}

void CBlowMelee::Blow()
{
    // AttackStep relies on a nonzero count to know at least one blow has landed. A unit target
    // takes precedence over a building.
    strikeCounter++;
    const int damage = GetAttack(nullptr, nullptr);
    if (targetUnit)
        targetUnit->Hit(this, damage, hitKind, 1);
    else if (targetBuilding)
        targetBuilding->Hit(this, damage, hitKind, 1);
}

void CBlowMelee::AttackStep()
{
    // No frame advance happens while the shown facing lags the wanted one, so no blow can land
    // mid-turn.
    if (direction != shownDirection) return; // still turning
    const int count = ModelFrames(model);
    frame += GetAttackRate();
    // Once a blow has landed, a target that walks out of range ends the attack at once rather than
    // at the loop's end.
    if (strikeCounter > 0 && targetUnit && targetUnit->moving && !IsTargetInRange())
    {
        ResumeAfterAnimation();
        return;
    }
    // DueStrike reports at most one blow per call, so at most one blow lands per step.
    if (DueStrike(count) >= 0)
    {
        // Until the first blow lands, the blow is dealt even when the range check fails. After
        // that, an out-of-range target ends the attack instead.
        if (!IsTargetInRange() && strikeCounter != 0)
        {
            ResumeAfterAnimation();
            return;
        }
        Blow();
    }
    if (frame >= static_cast<float>(count))
    {
        // The frame count is subtracted rather than zeroed to keep the overshoot, for example
        // count 20 and frame 20.3 gives 0.3. ClearStrikes then re-arms the blow flags for the next
        // loop.
        frame -= static_cast<float>(count);
        ClearStrikes();
        ResumeAfterAnimation();
    }
}

// ---- Giant -----------------------------------------------------------------------------------------

CUnitGiant::CUnitGiant(int unitOwner) : CBlowMelee(UNIT_GIANT, unitOwner)
{
    modelStand = 96;
    modelWalk = 97;
    modelAttack = 98;
    modelDie = 99;
    modelCorpse = 100;
    model = modelStand;
    attackStart = 4.0f;
    walkAdvance = 0.28f;
    deathAdvance = 0.45f;
    facingOffset = 30.0f;
    hitKind = 6;
    corpseColourMode = 2;
    hitSounds = GiantHitSounds;
    partExtras = GiantExtras;
    partExtraCount = 2;
}

int CUnitGiant::DueStrike(int)
{
    // There are two blows a loop: index 0 at frame 8 and index 1 at frame 15. Each flag keeps its
    // blow from repeating until ClearStrikes. At rate 1, blow 0 lands on reaching 8, frames 9 to
    // 14 return -1, and blow 1 lands at 15.
    if (!firstBlow && frame >= 8.0f)
    {
        firstBlow = 1;
        return 0;
    }
    if (!secondBlow && frame >= 15.0f)
    {
        secondBlow = 1;
        return 1;
    }
    return -1;
}

void CUnitGiant::DeathStep()
{
    // The flag makes the sound play once, on the first death step at frame 16 or later.
    if (fallSound || frame < 16.0f) return;
    fallSound = 1;
    PlaySoundAt(162, 1, false);
}

void CUnitGiant::SaveClassData(CSaveGame* stream)
{
    // LoadClassData reads the same fields in this order: the counter, then the three one-byte
    // flags.
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(firstBlow);
    stream->WriteUInt8(secondBlow);
    stream->WriteUInt8(fallSound);
}

void CUnitGiant::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    firstBlow = stream->ReadUInt8();
    secondBlow = stream->ReadUInt8();
    fallSound = stream->ReadUInt8();
    // Each flag is only ever 0 or 1, so any larger byte marks the stream as failed.
    if (firstBlow > 1 || secondBlow > 1 || fallSound > 1) stream->Fail(CSaveGame::StatusReadError);
}

// ---- Undead ----------------------------------------------------------------------------------------

CUnitUndead::CUnitUndead(int unitOwner) : CBlowMelee(UNIT_UNDEAD, unitOwner)
{
    modelStand = 104;
    modelWalk = 105;
    modelAttack = 106;
    modelDie = 107;
    modelCorpse = 107;
    model = modelStand;
    attackStart = 4.0f;
    walkAdvance = 0.42f;
    deathAdvance = 0.6f;
    hitSounds = UndeadHitSounds;
}

bool CUnitUndead::AnimateFrame(int steps)
{
    // Each base call below covers one step, so regeneration is applied per step and only while the
    // undead stands. The loop stops at the first step the base reports false.
    starving = 0.0f;
    for (int i = 0; i < steps; i++)
    {
        if (animation == ANIM_STAND) RegenerateStep(this);
        if (!CMeleeUnit::AnimateFrame(1)) return false;
    }
    return true;
}

int CUnitUndead::DueStrike(int)
{
    // There is one blow per loop, at frame 8, re-armed by ClearStrikes.
    if (blow || frame < 8.0f) return -1;
    blow = 1;
    return 0;
}

void CUnitUndead::SaveClassData(CSaveGame* stream)
{
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(blow);
}

void CUnitUndead::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    blow = stream->ReadUInt8();
    // Only 0 or 1 is valid for the blow flag.
    if (blow > 1) stream->Fail(CSaveGame::StatusReadError);
}
