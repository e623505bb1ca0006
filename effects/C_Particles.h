// The particle pool: projectiles, smoke, flames, blood, debris, markers, corpses, ruins, sight
// records and the weather templates, all in one fixed array of records.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/C_3DObject.h"
#include "engine/C_Texture.h"

class CUnit;
class CBuilding;
class CSaveGame;

// TENUMPARTICLETYPE
enum TENUMPARTICLETYPE : uint32_t
{
    PT_TRAIL_SMOKE = 0,
    PT_IMPACT_SMOKE = 1,
    PT_SMOKE = 2,
    PT_DUST = 3,
    PT_WATER_RING = 4,
    PT_WATER_WAVE = 5,
    PT_SHIP_WAVE = 6,
    PT_CHIMNEY_SMOKE = 7,
    PT_BLOOD_SPLASH = 8,
    PT_BLOOD_POOL = 9,
    PT_ARROW = 10,
    PT_FIRE_ARROW = 11,
    PT_CATAPULT_STONE = 12,
    PT_CATAPULT_STONE_FIRE = 13,
    PT_CATAPULT_STONE_EXPLODING = 14,
    PT_CANNONBALL = 15,
    PT_FLAME_JET = 16,
    PT_EXPLOSION_FIRE = 18,
    PT_EXPLOSION_SMOKE_BURST_A = 19,
    PT_EXPLOSION_SMOKE_BURST_B = 20,
    PT_EXPLOSION_SMOKE_A = 21,
    PT_EXPLOSION_SMOKE_B = 22,
    PT_SMOKE_EMITTER = 23,
    PT_SMASH_STONE = 24,
    PT_SMASH_WOOD = 25,
    PT_SMASH_TREE = 26,
    PT_WATER_FLASH = 27,
    PT_CORPSE = 28,
    PT_RUIN = 29,
    PT_ORDER_MARK_UNIT = 30,
    PT_ORDER_MARK_BUILDING = 31,
    PT_ORDER_MARK_GROUND = 32,
    PT_FLAME = 33,
    PT_FIRE_PIT = 34,
    PT_FLAME_EMITTER = 35,
    PT_FIREBALL = 36,
    PT_EXPLOSION_MARK = 37,
    PT_DEMON_FIRE = 38,
    PT_DEMON_FLAME = 39,
    PT_DEMON_FIREBALL = 40,
    PT_RAIN_DROP = 41,
    PT_SNOW_FLAKE = 42,
    PT_LASER = 45,
    PT_FLOATING_NUMBER = 46,
    PT_BODY_PART = 50, // + mesh index 0..11
    PT_BOMBER = 80,
    PT_IDLE = 82,
    PT_BOMBER_BOMB = 84,
    PT_HEAL = 85,
    PT_HEAL_GLOW = 86,
    PT_FOUNTAIN_WATER = 100,
    PT_UNIT_SIGHT = 110,
    PT_BUILDING_SIGHT = 120,
    PT_MINIMAP_MARKER = 200
};

constexpr int ParticleCapacity = 65536;

// A float field as a whole number, truncated; saturated far outside any map and -1 for NaN, so
// that values read from a save never overflow a conversion.
inline int SaturateToInt(float v)
{
    if (!(v == v)) return -1;
    if (v >= 1.0e9f) return 1000000000;
    if (v <= -1.0e9f) return -1000000000;
    return static_cast<int>(v);
}
constexpr int BodyPartCount = 12;
constexpr int WaterFlashLevels = 10;
constexpr int WaterFlashVariants = 4;
constexpr int RainTemplateCount = 20;
constexpr int SnowTemplateCount = 16;
constexpr int TemplateCount = 180 + RainTemplateCount + SnowTemplateCount; // 216
constexpr int ParticleRecordBytes = 90;                                   // one record in a save

