// A unit's record in a saved game; pointers travel as reference ids.
#include "engine/C_Startup.h"
#include "platform/P_System.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cmath>
#include <vector>

namespace
{
// A pair is two int32 values, [0] then [1]. ReadPair restores them in the same order.
void WritePair(CSaveGame* s, const int32_t* v)
{
    s->WriteInt32(v[0]);
    s->WriteInt32(v[1]);
}

void ReadPair(CSaveGame* s, int32_t* v)
{
    v[0] = s->ReadInt32();
    v[1] = s->ReadInt32();
}

// Null is written as -1 and read back as null by UnitOf and BuildingOf. Any other id must be known
// to TheReferenceBase when the record is read.
int32_t UnitId(CUnit* unit) { return unit ? TheReferenceBase.GetUnitReference(unit) : -1; }
int32_t BuildingId(CBuilding* building) { return building ? TheReferenceBase.GetBuildingReference(building) : -1; }
CUnit* UnitOf(int32_t id) { return id == -1 ? nullptr : TheReferenceBase.GetUnit(id); }
CBuilding* BuildingOf(int32_t id) { return id == -1 ? nullptr : TheReferenceBase.GetBuilding(id); }

// Below this a unit would take more sub-steps per block than play ever counts.
constexpr float MinSavedSpeed = 0.001f;
// Upper bounds accepted on load: 65535 for subStepsLeft and 2^24 for blockedRetries.
constexpr int32_t MaxSubSteps = 65535;
constexpr int32_t MaxRetries = 1 << 24;
} // namespace

// The write order is the record format, and LoadGame reads it back field by field in the same
// order, so a field added here must be added there at the same place. Subclass data always comes
// last.
void CUnit::SaveGame(CSaveGame* s)
{
    s->WriteUInt8(placed);
    s->WriteFloat(centre[0]);
    s->WriteFloat(centre[1]);
    s->WriteInt32(blockX);
    s->WriteInt32(blockY);
    s->WriteFloat(energy);
    s->WriteFloat(starving);
    s->WriteInt32(owner);
    s->WriteFloat(classFloatA);
    s->WriteInt32(direction);
    s->WriteInt32(shownDirection);
    s->WriteUInt8(moving);
    s->WriteFloat(speed);
    s->WriteFloat(classFloatB);
    s->WriteInt32(scriptId);
    s->WriteUInt8(attackedEventPending);
    // The name is written with its terminating zero, hence Length() + 1. LoadGame requires n ≥ 1
    // and a zero last byte.
    const int32_t n = static_cast<int32_t>(customName.Length()) + 1;
    s->WriteInt32(n);
    s->Write(customName.c_str(), n);
    WritePair(s, formationOffset);
    WritePair(s, patrolDestination);
    WritePair(s, patrolOrigin);
    s->WriteInt32(pathStepCount);
    // Each path step is written as one byte and read back into a byte array. Nothing follows the
    // count when it is zero.
    if (pathStepCount > 0) s->Write(pathSteps, pathStepCount);
    s->WriteInt32(currentStep);
    WritePair(s, moveDestination);
    s->WriteFloat(subStepDelta[0]);
    s->WriteFloat(subStepDelta[1]);
    s->WriteInt32(subStepsLeft);
    s->WriteInt32(blockedRetries);
    s->WriteInt32(waypointCount);
    for (int i = 0; i < waypointCount; i++)
        WritePair(s, waypoints[i]);
    s->WriteInt32(animation);
    s->WriteFloat(frame);
    s->WriteInt32(model);
    s->WriteUInt8(shattered);
    s->WriteInt32(UnitId(targetUnit));
    s->WriteInt32(BuildingId(targetBuilding));
    s->WriteInt32(UnitId(followedUnit));
    s->WriteInt32(bufferState);
    s->WriteInt32(command);
    s->WriteUInt8(enabled);
    // The timeout is saved as ticks remaining, with 0 meaning none. LoadGame adds the tick count
    // at load time, so 5000 remaining ticks become the load tick + 5000.
    s->WriteUInt32(timeout == 0 ? 0u : timeout - plat::GetTickCount());
    // Written as 32 bits but narrowed to 8 bits on load.
    s->WriteUInt32(clearTimeoutFlag);
    s->WriteInt32(UnitId(commandUnit));
    s->WriteInt32(BuildingId(commandBuilding));
    s->WriteInt32(BuildingId(commandResource));
    WritePair(s, commandBlock);
    s->WriteInt32(targetType);
    s->WriteUInt8(idleFlag);
    s->WriteUInt8(threadedMove);
    s->WriteUInt8(rangedAction);
    s->WriteInt32(resourceKind);
    s->WriteInt32(minRange);
    s->WriteInt32(maxRange);
    WritePair(s, rangePoint);
    s->WriteInt32(stance);
    s->WriteInt32(UnitId(attacker));
    WritePair(s, defenseBlock);
    s->WriteInt32(orderState);
    s->WriteInt32(sightRangeInUse);
    for (float v : drawnPosition)
        s->WriteFloat(v);
    s->WriteInt32(customAIData);
    s->WriteUInt8(battleFlag);
    SaveClassData(s);
}

