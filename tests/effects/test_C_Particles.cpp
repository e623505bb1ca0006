// The particle pool, its spawners, the update and the saved-game section.
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/effects/ParticleTestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <vector>

namespace
{

// A CUnit with a chosen footprint size and attack; its centre is the middle of the footprint, e.g.
// a size 2 unit at (4, 5) centres on (5, 6), and GetAttack reports the whole attack as base with
// no bonus.
class TestUnit : public CUnit
{
  public:
    TestUnit(int x, int y, int unitOwner, int unitSize = 1, int unitAttack = 5)
        : CUnit(x, y, unitOwner), size(unitSize), attack(unitAttack)
    {
        centre[0] = static_cast<float>(x) + static_cast<float>(size) * 0.5f;
        centre[1] = static_cast<float>(y) + static_cast<float>(size) * 0.5f;
    }
    int GetSize() override { return size; }
    int GetAttack(int* base, int* bonus) override
    {
        if (base) *base = attack;
        if (bonus) *bonus = 0;
        return attack;
    }
    // Stands on its footprint.
    void Place()
    {
        // Marks the unit placed and puts it on every block of its size × size square from blockX,
        // blockY, so map lookups and splash damage find it.
        placed = 1;
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++) TheMap.Block(blockX + i, blockY + j).unit = this;
    }
    int size;
    int attack;
};

// A CBuilding with a chosen footprint, cast and resource kind whose model slot comes from
// FootprintModel, so each test building gets the hit box SetUp made for its size.
class TestBuilding : public CBuilding
{
  public:
    TestBuilding(int x, int y, int buildingOwner, int width = 1, int height = 1, int cast = 1, int kind = 0)
        : CBuilding(x, y, buildingOwner), w(width), h(height), buildingCast(cast), resourceKind(kind)
    {
        model = FootprintModel(width, height);
    }
    // A model slot whose one hit box covers a w x h footprint up to height 96.
    static uint32_t FootprintModel(int w, int h) { return static_cast<uint32_t>(300 + w * 6 + h); }
    int GetWidth() override { return w; }
    int GetHeight() override { return h; }
    int GetBuildingCast() override { return buildingCast; }
    int GetResourceKind() override { return resourceKind; }
    // Puts the building on each block of its w × h footprint from x, y; tests clear these pointers
    // before the object goes out of scope.
    void Place()
    {
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++) TheMap.Block(x + i, y + j).building = this;
    }
    int w, h, buildingCast, resourceKind;
};

// Allocates RangeDiscCount tables, building the k-th with k + 1 as its second argument; the caller
// owns the array and TearDown deletes it.
CRangeTable* OwnTables(bool edge)
{
    auto* tables = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; k++) tables[k].Build(0, k + 1, edge, nullptr);
    return tables;
}

class ParticlesTest : public ::testing::Test
{
  protected:
    // Each test starts from the same state: fresh range tables, fog off, full particle detail,
    // every blood and damage option on, an empty 32 × 32 map, all players reset, the generator
    // seeded with 7 and a pool of 300 records.
    void SetUp() override
    {
        RangeDiscs = OwnTables(false);
        RangeDiscsWithEdge = OwnTables(true);
        Config.FogOfWar = 0;
        Config.ParticleDetail = 2;
        Config.Blood = Config.BloodMarks = Config.UnitDamage = 1;
        Config.CorpseFray = 1;
        LocalPlayerIndex = 0;
        SetMap(32, 32);
        for (int i = 0; i < PlayerCount; i++) Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
        SeedRandom(7);
        Particles.InitPool(300);
        // Projectiles hit buildings by their model's boxes.
        Objects3D = new C3DObject[ModelSlotCount];
        // One box per footprint from 1 × 1 to 5 × 5; 300 + 6w + h keeps all 25 slots apart, e.g. 2
        // × 2 uses 314 and 1 × 5 uses 311.
        for (int w = 1; w <= 5; w++)
            for (int h = 1; h <= 5; h++) AddBox(TestBuilding::FootprintModel(w, h), w, h, 96.0f);
    }
    // The box spans x from 0 to w × 32, y from 0 to height and z from -h × 32 to 0, other fields
    // zero from b{}; a 2 × 2 box of height 96 covers 0..64, 0..96, -64..0.
    static void AddBox(uint32_t slot, int w, int h, float height)
    {
        THitBox b{};
        b.min[2] = static_cast<float>(-h * 32);
        b.max[0] = static_cast<float>(w * 32);
        b.max[1] = height;
        Objects3D[slot].boxes.push_back(b);
    }
    // Both range-table globals are nulled after deletion, so no later test sees freed tables.
    void TearDown() override
    {
        delete[] Objects3D;
        Objects3D = nullptr;
        Particles.Shutdown();
        for (CPlayer& p : Players) p.Free();
        TheReferenceBase.Clear();
        SetMap(0, 0);
        delete[] RangeDiscs;
        delete[] RangeDiscsWithEdge;
        RangeDiscs = RangeDiscsWithEdge = nullptr;
    }
    // Resets every block of Blocks, not only the w × h area, so pointers left by a larger map
    // cannot survive a smaller one.
    static void SetMap(int w, int h)
    {
        TheMap.width = w;
        TheMap.height = h;
        TheMap.theme = 0;
        std::memset(TheMap.CornerHeight, 0, sizeof(TheMap.CornerHeight));
        for (TMapBlock& b : TheMap.Blocks)
        {
            b.waterLevel = 0;
            b.unit = nullptr;
            b.building = nullptr;
            b.splitDiagonal = 0;
            b.viewStamp = 0;
        }
    }
    // Steps until the record is no longer live (limit: -1).
    static int StepsToEnd(int index, int limit = 20000)
    {
        // Updates one tick at a time and returns the step at which the record stops being live, or
        // -1 past the limit; a limit of 1 asks whether it dies on the first tick.
        for (int n = 1; n <= limit; n++)
        {
            Particles.Update(1);
            if (!Particles.IsLive(index)) return n;
        }
        return -1;
    }
    // Every index once in the lists, positions matching places.
    static void ExpectInvariants()
    {
        // Active plus free must equal capacity, each active record's position must equal its slot
        // in activeList, and every index must appear once across both lists; ASSERTs return only
        // from this helper, so the loops wrap it in ASSERT_NO_FATAL_FAILURE.
        const CParticles& p = Particles;
        ASSERT_EQ(p.activeCount + p.freeCount, p.capacity);
        std::vector<int> seen(p.capacity, 0);
        for (int n = 0; n < p.activeCount; n++)
        {
            ASSERT_LT(p.activeList[n], static_cast<uint32_t>(p.capacity));
            seen[p.activeList[n]]++;
            ASSERT_EQ(p.records[p.activeList[n]].position, static_cast<uint32_t>(n));
        }
        for (int n = 0; n < p.freeCount; n++) seen[p.freeStack[n]]++;
        for (int i = 0; i < p.capacity; i++) ASSERT_EQ(seen[i], 1) << i;
    }

