// The particle pool: records, the active list and free stack, ownership of corpses and ruins,
// weather templates and the media the types draw with.
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

CParticles Particles;

namespace
{
const char* const SourceName = "C_Particles.cpp";

bool IsEmitterType(uint32_t type)
{
    return type == PT_SMOKE_EMITTER || type == PT_FIRE_PIT || type == PT_FLAME_EMITTER || type == PT_DEMON_FIRE ||
           type == PT_FOUNTAIN_WATER;
}

CPlayer* LocalPlayerRecord()
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return nullptr;
    return &Players[LocalPlayerIndex];
}
} // namespace

// Frees the arrays first, which also deletes released objects and the units and buildings owned by
// corpses and ruins. The textures and meshes go after that.
CParticles::~CParticles()
{
    FreeArrays();
    ReleaseResources();
}

// The records come from calloc and never go through a constructor or destructor. So TParticle must
// stay a type that zeroed raw memory can hold as-is.
static_assert(std::is_trivially_default_constructible_v<TParticle> && std::is_trivially_destructible_v<TParticle>,
              "particle records live in zeroed raw memory");

// Drops any earlier pool first. The minimum of TemplateCount + 1 (217) leaves room for the 216
// weather templates that Reset creates: 180 water flashes, 20 rain drops and 16 snow flakes. For
// example, InitPool(100) builds a 217-record pool.
void CParticles::InitPool(int count)
{
    FreeArrays();
    if (count < TemplateCount + 1) count = TemplateCount + 1;
    capacity = count;
    // Zeroed by the allocator: the pages of a large pool are only touched once particles use them.
    records = static_cast<TParticle*>(std::calloc(static_cast<size_t>(count), sizeof(TParticle)));
    // Unlike calloc, the array new calls below throw std::bad_alloc on their own, so every
    // allocation failure here surfaces as that exception.
    if (!records)
        throw std::bad_alloc();
    activeList = new uint32_t[count];
    freeStack = new uint32_t[count];
    activeCount = 0;
    freeCount = 0;
    // Reset fills the free stack and then takes the template records from it, so the pool is
    // usable as soon as this returns.
    Reset();
}

void CParticles::Init(int count)
{
    TheLog.Write("Initializing particle system");
    InitPool(count);
    LoadResources();
}

// Deletes owned objects directly. Unlike FreeParticle, it does not detach them from the map or
// notify scripts. Because every pointer and count is zeroed afterwards, a second call finds
// nothing to do.
void CParticles::FreeArrays()
{
    // Runs first, so that held units and buildings are deleted while the pool they may be
    // referenced from still exists.
    DeleteReleased();
    if (records)
    {
        // Owned units and buildings go with the pool.
        for (int n = 0; n < activeCount; n++)
        {
            TParticle& p = records[activeList[n]];
            if (p.type == PT_CORPSE) delete p.ownerUnit;
            if (p.type == PT_RUIN) delete p.targetBuilding;
        }
    }
    std::free(records);
    delete[] activeList;
    delete[] freeStack;
    records = nullptr;
    activeList = freeStack = nullptr;
    activeCount = freeCount = capacity = 0;
}

// Reset deletes the owned corpse and ruin objects and empties the active list. FreeArrays
// therefore finds no active records and only releases memory.
void CParticles::Shutdown()
{
    TheLog.Write("Shutting down particle system");
    TheLog.Write("-Corpses/ruins");
    if (records) Reset();
    TheLog.Write("-Particle resources");
    FreeArrays();
    ReleaseResources();
}

// Only the pointer fields of active records are cleared. Type and the other fields keep stale
// values until Alloc hands the record out again and the spawner rewrites them.
void CParticles::Reset()
{
    DeleteReleased();
    if (!records) return;
    for (int n = 0; n < activeCount; n++)
    {
        TParticle& p = records[activeList[n]];
        if (p.type == PT_CORPSE) delete p.ownerUnit;
        if (p.type == PT_RUIN) delete p.targetBuilding;
        p.ownerUnit = p.targetUnit = nullptr;
        p.targetBuilding = nullptr;
    }
    // The stack is filled in ascending order and Alloc pops from its top. So the first allocation
    // after a reset gets capacity - 1, and the weather templates take the highest indices.
    for (int i = 0; i < capacity; i++) freeStack[i] = static_cast<uint32_t>(i);
    freeCount = capacity;
    activeCount = 0;
    CreateWeatherTemplates();
}

