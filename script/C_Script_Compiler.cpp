/*
 * Compiles script text into the CScript tables. CompileSource reads each top-level `#` keyword and
 * hands it to a Compile* method; those parse operands and conditions and pass each instruction to
 * AddInstruction, which stores it in the open `{...}` body or, outside any body, runs it at once
 * through RunAtCompileTime. While a CScriptSourceShare exists, file texts and their token runs are
 * kept by path. A program whose path was registered with KeepProgram is recorded on its first
 * compile, and later fresh scripts copy it instead of compiling again. The body state and
 * includeDepth carry across nested #INCLUDE compiles, which reenter Compile, and Recording is set
 * only around the outermost recorded compile.
 */
#include "script/C_Script.h"

#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"
#include "engine/GlobalFunc_Paths.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Read before and after each compile-time run; the difference is charged to compileRun against
// ScriptMaxCompileRun.
int64_t ScriptInstructionsRun(); // C_Script_Commands.cpp

// A program a CScriptSourceShare keeps, by the path of its first file: the tables
// as parsed (every variable still 0) and the compile-time steps in order, so another script can
// take it instead of compiling the same texts again. Only a compile whose top-level instructions
// are all #LET and #EVAL is kept: those write variables and strategic numbers only, so the parse
// does not depend on them and running them again for the other script gives its own values (its
// owner, the random draws in the same order).
struct TSharedProgram
{
    // Set as soon as the first compile of this path starts, so that compile is the only one that
    // records; later compiles either copy the entry or compile from source.
    bool recorded = false;
    // Cleared by RunAtCompileTime when a top-level instruction other than #LET (command 0) or
    // #EVAL (command 1) runs, and by Compile when the recorded compile fails or does not end at
    // depth 0.
    bool copyable = true;
    std::vector<std::string> sourceFiles;
    std::vector<TScriptIdentifier> identifiers;
    std::vector<TScriptRule> rules;
    std::vector<TScriptEventHandler> eventHandlers[ScriptEventCount];
    int32_t eventKeywordRows[ScriptEventCount] = {};
    std::vector<TScriptCondition> conditions;
    std::vector<TScriptInstruction> instructions;
    std::vector<std::string> strings;
    std::vector<TScriptProcess> processes;
    // The body state as the recorded compile left it, put back after the steps are replayed.
    int32_t bodyKind = 0;
    int32_t bodyIndex = -1;
    int32_t bodyEvent = 0;
    // True when any event table got a handler; only then does the copy take bodyEvent.
    bool eventCompiled = false;
    int32_t deepest = 0; // the deepest include level: debugFlags 1..deepest were set
    // Indexed by include level, as CompileSource sets them; 0 is not used by #DEBUG_MODULE.
    uint8_t debugFlags[256] = {};
    // The summed size of all files read, counted against ScriptMaxSourceBytes.
    int64_t compileBytes = 0;
    // In order: >= 0 runs runs[step]; < 0 logs the start of source file -1 - step.
    std::vector<int32_t> steps;
    // Each #LET or #EVAL is pushed here before it is run, and the matching index goes into steps.
    std::vector<TScriptInstruction> runs;
};

namespace
{
// Compares N bytes, the text's terminator included, against the 0 that std::string keeps after its
// last character, so "RULE" matches only "RULE" and not "RULES"; the size check keeps the read
// within that terminator.
template <size_t N>
bool Is(const std::string& token, const char (&text)[N])
{
    // Tokens end at their first 0 byte as the texts do.
    return token.size() >= N - 1 && std::memcmp(token.data(), text, N) == 0;
}

// Needs two characters, so a lone `"` is not taken as both an opening and a closing quote.
bool IsQuoted(const std::string& token)
{
    const size_t n = token.size();
    return n >= 2 && token[0] == '"' && token[n - 1] == '"';
}

// A number token's value as CStr::ToInt reads it (0 for anything else).
int32_t NumberOf(const std::string& token)
{
    return CStr::ToInt(token.data(), static_cast<int>(token.size()), nullptr);
}

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Quote(const char* text)
{
    return std::string("\"") + text + "\"";
}

// The texts read while a CScriptSourceShare lives, by path as given.
struct TSharedSource
{
    int size = 0;     // the file's size
    std::string text; // as the tokenizer holds it (line ends already made CR)
    // Its tokens, read once when the text is compiled again.
    bool haveRun = false;
    TTokenRun run;
};
// Null unless a CScriptSourceShare owns the maps; lookups then find nothing and ShareSource stores
// nothing.
std::unordered_map<std::string, TSharedSource>* SharedSources = nullptr;

TSharedSource* FindSharedSource(const char* path)
{
    if (!SharedSources) return nullptr;
    const auto it = SharedSources->find(path);
    return it == SharedSources->end() ? nullptr : &it->second;
}

// Replaces any entry already held for the path and drops its token run, so tokens of an older text
// are never replayed. A null text is stored as empty.
void ShareSource(const char* path, int size, const char* text, int length)
{
    if (!SharedSources) return;
    TSharedSource& source = (*SharedSources)[path];
    source.size = size;
    source.text.assign(text ? text : "", text ? length : 0);
    source.haveRun = false;
    source.run = TTokenRun();
}

// Entries come only from KeepProgram, so Compile records or copies only paths that were
// registered.
std::unordered_map<std::string, TSharedProgram>* SharedPrograms = nullptr;

// The compile being recorded, and its script.
TSharedProgram* Recording = nullptr;
const CScript* RecordingScript = nullptr;

// Replaces the vector's rows with the table's rows.
template <class T> void CopyRows(std::vector<T>& to, const T_Array<T>& from)
{
    to.assign(from.begin(), from.end());
}

// Appends without clearing, so CopySharedProgram relies on Compile calling it only after IsFresh()
// returned true.
template <class T> void CopyRows(T_Array<T>& to, const std::vector<T>& from)
{
    for (const T& row : from)
        to.Add(row);
}

// Keeps the define mode for one scope and puts it back.
struct TDefineScope
{
    // Sets the mode for the scope and restores the saved value on every way out, early error
    // returns included.
    TDefineScope(uint8_t& mode, uint8_t value) : field(mode), saved(mode) { field = value; }
    ~TDefineScope() { field = saved; }
    uint8_t& field;
    uint8_t saved;
};
} // namespace

