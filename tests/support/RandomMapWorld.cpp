/*
 * Builds and tears down a throwaway data folder for the random map tests. OpenRandomMapWorld
 * writes four generated themes. It can also copy the presets and names from the source tree's kit
 * and draw twelve cone-shaped mountain templates, and it then starts logging. BuildRandomMapRanges
 * fills the global range tables, and CloseRandomMapWorld frees the map and those tables and
 * deletes the folder, so a test opens, builds ranges, then closes.
 */
#include "tests/support/RandomMapWorld.h"

#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "world/C_GameMap.h"
#include "world/C_RangeTable.h"

#include <cmath>
#include <cstdio>
#include <filesystem>


namespace
{
// Gives each texture its own pixel colour, starting at 0xFF204060 and adding 0x00302010 per name:
// four names get 0xFF204060, 0xFF506070, 0xFF808080 and 0xFFB0A090, with no carry from one channel
// into the next.
void WriteTheme(const std::string& folder, const char* file, std::initializer_list<const char*> names)
{
    TTestTheme theme;
    uint32_t colour = 0xFF204060;
    for (const char* name : names)
    {
        TTestThemeTexture texture;
        texture.name = name;
        texture.imagePixel = colour;
        colour += 0x00302010;
        theme.textures.push_back(texture);
    }
    theme.water1 = {0xFF0000FF};
    theme.water2 = {0xFF0000FF};
    WriteTestTheme(folder, file, BuildTestTheme(theme));
}
} // namespace

std::string OpenRandomMapWorld(const char* name, bool presets, bool templates, const char* sourceDir)
{
    const std::string folder = MakeTestDataFolder(name);
    WriteTheme(folder, "continental.theme", {"GRASS", "DIRT", "ROCK", "SNOW"});
    WriteTheme(folder, "winter.theme", {"SNOW", "ROCK", "DIRT", "GRASS"});
    WriteTheme(folder, "swamp.theme", {"MUD", "GRASS", "DIRT", "ROCK"});
    WriteTheme(folder, "cave.theme", {"ROCK", "DIRT", "MUD", "SNOW"});
    namespace fs = std::filesystem;
    if (presets)
    {
        // The presets and names come from the source tree's kit, and copy_file throws when one of
        // them is absent.
        const fs::path kit = fs::path(sourceDir) / "data" / "kit" / "RandomMap";
        fs::create_directories(fs::path(folder) / "RandomMap");
        for (const char* file : {"continental.preset", "winter.preset", "swamp.preset", "default.names"})
            fs::copy_file(kit / file, fs::path(folder) / "RandomMap" / file, fs::copy_options::overwrite_existing);
    }
    if (templates)
    {
        fs::create_directories(fs::path(folder) / "RandomMap" / "Templates" / "Mountains");
        for (int k = 1; k <= 12; ++k)
        {
            // Sides grow from 16 to 48 in integer steps: k = 2 gives 16 + 32 / 11 = 18, and k = 12
            // gives 16 + 352 / 11 = 48.
            const int side = 16 + (k - 1) * 32 / 11;
            CTGA cone;
            cone.Create(side, side);
            const float r = static_cast<float>(side) / 2.0f;
            for (int x = 0; x < side; ++x)
                for (int y = 0; y < side; ++y)
                {
                    const float d = std::hypot(static_cast<float>(x) + 0.5f - r, static_cast<float>(y) + 0.5f - r);
                    // A grey height falls linearly from the centre and is zero on the outer pixel
                    // ring. For side 16 (r = 8), a centre pixel at d ≈ 0.71 gets 232 and any pixel
                    // at d ≥ 7 gets 0; v * 0x010101 copies the value into all three channels.
                    const int v = d >= r - 1.0f ? 0 : static_cast<int>(255.0f * (1.0f - d / r));
                    cone.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(v * 0x010101));
                }
            char file[32];
            std::snprintf(file, sizeof(file), "%02d.tga", k);
            cone.Save((fs::path(folder) / "RandomMap" / "Templates" / "Mountains" / file).string().c_str());
        }
    }
    Config.Logging = 1;
    TheLog.Create((folder + "test.log").c_str());
    return folder;
}

bool BuildRandomMapRanges(const char* binaryDir)
{
    // The discs are built once and kept across calls; CloseRandomMapWorld deletes and nulls the
    // array, so the next world builds them again.
    if (!RangeDiscs)
    {
        RangeDiscs = new CRangeTable[RangeDiscCount];
        for (int k = 0; k < RangeDiscCount; ++k)
            RangeDiscs[k].Build(0, k + 1, false, nullptr);
    }
    // A count of zero means the table is not built yet. When the kit file is absent it stays zero
    // and the call returns false.
    if (FullMapRange.count == 0)
    {
        const std::string file = std::string(binaryDir) + "/kit-src/InGame/Ranges/fullmap.rng";
        if (std::filesystem::exists(file))
            FullMapRange.Build(0, 128, false, file.c_str());
    }
    return FullMapRange.count > 0;
}

void CloseRandomMapWorld(const std::string& folder)
{
    TheMap.Free();
    TheMap.theme = -1;
    delete[] RangeDiscs;
    // Nulled so that BuildRandomMapRanges rebuilds the discs for the next world.
    RangeDiscs = nullptr;
    FullMapRange.Free();
    Config.Logging = 0;
    std::filesystem::remove_all(folder);
}
