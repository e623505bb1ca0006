/*
 * Edits each player's starting record in TheMap.playerDefaults through a main form and four
 * sub-forms. FPlayersGeneral shows one player's name, team, type, resources, population limit,
 * starving flag and script, and stores the boxes back only when every number lies in its range.
 * Switching player stores first and then rebuilds the form. Its buttons hide it and open the
 * technology tree, the available units or buildings, or the dependency list for the same player.
 * The main form and the tree and availability forms snapshot all eight records with
 * TPlayerDefaultsCopy when they open: Cancel restores the snapshot, while OK keeps what is already
 * in TheMap.
 */
#include "editor/F_PlayersGeneral.h"

#include "editor/C_CtrlEditor.h"
#include "editor/F_EditorForms.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Paths.h"
#include "engine/GlobalFunc_Screen.h"
#include "engine/T_Array.h"
#include "platform/P_Warnings.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

FPlayersGeneral PlayersGeneralForm;
FSetTechTree SetTechTreeForm;
FAvailableTypes AvailableUnitsForm(true);
FAvailableTypes AvailableBuildingsForm(false);
FDependencyList DependencyListForm;

namespace
{
constexpr const char* WidePicture = "Editor\\Menus\\panel-perg-2-full.tga";

C2DImage* Icon(uint32_t index)
{
    // Returns null when the image table is missing or the index is past InterfaceImageCount, and
    // callers then skip the draw.
    return Images2D && index < static_cast<uint32_t>(InterfaceImageCount) ? &Images2D[index] : nullptr;
}

// The type table row of a technology, or null.
const TTechTreeItem* TechnologyRow(int id)
{
    // Only rows from FirstTechnologyRow on are searched, and the first row with a matching techId
    // is returned.
    for (int i = FirstTechnologyRow; TechTreeItems && i < TechTreeRowCount; ++i)
        if (TechTreeItems[i].techId == id)
            return &TechTreeItems[i];
    return nullptr;
}

int ClampedPlayer(int p)
{
    // Brings any stored player index into 0 to PlayerCount-1 before it indexes Players or the
    // records.
    return std::clamp(p, 0, PlayerCount - 1);
}

std::string Number(uint32_t value)
{
    // The stored unsigned value is printed as a signed number.
    return std::to_string(static_cast<int32_t>(value));
}
} // namespace

void TPlayerDefaultsCopy::Take()
{
    // All eight records are copied, not just one player's, because switching player and the
    // sub-forms can change any of them.
    for (int i = 0; i < 8; ++i)
        records[i] = TheMap.playerDefaults[i];
}

void TPlayerDefaultsCopy::Restore() const
{
    for (int i = 0; i < 8; ++i)
        TheMap.playerDefaults[i] = records[i];
}

// ---- Players general -------------------------------------------------------------------------------

void FPlayersGeneral::Create()
{
    GUIInterface::Create();
    // The snapshot is taken once per opening, not in Rebuild. Cancel therefore undoes every
    // player's edits made since, including those stored on a player switch and those made in
    // sub-forms.
    copy.Take();
    player = ClampedPlayer(player);
    Rebuild();
}

