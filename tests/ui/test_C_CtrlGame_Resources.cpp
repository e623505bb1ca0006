// The in-game media: the loading table's steps, the load time text, the loaded parameters of a
// few slots, reloading on a detail change, and an empty data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "script/C_Script.h"
#include "ui/C_CtrlGame.h"
#include "platform/P_Device.h"

namespace test_C_CtrlGame_Resources
{
std::string Folder;

// Each writer below builds its path by joining a file name straight onto this string, with no
// separator added. It is set once per suite in SetUpTestSuite.
void WritePicture(const std::string& name, uint32_t colour)
{
    // The ASSERT_TRUE checks below return only from this helper on failure, not from the calling
    // test.
    std::filesystem::path p = Folder + name;
    std::filesystem::create_directories(p.parent_path());
    CTGA c;
    ASSERT_TRUE(c.Create(8, 8));
    for (int i = 0; i < 64; ++i)
        c.pixels[i] = colour;
    ASSERT_TRUE(c.Save(p.c_str()));
}

// Top half one colour, bottom half another.
void WriteTwoColours(const std::string& name, uint32_t top, uint32_t bottom)
{
    std::filesystem::path p = Folder + name;
    std::filesystem::create_directories(p.parent_path());
    CTGA c;
    ASSERT_TRUE(c.Create(8, 8));
    for (int i = 0; i < 64; ++i)
        c.pixels[i] = i < 32 ? top : bottom;
    ASSERT_TRUE(c.Save(p.c_str()));
}

// How many texels of the first level carry each 4-bit alpha; -1 when a texel is not white.
std::map<int, int> AlphaCounts(const CTexture& t)
{
    // A missing texture gives an empty map, so the comparison with the expected counts fails
    // rather than crashing.
    std::map<int, int> counts;
    if (!t.texture)
        return counts;
    for (uint16_t texel : t.texture->levels[0].texels)
        ++counts[(texel & 0xFFF) == 0xFFF ? texel >> 12 : -1];
    return counts;
}

// The message-pump hook raises this once per call during a load. The empty-folder test expects 484
// calls, the same as GameResourceStepCount.
int PumpedSteps = 0;

void WriteMesh(const std::string& name)
{
    std::filesystem::path p = Folder + name;
    std::filesystem::create_directories(p.parent_path());
    TMeshFile m;
    // The eighteen values make three vertices of six values each, and the one face joins vertices
    // 0, 1 and 2. The reload check expects faceCount 1 from this mesh.
    m.vertices = {0, 0, 0, 0, 1, 0, 10, 0, 0, 0, 1, 0, 0, 0, 10, 0, 1, 0};
    m.faces.push_back(TMeshFace{0, 1, 2, {0, 1, 0}, {0, 0, 1}, 0});
    ASSERT_TRUE(WriteMeshFile(p.c_str(), m));
}

class ResourcesTest : public ::testing::Test
{
  protected:
    // The device and the global slot arrays that LoadGameResources fills are made once and shared
    // by every test in the suite.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        Folder = MakeTestDataFolder("ingame-media");
        Objects3D = new C3DObject[ModelSlotCount];
        MarkerTextures = new CTexture[MarkerTextureCount];
        Images2D = new C2DImage[InterfaceImageCount];
    }
    static void TearDownTestSuite()
    {
        delete[] Objects3D;
        // ScriptSignTexture points into MarkerTextures, so it is cleared before that array is
        // freed.
        ScriptSignTexture = nullptr;
    delete[] MarkerTextures;
        delete[] Images2D;
        Objects3D = nullptr;
        MarkerTextures = nullptr;
        Images2D = nullptr;
        CtrlGame.ResourcesLoaded = false;
        CloseDrawingDevice();
    }
};
} // namespace test_C_CtrlGame_Resources
using namespace test_C_CtrlGame_Resources;

TEST(GameResourceTable, FillsTheBarExactly)
{
    EXPECT_EQ(GameResourceStepCount(), 484);
}

