// Writes the kit's pictures: the 46 cursor pictures, the loading backgrounds and bar, the
// screenshot mark, the interface pictures, the in-game markers and icons, the particle textures, the
// random maps' mountain templates and progress pictures, the script portraits and the default gamma
// ramp. Simple shapes, clear colours.
#include "engine/C_File.h"
#include "engine/C_TGA.h"
#include "tools/tool_common.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The colour key: CreateKeyed fills keyed pictures with it, so any pixel left at this value reads
// as transparent.
constexpr uint32_t Key = 0x00FF0000; // pure red, alpha byte 0 as a 24-bit picture reads
// Root of the kit folder, set from argv[1] in main; every picture name given to Save is joined to
// it with "/".
std::string Out;
// Cleared by any failed write and never set back, so main can report failure after trying every
// remaining picture.
bool Ok = true;

// Passes a writer lambda to WriteKitFile; on failure only Ok is cleared, so one bad write does not
// stop the pictures after it.
void Save(const CTGA& canvas, const std::string& name)
{
    if (!WriteKitFile("gen_pictures", Out + "/" + name, [&](const char* path) { return canvas.Save(path); }))
        Ok = false;
}

// ---- Shapes on a boolean mask ----------------------------------------------------------------------
struct TMask
{
    // Size of the mask; bits holds one byte per pixel in row-major order at y * w + x.
    int w, h;
    std::vector<uint8_t> bits;
    // Every pixel starts at 0 (empty); shapes write 1 for body or a caller's value such as 2 for
    // detail or 0 to erase.
    TMask(int width, int height) : w(width), h(height), bits((size_t)width * height, 0) {}
    void Set(int x, int y, uint8_t v = 1)
    {
        // Out-of-range coordinates are ignored, so shapes may run past the edges without bounds
        // checks at the call sites.
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[(size_t)y * w + x] = v;
    }
    // Reads outside the mask return 0, so neighbour tests on the border pixels see empty space
    // rather than failing.
    uint8_t Get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? bits[(size_t)y * w + x] : 0; }
    // Both corners are inclusive: Rect(6, 2, 24, 5) fills 19 columns by 4 rows; if x0 > x1 or y0 >
    // y1 nothing is set.
    void Rect(int x0, int y0, int x1, int y1, uint8_t v = 1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, v);
    }
    // p holds x, y pairs of one closed outline; each pixel centre is tested against every edge
    // with the even-odd crossing rule, so the cost is w * h * edges.
    void Polygon(const std::vector<float>& p, uint8_t v = 1)
    {
        // j starts at the last vertex so the first edge tested is the closing one from the last
        // point back to the first; with no points the loop body never runs.
        size_t n = p.size() / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Testing at the pixel centre makes a vertex at 0.5 land exactly on the first
                // pixel's centre.
                float px = x + 0.5f, py = y + 0.5f;
                bool in = false;
                for (size_t i = 0, j = n - 1; i < n; j = i++)
                {
                    float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
                    // An edge counts only if it straddles the horizontal line through py, which
                    // also keeps horizontal edges (yj == yi) out of the division; each crossing to
                    // the right of px flips the inside flag.
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                        in = !in;
                }
                if (in)
                    Set(x, y, v);
            }
    }
    // A thick segment: every pixel centre within r of it.
    void Line(float x0, float y0, float x1, float y1, float r, uint8_t v = 1)
    {
        // Each pixel centre is projected onto the segment; a zero-length segment falls back to t =
        // 0 and draws a disc of radius r around (x0, y0).
        float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float px = x + 0.5f - x0, py = y + 0.5f - y0;
                // Clamping t to [0, 1] gives round caps at the ends: for a segment from (0, 0) to
                // (10, 0), the centre (12.5, 0.5) gives t = 1.25, clamped to 1, so its distance is
                // measured from (10, 0).
                float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
                float ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r)
                    Set(x, y, v);
            }
    }
    // Sets pixels whose centre distance d from (cx, cy) lies in [r0, r1], both bounds inclusive.
    void Ring(float cx, float cy, float r0, float r1, uint8_t v = 1)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = std::sqrt(dx * dx + dy * dy);
                if (d >= r0 && d <= r1)
                    Set(x, y, v);
            }
    }
    // An inner bound of -1 is below every distance, so the ring becomes a filled disc.
    void Disc(float cx, float cy, float r, uint8_t v = 1) { Ring(cx, cy, -1.0f, r, v); }
};

// ---- Text through FreeType -------------------------------------------------------------------------
FT_Library Library = nullptr;
// Both handles are set up in main and freed at its end; while Face is null every text call draws
// nothing and reports zero width.
FT_Face Face = nullptr;

