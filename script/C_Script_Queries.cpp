// Operands, conditions, queries and the finders the commands share.
#include "script/C_BuildingList.h"
#include "script/C_Script.h"
#include "script/C_Script_World.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/T_MapObjects.h"

#include <climits>

namespace
{
// Returned for a variable operand whose index is invalid; it is zeroed on each such return, so no
// earlier write is read back.
int32_t g_scratch = 0; // the cell of an operand that has none

// Range checks made before the per-type tables are indexed in EvaluateQuery.
bool IsCast(int c)
{
    return c >= 1 && c <= 35;
}
bool IsType(int t)
{
    return t >= 1 && t <= 18;
}
bool IsTech(int t)
{
    return t >= 0 && t <= 60;
}

// Sums the unit counts of every cast flagged in militaryType.
int MilitaryCount(const CPlayer& player)
{
    int sum = 0;
    for (int c = 0; c < UnitCastCount; c++)
        if (player.militaryType[c]) sum += player.unitsByType[c];
    return sum;
}
} // namespace

// Reads an operand's current value. An invalid variable index gives 0. For a strategic number,
// word1 says where the index comes from (0 means word2 itself, 2 means the variable at word2), and
// an index out of range or an invalid owner gives 0.
int32_t CScript::GetOperandValue(TScriptOperand& operand)
{
    switch (operand.kind)
    {
    case 0:
        return operand.word1;
    case 2:
        return identifiers.IsValidIndex(operand.word1) ? identifiers[operand.word1].value : 0;
    case 3:
        return EvaluateQuery(operand);
    case 4:
    {
        int index = -1;
        if (operand.word1 == 0)
            index = operand.word2;
        else if (operand.word1 == 2 && identifiers.IsValidIndex(operand.word2))
            index = identifiers[operand.word2].value;
        if (index < 0 || index >= StrategicNumberCount || !IsPlayerIndex(owner)) return 0;
        return Players[owner].computerAI.strategicNumbers[index];
    }
    default:
        LogAssert("#DEBUG: Invalid operand", __LINE__, "C_Script_Commands");
        return 0;
    }
}

// Returns a writable cell for an operand. A constant or string gives its own word1, so writing
// changes this operand object. A query is evaluated into word2 and its address is returned. A
// strategic number with a bad index or owner zeroes word1 and returns it.
int32_t* CScript::GetOperandReference(TScriptOperand& operand)
{
    switch (operand.kind)
    {
    case 0:
    case 1:
        return &operand.word1;
    case 2:
        if (identifiers.IsValidIndex(operand.word1)) return &identifiers[operand.word1].value;
        g_scratch = 0;
        return &g_scratch;
    case 3:
        operand.word2 = EvaluateQuery(operand);
        return &operand.word2;
    case 4:
    {
        int index = -1;
        if (operand.word1 == 0)
            index = operand.word2;
        else if (operand.word1 == 2 && identifiers.IsValidIndex(operand.word2))
            index = identifiers[operand.word2].value;
        if (index >= 0 && index < StrategicNumberCount && IsPlayerIndex(owner))
            return &Players[owner].computerAI.strategicNumbers[index];
        operand.word1 = 0;
        return &operand.word1;
    }
    default:
        LogAssert("#DEBUG: Invalid operand", __LINE__, "C_Script_Commands");
        operand.word1 = 0;
        return &operand.word1;
    }
}

// Only arguments 0 to 4 exist; constants give their value, variables their current value, any
// other kind 0.
int32_t CScript::GetQueryArgument(TScriptOperand& operand, int n)
{
    if (n < 0 || n > 4) return 0;
    const TScriptParameter& argument = operand.arguments[n];
    if (argument.kind == 0) return argument.value;
    if (argument.kind == 2)
        return identifiers.IsValidIndex(argument.value) ? identifiers[argument.value].value : 0;
    return 0;
}

// Both sides are evaluated, queries included, before the code from ParseComparison chooses the
// test.
bool CScript::EvaluateCondition(TScriptOperand& left, TScriptOperand& right, uint32_t code)
{
    const int32_t a = GetOperandValue(left);
    const int32_t b = GetOperandValue(right);
    switch (code)
    {
    case 0:
        return a == b;
    case 1:
        return a != b;
    case 2:
        return a < b;
    case 3:
        return a <= b;
    case 4:
        return a > b;
    case 5:
        return a >= b;
    default:
        LogAssert("#DEBUG: Invalid operator", __LINE__, "C_Script_Commands");
        return false;
    }
}

