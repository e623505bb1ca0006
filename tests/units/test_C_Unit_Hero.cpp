/*
 * Tests the hero units and some other units against a roster world: shots per attack cycle, death,
 * regeneration, Tezko's speech bubbles, saved sizes, body parts when shattered and damage shading.
 * ExpectedShots replays the firing rule one step at a time so multi-step calls can be compared
 * with it. CHeroTarget and Heroes::Target make targets that never die and count hits, and Engage
 * starts an attack with the unit already facing. DrawnModels replaces every model slot with a
 * small mesh drawn on the software path, and ColourMode reads back which colour step a draw used.
 * It then resets the colours, so each read covers only the draws since the previous call.
 */
#include "tests/units/RosterWorld.h"

#include "engine/C_Config.h"

#include "units/C_Unit_Hero.h"
#include "units/C_Unit_King.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <vector>

namespace test_C_Unit_Hero
{
// A target that counts the hits it takes and never dies.
class CHeroTarget : public CProbeUnit
{
  public:
    // A huge maximum keeps energy loss negligible, so the target survives any number of blows.
    explicit CHeroTarget(int owner) : CProbeUnit(owner) { maxHitPoints = 1.0e9f; }
    // Every hit passes through here, so `hits` counts blows and `lastSound` keeps the last hit
    // kind.
    void PlayHitSound(int kind) override
    {
        lastSound = kind;
        hits++;
    }
    int hits = 0;
};

class Heroes : public RosterWorld
{
  protected:
    // The unit is appended to the owner's list with `listIndex` matching its slot, then placed at
    // the block.
    CHeroTarget* Target(int owner, int x, int y)
    {
        CHeroTarget* unit = new CHeroTarget(owner);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        return unit;
    }
    static void Engage(CUnit* unit, CUnit* target)
    {
        unit->SetOrder(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK);
        ASSERT_TRUE(unit->PerformAction(0));
        // Copying `direction` into `shownDirection` makes the unit face its target at once, so the
        // frame advances from the first step.
        unit->shownDirection = unit->direction;
        ASSERT_EQ(unit->animation, ANIM_ATTACK);
    }
    // The body-part records in the pool: (type, heading), in the order they were made.
    static std::vector<std::pair<int, float>> BodyParts()
    {
        // Each record is keyed by its `position` field so the sort puts the parts in making order;
        // the key is dropped afterwards.
        std::vector<std::pair<uint32_t, std::pair<int, float>>> found;
        // Record types 50 to 61 inclusive count as body parts.
        for (int i = 0; i < ParticleCapacity; i++)
            if (Particles.IsLive(i) && Particles[i].type >= 50 && Particles[i].type <= 61)
                found.push_back({Particles[i].position, {static_cast<int>(Particles[i].type), Particles[i].heading}});
        std::sort(found.begin(), found.end());
        std::vector<std::pair<int, float>> parts;
        for (const auto& f : found)
            parts.push_back(f.second);
        return parts;
    }
};

// The shots of a cycle as the rule gives them: the frame grows by the rate while facing, a shot at the
// shot frame once, and every cycle starts again at frame 0 when the frame passes the model's 20 frames.
int ExpectedShots(int cast, float rate, int steps)
{
    float frame = 0.0f;
    bool shot = false;
    int shots = 0;
    for (int i = 0; i < steps; i++)
    {
        frame += rate;
        // Tezko fires once the frame reaches 3; the others fire while the frame's integer part is
        // 1. At a rate of 0.5 the others fire on step 2 and Tezko on step 6.
        const bool at = cast == UNIT_TEZKO ? frame >= 3.0f : static_cast<int>(frame) == 1;
        if (!shot && at)
        {
            shot = true;
            shots++;
        }
        // The reset at 20 matches the 20 frames the tests give the attack model.
        if (frame >= 20.0f)
        {
            frame = 0.0f;
            shot = false;
        }
    }
    return shots;
}

// Every model slot gets a mesh of 17 vertices with flat normals, drawn on the software path with the
// damage look on; the colour mode a draw used is read back from the vertices it darkened.
class DrawnModels
{
  public:
    static constexpr int Vertices = 17;
    static constexpr uint32_t Untouched = 0x12345678u;
    // The two settings are saved here and restored by the destructor, so later tests see the
    // configuration unchanged.
    DrawnModels() : hw(Config.UseHWTnL), damage(Config.UnitDamage)
    {
        Config.UseHWTnL = 0;
        Config.UnitDamage = 1;
        // The first 256 entries form a grey ramp (entry i is i * 0x010101); the rest are white.
        for (int i = 0; i < 512; i++) // as a mesh load fills it
            ShadeRamp[i] = i < 256 ? static_cast<uint32_t>(i) * 0x010101u : 0xFFFFFFu;
        for (int slot = 0; slot < ModelSlotCount; slot++)
        {
            C3DObject& o = Objects3D[slot];
            o.vertexCount = Vertices;
            o.faceCount = 1;
            o.faces.assign(1, TMeshFace{0, 1, 2, {0, 1, 1}, {0, 0, 1}, 0});
            o.positions.assign(1, std::vector<float>(Vertices * 3, 1.0f));
            o.normals.assign(1, std::vector<float>(Vertices * 3, 0.0f));
            o.transformed.assign(Vertices * 3, 0.0f);
            // Every vertex starts with the marker colour, so any vertex a draw wrote can be told
            // apart.
            o.colors.assign(Vertices, Untouched);
        }
    }
    ~DrawnModels()
    {
        Config.UseHWTnL = hw;
        Config.UnitDamage = damage;
    }
    // -1: not drawn since the last call; else the step between darkened vertices (0 none).
    static int ColourMode(int slot)
    {
        std::vector<uint32_t>& colors = Objects3D[slot].colors;
        // The read gives -1 when vertex 0 kept the marker. It gives 0 when vertex 0 is not
        // darkened, meaning the top three bits of its two low bytes are not all clear. Otherwise
        // it gives the index of the next darkened vertex: darkened vertices at 0 and 4 read as 4.
        int mode = -1;
        if (colors[0] != Untouched)
        {
            mode = 0;
            if ((colors[0] & 0xE0E0u) == 0)
                for (int k = 1; k < Vertices && mode == 0; k++)
                    if ((colors[k] & 0xE0E0u) == 0) mode = k;
        }
        // Restoring the marker makes the next read cover only later draws.
        colors.assign(Vertices, Untouched);
        return mode;
    }

