// Particles: a full pool of 65,536 live smoke sprites updated and drawn each frame, against the same
// sprites drawn straight through the layer without per-particle work; and the update alone against
// a plain loop over the same records.
#include "bench/bench_common.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace plat;

namespace
{
// Device size, and the map's side in blocks.
constexpr int Width = 640, Height = 480, MapSide = 64;
// Set by main before Register; without a device the drawing benches are not registered and no
// textures are loaded.
bool HaveDevice = false;

// The pool's records as they stood after the first fill.
std::vector<TParticle> Snapshot;

// A 64 x 64 flat map in full view and sight, and a full pool of slow smoke that never ends; every
// benchmark starts from the same records (the update grows and lifts the puffs).
void FillPool()
{
    // Only the first call builds the map and the pool. Later calls copy Snapshot back over the
    // records, because Update grows and lifts the puffs, and every benchmark must start from the
    // same state.
    static bool made = false;
    if (made)
    {
        std::memcpy(Particles.records, Snapshot.data(), sizeof(TParticle) * Snapshot.size());
        return;
    }
    made = true;
    TheMap.width = TheMap.height = MapSide;
    TheMap.centreX = TheMap.centreY = MapSide / 2.0f;
    TheMap.distance = 500;
    std::memset(TheMap.CornerHeight, 0, sizeof(TheMap.CornerHeight));
    // Rotation of 45 degrees about the x axis: rows {1,0,0}, {0,c,-s}, {0,s,c} with c = s =
    // 0.7071.
    const float rotation[9] = {1, 0, 0, 0, 0.7071f, -0.7071f, 0, 0.7071f, 0.7071f};
    std::memcpy(TheMap.viewRotation, rotation, sizeof(rotation));
    TheMap.viewOffset[0] = 0;
    TheMap.viewOffset[1] = 0;
    TheMap.viewOffset[2] = 1600;
    TheMap.frameCounter = 1;
    // Each block is stamped with frameCounter 1, so all count as in view; each is also emptied of
    // units, buildings and water.
    for (int x = 0; x < MapSide; x++)
        for (int y = 0; y < MapSide; y++)
        {
            TMapBlock& b = TheMap.Block(x, y);
            b.viewStamp = 1;
            b.unit = nullptr;
            b.building = nullptr;
            b.waterLevel = 0;
        }
    Config.FogOfWar = 0;
    LocalPlayerIndex = 0;
    Players[0].Init(0, 0, PLAYER_LOCAL, nullptr);
    // Every byte 255 marks the whole map explored for the local player.
    std::memset(Players[0].explored, 255, sizeof(Players[0].explored));
    // A fixed seed gives the same puff positions on every run.
    SeedRandom(1);
    Particles.InitPool(ParticleCapacity);
    if (HaveDevice) Particles.LoadResources();
    while (Particles.activeCount < Particles.capacity)
    {
        // Positions fall on a 0.01 grid across the map; if RandomInt(6400) returns 1234, x is
        // 12.34.
        const float x = static_cast<float>(RandomInt(MapSide * 100)) * 0.01f;
        const float z = static_cast<float>(RandomInt(MapSide * 100)) * 0.01f;
        const int index = Particles.AddSmoke(0, x, 20, z, 4, 0);
        Particles[index].frame = 3; // rate 0: the puff stays
    }
    Snapshot.assign(Particles.records, Particles.records + Particles.capacity);
}

// The plain reference: the same records' arithmetic in a flat loop.
struct TPlain
{
    float x, y, z, rotation, spin, size, frame, rate;
};

void BM_UpdatePlain(benchmark::State& state)
{
    FillPool();
    // The active particles are copied in activeList order into one contiguous array, so the plain
    // loop touches only the fields it needs.
    std::vector<TPlain> plain(static_cast<size_t>(Particles.capacity));
    for (int n = 0; n < Particles.activeCount; n++)
    {
        const TParticle& p = Particles[static_cast<int>(Particles.activeList[n])];
        plain[static_cast<size_t>(n)] = TPlain{p.x, p.y, p.z, p.rotation, p.spin, p.size, p.frame, p.rate};
    }
    for (auto _ : state)
    {
        for (TPlain& p : plain)
        {
            // With the pool's frame 3 and rate 0, frame stays 3, rotation gains spin * 5 / 3, and
            // y rises 1 / 17 (about 0.059) per step.
            p.frame += p.rate * 0.05f;
            p.rotation += p.spin * 5.0f / p.frame;
            p.size += 0.15f;
            p.y += 1.0f / (20.0f - p.frame);
        }
        // Keeps the compiler from dropping the loop whose results are never read.
        benchmark::DoNotOptimize(plain.data());
    }
}

void BM_UpdatePool(benchmark::State& state)
{
    FillPool();
    for (auto _ : state) Particles.Update(1);
}

// The reference frame: every sprite's corners prepared once; one draw per sprite, no states.
void BM_DrawLayerOnly(benchmark::State& state)
{
    FillPool();
    std::vector<TVertex3D> prepared;
    // Six vertices per sprite: two triangles.
    prepared.reserve(static_cast<size_t>(Particles.activeCount) * 6);
    for (int n = 0; n < Particles.activeCount; n++)
    {
        const TParticle& p = Particles[static_cast<int>(Particles.activeList[n])];
        float view[3];
        TheMap.MapToScreenAtHeight(p.x, p.z, p.y, view);
        // Corners at (±s, ±s) lie s * √2 = size from the centre; a size of 4 gives s ≈ 2.83 before
        // WorldScale.
        const float s = p.size * 0.7071f * CVXBuffer::WorldScale; // the sprite's square, corners at size
        const float cx = view[0] * CVXBuffer::WorldScale, cy = view[1] * CVXBuffer::WorldScale,
                    cz = view[2] * CVXBuffer::WorldScale;
        const TVertex3D q[4] = {{cx - s, cy - s, cz, 0x704D1A, 0, 0}, {cx + s, cy - s, cz, 0x704D1A, 1, 0},
                                {cx + s, cy + s, cz, 0x704D1A, 1, 1}, {cx - s, cy + s, cz, 0x704D1A, 0, 1}};
        // Triangles 0-1-2 and 0-2-3 cover the quad.
        for (int k : {0, 1, 2, 0, 2, 3}) prepared.push_back(q[k]);
    }
    auto frame = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        // Without loaded textures the draw runs untextured.
        D3DDevice->SetTexture(0, Particles.smokeTextures ? Particles.smokeTextures[3].texture : nullptr);
        D3DDevice->SetVertexShader(FVF_3D);
        // The sprites' own states: blended, no depth writes.
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        D3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        for (size_t i = 0; i < prepared.size(); i += 6)
            D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, &prepared[i], sizeof(TVertex3D));
        // The default blend and depth-write states are restored after the sprites.
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        D3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        bench::FinishGameFrame();
    };
    // One untimed frame before the loop.
    frame();
    for (auto _ : state) frame();
}