// Water-flash level k gets k records, so level 0 has none and level 9 uses 9 of the 10 index
// slots. That gives 4 × (0+1+…+9) = 180 records.
void CParticles::CreateWeatherTemplates()
{
    for (int level = 0; level < WaterFlashLevels; level++)
        for (int variant = 0; variant < WaterFlashVariants; variant++)
        {
            TWaterFlashGroup& group = waterFlashes[level][variant];
            group.count = 0;
            for (int k = 0; k < level; k++) group.index[group.count++] = AddWaterFlash();
        }
    for (int i = 0; i < RainTemplateCount; i++)
    {
        // Each rain template starts at its own height drawn by RandomInt(600), rather than all
        // templates sharing one height.
        const float height = static_cast<float>(RandomInt(600));
        rainTemplates[i] = AddRainDrop(0, height, 0, 0, -80.0f, 0);
    }
    for (int i = 0; i < SnowTemplateCount; i++)
    {
        const float height = static_cast<float>(RandomInt(600));
        // i % 4 cycles the variants 0..3, one for each of the four snow textures.
        snowTemplates[i] = AddSnowFlake(0, height, 0, 0, -6.0f, 0, i % 4);
    }
}

// Pops an index from the free stack and appends it to the active list. The record's position field
// is the back-link that lets FreeParticle and IsLive find it in constant time.
int CParticles::Alloc(int hidden)
{
    if (!records) return -1;
    // Both counts are checked, so a mismatch between the active list and the free stack cannot
    // overrun either array.
    if (activeCount >= capacity || freeCount <= 0)
    {
        TheLog.Write("#DEBUG: Too many particles allocated");
        return -1;
    }
    const uint32_t index = freeStack[--freeCount];
    activeList[activeCount] = index;
    TParticle& p = records[index];
    p.position = static_cast<uint32_t>(activeCount);
    activeCount++;
    // Only the pointers and hidden are reset here. Every other field holds whatever the previous
    // user left, so the spawner must set them all.
    p.ownerUnit = nullptr;
    p.targetUnit = nullptr;
    p.targetBuilding = nullptr;
    // Only the low 8 bits of hidden are stored.
    p.hidden = static_cast<uint8_t>(hidden);
    return static_cast<int>(index);
}