// Only the first error of a compile is logged and kept in resultText, in the form `<message> in
// "<name>" line <n>`; later reports return at once because compileFailed stays 1 until the next
// top-level compile clears it.
void CScript::ReportError(CTokenizer& tokenizer, const char* message)
{
    if (compileFailed) return;
    compileFailed = 1;
    const std::string line = std::string(message) + " in \"" + tokenizer.name.c_str() + "\" line " +
                             std::to_string(tokenizer.line);
    TheLog.Write("!!! AI file compilation error !!!");
    TheLog.Write(line.c_str());
    resultText = line.c_str();
}

// A table may take a row only while its count is below ScriptMaxRows; at ScriptMaxRows - 1 one
// more row still fits.
bool CScript::CheckRoom(CTokenizer& tokenizer, int count)
{
    if (count < ScriptMaxRows) return true;
    ReportError(tokenizer, "Script table full");
    return false;
}

// Chooses between compiling from source, copying a recorded program and recording a new one.
// Nested includes, a missing share, a recording already under way and a script that is not fresh
// all compile from source, as do paths never passed to KeepProgram.
bool CScript::Compile(const char* path)
{
    // A null path is treated as the empty path, so the map lookup and the strlen in CompileSource
    // have a string to read.
    if (!path) path = "";
    if (includeDepth != 0 || !SharedPrograms || Recording || !IsFresh()) return CompileSource(path);
    const auto found = SharedPrograms->find(path);
    if (found == SharedPrograms->end()) return CompileSource(path);
    TSharedProgram& program = found->second;
    if (program.recorded) return program.copyable ? CopySharedProgram(program) : CompileSource(path);

    program.recorded = true;
    Recording = &program;
    RecordingScript = this;
    // During this call CompileSource and RunAtCompileTime append file starts and #LET/#EVAL runs
    // to program.steps.
    const bool ok = CompileSource(path);
    Recording = nullptr;
    RecordingScript = nullptr;
    // The entry stays copyable only if nothing cleared the flag, the compile succeeded, no error
    // was reported and the depth is back to 0.
    program.copyable = program.copyable && ok && compiled && !compileFailed && includeDepth == 0;
    if (!program.copyable)
    {
        // A failed recording leaves an empty entry marked recorded and not copyable, so every
        // later compile of this path reads the source and none records again.
        program = TSharedProgram();
        program.recorded = true;
        program.copyable = false;
        return ok;
    }
    // The snapshot is taken from the tables after the whole compile, includes and compile-time
    // runs included.
    for (int i = 0; i < sourceFiles.count; i++)
        program.sourceFiles.emplace_back(sourceFiles.items[i]->c_str());
    CopyRows(program.identifiers, identifiers);
    for (TScriptIdentifier& row : program.identifiers)
        row.value = 0; // as defined; the steps run again
    CopyRows(program.rules, rules);
    for (int kind = 0; kind < ScriptEventCount; kind++)
    {
        CopyRows(program.eventHandlers[kind], eventHandlers[kind]);
        program.eventKeywordRows[kind] = eventKeywordRows[kind];
        // Once true it stays true, so any event kind with handlers sets it.
        program.eventCompiled = program.eventCompiled || eventHandlers[kind].count > 0;
    }
    CopyRows(program.conditions, conditions);
    CopyRows(program.instructions, instructions);
    program.strings.reserve(static_cast<size_t>(strings.count));
    for (int i = 0; i < strings.count; i++)
        program.strings.emplace_back(GetString(i));
    CopyRows(program.processes, processes);
    program.bodyKind = bodyKind;
    program.bodyIndex = bodyIndex;
    program.bodyEvent = bodyEvent;
    std::memcpy(program.debugFlags, debugFlags, sizeof(debugFlags));
    program.compileBytes = compileBytes;
    return ok;
}

