/*
 * Runs the in-game command panel. It loads the skin pictures and draws the resource counters,
 * minimap switches, portraits, command page, cargo hover, building ghosts and spell decal. Render
 * first clears and then refills the hover state (hoveredHint, hoveredCommand, hoveredRow,
 * hoveredSwitch, unitToUngarrison) and empties the hotkey table. OnClick, OnToggleClick and
 * ExecuteUnitCommand then act on whatever the last Render left there, so a click reaches what was
 * last drawn under the mouse. Init loads the images; Shutdown and the destructor free them.
 */
#include "ui/C_GamePanel.h"

#include "buildings/C_Build_Commands.h"
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Paths.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "platform/P_Warnings.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_Hint.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "units/C_Unit_Ship.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <string>

// These switch flags are flipped by switches 1, 2 and 4. RenderToggles copies them into the map
// view's input each frame.
uint8_t PanelMinimapDark = 0;
uint8_t PanelMinimapUnitsOnly = 0;
uint8_t PanelFogFilter = 0;

namespace
{

// Creates the image the first time it is needed, then releases old content before loading. A skin
// reload therefore reuses the same object. Opaque images get alpha 255 before the load.
void LoadKeyed(C2DImage*& slot, const std::string& path, bool opaque)
{
    if (!slot) slot = new C2DImage;
    C2DImage& image = *slot;
    image.Release();
    if (opaque) image.alpha = 255;
    image.colorKey = 0xFF0000;
    image.Load(path.c_str());
}
} // namespace

// Command slots form a grid four columns wide with a 45-pixel step, starting at (5, 595). For
// example, slot 5 is column 1, row 1, which gives (50, 640).
CGamePanel::CGamePanel()
{
    for (int i = 0; i < SlotCount; i++)
    {
        slots[i][0] = 5 + 45 * (i % 4);
        slots[i][1] = 595 + 45 * (i / 4);
    }
}

CGamePanel::~CGamePanel()
{
    // Shutdown nulls these pointers, so deleting them again after a Shutdown does nothing.
    DropGhosts();
    delete[] ghosts;
    ghosts = nullptr;
    delete panelImage;
    delete separatorImage;
    delete shadowImage;
}

void CGamePanel::Init()
{
    TheLog.Write("Initializing command panel");
    commandMode = 0;
    chosenRow = nullptr;
    hoveredCommand = 0;
    DropGhosts();
    // The () value-initialises the array, so all MaxGhosts entries start null. It is allocated
    // only once and kept across later Inits.
    if (!ghosts) ghosts = new CBuilding*[MaxGhosts]();
    ghostCount = 0;
    buildingCommand[2] = -1;
    hotkeyCount = 0;
    skinName.clear();
    skinFolder = DefaultSkin;
    // A campaign mission may name its own skin.
    const CCampaignScenario* mission = TheMission.GetMissionRecord();
    // With no mission, or a mission with an empty skin name, ChangeSkin falls back to DefaultSkin.
    ChangeSkin(mission ? mission->skin.c_str() : "");
    LoadKeyed(shadowImage, "InGame\\gamepanel_shadow.tga", false);
}

void CGamePanel::ChangeSkin(const char* folder)
{
    skinName = folder ? folder : "";
    std::string chosen = skinName;
    // A missing trailing backslash is added, so "Winter" is checked as "Winter\\gamepanel.tga".
    if (!chosen.empty() && chosen.back() != '\\') chosen += '\\';
    if (chosen.empty() || !IsSafeRelativePath(chosen.c_str()) || !FileExists((chosen + "gamepanel.tga").c_str()))
    {
        // Only a named skin that fails is logged; an empty name falls back silently.
        if (!chosen.empty()) TheLog.Write(("Panel skin not found, default used: " + chosen).c_str());
        chosen = DefaultSkin;
    }
    skinFolder = chosen;
    LoadKeyed(panelImage, skinFolder + "gamepanel.tga", true);
    if (!separatorImage) separatorImage = new C2DImage;
    separatorImage->Release();
    // The separator is loaded directly, without the colour key that LoadKeyed sets.
    separatorImage->Load((skinFolder + "menuseparator.tga").c_str());
}

void CGamePanel::Shutdown()
{
    TheLog.Write("Shutting down command panel");
    delete panelImage;
    delete separatorImage;
    delete shadowImage;
    panelImage = separatorImage = shadowImage = nullptr;
    DropGhosts();
    delete[] ghosts;
    ghosts = nullptr;
}

bool CGamePanel::IsPointOverGamePanel(int x, int y)
{
    // Returns false while MapViewServices is null.
    return MapViewServices && MapViewServices->IsPointOverGamePanel(x, y);
}

