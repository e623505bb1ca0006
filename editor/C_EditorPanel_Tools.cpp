// The editor's tools: what a brush stroke does at a map block, and the refresh of all it changed.
#include "editor/C_EditorPanel.h"

#include "buildings/C_Building.h"
#include "buildings/C_DecorationTypes.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>

namespace
{
// The second argument passed to every Refresh call in these tools.
constexpr int RefreshGrow = 2;
// PaintWater keeps every corner it touches between these two heights.
constexpr int WaterDeepest = -80;
constexpr int WaterShallowest = -1;

bool CornerOnMap(int cx, int cy)
{
    // Corners run from 0 to width inclusive, one more per side than the blocks.
    return cx >= 0 && cy >= 0 && cx <= TheMap.width && cy <= TheMap.height;
}

int& Height(int cx, int cy)
{
    // Corner heights are stored column by column, at x * MapCornerSize + y.
    return TheMap.CornerHeight[cx * MapCornerSize + cy];
}

// The disc of radius index k (radius k + 1), or null before the start-up built the tables.
const CRangeTable* Disc(int k)
{
    if (!RangeDiscs || k < 0 || k >= RangeDiscCount)
        return nullptr;
    return &RangeDiscs[k];
}

// The largest distance (in tenths) of the disc + 10.
int DiscReach(const CRangeTable* disc)
{
    int largest = 0;
    for (int i = 0; i < disc->count; ++i)
        largest = std::max<int>(largest, disc->entries[i].distance);
    // The +10 keeps the closeness (reach - distance) at 10 or more even at the disc's rim.
    // Example: a largest distance of 40 gives a reach of 50.
    return largest + 10;
}

// The integer mean of the corner's 3 x 3 neighbourhood inside the map, truncated toward zero.
int NeighbourMean(int cx, int cy)
{
    int64_t sum = 0;
    int n = 0;
    for (int i = cx - 1; i <= cx + 1; ++i)
        for (int j = cy - 1; j <= cy + 1; ++j)
            if (CornerOnMap(i, j))
            {
                sum += Height(i, j);
                ++n;
            }
    // Callers only pass corners on the map, so n is at least 1.
    return static_cast<int>(sum / n);
}

// A building wider or higher than one block on the block is removed.
void RemoveLargeBuildingAt(int bx, int by, TEditArea& area)
{
    if (!TheMap.IsOnMap(bx, by))
        return;
    CBuilding* b = TheMap.Block(bx, by).building;
    // Single-block buildings are left standing when the ground under them changes.
    if (b && (b->GetWidth() > 1 || b->GetHeight() > 1))
        CEditorPanel::RemoveBuilding(b, &area);
}

// The blocks around a changed corner.
void AddCorner(TEditArea& area, int cx, int cy)
{
    // The four blocks that share corner (cx, cy) are (cx-1..cx, cy-1..cy).
    area.Add(cx - 1, cy - 1, 2, 2);
}

// Calls visit(bx, by) for each block of the s x s square at (x, y) that lies on the map.
template <typename Visit>
void VisitSquare(int x, int y, int s, Visit&& visit)
{
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
            if (TheMap.IsOnMap(x + i, y + j))
                visit(x + i, y + j);
}

enum class EDiscPoints
{
    Corners, // 0..width x 0..height
    Blocks,  // 0..width - 1 x 0..height - 1
};

// Calls visit(px, py, distance) for each point of the disc around (x, y) that lies on the map.
template <typename Visit>
void VisitDisc(const CRangeTable& disc, int x, int y, EDiscPoints points, Visit&& visit)
{
    for (int i = 0; i < disc.count; ++i)
    {
        const TRangeEntry& e = disc.entries[i];
        const int px = x + e.dx, py = y + e.dy;
        if (points == EDiscPoints::Corners ? CornerOnMap(px, py) : TheMap.IsOnMap(px, py))
            visit(px, py, static_cast<int>(e.distance));
    }
}

// Shapes the corners of disc index k around (x, y): change(h, cx, cy, closeness) gets the corner's
// height and the disc's reach less its distance, and returns false to leave the corner as it was.
// A changed corner clears large buildings from its block; its blocks are refreshed.
template <typename Change>
void ShapeDisc(int x, int y, int k, Change&& change)
{
    const CRangeTable* disc = Disc(k);
    if (!disc)
        return;
    const int reach = DiscReach(disc);
    TEditArea area;
    VisitDisc(*disc, x, y, EDiscPoints::Corners, [&](int cx, int cy, int distance) {
        // Heights are changed in place while the disc is walked. A smoothing change therefore
        // reads neighbours this stroke has already changed.
        if (!change(Height(cx, cy), cx, cy, reach - distance))
            return;
        AddCorner(area, cx, cy);
        // Corner coordinates are used directly as block coordinates here.
        RemoveLargeBuildingAt(cx, cy, area);
    });
    CEditorPanel::Refresh(area, RefreshGrow);
}

struct TBrushSquare
{
    int side; // 0 for the corner brush
    int x, y; // origin
};

// The square a brush size covers at (x, y).
TBrushSquare BrushSquare(int brushSize, int x, int y)
{
    // Example: size 5 at (10, 10) covers blocks 8..12. Size 2 covers 9..10 and size 3 covers
    // 9..11.
    switch (brushSize)
    {
    case EDIT_BRUSH_CORNER: return {0, x, y};
    case EDIT_BRUSH_2: return {2, x - 1, y - 1};
    case EDIT_BRUSH_3: return {3, x - 1, y - 1};
    case EDIT_BRUSH_5: return {5, x - 2, y - 2};
    default: return {1, x, y};
    }
}
} // namespace

