// One step of every live particle: motion, emitters, decay and sight; projectiles are in
// C_Particles_Projectiles.cpp.
#include "effects/C_Particles.h"

#include "effects/C_Particles_Rules.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"

#include <cmath>

using namespace ParticleRules;

void CParticles::Update(int ticks)
{
    // Without a record array there is nothing to step.
    if (!records) return;
    // One pass over activeList per tick. activeCount is read again each time round because spawns
    // and frees made during a step change it.
    for (int t = 0; t < ticks; t++)
    {
        int position = 0;
        while (position < activeCount)
        {
            const int index = static_cast<int>(activeList[position]);
            TParticle& p = records[index];
            bool keep = true;
            // Cases that spawn copy the record into q first and use records[index] afterwards, so
            // no reference into records is relied on after a spawn.
            const uint32_t type = p.type;
            switch (type)
            {
            case PT_TRAIL_SMOKE:
                p.frame += p.rate;
                // The frame is tested before dividing by it, since a caller's rate of 0 leaves it
                // at 0.
                if (p.frame != 0) p.rotation += p.spin * 5.0f / p.frame;
                p.size += 0.15f;
                // Frame stays below 16, so 20-frame stays at least 4. The rise speeds up from 0.25
                // at frame 0 toward about 1.
                p.y += 5.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_IMPACT_SMOKE:
                p.frame += 0.5f;
                p.rotation += p.spin * 5.0f / p.frame;
                p.size += 0.15f;
                p.y += 1.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_SMOKE:
            case PT_DUST:
                p.frame += p.rate * 0.05f;
                if (p.frame != 0) p.rotation += p.spin * 5.0f / p.frame;
                p.size += 0.15f;
                // Smoke always rises; dust rises until frame 6 and then sinks at 2/(20-frame).
                if (type == PT_SMOKE || p.frame < 6.0f)
                    p.y += 1.0f / (20.0f - p.frame);
                else
                    p.y -= 2.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_WATER_RING:
                p.size += p.rate;
                p.frame += 0.05f;
                // The rate reverses only on the way up, so the ring grows once to its scale and
                // then shrinks until it is freed at size 0.
                if (p.rate > 0 && p.size >= p.scale) p.rate = -p.rate;
                keep = !(p.rate <= 0 && p.size <= 0);
                break;
            case PT_WATER_WAVE:
                p.frame += p.rate * 0.05f;
                keep = p.frame < 1.0f;
                break;
            case PT_SHIP_WAVE: keep = UpdateShipWave(index); break;
            case PT_CHIMNEY_SMOKE:
                p.frame += 0.06f;
                p.rotation += p.spin * 8.0f / p.frame;
                p.size += 0.15f;
                p.y += 5.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_BLOOD_SPLASH:
                p.frame += 0.5f;
                p.rotation += p.spin * 3.0f / p.frame;
                p.size += 0.15f;
                p.y -= 3.0f;
                // The splash ends at frame 16 or when it falls below the ground height stored at
                // spawn, whichever comes first.
                if (!(p.frame < 16.0f && p.y >= p.vecA[1]))
                {
                    if (p.tint) AddBloodPool(p.hidden, p.x, p.y, p.z);
                    keep = false;
                }
                break;
            case PT_BLOOD_POOL:
                records[index].frame -= 0.0005f;
                keep = !(records[index].frame < 0);
                break;
            case PT_ARROW:
            case PT_FIRE_ARROW: keep = UpdateArrow(index); break;
            case PT_CATAPULT_STONE:
            case PT_CATAPULT_STONE_FIRE:
            case PT_CATAPULT_STONE_EXPLODING: keep = UpdateCatapultStone(index); break;
            case PT_CANNONBALL: keep = UpdateCannonball(index); break;
            case PT_FLAME_JET: keep = UpdateFlameJet(index); break;
            case PT_EXPLOSION_FIRE: keep = UpdateExplosionFire(index); break;
            case PT_EXPLOSION_SMOKE_BURST_A: keep = UpdateExplosionSmokeBurstA(index); break;
            case PT_EXPLOSION_SMOKE_BURST_B: keep = UpdateExplosionSmokeBurstB(index); break;
            case PT_EXPLOSION_SMOKE_A:
            case PT_EXPLOSION_SMOKE_B:
                p.frame += 0.3f;
                p.size += 0.7f;
                p.rotation += p.rate;
                p.y -= 5.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_SMOKE_EMITTER:
                p.frame += 1.0f;
                if (p.frame >= 8.0f)
                {
                    p.frame = 0;
                    AddChimneySmoke(p.hidden, p.x, p.y, p.z, p.size);
                }
                break;
            case PT_SMASH_STONE:
            case PT_SMASH_WOOD:
            case PT_SMASH_TREE:
                p.rotation += 3.0f;
                p.y -= p.rate;
                p.rate *= 1.1f;
                // A piece lands once it is at or below the stored ground height. It makes a ring
                // and sound on water, or dust or smoke on land, and is freed.
                if (p.y <= p.vecA[1])
                {
                    const TParticle q = p;
                    if (!IsWaterAt(q.x, q.z))
                    {
                        if (TheMap.theme == MAPTHEME_WINTER)
                            AddDust(q.hidden, q.x, q.y, q.z, 5.0f, 2.0f);
                        else
                            AddSmoke(q.hidden, q.x, q.y, q.z, 2.0f, 1.0f);
                    }
                    else
                    {
                        const int ring = AddWaterRing(q.hidden, q.x, q.y, q.z, true);
                        if (ring >= 0) PlaySoundAt(ring, 140, 3, false);
                    }
                    keep = false;
                }
                break;
            case PT_WATER_FLASH:
                p.rotation += 10.0f;
                // The flash grows 0.04 per tick to size 1 and then shrinks. At 0 it jumps to a new
                // spot with a new size of up to 49*0.00667 ≈ 0.33, and it is never freed here.
                if (p.frame > 0)
                {
                    p.size += 0.04f;
                    if (p.size >= 1.0f) p.frame = -1.0f;
                }
                else
                {
                    p.size -= 0.04f;
                    if (p.size <= 0)
                    {
                        p.size = static_cast<float>(RandomInt(50)) * 0.006666667f;
                        p.x = static_cast<float>(RandomInt(100)) * 0.01f;
                        p.z = static_cast<float>(RandomInt(100)) * 0.01f;
                        p.frame = 1.0f;
                    }
                }
                break;
            case PT_CORPSE:
                p.frame += 1.0f;
                keep = p.frame < 3000.0f;
                break;
            case PT_RUIN: keep = UpdateRuin(index); break;
            case PT_ORDER_MARK_UNIT:
            case PT_ORDER_MARK_BUILDING:
                // Size climbs 0.2 per tick and wraps at 1, adding a frame each time. After 4
                // wraps, about 20 ticks, the mark ends.
                p.size += 0.2f;
                if (p.size >= 1.0f)
                {
                    p.size = 0;
                    p.frame += 1.0f;
                }
                keep = p.frame < 4.0f;
                break;
            case PT_ORDER_MARK_GROUND:
                p.frame += 1.0f;
                p.rotation += 5.0f;
                keep = p.frame < static_cast<float>(targetMarkFrames);
                break;
            case PT_DEMON_FLAME:
                // A demon flame follows a live, placed target. Every 50 ticks, at 0.02 per tick,
                // it hits the target with its owner credited. A target that is gone is dropped,
                // and the record then burns as a normal flame.
                if (p.targetUnit)
                {
                    CUnit* unit = p.targetUnit;
                    if (unit->IsAlive() && unit->placed)
                    {
                        p.x = unit->centre[0];
                        p.z = unit->centre[1];
                        p.y = TheMap.GetHeight(p.x, p.z) + p.vecB[1];
                        p.frame += 0.02f;
                        if (p.frame > 1.0f)
                        {
                            p.frame -= 1.0f;
                            unit->Hit(p.ownerUnit, 1, 7, 0);
                        }
                    }
                    else
                        records[index].targetUnit = nullptr;
                }
                [[fallthrough]];
            case PT_FLAME:
            {
                TParticle& f = records[index];
                f.rotation += f.spin * 3.0f;
                f.size -= f.rate * 0.25f;
                f.y += 20.0f / (f.size + 20.0f);
                // The frame is capped near 8; only size decides when the flame ends.
                if (f.frame < 8.0f) f.frame += f.rate * 0.04f;
                keep = f.size > 0;
                break;
            }
            case PT_FIRE_PIT:
                p.frame += 1.0f;
                if (p.frame >= 5.0f)
                {
                    p.frame = 0;
                    const TParticle q = p;
                    // Pit flames start from -0.25 to +0.24 around the pit, each with a tiny trail
                    // smoke.
                    const float fx = q.x + static_cast<float>(RandomInt(50)) * 0.01f - 0.25f;
                    const float fz = q.z + static_cast<float>(RandomInt(50)) * 0.01f - 0.25f;
                    AddFlame(q.hidden, fx, q.y, fz, q.size, 1.0f);
                    AddTrailSmoke(q.hidden, fx, q.y, fz, 0.0001f, false);
                }
                break;
            case PT_FLAME_EMITTER:
                p.frame += 1.0f;
                if (p.frame >= 5.0f)
                {
                    p.frame = 0;
                    const TParticle q = p;
                    // Emitter flames spread only -0.06..+0.0625 around the emitter.
                    const float fx = q.x + static_cast<float>(RandomInt(50)) * 0.0025f - 0.06f;
                    const float fz = q.z + static_cast<float>(RandomInt(50)) * 0.0025f - 0.06f;
                    AddFlame(q.hidden, fx, q.y, fz, q.size, 1.0f);
                }
                break;
            case PT_FIREBALL: keep = UpdateFireBall(index); break;
            case PT_EXPLOSION_MARK:
                p.frame += 0.001f;
                keep = p.frame < 4.0f;
                break;
            case PT_DEMON_FIRE:
                p.frame += 1.0f;
                if (p.frame >= p.rate)
                {
                    p.frame = 0;
                    const TParticle q = p;
                    const float fx = q.x + static_cast<float>(RandomInt(50)) * 0.0025f - 0.06f;
                    const float fz = q.z + static_cast<float>(RandomInt(50)) * 0.0025f - 0.06f;
                    AddDemonFlame(q.hidden, fx, q.y, fz, q.size, 1.0f, q.parameter);
                }
                break;
            case PT_DEMON_FIREBALL: keep = UpdateDemonFireBall(index); break;
            case PT_RAIN_DROP:
            case PT_SNOW_FLAKE:
                p.x += p.vecA[0];
                p.y += p.vecA[1];
                p.z += p.vecA[2];
                if (p.y <= 0)
                {
                    // A drop or flake reaching the ground restarts at height 600 at a new
                    // fractional position, so rain records live until freed elsewhere.
                    p.x = static_cast<float>(RandomInt(100) - 50) * 0.01f + 0.5f;
                    p.y = 600.0f;
                    p.z = static_cast<float>(RandomInt(100) - 50) * 0.01f + 0.5f;
                    if (type == PT_SNOW_FLAKE) p.rotation = static_cast<float>(RandomInt(360));
                }
                break;
            case PT_LASER: keep = UpdateLaser(index); break;
            case PT_FLOATING_NUMBER:
                p.frame += 0.01f;
                keep = p.frame < 1.0f;
                break;
            case PT_BOMBER: keep = UpdateBomber(index); break;
            case PT_IDLE: keep = false; break;
            case PT_BOMBER_BOMB: keep = UpdateBomberBomb(index); break;
            case PT_HEAL:
                p.y += 0.7f;
                p.rotation += p.frame * 0.2f;
                p.size -= 0.8f;
                p.rate += 0.008f;
                keep = p.size > 0;
                break;
            case PT_HEAL_GLOW: keep = UpdateHealGlow(index); break;
            case PT_FOUNTAIN_WATER: keep = UpdateFountainWater(index); break;
            case PT_UNIT_SIGHT:
                p.frame -= 0.01f;
                if (p.frame <= 0)
                {
                    ReleaseUnitSight(index);
                    keep = false;
                }
                break;
            case PT_BUILDING_SIGHT:
                p.frame -= 0.01f;
                if (p.frame <= 0)
                {
                    ReleaseBuildingSight(index);
                    keep = false;
                }
                break;
            case PT_MINIMAP_MARKER:
                // The marker grows while its frame is below 16. Spin counts 0.4 per tick and ends
                // the marker once it passes 31, after 80 ticks.
                if (std::trunc(p.frame) + 0.4f < 16.0f)
                {
                    p.frame += 0.4f;
                    p.size += 1.2f;
                }
                p.spin += 0.4f;
                keep = !(std::trunc(p.spin) > 31.0f);
                break;
            default:
                // While frame is 0 the part is in flight. When UpdateBodyPart returns false, frame
                // becomes 1 and then counts to 1000, so the part lies about 999 ticks.
                if (type >= PT_BODY_PART && type < PT_BODY_PART + BodyPartCount)
                {
                    if (p.frame == 0)
                    {
                        if (!UpdateBodyPart(index) && records[index].frame == 0) records[index].frame = 1.0f;
                    }
                    else
                        p.frame += 1.0f;
                    keep = records[index].frame < 1000.0f;
                }
                break;
            }
            // A hit may have freed records (this one too): free only what is still live.
            if (!IsLive(index)) continue;
            if (!keep)
            {
                FreeParticle(index, false);
                continue; // the last record now stands at this place
            }
            position++;
        }
    }
}

