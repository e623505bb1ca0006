// Writes the sample maps "Maps\*.world" into the kit folder given, through the game's own map code.
// Themes are read from the same folder when the theme generator has put them there.
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
struct TSampleMap
{
    const char* file;
    int size;
    int theme;
    int players;
    uint32_t seed;
    int waterPercent; // share of low ground under water
    const char* scripts[2]; // slot scripts of the first two players ("Maps\Scripts\"), null none
    // Campaign maps: the computer plays the easy random-map player, and the objects the mission
    // scripts name carry their spec ids (the local keep 20, its first worker 10).
    bool campaign = false;
    int humans = 1;         // slots 0..humans-1: Local, then Multiplayer (a network map)
    const char* computerScript = "RandomMap\\standard_medium.ai";
};

const TSampleMap SampleMaps[] = {
    {"Green Valley.world", 64, MAPTHEME_CONTINENTAL, 2, 11, 16, {"green_valley.ai", "green_valley_ally.ai"}},
    {"Frost Pass.world", 96, MAPTHEME_WINTER, 4, 22, 15},
    {"Mire.world", 48, MAPTHEME_SWAMP, 2, 33, 25},
    {"Deep Caves.world", 128, MAPTHEME_CAVE, 3, 44, 0},
    {"Great Plains.world", 256, MAPTHEME_CONTINENTAL, 8, 55, 12, {"great_plains.ai", nullptr}},
    {"Campaign/beacons_1.world", 64, MAPTHEME_CONTINENTAL, 2, 61, 14, {"beacons_1.ai", nullptr}, true, 1, "RandomMap\\standard_easy.ai"},
    {"Campaign/beacons_2.world", 64, MAPTHEME_WINTER, 2, 62, 12, {"beacons_2.ai", nullptr}, true, 1, "RandomMap\\standard_easy.ai"},
    {"Campaign/beacons_3.world", 64, MAPTHEME_SWAMP, 2, 63, 22, {"beacons_3.ai", nullptr}, true, 1, "RandomMap\\standard_easy.ai"},
    // For two to four players on a network, two easy computer players beside them; open land
    // between the starts so that the players' units meet.
    {"crossing.world", 64, MAPTHEME_CONTINENTAL, 6, 66, 0, {nullptr, nullptr}, false, 4, "RandomMap\\standard_easy.ai"},
};

// Tree casts by theme: TENUMTREECAST.
const int TreeCasts[4][2] = {{1, 3}, {2, 4}, {8, 8}, {6, 6}};

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of the given cell size, from a fixed random table.
class CNoise
{
  public:
    explicit CNoise(int cell) : cell(cell)
    {
        for (float& v : values)
            v = static_cast<float>(RandomInt(1000)) / 1000.0f;
    }
    float At(int x, int y) const
    {
        const int cx = x / cell, cy = y / cell;
        const float fx = Smooth(static_cast<float>(x % cell) / cell), fy = Smooth(static_cast<float>(y % cell) / cell);
        const float a = Get(cx, cy), b = Get(cx + 1, cy), c = Get(cx, cy + 1), d = Get(cx + 1, cy + 1);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }

  private:
    float Get(int x, int y) const { return values[(x & 63) * 64 + (y & 63)]; }
    int cell;
    float values[64 * 64];
};

bool Free(int x, int y, int w, int h)
{
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
        {
            if (!TheMap.IsOnMap(x + i, y + j))
                return false;
            const TMapBlock& b = TheMap.Block(x + i, y + j);
            if (b.building || b.unit || b.waterLevel > 0)
                return false;
        }
    return true;
}

bool NearStart(const std::vector<TMapPoint>& starts, int x, int y, int distance)
{
    for (const TMapPoint& s : starts)
        if (std::abs(s.x - x) < distance && std::abs(s.y - y) < distance)
            return true;
    return false;
}

