/*
 * Writes the whole map as a text export of KEY=value lines ending in CRLF, built up in one string
 * and written with one WriteWholeFile call. The sections come in a fixed order: size, each
 * player's defaults, the theme and its texture names, the three corner grids, per-tile decoration,
 * buildings, units, and weather. Width and height are clamped to 0..256 so every grid loop stays
 * inside the arrays. Buildings and units are each walked twice, first to count and then to write,
 * so each NUMBER_OF_ line comes before its records. The busy cursor is shown while this runs.
 */
#include "world/C_GameMap_Export.h"

#include "buildings/C_Building.h"
#include "engine/C_Cursors.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_Technology.h"
#include "world/T_MapObjects.h"

#include <string>

namespace
{
class CExportText
{
  public:
    void Line(const std::string& line)
    {
        text += line;
        text += "\r\n";
    }
    void Blank() { text += "\r\n"; }
    void Key(const char* key, long long value) { Line(key + std::to_string(value)); }
    void Bool(const char* key, bool value) { Line(std::string(key) + (value ? "TRUE" : "FALSE")); }
    // A null value is written as empty quotes, "".
    void Quoted(const std::string& key, const char* value) { Line(key + "\"" + (value ? value : "") + "\""); }
    void Pair(const char* key, long long a, long long b)
    {
        Line(key + std::to_string(a) + "," + std::to_string(b));
    }

    std::string text;
};

// Writes "ROW_y=" followed by value(0)..value(count-1) joined by commas. Example: y 2, count 3
// gives ROW_2=a,b,c. The rows run over y with x along the line, although the arrays are stored
// x-major.
template <typename Value> void Row(CExportText& out, int y, int count, Value value)
{
    std::string line = "ROW_" + std::to_string(y) + "=";
    for (int x = 0; x < count; ++x)
    {
        if (x)
            line += ",";
        line += std::to_string(value(x));
    }
    out.Line(line);
}
} // namespace

