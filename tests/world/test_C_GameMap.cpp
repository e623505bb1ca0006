// The map's lifecycle, themes and ground mix.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Reports a 2 x 2 footprint so a test can point four blocks at one building and check that Free
// deletes it only once.
class CTwoByTwo : public CBuilding
{
  public:
    CTwoByTwo(int x, int y, int owner) : CBuilding(x, y, owner) {}
    int GetWidth() override { return 2; }
    int GetHeight() override { return 2; }
    int GetBuildingCast() override { return 4; }
};

// Grass gets a single transition with mask (1,0,0,1); dirt gets none. The four water1 pixels are
// the ones whose channel sums ThemeAtLowAndHighDetail divides by four.
TTestTheme SmallTheme()
{
    TTestTheme theme;
    TTestThemeTexture grass;
    grass.name = "grass";
    grass.masks = {{1, 0, 0, 1}};
    TTestThemeTexture dirt;
    dirt.name = "Dirt";
    dirt.samplePixel = 0xFF102030;
    theme.textures = {grass, dirt};
    theme.water1 = {0xFF0A1400, 0xFF141E0B, 0xFF000001, 0xFF000000}; // 2 x 2
    theme.water2 = {0xFF000000};                                     // 1 x 1
    return theme;
}

// The folder is built, and continental.theme written, only on the first call in the process; the
// static keeps the path, so every later call returns it without writing again.
std::string ThemeFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        folder = MakeTestDataFolder("gamemap");
        WriteTestTheme(folder, "continental.theme", BuildTestTheme(SmallTheme()));
    }
    return folder;
}
} // namespace

TEST(GameMap, NewWithoutTheme)
{
    // A non-zero shade left at corner (10,10) before New lets the check below show that New clears
    // old shading even when no theme is loaded.
    TheMap.CornerShade[10 * MapCornerSize + 10] = 0xDCDCDC; // a shade the last map left
    TheMap.New(64, 40, 0, -1);
    EXPECT_EQ(TheMap.theme, -1);
    EXPECT_EQ(TheMap.width, 64);
    EXPECT_EQ(TheMap.height, 40);
    EXPECT_EQ(TheMap.terrainTextures, nullptr);
    EXPECT_EQ(TheMap.textureCount, 0);
    EXPECT_EQ(TheMap.CornerHeight[10 * MapCornerSize + 10], 0);
    EXPECT_EQ(TheMap.CornerShade[10 * MapCornerSize + 10], 0u); // no shading pass
    EXPECT_EQ(TheMap.centreX, 0.0f);
    EXPECT_EQ(TheMap.centreY, 0.0f);
    ASSERT_NE(TheMap.terrainMinimap, nullptr);
    EXPECT_EQ(TheMap.terrainMinimap->width, 64);
    EXPECT_EQ(TheMap.terrainMinimap->height, 40);
    EXPECT_EQ(TheMap.terrainMinimap->code, 16);
    EXPECT_EQ(TheMap.unitMinimap->code, 15);
    EXPECT_EQ(TheMap.unitMinimapSide, 64);
    EXPECT_EQ(TheMap.Block(63, 39).decorationObject, -1);
    EXPECT_LT(TheMap.Block(63, 39).variation, 1024u);
    // Slot names are one-based, so index 7 is "Player 8", and each slot's colour scheme equals its
    // index, as slot 3 shows.
    EXPECT_STREQ(TheMap.playerDefaults[7].name.c_str(), "Player 8");
    EXPECT_EQ(TheMap.playerDefaults[3].initialStone, 1000u);
    EXPECT_EQ(TheMap.playerDefaults[3].populationLimit, 256u);
    EXPECT_EQ(TheMap.playerDefaults[3].colourScheme, 3u);
    EXPECT_STREQ(Players[2].name.c_str(), "Player 3");
    EXPECT_EQ(Players[2].kind, PLAYER_LOCAL);

    // In both maps here the side follows the width rather than the larger dimension: 64 for 64 x
    // 40, and 20 for 20 x 200.
    TheMap.New(20, 200, 0, -1);
    EXPECT_EQ(TheMap.unitMinimapSide, 20);
    TheMap.Free();
    // Free is called a second time on a map that is already freed; the second call must leave the
    // map freed with theme -1.
    TheMap.Free();
    EXPECT_EQ(TheMap.terrainMinimap, nullptr);
    EXPECT_EQ(TheMap.theme, -1);
}

