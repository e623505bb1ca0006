// Projectile flights and their hits: the building line walk, splash damage and every projectile type.
#include "effects/C_Particles.h"

#include "effects/C_Particles_Rules.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"

#include <cmath>
#include <cstdlib>

using namespace ParticleRules;

// ---- Splash -------------------------------------------------------------------------------------

void CParticles::AreaHit(float x, float y, float z, int radius, CUnit* attacker)
{
    (void)y;
    // Disc picks the range table of block offsets for the radius; when it yields none, no block is
    // hit and nothing is logged.
    const CRangeTable* table = Disc(radius);
    if (!table) return;
    // The attacker's attack is read once, and every block's damage is scaled down from it.
    const int attack = AttackOf(attacker);
    // The splash centre is the block under x and z; the height y plays no part.
    const int cx = SaturateToInt(x), cz = SaturateToInt(z);
    // Scanning starts at entry 1, so entry 0 of the table never takes damage here.
    for (int e = 1; e < table->count; e++)
    {
        const TRangeEntry& entry = table->entries[e];
        const int bx = cx + entry.dx, bz = cz + entry.dy;
        if (!TheMap.IsOnMap(bx, bz)) continue;
        // Damage falls in steps of ten distance units: with attack 60, an entry at distance 25
        // deals 60 / (2 + 1) = 20, while distances 0 to 9 deal the full 60.
        const int damage = attack / (entry.distance / 10 + 1);
        // Once the division rounds to zero the block is skipped, so the farther entries of a weak
        // attacker harm nothing.
        if (damage <= 0) continue;
        TMapBlock& block = TheMap.Block(bx, bz);
        if (CUnit* unit = block.unit; unit && unit->IsAlive())
        {
            const int size = unit->GetSize();
            // A unit's share is divided by its size squared: 20 damage on a size-2 unit gives 5; a
            // size of zero or less keeps the whole damage.
            const int share = size > 0 ? damage / (size * size) : damage;
            // Every unit struck takes at least 1, with damage kind 8 and flag 1.
            unit->Hit(attacker, share > 1 ? share : 1, 8, 1);
        }
        // Nothing records what was already hit, so a building covering several blocks of the disc
        // is hit once per block, each time with the damage divided by its footprint: 20 on a 2 x 3
        // building gives 3 per block.
        if (CBuilding* building = TheMap.Block(bx, bz).building; building && IsSplashTarget(building))
        {
            const int area = building->GetWidth() * building->GetHeight();
            const int share = area > 0 ? damage / area : damage;
            // At least 1 per block hit.
            building->Hit(attacker, share > 1 ? share : 1, 8, 1);
        }
    }
}

