/*
 * Turns 32-bit 0xAARRGGBB pictures into the 16-bit texels of a managed device texture, and draws,
 * saves and restores that texture. Load and CreateFromMem first shrink the picture by the detail
 * setting, then Create makes a texture of the reduced size and SetImageFromMem packs each mip
 * level, halving the picture in place between levels. The code, alpha, colour key, grey and tint
 * fields decide the texel format and each texel's value, so they must be set before Create and
 * SetImageFromMem. SaveGame and LoadGame write and read the same fields in the same order,
 * followed by level 0's texels.
 */
#include "engine/C_Texture.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/C_TGA.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

using namespace plat;

uint32_t TexturePixelScratch[TextureScratchPixels];

namespace
{
constexpr int MaxTextureSide = 4096;

D3DFORMAT FormatOfCode(int code)
{
    switch (code)
    {
    case 12: return D3DFMT_A4R4G4B4;
    case 15: return D3DFMT_A1R5G5B5;
    case 24: return D3DFMT_A4R4G4B4; // the layer holds 16-bit texels only
    default: return D3DFMT_R5G6B5;
    }
}

int AlphaBitsOfCode(int code)
{
    switch (code)
    {
    case 12: return 4;
    case 15: return 1;
    case 24: return 8;
    default: return 0;
    }
}
} // namespace

CTexture::CTexture()
{
    GlobalFunc::AddTextureReferences(1);
}

CTexture::~CTexture()
{
    GlobalFunc::AddTextureReferences(-1);
    Release();
}

// Example: alpha 128 gives 12 whatever the key; alpha 255 with a key gives 15; alpha 255 and
// NoColorKey gives 16.
int CTexture::ChooseCode(int a, uint32_t key)
{
    if (a != 255)
        return 12;
    return key != NoColorKey ? 15 : 16;
}

// The size and alphaBits are recorded even without a device, leaving texture null, so later fills
// and saves find no texture.
void CTexture::Create(int w, int h)
{
    if (texture)
    {
        TheLog.Write("#DEBUG: CTexure ReCreated");
        Release();
    }
    width = w;
    height = h;
    alphaBits = AlphaBitsOfCode(code);
    if (!D3DDevice)
        return;
    if (w <= 0 || h <= 0 || w > MaxTextureSide || h > MaxTextureSide)
    {
        ReportFatalD3DError("CTexture::Create", D3DERR_INVALIDCALL);
        return;
    }
    Texture* t = nullptr;
    // A level count of 0 asks the device for the whole mip chain; singleLevel asks for level 0
    // only.
    ReportFatalD3DError("CTexture::Create", D3DDevice->CreateTexture((uint32_t)w, (uint32_t)h, singleLevel ? 1 : 0, 0,
                                                                     FormatOfCode(code), D3DPOOL_MANAGED, &t));
    texture = t;
}

// A locked texture is unlocked first; a clone's texture is not released here, only forgotten.
void CTexture::Release()
{
    if (lockedBits && texture)
        texture->UnlockRect(0);
    lockedBits = nullptr;
    if (texture && !clone)
        texture->Release();
    texture = nullptr;
}

void CTexture::SetAsCurrent(int stage)
{
    if (D3DDevice)
        ReportFatalD3DError("CTexture::SetAsCurrent", D3DDevice->SetTexture((uint32_t)stage, texture));
}