TEST(GameMap, NewWithThemeClampsTheTexture)
{
    ThemeFolder();
    // Asks for texture 7 on a theme that has only two textures; every corner ends up with 1, the
    // last valid index.
    TheMap.New(16, 12, 7, MAPTHEME_CONTINENTAL);
    ASSERT_EQ(TheMap.theme, 0);
    ASSERT_EQ(TheMap.textureCount, 2);
    // The corner grid is one larger than the block grid in each direction, so the loops run to
    // width and height inclusive, 17 x 13 corners here.
    for (int x = 0; x <= 16; x++)
        for (int y = 0; y <= 12; y++)
            ASSERT_EQ(TheMap.CornerTexture[x * MapCornerSize + y], 1);
    EXPECT_EQ(TheMap.Block(15, 11).groundMix[0].texture, 1);
    // A block whose four corners share one texture gets a single pass that draws the whole texture
    // (transition 255), followed by the 255 terminator.
    EXPECT_EQ(TheMap.Block(15, 11).groundMix[0].transition, 255);
    EXPECT_EQ(TheMap.Block(15, 11).groundMix[1].texture, 255);
    // The shading pass ran: flat light 220.
    EXPECT_EQ(TheMap.CornerShade[5 * MapCornerSize + 5], 0xDCDCDCu);
    TheMap.Free();
}

TEST(GameMap, FreeDeletesEveryObjectOnce)
{
    ThemeFolder();
    TheMap.New(16, 16, 0, MAPTHEME_CONTINENTAL);
    const int units0 = GlobalFunc::GetUnitReferences(), buildings0 = GlobalFunc::GetBuildingReferences();

    CTwoByTwo* house = new CTwoByTwo(4, 5, 1);
    house->buildProgress = 100.0f;
    // The house is put in player 1's list by hand as well as on its four blocks, so Free can reach
    // it both ways and must still delete it once.
    Players[1].buildingList[Players[1].buildingCount++] = house;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            TheMap.Block(4 + i, 5 + j).building = house;

    // Finished, owned, but not in any list (a wall, say).
    CBuilding* unlisted = new CBuilding(9, 9, 3);
    unlisted->buildProgress = 100.0f;
    TheMap.Block(9, 9).building = unlisted;
    CBuilding* listed = new CBuilding(0, 0, 3); // listed but not on the map
    listed->buildProgress = 100.0f;
    Players[3].buildingList[Players[3].buildingCount++] = listed;

    CUnit* soldier = Players[2].CreateUnit(2);
    ASSERT_NE(soldier, nullptr);
    soldier->blockX = 7;
    soldier->blockY = 7;
    // listIndex is set to the slot the unit is about to take, which is the current count, before
    // the count is raised.
    soldier->listIndex = Players[2].unitCount;
    Players[2].unitList[Players[2].unitCount++] = soldier;
    TheMap.Block(7, 7).unit = soldier;

    // Owner -1 and in no list: Free can reach this unit only by scanning the map's blocks.
    CUnit* stray = new CUnit(12, 3, -1); // listed by nobody
    TheMap.Block(12, 3).unit = stray;

    // Three buildings were made (house, unlisted, listed) and two units (soldier, stray); after
    // Free every unit is gone, but listed survives because no block points at it.
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings0 + 3);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units0 + 2);
    TheMap.Free();
    TheMap.Free();
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units0);
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings0 + 1); // only the one off the map remains
    for (CPlayer& player : Players)
    {
        EXPECT_EQ(player.unitCount, 0);
        EXPECT_EQ(player.buildingCount, 0);
    }
    EXPECT_EQ(TheMap.theme, -1);
    EXPECT_EQ(TheMap.terrainTextures, nullptr);
    // Free emptied player 3's list without deleting listed, so the test deletes it to return the
    // building count to where it started for the tests that follow.
    delete listed;
}

