/*
 * Gives the dark altar two flame emitters at fixed offsets from its corner once construction
 * finishes, frees them on destruction, and saves both handles. A slot holding -1 has no emitter;
 * FinishConstruction fills only empty slots.
 */
#include "buildings/C_Build_DarkAltar.h"

#include "effects/C_Particles.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

void CBuildingDarkAltar::FinishConstruction()
{
    CPlayerBuilding::FinishConstruction();
    const float at[2][2] = {{3.47f, 4.4f}, {0.7f, 4.4f}};
    for (int i = 0; i < 2; i++)
    {
        if (flameParticles[i] != -1) continue;
        const float fx = static_cast<float>(x) + at[i][0], fz = static_cast<float>(y) + at[i][1];
        flameParticles[i] = Particles.AddFlameEmitter(0, fx, TheMap.GetHeight(fx, fz) + 34.75f, fz, 10.0f);
    }
}

void CBuildingDarkAltar::OnDestroyed()
{
    for (int32_t& particle : flameParticles)
        if (particle != -1)
        {
            Particles.FreeParticle(particle, false);
            particle = -1;
        }
}

void CBuildingDarkAltar::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(flameParticles[0]);
    stream->WriteInt32(flameParticles[1]);
}

bool CBuildingDarkAltar::LoadClassData(CSaveGame* stream)
{
    int32_t loaded[2];
    for (int32_t& particle : loaded)
    {
        particle = stream->ReadInt32();
        // Both handles are read and checked before either is stored, so a failed load leaves the
        // old pair intact.
        if (stream->error || particle < -1 || particle >= 65536) return false;
    }
    flameParticles[0] = loaded[0];
    flameParticles[1] = loaded[1];
    return true;
}
