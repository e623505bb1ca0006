// Writes the start-up range tables as a source file of constant data: the 30 discs, the 30 discs
// with edge cells, the 30 falloff rings and the square, each built and sorted the designed way.
// Built and run by the world library's build; it uses nothing of the engine.
#include "world/C_RangeTable_Baked.h"
#include "world/C_RangeTable_Build.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Every entry of every table, concatenated in the order Add is called; each TBakedRange returned
// by Add points into this vector by offset and count.
std::vector<TRangeEntry> all;

// Runs one builder into a scratch buffer and appends only the sink.count entries it filled to all,
// so the tables sit back to back with no gaps. The sink is given room as its limit, while the
// buffer holds one entry more than that.
TBakedRange Add(int room, void (*build)(RangeBuild::TSink&, int, int), int a, int b)
{
    std::vector<TRangeEntry> entries(static_cast<size_t>(room) + 1);
    RangeBuild::TSink sink{entries.data(), room};
    build(sink, a, b);
    // The offset is read before the append, so it is the index of this range's first entry in all.
    const TBakedRange range{static_cast<int32_t>(all.size()), sink.count};
    all.insert(all.end(), entries.begin(), entries.begin() + sink.count);
    return range;
}

// Formats a range array as a C definition with its size, eight {first, count} pairs per line.
std::string List(const char* name, const std::vector<TBakedRange>& ranges)
{
    std::string text = "const TBakedRange " + std::string(name) + "[" + std::to_string(ranges.size()) + "] = {";
    for (size_t i = 0; i < ranges.size(); i++)
        text += (i % 8 == 0 ? "\n    " : " ") + std::string("{") + std::to_string(ranges[i].first) + ", " +
                std::to_string(ranges[i].count) + "},";
    return text + "\n};\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_range_tables <output source>\n");
        return 2;
    }
    std::vector<TBakedRange> discs, edged, falloff;
    // Disc k spans 0 to k+1, so table index k holds radius k+1; index 0 is the radius-1 disc.
    for (int k = 0; k < RangeDiscCount; k++)
        discs.push_back(Add(RangeBuild::DiscRoom(k + 1),
                            [](RangeBuild::TSink& s, int lo, int hi) { RangeBuild::Disc(s, lo, hi, false); }, 0, k + 1));
    // Same radii and room as the plain discs, with the edge flag set.
    for (int k = 0; k < RangeDiscCount; k++)
        edged.push_back(Add(RangeBuild::DiscRoom(k + 1),
                            [](RangeBuild::TSink& s, int lo, int hi) { RangeBuild::Disc(s, lo, hi, true); }, 0, k + 1));
    // Falloff k is built from lo = k-4 to hi = k+2, with room sized by hi: k = 0 gives -4..2 and k
    // = 5 gives 1..7.
    for (int k = 0; k < FalloffRangeCount; k++)
        falloff.push_back(Add(RangeBuild::FalloffRoom(k + 2),
                              [](RangeBuild::TSink& s, int lo, int hi) { RangeBuild::Falloff(s, lo, hi); }, k - 4, k + 2));
    // The square reuses the disc room for its radius; the builder ignores its second argument.
    const TBakedRange square = Add(RangeBuild::DiscRoom(SquareRangeRadius),
                                   [](RangeBuild::TSink& s, int r, int) { RangeBuild::Square(s, r); }, SquareRangeRadius, 0);

    std::string text = "// Written by gen_range_tables at build time.\n#include \"world/C_RangeTable_Baked.h\"\n\n";
    // The entry array is written non-const, six entries per line, each with a fifth field that is
    // always 0.
    text += "TRangeEntry BakedRangeEntries[" + std::to_string(all.size()) + "] = {";
    for (size_t i = 0; i < all.size(); i++)
    {
        const TRangeEntry& e = all[i];
        char item[64];
        std::snprintf(item, sizeof(item), "%s{%d, %d, %d, %d, 0},", i % 6 == 0 ? "\n    " : " ", e.dx, e.dy,
                      e.distance, e.intensity);
        text += item;
    }
    text += "\n};\n";
    text += List("BakedRangeDiscs", discs) + List("BakedRangeDiscsWithEdge", edged) +
            List("BakedFalloffRanges", falloff);
    text += "const TBakedRange BakedSquareRange = {" + std::to_string(square.first) + ", " +
            std::to_string(square.count) + "};\n";

    // Written beside and renamed, so a broken run never leaves half a source.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size())
    {
        std::fprintf(stderr, "gen_range_tables: cannot write %s\n", temporary.c_str());
        if (file) std::fclose(file);
        return 1;
    }
    // The rename runs only when fclose succeeds, so the output path is replaced only by a fully
    // flushed file.
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), argv[1]) != 0)
    {
        std::fprintf(stderr, "gen_range_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
