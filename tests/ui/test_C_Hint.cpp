// Hint boxes: mark-up layout with a fixed-width font, command texts, the kit's command hint table and
// the box kept on the screen and drawn over a frame.
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "ui/C_Hint.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/DrawingDevice.h"

namespace test_C_Hint
{
// Fonts 0-7: every glyph 10 wide (8 + spacing 2), lines 20 high (font 3: 12 + 2, 16 high).
class HintTest : public ::testing::Test
{
  protected:
    // Each font's advances, spacing and line height are saved first, then overwritten, and
    // TearDown puts them back. Layout is then exact without loading a font. For example, "ab" in
    // font 0 is 2 x (8 + 2) = 20 wide, so the next label starts at x 20.
    void SetUp() override
    {
        for (int f = 0; f < GameFontCount; f++)
        {
            for (int c = 0; c < 256; c++)
                saved[f].advance[c] = GameFonts[f].advance[c];
            saved[f].spacing = GameFonts[f].spacing;
            saved[f].lineHeight = GameFonts[f].lineHeight;
            for (int c = 0; c < 256; c++)
                GameFonts[f].advance[c] = f == 3 ? 12 : 8;
            GameFonts[f].spacing = 2;
            GameFonts[f].lineHeight = f == 3 ? 16 : 20;
        }
    }
    void TearDown() override
    {
        for (int f = 0; f < GameFontCount; f++)
        {
            for (int c = 0; c < 256; c++)
                GameFonts[f].advance[c] = saved[f].advance[c];
            GameFonts[f].spacing = saved[f].spacing;
            GameFonts[f].lineHeight = saved[f].lineHeight;
        }
    }
    // One record per game font, holding the metrics SetUp replaces.
    struct Saved
    {
        int advance[256];
        int spacing, lineHeight;
    } saved[GameFontCount] = {};
};

// A plain copy of one hint label. The equality operator lets EXPECT_EQ compare whole vectors of
// labels.
struct Label
{
    int x, y, font;
    uint32_t colour;
    std::string text;
    bool operator==(const Label& o) const
    {
        return x == o.x && y == o.y && font == o.font && colour == o.colour && text == o.text;
    }
};

// Copies only the first labelCount entries; slots past the count are ignored.
std::vector<Label> Labels(const CHint& h)
{
    std::vector<Label> out;
    for (int i = 0; i < h.labelCount; i++)
        out.push_back({h.labels[i].x, h.labels[i].y, h.labels[i].font, h.labels[i].colour, h.labels[i].text});
    return out;
}

// BuildCommandMarkup writes into a 512-byte buffer, and the result is returned as a std::string.
std::string Markup(const char* key, const char* title, const char* description)
{
    char buffer[512];
    BuildCommandMarkup(key, title, description, buffer, sizeof buffer);
    return buffer;
}

// Found by gtest beside Label: a failure prints the labels.
void PrintTo(const Label& l, std::ostream* os)
{
    *os << "{" << l.x << "," << l.y << " f" << l.font << " " << std::hex << l.colour << std::dec << " '" << l.text
        << "'}";
}
} // namespace test_C_Hint
using namespace test_C_Hint;

TEST_F(HintTest, MarkupSplitsColoursFontsLinesAndWraps)
{
    using L = std::vector<Label>;
    struct Case
    {
        const char* text;
        int width;
        L labels;
    };
    // Worked examples. In "aa bb cc" at width 60, "aa bb" is 5 x 10 = 50 and fits, while adding "
    // cc" would reach 80, so "cc" opens the next line at y 20. A single word wider than the box
    // stays whole on its line. If something already stands before that word, the word moves down
    // to x 0. After \n, the font chosen earlier still holds.
    const Case cases[] = {
        {"ab\\cff0000cd", 650, {{0, 0, 0, 0xFFFFFF, "ab"}, {20, 0, 0, 0xFF0000, "cd"}}},
        {"ab\\f03cd\\nef", 650, {{0, 0, 0, 0xFFFFFF, "ab"}, {20, 0, 3, 0xFFFFFF, "cd"}, {0, 20, 3, 0xFFFFFF, "ef"}}},
        {"a\\\\b", 650, {{0, 0, 0, 0xFFFFFF, "a\\b"}}},
        {"aa bb cc", 60, {{0, 0, 0, 0xFFFFFF, "aa bb"}, {0, 20, 0, 0xFFFFFF, "cc"}}},
        {"abcdefgh", 30, {{0, 0, 0, 0xFFFFFF, "abcdefgh"}}},                              // runs over
        {"x\\c00ff00abcdefgh", 30, {{0, 0, 0, 0xFFFFFF, "x"}, {0, 20, 0, 0x00FF00, "abcdefgh"}}}, // moves down
        // Malformed commands are skipped; nothing is read past the end.
        {"ab\\c12", 650, {{0, 0, 0, 0xFFFFFF, "ab"}}},
        {"\\f9x", 650, {{0, 0, 0, 0xFFFFFF, "x"}}},
        {"\\f08x", 650, {{0, 0, 0, 0xFFFFFF, "x"}}},
        {"\\i999x", 650, {{0, 0, 0, 0xFFFFFF, "x"}}},
        {"\\qx", 650, {{0, 0, 0, 0xFFFFFF, "\\qx"}}},
        {"ab\\", 650, {{0, 0, 0, 0xFFFFFF, "ab\\"}}},
        {"\\CFFFF00a", 650, {{0, 0, 0, 0xFFFF00, "a"}}},
    };
    for (const Case& c : cases)
    {
        CHint h;
        // Arguments are width, height, label capacity and image capacity, as the capacity test and
        // the kit table test bear out.
        h.Init(c.width, 150, 10, 6);
        h.SetMarkupText(0, 0, c.text);
        EXPECT_EQ(Labels(h), c.labels) << c.text;
        // None of these texts leaves an image entry, including the malformed \i command.
        EXPECT_EQ(h.imageCount, 0) << c.text;
    }
}

