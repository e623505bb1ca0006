// The map view: visible-block scan and picking against brute force, water and shore values, the
// camera, minimap clicks and textures, box selection.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_PathFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Services with everything visible unless a test says otherwise.
class TestServices : public CMapViewServices
{
  public:
    // Player 0 counts as the local player, so every unit built with a last constructor argument of
    // 0 is treated as an own unit by selection and minimap colouring.
    int LocalPlayer() override { return 0; }
    // Fog is all or nothing here: 0 for a block in the hidden set and 255 for every other block.
    int FogLevel(int x, int y) override { return hidden.count({x, y}) ? 0 : 255; }
    bool IsExploredAndVisible(int x, int y) override { return !hidden.count({x, y}); }
    // Every building meets any rectangle unless the test puts it in outsideB.
    bool BuildingMeetsRect(CBuilding* building, int, int, int, int) override { return !outsideB.count(building); }
    // A unit never entered in hits reports tick 0, far older than now, so it counts as not
    // recently hit.
    uint32_t UnitLastHitTick(CUnit* unit) override { return hits.count(unit) ? hits[unit] : 0; }
    uint32_t TickCount() override { return now; }
    // The scheme number equals the player number, so player 2 and player 3 map straight to their
    // colour entries.
    int PlayerColourScheme(int player) override { return player; }
    bool ShowsOnMinimap(CBuilding*) override { return true; }

    // Blocks the local player cannot see; empty by default, so the whole map is visible and
    // explored.
    std::set<std::pair<int, int>> hidden;
    std::set<CBuilding*> outsideB;
    std::map<CUnit*, uint32_t> hits;
    // Large enough that now - 20000 and now - 500 stay positive in uint32_t.
    uint32_t now = 100000;
};

// Each test gets a fresh map and a view bound to it, and the global MapViewServices pointer is
// swapped to this fixture's services for the test's duration.
class MapViewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The map must exist before the view, which is built on a reference to it.
        map = std::make_unique<CGameMap>();
        view = std::make_unique<CMapView>(*map);
        // The previous global is kept so TearDown can put it back; tests that point
        // MapViewServices at their own services rely on this restore.
        saved = MapViewServices;
        MapViewServices = &services;
        services.ClearSelection();
    }
    // Units and buildings placed on blocks are owned by the fixture and freed here.
    void TearDown() override
    {
        services.ClearSelection();
        MapViewServices = saved;
        // Collected into sets because a unit or building may sit on several blocks; deleting once
        // per block would free the same object more than once.
        std::set<CUnit*> units;
        std::set<CBuilding*> buildings;
        for (int x = 0; x < map->width; x++)
            for (int y = 0; y < map->height; y++)
            {
                TMapBlock& b = map->Block(x, y);
                if (b.unit) units.insert(b.unit);
                if (b.building) buildings.insert(b.building);
                // Pointers are cleared before deleting so no block is left holding a freed object,
                // which matters when MinimapTextures calls TearDown and SetUp between cases.
                b.unit = nullptr;
                b.building = nullptr;
            }
        for (CUnit* u : units)
            delete u;
        for (CBuilding* b : buildings)
            delete b;
    }

    // Fills the (w + 1) by (h + 1) grid of corner heights, indexed x * MapCornerSize + y; a flat
    // map is all zero, relief mixes sines with peaks up to about 65 either way.
    void MakeMap(int w, int h, bool relief)
    {
        map->width = w;
        map->height = h;
        for (int x = 0; x <= w; x++)
            for (int y = 0; y <= h; y++)
                map->CornerHeight[x * MapCornerSize + y] =
                    relief ? static_cast<int>(40 * std::sin(x * 0.7) * std::cos(y * 0.45) + 25 * std::sin(y * 1.3)) : 0;
    }

    // Yaw and targetYaw are set equal so no turn is in progress, and the eye height starts at the
    // surface under the centre plus the distance, where the camera update would settle it.
    void Pose(float cx, float cy, float yaw, float distance)
    {
        map->centreX = cx;
        map->centreY = cy;
        map->yaw = map->targetYaw = yaw;
        map->distance = distance;
        map->viewOffset[2] = map->GetSurfaceHeight(cx, cy) + distance;
    }

    // Independent projection of the four corners and the on-screen rule.
    bool Brute(int x, int y, int corners[4][2])
    {
        // Corner order (0,0), (1,0), (1,1), (0,1); screenCornerBlocks and the screen corner table
        // below use the same order.
        static const int dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1};
        // A block counts as on screen when all four corners are in front of the eye and their
        // spread overlaps the view area x from 204 to 1024 and y from 0 to 768 on each side; this
        // is a bounding overlap, not a polygon test.
        bool right = false, down = false, left = false, up = false, front = true;
        for (int c = 0; c < 4; c++)
        {
            const int cx = x + dx[c], cy = y + dy[c];
            float v[3];
            // Corners are projected at their own heights, so the same check serves relief maps.
            map->MapToScreenAtHeight(static_cast<float>(cx), static_cast<float>(cy),
                                     static_cast<float>(map->CornerHeight[cx * MapCornerSize + cy]), v);
            int p[2] = {0, 0};
            ProjectToScreen(v[0], v[1], v[2], p);
            if (corners)
            {
                corners[c][0] = p[0];
                corners[c][1] = p[1];
            }
            // A corner with view depth at or below zero is behind the eye and rules the block out.
            front &= v[2] > 0;
            right |= p[0] > 204;
            down |= p[1] > -1;
            left |= p[0] < 1024;
            up |= p[1] < 768;
        }
        return front && right && down && left && up;
    }

    // The ground block under a screen point on a flat map at height 0 (false when none).
    bool InvertToGround(float sx, float sy, float* mx, float* my)
    {
        // The rotation is read as three rows of three; row two gives the world vertical component,
        // rows zero and two the horizontal ones.
        const float* m = map->viewRotation;
        const float* off = map->viewOffset;
        // Undoes a perspective projection centred on (512, 384) with horizontal factor 1.4 and
        // vertical 1.6; for example the screen centre gives the direction (0, 0, 1).
        const float d[3] = {(sx / 512.0f - 1.0f) / 1.4f, (1.0f - sy / 384.0f) / 1.6f, 1.0f};
        double num = 0, den = 0;
        for (int i = 0; i < 3; i++)
        {
            // Solves for the ray length t at which the world height of t * d - offset is zero,
            // i.e. where the ray meets flat ground at height 0.
            num += off[i] * m[3 + i];
            den += d[i] * m[3 + i];
        }
        // A ray parallel to the ground never meets it.
        if (den == 0) return false;
        const double t = num / den;
        // A meeting point behind the eye is not a visible ground point.
        if (t <= 0) return false;
        double px = 0, pz = 0;
        for (int i = 0; i < 3; i++)
        {
            // The ground point is rotated back onto the world axes; dividing by 32 turns view
            // units into blocks, and the z axis is negated to become map y.
            px += (t * d[i] - off[i]) * m[i];
            pz += (t * d[i] - off[i]) * m[6 + i];
        }
        *mx = static_cast<float>(px / 32.0 + map->centreX);
        *my = static_cast<float>(-pz / 32.0 + map->centreY);
        return true;
    }

    std::unique_ptr<CGameMap> map;
    std::unique_ptr<CMapView> view;
    TestServices services;
    CMapViewServices* saved = nullptr;
};

