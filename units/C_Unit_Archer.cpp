// The archer: one arrow at frame 9 of each attack cycle.
#include "units/C_Unit_Ranged.h"

CUnitArcher::CUnitArcher(int unitOwner) : CRangedUnit(UNIT_ARCHER, unitOwner)
{
    modelStand = 18;
    modelWalk = 19;
    modelAttack = 20;
    modelDie = 21;
    modelCorpse = 22;
    model = modelStand;
    walkAdvance = 0.5f;
    deathAdvance = 0.6f;
    hitSounds = FootHitSounds;
}