    TSavedSettings saved;
};

// ---- Pool ---------------------------------------------------------------------------------------

TEST_F(ParticlesTest, ResetMakesTheTemplatesFromTheTop)
{
    // The pool hands out indices from the top: the first template took 299, the last snow template
    // took 300 - TemplateCount, and the next spawn gets the index just below.
    EXPECT_EQ(Particles.activeCount, TemplateCount);
    EXPECT_EQ(Particles.waterFlashes[1][0].count, 1);
    EXPECT_EQ(Particles.waterFlashes[1][0].index[0], 299);
    EXPECT_EQ(Particles.snowTemplates[SnowTemplateCount - 1], 300 - TemplateCount);
    EXPECT_EQ(Particles[Particles.rainTemplates[0]].type, PT_RAIN_DROP);
    EXPECT_EQ(Particles.AddSmoke(0, 1, 1, 1, 1, 1), 300 - TemplateCount - 1);
    ExpectInvariants();
}

TEST_F(ParticlesTest, RandomAllocAndFreeKeepTheListsWhole)
{
    std::mt19937 rng(5);
    std::set<int> live;
    // Even draws allocate and odd draws free a random live record, 3000 times, checking the lists
    // after every step; a full pool must refuse with -1 while holding every non-template record.
    for (int step = 0; step < 3000; step++)
    {
        if (rng() % 2 == 0)
        {
            const int index = Particles.Alloc(0);
            if (Particles.activeCount == 300 && index < 0)
                EXPECT_EQ(live.size(), 300u - TemplateCount);
            else
            {
                ASSERT_GE(index, 0);
                EXPECT_TRUE(live.insert(index).second);
                Particles[index].type = PT_SMOKE;
            }
        }
        else if (!live.empty())
        {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            ASSERT_TRUE(Particles.FreeParticle(*it, false));
            live.erase(it);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectInvariants());
    }
    // Stale, double and out-of-range frees change nothing.
    const int index = Particles.Alloc(0);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(Particles.FreeParticle(index, false));
    const int active = Particles.activeCount;
    // The same index freed twice, a negative index, the capacity itself and a huge value must each
    // return false without changing the live count.
    for (int bad : {index, -1, 300, 1 << 30})
    {
        EXPECT_FALSE(Particles.FreeParticle(bad, false)) << bad;
        EXPECT_EQ(Particles.activeCount, active);
    }
    ExpectInvariants();
}

TEST_F(ParticlesTest, FullPoolRefusesAndNeverOverwrites)
{
    while (Particles.activeCount < 300) ASSERT_GE(Particles.AddSmoke(0, 2, 0, 2, 1, 1), 0);
    // Record 299 is copied whole so the byte compare below proves the refused spawns overwrote
    // nothing.
    const TParticle before = Particles[299];
    EXPECT_EQ(Particles.Alloc(0), -1);
    EXPECT_EQ(Particles.AddArrow(0, nullptr, nullptr, 1, 1, 1, 5, 0, 5, PT_ARROW), -1);
    EXPECT_EQ(Particles.AddFirePit(0, 1, 1, 1, 1), -1);
    EXPECT_EQ(std::memcmp(&before, &Particles[299], sizeof(TParticle)), 0);
    // A corpse handed to a full pool is not leaked.
    const int units = GlobalFunc::GetUnitReferences();
    // The refused corpse's unit waits in the released list until DeleteReleased deletes it, after
    // which the unit count is back where it started.
    EXPECT_EQ(Particles.AddCorpse(0, new TestUnit(3, 3, -1)), -1);
    EXPECT_EQ(Particles.ReleasedCount(), 1);
    Particles.DeleteReleased();
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
}

TEST_F(ParticlesTest, FreeingACorpseDeletesItsUnitAndEveryReference)
{
    const int units = GlobalFunc::GetUnitReferences();
    auto* unit = new TestUnit(4, 5, -1, 2);
    unit->Place();
    const int corpse = Particles.AddCorpse(0, unit);
    ASSERT_GE(corpse, 0);
    // Passing true refuses to free a corpse and leaves it live; only the false call below frees
    // it.
    EXPECT_FALSE(Particles.FreeParticle(corpse, true));
    EXPECT_TRUE(Particles.IsLive(corpse));
    const int arrow = Particles.AddArrow(0, unit, unit, 1, 1, 1, 4, 0, 5, PT_ARROW);
    const int flame = Particles.AddDemonFlame(0, 4, 0, 5, 3, 1, 0);
    Particles[flame].targetUnit = unit;
    // One more than before: the corpse's unit, with the arrow and flame still pointing at it.
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units + 1);
    // Freeing the corpse deletes its unit and clears every pointer to it: the arrow's owner and
    // target, the flame's target and the blocks (4..5, 5..6) it stood on.
    ASSERT_TRUE(Particles.FreeParticle(corpse, false));
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
    EXPECT_EQ(Particles[arrow].ownerUnit, nullptr);
    EXPECT_EQ(Particles[arrow].targetUnit, nullptr);
    EXPECT_EQ(Particles[flame].targetUnit, nullptr);
    for (int i = 4; i < 6; i++)
        for (int j = 5; j < 7; j++) EXPECT_EQ(TheMap.Block(i, j).unit, nullptr);
}

// A sight left by the dead (a unit's or a building's) that a new building clears off its block gives
// its sight back: none stays on for good.
TEST_F(ParticlesTest, RemoveAtTileGivesSightRecordsBack)
{
    // Each kind starts from a Reset pool; the grids are indexed y × MapMaxSize + x, here with x
    // equal to y, and the cell must be above zero before and zero after.
    Config.FogOfWar = 1;
    TestUnit seer(10, 10, 0);
    TestBuilding lost(12, 12, 0, 2, 2);
    for (int kind : {0, 1})
    {
        SCOPED_TRACE(kind);
        Particles.Reset();
        const int at = kind == 0 ? 10 : 12;
        const int index = kind == 0 ? Particles.AddUnitSight(&seer, 3, 1.0f) : Particles.AddBuildingSight(&lost, 1.0f);
        ASSERT_GE(index, 0);
        const uint16_t* grid = kind == 0 ? Players[0].unitSight : Players[0].buildingSight;
        EXPECT_GT(grid[at * MapMaxSize + at], 0);
        Particles.RemoveAtTile(at, at);
        EXPECT_FALSE(Particles.IsLive(index));
        EXPECT_EQ(grid[at * MapMaxSize + at], 0);
    }
}

