#include "world/C_GameMap.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "effects/C_EnvironmentFX.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "platform/P_File.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/GlobalFunc_Files.h"

#include <cstring>
#include <vector>

CGameMap TheMap;

TTerrainTexture::~TTerrainTexture()
{
    if (transitions)
        for (int i = 0; i < transitionCount; i++)
            delete transitions[i].texture;
    delete[] transitions;
    delete texture;
}

CGameMap::CGameMap()
    : width(0), height(0), centreX(0), centreY(0), yaw(315), targetYaw(315), distance(500), scrollSpeedX(0),
      scrollSpeedY(0), scrollInputX(0), scrollInputY(0), theme(-1), viewOffset{50, 50, 500}, viewRotation{},
      waterClock(0), waterOffset{0.0f, 0.5f}, frameCounter(1), screenCornerBlocks{}, HooveredBlock{-1, -1},
      dragStart{}, dragEnd{}, hooveredUnit(nullptr), hooveredBuilding(nullptr), hooveredDecoration(nullptr),
      hintUnit(nullptr), hintBuilding(nullptr), unitMinimapSide(0), blinkPhase(0), textureCount(0),
      defaultTexture(0), terrainTextures(nullptr), treeColours{}, goldColours{}, stoneColours{}, waterColours{},
      waterAverage{}, waterTextures(nullptr), shoreTextures(nullptr), terrainMinimap(nullptr),
      unitMinimap(nullptr), weatherKind(0)
{
    std::memset(CornerHeight, 0, sizeof(CornerHeight));
    std::memset(CornerShade, 0, sizeof(CornerShade));
    std::memset(cornerColour, 0, sizeof(cornerColour));
    std::memset(CornerTexture, 0, sizeof(CornerTexture));
    std::memset(WeatherMap, 0, sizeof(WeatherMap));
    std::memset(AITiltMap, 0, sizeof(AITiltMap));
    for (TMapBlock& block : Blocks)
    {
        block = TMapBlock{};
        block.regionId = NoRegion;
        block.decorationObject = NoDecorationObject;
        block.variation = static_cast<uint32_t>(RandomInt(1024));
    }
    for (TPlayerDefaults& slot : playerDefaults)
    {
        slot.playerType = slot.colourScheme = slot.teamId = 0;
        slot.initialWood = slot.initialStone = slot.initialGold = 0;
        std::memset(slot.technologyStates, 0, sizeof(slot.technologyStates));
        std::memset(slot.unitEnabled, 0, sizeof(slot.unitEnabled));
        std::memset(slot.buildingEnabled, 0, sizeof(slot.buildingEnabled));
        slot.startViewX = slot.startViewY = 0;
        slot.enableStarving = 0;
        slot.populationLimit = 0;
    }
}

int GetMapCornerByte(int x, int y)
{
    if (x < 0 || y < 0 || x >= MapCornerSize || y >= MapCornerSize)
        return -1;
    return static_cast<int8_t>(TheMap.CornerTexture[x * MapCornerSize + y]);
}

// ---- Minimaps -------------------------------------------------------------------------------

void CGameMap::FreeMinimap()
{
    if (terrainMinimap || unitMinimap)
        TheLog.Write("-Free Minimap");
    delete terrainMinimap;
    delete unitMinimap;
    terrainMinimap = nullptr;
    unitMinimap = nullptr;
}

namespace
{
// A block holding a unit or building while the map is freed: what freeing in the blocks' column
// order does there. Freeing only clears pointers, and an object is freed at its origin block only
// (where nothing else can have cleared it first), so the pass that lists the blocks decides it.
struct TFreedBlock
{
    enum : uint8_t
    {
        FREE_HERE, // the object's origin: freed here
        GONE,      // freed at an earlier block: the pointer is cleared
        STAYS      // freed later or never: left as it is
    };
    int32_t index;
    uint8_t action;
    void* object;
};

// How many entries ahead the freeing loop fetches blocks and objects.
constexpr size_t FreeAhead = 4;

// The action at block (x, y) of the w x h area for an object whose origin is (ox, oy); `holds`
// says whether the origin block (by index) holds the object.
template <class Holds>
uint8_t FreedAction(int x, int y, int ox, int oy, int w, int h, Holds holds)
{
    if (ox == x && oy == y) return TFreedBlock::FREE_HERE;
    const bool earlier = ox < x || (ox == x && oy < y);
    const bool freed = ox >= 0 && oy >= 0 && ox < w && oy < h && earlier && holds(ox * MapMaxSize + oy);
    return freed ? TFreedBlock::GONE : TFreedBlock::STAYS;
}

// A single-level texture of the code, every texel zero (zero unit texels vanish under the alpha test).
CTexture* CreateZeroTexture(int w, int h, int code)
{
    CTexture* texture = new CTexture;
    texture->code = code;
    texture->singleLevel = 1;
    texture->Create(w, h);
    texture->Lock();
    // Row by row within the pitch; nothing to clear without storage.
    if (texture->lockedBits)
        for (int y = 0; y < texture->height; y++)
            std::memset(texture->lockedBits + static_cast<size_t>(y) * (texture->lockedPitch / 2), 0,
                        static_cast<size_t>(texture->width) * sizeof(uint16_t));
    texture->Unlock();
    return texture;
}
} // namespace

