#include "tests/units/RosterWorld.h"

#include "engine/GlobalFunc.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit_Demon.h"
#include "world/C_Technology.h"

#include <cmath>

namespace test_C_Unit_Demon
{
class Demon : public RosterWorld
{
  protected:
    static int Live(uint32_t type)
    {
        int n = 0;
        for (int i = 0; i < ParticleCapacity; i++)
            if (Particles.IsLive(i) && Particles[i].type == type) n++;
        return n;
    }
    CUnitDemon* Place(int owner, int x, int y) { return static_cast<CUnitDemon*>(Spawn(UNIT_DEMON, owner, x, y)); }
};

// A probe that counts its animation steps.
class CCountingUnit : public CProbeUnit
{
  public:
    using CProbeUnit::CProbeUnit;
    bool AnimateFrame(int steps) override
    {
        animated++;
        return CProbeUnit::AnimateFrame(steps);
    }
    int animated = 0;
};
} // namespace test_C_Unit_Demon
using namespace test_C_Unit_Demon;

// The cast comes at step 125 of the spell (frame 0 to 100 at 0.8) and spends the research; a second
// cast without the research does nothing.
TEST_F(Demon, SpellTimingAndResearch)
{
    CUnitDemon* demon = Place(1, 5, 5);
    Players[1].technologies[52].progress = 100.0f;
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round);
        demon->SetOrder(nullptr, nullptr, nullptr, 12, 5, CMD_CASTMAGIC);
        ASSERT_TRUE(demon->PerformAction(0));
        ASSERT_EQ(demon->animation, ANIM_SPELL);
        EXPECT_EQ(demon->castPoint[0], 12);
        demon->shownDirection = demon->direction;
        EXPECT_EQ(Live(PT_DEMON_FIRE), 0); // put out while casting
        for (int step = 1; step < 125; step++)
            demon->AnimateFrame(1);
        EXPECT_EQ(demon->animation, ANIM_SPELL);
        EXPECT_EQ(Live(PT_BOMBER), round == 0 ? 0 : 1);
        demon->AnimateFrame(1);
        EXPECT_EQ(demon->animation, ANIM_STAND);
        EXPECT_EQ(demon->command, CMD_NONE);
        EXPECT_EQ(Live(PT_BOMBER), 1);
        EXPECT_EQ(Players[1].technologies[52].progress, 0.0f);
        EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    }
}

// On unexplored ground a local owner's demon gets the message and keeps the research; a computer
// owner's demon casts.
TEST_F(Demon, UnexploredGround)
{
    for (int owner : {0, 1})
    {
        SCOPED_TRACE(owner);
        Particles.Reset();
        CUnitDemon* demon = Place(owner, 2, 2);
        Players[owner].technologies[52].progress = 100.0f;
        ASSERT_EQ(Players[owner].GetFogOfWarLevel(30, 30), 0);
        demon->castPoint[0] = demon->castPoint[1] = 30;
        const int messages = MessageLog.count;
        demon->CastSpell();
        if (owner == LocalPlayerIndex)
        {
            ASSERT_EQ(MessageLog.count, messages + 1);
            EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0xFF0000u);
            EXPECT_EQ(Players[owner].technologies[52].progress, 100.0f);
            EXPECT_EQ(Live(PT_BOMBER), 0);
        }
        else
        {
            EXPECT_EQ(MessageLog.count, messages);
            EXPECT_EQ(Players[owner].technologies[52].progress, 0.0f);
            EXPECT_EQ(Live(PT_BOMBER), 1);
        }
        demon->SetOnMap(false);
    }
}

