// Text: 10,000 glyphs a frame through C2DFont against the same quads drawn in one batch, timed
// interleaved in the same run; counters ours_ms, ref_ms, ratio = ours / ref.
#include "engine/C_2DFont.h"
#include "bench/bench_common.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace plat;

namespace
{
// 10,000 glyphs in lines of 100 make 100 lines a frame.
constexpr int Width = 640, Height = 480, Glyphs = 10000, LineLength = 100;

// Builds the font once, on the first call, then returns the same static object. It writes a font
// file of 255 glyphs, each with advance 6 and an 8 x 10 coverage cell filled with a repeating byte
// pattern, mounts the scratch folder and loads the file from it.
C2DFont& TestFont()
{
    static C2DFont font;
    static bool made = false;
    if (!made)
    {
        std::string dir = bench::ScratchFolder("vornk-bench-text");
        std::vector<uint16_t> adv(255, 6);
        std::vector<uint8_t> cov((size_t)255 * 8 * 10);
        for (size_t i = 0; i < cov.size(); ++i)
            cov[i] = (uint8_t)((i * 37) & 0xFF);
        WriteFontFile((dir + "bench.fnt").c_str(), 8, 10, adv.data(), cov.data());
        MountDataFile(dir.c_str(), 0);
        font.Load("bench.fnt", 4, 1);
        made = true;
    }
    return font;
}

std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (int l = 0; l < Glyphs / LineLength; ++l)
    {
        std::string s;
        for (int i = 0; i < LineLength; ++i)
            s += (char)(33 + (l * 7 + i) % 200);
        lines.push_back(s);
    }
    return lines;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The reference: the same glyph quads, built once, sent as one triangle list per font page (one
// draw for the usual single page) through the layer. It leaves out what Print does per call:
// reading the text, advancing the pen, scaling to the screen and building the vertices.
void BM_FontPrint(benchmark::State& state)
{
    C2DFont& font = TestFont();
    std::vector<std::string> lines = Lines();
    // There is one vertex list per font page, and at least one even when pageCount is 0.
    std::vector<std::vector<TVertex2D>> pages(static_cast<size_t>(font.pageCount > 0 ? font.pageCount : 1));
    // Coordinates are scaled from a 1024 x 768 layout onto the 640 x 480 screen; both factors are
    // 0.625.
    const float sx = (float)Width / 1024.0f, sy = (float)Height / 768.0f;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        // The same line start Print receives in ours, y = l * 7 % 760.
        int x = 0, y = (int)(l * 7) % 760;
        for (unsigned char c : lines[l])
        {
            const int w = font.cellWidth, h = font.cellHeight;
            // Atlas cells are (w + 2) x (h + 2) texels in a 256-texel texture. With w = 8, glyph
            // column 3 starts at u = 30 / 256. The quad spans the same w + 2 pixels, from x + 1 to
            // x + w + 3.
            float uL = font.glyphColumn[c] * (w + 2) / 256.0f, vT = font.glyphRow[c] * (h + 2) / 256.0f;
            float uR = (font.glyphColumn[c] + 1) * (w + 2) / 256.0f, vB = (font.glyphRow[c] + 1) * (h + 2) / 256.0f;
            float x0 = (x + 1) * sx, y0 = (y + 1) * sy, x1 = (x + w + 3) * sx, y1 = (y + h + 3) * sy;
            const TVertex2D a{x0, y0, 0, 1, 0xFFFFFF, uL, vT}, b{x1, y0, 0, 1, 0xFFFFFF, uR, vT};
            const TVertex2D c2{x1, y1, 0, 1, 0xFFFFFF, uR, vB}, d{x0, y1, 0, 1, 0xFFFFFF, uL, vB};
            std::vector<TVertex2D>& list = pages[static_cast<size_t>(font.glyphPage[c])];
            // Two triangles, a-b-c2 and a-c2-d, make six vertices per glyph.
            list.insert(list.end(), {a, b, c2, a, c2, d});
            // The pen moves by the glyph's advance plus the font spacing, as Print is expected to.
            x += font.advance[c] + font.spacing;
        }
    }
    auto ours = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        for (size_t l = 0; l < lines.size(); ++l)
            font.Print(0, (int)(l * 7) % 760, lines[l].c_str(), 0xFFFFFF, 0);
        bench::FinishGameFrame();
    };
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        D3DDevice->SetVertexShader(FVF_2D);
        for (size_t p = 0; p < pages.size(); ++p)
            if (!pages[p].empty())
            {
                D3DDevice->SetTexture(0, font.pages[p].texture);
                // The primitive count is the vertex count divided by 3, one per triangle.
                D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<int>(pages[p].size() / 3), pages[p].data(),
                                           sizeof(TVertex2D));
            }
        // The filters and alpha states go back to point sampling, blending off and alpha test
        // always, so the next frame of either kind starts from the same state.
        D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        bench::FinishGameFrame();
    };
    ours(); // shaders and uploads outside the timing
    reference();
    double a = 0, b = 0;
    // ours and the reference alternate each iteration, so drift over the run hits both equally.
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        ours();
        a += Seconds(t0);
        t0 = Clock::now();
        reference();
        b += Seconds(t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? a / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? b / n * 1000 : 0;
    // Unlike the summary benchmark, ratio here is ours / ref, so lower is better; it is 0 when the
    // reference measured nothing.
    state.counters["ratio"] = b > 0 ? a / b : 0;
    state.SetItemsProcessed(state.iterations() * Glyphs);
}

BENCHMARK(BM_FontPrint)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps any SDL_VIDEODRIVER already set; otherwise the offscreen driver is
    // used.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The only benchmark here needs the device, so the program exits with 1 without it.
    if (!bench::OpenGameDevice(Width, Height))
    {
        fprintf(stderr, "bench_text: no display device\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