// The panel's picture: 205 wide, with a slanted edge from (276, 154) down to (205, 197).
bool CGamePanel::IsOverPanelPicture(int x, int y)
{
    if (x < 205) return true;
    if (x >= 276) return false;
    // The sign of a cross product tells which side of the slanted edge the point lies on. At (240,
    // 154) the result is 36*43 - 0 = 1548, which is inside. At (240, 197) it is 0 - (-43)(-35) =
    // -1505, which is outside.
    return (276 - x) * (197 - y) - (154 - y) * (205 - x) >= 0;
}

// ---- Drawing -------------------------------------------------------------------------------------------

uint32_t CGamePanel::PopulationColour(int units, int capacity)
{
    // Below capacity gives white, exactly at capacity green, and above it red. For example, 20/20
    // is green and 21/20 is red.
    if (units < capacity) return 0xFFFFFF;
    return units == capacity ? 0x00FF00 : 0xFF0000;
}

void CGamePanel::RenderCounters()
{
    if (!IsPlayerIndex(LocalPlayerIndex)) return;
    CPlayer& me = Players[LocalPlayerIndex];
    C2DFont& font = GameFonts[0];
    const struct
    {
        int icon, iconX, numberX, value;
    } counters[] = {{87, 15, 31, me.wood}, {88, 75, 91, me.stone}, {89, 137, 151, me.gold}};
    for (const auto& c : counters)
    {
        // Without Images2D the icons are skipped, but the numbers still print.
        if (Images2D) Images2D[c.icon].Render(c.iconX, 2);
        font.PrintShadow(c.numberX, 32, std::to_string(c.value).c_str(), 0xFFFFFFFF, 2);
    }
    if (Images2D) Images2D[90].Render(205, 2);
    const int units = me.unitCount, capacity = me.GetPopulationCapacity();
    // GCC 12 reports an overlapping copy inside std::string that cannot happen.
    VORNK_GCC_IGNORE("-Wrestrict")
    const std::string count = std::to_string(units), rest = "/" + std::to_string(capacity);
    VORNK_GCC_RESTORE
    if (units < capacity)
        font.PrintShadow(221, 32, (count + rest).c_str(), 0xFFFFFFFF, 2);
    else
    {
        // At or over capacity the text is placed by hand, with its left edge at 221 minus half the
        // full width; 40-pixel text starts at 201. It is printed in two parts so that only the
        // count takes the warning colour.
        const int left = 221 - font.GetTextWidth((count + rest).c_str()) / 2;
        // PopulationColour returns no alpha byte, so full alpha is ORed on here.
        font.PrintShadow(left, 32, count.c_str(), 0xFF000000u | PopulationColour(units, capacity), 0);
        font.PrintShadow(left + font.GetTextWidth(count.c_str()), 32, rest.c_str(), 0xFFFFFFFF, 0);
    }
}

void CGamePanel::Render()
{
    // Hover state is cleared before each part is drawn, because each part may claim it for this
    // frame.
    hoveredHint = -1;
    unitToUngarrison = nullptr;
    if (panelImage) panelImage->Render(0, 0);
    if (shadowImage) shadowImage->Render(204, 0);
    RenderCounters();
    hotkeyCount = 0;
    hoveredCommand = -1;
    hoveredRow = nullptr;
    TheMap.RenderMinimap();
    RenderToggles();
    if (separatorImage) separatorImage->Render(0, 215);
    Selection.RenderPanelPortraits();
    if (separatorImage) separatorImage->Render(0, 570);
    RenderPage();
    // This runs after RenderPage, so cargo only takes the hover when no page button did.
    UpdateCargoHover();
    if (!IsPointOverGamePanel(MousePosition.x, MousePosition.y)) RenderGhosts();
    RenderSpellTarget();
}

void CGamePanel::UpdateCargoHover()
{
    // Cargo hover applies only when exactly one unit is selected and no command is hovered; that
    // unit must also be a transport ship owned by the local player.
    if (hoveredCommand != -1 || Selection.unitCount != 1 || !IsPlayerIndex(LocalPlayerIndex)) return;
    auto* ship = dynamic_cast<CUnitTransportShip*>(Selection.units[0]);
    if (!ship || ship->owner != LocalPlayerIndex) return;
    const int i = ship->HoveredCargoIcon(MousePosition.x, MousePosition.y);
    if (i < 0) return;
    unitToUngarrison = ship->cargo[i];
    hoveredCommand = 16;
    hoveredHint = UnloadOneHint;
    // The highlight sits on a cargo grid of eight icons per row, 20 pixels apart from x 5 and 45
    // pixels per row from y 475. For example, i = 9 gives (25, 520).
    if (Images2D) Images2D[5].Render((i % 8) * 20 + 5, (i / 8) * 45 + 475);
}

