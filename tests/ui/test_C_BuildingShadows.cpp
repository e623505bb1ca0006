/*
 * Tests the building shadow code: the canvas size for a footprint, the silhouette a mesh casts
 * onto that canvas, and the cached shadow file beside the mesh. MeshBuilder assembles small meshes
 * in frame 0, and Draw renders one onto a zeroed canvas of BuildingShadowSize squared. Bounds
 * finds the filled box, and Picture prints the canvas in failure messages. ShadowFileTest mounts a
 * temporary folder holding a one-byte mesh file and checks when GetBuildingShadow computes, reads,
 * replaces or leaves alone its .shadow file.
 */
#include "engine/C_3DObject.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "tests/support/TestFiles.h"
#include "ui/C_BuildingShadows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace test_C_BuildingShadows
{
// A mesh of the given vertices (x, y, z) and faces in frame 0.
struct MeshBuilder
{
    C3DObject mesh;
    void Vertex(float x, float y, float z)
    {
        // The first vertex creates frame 0. Positions are kept flat as x, y, z triples, and
        // vertexCount is counted alongside them.
        if (mesh.positions.empty()) mesh.positions.resize(1);
        mesh.positions[0].insert(mesh.positions[0].end(), {x, y, z});
        mesh.vertexCount++;
    }
    void Face(int a, int b, int c, uint8_t flag = 0)
    {
        TMeshFace f{};
        f.a = a;
        f.b = b;
        f.c = c;
        // The flag goes into the face's slot; a square built with slot 1 leaves nothing on the
        // canvas.
        f.slot = flag;
        mesh.faces.push_back(f);
        mesh.faceCount++;
    }
    // A quad of two faces over the footprint square x 0..32, z -32..0 at the given heights.
    void Square(float h0, float h1, float h2, float h3, bool reversed = false, uint8_t flag = 0)
    {
        // Indices continue from the vertices already added, so several squares can share one mesh.
        const int base = mesh.vertexCount;
        Vertex(0, h0, 0);
        Vertex(32, h1, 0);
        Vertex(32, h2, -32);
        Vertex(0, h3, -32);
        // Reversed winding makes the faces hidden, and hidden faces leave the canvas empty.
        if (reversed)
        {
            Face(base, base + 2, base + 1, flag);
            Face(base, base + 3, base + 2, flag);
        }
        else
        {
            Face(base, base + 1, base + 2, flag);
            Face(base, base + 2, base + 3, flag);
        }
    }
};

// The filled cells as a text picture, one line a row.
std::string Picture(const std::vector<uint32_t>& canvas, int size)
{
    std::string out;
    for (int r = 0; r < size; r++)
    {
        for (int c = 0; c < size; c++)
            out += canvas[static_cast<size_t>(r * size + c)] ? '#' : '.';
        out += '\n';
    }
    return out;
}

std::vector<uint32_t> Draw(const C3DObject& mesh, int w, int h)
{
    const int size = BuildingShadowSize(w, h);
    std::vector<uint32_t> canvas(static_cast<size_t>(size * size), 0);
    DrawBuildingSilhouette(mesh, w, h, size, canvas.data());
    return canvas;
}

// An empty canvas leaves the sentinels in place: c0 = r0 = size and c1 = r1 = -1.
void Bounds(const std::vector<uint32_t>& canvas, int size, int* c0, int* r0, int* c1, int* r1)
{
    *c0 = *r0 = size;
    *c1 = *r1 = -1;
    for (int r = 0; r < size; r++)
        for (int c = 0; c < size; c++)
            if (canvas[static_cast<size_t>(r * size + c)])
            {
                *c0 = std::min(*c0, c);
                *r0 = std::min(*r0, r);
                *c1 = std::max(*c1, c);
                *r1 = std::max(*r1, r);
            }
}
} // namespace test_C_BuildingShadows
using namespace test_C_BuildingShadows;

TEST(BuildingShadows, SizeIsTheLargerSideTimesSixteenUpToAPowerOfTwo)
{
    // The larger side times 16, rounded up to a power of two: 4 x 3 gives 64 exactly, while 5 x 6
    // and 6 x 2 both give 96 and so 128.
    const struct
    {
        int w, h, size;
    } rows[] = {{1, 1, 16}, {2, 2, 32}, {4, 3, 64}, {3, 4, 64}, {5, 6, 128}, {7, 7, 128}, {6, 2, 128}, {2, 6, 128}};
    for (const auto& r : rows)
        EXPECT_EQ(BuildingShadowSize(r.w, r.h), r.size) << r.w << " x " << r.h;
}

TEST(BuildingShadows, FlatSquareFillsItsOwnCells)
{
    // 1 x 1: 6 units a texel, rows shifted down by trunc(32 / 3) = 10.
    MeshBuilder b;
    b.Square(0, 0, 0, 0);
    std::vector<uint32_t> canvas = Draw(b.mesh, 1, 1);
    int c0, r0, c1, r1;
    Bounds(canvas, 16, &c0, &r0, &c1, &r1);
    EXPECT_EQ(c0, 0) << Picture(canvas, 16);
    EXPECT_EQ(c1, 5);
    EXPECT_EQ(r0, 10);
    EXPECT_EQ(r1, 15);
    // Filled cells hold 0xFFFFFF, and row 10, column 2 lies inside the square.
    EXPECT_EQ(canvas[10 * 16 + 2], 0xFFFFFFu);
}

