// Map files: write-then-read round trips, damaged files, the editor flag and the preview.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_RangeTable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_C_MapFile
{

// Checks map-file saving and loading by building maps in the shared global map, writing them to a
// memory block with WriteMapFile and reading them back with ReadMapFile, or through real files in
// a per-test folder with LoadMapFile. Before each test the fixture writes the theme files a map
// needs and opens a log; TearDown frees the map and clears profiles and translations so tests
// don't see each other's state. Helpers outside the fixture build a seeded map and compute byte
// offsets in a written file, so tests can change exact fields and check that a read refuses the
// whole file or applies the change. Several tests compare log lines, random-generator state or
// whole snapshots to show two load paths agree.
class MapFileTest : public ::testing::Test
{
  protected:
    // Each test gets its own data folder holding four theme files with the same bytes (two
    // textures, both water colours set), so any of theme indices 0 to 3 can be opened; logging
    // goes to test.log and the local player is reset to slot 0.
    void SetUp() override
    {
        folder = MakeTestDataFolder("mapfile");
        TTestTheme theme;
        TTestThemeTexture grass;
        grass.name = "grass";
        TTestThemeTexture dirt;
        dirt.name = "dirt";
        theme.textures = {grass, dirt};
        theme.water1 = {0xFF0000FF};
        theme.water2 = {0xFF0000FF};
        const std::vector<unsigned char> bytes = BuildTestTheme(theme);
        for (const char* name : {"continental.theme", "winter.theme", "swamp.theme", "cave.theme"})
            WriteTestTheme(folder, name, bytes);
        Config.Logging = 1;
        TheLog.Create((folder + "test.log").c_str());
        LocalPlayerIndex = 0;
    }
    // Undoes the global state that SetUp and the tests change: the map is freed and its theme set
    // to -1, profiles and translations are cleared, logging is switched off, and the folder is
    // removed along with its log and any saved maps.
    void TearDown() override
    {
        TheMap.Free();
        TheMap.theme = -1;
        ThePlayerProfiles.Clear();
        TheLocalizer.Clear();
        Config.Logging = 0;
        std::filesystem::remove_all(folder);
    }

    // Returns the whole log text; tests that look for fresh lines recreate the log first so that
    // earlier entries can't match.
    std::string Log() const { return ReadText(folder + "test.log"); }

    // Serialises the global map into a memory block and copies out exactly size bytes, which is
    // the file as it would be saved.
    static std::vector<unsigned char> Write()
    {
        CMemoryBlock stream;
        stream.Create(16384);
        TheMap.WriteMapFile(&stream);
        return std::vector<unsigned char>(stream.data, stream.data + stream.size);
    }

    // The bytes go into a fresh block and the position is set back to 0 after writing, so the read
    // begins at the header; editor selects the editor's reading mode, and reason, when given,
    // receives the explanation for a refusal.
    static bool Read(const std::vector<unsigned char>& bytes, bool editor, const char** reason = nullptr)
    {
        CMemoryBlock stream;
        stream.Create(16384);
        stream.Write(bytes.data(), static_cast<int>(bytes.size()));
        stream.Seek(0);
        return ReadMapFile(TheMap, stream, editor, reason);
    }

    // Saves the bytes as a binary file in the test folder so that LoadMapFile and the other
    // by-name readers can open it.
    void SaveBytes(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string folder;
};

// A map with varied terrain, slots and objects created in scrambled order.
void BuildMap(int w, int h, int theme)
{
    TheMap.New(w, h, 0, theme);
    // Seeded, so every call with the same size and theme builds the same map; tests rely on this
    // to locate objects and to compare two writes byte for byte.
    SeedRandom(1234);
    // There are (w + 1) x (h + 1) corners, hence the inclusive bounds; column x starts at x *
    // MapCornerSize.
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; ++y)
        {
            const int c = x * MapCornerSize + y;
            TheMap.CornerHeight[c] = RandomInt(200) - 60;
            TheMap.CornerTexture[c] = static_cast<uint8_t>(RandomInt(2));
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            TMapBlock& b = TheMap.Block(x, y);
            b.markedBlocked = static_cast<uint8_t>(RandomInt(8) == 0);
            b.decorationObject = RandomInt(5) == 0 ? static_cast<int16_t>(236 + RandomInt(100)) : NoDecorationObject;
            TheMap.WeatherMap[x * MapMaxSize + y] = static_cast<uint8_t>(RandomInt(3));
        }
    TheMap.weatherKind = 2;
    // Slot fields vary with the index so a round trip can tell slots apart: slot 1 gets an empty
    // name, slot 2 a 255-byte name and slot 3 a script; slots 0–1 are Local, 2–4 Computer and 5–7
    // Disabled; teams cycle 1, 2, 3 and gold is 100 times the index. Slot i also has technology i
    // researched, technology 60 - i disabled, and unit i and building 18 - i not allowed.
    for (int i = 0; i < 8; ++i)
    {
        TPlayerDefaults& d = TheMap.playerDefaults[i];
        d.name = i == 1 ? "" : (i == 2 ? std::string(255, 'n').c_str() : d.name.c_str());
        d.scriptName = i == 3 ? "ai.scr" : "";
        d.playerType = i < 2 ? PLAYER_LOCAL : (i < 5 ? PLAYER_COMPUTER : PLAYER_DISABLED);
        d.teamId = static_cast<uint32_t>(1 + i % 3);
        d.initialGold = static_cast<uint32_t>(100 * i);
        d.technologyStates[i] = TECHSTATE_RESEARCHED;
        d.technologyStates[60 - i] = TECHSTATE_DISABLED;
        d.unitEnabled[i] = 0;
        d.buildingEnabled[18 - i] = 0;
        d.startViewX = i;
        d.startViewY = 2 * i;
        d.enableStarving = static_cast<uint8_t>(i & 1);
    }
    // Maps smaller than 4 x 4 get no objects, so the 1 x 1 round-trip case and the 3 x 3 map in
    // ReadingAgainStartsFromAFreshMap hold only terrain and slots.
    if (w < 4 || h < 4)
    {
        TheMap.UpdateShading(0, 0, -1, -1);
        return;
    }
    // Scrambled: far objects first.
    CBuilding* b = Players[2].AddBuilding(6, w - 2, h - 2); // 2 x 2: covers the far corner
    // The building is finished at once, so after a read the round trip can expect buildProgress
    // 100 and the under-construction counts can expect 0.
    b->AddBuildProgress(0.0f, true);
    b->SetArcherCount(3);
    b->scriptId = 77;
    CUnit* u = Players[1].AddUnit(3, w - 2, 0);
    u->customName = "Sir Test";
    u->stance = 1;
    u->scriptId = 9;
    Players[0].AddResource(2, 1, h - 2, 150, 3); // a tree keeps its own amount
    // The 4 x 5 gold mine at the corner where it fits; the others clear of it.
    const bool roomy = w >= 8 && h >= 8;
    // On maps of at least 8 x 8, the decoration at (5, 1) and the unit at (4, 6) stay clear of the
    // gold mine at (0, 0). Smaller maps put them at (2, 1) and (0, 1), have no mine, and put a
    // wall at (0, 0) instead.
    CBuilding* d = Players[0].AddDecoration(15, roomy ? 5 : 2, 1);
    d->scriptId = 5;
    Players[0].AddUnit(1, roomy ? 4 : 0, roomy ? 6 : 1);
    if (roomy)
    {
        CBuilding* g = Players[0].AddResource(4, 0, 0, 9000, 0);
        g->SetResourceAmount(9000);
    }
    // Maps of at least 8 x 8 thus hold five building records (building 6, tree, decoration, mine,
    // building 5), the count RoundTripTable reads back and the records DamagedFilesAreRefusedWhole
    // edits by index.
    if (roomy)
        Players[3].AddBuilding(5, 5, 3)->AddBuildProgress(0.0f, true);
    else // a wall in the free corner
        Players[3].AddBuilding(9, 0, 0)->AddBuildProgress(0.0f, true);
    // Derived data as a read leaves it (trees shade corners).
    TheMap.UpdateShading(0, 0, -1, -1);
}

// Offset of the building count: header, preview, slots, theme, corners, first model, blocks.
size_t BuildingsOffset(const std::vector<unsigned char>& f)
{
    // Little-endian 32-bit read, the counterpart of Put32 below.
    auto u32 = [&](size_t at) { return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
                                       uint32_t(f[at + 3]) << 24; };
    const size_t w = u32(0), h = u32(4);
    // Width and height come first, then a preview of two bytes per block; for 8 x 8 this is 8 +
    // 128 = 136.
    size_t at = 8 + w * h * 2;
    // Each of the eight slots holds two length-prefixed strings (name, then script name), each
    // followed by one more byte, then 29 fixed bytes, three counted lists and 8 more bytes.
    for (int s = 0; s < 8; ++s)
    {
        at += 1 + f[at] + 1;
        at += 1 + f[at] + 1;
        at += 24 + 1 + 4;
        // The technology list is a count and then 8 bytes per pair; the unit and building lists
        // that follow use 5 bytes per pair.
        at += 4 + u32(at) * 8;
        at += 4 + u32(at) * 5;
        at += 4 + u32(at) * 5;
        at += 8;
    }
    // After the slots come a 4-byte theme, nine bytes per corner, the 4-byte first decoration
    // model and seven bytes per block; for 8 x 8 this is 4 + 729 + 4 + 448. The result points at
    // the building count, which is followed by 40-byte building records.
    return at + 4 + (w + 1) * (h + 1) * 9 + 4 + w * h * 7;
}

// Stores v little-endian at position at; the caller must keep at + 3 inside f.
void Put32(std::vector<unsigned char>& f, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace test_C_MapFile
using namespace test_C_MapFile;

TEST_F(MapFileTest, RoundTripTable)
{
    // Sizes range from the smallest map through 64 x 64 to a non-square 256 x 200, each with a
    // different theme.
    struct Case
    {
        int w, h, theme;
    } cases[] = {{1, 1, 0}, {64, 64, 1}, {256, 200, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        BuildMap(c.w, c.h, c.theme);
        const std::vector<unsigned char> first = Write();
        // Read in editor mode, so names stay untranslated and the second write can match the
        // first.
        ASSERT_TRUE(Read(first, true));
        EXPECT_EQ(TheMap.width, c.w);
        EXPECT_EQ(TheMap.height, c.h);
        EXPECT_EQ(TheMap.theme, c.theme);
        const std::vector<unsigned char> second = Write();
        ASSERT_EQ(first.size(), second.size());
        // The preview bytes are left out of the comparison; from the end of the preview on, the
        // second write must equal the first. mismatch returns first.end() when nothing differs, so
        // the distance then equals the size.
        const size_t preview = 8 + size_t(c.w) * c.h * 2;
        const auto diff = std::mismatch(first.begin() + preview, first.end(), second.begin() + preview);
        EXPECT_EQ(diff.first - first.begin(), static_cast<long>(first.size())) << "first difference";

        // Slots: empty and 255-byte names, teams, allies, technology states.
        EXPECT_STREQ(TheMap.playerDefaults[1].name.c_str(), "");
        EXPECT_EQ(TheMap.playerDefaults[2].name.Length(), 255);
        EXPECT_EQ(Players[0].team, 0); // stored team 1
        EXPECT_EQ(Players[3].team, 0); // stored team 1 as well: allies
        EXPECT_EQ(Players[0].ally[3], 1);
        // Slot 1 stores team 2, so it is not allied to slot 0.
        EXPECT_EQ(Players[0].ally[1], 0);
        EXPECT_EQ(Players[0].ally[6], 1); // a Disabled slot
        EXPECT_EQ(LocalPlayerIndex, 1);   // the last Local slot wins
        // These are slot 4's settings from BuildMap: technology 4 researched (progress 100),
        // technology 56 = 60 - 4 disabled, unit 4 and building 14 = 18 - 4 not allowed, and gold
        // 100 * 4 = 400.
        EXPECT_EQ(Players[4].technologies[4].progress, 100.0f);
        EXPECT_EQ(Players[4].technologies[56].enabled, 0);
        EXPECT_EQ(Players[4].technologies[20].enabled, 1);
        EXPECT_EQ(Players[4].unitAllowed[4], 0);
        EXPECT_EQ(Players[4].buildingAllowed[14], 0);
        EXPECT_EQ(Players[4].gold, 400);
        // The 1 x 1 map has no objects to check.
        if (c.w < 4)
            continue;
        // Objects come back in block order.
        size_t at = BuildingsOffset(second);
        ASSERT_EQ(second[at], 5u);
        int last = -1;
        for (int i = 0; i < 5; ++i)
        {
            const size_t rec = at + 4 + size_t(i) * 40;
            const int key = int(second[rec + 4]) * 256 + second[rec + 8];
            EXPECT_GT(key, last);
            last = key;
        }
        // The 2 x 2 building placed at (w - 2, h - 2) also covers (w - 1, h - 1), so this block
        // lookup reaches it through its footprint.
        CBuilding* tower = TheMap.Block(c.w - 1, c.h - 1).building;
        ASSERT_NE(tower, nullptr);
        EXPECT_EQ(tower->buildProgress, 100.0f);
        EXPECT_EQ(tower->GetArcherCount(), 3);
        EXPECT_EQ(static_cast<uint32_t>(tower->scriptId), 77u);
        CUnit* unit = TheMap.Block(c.w - 2, 0).unit;
        ASSERT_NE(unit, nullptr);
        EXPECT_STREQ(unit->customName.c_str(), "Sir Test");
        EXPECT_EQ(static_cast<uint32_t>(unit->stance), 1u);
        EXPECT_EQ(TheMap.Block(0, 0).building->GetResourceAmount(), 9000);
    }
}

TEST_F(MapFileTest, FirstDecorationModelShiftsDecorations)
{
    BuildMap(8, 8, 0);
    // One decoration is set to 240 and one block is cleared, so the shift is checked both on a
    // known value and on the no-decoration marker.
    TheMap.Block(6, 5).decorationObject = 240;
    TheMap.Block(4, 4).decorationObject = NoDecorationObject;
    std::vector<unsigned char> f = Write();
    // The first decoration model is the 4-byte field just before the 64 seven-byte block records.
    const size_t first = BuildingsOffset(f) - 8 * 8 * 7 - 4;
    // With first model 230, the stored 240 reads back as 240 - 230 + 236 = 246, while the
    // no-decoration marker is left unshifted.
    Put32(f, first, 230);
    ASSERT_TRUE(Read(f, true));
    EXPECT_EQ(TheMap.Block(6, 5).decorationObject, 246);
    EXPECT_EQ(TheMap.Block(4, 4).decorationObject, NoDecorationObject);
}

TEST_F(MapFileTest, DamagedFilesAreRefusedWhole)
{
    BuildMap(8, 8, 0);
    const std::vector<unsigned char> good = Write();
    const size_t buildings = BuildingsOffset(good);
    const size_t preview = 8 + 8 * 8 * 2;
    // Corner records start where this works back to from the building count: minus the blocks, the
    // first-model field, and the 9 x 9 corners of 9 bytes each.
    const size_t corners = buildings - 8 * 8 * 7 - 4 - 9 * 9 * 9;
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    // Each case is a copy of the good file with one change, so every refusal comes from that
    // change alone.
    auto with = [&](const char* name, auto change) {
        std::vector<unsigned char> f = good;
        change(f);
        cases.push_back({name, f});
    };
    // Widths 0 and 300 are both refused, while the 256 x 200 round trip shows that 256 is
    // accepted.
    with("width 0", [](auto& f) { Put32(f, 0, 0); });
    with("width 300", [](auto& f) { Put32(f, 0, 300); });
    // Cuts fall inside the header, at the preview's last byte and just past it, around the
    // corners, just before and inside the building records, and near the end, so each section's
    // reads must notice a short file.
    for (size_t cut : {size_t(4), preview - 1, preview + 10, corners - 2, corners + 50, buildings - 3, buildings + 30,
                       good.size() - 70, good.size() - 1})
        with("truncated", [cut](auto& f) { f.resize(cut); });
    with("building count past the end", [&](auto& f) { Put32(f, buildings, 1000000); });
    // The first field of record 1 is its owner; 8 is one past the last of the eight players.
    with("owner 8", [&](auto& f) { Put32(f, buildings + 4 + 40, 8); });
    // Record 4, the 2 x 2 building at (6, 6), moved to x = 8 would cover columns 8 and 9 of an
    // 8-wide map.
    with("footprint past the edge", [&](auto& f) { Put32(f, buildings + 4 + 40 * 4 + 4, 8); });
    // Moving record 4 to (0, 0) makes it overlap the gold mine, which is record 0.
    with("tower on the gold mine", [&](auto& f) {
        Put32(f, buildings + 4 + 40 * 4 + 4, 0);
        Put32(f, buildings + 4 + 40 * 4 + 8, 0);
    });
    // Record 3, building 5 at (5, 3), is moved onto the tree at (1, 6).
    with("building on the tree", [&](auto& f) {
        Put32(f, buildings + 4 + 40 * 3 + 4, 1);
        Put32(f, buildings + 4 + 40 * 3 + 8, 6);
    });
    // Block 0's decoration field is bytes 5 and 6 of its record; 400 lies past the range
    // DecorationRangeAtEveryPosition finds for the written first model.
    with("decoration 400", [&](auto& f) {
        f[corners + 9 * 9 * 9 + 4 + 5] = 400 & 255;
        f[corners + 9 * 9 * 9 + 4 + 6] = 400 >> 8;
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The map is rebuilt before each case, so the nothing-applied check sees the 8 x 8 map
        // with its building at (7, 7) rather than the 64 x 64 map the previous LoadMapFile left.
        BuildMap(8, 8, 0);
        const char* reason = nullptr;
        EXPECT_FALSE(Read(c.bytes, false, &reason));
        EXPECT_NE(reason, nullptr);
        // Nothing applied: the old map stands.
        EXPECT_EQ(TheMap.width, 8);
        EXPECT_NE(TheMap.Block(7, 7).building, nullptr);
        // Through the file: logged, then a new 64 x 64 map.
        SaveBytes("bad.world", c.bytes);
        // LoadMapFile, unlike ReadMapFile, logs the refusal and replaces the map with a new 64 x
        // 64 one.
        LoadMapFile(TheMap, "bad.world", false);
        EXPECT_NE(Log().find("Damaged file: bad.world"), std::string::npos);
        EXPECT_EQ(TheMap.width, 64);
        EXPECT_EQ(TheMap.height, 64);
        // A fresh log, so the next case's check finds its own 'Damaged file' line.
        TheLog.Create((folder + "test.log").c_str());
    }
}

TEST_F(MapFileTest, PairsOutOfRangeAreIgnored)
{
    BuildMap(4, 4, 0);
    std::vector<unsigned char> f = Write();
    // Slot 0: the first technology pair's id becomes 61, the first unit pair's cast 36.
    const size_t slot = 8 + 4 * 4 * 2;
    const size_t techs = slot + 1 + f[slot] + 1 + 1 + f[slot + 1 + f[slot] + 1] + 1 + 24 + 1 + 4;
    Put32(f, techs + 4, 61);
    // techs + 4 + 61 * 8 lies past 61 eight-byte technology pairs, the count this offset expects
    // the writer to use; it lands on the unit pair count, and + 4 reaches the first unit pair's
    // cast.
    Put32(f, techs + 4 + 61 * 8 + 4, 36);
    ASSERT_TRUE(Read(f, false));
    // The read still succeeds: the out-of-range pairs are skipped and the slot keeps the values a
    // read starts from.
    EXPECT_EQ(TheMap.playerDefaults[0].technologyStates[0], uint32_t(TECHSTATE_DISABLED)); // default stays
    EXPECT_EQ(TheMap.playerDefaults[0].unitEnabled[0], 0);
}

TEST_F(MapFileTest, UnsafeScriptNamesTakeTheEmptyPath)
{
    // Script names with a parent-folder step, an absolute path and a drive letter.
    for (const char* name : {"..\\x", "/x", "C:\\x"})
    {
        SCOPED_TRACE(name);
        BuildMap(4, 4, 0);
        TheMap.playerDefaults[3].scriptName = name;
        const std::vector<unsigned char> f = Write();
        // A fresh log, so the check sees only this read's lines.
        TheLog.Create((folder + "test.log").c_str());
        ASSERT_TRUE(Read(f, false));
        EXPECT_NE(Log().find(std::string("Unsafe path refused")), std::string::npos);
        // No 'Maps\Scripts\' path is logged, so the refused name never became a script path.
        EXPECT_EQ(Log().find("Maps\\Scripts\\"), std::string::npos);
    }
}

TEST_F(MapFileTest, EditorKeepsNamesAndGameTranslates)
{
    {
        // A translation file with two keys, quoted and CRLF-ended; the stream is closed at the end
        // of the block, so the file is complete before LoadFile reads it.
        std::filesystem::create_directories(folder + "Locale/English");
        std::ofstream(folder + "Locale/English/names.txt") << "MAP_PLAYER_NAME, \"Lord Brandt\"\r\n"
                                                             "MAP_UNIT_NAME, \"Old Tom\"\r\n";
    }
    ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\names.txt"));
    // On a game read, this profile gives the Local slot its name.
    ThePlayerProfiles.AddProfile("Hero");
    BuildMap(8, 8, 0);
    TheMap.playerDefaults[1].name = "MAP_PLAYER_NAME"; // Local
    TheMap.playerDefaults[4].name = "MAP_PLAYER_NAME"; // Computer
    // Block (6, 0) holds the unit that BuildMap places at (w - 2, 0).
    TheMap.Block(6, 0).unit->customName = "MAP_UNIT_NAME";
    const std::vector<unsigned char> f = Write();

    ASSERT_TRUE(Read(f, true));
    EXPECT_STREQ(TheMap.playerDefaults[1].name.c_str(), "MAP_PLAYER_NAME");
    EXPECT_STREQ(TheMap.playerDefaults[4].name.c_str(), "MAP_PLAYER_NAME");
    EXPECT_STREQ(TheMap.Block(6, 0).unit->customName.c_str(), "MAP_UNIT_NAME");
    // Saved from the editor, the names stay raw.
    const std::vector<unsigned char> again = Write();
    ASSERT_EQ(again.size(), f.size());
    const size_t preview = 8 + 8 * 8 * 2;
    EXPECT_EQ(std::mismatch(again.begin() + preview, again.end(), f.begin() + preview).first - again.begin(),
              static_cast<long>(f.size()));

    // Game read: the Local slot takes the profile name instead of the key, the Computer slot and
    // the unit get their translations, and Players[4] takes the slot's translated name.
    ASSERT_TRUE(Read(f, false));
    EXPECT_STREQ(TheMap.playerDefaults[1].name.c_str(), "Hero");
    EXPECT_STREQ(TheMap.playerDefaults[4].name.c_str(), "Lord Brandt");
    EXPECT_STREQ(Players[4].name.c_str(), "Lord Brandt");
    EXPECT_STREQ(TheMap.Block(6, 0).unit->customName.c_str(), "Old Tom");
}

TEST_F(MapFileTest, MissingFileGivesNewMapAndLogOrder)
{
    // A missing file is logged and replaced with a new 64 x 64 map; the two log lines must be
    // adjacent, joined by CRLF.
    LoadMapFile(TheMap, "none.world", false);
    EXPECT_EQ(TheMap.width, 64);
    EXPECT_NE(Log().find("Loading map file: none.world\r\nMap file not found, creating new 64x64 map"),
              std::string::npos);

    BuildMap(8, 8, 0);
    SaveBytes("good.world", Write());
    TheLog.Create((folder + "test.log").c_str());
    // The load sets yaw to 315 whatever it was before.
    TheMap.yaw = 10.0f;
    LoadMapFile(TheMap, "good.world", false);
    EXPECT_EQ(TheMap.yaw, 315.0f);
    const std::string log = Log();
    // Each line is searched from where the previous one was found, so the lines must appear in
    // this order.
    size_t at = 0;
    for (const char* line : {"Loading map file: good.world", "Initializing players", "Loading heights/shades",
                             "Loading tiles", "Loading buildings", "Loading units", "Loading weather", "Loading end"})
    {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

TEST_F(MapFileTest, ANetworkGameGivesEachMachineItsOwnSlot)
{
    // Slots: 0 Local, 1 Multiplayer, 2 Computer, the rest Disabled.
    BuildMap(8, 8, 0);
    for (int i = 0; i < 8; ++i)
        TheMap.playerDefaults[i].playerType =
            i == 0 ? PLAYER_LOCAL : i == 1 ? PLAYER_MULTIPLAYER : i == 2 ? PLAYER_COMPUTER : PLAYER_DISABLED;
    SaveBytes("net.world", Write());
    // ReadMapSlotTypes fills in the eight slot types from a file without loading the map, and
    // returns false for a missing file.
    uint32_t types[8] = {};
    ASSERT_TRUE(ReadMapSlotTypes("net.world", types));
    EXPECT_EQ(types[1], (uint32_t)PLAYER_MULTIPLAYER);
    EXPECT_FALSE(ReadMapSlotTypes("none.world", types));
    // NetworkOwnSlot -1 means no network slot. Otherwise, a game load gives that slot Local and
    // turns the map's Local slot into Multiplayer, as own = 1 shows. When own names a Computer
    // slot (2), or in the editor, the map's types stay.
    struct TCase
    {
        int own;
        bool editor;
        int local;
        int kinds[3];
    } cases[] = {
        {-1, false, 0, {PLAYER_LOCAL, PLAYER_MULTIPLAYER, PLAYER_COMPUTER}},
        {0, false, 0, {PLAYER_LOCAL, PLAYER_MULTIPLAYER, PLAYER_COMPUTER}},
        {1, false, 1, {PLAYER_MULTIPLAYER, PLAYER_LOCAL, PLAYER_COMPUTER}},
        {2, false, 0, {PLAYER_LOCAL, PLAYER_MULTIPLAYER, PLAYER_COMPUTER}}, // not a place for a human
        {1, true, 0, {PLAYER_LOCAL, PLAYER_MULTIPLAYER, PLAYER_COMPUTER}},  // the editor keeps the map's
    };
    for (const TCase& c : cases)
    {
        NetworkOwnSlot = c.own;
        // Set to 7, which no case expects, so each check sees the value the load set.
        LocalPlayerIndex = 7;
        LoadMapFile(TheMap, "net.world", c.editor);
        EXPECT_EQ(LocalPlayerIndex, c.local) << c.own;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Players[i].kind, c.kinds[i]) << c.own << " slot " << i;
    }
    // Reset so that later tests load as a single machine.
    NetworkOwnSlot = -1;
}

TEST_F(MapFileTest, PreviewComesFromTheTerrainMinimap)
{
    // Skipped where no drawing device opens, since the preview is taken from the minimap texture.
    if (!OpenDrawingDevice(320, 240))
        GTEST_SKIP() << "no display device";
    TearDown();
    SetUp(); // the device has its own data folder: the themes again
    BuildMap(5, 3, 0);
    ASSERT_NE(TheMap.terrainMinimap, nullptr);
    TheMap.terrainMinimap->Lock();
    // Each pixel gets 0x1000 + y * 16 + x, so (0, 0) holds 0x1000 and (2, 1) holds 0x1012.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            TheMap.terrainMinimap->SetPixel16(x, y, static_cast<uint16_t>(0x1000 + y * 16 + x));
    TheMap.terrainMinimap->Unlock();
    const std::vector<unsigned char> f = Write();
    // Preview pixels follow the 8-byte header row by row, two bytes each with the low byte first:
    // pixel (2, 1) sits at 8 + (1 * 5 + 2) * 2 = 22 and holds 0x12.
    EXPECT_EQ(f[8], 0x00);
    EXPECT_EQ(f[9], 0x10);
    EXPECT_EQ(f[8 + (1 * 5 + 2) * 2], 0x12); // row y = 1, x = 2
    SaveBytes("preview.world", f);
    CTexture preview;
    // Reads the file's preview into a texture the size of the map.
    LoadMinimapPreview("preview.world", &preview);
    EXPECT_EQ(preview.width, 5);
    EXPECT_EQ(preview.height, 3);
    EXPECT_EQ(preview.code, 16);
    preview.Lock();
    ASSERT_NE(preview.lockedBits, nullptr);
    // lockedPitch is in bytes, so half of it is the row stride in 16-bit pixels, which may be
    // larger than the width.
    EXPECT_EQ(preview.lockedBits[1 * (preview.lockedPitch / 2) + 2], 0x1012);
    preview.Unlock();
    // The map's minimap and the preview texture are released before the device closes.
    TheMap.Free();
    preview.Release();
    CloseDrawingDevice();
}

TEST_F(MapFileTest, SampleMapsOfTheKitLoad)
{
    const std::string tool = std::string(TestBinaryDir()) + "/tools/gen_maps";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "gen_maps is not built";
    // The generator tool writes the kit's sample maps under folder/Maps; the test is skipped when
    // the tool isn't built.
    ASSERT_EQ(system(("'" + tool + "' '" + folder + "' >/dev/null").c_str()), 0);
    int maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "Maps"))
    {
        if (!entry.is_regular_file()) continue; // Campaign\ holds the campaign's maps
        // Maps are named by backslash paths relative to the data folder.
        const std::string name = "Maps\\" + entry.path().filename().string();
        SCOPED_TRACE(name);
        TheLog.Create((folder + "test.log").c_str());
        LoadMapFile(TheMap, name.c_str(), false);
        EXPECT_NE(Log().find("Loading end"), std::string::npos);
        EXPECT_EQ(Log().find("Damaged file"), std::string::npos);
        EXPECT_GE(TheMap.width, 48);
        EXPECT_EQ(TheMap.playerDefaults[0].playerType, uint32_t(PLAYER_LOCAL));
        EXPECT_GT(Players[0].unitCount, 0);
        int resources = 0;
        // Counts blocks whose building has owner -1 (the resources); an object counts once for
        // each block it covers.
        for (int x = 0; x < TheMap.width; ++x)
            for (int y = 0; y < TheMap.height; ++y)
                resources += TheMap.Block(x, y).building && TheMap.Block(x, y).building->owner == -1;
        EXPECT_GT(resources, 10);
        ++maps;
    }
    // The number of files directly inside Maps.
    EXPECT_EQ(maps, 6);
}

// Loads that leave the corners of their partial shading passes (and, while the old map is freed,
// the whole passes) to the final whole-map pass end as loads that run them all: a large map after
// itself, a smaller one after it, and after a map left by a standalone Free.
TEST_F(MapFileTest, DeferredShadingLoadsTheSameMap)
{
    const std::string tool = std::string(TestBinaryDir()) + "/tools/gen_maps";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "gen_maps is not built";
    ASSERT_EQ(system(("'" + tool + "' '" + folder + "' >/dev/null").c_str()), 0);
    // Units and buildings explore and see through the range tables; fog and shadows on.
    std::vector<CRangeTable> discs(RangeDiscCount), falloffs(FalloffRangeCount);
    for (int k = 0; k < RangeDiscCount; ++k)
        discs[k].Build(0, k + 1, false, nullptr);
    for (int k = 0; k < FalloffRangeCount; ++k)
        falloffs[k].BuildWithFalloff(k > 4 ? k - 4 : 0, k + 2);
    CRangeTable* const savedDiscs = RangeDiscs;
    CRangeTable* const savedFalloffs = FalloffRanges;
    RangeDiscs = discs.data();
    FalloffRanges = falloffs.data();
    const int savedFog = Config.FogOfWar, savedShadows = Config.BuildingShadow;
    Config.FogOfWar = 1;
    Config.BuildingShadow = 1;
    const char* const large = "Maps\\Great Plains.world";
    const char* const small = "Maps\\Mire.world";
    // Everything a load sets up that a pass could touch: corners, blocks (objects by presence),
    // weather, tilt and each player's view and objects.
    auto snapshot = []
    {
        std::vector<uint32_t> s;
        auto add = [&s](const void* data, size_t size)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (size_t i = 0; i < size; i++)
                s.push_back(bytes[i]);
        };
        s.push_back(static_cast<uint32_t>(TheMap.width));
        s.push_back(static_cast<uint32_t>(TheMap.height));
        for (int x = 0; x <= TheMap.width; x++)
        {
            // Corner arrays use a column stride of MapCornerSize, so only the height + 1 used
            // entries of each column are taken.
            const int c = x * MapCornerSize;
            add(&TheMap.CornerHeight[c], (TheMap.height + 1) * sizeof(int32_t));
            add(&TheMap.CornerShade[c], (TheMap.height + 1) * sizeof(uint32_t));
            add(&TheMap.cornerColour[c], (TheMap.height + 1) * sizeof(uint32_t));
            add(&TheMap.CornerTexture[c], TheMap.height + 1);
        }
        for (const TMapBlock& block : TheMap.Blocks)
        {
            // The copies have their unit and building pointers cleared, so addresses, which differ
            // between loads, stay out of the comparison; the object's presence and its building
            // cast + 1 (0 for none) are recorded instead.
            TMapBlock copy = block;
            s.push_back(copy.unit != nullptr);
            s.push_back(copy.building ? static_cast<uint32_t>(copy.building->GetBuildingCast() + 1) : 0);
            copy.unit = nullptr;
            copy.building = nullptr;
            add(&copy, sizeof copy);
        }
        add(TheMap.WeatherMap, sizeof TheMap.WeatherMap);
        add(TheMap.AITiltMap, sizeof TheMap.AITiltMap);
        for (const CPlayer& p : Players)
        {
            add(p.explored, sizeof p.explored);
            add(p.unitSight, sizeof p.unitSight);
            add(p.buildingSight, sizeof p.buildingSight);
            s.push_back(static_cast<uint32_t>(p.unitCount));
            s.push_back(static_cast<uint32_t>(p.buildingCount));
            // Unit positions are recorded in list order.
            for (int i = 0; i < p.unitCount; i++)
            {
                s.push_back(static_cast<uint32_t>(p.unitList[i]->blockX));
                s.push_back(static_cast<uint32_t>(p.unitList[i]->blockY));
            }
        }
        return s;
    };
    struct Case
    {
        const char* name;
        bool freeFirst; // a standalone Free after the first load
        const char* map;
    };
    const Case cases[] = {{"large after large", false, large},
                          {"small after large", false, small},
                          {"large after a standalone Free", true, large}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> results[2];
        // Each case runs twice, with the second load made without and then with deferred shading;
        // the first load, the seeds and the optional Free are the same both times, so the two
        // snapshots must match.
        for (const bool defer : {false, true})
        {
            // The first load always defers; only the second load's mode differs between the two
            // runs.
            DeferLoadShading = true;
            SeedRandom(76);
            LoadMapFile(TheMap, large, false);
            if (c.freeFirst) TheMap.Free();
            DeferLoadShading = defer;
            SeedRandom(77);
            LoadMapFile(TheMap, c.map, false);
            // results is indexed by the bool: 0 holds the full passes, 1 the deferred ones.
            results[defer] = snapshot();
        }
        // Left true after each case, which is the mode the next case's first load uses.
        DeferLoadShading = true;
        ASSERT_EQ(results[0].size(), results[1].size());
        EXPECT_TRUE(results[0] == results[1]);
    }
    TheMap.Free();
    RangeDiscs = savedDiscs;
    FalloffRanges = savedFalloffs;
    Config.FogOfWar = savedFog;
    Config.BuildingShadow = savedShadows;
}

TEST_F(MapFileTest, LongNamesAreCutTo255Bytes)
{
    BuildMap(4, 4, 0);
    // 300 and 256 characters, both more than the 255 that a length byte can hold.
    TheMap.playerDefaults[5].name = std::string(300, 'a').c_str();
    TheMap.playerDefaults[5].scriptName = std::string(256, 's').c_str();
    ASSERT_TRUE(Read(Write(), true));
    EXPECT_EQ(TheMap.playerDefaults[5].name.c_str(), std::string(255, 'a'));
    EXPECT_EQ(TheMap.playerDefaults[5].scriptName.c_str(), std::string(255, 's'));
    // Slot 6 keeps the default name from TheMap.New, which BuildMap leaves unchanged.
    EXPECT_STREQ(TheMap.playerDefaults[6].name.c_str(), "Player 7");
}

TEST_F(MapFileTest, ReadingAgainStartsFromAFreshMap)
{
    BuildMap(8, 8, 0);
    const std::vector<unsigned char> withObjects = Write();
    BuildMap(3, 3, 0);
    const std::vector<unsigned char> empty = Write();
    // Copies the whole tilt map so that two reads can be compared.
    auto tilt = [] { return std::vector<int8_t>(TheMap.AITiltMap, TheMap.AITiltMap + MapBlockCount); };

    ASSERT_TRUE(Read(withObjects, false));
    const std::vector<int8_t> once = tilt();
    // The gold mine at (0, 0) gives block 0 a tilt of 1.
    EXPECT_EQ(TheMap.AITiltMap[0], 1); // the gold mine
    // Reading the same file again must give the same tilt and counts, not add to those of the
    // first read.
    ASSERT_TRUE(Read(withObjects, false));
    EXPECT_EQ(tilt(), once);
    // Finished buildings leave nothing under construction.
    EXPECT_EQ(Players[2].underConstructionByType[6], 0);
    EXPECT_EQ(Players[3].underConstructionByType[5], 0);
    EXPECT_EQ(Players[2].buildingsByType[6], 1);
    ASSERT_TRUE(Read(empty, false));
    // The 3 x 3 map has no objects, so reading it leaves nothing of the 8 x 8 map's tilt.
    EXPECT_EQ(tilt(), std::vector<int8_t>(MapBlockCount, 0));
}

// The stored corner shades are not what a read keeps: the shades and the colours under the fog
// come from the heights, whatever the file holds.
TEST_F(MapFileTest, StoredShadesGiveWayToTheHeights)
{
    const int w = 12, h = 9;
    BuildMap(w, h, 0);
    std::vector<unsigned char> file = Write();
    ASSERT_TRUE(Read(file, false));
    const std::vector<uint32_t> shades(TheMap.CornerShade, TheMap.CornerShade + MapCornerCount);
    const std::vector<uint32_t> colours(TheMap.cornerColour, TheMap.cornerColour + MapCornerCount);
    // The start of the corner records, worked back from the building count; the test treats each
    // corner's first four bytes as its stored shade.
    const size_t corners = BuildingsOffset(file) - size_t(w) * h * 7 - 4 - size_t(w + 1) * (h + 1) * 9;
    for (size_t c = 0; c < size_t(w + 1) * (h + 1); ++c)
        Put32(file, corners + c * 9, 0x00123456u + uint32_t(c));
    ASSERT_TRUE(Read(file, false));
    EXPECT_EQ(std::vector<uint32_t>(TheMap.CornerShade, TheMap.CornerShade + MapCornerCount), shades);
    EXPECT_EQ(std::vector<uint32_t>(TheMap.cornerColour, TheMap.cornerColour + MapCornerCount), colours);
}

// Trees, rocks, mines and decorations are checked once per kind: the generator still ends where
// making each object would leave it, and a repeated kind keeps its footprint mask.
TEST_F(MapFileTest, RepeatedObjectKindsDrawAndFitAsEachMadeAlone)
{
    struct TObject
    {
        int cast, kind, tree, subtype, x, y;
    };
    // Decoration 7 takes (0, 0) and its whole second row: trees stand in the two holes.
    const std::vector<TObject> objects = {
        {18, 0, 0, 7, 0, 0}, {10, 2, 3, 0, 1, 0}, {10, 2, 3, 0, 2, 0}, {18, 0, 0, 7, 3, 0}, {10, 2, 1, 0, 4, 0},
        {10, 2, 3, 0, 5, 0}, {10, 3, 0, 0, 6, 0}, {10, 3, 0, 0, 7, 0}, {18, 0, 0, 15, 0, 3}, {18, 0, 0, 15, 2, 3},
        {10, 4, 0, 0, 4, 3}, {10, 2, 1, 0, 9, 9}, {10, 2, 8, 0, 8, 9}, {18, 0, 0, 37, 0, 9}};
    // Builds a 12 x 12 map holding the objects, plus one more kind-2 tree when extraTreeX isn't
    // negative, and returns its file.
    auto build = [&](int extraTreeX, int extraTreeY) {
        TheMap.New(12, 12, 0, 0);
        for (const TObject& o : objects)
            if (o.cast == 10)
                Players[0].AddResource(o.kind, o.x, o.y, 100, o.tree);
            else
                Players[0].AddDecoration(o.subtype, o.x, o.y);
        if (extraTreeX >= 0)
            Players[0].AddResource(2, extraTreeX, extraTreeY, 100, 3);
        return Write();
    };
    const std::vector<unsigned char> good = build(-1, -1);
    ASSERT_TRUE(Read(good, false));

    // Refused after the objects (the unit count runs past the end): only their checks drew.
    std::vector<unsigned char> refused = good;
    // The unit count follows the 40-byte building records; setting it to 1000000 makes the read
    // refuse only after it has checked every object.
    Put32(refused, BuildingsOffset(refused) + 4 + 40 * objects.size(), 1000000);
    SeedRandom(4321);
    const char* reason = nullptr;
    ASSERT_FALSE(Read(refused, false, &reason));
    EXPECT_STREQ(reason, "unit count past the end");
    const uint32_t after = GetRandomState();
    // Replayed from the same seed, creating each object once with CreateBuilding must leave the
    // generator where the refused read left it.
    SeedRandom(4321);
    for (const TObject& o : objects)
        delete Players[0].CreateBuilding(o.cast, o.kind, o.tree, o.subtype);
    EXPECT_EQ(after, GetRandomState());

    // A tree on a taken block of the second decoration 7 overlaps; in a hole it fits.
    ASSERT_FALSE(Read(build(4, 1), false, &reason));
    EXPECT_STREQ(reason, "overlapping footprints");
    EXPECT_TRUE(Read(build(10, 0), false));
}

// Each block record's decoration is checked, wherever it lies among the records.
TEST_F(MapFileTest, DecorationRangeAtEveryPosition)
{
    BuildMap(8, 8, 0);
    const std::vector<unsigned char> good = Write();
    // The offset of the first-model field, just before the 64 block records.
    const size_t firstAt = BuildingsOffset(good) - 8 * 8 * 7 - 4;
    // Each stored decoration reads back as stored - first + 236 and must land in 0..345, with
    // 0xFFFF as the no-decoration marker: first 300 accepts 64 (64 - 300 + 236 = 0) but not 63,
    // and 409 but not 410; first 0 accepts 109 (giving 345) but not 110.
    const struct
    {
        uint32_t first;
        uint16_t decoration;
        bool fits;
    } cases[] = {{236, 345, true},  {236, 346, false}, {236, 0xFFFF, true}, {236, 0xFFFE, false},
                 {300, 409, true},  {300, 410, false}, {300, 63, false},    {300, 64, true},
                 {230, 339, true},  {230, 340, false}, {0, 109, true},      {0, 110, false}};
    for (const auto& c : cases)
        for (size_t block : {0, 7, 8, 9, 47, 48, 55, 56, 63})
        {
            SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.decoration) + " at " + std::to_string(block));
            std::vector<unsigned char> f = good;
            Put32(f, firstAt, c.first);
            for (size_t b = 0; b < 64; ++b) // none elsewhere
                f[firstAt + 4 + b * 7 + 5] = f[firstAt + 4 + b * 7 + 6] = 0xFF;
            f[firstAt + 4 + block * 7 + 5] = static_cast<unsigned char>(c.decoration);
            f[firstAt + 4 + block * 7 + 6] = static_cast<unsigned char>(c.decoration >> 8);
            const char* reason = nullptr;
            // An editor read; the refusal reason is printed when the result doesn't match.
            EXPECT_EQ(Read(f, true, &reason), c.fits) << (reason ? reason : "");
        }
}

