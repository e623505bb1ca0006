// The demolition man: walks up to the target and blows up, also five steps after being killed.
#include "units/C_Unit_Demolishman.h"

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "ui/C_Selection.h"
#include "world/C_Player.h"

// Death reuses stand model 58, because dying is a five-step countdown in AnimateFrame and not a
// played model.
CUnitDemolishman::CUnitDemolishman(int unitOwner) : CMeleeUnit(UNIT_DEMOLISHMAN, unitOwner)
{
    modelStand = 58;
    modelWalk = 59;
    modelAttack = 60;
    modelDie = 58;
    model = modelStand;
    walkAdvance = 0.37f;
    hitSounds = FootHitSounds;
}

void CUnitDemolishman::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND: model = 58; break;
    case ANIM_WALK: model = 59; break;
    case ANIM_ATTACK:
        // A second attack start while already on the attack model keeps the current frame, so the
        // fuse is not reset.
        if (model == 60) break;
        frame = 0.0f;
        model = 60;
        break;
    case ANIM_DIE:
        model = 58;
        frame = 0.0f;
        break;
    default: break;
    }
}

void CUnitDemolishman::Blast()
{
    // Every holder forgets the unit first, as a death would (the attack path never calls Kill).
    if (animation != ANIM_DIE) ForgetEverywhere();
    energy = 0.0f;
    // 1 when the local player cannot see the unit; every effect call below takes it.
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    // The position and ground height are captured before DetachFromMap, and all effects use these
    // copies.
    const float x = centre[0], y = centre[1];
    const float ground = TheMap.GetHeight(x, y);
    DetachFromMap();
    Particles.AddExplosion(hidden, x, ground + 5.0f, y, 4.0f, 18);
    Particles.AddBomberHit(x, ground + 5.0f, y, this, 1, 8);
    Particles.AddExplosionMark(hidden, x, ground, y, 3.0f, 1.0f);
    PlaySoundAt(48, 3, false);

    TearApart();
    // A hundred blood splashes spread around the blast point. If RandomInt(20) gives 0 to 19, each
    // offset runs from -0.4 to 0.36 blocks. Every tenth splash (n = 9, 19, …) passes true as its
    // last argument.
    for (int n = 0; n < 100; n++)
    {
        const float bx = x + static_cast<float>(RandomInt(20) - 10) * 0.04f;
        const float by = y + static_cast<float>(RandomInt(20) - 10) * 0.04f;
        Particles.AddBloodSplash(hidden, bx, TheMap.GetHeight(bx, by) + static_cast<float>(RandomInt(20) - 10), by,
                                 8.0f, n % 10 == 9);
    }

    // The corpse takes the unit; last, as a full pool deletes it at once.
    if (owner == LocalPlayerIndex) Particles.AddUnitSight(this, -1, 2.0f);
    // The unit is dropped from the owner's list only when the owner index is inside the player
    // table and that player has a list.
    if (owner >= 0 && owner < PlayerCount && Players[owner].unitList) Players[owner].RemoveUnit(this);
    Selection.OnUnitRemoved(this);
    animation = ANIM_CORPSE;
    // The frame is set to the model's frame count, which puts the corpse at the model's end.
    frame = static_cast<float>(ModelFrames(model));
    Particles.AddCorpse(hidden, this);
}

bool CUnitDemolishman::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND: StandStep(); break;
        case ANIM_WALK: frame += walkAdvance; break;
        case ANIM_ATTACK:
            // The fuse runs at the attack rate. When it reaches the model's frame count, the unit
            // blasts and returns false straight away, so no more steps run on it.
            frame += GetAttackRate();
            if (frame >= static_cast<float>(ModelFrames(model)))
            {
                energy = 0.0f;
                Blast();
                return false;
            }
            break;
        case ANIM_DIE:
            frame += 1.0f;
            // A killed unit blasts on its fifth step: frame 0 plus 1 per step reaches 5.
            if (frame >= 5.0f)
            {
                Blast();
                return false;
            }
            break;
        // Any other animation (for example the corpse) stops the loop and reports true.
        default: return true;
        }
    }
    return true;
}
