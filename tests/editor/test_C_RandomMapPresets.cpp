// Random map presets: the file syntax and its errors, player names, texture choice, template stamps
// and the kit's own presets.
#include "editor/C_RandomMapGenerator.h"
#include "editor/C_RandomMapPresets.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "world/C_GameMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// Each test gets a fresh world folder from OpenRandomMapWorld and the range tables built by
// BuildRandomMapRanges before it runs; TearDown closes that folder again.
class PresetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = OpenRandomMapWorld("presets", true, false);
        BuildRandomMapRanges();
    }
    void TearDown() override { CloseRandomMapWorld(folder); }
    // Returns the whole test.log of the folder. Tests read it before an action and compare only
    // the suffix added after it, so lines logged by earlier steps never matter.
    std::string Log() const { return ReadText(folder + "test.log"); }
    // Files go into the RandomMap subfolder, which the loaders are then given as the backslash
    // path "RandomMap\\name".
    void Write(const std::string& name, const std::string& text) const { WriteText(folder + "RandomMap/" + name, text); }
    std::string folder;
};

// One valid group holding one named texture. Each bad preset below starts with it, so one preset
// has been read before the error, and the error lines start at 9 because this text holds eight
// line breaks.
const char* const GoodGroup = "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME : \"GRASS\"\n  COAST : 0-5\n }\n}\n";

TEST_F(PresetTest, ErrorsNameTheMessageFileAndLine)
{
    // The file name picks the loader: "t.preset" goes to TThemePreset, anything else to
    // TNamePresets. The message and the 1-based line are what the log must show.
    struct Case
    {
        const char* file;
        std::string text;
        const char* message;
        int line;
    } cases[] = {
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME : \"DIRT\"\n  COAST : 0 -5\n }\n}\n",
         "\"-\" Expected", 14},
        {"t.preset",
         std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME : \"DIRT\"\n  TREE { NONE TREECAST_PINE "
                                  "TREECAST_OAK\n TREECAST_DEAD TREECAST_PALM TREECAST_SWAMP }\n }\n}\n",
         "Too many tree variations defined", 15},
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME : }\n", "String identifier expected", 13},
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n TEXTURE\n", "\"{\" Expected", 10},
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  COAST : 1 - 2\n }\n}\n",
         "The texture preset has no name", 14},
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME : \"A\"\n  TREE : TREECAST_ELM\n",
         "Unknown tree cast :\"TREECAST_ELM\"", 14},
        {"t.preset", std::string(GoodGroup) + "GENERAL\n{\n WEATHER : HAIL\n}\n", "Unknown weather type: \"HAIL\"", 11},
        {"t.preset", std::string(GoodGroup) + "GROUP\n", "Invalid command :\"GROUP\"", 9},
        {"t.preset", std::string(GoodGroup) + "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME \"A\"\n", "\":\" or \"{\" Expected", 13},
        {"t.names", "NAMES { \"Aldric\" }\nPREFIX\n{\n \"Lord\", SUFFIX\n}\n", "Unknown prefix type: \"SUFFIX\"", 4},
        {"t.names", "NAMES { \"Aldric\" }\nTITLES { }\n", "Unknown name-preset command :\"TITLES\"", 2},
        {"t.names", "NAMES { \"Aldric\" , }\n", "String identifier expected", 1},
        {"missing.names", "", "File not found", 1},
    };
    for (const Case& c : cases)
    {
        if (std::string(c.file) != "missing.names")
            Write(c.file, c.text);
        const std::string before = Log();
        // The path appears verbatim, backslash included, inside the quoted part of the logged
        // message.
        const std::string path = std::string("RandomMap\\") + c.file;
        bool ok;
        int kept;
        if (std::string(c.file) == "t.preset")
        {
            TThemePreset theme;
            ok = theme.Load(path.c_str());
            kept = theme.presets.Count();
            // A failing load keeps what it parsed before the error, here the single preset from
            // GoodGroup.
            EXPECT_EQ(kept, 1) << c.message; // what was read stays
        }
        else
        {
            TNamePresets names;
            ok = names.Load(path.c_str());
            kept = names.names.count;
        }
        EXPECT_FALSE(ok) << c.message;
        // The log must gain exactly the banner line and "message in "path" line N", both ending in
        // CRLF, and nothing more.
        const std::string expected = std::string("!!! Random map preset file compile error !!!\r\n") + c.message +
                                     " in \"" + path + "\" line " + std::to_string(c.line) + "\r\n";
        EXPECT_EQ(Log().substr(before.size()), expected);
    }
}

