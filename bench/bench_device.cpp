// The display device against bare SDL + GL in the same run: an empty frame, and 100,000 textured
// triangles a frame. The triangle reference keeps the vertices in a vertex buffer object drawn by a
// small shader; it leaves out what the layer does per call: re-sending the vertices of each
// DrawPrimitiveUP and the render-state and texture-stage translation. Both draw into the window
// (the layer's own frame buffer and gamma pass are not used with an identity ramp at window size).
// The two run frame by frame in turns, each in its own window and context.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/P_BenchBaseline.h"
#include "platform/P_Device.h"
#include "platform/P_Window.h"

using namespace plat;

namespace
{
constexpr int W = 1024, H = 768, Triangles = 100000;

struct V3
{
    float x, y, z;
    uint32_t c;
    float u, v;
};

// Small triangles spread over the screen at view depths 2..6.
const std::vector<V3>& TriangleData()
{
    static std::vector<V3> v;
    if (!v.empty())
        return v;
    v.reserve(Triangles * 3);
    uint32_t seed = 12345;
    auto rnd = [&]() {
        seed = seed * 214013 + 2531011;
        return (float)((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < Triangles; ++i)
    {
        float z = 2.0f + 4.0f * rnd();
        float x = (rnd() * 2 - 1) * z / 1.4f, y = (rnd() * 2 - 1) * z / 1.6f, s = 0.01f * z;
        uint32_t c = 0xFF000000u | (seed & 0xFFFFFF);
        v.push_back({x, y, z, c, 0, 0});
        v.push_back({x + s, y, z, c, 1, 0});
        v.push_back({x, y - s, z, c, 0, 1});
    }
    return v;
}

struct Layer
{
    Direct3D8* d3d = nullptr;
    Device* dev = nullptr;
    Texture* tex = nullptr;
    bool Open()
    {
        if (!CreateGameWindow("bench", W, H))
            return false;
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p;
        memset(&p, 0, sizeof p);
        p.BackBufferWidth = W;
        p.BackBufferHeight = H;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.EnableAutoDepthStencil = true;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, GameWindowHandle(), 0, &p, &dev) != D3D_OK)
            return false;
        dev->CreateTexture(64, 64, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &tex);
        D3DLOCKED_RECT r;
        tex->LockRect(0, &r);
        uint16_t* t = (uint16_t*)r.pBits;
        for (int i = 0; i < 64 * 64; ++i)
            t[i] = ((i ^ (i >> 6)) & 8) ? 0xFFFF : 0xF888;
        tex->UnlockRect(0);
        D3DMATRIX proj{};
        proj.m[0][0] = 1.4f;
        proj.m[1][1] = 1.6f;
        proj.m[2][2] = 1;
        proj.m[2][3] = 1;
        proj.m[3][2] = -1;
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        return true;
    }
    void Close()
    {
        if (tex)
            tex->Release();
        if (dev)
            dev->Release();
        if (d3d)
            d3d->Release();
        DestroyGameWindow();
    }
};
} // namespace

namespace
{
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The layer's frame and the bare GL frame in turns, each in its own window and context and timed
// alone (the switch between the contexts is not timed). Counters: ours_ms, ref_ms, ratio = ours / ref
// (above 1: the layer is slower).
template <class LayerFrame, class BareFrame>
void Interleaved(benchmark::State& state, LayerFrame layerFrame, BareFrame bareFrame)
{
    Layer l;
    if (!l.Open())
    {
        state.SkipWithError("no device");
        return;
    }
    BaselineUse();
    const bool bare = BaselineOpen(W, H);
    BaselineDone();
    if (!bare)
    {
        l.Close();
        state.SkipWithError("no GL");
        return;
    }
    double ours = 0, ref = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        layerFrame(l);
        BenchFinish();
        ours += Seconds(t0);
        BaselineUse();
        t0 = std::chrono::steady_clock::now();
        bareFrame();
        BenchFinish();
        ref += Seconds(t0);
        BaselineDone();
    }
    BaselineUse();
    BaselineClose();
    BaselineDone();
    l.Close();
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? ref / n * 1000 : 0;
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
}
} // namespace

static void BM_EmptyFrame(benchmark::State& state)
{
    Interleaved(
        state,
        [](Layer& l) {
            l.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            l.dev->BeginScene();
            l.dev->EndScene();
            l.dev->Present();
        },
        [] { BaselineEmptyFrame(); });
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Triangles(benchmark::State& state)
{
    const auto& v = TriangleData();
    Interleaved(
        state,
        [&](Layer& l) {
            l.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            l.dev->BeginScene();
            l.dev->SetTexture(0, l.tex);
            l.dev->SetVertexShader(FVF_3D);
            // At most 16,384 triangles a call, as the game draws them.
            for (int first = 0; first < Triangles; first += 16384)
            {
                int n = Triangles - first < 16384 ? Triangles - first : 16384;
                l.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (uint32_t)n, &v[(size_t)first * 3], sizeof(V3));
            }
            l.dev->EndScene();
            l.dev->Present();
        },
        [&] { BaselineTriangleFrame(v.data(), Triangles); });
    state.SetItemsProcessed(state.iterations() * Triangles);
}
BENCHMARK(BM_Triangles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

BENCHMARK_MAIN();
