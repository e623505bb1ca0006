// The map's text export against hand-written expected text.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/MapThemeWriter.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_GameMap_Export.h"
#include "world/C_Player.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_C_GameMap_Export
{

// The export of a slot as New leaves it, with the given first lines.
std::string Slot(int k, const std::string& head, int changedTech, int disabledUnit, int disabledBuilding,
                 const std::string& view)
{
    // Lines end in CRLF. Only changedTech gets state 2, only disabledUnit and disabledBuilding
    // read FALSE, and passing -1 changes none; a blank line follows the view position.
    std::string s = "DEFAULTS_FOR_PLAYER=" + std::to_string(k) + "\r\n" + head + "POPULATION_LIMIT=256\r\n" +
                    "MAX_TEHCNOLOGY_NUM=61\r\n";
    for (int i = 0; i < 61; ++i)
        s += "TECHNOLOGY_ID=" + std::to_string(i) + "\r\n(TENUMTECHSTATE)=" + (i == changedTech ? "2" : "0") +
             "\r\n";
    s += "MAX_UNITCAST_NUM=36\r\n";
    for (int i = 0; i < 36; ++i)
        s += "(TENUMUNITCAST)=" + std::to_string(i) + "\r\nUNIT_ENABLED=" + (i == disabledUnit ? "FALSE" : "TRUE") +
             "\r\n";
    s += "MAX_BUILDCAST_NUM=19\r\n";
    for (int i = 0; i < 19; ++i)
        s += "(TENUMBUILDCAST)=" + std::to_string(i) +
             "\r\nBUILDING_ENABLED=" + (i == disabledBuilding ? "FALSE" : "TRUE") + "\r\n";
    return s + "STARTING_VIEW_POSITION=" + view + "\r\n\r\n";
}

std::string DefaultHead(int k)
{
    // Player type 1, colour scheme equal to k, 1000 of each resource and starving enabled,
    // matching what New gives each slot.
    return "NAME=\"Player " + std::to_string(k + 1) + "\"\r\nSCRIPT=\"\"\r\n(TENUMPLAYERTYPE)=1\r\nCOLOR_SCHEME_ID=" +
           std::to_string(k) +
           "\r\nTEAM_ID=0\r\nINITIAL_WOOD=1000\r\nINITIAL_STONE=1000\r\nINITIAL_GOLD=1000\r\nENABLE_STARVING=TRUE\r\n";
}

class MapExportTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh folder holding a two-texture winter.theme, and a log file in that
    // folder, so a test can check what the export logged.
    void SetUp() override
    {
        folder = MakeTestDataFolder("mapexport");
        TTestTheme theme;
        TTestThemeTexture grass;
        grass.name = "grass";
        TTestThemeTexture dirt;
        dirt.name = "Dirt";
        theme.textures = {grass, dirt};
        theme.water1 = {0xFF0000FF};
        theme.water2 = {0xFF0000FF};
        WriteTestTheme(folder, "winter.theme", BuildTestTheme(theme));
        Config.Logging = 1;
        TheLog.Create((folder + "test.log").c_str());
    }
    void TearDown() override
    {
        // The map is freed and the folder removed after every test, so no export or log carries
        // over to the next test.
        TheMap.Free();
        Config.Logging = 0;
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};
} // namespace test_C_GameMap_Export
using namespace test_C_GameMap_Export;

