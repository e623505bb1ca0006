// One step of every live particle: motion, emitters, projectile flights and their hits, decay.
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <cmath>

namespace
{
constexpr float DegToRad = 0.017453292f;
constexpr int BuildingCastTower = 6;
constexpr int BuildingCastResource = 10;
constexpr int UnitCastTowerArcher = 8;
constexpr int TC_BALLISTIC = 56;
constexpr int TC_CURVESHOT = 57;
constexpr int TC_HIDEOUT = 59;

bool HasTechnology(CUnit* unit, int id)
{
    if (!unit || unit->owner < 0 || unit->owner >= PlayerCount) return false;
    return Players[unit->owner].technologies[id].IsResearched();
}

void AddCounter(CUnit* unit, int counter)
{
    if (unit && unit->owner >= 0 && unit->owner < PlayerCount) Players[unit->owner].gameCounters[counter]++;
}

int AttackOf(CUnit* unit)
{
    return unit ? unit->GetAttack(nullptr, nullptr) : 0;
}

const CRangeTable* Disc(int radius)
{
    if (!RangeDiscs || radius < 1 || radius > RangeDiscCount) return nullptr;
    return &RangeDiscs[radius - 1];
}

bool OnMap(float x, float z)
{
    return x >= 0 && z >= 0 && x < static_cast<float>(TheMap.width) && z < static_cast<float>(TheMap.height);
}

bool IsWaterAt(float x, float z)
{
    const int bx = SaturateToInt(x), bz = SaturateToInt(z);
    return TheMap.IsOnMap(bx, bz) && TheMap.Block(bx, bz).waterLevel > 0;
}

CUnit* UnitAt(float x, float z)
{
    const int bx = SaturateToInt(x), bz = SaturateToInt(z);
    return TheMap.IsOnMap(bx, bz) ? TheMap.Block(bx, bz).unit : nullptr;
}

bool IsBuildingAlive(CBuilding* building)
{
    return static_cast<int>(static_cast<float>(building->GetMaxHitPoints()) * building->health * 0.01f) > 0;
}

// Buildings a splash may hit: any building, of the resources only trees.
bool IsSplashTarget(CBuilding* building)
{
    if (!IsBuildingAlive(building)) return false;
    return building->GetBuildingCast() != BuildingCastResource || building->GetResourceKind() == 2;
}

CPlayer* LocalPlayerRecord()
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return nullptr;
    return &Players[LocalPlayerIndex];
}

int DamageKindOnUnit(uint32_t type)
{
    switch (type)
    {
    case PT_ARROW:
    case PT_FIRE_ARROW: return 2;
    case PT_CATAPULT_STONE:
    case PT_CATAPULT_STONE_FIRE: return 4;
    case PT_CATAPULT_STONE_EXPLODING: return 8;
    case PT_CANNONBALL: return 9;
    case PT_LASER: return 3;
    default: return 7; // fireballs
    }
}
} // namespace

