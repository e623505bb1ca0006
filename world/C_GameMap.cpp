#include "world/C_GameMap.h"

#include "engine/GlobalFunc.h"

#include <cstring>

CGameMap TheMap;

CGameMap::CGameMap()
    : width(0), height(0), centreX(0), centreY(0), yaw(315), targetYaw(315), distance(500), scrollSpeedX(0),
      scrollSpeedY(0), scrollInputX(0), scrollInputY(0), theme(-1), viewOffset{50, 50, 500}, viewRotation{},
      waterClock(0), waterOffset{0, 0.5f}, frameCounter(1), screenCornerBlocks{}, HooveredBlock{-1, -1},
      dragStart{}, dragEnd{}, hooveredUnit(nullptr), hooveredBuilding(nullptr), hooveredDecoration(nullptr),
      hintUnit(nullptr), hintBuilding(nullptr), unitMinimapSide(0), blinkPhase(0), weatherKind(0)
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