// One camera setting for the scan tests: centre in blocks, yaw in degrees, distance in view units.
struct ScanPose
{
    float cx, cy, yaw, distance;
};

// Returns 4 yaws times 3 distances times 6 centres, 72 poses for any map size.
std::vector<ScanPose> PosesFor(int w, int h)
{
    std::vector<ScanPose> poses;
    const float yaws[4] = {0, 90, 200, 315};
    const float distances[3] = {300, 500, 800};
    // Inside, on the edge, at a corner, at the far edge, and looking past the edge.
    const float centres[6][2] = {{w * 0.5f, h * 0.5f}, {0, h * 0.5f}, {0, 0}, {static_cast<float>(w), h * 0.5f},
                                 {-14, h * 0.5f},      {w * 0.5f, h + 14.0f}};
    for (float yaw : yaws)
        for (float d : distances)
            for (const auto& c : centres)
                poses.push_back({c[0], c[1], yaw, d});
    return poses;
}

TEST_F(MapViewTest, VisibleBlocksMatchBruteForceOnFlatMaps)
{
    // offScreenStarts counts poses whose first listed block is not the clamped camera block;
    // clampedOnly counts poses whose lone entry is that block although it is off screen.
    int offScreenStarts = 0, clampedOnly = 0;
    for (int size : {64, 256})
    {
        MakeMap(size, size, false);
        for (const ScanPose& pose : PosesFor(size, size))
        {
            Pose(pose.cx, pose.cy, pose.yaw, pose.distance);
            view->ComputeVisibleBlocks();
            SCOPED_TRACE(::testing::Message() << "size " << size << " centre " << pose.cx << "," << pose.cy << " yaw "
                                              << pose.yaw << " distance " << pose.distance);
            // The camera block is truncated and then clamped, so a centre of -14 gives column 0
            // and a centre of h + 14 on a 64 map gives row 63.
            const int clampedX = std::clamp(static_cast<int>(pose.cx), 0, size - 1);
            const int clampedY = std::clamp(static_cast<int>(pose.cy), 0, size - 1);
            std::set<std::pair<int, int>> listed;
            // Each listed block must be unique and on screen, except the single fallback block.
            for (uint32_t n = 0; n < view->visibleCount; n++)
            {
                const std::pair<int, int> b{view->VisibleBlocks[n].x, view->VisibleBlocks[n].y};
                EXPECT_TRUE(listed.insert(b).second) << "listed twice " << b.first << "," << b.second;
                // Only the clamped camera block may be listed off screen, and then alone.
                if (!Brute(b.first, b.second, nullptr))
                {
                    EXPECT_EQ(view->visibleCount, 1u);
                    EXPECT_EQ(b, std::make_pair(clampedX, clampedY));
                    clampedOnly++;
                }
            }
            // Columns of the brute-force set.
            std::vector<int> lo(size, size), hi(size, -1);
            int total = 0;
            for (int x = 0; x < size; x++)
                for (int y = 0; y < size; y++)
                    if (Brute(x, y, nullptr))
                    {
                        lo[x] = std::min(lo[x], y);
                        hi[x] = std::max(hi[x], y);
                        total++;
                    }
            // The scan's starting column, from which the completeness check below measures.
            const int sx = view->VisibleBlocks[0].x;
            // Two columns touch when both hold on-screen blocks and their row ranges overlap.
            auto touches = [&](int a, int b) { return hi[a] >= 0 && hi[b] >= 0 && lo[a] <= hi[b] && lo[b] <= hi[a]; };
            for (int x = 0; x < size; x++)
                for (int y = 0; y < size; y++)
                {
                    // An on-screen block that was not listed is allowed only if, walking from the
                    // start column towards its column, some pair of neighbouring columns has runs
                    // that do not overlap. For example, with sx 10 and x 13 the pairs (11,10),
                    // (12,11) and (13,12) are tried; in the start column itself the loop does not
                    // run, so every on-screen block there must be listed.
                    if (!Brute(x, y, nullptr) || listed.count({x, y})) continue;
                    // Missing only beyond a column whose run does not touch the previous one.
                    bool excused = false;
                    const int step = x > sx ? 1 : -1;
                    for (int c = sx + step; x != sx && c != x + step; c += step)
                        excused |= !touches(c, c - step);
                    EXPECT_TRUE(excused) << "missing " << x << "," << y;
                }
            // Excludes the two centres that look past the map edge; every other pose must see at
            // least one block.
            if (pose.cx >= 0 && pose.cy <= size)
            {
                EXPECT_GT(total, 0);
            }
            // With nothing on screen the view still lists exactly one block.
            if (total == 0)
            {
                EXPECT_EQ(view->visibleCount, 1u);
            }
            if (view->VisibleBlocks[0].x != clampedX || view->VisibleBlocks[0].y != clampedY) offScreenStarts++;

            // Screen-corner blocks: nearest listed corners.
            static const int sxs[4] = {0, 1024, 1024, 0}, sys[4] = {0, 0, 768, 768};
            for (int c = 0; c < 4; c++)
            {
                int best = 10000;
                for (const auto& b : listed)
                {
                    int corners[4][2];
                    Brute(b.first, b.second, corners);
                    const double d = std::hypot(corners[c][0] - sxs[c], corners[c][1] - sys[c]);
                    best = std::min(best, static_cast<int>(d));
                }
                int corners[4][2];
                const TMapPoint chosen = map->screenCornerBlocks[c];
                Brute(chosen.x, chosen.y, corners);
                EXPECT_EQ(static_cast<int>(std::hypot(corners[c][0] - sxs[c], corners[c][1] - sys[c])), best);
            }
        }
    }
    EXPECT_GT(offScreenStarts, 0); // some poses start from the disc walk
    EXPECT_GT(clampedOnly, 0);     // and some see nothing within 30 blocks
}