// ---- Emitters and effects -----------------------------------------------------------------------

bool CParticles::UpdateExplosionFire(int index)
{
    // The fire lasts 10 ticks at 0.1 per tick. Size falls by 0.1 per tick but never below 0.1.
    TParticle& p = records[index];
    p.frame += 0.1f;
    if (p.frame >= 1.0f) return false;
    if (p.size > 0.1f)
    {
        p.size -= 0.1f;
        if (p.size < 0.1f) p.size = 0.1f;
    }
    const TParticle q = p;
    float fx = q.x, fz = q.z;
    // Three flames a tick appear at random angles on a ring of radius 2*frame, so the fire spreads
    // outward. The smoke follows the last flame.
    for (int k = 0; k < 3; k++)
    {
        const float a = static_cast<float>(RandomInt(360)) * DegToRad;
        fx = q.x + 2.0f * std::sin(a) * q.frame;
        fz = q.z + 2.0f * std::cos(a) * q.frame;
        AddFlame(q.hidden, fx, q.y, fz, q.size * 20.0f, 3.0f);
    }
    AddTrailSmoke(q.hidden, fx, q.y, fz, 60.0f, true);
    PlaySoundAt(index, 143, 1, false);
    return true;
}

bool CParticles::UpdateExplosionSmokeBurstA(int index)
{
    TParticle& p = records[index];
    // The burst lasts 12 ticks, reaching 1.08 on the twelfth. Each tick adds one smoke, jittered
    // ±0.05, whose height sin(45°·frame)*size*15 rises with frame.
    p.frame += 0.09f;
    const TParticle q = p;
    const float dx = static_cast<float>(RandomInt(50) - 25) * 0.002f;
    const float dz = static_cast<float>(RandomInt(50) - 25) * 0.002f;
    const float dy = std::sin(45.0f * q.frame * DegToRad) * q.size * 15.0f;
    AddExplosionSmoke(q.hidden, q.x + dx, q.y + dy, q.z + dz, 5.0f * q.size);
    return q.frame < 1.0f;
}