// Bomber splash: unlike AreaHit, each unit or building is hit at most once per call, and the
// damage kind and flag come from the caller.
void CParticles::AddBomberHit(float x, float y, float z, CUnit* attacker, int flag, int kind)
{
    (void)y;
    // Without an attacker nothing is hit.
    if (!attacker) return;
    // Range table 2 is the disc of radius 3: the 5 x 5 square and the ring beyond it, cut at 3 blocks.
    const CRangeTable* table = Disc(3);
    if (!table) return;
    const int attack = AttackOf(attacker);
    const int cx = SaturateToInt(x), cz = SaturateToInt(z);
    // Up to 64 distinct objects are remembered; unit and building pointers share the list and are
    // compared only for identity.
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
        // Distance is in tenths, floored at 1, and only entries below 3 count: entry.distance 15
        // deals the full attack, 25 deals half, and 30 or more is skipped.
        int distance = entry.distance / 10;
        if (distance < 1) distance = 1;
        if (distance >= 3) continue;
        int damage = attack / distance;
        // Every hit deals at least 1.
        if (damage < 1) damage = 1;
        const TMapBlock& block = TheMap.Block(bx, bz);
        // Slot 0 holds the block's unit and slot 1 its building, so k tells which one to hit.
        const void* objects[2] = {block.unit, block.building};
        for (int k = 0; k < 2; k++)
        {
            const void* object = objects[k];
            if (!object || alreadyHit(object)) continue;
            // When the list is full, further new objects are passed over, and the log line is
            // written once per call.
            if (hitCount >= MaxHit)
            {
                if (!logged) TheLog.Write("#DEBUG: CParticles::AddBomberHit -> THIT list out of range");
                logged = true;
                continue;
            }
            // The object is recorded before the alive and splash-target checks, so a dead unit or
            // a building failing IsSplashTarget still uses a slot and is not tried again in this
            // call.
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
    // An empty map has no blocks to walk, so no building is returned.
    const int w = TheMap.width, h = TheMap.height;
    if (w <= 0 || h <= 0) return nullptr;
    // Start and end are turned into blocks and clamped into the map; only a start below zero is
    // logged.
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
    // IntersectSegment gets the unclamped float points; only the block walk is clamped.
    const float from[3] = {fx, fy, fz}, to[3] = {tx, ty, tz};
    float scratch[3];
    // The hit point goes to the caller's buffer, or to scratch when hit is null.
    float* out = hit ? hit : scratch;
    // When both ends share a block, only that block's building is tested.
    if (sx == ex && sz == ez)
    {
        CBuilding* building = TheMap.Block(sx, sz).building;
        return (building && building->IntersectSegment(from, to, out)) ? building : nullptr;
    }
    const int dx = ex - sx, dz = ez - sz;
    // The walk steps one block at a time along the longer axis and interpolates the other,
    // truncating toward zero: from (2,3) to (7,5) dx is 5 and dz 2, so steps is 5, and k = 2 gives
    // bz = int(3 + 2 * 2 / 5) = int(3.8) = 3.
    const bool alongX = std::abs(dx) >= std::abs(dz);
    const int steps = alongX ? std::abs(dx) : std::abs(dz);
    // k runs to steps inclusive, so both end blocks are visited.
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
        // Blocks outside the map are logged with the side they left by and skipped.
        if (bx < 0 || bx >= w || bz < 0 || bz >= h)
        {
            if (bx < 0) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() xx < 0");
            if (bx >= w) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() xx > mapsize.x");
            if (bz < 0) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() yy < 0");
            if (bz >= h) TheLog.Write("#DEBUG: CParticles::CheckBuildingCollisionInLine() yy > mapsize.y");
            continue;
        }
        CBuilding* building = TheMap.Block(bx, bz).building;
        // The first block holding a building decides the result: when the segment misses that
        // building, null is returned without looking at later blocks.
        if (building) return building->IntersectSegment(from, to, out) ? building : nullptr;
    }
    return nullptr;
}

// ---- Projectiles --------------------------------------------------------------------------------

// Steps 1 and 2 of every flight: the time advances and the record moves along its arc.
bool CParticles::FlyProjectile(int index, float speed, float heightFactor)
{
    // vecB is the launch point and vecA the aim point, as DirectHit measures the flown and aimed
    // distances from vecB.
    TParticle& p = records[index];
    // The flight time rises by 0.008 each update; BallisticPosition takes it with the speed,
    // scale, heading and height factor and writes the new position.
    p.rate += 0.008f;
    float out[3];
    GlobalFunc::BallisticPosition(p.vecB[0], p.vecB[1], p.vecB[2], p.vecA[0], p.vecA[1], p.vecA[2], speed, p.rate,
                                  p.scale, p.heading, heightFactor, out);
    p.x = out[0];
    p.y = out[1];
    p.z = out[2];
    // Always reports true; the callers go on to their hit tests.
    return true;
}

