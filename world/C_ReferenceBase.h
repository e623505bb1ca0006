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
    uint8_t claimed = 0; // listed by a player section during a load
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
    // A loading player section takes its objects: each id once, across all players.
    CUnit* ClaimUnit(int32_t id);
    CBuilding* ClaimBuilding(int32_t id);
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
    void* Claim(int32_t id, uint32_t kind);
    int32_t GetReference(void* object, uint32_t kind);
};

extern CReferenceBase TheReferenceBase;
