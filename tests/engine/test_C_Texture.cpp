/*
 * Checks how textures turn 32-bit pixels into 16-bit texels, and covers mip-chain filling, detail
 * halving, colour-key fringes, player colour, save and load, and the 2 x 2 box filter. Most tests
 * read texel values through small helpers. The GL tests draw quads on a 320 x 240 test device and
 * read frame pixels back. The fixture opens that device once for the whole suite, and each draw
 * sits between BeginTestFrame and EndTestFrame. CreateSingleLevel fixes the needed order: set
 * code, key and singleLevel, then Create, then SetImageFromMem.
 */
#include "engine/C_Texture.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_TGA.h"
#include "engine/C_VXBuffer.h"
#include "tests/support/DrawingDevice.h"
#include "world/C_SaveGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace plat;

namespace test_C_Texture
{
class TextureTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpenDrawingDevice(320, 240)); }
    static void TearDownTestSuite() { CloseDrawingDevice(); }
};

// Reads texel (x, y) of one mip level from that level's row-major array, with width texels per
// row; the level and coordinates must lie inside the chain the test built.
uint16_t Texel(const CTexture& t, int level, int x, int y)
{
    const Texture::Level& l = t.texture->levels[(size_t)level];
    return l.texels[(size_t)y * l.width + x];
}

// Alpha goes in the top byte, then red, green and blue. Alpha defaults to 0, so Rgb(255, 0, 0) is
// 0x00FF0000.
uint32_t Rgb(int r, int g, int b, int a = 0)
{
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

// A single-level texture of code 15 with the colour key, made from the pixels.
void CreateSingleLevel(CTexture& t, uint32_t key, int w, int h, std::vector<uint32_t>& px)
{
    t.code = 15;
    t.colorKey = key;
    t.singleLevel = 1;
    t.Create(w, h);
    t.SetImageFromMem(w, h, px.data());
}

void DrawQuad(CTexture& t, float x, float y, float w, float h)
{
    // Binds the texture to stage 0 and draws a white-vertex screen-space fan. The corners run from
    // top-left with texture coordinates 0 to 1, so texel (0, 0) lands at (x, y).
    t.SetAsCurrent(0);
    TheVXBuffer.Begin2d(4);
    TheVXBuffer.Add2dVertexScreen(x, y, 0x00FFFFFF, 0, 0);
    TheVXBuffer.Add2dVertexScreen(x + w, y, 0x00FFFFFF, 1, 0);
    TheVXBuffer.Add2dVertexScreen(x + w, y + h, 0x00FFFFFF, 1, 1);
    TheVXBuffer.Add2dVertexScreen(x, y + h, 0x00FFFFFF, 0, 1);
    TheVXBuffer.Show2d();
}
} // namespace test_C_Texture
using namespace test_C_Texture;

TEST_F(TextureTest, PackingTable)
{
    struct Case
    {
        int code, alpha, a;
        uint16_t expectedAlphaField;
    } cases[] = {
        {12, PerPixelAlpha, 255, 15}, {12, PerPixelAlpha, 128, 8}, {15, PerPixelAlpha, 127, 0}, {15, PerPixelAlpha, 128, 1},
    };
    for (const Case& c : cases)
    {
        CTexture t;
        t.code = c.code;
        uint16_t p = t.PackPixel(0, 0, 0, c.a);
        // With code 12 the alpha field is the top four bits, so 255 gives 15 and 128 gives 8. With
        // code 15 it is the top bit, set from 128 up, so 127 gives 0.
        EXPECT_EQ(c.code == 12 ? p >> 12 : p >> 15, c.expectedAlphaField) << c.code << " " << c.a;
    }
    // A default texture puts red in bits 11-15, green in 5-10 and blue in 0-4. For (8, 4, 8) that
    // keeps 8>>3=1, 4>>2=1 and 8>>3=1.
    CTexture t16;
    EXPECT_EQ(t16.PackPixel(255, 255, 255, 0), 0xFFFF);
    EXPECT_EQ(t16.PackPixel(8, 4, 8, 0), (1 << 11) | (1 << 5) | 1);
}

