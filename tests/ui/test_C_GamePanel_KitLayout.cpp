// Texts and pictures of the game screen that share a neighbourhood, drawn headless from the built
// kit with its fonts: each element alone against the others, no pixel of one on or beside another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GamePanel.h"
#include "ui/C_MENUMessage.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

namespace test_C_GamePanel_KitLayout
{
// A rectangle of the frame in pixels: top-left corner at x, y, then width and height. Read and
// TouchingPixels store and index its pixels row by row, so the pixel at (x, y) inside it sits at y
// * w + x.
struct TRegion
{
    int x, y, w, h;
};

std::vector<uint32_t> Read(const TRegion& r)
{
    std::vector<uint32_t> pixels;
    // Rows outside, columns inside, so the vector holds w * h values in the same row-major order
    // that TouchingPixels indexes.
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++)
            pixels.push_back(ReadFramePixel(x, y));
    return pixels;
}

// Pixels where `added` differs from `base` that lie on or beside a pixel `base` drew (not black).
int TouchingPixels(const TRegion& r, const std::vector<uint32_t>& base, const std::vector<uint32_t>& added,
                   int* changed)
{
    // Every pixel where the two frames differ adds one to changed. It adds one to the result only
    // if its 3 x 3 neighbourhood in base, the pixel itself included, holds a value other than
    // zero. A pixel base drew in black therefore counts as empty. Callers check changed to prove
    // the added element was drawn at all, and the result to prove it kept apart.
    int touching = 0;
    *changed = 0;
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++)
        {
            if (added[y * r.w + x] == base[y * r.w + x]) continue;
            ++*changed;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++)
                {
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours beyond the region's edge are rejected before indexing, so an edge
                    // pixel only looks at the neighbours inside.
                    near = nx >= 0 && ny >= 0 && nx < r.w && ny < r.h && base[ny * r.w + nx] != 0;
                }
            if (near) touching++;
        }
    return touching;
}

// The kit game is opened once per suite. When that fails, ready stays false and every test skips
// in SetUp.
class ScreenLayoutOnKit : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ready = OpenKitGame("screenlayout");
        if (ready) GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    }
    static void TearDownTestSuite()
    {
        if (ready)
        {
            GameFonts[0].Release();
            CloseKitGame();
        }
        ready = false;
    }
    void SetUp() override
    {
        // TearDown still runs after a skip in SetUp, which is why it checks ready before undoing
        // anything.
        if (!ready) GTEST_SKIP() << "the kit is not built or no display";
        // Pins the platform clock at a fixed value for the test; TearDown clears it again.
        plat::SetTestClock(100000);
        ASSERT_TRUE(LoadKitMap("Mire.world", 9));
        ASSERT_GE(LocalPlayerIndex, 0);
        Selection.Clear();
        // Selection reaches this test's panel through the pointer. TearDown unsets it before the
        // panel is shut down.
        Selection.panel = &panel;
        panel.Init();
        MousePosition = {600, 300};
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
    static inline bool ready = false;
    CGamePanel panel;
};
} // namespace test_C_GamePanel_KitLayout
using namespace test_C_GamePanel_KitLayout;

TEST_F(ScreenLayoutOnKit, BuildingProductionRowKeepsClearOfTheOtherDetails)
{
    CPlayer& local = Players[LocalPlayerIndex];
    CBuilding* keep = nullptr;
    for (int i = 0; i < local.buildingCount && !keep; i++)
        if (local.buildingList[i]->IsComplete()) keep = local.buildingList[i];
    ASSERT_NE(keep, nullptr) << "the kit start has a keep";
    const TRegion panelArea{0, 230, 204, 340};
    // Sets the keep's production and health, then draws only its panel details on a frame cleared
    // to 0. It returns the panel area so each state can be compared with the idle one.
    auto details = [&](float production, float health)
    {
        keep->prodProgress = production;
        keep->health = health;
        BeginTestFrame(0);
        keep->RenderDetailsOnPanel();
        EndTestFrame();
        return Read(panelArea);
    };
    // Idle and whole: hit points and no percentage; then the widest percentages of production.
    const std::vector<uint32_t> idle = details(0.0f, 100.0f);
    for (float production : {100.0f, 48.0f})
    {
        int changed = 0;
        // The idle frame holds the hit points. A production pixel on or next to any of them means
        // the two texts or the bar overlap.
        EXPECT_EQ(TouchingPixels(panelArea, idle, details(production, 100.0f), &changed), 0) << production;
        EXPECT_GT(changed, 60) << "the bar and the percentage are drawn";
    }
    keep->prodProgress = 0.0f;
    keep->health = 100.0f;
}

