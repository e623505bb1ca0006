/*
 * Loads bitmap fonts whose header gives a cell size and whose body holds a 16-bit advance and one
 * coverage byte per pixel for each of the codes 1 to 255. Load packs the glyphs into square
 * texture pages, with a one-pixel border round each cell. Print draws text as textured quads,
 * batched per page, and GetTextWidth supplies its alignment offset. Print draws nothing until Load
 * has built pages. WriteFontFile produces the same layout that Load reads.
 */
#include "engine/C_2DFont.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"

#include <cstring>
#include <vector>

using namespace plat;

C2DFont GameFonts[GameFontCount];

// The second argument becomes the advance of code 32 and the third is added after every character;
// fonts 6 and 7 are not loaded here, so Print returns at once for them.
void LoadGameFonts()
{
    GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    GameFonts[1].Load("Fonts\\old1-small.fnt", 4, 2);
    GameFonts[2].Load("Fonts\\small-numbers.fnt", 4, 2);
    GameFonts[3].Load("Fonts\\hint1.fnt", 4, 2);
    GameFonts[4].Load("Fonts\\hint2.fnt", 4, 2);
    GameFonts[5].Load("Fonts\\main-menu1.fnt", 10, 1);
}

namespace
{
// Reads little-endian fields from a byte image; reads past the end give zeros.
struct TZeroReader
{
    const std::vector<uint8_t>& data;
    size_t position = 0;
    // The position keeps growing past the end, so Skip and later reads stay in step with the
    // layout however short the data is; a missing file reads as all zeros.
    uint8_t Byte() { return position < data.size() ? data[position++] : (position++, 0); }
    int UInt16()
    {
        // Two statements fix the order, low byte first, which one expression with two Byte calls
        // would leave unspecified.
        int lo = Byte();
        return lo | (Byte() << 8);
    }
    void Skip(size_t n) { position += n; }
};
} // namespace

C2DFont::~C2DFont()
{
    Release();
}

void C2DFont::Release()
{
    delete[] pages;
    pages = nullptr;
    pageCount = 0;
}

void C2DFont::Load(const char* path, int space, int gap)
{
    TheLog.Write(CStr("Loading font:") + path);
    Release();
    std::vector<uint8_t> bytes;
    CFile file;
    if (file.Open(path))
    {
        int size = file.GetSize();
        if (size > 0)
        {
            bytes.resize((size_t)size);
            int got = file.Read(bytes.data(), size);
            bytes.resize(got > 0 ? (size_t)got : 0);
        }
        file.Close();
    }
    TZeroReader in{bytes};
    // Cell width and height sit as 16-bit values at offset 16; skipping 782 more bytes puts the
    // glyph records at offset 802, where WriteFontFile places them.
    in.Skip(16);
    int w = in.UInt16(), h = in.UInt16();
    in.Skip(768 + 14);
    memset(advance, 0, sizeof advance);
    memset(glyphPage, 0, sizeof glyphPage);
    memset(glyphColumn, 0, sizeof glyphColumn);
    memset(glyphRow, 0, sizeof glyphRow);
    spaceWidth = space;
    spacing = gap;
    // At 255 or more, a padded cell of w + 2 or h + 2 no longer fits the 256-pixel page, so
    // columns or rows would be 0 and the page count would divide by zero.
    if (w >= 255 || h >= 255)
    {
        // Not one cell fits on a page.
        TheLog.Write(CStr("Damaged file: ") + path);
        cellWidth = cellHeight = lineHeight = 0;
        advance[32] = space;
        return;
    }
    cellWidth = w;
    cellHeight = h;
    lineHeight = h;
    // Each cell takes w + 2 by h + 2 pixels. Example: a 30 x 30 cell gives 8 columns and 8 rows,
    // 64 glyphs a page, and (255 + 63) / 64 = 4 pages.
    const int columns = PageSize / (w + 2), rows = PageSize / (h + 2);
    const int perPage = columns * rows;
    pageCount = (255 + perPage - 1) / perPage;
    pages = new CTexture[pageCount];
    for (int p = 0; p < pageCount; ++p)
    {
        pages[p].singleLevel = 1;
        pages[p].code = 12;
        pages[p].alpha = PerPixelAlpha;
        pages[p].colorKey = 0;
        pages[p].playerColor = NoPlayerColor;
        pages[p].Create(PageSize, PageSize);
    }
    std::vector<uint32_t> buffer((size_t)PageSize * PageSize, 0);
    std::vector<uint32_t> upload((size_t)PageSize * PageSize);
    auto uploadPage = [&](int page) {
        // The fill changes its buffer; the page buffer itself is kept for the next page.
        upload = buffer;
        pages[page].SetImageFromMem(PageSize, PageSize, upload.data());
    };
    int page = 0, column = 0, row = 0;
    // Code 0 has no record and keeps advance 0 at page 0, cell 0, 0. Each record is a 16-bit
    // advance, 4 skipped bytes, then h rows of w coverage bytes, top row first.
    for (int code = 1; code <= 255; ++code)
    {
        advance[code] = in.UInt16();
        in.Skip(4);
        if (row >= rows)
        {
            uploadPage(page);
            ++page;
            row = 0;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Coverage becomes the alpha of a white pixel, so the vertex colour tints the
                // glyph; zero coverage stays fully transparent.
                uint32_t k = in.Byte();
                buffer[(size_t)(row * (h + 2) + 1 + y) * PageSize + column * (w + 2) + 1 + x] =
                    k ? ((k << 24) | 0xFFFFFF) : 0;
            }
        glyphPage[code] = (uint8_t)page;
        glyphColumn[code] = (uint8_t)column;
        glyphRow[code] = (uint8_t)row;
        if (++column >= columns)
        {
            column = 0;
            ++row;
        }
    }
    uploadPage(page);
    // Set after the glyph loop, so the given space width replaces whatever advance the file stores
    // for code 32.
    advance[32] = space;
}