TEST_F(ParticlesTest, RemoveAtTileFreesOnlyLooseEffects)
{
    // Corpse, ruin, fire pit and blood pool all start on block (0, 0), the smoke on (5, 5); only
    // the blood pool is freed, so one record goes and the templates stay.
    const int corpse = Particles.AddCorpse(0, new TestUnit(0, 0, -1));
    const int ruin = Particles.AddRuin(0, new TestBuilding(0, 0, -1));
    const int pit = Particles.AddFirePit(0, 0.5f, 0, 0.5f, 2);
    const int pool = Particles.AddBloodPool(0, 0.5f, 0, 0.5f);
    const int elsewhere = Particles.AddSmoke(0, 5.5f, 0, 5.5f, 1, 1);
    ASSERT_GE(pool, 0);
    // The pool may land next to its point: force it onto the block.
    Particles[pool].x = Particles[pool].z = 0.25f;
    const int before = Particles.activeCount;
    Particles.RemoveAtTile(0, 0);
    EXPECT_EQ(Particles.activeCount, before - 1);
    EXPECT_FALSE(Particles.IsLive(pool));
    for (int kept : {corpse, ruin, pit, elsewhere, Particles.waterFlashes[1][0].index[0], Particles.rainTemplates[0]})
        EXPECT_TRUE(Particles.IsLive(kept)) << kept;
    ExpectInvariants();
}

TEST_F(ParticlesTest, SpawnersClampToTheMap)
{
    struct Case
    {
        // Spawn points are clamped to 0 .. width - 0.01 on each axis: on this 32 × 32 map -3
        // becomes 0, 32 and 40 become 31.99, -0.1 becomes 0.
        float x, z, wantX, wantZ;
    } cases[] = {{-3, 5, 0, 5}, {32, 5, 31.99f, 5}, {5, 40, 5, 31.99f}, {31.5f, -0.1f, 31.5f, 0}};
    for (const Case& c : cases)
    {
        const int index = Particles.AddSmoke(0, c.x, 0, c.z, 1, 1);
        EXPECT_FLOAT_EQ(Particles[index].x, c.wantX);
        EXPECT_FLOAT_EQ(Particles[index].z, c.wantZ);
    }
}

// ---- Spawners -----------------------------------------------------------------------------------

TEST_F(ParticlesTest, LaunchFollowsTheDesignedArc)
{
    // A 128 × 128 map keeps most targets inside; the 200 target is clamped to 127.99 like any
    // spawn point.
    SetMap(128, 128);
    TestUnit shooter(2, 2, 0);
    struct Case
    {
        int type;
        float speed, tx, tz;
    } cases[] = {{PT_ARROW, 80, 30, 10},       {PT_CATAPULT_STONE, 25, 10, 40}, {PT_CANNONBALL, 100, 60, 50},
                 {PT_LASER, 100, 10.5f, 10.5f}, {PT_FIREBALL, 60, 3, 25},         {PT_ARROW, 80, 200, 10},
                 {PT_CATAPULT_STONE, 25, 80, 10}, {PT_ARROW, 80, 10, 10}};
    for (const Case& c : cases)
    {
        int index = -1;
        const float x = 10, z = 10;
        switch (c.type)
        {
        case PT_ARROW: index = Particles.AddArrow(0, &shooter, nullptr, x, 20, z, c.tx, 8, c.tz, c.type); break;
        case PT_CATAPULT_STONE: index = Particles.AddCatapultStone(0, &shooter, x, 20, z, c.tx, 8, c.tz, c.type); break;
        case PT_CANNONBALL: index = Particles.AddCannonball(0, &shooter, nullptr, x, 20, z, c.tx, 8, c.tz); break;
        case PT_LASER: index = Particles.AddLaser(0, &shooter, nullptr, x, 20, z, c.tx, 8, c.tz); break;
        default: index = Particles.AddFireBall(0, &shooter, nullptr, x, 20, z, c.tx, 8, c.tz, 1); break;
        }
        ASSERT_GE(index, 0);
        const TParticle& p = Particles[index];
        const double tx = std::min<double>(c.tx, 127.99), tz = std::min<double>(c.tz, 127.99);
        const double d = std::hypot(tx - x, tz - z);
        // Elevation is half the arcsine of d × g / v², or 0 when out of reach: an arrow at 80 from
        // (10, 10) to (30, 10) has s = 20 × 9.81 / 6400 ≈ 0.0307 and elevation ≈ 0.0153 rad, while
        // the stone at 25 to (80, 10) has s ≈ 1.10 and gets 0.
        const double s = d * 9.81 / (c.speed * c.speed);
        const double elevation = s >= 1 ? 0 : 0.5 * std::asin(s);
        EXPECT_NEAR(p.scale, elevation, 1e-5) << c.type << " " << c.tx;
        EXPECT_NEAR(p.vecA[0], tx, 1e-4);
        EXPECT_NEAR(p.vecA[1], 8, 1e-4);
        // Heading is the target's angle from the start in degrees, measured from +z toward +x and
        // wrapped to 0..360, with 90 for a target on the start point; the fireball aimed at (3,
        // 25) gives atan2(-7, 15) ≈ -25.0°, stored as 335.0.
        const double heading = d == 0 ? 90.0 : std::fmod(std::atan2(tx - x, tz - z) * 180 / std::numbers::pi + 360, 360);
        EXPECT_NEAR(p.heading, heading, 0.01);
        // Only a reachable shot with some distance is traced, from vecB to the target held in
        // vecA.
        if (d > 0 && s < 1)
        {
            // At t = d / (v cos e) the arc stands on the target point.
            float out[3];
            const float t = static_cast<float>(d / (c.speed * std::cos(elevation)));
            GlobalFunc::BallisticPosition(p.vecB[0], p.vecB[1], p.vecB[2], p.vecA[0], p.vecA[1], p.vecA[2], c.speed,
                                          t, p.scale, p.heading, 300, out);
            EXPECT_NEAR(out[0], tx, 0.01);
            EXPECT_NEAR(out[2], tz, 0.01);
            EXPECT_NEAR(out[1], p.vecA[1], 0.5);
        }
    }
}