// The spell's target decal under the cursor while cast magic is armed: white where the local
// player sees the block, red where not.
void CGamePanel::RenderSpellTarget()
{
    // Pending command 16 is the one ExecuteUnitCommand arms for command 20.
    if (Selection.pendingCommand != 16 || !IsPlayerIndex(LocalPlayerIndex)) return;
    CPlayer& me = Players[LocalPlayerIndex];
    const TMapPoint& h = TheMap.HooveredBlock;
    if (!me.GetSpellCastData() || h.x < 0 || h.y < 0 || h.x >= TheMap.width || h.y >= TheMap.height) return;
    const uint32_t colour = SpellTargetColour(me.IsBlockExploredAndVisible(h.x, h.y));
    // Depth testing is turned off while the decal is drawn and then turned back on. The decal is
    // centred on the block by the +0.5 offsets.
    if (D3DDevice) ReportFatalD3DError("CGamePanel::Render()/1", D3DDevice->SetRenderState(plat::D3DRS_ZENABLE, 0));
    Particles.MapSpriteToGround(Particles.magicCastTexture, static_cast<float>(h.x) + 0.5f,
                                static_cast<float>(h.y) + 0.5f, 15.0f, colour);
    if (D3DDevice) ReportFatalD3DError("CGamePanel::Render()/2", D3DDevice->SetRenderState(plat::D3DRS_ZENABLE, 1));
}

uint32_t CGamePanel::SpellTargetColour(bool visible)
{
    return visible ? 0xFFFFFFFF : 0xFFFF0000;
}

void CGamePanel::RenderHint()
{
    if (hoveredHint >= 0 && hoveredHint < CommandHintCount) CommandHints[hoveredHint].Render(206, 768);
}

bool CGamePanel::RenderButton(int x, int y, int icon, int hint)
{
    // An icon outside the interface image range is simply not drawn, but the rectangle still
    // reacts to the mouse.
    if (Images2D && icon >= 0 && icon < InterfaceImageCount) Images2D[icon].Render(x, y);
    if (!GlobalFunc::IsMouseInRect(x, y, 40, 40)) return false;
    hoveredHint = hint;
    if (Images2D) Images2D[5].Render(x, y);
    return true;
}

bool CGamePanel::RenderCostButton(int slot, int hint, TTechTreeItem* row)
{
    if (!row || slot < 0 || slot >= SlotCount) return false;
    const int x = slots[slot][0], y = slots[slot][1];
    const bool affordable = IsPlayerIndex(LocalPlayerIndex) && Players[LocalPlayerIndex].gold >= static_cast<int>(row->gold) &&
                            Players[LocalPlayerIndex].stone >= static_cast<int>(row->stone) &&
                            Players[LocalPlayerIndex].wood >= static_cast<int>(row->wood);
    const int icon = static_cast<int>(row->icon);
    // A button counts as affordable only if gold, stone and wood each cover the row's cost.
    if (affordable) return RenderButton(x, y, icon, hint);
    if (Images2D && icon >= 0 && icon < InterfaceImageCount)
    {
        C2DImage& image = Images2D[icon];
        image.RenderAlpha(static_cast<float>(x), static_cast<float>(y), static_cast<float>(image.width),
                          static_cast<float>(image.height), 80);
    }
    // An unaffordable button is drawn faded and still shows its hint. It returns false, so the
    // caller cannot treat it as a pressable hover.
    if (GlobalFunc::IsMouseInRect(x, y, 40, 40)) hoveredHint = hint;
    return false;
}

void CGamePanel::AddUnitHotkey(int key1, int key2, int key3, int key4, int command, TTechTreeItem* row)
{
    // When the table is full the hotkey is logged and dropped.
    if (hotkeyCount >= MaxHotkeys)
    {
        LogAssert("#DEBUG: CGamePanel::AddUnitHotkey() out of range", __LINE__, "C_GamePanel");
        return;
    }
    THotkeyEntry& e = hotkeys[hotkeyCount++];
    // Clearing the entry first leaves its building fields at zero for a unit hotkey.
    e = {};
    e.key1 = static_cast<uint8_t>(key1);
    e.key2 = static_cast<uint8_t>(key2);
    e.key3 = static_cast<uint8_t>(key3);
    e.key4 = static_cast<uint8_t>(key4);
    e.unitCommand = 1;
    e.row = row;
    e.command = command;
}

