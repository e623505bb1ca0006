/*
 * Exercises C3DObject on meshes written by WriteMeshFile: loading and rejecting damaged files,
 * frame blocks, scaling, per-vertex shading and damage tinting, both transform paths, the screen
 * rectangle and the hit test. Square builds a two-triangle quad plus an eight-corner hit box.
 * ReadBytes, PutInt and WriteBytes let a test patch a good file's raw bytes. The suite opens one
 * 1024 x 768 device, so the screen centre is (512, 384). TearDown resets the two Config switches
 * the tests change, so one test's settings do not reach the next.
 */
#include "engine/C_3DObject.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "tests/support/DrawingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace test_C_3DObject
{
std::string MeshFolder;

class MeshTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        MeshFolder = MakeTestDataFolder("meshes");
    }
    static void TearDownTestSuite() { CloseDrawingDevice(); }
    void TearDown() override
    {
        Config.UseHWTnL = 0;
        Config.UnitDamage = 0;
    }
};

// A square of side 2h in the z = 0 plane facing -z, and a thin hit box around it.
TMeshFile Square(float h, int frames)
{
    // Each vertex is six floats, position then normal. Vertices 0 to 3 form the quad with normal
    // (0, 0, -1), and vertices 4 to 11 are the box corners at z = -1 and 1 with normal (0, 1, 0).
    TMeshFile m;
    const float q[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (auto& c : q)
        m.vertices.insert(m.vertices.end(), {c[0], c[1], 0, 0, 0, -1});
    // (p1 - p0) x (p2 - p0) along -z: 0, 3, 2 and 0, 2, 1.
    m.faces.push_back(TMeshFace{0, 3, 2, {0, 0, 1}, {1, 0, 0}, 0});
    m.faces.push_back(TMeshFace{0, 2, 1, {0, 1, 1}, {1, 0, 1}, 0});
    THitBox b{};
    for (int i = 0; i < 8; ++i)
    {
        m.vertices.insert(m.vertices.end(), {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? 1.0f : -1.0f, 0, 1, 0});
        b.corner[i] = 4 + i;
    }
    // Sides wound outward; the front (-z) side first.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 4; ++i)
            b.side[s][i] = 4 + sides[s][i];
    m.boxes.push_back(b);
    // A one-frame mesh gets no frame blocks. Otherwise frame f copies every vertex and raises the
    // quad's y (float i * 6 + 1) by 10 (f + 1), so frame 0 adds 10 and frame 2 adds 30.
    for (int f = 0; f < frames && frames > 1; ++f)
    {
        std::vector<float> frame = m.vertices;
        for (size_t i = 0; i < 4; ++i)
            frame[i * 6 + 1] += 10.0f * (float)(f + 1);
        m.frames.push_back(frame);
    }
    return m;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(WriteWholeFile(path.c_str(), bytes.data(), bytes.size()));
}

void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    memcpy(&b[at], &v, 4);
}

const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Negates x and z; the lit-quad test uses it to look at the quad from behind.
const float TurnedAround[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
} // namespace test_C_3DObject
using namespace test_C_3DObject;

TEST_F(MeshTest, WriterRoundTripOneFrame)
{
    ASSERT_TRUE(WriteMeshFile((MeshFolder + "one.qjx").c_str(), Square(20, 1)));
    // 24 header bytes, 12 vertices of 24 bytes, 2 faces of 41 and 1 box of 128 make 522 bytes,
    // with no frame block for a single frame.
    EXPECT_EQ(ReadBytes(MeshFolder + "one.qjx").size(), 24u + 12 * 24 + 2 * 41 + 128);
    C3DObject o;
    ASSERT_TRUE(o.Load("one.qjx", 1));
    EXPECT_EQ(o.vertexCount, 12);
    EXPECT_EQ(o.faceCount, 2);
    EXPECT_EQ(o.frameCount, 1);
    EXPECT_EQ(o.boxCount, 1);
    EXPECT_EQ(o.faces[1].c, 1);
    EXPECT_FLOAT_EQ(o.faces[1].u[1], 1.0f);
    // Positions pack x, y, z per vertex, so index 3 is vertex 1's x, h = 20.
    EXPECT_FLOAT_EQ(o.positions[0][3], 20.0f);
    EXPECT_FLOAT_EQ(o.normals[0][2], -1.0f);
    EXPECT_FLOAT_EQ(o.boxes[0].min[0], -20.0f);
    EXPECT_FLOAT_EQ(o.boxes[0].max[2], 1.0f);
    EXPECT_FLOAT_EQ(o.extents[1], 20.0f);
}

