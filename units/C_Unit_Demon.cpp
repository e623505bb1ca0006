// The demon: hand flame, fireball cycle, spell casting, death without a body.
#include "units/C_Unit_Demon.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit_Civilian.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <cmath>

namespace
{
// Converts the unit's direction in degrees to radians for sin and cos.
constexpr float DegToRad = 0.017453292f;
constexpr int ModelStand = 101, ModelAttack = 102, ModelSpell = 103;
// The nine entries handed to ThrowBodyParts when the demon dies.
constexpr int DemonParts[9] = {50, 51, 54, 51, 54, 54, 54, 54, 53};

// Places a point relative to the unit centre in the unit's own frame: side runs along the cosine
// axis and forward along the sine axis. For example, direction 0 gives x = centre x + side and y =
// centre y + forward.
void Turned(CUnit* unit, float side, float forward, float* x, float* y)
{
    const float a = static_cast<float>(unit->direction) * DegToRad;
    const float s = std::sin(a), c = std::cos(a);
    *x = unit->centre[0] + side * c + forward * s;
    *y = unit->centre[1] - side * s + forward * c;
}
} // namespace

CUnitDemon::CUnitDemon(int unitOwner) : CClassUnit(UNIT_DEMON, unitOwner)
{
    // These replace the class-table speed and model that the base constructor set.
    speed = 0.18f;
    model = ModelStand;
}

CUnitDemon::~CUnitDemon() = default;

int CUnitDemon::LiveFlame()
{
    // -1 means there is no flame. An index whose particle has died, or now holds another type, is
    // cleared, so the demon never moves or frees a particle it does not own.
    if (flameParticle < 0) return -1;
    if (!Particles.IsLive(flameParticle) || Particles[flameParticle].type != PT_DEMON_FIRE) flameParticle = -1;
    return flameParticle;
}

void CUnitDemon::GetHandPoint(float* point)
{
    // The hand sits at side offset -0.42 and 0.48 forward of the centre.
    Turned(this, -0.42f, 0.48f, &point[0], &point[1]);
    const float w = static_cast<float>(TheMap.width), h = static_cast<float>(TheMap.height);
    // The point is clamped onto the map so the height lookup stays in bounds. For example, x =
    // width + 0.2 becomes width - 0.01.
    if (point[0] < 0.0f) point[0] = 0.0f;
    if (point[1] < 0.0f) point[1] = 0.0f;
    if (point[0] >= w) point[0] = w - 0.01f;
    if (point[1] >= h) point[1] = h - 0.01f;
    // The flame burns 28.17 above the ground under the hand.
    point[2] = TheMap.GetHeight(point[0], point[1]) + 28.17f;
}

void CUnitDemon::onPlacedOnMap()
{
    // A flame that is still live is kept. StartAnimation calls this on every stand or walk start,
    // so without this check flames would pile up.
    if (LiveFlame() >= 0) return;
    float hand[3];
    GetHandPoint(hand);
    // The hidden flag here depends on the owner, not on visibility. Arguments go in x, height, y
    // order, which is why hand[2] comes before hand[1].
    flameParticle = Particles.AddDemonFire(owner == LocalPlayerIndex ? 0 : 1, hand[0], hand[2], hand[1], 9.0f, 2.0f,
                                           17408);
}

void CUnitDemon::onRemovedFromMap() { PutOutFlame(); }

void CUnitDemon::PutOutFlame()
{
    // Only a flame confirmed live is freed, and the index is cleared either way.
    if (LiveFlame() >= 0) Particles.FreeParticle(flameParticle, false);
    flameParticle = -1;
}

void CUnitDemon::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // Attack and cast orders pass 1 as SetCommand's last argument, all others pass 0. The resource
    // building argument is dropped.
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0,
               newCommand == CMD_ATTACK || newCommand == CMD_CASTMAGIC ? 1 : 0);
}

