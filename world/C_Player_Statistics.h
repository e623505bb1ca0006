// The end-of-game statistics of one player, for the summary screen.
#pragma once

#include "engine/C_Str.h"
#include "world/C_Player.h"

#include <cstdint>

// Technology 52 (the one-shot cast) is not counted in the research figures.
constexpr int UncountedTechnology = 52;

class CPlayerStatistics
{
  public:
    CPlayerStatistics() = default;
    ~CPlayerStatistics() { FreeHistory(); }
    CPlayerStatistics(const CPlayerStatistics&) = delete;
    CPlayerStatistics& operator=(const CPlayerStatistics&) = delete;

    // Fills the record from the player (CPlayer::GetStatistics).
    void GetFrom(const CPlayer& player);
    void FreeHistory();

    CStr name;
    int32_t kind = PLAYER_DISABLED; // TENUMPLAYERTYPE
    int32_t colourScheme = 0;
    int32_t team = 0;
    int32_t harvested[3] = {}; // wood, stone, gold
    int32_t exploredPercent = 0;
    int32_t technologiesResearched = 0;
    int32_t spent[3] = {}; // wood, stone, gold on the researched technologies
    int32_t researchPercent = 0;
    int32_t counters[COUNTER_COUNT] = {}; // units created, lost, killed, buildings built, ...
    TStatisticsSample* history = nullptr; // copy of the player's samples
    uint32_t historyCount = 0;
};

extern CPlayerStatistics PlayerStatistics[PlayerCount];

// Shutdown: empties every record (name and samples).
void FreePlayerStatistics();
