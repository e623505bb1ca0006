// Headless rendering through the real GL path: Direct3D states in, pixels out.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/P_Device.h"
#include "platform/P_Window.h"

using namespace plat;

namespace test_P_Device
{
// A pre-transformed vertex: screen x and y, depth, rhw, ARGB diffuse and one texture coordinate.
struct V2
{
    float x, y, z, rhw;
    uint32_t c;
    float u, v;
};
// An untransformed vertex: view-space position, ARGB diffuse and one texture coordinate.
struct V3
{
    float x, y, z;
    uint32_t c;
    float u, v;
};
// The sizes are passed as strides to DrawPrimitiveUP, so any padding would shift every field after
// the first vertex.
static_assert(sizeof(V2) == 28 && sizeof(V3) == 24, "vertex layouts");

// Channels at the back buffer's own depth: 0..255 for 32-bit, or 0..31, 0..63, 0..31 for R5G6B5.
struct Rgb
{
    int r, g, b;
};

// One window and device serve the whole suite. params always holds the back-buffer setup last
// passed to the device, and TearDown reads it to decide on a reset.
Direct3D8* d3d = nullptr;
Device* dev = nullptr;
D3DPRESENT_PARAMETERS params;

// Zeroes everything first, so any field not set here is 0. A samples value of 0 means no
// multisampling. A 16-bit depth buffer is always requested.
void MakeParams(int w, int h, D3DFORMAT fmt, uint32_t samples = 0)
{
    memset(&params, 0, sizeof params);
    params.BackBufferWidth = (uint32_t)w;
    params.BackBufferHeight = (uint32_t)h;
    params.BackBufferFormat = fmt;
    params.BackBufferCount = 1;
    params.MultiSampleType = samples;
    params.EnableAutoDepthStencil = true;
    params.AutoDepthStencilFormat = D3DFMT_D16;
}

// Resets every state the tests change, so each test starts the same regardless of what the
// previous one left on the shared device. The alpha test is on but set to ALWAYS, so it only bites
// once a test changes the function.
void StandingStates()
{
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev->SetRenderState(D3DRS_ALPHAREF, 32);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    dev->SetRenderState(D3DRS_FOGENABLE, 0);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    // The projection scales x by 1.4 and y by 1.6, copies view z into w (m[2][3]), and makes z' =
    // z - 1. After the divide, depth is (z - 1) / z: 0 at z = 1 and 0.5 at z = 2. Anything nearer
    // than z = 1 gets a negative depth and is clipped.
    D3DMATRIX id{}, proj{};
    for (int i = 0; i < 4; ++i)
        id.m[i][i] = 1;
    proj.m[0][0] = 1.4f;
    proj.m[1][1] = 1.6f;
    proj.m[2][2] = 1;
    proj.m[2][3] = 1;
    proj.m[3][2] = -1;
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
}

// Reads the whole back buffer on every call and indexes it by pitch. Row 0 is the top of the
// screen, which matches the 2D coordinates the tests use.
Rgb Pixel(int x, int y)
{
    std::vector<uint8_t> px;
    int pitch, w, h;
    D3DFORMAT f;
    dev->ReadBackBuffer(px, &pitch, &w, &h, &f);
    if (f == D3DFMT_R5G6B5)
    {
        uint16_t p = (uint16_t)(px[(size_t)y * pitch + x * 2] | (px[(size_t)y * pitch + x * 2 + 1] << 8));
        // Little-endian 16-bit pixel with red in the top 5 bits, green in the middle 6 and blue in
        // the low 5; 0x07E0 gives (0, 63, 0).
        return Rgb{(p >> 11) & 31, (p >> 5) & 63, p & 31};
    }
    // Other formats are 4 bytes a pixel, stored blue, green, red, then the unused byte.
    const uint8_t* s = &px[(size_t)y * pitch + (size_t)x * 4];
    return Rgb{s[2], s[1], s[0]};
}

// Top-left, top-right, bottom-right, bottom-left: clockwise on the y-down screen.
void Quad2D(float x0, float y0, float x1, float y1, uint32_t c, float z = 0.0f, bool reversed = false)
{
    // Drawn as a fan 0-1-2, 0-2-3 at rhw 1. Swapping vertices 1 and 3 reverses the winding to
    // counter-clockwise.
    V2 v[4] = {{x0, y0, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 1, 0}, {x1, y1, z, 1, c, 1, 1}, {x0, y1, z, 1, c, 0, 1}};
    if (reversed)
        std::swap(v[1], v[3]);
    dev->SetVertexShader(FVF_2D);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V2)), D3D_OK);
}

