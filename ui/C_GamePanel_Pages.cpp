// The command pages of each selection kind, and placing buildings: ghosts, payment, walls along a drag.
#include "ui/C_GamePanel.h"

#include "buildings/C_Building.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// True only when there is a valid local player and the id is a valid technology id. With no local
// player, every button gated by a technology stays hidden.
bool Researched(int id)
{
    return IsPlayerIndex(LocalPlayerIndex) && IsValidTechnologyId(id) && Players[LocalPlayerIndex].technologies[id].IsResearched();
}

// The first type-table row of a building cast.
TTechTreeItem* BuildingRow(int cast)
{
    // Returns null while the type table isn't loaded. Only the building rows [FirstBuildingRow,
    // FirstTechnologyRow) are scanned, and the first match is returned, so a cast that occurs
    // twice resolves to the lower row.
    if (!TechTreeItems) return nullptr;
    for (int r = FirstBuildingRow; r < FirstTechnologyRow; r++)
        if (static_cast<int>(TechTreeItems[r].buildingCast) == cast) return &TechTreeItems[r];
    return nullptr;
}

// One entry of a build list. The hotkey is the lower-case key, and its capital is derived as key -
// 'a' + 'A', so 'h' also registers 'H'.
struct TBuildButton
{
    int slot, cast, hint;
    char key;
    int technology8; // -1 any, 0 only without technology 8, 1 only with it
};
// The basic list, used in command mode 2. Cast 11 at slot 7 is listed only while technology 8 is
// not researched.
const TBuildButton BuildPage[] = {{0, 5, 8, 'h', -1},  {1, 7, 9, 'a', -1},  {2, 4, 15, 's', -1}, {3, 3, 20, 'l', -1},
                                  {4, 2, 11, 'b', -1}, {5, 6, 13, 't', -1}, {6, 9, 14, 'w', -1}, {7, 11, 18, 'k', 0}};
// The advanced list, used in command mode 3. Cast 11 appears again at slot 7, but only once
// technology 8 is researched. Entries are placed by slot, so listing slot 7 before slot 4 changes
// nothing on screen.
const TBuildButton AdvancedPage[] = {{0, 1, 10, 'c', -1}, {1, 8, 12, 'm', -1}, {2, 13, 17, 'd', -1},
                                     {3, 12, 16, 't', -1}, {7, 11, 19, 's', 1},  {4, 15, 21, 'r', -1}};
} // namespace

void CGamePanel::Button(int slot, int icon, int hint, int key1, int key2, int command)
{
    // Hovering records the command for ExecuteUnitCommand. The hotkey is registered every time the
    // page is drawn, hovered or not, with key3 and key4 set to zero and no row.
    if (RenderButton(slots[slot][0], slots[slot][1], icon, hint)) hoveredCommand = command;
    AddUnitHotkey(key1, key2, 0, 0, command, nullptr);
}

void CGamePanel::CancelButton()
{
    // Both keys are 27, the Escape character code. Hint 4 is the CANCEL record of the hint table.
    Button(0, 94, 4, 27, 27, 0);
}

void CGamePanel::StopButton()
{
    // Hint 7 is the STOP record. Only the lower-case 't' is registered, given as both keys.
    Button(3, 108, 7, 't', 't', 1);
}

void CGamePanel::StanceButtons()
{
    Button(8, 109, 27, 'r', 'R', 11);
    Button(9, 110, 28, 'd', 'D', 12);
    Button(10, 111, 29, 's', 'S', 13);
    // A common stance of 1 to 3 maps to slots 8 to 10 through 7 + stance. For example, stance 2
    // puts marker image 6 five pixels up and left of slot 9. Any other value draws no marker.
    const int stance = Selection.GetCommonStance();
    if (stance >= 1 && stance <= 3 && Images2D) Images2D[6].Render(slots[7 + stance][0] - 5, slots[7 + stance][1] - 5);
}

