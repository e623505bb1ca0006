/*
 * Reads, checks and writes the binary map file, and builds the game state from it. ParseMap walks
 * the whole buffer through TReader into a TMapData, checking sizes, ranges, footprints and object
 * placement before anything of the current map is changed. Corners, blocks and weather stay as
 * pointers into that buffer. ReadMapBytes then frees the old map and applies, in order, slots,
 * theme, players, terrain, objects and weather; after that it runs the whole-map pass and compiles
 * scripts. WriteMapFileTo writes the same layout through TWriter and patches the object counts
 * afterwards. LoadMinimapPreview reads only the header and the preview texels.
 */
#include "world/C_MapFile.h"

#include "engine/C_Startup.h"
#include "effects/C_Particles.h"

#include "buildings/C_Building.h"
#include "buildings/C_Resource.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Texture.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Random.h"
#include "engine/GlobalFunc_Paths.h"
#include "script/C_Script.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/GlobalFunc_Files.h"
#include "world/T_MapObjects.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The local machine's slot in a network game. Values outside 0..7, such as the initial -1, leave
// the stored slot types alone.
int NetworkOwnSlot = -1;

namespace
{
// The base of the decoration mapping, model = decoration + FirstDecorationModel - firstDecoration.
// The writer stores this value as firstDecoration, so each written decoration equals its model.
constexpr int FirstDecorationModel = 236;
constexpr int ModelCount = ModelSlotCount;
// The fixed number of slot records in the file and in playerDefaults; the parser reads exactly
// this many.
constexpr int MapPlayerSlots = 8;

// Little-endian reads that never pass the end; a failed read sets the flag and gives 0.
struct TReader
{
    const unsigned char* data;
    size_t size;
    // Offset of the next unread byte. It never passes size, because Take advances only after Has
    // has passed.
    size_t at = 0;
    // Sticky: once set, Has refuses everything, so all later reads give 0 and callers can check
    // once after a group of reads.
    bool failed = false;