void CGamePanel::AddbuildingHotkey(int key1, int key2, int key3, int key4, int command, int argument, int third,
                                   int fourth)
{
    if (hotkeyCount >= MaxHotkeys)
    {
        LogAssert("#DEBUG: CGamePanel::AddbuildingHotkey() too many hotkeys defined", __LINE__, "C_GamePanel");
        return;
    }
    THotkeyEntry& e = hotkeys[hotkeyCount++];
    // Clearing the entry first leaves row at null and command at zero for a building hotkey.
    e = {};
    e.key1 = static_cast<uint8_t>(key1);
    e.key2 = static_cast<uint8_t>(key2);
    e.key3 = static_cast<uint8_t>(key3);
    e.key4 = static_cast<uint8_t>(key4);
    e.unitCommand = 0;
    e.buildingCommand[0] = command;
    e.buildingCommand[1] = argument;
    e.buildingCommand[2] = third;
    e.buildingCommand[3] = fourth;
}

// ---- Switches ------------------------------------------------------------------------------------------

namespace
{
struct TToggle
{
    int x, y, iconOn, iconOff, hint;
};
// Switch n uses entry n-1.
const TToggle Toggles[5] = {
    {41, 70, 8, 7, 36}, {7, 90, 11, 10, 37}, {7, 157, 12, 13, 38}, {41, 177, 14, 15, 39}, {224, 71, 16, 17, 40}};

// Switch 5 has no flag and returns null; callers must handle n == 5 before dereferencing.
uint8_t* ToggleFlag(int n)
{
    switch (n)
    {
    case 1: return &PanelMinimapDark;
    case 2: return &PanelMinimapUnitsOnly;
    case 3: return &Config.ShowUnitActionIcons;
    case 4: return &PanelFogFilter;
    default: return nullptr;
    }
}
} // namespace

void CGamePanel::RenderToggles()
{
    hoveredSwitch = 0;
    for (int n = 1; n <= 5; n++)
    {
        // Switch 4 is neither drawn nor hoverable unless fog of war is on.
        if (n == 4 && !Config.FogOfWar) continue;
        const TToggle& t = Toggles[n - 1];
        const bool over = GlobalFunc::IsMouseInRect(t.x, t.y, 24, 24);
        int icon = t.iconOff;
        // Switch 5 has no state; its icon only swaps while the mouse is over it.
        if (n == 5)
            icon = over ? t.iconOff : t.iconOn;
        else if (*ToggleFlag(n))
            icon = t.iconOn;
        if (Images2D) Images2D[icon].Render(t.x, t.y);
        if (!over) continue;
        if (n != 5 && Images2D) Images2D[9].Render(t.x, t.y);
        hoveredSwitch = n;
        hoveredHint = t.hint;
    }
    TheMapView.input.dimMinimap = PanelMinimapDark != 0;
    TheMapView.input.hideBuildings = PanelMinimapUnitsOnly != 0;
    TheMapView.input.secondMinimapByte = PanelFogFilter != 0;
}

bool CGamePanel::OnToggleClick()
{
    const int n = hoveredSwitch;
    // hoveredSwitch of 0 means no switch was under the mouse at the last Render.
    if (n < 1 || n > 5 || (n == 4 && !Config.FogOfWar)) return false;
    PlayInterfaceSound(255);
    if (n == 5)
    {
        if (controller)
        {
            // Switch 5 sends a mouse-up and then key code 121 to the controller.
            controller->OnMouseButtonUp(1);
            controller->OnKeyDown(121);
        }
        return true;
    }
    uint8_t* flag = ToggleFlag(n);
    *flag = *flag ? 0 : 1;
    return true;
}

// ---- Clicks and keys -----------------------------------------------------------------------------------

bool CGamePanel::OnClick()
{
    const bool shift = TheGame.shift;
    // The top 240 pixels are the switch and minimap area. A switch click is tried first, and only
    // a miss goes to the minimap; the click counts as handled either way.
    if (MousePosition.y < 240)
    {
        if (!OnToggleClick()) TheMap.OnMinimapClick();
        return true;
    }
    CBuilding* building = Selection.building;
    // With only an own building selected, the stored buildingCommand is run. Index 3 picks the row
    // and indices 1, 2 and 0 are the arguments.
    if (Selection.unitCount == 0 && building && building->owner == LocalPlayerIndex)
    {
        if (Selection.OnPanelPortraitClick(shift)) PlayInterfaceSound(255);
        if (building->ExecutePanelCommand(PanelItemRow(buildingCommand[3]), buildingCommand[1], buildingCommand[2],
                                          buildingCommand[0], shift))
            PlayInterfaceSound(255);
        return true;
    }
    bool taken = false;
    // Portraits are only tried above y 595, where the command slot grid begins.
    if (MousePosition.y < 595) taken = Selection.OnPanelPortraitClick(shift);
    if (!taken) taken = ExecuteUnitCommand();
    if (taken) PlayInterfaceSound(255);
    return true;
}

