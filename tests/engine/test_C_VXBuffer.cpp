/*
 * Checks CVXBuffer's batching with capture on. In that mode each Show call records its primitive
 * type and primitive count in captured. A table runs every Show method over a vertex count that
 * draws and one too small to draw, and compares the triangle counter too. Other tests cover
 * showing one batch twice, the shared 3D vertex count, scaling of appends against Config's screen
 * size, and dropping appends past the capacity given to Init. Each buffer is set up with Init and
 * ends with Release.
 */
#include "engine/C_VXBuffer.h"

#include "engine/C_Config.h"
#include "platform/P_Device.h"

#include <gtest/gtest.h>

using namespace plat;

namespace
{
// drawn is the primitive count of the single captured draw. counterDelta is how much triangleCount
// must grow; line strips draw but add nothing to it.
struct Case
{
    const char* name;
    int vertices;
    void (CVXBuffer::*show)();
    bool threeD;
    int drawn; // -1: nothing drawn
    uint32_t primitive;
    int counterDelta;
};
} // namespace

TEST(VXBuffer, ShowTable)
{
    // Triangle lists take vertices in threes and drop the rest (7 gives 2). Fans give vertices
    // minus 2 (5 gives 3), and line strips give vertices minus 1 (5 gives 4). Too few vertices
    // means no draw and no count.
    const Case cases[] = {
        {"Show3d 7", 7, &CVXBuffer::Show3d, true, 2, D3DPT_TRIANGLELIST, 2},
        {"Show3d 2", 2, &CVXBuffer::Show3d, true, -1, 0, 0},
        {"Show2d 4", 4, &CVXBuffer::Show2d, false, 2, D3DPT_TRIANGLEFAN, 2},
        {"Show2d 2", 2, &CVXBuffer::Show2d, false, -1, 0, 0},
        {"Show2dList 7", 7, &CVXBuffer::Show2dList, false, 2, D3DPT_TRIANGLELIST, 2},
        {"Show2dList 2", 2, &CVXBuffer::Show2dList, false, -1, 0, 0},
        {"Show3dFan 5", 5, &CVXBuffer::Show3dFan, true, 3, D3DPT_TRIANGLEFAN, 3},
        {"Show3dFan 1", 1, &CVXBuffer::Show3dFan, true, -1, 0, 0},
        {"Show3dLines 5", 5, &CVXBuffer::Show3dLines, true, 4, D3DPT_LINESTRIP, 0},
        {"Show3dLines 1", 1, &CVXBuffer::Show3dLines, true, -1, 0, 0},
        {"Show3dTexturedLines 3", 3, &CVXBuffer::Show3dTexturedLines, true, 2, D3DPT_LINESTRIP, 0},
        {"Show2dLines 3", 3, &CVXBuffer::Show2dLines, false, 2, D3DPT_LINESTRIP, 0},
        {"Show3dMultiTex 4", 4, &CVXBuffer::Show3dMultiTex, true, 2, D3DPT_TRIANGLEFAN, 2},
    };
    CVXBuffer vb;
    vb.Init(64);
    vb.capture = true;
    for (const Case& c : cases)
    {
        vb.captured.clear();
        // triangleCount is reset to 10 for each case, so the check sees only that case's growth.
        vb.triangleCount = 10;
        if (c.threeD)
        {
            vb.Begin3d(c.vertices);
            for (int i = 0; i < c.vertices; ++i)
            {
                // Show3dMultiTex is fed the two-texture vertices from Add3d2Tex; every other 3D
                // case uses Add3d.
                if (c.show == &CVXBuffer::Show3dMultiTex)
                    vb.Add3d2Tex((float)i, 0, 0, 0, 0, 0, 0, 0);
                else
                    vb.Add3d((float)i, 0, 0, 0, 0, 0);
            }
        }
        else
        {
            vb.Begin2d(c.vertices);
            for (int i = 0; i < c.vertices; ++i)
                vb.Add2d((float)i, 0, 0, 0, 0);
        }
        (vb.*c.show)();
        if (c.drawn < 0)
            EXPECT_TRUE(vb.captured.empty()) << c.name;
        else
        {
            ASSERT_EQ(vb.captured.size(), 1u) << c.name;
            EXPECT_EQ(vb.captured[0].count, c.drawn) << c.name;
            EXPECT_EQ(vb.captured[0].primitive, c.primitive) << c.name;
        }
        EXPECT_EQ(vb.triangleCount, 10 + c.counterDelta) << c.name;
    }
    vb.Release();
}