TEST(GameMap, FreeTakesEachBuildingOffTheMapFirst)
{
    ThemeFolder();
    TheMap.New(16, 16, 0, MAPTHEME_CONTINENTAL);
    const int buildings0 = GlobalFunc::GetBuildingReferences();
    CTwoByTwo* tower = new CTwoByTwo(4, 5, 1);
    tower->PlaceOnMap();
    tower->buildProgress = 100.0f;
    tower->BuildingFinished();
    // Per-player sight is indexed x * MapMaxSize + y, not with MapCornerSize as the corner arrays
    // are; this is block (4,5), the tower's origin.
    const int block = 4 * MapMaxSize + 5;
    ASSERT_GT(Players[1].buildingSight[block], 0);
    TheMap.Free();
    // A non-zero value here would mean Free deleted the tower without first undoing what placing
    // and finishing it gave player 1.
    EXPECT_EQ(Players[1].buildingSight[block], 0) << "its sight left with it";
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings0);
    // After Free every block of the 16 x 16 map must read 0 in AITiltMap.
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++)
            ASSERT_EQ(TheMap.AITiltMap[i * MapMaxSize + j], 0);
}

// Blocks pointing at an object outside its footprint: cleared once the object is freed at its
// origin; an object whose origin block holds another is never freed, and its pointers stay.
TEST(GameMap, FreeClearsStrayPointersOnlyOfFreedObjects)
{
    ThemeFolder();
    TheMap.New(16, 16, 0, MAPTHEME_CONTINENTAL);
    const int units0 = GlobalFunc::GetUnitReferences(), buildings0 = GlobalFunc::GetBuildingReferences();
    // The table places unit and freed at their origins plus one stray block each, and puts cover
    // on covered's origin (10,10), so covered is never reached there and only its stray pointer at
    // (11,2) refers to it.
    CUnit* unit = new CUnit(3, 3, -1);
    unit->blockX = unit->blockY = 3;
    CBuilding* freed = new CBuilding(5, 5, -1);
    CBuilding* covered = new CBuilding(10, 10, -1);
    CBuilding* cover = new CBuilding(10, 10, -1);
    struct TPointer
    {
        int x, y;
        bool isUnit;
        void* object;
        // What the block must hold after Free: null for each object that was deleted, the same
        // pointer for covered, which was not.
        void* after;
    } table[] = {{3, 3, true, unit, nullptr},   {3, 9, true, unit, nullptr},     {5, 5, false, freed, nullptr},
                 {8, 1, false, freed, nullptr}, {10, 10, false, cover, nullptr}, {11, 2, false, covered, covered}};
    for (const TPointer& p : table)
        if (p.isUnit)
            TheMap.Block(p.x, p.y).unit = static_cast<CUnit*>(p.object);
        else
            TheMap.Block(p.x, p.y).building = static_cast<CBuilding*>(p.object);
    TheMap.Free();
    for (const TPointer& p : table)
    {
        const TMapBlock& block = TheMap.Block(p.x, p.y);
        EXPECT_EQ(p.isUnit ? static_cast<void*>(block.unit) : static_cast<void*>(block.building), p.after)
            << p.x << "," << p.y;
    }
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units0);
    // Every unit is deleted, and covered is the one building left, so buildings end one above the
    // start.
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings0 + 1);
    // The stray pointer is cleared before covered is deleted, so no block is left pointing at
    // freed memory.
    TheMap.Block(11, 2).building = nullptr;
    delete covered;
}

