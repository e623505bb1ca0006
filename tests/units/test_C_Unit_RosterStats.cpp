/*
 * Checks, against per-class tables, what units report for attack, range, sight, damage-taken
 * factors, attack rate and hit points, and how the kept per-owner statistics follow research. Each
 * check first sets technology progress, through Finish or directly, and only then creates a unit
 * or calls ComputeUnitStats, so the order of those two steps matters. The hit-point test changes
 * the global health multiplier and rebuilds the tree, then restores both at the end.
 */
#include "tests/units/UnitWorld.h"

#include "engine/C_Config.h"
#include "units/C_UnitClassTable.h"
#include "world/C_Technology.h"

#include <initializer_list>

namespace
{
using RosterStats = UnitWorld;

// Sets each listed technology of player 0 to the given progress. Progress 0 takes an item back.
// Only 100 counts as done: TC_ATTACK_M_3 gives the giant a bonus of 4 at 100 but nothing at 99.99.
void Finish(std::initializer_list<int> items, float progress = 100.0f)
{
    for (int item : items)
        Players[0].technologies[item].progress = progress;
}
} // namespace

// The second roster's getters: rows, research and attack speeds.
TEST_F(RosterStats, GetterTable)
{
    // One row per class and research state. It holds the expected base attack and bonus, range,
    // sight, minimum range, the close-combat, ranged and siege damage-taken factors, and the
    // attack rate.
    struct Case
    {
        int cast;
        std::initializer_list<int> done;
        float progress;
        int attack, bonus, range, sight, minRange;
        float f1, f2, f3;
        float rate;
    };
    // Every attack and defence item plus TC_BLOODBATH, used for the rows that show a class with
    // everything researched.
    const std::initializer_list<int> all = {TC_ATTACK_M_1, TC_ATTACK_M_2, TC_ATTACK_M_3, TC_ATTACK_C_1,
                                            TC_ATTACK_C_2, TC_ATTACK_C_3, TC_DEFENSE_C_3, TC_DEFENSE_R_3,
                                            TC_BLOODBATH};
    // The giant takes its attack bonus from the M items and the undead from the C items.
    // TC_BLOODBATH raises the attack rate by a factor of 1.3: the giant goes from 0.5 to 0.65 and
    // the demon from 0.85 to 1.105.
    const Case cases[] = {
        {UNIT_GIANT, {}, 100.0f, 32, 0, 1, 8, 0, 0.8f, 0.9f, 1.0f, 0.5f},
        {UNIT_GIANT, {TC_ATTACK_M_3}, 100.0f, 32, 4, 1, 8, 0, 0.8f, 0.9f, 1.0f, 0.5f},
        {UNIT_GIANT, {TC_ATTACK_M_1, TC_ATTACK_M_2}, 100.0f, 32, 2, 1, 8, 0, 0.8f, 0.9f, 1.0f, 0.5f},
        {UNIT_GIANT, {TC_ATTACK_M_3, TC_DEFENSE_C_1}, 99.99f, 32, 0, 1, 8, 0, 0.8f, 0.9f, 1.0f, 0.5f},
        {UNIT_GIANT, {TC_ATTACK_C_3, TC_DEFENSE_C_2, TC_DEFENSE_R_1}, 100.0f, 32, 0, 1, 8, 0, 0.65f, 0.85f, 1.0f,
         0.5f},
        {UNIT_GIANT, {TC_BLOODBATH}, 100.0f, 32, 0, 1, 8, 0, 0.8f, 0.9f, 1.0f, 0.65f},
        {UNIT_UNDEAD, {TC_ATTACK_C_1, TC_ATTACK_C_3}, 100.0f, 10, 4, 1, 7, 0, 0.8f, 0.6f, 1.0f, 0.5f},
        {UNIT_UNDEAD, {TC_ATTACK_M_3, TC_DEFENSE_C_3, TC_DEFENSE_R_3}, 100.0f, 10, 0, 1, 7, 0, 0.45f, 0.25f, 1.0f,
         0.5f},
        {UNIT_TEZKO, all, 100.0f, 250, 0, 14, 16, 0, 0.0f, 0.0f, 0.0f, 0.65f},
        {UNIT_BRUTOK, all, 100.0f, 40, 0, 14, 16, 0, 0.0f, 0.0f, 0.0f, 1.3f},
        {UNIT_VARLOCK, all, 100.0f, 40, 0, 14, 16, 0, 0.0f, 0.0f, 0.0f, 0.7f},
        {UNIT_KING, all, 100.0f, 0, 0, 1, 8, 0, 1.0f, 1.0f, 1.0f, 0.0f},
        {UNIT_SETTLER, all, 100.0f, 0, 0, 1, 8, 0, 1.0f, 1.0f, 1.0f, 0.0f},
        {UNIT_HEROCAVALRY, all, 100.0f, 30, 0, 1, 12, 0, 0.7f, 0.6f, 1.0f, 1.04f},
        {UNIT_DEMON, {}, 100.0f, 30, 0, 12, 14, 3, 1.0f, 1.0f, 1.0f, 0.85f},
        {UNIT_DEMON, all, 100.0f, 30, 0, 12, 14, 3, 1.0f, 1.0f, 1.0f, 1.105f},
    };
    for (const Case& c : cases)
    {
        // Names the row in any failure, since every row shares one set of assertions.
        SCOPED_TRACE(testing::Message() << "cast " << c.cast << " items " << c.done.size() << " at " << c.progress);
        // Clears all of player 0's research so items from the previous row do not carry over.
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
        Finish(c.done, c.progress);
        // Created after the research is set, so the unit's getters see this row's state.
        CUnit* unit = Players[0].CreateUnit(c.cast);
        ASSERT_NE(unit, nullptr);
        // Starts at -1 so a getter that never writes its outputs shows up as a mismatch.
        int base = -1, bonus = -1;
        EXPECT_EQ(unit->GetAttack(&base, &bonus), c.attack + c.bonus);
        EXPECT_EQ(base, c.attack);
        EXPECT_EQ(bonus, c.bonus);
        EXPECT_EQ(unit->GetRange(&base, &bonus), c.range);
        // No row expects a range bonus.
        EXPECT_EQ(bonus, 0);
        EXPECT_EQ(unit->GetSightRange(), c.sight);
        EXPECT_EQ(unit->GetMinRange(), c.minRange);
        EXPECT_FLOAT_EQ(unit->GetDamageTakenCloseCombat(), c.f1);
        EXPECT_FLOAT_EQ(unit->GetDamageTakenRanged(), c.f2);
        EXPECT_FLOAT_EQ(unit->GetDamageTakenSiege(), c.f3);
        EXPECT_FLOAT_EQ(unit->GetAttackRate(), c.rate);
        // Units from CreateUnit are deleted by the test itself.
        delete unit;
    }
}

