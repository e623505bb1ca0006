// The objectives screen's scene: shared textures by exact name, lightmaps from 1, the colour file
// written next to the data folder's mesh, and a refused write that lets Init go on.
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "frontend/C_CtrlObjectives.h"
#include "frontend/C_SceneFiles.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// Three faces, one material each: "Wood", "Wood" and "wood"; one lightmap over all.
TSceneFiles WoodScene()
{
    TSceneFiles s;
    s.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const char* names[3] = {"Wood", "Wood", "wood"};
    for (int f = 0; f < 3; ++f)
    {
        TSceneFace face{};
        // Face 0 takes corners 0, 1, 2, face 1 takes 0, 2, 3, face 2 again 0, 1, 2.
        const int32_t corners[3] = {0, 1 + f % 2, 2 + f % 2};
        std::memcpy(face.vertex, corners, sizeof face.vertex);
        std::memcpy(face.lightVertex, corners, sizeof face.lightVertex);
        face.material = f;
        face.lightmap = 0;
        s.faces.push_back(face);
        TSceneMaterial m;
        m.name = names[f];
        m.firstFace = m.lastFace = f;
        s.materials.push_back(m);
    }
    s.lightmaps = {TSceneLightmap{0, 2}};
    s.lightVertexCount = 4;
    return s;
}

class ObjectivesScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = MakeTestDataFolder("objectives");
        fs::create_directories(folder + "Briefing/Scene");
        const TSceneFiles scene = WoodScene();
        // The light data is written from the same scene with an empty second argument.
        const std::vector<uint8_t> mesh = WriteSceneMesh(scene), lights = WriteSceneLights(scene, {});
        WriteBytes(folder + "Briefing/Scene/mesh.qjx", std::vector<unsigned char>(mesh.begin(), mesh.end()));
        WriteBytes(folder + "Briefing/Scene/lights.lmp", std::vector<unsigned char>(lights.begin(), lights.end()));
        Config.Logging = 1;
        TheLog.Create((folder + "game.log").c_str());
    }
    void TearDown() override
    {
        // Frees the scene each test loads, since the screen object is shared between tests.
        CtrlObjectives.FreeScene();
        Config.Logging = 0;
    }
    std::string folder;
};

TEST_F(ObjectivesScreenTest, LoadsTheSceneAndWritesItsColours)
{
    CtrlObjectives.Init();
    EXPECT_EQ(CtrlObjectives.slotCount, 2);
    // "Wood" twice shares slot 0; "wood" differs only in case and gets slot 1, so two slots.
    EXPECT_EQ(CtrlObjectives.scene.materialSlots, (std::vector<int32_t>{0, 0, 1}));
    ASSERT_EQ(CtrlObjectives.scene.lightmapFiles.size(), 1u);
    // The file is numbered from 1, although the lightmap index is 0.
    EXPECT_EQ(CtrlObjectives.scene.lightmapFiles[0], "Briefing\\Scene\\lmp\\lightmap1.tga");
    const std::vector<unsigned char> colours = ReadBytes(folder + "Briefing/Scene/mesh.qjx.color");
    // The colour file is written next to the mesh and must hold 36 bytes.
    EXPECT_EQ(colours.size(), 36u);
    EXPECT_EQ(CtrlObjectives.Run1Frame(), nullptr);
    const std::string log = ReadText(folder + "game.log");
    // The load must start and finish in the log, in that order.
    const size_t first = log.find("Loading mesh:Briefing\\Scene\\mesh.qjx"), last = log.find("Mesh loaded");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(first, last);
}

TEST_F(ObjectivesScreenTest, RefusedColourWriteIsLoggedAndInitGoesOn)
{
    // A folder standing at the file's path makes the write fail; the log records it, and Init
    // still builds both slots.
    fs::create_directories(folder + "Briefing/Scene/mesh.qjx.color"); // a folder where the file goes
    CtrlObjectives.Init();
    EXPECT_EQ(CtrlObjectives.slotCount, 2);
    EXPECT_NE(ReadText(folder + "game.log").find("Cannot write file: "), std::string::npos);

    // A damaged mesh: the scene stays empty.
    TheLog.Create((folder + "game2.log").c_str());
    // Three bytes are no mesh: Init leaves no slots and no faces.
    WriteBytes(folder + "Briefing/Scene/mesh.qjx", {1, 2, 3});
    CtrlObjectives.Init();
    EXPECT_EQ(CtrlObjectives.slotCount, 0);
    EXPECT_TRUE(CtrlObjectives.scene.files.faces.empty());
}
} // namespace