namespace
{
// The direct-hit test of step 3: out damage (by the distance rule) and whether it hits.
bool DirectHit(const TParticle& p, bool fullAttackOnly, int* damage)
{
    // Damage is written only when true is returned.
    CUnit* target = p.targetUnit;
    CUnit* shooter = p.ownerUnit;
    // A missing or dead target is never hit.
    if (!target || !target->IsAlive()) return false;
    const float size = static_cast<float>(target->GetSize());
    const float fdx = p.x - p.vecB[0], fdz = p.z - p.vecB[2];
    const float adx = p.vecA[0] - p.vecB[0], adz = p.vecA[2] - p.vecB[2];
    // Horizontal flown and aimed distances, both times ten; the test passes only once the flight
    // is within 5 * size of the aim: aimed 100 and size 2 pass once flown exceeds 90.
    const float flown = std::sqrt(fdx * fdx + fdz * fdz) * 10.0f;
    const float aimed = std::sqrt(adx * adx + adz * adz) * 10.0f;
    if (!(flown + 5.0f * size > aimed)) return false;
    // The miss distance runs from the target centre to the line through the launch point and the
    // current point, and is compared with a third of the target size.
    const float threshold = size / 3.0f;
    float distance =
        GlobalFunc::DistanceToLine(p.vecB[0], p.vecB[2], p.x, p.z, target->centre[0], target->centre[1]);
    const int attack = AttackOf(shooter);
    // With fullAttackOnly set, any hit deals the full attack, and TC_BALLISTIC gives no widening.
    if (fullAttackOnly)
    {
        if (distance > threshold) return false;
        *damage = attack;
        return true;
    }
    // Beyond the threshold only a shooter with TC_BALLISTIC still hits, with the distance capped
    // at the threshold, so it deals half the attack.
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
    // Without a shooter every building blocks the arrow.
    if (!shooter) return false;
    // Arrows pass a tower of the shooter's own side when the shooter stands on a block of that
    // tower.
    if (building->GetBuildingCast() == BuildingCastTower && building->owner == shooter->owner &&
        TheMap.IsOnMap(shooter->blockX, shooter->blockY) &&
        TheMap.Block(shooter->blockX, shooter->blockY).building == building)
        return true;
    // Tower archers and shooters with TC_HIDEOUT also pass through buildings with no owner (-1) or
    // of their own side.
    const bool hideout = shooter->GetUnitCast() == UnitCastTowerArcher || HasTechnology(shooter, TC_HIDEOUT);
    return hideout && (building->owner == -1 || building->owner == shooter->owner);
}
} // namespace

// rotation holds the arrow's state: below 0 stuck in the ground, 0 dropping after a building hit,
// above 0 in flight.
bool CParticles::UpdateArrow(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    if (p.rotation < 0) // stuck in the ground
    {
        // A stuck arrow's frame falls by 0.001 per update from 1, so it reports true for about
        // 1000 updates.
        p.frame -= 0.001f;
        return p.frame > 0;
    }
    if (p.rotation == 0) // dropping after a harmless building hit
    {
        // The arrow falls 5 per update until it is within 0.5 of the surface, then it is set there
        // and stuck with frame 1.
        p.y -= 5.0f;
        const float ground = TheMap.GetSurfaceHeight(p.x, p.z);
        if (p.y > ground + 0.5f) return true;
        p.y = ground + 0.5f;
        p.rotation = -1.0f;
        p.frame = 1.0f;
        // With ParticleDetail 0 a landed arrow reports false at once rather than staying stuck.
        return Config.ParticleDetail != 0;
    }
    const float prev[3] = {p.x, p.y, p.z};
    // Curve shots use height factor 2000 instead of 300; tower archers never curve, even with
    // TC_CURVESHOT.
    const bool curve = shooter->GetUnitCast() != UnitCastTowerArcher && HasTechnology(shooter, TC_CURVESHOT);
    const float heightFactor = curve ? 2000.0f : 300.0f;
    FlyProjectile(index, 80.0f, heightFactor);
    int damage = 0;
    // A unit hit is tested before buildings and ends the flight with damage kind 2 and flag 1.
    if (DirectHit(p, false, &damage))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_UNIT);
        p.targetUnit->Hit(shooter, damage, 2, 1);
        return false;
    }
    // Leaving the map ends the flight.
    if (!OnMap(p.x, p.z)) return false;
    float hitPoint[3];
    // The building test covers only this update's step, from the previous point to the new one.
    CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], p.x, p.y, p.z, hitPoint);
    if (building && !ArrowPasses(shooter, building))
    {
        AddCounter(shooter, COUNTER_ARROWS_HIT_BUILDING);
        // Fire arrows strike buildings with damage kind 3, others with 2. When Hit returns true or
        // the record is no longer live, the arrow ends; otherwise it drops from the building.
        const bool changed = building->Hit(shooter, AttackOf(shooter), p.type == PT_FIRE_ARROW ? 3 : 2, 1);
        if (changed || !IsLive(index)) return false;
        records[index].rotation = 0;
        return true;
    }
    if (p.type == PT_FIRE_ARROW)
    {
        // The effects take their arguments from a copy made before any Add call, and the record is
        // looked up again afterwards instead of reusing p.
        const TParticle q = p;
        AddFlame(q.hidden, q.x, q.y, q.z, 10.0f, 10.0f);
        if (Config.ParticleDetail >= 1) AddTrailSmoke(q.hidden, q.x, q.y, q.z, 5.0f, true);
        // At detail 2 a second flame and smoke go at the midpoint of the step, filling the trail.
        if (Config.ParticleDetail == 2)
        {
            const float mx = (prev[0] + q.x) * 0.5f, my = (prev[1] + q.y) * 0.5f, mz = (prev[2] + q.z) * 0.5f;
            AddFlame(q.hidden, mx, my, mz, 10.0f, 10.0f);
            AddTrailSmoke(q.hidden, mx, my, mz, 5.0f, true);
        }
    }
    TParticle& r = records[index];
    // Within 3 of the surface the arrow lands: on water it leaves a ring, plays sound 135 and
    // ends.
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
        // On land it moves a further half step (0.004) along its arc before it is clamped to the
        // map and sticks, so it rests a little past where it touched.
        s.rate += 0.004f;
        float out[3];
        GlobalFunc::BallisticPosition(s.vecB[0], s.vecB[1], s.vecB[2], s.vecA[0], s.vecA[1], s.vecA[2], 80.0f,
                                      s.rate, s.scale, s.heading, heightFactor, out);
        s.x = out[0];
        s.y = out[1];
        s.z = out[2];
        ClampToMap(index);
        PlaySoundAt(index, 133, 2, false);
        // The same detail rule applies as at the end of a drop.
        return Config.ParticleDetail != 0;
    }
    return true;
}

