// The terrain steps of the generator: new map, starts, shore distances, heights, mountains,
// smoothing, corner textures, the copy to the map and the weather.
#include "editor/C_RandomMapGenerator.h"

#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Builds the terrain in layers, each step reading what the step before it left in blocks or
// corners. ShapeLand marks each block land or water, and ComputeShoreDistances turns those kinds
// into signed shore distances. ComputeBaseHeights seeds corner heights by midpoint displacement on
// all-land chunks, and RaiseMountains stamps height templates onto the land. SmoothAndSlope
// averages and rescales heights and derives each block's pitch, which PaintCornerTextures then
// uses to pick textures from the theme preset. CopyTerrainToMap and MakeWeather write the results
// into TheMap.
const char* const ThemePresetFiles[3] = {"RandomMap\\continental.preset", "RandomMap\\winter.preset",
                                         "RandomMap\\swamp.preset"};
// The most presets one candidate list in PickTexture can hold; further matches are dropped.
constexpr int MaxCandidates = 64;
} // namespace

// The base shape is all land at full shore 30; the islands and rivers generators override it.
void CRandomMapGenerator::ShapeLand()
{
    for (int x = 0; x < params.width; ++x)
        for (int y = 0; y < params.height; ++y)
        {
            Block(x, y).kind = 0;
            Block(x, y).shore = 30;
        }
}

// Blocks become land with shore 0, pitch 0 and density 100. Corners are left alone here and reset
// in ComputeShoreDistances.
void CRandomMapGenerator::NewMap()
{
    TheMap.New(params.width, params.height, 0, params.theme);
    for (int i = 0; i < RandomMapBlockSide * RandomMapBlockSide; ++i)
        blocks[i] = TRandomBlock{0, 0, 0, 100};
    for (TRandomMapPlayer& record : playerRecords)
        record.connectionCount = 0;
    bridges.Clear();
}

// One circle per player starts at the map centre, with radius w / innerDivisor. Relaxing pushes
// the circles apart, so at w = 128 and innerDivisor 4 each circle has radius 32. The circles are
// then dealt out in random order: a random remaining index is taken and the last remaining one
// moves into its place. The order array holds eight, so at most eight players.
void CRandomMapGenerator::PlaceStarts()
{
    const float w = static_cast<float>(params.width);
    CPushCircles set;
    set.Init(params.width, params.height);
    const float inner = w / params.innerDivisor;
    for (int i = 0; i < params.players; ++i)
        set.Add(static_cast<float>(params.width / 2), static_cast<float>(params.height / 2), inner,
                w / params.outerDivisor, 5.0f, inner / params.marginDivisor);
    set.Relax(400);
    int order[8];
    for (int i = 0; i < params.players; ++i)
        order[i] = i;
    int remaining = params.players;
    for (int i = 0; i < params.players; ++i)
    {
        const int k = RandomInt(remaining);
        const TPushCircle& c = set.circles[order[k]];
        order[k] = order[remaining - 1];
        --remaining;
        starts[i] = {static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)};
    }
}

