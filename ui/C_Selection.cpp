#include "ui/C_Selection.h"

#include "engine/C_2DFont.h"
#include "engine/C_Cursors.h"
#include "units/C_Unit.h"

CSelection Selection;

namespace
{
void Count(CSelection& s, CUnit* unit, int delta)
{
    const int cast = unit->GetUnitCast();
    if (cast >= 0 && cast < 36) s.castCounts[cast] += delta;
    if (unit->stance >= 1 && unit->stance <= 3) s.stanceCounts[unit->stance - 1] += delta;
}
} // namespace

void CSelection::Clear()
{
    unitCount = 0;
    building = nullptr;
    for (int32_t& c : castCounts)
        c = 0;
    for (int32_t& c : stanceCounts)
        c = 0;
    waypointCount = 0;
    selectedGroups = 0;
}

bool CSelection::Contains(const CUnit* unit) const
{
    for (int i = 0; i < unitCount; i++)
        if (units[i] == unit) return true;
    return false;
}

void CSelection::AddUnit(CUnit* unit, int toggle)
{
    if (!unit || unitCount >= MaxSelectedUnits) return;
    if (Contains(unit))
    {
        if (toggle) RemoveUnit(unit);
        return;
    }
    building = nullptr;
    units[unitCount++] = unit;
    Count(*this, unit, 1);
    waypointCount = 0;
}

void CSelection::RemoveUnit(CUnit* unit)
{
    for (int i = 0; i < unitCount; i++)
        if (units[i] == unit)
        {
            Count(*this, unit, -1);
            for (int j = i + 1; j < unitCount; j++)
                units[j - 1] = units[j];
            units[--unitCount] = nullptr;
            return;
        }
}

void CSelection::SelectBuilding(CBuilding* selected)
{
    Clear();
    building = selected;
}

void CSelection::OnBuildingRemoved(CBuilding* removed)
{
    if (building == removed) building = nullptr;
}

void CSelection::SelectGroup(int group)
{
    if (group >= 0 && group < 32)
        selectedGroups |= 1u << group;
}

void CSelection::AssignGroup(int group)
{
    if (group >= 0 && group < 32)
        assignedGroups |= 1u << group;
}

void CSelection::UpdateCursor()
{
    TheCursors.Set(0);
}

std::vector<std::string> SelectionDebugLines(const CSelection& s)
{
    return {"---===( SELECTION General )===---",
            "Selected units:" + std::to_string(s.unitCount),
            "Workers:" + std::to_string(s.castCounts[UNIT_WORKER]),
            "Catapults:" + std::to_string(s.castCounts[UNIT_CATAPULT]),
            "Current command:" + std::to_string(s.pendingCommand),
            "Waypoints:" + std::to_string(s.waypointCount)};
}

void CSelection::DebugDump()
{
    int y = 0;
    for (const std::string& line : SelectionDebugLines(*this))
    {
        GameFonts[0].Print(270, y, line.c_str(), 0xFFFFFF, 0);
        y += 20;
    }
}
