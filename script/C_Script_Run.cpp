// The run loop: rule pass, timers, event dispatch and the bounds every run of instructions keeps.
#include "script/C_Script.h"
#include "script/C_Script_World.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "world/C_Player.h"

namespace
{
// Runs a script: Update steps through its rules in a short time slice, UpdateTimers counts timers
// down, and FireEvent matches fired game events against the script's handlers, with the On methods
// turning game happenings into FireEvent calls. Every run of instructions holds a TRunEntry, so
// the outermost entry across all scripts gets a fresh budget of ScriptMaxEntryRun instructions,
// which nested runs and events then share. After any call that can run instructions, callers
// compare resetCount with its earlier value and stop if the script was reset meanwhile, since its
// tables may have changed.
int g_runDepth = 0;   // runs of instructions in progress, over all scripts
int g_eventDepth = 0; // events being dispatched, over all scripts
int32_t g_budget = 0; // instructions left to the outermost entry
// Lets the limit message appear once per outermost entry rather than for every refused
// instruction.
bool g_limitReported = false;
// Only this file can reach it and it only grows, so it counts every instruction run by all
// scripts.
int64_t g_instructionsRun = 0;

// The outermost entry starts a fresh instruction budget.
struct TRunEntry
{
    // The destructor undoes the depth on every exit path, so an early return in a caller cannot
    // leave later entries treated as nested.
    TRunEntry()
    {
        if (g_runDepth++ == 0)
        {
            g_budget = ScriptMaxEntryRun;
            g_limitReported = false;
        }
    }
    ~TRunEntry() { g_runDepth--; }
    TRunEntry(const TRunEntry&) = delete;
    TRunEntry& operator=(const TRunEntry&) = delete;
};

// Charges one instruction to the shared budget; once the budget is spent, every call refuses until
// a new outermost entry refills it.
bool TakeInstruction()
{
    if (g_budget <= 0)
    {
        if (!g_limitReported)
            LogAssert("#DEBUG: Script instruction limit reached", __LINE__, "C_Script_Commands");
        g_limitReported = true;
        return false;
    }
    g_budget--;
    g_instructionsRun++;
    return true;
}

// Packs three fired values in the handler parameter layout; its instruction range is empty, so the
// record itself never runs.
TScriptEventHandler Fired(int a, int b, int c)
{
    TScriptEventHandler record{};
    record.enabled = 1;
    record.firstInstruction = record.lastInstruction = -1;
    record.parameters[0].value = a;
    record.parameters[1].value = b;
    record.parameters[2].value = c;
    return record;
}
} // namespace

int64_t ScriptInstructionsRun()
{
    return g_instructionsRun;
}

int ScriptEventNestingDepth()
{
    return g_eventDepth;
}

// Runs the inclusive range first to last, and a negative first or an empty range counts as
// success. Returns false when an index falls outside the table, the budget runs out or the script
// is reset. In every case the caller's body context is restored, so a nested run leaves it as it
// was.
bool CScript::RunInstructions(int first, int last, int kind, int index, int event)
{
    if (first < 0 || first > last) return true;
    TRunEntry entry;
    const int32_t savedKind = bodyKind, savedIndex = bodyIndex, savedEvent = bodyEvent;
    const uint32_t resets = resetCount;
    bool ok = true;
    for (int i = first; i <= last; i++)
    {
        if (!instructions.IsValidIndex(i) || !TakeInstruction())
        {
            ok = false;
            break;
        }
        bodyKind = kind;
        bodyIndex = index;
        bodyEvent = event;
        ExecuteInstruction(instructions[i]);
        // A reset may have replaced the instruction table, so no further index in this range is
        // used.
        if (resetCount != resets)
        {
            ok = false;
            break;
        }
    }
    bodyKind = savedKind;
    bodyIndex = savedIndex;
    bodyEvent = savedEvent;
    return ok;
}

