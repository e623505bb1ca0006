/*
 * Pins down the byte form of a script inside a saved game: Save runs CScript::SaveGame into a
 * write-mode CSaveGame and keeps the bytes written, Load feeds bytes to LoadGame in read mode, and
 * Word reads a 32-bit value at a byte offset. One case walks the section table by table using
 * hand-computed offsets, and another compares it with a separate Python reader. Others run a
 * script, save, reload and carry on, round-trip scripts reset mid-pass, check that tables are
 * sized to the counts read, and check that damaged bytes are refused with the target left empty.
 */
#include "tests/script/ScriptTestWorld.h"

#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes Save(CScript& s)
{
    CSaveGame save;
    save.mode = 0;
    save.size = 1024;
    save.body = new unsigned char[1024];
    s.SaveGame(&save);
    return Bytes(save.body, save.body + save.position);
}

// A successful load must have consumed every byte, so trailing or missing data shows up as a
// position mismatch; the error flag is passed out for the refusal cases.
bool Load(CScript& s, const Bytes& bytes, bool* error = nullptr)
{
    CSaveGame load;
    load.mode = 1;
    load.size = static_cast<int>(bytes.size());
    load.body = new unsigned char[bytes.size() + 1];
    std::memcpy(load.body, bytes.data(), bytes.size());
    const bool ok = s.LoadGame(&load);
    if (error) *error = load.error;
    if (ok) { EXPECT_EQ(load.position, load.size); }
    return ok;
}

