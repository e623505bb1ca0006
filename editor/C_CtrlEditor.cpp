/*
 * Runs the world editor screen on a fresh 64 x 64 map that every player sees in full, borrowing
 * the in-game controller for updates, sound, the minimap and the camera. Each frame feeds the
 * scaled pointer and scroll directions to the map view, then updates and draws the world, the
 * panel and the forms. Last it runs the command a form has left in editorCommand, which picks the
 * next screen. Input goes to the top form first; otherwise the brushes paint while a button is
 * held, and a double click opens a property form. That form records the object and its block, and
 * a command applies only while that object still stands there.
 */
#include "editor/C_CtrlEditor.h"

#include "buildings/C_Build_Trap.h"
#include "buildings/C_Building.h"
#include "editor/F_EditorForms.h"
#include "effects/C_EnvironmentFX.h"
#include "effects/C_Music.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlMainMenu.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

CCtrlEditor CtrlEditor;

namespace
{
// Windows virtual-key codes; F8 is 119 and F10 is 0x79, which is 121.
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_F8 = 119, VK_F10 = 0x79;

bool KeyHeld(int key)
{
    return TheGame.keyStates[key] != 0;
}

// Every player sees the whole map, plays as the local player and is allied with all.
void RevealForEditing()
{
    for (CPlayer& p : Players)
    {
        p.ExploreAll();
        p.kind = PLAYER_LOCAL;
        for (uint8_t& a : p.ally)
            a = 1;
    }
}
} // namespace

bool CCtrlEditor::IsOverPanel(int x, int y)
{
    return CtrlGame.gamePanel.IsPointOverGamePanel(x, y);
}

void CCtrlEditor::Init()
{
    // Cleared first so that input arriving while the map is created is dropped by every handler.
    initialized = false;
    TheLog.Write("--- Initialize editor control ---");
    heldButton = 0;
    pressOnMap = 0;
    panel.Init();
    TheMission.startMode = 2;
    // The game controller is set up before the map is replaced, so the new 64 x 64 map is not
    // overwritten by the game's own setup.
    CtrlGame.InitGame(false); // the editor plays no network game
    FormOwner = this;
    TheMap.New(64, 64, TheMap.defaultTexture, 0);
    TheMap.centreX = TheMap.width * 0.5f;
    TheMap.centreY = TheMap.height * 0.5f;
    // Runs after the new map exists, so every player has explored all of it.
    RevealForEditing();
    // The local player follows the player chosen in the panel.
    LocalPlayerIndex = panel.current.player;
    panel.BuildDecorBuildList();
    editorCommand = 0;
    editedBuilding = nullptr;
    editedUnit = nullptr;
    CBuildingTrap::ShowAllTraps = true;
    Config.FogOfWar = 0;
    TheMap.UpdateShading(0, 0, -1, -1);
    // The pointer takes the current mouse position, so the first frame does not start from a stale
    // pointer.
    pointerX = MousePosition.x;
    pointerY = MousePosition.y;
    TheLog.Write("--- Initialize editor control finished ---");
    initialized = true;
}

void CCtrlEditor::Shutdown()
{
    initialized = false;
    TheVoiceBank.StopBank(0, TheVoiceBank.slotCount);
    TheMusic.Stop();
    panel.Shutdown();
    CtrlGame.Shutdown();
    DestroyAllForms();
}

void CCtrlEditor::OnTimer(int timer)
{
    CtrlGame.OnTimer(timer);
}

// ---- Frame ---------------------------------------------------------------------------------------

// Arrows (right and down win), then the screen edges; under a form the camera stands still.
void CCtrlEditor::ReadScrollInput(int* sx, int* sy) const
{
    *sx = *sy = 0;
    if (formCount != 0)
        return;
    // Right and down are tested last on each axis, so holding both arrows of a pair scrolls right
    // or down.
    if (KeyHeld(VK_LEFT)) *sx = -1;
    if (KeyHeld(VK_RIGHT)) *sx = 1;
    if (KeyHeld(VK_UP)) *sy = -1;
    if (KeyHeld(VK_DOWN)) *sy = 1;
    // The edge checks run after the keys and win over them: with the pointer at x 1020 and Left
    // held, sx ends as 1. The edges are 5 pixels inside the 1024 x 768 screen.
    if (Config.MouseScrolling)
    {
        if (pointerX < 5) *sx = -1;
        if (pointerY < 5) *sy = -1;
        if (pointerX > 1018) *sx = 1;
        if (pointerY > 762) *sy = 1;
    }
}

