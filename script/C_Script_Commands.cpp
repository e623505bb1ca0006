// The statements and commands of the language.
#include "script/C_BuildingList.h"
#include "script/C_Script.h"
#include "script/C_Script_World.h"

#include "buildings/C_Building.h"
#include "engine/C_2DImage.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0xFF0000;
constexpr int MaxTimerSeconds = 2147483;


// Keeps the low 32 bits of a 64-bit result, so values wrap the way two's-complement overflow does:
// 2147483647 + 1 comes back as -2147483648.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Works out op 0 to 4 (add, subtract, multiply, divide, remainder) in 64 bits and then wraps the
// result. A zero divisor or an unknown op gives 0. Working in 64 bits keeps INT_MIN / -1 defined:
// it yields 2147483648, which wraps back to -2147483648.
int32_t Evaluate(int32_t a, int32_t b, uint32_t op)
{
    switch (op)
    {
    case 0:
        return Wrap(static_cast<int64_t>(a) + b);
    case 1:
        return Wrap(static_cast<int64_t>(a) - b);
    case 2:
        return Wrap(static_cast<int64_t>(a) * b);
    case 3:
        if (b == 0) return 0;
        return Wrap(static_cast<int64_t>(a) / b);
    case 4:
        if (b == 0) return 0;
        return Wrap(static_cast<int64_t>(a) % b);
    default:
        return 0;
    }
}

// Bounds a health or energy percentage to 0..100.
float Clamp100(float v)
{
    return v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
}

bool OnMap(int x, int y)
{
    return TheMap.IsOnMap(x, y);
}

// Adds to a resource counter with 32-bit wraparound, so a large or negative value cannot take the
// addition out of range.
void AddResource(int32_t& amount, int value)
{
    amount = Wrap(static_cast<int64_t>(amount) + value);
}

// Counts calls to ExecuteCommand, including calls that return at once because the owner is not a
// player.
int64_t g_commandsRun = 0;
} // namespace

int64_t ScriptCommandsRun()
{
    return g_commandsRun;
}

// Runs one compiled instruction. Assignment (0), arithmetic (1) and the conditional (6) are
// handled here. Only opcodes 51..139 go on to ExecuteCommand, and every other opcode is logged and
// dropped.
void CScript::ExecuteInstruction(TScriptInstruction& instruction)
{
    switch (instruction.command)
    {
    case 0:
    {
        // The source is read into a local before the destination reference is taken.
        const int32_t value = *GetOperandReference(instruction.operands[1]);
        *GetOperandReference(instruction.operands[0]) = value;
        return;
    }
    case 1:
    {
        const int32_t a = *GetOperandReference(instruction.operands[1]);
        const int32_t b = *GetOperandReference(instruction.operands[2]);
        const int32_t result = Evaluate(a, b, instruction.evalOperator);
        *GetOperandReference(instruction.operands[0]) = result;
        return;
    }
    case 6:
        // The conditional passes the raw word1 fields of its operands rather than the values they
        // refer to.
        RunProcessIf(instruction.operands[0].word1, instruction.operands[1].word1,
                     instruction.operands[2].word1, instruction.operands[3].word1);
        return;
    default:
        break;
    }
    if (instruction.command < 51 || instruction.command > 139)
    {
        LogAssert("#DEBUG: Invalid opcode", __LINE__, "C_Script_Commands");
        return;
    }
    ExecuteCommand(instruction);
}

