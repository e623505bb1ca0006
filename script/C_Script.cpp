/*
 * Holds a player's rule script: a constant keyword table, a hash index over it built at compile
 * time, and the per-script tables of identifiers, rules, strings, timers and other compiled rows.
 * Init resets everything and copies the keyword table in order, which lets FindKeywordIndex use
 * the prebuilt index while the rows are still the table's; otherwise it scans. Identifiers and
 * processes refer to their names by string index, so AddString and GetString sit under those
 * lookups. ResolveFilePath and ScriptFolderOf look for an included file beside the file that
 * includes it.
 */
#include "script/C_Script.h"

#include "engine/C_2DImage.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc_Paths.h"
#include "script/C_Script_World.h"

#include <cstring>
#include <string>

namespace
{
// The language's keywords in their fixed order: {id, prefix, name, argument count}.
constexpr TScriptKeyword KeywordTable[ScriptKeywordCount] = {
    {0, "#", "LET", 2},
    {1, "#", "EVAL", 3},
    {2, "#", "INCLUDE", 1},
    {3, "#", "RULE", 0},
    {3, "#", "EVENT", 0},
    {5, "#", "PROCESS", 1},
    {6, "#", "EXECUTE", 0},
    {7, "#", "DEBUG_MODULE", 0},
    {8, "?", "NUM_BUILDING_ALL", 0},
    {9, "?", "NUM_BUILDING_ALL_BD", 0},
    {10, "?", "NUM_UNIT_ALL", 0},
    {11, "?", "NUM_UNIT_ALL_TR", 0},
    {12, "?", "NUM_BUILDING", 1},
    {13, "?", "NUM_BUILDING_BD", 1},
    {14, "?", "NUM_UNIT", 1},
    {15, "?", "NUM_UNIT_TR", 1},
    {16, "?", "NUM_UNIT_MILITARY", 0},
    {17, "?", "NUM_UNIT_PLAYER_MILITARY", 1},
    {18, "?", "NUM_BUILDING_TOWN", 0},
    {19, "?", "NUM_BUILDING_PLAYER", 2},
    {20, "?", "NUM_UNIT_PLAYER", 2},
    {21, "?", "NUM_WOOD", 0},
    {22, "?", "NUM_STONE", 0},
    {23, "?", "NUM_GOLD", 0},
    {24, "?", "NUM_WOOD_PLAYER", 1},
    {25, "?", "NUM_STONE_PLAYER", 1},
    {26, "?", "NUM_GOLD_PLAYER", 1},
    {27, "?", "GAME_TIMER", 0},
    {28, "?", "NUM_OBJECTIVES", 0},
    {29, "?", "NUM_OBJECTIVES_REMAIN", 0},
    {30, "?", "NUM_SPEC_UNITS", 1},
    {31, "?", "NUM_SPEC_BUILDINGS", 1},
    {32, "?", "IS_OBJECTIVE_COMPLETE", 1},
    {33, "?", "IS_PLAYER_DEFEATED", 1},
    {34, "?", "IS_TECH_RESEARCHED", 1},
    {35, "?", "IS_UNIT_AVAILABLE", 1},
    {36, "?", "IS_BUILDING_AVAILABLE", 1},
    {37, "?", "IS_TECH_AVAILABLE", 1},
    {38, "?", "GET_PLAYER_TYPE", 1},
    {39, "?", "CAN_AFFORD_BUILDING", 1},
    {40, "?", "CAN_AFFORD_UNIT", 1},
    {41, "?", "CAN_AFFORD_TECH", 1},
    {42, "?", "CAN_AFFORD_TECH_CAST", 1},
    {43, "?", "IS_HOUSE_NEEDED", 0},
    {44, "?", "IS_STORAGE_NEEDED", 0},
    {45, "?", "IS_TOWER_NEEDED", 0},
    {46, "?", "RANDOM", 2},
    {47, "?", "TIMEOUT_REMAIN", 1},
    {48, "?", "SELECTION_COUNT", 0},
    {49, "?", "GET_PLAYER_ID", 0},
    {50, "?", "IS_UNIT_GARRISONED_BD", 1},
    {51, "#", "ADD_OBJECTIVE", 3},
    {52, "#", "ADD_OBJECTIVE_SILENT", 3},
    {53, "#", "OBJECTIVE_COMPLETE", 1},
    {54, "#", "TIMEOUT", 2},
    {55, "#", "DISABLE_TIMEOUT", 1},
    {56, "#", "ENABLE_TIMEOUT", 1},
    {57, "#", "RESIGN", 1},
    {58, "#", "DISABLE", 0},
    {59, "#", "VICTORY", 0},
    {60, "#", "VICTORY_SILENT", 0},
    {61, "#", "SEND_MESSAGE", 2},
    {62, "#", "TRAIN_UNIT", 1},
    {63, "#", "BUILD_BUILDING", 1},
    {64, "#", "BUILD_STORAGE", 0},
    {65, "#", "RESEARCH_TECH", 1},
    {66, "#", "RESEARCH_TECH_CAST", 1},
    {67, "#", "CHANGE_TO_ENEMY", 1},
    {68, "#", "CHANGE_TO_ALLY", 1},
    {69, "#", "SEND_COMMAND_TO_PLAYER", 2},
    {70, "#", "ATTACK_BUILDING_SPEC", 1},
    {71, "#", "ATTACK_BUILDING_CAST", 2},
    {72, "#", "ATTACK_UNIT", 1},
    {73, "#", "ATTACK_UNIT_CAST", 2},
    {74, "#", "ATTACK_AREA", 3},
    {75, "#", "ATTACK", 1},
    {76, "#", "ADD_SCREEN_TAG_COUNTER", 4},
    {77, "#", "ADD_SCREEN_TAG", 3},
    {78, "#", "UPDATE_SCREEN_TAG_VALUE", 2},
    {79, "#", "DELETE_SCREEN_TAG", 1},
    {80, "#", "SEND_COMMAND_TO_BUILDING", 2},
    {81, "#", "SEND_COMMAND_TO_UNIT", 2},
    {82, "#", "SHUT_DOWN", 0},
    {83, "#", "ENABLE_TECHNOLOGY", 1},
    {84, "#", "SET_TECHNOLOGY_RESEARCHED", 1},
    {85, "#", "ENABLE_UNIT", 1},
    {86, "#", "ENABLE_BUILDING", 1},
    {87, "#", "CUSTOM_ATTACK_UNIT", 2},
    {88, "#", "CUSTOM_ATTACK_BUILDING", 2},
    {89, "#", "ADD_WOOD", 1},
    {90, "#", "ADD_STONE", 1},
    {91, "#", "ADD_GOLD", 1},
    {92, "#", "ADD_WOOD", 2},
    {93, "#", "ADD_STONE", 2},
    {94, "#", "ADD_GOLD", 2},
    {95, "#", "DEFINE_REGION_AT_POS", 3},
    {96, "#", "BREAKPOINT", 0},
    {97, "#", "CONVERT_UNIT", 2},
    {98, "#", "CONVERT_BUILDING", 2},
    {99, "#", "ADD_BUILDING_DAMAGE", 2},
    {100, "#", "ADD_UNIT_DAMAGE", 2},
    {101, "#", "UNIT_LOOK_AT_POS", 3},
    {102, "#", "UNIT_LOOK_AT_UNIT", 2},
    {103, "#", "UNIT_LOOK_AT_BUILDING", 2},
    {104, "#", "UNIT_MOVE_TO", 3},
    {105, "#", "DISCOVER_UNIT", 2},
    {106, "#", "DISCOVER_BUILDING", 1},
    {107, "#", "CLEAR_SELECTION", 0},
    {108, "#", "ADD_TO_SELECTION", 1},
    {109, "#", "ADD_TO_SELECTION_CAST", 4},
    {110, "#", "SELECTION_MOVE_TO_POS", 2},
    {111, "#", "SELECTION_MOVE_TO_BUILDING", 1},
    {112, "#", "SELECTION_MOVE_TO_UNIT", 1},
    {113, "#", "SELECTION_MOVE_TO_UNIT_DIST", 3},
    {114, "#", "SELECTION_SET_SPECID", 1},
    {115, "#", "SELECTION_ATTACK_UNIT", 1},
    {116, "#", "SELECTION_ATTACK_BUILDING", 1},
    {117, "#", "SET_VIEW_FOCUS_AT", 2},
    {118, "#", "SET_VIEW_FOCUS_AT_UNIT", 1},
    {119, "#", "SET_VIEW_FOCUS_AT_BUILDING", 1},
    {120, "#", "RESOURCE_IMAGE", 2},
    {121, "#", "RESOURCE_IMAGE_KEYCOLOR", 3},
    {122, "#", "PLAYER_TALK", 5},
    {123, "#", "SET_OBJECTIVES_HINT", 1},
    {124, "#", "SET_UNIT_ENERGY_PERCENT", 2},
    {125, "#", "SET_BUILDING_ENERGY_PERCENT", 2},
    {126, "#", "REVEAL_MAP", 0},
    {127, "#", "MESSAGE_DIALOG", 1},
    {128, "#", "ENABLE_SAVE_LOAD", 0},
    {129, "#", "DISABLE_SAVE_LOAD", 0},
    {130, "#", "SHOW_OBJECTIVES_DIALOG", 0},
    {131, "#", "ENABLE_UNIT_ATTACK_EVENT", 1},
    {132, "#", "ENABLE_BUILDING_ATTACK_EVENT", 1},
    {133, "#", "ENABLE_FOG_OF_WAR", 0},
    {134, "#", "DISABLE_FOG_OF_WAR", 0},
    {135, "#", "ADD_MINIMAP_SIGN", 4},
    {136, "#", "DELETE_MINIMAP_SIGN", 1},
    {137, "#", "SET_BUILDING_DEFEND_PROPS", 4},
    {138, "#", "DEBUG_PRINT", 1},
    {139, "#", "SELECTION_GARRISON_KEEP", 0},
    {0, "~", "TR_UNIT_DIED", 1},
    {1, "~", "TR_BUILDING_DESTROYED", 1},
    {2, "~", "TR_UNIT_IN_RANGE", 4},
    {3, "~", "TR_UNIT_IN_RECTANGLE", 5},
    {4, "~", "TR_UNIT_OUT_RANGE", 4},
    {5, "~", "TR_UNIT_OUT_RECTANGLE", 5},
    {6, "~", "TR_BUILDING_IN_RANGE", 4},
    {7, "~", "TR_TIMEOUT_TRIGGERED", 1},
    {8, "~", "TR_BUILDING_IN_REGION", 2},
    {9, "~", "TR_UNIT_ATTACKED", 1},
    {10, "~", "TR_BUILDING_ATTACKED", 1},
    {11, "~", "BUILDING_BUILT", 1},
    {12, "~", "UNIT_TRAINED", 1},
    {13, "~", "TECHNOLOGY_RESEARCHED", 1},
    {14, "~", "MESSAGE_RECEIVED", 2},
    {15, "~", "UNIT_CONVERTED", 1},
    {16, "~", "BUILDING_CONVERTED", 1},
    {17, "~", "UNIT_CONVERTED_SPEC", 1},
    {18, "~", "BUILDING_CONVERTED_SPEC", 1},
    {19, "~", "BATTLE_VICTORY", 1},
    {20, "~", "BATTLE_DEFEAT", 1},
};

// Null counts as the empty string on either side, so Same(nullptr, "") is true.
bool Same(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Equality test usable in constant evaluation while the index is built; it stops at the first
// difference or at both terminators.
constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Length count usable in the same compile-time build.
constexpr size_t TextLength(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// The prefix character, the name's length and its first, middle and last characters.
constexpr uint32_t KeywordHash(char prefix, const char* name, size_t length)
{
    uint32_t h = static_cast<uint8_t>(prefix) * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(length) * 0x85EBCA77u;
    if (length > 0)
    {
        h ^= static_cast<uint8_t>(name[0]) * 0xC2B2AE3Du;
        // For "LET" (length 3) the middle character is name[1], 'E'; a one-character name uses the
        // same character three times.
        h ^= static_cast<uint8_t>(name[length / 2]) * 0x27D4EB2Fu;
        h ^= static_cast<uint8_t>(name[length - 1]) * 0x165667B1u;
    }
    // Folds the high bits down, so the modulo by 512 in the callers, which keeps only the low 9
    // bits, still depends on them.
    return h ^ (h >> 15);
}

// Open addressing over the keyword table: each prefix and name leads to its first row.
constexpr int KeywordSlots = 512;
// rows holds a keyword table row per slot, -1 for an empty slot; nameLengths caches each row's
// name length so a lookup rejects most rows before comparing text.
struct TKeywordIndex
{
    // 512 slots for 161 rows leave most slots empty, so each probe chain reaches a -1 and ends.
    int16_t rows[KeywordSlots];
    uint8_t nameLengths[ScriptKeywordCount];
};

constexpr TKeywordIndex BuildKeywordIndex()
{
    TKeywordIndex index{};
    for (int16_t& row : index.rows)
        row = -1;
    for (int row = 0; row < ScriptKeywordCount; row++)
    {
        const TScriptKeyword& k = KeywordTable[row];
        const size_t length = TextLength(k.name);
        index.nameLengths[row] = static_cast<uint8_t>(length);
        uint32_t slot = KeywordHash(k.prefix[0], k.name, length) % KeywordSlots;
        bool taken = false;
        // Walks the probe chain to the first empty slot; a row whose prefix and name already sit
        // in the chain is not stored, so for the two ADD_WOOD rows (one and two arguments) a
        // lookup finds the first, and the same holds for ADD_STONE and ADD_GOLD.
        for (; index.rows[slot] >= 0; slot = (slot + 1) % KeywordSlots)
        {
            const TScriptKeyword& other = KeywordTable[index.rows[slot]];
            if (SameText(other.prefix, k.prefix) && SameText(other.name, k.name))
                taken = true;
        }
        if (!taken)
            index.rows[slot] = static_cast<int16_t>(row);
    }
    return index;
}

// Built once at compile time; nothing writes it at run time.
constexpr TKeywordIndex KeywordIndex = BuildKeywordIndex();

// Every prefix of the table is one character.
constexpr bool OneCharacterPrefixes()
{
    for (const TScriptKeyword& k : KeywordTable)
        if (TextLength(k.prefix) != 1) return false;
    return true;
}
// The hash takes only prefix[0], so this assertion ensures the whole prefix takes part in placing
// and finding a row.
static_assert(OneCharacterPrefixes());

// The first row of the keyword table with this prefix and name, -1 when none.
int FindStandardKeyword(const char* prefix, const char* name)
{
    // An empty or longer prefix cannot match any row, given the assertion above.
    if (prefix[0] == 0 || prefix[1] != 0) return -1;
    const size_t length = std::strlen(name);
    // Same probe sequence as the build: starts at the hash slot and steps by one with wraparound
    // until an empty slot.
    for (uint32_t slot = KeywordHash(prefix[0], name, length) % KeywordSlots; KeywordIndex.rows[slot] >= 0;
         slot = (slot + 1) % KeywordSlots)
    {
        const int row = KeywordIndex.rows[slot];
        const TScriptKeyword& k = KeywordTable[row];
        // Length first, then the one prefix character, then the name bytes; with the lengths
        // equal, memcmp compares whole names.
        if (KeywordIndex.nameLengths[row] == length && k.prefix[0] == prefix[0] &&
            std::memcmp(k.name, name, length) == 0)
            return row;
    }
    return -1;
}
} // namespace

CScript::CScript()
    : keywords(32, 32), identifiers(64, 64), rules(32, 32), timers(8, 8), conditions(128, 128),
      instructions(256, 256), strings(16, 16), screenTags(16, 16), processes(8, 8), regions(16, 16),
      images(16, 16), minimapSigns(8, 8)
{
    for (auto& list : eventHandlers)
        list.Init(32, 32);
    // -1 for every event, the same state Reset sets.
    for (int32_t& row : eventKeywordRows)
        row = -1;
}

// At exit the message log and the world may be gone already: the images go without notice.
CScript::~CScript() = default;

void CScript::FreeImages()
{
    // The world forgets each image while it is still alive; Clear then destroys the images through
    // their owning pointers.
    for (TScriptOwnedObject& row : images)
        if (row.image) ScriptWorld->ForgetImage(row.image.get());
    images.Clear();
}

void CScript::Reset()
{
    resetCount++;
    keywords.Clear();
    identifiers.Clear();
    rules.Clear();
    for (auto& list : eventHandlers)
        list.Clear();
    for (int32_t& row : eventKeywordRows)
        row = -1;
    timers.Clear();
    conditions.Clear();
    instructions.Clear();
    strings.Clear();
    screenTags.Clear();
    processes.Clear();
    regions.Clear();
    FreeImages();
    minimapSigns.Clear();
    // Reset leaves bodyKind, bodyIndex, defineMode and messageText as they are; Init sets them.
    owner = -1;
    // A reset in the middle of a rule pass leaves no cursor or marker past the (now empty) rules.
    ruleCursor = 0;
    for (int32_t& marker : aiMarkers)
        marker = -1;
    selection.Clear();
    includeDepth = 0;
    // currentFile -1 and includeDepth 0 are what IsFresh expects.
    currentFile = -1;
    sourceFiles.Clear();
    compiled = 0;
}

void CScript::Init(int ownerIndex)
{
    // Reset empties keywords, so the table is added back after it in its own order: row i of
    // keywords is then row i of KeywordTable, which FindKeywordIndex and IsFresh rely on.
    Reset();
    owner = ownerIndex;
    ruleCursor = 0;
    bodyIndex = -1;
    bodyKind = 0;
    defineMode = 0;
    messageText = "";
    for (const TScriptKeyword& row : KeywordTable)
        keywords.Add(row);
    for (int32_t& marker : aiMarkers)
        marker = -1;
}

bool CScript::IsFresh() const
{
    // Any compiled row, run-time entry, change to the body or define state, or a keyword count
    // other than 161 means the script is no longer as Init leaves it.
    if (identifiers.count || rules.count || timers.count || conditions.count || instructions.count ||
        strings.count || screenTags.count || processes.count || regions.count || images.count ||
        minimapSigns.count || selection.count || sourceFiles.count || currentFile != -1 || includeDepth != 0 ||
        bodyKind != 0 || bodyIndex != -1 || defineMode != 0 || keywords.count != ScriptKeywordCount)
        return false;
    for (const auto& list : eventHandlers)
        if (list.count) return false;
    for (int row = 0; row < ScriptKeywordCount; row++)
    {
        const TScriptKeyword& a = keywords[row];
        const TScriptKeyword& b = KeywordTable[row];
        // Prefix and name pointers are compared, not their text: rows copied by Init share the
        // table's pointers, and a row holding equal text from elsewhere counts as changed.
        if (a.id != b.id || a.prefix != b.prefix || a.name != b.name || a.argumentCount != b.argumentCount)
            return false;
    }
    return true;
}

int CScript::FindKeyword(const char* prefix, const char* name) const
{
    const int i = FindKeywordIndex(prefix, name);
    // Gives the keyword's id, not its row: EVENT gives 3 like RULE, and TR_UNIT_DIED gives 0 like
    // LET, so only the prefix tells such keywords apart.
    return i < 0 ? -1 : static_cast<int>(keywords[i].id);
}

int CScript::FindKeywordIndex(const char* prefix, const char* name) const
{
    // After Init the rows are the keyword table's: looked up through its index.
    if (keywords.count == ScriptKeywordCount)
    {
        // A null prefix or name is looked up as empty, which FindStandardKeyword answers with -1
        // because of the empty prefix.
        const int row = FindStandardKeyword(prefix ? prefix : "", name ? name : "");
        // A found row is accepted only while keywords[row] still points at the table's texts; a
        // changed row falls through to the scan below. When the index finds nothing, -1 comes back
        // without a scan.
        if (row < 0 || (keywords[row].prefix == KeywordTable[row].prefix && keywords[row].name == KeywordTable[row].name))
            return row;
    }
    // Linear scan, first match; a null argument matches an empty text through Same.
    for (int i = 0; i < keywords.count; i++)
        if (Same(keywords[i].prefix, prefix) && Same(keywords[i].name, name)) return i;
    return -1;
}

const char* CScript::GetString(int index) const
{
    // An out-of-range index or an empty entry gives "", so callers never get null.
    return strings.IsValidIndex(index) && strings[index] ? strings[index]->c_str() : "";
}

int CScript::AddString(const char* text)
{
    // At most 65536 strings; a null text is stored as "".
    if (strings.count >= ScriptMaxRows) return -1;
    return strings.Add(std::make_unique<CStr>(text ? text : ""));
}

int CScript::FindIdentifier(const char* name) const
{
    if (!name) name = "";
    // First characters compared before the texts.
    for (int i = 0; i < identifiers.count; i++)
    {
        // Names are string indexes; an index with no string reads as "" and matches only an empty
        // name.
        const char* text = GetString(identifiers[i].name);
        if (!text) text = "";
        if (text[0] == name[0] && std::strcmp(text, name) == 0) return i;
    }
    return -1;
}

int CScript::DefineIdentifier(const char* name, int value)
{
    // Defines only while defineMode is set; otherwise the result is -1 and nothing changes.
    if (!defineMode) return -1;
    const int existing = FindIdentifier(name);
    if (existing >= 0)
    {
        // A redefinition keeps the row and its debug flag and replaces only the value.
        identifiers[existing].value = value;
        return existing;
    }
    // The identifier table needs room and the name's string must be added first; either failing
    // gives -1.
    if (identifiers.count >= ScriptMaxRows) return -1;
    const int text = AddString(name);
    if (text < 0) return -1;
    // includeDepth outside 0..255 picks debugFlags[0], so the 256-entry array is never indexed out
    // of range.
    const int depth = includeDepth >= 0 && includeDepth < 256 ? includeDepth : 0;
    return identifiers.Add({text, value, debugFlags[depth]});
}

int CScript::FindProcess(const char* name) const
{
    // Names are compared through GetString; the first match wins.
    for (int i = 0; i < processes.count; i++)
        if (Same(GetString(processes[i].name), name)) return i;
    return -1;
}

int CScript::FindRegionByValue(int value) const
{
    // Linear search: with duplicate values the lowest index is returned.
    for (int i = 0; i < regions.count; i++)
        if (regions[i].value == value) return i;
    return -1;
}

int CScript::FindRegionByMapId(uint32_t mapRegionId) const
{
    for (int i = 0; i < regions.count; i++)
        if (regions[i].mapRegionId == mapRegionId) return i;
    return -1;
}

int CScript::FindImage(uint32_t id) const
{
    for (int i = 0; i < images.count; i++)
        if (images[i].id == id) return i;
    return -1;
}

int CScript::FindTimer(uint32_t id) const
{
    for (int i = 0; i < timers.count; i++)
        if (timers[i].id == id) return i;
    return -1;
}

int CScript::FindScreenTag(uint32_t id) const
{
    for (int i = 0; i < screenTags.count; i++)
        if (screenTags[i].id == id) return i;
    return -1;
}

std::string ScriptFolderOf(const char* path)
{
    // A null path acts as empty.
    std::string text(path ? path : "");
    const size_t cut = text.find_last_of("\\/");
    // "maps/a/s.scr" gives "maps/a/" and "s.scr" gives ""; the separator is kept so a name can be
    // appended directly.
    return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

void CScript::ResolveFilePath(const char* name, int sourceFile, CStr& out) const
{
    // out stays empty for a missing, empty or unsafe name and when neither candidate exists.
    out = "";
    if (!name || !*name || !IsSafeRelativePath(name)) return;
    // With source file "maps/a/main.scr" and name "inc.scr", "maps/a/inc.scr" is tried first, then
    // "inc.scr" as given; a sourceFile outside the list skips the first try.
    if (sourceFile >= 0 && sourceFile < sourceFiles.count)
    {
        const std::string path = ScriptFolderOf(*sourceFiles.items[sourceFile]) + name;
        if (FileExists(path.c_str()))
        {
            out = path.c_str();
            return;
        }
    }
    if (FileExists(name)) out = name;
}

void CScript::GetIdentifierText(const char* name, CStr& out) const
{
    out = "";
    // Only ASCII lowercase letters are raised, so "gold_1" looks up "GOLD_1"; other bytes stay
    // unchanged.
    CStr upper(name ? name : "");
    for (char* c = upper.text; c && *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    const int i = FindIdentifier(upper);
    if (i < 0) return;
    const int value = identifiers[i].value;
    std::string text = std::to_string(value);
    // A value that is also a valid string index shows that string: value 2 with five strings gives
    // "2   String:" followed by string 2, while negative values show only the number.
    if (value >= 0 && value < strings.count) text += std::string("   String:") + GetString(value);
    out = text.c_str();
}

void CScript::SetIdentifierValue(const char* name, int value)
{
    // Same upper-casing as GetIdentifierText; it needs no defineMode and creates nothing, so an
    // unknown name is ignored.
    CStr upper(name ? name : "");
    for (char* c = upper.text; c && *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    const int i = FindIdentifier(upper);
    if (i >= 0) identifiers[i].value = value;
}