void CEditorPanel::ApplyBrush(int x, int y)
{
    // Corner coordinates are allowed here, so x = width still passes.
    if (x < 0 || y < 0 || x > TheMap.width || y > TheMap.height)
    {
        TheLog.Write("#DEBUG: Draw block outside of the map");
        return;
    }
    // Point tools take (x, y) itself, while square tools take the square's origin ox, oy.
    const auto [s, ox, oy] = BrushSquare(current.brushSize, x, y);
    switch (current.mainMenu)
    {
    case EDIT_MENU_WEATHER: PaintWeather(x, y, s); break;
    case EDIT_MENU_DELETE: DeleteObjects(ox, oy, s); break;
    case EDIT_MENU_TERRAIN: PaintTextureArea(ox, oy, s, s); break;
    case EDIT_MENU_UNITS:
        if (current.unitCast != 0)
            PlaceUnits(ox, oy, std::max(s, 1));
        break;
    case EDIT_MENU_BUILDINGS:
        if (current.buildingCast != 0)
            PlaceBuilding(x, y);
        break;
    case EDIT_MENU_RESOURCES:
        if (current.resourceKind != 0)
            PlaceResources(x, y, ox, oy, s);
        break;
    case EDIT_MENU_GEOMETRY:
        if (current.action == EDIT_WATER)
            PaintWater(ox, oy, s);
        else if (current.action == EDIT_BLOCKMAP)
            PaintBlockMap(ox, oy, s);
        else if (current.brushShape == EDIT_SHAPE_CIRCLE && s > 1)
            ShapeGroundCircle(x, y, s);
        else
            ShapeGroundRect(ox, oy, s);
        break;
    case EDIT_MENU_DECORATION: PaintDecorations(ox, oy, s); break;
    case EDIT_MENU_DECORBUILDING: PlaceDecorBuilding(x, y); break;
    default: break;
    }
}

void CEditorPanel::ApplyDeleteBrush(int x, int y)
{
    const auto [s, ox, oy] = BrushSquare(current.brushSize, x, y);
    DeleteObjects(ox, oy, s);
}

void CEditorPanel::PaintWeather(int x, int y, int s)
{
    // The corner brush weathers like the 1-block brush.
    if (s == 0)
        s = 1;
    const CRangeTable* disc = Disc(3 * s);
    if (!disc)
        return;
    VisitDisc(*disc, x, y, EDiscPoints::Blocks, [&](int bx, int by, int distance) {
        // The effect falls off with distance in whole blocks. Example: s = 2 uses disc index 6,
        // and a block 35 tenths away changes by 6 - 3 = 3.
        const int amount = 3 * s - distance / 10;
        uint8_t& w = TheMap.WeatherMap[bx * MapMaxSize + by];
        const int value = current.action == EDIT_RAISE ? w + amount : w - amount;
        // The weather value is clamped to a byte, so it saturates at 0 and 255 instead of
        // wrapping.
        w = static_cast<uint8_t>(std::clamp(value, 0, 255));
    });
}

