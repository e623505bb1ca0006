// Drawing the particles: state balance of every pass, decal geometry, visibility, the per-type
// tables, and headless frames of the passes against expected images.
// VORNK_REGENERATE_EXPECTED=1 rewrites the expected images: only on a deliberate change.
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "tests/effects/ParticleTestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace plat;

namespace test_C_Particles_Render
{

// Tests how the particle system draws. The fixture builds a 16 x 16 sloped map in full view of
// player 0, a pool of 400 particles and a vertex buffer whose capture mode records each batch, so
// tests can count triangles and see whether anything was drawn. The table tests call
// ArrowShadowNumber and CorpseFactors directly. The device tests open one drawing device for the
// whole suite and check that each pass leaves the default render and texture states. They also
// draw the passes into a 512 x 384 frame, average it into 8 x 8 cells and compare the result with
// stored TGA images.
const std::string KitDir = std::string(TestBinaryDir()) + "/kit-src/";
const std::string ExpectedDir = std::string(TestSourceDir()) + "/tests/data/expected/";
// The frame splits into 64 x 48 cells, so each downsampled image holds 64 * 48 * 3 = 9216 bytes,
// and 64 and 48 each fit in the one-byte size fields that WriteTga and ReadTga use.
constexpr int FrameW = 512, FrameH = 384, Cell = 8, Cols = FrameW / Cell, Rows = FrameH / Cell;
// The largest difference allowed per colour channel between a cell and the expected image; it is
// also the margin a cell must clear above the background to count as lit.
constexpr int Tolerance = 12;

// A unit that records the arguments of RenderCorpse and counts its calls instead of drawing, so
// corpse tests can read the weights and light the pass handed it.
class RenderTestUnit : public CUnit
{
  public:
    RenderTestUnit(int x, int y, int unitOwner) : CUnit(x, y, unitOwner)
    {
        // The centre is set to the middle of the unit's block and placed is set to 1.
        centre[0] = x + 0.5f;
        centre[1] = y + 0.5f;
        placed = 1;
    }
    void RenderCorpse(float a, float b, int light) override
    {
        fresh = a;
        fade = b;
        lastLight = light;
        draws++;
    }
    float fresh = -1, fade = -1;
    int lastLight = -1, draws = 0;
};

// A 16 x 16 map sloping up along x, in full sight of player 0, blocks listed as drawn.
void SetUpMap()
{
    // The loop gives corners with x up to 16 a height of x * 4 and all later corners 64, so the
    // ground climbs along x and levels off past the map's edge.
    TheMap.width = TheMap.height = 16;
    TheMap.theme = 0;
    for (int x = 0; x < MapCornerSize; x++)
        for (int y = 0; y < MapCornerSize; y++) TheMap.CornerHeight[x * MapCornerSize + y] = x <= 16 ? x * 4 : 64;
    for (TMapBlock& b : TheMap.Blocks)
    {
        b.waterLevel = 0;
        b.unit = nullptr;
        b.building = nullptr;
        b.splitDiagonal = 0;
    }
    TheMap.centreX = 8;
    TheMap.centreY = 8;
    TheMap.yaw = TheMap.targetYaw = 45;
    TheMap.distance = 500;
    TheMap.viewOffset[0] = TheMap.viewOffset[1] = 0;
    TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(8, 8) + 500;
    // The view is computed first, and then every block's viewStamp is set to the current frame
    // counter, which marks all 256 blocks as drawn in this frame.
    TheMapView.ComputeVisibleBlocks();
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++) TheMap.Block(x, y).viewStamp = TheMap.frameCounter;
    LocalPlayerIndex = 0;
    for (int i = 0; i < PlayerCount; i++) Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    // Setting every explored byte to 255 puts the whole map in full sight; MarkViewWritten
    // follows, as it does after every change to player sight in these tests.
    std::memset(Players[0].explored, 255, sizeof(Players[0].explored));
    Players[0].MarkViewWritten();
}

class ParticlesRenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Fog is off by default, so visibility only depends on the drawn-block stamp unless a test
        // turns fog on.
        Config.FogOfWar = 0;
        Config.ParticleDetail = 2;
        Config.Blood = Config.BloodMarks = Config.Corpses = 1;
        SetUpMap();
        // A fixed seed keeps the randomised particle fields the same on every run, which the
        // stored images rely on.
        SeedRandom(3);
        Particles.InitPool(400);
        TheVXBuffer.Init(12288);
    }
    void TearDown() override
    {
        // TearDown empties the map and ends capture so that the next test starts from a blank map
        // and an empty capture list.
        Particles.Shutdown();
        for (CPlayer& p : Players) p.Free();
        TheVXBuffer.capture = false;
        TheVXBuffer.captured.clear();
        TheMap.width = TheMap.height = 0;
    }
    TSavedSettings saved;
};

TEST(ParticlesTables, ArrowShadowNumbers)
{
    const struct
    {
        float heading;
        // Each row gives a heading in degrees and the shadow number expected for it. The rows fit
        // 36 ten-degree sectors centred on multiples of ten: 4.9 gives 0, 5 gives 1, 354.9 gives
        // 35, and 355 wraps back to 0. The values -15, 715 and NaN each give -1.
        int number;
    } cases[] = {{0, 0}, {4.9f, 0}, {5, 1}, {354.9f, 35}, {355, 0}, {359.9f, 0}, {-15, -1}, {715, -1}, {NAN, -1}};
    for (const auto& c : cases) EXPECT_EQ(ArrowShadowNumber(c.heading), c.number) << c.heading;
}

TEST(ParticlesTables, CorpseWeightsStayBetweenZeroAndOne)
{
    const struct
    {
        int fray;
        float frame, fresh, fade;
    } cases[] = {{1, 0, 1, 1},    {1, 400, 0.5f, 1},  {1, 800, 0, 1},  {1, 1200, 0, 0.5f}, {1, 1600, 0, 0},
                 {2, 1500, 0, 1}, {2, 2500, 0, 0.5f}, {0, 150, 0.5f, 1}, {0, 1000, 0, 0},  {0, 2999, 0, 0}};
    for (const auto& c : cases)
    {
        float fresh = -1, fade = -1;
        // Both outputs start at -1, so a path that fails to write either weight fails the check.
        CorpseFactors(c.frame, c.fray, &fresh, &fade);
        EXPECT_FLOAT_EQ(fresh, c.fresh) << c.fray << " " << c.frame;
        EXPECT_FLOAT_EQ(fade, c.fade) << c.fray << " " << c.frame;
    }
}

TEST_F(ParticlesRenderTest, DecalsCoverTheirBlocksOnTheMap)
{
    TheVXBuffer.capture = true;
    const struct
    {
        float x, z, size;
        int blocks;
    } cases[] = {{8.5f, 8.5f, 0.3f, 9}, {8.5f, 8.5f, 1.0f, 16}, {8.5f, 8.5f, 2.7f, 25},
                 {0.2f, 8.5f, 0.3f, 6}, {0.2f, 8.5f, 1.0f, 12}, {0.2f, 8.5f, 2.7f, 15},
                 {0.1f, 0.1f, 0.3f, 4}, {0.1f, 0.1f, 1.0f, 9},  {15.9f, 15.9f, 2.7f, 9}};
    for (const auto& c : cases)
    {
        TheVXBuffer.captured.clear();
        Particles.MapSpriteToGround(nullptr, c.x, c.z, c.size, 0);
        // Each decal must arrive as exactly one captured batch, however many blocks it covers.
        ASSERT_EQ(TheVXBuffer.captured.size(), 1u);
        EXPECT_EQ(TheVXBuffer.captured[0].count, 2 * c.blocks) << c.x << "," << c.z << " " << c.size;
    }
    // Size 1.0 at (8.5, 8.5): the texture spans 7.9 .. 9.1; the first block is (6, 6), outside it.
    for (int split = 0; split < 2; split++)
    {
        TheMap.Block(6, 6).splitDiagonal = static_cast<uint8_t>(split);
        Particles.MapSpriteToGround(nullptr, 8.5f, 8.5f, 1.0f, 0);
        const TVertex3D* v = TheVXBuffer.vertices3d;
        // Texture coordinates are (corner - 7.9) / 1.2, the offset from the texture's start
        // divided by its 1.2 width. For corner 6 that is -1.583, outside 0..1, which the clamp
        // addressing from the default state keeps at the texture's edge.
        EXPECT_NEAR(v[0].u, (6 - 7.9f) / 1.2f, 1e-5);
        EXPECT_NEAR(v[0].v, (6 - 7.9f) / 1.2f, 1e-5);
        // The third corner: C (7, 7) on a plain block, D (6, 7) on a split one.
        EXPECT_NEAR(v[2].u, ((split ? 6 : 7) - 7.9f) / 1.2f, 1e-5);
        EXPECT_NEAR(v[2].v, (7 - 7.9f) / 1.2f, 1e-5);
    }
}

