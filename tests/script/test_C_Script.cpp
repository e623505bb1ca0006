/*
 * Tests the script compiler: keyword lookup, compiling source files into the identifier, rule,
 * condition, instruction, event and process tables, error messages with file and line, size and
 * run limits, and Reset. The ScriptTest helpers write files into a test folder, compile them for a
 * player, and read identifiers and the log back. While a CScriptSourceShare lives, it keeps the
 * source texts read by the first compile, and later players compile from those kept texts.
 * CompiledState turns everything a compile leaves into one string, so a shared compile can be
 * compared byte for byte with a compile of its own. Direct Compile calls here are always preceded
 * by Init for that player.
 */
#include "tests/script/ScriptTestWorld.h"

#include "engine/C_2DImage.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "world/C_SaveGame.h"

#include <cstring>

namespace
{
// One failing script: its text, the message expected before the file-and-line suffix, and the line
// the error is reported on.
struct BadCase
{
    const char* text;
    const char* message;
    int line;
};

class CompilerTest : public ScriptTest
{
};

TEST_F(CompilerTest, KeywordTableKeepsItsPositionsAndFirstMatch)
{
    CScript& s = Players[0].script;
    s.Init(0);
    // Init fills the keyword table, and the index checks below only hold once it has all
    // ScriptKeywordCount rows.
    ASSERT_EQ(s.keywords.count, ScriptKeywordCount);
    // The two lookups return different numbers for the same entry (4 and 3 for #EVENT); the test
    // pins both.
    EXPECT_EQ(s.FindKeywordIndex("#", "EVENT"), 4);
    EXPECT_EQ(s.FindKeyword("#", "EVENT"), 3);
    EXPECT_EQ(s.FindKeyword("#", "ADD_WOOD"), 89);
    EXPECT_EQ(s.FindKeywordIndex("?", "NUM_BUILDING_ALL"), 8);
    EXPECT_EQ(s.FindKeywordIndex("#", "SELECTION_GARRISON_KEEP"), 139);
    EXPECT_EQ(s.FindKeywordIndex("~", "TR_UNIT_DIED"), 140);
    EXPECT_EQ(s.FindKeywordIndex("~", "BATTLE_DEFEAT"), 160);
    // LET exists only under the "#" prefix, so the prefix is part of the match.
    EXPECT_EQ(s.FindKeyword("?", "LET"), -1);
    // Right after Init, no event is bound to a keyword row yet; compiling an #EVENT sets its row
    // (140 for TR_UNIT_DIED, as checked in a later test).
    for (int row : s.eventKeywordRows)
        EXPECT_EQ(row, -1);
    // Every row is found as the first row of its prefix and name; near misses find nothing.
    for (int row = 0; row < s.keywords.count; row++)
    {
        // A linear scan for the first row with the same prefix and name; a duplicated entry must
        // resolve to this first row.
        int first = 0;
        while (std::strcmp(s.keywords[first].prefix, s.keywords[row].prefix) != 0 ||
               std::strcmp(s.keywords[first].name, s.keywords[row].name) != 0)
            first++;
        EXPECT_EQ(s.FindKeywordIndex(s.keywords[row].prefix, s.keywords[row].name), first) << row;
    }
    // FindKeywordIndex matches exactly and with case: an empty, lowercase, shorter, longer or
    // space-padded name fails, as does a name that exists only under another prefix.
    for (const char* name : {"", "let", "LE", "LETT", "ADD_WOOD ", "TR_UNIT_DIED"})
        EXPECT_EQ(s.FindKeywordIndex("#", name), -1) << name;
    EXPECT_EQ(s.FindKeywordIndex(nullptr, "LET"), -1);
    EXPECT_EQ(s.FindKeywordIndex("#", nullptr), -1);
    s.Reset();
    // Reset empties the keyword table, so every lookup fails until the next Init.
    EXPECT_EQ(s.FindKeywordIndex("#", "LET"), -1);
}

TEST_F(CompilerTest, SharedSourcesReadEachFileOnceAndCompileTheSame)
{
    const std::string inc = File("shared_inc.ai", "#LET $I = !4\r\n");
    const std::string main = File("shared.ai", "#LET $A = !1\r\n#INCLUDE \"shared_inc.ai\"\r\n#RULE { #ADD_WOOD $A }\r\n");
    {
        // The share is scoped so that it dies before player 2 compiles.
        CScriptSourceShare share;
        for (int p : {0, 1})
        {
            Players[p].script.Init(p);
            ASSERT_TRUE(Players[p].script.Compile(main.c_str())) << p;
            if (p == 0)
            {
                // Later players read the texts kept from the first compile.
                WriteText(main, "#LET $A = !2\r\n");
                // Both files are rewritten after player 0's compile, yet player 1 still gets A = 1
                // and I = 4 from the kept texts.
                WriteText(inc, "#LET $I = !5\r\n");
            }
        }
        for (int p : {0, 1})
        {
            EXPECT_EQ(Id("A", p), 1);
            EXPECT_EQ(Id("I", p), 4);
            EXPECT_EQ(Players[p].script.rules.count, 1);
            EXPECT_EQ(Players[p].script.sourceFiles.count, 2);
        }
    }
    // Without a share the files are read again.
    Players[2].script.Init(2);
    ASSERT_TRUE(Players[2].script.Compile(main.c_str()));
    EXPECT_EQ(Id("A", 2), 2);
    EXPECT_EQ(Id("I", 2), INT32_MIN);
}

// Everything a compile leaves: the script's saved section, its compile fields, the owner's
// strategic numbers, the log lines written and the next random draw.
std::string CompiledState(int p, bool ok, size_t logFrom, const std::string& log)
{
    CScript& s = Players[p].script;
    CSaveGame save;
    save.mode = 0;
    // A 64 KiB save buffer; only save.position bytes of it are taken as the saved section.
    save.size = 1 << 16;
    save.body = new unsigned char[save.size];
    s.SaveGame(&save);
    std::string state(reinterpret_cast<const char*>(save.body), static_cast<size_t>(save.position));
    state += "|" + std::to_string(ok) + " " + std::to_string(s.compiled) + " " + std::to_string(s.compileFailed) +
             " " + std::to_string(s.compileBytes) + " " + std::to_string(s.compileRun) + " " +
             std::to_string(s.includeDepth) + " " + std::to_string(s.currentFile) + " " +
             std::to_string(s.defineMode) + " " + s.resultText.c_str() + "|";
    // debugFlags are appended as raw bytes, so a change in any flag byte changes the string.
    state.append(reinterpret_cast<const char*>(s.debugFlags), sizeof(s.debugFlags));
    for (int32_t n : Players[p].computerAI.strategicNumbers)
        state += std::to_string(n) + ",";
    // The next random draw is part of the state, so a compile that consumed a different number of
    // draws compares unequal.
    state += "|" + log.substr(logFrom) + "|" + std::to_string(RandomInt(1000000));
    return state;
}

// A script compiled again while a share lives (copied from the first player's compile where it
// can be) ends exactly as a compile of its own, with its own owner and random draws.
TEST_F(CompilerTest, SharedCompileEndsAsAFreshCompile)
{
    // The include adds a debug flag, a player-dependent variable, an event handler and a string,
    // so every table kind is filled.
    File("copy_inc.ai", "#DEBUG_MODULE\r\n#LET $D = ?GET_PLAYER_ID\r\n#EVENT (~TR_UNIT_DIED $D) { #DISABLE }\r\n"
                        "#LET $INNER = \"text\"\r\n");
    // The body draws a random number, writes a strategic number indexed by the player id, includes
    // a file and defines a process and a rule, so its results differ per player.
    const std::string body = "#LET %!0 = !12\r\n#EVAL $AT = ?RANDOM !600 !780 + !0\r\n#LET $ME = ?GET_PLAYER_ID\r\n"
                             "#LET %$ME = $AT\r\n#INCLUDE \"copy_inc.ai\"\r\n#PROCESS @P { #ADD_WOOD !1 }\r\n"
                             "#RULE ($AT > !0) (?NUM_WOOD < !5) {\r\n #EXECUTE @P\r\n #LET $S = \"x\"\r\n}\r\n"
                             "#EVAL $LAST = $ME * !3\r\n";
    const std::string cases[] = {
        body,
        // A top-level command other than #LET and #EVAL: each player compiles the text.
        body + "#TIMEOUT !1 !60\r\n#EVAL $AFTER = ?RANDOM !1 !9 + !0\r\n",
        // A failing compile.
        body + "#RULE { #NO_SUCH }\r\n",
        // A body left open at the end.
        body + "#RULE (?NUM_WOOD > !1) {\r\n #ADD_GOLD !1\r\n",
    };
    for (size_t c = 0; c < std::size(cases); c++)
    {
        const std::string path = File("copy" + std::to_string(c) + ".ai", cases[c]);
        // Each compile starts from the same seed and the same junk values (flags 7, event rows 99,
        // bodyEvent 5), so any field a compile leaves untouched still matches between the shared
        // and the fresh run.
        const auto compile = [&](int p)
        {
            CScript& s = Players[p].script;
            SeedRandom(100 + static_cast<uint32_t>(p));
            for (int32_t& n : Players[p].computerAI.strategicNumbers)
                n = 0;
            // Fields a compile may leave as they were.
            std::memset(s.debugFlags, 7, sizeof(s.debugFlags));
            for (int32_t& row : s.eventKeywordRows)
                row = 99;
            s.bodyEvent = 5;
            const size_t from = Log().size();
            s.Init(p);
            const bool ok = s.Compile(path.c_str());
            return CompiledState(p, ok, from, Log());
        };
        std::string shared[4];
        {
            CScriptSourceShare share;
            // The program path is given to the share before any player compiles.
            share.KeepProgram(path.c_str());
            for (int p = 1; p < 4; p++)
                shared[p] = compile(p);
        }
        // Players 2 and 3 must end differently, which shows the shared compiles did not simply
        // repeat one player's result.
        EXPECT_NE(shared[2], shared[3]) << c;
        // The second compile has no share; each player's result must equal its shared one exactly.
        for (int p = 1; p < 4; p++)
            EXPECT_EQ(shared[p], compile(p)) << "case " << c << " player " << p;
    }
}

TEST_F(CompilerTest, GoodScriptsFillTheTables)
{
    // Lowercase "#let $x" is accepted and defines X; C and D first appear inside the EVAL, read as
    // 0, and C is defined by that use.
    ASSERT_TRUE(Compile("#let $x = !5\r\n"
                        "#LET $A = !5\r\n#LET $B = $A\r\n"
                        "#EVAL $Y = $C + $D\r\n"
                        "#LET $N = !-3\r\n#LET $H = !0x10\r\n"
                        "#LET $S = \"Hello\"\r\n"
                        "#RULE () { #ADD_WOOD !100 }\r\n"
                        "#RULE { #ADD_STONE !1 }\r\n"
                        "#RULE ($A <> !4) ($A <= !5) ($A >= !5) { #ADD_GOLD $A }\r\n"
                        "#EVENT (~TR_UNIT_DIED !7) { #DISABLE }\r\n"
                        "#PROCESS @P { #ADD_WOOD !1 }\r\n"))
        << Players[0].script.resultText.c_str();
    CScript& s = Players[0].script;
    EXPECT_EQ(Id("X"), 5);
    EXPECT_EQ(Id("A"), 5);
    EXPECT_EQ(Id("B"), 5);
    EXPECT_EQ(Id("C"), 0);
    EXPECT_EQ(Id("Y"), 0);
    EXPECT_EQ(Id("N"), -3);
    // The hex operand !0x10 gives 16.
    EXPECT_EQ(Id("H"), 16);
    EXPECT_STREQ(s.GetString(Id("S")), "Hello");
    ASSERT_EQ(s.rules.count, 3);
    // An empty condition list "()" and a rule with no conditions both leave firstCondition at -1.
    EXPECT_EQ(s.rules[0].firstCondition, -1);
    EXPECT_EQ(s.rules[1].firstCondition, -1);
    // Condition ranges are inclusive: three conditions give last - first = 2.
    EXPECT_EQ(s.rules[2].lastCondition - s.rules[2].firstCondition, 2);
    // The comparisons <>, <= and >= compile to codes 1, 3 and 5, in source order.
    const uint32_t codes[3] = {1, 3, 5};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(s.conditions[s.rules[2].firstCondition + i].code, codes[i]);
    // The rule's instruction stores the ADD_WOOD keyword row, 89, which is the number FindKeyword
    // gave.
    EXPECT_EQ(s.instructions[s.rules[0].firstInstruction].command, 89u);
    EXPECT_EQ(s.eventKeywordRows[TR_UNIT_DIED], 140);
    EXPECT_EQ(s.eventHandlers[TR_UNIT_DIED].count, 1);
    EXPECT_EQ(s.processes.count, 1);
    EXPECT_EQ(s.compiled, 1);
    EXPECT_STREQ(s.resultText.c_str(), "Succesful");
    EXPECT_NE(Log().find("Compiling AI script:" + folder + "/main.ai"), std::string::npos);
}

TEST_F(CompilerTest, LocaleKeyStoresItsText)
{
    TheLocalizer.Clear();
    const std::string locale = File("loc.txt", "SCRIPT_HELLO, \"Hello there\"\r\n");
    // A string constant equal to a loaded localisation key is stored as its text; any other string
    // stays literal.
    TheLocalizer.LoadFile(locale.c_str());
    ASSERT_TRUE(Compile("#LET $S = \"SCRIPT_HELLO\"\r\n#LET $T = \"not a key\"\r\n"));
    EXPECT_STREQ(Players[0].script.GetString(Id("S")), "Hello there");
    EXPECT_STREQ(Players[0].script.GetString(Id("T")), "not a key");
    // The localizer is cleared so the key does not reach later tests.
    TheLocalizer.Clear();
}

TEST_F(CompilerTest, TopLevelExecuteLeavesNoBodyOpen)
{
    // A top-level #EXECUTE runs at compile time: with A = 5 the condition holds, so only P runs
    // and R becomes 1.
    ASSERT_TRUE(Compile("#LET $A = !5\r\n"
                        "#PROCESS @P { #LET $R = !1 }\r\n"
                        "#PROCESS @Q { #LET $R = !2 }\r\n"
                        "#EXECUTE ($A > !3) @P @Q\r\n"
                        "#RULE {\r\n #ADD_WOOD !1\r\n #ADD_GOLD !2\r\n}\r\n"))
        << Players[0].script.resultText.c_str();
    CScript& s = Players[0].script;
    EXPECT_EQ(Id("R"), 1);
    ASSERT_EQ(s.rules.count, 1);
    // The top-level #EXECUTE leaves no body open, so both instructions of the later rule go to
    // that rule (last - first = 1).
    EXPECT_EQ(s.rules[0].lastInstruction - s.rules[0].firstInstruction, 1);
    EXPECT_EQ(s.instructions[s.rules[0].lastInstruction].command, 91u);
}

TEST_F(CompilerTest, BadScriptsReportMessageFileAndLine)
{
    // The last two cases check which line is reported: a #SHUT_DOWN outside a body fails on its
    // own line, and one reached through an #EXECUTE fails on the line of that #EXECUTE.
    const BadCase cases[] = {
        {"}", "} found, but no code-body definition started", 1},
        {"#RULE (!1 ! !2) {", "Comparasion operator expected", 1},
        {"#RULE (!1 = !2 {", "\")\" expected", 1},
        {"#RULE (!1 = !2) #ADD_WOOD !1", "\"{\" expected", 1},
        {"#EVENT (~TR_UNIT_DIED ?NUM_WOOD) {", "Only constant value or variable allowed", 1},
        {"#EVENT (~NO_SUCH !1) {", "Unknown event identifier \"NO_SUCH\"", 1},
        {"#EVENT ~TR_UNIT_DIED", "\"(\" expected", 1},
        {"#EXECUTE @Q", "Unknow process identifier \"Q\"", 1},
        {"#PROCESS @P { }\r\n#EXECUTE @P @Q", "no else statement allowed without condition", 2},
        {"#PROCESS @P { }\r\n#PROCESS @P { }", "process name is already defined \"P\"", 2},
        {"#PROCESS @P { #EXECUTE @P", "No #EXECUTE allowed in a process", 1},
        {"#EVAL $A = !1 ^ !2", "Illegal EVAL operator, only + - * / \\ allowed", 1},
        {"#LET %$N = !1", "Unknown identifier \"N\"", 1},
        {"#LET $A = ?RANDOM !1 ?GAME_TIMER", "Illegal operand prefix \"?\"", 1},
        {"#LET !5 = !3", "!5 Invalid operand type for destination", 1},
        {"#LET $A !3", "\"=\" expected", 1},
        {"#LET $A = %#", "Invalid strategic number index operand", 1},
        {"#LET $A = ?NOPE", "Unknown function identifier \"NOPE\"", 1},
        {"\r\n\r\n#LET $A = \"open", "Invalid operand prefix \"INVALID STRING VALUE\"", 3},
        {"#ADD_WOOD !100", "No code-body definition started", 1},
        {"#RULE {\r\n#ADD_WOOD !1 !100", "Invalid token prefix \"!\"", 2},
        {"#RULE { #ADD_WOOD ?NUM_WOOD }", "Function parameter can only be constant or variable", 1},
        {"#RULE { #ADD_WOOD $Q }", "Unknown identifier \"Q\"", 1},
        {"#RULE { #RULE", "No subrules are allowed", 1},
        {"#RULE { #EVENT", "No subevents are allowed", 1},
        {"#RULE { #PROCESS", "No subprocesses are allowed", 1},
        {"#FROB", "Unknown token/function \"FROB\"", 1},
        {"LET", "Invalid token prefix \"LET\"", 1},
        {"#INCLUDE nope", "Constant string value expected", 1},
        {"#INCLUDE \"missing.ai\"", "Include file not found", 1},
        {"#INCLUDE \"../main.ai\"", "Include file not found", 1},
        {"#LET $A = !1\r\n#SHUT_DOWN", "No code-body definition started", 2},
        {"#PROCESS @P { #SHUT_DOWN }\r\n#EXECUTE @P\r\n#LET $A = !1", "Script was reset while compiling", 2},
    };
    for (const BadCase& c : cases)
    {
        EXPECT_FALSE(Compile(c.text)) << c.text;
        // Every message ends with the quoted file path and the 1-based line number.
        const std::string expected =
            std::string(c.message) + " in \"" + folder + "/main.ai\" line " + std::to_string(c.line);
        EXPECT_STREQ(Players[0].script.resultText.c_str(), expected.c_str()) << c.text;
        // A failed compile always leaves compiled at 0.
        EXPECT_EQ(Players[0].script.compiled, 0) << c.text;
    }
    EXPECT_NE(Log().find("!!! AI file compilation error !!!"), std::string::npos);
}

TEST_F(CompilerTest, IncludesReportTheirOwnFileAndLine)
{
    File("inc.ai", "#LET $I = !4\r\n\r\n\r\n\r\n\r\n#RULE {\r\n#ADD_WOOD $NOPE }\r\n");
    // The error inside the include is reported with the include's path and its own line, 7, not a
    // line of main.
    EXPECT_FALSE(Compile("#LET $A = !1\r\n#INCLUDE \"inc.ai\"\r\n"));
    EXPECT_STREQ(Players[0].script.resultText.c_str(),
                 ("Unknown identifier \"NOPE\" in \"" + folder + "/inc.ai\" line 7").c_str());
    // A good include inside a body, and a failing main after it: not compiled.
    File("body.ai", "#ADD_WOOD !5\r\n");
    // An include inside an open body adds its instructions to that rule, ahead of the ADD_GOLD
    // that follows.
    ASSERT_TRUE(Compile("#RULE {\r\n#INCLUDE \"body.ai\"\r\n#ADD_GOLD !1 }\r\n"));
    CScript& s = Players[0].script;
    EXPECT_EQ(s.rules[0].lastInstruction - s.rules[0].firstInstruction, 1);
    EXPECT_EQ(s.sourceFiles.count, 2);
    // sourceFile 1 is the included file; main is entry 0.
    EXPECT_EQ(s.instructions[s.rules[0].firstInstruction].sourceFile, 1);
    // The included instruction has no open body, and the stray "}" fails, so nothing is compiled.
    EXPECT_FALSE(Compile("#INCLUDE \"body.ai\"\r\n}\r\n"));
    EXPECT_EQ(Players[0].script.compiled, 0);
    // A missing main file reports line 1.
    Players[0].script.Init(0);
    EXPECT_FALSE(Players[0].script.Compile((folder + "/none.ai").c_str()));
    EXPECT_STREQ(Players[0].script.resultText.c_str(),
                 ("File not found \"" + folder + "/none.ai\" in \"" + folder + "/none.ai\" line 1").c_str());
}

TEST_F(CompilerTest, LimitsEndCompilesCleanly)
{
    // A self-include ends at the nesting limit.
    File("self.ai", "#INCLUDE \"self.ai\"\r\n");
    Players[0].script.Init(0);
    // Each nesting level adds one source file, so the self-include stops with exactly
    // ScriptMaxIncludeDepth entries.
    EXPECT_FALSE(Players[0].script.Compile((folder + "/self.ai").c_str()));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("Include nesting too deep"),
              std::string::npos);
    EXPECT_EQ(Players[0].script.sourceFiles.count, ScriptMaxIncludeDepth);