// Draws text with its baseline at y; solid draws coverage >= 128 as full colour (for keyed pictures).
int DrawText(CTGA& c, int x, int y, const char* text, int pixels, uint32_t color, bool solid = false,
             bool measureOnly = false)
{
    // Without a face, centred text is placed at cx and still draws nothing; the rest of the
    // picture is unaffected.
    if (!Face)
        return 0;
    // The size is set on every call because callers use heights from 10 to 120 pixels on the same
    // face.
    FT_Set_Pixel_Sizes(Face, 0, (FT_UInt)pixels);
    int pen = x;
    for (const char* p = text; *p; ++p)
    {
        // Characters are looked up by byte value; a glyph that fails to load is skipped without
        // advancing the pen.
        if (FT_Load_Char(Face, (unsigned char)*p, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot g = Face->glyph;
        if (!measureOnly)
            for (int row = 0; row < (int)g->bitmap.rows; ++row)
                for (int col = 0; col < (int)g->bitmap.width; ++col)
                {
                    // Coverage k runs from 0 to 255; pitch is the byte stride of one bitmap row,
                    // which may differ from its width.
                    int k = g->bitmap.buffer[(size_t)row * g->bitmap.pitch + col];
                    // bitmap_top counts upward from the baseline, so it is subtracted from y to
                    // reach the glyph's top row.
                    int px = pen + g->bitmap_left + col, py = y - g->bitmap_top + row;
                    if (px < 0 || py < 0 || px >= c.width || py >= c.height || k == 0)
                        continue;
                    if (solid)
                    {
                        // Solid text writes either the full colour or nothing, so no pixel becomes
                        // a mixture of the text colour and the background.
                        if (k >= 128)
                            c.SetPixel(px, py, color);
                        continue;
                    }
                    // The destination's top byte is kept and each of the three colour bytes is
                    // mixed by coverage: a channel of 0 under a source of 255 at k = 128 becomes
                    // (0 + 255 * 128) / 255 = 128.
                    uint32_t d = c.GetPixel(px, py), out = d & 0xFF000000;
                    for (int s = 0; s < 24; s += 8)
                    {
                        int dv = (int)((d >> s) & 0xFF), sv = (int)((color >> s) & 0xFF);
                        out |= (uint32_t)((dv * (255 - k) + sv * k) / 255) << s;
                    }
                    c.SetPixel(px, py, out);
                }
        // advance.x is in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so
        // 660 becomes (660 + 32) >> 6 = 10.
        pen += (int)((g->advance.x + 32) >> 6);
    }
    // The returned width is the sum of the rounded advances, not the extent of the inked pixels.
    return pen - x;
}

// The first pass only measures (measureOnly leaves c untouched), then the text starts half that
// width left of cx: a width of 100 at cx 512 starts at 462.
void DrawTextCentred(CTGA& c, int cx, int y, const char* text, int pixels, uint32_t color, bool solid = false)
{
    int w = DrawText(c, 0, 0, text, pixels, color, solid, true);
    DrawText(c, cx - w / 2, y, text, pixels, color, solid);
}

// ---- Cursors -----------------------------------------------------------------------------------------
struct TCursor
{
    // name forms both file names under Cursors/Mono and Cursors/Color; hotX and hotY are a pixel
    // in the 32 x 32 picture; color is the body's base RGB.
    const char* name;
    int hotX, hotY;
    uint32_t color;
};

// The index into this table is also the case number in CursorShape and the loop counter in main.
// Each scroll cursor's hot spot sits on the edge or corner its arrow points to.
const TCursor Cursors[23] = {
    {"arrow", 0, 0, 0xF0F0F0},         {"wait", 15, 15, 0xF0C020},      {"cross", 15, 15, 0xF0F0F0},
    {"magnify", 11, 11, 0x80C0FF},     {"attack", 0, 0, 0xD0D8E0},      {"defend", 0, 0, 0x3070E0},
    {"attack-ground", 11, 8, 0xF06030}, {"build-repair", 12, 12, 0xC08040}, {"chop-tree", 15, 15, 0xB0B8C0},
    {"mine", 9, 9, 0xA0A0B0},          {"harvest", 19, 19, 0xE0D040},   {"patrol", 18, 18, 0x40D0D0},
    {"garrison", 16, 14, 0xD0A060},    {"rallypoint", 23, 28, 0x40A0F0}, {"heal", 18, 16, 0x30D040},
    {"scroll-b", 0, 15, 0xF0E060},     {"scroll-j", 31, 15, 0xF0E060},  {"scroll-f", 15, 0, 0xF0E060},
    {"scroll-l", 15, 31, 0xF0E060},    {"scroll-bf", 0, 0, 0xF0E060},   {"scroll-jf", 31, 0, 0xF0E060},
    {"scroll-jl", 31, 31, 0xF0E060},   {"scroll-bl", 0, 31, 0xF0E060},
};

// Flips left to right; pixel values (body 1, detail 2) carry over unchanged.
TMask MirrorX(const TMask& m)
{
    TMask r(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            r.Set(m.w - 1 - x, y, m.Get(x, y));
    return r;
}

// Flips top to bottom, keeping the pixel values.
TMask MirrorY(const TMask& m)
{
    TMask r(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            r.Set(x, m.h - 1 - y, m.Get(x, y));
    return r;
}

// Swaps the axes, so the result is h wide and w high; a 32 x 32 mask keeps its size, and an arrow
// pointing left comes out pointing up.
TMask Transpose(const TMask& m)
{
    TMask r(m.h, m.w);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            r.Set(y, x, m.Get(x, y));
    return r;
}

// Body mask of one cursor: 1 body, 2 detail (drawn in the outline colour inside the body).
TMask CursorShape(int index)
{
    // left and corner are built on every call even when the case does not use them; they are the
    // bases for the eight scroll arrows.
    TMask m(32, 32);
    TMask left(32, 32), corner(32, 32);
    // An arrow pointing left: tip at (0.5, 15.5), head back to x 13, shaft from y 11 to 20 out to
    // x 27.
    left.Polygon({0.5f, 15.5f, 13, 3, 13, 11, 27, 11, 27, 20, 13, 20, 13, 28});
    // A diagonal arrow with its tip at the top-left corner (0.5, 0.5) and its shaft running toward
    // the lower right.
    corner.Polygon({0.5f, 0.5f, 15, 1, 10, 6, 24, 20, 20, 24, 6, 10, 1, 15});
    switch (index)
    {
    // Arrow pointer whose tip is pixel (0, 0), matching the table's hot spot.
    case 0: m.Polygon({0.5f, 0.5f, 0.5f, 22, 6, 17, 10, 26, 14, 24, 10, 16, 17, 16}); break;
    // Hourglass: two bars, two triangles meeting at the centre, and the lower sand drawn as
    // detail.
    case 1:
        m.Rect(6, 2, 24, 5);
        m.Rect(6, 26, 24, 29);
        m.Polygon({8, 6, 23, 6, 15.5f, 15.5f});
        m.Polygon({15.5f, 15.5f, 23, 26, 8, 26});
        m.Polygon({12, 22, 19, 22, 21, 26, 10, 26}, 2);
        break;
    // Crosshair with a gap around the centre; the single pixel at (15, 15) puts body under the hot
    // spot.
    case 2:
        m.Rect(14, 2, 16, 12);
        m.Rect(14, 18, 16, 28);
        m.Rect(2, 14, 12, 16);
        m.Rect(18, 14, 28, 16);
        m.Rect(15, 15, 15, 15);
        break;
    // Magnifier: ring for the rim, detail for the glass, a thick line for the handle.
    case 3:
        m.Ring(11.5f, 11.5f, 6.0f, 9.5f);
        m.Disc(11.5f, 11.5f, 6.0f, 2);
        m.Line(18, 18, 28, 28, 2.6f);
        break;
    // Sword from the top-left corner: blade, pointed tip, crossguard and grip.
    case 4:
        m.Line(1, 1, 20, 20, 2.2f);
        m.Polygon({0.5f, 0.5f, 6, 1.5f, 1.5f, 6});
        m.Line(14, 24, 24, 14, 2.0f);
        m.Line(21, 21, 28, 28, 2.4f);
        break;
    // Shield with a detail cross, plus a small triangle at the corner that holds the hot spot.
    case 5:
        m.Polygon({0.5f, 0.5f, 8, 2, 2, 8});
        m.Polygon({6, 5, 26, 5, 26, 17, 16, 29, 6, 17});
        m.Line(16, 8, 16, 24, 1.2f, 2);
        m.Line(9, 13, 23, 13, 1.2f, 2);
        break;
    // Target ring with crosshair bars and a stroke below it.
    case 6:
        m.Ring(11.5f, 8.5f, 5.0f, 7.5f);
        m.Rect(11, 0, 12, 17);
        m.Rect(2, 8, 21, 9);
        m.Line(4, 20, 20, 28, 2.0f);
        break;
    case 7:
        m.Line(12, 12, 27, 27, 2.2f);
        m.Line(4, 14, 14, 4, 4.0f);
        m.Line(6, 12, 12, 6, 1.0f, 2);
        break;
    case 8:
        m.Line(8, 27, 24, 6, 1.8f);
        m.Polygon({13, 4, 21, 12, 26, 2, 20, 0.5f});
        m.Disc(15.5f, 15.5f, 2.5f);
        break;
    case 9:
        m.Line(9, 9, 27, 27, 1.8f);
        m.Line(2, 14, 9, 9, 2.2f);
        m.Line(9, 9, 14, 2, 2.2f);
        m.Line(1, 18, 2, 14, 1.4f);
        m.Line(14, 2, 18, 1, 1.4f);
        break;
    case 10:
        m.Ring(13.5f, 13.5f, 8.0f, 11.0f);
        // The two erasing rectangles leave only the ring's top-left quarter, which forms the
        // sickle blade above the handle and its knob.
        m.Rect(2, 14, 24, 30, 0);
        m.Rect(14, 2, 30, 13, 0);
        m.Line(17, 17, 28, 28, 2.0f);
        m.Disc(19.5f, 19.5f, 2.0f);
        break;
    case 11:
        m.Ring(18.5f, 18.5f, 7.5f, 10.5f);
        // Erasing a vertical band cuts the ring open; the two triangles at the cut ends turn it
        // into circling arrows.
        m.Rect(17, 6, 20, 31, 0);
        m.Polygon({20, 4, 20, 14, 26, 9});
        m.Polygon({17, 23, 17, 31, 11, 27});
        m.Disc(18.5f, 18.5f, 2.5f);
        break;
    // House: roof triangle, walls, and a detail door.
    case 12:
        m.Polygon({2, 14.5f, 16.5f, 2, 30, 14.5f});
        m.Rect(6, 14, 26, 28);
        m.Rect(13, 19, 19, 28, 2);
        break;
    // Flag: pole, triangular cloth, and a foot whose row holds the hot spot at (23, 28).
    case 13:
        m.Rect(22, 2, 24, 28);
        m.Polygon({22, 2, 22, 14, 6, 8});
        m.Rect(19, 27, 27, 29);
        break;
    // Plus sign from two overlapping rectangles.
    case 14:
        m.Rect(14, 6, 22, 26);
        m.Rect(8, 12, 28, 20);
        break;
    case 15: m = left; break;
    case 16: m = MirrorX(left); break;
    // Transposing the left arrow points it up; MirrorY of that points down, and the corner arrow's
    // mirrors cover the other three corners.
    case 17: m = Transpose(left); break;
    case 18: m = MirrorY(Transpose(left)); break;
    case 19: m = corner; break;
    case 20: m = MirrorX(corner); break;
    case 21: m = MirrorY(MirrorX(corner)); break;
    case 22: m = MirrorY(corner); break;
    }
    // The hot spot always lies on the cursor's body.
    const TCursor& c = Cursors[index];
    // A hot spot on an empty pixel gets one body pixel; one that falls on detail stays detail.
    if (!m.Get(c.hotX, c.hotY))
        m.Set(c.hotX, c.hotY, 1);
    return m;
}

// Writes two 32 x 32 pictures per cursor from the same mask: a monochrome one and a coloured one,
// both on the colour key.
void MakeCursor(int index)
{
    const TCursor& c = Cursors[index];
    TMask m = CursorShape(index);
    CTGA mono, color;
    mono.Create(32, 32);
    color.Create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t v = m.Get(x, y);
            // Empty pixels next to a filled one (four neighbours) form a one-pixel outline; Get's
            // 0 outside the mask keeps this valid on the border.
            bool edge = !v && (m.Get(x - 1, y) || m.Get(x + 1, y) || m.Get(x, y - 1) || m.Get(x, y + 1));
            uint32_t mp = Key, cp = Key;
            if (v == 1)
            {
                // A little light from the top left.
                int shade = 255 - (x + y) * 2;
                // shade falls by 2 for each step of x + y, from 255 at (0, 0) to 131 at (31, 31);
                // for the arrow's 0xF0F0F0 at (10, 10), shade 215 gives 240 * 215 / 255 = 202 per
                // channel.
                uint32_t r = ((c.color >> 16) & 0xFF) * (uint32_t)shade / 255, g = ((c.color >> 8) & 0xFF) * (uint32_t)shade / 255,
                         b = (c.color & 0xFF) * (uint32_t)shade / 255;
                cp = (r << 16) | (g << 8) | b;
                // A shaded body pixel equal to the key would vanish, so its red is nudged to 0xFE.
                if (cp == Key)
                    cp = 0x00FE0000;
                // In the monochrome picture the body is black and the detail and outline white;
                // everything else keeps the key.
                mp = 0x000000;
            }
            else if (v == 2 || edge)
            {
                cp = 0x101010;
                mp = 0xFFFFFF; // inverted screen
            }
            mono.SetPixel(x, y, mp);
            color.SetPixel(x, y, cp);
        }
    Save(mono, std::string("Cursors/Mono/") + c.name + ".tga");
    Save(color, std::string("Cursors/Color/") + c.name + ".tga");
}

// ---- Loading screens, bar, mark, interface, ramp ------------------------------------------------------
void MakeLoadingBackground(int n)
{
    // n picks one of four sky tints (n % 4), and also shifts the hill curves below, so each
    // background differs.
    static const uint32_t tops[4] = {0x182848, 0x283818, 0x381828, 0x302818};
    CTGA c;
    c.Create(1024, 768);
    uint32_t top = tops[n % 4];
    for (int y = 0; y < 768; ++y)
    {
        // k falls from 255 at the top to 255 - 159 = 96 at row 767, darkening each channel to
        // about 38 percent.
        int k = 255 - y * 160 / 768;
        uint32_t r = ((top >> 16) & 0xFF) * (uint32_t)k / 255, g = ((top >> 8) & 0xFF) * (uint32_t)k / 255,
                 b = (top & 0xFF) * (uint32_t)k / 255;
        for (int x = 0; x < 1024; ++x)
            c.SetPixelFast(x, y, (r << 16) | (g << 8) | b);
    }
    // Hills.
    for (int x = 0; x < 1024; ++x)
    {
        // The hill line is about 520 plus up to plus or minus 48 from two sines, so it stays
        // between rows 472 and 568.
        int h = 520 + (int)(30.0 * std::sin(x * 0.008 + n) + 18.0 * std::sin(x * 0.021 + 2 * n));
        // The first three rows under the hill line are a lighter crest; the rest of the ground
        // below them is dark.
        for (int y = h; y < 768; ++y)
            c.SetPixelFast(x, y, y < h + 3 ? 0x507030 : 0x203818);
    }
    // Both texts are blended by coverage onto the gradient.
    DrawTextCentred(c, 512, 300, "vornk", 120, 0xF0D070);
    DrawTextCentred(c, 512, 650, "Loading...", 28, 0xE0E0E0);
    // The slot the progress bar fills.
    c.FillRect(50, 670, 970, 720, 0x101010);
    // The lighter inner rectangle sits two pixels inside the dark frame drawn above it.
    c.FillRect(52, 672, 968, 718, 0x303030);
    char name[64];
    // The four backgrounds are back-0 to back-3.
    snprintf(name, sizeof name, "Loading/back-%d.tga", n);
    Save(c, name);
}

void MakeStripe()
{
    CTGA c;
    c.Create(128, 16);
    for (int y = 0; y < 16; ++y)
    {
        // The brightest row is y 5; k drops 14 per row from there, to 115 at row 15. Each pixel is
        // warm: green is k * 200 / 255 and blue k / 4, so row 0 (k 185) gives 185, 145, 46.
        int k = 255 - std::abs(y - 5) * 14;
        for (int x = 0; x < 128; ++x)
            c.SetPixelFast(x, y, ((uint32_t)k << 16) | ((uint32_t)(k * 200 / 255) << 8) | (uint32_t)(k / 4));
    }
    Save(c, "Loading/stripe1.tga");
}

// Grey height fields for the random maps' mountains: 16 to 48 pixels, 0 at the rim.
void MakeMountainTemplates()
{
    for (int k = 1; k <= 12; ++k)
    {
        // Sides grow in integer steps from 16 at k 1 to 48 at k 12; k 2 gives 16 + 32 / 11 = 18.
        const int side = 16 + (k - 1) * 32 / 11;
        CTGA c;
        c.Create(side, side);
        // ridge cycles 0, 0.15, 0.3, 0.45 with k % 4 and stretches x distances more than y, so
        // templates other than every fourth are oval.
        const double r = side / 2.0, ridge = 0.15 * (k % 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const double dx = x + 0.5 - r, dy = y + 0.5 - r;
                // Dividing by r - 1 puts the rim one pixel inside the edge, so the outermost
                // pixels reach d >= 1 and stay 0.
                const double d = std::sqrt(dx * dx * (1.0 + ridge) + dy * dy * (1.0 + ridge * 0.3)) / (r - 1.0);
                // The cosine factor varies between 0.6 and 1.0, giving terraces on a height that
                // falls linearly from the centre; the result stays within 0 to 255.
                const int v = d >= 1.0 ? 0 : (int)(255.0 * (1.0 - d) * (0.8 + 0.2 * std::cos(d * 6.0 + k)));
                const uint32_t g = (uint32_t)std::clamp(v, 0, 255);
                // The alpha byte is set to 0xFF and the grey value written to all three channels.
                c.SetPixelFast(x, y, 0xFF000000u | g << 16 | g << 8 | g);
            }
        char name[64];
        // %02d gives names 01.tga to 12.tga.
        snprintf(name, sizeof name, "RandomMap/Templates/Mountains/%02d.tga", k);
        Save(c, name);
    }
}

// The random-map progress screen: background and the three phase pictures.
void MakeRandomMapProgress()
{
    CTGA back;
    back.Create(1024, 768);
    // Warm gradient: red rises from 150 to 209 and green from 140 to 189 down the picture, with
    // blue fixed at 110.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            back.SetPixelFast(x, y, (uint32_t)(150 + y * 60 / 768) << 16 | (uint32_t)(140 + y * 50 / 768) << 8 | 110);
    // Progress bar slot at the same coordinates as the loading screens' slot.
    back.FillRect(50, 670, 970, 720, 0x403020);
    back.FillRect(52, 672, 968, 718, 0x706050);
    // Three frames for the phase pictures, 209 pixels apart: they start at x 218, 427 and 636.
    for (int i = 0; i < 3; ++i)
        back.FillRect(218 + i * 209, 388, 218 + i * 209 + 170, 388 + 150, 0x605040);
    Save(back, "RandomMap/Progress/background.tga");
    CTGA geometry;
    geometry.Create(150, 130);
    for (int x = 0; x < 150; ++x)
    {
        // Sky above h, a 4-pixel light band at h, and rock below it.
        const int h = 80 - (int)(40.0 * std::sin(x * 0.05) + 20.0 * std::sin(x * 0.13));
        for (int y = 0; y < 130; ++y)
            geometry.SetPixelFast(x, y, y < h ? 0x88B0E0 : (y < h + 4 ? 0xE0E0E0 : 0x707060));
    }
    Save(geometry, "RandomMap/Progress/geometry.tga");
    CTGA textures;
    textures.Create(150, 130);
    static const uint32_t ground[4] = {0x4C8A2E, 0x8A6238, 0x8C8A86, 0xE8EEF6};
    // Diagonal bands of four ground colours: at (60, 30), 60 / 25 + 30 / 26 = 3 picks the last
    // colour.
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 150; ++x)
            textures.SetPixelFast(x, y, ground[(x / 25 + y / 26) % 4]);
    Save(textures, "RandomMap/Progress/textures.tga");
    CTGA resources;
    resources.Create(150, 130);
    resources.FillRect(0, 0, 149, 129, 0x4C8A2E);
    // Three rocks alternating between two heights.
    for (int k = 0; k < 3; ++k)
        resources.DrawDot(30 + k * 18, 90 - (k % 2) * 12, 14, 0x9A9890); // rocks
    resources.DrawDot(110, 70, 22, 0xD8B030);                           // gold
    resources.FillRect(100, 20, 106, 40, 0x5A3A1A);                      // a tree
    resources.DrawDot(103, 18, 12, 0x2E6A20);
    Save(resources, "RandomMap/Progress/resources.tga");
}

void MakeScreenShotMark()
{
    // Grey levels: the blue channel is the mark's alpha.
    CTGA c;
    // The text is blended by coverage, so its anti-aliased edges come out as in-between greys,
    // that is, partial alpha.
    c.Create(128, 32);
    DrawText(c, 6, 25, "vornk", 24, 0xFFFFFF);
    Save(c, "InGame/ScreenShotMark/quillfen.tga");
}

// A picture of the given size filled with the colour key.
void CreateKeyed(CTGA& picture, int width, int height)
{
    // Every pixel is set to Key, so anything the caller does not draw stays transparent.
    picture.Create(width, height);
    for (int i = 0; i < width * height; ++i)
        picture.pixels[i] = Key;
}

void MakeInterface()
{
    CTGA box;
    CreateKeyed(box, 24, 24);
    // Three nested rectangles: a dark outline, a shaded border, and a light face.
    box.FillRect(1, 1, 22, 22, 0x202020);
    box.FillRect(3, 3, 20, 20, 0xD8D0B8);
    box.FillRect(4, 4, 19, 19, 0xF0E8D0);
    Save(box, "InGame/Interface/checkbox.tga");

    CTGA x;
    CreateKeyed(x, 24, 24);
    // The cross is drawn into a mask first, then copied in one colour, so pixels outside the two
    // strokes keep the key.
    TMask m(24, 24);
    m.Line(6, 6, 18, 18, 2.0f);
    m.Line(18, 6, 6, 18, 2.0f);
    for (int py = 0; py < 24; ++py)
        for (int px = 0; px < 24; ++px)
            if (m.Get(px, py))
                x.SetPixel(px, py, 0x186018);
    Save(x, "InGame/Interface/checkbox_x.tga");

    CTGA slider;
    CreateKeyed(slider, 16, 24);
    slider.FillRect(1, 0, 14, 23, 0x202020);
    slider.FillRect(2, 1, 13, 22, 0xA08850);
    slider.FillRect(3, 2, 12, 10, 0xC8B070);
    // Grip lines at rows 8, 11 and 14.
    for (int y = 8; y <= 15; y += 3)
        slider.FillRect(4, y, 11, y, 0x504020);
    Save(slider, "InGame/Interface/slider.tga");

    CTGA pause;
    CreateKeyed(pause, 256, 96);
    pause.FillRect(4, 4, 251, 91, 0x202020);
    pause.FillRect(7, 7, 248, 88, 0x304060);
    pause.FillRect(24, 24, 35, 71, 0xF0E0A0);
    pause.FillRect(44, 24, 55, 71, 0xF0E0A0);
    // Solid text gives hard-edged letters in the pause colour with no blended pixels.
    DrawText(pause, 76, 64, "PAUSE", 40, 0xF0E0A0, true);
    Save(pause, "InGame/Menus/pause.tga");
}

// A framed panel with rounded-off corners (keyed red), a dark rim and a parchment face, filling
// the top `drawn` rows (all when 0) of the w x h picture.
void MakePanel(const char* name, int w, int h, uint32_t face, uint32_t rim, int drawn = 0)
{
    CTGA c;
    CreateKeyed(c, w, h);
    // A drawn value between 1 and h - 1 shortens the panel: its chamfers and bottom rim follow the
    // shorter height, and the rows below stay keyed.
    if (drawn > 0 && drawn < h)
        h = drawn;
    constexpr int Cut = 6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // dx and dy measure how far a pixel is into a 6-pixel corner zone: (0, 0) gives 6 + 6
            // = 12 > 6 and is cut away, while (3, 3) gives 6 and is kept, making a diagonal
            // chamfer.
            const int dx = x < Cut ? Cut - x : (x >= w - Cut ? x - (w - 1 - Cut) : 0);
            const int dy = y < Cut ? Cut - y : (y >= h - Cut ? y - (h - 1 - Cut) : 0);
            if (dx + dy > Cut)
                continue;
            // The rim is a 4-pixel band along every side plus a band along each chamfer where dx +
            // dy is 4 to 6.
            const bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4 || dx + dy >= Cut - 2;
            c.SetPixel(x, y, edge ? rim : face);
        }
    c.FillRect(10, 10, w - 11, 11, rim);
    c.FillRect(10, h - 12, w - 11, h - 11, rim);
    Save(c, name);
}

void MakeMenuPanels()
{
    // All panels share one face and rim colour except the chat back and the editor panel.
    MakePanel("InGame/Menus/menu.tga", 380, 520, 0x3A3020, 0xC8A060);
    MakePanel("InGame/Menus/options.tga", 740, 560, 0x3A3020, 0xC8A060);
    MakePanel("InGame/Menus/message_dialog_1.tga", 740, 170, 0x3A3020, 0xC8A060);
    MakePanel("InGame/Menus/message_dialog_2.tga", 740, 390, 0x3A3020, 0xC8A060);
    // The chat line's window leaves its lower rows to the map and the frame-rate counter (y 740).
    MakePanel("InGame/Menus/message_back.tga", 816, 97, 0x202830, 0x8090A0, 68);
    MakePanel("Editor/Menus/panel-perg-1.tga", 386, 300, 0x4A3C28, 0xD0B070);
}

// A round face on a square: the guide on green, the ally on the magenta key colour.
void MakePortrait(const char* name, uint32_t back, uint32_t skin, uint32_t hair)
{
    CTGA c;
    c.Create(64, 64);
    for (int i = 0; i < 64 * 64; ++i)
        c.pixels[i] = back;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The head circle has radius 20 around (32, 30); its rows above 18 are hair.
            const int dx = x - 32, dy = y - 30;
            if (dx * dx + dy * dy < 20 * 20) c.SetPixel(x, y, y < 18 ? hair : skin);
            // Shoulders: rows 52 and below within 26 pixels of the centre column, in the hair
            // colour.
            if (y >= 52 && dx * dx < 26 * 26) c.SetPixel(x, y, hair);
        }
    // Two eyes and a mouth drawn over the face.
    c.FillRect(24, 26, 27, 29, 0x202020);
    c.FillRect(37, 26, 40, 29, 0x202020);
    c.FillRect(26, 38, 38, 39, 0x803030);
    Save(c, name);
}