void CGameMap::InitMinimap()
{
    FreeMinimap();
    if (width < 1 || height < 1)
        return;
    terrainMinimap = CreateZeroTexture(width, height, 16);
    unitMinimapSide = width < MinimapUnitSide ? width : MinimapUnitSide;
    unitMinimap = CreateZeroTexture(unitMinimapSide, unitMinimapSide, 15);
}

// ---- New and Free ---------------------------------------------------------------------------

void CGameMap::New(int newWidth, int newHeight, int texture, int newTheme)
{
    TheLog.Write("New map");
    Free();
    TheCursors.Set(1);
    Particles.Reset();

    if (newTheme != -1)
    {
        const char* file = ThemeFileName(newTheme);
        if (file)
            LoadTheme(file);
        else
            newTheme = -1;
    }
    theme = newTheme;

    TheLog.Write("Initializing players");
    for (int i = 0; i < PlayerCount; i++)
    {
        TPlayerDefaults& slot = playerDefaults[i];
        std::memset(slot.buildingEnabled, 1, sizeof(slot.buildingEnabled));
        std::memset(slot.unitEnabled, 1, sizeof(slot.unitEnabled));
        slot.colourScheme = static_cast<uint32_t>(i);
        CStr number;
        number.SetNumber(i + 1, 0, ' ');
        slot.name = CStr("Player ") + number.c_str();
        slot.playerType = PLAYER_LOCAL;
        slot.initialWood = slot.initialStone = slot.initialGold = 1000;
        slot.teamId = 0;
        slot.startViewX = slot.startViewY = 0;
        slot.enableStarving = 1;
        slot.populationLimit = 256;
        slot.scriptName = "";
        std::memset(slot.technologyStates, 0, sizeof(slot.technologyStates));
        // The slot's values: local, team 0, its colour and no script (which compiles the empty script).
        Players[i].Init(i, 0, PLAYER_LOCAL, nullptr);
        Players[i].name = slot.name.c_str();
        Players[i].colourScheme = static_cast<int32_t>(slot.colourScheme);
    }
    // Local players of one team already ally each other; research progress starts at 0.
    for (CPlayer& player : Players)
        for (CTechnology& technology : player.technologies)
            technology.progress = 0.0f;

    width = newWidth < 1 ? 1 : (newWidth > MapMaxSize ? MapMaxSize : newWidth);
    height = newHeight < 1 ? 1 : (newHeight > MapMaxSize ? MapMaxSize : newHeight);
    InitMinimap();

    for (TMapBlock& block : Blocks)
        block = TMapBlock{};
    std::memset(cornerColour, 0, sizeof(cornerColour));
    std::memset(CornerHeight, 0, sizeof(CornerHeight));
    std::memset(CornerShade, 0, sizeof(CornerShade));
    std::memset(AITiltMap, 0, sizeof(AITiltMap));

    if (theme != -1 && textureCount > 0)
    {
        if (texture > textureCount - 1)
            texture = textureCount - 1;
        if (texture < 0)
            texture = 0;
        for (int x = 0; x <= width; x++)
            for (int y = 0; y <= height; y++)
                CornerTexture[x * MapCornerSize + y] = static_cast<uint8_t>(texture);
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
            {
                TGroundMixPass* mix = Block(x, y).groundMix;
                mix[0] = {static_cast<uint8_t>(texture), 255};
                mix[1] = {255, 255};
                mix[2] = {255, 255};
                mix[3] = {255, 255};
            }
    }
    for (TMapBlock& block : Blocks)
        block.decorationObject = NoDecorationObject;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            Block(x, y).variation = static_cast<uint32_t>(RandomInt(1024));

    std::memset(WeatherMap, 0, sizeof(WeatherMap));
    weatherKind = 0;

    if (theme != -1)
        UpdateShading(0, 0, -1, -1);

    centreX = 0;
    centreY = 0;
    TheCursors.Set(0);
    EnvironmentFX.InitEnvironment(true);
}

