/*
 * Shows a background picture and a stretched bar while a long load runs. Begin loads both images
 * and resets the count, and each Step advances the count, redraws only when the bar width changes,
 * and keeps music and window messages going. End frees the images.
 */
#include "engine/C_LoadingScreen.h"

#include "effects/C_Music.h"
#include "engine/C_2DImage.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"

#include <cstdio>

void (*CLoadingScreen::UpdateMusicHook)() = nullptr;
void (*CLoadingScreen::PumpMessagesHook)() = nullptr;

void CLoadingScreen::Begin(int n, int total)
{
    // Ending first means a second Begin without an End still frees the previous images.
    End();
    totalSteps = total;
    currentStep = 0;
    lastBarWidth = -1;
    shown = false;
    char name[48];
    snprintf(name, sizeof name, "Loading\\back-%d.tga", n);
    background = new C2DImage;
    background->Load(name);
    bar = new C2DImage;
    bar->alpha = 64;
    bar->colorKey = NoColorKey;
    bar->Load("Loading\\stripe1.tga");
}

void CLoadingScreen::Step()
{
    if (totalSteps != 0)
    {
        if (currentStep < totalSteps)
            ++currentStep;
        else
        {
            TheLog.Write("#DEBUG: Progressbar overflow");
            currentStep = totalSteps;
        }
    }
    // The bar is 912 pixels wide at the last step; with 4 steps, step 1 gives 912*1/4 = 228. The
    // 64-bit product keeps large counts from overflowing, and a zero total gives -1, meaning no
    // bar.
    const int width = totalSteps != 0 ? (int)(912LL * currentStep / totalSteps) : -1;
    // The frame on screen stays until its content changes: a step that leaves the bar as it was
    // (every step without a bar) presents nothing new.
    if (!shown || width != lastBarWidth)
    {
        TheGame.BeginDraw();
        if (background)
            background->Render(0, 0);
        if (width >= 0 && bar)
            bar->RenderStretch(54, 674, width, 42, true);
        TheCursors.Set(-1);
        TheGame.EndDraw();
        shown = true;
    }
    else
        TheCursors.Set(-1);
    lastBarWidth = width;
    if (UpdateMusicHook)
        UpdateMusicHook();
    else
        TheMusic.UpdateMusic();
    if (PumpMessagesHook)
        PumpMessagesHook();
    else
        TheGame.PumpMessagesWhileLoading();
}

void CLoadingScreen::End()
{
    if (background)
    {
        delete background;
        delete bar;
        background = nullptr;
        bar = nullptr;
    }
}