bool MakeMap(const TSampleMap& m, const std::string& folder)
{
    SeedRandom(m.seed);
    const bool haveTheme = FileExists(CGameMap::ThemeFileName(m.theme));
    TheMap.New(m.size, m.size, 0, haveTheme ? m.theme : -1);
    const int n = m.size;
    const int textures = haveTheme && TheMap.textureCount > 0 ? TheMap.textureCount : 1;

    // Terrain: rolling ground, low ground below the water line.
    CNoise broad(n >= 128 ? 32 : 16), fine(4);
    const float waterLine = static_cast<float>(m.waterPercent) / 100.0f;
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y <= n; ++y)
        {
            const float v = broad.At(x, y) * 0.8f + fine.At(x, y) * 0.2f;
            const int c = x * MapCornerSize + y;
            // Below the water line the ground falls away faster: shallow edges, deep middles (shores
            // form where the water reaches level 6, 18 below zero).
            const float d = v - waterLine;
            const float h = d >= 0.0f ? d * 160.0f : std::max(d * 160.0f - d * d * 4000.0f, -120.0f);
            TheMap.CornerHeight[c] = static_cast<int>(h);
            const int band = v < waterLine + 0.15f ? 1 : (v > 0.7f ? 2 : 0);
            TheMap.CornerTexture[c] = static_cast<uint8_t>(band < textures ? band : 0);
        }
    if (haveTheme)
        TheMap.UpdateShading(0, 0, -1, -1);

    // Player slots: the first is Local, the next Computer (on a network map, the next humans - 1 are
    // Multiplayer), the rest Disabled; each its own team.
    std::vector<TMapPoint> starts;
    const int margin = n / 6 > 6 ? n / 6 : 6;
    const TMapPoint corners[8] = {{margin, margin},         {n - margin - 4, n - margin - 4}, {n - margin - 4, margin},
                                  {margin, n - margin - 4}, {n / 2 - 2, margin},              {n / 2 - 2, n - margin - 4},
                                  {margin, n / 2 - 2},      {n - margin - 4, n / 2 - 2}};
    for (int i = 0; i < PlayerCount; ++i)
    {
        TPlayerDefaults& d = TheMap.playerDefaults[i];
        d.playerType = i == 0 ? PLAYER_LOCAL
                       : i < m.humans ? PLAYER_MULTIPLAYER
                       : (i < m.players ? PLAYER_COMPUTER : PLAYER_DISABLED);
        d.teamId = static_cast<uint32_t>(i + 1);
        // A computer slot without a map script of its own plays the random maps' medium player.
        if (i < 2 && m.scripts[i])
            d.scriptName = m.scripts[i];
        else
            d.scriptName = d.playerType == PLAYER_COMPUTER ? m.computerScript : "";
        d.startViewX = corners[i].x + 2;
        d.startViewY = corners[i].y + 2;
        if (i < m.players)
            starts.push_back(corners[i]);
    }
    // Level and dry ground around every start.
    for (const TMapPoint& s : starts)
        for (int x = s.x - 4; x <= s.x + 8; ++x)
            for (int y = s.y - 4; y <= s.y + 8; ++y)
                if (x >= 0 && y >= 0 && x <= n && y <= n)
                    TheMap.CornerHeight[x * MapCornerSize + y] = 24;
    if (haveTheme)
        TheMap.UpdateShading(0, 0, -1, -1);
    else
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
            {
                const int c = x * MapCornerSize + y;
                const int low = std::min(std::min(TheMap.CornerHeight[c], TheMap.CornerHeight[c + 1]),
                                         std::min(TheMap.CornerHeight[c + MapCornerSize],
                                                  TheMap.CornerHeight[c + MapCornerSize + 1]));
                TheMap.Block(x, y).waterLevel = static_cast<int16_t>(low < 0 ? -low / 3 : 0);
            }

    // Each player: a keep and five workers at the start, as a random map's start has.
    for (size_t i = 0; i < starts.size(); ++i)
    {
        const TMapPoint& s = starts[i];
        CPlayer& player = Players[i];
        CBuilding* keep = player.AddBuilding(11, s.x, s.y);
        if (keep)
            keep->AddBuildProgress(0.0f, true);
        if (keep && m.campaign && i == 0)
            keep->scriptId = 20;
        for (int k = 0; k < 5; ++k)
            if (Free(s.x + k, s.y + 5, 1, 1))
            {
                CUnit* unit = player.AddUnit(1, s.x + k, s.y + 5);
                if (unit && m.campaign && i == 0 && k == 0)
                    unit->scriptId = 10;
            }
    }

    // Resources: tree groves, rocks, and a gold mine near each start.
    CPlayer& nature = Players[0];
    const int groves = n * n / 400 + 2;
    for (int g = 0; g < groves; ++g)
    {
        const int cx = RandomInt(n), cy = RandomInt(n);
        if (NearStart(starts, cx, cy, 10))
            continue;
        const int trees = 6 + RandomInt(14);
        for (int t = 0; t < trees; ++t)
        {
            const int x = cx + RandomInt(9) - 4, y = cy + RandomInt(9) - 4;
            if (Free(x, y, 1, 1) && !NearStart(starts, x, y, 8))
                if (CBuilding* tree = nature.AddResource(2, x, y, 150, TreeCasts[m.theme][RandomInt(2)]))
                    tree->SetResourceAmount(150);
        }
    }
    const int rocks = n * n / 1200 + 2;
    for (int r = 0; r < rocks; ++r)
    {
        const int x = RandomInt(n), y = RandomInt(n);
        if (Free(x, y, 1, 1) && !NearStart(starts, x, y, 8))
            if (CBuilding* rock = nature.AddResource(3, x, y, 800, 0))
                rock->SetResourceAmount(800);
    }
    for (const TMapPoint& s : starts)
        for (int tries = 0; tries < 40; ++tries)
        {
            const int x = s.x + RandomInt(16) - 6, y = s.y + 9 + RandomInt(4);
            if (Free(x, y, 4, 5)) // the mine's footprint
            {
                if (CBuilding* mine = nature.AddResource(4, x, y, 5000, 0))
                    mine->SetResourceAmount(5000);
                break;
            }
        }

    // Decorations: larger objects and small block models.
    const int decorations = n * n / 500 + 3;
    for (int d = 0; d < decorations; ++d)
    {
        const int x = RandomInt(n), y = RandomInt(n);
        if (Free(x, y, 1, 1) && !NearStart(starts, x, y, 8))
            nature.AddDecoration(2 + RandomInt(4), x, y);
    }
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
        {
            TMapBlock& b = TheMap.Block(x, y);
            if (!b.building && !b.unit && b.waterLevel == 0 && RandomInt(12) == 0)
                b.decorationObject = static_cast<int16_t>(236 + RandomInt(8));
        }

    // Weather: rain on the continent and the swamp, snow in winter, none in caves.
    TheMap.weatherKind = m.theme == MAPTHEME_WINTER ? 2 : (m.theme == MAPTHEME_CAVE ? 0 : 1);
    if (TheMap.weatherKind)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
            {
                // Rising toward the middle of each wet area; the swamp's areas rain fully.
                const float v = broad.At(y, x);
                const int level = v <= 0.55f ? 0 : m.theme == MAPTHEME_SWAMP ? 255 : std::min(255, (int)((v - 0.55f) * 1200.0f));
                TheMap.WeatherMap[x * MapMaxSize + y] = static_cast<uint8_t>(level);
            }

    if (haveTheme)
        TheMap.UpdateShading(0, 0, -1, -1);
    else
        TheMap.theme = m.theme; // recorded in the file all the same; Free then deletes the objects

    int shores = 0, water = 0;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
        {
            water += TheMap.Block(x, y).waterLevel != 0;
            shores += TheMap.Block(x, y).shoreDirection != -1 && TheMap.Block(x, y).waterLevel != 0;
        }
    // The preview: the whole map seen by the local player.
    if (haveTheme)
    {
        const int fog = Config.FogOfWar;
        Config.FogOfWar = 0;
        Players[LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount ? LocalPlayerIndex : 0].ExploreAll();
        TheMap.UpdateMinimap();
        Config.FogOfWar = fog;
    }
    const std::string path = folder + "/" + m.file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::remove(path.c_str());
    TheMap.SaveMapFile(path.c_str());
    const bool written = std::filesystem::exists(path);
    std::printf("%s: %d x %d, theme %d%s, %d players, %d water blocks, %d shore blocks\n", path.c_str(), n, n,
                m.theme, haveTheme ? "" : " (theme file not found, terrain unshaded)", m.players, water, shores);
    TheMap.Free();
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_maps <output folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string folder = root + "/Maps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "gen_maps: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    Config.BackupFiles = 0;
    Config.Logging = 0;
    MountDataFile((root + "/").c_str(), 0);
    for (const TSampleMap& m : SampleMaps)
        if (!MakeMap(m, folder))
        {
            std::fprintf(stderr, "gen_maps: cannot write %s\n", m.file);
            return 1;
        }
    return 0;
}
