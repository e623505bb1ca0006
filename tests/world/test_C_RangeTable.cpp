/*
 * Checks CRangeTable's tables of cell offsets against values worked out here: plain discs against
 * a brute-force lattice count, edged discs against that disc grown by one cell, and outline,
 * square and falloff tables against fixed counts and values. It also covers files written and read
 * back entry for entry, damaged files that yield an empty table, and baked tables compared with
 * fresh builds. Build takes an inner radius, an outer radius, an edge flag and an optional file
 * path. With a path, the table comes from the file whatever the radii. Offsets and LatticeDisc
 * turn tables and radii into comparable values.
 */
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "world/C_RangeTable.h"
#include "world/C_RangeTable_Baked.h"
#include "world/C_RangeTable_Build.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Cell = std::pair<int, int>;

// Copies each entry's (dx, dy) in table order, so comparing the vector checks order as well, while
// comparing it as a set checks only membership.
std::vector<Cell> Offsets(const CRangeTable& t)
{
    std::vector<Cell> out;
    for (int i = 0; i < t.count; i++)
        out.emplace_back(t.entries[i].dx, t.entries[i].dy);
    return out;
}

// Lattice points strictly inside a circle of radius r, counted without any square root.
std::set<Cell> LatticeDisc(int r)
{
    // The test is strict, so cells on the circle are left out. For r = 1 only (0,0) is kept, since
    // 1·1 < 1 fails. For r = 2 the nine cells of the 3×3 square are kept: (1,1) gives 2 < 4, but
    // (2,0) gives 4, which is not below 4.
    std::set<Cell> cells;
    for (int x = -r; x <= r; x++)
        for (int y = -r; y <= r; y++)
            if (x * x + y * y < r * r)
                cells.insert({x, y});
    return cells;
}

std::string TempPath(const char* name)
{
    return std::string(TestBinaryDir()) + "/range_test_" + name;
}

} // namespace

TEST(RangeTable, DiscSizesMatchLatticeCounts)
{
    for (int r = 1; r <= 30; r++)
    {
        CRangeTable plain, edged;
        plain.Build(0, r, false, nullptr);
        edged.Build(0, r, true, nullptr);
        // nullptr as the path means the table is constructed, not read.
        std::set<Cell> disc = LatticeDisc(r);
        std::vector<Cell> got = Offsets(plain);
        EXPECT_EQ(std::set<Cell>(got.begin(), got.end()), disc) << r;
        EXPECT_EQ(got.size(), disc.size()) << r;

        // The edged table must equal the disc joined with its copies shifted by +1 in x, in y and
        // in both. For r = 1 that is (0,0), (1,0), (1,1), (0,1), the four cells checked in
        // DesignedTieOrder.
        std::set<Cell> grown = disc;
        for (const Cell& c : disc)
        {
            grown.insert({c.first + 1, c.second});
            grown.insert({c.first + 1, c.second + 1});
            grown.insert({c.first, c.second + 1});
        }
        std::vector<Cell> gotEdge = Offsets(edged);
        EXPECT_EQ(std::set<Cell>(gotEdge.begin(), gotEdge.end()), grown) << r;
        EXPECT_EQ(gotEdge.size(), grown.size()) << r;

        for (int i = 0; i < plain.count; i++)
        {
            const TRangeEntry& e = plain.entries[i];
            EXPECT_EQ(e.intensity, 255);
            // Distance is tenths of a cell, truncated: (1,1) gives √2·10 = 14.14, stored as 14.
            // Entries must come out in non-decreasing distance.
            EXPECT_EQ(e.distance, static_cast<int>(std::sqrt(double(e.dx * e.dx + e.dy * e.dy)) * 10));
            if (i > 0)
            {
                EXPECT_LE(plain.entries[i - 1].distance, e.distance);
            }
        }
        if (r == 30)
        {
            // The file test below relies on this count to size its file.
            EXPECT_EQ(plain.count, 2809);
        }
    }
}