void CEditorPanel::PlaceUnits(int x, int y, int s)
{
    if (current.player < 0 || current.player >= PlayerCount)
        return;
    CPlayer& player = Players[current.player];
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
        {
            const int bx = x + i, by = y + j;
            // The unit is created off the map first, and only then tested at its spot.
            CUnit* unit = player.AddUnit(current.unitCast, -1, -1);
            if (!unit)
                return; // the player's list is full
            const int k = unit->GetSize();
            // A unit of size k needs all k x k blocks on the map, unblocked and free of units.
            bool fits = bx >= 0 && by >= 0 && bx <= TheMap.width - k && by <= TheMap.height - k;
            for (int a = 0; fits && a < k; ++a)
                for (int b = 0; fits && b < k; ++b)
                {
                    const TMapBlock& block = TheMap.Block(bx + a, by + b);
                    fits = !block.blocked && !block.unit;
                }
            if (!fits)
            {
                // A unit that does not fit is removed from the player and freed. The loop then
                // tries the next block.
                player.RemoveUnit(unit);
                delete unit;
                continue;
            }
            unit->blockX = bx;
            unit->blockY = by;
            unit->SetOnMap(true);
            unit->stance = current.stance;
            // Only units whose command is 0 or 3 get onIdle.
            if (unit->command == 0 || unit->command == 3)
                unit->onIdle();
        }
}

void CEditorPanel::CentreOn(CBuilding* building, int x, int y)
{
    const int w = building->GetWidth(), h = building->GetHeight();
    // The footprint is centred on (x, y) and kept on the map. Example: width 3 at x = 10 starts at
    // 9, and at x = 0 it starts at 0.
    building->x = std::clamp(x - (w - 1) / 2, 0, std::max(0, TheMap.width - w));
    building->y = std::clamp(y - (h - 1) / 2, 0, std::max(0, TheMap.height - h));
}

bool CEditorPanel::FitsCentred(CBuilding* building, int x, int y)
{
    CentreOn(building, x, y);
    // Decorations may touch their neighbours, while other buildings are tested with a margin of 1.
    const int margin = building->GetBuildingCast() == BC_DECORATION ? 0 : 1;
    return building->CanPlace(LocalPlayerIndex, margin, false, true);
}

bool CEditorPanel::StandsCentred(CBuilding* building, int x, int y)
{
    if (FitsCentred(building, x, y))
        return true;
    // On failure the building is deleted, so the caller must not use the pointer afterwards.
    delete building;
    MessageLog.Add("Can't build there", 0xFFFF00);
    return false;
}

void CEditorPanel::PlaceCentred(CBuilding* building, int x, int y)
{
    if (!building)
        return;
    if (!StandsCentred(building, x, y))
        return;
    building->PlaceOnMap();
    // Placement and build progress come before the refresh, so the refresh sees the finished
    // building.
    building->AddBuildProgress(0.0f, true);
    TEditArea area;
    area.Add(building->x, building->y, building->GetWidth(), building->GetHeight());
    Refresh(area, RefreshGrow);
}

void CEditorPanel::PlaceBuilding(int x, int y)
{
    if (current.player < 0 || current.player >= PlayerCount)
        return;
    PlaceCentred(Players[current.player].AddBuilding(current.buildingCast, -1, -1), x, y);
}

void CEditorPanel::PlaceDecorBuilding(int x, int y)
{
    const int index = current.decorBuilding;
    if (index < 0 || index >= decorBuildList.count || current.player < 0 || current.player >= PlayerCount)
        return;
    PlaceCentred(Players[current.player].AddDecoration(decorBuildList.entries[index].subtype, -1, -1), x, y);
}

void CEditorPanel::PlaceResources(int x, int y, int ox, int oy, int s)
{
    // An out-of-range player falls back to player 0 instead of aborting the stroke.
    CPlayer& player = Players[current.player >= 0 && current.player < PlayerCount ? current.player : 0];
    TEditArea area;
    if (current.resourceKind == 4)
    {
        CBuilding* mine = player.AddResource(4, -1, -1, 16000, 0);
        if (!mine)
            return;
        if (!StandsCentred(mine, x, y))
            return;
        // The ground under the mine's footprint is levelled before the mine goes on the map.
        LevelGround(mine->x, mine->y, mine->GetWidth(), mine->GetHeight());
        mine->PlaceOnMap();
        area.Add(mine->x, mine->y, mine->GetWidth(), mine->GetHeight());
    }
    else
    {
        VisitSquare(ox, oy, s, [&](int bx, int by) {
            TMapBlock& block = TheMap.Block(bx, by);
            // Blocks holding a building or unit are skipped. On the others the decoration is
            // cleared before the resource is added.
            if (block.building || block.unit)
                return;
            block.decorationObject = NoDecorationObject;
            player.AddResource(current.resourceKind, bx, by, 1, current.treeCast);
            area.Add(bx, by, 1, 1);
        });
    }
    Refresh(area, RefreshGrow);
}

