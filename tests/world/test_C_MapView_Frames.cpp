// Headless frames of the map view: terrain colours where the blocks project, water over the pool,
// black edge masks under the near edge, and water detail that changes only the pixels near water.
#include "world/C_MapView.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
class AllVisible : public CMapViewServices
{
  public:
    int LocalPlayer() override { return 0; }
    int FogLevel(int, int) override { return 255; }
    bool IsExploredAndVisible(int, int) override { return true; }
    int PlayerColourScheme(int player) override { return player; }
};

constexpr uint32_t Ground = 0xA06030;
constexpr uint32_t Clear = 0x0000FF;

class MapFrames : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { deviceOpen = OpenDrawingDevice(1024, 768); }
    static void TearDownTestSuite()
    {
        if (deviceOpen) CloseDrawingDevice();
    }
    void SetUp() override
    {
        if (!deviceOpen) GTEST_SKIP() << "no display";
        map = std::make_unique<CGameMap>();
        view = std::make_unique<CMapView>(*map);
        saved = MapViewServices;
        MapViewServices = &services;
        savedWater = Config.WaterDetail;
        savedWeather = Config.WeatherDetail;
        map->width = map->height = 64;
        for (int i = 0; i < MapCornerCount; i++)
            map->cornerColour[i] = Ground;
        // A deep pool with shore blocks along its border.
        for (int x = 24; x <= 40; x++)
            for (int y = 24; y <= 40; y++)
                map->CornerHeight[x * MapCornerSize + y] = -40;
        for (int x = 24; x < 40; x++)
            for (int y = 24; y < 40; y++)
            {
                TMapBlock& b = map->Block(x, y);
                b.waterLevel = 13;
                b.shoreDirection = (x == 24 || y == 24 || x == 39 || y == 39) ? 90 : -1;
            }
        for (int x = 0; x < 64; x++)
            for (int y = 0; y < 64; y++)
                map->Block(x, y).groundMix[0] = TGroundMixPass{0, 255};
        map->waterOffset[0] = 0.3f;
        map->waterOffset[1] = 0.8f;
    }
    void TearDown() override
    {
        if (!deviceOpen) return;
        MapViewServices = saved;
        Config.WaterDetail = savedWater;
        Config.WeatherDetail = savedWeather;
    }

    void Pose(float cx, float cy, float yaw)
    {
        map->centreX = cx;
        map->centreY = cy;
        map->yaw = map->targetYaw = yaw;
        map->distance = 500;
        map->viewOffset[2] = map->GetSurfaceHeight(cx, cy) + 500;
    }

    void Frame()
    {
        BeginTestFrame(Clear);
        view->Render();
        EndTestFrame();
    }

    // Screen point of a map point at a height.
    void Project(float x, float y, float h, int* p)
    {
        float v[3];
        map->MapToScreenAtHeight(x, y, h, v);
        p[0] = p[1] = -1;
        ProjectToScreen(v[0], v[1], v[2], p);
    }

    static bool Near(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }

    static inline bool deviceOpen = false;
    std::unique_ptr<CGameMap> map;
    std::unique_ptr<CMapView> view;
    AllVisible services;
    CMapViewServices* saved = nullptr;
    int savedWater = 0, savedWeather = 0;
};

TEST_F(MapFrames, TerrainWaterAndEdgeMask)
{
    Config.WaterDetail = 3;
    auto onScreen = [](const int* p) { return p[0] > 204 && p[0] < 1024 && p[1] >= 0 && p[1] < 768; };
    Pose(32, 44, 0);
    Frame();
    int p[2];
    // Dry ground in its corner colour.
    Project(36.5f, 46.5f, 0, p);
    ASSERT_TRUE(onScreen(p));
    EXPECT_TRUE(Near(ReadFramePixel(p[0], p[1]), Ground, 6)) << std::hex << ReadFramePixel(p[0], p[1]);
    // Water over the pool: grey blended over the ground, neither the clear colour nor the ground.
    Project(32.5f, 36.5f, -4, p);
    ASSERT_TRUE(onScreen(p));
    const uint32_t water = ReadFramePixel(p[0], p[1]);
    EXPECT_FALSE(Near(water, Ground, 6)) << std::hex << water;
    EXPECT_NE(water, Clear);
    EXPECT_GT(water & 0xFF, Ground & 0xFF) << std::hex << water; // the grey lifts the blue channel

    // Under the near edge (y = 64 runs across the bottom at yaw 0) the mask is black.
    Pose(32, 62, 0);
    Frame();
    Project(40.5f, 64.0f, 0, p);
    ASSERT_TRUE(onScreen(p));
    ASSERT_LT(p[1], 740);
    EXPECT_EQ(ReadFramePixel(p[0], p[1] + 20), 0u);
    EXPECT_TRUE(Near(ReadFramePixel(p[0], p[1] - 4), Ground, 6));
}

