// Rules shared by the particle update and the projectile flights (internal to effects/).
#pragma once

#include "world/C_Technology.h"
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

namespace ParticleRules
{
// Helpers shared by particle and projectile code. Player lookups return false, nothing or null
// when the owner index falls outside the player table. Map lookups treat coordinates off the map
// as dry ground with no unit. DegToRad is pi/180.
constexpr float DegToRad = 0.017453292f;
constexpr int BuildingCastTower = 6;
constexpr int BuildingCastResource = 10;
constexpr int UnitCastTowerArcher = 8;

inline bool HasTechnology(CUnit* unit, int id)
{
    if (!unit || unit->owner < 0 || unit->owner >= PlayerCount) return false;
    return Players[unit->owner].technologies[id].IsResearched();
}

inline void AddCounter(CUnit* unit, int counter)
{
    if (unit && unit->owner >= 0 && unit->owner < PlayerCount) Players[unit->owner].gameCounters[counter]++;
}

inline int AttackOf(CUnit* unit)
{
    return unit ? unit->GetAttack(nullptr, nullptr) : 0;
}

// Radius r maps to RangeDiscs[r-1], so radius 1 gives the first disc and RangeDiscCount gives the
// last; zero, negative or larger radii give nullptr.
inline const CRangeTable* Disc(int radius)
{
    if (!RangeDiscs || radius < 1 || radius > RangeDiscCount) return nullptr;
    return &RangeDiscs[radius - 1];
}

inline bool OnMap(float x, float z)
{
    return x >= 0 && z >= 0 && x < static_cast<float>(TheMap.width) && z < static_cast<float>(TheMap.height);
}

// The coordinates become block indices before the map bounds check, so points off the map count as
// dry.
inline bool IsWaterAt(float x, float z)
{
    const int bx = SaturateToInt(x), bz = SaturateToInt(z);
    return TheMap.IsOnMap(bx, bz) && TheMap.Block(bx, bz).waterLevel > 0;
}

inline CUnit* UnitAt(float x, float z)
{
    const int bx = SaturateToInt(x), bz = SaturateToInt(z);
    return TheMap.IsOnMap(bx, bz) ? TheMap.Block(bx, bz).unit : nullptr;
}

inline bool IsBuildingAlive(CBuilding* building)
{
    return static_cast<int>(static_cast<float>(building->GetMaxHitPoints()) * building->health * 0.01f) > 0;
}

// Buildings a splash may hit: any building, of the resources only trees.
inline bool IsSplashTarget(CBuilding* building)
{
    if (!IsBuildingAlive(building)) return false;
    return building->GetBuildingCast() != BuildingCastResource || building->GetResourceKind() == 2;
}

inline CPlayer* LocalPlayerRecord()
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return nullptr;
    return &Players[LocalPlayerIndex];
}

// Every type not listed falls into the default kind.
inline int DamageKindOnUnit(uint32_t type)
{
    switch (type)
    {
    case PT_ARROW:
    case PT_FIRE_ARROW: return 2;
    case PT_CATAPULT_STONE:
    case PT_CATAPULT_STONE_FIRE: return 4;
    case PT_CATAPULT_STONE_EXPLODING: return 8;
    case PT_CANNONBALL: return 9;
    case PT_LASER: return 3;
    default: return 7; // fireballs
    }
}
} // namespace ParticleRules