// Runs one instruction held outside the table, still under an entry and charged to the budget, and
// restores the body context afterwards.
void CScript::RunInstructionCopy(TScriptInstruction& instruction)
{
    TRunEntry entry;
    const int32_t savedKind = bodyKind, savedIndex = bodyIndex, savedEvent = bodyEvent;
    if (TakeInstruction()) ExecuteInstruction(instruction);
    bodyKind = savedKind;
    bodyIndex = savedIndex;
    bodyEvent = savedEvent;
}

void CScript::Update()
{
    if (owner < 0) return;
    const uint32_t resets = resetCount;
    UpdateTimers();
    // Timer events may reset the script or leave owner outside the player table; either one ends
    // this update.
    if (resetCount != resets || owner < 0 || owner >= PlayerCount) return;

    CComputerAI& ai = Players[owner].computerAI;
    uint8_t flags[3];
    ai.GetRequestFlags(flags);
    // A raised AI request flag records the rule cursor it was seen at and stays reported until the
    // cursor wraps back to that rule. With 10 rules and a flag raised at cursor 3, the marker
    // holds 3 until the cursor reaches 3 again a full pass later.
    for (int k = 0; k < 3; k++)
        if (aiMarkers[k] == -1 && flags[k]) aiMarkers[k] = ruleCursor;

    const uint32_t start = plat::GetTickCount();
    int remaining = rules.count;
    // A slice ends after 5 ticks or once every rule has been visited; the unsigned difference
    // stays right when the tick count wraps.
    while (static_cast<uint32_t>(plat::GetTickCount() - start) < 5 && remaining >= 1)
    {
        // While the game is paused, rules are not run, but the cursor still advances.
        if (ruleCursor >= 0 && ruleCursor < rules.count && rules[ruleCursor].enabled &&
            !ScriptWorld->IsGamePaused())
        {
            TRunEntry entry;
            // This is a copy, so instructions that change the rule table cannot alter the ranges
            // used in this pass.
            const TScriptRule rule = rules[ruleCursor];
            bool pass = true;
            // Conditions are joined by "and", and the first false one stops the check.
            if (rule.firstCondition != -1 && rule.firstCondition <= rule.lastCondition)
                for (int c = rule.firstCondition; pass && c <= rule.lastCondition; c++)
                {
                    if (!conditions.IsValidIndex(c)) break;
                    TScriptCondition& condition = conditions[c];
                    pass = EvaluateCondition(condition.left, condition.right, condition.code);
                }
            if (pass) RunInstructions(rule.firstInstruction, rule.lastInstruction, 1, ruleCursor, bodyEvent);
            if (resetCount != resets) return;
        }
        ruleCursor++;
        if (ruleCursor >= rules.count) ruleCursor = 0;
        remaining--;
        for (int k = 0; k < 3; k++)
        {
            if (aiMarkers[k] == ruleCursor) aiMarkers[k] = -1;
            flags[k] = aiMarkers[k] != -1 ? 1 : 0;
        }
        ai.SetRequestFlags(flags);
    }
}

void CScript::UpdateTimers()
{
    if (owner < 0) return;
    const uint32_t now = plat::GetTickCount();
    const uint32_t resets = resetCount;
    for (int i = 0; i < timers.count; i++)
    {
        TScriptTimer& timer = timers[i];
        if (!timer.active || timer.remaining < 1) continue;
        // A lastTick of 0 means the clock is not running; the first update only stamps it, so time
        // before that is not counted.
        if (timer.lastTick == 0) timer.lastTick = now;
        const uint32_t elapsed = now - timer.lastTick;
        if (elapsed == 0) continue;
        // Computed in 64 bits so a large elapsed value cannot wrap. With remaining 500, an elapsed
        // 200 leaves 300, while an elapsed 600 sets it to 0 and fires the timeout with the timer's
        // id.
        const int64_t left = static_cast<int64_t>(timer.remaining) - elapsed;
        if (left < 1)
        {
            timer.remaining = 0;
            FireEvent(TR_TIMEOUT_TRIGGERED, Fired(static_cast<int32_t>(timer.id), 0, 0));
            if (resetCount != resets) return;
            // The handler may change the timer table, so the timer is looked up again by index
            // before it is stamped.
            if (i < timers.count) timers[i].lastTick = now;
        }
        else
        {
            timer.remaining = static_cast<int32_t>(left);
            timer.lastTick = now;
        }
    }
}

