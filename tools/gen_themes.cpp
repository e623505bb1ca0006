// Writes the four terrain themes ("Terrain\Themes\*.theme") with procedural terrain, transition and
// water pictures, and the shore pictures ("InGame\Fluid\shore-1..4.tga"), into the kit folder given.
#include "engine/C_File.h"
#include "engine/C_TGA.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Terrain pictures are Side x Side and transitions TransitionSide x TransitionSide; Reduce64
// hard-codes 4 x 4 blocks, so Side must stay exactly four times TransitionSide.
constexpr int Side = 256;
constexpr int TransitionSide = 64;

// Mixes the two coordinates and the seed into 32 bits by multiplying and xor-shifting; unsigned
// overflow wraps, which is defined, so results are the same on every run.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// The double modulo wraps negative coordinates too (x = -1, period 4: -1 % 4 = -1, +4 = 3, % 4 =
// 3), so the lattice repeats every `period` cells; only the low 16 bits are used, scaled to 0..1.
float Lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xFFFF) / 65535.0f;
}

// Value noise that tiles every `size` pixels: cells of size / period pixels.
float TiledNoise(int px, int py, int size, int period, uint32_t seed)
{
    // Example: size 256, period 4 gives 64-pixel cells; pixel 96 gives fx 1.5, ix 1, tx 0.5. At px
    // = size, fx reaches period and Lattice wraps it to 0, which makes the picture tile.
    const float cell = static_cast<float>(size) / static_cast<float>(period);
    const float fx = static_cast<float>(px) / cell, fy = static_cast<float>(py) / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    // Smoothstep (3t² - 2t³) gives zero slope at cell borders, so the grid does not show as
    // creases.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    const float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    // Bilinear blend: the top pair and the bottom pair are each interpolated by tx, then the two
    // rows by ty; the result stays in 0..1.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fractal(int px, int py, int size, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    // Five octaves (periods 4, 8, 16, 32, 64), each with its own seed and 0.55 times the previous
    // weight; every period divides 256, so the sum still tiles, and dividing by the total weight
    // keeps it in 0..1.
    for (int period = 4; period <= 64; period *= 2)
    {
        sum += TiledNoise(px, py, size, period, seed + static_cast<uint32_t>(period)) * amplitude;
        weight += amplitude;
        amplitude *= 0.55f;
    }
    return sum / weight;
}

struct TColour
{
    float r, g, b;
};

