// The random map generator: parameters, progress, determinism, and generated maps that reload,
// rewrite to the same bytes and are playable.
#include "buildings/C_Building.h"
#include "editor/C_RandomMapGenerator.h"
#include "engine/C_Config.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomGameSettings.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/T_MapObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

namespace
{
// The stream starts with a capacity of 16384 bytes. Only the first size bytes are returned, so two
// writes of the same map compare equal byte for byte.
std::vector<unsigned char> WriteMap()
{
    CMemoryBlock stream;
    stream.Create(16384);
    TheMap.WriteMapFile(&stream);
    return std::vector<unsigned char>(stream.data, stream.data + stream.size);
}

// The bytes are written into a fresh stream, which is then rewound to 0 so that ReadMapFile parses
// from the start. It loads into TheMap and returns whether the read succeeded.
bool ReadMap(const std::vector<unsigned char>& bytes)
{
    CMemoryBlock stream;
    stream.Create(16384);
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0);
    return ReadMapFile(TheMap, stream, true);
}

// Map type 2 gets the islands generator and type 3 the rivers generator. Every other value,
// including 1, uses the base generator.
std::unique_ptr<CRandomMapGenerator> MakeGenerator(int mapType)
{
    if (mapType == 2)
        return std::make_unique<CRandomMapIslands>();
    if (mapType == 3)
        return std::make_unique<CRandomMapRivers>();
    return std::make_unique<CRandomMapGenerator>();
}

// Records every update of the counters.
class CRecordingProgress : public CRandomMapProgress
{
  public:
    // Each call appends the four counters as {state, phase, totalSteps, stepsDone}, the order the
    // progress test indexes. It returns 1 on every call.
    int UpdateProgress() override
    {
        log.push_back({state, phase, totalSteps, stepsDone});
        return 1;
    }
    std::vector<std::vector<int>> log;
};

class GeneratorTest : public ::testing::Test
{
  protected:
    // Every test in the fixture starts with presets and templates present. A test that needs them
    // absent closes the world and calls Open again.
    void SetUp() override { Open(true, true); }
    void TearDown() override { CloseRandomMapWorld(folder); }
    void Open(bool presets, bool templates)
    {
        folder = OpenRandomMapWorld("generator", presets, templates);
        // ASSERT_TRUE inside this void helper only returns from Open. The test body still runs
        // after a failure, with gtest marking it failed.
        ASSERT_TRUE(BuildRandomMapRanges()) << "the full-map range table comes with the built kit";
        LocalPlayerIndex = 0;
    }
    std::string Log() const { return ReadText(folder + "test.log"); }

    // Generates a map from the settings with the seed; returns the file bytes.
    std::vector<unsigned char> Generate(const TRandomGameSettings& settings, uint32_t seed,
                                        CRandomMapProgress* progress = nullptr, int* type = nullptr)
    {
        // The seed is set before the map type is chosen, so both the type and the generation
        // follow from the seed alone.
        SeedRandom(seed);
        const int mapType = ChooseRandomMapType(settings);
        TRandomMapParams params;
        FillRandomMapParams(settings, mapType, params);
        std::unique_ptr<CRandomMapGenerator> generator = MakeGenerator(mapType);
        // A null progress means generation runs without reporting. The output does not depend on
        // it (see SameSeedSameBytes).
        generator->progress = progress;
        generator->Generate(params);
        if (type)
            *type = mapType;
        lastParams = params;
        // Eight start points are copied whatever the player count. Only the first `players` are
        // checked later.
        std::copy(generator->starts, generator->starts + 8, lastStarts);
        return WriteMap();
    }
    std::string folder;
    TRandomMapParams lastParams{};
    TRandomMapPoint lastStarts[8]{};
};

TRandomGameSettings Settings(int size, int land, int players, int theme = 1, int terrain = 3, int resources = 1)
{
    TRandomGameSettings s;
    s.mapSize = size;
    s.landType = land;
    // The settings store the player count minus two, so Settings(..., 4) sets players to 2.
    s.players = players - 2;
    s.mapTheme = theme;
    s.terrainType = terrain;
    s.resources = resources;
    return s;
}