// A NAME list gives one preset per listed name, all with the same body, so GRASS, DIRT and Rock
// share coast, pitch, trees and the neighbour slice 0..1. SNOW's own NEIGHBOUR list adds one more
// name at slot 2, which makes three neighbour names in all.
TEST_F(PresetTest, RangesNameListsAndSharedNeighbours)
{
    Write("t.preset", "GENERAL { NAME : \"Test\" WEATHER : SNOW }\n"
                      "RANDOMGROUP\n{\n TEXTURE\n {\n  NAME { \"GRASS\" DIRT \"Rock\" }\n  COAST : 0-5\n"
                      "  PITCH : 10 - 20\n  WEATHER : NONE\n  TREE { TREECAST_OAK TREECAST_PINE }\n  TREEAMOUNT : 40\n"
                      "  NEIGHBOUR { \"GRASS\" \"SNOW\" }\n }\n TEXTURE { NAME : \"SNOW\" COAST : 2 - 12 TREE : NONE"
                      " NEIGHBOUR { \"ROCK\" } }\n}\nRANDOMGROUP { }\n");
    TThemePreset theme;
    ASSERT_TRUE(theme.Load("RandomMap\\t.preset")) << Log();
    EXPECT_STREQ(theme.generalName.c_str(), "Test");
    // "WEATHER : SNOW" in GENERAL reads as weather kind 2.
    EXPECT_EQ(theme.weatherKind, 2);
    ASSERT_EQ(theme.presets.Count(), 4);
    const char* names[4] = {"GRASS", "DIRT", "Rock", "SNOW"};
    // Only the first three presets share the body checked below, so SNOW is checked on its own
    // after the loop.
    for (int i = 0; i < 3; ++i)
    {
        const TTexturePreset& p = theme.presets[i];
        EXPECT_STREQ(p.name.c_str(), names[i]);
        EXPECT_EQ(p.coast[0], 0);
        EXPECT_EQ(p.coast[1], 5);
        EXPECT_EQ(p.pitch[0], 10);
        EXPECT_EQ(p.pitch[1], 20);
        // "WEATHER : NONE" leaves the lower bound at -1, which marks the range as unset.
        EXPECT_EQ(p.weather[0], -1);
        EXPECT_EQ(p.treeCastCount, 2);
        EXPECT_EQ(p.treeCasts[1], TREECAST_PINE);
        EXPECT_EQ(p.treeAmount, 40);
        EXPECT_EQ(p.neighbourFirst, 0);
        EXPECT_EQ(p.neighbourLast, 1);
    }
    EXPECT_STREQ(theme.presets[3].name.c_str(), "SNOW");
    EXPECT_EQ(theme.presets[3].neighbourFirst, 2);
    EXPECT_EQ(theme.neighbourNames.count, 3);
    // This takes SNOW's upper coast bound 12, which is larger than GRASS's 5.
    EXPECT_EQ(theme.largestCoast, 12);
    ASSERT_EQ(theme.groups.Count(), 2);
    EXPECT_EQ(theme.groups[0].first, 0);
    EXPECT_EQ(theme.groups[0].last, 3);
    // The empty group has first 4 and last 3 (one below first), so a loop from first to last
    // visits no preset.
    EXPECT_EQ(theme.groups[1].first, 4); // empty
    EXPECT_EQ(theme.groups[1].last, 3);
    // Without any group the file is of no use.
    Write("t.preset", "GENERAL { NAME : \"Test\" }\n");
    // The same theme object is reused here; a file with only GENERAL and no RANDOMGROUP must fail
    // to load.
    EXPECT_FALSE(theme.Load("RandomMap\\t.preset"));
}