// Unlinks and deletes the owned object of a corpse or ruin, then swap-removes the record. Example
// with active list [5,9,3]: freeing 9 (position 1) moves 3 into place 1, gives records[3] position
// 1, and leaves 2 active.
bool CParticles::FreeParticle(int index, bool keepOwned)
{
    if (!IsLive(index))
    {
        char line[96];
        std::snprintf(line, sizeof(line), "#DEBUG: CParticles::FreeParticle() invalid index %d", index);
        TheLog.Write(line);
        return false;
    }
    TParticle& p = records[index];
    if (p.type == PT_CORPSE)
    {
        // The record stays live and untouched, so RemoveAtTile can walk past kept corpses.
        if (keepOwned) return false;
        CUnit* unit = p.ownerUnit;
        // The pointer is cleared before any cleanup runs, so nothing reached from here sees the
        // corpse still holding the unit.
        p.ownerUnit = nullptr;
        if (unit)
        {
            if (unit->owner >= 0 && unit->owner < PlayerCount && Players[unit->owner].HasUnit(unit))
                TheLog.Write("#DEBUG: Freeing a unit that still has owner");
            // ForgetUnit skips corpse records, so this loop clears the target-unit fields of every
            // record, corpses included.
            for (int n = 0; n < activeCount; n++)
            {
                TParticle& q = records[activeList[n]];
                if (q.targetUnit == unit)
                {
                    q.targetUnit = nullptr;
                    TheLog.Write("#DEBUG: ParticleSystem -> Deleted corpse still has reference in particles");
                }
            }
            ForgetUnit(unit);
            // The unit covers a size × size square of blocks starting at its blockX, blockY.
            const int size = unit->GetSize();
            if (TheMap.IsOnMap(unit->blockX, unit->blockY) && TheMap.Block(unit->blockX, unit->blockY).unit == unit)
            {
                unit->DetachFromMap();
                LogAssert("#DEBUG: Unit was on map at delete time", 163, SourceName);
            }
            // Clears every footprint block that still names the unit, even after DetachFromMap, so
            // no block keeps a dangling pointer once the unit is deleted.
            for (int i = 0; i < size; i++)
                for (int j = 0; j < size; j++)
                    if (TheMap.IsOnMap(unit->blockX + i, unit->blockY + j) &&
                        TheMap.Block(unit->blockX + i, unit->blockY + j).unit == unit)
                        TheMap.Block(unit->blockX + i, unit->blockY + j).unit = nullptr;
            // Scripts are told about the unit while it still exists.
            CScript::OnUnitDeleted(unit);
            delete unit;
        }
    }
    else if (p.type == PT_RUIN)
    {
        if (keepOwned) return false;
        CBuilding* building = p.targetBuilding;
        p.targetBuilding = nullptr;
        if (building)
        {
            if (building->owner >= 0 && building->owner < PlayerCount && Players[building->owner].HasBuilding(building))
                TheLog.Write("#DEBUG: Freeing a building that still has owner");
            ForgetBuilding(building);
            delete building;
        }
    }
    freeStack[freeCount++] = static_cast<uint32_t>(index);
    const uint32_t place = p.position;
    const uint32_t last = activeList[activeCount - 1];
    activeList[place] = last;
    records[last].position = place;
    activeCount--;
    // This must come after the line above. When the freed record was the last in the list, last
    // equals index and its position was just set to place. capacity is never below activeCount, so
    // IsLive now reports false.
    p.position = static_cast<uint32_t>(capacity); // no longer a place in the list
    p.ownerUnit = p.targetUnit = nullptr;
    p.targetBuilding = nullptr;
    return true;
}

// Runs over active records only.
void CParticles::ForgetUnit(CUnit* unit)
{
    if (!unit || !records) return;
    for (int n = 0; n < activeCount; n++)
    {
        TParticle& p = records[activeList[n]];
        // Leaves a corpse's ownerUnit in place, so FreeParticle still finds and deletes the unit
        // later.
        if (p.type == PT_CORPSE) continue; // a corpse owns its unit
        if (p.ownerUnit == unit) p.ownerUnit = nullptr;
        if (p.targetUnit == unit) p.targetUnit = nullptr;
    }
}

void CParticles::ForgetBuilding(CBuilding* building)
{
    if (!building || !records) return;
    for (int n = 0; n < activeCount; n++)
    {
        TParticle& p = records[activeList[n]];
        // Leaves a ruin's targetBuilding in place for FreeParticle to delete.
        if (p.type == PT_RUIN) continue; // a ruin owns its building
        if (p.targetBuilding == building) p.targetBuilding = nullptr;
    }
}

// References are cleared and scripts notified at once, but deletion waits for DeleteReleased.
void CParticles::ReleaseLater(CUnit* unit)
{
    if (!unit) return;
    ForgetUnit(unit);
    CScript::OnUnitDeleted(unit);
    // A unit released twice is held only once, so it is deleted only once.
    for (CUnit* held : releasedUnits)
        if (held == unit) return;
    releasedUnits.push_back(unit);
}

void CParticles::ReleaseLater(CBuilding* building)
{
    if (!building) return;
    ForgetBuilding(building);
    for (CBuilding* held : releasedBuildings)
        if (held == building) return;
    releasedBuildings.push_back(building);
}

