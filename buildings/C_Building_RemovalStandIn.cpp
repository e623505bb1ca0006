// Stand-in bodies of base operations that resources and decorations call, until the base class
// takes them over: destruction into a ruin and positional sounds.
#include "buildings/C_Building.h"

#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_PlayerServices.h"

void CBuilding::Destroy()
{
    const int w = GetWidth(), h = GetHeight();
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.building != this) continue;
            block.building = nullptr;
            block.blocked = 0;
        }
    PlayerServices->Destroy(this);
    StopFirePoints();
    if (TheMap.width > 0) TheMap.UpdateShading(x - 2, y - 2, w + 4, h + 4);
    OnDestroyed();
    // The ruin owns the object from here on.
    Particles.AddRuin(0, this);
}

void CBuilding::PlaySound(int first, int count, bool loop)
{
    const int cx = x + GetWidth() / 2, cy = y + GetHeight() / 2;
    int volume = 50;
    if (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount && TheMap.IsOnMap(cx, cy) &&
        Players[LocalPlayerIndex].IsBlockExploredAndVisible(cx, cy))
        volume = 100;
    TheVoiceBank.PlayAt(cx, cy, first, count, loop, volume, 0.0f);
}
