// The nearest-building searches against a plain copy of the designed flood, over the states of a
// seeded whole game: at each look every unit on the map searches for a storage, a free keep and a
// rock (with no cost limit) on behalf of both players and of an empty slot (which has no answer):
// the end block and the building found must be the flood's, the route a valid one no dearer than
// the flood's.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGameTest.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "script/C_ComputerAI.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t Minute = 60 * 1000;

struct TFloodResult
{
    CBuilding* found = nullptr;
    int endX = -1, endY = -1;
    int cost = 0;
    std::vector<uint8_t> steps; // first step first
};

bool Occupied(int x, int y)
{
    const TMapBlock& b = TheMap.Block(x, y);
    return b.blocked && (!b.building || b.building->GetResourceKind() != 2);
}

bool Passable(const TMapBlock& b, CUnit* searcher)
{
    if (searcher && b.unit == searcher) return true;
    if (!b.unit) return b.waterLevel < 7 && !b.blocked;
    return b.unit->moving && (!searcher || searcher->speed <= b.unit->speed);
}

// The designed breadth-first frame for a searcher's square, written plainly: a ring of 20,000 blocks,
// straight steps then diagonals, a block taken again when reached cheaper, steps that would cost
// limit blocks refused (0: no limit). accept (x, y) ends the search at the block it was reached
// from; walk (x, y) queues it.
struct TPlainSearch
{
    bool found = false;
    int endX = -1, endY = -1, placeX = -1, placeY = -1;
    int cost = 0;
    std::vector<uint8_t> steps; // first step first
};

TPlainSearch PlainSquareSearch(int sx, int sy, int side, int limit, const std::function<bool(int, int)>& occupied,
                               const std::function<bool(int, int)>& accept, const std::function<bool(int, int)>& walk)
{
    static std::vector<int> cost(MapBlockCount), ring(20000);
    static std::vector<uint8_t> direction(MapBlockCount);
    std::fill(cost.begin(), cost.end(), INT_MAX);
    TPlainSearch result;
    const int maxX = TheMap.width - side, maxY = TheMap.height - side;
    if (sx < 0 || sy < 0 || sx > maxX || sy > maxY) return result;
    int head = -1, tail = 0, count = 1;
    ring[0] = sx * 256 + sy;
    cost[ring[0]] = 0;
    const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    while (count > 0)
    {
        if (++head == 20000) head = 0;
        const int from = ring[head];
        count--;
        const int x = from / 256, y = from % 256;
        for (int d : order)
        {
            const int c = cost[from] + ((d & 1) ? 14 : 10);
            if (limit && c >= limit * 10) continue;
            const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
            if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
            const int n = nx * 256 + ny;
            if (c >= cost[n]) continue;
            if ((d & 1) && (occupied(nx, ny) || occupied(nx, y) || occupied(x, ny))) continue;
            if (accept(nx, ny))
            {
                result.found = true;
                result.endX = x;
                result.endY = y;
                result.placeX = nx;
                result.placeY = ny;
                result.cost = cost[from];
                for (int bx = x, by = y; bx != sx || by != sy;)
                {
                    const int k = direction[bx * 256 + by];
                    result.steps.insert(result.steps.begin(), static_cast<uint8_t>(k));
                    bx -= PathDirectionX[k];
                    by -= PathDirectionY[k];
                }
                return result;
            }
            if (walk(nx, ny) && count < 20000)
            {
                cost[n] = c;
                direction[n] = static_cast<uint8_t>(d);
                if (++tail == 20000) tail = 0;
                ring[tail] = n;
                count++;
            }
        }
    }
    return result;
}