// Each round swaps the lists out before deleting. Objects released by a destructor land in the
// emptied members and are handled in the next round, until both lists stay empty.
void CParticles::DeleteReleased()
{
    // Swapped out first: a destructor may release more.
    while (!releasedUnits.empty() || !releasedBuildings.empty())
    {
        std::vector<CUnit*> units;
        std::vector<CBuilding*> buildings;
        units.swap(releasedUnits);
        buildings.swap(releasedBuildings);
        for (CUnit* unit : units)
        {
            // References are cleared again, since records made after ReleaseLater may name the
            // object.
            ForgetUnit(unit);
            delete unit;
        }
        for (CBuilding* building : buildings)
        {
            ForgetBuilding(building);
            delete building;
        }
    }
}

// The index is checked only against capacity, not liveness. Example: on a map 128 wide, x = 130
// becomes 127.99, which truncates to block 127.
void CParticles::ClampToMap(int index)
{
    if (index < 0 || index >= capacity) return;
    TParticle& p = records[index];
    const float w = static_cast<float>(TheMap.width), h = static_cast<float>(TheMap.height);
    if (p.x < 0) p.x = 0;
    if (p.z < 0) p.z = 0;
    if (p.x >= w) p.x = w - 0.01f;
    if (p.z >= h) p.z = h - 0.01f;
}

// Corpses and ruins survive, because they are freed with keepOwned set.
void CParticles::RemoveAtTile(int x, int z)
{
    int n = 0;
    while (n < activeCount)
    {
        const int index = static_cast<int>(activeList[n]);
        const TParticle& p = records[index];
        // Truncation toward zero puts x = -0.5 on tile 0 and x = 3.7 on tile 3. Weather templates
        // and emitters are always kept.
        const bool keep = p.type == PT_WATER_FLASH || p.type == PT_RAIN_DROP || p.type == PT_SNOW_FLAKE ||
                          IsEmitterType(p.type) || SaturateToInt(p.x) != x || SaturateToInt(p.z) != z;
        if (!keep)
        {
            // A sight record gives its sight back before it goes.
            if (p.type == PT_UNIT_SIGHT) ReleaseUnitSight(index);
            if (p.type == PT_BUILDING_SIGHT) ReleaseBuildingSight(index);
            // After a successful free, place n holds the record moved in from the end, so n is not
            // advanced. A refused corpse or ruin falls through and n advances.
            if (FreeParticle(index, true)) continue; // the last record moved into this place
        }
        n++;
    }
}

// Returns 0 without playing when the index is out of range, there is no local player, or the local
// player cannot see the block. Otherwise it returns the voice bank's result.
int CParticles::PlaySoundAt(int index, int first, int count, bool loop)
{
    if (index < 0 || index >= capacity) return 0;
    const TParticle& p = records[index];
    const int bx = SaturateToInt(p.x), bz = SaturateToInt(p.z);
    CPlayer* local = LocalPlayerRecord();
    if (!local || !local->IsBlockVisible(bx, bz)) return 0;
    return TheVoiceBank.PlayAt(bx, bz, first, count, loop, 100, 0.0f);
}

void CParticles::SetParticlePosition(int index, float x, float y, float z)
{
    if (!IsLive(index)) return;
    TParticle& p = records[index];
    p.x = x;
    p.y = y;
    p.z = z;
}

// ---- Media ---------------------------------------------------------------------------------------

namespace
{
// The alpha and key are stored before Load. PerPixelAlpha bypasses ChooseCode in favour of a fixed
// code.
void LoadTextureWith(CTexture& texture, const char* path, int alpha, uint32_t key)
{
    texture.alpha = alpha;
    texture.colorKey = key;
    texture.code = alpha == PerPixelAlpha ? 12 : CTexture::ChooseCode(alpha, key);
    texture.Load(path);
}
} // namespace