// memcpy avoids an unaligned read; the 4 bytes are taken in host byte order.
int32_t Word(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// After one Update this gives most saved tables a row: identifiers, three rules of which two have
// conditions, one process, one timer handler, and a last rule that adds a timer, a screen tag, a
// minimap sign and region 7, then disables itself.
const char* const Small =
    "#LET $A = !5\r\n"
    "#RULE ($A > !1) { #EVAL $A = $A + !1 }\r\n"
    "#RULE (?NUM_WOOD > !0) { #LET $B = %!3 }\r\n"
    "#PROCESS @P { #SEND_MESSAGE !255 \"done\" }\r\n"
    "#EVENT (~TR_TIMEOUT_TRIGGERED !4) { #EXECUTE @P }\r\n"
    "#RULE { #TIMEOUT !4 !1 #ADD_SCREEN_TAG !1 !0 \"tag\" #ADD_MINIMAP_SIGN !1 !2 !3 !4\r\n"
    "        #DEFINE_REGION_AT_POS !7 !1 !1 #DISABLE }\r\n";

class SaveTest : public ScriptTest
{
};

TEST_F(SaveTest, LayoutOfASmallScript)
{
    ASSERT_TRUE(Compile(Small)) << Players[0].script.resultText.c_str();
    CScript& s = Players[0].script;
    s.Update();
    const Bytes b = Save(s);
    size_t at = 0;
    EXPECT_EQ(Word(b, at), 0); // owner
    at += 4;
    // The owner word is followed by 84 bytes holding one word per event kind: the timer kind's
    // word is 140 plus the kind number, and kind 0, which has no handler, holds -1.
    EXPECT_EQ(Word(b, at + 4 * TR_TIMEOUT_TRIGGERED), 140 + TR_TIMEOUT_TRIGGERED);
    EXPECT_EQ(Word(b, at), -1);
    // After those 84 bytes come three words, the body kind, index and event, and then the rule
    // cursor.
    at += 84 + 12;
    EXPECT_EQ(Word(b, at), s.ruleCursor);
    at += 4;
    EXPECT_EQ(Word(b, at), s.identifiers.count);
    // Identifier rows are 9 bytes: the name's string index, the value and one more byte, which the
    // Python dump prints as 0.
    at += 4 + 9 * s.identifiers.count;
    EXPECT_EQ(Word(b, at), 3);
    // Three rules of 17 bytes each: the enabled byte, then four words for the first and last
    // condition and the first and last instruction.
    at += 4 + 17 * 3;
    for (int kind = 0; kind < ScriptEventCount; kind++)
    {
        EXPECT_EQ(Word(b, at), kind == TR_TIMEOUT_TRIGGERED ? 1 : 0);
        // Handlers are stored per event kind as a count followed by 49-byte rows; only the timer
        // kind has a row here.
        at += 4 + 49 * s.eventHandlers[kind].count;
    }
    EXPECT_EQ(Word(b, at), 2);
    // Two conditions, one per conditional rule, of 108 bytes each: two 52-byte operands and the
    // comparison code at byte 104.
    at += 4 + 108 * 2;
    EXPECT_EQ(Word(b, at), s.instructions.count);
    at += 4;
    // Instruction rows are 276 bytes with the command at byte 4 and operands from byte 12; bytes 9
    // to 11 must be zero.
    for (int i = 0; i < s.instructions.count; i++, at += 276)
    {
        EXPECT_EQ(Word(b, at + 4), static_cast<int32_t>(s.instructions[i].command));
        EXPECT_EQ(b[at + 9] | b[at + 10] | b[at + 11], 0);
    }
    // The timer set by #TIMEOUT !4 !1 is saved as the active byte 1, id 4 and 1000 remaining.
    EXPECT_EQ(Word(b, at), 1); // timers
    EXPECT_EQ(b[at + 4], 1);
    EXPECT_EQ(Word(b, at + 5), 4);
    EXPECT_EQ(Word(b, at + 9), 1000);
    at += 4 + 9;
    EXPECT_EQ(Word(b, at), 1); // tags
    at += 4 + 24;
    EXPECT_EQ(Word(b, at), 1); // processes
    at += 4 + 12;
    // Each string is a length that counts its terminating zero, followed by the bytes including
    // that zero.
    const int strings = Word(b, at);
    EXPECT_EQ(strings, s.strings.count);
    at += 4;
    for (int i = 0; i < strings; i++)
    {
        const int n = Word(b, at);
        EXPECT_EQ(n, static_cast<int>(std::strlen(s.GetString(i))) + 1);
        EXPECT_EQ(b[at + 4 + n - 1], 0);
        at += 4 + n;
    }
    EXPECT_EQ(Word(b, at), 0); // images
    at += 4;
    // The region row holds the script's id 7 and then the map region id.
    EXPECT_EQ(Word(b, at), 1); // regions
    EXPECT_EQ(Word(b, at + 4), 7);
    at += 4 + 8;
    // Three marker words, all -1 because no AI request is held; 12 bytes in total.
    EXPECT_EQ(Word(b, at), -1);
    at += 12;
    EXPECT_EQ(Word(b, at), 1); // source files
    // The source file entry is a length word followed by that many bytes.
    at += 4 + 4 + Word(b, at + 4);
    EXPECT_EQ(Word(b, at), 1); // signs
    EXPECT_EQ(Word(b, at + 8), 2);
    at += 4 + 16;
    // The selection takes the empty unit-list form, a count and 144 more bytes, and the section
    // must end exactly there.
    EXPECT_EQ(Word(b, at), 0); // selection
    at += 4 + 144;
    EXPECT_EQ(at, b.size());
}

// The section read back by a reader written from the layout alone (tests/script/script_save.py).
TEST_F(SaveTest, GoldenBytesReadByAnIndependentReader)
{
    // The Python reader prints one text line per saved field; the expected text is built from the
    // script's own fields in the same order, so any difference in writer or layout shows up as a
    // text mismatch.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    ASSERT_TRUE(Compile(Small)) << Players[0].script.resultText.c_str();
    CScript& s = Players[0].script;
    s.Update();
    const Bytes b = Save(s);
    WriteBytes(folder + "/section.bin", b);
    const std::string command = "python3 " + std::string(TestSourceDir()) + "/tests/script/script_save.py " +
                                folder + "/section.bin > " + folder + "/section.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected = "owner 0\nevent rows";
    for (int row : s.eventKeywordRows)
        expected += " " + std::to_string(row);
    expected += "\nbody " + std::to_string(s.bodyKind) + " " + std::to_string(s.bodyIndex) + " " +
                std::to_string(s.bodyEvent) + " cursor " + std::to_string(s.ruleCursor) + "\n";
    for (const TScriptIdentifier& r : s.identifiers)
        expected += "identifier " + std::to_string(r.name) + " " + std::to_string(r.value) + " 0\n";
    for (const TScriptRule& r : s.rules)
        expected += "rule " + std::to_string(r.enabled) + " " + std::to_string(r.firstCondition) + " " +
                    std::to_string(r.lastCondition) + " " + std::to_string(r.firstInstruction) + " " +
                    std::to_string(r.lastInstruction) + "\n";
    const TScriptEventHandler& h = s.eventHandlers[TR_TIMEOUT_TRIGGERED][0];
    expected += "handler 7 1 " + std::to_string(h.firstInstruction) + " " +
                std::to_string(h.lastInstruction) + " 0 4 0 0 0 0 0 0 0 0\n";
    for (const TScriptCondition& c : s.conditions)
        expected += "condition " + std::to_string(c.left.kind) + " " + std::to_string(c.left.word1) + " " +
                    std::to_string(c.right.kind) + " " + std::to_string(c.right.word1) + " " +
                    std::to_string(c.code) + "\n";
    for (const TScriptInstruction& i : s.instructions)
        expected += "instruction " + std::to_string(i.bodyIndex) + " " + std::to_string(i.command) + " 0 " +
                    std::to_string(i.operands[0].kind) + " " + std::to_string(i.operands[0].word1) + " " +
                    std::to_string(i.evalOperator) + "\n";
    expected += "timer 1 4 1000\n";
    expected += "tag 1 0 0 " + std::to_string(s.screenTags[0].text) + " 0 0\n";
    expected += "process " + std::to_string(s.processes[0].name) + " " +
                std::to_string(s.processes[0].firstInstruction) + " " +
                std::to_string(s.processes[0].lastInstruction) + "\n";
    for (int i = 0; i < s.strings.count; i++)
        expected += std::string("string ") + s.GetString(i) + "\n";
    expected += "region 7 " + std::to_string(s.regions[0].mapRegionId) + "\n";
    expected += "markers -1 -1 -1\nsource file\nsign 1 2 3 4\nselection 0\n";
    EXPECT_EQ(ReadText(folder + "/section.txt"), expected);
}

TEST_F(SaveTest, LoadedScriptsGoOnWhereTheyStopped)
{
    std::string text;
    for (int i = 0; i < 7; i++)
        text += "#RULE { #SEND_MESSAGE !0 \"r" + std::to_string(i) + "\" }\r\n";
    text += "#RULE { #TIMEOUT !9 !1 #DISABLE }\r\n#EVENT (~TR_TIMEOUT_TRIGGERED !9) { #LET $F = !1 }\r\n";
    ASSERT_TRUE(Compile(text));
    CScript& s = Players[0].script;
    // With this setting each Update runs one message rule, so after three Updates the cursor is at
    // 3. A timer of 800 ms is added by hand and compiled is cleared, yet compiled reads back as 1
    // and a second save equals the first byte for byte.
    world.advanceOnMessage = 6;
    plat::SetTestClock(1000);
    for (int i = 0; i < 3; i++)
        s.Update();
    EXPECT_EQ(s.ruleCursor, 3);
    s.timers.Add({1, 9, 800, 0});
    s.compiled = 0;
    const Bytes first = Save(s);
    s.Reset();
    ASSERT_TRUE(Load(s, first));
    EXPECT_EQ(s.compiled, 1);
    EXPECT_STREQ(s.messageText.c_str(), "");
    EXPECT_EQ(Save(s), first);
    world.calls.clear();
    plat::SetTestClock(50000);
    // The first Update after loading runs r3 and nothing else. The 800 ms count from this Update,
    // because the jump from 1000 to 50000 is not taken off, so F is set at 50800 and not at 50799.
    s.Update();
    EXPECT_EQ(world.calls.size(), 1u);
    EXPECT_TRUE(world.Called("Message 000000 r3"));
    plat::SetTestClock(50799);
    s.Update();
    EXPECT_EQ(Id("F"), 0);
    plat::SetTestClock(50800);
    s.Update();
    EXPECT_EQ(Id("F"), 1);

    // An unbound script saves and loads as empty.
    CScript empty;
    const Bytes none = Save(empty);
    ASSERT_TRUE(Load(empty, none));
    EXPECT_EQ(empty.owner, -1);
    EXPECT_EQ(empty.compiled, 0);
}

// A computer player whose script resigns in the middle of a rule pass leaves a reset script: what is
// saved then loads back, and saves again to the same bytes.
TEST_F(SaveTest, AScriptResetInARulePassSavesAndLoads)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool markers;
    };
    const Case cases[] = {
        {"second rule resigns", "#RULE { #DISABLE }\r\n#RULE { #RESIGN \"x\" }\r\n", false},
        {"markers held", "#RULE { #DISABLE }\r\n#RULE { #DISABLE }\r\n#RULE { #RESIGN \"x\" }\r\n", true},
        {"timer event resigns",
         "#RULE { #TIMEOUT !1 !1 #DISABLE }\r\n#RULE { #DISABLE }\r\n"
         "#EVENT (~TR_TIMEOUT_TRIGGERED !1) { #RESIGN \"x\" }\r\n",
         false},
    };
    for (const Case& c : cases)
    {
        // Each case compiles for computer player 1 and runs at most three Updates, 1500 ms apart
        // so the 1 s timer expires, until its script resigns; in the markers case every request
        // flag is raised first, so markers are held when the reset comes.
        Players[1].kind = PLAYER_COMPUTER;
        ASSERT_TRUE(Compile(c.text, 1)) << c.what;
        CScript& s = Players[1].script;
        if (c.markers)
            for (uint8_t& flag : Players[1].computerAI.requestFlags)
                flag = 1;
        for (int i = 0; i < 3 && s.owner == 1; i++)
        {
            plat::SetTestClock(plat::GetTickCount() + 1500);
            s.Update();
        }
        ASSERT_EQ(s.owner, -1) << c.what;
        ASSERT_EQ(Players[1].kind, PLAYER_DEFEATED) << c.what;
        // The reset script must load as unbound and uncompiled and then save back to the same
        // bytes.
        const Bytes saved = Save(s);
        CScript back;
        ASSERT_TRUE(Load(back, saved)) << c.what;
        EXPECT_EQ(back.owner, -1) << c.what;
        EXPECT_EQ(back.compiled, 0) << c.what;
        EXPECT_EQ(Save(back), saved) << c.what;
        // The flags are cleared so the next case starts with no held requests.
        for (uint8_t& flag : Players[1].computerAI.requestFlags)
            flag = 0;
    }
    // A save written before the reset put the cursor back: an empty script with a cursor and markers
    // left over still loads, as a reset script.
    CScript old;
    Bytes bytes = Save(old);
    // The word at 4 + 84 + 12 is the cursor; on an empty script a cursor of 2 loads as 0, whereas
    // a cursor of 3 on the three-rule script is refused in the damage cases.
    Put(bytes, 4 + 84 + 12, 2);
    CScript back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(back.ruleCursor, 0);
    EXPECT_EQ(Save(back), Save(old));
}

