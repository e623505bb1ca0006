// The command panel drawn headless: the mission's skin, the highlight over the portrait under the
// mouse, the red box over units and buildings hit in the last ten seconds, and the placement ghosts.
#include "tests/units/UnitWorld.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "tests/support/CampaignFixture.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Mission.h"
#include "units/C_Unit_Worker.h"
#include "world/C_MapView.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_C_GamePanel_Frame
{
// Creates the parent folders, then saves a w by h image filled with one colour. An ASSERT failing
// in this void helper returns only from the helper; the calling test goes on.
void WriteFilledTga(const std::string& path, int w, int h, uint32_t colour)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CTGA tga;
    ASSERT_TRUE(tga.Create(w, h));
    tga.FillRect(0, 0, w - 1, h - 1, colour);
    ASSERT_TRUE(tga.Save(path.c_str()));
}

// Map-view services that report the same lastHit tick for any building, so a test sets a
// building's hit time directly.
class CHitServices : public CMapViewServices
{
  public:
    uint32_t BuildingLastHitTick(CBuilding*) override { return lastHit; }
    uint32_t lastHit = 0;
};

bool Reddish(uint32_t rgb)
{
    // Pixels are read as 0xRRGGBB. Reddish needs red of at least 0x60 with green and blue exactly
    // zero: 0x800000 passes, 0x800001 does not.
    return (rgb >> 16) >= 0x60 && (rgb & 0xFFFF) == 0;
}

// Pixels of the frame in [x0, x1) x [y0, y1) within 8 of the colour on every channel.
int CountColour(int x0, int y0, int x1, int y1, uint32_t rgb)
{
    // Each of the low three bytes (blue, green, red) is compared on its own, and the top byte is
    // ignored. For example, 0xF8FFFF is near 0xFFFFFF, while 0xF0FFFF is not.
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
        {
            const uint32_t p = ReadFramePixel(x, y);
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) <= 8;
            if (near) n++;
        }
    return n;
}

// Pixels of the frame in the rectangle that are not black.
int CountLit(int x0, int y0, int x1, int y1)
{
    // Any nonzero pixel counts, however dim.
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (ReadFramePixel(x, y) != 0) n++;
    return n;
}

// Game font 0 with every glyph a solid 6 x 8 block, 8 pixels apart.
void LoadBlockFont(const std::string& folder)
{
    // There are 255 glyphs of 16 by 16 cells, code c at index c - 1. Coverage is full for x 1 to 6
    // and y 4 to 11, which gives the 6 by 8 block, and the advance of 8 leaves 2 blank columns
    // between glyphs.
    constexpr int W = 16, H = 16;
    std::vector<uint16_t> advances(255, 8);
    std::vector<uint8_t> coverage(static_cast<size_t>(255) * W * H, 0);
    for (int code = 1; code <= 255; code++)
        for (int y = 4; y < 12; y++)
            for (int x = 1; x < 7; x++)
                coverage[static_cast<size_t>(code - 1) * W * H + static_cast<size_t>(y * W + x)] = 255;
    ASSERT_TRUE(WriteFontFile((folder + "block.fnt").c_str(), W, H, advances.data(), coverage.data()));
    GameFonts[0].Load("block.fnt", 4, 2);
}

// A unit whose attack and range carry the research bonuses the test sets.
class CBonusUnit : public CProbeUnit
{
  public:
    using CProbeUnit::CProbeUnit;
    // Both out pointers may be null and are then skipped. The result is always base plus bonus:
    // attack 5 + attackBonus, range 3 + rangeBonus.
    int GetAttack(int* base, int* bonus) override
    {
        if (base) *base = 5;
        if (bonus) *bonus = attackBonus;
        return 5 + attackBonus;
    }
    int GetRange(int* base, int* bonus) override
    {
        if (base) *base = 3;
        if (bonus) *bonus = rangeBonus;
        return 3 + rangeBonus;
    }
    int attackBonus = 0, rangeBonus = 0;
};

