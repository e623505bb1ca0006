// The light and the heavy cavalry: a long wind-up, one charge at the end of each cycle.
#include "units/C_Unit_Cavalry.h"

#include "engine/GlobalFunc.h"
#include "world/C_SaveGame.h"

namespace
{
// The nine parts a horse adds when torn apart: (angle offset, type).
constexpr int HorseParts[9][2] = {{20, 59},  {120, 55}, {170, 56}, {270, 56}, {270, 56},
                                  {320, 56}, {160, 57}, {380, 54}, {40, 54}};
} // namespace

// Cavalry winds up from frame 17 and turns its model 30 degrees. The horse parts go into
// extraParts, which are thrown with the rider's parts when the unit is torn apart.
CCavalryUnit::CCavalryUnit(int cast, int unitOwner) : CMeleeUnit(cast, unitOwner)
{
    attackStart = 17.0f;
    walkAdvance = 0.5f;
    deathAdvance = 0.8f;
    hitKind = 6;
    facingOffset = 30.0f;
    for (int i = 0; i < 9; i++)
    {
        extraParts[i][0] = HorseParts[i][0];
        extraParts[i][1] = HorseParts[i][1];
    }
}

void CCavalryUnit::AttackStep()
{
    if (direction != shownDirection) return; // still turning
    const int count = ModelFrames(model);
    frame += GetAttackRate();
    // After the first strike, a target unit that is moving and out of range ends the cycle early.
    if (strikeCounter > 0 && targetUnit && targetUnit->moving && !IsTargetInRange())
    {
        ResumeAfterAnimation();
        return;
    }
    if (frame < static_cast<float>(count)) return;
    // The charge lands at the end of the cycle, after the frame drop.
    frame -= static_cast<float>(count);
    // While strikeCounter is 0 the strike needs no range check; later strikes need the target in
    // range.
    if (strikeCounter == 0 || IsTargetInRange()) Strike();
    ResumeAfterAnimation();
}

void CCavalryUnit::StandStep()
{
    frame += 0.4f;
    // While placed, there is a 1 in 1000 chance per step of a horse sound.
    if (placed && RandomInt(1000) == 0) PlaySoundAt(150, 9, false);
}

void CCavalryUnit::DeathStep()
{
    // Each death sound plays once, when the frame reaches its frame; a frame of 0 means no sound.
    for (int i = 0; i < 2; i++)
        if (deathSoundFrame[i] > 0.0f && !deathSound[i] && frame >= deathSoundFrame[i])
        {
            deathSound[i] = 1;
            PlaySoundAt(deathSoundFirst[i], 1, false);
        }
}

CUnitLightCavalry::CUnitLightCavalry(int unitOwner) : CCavalryUnit(UNIT_LIGHTCAVALRY, unitOwner)
{
    modelStand = 34;
    modelWalk = 35;
    modelAttack = 36;
    modelDie = 37;
    modelCorpse = 38;
    model = modelStand;
    hitSounds = FootHitSounds;
    deathSoundFrame[0] = 27.0f;
    deathSoundFirst[0] = 162;
}

void CUnitLightCavalry::SaveClassData(CSaveGame* stream)
{
    // Light cavalry saves only its one death-sound flag; the heavy cavalry saves both.
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(deathSound[0]);
}

void CUnitLightCavalry::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    deathSound[0] = stream->ReadUInt8();
    // A flag byte above 1 fails the load.
    if (deathSound[0] > 1) stream->Fail(CSaveGame::StatusReadError);
}

CUnitHeavyCavalry::CUnitHeavyCavalry(int unitOwner) : CCavalryUnit(UNIT_HEAVYCAVALRY, unitOwner)
{
    modelStand = 39;
    modelWalk = 40;
    modelAttack = 41;
    modelDie = 42;
    modelCorpse = 43;
    model = modelStand;
    hitSounds = KnightHitSounds;
    deathSoundFrame[0] = 23.0f;
    deathSoundFirst[0] = 47;
    deathSoundFrame[1] = 28.0f;
    deathSoundFirst[1] = 162;
}

void CUnitHeavyCavalry::SaveClassData(CSaveGame* stream)
{
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(deathSound[0]);
    stream->WriteUInt8(deathSound[1]);
}

void CUnitHeavyCavalry::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    deathSound[0] = stream->ReadUInt8();
    deathSound[1] = stream->ReadUInt8();
    if (deathSound[0] > 1 || deathSound[1] > 1) stream->Fail(CSaveGame::StatusReadError);
}
