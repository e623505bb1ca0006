// Drawing of the installer's pages into 32-bit pictures (0xAARRGGBB), with the baked fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup
{

struct TBakedGlyph
{
    int w, h, left, top, advance, offset;
};
struct TBakedFont
{
    int height, ascent;
    const TBakedGlyph* glyphs; // codes 32..255
    const uint8_t* alpha;
};
struct TBakedPicture
{
    int id, w, h;
    const uint32_t* pixels;
};
extern const TBakedFont g_fontSans, g_fontSansBold, g_fontSerif40, g_fontSerif24;
extern const TBakedPicture g_pictures[];
const TBakedPicture* FindPicture(int id);

struct TPicture
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    void Resize(int width, int height, uint32_t colour = 0xFF000000u);
    void Fill(int x, int y, int w, int h, uint32_t colour);
    void Frame(int x, int y, int w, int h, uint32_t colour);
    // Raised (or sunken) three-dimensional edge.
    void Edge(int x, int y, int w, int h, bool sunken);
    void GradientV(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    // Text in Windows-1252 given as UTF-8; returns the width drawn. A '&' marks the next letter.
    int Text(const TBakedFont& f, int x, int y, const std::string& utf8, uint32_t colour, bool accelerators = false);
    void Stretch(const uint32_t* src, int sw, int sh, int x, int y, int w, int h);
};

// 0x00BBGGRR of the settings to 0xFFRRGGBB.
uint32_t FromColorRef(int32_t c);
int TextWidth(const TBakedFont& f, const std::string& utf8, bool accelerators = false);
// Lines of text broken at blanks to fit the width (CR LF, LF break too).
std::vector<std::string> WrapText(const TBakedFont& f, const std::string& utf8, int width);

// A setup.bmp: uncompressed 8, 24 or 32 bits, at most 4096 x 4096; false otherwise.
bool ReadBitmap(const std::vector<uint8_t>& bytes, TPicture& out);

} // namespace setup
