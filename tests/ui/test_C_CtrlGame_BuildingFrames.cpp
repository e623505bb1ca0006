// The players' buildings on kit maps, drawn from the models the game loader fills: a house raised
// beside the start keep shows where it stands (with its snow cover on the winter map), is picked
// under the pointer and met by a box around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

namespace test_C_CtrlGame_BuildingFrames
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
    static void SetUpTestSuite() { ready = OpenKitGame("buildingframes"); }
    static void TearDownTestSuite()
    {
        if (ready) CloseKitGame();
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

    // Loads the map, raises a finished house on free ground beside the local player's start keep and
    // looks at it from above its centre.
    CBuilding* LookAtNewHouse(const char* map)
    {
        if (!LoadKitMap(map, 9) || LocalPlayerIndex < 0) return nullptr;
        CPlayer& local = Players[LocalPlayerIndex];
        CBuilding* keep = nullptr;
        for (int i = 0; i < local.buildingCount; i++)
            if (local.buildingList[i]->GetBuildingCast() == BC_KEEP) keep = local.buildingList[i];
        if (!keep) return nullptr;
        int x = 0, y = 0;
        if (!FindFreeArea(keep->x - 6, keep->y, 3, 2, 8, &x, &y)) return nullptr;
        CBuilding* house = local.AddBuilding(BC_HOUSE, x, y);
        if (!house) return nullptr;
        house->AddBuildProgress(0.0f, true);
        ExploreAround(house->x, house->y);
        PoseCamera(static_cast<float>(house->x) + 1.5f, static_cast<float>(house->y) + 1.0f);
        return house;
    }

    static bool ready;
    BuildingServices services;
    CMapViewServices* saved = nullptr;
};
bool BuildingFramesOnKit::ready = false;
} // namespace test_C_CtrlGame_BuildingFrames
using namespace test_C_CtrlGame_BuildingFrames;

TEST_F(BuildingFramesOnKit, HouseDrawnPickedAndBoxed)
{
    CBuilding* house = LookAtNewHouse("Mire.world");
    ASSERT_NE(house, nullptr);
    ASSERT_TRUE(house->IsComplete());
    ASSERT_NE(house->Get3DObject(), nullptr);
    ASSERT_GT(house->Get3DObject()->faceCount, 0) << "model slot " << house->model;

    const std::vector<uint32_t> drawn = DrawMapFrame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    house->Get3DObject()->GetScreenRect(house->position[0], house->position[1], house->position[2], 0, lo, hi);
    ASSERT_TRUE(lo[0] > 0 && hi[0] < 1024 && lo[1] > 0 && hi[1] < 768)
        << lo[0] << "," << lo[1] << " " << hi[0] << "," << hi[1];
    ASSERT_GT(hi[0] - lo[0], 20);

    // Left out, the house leaves a large part of its screen box changed.
    services.hideBuildings = true;
    const std::vector<uint32_t> bare = DrawMapFrame(0, 0);
    services.hideBuildings = false;
    EXPECT_GT(CountChanges(drawn, bare, lo, hi), (hi[0] - lo[0]) * (hi[1] - lo[1]) / 4);
    // Away from the winter no snow cover is drawn.
    const int faces = Objects3D[134].faceCount;
    Objects3D[134].faceCount = 0;
    EXPECT_EQ(CountChanges(drawn, DrawMapFrame(0, 0), lo, hi), 0);
    Objects3D[134].faceCount = faces;

    // Picked under the pointer as the local player's building; met by a rectangle around it.
    const int mx = (lo[0] + hi[0]) / 2, my = (lo[1] + hi[1]) / 2;
    EXPECT_GT(house->HitTestScreen(mx, my), 0.0f);
    EXPECT_EQ(house->HitTestScreen(hi[0] + 2, hi[1] + 2), -1.0f);
    EXPECT_TRUE(house->IntersectsScreenRect(hi[0] - 2, hi[1] - 2, hi[0] + 40, hi[1] + 40));
    EXPECT_FALSE(house->IntersectsScreenRect(hi[0] + 2, lo[1], hi[0] + 40, hi[1]));
    DrawMapFrame(mx, my);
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

TEST_F(BuildingFramesOnKit, WinterMapCoversTheHouseWithSnow)
{
    CBuilding* house = LookAtNewHouse("Frost Pass.world");
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(TheMap.theme, 1);
    ASSERT_GT(Objects3D[134].faceCount, 0);
    const std::vector<uint32_t> drawn = DrawMapFrame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    house->Get3DObject()->GetScreenRect(house->position[0], house->position[1], house->position[2], 0, lo, hi);
    // Without its cover mesh the roof shows through: the cover lies over a good part of the house.
    const int faces = Objects3D[134].faceCount;
    Objects3D[134].faceCount = 0;
    const std::vector<uint32_t> bare = DrawMapFrame(0, 0);
    Objects3D[134].faceCount = faces;
    EXPECT_GT(CountChanges(drawn, bare, lo, hi), (hi[0] - lo[0]) * (hi[1] - lo[1]) / 6);
}