// A negative a derives alpha from the luminance l: for a = -2 and l = 200, a becomes 100. Grey
// replaces each channel by the tint's channel ANDed bitwise with l.
uint16_t CTexture::PackPixel(int r, int g, int b, int a) const
{
    int l = (int)((float)r * 0.33f + (float)g * 0.56f + (float)b * 0.11f);
    if (a < 0)
        a = l / -a;
    if (grey)
    {
        r = (int)((tintColor >> 16) & 0xFF) & l;
        g = (int)((tintColor >> 8) & 0xFF) & l;
        b = (int)(tintColor & 0xFF) & l;
    }
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
    a &= 0xFF;
    // Each channel keeps its top bits: in code 16, pure white (255, 255, 255) packs to 0xFFFF, and
    // in code 12 an alpha of 255 fills the top nibble with 0xF.
    switch (code)
    {
    case 12:
    case 24: return (uint16_t)(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    case 15: return (uint16_t)(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    default: return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
}

// Key pixels are left out of the sums, so three coloured pixels and one key pixel give the average
// of the three; four key pixels give the key itself.
uint32_t CTexture::Average2x2(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) const
{
    const uint32_t p[4] = {p0, p1, p2, p3};
    uint32_t r = 0, g = 0, b = 0, a = 0, n = 0;
    for (uint32_t c : p)
    {
        if (IsKey(c))
            continue;
        a += c >> 24;
        r += (c >> 16) & 0xFF;
        g += (c >> 8) & 0xFF;
        b += c & 0xFF;
        ++n;
    }
    if (n == 0)
        return colorKey != NoColorKey ? colorKey : 0;
    // The alpha byte is averaged too, so per-pixel alpha survives into the smaller levels.
    return ((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (b / n);
}

// Only the four diagonal neighbours inside the picture are used, and the result's alpha byte is
// always 0. A keyed texel thus takes its neighbours' colour instead of the key's.
uint32_t CTexture::AverageAround(const uint32_t* pixels, int w, int h, int x, int y) const
{
    uint32_t r = 0, g = 0, b = 0, n = 0;
    static const int dx[4] = {-1, 1, -1, 1}, dy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        int nx = x + dx[i], ny = y + dy[i];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
            continue;
        uint32_t c = pixels[(size_t)ny * w + nx];
        if (IsKey(c))
            continue;
        r += (c >> 16) & 0xFF;
        g += (c >> 8) & 0xFF;
        b += c & 0xFF;
        ++n;
    }
    if (n == 0)
        return colorKey & 0x00FFFFFF;
    return ((r / n) << 16) | ((g / n) << 8) | (b / n);
}

// Only pixels with equal red and blue and no green are recoloured: each channel becomes red scaled
// by the player colour over 256. For example, r = b = 200 with player colour 0xFF8000 gives (199,
// 100, 0). The alpha byte of a recoloured pixel becomes 0.
void CTexture::ApplyPlayerColor(uint32_t* pixels, int count) const
{
    if (playerColor == NoPlayerColor)
        return;
    uint32_t pr = (playerColor >> 16) & 0xFF, pg = (playerColor >> 8) & 0xFF, pb = playerColor & 0xFF;
    for (int i = 0; i < count; ++i)
    {
        uint32_t c = pixels[i];
        uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r != b || g != 0)
            continue;
        pixels[i] = ((r * pr / 256) << 16) | ((r * pg / 256) << 8) | (r * pb / 256);
    }
}

// Destination pixel (x, y) lands at or before the first source pixel still to be read, so source
// and destination may be the same buffer. An odd last column or row is dropped, and pictures one
// pixel high are left as they are.
void CTexture::HalveImage(const uint32_t* source, uint32_t* destination, int w, int h) const
{
    if (h < 2)
        return;
    int hw = w / 2, hh = h / 2;
    // Four pixels without the key: each channel's sum over four, two channels a word at a time.
    auto average4 = [](uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
        // The mask splits red and blue (and, after the shift, alpha and green) into 16-bit lanes.
        // Four sums of at most 255 stay below 1020, so the lanes cannot overflow into each other;
        // the quotient is rounded down.
        constexpr uint32_t m = 0x00FF00FFu;
        const uint32_t even = (p0 & m) + (p1 & m) + (p2 & m) + (p3 & m);
        const uint32_t odd = ((p0 >> 8) & m) + ((p1 >> 8) & m) + ((p2 >> 8) & m) + ((p3 >> 8) & m);
        return ((even >> 2) & m) | (((odd >> 2) & m) << 8);
    };
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
        {
            const uint32_t* s = source + (size_t)(2 * y) * w + 2 * x;
            const uint32_t p0 = s[0], p1 = s[1], p2 = s[w], p3 = s[w + 1];
            destination[(size_t)y * hw + x] = IsKey(p0) || IsKey(p1) || IsKey(p2) || IsKey(p3)
                                                  ? Average2x2(p0, p1, p2, p3)
                                                  : average4(p0, p1, p2, p3);
        }
}

void CTexture::ReduceByDetail(uint32_t* pixels, int* w, int* h) const
{
    for (int i = 0; i < detail; ++i)
    {
        // A side below 2 would become 0: stop at the size reached.
        if (*w < 2 || *h < 2)
            break;
        // The player colour is applied before each halving, so the averages mix pixels that are
        // already recoloured.
        ApplyPlayerColor(pixels, *w * *h);
        HalveImage(pixels, pixels, *w, *h);
        *w /= 2;
        *h /= 2;
    }
}

void CTexture::SetImageFromMem(int w, int h, uint32_t* pixels)
{
    // Without a device there is nothing to fill.
    if (!pixels || w <= 0 || h <= 0 || !texture)
        return;
    ApplyPlayerColor(pixels, w * h);
    uint32_t level = 0;
    // The loop halves until a side reaches 0, so a 4 x 1 picture fills level 0 only. Levels the
    // texture lacks are skipped while the halving goes on.
    while (w > 0 && h > 0)
    {
        if (texture && level < texture->GetLevelCount())
        {
            uint32_t lw = 0, lh = 0;
            texture->GetLevelDesc(level, &lw, &lh);
            D3DLOCKED_RECT lr{};
            ReportFatalD3DError("CTexture::SetImageFromMem/1", texture->LockRect(level, &lr));
            uint8_t* bits = static_cast<uint8_t*>(lr.pBits);
            for (int i = 0; i < w * h; ++i)
            {
                int x = i % w, y = i / w;
                // The level may be smaller than the picture; pixels outside it are not written.
                if ((uint32_t)x >= lw || (uint32_t)y >= lh)
                    continue;
                uint32_t c = pixels[i];
                int a;
                if (IsKey(c))
                {
                    c = AverageAround(pixels, w, h, x, y);
                    // Keyed texels are fully transparent whatever the alpha setting.
                    a = 0;
                }
                else
                    a = alpha == PerPixelAlpha ? (int)(c >> 24) : alpha;
                uint16_t t = PackPixel((int)((c >> 16) & 0xFF), (int)((c >> 8) & 0xFF), (int)(c & 0xFF), a);
                // The pitch is in bytes and each texel takes 2, so the offset is y * Pitch + 2x.
                memcpy(bits + (size_t)y * lr.Pitch + (size_t)x * 2, &t, 2);
            }
            ReportFatalD3DError("CTexture::SetImageFromMem/2", texture->UnlockRect(level));
        }
        if (singleLevel)
            break;
        HalveImage(pixels, pixels, w, h);
        w /= 2;
        h /= 2;
        ++level;
    }
}

void CTexture::Load(const char* path)
{
    TheLog.Write(CStr("Loading texture file:") + path);
    CTGA tga;
    // With own true the pixels belong to tga and are freed when it goes out of scope, after the
    // texture is filled.
    tga.Load(path, true);
    int w = tga.width, h = tga.height;
    if (w <= 0 || h <= 0 || !tga.pixels)
        return;
    // The reduction comes before Create, so the texture takes the reduced size: 256 x 256 with
    // detail 2 becomes 64 x 64.
    ReduceByDetail(tga.pixels, &w, &h);
    Create(w, h);
    SetImageFromMem(w, h, tga.pixels);
}

void CTexture::CreateFromMem(int w, int h, const uint32_t* pixels)
{
    if (!pixels || w <= 0 || h <= 0 || w > MaxTextureSide || h > MaxTextureSide)
        return;
    // A copy of the caller's size, so pictures above the shared scratch's 65,536 pixels fit.
    std::vector<uint32_t> copy(pixels, pixels + (size_t)w * h);
    ReduceByDetail(copy.data(), &w, &h);
    Create(w, h);
    SetImageFromMem(w, h, copy.data());
}

void CTexture::Lock()
{
    if (!texture)
        return;
    D3DLOCKED_RECT lr{};
    ReportFatalD3DError("CTexture::Lock", texture->LockRect(0, &lr));
    // The pointer stays valid until Unlock or Release; SetPixel16 writes through it.
    lockedBits = static_cast<uint16_t*>(lr.pBits);
    lockedPitch = lr.Pitch;
}

void CTexture::SetPixel16(int x, int y, uint16_t texel)
{
    if (!lockedBits || x < 0 || y < 0 || x >= width || y >= height)
        return;
    // The pitch is in bytes, so halving it gives the row length in 16-bit texels.
    lockedBits[(size_t)y * (lockedPitch / 2) + x] = texel;
}

void CTexture::Unlock()
{
    if (!texture || !lockedBits)
        return;
    lockedBits = nullptr;
    ReportFatalD3DError("CTexture::Unlock", texture->UnlockRect(0));
}

void CTexture::Render2DImage(float x, float y, float w, float h)
{
    if (!D3DDevice)
        return;
    // A side of -1 stands for the texture's own size.
    if (w == -1.0f)
        w = (float)width;
    if (h == -1.0f)
        h = (float)height;
    bool keyed = colorKey != NoColorKey, blended = alpha != 255, filtered = Use2DFiltering();
    if (keyed)
        ReportFatalD3DError("CTexture::Render2DImage/1", D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    if (blended)
        ReportFatalD3DError("CTexture::Render2DImage/2", D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
    if (filtered)
    {
        ReportFatalD3DError("CTexture::Render2DImage/3-1",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
        ReportFatalD3DError("CTexture::Render2DImage/3-2",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    }
    ReportFatalD3DError("CTexture::Render2DImage/5", D3DDevice->SetTexture(0, texture));
    CVXBuffer& vb = TheVXBuffer;
    vb.Begin2d(4);
    // The quad's far corners sit at x + w - 1 and y + h - 1, and the vertex colour is white with
    // an alpha byte of 0.
    vb.Add2d(x, y, 0x00FFFFFF, 0.0f, 0.0f);
    vb.Add2d(x + w - 1.0f, y, 0x00FFFFFF, 1.0f, 0.0f);
    vb.Add2d(x + w - 1.0f, y + h - 1.0f, 0x00FFFFFF, 1.0f, 1.0f);
    vb.Add2d(x, y + h - 1.0f, 0x00FFFFFF, 0.0f, 1.0f);
    vb.Show2d();
    // The states turned on above are turned back off: point filtering, the ALWAYS alpha test and
    // no blending.
    if (filtered)
    {
        ReportFatalD3DError("CTexture::Render2DImage/4-1",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT));
        ReportFatalD3DError("CTexture::Render2DImage/4-2",
                            D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
    }
    if (keyed)
        ReportFatalD3DError("CTexture::Render2DImage/6", D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
    if (blended)
        ReportFatalD3DError("CTexture::Render2DImage/6", D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
}

// The field order here must match LoadGame exactly, since the reader has no tags to go by.
void CTexture::SaveGame(CSaveGame* save)
{
    save->WriteInt32(width);
    save->WriteInt32(height);
    save->WriteInt32(code);
    save->WriteInt32(alpha);
    save->WriteUInt32(colorKey);
    save->WriteInt32(alphaBits);
    save->WriteUInt8(singleLevel);
    save->WriteUInt32(playerColor);
    save->WriteUInt8(grey);
    save->WriteUInt32(tintColor);
    save->WriteUInt8(clone);
    save->WriteInt32(detail);
    if (clone)
    {
        LogAssert("#DEBUG: Cannot save cloned texture", 435, "C_Texture.cpp");
        return;
    }
    // Only level 0 is saved, as width x height 16-bit texels in rows; texels the level lacks are
    // written as 0.
    const Texture::Level* level0 = texture && texture->GetLevelCount() > 0 ? &texture->levels[0] : nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint16_t t = 0;
            if (level0 && (uint32_t)x < level0->width && (uint32_t)y < level0->height)
                t = level0->texels[(size_t)y * level0->width + x];
            save->WriteInt16((int16_t)t);
        }
}

bool CTexture::LoadGame(CSaveGame* save)
{
    Release();
    width = save->ReadInt32();
    height = save->ReadInt32();
    code = save->ReadInt32();
    alpha = save->ReadInt32();
    colorKey = save->ReadUInt32();
    alphaBits = save->ReadInt32();
    singleLevel = save->ReadUInt8();
    playerColor = save->ReadUInt32();
    grey = save->ReadUInt8();
    tintColor = save->ReadUInt32();
    clone = save->ReadUInt8();
    detail = save->ReadInt32();
    auto damaged = [&]() {
        TheLog.Write(CStr("Damaged file: ") + save->path.c_str());
        save->Fail(CSaveGame::StatusReadError);
        width = height = 0;
        clone = 0;
        return false;
    };
    if (save->error)
        return damaged();
    if (clone)
    {
        // Clones are saved without texels: nothing to create.
        clone = 0;
        width = height = 0;
        return true;
    }
    // Only codes 12, 15 and 16 are accepted, and sides must lie between 1 and 4096.
    if (width <= 0 || height <= 0 || width > MaxTextureSide || height > MaxTextureSide ||
        (code != 12 && code != 15 && code != 16))
        return damaged();
    // The remaining bytes must hold all texels before anything is allocated. Four bytes short of a
    // 4096 x 4096 picture (33,554,432 bytes) is already damaged.
    if ((int64_t)width * height * 2 > (int64_t)(save->size - save->position))
        return damaged();
    std::vector<uint16_t> texels((size_t)width * height);
    for (auto& t : texels)
        t = (uint16_t)save->ReadInt16();
    if (save->error)
        return damaged();
    Create(width, height);
    // Without a device the fields are restored but no texels are kept, and the load still counts
    // as good.
    if (!texture)
        return true;
    D3DLOCKED_RECT lr{};
    ReportFatalD3DError("CTexture::Lock", texture->LockRect(0, &lr));
    // Rows are copied one at a time because the locked pitch may be wider than width * 2 bytes.
    for (int y = 0; y < height; ++y)
        memcpy(static_cast<uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch, texels.data() + (size_t)y * width,
               (size_t)width * 2);
    ReportFatalD3DError("CTexture::Unlock", texture->UnlockRect(0));
    return true;
}
