// The briefing scene reader: a written scene reads back, and every damaged form is refused with
// the file's name and its reason, leaving an empty scene.
#include "engine/C_File.h"
#include "frontend/C_SceneFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Two triangles (a quad), two materials (one map quarter), one lightmap over both faces.
TSceneFiles QuadScene()
{
    // Four corners of a unit square, each given as x, y, z.
    TSceneFiles s;
    s.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    for (int f = 0; f < 2; ++f)
    {
        TSceneFace face{};
        // The square is split along its diagonal from corner 0 to corner 2. The light vertices use
        // the same indices as the mesh vertices.
        const int32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        std::memcpy(face.vertex, corners[f], sizeof face.vertex);
        std::memcpy(face.lightVertex, corners[f], sizeof face.lightVertex);
        for (int k = 0; k < 6; ++k)
            face.uv[k] = face.lightUV[k] = 0.25f * static_cast<float>(k % 4);
        face.material = f;
        face.lightmap = 0;
        s.faces.push_back(face);
    }
    TSceneMaterial wood, map;
    wood.name = "wood.tga";
    wood.firstFace = wood.lastFace = 0;
    map.name = "Map1";
    // The reader marks this material as a map material, and the first one as not, as the read-back
    // test checks.
    map.kind = 2;
    map.firstFace = map.lastFace = 1;
    s.materials = {wood, map};
    // One lightmap that covers faces 0 through 1.
    s.lightmaps = {TSceneLightmap{0, 1}};
    s.lightVertexCount = 4;
    return s;
}

// Writes four bytes in the host's byte order over whatever is at `at`. The caller must keep at + 4
// within the buffer.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Byte offsets of the quad scene's mesh file.
constexpr size_t FirstFace = 12 + 4 * 12;
// The mesh file starts with a 12-byte header of three counts (vertices at offset 0, faces at 4,
// materials at 8), then 12 bytes per vertex, so FirstFace is 60. In a face, the vertex indices
// start at offset 0 and the material index is at offset 36.
constexpr size_t FaceSize = 45;
// 60 + 2 * 45 = 150. A material starts with one byte, its name length sits at +1 and its name at
// +5, so the zero after "wood.tga" is at +13.
constexpr size_t FirstMaterial = FirstFace + 2 * FaceSize;
// Lights file: header 12, four vertices of 13 bytes, one lightmap of 8, then the faces.
constexpr size_t LightFaces = 12 + 4 * 13 + 8;

// Returns the reader's error text, empty on success. It also checks that success and an empty
// error always come together.
std::string Parse(const std::vector<uint8_t>& mesh, const std::vector<uint8_t>& lights, TSceneFiles* out)
{
    CStr error;
    const bool ok = ParseSceneFiles("mesh.qjx", mesh.data(), mesh.size(), "lights.lmp", lights.data(),
                                    lights.size(), out, &error);
    EXPECT_EQ(ok, error.Length() == 0);
    return error.c_str();
}
} // namespace

TEST(SceneFilesRead, WrittenSceneReadsBack)
{
    const TSceneFiles scene = QuadScene();
    TSceneFiles back;
    // An empty colour list for the lights file.
    EXPECT_EQ(Parse(WriteSceneMesh(scene), WriteSceneLights(scene, {}), &back), "");
    ASSERT_EQ(back.faces.size(), 2u);
    EXPECT_EQ(back.vertices, scene.vertices);
    EXPECT_EQ(back.faces[1].vertex[2], 3);
    EXPECT_EQ(back.faces[1].material, 1);
    EXPECT_EQ(back.faces[0].lightmap, 0);
    EXPECT_FLOAT_EQ(back.faces[0].uv[1], 0.25f);
    ASSERT_EQ(back.materials.size(), 2u);
    EXPECT_STREQ(back.materials[0].name.c_str(), "wood.tga");
    EXPECT_FALSE(back.materials[0].isMap);
    EXPECT_TRUE(back.materials[1].isMap);
    EXPECT_EQ(back.materials[1].kind, 2);
    EXPECT_EQ(back.lightmaps[0].lastFace, 1);
    EXPECT_EQ(back.lightVertexCount, 4);
}

