// Terrain themes and the ground mix of blocks.
#include "world/C_GameMap.h"
#include "world/C_GameMap_GroundMix.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "platform/P_System.h"
#include "world/GlobalFunc_Files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const char* const ThemeFiles[4] = {"Terrain\\Themes\\continental.theme", "Terrain\\Themes\\winter.theme",
                                   "Terrain\\Themes\\swamp.theme", "Terrain\\Themes\\cave.theme"};

// Loaded in this order into the four entries of shoreTextures at the end of ReadThemeFile.
const char* const ShoreFiles[4] = {"InGame\\Fluid\\shore-1.tga", "InGame\\Fluid\\shore-2.tga",
                                   "InGame\\Fluid\\shore-3.tga", "InGame\\Fluid\\shore-4.tga"};

// A transition record is a four-byte corner mask followed by ThemeTransitionSide by
// ThemeTransitionSide four-byte pixels; ParseTheme reads the mask and the pixels as two separate
// fields.
constexpr uint64_t TransitionBytes = 4 + ThemeTransitionSide * ThemeTransitionSide * 4;

// Reads little-endian fields of a file as they are reached; nothing is read past its end and
// parts not kept are never read. Kept bytes live in pieces read in file order, each running a
// little past the field that asked for it.
struct TThemeReader
{
    CFile* file = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    // Lowered to 256 by ReadThemeFile when pictures are not kept, so skipped gaps are not read
    // into memory.
    uint64_t readAhead = 16384;
    // Every piece stays owned until the reader is destroyed, so pointers that Fill handed out
    // earlier stay valid after later fills. A mapped member's bytes are set as piece without an
    // entry here.
    std::vector<std::unique_ptr<unsigned char[]>> pieces;
    const unsigned char* piece = nullptr;
    uint64_t pieceStart = 0, pieceEnd = 0; // file bytes [pieceStart, pieceEnd) held by piece

    uint64_t Left() const { return size - position; }
    // [position, position + count) in memory; null when the file cannot give it.
    const unsigned char* Fill(uint64_t count)
    {
        const uint64_t end = position + count;
        // Fast path: the request lies wholly inside the current piece, so no read is needed.
        if (position >= pieceStart && end <= pieceEnd)
            return piece + (position - pieceStart);
        // Callers check Left() >= count first, so end <= size and the subtraction cannot wrap.
        // Example: size 100000, position 0, count 12 gives end 12; 99988 > 16384, so to = 16396.
        // Near the end of the file the piece stops at size.
        const uint64_t to = size - end > readAhead ? end + readAhead : size;
        std::unique_ptr<unsigned char[]> fresh(new unsigned char[to - position + 1]);
        // Bytes already read are copied, so the file is read once, in order.
        uint64_t from = position;
        // When the request starts inside the current piece, that piece's tail is copied and only
        // the rest is read. Example: piece [0, 16396), position 16390, count 12 copies 6 bytes and
        // reads from 16396.
        if (position < pieceEnd && position >= pieceStart)
        {
            std::memcpy(fresh.get(), piece + (position - pieceStart), pieceEnd - position);
            from = pieceEnd;
        }
        const int n = static_cast<int>(to - from);
        // On a failed seek or short read, nothing changes and the current piece stays the same.
        if (!file->Seek(static_cast<int>(from)) || file->Read(fresh.get() + (from - position), n) != n)
            return nullptr;
        piece = fresh.get();
        // The new piece starts at the requested position. Bytes before it stay reachable only
        // through pointers already handed out.
        pieceStart = position;
        pieceEnd = to;
        pieces.push_back(std::move(fresh));
        return piece;
    }
    bool U32(uint32_t& value)
    {
        // Checking Left first means Fill is never asked for bytes past the end of the file.
        const unsigned char* p = Left() < 4 ? nullptr : Fill(4);
        if (!p)
            return false;
        value = GetU32LE(p);
        position += 4;
        return true;
    }
    // The bytes are read only when kept; *out is null for bytes not kept.
    bool Bytes(uint64_t count, const unsigned char** out, bool keep = true)
    {
        // Skipped bytes only move position forward. The next Fill seeks past them, so they are
        // never read from the file.
        if (Left() < count)
            return false;
        *out = nullptr;
        if (keep && !(*out = Fill(count)))
            return false;
        position += count;
        return true;
    }
};