void FPlayersGeneral::Rebuild()
{
    // Rebuild also runs on a player switch. It reopens the picture and recreates every control
    // from the current player's record, so the control indices stored below are refreshed too.
    OpenFormPicture(*this, WidePicture, 1024, 768);
    Init(31);
    const TPlayerDefaults& d = TheMap.playerDefaults[player];
    const GUIColourScheme* look = &FormButtonLook();
    AddLabel(512, 30, "Players general properties", 3, 0xFFFFFF, 2);
    cancelButton = AddButton(700, 710, 100, 40, "Cancel", look);
    okButton = AddButton(820, 710, 100, 40, "OK", look);
    enterControl = okButton;
    escapeControl = cancelButton;
    AddLabel(150, 75, "Current player", 3, 0xFFFF00, 0);
    std::string items;
    for (int i = 0; i < 8; ++i)
    {
        // A ';' in a name would split the list.
        std::string name = TheMap.playerDefaults[i].name.c_str();
        std::replace(name.begin(), name.end(), ';', ',');
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        items += (i ? ";" : "") + std::to_string(i + 1) + ":" + name;
        VORNK_GCC_RESTORE
    }
    ReserveControl();
    playerCombo = AppendControl(new CGUIComboBox(this, 400, 75, 300, 40, 3, items.c_str(), player));
    AddGroupBox(50, 140, 400, 430, "General", 3, 0xFFFFFF);
    static const char* const labels[7] = {"Name", "Team", "Type", "Wood", "Stone", "Gold", "Population limit"};
    for (int i = 0; i < 7; ++i)
        AddLabel(60, 180 + 50 * i, labels[i], 3, 0xFFFF00, 0);
    nameBox = AddEditBox(150, 180, 250, 40, d.name.c_str(), 3, -1, 145);
    ReserveControl();
    teamCombo = AppendControl(new CGUIComboBox(this, 150, 230, 100, 40, 3, "1;2;3;4;5;6;7;8",
                                               static_cast<int>(std::min<uint32_t>(d.teamId, 7))));
    ReserveControl();
    typeCombo = AppendControl(new CGUIComboBox(this, 150, 280, 180, 40, 3,
                                               "Disabled;Local;Computer;Multiplayer;Defeated",
                                               static_cast<int>(std::min<uint32_t>(d.playerType, 4))));
    // The box lengths (6 digits, and 3 for population) match the largest values in the ranges,
    // 999999 and 256.
    woodBox = AddEditBox(150, 330, 100, 40, Number(d.initialWood).c_str(), 3, -1, 6);
    stoneBox = AddEditBox(150, 380, 100, 40, Number(d.initialStone).c_str(), 3, -1, 6);
    goldBox = AddEditBox(150, 430, 100, 40, Number(d.initialGold).c_str(), 3, -1, 6);
    populationBox = AddEditBox(270, 480, 100, 40, Number(d.populationLimit).c_str(), 3, -1, 3);
    starvingBox = AddCheckBox(60, 530, 3, "Enable unit starving", d.enableStarving != 0);
    AddGroupBox(50, 580, 850, 130, "Script", 3, 0xFFFFFF);
    AddLabel(60, 620, "Script", 3, 0xFFFF00, 0);
    scriptBox = AddEditBox(150, 620, 730, 40, d.scriptName.c_str(), 3, -1, 64);
    checkButton = AddButton(150, 670, 280, 40, "Check syntax", look);
    AddGroupBox(500, 140, 400, 250, "Misc", 3, 0xFFFFFF);
    techButton = AddButton(510, 180, 380, 50, "Technology tree", look);
    unitsButton = AddButton(510, 230, 380, 50, "Available units", look);
    buildingsButton = AddButton(510, 280, 380, 50, "Available buildings", look);
    dependencyButton = AddButton(510, 330, 380, 50, "Show dependency list", look);
}

void FPlayersGeneral::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