TEST(SceneFilesRead, DamagedFilesRefusedWithReason)
{
    const TSceneFiles scene = QuadScene();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        bool inLights;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // Each case damages one field of freshly written files. The limit cases use counts one above
    // 131072 vertices or faces, 128 materials and 1024 lightmaps. Face vertex indices run from 1
    // to the vertex count, so for four vertices both 0 and 5 are refused.
    const Case cases[] = {
        {"negative vertices", false, [](auto& b) { PutInt(b, 0, -1); }, "negative vertex count"},
        {"vertices past the end", false, [](auto& b) { PutInt(b, 0, 5000); }, "vertex count past the end"},
        {"vertex limit", false, [](auto& b) { PutInt(b, 0, 131073); }, "too many vertex count"},
        {"faces past the end", false, [](auto& b) { PutInt(b, 4, 3); }, "counts past the end"},
        {"face limit", false, [](auto& b) { PutInt(b, 4, 131073); }, "too many face count"},
        {"material limit", false, [](auto& b) { PutInt(b, 8, 129); }, "too many material count"},
        {"non-finite vertex", false, [&](auto& b) { std::memcpy(b.data() + 12, &nan, 4); }, "non-finite vertex"},
        {"vertex index 0", false, [](auto& b) { PutInt(b, FirstFace, 0); }, "vertex index out of range"},
        {"vertex index past", false, [](auto& b) { PutInt(b, FirstFace + 8, 5); }, "vertex index out of range"},
        {"material index", false, [](auto& b) { PutInt(b, FirstFace + 36, 3); }, "material index out of range"},
        {"name length 0", false, [](auto& b) { PutInt(b, FirstMaterial + 1, 0); }, "bad material name length"},
        {"name length 257", false, [](auto& b) { PutInt(b, FirstMaterial + 1, 257); }, "bad material name length"},
        {"name without zero", false, [](auto& b) { b[FirstMaterial + 5 + 8] = 'x'; }, "material name without its zero"},
        {"material range", false, [](auto& b) { PutInt(b, b.size() - 4, 3); }, "material faces out of range"},
        {"material range reversed", false,
         [](auto& b) {
             // The last material's face range is the file's final eight bytes. Setting its first
             // face to 2 and its last to 1 makes the range run backwards.
             PutInt(b, b.size() - 8, 2);
             PutInt(b, b.size() - 4, 1);
         },
         "material faces out of range"},
        {"truncated", false, [](auto& b) { b.resize(b.size() - 1); }, "truncated material faces"},
        {"faces differ", true, [](auto& b) { PutInt(b, 0, 1); }, "face count differs from the mesh"},
        {"negative lightmaps", true, [](auto& b) { PutInt(b, 8, -2); }, "negative lightmap count"},
        {"lightmap limit", true, [](auto& b) { PutInt(b, 8, 1025); }, "too many lightmap count"},
        {"lightmap vertices past", true, [](auto& b) { PutInt(b, 4, 100000); }, "lightmap vertex count past the end"},
        {"lightmap vertex index", true, [](auto& b) { PutInt(b, LightFaces, 9); }, "lightmap vertex index out of range"},
        {"lightmap index", true, [](auto& b) { PutInt(b, LightFaces + 12, 2); }, "lightmap index out of range"},
        {"lightmap range", true, [](auto& b) { PutInt(b, LightFaces - 4, 7); }, "lightmap faces out of range"},
        {"non-finite lightmap uv", true, [&](auto& b) { std::memcpy(b.data() + LightFaces + 16, &nan, 4); },
         "non-finite lightmap coordinate"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> mesh = WriteSceneMesh(scene), lights = WriteSceneLights(scene, {});
        c.damage(c.inLights ? lights : mesh);
        // The output starts as a full scene, so the emptiness check proves a refusal clears it
        // rather than leaving it untouched.
        TSceneFiles out = QuadScene();
        // The message names the damaged file as the parser was given it, with the reason in
        // parentheses.
        const std::string expected =
            std::string("Damaged file: ") + (c.inLights ? "lights.lmp" : "mesh.qjx") + " (" + c.reason + ")";
        EXPECT_EQ(Parse(mesh, lights, &out), expected) << c.what;
        EXPECT_TRUE(out.faces.empty() && out.vertices.empty() && out.materials.empty()) << c.what;
    }

    // A fifth map material is refused; four are fine.
    TSceneFiles maps = QuadScene();
    // Together with "Map1", four more map materials make five, which is one too many. Removing one
    // leaves four, which parse.
    for (int i = 0; i < 4; ++i)
    {
        TSceneMaterial m;
        m.name = "MAP";
        maps.materials.push_back(m);
    }
    TSceneFiles out;
    EXPECT_EQ(Parse(WriteSceneMesh(maps), WriteSceneLights(maps, {}), &out),
              "Damaged file: mesh.qjx (too many map materials)");
    maps.materials.pop_back();
    EXPECT_EQ(Parse(WriteSceneMesh(maps), WriteSceneLights(maps, {}), &out), "");
}

TEST(SceneFilesRead, FilesAndColoursThroughFileSystem)
{
    std::string dir = MakeTempFolder("scene");
    ASSERT_FALSE(dir.empty());
    dir += "/";
    // The temporary folder is mounted as the data root, so the game's relative paths resolve
    // inside it.
    MountDataFile(dir.c_str(), 0);
    const TSceneFiles scene = QuadScene();
    const std::vector<uint8_t> mesh = WriteSceneMesh(scene), lights = WriteSceneLights(scene, {1, 2, 3});
    WriteBytes(dir + "Scene/mesh.qjx", std::vector<unsigned char>(mesh.begin(), mesh.end()));
    WriteBytes(dir + "Scene/lights.lmp", std::vector<unsigned char>(lights.begin(), lights.end()));
    // Colour data is 12 bytes per face, so 2 faces need exactly 24 bytes. The 23-byte file is one
    // short.
    WriteBytes(dir + "Scene/good.color", std::vector<unsigned char>(24, 0xFF));
    WriteBytes(dir + "Scene/bad.color", std::vector<unsigned char>(23, 0xFF));

    TSceneFiles out;
    CStr error;
    // The game's paths use backslashes while the files were written with '/'. The read must
    // resolve one to the other.
    EXPECT_TRUE(ReadSceneFiles("Scene\\mesh.qjx", "Scene\\lights.lmp", &out, &error));
    EXPECT_EQ(out.faces.size(), 2u);
    // A missing file fails with its name, and the scene from the earlier successful read is
    // cleared.
    EXPECT_FALSE(ReadSceneFiles("Scene\\mesh.qjx", "Scene\\none.lmp", &out, &error));
    EXPECT_STREQ(error.c_str(), "File not found: Scene\\none.lmp");
    EXPECT_TRUE(out.faces.empty());

    std::vector<uint8_t> colours;
    EXPECT_TRUE(ReadSceneColours("Scene\\good.color", 2, &colours));
    EXPECT_EQ(colours.size(), 24u);
    // A file of the wrong size is refused, and the output is left empty.
    EXPECT_FALSE(ReadSceneColours("Scene\\bad.color", 2, &colours));
    EXPECT_TRUE(colours.empty());
    EXPECT_FALSE(ReadSceneColours("Scene\\none.color", 2, &colours));
    // The file system is shut down before the folder it mounted is deleted.
    ShutdownFileSystem();
    std::filesystem::remove_all(dir);
}