TEST_F(ParticlesRenderTest, MainPassDrawsOnlyWhatTheLocalPlayerSees)
{
    Config.FogOfWar = 1;
    std::memset(Players[0].unitSight, 0, sizeof(Players[0].unitSight));
    // Only block (3, 3) has the local player's units in sight, so with fog on a hidden particle
    // there may draw, and one at (9, 9) may not.
    Players[0].unitSight[3 * MapMaxSize + 3] = 1; // block (3, 3) in sight
    Players[0].MarkViewWritten();
    TheVXBuffer.capture = true;
    const struct
    {
        int hidden;
        float x, z;
        bool drawnBlock;
        int type;
        bool drawn;
    } cases[] = {
        {0, 3.5f, 3.5f, true, PT_SMOKE, true},          {1, 3.5f, 3.5f, true, PT_SMOKE, true},
        {1, 9.5f, 9.5f, true, PT_SMOKE, false},         {0, 9.5f, 9.5f, true, PT_SMOKE, true},
        {0, 3.5f, 3.5f, false, PT_SMOKE, false},        {0, 3.5f, 3.5f, true, PT_SMOKE_EMITTER, false},
    };
    for (const auto& c : cases)
    {
        Particles.Reset();
        // The first TemplateCount entries of the active list are turned into emitters so that they
        // draw nothing, which leaves the added particle as the only thing that can produce a
        // capture.
        for (int i = 0; i < TemplateCount; i++) Particles[Particles.activeList[i]].type = PT_SMOKE_EMITTER;
        const int index = Particles.AddSmoke(c.hidden, c.x, 10, c.z, 5, 1);
        Particles[index].type = static_cast<uint32_t>(c.type);
        Particles[index].hidden = static_cast<uint8_t>(c.hidden);
        Particles[index].frame = 2;
        TheMap.Block(static_cast<int>(c.x), static_cast<int>(c.z)).viewStamp = c.drawnBlock ? TheMap.frameCounter : 0;
        // Sixteen blank textures are put in place so the smoke branch has something to bind; they
        // are freed again after each case.
        Particles.smokeTextures = new CTexture[16];
        TheVXBuffer.captured.clear();
        Particles.Render();
        EXPECT_EQ(!TheVXBuffer.captured.empty(), c.drawn) << c.hidden << " " << c.x << " " << c.type;
        delete[] Particles.smokeTextures;
        Particles.smokeTextures = nullptr;
        // The block's stamp goes back to the current frame so that later cases start with every
        // block drawn.
        TheMap.Block(static_cast<int>(c.x), static_cast<int>(c.z)).viewStamp = TheMap.frameCounter;
    }
}

TEST_F(ParticlesRenderTest, CorpsesDrawWithClampedWeights)
{
    Config.CorpseFray = 1;
    auto* unit = new RenderTestUnit(5, 5, -1);
    // The unit's owner of -1 and the Corpses setting of 1 from SetUp let the corpse spawn under
    // fray 1, which gives it a corpse time of 1600.
    const int corpse = Particles.AddCorpse(0, unit);
    Particles[corpse].frame = 1200;
    Particles.RenderPreWater();
    EXPECT_EQ(unit->draws, 1);
    EXPECT_FLOAT_EQ(unit->fresh, 0);
    EXPECT_FLOAT_EQ(unit->fade, 0.5f);
    // At frame 1200 with fray 1, fresh has already reached 0 and fade is halfway, so 0 and 0.5,
    // and the corpse is drawn at full light 255.
    EXPECT_EQ(unit->lastLight, 255);
    // The setting changed after the spawn: the corpse time stays, the weights never go negative.
    Config.CorpseFray = 0;
    Particles.RenderPreWater();
    EXPECT_FLOAT_EQ(unit->fade, 0);
    // With corpses turned off the pass must skip the corpse, so the draw count stays at 2.
    Config.Corpses = 0;
    Particles.RenderPreWater();
    EXPECT_EQ(unit->draws, 2);
    Config.Corpses = 1;
    Particles[corpse].frame = 1600; // past its corpse time of 1600
    Particles.RenderPreWater();
    EXPECT_EQ(unit->draws, 2);
}

