/*
 * Renders the installer's pages into TPicture pixel buffers of 0xAARRGGBB words: filled and framed
 * rectangles, bevelled edges, vertical gradients, baked-font text, nearest-neighbour scaled
 * pictures, and pictures decoded from BMP bytes. Each drawing method clips against w and h, so
 * coordinates may fall partly or wholly outside the picture. Text converts UTF-8 to Windows-1252
 * and picks glyphs by code less 32. TextWidth and WrapText measure with the same accelerator
 * rules, so wrapped lines fit what Text draws. A picture has no pixels until Resize sizes px to
 * w*h; ReadBitmap does this itself.
 */
#include "installer/Setup_Draw.h"
#include "installer/Setup.h"

namespace setup
{

const TBakedPicture* FindPicture(int id)
{
    // The table ends at the first entry with null pixels, so the scan stops there; an unknown id
    // gives null.
    for (const TBakedPicture* p = g_pictures; p->pixels; ++p)
        if (p->id == id)
            return p;
    return nullptr;
}

uint32_t FromColorRef(int32_t c)
{
    uint32_t u = (uint32_t)c;
    // Red and blue swap places and alpha becomes opaque: 0x000080FF (red FF, green 80, blue 00)
    // gives 0xFFFF8000.
    return 0xFF000000u | (u & 0xFF) << 16 | (u & 0xFF00) | (u >> 16 & 0xFF);
}

void TPicture::Resize(int width, int height, uint32_t colour)
{
    w = width;
    h = height;
    // Every pixel is reset to the colour, not only new ones.
    px.assign((size_t)w * h, colour);
}

void TPicture::Fill(int x, int y, int fw, int fh, uint32_t colour)
{
    // Clipping starts at 0 and stops at w or h; a zero or negative width or height draws nothing.
    for (int j = y < 0 ? 0 : y; j < y + fh && j < h; ++j)
        for (int i = x < 0 ? 0 : x; i < x + fw && i < w; ++i)
            px[(size_t)j * w + i] = colour;
}

void TPicture::Frame(int x, int y, int fw, int fh, uint32_t colour)
{
    Fill(x, y, fw, 1, colour);
    Fill(x, y + fh - 1, fw, 1, colour);
    Fill(x, y, 1, fh, colour);
    Fill(x + fw - 1, y, 1, fh, colour);
}

void TPicture::Edge(int x, int y, int fw, int fh, bool sunken)
{
    uint32_t light = 0xFFFFFFFF, dark = 0xFF808080, darker = 0xFF404040;
    // Raised: white top and left, dark grey bottom and right. Sunken: mid grey top and left, white
    // bottom and right.
    uint32_t a = sunken ? dark : light, b = sunken ? light : darker;
    Fill(x, y, fw, 1, a);
    Fill(x, y, 1, fh, a);
    Fill(x, y + fh - 1, fw, 1, b);
    Fill(x + fw - 1, y, 1, fh, b);
}

namespace
{
uint32_t Blend(uint32_t dst, uint32_t src, int a)
{
    // Each channel is weighted by a out of 255: dst 0, src 255, a 128 gives 255*128/255 = 128. The
    // result is always opaque.
    auto ch = [&](int s) { return ((((dst >> s) & 255) * (255 - a) + ((src >> s) & 255) * a) / 255) << s; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

uint32_t Lerp(uint32_t a, uint32_t b, int t, int n)
{
    // The guard keeps a zero step count from dividing by zero.
    if (n <= 0)
        return a;
    auto ch = [&](int s) {
        return (uint32_t)((((a >> s) & 255) * (n - t) + ((b >> s) & 255) * t) / n) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}
} // namespace

void TPicture::GradientV(int x, int y, int fw, int fh, uint32_t top, uint32_t bottom)
{
    // Steps over fh-1 so the last row is exactly bottom; with fh 4, rows get t 0, 1, 2, 3 of 3. A
    // one-row gradient is just top.
    for (int j = 0; j < fh; ++j)
        Fill(x, y + j, fw, 1, Lerp(top, bottom, j, fh > 1 ? fh - 1 : 1));
}

int TPicture::Text(const TBakedFont& f, int x, int y, const std::string& utf8, uint32_t colour, bool acc)
{
    std::string s = Utf8ToCp1252(utf8);
    int pen = x;
    bool underline = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = (unsigned char)s[i];
        // With accelerators, a lone '&' is not drawn and underlines the next character, while "&&"
        // draws one '&'. A '&' at the very end is drawn as is.
        if (acc && c == '&' && i + 1 < s.size())
        {
            if (s[i + 1] != '&')
            {
                underline = true;
                continue;
            }
            ++i;
        }
        // Control codes draw as blanks, since glyphs start at code 32.
        if (c < 32)
            c = ' ';
        const TBakedGlyph& gl = f.glyphs[c - 32];
        for (int j = 0; j < gl.h; ++j)
            for (int k = 0; k < gl.w; ++k)
            {
                int a = f.alpha[gl.offset + j * gl.w + k];
                // The baseline is at y + ascent; the glyph's top is measured up from it and left
                // from the pen.
                int px_ = pen + gl.left + k, py = y + f.ascent - gl.top + j;
                // Zero coverage is skipped, and pixels outside the picture are clipped one by one.
                if (a && px_ >= 0 && py >= 0 && px_ < w && py < h)
                    px[(size_t)py * w + px_] = Blend(px[(size_t)py * w + px_], colour, a);
            }
        if (underline)
        {
            // The underline sits one row below the baseline, as wide as the marked glyph's
            // advance.
            Fill(pen, y + f.ascent + 1, gl.advance, 1, colour);
            underline = false;
        }
        pen += gl.advance;
    }
    return pen - x;
}

void TPicture::Stretch(const uint32_t* src, int sw, int sh, int x, int y, int fw, int fh)
{
    // Without this guard an empty source would still be indexed.
    if (!src || sw <= 0 || sh <= 0)
        return;
    for (int j = 0; j < fh; ++j)
        for (int i = 0; i < fw; ++i)
        {
            int X = x + i, Y = y + j;
            if (X < 0 || Y < 0 || X >= w || Y >= h)
                continue;
            // Nearest neighbour: with sw 100 and fw 200, i = 150 reads source column 75. A zero fw
            // or fh runs no loop, so it never divides.
            uint32_t s = src[(size_t)(j * sh / fh) * sw + i * sw / fw];
            // Source pixels with zero alpha are left out; any other alpha is drawn fully opaque.
            if (s >> 24)
                px[(size_t)Y * w + X] = s | 0xFF000000u;
        }
}

int TextWidth(const TBakedFont& f, const std::string& utf8, bool acc)
{
    std::string s = Utf8ToCp1252(utf8);
    int wdt = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = (unsigned char)s[i];
        // Skips a lone '&' and counts one '&' for "&&", matching Text.
        if (acc && c == '&' && i + 1 < s.size() && s[i + 1] != '&')
            continue;
        if (acc && c == '&')
            ++i;
        wdt += f.glyphs[(c < 32 ? ' ' : c) - 32].advance;
    }
    return wdt;
}

std::vector<std::string> WrapText(const TBakedFont& f, const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::string para;
    // Fills each line greedily with words split at single blanks; doubled blanks yield empty words
    // and so keep their width.
    auto flush = [&](const std::string& p) {
        std::string line;
        size_t i = 0;
        while (i <= p.size())
        {
            size_t sp = p.find(' ', i);
            std::string word = p.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string next = line.empty() ? word : line + " " + word;
            // A word is only moved to a new line when the line already holds something, so a word
            // wider than width stands alone on its line.
            if (!line.empty() && TextWidth(f, next) > width)
            {
                lines.push_back(line);
                line = word;
            }
            else
                line = next;
            if (sp == std::string::npos)
                break;
            i = sp + 1;
        }
        // An empty paragraph still yields one empty line, so blank lines in the text remain.
        lines.push_back(line);
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            // CR LF counts as one break; a lone CR or LF also breaks.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            flush(para);
            para.clear();
        }
        else
            para += text[i];
    }
    // A trailing break adds no extra empty line.
    if (!para.empty())
        flush(para);
    return lines;
}

bool ReadBitmap(const std::vector<uint8_t>& b, TPicture& out)
{
    auto u16 = [&](size_t o) { return (uint32_t)b[o] | (uint32_t)b[o + 1] << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    // 54 bytes cover the 14-byte file header and a 40-byte info header, whose fields are read
    // below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    uint32_t dataOffset = u32(10), headerSize = u32(14);
    int32_t width = (int32_t)u32(18), height = (int32_t)u32(22);
    uint32_t bits = u16(28), compression = u32(30), colours = u32(46);
    // Checked before negating, so a height such as INT32_MIN is never negated.
    if (height < -4096) // refused before it is negated
        return false;
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 4096 || height > 4096 || u16(26) != 1)
        return false;
    if (!(bits == 8 || bits == 24 || bits == 32) || !(compression == 0 || (compression == 3 && bits == 32)))
        return false;
    // Rows are padded to 4 bytes: width 3 at 24 bits takes 9 bytes, rounded to 12.
    size_t stride = ((size_t)width * bits / 8 + 3) & ~(size_t)3;
    // The offset is checked first so the subtraction cannot wrap.
    if (dataOffset > b.size() || stride * height > b.size() - dataOffset)
        return false;
    // The palette follows the file header and the info header, four bytes per entry in blue,
    // green, red order.
    size_t palette = 14 + headerSize;
    if (bits == 8)
    {
        if (colours == 0)
            colours = 256;
        if (colours > 256 || palette + colours * 4 > dataOffset)
            return false;
    }
    out.Resize(width, height);
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom-up unless the height was negative.
        const uint8_t* row = b.data() + dataOffset + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x)
        {
            uint32_t c;
            if (bits == 8)
            {
                // An index past the palette's colour count reads entry 0.
                uint32_t idx = row[x] < colours ? row[x] : 0;
                const uint8_t* p = b.data() + palette + idx * 4;
                c = 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            }
            else
            {
                const uint8_t* p = row + x * (bits / 8);
                // Bytes are blue, green, red; in 32-bit pixels the fourth byte is ignored and
                // output is opaque.
                c = 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            }
            out.px[(size_t)y * width + x] = c;
        }
    }
    return true;
}

} // namespace setup