// Rebuilds the tables of a fresh script from a recorded program and then replays its compile-time
// steps, so variables and strategic numbers get this script's own values. The strings are added in
// their recorded order, before any rows that hold indices returned by AddString.
bool CScript::CopySharedProgram(const TSharedProgram& program)
{
    compileBytes = program.compileBytes;
    compileRun = 0;
    compileFailed = 0;
    resultText = "Succesful";
    for (const std::string& file : program.sourceFiles)
        sourceFiles.Add(file.c_str());
    for (const std::string& text : program.strings)
        AddString(text.c_str());
    CopyRows(identifiers, program.identifiers);
    CopyRows(rules, program.rules);
    for (int kind = 0; kind < ScriptEventCount; kind++)
    {
        CopyRows(eventHandlers[kind], program.eventHandlers[kind]);
        // Keyword rows are taken only for event kinds that have handlers; the others keep what
        // this script already holds.
        if (!program.eventHandlers[kind].empty()) eventKeywordRows[kind] = program.eventKeywordRows[kind];
    }
    CopyRows(conditions, program.conditions);
    CopyRows(instructions, program.instructions);
    CopyRows(processes, program.processes);
    // Only levels 1 to deepest were written while recording, so only those are copied.
    std::memcpy(debugFlags + 1, program.debugFlags + 1, static_cast<size_t>(program.deepest));

    // The tokenizer only supplies a name to errors reported while a step runs; it holds the first
    // source file's path.
    CTokenizer tokenizer;
    tokenizer.name = program.sourceFiles.empty() ? "" : program.sourceFiles[0].c_str();
    for (const int32_t step : program.steps)
    {
        if (step < 0)
        {
            // A negative step -1 - i names source file i: -1 is file 0 and -3 is file 2, logged as
            // the compile itself would.
            TheLog.Write((std::string("Compiling AI script:") + program.sourceFiles[static_cast<size_t>(-1 - step)]).c_str());
            continue;
        }
        // A #LET or #EVAL runs once, as in the compile it was recorded from: no error can follow.
        TScriptInstruction instruction = program.runs[static_cast<size_t>(step)];
        RunAtCompileTime(tokenizer, instruction);
    }
    bodyKind = program.bodyKind;
    bodyIndex = program.bodyIndex;
    if (program.eventCompiled) bodyEvent = program.bodyEvent;
    // The copy always ends as a successful compile.
    compiled = 1;
    return true;
}