// Packs as 0xAARRGGBB; colour channels are clamped to 0..255 and truncated, so callers may
// overshoot (grain, minimap brightening) freely.
uint32_t Pack(TColour c, int alpha = 255)
{
    auto clamp = [](float v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (static_cast<uint32_t>(alpha) << 24) | (clamp(c.r) << 16) | (clamp(c.g) << 8) | clamp(c.b);
}

// Linear blend; t = 0 gives a, t = 1 gives b.
TColour Mix(TColour a, TColour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

enum TerrainKind
{
    GRASS,
    DIRT,
    SNOW,
    MUD,
    ROCK
};

// Indexed by TerrainKind, so its order must match the enum.
const char* const KindNames[] = {"GRASS", "DIRT", "SNOW", "MUD", "ROCK"};

// One 256 x 256 terrain picture, tileable.
std::vector<uint32_t> MakeTerrain(TerrainKind kind, uint32_t seed)
{
    std::vector<uint32_t> pixels(Side * Side);
    for (int y = 0; y < Side; y++)
        for (int x = 0; x < Side; x++)
        {
            const float n = Fractal(x, y, Side, seed);
            // Period Side makes every pixel its own lattice point: independent per-pixel values
            // for speckles and grain.
            const float fine = Lattice(x, y, Side, seed + 99);
            TColour c{};
            switch (kind)
            {
            case GRASS:
                c = Mix({52, 104, 30}, {104, 156, 52}, n);
                if (fine > 0.93f)
                    c = Mix(c, {150, 190, 70}, 0.6f);
                break;
            case DIRT:
                c = Mix({104, 74, 44}, {158, 118, 74}, n);
                if (fine > 0.95f)
                    c = Mix(c, {80, 70, 60}, 0.7f);
                break;
            case SNOW:
                c = Mix({205, 214, 230}, {250, 252, 255}, n);
                if (fine > 0.97f)
                    c = Mix(c, {170, 190, 220}, 0.5f);
                break;
            case MUD:
                c = Mix({54, 50, 30}, {92, 84, 48}, n);
                // Puddles come from a separate period-16 noise, so they form larger blobs than the
                // speckles of the other kinds.
                if (TiledNoise(x, y, Side, 16, seed + 7) > 0.72f)
                    c = Mix(c, {40, 60, 50}, 0.6f); // puddles
                break;
            case ROCK:
            {
                c = Mix({92, 90, 88}, {150, 146, 140}, n);
                // Cracks are thin lines where the period-8 noise crosses 0.5 (within ±0.03).
                const float crack = std::fabs(TiledNoise(x, y, Side, 8, seed + 5) - 0.5f);
                if (crack < 0.03f)
                    c = Mix(c, {50, 48, 46}, 0.8f);
                break;
            }
            }
            // fine 0..1 becomes -7..+7, added equally to all channels so the grain changes
            // brightness, not hue.
            const float grain = (fine - 0.5f) * 14.0f;
            c = {c.r + grain, c.g + grain, c.b + grain};
            pixels[y * Side + x] = Pack(c);
        }
    return pixels;
}

// A ground's colour on the minimap: the players' dots (white and dark grey among them) must stand
// out on it, so snow is shaded blue and rock and mud lightened.
TColour MinimapTone(TerrainKind kind, TColour c)
{
    // Scaled channels can pass 255; Pack clamps them.
    switch (kind)
    {
    case SNOW: return Mix(c, {110, 140, 190}, 0.5f);
    case ROCK: return {c.r * 1.3f, c.g * 1.3f, c.b * 1.3f};
    case MUD: return {c.r * 1.7f, c.g * 1.7f, c.b * 1.7f};
    default: return c;
    }
}

// The picture reduced to 64 x 64 by 4 x 4 averages.
std::vector<uint32_t> Reduce64(const std::vector<uint32_t>& source)
{
    std::vector<uint32_t> out(TransitionSide * TransitionSide);
    for (int y = 0; y < TransitionSide; y++)
        for (int x = 0; x < TransitionSide; x++)
        {
            uint32_t r = 0, g = 0, b = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++)
                {
                    const uint32_t c = source[(y * 4 + j) * Side + x * 4 + i];
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                }
            // Integer division truncates each 16-pixel average; alpha is forced opaque.
            out[y * TransitionSide + x] = 0xFF000000u | ((r / 16) << 16) | ((g / 16) << 8) | (b / 16);
        }
    return out;
}

// The texture over the covered corners, fading out with a ragged edge (alpha per pixel).
std::vector<uint32_t> MakeTransition(const std::vector<uint32_t>& small, const int mask[4], uint32_t seed)
{
    std::vector<uint32_t> out(TransitionSide * TransitionSide);
    for (int y = 0; y < TransitionSide; y++)
        for (int x = 0; x < TransitionSide; x++)
        {
            // u and v run from 0 at the first pixel to 1 at the last, so the border pixels take
            // the corner values exactly.
            const float u = static_cast<float>(x) / (TransitionSide - 1), v = static_cast<float>(y) / (TransitionSide - 1);
            // Corners (x, y), (x+1, y), (x+1, y+1), (x, y+1) at u, v = (0,0), (1,0), (1,1), (0,1).
            const float w = mask[0] * (1 - u) * (1 - v) + mask[1] * u * (1 - v) + mask[2] * u * v + mask[3] * (1 - u) * v;
            // The two noise layers shift w by at most about ±0.2, making the edge ragged.
            const float noise = (TiledNoise(x, y, TransitionSide, 4, seed) - 0.5f) * 0.3f + (TiledNoise(x, y, TransitionSide, 16, seed + 1) - 0.5f) * 0.1f;
            // Steepens around 0.5: with no noise, w = 0.5 gives 0.5 and w = 0.25 gives -0.25,
            // clamped to clear; w ≥ 2/3 is fully opaque.
            float a = (w - 0.5f + noise) * 3.0f + 0.5f;
            a = a < 0 ? 0 : (a > 1 ? 1 : a);
            // Keeps the reduced texture's colour and replaces only alpha, rounded by +0.5.
            out[y * TransitionSide + x] = (small[y * TransitionSide + x] & 0x00FFFFFFu) |
                                          (static_cast<uint32_t>(a * 255.0f + 0.5f) << 24);
        }
    return out;
}

std::vector<uint32_t> MakeWater(int side, TColour deep, TColour light, uint32_t seed)
{
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
        {
            // Weights 0.6 and 0.4 keep n in 0..1.
            float n = TiledNoise(x, y, side, 8, seed) * 0.6f + TiledNoise(x, y, side, 16, seed + 1) * 0.4f;
            // Diagonal waves, four cycles per `side`; shifting x or y by side adds a whole number
            // of cycles, so the picture still tiles, and n*6 bends the wave fronts.
            const float ripple = 0.5f + 0.5f * std::sin((static_cast<float>(x + y) / side) * 6.2831853f * 4 + n * 6);
            out[y * side + x] = Pack(Mix(deep, light, n * 0.7f + ripple * 0.3f));
        }
    return out;
}

// Least significant byte first, whatever the host byte order.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int b = 0; b < 4; b++)
        out.push_back(static_cast<unsigned char>(v >> (8 * b)));
}