TEST_F(ParticlesRenderTest, DamagedFieldsDrawAndUpdateNothingWild)
{
    const uint32_t types[] = {PT_TRAIL_SMOKE, PT_WATER_RING, PT_SHIP_WAVE,  PT_CHIMNEY_SMOKE, PT_BLOOD_POOL, PT_ARROW,
                              PT_SMOKE_EMITTER, PT_WATER_FLASH, PT_CORPSE, PT_RUIN, PT_FLAME, PT_EXPLOSION_MARK,
                              PT_RAIN_DROP, PT_FLOATING_NUMBER, PT_BODY_PART, PT_BOMBER, PT_BOMBER_BOMB,
                              PT_HEAL_GLOW, PT_FOUNTAIN_WATER, PT_UNIT_SIGHT, PT_BUILDING_SIGHT, PT_MINIMAP_MARKER};
    // Every type in the list is fed each of these values in every float and vector field, then put
    // through each pass, a decal, an update and a tile removal. The test asserts nothing about the
    // output; it only checks that the template entries at the head of the active list are still
    // there.
    const float wild[] = {1e30f, -1e30f, NAN, INFINITY};
    TheVXBuffer.capture = true;
    for (uint32_t type : types)
        for (float value : wild)
        {
            Particles.Reset();
            const int index = Particles.Alloc(1);
            ASSERT_GE(index, 0);
            TParticle& p = Particles[index];
            p.type = type;
            p.x = p.z = value;
            p.y = p.size = p.frame = p.rotation = p.spin = p.rate = p.scale = p.heading = value;
            for (int k = 0; k < 3; k++) p.vecA[k] = p.vecB[k] = value;
            Particles.Render();
            Particles.RenderPreWater();
            Particles.RenderMinimapMarkers();
            Particles.MapSpriteToGround(nullptr, value, value, value, 0);
            Particles.Update(2);
            Particles.RemoveAtTile(0, 0);
            // Update or RemoveAtTile must not drop the active count below the template entries,
            // whatever a damaged particle holds.
            EXPECT_GE(Particles.activeCount, TemplateCount) << type;
        }
}

// ---- With a device ------------------------------------------------------------------------------

