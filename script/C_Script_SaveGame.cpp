// The script's section of a saved game.
#include "script/C_Script.h"

#include "engine/C_2DImage.h"
#include "engine/C_Log.h"
#include "world/C_SaveGame.h"

#include <string>
#include <vector>

namespace
{
// Writes a script's runtime state to a saved game and reads it back. SaveGame writes fixed fields
// first, then each table as a count followed by its rows, and LoadGame reads the same fields in
// the same order. LoadGame checks each count against its limit and the bytes still left before
// reserving, then checks, once every table is in, that each index the run follows lands inside its
// table. Any failure goes through refuse, which resets the script and marks the save with a read
// error. Timer clocks are not saved and start again at 0.
void WriteOperand(CSaveGame* s, const TScriptOperand& o)
{
    s->WriteUInt32(o.kind);
    s->WriteInt32(o.word1);
    s->WriteInt32(o.word2);
    for (const TScriptParameter& a : o.arguments)
    {
        s->WriteUInt32(a.kind);
        s->WriteInt32(a.value);
    }
}

// Reads without any check; LoadGame validates operand kinds and indices once all tables are
// loaded.
void ReadOperand(CSaveGame* s, TScriptOperand& o)
{
    o.kind = s->ReadUInt32();
    o.word1 = s->ReadInt32();
    o.word2 = s->ReadInt32();
    for (TScriptParameter& a : o.arguments)
    {
        a.kind = s->ReadUInt32();
        a.value = s->ReadInt32();
    }
}

// The length counts the terminating zero, and a null text is written as empty, so "ab" goes out as
// 3 followed by a, b and 0.
void WriteText(CSaveGame* s, const char* text)
{
    const std::string t = text ? text : "";
    s->WriteInt32(static_cast<int32_t>(t.size() + 1));
    s->Write(t.c_str(), static_cast<int>(t.size() + 1));
}

// Tells whether that many bytes can still be read. The 64-bit width keeps a count times a row size
// from wrapping, and any earlier read error makes it false.
bool Left(CSaveGame* s, int64_t bytes)
{
    return !s->error && bytes >= 0 && bytes <= static_cast<int64_t>(s->size) - s->position;
}

// A count within its limit and the bytes left (rowBytes each, at least).
bool ReadCount(CSaveGame* s, int32_t& count, int limit, int rowBytes)
{
    // With rowBytes 9, a count of 10 needs at least 90 bytes left, so a corrupt count cannot
    // reserve a huge table.
    count = s->ReadInt32();
    return !s->error && count >= 0 && count <= limit && Left(s, static_cast<int64_t>(count) * rowBytes);
}

// A text of length n counting its zero; over the limit it is cut and the rest skipped.
bool ReadText(CSaveGame* s, std::string& out, int limit)
{
    const int32_t n = s->ReadInt32();
    // Even an empty text holds its zero, so an n below 1 is refused.
    if (s->error || n < 1 || !Left(s, n)) return false;
    std::vector<char> bytes(static_cast<size_t>(n));
    s->Read(bytes.data(), n);
    size_t length = 0;
    // The text ends at its first zero; the bytes after it within n are still read and dropped,
    // which keeps the stream in step.
    while (length < bytes.size() && bytes[length])
        length++;
    if (length > static_cast<size_t>(limit))
    {
        LogAssert("#DEBUG: Script string constant exceeds the limit", __LINE__, "C_Script");
        length = static_cast<size_t>(limit);
    }
    out.assign(bytes.data(), length);
    return !s->error;
}

// A pair of -1 and -1 is the empty range; otherwise both ends are inclusive and inside the table,
// so (2, 5) passes with count 6 and fails with count 5.
bool Range(int32_t first, int32_t last, int count)
{
    if (first == -1 && last == -1) return true;
    return first >= 0 && first <= last && last < count;
}
} // namespace