// The turning minimap sign: a white ring with a cross on black (black reads transparent).
void MakeMinimapSign()
{
    CTGA c;
    c.Create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // d is the squared distance from (16, 16), so the comparisons avoid a square root.
            const int dx = x - 16, dy = y - 16, d = dx * dx + dy * dy;
            // The ring covers distances from 11 up to, but not including, 14.
            const bool ring = d >= 11 * 11 && d < 14 * 14;
            // The cross is two columns and two rows wide and is clipped to the ring's outer edge.
            const bool cross = (x == 15 || x == 16 || y == 15 || y == 16) && d < 14 * 14;
            c.SetPixel(x, y, ring || cross ? 0xFFFFFF : 0x000000);
        }
    Save(c, "InGame/minimap_sign_custom.tga");
}

#include "tools/gen_pictures_paint.h"
#include "tools/gen_pictures_technologies.h"
#include "tools/gen_pictures_buildings.h"
#include "tools/gen_pictures_commands.h"

// ---- In-game pictures --------------------------------------------------------------------------------
// A distinct pictogram: a framed tile in a colour of its own with a short label.
void MakeIcon(const std::string& name, int w, int h, const char* label, unsigned seed, bool keyed)
{
    CTGA c;
    if (keyed)
        CreateKeyed(c, w, h);
    else
        c.Create(w, h);
    // seed % 8 picks the tile colour, so consecutive seeds give different colours.
    const uint32_t hue[8] = {0x3060C0, 0x30A040, 0xC08030, 0xA03090, 0x2090A0, 0xB04040, 0x8080A0, 0x707020};
    const uint32_t base = hue[seed % 8];
    c.FillRect(0, 0, w - 1, h - 1, 0x181818);
    c.FillRect(2, 2, w - 3, h - 3, base);
    // The highlight bar's start shifts with seed % 5 and its height with seed % 3, so tiles of one
    // colour still differ.
    c.FillRect(3 + (int)(seed % 5), 3, w - 4, 4 + (int)(seed % 3), 0xF0F0F0);
    // The label is centred on a baseline three quarters of the way down, at 14 pixels on tiles 40
    // high or more and 10 below that.
    DrawTextCentred(c, w / 2, h - h / 4, label, h >= 40 ? 14 : 10, 0xFFFFFF, true);
    Save(c, name);
}