// Objects in every row of a map whose height is not a multiple of four, the last rows included.
TEST(GameMap, FreeFindsObjectsInEveryRow)
{
    ThemeFolder();
    TheMap.New(13, 7, 0, MAPTHEME_CONTINENTAL);
    const int units0 = GlobalFunc::GetUnitReferences(), buildings0 = GlobalFunc::GetBuildingReferences();
    for (int y = 0; y < 7; y++)
    {
        // Over y = 0..6, x runs 0, 5, 10, 2, 7, 12, 4 and the units take 12 - x (12, 7, 2, 10, 5,
        // 0, 8), so building and unit never share a block, and the last three rows lie past the
        // last multiple of four.
        const int x = (y * 5) % 13;
        TheMap.Block(x, y).building = new CBuilding(x, y, -1);
        CUnit* unit = new CUnit(12 - x, y, -1);
        unit->blockX = 12 - x;
        unit->blockY = y;
        TheMap.Block(12 - x, y).unit = unit;
    }
    TheMap.Free();
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings0);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units0);
    for (int x = 0; x < 13; x++)
        for (int y = 0; y < 7; y++)
            ASSERT_TRUE(!TheMap.Block(x, y).building && !TheMap.Block(x, y).unit) << x << "," << y;
}

// Ground mix: the passes of a block from its corner textures.
TEST(GameMap, GroundMixTable)
{
    // Builds six textures by hand so ComputeGroundMix runs without a theme; texture 0 gets no
    // transitions at all.
    TheMap.FreeTerrainTextures();
    TheMap.textureCount = 6;
    TheMap.terrainTextures = new TTerrainTexture[6];
    auto give = [](int texture, std::vector<std::vector<uint8_t>> masks) {
        TTerrainTexture& t = TheMap.terrainTextures[texture];
        t.transitionCount = static_cast<int>(masks.size());
        t.transitions = new TTerrainTransition[masks.size()];
        for (size_t i = 0; i < masks.size(); i++)
            for (int k = 0; k < 4; k++)
                t.transitions[i].mask[k] = masks[i][k];
    };
    give(5, {{1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 1, 0}});
    give(2, {{0, 1, 1, 1}});
    give(3, {{0, 0, 1, 1}});
    give(4, {{0, 0, 0, 1}, {1, 0, 1, 0}});
    give(1, {{1, 1, 0, 0}});

    struct Case
    {
        int c[4];
        std::vector<std::pair<int, int>> passes; // ends with the terminator when fewer than 4
    };
    // The cases expect passes in ascending texture order: the lowest texture is the base with 255;
    // each higher texture uses the first transition whose mask marks the corners holding that
    // texture or a higher one, and 255 if none matches. In (1,2,3,4), texture 2 covers corners
    // (0,1,1,1), which is texture 2's transition 0.
    const Case cases[] = {
        {{3, 3, 3, 3}, {{3, 255}, {255, -1}}},
        {{2, 5, 5, 2}, {{2, 255}, {5, 1}, {255, -1}}},           // first exact mask wins
        {{1, 2, 3, 4}, {{1, 255}, {2, 0}, {3, 0}, {4, 0}}},      // four passes, no terminator
        {{0, 1, 0, 0}, {{0, 255}, {1, 255}, {255, -1}}},         // no matching mask
        {{4, 1, 4, 1}, {{1, 255}, {4, 1}, {255, -1}}},           // sorted ascending
        {{5, 5, 5, 2}, {{2, 255}, {5, 255}, {255, -1}}},         // mask (1,1,1,0) missing
    };
    for (const Case& k : cases)
    {
        TMapBlock block{};
        // Filling with 77 makes any entry the call fails to write show up as 77 rather than as a
        // zero that might happen to match.
        for (TGroundMixPass& p : block.groundMix)
            p = {77, 77};
        TheMap.ComputeGroundMix(block, k.c[0], k.c[1], k.c[2], k.c[3]);
        for (size_t i = 0; i < k.passes.size(); i++)
        {
            EXPECT_EQ(block.groundMix[i].texture, k.passes[i].first) << k.c[0] << k.c[1] << k.c[2] << k.c[3] << " #" << i;
            // A second of -1 marks the terminator, whose transition is not checked.
            if (k.passes[i].second >= 0)
            {
                EXPECT_EQ(block.groundMix[i].transition, k.passes[i].second)
                    << k.c[0] << k.c[1] << k.c[2] << k.c[3] << " #" << i;
            }
        }
    }

    // UpdateGroundMix reads the block's corners in the order (x,y), (x+1,y), (x+1,y+1), (x,y+1).
    TheMap.CornerTexture[3 * MapCornerSize + 4] = 2;
    TheMap.CornerTexture[4 * MapCornerSize + 4] = 5;
    TheMap.CornerTexture[4 * MapCornerSize + 5] = 5;
    TheMap.CornerTexture[3 * MapCornerSize + 5] = 2;
    // The four corners set above give the texture order (2,5,5,2), the table's second case, so
    // pass 1 must be texture 5 with transition 1.
    TheMap.UpdateGroundMix(3, 4);
    EXPECT_EQ(TheMap.Block(3, 4).groundMix[1].texture, 5);
    EXPECT_EQ(TheMap.Block(3, 4).groundMix[1].transition, 1);

    // The whole-map pass gives every block what UpdateGroundMix gives it, and leaves the rest; also
    // with textures of 8 and more among the corners.
    const int savedWidth = TheMap.width, savedHeight = TheMap.height;
    // A 37 x 23 map is smaller than the full grid, so blocks outside it must keep their 77s after
    // the whole-map pass.
    TheMap.width = 37;
    TheMap.height = 23;
    for (const int textures : {8, 12})
    {
        // A fixed seed gives the same corners on every run; when (seed >> 16) % 4 is non-zero,
        // about three corners in four, the corner is 3, and otherwise it is drawn from 0 up to
        // textures - 1.
        uint32_t seed = 12345;
        // Running to MapMaxSize inclusive fills the whole corner array, including the far edge
        // that the last blocks read.
        for (int x = 0; x <= MapMaxSize; x++)
            for (int y = 0; y <= MapMaxSize; y++)
            {
                seed = seed * 1103515245u + 12345u;
                // Mostly one texture, with textures past the theme's (6, 7) mixed in.
                TheMap.CornerTexture[x * MapCornerSize + y] =
                    static_cast<uint8_t>((seed >> 16) % 4 ? 3 : (seed >> 20) % textures);
            }
        // Records, block by block, what UpdateGroundMix gives inside the map and the untouched 77s
        // outside, then resets each block to 77 so the whole-map pass starts from the same state.
        std::vector<TMapBlock> expected;
        for (int x = 0; x < MapMaxSize; x++)
            for (int y = 0; y < MapMaxSize; y++)
            {
                TMapBlock& block = TheMap.Block(x, y);
                for (TGroundMixPass& p : block.groundMix)
                    p = {77, 77};
                if (x < TheMap.width && y < TheMap.height)
                    TheMap.UpdateGroundMix(x, y);
                expected.push_back(block);
                for (TGroundMixPass& p : block.groundMix)
                    p = {77, 77};
            }
        TheMap.UpdateGroundMixAll();
        size_t i = 0;
        for (int x = 0; x < MapMaxSize; x++)
            for (int y = 0; y < MapMaxSize; y++, i++)
                ASSERT_EQ(std::memcmp(TheMap.Block(x, y).groundMix, expected[i].groundMix, sizeof expected[i].groundMix), 0)
                    << x << "," << y << " textures " << textures;
    }
    TheMap.width = savedWidth;
    TheMap.height = savedHeight;
    TheMap.FreeTerrainTextures();
}