void CParticles::Update(int ticks)
{
    if (!records) return;
    for (int t = 0; t < ticks; t++)
    {
        int position = 0;
        while (position < activeCount)
        {
            const int index = static_cast<int>(activeList[position]);
            TParticle& p = records[index];
            bool keep = true;
            const uint32_t type = p.type;
            switch (type)
            {
            case PT_TRAIL_SMOKE:
                p.frame += p.rate;
                if (p.frame != 0) p.rotation += p.spin * 5.0f / p.frame;
                p.size += 0.15f;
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
                if (type == PT_SMOKE || p.frame < 6.0f)
                    p.y += 1.0f / (20.0f - p.frame);
                else
                    p.y -= 2.0f / (20.0f - p.frame);
                keep = p.frame < 16.0f;
                break;
            case PT_WATER_RING:
                p.size += p.rate;
                p.frame += 0.05f;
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
                if (std::trunc(p.frame) + 0.4f < 16.0f)
                {
                    p.frame += 0.4f;
                    p.size += 1.2f;
                }
                p.spin += 0.4f;
                keep = !(std::trunc(p.spin) > 31.0f);
                break;
            default:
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
    AddImpactSmoke(q.hidden, q.x, q.y, q.z, q.frame * q.size * 5.0f);
    TParticle& r = records[index];
    for (int i = 0; i < 3; i++)
    {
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
    p.rotation += p.heading;
    p.heading *= p.scale * 1.01f;
    p.vecB[1] += p.rate;
    p.rate *= p.scale * 1.02f;
    p.y = p.vecB[1];
    p.x = p.vecB[0] + std::sin(p.rotation * DegToRad) * p.size;
    p.z = p.vecB[2] + std::cos(p.rotation * DegToRad) * p.size;
    p.size *= p.scale;
    p.frame -= p.spin;
    return OnMap(p.x, p.z) && p.frame > 0;
}

bool CParticles::UpdateShipWave(int index)
{
    TParticle& p = records[index];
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
    if (p.frame < 100.0f && building)
    {
        const int cast = building->GetBuildingCast();
        if (cast != BuildingCastResource && cast != 12 && cast != 13)
        {
            const int w = building->GetWidth(), h = building->GetHeight();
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
    if (p.rotation >= 1.0f)
    {
        p.frame -= 1.0f;
        p.rotation = 0;
        const CRangeTable* table = Disc(10);
        if (table && table->count > 0)
        {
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
    p.size = 1.0f + 0.5f * std::sin(3.0f * p.y * DegToRad);
    p.y -= 6.0f;
    if (!OnMap(p.x, p.z)) return false;
    const TParticle q = p;
    if (Config.ParticleDetail >= 1) AddFlame(q.hidden, q.x, q.y, q.z, 20.0f, 10.0f);
    if (Config.ParticleDetail == 2) AddTrailSmoke(q.hidden, q.x, q.y, q.z, 20.0f, true);
    const int bx = SaturateToInt(q.x), bz = SaturateToInt(q.z);
    CBuilding* building = TheMap.Block(bx, bz).building;
    if (building && building->ContainsPoint(q.x, q.y, q.z))
    {
        int stones = 0, woods = 0;
        building->GetDebrisPair(&stones, &woods);
        AddSmash(q.hidden, q.x, q.y, q.z, stones, woods);
        building->Hit(q.ownerUnit, 200, 4, 0);
        return false;
    }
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
    if (radius < 1 || radius > RangeDiscCount) return;
    CRangeTable* tables = (size % 2 == 0) ? RangeDiscsWithEdge : RangeDiscs;
    CPlayer* local = LocalPlayerRecord();
    if (!tables || !local) return;
    const int x = SaturateToInt(p.x), z = SaturateToInt(p.z);
    local->AddUnitSight(x, z, &tables[radius - 1], -1);
    TheMap.UpdateShading(x - radius - 1, z - radius - 1, 2 * radius + 2, 2 * radius + 2);
}

void CParticles::ReleaseBuildingSight(int index)
{
    const TParticle& p = records[index];
    CPlayer* local = LocalPlayerRecord();
    const int w = SaturateToInt(p.vecA[0]), h = SaturateToInt(p.vecA[2]);
    if (!local || w < 1 || h < 1 || w > MapMaxSize || h > MapMaxSize) return;
    const int x = SaturateToInt(p.x), z = SaturateToInt(p.z);
    local->AddBuildingSight(x, z, x + w - 1, z + h - 1, -1);
    TheMap.UpdateShading(x - 1, z - 1, w + 2, h + 2);
}

// ---- Splash -------------------------------------------------------------------------------------

void CParticles::AreaHit(float x, float y, float z, int radius, CUnit* attacker)
{
    (void)y;
    const CRangeTable* table = Disc(radius);
    if (!table) return;
    const int attack = AttackOf(attacker);
    const int cx = SaturateToInt(x), cz = SaturateToInt(z);
    for (int e = 1; e < table->count; e++)
    {
        const TRangeEntry& entry = table->entries[e];
        const int bx = cx + entry.dx, bz = cz + entry.dy;
        if (!TheMap.IsOnMap(bx, bz)) continue;
        const int damage = attack / (entry.distance / 10 + 1);
        if (damage <= 0) continue;
        TMapBlock& block = TheMap.Block(bx, bz);
        if (CUnit* unit = block.unit; unit && unit->IsAlive())
        {
            const int size = unit->GetSize();
            const int share = size > 0 ? damage / (size * size) : damage;
            unit->Hit(attacker, share > 1 ? share : 1, 8, 1);
        }
        if (CBuilding* building = TheMap.Block(bx, bz).building; building && IsSplashTarget(building))
        {
            const int area = building->GetWidth() * building->GetHeight();
            const int share = area > 0 ? damage / area : damage;
            building->Hit(attacker, share > 1 ? share : 1, 8, 1);
        }
    }
}

void CParticles::AddBomberHit(float x, float y, float z, CUnit* attacker, int flag, int kind)
{
    (void)y;
    if (!attacker) return;
    const CRangeTable* table = Disc(2);
    if (!table) return;
    const int attack = AttackOf(attacker);
    const int cx = SaturateToInt(x), cz = SaturateToInt(z);
    constexpr int MaxHit = 64;
    const void* hit[MaxHit];
    int hitCount = 0;
    bool logged = false;
    auto alreadyHit = [&](const void* object) {
        for (int i = 0; i < hitCount; i++)
            if (hit[i] == object) return true;
        return false;
    };
    for (int e = 1; e < table->count; e++)
    {
        const TRangeEntry& entry = table->entries[e];
        const int bx = cx + entry.dx, bz = cz + entry.dy;
        if (!TheMap.IsOnMap(bx, bz)) continue;
        int distance = entry.distance / 10;
        if (distance < 1) distance = 1;
        if (distance >= 3) continue;
        int damage = attack / distance;
        if (damage < 1) damage = 1;
        const TMapBlock& block = TheMap.Block(bx, bz);
        const void* objects[2] = {block.unit, block.building};
        for (int k = 0; k < 2; k++)
        {
            const void* object = objects[k];
            if (!object || alreadyHit(object)) continue;
            if (hitCount >= MaxHit)
            {
                if (!logged) TheLog.Write("#DEBUG: CParticles::AddBomberHit -> THIT list out of range");
                logged = true;
                continue;
            }
            hit[hitCount++] = object;
            if (k == 0)
            {
                if (block.unit->IsAlive()) block.unit->Hit(attacker, damage, kind, flag);
            }
            else if (IsSplashTarget(block.building))
                block.building->Hit(attacker, damage, kind, flag);
        }
    }
}

// ---- Line walk ----------------------------------------------------------------------------------

CBuilding* CParticles::CheckBuildingCollisionInLine(float fx, float fy, float fz, float tx, float ty, float tz,
                                                    float* hit)
{
    const int w = TheMap.width, h = TheMap.height;
    if (w <= 0 || h <= 0) return nullptr;
    int sx = SaturateToInt(fx), sz = SaturateToInt(fz);
    int ex = SaturateToInt(tx), ez = SaturateToInt(tz);
    if (ex < 0) ex = 0;
    if (ez < 0) ez = 0;
    if (ex >= w) ex = w - 1;
    if (ez >= h) ez = h - 1;
    if (sx < 0)
    {
        TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() -> Start.x out of map");
        sx = 0;
    }
    if (sz < 0)
    {
        TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() -> Start.y out of map");
        sz = 0;
    }
    if (sx >= w) sx = w - 1;
    if (sz >= h) sz = h - 1;
    const float from[3] = {fx, fy, fz}, to[3] = {tx, ty, tz};
    float scratch[3];
    float* out = hit ? hit : scratch;
    if (sx == ex && sz == ez)
    {
        CBuilding* building = TheMap.Block(sx, sz).building;
        return (building && building->IntersectSegment(from, to, out)) ? building : nullptr;
    }
    const int dx = ex - sx, dz = ez - sz;
    const bool alongX = std::abs(dx) >= std::abs(dz);
    const int steps = alongX ? std::abs(dx) : std::abs(dz);
    for (int k = 0; k <= steps; k++)
    {
        int bx, bz;
        if (alongX)
        {
            bx = sx + (dx > 0 ? k : -k);
            bz = static_cast<int>(static_cast<float>(sz) + static_cast<float>(dz) * static_cast<float>(k) /
                                                               static_cast<float>(steps));
        }
        else
        {
            bz = sz + (dz > 0 ? k : -k);
            bx = static_cast<int>(static_cast<float>(sx) + static_cast<float>(dx) * static_cast<float>(k) /
                                                               static_cast<float>(steps));
        }
        if (bx < 0 || bx >= w || bz < 0 || bz >= h)
        {
            if (bx < 0) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() xx < 0");
            if (bx >= w) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() xx > mapsize.x");
            if (bz < 0) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() yy < 0");
            if (bz >= h) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() yy > mapsize.y");
            continue;
        }
        CBuilding* building = TheMap.Block(bx, bz).building;
        if (building) return building->IntersectSegment(from, to, out) ? building : nullptr;
    }
    return nullptr;
}

// ---- Projectiles --------------------------------------------------------------------------------

// Steps 1 and 2 of every flight: the time advances and the record moves along its arc.
bool CParticles::FlyProjectile(int index, float speed, float heightFactor)
{
    TParticle& p = records[index];
    p.rate += 0.008f;
    float out[3];
    GlobalFunc::BallisticPosition(p.vecB[0], p.vecB[1], p.vecB[2], p.vecA[0], p.vecA[1], p.vecA[2], speed, p.rate,
                                  p.scale, p.heading, heightFactor, out);
    p.x = out[0];
    p.y = out[1];
    p.z = out[2];
    return true;
}

namespace
{
// The direct-hit test of step 3: out damage (by the distance rule) and whether it hits.
bool DirectHit(const TParticle& p, bool fullAttackOnly, int* damage)
{
    CUnit* target = p.targetUnit;
    CUnit* shooter = p.ownerUnit;
    if (!target || !target->IsAlive()) return false;
    const float size = static_cast<float>(target->GetSize());
    const float fdx = p.x - p.vecB[0], fdz = p.z - p.vecB[2];
    const float adx = p.vecA[0] - p.vecB[0], adz = p.vecA[2] - p.vecB[2];
    const float flown = std::sqrt(fdx * fdx + fdz * fdz) * 10.0f;
    const float aimed = std::sqrt(adx * adx + adz * adz) * 10.0f;
    if (!(flown + 5.0f * size > aimed)) return false;
    const float threshold = size / 3.0f;
    float distance =
        GlobalFunc::DistanceToLine(p.vecB[0], p.vecB[2], p.x, p.z, target->centre[0], target->centre[1]);
    const int attack = AttackOf(shooter);
    if (fullAttackOnly)
    {
        if (distance > threshold) return false;
        *damage = attack;
        return true;
    }
    if (distance > threshold)
    {
        if (!HasTechnology(shooter, TC_BALLISTIC)) return false;
        distance = threshold;
    }
    *damage = static_cast<int>(static_cast<float>(attack) * (1.0f - 0.5f * distance / threshold));
    return true;
}

// An arrow passes through this building.
bool ArrowPasses(CUnit* shooter, CBuilding* building)
{
    if (!shooter) return false;
    if (building->GetBuildingCast() == BuildingCastTower && building->owner == shooter->owner &&
        TheMap.IsOnMap(shooter->blockX, shooter->blockY) &&
        TheMap.Block(shooter->blockX, shooter->blockY).building == building)
        return true;
    const bool hideout = shooter->GetUnitCast() == UnitCastTowerArcher || HasTechnology(shooter, TC_HIDEOUT);
    return hideout && (building->owner == -1 || building->owner == shooter->owner);
}
} // namespace

bool CParticles::UpdateArrow(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    if (p.rotation < 0) // stuck in the ground
    {
        p.frame -= 0.001f;
        return p.frame > 0;
    }
    if (p.rotation == 0) // dropping after a harmless building hit
    {
        p.y -= 5.0f;
        const float ground = TheMap.GetSurfaceHeight(p.x, p.z);
        if (p.y > ground + 0.5f) return true;
        p.y = ground + 0.5f;
        p.rotation = -1.0f;
        p.frame = 1.0f;
        return Config.ParticleDetail != 0;
    }
    const float prev[3] = {p.x, p.y, p.z};
    const bool curve = shooter->GetUnitCast() != UnitCastTowerArcher && HasTechnology(shooter, TC_CURVESHOT);
    const float heightFactor = curve ? 2000.0f : 300.0f;
    FlyProjectile(index, 80.0f, heightFactor);
    int damage = 0;
    if (DirectHit(p, false, &damage))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_UNIT);
        p.targetUnit->Hit(shooter, damage, 2, 1);
        return false;
    }
    if (!OnMap(p.x, p.z)) return false;
    float hitPoint[3];
    CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], p.x, p.y, p.z, hitPoint);
    if (building && !ArrowPasses(shooter, building))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_BUILDING);
        const bool changed = building->Hit(shooter, AttackOf(shooter), p.type == PT_FIRE_ARROW ? 3 : 2, 1);
        if (changed || !IsLive(index)) return false;
        records[index].rotation = 0;
        return true;
    }
    if (p.type == PT_FIRE_ARROW)
    {
        const TParticle q = p;
        AddFlame(q.hidden, q.x, q.y, q.z, 10.0f, 10.0f);
        if (Config.ParticleDetail >= 1) AddTrailSmoke(q.hidden, q.x, q.y, q.z, 5.0f, true);
        if (Config.ParticleDetail == 2)
        {
            const float mx = (prev[0] + q.x) * 0.5f, my = (prev[1] + q.y) * 0.5f, mz = (prev[2] + q.z) * 0.5f;
            AddFlame(q.hidden, mx, my, mz, 10.0f, 10.0f);
            AddTrailSmoke(q.hidden, mx, my, mz, 5.0f, true);
        }
    }
    TParticle& r = records[index];
    if (r.y - TheMap.GetSurfaceHeight(r.x, r.z) <= 3.0f)
    {
        if (IsWaterAt(r.x, r.z))
        {
            AddWaterRing(r.hidden, r.x, r.y, r.z, false);
            PlaySoundAt(index, 135, 2, false);
            return false;
        }
        TParticle& s = records[index];
        s.rotation = -1.0f;
        s.frame = 1.0f;
        s.rate += 0.004f;
        float out[3];
        GlobalFunc::BallisticPosition(s.vecB[0], s.vecB[1], s.vecB[2], s.vecA[0], s.vecA[1], s.vecA[2], 80.0f,
                                      s.rate, s.scale, s.heading, heightFactor, out);
        s.x = out[0];
        s.y = out[1];
        s.z = out[2];
        ClampToMap(index);
        PlaySoundAt(index, 133, 2, false);
        return Config.ParticleDetail != 0;
    }
    return true;
}

bool CParticles::UpdateCatapultStone(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 25.0f, 300.0f);
    if (!OnMap(p.x, p.z)) return false;
    const uint32_t type = p.type;
    const uint8_t hidden = p.hidden;
    float hitPoint[3];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], p.x, p.y, p.z, hitPoint))
    {
        const TParticle q = records[index];
        int stones = 0, woods = 0;
        building->GetDebrisPair(&stones, &woods);
        AddSmash(hidden, q.x, q.y, q.z, stones, woods);
        if (type == PT_CATAPULT_STONE_EXPLODING)
        {
            AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_FIRE);
            AreaHit(q.x, q.y, q.z, 2, shooter);
        }
        building->Hit(shooter, AttackOf(shooter), 4, 1);
        return false;
    }
    if (Config.ParticleDetail >= 1)
    {
        const TParticle q = records[index];
        if (type == PT_CATAPULT_STONE)
            AddImpactSmoke(hidden, q.x, q.y, q.z, 8.0f);
        else
            AddTrailSmoke(hidden, q.x, q.y, q.z, 8.0f, true);
    }
    const TParticle q = records[index];
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 5.0f) return true;
    CUnit* unit = UnitAt(q.x, q.z);
    if (unit)
    {
        if (unit->IsAlive())
        {
            if (type == PT_CATAPULT_STONE_EXPLODING)
            {
                AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_FIRE);
                AreaHit(q.x, q.y, q.z, 2, shooter);
            }
            unit->Hit(shooter, AttackOf(shooter), DamageKindOnUnit(type), 1);
        }
        return false;
    }
    if (IsWaterAt(q.x, q.z))
    {
        AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_SMOKE_BURST_A);
        PlaySoundAt(index, 140, 3, false);
        return false;
    }
    AddImpactDust(hidden, q.x, q.y, q.z);
    PlaySoundAt(index, 137, 3, false);
    if (type == PT_CATAPULT_STONE)
        AddExplosionMark(hidden, q.x, q.y, q.z, 1.0f, 0);
    else if (type == PT_CATAPULT_STONE_FIRE)
        AddExplosionMark(hidden, q.x, q.y, q.z, 2.0f, 0);
    else
    {
        AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_FIRE);
        AddExplosionMark(hidden, q.x, q.y, q.z, 3.0f, 0);
        AreaHit(q.x, q.y, q.z, 2, shooter);
    }
    return false;
}

