// What a selected building or resource shows on the command panel: its details (icon, name,
// owner, health, production and research, queue, state messages) and the buttons of its command set.
#include "buildings/C_Build_Commands.h"
#include "buildings/C_Build_DarkAltar.h"
#include "buildings/C_Build_Tower.h"
#include "buildings/C_BuildingCommon.h"
#include "buildings/C_Resource.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_Warnings.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace plat;

namespace
{
// The overlay drawn on the hovered button or queue icon.
constexpr int HighlightImage = 5;
constexpr uint32_t White = 0xFFFFFF, Yellow = 0xFFFF00, Green = 0x00FF00, Red = 0xFF0000, RelationRed = 0xFF4040;
// Fixed places of the building page: rally point, king, cancel.
constexpr int RallySlot = 3, KingSlot = 10, CancelSlot = 11;
// Queue entries after the first sit in rows of 9. Example: entry 10 gives column 0 and row 1, so
// the icon is at (5, 425).
constexpr int QueueIconSize = 24, QueueIconStep = 27, QueueRowStep = 45, QueuePerRow = 9;

// Returns null when the interface images are not loaded or the index is out of range, and every
// caller checks for it.
C2DImage* Image(int index)
{
    if (!Images2D || index < 0 || index >= InterfaceImageCount) return nullptr;
    return &Images2D[index];
}

void Print(int x, int y, const char* text, uint32_t colour)
{
    GameFonts[0].Print(x, y, text, colour, 0);
}

// The health stripe under the icon: green, yellow or red by the percentage.
void HealthBar(int x, int y, float percent)
{
    // Above 50 uses image 2, above 25 image 4, otherwise image 3. The width is 0.4 px per percent:
    // at 30 the bar is image 4 and 12 px wide.
    percent = std::clamp(percent, 0.0f, 100.0f);
    const int stripe = percent > 50.0f ? 2 : (percent > 25.0f ? 4 : 3);
    if (C2DImage* bar = Image(stripe)) bar->RenderStretch(x, y, static_cast<int>(percent * 0.4f), 5, false);
}

bool Local(int owner) { return owner == LocalPlayerIndex && OwnerIsPlayer(owner); }

// A state message split at its first backslash into two lines.
void StateMessage(const char* key)
{
    // Example: "A\B" prints "A" at y 515 and "B" at y 531. Without a backslash, substr(0, npos)
    // prints the whole text on one line.
    const std::string text = TheLocalizer.GetText(key, false);
    const size_t cut = text.find('\\');
    Print(95, 515, text.substr(0, cut).c_str(), Yellow);
    if (cut != std::string::npos) Print(95, 531, text.substr(cut + 1).c_str(), Yellow);
}

// Gives an empty string for a null row or a row without a name.
const char* RowName(const TTechTreeItem* row) { return row && row->name ? row->name : ""; }
} // namespace

// The field is 1-based, so 0 means no row. SetupCommandPanel stores rowIndex + 1, which this maps
// back.
TTechTreeItem* PanelItemRow(int field)
{
    if (!TechTreeItems || field < 1 || field > TechTreeRowCount) return nullptr;
    return &TechTreeItems[field - 1];
}

// Draws the icon, then hit-tests a 40 x 40 box. On hover it sets the panel's hoveredCommand,
// overlays the highlight and returns true.
bool CBuilding::DrawPanelButton(int bx, int by, uint32_t icon, int command)
{
    if (C2DImage* image = Image(static_cast<int>(icon))) image->Render(bx, by);
    if (!GlobalFunc::IsMouseInRect(bx, by, 40, 40)) return false;
    if (Selection.panel) Selection.panel->hoveredCommand = command;
    if (C2DImage* highlight = Image(HighlightImage)) highlight->Render(bx, by);
    return true;
}