// Compiles one file into the tables and is reentered through CompileInclude for each #INCLUDE.
// Counters and the failed flag are reset only at depth 0, so the byte and run budgets and the
// first error span the file and all its includes.
bool CScript::CompileSource(const char* path)
{
    if (includeDepth == 0)
    {
        compileBytes = 0;
        compileRun = 0;
        compileFailed = 0;
    }
    CTokenizer tokenizer;
    tokenizer.name = path;
    // These checks come before includeDepth and sourceFiles change, so a refused file leaves both
    // untouched.
    if (includeDepth >= ScriptMaxIncludeDepth)
    {
        ReportError(tokenizer, "Include nesting too deep");
        return false;
    }
    if (sourceFiles.count >= ScriptMaxSourceFiles)
    {
        ReportError(tokenizer, "Too many source files");
        return false;
    }
    if (static_cast<int>(std::strlen(path)) > ScriptMaxPath)
    {
        ReportError(tokenizer, "Source file path too long");
        return false;
    }

    includeDepth++;
    // The level's debug flag is cleared so that a #DEBUG_MODULE in an earlier file at the same
    // level does not carry over.
    debugFlags[includeDepth] = 0;
    // currentFile is the index in sourceFiles that instructions are tagged with; it is put back
    // after this file so the includer's later instructions keep its own index.
    const int savedFile = currentFile;
    sourceFiles.Add(path);
    currentFile = sourceFiles.count - 1;
    // After an error the first error text is kept.
    if (!compileFailed) resultText = "Succesful";
    TheLog.Write((std::string("Compiling AI script:") + path).c_str());
    if (Recording && RecordingScript == this)
    {
        // The file start is recorded as -1 - index, the negative step CopySharedProgram logs
        // again.
        Recording->steps.push_back(-1 - currentFile);
        if (includeDepth > Recording->deepest) Recording->deepest = includeDepth;
    }

    // If a run changes resetCount, the tables were reset under the compile; this snapshot lets the
    // loop stop.
    const uint32_t resets = resetCount;
    bool ok = false;
    TSharedSource* shared = FindSharedSource(path);
    if (shared)
    {
        tokenizer.name = path;
        // A cached text is charged its recorded size, the same as a file read from disk, against
        // the total for all files of the compile.
        compileBytes += shared->size;
        if (compileBytes > ScriptMaxSourceBytes)
            ReportError(tokenizer, "Script file too large");
        else
        {
            // The text is tokenized only the first time it is compiled again; later compiles
            // replay the same run.
            if (!shared->haveRun)
            {
                CTokenizer reader;
                reader.LoadText(shared->text.data(), static_cast<int>(shared->text.size()));
                reader.ReadRun(shared->run);
                shared->haveRun = true;
            }
            tokenizer.Replay(&shared->run);
            ok = true;
        }
    }
    else if (!tokenizer.Open(path))
    {
        tokenizer.name = path;
        tokenizer.line = 1;
        ReportError(tokenizer, ("File not found " + Quote(path)).c_str());
    }
    else
    {
        tokenizer.name = path;
        const int size = tokenizer.GetSize();
        // A negative size adds nothing to the total but is still reported as too large.
        compileBytes += size > 0 ? size : 0;
        if (size < 0 || compileBytes > ScriptMaxSourceBytes)
            ReportError(tokenizer, "Script file too large");
        else
        {
            tokenizer.Load();
            tokenizer.Close();
            // Keeps the loaded text for later compiles while the share lives.
            ShareSource(path, size, tokenizer.text, tokenizer.length);
            ok = true;
        }
    }

    std::string name;
    // Every top-level token must be `}` or `#` followed by a keyword; any failure sets ok to
    // false, which ends the loop after that token.
    while (ok)
    {
        const std::string& token = tokenizer.NextToken();
        if (token.empty()) break;
        if (Is(token, "}"))
        {
            // Bodies do not nest, so one `}` closes whatever body is open; bodyKind 0 means none
            // is open.
            if (bodyKind == 0)
            {
                ReportError(tokenizer, "} found, but no code-body definition started");
                ok = false;
            }
            else
                bodyKind = 0;
            continue;
        }
        if (!Is(token, "#"))
        {
            ReportError(tokenizer, ("Invalid token prefix " + Quote(token)).c_str());
            ok = false;
            continue;
        }
        name = tokenizer.NextToken();
        // The keyword must exist in the `#` table even for the names handled just below.
        const int row = FindKeywordIndex("#", name.c_str());
        if (row < 0)
        {
            ReportError(tokenizer, ("Unknown token/function " + Quote(name)).c_str());
            ok = false;
        }
        else if (Is(name, "LET"))
            ok = CompileLet(tokenizer);
        else if (Is(name, "EVAL"))
            ok = CompileEval(tokenizer);
        else if (Is(name, "INCLUDE"))
            ok = CompileInclude(tokenizer);
        else if (Is(name, "RULE"))
            ok = CompileRule(tokenizer);
        else if (Is(name, "EVENT"))
            ok = CompileEvent(tokenizer);
        else if (Is(name, "PROCESS"))
            ok = CompileProcess(tokenizer);
        else if (Is(name, "EXECUTE"))
            ok = CompileExecute(tokenizer);
        else if (Is(name, "DEBUG_MODULE"))
            debugFlags[includeDepth] = 1;
        else if (bodyKind == 0)
        {
            ReportError(tokenizer, "No code-body definition started");
            ok = false;
        }
        else
        {
            TScriptInstruction instruction{};
            instruction.command = keywords[row].id;
            // Only the low byte of the file index is kept: file 257 would be tagged 1.
            instruction.sourceFile = static_cast<uint8_t>(currentFile & 0xFF);
            // At most five operands are read, however many the keyword lists. Each must be of kind
            // 0 (`!` number), 1 (quoted string) or 2 (`$` variable); queries (3) and strategic
            // numbers (4) are rejected.
            for (uint32_t i = 0; ok && i < keywords[row].argumentCount && i < 5; i++)
            {
                ok = ParseOperand(tokenizer, instruction.operands[i], nullptr);
                if (ok && instruction.operands[i].kind > 2)
                {
                    ReportError(tokenizer, "Function parameter can only be constant or variable");
                    ok = false;
                }
            }
            if (ok) ok = AddInstruction(tokenizer, instruction);
        }
        // Checked after every keyword, since a compile-time run or an include may have reset the
        // script.
        if (resetCount != resets)
        {
            // The tables are gone: nothing more can be compiled into them.
            ReportError(tokenizer, "Script was reset while compiling");
            return false;
        }
    }

    currentFile = savedFile;
    // The depth is undone on failure too, so an includer sees its own level again.
    if (includeDepth > 0) includeDepth--;
    if (!ok) return false;
    // Only the outermost file marks the script compiled, and only when no error was reported
    // anywhere.
    if (includeDepth == 0 && !compileFailed) compiled = 1;
    return true;
}

