// A small headless world for unit tests: range tables, the type table, eight players on an open
// 32 x 32 map, a frozen clock and a scriptable unit.
#pragma once

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

#include <functional>

// A unit whose answers and handlers the test sets.
class CProbeUnit : public CUnit
{
  public:
    // The base constructor gets -1, -1 and the owner. Speed is fixed at 0.1, the same as the plain
    // factory classes in the class-table test, so movement sub-step counts are predictable.
    explicit CProbeUnit(int owner, int unitSize = 1) : CUnit(-1, -1, owner), size(unitSize) { speed = 0.1f; }
    float GetMaxHitPoints() override { return maxHitPoints; }
    int GetSize() override { return size; }
    int GetSightRange() override { return sight; }
    // Reports the whole range as the base with a zero bonus. Either out-pointer may be null and is
    // then skipped.
    int GetRange(int* base, int* bonus) override
    {
        if (base) *base = range;
        if (bonus) *bonus = 0;
        return range;
    }
    int GetMinRange() override { return minimum; }
    bool IsLiving() override { return living; }
    int GetMovementLayer() override { return 1; }
    int GetHitEffectKind() override { return hitEffect; }
    float GetDamageTakenCloseCombat() override { return factors[0]; }
    float GetDamageTakenRanged() override { return factors[1]; }
    float GetDamageTakenSiege() override { return factors[2]; }
    void PlayHitSound(int kind) override { lastSound = kind; }
    // While the death animation runs, FinishDeath decides the frame result; every other animation
    // reports true.
    bool AnimateFrame(int) override { return animation == ANIM_DIE ? FinishDeath() : true; }
    // Counts every call before running the optional handler, so tests can tell how often the
    // scheduler fired even with no handler set.
    void onPerformAction() override
    {
        performed++;
        if (perform) perform(this);
    }
    void onIdle() override { idles++; }
    // Keeps only the most recent attacker unit and building; reactions counts every call.
    void onAttacked(CUnit* unit, CBuilding* building) override
    {
        attackedBy = unit;
        attackedFrom = building;
        reactions++;
    }
    void onTargetUnreachable() override { unreachable++; }

    int size;
    float maxHitPoints = 100.0f;
    int sight = 6;
    int range = 1;
    int minimum = 0;
    bool living = true;
    int hitEffect = 0;
    // Damage-taken multipliers in the order close combat, ranged, siege, returned as they are by
    // the three getters above.
    float factors[3] = {1.0f, 1.0f, 1.0f};
    int lastSound = 0;
    int performed = 0;
    int idles = 0;
    int reactions = 0;
    int unreachable = 0;
    CUnit* attackedBy = nullptr;
    CBuilding* attackedFrom = nullptr;
    // Optional handler run from onPerformAction; when it is empty, an action is only counted.
    std::function<void(CProbeUnit*)> perform;
};

// Walks to the command block unless already in range (the classes' usual handler).
inline void WalkOrArrive(CProbeUnit* unit)
{
    if (!unit->IsTargetInRange()) unit->StartMove();
}

class CTestBuilding : public CBuilding
{
  public:
    // The footprint defaults to one block. The constructor does not mark any blocks;
    // UnitWorld::Building does that.
    CTestBuilding(int x, int y, int owner, int buildingCast, int w = 1, int h = 1)
        : CBuilding(x, y, owner), cast(buildingCast), width(w), height(h)
    {
    }
    int GetBuildingCast() override { return cast; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    void onUnitRemoved(CUnit*) override { removals++; }
    // Town buildings: the producing and storing casts.
    bool IsTownBuilding() override
    {
        // Casts 1 to 15 count, except 9, 10, 12 and 14; cast 0 and anything above 15 do not. For
        // example, cast 5 (the house in the SetCommand test) counts and cast 12 (the trap) does
        // not.
        return cast >= 1 && cast <= 15 && cast != 9 && cast != 10 && cast != 12 && cast != 14;
    }
    int cast, width, height;
    int removals = 0;
};

// Tables shared by a whole suite are built once in SetUpTestSuite. SetUp and TearDown reset the
// map, players, particles, log and clock around each test. Buildings made through Building are
// owned by the buildings list and deleted in TearDown.
class UnitWorld : public ::testing::Test
{
  public:
    static constexpr int Size = 32;

