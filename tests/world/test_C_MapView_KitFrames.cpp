// Headless frames of a sample-kit map, loaded with its theme through the map file code, compared
// with small expected images (16 x 16 block averages of the 1024 x 768 frame, as 64 x 48 TGA files).
// VORNK_REGENERATE_EXPECTED=1 rewrites the expected images: only on a deliberate change.
// VORNK_SAVE_KIT_FRAME=<file.tga> saves the whole FULL frame for a look.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// The kit is looked for under the test binary folder; KitBuilt checks that the map file exists
// there, and every test skips when it does not.
const std::string KitDir = std::string(TestBinaryDir()) + "/kit-src/";
const std::string ExpectedDir = std::string(TestSourceDir()) + "/tests/data/expected/";
// The swamp map: its corner lake has the kit's deep water and shore blocks next to the local start.
const char* const KitMap = "Maps\\Mire.world";
const char* const KitMapFile = "Maps/Mire.world";

constexpr int FrameW = 1024, FrameH = 768;
// With 16-pixel cells the 1024 x 768 frame gives 64 columns and 48 rows, which is the size every
// expected TGA must have.
constexpr int Cell = 16, Cols = FrameW / Cell, Rows = FrameH / Cell;
// Per channel, on the block averages: room for llvmpipe's rounding and edge differences.
constexpr int Tolerance = 12;
// Frame writes this into Config.WeatherDetail for every case, so the weather drawn by
// SpawnWeatherParticles is part of each expected image.
constexpr int WeatherFull = 2;

std::vector<uint32_t> ReadFrame()
{
    // Row-major, index y * FrameW + x: Downsample, FrameRgb and the near-water mask all read the
    // frame in this layout.
    std::vector<uint32_t> frame(size_t(FrameW) * FrameH);
    for (int y = 0; y < FrameH; y++)
        for (int x = 0; x < FrameW; x++)
            frame[size_t(y) * FrameW + x] = ReadFramePixel(x, y);
    return frame;
}

// RGB bytes, rows top first.
std::vector<uint8_t> FrameRgb(const std::vector<uint32_t>& frame)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(frame.size() * 3);
    // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; the top byte is
    // dropped.
    for (uint32_t c : frame)
        for (int shift : {16, 8, 0})
            rgb.push_back(static_cast<uint8_t>(c >> shift));
    return rgb;
}

// Averages of Cell x Cell pixels, RGB, rows top first.
std::vector<uint8_t> Downsample(const std::vector<uint32_t>& frame)
{
    std::vector<uint8_t> out(size_t(Cols) * Rows * 3);
    for (int r = 0; r < Rows; r++)
        for (int c = 0; c < Cols; c++)
        {
            // Each cell sums at most 256 values of 255 (65280), so uint32_t cannot overflow.
            uint32_t sum[3] = {0, 0, 0};
            for (int y = r * Cell; y < (r + 1) * Cell; y++)
                for (int x = c * Cell; x < (c + 1) * Cell; x++)
                {
                    const uint32_t p = frame[size_t(y) * FrameW + x];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            // Adding half the cell area (128) rounds to nearest: a sum of 3000 gives (3000 + 128)
            // / 256 = 12.
            for (int k = 0; k < 3; k++)
                out[(size_t(r) * Cols + c) * 3 + k] =
                    static_cast<uint8_t>((sum[k] + Cell * Cell / 2) / (Cell * Cell));
        }
    return out;
}

// Uncompressed 24-bit TGA, top-left origin.
bool WriteTga(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> file(18, 0);
    // Header type 2 is uncompressed true-colour; bytes 12 to 15 hold width and height
    // little-endian, so 1024 becomes 0x00, 0x04.
    file[2] = 2;
    file[12] = static_cast<uint8_t>(w);
    file[13] = static_cast<uint8_t>(w >> 8);
    file[14] = static_cast<uint8_t>(h);
    file[15] = static_cast<uint8_t>(h >> 8);
    file[16] = 24;
    // Descriptor bit 0x20 marks the top-left origin, matching the top-first rows that are written.
    file[17] = 0x20;
    // TGA stores each pixel as blue, green, red, so each triple is reversed; a trailing partial
    // triple is not written.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (int k = 2; k >= 0; k--)
            file.push_back(rgb[i + k]);
    return WriteWholeFile(path.c_str(), file.data(), file.size());
}

// Reads an uncompressed 24-bit TGA of the size given (either row order).
bool ReadTga(const std::string& path, int w, int h, std::vector<uint8_t>* rgb)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as empty and fails the size check below.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Byte 1 must be 0 (no colour map), and the type and depth must match what WriteTga writes.
    if (file.size() < 18 || file[1] != 0 || file[2] != 2 || file[16] != 24) return false;
    if (file[12] + 256 * file[13] != w || file[14] + 256 * file[15] != h) return false;
    // Byte 0 is the length of an image ID field that sits between the header and the pixels.
    const size_t start = 18 + size_t(file[0]);
    if (file.size() < start + size_t(w) * h * 3) return false;
    const bool topFirst = (file[17] & 0x20) != 0;
    rgb->assign(size_t(w) * h * 3, 0);
    for (int y = 0; y < h; y++)
    {
        // Bottom-up files are flipped here, so the result is always top-first.
        const int row = topFirst ? y : h - 1 - y;
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++)
                (*rgb)[(size_t(y) * w + x) * 3 + k] = file[start + (size_t(row) * w + x) * 3 + 2 - k];
    }
    return true;
}