// Tokens come from the tokenizer's reused buffer: each is used before the next is read.
bool CScript::ParseOperand(CTokenizer& tokenizer, TScriptOperand& operand, std::string* text)
{
    // Cleared first, so fields a prefix does not set read as 0. The operand kinds are: 0
    // `!number`, 1 quoted string, 2 `$variable`, 3 `?query` with its arguments, 4 `%!n` or
    // `%$name` strategic number. When text is given, the source form is appended to it for error
    // messages.
    operand = TScriptOperand{};

    // Resolves a variable name to its identifier index. In define mode an unknown name is created
    // with value 0; otherwise it must already exist.
    auto identifier = [&](const std::string& name, int32_t& out)
    {
        if (name.size() > static_cast<size_t>(ScriptMaxString))
        {
            ReportError(tokenizer, "String constant too long");
            return false;
        }
        int index = FindIdentifier(name.c_str());
        if (index < 0 && defineMode)
        {
            // DefineIdentifier is reached only when both the identifier and the string tables have
            // room.
            if (!CheckRoom(tokenizer, identifiers.count) || !CheckRoom(tokenizer, strings.count))
                return false;
            index = DefineIdentifier(name.c_str(), 0);
        }
        if (index < 0)
        {
            ReportError(tokenizer, ("Unknown identifier " + Quote(name)).c_str());
            return false;
        }
        out = index;
        return true;
    };

    const std::string& token = tokenizer.NextToken();
    if (IsQuoted(token))
    {
        std::string inner(token, 1, token.size() - 2);
        // A non-empty string is looked up in TheLocalizer and replaced when a text is found; the
        // length limit applies to the replaced text. `""` skips the lookup.
        const char* localized = inner.empty() ? nullptr : TheLocalizer.GetText(inner.c_str(), false);
        if (localized) inner = localized;
        if (inner.size() > static_cast<size_t>(ScriptMaxString))
        {
            ReportError(tokenizer, "String constant too long");
            return false;
        }
        if (!CheckRoom(tokenizer, strings.count)) return false;
        operand.kind = 1;
        operand.word1 = AddString(inner.c_str());
        // The text gets the token with its quotes.
        if (text) *text += token;
    }
    else if (Is(token, "!"))
    {
        const std::string& number = tokenizer.NextToken();
        operand.kind = 0;
        operand.word1 = NumberOf(number);
        if (text)
        {
            *text += '!';
            *text += number;
        }
    }
    else if (Is(token, "$"))
    {
        const std::string& name = tokenizer.NextToken();
        if (!identifier(name, operand.word1)) return false;
        operand.kind = 2;
        if (text)
        {
            *text += '$';
            *text += name;
        }
    }
    else if (Is(token, "?"))
    {
        const std::string& name = tokenizer.NextToken();
        const int row = FindKeywordIndex("?", name.c_str());
        if (row < 0)
        {
            ReportError(tokenizer, ("Unknown function identifier " + Quote(name)).c_str());
            return false;
        }
        operand.kind = 3;
        operand.word1 = static_cast<int32_t>(keywords[row].id);
        if (text)
        {
            *text += '?';
            *text += name;
        }
        // A query's arguments may only be `!number` (kind 0) or `$variable` (kind 2); at most five
        // are read.
        for (uint32_t i = 0; i < keywords[row].argumentCount && i < 5; i++)
        {
            const std::string& prefix = tokenizer.NextToken();
            if (Is(prefix, "!"))
                operand.arguments[i] = {0, NumberOf(tokenizer.NextToken())};
            else if (Is(prefix, "$"))
            {
                int32_t index = 0;
                if (!identifier(tokenizer.NextToken(), index)) return false;
                operand.arguments[i] = {2, index};
            }
            else
            {
                ReportError(tokenizer, ("Illegal operand prefix " + Quote(prefix)).c_str());
                return false;
            }
        }
    }
    else if (Is(token, "%"))
    {
        // Define mode is off for the index, so `%$name` must name an existing variable even inside
        // #LET; the mode returns when this branch ends.
        TDefineScope off(defineMode, 0);
        const std::string& prefix = tokenizer.NextToken();
        operand.kind = 4;
        if (Is(prefix, "!"))
        {
            const std::string& value = tokenizer.NextToken();
            operand.word1 = 0;
            operand.word2 = NumberOf(value);
            if (text)
            {
                *text += "%!";
                *text += value;
            }
        }
        else if (Is(prefix, "$"))
        {
            const std::string& value = tokenizer.NextToken();
            if (!identifier(value, operand.word2)) return false;
            operand.word1 = 2;
            if (text)
            {
                *text += "%$";
                *text += value;
            }
        }
        else
        {
            ReportError(tokenizer, "Invalid strategic number index operand");
            return false;
        }
    }
    else
    {
        ReportError(tokenizer, ("Invalid operand prefix " + Quote(token)).c_str());
        return false;
    }
    return true;
}

// The codes are `=` 0, `<>` 1, `<` 2, `<=` 3, `>` 4, `>=` 5, the same codes EvaluateCondition
// switches on. For `<` followed by `=`, the first AcceptToken fails, the second succeeds, and the
// code is 3.
bool CScript::ParseComparison(CTokenizer& tokenizer, uint32_t& code)
{
    const std::string& token = tokenizer.NextToken();
    if (Is(token, "="))
        code = 0;
    else if (Is(token, "<"))
        code = tokenizer.AcceptToken(">") ? 1 : (tokenizer.AcceptToken("=") ? 3 : 2);
    else if (Is(token, ">"))
        code = tokenizer.AcceptToken("=") ? 5 : 4;
    else
    {
        ReportError(tokenizer, "Comparasion operator expected");
        return false;
    }
    return true;
}

