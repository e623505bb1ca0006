#include "world/C_RangeTable.h"

#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/GlobalFunc_Files.h"

#include <cmath>
#include <cstring>
#include <vector>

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

void CRangeTable::Free()
{
    delete[] entries;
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
    entries = new TRangeEntry[static_cast<size_t>(room) + 1]();
}

void CRangeTable::Append(int dx, int dy, int distance)
{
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

// Exchange sort: the order of equal distances follows from these exact swaps.
void CRangeTable::SortByDistance()
{
    for (int i = 0; i < count - 1; i++)
    {
        int16_t best = entries[i].distance;
        for (int j = i; j < count; j++)
        {
            if (best > entries[j].distance)
            {
                TRangeEntry swap = entries[i];
                entries[i] = entries[j];
                entries[j] = swap;
                best = entries[i].distance;
            }
        }
    }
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
        if (n <= MaxFileEntries && static_cast<uint64_t>(n) * EntryBytes <= static_cast<uint64_t>(size - 4))
        {
            std::vector<unsigned char> bytes(static_cast<size_t>(n) * EntryBytes);
            int want = static_cast<int>(bytes.size());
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
    int side = 2 * maxRadius + 1;
    Allocate(side > 0 ? side * side : 0);
    if (fileName)
    {
        // A missing or damaged file leaves the table empty.
        if (!ReadFromFile(fileName))
            Allocate(0);
        return;
    }

    for (int dx = -maxRadius; dx < maxRadius; dx++)
        for (int dy = -maxRadius; dy < maxRadius; dy++)
        {
            int d = static_cast<int16_t>(DistanceX10(0, 0, dx, dy));
            if (minRadius * 10 <= d && d < maxRadius * 10)
                Append(dx, dy, d);
        }

    if (edgeCells)
    {
        // Presence grid over -max..max on both axes; the disc itself is already in it.
        std::vector<unsigned char> present(static_cast<size_t>(side > 0 ? side * side : 0), 0);
        auto cell = [&](int x, int y) -> unsigned char& {
            return present[static_cast<size_t>((x + maxRadius) * side + (y + maxRadius))];
        };
        int discCount = count;
        for (int i = 0; i < discCount; i++)
            cell(entries[i].dx, entries[i].dy) = 1;
        static const int shifts[3][2] = {{1, 0}, {1, 1}, {0, 1}};
        for (int dx = -maxRadius; dx < maxRadius; dx++)
            for (int dy = -maxRadius; dy < maxRadius; dy++)
            {
                int d = static_cast<int16_t>(DistanceX10(0, 0, dx, dy));
                if (!(minRadius * 10 <= d && d < maxRadius * 10))
                    continue;
                for (const auto& s : shifts)
                {
                    int x = dx + s[0], y = dy + s[1];
                    if (cell(x, y))
                        continue;
                    cell(x, y) = 1;
                    Append(x, y, d);
                }
            }
    }

    SortByDistance();
    for (int i = 0; i < count; i++)
        entries[i].intensity = 255;
}

void CRangeTable::BuildWithFalloff(int minRadius, int maxRadius)
{
    if (minRadius < 0)
        minRadius = 0;
    Allocate(maxRadius > 0 ? 4 * maxRadius * maxRadius : 0);
    int smallest = 1000, largest = 0;
    for (int dx = -maxRadius; dx < maxRadius; dx++)
        for (int dy = -maxRadius; dy < maxRadius; dy++)
        {
            int d = 0;
            if (dx != 0 || dy != 0)
                d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 10.0);
            if (minRadius * 10 <= d && d < maxRadius * 10)
            {
                Append(dx, dy, d);
                if (d < smallest)
                    smallest = d;
                if (d > largest)
                    largest = d;
            }
        }
    SortByDistance();
    int base = smallest + 14;
    int span = largest - base;
    float factor = span != 0 ? -215.0f / static_cast<float>(span) : 0.0f;
    for (int i = 0; i < count; i++)
    {
        int v = static_cast<int>(static_cast<float>(entries[i].distance - base) * factor) + 255;
        entries[i].intensity = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void CRangeTable::BuildSquare(int radius)
{
    int side = 2 * radius + 1;
    Allocate(side > 0 ? side * side : 0);
    for (int dx = -radius; dx <= radius; dx++)
        for (int dy = -radius; dy <= radius; dy++)
            Append(dx, dy, DistanceX10(0, 0, dx, dy));
    SortByDistance();
}

void CRangeTable::BuildOutline(int size)
{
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
