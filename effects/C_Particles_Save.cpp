// The particle pool in a saved game: lists and 90-byte record blocks, pointers as reference ids.
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "units/C_Unit.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

namespace
{
// Writes and reads the particle pool in a save. SaveGame stores the capacity, the active index
// list, the free index stack and one record per active particle in active-list order, writing unit
// and building pointers as reference ids. LoadGame reads everything into temporary vectors first.
// It checks the counts, that no index repeats, each record's position and the water and weather
// templates. Only when every check passes does it copy into the live pool. RegisterReferences
// covers the corpse and ruin pointers that loading claims.
void WriteRecord(CSaveGame* stream, const TParticle& p)
{
    stream->WriteUInt32(p.position);
    stream->WriteFloat(p.x);
    stream->WriteFloat(p.y);
    stream->WriteFloat(p.z);
    stream->WriteUInt32(p.type);
    stream->WriteUInt8(p.hidden);
    stream->WriteFloat(p.rotation);
    stream->WriteFloat(p.spin);
    stream->WriteFloat(p.size);
    stream->WriteFloat(p.frame);
    stream->WriteUInt8(p.tint);
    stream->WriteInt32(TheReferenceBase.GetUnitReference(p.ownerUnit));
    stream->WriteFloat(p.heading);
    for (float v : p.vecA) stream->WriteFloat(v);
    stream->WriteInt32(TheReferenceBase.GetUnitReference(p.targetUnit));
    stream->WriteInt32(TheReferenceBase.GetBuildingReference(p.targetBuilding));
    for (float v : p.vecB) stream->WriteFloat(v);
    stream->WriteFloat(p.scale);
    stream->WriteFloat(p.rate);
    stream->WriteUInt32(p.parameter);
}

// Fields are read in exactly WriteRecord's order. The raw ids are kept so that -1, meaning no
// object, can be told apart from an id that failed to resolve.
void ReadRecord(CSaveGame* stream, TParticle& p)
{
    p.position = stream->ReadUInt32();
    p.x = stream->ReadFloat();
    p.y = stream->ReadFloat();
    p.z = stream->ReadFloat();
    p.type = stream->ReadUInt32();
    p.hidden = stream->ReadUInt8();
    p.rotation = stream->ReadFloat();
    p.spin = stream->ReadFloat();
    p.size = stream->ReadFloat();
    p.frame = stream->ReadFloat();
    p.tint = stream->ReadUInt8();
    // A corpse holds its unit and a ruin its building: claimed once, like a player's lists.
    const int32_t ownerId = stream->ReadInt32();
    p.ownerUnit = p.type == PT_CORPSE ? TheReferenceBase.ClaimUnit(ownerId, HOLDER_REMAINS)
                                      : TheReferenceBase.GetUnit(ownerId);
    p.heading = stream->ReadFloat();
    for (float& v : p.vecA) v = stream->ReadFloat();
    const int32_t unitId = stream->ReadInt32(), buildingId = stream->ReadInt32();
    p.targetUnit = TheReferenceBase.GetUnit(unitId);
    p.targetBuilding = p.type == PT_RUIN ? TheReferenceBase.ClaimBuilding(buildingId, HOLDER_REMAINS)
                                         : TheReferenceBase.GetBuilding(buildingId);
    // An id that names nothing (or an object held elsewhere) is damage.
    if ((ownerId != -1 && !p.ownerUnit) || (unitId != -1 && !p.targetUnit) || (buildingId != -1 && !p.targetBuilding))
        stream->Fail(CSaveGame::StatusReadError);
    for (float& v : p.vecB) v = stream->ReadFloat();
    p.scale = stream->ReadFloat();
    p.rate = stream->ReadFloat();
    p.parameter = stream->ReadUInt32();
}

// The loader compares this count against the sizes the lists need before allocating, so a damaged
// count cannot demand a huge vector.
int BytesLeft(const CSaveGame* stream)
{
    return stream->size - stream->position;
}
} // namespace

// Registers only the two pointers that ReadRecord claims with HOLDER_REMAINS: a corpse's owner
// unit and a ruin's target building.
void CParticles::RegisterReferences()
{
    for (int n = 0; n < activeCount; n++)
    {
        const TParticle& p = records[activeList[n]];
        if (p.type == PT_CORPSE && p.ownerUnit) TheReferenceBase.AddUnitReference(p.ownerUnit);
        if (p.type == PT_RUIN && p.targetBuilding) TheReferenceBase.AddBuildingReference(p.targetBuilding);
    }
}

