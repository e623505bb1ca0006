// Units on a kit map, drawn from the models the game loader fills: each shows where it stands, is
// picked under the pointer and met by a box around it, and nothing shows once the models are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

namespace
{
// The real services; the picks handed to the selection are kept.
class PickServices : public CMapViewServices
{
  public:
    void UpdateHoverAction(CUnit* own, CUnit* other, CBuilding*, CBuilding*, CBuilding*, int, int, int) override
    {
        ownUnit = own;
        otherUnit = other;
    }
    CUnit* ownUnit = nullptr;
    CUnit* otherUnit = nullptr;
};

std::vector<uint32_t> Frame(int cursorX, int cursorY)
{
    TheMapView.input.cursorX = cursorX;
    TheMapView.input.cursorY = cursorY;
    BeginTestFrame(0);
    TheMap.Render();
    EndTestFrame();
    std::vector<uint32_t> frame;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) frame.push_back(ReadFramePixel(x, y));
    return frame;
}

// Pixels that differ within a square of half-side r around (cx, cy).
int CountChanges(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int cx, int cy, int r)
{
    int n = 0;
    for (int y = std::max(0, cy - r); y <= std::min(767, cy + r); y++)
        for (int x = std::max(0, cx - r); x <= std::min(1023, cx + r); x++) n += a[y * 1024 + x] != b[y * 1024 + x];
    return n;
}
} // namespace

TEST(UnitFramesOnKit, UnitsDrawnPickedAndBoxed)
{
    const std::string kit = std::string(VORNK_BINARY_DIR) + "/app/vornk.med";
    if (!std::filesystem::exists(kit)) GTEST_SKIP() << "the kit is not built";
    if (!OpenDrawingDevice(1024, 768)) GTEST_SKIP() << "no display";
    MountDataFile(kit.c_str(), 1);
    Objects3D = new C3DObject[ModelSlotCount];
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    CtrlGame.ResourcesLoaded = false;
    CtrlGame.LoadGameResources();
    PickServices services;
    CMapViewServices* savedServices = MapViewServices;
    MapViewServices = &services;
    const uint8_t savedShadow = Config.UnitShadow;
    Config.UnitShadow = 1;

    SeedRandom(9);
    LoadMapFile(TheMap, "Maps\\Mire.world", false);
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    ASSERT_GT(local.unitCount, 0);
    CUnit* unit = local.unitList[0];
    for (int i = 0; i < local.unitCount; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER) unit = local.unitList[i];
    ASSERT_EQ(unit->GetUnitCast(), UNIT_WORKER);
    ASSERT_TRUE(unit->placed);
    ASSERT_NE(unit->Get3DObject(), nullptr);
    ASSERT_GT(unit->Get3DObject()->faceCount, 0) << "model slot " << unit->model;
    // The start explored and watched, as the units' own sight will do once placed by their classes.
    CRangeTable explore, sight;
    explore.BuildWithFalloff(0, 14);
    sight.Build(0, 9, false, nullptr);
    local.ExploreArea(unit->blockX, unit->blockY, &explore);
    local.AddUnitSight(unit->blockX, unit->blockY, &sight, 1);
    local.RefreshFogColours(unit->blockX, unit->blockY, &explore, true);
    TheMap.centreX = unit->centre[0];
    TheMap.centreY = unit->centre[1];
    TheMap.yaw = TheMap.targetYaw = 90;
    TheMap.distance = 300;
    TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(unit->centre[0], unit->centre[1]) + 300;

    const std::vector<uint32_t> drawn = Frame(0, 0);
    int at[2] = {0, 0};
    ProjectToScreen(unit->drawnPosition[0], unit->drawnPosition[1], unit->drawnPosition[2], at);
    ASSERT_TRUE(at[0] > 40 && at[0] < 984 && at[1] > 40 && at[1] < 728) << at[0] << "," << at[1];

    // Picking: a point on the model, then the pointer there in the next frame.
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    unit->Get3DObject()->GetScreenRect(unit->drawnPosition[0], unit->drawnPosition[1], unit->drawnPosition[2], 0,
                                       lo, hi);
    const int mx = (lo[0] + hi[0]) / 2, my = (lo[1] + hi[1]) / 2;
    EXPECT_GT(unit->HitTestScreen(mx, my), 0.0f);
    EXPECT_EQ(unit->HitTestScreen(hi[0] + 1, my), -1.0f);
    EXPECT_TRUE(unit->IntersectsScreenRect(hi[0], hi[1], hi[0] + 50, hi[1] + 50));
    EXPECT_FALSE(unit->IntersectsScreenRect(hi[0] + 1, lo[1], hi[0] + 50, hi[1]));
    Frame(mx, my);
    EXPECT_NE(services.ownUnit, nullptr);
    EXPECT_EQ(services.otherUnit, nullptr);

    // Without models and marker textures the units leave the frame; the change is where they stood.
    C3DObject* models = Objects3D;
    CTexture* markers = MarkerTextures;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    const std::vector<uint32_t> bare = Frame(0, 0);
    Objects3D = models;
    MarkerTextures = markers;
    EXPECT_GT(CountChanges(drawn, bare, mx, my, (hi[0] - lo[0]) / 2 + (hi[1] - lo[1]) / 2), 20);
    // A placed unit that dies is neither picked nor boxed.
    const float energy = unit->energy;
    unit->energy = 0.0f;
    EXPECT_EQ(unit->HitTestScreen(mx, my), -1.0f);
    EXPECT_FALSE(unit->IntersectsScreenRect(lo[0], lo[1], hi[0], hi[1]));
    unit->energy = energy;

    Config.UnitShadow = savedShadow;
    MapViewServices = savedServices;
    TheMap.Free();
    delete[] Objects3D;
    delete[] MarkerTextures;
    delete[] Images2D;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    Images2D = nullptr;
    CtrlGame.ResourcesLoaded = false;
    ShutdownFileSystem();
    CloseDrawingDevice();
}