// One record of the pool; positions in blocks on x and z, heights in map height units on y.
// Ordered so that what the update of most kinds reads and writes comes first, within 40 bytes.
struct TParticle
{
    uint32_t position; // place in the active list
    uint32_t type;     // TENUMPARTICLETYPE
    float x, y, z;
    float rotation;
    float spin;
    float size;
    float frame;
    float rate;
    uint8_t hidden;
    uint8_t tint;
    uint32_t parameter;
    float heading;
    float scale;
    float vecA[3];
    float vecB[3];
    CUnit* ownerUnit;
    CUnit* targetUnit;
    CBuilding* targetBuilding;
};

struct TWaterFlashGroup
{
    int32_t index[10];
    int32_t count;
};

class CParticles
{
  public:
    CParticles() = default;
    ~CParticles();
    CParticles(const CParticles&) = delete;
    CParticles& operator=(const CParticles&) = delete;

    // ---- Pool (C_Particles.cpp) ----
    void Init(int count);
    // The pool without media (tests, benchmarks, tools).
    void InitPool(int count);
    void LoadResources();
    void Shutdown();
    void Reset();
    // -1 (logged) when the pool is full; a live record is never handed out twice.
    int Alloc(int hidden);
    // False, nothing changed, for a kept corpse or ruin and for an index that is not live.
    bool FreeParticle(int index, bool keepOwned);
    bool IsLive(int index) const;
    void ClampToMap(int index);
    void RemoveAtTile(int x, int z);
    int PlaySoundAt(int index, int first, int count, bool loop);
    // Clears every owner-unit and target-unit field naming the unit / every target-building field.
    void ForgetUnit(CUnit* unit);
    void ForgetBuilding(CBuilding* building);
    // A corpse or ruin the full pool could not hold: its object waits here until the world
    // update's removal point, since callers up the stack may still hold it.
    void ReleaseLater(CUnit* unit);
    void ReleaseLater(CBuilding* building);
    void DeleteReleased();
    int ReleasedCount() const { return static_cast<int>(releasedUnits.size() + releasedBuildings.size()); }
    // Moves a live record (an emitter that follows its owner).
    void SetParticlePosition(int index, float x, float y, float z);
    int ParticleCount() const { return activeCount; }
    TParticle& operator[](int index) { return records[index]; }

    // ---- Spawners (C_Particles_Spawn.cpp); each returns the record made, or -1 ----
    int AddTrailSmoke(int hidden, float x, float y, float z, float size, bool fast);
    int AddImpactSmoke(int hidden, float x, float y, float z, float size);
    int AddSmoke(int hidden, float x, float y, float z, float size, float rate);
    int AddDust(int hidden, float x, float y, float z, float size, float rate);
    int AddChimneySmoke(int hidden, float x, float y, float z, float size);
    int AddWaterRing(int hidden, float x, float y, float z, bool large);
    int AddWaterWave(int hidden, float x, float y, float z, float size, float rate);
    int AddShipWave(int hidden, float x, float y, float z, float size, float angle, float vx, float vy, float vz);
    int AddBloodSplash(int hidden, float x, float y, float z, float size, bool leavePool);
    int AddBloodPool(int hidden, float x, float y, float z);
    int AddFlame(int hidden, float x, float y, float z, float size, float rate);
    int AddDemonFlame(int hidden, float x, float y, float z, float size, float rate, uint32_t parameter);
    int AddExplosionSmoke(int hidden, float x, float y, float z, float size);
    int AddExplosionSmoke2(int hidden, float x, float y, float z, float size);
    int AddExplosionMark(int hidden, float x, float y, float z, float size, float startFrame);
    int AddHeal(int hidden, float x, float y, float z, float size);
    int AddHealGlow(int hidden, float x, float y, float z, float radius, float angle, float decay, float factor,
                    uint32_t parameter);
    int AddFloatingNumber(int hidden, float x, float y, float z, float number, uint32_t parameter);
    int AddSmokeEmitter(int hidden, float x, float y, float z, float size);
    int AddFirePit(int hidden, float x, float y, float z, float size);
    int AddFlameEmitter(int hidden, float x, float y, float z, float size);
    int AddDemonFire(int hidden, float x, float y, float z, float size, float interval, uint32_t parameter);
    int AddFountainWater(int hidden, float x, float y, float z);
    int AddSmashDebris(int hidden, float x, float y, float z, int type);
    void AddSmash(int hidden, float x, float y, float z, int stones, int woods);
    void AddImpactDust(int hidden, float x, float y, float z);
    int AddExplosion(int hidden, float x, float y, float z, float size, int type);
    int AddFlameJet(int hidden, float x, float y, float z, float vx, float vy, float vz, float size);
    int AddArrow(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx, float targetLift,
                 float tz, int type);
    int AddCatapultStone(int hidden, CUnit* shooter, float x, float y, float z, float tx, float targetLift, float tz,
                         int type);
    int AddCannonball(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                      float targetLift, float tz);
    int AddLaser(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx, float targetLift,
                 float tz);
    int AddFireBall(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx, float targetLift,
                    float tz, float size);
    int AddDemonFireBall(int hidden, CUnit* shooter, CUnit* target, float x, float y, float z, float tx,
                         float targetLift, float tz, float size, float frame);
    int AddBodyPart(int hidden, float x, float y, float z, float angle, float distance, int type);
    int AddCorpse(int hidden, CUnit* unit);
    int AddRuin(int hidden, CBuilding* building);
    int AddUnitSight(CUnit* unit, int range, float time);
    int AddBuildingSight(CBuilding* building, float time);
    int AddOrderMarker(CUnit* unit, CBuilding* building, float x, float y, float z);
    int AddMinimapMarker(int blockX, int blockY, uint32_t colour);
    int AddBomber(int hidden, float x, float y, float z, CUnit* caster);
    int AddBomberBomb(int hidden, float x, float y, float z, CUnit* caster);
    int AddIdleParticle(int hidden, float x, float y, float z, CUnit* object);
    int AddWaterFlash();
    int AddRainDrop(float x, float y, float z, float vx, float vy, float vz);
    int AddSnowFlake(float x, float y, float z, float vx, float vy, float vz, int variant);
    void AddEmptyEffect(int a, float b, float c, float d, float e);

