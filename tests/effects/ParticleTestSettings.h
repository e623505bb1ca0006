// The particle settings a test changes, put back when it ends.
#pragma once

#include "engine/C_Config.h"

#include <cstdint>

// Copies seven particle-related Config fields on construction and writes them back in the
// destructor. A test that declares one on the stack gets them restored however it exits, including
// when an ASSERT returns early.
struct TSavedSettings
{
    TSavedSettings()
        : fog(Config.FogOfWar), detail(Config.ParticleDetail), blood(Config.Blood), marks(Config.BloodMarks),
          damage(Config.UnitDamage), corpses(Config.Corpses), fray(Config.CorpseFray)
    {
    }
    ~TSavedSettings()
    {
        Config.FogOfWar = fog;
        Config.ParticleDetail = detail;
        Config.Blood = blood;
        Config.BloodMarks = marks;
        Config.UnitDamage = damage;
        Config.Corpses = corpses;
        Config.CorpseFray = fray;
    }
    uint8_t fog;
    int detail;
    uint8_t blood, marks, damage, corpses;
    int fray;
};