// Convex hull (monotone chain): a point q is inside when cross(b - a, q - a) >= 0 for every edge a-b.
std::vector<std::array<double, 2>> Hull(std::vector<std::array<double, 2>> p)
{
    // Sorting by x, then y, lets the lower chain and then the upper chain be built in one pass
    // each; fewer than three points come back just sorted.
    std::sort(p.begin(), p.end());
    if (p.size() < 3) return p;
    // Sized 2n because the two chains together push at most that many points.
    std::vector<std::array<double, 2>> h(2 * p.size());
    auto cross =
        [](const std::array<double, 2>& o, const std::array<double, 2>& a, const std::array<double, 2>& b)
    { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); };
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++)
    {
        // A cross product <= 0 pops the last point, so collinear points are dropped as well as
        // inward turns.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            k--;
        h[k++] = p[i];
    }
    // t stops the upper chain from popping points of the finished lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; i--)
    {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            k--;
        h[k++] = p[i - 1];
    }
    // The last point pushed repeats the first one, so it is cut off.
    h.resize(k - 1);
    return h;
}

struct TKitFrameCase
{
    const char* name; // expected image "kit_mire_<name>.tga"
    int waterDetail;
};

// WATERDETAIL LOW, HIGH and FULL, all under WEATHERDETAIL FULL.
const TKitFrameCase KitFrameCases[] = {{"water_low", 0}, {"water_high", 2}, {"water_full", 3}};

class KitFrames : public ::testing::Test
{
  protected:
    static bool KitBuilt() { return std::filesystem::exists(KitDir + KitMapFile); }

    static void SetUpTestSuite()
    {
        // If the kit is missing or the device fails, deviceOpen stays false and SetUp skips each
        // test.
        if (!KitBuilt() || !OpenDrawingDevice(FrameW, FrameH)) return;
        deviceOpen = true;
        // Mounts the kit folder so the map path and its theme resolve; TearDownTestSuite mounts an
        // empty path again.
        MountDataFile(KitDir.c_str(), 0);
        // The particle pool as the device start-up makes it: rain and water flashes draw from it.
        Particles.InitPool(ParticleCapacity);
        Particles.LoadResources();
        // A fixed seed makes the block variations, and with them the frames, repeat from run to
        // run; the expected images depend on it.
        SeedRandom(9); // the blocks' variations
        Config.FogOfWar = 1; // as a game's start sets it, whatever a suite before left
        LoadMapFile(TheMap, KitMap, false);
        // These checks gate every test: SetUp asserts on loaded, so a map that loads without its
        // swamp theme or textures fails rather than drawing untextured frames.
        loaded = TheMap.width == 48 && TheMap.theme == MAPTHEME_SWAMP && TheMap.terrainTextures &&
                 TheMap.shoreTextures && LocalPlayerIndex >= 0;
        if (loaded) ExploreAroundLocalPlayer();
    }
    static void TearDownTestSuite()
    {
        // The suite set-up opened the device and loaded the map only when deviceOpen was set, so
        // nothing is freed otherwise.
        if (!deviceOpen) return;
        TheMap.Free();
        Particles.Shutdown();
        TheMap.theme = -1;
        CloseDrawingDevice();
        deviceOpen = false;
        MountDataFile("", 0);
    }
    void SetUp() override
    {
        if (!KitBuilt()) GTEST_SKIP() << "sample kit not built (" << KitDir << KitMapFile << ")";
        if (!deviceOpen) GTEST_SKIP() << "no display";
        ASSERT_TRUE(loaded) << KitMap << " did not load with its theme";
        savedWater = Config.WaterDetail;
        savedWeather = Config.WeatherDetail;
    }
    void TearDown() override
    {
        if (!deviceOpen) return;
        Config.WaterDetail = savedWater;
        Config.WeatherDetail = savedWeather;
    }