// The last character of the prefix chooses the tail: "#" appends a count, "*" appends a postfix,
// anything else appends nothing. The marker itself never appears in the name, and missing lists
// drop their part. With no names the result is "Unknown" and a debug line is logged.
TEST_F(PresetTest, PlayerNamesFollowThePrefixMarker)
{
    struct Case
    {
        const char* prefix;
        const char* postfix;
        const char* count;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Sir", nullptr, nullptr, "Aldric", "Sir Aldric"},
        {"Baron#", "the Bold", "III", "Aldric", "Baron Aldric III"},
        {"Lord*", "the Bold", "III", "Aldric", "Lord Aldric the Bold"},
        {nullptr, "the Bold", "III", "Aldric", "Aldric"},
        {"Baron#", nullptr, nullptr, "Aldric", "Baron Aldric"}, // COUNT without counts
        {"Lord*", nullptr, "II", "Aldric", "Lord Aldric"},
        {"Lord*", "the Bold", nullptr, nullptr, "Unknown"},
    };
    for (const Case& c : cases)
    {
        TNamePresets names;
        if (c.prefix) names.prefixes.Add(c.prefix);
        if (c.postfix) names.postfixes.Add(c.postfix);
        if (c.count) names.counts.Add(c.count);
        if (c.name) names.names.Add(c.name);
        const std::string before = Log();
        EXPECT_STREQ(names.MakePlayerName().c_str(), c.expected);
        // The debug line must appear exactly in the case without a name list.
        EXPECT_EQ(Log().substr(before.size()).find("#DEBUG: Couldn't find name for player") != std::string::npos,
                  c.name == nullptr);
    }
    // One draw per list, in the order prefixes, postfixes, names, counts.
    TNamePresets names;
    for (const char* p : {"A#", "B#", "C#"}) names.prefixes.Add(p);
    for (const char* p : {"p0", "p1"}) names.postfixes.Add(p);
    for (const char* p : {"n0", "n1", "n2", "n3", "n4"}) names.names.Add(p);
    for (const char* p : {"c0", "c1", "c2", "c3"}) names.counts.Add(p);
    SeedRandom(99);
    const int p = RandomInt(3);
    RandomInt(2);
    const int n = RandomInt(5);
    const int c = RandomInt(4);
    SeedRandom(99);
    // For example, picks p = 1, n = 3 and c = 0 give "B n3 c0", with the "#" stripped from "B#".
    const std::string expected = std::string(1, "ABC"[p]) + " n" + std::to_string(n) + " c" + std::to_string(c);
    EXPECT_EQ(std::string(names.MakePlayerName().c_str()), expected);
}

