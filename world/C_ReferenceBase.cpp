/*
 * Gives each unit and building in a game an integer id so objects can be saved and reloaded by id.
 * Add enters a pointer, GetReference turns a pointer into its id, and Get, GetUnit and GetBuilding
 * turn an id back into a pointer after checking its kind. Saving writes every object's kind and
 * creation fields first and only then each object's own data. Loading likewise creates all objects
 * before reading any data, so a loaded object can name any other through its id. During a load,
 * Claim and ClaimHousedUnit record who holds each object, and CheckLoadedHolders then requires
 * every object to be held and the links between objects to agree.
 */
#include "world/C_ReferenceBase.h"

#include "units/C_Unit_Ship.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "units/C_Unit_King.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"

#include <unordered_set>

CReferenceBase TheReferenceBase;

namespace
{
// Each message pair holds the unit text first and the building text second, and is indexed
// directly by kind.
const char* const AddNull[2] = {"#DEBUG: Add NULL unit reference", "#DEBUG: Add NULL building reference"};
const char* const AddTwice[2] = {"#DEBUG: Add unit reference twice", "#DEBUG: Add building reference twice"};
const char* const BadIndex[2] = {"#DEBUG: Invalid unit reference index", "#DEBUG: Invalid building reference index"};
const char* const Unreferenced[2] = {"#DEBUG: Unreferenced unit pointer request",
                                     "#DEBUG: Unreferenced building pointer request"};
const char* const Mismatch[2] = {"#DEBUG: Reference and unit pointer don't match",
                                 "#DEBUG: Reference and building pointer don't match"};
const char* const ClaimedTwice[2] = {"#DEBUG: Unit reference listed twice", "#DEBUG: Building reference listed twice"};
const char* const OffTheMap[2] = {"#DEBUG: Map block names a unit no player holds",
                                  "#DEBUG: Map block names a building that is not on the map"};
const char* const Unheld[2] = {"#DEBUG: Unit reference nobody holds", "#DEBUG: Building reference nobody holds"};
const char* const OtherKind[2] = {"#DEBUG: Invalid unit reference", "#DEBUG: Invalid building reference"};

// Buildings of this cast carry one more field in their saved record, the subtype; SaveGame and
// LoadGame must apply the same test.
constexpr uint32_t DecorationCast = 18;
} // namespace

int32_t CReferenceBase::Add(void* object, uint32_t kind)
{
    if (!object)
    {
        TheLog.Write(AddNull[kind]);
        return -1;
    }
    // Find looks the pointer up over positions 0..count-1, and table.index maps the position found
    // to its id.
    int32_t pos = table.Find(object, 0, table.count - 1);
    if (pos >= 0)
    {
        // A duplicate is not entered again; the caller gets the id the object already has.
        TheLog.Write(AddTwice[kind]);
        return table.index[pos];
    }
    TReferenceEntry entry;
    entry.kind = kind;
    entry.object = object;
    int32_t id = table.Insert(object, entry);
    if (id < 0)
        refused = true; // a full table: the save fails at its end
    return id;
}

int32_t CReferenceBase::AddUnitReference(CUnit* unit) { return Add(unit, KIND_UNIT); }

int32_t CReferenceBase::AddBuildingReference(CBuilding* building) { return Add(building, KIND_BUILDING); }

void* CReferenceBase::Get(int32_t id, uint32_t kind)
{
    // An id of -1 means no object and returns null silently. Any other id that is out of range or
    // of the other kind is logged.
    if (id == -1)
        return nullptr;
    if (id >= 0 && id < table.count && table.entries[id].kind == kind)
        return table.entries[id].object;
    TheLog.Write(BadIndex[kind]);
    return nullptr;
}

CUnit* CReferenceBase::GetUnit(int32_t id) { return static_cast<CUnit*>(Get(id, KIND_UNIT)); }

CBuilding* CReferenceBase::GetBuilding(int32_t id) { return static_cast<CBuilding*>(Get(id, KIND_BUILDING)); }