void CGamePanel::WorkerPage()
{
    // Mode 0 is the main worker page, and modes 2 and 3 are the basic and advanced build lists.
    // Modes 4 to 6 show only Cancel. Any other mode is reset to 0, and nothing is drawn for that
    // pass.
    switch (commandMode)
    {
    case 0:
        Button(0, 95, 0, 'b', 'B', 2);
        Button(1, 97, 2, 'r', 'R', 6);
        Button(2, 98, 3, 'h', 'H', 5);
        StopButton();
        if (Researched(53)) Button(4, 96, 1, 'a', 'A', 3);
        break;
    case 2:
    case 3: {
        const bool advanced = commandMode == 3;
        const TBuildButton* page = advanced ? AdvancedPage : BuildPage;
        const int count = advanced ? 6 : 8;
        for (int i = 0; i < count; i++)
        {
            const TBuildButton& b = page[i];
            // The technology8 field filters entries by whether technology 8 has been researched.
            if (b.technology8 == 0 && Researched(8)) continue;
            if (b.technology8 == 1 && !Researched(8)) continue;
            if (!IsPlayerIndex(LocalPlayerIndex) || !Players[LocalPlayerIndex].IsBuildingAvailable(b.cast)) continue;
            TTechTreeItem* row = BuildingRow(b.cast);
            // Entries without a type row are skipped, because both the cost button and the hotkey
            // carry the row.
            if (!row) continue;
            if (RenderCostButton(b.slot, b.hint, row))
            {
                // A build button always uses command 4, and the row it builds travels with it in
                // hoveredRow and in the hotkey entry.
                hoveredCommand = 4;
                hoveredRow = row;
            }
            AddUnitHotkey(b.key, b.key - 'a' + 'A', 0, 0, 4, row);
        }
        // Cancel sits at slot 8 here rather than slot 0, where CancelButton puts it, because slot
        // 0 holds a build button.
        Button(8, 94, 4, 27, 27, 0);
        break;
    }
    case 4:
    case 5:
    case 6: CancelButton(); break;
    default: commandMode = 0; break;
    }
}

// Military (2), siege and war galleys (3, 5), one demon (11).
void CGamePanel::MilitaryPage(int kind)
{
    const bool siege = kind == SK_SIEGE || kind == SK_WARGALLEYS;
    const bool demon = kind == SK_DEMON;
    // Mode 0 shows the main page. Modes 7 to 9, plus 10 for siege and 20 for a demon, show only
    // Cancel. Any mode not allowed for this kind is reset to 0.
    if (commandMode == 0)
    {
        Button(0, 99, 23, 'a', 'A', 7);
        Button(1, 101, 26, 'f', 'F', 9);
        Button(2, 100, 25, 'p', 'P', 8);
        StopButton();
        // Both extras use slot 4, but kind is a single value, so at most one of them is drawn.
        if (siege) Button(4, 102, 24, 'g', 'G', 10);
        if (demon && Researched(52)) Button(4, 168, 33, 'm', 'M', 20);
    }
    else if (commandMode == 7 || commandMode == 8 || commandMode == 9 || (siege && commandMode == 10) ||
             (demon && commandMode == 20))
        CancelButton();
    else
        commandMode = 0;
    // When every selected unit is guarding, marker image 6 frames slot 1, the command 9 button.
    // This happens in every command mode, not just on the main page.
    if (Selection.AllUnitsGuarding() && Images2D) Images2D[6].Render(slots[1][0] - 5, slots[1][1] - 5);
    StanceButtons();
}

