// Map queries and the terrain upkeep pass.
#include "world/C_GameMap.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_MapView.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_PlayerServices.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>

namespace
{
inline int CornerIndex(int x, int y) { return x * MapCornerSize + y; }

// A tree that can still be harvested.
bool IsStandingTree(CBuilding* object)
{
    return object && object->GetResourceKind() == 2 && object->GetResourceAmount() > 0;
}

bool IsWallBeyond60(CBuilding* object)
{
    return object && object->GetBuildingCast() == 9 && object->buildProgress > 60.0f;
}

// A decoration whose shadow kind (the one that also selects its drawn shadow) is 1.
bool CastsDecorationShadow(CBuilding* object)
{
    return object && object->GetBuildingCast() == 18 && MapViewServices && MapViewServices->GetShadowKind(object) == 1;
}

// The radius-2 disc of the shore search: the start-up table when it exists.
const CRangeTable& ShoreDisc()
{
    if (RangeDiscs)
        return RangeDiscs[1];
    static CRangeTable local;
    if (local.count == 0)
        local.Build(0, 2, false, nullptr);
    return local;
}

struct TShoreVector
{
    float x;
    float y;
};
TShoreVector ShoreVectors[MapBlockCount];
TShoreVector ShoreVectorsNext[MapBlockCount];
int32_t ShoreList[MapBlockCount];
// Per-pass cache of each block's pull toward its dry sides (shore directions).
TShoreVector Pull[MapBlockCount];
uint8_t PullValid[MapBlockCount];
uint32_t PullStamp[MapBlockCount];
uint32_t pullStamp = 0;
} // namespace

// ---- Queries --------------------------------------------------------------------------------

float CGameMap::GetHeight(float x, float y) const
{
    if (width < 1 || height < 1)
        return 0.0f;
    const float maxX = static_cast<float>(width) - 0.01f, maxY = static_cast<float>(height) - 0.01f;
    if (!(x >= 0.0f))
        x = 0.0f;
    if (!(y >= 0.0f))
        y = 0.0f;
    if (x > maxX)
        x = maxX;
    if (y > maxY)
        y = maxY;
    const int i = static_cast<int>(x), j = static_cast<int>(y);
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    const float h00 = static_cast<float>(CornerHeight[CornerIndex(i, j)]);
    const float h10 = static_cast<float>(CornerHeight[CornerIndex(i + 1, j)]);
    const float h01 = static_cast<float>(CornerHeight[CornerIndex(i, j + 1)]);
    const float h11 = static_cast<float>(CornerHeight[CornerIndex(i + 1, j + 1)]);
    const float a = h00 + (h10 - h00) * fx;
    const float b = h01 + (h11 - h01) * fx;
    return a + (b - a) * fy;
}

float CGameMap::GetSurfaceHeight(float x, float y) const
{
    const float h = GetHeight(x, y);
    return h > 0.0f ? h : 0.0f;
}

void CGameMap::MapToScreenAtHeight(float x, float y, float atHeight, float* out) const
{
    const float px = (x - centreX) * 32.0f, py = atHeight, pz = (y - centreY) * -32.0f;
    for (int i = 0; i < 3; i++)
        out[i] = px * viewRotation[i] + py * viewRotation[3 + i] + pz * viewRotation[6 + i] + viewOffset[i];
}

void CGameMap::MapToScreen(float x, float y, float heightOffset, float* out) const
{
    MapToScreenAtHeight(x, y, GetHeight(x, y) + heightOffset, out);
}

// ---- Upkeep ---------------------------------------------------------------------------------

