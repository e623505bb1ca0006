/*
 * Turns each game cursor's mono and colour pictures into per-slot masks, system cursors and two
 * textures (the picture and a soft shadow), so that one cursor can be shown either by the system
 * or by drawing it with Direct3D. Init sizes every per-slot array and must run before Load, which
 * fills one slot. Set chooses between the system cursor and Render's drawn one from
 * Config.MouseCursor, and Refresh reapplies the choice after that setting changes. Release frees
 * everything and runs again from Init and the destructor.
 */
#include "engine/C_Cursors.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_Cursor.h"
#include "platform/P_Window.h"

#include <cstring>

using namespace plat;

CCursors TheCursors;

namespace
{
constexpr uint32_t Red = 0xFF0000;
// Compares only the low 24 bits, so red is transparent whatever its alpha byte.
bool IsRed(uint32_t p)
{
    return (p & 0xFFFFFF) == Red;
}

struct TGameCursor
{
    const char* name;
    int x, y;
};

// Each entry is the file name under Cursors\Mono and Cursors\Color plus the hot spot, in pixels
// from the top-left of the 32 x 32 picture; the array index is the cursor slot.
const TGameCursor GameCursors[GameCursorCount] = {
    {"arrow", 0, 0},       {"wait", 15, 15},     {"cross", 15, 15},        {"magnify", 11, 11},
    {"attack", 0, 0},      {"defend", 0, 0},     {"attack-ground", 11, 8}, {"build-repair", 12, 12},
    {"chop-tree", 15, 15}, {"mine", 9, 9},       {"harvest", 19, 19},      {"patrol", 18, 18},
    {"garrison", 16, 14},  {"rallypoint", 23, 28}, {"heal", 18, 16},       {"scroll-b", 0, 15},
    {"scroll-j", 31, 15},  {"scroll-f", 15, 0},  {"scroll-l", 15, 31},     {"scroll-bf", 0, 0},
    {"scroll-jf", 31, 0},  {"scroll-jl", 31, 31}, {"scroll-bl", 0, 31},
};

// A 32 x 32 picture from a file; missing or other sizes read as transparent where absent.
void LoadPicture(const char* path, uint32_t* out)
{
    CTGA tga;
    tga.Load(path, true);
    for (int y = 0; y < CCursors::Side; ++y)
        for (int x = 0; x < CCursors::Side; ++x)
        {
            // Pixels outside a smaller picture, or every pixel of a picture that failed to load,
            // become red and so transparent.
            uint32_t p = (x < tga.width && y < tga.height && tga.pixels) ? tga.pixels[y * tga.width + x] : Red;
            // Pure red is compared on its colour; the texture's key is 0x00FF0000.
            out[y * CCursors::Side + x] = IsRed(p) ? Red : p;
        }
}
} // namespace

void LoadGameCursors()
{
    for (int i = 0; i < GameCursorCount; ++i)
    {
        CStr mono = CStr("Cursors\\Mono\\") + GameCursors[i].name + ".tga";
        CStr color = CStr("Cursors\\Color\\") + GameCursors[i].name + ".tga";
        // Needs Init with at least GameCursorCount slots, otherwise Load logs and skips the extra
        // cursors.
        TheCursors.Load(i, mono.c_str(), color.c_str(), GameCursors[i].x, GameCursors[i].y);
    }
}

CCursors::~CCursors()
{
    Release();
}

void CCursors::Init(int n)
{
    Release();
    if (n < 0)
        n = 0;
    capacity = n;
    monoCursors.assign((size_t)n, nullptr);
    colorCursors.assign((size_t)n, nullptr);
    // A mono mask is 32 rows of 4 bytes, one bit per pixel; maskBits holds 64 such rows,
    // transparency in rows 0-31 and opacity in rows 32-63.
    andMasks.assign((size_t)n * 128, 0);
    xorMasks.assign((size_t)n * 128, 0);
    colorBits.assign((size_t)n * Side * Side, 0);
    maskBits.assign((size_t)n * 256, 0);
    // At least one texture is allocated even for zero slots, so the delete[] in Release always has
    // an array to free.
    colorTextures = new CTexture[n > 0 ? n : 1];
    shadowTextures = new CTexture[n > 0 ? n : 1];
    hotX.assign((size_t)n, 0);
    hotY.assign((size_t)n, 0);
    current = -1;
}