bool CParticles::UpdateCannonball(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 100.0f, 100.0f);
    int damage = 0;
    if (DirectHit(p, false, &damage))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_UNIT);
        p.targetUnit->Hit(shooter, damage, 9, 1);
        return false;
    }
    if (!OnMap(p.x, p.z)) return false;
    const uint8_t hidden = p.hidden;
    float hitPoint[3];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], p.x, p.y, p.z, hitPoint))
    {
        const TParticle q = records[index];
        int stones = 0, woods = 0;
        building->GetDebrisPair(&stones, &woods);
        AddSmash(hidden, q.x, q.y, q.z, stones, woods);
        building->Hit(shooter, AttackOf(shooter), 9, 1);
        return false;
    }
    {
        const TParticle q = records[index];
        AddImpactSmoke(hidden, q.x, q.y, q.z, 8.0f);
    }
    const TParticle q = records[index];
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f) return true;
    if (IsWaterAt(q.x, q.z))
    {
        AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_SMOKE_BURST_A);
        PlaySoundAt(index, 140, 3, false);
    }
    else
    {
        AddExplosion(hidden, q.x, q.y, q.z, 3.0f, PT_EXPLOSION_SMOKE_BURST_B);
        AddImpactDust(hidden, q.x, q.y, q.z);
        PlaySoundAt(index, 137, 3, false);
    }
    return false;
}