    // The local player's keep and workers explore and watch around them, as their own classes
    // will do once placed, and so does a scout on the lake shore nearest the keep; then the fog
    // colours are refreshed.
    static void ExploreAroundLocalPlayer()
    {
        CPlayer& local = Players[LocalPlayerIndex];
        CRangeTable explore, sight;
        // Exploring reaches 14 blocks with falloff; sight reaches 9.
        explore.BuildWithFalloff(0, 14);
        sight.Build(0, 9, false, nullptr);
        std::vector<TMapPoint> spots;
        for (int i = 0; i < local.buildingCount; i++)
            spots.push_back(TMapPoint{local.buildingList[i]->x + 1, local.buildingList[i]->y + 1});
        for (int i = 0; i < local.unitCount; i++)
            spots.push_back(TMapPoint{local.unitList[i]->blockX, local.unitList[i]->blockY});
        if (!spots.empty())
        {
            // The shore block nearest the first spot (the first building if there is one), by
            // squared distance; on a tie the first found in x-then-y order is kept.
            TMapPoint shore{-1, -1};
            int best = 1 << 30;
            for (int x = 0; x < TheMap.width; x++)
                for (int y = 0; y < TheMap.height; y++)
                {
                    const TMapBlock& b = TheMap.Block(x, y);
                    const int dx = x - spots[0].x, dy = y - spots[0].y;
                    if (b.waterLevel != 0 && b.shoreDirection != -1 && dx * dx + dy * dy < best)
                    {
                        best = dx * dx + dy * dy;
                        shore = TMapPoint{x, y};
                    }
                }
            if (shore.x >= 0) spots.push_back(shore);
        }
        // Every spot explores and adds sight before any fog colours are refreshed, so each refresh
        // sees all the explored areas.
        for (const TMapPoint& p : spots)
        {
            local.ExploreArea(p.x, p.y, &explore);
            local.AddUnitSight(p.x, p.y, &sight, 1);
        }
        for (const TMapPoint& p : spots)
            local.RefreshFogColours(p.x, p.y, &explore, true);
    }

    // Zoomed out over the lake's corner: shores, open water, the start's ground and the fog beyond.
    static void Pose()
    {
        TheMap.centreX = 12;
        TheMap.centreY = 8;
        TheMap.yaw = TheMap.targetYaw = 90;
        TheMap.distance = 800;
        // The eye height is the surface height at the centre plus the same 800 as distance.
        TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(12, 8) + 800;
    }

    // One in-game frame of the map: the render pass, then the weather spawning.
    static std::vector<uint32_t> Frame(int waterDetail)
    {
        Config.WaterDetail = waterDetail;
        Config.WeatherDetail = WeatherFull;
        // The water clock and offsets are reset on every call, so frames at different water
        // details show the same water phase and can be compared pixel by pixel.
        TheMap.waterClock = 0.0f;
        TheMap.waterOffset[0] = 0.3f;
        TheMap.waterOffset[1] = 0.8f;
        TheMapView.input.cursorX = TheMapView.input.cursorY = 0;
        Pose();
        // The frame is cleared to black (0) before drawing.
        BeginTestFrame(0);
        TheMap.Render();
        TheMapView.SpawnWeatherParticles();
        EndTestFrame();
        return ReadFrame();
    }

    static inline bool deviceOpen = false;
    static inline bool loaded = false;
    int savedWater = 0, savedWeather = 0;
};