TEST_F(ParticlesTest, SettingsGateBloodPoolsBodyPartsAndDebris)
{
    // Detail 0 allows nothing and detail 1 no pools or debris; Blood gates splashes and body
    // parts, BloodMarks gates pools, UnitDamage gates body parts, and debris follows detail alone.
    struct Case
    {
        int detail;
        uint8_t blood, marks, damage;
        bool splash, pool, part, debris;
    } cases[] = {
        {0, 1, 1, 1, false, false, false, false}, {1, 1, 1, 1, true, false, true, false},
        {2, 1, 1, 1, true, true, true, true},     {2, 0, 1, 1, false, true, false, true},
        {2, 1, 0, 1, true, false, true, true},    {2, 1, 1, 0, true, true, false, true},
        {1, 0, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Config.ParticleDetail = c.detail;
        Config.Blood = c.blood;
        Config.BloodMarks = c.marks;
        Config.UnitDamage = c.damage;
        EXPECT_EQ(Particles.AddBloodSplash(0, 5, 5, 5, 8, true) >= 0, c.splash) << c.detail;
        EXPECT_EQ(Particles.AddBloodPool(0, 5, 5, 5) >= 0, c.pool) << c.detail;
        EXPECT_EQ(Particles.AddBodyPart(0, 5, 5, 5, 30, 2, PT_BODY_PART) >= 0, c.part) << c.detail;
        EXPECT_EQ(Particles.AddSmashDebris(0, 5, 5, 5, PT_SMASH_STONE) >= 0, c.debris) << c.detail;
    }
}

TEST_F(ParticlesTest, CorpsesMarkersAndFlashesStandWhereDesigned)
{
    const float times[3] = {600, 1600, 3000};
    for (int size = 1; size <= 3; size++)
    {
        // CorpseFray and the unit size change together, so the rows do not show which of them sets
        // the size field; the position is the corner plus size / 2 in integers, giving 6, 7, 7.
        Config.CorpseFray = size - 1;
        const int index = Particles.AddCorpse(0, new TestUnit(6, 9, -1, size));
        EXPECT_FLOAT_EQ(Particles[index].x, 6.0f + size / 2);
        EXPECT_FLOAT_EQ(Particles[index].z, 9.0f + size / 2);
        EXPECT_FLOAT_EQ(Particles[index].size, times[size - 1]);
    }
    const int mark = Particles.AddOrderMarker(nullptr, nullptr, 7, 3, 11);
    EXPECT_EQ(Particles[mark].type, PT_ORDER_MARK_GROUND);
    EXPECT_FLOAT_EQ(Particles[mark].x, 7.5f);
    EXPECT_FLOAT_EQ(Particles[mark].z, 11.5f);
    // The colour is kept in the float z; 0xFF0000 is below 2^24, so the cast back is exact.
    const int marker = Particles.AddMinimapMarker(3, 4, 0xFF0000);
    EXPECT_EQ(static_cast<uint32_t>(Particles[marker].z), 0xFF0000u);

    // A water flash draws x, z, size, rotation and direction in that order from the generator.
    SeedRandom(12345);
    // Replays the recurrence the test expects SeedRandom to drive, taking bits 16..30 modulo n, so
    // each value predicts one draw the flash makes.
    uint32_t state = 12345;
    auto next = [&state](int n) {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF) % n;
    };
    const int x = next(100), z = next(100), size = next(100), rotation = next(360), sign = next(2);
    const int flash = Particles.AddWaterFlash();
    EXPECT_FLOAT_EQ(Particles[flash].x, x * 0.01f);
    EXPECT_FLOAT_EQ(Particles[flash].z, z * 0.01f);
    EXPECT_FLOAT_EQ(Particles[flash].size, size * 0.01f);
    EXPECT_FLOAT_EQ(Particles[flash].rotation, static_cast<float>(rotation));
    EXPECT_FLOAT_EQ(Particles[flash].frame, sign ? -1.0f : 1.0f);
}

// ---- Update -------------------------------------------------------------------------------------

// Steps a float32 counter takes from start by delta until done(value).
int CountSteps(float start, float delta, const std::function<bool(float)>& done)
{
    // Counts in float32 so rounding matches the pool's own counters: 0.06 added up to 16 is not
    // simply 16 / 0.06. The step cap ends a test that is never met, and the do-while always makes
    // one step.
    float v = start;
    int n = 0;
    do
    {
        v += delta;
        n++;
    } while (!done(v) && n < 100000);
    return n;
}

TEST_F(ParticlesTest, LifetimesFollowFloat32Counting)
{
    Config.FogOfWar = 1;
    TestUnit seer(10, 10, 0);
    // atLeast builds the end test for counters that stop on reaching a value; other rows pass
    // their own, such as a fall below zero.
    auto atLeast = [](float end) { return [end](float v) { return v >= end; }; };
    struct Case
    {
        const char* name;
        std::function<int()> spawn;
        int expected;
    } cases[] = {
        {"fast trail", [] { return Particles.AddTrailSmoke(0, 5, 0, 5, 1, true); }, CountSteps(0, 0.4f, atLeast(16))},
        {"slow trail", [] { return Particles.AddTrailSmoke(0, 5, 0, 5, 1, false); }, CountSteps(0, 0.06f, atLeast(16))},
        {"impact", [] { return Particles.AddImpactSmoke(0, 5, 0, 5, 1); }, CountSteps(0, 0.5f, atLeast(16))},
        {"chimney", [] { return Particles.AddChimneySmoke(0, 5, 0, 5, 1); }, CountSteps(0, 0.06f, atLeast(16))},
        {"blood pool", [] { return Particles.AddBloodPool(0, 5, 0, 5); },
         CountSteps(0.6f, -0.0005f, [](float v) { return v < 0; })},
        {"explosion smoke", [] { return Particles.AddExplosionSmoke(0, 5, 0, 5, 1); }, CountSteps(0, 0.3f, atLeast(16))},
        {"corpse", [] { return Particles.AddCorpse(0, new TestUnit(3, 3, -1)); }, 3000},
        {"ruin", [] { return Particles.AddRuin(0, new TestBuilding(3, 3, -1, 1, 1, 10, 3)); },
         CountSteps(0, 2, atLeast(10000))},
        {"mark from 0", [] { return Particles.AddExplosionMark(0, 5, 0, 5, 1, 0); }, CountSteps(0, 0.001f, atLeast(4))},
        {"mark from 1", [] { return Particles.AddExplosionMark(0, 5, 0, 5, 1, 1); }, CountSteps(1, 0.001f, atLeast(4))},
        {"number", [] { return Particles.AddFloatingNumber(0, 5, 0, 5, 7, 0xFFFFFF); }, CountSteps(0, 0.01f, atLeast(1))},
        {"unit sight", [&seer] { return Particles.AddUnitSight(&seer, 3, 1.0f); },
         CountSteps(1, -0.01f, [](float v) { return v <= 0; })},
        {"minimap marker", [] { return Particles.AddMinimapMarker(3, 3, 0xFF00); },
         CountSteps(0, 0.4f, [](float v) { return std::trunc(v) > 31; })},
        {"stuck arrow",
         [&seer] {
             const int i = Particles.AddArrow(0, &seer, nullptr, 5, 0, 5, 9, 0, 9, PT_ARROW);
             Particles[i].rotation = -1;
             Particles[i].frame = 1;
             return i;
         },
         CountSteps(1, -0.001f, [](float v) { return v <= 0; })},
    };
    // Each row starts from a Reset pool and expects the record to end exactly on the counted step.
    for (const Case& c : cases)
    {
        Particles.Reset();
        const int index = c.spawn();
        ASSERT_GE(index, 0) << c.name;
        // Smoke kinds up to PT_CHIMNEY_SMOKE in the type order get their counter set to 0, the
        // start their rows assume.
        if (Particles[index].type <= PT_CHIMNEY_SMOKE) Particles[index].frame = 0;
        EXPECT_EQ(StepsToEnd(index), c.expected) << c.name;
    }
    // The sight came back.
    EXPECT_EQ(Players[0].unitSight[10 * MapMaxSize + 10], 0);
}