// A saved script's tables are allocated once for the counts read (growing eight rows at a time made a
// save with 65,536 timers take half a minute to load).
TEST_F(SaveTest, TablesTakeTheirReadCountAtOnce)
{
    CScript big;
    // Fills the timer table to ScriptMaxRows and adds 3000 identifiers, each with its own name
    // string; the loaded tables' capacities must equal those counts exactly, strings included.
    big.Init(0);
    constexpr int32_t Rows = ScriptMaxRows;
    big.timers.Reserve(Rows);
    for (int32_t i = 0; i < Rows; i++)
        big.timers.Add({1, static_cast<uint32_t>(i), 1000, 0});
    big.identifiers.Reserve(3000);
    for (int i = 0; i < 3000; i++)
        big.identifiers.Add({big.AddString(("v" + std::to_string(i)).c_str()), i, 0});
    const Bytes bytes = Save(big);
    CScript back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(back.timers.count, Rows);
    EXPECT_EQ(back.timers.capacity, Rows);
    EXPECT_EQ(back.identifiers.capacity, 3000);
    EXPECT_EQ(back.strings.capacity, 3000);
}

// A named change applied to a copy of a good section; the script is passed in so a change can find
// instruction rows by their command.
struct Damage
{
    const char* what;
    std::function<void(Bytes&, CScript&)> apply;
};

