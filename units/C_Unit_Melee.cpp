// The operations the melee classes share: animation steps, strike timing and orders.
#include "units/C_Unit_Melee.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"

// hit kind -> {living first, count}, {dying first, count}
const int FootHitSounds[10][2][2] = {
    {{0, 0}, {0, 0}},     {{64, 2}, {74, 12}}, {{66, 3}, {86, 12}}, {{66, 3}, {86, 12}}, {{69, 2}, {98, 2}},
    {{0, 0}, {112, 6}},   {{71, 2}, {100, 8}}, {{73, 1}, {108, 4}}, {{73, 1}, {108, 4}}, {{69, 2}, {98, 2}},
};

namespace
{
// Body parts of a torn unit: (angle offset, type).
constexpr int BodyParts[9][2] = {{0, 50},   {50, 51},  {100, 54}, {150, 51}, {200, 52},
                                 {220, 54}, {250, 52}, {300, 54}, {350, 53}};
} // namespace

// Melee orders ignore the resource building and always pass 0 as the last argument. The ranged and
// priest versions pass 1 for some commands.
void CMeleeUnit::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0, 0);
}

void CMeleeUnit::PlayHitSound(int kind)
{
    // A class with no hit-sound table is silent, and kinds outside the table's ten rows are
    // ignored.
    if (!hitSounds || kind < 0 || kind > 9) return;
    const int* s = hitSounds[kind][IsAlive() ? 0 : 1];
    if (s[1] > 0) PlaySoundAt(s[0], s[1], false);
}

void CMeleeUnit::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND: model = modelStand; break;
    case ANIM_WALK: model = modelWalk; break;
    case ANIM_ATTACK:
        // An attack that is already running keeps its frame and strike state. Only a fresh attack
        // restarts at attackStart with strikeCounter and the strike flags cleared.
        if (model == modelAttack) break;
        frame = attackStart;
        strikeCounter = 0;
        ClearStrikes();
        model = modelAttack;
        break;
    case ANIM_DIE:
    {
        frame = 0.0f;
        model = modelDie;
        if (!shattered) break;
        // A shattered unit's frame is set to the full frame count. The next ANIM_DIE tick
        // therefore meets the count check at once and finishes the death.
        frame = static_cast<float>(ModelFrames(modelDie));
        TearApart();
        break;
    }
    default: break;
    }
}

void CMeleeUnit::TearApart()
{
    // hidden is 0 when the local player can see the unit and 1 otherwise. The parts spawn 40 above
    // the ground at the centre.
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    const float z = TheMap.GetHeight(centre[0], centre[1]) + 40.0f;
    // Each part's angle is its table offset plus a random RandomInt(360).
    for (const auto& part : BodyParts)
        Particles.AddBodyPart(hidden, centre[0], centre[1], z, static_cast<float>(RandomInt(360) + part[0]),
                              static_cast<float>(RandomInt(5) + 2), part[1]);
    // Slots whose type is 0 are skipped, so a class fills only the extra parts it uses.
    for (const auto& part : extraParts)
        if (part[1])
            Particles.AddBodyPart(hidden, centre[0], centre[1], z, static_cast<float>(RandomInt(360) + part[0]),
                                  static_cast<float>(RandomInt(5) + 2), part[1]);
}

void CMeleeUnit::Strike()
{
    // Counted before the damage, so AttackStep can tell that this attack has struck. A unit target
    // is hit in preference to a building.
    strikeCounter++;
    const int damage = GetAttack(nullptr, nullptr);
    if (targetUnit)
        targetUnit->Hit(this, damage, hitKind, 1);
    else if (targetBuilding)
        targetBuilding->Hit(this, damage, hitKind, 1);
}

void CMeleeUnit::AttackStep()
{
    // Nothing advances while the unit turns, so strikes land only when it faces the target.
    if (direction != shownDirection) return; // still turning
    const int count = ModelFrames(model);
    frame += GetAttackRate();
    // After a first strike, a target that walked out of range ends the cycle at once.
    if (strikeCounter > 0 && targetUnit && targetUnit->moving && !IsTargetInRange())
    {
        ResumeAfterAnimation();
        return;
    }
    if (DueStrike(count) >= 0)
    {
        // strikeCounter is reset only when a fresh attack starts. The first strike of a fresh
        // attack is dealt without a range check; every later one needs range.
        if (!IsTargetInRange() && strikeCounter != 0)
        {
            ResumeAfterAnimation();
            return;
        }
        Strike();
    }
    if (frame >= static_cast<float>(count))
    {
        // The frame wraps by the count: with 20 frames, 20.5 becomes 0.5. The strike flags are
        // cleared for the next cycle.
        frame -= static_cast<float>(count);
        ClearStrikes();
        ResumeAfterAnimation();
    }
}

void CMeleeUnit::StandStep()
{
    frame += 0.4f;
    if (RandomInt(500) == 0) SetDirection(direction + (RandomInt(3) - 1) * 45);
}

bool CMeleeUnit::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND: StandStep(); break;
        case ANIM_WALK: frame += walkAdvance; break;
        case ANIM_ATTACK: AttackStep(); break;
        // ANIM_LOST plays the attack model to its end at the attack rate, then stops the unit.
        case ANIM_LOST:
            frame += GetAttackRate();
            if (frame >= static_cast<float>(ModelFrames(model)))
            {
                ClearStrikes();
                Stop();
            }
            break;
        case ANIM_DIE:
        {
            frame += deathAdvance;
            DeathStep();
            const int count = ModelFrames(model);
            if (frame >= static_cast<float>(count))
            {
                // Clamped to count - 1, the last frame, before FinishDeath decides the result.
                frame = static_cast<float>(count - 1);
                return FinishDeath();
            }
            break;
        }
        // Unknown animations return true at once and skip the remaining steps.
        default: return true;
        }
    }
    return true;
}
