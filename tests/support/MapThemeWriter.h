// Builds small theme files for the map tests, field by field as the game reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTestThemeTexture
{
    std::string name;
    uint32_t imagePixel = 0xFF336699;        // every pixel of the 256 x 256 image
    uint32_t samplePixel = 0x00FF8040;       // every entry of the 4 x 4 sample
    std::vector<std::vector<uint8_t>> masks; // one transition per mask
    uint32_t transitionPixel = 0x80FFFFFF;   // every pixel of each transition
};

struct TTestTheme
{
    std::vector<TTestThemeTexture> textures;
    uint32_t defaultTexture = 0;
    uint32_t imageSize = 256 * 256 * 4;
    std::vector<uint32_t> water1; // side = sqrt(size)
    std::vector<uint32_t> water2;
};

void PutTestU32(std::vector<unsigned char>& out, uint32_t value);
std::vector<unsigned char> BuildTestTheme(const TTestTheme& theme);
// Writes the bytes to folder + "Terrain/Themes/" + file (folders created).
void WriteTestTheme(const std::string& folder, const char* file, const std::vector<unsigned char>& bytes);