class PanelFrameTest : public UnitWorld
{
  protected:
    // Opens a 1024 by 768 drawing device. Without one, SetUp stops here, and each test skips on
    // the device flag.
    void SetUp() override
    {
        UnitWorld::SetUp();
        device = OpenDrawingDevice(1024, 768);
        if (!device) return;
        folder = MakeTestDataFolder("panelframe");
        Images2D = new C2DImage[InterfaceImageCount];
    }
    void TearDown() override
    {
        // Global state is put back in order: the selection, MapViewServices saved when the fixture
        // was built, AlarmDisplay 1, then the panel and images. The file system, device and test
        // folder are touched only when a device was opened.
        Selection.Clear();
        MapViewServices = savedServices;
        AlarmDisplay = 1;
        panel.Shutdown();
        delete[] Images2D;
        Images2D = nullptr;
        if (device)
        {
            ShutdownFileSystem();
            CloseDrawingDevice();
            std::filesystem::remove_all(folder);
        }
        UnitWorld::TearDown();
    }
    bool device = false;
    std::string folder;
    CGamePanel panel;
    // Initialised when the fixture is constructed, before SetUp, so it holds the services in place
    // before any test swaps them.
    CMapViewServices* savedServices = MapViewServices;
};
} // namespace test_C_GamePanel_Frame
using namespace test_C_GamePanel_Frame;

TEST_F(PanelFrameTest, MissionSkinOrTheDefault)
{
    if (!device) GTEST_SKIP() << "no display";
    // The images are written as 0xAARRGGBB, and the frame reads back without the alpha byte, so
    // 0xFF0000FF shows as 0x0000FF.
    WriteFilledTga(folder + "Skins/Blue/gamepanel.tga", 276, 768, 0xFF0000FF);
    WriteFilledTga(folder + "Skins/Blue/menuseparator.tga", 205, 4, 0xFF00FF00);
    CCampaignFixture campaign;
    campaign.AddRow(1).skin = "Skins\\Blue";
    campaign.Select(1);
    panel.Init();
    // The resolved folder gains a trailing backslash, while skinName keeps the mission's text
    // unchanged.
    EXPECT_EQ(panel.skinFolder, "Skins\\Blue\\");
    EXPECT_EQ(panel.skinName, "Skins\\Blue");
    BeginTestFrame(0);
    panel.panelImage->Render(0, 0);
    // The separator is drawn at y 215 and sampled at y 216, inside its 4 rows.
    panel.separatorImage->Render(0, 215);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(100, 100), 0x0000FFu);
    EXPECT_EQ(ReadFramePixel(100, 216), 0x00FF00u);

    // A mission naming a missing or unsafe folder, and no mission: the default skin.
    for (const char* skin : {"Skins\\Gone", "..\\Skins\\Blue", ""})
    {
        campaign.Row(1)->skin = skin;
        panel.Init();
        EXPECT_EQ(panel.skinFolder, CGamePanel::DefaultSkin) << skin;
        EXPECT_EQ(panel.skinName, skin);
    }
    // With no mission selected, the folder is the default and the name is empty.
    campaign.Select(-1);
    panel.Init();
    EXPECT_EQ(panel.skinFolder, CGamePanel::DefaultSkin);
    EXPECT_EQ(panel.skinName, "");
}