// One flight: a shooter at (2, 10) aims at a target at (14, 10), shifted along z by offset; the
// row gives the target's expected energy and the arrow-hit counter afterwards.
struct FlightCase
{
    const char* name;
    int type;
    int targetState; // 0 absent, 1 alive, 2 dead
    int size;
    float offset;   // target beside the line of flight
    int technology; // -1 none
    bool building;  // own building halfway
    float energy;   // the target's energy afterwards
    int counter;    // arrows that hit a unit
};

TEST_F(ParticlesTest, ProjectilesHitOrLandByTheRules)
{
    const FlightCase cases[] = {
        {"arrow hits", PT_ARROW, 1, 1, 0, -1, false, 90, 1},
        {"arrow, size 2", PT_ARROW, 1, 2, 0, -1, false, 90, 1},
        {"arrow misses beside", PT_ARROW, 1, 1, 1, -1, false, 100, 0},
        {"ballistic hits beside", PT_ARROW, 1, 1, 1, 56, false, 96, 1},
        {"dead target", PT_ARROW, 2, 1, 0, -1, false, 0, 0},
        {"no target", PT_ARROW, 0, 1, 0, -1, false, 100, 0},
        {"curve shot hits", PT_ARROW, 1, 1, 0, 57, false, 90, 1},
        {"own building stops", PT_ARROW, 1, 1, 0, -1, true, 100, 0},
        {"hideout passes", PT_ARROW, 1, 1, 0, 59, true, 90, 1},
        {"cannonball", PT_CANNONBALL, 1, 2, 0, -1, false, 90, 1},
        {"laser", PT_LASER, 1, 1, 0, -1, false, 90, 1},
        {"fireball", PT_FIREBALL, 1, 1, 0, -1, false, 90, 0},
        {"fireball beside", PT_FIREBALL, 1, 1, 1, 56, false, 100, 0},
        {"catapult stone", PT_CATAPULT_STONE, 1, 1, 0, -1, false, 90, 0},
    };
    for (const FlightCase& c : cases)
    {
        Particles.Reset();
        // Every player's technologies and the counter are reset per case so a row's technology
        // does not carry into the next.
        for (CPlayer& p : Players)
            for (auto& t : p.technologies) t.progress = 0;
        Players[0].gameCounters[COUNTER_ARROWS_HIT_UNIT] = 0;
        if (c.technology >= 0) Players[0].technologies[c.technology].progress = 100.0f;
        TestUnit shooter(2, 10, 0);
        std::unique_ptr<TestUnit> target;
        if (c.targetState)
        {
            target = std::make_unique<TestUnit>(14, 10, 1, c.size);
            target->Place();
            if (c.targetState == 2) target->energy = 0;
        }
        std::unique_ptr<TestBuilding> wall;
        if (c.building)
        {
            wall = std::make_unique<TestBuilding>(8, 10, 0);
            wall->Place();
        }
        // A size 2 target is aimed at (15, 11); offset 1 moves a size 1 aim from (14.5, 10.5) to
        // (14.5, 9.5).
        const float tx = 14.0f + c.size * 0.5f, tz = 10.0f + c.size * 0.5f - c.offset;
        int index = -1;
        switch (c.type)
        {
        case PT_ARROW: index = Particles.AddArrow(0, &shooter, target.get(), 2.5f, 20, tz, tx, 3, tz, PT_ARROW); break;
        case PT_CANNONBALL: index = Particles.AddCannonball(0, &shooter, target.get(), 2.5f, 20, tz, tx, 3, tz); break;
        case PT_LASER: index = Particles.AddLaser(0, &shooter, target.get(), 2.5f, 20, tz, tx, 3, tz); break;
        case PT_FIREBALL: index = Particles.AddFireBall(0, &shooter, target.get(), 2.5f, 20, tz, tx, 3, tz, 1); break;
        default: index = Particles.AddCatapultStone(0, &shooter, 2.5f, 20, tz, tx, 3, tz, c.type); break;
        }
        ASSERT_GE(index, 0) << c.name;
        const uint32_t type = Particles[index].type;
        // Flies until the record is freed or changes type, sticks (rotation below 0), or for an
        // arrow drops (rotation 0), with 400 ticks as a cap.
        for (int step = 0; step < 400 && Particles.IsLive(index) && Particles[index].type == type &&
                           Particles[index].rotation >= 0 && !(type == PT_ARROW && Particles[index].rotation == 0);
             step++)
        {
            Particles.Update(1);
            if (Particles.IsLive(index) && Particles[index].type == type)
            {
                const TParticle& p = Particles[index];
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
            }
        }
        if (target)
        {
            // Damage is truncated: a hit right on the line may lose a point to rounding.
            EXPECT_NEAR(target->energy, c.energy, 2.01f) << c.name;
        }
        EXPECT_EQ(Players[0].gameCounters[COUNTER_ARROWS_HIT_UNIT], c.counter) << c.name;
        if (type == PT_ARROW && c.energy == 100 && !c.building && Particles.IsLive(index))
        {
            // Missed: it sticks at its target point.
            EXPECT_EQ(Particles[index].rotation, -1.0f) << c.name;
            EXPECT_NEAR(Particles[index].x, tx, 1.0f) << c.name;
        }
        if (c.building && c.technology < 0)
        {
            // The harmless hit on its own building: the arrow drops.
            EXPECT_TRUE(Particles.IsLive(index) && Particles[index].rotation == 0) << c.name;
        }
        // The target and wall are destroyed at the end of this iteration, so their map pointers
        // are cleared before the next case.
        for (int i = 0; i < 32; i++)
            for (int j = 0; j < 32; j++) TheMap.Block(i, j).unit = nullptr, TheMap.Block(i, j).building = nullptr;
    }
}