void* CReferenceBase::Claim(int32_t id, uint32_t kind, uint8_t holder)
{
    void* object = Get(id, kind);
    if (!object)
        return nullptr;
    uint8_t& held = table.entries[id].claimed;
    // The map only names objects others hold. A unit must already be held by a player. A building
    // nobody holds is taken by the map, and after that the map may name it again any number of
    // times. The map never takes a unit's claim.
    if (holder == HOLDER_MAP)
    {
        if (kind == KIND_BUILDING && held == HOLDER_NONE)
            held = HOLDER_MAP;
        if (held == HOLDER_PLAYER || (kind == KIND_BUILDING && held == HOLDER_MAP))
            return object;
        TheLog.Write(OffTheMap[kind]);
        return nullptr;
    }
    // Any other holder claims an id once; a second claim of the same id is logged and returns
    // null.
    if (held != HOLDER_NONE)
    {
        TheLog.Write(ClaimedTwice[kind]);
        return nullptr;
    }
    held = holder;
    return object;
}

CUnit* CReferenceBase::ClaimUnit(int32_t id, uint8_t holder) { return static_cast<CUnit*>(Claim(id, KIND_UNIT, holder)); }

CBuilding* CReferenceBase::ClaimBuilding(int32_t id, uint8_t holder)
{
    return static_cast<CBuilding*>(Claim(id, KIND_BUILDING, holder));
}

CUnit* CReferenceBase::ClaimHousedUnit(int32_t id)
{
    CUnit* unit = GetUnit(id);
    if (!unit)
        return nullptr;
    // Housing is tracked apart from the holder claim, so a player-held unit can also be housed,
    // but by one building only.
    uint8_t& housed = table.entries[id].housed;
    if (housed)
    {
        TheLog.Write("#DEBUG: Unit reference housed twice");
        return nullptr;
    }
    housed = 1;
    return unit;
}

uint8_t CReferenceBase::HolderOf(const void* object, uint32_t kind)
{
    // A pointer that is not in the table, or that belongs to the other kind, counts as unheld.
    const int32_t pos = table.Find(const_cast<void*>(object), 0, table.count - 1);
    if (pos < 0)
        return HOLDER_NONE;
    const TReferenceEntry& entry = table.entries[table.index[pos]];
    if (entry.kind != kind)
        return HOLDER_NONE;
    return entry.claimed;
}

bool CReferenceBase::CheckHoused(CBuilding* building, uint8_t holder)
{
    CBuildingKeep* keep = building->GetBuildingCast() == BC_KEEP ? static_cast<CBuildingKeep*>(building) : nullptr;
    for (const CUnit* unit : {building->finishedUnit, keep ? keep->king : nullptr})
    {
        if (!unit)
            continue;
        // Only a standing building of a player houses, a unit of its own player that is off the map.
        if (holder != HOLDER_PLAYER || HolderOf(unit, KIND_UNIT) != HOLDER_PLAYER || unit->placed ||
            unit->owner != building->owner)
            return false;
    }
    // A keep that names a king passes only if that king is a CUnitKing whose keep is this same
    // building.
    const CUnitKing* king = keep ? dynamic_cast<const CUnitKing*>(keep->king) : nullptr;
    return !keep || !keep->king || (king && king->keep == building);
}

