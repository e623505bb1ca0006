// The random game's start without its screen: generation, player slots from the settings, the map
// file for the game controller, and the map reveal after the game has read that file.
#pragma once

#include "frontend/C_RandomGameSettings.h"

class CRandomMapProgress;

// Generates the map of the settings (reporting to the sink, which may be null), gives the slots
// their colours and teams, centres the camera on the local start and writes the map as a map file
// into TheMemoryBlock. Remembers the reveal request for ApplyRandomMapReveal.
void GenerateRandomGame(const TRandomGameSettings& settings, CRandomMapProgress* progress);
// Colours and teams of the settings into the map's player slots: team "-" is a team of its own
// (i + 100); when every shown player shares the first player's team, the first player stands alone.
void ApplyRandomGameTeams(const TRandomGameSettings& settings, int playerCount);
// After the game has read the generated map file: with the reveal requested, the local player sees
// every corner and the fog of war is off. The request is used once.
void ApplyRandomMapReveal();