TEST_F(PanelFrameTest, PortraitHighlightAndRedBoxForRecentHits)
{
    if (!device) GTEST_SKIP() << "no display";
    WriteFilledTga(folder + "highlight.tga", 40, 40, 0xFF00FF00);
    // Interface image 5 is the portrait highlight, here a plain green 40 by 40 square.
    Images2D[5].Load("highlight.tga");
    // The clock just past its wrap: a hit 512 ms ago stands before it.
    plat::SetTestClock(0x100);
    CProbeUnit* never = Probe(0, 1, 1);
    CProbeUnit* lately = Probe(0, 2, 1);
    CProbeUnit* long_ago = Probe(0, 3, 1);
    lately->lastHitTick = 0xFFFFFF00u;
    // This hit is exactly PortraitAlarmMs before the clock. The limit is exclusive, as HitLately's
    // 10,000 ms case shows, so the box does not appear.
    long_ago->lastHitTick = 0x100u - PortraitAlarmMs;
    for (CUnit* u : {static_cast<CUnit*>(never), static_cast<CUnit*>(lately), static_cast<CUnit*>(long_ago)})
        Selection.AddUnit(u, 0);
    MousePosition = {Selection.portraits[2][0] + 20, Selection.portraits[2][1] + 20};
    // Samples 20 pixels right of and 10 below a portrait's corner, inside the highlight square.
    auto pixelIn = [](int portrait) {
        return ReadFramePixel(Selection.portraits[portrait][0] + 20, Selection.portraits[portrait][1] + 10);
    };

    BeginTestFrame(0);
    Selection.RenderPanelPortraits();
    EndTestFrame();
    EXPECT_EQ(pixelIn(0), 0u);
    EXPECT_TRUE(Reddish(pixelIn(1))) << std::hex << pixelIn(1);
    EXPECT_EQ(pixelIn(2), 0x00FF00u) << "the highlight over the portrait under the mouse, no box";

    AlarmDisplay = 0;
    BeginTestFrame(0);
    Selection.RenderPanelPortraits();
    EndTestFrame();
    EXPECT_EQ(pixelIn(1), 0u) << "alarm display off";
    AlarmDisplay = 1;

    // One building: its portrait turns red while it was hit lately.
    CHitServices services;
    MapViewServices = &services;
    CBuilding* house = Building(0, 5, 20, 20);
    Selection.SelectBuilding(house);
    // The building's hit times are: never (0), exactly the limit ago, and 0x80 ticks ago. Only the
    // last gives a red portrait.
    for (uint32_t hit : {0u, 0x100u - PortraitAlarmMs, 0x80u})
    {
        services.lastHit = hit;
        BeginTestFrame(0);
        Selection.RenderPanelPortraits();
        EndTestFrame();
        EXPECT_EQ(Reddish(pixelIn(0)), hit == 0x80u) << hit;
    }
}

// A flat square over the middle of a block, 20 above the ground, with faces toward either side.
TMeshFile FlatSquare()
{
    // Each vertex is six floats: the corner at height 20, then (0, 1, 0). The corners run from 6
    // to 26 across and from -6 to -26 in the third coordinate.
    TMeshFile m;
    const float q[4][2] = {{6, -6}, {26, -6}, {26, -26}, {6, -26}};
    for (auto& c : q)
        m.vertices.insert(m.vertices.end(), {c[0], 20, c[1], 0, 1, 0});
    m.faces.push_back(TMeshFace{0, 1, 2, {0, 1, 1}, {0, 0, 1}, 0});
    m.faces.push_back(TMeshFace{0, 2, 3, {0, 1, 0}, {0, 1, 1}, 0});
    m.faces.push_back(TMeshFace{0, 2, 1, {0, 1, 1}, {0, 1, 0}, 0});
    m.faces.push_back(TMeshFace{0, 3, 2, {0, 0, 1}, {0, 1, 1}, 0});
    return m;
}