    // Strings at the limit and one past it.
    EXPECT_TRUE(Compile("#LET $S = \"" + std::string(ScriptMaxString, 'x') + "\"\r\n"));
    EXPECT_FALSE(Compile("#LET $S = \"" + std::string(ScriptMaxString + 1, 'x') + "\"\r\n"));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("String constant too long"),
              std::string::npos);

    // All files of one compile: 4 MiB.
    std::string big(ScriptMaxSourceBytes + 1, ' ');
    // The limit counts the bytes of all files in one compile: one space over the limit fails,
    // while exactly the limit compiles.
    EXPECT_FALSE(Compile(big));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("Script file too large"),
              std::string::npos);
    big.resize(ScriptMaxSourceBytes);
    EXPECT_TRUE(Compile(big));

    // Rows: 65,536 rules fit, one more does not.
    std::string many;
    // Each empty "#RULE{}" takes one row, so ScriptMaxRows rules fit and one more fills the table.
    for (int i = 0; i < ScriptMaxRows; i++)
        many += "#RULE{}";
    EXPECT_TRUE(Compile(many));
    EXPECT_FALSE(Compile(many + "#RULE{}"));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("Script table full"), std::string::npos);
}

TEST_F(CompilerTest, CompileTimeRunsAreBounded)
{
    // 65,536 instructions per compile-time statement, nested events included.
    std::string first, second;
    for (int i = 0; i < 20000; i++)
        first += "#EVAL $A = $A + !1\r\n";
    for (int i = 0; i < 30000; i++)
        second += "#EVAL $A = $A + !1\r\n";
    const std::string processes =
        "#PROCESS @P {\r\n" + first + "#SEND_COMMAND_TO_PLAYER !0 !1 }\r\n#PROCESS @Q {\r\n" + second +
        "#SEND_COMMAND_TO_PLAYER !0 !1 }\r\n#EVENT (~MESSAGE_RECEIVED !0 !1) { #EXECUTE @Q }\r\n";
    // P runs 20,000 evals and then messages player 0, which fires the event that runs Q's 30,000,
    // so together they pass the per-statement limit; the nested event counts toward that limit.
    ASSERT_TRUE(Compile(processes + "#EXECUTE @P\r\n")) << Players[0].script.resultText.c_str();
    EXPECT_EQ(Id("A"), ScriptMaxEntryRun - 5);
    EXPECT_NE(Log().find("#DEBUG: Script instruction limit reached"), std::string::npos);
    // 1,048,576 per compile.
    std::string runs = "#PROCESS @P {\r\n" + first + second + "}\r\n";
    // 20 runs of 50,000 evals total 1,000,000, under 1,048,576; the 21st brings the total to
    // 1,050,000, and A shows it finished before the compile failed.
    for (int i = 0; i < 21; i++)
        runs += "#EXECUTE @P\r\n";
    EXPECT_FALSE(Compile(runs));
    EXPECT_NE(
        std::string(Players[0].script.resultText.c_str()).find("Too many instructions run while compiling"),
        std::string::npos);
    EXPECT_EQ(Id("A"), 50000 * 21);
}

