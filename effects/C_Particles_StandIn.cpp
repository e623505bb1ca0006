// Particle operations the units call, kept as counts until the particle system lands.
#include "effects/C_Particles.h"

#include "units/C_Unit.h"

void CParticles::Reset()
{
    // Each corpse handed over is owned here until Reset deletes it.
    for (CUnit* unit : standInCorpses)
        delete unit;
    standInCorpses.clear();
    // The counters only record how many calls arrived.
    standInBlood = standInDebris = standInSights = standInMarkers = 0;
}

void CParticles::AddCorpse(uint8_t, CUnit* unit)
{
    // A null unit is ignored, so Reset never deletes null.
    if (unit) standInCorpses.push_back(unit);
}

void CParticles::AddBloodSplash(uint8_t, float, float, float, float, uint8_t) { standInBlood++; }
void CParticles::AddSmashDebris(uint8_t, float, float, float, int) { standInDebris++; }
void CParticles::AddUnitSight(CUnit*, int, float) { standInSights++; }
void CParticles::AddOrderMarker(CUnit*, CBuilding*, float, float, float) { standInMarkers++; }
void CParticles::AddMinimapMarker(int, int, uint32_t) { standInMarkers++; }
