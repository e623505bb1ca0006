// The options form drawn per frame through the form (controls, frames, states) against its
// pictures and texts drawn straight: the panel, each label, caption, box and slider thumb at the
// same places. Timed interleaved in the same run on the built kit; counters ours_ms, ref_ms,
// ratio = ref / ours (goal >= 0.7).
#include "bench/bench_common.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "platform/P_System.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_InterfaceTextures.h"
#include "ui/F_GameOptions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace plat;

namespace
{
// Draws the form's background and each visible control's picture or text directly at the control's
// absolute place; the control's type, found by dynamic_cast, picks what is drawn, and controls of
// other types draw nothing.
void DrawStraight(GUIInterface& form)
{
    if (form.background)
        form.background->Render(form.x, form.y);
    for (int i = 0; i < form.count; ++i)
    {
        CGUIControl* c = form.controls[i];
        if (!c->visible)
            continue;
        const int x = c->GetAbsX(), y = c->GetAbsY();
        if (auto* label = dynamic_cast<CGUILabel*>(c))
            GameFonts[label->font].PrintShadow(x, y, label->text, 0xFF000000u | label->colour, label->alignment);
        else if (auto* button = dynamic_cast<CGUIButton*>(c))
            GameFonts[3].PrintShadow(x + c->w / 2, y, button->caption, 0xFFFFFF00u, 2);
        else if (auto* box = dynamic_cast<CGUICheckBox*>(c))
        {
            // Image 113 is used when checked and 112 when not, shifted down by a sixth of the
            // height, and the caption starts one height to the right: h 24 puts the image at y + 4
            // and the text at x + 24.
            Images2D[box->checked ? 113 : 112].Render(x, y + c->h / 6);
            GameFonts[0].PrintShadow(x + c->h, y, box->caption, 0xFFFFFF00u, 0);
        }
        else if (dynamic_cast<CGUISlider*>(c))
            Images2D[114].Render(x + c->w / 2, y);
    }
}

void BM_OptionsForm(benchmark::State& state)
{
    const std::string kit = (std::filesystem::path(ProgramDirectory()) / ".." / "app" / "vornk.med").string();
    if (!std::filesystem::exists(kit))
        return state.SkipWithError("the kit is not built");
    MountDataFile(kit.c_str(), 1);
    // Images2D is allocated before LoadInterfaceTextures, then freed and reset to null when the
    // run ends.
    Images2D = new C2DImage[InterfaceImageCount];
    LoadInterfaceTextures();
    GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    GameFonts[3].Load("Fonts\\hint1.fnt", 4, 2);
    CCtrlBase ctrl;
    // FormOwner is set to the controller before the form is pushed.
    FormOwner = &ctrl;
    ctrl.PushForm(&GameOptionsForm);
    auto ours = [&]() {
        // Both frames start with the same clear and BeginScene, so the only difference between
        // them is how the form is drawn.
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        ctrl.UpdateForms();
        bench::FinishGameFrame();
    };
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        DrawStraight(GameOptionsForm);
        bench::FinishGameFrame();
    };
    bench::TimeFramePair(state, ours, reference);
    ctrl.DestroyAllForms();
    delete[] Images2D;
    Images2D = nullptr;
}
} // namespace

BENCHMARK(BM_OptionsForm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // With overwrite 0, an SDL_VIDEODRIVER already set is kept; otherwise the offscreen driver
    // lets the benchmark run without a screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The device is opened before benchmark::Initialize, and a failure exits with status 1.
    if (!bench::OpenGameDevice(1024, 768))
    {
        fprintf(stderr, "bench_forms: no display device\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