// On relief only uniqueness and on-screen entries are checked, not that every on-screen block is
// found.
TEST_F(MapViewTest, VisibleBlocksOnReliefAreOnScreen)
{
    MakeMap(96, 96, true);
    for (const ScanPose& pose : PosesFor(96, 96))
    {
        Pose(pose.cx, pose.cy, pose.yaw, pose.distance);
        view->ComputeVisibleBlocks();
        std::set<std::pair<int, int>> listed;
        for (uint32_t n = 0; n < view->visibleCount; n++)
        {
            const int x = view->VisibleBlocks[n].x, y = view->VisibleBlocks[n].y;
            EXPECT_TRUE(listed.insert({x, y}).second);
            // Off screen only as the clamped camera block, alone.
            if (!Brute(x, y, nullptr))
            {
                EXPECT_EQ(view->visibleCount, 1u) << x << "," << y;
            }
        }
    }
}

TEST_F(MapViewTest, LookingAwayListsOnlyTheClampedBlock)
{
    MakeMap(64, 64, false);
    // A centre 70 blocks off the left edge sees no block; 20.5 truncates to row 20, so the clamped
    // block is (0, 20).
    Pose(-70, 20.5f, 0, 500);
    view->ComputeVisibleBlocks();
    ASSERT_EQ(view->visibleCount, 1u);
    EXPECT_EQ(view->VisibleBlocks[0].x, 0);
    EXPECT_EQ(view->VisibleBlocks[0].y, 20);
    // The corner walk re-projects nothing twice: a second scan starts a new frame.
    const uint32_t frame = map->frameCounter;
    view->ComputeVisibleBlocks();
    EXPECT_EQ(map->frameCounter, frame + 1);
}

TEST_F(MapViewTest, StartBlockOffScreenTakesNearestOnScreen)
{
    MakeMap(64, 64, false);
    // The centre beyond the edge: the clamped block may be off screen, the scan still finds the map.
    Pose(70, 32, 90, 300);
    view->ComputeVisibleBlocks();
    EXPECT_GT(view->visibleCount, 1u);
    for (uint32_t n = 0; n < view->visibleCount; n++)
        EXPECT_TRUE(Brute(view->VisibleBlocks[n].x, view->VisibleBlocks[n].y, nullptr));
}

TEST_F(MapViewTest, PickingMatchesInvertedProjection)
{
    MakeMap(64, 64, false);
    // A fixed seed makes the random cursor positions the same on every run.
    SeedRandom(1234);
    const float yaws[4] = {0, 90, 180, 315};
    int checked = 0;
    for (float yaw : yaws)
    {
        Pose(32, 32, yaw, 500);
        for (int k = 0; k < 150; k++)
        {
            // Cursor x starts at 210 so it lies right of the 204 boundary used by Brute.
            const int px = 210 + RandomInt(810), py = RandomInt(768);
            float mx, my;
            view->input.cursorX = px;
            view->input.cursorY = py;
            // Render recomputes HooveredBlock from the cursor.
            view->Render();
            if (!InvertToGround(static_cast<float>(px), static_cast<float>(py), &mx, &my)) continue;
            // floor rather than truncation, so a point at -0.4 lands in block -1 and is skipped as
            // off map.
            const int bx = static_cast<int>(std::floor(mx)), by = static_cast<int>(std::floor(my));
            if (!map->IsOnMap(bx, by)) continue;
            // Skip points within two pixels of a block edge.
            bool near = false;
            // Tries the four diagonal offsets of two pixels; if any lands in another block or
            // misses the ground, the sample sits too near an edge and is skipped.
            for (int ox = -2; ox <= 2; ox += 4)
                for (int oy = -2; oy <= 2; oy += 4)
                {
                    float ax, ay;
                    if (!InvertToGround(static_cast<float>(px + ox), static_cast<float>(py + oy), &ax, &ay) ||
                        static_cast<int>(std::floor(ax)) != bx || static_cast<int>(std::floor(ay)) != by)
                        near = true;
                }
            if (near) continue;
            EXPECT_EQ(map->HooveredBlock.x, bx) << px << "," << py << " yaw " << yaw;
            EXPECT_EQ(map->HooveredBlock.y, by) << px << "," << py << " yaw " << yaw;
            checked++;
        }
    }
    // At least 300 of the 600 samples must survive the skips.
    EXPECT_GT(checked, 300);
}

// On relief the expected pick is the first block in VisibleBlocks order that IsCursorOnBlock
// accepts, so list order decides between overlapping blocks; with no such block HooveredBlock must
// be (-1, -1).
TEST_F(MapViewTest, PickingOnReliefIsFirstListedBlockHoldingThePoint)
{
    MakeMap(64, 64, true);
    SeedRandom(99);
    Pose(30, 30, 315, 500);
    for (int k = 0; k < 100; k++)
    {
        view->input.cursorX = 210 + RandomInt(810);
        view->input.cursorY = RandomInt(768);
        view->Render();
        TMapPoint expected{-1, -1};
        for (uint32_t n = 0; n < view->visibleCount; n++)
        {
            const int x = view->VisibleBlocks[n].x, y = view->VisibleBlocks[n].y;
            if (view->IsCursorOnBlock(x, y, view->input.cursorX, view->input.cursorY))
            {
                expected = TMapPoint{x, y};
                break;
            }
        }
        EXPECT_EQ(map->HooveredBlock.x, expected.x);
        EXPECT_EQ(map->HooveredBlock.y, expected.y);
    }
}

