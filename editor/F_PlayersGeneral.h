// The editor's player set-up forms: "Players general properties" and its sub-forms for the
// technology tree, the available units and buildings, and the dependency list.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"
#include "world/C_GameMap.h"

#include <vector>

// The map's eight set-up records, kept for Cancel.
struct TPlayerDefaultsCopy
{
    void Take();
    void Restore() const;
    TPlayerDefaults records[8];
};

class FPlayersGeneral : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;
    // The controls for the current player (the copy stays as taken at the push).
    void Rebuild();
    // The typed values into the current player's record; false (a message shown, nothing stored)
    // when a number box holds no whole number in its range.
    bool Store();
    void CheckSyntax();

    int32_t player = 0;
    TPlayerDefaultsCopy copy;
    int32_t cancelButton = -1, okButton = -1, playerCombo = -1, nameBox = -1, teamCombo = -1, typeCombo = -1;
    int32_t woodBox = -1, stoneBox = -1, goldBox = -1, populationBox = -1, starvingBox = -1, scriptBox = -1;
    int32_t checkButton = -1, techButton = -1, unitsButton = -1, buildingsButton = -1, dependencyButton = -1;
};

class FSetTechTree : public GUIInterface
{
  public:
    FSetTechTree();
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;
    void ShowPage(int newPage);
    // The technology and its prerequisites (Enabled, Researched) or dependants (Disabled) take the state.
    void SetState(int technology, int state);

    int32_t player = 0;
    int32_t pages[3][61] = {};
    int32_t pageCounts[3] = {};
    int32_t page = 0;
    TPlayerDefaultsCopy copy;
    int32_t firstCombo = -1;
    int32_t pageButtons[3] = {-1, -1, -1};
    int32_t cancelButton = -1, okButton = -1, enableButton = -1, disableButton = -1;
};

// One listed type: its id (unit or building cast), its type table row, its button.
struct TAvailableEntry
{
    int32_t type;
    int32_t row;
    int32_t button;
};

class FAvailableTypes : public GUIInterface
{
  public:
    explicit FAvailableTypes(bool listUnits) : units(listUnits) {}
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;
    uint8_t* Enabled(const TAvailableEntry& entry);

    bool units;
    int32_t player = 0;
    std::vector<TAvailableEntry> entries;
    TPlayerDefaultsCopy copy;
    int32_t cancelButton = -1, okButton = -1, enableButton = -1, disableButton = -1;
};

class FDependencyList : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;

    int32_t player = 0;
    std::vector<int32_t> buildings, units, technologies; // type table rows
};

extern FPlayersGeneral PlayersGeneralForm;
extern FSetTechTree SetTechTreeForm;
extern FAvailableTypes AvailableUnitsForm;
extern FAvailableTypes AvailableBuildingsForm;
extern FDependencyList DependencyListForm;
