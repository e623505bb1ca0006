// The one game map: blocks, corners and their per-map data.
#pragma once

#include "engine/C_Str.h"

#include <cstdint>

class CUnit;
class CBuilding;

constexpr int MapMaxSize = 256;                          // blocks per side
constexpr int MapCornerSize = MapMaxSize + 1;            // corners per side
constexpr int MapBlockCount = MapMaxSize * MapMaxSize;   // block grid, index x * 256 + y
constexpr int MapCornerCount = MapCornerSize * MapCornerSize; // corner grids, index x * 257 + y

constexpr uint16_t NoRegion = 0xFFFF;      // region id of an unlabelled block
constexpr int16_t NoDecorationObject = -1; // 65535 in the 16-bit field

// One texture pass of a block; texture 255 ends the list.
struct TGroundMixPass
{
    uint8_t texture;
    uint8_t transition; // 255 = the whole block in the full texture
};

struct TMapBlock
{
    int16_t waterLevel;     // 0 dry; below 7 walkable ground or shallows, 7 and more deep water
    int16_t shoreDirection; // -1 = no shore block, else degrees toward land
    uint32_t viewStamp;     // frame at which the block was last listed in view
    uint8_t blocked;        // 1 = no unit may enter
    uint8_t markedBlocked;  // 1 = blocked whatever the terrain (editor)
    uint8_t splitDiagonal;  // 1 = quad split along (x+1, y)-(x, y+1)
    uint32_t variation;     // 0..1023
    uint16_t regionId;      // island or ocean id; 0xFFFF = none
    CUnit* unit;            // unit standing on the block
    CBuilding* building;    // building, resource or decoration covering the block
    int16_t decorationObject; // -1 = none
    TGroundMixPass groundMix[4];
};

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

class CGameMap
{
  public:
    CGameMap();
    CGameMap(const CGameMap&) = delete;
    CGameMap& operator=(const CGameMap&) = delete;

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
    float waterClock;
    float waterOffset[2];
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

    int32_t CornerHeight[MapCornerCount];
    TMapBlock Blocks[MapBlockCount];
    uint32_t CornerShade[MapCornerCount];
    uint32_t cornerColour[MapCornerCount];
    uint8_t CornerTexture[MapCornerCount];
    uint32_t weatherKind; // TENUMWEATHER
    uint8_t WeatherMap[MapBlockCount];
    int8_t AITiltMap[MapBlockCount];

    TPlayerDefaults playerDefaults[8];
};

extern CGameMap TheMap;