bool CReferenceBase::CheckLoadedHolders()
{
    // A unit reference is live when a player or a building holds the unit. A building reference is
    // live when a player or the map holds it. A null reference always passes.
    auto liveUnit = [this](const CUnit* u) {
        if (!u)
            return true;
        const uint8_t h = HolderOf(u, KIND_UNIT);
        return h == HOLDER_PLAYER || h == HOLDER_BUILDING;
    };
    auto liveBuilding = [this](const CBuilding* b) {
        if (!b)
            return true;
        const uint8_t h = HolderOf(b, KIND_BUILDING);
        return h == HOLDER_PLAYER || h == HOLDER_MAP;
    };
    // A unit is housed by one building at most (a king also links his keep from his own record).
    std::unordered_set<const CUnit*> housed;
    // First pass: a finished-unit or king slot that names a unit already named by any building
    // slot fails the check. This includes the other slot of the same keep.
    for (int32_t id = 0; id < table.count; id++)
    {
        const TReferenceEntry& entry = table.entries[id];
        if (entry.kind == KIND_BUILDING)
        {
            CBuilding* b = static_cast<CBuilding*>(entry.object);
            CUnit* king = b->GetBuildingCast() == BC_KEEP ? static_cast<CBuildingKeep*>(b)->king : nullptr;
            for (const CUnit* u : {b->finishedUnit, king})
                if (u && !housed.insert(u).second)
                {
                    TheLog.Write("#DEBUG: Unit reference housed twice");
                    return false;
                }
        }
    }
    // Second pass, in id order, stops at the first problem with a log line. It fails on an unheld
    // entry, a building housing what it cannot, or a king whose keep does not name him back. It
    // also fails when a player-held unit's target, followed, command, attacker or building
    // reference points at something not live.
    for (int32_t id = 0; id < table.count; id++)
    {
        const TReferenceEntry& entry = table.entries[id];
        if (entry.claimed == HOLDER_NONE)
        {
            TheLog.Write(Unheld[entry.kind == KIND_UNIT ? 0 : 1]);
            return false;
        }
        if (entry.kind == KIND_BUILDING)
        {
            if (!CheckHoused(static_cast<CBuilding*>(entry.object), entry.claimed))
            {
                TheLog.Write("#DEBUG: A building houses a unit it can't hold");
                return false;
            }
            continue;
        }
        // A king in a keep is that keep's king.
        if (CUnitKing* king = dynamic_cast<CUnitKing*>(static_cast<CUnit*>(entry.object));
            king && king->keep && (king->keep->GetBuildingCast() != BC_KEEP ||
                                   static_cast<CBuildingKeep*>(king->keep)->king != king))
        {
            TheLog.Write("#DEBUG: A king names a keep that does not hold him");
            return false;
        }
        // Only units a player holds have their references checked.
        if (entry.claimed != HOLDER_PLAYER)
            continue;
        const CUnit* u = static_cast<const CUnit*>(entry.object);
        if (!liveUnit(u->targetUnit) || !liveUnit(u->followedUnit) || !liveUnit(u->commandUnit) ||
            !liveUnit(u->attacker) || !liveBuilding(u->targetBuilding) || !liveBuilding(u->commandBuilding) ||
            !liveBuilding(u->commandResource))
        {
            TheLog.Write("#DEBUG: A unit names an object that is not alive");
            return false;
        }
    }
    return true;
}

int32_t CReferenceBase::GetReference(void* object, uint32_t kind)
{
    if (!object)
        return -1;
    int32_t pos = table.Find(object, 0, table.count - 1);
    if (pos < 0)
    {
        TheLog.Write(Unreferenced[kind]);
        return -1;
    }
    int32_t id = table.index[pos];
    const TReferenceEntry& entry = table.entries[id];
    if (entry.object != object)
    {
        TheLog.Write(Mismatch[kind]);
        return -1;
    }
    // A kind mismatch is only logged; the id is still returned.
    if (entry.kind != kind)
        TheLog.Write(OtherKind[kind]);
    return id;
}

int32_t CReferenceBase::GetUnitReference(CUnit* unit) { return GetReference(unit, KIND_UNIT); }

int32_t CReferenceBase::GetBuildingReference(CBuilding* building) { return GetReference(building, KIND_BUILDING); }

void CReferenceBase::SaveGame(CSaveGame* stream)
{
    // A refused Add means some object has no id, so nothing is written and the stream is failed.
    if (refused)
    {
        stream->Fail(CSaveGame::StatusWriteError);
        return;
    }
    // Record layout: the count, then per entry its kind, owner and cast. Buildings add resource
    // kind, tree cast and, for DecorationCast, the subtype.
    stream->WriteUInt32(static_cast<uint32_t>(table.count));
    for (int32_t id = 0; id < table.count; id++)
    {
        const TReferenceEntry& entry = table.entries[id];
        stream->WriteUInt32(entry.kind);
        if (entry.kind == KIND_UNIT)
        {
            CUnit* unit = static_cast<CUnit*>(entry.object);
            stream->WriteInt32(unit->owner);
            stream->WriteInt32(unit->GetUnitCast());
        }
        else
        {
            CBuilding* building = static_cast<CBuilding*>(entry.object);
            stream->WriteInt32(building->owner);
            stream->WriteInt32(building->GetBuildingCast());
            stream->WriteInt32(building->GetResourceKind());
            stream->WriteInt32(building->GetTreeCast());
            if (building->GetBuildingCast() == static_cast<int>(DecorationCast))
                stream->WriteInt32(building->GetSubtype());
        }
    }
    // Object data follows in the same id order, which is the order LoadGame reads it back.
    for (int32_t id = 0; id < table.count; id++)
    {
        const TReferenceEntry& entry = table.entries[id];
        if (entry.kind == KIND_UNIT)
            static_cast<CUnit*>(entry.object)->SaveGame(stream);
        else
            static_cast<CBuilding*>(entry.object)->SaveGame(stream);
    }
}