void CUnitDemon::onPerformAction()
{
    // If the unit or building target has gone, the demon stops instead of acting on a null target.
    if ((targetType == TARGET_UNIT && !commandUnit) || (targetType == TARGET_BUILDING && !commandBuilding))
    {
        Stop();
        return;
    }
    if (!IsTargetInRange())
    {
        // Out of range on a patrol or post return within 3 whole blocks of the command block
        // counts as arrival: the post is cleared and the demon stops. Otherwise it walks on.
        if ((command == CMD_PATROL || command == CMD_MOVETODEFENSEPOS) &&
            DistanceX10(blockX, blockY, commandBlock[0], commandBlock[1]) / 10 <= 3)
        {
            defenseBlock[0] = defenseBlock[1] = -1;
            Stop();
            return;
        }
        StartMove();
        return;
    }
    moving = 0;
    // Both targets are cleared so that only the chosen case below sets one.
    targetUnit = nullptr;
    targetBuilding = nullptr;
    switch (command)
    {
    case CMD_ATTACK:
        if (commandUnit)
            targetUnit = commandUnit;
        else
            targetBuilding = commandBuilding;
        animation = ANIM_ATTACK;
        break;
    case CMD_PATROL:
    {
        // The patrol reverses: it heads back to the origin, and the end just reached is saved as
        // the new origin, because SetCommand resets the origin.
        const int reachedX = patrolDestination[0], reachedY = patrolDestination[1];
        SetCommand(nullptr, nullptr, nullptr, patrolOrigin[0], patrolOrigin[1], CMD_PATROL, TARGET_BLOCK, 1, 0);
        patrolOrigin[0] = reachedX;
        patrolOrigin[1] = reachedY;
        break;
    }
    case CMD_GARRISONSHIP:
    {
        // The ship pointer is read before the command is cleared, then the demon boards it.
        CUnit* ship = commandUnit;
        command = CMD_NONE;
        if (ship) EnterBuilding(ship);
        return;
    }
    case CMD_CASTMAGIC:
        // The cast case returns early and skips the facing code below.
        animation = ANIM_SPELL;
        // No unit or building to face: the demon turns to the middle of the ordered block.
        TurnToward(true, static_cast<float>(commandBlock[0]) + 0.5f, static_cast<float>(commandBlock[1]) + 0.5f,
                   0.0f);
        StartAnimation();
        return;
    default:
        Stop();
        return;
    }
    // A building is faced at its footprint centre, x + width/2 and y + height/2.
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, 0.0f);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
    StartAnimation();
}

void CUnitDemon::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
        model = ModelStand;
        // Standing re-enables the demon and relights the hand flame if it is placed on the map.
        enabled = 1;
        if (placed) onPlacedOnMap();
        break;
    case ANIM_WALK:
        model = ModelStand;
        if (placed) onPlacedOnMap();
        break;
    case ANIM_ATTACK:
        // Attack and spell put out the flame and disable the demon until it stands again.
        PutOutFlame();
        frame = 0.0f;
        enabled = 0;
        model = ModelAttack;
        break;
    case ANIM_SPELL:
        PutOutFlame();
        // The cast point is copied at the start of the cast, because Throw rewrites commandBlock
        // and the spell must still land on the ordered block.
        castPoint[0] = commandBlock[0];
        castPoint[1] = commandBlock[1];
        frame = 0.0f;
        enabled = 0;
        model = ModelSpell;
        break;
    case ANIM_DIE:
    {
        // No dying animation: the body bursts at once.
        PutOutFlame();
        // Body parts are thrown only while the demon is on the map.
        if (placed) ThrowBodyParts(this, DemonParts, 9, nullptr, 0, 1, 3);
        FinishDeath(); // the corpse owns the demon from here
        break;
    }
    default: break;
    }
}