TEST_F(TextureTest, KeyFringeUsesDiagonalNonKeyNeighbours)
{
    const uint32_t key = 0x00FF00FF;
    // 3 x 3: centre and top middle are keys; corners carry colours.
    std::vector<uint32_t> px = {Rgb(200, 0, 0), key, Rgb(0, 200, 0), Rgb(9, 9, 9), key, Rgb(9, 9, 9),
                                Rgb(0, 0, 200), Rgb(9, 9, 9), Rgb(100, 100, 100)};
    CTexture t;
    CreateSingleLevel(t, key, 3, 3, px);
    // Centre: average of the four corners, alpha bit 0.
    EXPECT_EQ(Texel(t, 0, 1, 1), t.PackPixel(75, 75, 75, 0));
    EXPECT_EQ(Texel(t, 0, 1, 1) >> 15, 0);
    // Top middle: diagonals (0,1) and (2,1), both grey 9; the centre key below is not looked at.
    EXPECT_EQ(Texel(t, 0, 1, 0), t.PackPixel(9, 9, 9, 0));
    // The buffer keeps its key pixels.
    EXPECT_EQ(px[4], key);
    // The non-key corner keeps alpha bit 1 under code 15, unlike the filled key at the centre.
    EXPECT_EQ(Texel(t, 0, 0, 0) >> 15, 1);
}

TEST_F(TextureTest, KeyWithOnlyKeyNeighboursKeepsKeyColour)
{
    const uint32_t key = 0x00FF00FF;
    std::vector<uint32_t> px(9, key);
    CTexture t;
    CreateSingleLevel(t, key, 3, 3, px);
    // A key with no non-key neighbour is packed from the key's own red, green and blue, with alpha
    // bit 0.
    EXPECT_EQ(Texel(t, 0, 1, 1), t.PackPixel(255, 0, 255, 0));
}

TEST_F(TextureTest, PlayerColourMasks)
{
    CTexture t;
    t.playerColor = 0x4080C0;
    uint32_t px[3] = {Rgb(200, 0, 200, 255), Rgb(200, 1, 200, 255), Rgb(0, 0, 0, 255)};
    t.ApplyPlayerColor(px, 3);
    // The masked pixel's 200 is scaled by each player channel: 200*0x40/256=50, 200*0x80/256=100
    // and 200*0xC0/256=150, with alpha cleared. px[1] differs only by green 1 and is left
    // untouched.
    EXPECT_EQ(px[0], Rgb(200 * 0x40 / 256, 200 * 0x80 / 256, 200 * 0xC0 / 256, 0));
    EXPECT_EQ(px[1], Rgb(200, 1, 200, 255));
    EXPECT_EQ(px[2], 0u); // black is a mask pixel too
}

TEST_F(TextureTest, NegativeAlphaBesideKey)
{
    const uint32_t key = 0x00FF0000;
    uint32_t px[2] = {key, Rgb(90, 90, 90)};
    CTexture t;
    t.code = 12;
    t.alpha = -3;
    t.colorKey = key;
    t.singleLevel = 1;
    t.Create(2, 1);
    t.SetImageFromMem(2, 1, px);
    // With code 12 and a negative alpha, the key pixel packs to alpha nibble 0.
    EXPECT_EQ(Texel(t, 0, 0, 0) >> 12, 0);
    // L = trunc(0.33 * 90 + 0.56 * 90 + 0.11 * 90) = 89 or 90; / 3 = 29 or 30 -> nibble 1.
    EXPECT_EQ(Texel(t, 0, 1, 0) >> 12, 1);
}

