// The warrior: one strike at the end of each attack cycle.
#include "units/C_Unit_Melee.h"

#include "buildings/C_Building.h"
#include "world/C_SaveGame.h"

CUnitWarrior::CUnitWarrior(int unitOwner) : CMeleeUnit(UNIT_WARRIOR, unitOwner)
{
    modelStand = 13;
    modelWalk = 14;
    modelAttack = 15;
    modelDie = 16;
    modelCorpse = 17;
    model = modelStand;
    attackStart = 10.0f;
    walkAdvance = 0.37f;
    deathAdvance = 0.6f;
    hitSounds = FootHitSounds;
    extraParts[0][0] = 120;
    extraParts[0][1] = 58;
}

int CUnitWarrior::DueStrike(int frameCount)
{
    if (struck || frame < static_cast<float>(frameCount)) return -1;
    struck = true;
    return 0;
}

void CUnitWarrior::SaveClassData(CSaveGame* stream) { stream->WriteUInt32(strikeCounter); }

void CUnitWarrior::LoadClassData(CSaveGame* stream) { strikeCounter = stream->ReadUInt32(); }

// A warrior attacking a building other than a tower turns on a unit or a non-tower building that hits it.
void CUnitWarrior::onAttacked(CUnit* unit, CBuilding* building)
{
    constexpr int TowerCast = 6;
    const bool freed = command == CMD_ATTACK && targetBuilding && targetBuilding->GetBuildingCast() != TowerCast &&
                       (unit || (building && building->GetBuildingCast() != TowerCast));
    ReactToHit(unit, building, freed);
}
