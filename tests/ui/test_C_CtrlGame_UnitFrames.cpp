// Units on a kit map, drawn from the models the game loader fills: each shows where it stands, is
// picked under the pointer and met by a box around it, and nothing shows once the models are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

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
    if (!OpenKitGame("unitframes")) GTEST_SKIP() << "the kit is not built or no display";
    PickServices services;
    CMapViewServices* savedServices = MapViewServices;
    MapViewServices = &services;
    Config.UnitShadow = 1;

    ASSERT_TRUE(LoadKitMap("Mire.world", 9));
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
    ExploreAround(unit->blockX, unit->blockY);
    PoseCamera(unit->centre[0], unit->centre[1]);

    const std::vector<uint32_t> drawn = DrawMapFrame(0, 0);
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
    DrawMapFrame(mx, my);
    EXPECT_NE(services.ownUnit, nullptr);
    EXPECT_EQ(services.otherUnit, nullptr);

    // Without models and marker textures the units leave the frame; the change is where they stood.
    C3DObject* models = Objects3D;
    CTexture* markers = MarkerTextures;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    const std::vector<uint32_t> bare = DrawMapFrame(0, 0);
    Objects3D = models;
    MarkerTextures = markers;
    EXPECT_GT(CountChanges(drawn, bare, mx, my, (hi[0] - lo[0]) / 2 + (hi[1] - lo[1]) / 2), 20);
    // A placed unit that dies is neither picked nor boxed.
    const float energy = unit->energy;
    unit->energy = 0.0f;
    EXPECT_EQ(unit->HitTestScreen(mx, my), -1.0f);
    EXPECT_FALSE(unit->IntersectsScreenRect(lo[0], lo[1], hi[0], hi[1]));
    unit->energy = energy;

    MapViewServices = savedServices;
    CloseKitGame();
}