bool FPlayersGeneral::Store()
{
    TPlayerDefaults& d = TheMap.playerDefaults[player];
    const struct
    {
        int32_t box;
        const TNumberRange& range;
        uint32_t& field;
    } numbers[] = {{woodBox, StartingWoodRange, d.initialWood},
                   {stoneBox, StartingStoneRange, d.initialStone},
                   {goldBox, StartingGoldRange, d.initialGold},
                   {populationBox, PopulationLimitRange, d.populationLimit}};
    // Every number is parsed before any field is written, so a refused box leaves the whole record
    // unchanged. Example: wood "12x" shows the Wood message, Store returns false, and the name,
    // gold and the rest keep their old values.
    int32_t values[std::size(numbers)] = {};
    for (size_t i = 0; i < std::size(numbers); ++i)
    {
        const std::optional<int32_t> value =
            ReadNumberBox(controls[numbers[i].box]->GetTextValue(), numbers[i].range);
        if (!value)
            return false;
        values[i] = *value;
    }
    for (size_t i = 0; i < std::size(numbers); ++i)
        numbers[i].field = static_cast<uint32_t>(values[i]);
    // Name and script are free text and need no check. The combo indices are stored directly,
    // giving teamId 0 to 7 and playerType 0 to 4.
    d.name = controls[nameBox]->GetTextValue();
    d.scriptName = controls[scriptBox]->GetTextValue();
    d.teamId = static_cast<uint32_t>(controls[teamCombo]->GetIntValue());
    d.playerType = static_cast<uint32_t>(controls[typeCombo]->GetIntValue());
    d.enableStarving = controls[starvingBox]->GetBoolValue() ? 1 : 0;
    return true;
}

void FPlayersGeneral::CheckSyntax()
{
    const CStr name(controls[scriptBox]->GetTextValue());
    // A path that GetUnsafePathReason refuses is reported with its reason and never compiled.
    if (const char* reason = GetUnsafePathReason(name.c_str()))
    {
        ShowEditorMessage((std::string("Unsafe path refused (") + reason + "): " + name.c_str()).c_str());
        return;
    }
    CScript& script = Players[player].script;
    // The check compiles into the live player's script object and resets it afterwards, so no
    // compiled script is left behind. The name is taken relative to Maps\Scripts\.
    script.Init(player);
    const bool ok = script.Compile((std::string("Maps\\Scripts\\") + name.c_str()).c_str());
    const std::string text = ok ? "The script does not contain any errors" : script.resultText.c_str();
    script.Reset();
    ShowEditorMessage(text.c_str());
}

void FPlayersGeneral::OnControlClicked(int index)
{
    if (index == cancelButton)
    {
        // Restore writes back all eight records from the snapshot taken in Create.
        copy.Restore();
        CloseForm();
    }
    else if (index == okButton)
    {
        if (Store())
            CloseForm();
    }
    else if (index == playerCombo)
    {
        const int chosen = controls[playerCombo]->GetIntValue();
        // Choosing the same player, or an index outside 0 to 7, does nothing.
        if (chosen == player || chosen < 0 || chosen > 7)
            return;
        // When a value is refused, the old player stays current and the combo is set back so it
        // matches the fields still shown.
        if (!Store())
        {
            controls[playerCombo]->SetIntValue(player);
            return;
        }
        player = chosen;
        // Rebuild rather than Create, so the snapshot taken on opening is kept.
        Rebuild();
    }
    else if (index == checkButton)
        CheckSyntax();
    else if (index == techButton || index == unitsButton || index == buildingsButton || index == dependencyButton)
    {
        // The dependency list is the target when none of the other three buttons matched.
        GUIInterface* sub = &DependencyListForm;
        if (index == techButton)
        {
            SetTechTreeForm.player = player;
            sub = &SetTechTreeForm;
        }
        else if (index == unitsButton)
        {
            AvailableUnitsForm.player = player;
            sub = &AvailableUnitsForm;
        }
        else if (index == buildingsButton)
        {
            AvailableBuildingsForm.player = player;
            sub = &AvailableBuildingsForm;
        }
        else
            DependencyListForm.player = player;
        // This form is hidden while its sub-form is open, and it is shown again if OpenForm
        // refuses the sub-form.
        visible = 0;
        if (!OpenForm(sub))
            visible = 1;
    }
}

// ---- Technology tree -------------------------------------------------------------------------------

