// Buildings' ground shadows drawn into a real headless frame and read back.
#include "buildings/C_Building.h"
#include "buildings/C_BuildingRender.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Texture.h"
#include "platform/P_Device.h"
#include "tests/support/DrawingDevice.h"
#include "world/C_GameMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr int FrameW = 640, FrameH = 480;

class Hut : public CBuilding
{
  public:
    explicit Hut(uint32_t slot = 129) : CBuilding(6, 6, 0) { model = slot; }
};

class ShadowFrameTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { deviceOpen = OpenDrawingDevice(FrameW, FrameH); }
    static void TearDownTestSuite()
    {
        if (deviceOpen) CloseDrawingDevice();
    }
    void SetUp() override
    {
        if (!deviceOpen) GTEST_SKIP() << "no display";
        TheMap.width = TheMap.height = 16;
        for (int& c : TheMap.CornerHeight)
            c = 0;
        for (TMapBlock& b : TheMap.Blocks)
            b.splitDiagonal = 0;
        // Straight down on the shadow grid: map x to the right, map y down the frame.
        TheMap.centreX = 7.5f;
        TheMap.centreY = 5.5f;
        for (float& r : TheMap.viewRotation)
            r = 0;
        TheMap.viewRotation[0] = 1;
        TheMap.viewRotation[5] = -1;
        TheMap.viewRotation[7] = 1;
        TheMap.viewOffset[0] = TheMap.viewOffset[1] = 0;
        TheMap.viewOffset[2] = 300;
        saved = Objects3D;
        models.reset(new C3DObject[ModelSlotCount]);
        Objects3D = models.get();
        for (int slot : {129, 130})
            MakeShadowTexture(models[slot]);
    }
    // The shadow texture as the loader makes it: mask 255 on the left half of the grid, 0 right.
    static void MakeShadowTexture(C3DObject& model)
    {
        model.textures = new CTexture[10];
        model.slotCount = 10;
        CTexture& shadow = model.textures[8];
        shadow.code = 12;
        shadow.alpha = 80;
        shadow.colorKey = 0;
        shadow.singleLevel = 1;
        std::vector<uint32_t> canvas(16 * 16);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++)
                canvas[r * 16 + c] = c < 8 ? 0xFFFFFFu : 0u;
        shadow.Create(16, 16);
        shadow.SetImageFromMem(16, 16, canvas.data());
    }
    // The standing states the shadows change, as they must be again after drawing them.
    static void ExpectStandingStates()
    {
        uint32_t v = 0;
        D3DDevice->GetRenderState(plat::D3DRS_ALPHAFUNC, &v);
        EXPECT_EQ(v, plat::D3DCMP_ALWAYS);
        D3DDevice->GetRenderState(plat::D3DRS_ALPHABLENDENABLE, &v);
        EXPECT_EQ(v, 0u);
        D3DDevice->GetRenderState(plat::D3DRS_ZWRITEENABLE, &v);
        EXPECT_EQ(v, 1u);
        D3DDevice->GetTextureStageState(0, plat::D3DTSS_MAGFILTER, &v);
        EXPECT_EQ(v, plat::D3DTEXF_POINT);
    }
    void TearDown() override
    {
        models.reset();
        Objects3D = saved;
        TheMap.width = TheMap.height = 0;
    }
    static bool deviceOpen;
    std::unique_ptr<C3DObject[]> models;
    C3DObject* saved = nullptr;
};
bool ShadowFrameTest::deviceOpen = false;

TEST_F(ShadowFrameTest, MaskedTexelsDarkenTheGroundByAThirdAndKeyedOnesLeaveIt)
{
    Hut hut;
    BeginTestFrame(0x909090);
    hut.RenderShadow();
    const int draws = plat::DrawCount();
    RenderBuildingShadows();
    EXPECT_EQ(plat::DrawCount() - draws, 1);
    ExpectStandingStates();
    EndTestFrame();
    // The grid (x 6..9, y 4..7) is centred; its left third lies left of the frame's centre.
    const uint32_t dark = ReadFramePixel(FrameW / 2 - 40, FrameH / 2);
    const uint32_t light = ReadFramePixel(FrameW / 2 + 40, FrameH / 2);
    const uint32_t outside = ReadFramePixel(10, 10);
    const int expected = 0x90 * (255 - 85) / 255; // alpha 80 is kept as 5 of 15
    for (int shift : {0, 8, 16})
    {
        EXPECT_NEAR(static_cast<int>((dark >> shift) & 0xFF), expected, 3) << std::hex << dark;
        EXPECT_EQ((light >> shift) & 0xFF, 0x90u) << std::hex << light;
        EXPECT_EQ((outside >> shift) & 0xFF, 0x90u);
    }
}

// Shadows gathered into one draw per texture still darken as if each were drawn alone.
TEST_F(ShadowFrameTest, GatheredShadowsDarkenOncePerBuildingInOneDrawPerTexture)
{
    Hut first, second, third(130);
    BeginTestFrame(0x909090);
    first.RenderShadow();
    third.RenderShadow();
    second.RenderShadow();
    const int draws = plat::DrawCount();
    RenderBuildingShadows();
    EXPECT_EQ(plat::DrawCount() - draws, 2);
    ExpectStandingStates();
    EndTestFrame();
    const uint32_t dark = ReadFramePixel(FrameW / 2 - 40, FrameH / 2);
    const uint32_t light = ReadFramePixel(FrameW / 2 + 40, FrameH / 2);
    const double keep = (255.0 - 85.0) / 255.0;
    const int expected = static_cast<int>(0x90 * keep * keep * keep);
    for (int shift : {0, 8, 16})
    {
        EXPECT_NEAR(static_cast<int>((dark >> shift) & 0xFF), expected, 4) << std::hex << dark;
        EXPECT_EQ((light >> shift) & 0xFF, 0x90u) << std::hex << light;
    }
}
} // namespace