TEST_F(ParticlesTest, BuildingsInTheWayTakeTheProjectilesKind)
{
    // The stand-in building takes harm from kinds 4, 8 and 9 only.
    const struct
    {
        int type;
        bool harmed;
        bool fliesOn; // a harmless hit lets it go on (arrows drop instead)
    } cases[] = {{PT_ARROW, false, false},    {PT_FIRE_ARROW, false, false}, {PT_CATAPULT_STONE, true, false},
                 {PT_CANNONBALL, true, false}, {PT_LASER, true, false},      {PT_FIREBALL, false, true}};
    for (const auto& c : cases)
    {
        Particles.Reset();
        // The shooter's attack is 400; the wall of player 1 on block (9, 10) stands on every line,
        // each of which runs along z 10.5.
        TestUnit shooter(2, 10, 0, 1, 400);
        TestBuilding wall(9, 10, 1, 1, 1);
        wall.Place();
        int index;
        switch (c.type)
        {
        case PT_CATAPULT_STONE: index = Particles.AddCatapultStone(0, &shooter, 2.5f, 8, 10.5f, 10.9f, 3, 10.5f, c.type); break; // a low arc
        case PT_CANNONBALL: index = Particles.AddCannonball(0, &shooter, nullptr, 2.5f, 20, 10.5f, 16.5f, 3, 10.5f); break;
        case PT_LASER: index = Particles.AddLaser(0, &shooter, nullptr, 2.5f, 20, 10.5f, 16.5f, 3, 10.5f); break;
        case PT_FIREBALL: index = Particles.AddFireBall(0, &shooter, nullptr, 2.5f, 20, 10.5f, 16.5f, 3, 10.5f, 1); break;
        default: index = Particles.AddArrow(0, &shooter, nullptr, 2.5f, 20, 10.5f, 16.5f, 3, 10.5f, c.type); break;
        }
        ASSERT_GE(index, 0);
        // The furthest x reached while live tells whether the projectile went on past the wall's
        // block.
        float furthest = 0;
        for (int step = 0; step < 60 && Particles.IsLive(index) && Particles[index].type == static_cast<uint32_t>(c.type);
             step++)
        {
            Particles.Update(1);
            if (Particles.IsLive(index)) furthest = std::max(furthest, Particles[index].x);
        }
        EXPECT_EQ(wall.health < 100.0f, c.harmed) << c.type;
        EXPECT_EQ(furthest > 10.5f, c.fliesOn) << c.type;
        // The wall is destroyed at the end of the iteration, so its block pointer is cleared.
        TheMap.Block(9, 10).building = nullptr;
    }
}

TEST_F(ParticlesTest, AFreedRecordsPlaceIsVisitedAgainInTheSamePass)
{
    // The idle record is freed in this update; the smoke moves into its place in the active list
    // and must still be updated once in the same pass, neither skipped nor updated twice.
    const int idle = Particles.AddIdleParticle(0, 4, 0, 4, nullptr);
    const int smoke = Particles.AddSmoke(0, 4, 0, 4, 1, 2);
    // Frame 0 makes a single update show as 0.1.
    Particles[smoke].frame = 0;
    const uint32_t place = Particles[idle].position;
    Particles.Update(1);
    EXPECT_FALSE(Particles.IsLive(idle));
    EXPECT_EQ(Particles[smoke].position, place);
    EXPECT_FLOAT_EQ(Particles[smoke].frame, 0.1f); // updated once, from the freed place
}

TEST_F(ParticlesTest, FreeingARuinDeletesItsBuildingAndClearsMarkers)
{
    const int buildings = GlobalFunc::GetBuildingReferences();
    auto* building = new TestBuilding(6, 6, -1, 2, 2);
    const int ruin = Particles.AddRuin(0, building);
    // The marker points at the building the ruin owns; freeing the ruin must clear that pointer.
    const int marker = Particles.AddOrderMarker(nullptr, building, 0, 0, 0);
    // As with corpses, true refuses to free the ruin and false frees it, deleting its building.
    EXPECT_FALSE(Particles.FreeParticle(ruin, true));
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings + 1);
    ASSERT_TRUE(Particles.FreeParticle(ruin, false));
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings);
    EXPECT_EQ(Particles[marker].targetBuilding, nullptr);
}

TEST_F(ParticlesTest, ProjectilesWithoutShooterEnd)
{
    // Each projectile kind without a shooter must be freed on its first update.
    for (int type : {PT_ARROW, PT_CATAPULT_STONE, PT_CANNONBALL, PT_LASER, PT_FIREBALL, PT_DEMON_FIREBALL})
    {
        int index;
        switch (type)
        {
        case PT_ARROW: index = Particles.AddArrow(0, nullptr, nullptr, 2, 20, 2, 20, 0, 20, type); break;
        case PT_CATAPULT_STONE: index = Particles.AddCatapultStone(0, nullptr, 2, 20, 2, 20, 0, 20, type); break;
        case PT_CANNONBALL: index = Particles.AddCannonball(0, nullptr, nullptr, 2, 20, 2, 20, 0, 20); break;
        case PT_LASER: index = Particles.AddLaser(0, nullptr, nullptr, 2, 20, 2, 20, 0, 20); break;
        case PT_FIREBALL: index = Particles.AddFireBall(0, nullptr, nullptr, 2, 20, 2, 20, 0, 20, 1); break;
        default: index = Particles.AddDemonFireBall(0, nullptr, nullptr, 2, 20, 2, 20, 0, 20, 1, 0); break;
        }
        EXPECT_EQ(StepsToEnd(index, 1), 1) << type;
    }
}