TEST_F(MapViewTest, CursorBeyondTheEdgeGivesRingBlock)
{
    MakeMap(64, 64, false);
    struct Case
    {
        float yaw, cx, cy, mx, my;
        int bx, by;
    };
    // Points just beyond each edge, with the camera near that edge.
    const Case cases[] = {
        {0, 2, 20, -0.4f, 20.5f, 0, 20},
        {0, 62, 20, 64.4f, 20.5f, 63, 20},
        {90, 20, 2, 20.5f, -0.4f, 20, 0},
        {0, 20, 63, 20.5f, 64.3f, 20, 63},
    };
    for (const Case& c : cases)
    {
        Pose(c.cx, c.cy, c.yaw, 500);
        view->ComputeVisibleBlocks();
        float v[3];
        map->MapToScreenAtHeight(c.mx, c.my, 0, v);
        int p[2] = {0, 0};
        ProjectToScreen(v[0], v[1], v[2], p);
        // Guards that the projected point lands in the view area, so a failure reflects picking
        // rather than an unreachable cursor.
        ASSERT_GT(p[0], 204);
        view->input.cursorX = p[0];
        view->input.cursorY = p[1];
        view->Render();
        EXPECT_EQ(map->HooveredBlock.x, c.bx) << c.mx << "," << c.my;
        EXPECT_EQ(map->HooveredBlock.y, c.by) << c.mx << "," << c.my;
    }
}

TEST_F(MapViewTest, CursorOverWaterPicksTheWaterBlock)
{
    MakeMap(64, 64, false);
    // A deep pool: the ground lies far below the surface at -4.
    for (int x = 28; x <= 36; x++)
        for (int y = 28; y <= 36; y++)
            map->CornerHeight[x * MapCornerSize + y] = -90;
    // Blocks 28 to 35 have all four corners at -90 and water level 30; the surrounding corners at
    // 36 keep the pool's rim.
    for (int x = 28; x < 36; x++)
        for (int y = 28; y < 36; y++)
            map->Block(x, y).waterLevel = 30;
    Pose(32, 32, 315, 500);
    view->ComputeVisibleBlocks();
    float v[3];
    // The cursor is put where the water surface at height -4 over (31.5, 31.5) projects.
    map->MapToScreenAtHeight(31.5f, 31.5f, -4, v);
    int p[2] = {0, 0};
    ProjectToScreen(v[0], v[1], v[2], p);
    view->input.cursorX = p[0];
    view->input.cursorY = p[1];
    view->Render();
    EXPECT_EQ(map->HooveredBlock.x, 31);
    EXPECT_EQ(map->HooveredBlock.y, 31);
    // The ground under that point is another block.
    bool groundOther = false;
    // The ground-only test follows the line of sight down past the surface, so its first hit in
    // list order must be a different block than the water pick.
    for (uint32_t n = 0; n < view->visibleCount; n++)
    {
        const int x = view->VisibleBlocks[n].x, y = view->VisibleBlocks[n].y;
        if (view->IsCursorOnBlock(x, y, p[0], p[1]))
        {
            groundOther = x != 31 || y != 31;
            break;
        }
    }
    EXPECT_TRUE(groundOther);
}

// ---- Values ---------------------------------------------------------------------------------------

TEST(MapViewValues, WaterAndShoreTables)
{
    struct
    {
        // The pinned grey levels sit at 223 and at 223 plus or minus 32, and every angle from 0 to
        // 359 stays between 191 and 255.
        int k, grey;
    } greys[] = {{0, 223}, {90, 255}, {270, 191}};
    for (auto g : greys)
        EXPECT_EQ(WaterGreyLevel(g.k), g.grey) << g.k;
    for (int k = 0; k < 360; k++)
    {
        EXPECT_GE(WaterGreyLevel(k), 191);
        EXPECT_LE(WaterGreyLevel(k), 255);
    }
    struct
    {
        float t;
        int alpha;
    } shores[] = {{0, 0}, {0.49f, 125}, {0.5f, 127}, {0.99f, 2}};
    for (auto s : shores)
        EXPECT_EQ(ShoreAlpha(s.t), s.alpha) << s.t;
    struct
    {
        int level, strength;
    } flashes[] = {{3, 0}, {4, 4}, {5, 3}, {6, 3}, {9, 2}, {10, 1}, {26, 1}, {40, 1}};
    for (auto f : flashes)
        EXPECT_EQ(WaterFlashStrength(f.level), f.strength) << f.level;
    // The pinned values fit 4.5 per level capped at 255: 10 gives 45, 56 gives 252, 60 would give
    // 270 and is held at 255.
    EXPECT_EQ(WaterAlpha(10), 45);
    EXPECT_EQ(WaterAlpha(56), 252);
    EXPECT_EQ(WaterAlpha(60), 255);
    EXPECT_EQ(WaterAlpha(1000), 255);
}

TEST_F(MapViewTest, WaterTablesBuiltAtConstruction)
{
    // Entry 90 holds grey 255 copied into three byte channels, 0xFFFFFF; the tables are filled by
    // the constructor, before any Render.
    EXPECT_EQ(view->waterGrey[90], 255u * 0x10101u);
    EXPECT_NEAR(view->waveA[0][0], 0.1f, 1e-6);
    EXPECT_NEAR(view->waveA[0][1], 0.0f, 1e-6);
    EXPECT_NEAR(view->waveB[90][0], -0.1f, 1e-6);
}

TEST_F(MapViewTest, LargeUnitDrawnOnceAndEdgeNeighboursOffMap)
{
    MakeMap(16, 16, false);
    // Size 2 makes the unit cover blocks (0,0) to (1,1); only the top-left block draws it.
    struct BigUnit : CUnit
    {
        BigUnit() : CUnit(0, 0, 0) {}
        int GetSize() override { return 2; }
    };
    auto* unit = new BigUnit;
    unit->placed = 1;
    for (int x = 0; x < 2; x++)
        for (int y = 0; y < 2; y++)
            map->Block(x, y).unit = unit;
    EXPECT_TRUE(view->ShouldDrawUnitAt(unit, 0, 0));
    EXPECT_FALSE(view->ShouldDrawUnitAt(unit, 1, 0));
    EXPECT_FALSE(view->ShouldDrawUnitAt(unit, 0, 1));
    EXPECT_FALSE(view->ShouldDrawUnitAt(unit, 1, 1));
    Pose(2, 2, 315, 500);
    // The camera near the map corner makes Render look at neighbours of edge blocks.
    view->Render(); // reads no block outside the map (sanitizers)
}