// The table shows that land 1 gives divisors 2 / 1.5 / 4 while lands 2 and 3 give 3 / 2 / 3.
// Resources 1 bound extra amounts to 5000..10000, resources 2 to 8000..20000, and resources 0
// leave them at 0. Width is 64, 128 or 256 for sizes 0..2.
TEST(RandomMapParams, WordsFollowSizeLandAndResources)
{
    struct Case
    {
        int size, land, players, resources;
        int divisor, sites, amount, extra, extraMin, extraMax;
        float inner, outer, margin;
    } cases[] = {
        {0, 1, 2, 0, 2, 5, 12000, 0, 0, 0, 2.0f, 1.5f, 4.0f},
        {1, 2, 2, 1, 2, 12, 40000, 0, 5000, 10000, 3.0f, 2.0f, 3.0f},
        {2, 3, 8, 2, 8, 20, 120000, 4, 8000, 20000, 3.0f, 2.0f, 3.0f},
        {2, 1, 4, 1, 8, 16, 80000, 2, 5000, 10000, 2.0f, 1.5f, 4.0f},
        {1, 1, 4, 2, 4, 15, 60000, 2, 8000, 20000, 2.0f, 1.5f, 4.0f},
    };
    for (const Case& c : cases)
    {
        TRandomMapParams p;
        // Terrain 2 is used, and the land value doubles as the map type passed to
        // FillRandomMapParams.
        FillRandomMapParams(Settings(c.size, c.land, c.players, 1, 2, c.resources), c.land, p);
        EXPECT_EQ(p.width, 64 << c.size);
        EXPECT_EQ(p.islandDivisor, c.divisor);
        EXPECT_EQ(p.sitesPerPlayer, c.sites);
        EXPECT_EQ(p.siteAmount, c.amount);
        EXPECT_EQ(p.extraSites, c.extra);
        EXPECT_EQ(p.extraMin, c.extraMin);
        EXPECT_EQ(p.extraMax, c.extraMax);
        EXPECT_EQ(p.innerDivisor, c.inner);
        EXPECT_EQ(p.outerDivisor, c.outer);
        EXPECT_EQ(p.marginDivisor, c.margin);
        EXPECT_EQ(p.heightAmplitude, 128);
        EXPECT_EQ(p.mountainCount, 0);
    }
    // A random land never gives the rivers map.
    std::set<int> types;
    // Over 200 seeds, land 0 must produce both types 1 and 2 and never 3.
    for (uint32_t seed = 0; seed < 200; ++seed)
    {
        SeedRandom(seed);
        types.insert(ChooseRandomMapType(Settings(2, 0, 4)));
    }
    EXPECT_EQ(types, (std::set<int>{1, 2}));
}

TEST_F(GeneratorTest, ProgressCountsEveryStepAndEndsFull)
{
    CRecordingProgress progress;
    Generate(Settings(0, 1, 2), 5, &progress);
    const int w = 64;
    ASSERT_GE(progress.log.size(), 3u);
    // Entry 0 is not checked. Entry 1 opens phase 0 with a total of w + 14 = 78 steps and none
    // done.
    EXPECT_EQ(progress.log[1], (std::vector<int>{3, 0, w + 14, 0}));
    int phase1 = -1, phase2 = -1;
    for (size_t k = 2; k < progress.log.size(); ++k)
    {
        const std::vector<int>& now = progress.log[k];
        const std::vector<int>& before = progress.log[k - 1];
        if (now[1] != before[1])
        {
            EXPECT_EQ(now[3], before[3]); // a phase change counts nothing
            (now[1] == 1 ? phase1 : phase2) = now[3];
        }
        else
            EXPECT_EQ(now[3], before[3] + 1);
    }
    // With w = 64, phase 0 runs 70 steps to reach 70, phase 1 runs 2 steps to 72, and phase 2 runs
    // the last 6 steps to 78.
    EXPECT_EQ(phase1, w + 6);
    EXPECT_EQ(phase2, w + 8);
    EXPECT_EQ(progress.log.back(), (std::vector<int>{3, 2, w + 14, w + 14}));
}

TEST_F(GeneratorTest, SizeOffTheChunkGridLeavesTheMapAlone)
{
    const std::vector<unsigned char> before = Generate(Settings(0, 1, 2), 1);
    TRandomMapParams params = lastParams;
    // A side of 60 is off the chunk grid, so the generator only logs an error. TheMap keeps the
    // bytes from the generation just before.
    params.width = params.height = 60;
    CRandomMapGenerator generator;
    generator.Generate(params);
    EXPECT_EQ(WriteMap(), before);
    EXPECT_NE(Log().find("#DEBUG: Invalid terra_chunk_size"), std::string::npos);
}

TEST_F(GeneratorTest, SameSeedSameBytes)
{
    const TRandomGameSettings settings = Settings(1, 3, 3, 2, 3, 2);
    CRecordingProgress progress;
    const std::vector<unsigned char> first = Generate(settings, 42, &progress);
    Generate(Settings(0, 1, 2, 3), 7); // another map in between
    // The first run recorded progress and this one does not, yet the bytes match. Neither the
    // progress object nor a generation in between changes the output.
    EXPECT_EQ(Generate(settings, 42), first);
    EXPECT_NE(Generate(settings, 43), first);
}