TEST_F(HintTest, CommandTextsPutTheHotkeyLetterInYellow)
{
    struct Case
    {
        const char* key;
        const char* title;
        const char* description;
        const char* markup;
    };
    // The hotkey is matched in the title without regard to case, as "t" in "Stop" shows. A key
    // that is not found, or that is longer than one letter, is appended in parentheses. "-"
    // highlights nothing. An empty or null title leaves only the grey description in font 4.
    const Case cases[] = {
        {"T", "Stop", "op", "\\f03\\cffffffS\\cffff00t\\cffffffop\\n\\f04\\caaaaaaop"},
        {"A", "Attack", "x", "\\f03\\cffffff\\cffff00A\\cffffffttack\\n\\f04\\caaaaaax"},
        {"A", "Build Advanced", "x", "\\f03\\cffffffBuild \\cffff00A\\cffffffdvanced\\n\\f04\\caaaaaax"},
        {"Escape", "Cancel", "x", "\\f03\\cffffffCancel (\\cffff00Escape\\cffffff)\\n\\f04\\caaaaaax"},
        {"Q", "Zoom", "x", "\\f03\\cffffffZoom (\\cffff00Q\\cffffff)\\n\\f04\\caaaaaax"},
        {"Q", "", "desc", "\\f04\\caaaaaadesc"},
        {"-", "Dark map", "desc", "\\f03\\cffffffDark map\\n\\f04\\caaaaaadesc"},
        {nullptr, nullptr, "desc", "\\f04\\caaaaaadesc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Markup(c.key, c.title, c.description), c.markup) << (c.title ? c.title : "(none)");

    CHint h;
    h.Init(650, 150, 10, 0);
    h.SetCommandText(0, 0, "T", "Stop", "op");
    // Font 3 glyphs are 12 + 2 = 14 wide, so "t" starts at x 14 and "op" at x 28. The description
    // line is 16 lower, font 3's line height. The empty white run before a highlight leaves no
    // label.
    const std::vector<Label> expected = {{0, 0, 3, 0xFFFFFF, "S"},
                                         {14, 0, 3, 0xFFFF00, "t"},
                                         {28, 0, 3, 0xFFFFFF, "op"},
                                         {0, 16, 4, 0xAAAAAA, "op"}};
    EXPECT_EQ(Labels(h), expected);
}

TEST_F(HintTest, FullArraysDropEntries)
{
    CHint h;
    // With room for two labels and one image, "c" and the second image are dropped instead of
    // written past the arrays.
    h.Init(650, 150, 2, 1);
    h.SetMarkupText(0, 0, "a\\nb\\nc");
    ASSERT_EQ(h.labelCount, 2);
    EXPECT_STREQ(h.labels[1].text, "b");
    h.AddCustomImage(0, 0, 1);
    h.AddCustomImage(0, 0, 2);
    EXPECT_EQ(h.imageCount, 1);
    // Init again with zero capacity: a custom label is refused and the count stays 0.
    h.Init(10, 10, 0, 0);
    h.AddCustomLabel(0, 0, 0, "x", 0);
    EXPECT_EQ(h.labelCount, 0);
}

TEST_F(HintTest, BoxStaysOnScreen)
{
    CHint h;
    h.Init(650, 150, 1, 0);
    struct Case
    {
        int x, y, ex, ey;
    };
    // With a 650 x 150 box, y 768 is pulled back to 768 - 150 = 618 and x 900 to 1024 - 650 = 374.
    // The point (373, 617) already keeps the box on screen and is left unchanged.
    for (const Case& c : {Case{206, 768, 206, 618}, Case{900, 0, 374, 0}, Case{0, 0, 0, 0}, Case{373, 617, 373, 617}})
    {
        int x = c.x, y = c.y;
        h.ClampToScreen(&x, &y);
        EXPECT_EQ(x, c.ex) << c.x;
        EXPECT_EQ(y, c.ey) << c.y;
    }
}

TEST_F(HintTest, KitTableFitsWithCostsAndStats)
{
    // The kit's data folder is mounted for this test; the empty mount at the end undoes it.
    MountDataFile((std::string(TestSourceDir()) + "/data/kit/").c_str(), 0);
    TheLocalizer.Clear();
    CStrList files;
    // Every English locale file is loaded so that the hint texts built from the tree can be found.
    ListFiles("Locale\\English\\", &files);
    for (int i = 0; i < files.count; i++)
        ASSERT_TRUE(TheLocalizer.LoadFile((CStr("Locale\\English\\") + *files.items[i]).c_str()));
    // The test allocates the tree rows itself and deletes them at the end.
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    const uint8_t savedHealth = Config.UnitHealthMultiply;
    // The health multiplier is run at both settings. The worker's hit points go from 30 to 90, and
    // the hint must show whichever value the tree holds.
    for (int multiply : {0, 1})
    {
        Config.UnitHealthMultiply = static_cast<uint8_t>(multiply);
        BuildTechnologyTree();
        InitCommandHints();
        for (int k = 0; k < CommandHintCount; k++)
        {
            const CHint& h = CommandHints[k];
            // A strictly lower count leaves at least one free slot, which proves no label was
            // dropped for lack of room.
            EXPECT_LT(h.labelCount, h.labelCapacity) << k << ": room left, nothing dropped";
            EXPECT_LE(h.imageCount, h.imageCapacity) << k;
            EXPECT_GT(h.labelCount, 0) << k;
            EXPECT_EQ(h.width, 650);
            EXPECT_EQ(h.height, 150);
        }
        // Record 41 (worker): stats at (0, 35): hit points, attack, range.
        const CHint& worker = CommandHints[41];
        std::vector<std::string> texts;
        for (int i = 0; i < worker.labelCount; i++)
            texts.push_back(worker.labels[i].text);
        const TTechTreeItem& row = TechTreeItems[0];
        // The stat values sit at x 35, each row 35 pixels below the last: y 37, 72 and 107.
        auto has = [&](int x, int y, const std::string& text) {
            for (int i = 0; i < worker.labelCount; i++)
                if (worker.labels[i].x == x && worker.labels[i].y == y && text == worker.labels[i].text) return true;
            return false;
        };
        EXPECT_TRUE(has(35, 37, std::to_string(row.hitPoints))) << multiply;
        EXPECT_EQ(row.hitPoints, multiply ? 90u : 30u);
        EXPECT_TRUE(has(35, 72, std::to_string(row.attack)));
        EXPECT_TRUE(has(35, 107, std::to_string(row.attackRange)));
    }
    // Record 44 has no stats: no image 76.
    for (int i = 0; i < CommandHints[44].imageCount; i++)
        EXPECT_NE(CommandHints[44].images[i].image, 76);
    // Cost lines: wood, stone, gold at x 400, 480, 560 (+22 for the amounts), icons 91-93.
    for (int k : {8, 19, 20, 57})
    {
        const CHint& h = CommandHints[k];
        // Cost icons start at x 400 and step 80 to the right for each resource shown.
        int expectedX = 400;
        for (int i = 0; i < h.imageCount; i++)
        {
            EXPECT_EQ(h.images[i].x, expectedX) << k;
            EXPECT_EQ(h.images[i].y, 4) << k;
            EXPECT_TRUE(h.images[i].image >= 91 && h.images[i].image <= 93) << k;
            expectedX += 80;
        }
        EXPECT_GT(h.imageCount, 0) << k;
    }
    Config.UnitHealthMultiply = savedHealth;
    FreeCommandHints();
    delete[] TechTreeItems;
    TechTreeItems = nullptr;
    TheLocalizer.Clear();
    MountDataFile("", 0);
}

// Drawn on a real device over white: the background darkens what lies under it, most at the left
// edge (alpha 0xA0), least at the right (0x30), and leaves everything outside the box alone.
TEST(HintFrame, BackgroundIsATranslucentGradient)
{
    // Without a display the test is skipped instead of failing.
    if (!OpenDrawingDevice(1024, 768)) GTEST_SKIP() << "no display can be made";
    CHint h;
    h.Init(400, 100, 0, 0);
    // The frame is cleared to white, and a 400 x 100 box drawn at (100, 200) covers x 100 to 499
    // and y 200 to 299.
    BeginTestFrame(0xFFFFFF);
    h.Render(100, 200);
    EndTestFrame();
    auto grey = [](int x, int y) { return static_cast<int>(ReadFramePixel(x, y) & 0xFF); };
    struct Case
    {
        int x, y, expected;
    };
    // White under black at alpha a: 255 - a.
    for (const Case& c : {Case{101, 250, 255 - 0x9F}, Case{300, 250, 255 - 0x68}, Case{498, 250, 255 - 0x31},
                          Case{99, 250, 255}, Case{300, 199, 255}, Case{300, 301, 255}})
    {
        // Points just inside the left edge, in the middle and just inside the right edge, checked
        // within 4 levels. The last three points lie one pixel outside the box and must stay
        // white.
        EXPECT_NEAR(grey(c.x, c.y), c.expected, 4) << c.x << "," << c.y;
        // All three channels equal the blue one, so the background tints nothing and only darkens.
        EXPECT_EQ(ReadFramePixel(c.x, c.y), static_cast<uint32_t>(grey(c.x, c.y)) * 0x010101u) << "grey";
    }
    // The hint is freed while the device is still open.
    h.Free();
    CloseDrawingDevice();
}