// Render removes an unplaced unit from its block; the test deletes the unit itself because
// TearDown will no longer find it on the map.
TEST_F(MapViewTest, UnplacedUnitIsTakenOffItsBlock)
{
    MakeMap(64, 64, false);
    Pose(32, 32, 315, 500);
    auto* unit = new CUnit(32, 32, 0);
    unit->placed = 0;
    map->Block(32, 32).unit = unit;
    view->Render();
    EXPECT_EQ(map->Block(32, 32).unit, nullptr);
    delete unit;
}

TEST_F(MapViewTest, BuildingDrawnOnceAtOriginOrFirstBlock)
{
    MakeMap(16, 16, false);
    // A stack building never placed on a block, so TearDown does not free it.
    CBuilding building(4, 4, 0);
    map->frameCounter = 10;
    // Origin listed this frame: only the origin draws it.
    map->Block(4, 4).viewStamp = 10;
    EXPECT_FALSE(view->ShouldDrawBuildingAt(&building, 5, 4));
    EXPECT_TRUE(view->ShouldDrawBuildingAt(&building, 4, 4));
    // Origin not listed: the first block met draws it, the next ones do not.
    map->frameCounter = 11;
    EXPECT_TRUE(view->ShouldDrawBuildingAt(&building, 5, 5));
    EXPECT_FALSE(view->ShouldDrawBuildingAt(&building, 5, 4));
}

TEST(MapViewValues, HoverBoxStaysInFrame)
{
    struct
    {
        int cx, cy, w, x, y;
    } cases[] = {{100, 100, 200, 130, 130}, {900, 100, 200, 823, 130}, {100, 700, 200, 130, 707},
                 {793, 677, 200, 823, 707}, {792, 676, 200, 822, 706}};
    for (auto c : cases)
    {
        int x, y;
        HoverBoxPosition(c.cx, c.cy, c.w, &x, &y);
        EXPECT_EQ(x, c.x) << c.cx;
        EXPECT_EQ(y, c.y) << c.cy;
    }
}

TEST_F(MapViewTest, WeatherAndFlashesFollowTheDetail)
{
    struct Counting : TestServices
    {
        void RenderRainBlock(int, int, int, int) override { rain++; }
        void RenderSnowBlock(int, int, int, int) override { snow++; }
        void RenderWaterFlashBlock(int, int, int strength, int) override
        {
            flashes++;
            lastStrength = strength;
        }
        int rain = 0, snow = 0, flashes = 0, lastStrength = -1;
    } counting;
    // Replaces the fixture's services for this test; TearDown restores the saved global.
    MapViewServices = &counting;
    MakeMap(64, 64, false);
    Pose(32, 32, 315, 500);
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++)
            map->WeatherMap[x * MapMaxSize + y] = 3;
    // Level 12 falls in the range whose flash strength is 1.
    map->Block(32, 32).waterLevel = 12;
    // Config is global, so both details are saved before the test changes them and put back at the
    // end.
    const int savedWeather = Config.WeatherDetail, savedWater = Config.WaterDetail;
    // The first Render fills the visible list that full and same are counted from.
    view->Render();
    int full = 0, same = 0;
    for (uint32_t n = 0; n < view->visibleCount; n++)
    {
        full++;
        // same counts blocks whose x and y share parity, the checkerboard half used at lower
        // detail.
        same += (view->VisibleBlocks[n].x & 1) == (view->VisibleBlocks[n].y & 1);
    }
    struct
    {
        uint32_t kind;
        int detail, rain, snow;
    } cases[] = {{1, 2, full, 0}, {1, 1, same, 0}, {2, 2, 0, full}, {7, 1, 0, same}, {1, 0, 0, 0}, {0, 2, 0, 0}};
    for (auto c : cases)
    {
        counting.rain = counting.snow = 0;
        map->weatherKind = c.kind;
        Config.WeatherDetail = c.detail;
        view->SpawnWeatherParticles();
        EXPECT_EQ(counting.rain, c.rain) << c.kind << " " << c.detail;
        EXPECT_EQ(counting.snow, c.snow) << c.kind << " " << c.detail;
    }
    // Flashes only at FULL, with the strength of the level.
    for (int detail = 0; detail <= 3; detail++)
    {
        counting.flashes = 0;
        Config.WaterDetail = detail;
        view->Render();
        EXPECT_EQ(counting.flashes, detail == 3 ? 1 : 0) << detail;
    }
    // The one flash comes from block (32, 32), whose level 12 has strength 1.
    EXPECT_EQ(counting.lastStrength, 1);
    Config.WeatherDetail = savedWeather;
    Config.WaterDetail = savedWater;
}

TEST_F(MapViewTest, DecorationSlotWithoutFramesDrawsNothing)
{
    struct Decorations : TestServices
    {
        // Model 1 reports no frames, so its block must draw nothing instead of taking a frame
        // modulo zero.
        int DecorationFrameCount(int model) override { return model == 1 ? 0 : 4; }
        void RenderDecoration(int model, float, float, float, int frame) override
        {
            drawn.push_back({model, frame});
        }
        std::vector<std::pair<int, int>> drawn;
    } decorations;
    MapViewServices = &decorations;
    MakeMap(64, 64, false);
    Pose(32, 32, 315, 500);
    map->Block(32, 32).decorationObject = 1;
    map->Block(33, 32).decorationObject = 2;
    map->Block(33, 32).variation = 7;
    // The frame is the block's variation plus the global tick, modulo the model's frame count.
    view->input.globalTick = 2;
    view->Render();
    ASSERT_EQ(decorations.drawn.size(), 1u);
    EXPECT_EQ(decorations.drawn[0], std::make_pair(2, 1)); // (7 + 2) mod 4
}

// ---- Camera ---------------------------------------------------------------------------------------

