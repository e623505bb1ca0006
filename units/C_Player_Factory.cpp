// Unit factory (the unit half of the player's factory) and the class table. Until each class has
// its own behaviour, every cast is a table-driven unit with the base behaviour and the shared death.
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "units/C_UnitClass.h"
#include "units/C_UnitClassTable.h"
#include "world/C_Player.h"
#include "world/C_GameMap.h"
#include "world/C_Technology.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace
{
// cast row name fixed icon size layer speed model mil rng ship mach live hit starve min rate rises repair dodges
constexpr TUnitClassRow ClassRows[] = {
    {1, 0, "UN_WORKER", nullptr, 27, 1, 1, 0.1f, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0.0f, 0, 0.0f, 0},
    {2, 1, "UN_WARRIOR", nullptr, 28, 1, 1, 0.1f, 13, 1, 0, 0, 0, 1, 1, 1, 0, 0.5f, 1, 0.0f, 1},
    {3, 2, "UN_ARCHER", nullptr, 29, 1, 1, 0.1f, 18, 1, 1, 0, 0, 1, 1, 1, 0, 0.35f, 1, 0.0f, 1},
    {4, 4, "UN_CATAPULT", nullptr, 31, 2, 1, 0.055f, 23, 1, 1, 0, 1, 0, 2, 0, 4, 0.8f, 0, 0.5f, 1},
    {5, 7, "UN_PRIEST", nullptr, 32, 1, 1, 0.06f, 28, 0, 0, 0, 0, 1, 1, 1, 0, 0.8f, 1, 0.0f, 0},
    {6, 5, "UN_LIGHTCAVALRY", nullptr, 33, 2, 1, 0.17f, 34, 1, 0, 0, 0, 1, 1, 1, 0, 0.8f, 1, 0.0f, 1},
    {7, 6, "UN_TRANSPORTSHIP", nullptr, 34, 3, 2, 0.08f, 44, 0, 0, 1, 1, 0, 2, 0, 0, 0.0f, 0, 0.3f, 0},
    {8, 3, nullptr, "Default", 0, 2, 1, 0.0f, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0.0f, 0, 0.0f, 1},
    {9, 8, "UN_CROSSBOWMAN", nullptr, 35, 1, 1, 0.1f, 46, 1, 1, 0, 0, 1, 1, 1, 0, 0.6f, 1, 0.0f, 1},
    {10, 9, "UN_KNIGHT", nullptr, 36, 1, 1, 0.08f, 51, 1, 0, 0, 0, 1, 0, 1, 0, 0.5f, 1, 0.0f, 1},
    {11, 10, "UN_WARGALLEY", nullptr, 37, 5, 2, 0.05f, 56, 1, 1, 1, 1, 0, 2, 0, 6, 0.4f, 0, 0.5f, 1},
    {12, 11, "UN_DEMOLISHMAN", nullptr, 38, 1, 1, 0.08f, 58, 0, 0, 0, 0, 1, 1, 1, 0, 1.5f, 0, 0.0f, 1},
    {13, 12, "UN_HEAVYCAVALRY", nullptr, 39, 2, 1, 0.12f, 39, 1, 0, 0, 0, 1, 1, 1, 0, 0.8f, 1, 0.0f, 1},
    {20, 22, "UN_GIANT", nullptr, 49, 2, 1, 0.06f, 96, 1, 0, 0, 0, 1, 1, 1, 0, 0.5f, 1, 0.0f, 1},
    {21, 23, "UN_DEMON", nullptr, 50, 1, 1, 0.18f, 101, 1, 1, 0, 0, 1, 1, 0, 3, 0.85f, 1, 0.0f, 1},
    {22, 24, "UN_UNDEAD", nullptr, 51, 1, 1, 0.1f, 104, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1, 0.0f, 1},
    {30, 13, nullptr, "Tezko", 40, 1, 1, 0.1f, 87, 1, 1, 0, 0, 0, 0, 0, 0, 0.5f, 1, 0.0f, 1},
    {31, 14, nullptr, "Brutok", 41, 1, 1, 0.1f, 90, 1, 1, 0, 0, 0, 0, 0, 0, 1.0f, 1, 0.0f, 1},
    {32, 15, nullptr, "Varlock", 42, 1, 1, 0.1f, 93, 1, 1, 0, 0, 0, 0, 0, 0, 0.7f, 0, 0.0f, 1},
    {33, 16, "UN_KING", nullptr, 43, 1, 1, 0.07f, 61, 0, 0, 0, 0, 1, 1, 0, 0, 0.0f, 0, 0.0f, 0},
    {34, 18, "UN_SETTLER", nullptr, 45, 2, 1, 0.05f, 69, 0, 0, 0, 1, 0, 2, 0, 0, 0.0f, 0, 0.1f, 0},
    {35, 21, "UN_HEAVYCAVALRY", nullptr, 48, 2, 1, 0.12f, 82, 1, 0, 0, 0, 1, 1, 0, 0, 0.8f, 1, 0.0f, 1},
};

// Every cast in ClassRows must be below this bound to get a slot in RowOfCast.
constexpr int CastSlots = 64;
// Each cast's row in ClassRows, -1 for a cast without a class.
constexpr std::array<int8_t, CastSlots> RowOfCast = []
{
    std::array<int8_t, CastSlots> rows{};
    // Slots start at −1, so casts with no row are reported as having no class.
    rows.fill(-1);
    for (size_t i = 0; i < std::size(ClassRows); i++)
        rows[static_cast<size_t>(ClassRows[i].cast)] = static_cast<int8_t>(i);
    return rows;
}();

// A transport ship holds at most this many units aboard.
constexpr int ShipCargo = 16;

// Kinds whose walking model follows their standing one in the model slots.
bool HasWalkModel(int cast)
{
    // Only these casts switch model while moving; AnimateFrame uses the standing model + 1 for
    // walking.
    switch (cast)
    {
    case UNIT_WORKER: case UNIT_WARRIOR: case UNIT_ARCHER: case UNIT_CATAPULT: case UNIT_PRIEST:
    case UNIT_LIGHTCAVALRY: case UNIT_CROSSBOWMAN: case UNIT_KNIGHT: case UNIT_DEMOLISHMAN:
    case UNIT_HEAVYCAVALRY: case UNIT_HEROCAVALRY: return true;
    default: return false;
    }
}

// A unit whose traits all come from its ClassRows row. cls refers into the static table, which
// lives for the whole program.
class CCastUnit : public CUnit
{
  public:
    // The unit is built with position −1, −1 and takes speed and model from its row; the casts
    // below then get their extra setup.
    CCastUnit(const TUnitClassRow& row, int owner) : CUnit(-1, -1, owner), cls(row)
    {
        speed = cls.speed;
        model = cls.model;
        if (cls.cast == UNIT_CATAPULT) classField[2] = 41.0f;
        if (cls.cast == UNIT_DEMON) classField[1] = -1.0f;
        // Only transport ships get a cargo array, and it starts with every slot null. TakeAboard
        // and Carries treat a null array as "carries nothing".
        if (cls.cast == UNIT_TRANSPORTSHIP) cargo = new CUnit*[ShipCargo]();
        if (cls.cast == UNIT_TOWERARCHER)
        {
            targetUnit = nullptr;
            targetBuilding = nullptr;
            frame = 0.0f;
            centre[0] = static_cast<float>(blockX) + 1.0f;
            centre[1] = static_cast<float>(blockY) + 1.0f;
        }
    }
    // delete[] on a null cargo pointer does nothing, so units without cargo need no special case.
    ~CCastUnit() override { delete[] cargo; }

    // A row with a name key is localized; rows without one show their fixed name.
    const char* GetName() override
    {
        return cls.nameKey ? TheLocalizer.GetText(cls.nameKey, false) : cls.fixedName;
    }
    int GetIconIndex() override { return cls.icon; }
    // Each stat getter recomputes the full stats from the cast and the owner instead of caching
    // them.
    float GetMaxHitPoints() override { return ComputeUnitStats(cls.cast, owner).hitPoints; }
    bool AnimateFrame(int steps) override
    {
        // A dying unit's result comes from FinishDeath. A corpse keeps its frame, and any other
        // animation advances 0.1 per step, so 3 steps add 0.3.
        if (animation == ANIM_DIE) return FinishDeath();
        if (animation != ANIM_CORPSE) frame += 0.1f * static_cast<float>(steps);
        if (HasWalkModel(cls.cast)) model = cls.model + (moving ? 1 : 0);
        return true;
    }
    void Render() override
    {
        // Units not yet placed are not drawn, and neither are tower archers.
        if (!placed || cls.cast == UNIT_TOWERARCHER) return;
        // Ships are drawn at a fixed height of −10; other units sit on the map height at their
        // centre.
        const float height = cls.ship ? -10.0f : TheMap.GetHeight(centre[0], centre[1]);
        // The second argument is true for every unit except knights, machines and ships.
        RenderBody(height, cls.cast != UNIT_KNIGHT && !cls.machine && !cls.ship);
    }
    bool IsMilitary() override { return cls.military; }
    bool IsRangedAttacker() override { return cls.ranged; }
    bool IsShip() override { return cls.ship; }
    int GetUnitCast() override { return cls.cast; }
    int GetMovementLayer() override { return cls.layer; }
    int GetSize() override { return cls.size; }
    bool IsMachine() override { return cls.machine; }
    bool IsLiving() override { return cls.living; }
    int GetHitEffectKind() override { return cls.hitEffect; }
    bool CanStarve() override { return cls.canStarve; }
    TUnitRecord GetExtraRecord1() override { return {197, 0}; }
    TUnitRecord GetExtraRecord2() override { return {197, 0}; }
    TUnitRecord GetExtraRecord3() override { return {197, 0}; }
    void DodgeProjectile(void* projectile, bool wide) override
    {
        // Only rows with dodges set take the base dodge; the others ignore the projectile.
        if (cls.dodges) CUnit::DodgeProjectile(projectile, wide);
    }
    // Either out-pointer may be null. The result is always the sum; for example, attack 8 with
    // bonus 2 returns 10.
    int GetAttack(int* base, int* bonus) override
    {
        const TUnitStats s = ComputeUnitStats(cls.cast, owner);
        if (base) *base = s.attack;
        if (bonus) *bonus = s.attackBonus;
        return s.attack + s.attackBonus;
    }
    int GetRange(int* base, int* bonus) override
    {
        const TUnitStats s = ComputeUnitStats(cls.cast, owner);
        if (base) *base = s.range;
        if (bonus) *bonus = s.rangeBonus;
        return s.range + s.rangeBonus;
    }
    int GetSightRange() override { return ComputeUnitStats(cls.cast, owner).sight; }
    int GetMinRange() override { return ComputeUnitStats(cls.cast, owner).minRange; }
    float GetDamageTakenCloseCombat() override { return ComputeUnitStats(cls.cast, owner).factor[0]; }
    float GetDamageTakenRanged() override { return ComputeUnitStats(cls.cast, owner).factor[1]; }
    float GetDamageTakenSiege() override { return ComputeUnitStats(cls.cast, owner).factor[2]; }
    float GetAttackRate() override
    {
        // For example, a rate of 0.5 becomes 0.65 once the owner has researched TC_BLOODBATH, but
        // only for rows with rises set.
        if (cls.rateRises && HasResearched(owner, TC_BLOODBATH)) return cls.attackRate * 1.3f;
        return cls.attackRate;
    }
    bool TakeAboard(CUnit* unit) override
    {
        // The call fails for units without cargo, for a null unit and once 16 units are aboard.
        // Nothing here prevents the same unit from being taken aboard twice.
        if (!cargo || !unit || cargoCount >= ShipCargo) return false;
        cargo[cargoCount++] = unit;
        return true;
    }
    bool Carries(CUnit* unit) override
    {
        // A linear scan of the units aboard; it is false for any unit without cargo.
        for (int i = 0; cargo && i < cargoCount; i++)
            if (cargo[i] == unit) return true;
        return false;
    }
    void GetRepairCost(float* wood, float* stone, float* gold) override
    {
        // Non-machines leave the outputs untouched. Machines report their row's wood cost, with no
        // stone or gold.
        if (!cls.machine) return;
        if (wood) *wood = cls.repairWood;
        if (stone) *stone = 0.0f;
        if (gold) *gold = 0.0f;
    }

    const TUnitClassRow& cls;
    float classField[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CUnit** cargo = nullptr;
    int cargoCount = 0;
};
} // namespace

const TUnitClassRow* FindUnitClass(int cast)
{
    // Returns null for a negative cast, a cast of 64 or more, or a slot with no row.
    if (cast < 0 || cast >= CastSlots || RowOfCast[static_cast<size_t>(cast)] < 0) return nullptr;
    return &ClassRows[RowOfCast[static_cast<size_t>(cast)]];
}

CUnit* CPlayer::CreateUnit(int unitCast)
{
    const TUnitClassRow* row = FindUnitClass(unitCast);
    // A cast missing from the table is refused before any creator is tried, even one that could
    // build it.
    if (!row)
    {
        if (reportUnknownTypes) LogAssert("#DEBUG: Unit factory: Unknown unit type", 145, "C_Player_Factory");
        return nullptr;
    }
    // Specialized creators are tried first, and the table-driven unit is built only when both
    // return null.
    if (CUnit* unit = CreateClassUnit(unitCast, index)) return unit;
    if (CUnit* unit = CreateRosterUnit(unitCast, index)) return unit;
    return new CCastUnit(*row, index);
}