// Each block's signed distance to the other kind, from the nearest entry of the 30-block disc.
void CRandomMapGenerator::ComputeShoreDistances()
{
    for (int i = 0; i < RandomMapCornerSide * RandomMapCornerSide; ++i)
        corners[i] = TRandomCorner{0, 0, -1};
    // Steepness 1 gives divisor 10 and steepness 3 gives 3. An entry at distance 45 then yields
    // shore 4 or 15, so a steeper shore reaches its ±30 bound much closer to the water.
    const int divisor = std::max(10 / std::max(GetShoreSteepness(), 1), 1);
    const CRangeTable* disc = RangeDiscs ? &RangeDiscs[RangeDiscCount - 1] : nullptr;
    // A map of one kind has no shore: the disc walk would find nothing.
    int water = 0;
    for (int x = 0; x < params.width; ++x)
        for (int y = 0; y < params.height; ++y)
            water += Block(x, y).kind == 1;
    // With no mixed kinds every block keeps ±30 and the disc walk is skipped.
    if (water == 0 || water == params.width * params.height)
        disc = nullptr;
    for (int x = 0; x < params.width; ++x)
    {
        for (int y = 0; y < params.height; ++y)
        {
            TRandomBlock& b = Block(x, y);
            const bool water = b.kind == 1;
            // ±30 stays when no block of the other kind lies within reach.
            b.shore = water ? -30 : 30;
            for (int e = 0; disc && e < disc->count; ++e)
            {
                const TRangeEntry& entry = disc->entries[e];
                // From here on no entry can lower the value below its +-30 bound.
                if (entry.distance / divisor >= 30)
                    break;
                const int bx = x + entry.dx, by = y + entry.dy;
                if (bx < 0 || by < 0 || bx >= params.width || by >= params.height || Block(bx, by).kind == b.kind)
                    continue;
                // Entries run nearest first: the first block of the other kind decides.
                const int d = entry.distance / divisor;
                // The min and max keep the result inside the starting bound.
                b.shore = water ? std::max(b.shore, -d) : std::min(b.shore, d);
                break;
            }
        }
        // Progress advances once per column.
        Advance();
    }
}

// Chunks are tiled from (0, 0) in steps of chunkSize; reads past the map edge go through
// BlockUnderCorner, which clamps.
void CRandomMapGenerator::ComputeBaseHeights()
{
    const int chunk = params.chunkSize;
    for (int cx = 0; cx < params.width; cx += chunk)
        for (int cy = 0; cy < params.height; cy += chunk)
            ProcessChunk(cx, cy, chunk);
}

// A chunk of only water fixes its corners at shore - 50, so they lie at -50 or below. A mixed
// chunk splits into four quarters recursively. An all-land chunk seeds a 3-by-3 grid of unfixed
// corners and then displaces squares from half its size down to 2. A fixed corner is never
// reseeded, so a corner shared by two chunks keeps the first value set. A mixed chunk of size 1
// splits into four zero-size calls; each finds no land and fixes only corner (x0, y0).
void CRandomMapGenerator::ProcessChunk(int x0, int y0, int size)
{
    bool anyWater = false, anyLand = false;
    for (int x = x0; x < x0 + size; ++x)
        for (int y = y0; y < y0 + size; ++y)
        {
            const TRandomBlock& b = BlockUnderCorner(x, y);
            (b.kind == 1 ? anyWater : anyLand) = true;
        }
    if (!anyLand)
    {
        // The corners slope down from the coast; fixed, so land beside keeps them.
        for (int x = x0; x <= x0 + size; ++x)
            for (int y = y0; y <= y0 + size; ++y)
            {
                TRandomCorner& c = Corner(x, y);
                c.height = BlockUnderCorner(x, y).shore - 50;
                c.fixed = 1;
            }
        return;
    }
    if (anyWater)
    {
        const int half = size / 2;
        ProcessChunk(x0, y0, half);
        ProcessChunk(x0 + half, y0, half);
        ProcessChunk(x0, y0 + half, half);
        ProcessChunk(x0 + half, y0 + half, half);
        return;
    }
    const int half = size / 2;
    if (half == 0)
    {
        for (int x = x0; x <= x0 + 1; ++x)
            for (int y = y0; y <= y0 + 1; ++y)
                if (!Corner(x, y).fixed)
                    SeedCorner(x, y, size);
        return;
    }
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            if (!Corner(x0 + i * half, y0 + j * half).fixed)
                SeedCorner(x0 + i * half, y0 + j * half, size);
    for (int step = half; step >= 2; step /= 2)
        for (int x = x0; x < x0 + size; x += step)
            for (int y = y0; y < y0 + size; y += step)
                DisplaceSquare(x, y, x + step, y + step, step);
}