// Hit points are the row's, multiplied when the table was filled.
TEST_F(RosterStats, HitPointsFollowTheMultiplier)
{
    // Saved so the global setting, and the tree built from it, can be restored for later tests.
    const uint8_t saved = Config.UnitHealthMultiply;
    for (int multiply = 0; multiply < 2; multiply++)
    {
        Config.UnitHealthMultiply = static_cast<uint8_t>(multiply);
        // Without this rebuild, units would keep the hit points of the previous setting.
        BuildTechnologyTree();
        // A setting of 1 triples hit points, so the giant's 300 becomes 900; a setting of 0 keeps
        // the listed values.
        const float k = multiply ? 3.0f : 1.0f;
        const struct
        {
            int cast;
            float hp;
        } rows[] = {{UNIT_TEZKO, 8000}, {UNIT_BRUTOK, 8000}, {UNIT_VARLOCK, 8000}, {UNIT_KING, 60},
                    {UNIT_SETTLER, 120},  {UNIT_HEROCAVALRY, 120}, {UNIT_GIANT, 300}, {UNIT_DEMON, 50},
                    {UNIT_UNDEAD, 40}};
        for (const auto& r : rows)
        {
            CUnit* unit = Players[1].CreateUnit(r.cast);
            EXPECT_FLOAT_EQ(unit->GetMaxHitPoints(), r.hp * k) << r.cast;
            delete unit;
        }
    }
    // The tree is rebuilt after restoring the setting so later tests see the usual hit points.
    Config.UnitHealthMultiply = saved;
    BuildTechnologyTree();
}

// Statistics are kept per owner and class: every research that completes or is taken back, and
// a copied technology record, shows at once; another owner's research does not.
TEST_F(RosterStats, KeptStatisticsFollowResearch)
{
    // Both owners start without the C attack items, so every later bonus comes from this test's
    // changes alone.
    Finish({TC_ATTACK_C_1, TC_ATTACK_C_2, TC_ATTACK_C_3}, 0.0f);
    Players[1].technologies[TC_ATTACK_C_1].progress = 0.0f;
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 0).attackBonus, 0);
    Finish({TC_ATTACK_C_1});
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 0).attackBonus, 1);
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 1).attackBonus, 0);
    Players[0].technologies[TC_ATTACK_C_2].progress = 99.0f;
    // Reaching 100 by an increment rather than a direct assignment still shows at once: the bonus
    // becomes 2.
    Players[0].technologies[TC_ATTACK_C_2].progress += 1.0f;
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 0).attackBonus, 2);
    // Copying player 1's unfinished record over the finished one takes the item back, and the
    // bonus drops from 2 to 1.
    Players[0].technologies[TC_ATTACK_C_2] = Players[1].technologies[TC_ATTACK_C_2];
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 0).attackBonus, 1);
    // Lowering C_1 to 50 takes back the last finished item, leaving a bonus of 0.
    Finish({TC_ATTACK_C_1}, 50.0f);
    EXPECT_EQ(ComputeUnitStats(UNIT_WARRIOR, 0).attackBonus, 0);
}