void CGamePanel::RenderPage()
{
    const int kind = Selection.GetSelectionKind();
    switch (kind)
    {
    case SK_WORKERS: WorkerPage(); break;
    case SK_MILITARY:
    case SK_SIEGE:
    case SK_WARGALLEYS:
    case SK_DEMON: MilitaryPage(kind); break;
    case SK_TRANSPORTSHIPS:
        // These kinds have no targeting modes, so any mode left over from an earlier selection is
        // reset to 0.
        if (commandMode != 0) commandMode = 0;
        Button(0, 104, 30, 'u', 'U', 15);
        StopButton();
        break;
    case SK_PRIESTS:
        if (commandMode == 0)
        {
            Button(0, 107, 22, 'h', 'H', 17);
            if (Researched(54)) Button(1, 103, 23, 'a', 'A', 7);
            StopButton();
        }
        else if (commandMode == 7 || commandMode == 17)
            CancelButton();
        else
            commandMode = 0;
        break;
    case SK_OWNBUILDING:
        // A building fills the page itself, and only when it belongs to the local player.
        if (Selection.building && Selection.building->owner == LocalPlayerIndex) Selection.building->SetupCommandPanel();
        break;
    case SK_SETTLERS:
        if (commandMode != 0) commandMode = 0;
        Button(0, Researched(8) ? 61 : 60, 32, 's', 'S', 18);
        StopButton();
        break;
    case SK_KINGS:
        if (commandMode != 0) commandMode = 0;
        Button(0, 105, 35, 'g', 'G', 19);
        StopButton();
        break;
    case 9:
        if (commandMode != 0) commandMode = 0;
        StopButton();
        break;
    default: commandMode = 0; break;
    }
}

// ---- Placing -------------------------------------------------------------------------------------------

bool CGamePanel::NewGhost(int buildingCast)
{
    // Fails with no local player, with no ghost array (Init not run), or when MaxGhosts are
    // already held. A new ghost starts at (-1, -1) with shape 0, and the array owns it until it is
    // dropped or placed.
    if (!IsPlayerIndex(LocalPlayerIndex) || !ghosts || ghostCount >= MaxGhosts) return false;
    CBuilding* ghost = Players[LocalPlayerIndex].AddBuilding(buildingCast, -1, -1);
    if (!ghost) return false;
    ghost->SetWallShape(0);
    ghosts[ghostCount++] = ghost;
    return true;
}

void CGamePanel::DropGhosts()
{
    // Every ghost is deleted and its slot nulled, so the next NewGhost fills from index 0.
    for (int i = 0; i < ghostCount; i++)
    {
        delete ghosts[i];
        ghosts[i] = nullptr;
    }
    ghostCount = 0;
}

void CGamePanel::RenderGhosts()
{
    if (ghostCount == 0 || !IsPlayerIndex(LocalPlayerIndex)) return;
    // A single ghost follows the cursor, centred on the hovered block. For example, w = 3 and a
    // hovered x of 10 give x = 9. The position is clamped into the map, and max(0, …) keeps the
    // upper bound at 0 when the building is wider than the map. Several ghosts keep the positions
    // BuildAlongDrag gave them.
    if (ghostCount == 1)
    {
        CBuilding* g = ghosts[0];
        const TMapPoint& h = TheMap.HooveredBlock;
        // With no hovered block, nothing is drawn and the ghost isn't moved.
        if (h.x < 0 || h.y < 0) return;
        const int w = g->GetWidth(), ht = g->GetHeight();
        g->x = std::clamp(h.x - (w - 1) / 2, 0, std::max(0, TheMap.width - w));
        g->y = std::clamp(h.y - (ht - 1) / 2, 0, std::max(0, TheMap.height - ht));
    }
    for (int i = 0; i < ghostCount; i++)
    {
        CBuilding* g = ghosts[i];
        // Player 9 only picks the blocked (red) copy of the look.
        g->owner = g->CanPlace(LocalPlayerIndex, 0, true, Config.FogOfWar != 0) ? LocalPlayerIndex : 9;
        // Half see-through while placing; the model is shared with the standing buildings.
        C3DObject* look = g->Get3DObject();
        // The fade is set only for the draw and reset to -1 afterwards. The object is fetched
        // again and also reset, so the model Get3DObject gives after drawing isn't left
        // translucent.
        if (look) look->fadeAlpha = GhostAlpha;
        if (MapViewServices) MapViewServices->RenderBuilding(g, 1.0f, false);
        if (look) look->fadeAlpha = -1;
        if (C3DObject* drawn = g->Get3DObject()) drawn->fadeAlpha = -1;
        // The owner goes back to the local player, so a ghost never stays tagged with player 9
        // between frames.
        g->owner = LocalPlayerIndex;
    }
}