// Two or three letters from the parts of a name: "close_attack_2" -> "CA2".
std::string Label(const std::string& name)
{
    std::string out;
    bool start = true;
    // Each character that starts the name or follows an underscore or a hyphen is kept,
    // upper-cased.
    for (char ch : name)
    {
        if (ch == '_' || ch == '-')
            start = true;
        else if (start)
        {
            out += (char)std::toupper((unsigned char)ch);
            start = false;
        }
    }
    // At most three letters are kept: "ink_type_circle" gives "ITC"; an empty name gives an empty
    // label.
    return out.substr(0, 3);
}

// A resource as the counters and the hints' cost lines show it, in one look at either size (on the
// colour key): logs, stone blocks, gold nuggets, a house.
void MakeResourceIcon(const std::string& name, int size, int kind)
{
    CTGA c;
    CreateKeyed(c, size, size);
    // Coordinates are drawn on a 24-pixel grid and scaled: at size 16, at(7) = 4 and at(5) = 3.
    // The minimums on thicknesses keep small sizes from drawing zero-width strokes.
    auto at = [size](int v) { return v * size / 24; };
    switch (kind)
    {
    case 0: // wood
        for (int k = 0; k < 3; ++k)
        {
            // Three logs, each a thick line with a light dot at its right end for the cut face.
            const int y = at(7 + k * 5);
            c.DrawThickLine(at(3), y, at(20), y, at(4) < 2 ? 2 : at(4), 0x8A5A2A);
            c.DrawDot(at(20), y, at(5) < 2 ? 2 : at(5), 0xD8B080);
        }
        break;
    case 1: // stone
        // Two blocks side by side with a lighter one on top.
        c.FillRect(at(2), at(13), at(11), at(21), 0x9A9890);
        c.FillRect(at(12), at(13), at(21), at(21), 0x7A7870);
        c.FillRect(at(7), at(4), at(16), at(12), 0xB0AEA6);
        break;
    case 2: // gold
        // Three overlapping nuggets and a small highlight.
        c.DrawDot(at(8), at(15), at(10), 0xD8A820);
        c.DrawDot(at(16), at(16), at(8), 0xE8C030);
        c.DrawDot(at(12), at(8), at(8), 0xF0D040);
        c.DrawDot(at(11), at(7), at(3) < 1 ? 1 : at(3), 0xFFF4B0);
        break;
    default: // house
        // Walls, then a roof of rows from at(3) down to at(3) + at(8), each one pixel wider on
        // both sides than the last (at size 24, row k spans x 11 - k to 12 + k), then a door.
        c.FillRect(at(5), at(11), at(18), at(21), 0xD8C090);
        for (int k = 0; k <= at(8); ++k)
            c.FillRect(at(12) - k - 1, at(3) + k, at(12) + k, at(3) + k, 0xC84030);
        c.FillRect(at(10), at(15), at(13), at(21), 0x5A3A1A);
        break;
    }
    Save(c, name);
}

