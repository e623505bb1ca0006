// The random map generator: builds a whole playable map into the global map and the players.
#pragma once

#include "editor/C_PushCircles.h"
#include "editor/C_RandomMapPresets.h"

#include <cstdint>

class CBuilding;
class CUnit;

// The generator's parameter block (32 words).
struct TRandomMapParams
{
    int32_t theme;             // 0 continental, 1 winter, 2 swamp
    int32_t width;
    int32_t height;
    int32_t players;
    int32_t islandDivisor;
    int32_t gameMode;          // 0 standard, 1 defend the crown
    int32_t difficulty;        // 0 easy .. 3 very hard
    int32_t weatherMode;       // 0 none, 1 field, 2 full, 3 clear
    int32_t baseHeight;
    int32_t heightAmplitude;
    int32_t chunkSize;
    int32_t seedRange;
    int32_t displacementRange;
    int32_t smoothingPasses;
    int32_t mountainCount;
    int32_t mountainScale;
    int32_t riverCount;        // clearing circles
    int32_t wood;
    int32_t stone;
    int32_t gold;
    int32_t unused20;
    int32_t sitesPerPlayer;
    int32_t siteAmount;
    int32_t largestGroup;
    int32_t extraSites;
    int32_t unused25;
    int32_t extraMin;
    int32_t extraMax;
    int32_t resourcesLevel;
    float innerDivisor;
    float outerDivisor;
    float marginDivisor;
};

// Receives the generator's progress; UpdateProgress is called after every change of the counters.
class CRandomMapProgress
{
  public:
    virtual ~CRandomMapProgress() = default;
    virtual void InitScreen() {}
    virtual void ShutdownScreen() {}
    virtual int UpdateProgress() = 0;

    int32_t state = 1;
    int32_t phase = 1; // 0 terrain, 1 textures, 2 players and resources
    int32_t totalSteps = 100;
    int32_t stepsDone = 0;
};

// A smooth random field of (size + 1)^2 cells.
struct TNoiseField
{
    TNoiseField() = default;
    ~TNoiseField();
    TNoiseField(const TNoiseField&) = delete;
    TNoiseField& operator=(const TNoiseField&) = delete;

    void Init(int fieldSize);
    void Generate();
    // Init, then Generate values low..high over chunks of the given size (seed and displacement
    // ranges 2000, 8 smoothing passes).
    void Make(int fieldSize, int low, int high, int chunk);
    int Get(int x, int y) const { return cells[x * (size + 1) + y]; }

    int32_t size = 0;
    int32_t* cells = nullptr;
    uint8_t* set = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t chunkSize = 1;
    int32_t seedRange = 2000;
    int32_t displacementRange = 2000;
    int32_t smoothingPasses = 8;
};

struct TRandomBlock
{
    uint8_t kind;        // 0 land, 1 water
    int32_t shore;       // target height: positive on land, negative on water, within -30..30
    int32_t pitch;       // degrees 0..90
    int32_t treeDensity; // percent
};

struct TRandomCorner
{
    int32_t height;
    uint8_t fixed;
    int32_t texture; // -1 = none yet
};

struct TRandomMapPoint
{
    int32_t x;
    int32_t y;
};

struct TRandomMapPlayer
{
    TRandomMapPoint connections[8];
    int32_t connectionCount;
};

struct TRandomMapBridge
{
    TRandomMapPoint start;
    TRandomMapPoint end;
};

constexpr int RandomMapBlockSide = 256;
constexpr int RandomMapCornerSide = 257;

class CRandomMapGenerator
{
  public:
    CRandomMapGenerator();
    virtual ~CRandomMapGenerator();
    CRandomMapGenerator(const CRandomMapGenerator&) = delete;
    CRandomMapGenerator& operator=(const CRandomMapGenerator&) = delete;

    virtual void ShapeLand();
    virtual int GetShoreSteepness() { return 1; }

    // The whole run; failures are logged.
    void Generate(const TRandomMapParams& parameters);

    // Steps (C_RandomMapGenerator_Steps.cpp).
    void NewMap();
    void PlaceStarts();
    void ComputeShoreDistances();
    void ComputeBaseHeights();
    void RaiseMountains();
    void SmoothAndSlope();
    void PaintCornerTextures();
    void CopyTerrainToMap();
    void SetUpPlayers();
    void PlaceResourcesAndRoutes();
    void PlantExtraResourcesAndTrees();
    void MakeWeather();

    // Terrain helpers.
    void ProcessChunk(int x0, int y0, int size);
    void SeedCorner(int x, int y, int step);
    void DisplaceSquare(int x0, int y0, int x1, int y1, int step);
    void StampTemplate(const class CTGA& picture, int x, int y);
    int PickTexture(int x, int y, int coast, int pitch, int noise);
    int PresetZeroTexture() const;

    // Objects (C_RandomMapGenerator_Defaults.cpp).
    void PlaceStandardStart(int player);
    void PlaceCrownStart(int player);
    bool PlaceBuilding(int player, CBuilding* building, int x, int y);
    CUnit* PlaceUnit(int player, int unitCast, int x, int y);
    // Places a resource site near (x, y); with route the player's first unit clears a path to it.
    CBuilding* PlaceResourceSite(int player, int resourceKind, int amount, int x, int y, bool route,
                                 const char* noPlaceMessage, const char* noProbeMessage);
    bool ClearRoute(int player, CUnit* from, int goalX, int goalY, int base, int range);
    void ClearTrees(int x, int y, int radius);
    CUnit* FirstUnit(int player) const;
    // No building, resource or decoration on the footprint yet.
    static bool IsFootprintFree(int x, int y, int w, int h);

    // Land growth of the islands and rivers maps (C_RandomMap_Islands.cpp).
    void GrowRegion(int player, int regionSize, int minDistance);
    void MarkForbidden(int minDistance);
    bool HasFreeNeighbour(int x, int y) const;

    TRandomBlock& Block(int x, int y) { return blocks[x * RandomMapBlockSide + y]; }
    const TRandomBlock& Block(int x, int y) const { return blocks[x * RandomMapBlockSide + y]; }
    TRandomCorner& Corner(int x, int y) { return corners[x * RandomMapCornerSide + y]; }
    // The block under a corner, clamped to the map.
    const TRandomBlock& BlockUnderCorner(int x, int y) const;
    void Advance();

    TRandomMapParams params{};
    TRandomMapPoint starts[8]{};
    TRandomBlock* blocks;   // 256 x 256
    TRandomCorner* corners; // 257 x 257
    TThemePreset themePreset;
    int32_t baseGroup = -1;
    bool presetLoaded = false;
    TRandomMapPlayer playerRecords[8]{};
    T_Array<TRandomMapBridge> bridges;
    CRandomMapProgress* progress = nullptr;
    TNoiseField textureNoise[2];

    // Islands and rivers: forbidden mask and region owners (255 = none).
    uint8_t* forbidden = nullptr;
    uint8_t* owners = nullptr;
};

class CRandomMapIslands : public CRandomMapGenerator
{
  public:
    CRandomMapIslands();
    void ShapeLand() override;
};

class CRandomMapRivers : public CRandomMapGenerator
{
  public:
    CRandomMapRivers();
    void ShapeLand() override;
    int GetShoreSteepness() override { return 3; }
    void BuildBridges();
};