bool CParticles::UpdateExplosionSmokeBurstB(int index)
{
    TParticle& p = records[index];
    // This is the same burst as above, using the second explosion smoke type.
    p.frame += 0.09f;
    const TParticle q = p;
    const float dx = static_cast<float>(RandomInt(50) - 25) * 0.002f;
    const float dz = static_cast<float>(RandomInt(50) - 25) * 0.002f;
    const float dy = std::sin(45.0f * q.frame * DegToRad) * q.size * 15.0f;
    AddExplosionSmoke2(q.hidden, q.x + dx, q.y + dy, q.z + dz, 5.0f * q.size);
    return q.frame < 1.0f;
}

bool CParticles::UpdateFlameJet(int index)
{
    TParticle& p = records[index];
    p.frame -= 1.0f;
    const TParticle q = p;
    // The smoke shrinks with the frame count, from 9*size*5 on the first tick down to 0 on the
    // last.
    AddImpactSmoke(q.hidden, q.x, q.y, q.z, q.frame * q.size * 5.0f);
    TParticle& r = records[index];
    for (int i = 0; i < 3; i++)
    {
        // Each tick the velocity is scaled by size/3. Size 3 keeps it, larger sizes speed the jet
        // up, and smaller ones slow it down.
        r.vecB[i] *= r.size / 3.0f;
    }
    r.x += r.vecB[0];
    r.y += r.vecB[1];
    r.z += r.vecB[2];
    return r.frame > 0;
}

