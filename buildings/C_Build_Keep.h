// The keep: shelters the king.
#pragma once

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "units/C_Unit_King.h"
#include "world/C_GameMap.h"

class CUnit;

class CBuildingKeep : public CBuilding
{
  public:
    CBuildingKeep(int x, int y, int owner) : CBuilding(x, y, owner) {}

    int GetWidth() override { return 4; }
    int GetHeight() override { return 4; }
    int GetBuildingCast() override { return 11; }

    // ---- Stand-in members until the keep class lands ----
    void SetKing(CUnit* unit)
    {
        if (!unit || unit->GetUnitCast() != UNIT_KING)
        {
            LogAssert("#DEBUG: Only king is allowed", 40, "C_Build_Keep");
            return;
        }
        king = unit;
    }
    // Puts the king on a free block next to the keep; false (king kept inside) when there is none.
    bool ReleaseKing()
    {
        if (!king) return true;
        for (int j = -1; j <= GetHeight(); j++)
            for (int i = -1; i <= GetWidth(); i++)
            {
                const int bx = x + i, by = y + j;
                if (!TheMap.IsOnMap(bx, by)) continue;
                const TMapBlock& block = TheMap.Block(bx, by);
                if (block.unit || block.building || block.blocked || block.waterLevel > 0) continue;
                king->blockX = bx;
                king->blockY = by;
                king->SetOnMap(true);
                static_cast<CUnitKing*>(king)->ReleaseFromKeep();
                king = nullptr;
                return true;
            }
        return false;
    }
    // The keep fell: the king comes out, or dies inside; either way the link is gone.
    void OnDestroyed()
    {
        if (!king || ReleaseKing()) return;
        CUnit* inside = king;
        static_cast<CUnitKing*>(inside)->ReleaseFromKeep();
        king = nullptr;
        inside->Kill();
    }
    bool AddBuildProgress(float amount, bool finishNow)
    {
        if (buildProgress == 100.0f) return false;
        buildProgress = finishNow ? 100.0f : buildProgress + amount;
        if (buildProgress >= 100.0f) buildProgress = 100.0f;
        return buildProgress < 100.0f;
    }
    // ---- end of stand-in members ----

    int32_t flameParticle = -1;
    CUnit* king = nullptr;
};
