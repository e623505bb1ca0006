// Writes the full-map range table "InGame\Ranges\fullmap.rng" into the kit folder given.
#include "world/C_RangeTable.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_ranges <output folder>\n");
        return 2;
    }
    // The table lands in <folder>/InGame/Ranges; create_directories also makes any missing
    // parents, and a folder that exists already is no error.
    std::filesystem::path folder = std::filesystem::path(argv[1]) / "InGame" / "Ranges";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "gen_ranges: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    CRangeTable table;
    table.Build(0, 128, false, nullptr);
    std::string path = (folder / "fullmap.rng").string();
    if (!table.WriteToFile(path.c_str()))
    {
        std::fprintf(stderr, "gen_ranges: cannot write %s\n", path.c_str());
        return 1;
    }
    // Reports how many entries the build produced, as read from the table after writing.
    std::printf("%s: %d entries\n", path.c_str(), table.count);
    return 0;
}