void MakeInGamePictures()
{
    // Each kind gets a 24-pixel icon; only the first three also get a 16-pixel _small icon.
    const char* const resources[] = {"wood", "stone", "gold", "house"};
    for (int kind = 0; kind < 4; ++kind)
    {
        MakeResourceIcon(std::string("InGame/resicon_") + resources[kind] + ".tga", 24, kind);
        if (kind < 3)
            MakeResourceIcon(std::string("InGame/resicon_") + resources[kind] + "_small.tga", 16, kind);
    }
    MakeArmyIcons();
    MakeCommandIcons();
    {
        CTGA frame;
        CreateKeyed(frame, 128, 12);
        frame.FillRect(0, 0, 127, 11, 0x202020);
        // Refilling the inside with Key leaves only a dark 2-pixel border visible around the bar.
        frame.FillRect(2, 2, 125, 9, Key);
        Save(frame, "InGame/buildprogressframe.tga");
        CTGA stripe;
        stripe.Create(8, 8);
        stripe.FillRect(0, 0, 7, 7, 0xE0C040);
        Save(stripe, "InGame/buildprogressstripe1.tga");
    }
    MakeTechnologyIcons();
}

// The world editor's tool icons (40 x 40 on the red key) and its full-screen form picture; the
// empty swatch frame is clear inside by its alpha.
void MakeEditorPictures()
{
    // The seed rises by one per icon, so neighbouring tool icons differ in colour and highlight.
    unsigned seed = 3;
    for (const char* n :
         {"cmd_players",      "cmd_weather",       "cmd_delete",       "cmd_misc",           "cmd_terrain",
          "cmd_units",        "cmd_buildings",     "cmd_resources",    "cmd_geometry",       "cmd_decorobjects",
          "cmd_decorbuildings", "ink_0",           "ink_1",            "ink_2",              "ink_3",
          "ink_5",            "ink_type_box",      "ink_type_circle",  "cmd_scroll_up",      "cmd_scroll_down",
          "cmd_smooth",       "cmd_pick_level",    "cmd_water",        "player",             "cmd_save",
          "cmd_load",         "cmd_new_32x32",     "cmd_new_64x64",    "cmd_new_128x128",    "cmd_new_256x256",
          "cmd_reinit_map",   "theme_continental", "theme_winter",     "theme_swamp",        "theme_cave",
          "cmd_weather_none", "cmd_weather_rain",  "cmd_weather_snow", "cmd_weather_set_all", "cmd_set_startpoint",
          "cmd_25_percent",   "cmd_50_percent",    "cmd_75_percent",   "cmd_100_percent"})
    {
        const std::string name(n);
        // rfind with position 0 tests for a "cmd_" prefix, which is dropped before labelling:
        // "cmd_new_32x32" becomes "new_32x32" and is labelled "N3".
        const std::string label = Label(name.rfind("cmd_", 0) == 0 ? name.substr(4) : name);
        MakeIcon("Editor/" + name + ".tga", 40, 40, label.c_str(), seed++, true);
    }
    CTGA empty;
    empty.Create(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The 2-pixel frame is opaque; the inside is all zero, alpha included.
            const bool frame = x < 2 || y < 2 || x >= 38 || y >= 38;
            empty.SetPixel(x, y, frame ? 0xFFE0C060u : 0x00000000u);
        }
    Save(empty, "Editor/cmd_empty.tga");
    MakePanel("Editor/Menus/panel-perg-2-full.tga", 1024, 768, 0x3A3020, 0xC8A060);
}