void CReferenceBase::DeleteObjects()
{
    // A tower deletes the archers it holds.
    std::unordered_set<const void*> held;
    // Up to 64 tower units are taken per building; the loop below also stops at 64 whatever count
    // comes back.
    CUnit* inside[64];
    for (int32_t id = 0; id < table.count; id++)
        if (table.entries[id].kind == KIND_BUILDING)
        {
            const int n = static_cast<CBuilding*>(table.entries[id].object)->GetTowerUnits(inside, 64);
            for (int i = 0; i < n && i < 64; i++)
                held.insert(inside[i]);
        }
    for (int32_t id = 0; id < table.count; id++)
    {
        TReferenceEntry& entry = table.entries[id];
        if (entry.kind == KIND_UNIT)
        {
            // A unit inside a tower is left to the tower's delete; every other unit is reported to
            // scripts and then deleted.
            if (!held.count(entry.object))
            {
                CScript::OnUnitDeleted(static_cast<CUnit*>(entry.object));
                delete static_cast<CUnit*>(entry.object);
            }
        }
        else
            delete static_cast<CBuilding*>(entry.object);
        // The pointer is cleared for held units too, so no entry dangles before Clear empties the
        // table.
        entry.object = nullptr;
    }
    Clear();
}

void CReferenceBase::LoadObject(const TReferenceEntry& entry, CSaveGame* stream)
{
    // A kind other than unit or building is only logged, and nothing is read for it.
    if (entry.kind == KIND_UNIT)
        static_cast<CUnit*>(entry.object)->LoadGame(stream);
    else if (entry.kind == KIND_BUILDING)
        static_cast<CBuilding*>(entry.object)->LoadGame(stream);
    else
        TheLog.Write("#DEBUG: CReferenceBase::LoadGame() invalid reference cast - 2");
}

bool CReferenceBase::LoadGame(CSaveGame* stream)
{
    Clear();
    uint32_t count = stream->ReadUInt32();
    // A count above Capacity could never all be entered, so it is rejected before anything is
    // created.
    if (stream->error || count > static_cast<uint32_t>(Capacity))
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t kind = stream->ReadUInt32();
        void* object = nullptr;
        if (kind == KIND_UNIT)
        {
            int32_t owner = stream->ReadInt32();
            int32_t cast = stream->ReadInt32();
            // A unit's owner must be in 0..PlayerCount-1. A building also accepts -1, which is
            // loaded as the local player's building.
            if (!stream->error && owner >= 0 && owner < PlayerCount)
                object = Players[owner].CreateUnit(cast);
        }
        else if (kind == KIND_BUILDING)
        {
            int32_t owner = stream->ReadInt32();
            int32_t cast = stream->ReadInt32();
            int32_t resourceKind = stream->ReadInt32();
            int32_t treeCast = stream->ReadInt32();
            // The subtype is read only for DecorationCast, as SaveGame writes it, which keeps the
            // reader aligned with the next record.
            int32_t subtype = cast == static_cast<int32_t>(DecorationCast) ? stream->ReadInt32() : 0;
            if (owner == -1)
                owner = LocalPlayerIndex;
            if (!stream->error && owner >= 0 && owner < PlayerCount)
                object = Players[owner].CreateBuilding(cast, resourceKind, treeCast, subtype);
        }
        else
            TheLog.Write("#DEBUG: CReferenceBase::LoadGame() invalid reference cast - 1");

        // A failed creation, an unknown kind or a refused Add ends the load. The object just made
        // is not in the table yet, so it is deleted here, and DeleteObjects frees all earlier
        // ones.
        if (!object || Add(object, kind) < 0)
        {
            if (object)
            {
                if (kind == KIND_UNIT)
                    delete static_cast<CUnit*>(object);
                else
                    delete static_cast<CBuilding*>(object);
            }
            DeleteObjects();
            stream->Fail(CSaveGame::StatusReadError);
            return false;
        }
    }
    // The first object that fails the stream ends the load.
    for (int32_t id = 0; id < table.count && !stream->error; id++)
        LoadObject(table.entries[id], stream);
    // Cargo claims need every unit read: a unit in two ships, or aboard and on the map, is damage.
    if (!stream->error && !CheckLoadedCargo(*this)) stream->Fail(CSaveGame::StatusReadError);
    if (!stream->error)
        return true;
    // On any error every created object is deleted, so a failed load leaves no objects behind.
    DeleteObjects();
    return false;
}