bool CParticles::UpdateFountainWater(int index)
{
    TParticle& p = records[index];
    p.frame += 0.05f;
    // Rotation banks 0.7 per tick. Each whole unit above 1 sends one outer spray of radius 0.63,
    // 50 below, with at most 4 per tick.
    p.rotation += 0.7f;
    int sprays = 0;
    while (records[index].rotation > 1.0f && sprays++ < 4)
    {
        records[index].rotation -= 1.0f;
        const TParticle q = records[index];
        const float a = static_cast<float>(RandomInt(360)) * DegToRad;
        AddExplosionSmoke(q.hidden, q.x + std::sin(a) * 0.63f, q.y - 50.0f, q.z + std::cos(a) * 0.63f, 1.0f);
    }
    if (records[index].rotation > 1.0f) records[index].rotation = 0; // a damaged value starts over
    // Size banks 0.1 per tick, giving an inner spray about every ten ticks, at radius 0.55..0.645
    // and 31..50 below. The fountain never ends itself.
    records[index].size += 0.1f;
    sprays = 0;
    while (records[index].size > 1.0f && sprays++ < 4)
    {
        records[index].size -= 1.0f;
        const TParticle q = records[index];
        const float a = static_cast<float>(RandomInt(360)) * DegToRad;
        const float r = 0.55f + static_cast<float>(RandomInt(20)) * 0.005f;
        const float below = 50.0f - static_cast<float>(RandomInt(20));
        AddExplosionSmoke(q.hidden, q.x + std::sin(a) * r, q.y - below, q.z + std::cos(a) * r, 0.5f);
    }
    if (records[index].size > 1.0f) records[index].size = 0;
    return true;
}