// Runs a game command for the player who owns this script. It dereferences up to five operands
// into a[] and then dispatches on the opcode. Bad ids, missing text, full tables and off-map
// positions make a command return without effect.
void CScript::ExecuteCommand(TScriptInstruction& instruction)
{
    g_commandsRun++;
    // Scripts without a valid owning player do nothing, though the call is still counted above.
    if (!IsPlayerIndex(owner)) return;
    const int me = owner;
    CPlayer& player = Players[me];
    CComputerAI& ai = player.computerAI;
    CScriptWorld& world = *ScriptWorld;

    // The arguments, read in source order.
    int32_t a[5] = {};
    const int id = static_cast<int>(instruction.command);
    // The keyword table gives the operand count, capped at the five slots of a[]. Slots beyond
    // that count stay 0.
    const uint32_t argumentCount = keywords.IsValidIndex(id) ? std::min(keywords[id].argumentCount, 5u) : 0;
    for (uint32_t i = 0; i < argumentCount; i++)
        a[i] = *GetOperandReference(instruction.operands[i]);
    // Yields the string only when the argument holds a text operand, and nullptr otherwise.
    // Text-taking commands test it first and return on nullptr.
    auto text = [&](int i) -> const char* { return IsText(a[i]) ? GetString(a[i]) : nullptr; };
    const int w = TheMap.width, h = TheMap.height;

    switch (instruction.command)
    {
    case 51: // ADD_OBJECTIVE
    case 52: // ADD_OBJECTIVE_SILENT
        // Both texts are needed, and an id that already names an objective leaves it untouched.
        // Command 51 passes true to AddObjective and 52 passes false.
        if (!text(1) || !text(2) || world.FindObjective(a[0])) return;
        world.AddObjective(a[0], text(1), text(2), instruction.command == 51);
        world.SetObjectivesChanged();
        return;
    case 53:
        world.CompleteObjective(a[0]);
        return;
    case 54:
    { // TIMEOUT
        // The seconds are clamped to 1..2147483, so the millisecond product stays under INT_MAX:
        // 2147483 * 1000 = 2147483000. A request of 0 seconds becomes 1000 ms.
        const int seconds = std::clamp(a[1], 1, MaxTimerSeconds);
        // A timer with this id is restarted in place. A new row is added only while the table has
        // room.
        int t = FindTimer(static_cast<uint32_t>(a[0]));
        if (t < 0)
        {
            if (timers.count >= ScriptMaxRows) return;
            t = timers.Add({1, static_cast<uint32_t>(a[0]), 0, 0});
        }
        timers[t].active = 1;
        // Restarting resets the countdown and lastTick, and marks the timer active.
        timers[t].remaining = seconds * 1000;
        timers[t].lastTick = 0;
        return;
    }
    case 55:
    case 56:
    {
        // Command 55 pauses the timer and 56 resumes it. remaining is kept, so the countdown
        // carries on from where it stopped. Unknown ids are ignored.
        const int t = FindTimer(static_cast<uint32_t>(a[0]));
        if (t < 0) return;
        timers[t].active = instruction.command == 56 ? 1 : 0;
        if (instruction.command == 56) timers[t].lastTick = 0;
        return;
    }
    case 57: // RESIGN
        if (!text(0)) return;
        // The resignation text is stored before the player is marked defeated.
        messageText = text(0);
        player.SetDefeated();
        return;
    case 58: // DISABLE
        // Turns off whichever rule (bodyKind 1) or event handler (bodyKind 2) contains this
        // instruction. Each index is range-checked before the write, and any other body kind
        // leaves everything alone.
        if (bodyKind == 1 && rules.IsValidIndex(instruction.bodyIndex))
            rules[instruction.bodyIndex].enabled = 0;
        else if (bodyKind == 2 && bodyEvent >= 0 && bodyEvent < ScriptEventCount &&
                 eventHandlers[bodyEvent].IsValidIndex(instruction.bodyIndex))
            eventHandlers[bodyEvent][instruction.bodyIndex].enabled = 0;
        return;
    case 59: // VICTORY
    case 60:
    { // VICTORY_SILENT
        // Command 60 passes true, the silent form. A local player other than the winner is then
        // marked defeated.
        world.SetVictory(me, instruction.command == 60);
        const int local = world.GetLocalPlayer();
        if (local != me && IsPlayerIndex(local)) Players[local].SetDefeated();
        return;
    }
    case 61:
        if (text(1)) world.AddMessage(text(1), static_cast<uint32_t>(a[0]));
        return;
    case 62:
        // Unit types 0..35 are accepted here, building types 0..18 for 63, technologies 0..60 for
        // 65 and groups 0..10 for 66. Anything else is dropped.
        if (a[0] >= 0 && a[0] <= 35) ai.TrainUnit(a[0]);
        return;
    case 63:
        if (a[0] >= 0 && a[0] <= 18) ai.BuildBuilding(-1, -1, a[0]);
        return;
    case 64:
        // The storage building goes on the place the AI found. The place is then reset to -1,-1,
        // so the next call searches afresh.
        if (ai.FindStoragePlace())
        {
            ai.BuildBuilding(ai.storagePlace[0], ai.storagePlace[1], 7);
            ai.storagePlace[0] = ai.storagePlace[1] = -1;
        }
        return;
    case 65:
        if (a[0] >= 0 && a[0] <= 60) ai.ResearchTechnology(a[0]);
        return;
    case 66:
        if (a[0] >= 0 && a[0] <= 10) ai.ResearchTechnologyOfGroup(a[0]);
        return;
    case 67: // CHANGE_TO_ENEMY
    case 68: // CHANGE_TO_ALLY
        // The alliance is written on both sides so the two players agree. Self-targets and invalid
        // indices are ignored.
        if (!IsPlayerIndex(a[0]) || a[0] == me) return;
        player.ally[a[0]] = Players[a[0]].ally[me] = instruction.command == 68 ? 1 : 0;
        return;
    case 69:
    { // SEND_COMMAND_TO_PLAYER
        const int target = a[0], value = a[1];
        // A target from 0 to PlayerCount-1 reaches only that player. -1 reaches every other
        // player, -2 other players not friendly to the owner, and -3 other players friendly to it.
        // Any other value reaches nobody. The owner's index is passed so receivers know the
        // sender.
        for (int q = 0; q < PlayerCount; q++)
        {
            bool send = false;
            if (target >= 0 && target < PlayerCount)
                send = q == target;
            else if (target == -1)
                send = q != me;
            else if (target == -2)
                send = q != me && !Players[q].IsFriendlyTo(me);
            else if (target == -3)
                send = q != me && Players[q].IsFriendlyTo(me);
            if (send) Players[q].script.OnMessageReceived(me, value);
        }
        return;
    }
    case 70:
    {
        CBuilding* building = FindBuildingBySpecId(a[0]);
        if (building) ai.AddBattlePlanAttackBuilding(building);
        return;
    }
    case 71:
        ai.AddBattlePlanAttackBuildingCast(a[0], a[1]);
        return;
    case 72:
    {
        CUnit* unit = FindUnitBySpecId(a[0]);
        if (unit) ai.AddBattlePlanAttackUnit(unit);
        return;
    }
    case 73:
        ai.AddBattlePlanAttackUnitCast(a[0], a[1]);
        return;
    case 74:
        ai.AddBattlePlanAttackArea(a[0], a[1], a[2], -1);
        return;
    case 75:
        // -1 is accepted alongside real player indices.
        if (a[0] >= -1 && a[0] < PlayerCount) ai.AttackPlayer(a[0]);
        return;
    case 76: // ADD_SCREEN_TAG_COUNTER
    case 77:
    { // ADD_SCREEN_TAG
        // Tags are keyed by id. An existing tag is rewritten, and a new one is added only while
        // the table has room. The text is kept as the operand value a[2], not as a copy of the
        // string.
        if (!text(2)) return;
        int t = FindScreenTag(static_cast<uint32_t>(a[0]));
        if (t < 0)
        {
            if (screenTags.count >= ScriptMaxRows) return;
            t = screenTags.Add({static_cast<uint32_t>(a[0]), 0, 0, 0, 0, 0});
        }
        TScreenTag& tag = screenTags[t];
        tag.kind = instruction.command == 76 ? 1 : 0;
        tag.colour = static_cast<uint32_t>(a[1]);
        tag.text = a[2];
        // Command 76 makes a counter tag with starting value a[3]. Command 77 makes a plain tag
        // and leaves value as it was.
        if (instruction.command == 76) tag.value = a[3];
        return;
    }
    case 78:
    {
        const int t = FindScreenTag(static_cast<uint32_t>(a[0]));
        // Only an existing tag's value changes. Unknown ids are ignored.
        if (t >= 0) screenTags[t].value = a[1];
        return;
    }
    case 79:
        screenTags.Delete(FindScreenTag(static_cast<uint32_t>(a[0])));
        return;
    case 80:
    case 81:
    {
        // Command 80 sends the value to matching buildings on the map, and 81 sends it to matching
        // units.
        if (instruction.command == 80)
        {
            CBuildingList list;
            CollectMapBuildingsBySpecId(a[0], list);
            for (int i = 0; i < list.count; i++)
                world.SendCommandToBuilding(list.entries[i], a[1]);
        }
        else
        {
            CUnitList list;
            CollectUnitsBySpecId(a[0], list);
            for (int i = 0; i < list.count; i++)
                world.SendCommandToUnit(list.entries[i], a[1]);
        }
        return;
    }
    case 82:
        Reset();
        return;
    case 83:
        player.SetTechnologyEnabled(a[0], true);
        return;
    case 84:
        player.GrantTechnology(a[0]);
        return;
    case 85:
        // Unlike the AI build commands, index 0 is not accepted here. Unit types run 1..35 and
        // buildings (86) run 1..18.
        if (a[0] >= 1 && a[0] <= 35) player.unitAllowed[a[0]] = 1;
        return;
    case 86:
        if (a[0] >= 1 && a[0] <= 18) player.buildingAllowed[a[0]] = 1;
        return;
    case 89:
    case 90:
    case 91:
    {
        // k selects the resource: 89 → wood, 90 → stone, 91 → gold. The same amount is also added
        // to harvested[k], so command 90 with 50 raises both stone and harvested[1] by 50.
        const int k = static_cast<int>(instruction.command) - 89;
        AddResource(k == 0 ? player.wood : (k == 1 ? player.stone : player.gold), a[0]);
        AddResource(player.harvested[k], a[0]);
        return;
    }
    case 92:
    case 93:
    case 94:
    {
        if (!IsPlayerIndex(a[0])) return;
        CPlayer& other = Players[a[0]];
        // The same k mapping applies, starting at 92, but only the other player's stock changes
        // and harvested is left alone.
        const int k = static_cast<int>(instruction.command) - 92;
        AddResource(k == 0 ? other.wood : (k == 1 ? other.stone : other.gold), a[1]);
        return;
    }
    case 95:
    { // DEFINE_REGION_AT_POS
        if (!OnMap(a[1], a[2])) return;
        // Binds the script's region value to the map region under the given block. An existing
        // binding is overwritten, and a new one is added only while the table has room.
        const uint32_t region = TheMap.Block(a[1], a[2]).regionId;
        const int r = FindRegionByValue(a[0]);
        if (r >= 0)
            regions[r].mapRegionId = region;
        else if (regions.count < ScriptMaxRows)
            regions.Add({a[0], region});
        return;
    }
    case 96:
        LogAssert("#DEBUG: Script breakpoint reached", __LINE__, "C_Script_Commands");
        return;
    case 97:
    { // CONVERT_UNIT
        // A new owner of -1 means the script's owner. The surroundings are revealed after each
        // conversion.
        const int to = a[1] == -1 ? me : a[1];
        if (!IsPlayerIndex(to)) return;
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            world.ConvertUnit(list.entries[i], to);
            world.RevealUnitSurroundings(list.entries[i]);
        }
        return;
    }
    case 98:
    { // CONVERT_BUILDING
        const int to = a[1] == -1 ? me : a[1];
        if (!IsPlayerIndex(to)) return;
        CBuildingList list;
        CollectBuildingsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            world.ConvertBuilding(list.entries[i], to);
            world.RevealBuildingSurroundings(list.entries[i], to);
        }
        return;
    }
    case 99:
    { // ADD_BUILDING_DAMAGE
        CBuildingList list;
        CollectMapBuildingsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            CBuilding* b = list.entries[i];
            // Damage is subtracted and the result clamped, so health 30 with damage 50 gives 0. A
            // negative amount heals, up to 100. Fire points are refreshed for the new health.
            world.SetBuildingHealth(b, Clamp100(world.GetBuildingHealth(b) - static_cast<float>(a[1])));
            world.UpdateFirePoints(b);
        }
        return;
    }
    case 100:
    { // ADD_UNIT_DAMAGE
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            world.SetUnitEnergy(list.entries[i],
                                Clamp100(world.GetUnitEnergy(list.entries[i]) - static_cast<float>(a[1])));
        return;
    }
    case 101:
    case 102:
    case 103:
    { // UNIT_LOOK_AT_*
        // Command 101 uses raw coordinates. 102 uses the target unit's block, and 103 uses the
        // building's centre by integer halving: x 10 and width 3 give 11.
        int x = a[1], y = a[2];
        if (instruction.command == 102)
        {
            CUnit* target = FindUnitBySpecId(a[1]);
            if (!target) return;
            x = target->blockX;
            y = target->blockY;
        }
        else if (instruction.command == 103)
        {
            CBuilding* target = FindBuildingBySpecId(a[1]);
            if (!target) return;
            x = target->x + world.GetBuildingWidth(target) / 2;
            y = target->y + world.GetBuildingHeight(target) / 2;
        }
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            world.TurnToward(list.entries[i], x, y);
        return;
    }
    case 104:
    { // UNIT_MOVE_TO
        if (!OnMap(a[1], a[2])) return;
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            if (world.IsUnitAlive(list.entries[i]))
                world.SetOrder(list.entries[i], nullptr, nullptr, 0, a[1], a[2], -2);
        return;
    }
    case 105:
    { // DISCOVER_UNIT
        // -1 means each unit's own sight range, and anything below -1 is rejected. Radii are
        // capped at 29.
        if (a[1] < -1) return;
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            CUnit* unit = list.entries[i];
            const int radius = std::min(a[1] == -1 ? world.GetUnitSightRange(unit) : a[1], 29);
            if (radius < 0) continue;
            // The explored square is centred on the unit's middle block. Shading is recomputed
            // over exactly that square.
            const int half = world.GetUnitSize(unit) / 2;
            const int cx = unit->blockX + half, cy = unit->blockY + half;
            world.ExploreArea(me, cx, cy, radius);
            world.RecomputeShading(cx - radius, cy - radius, cx + radius, cy + radius);
        }
        return;
    }
    case 106:
    {
        CBuildingList list;
        CollectMapBuildingsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            world.RevealBuildingSurroundings(list.entries[i], me);
        return;
    }
    case 107:
        selection.Clear();
        return;
    case 108:
    { // ADD_TO_SELECTION
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            if (!selection.Contains(list.entries[i])) selection.Add(list.entries[i]);
        return;
    }
    case 109:
    { // ADD_TO_SELECTION_CAST
        const int cast = a[0], count = a[1];
        // With both coordinates -1 and a nonzero count, the player's own units are scanned in list
        // order. The scan stops once the whole selection reaches count or the list capacity, not
        // once count units have been added.
        if (a[2] == -1 && a[3] == -1 && count != 0)
        {
            for (int i = 0; player.unitList && i < player.unitCount; i++)
            {
                if (selection.count >= count || selection.count >= CUnitList::Capacity) break;
                CUnit* unit = player.unitList[i];
                if (world.GetUnitCast(unit) == cast && !selection.Contains(unit)) selection.Add(unit);
            }
            return;
        }
        CUnitList list;
        // Otherwise the nearest units of the cast around the position are taken. Here count limits
        // how many new units are added.
        CollectNearestUnitsOfCast(cast, a[2], a[3], list);
        int added = 0;
        for (int i = 0; i < list.count && added < count && selection.count < CUnitList::Capacity; i++)
            if (!selection.Contains(list.entries[i]))
            {
                selection.Add(list.entries[i]);
                added++;
            }
        return;
    }
    case 110:
    case 111:
    case 112:
    case 113:
    case 115:
    case 116:
    case 139:
    { // orders to the selection
        CUnit* targetUnit = nullptr;
        CBuilding* targetBuilding = nullptr;
        int x = a[0], y = a[1], command = -2;
        // Command 110 needs an on-map target. 111 and 116 aim at a building's corner, and 112, 113
        // and 115 at a unit's block. 115 and 116 use order 1, and the rest use -2.
        if (instruction.command == 110 && !OnMap(x, y)) return;
        if (instruction.command == 111 || instruction.command == 116)
        {
            targetBuilding = FindBuildingBySpecId(a[0]);
            if (!targetBuilding) return;
            x = targetBuilding->x;
            y = targetBuilding->y;
        }
        if (instruction.command == 112 || instruction.command == 113 || instruction.command == 115)
        {
            targetUnit = FindUnitBySpecId(a[0]);
            if (!targetUnit) return;
            x = targetUnit->blockX;
            y = targetUnit->blockY;
        }
        if (instruction.command == 115 || instruction.command == 116) command = 1;
        // Orders may change the selection: work on a copy.
        CUnitList chosen = selection;
        for (int i = 0; i < chosen.count; i++)
        {
            CUnit* unit = chosen.entries[i];
            if (!world.IsUnitAlive(unit)) continue;
            // Command 139 gives each unit order 17 at its own position instead of the shared
            // target. Command 113 also sets each unit's move-to distances from a[1] and a[2].
            if (instruction.command == 139)
                world.SetOrder(unit, nullptr, nullptr, 0, unit->blockX, unit->blockY, 17);
            else
                world.SetOrder(unit, targetUnit, targetBuilding, 0, x, y, command);
            if (instruction.command == 113) world.SetMoveToUnitDistances(unit, a[1], a[2]);
        }
        return;
    }
    case 114:
    {
        // Every selected unit, living or not, gets the new spec id.
        CUnitList chosen = selection;
        for (int i = 0; i < chosen.count; i++)
            world.SetUnitSpecId(chosen.entries[i], a[0]);
        return;
    }
    case 117:
        // The focus is clamped into the map: on a 64-wide map, x 100 becomes 63.
        if (w > 0 && h > 0) world.SetViewFocus(std::clamp(a[0], 0, w - 1), std::clamp(a[1], 0, h - 1));
        return;
    case 118:
    {
        CUnit* unit = FindUnitBySpecId(a[0]);
        if (unit) world.SetViewFocus(unit->blockX, unit->blockY);
        return;
    }
    case 119:
    {
        CBuilding* b = FindBuildingBySpecId(a[0]);
        if (b)
            world.SetViewFocus(b->x + world.GetBuildingWidth(b) / 2, b->y + world.GetBuildingHeight(b) / 2);
        return;
    }
    case 120:
    case 121:
    { // RESOURCE_IMAGE, RESOURCE_IMAGE_KEYCOLOR
        if (!text(1)) return;
        const std::string name = text(1);
        // Images are keyed by id. A missing slot is created while there is room, up to
        // ScriptMaxImages.
        int r = FindImage(static_cast<uint32_t>(a[0]));
        if (r < 0)
        {
            if (images.count >= ScriptMaxImages) return;
            TScriptOwnedObject fresh;
            fresh.id = static_cast<uint32_t>(a[0]);
            r = images.Add(std::move(fresh));
        }
        CStr path;
        // The file name is resolved relative to the script file that holds this instruction. An
        // empty path reports a red message, and any image already in the slot is kept.
        ResolveFilePath(name.c_str(), instruction.sourceFile, path);
        if (path.Length() == 0)
        {
            world.AddMessage(("Cannot find resource image : \"" + name + "\"").c_str(), Red);
            return;
        }
        TScriptOwnedObject& image = images[r];
        // The world forgets the old image before the assignment below destroys it, so no pointer
        // to it is left behind.
        if (image.image) world.ForgetImage(image.image.get());
        image.image = std::make_unique<C2DImage>();
        // Command 121 applies key colour a[2] before loading, while 120 stores -1 and sets no key
        // colour.
        image.keyColour = instruction.command == 121 ? a[2] : -1;
        if (image.keyColour != -1) image.image->colorKey = static_cast<uint32_t>(image.keyColour);
        image.image->Load(path);
        return;
    }
    case 122:
    { // PLAYER_TALK
        if (!text(3)) return;
        uint32_t colour = static_cast<uint32_t>(a[2]);
        // Colour -1 with a valid player index takes that player's scheme colour. An unknown image
        // id shows the message without an image, and the record stores the index as -1.
        if (a[2] == -1 && IsPlayerIndex(a[0])) colour = world.GetPlayerSchemeColour(a[0]);
        const int r = FindImage(static_cast<uint32_t>(a[1]));
        world.AddMessageWithImage(r >= 0 ? images[r].image.get() : nullptr, colour, text(3));
        world.AddRecord(world.GetGameSeconds(), r, me, static_cast<int32_t>(colour), a[3]);
        return;
    }
    case 123:
        if (text(0)) world.SetObjectivesHint(text(0));
        return;
    case 124:
    { // SET_UNIT_ENERGY_PERCENT
        const int percent = std::clamp(a[1], 0, 100);
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            world.SetUnitEnergy(list.entries[i], static_cast<float>(percent));
            // Setting 0 percent also kills the unit, after its energy has been written.
            if (percent == 0) world.KillUnit(list.entries[i]);
        }
        return;
    }
    case 125:
    { // SET_BUILDING_ENERGY_PERCENT
        const int percent = std::clamp(a[1], 0, 100);
        CBuildingList list;
        CollectMapBuildingsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            world.SetBuildingHealth(list.entries[i], static_cast<float>(percent));
            world.UpdateFirePoints(list.entries[i]);
            // A building set to 0 percent has its fire points updated and is then destroyed.
            if (percent == 0) world.DestroyBuilding(list.entries[i]);
        }
        return;
    }
    case 126: // REVEAL_MAP
        player.ExploreAll();
        // Shading is recomputed only when the owner is the local player.
        if (me == world.GetLocalPlayer() && w > 0 && h > 0) world.RecomputeShading(0, 0, w - 1, h - 1);
        return;
    case 127: // MESSAGE_DIALOG
        if (!text(0)) return;
        // The text is stored even when the form cannot be pushed. The game is paused first unless
        // it already is.
        world.SetScriptMessageText(text(0));
        if (!world.CanPushForm(0)) return;
        if (!world.IsGamePaused()) world.OnKeyDown(1977);
        world.PushScriptMessageForm();
        return;
    case 128:
    case 129:
        // Command 128 allows saving and loading, and 129 forbids it.
        world.SetSaveLoadAllowed(instruction.command == 128);
        return;
    case 130: // SHOW_OBJECTIVES_DIALOG
        // The dialog opens only when there are objectives and the form can be pushed.
        if (world.GetObjectiveCount() <= 0 || !world.CanPushForm(1)) return;
        if (!world.IsGamePaused()) world.OnKeyDown(19);
        world.PushObjectivesForm();
        return;
    case 131:
    {
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            world.SetUnitReportAttacks(list.entries[i]);
        return;
    }
    case 132:
    {
        CBuildingList list;
        CollectMapBuildingsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
            world.SetBuildingReportAttacks(list.entries[i]);
        return;
    }
    case 133:
    case 134:
    {
        const bool on = instruction.command == 133;
        // Nothing happens when fog is already in the requested state, which skips a full-map
        // shading pass.
        if (world.IsFogOfWarOn() == on) return;
        world.SetFogOfWar(on);
        if (w > 0 && h > 0) world.RecomputeShading(0, 0, w - 1, h - 1);
        return;
    }
    case 135:
        // Signs are added without checking for an existing id, so several can share one.
        if (minimapSigns.count < ScriptMaxRows)
            minimapSigns.Add({static_cast<uint32_t>(a[0]), a[1], a[2], static_cast<uint32_t>(a[3])});
        return;
    case 136:
        // Every sign with the id is removed. Walking from the end means a deletion at i can only
        // affect rows already visited if Delete shifts later rows down.
        for (int i = minimapSigns.count - 1; i >= 0; i--)
            if (minimapSigns[i].id == static_cast<uint32_t>(a[0])) minimapSigns.Delete(i);
        return;
    case 137:
        ai.SetBuildingDefendProps(a[0], a[1], a[2], a[3]);
        return;
    case 138:
        // The text appears only while debug info is on.
        if (text(0) && world.IsDebugInfoOn()) world.AddMessage(text(0), White);
        return;
    case 87:
    case 88:
    { // CUSTOM_ATTACK_UNIT, CUSTOM_ATTACK_BUILDING
        // Command 87 aims at a unit and 88 at a building. The position is the unit's block or the
        // building's corner.
        CUnit* targetUnit = instruction.command == 87 ? FindUnitBySpecId(a[1]) : nullptr;
        CBuilding* targetBuilding = instruction.command == 88 ? FindBuildingBySpecId(a[1]) : nullptr;
        if (!targetUnit && !targetBuilding) return;
        const int x = targetUnit ? targetUnit->blockX : targetBuilding->x;
        const int y = targetUnit ? targetUnit->blockY : targetBuilding->y;
        CUnitList list;
        CollectUnitsBySpecId(a[0], list);
        for (int i = 0; i < list.count; i++)
        {
            // Each matching unit is marked script-controlled, but only living units receive the
            // attack order.
            world.SetScriptControlled(list.entries[i]);
            if (world.IsUnitAlive(list.entries[i]))
                world.SetOrder(list.entries[i], targetUnit, targetBuilding, 0, x, y, 1);
        }
        return;
    }
    default:
        return;
    }
}
