// The player's section of a saved game.
#include "world/C_Player.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "platform/P_System.h"
#include "units/C_Unit.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <initializer_list>

namespace
{
// Writes count values in order; ReadInts reads them back the same way, so every array must be
// written and read in the same place of SaveGame and LoadGame.
void WriteInts(CSaveGame* stream, const int32_t* values, int count)
{
    for (int i = 0; i < count; i++)
        stream->WriteInt32(values[i]);
}

void ReadInts(CSaveGame* stream, int32_t* values, int count)
{
    for (int i = 0; i < count; i++)
        values[i] = stream->ReadInt32();
}

// The bounds are inclusive, and a count of 0 passes.
bool AllWithin(const int32_t* values, int count, int32_t low, int32_t high)
{
    for (int i = 0; i < count; i++)
        if (values[i] < low || values[i] > high)
            return false;
    return true;
}

// Resources and totals beyond this are never reached in play; sums on them then can't overflow.
constexpr int32_t MaxStock = 1000000000;
// Units in training over every queue of every building.
constexpr int32_t MaxInTraining = 65536;

// The bytes still unread; LoadGame bounds saved lengths by it before allocating for them.
int BytesLeft(const CSaveGame* stream)
{
    return stream->size - stream->position;
}
} // namespace

// Registers every listed unit, and the units inside this player's buildings of cast 6, with
// TheReferenceBase, whose reference numbers SaveGame writes in place of pointers.
void CPlayer::AddReferences()
{
    for (int i = 0; i < unitCount; i++)
        TheReferenceBase.AddUnitReference(unitList[i]);
    CUnit* inside[64];
    for (int i = 0; i < buildingCount; i++)
    {
        if (buildingList[i]->GetBuildingCast() != 6) continue;
        const int count = buildingList[i]->GetTowerUnits(inside, 64);
        // Also stops at 64 if GetTowerUnits reports more than the buffer holds.
        for (int n = 0; n < count && n < 64; n++)
            TheReferenceBase.AddUnitReference(inside[n]);
    }
}

// Every field is written in exactly the order LoadGame reads it; adding or moving a field means
// changing both.
void CPlayer::SaveGame(CSaveGame* stream)
{
    // The length counts the terminating NUL, which is written too; an empty name is saved as
    // length 1.
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name.c_str())) + 1;
    stream->WriteUInt32(nameLength);
    stream->Write(name.c_str(), static_cast<int>(nameLength));
    stream->WriteInt32(index);
    stream->WriteInt32(team);
    stream->WriteInt32(kind);
    stream->WriteInt32(colourScheme);
    // The starving tick is stored relative to the current tick, and 0 still means none; LoadGame
    // adds the tick at load time back.
    stream->WriteUInt32(lastStarvingTick ? lastStarvingTick - plat::GetTickCount() : 0);
    stream->WriteUInt8(starvingEnabled);
    stream->WriteInt32(populationLimit);
    stream->WriteInt32(wood);
    stream->WriteInt32(stone);
    stream->WriteInt32(gold);
    WriteInts(stream, categoryCount, CATEGORY_COUNT);
    stream->WriteInt32(unitsInTraining);
    WriteInts(stream, inTrainingByType, UnitCastCount);
    WriteInts(stream, buildingsByType, BuildingCastCount);
    WriteInts(stream, underConstructionByType, BuildingCastCount);
    WriteInts(stream, unitsByType, UnitCastCount);
    WriteInts(stream, harvested, 3);
    WriteInts(stream, gameCounters, COUNTER_COUNT);
    stream->WriteInt32(unitsConverted);
    stream->WriteInt32(buildingsConverted);
    // With no history both count and capacity are written as 0, so the loop writes no samples.
    const uint32_t capacity = history ? historyCapacity : 0;
    stream->WriteUInt32(history ? historyCount : 0);
    stream->WriteUInt32(capacity);
    for (uint32_t i = 0; i < capacity; i++)
    {
        stream->WriteInt32(history[i].workers);
        stream->WriteInt32(history[i].others);
    }
    stream->WriteInt32(firstPassCursor);
    stream->WriteInt32(secondPassCursor);
    stream->Write(ally, PlayerCount);

    // For each corner row r from 0 to width, the loop writes height + 1 explored bytes. Block rows
    // are followed by one byte row of unit sight and one of building sight, height bytes each.
    const int width = TheMap.width, height = TheMap.height;
    stream->WriteInt32(width);
    stream->WriteInt32(height);
    uint8_t row[MapCornerSize];
    for (int r = 0; r <= width; r++)
    {
        stream->Write(&explored[r * MapCornerSize], height + 1);
        if (r >= width) continue;
        for (const uint16_t* grid : {unitSight, buildingSight})
        {
            for (int c = 0; c < height; c++)
            {
                const uint16_t count = grid[r * MapMaxSize + c];
                // Sight counts are cut to one byte, e.g. 300 is saved as 255; loading restores
                // 255.
                row[c] = static_cast<uint8_t>(count > 255 ? 255 : count);
            }
            stream->Write(row, height);
        }
    }

    // Units and buildings are saved as reference numbers from TheReferenceBase, which must already
    // know them.
    stream->WriteInt32(unitCount);
    for (int i = 0; i < unitCount; i++)
        stream->WriteInt32(TheReferenceBase.GetUnitReference(unitList[i]));
    stream->WriteInt32(buildingCount);
    for (int i = 0; i < buildingCount; i++)
        stream->WriteInt32(TheReferenceBase.GetBuildingReference(buildingList[i]));
    for (CTechnology& technology : technologies)
        technology.SaveGame(stream);
    stream->Write(unitAllowed, UnitCastCount);
    stream->Write(buildingAllowed, BuildingCastCount);
    // The AI section exists only for computer players; LoadGame tests the same kind to know
    // whether to read it.
    if (kind == PLAYER_COMPUTER) computerAI.SaveGame(stream);
    script.SaveGame(stream);
}

