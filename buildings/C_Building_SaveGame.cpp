// A building's record in a saved game.
#include "buildings/C_Building.h"

#include "buildings/C_BuildingCommon.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

namespace
{
// LoadGame refuses any saved production-queue row at or above this value before it uses the row as
// an index into TechTreeItems.
constexpr uint32_t MaxSavedRows = 100;
// Fire-point particle indices are accepted on load only from -1 up to 65535.
constexpr int32_t MaxParticleIndex = 65536;
// Any loaded model number at or above this value makes the record refused.
constexpr uint32_t MaxModel = 346;
} // namespace

// Fields are written in a fixed order and with fixed types that LoadGame reads back one for one,
// so any change here must be made there too. Subclass data from SaveClassData always comes last.
void CBuilding::SaveGame(CSaveGame* stream)
{
    stream->WriteInt32(x);
    stream->WriteInt32(y);
    stream->WriteFloat(health);
    stream->WriteFloat(buildProgress);
    stream->WriteInt32(owner);
    stream->WriteUInt32(savedWord);
    stream->WriteUInt8(groundSaved);
    stream->WriteUInt32(scriptId);
    stream->WriteUInt8(attackEventArmed);
    stream->WriteUInt32(model);
    stream->WriteFloat(animFrame);
    stream->WriteInt32(queueCount);
    // Exactly queueCount entries are written, and LoadGame reads the count first to know how many
    // follow. An empty slot is written as 0.
    for (int i = 0; i < queueCount; i++)
        stream->WriteUInt32(queue[i] ? queue[i]->index : 0);
    stream->WriteFloat(prodProgress);
    // The finished unit is stored as a reference-base id so that LoadGame can claim the same unit
    // back by that id.
    stream->WriteInt32(TheReferenceBase.GetUnitReference(finishedUnit));
    stream->WriteUInt32(prodState);
    stream->WriteInt32(rallyX);
    stream->WriteInt32(rallyY);
    stream->WriteUInt32(panelCommand);
    // The pair -1, -1 means no research; LoadGame treats any other pair as a technology to look
    // up.
    stream->WriteInt32(research ? research->owner : -1);
    stream->WriteInt32(research ? research->id : -1);
    // The capacity is stored so that LoadGame can refuse a record whose capacity differs from the
    // loading building's own.
    stream->WriteUInt32(static_cast<uint32_t>(firePointCapacity));
    stream->WriteUInt32(static_cast<uint32_t>(firePointCount));
    stream->WriteUInt32(static_cast<uint32_t>(fireLevel));
    // Every slot up to the capacity is written, not just the firePointCount slots in use, so the
    // record length depends only on the capacity.
    for (int i = 0; i < firePointCapacity; i++)
    {
        const TFirePoint& p = firePoints[i];
        stream->WriteFloat(p.threshold);
        stream->WriteFloat(p.x);
        stream->WriteFloat(p.y);
        stream->WriteFloat(p.z);
        stream->WriteFloat(p.size);
        stream->WriteInt32(p.particle);
    }
    const int w = GetWidth(), h = GetHeight();
    const TSavedCorners none;
    // Without stored corners, a default-constructed TSavedCorners is written instead, so the
    // record keeps the same length either way.
    const TSavedCorners& saved = savedCorners ? *savedCorners : none;
    // The corner grid has one more point than the footprint on each axis, clipped to
    // MaxFootprintCorners. Each column holds its textures and then its heights. For example, a 3x2
    // building gives 4 columns of 3 textures and 3 heights, 24 values in all. LoadGame uses the
    // loading object's own size, so the two sizes must agree for the stream to stay aligned.
    for (int i = 0; i <= w && i < MaxFootprintCorners; i++)
    {
        for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
            stream->WriteUInt32(saved.texture[i][j]);
        for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
            stream->WriteInt32(saved.height[i][j]);
    }
    for (float value : position)
        stream->WriteFloat(value);
    SaveClassData(stream);
}

