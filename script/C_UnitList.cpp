/*
 * Keeps up to 256 unit pointers together with a running count of listed units for each of the 36
 * casts. Each Add and removal updates those counts through CastOf. Saving writes the units as
 * reference ids, and loading rebuilds both the entries and the counts.
 */
#include "script/C_UnitList.h"

#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

namespace
{
// A cast outside 0..35 maps to -1. Such a unit is still listed, but no per-cast count is touched
// for it.
int CastOf(CUnit* unit)
{
    const int cast = unit->GetUnitCast();
    return cast >= 0 && cast < CUnitList::CastCount ? cast : -1;
}
} // namespace

void CUnitList::Add(CUnit* unit)
{
    if (!unit) return;
    if (count >= Capacity)
    {
        LogAssert("#DEBUG: UnitList owerflow", __LINE__, "C_UnitList");
        return;
    }
    // A null unit was already rejected above, so every listed entry can be dereferenced.
    entries[count++] = unit;
    const int cast = CastOf(unit);
    if (cast >= 0) perCast[cast]++;
}

bool CUnitList::Remove(CUnit* unit)
{
    for (int i = 0; i < count; i++)
        if (entries[i] == unit)
        {
            RemoveAt(i);
            return true;
        }
    return false;
}

void CUnitList::RemoveAt(int index)
{
    if (index < 0 || index >= count) return;
    const int cast = CastOf(entries[index]);
    if (cast >= 0) perCast[cast]--;
    // The last entry moves into the gap, so order is not kept. With 5 entries, removing index 1
    // copies entry 4 into slot 1 and nulls slot 4.
    entries[index] = entries[--count];
    entries[count] = nullptr;
}

bool CUnitList::Contains(const CUnit* unit) const
{
    for (int i = 0; i < count; i++)
        if (entries[i] == unit) return true;
    return false;
}

void CUnitList::Clear()
{
    // The old pointers stay in the array but lie past count.
    count = 0;
    for (int32_t& c : perCast)
        c = 0;
}

int CUnitList::FindByCast(int cast) const
{
    for (int i = 0; i < count; i++)
        if (entries[i]->GetUnitCast() == cast) return i;
    return -1;
}

CUnit* CUnitList::TakeByCast(int cast)
{
    const int i = FindByCast(cast);
    if (i < 0) return nullptr;
    CUnit* unit = entries[i];
    RemoveAt(i);
    return unit;
}

void CUnitList::SaveGame(CSaveGame* stream)
{
    // The layout is the count, then all 36 per-cast counts, then one reference id per entry.
    stream->WriteUInt32(static_cast<uint32_t>(count));
    for (int32_t c : perCast)
        stream->WriteUInt32(static_cast<uint32_t>(c));
    for (int i = 0; i < count; i++)
        stream->WriteInt32(TheReferenceBase.GetUnitReference(entries[i]));
}

bool CUnitList::LoadGame(CSaveGame* stream)
{
    const int32_t stored = stream->ReadInt32();
    // The saved per-cast counts are skipped, because Add rebuilds them from the units themselves.
    for (int i = 0; i < CastCount; i++)
        stream->ReadUInt32();
    Clear();
    if (stored < 0 || stored > Capacity || stream->error)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    for (int i = 0; i < stored; i++)
    {
        // References that resolve to no unit are logged and skipped, so the loaded count can be
        // smaller than the stored one.
        CUnit* unit = TheReferenceBase.GetUnit(stream->ReadInt32());
        if (unit)
            Add(unit);
        else
            LogAssert("#DEBUG: Invalid unit in unit list at loadgame", __LINE__, "C_UnitList");
    }
    return !stream->error;
}