TEST_F(GeneratorTest, MissingPresetsAndTemplatesLeaveDefaults)
{
    CloseRandomMapWorld(folder);
    Open(false, false);
    // Without presets and templates both errors are logged. Every corner of the 65 x 65 grid keeps
    // the default texture, player 1 falls back to the name "Unknown" as a computer player, and
    // both players still get units.
    Generate(Settings(0, 1, 2, 1, 3), 9);
    const std::string log = Log();
    EXPECT_NE(log.find("#DEBUG: Error loading random-map texture preset file"), std::string::npos);
    EXPECT_NE(log.find("#DEBUG: Error loading name template file"), std::string::npos);
    for (int x = 0; x <= 64; ++x)
        for (int y = 0; y <= 64; ++y)
            ASSERT_EQ(TheMap.CornerTexture[x * MapCornerSize + y], TheMap.defaultTexture);
    EXPECT_STREQ(TheMap.playerDefaults[1].name.c_str(), "Unknown");
    EXPECT_EQ(TheMap.playerDefaults[1].playerType, static_cast<uint32_t>(PLAYER_COMPUTER));
    EXPECT_GT(Players[0].unitCount, 0);
    EXPECT_GT(Players[1].unitCount, 0);
}

TEST_F(GeneratorTest, MissingTemplatesStampNothing)
{
    const TRandomGameSettings settings = Settings(0, 1, 2, 1, 3);
    const std::vector<unsigned char> cones = Generate(settings, 12);
    const std::string templates = folder + "RandomMap/Templates/Mountains/";
    for (int k = 1; k <= 12; ++k)
    {
        CTGA flat;
        flat.Create(16, 16);
        flat.Save((templates + (k < 10 ? "0" : "") + std::to_string(k) + ".tga").c_str());
    }
    const std::vector<unsigned char> flat = Generate(settings, 12);
    // Once the templates folder is gone, generation must match the flat-template bytes: with no
    // templates nothing is stamped.
    std::filesystem::remove_all(templates);
    EXPECT_NE(flat, cones);
    EXPECT_EQ(Generate(settings, 12), flat);
}

TEST_F(GeneratorTest, CrownKingsCarryTheirMarkThroughTheFile)
{
    TRandomGameSettings settings = Settings(1, 1, 4);
    settings.gameType = 1;
    ASSERT_TRUE(ReadMap(Generate(settings, 77)));
    std::set<uint32_t> marks;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < Players[i].unitCount; ++k)
            if (Players[i].unitList[k]->GetUnitCast() == 33)
            {
                // In a gameType 1 game each player's cast-33 units carry scriptId i + 1 after the
                // reload, so the four players hold four distinct marks.
                EXPECT_EQ(static_cast<uint32_t>(Players[i].unitList[k]->scriptId), static_cast<uint32_t>(i + 1));
                marks.insert(static_cast<uint32_t>(Players[i].unitList[k]->scriptId));
            }
    EXPECT_EQ(marks.size(), 4u);
    EXPECT_STREQ(TheMap.playerDefaults[0].scriptName.c_str(), "RandomMap\\defendthecrown_player.ai");
    EXPECT_STREQ(TheMap.playerDefaults[2].scriptName.c_str(), "RandomMap\\defendthecrown_medium.ai");
}

// ---- Playable maps over the settings the menu allows ----------------------------------------

struct TMapRow
{
    // The first six fields feed Settings in order. difficulty, weather and gameType are set on the
    // settings afterwards.
    int size, land, players, theme, terrain, resources, difficulty, weather, gameType;
};

// Blocks a worker reaches from (x, y): dry or shallow, not blocked (trees may be felled).
std::vector<uint8_t> Reach(int x, int y)
{
    std::vector<uint8_t> seen(MapBlockCount, 0);
    // A block is passable at water level 7 or less, and only if it is unblocked or holds a
    // building of resource kind 2.
    auto passable = [](int bx, int by) {
        const TMapBlock& b = TheMap.Block(bx, by);
        const bool tree = b.building && b.building->GetResourceKind() == 2;
        return b.waterLevel <= 7 && (!b.blocked || tree);
    };
    std::queue<std::pair<int, int>> open;
    open.push({x, y});
    // The start block is marked seen without a passability check, so the search always spreads
    // from it. The result is indexed as x * MapMaxSize + y.
    seen[x * MapMaxSize + y] = 1;
    while (!open.empty())
    {
        auto [cx, cy] = open.front();
        open.pop();
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k)
        {
            const int nx = cx + dx[k], ny = cy + dy[k];
            if (!TheMap.IsOnMap(nx, ny) || seen[nx * MapMaxSize + ny] || !passable(nx, ny))
                continue;
            seen[nx * MapMaxSize + ny] = 1;
            open.push({nx, ny});
        }
    }
    return seen;
}