// A view-space quad at depth z covering normalised x, y in [-s, s].
void Quad3D(float s, float z, uint32_t c)
{
    // Dividing by the projection scale makes 1.4 * hx / z = s. Example: s = 0.5, z = 2 gives hx ≈
    // 0.714 and hy = 0.625, which land at normalised ±0.5.
    float hx = s * z / 1.4f, hy = s * z / 1.6f;
    // Corners go from top-left to bottom-left with view y pointing up. On screen this comes out
    // clockwise like Quad2D, as the culling test confirms.
    V3 v[4] = {{-hx, hy, z, c, 0, 0}, {hx, hy, z, c, 1, 0}, {hx, -hy, z, c, 1, 1}, {-hx, -hy, z, c, 0, 1}};
    dev->SetVertexShader(FVF_3D);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V3)), D3D_OK);
}

void Frame(uint32_t clear = 0)
{
    // Colour is cleared to the given ARGB and depth to 1.0, the far end, so any geometry at depth
    // up to 1 passes LESSEQUAL.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    StandingStates();
}

// Writes a 16-bit texel into every position of level 0 only, so it suits 16-bit formats alone.
// levels = 0 asks for a full chain. Pitch is in bytes, hence the step through uint8_t*.
Texture* MakeTexture(int w, int h, D3DFORMAT f, uint16_t texel, int levels = 1)
{
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture((uint32_t)w, (uint32_t)h, (uint32_t)levels, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ((uint16_t*)((uint8_t*)r.pBits + y * r.Pitch))[x] = texel;
    t->UnlockRect(0);
    return t;
}

class DeviceTest : public ::testing::Test
{
  protected:
    // Creates a 1024 x 768 window and device once for the suite and leaves params describing that
    // setup.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CreateGameWindow("device test", 1024, 768));
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        MakeParams(1024, 768, D3DFMT_X8R8G8B8);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, GameWindowHandle(), 0, &params, &dev), D3D_OK);
    }
    static void TearDownTestSuite()
    {
        dev->Release();
        d3d->Release();
        dev = nullptr;
        DestroyGameWindow();
    }
    // Only tests that changed width, format or multisampling trigger a reset. Every changed size
    // used here also changes width, so height needs no check.
    void TearDown() override
    {
        if (params.BackBufferWidth != 1024 || params.BackBufferFormat != D3DFMT_X8R8G8B8 || params.MultiSampleType)
        {
            MakeParams(1024, 768, D3DFMT_X8R8G8B8);
            ASSERT_EQ(dev->Reset(&params), D3D_OK);
        }
    }
};
} // namespace test_P_Device
using namespace test_P_Device;

