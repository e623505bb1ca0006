// The kit's grounds on the minimap against the players' dots: each climate's ground samples at full
// light, packed as the minimap packs them, lie far from every player colour (CIE76 colour distance).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/C_File.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "tests/support/TestFiles.h"

namespace
{
// Colour distance at which a one-pixel dot still reads against its ground.
constexpr double MinimumDistance = 25.0;

struct TLab
{
    double l, a, b;
};

TLab Lab(double r, double g, double b)
{
    auto linear = [](double v)
    {
        v /= 255.0;
        return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
    };
    const double lr = linear(r), lg = linear(g), lb = linear(b);
    const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
    const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
    const double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Distance(const TLab& p, const TLab& q)
{
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// A terrain texel (5-6-5) and a unit texel (1-5-5-5) back to 8-bit channels.
TLab Terrain(uint16_t t)
{
    return Lab((t >> 11) * 255.0 / 31.0, ((t >> 5) & 63) * 255.0 / 63.0, (t & 31) * 255.0 / 31.0);
}
TLab Dot(uint16_t t)
{
    return Lab(((t >> 10) & 31) * 255.0 / 31.0, ((t >> 5) & 31) * 255.0 / 31.0, (t & 31) * 255.0 / 31.0);
}
} // namespace

TEST(KitMinimapColours, PlayerDotsStandOutOnEveryClimatesGround)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(kit)) GTEST_SKIP() << "the kit is not built";
    MountDataFile(kit.c_str(), 1);
    for (int theme = 0; theme < 4; theme++)
    {
        ASSERT_TRUE(TheMap.ReadThemeFile(CGameMap::ThemeFileName(theme))) << theme;
        for (int t = 0; t < TheMap.textureCount; t++)
        {
            const TTerrainTexture& texture = TheMap.terrainTextures[t];
            for (int c = 0; c < 16; c++)
            {
                const uint32_t sample = texture.samples[3][c] & 0xFFFFFF;
                const TLab ground = Terrain(PackMinimapTexel(sample, 16));
                for (int p = 0; p < 8; p++)
                    EXPECT_GE(Distance(ground, Dot(PackMinimapTexel(PlayerColorTable[p], 15))),
                              MinimumDistance)
                        << CGameMap::ThemeFileName(theme) << " " << texture.name.c_str() << " sample " << c
                        << " 0x" << std::hex << sample << " player " << std::dec << p;
            }
        }
        TheMap.FreeTerrainTextures();
    }
    MountDataFile("", 0);
}