namespace
{
bool OccupiedFromFields(const TMapBlock& block)
{
    return block.blocked && (!block.building || block.building->GetResourceKind() != 2);
}
} // namespace

void CGameMap::SyncTree(TMapBlock& block)
{
    block.tree = block.building && block.building->GetResourceKind() == 2 ? 1 : 0;
}

void CGameMap::SyncTree(int x, int y)
{
    if (IsOnMap(x, y)) SyncTree(Block(x, y));
}

void CGameMap::SyncAllTrees()
{
    for (TMapBlock& block : Blocks) SyncTree(block);
}

int CGameMap::OccupiedMismatches() const
{
    int count = 0;
    for (const TMapBlock& block : Blocks) count += IsOccupied(block) != OccupiedFromFields(block);
    return count;
}

void CGameMap::Free()
{
    FreeMinimap();
    // The minimap's view outline goes with the map: the next map's first minimap shows none of it.
    for (TMapPoint& corner : screenCornerBlocks)
        corner = TMapPoint{};
    if (theme == -1)
    {
        std::memset(AITiltMap, 0, sizeof(AITiltMap));
        if (terrainTextures)
            FreeTerrainTextures();
        theme = -1;
        return;
    }
    TheLog.Write("Releasing map data");

    const int w = width < 0 ? 0 : (width > MapMaxSize ? MapMaxSize : width);
    const int h = height < 0 ? 0 : (height > MapMaxSize ? MapMaxSize : height);

    // The blocks holding objects first, each object fetched ahead; their actions once all are listed.
    std::vector<TFreedBlock> unitBlocks, buildingBlocks;
    for (int x = 0; x < w; x++)
    {
        const TMapBlock* column = &Blocks[x * MapMaxSize];
        for (int y = 0; y < h; y++)
        {
            // Most blocks hold nothing: four at a time are passed over with one test.
            if ((y & 3) == 0 && y + 4 <= h)
            {
                uintptr_t any = 0;
                for (int k = y; k < y + 4; k++)
                    any |= reinterpret_cast<uintptr_t>(column[k].unit) | reinterpret_cast<uintptr_t>(column[k].building);
                if (!any)
                {
                    y += 3;
                    continue;
                }
            }
            if (CUnit* unit = column[y].unit)
            {
                __builtin_prefetch(unit);
                unitBlocks.push_back({x * MapMaxSize + y, TFreedBlock::STAYS, unit});
            }
            if (CBuilding* building = column[y].building)
            {
                __builtin_prefetch(building);
                buildingBlocks.push_back({x * MapMaxSize + y, TFreedBlock::STAYS, building});
            }
        }
    }
    for (TFreedBlock& entry : unitBlocks)
    {
        CUnit* unit = static_cast<CUnit*>(entry.object);
        entry.action = FreedAction(entry.index / MapMaxSize, entry.index % MapMaxSize, unit->blockX, unit->blockY, w,
                                   h, [&](int o) { return Blocks[o].unit == unit; });
    }
    for (TFreedBlock& entry : buildingBlocks)
    {
        CBuilding* building = static_cast<CBuilding*>(entry.object);
        entry.action = FreedAction(entry.index / MapMaxSize, entry.index % MapMaxSize, building->x, building->y, w,
                                   h, [&](int o) { return Blocks[o].building == building; });
    }

    TheLog.Write("-Terrain units");
    for (const TFreedBlock& entry : unitBlocks)
    {
        TMapBlock& block = Blocks[entry.index];
        if (entry.action == TFreedBlock::GONE)
            block.unit = nullptr;
        if (entry.action != TFreedBlock::FREE_HERE)
            continue;
        CUnit* unit = static_cast<CUnit*>(entry.object);
        CPlayer* owner = nullptr;
        for (CPlayer& player : Players)
            if (player.unitList && player.HasUnit(unit))
            {
                owner = &player;
                break;
            }
        if (!owner)
            TheLog.Write("#DEBUG: Freeing a unit that has no owner");
        else
        {
            int slot = 0;
            while (owner->unitList[slot] != unit)
                slot++;
            owner->unitList[slot] = owner->unitList[--owner->unitCount];
            owner->unitList[slot]->listIndex = slot;
            owner->unitList[owner->unitCount] = nullptr;
        }
        unit->SetOnMap(false);
        block.unit = nullptr;
        CScript::OnUnitDeleted(unit);
        delete unit;
    }

    TheLog.Write("-Terrain buildings");
    freeingBuildings = true;
    for (size_t k = 0; k < buildingBlocks.size(); k++)
    {
        const TFreedBlock& entry = buildingBlocks[k];
        // The block and object a few entries on are fetched while this one is freed.
        if (k + FreeAhead < buildingBlocks.size())
        {
            __builtin_prefetch(&Blocks[buildingBlocks[k + FreeAhead].index], 1);
            __builtin_prefetch(buildingBlocks[k + FreeAhead].object, 1);
        }
        TMapBlock& block = Blocks[entry.index];
        if (entry.action == TFreedBlock::GONE)
        {
            block.building = nullptr;
            SyncTree(block);
        }
        if (entry.action != TFreedBlock::FREE_HERE)
            continue;
        CBuilding* building = static_cast<CBuilding*>(entry.object);
        // Off the blocks first: sight, AI tilt and wall runs let go of it (its other blocks too).
        building->RemoveFromMap();
        block.building = nullptr;
        SyncTree(block);
        const int owner = building->owner;
        // Only listed buildings are in the list: an unlisted one leaves the count alone.
        if (owner >= 0 && owner < PlayerCount && building->buildProgress >= 100.0f)
        {
            CPlayer& player = Players[owner];
            for (int k = 0; player.buildingList && k < player.buildingCount; k++)
                if (player.buildingList[k] == building)
                {
                    player.buildingList[k] = player.buildingList[--player.buildingCount];
                    player.buildingList[player.buildingCount] = nullptr;
                    break;
                }
        }
        delete building;
    }
    // The buildings leave their tilt behind (nothing reads it meanwhile): cleared once, here.
    freeingBuildings = false;
    std::memset(AITiltMap, 0, sizeof(AITiltMap));

    TheLog.Write("-Terrain textures");
    FreeTerrainTextures();

    TheLog.Write("-Players");
    for (CPlayer& player : Players)
        player.Free();
    TheLog.Write("Map freed");
    theme = -1;
}

