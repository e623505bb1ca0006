/*
 * Gives the blacksmith a chimney smoke emitter once construction finishes, frees it on
 * destruction, and saves its particle handle. A handle of -1 means no emitter, so a repeated
 * FinishConstruction adds none.
 */
#include "buildings/C_Build_Blacksmith.h"

#include "effects/C_Particles.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

void CBuildingBlacksmith::FinishConstruction()
{
    CPlayerBuilding::FinishConstruction();
    if (smokeParticle != -1) return;
    const float sx = static_cast<float>(x) + 0.92f, sz = static_cast<float>(y) + 2.31f;
    smokeParticle = Particles.AddSmokeEmitter(0, sx, TheMap.GetHeight(sx, sz) + 70.0f, sz, 1.0f);
}

void CBuildingBlacksmith::OnDestroyed()
{
    if (smokeParticle == -1) return;
    Particles.FreeParticle(smokeParticle, false);
    smokeParticle = -1;
}

void CBuildingBlacksmith::SaveClassData(CSaveGame* stream) { stream->WriteInt32(smokeParticle); }

bool CBuildingBlacksmith::LoadClassData(CSaveGame* stream)
{
    const int32_t smoke = stream->ReadInt32();
    // A stream error or a handle outside -1..65535 fails the load and leaves the field unchanged.
    if (stream->error || smoke < -1 || smoke >= 65536) return false;
    smokeParticle = smoke;
    return true;
}