CBuilding* CGamePanel::PlaceBuilding()
{
    if (!IsPlayerIndex(LocalPlayerIndex) || !ghosts) return nullptr;
    CPlayer& me = Players[LocalPlayerIndex];
    CBuilding* first = nullptr;
    for (int i = 0; i < ghostCount; i++)
    {
        CBuilding* g = ghosts[i];
        // The slot is nulled first. Each ghost is then either deleted or handed to the map, so the
        // array owns nothing when ghostCount is zeroed.
        ghosts[i] = nullptr;
        // An unplaceable ghost is deleted and skipped, and the ghosts after it are still tried.
        if (!g->CanPlace(LocalPlayerIndex, 0, true, Config.FogOfWar != 0))
        {
            delete g;
            continue;
        }
        const TTechTreeItem* row = chosenRow;
        // Each ghost pays the full row cost separately, so five wall ghosts at 10 wood each need
        // 50 wood. No chosen row means no charge.
        const bool paid = !row || me.SpendResources(static_cast<int>(row->wood), static_cast<int>(row->stone),
                                                    static_cast<int>(row->gold), true);
        // The first unaffordable ghost ends placement: it and every later ghost are deleted, while
        // earlier ghosts stay placed and paid.
        if (!paid)
        {
            delete g;
            for (int k = i + 1; k < ghostCount; k++)
            {
                delete ghosts[k];
                ghosts[k] = nullptr;
            }
            break;
        }
        g->owner = LocalPlayerIndex;
        g->PlaceOnMap();
        // A placed wall clears the block's wall mark.
        if (g->GetBuildingCast() == 9 && g->x >= 0 && g->y >= 0 && g->x < TheMap.width && g->y < TheMap.height)
            TheMap.Block(g->x, g->y).markedBlocked = 0;
        g->AddBuildProgress(0.0f, false);
        // Only the first placed building plays the placing sound, at its centre block.
        if (!first)
        {
            first = g;
            InterfaceSoundCount[163]++; // played at the building, not as an interface sound
            TheVoiceBank.PlayAt(g->x + g->GetWidth() / 2, g->y + g->GetHeight() / 2, 163, 1, false, 100, 0.0f);
        }
    }
    ghostCount = 0;
    return first;
}

void CGamePanel::BuildAlongDrag(int x1, int y1, int x2, int y2)
{
    // Only a drag of wall ghosts (cast 9) is handled, and at least one ghost must already exist.
    if (!ghosts || ghostCount == 0 || ghosts[0]->GetBuildingCast() != 9) return;
    // One ghost is needed per block of the L-shaped path, that is, the Manhattan length plus one.
    // For example, (2,3) to (5,1) needs 3 + 2 + 1 = 6. The count is capped at MaxGhosts.
    const int needed = std::min(MaxGhosts, std::abs(x2 - x1) + std::abs(y2 - y1) + 1);
    // When NewGhost fails, fewer ghosts than needed remain, and put then ignores the blocks it
    // can't fill. Surplus ghosts are deleted from the end.
    while (ghostCount < needed)
        if (!NewGhost(9)) break;
    while (ghostCount > needed)
    {
        delete ghosts[--ghostCount];
        ghosts[ghostCount] = nullptr;
    }
    int n = 0;
    auto put = [&](int x, int y, int shape) {
        if (n >= ghostCount) return;
        ghosts[n]->x = x;
        ghosts[n]->y = y;
        ghosts[n]->SetWallShape(shape);
        n++;
    };
    // The path runs along row y1 to x2, then down column x2 to y2. Ends and the corner get shape
    // 0, horizontal middles shape 1 and vertical middles shape 2. For (2,3) to (5,1): (2,3) and
    // (5,3) get shape 0, (3,3) and (4,3) shape 1, (5,1) shape 0 and (5,2) shape 2.
    put(x1, y1, 0);
    if (x2 != x1)
    {
        put(x2, y1, 0);
        for (int x = std::min(x1, x2) + 1; x < std::max(x1, x2); x++)
            put(x, y1, 1);
    }
    // A purely vertical drag skips the horizontal run, so its second end goes straight to (x2,
    // y2).
    if (y2 != y1)
    {
        put(x2, y2, 0);
        for (int y = std::min(y1, y2) + 1; y < std::max(y1, y2); y++)
            put(x2, y, 2);
    }
}