void CScript::SaveGame(CSaveGame* s)
{
    // LoadGame reads every field and table here back in exactly this order.
    s->WriteInt32(owner);
    for (int32_t row : eventKeywordRows)
        s->WriteInt32(row);
    s->WriteInt32(bodyKind);
    s->WriteInt32(bodyIndex);
    s->WriteInt32(bodyEvent);
    s->WriteInt32(ruleCursor);

    s->WriteInt32(identifiers.count);
    for (const TScriptIdentifier& r : identifiers)
    {
        s->WriteInt32(r.value);
        s->WriteInt32(r.name);
        s->WriteUInt8(r.debug);
    }
    s->WriteInt32(rules.count);
    for (const TScriptRule& r : rules)
    {
        s->WriteUInt8(r.enabled);
        s->WriteInt32(r.firstCondition);
        s->WriteInt32(r.lastCondition);
        s->WriteInt32(r.firstInstruction);
        s->WriteInt32(r.lastInstruction);
    }
    // One list is written per event kind with no count of lists, since ScriptEventCount is fixed
    // on both sides.
    for (const auto& list : eventHandlers)
    {
        s->WriteInt32(list.count);
        for (const TScriptEventHandler& r : list)
        {
            s->WriteUInt8(r.enabled);
            s->WriteInt32(r.firstInstruction);
            s->WriteInt32(r.lastInstruction);
            for (const TScriptParameter& p : r.parameters)
            {
                s->WriteUInt32(p.kind);
                s->WriteInt32(p.value);
            }
        }
    }
    s->WriteInt32(conditions.count);
    for (const TScriptCondition& r : conditions)
    {
        WriteOperand(s, r.left);
        WriteOperand(s, r.right);
        s->WriteUInt32(r.code);
    }
    s->WriteInt32(instructions.count);
    for (const TScriptInstruction& r : instructions)
    {
        s->WriteInt32(r.bodyIndex);
        s->WriteUInt32(r.command);
        // sourceFile is padded to four bytes, and LoadGame keeps only the first.
        const uint8_t head[4] = {r.sourceFile, 0, 0, 0};
        s->Write(head, 4);
        for (const TScriptOperand& o : r.operands)
            WriteOperand(s, o);
        s->WriteUInt32(r.evalOperator);
    }
    s->WriteInt32(timers.count);
    for (const TScriptTimer& r : timers)
    {
        s->WriteUInt8(r.active);
        s->WriteUInt32(r.id);
        s->WriteInt32(r.remaining);
    }
    s->WriteInt32(screenTags.count);
    for (const TScreenTag& r : screenTags)
    {
        s->WriteUInt32(r.id);
        s->WriteUInt32(r.kind);
        s->WriteUInt32(r.colour);
        s->WriteInt32(r.text);
        s->WriteInt32(r.value);
        s->WriteUInt32(r.word);
    }
    s->WriteInt32(processes.count);
    for (const TScriptProcess& r : processes)
    {
        s->WriteInt32(r.name);
        s->WriteInt32(r.firstInstruction);
        s->WriteInt32(r.lastInstruction);
    }
    s->WriteInt32(strings.count);
    for (int i = 0; i < strings.count; i++)
        WriteText(s, GetString(i));
    s->WriteInt32(images.count);
    for (const TScriptOwnedObject& r : images)
    {
        s->WriteUInt32(r.id);
        s->WriteInt32(r.keyColour);
        // A presence byte comes before the image data, so an empty slot loads back without any
        // image bytes.
        s->WriteUInt8(r.image ? 1 : 0);
        if (r.image) r.image->SaveGame(s);
    }
    s->WriteInt32(regions.count);
    for (const TScriptRegion& r : regions)
    {
        s->WriteInt32(r.value);
        s->WriteUInt32(r.mapRegionId);
    }
    for (int32_t marker : aiMarkers)
        s->WriteInt32(marker);
    s->WriteInt32(sourceFiles.count);
    for (int i = 0; i < sourceFiles.count; i++)
        WriteText(s, sourceFiles.items[i]->c_str());
    s->WriteInt32(minimapSigns.count);
    for (const TMinimapSign& r : minimapSigns)
    {
        s->WriteUInt32(r.id);
        s->WriteInt32(r.x);
        s->WriteInt32(r.y);
        s->WriteUInt32(r.colour);
    }
    selection.SaveGame(s);
}