TEST_F(DeviceTest, ClearAndVertexColourByteOrder)
{
    // The clear colour is ARGB. Reading back 0x10, 0x20, 0x30 shows the channels are not swapped
    // on the way out.
    Frame(0xFF102030);
    Rgb p = Pixel(5, 5);
    EXPECT_EQ(p.r, 0x10);
    EXPECT_EQ(p.g, 0x20);
    EXPECT_EQ(p.b, 0x30);
    Quad2D(100, 100, 200, 200, 0xFFFF0000);
    p = Pixel(150, 150);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

TEST_F(DeviceTest, PreTransformedVerticesLandOnPixelCentres)
{
    Frame();
    Quad2D(10, 20, 30, 40, 0xFFFFFFFF);
    // Edges at 10 and 30 cover exactly columns 10 to 29, and edges at 20 and 40 cover rows 20 to
    // 39. There is no half-pixel shift in either direction.
    EXPECT_EQ(Pixel(9, 25).r, 0);
    EXPECT_EQ(Pixel(10, 25).r, 255);
    EXPECT_EQ(Pixel(29, 25).r, 255);
    EXPECT_EQ(Pixel(30, 25).r, 0);
    EXPECT_EQ(Pixel(15, 19).r, 0);
    EXPECT_EQ(Pixel(15, 20).r, 255);
    EXPECT_EQ(Pixel(15, 39).r, 255);
    EXPECT_EQ(Pixel(15, 40).r, 0);

    // At 800 x 600 a quad from virtual x 100 (78.125) starts at column 79.
    MakeParams(800, 600, D3DFMT_X8R8G8B8);
    ASSERT_EQ(dev->Reset(&params), D3D_OK);
    Frame();
    // 100 * 800 / 1024 = 78.125. Column 78 lies before that edge and column 79 is the first
    // covered.
    Quad2D(100.0f * 800 / 1024, 100, 300, 200, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(78, 150).r, 0);
    EXPECT_EQ(Pixel(79, 150).r, 255);
}

TEST_F(DeviceTest, CullingFollowsTheScreenWinding)
{
    struct Row
    {
        uint32_t cull;
        bool reversed;
        bool drawn;
    } rows[] = {
        {D3DCULL_CCW, false, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, false},
        {D3DCULL_CW, true, true},   {D3DCULL_NONE, true, true},
    };
    // Default CCW culling keeps the clockwise quad and drops the reversed one. CW culling does the
    // opposite, and NONE keeps both.
    for (const Row& r : rows)
    {
        Frame();
        dev->SetRenderState(D3DRS_CULLMODE, r.cull);
        Quad2D(10, 10, 50, 50, 0xFFFFFFFF, 0, r.reversed);
        EXPECT_EQ(Pixel(30, 30).r, r.drawn ? 255 : 0) << "cull " << r.cull << " reversed " << r.reversed;
        // The same rule holds for transformed triangles.
        Frame();
        dev->SetRenderState(D3DRS_CULLMODE, r.cull);
        // The same projected quad as Quad3D, written out so its winding can be reversed.
        float s = 0.5f, z = 2.0f, hx = s * z / 1.4f, hy = s * z / 1.6f;
        V3 v[4] = {{-hx, hy, z, 0xFFFFFFFF, 0, 0}, {hx, hy, z, 0xFFFFFFFF, 1, 0}, {hx, -hy, z, 0xFFFFFFFF, 1, 1},
                   {-hx, -hy, z, 0xFFFFFFFF, 0, 1}};
        if (r.reversed)
            std::swap(v[1], v[3]);
        dev->SetVertexShader(FVF_3D);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V3));
        EXPECT_EQ(Pixel(512, 384).r, r.drawn ? 255 : 0) << "3D cull " << r.cull << " reversed " << r.reversed;
    }
}

TEST_F(DeviceTest, ProjectionHitsTheExpectedPixels)
{
    Frame();
    Quad3D(0.5f, 2.0f, 0xFF00FF00);
    // Normalised -0.5..0.5 covers columns 256..767 and rows 192..575.
    EXPECT_EQ(Pixel(254, 384).g, 0);
    EXPECT_EQ(Pixel(258, 384).g, 255);
    EXPECT_EQ(Pixel(765, 384).g, 255);
    EXPECT_EQ(Pixel(769, 384).g, 0);
    EXPECT_EQ(Pixel(512, 190).g, 0);
    EXPECT_EQ(Pixel(512, 194).g, 255);
    EXPECT_EQ(Pixel(512, 573).g, 255);
    EXPECT_EQ(Pixel(512, 578).g, 0);
    // Nearer than the near plane (z < 1) is clipped away.
    Frame();
    // At z = 0.5 the depth is (0.5 - 1) / 0.5 = -1, in front of the near plane.
    Quad3D(0.5f, 0.5f, 0xFF00FF00);
    EXPECT_EQ(Pixel(512, 384).g, 0);
}