FSetTechTree::FSetTechTree()
{
    // The three page lists give each page's technology ids in display order. Create checks that
    // their counts add up to TechnologyCount.
    static const int military[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                   39, 40, 41, 42, 43, 45, 46, 47, 48};
    static const int villager[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 29, 53, 8};
    static const int misc[] = {54, 55, 56, 57, 58, 59, 60, 30, 31, 32, 44, 33, 34, 37, 38, 35, 36, 49, 50, 51, 52};
    const int* lists[3] = {military, villager, misc};
    const int counts[3] = {static_cast<int>(std::size(military)), static_cast<int>(std::size(villager)),
                           static_cast<int>(std::size(misc))};
    for (int p = 0; p < 3; ++p)
    {
        pageCounts[p] = counts[p];
        std::copy(lists[p], lists[p] + counts[p], pages[p]);
    }
}

void FSetTechTree::Create()
{
    GUIInterface::Create();
    player = ClampedPlayer(player);
    copy.Take();
    // A mismatch is logged and asserted, but the form still opens.
    if (pageCounts[0] + pageCounts[1] + pageCounts[2] != TechnologyCount)
    {
        TheLog.Write("#DEBUG: Not all technologies added to tech-tree editor");
        LogAssert(nullptr, __LINE__, "F_SetTechTree");
    }
    ShowPage(0);
}

void FSetTechTree::ShowPage(int newPage)
{
    page = std::clamp(newPage, 0, 2);
    OpenFormPicture(*this, WidePicture, 1024, 768);
    Init(40);
    const GUIColourScheme* look = &FormButtonLook();
    AddLabel(512, 30, ("Technology tree for player " + std::to_string(player + 1)).c_str(), 3, 0xFFFFFF, 2);
    static const char* const names[3] = {"Military", "Vilager", "Misc"};
    for (int p = 0; p < 3; ++p)
        pageButtons[p] = AddButton(50 + 120 * p, 660, 100, 40, names[p], look);
    cancelButton = AddButton(700, 710, 100, 40, "Cancel", look);
    okButton = AddButton(820, 710, 100, 40, "OK", look);
    enableButton = AddButton(50, 710, 200, 40, "Enable all", look);
    disableButton = AddButton(250, 710, 200, 40, "Disable all", look);
    enterControl = okButton;
    escapeControl = cancelButton;
    // firstCombo is the index of the first combo, so a clicked combo's index minus firstCombo is
    // its entry in the page list.
    firstCombo = count;
    const TPlayerDefaults& d = TheMap.playerDefaults[player];
    for (int i = 0; i < pageCounts[page]; ++i)
    {
        // Ten entries per column: entry 13 goes to column 1, row 3, with its combo at x 365 and y
        // 306.
        const int column = i / 10, row = i % 10;
        // The combo's index is the state itself, so the item order has to follow the state
        // numbering. Values above 2 show as "Researched".
        const uint32_t state = std::min<uint32_t>(d.technologyStates[pages[page][i]], 2);
        ReserveControl();
        AppendControl(new CGUIComboBox(this, 115 + 250 * column, 156 + 50 * row, 150, 24, 1,
                                       "Enabled;Disabled;Researched", static_cast<int>(state)));
    }
}

void FSetTechTree::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FSetTechTree::Render1Frame()
{
    // The background, icons, names and tints are drawn here, and the controls last; the base
    // Render1Frame is not called.
    if (background)
        background->Render(x, y);
    const TPlayerDefaults& d = TheMap.playerDefaults[player];
    for (int i = 0; i < pageCounts[page]; ++i)
    {
        const int id = pages[page][i], column = i / 10, row = i % 10;
        // Icons sit left of each combo and names just above it, using the same column and row as
        // ShowPage.
        const int ix = x + 70 + 250 * column, iy = y + 140 + 50 * row;
        const TTechTreeItem* item = TechnologyRow(id);
        if (item)
        {
            if (C2DImage* icon = Icon(item->icon))
                icon->RenderStretch(ix - 30, iy, 40, 40, true);
            GameFonts[1].PrintShadow(x + 115 + 250 * column, y + 135 + 50 * row, item->name ? item->name : "",
                                     0xFFFFFFFF, 0);
        }
        const uint32_t state = d.technologyStates[id];
        // Disabled technologies get a translucent red box and researched ones a green box; enabled
        // ones get none.
        if (state == TECHSTATE_DISABLED)
            DrawBox(ix - 30, iy, ix + 10, iy + 40, 0xFF0000, 0x60);
        else if (state == TECHSTATE_RESEARCHED)
            DrawBox(ix - 30, iy, ix + 10, iy + 40, 0x00FF00, 0x60);
    }
    RenderControls();
}

