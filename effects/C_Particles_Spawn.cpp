// The spawners: every operation through which the game creates particles.
#include "effects/C_Particles.h"
#include "effects/C_Particles_Rules.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <cmath>
#include <cstring>

using namespace ParticleRules;

namespace
{
// A fresh record of the type at the point, every other field zero; -1 when the pool is full.
int NewRecord(CParticles& pool, int hidden, uint32_t type, float x, float y, float z)
{
    // Alloc picks the slot; a negative index means the pool has no free record, and nothing is
    // written.
    const int index = pool.Alloc(hidden);
    if (index < 0) return -1;
    TParticle& p = pool[index];
    // The wipe below clears every field, pointers included, so the record's position and hidden
    // values are saved first and put back after it.
    const uint32_t position = p.position;
    const uint8_t h = p.hidden;
    std::memset(&p, 0, sizeof(TParticle));
    p.position = position;
    p.hidden = h;
    p.type = type;
    p.x = x;
    p.y = y;
    p.z = z;
    return index;
}

float RandomSpin()
{
    // Gives -1 when RandomInt(2) is nonzero and +1 otherwise. Update multiplies rotation steps by
    // this sign, so it only picks the turning direction.
    return RandomInt(2) != 0 ? -1.0f : 1.0f;
}

const CRangeTable* SightTable(int radius, int unitSize)
{
    // A radius outside 1..RangeDiscCount has no table. Callers get null and must not create a
    // sight record.
    if (radius < 1 || radius > RangeDiscCount) return nullptr;
    // Units of even size use the discs with edge. Radius r maps to entry r-1, so radius 3 with
    // size 2 gives RangeDiscsWithEdge[2].
    CRangeTable* tables = (unitSize % 2 == 0) ? RangeDiscsWithEdge : RangeDiscs;
    return tables ? &tables[radius - 1] : nullptr;
}
} // namespace

// ---- Smoke, dust, water, blood and fire sprites --------------------------------------------------

