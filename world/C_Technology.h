// Per-player technology records and the shared prerequisite table.
#pragma once

#include "engine/T_Array.h"

#include <cstdint>

class CBuilding;
class CSaveGame;
struct TTechTreeItem;

constexpr int TechnologyCount = 61;

// TENUMTECHSTATE: the state a map stores per technology and player.
enum TENUMTECHSTATE
{
    TECHSTATE_ENABLED = 0,
    TECHSTATE_DISABLED = 1,
    TECHSTATE_RESEARCHED = 2
};

inline bool IsValidTechnologyId(int id) { return id >= 0 && id < TechnologyCount; }

class CTechnology
{
  public:
    void Reset(TTechTreeItem* item);
    void StartResearch(CBuilding* researcher);
    // Adds rate x ticks; false once researched (then the building is cleared).
    bool UpdateResearch(int ticks);
    bool IsResearched() const { return progress == 100.0f; }
    void SaveGame(CSaveGame* stream);
    void LoadGame(CSaveGame* stream);

    int32_t owner = 0;
    int32_t id = 0;
    uint8_t enabled = 0;
    float progress = 0.0f; // exactly 100.0 means researched
    TTechTreeItem* row = nullptr;
    CBuilding* building = nullptr;
};

// For every technology, the technologies that must be researched before it.
class CTechnologyTree
{
  public:
    struct TPrerequisites
    {
        int32_t ids[TechnologyCount];
        int32_t count;
    };

    void Init();
    void Clear();
    bool Requires(int id, int prerequisite) const;

    TPrerequisites items[TechnologyCount] = {};
};

extern CTechnologyTree TechnologyTree;