void FSetTechTree::SetState(int technology, int state)
{
    TPlayerDefaults& d = TheMap.playerDefaults[player];
    T_Array<int32_t> list;
    list.Add(technology);
    // The list starts with the technology itself. Disabling adds every technology that depends on
    // it; any other state adds every one it requires, and all of them get the same state. Example:
    // marking a technology Researched also marks its prerequisites Researched.
    if (state == TECHSTATE_DISABLED)
        Players[player].CollectDependentTechnologies(technology, list);
    else
        Players[player].CollectRequiredTechnologies(technology, list);
    // Ids that fail IsValidTechnologyId are skipped.
    for (int i = 0; i < list.Count(); ++i)
        if (IsValidTechnologyId(list[i]))
            d.technologyStates[list[i]] = static_cast<uint32_t>(state);
}

void FSetTechTree::OnControlClicked(int index)
{
    TPlayerDefaults& d = TheMap.playerDefaults[player];
    if (index == cancelButton)
    {
        copy.Restore();
        CloseForm();
    }
    else if (index == okButton)
        CloseForm();
    else if (index == enableButton || index == disableButton)
    {
        // This sets every technology state of the player, on all pages, not only the one shown.
        for (uint32_t& s : d.technologyStates)
            s = index == enableButton ? TECHSTATE_ENABLED : TECHSTATE_DISABLED;
        // ShowPage recreates the combos so they show the new states.
        ShowPage(page);
    }
    else if (index == pageButtons[0] || index == pageButtons[1] || index == pageButtons[2])
        ShowPage(index == pageButtons[0] ? 0 : (index == pageButtons[1] ? 1 : 2));
    else if (index >= firstCombo && index < firstCombo + pageCounts[page])
    {
        const int id = pages[page][index - firstCombo];
        const int state = controls[index]->GetIntValue();
        // A choice equal to the stored state does nothing, which also avoids rebuilding the page.
        if (state < 0 || state > 2 || static_cast<uint32_t>(state) == d.technologyStates[id])
            return;
        SetState(id, state);
        // The cascade can change other entries on this page, so the page is rebuilt.
        ShowPage(page);
    }
}

// ---- Available units and buildings -----------------------------------------------------------------

uint8_t* FAvailableTypes::Enabled(const TAvailableEntry& entry)
{
    TPlayerDefaults& d = TheMap.playerDefaults[player];
    // The result points at the record's flag in the unit table or the building table, chosen by
    // units. It is null when the type falls outside that table.
    if (units)
        return entry.type >= 0 && entry.type < UnitCastCount ? &d.unitEnabled[entry.type] : nullptr;
    return entry.type >= 0 && entry.type < BuildingCastCount ? &d.buildingEnabled[entry.type] : nullptr;
}