void MakeGammaRamp()
{
    // Identity: 256 little-endian values a channel, red, green, blue.
    std::vector<uint8_t> bytes(1536);
    // Channels follow one after another, red, green then blue, each 256 entries of two bytes, 1536
    // bytes in all.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
        {
            // Multiplying by 257 stretches 0 to 255 onto 0 to 65535: 128 becomes 0x8080 and 255
            // becomes 0xFFFF.
            uint16_t v = (uint16_t)(i * 257);
            // Low byte first, then high byte.
            bytes[(size_t)(c * 256 + i) * 2] = (uint8_t)v;
            bytes[(size_t)(c * 256 + i) * 2 + 1] = (uint8_t)(v >> 8);
        }
    // The raw bytes go through the same kit writer as the pictures, and a failure clears Ok the
    // same way.
    if (!WriteKitFile("gen_pictures", Out + "/InGame/GammaRamps/default.ramp",
                      [&](const char* path) { return WriteWholeFile(path, bytes.data(), bytes.size()); }))
        Ok = false;
}

#include "tools/gen_pictures_particles.h"
} // namespace

// ---- Units --------------------------------------------------------------------------------------
// A portrait per unit kind: a coloured figure with the kind's initial on a framed square.
void MakeUnitIcons()
{
    struct TIcon
    {
        const char* folder;
        const char* letter;
        uint32_t colour;
    };
    // Letters repeat between kinds, for example two "B" and two "K", so only the folder tells the
    // icons apart.
    const TIcon icons[] = {
        {"Objects/Units/Worker", "W", 0xC09050},       {"Objects/Units/Warrior", "S", 0xB03030},
        {"Objects/Units/Catapult", "C", 0x806040},     {"Objects/Units/Archer", "A", 0x309030},
        {"Objects/Units/TowerArcher", "T", 0x607080},  {"Objects/Units/LightCavalry", "L", 0xC0A020},
        {"Objects/Units/Priest", "P", 0xE0E0F0},       {"Objects/Units/Crossbowman", "X", 0x208060},
        {"Objects/Units/Knight", "K", 0x8090B0},       {"Objects/Units/DemolishMan", "D", 0x404040},
        {"Objects/Units/HeavyCavalry", "H", 0x705090}, {"Objects/UniqueUnits/Hero-Cavalry", "R", 0xE0C040},
        {"Objects/Units/TransportShip", "B", 0x805830}, {"Objects/Units/WarGalley", "G", 0x603818},
        {"Objects/UniqueUnits/Tezko", "Z", 0x40E0FF},   {"Objects/UniqueUnits/Brutok", "B", 0xFF8020},
        {"Objects/UniqueUnits/Varlock", "V", 0xA040FF}, {"Objects/UniqueUnits/King", "K", 0xF0D020},
        {"Objects/Units/Settler", "S", 0x906030},       {"Objects/UniqueUnits/Giant", "G", 0x706050},
        {"Objects/UniqueUnits/Demon", "D", 0xE02010},   {"Objects/UniqueUnits/Undead", "U", 0xB0B0A0},
    };
    // Each icon: a dark frame, a grey-blue field, a body in the kind's colour, a skin-coloured
    // head, and the letter blended white near the bottom.
    for (const TIcon& icon : icons)
    {
        CTGA c;
        c.Create(40, 40);
        c.FillRect(0, 0, 39, 39, 0x202830);
        c.FillRect(2, 2, 37, 37, 0x405060);
        c.FillRect(13, 6, 26, 34, icon.colour);
        c.FillRect(16, 2, 23, 8, 0xE0B088);
        DrawTextCentred(c, 20, 31, icon.letter, 16, 0xFFFFFF);
        Save(c, std::string(icon.folder) + "/icon.tga");
    }
}