TEST_F(DeviceTest, AlphaTestComparesBytes)
{
    struct Row
    {
        uint32_t func, ref, alpha;
        bool drawn;
    } rows[] = {
        {D3DCMP_GREATER, 32, 32, false}, {D3DCMP_GREATER, 32, 34, true}, {D3DCMP_GREATER, 8, 9, true},
        {D3DCMP_GREATER, 8, 8, false},   {D3DCMP_ALWAYS, 32, 0, true},
    };
    for (const Row& r : rows)
    {
        Frame();
        dev->SetRenderState(D3DRS_ALPHAFUNC, r.func);
        dev->SetRenderState(D3DRS_ALPHAREF, r.ref);
        Quad2D(10, 10, 50, 50, (r.alpha << 24) | 0xFFFFFF);
        EXPECT_EQ(Pixel(30, 30).r, r.drawn ? 255 : 0) << "ref " << r.ref << " alpha " << r.alpha;
    }
}

TEST_F(DeviceTest, UntexturedTranslucentQuadBlends)
{
    Frame(0xFFFFFFFF);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Alpha 0x80 is about 0.502. Black blended over white with SRCALPHA/INVSRCALPHA gives 255 * (1
    // - 0.502) ≈ 127.
    Quad2D(0, 0, 100, 100, 0x80000000);
    Rgb p = Pixel(50, 50);
    EXPECT_EQ(p.r, 127);
    EXPECT_EQ(p.g, 127);
    EXPECT_EQ(p.b, 127);
}

TEST_F(DeviceTest, PreTransformedQuadHidesLaterGeometry)
{
    Frame();
    // A pre-transformed quad at z 0 writes depth 0. The 3D quad at depth 0.5 then fails LESSEQUAL.
    Quad2D(0, 0, 1024, 768, 0xFF0000FF, 0.0f);
    Quad3D(0.5f, 2.0f, 0xFFFF0000);
    Rgb p = Pixel(512, 384);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.b, 255);
    // Without z writes the 3D quad comes through.
    Frame();
    // Without the depth write, the clear's 1.0 remains and the 3D quad passes.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    Quad2D(0, 0, 1024, 768, 0xFF0000FF, 0.0f);
    Quad3D(0.5f, 2.0f, 0xFFFF0000);
    EXPECT_EQ(Pixel(512, 384).r, 255);
}