// Answers a `?` query by id, 8 to 50, for the owning player; an invalid owner gives 0. The first
// two arguments, a and b, are read once before the switch.
int32_t CScript::EvaluateQuery(TScriptOperand& operand)
{
    const int id = operand.word1;
    if (id < 8 || id > 50)
    {
        LogAssert("#DEBUG: Invalid function", __LINE__, "C_Script_Commands");
        return 0;
    }
    if (!IsPlayerIndex(owner)) return 0;
    CPlayer& me = Players[owner];
    CComputerAI& ai = me.computerAI;
    const int a = GetQueryArgument(operand, 0);
    const int b = GetQueryArgument(operand, 1);
    switch (id)
    {
    case 8:
    case 9:
    {
        // Query 8 counts finished buildings of all types, and 9 adds those under construction.
        int sum = 0;
        for (int t = 0; t < BuildingCastCount; t++)
            sum += me.buildingsByType[t] + (id == 9 ? me.underConstructionByType[t] : 0);
        return sum;
    }
    case 10:
        return me.unitCount;
    case 11:
        return me.unitCount + me.unitsInTraining;
    case 12:
        return IsType(a) ? me.buildingsByType[a] : 0;
    case 13:
        return IsType(a) ? me.buildingsByType[a] + me.underConstructionByType[a] : 0;
    case 14:
        return IsCast(a) ? me.unitsByType[a] : 0;
    case 15:
        return IsCast(a) ? me.unitsByType[a] + me.inTrainingByType[a] : 0;
    case 16:
        return MilitaryCount(me);
    case 17:
        return IsPlayerIndex(a) ? MilitaryCount(Players[a]) : 0;
    case 18:
    {
        int sum = 0;
        for (int t = 0; t < BuildingCastCount; t++)
            if (me.productionType[t]) sum += me.buildingsByType[t];
        return sum;
    }
    case 19:
        return IsPlayerIndex(a) && IsType(b) ? Players[a].buildingsByType[b] : 0;
    case 20:
        return IsPlayerIndex(a) && IsCast(b) ? Players[a].unitsByType[b] : 0;
    case 21:
        return me.wood;
    case 22:
        return me.stone;
    case 23:
        return me.gold;
    case 24:
        return IsPlayerIndex(a) ? Players[a].wood : 0;
    case 25:
        return IsPlayerIndex(a) ? Players[a].stone : 0;
    case 26:
        return IsPlayerIndex(a) ? Players[a].gold : 0;
    case 27:
        return ScriptWorld->GetGameSeconds();
    case 28:
        return ScriptWorld->GetObjectiveCount();
    case 29:
        return ScriptWorld->GetObjectivesRemaining();
    // Counts living units of every player whose spec id equals a.
    case 30:
    {
        int n = 0;
        for (CPlayer& player : Players)
            for (int i = 0; player.unitList && i < player.unitCount; i++)
            {
                CUnit* unit = player.unitList[i];
                if (ScriptWorld->GetUnitSpecId(unit) == a && ScriptWorld->IsUnitAlive(unit)) n++;
            }
        return n;
    }
    case 31:
    {
        int n = 0;
        for (CPlayer& player : Players)
            for (int i = 0; player.buildingList && i < player.buildingCount; i++)
            {
                CBuilding* building = player.buildingList[i];
                if (ScriptWorld->GetBuildingSpecId(building) != a) continue;
                // Health is taken as a percentage of the maximum: a maximum of 400 at 50 gives 200
                // and counts, while 100 at 0.5 gives 0.5, truncated to 0, and does not.
                const float hp = ScriptWorld->GetBuildingMaxHitPoints(building) *
                                 ScriptWorld->GetBuildingHealth(building) * 0.01f;
                if (static_cast<int>(hp) > 0) n++;
            }
        return n;
    }
    case 32:
        return ScriptWorld->FindObjective(a) && ScriptWorld->IsObjectiveComplete(a) ? 1 : 0;
    case 33:
        return IsPlayerIndex(a) && Players[a].kind == PLAYER_DEFEATED ? 1 : 0;
    case 34:
        // A technology counts only when its progress is exactly 100.
        return IsTech(a) && me.technologies[a].progress == 100.0f ? 1 : 0;
    case 35:
        return IsCast(a) && me.IsUnitAvailable(a) ? 1 : 0;
    case 36:
        return IsType(a) && me.IsBuildingAvailable(a) ? 1 : 0;
    case 37:
        return IsTech(a) && me.IsTechnologyAvailable(a) ? 1 : 0;
    case 38:
        return IsPlayerIndex(a) ? Players[a].kind : 0;
    case 39:
        return IsType(a) && ai.CanAffordBuilding(a) ? 1 : 0;
    case 40:
        return IsCast(a) && ai.CanAffordUnit(a) ? 1 : 0;
    case 41:
        return IsTech(a) && ai.CanAffordTechnology(a) ? 1 : 0;
    case 42:
        return a >= 1 && a <= 10 && ai.FindAffordableTechnologyOfGroup(a) != -1 ? 1 : 0;
    case 43:
        return ai.IsHouseNeeded() ? 1 : 0;
    case 44:
        return ai.FindStoragePlace() ? 1 : 0;
    case 45:
        return ai.IsTowerNeeded() ? 1 : 0;
    // A value from a to b inclusive, as a plus RandomInt(n), with n computed in 64 bits so b - a
    // cannot overflow. For a=3 and b=5, n is 3. If b < a, or the range exceeds INT32_MAX, a is
    // returned: a=5 and b=2 give n=-2 and return 5.
    case 46:
    {
        const int64_t n = static_cast<int64_t>(b) - a + 1;
        if (n < 1 || n > INT32_MAX) return a;
        return static_cast<int32_t>(a + static_cast<int64_t>(RandomInt(static_cast<int>(n))));
    }
    // Whole seconds left, rounded up: 1500 ms gives 2 and 2000 gives 2. A negative remainder gives
    // 0, and a timer that does not exist gives 1.
    case 47:
    {
        const int t = FindTimer(static_cast<uint32_t>(a));
        if (t < 0) return 1;
        const int ms = timers[t].remaining > 0 ? timers[t].remaining : 0;
        return ms / 1000 + (ms % 1000 ? 1 : 0);
    }
    case 48:
        return selection.count;
    case 49:
        return owner;
    case 50:
    {
        CUnit* unit = FindUnitBySpecId(a);
        return unit && ScriptWorld->GetUnitCast(unit) == 33 && ScriptWorld->IsKingInKeep(unit) ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Players are searched in order and each player's list in order; the first match is returned, or
// null when none matches.
CBuilding* CScript::FindBuildingBySpecId(int id)
{
    for (CPlayer& player : Players)
        for (int i = 0; player.buildingList && i < player.buildingCount; i++)
            if (ScriptWorld->GetBuildingSpecId(player.buildingList[i]) == id) return player.buildingList[i];
    return nullptr;
}

CUnit* CScript::FindUnitBySpecId(int id)
{
    for (CPlayer& player : Players)
        for (int i = 0; player.unitList && i < player.unitCount; i++)
            if (ScriptWorld->GetUnitSpecId(player.unitList[i]) == id) return player.unitList[i];
    return nullptr;
}

// Units past the list's capacity are skipped.
void CScript::CollectUnitsBySpecId(int id, CUnitList& list)
{
    for (CPlayer& player : Players)
        for (int i = 0; player.unitList && i < player.unitCount; i++)
            if (ScriptWorld->GetUnitSpecId(player.unitList[i]) == id && list.count < CUnitList::Capacity)
                list.Add(player.unitList[i]);
}

void CScript::CollectBuildingsBySpecId(int id, CBuildingList& list)
{
    for (CPlayer& player : Players)
        for (int i = 0; player.buildingList && i < player.buildingCount; i++)
            if (ScriptWorld->GetBuildingSpecId(player.buildingList[i]) == id)
                list.Add(player.buildingList[i]);
}

// Skipped when the map's size is not within 1..MapMaxSize in both directions; otherwise every
// building ForEachBuildingOrigin reports with the spec id is added.
void CScript::CollectMapBuildingsBySpecId(int id, CBuildingList& list)
{
    if (TheMap.width <= 0 || TheMap.height <= 0 || TheMap.width > MapMaxSize || TheMap.height > MapMaxSize)
        return;
    ForEachBuildingOrigin(TheMap, TheMap.width, TheMap.height,
                          [&](CBuilding* building, int, int)
                          {
                              if (ScriptWorld->GetBuildingSpecId(building) == id) list.Add(building);
                          });
}

// Takes the owner's units of the cast with their distance from (x, y) to the unit's centre block,
// offset by half its size (size 3 gives offset 1). They are exchange-sorted nearest first and
// appended until the list is full.
void CScript::CollectNearestUnitsOfCast(int cast, int x, int y, CUnitList& list)
{
    if (!IsPlayerIndex(owner)) return;
    CPlayer& me = Players[owner];
    CUnit* found[MaxPlayerUnits];
    int distance[MaxPlayerUnits];
    int n = 0;
    for (int i = 0; me.unitList && i < me.unitCount && n < MaxPlayerUnits; i++)
    {
        CUnit* unit = me.unitList[i];
        if (ScriptWorld->GetUnitCast(unit) != cast) continue;
        const int half = ScriptWorld->GetUnitSize(unit) / 2;
        found[n] = unit;
        distance[n] = DistanceX10(x, y, unit->blockX + half, unit->blockY + half);
        n++;
    }
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (distance[j] < distance[i])
            {
                std::swap(distance[i], distance[j]);
                std::swap(found[i], found[j]);
            }
    for (int i = 0; i < n && list.count < CUnitList::Capacity; i++)
        list.Add(found[i]);
}

// The process runs when every condition from first to last holds, or when there are none (first
// -1). At the first false condition the else process is chosen instead, and an invalid condition
// index ends the checks without changing the result. If the chosen index is not a valid process,
// as with an else of -1, nothing runs. The process's range runs as body kind 3.
void CScript::RunProcessIf(int firstCondition, int lastCondition, int process, int elseProcess)
{
    bool all = true;
    if (firstCondition != -1 && firstCondition <= lastCondition)
        for (int i = firstCondition; i <= lastCondition; i++)
        {
            if (!conditions.IsValidIndex(i)) break;
            TScriptCondition& c = conditions[i];
            if (!EvaluateCondition(c.left, c.right, c.code))
            {
                all = false;
                break;
            }
        }
    const int chosen = all ? process : elseProcess;
    if (!processes.IsValidIndex(chosen)) return;
    const TScriptProcess row = processes[chosen];
    RunInstructions(row.firstInstruction, row.lastInstruction, 3, chosen, bodyEvent);
}
