// The nearest-building searches against a plain copy of the designed flood, over the states of a
// seeded whole game: at each look every unit on the map searches for a storage, a free keep and a
// rock (with no cost limit) on behalf of both players and of an empty slot (which has no answer):
// the end block and the building found must be the flood's, the route a valid one no dearer than
// the flood's.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGame.h"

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
#include <functional>
#include <memory>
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

// The designed breadth-first frame for single land blocks, written plainly: a ring of 20,000 blocks,
// straight steps then diagonals, a block taken again when reached cheaper, the first matching
// neighbour ends the search at the block it was reached from.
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

TFloodResult PlainFlood(int sx, int sy, int owner, CUnit* searcher, const std::function<bool(const TMapBlock&)>& match)
{
    static std::vector<int> cost(MapBlockCount), ring(20000);
    static std::vector<uint8_t> direction(MapBlockCount);
    std::fill(cost.begin(), cost.end(), INT_MAX);
    TFloodResult result;
    int head = -1, tail = 0, count = 1;
    ring[0] = sx * 256 + sy;
    cost[ring[0]] = 0;
    const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    auto occupied = [](int x, int y) { return Occupied(x, y); };
    auto passable = [&](const TMapBlock& b) { return Passable(b, searcher); };
    (void)owner;
    while (count > 0)
    {
        if (++head == 20000) head = 0;
        const int from = ring[head];
        count--;
        const int x = from / 256, y = from % 256;
        for (int d : order)
        {
            const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
            if (nx < 0 || ny < 0 || nx >= TheMap.width || ny >= TheMap.height) continue;
            const int c = cost[from] + ((d & 1) ? 14 : 10);
            const int n = nx * 256 + ny;
            if (c >= cost[n]) continue;
            if ((d & 1) && (occupied(nx, ny) || occupied(nx, y) || occupied(x, ny))) continue;
            const TMapBlock& b = TheMap.Block(nx, ny);
            if (b.building && match(b))
            {
                result.found = b.building;
                result.endX = x;
                result.endY = y;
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
            if (passable(b) && count < 20000)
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

class PathFinderWholeGame : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { open = OpenKitGame("pathfinderwholegame"); }
    static void TearDownTestSuite()
    {
        if (open) CloseKitGame();
        open = false;
    }
    void SetUp() override
    {
        if (!open) GTEST_SKIP() << "the kit is not built or no display can be made";
    }
    void TearDown() override
    {
        for (CPlayer& p : Players) p.computerAI.DeleteBattlePlans();
        TheMap.Free();
    }
    static bool open;
};
bool PathFinderWholeGame::open = false;

TEST_F(PathFinderWholeGame, NearestBuildingSearchesAnswerAsTheFlood)
{
    Config.Logging = 0;
    ASSERT_TRUE(LoadKitMap("Green Valley.world", 91));
    CHeadlessGame game;
    game.Start(91);
    Players[0].kind = PLAYER_COMPUTER;
    Players[0].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_hard.ai");
    Players[1].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_veryhard.ai");
    std::vector<uint8_t> buffer(65536);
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
                        const std::function<bool(const TMapBlock&)> match = [&](const TMapBlock& b) {
                            CBuilding* building = b.building;
                            if (kind == 2) return building->GetBuildingCast() == 10 && building->GetResourceKind() == 3;
                            if (building->owner != owner || !building->IsAlive()) return false;
                            if (kind == 0) return building->IsStorage();
                            return building->GetBuildingCast() == 11 && !static_cast<CBuildingKeep*>(building)->king;
                        };
                        const TFloodResult expected = PlainFlood(unit->blockX, unit->blockY, owner, unit, match);
                        int end[2] = {-1, -1};
                        ThePathFinder.SetUnit(owner, unit);
                        const int searches = ThePathFinder.searches, failures = ThePathFinder.failures;
                        const TPathDirections out(buffer.data(), 65536);
                        const int n =
                            kind == 0   ? ThePathFinder.FindStorage(unit->blockX, unit->blockY, out, end)
                            : kind == 1 ? ThePathFinder.FindGarrisonKeep(unit->blockX, unit->blockY, out, end)
                                        : ThePathFinder.FindResource(unit->blockX, unit->blockY, 3, false, 0, out, end);
                        compared++;
                        ASSERT_EQ(ThePathFinder.foundObject, expected.found) << "kind " << kind;
                        if (!expected.found)
                        {
                            noneCount++;
                            EXPECT_EQ(n, 0);
                            EXPECT_EQ(ThePathFinder.failures, failures + 1);
                            continue;
                        }
                        foundCount++;
                        EXPECT_EQ(ThePathFinder.searches, searches + 1);
                        ASSERT_EQ(end[0], expected.endX);
                        ASSERT_EQ(end[1], expected.endY);
                        // The route: over passable blocks by allowed steps to the end, and no
                        // dearer than the flood's.
                        int x = unit->blockX, y = unit->blockY, cost = 0;
                        for (int s = 0; s < n; s++)
                        {
                            const int d = buffer[n - 1 - s];
                            const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
                            ASSERT_TRUE(TheMap.IsOnMap(nx, ny));
                            ASSERT_TRUE(Passable(TheMap.Block(nx, ny), unit)) << "step " << s;
                            if (d & 1) ASSERT_FALSE(Occupied(nx, ny) || Occupied(nx, y) || Occupied(x, ny)) << "step " << s;
                            cost += (d & 1) ? 14 : 10;
                            x = nx;
                            y = ny;
                        }
                        EXPECT_EQ(x, expected.endX);
                        EXPECT_EQ(y, expected.endY);
                        EXPECT_LE(cost, expected.cost);
                    }
                }
            }
    }
    EXPECT_GT(foundCount, 100);
    EXPECT_GT(noneCount, 100);
    RecordProperty("compared", compared);
}
} // namespace
