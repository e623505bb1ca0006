// Steps 2-5 of the world update for units and buildings: callers hand it the number of simulation
// steps directly (the in-game controller runs the same operations through its services).
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"

bool UpdateUnitStep(CUnit* unit, int steps)
{
    unit->UpdateTurning(steps);
    unit->UpdateActionBuffer(steps);
    unit->UpdateFollow(steps);
    return unit->AnimateFrame(steps);
}

void UpdateUnitsAndBuildings(int steps)
{
    if (steps != 0)
        for (CPlayer& player : Players)
        {
            player.UpdateStarving(steps);
            // The walk cursor is kept by the player, so units that leave the list while it is
            // walked (death, conversion) are neither skipped nor visited twice.
            for (player.updateCursor = 0; player.unitList && player.updateCursor < player.unitCount;)
            {
                CUnit* unit = player.unitList[player.updateCursor++];
                if (unit->frame < 0.0f) TheLog.Write("#DEBUG: Unit Animframe < 0");
                if (unit->GetHitPoints() <= 0 && unit->animation != ANIM_DIE && unit->animation != ANIM_CORPSE)
                {
                    TheLog.Write("#DEBUG: Invalid animation type for a dead unit");
                    unit->Kill();
                }
                UpdateUnitStep(unit, steps);
            }
            player.updateCursor = -1;
            for (int i = 0; player.buildingList && i < player.buildingCount;)
            {
                CBuilding* building = player.buildingList[i];
                if (building->Animate(steps) || (i < player.buildingCount && player.buildingList[i] == building)) ++i;
            }
        }
    ScheduleAllUnitActions(3);
    // The removal point: what died on a full particle pool goes now that no caller holds it.
    Particles.DeleteReleased();
}
