// The map's part of a saved game.
#include "world/C_GameMap.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/T_MapObjects.h"

#include <string>

// Hands each building that ForEachBuildingOrigin visits to the reference base. The two coordinates
// the visitor receives are ignored.
void CGameMap::AddBuildingReferences()
{
    ForEachBuildingOrigin(*this, width, height,
                          [](CBuilding* building, int, int) { TheReferenceBase.AddBuildingReference(building); });
}

// The order of writes here is the save format, and LoadGame reads it back field by field in the
// same order. The sections are the header and view state, the corner rows, the block records, the
// weather kind and then one record per player slot, so a change to one function must be matched in
// the other.
void CGameMap::SaveGame(CSaveGame* stream)
{
    stream->WriteInt32(theme);
    stream->WriteInt32(width);
    stream->WriteInt32(height);
    for (float v : {centreX, centreY, yaw, targetYaw, distance, scrollSpeedX, scrollSpeedY})
        stream->WriteFloat(v);
    stream->WriteInt32(scrollInputX);
    stream->WriteInt32(scrollInputY);
    for (float v : viewOffset)
        stream->WriteFloat(v);
    for (float v : viewRotation)
        stream->WriteFloat(v);
    stream->WriteFloat(waterClock.load());
    stream->WriteFloat(waterOffset[0].load());
    stream->WriteFloat(waterOffset[1].load());

    // Corners run from 0 to width inclusive, with rows MapCornerSize apart. The weather and tilt
    // maps hold one entry per block with rows MapMaxSize apart, so they are written only for x <
    // width. A 64 x 64 map, for example, writes 65 corner rows but only 64 weather and tilt rows.
    for (int x = 0; x <= width; x++)
    {
        const int row = x * MapCornerSize;
        for (int y = 0; y <= height; y++)
            stream->WriteInt32(CornerHeight[row + y]);
        for (int y = 0; y <= height; y++)
            stream->WriteUInt32(CornerShade[row + y]);
        stream->Write(&CornerTexture[row], height + 1);
        if (x < width)
        {
            stream->Write(&WeatherMap[x * MapMaxSize], height);
            stream->Write(&AITiltMap[x * MapMaxSize], height);
        }
    }

    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
        {
            const TMapBlock& block = Block(x, y);
            stream->WriteInt16(block.waterLevel);
            stream->WriteInt16(block.shoreDirection);
            stream->WriteUInt8(block.blocked);
            stream->WriteUInt8(block.markedBlocked);
            stream->WriteUInt32(block.variation);
            // Unit and building pointers are saved as reference-base ids, and LoadGame reads -1 as
            // an empty slot.
            stream->WriteInt32(TheReferenceBase.GetUnitReference(block.unit));
            stream->WriteInt32(TheReferenceBase.GetBuildingReference(block.building));
            stream->WriteInt16(block.decorationObject);
            // The region id goes out as a signed 16-bit value and LoadGame casts it back to
            // uint16_t, so every unsigned 16-bit id survives the round trip.
            stream->WriteInt16(static_cast<int16_t>(block.regionId));
        }

    stream->WriteUInt32(weatherKind);

    for (const TPlayerDefaults& slot : playerDefaults)
    {
        // The length counts the terminating null, so the terminator is written too. LoadGame
        // rejects any length below 1.
        const int length = slot.name.Length() + 1;
        stream->WriteInt32(length);
        stream->Write(slot.name.c_str(), length);
        stream->WriteUInt32(slot.playerType);
        stream->WriteUInt32(slot.colourScheme);
        stream->WriteUInt32(slot.teamId);
        stream->WriteUInt32(slot.initialWood);
        stream->WriteUInt32(slot.initialStone);
        stream->WriteUInt32(slot.initialGold);
        for (uint32_t state : slot.technologyStates)
            stream->WriteUInt32(state);
        stream->Write(slot.unitEnabled, sizeof(slot.unitEnabled));
        stream->Write(slot.buildingEnabled, sizeof(slot.buildingEnabled));
        stream->WriteInt32(slot.startViewX);
        stream->WriteInt32(slot.startViewY);
    }
}