  private:
    uint8_t hw, damage;
};
} // namespace test_C_Unit_Hero
using namespace test_C_Unit_Hero;

// Every hero is run with and without bloodbath research, at 1 and at 5 steps a call. Each count
// over 300 steps must match the one-step replay, so calls of 5 steps may not skip or double a
// shot.
TEST_F(Heroes, OneShotPerCycle)
{
    constexpr int Steps = 300;
    for (int cast : {UNIT_TEZKO, UNIT_BRUTOK, UNIT_VARLOCK})
        for (bool bloodbath : {false, true})
            for (int perCall : {1, 5})
            {
                SCOPED_TRACE(testing::Message() << "cast " << cast << " bloodbath " << bloodbath << " per call "
                                                << perCall);
                Players[1].technologies[TC_BLOODBATH].progress = bloodbath ? 100.0f : 0.0f;
                CUnit* hero = Spawn(cast, 1, 5, 5);
                CHeroTarget* target = Target(2, 12, 5);
                Objects3D[hero->model + 2].frameCount = 20;
                Engage(hero, target);
                // Tezko's shots are counted as particles added after this point.
                const int particles = Particles.ParticleCount();
                for (int s = 0; s < Steps; s += perCall)
                    hero->AnimateFrame(perCall);
                const int expected = ExpectedShots(cast, hero->GetAttackRate(), Steps);
                EXPECT_GT(expected, 5);
                if (cast == UNIT_TEZKO)
                {
                    EXPECT_EQ(Particles.ParticleCount() - particles, expected); // one laser a shot
                    EXPECT_EQ(target->hits, 0);                                 // the laser does the damage
                }
                else
                {
                    EXPECT_EQ(target->hits, expected);
                    EXPECT_EQ(target->lastSound, 2); // hit kind 2 on a unit
                }
                Particles.Reset();
                hero->SetOnMap(false);
                target->SetOnMap(false);
            }
}

// A killed foot hero reports itself gone on its first step and has already left its owner's list.
TEST_F(Heroes, FootHeroGoesAtTheFirstDeathStep)
{
    for (int cast : {UNIT_TEZKO, UNIT_BRUTOK, UNIT_VARLOCK})
    {
        CUnit* hero = Spawn(cast, 1, 5, 5);
        const int units = Players[1].unitCount;
        hero->Kill();
        EXPECT_FALSE(hero->AnimateFrame(1));
        EXPECT_EQ(Players[1].unitCount, units - 1);
        EXPECT_EQ(hero->animation, ANIM_CORPSE);
    }
}