    // Written as size - at >= n rather than at + n <= size, so a huge n from the file cannot wrap
    // around.
    bool Has(size_t n) const { return !failed && size - at >= n; }
    const unsigned char* Take(size_t n)
    {
        if (!Has(n))
        {
            failed = true;
            return nullptr;
        }
        const unsigned char* p = data + at;
        at += n;
        return p;
    }
    uint32_t U32()
    {
        const unsigned char* p = Take(4);
        return p ? GetU32LE(p) : 0;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint16_t U16()
    {
        const unsigned char* p = Take(2);
        return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
    }
    uint8_t U8()
    {
        const unsigned char* p = Take(1);
        return p ? p[0] : 0;
    }
    // L + 1 bytes, the last one the terminator.
    std::string Text(size_t length)
    {
        // The terminator is read as well, and the result is cut at the first zero byte: length 4
        // over "ab\0c" gives "ab".
        const unsigned char* p = Take(length + 1);
        if (!p)
            return std::string();
        std::string s(reinterpret_cast<const char*>(p), length);
        s.resize(std::strlen(s.c_str()));
        return s;
    }
};

struct TWriter
{
    // Writes go to the stream's position. WriteMapFileTo seeks back through the same stream to
    // patch the counts.
    CMemoryBlock* stream;
    void U32(uint32_t v)
    {
        unsigned char b[4];
        PutU32LE(b, v);
        stream->Write(b, 4);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v)
    {
        unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
        stream->Write(b, 2);
    }
    void U8(uint8_t v) { stream->Write(&v, 1); }
    // A uint8 length (cut to 255 bytes) and the text with its terminator.
    void ShortText(const char* text)
    {
        // A null text is written as empty: a zero length byte followed by the terminator.
        size_t n = text ? std::strlen(text) : 0;
        if (n > 255)
            n = 255;
        // The cut matches the reader, which takes the length as a single byte; a 300-byte name is
        // stored as its first 255 bytes.
        U8(static_cast<uint8_t>(n));
        if (n)
            stream->Write(text, static_cast<int>(n));
        U8(0);
    }
};

// One player slot as stored. The tables stay raw (id, value) pairs until ApplySlots filters them
// against the engine's table sizes.
struct TSlotRecord
{
    std::string name, script;
    uint32_t type = 0, colour = 0, team = 0, wood = 0, stone = 0, gold = 0;
    uint8_t starving = 0;
    uint32_t limit = 0;
    std::vector<std::pair<uint32_t, uint32_t>> techs;
    std::vector<std::pair<uint32_t, uint8_t>> units, buildings;
    int32_t viewX = 0, viewY = 0;
};

// One 40-byte object record. Which fields count depends on owner and cast: resources use kind,
// tree and amount, decorations use subtype, and cast 6 uses archers.
struct TBuildingRecord
{
    int32_t owner, x, y;
    uint32_t cast, kind, tree, amount, subtype, specialId;
    uint8_t archers;
};

// One unit record: 25 bytes plus an optional name. Records with owner -1 are read but never
// placed.
struct TUnitRecord
{
    int32_t owner, x, y;
    uint32_t cast, stance, specialId;
    std::string name;
};

// Everything ParseMap has checked. ApplySlots, ApplyTerrain and ApplyObjects use it without
// checking ranges again.
struct TMapData
{
    int32_t width = 0, height = 0;
    TSlotRecord slots[MapPlayerSlots];
    uint32_t theme = 0;
    // Sections of the file read in place (the stream outlives the data).
    const unsigned char* corners = nullptr; // 9 bytes a corner: shade, height, texture
    uint32_t firstDecoration = 0;
    const unsigned char* blocks = nullptr; // 7 bytes a block, decorations checked
    std::vector<TBuildingRecord> buildings;
    std::vector<TUnitRecord> units;
    uint32_t weatherKind = 0;
    // One weather byte per block, width * height of them, column by column.
    const unsigned char* weather = nullptr;
};

constexpr size_t CornerBytes = 9;
// A block record holds the water level (2 bytes), then the blocked, marked-blocked and
// split-diagonal bytes, then the 2-byte decoration at offset 5.
constexpr size_t BlockBytes = 7;

// The decoration model of a block record: -1 none, else the model (false when out of range).
bool DecorationOf(const unsigned char* block, uint32_t first, int16_t* model)
{
    const uint16_t decoration = static_cast<uint16_t>(block[5] | block[6] << 8);
    if (decoration == 0xFFFF)
    {
        *model = NoDecorationObject;
        return true;
    }
    // Example: first = 240 and a stored 2 give 2 + 236 - 240 = -2, which is reported as out of
    // range. The computed value is still stored in *model.
    const int64_t m = int64_t(decoration) + FirstDecorationModel - int64_t(first);
    *model = static_cast<int16_t>(m);
    return m >= 0 && m < ModelCount;
}

// Whether every decoration of count block records is none or a model slot: its model,
// decoration - (first - FirstDecorationModel), is below ModelCount.
bool DecorationsFitScalar(const unsigned char* blocks, size_t count, int64_t modelBase)
{
    // Built up without branches: each record ORs in 1 when its decoration is neither none nor a
    // model slot.
    uint32_t misfits = 0;
    for (const unsigned char *b = blocks + 5, *end = b + count * BlockBytes; b != end; b += BlockBytes)
    {
        const uint32_t decoration = uint32_t(b[0]) | uint32_t(b[1]) << 8;
        // The cast to uint64 turns a negative model into a huge value, so one comparison rejects
        // both a decoration below modelBase and a model at or above ModelCount.
        misfits |= uint32_t(decoration != 0xFFFF) & uint32_t(uint64_t(int64_t(decoration) - modelBase) >= ModelCount);
    }
    return misfits == 0;
}

__attribute__((target_clones("avx2", "default"))) bool DecorationsFit(const unsigned char* blocks, size_t count,
                                                                     uint32_t first)
{
    // The model of a decoration is decoration - modelBase.
    const int64_t modelBase = int64_t(first) - FirstDecorationModel;
    size_t i = 0;
    // The 16-bit path is exact only here. With modelBase >= 0 the shift does not wrap, and with
    // modelBase + ModelCount <= 0xFFFF a decoration below modelBase wraps to at least 65536 -
    // modelBase, which is more than ModelCount.
    if (modelBase >= 0 && modelBase + ModelCount <= 0xFFFF)
    {
        // Eight records (56 bytes) at a time from four 16-byte reads two records apart; the last
        // read runs two bytes into the next record. In 16 bits, t = decoration + 1 is 0 for none
        // and t - (base + 1) is the model otherwise.
        typedef uint8_t TBytes __attribute__((vector_size(16)));
        typedef uint16_t TWords __attribute__((vector_size(16)));
#if defined(__clang__)
// From the left read, indices 5,6 and 12,13 are the decorations of the first two records. Indices
// 21,22 and 28,29 are bytes 5 and 12 of the right read, which starts 14 bytes later, so they hold
// the next two records. The second half of the pattern repeats the first.
#define VORNK_PICK(a, b) __builtin_shufflevector(a, b, 5, 6, 12, 13, 21, 22, 28, 29, 5, 6, 12, 13, 21, 22, 28, 29)
// Joins the low 8 bytes of each pick: the decorations of records 0-3, then 4-7, as eight
// little-endian words.
#define VORNK_HALVES(a, b) __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)
#else
        const TBytes pick = {5, 6, 12, 13, 21, 22, 28, 29, 5, 6, 12, 13, 21, 22, 28, 29};
        const TBytes halves = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
#define VORNK_PICK(a, b) __builtin_shuffle(a, b, pick)
#define VORNK_HALVES(a, b) __builtin_shuffle(a, b, halves)
#endif
        // Both constants are spread across all eight lanes.
        const TWords shift = TWords{} + static_cast<uint16_t>(modelBase + 1);
        const TWords limit = TWords{} + static_cast<uint16_t>(ModelCount);
        TWords misfits = {};
        // At least nine records must remain. The read at p + 42 ends at p + 58, two bytes past the
        // 56 bytes of the eight records.
        for (; (i + 9) * BlockBytes <= count * BlockBytes; i += 8)
        {
            const unsigned char* p = blocks + i * BlockBytes;
            TBytes r0, r1, r2, r3;
            std::memcpy(&r0, p, 16);
            std::memcpy(&r1, p + 14, 16);
            std::memcpy(&r2, p + 28, 16);
            std::memcpy(&r3, p + 42, 16);
            const TBytes both = VORNK_HALVES(VORNK_PICK(r0, r1), VORNK_PICK(r2, r3));
            TWords t;
            std::memcpy(&t, &both, 16);
            t += 1;
            // A lane comparison gives all ones where a record misfits; the bits are collected and
            // tested only after the loop.
            misfits |= (TWords)((t != 0) & (t - shift >= limit));
        }
#undef VORNK_PICK
#undef VORNK_HALVES
        // Any lane set means some record of the vector part failed. Otherwise the scalar pass
        // checks the fewer than nine records left.
        for (int k = 0; k < 8; k++)
            if (misfits[k])
                return false;
    }
    // Checks the records from i on, or every record when the 16-bit path did not apply.
    return DecorationsFitScalar(blocks + i * BlockBytes, count - i, modelBase);
}

// The object the factory makes for a record, standing at the record's origin; null when it makes none.
std::unique_ptr<CBuilding> BuildingProbe(uint32_t cast, uint32_t kind, uint32_t tree, uint32_t subtype, int32_t x,
                                         int32_t y)
{
    // Player 0's factory makes the probe, and the returned unique_ptr owns it and destroys it.
    std::unique_ptr<CBuilding> probe(Players[0].CreateBuilding(static_cast<int>(cast), static_cast<int>(kind),
                                                               static_cast<int>(tree), static_cast<int>(subtype)));
    if (probe)
    {
        probe->x = x;
        probe->y = y;
    }
    return probe;
}

// Where an object stands: its size and, for a decoration, which blocks of it are taken.
struct TFootprint
{
    int width = 0, height = 0;
    std::vector<uint8_t> mask; // width x height, column by column; empty when every block is taken
};

// Only decorations get a mask; any other object takes its whole width-by-height rectangle.
TFootprint FootprintOf(CBuilding* probe, bool decoration)
{
    TFootprint f;
    f.width = probe->GetWidth();
    f.height = probe->GetHeight();
    if (decoration && f.width > 0 && f.height > 0)
    {
        f.mask.resize(size_t(f.width) * size_t(f.height));
        // Column by column: with width 2 and height 3, block (1, 2) is entry 1 * 3 + 2 = 5.
        for (int i = 0; i < f.width; i++)
            for (int j = 0; j < f.height; j++)
                f.mask[size_t(i) * f.height + j] = probe->IsFootprintBlockSet(i, j) ? 1 : 0;
    }
    return f;
}

// Marks the blocks the footprint takes at (x, y) in the map's bit per block, column by column;
// false when one is already taken.
bool TakeFootprint(std::vector<uint64_t>& taken, int32_t mapHeight, const TFootprint& f, int32_t x, int32_t y)
{
    // Precondition: the footprint lies inside the map, since ParseMap calls Inside first, so every
    // bit index stays below width * height.
    const uint8_t* mask = f.mask.empty() ? nullptr : f.mask.data();
    for (int i = 0; i < f.width; i++)
    {
        // The bit index is x * mapHeight + y, the same column order as the blocks. With map height
        // 10 and origin (2, 3), column i = 1 starts at bit 33.
        const size_t column = size_t(x + i) * size_t(mapHeight) + size_t(y);
        for (int j = 0; j < f.height; j++)
        {
            if (mask && !mask[size_t(i) * f.height + j])
                continue;
            uint64_t& word = taken[(column + j) >> 6];
            const uint64_t bit = uint64_t(1) << ((column + j) & 63);
            // Blocks marked before a clash stay marked. The parse then fails, so those partial
            // marks are never read.
            if (word & bit)
                return false;
            word |= bit;
        }
    }
    return true;
}

// The footprints of ownerless objects (trees, rocks, mines, decorations) and player buildings, and
// the sides of units, by kind. Their classes draw a fixed count of random numbers when made, so each kind is made once: a
// repeat only advances the generator as its making would (at the latest when the parse ends).
class CObjectFootprints
{
  public:
    // Applies every draw banked by Fixed entries in a single SkipRandom call, once the parse is
    // over.
    ~CObjectFootprints()
    {
        if (skipped)
            SkipRandom(skipped);
    }