class ParticlesDeviceTest : public ParticlesRenderTest
{
  protected:
    // The device is opened once for the suite and closed in TearDownTestSuite; when it cannot
    // open, every test in the suite is skipped in SetUp.
    static void SetUpTestSuite() { deviceOpen = OpenDrawingDevice(FrameW, FrameH); }
    static void TearDownTestSuite()
    {
        if (deviceOpen) CloseDrawingDevice();
        deviceOpen = false;
    }
    void SetUp() override
    {
        if (!deviceOpen) GTEST_SKIP() << "no display";
        ParticlesRenderTest::SetUp();
        TheVXBuffer.Init(12288);
    }
    // These are the states every pass must leave: blending off, depth writes on, stage 0
    // modulating colour and taking alpha from its first argument, and clamped addressing in both
    // directions. The after text names the pass that changed a state.
    static void ExpectDefaults(const char* after)
    {
        uint32_t v = 0;
        D3DDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
        EXPECT_EQ(v, 0u) << after;
        D3DDevice->GetRenderState(D3DRS_ZWRITEENABLE, &v);
        EXPECT_EQ(v, 1u) << after;
        D3DDevice->GetTextureStageState(0, D3DTSS_COLOROP, &v);
        EXPECT_EQ(v, static_cast<uint32_t>(D3DTOP_MODULATE)) << after;
        D3DDevice->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
        EXPECT_EQ(v, static_cast<uint32_t>(D3DTOP_SELECTARG1)) << after;
        D3DDevice->GetTextureStageState(0, D3DTSS_ADDRESSU, &v);
        EXPECT_EQ(v, static_cast<uint32_t>(D3DTADDRESS_CLAMP)) << after;
        D3DDevice->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
        EXPECT_EQ(v, static_cast<uint32_t>(D3DTADDRESS_CLAMP)) << after;
    }
    // One of every drawn type on the slope.
    static void SpawnScene(RenderTestUnit* shooter)
    {
        // Each spawn lands on a different block of the slope so that the particles do not hide one
        // another in the stored images.
        Particles.AddSmoke(0, 4.5f, 30, 4.5f, 12, 1);
        Particles.AddChimneySmoke(0, 5.5f, 40, 6.5f, 10);
        Particles.AddTrailSmoke(0, 6.5f, 40, 4.5f, 10, false);
        Particles.AddFlame(0, 9.5f, 40, 9.5f, 14, 1);
        Particles.AddDemonFlame(0, 10.5f, 40, 9.5f, 14, 1, 0);
        Particles.AddHeal(0, 11.5f, 50, 8.5f, 12);
        Particles.AddFireBall(0, shooter, nullptr, 3, 30, 11, 12, 0, 12, 0.3f);
        Particles.AddArrow(0, shooter, nullptr, 2.5f, 30, 12.5f, 12.5f, 0, 3.5f, PT_ARROW);
        Particles.AddCatapultStone(0, shooter, 2.5f, 30, 2.5f, 9.5f, 0, 12.5f, PT_CATAPULT_STONE);
        Particles.AddWaterRing(0, 7.5f, 20, 11.5f, true);
        Particles.AddWaterWave(0, 12.5f, 50, 4.5f, 2, 4);
        Particles.AddShipWave(0, 13.5f, 60, 12.5f, 1, 30, 0, 0, 0);
        Particles.AddOrderMarker(nullptr, nullptr, 8, 0, 6);
        Particles.AddBloodPool(0, 6.5f, 0, 9.5f);
        Particles.AddExplosionMark(0, 10.5f, 0, 5.5f, 2, 0);
        Particles.AddFloatingNumber(0, 8.5f, 60, 8.5f, 25, 0x00FF00);
        Particles.AddMinimapMarker(3, 3, 0xFF0000);
        const int laser = Particles.AddLaser(0, shooter, nullptr, 2, 40, 8, 14, 0, 8);
        // One update of 2 moves the fresh particles on before any pass draws them.
        Particles.Update(2);
        (void)laser;
    }
    static inline bool deviceOpen = false;
};

TEST_F(ParticlesDeviceTest, EveryPassRestoresTheDefaults)
{
    RenderTestUnit shooter(1, 1, 0);
    SpawnScene(&shooter);
    // The default states are checked first, so a failure after a pass points at that pass rather
    // than at the starting state.
    BeginTestFrame(0);
    ExpectDefaults("start");
    Particles.Render();
    ExpectDefaults("Render");
    Particles.RenderPreWater();
    ExpectDefaults("RenderPreWater");
    Particles.RenderMinimapMarkers();
    ExpectDefaults("RenderMinimapMarkers");
    Particles.RenderWaterFlashBlock(4, 4, 3, 1);
    ExpectDefaults("RenderWaterFlashBlock");
    Particles.RenderRainBlock(4, 4, 2, 255);
    ExpectDefaults("RenderRainBlock");
    Particles.RenderSnowBlock(4, 4, 2, 255);
    ExpectDefaults("RenderSnowBlock");
    const int wave = Particles.AddShipWave(0, 13.5f, 60, 12.5f, 1, 30, 0, 0, 0);
    Particles.RenderShipWaveParticle(wave);
    ExpectDefaults("RenderShipWaveParticle");
    // Clearing explored leaves the whole map unexplored, so the second ship-wave call takes its
    // early return, and that path must also leave the defaults in place.
    std::memset(Players[0].explored, 0, sizeof(Players[0].explored));
    Particles.RenderShipWaveParticle(wave); // never explored: the early return
    ExpectDefaults("RenderShipWaveParticle, unexplored");
    const int fountain = Particles.AddFountainWater(0, 8, 20, 8);
    Particles.RenderFountainWater(fountain);
    ExpectDefaults("RenderFountainWater");
    Particles.MapSpriteToSurface(nullptr, 8, 8, 2, 0);
    ExpectDefaults("MapSpriteToSurface");
    Particles.RenderGroundSprite(nullptr, 8, 10, 8, 2, 0, 0xFFFFFF);
    ExpectDefaults("RenderGroundSprite");
    Particles.Render2DSprite(nullptr, 100, 100, 10, 0, 0xFFFFFF);
    ExpectDefaults("Render2DSprite");
    EndTestFrame();
}

