/*
 * Turns the menu's random-game choices into the generator's parameter block. ChooseRandomMapType
 * runs first, and its result goes into FillRandomMapParams. That function resets the block, clamps
 * every setting into its range and derives the map side, terrain, river and resource figures from
 * size and resources. Theme, weather and terrain are drawn at random when their setting is 0, in
 * that order, and the river count always takes a draw.
 */
#include "frontend/C_RandomGameSettings.h"

#include "editor/C_RandomMapGenerator.h"
#include "engine/GlobalFunc.h"

#include <algorithm>

int ChooseRandomMapType(const TRandomGameSettings& settings)
{
    // A 0 draws only 1 or 2, so a random land never gives rivers; other values are clamped to
    // 1..3.
    return settings.landType == 0 ? RandomInt(2) + 1 : std::clamp(settings.landType, 1, 3);
}

void FillRandomMapParams(const TRandomGameSettings& settings, int mapType, TRandomMapParams& params)
{
    params = TRandomMapParams{};
    const int size = std::clamp(settings.mapSize, 0, 2);
    const int resources = std::clamp(settings.resources, 0, 2);
    const bool islands = mapType == 2;
    // Map side for sizes 0, 1 and 2: 64, 128 or 256.
    const int side = 64 << size;
    // The setting holds the count minus two, so the default 4 gives 6 players, clamped to 1..8.
    const int players = std::clamp(settings.players + 2, 1, 8);

    // The theme is stored 0-based in the block.
    params.theme = (settings.mapTheme == 0 ? RandomInt(3) + 1 : std::clamp(settings.mapTheme, 1, 3)) - 1;
    params.width = side;
    params.height = side;
    params.players = players;
    params.islandDivisor = islands ? (1 << size) : (2 << size);
    params.gameMode = std::clamp(settings.gameType, 0, 1);
    params.difficulty = std::clamp(settings.difficulty, 0, 3);
    params.weatherMode = settings.weather == 0 ? RandomInt(3) + 1 : std::clamp(settings.weather, 1, 3);
    params.baseHeight = 0;
    const int terrain = settings.terrainType == 0 ? RandomInt(3) + 1 : std::clamp(settings.terrainType, 1, 3);
    // Terrain 1 gives the low amplitude 32, while 2 and 3 give 128. Only 3 adds mountains, side /
    // 16 of them, for example 16 on a 256 map.
    params.heightAmplitude = terrain == 1 ? 32 : 128;
    params.chunkSize = 8;
    params.seedRange = 2000;
    params.displacementRange = 2000;
    params.smoothingPasses = 4;
    params.mountainCount = terrain == 3 ? side / 16 : 0;
    params.mountainScale = 2;
    params.riverCount = RandomInt(5) + side / 16;
    const int startAmounts[3] = {1000, 2000, 5000};
    params.wood = params.stone = params.gold = startAmounts[resources];
    const int sites[3] = {5, 8, 10};
    const int amounts[3] = {12000, 20000, 30000};
    params.sitesPerPlayer = sites[resources];
    params.siteAmount = amounts[resources];
    // Bigger maps scale the deposits. With resources 1, a medium map gets 8 * 1.5 = 12 sites of
    // 40000, and a large map gets 16 sites of 80000.
    if (size == 1)
    {
        params.sitesPerPlayer = static_cast<int>(params.sitesPerPlayer * 1.5);
        params.siteAmount *= 2;
    }
    else if (size == 2)
    {
        params.sitesPerPlayer *= 2;
        params.siteAmount *= 4;
    }
    params.largestGroup = 5;
    // Extra sites come only on non-island maps with resources above 0; for example, 6 players give
    // 3.
    params.extraSites = !islands && resources >= 1 ? players / 2 : 0;
    params.extraMin = resources == 1 ? 5000 : (resources == 2 ? 8000 : 0);
    params.extraMax = resources == 1 ? 10000 : (resources == 2 ? 20000 : 0);
    params.resourcesLevel = resources;
    // Medium island maps, and large maps that are islands or hold 5 or more players, use the
    // tighter divisors.
    const bool tight = (size == 1 && islands) || (size == 2 && (islands || players >= 5));
    params.innerDivisor = tight ? 3.0f : 2.0f;
    params.outerDivisor = tight ? 2.0f : 1.5f;
    params.marginDivisor = tight ? 3.0f : 4.0f;
}
