// The command panel at the screen's left: counters, minimap switches, portraits, the selection's
// command page and hotkeys, and placing buildings with ghosts that follow the cursor.
#pragma once

#include <cstdint>
#include <string>


class CUnit;
class CBuilding;
class CCtrlBase;
class C2DImage;
struct TTechTreeItem;

struct THotkeyEntry
{
    uint8_t key1;
    uint8_t key2;
    uint8_t key3; // never compared
    uint8_t key4;
    uint8_t unitCommand; // 1 unit entry, 0 building entry
    TTechTreeItem* row;
    int32_t command;
    int32_t buildingCommand[4];
};

// Game-wide switches of the panel (only the action icons and the fog filter travel in saves).
extern uint8_t PanelMinimapDark;
extern uint8_t PanelMinimapUnitsOnly;
extern uint8_t PanelFogFilter;

class CGamePanel
{
  public:
    static constexpr int MaxGhosts = 1024;
    // The draw alpha of the placement ghosts.
    static constexpr int GhostAlpha = 128;
    static constexpr int MaxHotkeys = 32;
    static constexpr int SlotCount = 48;

    CGamePanel();
    virtual ~CGamePanel();
    CGamePanel(const CGamePanel&) = delete;
    CGamePanel& operator=(const CGamePanel&) = delete;

    void Init();
    // Loads the panel picture from the folder; a missing or unsafe one gives the default skin.
    void ChangeSkin(const char* folder);
    void Shutdown();
    void Render();
    void RenderHint();
    // The local transport ship's cargo icon under the mouse: framed, its command hint shown, and a
    // click unloads that unit (command 16).
    void UpdateCargoHover();
    // The command hint of unloading one unit from a transport ship.
    static constexpr int UnloadOneHint = 31;
    // True when the panel took the click (always, for a click on the panel).
    bool OnClick();
    void OnRightClick();
    bool OnHotkey(int key);
    void OnMinimapButton(bool leftHeld);
    bool IsPointOverGamePanel(int x, int y);
    // The panel picture's own edge (the map view's services answer with it).
    static bool IsOverPanelPicture(int x, int y);

    // Runs the hovered unit command; false for -1.
    bool ExecuteUnitCommand();
    // Command mode 0 and the placement ghosts dropped.
    void CancelCommandMode();
    void DropGhosts();
    void ClearGhosts() { DropGhosts(); }
    // Pays for and places every ghost that may stand; the first placed, or null.
    CBuilding* PlaceBuilding();
    void BuildAlongDrag(int x1, int y1, int x2, int y2);
    // The building command state: (0, -1, -1, 0).
    void ResetBuildingCommand();
    void OnUnitRemoved(CUnit* unit);

    // Buttons; true when the mouse is over it.
    virtual bool RenderButton(int x, int y, int icon, int hint);
    bool RenderCostButton(int slot, int hint, TTechTreeItem* row);
    void AddUnitHotkey(int key1, int key2, int key3, int key4, int command, TTechTreeItem* row);
    void AddbuildingHotkey(int key1, int key2, int key3, int key4, int command, int argument, int third, int fourth);

    // Parts of Render (tests call them alone).
    void RenderCounters();
    void RenderToggles();
    bool OnToggleClick();
    void RenderPage();
    void RenderGhosts();
    void RenderSpellTarget();
    // The spell decal's colour (ARGB) for a visible or unseen cursor block.
    static uint32_t SpellTargetColour(bool visible);
    // Population text parts: count, and the "/capacity" that follows; the count's colour.
    static uint32_t PopulationColour(int units, int capacity);

    // Allocated by Init, freed by Shutdown (no texture objects live outside a game).
    C2DImage* panelImage = nullptr;
    C2DImage* separatorImage = nullptr;
    C2DImage* shadowImage = nullptr;
    int32_t slots[SlotCount][2] = {};
    std::string skinFolder = DefaultSkin;
    std::string skinName; // as received (saved with a game)
    CUnit* unitToUngarrison = nullptr;
    TTechTreeItem* chosenRow = nullptr;
    int32_t hoveredCommand = -1;
    TTechTreeItem* hoveredRow = nullptr;
    int32_t commandMode = 0;
    int32_t buildingCommand[4] = {0, -1, -1, 0};
    CBuilding** ghosts = nullptr;
    int32_t ghostCount = 0;
    int32_t hoveredSwitch = 0;
    int32_t hoveredHint = -1;
    THotkeyEntry hotkeys[MaxHotkeys] = {};
    int32_t hotkeyCount = 0;
    // The in-game controller (switch 5 sends it the game-menu key).
    CCtrlBase* controller = nullptr;

    static constexpr const char* DefaultSkin = "InGame\\Skins\\Default\\";

  private:
    // A page button at slot: icon, hint, keys, command.
    void Button(int slot, int icon, int hint, int key1, int key2, int command);
    void CancelButton();
    void StopButton();
    void StanceButtons();
    void WorkerPage();
    void MilitaryPage(int kind);
    bool NewGhost(int buildingCast);
};