// One hand flame at most, through every state, and none after death.
TEST_F(Demon, OneFlameThroughItsLife)
{
    CUnitDemon* demon = Place(1, 5, 5);
    CProbeUnit* enemy = Probe(2, 12, 5);
    EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    const int flame = demon->flameParticle;
    demon->animation = ANIM_WALK;
    demon->StartAnimation();
    demon->AnimateFrame(3);
    EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    EXPECT_EQ(demon->flameParticle, flame);
    float hand[3];
    demon->GetHandPoint(hand);
    EXPECT_FLOAT_EQ(Particles[flame].x, hand[0]);
    EXPECT_FLOAT_EQ(Particles[flame].z, hand[1]);
    demon->SetOrder(enemy, nullptr, nullptr, 12, 5, CMD_ATTACK);
    ASSERT_TRUE(demon->PerformAction(0));
    EXPECT_EQ(demon->animation, ANIM_ATTACK);
    EXPECT_EQ(Live(PT_DEMON_FIRE), 0);
    demon->Stop();
    EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    demon->SetOnMap(false); // aboard a ship
    EXPECT_EQ(Live(PT_DEMON_FIRE), 0);
    EXPECT_EQ(demon->flameParticle, -1);
    demon->SetOnMap(true); // unloaded
    EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    const int units = Players[1].unitCount;
    demon->Kill();
    EXPECT_EQ(Live(PT_DEMON_FIRE), 0);
    EXPECT_EQ(Players[1].unitCount, units - 1);
    EXPECT_EQ(demon->animation, ANIM_CORPSE);
    EXPECT_FALSE(demon->AnimateFrame(1));
}

// A saved flame index is range-checked at load and checked for its record at use: a stale index never
// moves or frees a record that is not the demon's flame.
TEST_F(Demon, StaleFlameIndices)
{
    CUnitDemon* demon = Place(1, 5, 5);
    std::vector<unsigned char> bytes = SaveClass(demon);
    ASSERT_EQ(bytes.size(), 13u);
    CUnitDemon loaded(1);
    for (int32_t index : {-2, 70000, 65536})
    {
        std::vector<unsigned char> bad = bytes;
        std::memcpy(&bad[1], &index, 4);
        EXPECT_FALSE(LoadClass(&loaded, bad)) << index;
    }
    for (int32_t index : {-1, 0, 65535})
    {
        std::vector<unsigned char> good = bytes;
        std::memcpy(&good[1], &index, 4);
        EXPECT_TRUE(LoadClass(&loaded, good)) << index;
    }

    demon->SetOnMap(false);
    CProbeUnit* dead = Probe(1, -1, -1);
    Players[1].RemoveUnit(dead); // the corpse owns it now
    const int smoke = Particles.AddSmoke(0, 3.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    const int corpse = Particles.AddCorpse(0, dead);
    ASSERT_GE(smoke, 0);
    ASSERT_GE(corpse, 0);
    const float smokeX = Particles[smoke].x;
    int freeSlot = 0;
    while (Particles.IsLive(freeSlot))
        freeSlot++;
    ASSERT_FALSE(Particles.IsLive(freeSlot));
    for (int index : {smoke, corpse, freeSlot})
    {
        demon->flameParticle = index;
        demon->animation = ANIM_STAND;
        demon->AnimateFrame(1); // would move the flame
        EXPECT_EQ(demon->flameParticle, -1);
        demon->flameParticle = index;
        demon->onRemovedFromMap(); // would free it
        EXPECT_EQ(demon->flameParticle, -1);
    }
    EXPECT_TRUE(Particles.IsLive(smoke));
    EXPECT_TRUE(Particles.IsLive(corpse));
    EXPECT_EQ(Particles[smoke].x, smokeX);
    // Placing it again lights one fresh flame.
    demon->flameParticle = smoke;
    demon->SetOnMap(true);
    EXPECT_EQ(Live(PT_DEMON_FIRE), 1);
    EXPECT_NE(demon->flameParticle, smoke);
}

// A demon that dies inside the world update leaves its list at once; the unit moved into its slot is
// still updated in the same pass. Defeat walks the list the same way.
TEST_F(Demon, DeathInsideTheWalk)
{
    CCountingUnit* first = new CCountingUnit(1);
    CPlayer& p = Players[1];
    first->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = first;
    CUnitDemon* demon = Place(1, 5, 5);
    CCountingUnit* last = new CCountingUnit(1);
    last->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = last;
    demon->energy = 0.0f;
    UpdateUnitsAndBuildings(1);
    EXPECT_EQ(first->animated, 1);
    EXPECT_EQ(last->animated, 1);
    EXPECT_FALSE(p.HasUnit(demon));

    CUnitDemon* second = Place(2, 8, 8);
    CUnit* warrior = Spawn(UNIT_WARRIOR, 2, 10, 10);
    Players[2].SetDefeated();
    EXPECT_FALSE(second->IsAlive());
    EXPECT_FALSE(warrior->IsAlive());
}

// On a full pool the corpse deletes a dying unit at once: nothing touches it afterwards (ASan).
TEST_F(Demon, DeathOnAFullPool)
{
    Particles.Shutdown();
    Particles.InitPool(4);
    CUnitDemon* demon = Place(1, 5, 5);
    CUnit* warrior = Spawn(UNIT_WARRIOR, 1, 9, 9);
    Objects3D[16].frameCount = 2;
    while (Particles.AddSmoke(0, 3.0f, 0.0f, 3.0f, 1.0f, 1.0f) >= 0)
    {
    }
    CPlayer& p = Players[1];
    const int units = p.unitCount;
    demon->Kill();
    EXPECT_EQ(p.unitCount, units - 1);
    warrior->Kill();
    bool kept = true;
    for (int i = 0; i < 10 && kept; i++)
        kept = warrior->AnimateFrame(1);
    EXPECT_FALSE(kept);
    EXPECT_EQ(p.unitCount, units - 2);
}

// A demon dying inside the world update on a full pool: the walk goes on using it after its death
// (ASan), and it is deleted at the update's removal point, not before and not never.
TEST_F(Demon, DeathInsideTheWalkOnAFullPool)
{
    Particles.Shutdown();
    Particles.InitPool(4);
    CUnitDemon* demon = Place(1, 5, 5);
    Objects3D[16].frameCount = 2;
    while (Particles.AddSmoke(0, 3.0f, 0.0f, 3.0f, 1.0f, 1.0f) >= 0)
    {
    }
    const int references = GlobalFunc::GetUnitReferences();
    demon->energy = 0.0f;
    UpdateUnitsAndBuildings(1);
    EXPECT_FALSE(Players[1].HasUnit(demon));
    EXPECT_EQ(Particles.ReleasedCount(), 0);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), references - 1);
}