bool Touches(const std::vector<uint8_t>& reach, CBuilding* b)
{
    // The loop covers the footprint plus a one-block ring, from -1 to width inclusive. A resource
    // counts as reached when any block next to it is reachable, even though its own blocks are
    // blocked. Off-map ring blocks are skipped.
    for (int i = -1; i <= b->GetWidth(); ++i)
        for (int j = -1; j <= b->GetHeight(); ++j)
            if (TheMap.IsOnMap(b->x + i, b->y + j) && reach[(b->x + i) * MapMaxSize + b->y + j])
                return true;
    return false;
}

class GeneratedMapTest : public GeneratorTest, public ::testing::WithParamInterface<TMapRow>
{
};

TEST_P(GeneratedMapTest, ReloadsRewritesAndIsPlayable)
{
    const TMapRow row = GetParam();
    // Each row is checked with seeds 1 and 2. Every failure message names the seed.
    for (uint32_t seed : {1u, 2u})
    {
        TRandomGameSettings s = Settings(row.size, row.land, row.players, row.theme, row.terrain, row.resources);
        s.difficulty = row.difficulty;
        s.weather = row.weather;
        s.gameType = row.gameType;
        int type = 0;
        const std::vector<unsigned char> bytes = Generate(s, seed, nullptr, &type);
        const int side = 64 << row.size;
        ASSERT_TRUE(ReadMap(bytes)) << "seed " << seed;
        // Reloading the generated file and writing it again must give the same bytes, so the file
        // format round-trips everything the generator sets.
        ASSERT_EQ(WriteMap(), bytes) << "seed " << seed;
        EXPECT_EQ(TheMap.width, side);

        // Indexed by difficulty 0..3.
        const char* const levels[4] = {"easy.ai", "medium.ai", "hard.ai", "veryhard.ai"};
        const std::string mode = row.gameType ? "defendthecrown_" : "standard_";
        std::set<std::string> names;
        for (int i = 0; i < 8; ++i)
        {
            const TPlayerDefaults& d = TheMap.playerDefaults[i];
            if (i >= row.players)
            {
                EXPECT_EQ(d.playerType, static_cast<uint32_t>(PLAYER_DISABLED));
                continue;
            }
            // Slot 0 is the local player with the mode's player.ai. Every other slot is a computer
            // player with the script for the row's difficulty. Colour and team both equal the slot
            // index.
            EXPECT_EQ(d.playerType, static_cast<uint32_t>(i == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER));
            EXPECT_EQ(std::string(d.scriptName.c_str()),
                      "RandomMap\\" + mode + (i == 0 ? std::string("player.ai") : levels[row.difficulty]));
            EXPECT_EQ(d.colourScheme, static_cast<uint32_t>(i));
            EXPECT_EQ(d.teamId, static_cast<uint32_t>(i));
            EXPECT_EQ(d.startViewX, lastStarts[i].x);
            EXPECT_EQ(d.startViewY, lastStarts[i].y);
            // Only computer players' names are checked: they must be non-empty and distinct. Slot
            // 0's name is not checked.
            if (i > 0)
            {
                EXPECT_GT(d.name.Length(), 0);
                EXPECT_TRUE(names.insert(d.name.c_str()).second) << d.name.c_str();
            }
            // Crown games must give each player at least 6 units, other games at least 5.
            EXPECT_GE(Players[i].unitCount, row.gameType ? 6 : 5) << "player " << i;
        }
        // The corner grid runs 0..side inclusive. Every texture index must be below textureCount
        // and every height at least -80.
        for (int x = 0; x <= side; ++x)
            for (int y = 0; y <= side; ++y)
            {
                ASSERT_LT(TheMap.CornerTexture[x * MapCornerSize + y], TheMap.textureCount);
                ASSERT_GE(TheMap.CornerHeight[x * MapCornerSize + y], -80);
            }

        std::vector<std::vector<uint8_t>> reach;
        for (int i = 0; i < row.players; ++i)
        {
            ASSERT_GT(Players[i].unitCount, 0);
            // Each player's reach starts from the block of its first unit.
            reach.push_back(Reach(Players[i].unitList[0]->blockX, Players[i].unitList[0]->blockY));
        }
        // Every gold mine and rock is reached from some start; each player reaches a gold mine.
        std::vector<CBuilding*> mines;
        // The lambda checks only resource kinds 3 and 4, with kind 4 collected as gold mines. A
        // mine holds either the standard site amount, or an amount in the extra range when extra
        // sites are allowed.
        ForEachBuildingOrigin(TheMap, side, side, [&](CBuilding* b, int, int) {
            if (b->GetResourceKind() != 3 && b->GetResourceKind() != 4)
                return;
            if (b->GetResourceKind() == 4)
            {
                mines.push_back(b);
                const int amount = b->GetResourceAmount();
                EXPECT_TRUE(amount == lastParams.siteAmount ||
                            (amount >= lastParams.extraMin && amount <= lastParams.extraMax && lastParams.extraSites > 0))
                    << amount;
            }
            bool reached = false;
            for (const auto& r : reach)
                reached = reached || Touches(r, b);
            EXPECT_TRUE(reached) << "resource at " << b->x << "," << b->y << " seed " << seed;
        });
        for (int i = 0; i < row.players; ++i)
        {
            bool own = false;
            for (CBuilding* mine : mines)
                own = own || Touches(reach[i], mine);
            EXPECT_TRUE(own) << "player " << i << " seed " << seed;
            for (int j = 0; j < row.players; ++j)
            {
                const TRandomMapPoint& s2 = lastStarts[j];
                const CUnit* u = Players[j].unitList[0];
                const bool reaches = reach[i][u->blockX * MapMaxSize + u->blockY] != 0;
                // On islands (type 2) a player reaches only its own start. On every other map each
                // start reaches every start.
                if (type == 2)
                    EXPECT_EQ(reaches, i == j) << i << " and " << j << " seed " << seed;
                else
                    EXPECT_TRUE(reaches) << i << " to " << j << " (" << s2.x << "," << s2.y << ") seed " << seed;
            }
        }
    }
}