TEST_F(PanelFrameTest, GhostsDrawHalfSeeThroughAndLeaveTheModelOpaque)
{
    if (!device) GTEST_SKIP() << "no display";
    ASSERT_TRUE(WriteMeshFile((folder + "flat.qjx").c_str(), FlatSquare()));
    std::unique_ptr<C3DObject[]> models(new C3DObject[ModelSlotCount]);
    struct Restore
    {
        C3DObject* models = Objects3D;
        ~Restore()
        {
            Objects3D = models;
            Config.UseHWTnL = 0;
        }
    } restore;
    Objects3D = models.get();
    // Straight down on the map: x across, y down the frame.
    TheMap.centreX = TheMap.centreY = 8.0f;
    // A zeroed rotation with entries 0, 5 and 7 set, and the camera 600 along the third offset,
    // make the top-down view that the existing comment describes.
    for (float& r : TheMap.viewRotation)
        r = 0;
    TheMap.viewRotation[0] = 1;
    TheMap.viewRotation[5] = -1;
    TheMap.viewRotation[7] = 1;
    TheMap.viewOffset[0] = TheMap.viewOffset[1] = 0;
    TheMap.viewOffset[2] = 600;
    for (int x = 0; x < Size; x++)
        for (int y = 0; y < Size; y++)
            Players[0].explored[x * 257 + y] = 255;
    Players[0].MarkViewWritten();

    // Two ghosts of a wall drag and the same building standing.
    panel.ghosts = new CBuilding*[CGamePanel::MaxGhosts]();
    for (int i = 0; i < 3; i++)
    {
        CBuilding* b = Players[0].AddBuilding(BC_HOUSE, -1, -1);
        ASSERT_NE(b, nullptr);
        // The houses stand at x 2, 7 and 12 on row 6. The first two become ghosts, and the third
        // stands as a building.
        b->x = 2 + 5 * i;
        b->y = 6;
        if (i < 2) panel.ghosts[panel.ghostCount++] = b;
        else buildings.push_back(b);
    }
    CBuilding* standing = buildings.back();
    C3DObject& look = Objects3D[standing->model];
    ASSERT_TRUE(look.Load("flat.qjx", 10));
    // Projects the block's centre at height 20, the flat square's height, to the frame and reads
    // that pixel.
    auto centre = [](CBuilding* b) {
        float p[3];
        TheMap.MapToScreen(static_cast<float>(b->x) + 0.5f, static_cast<float>(b->y) + 0.5f, 20.0f, p);
        int s[2];
        ProjectToScreen(p[0], p[1], p[2], s);
        return ReadFramePixel(s[0], s[1]);
    };
    const uint32_t ground = 0x2040C0;
    for (uint8_t hw : {0, 1})
    {
        SCOPED_TRACE(hw ? "hardware" : "software");
        Config.UseHWTnL = hw;
        BeginTestFrame(ground);
        panel.RenderGhosts();
        // After RenderGhosts the shared model's fadeAlpha is back at -1, so the standing house
        // draws opaque.
        EXPECT_EQ(look.fadeAlpha, -1);
        MapViewServices->RenderBuilding(standing, 1.0f, false);
        EndTestFrame();
        const uint32_t solid = centre(standing);
        int spread = 0;
        for (int shift : {0, 8, 16})
            spread = std::max(spread, std::abs(static_cast<int>((solid >> shift) & 0xFF) -
                                               static_cast<int>((ground >> shift) & 0xFF)));
        // The standing house must differ from the ground by more than 60 on some channel;
        // otherwise the blend check below could not tell the two apart.
        ASSERT_GT(spread, 60) << std::hex << solid;
        for (int g = 0; g < 2; g++)
        {
            const uint32_t ghost = centre(panel.ghosts[g]);
            for (int shift : {0, 8, 16})
            {
                const int own = static_cast<int>((solid >> shift) & 0xFF);
                const int under = static_cast<int>((ground >> shift) & 0xFF);
                // Each ghost channel must be a 128-of-255 blend of the model over the ground,
                // within 4. For example, own 255 over ground green 0x40 gives (255 * 128 + 64 *
                // 127) / 255 = 159.
                EXPECT_NEAR(static_cast<int>((ghost >> shift) & 0xFF), (own * 128 + under * 127) / 255, 4)
                    << std::hex << ghost << " " << solid;
            }
        }
    }
}