TEST(GameMap, ThemeAtLowAndHighDetail)
{
    ThemeFolder();
    for (int detail : {0, 2})
    {
        // Detail 0 gives 64-pixel base textures and detail 2 gives 256-pixel ones, while
        // transitions stay 64 at both levels.
        Config.TerrainTextureDetail = detail;
        ASSERT_TRUE(TheMap.ReadThemeFile("Terrain\\Themes\\continental.theme"));
        ASSERT_EQ(TheMap.textureCount, 2);
        EXPECT_EQ(TheMap.defaultTexture, 0);
        EXPECT_STREQ(TheMap.terrainTextures[0].name.c_str(), "GRASS");
        EXPECT_STREQ(TheMap.terrainTextures[1].name.c_str(), "DIRT");
        // Finds "dirt" although the stored name is upper-cased, and gives -1 for a name the theme
        // does not hold.
        EXPECT_EQ(TheMap.FindTerrainTexture("dirt"), 1);
        EXPECT_EQ(TheMap.FindTerrainTexture("rock"), -1);
        const int side = detail == 0 ? 64 : 256;
        EXPECT_EQ(TheMap.terrainTextures[0].texture->width, side);
        EXPECT_EQ(TheMap.terrainTextures[0].texture->height, side);
        // Colour levels: 0x00FF8040 at 25, 50, 75, 100 %.
        EXPECT_EQ(TheMap.terrainTextures[0].samples[0][5] & 0xFFFFFF, 0x3F2010u);
        EXPECT_EQ(TheMap.terrainTextures[0].samples[1][5] & 0xFFFFFF, 0x7F4020u);
        EXPECT_EQ(TheMap.terrainTextures[0].samples[2][5] & 0xFFFFFF, 0xBF6030u);
        EXPECT_EQ(TheMap.terrainTextures[0].samples[3][5] & 0xFFFFFF, 0xFF8040u);
        // Transitions stay 64 x 64 with per-pixel alpha.
        ASSERT_EQ(TheMap.terrainTextures[0].transitionCount, 1);
        EXPECT_EQ(TheMap.terrainTextures[0].transitions[0].mask[3], 1);
        EXPECT_EQ(TheMap.terrainTextures[0].transitions[0].texture->width, 64);
        EXPECT_EQ(TheMap.terrainTextures[0].transitions[0].texture->code, 12);
        EXPECT_EQ(TheMap.terrainTextures[0].transitions[0].texture->alpha, PerPixelAlpha);
        EXPECT_EQ(TheMap.terrainTextures[1].transitionCount, 0);
        // Water average of (0A,14,00), (14,1E,0B), (00,00,01), 0 by integer division.
        EXPECT_EQ(TheMap.waterAverage[0], 0x1E / 4);
        EXPECT_EQ(TheMap.waterAverage[1], 0x32 / 4);
        EXPECT_EQ(TheMap.waterAverage[2], 0x0C / 4);
        EXPECT_EQ(TheMap.waterTextures[0].width, 2);
        EXPECT_EQ(TheMap.waterTextures[1].width, 1);
        // Ramps at 25 % and 100 %.
        EXPECT_EQ(TheMap.treeColours[0], 0xFF001000u);
        EXPECT_EQ(TheMap.treeColours[3], 0xFF004000u);
        EXPECT_EQ(TheMap.goldColours[0], 0xFF3F3F00u);
        EXPECT_EQ(TheMap.goldColours[3], 0xFFFFFF00u);
        EXPECT_EQ(TheMap.stoneColours[1], 0xFF404040u);
        EXPECT_EQ(TheMap.waterColours[3], 0xFF000000u | (3u << 16) | (6u << 8) | 1u);
        TheMap.FreeTerrainTextures();
    }
    Config.TerrainTextureDetail = 2;
}