// Stopping every clock makes the next UpdateTimers restart them, so the time until then does not
// count down.
void CScript::ResetTimerClocks()
{
    for (TScriptTimer& timer : timers)
        timer.lastTick = 0;
}

void CScript::FireEvent(int kind, const TScriptEventHandler& fired)
{
    if (owner < 0 || kind < 0 || kind >= ScriptEventCount) return;
    // Bounds the nesting of events fired from within handlers; an event past the limit is dropped
    // after a log line.
    if (g_eventDepth >= ScriptMaxEventDepth)
    {
        LogAssert("#DEBUG: Script event nesting too deep", __LINE__, "C_Script_Commands");
        return;
    }
    TRunEntry entry;
    g_eventDepth++;
    const uint32_t resets = resetCount;
    const int row = eventKeywordRows[kind];
    // The number of fired values a handler must match in the default case comes from the argument
    // count of the event's keyword row; a missing row gives 0, so every enabled handler matches.
    const int count = keywords.IsValidIndex(row) ? static_cast<int>(keywords[row].argumentCount) : 0;
    const int32_t f0 = fired.parameters[0].value, f1 = fired.parameters[1].value,
                  f2 = fired.parameters[2].value;
    for (int h = 0; h < eventHandlers[kind].count; h++)
    {
        // This is a copy, so handlers that edit the table during their run cannot change this
        // record.
        const TScriptEventHandler handler = eventHandlers[kind][h];
        if (!handler.enabled) continue;
        int32_t p[5];
        for (int k = 0; k < 5; k++)
        {
            const TScriptParameter& parameter = handler.parameters[k];
            // A kind 2 parameter reads the value of the identifier at that index, or 0 when the
            // index is out of range; any other kind is the value itself.
            p[k] = parameter.kind == 2
                       ? (identifiers.IsValidIndex(parameter.value) ? identifiers[parameter.value].value : 0)
                       : parameter.value;
        }
        bool match;
        switch (kind)
        {
        case TR_UNIT_IN_RANGE:
        case TR_BUILDING_IN_RANGE:
            // Matches the spec id, then compares DistanceX10 from (p1, p2) to the fired point with
            // p3 times 10, in 64 bits so the product cannot overflow.
            match = f0 == p[0] && DistanceX10(p[1], p[2], f1, f2) <= static_cast<int64_t>(p[3]) * 10;
            break;
        case TR_UNIT_OUT_RANGE:
            match = f0 == p[0] && DistanceX10(p[1], p[2], f1, f2) > static_cast<int64_t>(p[3]) * 10;
            break;
        case TR_UNIT_IN_RECTANGLE:
            // Bounds are inclusive, x from p1 to p3 and y from p2 to p4. For bounds (10, 20) to
            // (30, 40), a point at (15, 45) fails here and matches the out case.
            match = f0 == p[0] && p[1] <= f1 && f1 <= p[3] && p[2] <= f2 && f2 <= p[4];
            break;
        case TR_UNIT_OUT_RECTANGLE:
            match = f0 == p[0] && (f1 < p[1] || f1 > p[3] || f2 < p[2] || f2 > p[4]);
            break;
        default:
            match = true;
            // Compares the first count parameters, at most 5; the fired record fills only the
            // first three, and the rest are 0.
            for (int k = 0; k < count && k < 5; k++)
                if (p[k] != fired.parameters[k].value) match = false;
            break;
        }
        if (!match || handler.firstInstruction == -1) continue;
        // A failed run ends the dispatch only when the script was reset or the budget is spent; a
        // bad index in one handler still lets the rest run.
        if (!RunInstructions(handler.firstInstruction, handler.lastInstruction, 2, h, kind) &&
            (resetCount != resets || g_budget <= 0))
            break;
    }
    g_eventDepth--;
}

