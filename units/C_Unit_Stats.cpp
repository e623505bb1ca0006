/*
 * Turns a unit cast and owner into combat stats from the tech tree table and the owner's research,
 * and caches them per owner. ComputeStats copies the base row through FromRow. The cast's own case
 * then adds attack, range and sight bonuses from tiered research and lowers its three factors
 * through Soldier or Machine, and no factor ends below zero. ComputeUnitStats keeps one result per
 * owner and cast, and recomputes it when the TechnologyChanges counter or the TechTreeItems
 * pointer no longer match the ones stored with it. MaxUnitHitDamage takes an upper bound for a
 * single hit from the same table.
 */
#include "units/C_UnitClassTable.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The catapult's second attack research, the largest research bonus of all.
constexpr int CatapultAttackBonus2 = 70;
constexpr int CatapultAttackBonus1 = 30;
// A bomber's bomb hits with fixed damage.
constexpr int BombDamage = 200;

// One research tier: the bonus of the first completed item.
struct TTier
{
    // Technology id that must be fully researched for this tier to apply.
    int technology;
    // Bonus returned for this tier; the int wrappers truncate it with a cast.
    float value;
};

// Walks the tiers in array order and returns the value of the first one the owner has finished, or
// 0 when none is. The callers list the third tier first, so the highest finished tier wins.
// Example: with _1 and _2 done but not _3, CloseAttack gets 2.
float FirstCompleted(int owner, const TTier (&tiers)[3])
{
    for (const TTier& tier : tiers)
        if (HasResearched(owner, tier.technology)) return tier.value;
    return 0.0f;
}

int CloseAttack(int o) { return static_cast<int>(FirstCompleted(o, {{TC_ATTACK_C_3, 4}, {TC_ATTACK_C_2, 2}, {TC_ATTACK_C_1, 1}})); }
int MountedAttack(int o) { return static_cast<int>(FirstCompleted(o, {{TC_ATTACK_M_3, 4}, {TC_ATTACK_M_2, 2}, {TC_ATTACK_M_1, 1}})); }
int RangedAttack(int o) { return static_cast<int>(FirstCompleted(o, {{TC_ATTACK_R_3, 3}, {TC_ATTACK_R_2, 2}, {TC_ATTACK_R_1, 1}})); }
// Same research as RangedAttack, but the top tier gives 4 instead of 3.
int TowerAttack(int o) { return static_cast<int>(FirstCompleted(o, {{TC_ATTACK_R_3, 4}, {TC_ATTACK_R_2, 2}, {TC_ATTACK_R_1, 1}})); }
int RangeBonus(int o) { return static_cast<int>(FirstCompleted(o, {{TC_RANGE_3, 5}, {TC_RANGE_2, 3}, {TC_RANGE_1, 1}})); }
// These values are subtracted from a factor; with the third tier a factor of 1.0 becomes 0.65.
float CloseDefence(int o) { return FirstCompleted(o, {{TC_DEFENSE_C_3, 0.35f}, {TC_DEFENSE_C_2, 0.15f}, {TC_DEFENSE_C_1, 0.05f}}); }
float RangedDefence(int o) { return FirstCompleted(o, {{TC_DEFENSE_R_3, 0.35f}, {TC_DEFENSE_R_2, 0.15f}, {TC_DEFENSE_R_1, 0.05f}}); }
float MachineDefence(int o) { return FirstCompleted(o, {{TC_MACINE_D_3, 0.2f}, {TC_MACINE_D_2, 0.08f}, {TC_MACINE_D_1, 0.03f}}); }
// Machines use this larger set for factor[1] only; factor[0] and factor[2] take MachineDefence.
float MachineDefenceRanged(int o) { return FirstCompleted(o, {{TC_MACINE_D_3, 0.3f}, {TC_MACINE_D_2, 0.15f}, {TC_MACINE_D_1, 0.05f}}); }

