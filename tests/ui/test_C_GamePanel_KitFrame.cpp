// On a kit map drawn headless: the command panel's frame with workers selected against a
// block-averaged expected image, the flags of queued waypoints, and the spell's target decal
// (white over seen ground, red over unseen).
// VORNK_REGENERATE_EXPECTED=1 rewrites the expected image: only on a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/C_2DFont.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/ExpectedImage.h"
#include "tests/support/KitGame.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

namespace test_C_GamePanel_KitFrame
{
const std::string ExpectedDir = std::string(TestSourceDir()) + "/tests/data/expected/";

std::vector<uint32_t> ReadRegion(int x0, int y0, int w, int h)
{
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            pixels.push_back(ReadFramePixel(x, y));
    return pixels;
}

int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

class PanelOnKit : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ready = OpenKitGame("panelframe");
        if (ready) GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    }
    static void TearDownTestSuite()
    {
        if (ready) CloseKitGame();
        ready = false;
    }
    void SetUp() override
    {
        if (!ready) GTEST_SKIP() << "the kit is not built or no display";
        plat::SetTestClock(100000);
        ASSERT_TRUE(LoadKitMap("Mire.world", 9));
        ASSERT_GE(LocalPlayerIndex, 0);
        CPlayer& local = Players[LocalPlayerIndex];
        for (int i = 0; i < local.unitCount && !worker; i++)
            if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed) worker = local.unitList[i];
        ASSERT_NE(worker, nullptr);
        ExploreAround(worker->blockX, worker->blockY);
        PoseCamera(worker->centre[0], worker->centre[1]);
        Selection.Clear();
        Selection.panel = &panel;
        panel.Init();
    }
    void TearDown() override
    {
        if (!ready) return;
        Selection.Clear();
        Selection.panel = nullptr;
        panel.Shutdown();
        plat::ClearTestClock();
        TheMap.Free();
    }
    // The map with the cursor at (x, y); the panel's spell decal when asked.
    void MapFrame(int x, int y, bool spell = false)
    {
        TheMapView.input.cursorX = x;
        TheMapView.input.cursorY = y;
        TheMapView.input.command = Selection.pendingCommand;
        MousePosition = {x, y};
        BeginTestFrame(0);
        TheMap.Render();
        if (spell) panel.RenderSpellTarget();
        EndTestFrame();
    }
    static inline bool ready = false;
    CUnit* worker = nullptr;
    CGamePanel panel;
};
} // namespace test_C_GamePanel_KitFrame
using namespace test_C_GamePanel_KitFrame;

TEST_F(PanelOnKit, PanelFrameWithWorkersSelected)
{
    CPlayer& local = Players[LocalPlayerIndex];
    for (int i = 0; i < local.unitCount; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER) Selection.AddUnit(local.unitList[i], 0);
    ASSERT_EQ(Selection.unitCount, 5) << "the kit start has five workers";
    local.wood = 1234;
    local.stone = 567;
    local.gold = 89;
    // Drawn now, whatever an earlier test left of the minimap's timer.
    CtrlGame.minimapDue = true;
    CtrlGame.UpdateMinimap();
    MousePosition = {600, 300};
    BeginTestFrame(0);
    panel.Render();
    EndTestFrame();
    if (const char* look = getenv("VORNK_SAVE_PANEL_FRAME")) SaveFramePpm(look);
    EXPECT_EQ(CompareFrameWithExpected(ExpectedDir, "gamepanel_workers"), "");
}

TEST_F(PanelOnKit, QueuedWaypointsShowFlags)
{
    Selection.AddUnit(worker, 0);
    const int cx = 600, cy = 420;
    MapFrame(cx, cy);
    const TMapPoint h = TheMap.HooveredBlock;
    ASSERT_GE(h.x, 0);
    ASSERT_EQ(Selection.right.action, -2);
    const std::vector<uint32_t> before = ReadRegion(cx - 60, cy - 120, 120, 160);
    Selection.OnRightClick(true);
    ASSERT_EQ(Selection.waypointCount, 1);
    MapFrame(cx, cy);
    const std::vector<uint32_t> after = ReadRegion(cx - 60, cy - 120, 120, 160);
    int changed = 0;
    for (size_t i = 0; i < before.size(); i++)
        if (before[i] != after[i]) changed++;
    EXPECT_GT(changed, 40) << "a flag stands on the queued block";

    // A flag model without frames draws nothing.
    const int frames = Objects3D[WaypointFlagModel].frameCount;
    Objects3D[WaypointFlagModel].frameCount = 0;
    MapFrame(cx, cy);
    EXPECT_EQ(ReadRegion(cx - 60, cy - 120, 120, 160), before);
    Objects3D[WaypointFlagModel].frameCount = frames;
}

TEST_F(PanelOnKit, SpellTargetWhiteOverSeenGroundRedOverUnseen)
{
    CPlayer& local = Players[LocalPlayerIndex];
    local.technologies[52].progress = 100.0f;
    ASSERT_NE(local.GetSpellCastData(), nullptr);
    Selection.pendingCommand = 16;
    // The worker's surroundings are seen; then the block under the cursor is made unexplored.
    for (bool seen : {true, false})
    {
        MapFrame(600, 420);
        const TMapPoint h = TheMap.HooveredBlock;
        ASSERT_GE(h.x, 0);
        if (!seen) local.explored[h.x * MapCornerSize + h.y] = 0;
        ASSERT_EQ(local.IsBlockExploredAndVisible(h.x, h.y), seen);
        MapFrame(600, 420);
        const uint32_t plain = ReadFramePixel(600, 420);
        MapFrame(600, 420, true);
        const uint32_t decal = ReadFramePixel(600, 420);
        // The decal is blended over the ground: white lets its blue through, red only its red.
        if (seen)
            EXPECT_GT(Channel(decal, 0), Channel(plain, 0) + 0x30) << std::hex << plain << " " << decal;
        else
            EXPECT_TRUE(Channel(decal, 16) > Channel(plain, 16) + 0x10 && Channel(decal, 8) <= Channel(plain, 8) &&
                        Channel(decal, 0) <= Channel(plain, 0))
                << std::hex << plain << " " << decal;
    }
    // Without a spell, or with another command armed, no decal.
    local.technologies[52].progress = 50.0f;
    MapFrame(600, 420);
    const uint32_t plain = ReadFramePixel(600, 420);
    MapFrame(600, 420, true);
    EXPECT_EQ(ReadFramePixel(600, 420), plain);
    local.technologies[52].progress = 100.0f;
    Selection.pendingCommand = 1;
    MapFrame(600, 420, true);
    EXPECT_EQ(ReadFramePixel(600, 420), plain);
}
