// The local player's selection: up to 25 units, or one building or resource, and the groups the
// in-game controller recalls and assigns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    void SelectGroup(int group);
    void AssignGroup(int group);
    void UpdateCursor();
    // The debug page: white lines in font 0 from (270, 0), 20 pixels apart.
    void DebugDump();

    int pendingCommand = 0;       // the panel command waiting for a map click (6 = build along a line)
    uint32_t selectedGroups = 0;  // bit n: group n was added to the selection
    uint32_t assignedGroups = 0;  // bit n: the selection became group n
};

extern CSelection Selection;

// The lines of the selection's debug page, in order.
std::vector<std::string> SelectionDebugLines(const CSelection& selection);