void FAvailableTypes::Create()
{
    GUIInterface::Create();
    player = ClampedPlayer(player);
    copy.Take();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    entries.clear();
    // Rows before FirstBuildingRow are units, and rows from there up to FirstTechnologyRow are
    // buildings. A unit is listed only when both its unitCast and producerCast are nonzero.
    for (int i = 0; TechTreeItems && i < FirstTechnologyRow; ++i)
    {
        const TTechTreeItem& row = TechTreeItems[i];
        if (units && i < FirstBuildingRow && row.unitCast != 0 && row.producerCast != 0)
            entries.push_back({static_cast<int32_t>(row.unitCast), i, -1});
        else if (!units && i >= FirstBuildingRow && row.buildingCast != 0)
            entries.push_back({static_cast<int32_t>(row.buildingCast), i, -1});
    }
    // Five fixed controls (the title and four buttons) plus one icon button and one label per
    // entry.
    Init(5 + 2 * static_cast<int>(entries.size()));
    const GUIColourScheme* look = &FormButtonLook();
    AddLabel(370, 30, units ? "Available units" : "Available buildings", 3, 0xFFFFFF, 2);
    cancelButton = AddButton(500, 490, 100, 40, "Cancel", look);
    okButton = AddButton(620, 490, 100, 40, "OK", look);
    enableButton = AddButton(50, 490, 150, 40, "Enable all", look);
    disableButton = AddButton(200, 490, 150, 40, "Disable all", look);
    enterControl = okButton;
    escapeControl = cancelButton;
    for (size_t k = 0; k < entries.size(); ++k)
    {
        // Nine entries per column: entry 10 goes to column 1, row 1, with its icon at x 380 and y
        // 115.
        const int column = static_cast<int>(k) / 9, row = static_cast<int>(k) % 9;
        // Each icon button gets its own copy of the scheme, with all three images set to the row's
        // icon.
        GUIColourScheme iconLook = *look;
        iconLook.imageNormal = iconLook.imageHover = iconLook.imagePressed = Icon(TechTreeItems[entries[k].row].icon);
        entries[k].button = AddButton(80 + 300 * column, 70 + 45 * row, 40, 40, "", &iconLook);
        const char* name = TechTreeItems[entries[k].row].name;
        AddLabel(130 + 300 * column, 75 + 45 * row, name ? name : "", 3, 0xFFFFFF, 0);
    }
}

void FAvailableTypes::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    entries.clear();
}

void FAvailableTypes::Render1Frame()
{
    GUIInterface::Render1Frame();
    for (const TAvailableEntry& e : entries)
    {
        const uint8_t* on = Enabled(e);
        // A disabled type gets a red box over its icon. The index check makes sure the button is
        // among the controls.
        if (on && !*on && e.button >= 0 && e.button < count)
        {
            const int bx = controls[e.button]->GetAbsX(), by = controls[e.button]->GetAbsY();
            DrawBox(bx, by, bx + 40, by + 40, 0xFF0000, 0x60);
        }
    }
}

void FAvailableTypes::OnControlClicked(int index)
{
    if (index == cancelButton)
    {
        copy.Restore();
        CloseForm();
        return;
    }
    if (index == okButton)
    {
        CloseForm();
        return;
    }
    for (const TAvailableEntry& e : entries)
    {
        uint8_t* on = Enabled(e);
        if (!on)
            continue;
        // Enable all and Disable all set every listed type to 1 or 0; an icon click flips only its
        // own type.
        if (index == enableButton || index == disableButton)
            *on = index == enableButton ? 1 : 0;
        else if (index == e.button)
            *on = *on ? 0 : 1;
    }
}

// ---- Dependency list -------------------------------------------------------------------------------