// Reads zero or more `(left op right)` groups, each stored as one condition row. Rows are added
// one after another, so first..last is the whole range, and both stay -1 when there are none. `()`
// adds nothing. The first token after the groups is returned in token, for the caller to check for
// `{` or `@`.
bool CScript::ReadConditions(CTokenizer& tokenizer, int& first, int& last, std::string& token)
{
    first = last = -1;
    token = tokenizer.NextToken();
    while (Is(token, "("))
    {
        if (!tokenizer.AcceptToken(")"))
        {
            TScriptCondition condition{};
            if (!ParseOperand(tokenizer, condition.left, nullptr)) return false;
            if (!ParseComparison(tokenizer, condition.code)) return false;
            if (!ParseOperand(tokenizer, condition.right, nullptr)) return false;
            if (!Is(tokenizer.NextToken(), ")"))
            {
                ReportError(tokenizer, "\")\" expected");
                return false;
            }
            if (!CheckRoom(tokenizer, conditions.count)) return false;
            last = conditions.Add(condition);
            if (first < 0) first = last;
        }
        token = tokenizer.NextToken();
    }
    return true;
}

// `#LET dest = value` becomes command 0. Define mode is on, so unknown `$names` on either side are
// created with 0. The destination is checked only after both operands are read, and it must be a
// variable or a strategic number.
bool CScript::CompileLet(CTokenizer& tokenizer)
{
    TDefineScope on(defineMode, 1);
    TScriptInstruction instruction{};
    instruction.command = 0;
    instruction.sourceFile = static_cast<uint8_t>(currentFile & 0xFF);
    std::string destination;
    if (!ParseOperand(tokenizer, instruction.operands[0], &destination)) return false;
    if (!Is(tokenizer.NextToken(), "="))
    {
        ReportError(tokenizer, "\"=\" expected");
        return false;
    }
    if (!ParseOperand(tokenizer, instruction.operands[1], nullptr)) return false;
    if (instruction.operands[0].kind != 2 && instruction.operands[0].kind != 4)
    {
        ReportError(tokenizer, (destination + " Invalid operand type for destination").c_str());
        return false;
    }
    defineMode = 0;
    return AddInstruction(tokenizer, instruction);
}

// `#EVAL dest = a op b` becomes command 1, with evalOperator the index of op among + - * / \. For
// example, `#EVAL $x = $x * !2` stores evalOperator 2. Define mode creates unknown variables, as
// in #LET.
bool CScript::CompileEval(CTokenizer& tokenizer)
{
    TDefineScope on(defineMode, 1);
    TScriptInstruction instruction{};
    instruction.command = 1;
    instruction.sourceFile = static_cast<uint8_t>(currentFile & 0xFF);
    if (!ParseOperand(tokenizer, instruction.operands[0], nullptr)) return false;
    if (!Is(tokenizer.NextToken(), "="))
    {
        ReportError(tokenizer, "\"=\" expected");
        return false;
    }
    if (!ParseOperand(tokenizer, instruction.operands[1], nullptr)) return false;
    const std::string& token = tokenizer.NextToken();
    static const char* const Operators[5] = {"+", "-", "*", "/", "\\"};
    int code = -1;
    for (int i = 0; i < 5; i++)
        if (std::strcmp(token.c_str(), Operators[i]) == 0) code = i;
    if (code < 0)
    {
        ReportError(tokenizer, "Illegal EVAL operator, only + - * / \\ allowed");
        return false;
    }
    instruction.evalOperator = static_cast<uint32_t>(code);
    if (!ParseOperand(tokenizer, instruction.operands[2], nullptr)) return false;
    defineMode = 0;
    return AddInstruction(tokenizer, instruction);
}

// The quoted name is joined to the folder of the including file. The limits of CompileSource are
// checked here as well, so an error names the including file and its line rather than the new
// file.
bool CScript::CompileInclude(CTokenizer& tokenizer)
{
    const std::string& token = tokenizer.NextToken();
    if (!IsQuoted(token))
    {
        ReportError(tokenizer, "Constant string value expected");
        return false;
    }
    const std::string name(token, 1, token.size() - 2);
    const std::string path = ScriptFolderOf(currentFile >= 0 && currentFile < sourceFiles.count
                                                ? sourceFiles.items[currentFile]->c_str()
                                                : "") +
                             name;
    if (includeDepth >= ScriptMaxIncludeDepth)
    {
        ReportError(tokenizer, "Include nesting too deep");
        return false;
    }
    if (sourceFiles.count >= ScriptMaxSourceFiles)
    {
        ReportError(tokenizer, "Too many source files");
        return false;
    }
    if (path.size() > static_cast<size_t>(ScriptMaxPath))
    {
        ReportError(tokenizer, "Source file path too long");
        return false;
    }
    // An empty name, a name IsSafeRelativePath rejects and a file that does not exist all give the
    // same error.
    if (name.empty() || !IsSafeRelativePath(name.c_str()) || !FileExists(path.c_str()))
    {
        ReportError(tokenizer, "Include file not found");
        return false;
    }
    // Goes through Compile, which at a depth above 0 passes straight to CompileSource.
    return Compile(path.c_str());
}