TEST_F(MapViewTest, CameraSpeedsAccelerateAndDecay)
{
    MakeMap(256, 256, false);
    Pose(128, 128, 0, 500);
    map->scrollInputX = 1;
    // Speed starts at 0.1 and grows by 1.3 each tick up to 0.25: 0.1, 0.13, 0.169, 0.2197, then
    // 0.28561 is capped at 0.25.
    const float rising[] = {0.1f, 0.13f, 0.169f, 0.2197f, 0.25f, 0.25f};
    for (float expected : rising)
    {
        view->UpdateCamera(1);
        EXPECT_NEAR(map->scrollSpeedX, expected, 1e-5);
    }
    map->scrollInputX = 0;
    float s = 0.25f;
    int ticks = 0;
    // With no input the speed divides by 1.1 each tick and snaps to 0 below 0.1; 0.25 / 1.1 to the
    // ninth is about 0.106 and to the tenth about 0.096, so it stops after 10 ticks.
    while (s != 0 && ticks < 30)
    {
        s = s / 1.1f;
        if (std::fabs(s) < 0.1f) s = 0;
        view->UpdateCamera(1);
        EXPECT_FLOAT_EQ(map->scrollSpeedX, s);
        ticks++;
    }
    EXPECT_EQ(map->scrollSpeedX, 0.0f);
    EXPECT_EQ(ticks, 10);
    // The other sign restarts at 0.1.
    map->scrollSpeedX = 0.2f;
    map->scrollInputX = -1;
    view->UpdateCamera(1);
    EXPECT_FLOAT_EQ(map->scrollSpeedX, -0.1f);
}

TEST(MapViewCamera, StepByQuadrant)
{
    struct
    {
        // CameraStep with 0.1 and 0.2 gives (0.3, 0.1) at quadrant 0 and rotates that by each
        // quarter turn; quadrant 0 spans 315 to 45, so 44.9 and 315 match yaw 0, 400 normalises to
        // 40, and -50 to 310, which falls in the 270 quadrant.
        float yaw, dx, dy;
    } cases[] = {
        {0, 0.3f, 0.1f},    {90, -0.1f, 0.3f}, {180, -0.3f, -0.1f},  {270, 0.1f, -0.3f},
        {400, 0.3f, 0.1f},  {-50, 0.1f, -0.3f}, {44.9f, 0.3f, 0.1f}, {315, 0.3f, 0.1f},
    };
    for (auto c : cases)
    {
        float dx, dy;
        CameraStep(NormalizeYaw(c.yaw), 0.1f, 0.2f, &dx, &dy);
        EXPECT_NEAR(dx, c.dx, 1e-6) << c.yaw;
        EXPECT_NEAR(dy, c.dy, 1e-6) << c.yaw;
    }
}

TEST_F(MapViewTest, CameraClampsTurnsAndZooms)
{
    MakeMap(32, 32, false);
    Pose(31.9f, 0.05f, 0, 500);
    map->scrollSpeedX = 0.25f;
    map->scrollSpeedY = 0.25f;
    map->scrollInputX = 1;
    map->scrollInputY = 1;
    // Twenty ticks at top speed push past the corner; the centre is held at x 32, the map width,
    // and y stays nonnegative.
    view->UpdateCamera(20);
    EXPECT_EQ(map->centreX, 32.0f);
    EXPECT_GE(map->centreY, 0.0f);
    map->scrollInputX = map->scrollInputY = 0;
    map->scrollSpeedX = map->scrollSpeedY = 0;

    // Insert twice turns 90 degrees only; 315 + 90 runs through 400 and snaps to 45.
    Pose(16, 16, 315, 500);
    // Key 45 starts a 90 degree turn; the second press during the turn leaves the target at 405
    // instead of adding another 90.
    EXPECT_TRUE(view->OnKeyDown(45));
    view->UpdateCamera(3);
    EXPECT_TRUE(view->OnKeyDown(45));
    EXPECT_EQ(map->targetYaw, 405.0f);
    // Once the yaw reaches 405, both yaw and target wrap to 45.
    view->UpdateCamera(15);
    EXPECT_EQ(map->yaw, 45.0f);
    EXPECT_EQ(map->targetYaw, 45.0f);
    EXPECT_TRUE(view->OnKeyDown(46));
    view->UpdateCamera(18);
    EXPECT_EQ(map->yaw, 315.0f);

    // Five presses of 107 end at 300 and eight of 109 at 800, the nearest and farthest distances
    // the scan poses use; 187 and 'a' are not handled and return false.
    for (int k = 0; k < 5; k++)
        EXPECT_TRUE(view->OnKeyDown(107));
    EXPECT_EQ(map->distance, 300.0f);
    for (int k = 0; k < 8; k++)
        EXPECT_TRUE(view->OnKeyDown(109));
    EXPECT_EQ(map->distance, 800.0f);
    EXPECT_FALSE(view->OnKeyDown(187));
    EXPECT_TRUE(view->OnChar(','));
    EXPECT_TRUE(view->OnChar('.'));
    EXPECT_FALSE(view->OnChar('a'));

    // The eye follows by at most 10 a tick.
    map->viewOffset[2] = 500;
    view->UpdateCamera(3);
    EXPECT_EQ(map->viewOffset[2], 530.0f);
    view->UpdateCamera(100);
    EXPECT_EQ(map->viewOffset[2], 800.0f);
    // No ticks, no change.
    map->scrollInputX = 1;
    // Zero ticks leave the speed untouched even with input held.
    view->UpdateCamera(0);
    EXPECT_EQ(map->scrollSpeedX, 0.0f);
}

// ---- Minimap ----------------------------------------------------------------------------------------

