// The command panel at the screen's left: counters, minimap switches, portraits, the selection's
// command page and hotkeys, and placing buildings with ghosts that follow the cursor.
#pragma once

#include <cstdint>

class CUnit;
class CBuilding;

class CGamePanel
{
  public:
    static constexpr int MaxGhosts = 1024;

    CGamePanel() = default;
    ~CGamePanel();
    CGamePanel(const CGamePanel&) = delete;
    CGamePanel& operator=(const CGamePanel&) = delete;

    void Init() {}
    void Shutdown();
    void Render() {}
    void RenderHint() {}
    // True when the panel took the click.
    bool OnClick() { return false; }
    void OnRightClick();
    bool OnHotkey(int) { return false; }
    void OnMinimapButton(bool leftHeld);
    bool IsPointOverGamePanel(int x, int y);
    // The panel picture's own edge (the map view's services answer with it).
    static bool IsOverPanelPicture(int x, int y);

    // Command mode 0 and the placement ghosts dropped.
    void CancelCommandMode();
    void DropGhosts();
    // Pays for and places every ghost that may stand; the first placed, or null.
    CBuilding* PlaceBuilding();
    // The selected building's panel command state: (item, technology, cancel, command) = (0, -1, -1, 0).
    void ResetBuildingCommand();
    void OnUnitRemoved(CUnit* unit);

    int32_t commandMode = 0;
    CBuilding** ghosts = nullptr;
    int32_t ghostCount = 0;
    CUnit* unitToUngarrison = nullptr;
};