    // Null when the factory makes nothing for the kind.
    const TFootprint* Find(uint32_t cast, uint32_t kind, uint32_t tree, uint32_t subtype)
    {
        // Precondition: callers check kind 1-4 and tree 0-8 for cast 10, and subtype 1-79
        // otherwise. Kind 2, tree 3 use entry 12; subtype 79 uses entry 36 + 78 = 114, the last
        // one.
        TEntry& e = entries[cast == 10 ? (kind - 1) * 9 + tree : ResourceKinds + subtype - 1];
        // A mask is built only for cast 18. The footprint of the first object made serves every
        // later record of its kind.
        const bool made = Make(e, [&](TFootprint& f) {
            std::unique_ptr<CBuilding> probe(Players[0].CreateBuilding(static_cast<int>(cast), static_cast<int>(kind),
                                                                       static_cast<int>(tree), static_cast<int>(subtype)));
            if (probe)
                f = FootprintOf(probe.get(), cast == 18);
            return probe != nullptr;
        });
        return made ? &e.footprint : nullptr;
    }

    // A player building's footprint (a cast below BuildingCastCount) standing at (x, y); null when
    // the factory makes none.
    const TFootprint* Building(uint32_t cast, int32_t x, int32_t y)
    {
        // Precondition: cast < BuildingCastCount. The probe stands at the first record's origin,
        // and later records of the same cast reuse its footprint.
        TEntry& e = buildings[cast];
        const bool made = Make(e, [&](TFootprint& f) {
            std::unique_ptr<CBuilding> probe = BuildingProbe(cast, 0, 0, 0, x, y);
            if (probe)
                f = FootprintOf(probe.get(), false);
            return probe != nullptr;
        });
        return made ? &e.footprint : nullptr;
    }

    // A unit's side (a cast below UnitCastCount); false when the factory makes none.
    bool UnitSize(uint32_t cast, int* size)
    {
        // A unit's footprint is square, so only width is stored and read back. It stays 0 when the
        // factory makes no unit.
        TEntry& e = units[cast];
        const bool made = Make(e, [&](TFootprint& f) {
            std::unique_ptr<CUnit> probe(Players[0].CreateUnit(static_cast<int>(cast)));
            if (probe)
                f.width = f.height = probe->GetSize();
            return probe != nullptr;
        });
        *size = e.footprint.width;
        return made;
    }

  private:
    static constexpr int ResourceKinds = 4 * 9; // kinds 1-4, tree casts 0-8
    static constexpr int DecorationKinds = 79;  // subtypes 1-79
    // The longest run of draws the state search tries. A kind whose making moves the state further
    // stays Varying.
    static constexpr uint32_t MaxDraws = 16;
    struct TEntry
    {
        // Unknown: not made yet; Fixed: its draws counted; Varying: made each time; None: not made.
        enum { Unknown, Fixed, Varying, None } state = Unknown;
        // The number of generator steps counted during the first making; meaningful only in Fixed.
        uint32_t draws = 0;
        TFootprint footprint;
    };

    // Makes the kind's object by make (false when none) unless its draws are counted.
    template <class Maker> bool Make(TEntry& e, Maker make)
    {
        // A Fixed kind is not made again: its draws are added to skipped and the cached footprint
        // is returned.
        if (e.state == TEntry::Fixed)
        {
            skipped += e.draws;
            return true;
        }
        if (e.state == TEntry::None)
            return false;
        // Reading the state before and after the first making shows how far the generator moved.
        const uint32_t before = GetRandomState();
        if (!make(e.footprint))
        {
            e.state = TEntry::None;
            return false;
        }
        // Varying kinds are made each time, so their real draws happen and nothing is banked.
        if (e.state == TEntry::Varying)
            return true;
        // The kind stays Varying unless the search below finds the step count.
        e.state = TEntry::Varying;
        uint32_t state = before;
        // Advances a copy of the earlier state by one linear congruential step per k and stops at
        // the first k that reaches the current state. k = 0 means the making drew nothing.
        for (uint32_t k = 0; k <= MaxDraws; k++, state = state * 214013u + 2531011u)
            if (state == GetRandomState())
            {
                e.draws = k;
                e.state = TEntry::Fixed;
                break;
            }
        return true;
    }

    // 115 entries: the 36 resource kinds first, then the 79 decoration subtypes.
    TEntry entries[ResourceKinds + DecorationKinds];
    TEntry buildings[BuildingCastCount];
    TEntry units[UnitCastCount];
    // Draws owed to the generator. They are paid in the destructor, that is, when ParseMap
    // returns.
    uint32_t skipped = 0;
};

// Computed in 64 bits, so x near INT32_MAX plus a width cannot overflow. A size below 1 counts as
// outside.
bool Inside(const TMapData& m, int32_t x, int32_t y, int w, int h)
{
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && int64_t(x) + w <= m.width && int64_t(y) + h <= m.height;
}

// Reads and checks the whole file; on failure *reason says why.
bool ParseMap(TReader& r, TMapData& m, const char** reason)
{
#define MAPFILE_FAIL(text)                                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        *reason = (text);                                                                                    \
        return false;                                                                                        \
    } while (0)
    // The header is two int32 sizes. The preview after it (width * height 16-bit texels) is only
    // skipped here.
    m.width = r.I32();
    m.height = r.I32();
    if (r.failed)
        MAPFILE_FAIL("truncated header");
    if (m.width < 1 || m.width > MapMaxSize || m.height < 1 || m.height > MapMaxSize)
        MAPFILE_FAIL("map size out of range");
    if (!r.Take(size_t(m.width) * size_t(m.height) * 2))
        MAPFILE_FAIL("truncated preview");

