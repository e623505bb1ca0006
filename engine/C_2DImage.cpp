/*
 * Splits a picture into a grid of at most MaxTiles by MaxTiles square textures and draws them as
 * quads scaled to any size. SetImage builds the tiles and records how much of each is real
 * picture; DrawTiles uses those visible extents for both quad size and texture coordinates. The
 * Render methods set alpha test, blending and filtering around DrawTiles and restore them
 * afterward. SaveGame and LoadGame store the same fields in the same order.
 */
#include "engine/C_2DImage.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/C_TGA.h"
#include "engine/C_VXBuffer.h"
#include "world/C_SaveGame.h"

using namespace plat;

namespace
{
// Smallest power of two not below side, and 1 for side 1 or less; 88 gives 128.
int TileSide(int side)
{
    int t = 1;
    while (t < side)
        t <<= 1;
    return t;
}
} // namespace

C2DImage::~C2DImage()
{
    Release();
}

void C2DImage::Release()
{
    // tiles is indexed column * MaxTiles + row, and only the used columns and rows are released.
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            tiles[i * MaxTiles + j].Release();
    columns = rows = 0;
}

void C2DImage::SetImage(CTGA* canvas)
{
    if (!canvas || canvas->width <= 0 || canvas->height <= 0 || !canvas->pixels)
    {
        Release();
        width = height = 0;
        return;
    }
    // A picture beyond MaxTiles * TileSize on either side is dropped entirely, not clipped.
    if (canvas->width > MaxTiles * TileSize || canvas->height > MaxTiles * TileSize)
    {
        TheLog.Write("#DEBUG: C2DImage too large, only up to 1024 x 1024 pixels are shown");
        Release();
        width = height = 0;
        return;
    }
    width = canvas->width;
    height = canvas->height;
    columns = (width + TileSize - 1) / TileSize;
    rows = (height + TileSize - 1) / TileSize;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
        {
            const int index = i * MaxTiles + j;
            int vw = 256, vh = 256, side = 256;
            // Inner tiles are full. A tile in the last column or row keeps only the remainder and
            // gets the power-of-two side of its larger extent: a corner remainder of 88 x 40 gives
            // a 128 x 128 texture with 88 x 40 shown.
            if (i == columns - 1 || j == rows - 1)
            {
                vw = i == columns - 1 ? width - TileSize * i : TileSize;
                vh = j == rows - 1 ? height - TileSize * j : TileSize;
                side = TileSide(vw > vh ? vw : vh);
            }
            visible[index][0] = vw;
            visible[index][1] = vh;
            // The crop is side by side even where that is larger than the visible part; the
            // texture is created even when the crop has no pixels.
            CTGA* part = canvas->Crop(TileSize * i, TileSize * j, side, side, colorKey);
            CTexture& t = tiles[index];
            t.alpha = alpha;
            t.colorKey = colorKey;
            t.playerColor = NoPlayerColor;
            t.singleLevel = 1;
            t.code = CTexture::ChooseCode(alpha, colorKey);
            t.Create(side, side);
            if (part->pixels)
                t.SetImageFromMem(side, side, part->pixels);
            delete part;
        }
}

void C2DImage::Load(const char* path)
{
    if (columns > 0)
        TheLog.Write("#DEBUG: C2DImage ReLoaded");
    TheLog.Write(CStr("Loading 2D Image:") + path);
    // An owned canvas: pictures up to 1024 x 1024 exceed the shared scratch.
    CTGA canvas;
    canvas.Load(path, true);
    SetImage(&canvas);
}

void C2DImage::DrawTiles(float x, float y, float sx, float sy, uint32_t color)
{
    CVXBuffer& vb = TheVXBuffer;
    float ty = y;
    // Tiles go row by row, left to right. Positions add up the scaled widths, so tiles meet
    // without gaps, and the row height comes from the row's last tile, whose height every tile in
    // the row shares.
    for (int j = 0; j < rows; ++j)
    {
        float tx = x, rowHeight = 0.0f;
        for (int i = 0; i < columns; ++i)
        {
            const int index = i * MaxTiles + j;
            const float vw = (float)visible[index][0], vh = (float)visible[index][1];
            const float side = (float)tiles[index].width;
            const float w = vw * sx, h = vh * sy;
            ReportFatalD3DError("C2DImage::Render/5", D3DDevice->SetTexture(0, tiles[index].texture));
            // A tenth-of-a-texel inset at the top and left, and right and bottom coordinates of
            // visible / side, so an edge texture shows only its real pixels.
            const float inset = 0.1f / side;
            // Each tile is a separate four-vertex draw because each binds its own texture.
            vb.Begin2d(4);
            vb.Add2d(tx, ty, color, inset, inset);
            vb.Add2d(tx + w, ty, color, vw / side, inset);
            vb.Add2d(tx + w, ty + h, color, vw / side, vh / side);
            vb.Add2d(tx, ty + h, color, inset, vh / side);
            vb.Show2d();
            tx += w;
            rowHeight = h;
        }
        ty += rowHeight;
    }
}

void C2DImage::Render(int x, int y)
{
    DrawScaled(x, y, width, height, Use2DFiltering());
}

