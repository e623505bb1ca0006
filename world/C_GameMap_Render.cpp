// The map's frame: the visible-block scan, picking, terrain, objects, water and edge masks.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace plat;

// The single map view, built over the global map.
CMapView TheMapView(TheMap);

namespace
{
constexpr float DegToRad = 0.017453292f;
constexpr int BuildingCastResource = 10;
constexpr int BuildingCastTrap = 12;
constexpr int BuildingCastDecoration = 18;

// A null texture unbinds the stage. Device errors go to ReportFatalD3DError, and without a device
// nothing is done.
void SetTexture(const char* tag, uint32_t stage, CTexture* texture)
{
    if (D3DDevice) ReportFatalD3DError(tag, D3DDevice->SetTexture(stage, texture ? texture->texture : nullptr));
}

// The radius-30 disc; the start-up table when it exists.
const CRangeTable& Disc30()
{
    // Uses the last of the start-up discs when they exist. Otherwise the local table is built
    // once, on the first call that finds it empty.
    if (RangeDiscs) return RangeDiscs[RangeDiscCount - 1];
    static CRangeTable own;
    if (own.count == 0) own.Build(0, 30, false, nullptr);
    return own;
}


// Block-corner offsets in order: (0,0), (1,0), (1,1), (0,1). Corner c of block (x, y) is map
// corner (x + CornerDX[c], y + CornerDY[c]). Edge e runs from corner e to corner e + 1.
const int CornerDX[4] = {0, 1, 1, 0};
const int CornerDY[4] = {0, 0, 1, 1};
} // namespace

// ---- Values ----------------------------------------------------------------------------------------

int WaterGreyLevel(int k)
{
    // Gives a grey between 191 and 255 along a sine. For example, k = 0 gives 223, k = 90 gives
    // 255, and k = 270 gives 191.
    return 191 - static_cast<int>(-32.0f * (std::sin(static_cast<float>(k) * DegToRad) + 1.0f));
}

// Levels up to 3 get no flash. Level 4 gives 4, levels 5 and 6 give 3, and levels 7 to 9 give 2.
int WaterFlashStrength(int waterLevel)
{
    if (waterLevel <= 3) return 0;
    if (waterLevel == 4) return 4;
    if (waterLevel <= 6) return 3;
    if (waterLevel <= 9) return 2;
    return 1; // every deeper level, beyond the table too
}

int WaterAlpha(int waterLevel)
{
    // Level 10 gives alpha 45. From level 57 on, the value passes 255 and is clamped.
    const int alpha = static_cast<int>(static_cast<float>(waterLevel) * 4.5f);
    return std::clamp(alpha, 0, 255);
}

// Rises and falls over t from 0 to 1, peaking at the midpoint. t = 0.25 gives 63, t = 0.5 gives
// 127, and t = 1 comes out at 0.
int ShoreAlpha(float t)
{
    if (t < 0.5f) return static_cast<int>(t * 255.5f);
    return static_cast<int>((255.0f - (t - 0.5f) * 511.0f) * 0.5f);
}

// Places a w x 60 box 30 pixels right of and below the cursor, pushed back so that it ends at
// pixel 1023 across and 767 down. For example, cursor x 1000 with w 100 first gives 1030, and then
// 923 because 1130 reaches 1024.
void HoverBoxPosition(int cursorX, int cursorY, int w, int* x, int* y)
{
    *x = cursorX + 30;
    *y = cursorY + 30;
    if (*x + w >= 1024) *x = 1023 - w;
    if (*y + 60 >= 768) *y = 707;
}

// ---- Construction and view space -------------------------------------------------------------------

CMapView::CMapView(CGameMap& gameMap)
    : map(gameMap), cornerStamps(MapCornerCount, 0), screenCorners(MapCornerCount * 2, 0),
      projectedCorners(MapCornerCount * 3, 0.0f), VisibleBlocks(MapBlockCount)
{
    // One entry per degree. waveA leads by 90 degrees, waveB turns the other way, and both have
    // amplitude 0.1. The grey is copied into all three colour bytes, so k = 90 gives 0xFFFFFF.
    for (int k = 0; k < 360; k++)
    {
        const float a = static_cast<float>(k + 90) * DegToRad, b = static_cast<float>(-k) * DegToRad;
        waveA[k][0] = std::sin(a) * 0.1f;
        waveA[k][1] = std::cos(a) * 0.1f;
        waveB[k][0] = std::sin(b) * 0.1f;
        waveB[k][1] = std::cos(b) * 0.1f;
        waterGrey[k] = static_cast<uint32_t>(WaterGreyLevel(k)) * 0x10101u;
    }
}

CMapView::~CMapView() = default;

float CMapView::GetHeight(float x, float y) const
{
    return map.GetHeight(x, y);
}

float CMapView::GetSurfaceHeight(float x, float y) const
{
    return map.GetSurfaceHeight(x, y);
}

void CMapView::MapToScreenAtHeight(float x, float y, float height, float* out) const
{
    map.MapToScreenAtHeight(x, y, height, out);
}

// Projects a map corner at most once per frame. The view-space point goes to projectedCorners and
// the integer screen point to screenCorners. The stamp that records this is invalidated by the
// frame counter increment in ComputeVisibleBlocks.
void CMapView::ProjectCorner(int cx, int cy)
{
    const int i = CornerIndex(cx, cy);
    if (cornerStamps[i] == map.frameCounter) return;
    float* view = &projectedCorners[i * 3];
    MapToScreenAtHeight(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(map.CornerHeight[i]),
                        view);
    ProjectToScreen(view[0], view[1], view[2], &screenCorners[i * 2]);
    cornerStamps[i] = map.frameCounter;
}

// ---- The scan --------------------------------------------------------------------------------------