// A map in a mounted data file (read in place) loads as the same file on disk does.
TEST_F(MapFileTest, DataFileMemberLoadsAsTheLooseFile)
{
    BuildMap(8, 8, 0);
    SaveBytes("m.world", Write());
    auto load = [] {
        // The same seed before each load, so the random state after it can be compared.
        SeedRandom(77);
        LoadMapFile(TheMap, "m.world", false);
        // The fingerprint holds the size, the random state, object counts and, for each block, its
        // variation, decoration, blocked flag, building presence and corner height.
        std::vector<int64_t> print = {TheMap.width, TheMap.height, GetRandomState(), Players[2].buildingCount,
                                      Players[1].unitCount};
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
            {
                const TMapBlock& b = TheMap.Block(x, y);
                print.insert(print.end(), {b.variation, b.decorationObject, b.blocked, b.building != nullptr,
                                           TheMap.CornerHeight[x * MapCornerSize + y]});
            }
        return print;
    };
    const std::vector<int64_t> loose = load();
    CDataFileWriter writer;
    // Packs the whole test folder, themes and the map included, into one data file.
    ASSERT_TRUE(writer.AddFolder(folder.c_str()));
    // The data file is placed beside the folder rather than inside it, with the process id in its
    // name to keep concurrent runs apart.
    const std::string packed = folder + "../mapfile-" + std::to_string(getpid()) + ".med";
    ASSERT_TRUE(writer.Write(packed.c_str()));
    // Mounting the data file makes the next load find m.world inside it; mounting the folder again
    // afterwards goes back to loose files.
    MountDataFile(packed.c_str(), 1);
    const std::vector<int64_t> inPlace = load();
    MountDataFile(folder.c_str(), 0);
    std::filesystem::remove(packed);
    EXPECT_EQ(inPlace, loose);
    // rfind checks the last load, the one from the data file, which must also have reached its
    // end.
    EXPECT_NE(Log().rfind("Loading end"), std::string::npos);
}