// A generator with hand-made presets in group 0.
struct TPickFixture
{
    // The generator is 8 x 8, and every corner starts with texture -1, which counts as unset for
    // neighbour scoring.
    TPickFixture()
    {
        gen = std::make_unique<CRandomMapGenerator>();
        gen->params.width = gen->params.height = 8;
        for (int i = 0; i < RandomMapCornerSide * RandomMapCornerSide; ++i)
            gen->corners[i].texture = -1;
    }
    // Appends a preset whose bounds are taken as given, where -1 means no range. Each call
    // rebuilds group 0 to span every preset so far and makes it the base group.
    void Add(int texture, int coastLow, int coastHigh, int pitchLow, int pitchHigh, int weatherLow, int weatherHigh,
             int neighbour = -1)
    {
        TTexturePreset& p = gen->themePreset.presets.AddNew();
        p.textureId = texture;
        p.coast[0] = coastLow;
        p.coast[1] = coastHigh;
        p.pitch[0] = pitchLow;
        p.pitch[1] = pitchHigh;
        p.weather[0] = weatherLow;
        p.weather[1] = weatherHigh;
        if (neighbour >= 0)
        {
            gen->themePreset.neighbourIds.Add(neighbour);
            // The new id is the last entry of neighbourIds, so the preset's neighbour slice is
            // exactly that one id.
            p.neighbourFirst = p.neighbourLast = gen->themePreset.neighbourIds.Count() - 1;
        }
        gen->themePreset.groups.Clear();
        gen->themePreset.groups.Add(TPresetGroup{0, gen->themePreset.presets.Count() - 1});
        gen->baseGroup = 0;
    }
    std::unique_ptr<CRandomMapGenerator> gen;
};

