// The kit's random map media: mountain templates, progress pictures and the player scripts.
#include "engine/C_TGA.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestFiles.h"

namespace
{
// Root of the built kit sources under the test binary directory; the template test skips when its
// RandomMap folder is missing there.
const std::string Built = std::string(TestBinaryDir()) + "/kit-src/";

TEST(KitRandomMap, TemplatesAreGreyFieldsWithAFlatRim)
{
    if (!std::filesystem::exists(Built + "RandomMap"))
        GTEST_SKIP() << "kit not built";
    for (int k = 1; k <= 12; ++k)
    {
        char name[64];
        // %02d pads the number to two digits: k = 3 names "RandomMap/Templates/Mountains/03.tga"
        // and k = 12 names "12.tga".
        std::snprintf(name, sizeof(name), "RandomMap/Templates/Mountains/%02d.tga", k);
        CTGA picture;
        ASSERT_TRUE(picture.Load((Built + name).c_str(), true)) << name;
        EXPECT_GE(picture.width, 16);
        EXPECT_LE(picture.width, 48);
        EXPECT_GE(picture.height, 16);
        EXPECT_LE(picture.height, 48);
        int peak = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const uint32_t p = picture.GetPixel(x, y);
                // The two lowest channel bytes of every pixel must match, so the picture is grey
                // at least in those channels.
                EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
                peak = std::max(peak, static_cast<int>(p & 0xFF));
                // A pixel is on the rim when it lies in the first or last row or column; every
                // such pixel must read 0 in the low byte.
                const bool rim = x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
                EXPECT_TRUE(!rim || (p & 0xFF) == 0) << name << " " << x << "," << y;
            }
        // The brightest low byte must pass 128, so a template that is flat all over fails.
        EXPECT_GT(peak, 128) << name;
    }
    for (const char* file : {"background", "geometry", "textures", "resources"})
        EXPECT_TRUE(std::filesystem::exists(Built + "RandomMap/Progress/" + file + ".tga")) << file;
}

TEST(KitRandomMap, EveryPlayerScriptExists)
{
    // Checked in the source tree rather than the built kit, so this test has no skip.
    const std::string folder = std::string(TestSourceDir()) + "/data/kit/Maps/Scripts/RandomMap/";
    for (const char* mode : {"standard_", "defendthecrown_"})
        for (const char* file : {"player.ai", "easy.ai", "medium.ai", "hard.ai", "veryhard.ai"})
            EXPECT_TRUE(std::filesystem::exists(folder + mode + file)) << mode << file;
}
} // namespace