// ---- Frames -------------------------------------------------------------------------------------

std::vector<uint8_t> Downsample()
{
    // Each output byte is the rounded mean of one channel over an 8 x 8 cell: (sum + 32) / 64, so
    // 64 pixels of 0x20 give (2048 + 32) / 64 = 32.
    std::vector<uint8_t> out(size_t(Cols) * Rows * 3);
    for (int r = 0; r < Rows; r++)
        for (int c = 0; c < Cols; c++)
        {
            uint32_t sum[3] = {0, 0, 0};
            for (int y = r * Cell; y < (r + 1) * Cell; y++)
                for (int x = c * Cell; x < (c + 1) * Cell; x++)
                {
                    // ReadFramePixel is read as 0xRRGGBB, and each channel is pulled out by
                    // shifting.
                    const uint32_t p = ReadFramePixel(x, y);
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            for (int k = 0; k < 3; k++)
                out[(size_t(r) * Cols + c) * 3 + k] = static_cast<uint8_t>((sum[k] + Cell * Cell / 2) / (Cell * Cell));
        }
    return out;
}

bool WriteTga(const std::string& path, const std::vector<uint8_t>& rgb)
{
    // The header follows the TGA format: type 2 means uncompressed true colour, bytes 12 and 14
    // hold the width and height, byte 16 sets 24 bits per pixel, and 0x20 in byte 17 puts the
    // origin at the top left so rows keep the frame's order.
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = static_cast<uint8_t>(Cols);
    file[14] = static_cast<uint8_t>(Rows);
    file[16] = 24;
    file[17] = 0x20;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (int k = 2; k >= 0; k--) file.push_back(rgb[i + k]);
    return WriteWholeFile(path.c_str(), file.data(), file.size());
}

bool ReadTga(const std::string& path, std::vector<uint8_t>* rgb)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or short file, or one whose one-byte width or height differs from the 64 x 48
    // grid, is rejected so the comparison never reads past the data.
    if (file.size() < 18 + size_t(Cols) * Rows * 3 || file[12] != Cols || file[14] != Rows) return false;
    rgb->clear();
    // The triples are reversed back from blue, green, red into the RGB order that Downsample
    // produces.
    for (size_t i = 18; i + 2 < file.size(); i += 3)
        for (int k = 2; k >= 0; k--) rgb->push_back(file[i + k]);
    return true;
}

