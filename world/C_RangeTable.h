// Lists of block offsets around a point, nearest first.
#pragma once

#include <cstdint>

namespace RangeBuild
{
struct TSink;
}

// One offset; also the 8-byte record of a ".rng" file.
struct TRangeEntry
{
    int16_t dx;
    int16_t dy;
    int16_t distance;  // tenths of a block
    uint8_t intensity; // light level granted by exploration
    uint8_t unused;
};

class CRangeTable
{
  public:
    // The largest table a range file may hold: (2 x 128 + 1)^2 entries.
    static constexpr uint32_t MaxFileEntries = 257u * 257u;

    CRangeTable() = default;
    ~CRangeTable() { Free(); }
    CRangeTable(const CRangeTable&) = delete;
    CRangeTable& operator=(const CRangeTable&) = delete;

    // Disc of minRadius <= distance < maxRadius; with a file name the entries are read from it.
    void Build(int minRadius, int maxRadius, bool edgeCells, const char* fileName);
    void BuildWithFalloff(int minRadius, int maxRadius);
    void BuildSquare(int radius);
    void BuildOutline(int size);
    // Points the table at entries it does not own (the tables baked at build time).
    void Adopt(TRangeEntry* data, int entryCount);
    void Free();

    // Writes the table as a ".rng" file (temporary name, then renamed into place).
    bool WriteToFile(const char* path) const;

    TRangeEntry* entries = nullptr;
    int32_t count = 0;

  private:
    void Allocate(int room);
    void Append(int dx, int dy, int distance);
    // Takes the count of a construction into the table's own entries.
    void Take(const RangeBuild::TSink& sink);
    bool ReadFromFile(const char* fileName);

    int room = 0;
    bool owned = false;
};

// Start-up tables (allocated by the start-up, null before).
constexpr int RangeDiscCount = 30;
constexpr int FootprintOutlineCount = 9;
constexpr int FalloffRangeCount = 30;
extern CRangeTable* RangeDiscs;         // radius 1..30
extern CRangeTable* RangeDiscsWithEdge; // radius 1..30 with edge cells
extern CRangeTable* FootprintOutlines;  // footprints 0..8
extern CRangeTable* FalloffRanges;      // (k - 4, k + 2) for k = 0..29
extern CRangeTable FullMapRange;
extern CRangeTable SquareRange;
