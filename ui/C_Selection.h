// The local player's selection: up to 25 units, or one building or resource.
#pragma once

#include <cstdint>

class CUnit;
class CBuilding;

constexpr int MaxSelectedUnits = 25;

class CSelection
{
  public:
    void Clear();
    // Nothing when full; an already selected unit is removed when toggle is set.
    void AddUnit(CUnit* unit, int toggle);
    // Later units move up one place.
    void RemoveUnit(CUnit* unit);
    void SelectBuilding(CBuilding* building);
    void OnUnitRemoved(CUnit* unit) { RemoveUnit(unit); }
    void OnBuildingRemoved(CBuilding* building);
    bool Contains(const CUnit* unit) const;
    CUnit* FirstUnit() const { return unitCount > 0 ? units[0] : nullptr; }

    int32_t castCounts[36] = {};
    int32_t stanceCounts[3] = {};
    int32_t waypointCount = 0;
    CBuilding* building = nullptr;
    CUnit* units[MaxSelectedUnits] = {};
    int32_t unitCount = 0;
};

extern CSelection Selection;
