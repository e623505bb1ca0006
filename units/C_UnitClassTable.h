// The constants of every unit class, and the fighting values that follow from the type table and
// the owner's research.
#pragma once

#include <cstdint>

struct TUnitClassRow
{
    int32_t cast;
    int32_t row;           // type-table row of the stats (tower archer: its production row)
    const char* nameKey;   // locale key, or null for the fixed name
    const char* fixedName; // the name when there is no key
    int32_t icon;
    int32_t size;
    int32_t layer;
    float speed;
    int32_t model;
    uint8_t military;
    uint8_t ranged;
    uint8_t ship;
    uint8_t machine;
    uint8_t living;
    int32_t hitEffect;
    uint8_t canStarve;
    int32_t minRange;
    float attackRate;
    uint8_t rateRises; // the attack rate rises by 1.3 with the bloodbath research
    float repairWood;
    uint8_t dodges;
};

// The row of the cast, null for a cast without a class.
const TUnitClassRow* FindUnitClass(int cast);

// A class's fighting values for its owner's research (research bonuses in the *Bonus words).
struct TUnitStats
{
    float hitPoints;
    int32_t attack;
    int32_t attackBonus;
    int32_t range;
    int32_t rangeBonus;
    int32_t sight;
    int32_t minRange;
    float factor[3]; // close combat, ranged, siege
};

TUnitStats ComputeUnitStats(int cast, int owner);
// The most damage one hit of any unit can carry: the highest attack of the type table with the
// largest research bonus, or a bomber's bomb.
int MaxUnitHitDamage();
// Whether the owner completed the technology (progress exactly 100.0).
bool HasResearched(int owner, int technology);
