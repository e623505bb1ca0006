/*
 * Keeps one end-of-game record per player slot in the global PlayerStatistics array and fills or
 * empties those records. GetFrom rebuilds a record from a CPlayer: it copies the player's
 * identity, harvest totals and counters, and computes the explored share of the map and the
 * research share and its costs. It also makes the record's own copy of the statistics samples.
 * GetFrom frees the old samples first, so a record can be refilled any number of times.
 * FreePlayerStatistics empties every record at shutdown.
 */
#include "world/C_Player_Statistics.h"

#include "engine/C_Log.h"
#include "world/C_GameMap.h"
#include "world/C_TechTree.h"

#include <cstring>

CPlayerStatistics PlayerStatistics[PlayerCount];

void FreePlayerStatistics()
{
    // Freeing also blanks the name, so a record left empty reads as unused rather than keeping the
    // last player's name.
    for (CPlayerStatistics& record : PlayerStatistics)
    {
        record.FreeHistory();
        record.name = "";
    }
}

void CPlayerStatistics::FreeHistory()
{
    // Resetting the pointer and count together lets FreeHistory run twice, from GetFrom and then
    // from the destructor, without a double delete.
    delete[] history;
    history = nullptr;
    historyCount = 0;
}

void CPlayerStatistics::GetFrom(const CPlayer& player)
{
    // Drops the samples of any earlier fill before the record is overwritten.
    FreeHistory();
    name = player.name;
    kind = player.kind;
    colourScheme = player.colourScheme;
    team = player.team;
    for (int i = 0; i < 3; i++)
        harvested[i] = player.harvested[i];

    // A width or height outside 1..MapMaxSize becomes 0, so the loops below read nothing and
    // exploredPercent comes out 0 instead of indexing past the grid.
    const int width = TheMap.width > 0 && TheMap.width <= MapMaxSize ? TheMap.width : 0;
    const int height = TheMap.height > 0 && TheMap.height <= MapMaxSize ? TheMap.height : 0;
    int explored = 0;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            if (player.explored[x * MapCornerSize + y] != 0) explored++;
    exploredPercent = width > 0 && height > 0 ? explored * 100 / (width * height) : 0;

    int counted = 0;
    technologiesResearched = 0;
    spent[0] = spent[1] = spent[2] = 0;
    for (int id = 0; id < TechnologyCount; id++)
    {
        const CTechnology& technology = player.technologies[id];
        // Disabled technologies and UncountedTechnology are left out of both the divisor and the
        // researched count.
        if (id == UncountedTechnology || !technology.enabled) continue;
        counted++;
        // Only progress of exactly 100.0f counts as researched; anything partial adds neither to
        // the count nor to spent.
        if (technology.progress != 100.0f) continue;
        technologiesResearched++;
        const TTechTreeItem* row = technology.row;
        // When the technology holds no row of its own, the tech tree's row at FirstTechnologyRow +
        // id is used, if the tree is loaded.
        if (!row && TechTreeItems) row = &TechTreeItems[FirstTechnologyRow + id];
        if (row)
        {
            spent[0] += static_cast<int32_t>(row->wood);
            spent[1] += static_cast<int32_t>(row->stone);
            spent[2] += static_cast<int32_t>(row->gold);
        }
    }
    // No counted technology gives 0 rather than a division by zero.
    researchPercent = counted ? technologiesResearched * 100 / counted : 0;
    // With researched counted as a subset of counted this cannot pass 100; the clamp only logs and
    // caps it.
    if (researchPercent > 100)
    {
        TheLog.Write("#DEBUG: Invalid research cound num");
        researchPercent = 100;
    }

    for (int i = 0; i < COUNTER_COUNT; i++)
        counters[i] = player.gameCounters[i];
    if (player.history)
    {
        historyCount = player.historyCount;
        // The samples are copied rather than shared, so the record stays valid after the player's
        // history is freed; a player without history leaves the record empty.
        history = new TStatisticsSample[historyCount];
        if (historyCount) std::memcpy(history, player.history, sizeof(TStatisticsSample) * historyCount);
    }
}