  protected:
    // Disc entry k is built with k + 1 as its second argument, once without and once with the edge
    // flag. Falloff entry k is built from k - 4 and k + 2, so entry 0 takes -4 and 2. The
    // tech-tree rows are allocated before BuildTechnologyTree fills them.
    static void SetUpTestSuite()
    {
        RangeDiscs = new CRangeTable[RangeDiscCount];
        RangeDiscsWithEdge = new CRangeTable[RangeDiscCount];
        for (int k = 0; k < RangeDiscCount; ++k)
        {
            RangeDiscs[k].Build(0, k + 1, false, nullptr);
            RangeDiscsWithEdge[k].Build(0, k + 1, true, nullptr);
        }
        FootprintOutlines = new CRangeTable[FootprintOutlineCount];
        for (int n = 0; n < FootprintOutlineCount; ++n)
            FootprintOutlines[n].BuildOutline(n);
        FalloffRanges = new CRangeTable[FalloffRangeCount];
        for (int k = 0; k < FalloffRangeCount; ++k)
            FalloffRanges[k].BuildWithFalloff(k - 4, k + 2);
        TechTreeItems = new TTechTreeItem[TechTreeRowCount];
        BuildTechnologyTree();
    }
    // Nulls every global table after freeing it, so the next suite's SetUpTestSuite rebuilds from
    // nothing.
    static void TearDownTestSuite()
    {
        delete[] RangeDiscs;
        delete[] RangeDiscsWithEdge;
        delete[] FootprintOutlines;
        delete[] FalloffRanges;
        delete[] TechTreeItems;
        RangeDiscs = RangeDiscsWithEdge = FootprintOutlines = FalloffRanges = nullptr;
        TechTreeItems = nullptr;
    }

    // Fixes the global settings each test relies on: fog off, action icons shown, player 0 local
    // and the rest computer, and the clock frozen at 1000 until a test moves it.
    void SetUp() override
    {
        Config.FogOfWar = 0;
        Config.ShowUnitActionIcons = 1;
        LocalPlayerIndex = 0;
        plat::SetTestClock(1000);
        Particles.InitPool(ParticleCapacity);
        MessageLog.Init();
        TheMap.width = TheMap.height = Size;
        ClearBlocks();
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER, nullptr);
        // Player 0 starts with no research, so the statistics tests read the plain rows unless a
        // case sets progress itself.
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
    }
    // Only buildings still in the buildings list are deleted here. A test that hands a building to
    // something else must erase it from the list first, as the trap test does.
    void TearDown() override
    {
        Selection.Clear();
        for (CPlayer& p : Players)
            p.Free();
        Particles.Shutdown();
        for (CBuilding* b : buildings)
            delete b;
        buildings.clear();
        ClearBlocks();
        TheMap.width = TheMap.height = 0;
        MessageLog.Free();
        plat::ClearTestClock();
    }

    // A unit of the cast made by the factory, listed by its owner and placed at (x, y).
    CUnit* Spawn(int cast, int owner, int x, int y)
    {
        // The unit is appended to the owner's list with listIndex set to its slot, and only then
        // placed with SetOnMap.
        CUnit* unit = Players[owner].CreateUnit(cast);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        return unit;
    }

    // Empties the blocks of the top-left width x height corner (the test square by default).
    static void ClearBlocks(int width = Size, int height = Size)
    {
        // Each block loses its unit, building, blocked flag, region id and water level, so every
        // test starts on open, dry ground.
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
            {
                TMapBlock& b = TheMap.Block(x, y);
                b.unit = nullptr;
                b.building = nullptr;
                b.blocked = 0;
                b.regionId = 0;
                b.waterLevel = 0;
            }
    }

    // A listed probe, placed at (x, y) unless x is -1.
    CProbeUnit* Probe(int owner, int x, int y, int size = 1)
    {
        CProbeUnit* unit = new CProbeUnit(owner, size);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        // With x equal to -1 the probe is listed but never placed, and y is ignored.
        if (x != -1)
        {
            unit->blockX = x;
            unit->blockY = y;
            unit->SetOnMap(true);
        }
        return unit;
    }

    CTestBuilding* Building(int owner, int cast, int x, int y, int w = 1, int h = 1)
    {
        CTestBuilding* b = new CTestBuilding(x, y, owner, cast, w, h);
        buildings.push_back(b);
        // Marks every block of the w x h footprint starting at (x, y). A 3 x 2 building at (12,
        // 12) covers x 12 to 14 and y 12 to 13.
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++)
                TheMap.Block(x + i, y + j).building = b;
        return b;
    }

    std::vector<CBuilding*> buildings;
};

// Moves a unit to another block the way a step does, without leaving the map.
inline void Shift(CUnit* unit, int x, int y)
{
    // Only the old anchor block is cleared and only the new one set, so this suits one-block
    // units. The centre goes to the middle of the block: (3, 4) gives (3.5, 4.5). Sight and
    // placement are not touched.
    TheMap.Block(unit->blockX, unit->blockY).unit = nullptr;
    unit->blockX = x;
    unit->blockY = y;
    unit->centre[0] = static_cast<float>(x) + 0.5f;
    unit->centre[1] = static_cast<float>(y) + 0.5f;
    TheMap.Block(x, y).unit = unit;
}