namespace test_C_Unit_Demon
{
using BuildingAim = RosterWorld;
} // namespace test_C_Unit_Demon

// Archers, catapults and demons aim a building at its target point, not its footprint's centre.
TEST_F(BuildingAim, ShotsGoToTheBuildingsTargetPoint)
{
    struct Case
    {
        int cast;
        uint32_t projectile;
        float spread;
    };
    const Case cases[] = {{UNIT_ARCHER, PT_ARROW, 0.05f}, {UNIT_CATAPULT, PT_CATAPULT_STONE, 0.55f},
                          {UNIT_DEMON, PT_DEMON_FIREBALL, 0.3f}};
    Players[1].technologies[TC_BALLISTIC].progress = 100.0f;
    for (int slot : {20, 25, 27, 102}) // the attack and reload models
        Objects3D[slot].frameCount = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cast);
        Particles.Reset();
        CBuilding* keep = Keep(2, 14, 14);
        keep->AddBuildProgress(0.0f, true);
        float at[3];
        keep->GetTargetPosition(at);
        const float centre[2] = {keep->x + keep->GetWidth() * 0.5f, keep->y + keep->GetHeight() * 0.5f};
        ASSERT_GT(std::fabs(at[0] - centre[0]) + std::fabs(at[2] - centre[1]), 1.0f);
        CUnit* unit = Spawn(c.cast, 1, 9, 15);
        unit->SetOrder(nullptr, keep, nullptr, keep->x, keep->y, CMD_ATTACK);
        int shot = -1;
        for (int i = 0; i < 400 && shot < 0; i++)
        {
            Run(1);
            for (int n = 0; n < Particles.activeCount && shot < 0; n++)
                if (Particles[static_cast<int>(Particles.activeList[n])].type == c.projectile)
                    shot = static_cast<int>(Particles.activeList[n]);
        }
        ASSERT_GE(shot, 0);
        EXPECT_NEAR(Particles[shot].vecA[0], at[0], c.spread);
        EXPECT_NEAR(Particles[shot].vecA[2], at[2], c.spread);
        unit->SetOnMap(false);
        Players[1].RemoveUnit(unit);
        delete unit;
        keep->RemoveFromMap();
    }
}

