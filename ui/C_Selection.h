// The local player's selection: up to 25 units, or one building or resource; the hover records
// the map view refreshes every frame; the pending panel command and the waypoint queue. Mouse
// clicks on the map become orders here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CUnit;
class CBuilding;
class CGamePanel;

constexpr int MaxSelectedUnits = 25;
constexpr int MaxSelectionWaypoints = 63;
constexpr int WaypointFlagModel = 234;
// A unit's portrait shows the red box for this long after a hit.
constexpr uint32_t PortraitAlarmMs = 10000;

// The alarm display switch (red portraits of units hit lately): game-wide, on from start-up.
extern uint8_t AlarmDisplay;

// What a click would do on the hovered block.
struct THoverRecord
{
    int32_t x;
    int32_t y;
    CUnit* unit;
    CBuilding* building;
    CBuilding* resource;
    int32_t action; // -2 move, -1 select (left only), 0 nothing, else a unit command
    int32_t cursor;
};

// Selection kinds.
enum
{
    SK_NONE = 0,
    SK_WORKERS = 1,
    SK_MILITARY = 2,
    SK_SIEGE = 3,
    SK_TRANSPORTSHIPS = 4,
    SK_WARGALLEYS = 5,
    SK_PRIESTS = 6,
    SK_OWNBUILDING = 7,
    SK_FOREIGN = 8,
    SK_SETTLERS = 10,
    SK_DEMON = 11,
    SK_KINGS = 12
};

class CSelection
{
  public:
    CSelection();
    ~CSelection();
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    void Clear();
    // Nothing when full; an already selected unit is removed when toggle is set. A unit of another
    // owner than the first selected one empties the units first.
    void AddUnit(CUnit* unit, int toggle);
    // Later units move up one place; the waypoint queue empties.
    void RemoveUnit(CUnit* unit);
    void SelectBuilding(CBuilding* building);
    void OnUnitRemoved(CUnit* unit);
    void OnBuildingRemoved(CBuilding* building);
    bool Contains(const CUnit* unit) const;
    CUnit* FirstUnit() const { return unitCount > 0 ? units[0] : nullptr; }

    int GetSelectionKind() const;
    // 1, 2 or 3 when every selected unit holds it, else 0; the counts are taken afresh.
    int GetCommonStance();
    bool AllUnitsGuarding() const;

    void UpdateHoverAction(CUnit* ownUnit, CUnit* otherUnit, CBuilding* ownBuilding, CBuilding* otherBuilding,
                           CBuilding* resource, int pending, int blockX, int blockY);
    void UpdateCursor();
    int CursorIndex() const;
    void OnLeftClick(bool shift);
    void OnRightClick(bool shift);
    void OrderToPosition(int x, int y, bool shift);
    void IssueCommand(THoverRecord record);
    void ComputeFormation();

    void AssignGroup(int key);
    void SelectGroup(int key);
    void SetStance(int stance);
    void StopUnits();
    void UngarrisonAll();
    void UngarrisonOne(CUnit* unit);
    void OrderKingGarrison();
    void OrderFoundSettlement();

    void RenderPanelPortraits();
    bool OnPanelPortraitClick(bool shift);
    void Render();
    void RenderWaypointFlags();
    // The debug page: white lines in font 0 from (270, 0), 20 pixels apart.
    void DebugDump();

    int32_t castCounts[36] = {};
    int32_t stanceCounts[3] = {};
    int32_t portraits[MaxSelectedUnits][2] = {};
    THoverRecord left = {};
    THoverRecord right = {};
    int32_t pendingCommand = 0;
    int32_t waypoints[MaxSelectionWaypoints][2] = {};
    int32_t waypointCount = 0;
    CBuilding* building = nullptr;
    CUnit** units = nullptr;
    int32_t unitCount = 0;

    // The controller's command panel (tests set their own); null: no panel calls.
    CGamePanel* panel = nullptr;

  private:
    void EndCommand();
};

extern CSelection Selection;

// The lines of the selection's debug page, in order; a selected building's own page follows.
std::vector<std::string> SelectionDebugLines(const CSelection& selection);
// A building's debug page: production queue, progress and state, the technology under research.
std::vector<std::string> BuildingDebugLines(const CBuilding& building);

// True while a hit at lastHit (0: never) is less than the alarm time before now (wrap-safe).
bool HitLately(uint32_t lastHit, uint32_t now);

// Interface sounds (163 placed, 164 refused, 255 click), counted for tests.
void PlayInterfaceSound(int sound);
extern int InterfaceSoundCount[256];
