// The map's part of a saved game.
#include "buildings/C_Building.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Builds the shared test data folder on the first call and writes two theme files into it; later
// calls return the cached path and write nothing.
std::string Folder()
{
    static std::string folder;
    if (folder.empty())
    {
        // An empty string means the folder has not been made yet, so the themes are written only
        // once per test process.
        folder = MakeTestDataFolder("gamemap-save");
        TTestTheme theme;
        TTestThemeTexture grass;
        grass.name = "grass";
        TTestThemeTexture rock;
        rock.name = "rock";
        // The round-trip test later asserts a textureCount of 2 for a winter map, which matches
        // the two textures listed here.
        theme.textures = {grass, rock};
        theme.water1 = {0xFF204060};
        theme.water2 = {0xFF204060};
        // Both theme files get identical content; only their names differ, one per map theme the
        // tests load.
        WriteTestTheme(folder, "winter.theme", BuildTestTheme(theme));
        WriteTestTheme(folder, "swamp.theme", BuildTestTheme(theme));
    }
    return folder;
}

// Rewrites the file with a changed body and a matching CRC.
void WriteBody(const std::string& path, const std::vector<unsigned char>& header, const std::vector<unsigned char>& body)
{
    // The rebuilt file is the first 20 header bytes, then the 4-byte CRC of the new body, then the
    // body. The body therefore starts at byte 24, which is where the tests slice it. The header
    // must hold at least 20 bytes.
    std::vector<unsigned char> file(header.begin(), header.begin() + 20);
    // This is the standard zlib CRC-32 of the body alone, seeded from crc32's own initial value.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
    // The CRC is stored low byte first: 0x11223344 is written as 44 33 22 11.
    for (int i = 0; i < 4; i++)
        file.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    // On failure this returns from the helper only; the calling test keeps running but is marked
    // failed.
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

// Writes v low byte first over four existing bytes; for example, 257 at offset 4 becomes 01 01 00
// 00 at bytes 4..7. The caller must keep at + 4 within the vector.
void PutU32At(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Saves TheMap into a fresh save file and checks the status only after Close, the last call made
// on the save.
void SaveMap(const std::string& path)
{
    CSaveGame save;
    ASSERT_TRUE(save.OpenForSave(path.c_str()));
    TheMap.SaveGame(&save);
    save.Close();
    ASSERT_STREQ(save.status, CSaveGame::StatusSuccessful);
}
} // namespace

TEST(GameMapSave, RoundTripKeepsCameraWaterAndTerrain)
{
    const std::string path = Folder() + "map.save", again = Folder() + "map2.save";
    // The 40 x 24 winter map has 41 x 25 corners, which the loops below fill.
    TheMap.New(40, 24, 1, MAPTHEME_WINTER);
    ASSERT_EQ(TheMap.textureCount, 2);
    TheMap.centreX = 12.3456f;
    TheMap.centreY = 7.890123f;
    TheMap.yaw = 123.456f;
    TheMap.targetYaw = 200.5f;
    TheMap.distance = 654.321f;
    TheMap.scrollSpeedX = 0.0123f;
    TheMap.scrollInputY = -1;
    TheMap.viewOffset[2] = 777.77f;
    TheMap.viewRotation[4] = 0.333333f;
    TheMap.waterClock = 123.0f;
    // The water is stepped a few times so the offsets are not at their start values; they are
    // captured after saving rather than predicted.
    for (int i = 0; i < 37; i++)
        TheMap.AnimateWater(1);
    for (int x = 0; x <= 40; x++)
        for (int y = 0; y <= 24; y++)
        {
            // Heights cover -40..49; for example, corner (1, 1) gets (7 + 13) % 90 - 40 = -20.
            // Textures alternate 0 and 1 like a checkerboard, so every block touches both.
            TheMap.CornerHeight[x * MapCornerSize + y] = (x * 7 + y * 13) % 90 - 40;
            TheMap.CornerTexture[x * MapCornerSize + y] = static_cast<uint8_t>((x + y) % 2);
        }
    TheMap.Block(5, 6).markedBlocked = 1;
    // Derived block and shade data must be current before saving, since the snapshot taken after
    // the save is compared against what loading derives again.
    TheMap.UpdateShading(0, 0, -1, -1);
    TheMap.WeatherMap[3 * MapMaxSize + 4] = 9;
    TheMap.AITiltMap[39 * MapMaxSize + 23] = -5;
    TheMap.weatherKind = 2;
    TheMap.Block(5, 6).decorationObject = 17;
    TheMap.LabelRegions();
    TheMap.playerDefaults[6].name = "Erika the Red";
    TheMap.playerDefaults[6].technologyStates[60] = 2;
    TheMap.playerDefaults[6].unitEnabled[35] = 0;
    TheMap.playerDefaults[6].startViewY = 21;
    CBuilding* keep = new CBuilding(10, 11, 6);
    TheMap.Block(10, 11).building = keep;
    // The reference base is cleared first so the keep is the only building it holds. Loading then
    // hands back that same pointer for block (10, 11).
    TheReferenceBase.Clear();
    TheMap.AddBuildingReferences();
    ASSERT_EQ(TheReferenceBase.Count(), 1);
    SaveMap(path);

    // Keep the values to compare, then spoil the map.
    const float offsets[2] = {TheMap.waterOffset[0].load(), TheMap.waterOffset[1].load()};
    const float clock = TheMap.waterClock.load();
    std::vector<uint32_t> shade(TheMap.CornerShade, TheMap.CornerShade + MapCornerCount);
    std::vector<TMapBlock> blocks(TheMap.Blocks, TheMap.Blocks + MapBlockCount);
    TheMap.centreX = TheMap.centreY = 0;
    TheMap.waterClock = 0;
    for (int i = 0; i < MapCornerCount; i++)
        TheMap.CornerShade[i] = TheMap.CornerHeight[i] = 0;
    for (TMapBlock& b : TheMap.Blocks)
        b = TMapBlock{};
    TheMap.playerDefaults[6].name = "";
    // A wrong width makes the checks below fail unless the load restores the width from the file.
    TheMap.width = 3;

    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    ASSERT_TRUE(TheMap.LoadGame(&load));
    // Position equal to size means the loader consumed every byte, with nothing left over or read
    // short.
    EXPECT_EQ(load.position, load.size);
    load.Close();
    EXPECT_EQ(TheMap.width, 40);
    EXPECT_EQ(TheMap.height, 24);
    EXPECT_EQ(TheMap.theme, MAPTHEME_WINTER);
    EXPECT_EQ(TheMap.centreX, 12.3456f);
    EXPECT_EQ(TheMap.centreY, 7.890123f);
    EXPECT_EQ(TheMap.yaw, 123.456f);
    EXPECT_EQ(TheMap.targetYaw, 200.5f);
    EXPECT_EQ(TheMap.distance, 654.321f);
    EXPECT_EQ(TheMap.scrollSpeedX, 0.0123f);
    EXPECT_EQ(TheMap.scrollInputY, -1);
    EXPECT_EQ(TheMap.viewOffset[2], 777.77f);
    EXPECT_EQ(TheMap.viewRotation[4], 0.333333f);
    EXPECT_EQ(TheMap.waterClock.load(), clock);
    EXPECT_EQ(TheMap.waterOffset[0].load(), offsets[0]);
    EXPECT_EQ(TheMap.waterOffset[1].load(), offsets[1]);
    EXPECT_EQ(TheMap.WeatherMap[3 * MapMaxSize + 4], 9);
    EXPECT_EQ(TheMap.AITiltMap[39 * MapMaxSize + 23], -5);
    EXPECT_EQ(TheMap.weatherKind, 2u);
    EXPECT_STREQ(TheMap.playerDefaults[6].name.c_str(), "Erika the Red");
    EXPECT_EQ(TheMap.playerDefaults[6].technologyStates[60], 2u);
    EXPECT_EQ(TheMap.playerDefaults[6].unitEnabled[35], 0);
    EXPECT_EQ(TheMap.playerDefaults[6].startViewY, 21);
    EXPECT_EQ(TheMap.Block(10, 11).building, keep);
    EXPECT_EQ(TheMap.Block(10, 12).building, nullptr);
    for (int x = 0; x <= 40; x++)
        for (int y = 0; y <= 24; y++)
            ASSERT_EQ(TheMap.CornerShade[x * MapCornerSize + y], shade[x * MapCornerSize + y]) << x << "," << y;
    for (int x = 0; x < 40; x++)
        for (int y = 0; y < 24; y++)
        {
            const TMapBlock& a = TheMap.Block(x, y);
            const TMapBlock& b = blocks[x * MapMaxSize + y];
            ASSERT_EQ(a.waterLevel, b.waterLevel);
            ASSERT_EQ(a.blocked, b.blocked);
            ASSERT_EQ(a.markedBlocked, b.markedBlocked);
            ASSERT_EQ(a.splitDiagonal, b.splitDiagonal); // derived again
            ASSERT_EQ(a.variation, b.variation);
            ASSERT_EQ(a.regionId, b.regionId);
            ASSERT_EQ(a.decorationObject, b.decorationObject);
            // The ground mix is rebuilt from the corners.
            ASSERT_EQ(a.groundMix[0].texture, 0);
            ASSERT_EQ(a.groundMix[1].texture, 1);
        }

    // Saving again gives the same bytes.
    SaveMap(again);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
    // The building is detached before it is deleted, so the map keeps no pointer to freed memory
    // before Free.
    TheMap.Block(10, 11).building = nullptr;
    delete keep;
    TheReferenceBase.Clear();
    TheMap.Free();
}

// Each case damages a copy of a valid save body and rewrites it with a fresh CRC. The damage
// therefore reaches the map loader's own checks instead of being caught by the checksum, and every
// case must fail with StatusReadError.
TEST(GameMapSave, DamagedSectionsAreRefused)
{
    const std::string path = Folder() + "small.save", bad = Folder() + "bad.save";
    TheMap.New(8, 6, 0, MAPTHEME_SWAMP);
    SaveMap(path);
    const std::vector<unsigned char> file = ReadBytes(path);
    ASSERT_GT(file.size(), 24u);
    // The body is everything after the 20-byte header and the 4-byte CRC.
    const std::vector<unsigned char> body(file.begin() + 24, file.end());
    // Each player slot: length, "Player N\0", 6 words, 61 states, 36 + 19 flags, view x, y.
    const size_t slot = 4 + 9 + 24 + 244 + 36 + 19 + 8;
    // The eight player slots are the last 8 * 344 = 2752 bytes of the body, so this offset points
    // at the first slot's name length.
    const size_t firstSlot = body.size() - 8 * slot;

    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        bool cut;
    };
    const Case cases[] = {
        {"theme 4", 0, 4, false},
        {"theme -1", 0, 0xFFFFFFFF, false},
        {"width 0", 4, 0, false},
        {"width 257", 4, 257, false},
        {"height 1000000", 8, 1000000, false},
        {"name length beyond the body", firstSlot, 0x7FFFFFFF, false},
        {"name length 0", firstSlot + slot, 0, false},
        {"cut inside the blocks", 200, 0, true},
    };
    for (const Case& c : cases)
    {
        // Each case starts again from the undamaged body, so only one field is wrong at a time.
        std::vector<unsigned char> b = body;
        if (c.cut)
            b.resize(c.at);
        else
            PutU32At(b, c.at, c.value);
        WriteBody(bad, file, b);
        CSaveGame load;
        ASSERT_TRUE(load.OpenForLoad(bad.c_str())) << c.what;
        EXPECT_FALSE(TheMap.LoadGame(&load)) << c.what;
        EXPECT_STREQ(load.status, CSaveGame::StatusReadError) << c.what;
        load.Close();
    }
    TheMap.Free();
}

// A player section's recorded size of 0 x 0 is accepted, as is the exact 8 x 6 of the saved map. A
// swapped size, or one off by one in either dimension, is refused with a read error.
TEST(GameMapSave, SizeMustMatchThePlayerSections)
{
    const std::string path = Folder() + "sized.save";
    TheMap.New(8, 6, 0, MAPTHEME_SWAMP);
    SaveMap(path);
    struct Case
    {
        int width, height;
        bool loads;
    };
    const Case cases[] = {{0, 0, true}, {8, 6, true}, {6, 8, false}, {8, 7, false}, {9, 6, false}};
    for (const Case& c : cases)
    {
        Players[3].loadedWidth = c.width;
        Players[3].loadedHeight = c.height;
        CSaveGame load;
        ASSERT_TRUE(load.OpenForLoad(path.c_str()));
        EXPECT_EQ(TheMap.LoadGame(&load), c.loads) << c.width << "x" << c.height;
        if (!c.loads) { EXPECT_STREQ(load.status, CSaveGame::StatusReadError); }
        load.Close();
    }
    // The player's recorded size is reset so later tests see it at zero again.
    Players[3].loadedWidth = Players[3].loadedHeight = 0;
    TheMap.Free();
}
