// The production queue, research and the panel's commands of a building.
#include "buildings/C_Building.h"

#include "buildings/C_Build_Tower.h"
#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

namespace
{
constexpr int TowerArcherCast = 8;

// Gives back the item's full wood, stone and gold; a null item or an owner that is not a player
// does nothing.
void Refund(int owner, const TTechTreeItem* item)
{
    if (!item || !OwnerIsPlayer(owner)) return;
    Players[owner].wood += static_cast<int>(item->wood);
    Players[owner].stone += static_cast<int>(item->stone);
    Players[owner].gold += static_cast<int>(item->gold);
}
} // namespace

bool CBuilding::UngarrisonKing()
{
    TheLog.Write("#DEBUG: Ungarrison available only for keep");
    return true;
}

void CBuilding::LowerTrainingCount()
{
    // The flag makes each counted entry lower the player's counters at most once, pairing with the
    // increment in UpdateProduction.
    if (!trainingCounted) return;
    trainingCounted = 0;
    if (!OwnerIsPlayer(owner) || queueCount <= 0 || !queue[0]) return;
    CPlayer& player = Players[owner];
    player.unitsInTraining--;
    const uint32_t cast = queue[0]->unitCast;
    // A cast outside the table lowers only the total, matching the increment, which also skipped
    // the per-type counter.
    if (cast < static_cast<uint32_t>(UnitCastCount)) player.inTrainingByType[cast]--;
}

bool CBuilding::AddToProductionQueue(TTechTreeItem* item)
{
    if (!item || !OwnerIsPlayer(owner)) return false;
    // A full queue refuses silently for every owner except the local player, who gets a message.
    if (queueCount >= MaxProductionQueue)
    {
        if (owner == LocalPlayerIndex) AddLogMessage("MSG_PRODUCTIONFULL", MessageYellow);
        return false;
    }
    if (static_cast<int>(item->unitCast) == TowerArcherCast)
    {
        // An archer is only paid for while the tower has room for it, the queued ones included.
        int queued = 0;
        for (int i = 0; i < queueCount; i++)
            if (queue[i] && static_cast<int>(queue[i]->unitCast) == TowerArcherCast) queued++;
        // With two archers standing and one queued, a tower whose MaxArchers is three refuses a
        // fourth.
        if (GetArcherCount() + queued >= CBuildingTower::MaxArchers) return false;
    }
    // Paid before queueing; if the player cannot pay, nothing is queued.
    if (!Players[owner].SpendResources(static_cast<int>(item->wood), static_cast<int>(item->stone),
                                       static_cast<int>(item->gold), true))
        return false;
    queue[queueCount++] = item;
    return true;
}

bool CBuilding::StartResearch(int technology)
{
    // A building runs at most one research at a time.
    if (research)
    {
        TheLog.Write("#DEBUG: Technology research not allowed when an other is in progress");
        return false;
    }
    if (!OwnerIsPlayer(owner) || !IsValidTechnologyId(technology)) return false;
    CTechnology& record = Players[owner].technologies[technology];
    const TTechTreeItem* row = record.row;
    // Without a row on the player's record, the row is taken from the tech tree at
    // FirstTechnologyRow plus the id.
    if (!row && TechTreeItems) row = &TechTreeItems[FirstTechnologyRow + technology];
    if (!row) return false;
    if (!Players[owner].SpendResources(static_cast<int>(row->wood), static_cast<int>(row->stone),
                                       static_cast<int>(row->gold), true))
        return false;
    // The building holds the player's record and the record is given the building; both links are
    // cut when research ends or is cancelled.
    research = &record;
    record.StartResearch(this);
    return true;
}

