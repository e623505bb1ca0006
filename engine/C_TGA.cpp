/*
 * Holds an image as 32-bit 0xAARRGGBB values stored row by row. The pixels live either in the
 * image's own calloc'd buffer or in a caller's buffer such as the global scratch array, and
 * ownsPixels decides whether Free releases them. Load decodes 8-bit paletted, 24-bit and 32-bit
 * pixel data that follows an 18-byte header, either into owned memory or into the scratch array.
 * Save writes 32-bit files back. Lines go through StepLine, squares and rectangles through DrawDot
 * and FillRect, and Blit and Crop copy pixels between images.
 */
#include "engine/C_TGA.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Every image loaded with own false shares this array, and each such load clears and overwrites
// the previous one's pixels.
uint32_t TgaPixelScratch[TgaScratchPixels];

namespace
{
const char* const SourceName = "engine/C_TGA.cpp";
constexpr int RowChunkBytes = 64 * 1024;

void ReportUnsupported()
{
    LogAssert("#DEBUG: Unsupported TGA format", 55, SourceName);
}

// Truncation toward zero without undefined behaviour far outside the int range.
int Truncate(float v)
{
    // v == v is false only for NaN.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so the cast that follows stays in range.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return static_cast<int>(v);
}

// Reads until the count is reached or the file ends; returns the bytes read.
// The file's next count bytes (fewer at its end): copied from a mapped data file's member in
// place, read otherwise.
int ReadFully(CFile& file, void* buffer, int count)
{
    unsigned char* p = static_cast<unsigned char*>(buffer);
    // For a mapped member the bytes are copied straight from memory, and the file position is
    // moved past them.
    if (const unsigned char* bytes = file.MemberBytes())
    {
        const int at = file.Tell(), size = file.GetSize();
        const int n = std::max(0, std::min(count, size - at));
        if (n > 0)
        {
            std::memcpy(p, bytes + at, static_cast<size_t>(n));
            file.Seek(at + n);
        }
        return n;
    }
    int got = 0;
    while (got < count)
    {
        int n = file.Read(p + got, count - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

inline uint32_t Rgb(const unsigned char* bgr)
{
    // Turns a blue, green, red byte triple into 0x00RRGGBB, with alpha 0.
    return static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
}
} // namespace

bool CTGA::Create(int w, int h)
{
    Free();
    // Empty sizes and images over 2^28 pixels are refused, and the image is left freed and empty.
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (int64_t(1) << 28)) return false;
    pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4));
    if (!pixels) return false;
    width = w;
    height = h;
    ownsPixels = 1;
    return true;
}