// a scales the height span by the shore: shore 15, heightAmplitude 200 and baseHeight 50 give 75.
// r shrinks with the step: step 16, chunkSize 32 and seedRange 2000 give 10. Both are kept at
// least 1.
void CRandomMapGenerator::SeedCorner(int x, int y, int step)
{
    const TRandomBlock& b = BlockUnderCorner(x, y);
    int a = static_cast<int>(static_cast<float>(b.shore) / 30.0f *
                             static_cast<float>(params.heightAmplitude - params.baseHeight));
    if (a == 0)
        a = 1;
    int r = static_cast<int>(static_cast<float>(step) / static_cast<float>(params.chunkSize) *
                             static_cast<float>(params.seedRange)) /
            100;
    if (r == 0)
        r = 1;
    const int first = RandomInt(r);
    TRandomCorner& c = Corner(x, y);
    c.height = first + RandomInt(a) + params.baseHeight;
    c.fixed = 1;
}

// Each edge midpoint becomes the mean of its two ends plus (RandomInt(2r) - r) / 100. A midpoint
// already fixed by a neighbouring square is averaged with its old value: mean 40 and old 60 give
// 50. A negative value is replaced by RandomInt(r). The centre is the midpoints' average plus
// another such offset.
void CRandomMapGenerator::DisplaceSquare(int x0, int y0, int x1, int y1, int step)
{
    int r = static_cast<int>(static_cast<float>(step) / static_cast<float>(params.chunkSize) *
                             static_cast<float>(params.displacementRange) * 0.01f);
    if (r == 0)
        r = 1;
    const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    const int mids[4][6] = {
        {xm, y0, x0, y0, x1, y0}, {xm, y1, x0, y1, x1, y1}, {x0, ym, x0, y0, x0, y1}, {x1, ym, x1, y0, x1, y1}};
    int64_t total = 0;
    for (const auto& m : mids)
    {
        TRandomCorner& c = Corner(m[0], m[1]);
        const int64_t mean = (static_cast<int64_t>(Corner(m[2], m[3]).height) + Corner(m[4], m[5]).height) / 2;
        int64_t v = mean + (RandomInt(2 * r) - r) / 100;
        if (c.fixed)
            v = (v + c.height) / 2;
        if (v < 0)
            v = RandomInt(r);
        c.height = static_cast<int32_t>(v);
        c.fixed = 1;
        total += v;
    }
    TRandomCorner& centre = Corner(xm, ym);
    centre.height = static_cast<int32_t>(total / 4 + (RandomInt(2 * r) - r) / 100);
    centre.fixed = 1;
}

// scale = 256 / mountainScale, so mountainScale 4 gives 64. Only land blocks rise, scaled by
// shore. For example, pixel 128 with a span of 150 at shore 30 adds 128 * 150 / 64 = 300. Only the
// pixel's low byte counts.
void CRandomMapGenerator::StampTemplate(const CTGA& picture, int x, int y)
{
    const int scale = std::max(256 / std::max(params.mountainScale, 1), 1);
    for (int i = 0; i < picture.width; ++i)
        for (int j = 0; j < picture.height; ++j)
        {
            const int bx = x + i, by = y + j;
            if (bx < 0 || by < 0 || bx >= params.width || by >= params.height || Block(bx, by).kind != 0)
                continue;
            const int pixel = static_cast<int>(picture.GetPixel(i, j) & 0xFF);
            Corner(bx, by).height +=
                pixel * (params.heightAmplitude - params.baseHeight) / scale * Block(bx, by).shore / 30;
        }
}