TEST(PortraitAlarm, HitLatelyIsWrapSafe)
{
    struct Case
    {
        uint32_t lastHit, now;
        bool lately;
    };
    // The unsigned difference now - lastHit must be under 10,000 ms, and a lastHit of 0 means
    // never (5,000 ms would otherwise count). Across the wrap, 0x100 - 0xFFFFF000 is 0x1100, 4,352
    // ms, so it counts. The last case's difference is 0x4000, 16,384 ms, so it does not.
    const Case cases[] = {
        {0, 5000, false},                 // never hit
        {1000, 1000, true},               // this moment
        {1000, 10999, true},              // 9,999 ms
        {1000, 11000, false},             // 10,000 ms
        {0xFFFFF000u, 0x00000100u, true}, // across the wrap
        {0xFFFFF000u, 0x00002000u + 0x1000u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitLately(c.lastHit, c.now), c.lately) << c.lastHit << " " << c.now;
}

// One selected unit of ours hit in the last ten seconds: its panel icon blinks red with the map's
// blink phase; an enemy's or an old hit's does not.
TEST_F(PanelFrameTest, SingleUnitPanelBlinksRedAfterAHit)
{
    if (!device) GTEST_SKIP() << "no display";
    plat::SetTestClock(50000);
    struct Case
    {
        int owner;
        uint32_t hit;
        uint8_t phase;
        bool red;
    };
    // At clock 50,000 a hit at 45,000 is 5,000 ms old and one at 39,000 is 11,000 ms old. Red
    // appears only for owner 0, a recent hit and blink phase 1.
    const Case cases[] = {{0, 45000, 1, true}, {0, 45000, 0, false}, {0, 39000, 1, false}, {1, 45000, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.owner << " " << c.hit << " " << int(c.phase));
        Selection.Clear();
        // Units stand at x 4 + owner, so cases of different owners never share a block. Each unit
        // is taken off the map at the end of its case.
        CProbeUnit* unit = Probe(c.owner, 4 + c.owner, 4);
        unit->lastHitTick = c.hit;
        Selection.AddUnit(unit, 0);
        TheMap.blinkPhase = c.phase;
        BeginTestFrame(0);
        Selection.RenderPanelPortraits();
        EndTestFrame();
        EXPECT_EQ(Reddish(ReadFramePixel(25, 255)), c.red) << std::hex << ReadFramePixel(25, 255);
        unit->SetOnMap(false);
    }
    TheMap.blinkPhase = 0;
    plat::ClearTestClock();
}

// The single-unit panel: the attack (y 310) and range (y 330) lines show the base value in white
// and a research bonus after it in yellow, only when there is one.
TEST_F(PanelFrameTest, ResearchBonusesShowInYellow)
{
    if (!device) GTEST_SKIP() << "no display";
    // With every glyph a solid block, any drawn text is a run of pixels in the text colour that
    // CountColour can find.
    LoadBlockFont(folder);
    struct Case
    {
        int attackBonus, rangeBonus;
    };
    const Case cases[] = {{0, 0}, {2, 0}, {0, 1}, {4, 2}};
    auto* unit = new CBonusUnit(0);
    CPlayer& p = Players[0];
    p.unitList[p.unitCount++] = unit;
    unit->blockX = unit->blockY = 4;
    unit->SetOnMap(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attackBonus << " " << c.rangeBonus);
        unit->attackBonus = c.attackBonus;
        unit->rangeBonus = c.rangeBonus;
        BeginTestFrame(0);
        unit->RenderDetailsOnPanel();
        EndTestFrame();
        const int lines[2] = {310, 330};
        const int bonuses[2] = {c.attackBonus, c.rangeBonus};
        for (int i = 0; i < 2; i++)
        {
            EXPECT_GT(CountColour(60, lines[i], 100, lines[i] + 16, 0xFFFFFF), 0) << lines[i];
            // Yellow must appear in x 60 to 100 of the line exactly when its bonus is nonzero;
            // white must appear always.
            EXPECT_EQ(CountColour(60, lines[i], 100, lines[i] + 16, 0xFFFF00) > 0, bonuses[i] != 0) << lines[i];
        }
    }
    GameFonts[0].Release();
}

