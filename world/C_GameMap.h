// The one game map: blocks, corners and their per-map data.
#pragma once

#include "engine/C_Str.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CUnit;
class CBuilding;
class CTexture;
class CSaveGame;
class CMemoryBlock;

constexpr int MapMaxSize = 256;                          // blocks per side
constexpr int MapCornerSize = MapMaxSize + 1;            // corners per side
constexpr int MapBlockCount = MapMaxSize * MapMaxSize;   // block grid, index x * 256 + y
constexpr int MapCornerCount = MapCornerSize * MapCornerSize; // corner grids, index x * 257 + y
inline int CornerIndex(int x, int y)
{
    return x * MapCornerSize + y;
}

constexpr uint16_t NoRegion = 0xFFFF;      // region id of an unlabelled block
constexpr int16_t NoDecorationObject = -1; // 65535 in the 16-bit field

constexpr int ThemeImageBytes = 256 * 256 * 4;     // one terrain image in a theme file
constexpr int ThemeTransitionSide = 64;            // transition images are 64 x 64
constexpr int MaxThemeTextures = 255;              // texture ids are bytes; 255 ends a pass list
constexpr int MinimapUnitSide = 64;                // largest unit minimap

// TENUMMAPTHEME
enum
{
    MAPTHEME_NONE = -1,
    MAPTHEME_CONTINENTAL = 0,
    MAPTHEME_WINTER = 1,
    MAPTHEME_SWAMP = 2,
    MAPTHEME_CAVE = 3
};

// One texture pass of a block; texture 255 ends the list.
struct TGroundMixPass
{
    uint8_t texture;
    uint8_t transition; // 255 = the whole block in the full texture
};

struct TMapBlock
{
    // Ordered so that a block takes 48 bytes: fewer cache lines for each pass over the map.
    CUnit* unit;            // unit standing on the block
    CBuilding* building;    // building, resource or decoration covering the block
    uint32_t viewStamp;     // frame at which the block was last listed in view
    uint32_t variation;     // 0..1023
    int16_t waterLevel;     // 0 dry; below 7 walkable ground or shallows, 7 and more deep water
    int16_t shoreDirection; // -1 = no shore block, else degrees toward land
    uint16_t regionId;      // island or ocean id; 0xFFFF = none
    int16_t decorationObject; // -1 = none
    TGroundMixPass groundMix[4];
    uint8_t blocked;        // 1 = no unit may enter
    uint8_t markedBlocked;  // 1 = blocked whatever the terrain (editor)
    uint8_t splitDiagonal;  // 1 = quad split along (x+1, y)-(x, y+1)
    uint8_t tree;           // the building is a tree: blocked, yet diagonal steps pass beside it (SyncTree)
};
static_assert(sizeof(TMapBlock) == 48);

// The set-up of one player slot as the map defines it.
struct TPlayerDefaults
{
    CStr name;
    CStr scriptName;
    uint32_t playerType;   // TENUMPLAYERTYPE
    uint32_t colourScheme;
    uint32_t teamId;
    uint32_t initialWood;
    uint32_t initialStone;
    uint32_t initialGold;
    uint32_t technologyStates[61]; // TENUMTECHSTATE
    uint8_t unitEnabled[36];
    uint8_t buildingEnabled[19];
    int32_t startViewX;
    int32_t startViewY;
    uint8_t enableStarving;
    uint32_t populationLimit;
};

struct TMapPoint
{
    int32_t x;
    int32_t y;
};

// A texture painted over only some corners of a block.
struct TTerrainTransition
{
    uint8_t mask[4];              // corners (x, y), (x+1, y), (x+1, y+1), (x, y+1); 1 = covered
    CTexture* texture = nullptr;  // 64 x 64, owned
};

// One terrain texture of the theme.
struct TTerrainTexture
{
    TTerrainTexture() = default;
    ~TTerrainTexture();
    TTerrainTexture(const TTerrainTexture&) = delete;
    TTerrainTexture& operator=(const TTerrainTexture&) = delete;

    CTexture* texture = nullptr; // owned
    CStr name;                   // upper case
    // The 4 x 4 minimap sample ([x mod 4][y mod 4] at index x * 4 + y) at 25, 50, 75 and 100 %
    // brightness, 32-bit ARGB.
    uint32_t samples[4][16] = {};
    int32_t transitionCount = 0;
    TTerrainTransition* transitions = nullptr; // owned
};

class CGameMap
{
  public:
    CGameMap();
    CGameMap(const CGameMap&) = delete;
    CGameMap& operator=(const CGameMap&) = delete;

    // Map lifecycle.
    void New(int newWidth, int newHeight, int texture, int newTheme);
    void Free();
    // The tree flag from the block's building: every change of the building calls it, so that
    // "blocked and no tree" is the occupied test without a look at the building.
    static void SyncTree(TMapBlock& block);
    void SyncTree(int x, int y);
    void SyncAllTrees();
    static bool IsOccupied(const TMapBlock& block) { return block.blocked && !block.tree; }
    // Blocks whose occupied test by the flag differs from the full test (0 when every change kept it).
    int OccupiedMismatches() const;
    void FreeTerrainTextures();
    void FreeMinimap();
    void InitMinimap();
    // False (the reason logged) when the file could not be written; the old file then stays.
    bool SaveMapFile(const char* path);
    void WriteMapFile(CMemoryBlock* stream);

    // Queries.
    float GetHeight(float x, float y) const;
    float GetSurfaceHeight(float x, float y) const;
    void MapToScreen(float x, float y, float heightOffset, float* out) const;
    void MapToScreenAtHeight(float x, float y, float atHeight, float* out) const;