TEST_F(TextureTest, GreyTintIsBitwiseAnd)
{
    CTexture t;
    t.code = 16;
    t.grey = 1;
    t.tintColor = 0xFF00F0;
    int l = (int)(100 * 0.33f + 100 * 0.56f + 100 * 0.11f);
    // l is the grey value from the weights 0.33, 0.56 and 0.11. The tint 0xFF00F0 keeps all of
    // red, clears green and keeps blue's top four bits, which is then shifted into the 5-bit
    // fields.
    EXPECT_EQ(t.PackPixel(100, 100, 100, 255), (uint16_t)(((l & 0xFF) >> 3) << 11 | ((l & 0xF0) >> 3)));
}

TEST_F(TextureTest, ChainOf64x16FillsDownTo4x1)
{
    std::vector<uint32_t> px(64 * 16, Rgb(255, 0, 0));
    CTexture t;
    t.Create(64, 16);
    t.SetImageFromMem(64, 16, px.data());
    // A 64x16 chain has seven levels: 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1. Only the first
    // five, down to 4x1, are filled.
    ASSERT_EQ(t.texture->GetLevelCount(), 7u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(t.texture->levels[(size_t)i].filled) << i;
    EXPECT_FALSE(t.texture->levels[5].filled);
    EXPECT_FALSE(t.texture->levels[6].filled);
    // Pixel (3, 0) of the 4x1 level is still pure red, 0xF800 = 31<<11.
    EXPECT_EQ(Texel(t, 4, 3, 0), 0xF800);
}

TEST_F(TextureTest, DetailHalvings)
{
    std::vector<uint32_t> px(256 * 256, Rgb(10, 20, 30));
    CTexture t;
    t.detail = 2;
    t.CreateFromMem(256, 256, px.data());
    // Two halvings take each side from 256 to 128 to 64.
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 64);
    // A 4 x 4 picture at three halvings stops at 1 x 1 instead of an empty texture.
    CTexture small;
    small.detail = 3;
    std::vector<uint32_t> four(16, Rgb(1, 2, 3));
    small.CreateFromMem(4, 4, four.data());
    EXPECT_EQ(small.width, 1);
    EXPECT_EQ(small.height, 1);
    ASSERT_NE(small.texture, nullptr);
}

TEST_F(TextureTest, CreateFromMemLargerThanScratch)
{
    std::vector<uint32_t> px(512 * 256, Rgb(0, 255, 0));
    CTexture t;
    t.singleLevel = 1;
    t.CreateFromMem(512, 256, px.data());
    EXPECT_EQ(t.width, 512);
    // 0x07E0 = 63<<5 is full green, read at the far corner of the 512x256 picture.
    EXPECT_EQ(Texel(t, 0, 511, 255), 0x07E0);
    EXPECT_EQ(px[0], Rgb(0, 255, 0)); // caller's buffer untouched
}

TEST_F(TextureTest, PerPixelAlphaSurvivesIntoLevelOne)
{
    std::vector<uint32_t> px(4 * 4, Rgb(255, 255, 255, 200));
    CTexture t;
    t.code = 12;
    t.alpha = PerPixelAlpha;
    t.Create(4, 4);
    t.SetImageFromMem(4, 4, px.data());
    // Alpha 200 packs to nibble 200>>4 = 12. That value must survive the 2 x 2 averaging into the
    // 2x2 and 1x1 levels.
    EXPECT_EQ(Texel(t, 1, 0, 0) >> 12, 200 >> 4);
    EXPECT_EQ(Texel(t, 2, 0, 0) >> 12, 200 >> 4);
}

TEST_F(TextureTest, OpaqueWhiteIsNotTheMissingKey)
{
    uint32_t px[1] = {0xFFFFFFFF};
    CTexture t;
    t.code = 12;
    t.alpha = PerPixelAlpha;
    t.singleLevel = 1;
    t.Create(1, 1);
    t.SetImageFromMem(1, 1, px);
    // All four nibbles are 15, so the opaque white pixel is not dropped to alpha 0 the way a key
    // pixel is.
    EXPECT_EQ(Texel(t, 0, 0, 0), 0xFFFF);
}