bool CUnitDemon::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.4f;
            // About one step in 500, RandomInt(3) returns 0, 1 or 2 and turns the demon by -45, 0
            // or +45 degrees.
            if (RandomInt(500) == 0) SetDirection(direction + RandomInt(3) * 45 - 45);
            break;
        case ANIM_WALK: frame += 0.4f; break;
        case ANIM_ATTACK: AttackStep(); break;
        case ANIM_LOST:
            // ANIM_LOST, set by RunOut when the target is lost, plays out the attack model and
            // then stops the demon.
            frame += GetAttackRate();
            if (frame >= LastModelFrame(model))
            {
                shotFlag = 0;
                Stop();
            }
            break;
        case ANIM_SPELL: SpellStep(); break;
        case ANIM_CORPSE: return false; // left its list when it died
        default: break;
        }
        // After every step a live flame is moved to the new hand point, so it follows turns and
        // walking.
        if (LiveFlame() >= 0)
        {
            float hand[3];
            GetHandPoint(hand);
            Particles.SetParticlePosition(flameParticle, hand[0], hand[2], hand[1]);
        }
    }
    return true;
}

void CUnitDemon::AttackStep()
{
    if (direction != shownDirection) return; // still turning
    frame += GetAttackRate();
    // The fireball leaves once, when the frame reaches 24; at rate 1.0 that is the 24th step.
    // shotFlag blocks a second throw in the same cycle.
    if (!shotFlag && frame >= 24.0f)
    {
        // If there is no target or it is out of range at release, the cycle ends without a throw.
        if ((!targetUnit && !targetBuilding) || !IsTargetInRange())
        {
            ResumeAfterAnimation();
            return;
        }
        Throw();
    }
    // shotFlag is cleared only at the end of the cycle, which allows the next throw.
    if (frame >= LastModelFrame(model))
    {
        shotFlag = 0;
        ResumeAfterAnimation();
    }
}

void CUnitDemon::Throw()
{
    PlaySoundAt(57, 1, false);
    shotFlag = 1;
    // The default aim is the middle of the command block, used when neither target is set.
    float aim[2] = {static_cast<float>(commandBlock[0]) + 0.5f, static_cast<float>(commandBlock[1]) + 0.5f};
    const bool ballistic = HasResearched(owner, TC_BALLISTIC);
    if (targetUnit && targetBuilding) TheLog.Write("#DEBUG: Demon unit/building target at once");
    if (targetUnit)
    {
        // With ballistic research, the aim is the position GetMovePosition reports and no scatter
        // is added. Without it, the aim is the unit's current centre plus scatter.
        if (ballistic)
        {
            targetUnit->GetMovePosition(&aim[0], &aim[1]);
            commandBlock[0] = static_cast<int>(aim[0]);
            commandBlock[1] = static_cast<int>(aim[1]);
        }
        else
        {
            // The command block becomes the middle of the target's footprint; for example, size 3
            // at block (10,4) gives (11,5).
            const int half = targetUnit->GetSize() / 2;
            commandBlock[0] = targetUnit->blockX + half;
            commandBlock[1] = targetUnit->blockY + half;
            aim[0] = targetUnit->centre[0];
            aim[1] = targetUnit->centre[1];
        }
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
    }
    else if (targetBuilding)
    {
        float at[3];
        targetBuilding->GetTargetPosition(at);
        // GetTargetPosition fills x, height, y, so indices 0 and 2 give the ground aim.
        aim[0] = at[0];
        aim[1] = at[2];
        commandBlock[0] = static_cast<int>(aim[0]);
        commandBlock[1] = static_cast<int>(aim[1]);
        TurnToward(true, aim[0], aim[1], 0.0f);
    }
    float lx, ly;
    // The launch point is 0.87 forward of the demon's centre.
    Turned(this, 0.0f, 0.87f, &lx, &ly);
    if (!ballistic)
    {
        // Without ballistic research, the aim is scattered by (RandomInt(200)-100)*0.002, up to
        // about 0.2 blocks on each axis.
        aim[0] += static_cast<float>(RandomInt(200) - 100) * 0.002f;
        aim[1] += static_cast<float>(RandomInt(200) - 100) * 0.002f;
    }
    // The fireball launches 45.8 above the surface and is aimed at height 40 over the aim point.
    Particles.AddDemonFireBall(IsVisibleToLocalPlayer() ? 0 : 1, this, targetUnit, lx,
                               TheMap.GetSurfaceHeight(lx, ly) + 45.8f, ly, aim[0], 40.0f, aim[1], 1.0f, 0.0f);
    // Each fireball counts in the owner's arrows-shot counter.
    if (owner >= 0 && owner < PlayerCount) Players[owner].gameCounters[COUNTER_ARROWS_SHOT]++;
}

