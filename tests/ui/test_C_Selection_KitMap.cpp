// On a kit map drawn headless: a click on one of the local player's soldiers selects it, a right click
// on the ground orders it there, and it walks toward the block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

namespace
{
void Frame(int cursorX, int cursorY)
{
    TheMapView.input.cursorX = cursorX;
    TheMapView.input.cursorY = cursorY;
    TheMapView.input.command = Selection.pendingCommand;
    BeginTestFrame(0);
    TheMap.Render();
    EndTestFrame();
}
} // namespace

TEST(SelectionOnKit, ClickSelectsAndRightClickMoves)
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
    const uint8_t savedFog = Config.FogOfWar;
    Config.FogOfWar = 0;
    plat::SetTestClock(100000);

    SeedRandom(9);
    LoadMapFile(TheMap, "Maps\\Mire.world", false);
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    // The kit maps start with workers; a warrior joins them beside the first one.
    CUnit* worker = nullptr;
    for (int i = 0; i < local.unitCount && !worker; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed) worker = local.unitList[i];
    ASSERT_NE(worker, nullptr);
    CUnit* unit = nullptr;
    for (int d = 1; d < 6 && !unit; d++)
    {
        const int x = worker->blockX + d, y = worker->blockY;
        const TMapBlock& b = TheMap.Block(x, y);
        if (TheMap.IsOnMap(x, y) && !b.unit && !b.building && !b.blocked && b.waterLevel == 0)
            unit = local.AddUnit(UNIT_WARRIOR, x, y);
    }
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->placed);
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
    Selection.Clear();

    Frame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    unit->Get3DObject()->GetScreenRect(unit->drawnPosition[0], unit->drawnPosition[1], unit->drawnPosition[2], 0,
                                       lo, hi);
    Frame((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
    ASSERT_NE(Selection.left.unit, nullptr);
    Selection.OnLeftClick(false);
    ASSERT_EQ(Selection.unitCount, 1);
    CUnit* selected = Selection.FirstUnit();
    EXPECT_EQ(selected->owner, LocalPlayerIndex);

    // The ground some way off: a free block under the pointer, then a right click there.
    int tx = -1, ty = -1;
    for (int dx = 300; dx >= 100 && tx < 0; dx -= 50)
    {
        Frame((lo[0] + hi[0]) / 2 + dx, (lo[1] + hi[1]) / 2);
        const TMapPoint h = TheMap.HooveredBlock;
        if (h.x >= 0 && Selection.right.action == -2 && !TheMap.Block(h.x, h.y).unit && !TheMap.Block(h.x, h.y).building &&
            !TheMap.Block(h.x, h.y).blocked && TheMap.Block(h.x, h.y).waterLevel == 0)
        {
            tx = h.x;
            ty = h.y;
        }
    }
    ASSERT_GE(tx, 0) << "no free ground right of the soldier";
    const int startDistance = std::abs(selected->blockX - tx) + std::abs(selected->blockY - ty);
    Selection.OnRightClick(false);
    EXPECT_EQ(selected->command, CMD_MOVETO);
    EXPECT_EQ(selected->waypointCount > 0 || selected->commandBlock[0] == tx, true);
    for (int step = 0; step < 400; step++)
    {
        plat::SetTestClock(100000 + 28 * (step + 1));
        UpdateUnitsAndBuildings(1);
    }
    const int endDistance = std::abs(selected->blockX - tx) + std::abs(selected->blockY - ty);
    EXPECT_LT(endDistance, startDistance) << "from " << startDistance;

    Selection.Clear();
    Config.FogOfWar = savedFog;
    plat::ClearTestClock();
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