int CParticles::SpawnSmokeLike(int hidden, uint32_t type, float x, float y, float z, float size)
{
    // This is the common start for the sprite spawners that carry a size. The size-specific setup
    // follows in each caller.
    const int index = NewRecord(*this, hidden, type, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.rotation = 0;
    return index;
}

int CParticles::AddTrailSmoke(int hidden, float x, float y, float z, float size, bool fast)
{
    const int index = SpawnSmokeLike(hidden, PT_TRAIL_SMOKE, x, y, z, size);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // Update adds rate to frame each tick and drops the record once frame reaches 16. Starting
    // from frame 0, fast smoke lasts 16/0.4 = 40 ticks and slow smoke about 267.
    p.rate = fast ? 0.4f : 0.06f;
    p.spin = RandomSpin();
    // A random start frame shortens the life by up to seven frames, so smoke spawned together does
    // not vanish together.
    p.frame = static_cast<float>(RandomInt(8));
    // Every spawner that places a sprite in the world runs ClampToMap after filling the record and
    // before returning the index.
    ClampToMap(index);
    return index;
}

int CParticles::AddImpactSmoke(int hidden, float x, float y, float z, float size)
{
    const int index = SpawnSmokeLike(hidden, PT_IMPACT_SMOKE, x, y, z, size);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.spin = RandomSpin();
    // Impact smoke keeps rate at zero because Update advances it by a fixed 0.5 per tick. From
    // frame 0 that is 32 ticks.
    p.frame = static_cast<float>(RandomInt(4));
    ClampToMap(index);
    return index;
}

int CParticles::AddSmoke(int hidden, float x, float y, float z, float size, float rate)
{
    const int index = SpawnSmokeLike(hidden, PT_SMOKE, x, y, z, size);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // Update scales this rate by 0.05. A rate of 1 gives 0.05 per tick, so the smoke lives about
    // 320 ticks from frame 0.
    p.rate = rate;
    p.spin = RandomSpin();
    p.frame = static_cast<float>(RandomInt(8));
    ClampToMap(index);
    return index;
}

int CParticles::AddDust(int hidden, float x, float y, float z, float size, float rate)
{
    const int index = AddSmoke(hidden, x, y, z, size, rate);
    // Dust is smoke with another type. Update handles both in one case, but dust starts to sink
    // once its frame passes 6.
    if (index >= 0) records[index].type = PT_DUST;
    return index;
}

int CParticles::AddChimneySmoke(int hidden, float x, float y, float z, float size)
{
    const int index = SpawnSmokeLike(hidden, PT_CHIMNEY_SMOKE, x, y, z, size);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // Update advances chimney smoke by a fixed 0.06 per tick, so only size and spin come from
    // here.
    p.spin = RandomSpin();
    p.frame = static_cast<float>(RandomInt(4));
    ClampToMap(index);
    return index;
}

int CParticles::AddWaterRing(int hidden, float x, float y, float z, bool large)
{
    const int index = NewRecord(*this, hidden, PT_WATER_RING, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 0;
    p.rotation = static_cast<float>(RandomInt(360));
    // Update grows size by rate until it reaches scale, reverses the rate once, and frees the ring
    // when size is back at 0. A large ring takes 50 ticks up and 50 down.
    p.rate = 0.04f;
    p.scale = large ? 2.0f : 1.0f;
    p.frame = 0;
    ClampToMap(index);
    return index;
}

int CParticles::AddWaterWave(int hidden, float x, float y, float z, float size, float rate)
{
    const int index = NewRecord(*this, hidden, PT_WATER_WAVE, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.rate = rate;
    p.frame = 0;
    // Update adds rate*0.05 to frame and ends the wave at 1. A rate of 0.2 lasts 100 ticks.
    ClampToMap(index);
    return index;
}

int CParticles::AddShipWave(int hidden, float x, float y, float z, float size, float angle, float vx, float vy,
                            float vz)
{
    const int index = NewRecord(*this, hidden, PT_SHIP_WAVE, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.rotation = angle;
    // vecA is the per-tick drift. UpdateShipWave shrinks it by 1% each tick and ends the wave
    // after at most 200 ticks or when it leaves the map.
    p.vecA[0] = vx;
    p.vecA[1] = vy;
    p.vecA[2] = vz;
    p.frame = 0;
    ClampToMap(index);
    return index;
}

int CParticles::AddBloodSplash(int hidden, float x, float y, float z, float size, bool leavePool)
{
    // Splashes need blood enabled and a particle detail of at least 1. Otherwise no record is made
    // and -1 is returned.
    if (!Config.Blood || Config.ParticleDetail < 1) return -1;
    const int index = SpawnSmokeLike(hidden, PT_BLOOD_SPLASH, x, y, z, size);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.spin = RandomSpin();
    p.frame = static_cast<float>(RandomInt(8));
    // The tint flag tells Update to leave a blood pool when the splash ends.
    p.tint = leavePool ? 1 : 0;
    ClampToMap(index);
    // This height is read after ClampToMap, so it belongs to the final position. Update lets the
    // splash fall 3 per tick until y drops below it.
    p.vecA[1] = TheMap.GetSurfaceHeight(p.x, p.z);
    return index;
}

int CParticles::AddBloodPool(int hidden, float x, float y, float z)
{
    (void)y;
    // Pools appear only with blood marks on and particle detail exactly 2.
    if (!Config.BloodMarks || Config.ParticleDetail != 2) return -1;
    // The pool shifts by (RandomInt(3)-1)*0.5 on each axis. The passed y is ignored, and the pool
    // sits at the fixed height 0.1.
    const int dx = RandomInt(3) - 1;
    const int dz = RandomInt(3) - 1;
    const int index = NewRecord(*this, hidden, PT_BLOOD_POOL, x + dx * 0.5f, 0.1f, z + dz * 0.5f);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // Size shrinks from 1 by RandomInt(100)/300. A roll of 99 gives 0.67.
    p.size = 1.0f - static_cast<float>(RandomInt(100)) * 0.0033333334f;
    p.rotation = static_cast<float>(RandomInt(4));
    // The frame is the pool's remaining life. Update removes 0.0005 per tick, so 0.3, 0.6 and 1.0
    // last 600, 1200 and 2000 ticks.
    p.frame = Config.CorpseFray == 0 ? 0.3f : (Config.CorpseFray == 1 ? 0.6f : 1.0f);
    ClampToMap(index);
    return index;
}

int CParticles::AddFlame(int hidden, float x, float y, float z, float size, float rate)
{
    const int index = NewRecord(*this, hidden, PT_FLAME, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // For sizes of at least 1, up to (whole-1)/(2*size) is taken off. Size 20 loses at most 19/40
    // = 0.475. Sizes below 1 give whole 0 and skip RandomInt.
    const int whole = SaturateToInt(std::floor(size));
    if (whole > 0)
        p.size = size - static_cast<float>(RandomInt(whole)) / (2.0f * size);
    else
        p.size = size;
    // Update shrinks size by rate/4 per tick and frees the flame at 0. Size 20 with rate 20 lasts
    // 4 ticks; with rate 1 it lasts 80.
    p.rate = rate;
    p.rotation = 0;
    p.frame = 0;
    p.spin = RandomSpin();
    ClampToMap(index);
    return index;
}

int CParticles::AddDemonFlame(int hidden, float x, float y, float z, float size, float rate, uint32_t parameter)
{
    const int index = AddFlame(hidden, x, y, z, size, rate);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.type = PT_DEMON_FLAME;
    p.ownerUnit = nullptr;
    // Update passes the demon fire's parameter through here to each flame it spawns.
    p.parameter = parameter;
    return index;
}

int CParticles::AddExplosionSmoke(int hidden, float x, float y, float z, float size)
{
    const int index = NewRecord(*this, hidden, PT_EXPLOSION_SMOKE_A, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.rotation = static_cast<float>(RandomInt(360));
    // The rate is RandomInt(3)-1 and is added to rotation each tick. Frame steps by 0.3, so the
    // smoke ends after about 54 ticks.
    p.rate = static_cast<float>(RandomInt(3) - 1);
    p.frame = 0;
    ClampToMap(index);
    return index;
}

int CParticles::AddExplosionSmoke2(int hidden, float x, float y, float z, float size)
{
    const int index = AddExplosionSmoke(hidden, x, y, z, size);
    // Update gives this type the same case as the first explosion smoke; only the type differs.
    if (index >= 0) records[index].type = PT_EXPLOSION_SMOKE_B;
    return index;
}

int CParticles::AddExplosionMark(int hidden, float x, float y, float z, float size, float startFrame)
{
    const int index = NewRecord(*this, hidden, PT_EXPLOSION_MARK, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.rotation = static_cast<float>(RandomInt(360));
    // Update adds 0.001 per tick and ends the mark at frame 4. The bomb's start frame of 3 leaves
    // 1000 ticks.
    p.frame = startFrame;
    ClampToMap(index);
    return index;
}

int CParticles::AddHeal(int hidden, float x, float y, float z, float size)
{
    const int index = NewRecord(*this, hidden, PT_HEAL, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.rotation = 0;
    // The signed frame is a turn speed. Update adds frame*0.2 to rotation, which is 6 degrees per
    // tick either way, while size shrinks by 0.8 per tick.
    p.frame = RandomInt(2) != 0 ? -30.0f : 30.0f;
    p.size = size;
    p.rate = 0.01f;
    ClampToMap(index);
    return index;
}

int CParticles::AddHealGlow(int hidden, float x, float y, float z, float radius, float angle, float decay,
                            float factor, uint32_t parameter)
{
    const int index = NewRecord(*this, hidden, PT_HEAL_GLOW, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // vecB keeps the centre the glow circles. UpdateHealGlow rebuilds x and z from it each tick.
    p.vecB[0] = x;
    p.vecB[1] = y;
    p.vecB[2] = z;
    p.size = radius;
    p.rotation = angle;
    // Decay is stored in spin and taken off frame each tick, starting from 1.0. A decay of 0.01
    // ends the glow within 100 ticks.
    p.spin = decay;
    // The factor multiplies radius, turn step and rise rate every tick. Below 1 the glow spirals
    // inward and slows down.
    p.scale = factor;
    p.parameter = parameter;
    p.frame = 1.0f;
    p.rate = 0.5f;
    p.heading = 0.5f;
    ClampToMap(index);
    return index;
}

int CParticles::AddFloatingNumber(int hidden, float x, float y, float z, float number, uint32_t parameter)
{
    const int index = NewRecord(*this, hidden, PT_FLOATING_NUMBER, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // The number travels in rotation. There is no ClampToMap, and Update only counts frame to 1 in
    // 0.01 steps, giving 100 ticks.
    p.rotation = number;
    p.parameter = parameter;
    p.frame = 0;
    return index;
}

// ---- Emitters -----------------------------------------------------------------------------------

int CParticles::AddSmokeEmitter(int hidden, float x, float y, float z, float size)
{
    const int index = NewRecord(*this, hidden, PT_SMOKE_EMITTER, x, y, z);
    if (index < 0) return -1;
    // Update makes a chimney smoke of this size every 8 ticks and never ends the emitter itself.
    records[index].size = size;
    ClampToMap(index);
    return index;
}

int CParticles::AddFirePit(int hidden, float x, float y, float z, float size)
{
    const int index = NewRecord(*this, hidden, PT_FIRE_PIT, x, y, z);
    if (index < 0) return -1;
    // Every 5 ticks Update adds a flame of this size and a tiny trail smoke, both within a quarter
    // block of the pit. The pit is never ended by Update.
    records[index].size = size;
    ClampToMap(index);
    return index;
}

int CParticles::AddFlameEmitter(int hidden, float x, float y, float z, float size)
{
    const int index = NewRecord(*this, hidden, PT_FLAME_EMITTER, x, y, z);
    if (index < 0) return -1;
    // Works like the fire pit but with a tighter spread and no smoke.
    records[index].size = size;
    ClampToMap(index);
    return index;
}

int CParticles::AddDemonFire(int hidden, float x, float y, float z, float size, float interval, uint32_t parameter)
{
    const int index = NewRecord(*this, hidden, PT_DEMON_FIRE, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    // The interval goes in rate. Update spawns one demon flame each time frame reaches it, then
    // restarts the count.
    p.rate = interval;
    p.parameter = parameter;
    ClampToMap(index);
    return index;
}

int CParticles::AddFountainWater(int hidden, float x, float y, float z)
{
    const int index = NewRecord(*this, hidden, PT_FOUNTAIN_WATER, x, y, z);
    // All fountain state starts at zero; UpdateFountainWater builds it up from there.
    if (index < 0) return -1;
    ClampToMap(index);
    return index;
}

// ---- Bursts -------------------------------------------------------------------------------------

int CParticles::AddSmashDebris(int hidden, float x, float y, float z, int type)
{
    // Debris exists only at particle detail 2. Callers such as AddSmash still run at lower detail
    // and simply make nothing.
    if (Config.ParticleDetail != 2) return -1;
    // Any type outside the smash range falls back to stone rather than failing.
    if (type < static_cast<int>(PT_SMASH_STONE) || type > static_cast<int>(PT_SMASH_TREE)) type = PT_SMASH_STONE;
    const int index = NewRecord(*this, hidden, static_cast<uint32_t>(type), x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 0;
    p.rotation = static_cast<float>(RandomInt(360));
    // The fall speed starts between 0.1 and 1.0. Update grows it by 10% per tick.
    p.rate = static_cast<float>(RandomInt(10) + 1) * 0.1f;
    p.frame = static_cast<float>(RandomInt(4));
    ClampToMap(index);
    // The ground height is taken at the clamped position. Update lands the piece once y reaches
    // it.
    p.vecA[1] = TheMap.GetSurfaceHeight(p.x, p.z);
    return index;
}

void CParticles::AddSmash(int hidden, float x, float y, float z, int stones, int woods)
{
    // The first `stones` pieces are stone and the rest wood. With no pieces at all, the trail
    // smoke below is still made.
    for (int k = 0; k < stones + woods; k++)
    {
        // x and z jitter in sixths within ±0.5, and y by -5..4, so pieces start scattered around
        // the point.
        const float dx = static_cast<float>(RandomInt(7) - 3) / 6.0f;
        const float dy = static_cast<float>(RandomInt(10) - 5);
        const float dz = static_cast<float>(RandomInt(7) - 3) / 6.0f;
        AddSmashDebris(hidden, x + dx, y + dy, z + dz, k < stones ? PT_SMASH_STONE : PT_SMASH_WOOD);
    }
    AddTrailSmoke(hidden, x, y, z, 5.0f, false);
}

void CParticles::AddImpactDust(int hidden, float x, float y, float z)
{
    const bool winter = TheMap.theme == MAPTHEME_WINTER;
    // Winter maps get 20 small dust puffs; other maps get 5 larger smoke puffs. Both are spread
    // ±0.6 in 0.2 steps, 5 above y.
    const int count = winter ? 20 : 5;
    for (int k = 0; k < count; k++)
    {
        const float dx = static_cast<float>(RandomInt(7) - 3) * 0.2f;
        const float dz = static_cast<float>(RandomInt(7) - 3) * 0.2f;
        if (winter)
            AddDust(hidden, x + dx, y + 5.0f, z + dz, 5.0f, 1.0f);
        else
            AddSmoke(hidden, x + dx, y + 5.0f, z + dz, 10.0f, 1.0f);
    }
}

int CParticles::AddExplosion(int hidden, float x, float y, float z, float size, int type)
{
    // A type outside the explosion range becomes fire.
    if (type < static_cast<int>(PT_EXPLOSION_FIRE) || type > static_cast<int>(PT_EXPLOSION_SMOKE_BURST_B)) type = PT_EXPLOSION_FIRE;
    const int index = NewRecord(*this, hidden, static_cast<uint32_t>(type), x, y, z);
    if (index < 0) return -1;
    records[index].size = size;
    ClampToMap(index);
    // The first smoke burst also makes a water wave, which lasts 100 ticks at rate 0.2. This only
    // happens when the burst record was made.
    if (type == PT_EXPLOSION_SMOKE_BURST_A) AddWaterWave(hidden, x, y, z, 5.0f, 0.2f);
    return index;
}

int CParticles::AddFlameJet(int hidden, float x, float y, float z, float vx, float vy, float vz, float size)
{
    const int index = NewRecord(*this, hidden, PT_FLAME_JET, x, y, z);
    // The jet record may fail while the trailing flames are still made. The caller can then get -1
    // even though flames appear.
    if (index >= 0)
    {
        TParticle& p = records[index];
        p.vecB[0] = vx;
        p.vecB[1] = vy;
        p.vecB[2] = vz;
        // UpdateFlameJet takes 1 off this each tick and ends at 0, giving 10 ticks.
        p.frame = 10.0f;
        p.size = size;
        ClampToMap(index);
    }
    static const float sizes[6] = {40, 30, 20, 10, 5, 3};
    float px = x, py = y, pz = z;
    // Each flame sits one step of velocity*size/10 further along, shrinking from 40 to 3. Rate 20
    // makes them burn out within a few ticks.
    for (float s : sizes)
    {
        px += vx * size / 10.0f;
        py += vy * size / 10.0f;
        pz += vz * size / 10.0f;
        AddFlame(hidden, px, py, pz, s, 20.0f);
    }
    return index;
}

// ---- Projectiles --------------------------------------------------------------------------------

int CParticles::LaunchProjectile(int index, float x, float y, float z, float tx, float targetLift, float tz,
                                 float speed, const char* tag)
{
    // The index must be a live record. It is not checked here, and every caller passes the index
    // it just got from NewRecord.
    TParticle& p = records[index];
    const float w = static_cast<float>(TheMap.width), h = static_cast<float>(TheMap.height);
    // The target is clamped into [0, width-0.01] and [0, height-0.01], so later block lookups at
    // the landing point stay on the map.
    if (tx < 0) tx = 0;
    if (tz < 0) tz = 0;
    if (tx >= w) tx = w - 0.01f;
    if (tz >= h) tz = h - 0.01f;
    const float dx = tx - x, dz = tz - z;
    const float d = std::sqrt(dx * dx + dz * dz);
    p.vecA[0] = tx;
    // vecA is the landing point lifted above the ground, and vecB is the start with y taken
    // relative to the ground there. The position is then moved onto vecB.
    p.vecA[1] = TheMap.GetSurfaceHeight(tx, tz) + targetLift;
    p.vecA[2] = tz;
    p.vecB[0] = x;
    p.vecB[1] = TheMap.GetSurfaceHeight(x, z) + y;
    p.vecB[2] = z;
    p.x = p.vecB[0];
    p.y = p.vecB[1];
    p.z = p.vecB[2];
    p.heading = GlobalFunc::GetAngle(x, z, tx, tz);
    p.rate = 0;
    // The tag is logged only when start and target coincide, which means a zero flight distance.
    if (tag && x == tx && z == tz) TheLog.Write(tag);
    // This is the range relation d = v² sin(2θ)/g solved for θ, with g = 9.81. Distance 10 at
    // speed 80 gives an argument of 98.1/6400 ≈ 0.0153. The argument reaches 1 at d = speed²/9.81,
    // about 63.7 for the catapult's speed of 25.
    p.scale = 0.5f * GlobalFunc::ArcSin(d * 9.81f / (speed * speed));
    ClampToMap(index);
    return index;
}

int CParticles::AddArrow(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                         float targetLift, float tz, int type)
{
    // Any type other than fire arrow becomes a plain arrow.
    const int index = NewRecord(*this, hidden, type == PT_FIRE_ARROW ? PT_FIRE_ARROW : PT_ARROW, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 1.0f;
    p.rotation = 1.0f;
    p.ownerUnit = shooter;
    p.targetUnit = target;
    return LaunchProjectile(index, x, y, z, tx, targetLift, tz, 80.0f, "#DEBUG: CParticles::AddArrow()");
}

int CParticles::AddCatapultStone(int hidden, CUnit* shooter, float x, float y, float z, float tx, float targetLift,
                                 float tz, int type)
{
    // A type outside the catapult range becomes a plain stone. The frame then holds the type's
    // offset from the plain stone.
    if (type < static_cast<int>(PT_CATAPULT_STONE) || type > static_cast<int>(PT_CATAPULT_STONE_EXPLODING)) type = PT_CATAPULT_STONE;
    const int index = NewRecord(*this, hidden, static_cast<uint32_t>(type), x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 1.0f;
    p.rotation = 0;
    p.frame = static_cast<float>(type - PT_CATAPULT_STONE);
    p.ownerUnit = shooter;
    LaunchProjectile(index, x, y, z, tx, targetLift, tz, 25.0f, "#DEBUG: CParticles::AddCatapultStone()");
    // Warn the units it falls on.
    const int bx = SaturateToInt(p.vecA[0]), bz = SaturateToInt(p.vecA[2]);
    if (type != PT_CATAPULT_STONE_EXPLODING)
    {
        // A plain or fire stone warns only the unit on the landing block, passing false.
        if (TheMap.IsOnMap(bx, bz) && TheMap.Block(bx, bz).unit) TheMap.Block(bx, bz).unit->DodgeProjectile(shooter, false);
    }
    else if (const CRangeTable* table = Disc(2))
    {
        for (int e = 0; e < table->count; e++)
        {
            const int ux = bx + table->entries[e].dx, uz = bz + table->entries[e].dy;
            if (!TheMap.IsOnMap(ux, uz)) continue;
            CUnit* unit = TheMap.Block(ux, uz).unit;
            // An exploding stone warns every unit in the radius-2 disc, passing true. The block
            // check keeps a unit that covers several blocks from being warned more than once.
            if (unit && unit->blockX == ux && unit->blockY == uz) unit->DodgeProjectile(shooter, true);
        }
    }
    return index;
}

int CParticles::AddCannonball(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                              float targetLift, float tz)
{
    const int index = NewRecord(*this, hidden, PT_CANNONBALL, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 1.0f;
    p.rotation = 1.0f;
    p.ownerUnit = shooter;
    p.targetUnit = target;
    // Cannonballs and lasers share the arrow setup but fly at speed 100. Fireballs below use 60.
    return LaunchProjectile(index, x, y, z, tx, targetLift, tz, 100.0f, "#DEBUG: CParticles::AddCannonball()");
}

int CParticles::AddLaser(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                         float targetLift, float tz)
{
    const int index = NewRecord(*this, hidden, PT_LASER, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = 1.0f;
    p.rotation = 1.0f;
    p.ownerUnit = shooter;
    p.targetUnit = target;
    return LaunchProjectile(index, x, y, z, tx, targetLift, tz, 100.0f, "#DEBUG: CParticles::AddLaser()");
}

int CParticles::AddFireBall(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                            float targetLift, float tz, float size)
{
    const int index = NewRecord(*this, hidden, PT_FIREBALL, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    p.ownerUnit = shooter;
    p.targetUnit = target;
    return LaunchProjectile(index, x, y, z, tx, targetLift, tz, 60.0f, "#DEBUG: CParticles::AddFireBall()");
}

int CParticles::AddDemonFireBall(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                                 float targetLift, float tz, float size, float frame)
{
    const int index = NewRecord(*this, hidden, PT_DEMON_FIREBALL, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = size;
    // The caller supplies the demon fireball's start frame.
    p.frame = frame;
    p.ownerUnit = shooter;
    p.targetUnit = target;
    return LaunchProjectile(index, x, y, z, tx, targetLift, tz, 60.0f, "#DEBUG: CParticles::AddFireBall()");
}

int CParticles::AddBodyPart(int hidden, float x, float y, float z, float angle, float distance, int type)
{
    // Body parts need blood, unit damage and particle detail of at least 1. A type outside the
    // body part range fails instead of falling back.
    if (!Config.Blood || !Config.UnitDamage || Config.ParticleDetail < 1) return -1;
    if (type < static_cast<int>(PT_BODY_PART) || type >= static_cast<int>(PT_BODY_PART) + BodyPartCount) return -1;
    const int index = NewRecord(*this, hidden, static_cast<uint32_t>(type), x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    const float w = static_cast<float>(TheMap.width), h = static_cast<float>(TheMap.height);
    // The landing point lies distance away at angle degrees, with sin on x and cos on z. Angle 90
    // and distance 4 lands at x+4, z.
    float tx = x + std::sin(angle * DegToRad) * distance;
    float tz = z + std::cos(angle * DegToRad) * distance;
    if (tx < 0) tx = 0;
    if (tz < 0) tz = 0;
    if (tx >= w) tx = w - 0.01f;
    if (tz >= h) tz = h - 0.01f;
    p.vecA[0] = tx;
    p.vecA[1] = TheMap.GetSurfaceHeight(tx, tz);
    p.vecA[2] = tz;
    p.vecB[0] = x;
    p.vecB[1] = y;
    // Unlike LaunchProjectile, the start y is kept as given and not made relative to the ground.
    // The launch speed is fixed at 30.
    p.vecB[2] = z;
    p.heading = angle;
    p.rotation = 1.0f;
    const float dx = tx - x, dz = tz - z;
    p.scale = 0.5f * GlobalFunc::ArcSin(std::sqrt(dx * dx + dz * dz) * 9.81f / (30.0f * 30.0f));
    ClampToMap(index);
    return index;
}

// ---- Ownership records --------------------------------------------------------------------------

int CParticles::AddCorpse(int hidden, CUnit* unit)
{
    if (!unit) return -1;
    const int half = unit->GetSize() / 2;
    // The corpse sits at the centre of the unit's footprint: blockX plus half the unit's size.
    const int index = NewRecord(*this, hidden, PT_CORPSE, static_cast<float>(unit->blockX + half), 0,
                                static_cast<float>(unit->blockY + half));
    if (index < 0)
    {
        // The unit was handed over: with no record to hold it, it goes at the removal point.
        ReleaseLater(unit);
        return -1;
    }
    TParticle& p = records[index];
    // The record now holds the unit; it is not given back to the caller.
    p.ownerUnit = unit;
    p.frame = 0;
    // The size is set by the CorpseFray setting. Update ends a corpse at frame 3000 whatever its
    // size.
    p.size = Config.CorpseFray == 0 ? 600.0f : (Config.CorpseFray == 1 ? 1600.0f : 3000.0f);
    ClampToMap(index);
    return index;
}

int CParticles::AddRuin(int hidden, CBuilding* building)
{
    if (!building) return -1;
    const int index =
        NewRecord(*this, hidden, PT_RUIN, static_cast<float>(building->x + building->GetWidth() / 2), 0,
                  static_cast<float>(building->y + building->GetHeight() / 2));
    if (index < 0)
    {
        ReleaseLater(building);
        return -1;
    }
    TParticle& p = records[index];
    // The ruin keeps its building. UpdateRuin reads it for smoke while the ruin is young.
    p.targetBuilding = building;
    p.frame = 0;
    return index;
}

// ---- Sight records ------------------------------------------------------------------------------

int CParticles::AddUnitSight(CUnit* unit, int range, float time)
{
    if (!Config.FogOfWar || !unit) return -1;
    // A range of -1 means the unit's own sight range.
    if (range == -1) range = unit->GetSightRange();
    const int size = unit->GetSize();
    const CRangeTable* table = SightTable(range, size);
    // A range with no disc makes no record and changes no sight.
    if (!table) return -1;
    const int index = NewRecord(*this, 0, PT_UNIT_SIGHT, static_cast<float>(unit->blockX), 0,
                                static_cast<float>(unit->blockY));
    if (index < 0) return -1;
    TParticle& p = records[index];
    // Radius, time and unit size are stored so ReleaseUnitSight can pick the same table and undo
    // exactly this change. Time falls 0.01 per tick, so 1.0 lasts 100 ticks.
    p.size = static_cast<float>(range);
    p.frame = time;
    p.rotation = static_cast<float>(size);
    if (CPlayer* local = LocalPlayerRecord())
    {
        // Sight is counted: this adds 1 through the table, and ReleaseUnitSight later adds -1
        // through the same table.
        local->AddUnitSight(unit->blockX, unit->blockY, table, 1);
        // Shading is redone over a square one block wider than the disc. Range 5 at block 20
        // covers blocks 14..25.
        TheMap.UpdateShading(unit->blockX - range - 1, unit->blockY - range - 1, 2 * range + 2, 2 * range + 2);
    }
    return index;
}

int CParticles::AddBuildingSight(CBuilding* building, float time)
{
    if (!Config.FogOfWar || !building) return -1;
    const int index = NewRecord(*this, 0, PT_BUILDING_SIGHT, static_cast<float>(building->x), 0,
                                static_cast<float>(building->y));
    if (index < 0) return -1;
    TParticle& p = records[index];
    const int w = building->GetWidth(), h = building->GetHeight();
    // The fixed size 5 is not read when the sight is released; only the stored footprint is.
    p.size = 5.0f;
    p.frame = time;
    // The footprint is kept in vecA so the release can rebuild the same inclusive rectangle.
    p.vecA[0] = static_cast<float>(w);
    p.vecA[2] = static_cast<float>(h);
    if (CPlayer* local = LocalPlayerRecord())
    {
        local->AddBuildingSight(building->x, building->y, building->x + w - 1, building->y + h - 1, 1);
        TheMap.UpdateShading(building->x - 1, building->y - 1, w + 2, h + 2);
    }
    return index;
}

// ---- Markers ------------------------------------------------------------------------------------

int CParticles::AddOrderMarker(CUnit* unit, CBuilding* building, float x, float y, float z)
{
    int index;
    // A unit takes precedence over a building, and a building over the ground point. The ground
    // mark is moved to the block centre.
    if (unit)
    {
        index = NewRecord(*this, 0, PT_ORDER_MARK_UNIT, unit->centre[0], y, unit->centre[1]);
        if (index >= 0) records[index].targetUnit = unit;
    }
    else if (building)
    {
        index = NewRecord(*this, 0, PT_ORDER_MARK_BUILDING, static_cast<float>(building->x), y,
                          static_cast<float>(building->y));
        if (index >= 0) records[index].targetBuilding = building;
    }
    else
        index = NewRecord(*this, 0, PT_ORDER_MARK_GROUND, x + 0.5f, y, z + 0.5f);
    if (index < 0) return -1;
    ClampToMap(index);
    return index;
}

int CParticles::AddMinimapMarker(int blockX, int blockY, uint32_t colour)
{
    float point[2] = {0, 0};
    GlobalFunc::MapToMinimap(static_cast<float>(blockX), static_cast<float>(blockY), point);
    // The point is in minimap space and the colour goes in z, so this record is not passed to
    // ClampToMap.
    const int index = NewRecord(*this, 0, PT_MINIMAP_MARKER, point[0], point[1], static_cast<float>(colour));
    return index;
}

// ---- Bombardment and others ---------------------------------------------------------------------

int CParticles::AddBomber(int hidden, float x, float y, float z, CUnit* caster)
{
    const int index = NewRecord(*this, hidden, PT_BOMBER, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // The frame counts bombs. UpdateBomber drops one try per tick and ends at 0, which is 200
    // ticks.
    p.frame = 200.0f;
    p.rotation = 0;
    p.ownerUnit = caster;
    ClampToMap(index);
    PlaySoundAt(index, 250, 1, false);
    return index;
}

int CParticles::AddBomberBomb(int hidden, float x, float y, float z, CUnit* caster)
{
    const int index = NewRecord(*this, hidden, PT_BOMBER_BOMB, x, y, z);
    if (index < 0) return -1;
    // The caster is kept so the bomb's hits are credited to it.
    records[index].ownerUnit = caster;
    ClampToMap(index);
    return index;
}

int CParticles::AddIdleParticle(int hidden, float x, float y, float z, CUnit* object)
{
    const int index = NewRecord(*this, hidden, PT_IDLE, x, y, z);
    if (index < 0) return -1;
    // Update frees idle records on their first step.
    records[index].ownerUnit = object;
    ClampToMap(index);
    return index;
}

int CParticles::AddWaterFlash()
{
    // The position is a fraction from 0 to 0.99, not a map block, so there is no ClampToMap.
    const float x = static_cast<float>(RandomInt(100)) * 0.01f;
    const float z = static_cast<float>(RandomInt(100)) * 0.01f;
    const int index = NewRecord(*this, 0, PT_WATER_FLASH, x, 0, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.size = static_cast<float>(RandomInt(100)) * 0.01f;
    p.rotation = static_cast<float>(RandomInt(360));
    // The sign says whether the flash grows (+1) or shrinks (-1).
    p.frame = RandomInt(2) != 0 ? -1.0f : 1.0f;
    return index;
}

int CParticles::AddRainDrop(float x, float y, float z, float vx, float vy, float vz)
{
    const int index = NewRecord(*this, 0, PT_RAIN_DROP, x, y, z);
    if (index < 0) return -1;
    TParticle& p = records[index];
    // vecA is added to the position each tick. Update sends the drop back to height 600 when it
    // reaches 0 and never frees it.
    p.vecA[0] = vx;
    p.vecA[1] = vy;
    p.vecA[2] = vz;
    return index;
}

int CParticles::AddSnowFlake(float x, float y, float z, float vx, float vy, float vz, int variant)
{
    const int index = AddRainDrop(x, y, z, vx, vy, vz);
    if (index < 0) return -1;
    TParticle& p = records[index];
    p.type = PT_SNOW_FLAKE;
    // The variant is stored in frame; Update never changes it for flakes.
    p.frame = static_cast<float>(variant);
    p.rotation = static_cast<float>(RandomInt(360));
    return index;
}

// Accepts the call and makes nothing.
void CParticles::AddEmptyEffect(int, float, float, float, float) {}
