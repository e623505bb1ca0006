// Rain and snow in the game frame: a rainy map draws drops and a winter map flakes over the blocks in
// view, the same frame without weather shows none, and the command panel stays clear of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

namespace
{
// The real weather drawing, counted.
class WeatherCount : public CMapViewServices
{
  public:
    void RenderRainBlock(int x, int y, int variation, int value) override
    {
        rain++;
        CMapViewServices::RenderRainBlock(x, y, variation, value);
    }
    void RenderSnowBlock(int x, int y, int variation, int value) override
    {
        snow++;
        CMapViewServices::RenderSnowBlock(x, y, variation, value);
    }
    int rain = 0;
    int snow = 0;
};

std::vector<uint32_t> GameFrame()
{
    BeginTestFrame(0);
    CtrlGame.RenderGame();
    EndTestFrame();
    std::vector<uint32_t> frame;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) frame.push_back(ReadFramePixel(x, y));
    return frame;
}

// The weather block nearest the middle of the map.
bool WeatherNearTheMiddle(int* bx, int* by)
{
    long best = LONG_MAX;
    for (int x = 0; x < TheMap.width; x++)
        for (int y = 0; y < TheMap.height; y++)
        {
            if (TheMap.WeatherMap[x * MapMaxSize + y] == 0) continue;
            const long dx = x - TheMap.width / 2, dy = y - TheMap.height / 2, d = dx * dx + dy * dy;
            if (d < best)
            {
                best = d;
                *bx = x;
                *by = y;
            }
        }
    return best != LONG_MAX;
}
} // namespace

TEST(WeatherFramesOnKit, RainAndSnowByClimate)
{
    if (!OpenKitGame("weatherframes")) GTEST_SKIP() << "the kit is not built or no display";
    Particles.LoadResources();
    CtrlGame.gamePanel.Init();
    WeatherCount services;
    CMapViewServices* savedServices = MapViewServices;
    MapViewServices = &services;
    Config.WeatherDetail = 2;

    const struct
    {
        const char* map;
        uint32_t kind; // 1 rain, 2 snow
    } cases[] = {{"Mire.world", 1}, {"Frost Pass.world", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(LoadKitMap(c.map, 5));
        ASSERT_EQ(TheMap.weatherKind, c.kind);
        ASSERT_GE(LocalPlayerIndex, 0);
        Players[LocalPlayerIndex].ExploreRectangle(0, 0, TheMap.width, TheMap.height, 255);
        TheMap.UpdateShading(0, 0, -1, -1);
        int bx = 0, by = 0;
        ASSERT_TRUE(WeatherNearTheMiddle(&bx, &by));
        PoseCamera(bx + 0.5f, by + 0.5f, 45, 400);

        services.rain = services.snow = 0;
        const std::vector<uint32_t> wet = GameFrame();
        EXPECT_EQ(services.rain > 0, c.kind == 1);
        EXPECT_EQ(services.snow > 0, c.kind == 2);
        TheMap.weatherKind = 0;
        services.rain = services.snow = 0;
        const std::vector<uint32_t> dry = GameFrame();
        EXPECT_EQ(services.rain + services.snow, 0);

        // Drops or flakes over the map; the panel's strip on the left is untouched.
        int mapChanges = 0, panelChanges = 0;
        for (int y = 0; y < 768; y++)
            for (int x = 0; x < 1024; x++)
                if (wet[y * 1024 + x] != dry[y * 1024 + x]) (x < 204 ? panelChanges : mapChanges)++;
        EXPECT_GT(mapChanges, 100);
        EXPECT_EQ(panelChanges, 0);
    }

    MapViewServices = savedServices;
    CtrlGame.gamePanel.Shutdown();
    CloseKitGame();
}