void CGameMap::UpdateShading(int x, int y, int w, int h)
{
    const bool whole = w == -1 && h == -1;
    if (w == -1)
    {
        x = 0;
        w = width;
    }
    if (h == -1)
    {
        y = 0;
        h = height;
    }
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (w > width - x)
        w = width - x;
    if (h > height - y)
        h = height - y;
    if (w < 0 || h < 0 || width < 1 || height < 1 || width > MapMaxSize || height > MapMaxSize)
        return;
    const int x1 = x + w, y1 = y + h; // last corner, one past the last block

    // Corners: light, object shadows, grey, deep-water tint and the colour under the local fog.
    const bool shadows = Config.BuildingShadow != 0;
    const bool haveLocal = LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount;
    const CPlayer* local = haveLocal ? &Players[LocalPlayerIndex] : nullptr;
    for (int i = x; i <= x1; i++)
        for (int j = y; j <= y1; j++)
        {
            const int index = CornerIndex(i, j);
            const int here = CornerHeight[index];
            int64_t sx = 0, sy = 0;
            if (i > 0 && j > 0 && i < width && j < height)
            {
                const int64_t a = CornerHeight[index - MapCornerSize - 1], b = CornerHeight[index - MapCornerSize + 1];
                const int64_t c = CornerHeight[index + MapCornerSize - 1], d = CornerHeight[index + MapCornerSize + 1];
                sx = a + b - c - d;
                sy = a + c - b - d;
            }
            else
                for (int di = -1; di <= 1; di += 2)
                    for (int dj = -1; dj <= 1; dj += 2)
                    {
                        const int ni = i + di, nj = j + dj;
                        if (ni < 0 || nj < 0 || ni > width || nj > height)
                            continue;
                        const int64_t d = static_cast<int64_t>(here) - CornerHeight[CornerIndex(ni, nj)];
                        sx += di * d;
                        sy += dj * d;
                    }
            // 2.5 Sy - Sx + 220, truncated toward zero.
            const int64_t raw = (5 * sy - 2 * sx + 440) / 2;
            int light = raw < 150 ? 150 : (raw > 255 ? 255 : static_cast<int>(raw));

            if (shadows)
            {
                auto lower = [&](int limit) {
                    if (light > limit)
                        light = limit;
                };
                if (i < width && j < height && IsStandingTree(Block(i, j).building))
                    lower(96);
                if (i > 0 && j < height)
                {
                    CBuilding* o = Block(i - 1, j).building;
                    if (o && (o->GetResourceKind() == 2 || o->GetResourceKind() == 3 || IsWallBeyond60(o) ||
                              CastsDecorationShadow(o)))
                        lower(96);
                }
                if (i > 0 && j < height - 1 && IsStandingTree(Block(i - 1, j + 1).building))
                    lower(128);
                if (i > 1 && j < height - 1)
                {
                    CBuilding* o = Block(i - 2, j + 1).building;
                    if (IsStandingTree(o))
                        lower(128);
                    if (IsWallBeyond60(o) || CastsDecorationShadow(o))
                        lower(96);
                }
            }
            uint32_t shade = static_cast<uint32_t>(light) * 0x10101u;
            if (here < -20)
            {
                const int d = (-20 - here) / 3;
                if (d != 0)
                {
                    int f = 1024 / d;
                    f = f < 0 ? 0 : (f > 255 ? 255 : f);
                    const uint32_t u = static_cast<uint32_t>(f);
                    shade = ((((shade >> 16) & 0xFF) * u / 255) << 16) | ((((shade >> 8) & 0xFF) * u / 255) << 8) |
                            ((shade & 0xFF) * u / 255);
                }
            }
            CornerShade[index] = shade;
            // GlobalFunc::ScaleColor, inline: each channel x level / 255.
            const uint32_t level = local ? static_cast<uint32_t>(local->GetFogOfWarLevel(i, j)) : 255u;
            const uint32_t f = level > 255 ? 255 : level;
            cornerColour[index] = ((((shade >> 16) & 0xFF) * f / 255) << 16) | ((((shade >> 8) & 0xFF) * f / 255) << 8) |
                                  ((shade & 0xFF) * f / 255);
        }

    // Blocks: water level, split diagonal and blocked flag.
    for (int i = x; i < x1; i++)
        for (int j = y; j < y1; j++)
        {
            TMapBlock& block = Block(i, j);
            const int index = CornerIndex(i, j);
            const int h00 = CornerHeight[index], h10 = CornerHeight[index + MapCornerSize];
            const int h11 = CornerHeight[index + MapCornerSize + 1], h01 = CornerHeight[index + 1];
            int low = h00 < h10 ? h00 : h10;
            low = low < h11 ? low : h11;
            low = low < h01 ? low : h01;
            int hmax = h00 > h10 ? h00 : h10;
            hmax = hmax > h11 ? hmax : h11;
            hmax = hmax > h01 ? hmax : h01;
            const int64_t deep = low < 0 ? -static_cast<int64_t>(low) / 3 : 0;
            const int water = deep > 32767 ? 32767 : static_cast<int>(deep);
            block.waterLevel = static_cast<int16_t>(water);
            block.splitDiagonal =
                std::llabs(static_cast<int64_t>(h10) - h01) < std::llabs(static_cast<int64_t>(h00) - h11) ? 1 : 0;

            const bool flat = static_cast<int64_t>(hmax) - low < 33;
            if (flat)
            {
                if (!block.building)
                    block.blocked = 0;
            }
            else if (water >= 8 && hmax < 1)
                block.blocked = 0;
            else
                block.blocked = block.unit ? 0 : 1;
            if (block.markedBlocked)
                block.blocked = 1;
        }

    // Shore flags, then directions toward land.
    auto inner = [&](int bx, int by) { return bx >= 1 && by >= 1 && bx < width - 1 && by < height - 1; };
    for (int i = x; i < x1; i++)
        for (int j = y; j < y1; j++)
        {
            TMapBlock& block = Block(i, j);
            if (!inner(i, j))
            {
                block.shoreDirection = -1;
                continue;
            }
            const bool allWet = Block(i - 1, j).waterLevel > 5 && Block(i + 1, j).waterLevel > 5 &&
                                Block(i, j - 1).waterLevel > 5 && Block(i, j + 1).waterLevel > 5;
            block.shoreDirection = (block.waterLevel < 6 || allWet) ? -1 : 0;
        }
    const CRangeTable& disc = ShoreDisc();
    if (++pullStamp == 0)
    {
        std::fill(std::begin(PullStamp), std::end(PullStamp), 0u);
        pullStamp = 1;
    }
    for (int i = x; i < x1; i++)
        for (int j = y; j < y1; j++)
        {
            TMapBlock& block = Block(i, j);
            if (block.shoreDirection == -1 || !inner(i, j))
                continue;
            float totalX = 0.0f, totalY = 0.0f;
            int count = 0;
            for (int k = 0; k < disc.count; k++)
            {
                const TRangeEntry& e = disc.entries[k];
                if (e.distance == 0)
                    continue;
                const int nx = i + e.dx, ny = j + e.dy;
                if (!inner(nx, ny) || Block(nx, ny).shoreDirection == -1)
                    continue;
                // n's pull toward its dry sides; it depends only on water levels, computed once a pass.
                const int n = nx * MapMaxSize + ny;
                if (PullStamp[n] != pullStamp)
                {
                    PullStamp[n] = pullStamp;
                    // The weight max(1, 1 - d / 10) is always 1.
                    float vx = 0.0f, vy = 0.0f, sum = 0.0f;
                    if (Blocks[n - 1].waterLevel < 6)
                    {
                        vy -= 1.0f;
                        sum += 1.0f;
                    }
                    if (Blocks[n + 1].waterLevel < 6)
                    {
                        vy += 1.0f;
                        sum += 1.0f;
                    }
                    if (Blocks[n - MapMaxSize].waterLevel < 6)
                    {
                        vx -= 1.0f;
                        sum += 1.0f;
                    }
                    if (Blocks[n + MapMaxSize].waterLevel < 6)
                    {
                        vx += 1.0f;
                        sum += 1.0f;
                    }
                    PullValid[n] = sum != 0.0f;
                    Pull[n] = PullValid[n] ? TShoreVector{vx / sum, vy / sum} : TShoreVector{0.0f, 0.0f};
                }
                if (PullValid[n])
                {
                    totalX += Pull[n].x;
                    totalY += Pull[n].y;
                    count++;
                }
            }
            if (count == 0)
                block.shoreDirection = -1;
            else
                block.shoreDirection = static_cast<int16_t>(static_cast<int>(GlobalFunc::GetAngle(
                    0.0f, 0.0f, totalX / static_cast<float>(count), totalY / static_cast<float>(count))));
        }

    if (!whole)
        return;

    // Smooth the shore directions over the whole map: only shore blocks take part.
    int shoreCount = 0;
    for (int i = 0; i < width; i++)
        for (int j = 0; j < height; j++)
        {
            const int index = i * MapMaxSize + j;
            const int direction = Blocks[index].shoreDirection;
            if (direction == -1)
                continue;
            const float a = static_cast<float>(direction) * 0.017452778f;
            ShoreVectors[index] = {std::sin(a), std::cos(a)};
            ShoreList[shoreCount++] = index;
        }
    for (int pass = 0; pass < 10; pass++)
    {
        for (int k = 0; k < shoreCount; k++)
        {
            const int index = ShoreList[k];
            const int i = index / MapMaxSize, j = index % MapMaxSize;
            float sx = ShoreVectors[index].x, sy = ShoreVectors[index].y;
            int count = 1;
            for (int ni = i - 1; ni <= i + 1; ni++)
                for (int nj = j - 1; nj <= j + 1; nj++)
                {
                    if (ni < 0 || nj < 0 || ni >= width || nj >= height)
                        continue;
                    const int n = ni * MapMaxSize + nj;
                    if (Blocks[n].shoreDirection == -1)
                        continue;
                    sx += ShoreVectors[n].x;
                    sy += ShoreVectors[n].y;
                    count++;
                }
            ShoreVectorsNext[index] = {sx / static_cast<float>(count), sy / static_cast<float>(count)};
        }
        for (int k = 0; k < shoreCount; k++)
            ShoreVectors[ShoreList[k]] = ShoreVectorsNext[ShoreList[k]];
    }
    for (int k = 0; k < shoreCount; k++)
    {
        const int index = ShoreList[k];
        Blocks[index].shoreDirection = static_cast<int16_t>(
            static_cast<int>(GlobalFunc::GetAngle(0.0f, 0.0f, ShoreVectors[index].x, ShoreVectors[index].y)));
    }
}

