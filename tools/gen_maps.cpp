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
// Units placed together: the owner's slot, the unit cast, how many, around block (x, y), their spec id.
struct TBand
{
    int owner, cast, count, x, y, specId;
};

// What a campaign mission adds to its map: the local player's starting stock (the mission's goal
// is to raise one of them), a house for the watch and, when asked, a finished barracks beside the
// keep, a rock near the keep (x -1 none), and the bands: the local player's watch and the raiders
// the mission script sends, all of them ready to fight what they see. The raiders live off the
// land: their camp does not starve them.
struct TMission
{
    int wood, stone, gold;
    bool barracks;
    TMapPoint quarry;
    std::vector<TBand> bands;
};

// The Beacons. Spec ids: the local keep 20, its first worker 10 (the captain), the watch 11, the
// raiders' bands 31, 32 and 33 in the order the missions send them.
const TMission ValleyMission = {100, 300, 200, false, {-1, -1},
                                {{0, 2, 4, 11, 18, 11}, {0, 3, 2, 15, 18, 11},
                                 {1, 2, 3, 44, 14, 31},
                                 {1, 2, 2, 14, 46, 32}, {1, 3, 2, 16, 46, 32}}};
const TMission PassMission = {500, 0, 200, true, {6, 21},
                              {{0, 2, 3, 11, 18, 11}, {0, 3, 3, 15, 18, 11},
                               {1, 2, 4, 44, 14, 31},
                               {1, 2, 3, 14, 46, 32}, {1, 3, 2, 16, 46, 32},
                               {1, 2, 4, 42, 42, 33}, {1, 3, 3, 44, 40, 33}}};
const TMission MireMission = {500, 300, 0, true, {-1, -1},
                              {{0, 2, 3, 11, 18, 11}, {0, 3, 3, 15, 18, 11},
                               {1, 2, 4, 44, 14, 31}, {1, 3, 2, 46, 16, 31},
                               {1, 2, 5, 14, 46, 32}, {1, 3, 3, 16, 46, 32}}};

struct TSampleMap
{
    const char* file;
    int size;
    int theme;
    int players;
    uint32_t seed;
    int waterPercent; // share of low ground under water
    const char* scripts[2] = {}; // slot scripts of the first two players ("Maps\Scripts\"), null none
    // Campaign maps: the computer plays the easy random-map player, and the objects the mission
    // scripts name carry their spec ids (the local keep 20, its first worker 10).
    bool campaign = false;
    int humans = 1;         // slots 0..humans-1: Local, then Multiplayer (a network map)
    const char* computerScript = "RandomMap\\standard_medium.ai";
    const TMission* mission = nullptr;
};

const TSampleMap SampleMaps[] = {
    {"Green Valley.world", 64, MAPTHEME_CONTINENTAL, 2, 11, 16, {"green_valley.ai", "green_valley_ally.ai"}},
    {"Frost Pass.world", 96, MAPTHEME_WINTER, 4, 22, 15},
    {"Mire.world", 48, MAPTHEME_SWAMP, 2, 33, 25},
    {"Deep Caves.world", 128, MAPTHEME_CAVE, 3, 44, 0},
    {"Great Plains.world", 256, MAPTHEME_CONTINENTAL, 8, 55, 12, {"great_plains.ai", nullptr}},
    {"Campaign/beacons_1.world", 64, MAPTHEME_CONTINENTAL, 2, 61, 14, {"beacons_1.ai", nullptr}, true, 1, "beacons_raiders.ai", &ValleyMission},
    {"Campaign/beacons_2.world", 64, MAPTHEME_WINTER, 2, 62, 12, {"beacons_2.ai", nullptr}, true, 1, "beacons_raiders.ai", &PassMission},
    {"Campaign/beacons_3.world", 64, MAPTHEME_SWAMP, 2, 63, 22, {"beacons_3.ai", nullptr}, true, 1, "beacons_raiders.ai", &MireMission},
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

// The nearest free block to (x, y), ring by ring; false when none within 8 blocks.
bool NearestFree(int x, int y, int* atX, int* atY)
{
    for (int r = 0; r <= 8; ++r)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if ((std::abs(dx) == r || std::abs(dy) == r) && Free(x + dx, y + dy, 1, 1))
                {
                    *atX = x + dx;
                    *atY = y + dy;
                    return true;
                }
    return false;
}

// Raises the corners of a w x h footprint and one block round it to the start's level ground.
void Level(int x, int y, int w, int h, bool haveTheme)
{
    for (int i = x - 1; i <= x + w + 1; ++i)
        for (int j = y - 1; j <= y + h + 1; ++j)
            if (i >= 0 && j >= 0 && i <= TheMap.width && j <= TheMap.height)
                TheMap.CornerHeight[i * MapCornerSize + j] = 24;
    if (haveTheme)
        TheMap.UpdateShading(0, 0, -1, -1);
    else
        for (int i = x; i < x + w; ++i)
            for (int j = y; j < y + h; ++j)
                if (TheMap.IsOnMap(i, j))
                    TheMap.Block(i, j).waterLevel = 0;
}

void AddMission(const TMission& mission, const TMapPoint& start, bool haveTheme)
{
    TPlayerDefaults& local = TheMap.playerDefaults[0];
    local.initialWood = static_cast<uint32_t>(mission.wood);
    local.initialStone = static_cast<uint32_t>(mission.stone);
    local.initialGold = static_cast<uint32_t>(mission.gold);
    TheMap.playerDefaults[1].enableStarving = 0;
    if (CBuilding* house = Players[0].AddBuilding(5, start.x, start.y - 3))
        house->AddBuildProgress(0.0f, true);
    if (mission.barracks)
    {
        const int bx = start.x + 6, by = start.y - 1;
        Level(bx, by, 5, 6, haveTheme);
        if (CBuilding* barracks = Players[0].AddBuilding(2, bx, by))
            barracks->AddBuildProgress(0.0f, true);
    }
    if (mission.quarry.x >= 0)
    {
        Level(mission.quarry.x, mission.quarry.y, 1, 1, haveTheme);
        if (CBuilding* rock = Players[0].AddResource(3, mission.quarry.x, mission.quarry.y, 800, 0))
            rock->SetResourceAmount(800);
    }
    for (const TBand& band : mission.bands)
        for (int k = 0; k < band.count; ++k)
        {
            int x = 0, y = 0;
            if (!NearestFree(band.x, band.y, &x, &y))
                break;
            if (CUnit* unit = Players[band.owner].AddUnit(band.cast, x, y))
            {
                unit->scriptId = band.specId;
                unit->stance = STANCE_AGGRESSIVE;
            }
        }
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

    if (m.mission)
        AddMission(*m.mission, starts[0], haveTheme);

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