// The plain frame for single land blocks: the first neighbour holding a building that match accepts
// ends the search at the block it was reached from.
TFloodResult PlainFlood(int sx, int sy, int owner, CUnit* searcher, const std::function<bool(const TMapBlock&)>& match)
{
    (void)owner;
    TFloodResult result;
    const TPlainSearch plain = PlainSquareSearch(
        sx, sy, 1, 0, Occupied,
        [&](int x, int y) {
            const TMapBlock& b = TheMap.Block(x, y);
            if (!b.building || !match(b)) return false;
            result.found = b.building;
            return true;
        },
        [&](int x, int y) { return Passable(TheMap.Block(x, y), searcher); });
    if (!plain.found) return result;
    result.endX = plain.endX;
    result.endY = plain.endY;
    result.cost = plain.cost;
    result.steps = plain.steps;
    return result;
}

// The match of search kind 0 (storage), 1 (free keep) or 2 (a rock) for owner.
std::function<bool(const TMapBlock&)> KindMatch(int kind, int owner)
{
    return [kind, owner](const TMapBlock& b) {
        CBuilding* building = b.building;
        if (kind == 2) return building->GetBuildingCast() == 10 && building->GetResourceKind() == 3;
        if (building->owner != owner || !building->IsAlive()) return false;
        if (kind == 0) return building->IsStorage();
        return building->GetBuildingCast() == 11 && !static_cast<CBuildingKeep*>(building)->king;
    };
}

// One search of the kind from (sx, y) against the flood: the building found, the end block and the
// counters the same, the route a valid one no dearer than the flood's. True when it found one.
bool ExpectAsFlood(CPathFinder& finder, int kind, int owner, CUnit* searcher, int sx, int sy)
{
    static std::vector<uint8_t> buffer(65536);
    const TFloodResult expected = PlainFlood(sx, sy, owner, searcher, KindMatch(kind, owner));
    int end[2] = {-1, -1};
    finder.SetUnit(owner, searcher);
    const int searches = finder.searches, failures = finder.failures;
    const TPathDirections out(buffer.data(), 65536);
    const int n = kind == 0   ? finder.FindStorage(sx, sy, out, end)
                  : kind == 1 ? finder.FindGarrisonKeep(sx, sy, out, end)
                              : finder.FindResource(sx, sy, 3, false, 0, out, end);
    EXPECT_EQ(finder.foundObject, expected.found) << "kind " << kind;
    if (finder.foundObject != expected.found) return false;
    if (!expected.found)
    {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(finder.failures, failures + 1);
        return false;
    }
    EXPECT_EQ(finder.searches, searches + 1);
    EXPECT_EQ(end[0], expected.endX);
    EXPECT_EQ(end[1], expected.endY);
    int x = sx, y = sy, cost = 0;
    for (int s = 0; s < n; s++)
    {
        const int d = buffer[n - 1 - s];
        const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
        EXPECT_TRUE(TheMap.IsOnMap(nx, ny));
        if (!TheMap.IsOnMap(nx, ny)) return true;
        EXPECT_TRUE(Passable(TheMap.Block(nx, ny), searcher)) << "step " << s;
        if (d & 1) { EXPECT_FALSE(Occupied(nx, ny) || Occupied(nx, y) || Occupied(x, ny)) << "step " << s; }
        cost += (d & 1) ? 14 : 10;
        x = nx;
        y = ny;
    }
    EXPECT_EQ(x, expected.endX);
    EXPECT_EQ(y, expected.endY);
    EXPECT_LE(cost, expected.cost);
    return true;
}

class PathFinderWholeGame : public KitGameTest
{
};