// Each 0xAARRGGBB pixel lands in the file as bytes B, G, R, A.
void PutPixels(std::vector<unsigned char>& out, const std::vector<uint32_t>& pixels)
{
    for (uint32_t p : pixels)
        PutU32(out, p);
}

struct TThemeRecipe
{
    // File name under Terrain\Themes; the order of kinds is the order of the textures in the file.
    const char* file;
    std::vector<TerrainKind> kinds;
    TColour waterDeep, waterLight;
};

bool WriteTheme(const std::string& path, const TThemeRecipe& recipe, uint32_t seed)
{
    // Layout: texture count, default texture index, bytes per terrain picture (262144); per kind
    // its name, pixels, 16 minimap colours and 14 transitions; then two water pictures, each after
    // its side length.
    std::vector<unsigned char> out;
    PutU32(out, static_cast<uint32_t>(recipe.kinds.size()));
    PutU32(out, 0); // default texture
    PutU32(out, Side * Side * 4);
    for (size_t k = 0; k < recipe.kinds.size(); k++)
    {
        const char* name = KindNames[recipe.kinds[k]];
        const size_t length = std::char_traits<char>::length(name);
        // The name length goes in one byte and the copy includes the terminating zero (length + 1
        // bytes).
        out.push_back(static_cast<unsigned char>(length));
        out.insert(out.end(), name, name + length + 1);
        const std::vector<uint32_t> image = MakeTerrain(recipe.kinds[k], seed + static_cast<uint32_t>(k) * 31);
        PutPixels(out, image);
        // The 4 x 4 minimap sample at [x mod 4][y mod 4]: averages of 64 x 64 squares, toned.
        for (int sx = 0; sx < 4; sx++)
            for (int sy = 0; sy < 4; sy++)
            {
                uint64_t r = 0, g = 0, b = 0;
                for (int y = sy * 64; y < sy * 64 + 64; y++)
                    for (int x = sx * 64; x < sx * 64 + 64; x++)
                    {
                        const uint32_t c = image[y * Side + x];
                        r += (c >> 16) & 0xFF;
                        g += (c >> 8) & 0xFF;
                        b += c & 0xFF;
                    }
                // 4096 = 64 x 64 pixels per square; integer division truncates before the float
                // conversion.
                const TColour average{static_cast<float>(r / 4096), static_cast<float>(g / 4096), static_cast<float>(b / 4096)};
                PutU32(out, Pack(MinimapTone(recipe.kinds[k], average)));
            }
        // Every mask that covers some corners but not all.
        const std::vector<uint32_t> small = Reduce64(image);
        // 14 masks: 1..14, leaving out 0 (nothing covered) and 15 (all covered).
        PutU32(out, 14);
        for (int bits = 1; bits < 15; bits++)
        {
            // Bit i is corner i in MakeTransition's order; bits = 5 gives {1,0,1,0}, two diagonal
            // corners.
            const int mask[4] = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1};
            for (int m : mask)
                out.push_back(static_cast<unsigned char>(m));
            PutPixels(out, MakeTransition(small, mask, seed + static_cast<uint32_t>(bits) * 7));
        }
    }
    // A 128 and a 64 water picture with different seeds.
    PutU32(out, 128);
    PutPixels(out, MakeWater(128, recipe.waterDeep, recipe.waterLight, seed + 500));
    PutU32(out, 64);
    PutPixels(out, MakeWater(64, recipe.waterDeep, recipe.waterLight, seed + 600));
    // Returns the write result; main reports a failure.
    return WriteWholeFile(path.c_str(), out.data(), out.size());
}

