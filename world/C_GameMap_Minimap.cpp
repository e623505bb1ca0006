// The minimap: its two textures, drawing and clicks.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"

#include <algorithm>
#include <cmath>

using namespace plat;

namespace
{
// Screen-pixel corners of the minimap diamond, numbered going round. MinimapCorner, RenderMinimap
// and MinimapFractions all read this one table, so moving a point moves the drawing and the click
// area together.
const float DiamondX[4] = {129, 258, 129, 0};
const float DiamondY[4] = {60, 135, 210, 135};
// Indexed by the player's colour scheme masked with 7, so any scheme number selects one of these
// eight entries.
const uint32_t SchemeColours[8] = {0xFFFFFF, 0xFF4040, 0x00FF00, 0x4040FF, 0xFFFF40, 0x404040, 0xF0B000, 0xFF40FF};
// Only buildings of this cast can recolour a terrain texel with a resource colour.
constexpr int MinimapResourceCast = 10;

} // namespace

// Picks the diamond corner where block (0,0) is drawn, by quarter turns of the yaw after
// NormalizeYaw. [315, 45) gives 0, [45, 135) gives 3, [135, 225) gives 2, and the rest gives 1.
// For example, a yaw of 100 gives corner 3. RenderMinimap and MinimapFractions both start from
// this corner, so the picture and the clicks turn together.
int MinimapOrientation(float yaw)
{
    const float y = NormalizeYaw(yaw);
    if (y >= 315 || y < 45) return 0;
    if (y < 135) return 3;
    if (y < 225) return 2;
    return 1;
}