// Empties the player first: it frees the history, clears the alerts and deletes the listed units,
// notifying the script for each. It then reads the fields in SaveGame's order, checking each group
// and failing through refuse.
bool CPlayer::LoadGame(CSaveGame* stream)
{
    delete[] history;
    history = nullptr;
    historyCapacity = historyCount = 0;
    std::memset(attackAlerts, 0, sizeof(attackAlerts));
    if (unitList)
        for (int i = 0; i < unitCount; i++)
        {
            // The script is told before the delete, while the unit is still valid.
            CScript::OnUnitDeleted(unitList[i]);
            delete unitList[i];
        }
    unitCount = 0;
    buildingCount = 0;
    // The list arrays are allocated once, zero-filled, and kept across loads.
    if (!unitList) unitList = new CUnit*[MaxPlayerUnits]();
    if (!buildingList) buildingList = new CBuilding*[MaxPlayerBuildings]();

    // Objects already listed belong to the reference table, which frees them on a failed load.
    auto refuse = [this, stream]()
    {
        unitCount = 0;
        buildingCount = 0;
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    };

    const uint32_t nameLength = stream->ReadUInt32();
    // A length of 0 would leave no room for the NUL, and one above the bytes left could not be
    // backed by the file.
    if (stream->error || nameLength < 1 || nameLength > static_cast<uint32_t>(BytesLeft(stream)))
        return refuse();
    char* text = new char[nameLength];
    stream->Read(text, static_cast<int>(nameLength));
    // The last byte is forced to NUL whatever the file held, so name never reads past the buffer.
    text[nameLength - 1] = 0;
    name = text;
    delete[] text;

    // A player's index is its slot: a save naming another one is damaged.
    const int32_t savedIndex = stream->ReadInt32();
    team = stream->ReadInt32();
    kind = stream->ReadInt32();
    colourScheme = stream->ReadInt32();
    const uint32_t starvingTick = stream->ReadUInt32();
    lastStarvingTick = starvingTick ? starvingTick + plat::GetTickCount() : 0;
    starvingEnabled = stream->ReadUInt8();
    populationLimit = stream->ReadInt32();
    wood = stream->ReadInt32();
    stone = stream->ReadInt32();
    gold = stream->ReadInt32();
    ReadInts(stream, categoryCount, CATEGORY_COUNT);
    unitsInTraining = stream->ReadInt32();
    ReadInts(stream, inTrainingByType, UnitCastCount);
    ReadInts(stream, buildingsByType, BuildingCastCount);
    ReadInts(stream, underConstructionByType, BuildingCastCount);
    ReadInts(stream, unitsByType, UnitCastCount);
    ReadInts(stream, harvested, 3);
    ReadInts(stream, gameCounters, COUNTER_COUNT);
    unitsConverted = stream->ReadInt32();
    buildingsConverted = stream->ReadInt32();
    if (stream->error || savedIndex != index || kind < PLAYER_DISABLED ||
        kind > PLAYER_DEFEATED)
        return refuse();
    // Counts and stocks within what play produces: the sums over them stay in range. (Buildings a map
    // starts with complete without being counted as started: under construction goes negative.)
    const int32_t stocks[3] = {wood, stone, gold};
    // Stock values may be negative down to -MaxStock, but categoryCount, unitsByType and the
    // training counts must be at least 0.
    if (populationLimit < 0 || !AllWithin(stocks, 3, -MaxStock, MaxStock) ||
        !AllWithin(harvested, 3, -MaxStock, MaxStock) || !AllWithin(categoryCount, CATEGORY_COUNT, 0, MaxStock) ||
        unitsInTraining < 0 || unitsInTraining > MaxInTraining ||
        !AllWithin(inTrainingByType, UnitCastCount, 0, MaxInTraining) ||
        !AllWithin(buildingsByType, BuildingCastCount, 0, MaxPlayerBuildings) ||
        !AllWithin(underConstructionByType, BuildingCastCount, -MaxPlayerBuildings, MaxPlayerBuildings) ||
        !AllWithin(unitsByType, UnitCastCount, 0, MaxInTraining))
        return refuse();

    const uint32_t count = stream->ReadUInt32();
    const uint32_t capacity = stream->ReadUInt32();
    // Each sample takes 8 bytes, so for example 800 bytes left allow a capacity of at most 100.
    if (stream->error || count > capacity || capacity > static_cast<uint32_t>(BytesLeft(stream)) / 8)
        return refuse();
    if (capacity > 0)
    {
        history = new TStatisticsSample[capacity]();
        for (uint32_t i = 0; i < capacity; i++)
        {
            history[i].workers = stream->ReadInt32();
            history[i].others = stream->ReadInt32();
        }
    }
    historyCapacity = capacity;
    historyCount = count;
    firstPassCursor = stream->ReadInt32();
    secondPassCursor = stream->ReadInt32();
    stream->Read(ally, PlayerCount);
    const int32_t width = stream->ReadInt32();
    const int32_t height = stream->ReadInt32();
    // Width and height between 1 and MapMaxSize keep the row reads within row and the grids.
    if (stream->error || firstPassCursor < 0 || firstPassCursor > MaxPlayerUnits || secondPassCursor < 0 ||
        secondPassCursor > MaxPlayerUnits || width < 1 || width > MapMaxSize || height < 1 ||
        height > MapMaxSize)
        return refuse();
    loadedWidth = width;
    loadedHeight = height;

    uint8_t row[MapCornerSize];
    // Marks the whole loaded area as written before the grids are filled, so ClearView later wipes
    // all of it.
    MarkViewWritten(0, 0, width, height);
    for (int r = 0; r <= width; r++)
    {
        stream->Read(&explored[r * MapCornerSize], height + 1);
        if (r >= width) continue;
        for (uint16_t* grid : {unitSight, buildingSight})
        {
            stream->Read(row, height);
            for (int c = 0; c < height; c++)
                grid[r * MapMaxSize + c] = row[c];
        }
    }
    if (stream->error) return refuse();

    const int32_t units = stream->ReadInt32();
    if (stream->error || units < 0 || units > MaxPlayerUnits) return refuse();
    for (int i = 0; i < units; i++)
    {
        // ClaimUnit returns null for a reference it cannot provide, which refuses the load; units
        // claimed so far stay counted until refuse resets the counts.
        CUnit* unit = TheReferenceBase.ClaimUnit(stream->ReadInt32());
        if (stream->error || !unit) return refuse();
        // A unit's listIndex is set to its new place in this player's list.
        unit->listIndex = i;
        unitList[unitCount++] = unit;
    }
    const int32_t buildings = stream->ReadInt32();
    if (stream->error || buildings < 0 || buildings > MaxPlayerBuildings) return refuse();
    for (int i = 0; i < buildings; i++)
    {
        CBuilding* building = TheReferenceBase.ClaimBuilding(stream->ReadInt32());
        if (stream->error || !building) return refuse();
        buildingList[buildingCount++] = building;
    }
    for (CTechnology& technology : technologies)
        technology.LoadGame(stream);
    stream->Read(unitAllowed, UnitCastCount);
    stream->Read(buildingAllowed, BuildingCastCount);
    if (stream->error) return refuse();
    if (kind == PLAYER_COMPUTER)
    {
        // The AI is reinitialised before its saved state is read over it.
        ReinitComputerAI(nullptr);
        computerAI.LoadGame(stream);
    }
    script.LoadGame(stream);
    if (stream->error) return refuse();
    return true;
}
