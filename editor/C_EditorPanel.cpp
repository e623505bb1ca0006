/*
 * Carries out the panel's static map edits, which change the global map directly. Corner-height
 * and corner-texture edits clip their rectangle to the map's corners through ClipCorners.
 * Levelling sets each corner to the mean of the lowest and highest corner, then reshades. Painting
 * writes currentTexture into corners, then rebuilds the ground mix of the blocks around them.
 * Removal records the cleared footprints in a TEditArea, and Refresh later rebuilds the ground mix
 * and shading over that area, grown by a margin.
 */
#include "editor/C_EditorPanel.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Log.h"
#include "script/C_Script.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_Technology.h"

#include <algorithm>

// The single-corner paint helpers overwrite this before painting, so their texture is also what a
// later PaintTextureArea call uses.
int32_t CEditorPanel::currentTexture = 0;

namespace
{
// Corner rectangle x0..x1, y0..y1 (both included) cut to the map's corners; false when empty.
bool ClipCorners(int x, int y, int w, int h, int& x0, int& y0, int& x1, int& y1)
{
    // The sum is done in 64 bits so x + w cannot overflow. Corners run 0..width, so the far edge
    // clips to width itself: x -2, w 5 on a 32-wide map gives 0..3, and x 30, w 5 gives 30..32.
    const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
    x0 = std::max(x, 0);
    y0 = std::max(y, 0);
    x1 = static_cast<int>(std::min<int64_t>(right, TheMap.width));
    y1 = static_cast<int>(std::min<int64_t>(bottom, TheMap.height));
    // False when the rectangle lies wholly left of or above the map, or starts past its far edge;
    // a size of 0 keeps one corner.
    return x0 <= x1 && y0 <= y1;
}

// Lowest and highest corner height of the clipped rectangle, then their mean, truncated.
int MeanOfExtremes(int x0, int y0, int x1, int y1)
{
    int lowest = TheMap.CornerHeight[x0 * MapCornerSize + y0], highest = lowest;
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
        {
            const int h = TheMap.CornerHeight[i * MapCornerSize + j];
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    // The sum is done in 64 bits and the division truncates toward zero, so a lowest of 10 and a
    // highest of 15 give 12.
    return static_cast<int>((static_cast<int64_t>(lowest) + highest) / 2);
}
} // namespace

void CEditorPanel::LevelGround(int x, int y, int w, int h)
{
    int x0, y0, x1, y1;
    if (!ClipCorners(x, y, w, h, x0, y0, x1, y1))
        return;
    const int level = MeanOfExtremes(x0, y0, x1, y1);
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
            TheMap.CornerHeight[i * MapCornerSize + j] = level;
    // The shading rectangle is the unclipped one grown by one block on each side, w + 2 by h + 2.
    TheMap.UpdateShading(x - 1, y - 1, w + 2, h + 2);
}

void CEditorPanel::LevelGroundUnderBuilding(CBuilding* building)
{
    if (!building)
        return;
    // Another cast only logs an assertion; the levelling still goes on.
    if (building->GetBuildingCast() != 18)
        LogAssert(nullptr, __LINE__, "C_EditorPanel");
    const int bx = building->x, by = building->y, w = building->GetWidth(), h = building->GetHeight();
    int x0, y0, x1, y1;
    if (!ClipCorners(bx, by, w, h, x0, y0, x1, y1))
        return;
    const int level = MeanOfExtremes(x0, y0, x1, y1);
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
        {
            // Corner (i, j) touches blocks (i-1, j-1), (i, j-1), (i, j) and (i-1, j).
            const int fx = i - bx, fy = j - by;
            // Offsets are relative to the building's origin. Its top-left corner (fx 0, fy 0) is
            // written only when block (0, 0), or one of the three blocks above or left of it, is
            // set.
            const bool touches = building->IsFootprintBlockSet(fx - 1, fy - 1) ||
                                 building->IsFootprintBlockSet(fx, fy - 1) || building->IsFootprintBlockSet(fx, fy) ||
                                 building->IsFootprintBlockSet(fx - 1, fy);
            if (touches)
                TheMap.CornerHeight[i * MapCornerSize + j] = level;
        }
    TheMap.UpdateShading(bx - 1, by - 1, w + 2, h + 2);
}

void CEditorPanel::PaintCurrentTexture(int x, int y)
{
    currentTexture = TheMap.defaultTexture;
    // A width and height of 0 make the area a single corner.
    PaintTextureArea(x, y, 0, 0);
}

void CEditorPanel::PaintTexture(int x, int y, int texture)
{
    currentTexture = texture;
    PaintTextureArea(x, y, 0, 0);
}

void CEditorPanel::PaintTextureArea(int x, int y, int w, int h)
{
    int x0, y0, x1, y1;
    if (!ClipCorners(x, y, w, h, x0, y0, x1, y1))
        return;
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
            TheMap.CornerTexture[i * MapCornerSize + j] = static_cast<uint8_t>(currentTexture);
    // Blocks x-1..x+w, y-1..y+h that lie in the map.
    for (int i = std::max(x0 - 1, 0); i <= std::min(x1, TheMap.width - 1); ++i)
        for (int j = std::max(y0 - 1, 0); j <= std::min(y1, TheMap.height - 1); ++j)
            TheMap.UpdateGroundMix(i, j);
}

// ---- Changed areas, removal and the refresh ------------------------------------------------------

void TEditArea::Add(int x, int y, int w, int h)
{
    // A size under one counts as one block, so a point still grows the area: an empty area plus
    // (5, 6, 0, 0) becomes 5..5, 6..6.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + w - 1);
    y1 = std::max(y1, y + h - 1);
}

void CEditorPanel::Refresh(const TEditArea& area, int grow)
{
    if (area.Empty() || TheMap.width < 1 || TheMap.height < 1)
        return;
    // This clips to blocks 0..width - 1, not to corners; nothing is done when the grown area lies
    // off the map.
    const int x0 = std::max(area.x0 - grow, 0), y0 = std::max(area.y0 - grow, 0);
    const int x1 = std::min(area.x1 + grow, TheMap.width - 1), y1 = std::min(area.y1 + grow, TheMap.height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j)
            TheMap.UpdateGroundMix(i, j);
    TheMap.UpdateShading(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void CEditorPanel::RemoveBuilding(CBuilding* building, TEditArea* area)
{
    if (!building)
        return;
    // The footprint is taken before the building leaves the map and is deleted.
    if (area)
        area->Add(building->x, building->y, building->GetWidth(), building->GetHeight());
    building->RemoveFromMap();
    building->ForgetEverywhere();
    const int owner = building->owner;
    if (owner >= 0 && owner < PlayerCount)
        Players[owner].RemoveBuilding(building);
    // The link is cleared on both sides so the research no longer points at the deleted building.
    if (building->research)
    {
        building->research->building = nullptr;
        building->research = nullptr;
    }
    building->LowerTrainingCount();
    // A finished unit the building holds is taken off its owner's list, if it is there, and
    // deleted along with the building.
    if (CUnit* unit = building->finishedUnit)
    {
        building->finishedUnit = nullptr;
        if (owner >= 0 && owner < PlayerCount && Players[owner].HasUnit(unit))
            Players[owner].RemoveUnit(unit);
        delete unit;
    }
    building->StopFirePoints();
    building->OnDestroyed();
    delete building;
}

void CEditorPanel::RemoveUnit(CUnit* unit, TEditArea* area)
{
    if (!unit)
        return;
    const int size = unit->GetSize();
    if (area)
        area->Add(unit->blockX, unit->blockY, size, size);
    unit->ForgetEverywhere();
    const int owner = unit->owner;
    if (owner >= 0 && owner < PlayerCount && Players[owner].unitList && Players[owner].HasUnit(unit))
        Players[owner].RemoveUnit(unit);
    if (unit->placed)
        unit->SetOnMap(false);
    // Particles and scripts drop the unit before its memory is freed.
    Particles.ForgetUnit(unit);
    CScript::OnUnitDeleted(unit);
    delete unit;
}