void CBuilding::RenderBaseDetails(const char* name, uint32_t icon)
{
    DrawPanelButton(5, 240, icon, -1);
    Print(115, 240, name, White);
    if (OwnerIsPlayer(owner)) Print(115, 260, Players[owner].name.c_str(), Yellow);
    // Other players' buildings show only the relation line and the health bar. The relation line
    // needs both the local player and the owner to be real players.
    if (!Local(owner))
    {
        if (OwnerIsPlayer(LocalPlayerIndex) && OwnerIsPlayer(owner))
        {
            if (!IsFriendlyTo(LocalPlayerIndex))
                Print(90, 330, TheLocalizer.GetText("UN_TYPE_ENEMY", false), RelationRed);
            else if (Players[owner].kind == PLAYER_DISABLED)
                Print(90, 330, TheLocalizer.GetText("UN_TYPE_NEUTRAL", false), Yellow);
            else if (Players[owner].kind == PLAYER_DEFEATED)
                Print(90, 330, TheLocalizer.GetText("UN_TYPE_DEFEATED", false), Red);
            else
                Print(90, 330, TheLocalizer.GetText("UN_TYPE_ALLY", false), Green);
        }
        HealthBar(5, 281, health);
        return;
    }

    // Hit points against the maximum of the complete building, under the owner's name: the
    // production row at y 300 keeps its line to itself.
    const float progress = buildProgress;
    // GetMaxHitPoints is read with buildProgress at 100, and buildProgress is restored before the
    // current value is computed with the real progress.
    buildProgress = 100.0f;
    const int maximum = GetMaxHitPoints();
    buildProgress = progress;
    const int current = static_cast<int>(static_cast<float>(GetMaxHitPoints()) * health * 0.01f);
    Print(115, 280, (std::to_string(current) + "/" + std::to_string(maximum)).c_str(), White);
    // The bar shows production progress while it is non-zero, otherwise health, at 0.8 px per
    // percent, so 80 px when full.
    if (health < 100.0f || prodProgress != 0.0f)
    {
        const float value = prodProgress != 0.0f ? prodProgress : health;
        if (C2DImage* bar = Image(2)) bar->RenderStretch(5, 302, static_cast<int>(std::clamp(value, 0.0f, 100.0f) * 0.8f), 5, false);
        Print(90, 300, (std::to_string(static_cast<int>(value)) + "%").c_str(), Yellow);
    }

    // The running research or the first entry, then the rest of the queue; a hovered one may be cancelled.
    int cancel = -1;
    if (research && research->row)
    {
        if (DrawPanelButton(5, 335, research->row->icon, -1)) cancel = 0;
        Print(115, 345, RowName(research->row), White);
    }
    else if (queueCount > 0 && queue[0])
    {
        // Once the first entry reaches 100 its icon is drawn without the hover test, so it cannot
        // become the cancel candidate.
        if (prodProgress >= 100.0f)
        {
            if (C2DImage* image = Image(static_cast<int>(queue[0]->icon))) image->Render(5, 335);
        }
        else if (DrawPanelButton(5, 335, queue[0]->icon, -1))
            cancel = 0;
        Print(115, 345, RowName(queue[0]), White);
    }
    for (int k = 1; k < queueCount; k++)
    {
        if (!queue[k]) continue;
        const int ix = 5 + QueueIconStep * ((k - 1) % QueuePerRow), iy = 380 + QueueRowStep * ((k - 1) / QueuePerRow);
        if (C2DImage* image = Image(static_cast<int>(queue[k]->icon)))
            image->RenderStretch(ix, iy, QueueIconSize, QueueIconSize, true);
        if (GlobalFunc::IsMouseInRect(ix, iy, QueueIconSize, QueueIconSize))
        {
            cancel = k;
            if (C2DImage* highlight = Image(HighlightImage))
                highlight->RenderStretch(ix, iy, QueueIconSize, QueueIconSize, true);
        }
    }
    if (Selection.panel) Selection.panel->buildingCommand[2] = cancel;

    if (prodState == PS_UNIT_WAITING)
        StateMessage("BDMSG_NOROOMFORUNIT");
    else if (prodState == PS_NEED_HOUSES)
        StateMessage("BDMSG_HOUSENEEDED");
    else if (prodState == PS_POPULATION_LIMIT)
        StateMessage("BDMSG_POPLIMITREACHED");
    HealthBar(5, 281, health);
}

// ---- Player buildings ----------------------------------------------------------------------------

void CPlayerBuilding::RenderDetailsOnPanel() { RenderBaseDetails(GetName(), GetIconIndex()); }

// fields holds command, technology, cancel value and item row + 1. A button's fields reach the
// panel only when it is hovered, and the cancel field only when the button sets one, so a queue
// cancel chosen in the details survives. Every button registers a hotkey whether or not it is
// hovered.
void CPlayerBuilding::SetupCommandPanel()
{
    CGamePanel* panel = Selection.panel;
    if (!panel || !Local(owner)) return;
    // The hovered button's command, technology and item; the cancel candidate came with the details.
    panel->buildingCommand[0] = 0;
    panel->buildingCommand[1] = -1;
    panel->buildingCommand[3] = 0;
    TPanelButton buttons[MaxPanelButtons];
    const int count = GetBuildingButtons(this, buttons, MaxPanelButtons);
    // While the rally point is being chosen, Escape drops it first.
    if (panelCommand == CommandRallyPoint) panel->AddbuildingHotkey(27, 27, 0, 0, 0, -1, -1, 0);
    for (int i = 0; i < count; i++)
    {
        const TPanelButton& b = buttons[i];
        int fields[4] = {0, -1, -1, 0};
        bool hovered = false;
        if (b.kind == PB_UNIT || b.kind == PB_TECHNOLOGY)
        {
            // A button whose row falls outside the tech tree is skipped with no drawing and no
            // hotkey.
            const int rowIndex = b.kind == PB_UNIT ? FindUnitRow(b.value) : FirstTechnologyRow + b.value;
            if (!TechTreeItems || rowIndex < 0 || rowIndex >= TechTreeRowCount) continue;
            hovered = panel->RenderCostButton(b.position, b.hint, &TechTreeItems[rowIndex]);
            if (b.kind == PB_UNIT)
                fields[3] = rowIndex + 1;
            else
                fields[1] = b.value;
        }
        else
        {
            // The rally point uses slot 3 and ungarrison king slot 10; any other plain command
            // uses the cancel slot.
            const int slot = b.value == CommandRallyPoint ? RallySlot : (b.value == CommandUngarrisonKing ? KingSlot : CancelSlot);
            if (slot < 0 || slot >= CGamePanel::SlotCount) continue;
            hovered = panel->RenderButton(panel->slots[slot][0], panel->slots[slot][1], static_cast<int>(b.icon), b.hint);
            // Values -2 and 0 go to the cancel field; every other value is the command.
            if (b.value == -2 || b.value == 0)
                fields[2] = b.value;
            else
                fields[0] = b.value;
        }
        if (hovered)
        {
            panel->buildingCommand[0] = fields[0];
            panel->buildingCommand[1] = fields[1];
            if (fields[2] != -1) panel->buildingCommand[2] = fields[2];
            panel->buildingCommand[3] = fields[3];
        }
        // Keys below 128 register a lower-case form as well; higher keys use the same code for
        // both.
        const int upper = b.key, lower = b.key < 128 ? std::tolower(b.key) : b.key;
        panel->AddbuildingHotkey(lower, upper, 0, 0, fields[0], fields[1], fields[2], fields[3]);
    }
}