bool CParticles::UpdateHealGlow(int index)
{
    TParticle& p = records[index];
    // The glow turns by heading and rises by rate, and both change by scale each tick. Its
    // position is rebuilt on a circle of radius size around vecB.
    p.rotation += p.heading;
    p.heading *= p.scale * 1.01f;
    p.vecB[1] += p.rate;
    p.rate *= p.scale * 1.02f;
    p.y = p.vecB[1];
    p.x = p.vecB[0] + std::sin(p.rotation * DegToRad) * p.size;
    p.z = p.vecB[2] + std::cos(p.rotation * DegToRad) * p.size;
    p.size *= p.scale;
    p.frame -= p.spin;
    // The glow ends off the map or once frame falls to 0 after the per-tick decay.
    return OnMap(p.x, p.z) && p.frame > 0;
}

bool CParticles::UpdateShipWave(int index)
{
    TParticle& p = records[index];
    // Waves last at most 200 ticks at 0.005 per tick, or until they drift off the map.
    p.frame += 0.005f;
    if (p.frame >= 1.0f) return false;
    p.x += p.vecA[0];
    p.y += p.vecA[1];
    p.z += p.vecA[2];
    if (!OnMap(p.x, p.z)) return false;
    for (float& v : p.vecA) v *= 0.99f;
    return true;
}