void CScript::FireValues(int kind, int a, int b, int c)
{
    FireEvent(kind, Fired(a, b, c));
}

void CScript::OnUnitDied(int specId)
{
    FireValues(TR_UNIT_DIED, specId, 0, 0);
}
void CScript::OnBuildingDestroyed(int specId)
{
    FireValues(TR_BUILDING_DESTROYED, specId, 0, 0);
}
void CScript::OnUnitMoved(int specId, int x, int y)
{
    const uint32_t resets = resetCount;
    // All four movement kinds fire in turn, and a reset from any of them stops the rest.
    for (int kind : {TR_UNIT_IN_RANGE, TR_UNIT_IN_RECTANGLE, TR_UNIT_OUT_RANGE, TR_UNIT_OUT_RECTANGLE})
    {
        FireValues(kind, specId, x, y);
        if (resetCount != resets) return;
    }
}
void CScript::OnBuildingInRange(int type, int x, int y)
{
    FireValues(TR_BUILDING_IN_RANGE, type, x, y);
}
void CScript::OnBuildingInRegion(int type, int mapRegionId)
{
    // The map region id is looked up among the script's region rows; an unknown region fires
    // nothing, and a found one fires with that row's value.
    const int row = FindRegionByMapId(static_cast<uint32_t>(mapRegionId));
    if (row >= 0) FireValues(TR_BUILDING_IN_REGION, type, regions[row].value, 0);
}
void CScript::OnUnitAttacked(int specId)
{
    FireValues(TR_UNIT_ATTACKED, specId, 0, 0);
}
void CScript::OnBuildingAttacked(int specId)
{
    FireValues(TR_BUILDING_ATTACKED, specId, 0, 0);
}
void CScript::OnBuildingBuilt(int type)
{
    FireValues(BUILDING_BUILT, type, 0, 0);
}
void CScript::OnUnitTrained(int type)
{
    FireValues(UNIT_TRAINED, type, 0, 0);
}
void CScript::OnTechnologyResearched(int technology)
{
    FireValues(TECHNOLOGY_RESEARCHED, technology, 0, 0);
}
void CScript::OnMessageReceived(int sender, int value)
{
    FireValues(MESSAGE_RECEIVED, sender, value, 0);
}
void CScript::OnUnitConverted(CUnit* unit)
{
    if (!unit || owner < 0) return;
    const int type = ScriptWorld->GetUnitCast(unit);
    const int specId = ScriptWorld->GetUnitSpecId(unit);
    const uint32_t resets = resetCount;
    FireValues(UNIT_CONVERTED, type, 0, 0);
    // The spec event follows only for units with a spec id, and only if the type event did not
    // reset the script.
    if (specId != -1 && resetCount == resets) FireValues(UNIT_CONVERTED_SPEC, specId, 0, 0);
}
void CScript::OnBuildingConverted(CBuilding* building)
{
    if (!building || owner < 0) return;
    const int type = ScriptWorld->GetBuildingCast(building);
    const int specId = ScriptWorld->GetBuildingSpecId(building);
    const uint32_t resets = resetCount;
    FireValues(BUILDING_CONVERTED, type, 0, 0);
    if (specId != -1 && resetCount == resets) FireValues(BUILDING_CONVERTED_SPEC, specId, 0, 0);
}
void CScript::OnBattleVictory(int targetPlayer)
{
    FireValues(BATTLE_VICTORY, targetPlayer, 0, 0);
}
void CScript::OnBattleDefeat(int targetPlayer)
{
    FireValues(BATTLE_DEFEAT, targetPlayer, 0, 0);
}

void CScript::OnUnitDeleted(CUnit* unit)
{
    // Removes the unit from every player's script selection, repeating until Remove fails so that
    // duplicate entries all go.
    for (CPlayer& player : Players)
        while (player.script.selection.Remove(unit))
        {
        }
}