TEST(RangeTable, DesignedTieOrder)
{
    CRangeTable t;
    t.Build(0, 2, false, nullptr);
    // After the centre, the four cells at distance 10 come up, left, down, right, then the four
    // diagonals at 14. Any change to the sort's tie handling breaks this order.
    std::vector<Cell> want = {{0, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    EXPECT_EQ(Offsets(t), want);

    t.Build(0, 1, true, nullptr);
    want = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(Offsets(t), want);
    // Every edged entry carries distance 0, even (1,1).
    for (int i = 0; i < t.count; i++)
        EXPECT_EQ(t.entries[i].distance, 0);

    // Inner radius: a ring.
    t.Build(1, 2, false, nullptr);
    // The radius-2 disc holds 9 cells; removing the one cell inside radius 1, the centre, leaves
    // 8.
    EXPECT_EQ(t.count, 8);
}

TEST(RangeTable, OutlineSquareAndFalloff)
{
    CRangeTable t;
    t.BuildOutline(1);
    // The 3×3 ring in its fixed order; distance and intensity must sum to zero in each entry.
    std::vector<Cell> want = {{-1, -1}, {1, -1}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}, {1, 1}, {-1, 1}};
    EXPECT_EQ(Offsets(t), want);
    for (int i = 0; i < t.count; i++)
        EXPECT_EQ(t.entries[i].distance + t.entries[i].intensity, 0);
    t.BuildOutline(0);
    EXPECT_EQ(t.count, 0);
    t.BuildOutline(8);
    EXPECT_EQ(t.count, 36);

    t.BuildSquare(8);
    // A 17×17 square of radius 8: the last entry is (8,8) at √128·10 = 113.1, stored as 113. Every
    // intensity is 0.
    EXPECT_EQ(t.count, 289);
    EXPECT_EQ(t.entries[0].dx, 0);
    EXPECT_EQ(t.entries[288].distance, 113);
    for (int i = 0; i < t.count; i++)
        EXPECT_EQ(t.entries[i].intensity, 0);

    t.BuildWithFalloff(0, 3);
    // LatticeDisc(3) is exactly the 5×5 square: its farthest cell (2,2) gives 8 < 9, and (3,0)
    // gives 9, which is left out. Hence 25 cells at six distinct distances.
    ASSERT_EQ(t.count, 25);
    struct
    {
        int distance, intensity;
    } expect[] = {{0, 255}, {10, 255}, {14, 255}, {20, 163}, {22, 133}, {28, 40}};
    for (int i = 0; i < t.count; i++)
    {
        // Cells up to distance 14 keep full intensity 255, and farther ones drop to 40 at (2,2).
        // Each entry must match one row of the table.
        bool seen = false;
        for (const auto& e : expect)
            if (e.distance == t.entries[i].distance)
            {
                // each distance has one expected intensity
                EXPECT_EQ(t.entries[i].intensity, e.intensity) << e.distance;
                seen = true;
            }
        EXPECT_TRUE(seen) << t.entries[i].distance;
    }

    t.BuildWithFalloff(-4, 2);
    // A negative inner radius removes nothing: the full radius-2 disc of 9 cells, all at 255.
    EXPECT_EQ(t.count, 9);
    for (int i = 0; i < t.count; i++)
        EXPECT_EQ(t.entries[i].intensity, 255);

    // FalloffRanges[5]: a ring from 1 to 7.
    t.BuildWithFalloff(1, 7);
    // The radius-7 disc minus the centre, the only cell inside radius 1. It ends at intensity 40,
    // like the radius-3 table.
    EXPECT_EQ(static_cast<size_t>(t.count), LatticeDisc(7).size() - 1);
    EXPECT_EQ(t.entries[0].intensity, 255);
    EXPECT_EQ(t.entries[t.count - 1].intensity, 40);
}

TEST(RangeTable, FileRoundTripAndRefusals)
{
    CRangeTable built;
    built.Build(0, 30, false, nullptr);
    std::string path = TempPath("disc30.rng");
    ASSERT_TRUE(built.WriteToFile(path.c_str()));
    std::vector<unsigned char> bytes = ReadBytes(path);
    // A 4-byte header whose low two bytes hold the count little-endian, then 8 bytes per entry: 4
    // + 8 × 2809.
    ASSERT_EQ(bytes.size(), 4u + 8u * 2809u);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 2809);

    CRangeTable read;
    // The radius of 128 is ignored here; the 30-radius table from the file is what comes back.
    read.Build(0, 128, false, path.c_str());
    ASSERT_EQ(read.count, built.count);
    for (int i = 0; i < read.count; i++)
    {
        EXPECT_EQ(read.entries[i].dx, built.entries[i].dx);
        EXPECT_EQ(read.entries[i].dy, built.entries[i].dy);
        EXPECT_EQ(read.entries[i].distance, built.entries[i].distance);
        EXPECT_EQ(read.entries[i].intensity, built.entries[i].intensity);
    }

    // Entries are taken as they stand: no sorting, intensity kept.
    std::vector<unsigned char> raw = {2, 0, 0, 0, 5, 0, 0xFB, 0xFF, 50, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each entry is four little-endian 16-bit fields in the order dx, dy, distance, intensity. The
    // first entry reads as 5, −5 (0xFB 0xFF), distance 50 and intensity 7, and it stays ahead of
    // the distance-0 entry.
    WriteBytes(path, raw);
    read.Build(0, 128, false, path.c_str());
    ASSERT_EQ(read.count, 2);
    EXPECT_EQ(read.entries[0].dx, 5);
    EXPECT_EQ(read.entries[0].dy, -5);
    EXPECT_EQ(read.entries[0].intensity, 7);
    EXPECT_EQ(read.entries[1].distance, 0);

    // A count beyond the largest table, a count past the end, a cut header: empty table.
    std::vector<unsigned char> huge(4 + 8 * 66050, 0);
    // The file is sized to hold all 66,050 entries, so only the count limit can reject it, not the
    // file length.
    huge[0] = 0x02;
    huge[1] = 0x02;
    huge[2] = 0x01; // 66,050
    WriteBytes(path, huge);
    read.Build(0, 128, false, path.c_str());
    EXPECT_EQ(read.count, 0);

    std::vector<unsigned char> cut = bytes;
    // The header still claims 2809 entries, but the last one is three bytes short.
    cut.resize(cut.size() - 3);
    WriteBytes(path, cut);
    read.Build(0, 128, false, path.c_str());
    EXPECT_EQ(read.count, 0);

    // Two bytes: not even a full header.
    WriteBytes(path, {1, 0});
    read.Build(0, 128, false, path.c_str());
    EXPECT_EQ(read.count, 0);

    std::remove(path.c_str());
    read.Build(0, 128, false, path.c_str());
    EXPECT_EQ(read.count, 0);
}

TEST(RangeTable, FullMapTableRoundTrip)
{
    CRangeTable built;
    built.Build(0, 128, false, nullptr);
    ASSERT_EQ(built.count, 51429);
    ASSERT_EQ(static_cast<size_t>(built.count), LatticeDisc(128).size());
    std::string path = TempPath("fullmap.rng");
    ASSERT_TRUE(built.WriteToFile(path.c_str()));
    CRangeTable read;
    read.Build(0, 128, false, path.c_str());
    ASSERT_EQ(read.count, built.count);
    // Mismatches are counted rather than asserted one by one, so a broken table gives one failure
    // with a total instead of thousands of messages.
    int differences = 0;
    for (int i = 0; i < read.count; i++)
        differences += read.entries[i].dx != built.entries[i].dx || read.entries[i].dy != built.entries[i].dy ||
                       read.entries[i].distance != built.entries[i].distance ||
                       read.entries[i].intensity != built.entries[i].intensity;
    EXPECT_EQ(differences, 0);
    std::remove(path.c_str());
}

// The tables baked at build time are the designed construction, entry for entry (tie order and
// intensity included).
TEST(RangeTable, BakedTablesEqualTheDesignedConstruction)
{
    // The baked tables are slices of the shared BakedRangeEntries array starting at `first`. An
    // ASSERT inside the lambda returns only from the lambda, so the remaining tables are still
    // checked.
    auto same = [](const TBakedRange& baked, const CRangeTable& built, const std::string& name) {
        ASSERT_EQ(baked.count, built.count) << name;
        for (int i = 0; i < built.count; i++)
        {
            const TRangeEntry& a = BakedRangeEntries[baked.first + i];
            const TRangeEntry& b = built.entries[i];
            ASSERT_TRUE(a.dx == b.dx && a.dy == b.dy && a.distance == b.distance && a.intensity == b.intensity)
                << name << " entry " << i;
        }
    };
    for (int k = 0; k < RangeDiscCount; k++)
    {
        CRangeTable disc, edged;
        // Baked disc k has radius k + 1.
        disc.Build(0, k + 1, false, nullptr);
        edged.Build(0, k + 1, true, nullptr);
        same(BakedRangeDiscs[k], disc, "disc " + std::to_string(k));
        same(BakedRangeDiscsWithEdge[k], edged, "edged disc " + std::to_string(k));
    }
    for (int k = 0; k < FalloffRangeCount; k++)
    {
        CRangeTable falloff;
        // Baked falloff k spans inner k − 4 to outer k + 2: k = 0 is (−4, 2) and k = 5 is (1, 7),
        // the calls tested above.
        falloff.BuildWithFalloff(k - 4, k + 2);
        same(BakedFalloffRanges[k], falloff, "falloff " + std::to_string(k));
    }
    CRangeTable square;
    square.BuildSquare(SquareRangeRadius);
    same(BakedSquareRange, square, "square");

    // The construction's own distance is the engine's.
    for (int dx = -130; dx <= 130; dx++)
        for (int dy = -130; dy <= 130; dy++)
            ASSERT_EQ(RangeBuild::DistanceX10(dx, dy), DistanceX10(0, 0, dx, dy)) << dx << "," << dy;
}

// The exchange sort is not a stable sort: equal distances come out in the order its swaps leave.
TEST(RangeTable, ExchangeSortKeepsItsTieOrder)
{
    struct TCase
    {
        std::vector<int> distances; // dx carries the original place
        std::vector<int> order;     // original places after sorting
    };
    const TCase cases[] = {
        {{5, 3, 3, 1}, {3, 2, 1, 0}},
        {{2, 1, 1, 1}, {1, 2, 3, 0}},
        {{1, 1, 1}, {0, 1, 2}},
        {{3, 2, 1, 2, 3}, {2, 1, 3, 0, 4}},
    };
    for (const TCase& c : cases)
    {
        std::vector<TRangeEntry> entries;
        for (size_t i = 0; i < c.distances.size(); i++)
            entries.push_back(TRangeEntry{static_cast<int16_t>(i), 0, static_cast<int16_t>(c.distances[i]), 0, 0});
        // dx holds each entry's starting place. For {5,3,3,1} a stable sort would give 3,1,2,0,
        // but the two 3s come out swapped as 3,2,1,0. The all-equal case {1,1,1} shows equal keys
        // alone are never reordered.
        RangeBuild::SortByDistance(entries.data(), static_cast<int>(entries.size()));
        std::vector<int> order;
        for (const TRangeEntry& e : entries) order.push_back(e.dx);
        EXPECT_EQ(order, c.order);
    }
}
