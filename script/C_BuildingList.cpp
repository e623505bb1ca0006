/*
 * Keeps up to 1024 building pointers in a fixed array whose first count slots are filled, in no
 * set order, because a removal moves the last entry into the gap. Saving writes the count and then
 * one reference id per building. Loading empties the list first, so a refused count leaves it
 * empty, and it skips ids that no longer resolve to a building.
 */
#include "script/C_BuildingList.h"

#include "engine/C_Log.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

bool CBuildingList::Add(CBuilding* building)
{
    if (!building || count >= Capacity) return false;
    entries[count++] = building;
    return true;
}

bool CBuildingList::Remove(CBuilding* building)
{
    for (int i = 0; i < count; i++)
        if (entries[i] == building)
        {
            RemoveAt(i);
            return true;
        }
    return false;
}

void CBuildingList::RemoveAt(int index)
{
    if (index < 0 || index >= count) return;
    // Filling the gap with the last entry keeps the filled slots contiguous in constant time; with
    // count 5, removing index 1 moves entry 4 there and clears slot 4.
    entries[index] = entries[--count];
    entries[count] = nullptr;
}

bool CBuildingList::Contains(const CBuilding* building) const
{
    for (int i = 0; i < count; i++)
        if (entries[i] == building) return true;
    return false;
}

void CBuildingList::SaveGame(CSaveGame* stream)
{
    stream->WriteUInt32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; i++)
        stream->WriteInt32(TheReferenceBase.GetBuildingReference(entries[i]));
}

bool CBuildingList::LoadGame(CSaveGame* stream)
{
    const int32_t stored = stream->ReadInt32();
    Clear();
    if (stored < 0 || stored > Capacity || stream->error)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    for (int i = 0; i < stored; i++)
    {
        CBuilding* building = TheReferenceBase.GetBuilding(stream->ReadInt32());
        if (building)
            Add(building);
        else
            LogAssert("#DEBUG: Invalid building at loadgame", __LINE__, "C_BuildingList");
    }
    return !stream->error;
}