    // Eight slot records in order, each holding two short texts, scalars and three counted tables.
    for (TSlotRecord& s : m.slots)
    {
        // The U8 argument is read before Text takes that many bytes plus the terminator.
        s.name = r.Text(r.U8());
        s.script = r.Text(r.U8());
        s.type = r.U32();
        s.colour = r.U32();
        s.team = r.U32();
        s.wood = r.U32();
        s.stone = r.U32();
        s.gold = r.U32();
        s.starving = r.U8();
        s.limit = r.U32();
        uint32_t n = r.U32();
        // Checked before reserve, so a count from a damaged file cannot cause a huge allocation.
        // Each tech pair is 8 bytes; each unit or building flag is 5.
        if (!r.Has(size_t(n) * 8))
            MAPFILE_FAIL("truncated player slot");
        s.techs.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t id = r.U32();
            // id is read into a local first, so the two reads of a pair keep file order.
            s.techs.emplace_back(id, r.U32());
        }
        n = r.U32();
        if (!r.Has(size_t(n) * 5))
            MAPFILE_FAIL("truncated player slot");
        s.units.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t id = r.U32();
            s.units.emplace_back(id, r.U8());
        }
        n = r.U32();
        if (!r.Has(size_t(n) * 5))
            MAPFILE_FAIL("truncated player slot");
        s.buildings.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t id = r.U32();
            s.buildings.emplace_back(id, r.U8());
        }
        s.viewX = r.I32();
        s.viewY = r.I32();
        // One check covers every read of the slot, because the failed flag is sticky.
        if (r.failed)
            MAPFILE_FAIL("truncated player slot");
        // Types above PLAYER_DEFEATED are refused; the value is unsigned, so there is no lower
        // bound to check.
        if (s.type > PLAYER_DEFEATED)
            MAPFILE_FAIL("player type out of range");
    }

    m.theme = r.U32();
    if (r.failed)
        MAPFILE_FAIL("truncated theme");
    if (m.theme > MAPTHEME_CAVE)
        MAPFILE_FAIL("theme out of range");

    // Corners form a (width + 1) by (height + 1) grid; a 64 by 64 map stores 4225 of them.
    const size_t corners = size_t(m.width + 1) * size_t(m.height + 1);
    m.corners = r.Take(corners * CornerBytes);
    if (!m.corners)
        MAPFILE_FAIL("truncated corners");

    m.firstDecoration = r.U32();
    const size_t blocks = size_t(m.width) * size_t(m.height);
    m.blocks = r.Has(blocks * BlockBytes) ? r.Take(blocks * BlockBytes) : nullptr;
    if (!m.blocks)
        MAPFILE_FAIL("truncated blocks");
    // Every block's decoration is checked here, which lets ApplyTerrain ignore the result of
    // DecorationOf.
    if (!DecorationsFit(m.blocks, blocks, m.firstDecoration))
        MAPFILE_FAIL("decoration object out of range");

    uint32_t n = r.U32();
    // Records have a fixed size of 40 bytes, so one Has covers the whole table and the Take in the
    // loop cannot fail.
    if (!r.Has(size_t(n) * 40))
        MAPFILE_FAIL("building count past the end");
    m.buildings.reserve(n);
    // One bit per block, shared by all objects of the file, used to find overlapping footprints.
    std::vector<uint64_t> taken((blocks + 63) / 64, 0);
    // Declared before the loops, so its destructor settles the skipped draws whether the parse
    // succeeds or fails later.
    CObjectFootprints footprints;
    for (uint32_t k = 0; k < n; ++k)
    {
        // The n records are there (checked above): 40 bytes each, the last 3 unused.
        const unsigned char* p = r.Take(40);
        TBuildingRecord b;
        b.owner = static_cast<int32_t>(GetU32LE(p));
        b.x = static_cast<int32_t>(GetU32LE(p + 4));
        b.y = static_cast<int32_t>(GetU32LE(p + 8));
        b.cast = GetU32LE(p + 12);
        b.kind = GetU32LE(p + 16);
        b.tree = GetU32LE(p + 20);
        b.amount = GetU32LE(p + 24);
        b.subtype = GetU32LE(p + 28);
        b.specialId = GetU32LE(p + 32);
        b.archers = p[36];
        // Kept even if the record then fails, since a failure abandons the whole parse.
        m.buildings.push_back(b);
        // -1 means ownerless; the upper bound PlayerCount covers the later indexing of Players.
        if (b.owner < -1 || b.owner >= PlayerCount)
            MAPFILE_FAIL("building owner out of range");
        const TFootprint* f = nullptr;
        // Ownerless cast 10 is a resource; kind 1-4 and tree 0-8 address the footprint table.
        if (b.owner == -1 && b.cast == 10)
        {
            if (b.kind < 1 || b.kind > 4 || b.tree > 8)
                MAPFILE_FAIL("resource kind out of range");
            if (!(f = footprints.Find(10, b.kind, b.tree, 0)))
                MAPFILE_FAIL("resource kind out of range");
        }
        else if (b.owner == -1 && b.cast == 18)
        {
            if (b.subtype < 1 || b.subtype > 79 || !(f = footprints.Find(18, 0, 0, b.subtype)))
                MAPFILE_FAIL("decoration subtype out of range");
        }
        else if (b.owner == -1)
            continue; // makes nothing
        else if (b.cast >= BuildingCastCount || !(f = footprints.Building(b.cast, b.x, b.y)))
            MAPFILE_FAIL("building cast out of range");
        // f is not null here: each branch that reaches this line either set it or failed.
        if (!Inside(m, b.x, b.y, f->width, f->height))
            MAPFILE_FAIL("building footprint outside the map");
        // A covered origin would never be freed.
        if (!TakeFootprint(taken, m.height, *f, b.x, b.y))
            MAPFILE_FAIL("overlapping footprints");
    }

    n = r.U32();
    // 25 bytes is the smallest unit record, six int32 fields and the name flag; names are checked
    // one at a time.
    if (!r.Has(size_t(n) * 25))
        MAPFILE_FAIL("unit count past the end");
    // The resize is bounded by the Has check above.
    m.units.resize(n);
    for (TUnitRecord& u : m.units)
    {
        u.owner = r.I32();
        u.x = r.I32();
        u.y = r.I32();
        u.cast = r.U32();
        u.stance = r.U32();
        u.specialId = r.U32();
        // A nonzero flag byte means a uint32 length follows, then that many bytes plus a
        // terminator.
        if (r.U8())
        {
            const uint32_t length = r.U32();
            // length + 1 is computed in size_t, so 0xFFFFFFFF cannot wrap to 0.
            if (!r.Has(size_t(length) + 1))
                MAPFILE_FAIL("truncated unit name");
            u.name = r.Text(length);
        }
        if (r.failed)
            MAPFILE_FAIL("truncated units");
        if (u.owner < -1 || u.owner >= PlayerCount)
            MAPFILE_FAIL("unit owner out of range");
        // Ownerless units are kept but neither checked nor placed.
        if (u.owner == -1)
            continue;
        int size = 0;
        // A cast counts as valid only if its factory makes a unit; the unit's size gives the
        // square that Inside checks.
        if (u.cast >= UnitCastCount || !footprints.UnitSize(u.cast, &size))
            MAPFILE_FAIL("unit cast out of range");
        // Only stances 1 to 3 are accepted.
        if (u.stance < 1 || u.stance > 3)
            MAPFILE_FAIL("unit stance out of range");
        if (!Inside(m, u.x, u.y, size, size))
            MAPFILE_FAIL("unit outside the map");
    }

    m.weatherKind = r.U32();
    // Bytes after the weather are left unread; r.at records how far the file was read.
    m.weather = r.Take(blocks);
    if (!m.weather)
        MAPFILE_FAIL("truncated weather");
    return true;
#undef MAPFILE_FAIL
}

// A locale key's text, or the name itself.
std::string Translated(const std::string& name)
{
    // An empty name is returned as it is, without asking the localizer.
    if (name.empty())
        return name;
    const char* text = TheLocalizer.GetText(name.c_str(), false);
    return text ? std::string(text) : name;
}

// Copies the parsed slots into map.playerDefaults. Names go through the localizer only outside the
// editor.
void ApplySlots(CGameMap& map, const TMapData& m, bool editor)
{
    for (int i = 0; i < MapPlayerSlots; ++i)
    {
        const TSlotRecord& s = m.slots[i];
        TPlayerDefaults& d = map.playerDefaults[i];
        d.name = (editor ? s.name : Translated(s.name)).c_str();
        d.scriptName = s.script.c_str();
        d.playerType = s.type;
        d.colourScheme = s.colour;
        d.teamId = s.team;
        d.initialWood = s.wood;
        d.initialStone = s.stone;
        d.initialGold = s.gold;
        d.enableStarving = s.starving;
        d.populationLimit = s.limit;
        // Every entry starts disabled or off, so an id missing from the file stays that way. For a
        // repeated id, the later pair wins.
        for (uint32_t& state : d.technologyStates)
            state = TECHSTATE_DISABLED;
        std::memset(d.unitEnabled, 0, sizeof(d.unitEnabled));
        std::memset(d.buildingEnabled, 0, sizeof(d.buildingEnabled));
        // Pairs outside the tables are ignored.
        for (const auto& [id, state] : s.techs)
            if (id < TechnologyCount)
                d.technologyStates[id] = state;
        for (const auto& [cast, on] : s.units)
            if (cast < UnitCastCount)
                d.unitEnabled[cast] = on;
        for (const auto& [cast, on] : s.buildings)
            if (cast < BuildingCastCount)
                d.buildingEnabled[cast] = on;
        d.startViewX = s.viewX;
        d.startViewY = s.viewY;
    }
}