bool ExportMap(CGameMap& map, const char* path)
{
    TheLog.Write((std::string("Exporting map file:") + (path ? path : "")).c_str());
    TheCursors.Set(1);
    // Example: a width of -5 exports as 0 and 300 as 256.
    const int width = map.width < 0 ? 0 : (map.width > MapMaxSize ? MapMaxSize : map.width);
    const int height = map.height < 0 ? 0 : (map.height > MapMaxSize ? MapMaxSize : map.height);
    CExportText out;

    out.Pair("MAP_SIZE=", width, height);
    out.Blank();

    for (int k = 0; k < PlayerCount; ++k)
    {
        const TPlayerDefaults& d = map.playerDefaults[k];
        out.Key("DEFAULTS_FOR_PLAYER=", k);
        out.Quoted("NAME=", d.name.c_str());
        out.Quoted("SCRIPT=", d.scriptName.c_str());
        out.Key("(TENUMPLAYERTYPE)=", d.playerType);
        out.Key("COLOR_SCHEME_ID=", d.colourScheme);
        out.Key("TEAM_ID=", d.teamId);
        out.Key("INITIAL_WOOD=", d.initialWood);
        out.Key("INITIAL_STONE=", d.initialStone);
        out.Key("INITIAL_GOLD=", d.initialGold);
        out.Bool("ENABLE_STARVING=", d.enableStarving != 0);
        out.Key("POPULATION_LIMIT=", d.populationLimit);
        out.Key("MAX_TEHCNOLOGY_NUM=", TechnologyCount);
        for (int i = 0; i < TechnologyCount; ++i)
        {
            out.Key("TECHNOLOGY_ID=", i);
            out.Key("(TENUMTECHSTATE)=", d.technologyStates[i]);
        }
        out.Key("MAX_UNITCAST_NUM=", UnitCastCount);
        for (int i = 0; i < UnitCastCount; ++i)
        {
            out.Key("(TENUMUNITCAST)=", i);
            out.Bool("UNIT_ENABLED=", d.unitEnabled[i] != 0);
        }
        out.Key("MAX_BUILDCAST_NUM=", BuildingCastCount);
        for (int i = 0; i < BuildingCastCount; ++i)
        {
            out.Key("(TENUMBUILDCAST)=", i);
            out.Bool("BUILDING_ENABLED=", d.buildingEnabled[i] != 0);
        }
        out.Pair("STARTING_VIEW_POSITION=", d.startViewX, d.startViewY);
        out.Blank();
    }

    out.Quoted("MAP_THEME=", CGameMap::ThemeFileName(map.theme));
    out.Key("(TENUMMAPTHEME)=", map.theme);
    // Without a texture table, zero names are written and the table is never read.
    const int textures = map.terrainTextures ? map.textureCount : 0;
    out.Key("USED_TERRAIN_TEXTURES=", textures);
    for (int i = 0; i < textures; ++i)
        out.Quoted("TEXTURE_" + std::to_string(i) + "=", map.terrainTextures[i].name.c_str());
    out.Blank();

    out.Line("DEFAULT_CORNER_HEIGHTS");
    // Corner grids have one more row and column than the block grid: height + 1 rows of width + 1
    // values, read at x * 257 + y.
    for (int y = 0; y <= height; ++y)
        Row(out, y, width + 1, [&](int x) { return (long long)map.CornerHeight[x * MapCornerSize + y]; });
    out.Blank();
    out.Line("DEFAULT_CORNER_COLORS");
    for (int y = 0; y <= height; ++y)
        Row(out, y, width + 1, [&](int x) { return (long long)map.CornerShade[x * MapCornerSize + y]; });
    out.Blank();
    out.Line("DEFAULT_CORNER_TEXTURES");
    for (int y = 0; y <= height; ++y)
        Row(out, y, width + 1, [&](int x) { return (long long)map.CornerTexture[x * MapCornerSize + y]; });
    out.Blank();

    out.Key("FIRST_DECORATION_MODEL=", 236);
    out.Blank();

    out.Line("MAP_TILES");
    // Tiles go column by column (x outer, y inner); a block without decoration writes -1.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            out.Pair("TILE=", x, y);
            out.Key("DECORATION_OBJECT=", map.Block(x, y).decorationObject);
        }
    out.Blank();

    int count = 0;
    // The counting pass and the writing pass walk the same map, so the count matches the records
    // numbered 0..count-1 that follow.
    ForEachBuildingOrigin(map, width, height, [&](CBuilding*, int, int) { ++count; });
    out.Key("NUMBER_OF_BUILDINGS=", count);
    int n = 0;
    ForEachBuildingOrigin(map, width, height, [&](CBuilding* b, int x, int y) {
        const int cast = b->GetBuildingCast();
        out.Key("BUILDING=", n++);
        out.Key("PLAYER_ID=", b->owner);
        out.Pair("POSITION=", x, y);
        out.Key("(TENUMBUILDCAST)=", cast);
        out.Key("(TENUMRESOURCE)=", b->GetResourceKind());
        out.Key("(TENUMTREECAST)=", b->GetTreeCast());
        out.Key("RESOURCE_AMOUNT=", b->GetResourceAmount());
        out.Key("SPECIAL_ID=", b->scriptId);
        if (cast == 18)
            out.Key("DECORATION_BUILDING_(TENUMDECORBUILDCAST)=", b->GetSubtype());
        if (cast == 6)
            out.Key("TOWER_ARCHER_NUM=", b->GetArcherCount());
    });
    out.Blank();

    count = 0;
    ForEachUnitOrigin(map, width, height, [&](CUnit*, int, int) { ++count; });
    out.Key("NUMBER_OF_UNITS=", count);
    n = 0;
    ForEachUnitOrigin(map, width, height, [&](CUnit* u, int x, int y) {
        out.Key("UNIT=", n++);
        out.Key("PLAYER_ID=", u->owner);
        out.Pair("POSITION=", x, y);
        out.Key("(TENUMUNITCAST)=", u->GetUnitCast());
        out.Key("(TENUMSTANCE)=", static_cast<uint32_t>(u->stance));
        out.Key("SPECIAL_ID=", static_cast<uint32_t>(u->scriptId));
        // UNIT_CUSTOM_NAME is written only for a unit with a non-empty name.
        const char* name = u->customName.c_str();
        if (name && *name)
            out.Quoted("UNIT_CUSTOM_NAME=", name);
    });
    out.Blank();

    out.Key("(TENUMWEATHER)=", map.weatherKind);
    out.Blank();
    out.Line("WEATHER_MAP");
    // The weather grid covers blocks, not corners: height rows of width values, read at x * 256 +
    // y.
    for (int y = 0; y < height; ++y)
        Row(out, y, width, [&](int x) { return (long long)map.WeatherMap[x * MapMaxSize + y]; });
    out.Blank();
    out.Line("END_OF_EXPORT");

    // A null path writes nothing and fails. A failure is logged, the cursor is reset in either
    // case, and the result tells whether the file was written.
    const bool written = path && WriteWholeFile(path, out.text.data(), out.text.size());
    if (!written)
        TheLog.Write((std::string("Error writing file: ") + (path ? path : "")).c_str());
    TheCursors.Set(0);
    return written;
}