bool CParticles::UpdateLaser(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 100.0f, 100.0f);
    int damage = 0;
    if (DirectHit(p, false, &damage))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_UNIT);
        p.targetUnit->Hit(shooter, damage, 3, 1);
        return false;
    }
    if (!OnMap(p.x, p.z)) return false;
    float hitPoint[3];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], p.x, p.y, p.z, hitPoint))
    {
        const TParticle q = records[index];
        int stones = 0, woods = 0;
        building->GetDebrisPair(&stones, &woods);
        AddSmash(q.hidden, q.x, q.y, q.z, stones, woods);
        if (building->Hit(shooter, AttackOf(shooter), 4, 1)) return false;
    }
    if (!IsLive(index)) return false;
    const TParticle& q = records[index];
    return q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f;
}

bool CParticles::UpdateFireBall(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 60.0f, 300.0f);
    const uint8_t hidden = p.hidden;
    int damage = 0;
    if (DirectHit(p, true, &damage))
    {
        CUnit* target = p.targetUnit;
        const TParticle q = p;
        AddFlame(hidden, q.x, q.y, q.z, q.size * 50.0f, 1.0f);
        target->Hit(shooter, damage, 7, 1);
        return false;
    }
    if (!OnMap(p.x, p.z)) return false;
    {
        const TParticle q = records[index];
        AddFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 5.0f);
    }
    float hitPoint[3];
    const TParticle q = records[index];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], q.x, q.y, q.z, hitPoint))
    {
        if (building->Hit(shooter, AttackOf(shooter), 7, 1))
        {
            AddFlame(hidden, q.x, q.y, q.z, q.size * 50.0f, 1.0f);
            return false;
        }
    }
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f) return IsLive(index);
    if (IsWaterAt(q.x, q.z))
        PlaySoundAt(index, 144, 2, false);
    else
        PlaySoundAt(index, 143, 1, false);
    AddFlame(hidden, q.x, q.y, q.z, q.size * 50.0f, 1.0f);
    CUnit* unit = UnitAt(q.x, q.z);
    if (unit && unit->IsAlive()) unit->Hit(shooter, AttackOf(shooter), 7, 1);
    return false;
}