TEST_F(MeshTest, WriterRoundTripThreeFrames)
{
    ASSERT_TRUE(WriteMeshFile((MeshFolder + "three.qjx").c_str(), Square(20, 3)));
    C3DObject o;
    ASSERT_TRUE(o.Load("three.qjx", 1));
    EXPECT_EQ(o.frameCount, 3);
    // Frame 0 is the first frame block; the vertex block seeds the transformed positions.
    EXPECT_FLOAT_EQ(o.positions[0][1], -20.0f + 10.0f);
    // Frame 2 gives -20 + 30 = 10, while transformed keeps the unanimated -20.
    EXPECT_FLOAT_EQ(o.positions[2][1], -20.0f + 30.0f);
    EXPECT_FLOAT_EQ(o.transformed[1], -20.0f);
    // A box whose corners all lie below zero still has a maximum of 0.
    EXPECT_FLOAT_EQ(o.boxes[0].max[1], 20.0f);
    // Scaling by 2 doubles positions and boxes (10 to 20, -20 to -40) but leaves the unit normals
    // unchanged.
    o.Scale(2.0f);
    EXPECT_FLOAT_EQ(o.positions[2][1], 20.0f);
    EXPECT_FLOAT_EQ(o.normals[2][2], -1.0f);
    EXPECT_FLOAT_EQ(o.boxes[0].min[0], -40.0f);
}

TEST_F(MeshTest, DamagedMeshes)
{
    ASSERT_TRUE(WriteMeshFile((MeshFolder + "base.qjx").c_str(), Square(20, 3)));
    const std::vector<uint8_t> good = ReadBytes(MeshFolder + "base.qjx");
    // Block offsets: vertices at 24, faces at 24 + 288 = 312, boxes at 312 + 82 = 394 and frames
    // at 394 + 128 = 522.
    const size_t vertices = 24, faces = vertices + 12 * 24, boxes = faces + 2 * 41, frames = boxes + 128;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // One cut falls inside each block, and one leaves the file a single byte short.
    for (size_t cut : {(size_t)10, vertices + 30, faces + 50, boxes + 64, frames + 100, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)});
    auto edited = [&](const char* name, size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        PutInt(b, at, value);
        cases.push_back({name, b});
    };
    // The case names use V, F, B and N for the header ints at offsets 0, 8, 16 and 20.
    edited("F = -1", 8, -1);
    edited("V = -5", 0, -5);
    edited("B huge", 16, 0x7FFFFFFF);
    // Index 12 equals the vertex count, one past the last vertex.
    edited("face index V", faces + 4, 12);
    edited("face index -1", faces + 41 + 8, -1);
    edited("first corner V - 7", boxes + 96, 12 - 7);
    edited("stray side entry", boxes + 4 * 5, 0);
    {
        // A bare 24-byte header with a huge N but no vertices must still be refused.
        std::vector<uint8_t> b(24, 0);
        PutInt(b, 20, 1000000000);
        cases.push_back({"N = 1e9, V = 0", b});
    }
    {
        // 24 V (N + 1) wraps to 0 in 64 bits.
        std::vector<uint8_t> b(24, 0);
        // 24 × 2^30 × 2^31 = 3 × 2^64, which is exactly 0 modulo 2^64.
        PutInt(b, 0, 0x40000000);
        PutInt(b, 20, 0x7FFFFFFF);
        cases.push_back({"V = 2^30, N = 2^31 - 1", b});
    }
    // A failed Load must leave an empty object with one frame and the slot count passed in, 2
    // here.
    for (const Case& c : cases)
    {
        WriteBytes(MeshFolder + "bad.qjx", c.bytes);
        C3DObject o;
        EXPECT_FALSE(o.Load("bad.qjx", 2)) << c.name;
        EXPECT_EQ(o.vertexCount, 0) << c.name;
        EXPECT_EQ(o.faceCount, 0) << c.name;
        EXPECT_EQ(o.boxCount, 0) << c.name;
        EXPECT_EQ(o.frameCount, 1) << c.name;
        EXPECT_EQ(o.slotCount, 2) << c.name;
        // Empty meshes draw and pick nothing.
        o.SetTransform(0, Identity, Identity);
        o.Render(0, 0, 200);
        EXPECT_FALSE(o.HitTest(0, 0, 200, 0, 512, 384));
    }
    C3DObject missing;
    EXPECT_FALSE(missing.Load("no-such.qjx", 1));
    EXPECT_EQ(missing.vertexCount, 0);
}