TEST_F(PathFinderWholeGame, NearestBuildingSearchesAnswerAsTheFlood)
{
    Config.Logging = 0;
    ASSERT_TRUE(LoadKitMap("Green Valley.world", 91));
    CHeadlessGame game;
    game.Start(91);
    Players[0].kind = PLAYER_COMPUTER;
    Players[0].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_hard.ai");
    Players[1].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_veryhard.ai");
    int compared = 0, foundCount = 0, noneCount = 0;
    for (uint32_t minutes : {1u, 6u, 12u, 20u})
    {
        game.RunUntilMs(minutes * Minute);
        for (int p = 0; p < PlayerCount; p++)
            for (int i = 0; i < Players[p].unitCount; i++)
            {
                CUnit* unit = Players[p].unitList[i];
                if (!unit->placed) continue;
                // Its own player, the other one, and a slot with nothing on the map.
                for (int owner : {unit->owner, unit->owner == 0 ? 1 : 0, 5})
                {
                    SCOPED_TRACE(testing::Message() << "minute " << minutes << " unit at " << unit->blockX << ","
                                                    << unit->blockY << " owner " << owner);
                    for (int kind = 0; kind < 3; kind++)
                    {
                        compared++;
                        if (ExpectAsFlood(ThePathFinder, kind, owner, unit, unit->blockX, unit->blockY))
                            foundCount++;
                        else
                            noneCount++;
                        if (HasFailure()) return;
                    }
                }
            }
    }
    EXPECT_GT(foundCount, 100);
    EXPECT_GT(noneCount, 100);
    RecordProperty("compared", compared);
}
} // namespace