TEST_F(CompilerTest, ResetKeepsCapacitiesAndDefineKeepsOneRow)
{
    ASSERT_TRUE(Compile("#RULE { #ADD_WOOD !1 }\r\n"));
    CScript& s = Players[0].script;
    const int rules = s.rules.capacity, instructions = s.instructions.capacity,
              keywords = s.keywords.capacity;
    // Reset unbinds the owner and empties the tables but keeps their capacities, so compiling the
    // same script again does not grow them.
    s.Reset();
    EXPECT_EQ(s.owner, -1);
    EXPECT_EQ(s.rules.count, 0);
    EXPECT_EQ(s.rules.capacity, rules);
    ASSERT_TRUE(Compile("#RULE { #ADD_WOOD !1 }\r\n"));
    EXPECT_EQ(s.rules.capacity, rules);
    EXPECT_EQ(s.instructions.capacity, instructions);
    EXPECT_EQ(s.keywords.capacity, keywords);

    // With defineMode 1, defining an existing name returns its row and overwrites its value; with
    // defineMode 0, a new name is refused with -1.
    s.defineMode = 1;
    const int a = s.DefineIdentifier("Z", 1);
    EXPECT_EQ(s.DefineIdentifier("Z", 2), a);
    s.defineMode = 0;
    EXPECT_EQ(s.DefineIdentifier("W", 2), -1);
    EXPECT_EQ(s.identifiers[a].value, 2);
}