TEST_F(MeshTest, ShadeTable)
{
    ASSERT_TRUE(WriteMeshFile((MeshFolder + "one.qjx").c_str(), Square(20, 1)));
    C3DObject o;
    ASSERT_TRUE(o.Load("one.qjx", 1));
    // l is a unit vector. At brightness 1, a normal equal to l gives white, a perpendicular one
    // gives 0x808080 and the opposite one gives 0x606060. A NaN normal shades like the opposite
    // one and a NaN brightness gives black. Brightness 3, brightness 1e30 and a huge normal all
    // clamp to white, and brightness -1 gives black.
    const float l[3] = {0, 0.6f, -0.8f};
    const float perpendicular[3] = {1, 0, 0};
    const float opposite[3] = {0, -0.6f, 0.8f};
    const float nan[3] = {std::nanf(""), 0, 0};
    const float huge[3] = {0, 1e30f, -1e30f};
    struct Case
    {
        const float* n;
        float brightness;
        uint32_t color;
    } cases[] = {
        {l, 1.0f, 0xFFFFFF},         {l, 0.5f, 0x808080}, {perpendicular, 1.0f, 0x808080},
        {opposite, 1.0f, 0x606060}, {l, 3.0f, 0xFFFFFF}, {l, -1.0f, 0x000000},
        {nan, 1.0f, 0x606060},      {huge, 1.0f, 0xFFFFFF}, {l, 1e30f, 0xFFFFFF},
        {l, nan[0], 0x000000},
    };
    for (const Case& c : cases)
    {
        o.brightness = c.brightness;
        EXPECT_EQ(o.ShadeOf(l, c.n), c.color) << c.brightness;
    }
    // Through the transform: the light (0, 0, 1) turned by the identity lights normals facing -z.
    o.brightness = 1.0f;
    o.SetTransform(0, Identity, Identity);
    EXPECT_EQ(o.colors[0], 0xFFFFFFu);
    // Box corners have normal (0, 1, 0), perpendicular to the light, so they get mid grey.
    EXPECT_EQ(o.colors[4], 0x808080u);
    EXPECT_EQ(o.brightness, 1.0f);
    // Damage step 3 with UNITDAMAGE: vertices 0, 3, 6, 9 lose the top bits of green and blue.
    Config.UnitDamage = 1;
    // Keeping the low five bits of green and blue turns 0xFF into 0x1F and 0x80 into 0. So white
    // becomes 0xFF1F1F and grey box corner 6 becomes 0x800000, while vertex 1 is untouched.
    o.damageStep = 3;
    o.SetTransform(0, Identity, Identity);
    EXPECT_EQ(o.colors[0], 0xFF1F1Fu);
    EXPECT_EQ(o.colors[1], 0xFFFFFFu);
    EXPECT_EQ(o.colors[3], 0xFF1F1Fu);
    EXPECT_EQ(o.colors[6], 0x800000u);
    Config.UnitDamage = 0;
    o.SetTransform(0, Identity, Identity);
    EXPECT_EQ(o.colors[0], 0xFFFFFFu);
}

TEST_F(MeshTest, LitQuadFrontAndBackOnBothPaths)
{
    ASSERT_TRUE(WriteMeshFile((MeshFolder + "one.qjx").c_str(), Square(20, 1)));
    C3DObject o;
    ASSERT_TRUE(o.Load("one.qjx", 0));
    // Each path draws the quad facing the viewer and then turned around. The rectangle, hit and
    // edge-pixel checks run only for the front view.
    for (int hw = 0; hw < 2; ++hw)
    {
        Config.UseHWTnL = (uint8_t)hw;
        int lo[2] = {0, 0}, hi[2] = {0, 0};
        for (int back = 0; back < 2; ++back)
        {
            const float* m = back ? TurnedAround : Identity;
            BeginTestFrame(0);
            if (hw)
            {
                o.SetHWTNLTransform(0, 0, 0, 200, m, Identity);
                o.RenderVXBuffer(0);
            }
            else
            {
                o.SetTransform(0, m, Identity);
                o.Render(0, 0, 200);
            }
            EndTestFrame();
            if (!back)
            {
                // The quad spans about 440 to 584 by 322 to 445 around the centre (512, 384). x
                // 600 lies to its right, so that hit test must fail.
                o.GetScreenRect(0, 0, 200, 0, lo, hi);
                EXPECT_NEAR(lo[0], 440, 1);
                EXPECT_NEAR(hi[0], 584, 1);
                EXPECT_NEAR(lo[1], 322, 1);
                EXPECT_NEAR(hi[1], 445, 1);
                EXPECT_TRUE(o.HitTest(0, 0, 200, 0, 512, 384)) << hw;
                EXPECT_FALSE(o.HitTest(0, 0, 200, 0, 600, 384)) << hw;
                // The quad covers the box's rectangle within a pixel (the box is 2 units deeper).
                EXPECT_EQ(ReadFramePixel(lo[0] + 2, lo[1] + 3), 0xFFFFFFu) << hw;
                EXPECT_EQ(ReadFramePixel(hi[0] - 2, hi[1] - 3), 0xFFFFFFu) << hw;
                EXPECT_EQ(ReadFramePixel(512, 384), 0xFFFFFFu) << hw;
                EXPECT_EQ(ReadFramePixel(lo[0] - 2, 384), 0u) << hw;
                EXPECT_EQ(ReadFramePixel(hi[0] + 2, 384), 0u) << hw;
                EXPECT_EQ(ReadFramePixel(512, lo[1] - 2), 0u) << hw;
                EXPECT_EQ(ReadFramePixel(512, hi[1] + 2), 0u) << hw;
            }
            else
                EXPECT_EQ(ReadFramePixel(512, 384), 0u) << "seen from behind, path " << hw;
        }
    }
}