void BM_UpdateAndDraw(benchmark::State& state)
{
    FillPool();
    auto frame = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        Particles.Update(1);
        Particles.Render();
        bench::FinishGameFrame();
    };
    frame();
    for (auto _ : state) frame();
}

// Registration happens at run time because HaveDevice is known only after main opens the device;
// the reference and measured pairs come in order, twice over.
void Register()
{
    // Interleaved: reference, then the pool, twice over.
    for (int round = 0; round < 2; round++)
    {
        benchmark::RegisterBenchmark("BM_UpdatePlain", BM_UpdatePlain)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_UpdatePool", BM_UpdatePool)->Unit(benchmark::kMillisecond);
        if (HaveDevice)
        {
            benchmark::RegisterBenchmark("BM_DrawLayerOnly", BM_DrawLayerOnly)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_UpdateAndDraw", BM_UpdateAndDraw)->Unit(benchmark::kMillisecond);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HaveDevice = bench::OpenGameDevice(Width, Height);
    if (!HaveDevice) fprintf(stderr, "bench_particles: no display device; update only\n");
    Register();
    benchmark::Initialize(&argc, argv);
    // The reporter keeps seconds per benchmark name. Each ratio is reference / measured and is
    // printed only when both are above zero: 2 ms plain against 4 ms pool prints 0.50.
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* reference, const char* measured) {
        const double r = reporter.seconds[reference], m = reporter.seconds[measured];
        if (r > 0 && m > 0) std::printf("%s / %s = %.2f\n", reference, measured, r / m);
    };
    ratio("BM_UpdatePlain", "BM_UpdatePool");
    if (HaveDevice) ratio("BM_DrawLayerOnly", "BM_UpdateAndDraw");
    benchmark::Shutdown();
    // The pool is shut down only after the library has finished with all benchmarks.
    Particles.Shutdown();
    return 0;
}
