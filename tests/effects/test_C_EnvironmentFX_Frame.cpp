// The cave climate's black fog drawn on a kit map: far ground, at the top of the frame, is darker
// than near ground at the bottom, and the frame is not one flat colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <set>
#include <string>

#include "effects/C_EnvironmentFX.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"

namespace
{
// Mean brightness (sum of the three channels) of a band of rows.
double BandBrightness(int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < 1024; x += 4)
        {
            const uint32_t p = ReadFramePixel(x, y);
            sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        }
    return sum / ((y1 - y0) * 256.0);
}
} // namespace

TEST(CaveFrameOnKit, FogDarkensTowardTheTop)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(kit)) GTEST_SKIP() << "the kit is not built";
    if (!OpenDrawingDevice(1024, 768)) GTEST_SKIP() << "no display";
    MountDataFile(kit.c_str(), 1);
    const uint8_t savedFog = Config.FogOfWar;
    Config.FogOfWar = 0;
    SeedRandom(3);
    LoadMapFile(TheMap, "Maps\\Deep Caves.world", false);
    ASSERT_GT(TheMap.width, 0);
    ASSERT_EQ(TheMap.theme, MAPTHEME_CAVE);
    ASSERT_GE(LocalPlayerIndex, 0);
    Players[LocalPlayerIndex].ExploreRectangle(0, 0, TheMap.width, TheMap.height, 255);
    TheMap.UpdateShading(0, 0, -1, -1);
    // A low, tilted view over the middle: the ground runs from near (bottom) to far (top).
    TheMap.centreX = TheMap.width / 2.0f;
    TheMap.centreY = TheMap.height / 2.0f;
    TheMap.yaw = TheMap.targetYaw = 0;
    TheMap.distance = 800;
    TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(TheMap.centreX, TheMap.centreY) + TheMap.distance;

    // Without fog first, then with the cave's.
    EnvironmentFX.InitEnvironment(true);
    BeginTestFrame(0);
    TheMap.Render();
    EndTestFrame();
    const double clearTop = BandBrightness(0, 192), clearBottom = BandBrightness(576, 768);
    BeginTestFrame(0);
    EnvironmentFX.UpdateCaveSounds();
    // The device takes start and end as they are: its units are the vertices' own.
    uint32_t start = 0, end = 0;
    D3DDevice->GetRenderState(plat::D3DRS_FOGSTART, &start);
    D3DDevice->GetRenderState(plat::D3DRS_FOGEND, &end);
    float startValue, endValue;
    std::memcpy(&startValue, &start, 4);
    std::memcpy(&endValue, &end, 4);
    EXPECT_EQ(startValue, 1.0f);
    EXPECT_EQ(endValue, 40.0f);
    TheMap.Render();
    EndTestFrame();

    std::set<uint32_t> colours;
    for (int y = 0; y < 768; y += 8)
        for (int x = 0; x < 1024; x += 8) colours.insert(ReadFramePixel(x, y) & 0xFFFFFF);
    EXPECT_GT(colours.size(), 8u) << "one flat colour";
    const double top = BandBrightness(0, 192), bottom = BandBrightness(576, 768);
    // Far ground loses more of its light than near ground.
    EXPECT_LT(top / clearTop, bottom / clearBottom) << top << "/" << clearTop << " " << bottom << "/" << clearBottom;
    EXPECT_LT(top, clearTop * 0.8);

    EnvironmentFX.InitEnvironment(true);
    Config.FogOfWar = savedFog;
    TheMap.Free();
    ShutdownFileSystem();
    CloseDrawingDevice();
}
