// Writes the front end's pictures: the main menu's landscape, border tiles and logos, the summary
// screen's background, tab panels and graph frame, the credits' background, edge masks and
// pictures, the exit show's pictures and logos, the start
// screen. Simple shapes, clear colours.
#include "engine/C_TGA.h"
#include "tools/tool_common.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr uint32_t Key = 0x00FF0000; // pure red: the colour key
std::string Out;
bool Ok = true;
FT_Library Library = nullptr;
FT_Face Face = nullptr;

void Save(const CTGA& canvas, const std::string& name)
{
    if (!WriteKitFile("gen_menu", Out + "/" + name, [&](const char* path) { return canvas.Save(path); }))
        Ok = false;
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        const float va = static_cast<float>((a >> s) & 0xFF), vb = static_cast<float>((b >> s) & 0xFF);
        out |= static_cast<uint32_t>(va + (vb - va) * t + 0.5f) << s;
    }
    return out;
}

// Text with its baseline at y, drawn solid where the coverage is at least half.
int DrawText(CTGA& c, int x, int y, const char* text, int pixels, uint32_t colour, bool measureOnly = false)
{
    if (!Face)
        return 0;
    FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(pixels));
    int pen = x;
    for (const char* p = text; *p; ++p)
    {
        if (FT_Load_Char(Face, static_cast<unsigned char>(*p), FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot g = Face->glyph;
        if (!measureOnly)
            for (int row = 0; row < static_cast<int>(g->bitmap.rows); ++row)
                for (int col = 0; col < static_cast<int>(g->bitmap.width); ++col)
                    if (g->bitmap.buffer[static_cast<size_t>(row) * g->bitmap.pitch + col] >= 128)
                        c.SetPixel(pen + g->bitmap_left + col, y - g->bitmap_top + row, colour);
        pen += static_cast<int>((g->advance.x + 32) >> 6);
    }
    return pen - x;
}

// A landscape: sky, sun, far and near hills, a lake and a few trees.
void MakeBackground()
{
    CTGA c;
    c.Create(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            uint32_t colour = Mix(0x3A78C8, 0xB8DCF4, fy / 420.0f);
            const float far = 400.0f - 60.0f * std::sin(fx * 0.006f + 1.0f) - 25.0f * std::sin(fx * 0.021f);
            const float near = 500.0f - 45.0f * std::sin(fx * 0.004f + 2.5f) - 18.0f * std::sin(fx * 0.017f + 0.7f);
            if (std::hypot(fx - 820.0f, fy - 130.0f) < 55.0f)
                colour = 0xFFF2B0;
            if (fy > far)
                colour = Mix(0x5C8A6A, 0x3E6A48, (fy - far) / 120.0f);
            if (fy > near)
                colour = Mix(0x4E9A36, 0x2E6A20, (fy - near) / 268.0f);
            const float lake = (fx - 300.0f) * (fx - 300.0f) / (260.0f * 260.0f) + (fy - 640.0f) * (fy - 640.0f) / (60.0f * 60.0f);
            if (lake < 1.0f)
                colour = Mix(0x4A90D0, 0x2A5CA0, lake);
            c.SetPixelFast(x, y, colour);
        }
    const int trees[][3] = {{620, 560, 40}, {680, 600, 52}, {760, 575, 46}, {860, 620, 60}, {940, 590, 44},
                            {80, 560, 38},  {140, 600, 50}, {560, 640, 56}, {980, 660, 64}};
    for (const auto& t : trees)
    {
        c.FillRect(t[0] - 4, t[1], t[0] + 4, t[1] + t[2] / 2, 0x5A3A1A);
        for (int r = 0; r < t[2]; ++r)
        {
            const int half = (t[2] - r) / 2;
            c.FillRect(t[0] - half, t[1] - r, t[0] + half, t[1] - r, Mix(0x1E5A1E, 0x3A7A2A, static_cast<float>(r) / t[2]));
        }
    }
    Save(c, "MainMenu/dummyback1.tga");
}

// Grey border tiles with a light edge; the red key leaves their outer corner open.
void MakeBorders()
{
    CTGA h;
    h.Create(32, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 32; ++x)
            h.SetPixelFast(x, y, y == 0 || y == 12 ? 0x505050 : (y == 1 || y == 6 ? 0xE0E0E0 : 0x9A9A9A));
    Save(h, "MainMenu/GUI/border_horizontal.tga");
    CTGA v;
    v.Create(13, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 13; ++x)
            v.SetPixelFast(x, y, x == 0 || x == 12 ? 0x505050 : (x == 1 || x == 6 ? 0xE0E0E0 : 0x9A9A9A));
    Save(v, "MainMenu/GUI/border_vertical.tga");
    CTGA k;
    k.Create(25, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
        {
            const float d = std::hypot(x - 12.0f, y - 12.0f);
            k.SetPixelFast(x, y, d > 12.5f ? Key : (d > 10.5f ? 0x505050 : (d < 4.0f ? 0xE0E0E0 : 0x9A9A9A)));
        }
    Save(k, "MainMenu/GUI/border_corner.tga");
}

void MakeLogos()
{
    CTGA product;
    product.Create(420, 60);
    for (int i = 0; i < 420 * 60; ++i)
        product.pixels[i] = Key;
    const int width = DrawText(product, 0, 0, "vornk", 56, 0, true);
    const int x0 = (420 - width) / 2;
    DrawText(product, x0 + 3, 51, "vornk", 56, 0x302010);
    DrawText(product, x0, 48, "vornk", 56, 0xF0C040);
    Save(product, "MainMenu/GUI/logo_product.tga");

    CTGA maker;
    maker.Create(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const float d = std::hypot(x - 49.5f, y - 49.5f);
            uint32_t colour = Key;
            if (d < 48.0f)
                colour = 0x203060;
            if (d < 44.0f)
                colour = 0x4060B0;
            if (std::fabs(static_cast<float>(x - y)) < 6.0f && d < 40.0f)
                colour = 0xF0F0F0;
            maker.SetPixelFast(x, y, colour);
        }
    Save(maker, "MainMenu/GUI/logo_maker.tga");

    CTGA partner;
    partner.Create(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint32_t colour = 0x302818;
            if (x >= 4 && y >= 4 && x < 96 && y < 96)
                colour = 0x8A6A3A;
            if (std::abs(x - 50) + std::abs(y - 50) < 34)
                colour = 0xE8D8A0;
            partner.SetPixelFast(x, y, colour);
        }
    Save(partner, "MainMenu/GUI/logo_partner.tga");
}
// A framed panel: dark edge, light rim, the fill inside.
void Panel(CTGA& c, int x0, int y0, int x1, int y1, uint32_t fill)
{
    c.FillRect(x0, y0, x1, y1, 0x2A2010);
    c.FillRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 0xC8B070);
    c.FillRect(x0 + 4, y0 + 4, x1 - 4, y1 - 4, fill);
}

// Parchment under the summary's pages; the tab panels light the chosen tab.
void MakeSummary()
{
    CTGA back;
    back.Create(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float grain = 0.5f + 0.25f * std::sin(fx * 0.05f + fy * 0.013f) + 0.25f * std::sin(fy * 0.07f);
            back.SetPixelFast(x, y, Mix(0xB89A62, 0xD8C08A, grain * (1.0f - std::fabs(fy - 384.0f) / 900.0f)));
        }
    Panel(back, 30, 80, 994, 660, 0x6A5230);
    Save(back, "Frontend/Summary/back.tga");

    CTGA graph;
    graph.Create(876, 484);
    Panel(graph, 0, 0, 875, 483, 0x302818);
    for (int k = 1; k < 10; ++k)
        graph.FillRect(6, 11 + k * 466 / 10, 6 + 862, 11 + k * 466 / 10, 0x403828);
    Save(graph, "Frontend/Summary/population_back.tga");

    const char* const names[4] = {"military", "economy", "research", "population"};
    const int left[4] = {15, 145, 299, 458}, right[4] = {135, 273, 436, 606};
    for (int tab = 0; tab < 4; ++tab)
    {
        CTGA c;
        c.Create(620, 56);
        Panel(c, 0, 0, 619, 55, 0x4A3820);
        for (int t = 0; t < 4; ++t)
            Panel(c, left[t] - 4, 5, right[t] + 4, 53, t == tab ? 0xA07A30 : 0x5A4428);
        Save(c, std::string("Frontend/Summary/") + names[tab] + ".tga");
    }
}
// A dusk landscape whose sky, hills and light change with the hue.
void Landscape(CTGA& c, uint32_t skyTop, uint32_t skyLow, uint32_t hills, float phase)
{
    c.Create(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            uint32_t colour = Mix(skyTop, skyLow, fy / 480.0f);
            const float ridge = 470.0f - 70.0f * std::sin(fx * 0.005f + phase) - 20.0f * std::sin(fx * 0.023f + phase);
            if (fy > ridge)
                colour = Mix(hills, 0x101008, (fy - ridge) / 300.0f);
            c.SetPixelFast(x, y, colour);
        }
}

// White shapes on black (the black keyed out; the screen tints them).
void MakeExitShow()
{
    const uint32_t tops[3] = {0x1A2A5A, 0x5A2A4A, 0x0A0A20};
    const uint32_t lows[3] = {0xE0A060, 0xF0C080, 0x405080};
    const uint32_t hills[3] = {0x304020, 0x403020, 0x202830};
    for (int i = 0; i < 3; ++i)
    {
        CTGA c;
        Landscape(c, tops[i], lows[i], hills[i], 1.3f * static_cast<float>(i));
        Save(c, "Beta/exit-" + std::to_string(i + 1) + ".tga");
    }
    CTGA start;
    Landscape(start, 0x3A78C8, 0xB8DCF4, 0x3E6A48, 0.4f);
    const int width = DrawText(start, 0, 0, "vornk", 96, 0, true);
    DrawText(start, (1024 - width) / 2 + 4, 324, "vornk", 96, 0x202020);
    DrawText(start, (1024 - width) / 2, 320, "vornk", 96, 0xF0C040);
    Save(start, "Beta/startscreen.tga");

    CTGA maker;
    maker.Create(120, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const float d = std::hypot(x - 59.5f, y - 59.5f);
            const bool ring = d < 56.0f && d > 46.0f;
            const bool bar = std::fabs(static_cast<float>(x - y)) < 7.0f && d < 42.0f;
            maker.SetPixelFast(x, y, ring || bar ? 0xFFFFFF : 0x000000);
        }
    Save(maker, "Beta/logo_maker.tga");
    CTGA product;
    product.Create(360, 80);
    const int w = DrawText(product, 0, 0, "vornk", 72, 0, true);
    DrawText(product, (360 - w) / 2, 66, "vornk", 72, 0xFFFFFF);
    Save(product, "Beta/logo_product.tga");
}
void SaveCut(const CTGA& from, int x0, int y0, int w, int h, const std::string& name)
{
    CTGA part;
    part.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            part.SetPixelFast(x, y, from.GetPixel(x0 + x, y0 + y));
    Save(part, name);
}

// The credits' background; the masks and cuts are its own pixels where they are drawn, so the lines
// fade out under them.
void MakeCredits()
{
    CTGA back;
    back.Create(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            uint32_t colour = Mix(0x101828, 0x283850, fy / 768.0f);
            if (x >= 512)
                colour = Mix(0x0C1220, 0x182438, 0.5f + 0.5f * std::sin(fy * 0.01f + fx * 0.002f));
            back.SetPixelFast(x, y, colour);
        }
    back.FillRect(50, 290, 450, 610, 0x605030);
    back.FillRect(56, 296, 444, 604, 0x000000);
    Save(back, "Frontend/Credits/back.tga");
    SaveCut(back, 512, 34, 512, 100, "Frontend/Credits/mask_top.tga");
    SaveCut(back, 512, 626, 512, 100, "Frontend/Credits/mask_bottom.tga");
    SaveCut(back, 512, 0, 512, 34, "Frontend/Credits/cut_top.tga");
    SaveCut(back, 512, 726, 512, 42, "Frontend/Credits/cut_bottom.tga");
    const uint32_t skies[9] = {0x3A78C8, 0xE0A060, 0x203050, 0x80B0E0, 0xC07050,
                               0x506080, 0xA0C0A0, 0x302040, 0xD0D0E0};
    for (int i = 0; i < 9; ++i)
    {
        CTGA c;
        c.Create(380, 300);
        const float phase = 0.7f * static_cast<float>(i);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 380; ++x)
            {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                uint32_t colour = Mix(skies[i], 0xF0F0F0, fy / 400.0f);
                const float ridge = 180.0f - 40.0f * std::sin(fx * 0.02f + phase) - 15.0f * std::sin(fx * 0.05f + 2 * phase);
                if (fy > ridge)
                    colour = Mix(0x3E6A48, 0x1A2A18, (fy - ridge) / 150.0f);
                c.SetPixelFast(x, y, colour);
            }
        const int tx = 60 + 30 * i, ty = 170 - 5 * (i % 3);
        c.FillRect(tx - 3, ty, tx + 3, ty + 40, 0x5A3A1A);
        for (int r = 0; r < 50; ++r)
            c.FillRect(tx - (50 - r) / 2, ty - r, tx + (50 - r) / 2, ty - r, 0x2A6A2A);
        Save(c, "Frontend/Credits/Images/" + std::to_string(i + 1) + ".tga");
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: gen_menu <kit folder>\n");
        return 2;
    }
    Out = argv[1];
    if (FT_Init_FreeType(&Library) == 0)
        FT_New_Face(Library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &Face);
    MakeBackground();
    MakeBorders();
    MakeLogos();
    MakeSummary();
    MakeExitShow();
    MakeCredits();
    if (Face)
        FT_Done_Face(Face);
    if (Library)
        FT_Done_FreeType(Library);
    return Ok ? 0 : 1;
}
