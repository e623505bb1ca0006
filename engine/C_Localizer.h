// The table of player-visible texts, keyed by upper-case names, filled from the locale files.
#pragma once

class CTokenizer;

struct TLocalePair
{
    char* key = nullptr;
    char* text = nullptr;
};

class CLocalizer
{
  public:
    CLocalizer();
    ~CLocalizer();
    CLocalizer(const CLocalizer&) = delete;
    CLocalizer& operator=(const CLocalizer&) = delete;

    // Parses one locale file and appends its entries; false on a syntax error (logged).
    bool LoadFile(const char* path);
    // The text of the first pair whose key equals the given one ignoring case. A miss gives null,
    // or with complain set an assertion report and "*error*".
    const char* GetText(const char* key, bool complain);
    // Frees every key and text; the pair array and the capacity stay. Clearing TheLocalizer also
    // unbinds the bound texts (Loc_*), which pointed at its texts.
    void Clear();
    void Reserve(int n);
    void Init(int step);
    void ReportError(CTokenizer& tokenizer, const char* message);

    TLocalePair* pairs = nullptr;
    int count = 0;
    int capacity = 0;
    int step = 0;
};

extern CLocalizer TheLocalizer;

// The texts the unit, building, resource and summary displays use all the time.
// clang-format off
#define VORNK_BOUND_LOCALE_KEYS(X)                                                                   \
    X(UN_ARCHER) X(UN_TOWERARCHER) X(UN_CROSSBOWMAN) X(UN_KNIGHT) X(UN_PRIEST) X(UN_WARRIOR)          \
    X(UN_WORKER) X(UN_WORKER_BUILDER) X(UN_WORKER_REPAIRER) X(UN_WORKER_LUMBERJACK)                   \
    X(UN_WORKER_MINER) X(UN_CATAPULT) X(UN_DEMOLISHMAN) X(UN_HEAVYCAVALRY) X(UN_LIGHTCAVALRY)         \
    X(UN_TRANSPORTSHIP) X(UN_WARGALLEY) X(UN_HEROCAVALRY) X(UN_KING) X(UN_SETTLER) X(UN_GIANT)        \
    X(UN_DEMON) X(UN_UNDEAD)                                                                          \
    X(UN_TYPE_ALLY) X(UN_TYPE_ENEMY) X(UN_TYPE_NEUTRAL) X(UN_TYPE_DEFEATED)                           \
    X(BD_HOUSE) X(BD_WAREHOUSE) X(BD_BLACKSMITH) X(BD_BARRACKS) X(BD_TOWER) X(BD_WALL) X(BD_CASTLE)   \
    X(BD_MONASTERY) X(BD_TRAP) X(BD_DOCKS) X(BD_KEEP) X(BD_STRONGHOLD) X(BD_ALCHEMY) X(BD_DARKALTAR)  \
    X(RES_TREE_PINE) X(RES_TREE_OAK) X(RES_TREE_PALM) X(RES_TREE_DEAD) X(RES_TREE_PLANE)              \
    X(RES_TREE_SWAMP) X(RES_ROCK) X(RES_GOLDMINE)                                                     \
    X(SUM_UNITS_1) X(SUM_UNITS_2) X(SUM_UNITS_3) X(SUM_BUILD_1) X(SUM_BUILD_2) X(SUM_BUILD_3)         \
    X(SUM_WOOD) X(SUM_STONE) X(SUM_GOLD) X(SUM_MAPEXPLORE) X(SUM_SURVIVED) X(SUM_SURVIVE_YES)         \
    X(SUM_SURVIVE_NO) X(SUM_RESEARCH_1) X(SUM_RESEARCH_2) X(SUM_RESEARCH_3) X(SUM_RESEARCH_4)         \
    X(SUM_RESEARCH_5)                                                                                 \
    X(BDMSG_NOROOMFORUNIT) X(BDMSG_POPLIMITREACHED) X(BDMSG_HOUSENEEDED)
// clang-format on

// One global text pointer per bound key: Loc_UN_ARCHER holds the text of UN_ARCHER.
#define VORNK_DECLARE_BOUND_TEXT(key) extern const char* Loc_##key;
VORNK_BOUND_LOCALE_KEYS(VORNK_DECLARE_BOUND_TEXT)
#undef VORNK_DECLARE_BOUND_TEXT

// Loads every file of "Locale\English\" in the order ListFiles gives; false at the first file with a
// syntax error (logged).
bool LoadLocaleFiles();

// Looks the bound keys up (complaining about each missing one, which then reads "*error*").
void BindLocaleKeys();
// Sets every bound text to null (TheLocalizer's Clear does, as it frees the texts they point at).
void UnbindLocaleKeys();