TEST_F(TextureTest, GlNibbleTwoPassesGreater32NibbleOneDoesNot)
{
    uint32_t px[2] = {Rgb(255, 0, 0, 0x10), Rgb(0, 255, 0, 0x20)};
    CTexture t;
    t.code = 12;
    t.alpha = PerPixelAlpha;
    t.singleLevel = 1;
    t.Create(2, 1);
    t.SetImageFromMem(2, 1, px);
    BeginTestFrame(0);
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Texel 0 covers x 0 to 19 with alpha nibble 1, and texel 1 covers x 20 to 39 with nibble 2.
    // Under D3DCMP_GREATER only the second passes, so (10, 10) keeps the black clear colour and
    // (30, 10) is green.
    DrawQuad(t, 0, 0, 40, 20);
    // The alpha function goes back to ALWAYS so that later draws in the suite are not filtered.
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(10, 10), 0x000000u);
    EXPECT_EQ(ReadFramePixel(30, 10), 0x00FF00u);
}

TEST_F(TextureTest, GlPerPixelAlphaChainVisibleWhenSmall)
{
    std::vector<uint32_t> px(64 * 64, Rgb(255, 255, 255, 255));
    CTexture t;
    t.code = 12;
    t.alpha = PerPixelAlpha;
    t.Create(64, 64);
    t.SetImageFromMem(64, 64, px.data());
    BeginTestFrame(0);
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // An 8x8 quad samples the smaller levels of the 64x64 chain. Their per-pixel alpha must stay
    // at 15 to pass the GREATER test and show white.
    DrawQuad(t, 10, 10, 8, 8);
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(14, 14), 0xFFFFFFu);
}

TEST_F(TextureTest, GlNonSquareChainNotBlack)
{
    std::vector<uint32_t> px(64 * 16, Rgb(255, 0, 0));
    CTexture t;
    t.Create(64, 16);
    t.SetImageFromMem(64, 16, px.data());
    BeginTestFrame(0x0000FF);
    // A 2x1 quad over a blue clear samples the smallest levels. Expecting red shows that the
    // unfilled 2x1 and 1x1 levels do not draw black.
    DrawQuad(t, 10, 10, 2, 1);
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(10, 10), 0xFF0000u);
}

namespace test_C_Texture
{
// Sets up an in-memory save of 1<<16 = 65536 bytes in mode 0, writing from position 0; the
// texture's save must fit in it.
void BeginMemorySave(CSaveGame& s)
{
    s.mode = 0;
    s.size = 1 << 16;
    s.body = new unsigned char[(size_t)s.size];
    s.position = 0;
}

// Copies the first bytes of a finished save into a fresh mode-1 buffer whose size is bytes. A
// count below the full length makes a truncated save.
void BeginMemoryLoad(CSaveGame& l, const CSaveGame& s, int bytes)
{
    l.mode = 1;
    l.body = new unsigned char[(size_t)bytes + 1];
    memcpy(l.body, s.body, (size_t)bytes);
    l.size = bytes;
    l.position = 0;
}
} // namespace test_C_Texture

TEST_F(TextureTest, SaveLoadRoundTripAndTruncation)
{
    std::vector<uint32_t> px(8 * 4);
    for (int i = 0; i < 32; ++i)
        px[(size_t)i] = Rgb(i * 8, 255 - i * 8, 7 * i, 255);
    CTexture t;
    CreateSingleLevel(t, 0x00FF0000, 8, 4, px);
    CSaveGame s;
    BeginMemorySave(s);
    t.SaveGame(&s);
    // There are 39 bytes before the texels (24+1+4+1+4+1+4) and 2 bytes per texel (8*4*2 = 64),
    // 103 in all.
    EXPECT_EQ(s.position, 4 * 6 + 1 + 4 + 1 + 4 + 1 + 4 + 8 * 4 * 2);

    CSaveGame l;
    BeginMemoryLoad(l, s, s.position);
    CTexture u;
    ASSERT_TRUE(u.LoadGame(&l));
    EXPECT_EQ(u.width, 8);
    EXPECT_EQ(u.colorKey, 0x00FF0000u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Texel(u, 0, x, y), Texel(t, 0, x, y));

    // Cuts at 0, 10, 30 and one byte short (102) must each fail and leave no texture behind.
    for (int cut : {0, 10, 30, s.position - 1})
    {
        CSaveGame c;
        BeginMemoryLoad(c, s, cut);
        CTexture v;
        EXPECT_FALSE(v.LoadGame(&c)) << cut;
        EXPECT_EQ(v.texture, nullptr);
    }
    // A bad code is refused.
    CSaveGame bad;
    BeginMemoryLoad(bad, s, s.position);
    // Byte 8 is overwritten with 13, a code value the loader must refuse.
    bad.body[8] = 13;
    CTexture w;
    EXPECT_FALSE(w.LoadGame(&bad));
}

