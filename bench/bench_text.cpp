// Text: 10,000 glyphs a frame through C2DFont against the same quads sent straight to the layer.
#include "engine/C_2DFont.h"
#include "bench/bench_common.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace plat;

namespace
{
constexpr int Width = 640, Height = 480, Glyphs = 10000, LineLength = 100;

C2DFont& TestFont()
{
    static C2DFont font;
    static bool made = false;
    if (!made)
    {
        std::string dir = (std::filesystem::temp_directory_path() / "vornk-bench-text").string() + "/";
        std::filesystem::create_directories(dir);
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

void BM_FontPrint(benchmark::State& state)
{
    C2DFont& font = TestFont();
    std::vector<std::string> lines = Lines();
    auto frame = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        for (size_t l = 0; l < lines.size(); ++l)
            font.Print(0, (int)(l * 7) % 760, lines[l].c_str(), 0xFFFFFF, 0);
        bench::FinishGameFrame();
    };
    frame(); // shaders and uploads outside the timing
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * Glyphs);
}

// The same quads, built once, each drawn with one fan straight through the layer.
void BM_LayerQuads(benchmark::State& state)
{
    C2DFont& font = TestFont();
    std::vector<std::string> lines = Lines();
    struct Quad
    {
        int page;
        TVertex2D v[4];
    };
    std::vector<Quad> quads;
    const float sx = (float)Width / 1024.0f, sy = (float)Height / 768.0f;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        int x = 0, y = (int)(l * 7) % 760;
        for (unsigned char c : lines[l])
        {
            const int w = font.cellWidth, h = font.cellHeight;
            float uL = font.glyphColumn[c] * (w + 2) / 256.0f, vT = font.glyphRow[c] * (h + 2) / 256.0f;
            float uR = (font.glyphColumn[c] + 1) * (w + 2) / 256.0f, vB = (font.glyphRow[c] + 1) * (h + 2) / 256.0f;
            float x0 = (x + 1) * sx, y0 = (y + 1) * sy, x1 = (x + w + 3) * sx, y1 = (y + h + 3) * sy;
            quads.push_back(Quad{font.glyphPage[c],
                                 {{x0, y0, 0, 1, 0xFFFFFF, uL, vT},
                                  {x1, y0, 0, 1, 0xFFFFFF, uR, vT},
                                  {x1, y1, 0, 1, 0xFFFFFF, uR, vB},
                                  {x0, y1, 0, 1, 0xFFFFFF, uL, vB}}});
            x += font.advance[c] + font.spacing;
        }
    }
    auto frame = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        D3DDevice->SetVertexShader(FVF_2D);
        int bound = -1;
        for (const Quad& q : quads)
        {
            if (q.page != bound)
            {
                bound = q.page;
                D3DDevice->SetTexture(0, font.pages[bound].texture);
            }
            D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.v, sizeof(TVertex2D));
        }
        D3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        D3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        D3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        D3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        bench::FinishGameFrame();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * Glyphs);
}

BENCHMARK(BM_LayerQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontPrint)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