bool CParticles::UpdateRuin(int index)
{
    TParticle& p = records[index];
    p.frame += 2.0f;
    CBuilding* building = p.targetBuilding;
    // Smoke rises only for the first 50 ticks, at 2 per tick up to 100. The ruin itself lasts
    // until frame 10000, which is 5000 ticks.
    if (p.frame < 100.0f && building)
    {
        const int cast = building->GetBuildingCast();
        if (cast != BuildingCastResource && cast != 12 && cast != 13)
        {
            const int w = building->GetWidth(), h = building->GetHeight();
            // For a 4x5 building, n = 2, and the loop makes n+1 = 3 smokes each tick.
            int n = w * h / 10;
            if (n < 1) n = 1;
            const uint8_t hidden = p.hidden;
            for (int k = 0; k < n + 1; k++)
            {
                const float sx = static_cast<float>(building->x) + static_cast<float>(RandomInt(10 * w)) * 0.1f;
                const float lift = static_cast<float>(RandomInt(20) + 10);
                const float sz = static_cast<float>(building->y) + static_cast<float>(RandomInt(10 * h)) * 0.1f;
                AddSmoke(hidden, sx, TheMap.GetSurfaceHeight(sx, sz) + lift, sz, 80.0f, 3.0f);
            }
        }
    }
    return records[index].frame < 10000.0f;
}

bool CParticles::UpdateBomber(int index)
{
    TParticle& p = records[index];
    p.rotation += 1.0f;
    // Rotation goes 0 to 1 each tick, so this runs every tick. Each tick costs one from the bomb
    // count.
    if (p.rotation >= 1.0f)
    {
        p.frame -= 1.0f;
        p.rotation = 0;
        const CRangeTable* table = Disc(10);
        if (table && table->count > 0)
        {
            // A random entry of the radius-10 disc picks the block. Bombs aimed off the map are
            // skipped but still counted.
            const TRangeEntry& e = table->entries[RandomInt(table->count)];
            const TParticle q = p;
            const int bx = SaturateToInt(q.x) + e.dx, bz = SaturateToInt(q.z) + e.dy;
            if (TheMap.IsOnMap(bx, bz))
            {
                const float fx = static_cast<float>(bx) + static_cast<float>(RandomInt(50)) * 0.02f - 0.5f;
                const float fz = static_cast<float>(bz) + static_cast<float>(RandomInt(50)) * 0.02f - 0.5f;
                AddBomberBomb(q.hidden, fx, TheMap.GetSurfaceHeight(fx, fz) + 500.0f, fz, q.ownerUnit);
            }
        }
    }
    return records[index].frame > 0;
}