// Loads templates 01..12 and keeps random mountain circles w/8 away from every start. Each relaxed
// circle stamps a random template centred on it; a template whose file did not load is skipped.
void CRandomMapGenerator::RaiseMountains()
{
    if (params.mountainCount == 0)
        return;
    CTGA templates[12];
    for (int k = 0; k < 12; ++k)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "RandomMap\\Templates\\Mountains\\%02d.tga", k + 1);
        templates[k].Load(name, true);
    }
    const float w = static_cast<float>(params.width);
    CPushCircles set;
    set.Init(params.width, params.height);
    for (int i = 0; i < params.players; ++i)
        set.AddFixed(static_cast<float>(starts[i].x), static_cast<float>(starts[i].y), w * 0.125f,
                     w * 0.125f + 3.0f, 100.0f, 0.0f);
    const int first = set.circles.Count();
    for (int k = 0; k < params.mountainCount; ++k)
    {
        const int mx = RandomInt(params.width);
        const int my = RandomInt(params.height);
        set.Add(static_cast<float>(mx), static_cast<float>(my), w * 0.0625f, w * 0.0625f + 2.0f, 10.0f, 0.0f);
    }
    set.Relax(200);
    for (int k = first; k < set.circles.Count(); ++k)
    {
        const CTGA& picture = templates[RandomInt(12)];
        if (!picture.pixels)
            continue;
        const TPushCircle& c = set.circles[k];
        StampTemplate(picture, static_cast<int>(c.x) - picture.width / 2, static_cast<int>(c.y) - picture.height / 2);
    }
}

void CRandomMapGenerator::SmoothAndSlope()
{
    const int side = RandomMapCornerSide;
    const int w = params.width, h = params.height;
    // The work grids are (w + 1) by (h + 1) and indexed by at(), unlike the 257-wide corner array.
    int32_t* heights = new int32_t[(w + 1) * (h + 1)];
    int32_t* copy = new int32_t[(w + 1) * (h + 1)];
    auto at = [&](int32_t* grid, int x, int y) -> int32_t& { return grid[x * (h + 1) + y]; };
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; ++y)
            at(heights, x, y) = corners[x * side + y].height;
    // Each pass reads the previous pass's copy, so a cell's 3-by-3 average is not mixed with
    // values already updated in the same pass; edge cells average fewer neighbours.
    for (int pass = 0; pass < params.smoothingPasses; ++pass)
    {
        std::memcpy(copy, heights, sizeof(int32_t) * (w + 1) * (h + 1));
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y)
            {
                int64_t sum = 0;
                int count = 0;
                for (int i = std::max(x - 1, 0); i <= std::min(x + 1, w); ++i)
                    for (int j = std::max(y - 1, 0); j <= std::min(y + 1, h); ++j)
                    {
                        sum += at(copy, i, j);
                        ++count;
                    }
                at(heights, x, y) = static_cast<int32_t>(sum / count);
            }
    }
    // Only positive heights are rescaled: lowest maps to baseHeight and highest to
    // heightAmplitude, while water at 0 or below stays as it is. For example, with lowest 10,
    // highest 110, base 50 and amplitude 250, k = 2 and a height of 60 becomes 150. If all
    // positive heights are equal, they all become baseHeight.
    int lowest = 0, highest = 0;
    bool any = false;
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; ++y)
        {
            const int v = at(heights, x, y);
            if (v <= 0)
                continue;
            lowest = any ? std::min(lowest, v) : v;
            highest = any ? std::max(highest, v) : v;
            any = true;
        }
    const float k = highest > lowest ? static_cast<float>(params.heightAmplitude - params.baseHeight) /
                                           static_cast<float>(highest - lowest)
                                     : 0.0f;
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; ++y)
        {
            int32_t& v = at(heights, x, y);
            if (v > 0)
                v = highest > lowest
                        ? static_cast<int32_t>(static_cast<float>(v - lowest) * k + static_cast<float>(params.baseHeight))
                        : params.baseHeight;
            corners[x * side + y].height = v;
        }
    delete[] heights;
    delete[] copy;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const int c[4] = {Corner(x, y).height, Corner(x + 1, y).height, Corner(x + 1, y + 1).height,
                              Corner(x, y + 1).height};
            const int top = *std::max_element(c, c + 4), bottom = *std::min_element(c, c + 4);
            // Pitch comes from the spread between a block's highest and lowest corner over a run
            // of 32; values outside 0..90 are logged but still stored.
            const int pitch =
                static_cast<int>(GlobalFunc::GetAngle(0.0f, 0.0f, 32.0f, -static_cast<float>(top - bottom))) - 90;
            if (pitch < 0 || pitch > 90)
                LogAssert("#DEBUG: Invalid terrain block pitch", __LINE__, "C_RandomMapGenerator_Steps");
            Block(x, y).pitch = pitch;
        }
}