// Releases first, so a second call reloads the media without leaking the first set. Array
// allocations here must stay matched by delete[] in ReleaseResources.
void CParticles::LoadResources()
{
    ReleaseResources();
    smokeTextures = new CTexture[16];
    // -2 - i / 3 gives three textures per value from -2 to -6 and one at -7 (i = 15).
    for (int i = 0; i < 16; i++) LoadTextureWith(smokeTextures[i], "Particles\\smoke.tga", -2 - i / 3, NoColorKey);
    bloodGroundTextures = new CTexture[4];
    for (int i = 0; i < 4; i++)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "Particles\\blood-ground-%d.tga", i + 1);
        LoadTextureWith(bloodGroundTextures[i], path, PerPixelAlpha, NoColorKey);
    }
    stoneMeshes = new C3DObject[3];
    const char* stones[3] = {"Particles\\catapultstone-normal.qjx", "Particles\\catapultstone-fire.qjx",
                             "Particles\\catapultstone-exploding.qjx"};
    for (int i = 0; i < 3; i++)
    {
        stoneMeshes[i].Load(stones[i], 1);
        stoneMeshes[i].LoadTexture(0, "Particles\\catapultstone.tga");
    }
    cannonballMesh = new C3DObject;
    cannonballMesh->Load("Particles\\cannonball.qjx", 1);
    arrowMesh = new C3DObject;
    arrowMesh->Load("Particles\\arrow.qjx", 1);
    arrowMesh->LoadTexture(0, "Particles\\arrow.tga");
    // The 36 textures line up with ArrowShadowNumber's 0..35; the files are numbered 1..36.
    arrowShadowTextures = new CTexture[36];
    for (int i = 0; i < 36; i++)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "Particles\\ArrowShadows\\%d.tga", i + 1);
        LoadTextureWith(arrowShadowTextures[i], path, -3, 0xFF0000);
    }
    smashMeshes = new C3DObject[3];
    const char* smash[3] = {"Particles\\smash-stone.qjx", "Particles\\smash-wood.qjx", "Particles\\smash-tree.qjx"};
    for (int i = 0; i < 3; i++)
    {
        smashMeshes[i].Load(smash[i], 1);
        smashMeshes[i].LoadTexture(0, "Particles\\smash.tga");
    }
    waterFlashTexture = new CTexture;
    LoadTextureWith(*waterFlashTexture, "Particles\\waterflash.tga", -1, NoColorKey);
    shotHitWaterMesh = new C3DObject;
    shotHitWaterMesh->Load("Particles\\shothitwater.qjx", 1);
    shotHitWaterMesh->LoadTexture(0, "Particles\\shothitwater.tga");
    waterRingTextures = new CTexture[8];
    for (int i = 0; i < 8; i++)
        LoadTextureWith(waterRingTextures[i], "Particles\\shothitwaterwave.tga", -1 - 2 * i, NoColorKey);
    shipWaveTexture = new CTexture;
    LoadTextureWith(*shipWaveTexture, "Particles\\shipwave2.tga", -1, NoColorKey);
    flameTextures = new CTexture[2];
    LoadTextureWith(flameTextures[0], "Particles\\flame1-new.tga", -1, NoColorKey);
    LoadTextureWith(flameTextures[1], "Particles\\flame2.tga", -1, NoColorKey);
    flareTexture = new CTexture;
    LoadTextureWith(*flareTexture, "Particles\\flare1.tga", -1, NoColorKey);
    healTexture = new CTexture;
    LoadTextureWith(*healTexture, "Particles\\heal.tga", -1, NoColorKey);
    targetMarkMesh = new C3DObject;
    targetMarkMesh->Load("Particles\\targetmark.qjx", 1);
    targetMarkMesh->LoadTexture(0, "Particles\\targetmark.tga");
    targetMarkMesh->Scale(2.0f);
    // Stays at least 1 even when the mesh reports no frames.
    targetMarkFrames = targetMarkMesh->frameCount > 0 ? targetMarkMesh->frameCount : 1;
    minimapMarkerTexture = new CTexture;
    LoadTextureWith(*minimapMarkerTexture, "Particles\\minimap_marker.tga", -1, NoColorKey);
    explosionMarkTextures = new CTexture[4];
    // Four copies of one image with alpha -2 to -5.
    for (int i = 0; i < 4; i++)
        LoadTextureWith(explosionMarkTextures[i], "Particles\\explosion_mark.tga", -2 - i, NoColorKey);
    rainDropMesh = new C3DObject;
    rainDropMesh->Load("Particles\\raindrip.qjx", 1);
    rainDropMesh->LoadTexture(0, "Particles\\raindrip.tga");
    snowTextures = new CTexture[4];
    for (int i = 0; i < 4; i++)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "Particles\\snow%d.tga", i + 1);
        LoadTextureWith(snowTextures[i], path, -1, NoColorKey);
    }
    bodyPartMeshes = new C3DObject[BodyPartCount];
    // This order sets the mesh index added to PT_BODY_PART.
    const char* parts[BodyPartCount] = {"head",  "arm",      "leg",         "torso",        "meatscrap", "horsehead",
                                        "horseleg", "horsebody", "sword", "shield-wood", "shield-steel", "axe"};
    for (int i = 0; i < BodyPartCount; i++)
    {
        char path[80];
        std::snprintf(path, sizeof(path), "Particles\\BodyParts\\%s.qjx", parts[i]);
        bodyPartMeshes[i].Load(path, 1);
        bodyPartMeshes[i].LoadTexture(0, "Particles\\BodyParts\\texture.tga");
    }
    glowTexture = new CTexture;
    LoadTextureWith(*glowTexture, "Particles\\glow.tga", PerPixelAlpha, NoColorKey);
    magicCastTexture = new CTexture;
    LoadTextureWith(*magicCastTexture, "Particles\\magiccast.tga", -1, NoColorKey);
    magicCastMesh = new C3DObject;
    magicCastMesh->Load("Particles\\magiccast.qjx", 1);
    fountainWaterMesh = new C3DObject;
    // The fountain mesh takes two texture slots, 0 and 1.
    fountainWaterMesh->Load("Objects\\Buildings\\Decoration\\fountain-1-water.qjx", 2);
    fountainWaterMesh->LoadTexture(0, "Objects\\Buildings\\Decoration\\fountain-water-1.tga");
    fountainWaterMesh->LoadTexture(1, "Objects\\Buildings\\Decoration\\fountain-water-2.tga");
}