TEST(GameMap, TransitionAlphaReachesTheTexture)
{
    // Needs a real drawing device, so the test skips where no display can be opened.
    if (!OpenDrawingDevice(320, 240))
        GTEST_SKIP() << "no display";
    ThemeFolder();
    ASSERT_TRUE(TheMap.ReadThemeFile("Terrain\\Themes\\continental.theme"));
    CTexture* t = TheMap.terrainTextures[0].transitions[0].texture;
    ASSERT_NE(t->texture, nullptr);
    t->Lock();
    ASSERT_NE(t->lockedBits, nullptr);
    const uint16_t texel = t->lockedBits[0];
    t->Unlock();
    // 0x80FFFFFF in A4R4G4B4.
    EXPECT_EQ(texel, 0x8FFF);
    TheMap.FreeTerrainTextures();
    CloseDrawingDevice();
}

// Each damaged stream is written as winter.theme; ReadThemeFile must return false and leave no
// textures and a count of 0, never a half-read theme.
TEST(GameMap, DamagedThemesAreRefused)
{
    const std::string folder = ThemeFolder();
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    TTestTheme good = SmallTheme();
    {
        TTestTheme t = good;
        t.imageSize = 262145;
        cases.push_back({"image size 262,145", BuildTestTheme(t)});
    }
    {
        std::vector<unsigned char> b = BuildTestTheme(good);
        b[0] = 3; // N past the end
        cases.push_back({"texture count past the end", b});
    }
    {
        std::vector<unsigned char> b = BuildTestTheme(good);
        b[0] = 0;
        // The count is read little-endian, so a 1 in the second byte makes 256 textures.
        b[1] = 1; // 256 textures
        cases.push_back({"texture count 256", b});
    }
    {
        std::vector<unsigned char> b = BuildTestTheme(good);
        // Transition count of the first record: after N, default, S, L, "grass\0", image, sample.
        const size_t at = 12 + 1 + 6 + 262144 + 64;
        b[at] = 0;
        b[at + 1] = 0;
        b[at + 2] = 0;
        // A high byte of 0x80 in a little-endian 32-bit field sets bit 31.
        b[at + 3] = 0x80; // 2^31
        cases.push_back({"transition count 2^31", b});
    }
    {
        TTestTheme t = good;
        t.water2.clear();
        std::vector<unsigned char> b = BuildTestTheme(t);
        // With water2 emptied, the last four bytes of the file are dropped and 65,536 is written
        // in their place.
        b.resize(b.size() - 4);
        PutTestU32(b, 65536);
        cases.push_back({"water side 65,536", b});
    }
    {
        std::vector<unsigned char> b = BuildTestTheme(good);
        // Keeps the header and the first name but only 1000 bytes of the first image.
        b.resize(12 + 1 + 6 + 1000);
        cases.push_back({"cut mid-record", b});
    }
    {
        std::vector<unsigned char> b = BuildTestTheme(good);
        b[4] = 2; // default texture beyond the count
        cases.push_back({"default texture 2 of 2", b});
    }
    cases.push_back({"empty file", {}});
    for (const Case& c : cases)
    {
        WriteTestTheme(folder, "winter.theme", c.bytes);
        EXPECT_FALSE(TheMap.ReadThemeFile("Terrain\\Themes\\winter.theme")) << c.what;
        EXPECT_EQ(TheMap.terrainTextures, nullptr) << c.what;
        EXPECT_EQ(TheMap.textureCount, 0) << c.what;
    }
    // The game's loader makes it fatal: no map shows without its theme.
    WriteTestTheme(folder, "winter.theme", cases[0].bytes);
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the parent's folder
    // Uses the first case, the oversized image; LoadTheme must end the process with exit code 1
    // where ReadThemeFile only returns false.
    EXPECT_EXIT(TheMap.LoadTheme("Terrain\\Themes\\winter.theme"), testing::ExitedWithCode(1), "");
}

