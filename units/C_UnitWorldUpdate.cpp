// Steps 2-5 of the world update for units: until the in-game controller lands, callers hand it the
// number of simulation steps directly.
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"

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
                unit->UpdateTurning(steps);
                unit->UpdateActionBuffer(steps);
                unit->UpdateFollow(steps);
                unit->AnimateFrame(steps);
            }
            player.updateCursor = -1;
        }
    ScheduleAllUnitActions(3);
}
