// The rule script of a player: keyword table, compiled tables, run-time state.
#pragma once

#include "engine/C_Str.h"
#include "engine/T_Array.h"
#include "script/C_UnitList.h"

#include <cstdint>
#include <memory>
#include <string>

class CSaveGame;
class CUnit;
class CBuilding;
class CTokenizer;
class C2DImage;
class CBuildingList;
class CTexture;
struct TSharedProgram;

// The minimap-sign texture (the sixth shared game texture); null draws untextured signs.
extern CTexture* ScriptSignTexture;

constexpr int ScriptEventCount = 21;
constexpr int ScriptKeywordCount = 161;
constexpr int ScriptMaxRows = 65536;
constexpr int ScriptMaxImages = 256;
constexpr int ScriptMaxSourceFiles = 256;
constexpr int ScriptMaxIncludeDepth = 255;
constexpr int ScriptMaxPath = 1023;    // characters
constexpr int ScriptMaxString = 32767; // characters
constexpr int ScriptMaxSourceBytes = 4 << 20;
constexpr int ScriptMaxCompileRun = 1 << 20; // instructions run during one compile
constexpr int ScriptMaxEntryRun = 65536;     // instructions per outermost entry
constexpr int ScriptMaxEventDepth = 16;

// TENUMSCRIPTEVENT
enum
{
    TR_UNIT_DIED = 0,
    TR_BUILDING_DESTROYED,
    TR_UNIT_IN_RANGE,
    TR_UNIT_IN_RECTANGLE,
    TR_UNIT_OUT_RANGE,
    TR_UNIT_OUT_RECTANGLE,
    TR_BUILDING_IN_RANGE,
    TR_TIMEOUT_TRIGGERED,
    TR_BUILDING_IN_REGION,
    TR_UNIT_ATTACKED,
    TR_BUILDING_ATTACKED,
    BUILDING_BUILT,
    UNIT_TRAINED,
    TECHNOLOGY_RESEARCHED,
    MESSAGE_RECEIVED,
    UNIT_CONVERTED,
    BUILDING_CONVERTED,
    UNIT_CONVERTED_SPEC,
    BUILDING_CONVERTED_SPEC,
    BATTLE_VICTORY,
    BATTLE_DEFEAT
};

struct TScriptKeyword
{
    uint32_t id;
    const char* prefix;
    const char* name;
    uint32_t argumentCount;
};

struct TScriptIdentifier
{
    int32_t name; // string constant
    int32_t value;
    uint8_t debug;
};

struct TScriptRule
{
    uint8_t enabled;
    int32_t firstCondition;
    int32_t lastCondition;
    int32_t firstInstruction;
    int32_t lastInstruction;
};

// {kind 0 constant / 2 identifier, value or identifier index}
struct TScriptParameter
{
    uint32_t kind;
    int32_t value;
};

struct TScriptEventHandler
{
    uint8_t enabled;
    int32_t firstInstruction;
    int32_t lastInstruction;
    TScriptParameter parameters[5];
};

struct TScriptTimer
{
    uint8_t active;
    uint32_t id;
    int32_t remaining; // milliseconds
    uint32_t lastTick; // 0 = restart counting at the next update
};

struct TScriptOperand
{
    uint32_t kind; // 0 number, 1 string constant, 2 identifier, 3 query, 4 strategic number
    int32_t word1;
    int32_t word2;
    TScriptParameter arguments[5];
};

struct TScriptCondition
{
    TScriptOperand left;
    TScriptOperand right;
    uint32_t code; // 0 =, 1 <>, 2 <, 3 <=, 4 >, 5 >=
};

struct TScriptInstruction
{
    int32_t bodyIndex;
    uint32_t command;
    uint8_t sourceFile;
    TScriptOperand operands[5];
    uint32_t evalOperator; // 0 + 1 - 2 * 3 / 4 remainder
};

struct TScriptProcess
{
    int32_t name;
    int32_t firstInstruction;
    int32_t lastInstruction;
};

struct TScreenTag
{
    uint32_t id;
    uint32_t kind; // 1 counter
    uint32_t colour;
    int32_t text;
    int32_t value;
    uint32_t word;
};