void CEditorPanel::DeleteObjects(int x, int y, int s)
{
    TEditArea area;
    // The area is added before the loop, so even the corner brush, which visits no block,
    // refreshes one block.
    area.Add(x, y, std::max(s, 1), std::max(s, 1));
    VisitSquare(x, y, s, [&](int bx, int by) {
        TMapBlock& block = TheMap.Block(bx, by);
        if (block.building)
            RemoveBuilding(block.building, &area);
        if (block.unit)
            RemoveUnit(block.unit, &area);
        block.decorationObject = NoDecorationObject;
        // This clears the flags that PaintBlockMap sets.
        block.blocked = 0;
        block.markedBlocked = 0;
    });
    Refresh(area, RefreshGrow);
}

void CEditorPanel::PaintBlockMap(int x, int y, int s)
{
    TEditArea area;
    VisitSquare(x, y, s, [&](int bx, int by) {
        TMapBlock& block = TheMap.Block(bx, by);
        block.blocked = 1;
        block.markedBlocked = 1;
        area.Add(bx, by, 1, 1);
    });
    Refresh(area, RefreshGrow);
}

void CEditorPanel::PaintWater(int x, int y, int s)
{
    ShapeDisc(x, y, s, [](int& h, int, int, int closeness) {
        // Closeness is truncated toward zero. Example: 30 gives -1.5, which becomes -1, while 10
        // gives -0.5, which becomes 0.
        h += static_cast<int>(closeness * -0.05);
        // A corner touched by the brush always ends up between -80 and -1, even when its depth did
        // not change.
        h = std::max(std::min(h, WaterShallowest), WaterDeepest);
        return true;
    });
}

void CEditorPanel::ShapeGroundRect(int x, int y, int s)
{
    TEditArea area;
    // s blocks span s + 1 corners per side. The corner brush (s = 0) shapes only corner (x, y).
    for (int cx = x; cx <= x + s; ++cx)
        for (int cy = y; cy <= y + s; ++cy)
        {
            if (!CornerOnMap(cx, cy))
                continue;
            int& h = Height(cx, cy);
            switch (current.action)
            {
            // Raising or lowering never leaves a height below 0. Example: a water corner at -20
            // raised by 1 becomes 0.
            case EDIT_RAISE: h = std::max(h + 1, 0); break;
            case EDIT_LOWER: h = std::max(h - 1, 0); break;
            // The mean is taken in place, so corners to the left and above already hold their new
            // heights.
            case EDIT_SMOOTH: h = NeighbourMean(cx, cy); break;
            case EDIT_SAME_LEVEL: h = pickedLevel; break;
            default: continue;
            }
            AddCorner(area, cx, cy);
        }
    // Large buildings are cleared over the blocks, not the corners. With s = 0 no block is
    // visited.
    VisitSquare(x, y, s, [&](int bx, int by) { RemoveLargeBuildingAt(bx, by, area); });
    Refresh(area, RefreshGrow);
}

void CEditorPanel::ShapeGroundCircle(int x, int y, int s)
{
    ShapeDisc(x, y, s, [&](int& h, int cx, int cy, int closeness) {
        // The step grows toward the centre. Example: closeness 50 gives 2.5, which becomes 2, and
        // closeness 10 gives 0.
        const int step = static_cast<int>(closeness * 0.05);
        switch (current.action)
        {
        case EDIT_RAISE: h = std::max(h + step, 0); break;
        case EDIT_LOWER: h = std::max(h - step, 0); break;
        case EDIT_SMOOTH: h = NeighbourMean(cx, cy); break;
        case EDIT_SAME_LEVEL: h = pickedLevel; break;
        default: return false;
        }
        return true;
    });
}

void CEditorPanel::PaintDecorations(int x, int y, int s)
{
    const int type = current.decorObject;
    if (type < 0 || type >= decorTypeCount)
        return;
    VisitSquare(x, y, s, [&](int bx, int by) {
        if (TheMap.Block(bx, by).building)
            return;
        int variant = 0, angle = 0;
        GetRandomDecorationVariant(&DecorationTypes[type], &variant, &angle);
        // Only the random variant is stored on the block, and blocks with a building are skipped.
        TheMap.Block(bx, by).decorationObject = static_cast<int16_t>(variant);
    });
}
