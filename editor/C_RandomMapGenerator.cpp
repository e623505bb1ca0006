/*
 * Builds a random map into the global map in a fixed series of stages. Generate checks the size
 * against the chunk size and clamps the player count, then runs the stages in order. After each
 * stage it advances an optional progress display, whose step total is the map width plus 14. The
 * stages share the generator's block and corner arrays and its copy of the parameters. TNoiseField
 * makes a smooth random height grid: it seeds chunk corners, fills each chunk by midpoint
 * displacement, box-smooths it, and rescales it to the requested range.
 */
#include "editor/C_RandomMapGenerator.h"
#include "effects/C_EnvironmentFX.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"

#include <algorithm>
#include <cstring>

CRandomMapGenerator::CRandomMapGenerator()
    : blocks(new TRandomBlock[RandomMapBlockSide * RandomMapBlockSide]()),
      corners(new TRandomCorner[RandomMapCornerSide * RandomMapCornerSide]()), bridges(16, 16)
{
}

// The forbidden and owners arrays are allocated by the island and river constructors but freed
// here in the base.
CRandomMapGenerator::~CRandomMapGenerator()
{
    delete[] blocks;
    delete[] corners;
    delete[] forbidden;
    delete[] owners;
}

CRandomMapIslands::CRandomMapIslands()
{
    forbidden = new uint8_t[RandomMapBlockSide * RandomMapBlockSide]();
    owners = new uint8_t[RandomMapBlockSide * RandomMapBlockSide]();
}

CRandomMapRivers::CRandomMapRivers()
{
    forbidden = new uint8_t[RandomMapBlockSide * RandomMapBlockSide]();
    owners = new uint8_t[RandomMapBlockSide * RandomMapBlockSide]();
}

const TRandomBlock& CRandomMapGenerator::BlockUnderCorner(int x, int y) const
{
    // Corners run one past the last block, so they are clamped onto the block grid. Example:
    // corner x = width reads block width - 1, and corner x = -1 reads block 0.
    x = std::clamp(x, 0, std::max(params.width - 1, 0));
    y = std::clamp(y, 0, std::max(params.height - 1, 0));
    return Block(x, y);
}

void CRandomMapGenerator::Advance()
{
    // Without a progress display, every Advance does nothing.
    if (!progress)
        return;
    progress->stepsDone++;
    progress->UpdateProgress();
}

void CRandomMapGenerator::Generate(const TRandomMapParams& parameters)
{
    params = parameters;
    // Both sides must divide evenly into chunks. Example: width 256 with chunk 32 passes, while
    // width 250 is rejected and nothing is generated.
    if (params.chunkSize <= 0 || params.width <= 0 || params.height <= 0 || params.width > MapMaxSize ||
        params.height > MapMaxSize || params.width % params.chunkSize != 0 || params.height % params.chunkSize != 0)
    {
        LogAssert("#DEBUG: Invalid terra_chunk_size", __LINE__, "C_RandomMapGenerator");
        return;
    }
    params.players = std::clamp(params.players, 1, 8);
    if (progress)
    {
        progress->state = 3;
        progress->phase = 0;
        progress->UpdateProgress();
        // The 14 Advance calls below plus params.width column steps make up the total.
        progress->totalSteps = params.width + 14;
        progress->stepsDone = 0;
        progress->UpdateProgress();
    }
    auto phase = [&](int value) {
        if (!progress)
            return;
        progress->phase = value;
        progress->UpdateProgress();
    };

    // The order matters: each stage works on what the earlier ones left in the shared arrays and
    // the map.
    NewMap();
    Advance();
    PlaceStarts();
    Advance();
    ShapeLand();
    Advance();
    ComputeShoreDistances(); // counts its columns
    ComputeBaseHeights();
    Advance();
    RaiseMountains();
    Advance();
    SmoothAndSlope();
    Advance();
    phase(1);
    PaintCornerTextures();
    Advance();
    CopyTerrainToMap();
    Advance();
    phase(2);
    SetUpPlayers();
    Advance();
    PlaceResourcesAndRoutes();
    Advance();
    PlantExtraResourcesAndTrees();
    Advance();
    Advance();
    MakeWeather();
    Advance();

    // Shading, region labels and environment effects are rebuilt only once, after the whole map is
    // final.
    TheMap.UpdateShading(0, 0, -1, -1);
    TheMap.LabelRegions();
    EnvironmentFX.InitEnvironment(true);
    Advance();
}

// ---- Smooth random field --------------------------------------------------------------------

TNoiseField::~TNoiseField()
{
    delete[] cells;
    delete[] set;
}

void TNoiseField::Init(int fieldSize)
{
    delete[] cells;
    delete[] set;
    // The grid has size + 1 points per side, so a size of 32 gives 33 x 33 points. Calling Init
    // again frees the old arrays first.
    size = std::max(fieldSize, 1);
    const int n = (size + 1) * (size + 1);
    cells = new int32_t[n]();
    set = new uint8_t[n]();
}