void CGamePanel::OnRightClick()
{
    if (MousePosition.y < 240) TheMap.OnMinimapRightClick();
}

void CGamePanel::OnMinimapButton(bool leftHeld)
{
    if (leftHeld && MousePosition.y < 240) TheMap.OnMinimapClick();
}

bool CGamePanel::OnHotkey(int key)
{
    for (int i = 0; i < hotkeyCount; i++)
    {
        const THotkeyEntry& e = hotkeys[i];
        // The first entry whose key1 or key2 matches wins; key3 and key4 are not compared here.
        if (e.key1 != key && e.key2 != key) continue;
        if (e.unitCommand)
        {
            hoveredCommand = e.command;
            hoveredRow = e.row;
            ExecuteUnitCommand();
        }
        else if (Selection.building)
        {
            for (int k = 0; k < 4; k++)
                buildingCommand[k] = e.buildingCommand[k];
            Selection.building->ExecutePanelCommand(PanelItemRow(buildingCommand[3]), buildingCommand[1], buildingCommand[2],
                                                    buildingCommand[0], TheGame.shift);
        }
        // A matching building hotkey is consumed even when no building is selected.
        return true;
    }
    return false;
}

bool CGamePanel::ExecuteUnitCommand()
{
    const int command = hoveredCommand;
    // -1 means nothing is hovered. Every other code returns true, even when a build order fails to
    // pay.
    if (command == -1) return false;
    Selection.pendingCommand = 0;
    Selection.waypointCount = 0;
    // Each armed command pairs a panel mode with a selection pending code; for example, command 5
    // sets mode 5 and pending 7.
    auto arm = [this](int mode, int pending) {
        commandMode = mode;
        Selection.pendingCommand = pending;
    };
    switch (command)
    {
    case 0: CancelCommandMode(); break;
    case 1: Selection.StopUnits(); break;
    case 2:
    case 3:
        DropGhosts();
        commandMode = command;
        break;
    case 4: {
        TTechTreeItem* row = hoveredRow;
        if (!row || !IsPlayerIndex(LocalPlayerIndex)) break;
        // If the resources cannot be spent, nothing is armed and no ghost is created.
        if (!Players[LocalPlayerIndex].SpendResources(static_cast<int>(row->wood), static_cast<int>(row->stone),
                                                      static_cast<int>(row->gold), false))
            break;
        commandMode = 4;
        chosenRow = row;
        Selection.pendingCommand = 6;
        Selection.waypointCount = 0;
        DropGhosts();
        NewGhost(static_cast<int>(row->buildingCast));
        break;
    }
    case 5: arm(5, 7); break;
    case 6: arm(6, 8); break;
    case 7: arm(7, 1); break;
    case 8: arm(8, 3); break;
    case 9: arm(9, 4); break;
    case 10: arm(10, 2); break;
    case 11:
    case 12:
    // Commands 11, 12 and 13 set stances 1, 2 and 3.
    case 13: Selection.SetStance(command - 10); break;
    case 15:
        commandMode = 0;
        Selection.UngarrisonAll();
        break;
    case 16:
        commandMode = 0;
        Selection.UngarrisonOne(unitToUngarrison);
        break;
    case 17: arm(17, 14); break;
    case 18:
        commandMode = 0;
        Selection.OrderFoundSettlement();
        break;
    case 19:
        commandMode = 0;
        Selection.OrderKingGarrison();
        break;
    case 20: arm(20, 16); break;
    default:
        // An unknown code is kept as the mode after the ghosts are dropped.
        DropGhosts();
        commandMode = command;
        break;
    }
    return true;
}

void CGamePanel::CancelCommandMode()
{
    commandMode = 0;
    DropGhosts();
}

void CGamePanel::ResetBuildingCommand()
{
    // Slots 1 and 2 reset to -1 and slots 0 and 3 to zero. Init sets only slot 2.
    buildingCommand[0] = 0;
    buildingCommand[1] = -1;
    buildingCommand[2] = -1;
    buildingCommand[3] = 0;
}

void CGamePanel::OnUnitRemoved(CUnit* unit)
{
    // Clearing the pointer keeps a later command 16 from passing a removed unit to UngarrisonOne.
    if (unitToUngarrison == unit) unitToUngarrison = nullptr;
}