    // Terrain upkeep; w = h = -1 means the whole map.
    void UpdateShading(int x, int y, int w, int h);
    // Set while a map load runs: the whole-map pass at its end shades the corners 0..width x
    // 0..height again, so partial passes within them leave the corners (light, shadows, fog,
    // colours) alone; with `blocks` (while the old map is freed, every block written again
    // after) they do nothing at all there.
    struct TShadeLater
    {
        int32_t width = -1, height = -1;
        bool blocks = false;
    } shadeLater;
    // Set while Free takes the buildings off the map: the AI tilt map is cleared after them.
    bool freeingBuildings = false;
    void AddAITilt(CBuilding* object, int x, int y, int margin, int delta);
    // Timer thread.
    void AnimateWater(int ticks);
    void LabelRegions();
    void LabelRegionsByFlood(); // the same, one flood per island or sea
    // UpdateGroundMixAll, UpdateShading (0, 0, -1, -1) and, when asked, LabelRegions: the same
    // results, with the blocks written in one pass. origins, when given, gets each building met on
    // its own origin block, in the blocks' column order (x, then y).
    void UpdateWholeMap(bool labelRegions, std::vector<CBuilding*>* origins = nullptr);

    // The map's part of a saved game; a refused section fails the stream ("Error reading file").
    void AddBuildingReferences();
    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream);

    // Themes and ground mix.
    static const char* ThemeFileName(int themeId);
    // Reads a theme file; a damaged file is a fatal error.
    void LoadTheme(const char* path);
    // The same, but false (nothing loaded, the reason logged) for a missing or damaged file.
    bool ReadThemeFile(const char* path);
    int FindTerrainTexture(const char* name) const;
    void UpdateGroundMix(int x, int y);
    // UpdateGroundMix of every block of the map in one pass.
    void UpdateGroundMixAll();
    // Each texture's transition for each corner mask (bit k = corner k); 255 = none.
    typedef uint8_t TTransitionTable[256][16];
    void BuildTransitionTable(TTransitionTable& table) const;
    void ComputeGroundMix(TMapBlock& block, int c0, int c1, int c2, int c3) const;
    int FindTerrainTransition(int texture, int m0, int m1, int m2, int m3) const;

    TMapBlock& Block(int x, int y) { return Blocks[x * MapMaxSize + y]; }
    const TMapBlock& Block(int x, int y) const { return Blocks[x * MapMaxSize + y]; }
    bool IsOnMap(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    int32_t width;
    int32_t height;

    // Camera.
    float centreX;
    float centreY;
    float yaw;
    float targetYaw;
    float distance;
    float scrollSpeedX;
    float scrollSpeedY;
    int32_t scrollInputX;
    int32_t scrollInputY;

    int32_t theme; // TENUMMAPTHEME; -1 = no map

    // View data.
    float viewOffset[3];
    float viewRotation[9];
    // Written by the timer thread (AnimateWater), read by the renderer.
    std::atomic<float> waterClock;
    std::atomic<float> waterOffset[2];
    uint32_t frameCounter;
    TMapPoint screenCornerBlocks[4];
    TMapPoint HooveredBlock;
    TMapPoint dragStart;
    TMapPoint dragEnd;
    CUnit* hooveredUnit;
    CBuilding* hooveredBuilding;
    CBuilding* hooveredDecoration;
    CUnit* hintUnit;
    CBuilding* hintBuilding;
    int32_t unitMinimapSide;
    uint8_t blinkPhase;

    // Theme.
    int32_t textureCount;
    int32_t defaultTexture;
    TTerrainTexture* terrainTextures; // owned, textureCount records
    uint32_t treeColours[4];          // minimap ramps by brightness level, 32-bit ARGB
    uint32_t goldColours[4];
    uint32_t stoneColours[4];
    uint32_t waterColours[4];
    int32_t waterAverage[3];          // red, green, blue of the first water image
    CTexture* waterTextures;          // owned array of 2
    CTexture* shoreTextures;          // owned array of 4

    // Minimaps.
    CTexture* terrainMinimap; // width x height
    CTexture* unitMinimap;    // min(width, 64) a side

    int32_t CornerHeight[MapCornerCount];
    TMapBlock Blocks[MapBlockCount];
    uint32_t CornerShade[MapCornerCount];
    uint32_t cornerColour[MapCornerCount];
    uint8_t CornerTexture[MapCornerCount];
    uint32_t weatherKind; // TENUMWEATHER
    uint8_t WeatherMap[MapBlockCount];
    int8_t AITiltMap[MapBlockCount];

    TPlayerDefaults playerDefaults[8];

    // The view of the map (camera, visible blocks, drawing, minimap, map input) lives in TheMapView.
    void ComputeVisibleBlocks();
    void Render();
    void UpdateCamera(int ticks);
    void UpdateMinimap();
    void RenderMinimap();
    bool OnMinimapClick();
    bool OnMinimapRightClick();
    bool OnKeyDown(uint32_t key);
    bool OnChar(uint32_t character);

  private:
    // The upkeep pass; over the whole map it can also mix the ground and label the regions of
    // each block column as it writes it.
    void ShadeArea(int x, int y, int w, int h, bool mixGround, bool labelRegions,
                   std::vector<CBuilding*>* origins = nullptr);
};

extern CGameMap TheMap;

// Texture id of corner (x, y) as a signed byte.
int GetMapCornerByte(int x, int y);