TEST_F(MapExportTest, GoldenTwoByTwo)
{
    // Theme 1 appears in the export as winter.theme, the file SetUp wrote, with its upper-cased
    // texture names.
    TheMap.New(2, 2, 0, 1);
    TPlayerDefaults& north = TheMap.playerDefaults[0];
    // The quotes inside the name are written as they stand, which gives NAME="North "side"".
    north.name = "North \"side\"";
    north.scriptName = "north.scr";
    north.playerType = 2;
    north.teamId = 1;
    north.enableStarving = 0;
    north.technologyStates[5] = 2;
    north.unitEnabled[3] = 0;
    north.buildingEnabled[18] = 0;
    north.startViewX = 1;
    north.startViewY = 1;

    // This comes out as building 0 with cast 6 at (0,0); the archer count and script id come out
    // as TOWER_ARCHER_NUM and SPECIAL_ID.
    CBuilding* tower = Players[0].AddBuilding(6, 0, 0);
    tower->AddBuildProgress(0.0f, true);
    tower->SetArcherCount(2);
    tower->scriptId = 4;
    // Although added through player 0, the decoration is exported as building 1 with PLAYER_ID=-1,
    // cast 18 and decoration cast 12.
    Players[0].AddDecoration(12, 1, 0);
    CUnit* named = Players[1].AddUnit(3, 0, 1);
    named->customName = "Ann";
    named->stance = 1;
    // A unit with no stance set is exported with stance 3 and no custom-name line.
    Players[2].AddUnit(1, 1, 1);
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y)
        {
            const int c = x * MapCornerSize + y;
            // Rows are indexed by y: ROW_0 holds corners (0,0), (1,0) and (2,0), whose heights are
            // -5, 5 and 15.
            TheMap.CornerHeight[c] = 10 * x + y - 5;
            TheMap.CornerShade[c] = 0x10000u * x + y;
            TheMap.CornerTexture[c] = static_cast<uint8_t>((x + y) % 2);
        }
    // The largest shade is written as the unsigned 4294967295, not as -1.
    TheMap.CornerShade[2 * MapCornerSize + 2] = 0xFFFFFFFFu;
    TheMap.Block(1, 1).decorationObject = 240;
    TheMap.weatherKind = 1;
    // Weather rows are also indexed by y, so ROW_0 is (0,0)=1 then (1,0)=0, and ROW_1 is (0,1)=2
    // then (1,1)=3.
    TheMap.WeatherMap[0 * MapMaxSize + 0] = 1;
    TheMap.WeatherMap[0 * MapMaxSize + 1] = 2;
    TheMap.WeatherMap[1 * MapMaxSize + 1] = 3;

    const std::string path = folder + "two.export";
    ASSERT_TRUE(ExportMap(TheMap, path.c_str()));

    std::string expected = "MAP_SIZE=2,2\r\n\r\n";
    expected += Slot(0,
                     "NAME=\"North \"side\"\"\r\nSCRIPT=\"north.scr\"\r\n(TENUMPLAYERTYPE)=2\r\nCOLOR_SCHEME_ID=0\r\n"
                     "TEAM_ID=1\r\nINITIAL_WOOD=1000\r\nINITIAL_STONE=1000\r\nINITIAL_GOLD=1000\r\n"
                     "ENABLE_STARVING=FALSE\r\n",
                     5, 3, 18, "1,1");
    for (int k = 1; k < 8; ++k)
        expected += Slot(k, DefaultHead(k), -1, -1, -1, "0,0");
    expected += "MAP_THEME=\"Terrain\\Themes\\winter.theme\"\r\n"
                "(TENUMMAPTHEME)=1\r\n"
                "USED_TERRAIN_TEXTURES=2\r\n"
                "TEXTURE_0=\"GRASS\"\r\n"
                "TEXTURE_1=\"DIRT\"\r\n"
                "\r\n"
                "DEFAULT_CORNER_HEIGHTS\r\n"
                "ROW_0=-5,5,15\r\n"
                "ROW_1=-4,6,16\r\n"
                "ROW_2=-3,7,17\r\n"
                "\r\n"
                "DEFAULT_CORNER_COLORS\r\n"
                "ROW_0=0,65536,131072\r\n"
                "ROW_1=1,65537,131073\r\n"
                "ROW_2=2,65538,4294967295\r\n"
                "\r\n"
                "DEFAULT_CORNER_TEXTURES\r\n"
                "ROW_0=0,1,0\r\n"
                "ROW_1=1,0,1\r\n"
                "ROW_2=0,1,0\r\n"
                "\r\n"
                "FIRST_DECORATION_MODEL=236\r\n"
                "\r\n"
                "MAP_TILES\r\n"
                "TILE=0,0\r\n"
                "DECORATION_OBJECT=-1\r\n"
                "TILE=0,1\r\n"
                "DECORATION_OBJECT=-1\r\n"
                "TILE=1,0\r\n"
                "DECORATION_OBJECT=-1\r\n"
                "TILE=1,1\r\n"
                "DECORATION_OBJECT=240\r\n"
                "\r\n"
                "NUMBER_OF_BUILDINGS=2\r\n"
                "BUILDING=0\r\n"
                "PLAYER_ID=0\r\n"
                "POSITION=0,0\r\n"
                "(TENUMBUILDCAST)=6\r\n"
                "(TENUMRESOURCE)=0\r\n"
                "(TENUMTREECAST)=0\r\n"
                "RESOURCE_AMOUNT=0\r\n"
                "SPECIAL_ID=4\r\n"
                "TOWER_ARCHER_NUM=2\r\n"
                "BUILDING=1\r\n"
                "PLAYER_ID=-1\r\n"
                "POSITION=1,0\r\n"
                "(TENUMBUILDCAST)=18\r\n"
                "(TENUMRESOURCE)=0\r\n"
                "(TENUMTREECAST)=0\r\n"
                "RESOURCE_AMOUNT=0\r\n"
                "SPECIAL_ID=0\r\n"
                "DECORATION_BUILDING_(TENUMDECORBUILDCAST)=12\r\n"
                "\r\n"
                "NUMBER_OF_UNITS=2\r\n"
                "UNIT=0\r\n"
                "PLAYER_ID=1\r\n"
                "POSITION=0,1\r\n"
                "(TENUMUNITCAST)=3\r\n"
                "(TENUMSTANCE)=1\r\n"
                "SPECIAL_ID=0\r\n"
                "UNIT_CUSTOM_NAME=\"Ann\"\r\n"
                "UNIT=1\r\n"
                "PLAYER_ID=2\r\n"
                "POSITION=1,1\r\n"
                "(TENUMUNITCAST)=1\r\n"
                "(TENUMSTANCE)=3\r\n"
                "SPECIAL_ID=0\r\n"
                "\r\n"
                "(TENUMWEATHER)=1\r\n"
                "\r\n"
                "WEATHER_MAP\r\n"
                "ROW_0=1,0\r\n"
                "ROW_1=2,3\r\n"
                "\r\n"
                "END_OF_EXPORT\r\n";
    const std::string text = ReadText(path);
    EXPECT_EQ(text, expected);
    // The export must leave no temporary file behind, and its log must name the exported path.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_NE(ReadText(folder + "test.log").find("Exporting map file:" + path), std::string::npos);
}