TEST_F(MapViewTest, MinimapClickRoundTrip)
{
    MakeMap(100, 60, false);
    const float yaws[4] = {0, 90, 180, 270};
    const float points[][2] = {{10, 10}, {50, 30}, {90, 55}, {1, 58}};
    for (float yaw : yaws)
    {
        map->yaw = map->targetYaw = yaw;
        // Corner o is map (0, 0), o + 1 the end of the x axis and o + 3 the end of the y axis, so
        // a map point is placed on the minimap by interpolating along those two edges.
        const int o = MinimapOrientation(yaw);
        float x0, y0, x1, y1, x3, y3;
        CMapView::MinimapCorner(o, &x0, &y0);
        CMapView::MinimapCorner(o + 1, &x1, &y1);
        CMapView::MinimapCorner(o + 3, &x3, &y3);
        for (const auto& p : points)
        {
            const float sx = x0 + p[0] / 100.0f * (x1 - x0) + p[1] / 60.0f * (x3 - x0);
            const float sy = y0 + p[0] / 100.0f * (y1 - y0) + p[1] / 60.0f * (y3 - y0);
            view->input.cursorX = static_cast<int>(std::lround(sx));
            view->input.cursorY = static_cast<int>(std::lround(sy));
            ASSERT_TRUE(view->OnMinimapClick()) << yaw;
            // One pixel is worth about 100 / 130 blocks along each axis.
            EXPECT_NEAR(map->centreX, p[0], 1.2f) << yaw;
            EXPECT_NEAR(map->centreY, p[1], 1.2f) << yaw;
            // On a flat map the eye goes straight to surface 0 plus distance instead of easing
            // there.
            EXPECT_EQ(map->viewOffset[2], map->distance);
            EXPECT_TRUE(view->OnMinimapRightClick());
        }
    }
    // Points outside the minimap diamond are not handled by either click.
    view->input.cursorX = 129;
    view->input.cursorY = 58; // just above the top corner
    EXPECT_FALSE(view->OnMinimapClick());
    EXPECT_FALSE(view->OnMinimapRightClick());
    view->input.cursorX = 260;
    view->input.cursorY = 135;
    EXPECT_FALSE(view->OnMinimapClick());
}

TEST_F(MapViewTest, MinimapRightClickOrdersClampedBlock)
{
    struct Orders : TestServices
    {
        void OrderToPosition(int x, int y) override { last = {x, y}; }
        std::pair<int, int> last{-1, -1};
    } orders;
    MapViewServices = &orders;
    MakeMap(40, 40, false);
    map->yaw = map->targetYaw = 0;
    // At yaw 0 this pixel is the map's (width, 0) corner; the ordered block is clamped to column
    // 39, the last one.
    view->input.cursorX = 258 - 1; // the (width, 0) corner
    view->input.cursorY = 135;
    ASSERT_TRUE(view->OnMinimapRightClick());
    EXPECT_EQ(orders.last.first, 39);
    EXPECT_LE(orders.last.second, 1);
}

TEST_F(MapViewTest, MinimapTextures)
{
    struct Case
    {
        int w, h;
    };
    for (Case c : {Case{8, 8}, Case{8, 16}, Case{100, 100}})
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        // Each case needs a fresh map of its own size, so the fixture is torn down and rebuilt
        // inside the test.
        TearDown();
        SetUp();
        MakeMap(c.w, c.h, false);
        // Index 3 of each colour table is set; texels use the colour without its alpha byte.
        map->treeColours[3] = 0xFF00F000;
        map->goldColours[3] = 0xFFF0F000;
        map->stoneColours[3] = 0xFF808080;
        map->waterColours[3] = 0xFF102040;
        services.hidden.insert({1, 1});
        // Water on block (2, 0) takes the water colour; the resource buildings of kinds 2, 3 and 4
        // take the tree, stone and gold colours in that order.
        map->Block(2, 0).waterLevel = 5;
        struct Resource : CBuilding
        {
            Resource(int x, int y, int k) : CBuilding(x, y, -1), kind(k) {}
            int GetBuildingCast() override { return 10; }
            int GetResourceKind() override { return kind; }
            int kind;
        };
        map->Block(3, 0).building = new Resource(3, 0, 2);
        map->Block(4, 0).building = new Resource(4, 0, 3);
        map->Block(5, 0).building = new Resource(5, 0, 4);
        auto* own = new CUnit(0, 2, 0);
        map->Block(0, 2).unit = own;
        auto* other = new CUnit(1, 2, 2);
        map->Block(1, 2).unit = other;
        auto* corner = new CUnit(c.w - 1, c.h - 1, 3);
        map->Block(c.w - 1, c.h - 1).unit = corner;
        // The own unit was hit 500 ticks before now, recent enough to blink.
        services.hits[own] = services.now - 500;

        view->UpdateMinimap();
        const int w = c.w;
        // The terrain texture has one texel per block, row-major with width c.w.
        auto terrain = [&](int x, int y) { return view->minimapTerrain[static_cast<size_t>(y) * w + x]; };
        EXPECT_EQ(terrain(1, 1), 0);
        EXPECT_EQ(terrain(2, 0), PackMinimapTexel(0x102040, 16));
        EXPECT_EQ(terrain(3, 0), PackMinimapTexel(0x00F000, 16));
        EXPECT_EQ(terrain(4, 0), PackMinimapTexel(0x808080, 16));
        EXPECT_EQ(terrain(5, 0), PackMinimapTexel(0xF0F000, 16));

        // The unit texture is square with side min(width, 64): 8 for the small maps, 64 for the
        // 100 by 100 one.
        const int side = std::min(c.w, 64);
        ASSERT_EQ(view->minimapUnits.size(), static_cast<size_t>(side * side));
        auto units = [&](int bx, int by) {
            // The pixel whose blocks hold (bx, by).
            int px = 0, py = 0;
            // Finds the pixel whose block range [px * w / side, (px + 1) * w / side) holds the
            // block; on 100 blocks over 64 pixels, block 99 falls in pixel 63, which covers blocks
            // 98 and 99.
            while ((px + 1) * c.w / side <= bx)
                px++;
            while ((py + 1) * c.h / side <= by)
                py++;
            return view->minimapUnits[static_cast<size_t>(py) * side + px];
        };
        // The own unit hit 500 ms ago blinks red; the other player's unit in its colour, with alpha.
        const uint16_t first = units(0, 2);
        // Player 2's colour; unit texels also carry the 0x8000 bit, which terrain texels are not
        // checked for.
        EXPECT_EQ(units(1, 2), PackMinimapTexel(0x00FF00, 15));
        EXPECT_NE(units(1, 2) & 0x8000, 0);
        EXPECT_EQ(units(3, 5), 0);
        // Successive updates alternate the recently hit unit between red and white, so exactly one
        // of the two reads is red.
        view->UpdateMinimap();
        const uint16_t second = units(0, 2);
        EXPECT_NE(first, second);
        EXPECT_TRUE((first == PackMinimapTexel(0xFF0000, 15)) != (second == PackMinimapTexel(0xFF0000, 15)));
        EXPECT_TRUE(first == PackMinimapTexel(0xFFFFFF, 15) || second == PackMinimapTexel(0xFFFFFF, 15));
        // An old hit does not blink.
        services.hits[own] = services.now - 20000;
        view->UpdateMinimap();
        EXPECT_EQ(units(0, 2), PackMinimapTexel(0xFFFFFF, 15));
        // The last block shows in the last pixel.
        EXPECT_EQ(view->minimapUnits[static_cast<size_t>(side) * side - 1], PackMinimapTexel(0x4040FF, 15));
        // A hidden square shows nothing.
        for (int dx = 1; dx <= 2; dx++)
            for (int dy = 1; dy <= 2; dy++)
                services.hidden.insert({c.w - dx, c.h - dy});
        view->UpdateMinimap();
        EXPECT_EQ(view->minimapUnits[static_cast<size_t>(side) * side - 1], 0);
    }
}