TEST(GameResourceTable, LoadTimeText)
{
    const struct
    {
        uint32_t ms;
        const char* text;
    } cases[] = {{3050, "3.05"}, {12345, "12.34"}, {12050, "12.05"}, {999, "0.99"}, {0, "0.00"}};
    for (const auto& c : cases)
    {
        char text[32];
        FormatLoadTime(c.ms, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ResourcesTest, EmptyFolderLeavesEverySlotEmpty)
{
    // Clearing the flag makes the load run every step, even after an earlier test loaded.
    CtrlGame.ResourcesLoaded = false;
    PumpedSteps = 0;
    // The music hook does nothing here and the pump hook counts steps. Both are set back to null
    // afterwards.
    CLoadingScreen::UpdateMusicHook = [] {};
    CLoadingScreen::PumpMessagesHook = [] { ++PumpedSteps; };
    CtrlGame.LoadGameResources();
    CLoadingScreen::UpdateMusicHook = nullptr;
    CLoadingScreen::PumpMessagesHook = nullptr;
    EXPECT_TRUE(CtrlGame.ResourcesLoaded);
    EXPECT_EQ(PumpedSteps, 484);
    for (int i = 0; i < ModelSlotCount; ++i)
        EXPECT_EQ(Objects3D[i].faceCount, 0) << i;
    for (int i : {0, 1, 27, 176})
        EXPECT_EQ(Images2D[i].width, 0) << i;
    // A game frame still draws with every slot empty.
    BeginTestFrame(0);
    CtrlGame.RenderGame();
    EndTestFrame();
}

TEST_F(ResourcesTest, LoadedParametersAndReload)
{
    WriteTwoColours("InGame/unitmarker.tga", 0xFF000080, 0xFF0000FF);
    WriteTwoColours("InGame/minimap_sign_custom.tga", 0xFF000080, 0xFF0000FF);
    WriteMesh("Objects/Decoration/grass-1.qjx");
    WriteMesh("Objects/Decoration/grass-2.qjx");
    WritePicture("Objects/Decoration/grass.tga", 0xFF00FF00);
    WriteMesh("Objects/Tree/oak2.qjx");
    WritePicture("Objects/Tree/oak2-1.tga", 0xFF008000);
    WriteMesh("Objects/Units/Worker/stand.qjx");
    WriteMesh("Objects/Units/Worker/walk.qjx");
    WritePicture("Objects/Units/Worker/texture.tga", 0xFF808080);

    const struct
    {
        int setting;
        int halvings;
    } details[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {7, 0}};
    for (const auto& d : details)
    {
        SCOPED_TRACE(d.setting);
        Config.UnitTextureDetail = d.setting;
        CtrlGame.LoadGameResources();
        ASSERT_TRUE(CtrlGame.ResourcesLoaded);
        C3DObject& worker = Objects3D[0];
        // The worker gets eight texture slots, one for each entry of PlayerColorTable.
        ASSERT_EQ(worker.slotCount, 8);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(worker.textures[i].playerColor, PlayerColorTable[i]);
            EXPECT_EQ(worker.textures[i].detail, d.halvings);
            EXPECT_EQ(worker.textures[i].clone, 0);
            EXPECT_EQ(Objects3D[1].textures[i].clone, 1); // walk shares stand's textures
            EXPECT_EQ(Objects3D[1].textures[i].texture, worker.textures[i].texture);
        }
    }
    // The texture detail is set back to 3 before the other slots are checked.
    Config.UnitTextureDetail = 3;
    CtrlGame.LoadGameResources();

    C3DObject& grass = Objects3D[239];
    ASSERT_EQ(grass.slotCount, 1);
    EXPECT_EQ(grass.textures[0].code, 12);
    EXPECT_EQ(grass.alpha, 160);
    EXPECT_EQ(Objects3D[240].textures[0].clone, 1);
    // Only oak2-1.tga was written, so the first slot loads it and the other three are clones.
    C3DObject& oak2 = Objects3D[216];
    ASSERT_EQ(oak2.slotCount, 4);
    EXPECT_EQ(oak2.textures[0].clone, 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(oak2.textures[i].clone, 1);
    EXPECT_NE(MarkerTextures[0].texture, nullptr);
    EXPECT_EQ(MarkerTextures[0].alpha, PerPixelAlpha);
    EXPECT_EQ(MarkerTextures[5].code, 12);
    EXPECT_EQ(ScriptSignTexture, &MarkerTextures[5]);
    EXPECT_EQ(MarkerTextures[4].texture, nullptr);
    // White, the blue as alpha: halved for the minimap sign.
    EXPECT_EQ(AlphaCounts(MarkerTextures[0]), (std::map<int, int>{{0x8, 32}, {0xF, 32}}));
    // The blue values 0x80 and 0xFF give alpha 8 and 15 on the marker. Halved for the sign they
    // give 4 and 7, since 15 / 2 is 7. Each value covers 32 texels.
    EXPECT_EQ(AlphaCounts(MarkerTextures[5]), (std::map<int, int>{{0x4, 32}, {0x7, 32}}));

    // Equal details: nothing happens. A terrain detail change reloads the whole set and leaves the
    // live counters where they were.
    const int textures = GlobalFunc::GetTextureReferences();
    // These counters are compared after the reload to show it released as many textures and
    // objects as it made.
    const int objects = GlobalFunc::Get3DObjectReferences();
    plat::Texture* before = Objects3D[239].textures[0].texture;
    const std::string log = MakeTempFolder("ingame-log") + "/game.log";
    Config.Logging = 1;
    // With logging on, the log holds only its header until a load writes to it.
    TheLog.Create(log.c_str());
    const std::string header = ReadText(log);
    CtrlGame.LoadGameResources();
    EXPECT_EQ(Objects3D[239].textures[0].texture, before);
    // An unchanged log and the same texture pointer show that the load with equal details did
    // nothing.
    EXPECT_EQ(ReadText(log), header);
    // This always changes the value: 2 becomes 1, and anything else becomes 2.
    Config.TerrainTextureDetail = Config.TerrainTextureDetail == 2 ? 1 : 2;
    CtrlGame.LoadGameResources();
    Config.Logging = 0;
    const std::string reload = ReadText(log);
    // The reload writes the normal load message and not the word "ReLoaded".
    EXPECT_NE(reload.find("Game files loaded:"), std::string::npos);
    EXPECT_EQ(reload.find("ReLoaded"), std::string::npos);
    EXPECT_EQ(GlobalFunc::GetTextureReferences(), textures);
    EXPECT_EQ(GlobalFunc::Get3DObjectReferences(), objects);
    EXPECT_EQ(Objects3D[239].faceCount, 1);
}