bool CMapView::IsBlockOnScreen(int x, int y)
{
    // A block already listed this frame counts as on screen without projecting again.
    if (map.Block(x, y).viewStamp == map.frameCounter) return true;
    bool right = false, down = false, left = false, up = false;
    for (int c = 0; c < 4; c++)
    {
        const int cx = x + CornerDX[c], cy = y + CornerDY[c];
        ProjectCorner(cx, cy);
        const int i = CornerIndex(cx, cy);
        // Any corner with view depth not above zero, NaN included, puts the block off screen.
        if (!(projectedCorners[i * 3 + 2] > 0)) return false;
        const int sx = screenCorners[i * 2], sy = screenCorners[i * 2 + 1];
        right |= sx > 204;
        down |= sy > -1;
        left |= sx < 1024;
        up |= sy < 768;
    }
    // True when the corners' horizontal range overlaps 204..1024 and their vertical range overlaps
    // 0..768. Some corner must be past each bound; no single corner needs to be inside.
    return right && down && left && up;
}

void CMapView::ComputeVisibleBlocks()
{
    // The counter increment invalidates every block's viewStamp and every corner's stamp from the
    // previous frame. It happens even for an empty map.
    BuildRotationMatrix(-60.0f, map.yaw, 0.0f, map.viewRotation);
    map.frameCounter++;
    visibleCount = 0;
    const int w = map.width, h = map.height;
    if (w <= 0 || h <= 0) return;
    const uint32_t frame = map.frameCounter;

    // A centre outside the map is clamped to the nearest block, and a NaN centre falls back to
    // block 0.
    const float cx = std::clamp(map.centreX, 0.0f, static_cast<float>(w - 1));
    const float cy = std::clamp(map.centreY, 0.0f, static_cast<float>(h - 1));
    int sx = std::isnan(cx) ? 0 : static_cast<int>(cx), sy = std::isnan(cy) ? 0 : static_cast<int>(cy);
    // When the centre block is off screen, the disc offsets are tried in table order and the first
    // on-map, on-screen block becomes the seed. If none is found, the centre stays the seed and is
    // still listed.
    if (!IsBlockOnScreen(sx, sy))
    {
        const CRangeTable& disc = Disc30();
        for (int n = 0; n < disc.count; n++)
        {
            const int bx = sx + disc.entries[n].dx, by = sy + disc.entries[n].dy;
            if (map.IsOnMap(bx, by) && IsBlockOnScreen(bx, by))
            {
                sx = bx;
                sy = by;
                break;
            }
        }
    }

    // Stamping the block makes later IsBlockOnScreen calls true for it, and the stamp checks below
    // use it to avoid listing a block twice.
    auto list = [&](int x, int y) {
        map.Block(x, y).viewStamp = frame;
        VisibleBlocks[visibleCount++] = TVisibleBlock{static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
    };
    list(sx, sy);
    // First grows the seed's column up and down as far as its blocks stay on screen. That column's
    // span then starts both sideways sweeps.
    int lo = sy, hi = sy;
    while (lo - 1 >= 0 && IsBlockOnScreen(sx, lo - 1))
        list(sx, --lo);
    while (hi + 1 < h && IsBlockOnScreen(sx, hi + 1))
        list(sx, ++hi);

    // Sweeps right first (side 1), then left (side -1). Each column starts from the previous
    // column's span, shrinks each end inward while it is off screen, and grows each end outward
    // while the next block is on screen.
    for (int side = 1; side >= -1; side -= 2)
    {
        int prevLo = lo, prevHi = hi;
        for (int x = sx + side; x >= 0 && x < w; x += side)
        {
            int newLo = prevLo, newHi = prevHi;
            if (!IsBlockOnScreen(x, newLo))
            {
                while (newLo < prevHi && !IsBlockOnScreen(x, newLo))
                    newLo++;
                // The low end walked all the way to the previous top without finding a visible
                // block, so this side of the sweep ends.
                if (!IsBlockOnScreen(x, newLo)) break; // nothing of the previous span is on screen
            }
            else
            {
                while (newLo - 1 >= 0 && IsBlockOnScreen(x, newLo - 1))
                    newLo--;
            }
            if (!IsBlockOnScreen(x, newHi))
            {
                while (newHi > prevLo && !IsBlockOnScreen(x, newHi))
                    newHi--;
            }
            else
            {
                while (newHi + 1 < h && IsBlockOnScreen(x, newHi + 1))
                    newHi++;
            }
            int added = 0;
            for (int y = newLo; y <= newHi; y++)
            {
                if (map.Block(x, y).viewStamp != frame && IsBlockOnScreen(x, y))
                {
                    list(x, y);
                    added++;
                }
            }
            // A column that adds nothing ends the sweep on this side, so the list stays one
            // connected region around the seed.
            if (added == 0) break;
            prevLo = newLo;
            prevHi = newHi;
        }
    }

    // The listed blocks nearest to the four screen corners.
    static const int screenX[4] = {0, 1024, 1024, 0}, screenY[4] = {0, 0, 768, 768};
    // For each screen corner, finds the listed block whose matching corner (top-left for screen
    // corner 0, and so on) projects nearest to it. A corner stays on the seed block when nothing
    // comes within 10000 pixels. RenderMinimap reads these points for its outline.
    int best[4];
    for (int c = 0; c < 4; c++)
    {
        best[c] = 10000;
        map.screenCornerBlocks[c] = TMapPoint{sx, sy};
    }
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int bx = VisibleBlocks[n].x, by = VisibleBlocks[n].y;
        for (int c = 0; c < 4; c++)
        {
            const int i = CornerIndex(bx + CornerDX[c], by + CornerDY[c]);
            if (!(projectedCorners[i * 3 + 2] > 0)) continue;
            const double dx = static_cast<double>(screenCorners[i * 2]) - screenX[c];
            const double dy = static_cast<double>(screenCorners[i * 2 + 1]) - screenY[c];
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best[c])
            {
                best[c] = static_cast<int>(d);
                map.screenCornerBlocks[c] = TMapPoint{bx, by};
            }
        }
    }
}

// ---- Picking ---------------------------------------------------------------------------------------

bool CMapView::IsPointInQuad(const int* quad, int px, int py) const
{
    // The point must be on the SideTestInt side of all four edges, taken in corner order.
    for (int e = 0; e < 4; e++)
    {
        const int n = (e + 1) & 3;
        if (!SideTestInt(quad[e * 2], quad[e * 2 + 1], quad[n * 2], quad[n * 2 + 1], px, py)) return false;
    }
    return true;
}

