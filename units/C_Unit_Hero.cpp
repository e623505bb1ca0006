// The foot heroes: one shot per attack cycle, Tezko's laser and speech bubbles, Brutok's and
// Varlock's guns that hit at once.
#include "units/C_Unit_Hero.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit_Civilian.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

#include <cmath>

namespace
{
// Pi divided by 180, which turns the facing in degrees into radians.
constexpr float DegToRad = 0.017453292f;

// An offset (sideways, forward) in blocks turned by the facing and added to the centre.
void Muzzle(CUnit* unit, float side, float forward, float* x, float* y)
{
    // At facing 0 the point is (centre x + side, centre y + forward). At facing 90 it becomes
    // (centre x + forward, centre y − side).
    const float a = static_cast<float>(unit->direction) * DegToRad;
    const float s = std::sin(a), c = std::cos(a);
    *x = unit->centre[0] + side * c + forward * s;
    *y = unit->centre[1] - side * s + forward * c;
}
} // namespace

CFootHero::CFootHero(int cast, int unitOwner) : CClassUnit(cast, unitOwner)
{
    // The three models follow one another from the class model. There is no die model, because
    // dying has no animation.
    modelStand = cls.model;
    modelWalk = cls.model + 1;
    modelAttack = cls.model + 2;
    model = modelStand;
    // This text is logged when both a unit and a building are targeted at once. Brutok and Varlock
    // replace it.
    bothTargetsLine = "#DEBUG: Tezko unit/building target at once";
}

void CFootHero::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // The final argument is 1 only for attack commands.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0, newCommand == CMD_ATTACK ? 1 : 0);
}

void CFootHero::PlayHitSound(int kind)
{
    // Kinds 0 to 9 index the table's rows, and anything else plays nothing. Column 0 is used while
    // alive and column 1 otherwise; a count of 0 means silence.
    if (kind < 0 || kind > 9) return;
    const int* s = FootHitSounds[kind][IsAlive() ? 0 : 1];
    if (s[1] > 0) PlaySoundAt(s[0], s[1], false);
}

void CFootHero::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
        model = modelStand;
        // Enabled is cleared when an attack starts and set again only when standing resumes.
        enabled = 1;
        break;
    case ANIM_WALK: model = modelWalk; break;
    case ANIM_ATTACK:
        model = modelAttack;
        frame = 0.0f;
        enabled = 0;
        break;
    case ANIM_DIE: frame = 0.0f; break;
    default: break;
    }
}

bool CFootHero::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        // EveryStep runs before the animation work, once per step, whatever the animation.
        EveryStep();
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.4f;
            // About once in 500 steps the hero turns: a draw of 0 gives −45 degrees, 1 keeps the
            // facing and 2 gives +45.
            if (RandomInt(500) == 0) SetDirection(direction + RandomInt(3) * 45 - 45);
            break;
        case ANIM_WALK: frame += walkAdvance; break;
        case ANIM_ATTACK: AttackStep(); break;
        case ANIM_LOST:
            // A lost target plays the current cycle out at attack rate, then clears the shot and
            // stops.
            frame += GetAttackRate();
            if (frame >= static_cast<float>(ModelFrames(model)))
            {
                shotFlag = 0;
                Stop();
            }
            break;
        case ANIM_DIE:
            // No dying animation: the hero is gone at the first step.
            frame = LastModelFrame(model);
            return FinishDeath();
        // Any other animation ends the loop early and reports success.
        default: return true;
        }
    }
    return true;
}

void CFootHero::AttackStep()
{
    if (direction != shownDirection) return; // still turning
    frame += GetAttackRate();
    // Shoot sets shotFlag, so at most one shot fires per cycle. A cycle with no target, or a
    // target out of range at the shot frame, is abandoned without firing.
    if (!shotFlag && AtShotFrame())
    {
        if ((!targetUnit && !targetBuilding) || !IsTargetInRange())
        {
            shotFlag = 0;
            ResumeAfterAnimation();
            return;
        }
        Shoot();
    }
    const float count = static_cast<float>(ModelFrames(model));
    if (frame >= count)
    {
        // With wraps false (Tezko), the frame is left at or past the count when the cycle ends.
        if (wraps) frame -= count;
        shotFlag = 0;
        ResumeAfterAnimation();
    }
}

void CFootHero::Shoot()
{
    PlaySoundAt(cls.cast == UNIT_TEZKO ? 51 : 52, 1, false);
    shotFlag = 1;
    // The aim starts at the centre of the commanded block and is replaced by the target's position
    // when there is one.
    float aim[2] = {static_cast<float>(commandBlock[0]) + 0.5f, static_cast<float>(commandBlock[1]) + 0.5f};
    if (targetUnit && targetBuilding) TheLog.Write(bothTargetsLine);
    if (targetUnit)
        targetUnit->GetMovePosition(&aim[0], &aim[1]);
    else if (targetBuilding)
    {
        float at[3];
        targetBuilding->GetTargetPosition(at);
        aim[0] = at[0];
        // A building's target position is three-dimensional; its x and z serve as the map x and y.
        aim[1] = at[2];
    }
    // The commanded block follows the aim by truncation, so an aim at 12.7 lands in block 12.
    commandBlock[0] = static_cast<int>(aim[0]);
    commandBlock[1] = static_cast<int>(aim[1]);
    // Fire places the muzzle from the facing, so the turn toward the aim is requested first.
    TurnToward(true, aim[0], aim[1], 0.0f);
    Fire(aim);
}