void InitPlayers(CGameMap& map, bool editor)
{
    TheLog.Write("Initializing players");
    CComputerAIMapScan aiScan;
    const int own = NetworkOwnSlot;
    // Outside the editor, when the own slot is valid and is local or multiplayer, it becomes the
    // only local slot. With own = 2, a stored local slot 0 becomes multiplayer and slot 2 becomes
    // local.
    if (!editor && own >= 0 && own < MapPlayerSlots)
    {
        const uint32_t ownType = map.playerDefaults[own].playerType;
        if (ownType == PLAYER_LOCAL || ownType == PLAYER_MULTIPLAYER)
            for (int i = 0; i < MapPlayerSlots; ++i)
            {
                uint32_t& type = map.playerDefaults[i].playerType;
                if (i == own)
                    type = PLAYER_LOCAL;
                else if (type == PLAYER_LOCAL)
                    type = PLAYER_MULTIPLAYER;
            }
    }
    for (int i = 0; i < MapPlayerSlots; ++i)
    {
        TPlayerDefaults& d = map.playerDefaults[i];
        // When there are several local slots, the last one sets LocalPlayerIndex and the starting
        // view.
        if (d.playerType == PLAYER_LOCAL)
        {
            LocalPlayerIndex = i;
            map.centreX = static_cast<float>(d.startViewX);
            map.centreY = static_cast<float>(d.startViewY);
            // The editor keeps the map's own names.
            if (!editor && ThePlayerProfiles.current >= 0 && ThePlayerProfiles.current < ThePlayerProfiles.count)
                d.name = ThePlayerProfiles.GetProfileName(-1);
            else if (!editor && NetworkOwnSlot == i)
                d.name = "Nameless";
        }
        CPlayer& p = Players[i];
        // Stored teams count from 1; any 32-bit value of the file maps onto an int without overflow.
        const int64_t team = static_cast<int64_t>(d.teamId) - 1;
        // Example: team 0 in the file gives -1, and 0xFFFFFFFF gives 4294967294, which is clamped
        // to INT32_MAX.
        p.Init(i, team > INT32_MAX ? INT32_MAX : static_cast<int>(team), static_cast<int>(d.playerType), nullptr, &aiScan);
        p.colourScheme = static_cast<int32_t>(d.colourScheme);
        p.name = d.name.c_str();
        p.wood = static_cast<int32_t>(d.initialWood);
        p.stone = static_cast<int32_t>(d.initialStone);
        p.gold = static_cast<int32_t>(d.initialGold);
        p.starvingEnabled = d.enableStarving;
        p.populationLimit = static_cast<int32_t>(d.populationLimit);
        std::memcpy(p.unitAllowed, d.unitEnabled, sizeof(p.unitAllowed));
        std::memcpy(p.buildingAllowed, d.buildingEnabled, sizeof(p.buildingAllowed));
        for (int t = 0; t < TechnologyCount; ++t)
        {
            CTechnology& tech = p.technologies[t];
            tech.progress = 0.0f;
            // Researched sets full progress and leaves enabled as Init set it. An unknown state
            // keeps only the progress reset.
            switch (d.technologyStates[t])
            {
            case TECHSTATE_ENABLED: tech.enabled = 1; break;
            case TECHSTATE_DISABLED: tech.enabled = 0; break;
            case TECHSTATE_RESEARCHED: tech.progress = 100.0f; break;
            default: break;
            }
        }
    }
    // Player i counts j as an ally when j is i itself, is disabled or defeated, or shares i's
    // stored team. The middle cases depend only on j's type, so the matrix need not be symmetric.
    for (int i = 0; i < MapPlayerSlots; ++i)
        for (int j = 0; j < MapPlayerSlots; ++j)
        {
            const TPlayerDefaults& dj = map.playerDefaults[j];
            const bool allied = j == i || dj.playerType == PLAYER_DISABLED || dj.playerType == PLAYER_DEFEATED ||
                                dj.teamId == map.playerDefaults[i].teamId;
            Players[i].ally[j] = allied ? 1 : 0;
        }
}

void ApplyTerrain(CGameMap& map, const TMapData& m)
{
    TheLog.Write("Loading heights/shades");
    // The stored shades are not kept: the whole-map pass at the end of the load writes every
    // corner's shade from the heights, and nothing before it reads them but to colour corners it
    // colours again.
    const unsigned char* corner = m.corners;
    // The file stores corners column by column, height + 1 per column, while the map's corner
    // arrays use a column stride of MapCornerSize.
    for (int x = 0; x <= m.width; ++x)
        for (int y = 0; y <= m.height; ++y, corner += CornerBytes)
        {
            const int c = x * MapCornerSize + y;
            // Bytes 4-7 hold the height and byte 8 the texture; bytes 0-3 are skipped.
            map.CornerHeight[c] = static_cast<int32_t>(GetU32LE(corner + 4));
            map.CornerTexture[c] = corner[8];
        }
    TheLog.Write("Loading tiles");
    // The template for a block with no file data: no region, no decoration, no shore direction and
    // unset ground-mix passes.
    TMapBlock fresh{};
    fresh.regionId = NoRegion;
    fresh.decorationObject = NoDecorationObject;
    fresh.shoreDirection = -1;
    for (TGroundMixPass& pass : fresh.groundMix)
        pass = {255, 255};
    // The variations: RandomInt(1024) for each block of the file, in its order.
    CRandomRun variations(static_cast<uint32_t>(m.width) * static_cast<uint32_t>(m.height));
    // Each block written once: the file's blocks inside the map, fresh ones elsewhere.
    const unsigned char* b = m.blocks;
    // Covers the whole MapMaxSize square, so nothing of the previous map remains outside the new
    // size.
    for (int x = 0; x < MapMaxSize; ++x)
    {
        TMapBlock* column = &map.Block(x, 0);
        // Columns past width have no file blocks: inside is 0 there, so every block becomes fresh.
        const int inside = x < m.width ? m.height : 0;
        for (int y = 0; y < inside; ++y, b += BlockBytes)
        {
            TMapBlock& block = column[y];
            block = fresh;
            block.waterLevel = static_cast<int16_t>(b[0] | b[1] << 8);
            block.blocked = b[2];
            block.markedBlocked = b[3];
            block.splitDiagonal = b[4];
            // The result is ignored, since ParseMap has already checked each decoration.
            DecorationOf(b, m.firstDecoration, &block.decorationObject);
            // One draw per file block, taken in this loop's x-then-y order, which is the file's
            // block order.
            block.variation = static_cast<uint32_t>(variations.NextPowerOfTwo(1024));
        }
        for (int y = inside; y < MapMaxSize; ++y)
            column[y] = fresh;
    }
}