void CBuilding::CancelQueueEntry(int k)
{
    if (k < 0 || k >= queueCount) return;
    // Cancelling the head also undoes its training count and drops a finished unit still waiting
    // for room, then restarts production from idle.
    if (k == 0)
    {
        LowerTrainingCount();
        if (finishedUnit)
        {
            if (OwnerIsPlayer(owner) && Players[owner].HasUnit(finishedUnit))
            {
                Players[owner].gameCounters[COUNTER_UNITS_LOST]--;
                Players[owner].RemoveUnit(finishedUnit);
            }
            delete finishedUnit;
            finishedUnit = nullptr;
        }
        prodProgress = 0.0f;
        prodState = PS_IDLE;
    }
    // The full cost comes back whatever progress was made.
    Refund(owner, queue[k]);
    // Later entries move up one, and the freed last slot is set to null so no entry past
    // queueCount is left set.
    for (int i = k; i + 1 < queueCount; i++)
        queue[i] = queue[i + 1];
    queue[--queueCount] = nullptr;
}

bool CBuilding::ExecutePanelCommand(TTechTreeItem* item, int technology, int cancelIndex, int command, bool shift)
{
    // Shift queues up to five, stopping at the first refusal: full queue, tower limit or too few
    // resources.
    if (item)
        for (int n = shift ? 5 : 1; n > 0; n--)
            if (!AddToProductionQueue(item)) break;
    if (technology != -1) StartResearch(technology);
    // -2 cancels construction; 0 while researching cancels the research, not the first queue
    // entry; any other non-negative index cancels that entry.
    if (cancelIndex == -2)
        CancelConstruction();
    else if (cancelIndex == 0 && research)
    {
        Refund(owner, research->row);
        research->building = nullptr;
        research->progress = 0.0f;
        research = nullptr;
        prodProgress = 0.0f;
        prodState = PS_IDLE;
    }
    else if (cancelIndex >= 0)
        CancelQueueEntry(cancelIndex);
    if (command == CommandUngarrisonKing)
    {
        if (!UngarrisonKing()) AddLogMessage("MSG_NOPLACEFORUNGARRKING", MessageYellow);
        // Ungarrison is handled here, so it is not kept as the stored panel command.
        command = 0;
    }
    panelCommand = static_cast<uint32_t>(command);
    return true;
}