// `#RULE (conditions) {` opens a rule body. The rule row is added before its conditions are read,
// with -1 for the ranges that are not yet known.
bool CScript::CompileRule(CTokenizer& tokenizer)
{
    if (bodyKind != 0)
    {
        ReportError(tokenizer, "No subrules are allowed");
        return false;
    }
    if (!CheckRoom(tokenizer, rules.count)) return false;
    const int rule = rules.Add({1, -1, -1, -1, -1});
    std::string token;
    int first, last;
    if (!ReadConditions(tokenizer, first, last, token)) return false;
    rules[rule].firstCondition = first;
    rules[rule].lastCondition = last;
    if (!Is(token, "{"))
    {
        ReportError(tokenizer, "\"{\" expected");
        return false;
    }
    bodyKind = 1;
    bodyIndex = rule;
    return true;
}

// `#EVENT (~name parameters) {` opens an event body. The keyword's id selects the handler table,
// and its argument count sets how many parameters are read, each a constant or a variable.
bool CScript::CompileEvent(CTokenizer& tokenizer)
{
    if (bodyKind != 0)
    {
        ReportError(tokenizer, "No subevents are allowed");
        return false;
    }
    std::string token;
    token = tokenizer.NextToken();
    if (!Is(token, "("))
    {
        ReportError(tokenizer, "\"(\" expected");
        return false;
    }
    token = tokenizer.NextToken();
    if (!Is(token, "~"))
    {
        ReportError(tokenizer, "\"~\" expected");
        return false;
    }
    std::string name;
    name = tokenizer.NextToken();
    const int row = FindKeywordIndex("~", name.c_str());
    if (row < 0)
    {
        ReportError(tokenizer, ("Unknown event identifier " + Quote(name)).c_str());
        return false;
    }
    const int kind = static_cast<int>(keywords[row].id);
    TScriptEventHandler handler{};
    handler.enabled = 1;
    handler.firstInstruction = handler.lastInstruction = -1;
    for (uint32_t i = 0; i < keywords[row].argumentCount && i < 5; i++)
    {
        TScriptOperand operand;
        if (!ParseOperand(tokenizer, operand, nullptr)) return false;
        if (operand.kind != 0 && operand.kind != 2)
        {
            ReportError(tokenizer, "Only constant value or variable allowed");
            return false;
        }
        handler.parameters[i] = {operand.kind, operand.word1};
    }
    token = tokenizer.NextToken();
    if (!Is(token, ")"))
    {
        ReportError(tokenizer, "\")\" expected");
        return false;
    }
    token = tokenizer.NextToken();
    if (!Is(token, "{"))
    {
        ReportError(tokenizer, "\"{\" expected");
        return false;
    }
    if (!CheckRoom(tokenizer, eventHandlers[kind].count)) return false;
    const int index = eventHandlers[kind].Add(handler);
    // The keyword row is the one from this event's latest #EVENT.
    eventKeywordRows[kind] = row;
    bodyKind = 2;
    bodyEvent = kind;
    bodyIndex = index;
    return true;
}

// `#PROCESS @name {` opens a process body. Names must be unique, and a process must be defined
// before an #EXECUTE names it. Its row holds the string index of the name and an empty instruction
// range.
bool CScript::CompileProcess(CTokenizer& tokenizer)
{
    if (bodyKind != 0)
    {
        ReportError(tokenizer, "No subprocesses are allowed");
        return false;
    }
    std::string token, name;
    token = tokenizer.NextToken();
    if (!Is(token, "@"))
    {
        ReportError(tokenizer, "\"@\" expected");
        return false;
    }
    name = tokenizer.NextToken();
    if (name.size() > static_cast<size_t>(ScriptMaxString))
    {
        ReportError(tokenizer, "String constant too long");
        return false;
    }
    if (FindProcess(name.c_str()) >= 0)
    {
        ReportError(tokenizer, ("process name is already defined " + Quote(name)).c_str());
        return false;
    }
    if (!CheckRoom(tokenizer, strings.count) || !CheckRoom(tokenizer, processes.count)) return false;
    const int process = processes.Add({AddString(name.c_str()), -1, -1});
    token = tokenizer.NextToken();
    if (!Is(token, "{"))
    {
        ReportError(tokenizer, "\"{\" expected");
        return false;
    }
    bodyKind = 3;
    bodyIndex = process;
    return true;
}

