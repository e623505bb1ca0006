// Map queries and the terrain upkeep pass.
#include "world/C_GameMap.h"
#include "world/C_GameMap_GroundMix.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_MapView.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace
{

// What an object on a block shades: a standing tree the corners around it; a tree, a rock, a wall
// built beyond 60 % or a decoration whose shadow kind (the one that also selects its drawn shadow)
// is 1, the corner beside it; the last two also the corner two to the side (see UpdateShading).
struct TShadowCast
{
    bool tree;
    bool beside;
    bool tall;
};

TShadowCast ShadowCastOf(CBuilding* object)
{
    const int cast = object->GetBuildingCast();
    const bool tall = (cast == 9 && object->buildProgress > 60.0f) || (cast == 18 && object->GetShadowKind() == 1);
    const int kind = object->GetResourceKind();
    return {object->CastsShadow(), kind == 2 || kind == 3 || tall, tall};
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
int32_t ShoreAngles[MapBlockCount];
int32_t ShoreNeighbours[MapBlockCount * 9];
int32_t ShoreNeighbourEnd[MapBlockCount];
// The unit vector of a shore direction in degrees, from a table for 0..359.
TShoreVector ShoreVectorOfAngle(int direction)
{
    const float a = static_cast<float>(direction) * 0.017452778f;
    return {std::sin(a), std::cos(a)};
}
const std::array<TShoreVector, 360> ShoreVectors = [] {
    std::array<TShoreVector, 360> t{};
    for (int k = 0; k < 360; k++)
        t[static_cast<size_t>(k)] = ShoreVectorOfAngle(k);
    return t;
}();
inline TShoreVector ShoreVectorOf(int direction)
{
    return direction >= 0 && direction < 360 ? ShoreVectors[static_cast<size_t>(direction)] : ShoreVectorOfAngle(direction);
}

// A block's pull toward its dry sides by their mask (see UpdateShading).
const std::array<TShoreVector, 16> PullOfMask = [] {
    std::array<TShoreVector, 16> t{};
    for (int mask = 1; mask < 16; mask++)
    {
        float vx = 0.0f, vy = 0.0f, sum = 0.0f;
        if (mask & 1)
        {
            vy -= 1.0f;
            sum += 1.0f;
        }
        if (mask & 2)
        {
            vy += 1.0f;
            sum += 1.0f;
        }
        if (mask & 4)
        {
            vx -= 1.0f;
            sum += 1.0f;
        }
        if (mask & 8)
        {
            vx += 1.0f;
            sum += 1.0f;
        }
        t[static_cast<size_t>(mask)] = {vx / sum, vy / sum};
    }
    return t;
}();

// The water level and kind byte of blocks j0 .. j1 - 1 of a column from its two corner columns,
// heights narrow.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void SlopeColumnNarrow(const int32_t* near, const int32_t* far, int j0, int j1, int16_t* water,
                       uint8_t* kinds)
{
    for (int j = j0; j < j1; j++)
    {
        const int32_t h00 = near[j], h10 = far[j], h11 = far[j + 1], h01 = near[j + 1];
        const int32_t low = std::min(std::min(h00, h10), std::min(h11, h01));
        const int32_t hmax = std::max(std::max(h00, h10), std::max(h11, h01));
        const int32_t level = std::min(std::max(-low, 0) / 3, 32767);
        water[j] = static_cast<int16_t>(level);
        const int32_t split = std::abs(h10 - h01) < std::abs(h00 - h11) ? KindSplit : 0;
        const int32_t steep = ((level >= 8) & (hmax < 1)) ? KindOpenWater : KindSteep;
        const int32_t kind = hmax - low < 33 ? KindFlat : steep;
        kinds[j] = static_cast<uint8_t>(kind | split);
    }
}

// The light of inner corners j0 .. j1 of a column from its neighbour columns, heights narrow.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void LightColumnNarrow(const int32_t* left, const int32_t* right, int j0, int j1, int16_t* lights)
{
    for (int j = j0; j <= j1; j++)
    {
        const int32_t a = left[j - 1], b = left[j + 1], c = right[j - 1], d = right[j + 1];
        const int32_t sx = a + b - c - d, sy = a + c - b - d;
        const int32_t raw = (5 * sy - 2 * sx + 440) / 2;
        lights[j] = static_cast<int16_t>(std::min(std::max(raw, 150), 255));
    }
}

// x / 255 for 0 <= x <= 65,534.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Shade and colour under the fog of corners j0 .. j1: grey, the three channels alike; deep water
// tinted by min(255, 1024 / depth) (the float quotient truncates to the integer one: its distance
// to the next integer is at least 1 / depth, far above its rounding). The division never traps
// (the divisor is at least 1), which lets the loop run in vectors.
#if defined(__clang__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("no-trapping-math")))
#endif
void ColourColumn(const int32_t* heights, const int16_t* lights, const uint8_t* fog, uint32_t* shades,
                  uint32_t* colours, int j0, int j1)
{
    for (int j = j0; j <= j1; j++)
    {
        const int d = (-20 - std::min(heights[j], -20)) / 3;
        const int quotient = static_cast<int>(1024.0f / static_cast<float>(std::max(d, 1)));
        // At depth 0 the quotient is 1024: 255 all the same.
        const uint32_t tint = static_cast<uint32_t>(std::min(quotient, 255));
        const uint32_t grey = Div255(static_cast<uint32_t>(lights[j]) * tint);
        shades[j] = grey * 0x10101u;
        colours[j] = Div255(grey * fog[j]) * 0x10101u;
    }
}

// The first block from (i, j) on, before end, whose shore direction is not -1 (end when none);
// most blocks are not shore blocks, so four are tested at once.
inline int NextShore(int i, int j, int end)
{
    const int16_t* column = &ShoreGrid[i * MapMaxSize];
    for (; j + 4 <= end; j += 4)
    {
        uint64_t four;
        std::memcpy(&four, column + j, sizeof(four));
        if (four != ~uint64_t{0})
            break;
    }
    while (j < end && column[j] == -1)
        j++;
    return j;
}

// Heights within this bound keep every sum of the light and slope passes inside 32 bits.
constexpr int32_t NarrowHeight = 1 << 25;
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
bool HeightsNarrow(const int32_t* heights, int count)
{
    int32_t low = 0, high = 0;
    for (int k = 0; k < count; k++)
    {
        low = std::min(low, heights[k]);
        high = std::max(high, heights[k]);
    }
    return low > -NarrowHeight && high < NarrowHeight;
}

// Regions: each island and sea in scan order gets the next id. Runs of like blocks along each
// column are joined to the touching runs of the column before, each set keeping its first run as
// its root, so the roots come in the order a scan meets the islands and seas.
uint16_t RunY1[MapBlockCount];
uint8_t RunDeep[MapBlockCount];
int32_t RunParent[MapBlockCount];
uint16_t RunId[MapBlockCount];
int32_t ColumnFirstRun[MapMaxSize + 1];

// The deep-water flags of a block column, bit y of word y / 64; none past the map.
typedef uint64_t TColumnBits[MapMaxSize / 64];

// The flags of blocks 0 .. h - 1 from their water levels: a byte each, then eight bytes of 0 or 1
// gathered into eight bits by one product (byte k lands on bit 56 + k, without carries).
template <class Level> void DeepBits(int h, TColumnBits& bits, Level level)
{
    uint8_t flags[MapMaxSize] = {};
    for (int y = 0; y < h; y++)
        flags[y] = level(y) >= 7;
    for (int k = 0; k < MapMaxSize / 64; k++)
    {
        uint64_t word = 0;
        for (int b = 0; b < 8; b++)
        {
            uint64_t eight;
            std::memcpy(&eight, flags + k * 64 + b * 8, sizeof(eight));
            word |= (eight * 0x0102040810204080ull) >> 56 << (8 * b);
        }
        bits[k] = word;
    }
}

// The end of the run of like flags that starts at y, at most h.
inline int RunEnd(const TColumnBits& bits, int y, int h)
{
    const uint64_t flip = (bits[y >> 6] >> (y & 63) & 1) ? ~uint64_t{0} : 0;
    for (int k = y + 1; k < h; k = (k | 63) + 1)
        if (const uint64_t change = (bits[k >> 6] ^ flip) >> (k & 63))
            return std::min(k + std::countr_zero(change), h);
    return h;
}

// The runs and their ids over w x h blocks, bits(x, flags) giving column x's flags; the number
// of ids.
template <class Bits> int LabelRuns(int w, int h, Bits columnBits)
{
    int runs = 0;
    TColumnBits bits;
    for (int x = 0; x < w; x++)
    {
        ColumnFirstRun[x] = runs;
        columnBits(x, bits);
        for (int y = 0; y < h;)
        {
            const int end = RunEnd(bits, y, h);
            RunY1[runs] = static_cast<uint16_t>(end);
            RunDeep[runs] = bits[y >> 6] >> (y & 63) & 1;
            RunParent[runs] = runs;
            runs++;
            y = end;
        }
    }
    ColumnFirstRun[w] = runs;
    auto find = [](int r) {
        while (RunParent[r] != r)
        {
            RunParent[r] = RunParent[RunParent[r]];
            r = RunParent[r];
        }
        return r;
    };
    for (int x = 1; x < w; x++)
    {
        int a = ColumnFirstRun[x - 1];
        const int aEnd = ColumnFirstRun[x];
        int b = aEnd;
        const int bEnd = ColumnFirstRun[x + 1];
        while (a < aEnd && b < bEnd)
        {
            if (RunDeep[a] == RunDeep[b])
            {
                const int ra = find(a), rb = find(b);
                if (ra < rb)
                    RunParent[rb] = ra;
                else if (rb < ra)
                    RunParent[ra] = rb;
            }
            if (RunY1[a] < RunY1[b])
                a++;
            else if (RunY1[b] < RunY1[a])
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
        RunId[r] = RunParent[r] == r ? static_cast<uint16_t>(next++) : RunId[RunParent[r]];
    return next;
}

// The region ids of block column x of a map w blocks wide from the runs; none past the map.
void RegionColumn(uint16_t* ids, int x, int w)
{
    int y = 0;
    if (x < w)
        for (int r = ColumnFirstRun[x]; r < ColumnFirstRun[x + 1]; r++)
            for (const int id = RunId[r], end = RunY1[r]; y < end; y++)
                ids[y] = static_cast<uint16_t>(id);
    for (; y < MapMaxSize; y++)
        ids[y] = NoRegion;
}

void WriteRegionColumn(TMapBlock* column, int x, int w)
{
    uint16_t ids[MapMaxSize];
    RegionColumn(ids, x, w);
    for (int y = 0; y < MapMaxSize; y++)
        column[y].regionId = ids[y];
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

void CGameMap::UpdateShading(int x, int y, int w, int h) { ShadeArea(x, y, w, h, false, false); }

void CGameMap::UpdateWholeMap(bool labelRegions, std::vector<CBuilding*>* origins)
{
    if (width < 1 || height < 1 || width > MapMaxSize || height > MapMaxSize)
    {
        UpdateGroundMixAll();
        UpdateShading(0, 0, -1, -1);
        if (labelRegions)
            LabelRegions();
        if (origins)
            for (int i = 0; i < width && i < MapMaxSize; i++)
                for (int j = 0; j < height && j < MapMaxSize; j++)
                    if (CBuilding* o = Block(i, j).building; o && o->x == i && o->y == j)
                        origins->push_back(o);
        return;
    }
    ShadeArea(0, 0, -1, -1, true, labelRegions, origins);
}

void CGameMap::ShadeArea(int x, int y, int w, int h, bool mixGround, bool labelRegions,
                         std::vector<CBuilding*>* origins)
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
    const bool cornersLater = !whole && x1 <= shadeLater.width && y1 <= shadeLater.height;
    if (cornersLater && shadeLater.blocks)
        return;

    // Corners: light, object shadows, grey, deep-water tint and the colour under the local fog.
    const bool shadows = Config.BuildingShadow != 0 && !cornersLater;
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
    // The corners read: the rectangle's and one column and row around it.
    const int hx0 = x > 0 ? x - 1 : 0, hx1 = x1 < width ? x1 + 1 : width;
    bool narrow = true;
    for (int i = hx0; i <= hx1 && narrow; i++)
    {
        const int j0 = y > 0 ? y - 1 : 0, j1 = y1 < height ? y1 + 1 : height;
        narrow = HeightsNarrow(&CornerHeight[CornerIndex(i, j0)], j1 - j0 + 1);
    }
    for (int i = x; i <= x1 && !cornersLater; i++)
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
        int16_t* lights = &LightGrid[CornerIndex(i, 0)];
        if (narrow)
            LightColumnNarrow(left, right, innerY0, innerY1, lights);
        else
            for (int j = innerY0; j <= innerY1; j++)
            {
                const int64_t a = left[j - 1], b = left[j + 1], c = right[j - 1], d = right[j + 1];
                store(lights[j], a + b - c - d, a + c - b - d);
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
        const auto [tree, beside, tall] = ShadowCastOf(o);
        if (tree)
            lower(bi, bj, 96);
        if (beside)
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
        if (narrow)
        {
            SlopeColumnNarrow(near, far, y, y1, water, kinds);
            continue;
        }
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
    int shoreCount = 0;
    // The disc's steps other than the centre, as index offsets, in table order.
    const CRangeTable& disc = ShoreDisc();
    int discX[32], discY[32], discOffset[32];
    int discCount = 0;
    for (int k = 0; k < disc.count && discCount < 32; k++)
        if (disc.entries[k].distance != 0)
        {
            discX[discCount] = disc.entries[k].dx;
            discY[discCount] = disc.entries[k].dy;
            discOffset[discCount++] = disc.entries[k].dx * MapMaxSize + disc.entries[k].dy;
        }
    // A block's pull toward its dry sides (the weight max(1, 1 - d / 10) is always 1), by its dry
    // sides' mask: 1 = y - 1, 2 = y + 1, 4 = x - 1, 8 = x + 1.
    auto dryMask = [](int n) {
        return (WaterGrid[n - 1] < 6 ? 1 : 0) | (WaterGrid[n + 1] < 6 ? 2 : 0) |
               (WaterGrid[n - MapMaxSize] < 6 ? 4 : 0) | (WaterGrid[n + MapMaxSize] < 6 ? 8 : 0);
    };
    // The disc reaches two blocks: from here on every neighbour is an inner block.
    const int safeX0 = 3, safeX1 = width - 4, safeY0 = 3, safeY1 = height - 4;
    for (int i = x; i < x1; i++)
        for (int j = NextShore(i, y, y1); j < y1; j = NextShore(i, j + 1, y1))
        {
            const int index = i * MapMaxSize + j;
            if (!inner(i, j))
                continue;
            float totalX = 0.0f, totalY = 0.0f;
            int count = 0;
            const bool safe = i >= safeX0 && i <= safeX1 && j >= safeY0 && j <= safeY1;
            for (int k = 0; k < discCount; k++)
            {
                const int n = index + discOffset[k];
                if (ShoreGrid[n] == -1 || (!safe && !inner(i + discX[k], j + discY[k])))
                    continue;
                const int mask = dryMask(n);
                if (mask != 0)
                {
                    totalX += PullOfMask[mask].x;
                    totalY += PullOfMask[mask].y;
                    count++;
                }
            }
            if (count == 0)
            {
                ShoreGrid[index] = -1;
                continue;
            }
            // Its direction comes below, with all the others; the later blocks only ask whether
            // it has one.
            ShoreSmoothNext[shoreCount] = {totalX / static_cast<float>(count), totalY / static_cast<float>(count)};
            ShoreList[shoreCount++] = index;
        }
    GlobalFunc::GetWholeAngles(&ShoreSmoothNext[0].x, shoreCount, ShoreAngles);
    for (int k = 0; k < shoreCount; k++)
    {
        const int16_t direction = static_cast<int16_t>(ShoreAngles[k]);
        ShoreGrid[ShoreList[k]] = direction;
        // The whole map's shore blocks in scan order, for the smoothing.
        ShoreSmooth[k] = ShoreVectorOf(direction);
        ShorePlace[ShoreList[k]] = k;
    }

    if (!whole)
        origins = nullptr;
    // Over the whole map the ground mix and the region ids join the pass; the regions from the
    // water levels of the side grid, which the blocks are about to get.
    mixGround = mixGround && whole;
    labelRegions = labelRegions && whole;
    // 72 KB: a side table of the pass like the grids above, not on the stack of every call.
    static TGroundMixMemo mixes;
    if (mixGround)
        mixes.Clear();
    auto deepBits = [this](int i, TColumnBits& flags) {
        const int16_t* water = &WaterGrid[i * MapMaxSize];
        DeepBits(height, flags, [water](int j) { return water[j]; });
    };
    const bool regionsByRuns = labelRegions && LabelRuns(width, height, deepBits) < NoRegion;

    // One pass over the blocks writes what the side grids hold and casts the objects' shadows.
    // The region ids go in with the rest (the whole map's rows start at 0).
    uint16_t regionIds[MapMaxSize];
    for (int i = x; i < x1; i++)
    {
        if (regionsByRuns)
            RegionColumn(regionIds, i, width);
        for (int j = y; j < y1; j++)
        {
            const int n = i * MapMaxSize + j;
            TMapBlock& block = Blocks[n];
            if (regionsByRuns)
                block.regionId = regionIds[j];
            const uint8_t kind = KindGrid[n];
            block.waterLevel = WaterGrid[n];
            block.splitDiagonal = (kind & KindSplit) ? 1 : 0;
            block.shoreDirection = ShoreGrid[n];
            // Flat ground keeps a building's block blocked, open water is never blocked, a slope
            // is unless a unit stands on it; a marked block always is. Chosen without branches:
            // the kinds follow the terrain's noise.
            const uint8_t slope = kind & KindSlope;
            const uint8_t onFlat = block.building ? block.blocked : uint8_t{0};
            const uint8_t onSlope = block.unit ? uint8_t{0} : uint8_t{1};
            const uint8_t blocked = slope == KindFlat ? onFlat : (slope == KindOpenWater ? uint8_t{0} : onSlope);
            block.blocked = block.markedBlocked ? uint8_t{1} : blocked;
            if (CBuilding* o = block.building)
            {
                if (shadows)
                    castShadow(i, j, o);
                if (origins && o->x == i && o->y == j)
                    origins->push_back(o);
            }
        }
        if (mixGround)
            MixGroundColumnOf(*this, i, mixes);
        if (regionsByRuns)
            for (int j = y1; j < MapMaxSize; j++)
                Blocks[i * MapMaxSize + j].regionId = regionIds[j];
    }
    if (regionsByRuns)
        for (int i = x1; i < MapMaxSize; i++)
            WriteRegionColumn(&Blocks[i * MapMaxSize], i, width);
    else if (labelRegions)
        LabelRegionsByFlood();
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

    if (cornersLater)
        return;
    uint8_t fog[MapCornerSize];
    TFogSeenColumns fogSeen;
    for (int i = x; i <= x1; i++)
    {
        // The local player's fog over the column first, then the colours.
        if (local)
            local->GetFogOfWarColumn(i, y, y1, fog, &fogSeen);
        else
            std::fill(fog + y, fog + y1 + 1, uint8_t{255});
        const int32_t* heights = &CornerHeight[CornerIndex(i, 0)];
        const int16_t* lights = &LightGrid[CornerIndex(i, 0)];
        uint32_t* shades = &CornerShade[CornerIndex(i, 0)];
        uint32_t* colours = &cornerColour[CornerIndex(i, 0)];
        ColourColumn(heights, lights, fog, shades, colours, y, y1);
    }

    if (!whole)
        return;

    // Smooth the shore directions over the whole map: only shore blocks take part. Each one sums
    // itself, then its neighbours from (i - 1, j - 1) to (i + 1, j + 1) (itself again among them).
    // Shore blocks are inner blocks, so all nine lie on the map.
    static const int Around[9] = {-MapMaxSize - 1, -MapMaxSize, -MapMaxSize + 1, -1, 0, 1,
                                  MapMaxSize - 1,  MapMaxSize,  MapMaxSize + 1};
    int listed = 0;
    for (int k = 0; k < shoreCount; k++)
    {
        const int index = ShoreList[k];
        for (const int step : Around)
        {
            const int n = index + step;
            if (ShoreGrid[n] != -1)
                ShoreNeighbours[listed++] = ShorePlace[n];
        }
        ShoreNeighbourEnd[k] = listed;
    }
    // Both components at once, each summed in the same order.
    typedef float TPair __attribute__((vector_size(8)));
    static_assert(sizeof(TPair) == sizeof(TShoreVector));
    TPair* vectors = reinterpret_cast<TPair*>(ShoreSmooth);
    TPair* next = reinterpret_cast<TPair*>(ShoreSmoothNext);
    for (int pass = 0; pass < 10; pass++)
    {
        int first = 0;
        for (int k = 0; k < shoreCount; k++)
        {
            TPair sum = vectors[k];
            const int last = ShoreNeighbourEnd[k];
            for (int m = first; m < last; m++)
                sum += vectors[ShoreNeighbours[m]];
            const float count = static_cast<float>(1 + last - first);
            next[k] = sum / TPair{count, count};
            first = last;
        }
        std::swap(vectors, next);
    }
    GlobalFunc::GetWholeAngles(reinterpret_cast<float*>(vectors), shoreCount, ShoreAngles);
    for (int k = 0; k < shoreCount; k++)
        Blocks[ShoreList[k]].shoreDirection = static_cast<int16_t>(ShoreAngles[k]);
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

void CGameMap::LabelRegions()
{
    const int w = width < 0 ? 0 : (width > MapMaxSize ? MapMaxSize : width);
    const int h = height < 0 ? 0 : (height > MapMaxSize ? MapMaxSize : height);
    auto bits = [this, h](int x, TColumnBits& flags) {
        const TMapBlock* column = &Blocks[x * MapMaxSize];
        DeepBits(h, flags, [column](int y) { return column[y].waterLevel; });
    };
    if (LabelRuns(w, h, bits) >= NoRegion)
    {
        LabelRegionsByFlood();
        return;
    }
    for (int x = 0; x < MapMaxSize; x++)
        WriteRegionColumn(&Blocks[x * MapMaxSize], x, w);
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
