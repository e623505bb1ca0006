// The map frame at 1024 x 768 on a 256 x 256 map with relief and water, the camera sweeping:
// the visible-block scan alone, the whole map frame, and as baseline the same triangles drawn
// through the layer in one call with no per-block work.
#include <benchmark/benchmark.h>

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_BenchBaseline.h"
#include "platform/P_Device.h"
#include "platform/P_Window.h"
#include "world/C_MapView.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace plat;

namespace
{
// Services for the view that report player 0 as local, fog level 255 on every block and every
// block explored and visible, so no block is dropped for fog or exploration.
class AllVisible : public CMapViewServices
{
  public:
    int LocalPlayer() override { return 0; }
    int FogLevel(int, int) override { return 255; }
    bool IsExploredAndVisible(int, int) override { return true; }
};

AllVisible Services;
std::unique_ptr<CGameMap> Map;
std::unique_ptr<CMapView> View;
bool DeviceOpen = false;

bool Open()
{
    // Every benchmark calls Open; the window, device, vertex buffer and generated map are made
    // once and shared by all later runs in the process.
    if (DeviceOpen) return true;
    Config.ScreenWidth = 1024;
    Config.ScreenHeight = 768;
    Config.ScreenBpp = 32;
    Config.WaterDetail = 3;
    if (!CreateGameWindow("bench", 1024, 768)) return false;
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!Direct3D) return false;
    PresentParameters = D3DPRESENT_PARAMETERS{};
    PresentParameters.BackBufferWidth = 1024;
    PresentParameters.BackBufferHeight = 768;
    PresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    PresentParameters.BackBufferCount = 1;
    PresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    PresentParameters.EnableAutoDepthStencil = true;
    PresentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    if (Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, GameWindowHandle(), 0, &PresentParameters,
                               &D3DDevice) != D3D_OK)
        return false;
    TheGame.screenWidth = 1024;
    TheGame.screenHeight = 768;
    TheGame.SetupRenderStates();
    TheVXBuffer.Init(65536);

    // The services pointer is set before the view is built, and the view is built on the map it
    // keeps drawing from.
    MapViewServices = &Services;
    Map = std::make_unique<CGameMap>();
    View = std::make_unique<CMapView>(*Map);
    Map->width = Map->height = 256;
    // x and y run to 256 inclusive because 256 blocks per side have 257 corners per side; corners
    // are stored x-major with a stride of MapCornerSize.
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 256; y++)
        {
            const int i = x * MapCornerSize + y;
            // Heights are a product of a sine and a cosine scaled by 30 and shifted down by 8, so
            // they lie between about -38 and 22, and the low parts take water below.
            Map->CornerHeight[i] = static_cast<int>(30 * std::sin(x * 0.15) * std::cos(y * 0.11) - 8);
            const uint32_t g = static_cast<uint32_t>(150 + (x * 7 + y * 13) % 90);
            // Red is g, green three quarters of g and blue half of g; for x = 1, y = 1, (7 + 13) %
            // 90 = 20 gives g = 170, so red 170, green 127, blue 85.
            Map->cornerColour[i] = g << 16 | (g * 3 / 4) << 8 | g / 2;
        }
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
        {
            TMapBlock& b = Map->Block(x, y);
            b.groundMix[0] = TGroundMixPass{0, 255};
            b.groundMix[1].texture = 255;
            int lowest = 0;
            // lowest starts at 0, so a block whose corners are all above zero gets no water; for c
            // = 0..3, c & 1 and c >> 1 pick the corners (x, y), (x + 1, y), (x, y + 1), (x + 1, y
            // + 1).
            for (int c = 0; c < 4; c++)
                lowest = std::min(lowest, Map->CornerHeight[(x + (c & 1)) * MapCornerSize + y + (c >> 1)]);
            // Water level is a third of how far the lowest corner sits below zero: a lowest corner
            // of -38 gives 12, one of -10 gives 3.
            b.waterLevel = static_cast<int16_t>(-lowest / 3);
            // Blocks with water level 6, 7 or 8, that is a lowest corner from -18 down to -26, get
            // shore direction 90; every other block gets -1.
            b.shoreDirection = (b.waterLevel >= 6 && b.waterLevel < 9) ? 90 : -1;
        }
    // Set only after every step succeeded, so a failed attempt is tried again by the next
    // benchmark.
    DeviceOpen = true;
    return true;
}