    // ---- Update (C_Particles_Update.cpp) ----
    void Update(int ticks);
    bool UpdateArrow(int index);
    bool UpdateCatapultStone(int index);
    bool UpdateCannonball(int index);
    bool UpdateLaser(int index);
    bool UpdateFireBall(int index);
    bool UpdateDemonFireBall(int index);
    bool UpdateBodyPart(int index);
    bool UpdateExplosionFire(int index);
    bool UpdateExplosionSmokeBurstA(int index);
    bool UpdateExplosionSmokeBurstB(int index);
    bool UpdateFlameJet(int index);
    bool UpdateRuin(int index);
    bool UpdateBomber(int index);
    bool UpdateBomberBomb(int index);
    bool UpdateShipWave(int index);
    bool UpdateFountainWater(int index);
    bool UpdateHealGlow(int index);
    CBuilding* CheckBuildingCollisionInLine(float fx, float fy, float fz, float tx, float ty, float tz, float* hit);
    void AreaHit(float x, float y, float z, int radius, CUnit* attacker);
    void AddBomberHit(float x, float y, float z, CUnit* attacker, int flag, int kind);
    void ReleaseUnitSight(int index);
    void ReleaseBuildingSight(int index);

    // ---- Saved game (C_Particles_Save.cpp) ----
    void RegisterReferences();
    void SaveGame(CSaveGame* stream);
    // A refused section fails the stream ("Error reading file") and leaves the pool as Reset made it.
    bool LoadGame(CSaveGame* stream);

    // ---- Drawing (C_Particles_Render.cpp) ----
    void Render();
    void RenderPreWater();
    void RenderMinimapMarkers();
    void RenderWaterFlashBlock(int blockX, int blockZ, int level, int variant);
    void RenderRainBlock(int x, int y, int templateNumber, int intensity);
    void RenderSnowBlock(int x, int y, int templateNumber, int intensity);
    void RenderSprite(CTexture* texture, float x, float y, float z, float size, float rotation, uint32_t colour);
    void Render2DSprite(CTexture* texture, float x, float y, float size, float rotation, uint32_t colour);
    void RenderGroundSprite(CTexture* texture, float x, float y, float z, float size, float rotation,
                            uint32_t colour);
    void MapSpriteToGround(CTexture* texture, float x, float z, float size, uint32_t colour);
    void MapSpriteToSurface(CTexture* texture, float x, float z, float size, uint32_t colour);
    void RenderShipWaveParticle(int index);
    void RenderFountainWater(int index);
    bool IsVisibleToLocalPlayer(int index);