TEST_F(MapExportTest, OneByOneRows)
{
    // A 1 x 1 map has 2 x 2 corners; index 1 is corner (0,1) and index MapCornerSize is (1,0), so
    // ROW_0 reads 3,5 and ROW_1 reads 4,6.
    TheMap.New(1, 1, 0, 1);
    TheMap.CornerHeight[0] = 3;
    TheMap.CornerHeight[1] = 4;
    TheMap.CornerHeight[MapCornerSize] = 5;
    TheMap.CornerHeight[MapCornerSize + 1] = 6;
    const std::string path = folder + "one.export";
    ASSERT_TRUE(ExportMap(TheMap, path.c_str()));
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("DEFAULT_CORNER_HEIGHTS\r\nROW_0=3,5\r\nROW_1=4,6\r\n\r\n"), std::string::npos);
    // With no objects, each count line is followed directly by the blank line that ends its
    // section.
    EXPECT_NE(text.find("MAP_TILES\r\nTILE=0,0\r\nDECORATION_OBJECT=-1\r\n\r\nNUMBER_OF_BUILDINGS=0\r\n\r\n"
                        "NUMBER_OF_UNITS=0\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("WEATHER_MAP\r\nROW_0=0\r\n\r\nEND_OF_EXPORT\r\n"), std::string::npos);
}
