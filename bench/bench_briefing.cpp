// One briefing frame on the sample kit with twelve flags (the kit campaign's three and nine more
// rows), against the same scene's triangles drawn in one call from one vertex list with one texture
// (it leaves out the lightmap pass, the per-material states, the flags and the form), timed
// interleaved in the same run; counters ours_ms, ref_ms, ratio = ref / ours (goal >= 0.4).
#include "bench/bench_common.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "platform/P_System.h"
#include "world/C_PlayerProfiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace plat;

namespace
{
void BM_BriefingFrame(benchmark::State& state)
{
    ThePlayerProfiles.Clear();
    ThePlayerProfiles.AddProfile("Bench");
    ThePlayerProfiles.current = 0;
    ThePlayerProfiles.SetCurrentCampaignId(1);
    CtrlBriefing.Init();
    CCampaign* campaign = CtrlBriefing.CurrentCampaign();
    if (!campaign)
    {
        state.SkipWithError("the kit campaign is missing");
        return;
    }
    for (int i = 0; i < 9; ++i)
    {
        CCampaignScenario row;
        row.id = 10 + i;
        row.flagX = 60 + (i % 3) * 150;
        row.flagY = 60 + (i / 3) * 150;
        campaign->scenarios.Add(row);
    }
    CtrlBriefing.BuildFlagList(campaign);
    CtrlBriefing.selectedFlag = 0;
    MousePosition = {1023, 767};
    const CBriefingMesh& mesh = CtrlBriefing.meshes[0];
    CTexture* texture = mesh.materialTextures.empty() ? nullptr : mesh.materialTextures[0];
    auto ours = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        CtrlBriefing.Run1Frame();
        bench::FinishGameFrame();
    };
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        D3DMATRIX view{}, projection{};
        BriefingView::Matrices(view.m, projection.m);
        D3DDevice->SetTransform(D3DTS_VIEW, &view);
        D3DDevice->SetTransform(D3DTS_PROJECTION, &projection);
        D3DDevice->SetTexture(0, texture ? texture->texture : nullptr);
        D3DDevice->SetVertexShader(FVF_3D);
        D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<uint32_t>(mesh.textureVertices.size() / 3),
                                   mesh.textureVertices.data(), sizeof(TVertex3D));
        bench::FinishGameFrame();
    };
    bench::TimeFramePair(state, ours, reference);
    state.counters["flags"] = static_cast<double>(CtrlBriefing.flags.Count());
    CtrlBriefing.Shutdown();
}

BENCHMARK(BM_BriefingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenKitScreen("bench_briefing", "Frontend/Briefing/Scene/mesh.qjx"))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