CCtrlBase* CCtrlEditor::Run1Frame()
{
    // The pointer scaled by OnMouseMove is written back each frame, and the command of the map
    // view input is cleared so no earlier command carries over.
    MousePosition.x = pointerX;
    MousePosition.y = pointerY;
    TMapViewInput& in = TheMapView.input;
    in.cursorX = pointerX;
    in.cursorY = pointerY;
    in.command = 0;
    in.shift = TheGame.shift;
    in.globalTick = AnimationCounter.load();
    int sx = 0, sy = 0;
    ReadScrollInput(&sx, &sy);
    TheMap.scrollInputX = sx;
    TheMap.scrollInputY = sy;
    // With debug info on, holding F8 freezes the world: nothing is updated or drawn, but the
    // pending editor command still runs below.
    if (!(Config.DebugInfo && KeyHeld(VK_F8)))
    {
        CtrlGame.UpdateSound();
        CtrlGame.UpdateUnitsAndBuildings(true);
        CtrlGame.UpdateMinimap();
        TheMap.Render();
        Particles.Render();
        panel.Render();
        MessageLog.Render();
        TheMapView.RenderHoovered(TheMap.hintUnit, TheMap.hintBuilding);
        TheMapView.SpawnWeatherParticles();
        if (Config.ShowFps)
        {
            char text[32];
            std::snprintf(text, sizeof text, "Fps:%d", TheGame.framesPerSecond);
            GameFonts[0].Print(1023, 740, text, 0xFFFFFFFFu, 1);
        }
        // Forms are updated after the map and panel are drawn, so they appear on top.
        UpdateForms();
        if (Config.DebugInfo)
        {
            if (KeyHeld('W'))
                TheMapView.RenderDebugInfo();
            if (KeyHeld('R') && LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount)
                Players[LocalPlayerIndex].DrawDebugInfo();
            if (KeyHeld('T'))
                EnvironmentFX.DrawDebugInfo();
        }
    }
    // The return value becomes the next screen: this editor, the main menu, or null for an unknown
    // command.
    return RunEditorCommand();
}

// The recorded block must still hold this very building. The stored pointer is only compared and
// never followed, so a building removed while the form was open is not touched.
bool CCtrlEditor::EditedBuildingStands() const
{
    return editedBuilding && TheMap.IsOnMap(editedX, editedY) && TheMap.Block(editedX, editedY).building == editedBuilding;
}

bool CCtrlEditor::EditedUnitStands() const
{
    return editedUnit && TheMap.IsOnMap(editedX, editedY) && TheMap.Block(editedX, editedY).unit == editedUnit;
}

