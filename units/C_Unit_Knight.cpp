// The knight: two strikes per attack cycle, a fall sound while dying.
#include "units/C_Unit_Melee.h"

#include "buildings/C_Building.h"
#include "world/C_SaveGame.h"

// Per hit kind 0..9, {first, count} for living, then for dying, laid out like FootHitSounds.
// CMeleeUnit::PlayHitSound reads it through hitSounds.
const int KnightHitSounds[10][2][2] = {
    {{0, 0}, {0, 0}},   {{32, 4}, {43, 4}}, {{36, 4}, {86, 12}}, {{36, 4}, {86, 12}}, {{69, 2}, {98, 2}},
    {{0, 0}, {112, 6}}, {{40, 3}, {100, 8}}, {{73, 1}, {108, 4}}, {{73, 1}, {108, 4}}, {{69, 2}, {98, 2}},
};

CUnitKnight::CUnitKnight(int unitOwner) : CMeleeUnit(UNIT_KNIGHT, unitOwner)
{
    modelStand = 51;
    modelWalk = 52;
    modelAttack = 53;
    modelDie = 54;
    modelCorpse = 55;
    model = modelStand;
    // Each attack cycle starts at frame 4. The strikes at frames 8 and 17 therefore come 4 and 13
    // frames into the cycle.
    attackStart = 4.0f;
    walkAdvance = 0.33f;
    deathAdvance = 0.4f;
    facingOffset = 30.0f;
    hitSounds = KnightHitSounds;
    // Two extra body parts, as (angle offset, type), that TearApart throws after the nine standard
    // ones.
    extraParts[0][0] = 20;
    extraParts[0][1] = 60;
    extraParts[1][0] = 280;
    extraParts[1][1] = 61;
}

// Returns 0 once when frame reaches 8 and 1 once at 17. If a tick jumps past 17, strike 0 fires on
// that tick and strike 1 on the next. The flags hold until ClearStrikes at the cycle end.
int CUnitKnight::DueStrike(int)
{
    if (!firstStrike && frame >= 8.0f)
    {
        firstStrike = 1;
        return 0;
    }
    if (!secondStrike && frame >= 17.0f)
    {
        secondStrike = 1;
        return 1;
    }
    return -1;
}

void CUnitKnight::DeathStep()
{
    // The fall sound plays once, from death frame 18 onward.
    if (fallSound || frame < 18.0f) return;
    fallSound = 1;
    PlaySoundAt(47, 1, false);
}

void CUnitKnight::SaveClassData(CSaveGame* stream)
{
    // The strike flags are saved so a knight loaded mid-cycle does not repeat a strike.
    // LoadClassData reads the same fields in the same order.
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(firstStrike);
    stream->WriteUInt8(secondStrike);
    stream->WriteUInt8(fallSound);
}

void CUnitKnight::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    firstStrike = stream->ReadUInt8();
    secondStrike = stream->ReadUInt8();
    fallSound = stream->ReadUInt8();
}

// A knight attacking a building other than a tower turns on whatever hits it, unless standing ground.
void CUnitKnight::onAttacked(CUnit* unit, CBuilding* building)
{
    constexpr int TowerCast = 6;
    // freed holds only while attacking a building that is not a tower, not standing ground, and
    // hit by a unit or a building. ReactToHit gets it as its third argument.
    const bool freed = command == CMD_ATTACK && targetBuilding && targetBuilding->GetBuildingCast() != TowerCast &&
                       stance != STANCE_STANDGROUND && (unit || building);
    ReactToHit(unit, building, freed);
}