TEST_F(DeviceTest, EqualDepthPassMultipliesTheFrame)
{
    Frame();
    // The first pass lays down depth (3 - 1) / 3. The second pass repeats the same geometry, so
    // EQUAL succeeds.
    Quad3D(0.5f, 3.0f, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    // A ZERO/SRCCOLOR blend makes the result destination times source: 255 * 0x80 / 255 = 128.
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    Quad3D(0.5f, 3.0f, 0xFF808080);
    Rgb p = Pixel(512, 384);
    EXPECT_EQ(p.r, 128);
    EXPECT_EQ(p.g, 128);
}

TEST_F(DeviceTest, TextureFormatsAndStageOperations)
{
    struct Row
    {
        D3DFORMAT format;
        uint16_t texel;
        uint32_t colorOp;
        uint32_t diffuse;
        bool alphaTest;
        int r, g, b; // -1: nothing drawn
    } rows[] = {
        {D3DFMT_A4R4G4B4, 0xF00F, D3DTOP_MODULATE, 0xFFFFFFFF, false, 0, 0, 255},
        {D3DFMT_A4R4G4B4, 0xFF80, D3DTOP_MODULATE, 0xFFFFFFFF, false, 255, 136, 0},
        {D3DFMT_A1R5G5B5, 0xFC00, D3DTOP_MODULATE, 0xFFFFFFFF, false, 255, 0, 0},
        {D3DFMT_A1R5G5B5, 0x7C00, D3DTOP_MODULATE, 0xFFFFFFFF, true, -1, -1, -1}, // colour key: alpha 0
        {D3DFMT_R5G6B5, 0x07E0, D3DTOP_MODULATE, 0xFFFFFFFF, false, 0, 255, 0},
        {D3DFMT_R5G6B5, 0xF800, D3DTOP_MODULATE, 0xFF808080, false, 128, 0, 0},
        {D3DFMT_R5G6B5, 0xF800, D3DTOP_ADD, 0xFF808080, false, 255, 128, 128},
    };
    for (const Row& r : rows)
    {
        Frame();
        Texture* t = MakeTexture(4, 4, r.format, r.texel);
        dev->SetTexture(0, t);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, r.colorOp);
        // The reference is still 32 from StandingStates, so only the alpha-0 texel fails GREATER.
        if (r.alphaTest)
            dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        Quad2D(10, 10, 50, 50, r.diffuse);
        Rgb p = Pixel(30, 30);
        if (r.r < 0)
            EXPECT_EQ(p.r + p.g + p.b, 0) << "texel " << r.texel;
        else
        {
            EXPECT_NEAR(p.r, r.r, 1) << "texel " << r.texel;
            EXPECT_NEAR(p.g, r.g, 1) << "texel " << r.texel;
            EXPECT_NEAR(p.b, r.b, 1) << "texel " << r.texel;
        }
        // The texture is unbound before release so the device holds no pointer to it when the next
        // row begins.
        dev->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(DeviceTest, UnfilledMipLevelsAreNeverSampled)
{
    Frame();
    Texture* t = MakeTexture(64, 64, D3DFMT_R5G6B5, 0xF800, 0); // full chain, only level 0 filled
    // A 64 x 64 texture has levels at 64, 32, 16, 8, 4, 2 and 1: seven in all.
    EXPECT_EQ(t->GetLevelCount(), 7u);
    dev->SetTexture(0, t);
    // Two screen pixels for 64 texels selects a deep level under the linear mip filter. Full red
    // shows the unfilled levels were not used.
    Quad2D(10, 10, 12, 12, 0xFFFFFFFF); // strongly minified
    EXPECT_EQ(Pixel(10, 10).r, 255);
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(DeviceTest, LinearFogOnViewDepth)
{
    Frame();
    dev->SetRenderState(D3DRS_FOGENABLE, 1);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0x00FFFFFF);
    float start = 0.0f, end = 100.0f;
    uint32_t s, e;
    // Render states take 32-bit values, so the float fog range is passed as its bit pattern.
    memcpy(&s, &start, 4);
    memcpy(&e, &end, 4);
    dev->SetRenderState(D3DRS_FOGSTART, s);
    dev->SetRenderState(D3DRS_FOGEND, e);
    // Linear fog gives (end - depth) / (end - start) = 0.5 at view depth 50. Black mixed with
    // white fog comes out near 128.
    Quad3D(0.5f, 50.0f, 0xFF000000); // half way: half fog
    EXPECT_NEAR(Pixel(512, 384).r, 128, 1);
}

TEST_F(DeviceTest, SixteenBitModeReadsBackR5G6B5)
{
    MakeParams(640, 480, D3DFMT_R5G6B5);
    ASSERT_EQ(dev->Reset(&params), D3D_OK);
    Frame(0xFFFFFFFF);
    Rgb p = Pixel(5, 5);
    // A white clear in 16-bit mode reads back as the raw 5-6-5 maxima.
    EXPECT_EQ(p.r, 31);
    EXPECT_EQ(p.g, 63);
    EXPECT_EQ(p.b, 31);
}

TEST_F(DeviceTest, MultisampledFrameIsResolvedForTheRead)
{
    MakeParams(640, 480, D3DFMT_X8R8G8B8, 4);
    ASSERT_EQ(dev->Reset(&params), D3D_OK);
    Frame();
    Quad2D(10, 10, 50, 50, 0xFF00FF00);
    // The multisampled buffer must be resolved before the read, or Pixel would not see the quad.
    EXPECT_EQ(Pixel(30, 30).g, 255);
    EXPECT_EQ(Pixel(60, 60).g, 0);
}

TEST_F(DeviceTest, GammaRampChangesOnlyThePresentedPicture)
{
    Frame(0xFF404040);
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i)
    {
        // Adds a quarter of full scale to the identity ramp and clamps at 65535. For 0x40 this
        // gives (0x40 * 257 + 16384) >> 8 = 128.
        uint32_t v = (uint32_t)i * 257 + 16384;
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = (uint16_t)(v > 65535 ? 65535 : v);
    }
    dev->SetGammaRamp(0, &ramp);
    ASSERT_EQ(dev->Present(), D3D_OK);
    // The back-buffer read ignores the ramp and still shows the cleared 0x40.
    EXPECT_EQ(Pixel(5, 5).r, 0x40);
    std::vector<uint8_t> rgb;
    int w, h;
    dev->ReadPresentedRGB(rgb, &w, &h);
    ASSERT_EQ(w, 1024);
    // The presented copy is 3 bytes a pixel in RGB order, so this index picks the red byte of
    // pixel (5, 5).
    EXPECT_EQ(rgb[(5 * 1024 + 5) * 3], (0x40 * 257 + 16384) >> 8);
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = (uint16_t)(i * 257);
    dev->SetGammaRamp(0, &ramp);
    dev->Present();
    dev->ReadPresentedRGB(rgb, &w, &h);
    EXPECT_EQ(rgb[(5 * 1024 + 5) * 3], 0x40);
}

// Straight into the window or through the own target, the back-buffer read gives the frame before
// and after Present, and still after a ramp change moves the frame off the window.
TEST_F(DeviceTest, BackBufferReadFollowsTheFrameOnEveryPath)
{
    struct TCase
    {
        const char* name;
        int w, h;
        D3DFORMAT format;
        uint32_t samples;
        Rgb green;
    };
    const TCase cases[] = {
        {"window size", 1024, 768, D3DFMT_X8R8G8B8, 0, {0, 255, 0}},
        {"letterboxed", 640, 480, D3DFMT_X8R8G8B8, 0, {0, 255, 0}},
        {"16 bits", 1024, 768, D3DFMT_R5G6B5, 0, {0, 63, 0}},
        {"multisampled", 1024, 768, D3DFMT_X8R8G8B8, 4, {0, 255, 0}},
    };
    D3DGAMMARAMP identity, bright;
    for (int i = 0; i < 256; ++i)
    {
        identity.red[i] = identity.green[i] = identity.blue[i] = (uint16_t)(i * 257);
        // (i * 128 + 32768) >> 8 maps 0 to 128 and 255 to 255, so the presented quad should have
        // green 255 and red 128.
        bright.red[i] = bright.green[i] = bright.blue[i] = (uint16_t)(i * 128 + 32768);
    }
    for (const TCase& c : cases)
    {
        MakeParams(c.w, c.h, c.format, c.samples);
        ASSERT_EQ(dev->Reset(&params), D3D_OK) << c.name;
        dev->SetGammaRamp(0, &identity);
        for (int frame = 0; frame < 2; ++frame)
        {
            Frame(0xFF000000);
            // Frame 0 draws red and is presented; frame 1 draws green and is not. Reading green
            // therefore means the read sees the current back buffer, not the last presented one.
            Quad2D(10, 10, 50, 50, frame ? 0xFF00FF00 : 0xFFFF0000);
            if (frame == 0)
            {
                ASSERT_EQ(dev->Present(), D3D_OK);
            }
        }
        auto expect = [&](const char* when) {
            Rgb in = Pixel(30, 30), out = Pixel(60, 60);
            EXPECT_EQ(in.r, c.green.r) << c.name << when;
            EXPECT_EQ(in.g, c.green.g) << c.name << when;
            EXPECT_EQ(out.g, 0) << c.name << when;
        };
        expect(": before Present");
        ASSERT_EQ(dev->Present(), D3D_OK);
        expect(": after Present");
        dev->SetGammaRamp(0, &bright);
        ASSERT_EQ(dev->Present(), D3D_OK);
        expect(": after a ramp change");
        std::vector<uint8_t> rgb;
        int w, h;
        dev->ReadPresentedRGB(rgb, &w, &h);
        // The presented read has the back buffer's width, so the letterboxed case gives 640.
        ASSERT_EQ(w, c.w) << c.name;
        // Green channel of pixel (30, 30) in the presented copy: 255 under the bright ramp.
        EXPECT_EQ(rgb[(size_t)(30 * w + 30) * 3 + 1], 255) << c.name;
        // Red channel of the same pixel: 0 under the bright ramp becomes 128.
        EXPECT_EQ(rgb[(size_t)(30 * w + 30) * 3], 128) << c.name;
        dev->SetGammaRamp(0, &identity);
        ASSERT_EQ(dev->Present(), D3D_OK);
        expect(": back on the identity ramp");
    }
}

TEST_F(DeviceTest, ManagedBufferDrawsLikeUserPointers)
{
    Frame();
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(6 * sizeof(V3), 0, FVF_3D, D3DPOOL_MANAGED, &vb), D3D_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data), D3D_OK);
    float z = 2.0f, hx = 0.5f * z / 1.4f, hy = 0.5f * z / 1.6f;
    // Six vertices form two independent triangles covering the same area as Quad3D(0.5, 2). Yellow
    // is expected: red and green full, blue 0.
    V3 v[6] = {{-hx, hy, z, 0xFFFFFF00, 0, 0}, {hx, hy, z, 0xFFFFFF00, 0, 0}, {hx, -hy, z, 0xFFFFFF00, 0, 0},
               {-hx, hy, z, 0xFFFFFF00, 0, 0}, {hx, -hy, z, 0xFFFFFF00, 0, 0}, {-hx, -hy, z, 0xFFFFFF00, 0, 0}};
    memcpy(data, v, sizeof v);
    vb->Unlock();
    dev->SetVertexShader(FVF_3D);
    dev->SetStreamSource(0, vb, sizeof(V3));
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Starting at vertex 1, two triangles would need vertices 1 to 6, but the buffer holds only 0
    // to 5.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL); // past the end
    Rgb p = Pixel(512, 384);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
    // The stream is unbound before the buffer is released.
    dev->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

