// Map queries and the terrain upkeep pass.
#include "world/C_GameMap.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_MapView.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <cstdlib>

namespace
{
inline int CornerIndex(int x, int y) { return x * MapCornerSize + y; }

// A standing tree of a kind that shades the ground.
bool IsStandingTree(CBuilding* object)
{
    return object && object->CastsShadow();
}

bool IsWallBeyond60(CBuilding* object)
{
    return object && object->GetBuildingCast() == 9 && object->buildProgress > 60.0f;
}

// A decoration whose shadow kind (the one that also selects its drawn shadow) is 1.
bool CastsDecorationShadow(CBuilding* object)
{
    return object && object->GetBuildingCast() == 18 && object->GetShadowKind() == 1;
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
int32_t ShoreList[MapBlockCount];
// Per-pass cache of each block's pull toward its dry sides (shore directions).
TShoreVector Pull[MapBlockCount];
uint8_t PullValid[MapBlockCount];
uint32_t PullStamp[MapBlockCount];
uint32_t pullStamp = 0;
// Side grids of one pass: water level and shore direction of the blocks it reads, the light of
// each corner before shadows, and for the smoothing each shore block's place in ShoreList and its
// neighbours' places, listed once in the order they are summed.
int16_t WaterGrid[MapBlockCount];
uint8_t KindGrid[MapBlockCount];
constexpr uint8_t KindFlat = 0, KindOpenWater = 1, KindSteep = 2, KindSlope = 3, KindSplit = 4;
int16_t ShoreGrid[MapBlockCount];
int16_t LightGrid[MapCornerSize * MapCornerSize];
int32_t ShorePlace[MapBlockCount];
TShoreVector ShoreSmooth[MapBlockCount];
TShoreVector ShoreSmoothNext[MapBlockCount];
int32_t ShoreNeighbours[MapBlockCount * 9];
int32_t ShoreNeighbourEnd[MapBlockCount];
// min(255, 1024 / d) for a depth d >= 1.
uint32_t DepthTint(int d)
{
    static const auto table = [] {
        std::array<uint8_t, 1025> t{};
        for (int k = 1; k <= 1024; k++)
            t[static_cast<size_t>(k)] = static_cast<uint8_t>(1024 / k > 255 ? 255 : 1024 / k);
        return t;
    }();
    return d <= 1024 ? table[static_cast<size_t>(d)] : 0u;
}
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
    // The light of a corner from the slopes to its four diagonal neighbours: 2.5 Sy - Sx + 220,
    // truncated toward zero, within 150..255.
    auto store = [](int16_t& light, int64_t sx, int64_t sy) {
        const int64_t raw = (5 * sy - 2 * sx + 440) / 2;
        light = static_cast<int16_t>(raw < 150 ? 150 : (raw > 255 ? 255 : raw));
    };
    auto edgeLight = [&](int i, int j) {
        const int index = CornerIndex(i, j);
        const int64_t here = CornerHeight[index];
        int64_t sx = 0, sy = 0;
        for (int di = -1; di <= 1; di += 2)
            for (int dj = -1; dj <= 1; dj += 2)
            {
                const int ni = i + di, nj = j + dj;
                if (ni < 0 || nj < 0 || ni > width || nj > height)
                    continue;
                const int64_t d = here - CornerHeight[CornerIndex(ni, nj)];
                sx += di * d;
                sy += dj * d;
            }
        store(LightGrid[index], sx, sy);
    };
    const int innerY0 = y > 1 ? y : 1, innerY1 = y1 < height - 1 ? y1 : height - 1;
    for (int i = x; i <= x1; i++)
    {
        if (i == 0 || i >= width)
        {
            for (int j = y; j <= y1; j++)
                edgeLight(i, j);
            continue;
        }
        for (int j = y; j < innerY0 && j <= y1; j++)
            edgeLight(i, j);
        const int32_t* left = &CornerHeight[CornerIndex(i - 1, 0)];
        const int32_t* right = &CornerHeight[CornerIndex(i + 1, 0)];
        for (int j = innerY0; j <= innerY1; j++)
        {
            const int64_t a = left[j - 1], b = left[j + 1], c = right[j - 1], d = right[j + 1];
            store(LightGrid[CornerIndex(i, j)], a + b - c - d, a + c - b - d);
        }
        for (int j = innerY1 + 1 > y ? innerY1 + 1 : y; j <= y1; j++)
            edgeLight(i, j);
    }

    // Object shadows darken the corners around the blocks that hold such objects.
    auto lower = [&](int i, int j, int limit) {
        if (i < x || i > x1 || j < y || j > y1)
            return;
        int16_t& light = LightGrid[CornerIndex(i, j)];
        if (light > limit)
            light = static_cast<int16_t>(limit);
    };
    auto castShadow = [&](int bi, int bj, CBuilding* o) {
        const bool tree = IsStandingTree(o);
        const bool tall = IsWallBeyond60(o) || CastsDecorationShadow(o);
        if (tree)
            lower(bi, bj, 96);
        if (o->GetResourceKind() == 2 || o->GetResourceKind() == 3 || tall)
            lower(bi + 1, bj, 96);
        if (bj >= 1)
        {
            if (tree)
            {
                lower(bi + 1, bj - 1, 128);
                lower(bi + 2, bj - 1, 128);
            }
            if (tall)
                lower(bi + 2, bj - 1, 96);
        }
    };

    // Blocks: water level, split diagonal and the slope's kind, on side grids first. Differences
    // of two heights are taken unsigned, where they always fit.
    auto spread = [](int32_t a, int32_t b) {
        return a > b ? static_cast<uint32_t>(a) - static_cast<uint32_t>(b) : static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    };
    for (int i = x; i < x1; i++)
    {
        const int32_t* near = &CornerHeight[CornerIndex(i, 0)];
        const int32_t* far = near + MapCornerSize;
        int16_t* water = &WaterGrid[i * MapMaxSize];
        uint8_t* kinds = &KindGrid[i * MapMaxSize];
        for (int j = y; j < y1; j++)
        {
            const int32_t h00 = near[j], h10 = far[j], h11 = far[j + 1], h01 = near[j + 1];
            const int32_t low = std::min(std::min(h00, h10), std::min(h11, h01));
            const int32_t hmax = std::max(std::max(h00, h10), std::max(h11, h01));
            const uint32_t deep = low < 0 ? (0u - static_cast<uint32_t>(low)) / 3 : 0u;
            const int level = deep > 32767u ? 32767 : static_cast<int>(deep);
            water[j] = static_cast<int16_t>(level);
            const bool split = spread(h10, h01) < spread(h00, h11);
            const bool flat = static_cast<uint32_t>(hmax) - static_cast<uint32_t>(low) < 33u;
            const uint8_t kind = flat ? KindFlat : (level >= 8 && hmax < 1 ? KindOpenWater : KindSteep);
            kinds[j] = static_cast<uint8_t>(kind | (split ? KindSplit : 0));
        }
    }

    // Shore flags, then directions toward land. The passes read the water levels and shore
    // directions of the rectangle and two blocks around it from side grids.
    auto inner = [&](int bx, int by) { return bx >= 1 && by >= 1 && bx < width - 1 && by < height - 1; };
    const int gx0 = x - 2 > 0 ? x - 2 : 0, gx1 = x1 + 2 < width ? x1 + 2 : width;
    const int gy0 = y - 2 > 0 ? y - 2 : 0, gy1 = y1 + 2 < height ? y1 + 2 : height;
    auto keep = [&](int i, int j0, int j1) {
        for (int j = j0; j < j1; j++)
        {
            const TMapBlock& block = Block(i, j);
            WaterGrid[i * MapMaxSize + j] = block.waterLevel;
            ShoreGrid[i * MapMaxSize + j] = block.shoreDirection;
        }
    };
    for (int i = gx0; i < gx1; i++)
        if (i >= x && i < x1)
        {
            keep(i, gy0, y);
            keep(i, y1, gy1);
        }
        else
            keep(i, gy0, gy1);
    const int innerJ0 = y > 1 ? y : 1, innerJ1 = y1 < height - 1 ? y1 : height - 1;
    for (int i = x; i < x1; i++)
    {
        int16_t* shore = &ShoreGrid[i * MapMaxSize];
        const int16_t* wet = &WaterGrid[i * MapMaxSize];
        if (i < 1 || i >= width - 1)
        {
            std::fill(shore + y, shore + y1, int16_t{-1});
            continue;
        }
        for (int j = y; j < innerJ0 && j < y1; j++)
            shore[j] = -1;
        for (int j = innerJ0; j < innerJ1; j++)
        {
            const bool allWet = (wet[j - MapMaxSize] > 5) & (wet[j + MapMaxSize] > 5) & (wet[j - 1] > 5) & (wet[j + 1] > 5);
            shore[j] = static_cast<int16_t>(((wet[j] < 6) | allWet) ? -1 : 0);
        }
        for (int j = innerJ1 > y ? innerJ1 : y; j < y1; j++)
            shore[j] = -1;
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
            const int index = i * MapMaxSize + j;
            if (ShoreGrid[index] == -1 || !inner(i, j))
                continue;
            float totalX = 0.0f, totalY = 0.0f;
            int count = 0;
            for (int k = 0; k < disc.count; k++)
            {
                const TRangeEntry& e = disc.entries[k];
                if (e.distance == 0)
                    continue;
                const int nx = i + e.dx, ny = j + e.dy;
                const int n = nx * MapMaxSize + ny;
                if (!inner(nx, ny) || ShoreGrid[n] == -1)
                    continue;
                // n's pull toward its dry sides; it depends only on water levels, computed once a pass.
                if (PullStamp[n] != pullStamp)
                {
                    PullStamp[n] = pullStamp;
                    // The weight max(1, 1 - d / 10) is always 1.
                    float vx = 0.0f, vy = 0.0f, sum = 0.0f;
                    if (WaterGrid[n - 1] < 6)
                    {
                        vy -= 1.0f;
                        sum += 1.0f;
                    }
                    if (WaterGrid[n + 1] < 6)
                    {
                        vy += 1.0f;
                        sum += 1.0f;
                    }
                    if (WaterGrid[n - MapMaxSize] < 6)
                    {
                        vx -= 1.0f;
                        sum += 1.0f;
                    }
                    if (WaterGrid[n + MapMaxSize] < 6)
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
            const int16_t direction =
                count == 0 ? int16_t{-1}
                           : static_cast<int16_t>(static_cast<int>(GlobalFunc::GetAngle(
                                 0.0f, 0.0f, totalX / static_cast<float>(count), totalY / static_cast<float>(count))));
            ShoreGrid[index] = direction;
        }

    // One pass over the blocks writes what the side grids hold and casts the objects' shadows.
    for (int i = x; i < x1; i++)
        for (int j = y; j < y1; j++)
        {
            const int n = i * MapMaxSize + j;
            TMapBlock& block = Blocks[n];
            const uint8_t kind = KindGrid[n];
            block.waterLevel = WaterGrid[n];
            block.splitDiagonal = (kind & KindSplit) ? 1 : 0;
            block.shoreDirection = ShoreGrid[n];
            switch (kind & KindSlope)
            {
            case KindFlat:
                if (!block.building)
                    block.blocked = 0;
                break;
            case KindOpenWater:
                block.blocked = 0;
                break;
            default:
                block.blocked = block.unit ? 0 : 1;
                break;
            }
            if (block.markedBlocked)
                block.blocked = 1;
            if (shadows && block.building)
                castShadow(i, j, block.building);
        }
    // And of the objects on the blocks left of and below the rectangle.
    if (shadows)
    {
        const int bx0 = x - 2 > 0 ? x - 2 : 0, bx1 = x1 < width - 1 ? x1 : width - 1;
        const int by0 = y, by1 = y1 + 1 < height - 1 ? y1 + 1 : height - 1;
        for (int bi = bx0; bi <= bx1; bi++)
            for (int bj = bi >= x && bi < x1 ? (y1 > by0 ? y1 : by0) : by0; bj <= by1; bj++)
                if (CBuilding* o = Block(bi, bj).building)
                    castShadow(bi, bj, o);
    }

    uint8_t fog[MapCornerSize];
    for (int i = x; i <= x1; i++)
    {
        // The local player's fog over the column first, then the colours.
        for (int j = y; j <= y1; j++)
        {
            const uint32_t level = local ? static_cast<uint32_t>(local->GetFogOfWarLevel(i, j)) : 255u;
            fog[j] = static_cast<uint8_t>(level > 255 ? 255 : level);
        }
        const int32_t* heights = &CornerHeight[CornerIndex(i, 0)];
        const int16_t* lights = &LightGrid[CornerIndex(i, 0)];
        uint32_t* shades = &CornerShade[CornerIndex(i, 0)];
        uint32_t* colours = &cornerColour[CornerIndex(i, 0)];
        for (int j = y; j <= y1; j++)
        {
            // Grey, the three channels alike; deep water tinted by min(255, 1024 / depth).
            const int here = heights[j];
            uint32_t grey = static_cast<uint32_t>(lights[j]);
            if (here < -20)
            {
                const int d = (-20 - here) / 3;
                if (d != 0)
                    grey = grey * DepthTint(d) / 255;
            }
            shades[j] = grey * 0x10101u;
            colours[j] = grey * fog[j] / 255 * 0x10101u;
        }
    }

    if (!whole)
        return;

    // Smooth the shore directions over the whole map: only shore blocks take part. Each one sums
    // itself, then its neighbours from (i - 1, j - 1) to (i + 1, j + 1) (itself again among them).
    int shoreCount = 0;
    for (int i = 0; i < width; i++)
        for (int j = 0; j < height; j++)
        {
            const int index = i * MapMaxSize + j;
            const int direction = ShoreGrid[index];
            if (direction == -1)
                continue;
            const float a = static_cast<float>(direction) * 0.017452778f;
            ShoreSmooth[shoreCount] = {std::sin(a), std::cos(a)};
            ShorePlace[index] = shoreCount;
            ShoreList[shoreCount++] = index;
        }
    int listed = 0;
    for (int k = 0; k < shoreCount; k++)
    {
        const int index = ShoreList[k];
        const int i = index / MapMaxSize, j = index % MapMaxSize;
        for (int ni = i - 1; ni <= i + 1; ni++)
            for (int nj = j - 1; nj <= j + 1; nj++)
            {
                if (ni < 0 || nj < 0 || ni >= width || nj >= height)
                    continue;
                const int n = ni * MapMaxSize + nj;
                if (ShoreGrid[n] != -1)
                    ShoreNeighbours[listed++] = ShorePlace[n];
            }
        ShoreNeighbourEnd[k] = listed;
    }
    TShoreVector* vectors = ShoreSmooth;
    TShoreVector* next = ShoreSmoothNext;
    for (int pass = 0; pass < 10; pass++)
    {
        int first = 0;
        for (int k = 0; k < shoreCount; k++)
        {
            float sx = vectors[k].x, sy = vectors[k].y;
            const int last = ShoreNeighbourEnd[k];
            for (int m = first; m < last; m++)
            {
                sx += vectors[ShoreNeighbours[m]].x;
                sy += vectors[ShoreNeighbours[m]].y;
            }
            const float count = static_cast<float>(1 + last - first);
            next[k] = {sx / count, sy / count};
            first = last;
        }
        std::swap(vectors, next);
    }
    for (int k = 0; k < shoreCount; k++)
        Blocks[ShoreList[k]].shoreDirection =
            static_cast<int16_t>(static_cast<int>(GlobalFunc::GetAngle(0.0f, 0.0f, vectors[k].x, vectors[k].y)));
}

// ---- Tilt, water clock and regions ----------------------------------------------------------

void CGameMap::AddAITilt(CBuilding* object, int x, int y, int margin, int delta)
{
    if (!object)
        return;
    const int border = object->GetClearanceMargin();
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

// Each island and sea in scan order gets the next id. Runs of like blocks along each column are
// joined to the touching runs of the column before, each set keeping its first run as its root, so
// the roots come in the order a scan meets the islands and seas.
void CGameMap::LabelRegions()
{
    static uint16_t runY0[MapBlockCount], runY1[MapBlockCount];
    static uint8_t runDeep[MapBlockCount];
    static int32_t parent[MapBlockCount];
    static uint16_t runId[MapBlockCount];
    static int32_t columnFirst[MapMaxSize + 1];
    const int w = width < 0 ? 0 : (width > MapMaxSize ? MapMaxSize : width);
    const int h = height < 0 ? 0 : (height > MapMaxSize ? MapMaxSize : height);
    int runs = 0;
    for (int x = 0; x < w; x++)
    {
        columnFirst[x] = runs;
        const TMapBlock* column = &Blocks[x * MapMaxSize];
        for (int y = 0; y < h;)
        {
            const bool deep = column[y].waterLevel >= 7;
            const int start = y;
            while (++y < h && (column[y].waterLevel >= 7) == deep)
            {
            }
            runY0[runs] = static_cast<uint16_t>(start);
            runY1[runs] = static_cast<uint16_t>(y);
            runDeep[runs] = deep;
            parent[runs] = runs;
            runs++;
        }
    }
    columnFirst[w] = runs;
    auto find = [&](int r) {
        while (parent[r] != r)
        {
            parent[r] = parent[parent[r]];
            r = parent[r];
        }
        return r;
    };
    for (int x = 1; x < w; x++)
    {
        int a = columnFirst[x - 1];
        const int aEnd = columnFirst[x];
        int b = aEnd;
        const int bEnd = columnFirst[x + 1];
        while (a < aEnd && b < bEnd)
        {
            if (runDeep[a] == runDeep[b])
            {
                const int ra = find(a), rb = find(b);
                if (ra < rb)
                    parent[rb] = ra;
                else if (rb < ra)
                    parent[ra] = rb;
            }
            if (runY1[a] < runY1[b])
                a++;
            else if (runY1[b] < runY1[a])
                b++;
            else
            {
                a++;
                b++;
            }
        }
    }
    // A parent always comes before its child.
    int next = 0;
    for (int r = 0; r < runs; r++)
        runId[r] = parent[r] == r ? static_cast<uint16_t>(next++) : runId[parent[r]];
    if (next >= NoRegion)
    {
        LabelRegionsByFlood();
        return;
    }
    for (int x = 0; x < MapMaxSize; x++)
    {
        TMapBlock* column = &Blocks[x * MapMaxSize];
        int y = 0;
        if (x < w)
            for (int r = columnFirst[x]; r < columnFirst[x + 1]; r++)
                for (const uint16_t id = runId[r]; y < runY1[r]; y++)
                    column[y].regionId = id;
        for (; y < MapMaxSize; y++)
            column[y].regionId = NoRegion;
    }
}

// The same by a 4-connected flood, where ids run out (kept to 16 bits, NoRegion refusing).
void CGameMap::LabelRegionsByFlood()
{
    static uint8_t deep[MapBlockCount];
    static uint16_t label[MapBlockCount];
    static int32_t queue[MapBlockCount];
    const int w = width < 0 ? 0 : (width > MapMaxSize ? MapMaxSize : width);
    const int h = height < 0 ? 0 : (height > MapMaxSize ? MapMaxSize : height);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
        {
            const int n = x * MapMaxSize + y;
            deep[n] = Blocks[n].waterLevel >= 7;
            label[n] = NoRegion;
        }
    int next = 0;
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
        {
            const int start = x * MapMaxSize + y;
            if (label[start] != NoRegion)
                continue;
            const uint16_t id = static_cast<uint16_t>(next++);
            if (id == NoRegion)
                continue;
            const uint8_t kind = deep[start];
            int head = 0, tail = 0;
            label[start] = id;
            queue[tail++] = start;
            while (head < tail)
            {
                const int n = queue[head++];
                const int bx = n / MapMaxSize, by = n % MapMaxSize;
                auto step = [&](int m) {
                    if (label[m] == NoRegion && deep[m] == kind)
                    {
                        label[m] = id;
                        queue[tail++] = m;
                    }
                };
                if (bx > 0)
                    step(n - MapMaxSize);
                if (bx < w - 1)
                    step(n + MapMaxSize);
                if (by > 0)
                    step(n - 1);
                if (by < h - 1)
                    step(n + 1);
            }
        }
    for (int x = 0; x < MapMaxSize; x++)
        for (int y = 0; y < MapMaxSize; y++)
        {
            const int n = x * MapMaxSize + y;
            Blocks[n].regionId = x < w && y < h ? label[n] : NoRegion;
        }
}
