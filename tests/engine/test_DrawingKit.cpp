// The kit's generated fonts, cursors, pictures and meshes load through the game's own readers.
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_DrawingKit
{
// Holds the folder the generators write into; the fixture and each test share it.
std::string Kit;

class DrawingKitTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OpenDrawingDevice(1024, 768));
        Kit = MakeTestDataFolder("kit");
        const std::string tools = std::string(TestBinaryDir()) + "/tools/";
        // Each generator runs only if it was built, with the kit folder as its argument. A nonzero
        // exit fails the suite setup.
        for (const char* tool : {"gen_fonts", "gen_pictures", "gen_meshes"})
        {
            if (!std::filesystem::exists(tools + tool))
                continue;
            std::string command = tools + tool + " " + Kit;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
    static void TearDownTestSuite()
    {
        TheCursors.Release();
        CloseDrawingDevice();
    }
    void SetUp() override
    {
        // Tests skip when the outputs of the font and mesh generators are missing.
        if (!std::filesystem::exists(Kit + "Fonts/old1.fnt") || !std::filesystem::exists(Kit + "Objects"))
            GTEST_SKIP() << "kit generators not built";
    }
};
} // namespace test_DrawingKit
using namespace test_DrawingKit;

TEST_F(DrawingKitTest, SixFontsWithInk)
{
    const char* names[6] = {"Fonts\\old1.fnt",  "Fonts\\old1-small.fnt", "Fonts\\small-numbers.fnt",
                            "Fonts\\hint1.fnt", "Fonts\\hint2.fnt",      "Fonts\\main-menu1.fnt"};
    for (const char* name : names)
    {
        C2DFont f;
        f.Load(name, 4, 2);
        EXPECT_GT(f.cellWidth, 0) << name;
        EXPECT_GE(f.pageCount, 1) << name;
        // Widths must vary by glyph, and the 0xE9 and 0x80 slots must hold glyphs.
        EXPECT_GT(f.advance[unsigned('W')], f.advance[unsigned('i')]) << name;
        EXPECT_GT(f.advance[0xE9], 0) << name; // e acute
        EXPECT_GT(f.advance[0x80], 0) << name; // euro sign
        EXPECT_GT(f.GetTextWidth("Loading"), 20) << name;
    }
    C2DFont f;
    f.Load("Fonts\\main-menu1.fnt", 10, 1);
    BeginTestFrame(0);
    // White text on a black clear, so that lit pixels can be counted below.
    f.Print(100, 100, "HHHH", 0xFFFFFF, 0);
    const char* names2[6] = {"Fonts\\old1.fnt",  "Fonts\\old1-small.fnt", "Fonts\\small-numbers.fnt",
                             "Fonts\\hint1.fnt", "Fonts\\hint2.fnt",      "Fonts\\main-menu1.fnt"};
    for (int i = 0; i < 6; ++i)
    {
        C2DFont g;
        g.Load(names2[i], 4, 2);
        g.PrintShadow(100, 200 + 40 * i, "Vornk: Ready for battle! 0123456789 \xE9\x80", 0xF0D070, 0);
    }
    EndTestFrame();
    // Setting VORNK_SAVE_FRAMES keeps a copy of the frame for viewing.
    if (getenv("VORNK_SAVE_FRAMES"))
        SaveFramePpm("/tmp/kit-fonts.ppm");
    int lit = 0;
    for (int y = 100; y < 100 + f.cellHeight + 4; ++y)
        for (int x = 100; x < 100 + f.GetTextWidth("HHHH") + 4; ++x)
            lit += ReadFramePixel(x, y) == 0xFFFFFFu;
    // More than 100 pure-white pixels in the box around "HHHH", padded by 4, show that the text
    // drew.
    EXPECT_GT(lit, 100);
}

TEST_F(DrawingKitTest, CursorsHaveTheirHotSpotsOnTheBody)
{
    Config.MouseCursor = 2;
    TheCursors.Init(GameCursorCount);
    LoadGameCursors();
    for (int i = 0; i < GameCursorCount; ++i)
    {
        const uint32_t* bits = &TheCursors.colorBits[(size_t)i * 32 * 32];
        int hx = TheCursors.hotX[(size_t)i], hy = TheCursors.hotY[(size_t)i];
        // colorBits holds each cursor's 32x32 picture in row-major order. The hot spot must land
        // on an opaque pixel, and each cursor needs more than 40 opaque pixels.
        EXPECT_NE(bits[hy * 32 + hx], 0u) << i; // not transparent
        int opaque = 0;
        for (int k = 0; k < 32 * 32; ++k)
            opaque += bits[k] != 0;
        EXPECT_GT(opaque, 40) << i;
        EXPECT_NE(TheCursors.colorTextures[i].texture, nullptr);
    }
    TheCursors.Set(0);
    TheGame.mouseX = 500;
    TheGame.mouseY = 400;
    BeginTestFrame(0x0000FF);
    TheCursors.Render();
    EndTestFrame();
    // With the mouse at (500, 400), a point a little right and below must differ from the blue
    // clear, so the cursor drew there.
    EXPECT_NE(ReadFramePixel(502, 404), 0x0000FFu);
    TheCursors.Set(-1);
}