TEST(GameMap, SaveMapFileKeepsABackupAndNeverAHalfFile)
{
    const std::string folder = ThemeFolder();
    const std::string path = folder + "Maps/test.world";
    std::filesystem::create_directories(folder + "Maps");
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto write = [](const std::string& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary);
        out << text;
    };
    TheMap.New(8, 8, 0, MAPTHEME_CONTINENTAL);
    const uint8_t backups = Config.BackupFiles;
    // With backups on, the old file is kept under the same name with .backup in place of .world,
    // and the new text goes through path + ".tmp", which must be gone after a good save.
    Config.BackupFiles = 1;
    write(path, "old map");
    TheMap.SaveMapFile(path.c_str());
    EXPECT_EQ(read(folder + "Maps/test.backup"), "old map");
    const std::string saved = read(path);
    // "old map" is seven bytes, so a size above eight shows that the saved map replaced it.
    EXPECT_GT(saved.size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A write that cannot complete leaves the file and its backup as they were.
    std::filesystem::create_directories(path + ".tmp/blocker");
    TheMap.width = 7;
    TheMap.SaveMapFile(path.c_str());
    EXPECT_EQ(read(path), saved);
    EXPECT_EQ(read(folder + "Maps/test.backup"), "old map");
    std::filesystem::remove_all(path + ".tmp");
    TheMap.width = 8;
    Config.BackupFiles = backups;
    TheMap.Free();
}

