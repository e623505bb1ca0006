/*
 * Stores map-object fields that a map file saves for each object. Units keep their script id,
 * stance and name on themselves. A building's special id, tower archer count and resource amount
 * live in a side table keyed by the building's address. Getters return zero for a building never
 * set, except the resource amount, which falls back to the building's own value. ForgetAll empties
 * the table.
 */
#include "world/C_MapObjectFields.h"

#include "buildings/C_Building.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"

#include <string>
#include <unordered_map>

namespace
{
struct TKeptFields
{
    uint32_t specialId = 0;
    int towerArchers = 0;
    int resourceAmount = 0;
    bool hasAmount = false;
};

// Keyed by address only, so an entry stays after its building is gone until ForgetAll clears the
// table.
std::unordered_map<const void*, TKeptFields> g_kept;

// operator[] inserts a zeroed entry on first use, while Find never inserts, so reads do not grow
// the table.
TKeptFields& Kept(const void* object) { return g_kept[object]; }

const TKeptFields* Find(const void* object)
{
    auto it = g_kept.find(object);
    return it == g_kept.end() ? nullptr : &it->second;
}

// The kept value of the field, or the fallback for an object never set.
template <class T> T KeptOr(const void* object, T TKeptFields::*field, T fallback)
{
    const TKeptFields* f = Find(object);
    return f ? f->*field : fallback;
}

CMapObjectFields DefaultFields;
} // namespace

CMapObjectFields* MapObjectFields = &DefaultFields;

// A unit keeps its own script id, stance and name.
uint32_t CMapObjectFields::GetSpecialId(CUnit* unit) { return static_cast<uint32_t>(unit->scriptId); }
// The cast round-trips through int32_t, so an id such as 0xFFFFFFFF is stored as -1 and read back
// unchanged.
void CMapObjectFields::SetSpecialId(CUnit* unit, uint32_t id) { unit->scriptId = static_cast<int32_t>(id); }
uint32_t CMapObjectFields::GetSpecialId(CBuilding* building)
{
    return KeptOr(building, &TKeptFields::specialId, 0u);
}
void CMapObjectFields::SetSpecialId(CBuilding* building, uint32_t id) { Kept(building).specialId = id; }

uint32_t CMapObjectFields::GetStance(CUnit* unit) { return static_cast<uint32_t>(unit->stance); }
void CMapObjectFields::SetStance(CUnit* unit, uint32_t stance) { unit->stance = static_cast<int32_t>(stance); }

const char* CMapObjectFields::GetCustomName(CUnit* unit) { return unit->customName.c_str(); }
void CMapObjectFields::SetCustomName(CUnit* unit, const char* name) { unit->customName = name ? name : ""; }

int CMapObjectFields::GetTowerArchers(CBuilding* tower) { return KeptOr(tower, &TKeptFields::towerArchers, 0); }
void CMapObjectFields::SetTowerArchers(CBuilding* tower, int count) { Kept(tower).towerArchers = count; }

int CMapObjectFields::GetResourceAmount(CBuilding* resource)
{
    const TKeptFields* f = Find(resource);
    // hasAmount tells a kept zero from "never set": after SetResourceAmount(b, 0) this returns 0,
    // not the building's value.
    return f && f->hasAmount ? f->resourceAmount : resource->GetResourceAmount();
}
void CMapObjectFields::SetResourceAmount(CBuilding* resource, int amount)
{
    TKeptFields& f = Kept(resource);
    f.resourceAmount = amount;
    f.hasAmount = true;
    resource->SetResourceAmount(amount);
}

// Returns true while construction continues. From 95 with amount 10, progress reaches 105, is
// clamped to 100, the owner is told once if it is a valid player index, and false is returned.
bool CMapObjectFields::AddBuildProgress(CBuilding* building, float amount, bool finishAtOnce)
{
    if (building->buildProgress >= 100.0f)
        return false;
    if (finishAtOnce)
        building->buildProgress = 100.0f;
    else
        building->buildProgress += amount;
    if (building->buildProgress < 100.0f)
        return true;
    building->buildProgress = 100.0f;
    if (building->owner >= 0 && building->owner < PlayerCount)
        Players[building->owner].OnBuildingCompleted(building);
    return false;
}

void CMapObjectFields::SetUpDecoration(CBuilding*) {}
void CMapObjectFields::IdleIfWaiting(CUnit* unit)
{
    // Only commands 0 and 3 call onIdle. Any other command leaves the unit alone.
    if (unit->command == 0 || unit->command == 3) unit->onIdle();
}
void CMapObjectFields::ForgetAll() { g_kept.clear(); }