// `#EXECUTE (conditions) @process [@else]` becomes command 6, with the condition range, the
// process and the else process (-1 when none) in the operands' word1. It is allowed at top level,
// in rules and in events; at top level it runs at once, which clears a recording's copyable flag.
bool CScript::CompileExecute(CTokenizer& tokenizer)
{
    if (bodyKind == 3)
    {
        ReportError(tokenizer, "No #EXECUTE allowed in a process");
        return false;
    }
    std::string token, name;
    int first, last;
    if (!ReadConditions(tokenizer, first, last, token)) return false;
    if (!Is(token, "@"))
    {
        ReportError(tokenizer, "\"@\" or \"(\" expected");
        return false;
    }
    name = tokenizer.NextToken();
    const int process = FindProcess(name.c_str());
    if (process < 0)
    {
        ReportError(tokenizer, ("Unknow process identifier " + Quote(name)).c_str());
        return false;
    }
    int elseProcess = -1;
    if (tokenizer.AcceptToken("@"))
    {
        // An else process needs at least one condition to choose it.
        if (first < 0)
        {
            ReportError(tokenizer, "no else statement allowed without condition");
            return false;
        }
        name = tokenizer.NextToken();
        elseProcess = FindProcess(name.c_str());
        if (elseProcess < 0)
        {
            ReportError(tokenizer, ("Unknow process identifier " + Quote(name)).c_str());
            return false;
        }
    }
    TScriptInstruction instruction{};
    instruction.command = 6;
    instruction.sourceFile = static_cast<uint8_t>(currentFile & 0xFF);
    instruction.operands[0].word1 = first;
    instruction.operands[1].word1 = last;
    instruction.operands[2].word1 = process;
    instruction.operands[3].word1 = elseProcess;
    return AddInstruction(tokenizer, instruction);
}

// At top level the instruction is run now and never stored. In a body it is appended and the
// body's range grows: first is set once and last moves, so adds at 7 and then 8 give first 7, last
// 8. An instruction whose body row cannot be found is still appended but belongs to no range.
bool CScript::AddInstruction(CTokenizer& tokenizer, TScriptInstruction& instruction)
{
    instruction.bodyIndex = bodyIndex;
    if (bodyKind == 0)
    {
        instruction.bodyIndex = -1;
        return RunAtCompileTime(tokenizer, instruction);
    }
    if (!CheckRoom(tokenizer, instructions.count)) return false;
    int32_t* first = nullptr;
    int32_t* last = nullptr;
    if (bodyKind == 1 && rules.IsValidIndex(bodyIndex))
    {
        first = &rules[bodyIndex].firstInstruction;
        last = &rules[bodyIndex].lastInstruction;
    }
    else if (bodyKind == 2 && bodyEvent >= 0 && bodyEvent < ScriptEventCount &&
             eventHandlers[bodyEvent].IsValidIndex(bodyIndex))
    {
        first = &eventHandlers[bodyEvent][bodyIndex].firstInstruction;
        last = &eventHandlers[bodyEvent][bodyIndex].lastInstruction;
    }
    else if (bodyKind == 3 && processes.IsValidIndex(bodyIndex))
    {
        first = &processes[bodyIndex].firstInstruction;
        last = &processes[bodyIndex].lastInstruction;
    }
    const int index = instructions.Add(instruction);
    if (first)
    {
        if (*first == -1) *first = index;
        *last = index;
    }
    return true;
}

// Runs a top-level instruction during the compile. The body state is saved and put back because
// the run may change it. When recording, #LET and #EVAL are kept as steps, and any other command
// makes the program uncopyable.
bool CScript::RunAtCompileTime(CTokenizer& tokenizer, TScriptInstruction& instruction)
{
    const int32_t kind = bodyKind, index = bodyIndex, event = bodyEvent;
    const uint32_t resets = resetCount;
    if (Recording && RecordingScript == this)
    {
        if (instruction.command == 0 || instruction.command == 1)
        {
            Recording->steps.push_back(static_cast<int32_t>(Recording->runs.size()));
            Recording->runs.push_back(instruction);
        }
        else
            Recording->copyable = false;
    }
    const int64_t before = ScriptInstructionsRun();
    RunInstructionCopy(instruction);
    compileRun += ScriptInstructionsRun() - before;
    if (resetCount != resets)
    {
        ReportError(tokenizer, "Script was reset while compiling");
        return false;
    }
    bodyKind = kind;
    bodyIndex = index;
    bodyEvent = event;
    // compileRun sums the runs of the whole compile, includes and the top-level file together.
    if (compileRun > ScriptMaxCompileRun)
    {
        ReportError(tokenizer, "Too many instructions run while compiling");
        return false;
    }
    return true;
}

// The first live instance creates both maps and owns them; an instance made while they exist uses
// them and frees nothing.
CScriptSourceShare::CScriptSourceShare()
{
    if (!SharedSources)
    {
        SharedSources = new std::unordered_map<std::string, TSharedSource>;
        SharedPrograms = new std::unordered_map<std::string, TSharedProgram>;
        owner = true;
    }
}

// An empty entry marks the path, so its next top-level compile is recorded; an entry already there
// is left as it is.
void CScriptSourceShare::KeepProgram(const char* path)
{
    if (SharedPrograms && path) SharedPrograms->try_emplace(path);
}

// The owner frees every kept text and program, and later compiles then read from disk again.
CScriptSourceShare::~CScriptSourceShare()
{
    if (!owner) return;
    delete SharedSources;
    SharedSources = nullptr;
    delete SharedPrograms;
    SharedPrograms = nullptr;
}