// Stones fly at speed 25: a building hit smashes, a landing hits the unit below or marks water or
// ground, and only the exploding kind splashes.
bool CParticles::UpdateCatapultStone(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 25.0f, 300.0f);
    if (!OnMap(p.x, p.z)) return false;
    // Type and hidden are kept in locals before any Add call, so every later branch reads the same
    // values.
    const uint32_t type = p.type;
    const uint8_t hidden = p.hidden;
    float hitPoint[3];
    // A building in the step gets debris from its own stone and wood pair; an exploding stone also
    // adds a fire explosion and a radius-2 splash. The building then takes damage kind 4, and the
    // flight ends.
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
    // At detail 1 or more a plain stone trails impact smoke, and the other kinds trail smoke.
    if (Config.ParticleDetail >= 1)
    {
        const TParticle q = records[index];
        if (type == PT_CATAPULT_STONE)
            AddImpactSmoke(hidden, q.x, q.y, q.z, 8.0f);
        else
            AddTrailSmoke(hidden, q.x, q.y, q.z, 8.0f, true);
    }
    const TParticle q = records[index];
    // Stones keep flying while they are more than 5 above the surface.
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 5.0f) return true;
    // A unit under the landing point ends the flight even when it is dead. Only a live one takes
    // the attack, with the kind DamageKindOnUnit gives for the type, after an exploding stone's
    // blast.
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
    // On ground the mark grows with the kind: 1 for a plain stone, 2 for a fire stone, and 3 with
    // a fire explosion and radius-2 splash for any other type.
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

// Cannonballs fly at speed 100 with height factor 100; they deal damage kind 9 to units and
// buildings and never splash.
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
        // Direct hits add to the same counter that arrows use.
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
        // Buildings take the full attack, not the distance-scaled damage of a direct hit.
        building->Hit(shooter, AttackOf(shooter), 9, 1);
        return false;
    }
    {
        const TParticle q = records[index];
        // Impact smoke trails every step, whatever the detail setting.
        AddImpactSmoke(hidden, q.x, q.y, q.z, 8.0f);
    }
    const TParticle q = records[index];
    // The flight ends within 3 of the surface, with a splash on water or a smoke burst and dust on
    // land.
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