// Buildings are hit where their model's boxes (grown by 5) are: a low trap lets an arrow fly over it.
TEST_F(ParticlesTest, LineWalkStopsAtTheFirstBuilding)
{
    // Slot 1 gets a 2 × 2 box only 10 high for the trap; near, far and off are 1 × 1 buildings
    // with 96-high boxes.
    AddBox(1, 2, 2, 10.0f); // a trap
    TestBuilding near(5, 5, -1), far(9, 5, -1), off(7, 7, -1), trap(5, 20, -1, 2, 2);
    trap.model = 1;
    near.Place();
    far.Place();
    off.Place();
    trap.Place();
    // Along z 5.5 the walk meets near from the west and far from the east; a start at 6.5 is past
    // near; row z 2.5 is empty; a segment inside near's block finds it; the diagonal from (6.5,
    // 6.5) crosses off; a start off the map still finds near; at y 120 the line is above every
    // box; over the trap, y 40..45 passes and y 12 hits.
    struct Case
    {
        float fx, fy, fz, tx, ty, tz;
        CBuilding* want;
    } cases[] = {
        {2.5f, 10, 5.5f, 12.5f, 10, 5.5f, &near}, {12.5f, 10, 5.5f, 2.5f, 10, 5.5f, &far},
        {6.5f, 10, 5.5f, 12.5f, 10, 5.5f, &far},  {2.5f, 10, 2.5f, 12.5f, 10, 2.5f, nullptr},
        {5.2f, 10, 5.2f, 5.8f, 10, 5.8f, &near},  {6.5f, 10, 6.5f, 9.5f, 10, 9.5f, &off},
        {-3.0f, 10, 5.5f, 6.5f, 10, 5.5f, &near}, {2.5f, 120, 5.5f, 12.5f, 120, 5.5f, nullptr},
        {2.5f, 45, 21.0f, 9.5f, 40, 21.0f, nullptr}, {2.5f, 12, 21.0f, 9.5f, 12, 21.0f, &trap},
    };
    for (const Case& c : cases)
    {
        float hit[3];
        EXPECT_EQ(Particles.CheckBuildingCollisionInLine(c.fx, c.fy, c.fz, c.tx, c.ty, c.tz, hit), c.want)
            << c.fx << "," << c.fy << "," << c.fz << " -> " << c.tx << "," << c.ty << "," << c.tz;
    }
    // Clears the building pointers before the stack buildings go out of scope.
    for (int i = 0; i < 32; i++)
        for (int j = 0; j < 32; j++) TheMap.Block(i, j).building = nullptr;
}

TEST_F(ParticlesTest, SplashSkipsTheCentreAndDividesByFootprint)
{
    TestUnit attacker(0, 0, 0, 1, 40);
    TestUnit centre(10, 10, 1), small(11, 10, 1), large(8, 9, 1, 2);
    centre.Place();
    small.Place();
    large.Place();
    TestBuilding block(10, 11, 1, 3, 3), tree(10, 9, -1, 1, 1, 10, 2), rock(11, 9, -1, 1, 1, 10, 3);
    block.Place();
    tree.Place();
    rock.Place();
    Particles.AreaHit(10.5f, 0, 10.5f, 2, &attacker);
    EXPECT_FLOAT_EQ(centre.energy, 100);
    EXPECT_FLOAT_EQ(small.energy, 60);  // 40 / 2 = 20 on its one block
    EXPECT_FLOAT_EQ(large.energy, 80);  // 20 / 4 = 5 on each of two blocks in range
    EXPECT_FLOAT_EQ(block.health, 99.9f); // 20 / 9 = 2 on each of two blocks
    // The tree, resource kind 2, loses health while the rock, kind 3, is untouched.
    EXPECT_FLOAT_EQ(tree.health, 99.5f);
    EXPECT_FLOAT_EQ(rock.health, 100);

    // A bomb's splash hits each object once, at the full attack in the first ring.
    TestUnit bomber(0, 0, 0, 1, 10);
    Particles.AddBomberHit(10.5f, 0, 10.5f, &bomber, 0, 4);
    EXPECT_FLOAT_EQ(centre.energy, 100);
    EXPECT_FLOAT_EQ(small.energy, 40);
    EXPECT_FLOAT_EQ(large.energy, 60);
    // With no attacker the bomb's splash does no damage.
    Particles.AddBomberHit(10.5f, 0, 10.5f, nullptr, 0, 4);
    EXPECT_FLOAT_EQ(small.energy, 40);
    for (int i = 0; i < 32; i++)
        for (int j = 0; j < 32; j++) TheMap.Block(i, j).unit = nullptr, TheMap.Block(i, j).building = nullptr;
}

TEST_F(ParticlesTest, RecordsSpawnedDuringTheWalkUpdateInTheSameTick)
{
    const int emitter = Particles.AddSmokeEmitter(0, 5, 0, 5, 3);
    Particles[emitter].frame = 7;
    const int before = Particles.activeCount;
    Particles.Update(1);
    // One chimney smoke is spawned and appended at the end of the active list; the walk reaches
    // it, so it is updated in this same tick.
    ASSERT_EQ(Particles.activeCount, before + 1);
    const TParticle& smoke = Particles[Particles.activeList[Particles.activeCount - 1]];
    EXPECT_EQ(smoke.type, PT_CHIMNEY_SMOKE);
    EXPECT_FLOAT_EQ(smoke.size, 3.15f); // grown once already
}

// ---- Saved game ---------------------------------------------------------------------------------

std::vector<unsigned char> Save()
{
    // Saves only the particle section; the stream's body up to position holds its bytes.
    CSaveGame stream;
    stream.OpenForSave("unused.sav");
    Particles.SaveGame(&stream);
    return std::vector<unsigned char>(stream.body, stream.body + stream.position);
}

bool Load(const std::vector<unsigned char>& bytes, const char** status = nullptr)
{
    CSaveGame stream;
    // Fills a stream by hand for LoadGame: mode 1, the copied bytes and their size; one spare byte
    // keeps the allocation non-empty when the input is empty.
    stream.mode = 1;
    stream.body = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(stream.body, bytes.data(), bytes.size());
    stream.size = static_cast<int>(bytes.size());
    const bool ok = Particles.LoadGame(&stream);
    if (status) *status = stream.status;
    return ok;
}