// Reads everything before checking, then refuses damaged values; nothing is kept from a refused record.
void CBuilding::LoadGame(CSaveGame* stream)
{
    // Marks the stream as failed with a read error; it returns void, so `return refuse()` both
    // fails the stream and leaves the method.
    auto refuse = [stream]() { stream->Fail(CSaveGame::StatusReadError); };
    // Every field goes into a local first; no member is assigned until all checks have passed.
    const int32_t nx = stream->ReadInt32(), ny = stream->ReadInt32();
    const float nHealth = stream->ReadFloat(), nProgress = stream->ReadFloat();
    const int32_t nOwner = stream->ReadInt32();
    const uint32_t nWord = stream->ReadUInt32();
    const uint8_t nGround = stream->ReadUInt8();
    const uint32_t nScript = stream->ReadUInt32();
    const uint8_t nArmed = stream->ReadUInt8();
    const uint32_t nModel = stream->ReadUInt32();
    const float nFrame = stream->ReadFloat();
    const int32_t nQueue = stream->ReadInt32();
    if (stream->error || nQueue < 0 || nQueue > MaxProductionQueue || nOwner < -1 || nOwner >= PlayerCount ||
        nModel >= MaxModel)
        return refuse();
    // Zero-filled so that slots past nQueue hold a defined value.
    uint32_t rows[MaxProductionQueue] = {};
    for (int i = 0; i < nQueue; i++)
        rows[i] = stream->ReadUInt32();
    const float nProd = stream->ReadFloat();
    const int32_t unitId = stream->ReadInt32();
    const uint32_t nState = stream->ReadUInt32();
    const int32_t nRallyX = stream->ReadInt32(), nRallyY = stream->ReadInt32();
    const uint32_t nPanel = stream->ReadUInt32();
    const int32_t techPlayer = stream->ReadInt32(), techId = stream->ReadInt32();
    const uint32_t nCapacity = stream->ReadUInt32(), nCount = stream->ReadUInt32(), nLevel = stream->ReadUInt32();
    if (stream->error || nState > PS_POPULATION_LIMIT) return refuse();
    // The check for a missing TechTreeItems sits inside the loop, so an empty queue still loads
    // when the table is absent.
    for (int i = 0; i < nQueue; i++)
        if (rows[i] >= MaxSavedRows || !TechTreeItems) return refuse();
    CUnit* unit = nullptr;
    if (unitId != -1)
    {
        unit = TheReferenceBase.ClaimHousedUnit(unitId);
        // A claimed unit must belong to the same owner as the record being loaded.
        if (!unit || unit->owner != nOwner) return refuse();
    }
    CTechnology* technology = nullptr;
    // If either id is not -1, research is present, and both ids must then be valid.
    if (techPlayer != -1 || techId != -1)
    {
        if (techPlayer < 0 || techPlayer >= PlayerCount || !IsValidTechnologyId(techId)) return refuse();
        technology = &Players[techPlayer].technologies[techId];
    }
    if (nCapacity != static_cast<uint32_t>(firePointCapacity) || nCount > nCapacity) return refuse();
    for (int i = 0; i < firePointCapacity; i++)
    {
        TFirePoint p;
        p.threshold = stream->ReadFloat();
        p.x = stream->ReadFloat();
        p.y = stream->ReadFloat();
        p.z = stream->ReadFloat();
        p.size = stream->ReadFloat();
        p.particle = stream->ReadInt32();
        if (stream->error || p.particle < -1 || p.particle >= MaxParticleIndex) return refuse();
        firePoints[i] = p;
    }
    // The corners are read with the same shape as in SaveGame, using the loading object's width
    // and height.
    const int w = GetWidth(), h = GetHeight();
    TSavedCorners& saved = SavedCorners();
    for (int i = 0; i <= w && i < MaxFootprintCorners; i++)
    {
        for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
            saved.texture[i][j] = stream->ReadUInt32();
        for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
            saved.height[i][j] = stream->ReadInt32();
    }
    float nPosition[3];
    for (float& value : nPosition)
        value = stream->ReadFloat();
    // This single check covers the corner and position reads, which are not checked one by one.
    if (stream->error) return refuse();

    // Every check has passed, so the members are now assigned from the locals.
    x = nx;
    y = ny;
    health = nHealth;
    buildProgress = nProgress;
    owner = nOwner;
    savedWord = nWord;
    groundSaved = nGround;
    scriptId = nScript;
    attackEventArmed = nArmed;
    model = nModel;
    animFrame = nFrame;
    queueCount = nQueue;
    // Entries are null until made: nothing to write for an empty queue never used.
    if (nQueue > 0 || queue.IsMade())
        for (int i = 0; i < MaxProductionQueue; i++)
            queue[i] = i < nQueue ? &TechTreeItems[rows[i]] : nullptr;
    prodProgress = nProd;
    finishedUnit = unit;
    prodState = nState;
    rallyX = nRallyX;
    rallyY = nRallyY;
    panelCommand = nPanel;
    research = technology;
    // Research that is in progress is linked back to this building.
    if (research) research->building = this;
    firePointCount = static_cast<int32_t>(nCount);
    fireLevel = static_cast<int32_t>(nLevel);
    for (int i = 0; i < 3; i++)
        position[i] = nPosition[i];
    // A started entry without its unit made yet is in the owner's in-training counts.
    trainingCounted = queueCount > 0 && prodProgress != 0.0f && !finishedUnit && !research;
    // A subclass may fail the stream itself and still return true; the refusal here handles only a
    // false return.
    if (!LoadClassData(stream)) refuse();
}