TEST_F(DrawingKitTest, PicturesAndRamp)
{
    for (const char* name : {"Loading\\back-0.tga", "Loading\\back-3.tga"})
    {
        C2DImage image;
        image.Load(name);
        EXPECT_EQ(image.width, 1024) << name;
        EXPECT_EQ(image.height, 768) << name;
    }
    for (const char* name : {"Loading\\stripe1.tga", "InGame\\Interface\\checkbox.tga", "InGame\\Interface\\checkbox_x.tga",
                             "InGame\\Interface\\slider.tga", "InGame\\Menus\\pause.tga",
                             "InGame\\ScreenShotMark\\quillfen.tga"})
    {
        CTGA t;
        EXPECT_TRUE(t.Load(name, true)) << name;
    }
    // The keyed interface pictures read their key as 0x00FF0000.
    CTGA box;
    ASSERT_TRUE(box.Load("InGame\\Interface\\checkbox.tga", true));
    // The checkbox's pixel at (0, 0) is a key pixel.
    EXPECT_EQ(box.GetPixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(std::filesystem::file_size(Kit + "InGame/GammaRamps/default.ramp"), 1536u);
}

TEST_F(DrawingKitTest, MeshesLoadDrawAndPick)
{
    C3DObject walk;
    ASSERT_TRUE(walk.Load("Objects\\Units\\Warrior\\walk.qjx", 1));
    EXPECT_EQ(walk.frameCount, 8);
    EXPECT_EQ(walk.boxCount, 1);
    walk.LoadTexture(0, "Objects\\Units\\Warrior\\texture.tga");
    C3DObject stand;
    ASSERT_TRUE(stand.Load("Objects\\Units\\Warrior\\stand.qjx", 1));
    EXPECT_EQ(stand.frameCount, 4);
    C3DObject house;
    ASSERT_TRUE(house.Load("Objects\\Buildings\\House\\finished.qjx", 1));
    EXPECT_EQ(house.frameCount, 1);
    house.playerColor = 0x2040FF;
    house.LoadTexture(0, "Objects\\Buildings\\House\\finished.tga");
    C3DObject mark;
    ASSERT_TRUE(mark.Load("Particles\\targetmark.qjx", 1));
    mark.Scale(2.0f);
    // Scale 2 doubles the extent, so the unscaled extent is about 14.
    EXPECT_NEAR(mark.extents[0], 28.0f, 0.1f);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // When hw is 0, the walk mesh goes through SetTransform and Render; when hw is 1, through
    // SetHWTNLTransform and RenderVXBuffer. Both paths must pass the same checks.
    for (int hw = 0; hw < 2; ++hw)
    {
        Config.UseHWTnL = (uint8_t)hw;
        BeginTestFrame(0);
        if (hw)
        {
            walk.SetHWTNLTransform(3, 0, -10, 120, id, id);
            walk.RenderVXBuffer(3);
        }
        else
        {
            walk.SetTransform(3, id, id);
            walk.Render(0, -10, 120);
        }
        house.SetTransform(0, id, id);
        house.Render(-60, -40, 250);
        EndTestFrame();
        if (getenv("VORNK_SAVE_FRAMES"))
            SaveFramePpm("/tmp/kit-mesh" + std::to_string(hw) + ".ppm");
        int lo[2], hi[2];
        walk.GetScreenRect(0, -10, 120, 0, lo, hi);
        int lit = 0;
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x)
                lit += ReadFramePixel(x, y) != 0;
        // More than one fifth of the walk mesh's screen rectangle must be lit, and a click at its
        // centre must hit the mesh.
        EXPECT_GT(lit, (hi[0] - lo[0]) * (hi[1] - lo[1]) / 5) << hw;
        EXPECT_TRUE(walk.HitTest(0, -10, 120, 0, (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2)) << hw;
    }
    // Restores the software path for later tests.
    Config.UseHWTnL = 0;
}
