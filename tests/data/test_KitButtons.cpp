// The built kit's button pictures: every order, stance, switch, building and technology button of the
// command panel finds its picture through the resource table, the picture fills its slot, is a drawing
// rather than a plain tile with a label, and no two buttons look the same.
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_TGA.h"
#include "ui/C_CtrlGame.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
struct TButtonPicture
{
    int index;
    std::string file;
    int side;
    std::vector<uint32_t> pixels;
};

// Pixels inside the frame whose colour stands out from the start of their row.
int InkPixels(const CTGA& c)
{
    int ink = 0;
    for (int y = 3; y < c.height - 3; ++y)
    {
        const uint32_t ground = c.GetPixel(3, y);
        for (int x = 3; x < c.width - 3; ++x)
        {
            const uint32_t p = c.GetPixel(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((ground >> s) & 0xFF));
            ink += d > 60 ? 1 : 0;
        }
    }
    return ink;
}

int Colours(const CTGA& c)
{
    std::set<uint32_t> colours;
    for (int i = 0; i < c.width * c.height; ++i)
        colours.insert(c.pixels[i] & 0xFFFFFF);
    return static_cast<int>(colours.size());
}
} // namespace

TEST(KitButtonPictures, EveryButtonHasADrawingOfItsOwn)
{
    const std::string med = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(med)) GTEST_SKIP() << "kit not built";
    MountDataFile(med.c_str(), 1);
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    BuildTechnologyTree();

    // The panel's orders and stances (94-111), its minimap and menu switches, then the type table's
    // building and technology rows.
    std::vector<std::pair<int, int>> buttons; // interface image, side
    for (int i = 94; i <= 111; ++i)
        buttons.emplace_back(i, 40);
    for (int i : {7, 8, 10, 11, 12, 13, 14, 15, 16, 17})
        buttons.emplace_back(i, 24);
    for (int row = FirstBuildingRow; row < TechTreeRowCount; ++row)
        buttons.emplace_back(static_cast<int>(TechTreeItems[row].icon), 40);
    delete[] TechTreeItems;
    TechTreeItems = nullptr;
    ASSERT_EQ(buttons.size(), 18u + 10u + 14u + 61u);

    std::vector<TButtonPicture> pictures;
    for (const auto& [index, side] : buttons)
    {
        SCOPED_TRACE(index);
        const char* file = GameInterfaceImageFile(index);
        ASSERT_NE(file, nullptr);
        CTGA c;
        ASSERT_TRUE(c.Load(file, true)) << file;
        EXPECT_EQ(c.width, side) << file;
        EXPECT_EQ(c.height, side) << file;
        // A plain tile with a label holds three to five colours; a drawing's soft edges give it more.
        EXPECT_GE(Colours(c), 8) << file;
        EXPECT_GE(InkPixels(c), (side - 6) * (side - 6) / 10) << file;
        pictures.push_back(
            {index, file, c.width, std::vector<uint32_t>(c.pixels, c.pixels + c.width * c.height)});
    }
    // Buttons of one series differ by their level studs at least: a few dozen pixels.
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
        {
            if (pictures[a].pixels.size() != pictures[b].pixels.size()) continue;
            int differ = 0;
            for (size_t i = 0; i < pictures[a].pixels.size(); ++i)
                differ += (pictures[a].pixels[i] & 0xFFFFFF) != (pictures[b].pixels[i] & 0xFFFFFF) ? 1 : 0;
            EXPECT_GE(differ, 24) << pictures[a].file << " and " << pictures[b].file << " look alike";
        }
    ShutdownFileSystem();
    MountDataFile("", 0);
}

// The hint's cost marks (91-93) are the resource counters' pictures (87-89) made small: every colour
// of a small mark is a colour of its counter's picture.
TEST(KitButtonPictures, CostMarksUseTheCountersColours)
{
    const std::string med = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(med)) GTEST_SKIP() << "kit not built";
    MountDataFile(med.c_str(), 1);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const char* counterFile = GameInterfaceImageFile(87 + k);
        const char* markFile = GameInterfaceImageFile(91 + k);
        ASSERT_TRUE(counterFile && markFile);
        CTGA counter, mark;
        ASSERT_TRUE(counter.Load(counterFile, true)) << counterFile;
        ASSERT_TRUE(mark.Load(markFile, true)) << markFile;
        std::set<uint32_t> colours;
        for (int i = 0; i < counter.width * counter.height; ++i)
            colours.insert(counter.pixels[i] & 0xFFFFFF);
        int drawn = 0;
        for (int i = 0; i < mark.width * mark.height; ++i)
        {
            const uint32_t p = mark.pixels[i] & 0xFFFFFF;
            if (p == 0xFF0000) continue; // the colour key
            ++drawn;
            EXPECT_EQ(colours.count(p), 1u) << markFile << " " << std::hex << p;
        }
        EXPECT_GT(drawn, 16 * 16 / 4) << markFile;
    }
    ShutdownFileSystem();
    MountDataFile("", 0);
}
