// Runs the path finder over grid benchmark scenarios.
// Usage: pathfinder_grid MAP SCEN
//   MAP:  "type octile", "height H", "width W", "map", then H rows of W characters;
//         '.', 'G' and 'S' are open, every other character is blocked.
//   SCEN: "version 1", then lines: bucket map width height startX startY goalX goalY optimal.
// Prints one line per scenario: <index> <found|partial> <steps> <length> <directions>, then
// "queries <n> qps <queries per second> mean_ratio <mean length / optimal> found <count>".
#include "engine/C_Config.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One scenario line's start, goal and stated optimal length; the bucket, map name and stated map
// size are parsed but dropped.
struct TScenario
{
    int startX, startY, goalX, goalY;
    double optimal;
};

// Prints the message on stderr with the program prefix and returns exit code 1, so main can return
// it directly.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "pathfinder_grid: %s\n", message.c_str());
    return 1;
}

// Reads the map into TheMap; returns an error text or "".
std::string ReadMap(const char* path)
{
    std::ifstream in(path);
    if (!in) return std::string("cannot open map file ") + path;
    std::string word, type;
    int width = -1, height = -1;
    // Header keys may come in any order until "map" ends the header; any other word fails the
    // read.
    while (in >> word)
    {
        if (word == "type")
            in >> type;
        else if (word == "height")
            in >> height;
        else if (word == "width")
            in >> width;
        else if (word == "map")
            break;
        else
            return std::string("damaged map file ") + path + ": unknown key " + word;
        // A value that does not parse, such as "height abc", leaves the stream failed and ends the
        // read here.
        if (!in) return std::string("damaged map file ") + path;
    }
    // Reaching end of file without a "map" key leaves word as the last key read, which lands here.
    if (word != "map") return std::string("damaged map file ") + path + ": no map section";
    if (width < 1 || height < 1 || width > MapMaxSize || height > MapMaxSize)
        return std::string("damaged map file ") + path + ": size must be 1..256";
    TheMap.width = width;
    TheMap.height = height;
    // Every block of the whole array is reset to default, with no region and no decoration object,
    // before the rows set blocked.
    for (TMapBlock& block : TheMap.Blocks)
    {
        block = TMapBlock{};
        block.regionId = NoRegion;
        block.decorationObject = NoDecorationObject;
    }
    std::string row;
    // After "in >> word" stops on "map", the rest of that line is still unread and must be skipped
    // before the first row.
    std::getline(in, row); // rest of the "map" line
    for (int y = 0; y < height; y++)
    {
        if (!std::getline(in, row)) return std::string("damaged map file ") + path + ": too few rows";
        // Drops the carriage return of Windows line endings so it is not read as a map character.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // Longer rows are accepted and their extra characters ignored.
        if (static_cast<int>(row.size()) < width) return std::string("damaged map file ") + path + ": short row";
        for (int x = 0; x < width; x++)
        {
            const char c = row[x];
            // Any character but '.', 'G' or 'S', for example 'T' or '@', blocks the block.
            TheMap.Block(x, y).blocked = (c == '.' || c == 'G' || c == 'S') ? 0 : 1;
        }
    }
    return "";
}

std::string ReadScenarios(const char* path, std::vector<TScenario>& out)
{
    std::ifstream in(path);
    if (!in) return std::string("cannot open scenario file ") + path;
    std::string line;
    // rfind from 0 is a prefix test; the version number itself is not checked.
    if (!std::getline(in, line) || line.rfind("version", 0) != 0)
        return std::string("damaged scenario file ") + path + ": no version line";
    int lineNumber = 1;
    while (std::getline(in, line))
    {
        lineNumber++;
        // Blank lines are skipped but still counted, so reported line numbers match the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        int bucket, width, height;
        std::string map;
        TScenario s;
        if (!(fields >> bucket >> map >> width >> height >> s.startX >> s.startY >> s.goalX >> s.goalY >> s.optimal))
            return std::string("damaged scenario file ") + path + " at line " + std::to_string(lineNumber);
        // Checked against the map already loaded, so ReadMap must run first; the scenario's own
        // width and height are not compared.
        auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < TheMap.width && y < TheMap.height; };
        if (!inside(s.startX, s.startY) || !inside(s.goalX, s.goalY))
            return std::string("scenario outside the map at line ") + std::to_string(lineNumber);
        out.push_back(s);
    }
    return "";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return Fail("usage: pathfinder_grid MAP SCEN");
    Config.Logging = 0;
    std::string error = ReadMap(argv[1]);
    if (!error.empty()) return Fail(error);
    std::vector<TScenario> scenarios;
    error = ReadScenarios(argv[2], scenarios);
    if (!error.empty()) return Fail(error);

    // One finder serves every scenario; SetUnit is called before each search.
    auto finder = std::make_unique<CPathFinder>();
    std::vector<uint8_t> buffer(65536);
    double seconds = 0, ratioSum = 0;
    int found = 0;
    std::string directions;
    for (size_t i = 0; i < scenarios.size(); i++)
    {
        const TScenario& s = scenarios[i];
        int end[2];
        // Only SetUnit and FindPath are timed, not parsing, direction decoding or printing.
        const auto t0 = std::chrono::steady_clock::now();
        finder->SetUnit(0, nullptr);
        const int steps = finder->FindPath(s.startX, s.startY, s.goalX, s.goalY, 1, 1, 0, 0, nullptr, nullptr, 0, 0,
                                           TPathDirections(buffer.data(), static_cast<int>(buffer.size())), end);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The search counts as found only when its end block is the goal; otherwise the route is
        // reported as partial.
        const bool reached = end[0] == s.goalX && end[1] == s.goalY;
        int straight = 0, diagonal = 0;
        directions.clear();
        // Reads the buffer from the last written entry down to the first, so the printed string is
        // the buffer order reversed.
        for (int k = steps - 1; k >= 0; k--)
        {
            directions.push_back(static_cast<char>('0' + buffer[k]));
            (buffer[k] & 1 ? diagonal : straight)++;
        }
        // For example 3 straight and 2 diagonal steps give 3 + 2 × 1.4142 = 5.8284.
        const double length = straight + diagonal * std::sqrt(2.0);
        if (reached)
        {
            found++;
            // Ratios cover found routes only; an optimal of 0 (start equals goal) counts as a
            // ratio of 1.0.
            ratioSum += s.optimal > 0 ? length / s.optimal : 1.0;
        }
        std::printf("%zu %s %d %.4f %s\n", i, reached ? "found" : "partial", steps, length, directions.c_str());
    }
    // Zero when no time was measured, which avoids dividing by zero.
    const double qps = seconds > 0 ? scenarios.size() / seconds : 0;
    std::printf("queries %zu qps %.1f mean_ratio %.6f found %d\n", scenarios.size(), qps,
                found ? ratioSum / found : 0.0, found);
    return 0;
}