int C2DFont::GetTextWidth(const char* text) const
{
    if (!text)
        return 0;
    int widest = 0, line = 0;
    // Code 13 starts a new line, and the result is the widest line. Each character adds its
    // advance plus spacing, the last one included: advances 5 and 6 with spacing 2 give 15.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
    {
        if (*p == 13)
        {
            line = 0;
            continue;
        }
        line += advance[*p] + spacing;
        if (line > widest)
            widest = line;
    }
    return widest;
}

int C2DFont::GetTextHeight(const char* text) const
{
    if (!text || !*text)
        return 0;
    int lines = 1;
    for (const char* p = text; *p; ++p)
        if (*p == 13)
            ++lines;
    return lines * lineHeight;
}

void C2DFont::Print(int x, int y, const char* text, uint32_t color, int align)
{
    if (!text || !D3DDevice || pageCount == 0)
        return;
    Device* d = D3DDevice;
    ReportFatalD3DError("C2DFont::Print/1", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    ReportFatalD3DError("C2DFont::Print/2", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
    // The member alpha fades the text, not the colour's top byte. At -1 or 255 the text draws at
    // full strength; otherwise texture alpha is multiplied by vertex alpha and the alpha-test
    // cut-off drops to 8.
    const bool faded = alpha != -1 && alpha != 255;
    uint32_t vertexColor = color;
    if (faded)
    {
        ReportFatalD3DError("C2DFont::Print/3", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
        ReportFatalD3DError("C2DFont::Print/4", d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
        ReportFatalD3DError("C2DFont::Print/5", d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
        ReportFatalD3DError("C2DFont::Print/6", d->SetRenderState(D3DRS_ALPHAREF, 8));
        vertexColor = (color & 0xFFFFFF) | ((uint32_t)(alpha & 0xFF) << 24);
    }
    const bool filtered = Use2DFiltering();
    if (filtered)
    {
        ReportFatalD3DError("C2DFont::Print/7-1", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
        ReportFatalD3DError("C2DFont::Print/7-2", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    }
    // Later lines start at the caller's x, aligned or not.
    const int startX = x;
    // Only the first line shifts: left by the widest line's width for align 1, by half of it for
    // align 2.
    if (align == 1)
        x -= GetTextWidth(text);
    else if (align == 2)
        x -= GetTextWidth(text) / 2;
    const int w = cellWidth, h = cellHeight;
    int bound = -1;
    // The glyphs go out as one triangle list per run of the same page, each quad as the two
    // triangles its fan would make, in the text's order.
    CVXBuffer& vb = TheVXBuffer;
    // Rounded down to whole six-vertex quads, so capacity 1000 gives 996. The first glyph never
    // matches the starting bound of -1, so it always sets a texture.
    const int batchLimit = vb.capacity - vb.capacity % 6;
    vb.Begin2d(batchLimit);
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
    {
        const unsigned c = *p;
        if (c == 13)
        {
            x = startX;
            y += lineHeight;
            continue;
        }
        if (glyphPage[c] != bound)
        {
            vb.Show2dList();
            vb.Begin2d(batchLimit);
            bound = glyphPage[c];
            ReportFatalD3DError("C2DFont::Print/9", d->SetTexture(0, pages[bound].texture));
        }
        else if (vb.count2d + 6 > batchLimit)
        {
            vb.Show2dList();
            vb.Begin2d(batchLimit);
        }
        const float col = glyphColumn[c], row = glyphRow[c];
        // The coordinates span the whole padded cell over the 256-pixel page; the 1/2560 term
        // nudges the left and top edges inward.
        const float uL = col * (float)(w + 2) / 256.0f + 1.0f / 2560.0f;
        const float vT = row * (float)(h + 2) / 256.0f + 1.0f / 2560.0f;
        const float uR = (col + 1.0f) * (float)(w + 2) / 256.0f;
        const float vB = (row + 1.0f) * (float)(h + 2) / 256.0f;
        // The quad is w + 2 by h + 2 pixels, like the cell, so texels map one to one and the
        // glyph's top-left pixel lands at x + 2, y + 2.
        const float x0 = (float)(x + 1), y0 = (float)(y + 1), x1 = (float)(x + w + 3), y1 = (float)(y + h + 3);
        vb.Add2d(x0, y0, vertexColor, uL, vT);
        vb.Add2d(x1, y0, vertexColor, uR, vT);
        vb.Add2d(x1, y1, vertexColor, uR, vB);
        vb.Add2d(x0, y0, vertexColor, uL, vT);
        vb.Add2d(x1, y1, vertexColor, uR, vB);
        vb.Add2d(x0, y1, vertexColor, uL, vB);
        x += advance[c] + spacing;
    }
    vb.Show2dList();
    if (filtered)
    {
        ReportFatalD3DError("C2DFont::Print/8-1", d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT));
        ReportFatalD3DError("C2DFont::Print/8-2", d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
    }
    if (faded)
    {
        ReportFatalD3DError("C2DFont::Print/10", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
        ReportFatalD3DError("C2DFont::Print/11", d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
        ReportFatalD3DError("C2DFont::Print/12", d->SetRenderState(D3DRS_ALPHAREF, 32));
    }
    ReportFatalD3DError("C2DFont::Print/13", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
    ReportFatalD3DError("C2DFont::Print/14", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
}

void C2DFont::PrintShadow(int x, int y, const char* text, uint32_t color, int align)
{
    Print(x + 2, y + 2, text, 0, align);
    Print(x, y, text, color, align);
}

bool WriteFontFile(const char* path, int w, int h, const uint16_t* advances, const uint8_t* coverage)
{
    // w and h must fit the 16-bit header fields. The zero-filled buffer leaves the skipped header
    // bytes and the 4 bytes after each advance at 0. Example: an 8 x 12 cell gives 802 + 255 * 102
    // = 26812 bytes.
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    const size_t glyph = (size_t)w * h;
    std::vector<uint8_t> out(802 + 255 * (6 + glyph), 0);
    out[16] = (uint8_t)w;
    out[17] = (uint8_t)(w >> 8);
    out[18] = (uint8_t)h;
    out[19] = (uint8_t)(h >> 8);
    uint8_t* p = out.data() + 802;
    // advances must hold 255 entries and coverage 255 * w * h bytes, glyph after glyph.
    for (int i = 0; i < 255; ++i)
    {
        p[0] = (uint8_t)advances[i];
        p[1] = (uint8_t)(advances[i] >> 8);
        p += 6;
        if (glyph)
            memcpy(p, coverage + (size_t)i * glyph, glyph);
        p += glyph;
    }
    return WriteWholeFile(path, out.data(), out.size());
}