CCtrlBase* CCtrlEditor::RunEditorCommand()
{
    switch (editorCommand)
    {
    case 0: return this;
    case 4:
        TheMusic.Stop();
        TheVoiceBank.StopBank(0, TheVoiceBank.slotCount);
        return &CtrlMainMenu;
    case 100:
        // Gold amounts apply only when the form text parses within GoldAmountRange; text out of
        // range leaves the amount as it was.
        if (EditedBuildingStands())
            if (const std::optional<int32_t> amount =
                    ParseNumberInRange(EditValueForm.value.c_str(), GoldAmountRange))
                editedBuilding->SetResourceAmount(*amount);
        break;
    case 101:
        if (EditedBuildingStands())
            if (const std::optional<int32_t> id =
                    ParseNumberInRange(EditValueForm.value.c_str(), SpecialIdRange))
                editedBuilding->scriptId = static_cast<uint32_t>(*id);
        break;
    case 102:
        if (EditedUnitStands())
            if (const std::optional<int32_t> id =
                    ParseNumberInRange(UnitPropertiesForm.firstText.c_str(), IdentifierRange))
            {
                editedUnit->scriptId = *id;
                editedUnit->customName = UnitPropertiesForm.secondText.c_str();
            }
        break;
    case 103:
        // The tower's id and archer count are applied together: if either field fails to parse,
        // neither changes.
        if (EditedBuildingStands())
        {
            const std::optional<int32_t> id =
                ParseNumberInRange(TowerPropertiesForm.firstText.c_str(), IdentifierRange);
            const std::optional<int32_t> archers =
                ParseNumberInRange(TowerPropertiesForm.secondText.c_str(), ArcherCountRange);
            if (id && archers)
            {
                editedBuilding->scriptId = static_cast<uint32_t>(*id);
                editedBuilding->SetArcherCount(*archers);
            }
        }
        break;
    // An unknown command is logged and returns null, before editorCommand is cleared.
    default: TheLog.Write("#DEBUG: Invalid game command"); return nullptr;
    }
    // Reached only by the value commands 100 to 103, whether or not they changed anything.
    editorCommand = 0;
    return this;
}

// ---- Input ---------------------------------------------------------------------------------------

void CCtrlEditor::OnMouseMove(int x, int y)
{
    // The pointer is scaled and stored even before Init has ended, so Init can pick up a current
    // position.
    pointerX = ScaleMouseX(x);
    pointerY = ScaleMouseY(y);
    MousePosition.x = pointerX;
    MousePosition.y = pointerY;
    if (!initialized)
        return;
    TheMapView.input.cursorX = pointerX;
    TheMapView.input.cursorY = pointerY;
    // An open form takes every move: it is told only when the pointer is over it, and the map is
    // never painted meanwhile.
    if (GUIInterface* top = TopForm())
    {
        if (top->HitTest(pointerX, pointerY))
            top->OnMouseMove(pointerX, pointerY);
        return;
    }
    // Dragging paints block by block while a button is held; a pointer over the panel paints
    // nothing.
    if (heldButton == 0 || IsOverPanel(pointerX, pointerY))
        return;
    const TMapPoint h = TheMap.HooveredBlock;
    if (heldButton == 1)
        panel.ApplyBrush(h.x, h.y);
    else if (heldButton == 2)
        panel.ApplyDeleteBrush(h.x, h.y);
}

void CCtrlEditor::OnMouseButtonDown(int button)
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
    {
        if (top->HitTest(pointerX, pointerY))
            top->OnMouseButtonDown(pointerX, pointerY);
        return;
    }
    // Cleared on every press that reaches the map logic; only a left press on the map sets it
    // again.
    pressOnMap = 0;
    const bool over = IsOverPanel(pointerX, pointerY);
    if (over)
    {
        // A right press over the panel deletes nothing (objects may hide under it).
        if (button == 1)
            panel.OnClick();
        return;
    }
    const TMapPoint h = TheMap.HooveredBlock;
    // A hovered block of -1 means the pointer is off the map, and no press is recorded.
    if (h.x == -1 || h.y == -1)
        return;
    pressX = pointerX;
    pressY = pointerY;
    // The pick level reads the corner height at the clamped block, from a corner grid indexed by x
    // * MapCornerSize + y.
    const int cx = std::clamp(h.x, 0, MapMaxSize), cy = std::clamp(h.y, 0, MapMaxSize);
    panel.pickedLevel = TheMap.CornerHeight[cx * MapCornerSize + cy];
    if (button == 1)
    {
        heldButton = 1;
        pressOnMap = 1;
        panel.ApplyBrush(h.x, h.y);
    }
    else if (button == 2)
    {
        heldButton = 2;
        panel.ApplyDeleteBrush(h.x, h.y);
    }
}

void CCtrlEditor::OnMouseButtonUp(int)
{
    // The button is released before the init test, so a drag cannot stay active across Init.
    heldButton = 0;
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
        top->OnMouseButtonUp(pointerX, pointerY);
}