// Tezko's speech bubbles: two opening puffs, then seven gestures (red is transparent).
void MakeTezkoBubbles()
{
    // Seven marks, used by bubbles 3 to 9.
    const char* marks[] = {"!", "?", "*", "#", "@", "$", "%"};
    for (int i = 0; i < 9; ++i)
    {
        CTGA c;
        CreateKeyed(c, 32, 32);
        // Bubble 1 has radius 5, bubble 2 radius 9, and the rest radius 14.
        const int r = i == 0 ? 5 : (i == 1 ? 9 : 14);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((x - 16) * (x - 16) + (y - 16) * (y - 16) <= r * r) c.SetPixel(x, y, 0xF8F8F8);
        if (i >= 2) DrawTextCentred(c, 16, 24, marks[i - 2], 14, 0x202020);
        // Files are numbered from 1: bubble1.tga to bubble9.tga.
        Save(c, "Objects/UniqueUnits/Tezko/bubble" + std::to_string(i + 1) + ".tga");
    }
}

// The action marks drawn over unit icons (red is transparent).
void MakeUnitActionIcons()
{
    // The three arrays are matched by index: entry i names the file, colours the tile and gives
    // its letter.
    const char* names[] = {"moveto", "harvest", "build-repair", "patrol", "attack", "magic", "unknown"};
    const uint32_t colours[] = {0x40A0FF, 0x60C040, 0xE0A030, 0xC0C040, 0xFF4040, 0xC060FF, 0xA0A0A0};
    const char* letters[] = {">", "H", "B", "P", "X", "*", "?"};
    for (int i = 0; i < 7; ++i)
    {
        CTGA c;
        CreateKeyed(c, 16, 16);
        c.FillRect(1, 1, 14, 14, 0x101010);
        c.FillRect(2, 2, 13, 13, colours[i]);
        DrawTextCentred(c, 8, 13, letters[i], 11, 0x101010);
        Save(c, std::string("InGame/UnitActionIcons/") + names[i] + ".tga");
    }
}