bool CScript::LoadGame(CSaveGame* s)
{
    auto refuse = [&]()
    {
        Reset();
        s->Fail(CSaveGame::StatusReadError);
        return false;
    };
    const int32_t savedOwner = s->ReadInt32();
    if (s->error || savedOwner < -1 || savedOwner > 7) return refuse();
    Init(savedOwner);
    if (savedOwner == -1) owner = -1;
    // messageText is not in the save, so it starts empty.
    messageText = "";

    for (int32_t& row : eventKeywordRows)
        row = s->ReadInt32();
    bodyKind = s->ReadInt32();
    bodyIndex = s->ReadInt32();
    bodyEvent = s->ReadInt32();
    ruleCursor = s->ReadInt32();
    if (s->error) return refuse();

    int32_t n;
    // Each row size is the fewest bytes SaveGame writes for one row; an identifier is two 32-bit
    // values and one byte, 9 in all.
    if (!ReadCount(s, n, ScriptMaxRows, 9)) return refuse();
    identifiers.Reserve(identifiers.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptIdentifier r;
        r.value = s->ReadInt32();
        r.name = s->ReadInt32();
        r.debug = s->ReadUInt8();
        identifiers.Add(r);
    }
    // A rule is one byte and four 32-bit values, 17 in all.
    if (!ReadCount(s, n, ScriptMaxRows, 17)) return refuse();
    rules.Reserve(rules.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptRule r;
        r.enabled = s->ReadUInt8();
        r.firstCondition = s->ReadInt32();
        r.lastCondition = s->ReadInt32();
        r.firstInstruction = s->ReadInt32();
        r.lastInstruction = s->ReadInt32();
        rules.Add(r);
    }
    for (int kind = 0; kind < ScriptEventCount; kind++)
    {
        // A handler is one byte, two 32-bit values and five 8-byte parameter pairs, 49 in all.
        if (!ReadCount(s, n, ScriptMaxRows, 49)) return refuse();
        eventHandlers[kind].Reserve(eventHandlers[kind].count + n);
        for (int i = 0; i < n; i++)
        {
            TScriptEventHandler r;
            r.enabled = s->ReadUInt8();
            r.firstInstruction = s->ReadInt32();
            r.lastInstruction = s->ReadInt32();
            for (TScriptParameter& p : r.parameters)
            {
                p.kind = s->ReadUInt32();
                p.value = s->ReadInt32();
            }
            eventHandlers[kind].Add(r);
        }
    }
    // A condition is two 52-byte operands plus a 4-byte code, 108 in all; each operand is three
    // 32-bit words and five parameter pairs.
    if (!ReadCount(s, n, ScriptMaxRows, 108)) return refuse();
    conditions.Reserve(conditions.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptCondition r;
        ReadOperand(s, r.left);
        ReadOperand(s, r.right);
        r.code = s->ReadUInt32();
        conditions.Add(r);
    }
    // An instruction is two 32-bit values, the 4-byte head, five 52-byte operands and a 4-byte
    // operator, 276 in all.
    if (!ReadCount(s, n, ScriptMaxRows, 276)) return refuse();
    instructions.Reserve(instructions.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptInstruction r;
        r.bodyIndex = s->ReadInt32();
        r.command = s->ReadUInt32();
        uint8_t head[4];
        s->Read(head, 4);
        r.sourceFile = head[0];
        for (TScriptOperand& o : r.operands)
            ReadOperand(s, o);
        r.evalOperator = s->ReadUInt32();
        instructions.Add(r);
    }
    if (!ReadCount(s, n, ScriptMaxRows, 9)) return refuse();
    timers.Reserve(timers.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptTimer r;
        r.active = s->ReadUInt8();
        r.id = s->ReadUInt32();
        r.remaining = s->ReadInt32();
        // A lastTick of 0 makes UpdateTimers start the clock afresh instead of counting the time
        // since the save was written.
        r.lastTick = 0;
        timers.Add(r);
    }
    if (!ReadCount(s, n, ScriptMaxRows, 24)) return refuse();
    screenTags.Reserve(screenTags.count + n);
    for (int i = 0; i < n; i++)
    {
        TScreenTag r;
        r.id = s->ReadUInt32();
        r.kind = s->ReadUInt32();
        r.colour = s->ReadUInt32();
        r.text = s->ReadInt32();
        r.value = s->ReadInt32();
        r.word = s->ReadUInt32();
        screenTags.Add(r);
    }
    if (!ReadCount(s, n, ScriptMaxRows, 12)) return refuse();
    processes.Reserve(processes.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptProcess r;
        r.name = s->ReadInt32();
        r.firstInstruction = s->ReadInt32();
        r.lastInstruction = s->ReadInt32();
        processes.Add(r);
    }
    // A text is its 4-byte length plus at least its zero, 5 in all.
    if (!ReadCount(s, n, ScriptMaxRows, 5)) return refuse();
    strings.Reserve(strings.count + n);
    for (int i = 0; i < n; i++)
    {
        std::string text;
        // Texts longer than ScriptMaxString are cut short by ReadText, not refused.
        if (!ReadText(s, text, ScriptMaxString)) return refuse();
        AddString(text.c_str());
    }
    if (!ReadCount(s, n, ScriptMaxImages, 9)) return refuse();
    images.Reserve(images.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptOwnedObject r;
        r.id = s->ReadUInt32();
        r.keyColour = s->ReadInt32();
        const uint8_t present = s->ReadUInt8();
        // The presence byte must be 0 or 1.
        if (present > 1) return refuse();
        if (present)
        {
            r.image = std::make_unique<C2DImage>();
            if (!r.image->LoadGame(s) || s->error) return refuse();
        }
        images.Add(std::move(r));
    }
    if (!ReadCount(s, n, ScriptMaxRows, 8)) return refuse();
    regions.Reserve(regions.count + n);
    for (int i = 0; i < n; i++)
    {
        TScriptRegion r;
        r.value = s->ReadInt32();
        r.mapRegionId = s->ReadUInt32();
        regions.Add(r);
    }
    for (int32_t& marker : aiMarkers)
        marker = s->ReadInt32();
    if (!ReadCount(s, n, ScriptMaxSourceFiles, 5)) return refuse();
    for (int i = 0; i < n; i++)
    {
        std::string text;
        if (!ReadText(s, text, ScriptMaxPath)) return refuse();
        sourceFiles.Add(text.c_str());
    }
    if (!ReadCount(s, n, ScriptMaxRows, 16)) return refuse();
    minimapSigns.Reserve(minimapSigns.count + n);
    for (int i = 0; i < n; i++)
    {
        TMinimapSign r;
        r.id = s->ReadUInt32();
        r.x = s->ReadInt32();
        r.y = s->ReadInt32();
        r.colour = s->ReadUInt32();
        minimapSigns.Add(r);
    }
    if (!selection.LoadGame(s) || s->error) return refuse();

    // Everything the run trusts must point inside its table.
    const int ids = identifiers.count, texts = strings.count;
    // Operand kinds above 4 are refused. Kinds 1 and 2 must name a string or an identifier row,
    // kind 3 needs a word1 from 8 to 50, and kind 4 with word1 2 must name an identifier in word2.
    // Arguments must be kind 0 or 2, and under kind 3 a kind 2 argument must name an identifier.
    auto operandOk = [&](const TScriptOperand& o)
    {
        switch (o.kind)
        {
        case 1:
            if (o.word1 < 0 || o.word1 >= texts) return false;
            break;
        case 2:
            if (o.word1 < 0 || o.word1 >= ids) return false;
            break;
        case 3:
            if (o.word1 < 8 || o.word1 > 50) return false;
            break;
        case 4:
            if (o.word1 == 2 && (o.word2 < 0 || o.word2 >= ids)) return false;
            break;
        default:
            if (o.kind > 4) return false;
        }
        for (const TScriptParameter& a : o.arguments)
        {
            if (a.kind != 0 && a.kind != 2) return false;
            if (o.kind == 3 && a.kind == 2 && (a.value < 0 || a.value >= ids)) return false;
        }
        return true;
    };
    for (const TScriptIdentifier& r : identifiers)
        if (r.name < 0 || r.name >= texts) return refuse();
    for (const TScriptProcess& r : processes)
        if (r.name < 0 || r.name >= texts ||
            !Range(r.firstInstruction, r.lastInstruction, instructions.count))
            return refuse();
    for (const TScriptRule& r : rules)
        if (!Range(r.firstCondition, r.lastCondition, conditions.count) ||
            !Range(r.firstInstruction, r.lastInstruction, instructions.count))
            return refuse();
    for (int kind = 0; kind < ScriptEventCount; kind++)
    {
        // A kind with handlers must keep its keyword row at the matching place among the last
        // ScriptEventCount keyword rows, since FireEvent reads its argument count from that row.
        if (eventHandlers[kind].count > 0 &&
            eventKeywordRows[kind] != ScriptKeywordCount - ScriptEventCount + kind)
            return refuse();
        for (const TScriptEventHandler& r : eventHandlers[kind])
        {
            if (!Range(r.firstInstruction, r.lastInstruction, instructions.count)) return refuse();
            for (const TScriptParameter& p : r.parameters)
                if ((p.kind != 0 && p.kind != 2) || (p.kind == 2 && (p.value < 0 || p.value >= ids)))
                    return refuse();
        }
    }
    for (const TScriptCondition& r : conditions)
        if (!operandOk(r.left) || !operandOk(r.right) || r.code > 5) return refuse();
    for (const TScriptInstruction& r : instructions)
    {
        // Command 6 uses its operands' word1 values as a condition range and two process indices,
        // either of which may be -1, instead of the usual operand checks.
        if (r.command == 6)
        {
            const int32_t first = r.operands[0].word1, last = r.operands[1].word1;
            const int32_t process = r.operands[2].word1, other = r.operands[3].word1;
            if (!Range(first, last, conditions.count)) return refuse();
            if (process < -1 || process >= processes.count || other < -1 || other >= processes.count)
                return refuse();
            continue;
        }
        for (const TScriptOperand& o : r.operands)
            if (!operandOk(o)) return refuse();
    }
    if (rules.count == 0 && ruleCursor >= 0 && ruleCursor < ScriptMaxRows)
    {
        // Earlier saves of a script reset in a rule pass kept the cursor and markers of its rules.
        ruleCursor = 0;
        for (int32_t& marker : aiMarkers)
            marker = -1;
    }
    // With no rules the cursor must be 0; otherwise the cursor and every set AI marker must name
    // an existing rule.
    const int lastRule = rules.count > 0 ? rules.count - 1 : 0;
    if (ruleCursor < 0 || ruleCursor > lastRule) return refuse();
    for (int32_t marker : aiMarkers)
        if (marker != -1 && (marker < 0 || marker > lastRule)) return refuse();

    // Only a script with an owner is marked compiled.
    if (owner != -1) compiled = 1;
    return true;
}