// The fallback is the first preset's resolved texture, or the map's default when that preset has
// none.
int CRandomMapGenerator::PresetZeroTexture() const
{
    if (themePreset.presets.Count() > 0 && themePreset.presets[0].textureId >= 0)
        return themePreset.presets[0].textureId;
    return TheMap.defaultTexture;
}

// Coast matches win first, then pitch matches, each chosen at random among its list, then weather
// matches on the noise value; a range starting at -1 never matches. Among several weather matches,
// each is scored by its best neighbour id: the count of corners in the 3-by-3 around (x, y) with
// that texture or still unset. The highest score wins, the first one on ties. When every score is
// 0, one is drawn at random.
int CRandomMapGenerator::PickTexture(int x, int y, int coast, int pitch, int noise)
{
    if (baseGroup < 0 || baseGroup >= themePreset.groups.Count())
        return PresetZeroTexture();
    const TPresetGroup group = themePreset.groups[baseGroup];
    int coastList[MaxCandidates], pitchList[MaxCandidates], weatherList[MaxCandidates];
    int coastCount = 0, pitchCount = 0, weatherCount = 0;
    auto holds = [](const int32_t range[2], int v) { return range[0] != -1 && v >= range[0] && v <= range[1]; };
    for (int p = group.first; p <= group.last && p < themePreset.presets.Count(); ++p)
    {
        const TTexturePreset& preset = themePreset.presets[p];
        if (holds(preset.coast, coast) && coastCount < MaxCandidates)
            coastList[coastCount++] = p;
        if (holds(preset.pitch, pitch) && pitchCount < MaxCandidates)
            pitchList[pitchCount++] = p;
        if (holds(preset.weather, noise) && weatherCount < MaxCandidates)
            weatherList[weatherCount++] = p;
    }
    int chosen = -1;
    if (coastCount > 0)
        chosen = coastList[RandomInt(coastCount)];
    else if (pitchCount > 0)
        chosen = pitchList[RandomInt(pitchCount)];
    else if (weatherCount == 1)
        chosen = weatherList[0];
    else if (weatherCount > 1)
    {
        int bestScore = 0;
        for (int k = 0; k < weatherCount; ++k)
        {
            const TTexturePreset& preset = themePreset.presets[weatherList[k]];
            int score = 0;
            for (int n = preset.neighbourFirst; n >= 0 && n <= preset.neighbourLast; ++n)
            {
                const int id = n < themePreset.neighbourIds.Count() ? themePreset.neighbourIds[n] : -1;
                int count = 0;
                for (int i = x - 1; i <= x + 1; ++i)
                    for (int j = y - 1; j <= y + 1; ++j)
                    {
                        // Corners run 0..width and 0..height, so the bounds test uses > instead of
                        // >=.
                        if (i < 0 || j < 0 || i > params.width || j > params.height)
                            continue;
                        const int t = Corner(i, j).texture;
                        if (t == id || t == -1)
                            ++count;
                    }
                score = std::max(score, count);
            }
            if (score > bestScore)
            {
                bestScore = score;
                chosen = weatherList[k];
            }
        }
        if (chosen < 0)
            chosen = weatherList[RandomInt(weatherCount)];
    }
    if (chosen < 0)
    {
        LogAssert("#DEBUG: Unable for find suitable texture for map block", __LINE__, "C_RandomMapGenerator_Steps");
        return PresetZeroTexture();
    }
    return themePreset.presets[chosen].textureId;
}