TEST_F(TextureTest, KeylessLevelOneMatchesImageMagickScale)
{
    // Without ImageMagick's convert on the path, the test is skipped rather than failed.
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick not installed";
    const std::string dir = MakeTestDataFolder("texture-im");
    CTGA picture;
    ASSERT_TRUE(picture.Create(16, 8));
    // A fixed seed makes the 16x8 opaque picture the same on every run; the top byte is forced to
    // 0xFF.
    uint32_t seed = 12345;
    for (int i = 0; i < 16 * 8; ++i)
    {
        seed = seed * 214013 + 2531011;
        picture.pixels[i] = 0xFF000000u | (seed >> 8 & 0xFFFFFF);
    }
    ASSERT_TRUE(picture.Save((dir + "in.tga").c_str()));
    // convert's -scale 50% box-averages each 2 x 2 block, which is the reference HalveImage is
    // checked against.
    std::string command = "convert " + dir + "in.tga -scale 50% " + dir + "out.tga";
    ASSERT_EQ(std::system(command.c_str()), 0);
    CTGA scaled;
    ASSERT_TRUE(scaled.Load("out.tga", true));
    ASSERT_EQ(scaled.width, 8);
    ASSERT_EQ(scaled.height, 4);
    CTexture t;
    std::vector<uint32_t> half(8 * 4);
    t.HalveImage(picture.pixels, half.data(), 16, 8);
    // Only the three low bytes (blue, green, red) are compared, allowing 1 for rounding; alpha is
    // not compared.
    for (int i = 0; i < 8 * 4; ++i)
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR((int)(half[(size_t)i] >> s & 0xFF), (int)(scaled.pixels[i] >> s & 0xFF), 1) << i;
}

// Halving gives each 2 x 2 block's designed average, keyed or not, full bytes included.
TEST_F(TextureTest, HalveImageMatchesTheBlockAverage)
{
    const uint32_t keys[] = {NoColorKey, 0xFF00FF00u};
    for (uint32_t key : keys)
    {
        CTexture t;
        t.colorKey = key;
        std::vector<uint32_t> picture(32 * 6), half(16 * 3);
        uint32_t seed = 99;
        for (uint32_t& p : picture)
        {
            seed = seed * 214013 + 2531011;
            // About one pixel in sixteen is 0xFF00FF00, the second key tried, and about one in
            // eight is 0xFFFFFFFF. That way both keyed blocks and full-byte blocks occur; the rest
            // are hashed seeds.
            p = (seed >> 28) == 0 ? 0xFF00FF00u : (seed >> 29) == 7 ? 0xFFFFFFFFu : seed * 2654435761u;
        }
        t.HalveImage(picture.data(), half.data(), 32, 6);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // s points at the block's top-left pixel; s[32] and s[33] are the row below, since
                // the picture is 32 wide.
                const uint32_t* s = &picture[(size_t)(2 * y) * 32 + 2 * x];
                ASSERT_EQ(half[(size_t)y * 16 + x], t.Average2x2(s[0], s[1], s[32], s[33])) << key << " " << x << "," << y;
            }
    }
}