TEST_F(ParticlesDeviceTest, FramesOfThePassesMatchExpectedImages)
{
    // The test is skipped when the sample kit has not been built; otherwise the kit is mounted and
    // the real particle textures are loaded before the scene is spawned.
    if (!std::filesystem::exists(KitDir + "Particles/smoke.tga")) GTEST_SKIP() << "sample kit not built";
    MountDataFile(KitDir.c_str(), 0);
    Particles.LoadResources();
    RenderTestUnit shooter(1, 1, 0);
    SpawnScene(&shooter);
    // The expected images are only rewritten when the variable is exactly "1"; any other value
    // still runs the comparison.
    const bool regenerate = std::getenv("VORNK_REGENERATE_EXPECTED") &&
                            !std::strcmp(std::getenv("VORNK_REGENERATE_EXPECTED"), "1");
    const struct
    {
        const char* name;
        void (*draw)();
    } passes[] = {
        {"main", [] { Particles.Render(); }},
        {"prewater", [] { Particles.RenderPreWater(); }},
        {"minimap", [] { Particles.RenderMinimapMarkers(); }},
        {"weather", [] {
             for (int x = 2; x < 14; x++)
                 for (int y = 2; y < 14; y++)
                 {
                     // Every block from 2 to 13 gets a water flash. Blocks with x below 8 get rain
                     // and the rest get snow, with frame values that change from block to block so
                     // that different frames of the animation appear in one image.
                     Particles.RenderWaterFlashBlock(x, y, 9, (x + y) % 4);
                     if (x < 8) Particles.RenderRainBlock(x, y, (x * 3 + y) % 20, 255);
                     else Particles.RenderSnowBlock(x, y, (x + y * 5) % 16, 255);
                 }
         }},
    };
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.name);
        // The background is 0x202020, and the lit count below compares each channel with that same
        // 0x20.
        BeginTestFrame(0x202020);
        pass.draw();
        EndTestFrame();
        if (std::getenv("VORNK_SAVE_FRAMES")) SaveFramePpm(std::string("/tmp/particles_") + pass.name + ".ppm");
        const std::vector<uint8_t> small = Downsample();
        const std::string path = ExpectedDir + "particles_" + pass.name + ".tga";
        if (regenerate)
        {
            // In regenerate mode the image is written and the comparison is skipped for that pass.
            EXPECT_TRUE(WriteTga(path, small));
            continue;
        }
        std::vector<uint8_t> expected;
        ASSERT_TRUE(ReadTga(path, &expected)) << "no expected image " << path;
        int bad = 0, lit = 0;
        for (size_t i = 0; i < small.size(); i++)
        {
            // bad counts channels that stray from the expected image by more than the tolerance;
            // lit counts channels that differ from the background by more than the tolerance, so a
            // pass that draws nothing fails even if its expected image is blank.
            bad += std::abs(static_cast<int>(small[i]) - static_cast<int>(expected[i])) > Tolerance;
            lit += std::abs(static_cast<int>(small[i]) - 0x20) > Tolerance;
        }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(lit, 0) << "the pass drew nothing over the background";
    }
    // An empty path is mounted in place of the kit once all the passes have run.
    MountDataFile("", 0);
}
} // namespace test_C_Particles_Render
using namespace test_C_Particles_Render;

namespace test_C_Particles_Render
{
// A building that notes the brightness its model has when it draws itself.
class CRuinProbe : public CBuilding
{
  public:
    // A building on block (6, 6) with model slot 7; its Render records the brightness of its 3D
    // object at draw time, or -1 when it has none, along with the sink it was given, instead of
    // drawing.
    CRuinProbe() : CBuilding(6, 6, -1) { model = 7; }
    void Render(float sink) override
    {
        C3DObject* object = Get3DObject();
        brightness = object ? object->brightness : -1.0f;
        lastSink = sink;
        draws++;
    }
    float brightness = -1.0f;
    float lastSink = -1.0f;
    int draws = 0;
};
} // namespace test_C_Particles_Render

// A ruin draws its building with the model's brightness set to the fog level of its block.
TEST_F(ParticlesRenderTest, RuinsDrawAtTheFogLevel)
{
    // A model table is created so that slot 7 exists with brightness 1; a drawn ruin must replace
    // that value with its block's fog level.
    Objects3D = new C3DObject[ModelSlotCount];
    Objects3D[7].brightness = 1.0f;
    auto* building = new CRuinProbe();
    const int ruin = Particles.AddRuin(0, building);
    ASSERT_GE(ruin, 0);
    const int bx = static_cast<int>(Particles[ruin].x), bz = static_cast<int>(Particles[ruin].z);
    // The ruin's block gets an explored level of 102, so the expected brightness is 102 / 255 =
    // 0.4.
    Players[0].explored[bx * MapCornerSize + bz] = 102;
    Players[0].MarkViewWritten();
    Particles[ruin].frame = 20;
    Particles.RenderPreWater();
    EXPECT_EQ(building->draws, 1);
    EXPECT_FLOAT_EQ(building->brightness, 102.0f / 255.0f);
    // At frame 20 the ruin is expected to draw with a sink of 0.1.
    EXPECT_FLOAT_EQ(building->lastSink, 0.1f);
    // The particles are reset before the model table is freed, and the table pointer is cleared
    // afterwards.
    Particles.Reset();
    delete[] Objects3D;
    Objects3D = nullptr;
}