void ApplyObjects(const TMapData& m, bool editor)
{
    TheLog.Write("Loading buildings");
    // Ownerless resources and decorations are added through the local player, or through player 0
    // when no local slot was found.
    CPlayer& local = Players[LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount ? LocalPlayerIndex : 0];
    // Resources next to each other in the file draw nothing else between them: their draws are
    // taken at once for the run, in file order.
    std::optional<CRandomRun> draws;
    const auto isResource = [](const TBuildingRecord& r) { return r.owner == -1 && r.cast == 10; };
    for (size_t k = 0, runEnd = 0; k < m.buildings.size(); ++k)
    {
        const TBuildingRecord& b = m.buildings[k];
        // The blocks a few records ahead are fetched while this one is placed.
        if (k + 8 < m.buildings.size())
        {
            // The unsigned casts below reject negative coordinates as well as coordinates past the
            // map.
            const TBuildingRecord& ahead = m.buildings[k + 8];
            // A record that makes nothing may lie anywhere.
            if (uint32_t(ahead.x) < uint32_t(MapMaxSize) && uint32_t(ahead.y) < uint32_t(MapMaxSize))
            {
                // The second argument, 1, marks the prefetch as being for writing.
                __builtin_prefetch(&TheMap.Block(ahead.x, ahead.y), 1);
                __builtin_prefetch(&TheMap.AITiltMap[ahead.x * MapMaxSize + ahead.y], 1);
            }
        }
        // k >= runEnd means the previous run is over and a new run of consecutive resources
        // starts. Example: resource, resource, building, resource gives a run of two, then a run
        // of one.
        if (isResource(b) && k >= runEnd)
        {
            // The run's total is the sum of each record's draws, by kind.
            uint32_t count = 0;
            for (runEnd = k; runEnd < m.buildings.size() && isResource(m.buildings[runEnd]); ++runEnd)
                count += static_cast<uint32_t>(ResourceCreationDraws(static_cast<int>(m.buildings[runEnd].kind)));
            // The run's draws are taken together and handed to AddResource record by record, in
            // file order.
            draws.emplace(count);
        }
        if (b.owner == -1)
        {
            if (b.cast == 10)
            {
                // draws is always set here: every ownerless cast 10 record is a resource, and it
                // either starts or continues a run.
                CBuilding* resource = local.AddResource(static_cast<int>(b.kind), b.x, b.y,
                                                        static_cast<int>(b.amount), static_cast<int>(b.tree), &*draws);
                if (resource)
                {
                    // As AddResource does: only a gold mine takes the amount of the file.
                    if (b.kind == 4) resource->SetResourceAmount(static_cast<int>(b.amount));
                    resource->scriptId = b.specialId;
                }
            }
            else if (b.cast == 18)
            {
                CBuilding* decoration = local.AddDecoration(static_cast<int>(b.subtype), b.x, b.y);
                if (decoration)
                {
                    decoration->StartEffects();
                    decoration->scriptId = b.specialId;
                }
            }
            continue;
        }
        // ParseMap has range-checked b.owner. A null result skips the record.
        CBuilding* building = Players[b.owner].AddBuilding(static_cast<int>(b.cast), b.x, b.y);
        if (!building)
            continue;
        building->AddBuildProgress(0.0f, true);
        building->scriptId = b.specialId;
        // Cast 6 records carry an archer count in byte 36.
        if (b.cast == 6)
            building->SetArcherCount(static_cast<int>(b.archers));
    }
    TheLog.Write("Loading units");
    for (const TUnitRecord& u : m.units)
    {
        if (u.owner == -1)
            continue;
        CUnit* unit = Players[u.owner].AddUnit(static_cast<int>(u.cast), u.x, u.y);
        if (!unit)
            continue;
        unit->stance = static_cast<int32_t>(u.stance);
        // Called after the stance is set, and only for command values 0 and 3.
        if (unit->command == 0 || unit->command == 3) unit->onIdle();
        unit->scriptId = static_cast<int32_t>(u.specialId);
        if (!u.name.empty())
            unit->customName = (editor ? u.name : Translated(u.name)).c_str();
    }
}

// origins: the buildings on their origin blocks that the whole-map pass just met, for the
// computer players' map scan; null: the scan makes a pass of its own.
void CompileScripts(CGameMap& map, const std::vector<CBuilding*>* origins)
{
    // When origins are given, the scan takes the buildings collected by the whole-map pass instead
    // of scanning again.
    CComputerAIMapScan aiScan;
    if (origins)
        aiScan.TakeOrigins(*origins);
    CScriptSourceShare share;
    std::string files[MapPlayerSlots];
    for (int i = 0; i < MapPlayerSlots; ++i)
    {
        const TPlayerDefaults& d = map.playerDefaults[i];
        // An unsafe script name is refused (and logged); the slot then has no script.
        if (d.scriptName.Length() > 0 && IsSafeRelativePath(d.scriptName.c_str()))
            files[i] = std::string("Maps\\Scripts\\") + d.scriptName.c_str();
    }
    // A script of several slots is compiled once and copied.
    const auto compiles = [&map](int i)
    { return map.playerDefaults[i].playerType == PLAYER_LOCAL || map.playerDefaults[i].playerType == PLAYER_COMPUTER; };
    // KeepProgram is called when a compiling slot shares its file with an earlier compiling slot.
    // Slots 1 and 4, both computer with one file, call it at i = 4; with three such slots it is
    // called at the second and again at the third.
    for (int i = 0; i < MapPlayerSlots; ++i)
        for (int j = 0; j < i && compiles(i) && !files[i].empty(); ++j)
            if (compiles(j) && files[j] == files[i])
            {
                share.KeepProgram(files[i].c_str());
                break;
            }
    for (int i = 0; i < MapPlayerSlots; ++i)
    {
        const TPlayerDefaults& d = map.playerDefaults[i];
        const char* path = files[i].empty() ? nullptr : files[i].c_str();
        // Local slots compile their script, computer slots reinitialise their AI with the shared
        // scan, and the rest compile nothing. A refused or empty name passes a null path.
        if (d.playerType == PLAYER_LOCAL)
            Players[i].CompileScript(path);
        else if (d.playerType == PLAYER_COMPUTER)
            Players[i].ReinitComputerAI(path, &aiScan);
        else
            Players[i].CompileScript(nullptr);
    }
}

// R5G6B5 of a texel held in another 16-bit format.
uint16_t ToR5G6B5(uint16_t texel, int code)
{
    int r, g, b;
    if (code == 12) // A4R4G4B4
    {
        // Integer scaling rounds down: a 4-bit 15 gives 31 red and 63 green, and 8 gives 8 * 31 /
        // 15 = 16 red.
        r = ((texel >> 8) & 15) * 31 / 15;
        g = ((texel >> 4) & 15) * 63 / 15;
        b = (texel & 15) * 31 / 15;
    }
    else if (code == 15) // A1R5G5B5
    {
        r = (texel >> 10) & 31;
        // Only green widens, from 5 to 6 bits: 31 gives 63 and 16 gives 32.
        g = ((texel >> 5) & 31) * 63 / 31;
        b = texel & 31;
    }
    else
        return texel;
    // Packs the channels as 5-6-5 bits, red highest.
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}
} // namespace

