// The mounted hero: a blow at the end of each attack loop, healing itself, a fall when it dies.
#include "units/C_Unit_Hero.h"

#include "effects/C_Particles.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

namespace
{
// Each row is a hit kind, with a living pair and a dying pair, each pair given as first sound and
// count.
const int HeroCavalryHitSounds[10][2][2] = {
    {{0, 0}, {0, 0}},   {{32, 4}, {43, 4}}, {{36, 4}, {86, 12}}, {{36, 4}, {86, 12}}, {{69, 2}, {98, 2}},
    {{0, 0}, {112, 6}}, {{40, 3}, {100, 8}}, {{73, 1}, {108, 4}}, {{73, 1}, {108, 4}}, {{69, 2}, {98, 2}},
};
// These nine parts are thrown after the nine standard ones when the hero is torn apart, each as
// (angle offset, type).
const int HeroCavalryExtras[9][2] = {{20, 59},  {120, 55}, {170, 56}, {270, 56}, {270, 56},
                                     {320, 56}, {160, 57}, {380, 54}, {40, 54}};
} // namespace

CUnitHeroCavalry::CUnitHeroCavalry(int unitOwner) : CBlowMelee(UNIT_HEROCAVALRY, unitOwner)
{
    modelStand = 82;
    modelWalk = 83;
    modelAttack = 84;
    modelDie = 85;
    modelCorpse = 86;
    model = modelStand;
    attackStart = 17.0f;
    walkAdvance = 0.5f;
    deathAdvance = 0.8f;
    facingOffset = 10.0f;
    hitKind = 1;
    corpseColourMode = 4;
    hitSounds = HeroCavalryHitSounds;
    partExtras = HeroCavalryExtras;
    partExtraCount = 9;
}

bool CUnitHeroCavalry::AnimateFrame(int steps)
{
    // Healing runs every step in every animation, unlike the undead, which heals only while
    // standing.
    starving = 0.0f;
    for (int i = 0; i < steps; i++)
    {
        RegenerateStep(this);
        if (animation == ANIM_STAND)
        {
            // Standing is handled here without the base step. The frame advances 0.4, and a placed
            // hero plays a sound about once in 1000 steps.
            frame += 0.4f;
            if (placed && RandomInt(1000) == 0) PlaySoundAt(150, 9, false);
            continue;
        }
        if (!CMeleeUnit::AnimateFrame(1)) return false;
    }
    return true;
}

void CUnitHeroCavalry::StartAnimation()
{
    // The flags are reset before the base start, so they are clear whether the death plays or the
    // body shatters.
    if (animation == ANIM_DIE) fallSound = thudSound = 0;
    CBlowMelee::StartAnimation();
}

void CUnitHeroCavalry::DeathStep()
{
    // The first sound plays at frame 23 and the second at frame 28, each once per death.
    if (!fallSound && frame >= 23.0f)
    {
        fallSound = 1;
        PlaySoundAt(47, 1, false);
    }
    if (!thudSound && frame >= 28.0f)
    {
        thudSound = 1;
        PlaySoundAt(162, 1, false);
    }
}

void CUnitHeroCavalry::RenderCorpse(float weight, float secondWeight, int alpha)
{
    // This forwards unchanged to the shared corpse drawing.
    CBlowMelee::RenderCorpse(weight, secondWeight, alpha);
}

void CUnitHeroCavalry::PlayHitSound(int kind)
{
    if (kind < 0 || kind > 9) return;
    const bool alive = IsAlive();
    const int* s = HeroCavalryHitSounds[kind][alive ? 0 : 1];
    if (s[1] > 0) PlaySoundAt(s[0], s[1], false);
    // A dying hero whose row has a sound also plays a second sound.
    if (!alive && s[1] > 0) PlaySoundAt(159, 3, false);
}

// Hooves: dust, smoke or water rings where the footprint ahead is free, then the patrol scan.
void CUnitHeroCavalry::onEnterBlock(int x, int y, bool* stop)
{
    const int size = GetSize();
    bool free = true;
    // The size-by-size footprint starting at (x, y) is checked. Off-map blocks are skipped and
    // count as free; a blocked block or another unit stops the check.
    for (int i = 0; i < size && free; i++)
        for (int j = 0; j < size && free; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.blocked || (block.unit && block.unit != this)) free = false;
        }
    if (free)
    {
        const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
        const float ground = TheMap.GetHeight(centre[0], centre[1]);
        // The offset is RandomInt(100) − 50, scaled by 0.01, so a draw of 75 places the particle
        // 0.25 from the centre on that axis.
        auto around = [this](int axis) { return centre[axis] + static_cast<float>(RandomInt(100) - 50) * 0.01f; };
        // Ground below −8 gets four water rings. Map theme 1 gets forty dust puffs, and any other
        // theme gets ten smoke puffs.
        if (ground < -8.0f)
            for (int n = 0; n < 4; n++)
                Particles.AddWaterRing(hidden, around(0), ground, around(1), false);
        else if (TheMap.theme == 1)
            for (int n = 0; n < 40; n++)
                Particles.AddDust(hidden, around(0), ground, around(1), static_cast<float>(RandomInt(5) + 8) / 2.0f,
                                  6.0f);
        else
            for (int n = 0; n < 10; n++)
                Particles.AddSmoke(hidden, around(0), ground, around(1), static_cast<float>(RandomInt(5) + 8), 4.0f);
    }
    // The patrol scan runs whether or not particles were made. It uses the opposite two flags to
    // the foot heroes' scan.
    PatrolScan(x, y, stop, false, true);
}

void CUnitHeroCavalry::SaveClassData(CSaveGame* stream)
{
    // The counter comes first, then the fall and thud flags; load reads them in this order.
    stream->WriteUInt32(strikeCounter);
    stream->WriteUInt8(fallSound);
    stream->WriteUInt8(thudSound);
}

void CUnitHeroCavalry::LoadClassData(CSaveGame* stream)
{
    strikeCounter = stream->ReadUInt32();
    fallSound = stream->ReadUInt8();
    thudSound = stream->ReadUInt8();
    // Either flag above 1 marks the stream as failed.
    if (fallSound > 1 || thudSound > 1) stream->Fail(CSaveGame::StatusReadError);
}