// Regeneration lands on 100 at exactly the step the rate gives, not one earlier.
TEST_F(Heroes, RegenerationReachesFullAtTheStep)
{
    // The mounted hero starts at 50 and the undead at 60. Each must stay below 100 one step before
    // its step count, reach exactly 100 on it, and stay there. The starving value of 3 must be
    // back at 0 by then.
    const struct
    {
        int cast;
        float start;
        int steps;
    } cases[] = {{UNIT_HEROCAVALRY, 50.0f, 3000}, {UNIT_UNDEAD, 60.0f, 2400}};
    for (const auto& c : cases)
    {
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        unit->energy = c.start;
        unit->starving = 3.0f;
        for (int i = 1; i < c.steps; i++)
            unit->AnimateFrame(1);
        EXPECT_LT(unit->energy, 100.0f) << c.cast;
        EXPECT_EQ(unit->starving, 0.0f);
        unit->AnimateFrame(1);
        EXPECT_EQ(unit->energy, 100.0f) << c.cast;
        unit->AnimateFrame(1);
        EXPECT_EQ(unit->energy, 100.0f);
        unit->SetOnMap(false);
    }
    // The undead heals only while standing.
    CUnit* undead = Spawn(UNIT_UNDEAD, 1, 10, 10);
    undead->energy = 60.0f;
    undead->animation = ANIM_WALK;
    // Fifty steps of walking leave the undead's energy unchanged.
    undead->AnimateFrame(50);
    EXPECT_EQ(undead->energy, 60.0f);
}

TEST_F(Heroes, TezkoBubbles)
{
    CUnitTezko* tezko = static_cast<CUnitTezko*>(Spawn(UNIT_TEZKO, 0, 5, 5));
    int steps = 0;
    // The step count is capped at 100000, so the loop ends even if the gesture never starts.
    while (tezko->gestureCounter == 0 && steps < 100000)
    {
        tezko->AnimateFrame(1);
        steps++;
    }
    ASSERT_EQ(tezko->gestureCounter, 1);
    const int variant = tezko->gestureVariant;
    ASSERT_GE(variant, 0);
    ASSERT_LE(variant, 6);
    // The pairs are (counter, image): counters 1 to 10 show 18, 11 to 20 show 19, and 21 to 200
    // show 20 plus the variant. One step past 200 returns the counter and the image to 0.
    const int expected[][2] = {{1, 18}, {10, 18}, {11, 19}, {20, 19}, {21, 20}, {200, 20}};
    for (const auto& e : expected)
    {
        while (tezko->gestureCounter < e[0])
            tezko->AnimateFrame(1);
        EXPECT_EQ(tezko->BubbleImage(), e[1] == 20 ? 20 + variant : e[1]) << e[0];
    }
    tezko->AnimateFrame(1);
    EXPECT_EQ(tezko->gestureCounter, 0);
    EXPECT_EQ(tezko->BubbleImage(), 0);
}

TEST_F(Heroes, SaveSizes)
{
    const struct
    {
        int cast;
        size_t bytes;
    } sizes[] = {{UNIT_BRUTOK, 1}, {UNIT_VARLOCK, 1}, {UNIT_TEZKO, 9}, {UNIT_HEROCAVALRY, 6}, {UNIT_GIANT, 7},
                 {UNIT_UNDEAD, 5},  {UNIT_KING, 4},    {UNIT_SETTLER, 0}};
    for (const auto& s : sizes)
    {
        CUnit* unit = Players[1].CreateUnit(s.cast);
        const std::vector<unsigned char> bytes = SaveClass(unit);
        EXPECT_EQ(bytes.size(), s.bytes) << s.cast;
        EXPECT_TRUE(LoadClass(unit, bytes)) << s.cast;
        delete unit;
    }
    CUnitTezko tezko(1);
    tezko.gestureCounter = 150;
    tezko.gestureVariant = 6;
    std::vector<unsigned char> bytes = SaveClass(&tezko);
    CUnitTezko back(1);
    ASSERT_TRUE(LoadClass(&back, bytes));
    EXPECT_EQ(back.gestureCounter, 150);
    EXPECT_EQ(back.gestureVariant, 6);
    const struct
    {
        size_t at;
        unsigned char value;
    } damaged[] = {{0, 2}, {5, 7}, {5, 0xFF}, {1, 201}, {4, 0x80}};
    for (const auto& d : damaged)
    {
        std::vector<unsigned char> bad = bytes;
        bad[d.at] = d.value;
        EXPECT_FALSE(LoadClass(&back, bad)) << d.at << "=" << int(d.value);
    }
}