TEST(GameMap, KitThemesFromTheGeneratorLoad)
{
    // Skips when the theme generator has not been built.
    const std::string tool = std::string(TestBinaryDir()) + "/tools/gen_themes";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "gen_themes not built";
    const std::string folder = MakeTestDataFolder("gamemap-kit");
    // A non-zero status means the generator failed, and the themes below could not be trusted to
    // exist.
    ASSERT_EQ(std::system((tool + " " + folder + " > /dev/null").c_str()), 0);
    const char* first[4] = {"GRASS", "SNOW", "MUD", "ROCK"};
    for (int theme = 0; theme < 4; theme++)
    {
        ASSERT_TRUE(TheMap.ReadThemeFile(CGameMap::ThemeFileName(theme))) << theme;
        EXPECT_EQ(TheMap.textureCount, 4);
        EXPECT_STREQ(TheMap.terrainTextures[0].name.c_str(), first[theme]);
        for (int t = 0; t < TheMap.textureCount; t++)
        {
            EXPECT_EQ(TheMap.terrainTextures[t].transitionCount, 14);
            // Every partial mask has a transition.
            for (int bits = 1; bits < 15; bits++)
                EXPECT_NE(TheMap.FindTerrainTransition(t, bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1),
                          255);
        }
        EXPECT_GT(TheMap.waterAverage[1] + TheMap.waterAverage[2], 0);
        EXPECT_EQ(TheMap.shoreTextures[3].width, 64);

        // Reading every picture (a slow disc reads on) gives the same theme as passing them over.
        std::vector<std::string> seen;
        for (uint8_t slow : {0, 1})
        {
            Config.SlowDisc = slow;
            ASSERT_TRUE(TheMap.ReadThemeFile(CGameMap::ThemeFileName(theme))) << theme;
            // Gathers the water averages and, for each texture, its name, samples and transition
            // masks into one string, so the two reads can be compared byte for byte.
            std::string all(reinterpret_cast<const char*>(TheMap.waterAverage), sizeof TheMap.waterAverage);
            for (int t = 0; t < TheMap.textureCount; t++)
            {
                const TTerrainTexture& texture = TheMap.terrainTextures[t];
                all += texture.name.c_str();
                all.append(reinterpret_cast<const char*>(texture.samples), sizeof texture.samples);
                for (int k = 0; k < texture.transitionCount; k++)
                    all.append(reinterpret_cast<const char*>(texture.transitions[k].mask), 4);
            }
            seen.push_back(all);
        }
        // Config is global, so the slow-disc flag is set back to 0 before the next theme and the
        // tests that follow.
        Config.SlowDisc = 0;
        EXPECT_EQ(seen[0], seen[1]) << theme;
        TheMap.FreeTerrainTextures();
    }
    // ThemeFolder writes its theme only on the first call in the process, so here it returns the
    // path it already holds.
    ThemeFolder(); // the small themes again for the other tests
    MountDataFile(ThemeFolder().c_str(), 0);
}