    // Pool.
    int capacity = 0;
    TParticle* records = nullptr;
    uint32_t* activeList = nullptr;
    int activeCount = 0;
    uint32_t* freeStack = nullptr;
    int freeCount = 0;
    TWaterFlashGroup waterFlashes[WaterFlashLevels][WaterFlashVariants] = {};
    int32_t rainTemplates[RainTemplateCount] = {};
    int32_t snowTemplates[SnowTemplateCount] = {};

    // Media (owned).
    CTexture* smokeTextures = nullptr; // 16
    CTexture* bloodGroundTextures = nullptr; // 4
    CTexture* waterFlashTexture = nullptr;
    CTexture* waterRingTextures = nullptr; // 8
    CTexture* shipWaveTexture = nullptr;
    CTexture* flameTextures = nullptr; // 2
    CTexture* flareTexture = nullptr;
    CTexture* healTexture = nullptr;
    CTexture* minimapMarkerTexture = nullptr;
    CTexture* explosionMarkTextures = nullptr; // 4
    CTexture* snowTextures = nullptr; // 4
    CTexture* glowTexture = nullptr;
    CTexture* magicCastTexture = nullptr;
    CTexture* arrowShadowTextures = nullptr; // 36
    C3DObject* stoneMeshes = nullptr; // 3
    C3DObject* cannonballMesh = nullptr;
    C3DObject* arrowMesh = nullptr;
    C3DObject* smashMeshes = nullptr; // 3
    C3DObject* shotHitWaterMesh = nullptr;
    C3DObject* targetMarkMesh = nullptr;
    C3DObject* rainDropMesh = nullptr;
    C3DObject* bodyPartMeshes = nullptr; // 12
    C3DObject* magicCastMesh = nullptr;
    C3DObject* fountainWaterMesh = nullptr;
    // Frames of the ground order marker (the target-mark mesh's frame count once loaded).
    int targetMarkFrames = 1;

  private:
    std::vector<CUnit*> releasedUnits;
    std::vector<CBuilding*> releasedBuildings;
    void FreeArrays();
    void ReleaseResources();
    void CreateWeatherTemplates();
    int SpawnSmokeLike(int hidden, uint32_t type, float x, float y, float z, float size);
    int LaunchProjectile(int index, float x, float y, float z, float tx, float targetLift, float tz, float speed,
                         const char* tag);
    bool FlyProjectile(int index, float speed, float heightFactor);
    void DrawMesh(C3DObject* mesh, int frame, float x, float y, float z, float rx, float ry, float scale,
                  float light);
    void MapSpriteToTerrain(CTexture* texture, float x, float z, float size, uint32_t colour, bool surface);
    // The main pass gathers consecutive plain sprites of one texture into one draw.
    void QueueSprite(CTexture* texture, float x, float y, float z, float size, float rotation, uint32_t colour);
    void FlushSprites();
    CTexture* batchTexture = nullptr;
    int batchSprites = 0;
};

// Inline: the update asks it after every record.
inline bool CParticles::IsLive(int index) const
{
    if (!records || index < 0 || index >= capacity) return false;
    const uint32_t position = records[index].position;
    return position < static_cast<uint32_t>(activeCount) && activeList[position] == static_cast<uint32_t>(index);
}

extern CParticles Particles;

// The corpse drawing weights (fresh, fade) at a frame under the corpse-fray setting, each in [0, 1].
void CorpseFactors(float frame, int corpseFray, float* fresh, float* fade);
// The arrow-shadow texture for a heading (10 degrees each, centred on the multiples of 10); -1 outside 0..35.
int ArrowShadowNumber(float heading);

// Advanced by the in-game controller's 16 Hz timer; read by the marker drawing.
extern std::atomic<uint32_t> AnimationCounter;