// The sweep: centre moving across the map, turning slowly.
void SetPose(int frame)
{
    // t steps through 600 frames from 0 to 599/600 and then starts over.
    const float t = static_cast<float>(frame % 600) / 600.0f;
    // The centre crosses from x 40 to about 216 while y swings 60 blocks either side of 128, one
    // sine period per sweep.
    Map->centreX = 40 + 176 * t;
    Map->centreY = 128 + 60 * std::sin(t * 6.283f);
    // Yaw cycles 315, 45, 135, 225 from frame to frame, and the target yaw is set to the same
    // value.
    Map->yaw = Map->targetYaw = std::fmod(315.0f + static_cast<float>(frame % 4) * 90.0f, 360.0f);
    Map->distance = 800;
    // The camera height is 800 above the surface under the centre, the same as the distance.
    Map->viewOffset[2] = Map->GetSurfaceHeight(Map->centreX, Map->centreY) + 800;
}

void BM_VisibleBlocks(benchmark::State& state)
{
    // Without a window or device the benchmark is reported as skipped instead of running.
    if (!Open()) return state.SkipWithError("no display");
    int frame = 0;
    for (auto _ : state)
    {
        SetPose(frame++);
        // Only the visible-block scan is timed here; nothing is drawn.
        View->ComputeVisibleBlocks();
        benchmark::DoNotOptimize(View->visibleCount);
    }
}
BENCHMARK(BM_VisibleBlocks);

// One whole frame of the map view in the given pose.
void MapFrame(int frame)
{
    SetPose(frame);
    // Colour and depth are cleared every frame, so each frame starts from the same state.
    D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    D3DDevice->BeginScene();
    View->Render();
    D3DDevice->EndScene();
    D3DDevice->Present();
    BenchFinish();
}

void BM_MapFrame(benchmark::State& state)
{
    if (!Open()) return state.SkipWithError("no display");
    int frame = 0;
    for (auto _ : state)
    {
        MapFrame(frame++);
    }
    // The count comes from the pose of the last frame only.
    state.counters["blocks"] = View->visibleCount;
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);

// The same frames with the water taken away: terrain and the rest, so water = frame - this.
void BM_MapFrameNoWater(benchmark::State& state)
{
    if (!Open()) return state.SkipWithError("no display");
    // Every block's water level is saved and zeroed, then restored after the loop so later
    // benchmarks sharing Map see the water again.
    std::vector<int16_t> levels(MapBlockCount);
    for (int i = 0; i < MapBlockCount; i++)
    {
        levels[i] = Map->Blocks[i].waterLevel;
        Map->Blocks[i].waterLevel = 0;
    }
    int frame = 0;
    for (auto _ : state)
    {
        MapFrame(frame++);
    }
    for (int i = 0; i < MapBlockCount; i++)
        Map->Blocks[i].waterLevel = levels[i];
}
BENCHMARK(BM_MapFrameNoWater)->Unit(benchmark::kMillisecond);

// The same terrain and water triangles, in one call a frame.
void BM_SameTrianglesOneCall(benchmark::State& state)
{
    if (!Open()) return state.SkipWithError("no display");
    std::vector<TVertex3D> vertices;
    int frame = 0;
    for (auto _ : state)
    {
        // Pausing leaves the scan and the vertex gathering out of the timing; only clear, the
        // single draw, present and BenchFinish are timed.
        state.PauseTiming();
        SetPose(frame++);
        View->ComputeVisibleBlocks();
        vertices.clear();
        // dx and dy walk a block's corners (0,0), (1,0), (1,1), (0,1); tri splits that quad into
        // triangles 0-1-2 and 0-2-3, six vertices per layer.
        static const int dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1}, tri[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t n = 0; n < View->visibleCount; n++)
        {
            const int x = View->VisibleBlocks[n].x, y = View->VisibleBlocks[n].y;
            // A block with water is sent as three layers over the same corners and a dry block as
            // one: 1,000 visible blocks with 200 of them wet give 1,400 quads, 2,800 triangles.
            const int layers = Map->Block(x, y).waterLevel ? 3 : 1;
            for (int layer = 0; layer < layers; layer++)
                for (int k : tri)
                {
                    const int i = (x + dx[k]) * MapCornerSize + y + dy[k];
                    // projectedCorners holds three floats per corner, so corner i starts at i * 3.
                    const float* v = &View->projectedCorners[i * 3];
                    // Positions are scaled by 0.02, the colour is made opaque by setting its top
                    // byte, and texture coordinates are zero.
                    vertices.push_back(TVertex3D{v[0] * 0.02f, v[1] * 0.02f, v[2] * 0.02f,
                                                 Map->cornerColour[i] | 0xFF000000u, 0, 0});
                }
        }
        state.ResumeTiming();
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        // With no texture bound the draw shows only the vertex colours.
        D3DDevice->SetTexture(0, nullptr);
        D3DDevice->SetVertexShader(FVF_3D);
        // One triangle for every three gathered vertices.
        D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<uint32_t>(vertices.size() / 3), vertices.data(),
                                   sizeof(TVertex3D));
        D3DDevice->EndScene();
        D3DDevice->Present();
        BenchFinish();
    }
}
BENCHMARK(BM_SameTrianglesOneCall)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