void CCtrlEditor::OnMouseDoubleClick(int button)
{
    // Only a left double click on the map with no form open edits anything.
    if (!initialized || formCount != 0 || button != 1 || IsOverPanel(pointerX, pointerY))
        return;
    // A unit under the pointer wins over any building; its id and custom name fill the unit form,
    // whose command 102 RunEditorCommand handles.
    if (CUnit* unit = TheMap.hooveredUnit)
    {
        UnitPropertiesForm.firstText = std::to_string(unit->scriptId).c_str();
        UnitPropertiesForm.secondText = unit->customName.c_str();
        UnitPropertiesForm.typeName = unit->GetName();
        UnitPropertiesForm.firstLimit = 6;
        UnitPropertiesForm.command = 102;
        editedUnit = unit;
        editedX = unit->blockX;
        editedY = unit->blockY;
        PushForm(&UnitPropertiesForm);
        return;
    }
    // Buildings are looked for in order: the hovered building, then the resource under the map
    // view, then the hovered decoration.
    CBuilding* building = TheMap.hooveredBuilding;
    if (!building)
        building = TheMapView.resource;
    if (!building)
        building = TheMap.hooveredDecoration;
    if (!building)
        return;
    const int cast = building->GetBuildingCast();
    // Of the resources only gold mines can be edited; trees and rocks are ignored.
    if (cast == BC_RESOURCE && building->GetResourceKind() != RES_GOLD)
        return;
    editedBuilding = building;
    // The building's origin block is recorded; EditedBuildingStands checks that block later.
    editedX = building->x;
    editedY = building->y;
    // Towers get their own form with an id and an archer count; its command 103 reads both fields.
    if (cast == BC_TOWER)
    {
        TowerPropertiesForm.firstText = std::to_string(building->scriptId).c_str();
        TowerPropertiesForm.secondText = std::to_string(building->GetArcherCount()).c_str();
        TowerPropertiesForm.firstLimit = 6;
        TowerPropertiesForm.command = 103;
        PushForm(&TowerPropertiesForm);
        return;
    }
    if (cast == BC_RESOURCE)
    {
        EditValueForm.caption = "Gold quantity";
        EditValueForm.value = std::to_string(building->GetResourceAmount()).c_str();
        EditValueForm.command = 100;
        EditValueForm.range = &GoldAmountRange;
    }
    else
    {
        EditValueForm.caption = (std::string("Special id-") + building->GetName()).c_str();
        EditValueForm.value = std::to_string(building->scriptId).c_str();
        EditValueForm.command = 101;
        EditValueForm.range = &SpecialIdRange;
    }
    // Both value forms, the gold amount (command 100) and the special id (command 101), allow at
    // most 6 characters.
    EditValueForm.limit = 6;
    PushForm(&EditValueForm);
}

void CCtrlEditor::OnMouseWheelUp()
{
    if (!initialized)
        return;
    // The wheel scrolls the top form when one is open; otherwise the map gets the Windows numpad
    // plus key (107) for up and numpad minus (109) for down.
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelUp();
    else
        TheMap.OnKeyDown(107);
}

void CCtrlEditor::OnMouseWheelDown()
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelDown();
    else
        TheMap.OnKeyDown(109);
}

void CCtrlEditor::OnKeyDown(uint32_t key)
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
    {
        // Under a form only Tab (9) and the keys 0x23 to 0x28 (End, Home and the arrows) are
        // passed on, raised by 1024 so they cannot clash with the character codes that OnChar
        // passes on.
        if (key == 9 || (key >= 0x23 && key <= 0x28))
            top->OnKey(static_cast<int>(key + 1024));
        return;
    }
    // The map handles keys first; F10 opens the editor menu only when the map did not take the
    // key.
    if (TheMap.OnKeyDown(key))
        return;
    if (key == VK_F10)
        PushForm(&EditorMenuForm);
}

void CCtrlEditor::OnKeyUp(uint32_t) {}

void CCtrlEditor::OnChar(uint32_t character)
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
    {
        // Tab reaches the form once, as its key code.
        if (character != 9 && character < 1024)
            top->OnKey(static_cast<int>(character));
        return;
    }
    // With no form open, typed characters go to the panel.
    panel.OnChar(character);
}