// Puts the camera back to a fixed starting yaw, distance and offset. LoadMapFile calls it before
// reading a file.
void ResetView(CGameMap& map)
{
    map.yaw = 315.0f;
    map.targetYaw = 315.0f;
    map.distance = 500.0f;
    map.viewOffset[0] = 50.0f;
    map.viewOffset[1] = 50.0f;
    map.viewOffset[2] = 500.0f;
}

// When false, TShadeLaterScope never sets shadeLater, so every shading pass during the load runs
// in full.
bool DeferLoadShading = true;

namespace
{
// Sets the map's TShadeLater for a load (the blocks too at first) and clears it when it ends.
class TShadeLaterScope
{
  public:
    // With deferral on, shadeLater starts with the map size and with blocks deferred.
    TShadeLaterScope(CGameMap& shaded, int width, int height) : map(shaded)
    {
        if (DeferLoadShading) map.shadeLater = {width, height, true};
    }
    // The destructor clears shadeLater on every exit path.
    ~TShadeLaterScope() { End(); }
    // Blocks can be deferred only while DeferLoadShading is set.
    void Blocks(bool later) { map.shadeLater.blocks = later && DeferLoadShading; }
    void End() { map.shadeLater = {}; }

  private:
    CGameMap& map;
};

// Reads a map file held in memory; *used is how far it was read.
bool ReadMapBytes(CGameMap& map, const unsigned char* data, size_t size, bool editor, const char** reason,
                  size_t* used)
{
    const char* why = nullptr;
    TMapData m;
    TReader r{data, size};
    // The whole file is parsed and checked before the map is touched, so on failure the current
    // map is left as it was.
    if (!ParseMap(r, m, &why))
    {
        if (reason)
            *reason = why;
        return false;
    }

    // 1-2: free the old map; sizes and slots. Until the whole-map pass, partial shading passes
    // leave to it what it writes again.
    TShadeLaterScope later(map, static_cast<int>(m.width), static_cast<int>(m.height));
    // shadeLater was set just before Free, and blocks come off deferral right after it.
    map.Free();
    later.Blocks(false);
    map.width = m.width;
    map.height = m.height;
    ApplySlots(map, m, editor);
    // 3: particles, theme.
    Particles.Reset();
    map.LoadTheme(CGameMap::ThemeFileName(static_cast<int>(m.theme)));
    map.theme = static_cast<int32_t>(m.theme);
    map.InitMinimap();
    // 4-9: players, terrain, objects, weather.
    InitPlayers(map, editor);
    ApplyTerrain(map, m);
    ApplyObjects(m, editor);
    TheLog.Write("Loading weather");
    map.weatherKind = m.weatherKind;
    // Weather columns past the new width, and rows past its height, are cleared so no old data
    // remains.
    for (int x = 0; x < MapMaxSize; ++x)
    {
        uint8_t* column = map.WeatherMap + x * MapMaxSize;
        const int inside = x < m.width ? m.height : 0;
        if (inside)
            std::memcpy(column, m.weather + size_t(x) * size_t(m.height), size_t(inside));
        std::memset(column + inside, 0, size_t(MapMaxSize - inside));
    }
    // 10: derived data; regions need the water levels of the shading pass.
    // The computer players' map scan takes the buildings this pass meets.
    std::vector<CBuilding*> origins;
    // Ending the scope before the whole-map pass lets that pass do the shading left to it.
    later.End();
    // In the editor no origins are collected, and no scripts are compiled below.
    map.UpdateWholeMap(true, editor ? nullptr : &origins);
    // 11: scripts.
    if (!editor)
        CompileScripts(map, &origins);
    *used = r.at;
    return true;
}
} // namespace

bool ReadMapFile(CGameMap& map, CMemoryBlock& stream, bool editor, const char** reason)
{
    size_t used = 0;
    // A non-positive stream size is read as an empty buffer, which fails at the header.
    if (!ReadMapBytes(map, stream.data, stream.size > 0 ? static_cast<size_t>(stream.size) : 0, editor, reason, &used))
        return false;
    // Moves the stream past the bytes the map used, clamped to its size.
    stream.position = used > static_cast<size_t>(stream.size) ? stream.size : static_cast<int>(used);
    return true;
}

bool LoadMapFile(CGameMap& map, const char* path, bool editor, CStr* error)
{
    TheLog.Write((std::string("Loading map file: ") + (path ? path : "")).c_str());
    GlobalFunc::CBuildingCountBatch buildingCounts;
    // A member of a mapped data file is read in place, any other file into memory.
    CFile file;
    // A failed open, or null from MemberBytes, falls back to loading the whole path into stream.
    const unsigned char* data = path && file.Open(path) ? file.MemberBytes() : nullptr;
    size_t size = data ? static_cast<size_t>(file.GetSize()) : 0;
    CMemoryBlock stream;
    if (!data)
    {
        file.Close();
        stream.Create(16384);
        if (path && stream.LoadFromFile(path) && !stream.error)
        {
            data = stream.data;
            size = static_cast<size_t>(stream.size);
        }
    }
    if (data)
    {
        // The camera is reset before reading, so a damaged file also ends with the default view.
        ResetView(map);
        const char* reason = nullptr;
        size_t used = 0;
        if (ReadMapBytes(map, data, size, editor, &reason, &used))
        {
            TheLog.Write("Loading end");
            return true;
        }
        // A failed read can only come from ParseMap, so the old map stays untouched until New
        // replaces it below.
        const std::string damaged = std::string("Damaged file: ") + path + " (" + (reason ? reason : "") + ")";
        TheLog.Write(damaged.c_str());
        if (error) *error = damaged.c_str();
    }
    else
    {
        TheLog.Write("Map file not found, creating new 64x64 map");
        if (error) *error = (std::string("Map file not found \"") + (path ? path : "") + "\"").c_str();
    }
    // Both failure paths end with a fresh 64 by 64 map that keeps the current theme, and the
    // function still returns false.
    map.New(64, 64, 0, map.theme);
    return false;
}

bool ReadMapSlotTypes(const char* path, uint32_t types[MapPlayerSlots])
{
    CFile file;
    const unsigned char* data = path && file.Open(path) ? file.MemberBytes() : nullptr;
    size_t size = data ? static_cast<size_t>(file.GetSize()) : 0;
    CMemoryBlock stream;
    if (!data)
    {
        file.Close();
        stream.Create(16384);
        if (!path || !stream.LoadFromFile(path) || stream.error)
            return false;
        data = stream.data;
        size = static_cast<size_t>(stream.size);
    }
    TMapData m;
    TReader r{data, size};
    const char* why = nullptr;
    // The whole file must pass every check, footprints included. Parsing makes factory probes and
    // moves the random generator as a load does.
    if (!ParseMap(r, m, &why))
        return false;
    for (int i = 0; i < MapPlayerSlots; ++i)
        types[i] = m.slots[i].type;
    return true;
}