namespace
{
// Seeded towns: storages and keeps of player 0 in a town closed by a wall or a moat, player 1's
// storage outside; between rounds of searches the wall opens and closes, a unit stands in the gap
// or a ship in the moat, a storage dies and one is built outside, and random blocks change.
class CSeedBuilding : public CBuilding
{
  public:
    CSeedBuilding(int x, int y, int owner, int side) : CBuilding(x, y, owner), side(side) { buildProgress = 100.0f; }
    int GetWidth() override { return side; }
    int GetHeight() override { return side; }
    int GetBuildingCast() override { return 7; }
    bool IsStorage() override { return true; }
    int side;
};

class CSeedUnit : public CUnit
{
  public:
    CSeedUnit(int x, int y, bool isMoving) : CUnit(x, y, 0)
    {
        moving = isMoving ? 1 : 0;
        speed = 0.1f;
    }
};

void Cover(CBuilding* building, int side)
{
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
        {
            TheMap.Block(building->x + i, building->y + j).building = building;
            TheMap.Block(building->x + i, building->y + j).blocked = 1;
        }
}

struct TSeedCase
{
    const char* name;
    unsigned seed;
    int closure; // 0 open town, 1 wall, 2 moat
    double density;
};

TEST(PathFinderNearestSeeded, AnswersAsTheFloodWhileTheTownChanges)
{
    Config.Logging = 0;
    const TSeedCase cases[] = {
        {"open town", 7, 0, 0.15}, {"walled town", 11, 1, 0.10}, {"moat", 13, 2, 0.12}, {"dense walled", 17, 1, 0.30}};
    constexpr int Side = 96, Low = 36, High = 60; // the town's closure runs along Low and High
    int found = 0, none = 0;
    for (const TSeedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TheMap.width = TheMap.height = Side;
        for (TMapBlock& block : TheMap.Blocks)
        {
            block = TMapBlock{};
            block.regionId = NoRegion;
            block.decorationObject = NoDecorationObject;
        }
        std::mt19937 rng(c.seed);
        for (int x = 0; x < Side; x++)
            for (int y = 0; y < Side; y++)
                if (std::uniform_real_distribution<double>(0, 1)(rng) < c.density) TheMap.Block(x, y).blocked = 1;
        for (int x = Low + 1; x < High; x++)
            for (int y = Low + 1; y < High; y++) TheMap.Block(x, y).blocked = 0;
        auto closure = [&](int x, int y) {
            TMapBlock& b = TheMap.Block(x, y);
            if (c.closure == 2)
                b.waterLevel = 7;
            else
                b.blocked = c.closure == 1 ? 1 : 0;
        };
        for (int i = Low; i <= High; i++)
        {
            closure(Low, i);
            closure(High, i);
            closure(i, Low);
            closure(i, High);
        }
        std::vector<std::unique_ptr<CSeedBuilding>> storages;
        for (int i = 0; i < 4; i++) storages.push_back(std::make_unique<CSeedBuilding>(40 + i * 5, 42 + (i % 2) * 9, 0, 2 + i % 2));
        storages.push_back(std::make_unique<CSeedBuilding>(10, 80, 1, 2));
        for (auto& s : storages) Cover(s.get(), s->side);
        CBuildingKeep keep(48, 52, 0), taken(52, 40, 0);
        Cover(&keep, 4);
        Cover(&taken, 4);
        CSeedUnit king(0, 0, false);
        taken.king = &king;
        std::vector<std::unique_ptr<CSeedUnit>> units;
        auto addUnit = [&](int x, int y, bool isMoving) {
            units.push_back(std::make_unique<CSeedUnit>(x, y, isMoving));
            TheMap.Block(x, y).unit = units.back().get();
            return units.back().get();
        };
        for (int i = 0; i < 60; i++)
        {
            const int x = static_cast<int>(rng() % Side), y = static_cast<int>(rng() % Side);
            const TMapBlock& b = TheMap.Block(x, y);
            if (!b.unit && !b.building && !b.blocked && b.waterLevel < 7) addUnit(x, y, rng() % 2);
        }
        std::unique_ptr<CSeedBuilding> outside;
        auto finder = std::make_unique<CPathFinder>();
        for (int round = 0; round < 6; round++)
        {
            SCOPED_TRACE(testing::Message() << "round " << round);
            if (round == 1)
            {
                TheMap.Block(High, 47).blocked = 0;
                TheMap.Block(High, 47).waterLevel = 0;
            }
            if (round == 2) closure(High, 47);
            if (round == 3) addUnit(Low, 50, true); // stands in the wall or sails the moat
            if (round == 4)
            {
                TheMap.Block(Low, 50).unit = nullptr;
                storages[1]->health = 0.0f;
            }
            if (round == 5)
            {
                outside = std::make_unique<CSeedBuilding>(80, 12, 0, 2);
                Cover(outside.get(), 2);
            }
            for (int i = 0; i < 3 * round; i++)
            {
                TMapBlock& b = TheMap.Block(static_cast<int>(rng() % Side), static_cast<int>(rng() % Side));
                if (!b.building && !b.unit) b.blocked ^= 1;
            }
            for (int q = 0; q < 50; q++)
            {
                const int sx = static_cast<int>(rng() % Side), sy = static_cast<int>(rng() % Side);
                const TMapBlock& b = TheMap.Block(sx, sy);
                CUnit* searcher = nullptr;
                if (!b.unit && !b.building && q % 3 == 0) searcher = addUnit(sx, sy, false);
                SCOPED_TRACE(testing::Message() << "from " << sx << "," << sy);
                for (int owner : {0, 1, 2})
                    for (int kind : {0, 1})
                    {
                        if (ExpectAsFlood(*finder, kind, owner, searcher, sx, sy))
                            found++;
                        else
                            none++;
                        if (testing::Test::HasFailure()) return;
                    }
                if (searcher) TheMap.Block(sx, sy).unit = nullptr;
            }
        }
        // The map outlives the buildings and units: nothing may point at them.
        for (TMapBlock& block : TheMap.Blocks) block = TMapBlock{};
    }
    EXPECT_GT(found, 500);
    EXPECT_GT(none, 500);
}
} // namespace