TEST_F(KitFrames, PoseShowsTerrainWaterShoresAndFog)
{
    Frame(3);
    const CPlayer& local = Players[LocalPlayerIndex];
    int water = 0, shores = 0, seen = 0, unseen = 0, unexplored = 0;
    std::set<int> textures;
    // Only the blocks the view listed as visible are counted.
    for (uint32_t n = 0; n < TheMapView.visibleCount; n++)
    {
        const int x = TheMapView.VisibleBlocks[n].x, y = TheMapView.VisibleBlocks[n].y;
        const TMapBlock& block = TheMap.Block(x, y);
        water += block.waterLevel != 0;
        // A shore block counts only where the local player has explored it (fog level not 0).
        shores += block.shoreDirection != -1 && local.GetFogOfWarLevel(x, y) != 0;
        const int fog = local.GetFogOfWarLevel(x, y);
        // Fog level 0 means unexplored; explored blocks split into currently visible and explored
        // but out of sight.
        if (fog == 0)
            unexplored++;
        else if (local.IsBlockVisible(x, y))
            seen++;
        else
            unseen++;
        textures.insert(block.groundMix[0].texture);
    }
    EXPECT_GE(water, 30);
    EXPECT_GE(shores, 1);
    EXPECT_GE(seen, 30);
    EXPECT_GE(unseen, 30);
    EXPECT_GE(unexplored, 10);
    EXPECT_GE(textures.size(), 3u);
}

TEST_F(KitFrames, FramesMatchExpectedImages)
{
    // Regeneration happens only when the variable is exactly "1".
    const bool regenerate = std::getenv("VORNK_REGENERATE_EXPECTED") &&
                            !std::strcmp(std::getenv("VORNK_REGENERATE_EXPECTED"), "1");
    for (const TKitFrameCase& c : KitFrameCases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> frame = Frame(c.waterDetail);
        const std::vector<uint8_t> small = Downsample(frame);
        const std::string path = ExpectedDir + "kit_mire_" + c.name + ".tga";
        // Only the WATERDETAIL FULL case is saved, as the full 1024 x 768 frame.
        if (c.waterDetail == 3 && std::getenv("VORNK_SAVE_KIT_FRAME"))
            WriteTga(std::getenv("VORNK_SAVE_KIT_FRAME"), FrameW, FrameH, FrameRgb(frame));
        if (regenerate)
        {
            std::filesystem::create_directories(ExpectedDir);
            EXPECT_TRUE(WriteTga(path, Cols, Rows, small)) << path;
            // Regenerating writes the image and skips the comparison for that case.
            continue;
        }
        std::vector<uint8_t> expected;
        if (!ReadTga(path, Cols, Rows, &expected))
        {
            ADD_FAILURE() << "no expected image " << path << " (VORNK_REGENERATE_EXPECTED=1 writes it)";
            continue;
        }
        // bad counts channel values, not cells, over the limit.
        int bad = 0, worst = 0, worstCell = 0;
        for (size_t i = 0; i < small.size(); i++)
        {
            const int d = std::abs(static_cast<int>(small[i]) - static_cast<int>(expected[i]));
            bad += d > Tolerance;
            if (d > worst)
            {
                worst = d;
                // Three channels per cell: i = 3 * (2 * 64 + 5) + 1 is cell 133, reported as
                // column 5, row 2.
                worstCell = static_cast<int>(i / 3);
            }
        }
        if (bad != 0)
        {
            // On a mismatch both the small image and the full frame go to the temp folder for a
            // look.
            const std::string actual =
                (std::filesystem::temp_directory_path() / ("kit_mire_" + std::string(c.name))).string();
            WriteTga(actual + "_actual.tga", Cols, Rows, small);
            WriteTga(actual + "_frame.tga", FrameW, FrameH, FrameRgb(frame));
            ADD_FAILURE() << bad << " channel values off by more than " << Tolerance << "; worst " << worst
                          << " at cell (" << worstCell % Cols << ", " << worstCell / Cols
                          << "); frame saved as " << actual << "_frame.tga";
        }
    }
}