// Laser shots: a building hit ends the flight only when Hit returns true; otherwise the shot flies
// on.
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
    // Liveness is checked again after the building hit, before the record is read.
    if (!IsLive(index)) return false;
    const TParticle& q = records[index];
    // The shot ends within 3 of the surface, with no ground effect or sound.
    return q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f;
}

// Fireballs need the strict full-attack test for a direct hit; each step leaves a flame sized size
// * 20, and an impact leaves one sized size * 50.
bool CParticles::UpdateFireBall(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 60.0f, 300.0f);
    const uint8_t hidden = p.hidden;
    int damage = 0;
    // A direct hit needs a miss distance within a third of the target size and deals the full
    // attack with kind 7.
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
        // The trail flame follows the on-map check, so a fireball leaving the map adds none.
        AddFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 5.0f);
    }
    float hitPoint[3];
    const TParticle q = records[index];
    if (CBuilding* building = CheckBuildingCollisionInLine(prev[0], prev[1], prev[2], q.x, q.y, q.z, hitPoint))
    {
        // A building hit ends the flight only when Hit returns true; otherwise the fireball flies
        // on.
        if (building->Hit(shooter, AttackOf(shooter), 7, 1))
        {
            AddFlame(hidden, q.x, q.y, q.z, q.size * 50.0f, 1.0f);
            return false;
        }
    }
    // In the air it keeps going only while its record is live.
    if (q.y - TheMap.GetSurfaceHeight(q.x, q.z) > 3.0f) return IsLive(index);
    // Sound 144 plays on water and 143 on land; on either, the unit below, if alive, takes the
    // full attack.
    if (IsWaterAt(q.x, q.z))
        PlaySoundAt(index, 144, 2, false);
    else
        PlaySoundAt(index, 143, 1, false);
    AddFlame(hidden, q.x, q.y, q.z, q.size * 50.0f, 1.0f);
    CUnit* unit = UnitAt(q.x, q.z);
    if (unit && unit->IsAlive()) unit->Hit(shooter, AttackOf(shooter), 7, 1);
    return false;
}

// The demon fireball takes the same steps as UpdateFireBall, with demon flames that carry the
// record's parameter and a smaller trail flame (size * 10).
bool CParticles::UpdateDemonFireBall(int index)
{
    TParticle& p = records[index];
    CUnit* shooter = p.ownerUnit;
    if (!shooter) return false;
    const float prev[3] = {p.x, p.y, p.z};
    FlyProjectile(index, 60.0f, 300.0f);
    const uint8_t hidden = p.hidden;
    // parameter is read before the Add calls and passed to each demon flame.
    const uint32_t parameter = p.parameter;
    int damage = 0;
    if (DirectHit(p, true, &damage))
    {
        CUnit* target = p.targetUnit;
        const TParticle q = p;
        // On a direct hit the new flame is bound to the target and the shooter, with vecB holding
        // its x and z offset from the target centre and its height above the map.
        const int flame = AddDemonFlame(hidden, q.x, q.y, q.z, q.size * 20.0f, 1.0f, parameter);
        // A negative flame index leaves nothing to bind, but the target is still hit.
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

// Body parts fly at speed 30 with height factor 1000, spinning by 5 each update, and end when they
// leave the map or come within 5 of the surface.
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
    // Within 5 of the surface the part ends; on water it first leaves a ring, plays sound 140 and
    // sets frame 1000, while on land frame keeps its value.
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
    // spin counts updates: on every 5th one, the first 8 body-part types leave blood.
    p.spin += 1.0f;
    if (p.spin >= 5.0f)
    {
        p.spin = 0;
        if (p.type < PT_BODY_PART + 8)
        {
            // size steps through 1 to 10 and wraps to 0 after 10 (through 11); the splash's flag
            // is true for sizes 5 to 10.
            p.size += 1.0f;
            if (p.size > 10.0f) p.size = 0;
            const TParticle q = p;
            AddBloodSplash(q.hidden, q.x, q.y, q.z, 8.0f, q.size >= 5.0f);
        }
    }
    return true;
}
