// Reference ids of units and buildings for saved games: pointers are saved as ids.
#pragma once

#include <cstddef>

#include "engine/T_OrderedArray.h"

#include <cstdint>

class CUnit;
class CBuilding;
class CSaveGame;

struct TReferenceEntry
{
    uint32_t kind = 0; // 0 unit, 1 building
    void* object = nullptr;
    uint8_t claimed = 0; // who holds the object after a load (a holder below), 0 none yet
    uint8_t housed = 0;  // a unit a building keeps off the map: its finished unit or the keep's king
};

// Who holds an object read from a saved game: each object has one holder, claimed once.
enum : uint8_t
{
    HOLDER_NONE = 0,
    HOLDER_PLAYER,   // a player's unit or building list
    HOLDER_BUILDING, // a tower's archers
    HOLDER_REMAINS,  // a corpse's unit, a ruin's building
    HOLDER_MAP       // a building only the map's blocks hold (resources, decorations)
};

class CReferenceBase
{
  public:
    static constexpr int32_t Capacity = 65536;
    enum
    {
        KIND_UNIT = 0,
        KIND_BUILDING = 1
    };

    CReferenceBase() { table.Init(Capacity); }
    virtual ~CReferenceBase() = default;

    void Clear()
    {
        table.Clear();
        refused = false;
    }
    int32_t AddUnitReference(CUnit* unit);
    int32_t AddBuildingReference(CBuilding* building);
    CUnit* GetUnit(int32_t id);
    CBuilding* GetBuilding(int32_t id);
    // A loading section takes its objects: each id once, across all holders. The map's blocks may
    // name a building many times (a footprint) and name only units a player holds.
    CUnit* ClaimUnit(int32_t id, uint8_t holder = HOLDER_PLAYER);
    CBuilding* ClaimBuilding(int32_t id, uint8_t holder = HOLDER_PLAYER);
    // A building's finished unit or a keep's king: one building houses a unit, claimed once (the
    // unit stays in its player's list).
    CUnit* ClaimHousedUnit(int32_t id);
    // After every part is read: every object has a holder, and what a unit names is alive (held by a
    // player or a tower, a building by a player or the map); a housed unit is a player's, off the
    // map, in a building a player holds, and a king and his keep name each other. False: the save
    // is damaged.
    bool CheckLoadedHolders();
    int32_t GetUnitReference(CUnit* unit);
    int32_t GetBuildingReference(CBuilding* building);
    // A refused entry (full table) fails the save with "Error writing file".
    void SaveGame(CSaveGame* stream);
    // Re-creates the objects; a damaged table deletes what it made, fails the stream and gives false.
    bool LoadGame(CSaveGame* stream);
    // Deletes every referenced object and clears the table.
    void DeleteObjects();
    int32_t Count() const { return table.count; }
    // Reads one object's own section.
    virtual void LoadObject(const TReferenceEntry& entry, CSaveGame* stream);

    T_OrderedArray<void*, TReferenceEntry> table;
    bool refused = false;

  private:
    int32_t Add(void* object, uint32_t kind);
    void* Get(int32_t id, uint32_t kind);
    void* Claim(int32_t id, uint32_t kind, uint8_t holder);
    uint8_t HolderOf(const void* object, uint32_t kind);
    bool CheckHoused(CBuilding* building, uint8_t holder);
    int32_t GetReference(void* object, uint32_t kind);
};

extern CReferenceBase TheReferenceBase;