TEST_F(CompilerTest, IdentifierTextsAndTags)
{
    ASSERT_TRUE(Compile("#LET $V = !3\r\n#LET $S0 = \"a\"\r\n#LET $S1 = \"b\"\r\n#LET $NEG = !-1\r\n"));
    CScript& s = Players[0].script;
    ASSERT_GT(s.strings.count, 3);
    CStr text;
    s.GetIdentifierText("v", text);
    // Name lookup here ignores case; V's value 3 is also a valid string index, so its text shows
    // the number followed by that string.
    EXPECT_STREQ(text.c_str(), (std::string("3   String:") + s.GetString(3)).c_str());
    s.GetIdentifierText("neg", text);
    // -1 is not a string index, so only the number is shown.
    EXPECT_STREQ(text.c_str(), "-1");
    s.SetIdentifierValue("neg", 4);
    EXPECT_EQ(Id("NEG"), 4);
    s.GetIdentifierText("unknown", text);
    EXPECT_STREQ(text.c_str(), "");

    struct TagCase
    {
        uint32_t kind;
        const char* text;
        const char* shown;
    };
    // Kind 1 replaces the first %n with the value 7 and leaves any later %n; kind 0 shows the text
    // as it is.
    const TagCase tags[] = {
        {1, "%n of %n", "7 of %n"}, {0, "%n left", "%n left"}, {1, "no value", "no value"}};
    for (const TagCase& t : tags)
    {
        s.screenTags.Clear();
        s.screenTags.Add({1, t.kind, 0xFFFFFF, s.AddString(t.text), 7, 0});
        s.GetScreenTagText(0, text);
        EXPECT_STREQ(text.c_str(), t.shown);
    }
}

TEST_F(CompilerTest, ImagesAreFreedOnceAndForgottenFirst)
{
    CScript& s = Players[0].script;
    s.Init(0);
    // Twenty rows force the image table past a capacity of 16.
    for (int i = 0; i < 20; i++)
    {
        TScriptOwnedObject row;
        row.id = static_cast<uint32_t>(i);
        row.image = std::make_unique<C2DImage>();
        row.image->width = i;
        s.images.Add(std::move(row));
    }
    EXPECT_GT(s.images.capacity, 16);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(s.images[s.FindImage(static_cast<uint32_t>(i))].image->width, i);
    s.Reset();
    // Reset hands each of the 20 images to the world's forget hook, then empties the table.
    EXPECT_EQ(world.forgotten, 20);
    EXPECT_EQ(s.images.count, 0);
}
} // namespace