namespace
{
// Whether every block of the square at (x, y) passes test.
template <class Test> bool EveryBlock(int x, int y, int side, Test&& test)
{
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
            if (!test(TheMap.Block(x + i, y + j))) return false;
    return true;
}

bool FreeGround(const TMapBlock& b) { return b.waterLevel <= 7 && !b.blocked && !b.unit; }

// The ship's cell test on water: every block water, open, and empty, the ship itself, or a unit
// moving at least as fast.
bool ShipPasses(int x, int y, int side, CUnit* ship)
{
    return EveryBlock(x, y, side, [&](const TMapBlock& b) {
        if (ship && b.unit == ship) return true;
        if (b.waterLevel < 7 || b.blocked) return false;
        return !b.unit || (b.unit->moving && (!ship || b.unit->speed >= ship->speed));
    });
}

bool SquareOccupied(int x, int y, int side)
{
    return !EveryBlock(x, y, side, [](const TMapBlock& b) {
        return !(b.blocked && (!b.building || b.building->GetResourceKind() != 2));
    });
}

// The route in buffer (n steps, last step first) from (sx, sy): on the map, each block passing,
// diagonals clear, ending at the designed search's end at no more cost.
bool ExpectRoute(const uint8_t* buffer, int n, int sx, int sy, int side, const TPlainSearch& expected,
                 const std::function<bool(int, int)>& passes)
{
    int x = sx, y = sy, cost = 0;
    for (int s = 0; s < n; s++)
    {
        const int d = buffer[n - 1 - s];
        const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
        if (nx < 0 || ny < 0 || nx > TheMap.width - side || ny > TheMap.height - side) return false;
        if (!passes(nx, ny)) return false;
        if ((d & 1) && (SquareOccupied(nx, ny, side) || SquareOccupied(nx, y, side) || SquareOccupied(x, ny, side)))
            return false;
        cost += (d & 1) ? 14 : 10;
        x = nx;
        y = ny;
    }
    return x == expected.endX && y == expected.endY && cost <= expected.cost;
}

class CSeedShip : public CUnit
{
  public:
    CSeedShip(int x, int y, int owner, bool isMoving, float unitSpeed) : CUnit(x, y, owner)
    {
        moving = isMoving ? 1 : 0;
        speed = unitSpeed;
    }
};

class CSeedSite : public CBuilding
{
  public:
    CSeedSite(int x, int y, int owner, float progress) : CBuilding(x, y, owner) { buildProgress = progress; }
    int GetWidth() override { return 3; }
    int GetHeight() override { return 3; }
    int GetBuildingCast() override { return 5; }
};

// Seeded coasts: a sea in the north with a closed harbour, land with a lake, blocked rocks, ships and units
// of two players standing or moving on both, and building sites of both players (some finished);
// between rounds units come and go, sites finish or fall and blocks change. Every search is compared
// with the designed one: the end block and building (or place) the same, the builder's route the
// same, the ship's route a valid one no dearer.
TEST(PathFinderNearestSeeded, BuilderAndShipSearchesAnswerAsTheDesignedSearch)
{
    Config.Logging = 0;
    constexpr int Side = 96;
    int compared = 0, found = 0;
    for (unsigned seed : {3u, 5u, 8u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TheMap.width = TheMap.height = Side;
        for (TMapBlock& block : TheMap.Blocks)
        {
            block = TMapBlock{};
            block.regionId = NoRegion;
            block.decorationObject = NoDecorationObject;
        }
        std::mt19937 rng(seed);
        auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        for (int x = 0; x < Side; x++)
        {
            const int coast = 30 + static_cast<int>(6 * std::sin(x * 0.2 + seed));
            for (int y = 0; y < Side; y++)
            {
                TMapBlock& b = TheMap.Block(x, y);
                const int lx = x - 60, ly = y - 65;
                const bool lake = lx * lx + ly * ly < 120;
                b.waterLevel = static_cast<uint8_t>(y < coast || lake ? (y == coast - 1 ? 7 : 12) : 2);
                if (chance(b.waterLevel > 7 ? 0.04 : 0.12)) b.blocked = 1;
            }
        }
        // A harbour closed by rocks: ships in it reach no coast.
        for (int i = 0; i <= 24; i++)
            for (int j = 0; j <= 16; j++)
                TheMap.Block(10 + i, 3 + j).blocked = i == 0 || i == 24 || j == 0 || j == 16 ? 1 : 0;
        std::vector<std::unique_ptr<CSeedShip>> units;
        auto addUnit = [&](int x, int y, int owner, bool isMoving) -> CSeedShip* {
            TMapBlock& b = TheMap.Block(x, y);
            if (b.unit || b.building || b.blocked) return nullptr;
            units.push_back(std::make_unique<CSeedShip>(x, y, owner, isMoving, 0.05f + 0.05f * (rng() % 3)));
            b.unit = units.back().get();
            return units.back().get();
        };
        for (int i = 0; i < 500; i++)
            addUnit(static_cast<int>(rng() % Side), static_cast<int>(rng() % Side), static_cast<int>(rng() % 2), chance(0.5));
        std::vector<std::unique_ptr<CSeedSite>> sites;
        for (int i = 0; i < 14; i++)
        {
            const int x = 4 + static_cast<int>(rng() % (Side - 8)), y = 34 + static_cast<int>(rng() % (Side - 40));
            sites.push_back(std::make_unique<CSeedSite>(x, y, i % 3 == 2 ? 1 : 0, i % 4 == 3 ? 100.0f : 30.0f));
            for (int a = 0; a < 3; a++)
                for (int c = 0; c < 3; c++)
                {
                    TMapBlock& b = TheMap.Block(x + a, y + c);
                    b.building = sites.back().get();
                    b.blocked = 1;
                    CGameMap::SyncTree(b);
                }
        }
        auto finder = std::make_unique<CPathFinder>();
        std::vector<uint8_t> buffer(65536);
        for (int round = 0; round < 4; round++)
        {
            SCOPED_TRACE(testing::Message() << "round " << round);
            if (round > 0)
            {
                for (int i = 0; i < 40; i++)
                {
                    TMapBlock& b = TheMap.Block(static_cast<int>(rng() % Side), static_cast<int>(rng() % Side));
                    if (b.unit && !b.building)
                        b.unit = nullptr;
                    else if (!b.building)
                        b.blocked ^= 1;
                }
                for (int i = 0; i < 40; i++)
                    addUnit(static_cast<int>(rng() % Side), static_cast<int>(rng() % Side), static_cast<int>(rng() % 2),
                            chance(0.5));
                // A site finishes, one falls, and a unit steps onto a site.
                sites[static_cast<size_t>(round)]->buildProgress = 100.0f;
                sites[static_cast<size_t>(round + 4)]->health = 0.0f;
                TMapBlock& onSite = TheMap.Block(sites[static_cast<size_t>(round + 8)]->x + 1, sites[static_cast<size_t>(round + 8)]->y);
                if (!onSite.unit) onSite.unit = units.front().get();
            }
            for (int q = 0; q < 120; q++)
            {
                const int sx = static_cast<int>(rng() % Side), sy = static_cast<int>(rng() % Side);
                const int owner = static_cast<int>(rng() % 3);
                CUnit* searcher = TheMap.Block(sx, sy).unit;
                if (searcher && searcher->owner != owner && chance(0.5)) searcher = nullptr;
                SCOPED_TRACE(testing::Message() << "from " << sx << "," << sy << " owner " << owner);
                finder->SetUnit(owner, searcher);
                int end[2] = {-1, -1};

                // The builder's search for a site to finish, single blocks over land.
                for (int limit : {15, 4, 40, 0})
                {
                    const TPlainSearch expected = PlainSquareSearch(
                        sx, sy, 1, limit, [](int x, int y) { return SquareOccupied(x, y, 1); },
                        [&](int x, int y) {
                            const TMapBlock& b = TheMap.Block(x, y);
                            return b.building && b.building->owner == owner && b.building->IsAlive() &&
                                   b.building->buildProgress != 100.0f && !b.unit;
                        },
                        [&](int x, int y) { return Passable(TheMap.Block(x, y), searcher); });
                    const int failures = finder->failures;
                    end[0] = end[1] = -1;
                    const int n = finder->FindBDToBuild(sx, sy, limit, TPathDirections(buffer.data(), 65536), end);
                    compared++;
                    EXPECT_EQ(finder->foundObject, expected.found ? TheMap.Block(expected.placeX, expected.placeY).building : nullptr)
                        << "limit " << limit;
                    EXPECT_EQ(finder->failures, failures + (expected.found ? 0 : 1));
                    if (!expected.found) continue;
                    found++;
                    EXPECT_EQ(end[0], expected.endX) << "limit " << limit;
                    EXPECT_EQ(end[1], expected.endY) << "limit " << limit;
                    if (limit == 0)
                    {
                        // Without a limit the route is a cheapest one.
                        EXPECT_TRUE(ExpectRoute(buffer.data(), n, sx, sy, 1, expected,
                                                [&](int x, int y) { return Passable(TheMap.Block(x, y), searcher); }));
                        continue;
                    }
                    ASSERT_EQ(n, static_cast<int>(expected.steps.size())) << "limit " << limit;
                    for (int s = 0; s < n; s++) EXPECT_EQ(buffer[n - 1 - s], expected.steps[s]) << "step " << s;
                }

                // The ship's search for a coast and for a place to land a unit, by square sizes.
                for (int side = 1; side <= 3; side++)
                {
                    const int limit = q % 4 == 0 ? static_cast<int>(rng() % 6) : 0;
                    auto occupied = [side](int x, int y) { return SquareOccupied(x, y, side); };
                    const TPlainSearch coast = PlainSquareSearch(
                        sx, sy, side, limit, occupied,
                        [side](int x, int y) {
                            return !EveryBlock(x, y, side, [](const TMapBlock& b) { return !FreeGround(b); });
                        },
                        [&](int x, int y) { return ShipPasses(x, y, side, searcher); });
                    const int failures = finder->failures;
                    end[0] = end[1] = -1;
                    const int n = finder->FindUngarrisonCoast(sx, sy, side, limit, TPathDirections(buffer.data(), 65536), end);
                    compared++;
                    EXPECT_EQ(finder->failures, failures + (coast.found ? 0 : 1)) << "coast, side " << side;
                    if (coast.found)
                    {
                        found++;
                        EXPECT_EQ(end[0], coast.endX) << "coast, side " << side;
                        EXPECT_EQ(end[1], coast.endY) << "coast, side " << side;
                        EXPECT_TRUE(ExpectRoute(buffer.data(), n, sx, sy, side, coast,
                                                [&](int x, int y) { return ShipPasses(x, y, side, searcher); }));
                    }
                    else
                        EXPECT_EQ(n, 0);

                    const int placeLimit = static_cast<int>(rng() % 30);
                    const TPlainSearch place = PlainSquareSearch(
                        sx, sy, side, placeLimit, occupied,
                        [side](int x, int y) { return EveryBlock(x, y, side, FreeGround); },
                        [&](int x, int y) {
                            const TMapBlock& b = TheMap.Block(x, y);
                            return FreeGround(b) || (b.unit && (b.unit == searcher || b.unit->owner == owner));
                        });
                    end[0] = end[1] = -1;
                    compared++;
                    EXPECT_EQ(finder->FindUngarrUnitPos(sx, sy, side, placeLimit, end), place.found ? 1 : 0)
                        << "place, side " << side << " limit " << placeLimit;
                    if (place.found)
                    {
                        found++;
                        EXPECT_EQ(end[0], place.placeX);
                        EXPECT_EQ(end[1], place.placeY);
                    }
                }
                if (testing::Test::HasFailure()) return;
            }
        }
        for (TMapBlock& block : TheMap.Blocks) block = TMapBlock{};
    }
    EXPECT_GT(found, compared / 4);
    RecordProperty("compared", compared);
}
} // namespace
