/*
 * Compares a 1024 x 768 picture with a stored expected image by reducing the picture to 64 x 48
 * per-channel averages of 16 x 16 blocks. CompareFrameWithExpected reads the pixels of the last
 * frame and passes them to ComparePixelsWithExpected. That function averages the blocks, and then
 * either writes the small image (when the environment asks for it) or reads the stored one and
 * counts channel values that are off by more than the tolerance. On a mismatch the full-size frame
 * is written to the temporary folder. WriteTga and ReadTga handle only uncompressed 24-bit TGA
 * files.
 */
#include "tests/support/ExpectedImage.h"

#include "tests/support/DrawingDevice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Cols is 1024 / 16 = 64 and Rows is 768 / 16 = 48.
constexpr int FrameW = 1024, FrameH = 768, Cell = 16, Cols = FrameW / Cell, Rows = FrameH / Cell;

// The 18-byte header holds: image type 2 (uncompressed true colour), width and height
// little-endian in bytes 12 to 15, 24 bits per pixel, and descriptor 0x20 (top-left origin), so
// rows stay in the given order. For w = 1024, bytes 12 and 13 are 0x00 and 0x04.
bool WriteTga(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = static_cast<uint8_t>(w);
    file[13] = static_cast<uint8_t>(w >> 8);
    file[14] = static_cast<uint8_t>(h);
    file[15] = static_cast<uint8_t>(h >> 8);
    file[16] = 24;
    file[17] = 0x20;
    // TGA stores B, G, R, so each triple is written in reverse. The i + 2 bound stops at the last
    // whole triple.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (int k = 2; k >= 0; k--)
            file.push_back(rgb[i + k]);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // The stream's state after the write, which is false if opening or writing failed.
    return static_cast<bool>(out);
}

bool ReadTga(const std::string& path, int w, int h, std::vector<uint8_t>& rgb)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file reads as empty and fails the size check. The type, the depth and the exact
    // width and height must all match.
    if (file.size() < 18 || file[2] != 2 || file[16] != 24 || file[12] + 256 * file[13] != w ||
        file[14] + 256 * file[15] != h)
        return false;
    // Byte 0 is the length of the image ID field, which sits between the header and the pixels and
    // is skipped.
    const size_t start = 18 + size_t(file[0]);
    if (file.size() < start + size_t(w) * h * 3)
        return false;
    // When bit 0x20 is clear the rows are stored bottom first and are flipped: with h = 48, output
    // row 0 comes from file row 47.
    const bool topFirst = (file[17] & 0x20) != 0;
    rgb.assign(size_t(w) * h * 3, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++)
                rgb[(size_t(y) * w + x) * 3 + k] = file[start + (size_t(topFirst ? y : h - 1 - y) * w + x) * 3 + 2 - k];
    return true;
}
} // namespace

std::string CompareFrameWithExpected(const std::string& folder, const std::string& name, int tolerance)
{
    std::vector<uint32_t> pixels(size_t(FrameW) * FrameH);
    for (int y = 0; y < FrameH; y++)
        for (int x = 0; x < FrameW; x++)
            pixels[size_t(y) * FrameW + x] = ReadFramePixel(x, y);
    return ComparePixelsWithExpected(folder, name, pixels, tolerance);
}

std::string ComparePixelsWithExpected(const std::string& folder, const std::string& name,
                                      const std::vector<uint32_t>& pixels, int tolerance)
{
    if (pixels.size() != size_t(FrameW) * FrameH)
        return "the picture is not 1024 x 768";
    std::vector<uint8_t> full(size_t(FrameW) * FrameH * 3);
    std::vector<uint8_t> small(size_t(Cols) * Rows * 3);
    std::vector<uint32_t> sums(small.size(), 0);
    for (int y = 0; y < FrameH; y++)
        for (int x = 0; x < FrameW; x++)
        {
            const uint32_t p = pixels[size_t(y) * FrameW + x];
            for (int k = 0; k < 3; k++)
            {
                // The shift is 16 for k = 0 (red), 8 for green and 0 for blue.
                const uint8_t v = static_cast<uint8_t>(p >> (16 - 8 * k));
                full[(size_t(y) * FrameW + x) * 3 + k] = v;
                // Pixel (37, 20) adds to cell (2, 1), at index (1 * 64 + 2) * 3. A sum reaches at
                // most 256 * 255 = 65280.
                sums[(size_t(y / Cell) * Cols + x / Cell) * 3 + k] += v;
            }
        }
    for (size_t i = 0; i < small.size(); i++)
        small[i] = static_cast<uint8_t>((sums[i] + Cell * Cell / 2) / (Cell * Cell));
    const std::string& dir = folder;
    const std::string path = dir + name + ".tga";
    const char* regenerate = std::getenv("VORNK_REGENERATE_EXPECTED");
    // Only the exact value "1" rewrites the file. Nothing is then compared, and the answer is
    // empty when the write succeeds.
    if (regenerate && std::strcmp(regenerate, "1") == 0)
    {
        std::filesystem::create_directories(dir);
        return WriteTga(path, Cols, Rows, small) ? "" : "cannot write " + path;
    }
    std::vector<uint8_t> expected;
    // A missing file, one of the wrong size and one that is not 24-bit all give this same answer.
    if (!ReadTga(path, Cols, Rows, expected))
        return "no expected image " + path + " (VORNK_REGENERATE_EXPECTED=1 writes it)";
    int bad = 0, worst = 0, worstCell = 0;
    for (size_t i = 0; i < small.size(); i++)
    {
        // bad counts channel values, not cells. Because the test is strict, worst keeps the first
        // cell that has the largest difference.
        const int d = std::abs(int(small[i]) - int(expected[i]));
        bad += d > tolerance;
        if (d > worst)
        {
            worst = d;
            // A cell index: cell (x, y) is x = index % 64, y = index / 64.
            worstCell = static_cast<int>(i / 3);
        }
    }
    if (bad == 0)
        return "";
    // The saved frame is full size, not averaged, and it overwrites any earlier failure saved
    // under the same name.
    const std::string actual = (std::filesystem::temp_directory_path() / (name + "_frame.tga")).string();
    WriteTga(actual, FrameW, FrameH, full);
    return std::to_string(bad) + " channel values off by more than " + std::to_string(tolerance) + "; worst " +
           std::to_string(worst) + " at cell (" + std::to_string(worstCell % Cols) + ", " +
           std::to_string(worstCell / Cols) + "); frame saved as " + actual;
}