bool CParticles::UpdateBomberBomb(int index)
{
    TParticle& p = records[index];
    // The size pulses with height as the bomb falls 6 per tick.
    p.size = 1.0f + 0.5f * std::sin(3.0f * p.y * DegToRad);
    p.y -= 6.0f;
    if (!OnMap(p.x, p.z)) return false;
    const TParticle q = p;
    if (Config.ParticleDetail >= 1) AddFlame(q.hidden, q.x, q.y, q.z, 20.0f, 10.0f);
    if (Config.ParticleDetail == 2) AddTrailSmoke(q.hidden, q.x, q.y, q.z, 20.0f, true);
    const int bx = SaturateToInt(q.x), bz = SaturateToInt(q.z);
    CBuilding* building = TheMap.Block(bx, bz).building;
    // A bomb striking inside a building makes that building's debris, hits the building and ends.
    if (building && building->ContainsPoint(q.x, q.y, q.z))
    {
        int stones = 0, woods = 0;
        building->GetDebrisPair(&stones, &woods);
        AddSmash(q.hidden, q.x, q.y, q.z, stones, woods);
        building->Hit(q.ownerUnit, 200, 4, 0);
        return false;
    }
    // Within 5 of the ground the bomb explodes: a mark and ten dust or smoke puffs on land, or a
    // smoke burst on water. It then hits the unit below and calls AddBomberHit.
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) <= 5.0f)
    {
        if (!IsWaterAt(q.x, q.z))
        {
            AddExplosionMark(q.hidden, q.x, q.y, q.z, 2.0f, 3.0f);
            for (int k = 0; k < 10; k++)
            {
                const float dx = static_cast<float>(RandomInt(21) - 10) * 0.1f;
                const float dz = static_cast<float>(RandomInt(21) - 10) * 0.1f;
                if (TheMap.theme == MAPTHEME_WINTER)
                    AddDust(q.hidden, q.x + dx, q.y, q.z + dz, 30.0f, 2.0f);
                else
                    AddSmoke(q.hidden, q.x + dx, q.y, q.z + dz, 30.0f, 2.0f);
            }
            PlaySoundAt(index, 137, 3, false);
        }
        else
        {
            PlaySoundAt(index, 140, 3, false);
            PlaySoundAt(index, 144, 2, false);
            AddExplosion(q.hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_SMOKE_BURST_A);
        }
        CUnit* unit = UnitAt(q.x, q.z);
        if (unit && unit->IsAlive()) unit->Hit(q.ownerUnit, 200, 4, 0);
        AddBomberHit(q.x, q.y, q.z, q.ownerUnit, 0, 4);
        return false;
    }
    return true;
}

void CParticles::ReleaseUnitSight(int index)
{
    const TParticle& p = records[index];
    const int radius = SaturateToInt(p.size);
    const int size = SaturateToInt(p.rotation);
    // This uses the same radius check and table choice as SightTable, so it subtracts the exact
    // disc that was added.
    if (radius < 1 || radius > RangeDiscCount) return;
    CRangeTable* tables = (size % 2 == 0) ? RangeDiscsWithEdge : RangeDiscs;
    CPlayer* local = LocalPlayerRecord();
    if (!tables || !local) return;
    const int x = SaturateToInt(p.x), z = SaturateToInt(p.z);
    // Adding -1 undoes the +1 given at creation. The shading square matches the one redone then.
    local->AddUnitSight(x, z, &tables[radius - 1], -1);
    TheMap.UpdateShading(x - radius - 1, z - radius - 1, 2 * radius + 2, 2 * radius + 2);
}

void CParticles::ReleaseBuildingSight(int index)
{
    const TParticle& p = records[index];
    CPlayer* local = LocalPlayerRecord();
    const int w = SaturateToInt(p.vecA[0]), h = SaturateToInt(p.vecA[2]);
    // The stored footprint rebuilds the inclusive rectangle from creation. A missing local player
    // or a footprint out of range skips the release.
    if (!local || w < 1 || h < 1 || w > MapMaxSize || h > MapMaxSize) return;
    const int x = SaturateToInt(p.x), z = SaturateToInt(p.z);
    local->AddBuildingSight(x, z, x + w - 1, z + h - 1, -1);
    TheMap.UpdateShading(x - 1, z - 1, w + 2, h + 2);
}