// Foam on black, drawn additively over the water: curved crests at phase k.
bool WriteShore(const std::string& path, int k)
{
    CTGA picture;
    // Create failing leaves nothing to draw, so the shore is reported unwritten.
    if (!picture.Create(64, 64))
        return false;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            // The crest centre rises 6 rows per phase (k = 1 at row 34, k = 4 at row 16) and
            // wobbles ±3 along x; k also shifts the wobble.
            const float crest = 40.0f - 6.0f * static_cast<float>(k) + 3.0f * std::sin(static_cast<float>(x) * 0.2f + k);
            const float d = std::fabs(static_cast<float>(y) - crest);
            // Full foam on the crest, falling linearly to none 5 rows away.
            float f = d < 5.0f ? 1.0f - d / 5.0f : 0.0f;
            // Noise scales the foam between 0.6 and 1 of its strength.
            f *= 0.6f + 0.4f * TiledNoise(x, y, 64, 8, 77 + static_cast<uint32_t>(k));
            // Fainter toward the open water.
            f *= static_cast<float>(64 - y) / 64.0f + 0.3f;
            // The row factor on the line above reaches 1.3 at the top, so f can pass 1 and is
            // clamped.
            const uint32_t v = static_cast<uint32_t>((f > 1 ? 1 : f) * 230.0f);
            // Alpha follows the foam: clear water shows through where there is none.
            const uint32_t a = static_cast<uint32_t>((f > 1 ? 1 : f) * 255.0f);
            // Blue is raised by 20 (capped at 235) for a cool tint; zero stays zero so black adds
            // nothing.
            const uint32_t b = v == 0 ? 0 : (v < 215 ? v + 20 : 235);
            picture.SetPixel(x, y, (a << 24) | (v << 16) | (v << 8) | b);
        }
    return picture.Save(path.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for bad usage, 1 for any failure below.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_themes <output folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const std::filesystem::path themes = root / "Terrain" / "Themes", fluid = root / "InGame" / "Fluid";
    std::error_code error;
    // The error_code form reports instead of throwing; the second folder is tried only if the
    // first succeeded, so `error` holds the first failure.
    std::filesystem::create_directories(themes, error);
    if (!error)
        std::filesystem::create_directories(fluid, error);
    if (error)
    {
        std::fprintf(stderr, "gen_themes: cannot create folders under %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    // Seeds per theme are 1000, 1100, 1200 and 1300.
    const TThemeRecipe recipes[4] = {
        {"continental.theme", {GRASS, DIRT, ROCK, SNOW}, {20, 60, 110}, {60, 120, 170}},
        {"winter.theme", {SNOW, ROCK, DIRT, GRASS}, {30, 60, 100}, {110, 150, 190}},
        {"swamp.theme", {MUD, GRASS, DIRT, ROCK}, {30, 50, 30}, {70, 100, 60}},
        {"cave.theme", {ROCK, DIRT, MUD, SNOW}, {10, 20, 40}, {40, 70, 100}},
    };
    for (int t = 0; t < 4; t++)
    {
        const std::string path = (themes / recipes[t].file).string();
        if (!WriteTheme(path, recipes[t], 1000u + static_cast<uint32_t>(t) * 100u))
        {
            std::fprintf(stderr, "gen_themes: cannot write %s\n", path.c_str());
            return 1;
        }
        // Only theme paths are printed; shore paths are not.
        std::printf("%s\n", path.c_str());
    }
    for (int k = 1; k <= 4; k++)
    {
        const std::string path = (fluid / ("shore-" + std::to_string(k) + ".tga")).string();
        if (!WriteShore(path, k))
        {
            std::fprintf(stderr, "gen_themes: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