TEST_F(ScreenLayoutOnKit, FrameRateKeepsClearOfTheChatLine)
{
    CMENUMessage& chat = CtrlGame.chatWindow;
    chat.Create();
    // The longest line the window takes.
    for (int i = 0; i < 200; i++)
        chat.OnKey('W');
    // The lower strip from x 200 and y 600, where the chat line and the shown counters both draw.
    const TRegion bottom{200, 600, 824, 168};
    BeginTestFrame(0);
    chat.Render1Frame();
    EndTestFrame();
    const std::vector<uint32_t> window = Read(bottom);

    // The settings are saved so they can be restored at the end. With the timer off, the frame
    // rate is the only counter added to the frame.
    const uint8_t fps = Config.ShowFps, timer = Config.ShowTimer;
    const int rate = TheGame.framesPerSecond;
    Config.ShowFps = 1;
    Config.ShowTimer = 0;
    TheGame.framesPerSecond = 888;
    BeginTestFrame(0);
    chat.Render1Frame();
    CtrlGame.RenderShownCounters();
    EndTestFrame();
    int changed = 0;
    // The chat window alone is the base. The second frame draws it again with the counter on top,
    // so only the counter's pixels differ.
    EXPECT_EQ(TouchingPixels(bottom, window, Read(bottom), &changed), 0);
    EXPECT_GT(changed, 40) << "the frame rate is drawn";
    Config.ShowFps = fps;
    Config.ShowTimer = timer;
    TheGame.framesPerSecond = rate;
    chat.Destroy();
}

TEST_F(ScreenLayoutOnKit, RevealedMinimapLeavesEverySwitchWhole)
{
    const uint8_t fog = Config.FogOfWar;
    Config.FogOfWar = 1; // the fourth switch shows only with fog of war
    auto frame = [&]
    {
        // The minimap is rebuilt before each frame so it shows the current exploration.
        TheMap.UpdateMinimap();
        BeginTestFrame(0);
        panel.Render();
        EndTestFrame();
        return Read({0, 0, 280, 215});
    };
    const std::vector<uint32_t> hidden = frame();
    Players[LocalPlayerIndex].ExploreAll();
    // Shading is recomputed over the whole map after ExploreAll, which is what lets the revealed
    // minimap differ from the hidden one.
    TheMap.UpdateShading(0, 0, TheMap.width, TheMap.height);
    const std::vector<uint32_t> revealed = frame();
    // Each 24 x 24 switch at its place, the game-menu button too.
    const int switches[5][2] = {{41, 70}, {7, 90}, {7, 157}, {41, 177}, {224, 71}};
    // Each switch's 24 x 24 square must be identical in both frames. The revealed map may change
    // the minimap around a switch, but not the switch itself.
    for (const auto& s : switches)
        for (int y = s[1]; y < s[1] + 24; y++)
            for (int x = s[0]; x < s[0] + 24; x++)
                ASSERT_EQ(revealed[y * 280 + x], hidden[y * 280 + x])
                    << s[0] << "," << s[1] << " at " << x << "," << y;
    // The minimap itself did change.
    EXPECT_NE(revealed[135 * 280 + 129], hidden[135 * 280 + 129]);
    Config.FogOfWar = fog;
}

// A single unit's details: the longest type names of the kit, and the owner's name under them, keep
// clear of the unit's icon and health bar.
TEST_F(ScreenLayoutOnKit, UnitNamesKeepClearOfTheIcon)
{
    CPlayer& local = Players[LocalPlayerIndex];
    CUnit* anchor = local.unitList[0];
    const TRegion rows{0, 236, 204, 52};
    for (const int cast : {UNIT_LIGHTCAVALRY, UNIT_HEAVYCAVALRY, UNIT_CROSSBOWMAN, UNIT_DEMOLISHMAN, UNIT_WORKER})
    {
        SCOPED_TRACE(cast);
        int x = 0, y = 0;
        // Asks FindFreeArea for a spot near the anchor's block; the new unit is put there.
        ASSERT_TRUE(FindFreeArea(anchor->blockX, anchor->blockY, 1, 1, 8, &x, &y));
        CUnit* unit = local.AddUnit(cast, x, y);
        ASSERT_NE(unit, nullptr);
        BeginTestFrame(0);
        // The icon is drawn alone at (5, 240) as the base. Pixels the details frame draws
        // identically, such as the icon itself, do not count as changed.
        unit->RenderPanelIcon(5, 240);
        EndTestFrame();
        const std::vector<uint32_t> icon = Read(rows);
        BeginTestFrame(0);
        unit->RenderDetailsOnPanel();
        EndTestFrame();
        int changed = 0;
        EXPECT_EQ(TouchingPixels(rows, icon, Read(rows), &changed), 0) << unit->GetName();
        EXPECT_GT(changed, 100) << "the names are drawn";
        // The unit is taken off the map and out of the player's list before it is deleted, so
        // neither still refers to it.
        unit->SetOnMap(false);
        local.RemoveUnit(unit);
        delete unit;
    }
}
