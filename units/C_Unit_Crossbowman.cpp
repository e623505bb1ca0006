// The crossbowman: one bolt at frame 1 of each attack cycle, flaming with research.
#include "units/C_Unit_Ranged.h"

#include "engine/GlobalFunc.h"
#include "world/C_Technology.h"

// Model indices 46 to 50 set the stand, walk, attack, die and corpse models, and the unit starts
// on the stand model.
CUnitCrossbowman::CUnitCrossbowman(int unitOwner) : CRangedUnit(UNIT_CROSSBOWMAN, unitOwner)
{
    modelStand = 46;
    modelWalk = 47;
    modelAttack = 48;
    modelDie = 49;
    modelCorpse = 50;
    model = modelStand;
    walkAdvance = 0.5f;
    deathAdvance = 0.6f;
    hitSounds = FootHitSounds;
    shotFrame = 1.0f;
    launchOffset[1] = 1.0f;
    launchHeight = 36.0f;
    bothTargetsLine = "#DEBUG: Crossbowman unit/building target at once";
}

// The owner's research is read on every call, so flame-arrow research changes the projectile kind
// (11 instead of 10) for units already in the field.
int CUnitCrossbowman::ProjectileType() { return HasResearched(owner, TC_FLAMEARROW) ? 11 : 10; }

void CUnitCrossbowman::onTargetUnreachable()
{
    switch (command)
    {
    case CMD_MOVETODEFENSEPOS:
    case CMD_PATROL:
        // A patrol or post return that is still at least 4 whole blocks from the command block
        // waits 500 ms and retries. Nearer than that, the command is left as it is.
        if (DistanceX10(blockX, blockY, commandBlock[0], commandBlock[1]) / 10 >= 4)
        {
            bufferState = 1;
            SetTimeout(500);
        }
        break;
    case CMD_ATTACK:
        // An attack the unit started while idle is dropped without stopping it. An ordered attack
        // stops the unit.
        if (idleFlag)
        {
            command = CMD_NONE;
            break;
        }
        Stop();
        break;
    case CMD_GARRISONSHIP: Stop(); break;
    default: break;
    }
    // Every case falls through to here, so the animation is restarted to match the new state.
    StartAnimation();
}