void FDependencyList::Create()
{
    GUIInterface::Create();
    player = ClampedPlayer(player);
    OpenFormPicture(*this, WidePicture, 1024, 768);
    Init(2);
    AddLabel(512, 30, ("Dependency list for player " + std::to_string(player + 1)).c_str(), 3, 0xFFFFFF, 2);
    enterControl = escapeControl = AddButton(820, 710, 100, 40, "Back", &FormButtonLook());
    // The lists are cleared so that opening the form again does not append to the old rows.
    buildings.clear();
    units.clear();
    technologies.clear();
    CPlayer& p = Players[player];
    const TPlayerDefaults& d = TheMap.playerDefaults[player];
    // The live player is prepared for the walk, then put back as it was.
    uint8_t buildingAllowed[BuildingCastCount], unitAllowed[UnitCastCount], enabled[TechnologyCount];
    int32_t buildingsByType[BuildingCastCount], unitsByType[UnitCastCount];
    // The live player's allowed flags, by-type counts and technology enabled flags are saved
    // first.
    std::copy(std::begin(p.buildingAllowed), std::end(p.buildingAllowed), buildingAllowed);
    std::copy(std::begin(p.unitAllowed), std::end(p.unitAllowed), unitAllowed);
    std::copy(std::begin(p.buildingsByType), std::end(p.buildingsByType), buildingsByType);
    std::copy(std::begin(p.unitsByType), std::end(p.unitsByType), unitsByType);
    for (int t = 0; t < TechnologyCount; ++t)
        enabled[t] = p.technologies[t].enabled;
    // Availability is then asked with the record's enabled flags, every by-type count set to 1 and
    // every technology enabled.
    std::copy(std::begin(d.buildingEnabled), std::end(d.buildingEnabled), p.buildingAllowed);
    std::copy(std::begin(d.unitEnabled), std::end(d.unitEnabled), p.unitAllowed);
    std::fill(std::begin(p.buildingsByType), std::end(p.buildingsByType), 1);
    std::fill(std::begin(p.unitsByType), std::end(p.unitsByType), 1);
    for (CTechnology& t : p.technologies)
        t.enabled = 1;
    // Rows are sorted into three lists of row indices, using the same row ranges as
    // FAvailableTypes.
    for (int i = 0; TechTreeItems && i < TechTreeRowCount; ++i)
    {
        const TTechTreeItem& row = TechTreeItems[i];
        if (i >= FirstTechnologyRow)
        {
            if (p.IsTechnologyAvailable(row.techId))
                technologies.push_back(i);
        }
        else if (i >= FirstBuildingRow)
        {
            if (row.buildingCast != 0 && p.IsBuildingAvailable(static_cast<int>(row.buildingCast)))
                buildings.push_back(i);
        }
        else if (row.unitCast != 0 && p.IsUnitAvailable(static_cast<int>(row.unitCast)))
            units.push_back(i);
    }
    // Everything saved is written back, so the live player ends exactly as it was before the walk.
    std::copy(std::begin(buildingAllowed), std::end(buildingAllowed), p.buildingAllowed);
    std::copy(std::begin(unitAllowed), std::end(unitAllowed), p.unitAllowed);
    std::copy(std::begin(buildingsByType), std::end(buildingsByType), p.buildingsByType);
    std::copy(std::begin(unitsByType), std::end(unitsByType), p.unitsByType);
    for (int t = 0; t < TechnologyCount; ++t)
        p.technologies[t].enabled = enabled[t];
}

void FDependencyList::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FDependencyList::Render1Frame()
{
    if (background)
        background->Render(x, y);
    // Buildings are drawn in the column at x+30 and units at x+80. Technologies fill columns of 12
    // from x+130, so technology 13 sits in column 1, row 1.
    for (size_t i = 0; i < buildings.size(); ++i)
        if (C2DImage* icon = Icon(TechTreeItems[buildings[i]].icon))
            icon->RenderStretch(x + 30, y + 80 + 45 * static_cast<int>(i), 40, 40, true);
    for (size_t i = 0; i < units.size(); ++i)
        if (C2DImage* icon = Icon(TechTreeItems[units[i]].icon))
            icon->RenderStretch(x + 80, y + 80 + 45 * static_cast<int>(i), 40, 40, true);
    for (size_t i = 0; i < technologies.size(); ++i)
        if (C2DImage* icon = Icon(TechTreeItems[technologies[i]].icon))
            icon->RenderStretch(x + 130 + 45 * static_cast<int>(i / 12), y + 80 + 45 * static_cast<int>(i % 12), 40,
                                40, true);
    RenderControls();
}

void FDependencyList::OnControlClicked(int index)
{
    // enterControl is the Back button, which Escape also reaches.
    if (index == enterControl)
        CloseForm();
}