void WriteMapFileTo(CGameMap& map, CMemoryBlock* stream)
{
    TWriter w{stream};
    // Sizes are clamped to 0..MapMaxSize, so the loops below stay inside the map arrays.
    const int width = map.width < 0 ? 0 : (map.width > MapMaxSize ? MapMaxSize : map.width);
    const int height = map.height < 0 ? 0 : (map.height > MapMaxSize ? MapMaxSize : map.height);
    w.I32(width);
    w.I32(height);

    // Preview: the terrain minimap's rows y = 0..height - 1, as R5G6B5, without the lock pitch.
    std::vector<uint16_t> preview(size_t(width) * size_t(height), 0);
    CTexture* minimap = map.terrainMinimap;
    if (minimap && minimap->texture && minimap->width == width && minimap->height == height)
    {
        minimap->Lock();
        // lockedPitch is in bytes; halving it gives the row stride in 16-bit texels.
        if (minimap->lockedBits)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    preview[size_t(y) * width + x] =
                        ToR5G6B5(minimap->lockedBits[size_t(y) * (minimap->lockedPitch / 2) + x], minimap->code);
        minimap->Unlock();
    }
    else if (&map == &TheMapView.map && TheMapView.minimapWidth == width && TheMapView.minimapHeight == height &&
             TheMapView.minimapTerrain.size() == preview.size())
        preview = TheMapView.minimapTerrain; // no texture without a drawing device: the view's texels
    for (uint16_t texel : preview)
        w.U16(texel);

    // Each slot is written with full tables, every technology, unit and building id in order, so
    // reading them back fills every entry.
    for (const TPlayerDefaults& d : map.playerDefaults)
    {
        // Names longer than 255 bytes are cut by ShortText.
        w.ShortText(d.name.c_str());
        w.ShortText(d.scriptName.c_str());
        w.U32(d.playerType);
        w.U32(d.colourScheme);
        w.U32(d.teamId);
        w.U32(d.initialWood);
        w.U32(d.initialStone);
        w.U32(d.initialGold);
        w.U8(d.enableStarving);
        w.U32(d.populationLimit);
        w.U32(TechnologyCount);
        for (int i = 0; i < TechnologyCount; ++i)
        {
            w.U32(static_cast<uint32_t>(i));
            w.U32(d.technologyStates[i]);
        }
        w.U32(UnitCastCount);
        for (int i = 0; i < UnitCastCount; ++i)
        {
            w.U32(static_cast<uint32_t>(i));
            w.U8(d.unitEnabled[i]);
        }
        w.U32(BuildingCastCount);
        for (int i = 0; i < BuildingCastCount; ++i)
        {
            w.U32(static_cast<uint32_t>(i));
            w.U8(d.buildingEnabled[i]);
        }
        w.I32(d.startViewX);
        w.I32(d.startViewY);
    }

    // A negative theme is stored as 0.
    w.U32(static_cast<uint32_t>(map.theme < 0 ? 0 : map.theme));
    // Corners use the same column order and 9-byte layout that ApplyTerrain reads.
    for (int x = 0; x <= width; ++x)
        for (int y = 0; y <= height; ++y)
        {
            const int c = x * MapCornerSize + y;
            w.U32(map.CornerShade[c]);
            w.I32(map.CornerHeight[c]);
            w.U8(map.CornerTexture[c]);
        }
    // Storing FirstDecorationModel as first makes each stored decoration equal to its block's
    // model.
    w.U32(FirstDecorationModel);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            const TMapBlock& b = map.Block(x, y);
            w.U16(static_cast<uint16_t>(b.waterLevel));
            w.U8(b.blocked);
            w.U8(b.markedBlocked);
            w.U8(b.splitDiagonal);
            w.U16(static_cast<uint16_t>(b.decorationObject));
        }

    // Objects at their origin block, in block order; the counts are patched afterwards.
    const int buildingCountAt = stream->position;
    // A placeholder for the building count, patched once the count is known. The unit-count
    // placeholder is written right after the buildings and patched later.
    w.U32(0);
    uint32_t count = 0;
    ForEachBuildingOrigin(map, width, height, [&](CBuilding* b, int x, int y) {
        const int cast = b->GetBuildingCast();
        w.I32(b->owner);
        w.I32(x);
        w.I32(y);
        w.U32(static_cast<uint32_t>(cast));
        w.U32(static_cast<uint32_t>(b->GetResourceKind()));
        w.U32(static_cast<uint32_t>(b->GetTreeCast()));
        w.U32(static_cast<uint32_t>(b->GetResourceAmount()));
        w.U32(cast == 18 ? static_cast<uint32_t>(b->GetSubtype()) : 0);
        w.U32(b->scriptId);
        // The archer count is written only for cast 6; three zero bytes then fill the record to 40
        // bytes.
        w.U8(cast == 6 ? static_cast<uint8_t>(b->GetArcherCount()) : 0);
        w.U8(0);
        w.U8(0);
        w.U8(0);
        ++count;
    });
    const int unitCountAt = stream->position;
    w.U32(0);
    // end1 lies past the unit placeholder, so after the patch the unit records start there.
    const int end1 = stream->position;
    stream->Seek(buildingCountAt);
    w.U32(count);
    stream->Seek(end1);

    count = 0;
    ForEachUnitOrigin(map, width, height, [&](CUnit* u, int x, int y) {
        w.I32(u->owner);
        w.I32(x);
        w.I32(y);
        w.U32(static_cast<uint32_t>(u->GetUnitCast()));
        w.U32(static_cast<uint32_t>(u->stance));
        w.U32(static_cast<uint32_t>(u->scriptId));
        const char* name = u->customName.c_str();
        const size_t length = std::strlen(name);
        w.U8(length ? 1 : 0);
        if (length)
        {
            w.U32(static_cast<uint32_t>(length));
            // Writes the name and its terminator, the length + 1 bytes the reader takes.
            stream->Write(name, static_cast<int>(length) + 1);
        }
        ++count;
    });
    const int end2 = stream->position;
    stream->Seek(unitCountAt);
    w.U32(count);
    stream->Seek(end2);

    // Weather bytes, column by column, over the clamped size.
    w.U32(map.weatherKind);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            w.U8(map.WeatherMap[x * MapMaxSize + y]);
}

void LoadMinimapPreview(const char* path, CTexture* out)
{
    TheLog.Write((std::string("Loading minimap preview: ") + (path ? path : "")).c_str());
    CFile file;
    // Falls back to a loose file when the path cannot be opened as a member.
    if (!path || (!file.Open(path) && !file.OpenLoose(path)))
    {
        TheLog.Write("Map file not found");
        return;
    }
    unsigned char header[8];
    const int size = file.GetSize();
    // This reader parses only the 8 header bytes read just below.
    TReader r{header, sizeof header};
    const bool haveHeader = file.Read(header, 8) == 8;
    const int32_t w = r.I32(), h = r.I32();
    // Besides the size range, the file must hold 8 + w * h * 2 bytes: the header and the preview.
    if (!haveHeader || w < 1 || w > MapMaxSize || h < 1 || h > MapMaxSize || size < 8 + w * h * 2)
    {
        TheLog.Write((std::string("Damaged file: ") + path).c_str());
        return;
    }
    std::vector<unsigned char> texels(size_t(w) * size_t(h) * 2);
    if (file.Read(texels.data(), static_cast<int>(texels.size())) != static_cast<int>(texels.size()))
    {
        TheLog.Write((std::string("Damaged file: ") + path).c_str());
        return;
    }
    file.Close();
    out->code = 16;
    out->Create(w, h);
    out->Lock();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t(y) * w + x) * 2;
            // Texels are little-endian, row by row, in the order WriteMapFileTo stores them.
            out->SetPixel16(x, y, static_cast<uint16_t>(texels[i] | texels[i + 1] << 8));
        }
    out->Unlock();
}
