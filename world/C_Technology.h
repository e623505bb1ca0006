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

// Technology ids (the row's tech id).
enum TENUMTECHNOLOGY
{
    TC_HARVEST_WOOD_1 = 0,
    TC_HARVEST_WOOD_2 = 1,
    TC_HARVEST_WOOD_3 = 2,
    TC_MINE_1 = 3,
    TC_MINE_2 = 4,
    TC_CARRY_1 = 5,
    TC_CARRY_2 = 6,
    TC_CARRY_3 = 7,
    TC_TRONGHOLD = 8,
    TC_BUILDSPD_1 = 9,
    TC_BUILDSPD_2 = 10,
    TC_ATTACK_C_1 = 11,
    TC_ATTACK_C_2 = 12,
    TC_ATTACK_C_3 = 13,
    TC_DEFENSE_C_1 = 14,
    TC_DEFENSE_C_2 = 15,
    TC_DEFENSE_C_3 = 16,
    TC_DEFENSE_R_1 = 17,
    TC_DEFENSE_R_2 = 18,
    TC_DEFENSE_R_3 = 19,
    TC_ATTACK_R_1 = 20,
    TC_ATTACK_R_2 = 21,
    TC_ATTACK_R_3 = 22,
    TC_RANGE_1 = 23,
    TC_RANGE_2 = 24,
    TC_RANGE_3 = 25,
    TC_ATTACK_M_1 = 26,
    TC_ATTACK_M_2 = 27,
    TC_ATTACK_M_3 = 28,
    TC_IRONWORK = 29,
    TC_HORSERIDE = 30,
    TC_CROSSBOW = 31,
    TC_WARGALLEY = 32,
    TC_SHIPSPD_1 = 33,
    TC_SHIPSPD_2 = 34,
    TC_SHIP_ATT_1 = 35,
    TC_SHIP_ATT_2 = 36,
    TC_SHIP_RNG_1 = 37,
    TC_SHIP_RNG_2 = 38,
    TC_MACINE_D_1 = 39,
    TC_MACINE_D_2 = 40,
    TC_MACINE_D_3 = 41,
    TC_CAT_ATT_1 = 42,
    TC_CAT_ATT_2 = 43,
    TC_MERC_FORCE = 44,
    TC_CAT_RANGE = 45,
    TC_BUILD_D_1 = 46,
    TC_BUILD_D_2 = 47,
    TC_FF_WALL = 48,
    TC_PRIEST_DEF = 49,
    TC_PRIEST_ATT_1 = 50,
    TC_AO_GOD = 51,
    TC_RAIN_HELL = 52,
    TC_ADV_BUILD = 53,
    TC_PYRO = 54,
    TC_EXPLSIVE = 55,
    TC_BALLISTIC = 56,
    TC_CURVESHOT = 57,
    TC_FLAMEARROW = 58,
    TC_HIDEOUT = 59,
    TC_BLOODBATH = 60
};

inline bool IsValidTechnologyId(int id) { return id >= 0 && id < TechnologyCount; }

// Bumped whenever a technology becomes researched or stops being researched, or the class table is
// rebuilt: values worked out from research stay valid while it holds still.
extern uint32_t TechnologyChanges;

// A research progress in percent; exactly 100.0 means researched. Writes that cross that mark count
// as a change of technologies.
class CResearchProgress
{
  public:
    CResearchProgress() = default;
    CResearchProgress(float value) : progress(value) {}
    CResearchProgress(const CResearchProgress& other) = default;
    CResearchProgress& operator=(const CResearchProgress& other) { return *this = other.progress; }
    CResearchProgress& operator=(float value)
    {
        if ((value == 100.0f) != (progress == 100.0f)) TechnologyChanges++;
        progress = value;
        return *this;
    }
    CResearchProgress& operator+=(float value) { return *this = progress + value; }
    operator float() const { return progress; }

  private:
    float progress = 0.0f;
};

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
    CResearchProgress progress; // exactly 100.0 means researched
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