// The record loop walks activeList, so the i-th record block belongs to the i-th active index;
// LoadGame relies on this when it pairs blocks with indices.
void CParticles::SaveGame(CSaveGame* stream)
{
    stream->WriteInt32(capacity);
    stream->WriteInt32(activeCount);
    for (int n = 0; n < activeCount; n++) stream->WriteUInt32(activeList[n]);
    stream->WriteInt32(freeCount);
    for (int n = 0; n < freeCount; n++) stream->WriteUInt32(freeStack[n]);
    for (int n = 0; n < activeCount; n++) WriteRecord(stream, records[activeList[n]]);
}

bool CParticles::LoadGame(CSaveGame* stream)
{
    // Reset runs first, so any refusal below leaves a freshly reset pool; records is not touched
    // until every check has passed.
    Reset();
    if (!records) return false;
    auto refuse = [stream]() {
        TheLog.Write((CStr("damaged file ") + stream->path.c_str()).c_str());
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    };
    const int32_t storedCapacity = stream->ReadInt32();
    if (stream->error || storedCapacity != capacity) return refuse();
    const int32_t n = stream->ReadInt32();
    // For example, n = 1000 with 2000 bytes left is refused, because its list alone needs 4000
    // bytes.
    if (stream->error || n < 0 || n > capacity || BytesLeft(stream) < 4 * n) return refuse();
    std::vector<uint32_t> active(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) active[i] = stream->ReadUInt32();
    const int32_t f = stream->ReadInt32();
    // The two lists must cover the pool exactly: with capacity 100 and 30 active, f must be 70.
    if (stream->error || f < 0 || n + f != capacity || BytesLeft(stream) < 4 * f) return refuse();
    std::vector<uint32_t> stack(static_cast<size_t>(f));
    for (int32_t i = 0; i < f; i++) stack[i] = stream->ReadUInt32();
    if (stream->error) return refuse();

    // Every index once across both lists.
    std::vector<uint8_t> seen(static_cast<size_t>(capacity), 0);
    for (uint32_t index : active)
    {
        // An index that appears twice, within one list or across both, is refused. Together with n
        // + f == capacity, this makes the two lists a permutation of 0..capacity-1.
        if (index >= static_cast<uint32_t>(capacity) || seen[index]) return refuse();
        seen[index] = 1;
    }
    for (uint32_t index : stack)
    {
        if (index >= static_cast<uint32_t>(capacity) || seen[index]) return refuse();
        seen[index] = 2;
    }
    if (BytesLeft(stream) < ParticleRecordBytes * n) return refuse();
    std::vector<TParticle> blocks(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++)
    {
        std::memset(&blocks[i], 0, sizeof(TParticle));
        ReadRecord(stream, blocks[i]);
        // A record's position must equal its slot in the active list; for example, the third block
        // must hold 2.
        if (stream->error || blocks[i].position != static_cast<uint32_t>(i)) return refuse();
    }
    // The templates stand where Reset put them, live and of their types.
    std::vector<int32_t> place(static_cast<size_t>(capacity), -1);
    for (int32_t i = 0; i < n; i++) place[active[i]] = i;
    // place maps a pool index to its block, with -1 for free slots, so a template index that is
    // free or holds another type is refused.
    auto isTemplate = [&](int32_t index, uint32_t type) {
        if (index < 0 || index >= capacity || place[index] < 0) return false;
        return blocks[place[index]].type == type;
    };
    for (auto& level : waterFlashes)
        for (auto& group : level)
            for (int k = 0; k < group.count; k++)
                if (!isTemplate(group.index[k], PT_WATER_FLASH)) return refuse();
    for (int32_t index : rainTemplates)
        if (!isTemplate(index, PT_RAIN_DROP)) return refuse();
    for (int32_t index : snowTemplates)
        if (!isTemplate(index, PT_SNOW_FLAKE)) return refuse();

    // Accepted: the templates Reset made are replaced by the saved ones.
    for (int32_t i = 0; i < n; i++)
    {
        activeList[i] = active[i];
        records[active[i]] = blocks[i];
    }
    activeCount = n;
    for (int32_t i = 0; i < f; i++)
    {
        freeStack[i] = stack[i];
        // Free records get position equal to capacity, a value no active slot can hold, and drop
        // their pointers so no freed slot keeps a unit or building.
        records[stack[i]].position = static_cast<uint32_t>(capacity);
        records[stack[i]].ownerUnit = records[stack[i]].targetUnit = nullptr;
        records[stack[i]].targetBuilding = nullptr;
    }
    freeCount = f;
    return true;
}
