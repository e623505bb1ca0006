// The random-game choices of the main menu and the generator's parameter block made from them.
#pragma once

#include <cstdint>

struct TRandomMapParams;

struct TRandomGameSettings
{
    int32_t gameType = 0;    // 0 standard, 1 defend the crown
    int32_t mapSize = 2;     // 0 small 64, 1 medium 128, 2 large 256
    int32_t players = 4;     // player count - 2
    int32_t mapTheme = 1;    // 0 random, 1..3
    int32_t landType = 1;    // 0 random, 1 land, 2 islands, 3 rivers
    int32_t terrainType = 3; // 0 random, 1..3
    int32_t resources = 1;   // 0..2
    int32_t difficulty = 1;  // 0..3
    int32_t weather = 0;     // 0 random, 1..3
    uint8_t mapReveal = 0;
    int32_t colours[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int32_t teams[8] = {1, 2, 2, 2, 2, 2, 2, 2}; // 0 "-", else team number
};

// The map type of the settings: 1 land, 2 islands, 3 rivers; a random land draws land or islands.
int ChooseRandomMapType(const TRandomGameSettings& settings);
// Fills the 32 words for the map type; random choices are drawn in word order.
void FillRandomMapParams(const TRandomGameSettings& settings, int mapType, TRandomMapParams& params);