int ShipRange(int o)
{
    if (HasResearched(o, TC_SHIP_RNG_1)) return 2;
    return HasResearched(o, TC_SHIP_RNG_2) ? 3 : 0;
}

void FromRow(TUnitStats& s, int row)
{
    // With no table, or a row outside 0..TechTreeRowCount-1 (ComputeStats passes -1 for a cast
    // without a class row), a fixed default set of stats is used instead of reading the table.
    if (!TechTreeItems || row < 0 || row >= TechTreeRowCount)
    {
        s = {50.0f, 5, 0, 1, 0, 6, 0, {1.0f, 1.0f, 1.0f}};
        return;
    }
    const TTechTreeItem& item = TechTreeItems[row];
    s.hitPoints = static_cast<float>(item.hitPoints);
    s.attack = static_cast<int32_t>(item.attack);
    s.range = static_cast<int32_t>(item.attackRange);
    s.sight = static_cast<int32_t>(item.sightRange);
    for (int i = 0; i < 3; i++)
        s.factor[i] = item.factor[i];
    // Bonuses and minimum range always start at zero; ComputeStats fills them per cast afterwards,
    // and minRange from the class row.
    s.attackBonus = s.rangeBonus = 0;
    s.minRange = 0;
}

// Soldier lowers only factor[0] and factor[1]; factor[2] keeps the row's value.
void Soldier(TUnitStats& s, int o)
{
    s.factor[0] -= CloseDefence(o);
    s.factor[1] -= RangedDefence(o);
}

void Machine(TUnitStats& s, int o)
{
    s.factor[0] -= MachineDefence(o);
    s.factor[1] -= MachineDefenceRanged(o);
    s.factor[2] -= MachineDefence(o);
}
} // namespace

bool HasResearched(int owner, int technology)
{
    // Out-of-range owners and invalid technology ids count as not researched. Only a progress of
    // exactly 100 counts as finished, so partial research gives no bonus.
    if (owner < 0 || owner >= PlayerCount || !IsValidTechnologyId(technology)) return false;
    return Players[owner].technologies[technology].progress == 100.0f;
}

