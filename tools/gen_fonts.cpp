// Writes the game's six ".fnt" fonts under "Fonts/" of the kit folder, rasterised from DejaVu.
#include "engine/C_2DFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char* const FontFolder = "/usr/share/fonts/truetype/dejavu/";

// Windows-1252 codes 128-159 as Unicode; 0 where the code is unassigned.
const uint32_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t UnicodeOf(int code)
{
    if (code >= 128 && code < 160)
        return Cp1252High[code - 128];
    return (uint32_t)code;
}

struct TFontStyle
{
    const char* name;
    const char* face;
    int pixels;
    int cellWidth, cellHeight;
    int gap; // the pixels the game adds after every glyph (its load call): taken off each advance
};

const TFontStyle Fonts[] = {
    {"old1.fnt", "DejaVuSerifCondensed-Bold.ttf", 15, 18, 20, 2},
    {"old1-small.fnt", "DejaVuSerifCondensed.ttf", 11, 13, 15, 2},
    {"small-numbers.fnt", "DejaVuSansCondensed-Bold.ttf", 10, 10, 13, 2},
    {"hint1.fnt", "DejaVuSans.ttf", 12, 14, 16, 2},
    {"hint2.fnt", "DejaVuSans-Bold.ttf", 12, 15, 16, 2},
    {"main-menu1.fnt", "DejaVuSerif-Bold.ttf", 24, 28, 31, 1},
};

bool MakeFont(FT_Library library, const TFontStyle& style, const std::string& outFolder)
{
    FT_Face face;
    std::string path = std::string(FontFolder) + style.face;
    if (FT_New_Face(library, path.c_str(), 0, &face))
    {
        fprintf(stderr, "gen_fonts: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)style.pixels);
    const int w = style.cellWidth, h = style.cellHeight;
    int ascender = (int)(face->size->metrics.ascender >> 6);
    int descender = (int)(-(face->size->metrics.descender >> 6));
    // The baseline sits on one row in every cell, the whole line height centred in the cell.
    int baseline = ascender + (h - ascender - descender) / 2;
    if (baseline > h - 1)
        baseline = h - 1;
    std::vector<uint16_t> advances(255, 0);
    std::vector<uint8_t> coverage((size_t)255 * w * h, 0);
    for (int code = 1; code <= 255; ++code)
    {
        uint32_t u = UnicodeOf(code);
        if (code < 32 || u == 0 || (code >= 127 && code < 160 && u == (uint32_t)code))
            continue;
        if (FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        FT_GlyphSlot g = face->glyph;
        int advance = (int)((g->advance.x + 32) >> 6);
        int left = g->bitmap_left;
        if (left < 0)
        {
            advance -= left;
            left = 0;
        }
        // Drawn with the game's gap, the glyphs stand as the face spaces them.
        advance -= style.gap;
        if (advance < 1)
            advance = 1;
        advances[(size_t)code - 1] = (uint16_t)(advance > w ? w : advance);
        uint8_t* cell = coverage.data() + (size_t)(code - 1) * w * h;
        const FT_Bitmap& b = g->bitmap;
        for (int y = 0; y < (int)b.rows; ++y)
            for (int x = 0; x < (int)b.width; ++x)
            {
                int cx = left + x, cy = baseline - g->bitmap_top + y;
                if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                    continue;
                cell[(size_t)cy * w + cx] = b.buffer[(size_t)y * b.pitch + x];
            }
    }
    FT_Done_Face(face);
    std::string out = outFolder + "/Fonts/" + style.name;
    if (!WriteFontFile(out.c_str(), w, h, advances.data(), coverage.data()))
    {
        fprintf(stderr, "gen_fonts: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: gen_fonts <kit folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::filesystem::create_directories(folder + "/Fonts");
    FT_Library library;
    if (FT_Init_FreeType(&library))
    {
        fprintf(stderr, "gen_fonts: FreeType failed\n");
        return 1;
    }
    bool ok = true;
    for (const TFontStyle& style : Fonts)
        ok = MakeFont(library, style, folder) && ok;
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