class ParticlesSaveTest : public ParticlesTest
{
  protected:
    // Builds a pool with records of several kinds: an arrow advanced 3 ticks, a corpse and a ruin
    // that own objects, markers, a unit sight and a floating number, then registers the objects
    // they refer to.
    void SetUp() override
    {
        ParticlesTest::SetUp();
        Config.FogOfWar = 1;
        shooter = std::make_unique<TestUnit>(2, 2, 0);
        TheReferenceBase.Clear();
        TheReferenceBase.AddUnitReference(shooter.get());
        Particles.AddArrow(0, shooter.get(), nullptr, 2.5f, 20, 2.5f, 20.5f, 0, 9.5f, PT_ARROW);
        Particles.Update(3);
        Particles.AddCorpse(1, new TestUnit(6, 6, 1));
        Particles.AddRuin(0, new TestBuilding(12, 12, 1, 2, 2));
        Particles.AddOrderMarker(nullptr, nullptr, 4, 0, 4);
        Particles.AddMinimapMarker(5, 5, 0xFF0000);
        Particles.AddUnitSight(shooter.get(), 4, 1.0f);
        Particles.AddFloatingNumber(1, 3, 4, 5, 12, 0xABCDEF);
        Particles.RegisterReferences();
    }
    // A fresh reference table as the loader leaves it: new objects under the saved ids.
    void Recreate()
    {
        // The shooter keeps the first place; the new unit and building stand in for the corpse's
        // and ruin's objects.
        TheReferenceBase.Clear();
        TheReferenceBase.AddUnitReference(shooter.get());
        TheReferenceBase.AddUnitReference(new TestUnit(6, 6, 1));
        TheReferenceBase.AddBuildingReference(new TestBuilding(12, 12, 1, 2, 2));
    }
    std::unique_ptr<TestUnit> shooter;
};

TEST_F(ParticlesSaveTest, RoundTripIsExact)
{
    // Save, load and save again must give the same bytes; then 200 ticks from the loaded pool and
    // from the original, with the same seed, must also save alike, so the load restores everything
    // the update reads.
    const std::vector<unsigned char> first = Save();
    Recreate();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(Save(), first);
    SeedRandom(99);
    Particles.Update(200);
    const std::vector<unsigned char> later = Save();
    Recreate();
    ASSERT_TRUE(Load(first));
    SeedRandom(99);
    Particles.Update(200);
    EXPECT_EQ(Save(), later);
    // The loaded corpse owns the recreated unit: freeing the pool deletes it.
    const int units = GlobalFunc::GetUnitReferences();
    Particles.Reset();
    EXPECT_LT(GlobalFunc::GetUnitReferences(), units);
}

TEST_F(ParticlesSaveTest, RecordBlocksHaveTheDesignedLayout)
{
    const std::vector<unsigned char> bytes = Save();
    const int n = Particles.activeCount;
    // A header with both lists (capacity, live count, active indices, free count, free stack: 4 +
    // 4 + 4n + 4 + 4(300 - n) bytes = 1212), then 90 bytes per live record.
    ASSERT_EQ(bytes.size(), 12u + 4u * 300 + 90u * n);
    // Reads a little-endian 32-bit value at any byte offset, since record fields sit unaligned.
    auto u32 = [&bytes](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        return v;
    };
    EXPECT_EQ(u32(0), 300u);
    EXPECT_EQ(u32(4), static_cast<uint32_t>(n));
    // The last record is the floating number.
    const size_t block = 12 + 4 * 300 + 90 * static_cast<size_t>(n - 1);
    // A record's first field is its place in the active list, n - 1 for the last; the type is at
    // +16, and the fields are packed, so the rotation float at +21 holds the number 12.
    EXPECT_EQ(u32(block), static_cast<uint32_t>(n - 1));
    EXPECT_EQ(u32(block + 16), static_cast<uint32_t>(PT_FLOATING_NUMBER));
    EXPECT_EQ(bytes[block + 20], 1);
    float rotation;
    const uint32_t bits = u32(block + 21);
    std::memcpy(&rotation, &bits, 4);
    EXPECT_EQ(rotation, 12.0f);
    EXPECT_EQ(u32(block + 38), 0xFFFFFFFFu); // no owner: -1
    EXPECT_EQ(u32(block + 86), 0xABCDEFu);
}

TEST_F(ParticlesSaveTest, DamagedSectionsAreRefused)
{
    const std::vector<unsigned char> good = Save();
    const int n = Particles.activeCount;
    auto put = [](std::vector<unsigned char>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    const size_t freeAt = 8 + 4 * static_cast<size_t>(n);
    const size_t records = 12 + 4 * 300;
    // Each break damages one rule: capacity 299, live count -1, a free count one too many, an
    // active index of 300, the second active index copying the first (read from bytes 8 and 9),
    // the first free entry set to 299, which the first template holds as active, the first
    // record's place set to 5, and its type rewritten.
    std::vector<std::function<void(std::vector<unsigned char>&)>> breaks = {
        [&](auto& b) { put(b, 0, 299); },
        [&](auto& b) { put(b, 4, 0xFFFFFFFFu); },
        [&](auto& b) { put(b, freeAt, 300 - n + 1); },
        [&](auto& b) { put(b, 8, 300); },
        [&](auto& b) { put(b, 12, b[8] | (b[9] << 8)); },
        [&](auto& b) { put(b, freeAt + 4, 299); },
        [&](auto& b) { put(b, records, 5); },
        [&](auto& b) { put(b, records + 16, PT_SMOKE); },
    };
    std::vector<size_t> cuts;
    // Then truncations: every 4-byte cut through the header, lists and first two records, and
    // every single-byte cut inside the last record.
    for (size_t c = 0; c < records + 2 * 90; c += 4) cuts.push_back(c);
    for (size_t c = good.size() - 90; c < good.size(); c++) cuts.push_back(c);
    for (size_t c : cuts)
        breaks.push_back([c](auto& b) { b.resize(c); });
    for (size_t k = 0; k < breaks.size(); k++)
    {
        std::vector<unsigned char> bad = good;
        breaks[k](bad);
        const char* status = nullptr;
        // Every damaged section must fail with the read-error status and leave only the templates,
        // with whole lists.
        EXPECT_FALSE(Load(bad, &status)) << k;
        EXPECT_EQ(status, CSaveGame::StatusReadError) << k;
        EXPECT_EQ(Particles.activeCount, TemplateCount) << k;
        ASSERT_NO_FATAL_FAILURE(ExpectInvariants());
    }
    // Undamaged bytes still load once the referenced objects exist again.
    Recreate();
    EXPECT_TRUE(Load(good));
}
} // namespace