// A torn unit throws its parts at one random angle plus the fixed offsets.
TEST_F(Heroes, ShatterTable)
{
    // Nine standard parts, with the angle offset of each, come before any extra parts of the
    // class; both lists are appended in the same order.
    const std::vector<int> standard = {50, 51, 54, 51, 52, 54, 52, 54, 53};
    const std::vector<int> offsets = {0, 50, 100, 150, 200, 220, 250, 300, 350};
    struct Case
    {
        int cast;
        std::vector<int> extraTypes, extraOffsets;
    };
    const Case cases[] = {
        {UNIT_KING, {}, {}},
        {UNIT_GIANT, {60, 61}, {20, 280}},
        {UNIT_HEROCAVALRY, {59, 55, 56, 56, 56, 56, 57, 54, 54}, {20, 120, 170, 270, 270, 320, 160, 380, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cast);
        Particles.Reset();
        CUnit* unit = Spawn(c.cast, 1, 10, 10);
        // Starting the die animation of a shattered unit throws its body parts at once.
        unit->shattered = 1;
        unit->animation = ANIM_DIE;
        unit->StartAnimation();
        std::vector<int> types = standard, angles = offsets;
        types.insert(types.end(), c.extraTypes.begin(), c.extraTypes.end());
        angles.insert(angles.end(), c.extraOffsets.begin(), c.extraOffsets.end());
        const auto parts = BodyParts();
        ASSERT_EQ(parts.size(), types.size());
        for (size_t i = 0; i < parts.size(); i++)
        {
            EXPECT_EQ(parts[i].first, types[i]) << i;
            // Headings are compared against the first part's heading, so the random base angle
            // cancels out.
            EXPECT_EQ(parts[i].second - parts[0].second, static_cast<float>(angles[i])) << i;
        }
        unit->SetOnMap(false);
    }
}

// The living body's damage look by energy: the mounted hero has its own steps (16, 8, 4), the
// undead none, a foot unit the common ones.
TEST_F(Heroes, DamageLookOfTheMountedHeroAndTheUndead)
{
    DrawnModels models;
    struct Case
    {
        int cast;
        float energy;
        int mode;
    };
    // The mounted hero reads 0 at full energy, then 16, 8 and 4 as energy falls; the undead always
    // reads 0; the warrior reads 8 at 49 and 2 at 4.
    const Case cases[] = {{UNIT_HEROCAVALRY, 100.0f, 0}, {UNIT_HEROCAVALRY, 49.0f, 16}, {UNIT_HEROCAVALRY, 24.0f, 8},
                          {UNIT_HEROCAVALRY, 4.0f, 4},    {UNIT_UNDEAD, 49.0f, 0},       {UNIT_UNDEAD, 4.0f, 0},
                          {UNIT_WARRIOR, 49.0f, 8},       {UNIT_WARRIOR, 4.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cast << " at " << c.energy);
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        unit->energy = c.energy;
        // This read clears the slot's colours, so the check below sees only this render.
        DrawnModels::ColourMode(unit->model);
        unit->Render();
        EXPECT_EQ(DrawnModels::ColourMode(unit->model), c.mode);
        unit->SetOnMap(false);
    }
}

// A corpse's last die frame lies with its class's colour mode: the mounted hero 4, the giant and
// the King 2, the undead none; the corpse model under it has none.
TEST_F(Heroes, CorpseColourModes)
{
    DrawnModels models;
    struct Case
    {
        int cast;
        int die, corpse; // model slots
        int mode;
    };
    // The undead has no corpse slot, and -1 skips the corpse check for it.
    const Case cases[] = {{UNIT_HEROCAVALRY, 85, 86, 4}, {UNIT_GIANT, 99, 100, 2}, {UNIT_KING, 63, 64, 2},
                          {UNIT_UNDEAD, 107, -1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cast);
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        unit->energy = 0.0f;
        DrawnModels::ColourMode(c.die);
        // This render is read back from the die slot, and the next render from the corpse slot.
        unit->RenderCorpse(1.0f, 0.0f, 255);
        EXPECT_EQ(DrawnModels::ColourMode(c.die), c.mode);
        if (c.corpse >= 0)
        {
            unit->RenderCorpse(0.0f, 1.0f, 255);
            EXPECT_EQ(DrawnModels::ColourMode(c.corpse), 0);
        }
        unit->SetOnMap(false);
    }
}