void CGameMap::FreeTerrainTextures()
{
    if (terrainTextures)
    {
        for (int i = 0; i < textureCount; i++)
        {
            TTerrainTexture& record = terrainTextures[i];
            for (int j = 0; record.transitions && j < record.transitionCount; j++)
                delete record.transitions[j].texture;
            delete[] record.transitions;
            record.transitions = nullptr;
            record.transitionCount = 0;
            record.name = "";
            delete record.texture;
            record.texture = nullptr;
        }
        delete[] terrainTextures;
    }
    terrainTextures = nullptr;
    textureCount = 0;
    delete[] waterTextures;
    waterTextures = nullptr;
    delete[] shoreTextures;
    shoreTextures = nullptr;
}

// ---- Map file -------------------------------------------------------------------------------

bool CGameMap::SaveMapFile(const char* path)
{
    if (!path || !*path)
        return false;
    TheLog.Write(CStr("Saving map file:") + path);
    CMemoryBlock stream;
    stream.Create(16384);
    WriteMapFile(&stream);
    // The new file is complete under a temporary name before the old one becomes the backup.
    CStr tempPath(CStr(path) + ".tmp");
    if (stream.error || !WriteWholeFile(tempPath, stream.data, static_cast<size_t>(stream.size)))
    {
        TheLog.Write(CStr("Error writing file: ") + path);
        stream.Free();
        return false;
    }
    if (Config.BackupFiles && plat::FileExistsOnDisk(path))
        RenameFile(path, BackupName(path));
    if (!RenameFile(tempPath, path))
    {
        TheLog.Write(CStr("Error writing file: ") + path);
        plat::FileDelete(tempPath);
        stream.Free();
        return false;
    }
    stream.Free();
    return true;
}