// The health stripes under unit icons, and the textures of selection circles, shadows and grids.
void MakeUnitMarks()
{
    // The stripe names and colours are matched by index.
    const char* stripes[] = {"green", "red", "yellow"};
    const uint32_t colours[] = {0x30D030, 0xE03030, 0xE0D030};
    for (int i = 0; i < 3; ++i)
    {
        CTGA c;
        c.Create(40, 5);
        // Rows 0 and 4 are the colour at half brightness; shifting then masking with 0x7F7F7F
        // halves each byte without carrying bits into the next channel, so 0x30D030 becomes
        // 0x186818.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 40; ++x)
                c.SetPixelFast(x, y, y == 0 || y == 4 ? (colours[i] >> 1) & 0x7F7F7F : colours[i]);
        Save(c, std::string("InGame/life-stripe1-") + stripes[i] + ".tga");
    }
    // Rings in the blue channel (the game turns blue into alpha).
    auto ring = [](const char* name, int size, float inner, float outer)
    {
        CTGA c;
        c.Create(size, size);
        // h is both the centre and the radius used for normalising, so r is 1 at the middle of
        // each edge.
        const float h = (size - 1) * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float r = std::hypot(x - h, y - h) / h;
                // A hard ring with no soft edge: at size 64, 0.80 to 0.97 of 31.5 pixels is about
                // 25.2 to 30.6 pixels from the centre.
                const uint32_t v = r >= inner && r <= outer ? 255u : 0u;
                // Multiplying by 0x010101 copies v into all three colour bytes.
                c.SetPixelFast(x, y, v * 0x010101u);
            }
        Save(c, name);
    };
    ring("InGame/unitmarker.tga", 64, 0.80f, 0.97f);
    ring("InGame/unitmarker_big.tga", 128, 0.88f, 0.98f);
    // A soft round shadow: brightness is the alpha.
    CTGA shadow;
    shadow.Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float r = std::hypot(x - 31.5f, y - 31.5f) / 31.5f;
            // 160 at the centre, falling with the square of r to 0 at the rim and beyond.
            const uint32_t v = r < 1.0f ? static_cast<uint32_t>(160.0f * (1.0f - r * r)) : 0u;
            shadow.SetPixelFast(x, y, v * 0x010101u);
        }
    Save(shadow, "InGame/unitshadow.tga");
    CTGA grid;
    grid.Create(32, 32);
    // Diagonal lines every 8 pixels in both directions; adding 32 keeps x - y + 32 positive, so %
    // never sees a negative value.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            grid.SetPixelFast(x, y, ((x + y) % 8 == 0 || (x - y + 32) % 8 == 0) ? 0xFFFFFF : 0x000000);
    Save(grid, "InGame/grid_zigzag.tga");
}

// The command panel: a stone-coloured board 205 wide, its top part slanting out to x 276; red is the
// colour key (the map shows through).
void MakeGamePanel()
{
    CTGA panel;
    CreateKeyed(panel, 276, 768);
    TMask board(276, 768);
    // The board is a 205-wide strip down the whole height, joined to a top part that runs out to x
    // 276 and slants back to x 205 between rows 154 and 197.
    board.Rect(0, 0, 204, 767);
    board.Polygon({0, 0, 276, 0, 276, 154, 205, 197, 0, 197});
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 276; ++x)
            if (board.Get(x, y))
            {
                // A board pixel whose neighbour two to the right or two below is off the board, or
                // that lies in the first two columns or rows, joins the dark rim.
                const bool edge = !board.Get(x + 2, y) || !board.Get(x, y + 2) || x < 2 || y < 2;
                // Elsewhere an 8 x 8 checker of two close stone tones.
                panel.SetPixel(x, y, edge ? 0x2A2018 : ((x / 8 + y / 8) % 2 ? 0x5C4C38 : 0x584834));
            }
    // A dark recess across the upper part of the board.
    panel.FillRect(4, 58, 200, 212, 0x302618);
    // Twelve button slots in 4 columns by 3 rows on a 45-pixel pitch: slot 5 is column 1, row 1,
    // from (48, 638) to (91, 681).
    for (int i = 0; i < 12; ++i)
        panel.FillRect(3 + 45 * (i % 4), 593 + 45 * (i / 4), 46 + 45 * (i % 4), 636 + 45 * (i / 4), 0x3A3024);
    Save(panel, "InGame/Skins/Default/gamepanel.tga");

    // The separator is drawn without a colour key: its edge rows are the board's own colour.
    CTGA separator;
    // 205 wide, matching the board's straight part.
    separator.Create(205, 8);
    separator.FillRect(0, 0, 204, 7, 0x5A4A36);
    separator.FillRect(0, 2, 204, 5, 0x2A2018);
    separator.FillRect(4, 3, 200, 4, 0xB09060);
    Save(separator, "InGame/Skins/Default/menuseparator.tga");

    CTGA shadow;
    CreateKeyed(shadow, 16, 768);
    // Checkerboard dots whose reach shrinks by 3 pixels per row over a 4-row cycle (16, 13, 10,
    // 7), giving a ragged shadow edge.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0 && x < 16 - (y % 4) * 3) shadow.SetPixel(x, y, 0x101010);
    Save(shadow, "InGame/gamepanel_shadow.tga");
}

int main(int argc, char** argv)
{
    // Without a kit folder nothing is written and the exit code is 2.
    if (argc < 2)
    {
        fprintf(stderr, "usage: gen_pictures <kit folder>\n");
        return 2;
    }
    // Must be set before any Make call, since every Save joins names to it.
    Out = argv[1];
    // If FreeType fails to start, Face stays null: the text is left out but every picture is still
    // written.
    if (FT_Init_FreeType(&Library) == 0)
        FT_New_Face(Library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &Face);
    // 23 table entries, two files each: 46 cursor pictures.
    for (int i = 0; i < 23; ++i)
        MakeCursor(i);
    for (int n = 0; n < 4; ++n)
        MakeLoadingBackground(n);
    MakeStripe();
    MakeMountainTemplates();
    MakeRandomMapProgress();
    MakeScreenShotMark();
    MakeInterface();
    MakeMenuPanels();
    MakeGammaRamp();
    MakeInGamePictures();
    MakeEditorPictures();
    MakeParticlePictures();
    MakeUnitIcons();
    MakeBuildingIcons();
    MakeTezkoBubbles();
    MakeUnitActionIcons();
    MakeUnitMarks();
    MakePortrait("Maps/Scripts/guide.tga", 0x306030, 0xE0B890, 0x604020);
    MakePortrait("Maps/Scripts/ally.tga", 0xFF00FF, 0xC09070, 0x303080);
    MakeMinimapSign();
    MakeGamePanel();
    // The face is freed before the library that owns it.
    if (Face)
        FT_Done_Face(Face);
    if (Library)
        FT_Done_FreeType(Library);
    // Exit code 1 if any write failed, 0 otherwise.
    return Ok ? 0 : 1;
}