struct TScriptRegion
{
    int32_t value;
    uint32_t mapRegionId;
};

struct TScriptOwnedObject
{
    uint32_t id = 0;
    std::unique_ptr<C2DImage> image;
    int32_t keyColour = -1;
};

struct TMinimapSign
{
    uint32_t id;
    int32_t x;
    int32_t y;
    uint32_t colour;
};

class CScript
{
  public:
    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Lifecycle (C_Script.cpp).
    void Reset();
    void Init(int ownerIndex);

    // Lookups: -1 when nothing matches.
    int FindKeyword(const char* prefix, const char* name) const;
    int FindKeywordIndex(const char* prefix, const char* name) const;
    int FindIdentifier(const char* name) const;
    int DefineIdentifier(const char* name, int value);
    int FindProcess(const char* name) const;
    int FindRegionByValue(int value) const;
    int FindRegionByMapId(uint32_t mapRegionId) const;
    int FindImage(uint32_t id) const;
    int FindTimer(uint32_t id) const;
    int FindScreenTag(uint32_t id) const;
    // Appends a string constant; -1 when the table is full.
    int AddString(const char* text);
    const char* GetString(int index) const;

    void ResolveFilePath(const char* name, int sourceFile, CStr& out) const;
    void GetIdentifierText(const char* name, CStr& out) const;
    void SetIdentifierValue(const char* name, int value);

    // Drawing (C_Script_Render.cpp).
    void RenderScreenTags();
    void RenderMinimapSigns();
    void DrawDebugInfo();
    // The second debug page has nothing to show.
    void DrawSecondDebugPage() {}
    // The text of tag i as drawn.
    void GetScreenTagText(int i, CStr& out) const;

    // Compiler (C_Script_Compiler.cpp).
    bool Compile(const char* path);
    void ReportError(CTokenizer& tokenizer, const char* message);
    // Appends the operand's text to *text when text is given.
    bool ParseOperand(CTokenizer& tokenizer, TScriptOperand& operand, std::string* text);
    bool ParseComparison(CTokenizer& tokenizer, uint32_t& code);
    bool CompileLet(CTokenizer& tokenizer);
    bool CompileEval(CTokenizer& tokenizer);
    bool CompileInclude(CTokenizer& tokenizer);
    bool CompileRule(CTokenizer& tokenizer);
    bool CompileEvent(CTokenizer& tokenizer);
    bool CompileProcess(CTokenizer& tokenizer);
    bool CompileExecute(CTokenizer& tokenizer);
    bool AddInstruction(CTokenizer& tokenizer, TScriptInstruction& instruction);