void CBuildingTower::RenderDetailsOnPanel()
{
    CPlayerBuilding::RenderDetailsOnPanel();
    if (!Local(owner) || !IsComplete() || queueCount > 0 || archerCount < 1 || !archers[0]) return;
    CUnit* archer = archers[0];
    int base = 0, bonus = 0;
    const int icons[2] = {77, 78};
    for (int line = 0; line < 2; line++)
    {
        if (line == 0)
            archer->GetAttack(&base, &bonus);
        else
            archer->GetRange(&base, &bonus);
        const int y = 380 + 25 * line;
        if (C2DImage* icon = Image(icons[line])) icon->Render(10, y);
        std::string value = std::to_string(base);
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        if (line == 0 && archerCount > 1) value += "*" + std::to_string(archerCount);
        Print(50, y + 5, value.c_str(), White);
        if (bonus != 0)
            Print(50 + GameFonts[0].GetTextWidth(value.c_str()) + 4, y + 5, ("+" + std::to_string(bonus)).c_str(), Yellow);
        VORNK_GCC_RESTORE
    }
}

void CBuildingDarkAltar::RenderDetailsOnPanel()
{
    CPlayerBuilding::RenderDetailsOnPanel();
    if (!Local(owner) || !IsComplete() || !OwnerHasTechnology(TC_RAIN_HELL) || !TechTreeItems) return;
    C2DImage* picture = Image(static_cast<int>(TechTreeItems[FirstTechnologyRow + TC_RAIN_HELL].icon));
    if (!picture) return;
    // Linear magnification applies only to the 96 x 96 stretched icon; point filtering is set back
    // after it for the rest of the panel.
    if (D3DDevice)
        ReportFatalD3DError("CBuildingDarkAltar::RenderDetailsOnPanel/1",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    picture->RenderStretch(45, 450, 96, 96, true);
    if (D3DDevice)
        ReportFatalD3DError("CBuildingDarkAltar::RenderDetailsOnPanel/2",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
}

// ---- Resources -----------------------------------------------------------------------------------

void CResource::RenderResourceDetails(uint32_t icon, const char* name, uint32_t amountIcon)
{
    DrawPanelButton(5, 240, icon, -1);
    Print(115, 250, name, White);
    if (C2DImage* image = Image(static_cast<int>(amountIcon))) image->Render(10, 300);
    Print(50, 305, std::to_string(amount).c_str(), White);
}

void CResourceGoldMine::RenderDetailsOnPanel()
{
    RenderResourceDetails(74, TheLocalizer.GetText("RES_GOLDMINE", false), 89);
}

void CResourceRock::RenderDetailsOnPanel() { RenderResourceDetails(75, TheLocalizer.GetText("RES_ROCK", false), 88); }

// Casts 1 and 2 share the pine entry and 3 and 4 the oak entry. An unknown cast draws icon 0 with
// the fallback text.
void CResourceTree::RenderDetailsOnPanel()
{
    uint32_t icon = 0;
    const char* key = nullptr;
    switch (treeCast)
    {
    case 1:
    case 2: icon = 66; key = "RES_TREE_PINE"; break;
    case 3:
    case 4: icon = 68; key = "RES_TREE_OAK"; break;
    case 5: icon = 70; key = "RES_TREE_PALM"; break;
    case 6: icon = 71; key = "RES_TREE_DEAD"; break;
    case 7: icon = 72; key = "RES_TREE_PLANE"; break;
    case 8: icon = 73; key = "RES_TREE_SWAMP"; break;
    default: break;
    }
    RenderResourceDetails(icon, key ? TheLocalizer.GetText(key, false) : "Oops, trouble", 87);
}