void C2DImage::RenderAlpha(float x, float y, float w, float h, int a)
{
    if (!D3DDevice || columns == 0 || width <= 0 || height <= 0)
        return;
    Device* d = D3DDevice;
    // -1 for w or h means the picture's own width or height.
    if (w == -1.0f)
        w = (float)width;
    if (h == -1.0f)
        h = (float)height;
    // Fading follows the argument a, not the member alpha: any a other than 255 turns blending on
    // and multiplies texture alpha by a, placed as the vertex alpha beside the tint's colour.
    const bool keyed = colorKey != NoColorKey, faded = a != 255, filtered = Use2DFiltering();
    uint32_t color = tint;
    if (keyed)
        ReportFatalD3DError("C2DImage::Render/1", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    if (faded)
    {
        ReportFatalD3DError("C2DImage::Render/2-1", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
        ReportFatalD3DError("C2DImage::Render/2-2", d->SetRenderState(D3DRS_ALPHAREF, 8));
        ReportFatalD3DError("C2DImage::Render/3-1", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
        ReportFatalD3DError("C2DImage::Render/3-2", d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
        color = (tint & 0xFFFFFF) | ((uint32_t)(a & 0xFF) << 24);
    }
    if (filtered)
    {
        ReportFatalD3DError("C2DImage::Render/4-1", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
        ReportFatalD3DError("C2DImage::Render/4-2", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    }
    DrawTiles(x, y, w / (float)width, h / (float)height, color);
    if (filtered)
    {
        ReportFatalD3DError("C2DImage::Render/13-1", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT));
        ReportFatalD3DError("C2DImage::Render/13-2", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
    }
    if (faded)
    {
        ReportFatalD3DError("C2DImage::Render/11", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
        ReportFatalD3DError("C2DImage::Render/12", d->SetRenderState(D3DRS_ALPHAREF, 32));
        ReportFatalD3DError("C2DImage::Render/14", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
    }
    if (keyed)
        ReportFatalD3DError("C2DImage::Render/10", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
}

void C2DImage::RenderStretch(int x, int y, int w, int h, bool filter)
{
    if (w == -1)
        w = width;
    if (h == -1)
        h = height;
    // At natural size, filtering needs both filter and global 2D filtering, so filter true with
    // global filtering off still gives point sampling; once stretched, filter alone decides.
    const bool natural = w == width && h == height;
    DrawScaled(x, y, w, h, filter && !(natural && !Use2DFiltering()));
}

void C2DImage::DrawScaled(int x, int y, int w, int h, bool filtered)
{
    if (!D3DDevice || columns == 0 || width <= 0 || height <= 0)
        return;
    Device* d = D3DDevice;
    // Blending here follows the member alpha, and the vertex colour is the tint unchanged.
    const bool keyed = colorKey != NoColorKey, blended = alpha != 255;
    if (keyed)
        ReportFatalD3DError("C2DImage::RenderStretch/1", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    if (blended)
        ReportFatalD3DError("C2DImage::RenderStretch/2", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
    if (filtered)
    {
        ReportFatalD3DError("C2DImage::RenderStretch/3", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
        ReportFatalD3DError("C2DImage::RenderStretch/4", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    }
    DrawTiles((float)x, (float)y, (float)w / (float)width, (float)h / (float)height, tint);
    if (filtered)
    {
        ReportFatalD3DError("C2DImage::RenderStretch/5", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT));
        ReportFatalD3DError("C2DImage::RenderStretch/6", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
    }
    if (blended)
        ReportFatalD3DError("C2DImage::RenderStretch/7", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
    if (keyed)
        ReportFatalD3DError("C2DImage::RenderStretch/8", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
}

void C2DImage::SaveGame(CSaveGame* save)
{
    save->WriteInt32(width);
    save->WriteInt32(height);
    save->WriteInt32(alpha);
    save->WriteUInt32(colorKey);
    save->WriteInt32(columns);
    save->WriteInt32(rows);
    // Every one of the MaxTiles * MaxTiles visible entries is written whatever the size, then only
    // the used tiles; LoadGame reads them back in exactly this order.
    for (int i = 0; i < MaxTiles * MaxTiles; ++i)
    {
        save->WriteInt32(visible[i][0]);
        save->WriteInt32(visible[i][1]);
    }
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            tiles[i * MaxTiles + j].SaveGame(save);
}

bool C2DImage::LoadGame(CSaveGame* save)
{
    Release();
    width = save->ReadInt32();
    height = save->ReadInt32();
    alpha = save->ReadInt32();
    colorKey = save->ReadUInt32();
    int c = save->ReadInt32(), r = save->ReadInt32();
    for (int i = 0; i < MaxTiles * MaxTiles; ++i)
    {
        visible[i][0] = save->ReadInt32();
        visible[i][1] = save->ReadInt32();
    }
    // On damage the save is marked failed and the image left empty, with no tiles and zero size.
    auto damaged = [&]() {
        TheLog.Write(CStr("Damaged file: ") + save->path.c_str());
        save->Fail(CSaveGame::StatusReadError);
        Release();
        width = height = 0;
        return false;
    };
    if (save->error || c < 0 || c > MaxTiles || r < 0 || r > MaxTiles)
        return damaged();
    columns = c;
    rows = r;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
        {
            const int index = i * MaxTiles + j;
            if (!tiles[index].LoadGame(save))
                return damaged();
            const int side = tiles[index].width;
            // Each loaded tile must be square, no larger than TileSize, and show between 1 and
            // side pixels each way, so the coordinates in DrawTiles stay inside the texture.
            if (side > TileSize || tiles[index].height != side || visible[index][0] <= 0 ||
                visible[index][1] <= 0 || visible[index][0] > side || visible[index][1] > side)
                return damaged();
        }
    return true;
}
