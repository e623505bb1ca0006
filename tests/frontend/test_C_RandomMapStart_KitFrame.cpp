// A random game on the built kit with "Reveal the map": far from the start, the ground is drawn
// lit as the trees on it are, not black under them.
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomGameSettings.h"
#include "tests/support/KitGameTest.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace test_C_RandomMapStart_KitFrame
{
// Nearly black pixels in the middle of the frame's lower half: the ground under a camera looking
// down, clear of the edges of the blocks drawn.
int DarkPixels(const std::vector<uint32_t>& frame, int* counted)
{
    int dark = 0;
    *counted = 0;
    for (int y = 384; y < 768; y++)
        for (int x = 256; x < 768; x++)
        {
            const uint32_t p = frame[static_cast<size_t>(y) * 1024 + x];
            dark += ((p >> 16) & 0xFF) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16 ? 1 : 0;
            ++*counted;
        }
    return dark;
}

class RandomStartKitFrame : public KitGameTest
{
};
} // namespace test_C_RandomMapStart_KitFrame
using namespace test_C_RandomMapStart_KitFrame;

TEST_F(RandomStartKitFrame, RevealedMapIsShadedAsSeen)
{
    TRandomGameSettings settings;
    settings.mapSize = 0;
    settings.landType = 1;
    settings.players = 0;
    settings.mapReveal = 1;
    Config.FogOfWar = 1; // as the player's configuration has it
    ASSERT_TRUE(StartRandomGame(settings, 31));
    ASSERT_EQ(TheMap.width, 64);
    EXPECT_EQ(Config.FogOfWar, 0);

    // Every corner is coloured as its shade fully seen.
    int unlit = 0;
    for (int x = 0; x <= TheMap.width; x++)
        for (int y = 0; y <= TheMap.height; y++)
        {
            const int i = x * MapCornerSize + y;
            unlit += TheMap.cornerColour[i] != GlobalFunc::ScaleColor(TheMap.CornerShade[i], 255) ? 1 : 0;
        }
    EXPECT_EQ(unlit, 0);

    // Inland, the point farthest from the local start, drawn: ground, not black.
    const TPlayerDefaults& start = TheMap.playerDefaults[LocalPlayerIndex];
    int fx = 0, fy = 0, farthest = -1;
    for (int x : {20, 32, 44})
        for (int y : {20, 32, 44})
        {
            const int d = std::abs(x - start.startViewX) + std::abs(y - start.startViewY);
            if (d > farthest)
            {
                farthest = d;
                fx = x;
                fy = y;
            }
        }
    PoseCamera(static_cast<float>(fx), static_cast<float>(fy));
    int counted = 0;
    const int dark = DarkPixels(DrawMapFrame(), &counted);
    EXPECT_LT(dark, counted / 20) << "at " << fx << "," << fy;

    Config.FogOfWar = 0;
}
