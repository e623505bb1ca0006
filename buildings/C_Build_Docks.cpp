/*
 * Lets the docks stand only on suitable water, tells which island region they sit on, and spawns
 * water waves around them on a timer. CanPlace and IsOnIsland walk every block of the footprint;
 * only the wave timer is saved, so a loaded game keeps its wave timing.
 */
#include "buildings/C_Build_Docks.h"

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"

#include <cmath>

bool CBuildingDocks::CanPlace(int player, int, bool checkTilt, bool checkExplored)
{
    const int w = GetWidth(), h = GetHeight();
    if (x < 0 || y < 0 || x + w > TheMap.width || y + h > TheMap.height) return false;
    // Fog is checked only when asked, and only for the local player with a valid index.
    const bool explored = checkExplored && player == LocalPlayerIndex && player >= 0 && player < PlayerCount;
    int deep = 0, shallow = 0;
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            // Any blocked, occupied or dry (waterLevel 0) block fails at once.
            if (block.blocked || block.unit || block.waterLevel == 0) return false;
            if (checkTilt && TheMap.AITiltMap[(x + i) * MapMaxSize + y + j] != 0) return false;
            if (explored && Players[player].GetFogOfWarLevel(x + i, y + j) == 0) return false;
            // Level exactly 7 counts as neither; a 6 by 6 footprint, for example, needs at least 7
            // deep and 7 shallow blocks.
            if (block.waterLevel > 7) deep++;
            if (block.waterLevel < 7) shallow++;
        }
    return deep > w && shallow > h;
}

bool CBuildingDocks::IsOnIsland(int island)
{
    for (int i = 0; i < GetWidth(); i++)
        for (int j = 0; j < GetHeight(); j++)
            if (!TheMap.IsOnMap(x + i, y + j) || TheMap.Block(x + i, y + j).regionId != island) return false;
    return true;
}

bool CBuildingDocks::Animate(int ticks)
{
    static const float Waves[8][2] = {{0.5f, 5.5f}, {3, 5.5f}, {5.5f, 5.5f}, {0.5f, 3},
                                      {5.5f, 3},    {0.5f, 0.5f}, {3, 0.5f}, {5.5f, 0.5f}};
    for (int t = 0; t < ticks; t++)
    {
        animFrame += 0.3f;
        waveTimer += 0.03f;
        // At 0.03 per tick the timer passes 1.0 on the 34th tick; the remainder is kept, and each
        // of the eight offsets gets a wave with two randomised values.
        if (waveTimer <= 1.0f) continue;
        waveTimer -= 1.0f;
        for (const auto& wave : Waves)
            Particles.AddWaterWave(0, static_cast<float>(x) + wave[0], -2.0f, static_cast<float>(y) + wave[1],
                                   0.12f + static_cast<float>(RandomInt(10)) * 0.01f,
                                   1.5f + static_cast<float>(RandomInt(20)) * 0.025f);
    }
    return true;
}

void CBuildingDocks::SaveClassData(CSaveGame* stream) { stream->WriteFloat(waveTimer); }

bool CBuildingDocks::LoadClassData(CSaveGame* stream)
{
    const float timer = stream->ReadFloat();
    // A non-finite timer fails the load and leaves the field unchanged.
    if (stream->error || !std::isfinite(timer)) return false;
    waveTimer = timer;
    return true;
}