TEST_F(DeviceTest, SecondStageTakesAlphaFromItsTexture)
{
    // Stage 0 gives red; stage 1 keeps the colour and multiplies its texture's alpha in (0x242 fans).
    struct V32
    {
        float x, y, z;
        uint32_t c;
        float u0, v0, u1, v1;
    };
    // The stride passed below is 32, so a padded layout would misread the second coordinate set.
    static_assert(sizeof(V32) == 32, "layout");
    Frame();
    Texture* base = MakeTexture(4, 4, D3DFMT_R5G6B5, 0xF800);
    Texture* mask = MakeTexture(4, 4, D3DFMT_A4R4G4B4, 0x8FFF); // alpha 0x88
    dev->SetTexture(0, base);
    dev->SetTexture(1, mask);
    // Stage 0 gives texture red times white diffuse, with alpha taken from the diffuse (0xFF).
    // Stage 1 keeps that colour and multiplies in its texture's alpha of 0x88.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    float z = 2.0f, hx = 0.5f * z / 1.4f, hy = 0.5f * z / 1.6f;
    V32 v[4] = {{-hx, hy, z, 0xFFFFFFFF, 0, 0, 0, 0},
                {hx, hy, z, 0xFFFFFFFF, 1, 0, 1, 0},
                {hx, -hy, z, 0xFFFFFFFF, 1, 1, 1, 1},
                {-hx, -hy, z, 0xFFFFFFFF, 0, 1, 0, 1}};
    dev->SetVertexShader(FVF_3D2TEX);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V32)), D3D_OK);
    Rgb p = Pixel(512, 384);
    // Blending over the black clear gives 255 * 0x88 / 255 = 0x88 in red.
    EXPECT_NEAR(p.r, 0x88, 1);
    EXPECT_EQ(p.g, 0);
    // Stage 1 disabled again: the colour comes through opaque.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    Frame();
    dev->SetTexture(0, base);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev->SetVertexShader(FVF_3D2TEX);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V32));
    EXPECT_EQ(Pixel(512, 384).r, 255);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    base->Release();
    mask->Release();
}