void CUnitDemon::SpellStep()
{
    if (direction != shownDirection) return; // still turning to the cast point
    // The frame rises 0.8 per step, so the spell is cast at 100, after 125 steps.
    frame += 0.8f;
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    static const struct
    {
        uint32_t colour;
        float size, rate;
    } Glows[4] = {{0x00FF00, 0.3f, 0.002f}, {0x00FFFF, 0.4f, 0.002f}, {0xFF0000, 0.5f, 0.004f},
                  {0xFFFFFF, 0.6f, 0.006f}};
    // Four glows are added each step, each at a random height of up to 30 above the ground.
    for (const auto& g : Glows)
    {
        const float height = TheMap.GetHeight(centre[0], centre[1]) + static_cast<float>(RandomInt(30));
        Particles.AddHealGlow(hidden, centre[0], height, centre[1], g.size, static_cast<float>(RandomInt(360)),
                              g.rate, 1.03f, g.colour);
    }
    if (frame < 100.0f) return;
    CastSpell();
    animation = ANIM_STAND;
    StartAnimation();
    // After casting, the demon returns to standing (which relights the flame) and then clears its
    // orders.
    Stop();
}

void CUnitDemon::CastSpell()
{
    if (owner < 0 || owner >= PlayerCount) return;
    CPlayer& player = Players[owner];
    // Without spell-cast data the cast does nothing, and the spell research is not reset.
    if (!player.GetSpellCastData()) return;
    // For the local player, a cast point at fog level 0 shows a message, and the research is kept
    // for another try.
    if (owner == LocalPlayerIndex && player.GetFogOfWarLevel(castPoint[0], castPoint[1]) == 0)
    {
        MessageLog.Add(TheLocalizer.GetText("MSG_DEMONCANNOTCAST", true), 0xFF0000);
        return;
    }
    Particles.AddBomber(IsVisibleToLocalPlayer() ? 0 : 1, static_cast<float>(castPoint[0]) + 0.5f, 0.0f,
                        static_cast<float>(castPoint[1]) + 0.5f, this);
    // The spell technology is reset after each cast, so it has to be gained again before the next
    // one.
    player.ResetSpellTechnology();
}

void CUnitDemon::PlayHitSound(int kind)
{
    // A dead demon plays a single sound for hit kinds 1 to 9. Living hits pick a sound by kind,
    // and other kinds are silent.
    if (!IsAlive())
    {
        if (kind >= 1 && kind <= 9) PlaySoundAt(59, 1, false);
        return;
    }
    switch (kind)
    {
    case 1: PlaySoundAt(60, 2, false); break;
    case 2:
    case 3: PlaySoundAt(58, 1, false); break;
    case 7:
    case 8: PlaySoundAt(73, 1, false); break;
    default: break;
    }
}

void CUnitDemon::SaveClassData(CSaveGame* stream)
{
    // The write order must match LoadClassData: one byte, then three 32-bit values.
    stream->WriteUInt8(shotFlag);
    stream->WriteInt32(flameParticle);
    stream->WriteInt32(castPoint[0]);
    stream->WriteInt32(castPoint[1]);
}

void CUnitDemon::LoadClassData(CSaveGame* stream)
{
    shotFlag = stream->ReadUInt8();
    flameParticle = stream->ReadInt32();
    castPoint[0] = stream->ReadInt32();
    castPoint[1] = stream->ReadInt32();
    // The particles load later: the index is only checked for its range here and for its record at use.
    if (shotFlag > 1 || flameParticle < -1 || flameParticle > 65535)
    {
        flameParticle = -1;
        stream->Fail(CSaveGame::StatusReadError);
    }
}