static TUnitStats ComputeStats(int cast, int o)
{
    TUnitStats s{};
    const TUnitClassRow* cls = FindUnitClass(cast);
    int row = cls ? cls->row : -1;
    // Cast 8 ignores its class row index: it uses row 8 once TC_CROSSBOW is researched and row 2
    // otherwise.
    if (cast == 8) row = HasResearched(o, TC_CROSSBOW) ? 8 : 2;
    FromRow(s, row);
    // The class row's minimum range replaces the zero set by FromRow; cast 8 overrides it again
    // below.
    if (cls) s.minRange = cls->minRange;
    switch (cast)
    {
    case 2: // warrior
        s.attackBonus = CloseAttack(o);
        Soldier(s, o);
        break;
    case 3: // archer
        s.attackBonus = RangedAttack(o);
        s.rangeBonus = RangeBonus(o);
        s.sight += s.rangeBonus;
        Soldier(s, o);
        break;
    case 8: // tower archer
    {
        // Example: with TC_RANGE_2 done and TC_RANGE_3 not, bonus is 3, so rangeBonus is 5 and
        // sight grows by 5.
        const int bonus = RangeBonus(o);
        s.attackBonus = TowerAttack(o);
        s.rangeBonus = bonus + 2;
        s.sight += 2 + bonus;
        s.minRange = 3;
        // All three factors are zeroed and neither Soldier nor Machine is applied.
        s.factor[0] = s.factor[1] = s.factor[2] = 0.0f;
        break;
    }
    case 4: // catapult
        // The second research is checked first, so having both gives CatapultAttackBonus2 alone,
        // not the sum.
        s.attackBonus = HasResearched(o, TC_CAT_ATT_2) ? CatapultAttackBonus2
                                                         : (HasResearched(o, TC_CAT_ATT_1) ? CatapultAttackBonus1 : 0);
        s.rangeBonus = HasResearched(o, TC_CAT_RANGE) ? 2 : 0;
        Machine(s, o);
        break;
    case 6: // light cavalry
        s.attackBonus = MountedAttack(o);
        Soldier(s, o);
        break;
    case 7: // transport ship
        s.sight += ShipRange(o);
        Machine(s, o);
        break;
    case 5: // priest
        s.attackBonus = HasResearched(o, TC_PRIEST_ATT_1) ? 2 : 0;
        if (HasResearched(o, TC_PRIEST_DEF))
        {
            s.factor[0] -= 0.15f;
            s.factor[1] -= 0.15f;
        }
        break;
    case 9: // crossbowman
        s.attackBonus = RangedAttack(o) + (HasResearched(o, TC_FLAMEARROW) ? 2 : 0);
        s.rangeBonus = RangeBonus(o);
        s.sight += s.rangeBonus;
        Soldier(s, o);
        break;
    case 11: // war galley
        s.attackBonus = HasResearched(o, TC_SHIP_ATT_2) ? 15 : (HasResearched(o, TC_SHIP_ATT_1) ? 5 : 0);
        s.rangeBonus = ShipRange(o);
        s.sight += s.rangeBonus;
        Machine(s, o);
        break;
    case 12: // demolition man
        Soldier(s, o);
        break;
    case 20: // giant
        s.attackBonus = MountedAttack(o);
        Soldier(s, o);
        break;
    case 22: // undead
        s.attackBonus = CloseAttack(o);
        Soldier(s, o);
        break;
    default: // worker, knight, heavy cavalry, heroes, king, settler, demon: the row
        break;
    }
    // Reductions can pass zero. Example: a factor of 0.1 with TC_PRIEST_DEF gives -0.05, which is
    // clamped to 0.
    for (float& f : s.factor)
        if (f < 0.0f) f = 0.0f;
    return s;
}

namespace
{
// Casts below this are kept per owner; the values hold while the class table and every owner's
// research stay as they were.
constexpr int CachedCasts = 32;

// One cache slot holds the result together with the TechnologyChanges value and table pointer it
// was computed from. valid is false until the first fill, because the array has static storage and
// starts zeroed.
struct TCachedStats
{
    uint32_t changes;
    const TTechTreeItem* table;
    bool valid;
    TUnitStats stats;
};

TCachedStats CachedStats[PlayerCount][CachedCasts];
} // namespace

TUnitStats ComputeUnitStats(int cast, int o)
{
    // Owners or casts outside the array bounds are computed on every call and not cached.
    if (o < 0 || o >= PlayerCount || cast < 0 || cast >= CachedCasts) return ComputeStats(cast, o);
    TCachedStats& cached = CachedStats[o][cast];
    // A slot is refilled when it was never filled, when TechnologyChanges has moved since it was
    // filled, or when the table was replaced.
    if (!cached.valid || cached.changes != TechnologyChanges || cached.table != TechTreeItems)
    {
        cached.stats = ComputeStats(cast, o);
        cached.changes = TechnologyChanges;
        cached.table = TechTreeItems;
        cached.valid = true;
    }
    return cached.stats;
}

// Upper bound for one hit: at least BombDamage, and for each row below FirstBuildingRow its attack
// plus the largest catapult bonus. The sum is taken in 64 bits and capped at INT32_MAX, so a huge
// table value cannot overflow. Example: a top attack of 100 gives 170, so the result stays 200.
int MaxUnitHitDamage()
{
    int64_t most = BombDamage;
    if (TechTreeItems)
        for (int row = 0; row < FirstBuildingRow; row++)
            most = std::max<int64_t>(most, static_cast<int64_t>(TechTreeItems[row].attack) + CatapultAttackBonus2);
    return static_cast<int>(std::min<int64_t>(most, INT32_MAX));
}