// Code 15 packs 1-5-5-5 with the top bit set, which the unit layer uses. Any other code packs
// 5-6-5. For example, 0xFF8040 packs to 0xFE08 with code 15 and to 0xFC08 with code 16.
uint16_t PackMinimapTexel(uint32_t rgb, int code)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (code == 15) return static_cast<uint16_t>(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

void CMapView::MinimapCorner(int i, float* x, float* y)
{
    *x = DiamondX[i & 3];
    *y = DiamondY[i & 3];
}

// The terrain layer gets one texel per block. The unit layer is square, with its side capped at
// MinimapUnitSide. Negative sizes count as zero, so the vectors are then empty.
void CMapView::SizeMinimapTexels()
{
    const int w = std::max(0, map.width), h = std::max(0, map.height);
    const int side = std::min(w, MinimapUnitSide);
    minimapWidth = w;
    minimapHeight = h;
    minimapTerrain.assign(static_cast<size_t>(w) * h, 0);
    minimapUnits.assign(static_cast<size_t>(side) * side, 0);
}

// Picks one of 4x4 samples by the block's position modulo 4, in the same layout RenderTerrainBlock
// uses for texture coordinates. Level 0..3 selects the brightness row.
uint32_t CMapView::TerrainSample(int texture, int level, int sx, int sy) const
{
    if (map.terrainTextures && texture >= 0 && texture < map.textureCount)
        return map.terrainTextures[texture].samples[level & 3][(sx & 3) * 4 + (sy & 3)] & 0xFFFFFF;
    // No theme: a grey by the texture id.
    const uint32_t grey = static_cast<uint32_t>(96 + (texture * 37) % 96);
    // Texture 2 gives a grey of 96 + 74 = 170. That grey is then scaled by 63 at level 0 and by
    // 255 at level 3.
    return GlobalFunc::ScaleColor(grey * 0x10101u, (level + 1) * 255 / 4);
}

uint32_t CMapView::ResourceColour(int kind, int level) const
{
    switch (kind)
    {
    // Only kinds 2, 3 and 4 have colour tables. Any other kind gives black.
    case 2: return map.treeColours[level & 3] & 0xFFFFFF;
    case 3: return map.stoneColours[level & 3] & 0xFFFFFF;
    case 4: return map.goldColours[level & 3] & 0xFFFFFF;
    default: return 0;
    }
}

uint32_t CMapView::WaterColour(int level) const
{
    return map.waterColours[level & 3] & 0xFFFFFF;
}

// Returns 0 when the block holds no unit and no shown owned building. In that case *local is left
// unwritten, so callers must test the result first. A unit on the block takes precedence over a
// building.
uint32_t CMapView::UnitMinimapColour(int bx, int by, bool* local)
{
    const TMapBlock& block = map.Block(bx, by);
    const int me = MapViewServices->LocalPlayer();
    int owner = -1;
    uint32_t lastHit = 0;
    if (block.unit)
    {
        owner = block.unit->owner;
        if (owner == me) lastHit = MapViewServices->UnitLastHitTick(block.unit);
    }
    else if (block.building && block.building->owner != -1 && !input.hideBuildings &&
             MapViewServices->ShowsOnMinimap(block.building))
    {
        owner = block.building->owner;
        if (owner == me) lastHit = MapViewServices->BuildingLastHitTick(block.building);
    }
    else
        return 0;
    *local = owner == me;
    // An object of the local player's that was hit within the alert window shows red, but only on
    // update passes where blinkPhase is set. The signed difference keeps the test right when the
    // tick counter wraps.
    if (lastHit != 0 && map.blinkPhase &&
        static_cast<int32_t>(MapViewServices->TickCount() - lastHit) < static_cast<int32_t>(MinimapAlertWindowMs))
        return MinimapAlertRed;
    // Other players' objects, and the local player's objects outside an alert, take the scheme
    // colour.
    const int scheme = MapViewServices->PlayerColourScheme(owner);
    return SchemeColours[scheme & 7];
}

void CMapView::UpdateMinimap()
{
    const int w = map.width, h = map.height;
    // Resizes only when the map size changes, so the vectors always match minimapWidth and
    // minimapHeight before they are indexed below.
    if (w != minimapWidth || h != minimapHeight) SizeMinimapTexels();
    if (w <= 0 || h <= 0) return;

    // Terrain: one pixel a block.
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            const TMapBlock& block = map.Block(x, y);
            const int fog = MapViewServices->FogLevel(x, y);
            // Fog 0 hides the block. With fog of war on and secondMinimapByte set, a block must
            // also be explored and visible.
            bool shown = fog != 0;
            if (shown && Config.FogOfWar && input.secondMinimapByte && !MapViewServices->IsExploredAndVisible(x, y)) shown = false;
            uint32_t colour = 0;
            if (shown)
            {
                // Fog 0..255 falls into four brightness levels. For example, fog 100 gives 1 and
                // fog 200 gives 3.
                const int level = std::clamp(fog / 64, 0, 3);
                if (block.waterLevel != 0)
                    colour = WaterColour(level);
                else
                    colour = TerrainSample(block.groundMix[0].texture, level, x % 4, y % 4);
                CBuilding* building = block.building;
                if (building && building->GetBuildingCast() == MinimapResourceCast &&
                    MapViewServices->ShowsOnMinimap(building))
                {
                    // A resource building recolours the water or ground texel at the same
                    // brightness level.
                    const int kind = building->GetResourceKind();
                    if (kind >= 2 && kind <= 4) colour = ResourceColour(kind, level);
                }
            }
            // Hidden texels stay 0. Shown texels use code 16, the 5-6-5 form with no alpha bit.
            minimapTerrain[static_cast<size_t>(y) * w + x] = shown ? PackMinimapTexel(colour, 16) : 0;
        }
    }

    // Units: side = min(width, 64). Pixel (px, py) covers the blocks from px * width / side and
    // py * height / side up to the next pixel's, so the layer lines up with the terrain and the last
    // columns and rows show too: at most ceil(width / 64) blocks a side, one block a pixel on square
    // maps up to 64 and the design's squares on multiples of 64.
    map.blinkPhase ^= 1;
    // Must match the side that SizeMinimapTexels gave minimapUnits.
    const int side = std::min(w, MinimapUnitSide);
    for (int py = 0; py < side; py++)
    {
        for (int px = 0; px < side; px++)
        {
            // For a 100-block map on a 64-texel side, texel 0 covers block 0 only and texel 63
            // covers blocks 98 and 99.
            const int x0 = px * w / side, y0 = py * h / side;
            const int x1 = (px + 1) * w / side, y1 = (py + 1) * h / side;
            // A texel shows units only if at least one of its blocks is explored and visible.
            bool visible = false;
            for (int x = x0; x < x1 && !visible; x++)
                for (int y = y0; y < y1 && !visible; y++)
                    visible = MapViewServices->IsExploredAndVisible(x, y);
            uint32_t colour = 0;
            bool found = false;
            if (visible)
            {
                bool local = false;
                // Stops at the first local object. Failing that, the last other object found in
                // the x-major scan gives the colour, so the local player's own colour wins within
                // a texel.
                for (int x = x0; x < x1 && !local; x++)
                {
                    for (int y = y0; y < y1 && !local; y++)
                    {
                        bool mine = false;
                        const uint32_t c = UnitMinimapColour(x, y, &mine);
                        if (c == 0) continue; // no unit or shown building
                        colour = c;
                        found = true;
                        local = mine;
                    }
                }
            }
            // Found objects use code 15, so they have the alpha bit set. Empty texels stay 0 with
            // no alpha bit.
            minimapUnits[static_cast<size_t>(py) * side + px] = found ? PackMinimapTexel(colour, 15) : 0;
        }
    }
    UploadMinimap();
}