// Reads the i-th pixel as four little-endian bytes starting at p + 4 * i.
uint32_t PixelAt(const unsigned char* p, uint64_t i)
{
    return GetU32LE(p + i * 4);
}

void ReadPixels(const unsigned char* p, uint64_t count, uint32_t* out)
{
    for (uint64_t i = 0; i < count; i++)
        out[i] = PixelAt(p, i);
}

// The parsed layout: where each part lies in the file buffer.
struct TThemeRecord
{
    CStr name;
    const unsigned char* image = nullptr;
    // Sixteen four-byte pixels, 64 bytes in all; this is always kept, whatever keepImages is.
    const unsigned char* sample = nullptr;
    uint32_t transitionCount = 0;
    std::vector<const unsigned char*> masks;  // four bytes each
    std::vector<const unsigned char*> pixels; // null when not kept
};

struct TThemeLayout
{
    uint32_t count = 0;
    uint32_t defaultTexture = 0;
    std::vector<TThemeRecord> records;
    // Side of each of the two water pictures in pixels; 0 means that picture is absent.
    uint32_t waterSide[2] = {};
    const unsigned char* water[2] = {};
};

// Checks every count, size and side against its limit and the bytes left; texture pictures are
// read only when keepImages.
bool ParseTheme(TThemeReader& in, TThemeLayout& out, bool keepImages)
{
    uint32_t imageSize = 0;
    // The header is three 32-bit words: texture count, default texture index and picture size.
    if (!in.U32(out.count) || !in.U32(out.defaultTexture) || !in.U32(imageSize))
        return false;
    // The default texture must index a record, and every texture picture must be exactly
    // ThemeImageBytes long.
    if (out.count < 1 || out.count > MaxThemeTextures || out.defaultTexture >= out.count ||
        imageSize != static_cast<uint32_t>(ThemeImageBytes))
        return false;
    out.records.resize(out.count);
    for (TThemeRecord& record : out.records)
    {
        const unsigned char* length = nullptr;
        const unsigned char* name = nullptr;
        // A length byte is followed by length + 1 bytes, and only the first length of them form
        // the name. Example: length 5 reads 6 bytes and keeps 5.
        if (!in.Bytes(1, &length) || !in.Bytes(static_cast<uint64_t>(*length) + 1, &name))
            return false;
        record.name = CStr(std::string(reinterpret_cast<const char*>(name), *length).c_str()).ToUpper();
        if (!in.Bytes(imageSize, &record.image, keepImages) || !in.Bytes(64, &record.sample) ||
            !in.U32(record.transitionCount))
            return false;
        // Rejects a damaged count before the vectors are resized. Each transition needs
        // TransitionBytes, so a count too large for the bytes left fails here.
        if (static_cast<uint64_t>(record.transitionCount) * TransitionBytes > in.Left())
            return false;
        record.masks.resize(record.transitionCount);
        record.pixels.resize(record.transitionCount);
        // The 4-byte mask of each transition is always kept; its pixels are kept only when
        // keepImages is set.
        for (uint32_t t = 0; t < record.transitionCount; t++)
            if (!in.Bytes(4, &record.masks[t]) || !in.Bytes(TransitionBytes - 4, &record.pixels[t], keepImages))
                return false;
    }
    // The two water pictures follow the last texture record.
    for (int k = 0; k < 2; k++)
    {
        uint32_t side = 0;
        if (!in.U32(side))
            return false;
        const uint64_t bytes = static_cast<uint64_t>(side) * side * 4;
        // The byte count is computed in 64 bits, so a large side cannot overflow it. The largest
        // accepted side, 4096, needs 64 MiB.
        if (bytes > in.Left() || side > 4096)
            return false;
        out.waterSide[k] = side;
        in.Bytes(bytes, &out.water[k]);
    }
    // Bytes after the second water picture are not examined.
    return true;
}

int TerrainSide()
{
    // Detail 0 gives 64, detail 1 gives 128, and any other value gives 256.
    switch (Config.TerrainTextureDetail)
    {
    case 0: return 64;
    case 1: return 128;
    default: return 256;
    }
}

