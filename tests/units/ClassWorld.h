// Unit-class tests: a world with model slots, targets that note the step of every hit, and helpers.
#pragma once

#include "tests/units/UnitWorld.h"

#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "units/C_Unit_Melee.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

namespace classworld
{
// A target that remembers the step of every hit it takes.
class CTargetUnit : public CProbeUnit
{
  public:
    explicit CTargetUnit(int owner) : CProbeUnit(owner) { maxHitPoints = 1.0e7f; }
    void PlayHitSound(int kind) override
    {
        lastSound = kind;
        hits.push_back(*clock);
    }
    std::vector<int> hits;
    int* clock = nullptr;
};

class ClassWorld : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Objects3D = new C3DObject[ModelSlotCount];
    }
    void TearDown() override
    {
        UnitWorld::TearDown();
        delete[] Objects3D;
        Objects3D = nullptr;
    }


    CTargetUnit* Target(int owner, int x, int y)
    {
        CTargetUnit* unit = new CTargetUnit(owner);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        unit->clock = &step;
        return unit;
    }

    // Orders the attack and lets the unit face its target at once.
    static void Engage(CUnit* unit, CUnit* target)
    {
        unit->SetOrder(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK);
        EXPECT_TRUE(unit->PerformAction(0));
        unit->shownDirection = unit->direction;
    }

    int step = 0;
};

// The live particles of a type.
inline int CountParticles(uint32_t type)
{
    int n = 0;
    for (int i = 0; i < ParticleCapacity; i++)
        if (Particles.IsLive(i) && Particles[i].type == type) n++;
    return n;
}

// The first live particle of a type, or -1.
inline int FindParticle(uint32_t type)
{
    for (int i = 0; i < ParticleCapacity; i++)
        if (Particles.IsLive(i) && Particles[i].type == type) return i;
    return -1;
}

inline std::vector<unsigned char> SaveClass(CUnit* unit)
{
    CSaveGame out;
    out.OpenForSave(nullptr);
    unit->SaveClassData(&out);
    return std::vector<unsigned char>(out.body, out.body + out.position);
}
// Loads class data from bytes; true when the stream stayed sound.
inline bool LoadClass(CUnit* unit, const std::vector<unsigned char>& bytes)
{
    CSaveGame in;
    in.mode = 1;
    in.body = new unsigned char[bytes.size() + 1];
    std::memcpy(in.body, bytes.data(), bytes.size());
    in.size = static_cast<int>(bytes.size());
    unit->LoadClassData(&in);
    return !in.error && in.status == CSaveGame::StatusSuccessful;
}
} // namespace classworld
using namespace classworld;
using MeleeWorld = ClassWorld;
