// The particle system (for now: start-up and shutdown only).
#pragma once

#include <cstdint>
#include <vector>

class CUnit;
class CBuilding;

class CParticles
{
  public:
    void Init(int capacity);
    void Shutdown();

    int capacity = 0;

    // ---- until the particle system lands ----
    // Deletes the units the corpses own.
    void Reset();
    void AddCorpse(uint8_t hidden, CUnit* unit);
    void AddBloodSplash(uint8_t hidden, float x, float y, float z, float size, uint8_t leavePool);
    void AddSmashDebris(uint8_t hidden, float x, float y, float z, int type);
    void AddUnitSight(CUnit* unit, int range, float time);
    void AddOrderMarker(CUnit* unit, CBuilding* building, float x, float y, float z);
    void AddMinimapMarker(int blockX, int blockY, uint32_t colour);
    std::vector<CUnit*> standInCorpses;
    int standInBlood = 0;
    int standInDebris = 0;
    int standInSights = 0;
    int standInMarkers = 0;
};

extern CParticles Particles;
