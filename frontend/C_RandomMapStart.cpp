/*
 * Runs the random game's start without a screen. GenerateRandomGame fills the parameters, picks
 * the generator subclass by map type and runs it. It then sets the slots' colours and teams,
 * centres the camera on slot 0's start and writes the map file into TheMemoryBlock. The reveal
 * choice is kept in a flag that ApplyRandomMapReveal consumes on its first call after that file
 * has been read.
 */
#include "frontend/C_RandomMapStart.h"

#include "editor/C_RandomMapGenerator.h"
#include "engine/C_Config.h"
#include "engine/C_MemoryBlock.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Size handed to TheMemoryBlock.Create before the map file is written into it.
constexpr int MapBlockStep = 16384;
// Set by GenerateRandomGame; cleared by the first ApplyRandomMapReveal, so the reveal happens at
// most once per generation.
bool RevealPending = false;
} // namespace

void ApplyRandomGameTeams(const TRandomGameSettings& settings, int playerCount)
{
    // The count is clamped to 1..PlayerCount, so the loop never reads past the settings' eight
    // rows.
    const int shown = std::clamp(playerCount, 1, PlayerCount);
    // Only shown rows count: hidden rows keep the menu's teams.
    int others = 0;
    for (int i = 0; i < shown; ++i)
        if (settings.teams[i] != settings.teams[0])
            ++others;
    for (int i = 0; i < PlayerCount; ++i)
    {
        TPlayerDefaults& d = TheMap.playerDefaults[i];
        d.colourScheme = static_cast<uint32_t>(std::clamp(settings.colours[i], 0, 7));
        // Team 0 means "-", and i + 100 gives each such slot a team nobody else has. For example,
        // with teams {1, 1, 1} over three shown players, others stays 0, so slot 0 gets 100 and
        // faces the other two alone.
        int team = settings.teams[i] == 0 ? i + 100 : settings.teams[i];
        if (i == 0 && others == 0)
            team = 100;
        d.teamId = static_cast<uint32_t>(team);
    }
}

void GenerateRandomGame(const TRandomGameSettings& settings, CRandomMapProgress* progress)
{
    const int mapType = ChooseRandomMapType(settings);
    TRandomMapParams params;
    FillRandomMapParams(settings, mapType, params);
    std::unique_ptr<CRandomMapGenerator> generator;
    // Map type 2 uses the island generator, 3 the river generator, and anything else the plain
    // one.
    if (mapType == 2)
        generator = std::make_unique<CRandomMapIslands>();
    else if (mapType == 3)
        generator = std::make_unique<CRandomMapRivers>();
    else
        generator = std::make_unique<CRandomMapGenerator>();
    generator->progress = progress;
    generator->Generate(params);
    generator.reset();

    RevealPending = settings.mapReveal != 0;
    // params.players is the clamped count the map was generated for, so only those rows decide the
    // lone-team case.
    ApplyRandomGameTeams(settings, params.players);
    const TPlayerDefaults& local = TheMap.playerDefaults[0];
    TheMap.centreX = static_cast<float>(local.startViewX);
    TheMap.centreY = static_cast<float>(local.startViewY);
    TheMemoryBlock.Create(MapBlockStep);
    TheMap.WriteMapFile(&TheMemoryBlock);
}

void ApplyRandomMapReveal()
{
    if (!RevealPending)
        return;
    RevealPending = false;
    // Without a valid local player index there is nobody to explore for; the request is still
    // consumed.
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount)
        return;
    Players[LocalPlayerIndex].ExploreAll();
    Config.FogOfWar = 0;
    // The ground was shaded under the fog when the map was read: shade it again as seen.
    TheMap.UpdateShading(0, 0, -1, -1);
    TheMap.UpdateMinimap();
}