TEST(VXBuffer, BatchShownTwiceDrawsTwiceAndBeginResetsBothArrays)
{
    CVXBuffer vb;
    vb.Init(16);
    vb.capture = true;
    vb.Begin3d(3);
    for (int i = 0; i < 3; ++i)
        vb.Add3d(1, 2, 3, 0, 0, 0);
    vb.Show3d();
    vb.Show3d();
    EXPECT_EQ(vb.captured.size(), 2u);
    EXPECT_EQ(vb.triangleCount, 2);
    vb.Add3d2Tex(0, 0, 0, 0, 0, 0, 0, 0);
    // Add3d2Tex continues the count that Add3d started: three plus one is 4.
    EXPECT_EQ(vb.count3d, 4); // one shared 3D count
    vb.Begin3d(0);
    EXPECT_EQ(vb.count3d, 0);
    vb.Release();
}

TEST(VXBuffer, ScalingOfAppends)
{
    CVXBuffer vb;
    vb.Init(8);
    // Add2d maps a 1024x768 layout onto the configured screen, so (1024, 768) becomes (800, 600).
    // Add2dVertexScreen keeps its coordinates as given.
    Config.ScreenWidth = 800;
    Config.ScreenHeight = 600;
    vb.Begin2d(2);
    vb.Add2d(1024, 768, 0, 0, 0);
    vb.Add2dVertexScreen(1024, 768, 0, 0, 0);
    EXPECT_FLOAT_EQ(vb.vertices2d[0].x, 800.0f);
    EXPECT_NEAR(vb.vertices2d[0].y, 600.0f, 1e-3);
    EXPECT_FLOAT_EQ(vb.vertices2d[1].x, 1024.0f);
    EXPECT_FLOAT_EQ(vb.vertices2d[0].rhw, 1.0f);
    Config.ScreenWidth = 1024;
    Config.ScreenHeight = 768;
    vb.Begin2d(1);
    vb.Add2d(123, 456, 0, 0, 0);
    EXPECT_FLOAT_EQ(vb.vertices2d[0].x, 123.0f);
    EXPECT_NEAR(vb.vertices2d[0].y, 456.0f, 1e-3);
    vb.Begin3d(1);
    vb.Add3d(100, -50, 10, 0x12345678, 0.5f, 0.25f);
    // The 3D position comes out at one fiftieth: 100 gives 2 and -50 gives -1. The colour passes
    // through unchanged.
    EXPECT_FLOAT_EQ(vb.vertices3d[0].x, 2.0f);
    EXPECT_FLOAT_EQ(vb.vertices3d[0].y, -1.0f);
    EXPECT_EQ(vb.vertices3d[0].color, 0x12345678u);
    vb.Release();
}

TEST(VXBuffer, AppendsPastTheCapacityAreDropped)
{
    CVXBuffer vb;
    vb.Init(12288);
    vb.capture = true;
    vb.Begin3d(12289);
    vb.Begin2d(12289);
    for (int i = 0; i < 12289; ++i)
    {
        vb.Add3d(1, 1, 1, 0, 0, 0);
        vb.Add3d2Tex(1, 1, 1, 0, 0, 0, 0, 0);
        vb.Add2d(1, 1, 0, 0, 0);
        vb.Add2dVertexScreen(1, 1, 0, 0, 0);
    }
    // Appends past 12288 are dropped for both 2D forms, and for both 3D forms, which share
    // count3d. The counts therefore stop at the capacity.
    EXPECT_EQ(vb.count3d, 12288);
    EXPECT_EQ(vb.count2d, 12288);
    vb.Show3d();
    ASSERT_EQ(vb.captured.size(), 1u);
    // 12288 vertices drawn as a list make 12288/3 = 4096 triangles.
    EXPECT_EQ(vb.captured[0].count, 4096);
    vb.Release();
}