void CTGA::Attach(int w, int h, uint32_t* memory)
{
    Free();
    if (!memory || w <= 0 || h <= 0) return;
    pixels = memory;
    width = w;
    height = h;
    // The caller keeps ownership of memory and Free only detaches it. The clear writes w * h
    // pixels, so the buffer must hold that many.
    ownsPixels = 0;
    std::memset(pixels, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

void CTGA::Free()
{
    if (ownsPixels) std::free(pixels);
    pixels = nullptr;
    ownsPixels = 0;
    width = 0;
    height = 0;
}

// Always returns a new heap image that the caller must delete; if Create refuses the size, that
// image comes back empty.
CTGA* CTGA::Crop(int x, int y, int w, int h, uint32_t fill) const
{
    CTGA* out = new CTGA;
    if (!out->Create(w, h)) return out;
    // A fill of 0xFFFFFFFF means edge repeat: outside points take the nearest edge pixel. On a
    // 10-wide image, sx = -3 reads column 0 and sx = 12 reads column 9. Any other fill value is
    // written as is.
    const bool repeat = fill == 0xFFFFFFFFu;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
        {
            int64_t sx = static_cast<int64_t>(x) + c, sy = static_cast<int64_t>(y) + r;
            uint32_t color;
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                color = pixels[sy * width + sx];
            else if (!repeat)
                color = fill;
            else if (width <= 0 || height <= 0)
                color = 0;
            else
            {
                int64_t cx = std::clamp<int64_t>(sx, 0, width - 1),
                        cy = std::clamp<int64_t>(sy, 0, height - 1);
                color = pixels[cy * width + cx];
            }
            out->pixels[r * w + c] = color;
        }
    return out;
}

// Steps along the longer axis from the endpoint with the smaller coordinate; the other axis
// starts at that endpoint + 0.5 and grows by the single-precision slope, truncated per pixel.
template <class Plot> void CTGA::StepLine(int x1, int y1, int x2, int y2, Plot plot)
{
    // The differences are taken in 64 bits so endpoints far apart cannot overflow.
    int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    // Equal lengths go to the vertical branch, where a single point (dx = dy = 0) is plotted once
    // with slope 0.
    if (std::llabs(dx) > std::llabs(dy))
    {
        if (x1 > x2)
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float slope = dx != 0 ? static_cast<float>(dy) / static_cast<float>(dx) : 0.0f;
        float fy = static_cast<float>(y1) + 0.5f;
        // The 64-bit counter lets x2 equal INT_MAX without the loop wrapping.
        for (int64_t x = x1; x <= x2; ++x)
        {
            // Example (0,0) to (4,2): slope 0.5, fy runs 0.5, 1.0, 1.5, 2.0, 2.5, plotting y 0, 1,
            // 1, 2, 2.
            plot(static_cast<int>(x), Truncate(fy));
            fy += slope;
        }
    }
    else
    {
        if (y1 > y2)
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float slope = dy != 0 ? static_cast<float>(dx) / static_cast<float>(dy) : 0.0f;
        float fx = static_cast<float>(x1) + 0.5f;
        for (int64_t y = y1; y <= y2; ++y)
        {
            plot(Truncate(fx), static_cast<int>(y));
            fx += slope;
        }
    }
}

void CTGA::DrawLine(int x1, int y1, int x2, int y2, uint32_t color)
{
    StepLine(x1, y1, x2, y2, [&](int x, int y) { SetPixel(x, y, color); });
}

void CTGA::DrawThickLine(int x1, int y1, int x2, int y2, int size, uint32_t color)
{
    // Sizes below 2 draw a one-pixel line.
    if (size < 2)
    {
        DrawLine(x1, y1, x2, y2, color);
        return;
    }
    // Each stepped point stamps a size-by-size square, so neighbouring squares overlap along the
    // line.
    StepLine(x1, y1, x2, y2, [&](int x, int y) { DrawDot(x, y, size, color); });
}

void CTGA::FillRect(int x1, int y1, int x2, int y2, uint32_t color)
{
    // Corners are inclusive. A rectangle wholly off the image returns early, and any other is
    // clipped to the image. Swapped corners make the loops draw nothing.
    if (x1 >= width || y1 >= height || x2 < 0 || y2 < 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            pixels[y * width + x] = color;
}

void CTGA::DrawDot(int x, int y, int size, uint32_t color)
{
    // The square spans size pixels, with size / 2 of them left of and above the point: size 3 at
    // (5,5) covers 4..6, and size 4 covers 3..6.
    int64_t left = static_cast<int64_t>(x) - size / 2, top = static_cast<int64_t>(y) - size / 2;
    int64_t right = left + size - 1, bottom = top + size - 1;
    // Bounds are clamped to the int range before FillRect clips them to the image.
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    FillRect(clampInt(left), clampInt(top), clampInt(right), clampInt(bottom), color);
}

void CTGA::Blit(int x, int y, const CTGA& source, bool blend)
{
    if (!pixels || !source.pixels) return;
    // A negative x or y skips that many source columns or rows, and w and h stop at the
    // destination's right and bottom edges.
    int64_t sx0 = x < 0 ? -static_cast<int64_t>(x) : 0, sy0 = y < 0 ? -static_cast<int64_t>(y) : 0;
    int64_t w = std::min<int64_t>(source.width, static_cast<int64_t>(width) - x);
    int64_t h = std::min<int64_t>(source.height, static_cast<int64_t>(height) - y);
    for (int64_t sy = sy0; sy < h; ++sy)
        for (int64_t sx = sx0; sx < w; ++sx)
        {
            uint32_t s = source.pixels[sy * source.width + sx];
            uint32_t& d = pixels[(y + sy) * width + (x + sx)];
            if (!blend)
            {
                d = s;
                continue;
            }
            // Alpha is the source's top byte: 0 leaves the destination as it is, and 255 copies
            // the source pixel whole, alpha included.
            uint32_t a = s >> 24;
            if (a == 0) continue;
            if (a == 255)
            {
                d = s;
                continue;
            }
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
            {
                uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
                // Example a = 128, dc = 0, sc = 255: (0 + 32640) >> 8 = 127. Only the three color
                // bytes are mixed, so a blended pixel's alpha byte ends up 0.
                uint32_t v = (dc * (255 - a) + sc * a) >> 8;
                out |= std::min<uint32_t>(v, 255) << shift;
            }
            d = out;
        }
}

bool CTGA::Load(const char* path, bool own)
{
    Free();
    CFile file;
    unsigned char header[18] = {};
    int headerBytes = 0;
    // A missing file is logged and then takes the short-header path with zero bytes read.
    if (!file.Open(path))
        TheLog.Write(CStr("File not found:") + (path ? path : ""));
    else
        headerBytes = ReadFully(file, header, 18);
    if (headerBytes < 18)
    {
        if (headerBytes > 0) TheLog.Write(CStr("Damaged file: ") + path);
        ReportUnsupported();
        return false;
    }
    // The header fields are little-endian: palette length at bytes 5-6, width at 12-13, height at
    // 14-15 and bits per pixel at byte 16.
    const int paletteCount = header[5] | header[6] << 8;
    const int w = header[12] | header[13] << 8;
    const int h = header[14] | header[15] << 8;
    const int depth = header[16];

    // Limits: the row buffer, the palette and the scratch buffer.
    bool fits = w <= MaxSide && h <= MaxSide && (depth != 8 || paletteCount <= MaxPaletteEntries) &&
                (own || static_cast<int64_t>(w) * h <= TgaScratchPixels);
    if (!fits)
    {
        TheLog.Write(CStr("TGA image too large: ") + path);
        ReportUnsupported();
        return false;
    }
    // A zero width or height allocates nothing; height then stays 0, so the row loop reads
    // nothing.
    if (w > 0 && h > 0)
    {
        if (own)
            Create(w, h);
        else
            Attach(w, h, TgaPixelScratch);
    }

    if (depth != 8 && depth != 24 && depth != 32)
    {
        ReportUnsupported();
        return false;
    }
    bool complete = true;
    unsigned char palette[MaxPaletteEntries * 3] = {};
    // Only the 8-bit path reads a palette, at three bytes per entry in blue, green, red order.
    if (depth == 8)
        complete = ReadFully(file, palette, paletteCount * 3) == paletteCount * 3;
    // Rows are read a chunk at a time: one read for many rows.
    const int rowBytes = w * (depth / 8);
    // Each chunk holds at least one row. For example, a 1024-pixel 24-bit row is 3072 bytes,
    // giving 21 rows per 65536-byte chunk.
    const int chunkRows = rowBytes > 0 ? std::max(1, RowChunkBytes / rowBytes) : 1;
    // Filled by each read before its rows are used.
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[static_cast<size_t>(chunkRows) * static_cast<size_t>(rowBytes)]);
    // A short read stops both loops. Rows are stored in the order they appear in the file.
    for (int first = 0; first < height && complete; first += chunkRows)
    {
        const int rows = std::min(chunkRows, height - first);
        complete = ReadFully(file, chunk.get(), rows * rowBytes) == rows * rowBytes;
        for (int r = 0; r < rows && complete; ++r)
        {
            const unsigned char* row = chunk.get() + static_cast<size_t>(r) * static_cast<size_t>(rowBytes);
            uint32_t* out = pixels + static_cast<size_t>(first + r) * static_cast<size_t>(w);
            // 8-bit pixels index the palette, 24-bit pixels are blue, green, red, and 32-bit
            // pixels add a fourth byte as alpha. 8-bit and 24-bit results carry alpha 0.
            if (depth == 8)
                for (int c = 0; c < w; ++c)
                    out[c] = Rgb(palette + row[c] * 3);
            else if (depth == 24)
                for (int c = 0; c < w; ++c)
                    out[c] = Rgb(row + c * 3);
            else
                for (int c = 0; c < w; ++c)
                    out[c] = static_cast<uint32_t>(row[c * 4 + 3]) << 24 | Rgb(row + c * 4);
        }
    }
    if (!complete)
    {
        TheLog.Write(CStr("Damaged file: ") + path);
        ReportUnsupported();
        // Partly decoded pixels are dropped; for the scratch array this only detaches it.
        Free();
        return false;
    }
    return true;
}

bool CTGA::Save(const char* path) const
{
    // The header holds each side in 16 bits.
    if (width > 65535 || height > 65535) return false;
    static const unsigned char fixed[12] = {0, 0, 2, 0, 0, 0, 1, 32, 0, 0, 0, 0};
    std::vector<unsigned char> out(18 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::memcpy(out.data(), fixed, 12);
    out[12] = static_cast<unsigned char>(width & 0xFF);
    out[13] = static_cast<unsigned char>(width >> 8);
    out[14] = static_cast<unsigned char>(height & 0xFF);
    out[15] = static_cast<unsigned char>(height >> 8);
    // Byte 16 records 32 bits per pixel, matching the four bytes written for each pixel below.
    out[16] = 0x20;
    out[17] = 0x20;
    unsigned char* p = out.data() + 18;
    for (int i = 0; i < width * height; ++i, p += 4)
    {
        uint32_t v = pixels[i];
        // Bytes go out as blue, green, red, alpha, the order that Load's 32-bit path reads back.
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
    }
    return WriteWholeFile(path, out.data(), out.size());
}