void CCursors::BuildShadow(const uint32_t* color, uint32_t* out)
{
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
        {
            int c = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= Side || ny >= Side || IsRed(color[ny * Side + nx]))
                        ++c;
                }
            // c counts transparent or off-picture pixels in the 7 x 7 window (49 cells). Near the
            // shape this gives black with alpha (56 - c) * 2, e.g. c = 48 gives alpha 16 and c = 0
            // gives 112. When all 49 cells are clear the pixel keeps its own red, which the
            // texture's colour key hides.
            out[y * Side + x] = c < 49 ? ((uint32_t)((56 - c) * 2) << 24) : color[y * Side + x];
        }
}

void CCursors::Load(int index, const char* monoPath, const char* colorPath, int hx, int hy)
{
    if (index < 0 || index >= capacity)
    {
        LogAssert("#DEBUG: Too many mouse cursors", 0, "C_Cursors.cpp");
        return;
    }
    uint32_t mono[Side * Side], color[Side * Side];
    LoadPicture(monoPath, mono);
    LoadPicture(colorPath, color);

    // Reloading a slot overwrites its masks and frees its old system cursors before creating new
    // ones.
    uint8_t* andM = &andMasks[(size_t)index * 128];
    uint8_t* xorM = &xorMasks[(size_t)index * 128];
    memset(andM, 0, 128);
    memset(xorM, 0, 128);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
        {
            uint32_t p = mono[y * Side + x] & 0xFFFFFF;
            // Bits run from the most significant end, so x = 0 is 0x80 of the row's first byte.
            const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
            if (p == Red)
                andM[y * 4 + x / 8] |= bit;
            // Pixels neither red nor white set neither bit and show as black.
            if (p == 0xFFFFFF)
                xorM[y * 4 + x / 8] |= bit;
        }
    FreeSystemCursor(monoCursors[(size_t)index]);
    monoCursors[(size_t)index] = CreateMonoCursor(andM, xorM, hx, hy);

    uint8_t* mask = &maskBits[(size_t)index * 256];
    uint32_t* bits = &colorBits[(size_t)index * Side * Side];
    uint32_t argb[Side * Side];
    memset(mask, 0, 256);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
        {
            uint32_t p = color[y * Side + x];
            const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
            const bool red = IsRed(p);
            mask[(red ? y : y + Side) * 4 + x / 8] |= bit;
            bits[y * Side + x] = red ? 0 : (p & 0xFFFFFF);
            argb[y * Side + x] = red ? 0 : (0xFF000000u | (p & 0xFFFFFF));
        }
    FreeSystemCursor(colorCursors[(size_t)index]);
    colorCursors[(size_t)index] = CreateColorCursor(argb, hx, hy);
    // When the colour cursor cannot be created while MONO-versus-COLOR mode is COLOR, the setting
    // falls back to MONO.
    if (!colorCursors[(size_t)index] && Config.MouseCursor == 1)
        Config.MouseCursor = 0;

    CTexture& ct = colorTextures[index];
    ct.code = 15;
    ct.alpha = 255;
    ct.colorKey = Red;
    ct.playerColor = NoPlayerColor;
    ct.singleLevel = 1;
    ct.Create(Side, Side);
    // This buffer is also reused as the output of BuildShadow.
    uint32_t fill[Side * Side];
    memcpy(fill, color, sizeof fill);
    ct.SetImageFromMem(Side, Side, fill);

    CTexture& st = shadowTextures[index];
    st.code = 12;
    st.alpha = PerPixelAlpha;
    st.colorKey = Red;
    st.playerColor = NoPlayerColor;
    st.singleLevel = 1;
    st.Create(Side, Side);
    BuildShadow(color, fill);
    st.SetImageFromMem(Side, Side, fill);

    hotX[(size_t)index] = hx;
    hotY[(size_t)index] = hy;
}