// The gun: a muzzle flame toward the aim point and an instant hit.
void CFootHero::Fire(const float* aim)
{
    float mx, my;
    Muzzle(this, 0.1f, 1.55f, &mx, &my);
    float dx = aim[0] - mx, dy = aim[1] - my;
    const float length = std::sqrt(dx * dx + dy * dy);
    // An aim exactly on the muzzle leaves a zero direction instead of dividing by zero.
    if (length > 0.0f)
    {
        dx /= length;
        dy /= length;
    }
    // The first argument is 0 when the local player can see the hero and 1 otherwise. The flame
    // starts 28 above the surface under the muzzle.
    Particles.AddFlameJet(IsVisibleToLocalPlayer() ? 0 : 1, mx, TheMap.GetSurfaceHeight(mx, my) + 28.0f, my, dx,
                          0.0f, dy, 0.5f);
    // A unit takes the damage with hit kind 2, a building with kind 4. A unit target takes
    // precedence.
    const int damage = GetAttack(nullptr, nullptr);
    if (targetUnit)
        targetUnit->Hit(this, damage, 2, 1);
    else if (targetBuilding)
        targetBuilding->Hit(this, damage, 4, 1);
}

void CFootHero::SaveClassData(CSaveGame* stream) { stream->WriteUInt8(shotFlag); }

void CFootHero::LoadClassData(CSaveGame* stream)
{
    shotFlag = stream->ReadUInt8();
    // shotFlag is only ever 0 or 1.
    if (shotFlag > 1) stream->Fail(CSaveGame::StatusReadError);
}

// ---- Tezko -----------------------------------------------------------------------------------------

CUnitTezko::CUnitTezko(int unitOwner) : CFootHero(UNIT_TEZKO, unitOwner)
{
    // Tezko's attack cycle keeps its frame at the end instead of wrapping.
    wraps = false;
}

void CUnitTezko::Fire(const float* aim)
{
    float mx, my;
    Muzzle(this, -0.22f, 1.43f, &mx, &my);
    // Tezko's Fire makes no Hit call of its own. The laser particle is given the target unit and
    // the aim point, with the aim height fixed at 40.
    Particles.AddLaser(IsVisibleToLocalPlayer() ? 0 : 1, this, targetUnit, mx,
                       TheMap.GetSurfaceHeight(mx, my) + 41.28f, my, aim[0], 40.0f, aim[1]);
}

void CUnitTezko::EveryStep()
{
    // While no gesture runs, a placed Tezko starts one about once in 200 steps and picks a variant
    // for the bubble. A running gesture counts up to 200 and then returns to 0.
    if (gestureCounter == 0)
    {
        if (placed && RandomInt(200) == 0)
        {
            gestureCounter = 1;
            gestureVariant = RandomInt(7);
        }
        return;
    }
    if (++gestureCounter > 200) gestureCounter = 0;
}

int CUnitTezko::BubbleImage() const
{
    if (gestureCounter == 0) return 0;
    if (gestureCounter <= 10) return 18;
    if (gestureCounter <= 20) return 19;
    // Counter 1 to 10 shows image 18 and 11 to 20 shows 19. From 21 to 200 it shows 20 plus the
    // variant, so images 20 to 26.
    return 20 + gestureVariant;
}

void CUnitTezko::Render()
{
    if (!placed) return;
    RenderBody(TheMap.GetHeight(centre[0], centre[1]), true);
    const int image = BubbleImage();
    C3DObject* object = Get3DObject();
    // Nothing is drawn without a bubble, an image table or a 3D object with faces, because the
    // screen rectangle comes from that object.
    if (!image || !Images2D || !object || object->faceCount == 0) return;
    int low[2], high[2];
    object->GetScreenRect(drawnPosition[0], drawnPosition[1], drawnPosition[2], 0, low, high);
    const C2DImage& bubble = Images2D[image];
    if (bubble.width == 0) return; // not loaded
    // The bubble is centred on the object's screen rectangle and drawn 130 less than its low y
    // edge.
    Images2D[image].Render((low[0] + high[0]) / 2 - bubble.width / 2, low[1] - 130);
}

void CUnitTezko::SaveClassData(CSaveGame* stream)
{
    CFootHero::SaveClassData(stream);
    // The base shot flag is written first, then the counter and variant; load reads them in the
    // same order.
    stream->WriteInt32(gestureCounter);
    stream->WriteInt32(gestureVariant);
}

void CUnitTezko::LoadClassData(CSaveGame* stream)
{
    CFootHero::LoadClassData(stream);
    gestureCounter = stream->ReadInt32();
    gestureVariant = stream->ReadInt32();
    // The variant picks one of seven bubble images.
    if (gestureCounter < 0 || gestureCounter > 200 || gestureVariant < 0 || gestureVariant > 6)
    {
        // Bad values are reset to 0 so that no bubble shows, and the stream is marked failed.
        gestureCounter = gestureVariant = 0;
        stream->Fail(CSaveGame::StatusReadError);
    }
}

CUnitBrutok::CUnitBrutok(int unitOwner) : CFootHero(UNIT_BRUTOK, unitOwner)
{
    bothTargetsLine = "#DEBUG: Brutok unit/building target at once";
}

CUnitVarlock::CUnitVarlock(int unitOwner) : CFootHero(UNIT_VARLOCK, unitOwner)
{
    // Varlock walks at 0.37 a step, slower than the default 0.5.
    walkAdvance = 0.37f;
    bothTargetsLine = "#DEBUG: Varlock unit/building target at once";
}
