// Bakes the installer's fonts (DejaVu through FreeType, Windows-1252 codes 32-255) and its small
// pictures into a source file of the installer library, so the kept copy of `setup` stands alone.
#include "platform/P_Warnings.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Unicode code points for Windows-1252 codes 128 to 159, in order; 0 marks a code with no
// character, which BakeFont draws as a box.
const uint32_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One font to bake: the C symbol to emit, the DejaVu file name under the system font folder, and
// the pixel size to request.
struct TFace
{
    const char* symbol;
    const char* file;
    int pixels;
};
// Both serif symbols load the same file and differ only in pixel size.
const TFace Faces[] = {{"g_fontSans", "DejaVuSans.ttf", 11},
                       {"g_fontSansBold", "DejaVuSans-Bold.ttf", 11},
                       {"g_fontSerif40", "DejaVuSerif.ttf", 30},
                       {"g_fontSerif24", "DejaVuSerif.ttf", 18}};

// Prints the bytes as decimal values, each followed by a comma, 32 per line.
void Bytes(FILE* f, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < b.size(); ++i)
        std::fprintf(f, "%u,%s", b[i], i % 32 == 31 ? "\n" : "");
}

// Renders codes 32 to 255, 224 glyphs, and writes three definitions: every glyph's alpha bytes
// back to back, a glyph table of {width, height, left, top, advance, offset}, and the font
// {height, ascent, glyphs, alpha}. Offset is the index of the glyph's first byte in the alpha
// array, taken before that glyph's bytes are appended.
bool BakeFont(FILE* out, FT_Library lib, const TFace& face)
{
    FT_Face ft;
    std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + face.file;
    if (FT_New_Face(lib, path.c_str(), 0, &ft))
    {
        std::fprintf(stderr, "gen_setup_resources: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(ft, 0, (FT_UInt)face.pixels);
    std::vector<uint8_t> alpha;
    std::string glyphs;
    // FreeType size metrics are 26.6 fixed point, so >>6 drops the fraction: 704 becomes 11.
    int ascent = (int)(ft->size->metrics.ascender >> 6), height = (int)(ft->size->metrics.height >> 6);
    for (int code = 32; code < 256; ++code)
    {
        // Codes 128 to 159 go through the table; every other code maps to the same Unicode value,
        // as in Latin-1.
        uint32_t u = code >= 128 && code < 160 ? Cp1252High[code - 128] : (uint32_t)code;
        // The default advance of half the pixel size is what the box for a missing glyph uses; 11
        // pixels give 5.
        int w = 0, h = 0, left = 0, top = 0, adv = face.pixels / 2;
        size_t offset = alpha.size();
        // A code counts as missing when it has no Unicode value, the face has no glyph for it, or
        // FT_Load_Char returns an error. Short-circuiting means the render runs only for a glyph
        // that exists, and on success it fills ft->glyph.
        bool missing = u == 0 || FT_Get_Char_Index(ft, u) == 0 || FT_Load_Char(ft, u, FT_LOAD_RENDER);
        if (!missing)
        {
            FT_GlyphSlot gs = ft->glyph;
            w = (int)gs->bitmap.width;
            h = (int)gs->bitmap.rows;
            left = gs->bitmap_left;
            top = gs->bitmap_top;
            adv = (int)(gs->advance.x >> 6);
            // Rows are read by pitch, which can exceed the width, so only the w visible bytes of
            // each row are kept.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    alpha.push_back(gs->bitmap.buffer[y * gs->bitmap.pitch + x]);
        }
        else
        {
            // A box for codes the face lacks.
            w = adv - 2;
            // The box is adv-2 wide and ascent-2 high, one pixel in from the left with its top one
            // below the ascent, filled 255 on the outline and 0 inside; at 11 pixels it is 3 wide.
            h = ascent - 2;
            left = 1;
            top = ascent - 1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    alpha.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 255 : 0);
        }
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        glyphs += "{" + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(left) + "," +
                  std::to_string(top) + "," + std::to_string(adv) + "," + std::to_string(offset) + "},\n";
        VORNK_GCC_RESTORE
    }
    FT_Done_Face(ft);
    std::fprintf(out, "static const uint8_t %s_alpha[] = {\n", face.symbol);
    Bytes(out, alpha);
    // The 0 after the bytes keeps the alpha array non-empty and follows the last trailing comma;
    // the glyph array holds exactly the 224 entries of the loop.
    std::fprintf(out, "0};\nstatic const TBakedGlyph %s_glyphs[224] = {\n%s};\n", face.symbol, glyphs.c_str());
    std::fprintf(out, "const TBakedFont %s = {%d, %d, %s_glyphs, %s_alpha};\n\n", face.symbol, height, ascent,
                 face.symbol, face.symbol);
    return true;
}

// Blends the RGB channels of a and b linearly by t, rounding each channel, where t = 0 gives a and
// 1 gives b; the result's alpha is always opaque and a's and b's alpha are ignored.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto ch = [&](int s) {
        return (uint32_t)std::lround(((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Original pictures: 107 icon, 134 welcome picture, 142 check images, 145 cursor, 147 banner,
// 155 and 156 the brand button.
std::vector<uint32_t> Picture(int id, int& w, int& h)
{
    std::vector<uint32_t> p;
    // Indexes row-major by the width the case sets, so it is valid only after that case's
    // p.assign.
    auto at = [&](int x, int y) -> uint32_t& { return p[(size_t)y * w + x]; };
    switch (id)
    {
    case 107:
        w = h = 32;
        p.assign(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // A disc of radius 15 about the centre of the 32×32 grid, shaded by distance, with
                // a bar (|dx| < 3, rows 7..25) over it; pixels outside stay transparent.
                double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
                if (r < 15)
                    at(x, y) = Mix(0xFF3366CC, 0xFF102040, r / 15);
                if (std::abs(dx) < 3 && y > 6 && y < 26)
                    at(x, y) = 0xFFFFD040;
            }
        break;
    case 134:
        w = 164;
        h = 314;
        p.assign(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint32_t c = Mix(0xFF203880, 0xFF7090E0, (double)y / h);
                double dx = x - 82, dy = y - 120;
                if (dx * dx + dy * dy < 50 * 50)
                    c = Mix(c, 0xFFFFD040, 0.7);
                // A triangle wave of period 40: x % 40 rises to 20 and falls back, and rows 221 up
                // to 219 plus that height are darkened, so x = 10 darkens rows 221..229.
                if (y > 220 && y < 220 + (x % 40 < 20 ? x % 40 : 40 - x % 40))
                    c = Mix(c, 0xFF204020, 0.8);
                at(x, y) = c;
            }
        break;
    case 142:
        w = 32;
        h = 16;
        // Two 16×16 frames side by side on white, each with a square outline at 1 and 13. Frame k
        // = 1 adds a mark of two strokes, along y = x+4 up to x = 6 and along y = 16-x from x = 6,
        // meeting at (6, 10).
        p.assign(w * h, 0xFFFFFFFF);
        for (int k = 0; k < 2; ++k)
            for (int y = 1; y < 14; ++y)
                for (int x = 1; x < 14; ++x)
                {
                    uint32_t& c = at(k * 16 + x, y);
                    if (x == 1 || y == 1 || x == 13 || y == 13)
                        c = 0xFF404040;
                    else if (k == 1 && (std::abs((x - 3) - (y - 7)) <= 1 ? x <= 6 : std::abs((x - 6) + (y - 10)) <= 1 && x >= 6))
                        c = 0xFF000000;
                }
        break;
    case 145:
        w = h = 16;
        p.assign(w * h, 0);
        // Rows 0..11 each span x = 0 to y/2 + y/4, drawn black on the left edge, the right edge
        // and the bottom row and white inside; row 8 spans x 0..6.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x <= y / 2 + y / 4; ++x)
                at(x, y) = x == 0 || x == y / 2 + y / 4 || y == 11 ? 0xFF000000 : 0xFFFFFFFF;
        break;
    case 147:
        w = 498;
        h = 60;
        p.assign(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = Mix(0xFFFFFFFF, 0xFFB0C8F0, (double)x / w);
        break;
    case 155:
    case 156:
        w = 180;
        h = 22;
        p.assign(w * h, 0);
        // Ids 155 and 156 share one vertical gradient and differ only in its top colour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = Mix(id == 155 ? 0xFF304070 : 0xFF203050, 0xFF6080C0, (double)y / h);
        break;
    }
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_setup_resources <output.cpp>\n");
        return 1;
    }
    // Written under a .tmp name; the rename at the end decides the exit status.
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Made by gen_setup_resources.\n#include \"installer/Setup_Draw.h\"\n\nnamespace setup\n{\n");
    FT_Library lib;
    // FreeType must be set up before any font is baked; fonts and then pictures all go inside one
    // namespace block.
    if (FT_Init_FreeType(&lib))
        return 1;
    for (const TFace& f : Faces)
        if (!BakeFont(out, lib, f))
            return 1;
    FT_Done_FreeType(lib);
    std::string table;
    // Each picture becomes an ARGB array plus one row of g_pictures, which ends with an all-zero
    // row and a nullptr so readers can find the end.
    for (int id : {107, 134, 142, 145, 147, 155, 156})
    {
        int w = 0, h = 0;
        std::vector<uint32_t> p = Picture(id, w, h);
        std::fprintf(out, "static const uint32_t picture%d[] = {\n", id);
        for (size_t i = 0; i < p.size(); ++i)
            std::fprintf(out, "0x%08X,%s", p[i], i % 12 == 11 ? "\n" : "");
        std::fprintf(out, "0};\n");
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        table += "{" + std::to_string(id) + "," + std::to_string(w) + "," + std::to_string(h) + ",picture" +
                 std::to_string(id) + "},\n";
        VORNK_GCC_RESTORE
    }
    std::fprintf(out, "const TBakedPicture g_pictures[] = {\n%s{0,0,0,nullptr}};\n\n} // namespace setup\n",
                 table.c_str());
    std::fclose(out);
    return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