// ---- Selection --------------------------------------------------------------------------------------

// Model slot 0 as a cube of 16 view units with one hit box, as if just drawn.
struct TBoxModel
{
    // Allocates the global model array and gives slot 0 eight transformed vertices at plus or
    // minus 8, bit 0 of the index choosing x, bit 1 y and bit 2 z, and one hit box anchored at
    // vertex 0.
    TBoxModel()
    {
        Objects3D = new C3DObject[ModelSlotCount];
        C3DObject& m = Objects3D[0];
        m.vertexCount = 8;
        m.boxCount = 1;
        m.boxes.resize(1);
        m.boxes[0].corner[0] = 0;
        for (int i = 0; i < 8; i++)
            for (int k = 0; k < 3; k++) m.transformed.push_back((i >> k) & 1 ? 8.0f : -8.0f);
    }
    ~TBoxModel()
    {
        // The array is freed and the global cleared so no later test sees this model.
        delete[] Objects3D;
        Objects3D = nullptr;
    }
};

TEST_F(MapViewTest, BoxSelection)
{
    MakeMap(64, 64, false);
    Pose(32, 32, 315, 500);
    TBoxModel model;
    // A unit is met where it was last drawn; one taken off the map is never met.
    auto show = [&](CUnit* u) {
        // Marks the unit placed and records its drawn position at its block centre, as Render
        // would; hiding only clears placed, so the unit is then never met.
        u->placed = 1;
        view->MapToScreenAtHeight(u->blockX + 0.5f, u->blockY + 0.5f, 0, u->drawnPosition);
    };
    auto hide = [](CUnit* u) { u->placed = 0; };
    // Thirty own units in view.
    std::vector<CUnit*> own;
    for (int k = 0; k < 30; k++)
    {
        const int x = 28 + k % 6, y = 28 + k / 6;
        auto* u = new CUnit(x, y, 0);
        map->Block(x, y).unit = u;
        show(u);
        own.push_back(u);
    }
    view->ComputeVisibleBlocks();
    // Thirty own units fill a 6 by 5 patch, but a full-screen box selects at most 25.
    EXPECT_TRUE(view->SelectInRectangle(0, 0, 1023, 767));
    EXPECT_EQ(services.SelectedUnitCount(), 25);

    // Enemy only: the first enemy alone.
    for (CUnit* u : own)
        hide(u);
    auto* enemy1 = new CUnit(20, 33, 1);
    auto* enemy2 = new CUnit(21, 33, 1);
    map->Block(20, 33).unit = enemy1;
    map->Block(21, 33).unit = enemy2;
    show(enemy1);
    show(enemy2);
    view->ComputeVisibleBlocks();
    view->SelectInRectangle(0, 0, 1023, 767);
    // With only enemy units in the box, just one of them is selected.
    EXPECT_EQ(services.SelectedUnitCount(), 1);
    EXPECT_TRUE(services.FirstSelectedUnit() == enemy1 || services.FirstSelectedUnit() == enemy2);

    // Building only.
    hide(enemy1);
    hide(enemy2);
    auto* building = new CBuilding(36, 36, 1);
    map->Block(36, 36).building = building;
    // Player 1's building is selected only when no unit is met; the visible list from the previous
    // scan is still in use, since the pose has not changed.
    view->SelectInRectangle(0, 0, 1023, 767);
    EXPECT_EQ(services.SelectedUnitCount(), 0);
    EXPECT_EQ(services.SelectedBuilding(), building);

    // Shift keeps the earlier selection.
    services.ClearSelection();
    // The unit added beforehand stays selected under shift, and own[1] is added to it, giving 2.
    services.AddUnit(own[0], 0);
    show(own[1]);
    view->input.shift = true;
    view->SelectInRectangle(0, 0, 1023, 767);
    EXPECT_EQ(services.SelectedUnitCount(), 2);
    view->input.shift = false;

    // Nothing happens with command 6.
    view->input.command = 6;
    view->SelectInRectangle(0, 0, 1023, 767);
    EXPECT_EQ(services.SelectedUnitCount(), 2);
}

TEST_F(MapViewTest, SameKindOnScreenCapsAt25)
{
    MakeMap(64, 64, false);
    Pose(32, 32, 315, 500);
    for (int k = 0; k < 30; k++)
    {
        const int x = 28 + k % 6, y = 28 + k / 6;
        map->Block(x, y).unit = new CUnit(x, y, 0);
    }
    view->ComputeVisibleBlocks();
    // The hovered unit is also selected, and the same-kind selection stops at 25 of the 30
    // matching units.
    map->hooveredUnit = map->Block(28, 28).unit;
    services.AddUnit(map->Block(28, 28).unit, 0);
    EXPECT_TRUE(view->SelectSameKindOnScreen());
    EXPECT_EQ(services.SelectedUnitCount(), 25);
}
} // namespace

// The base services report the global path finder's searches and failures; both counters are saved
// first and restored afterwards because they are shared with every other test.
TEST(MapViewValues, DebugPageCountsThePathFinderSearches)
{
    const int32_t searches = ThePathFinder.searches, failures = ThePathFinder.failures;
    CMapViewServices services;
    for (const auto& [count, failed] : {std::pair{0, 0}, std::pair{17, 4}})
    {
        ThePathFinder.searches = count;
        ThePathFinder.failures = failed;
        EXPECT_EQ(services.PathFinderCount(), count);
        EXPECT_EQ(services.PathFinderFailedCount(), failed);
    }
    ThePathFinder.searches = searches;
    ThePathFinder.failures = failures;
}