uint32_t ScaleChannels(uint32_t c, float f)
{
    const uint32_t r = static_cast<uint32_t>(static_cast<float>((c >> 16) & 0xFF) * f);
    const uint32_t g = static_cast<uint32_t>(static_cast<float>((c >> 8) & 0xFF) * f);
    const uint32_t b = static_cast<uint32_t>(static_cast<float>(c & 0xFF) * f);
    return (c & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

uint32_t Opaque(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
} // namespace

const char* CGameMap::ThemeFileName(int themeId)
{
    // Ids outside 0..3 give null.
    return themeId >= 0 && themeId < 4 ? ThemeFiles[themeId] : nullptr;
}

// Never returns after a failure: it logs, shows a message and ends the process.
void CGameMap::LoadTheme(const char* path)
{
    if (ReadThemeFile(path))
        return;
    // No map shows without its theme.
    CStr text(CStr("Damaged file: ") + (path ? path : ""));
    TheLog.Write(text);
    plat::ShowMessageBox("Error", text);
    // _exit ends the process at once, without running atexit handlers or flushing stdio buffers.
    _exit(1);
}

bool CGameMap::ReadThemeFile(const char* path)
{
    TheLog.Write(CStr("Loading theme file:") + (path ? path : ""));
    // Earlier textures are freed first, so a failed load leaves no terrain textures at all.
    FreeTerrainTextures();
    CFile file;
    if (!path || !file.Open(path))
    {
        TheLog.Write(CStr("Theme file not found: ") + (path ? path : ""));
        return false;
    }
    const int fileSize = file.GetSize();
    const uint64_t byteCount = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    // Texture pictures are needed only where textures have storage (a device); an emulated slow
    // disc reads on without seeking.
    const bool keepImages = D3DDevice != nullptr || Config.SlowDisc;
    TThemeReader reader;
    reader.file = &file;
    reader.size = byteCount;
    // Without pictures the kept parts are small and far apart: read little past each.
    if (!keepImages)
        reader.readAhead = 256;
    // A member of a mapped data file is parsed in place.
    if ((reader.piece = file.MemberBytes()))
        reader.pieceEnd = byteCount;
    TThemeLayout layout;
    // The layout's pointers point into the reader's pieces or the mapped bytes. The reader lives
    // until this function returns.
    const bool parsed = fileSize >= 0 && ParseTheme(reader, layout, keepImages);
    file.Close();
    if (!parsed)
    {
        TheLog.Write(CStr("Damaged file: ") + path);
        return false;
    }

    // The transition masks lie one picture apart in the file: all are fetched at once.
    for (const TThemeRecord& source : layout.records)
        for (const unsigned char* mask : source.masks)
            __builtin_prefetch(mask);
    textureCount = static_cast<int32_t>(layout.count);
    defaultTexture = static_cast<int32_t>(layout.defaultTexture);
    // One record per parsed texture, filled in file order so that texture indices match the file.
    terrainTextures = new TTerrainTexture[layout.count];
    const int side = TerrainSide();
    // Pixels are unpacked only for textures with storage to fill (none without a device).
    std::unique_ptr<uint32_t[]> pixels(D3DDevice ? new uint32_t[256 * 256] : nullptr);
    for (uint32_t i = 0; i < layout.count; i++)
    {
        const TThemeRecord& source = layout.records[i];
        TTerrainTexture& record = terrainTextures[i];
        record.name = source.name;

        // Starts at 256 and halves until it is no more than side. Example: side 64 gives 256, then
        // 128, then 64.
        int s = 256;
        while (s > side)
            s /= 2;
        // A texture object is created for every record even when no picture is filled in, so
        // texture is never null afterwards.
        record.texture = new CTexture;
        record.texture->code = 16;
        record.texture->Create(s, s);
        // The picture is filled only when Create gave storage and the 256 by 256 image was kept.
        if (record.texture->texture && source.image)
        {
            ReadPixels(source.image, 256 * 256, pixels.get());
            CTexture helper;
            // Halves in place, once per power of two above s. Example: s 64 halves 256 to 128,
            // then 128 to 64.
            for (int t = 256; t > s; t /= 2)
                helper.HalveImage(pixels.get(), pixels.get(), t, t);
            record.texture->SetImageFromMem(s, s, pixels.get());
        }

        uint32_t sample[16];
        ReadPixels(source.sample, 16, sample);
        // samples[k - 1] holds the 16 sample pixels at k quarters of full brightness, so
        // samples[3] is the unscaled colour.
        for (int k = 1; k <= 4; k++)
            for (int c = 0; c < 16; c++)
                record.samples[k - 1][c] = ScaleChannels(sample[c], static_cast<float>(k) * 0.25f);

        record.transitionCount = static_cast<int32_t>(source.transitionCount);
        record.transitions = new TTerrainTransition[source.transitionCount];
        for (uint32_t t = 0; t < source.transitionCount; t++)
        {
            TTerrainTransition& transition = record.transitions[t];
            // These four bytes are what FindTerrainTransition compares against the corner flags.
            std::memcpy(transition.mask, source.masks[t], 4);
            transition.texture = new CTexture;
            transition.texture->code = 12;
            transition.texture->alpha = PerPixelAlpha;
            transition.texture->Create(ThemeTransitionSide, ThemeTransitionSide);
            if (transition.texture->texture && source.pixels[t])
            {
                ReadPixels(source.pixels[t], ThemeTransitionSide * ThemeTransitionSide, pixels.get());
                transition.texture->SetImageFromMem(ThemeTransitionSide, ThemeTransitionSide, pixels.get());
            }
        }
    }

    waterTextures = new CTexture[2];
    // The averages stay 0 when the first water picture is absent, which makes every water colour
    // black.
    waterAverage[0] = waterAverage[1] = waterAverage[2] = 0;
    for (int k = 0; k < 2; k++)
    {
        const uint32_t a = layout.waterSide[k];
        // A side of 0 leaves that water texture uncreated.
        if (a == 0)
            continue;
        const uint64_t n = static_cast<uint64_t>(a) * a;
        // Only the first water picture feeds the average colour.
        if (k == 0)
        {
            // Little-endian pixels: blue, green, red, alpha bytes.
            const unsigned char* p = layout.water[k];
            uint64_t r = 0, g = 0, b = 0;
            for (uint64_t i = 0; i < n; i++, p += 4)
            {
                r += p[2];
                g += p[1];
                b += p[0];
            }
            // n is at least 1 here because a is nonzero, so the division is safe.
            waterAverage[0] = static_cast<int32_t>(r / n);
            waterAverage[1] = static_cast<int32_t>(g / n);
            waterAverage[2] = static_cast<int32_t>(b / n);
        }
        waterTextures[k].code = 16;
        std::vector<uint32_t> water(n);
        ReadPixels(layout.water[k], n, water.data());
        waterTextures[k].CreateFromMem(static_cast<int>(a), static_cast<int>(a), water.data());
    }

    shoreTextures = new CTexture[4];
    for (int k = 0; k < 4; k++)
        shoreTextures[k].Load(ShoreFiles[k]);

    // Each colour table holds four brightness steps, 0.25, 0.5, 0.75 and 1.
    for (int k = 1; k <= 4; k++)
    {
        const float f = static_cast<float>(k) * 0.25f;
        treeColours[k - 1] = Opaque(0, static_cast<int>(f * 64.0f), 0);
        goldColours[k - 1] = Opaque(static_cast<int>(f * 255.0f), static_cast<int>(f * 255.0f), 0);
        stoneColours[k - 1] = Opaque(static_cast<int>(f * 128.0f), static_cast<int>(f * 128.0f), static_cast<int>(f * 128.0f));
        // Each water colour is the average at half strength, scaled by the step. Example: average
        // red 200 at k 4 gives 200 * 128 / 256 = 100.
        waterColours[k - 1] = Opaque(static_cast<int>(static_cast<float>(waterAverage[0]) * 128.0f / 256.0f * f),
                                     static_cast<int>(static_cast<float>(waterAverage[1]) * 128.0f / 256.0f * f),
                                     static_cast<int>(static_cast<float>(waterAverage[2]) * 128.0f / 256.0f * f));
    }
    return true;
}

// Matching ignores case because stored names are already upper-cased. The first match wins, and no
// match, a null name or no textures gives -1.
int CGameMap::FindTerrainTexture(const char* name) const
{
    if (!name || !terrainTextures)
        return -1;
    CStr upper(CStr(name).ToUpper());
    for (int i = 0; i < textureCount; i++)
        if (std::strcmp(terrainTextures[i].name.c_str(), upper.c_str()) == 0)
            return i;
    return -1;
}

// Returns the index of the first transition whose mask bytes equal m0..m3. An invalid texture or
// no match gives 255, the same value groundMix uses for "no transition".
int CGameMap::FindTerrainTransition(int texture, int m0, int m1, int m2, int m3) const
{
    if (!terrainTextures || texture < 0 || texture >= textureCount)
        return 255;
    const TTerrainTexture& record = terrainTextures[texture];
    for (int i = 0; i < record.transitionCount; i++)
    {
        const uint8_t* mask = record.transitions[i].mask;
        if (mask[0] == m0 && mask[1] == m1 && mask[2] == m2 && mask[3] == m3)
            return i;
    }
    return 255;
}

namespace
{
// The passes of a block from its four corner textures, lowest texture first; transition(t, mask)
// gives the transition of texture t for the corners it covers (bit k = corner k).
template <class Transition>
void MixBlock(TMapBlock& block, int c0, int c1, int c2, int c3, Transition transition)
{
    // Most blocks lie inside one texture: one whole pass.
    if (c0 == c1 && c1 == c2 && c2 == c3)
    {
        // A uniform block is drawn in one pass with no transition; texture 255 in the next pass
        // ends the list.
        block.groundMix[0].texture = static_cast<uint8_t>(c0);
        block.groundMix[0].transition = 255;
        block.groundMix[1].texture = 255;
        return;
    }
    const int corners[4] = {c0, c1, c2, c3};
    // Holds the distinct corner textures in first-seen order, up to four; count is how many there
    // are.
    int set[4];
    int count = 0;
    for (int c : corners)
    {
        bool seen = false;
        for (int k = 0; k < count; k++)
            if (set[k] == c)
                seen = true;
        if (!seen)
            set[count++] = c;
    }
    // An insertion sort puts the passes in ascending texture order, so higher textures are drawn
    // over lower ones.
    for (int a = 1; a < count; a++)
        for (int b = a; b > 0 && set[b - 1] > set[b]; b--)
        {
            const int t = set[b];
            set[b] = set[b - 1];
            set[b - 1] = t;
        }
    for (int k = 0; k < count; k++)
    {
        const int t = set[k];
        // Bit k is set when corner k's texture is at least t. The lowest texture always gets mask
        // 15 and is drawn whole. Example: corners 2,5,5,2 give t 2 with mask 15, so no transition,
        // and t 5 with mask 6.
        const int mask = (c0 >= t) | (c1 >= t) << 1 | (c2 >= t) << 2 | (c3 >= t) << 3;
        block.groundMix[k].texture = static_cast<uint8_t>(t);
        block.groundMix[k].transition = static_cast<uint8_t>(mask == 0 || mask == 15 ? 255 : transition(t, mask));
    }
    // Marks the end of the list unless all four passes are used.
    if (count < 4)
        block.groundMix[count].texture = 255;
}
} // namespace

void CGameMap::ComputeGroundMix(TMapBlock& block, int c0, int c1, int c2, int c3) const
{
    MixBlock(block, c0, c1, c2, c3, [this](int t, int mask) {
        return FindTerrainTransition(t, mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1);
    });
}

// Precomputes FindTerrainTransition for every byte value and mask. Values at or above textureCount
// give 255, matching what the direct call returns for them.
void CGameMap::BuildTransitionTable(TTransitionTable& table) const
{
    for (int t = 0; t < 256; t++)
        for (int mask = 0; mask < 16; mask++)
            table[t][mask] = static_cast<uint8_t>(
                t < textureCount ? FindTerrainTransition(t, mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1) : 255);
}

namespace
{
// Which blocks 0 .. h - 1 of a column lie inside one texture, from its two corner columns.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void UniformBlocks(const uint8_t* left, const uint8_t* right, int h, uint8_t* uniform)
{
    // A block is uniform when its four corners are equal. Reading y + 1 means each corner column
    // needs h + 1 entries.
    for (int y = 0; y < h; y++)
        uniform[y] = (left[y] == left[y + 1]) & (right[y] == right[y + 1]) & (left[y] == right[y]);
}

// The passes MixBlock writes for corners c0..c3 as bytes of the four passes: the mask of the
// bytes it writes and their values (written once over zeros, once over ones: the bytes it leaves
// differ).
template <class Transition>
void MixBytes(int c0, int c1, int c2, int c3, Transition transition, uint64_t* value, uint64_t* mask)
{
    // MixBlock writes the same values into both blocks. Bytes it leaves alone stay 0 in zeros and
    // 0xFF in ones, so equal bytes mark exactly the written ones. Merging with (old & ~mask) |
    // value then reproduces MixBlock on any old contents.
    TMapBlock zeros{}, ones{};
    std::memset(ones.groundMix, 0xFF, sizeof(ones.groundMix));
    MixBlock(zeros, c0, c1, c2, c3, transition);
    MixBlock(ones, c0, c1, c2, c3, transition);
    uint64_t a, b;
    std::memcpy(&a, zeros.groundMix, sizeof(a));
    std::memcpy(&b, ones.groundMix, sizeof(b));
    *mask = 0;
    for (int k = 0; k < 8; k++)
        if ((a >> (8 * k) & 0xFF) == (b >> (8 * k) & 0xFF))
            *mask |= uint64_t{0xFF} << (8 * k);
    *value = a & *mask;
}
static_assert(sizeof(TMapBlock::groundMix) == 8);
} // namespace

void MixGroundColumnOf(CGameMap& map, int x, TGroundMixMemo& memo)
{
    // Rows are capped at MapMaxSize, the size of the uniform buffer.
    const int h = map.height < MapMaxSize ? map.height : MapMaxSize;
    // Corner columns x and x + 1 lie MapCornerSize bytes apart; each is indexed by y.
    const uint8_t* left = map.CornerTexture + x * MapCornerSize;
    const uint8_t* right = left + MapCornerSize;
    TMapBlock* column = &map.Block(x, 0);
    uint8_t uniform[MapMaxSize];
    UniformBlocks(left, right, h, uniform);
    auto transition = [&map](int t, int mask) {
        return map.FindTerrainTransition(t, mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1);
    };
    constexpr int N = TGroundMixMemo::Textures;
    for (int y = 0; y < h; y++)
    {
        TGroundMixPass* mix = column[y].groundMix;
        if (uniform[y])
        {
            // As MixBlock writes a block inside one texture.
            mix[0] = {left[y], 255};
            mix[1].texture = 255;
            continue;
        }
        // Corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
        const int c0 = left[y], c1 = right[y], c2 = right[y + 1], c3 = left[y + 1];
        // Any corner at or above N makes the OR at least N, so it always takes this path. Some
        // smaller combinations may land here too, which only skips the memo.
        if ((c0 | c1 | c2 | c3) >= N)
        {
            // The table is built at most once per memo, only when a block first needs it.
            if (!memo.haveTable)
            {
                map.BuildTransitionTable(memo.table);
                memo.haveTable = true;
            }
            MixBlock(column[y], c0, c1, c2, c3, [&memo](int t, int mask) { return memo.table[t][mask]; });
            continue;
        }
        // Treats the four corners as base-N digits, so each combination of values below N has its
        // own entry.
        const int index = ((c0 * N + c1) * N + c2) * N + c3;
        TGroundMixMemo::TEntry& entry = memo.entries[index];
        // The first time a combination is met, MixBlock's effect is computed and stored; later
        // blocks with the same corners reuse it.
        if (!memo.known[index])
        {
            memo.known[index] = 1;
            MixBytes(c0, c1, c2, c3, transition, &entry.value, &entry.mask);
        }
        uint64_t bytes;
        std::memcpy(&bytes, mix, sizeof(bytes));
        // Overwrites only the bytes MixBlock would write and keeps the others as they were.
        bytes = (bytes & ~entry.mask) | entry.value;
        std::memcpy(mix, &bytes, sizeof(bytes));
    }
}

void CGameMap::UpdateGroundMixAll()
{
    // Because the memo is shared across calls, calls to this method must not overlap.
    static TGroundMixMemo memo; // 72 KB, kept off the stack
    // Entries depend on the current theme's transitions, so they are discarded on every call.
    memo.Clear();
    const int w = width < MapMaxSize ? width : MapMaxSize;
    for (int x = 0; x < w; x++)
        MixGroundColumnOf(*this, x, memo);
}

void CGameMap::UpdateGroundMix(int x, int y)
{
    // Bounds are checked against MapMaxSize rather than the map's width and height. Corners x + 1
    // and y + 1 are read as well.
    if (x < 0 || y < 0 || x >= MapMaxSize || y >= MapMaxSize)
        return;
    ComputeGroundMix(Block(x, y), CornerTexture[x * MapCornerSize + y], CornerTexture[(x + 1) * MapCornerSize + y],
                     CornerTexture[(x + 1) * MapCornerSize + y + 1], CornerTexture[x * MapCornerSize + y + 1]);
}