// Returns false at the first bad field and leaves the stream failed. Fields already assigned stay
// changed: theme, width and height are set before the block checks run.
bool CGameMap::LoadGame(CSaveGame* stream)
{
    // Logs the reason, marks the stream with StatusReadError and returns false, so each check can
    // simply return its result.
    auto refuse = [&](const char* what) {
        TheLog.Write(CStr("#DEBUG: CGameMap::LoadGame -> ") + what);
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    };

    const int32_t savedTheme = stream->ReadInt32();
    // The stream error is tested after a group of reads rather than after each one. The theme must
    // lie in 0..3.
    if (stream->error || savedTheme < 0 || savedTheme > 3)
        return refuse("bad theme");
    const int32_t savedWidth = stream->ReadInt32();
    const int32_t savedHeight = stream->ReadInt32();
    // These bounds keep the fixed-size map arrays large enough for the loops that follow.
    if (stream->error || savedWidth < 1 || savedWidth > MapMaxSize || savedHeight < 1 || savedHeight > MapMaxSize)
        return refuse("bad map size");
    // Player sections loaded before the map were written for the same size.
    for (const CPlayer& player : Players)
        if (player.loadedWidth != 0 && (player.loadedWidth != savedWidth || player.loadedHeight != savedHeight))
            return refuse("map size differs from the player sections");

    // The theme is reloaded only when it differs from the current one or no terrain textures are
    // loaded.
    if (savedTheme != theme || !terrainTextures)
    {
        FreeTerrainTextures();
        LoadTheme(ThemeFileName(savedTheme));
    }
    theme = savedTheme;
    width = savedWidth;
    height = savedHeight;
    // Runs after the new width and height are assigned.
    InitMinimap();

    centreX = stream->ReadFloat();
    centreY = stream->ReadFloat();
    yaw = stream->ReadFloat();
    targetYaw = stream->ReadFloat();
    distance = stream->ReadFloat();
    scrollSpeedX = stream->ReadFloat();
    scrollSpeedY = stream->ReadFloat();
    scrollInputX = stream->ReadInt32();
    scrollInputY = stream->ReadInt32();
    for (float& v : viewOffset)
        v = stream->ReadFloat();
    for (float& v : viewRotation)
        v = stream->ReadFloat();
    waterClock.store(stream->ReadFloat());
    waterOffset[0].store(stream->ReadFloat());
    waterOffset[1].store(stream->ReadFloat());

    for (int x = 0; x <= width; x++)
    {
        const int row = x * MapCornerSize;
        for (int y = 0; y <= height; y++)
            CornerHeight[row + y] = stream->ReadInt32();
        for (int y = 0; y <= height; y++)
            CornerShade[row + y] = stream->ReadUInt32();
        stream->Read(&CornerTexture[row], height + 1);
        if (x < width)
        {
            stream->Read(&WeatherMap[x * MapMaxSize], height);
            stream->Read(&AITiltMap[x * MapMaxSize], height);
        }
    }
    // A short corner section is caught here, once, after all the rows have been read.
    if (stream->error)
        return refuse("short corner rows");

    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
        {
            TMapBlock& block = Block(x, y);
            block.waterLevel = stream->ReadInt16();
            block.shoreDirection = stream->ReadInt16();
            block.blocked = stream->ReadUInt8();
            block.markedBlocked = stream->ReadUInt8();
            block.variation = stream->ReadUInt32();
            // A block names only what stands on the map: a unit a player holds and has placed, a
            // building of a player or of the map (never a corpse's unit or a ruin's building).
            const int32_t unitId = stream->ReadInt32(), buildingId = stream->ReadInt32();
            // Both objects are claimed for the map holder. A null claim, or a unit that has not
            // been placed, rejects the record.
            block.unit = unitId == -1 ? nullptr : TheReferenceBase.ClaimUnit(unitId, HOLDER_MAP);
            block.building = buildingId == -1 ? nullptr : TheReferenceBase.ClaimBuilding(buildingId, HOLDER_MAP);
            // Both pointers are cleared and the tree state is synced before refusing, so the
            // failed block keeps no object.
            if ((unitId != -1 && (!block.unit || !block.unit->placed)) || (buildingId != -1 && !block.building))
            {
                block.unit = nullptr;
                block.building = nullptr;
                SyncTree(block);
                return refuse("a block names an object that is not on the map");
            }
            block.decorationObject = stream->ReadInt16();
            block.regionId = static_cast<uint16_t>(stream->ReadInt16());
            SyncTree(block);
        }

    weatherKind = stream->ReadUInt32();

    for (TPlayerDefaults& slot : playerDefaults)
    {
        const int32_t length = stream->ReadInt32();
        // The length is checked against the bytes still left in the stream, so the buffer never
        // outgrows the data. With 5 bytes left, for example, a length of 6 is refused.
        if (stream->error || length < 1 || length > stream->size - stream->position)
            return refuse("bad name length");
        std::string name(static_cast<size_t>(length), '\0');
        stream->Read(name.data(), length);
        // Copying from c_str() stops at the first null, so the name holds only the text before the
        // terminator.
        slot.name = name.c_str();
        slot.playerType = stream->ReadUInt32();
        slot.colourScheme = stream->ReadUInt32();
        slot.teamId = stream->ReadUInt32();
        slot.initialWood = stream->ReadUInt32();
        slot.initialStone = stream->ReadUInt32();
        slot.initialGold = stream->ReadUInt32();
        for (uint32_t& state : slot.technologyStates)
            state = stream->ReadUInt32();
        stream->Read(slot.unitEnabled, sizeof(slot.unitEnabled));
        stream->Read(slot.buildingEnabled, sizeof(slot.buildingEnabled));
        slot.startViewX = stream->ReadInt32();
        slot.startViewY = stream->ReadInt32();
    }
    if (stream->error)
        return refuse("short block or player records");

    // Passing false rebuilds shading and the derived block fields without relabelling regions, so
    // the region ids read from the save are kept.
    UpdateWholeMap(false);
    return true;
}
