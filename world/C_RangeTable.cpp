/*
 * Keeps lists of block offsets, each with its distance in tenths and an intensity byte. A table is
 * filled by one of several builders, read from or written to a file of 8-byte little-endian
 * records, or pointed at entries held elsewhere. Each builder sizes the buffer with Allocate, lets
 * a RangeBuild sink fill it, then copies the sink's count back with Take, so count stays within
 * room. Every rebuild frees the previous entries first, and only entries the table allocated
 * itself are deleted.
 */
#include "world/C_RangeTable.h"

#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_RangeTable_Build.h"
#include "world/GlobalFunc_Files.h"

#include <cmath>
#include <cstring>
#include <vector>

// These stay null until start-up fills them; the two plain tables below start with no entries.
CRangeTable* RangeDiscs = nullptr;
CRangeTable* RangeDiscsWithEdge = nullptr;
CRangeTable* FootprintOutlines = nullptr;
CRangeTable* FalloffRanges = nullptr;
CRangeTable FullMapRange;
CRangeTable SquareRange;

namespace
{
constexpr int EntryBytes = 8;

uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
} // namespace

// Adopted entries are left to their owner. Room drops to zero, so Append refuses everything until
// Allocate runs again.
void CRangeTable::Free()
{
    if (owned)
        delete[] entries;
    owned = false;
    entries = nullptr;
    count = 0;
    room = 0;
}

void CRangeTable::Allocate(int entryRoom)
{
    Free();
    if (entryRoom < 0)
        entryRoom = 0;
    room = entryRoom;
    // One slot beyond room is allocated and every entry starts zeroed; count is still 0 from Free.
    entries = new TRangeEntry[static_cast<size_t>(room) + 1]();
    owned = true;
}

void CRangeTable::Adopt(TRangeEntry* data, int entryCount)
{
    Free();
    entries = data;
    count = entryCount;
}

void CRangeTable::Take(const RangeBuild::TSink& sink)
{
    count = sink.count;
    // Each entry the sink could not hold gets one log line, the same message Append writes.
    for (int i = 0; i < sink.refused; i++)
        TheLog.Write("#DEBUG: Range initialization, array count overflow");
}

void CRangeTable::Append(int dx, int dy, int distance)
{
    // An entry past the allocated room is dropped with a log line instead of being written.
    if (count >= room)
    {
        TheLog.Write("#DEBUG: Range initialization, array count overflow");
        return;
    }
    TRangeEntry& e = entries[count++];
    e.dx = static_cast<int16_t>(dx);
    e.dy = static_cast<int16_t>(dy);
    e.distance = static_cast<int16_t>(distance);
    e.intensity = 0;
    e.unused = 0;
}

bool CRangeTable::ReadFromFile(const char* fileName)
{
    CFile file;
    if (!file.Open(fileName))
        return false;
    bool ok = false;
    unsigned char head[4];
    int size = file.GetSize();
    if (size >= 4 && file.Read(head, 4) == 4)
    {
        uint32_t n = GetU32LE(head);
        // The header count must be within the cap and within the bytes left after the header; the
        // 64-bit product keeps a huge count from wrapping. Example: a 20-byte file allows at most
        // (20 - 4) / 8 = 2 entries.
        if (n <= MaxFileEntries && static_cast<uint64_t>(n) * EntryBytes <= static_cast<uint64_t>(size - 4))
        {
            std::vector<unsigned char> bytes(static_cast<size_t>(n) * EntryBytes);
            int want = static_cast<int>(bytes.size());
            // A file with a zero count reads nothing further and still succeeds with an empty
            // table.
            if (want == 0 || file.Read(bytes.data(), want) == want)
            {
                Allocate(static_cast<int>(n));
                for (uint32_t i = 0; i < n; i++)
                {
                    const unsigned char* p = bytes.data() + static_cast<size_t>(i) * EntryBytes;
                    TRangeEntry& e = entries[i];
                    e.dx = static_cast<int16_t>(GetU16(p));
                    e.dy = static_cast<int16_t>(GetU16(p + 2));
                    e.distance = static_cast<int16_t>(GetU16(p + 4));
                    e.intensity = p[6];
                    e.unused = p[7];
                }
                count = static_cast<int32_t>(n);
                ok = true;
            }
        }
    }
    // On failure the table keeps what it held before the call, and only the log records the
    // damaged file.
    file.Close();
    if (!ok)
    {
        CStr line("Damaged file: ");
        line = line + fileName;
        TheLog.Write(line);
    }
    return ok;
}

void CRangeTable::Build(int minRadius, int maxRadius, bool edgeCells, const char* fileName)
{
    // Disc room is reserved even when a file is named; on success ReadFromFile reallocates to the
    // file's own count.
    Allocate(RangeBuild::DiscRoom(maxRadius));
    if (fileName)
    {
        // A missing or damaged file leaves the table empty.
        if (!ReadFromFile(fileName))
            Allocate(0);
        return;
    }

    RangeBuild::TSink sink{entries, room};
    RangeBuild::Disc(sink, minRadius, maxRadius, edgeCells);
    Take(sink);
}

void CRangeTable::BuildWithFalloff(int minRadius, int maxRadius)
{
    Allocate(RangeBuild::FalloffRoom(maxRadius));
    RangeBuild::TSink sink{entries, room};
    RangeBuild::Falloff(sink, minRadius, maxRadius);
    Take(sink);
}

void CRangeTable::BuildSquare(int radius)
{
    Allocate(RangeBuild::DiscRoom(radius));
    RangeBuild::TSink sink{entries, room};
    RangeBuild::Square(sink, radius);
    Take(sink);
}

void CRangeTable::BuildOutline(int size)
{
    // The outline rings a size-by-size footprint at offsets 0..size-1. For each i, the top row
    // y=-1, the right column x=size, the bottom row y=size and the left column x=-1 each gain one
    // cell, and each corner comes from exactly one of them. That gives exactly 4*(size+1) cells;
    // for size 1, the 8 cells around one block.
    Allocate(size > 0 ? 4 * (size + 1) : 0);
    if (size <= 0)
        return;
    for (int i = 0; i <= size; i++)
    {
        Append(i - 1, -1, 0);
        Append(size, i - 1, 0);
        Append(i, size, 0);
        Append(-1, i, 0);
    }
}

bool CRangeTable::WriteToFile(const char* path) const
{
    // Uses the layout ReadFromFile expects: the count, then dx, dy and distance as 16-bit
    // little-endian values, then intensity, then a zero byte whatever unused holds.
    std::vector<unsigned char> bytes(4 + static_cast<size_t>(count) * EntryBytes);
    PutU32LE(bytes.data(), static_cast<uint32_t>(count));
    for (int i = 0; i < count; i++)
    {
        unsigned char* p = bytes.data() + 4 + static_cast<size_t>(i) * EntryBytes;
        PutU16(p, static_cast<uint16_t>(entries[i].dx));
        PutU16(p + 2, static_cast<uint16_t>(entries[i].dy));
        PutU16(p + 4, static_cast<uint16_t>(entries[i].distance));
        p[6] = entries[i].intensity;
        p[7] = 0;
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}
