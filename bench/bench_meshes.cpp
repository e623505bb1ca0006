// Meshes: 500 animated meshes of 500 faces a frame through C3DObject against the same vertices
// drawn straight through the layer without per-object work, frame by frame in turns. Both cover the same screen: the same
// faces at the world scale (CVXBuffer::WorldScale), untextured as the test mesh has no texture.
// The reference leaves out the pose interpolation, the back-face test and the per-object states.
#include "bench/bench_common.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace plat;

namespace
{
// Frames is both the number of stored poses and the modulus that picks a pose for each mesh.
constexpr int Width = 640, Height = 480, Meshes = 500, Faces = 500, Frames = 8;

// A wavy strip of 250 quads (500 faces), facing -z, in Frames poses.
C3DObject& TestMesh()
{
    // Built on the first call only and then shared by both benchmarks and the reference frame.
    static C3DObject mesh;
    static bool made = false;
    if (!made)
    {
        std::string dir = bench::ScratchFolder("vornk-bench-meshes");
        TMeshFile m;
        auto build = [&](int frame) {
            std::vector<float> v;
            for (int q = 0; q < Faces / 2; ++q)
            {
                // q % 25 gives 25 columns of width 2 from x -25 to 23 and q / 25 gives 10 rows of
                // height 3 from y -15 to 12; 25 x 10 = 250 quads.
                float x = (float)(q % 25) * 2.0f - 25.0f, y = (float)(q / 25) * 3.0f - 15.0f;
                // z is one value per quad, a sine whose phase moves with frame; that shift is what
                // differs between poses.
                float z = std::sin((float)(q + frame) * 0.3f) * 2.0f;
                const float c[4][2] = {{x, y}, {x + 2, y}, {x + 2, y + 3}, {x, y + 3}};
                for (auto& p : c)
                    v.insert(v.end(), {p[0], p[1], z, 0, 0, -1});
            }
            return v;
        };
        // The base vertices come from pose 0; quad q owns vertices q * 4 to q * 4 + 3.
        m.vertices = build(0);
        for (int q = 0; q < Faces / 2; ++q)
        {
            int b = q * 4;
            // Two triangles per quad, b, b+3, b+2 and b, b+2, b+1, with u and v given per corner.
            m.faces.push_back(TMeshFace{b, b + 3, b + 2, {0, 0, 1}, {1, 0, 0}, 0});
            m.faces.push_back(TMeshFace{b, b + 2, b + 1, {0, 1, 1}, {1, 0, 1}, 0});
        }
        for (int f = 0; f < Frames; ++f)
            m.frames.push_back(build(f));
        // The file is written into the scratch folder, the folder is mounted, and only then is the
        // mesh loaded by name.
        WriteMeshFile((dir + "strip.qjx").c_str(), m);
        MountDataFile(dir.c_str(), 0);
        mesh.Load("strip.qjx", 1);
        made = true;
    }
    return mesh;
}

const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// For i = 26: x = 1 * 40 - 500 = -460, y = 1 * 30 - 300 = -270, z = 900 + 5 * 10 = 950; 25 columns
// by 20 rows give each of the 500 meshes its own x and y.
void Place(int i, float* x, float* y, float* z)
{
    *x = (float)(i % 25) * 40.0f - 500.0f;
    *y = (float)((i / 25) % 20) * 30.0f - 300.0f;
    *z = 900.0f + (float)(i % 7) * 10.0f;
}

// The reference: every mesh's corners prepared once per frame pose and position; one draw per mesh.
class CReferenceFrame
{
  public:
    CReferenceFrame()
    {
        C3DObject& mesh = TestMesh();
        prepared.resize((size_t)Meshes);
        for (int i = 0; i < Meshes; ++i)
        {
            float x, y, z;
            Place(i, &x, &y, &z);
            // positions holds three floats per vertex for each pose; mesh i takes pose i % Frames.
            const std::vector<float>& p = mesh.positions[(size_t)(i % Frames)];
            for (const TMeshFace& face : mesh.faces)
            {
                const int idx[3] = {face.a, face.b, face.c};
                for (int k = 0; k < 3; ++k)
                {
                    const float* v = &p[(size_t)idx[k] * 3];
                    // The placement is added before scaling, so mesh and placement coordinates
                    // both end up at world scale.
                    const float w = CVXBuffer::WorldScale;
                    prepared[(size_t)i].push_back(
                        TVertex3D{(v[0] + x) * w, (v[1] + y) * w, (v[2] + z) * w, 0xFFFFFF, face.u[k], face.v[k]});
                }
            }
        }
    }
    void Draw()
    {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        D3DDevice->SetTexture(0, nullptr);
        D3DDevice->SetVertexShader(FVF_3D);
        // One DrawPrimitiveUP per mesh: 500 calls of 500 triangles each.
        for (const auto& v : prepared)
            D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (uint32_t)(v.size() / 3), v.data(), sizeof(TVertex3D));
        bench::FinishGameFrame();
    }

  private:
    std::vector<std::vector<TVertex3D>> prepared;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Our frame and the reference frame in turns, each timed alone: counters ours_ms, ref_ms and
// ratio = ours / ref.
template <class Frame> void Interleaved(benchmark::State& state, Frame ourFrame)
{
    CReferenceFrame reference;
    ourFrame(0);
    reference.Draw(); // shaders outside the timing
    double ours = 0, ref = 0;
    int tick = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        ourFrame(tick++);
        ours += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        reference.Draw();
        ref += Seconds(t0);
    }
    // Totals become milliseconds per frame; the guards leave a counter at 0 when no iteration ran
    // or the reference time is zero.
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? ref / n * 1000 : 0;
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
    // Items count meshes drawn, so six iterations give 3,000.
    state.SetItemsProcessed(state.iterations() * Meshes);
}

void BM_MeshSoftware(benchmark::State& state)
{
    C3DObject& mesh = TestMesh();
    // The software path is chosen before the frames; each mesh gets its pose with identity
    // matrices and is then rendered at its place.
    Config.UseHWTnL = 0;
    Interleaved(state, [&](int tick) {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        for (int i = 0; i < Meshes; ++i)
        {
            float x, y, z;
            Place(i, &x, &y, &z);
            mesh.SetTransform((i + tick) % Frames, Identity, Identity);
            mesh.Render(x, y, z);
        }
        bench::FinishGameFrame();
    });
}

void BM_MeshHardware(benchmark::State& state)
{
    C3DObject& mesh = TestMesh();
    // The hardware path takes pose and position in SetHWTNLTransform and draws that pose; the flag
    // is set back to 0 after the run.
    Config.UseHWTnL = 1;
    Interleaved(state, [&](int tick) {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        for (int i = 0; i < Meshes; ++i)
        {
            float x, y, z;
            Place(i, &x, &y, &z);
            const int f = (i + tick) % Frames;
            mesh.SetHWTNLTransform(f, x, y, z, Identity, Identity);
            mesh.RenderVXBuffer(f);
        }
        bench::FinishGameFrame();
    });
    Config.UseHWTnL = 0;
}

// Each benchmark runs exactly six iterations, reported in wall-clock time.
BENCHMARK(BM_MeshSoftware)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_MeshHardware)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps any SDL_VIDEODRIVER already set in the environment; otherwise the
    // offscreen driver is used.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The 640 x 480 device must open before the benchmarks run; failing that the program exits
    // with 1.
    if (!bench::OpenGameDevice(Width, Height))
    {
        fprintf(stderr, "bench_meshes: no display device\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