bool CMapView::IsCursorOnBlock(int x, int y, int px, int py) const
{
    bool inside[4];
    int q[8];
    for (int c = 0; c < 4; c++)
    {
        const int i = CornerIndex(x + CornerDX[c], y + CornerDY[c]);
        // Uses only corners projected this frame and in front of the camera. A block with any
        // other corner is never picked.
        if (cornerStamps[i] != map.frameCounter || !(projectedCorners[i * 3 + 2] > 0)) return false;
        q[c * 2] = screenCorners[i * 2];
        q[c * 2 + 1] = screenCorners[i * 2 + 1];
    }
    int count = 0;
    for (int e = 0; e < 4; e++)
    {
        const int n = (e + 1) & 3;
        inside[e] = SideTestInt(q[e * 2], q[e * 2 + 1], q[n * 2], q[n * 2 + 1], px, py);
        count += inside[e];
    }
    if (count == 4) return true;
    // With exactly one edge failing, the cursor still picks the block when that edge is on the
    // map's border. Ring blocks therefore catch the cursor just past the map's edge. Two or more
    // failing edges never pick.
    if (count != 3) return false;
    // Edge e of the block lies on the map's edge: e0 y = 0, e1 x = width - 1, e2 y = height - 1, e3 x = 0.
    const bool outer[4] = {y == 0, x == map.width - 1, y == map.height - 1, x == 0};
    for (int e = 0; e < 4; e++)
        if (!inside[e]) return outer[e];
    return false;
}

// ---- Object rules ------------------------------------------------------------------------------------

bool CMapView::ShouldDrawBuildingAt(CBuilding* building, int bx, int by)
{
    // Multi-block buildings are drawn only once. The origin block always draws its building.
    if (building->x == bx && building->y == by) return true;
    if (!map.IsOnMap(building->x, building->y)) return false;
    TMapBlock& origin = map.Block(building->x, building->y);
    // The origin's stamp already equals the frame when the origin is listed, where it draws its
    // own building, or when another block has drawn it this frame.
    if (origin.viewStamp == map.frameCounter) return false; // listed: drawn at its origin, or already drawn
    // Marking the origin makes the building's other blocks skip it. Render calls this only after
    // ComputeVisibleBlocks has built the list, so the stamp does not change which blocks are
    // listed.
    origin.viewStamp = map.frameCounter;
    return true;
}

bool CMapView::ShouldDrawUnitAt(CUnit* unit, int bx, int by) const
{
    // A larger unit is drawn from the block that has no copy of it to the left or above. For
    // example, a unit filling (5,5) to (6,6) draws only from (5,5).
    if (unit->GetSize() <= 1) return true;
    // A neighbour off the map does not hold the unit.
    const bool left = bx > 0 && map.Block(bx - 1, by).unit == unit;
    const bool upper = by > 0 && map.Block(bx, by - 1).unit == unit;
    return !left && !upper;
}

bool CMapView::IsUnitShown(CUnit* unit, int bx, int by)
{
    const int local = MapViewServices->LocalPlayer();
    // A friendly unit shows wherever the fog is nonzero. Any other unit needs its block explored
    // and visible.
    if (unit->IsFriendlyTo(local) && MapViewServices->FogLevel(bx, by) != 0) return true;
    return MapViewServices->IsExploredAndVisible(bx, by);
}

// ---- The frame ---------------------------------------------------------------------------------------

void CMapView::Render()
{
    // The scan must come first: every later step reads the visible list and the corner projections
    // it stamps for this frame.
    ComputeVisibleBlocks();
    map.HooveredBlock = TMapPoint{-1, -1};
    // Slots hold the nearest hit depth: 0 own unit, 1 other unit, 2 own building, 3 other
    // building, 4 resource, 5 decoration. Any hit below 100000 can win a slot.
    for (float& depth : pickDepth)
        depth = 100000.0f;
    ownUnit = otherUnit = nullptr;
    ownBuilding = otherBuilding = resource = nullptr;
    map.hooveredDecoration = nullptr;
    SetStageStateChecked("CGameMap::Render()/1", 0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);

    const int px = input.cursorX, py = input.cursorY;
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        if (!map.IsOnMap(x, y)) TheLog.Write("#DEBUG: CGameMap::Render() Tile is out of the map");
        RenderTerrainBlock(x, y);
        // The first listed block in scan order that holds the cursor becomes the hovered block.
        // RenderWaterBlock can later replace it with a water block.
        if (map.HooveredBlock.x < 0 && IsCursorOnBlock(x, y, px, py)) map.HooveredBlock = TMapPoint{x, y};
    }

    const bool debugBlocked = Config.ShowBlocked != 0, debugAlerts = Config.ShowAlarmBlocks != 0;
    if (debugBlocked || debugAlerts || input.debugWeather)
    {
        for (uint32_t n = 0; n < visibleCount; n++)
        {
            const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
            const TMapBlock& block = map.Block(x, y);
            if (debugBlocked)
            {
                if (block.blocked) DrawDebugQuad(x, y, 0x40FF0000);
                if (block.unit) DrawDebugQuad(x, y, 0x4000FF00);
                if (block.waterLevel > 7) DrawDebugQuad(x, y, 0x400000FF);
                // The debug grids are indexed column by column, as x * MapMaxSize + y.
                if (map.AITiltMap[x * MapMaxSize + y] != 0) DrawDebugQuad(x, y, 0x40FF00FF);
            }
            if (debugAlerts && MapViewServices->WasAttackedRecently(x, y))
                DrawDebugQuad(x, y, 0x40FF0000);
            if (input.debugWeather && map.WeatherMap[x * MapMaxSize + y] != 0) DrawDebugQuad(x, y, 0x40FF0000);
        }
    }

    RenderObjects();

    MapViewServices->RenderPreWater();
    RenderWaters();

    // The hover action gets all five picks together with the hovered block and the current
    // command.
    MapViewServices->UpdateHoverAction(ownUnit, otherUnit, ownBuilding, otherBuilding, resource, input.command,
                                       map.HooveredBlock.x, map.HooveredBlock.y);
    MapViewServices->RenderSelection();

    // Edge masks of the dry ring blocks.
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        // Only dry blocks on the map's border ring take masks here. Water ring blocks get theirs
        // from RenderWaterBlock, at the water surface.
        if (map.Block(x, y).waterLevel != 0) continue;
        if (x != 0 && y != 0 && x != map.width - 1 && y != map.height - 1) continue;
        int q[8];
        for (int c = 0; c < 4; c++)
        {
            const int i = CornerIndex(x + CornerDX[c], y + CornerDY[c]);
            q[c * 2] = screenCorners[i * 2];
            q[c * 2 + 1] = screenCorners[i * 2 + 1];
        }
        DrawEdgeMasks(x, y, q, false);
    }

    // Hint and hovered objects.
    const bool hint = Config.HooverHint && !MapViewServices->IsPointOverGamePanel(px, py);
    // The hint prefers another player's object over the player's own.
    map.hintUnit = hint ? (otherUnit ? otherUnit : ownUnit) : nullptr;
    map.hintBuilding = hint ? (otherBuilding ? otherBuilding : ownBuilding) : nullptr;
    // Hovering prefers the player's own object, and for buildings falls back to another player's
    // and then to a resource.
    map.hooveredUnit = ownUnit ? ownUnit : otherUnit;
    map.hooveredBuilding = ownBuilding ? ownBuilding : (otherBuilding ? otherBuilding : resource);
}