// The owner's relation under the details of another player's unit, in its colour: enemy, ally,
// neutral (a disabled slot), defeated; none for the local player's own unit.
TEST_F(PanelFrameTest, OwnersRelationLine)
{
    if (!device) GTEST_SKIP() << "no display";
    LoadBlockFont(folder);
    // Player 2 is a computer allied both ways, 3 is disabled and 4 defeated, and 1 is left
    // unchanged as an enemy.
    Players[2].kind = PLAYER_COMPUTER;
    Players[0].ally[2] = 1;
    Players[2].ally[0] = 1;
    Players[3].kind = PLAYER_DISABLED;
    Players[4].kind = PLAYER_DEFEATED;
    struct Case
    {
        int owner;
        uint32_t colour; // 0: no line
    };
    const Case cases[] = {{1, 0xFF4040}, {2, 0x00FF00}, {3, 0xFFFF00}, {4, 0xFF0000}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.owner);
        CProbeUnit* unit = Probe(c.owner, 4 + c.owner, 4);
        BeginTestFrame(0);
        unit->RenderDetailsOnPanel();
        EndTestFrame();
        if (c.colour == 0)
            EXPECT_EQ(CountLit(0, 395, 230, 415), 0);
        else
            EXPECT_GT(CountColour(0, 395, 230, 415, c.colour), 40) << std::hex << c.colour;
        unit->SetOnMap(false);
    }
    GameFonts[0].Release();
}

// The local player's loaded worker shows its load's picture (87 wood, 88 stone, 89 gold) at
// (100, 310) and the amount in white beside it; an empty worker or another player's shows neither.
TEST_F(PanelFrameTest, WorkerPanelShowsItsLoad)
{
    if (!device) GTEST_SKIP() << "no display";
    LoadBlockFont(folder);
    const uint32_t pictures[3] = {0x0000FF, 0x00FFFF, 0xFF00FF};
    for (int i = 0; i < 3; i++)
    {
        const std::string name = "load" + std::to_string(i) + ".tga";
        // The load pictures are written opaque into interface images 87 to 89, and kind k selects
        // pictures[k - 2].
        WriteFilledTga(folder + name, 30, 30, 0xFF000000u | pictures[i]);
        Images2D[87 + i].Load(name.c_str());
    }
    struct Case
    {
        int owner;
        uint32_t kind; // 2 wood, 3 stone, 4 gold
        int amount;
        bool shown;
    };
    const Case cases[] = {{0, 2, 25, true}, {0, 3, 5, true}, {0, 4, 10, true}, {0, 4, 0, false}, {1, 4, 10, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.owner << " " << c.kind << " " << c.amount);
        CUnit* unit = Spawn(UNIT_WORKER, c.owner, 4 + c.owner, 4);
        // The cast checks that Spawn made a real worker, whose carried load the panel draws.
        auto* worker = dynamic_cast<CUnitWorker*>(unit);
        ASSERT_NE(worker, nullptr);
        worker->carriedKind = c.kind;
        worker->carriedAmount = c.amount;
        BeginTestFrame(0);
        worker->RenderDetailsOnPanel();
        EndTestFrame();
        // The sample at (118, 330) lies inside the 30 by 30 picture drawn at (100, 310).
        const uint32_t picture = ReadFramePixel(118, 330);
        if (c.shown)
            EXPECT_EQ(picture, pictures[c.kind - 2]) << std::hex << picture;
        else
            EXPECT_EQ(picture, 0u) << std::hex << picture;
        // White pixels in x 140 to 200 stand for the amount, and they appear only when the picture
        // does.
        EXPECT_EQ(CountColour(140, 315, 200, 331, 0xFFFFFF) > 0, c.shown);
        unit->SetOnMap(false);
    }
    GameFonts[0].Release();
}
