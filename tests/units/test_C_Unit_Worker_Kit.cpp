// On a kit map, through the selection's right click and the in-game controller's world update:
// a worker sent to a tree and one sent into the gold mine harvest, carry their loads to the
// warehouse, and go back for more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "buildings/C_Building.h"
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
#include "units/C_Unit_Worker.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

namespace
{
bool FreeArea(int x, int y, int w, int h)
{
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) return false;
            const TMapBlock& b = TheMap.Block(x + i, y + j);
            if (b.unit || b.building || b.blocked || b.waterLevel != 0) return false;
        }
    return true;
}

// The nearest resource of the kind to (x, y), or null.
CBuilding* NearestResource(int kind, int x, int y)
{
    CBuilding* best = nullptr;
    int bestDistance = 1 << 30;
    for (int bx = 0; bx < TheMap.width; bx++)
        for (int by = 0; by < TheMap.height; by++)
        {
            CBuilding* b = TheMap.Block(bx, by).building;
            if (!b || b->GetBuildingCast() != 10 || b->GetResourceKind() != kind || b->GetResourceAmount() == 0) continue;
            const int d = std::abs(bx - x) + std::abs(by - y);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = b;
            }
        }
    return best;
}

bool OnMap(CUnit* unit)
{
    return TheMap.IsOnMap(unit->blockX, unit->blockY) && TheMap.Block(unit->blockX, unit->blockY).unit == unit;
}

// The player's right click on a resource with one worker selected.
void SendTo(CUnit* worker, CBuilding* resource)
{
    Selection.Clear();
    Selection.AddUnit(worker, 0);
    Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, resource, 0, resource->x, resource->y);
    ASSERT_EQ(Selection.right.action, 7);
    Selection.OnRightClick(false);
    Selection.Clear();
}
} // namespace

TEST(WorkerOnKit, TreeAndGoldMineHarvestedIntoTheWarehouse)
{
    const std::string kit = std::string(VORNK_BINARY_DIR) + "/app/vornk.med";
    if (!std::filesystem::exists(kit)) GTEST_SKIP() << "the kit is not built";
    if (!OpenDrawingDevice(1024, 768)) GTEST_SKIP() << "no display";
    MountDataFile(kit.c_str(), 1);
    Objects3D = new C3DObject[ModelSlotCount];
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    // The start-up's tables: discs, footprint outlines, the technology tree.
    RangeDiscs = new CRangeTable[RangeDiscCount];
    RangeDiscsWithEdge = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; ++k)
    {
        RangeDiscs[k].Build(0, k + 1, false, nullptr);
        RangeDiscsWithEdge[k].Build(0, k + 1, true, nullptr);
    }
    FootprintOutlines = new CRangeTable[FootprintOutlineCount];
    for (int n = 0; n < FootprintOutlineCount; ++n)
        FootprintOutlines[n].BuildOutline(n);
    FalloffRanges = new CRangeTable[FalloffRangeCount];
    for (int k = 0; k < FalloffRangeCount; ++k)
        FalloffRanges[k].BuildWithFalloff(k - 4, k + 2);
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    BuildTechnologyTree();
    CtrlGame.ResourcesLoaded = false;
    CtrlGame.LoadGameResources();
    const uint8_t savedFog = Config.FogOfWar;
    Config.FogOfWar = 0;
    uint32_t clock = 100000;
    plat::SetTestClock(clock);

    SeedRandom(9);
    LoadMapFile(TheMap, "Maps\\Mire.world", false);
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    CUnitWorker* workers[2] = {nullptr, nullptr};
    for (int i = 0, n = 0; i < local.unitCount && n < 2; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed)
            workers[n++] = static_cast<CUnitWorker*>(local.unitList[i]);
    ASSERT_NE(workers[1], nullptr);
    // The kit's start has a house only: a warehouse goes up near the workers.
    CBuilding* warehouse = nullptr;
    for (int r = 2; r < 12 && !warehouse; r++)
        for (int dx = -r; dx <= r && !warehouse; dx++)
            for (int dy = -r; dy <= r && !warehouse; dy++)
            {
                const int x = workers[0]->blockX + dx, y = workers[0]->blockY + dy;
                if (FreeArea(x - 1, y - 1, 4, 4)) warehouse = local.AddBuilding(BC_WAREHOUSE, x, y);
            }
    ASSERT_NE(warehouse, nullptr);
    warehouse->AddBuildProgress(0.0f, true);
    ASSERT_TRUE(warehouse->IsStorage());

    CBuilding* tree = NearestResource(2, workers[0]->blockX, workers[0]->blockY);
    CBuilding* mine = NearestResource(4, workers[1]->blockX, workers[1]->blockY);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(mine, nullptr) << "the kit maps have a gold mine near each start";
    SendTo(workers[0], tree);
    SendTo(workers[1], mine);
    EXPECT_EQ(workers[0]->command, CMD_HARVEST);
    EXPECT_EQ(workers[1]->command, CMD_HARVEST);

    const int wood = local.wood, gold = local.gold;
    bool minerWasInside = false, minerOutAgain = false;
    int step = 0;
    for (; step < 6000 && (local.wood < wood + 20 || local.gold < gold + 20); step++)
    {
        clock += 28;
        plat::SetTestClock(clock);
        CtrlGame.worldSteps = 1;
        CtrlGame.UpdateUnitsAndBuildings(false);
        if (workers[1]->animation == ANIM_MINEGOLD && !OnMap(workers[1])) minerWasInside = true;
        if (minerWasInside && OnMap(workers[1])) minerOutAgain = true;
    }
    // Two full loads each: the workers went back after the first.
    EXPECT_GE(local.wood, wood + 20) << "after " << step << " steps";
    EXPECT_GE(local.gold, gold + 20) << "after " << step << " steps";
    EXPECT_TRUE(minerWasInside);
    EXPECT_TRUE(minerOutAgain);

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
    for (CPlayer& p : Players)
        p.Free();
    delete[] RangeDiscs;
    delete[] RangeDiscsWithEdge;
    delete[] FootprintOutlines;
    delete[] FalloffRanges;
    delete[] TechTreeItems;
    RangeDiscs = RangeDiscsWithEdge = FootprintOutlines = FalloffRanges = nullptr;
    TechTreeItems = nullptr;
    ShutdownFileSystem();
    CloseDrawingDevice();
}