void CMapView::RenderObjects()
{
    const int local = MapViewServices->LocalPlayer();
    const int px = input.cursorX, py = input.cursorY;

    // Buildings, resources and decorations, once each.
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        CBuilding* building = map.Block(x, y).building;
        if (!building) continue;
        // Buildings under full fog are neither drawn nor picked.
        if (MapViewServices->FogLevel(x, y) == 0) continue;
        if (!ShouldDrawBuildingAt(building, x, y)) continue;
        const int cast = building->GetBuildingCast();
        if (cast == BuildingCastTrap && !MapViewServices->IsTrapVisible(building)) continue;
        // Light is read at the building's centre block. For example, a 3x2 building at (10,20)
        // reads the fog at (11,21).
        const float fx = static_cast<float>(building->x) + static_cast<float>(building->GetWidth()) * 0.5f;
        const float fy = static_cast<float>(building->y) + static_cast<float>(building->GetHeight()) * 0.5f;
        const float light = static_cast<float>(MapViewServices->FogLevel(static_cast<int>(fx), static_cast<int>(fy))) /
                            255.0f;
        const bool shadow = Config.BuildingShadow == 2 && MapViewServices->GetShadowKind(building) == 2;
        MapViewServices->RenderBuilding(building, light, shadow);

        float depth = 0;
        // Only hits in front of the camera are picked. The nearest hit of each kind wins its slot.
        if (!MapViewServices->BuildingHitTest(building, px, py, &depth) || !(depth > 0)) continue;
        int slot;
        CBuilding** target;
        if (cast == BuildingCastDecoration)
        {
            // A decoration that is not pickable is drawn but never hovered.
            if (!MapViewServices->IsPickableDecoration(building)) continue;
            slot = 5;
            target = &map.hooveredDecoration;
        }
        else if (cast == BuildingCastResource)
        {
            slot = 4;
            target = &resource;
        }
        else if (building->owner == local)
        {
            slot = 2;
            target = &ownBuilding;
        }
        else
        {
            slot = 3;
            target = &otherBuilding;
        }
        if (depth < pickDepth[slot])
        {
            pickDepth[slot] = depth;
            *target = building;
        }
    }
    MapViewServices->RenderBuildingShadows();

    // Small decoration models.
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        const TMapBlock& block = map.Block(x, y);
        if (block.decorationObject < 0) continue;
        const int fog = MapViewServices->FogLevel(x, y);
        if (fog == 0) continue;
        const int frames = MapViewServices->DecorationFrameCount(block.decorationObject);
        // A frame count of 0 or less would make the modulo below undefined, so such slots are
        // skipped.
        if (frames <= 0) continue; // a slot never loaded
        const int shade = static_cast<int>(map.CornerShade[CornerIndex(x, y)] & 0xFF);
        // Fog 255 with shade 128 gives 127/255, about half light.
        const float light = static_cast<float>(fog * shade / 256) / 255.0f;
        // Adding the block's variation puts neighbouring decorations at different animation
        // frames.
        const int frame = static_cast<int>((block.variation + input.globalTick) % static_cast<uint32_t>(frames));
        MapViewServices->RenderDecoration(block.decorationObject, static_cast<float>(x) + 0.5f,
                                          static_cast<float>(y) + 0.5f, light, frame);
    }

    // Units.
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        TMapBlock& block = map.Block(x, y);
        CUnit* unit = block.unit;
        if (!unit) continue;
        // An unplaced unit on a block is logged and removed from the block instead of being drawn.
        if (!unit->placed)
        {
            LogAssert("#DEBUG: Rendering invisible unit", __LINE__, __FILE__);
            block.unit = nullptr;
            continue;
        }
        if (!IsUnitShown(unit, x, y)) continue;
        if (!ShouldDrawUnitAt(unit, x, y)) continue;
        const float light = static_cast<float>(MapViewServices->FogLevel(x, y)) / 255.0f;
        MapViewServices->RenderUnit(unit, light, Config.UnitShadow != 0);
        // The hit depth uses the same nearest-wins rule as buildings, with the own and other slots
        // split by owner.
        const float depth = unit->HitTestScreen(px, py);
        if (!(depth > 0)) continue;
        const int slot = unit->owner == local ? 0 : 1;
        if (depth < pickDepth[slot])
        {
            pickDepth[slot] = depth;
            (slot == 0 ? ownUnit : otherUnit) = unit;
        }
    }
}

// Draws an untextured, blended fan over the block's projected corners, then switches blending off
// again.
void CMapView::DrawDebugQuad(int x, int y, uint32_t colour)
{
    SetTexture("CGameMap::Render()/2", 0, nullptr);
    SetRenderStateChecked("CGameMap::Render()/3", D3DRS_ALPHABLENDENABLE, 1);
    TheVXBuffer.Begin3d(4);
    for (int c = 0; c < 4; c++)
    {
        const float* v = &projectedCorners[CornerIndex(x + CornerDX[c], y + CornerDY[c]) * 3];
        TheVXBuffer.Add3d(v[0], v[1], v[2], colour, 0, 0);
    }
    TheVXBuffer.Show3dFan();
    SetRenderStateChecked("CGameMap::Render()/4", D3DRS_ALPHABLENDENABLE, 0);
}