// If the theme preset fails to load, no texture is picked, and CopyTerrainToMap gives every corner
// the map default. Names the theme lacks resolve to -1 and are logged. One base group is drawn for
// the whole map, and the noise seen by PickTexture is the average of two fields.
void CRandomMapGenerator::PaintCornerTextures()
{
    const int theme = params.theme >= 0 && params.theme < 3 ? params.theme : 0;
    presetLoaded = themePreset.Load(ThemePresetFiles[theme]);
    if (!presetLoaded)
    {
        LogAssert("#DEBUG: Error loading random-map texture preset file", __LINE__, "C_RandomMapGenerator_Steps");
        return;
    }
    auto resolve = [](const char* name) {
        const int id = TheMap.FindTerrainTexture(name);
        if (id < 0)
            LogAssert((std::string("#DEBUG: Texture not found in theme: ") + name).c_str(), __LINE__,
                      "C_RandomMapGenerator_Steps");
        return id;
    };
    for (TTexturePreset& preset : themePreset.presets)
        preset.textureId = resolve(preset.name.c_str());
    for (int n = 0; n < themePreset.neighbourNames.count; ++n)
        themePreset.neighbourIds[n] = resolve(themePreset.neighbourNames.items[n]->c_str());
    for (int i = 0; i < RandomMapCornerSide * RandomMapCornerSide; ++i)
        corners[i].texture = -1;
    baseGroup = RandomInt(themePreset.groups.Count());
    for (TNoiseField& field : textureNoise)
        field.Make(params.width, 0, 100, params.width / 16);
    for (int x = 0; x <= params.width; ++x)
        for (int y = 0; y <= params.height; ++y)
        {
            const TRandomBlock& b = BlockUnderCorner(x, y);
            const int noise = (textureNoise[0].Get(x, y) + textureNoise[1].Get(x, y)) / 2;
            // Water corners have their shore clamped to 0, so they query coast 0.
            Corner(x, y).texture = PickTexture(x, y, std::max(b.shore, 0), b.pitch, noise);
        }
}

void CRandomMapGenerator::CopyTerrainToMap()
{
    for (int x = 0; x <= params.width; ++x)
        for (int y = 0; y <= params.height; ++y)
        {
            const TRandomCorner& c = Corner(x, y);
            const int index = x * MapCornerSize + y;
            // Heights are floored at -80: a water corner at -95 is written as -80.
            TheMap.CornerHeight[index] = std::max(c.height, -80);
            // A corner without a texture takes the theme's default.
            const int texture = c.texture >= 0 && c.texture < TheMap.textureCount ? c.texture : TheMap.defaultTexture;
            TheMap.CornerTexture[index] = static_cast<uint8_t>(std::max(texture, 0));
        }
    for (int x = 0; x < params.width; ++x)
        for (int y = 0; y < params.height; ++y)
            TheMap.UpdateGroundMix(x, y);
    TheMap.UpdateShading(0, 0, -1, -1);
}

// Mode 1 stretches noise above 128 to 0..255 (200 gives 144) and zeroes the rest. Mode 2 fills the
// map at 255 and mode 3 at 0, both with the preset's weather kind. Any other mode sets kind 0 and
// leaves the weather map unwritten.
void CRandomMapGenerator::MakeWeather()
{
    const int kind = presetLoaded ? themePreset.weatherKind : 0;
    switch (params.weatherMode)
    {
    case 1:
    {
        TheMap.weatherKind = static_cast<uint32_t>(kind);
        TNoiseField field;
        field.Make(params.width, 0, 255, params.width / 2);
        for (int x = 0; x < params.width; ++x)
            for (int y = 0; y < params.height; ++y)
            {
                const int v = field.Get(x, y);
                TheMap.WeatherMap[x * MapMaxSize + y] = static_cast<uint8_t>(v > 128 ? std::min(2 * v - 256, 255) : 0);
            }
        break;
    }
    case 2:
    case 3:
        TheMap.weatherKind = static_cast<uint32_t>(kind);
        for (int x = 0; x < params.width; ++x)
            for (int y = 0; y < params.height; ++y)
                TheMap.WeatherMap[x * MapMaxSize + y] = params.weatherMode == 2 ? 255 : 0;
        break;
    default:
        TheMap.weatherKind = 0;
        break;
    }
}