// Works before any load, because deleting a null pointer does nothing. Each delete form must match
// the new form used in LoadResources.
void CParticles::ReleaseResources()
{
    delete[] smokeTextures;
    delete[] bloodGroundTextures;
    delete waterFlashTexture;
    delete[] waterRingTextures;
    delete shipWaveTexture;
    delete[] flameTextures;
    delete flareTexture;
    delete healTexture;
    delete minimapMarkerTexture;
    delete[] explosionMarkTextures;
    delete[] snowTextures;
    delete glowTexture;
    delete magicCastTexture;
    delete[] arrowShadowTextures;
    delete[] stoneMeshes;
    delete cannonballMesh;
    delete arrowMesh;
    delete[] smashMeshes;
    delete shotHitWaterMesh;
    delete targetMarkMesh;
    delete rainDropMesh;
    delete[] bodyPartMeshes;
    delete magicCastMesh;
    delete fountainWaterMesh;
    // Nulling every pointer makes a second call, for example the destructor after Shutdown, delete
    // nothing.
    smokeTextures = bloodGroundTextures = waterFlashTexture = waterRingTextures = shipWaveTexture = nullptr;
    flameTextures = flareTexture = healTexture = minimapMarkerTexture = explosionMarkTextures = nullptr;
    snowTextures = glowTexture = magicCastTexture = arrowShadowTextures = nullptr;
    stoneMeshes = cannonballMesh = arrowMesh = smashMeshes = shotHitWaterMesh = targetMarkMesh = nullptr;
    rainDropMesh = bodyPartMeshes = magicCastMesh = fountainWaterMesh = nullptr;
    // Back to the default that LoadResources overwrites from the mesh.
    targetMarkFrames = 1;
}