// Which way the outer edges of ring blocks face: by the corners of the block under the camera.
void CMapView::DrawEdgeMasks(int x, int y, const int* quad, bool water)
{
    (void)water;
    // Projects the block under the camera and its +x and +y neighbours at height 0. Only the
    // screen y values are compared, to see which way map x and map y run on screen.
    const float cx = std::floor(map.centreX), cy = std::floor(map.centreY);
    float v[3];
    int p00[2] = {0, 0}, p10[2] = {0, 0}, p01[2] = {0, 0};
    MapToScreenAtHeight(cx, cy, 0, v);
    ProjectToScreen(v[0], v[1], v[2], p00);
    MapToScreenAtHeight(cx + 1, cy, 0, v);
    ProjectToScreen(v[0], v[1], v[2], p10);
    MapToScreenAtHeight(cx, cy + 1, 0, v);
    ProjectToScreen(v[0], v[1], v[2], p01);
    // An outer edge faces the viewer when going outward moves down the screen.
    const bool faces[4] = {y == 0 && p00[1] > p01[1], x == map.width - 1 && p10[1] > p00[1],
                           y == map.height - 1 && p01[1] > p00[1], x == 0 && p00[1] > p10[1]};
    // Each facing edge is drawn down to screen row 768. For example, edge (100,500)-(200,520)
    // becomes the quad (100,500), (200,520), (200,768), (100,768). An edge already below 768 keeps
    // its own y.
    for (int e = 0; e < 4; e++)
    {
        if (!faces[e]) continue;
        const int n = (e + 1) & 3;
        const int ax = quad[e * 2], ay = quad[e * 2 + 1], bx = quad[n * 2], by = quad[n * 2 + 1];
        DrawBorderPolygon(ax, ay, bx, by, bx, std::max(by, 768), ax, std::max(ay, 768));
    }
}

void CMapView::DrawBorderPolygon(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // When the third point is not on the expected side of the first edge, the points are swapped
    // to reverse the winding.
    if (!D3DDevice) return;
    // Screen order, so that the fan is not culled.
    if (!SideTestInt(x1, y1, x2, y2, x3, y3))
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(x3, x4);
        std::swap(y3, y4);
    }
    SetTexture("CGameMap::DrawBorderPolygon()", 0, nullptr);
    TheVXBuffer.Begin2d(4);
    TheVXBuffer.Add2d(static_cast<float>(x1), static_cast<float>(y1), 0, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x2), static_cast<float>(y2), 0, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x3), static_cast<float>(y3), 0, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x4), static_cast<float>(y4), 0, 0, 0);
    TheVXBuffer.Show2d();
}

// ---- Terrain ---------------------------------------------------------------------------------------