// ---- Tilt, water clock and regions ----------------------------------------------------------

void CGameMap::AddAITilt(CBuilding* object, int x, int y, int margin, int delta)
{
    if (!object)
        return;
    const int border = PlayerServices->GetTiltMargin(object);
    const int grow = border + margin;
    const int spanX = object->GetWidth() + 2 * grow, spanY = object->GetHeight() + 2 * grow;
    for (int i = 0; i < spanX; i++)
        for (int j = 0; j < spanY; j++)
        {
            const int cx = x - grow + i, cy = y - grow + j;
            if (!IsOnMap(cx, cy))
                continue;
            int8_t& cell = AITiltMap[cx * MapMaxSize + cy];
            cell = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint8_t>(cell) + static_cast<uint8_t>(delta)));
        }
}

void CGameMap::AnimateWater(int ticks)
{
    // Only trunc(clock) mod 360 is read: the clock stays below 360 so it never stops in float.
    waterClock.store(std::fmod(waterClock.load() + static_cast<float>(ticks), 360.0f));
    for (std::atomic<float>& offset : waterOffset)
    {
        float value = offset.load() + 0.0025f;
        if (value >= 1.0f)
            value -= 1.0f;
        offset.store(value);
    }
}

void CGameMap::LabelRegions()
{
    for (TMapBlock& block : Blocks)
        block.regionId = NoRegion;
    int next = 0;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
        {
            if (Block(x, y).regionId != NoRegion)
                continue;
            const int id = next++;
            const bool water = Block(x, y).waterLevel >= 7;
            auto step = [&](int bx, int by) {
                if (water)
                    ThePathFinder.FloodRegionWater(bx, by, NoRegion, id);
                else
                    ThePathFinder.FloodRegionLand(bx, by, NoRegion, id);
            };
            ThePathFinder.ResetRing();
            step(x, y);
            int bx, by;
            while (ThePathFinder.PopRing(bx, by))
            {
                step(bx - 1, by);
                step(bx + 1, by);
                step(bx, by - 1);
                step(bx, by + 1);
            }
        }
}