TEST_F(DeviceTest, LockedRectanglesAndLineStrips)
{
    Frame();
    Texture* t = MakeTexture(4, 4, D3DFMT_R5G6B5, 0x001F); // blue
    // The rectangle is left, top, right, bottom. The returned pointer starts at texel (2, 1), so
    // element 0 is that texel.
    D3DRECT_LTRB r{2, 1, 4, 3};
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, &r), D3D_OK);
    ((uint16_t*)lr.pBits)[0] = 0xF800; // texel (2, 1) red
    t->UnlockRect(0);
    // A right edge of 5 exceeds the 4-texel width, so the lock is refused.
    D3DRECT_LTRB bad{2, 1, 5, 3};
    EXPECT_EQ(t->LockRect(0, &lr, &bad), D3DERR_INVALIDCALL);
    dev->SetTexture(0, t);
    Quad2D(0, 0, 40, 40, 0xFFFFFFFF); // 10 pixels a texel
    // Each texel spans 10 pixels under point filtering. Pixel (25, 15) falls in texel (2, 1),
    // which is red; pixel (15, 15) falls in texel (1, 1), which is still blue.
    EXPECT_EQ(Pixel(25, 15).r, 255);
    EXPECT_EQ(Pixel(15, 15).b, 255);
    dev->SetTexture(0, nullptr);
    t->Release();
    V2 line[3] = {{100.0f, 300.0f, 0, 1, 0xFF00FF00, 0, 0}, {200.0f, 300.0f, 0, 1, 0xFF00FF00, 0, 0},
                  {200.0f, 400.0f, 0, 1, 0xFF00FF00, 0, 0}};
    dev->SetVertexShader(FVF_2D);
    // Three vertices give two segments: a horizontal one and then a vertical one. A pixel inside
    // the corner stays unlit.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, line, sizeof(V2)), D3D_OK);
    EXPECT_EQ(Pixel(150, 300).g, 255);
    EXPECT_EQ(Pixel(200, 350).g, 255);
    EXPECT_EQ(Pixel(150, 350).g, 0);
}