// Refuses a damaged record: the stream fails with "Error reading file" and the unit stays unplaced.
bool CUnit::LoadGame(CSaveGame* s)
{
    // Once set, bad never clears. Each stage checks before a count sizes a read or an array, so a
    // bad count never reaches memory.
    bool bad = false;
    auto check = [&bad](bool ok) { bad = bad || !ok; };
    auto finite = [&check](float v) { check(std::isfinite(v)); };

    // The owner must already be set before loading, and the record has to match it.
    const int32_t expectedOwner = owner;
    const uint8_t wasPlaced = s->ReadUInt8();
    // Everything goes into locals first. No member changes until all checks pass, so a refused
    // record leaves the unit as it was.
    float c[2] = {s->ReadFloat(), s->ReadFloat()};
    const int32_t bx = s->ReadInt32(), by = s->ReadInt32();
    const float e = s->ReadFloat(), st = s->ReadFloat();
    const int32_t o = s->ReadInt32();
    const float fa = s->ReadFloat();
    const int32_t dir = s->ReadInt32(), shown = s->ReadInt32();
    const uint8_t mv = s->ReadUInt8();
    const float sp = s->ReadFloat(), fb = s->ReadFloat();
    const int32_t sid = s->ReadInt32();
    const uint8_t pending = s->ReadUInt8();
    const int32_t n = s->ReadInt32();
    // Only what play makes: blocks and centres near the map (a unit off the map keeps its last
    // block), a speed no slower than the slowest unit, steps within a block, ranges within the map.
    auto nearBlock = [](int64_t v) { return v >= -MapMaxSize && v <= 2 * MapMaxSize; };
    auto nearMap = [](float v) { return std::isfinite(v) && v >= -MapMaxSize && v <= 2 * MapMaxSize; };
    check(nearMap(c[0]) && nearMap(c[1]) && nearBlock(bx) && nearBlock(by));
    finite(fa);
    finite(fb);
    check(std::isfinite(e) && e >= 0.0f && e <= 100.0f);
    check(std::isfinite(st) && st >= 0.0f && st <= 100.0f);
    check(o >= 0 && o < PlayerCount && o == expectedOwner);
    // Speed must be finite, below 1 and at least 0.001. Exactly 0 is accepted only for
    // UNIT_TOWERARCHER. For example, 0.0005 is refused.
    check(std::isfinite(sp) && sp < 1.0f && (sp >= MinSavedSpeed || (sp == 0.0f && GetUnitCast() == UNIT_TOWERARCHER)));
    // At least the terminator byte, and no more than the bytes left in the stream. A huge n is
    // therefore refused before anything is allocated.
    check(n >= 1 && n <= s->size - s->position);
    if (bad || s->error)
    {
        s->Fail(CSaveGame::StatusReadError);
        return false;
    }
    std::vector<char> name(static_cast<size_t>(n));
    s->Read(name.data(), n);
    // customName is later taken as a C string, so it ends at the first zero byte.
    check(name[static_cast<size_t>(n) - 1] == 0);

    int32_t formation[2], patrolTo[2], patrolFrom[2];
    ReadPair(s, formation);
    ReadPair(s, patrolTo);
    ReadPair(s, patrolFrom);
    const int32_t count = s->ReadInt32();
    // Bounds the count before it sizes the read into the fixed steps array.
    check(count >= 0 && count <= MaxUnitPathSteps);
    if (bad || s->error)
    {
        s->Fail(CSaveGame::StatusReadError);
        return false;
    }
    uint8_t steps[MaxUnitPathSteps];
    if (count > 0) s->Read(steps, count);
    const int32_t current = s->ReadInt32();
    // current may equal count, one past the last step. It is unchecked when the path is empty.
    check(count == 0 || (current >= 0 && current <= count));
    int32_t destination[2];
    ReadPair(s, destination);
    const float delta[2] = {s->ReadFloat(), s->ReadFloat()};
    for (float d : delta)
        check(std::isfinite(d) && std::fabs(d) <= 1.0f);
    const int32_t subLeft = s->ReadInt32(), retries = s->ReadInt32();
    check(subLeft >= 0 && subLeft <= MaxSubSteps && retries >= 0 && retries <= MaxRetries);
    const int32_t w = s->ReadInt32();
    // Bounds the count before the fixed points array is filled.
    check(w >= 0 && w <= MaxUnitWaypoints);
    if (bad || s->error)
    {
        s->Fail(CSaveGame::StatusReadError);
        return false;
    }
    int32_t points[MaxUnitWaypoints][2];
    for (int i = 0; i < w; i++)
        ReadPair(s, points[i]);
    const int32_t anim = s->ReadInt32();
    const float fr = s->ReadFloat();
    finite(fr);
    const int32_t mdl = s->ReadInt32();
    // The model must name a valid model slot.
    check(mdl >= 0 && mdl < ModelSlotCount);
    const uint8_t shat = s->ReadUInt8();
    const int32_t targetUnitId = s->ReadInt32(), targetBuildingId = s->ReadInt32(), followedId = s->ReadInt32();
    const int32_t state = s->ReadInt32(), cmd = s->ReadInt32();
    const uint8_t en = s->ReadUInt8();
    const uint32_t wait = s->ReadUInt32();
    const uint32_t clearFlag = s->ReadUInt32();
    const int32_t cmdUnitId = s->ReadInt32(), cmdBuildingId = s->ReadInt32(), cmdResourceId = s->ReadInt32();
    int32_t block[2];
    ReadPair(s, block);
    const int32_t type = s->ReadInt32();
    const uint8_t idle = s->ReadUInt8(), threaded = s->ReadUInt8(), ranged = s->ReadUInt8();
    const int32_t resKind = s->ReadInt32(), minR = s->ReadInt32(), maxR = s->ReadInt32();
    check(minR >= 0 && minR <= MapMaxSize && maxR >= 0 && maxR <= MapMaxSize);
    int32_t point[2];
    ReadPair(s, point);
    const int32_t st2 = s->ReadInt32();
    const int32_t attackerId = s->ReadInt32();
    int32_t defense[2];
    ReadPair(s, defense);
    const int32_t order = s->ReadInt32(), sight = s->ReadInt32();
    // The sight range must index an existing range disc.
    check(sight >= 0 && sight < RangeDiscCount);
    float drawn[3] = {s->ReadFloat(), s->ReadFloat(), s->ReadFloat()};
    for (float v : drawn)
        finite(v);
    const int32_t aiData = s->ReadInt32();
    const uint8_t battle = s->ReadUInt8();
    // A placed unit's footprint must fit inside the largest map. For example, size 2 allows bx up
    // to MapMaxSize − 2.
    if (wasPlaced)
    {
        const int size = GetSize();
        // The saved map is read after the units (the running one may be another or none): its
        // own size is checked once it is read.
        check(bx >= 0 && by >= 0 && bx <= MapMaxSize - size && by <= MapMaxSize - size);
    }
    if (bad || s->error)
    {
        s->Fail(CSaveGame::StatusReadError);
        return false;
    }

    // Commit point: every check has passed and the stream has no error.
    placed = wasPlaced;
    centre[0] = c[0];
    centre[1] = c[1];
    blockX = bx;
    blockY = by;
    energy = e;
    starving = st;
    owner = o;
    classFloatA = fa;
    direction = dir;
    shownDirection = shown;
    moving = mv;
    speed = sp;
    classFloatB = fb;
    scriptId = sid;
    attackedEventPending = pending;
    customName = name.data();
    for (int i = 0; i < 2; i++)
    {
        formationOffset[i] = formation[i];
        patrolDestination[i] = patrolTo[i];
        patrolOrigin[i] = patrolFrom[i];
        moveDestination[i] = destination[i];
        subStepDelta[i] = delta[i];
        commandBlock[i] = block[i];
        rangePoint[i] = point[i];
        defenseBlock[i] = defense[i];
    }
    pathStepCount = count;
    for (int i = 0; i < count; i++)
        pathSteps[i] = steps[i];
    currentStep = current;
    subStepsLeft = subLeft;
    blockedRetries = retries;
    waypointCount = w;
    for (int i = 0; i < w; i++)
    {
        waypoints[i][0] = points[i][0];
        waypoints[i][1] = points[i][1];
    }
    animation = anim;
    frame = fr;
    model = mdl;
    shattered = shat;
    // Ids resolve through the reference base, and -1 gives null.
    targetUnit = UnitOf(targetUnitId);
    targetBuilding = BuildingOf(targetBuildingId);
    followedUnit = UnitOf(followedId);
    bufferState = state;
    command = cmd;
    enabled = en;
    timeout = wait == 0 ? 0u : wait + plat::GetTickCount();
    clearTimeoutFlag = static_cast<uint8_t>(clearFlag);
    commandUnit = UnitOf(cmdUnitId);
    commandBuilding = BuildingOf(cmdBuildingId);
    commandResource = BuildingOf(cmdResourceId);
    targetType = type;
    idleFlag = idle;
    threadedMove = threaded;
    rangedAction = ranged;
    resourceKind = resKind;
    minRange = minR;
    maxRange = maxR;
    stance = st2;
    attacker = UnitOf(attackerId);
    orderState = order;
    sightRangeInUse = sight;
    for (int i = 0; i < 3; i++)
        drawnPosition[i] = drawn[i];
    customAIData = aiData;
    battleFlag = battle;
    // lastHitTick is not in the record, so it starts at 0 after a load.
    lastHitTick = 0;
    LoadClassData(s);
    // False if LoadClassData set a stream error, even though the common fields are already
    // replaced.
    return !s->error;
}