bool CParticles::UpdateDemonFireBall(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 60.0f, 300.0f);
    const uint8_t hidden = p.hidden;
    const uint32_t parameter = p.parameter;
    int damage = 0;
    if (DirectHit(p, true, &damage))
    {
        CUnit* target = p.targetUnit;
        const TParticle q = p;
        const int flame = AddDemonFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 1.0f, parameter);
        if (flame >= 0)
        {
            TParticle& f = records[flame];
            f.targetUnit = target;
            f.ownerUnit = shooter;
            f.vecB[0] = q.x - target->centre[0];
            f.vecB[1] = q.y - TheMap.GetHeight(q.x, q.z);
            f.vecB[2] = q.z - target->centre[1];
        }
        target->Hit(shooter, damage, 7, 1);
        return false;
    }
    if (!OnMap(p.x, p.z)) return false;
    {
        const TParticle q = records[index];
        AddDemonFlame(hidden, q.x, q.y, q.z, q.size * 10.0f, 5.0f, parameter);
    }
    float hitPoint[3];
    const TParticle q = records[index];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], q.x, q.y, q.z, hitPoint))
    {
        if (building->Hit(shooter, AttackOf(shooter), 7, 1))
        {
            AddDemonFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 1.0f, parameter);
            return false;
        }
    }
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f) return IsLive(index);
    if (IsWaterAt(q.x, q.z))
        PlaySoundAt(index, 144, 2, false);
    else
        PlaySoundAt(index, 143, 1, false);
    AddDemonFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 1.0f, parameter);
    CUnit* unit = UnitAt(q.x, q.z);
    if (unit && unit->IsAlive()) unit->Hit(shooter, AttackOf(shooter), 7, 1);
    return false;
}

