/*
 * Keeps up to 61 values in an array with a count, removes entries by moving the last one into the
 * gap, and saves the count followed by the values.
 */
#include "script/C_IdList.h"

#include "world/C_SaveGame.h"

bool CIdList::Add(uint32_t value)
{
    if (count < 0 || count >= Capacity) return false;
    values[count++] = value;
    return true;
}

void CIdList::Remove(uint32_t value)
{
    // The index stays put after a removal so the moved-in entry is checked too: [5,7,5] minus 5
    // gives [7].
    for (int i = 0; i < count;)
        if (values[i] == value)
            RemoveAt(i);
        else
            i++;
}

void CIdList::RemoveAt(int index)
{
    if (index < 0 || index >= count) return;
    values[index] = values[--count];
}

void CIdList::SaveGame(CSaveGame* stream)
{
    stream->WriteUInt32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; i++)
        stream->WriteUInt32(values[i]);
}

bool CIdList::LoadGame(CSaveGame* stream)
{
    const int32_t stored = stream->ReadInt32();
    // Zeroed first, so a refused count leaves the list empty.
    count = 0;
    if (stored < 0 || stored > Capacity || stream->error)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    for (int i = 0; i < stored; i++)
        values[i] = stream->ReadUInt32();
    count = stored;
    return !stream->error;
}