TEST_F(PresetTest, PickTextureOrderScoringAndFallback)
{
    TPickFixture f;
    f.Add(9, -1, -1, -1, -1, -1, -1); // all NONE: never chosen but as preset 0
    f.Add(1, 0, 5, -1, -1, -1, -1);
    f.Add(2, -1, -1, 40, 90, -1, -1);
    f.Add(3, -1, -1, -1, -1, 0, 50, 7);
    f.Add(4, -1, -1, -1, -1, 20, 100, 8);
    struct Case
    {
        int coast, pitch, noise, expected;
    } cases[] = {{3, 60, 30, 1}, {6, 60, 30, 2}, {6, 10, 10, 3}, {6, 10, 80, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(f.gen->PickTexture(4, 4, c.coast, c.pitch, c.noise), c.expected) << c.coast << " " << c.pitch;
    // Noise 30 fits both weather presets: scores count the 3 x 3 corners holding a neighbour or unset.
    for (int i = 3; i <= 5; ++i)
        for (int j = 3; j <= 5; ++j)
            f.gen->Corner(i, j).texture = 8;
    // The centre corner holds 7, so preset 3 (neighbour 7) scores one corner and preset 4
    // (neighbour 8) scores the other eight.
    f.gen->Corner(4, 4).texture = 7;
    EXPECT_EQ(f.gen->PickTexture(4, 4, 6, 10, 30), 4); // 8 beats 1
    // With every corner unset again, both weather presets score all nine corners equally.
    for (int i = 3; i <= 5; ++i)
        for (int j = 3; j <= 5; ++j)
            f.gen->Corner(i, j).texture = -1;
    EXPECT_EQ(f.gen->PickTexture(4, 4, 6, 10, 30), 3); // a tie: the first
    // No corner scores: a random member, drawn from the shared generator.
    for (int i = 3; i <= 5; ++i)
        for (int j = 3; j <= 5; ++j)
            f.gen->Corner(i, j).texture = 5;
    // Texture 5 is neither neighbour id nor unset, so both candidates score zero. Forty draws are
    // expected to return both 3 and 4.
    std::set<int> seen;
    for (int k = 0; k < 40; ++k)
        seen.insert(f.gen->PickTexture(4, 4, 6, 10, 30));
    EXPECT_EQ(seen, (std::set<int>{3, 4}));
    // No fit at all: preset 0 and the log line.
    const std::string before = Log();
    // Noise 200 is past both weather ranges, and coast 6 and pitch 10 fit no other preset, so the
    // result is the texture of preset 0 (9).
    EXPECT_EQ(f.gen->PickTexture(4, 4, 6, 10, 200), 9);
    EXPECT_NE(Log().substr(before.size()).find("#DEBUG: Unable for find suitable texture for map block"),
              std::string::npos);
}

TEST_F(PresetTest, TemplateStampsLandInsideTheMap)
{
    auto gen = std::make_unique<CRandomMapGenerator>();
    TRandomMapParams& p = gen->params;
    p.width = p.height = 8;
    p.heightAmplitude = 128;
    p.mountainScale = 2;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
        {
            // Column 1 is water with shore -3; every other block is land with shore 15, half of
            // the 30 in the divisor below.
            gen->Block(x, y).kind = x == 1 ? 1 : 0;
            gen->Block(x, y).shore = x == 1 ? -3 : 15;
        }
    CTGA picture;
    // A 2 x 2 opaque picture with 60 in each colour channel.
    picture.Create(2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            picture.SetPixel(i, j, 0xFF000000u | 0x3C3C3Cu); // 60
    gen->StampTemplate(picture, 0, 0); // column 1 is water
    gen->StampTemplate(picture, 7, 7); // only (7, 7) is in the map
    // 60 x 128 / 128 x 15 / 30 = 30
    EXPECT_EQ(gen->Corner(0, 0).height, 30);
    EXPECT_EQ(gen->Corner(0, 1).height, 30);
    EXPECT_EQ(gen->Corner(1, 0).height, 0);
    EXPECT_EQ(gen->Corner(7, 7).height, 30);
    // Corners on row and column 8 are outside the map for the second stamp and keep height 0.
    EXPECT_EQ(gen->Corner(8, 8).height, 0);
    EXPECT_EQ(gen->Corner(7, 8).height, 0);
}

TEST_F(PresetTest, KitPresetsResolveAndCoverEveryCorner)
{
    const char* files[3] = {"RandomMap\\continental.preset", "RandomMap\\winter.preset", "RandomMap\\swamp.preset"};
    for (int theme = 0; theme < 3; ++theme)
    {
        // The map is created with the theme index, so texture names are looked up among that
        // theme's terrain textures.
        TheMap.New(8, 8, 0, theme);
        TThemePreset preset;
        ASSERT_TRUE(preset.Load(files[theme])) << Log();
        EXPECT_GE(preset.groups.Count(), 2);
        for (const TTexturePreset& p : preset.presets)
            EXPECT_GE(TheMap.FindTerrainTexture(p.name.c_str()), 0) << files[theme] << ": " << p.name.c_str();
        for (int n = 0; n < preset.neighbourNames.count; ++n)
            EXPECT_GE(TheMap.FindTerrainTexture(preset.neighbourNames.items[n]->c_str()), 0);
        // A range with lower bound -1 is unset and holds no value.
        auto holds = [](const int32_t r[2], int v) { return r[0] != -1 && v >= r[0] && v <= r[1]; };
        for (const TPresetGroup& g : preset.groups)
            for (int coast = 0; coast <= 30; ++coast)
                for (int pitch = 0; pitch <= 90; ++pitch)
                    for (int noise = 0; noise <= 100; ++noise)
                    {
                        bool fits = false;
                        for (int k = g.first; k <= g.last && !fits; ++k)
                        {
                            const TTexturePreset& p = preset.presets[k];
                            // A value point is covered if any one of the preset's three ranges
                            // holds it; every point of coast 0..30, pitch 0..90 and noise 0..100
                            // must be covered in every group.
                            fits = holds(p.coast, coast) || holds(p.pitch, pitch) || holds(p.weather, noise);
                        }
                        ASSERT_TRUE(fits) << files[theme] << " " << coast << " " << pitch << " " << noise;
                    }
    }
    TNamePresets names;
    ASSERT_TRUE(names.Load("RandomMap\\default.names")) << Log();
    EXPECT_GE(names.names.count, 7);
    // The kit's prefixes must include at least one "#" and at least one "*" marker, so both tail
    // kinds are used.
    bool count = false, postfix = false;
    for (int i = 0; i < names.prefixes.count; ++i)
    {
        const std::string p = names.prefixes.items[i]->c_str();
        count = count || p.back() == '#';
        postfix = postfix || p.back() == '*';
    }
    EXPECT_TRUE(count && postfix);
}
} // namespace