TEST(DisplayModes, StandardSizesThenTheDisplaysOwn)
{
    struct Case
    {
        std::vector<std::pair<uint32_t, uint32_t>> display;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    };
    const std::vector<std::pair<uint32_t, uint32_t>> standard = {
        {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    auto plus = [&](std::vector<std::pair<uint32_t, uint32_t>> more) {
        std::vector<std::pair<uint32_t, uint32_t>> all = standard;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The five standard sizes always come first. Display sizes follow in their own order, but only
    // those not already listed: duplicates and standard sizes are dropped, so 800 x 600 adds
    // nothing.
    const Case cases[] = {{{}, standard},
                          {{{1920, 1080}, {1024, 768}, {1920, 1080}, {1366, 768}}, plus({{1920, 1080}, {1366, 768}})},
                          {{{800, 600}}, standard}};
    for (const Case& c : cases)
    {
        const std::vector<D3DDISPLAYMODE> modes = plat::MergeDisplayModes(c.display);
        // Each size produces two modes, R5G6B5 first and then X8R8G8B8.
        ASSERT_EQ(modes.size(), 2 * c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); i++)
        {
            EXPECT_EQ(modes[2 * i].Width, c.sizes[i].first);
            EXPECT_EQ(modes[2 * i].Height, c.sizes[i].second);
            EXPECT_EQ(modes[2 * i].Format, D3DFMT_R5G6B5);
            EXPECT_EQ(modes[2 * i + 1].Width, c.sizes[i].first);
            EXPECT_EQ(modes[2 * i + 1].Format, D3DFMT_X8R8G8B8);
        }
    }
}
