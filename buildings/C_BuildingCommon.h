// Small helpers the building classes share.
#pragma once

#include <cstdint>

class CBuilding;

constexpr uint32_t MessageYellow = 0xFFFF00;
constexpr uint32_t MessageWhite = 0xFFFFFF;
constexpr uint32_t MessageGreen = 0x00FF00;
constexpr uint32_t MessageRed = 0xFF0000;

inline bool OwnerIsPlayer(int owner) { return owner >= 0 && owner < 8; }

// The locale text of the key (its first "%s" replaced when given) into the message log.
void AddLogMessage(const char* key, uint32_t colour, const char* replacement = nullptr);
// A plain text into the message log.
void AddLogText(const char* text, uint32_t colour);

// Places a building whose ground a map file already holds: the terrain is saved, not levelled or painted.
void PlaceOnMapKeepingTerrain(CBuilding* building);