// Fills each texture texel by texel between Lock and Unlock. A layer is skipped silently when its
// texture is missing or its size differs from the texel vector, so a stale texture keeps its old
// picture.
void CMapView::UploadMinimap()
{
    auto upload = [](CTexture* texture, const std::vector<uint16_t>& texels, int w, int h) {
        // A texture object without a device texture is treated like a missing one.
        if (!texture || !texture->texture) return;
        texture->Lock();
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                texture->SetPixel16(x, y, texels[static_cast<size_t>(y) * w + x]);
        texture->Unlock();
    };
    const int side = std::min(minimapWidth, MinimapUnitSide);
    if (map.terrainMinimap && map.terrainMinimap->width == minimapWidth && map.terrainMinimap->height == minimapHeight)
        upload(map.terrainMinimap, minimapTerrain, minimapWidth, minimapHeight);
    if (map.unitMinimap && map.unitMinimap->width == side && map.unitMinimap->height == side)
        upload(map.unitMinimap, minimapUnits, side, side);
}

// Draws the terrain diamond, then the unit diamond over it, then the view outline. Returns at once
// without a device or with an empty map.
void CMapView::RenderMinimap()
{
    if (!D3DDevice || map.width <= 0 || map.height <= 0) return;
    const int o = MinimapOrientation(map.yaw);
    static const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    // Vertex k goes to corner (o + k) & 3 with texture coordinates (us[k], vs[k]). Texture corner
    // (0,0) therefore sits at diamond corner o, and the map turns with the yaw.
    auto diamond = [&](uint32_t colour) {
        TheVXBuffer.Begin2d(4);
        for (int k = 0; k < 4; k++)
            TheVXBuffer.Add2d(DiamondX[(o + k) & 3], DiamondY[(o + k) & 3], colour, us[k], vs[k]);
        TheVXBuffer.Show2d();
    };
    SetStageStateChecked("CGameMap::RenderMinimap()/1", 0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    if (map.terrainMinimap) map.terrainMinimap->SetAsCurrent(0);
    // The dimMinimap input halves the terrain colour.
    diamond(input.dimMinimap ? 0xFF808080u : 0xFFFFFFFFu);
    // Empty unit texels have zero alpha and fail the greater-than test, so the terrain shows
    // through. The test is switched back to always once the units are drawn.
    SetRenderStateChecked("CGameMap::RenderMinimap()/2", D3DRS_ALPHATESTENABLE, 1);
    SetRenderStateChecked("CGameMap::RenderMinimap()/3", D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    if (map.unitMinimap) map.unitMinimap->SetAsCurrent(0);
    diamond(0xFFFFFFFFu);
    SetRenderStateChecked("CGameMap::RenderMinimap()/4", D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);

    // The view outline through the screen-corner blocks of the last frame.
    const float w = static_cast<float>(map.width), h = static_cast<float>(map.height);
    // The axes run from corner o to its neighbours. Stepping one block along map x moves (ax, ay),
    // and stepping along map y moves (bx, by). With o = 0 and a width of 64, block x = 64 lands on
    // corner 1 at (258, 135).
    const float ox = DiamondX[o], oy = DiamondY[o];
    const float ax = (DiamondX[(o + 1) & 3] - ox) / w, ay = (DiamondY[(o + 1) & 3] - oy) / w;
    const float bx = (DiamondX[(o + 3) & 3] - ox) / h, by = (DiamondY[(o + 3) & 3] - oy) / h;
    TheVXBuffer.Begin2d(5);
    // Five points along corner blocks 0, 1, 2, 3 and back to 0 close the line loop.
    for (int k = 0; k < 5; k++)
    {
        const TMapPoint p = map.screenCornerBlocks[k & 3];
        const float fx = static_cast<float>(p.x), fy = static_cast<float>(p.y);
        TheVXBuffer.Add2d(ox + fx * ax + fy * bx, oy + fx * ay + fy * by, 0xFFFFFFFFu, 0, 0);
    }
    TheVXBuffer.Show2dLines();
    // Restores point filtering, since linear filtering was set above only for the minimap.
    SetStageStateChecked("CGameMap::RenderMinimap()/5", 0, D3DTSS_MINFILTER, D3DTEXF_POINT);
}

// Returns false unless the point is on the inner side of all four diamond edges. Otherwise it
// gives the point's fractions across the map. fx is the distance from the edge through corners o
// and o + 3, divided by corner o + 1's distance from that edge, so fx runs from 0 at that edge to
// 1 at the opposite one. fy is measured the same way from the edge through o and o + 1.
bool CMapView::MinimapFractions(int px, int py, float* fx, float* fy) const
{
    for (int i = 0; i < 4; i++)
    {
        const int n = (i + 1) & 3;
        if (!SideTestInt(static_cast<int>(DiamondX[i]), static_cast<int>(DiamondY[i]), static_cast<int>(DiamondX[n]),
                         static_cast<int>(DiamondY[n]), px, py))
            return false;
    }
    const int o = MinimapOrientation(map.yaw);
    const float x0 = DiamondX[o], y0 = DiamondY[o];
    const float x1 = DiamondX[(o + 1) & 3], y1 = DiamondY[(o + 1) & 3];
    const float x3 = DiamondX[(o + 3) & 3], y3 = DiamondY[(o + 3) & 3];
    const float cx = static_cast<float>(px), cy = static_cast<float>(py);
    *fx = GlobalFunc::DistanceToLine(x0, y0, x3, y3, cx, cy) / GlobalFunc::DistanceToLine(x0, y0, x3, y3, x1, y1);
    *fy = GlobalFunc::DistanceToLine(x0, y0, x1, y1, cx, cy) / GlobalFunc::DistanceToLine(x0, y0, x1, y1, x3, y3);
    return true;
}

// Moves the view centre to the clicked point, kept within 0..width and 0..height. The camera's
// view height follows the ground there plus the view distance. Returns false when the cursor is
// outside the diamond.
bool CMapView::OnMinimapClick()
{
    float fx, fy;
    if (!MinimapFractions(input.cursorX, input.cursorY, &fx, &fy)) return false;
    map.centreX = std::clamp(fx * static_cast<float>(map.width), 0.0f, static_cast<float>(map.width));
    map.centreY = std::clamp(fy * static_cast<float>(map.height), 0.0f, static_cast<float>(map.height));
    map.viewOffset[2] = GetSurfaceHeight(map.centreX, map.centreY) + map.distance;
    return true;
}

// Turns the clicked point into a block index clamped to 0..size-1, so a click on the far edge
// still names the last block. An empty map clamps to 0.
bool CMapView::OnMinimapRightClick()
{
    float fx, fy;
    if (!MinimapFractions(input.cursorX, input.cursorY, &fx, &fy)) return false;
    const int bx = std::clamp(static_cast<int>(fx * static_cast<float>(map.width)), 0, std::max(0, map.width - 1));
    const int by = std::clamp(static_cast<int>(fy * static_cast<float>(map.height)), 0, std::max(0, map.height - 1));
    MapViewServices->OrderToPosition(bx, by);
    return true;
}