bool CParticles::UpdateBodyPart(int index)
{
    TParticle& p = records[index];
    p.rate += 0.006f;
    p.rotation += 5.0f;
    float out[3];
    GlobalFunc::BallisticPosition(p.vecB[0], p.vecB[1], p.vecB[2], p.vecA[0], p.vecA[1], p.vecA[2], 30.0f, p.rate,
                                  p.scale, p.heading, 1000.0f, out);
    p.x = out[0];
    p.y = out[1];
    p.z = out[2];
    if (!OnMap(p.x, p.z))
    {
        p.frame = 1000.0f;
        return false;
    }
    if (p.y - TheMap.GetSurfaceHeight(p.x, p.z) <= 5.0f)
    {
        if (IsWaterAt(p.x, p.z))
        {
            const TParticle q = p;
            AddWaterRing(q.hidden, q.x, q.y, q.z, false);
            PlaySoundAt(index, 140, 3, false);
            records[index].frame = 1000.0f;
        }
        return false;
    }
    p.spin += 1.0f;
    if (p.spin >= 5.0f)
    {
        p.spin = 0;
        if (p.type < PT_BODY_PART + 8)
        {
            p.size += 1.0f;
            if (p.size > 10.0f) p.size = 0;
            const TParticle q = p;
            AddBloodSplash(q.hidden, q.x, q.y, q.z, 8.0f, q.size >= 5.0f);
        }
    }
    return true;
}
