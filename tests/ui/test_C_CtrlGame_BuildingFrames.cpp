// The players' buildings on kit maps, drawn from the models the game loader fills: each start house
// shows where it stands (with its snow cover on the winter map), is picked under the pointer and met
// by a box around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "buildings/C_Building.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

namespace
{
// The real services; buildings can be left out, and the picks handed to the selection are kept.
class BuildingServices : public CMapViewServices
{
  public:
    void RenderBuilding(CBuilding* building, float light, bool shadow) override
    {
        if (!hideBuildings) CMapViewServices::RenderBuilding(building, light, shadow);
    }
    void UpdateHoverAction(CUnit* ownUnit, CUnit* otherUnit, CBuilding* own, CBuilding* other, CBuilding* resource,
                           int command, int bx, int by) override
    {
        ownBuilding = own;
        otherBuilding = other;
        CMapViewServices::UpdateHoverAction(ownUnit, otherUnit, own, other, resource, command, bx, by);
    }
    bool hideBuildings = false;
    CBuilding* ownBuilding = nullptr;
    CBuilding* otherBuilding = nullptr;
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

// Pixels inside the rectangle that differ.
int CountChanges(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const int* lo, const int* hi)
{
    int changed = 0;
    for (int y = std::max(0, lo[1]); y <= std::min(767, hi[1]); y++)
        for (int x = std::max(0, lo[0]); x <= std::min(1023, hi[0]); x++) changed += a[y * 1024 + x] != b[y * 1024 + x];
    return changed;
}

class BuildingFramesOnKit : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        const std::string kit = std::string(VORNK_BINARY_DIR) + "/app/vornk.med";
        if (!std::filesystem::exists(kit) || !OpenDrawingDevice(1024, 768)) return;
        ready = true;
        MountDataFile(kit.c_str(), 1);
        Objects3D = new C3DObject[ModelSlotCount];
        MarkerTextures = new CTexture[MarkerTextureCount];
        Images2D = new C2DImage[InterfaceImageCount];
        CtrlGame.ResourcesLoaded = false;
        CtrlGame.LoadGameResources();
    }
    static void TearDownTestSuite()
    {
        if (!ready) return;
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
        ready = false;
    }
    void SetUp() override
    {
        if (!ready) GTEST_SKIP() << "the kit is not built or no display";
        saved = MapViewServices;
        MapViewServices = &services;
    }
    void TearDown() override
    {
        if (ready) MapViewServices = saved;
    }

    // Loads the map and looks at the local player's start house from above its centre.
    CBuilding* LookAtStartHouse(const char* map)
    {
        SeedRandom(9);
        LoadMapFile(TheMap, map, false);
        if (LocalPlayerIndex < 0) return nullptr;
        CPlayer& local = Players[LocalPlayerIndex];
        CBuilding* house = nullptr;
        for (int i = 0; i < local.buildingCount; i++)
            if (local.buildingList[i]->GetBuildingCast() == BC_HOUSE) house = local.buildingList[i];
        if (!house) return nullptr;
        const float cx = static_cast<float>(house->x) + 1.5f, cy = static_cast<float>(house->y) + 1.0f;
        CRangeTable explore, sight;
        explore.BuildWithFalloff(0, 14);
        sight.Build(0, 9, false, nullptr);
        local.ExploreArea(house->x, house->y, &explore);
        local.AddUnitSight(house->x, house->y, &sight, 1);
        local.RefreshFogColours(house->x, house->y, &explore, true);
        TheMap.centreX = cx;
        TheMap.centreY = cy;
        TheMap.yaw = TheMap.targetYaw = 90;
        TheMap.distance = 300;
        TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(cx, cy) + 300;
        return house;
    }

    static bool ready;
    BuildingServices services;
    CMapViewServices* saved = nullptr;
};
bool BuildingFramesOnKit::ready = false;
} // namespace

TEST_F(BuildingFramesOnKit, StartHouseDrawnPickedAndBoxed)
{
    CBuilding* house = LookAtStartHouse("Maps\\Mire.world");
    ASSERT_NE(house, nullptr);
    ASSERT_TRUE(house->IsComplete());
    ASSERT_NE(house->Get3DObject(), nullptr);
    ASSERT_GT(house->Get3DObject()->faceCount, 0) << "model slot " << house->model;

    const std::vector<uint32_t> drawn = Frame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    house->Get3DObject()->GetScreenRect(house->position[0], house->position[1], house->position[2], 0, lo, hi);
    ASSERT_TRUE(lo[0] > 0 && hi[0] < 1024 && lo[1] > 0 && hi[1] < 768)
        << lo[0] << "," << lo[1] << " " << hi[0] << "," << hi[1];
    ASSERT_GT(hi[0] - lo[0], 20);

    // Left out, the house leaves a large part of its screen box changed.
    services.hideBuildings = true;
    const std::vector<uint32_t> bare = Frame(0, 0);
    services.hideBuildings = false;
    EXPECT_GT(CountChanges(drawn, bare, lo, hi), (hi[0] - lo[0]) * (hi[1] - lo[1]) / 4);
    // Away from the winter no snow cover is drawn.
    const int faces = Objects3D[134].faceCount;
    Objects3D[134].faceCount = 0;
    EXPECT_EQ(CountChanges(drawn, Frame(0, 0), lo, hi), 0);
    Objects3D[134].faceCount = faces;

    // Picked under the pointer as the local player's building; met by a rectangle around it.
    const int mx = (lo[0] + hi[0]) / 2, my = (lo[1] + hi[1]) / 2;
    EXPECT_GT(house->HitTestScreen(mx, my), 0.0f);
    EXPECT_EQ(house->HitTestScreen(hi[0] + 2, hi[1] + 2), -1.0f);
    EXPECT_TRUE(house->IntersectsScreenRect(hi[0] - 2, hi[1] - 2, hi[0] + 40, hi[1] + 40));
    EXPECT_FALSE(house->IntersectsScreenRect(hi[0] + 2, lo[1], hi[0] + 40, hi[1]));
    Frame(mx, my);
    EXPECT_EQ(services.ownBuilding, house);
    EXPECT_EQ(services.otherBuilding, nullptr);

    // A click there selects it; the panel shows its details and its (empty) command set.
    Selection.Clear();
    Selection.OnLeftClick(false);
    EXPECT_EQ(Selection.building, house);
    CGamePanel panel;
    Selection.panel = &panel;
    BeginTestFrame(0);
    Selection.RenderPanelPortraits();
    house->SetupCommandPanel();
    EndTestFrame();
    EXPECT_NE(ReadFramePixel(25, 260) & 0xFFFFFF, 0u) << "the house icon";
    Selection.panel = nullptr;
    Selection.Clear();
}

TEST_F(BuildingFramesOnKit, WinterMapCoversTheStartHouseWithSnow)
{
    CBuilding* house = LookAtStartHouse("Maps\\Frost Pass.world");
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(TheMap.theme, 1);
    ASSERT_GT(Objects3D[134].faceCount, 0);
    const std::vector<uint32_t> drawn = Frame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    house->Get3DObject()->GetScreenRect(house->position[0], house->position[1], house->position[2], 0, lo, hi);
    // Without its cover mesh the roof shows through: the cover lies over a good part of the house.
    const int faces = Objects3D[134].faceCount;
    Objects3D[134].faceCount = 0;
    const std::vector<uint32_t> bare = Frame(0, 0);
    Objects3D[134].faceCount = faces;
    EXPECT_GT(CountChanges(drawn, bare, lo, hi), (hi[0] - lo[0]) * (hi[1] - lo[1]) / 6);
}