TEST_F(KitFrames, LowAndFullDifferOnlyNearWater)
{
    const std::vector<uint32_t> low = Frame(0);
    const std::vector<uint32_t> full = Frame(3);
    // Whatever is drawn over the map square within 5 blocks of a water block lies inside the screen
    // hull of that square's column, from its lowest to its highest point (shores and water included).
    std::vector<uint8_t> nearWater(size_t(FrameW) * FrameH, 0);
    // These seed the height range, so the column always spans at least -4 to 2 even where the
    // corners are flat.
    const float water = -4.0f, shore = 2.0f;
    for (int wx = 0; wx < TheMap.width; wx++)
        for (int wy = 0; wy < TheMap.height; wy++)
        {
            if (TheMap.Block(wx, wy).waterLevel == 0) continue;
            // Corners wx - 5 to wx + 6 bound blocks wx - 5 to wx + 5: for wx = 10 that is corners
            // 5 to 16.
            const int x0 = wx - 5, y0 = wy - 5, x1 = wx + 6, y1 = wy + 6;
            float lowest = water, highest = shore;
            // Heights are read only from corners inside the map; the projected corner points are
            // not clamped.
            for (int cx = std::max(x0, 0); cx <= std::min(x1, TheMap.width); cx++)
                for (int cy = std::max(y0, 0); cy <= std::min(y1, TheMap.height); cy++)
                {
                    const float h = static_cast<float>(TheMap.CornerHeight[cx * MapCornerSize + cy]);
                    lowest = std::min(lowest, h);
                    highest = std::max(highest, h);
                }
            std::vector<std::array<double, 2>> points;
            for (int cx : {x0, x1})
                for (int cy : {y0, y1})
                    for (float h : {lowest, highest})
                    {
                        float v[3];
                        TheMap.MapToScreenAtHeight(static_cast<float>(cx), static_cast<float>(cy), h, v);
                        // A point at or behind the eye would not project; ASSERT stops the whole
                        // test here.
                        ASSERT_GT(v[2], 0.0f);
                        int p[2] = {0, 0};
                        ProjectToScreen(v[0], v[1], v[2], p);
                        // Eight points: four corners of the square, each at the lowest and highest
                        // height.
                        points.push_back({static_cast<double>(p[0]), static_cast<double>(p[1])});
                    }
            const std::vector<std::array<double, 2>> hull = Hull(points);
            double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
            for (const auto& q : hull)
            {
                minX = std::min(minX, q[0]);
                maxX = std::max(maxX, q[0]);
                minY = std::min(minY, q[1]);
                maxY = std::max(maxY, q[1]);
            }
            // Two pixels of room for rasterisation.
            for (int py = std::max(0, static_cast<int>(minY) - 3);
                 py <= std::min(FrameH - 1, static_cast<int>(maxY) + 3); py++)
                for (int px = std::max(0, static_cast<int>(minX) - 3);
                     px <= std::min(FrameW - 1, static_cast<int>(maxX) + 3); px++)
                {
                    bool inside = true;
                    for (size_t e = 0; e < hull.size() && inside; e++)
                    {
                        const auto& a = hull[e];
                        const auto& b = hull[(e + 1) % hull.size()];
                        const double ex = b[0] - a[0], ey = b[1] - a[1];
                        const double len = std::sqrt(ex * ex + ey * ey);
                        // Duplicate hull points give zero-length edges, which are skipped.
                        if (len == 0) continue;
                        // The cross product over the edge length is the signed distance from the
                        // edge, non-negative inside; up to 2 pixels outside still counts.
                        inside = (ex * (py - a[1]) - ey * (px - a[0])) / len >= -2.0;
                    }
                    if (inside) nearWater[size_t(py) * FrameW + px] = 1;
                }
        }
    // masked counts every near-water pixel, used by the last check.
    int differing = 0, far = 0, masked = 0;
    for (size_t i = 0; i < low.size(); i++)
    {
        masked += nearWater[i];
        if (low[i] == full[i]) continue;
        differing++;
        far += !nearWater[i];
    }
    // More than 5000 changed pixels shows that the water detail setting affects the drawing.
    EXPECT_GT(differing, 5000);
    EXPECT_EQ(far, 0);
    // The check means something only when much of the frame lies farther from water.
    EXPECT_LT(masked, FrameW * FrameH * 3 / 4);
}
} // namespace