// The heroes and the war galley aim a building at its target point too: Tezko's laser and the
// galley's ball land there, Brutok's and Varlock's flame points there, and the order's block
// becomes the target point's block.
TEST_F(BuildingAim, HeroesAndGalleyAimAtTheTargetPoint)
{
    struct Case
    {
        int cast;
        uint32_t shot;
        int x, y;     // where the shooter stands
        float spread; // of the shot around the aim point
    };
    const Case cases[] = {{UNIT_TEZKO, PT_LASER, 9, 15, 0.01f},
                          {UNIT_BRUTOK, PT_FLAME_JET, 9, 15, 0.01f},
                          {UNIT_VARLOCK, PT_FLAME_JET, 9, 15, 0.01f},
                          {UNIT_WARGALLEY, PT_CANNONBALL, 5, 15, 0.5f}};
    for (int slot = 0; slot < ModelSlotCount; slot++)
        Objects3D[slot].frameCount = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cast);
        Particles.Reset();
        const bool sea = c.cast == UNIT_WARGALLEY;
        for (int x = 0; x <= 8; x++)
            for (int y = 0; y < Size; y++)
                TheMap.Block(x, y).waterLevel = sea ? 12 : 0;
        CBuilding* keep = Keep(2, 14, 14);
        keep->AddBuildProgress(0.0f, true);
        float at[3];
        keep->GetTargetPosition(at);
        const int centreBlock[2] = {keep->x + keep->GetWidth() / 2, keep->y + keep->GetHeight() / 2};
        ASSERT_NE(static_cast<int>(at[0]) * 100 + static_cast<int>(at[2]), centreBlock[0] * 100 + centreBlock[1]);
        CUnit* unit = Spawn(c.cast, 1, c.x, c.y);
        unit->SetOrder(nullptr, keep, nullptr, keep->x, keep->y, CMD_ATTACK);
        int shot = -1, block[2] = {-1, -1};
        Run(600, [&] {
            for (int n = 0; n < Particles.activeCount && shot < 0; n++)
                if (Particles[static_cast<int>(Particles.activeList[n])].type == c.shot)
                    shot = static_cast<int>(Particles.activeList[n]);
            block[0] = unit->commandBlock[0];
            block[1] = unit->commandBlock[1];
            return shot >= 0;
        });
        ASSERT_GE(shot, 0);
        EXPECT_EQ(block[0], static_cast<int>(at[0]));
        EXPECT_EQ(block[1], static_cast<int>(at[2]));
        const TParticle& p = Particles[shot];
        if (c.shot == PT_FLAME_JET)
        {
            // From the muzzle along the unit direction toward the aim point.
            const float dx = at[0] - p.x, dy = at[2] - p.z, length = std::sqrt(dx * dx + dy * dy);
            EXPECT_NEAR(p.vecB[0], dx / length, c.spread);
            EXPECT_NEAR(p.vecB[2], dy / length, c.spread);
        }
        else
        {
            EXPECT_NEAR(p.vecA[0], at[0], c.spread);
            EXPECT_NEAR(p.vecA[2], at[2], c.spread);
        }
        unit->SetOnMap(false);
        Players[1].RemoveUnit(unit);
        delete unit;
        keep->RemoveFromMap();
    }
    for (int x = 0; x <= 8; x++)
        for (int y = 0; y < Size; y++)
            TheMap.Block(x, y).waterLevel = 0;
}