TEST_F(SaveTest, DamagedSectionsAreRefused)
{
    ASSERT_TRUE(Compile(Small)) << Players[0].script.resultText.c_str();
    CScript& s = Players[0].script;
    s.Update();
    const Bytes good = Save(s);
    // The offset of each table's count word: the owner 4, event rows 84, body and cursor 16, then
    // the identifier count and its 9-byte rows; after that come 17-byte rules, per-kind handler
    // lists, 108-byte conditions and 276-byte instructions.
    const size_t rulesAt = 4 + 84 + 16 + 4 + 9 * s.identifiers.count;
    size_t handlersAt = rulesAt + 4 + 17 * 3;
    size_t conditionsAt = handlersAt;
    for (int k = 0; k < ScriptEventCount; k++)
        conditionsAt += 4 + 49 * s.eventHandlers[k].count;
    const size_t instructionsAt = conditionsAt + 4 + 108 * 2;
    const size_t timersAt = instructionsAt + 4 + 276 * s.instructions.count;
    // Each change points a count, index or range past what the section holds, or breaks an order:
    // for example cursor 3 with three rules, identifier name 999 past the strings, a first
    // condition of 5 with two conditions, a first instruction 3 after a last of 2, 65537 timers,
    // 257 selected units, or 3 bytes cut from the end.
    const Damage cases[] = {
        {"owner", [](Bytes& b, CScript&) { Put(b, 0, 8); }},
        {"owner below -1", [](Bytes& b, CScript&) { Put(b, 0, -2); }},
        {"cursor", [](Bytes& b, CScript&) { Put(b, 4 + 84 + 12, 3); }},
        {"identifier count", [](Bytes& b, CScript&) { Put(b, 4 + 84 + 16, -1); }},
        {"identifier count above the bytes", [](Bytes& b, CScript&) { Put(b, 4 + 84 + 16, 60000); }},
        {"identifier name", [](Bytes& b, CScript&) { Put(b, 4 + 84 + 16 + 4 + 4, 999); }},
        {"rule range", [=](Bytes& b, CScript&) { Put(b, rulesAt + 4 + 1, 5); }},
        {"rule instructions reversed",
         [=](Bytes& b, CScript&)
         {
             Put(b, rulesAt + 4 + 9, 3);
             Put(b, rulesAt + 4 + 13, 2);
         }},
        {"handler keyword row", [](Bytes& b, CScript&) { Put(b, 4 + 4 * TR_TIMEOUT_TRIGGERED, 5); }},
        {"condition code", [=](Bytes& b, CScript&) { Put(b, conditionsAt + 4 + 104, 6); }},
        {"operand kind", [=](Bytes& b, CScript&) { Put(b, conditionsAt + 4, 5); }},
        {"query id", [=](Bytes& b, CScript&) { Put(b, conditionsAt + 4 + 108 + 4, 51); }},
        {"identifier operand", [=](Bytes& b, CScript&) { Put(b, conditionsAt + 4 + 4, 999); }},
        {"argument kind", [=](Bytes& b, CScript&) { Put(b, conditionsAt + 4 + 108 + 12, 1); }},
        {"execute process",
         [=](Bytes& b, CScript& s)
         {
             // Operands start 12 bytes into an instruction row and lie 52 bytes apart, so this is
             // the second word of the third operand.
             for (int i = 0; i < s.instructions.count; i++)
                 if (s.instructions[i].command == 6)
                     Put(b, instructionsAt + 4 + 276 * i + 12 + 52 * 2 + 4, 3);
         }},
        {"string operand",
         [=](Bytes& b, CScript& s)
         {
             // By the same layout, this is the second word of the second operand.
             for (int i = 0; i < s.instructions.count; i++)
                 if (s.instructions[i].command == 61) Put(b, instructionsAt + 4 + 276 * i + 12 + 52 + 4, 999);
         }},
        {"timer count", [=](Bytes& b, CScript&) { Put(b, timersAt, 65537); }},
        {"cut short", [](Bytes& b, CScript&) { b.resize(b.size() - 3); }},
        {"selection count", [](Bytes& b, CScript&) { Put(b, b.size() - 148, 257); }},
    };
    for (const Damage& d : cases)
    {
        Bytes bytes = good;
        d.apply(bytes, s);
        CScript target;
        bool error = false;
        // Every damaged section must fail with the error flag set and leave the target unbound
        // with no rules, so nothing read before the damage is kept.
        EXPECT_FALSE(Load(target, bytes, &error)) << d.what;
        EXPECT_TRUE(error) << d.what;
        EXPECT_EQ(target.owner, -1) << d.what;
        EXPECT_EQ(target.rules.count, 0) << d.what;
    }
    // A string over the limit is cut and logged.
    CScript plain;
    plain.Init(0);
    // A string 10 bytes over ScriptMaxString still loads, cut down to the limit, with a debug line
    // in the log.
    plain.AddString(std::string(ScriptMaxString + 10, 'y').c_str());
    CScript back;
    ASSERT_TRUE(Load(back, Save(plain)));
    EXPECT_EQ(std::strlen(back.GetString(0)), static_cast<size_t>(ScriptMaxString));
    EXPECT_NE(Log().find("#DEBUG: Script string constant exceeds the limit"), std::string::npos);
}
} // namespace