// Sizes, lands and player counts the menu allows; other settings spread over the rows.
INSTANTIATE_TEST_SUITE_P(
    MenuSettings, GeneratedMapTest,
    ::testing::Values(TMapRow{0, 1, 2, 1, 1, 0, 0, 1, 0}, TMapRow{0, 3, 2, 2, 2, 1, 1, 2, 1},
                      TMapRow{1, 1, 4, 3, 3, 2, 2, 3, 0}, TMapRow{1, 2, 2, 0, 0, 0, 3, 0, 1},
                      TMapRow{1, 3, 3, 1, 3, 1, 0, 1, 0}, TMapRow{1, 0, 2, 2, 1, 2, 1, 2, 0},
                      TMapRow{2, 1, 8, 1, 3, 2, 2, 0, 0}, TMapRow{2, 2, 4, 2, 2, 1, 3, 1, 1},
                      TMapRow{2, 3, 8, 3, 3, 2, 0, 2, 0}, TMapRow{2, 3, 5, 0, 0, 0, 1, 3, 1},
                      TMapRow{2, 2, 3, 1, 1, 2, 2, 1, 0}, TMapRow{2, 1, 6, 2, 3, 1, 3, 0, 1}),
    [](const ::testing::TestParamInfo<TMapRow>& info) {
        const TMapRow& r = info.param;
        // For example, row 0 is named Size64Land1Players2Row0. The row index keeps names unique
        // when two rows share size, land and players.
        return "Size" + std::to_string(64 << r.size) + "Land" + std::to_string(r.land) + "Players" +
               std::to_string(r.players) + "Row" + std::to_string(info.index);
    });

// Past the menu's limits: the run ends and the file reloads.
TEST_F(GeneratorTest, RowsPastTheLimitsEndAndReload)
{
    struct Case
    {
        int type, side, players, divisor;
    } cases[] = {{3, 64, 8, 2}, {2, 64, 8, 1}, {2, 128, 8, 2}};
    for (const Case& c : cases)
    {
        TRandomMapParams params;
        // A side of 64 maps to size 0 and anything else to size 1. The islandDivisor from the
        // parameters is then overridden.
        FillRandomMapParams(Settings(c.side == 64 ? 0 : 1, c.type, c.players), c.type, params);
        params.islandDivisor = c.divisor;
        SeedRandom(3);
        std::unique_ptr<CRandomMapGenerator> generator = MakeGenerator(c.type);
        // The generator must return, and the map it leaves must reload and rewrite to identical
        // bytes.
        generator->Generate(params);
        const std::vector<unsigned char> bytes = WriteMap();
        ASSERT_TRUE(ReadMap(bytes));
        EXPECT_EQ(WriteMap(), bytes);
    }
}
} // namespace
