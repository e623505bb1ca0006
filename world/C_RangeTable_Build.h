// The designed construction of the distance-sorted range tables. It needs nothing of the engine,
// so the build-time tool that bakes the start-up tables runs this very code.
#pragma once

#include "world/C_RangeTable.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace RangeBuild
{
// Ten times the distance of an offset, rounded down exactly (DistanceX10 for table offsets).
inline int DistanceX10(int dx, int dy)
{
    const int64_t v = (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy) * 100;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int>(r);
}

// Entries appended into room places; the ones that do not fit are counted in refused.
struct TSink
{
    TRangeEntry* entries;
    int room;
    int count = 0;
    int refused = 0;

    void Append(int dx, int dy, int distance)
    {
        if (count >= room)
        {
            refused++;
            return;
        }
        entries[count++] = TRangeEntry{static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                       static_cast<int16_t>(distance), 0, 0};
    }
};

// Exchange sort: the order of equal distances follows from these exact swaps.
inline void SortByDistance(TRangeEntry* entries, int count)
{
    for (int i = 0; i < count - 1; i++)
    {
        int16_t best = entries[i].distance;
        for (int j = i; j < count; j++)
            if (best > entries[j].distance)
            {
                const TRangeEntry swap = entries[i];
                entries[i] = entries[j];
                entries[j] = swap;
                best = entries[i].distance;
            }
    }
}

inline int DiscRoom(int maxRadius)
{
    const int side = 2 * maxRadius + 1;
    return side > 0 ? side * side : 0;
}

// Disc of minRadius <= distance < maxRadius, with edgeCells also the cells one step right, down
// and diagonally beyond it; sorted, intensity 255.
inline void Disc(TSink& sink, int minRadius, int maxRadius, bool edgeCells)
{
    for (int dx = -maxRadius; dx < maxRadius; dx++)
        for (int dy = -maxRadius; dy < maxRadius; dy++)
        {
            const int d = static_cast<int16_t>(DistanceX10(dx, dy));
            if (minRadius * 10 <= d && d < maxRadius * 10) sink.Append(dx, dy, d);
        }
    if (edgeCells)
    {
        // Presence grid over -max..max on both axes; the disc itself is already in it.
        const int side = 2 * maxRadius + 1;
        std::vector<unsigned char> present(static_cast<size_t>(side > 0 ? side * side : 0), 0);
        auto cell = [&](int x, int y) -> unsigned char& {
            return present[static_cast<size_t>((x + maxRadius) * side + (y + maxRadius))];
        };
        const int discCount = sink.count;
        for (int i = 0; i < discCount; i++) cell(sink.entries[i].dx, sink.entries[i].dy) = 1;
        static const int shifts[3][2] = {{1, 0}, {1, 1}, {0, 1}};
        for (int dx = -maxRadius; dx < maxRadius; dx++)
            for (int dy = -maxRadius; dy < maxRadius; dy++)
            {
                const int d = static_cast<int16_t>(DistanceX10(dx, dy));
                if (!(minRadius * 10 <= d && d < maxRadius * 10)) continue;
                for (const auto& s : shifts)
                {
                    const int x = dx + s[0], y = dy + s[1];
                    if (cell(x, y)) continue;
                    cell(x, y) = 1;
                    sink.Append(x, y, d);
                }
            }
    }
    SortByDistance(sink.entries, sink.count);
    for (int i = 0; i < sink.count; i++) sink.entries[i].intensity = 255;
}

inline int FalloffRoom(int maxRadius) { return maxRadius > 0 ? 4 * maxRadius * maxRadius : 0; }

// Ring of minRadius <= distance < maxRadius (minRadius at least 0), sorted, its intensity falling
// from 255 to 40 outward.
inline void Falloff(TSink& sink, int minRadius, int maxRadius)
{
    if (minRadius < 0) minRadius = 0;
    int smallest = 1000, largest = 0;
    for (int dx = -maxRadius; dx < maxRadius; dx++)
        for (int dy = -maxRadius; dy < maxRadius; dy++)
        {
            int d = 0;
            if (dx != 0 || dy != 0) d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 10.0);
            if (minRadius * 10 <= d && d < maxRadius * 10)
            {
                sink.Append(dx, dy, d);
                if (d < smallest) smallest = d;
                if (d > largest) largest = d;
            }
        }
    SortByDistance(sink.entries, sink.count);
    const int base = smallest + 14;
    const int span = largest - base;
    const float factor = span != 0 ? -215.0f / static_cast<float>(span) : 0.0f;
    for (int i = 0; i < sink.count; i++)
    {
        const int v = static_cast<int>(static_cast<float>(sink.entries[i].distance - base) * factor) + 255;
        sink.entries[i].intensity = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// Every offset of the square -radius..radius, sorted.
inline void Square(TSink& sink, int radius)
{
    for (int dx = -radius; dx <= radius; dx++)
        for (int dy = -radius; dy <= radius; dy++) sink.Append(dx, dy, DistanceX10(dx, dy));
    SortByDistance(sink.entries, sink.count);
}
} // namespace RangeBuild