void CCursors::ShowSystem(bool show)
{
    (show ? systemShows : systemHides)++;
    ShowSystemCursor(show);
}

void CCursors::Set(int index)
{
    if (index == current)
        return;
    // An index past the last slot hides the cursor, just like a negative one.
    if (index >= capacity)
        index = -1;
    switch (Config.MouseCursor)
    {
    case 0:
    case 1:
        if (index >= 0)
        {
            ShowSystem(true);
            SystemCursor* c = Config.MouseCursor == 0 ? monoCursors[(size_t)index] : colorCursors[(size_t)index];
            lastSystemCursor = c;
            SetSystemCursor(c);
        }
        else
            ShowSystem(false);
        break;
    default:
        // Mode 3 (a hardware cursor) is drawn as mode 2.
        if (index >= 0)
            ShowSystem(false);
        break;
    }
    current = index;
}

void CCursors::Refresh()
{
    int keep = current;
    // Clearing current defeats the early return in Set, so the same slot is applied again, e.g.
    // after Config.MouseCursor changes.
    current = -1;
    Set(keep);
}

void CCursors::ClipToScreen()
{
    ClipCursorToWindow(true);
}

void CCursors::Render()
{
    if ((Config.MouseCursor != 2 && Config.MouseCursor != 3) || current < 0 || current >= capacity || !D3DDevice)
        return;
    // Subtracting the hot spot puts that pixel of the picture under the mouse position.
    const float x = (float)(TheGame.mouseX - hotX[(size_t)current]);
    const float y = (float)(TheGame.mouseY - hotY[(size_t)current]);
    CVXBuffer& vb = TheVXBuffer;
    auto quad = [&](float x0, float y0) {
        vb.Begin2d(4);
        vb.Add2dVertexScreen(x0, y0, 0xFFFFFFFF, 0.0f, 0.0f);
        vb.Add2dVertexScreen(x0 + 32.0f, y0, 0xFFFFFFFF, 1.0f, 0.0f);
        vb.Add2dVertexScreen(x0 + 32.0f, y0 + 32.0f, 0xFFFFFFFF, 1.0f, 1.0f);
        vb.Add2dVertexScreen(x0, y0 + 32.0f, 0xFFFFFFFF, 0.0f, 1.0f);
        vb.Show2d();
    };
    // The shadow is drawn first, blended and 4 pixels down-right, so the opaque picture drawn next
    // covers it.
    ReportFatalD3DError("CCursors::Render/3", D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
    shadowTextures[current].SetAsCurrent(0);
    quad(x + 4.0f, y + 4.0f);
    ReportFatalD3DError("CCursors::Render/4", D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
    // With blending off, the alpha test drops the transparent texels of the picture; it is reset
    // to ALWAYS afterwards so later drawing is not filtered.
    ReportFatalD3DError("CCursors::Render/1", D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    colorTextures[current].SetAsCurrent(0);
    quad(x, y);
    ReportFatalD3DError("CCursors::Render/2", D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
}

void CCursors::Release()
{
    for (SystemCursor* c : monoCursors)
        FreeSystemCursor(c);
    for (SystemCursor* c : colorCursors)
        FreeSystemCursor(c);
    monoCursors.clear();
    colorCursors.clear();
    andMasks.clear();
    xorMasks.clear();
    colorBits.clear();
    maskBits.clear();
    delete[] colorTextures;
    delete[] shadowTextures;
    colorTextures = nullptr;
    shadowTextures = nullptr;
    hotX.clear();
    hotY.clear();
    capacity = 0;
    // Resetting current makes the next Set apply the cursor even if it names the slot used before.
    current = -1;
    lastSystemCursor = nullptr;
}