void CBuilding::UpdateProduction(int ticks)
{
    if (!OwnerIsPlayer(owner)) return;
    CPlayer& player = Players[owner];
    // A multiplier of zero or less counts as 1.
    const int speed = Config.SpareMultiplier2 > 0 ? Config.SpareMultiplier2 : 1;
    const bool local = owner == LocalPlayerIndex;
    // Centre block of the footprint, used for the minimap marker.
    const int cx = x + GetWidth() / 2, cy = y + GetHeight() / 2;

    if (research)
    {
        // UpdateResearch returns true while the research runs; the building shows its progress
        // meanwhile.
        const bool running = research->UpdateResearch(speed * ticks);
        if (running)
        {
            prodProgress = research->progress;
            prodState = PS_RESEARCHING;
            return;
        }
        // Id and row are copied before the record is unlinked.
        const int id = research->id;
        const TTechTreeItem* row = research->row;
        research->building = nullptr;
        research = nullptr;
        if (local)
        {
            Particles.AddMinimapMarker(cx, cy, MessageGreen);
            if (row) AddLogText(row->message.c_str(), MessageGreen);
        }
        // Research and production share the progress: a started unit begins again.
        LowerTrainingCount();
        prodProgress = 0.0f;
        prodState = PS_IDLE;
        // Last: the owner's script hears of it and may end this building.
        player.ApplyTechnologyEffect(id);
        return;
    }
    if (queueCount <= 0) return;
    TTechTreeItem* item = queue[0];

    // A produced unit waiting for room is placed first; tower archers never leave one.
    if (static_cast<int>(item->unitCast) != TowerArcherCast && finishedUnit)
    {
        int position[2] = {-1, -1};
        // Units on movement layer 2 search with 2, all others with 1.
        if (!FindFreeBlockAround(finishedUnit->GetSize(), finishedUnit->GetMovementLayer() == 2 ? 2 : 1, position))
        {
            prodState = PS_UNIT_WAITING;
            return;
        }
        CUnit* unit = finishedUnit;
        finishedUnit = nullptr;
        unit->blockX = position[0];
        unit->blockY = position[1];
        // The unit is centred on its blocks: block (10, 4) with size 2 gives centre (11, 5).
        unit->centre[0] = static_cast<float>(position[0]) + unit->GetSize() * 0.5f;
        unit->centre[1] = static_cast<float>(position[1]) + unit->GetSize() * 0.5f;
        unit->SetOnMap(true);
        if (unit->command == CMD_NONE || unit->command == CMD_PATROL) unit->onIdle();
        // A rally point is followed when either coordinate is not -1.
        if (rallyX != -1 || rallyY != -1)
            unit->SetCommand(nullptr, nullptr, nullptr, rallyX, rallyY, CMD_MOVETO, TARGET_BLOCK, 0, 0);
        if (local)
        {
            Particles.AddMinimapMarker(cx, cy, MessageGreen);
            AddLogText(item->message.c_str(), MessageGreen);
        }
        player.OnUnitProduced(unit);
        for (int i = 0; i + 1 < queueCount; i++)
            queue[i] = queue[i + 1];
        queue[--queueCount] = nullptr;
        prodProgress = 0.0f;
        prodState = PS_IDLE;
        // The next entry can start in the same call.
        if (queueCount <= 0) return;
        item = queue[0];
    }

    // Progress 0 means the entry has not started: the population limit only keeps an entry from
    // starting, never stops one under way.
    if (prodProgress == 0.0f)
    {
        bool hard = false;
        if (player.IsPopulationFull(&hard))
        {
            // The message is given only on the first blocked call, as prodState then stays on the
            // limit state.
            if (prodState == PS_IDLE)
            {
                prodState = hard ? PS_POPULATION_LIMIT : PS_NEED_HOUSES;
                if (local) AddLogMessage(hard ? "MSG_POPLIMITREACHED" : "MSG_NEEDMOREHOUSES", MessageYellow);
            }
            return;
        }
        if (!trainingCounted)
        {
            player.unitsInTraining++;
            if (item->unitCast < static_cast<uint32_t>(UnitCastCount)) player.inTrainingByType[item->unitCast]++;
            trainingCounted = 1;
        }
    }

    float rate = item->rate;
    const int cast = static_cast<int>(item->unitCast);
    // Merc force speeds every cast except 1, 4, 5 and 7 by 30%: rate 0.5 becomes 0.65.
    if (cast != 1 && cast != 4 && cast != 5 && cast != 7 && player.technologies[TC_MERC_FORCE].IsResearched())
        rate *= 1.3f;
    prodState = PS_PRODUCING;
    // Speed 2, 3 ticks and rate 0.5 add 3 per call, so an entry needs 34 calls; the excess is
    // clamped to 100.
    if (prodProgress < 100.0f) prodProgress += static_cast<float>(speed * ticks) * rate;
    if (prodProgress < 100.0f) return;
    prodProgress = 100.0f;

    // An archer joins the tower directly, with no unit to place.
    if (cast == TowerArcherCast)
    {
        if (!AddArcher()) Refund(owner, item); // no room after all: nothing is lost
        LowerTrainingCount();
        if (local)
        {
            Particles.AddMinimapMarker(cx, cy, MessageGreen);
            AddLogText(item->message.c_str(), MessageGreen);
        }
        for (int i = 0; i + 1 < queueCount; i++)
            queue[i] = queue[i + 1];
        queue[--queueCount] = nullptr;
        prodProgress = 0.0f;
        prodState = PS_IDLE;
        return;
    }
    // At the unit limit the entry stays finished and tries again next frame.
    CUnit* unit = player.AddUnit(cast, -1, -1);
    if (!unit) return;
    // The unit waits in finishedUnit and is placed by the first branch on a later call, once a
    // free block is found.
    finishedUnit = unit;
    LowerTrainingCount();
}
