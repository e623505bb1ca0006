/*
 * Serializes a TTestTheme into the byte layout the theme reader expects and writes it into the
 * Terrain/Themes folder. Every number goes through PutTestU32, and every image is filled with one
 * repeated pixel.
 */
#include "tests/support/MapThemeWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

// Little-endian: 0x11223344 is written as 44 33 22 11.
void PutTestU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int b = 0; b < 4; b++)
        out.push_back(static_cast<unsigned char>(value >> (8 * b)));
}

std::vector<unsigned char> BuildTestTheme(const TTestTheme& theme)
{
    std::vector<unsigned char> out;
    PutTestU32(out, static_cast<uint32_t>(theme.textures.size()));
    PutTestU32(out, theme.defaultTexture);
    PutTestU32(out, theme.imageSize);
    for (const TTestThemeTexture& t : theme.textures)
    {
        // One length byte, so the length is stored modulo 256; the name bytes and a 0 follow.
        out.push_back(static_cast<unsigned char>(t.name.size()));
        out.insert(out.end(), t.name.begin(), t.name.end());
        out.push_back(0);
        // imageSize counts bytes, so the default 262144 bytes is 65536 pixels.
        for (uint32_t i = 0; i < theme.imageSize / 4; i++)
            PutTestU32(out, t.imagePixel);
        for (int i = 0; i < 16; i++)
            PutTestU32(out, t.samplePixel);
        PutTestU32(out, static_cast<uint32_t>(t.masks.size()));
        for (const std::vector<uint8_t>& mask : t.masks)
        {
            // Mask bytes are written as given with no length in front, then a 64 x 64 transition
            // image.
            out.insert(out.end(), mask.begin(), mask.end());
            for (int i = 0; i < 64 * 64; i++)
                PutTestU32(out, t.transitionPixel);
        }
    }
    for (const std::vector<uint32_t>* water : {&theme.water1, &theme.water2})
    {
        // The side is the rounded square root of the count: 16 entries give 4.
        const uint32_t side = static_cast<uint32_t>(std::lround(std::sqrt(static_cast<double>(water->size()))));
        PutTestU32(out, side);
        for (uint32_t p : *water)
            PutTestU32(out, p);
    }
    return out;
}

void WriteTestTheme(const std::string& folder, const char* file, const std::vector<unsigned char>& bytes)
{
    std::filesystem::path dir = std::filesystem::path(folder) / "Terrain" / "Themes";
    std::filesystem::create_directories(dir);
    FILE* f = std::fopen((dir / file).string().c_str(), "wb");
    // When the file cannot be opened, nothing is written and nothing reports it.
    if (!f)
        return;
    // Empty bytes leave an empty file.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
