// Buildings: 1,024 per player for 8 players (8,192 on a 128 x 128 map, all in view), each frame
// updated (animation, fire points) and drawn with its shadow, against the same meshes and shadows
// drawn at the same places with no per-building work. The two frames alternate in one loop, each
// timed on its own; the counters give both times and the ratio reference / ours (goal: at least 0.5).
#include "bench/bench_common.h"
#include "buildings/C_BuildingRender.h"
#include "buildings/C_Decoration.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace plat;

namespace
{
constexpr int Width = 1024, Height = 768, MapSide = 128, Players = 8, PerPlayer = 1024;
constexpr int Model = 337; // the lever's slot: an animated 1 x 1 decoration

std::vector<std::unique_ptr<CBuilding>> Buildings;

// A small animated building mesh: a hut whose flag post leans over four frames.
void WriteTestMesh(const std::string& path)
{
    TMeshFile m;
    auto build = [](int frame) {
        std::vector<float> v;
        auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
            const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                   {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
            for (auto& p : c)
                v.insert(v.end(), {p[0], p[1], p[2], 0, 1, 0});
        };
        box(4, 0, -28, 28, 20, -4);
        const float lean = (float)frame * 2.0f;
        box(14 + lean, 20, -18, 18 + lean, 40, -14);
        return v;
    };
    m.vertices = build(0);
    for (int b = 0; b < 2; ++b)
    {
        const int o = b * 8;
        const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        for (auto& q : quads)
        {
            m.faces.push_back(TMeshFace{o + q[0], o + q[1], o + q[2], {0, 1, 1}, {0, 0, 1}, 0});
            m.faces.push_back(TMeshFace{o + q[0], o + q[2], o + q[3], {0, 1, 0}, {0, 1, 1}, 0});
        }
    }
    for (int f = 0; f < 4; ++f)
        m.frames.push_back(build(f));
    WriteMeshFile(path.c_str(), m);
}

bool Open()
{
    if (!bench::OpenGameDevice(Width, Height)) return false;
    TheGame.screenWidth = Width;
    TheGame.screenHeight = Height;
    const std::string dir = bench::ScratchFolder("vornk-bench-buildings");
    std::filesystem::create_directories(dir + "Objects/Bench");
    WriteTestMesh(dir + "Objects/Bench/hut.qjx");
    MountDataFile(dir.c_str(), 0);
    Objects3D = new C3DObject[ModelSlotCount];
    LoadBuildingShadows(1, 1, Model, "Bench\\hut.qjx", nullptr, -1, NoColorKey, true);

    // A flat map seen from straight above, every block in view.
    TheMap.width = TheMap.height = MapSide;
    TheMap.theme = 0;
    TheMap.centreX = TheMap.centreY = MapSide / 2.0f;
    for (float& r : TheMap.viewRotation)
        r = 0;
    TheMap.viewRotation[0] = 1;  // map x across
    TheMap.viewRotation[5] = -1; // height toward the eye
    TheMap.viewRotation[7] = 1;  // map y down the screen
    TheMap.viewOffset[0] = TheMap.viewOffset[1] = 0;
    TheMap.viewOffset[2] = 3000;
    for (int& c : TheMap.CornerHeight)
        c = 0;
    for (int p = 0; p < Players; ++p)
        for (int i = 0; i < PerPlayer; ++i)
        {
            const int n = p * PerPlayer + i, x = (n % (MapSide / 2)) * 2 + (n / (MapSide / 2)) % 2,
                      y = n / (MapSide / 2);
            CBuilding* b = CreateDecoration(71, false);
            auto* d = static_cast<CDecoration*>(b);
            d->animSpeed = 0.25f;
            d->stopFlag = 1; // keeps turning
            b->x = x;
            b->y = y;
            b->owner = -1;
            TheMap.Block(x, y).building = b;
            Buildings.emplace_back(b);
        }
    Config.UseHWTnL = 1;
    Config.BuildingShadow = 2;
    return true;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BeginFrame()
{
    D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x304020, 1.0f, 0);
    D3DDevice->BeginScene();
}

// The game's work: the world update step, then each building drawn with its shadow.
void BuildingFrame()
{
    BeginFrame();
    for (auto& b : Buildings)
    {
        b->Animate(7);
        b->UpdateFirePoints();
    }
    for (auto& b : Buildings)
    {
        const bool shadow = Config.BuildingShadow == 2 && MapViewServices->GetShadowKind(b.get()) == 2;
        MapViewServices->RenderBuilding(b.get(), 1.0f, shadow);
    }
    MapViewServices->RenderBuildingShadows();
    bench::FinishGameFrame();
}

// The reference: the same meshes at the same places and the same shadow cells, all worked out once.
// A frame places and draws each mesh, then draws every shadow cell in one draw between one set of
// shadow states. Left out: the update step, the view services' calls, each building's choice of
// model, frame, light and colours, and laying its shadow cells each frame.
std::vector<std::array<float, 3>> Places;
std::vector<TVertex3D> ShadowCells;
CTexture* ShadowTexture = nullptr;
void ReferenceFrame(int tick)
{
    if (Places.empty())
        for (auto& b : Buildings)
        {
            std::array<float, 3> p;
            TheMap.MapToScreen((float)b->x, (float)b->y, 0.0f, p.data());
            Places.push_back(p);
        }
    BeginFrame();
    C3DObject& mesh = Objects3D[Model];
    for (size_t i = 0; i < Places.size(); ++i)
    {
        const int frame = (int)((i + (size_t)tick) % 4);
        mesh.SetHWTNLSimpleTransform(frame, Places[i][0], Places[i][1], Places[i][2], TheMap.viewRotation);
        mesh.RenderVXBuffer(frame);
    }
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    D3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    ShadowTexture->SetAsCurrent(0);
    D3DDevice->SetVertexShader(FVF_3D);
    D3DDevice->SetStreamSource(0, nullptr, sizeof(TVertex3D));
    D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (uint32_t)(ShadowCells.size() / 3), ShadowCells.data(),
                               sizeof(TVertex3D));
    D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    D3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    bench::FinishGameFrame();
}

// The shadow cells the buildings lay, taken once for the reference.
bool TakeShadowCells()
{
    for (auto& b : Buildings)
        b->RenderShadow();
    const std::vector<TShadowBatch>& batches = PendingShadowBatches();
    if (batches.size() != 1) return false;
    ShadowTexture = batches[0].texture;
    ShadowCells = batches[0].vertices;
    BeginFrame();
    RenderBuildingShadows();
    bench::FinishGameFrame();
    return !ShadowCells.empty();
}

void BM_BuildingsAgainstMeshes(benchmark::State& state)
{
    if (!TakeShadowCells())
    {
        state.SkipWithError("no shadow cells");
        return;
    }
    BuildingFrame(); // shaders and first uploads outside the timing
    ReferenceFrame(0);
    double ours = 0, reference = 0;
    int tick = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        BuildingFrame();
        ours += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        ReferenceFrame(++tick);
        reference += Seconds(t0);
    }
    const double n = (double)state.iterations();
    state.counters["ours_ms"] = ours / n * 1000.0;
    state.counters["reference_ms"] = reference / n * 1000.0;
    state.counters["ratio"] = ours > 0 ? reference / ours : 0;
}
BENCHMARK(BM_BuildingsAgainstMeshes)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!Open())
    {
        fprintf(stderr, "bench_buildings: no display device\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Buildings.clear();
    delete[] Objects3D;
    Objects3D = nullptr;
    return 0;
}
