// What both ships share: the wake at the hull points, the rings of a sinking ship, drawing on the water.
#include "units/C_Unit_Ship.h"

#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"

#include <cmath>

namespace
{
constexpr float DegToRad = 0.017453292f;
// Both the ship body and the wreck are drawn at this height.
constexpr float WaterHeight = -10.0f;
} // namespace

namespace ShipParts
{
// The counter grows on every call, placed or not. A burst comes once it passes 15 when walking or
// 127 otherwise, that is, every 16th or 128th call, and then it resets.
void Wake(CUnit* ship, int32_t& counter, const float (*hull)[3], float standFactor, bool walking)
{
    counter++;
    if (!ship->placed || counter <= (walking ? 15 : 127)) return;
    counter = 0;
    const int hidden = ship->IsVisibleToLocalPlayer() ? 0 : 1;
    const float facing = static_cast<float>(ship->direction);
    // hull needs at least 4 rows when walking and 7 otherwise.
    for (int i = 0; i < (walking ? 4 : 7); i++)
    {
        float p[2];
        // Hull points are divided by 32 and turned with the ship. The third column is an angle in
        // degrees added to the facing.
        RotatePoint2D(hull[i][0] / 32.0f, hull[i][1] / 32.0f, -facing, p);
        const float angle = (facing + hull[i][2]) * DegToRad;
        float vx = std::sin(angle) * standFactor, vz = std::cos(angle) * standFactor;
        if (walking)
        {
            // While walking, the speed mixes the ship's heading with the point's angle and ignores
            // standFactor.
            vx = (std::sin(facing * DegToRad) + std::sin(angle)) * 0.008f;
            vz = (std::cos(facing * DegToRad) + std::cos(angle)) * 0.008f;
        }
        Particles.AddShipWave(hidden, ship->centre[0] + p[0], WaterHeight, ship->centre[1] + p[1], 1.0f,
                              facing + hull[i][2], vx, 0.0f, vz);
    }
}

void SinkingRings(CUnit* ship)
{
    const int hidden = ship->IsVisibleToLocalPlayer() ? 0 : 1;
    for (int i = 0; i < 20; i++)
    {
        const float x = ship->centre[0] + static_cast<float>(RandomInt(40) - 20) / 15.0f;
        const float y = ship->centre[1] + static_cast<float>(RandomInt(40) - 20) / 15.0f;
        const float z = 20.0f + static_cast<float>(RandomInt(20));
        Particles.AddWaterRing(hidden, x, z, y, RandomInt(2) != 0);
    }
}

void Render(CUnit* ship)
{
    if (ship->placed) ship->RenderBody(WaterHeight, false);
}

void RenderWreck(CUnit* ship, float weight, int alpha, float depth)
{
    if (weight == 0.0f) return;
    // The wreck sinks from −10 by depth as weight falls to 0. For example, weight 0.5 and depth
    // 100 give −60.
    RenderUnitModel(ship, ship->model, ship->frame, -10.0f - (1.0f - weight) * depth, alpha);
}

void PlayHitSound(CUnit* ship, int kind)
{
    // Kind 5 never plays for ships.
    if (kind >= 0 && kind <= 9 && kind != 5 && MachineHitSounds[kind][1] > 0)
        ship->PlaySoundAt(MachineHitSounds[kind][0], MachineHitSounds[kind][1], false);
    // Adds a sinking sound once hit points reach 0 or below.
    if (ship->GetHitPoints() <= 0) ship->PlaySoundAt(18, 3, false);
}
} // namespace ShipParts