void CMapView::RenderTerrainBlock(int x, int y)
{
    if (!D3DDevice) return;
    const TMapBlock& block = map.Block(x, y);
    // Fan corner order by the split diagonal.
    static const int order0[4] = {0, 1, 2, 3}, order1[4] = {3, 0, 1, 2};
    // Starting the fan at corner 3 splits the block along the diagonal from corner 3 to corner 1
    // instead of from corner 0 to corner 2.
    const int* order = block.splitDiagonal ? order1 : order0;
    // Each block takes one quarter of its texture in each direction, chosen by its position modulo
    // 4. For example, x = 6 maps u from 0.5 to 0.75, so one texture spans 4x4 blocks.
    const float u0 = static_cast<float>(x % 4) * 0.25f, v0 = static_cast<float>(y % 4) * 0.25f;
    bool transitions = false;
    // Passes are drawn in order until a pass has texture 255 or four passes have been drawn. A
    // texture index beyond the theme binds no texture.
    for (int p = 0; p < 4 && block.groundMix[p].texture != 255; p++)
    {
        const TGroundMixPass pass = block.groundMix[p];
        CTexture* texture = nullptr;
        const TTerrainTexture* terrain =
            (map.terrainTextures && pass.texture < map.textureCount) ? &map.terrainTextures[pass.texture] : nullptr;
        if (terrain) texture = terrain->texture;
        // Transition 255 marks a whole pass: one texture modulated by the corner colour, with no
        // blending.
        if (pass.transition == 255)
        {
            SetTexture("CGameMap::RenderTerrainBlock()/1", 0, texture);
            TheVXBuffer.Begin3d(4);
            for (int k = 0; k < 4; k++)
            {
                const int c = order[k];
                const int i = CornerIndex(x + CornerDX[c], y + CornerDY[c]);
                const float* v = &projectedCorners[i * 3];
                TheVXBuffer.Add3d(v[0], v[1], v[2], map.cornerColour[i] | 0xFF000000u,
                                  u0 + 0.25f * static_cast<float>(CornerDX[c]),
                                  v0 + 0.25f * static_cast<float>(CornerDY[c]));
            }
            TheVXBuffer.Show3dFan();
            continue;
        }
        // Transition passes set their state once per block. Stage 0 modulates colour and takes
        // alpha from the ground texture. Stage 1 keeps the colour and multiplies in the transition
        // texture's alpha, and blending is on. This state is reset after the passes.
        if (!transitions)
        {
            transitions = true;
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/2", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/3", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/4", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/5", 1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/6", 1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/7", 1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/8", 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            SetStageStateChecked("CGameMap::RenderTerrainBlock()/8", 1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
            SetRenderStateChecked("CGameMap::RenderTerrainBlock()/9", D3DRS_ALPHABLENDENABLE, 1);
        }
        SetTexture("CGameMap::RenderTerrainBlock()/10", 0, texture);
        CTexture* transition = nullptr;
        // A transition index outside the texture's list binds no transition texture.
        if (terrain && terrain->transitions && pass.transition < terrain->transitionCount)
            transition = terrain->transitions[pass.transition].texture;
        SetTexture("CGameMap::RenderTerrainBlock()/10", 1, transition);
        TheVXBuffer.Begin3d(4);
        for (int k = 0; k < 4; k++)
        {
            const int c = order[k];
            const int i = CornerIndex(x + CornerDX[c], y + CornerDY[c]);
            const float* v = &projectedCorners[i * 3];
            // The second coordinate set runs 0..1 over the block, so the transition texture covers
            // the whole block.
            TheVXBuffer.Add3d2Tex(v[0], v[1], v[2], map.cornerColour[i] | 0xFF000000u,
                                  u0 + 0.25f * static_cast<float>(CornerDX[c]),
                                  v0 + 0.25f * static_cast<float>(CornerDY[c]), static_cast<float>(CornerDX[c]),
                                  static_cast<float>(CornerDY[c]));
        }
        TheVXBuffer.Show3dMultiTex();
    }
    if (transitions)
    {
        // Whole passes draw with stage 1 off and blending off.
        SetStageStateChecked("CGameMap::RenderTerrainBlock()/11", 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetStageStateChecked("CGameMap::RenderTerrainBlock()/11", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetTexture("CGameMap::RenderTerrainBlock()/11", 1, nullptr);
        SetRenderStateChecked("CGameMap::RenderTerrainBlock()/11", D3DRS_ALPHABLENDENABLE, 0);
    }
}

// ---- Water -----------------------------------------------------------------------------------------

namespace
{
// The water clock and offsets, read once per frame.
struct TWaterFrame
{
    // The clock is in whole degrees from 0 to 359 for finite values, used to index the wave and
    // grey tables.
    int clock;
    float offset[2];
    // Set by the first water quad that holds the cursor, so later quads keep that block as
    // hovered.
    bool picked;
};
TWaterFrame WaterFrame{0, {0, 0}, false};
} // namespace

void CMapView::RenderWaters()
{
    bool any = false;
    // Returns before touching any state when no visible block holds water.
    for (uint32_t n = 0; n < visibleCount && !any; n++)
        any = map.Block(VisibleBlocks[n].x, VisibleBlocks[n].y).waterLevel != 0;
    if (!any) return;
    const float clock = map.waterClock;
    WaterFrame.clock = std::isfinite(clock) ? static_cast<int>(std::fmod(clock, 360.0f)) : 0;
    WaterFrame.offset[0] = map.waterOffset[0];
    WaterFrame.offset[1] = map.waterOffset[1];
    WaterFrame.picked = false;

    // First layer.
    TheVXBuffer.Begin3d(0);
    // Every water block adds six vertices to one buffer, drawn in a single call once the alpha
    // state and wrap addressing are set.
    for (uint32_t n = 0; n < visibleCount; n++)
        if (map.Block(VisibleBlocks[n].x, VisibleBlocks[n].y).waterLevel != 0)
            RenderWaterBlock(VisibleBlocks[n].x, VisibleBlocks[n].y);
    SetRenderStateChecked("CGameMap::RenderWaters()/1", D3DRS_ALPHABLENDENABLE, 1);
    SetStageStateChecked("CGameMap::RenderWaters()/2", 0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetStageStateChecked("CGameMap::RenderWaters()/2", 0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    SetRenderStateChecked("CGameMap::RenderWaters()/3", D3DRS_ALPHAREF, 8);
    SetStageStateChecked("CGameMap::RenderWaters()/4", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetStageStateChecked("CGameMap::RenderWaters()/4", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetStageStateChecked("CGameMap::RenderWaters()/4", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetTexture("CGameMap::RenderWaters()/5", 0, map.waterTextures ? &map.waterTextures[0] : nullptr);
    if (D3DDevice) TheVXBuffer.Show3d();
    SetStageStateChecked("CGameMap::RenderWaters()/6", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    SetRenderStateChecked("CGameMap::RenderWaters()/7", D3DRS_ALPHAREF, 32);

    // Second layer.
    if (Config.WaterDetail >= 2)
    {
        SetStageStateChecked("CGameMap::RenderWaters()/8", 0, D3DTSS_COLOROP, D3DTOP_ADD);
        TheVXBuffer.Begin3d(0);
        for (uint32_t n = 0; n < visibleCount; n++)
            if (map.Block(VisibleBlocks[n].x, VisibleBlocks[n].y).waterLevel != 0)
                RenderWaterBlockSecondLayer(VisibleBlocks[n].x, VisibleBlocks[n].y);
        SetTexture("CGameMap::RenderWaters()/9", 0, map.waterTextures ? &map.waterTextures[1] : nullptr);
        if (D3DDevice) TheVXBuffer.Show3d();
        SetStageStateChecked("CGameMap::RenderWaters()/10", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    SetRenderStateChecked("CGameMap::RenderWaters()/11", D3DRS_ALPHABLENDENABLE, 0);
    SetStageStateChecked("CGameMap::RenderWaters()/12", 0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    SetStageStateChecked("CGameMap::RenderWaters()/12", 0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

    // Shores are drawn from detail 1 up, flashes only at detail 3. Both skip blocks under full
    // fog.
    if (Config.WaterDetail != 0)
    {
        for (uint32_t n = 0; n < visibleCount; n++)
        {
            const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
            const TMapBlock& block = map.Block(x, y);
            if (block.waterLevel == 0 || block.shoreDirection == -1) continue;
            if (MapViewServices->FogLevel(x, y) == 0) continue;
            RenderShoreBlock(0, x, y);
            RenderShoreBlock(1, x, y);
        }
    }
    if (Config.WaterDetail == 3)
    {
        for (uint32_t n = 0; n < visibleCount; n++)
        {
            const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
            const TMapBlock& block = map.Block(x, y);
            if (block.waterLevel == 0 || MapViewServices->FogLevel(x, y) == 0) continue;
            MapViewServices->RenderWaterFlashBlock(x, y, WaterFlashStrength(block.waterLevel),
                                                   static_cast<int>(block.variation % 4));
        }
    }
}

void CMapView::RenderWaterBlock(int x, int y)
{
    const TMapBlock& block = map.Block(x, y);
    // Corners are projected 4 units below map height 0, which gives the water surface.
    float pos[4][3];
    int quad[8];
    uint32_t colour[4];
    float tex[4][2];
    bool explored = false;
    const uint32_t alpha = static_cast<uint32_t>(WaterAlpha(block.waterLevel)) << 24;
    for (int c = 0; c < 4; c++)
    {
        const int cx = x + CornerDX[c], cy = y + CornerDY[c];
        // The phase comes from map-corner coordinates, so neighbouring blocks agree at shared
        // corners. For example, clock 10 at corner (2,3) gives (10 + 200 + 270) % 360 = 120.
        const int p = (WaterFrame.clock + 100 * cx + 90 * cy) % 360;
        MapToScreenAtHeight(static_cast<float>(cx), static_cast<float>(cy), -4.0f, pos[c]);
        quad[c * 2] = quad[c * 2 + 1] = 0;
        ProjectToScreen(pos[c][0], pos[c][1], pos[c][2], &quad[c * 2]);
        colour[c] = 0;
        // A corner with colour 0 gets no light. Fog is read at the corner clamped to the last
        // block, because corners reach one past the last block.
        if (map.cornerColour[CornerIndex(cx, cy)] != 0)
        {
            explored = true;
            const int fog =
                MapViewServices->FogLevel(std::min(cx, map.width - 1), std::min(cy, map.height - 1));
            colour[c] = GlobalFunc::ScaleColor(waterGrey[p], fog) | alpha;
        }
        tex[c][0] = static_cast<float>(CornerDX[c]) + waveA[p][0];
        tex[c][1] = static_cast<float>(CornerDY[c]) + waveA[p][1];
    }
    // The water surface is what the cursor touches.
    bool front = pos[0][2] > 0 && pos[1][2] > 0 && pos[2][2] > 0 && pos[3][2] > 0;
    if (front && !WaterFrame.picked && IsPointInQuad(quad, input.cursorX, input.cursorY))
    {
        map.HooveredBlock = TMapPoint{x, y};
        WaterFrame.picked = true;
    }
    if (front && (x == 0 || y == 0 || x == map.width - 1 || y == map.height - 1)) DrawEdgeMasks(x, y, quad, true);
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri)
    {
        // A block with no lit corner is drawn opaque black.
        const uint32_t c = explored ? colour[k] : 0xFF000000u;
        TheVXBuffer.Add3d(pos[k][0], pos[k][1], pos[k][2], c, tex[k][0], tex[k][1]);
    }
}

void CMapView::RenderWaterBlockSecondLayer(int x, int y)
{
    float pos[4][3];
    uint32_t colour[4];
    float tex[4][2];
    bool explored = false;
    const int fog = MapViewServices->FogLevel(x, y);
    for (int c = 0; c < 4; c++)
    {
        const int cx = x + CornerDX[c], cy = y + CornerDY[c];
        const int p = (WaterFrame.clock + 100 * cx + 90 * cy) % 360;
        MapToScreenAtHeight(static_cast<float>(cx), static_cast<float>(cy), -4.0f, pos[c]);
        explored |= map.cornerColour[CornerIndex(cx, cy)] != 0;
        // Uses the block's own fog, halved, for all four corners.
        colour[c] = GlobalFunc::ScaleColor(waterGrey[p], fog / 2);
        tex[c][0] = static_cast<float>(CornerDX[c]) + waveB[p][0];
        tex[c][1] = static_cast<float>(CornerDY[c]) + waveB[p][1];
    }
    // Adds nothing unless at least one corner is lit.
    if (!explored) return;
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri)
        TheVXBuffer.Add3d(pos[k][0], pos[k][1], pos[k][2], colour[k], tex[k][0], tex[k][1]);
}

void CMapView::RenderShoreBlock(int layer, int x, int y)
{
    if (!D3DDevice) return;
    const TMapBlock& block = map.Block(x, y);
    float t = WaterFrame.offset[layer & 1];
    // An offset outside 0..1, including NaN, counts as 0.
    if (!(t >= 0 && t < 1)) t = 0;
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(ShoreAlpha(t), 0, 255)) << 24;
    const uint32_t colour = GlobalFunc::ScaleColor(0xFFFFFF, MapViewServices->FogLevel(x, y)) | alpha;
    // The distance from the block centre shrinks from 3 at t = 0 to about 0.05 at t = 0.5 and ends
    // near 1.97 at t = 1.
    const float s = 3.0f - 3.0f * std::sin(160.0f * t * DegToRad);
    // The strip lies on the side opposite shoreDirection, in degrees.
    const float a = static_cast<float>(block.shoreDirection) + 180.0f;
    const float sa = std::sin(a * DegToRad), ca = std::cos(a * DegToRad);
    const float mx = static_cast<float>(x) + 0.5f + s * sa, my = static_cast<float>(y) + 0.5f + s * ca;
    // The strip is 2 wide and 4t deep, turned by the same angle and drawn 2 units above map height
    // 0.
    const float corners[4][2] = {{-1, -2 * t}, {1, -2 * t}, {1, 2 * t}, {-1, 2 * t}};
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float pos[4][3];
    for (int c = 0; c < 4; c++)
    {
        float r[2];
        RotatePoint2D(corners[c][0], corners[c][1], -a, r);
        MapToScreenAtHeight(mx + r[0], my + r[1], 2.0f, pos[c]);
    }
    SetTexture("CGameMap::RenderShoreBlock/2", 0, map.shoreTextures ? &map.shoreTextures[block.variation % 4] : nullptr);
    SetStageStateChecked("CGameMap::RenderShoreBlock/3", 0, D3DTSS_COLOROP, D3DTOP_ADD);
    SetStageStateChecked("CGameMap::RenderShoreBlock/4", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetRenderStateChecked("CGameMap::RenderShoreBlock/5", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CGameMap::RenderShoreBlock/6", D3DRS_ZWRITEENABLE, 0);
    TheVXBuffer.Begin3d(6);
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri)
        TheVXBuffer.Add3d(pos[k][0], pos[k][1], pos[k][2], colour, uv[k][0], uv[k][1]);
    TheVXBuffer.Show3d();
    // Restores blending, depth writes and the stage-0 ops that the other passes expect.
    SetRenderStateChecked("CGameMap::RenderShoreBlock/7", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CGameMap::RenderShoreBlock/8", D3DRS_ZWRITEENABLE, 1);
    SetStageStateChecked("CGameMap::RenderShoreBlock/9", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStageStateChecked("CGameMap::RenderShoreBlock/9", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// ---- Weather, animation, hover box, debug page -----------------------------------------------------

void CMapView::SpawnWeatherParticles()
{
    if (map.weatherKind == 0 || Config.WeatherDetail == 0) return;
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        const int v = map.WeatherMap[x * MapMaxSize + y];
        if (v == 0) continue;
        // Below detail 2, only blocks whose x and y have the same parity spawn particles, which is
        // half the blocks in a checkerboard.
        if (Config.WeatherDetail != 2 && (x & 1) != (y & 1)) continue;
        const uint32_t variation = map.Block(x, y).variation;
        // Kind 1 is rain. Every other nonzero kind is snow.
        if (map.weatherKind == 1)
            MapViewServices->RenderRainBlock(x, y, static_cast<int>(variation % 20), v);
        else
            MapViewServices->RenderSnowBlock(x, y, static_cast<int>(variation % 16), v);
    }
}

void CMapView::AnimateVisibleObjects(int ticks)
{
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        CBuilding* building = map.Block(x, y).building;
        // Only buildings with owner -1 animate, and only from their origin block, so each one
        // animates once per call.
        if (building && building->owner == -1 && building->x == x && building->y == y)
            MapViewServices->AnimateBuilding(building, ticks);
    }
}

void CMapView::RenderHoovered(CUnit* unit, CBuilding* building)
{
    if (!unit && !building) return;
    const int local = MapViewServices->LocalPlayer();
    const int owner = unit ? unit->owner : building->owner;
    const char* title = unit ? MapViewServices->UnitName(unit) : MapViewServices->BuildingName(building);
    uint32_t colour = 0xFFFFFF;
    if (owner != local)
    {
        const bool friendly = unit ? unit->IsFriendlyTo(local) : building->IsFriendlyTo(local);
        colour = friendly ? 0x00FF00 : 0xFF0000;
    }
    const char* ownerName = "";
    // Only owners 0 to 7 have a name. Any other owner prints an empty string.
    if (owner >= 0 && owner < 8) ownerName = map.playerDefaults[owner].name.c_str();
    // The box is 60 pixels wider than the longer of the two lines.
    const int w = std::max(GameFonts[0].GetTextWidth(title), GameFonts[1].GetTextWidth(ownerName)) + 60;
    int bx, by;
    HoverBoxPosition(input.cursorX, input.cursorY, w, &bx, &by);
    if (!D3DDevice) return;
    SetTexture("CGameMap::RenderHoovered/1", 0, nullptr);
    SetRenderStateChecked("CGameMap::RenderHoovered/2", D3DRS_ALPHABLENDENABLE, 1);
    TheVXBuffer.Begin2d(4);
    TheVXBuffer.Add2d(static_cast<float>(bx), static_cast<float>(by), 0x60000000, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(bx + w), static_cast<float>(by), 0x60000000, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(bx + w), static_cast<float>(by + 60), 0x60000000, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(bx), static_cast<float>(by + 60), 0x60000000, 0, 0);
    TheVXBuffer.Show2d();
    SetRenderStateChecked("CGameMap::RenderHoovered/3", D3DRS_ALPHABLENDENABLE, 0);
    MapViewServices->RenderHoverIcons(unit, building, bx, by);
    GameFonts[0].Print(bx + 26, by + 8, title, colour, 0);
    GameFonts[1].Print(bx + 26, by + 28, ownerName, 0xFFFF00, 0);
    // Health is clamped to 0..100 before the bar is drawn. For example, w = 200 with health 50
    // gives a bar 82 pixels long.
    float health = unit ? unit->energy - unit->starving : building->health;
    health = std::clamp(health, 0.0f, 100.0f);
    MapViewServices->RenderHealthBar(bx + 26, by + 48, static_cast<int>(static_cast<float>(w - 36) * health / 100.0f),
                                     health);
}

void CMapView::RenderDebugInfo()
{
    if (!D3DDevice) return;
    char line[128];
    int y = 0;
    // Prints one line at x = 270 and moves down 20 pixels.
    auto print = [&](const char* text) {
        GameFonts[0].Print(270, y, text, 0xFFFFFF, 0);
        y += 20;
    };
    print("---===( MAP General )===---");
    std::snprintf(line, sizeof(line), "Visible block num: %u", visibleCount);
    print(line);
    std::snprintf(line, sizeof(line), "Hoovered block: %d,%d", map.HooveredBlock.x, map.HooveredBlock.y);
    print(line);
    print("---===( Hoovered block )===---");
    // Block details are printed only when the hovered block is on the map.
    if (map.IsOnMap(map.HooveredBlock.x, map.HooveredBlock.y))
    {
        const int hx = map.HooveredBlock.x, hy = map.HooveredBlock.y;
        const TMapBlock& block = map.Block(hx, hy);
        print(block.blocked ? "Blocked" : "Not blocked");
        std::snprintf(line, sizeof(line), "Water level: %d", block.waterLevel);
        print(line);
        int passes = 0;
        // Counts passes the same way RenderTerrainBlock stops drawing them.
        while (passes < 4 && block.groundMix[passes].texture != 255)
            passes++;
        std::snprintf(line, sizeof(line), "Ground mix pass: %d", passes);
        print(line);
        std::snprintf(line, sizeof(line), "Island/ocean ID: %d", block.regionId);
        print(line);
        std::snprintf(line, sizeof(line), "AI-tilt-map: %d", map.AITiltMap[hx * MapMaxSize + hy]);
        print(line);
    }
    print("---===( Screen )===---");
    std::snprintf(line, sizeof(line), "Triangles on screen: %d", TheVXBuffer.triangleCount);
    print(line);
    print("---===( Pathfinder )===---");
    std::snprintf(line, sizeof(line), "Count: %d", MapViewServices->PathFinderCount());
    print(line);
    std::snprintf(line, sizeof(line), "Failed count: %d", MapViewServices->PathFinderFailedCount());
    print(line);
    print("---===( Particles )===---");
    std::snprintf(line, sizeof(line), "Count: %d", MapViewServices->ParticleCount());
    print(line);
}