    // Save and load (C_Script_SaveGame.cpp); a refused section fails the stream and resets.
    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream);

    // Run loop (C_Script_Commands.cpp).
    void Update();
    void UpdateTimers();
    void ResetTimerClocks();
    void FireEvent(int kind, const TScriptEventHandler& fired);
    // Fires a record of constants a, b, c.
    void FireValues(int kind, int a, int b, int c);
    void ExecuteInstruction(TScriptInstruction& instruction);
    // Runs instructions first..last with the body context set before each; false when stopped.
    bool RunInstructions(int first, int last, int kind, int index, int event);

    // Hooks.
    void OnUnitDied(int specId);
    void OnBuildingDestroyed(int specId);
    void OnUnitMoved(int specId, int x, int y);
    void OnBuildingInRange(int type, int x, int y);
    void OnBuildingInRegion(int type, int mapRegionId);
    void OnUnitAttacked(int specId);
    void OnBuildingAttacked(int specId);
    void OnBuildingBuilt(int type);
    void OnUnitTrained(int type);
    void OnTechnologyResearched(int technology);
    void OnMessageReceived(int sender, int value);
    void OnUnitConverted(CUnit* unit);
    void OnBuildingConverted(CBuilding* building);
    void OnBattleVictory(int targetPlayer);
    void OnBattleDefeat(int targetPlayer);
    // A unit about to be deleted leaves every script's selection.
    static void OnUnitDeleted(CUnit* unit);

    // Operands and queries (C_Script_Queries.cpp).
    int32_t GetOperandValue(TScriptOperand& operand);
    int32_t* GetOperandReference(TScriptOperand& operand);
    int32_t GetQueryArgument(TScriptOperand& operand, int n);
    bool EvaluateCondition(TScriptOperand& left, TScriptOperand& right, uint32_t code);
    int32_t EvaluateQuery(TScriptOperand& operand);
    CBuilding* FindBuildingBySpecId(int id);
    CUnit* FindUnitBySpecId(int id);
    void CollectUnitsBySpecId(int id, CUnitList& list);
    void CollectBuildingsBySpecId(int id, CBuildingList& list);
    void CollectMapBuildingsBySpecId(int id, CBuildingList& list);
    void CollectNearestUnitsOfCast(int cast, int x, int y, CUnitList& list);
    void RunProcessIf(int firstCondition, int lastCondition, int process, int elseProcess);

    int32_t owner = -1;
    CStr resultText;
    CStr messageText;
    CStrList sourceFiles;
    int32_t currentFile = -1;
    T_Array<TScriptKeyword> keywords;
    T_Array<TScriptIdentifier> identifiers;
    T_Array<TScriptRule> rules;
    T_Array<TScriptEventHandler> eventHandlers[ScriptEventCount];
    int32_t eventKeywordRows[ScriptEventCount];
    T_Array<TScriptTimer> timers;
    T_Array<TScriptCondition> conditions;
    T_Array<TScriptInstruction> instructions;
    T_Array<std::unique_ptr<CStr>> strings;
    T_Array<TScreenTag> screenTags;
    T_Array<TScriptProcess> processes;
    T_Array<TScriptRegion> regions;
    T_Array<TScriptOwnedObject> images;
    T_Array<TMinimapSign> minimapSigns;
    int32_t bodyKind = 0;
    int32_t bodyIndex = -1;
    int32_t bodyEvent = 0;
    uint8_t defineMode = 0;
    int32_t aiMarkers[3] = {-1, -1, -1};
    CUnitList selection;
    uint8_t debugFlags[256] = {};
    int32_t includeDepth = 0;
    int32_t ruleCursor = 0;
    uint8_t compiled = 0;

    // Bounds kept while compiling and running.
    uint32_t resetCount = 0;   // advanced by every Reset: a run in progress stops
    int64_t compileBytes = 0;  // bytes of all files of the current compile
    int64_t compileRun = 0;    // instructions run by the current compile
    uint8_t compileFailed = 0; // an error was reported in the current compile

  private:
    // Releases the images after the message log forgot them.
    void FreeImages();
    // One file of a compile (its includes compile through Compile again).
    bool CompileSource(const char* path);
    // True while the script is as Init leaves it: nothing compiled or run, the standard keywords.
    bool IsFresh() const;
    // Takes the program kept from another script's compile of the same files (see
    // CScriptSourceShare::KeepProgram) in place of compiling.
    bool CopySharedProgram(const TSharedProgram& program);
    bool CheckRoom(CTokenizer& tokenizer, int count);
    bool ReadConditions(CTokenizer& tokenizer, int& first, int& last, std::string& token);
    // Executes a compile-time instruction with the body fields restored afterwards.
    bool RunAtCompileTime(CTokenizer& tokenizer, TScriptInstruction& instruction);
    void ExecuteCommand(TScriptInstruction& instruction);
    // Runs one instruction that is not in the table as an outermost entry.
    void RunInstructionCopy(TScriptInstruction& instruction);

    bool IsText(int index) const { return strings.IsValidIndex(index); }
};

// While one lives, a script file is read once: players compiling the same files share its text.
// Nested shares use the outermost one.
class CScriptSourceShare
{
  public:
    CScriptSourceShare();
    ~CScriptSourceShare();
    CScriptSourceShare(const CScriptSourceShare&) = delete;
    CScriptSourceShare& operator=(const CScriptSourceShare&) = delete;

    // The path's script is compiled more than once: the first compile keeps its program and the
    // later ones copy it where they would end the same.
    void KeepProgram(const char* path);

  private:
    bool owner = false;
};

// Events being handled right now, over all scripts.
int ScriptEventNestingDepth();
// The folder part of a path up to and including its last "\\" or "/"; empty when none.
std::string ScriptFolderOf(const char* path);