TEST_F(MapFrames, WaterDetailChangesOnlyPixelsNearWater)
{
    Pose(32, 32, 315);
    Config.WaterDetail = 0;
    Frame();
    std::vector<uint32_t> low(1024 * 768);
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++)
            low[y * 1024 + x] = ReadFramePixel(x, y);
    Config.WaterDetail = 3;
    Frame();
    // Each differing pixel lies within 5 blocks of the pool, judged on the ground plane.
    const float* m = map->viewRotation;
    const float* off = map->viewOffset;
    int differing = 0, far = 0;
    for (int y = 0; y < 768; y += 2)
        for (int x = 0; x < 1024; x += 2)
        {
            if (low[y * 1024 + x] == ReadFramePixel(x, y)) continue;
            differing++;
            const float d[3] = {(x / 512.0f - 1.0f) / 1.4f, (1.0f - y / 384.0f) / 1.6f, 1.0f};
            double num = 0, den = 0;
            for (int i = 0; i < 3; i++)
            {
                num += (off[i]) * m[3 + i];
                den += d[i] * m[3 + i];
            }
            const double t = num / den;
            double px = 0, pz = 0;
            for (int i = 0; i < 3; i++)
            {
                px += (t * d[i] - off[i]) * m[i];
                pz += (t * d[i] - off[i]) * m[6 + i];
            }
            const double mx = px / 32.0 + map->centreX, my = -pz / 32.0 + map->centreY;
            if (mx < 24 - 5 || mx > 40 + 5 || my < 24 - 5 || my > 40 + 5) far++;
        }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(far, 0);
}
TEST_F(MapFrames, MinimapShowsTerrainThroughEmptyUnitPixels)
{
    map->width = map->height = 16;
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++)
            map->Block(x, y).waterLevel = 0;
    map->InitMinimap();
    ASSERT_NE(map->unitMinimap, nullptr);
    std::vector<std::unique_ptr<CUnit>> units;
    for (int x = 8; x < 12; x++)
        for (int y = 2; y < 6; y++)
        {
            units.push_back(std::make_unique<CUnit>(x, y, 2));
            map->Block(x, y).unit = units.back().get();
        }
    map->yaw = map->targetYaw = 0;
    view->UpdateMinimap();
    BeginTestFrame(Clear);
    view->RenderMinimap();
    EndTestFrame();
    // The diamond image of a map point for yaw 0: P0 + x / w (P1 - P0) + y / h (P3 - P0).
    auto pixel = [&](float x, float y) {
        const float sx = 129 + x / 16 * 129 - y / 16 * 129, sy = 60 + x / 16 * 75 + y / 16 * 75;
        return ReadFramePixel(static_cast<int>(sx), static_cast<int>(sy));
    };
    EXPECT_TRUE(Near(pixel(10, 4), 0x00FF00, 10)) << std::hex << pixel(10, 4);
    // Elsewhere the terrain shows: the no-theme grey of texture 0 at full light.
    EXPECT_TRUE(Near(pixel(4, 10), 0x606060, 10)) << std::hex << pixel(4, 10);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++)
            map->Block(x, y).unit = nullptr;
    map->FreeMinimap();
}
TEST_F(MapFrames, HoverBoxAndDebugPage)
{
    CUnit unit(3, 3, 1);
    view->input.cursorX = 300;
    view->input.cursorY = 200;
    BeginTestFrame(Clear);
    view->RenderHoovered(&unit, nullptr);
    view->RenderDebugInfo();
    view->RenderHoovered(nullptr, nullptr);
    EndTestFrame();
    // The translucent black box over the clear colour, from the cursor + (30, 30).
    EXPECT_TRUE(Near(ReadFramePixel(335, 235), 0x00009F, 6)) << std::hex << ReadFramePixel(335, 235);
    EXPECT_EQ(ReadFramePixel(325, 225), Clear);
}

TEST_F(MapFrames, TerrainPassesWithTransitions)
{
    TTestTheme theme;
    TTestThemeTexture grass, dirt;
    grass.name = "grass";
    grass.imagePixel = 0xFF3366CC;
    dirt.name = "dirt";
    dirt.imagePixel = 0xFFCC8844;
    dirt.masks = {{1, 0, 0, 1}};
    dirt.transitionPixel = 0x80FFFFFF;
    theme.textures = {grass, dirt};
    theme.water1 = {0xFF204060};
    theme.water2 = {0xFF000000};
    const std::string folder = MakeTestDataFolder("mapview");
    WriteTestTheme(folder, "continental.theme", BuildTestTheme(theme));
    ASSERT_TRUE(map->ReadThemeFile("Terrain\\Themes\\continental.theme"));
    for (int i = 0; i < MapCornerCount; i++)
    {
        map->CornerHeight[i] = 0;
        map->cornerColour[i] = 0xFFFFFF;
    }
    // Dirt on corner columns up to 30, grass beyond: blocks of column 30 get a transition.
    for (int x = 0; x <= 64; x++)
        for (int y = 0; y <= 64; y++)
            map->CornerTexture[x * MapCornerSize + y] = x <= 30 ? 1 : 0;
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++)
        {
            map->Block(x, y).waterLevel = 0;
            map->UpdateGroundMix(x, y);
        }
    ASSERT_EQ(map->Block(30, 30).groundMix[0].texture, 0);
    ASSERT_EQ(map->Block(30, 30).groundMix[1].texture, 1);
    ASSERT_EQ(map->Block(30, 30).groundMix[1].transition, 0);
    Pose(30.5f, 30.5f, 0);
    Frame();
    int p[2];
    Project(28.5f, 30.5f, 0, p);
    EXPECT_TRUE(Near(ReadFramePixel(p[0], p[1]), 0xCC8844, 10)) << std::hex << ReadFramePixel(p[0], p[1]);
    Project(33.5f, 30.5f, 0, p);
    EXPECT_TRUE(Near(ReadFramePixel(p[0], p[1]), 0x3366CC, 10)) << std::hex << ReadFramePixel(p[0], p[1]);
    // The transition block: dirt at the transition alpha (8 / 15) over grass.
    Project(30.5f, 30.5f, 0, p);
    const uint32_t mixed = ReadFramePixel(p[0], p[1]);
    EXPECT_TRUE(Near(mixed, 0x847883, 10)) << std::hex << mixed;
    // The next whole pass draws opaque again (stage 1 and blending off).
    Project(31.5f, 31.5f, 0, p);
    EXPECT_TRUE(Near(ReadFramePixel(p[0], p[1]), 0x3366CC, 10)) << std::hex << ReadFramePixel(p[0], p[1]);
    map->FreeTerrainTextures();
}
} // namespace