namespace
{
// Box mean over 3 x 3 neighbours inside the (side x side) grid at index x * side + y.
void SmoothGrid(int32_t* values, int32_t* copy, int side)
{
    // Every cell averages the previous pass's values from the copy, never cells already updated in
    // this pass. Edge cells average fewer neighbours, a corner cell only 4.
    std::memcpy(copy, values, sizeof(int32_t) * static_cast<size_t>(side) * side);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
        {
            int64_t sum = 0;
            int count = 0;
            for (int i = std::max(x - 1, 0); i <= std::min(x + 1, side - 1); ++i)
                for (int j = std::max(y - 1, 0); j <= std::min(y + 1, side - 1); ++j)
                {
                    sum += copy[i * side + j];
                    ++count;
                }
            values[x * side + y] = static_cast<int32_t>(sum / count);
        }
}
} // namespace

void TNoiseField::Make(int fieldSize, int low, int high, int chunk)
{
    Init(fieldSize);
    minimum = low;
    maximum = high;
    chunkSize = chunk;
    // The seed jitter comes to RandomInt(seedRange / 100), here 20, and the displacement is scaled
    // by displacementRange / 100.
    seedRange = 2000;
    displacementRange = 2000;
    smoothingPasses = 8;
    Generate();
}

void TNoiseField::Generate()
{
    if (!cells)
        Init(size);
    const int side = size + 1;
    // Clearing the set flags lets seeds and midpoints from an earlier Generate be replaced.
    std::memset(set, 0, static_cast<size_t>(side) * side);
    std::memset(cells, 0, sizeof(int32_t) * static_cast<size_t>(side) * side);
    const int chunk = std::clamp(chunkSize, 1, size);
    auto at = [&](int x, int y) -> int32_t& { return cells[x * side + y]; };
    auto seed = [&](int x, int y) {
        // A corner shared by neighbouring chunks keeps the value of the first chunk that seeded
        // it.
        if (set[x * side + y])
            return;
        const int a = RandomInt(std::max(maximum - minimum, 1));
        at(x, y) = minimum + a + RandomInt(std::max(seedRange / 100, 1));
        set[x * side + y] = 1;
    };
    auto displace = [&](int x0, int y0, int x1, int y1, int step) {
        // The jitter shrinks with the square's size. Example: chunk 32, step 16 and range 2000
        // give r = 16 / 32 * 2000 * 0.01 = 10.
        int r = static_cast<int>(static_cast<float>(step) / static_cast<float>(chunk) *
                                 static_cast<float>(displacementRange) * 0.01f);
        if (r == 0)
            r = 1;
        const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
        const int mids[4][4] = {{xm, y0, x0, x1}, {xm, y1, x0, x1}, {x0, ym, y0, y1}, {x1, ym, y0, y1}};
        int64_t total = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int mx = mids[k][0], my = mids[k][1];
            const int64_t a = k < 2 ? at(mids[k][2], my) : at(mx, mids[k][2]);
            const int64_t b = k < 2 ? at(mids[k][3], my) : at(mx, mids[k][3]);
            int64_t v = (a + b) / 2 + (RandomInt(2 * r) - r) / 100;
            // A midpoint on an edge shared with a neighbouring square is averaged with its earlier
            // value, so the squares meet smoothly.
            if (set[mx * side + my])
                v = (v + at(mx, my)) / 2;
            if (v < 0)
                v = RandomInt(r);
            at(mx, my) = static_cast<int32_t>(v);
            set[mx * side + my] = 1;
            total += v;
        }
        at(xm, ym) = static_cast<int32_t>(total / 4 + (RandomInt(2 * r) - r) / 100);
        set[xm * side + ym] = 1;
    };
    for (int cx = 0; cx < size; cx += chunk)
        for (int cy = 0; cy < size; cy += chunk)
        {
            // The last chunk in a row or column is cut short at size.
            const int x1 = std::min(cx + chunk, size), y1 = std::min(cy + chunk, size);
            seed(cx, cy);
            seed(x1, cy);
            seed(cx, y1);
            seed(x1, y1);
            // The step halves from the chunk size down to 2, refining each level's squares.
            for (int step = chunk; step >= 2; step /= 2)
                for (int x = cx; x + step <= x1; x += step)
                    for (int y = cy; y + step <= y1; y += step)
                        displace(x, y, x + step, y + step, step);
        }
    int32_t* copy = new int32_t[static_cast<size_t>(side) * side];
    for (int pass = 0; pass < smoothingPasses; ++pass)
        SmoothGrid(cells, copy, side);
    delete[] copy;
    int lo = cells[0], hi = cells[0];
    for (int i = 0; i < side * side; ++i)
    {
        lo = std::min(lo, cells[i]);
        hi = std::max(hi, cells[i]);
    }
    if (hi == lo)
    {
        for (int i = 0; i < side * side; ++i)
            cells[i] = minimum;
        return;
    }
    // A linear rescale maps lo to minimum and hi to maximum. Example: minimum 0, maximum 100, lo
    // 20, hi 220 gives a factor of 0.5, so 120 becomes 50.
    const float factor = static_cast<float>(maximum - minimum) / static_cast<float>(hi - lo);
    for (int i = 0; i < side * side; ++i)
        cells[i] = static_cast<int32_t>(static_cast<float>(cells[i] - lo) * factor + static_cast<float>(minimum));
}