TEST(BuildingShadows, RaisedVerticesLeanAlongTheLight)
{
    // A 2 x 2 footprint: S 32, 4 units a texel, row offset 16. Height 48 moves 12 units: 3 texels.
    MeshBuilder flat, raised, sunk;
    flat.Square(0, 0, 0, 0);
    raised.Square(48, 48, 48, 48);
    sunk.Square(-80, -80, -80, -80);
    int c0, r0, c1, r1, f0, g0, f1, g1;
    Bounds(Draw(flat.mesh, 2, 2), 32, &f0, &g0, &f1, &g1);
    Bounds(Draw(raised.mesh, 2, 2), 32, &c0, &r0, &c1, &r1);
    // A height of 48 shifts the whole box right by 3 columns and up by 3 rows.
    EXPECT_EQ(c0, f0 + 3);
    EXPECT_EQ(c1, f1 + 3);
    EXPECT_EQ(r0, g0 - 3);
    EXPECT_EQ(r1, g1 - 3);
    // Below the ground counts as height 0.
    EXPECT_EQ(Draw(sunk.mesh, 2, 2), Draw(flat.mesh, 2, 2));
}

TEST(BuildingShadows, OffCanvasPointsClampAndHiddenFacesLeaveNothing)
{
    MeshBuilder far;
    // Corners far outside the 16 x 16 canvas clamp to its edges, so the triangle's box spans every
    // row and column.
    far.Vertex(-500, 0, 500);
    far.Vertex(500, 0, 500);
    far.Vertex(500, 0, -500);
    far.Face(0, 1, 2);
    std::vector<uint32_t> canvas = Draw(far.mesh, 1, 1);
    int c0, r0, c1, r1;
    Bounds(canvas, 16, &c0, &r0, &c1, &r1);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(c1, 15);
    EXPECT_EQ(r1, 15);

    MeshBuilder reversed, flagged;
    reversed.Square(0, 0, 0, 0, true);
    flagged.Square(0, 0, 0, 0, false, 1);
    // 256 = 16 x 16 cells, all zero.
    const std::vector<uint32_t> empty(256, 0);
    EXPECT_EQ(Draw(reversed.mesh, 1, 1), empty);
    EXPECT_EQ(Draw(flagged.mesh, 1, 1), empty);
}

class ShadowFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("shadows");
        ASSERT_FALSE(dir.empty());
        // A one-byte placeholder so the mesh's path exists in the mounted folder; the shadow is
        // written beside it as finished.qjx.shadow.
        WriteBytes(dir + "/Objects/Buildings/Test/finished.qjx", {0});
        square.Square(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // Unmounts before the folder is removed.
        ShutdownFileSystem();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string ShadowFile() const { return dir + "/Objects/Buildings/Test/finished.qjx.shadow"; }
    std::string dir;
    MeshBuilder square;
    // The name the mounted data uses for the same file, with backslashes.
    static constexpr const char* Mesh = "Objects\\Buildings\\Test\\finished.qjx";
};

TEST_F(ShadowFileTest, AbsentFileIsComputedAndWrittenThenReadBack)
{
    MountDataFile((dir + "/").c_str(), 0);
    std::vector<uint8_t> bytes;
    GetBuildingShadow(square.mesh, Mesh, 1, 1, bytes);
    ASSERT_EQ(bytes.size(), 256u);
    // The shadow has one byte a cell, 255 where filled. Index 160 is row 10, column 0, the
    // square's first filled row, and index 0 lies above the square.
    EXPECT_EQ(bytes[10 * 16], 255);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(ReadBytes(ShadowFile()), bytes);

    // A present file is read as it is, whatever the mesh.
    std::vector<unsigned char> marked(256, 0);
    // A mark no square would draw, so reading it back shows the file was taken as it stood and not
    // recomputed.
    marked[7] = 255;
    WriteBytes(ShadowFile(), marked);
    GetBuildingShadow(square.mesh, Mesh, 1, 1, bytes);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), marked);
}

TEST_F(ShadowFileTest, WrongSizedFileIsComputedAgainAndReplaced)
{
    MountDataFile((dir + "/").c_str(), 0);
    // A 1 x 1 shadow needs 256 bytes, so this file is computed again and rewritten at that size.
    WriteBytes(ShadowFile(), std::vector<unsigned char>(1024, 255)); // made for a 2 x 2 footprint
    std::vector<uint8_t> bytes;
    GetBuildingShadow(square.mesh, Mesh, 1, 1, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[10 * 16], 255);
    EXPECT_EQ(ReadBytes(ShadowFile()).size(), 256u);
}

TEST_F(ShadowFileTest, MountedDataFilesAreNeverWritten)
{
    // The mesh exists only as a member of the packed file kit.med. The shadow is still computed,
    // but no file is written beside the member's path or beside the pack.
    CDataFileWriter writer;
    const unsigned char byte = 0;
    ASSERT_TRUE(writer.AddMember("Objects\\Buildings\\Test\\finished.qjx", &byte, 1));
    ASSERT_TRUE(writer.Write((dir + "/kit.med").c_str()));
    MountDataFile((dir + "/kit.med").c_str(), 1);
    std::vector<uint8_t> bytes;
    GetBuildingShadow(square.mesh, Mesh, 1, 1, bytes);
    EXPECT_EQ(bytes[10 * 16], 255);
    EXPECT_TRUE(ReadBytes(ShadowFile()).empty());
    EXPECT_TRUE(ReadBytes(dir + "/kit.med.shadow").empty());
}
