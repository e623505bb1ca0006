/*
 * Shows progress while a random map is generated. Run1Frame calls GenerateRandomGame with this
 * object as the progress reporter, and the generator calls UpdateProgress to draw each frame, so
 * the whole generation runs inside one frame. InitScreen loads the pictures, bar, font and
 * message, and ShutdownScreen frees them. Once generation returns, the screen hands over to the
 * game controller.
 */
#include "frontend/C_CtrlRandomMapProgress.h"

#include "effects/C_Music.h"
#include "engine/C_2DImage.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Localizer.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/C_RandomMapStart.h"
#include "ui/C_CtrlGame.h"

CCtrlRandomMapProgress CtrlRandomMapProgress;

namespace
{
const char* const PhasePictureFiles[3] = {"RandomMap\\Progress\\geometry.tga", "RandomMap\\Progress\\textures.tga",
                                          "RandomMap\\Progress\\resources.tga"};
const int PhasePictureX[3] = {228, 437, 645};
} // namespace

CCtrlRandomMapProgress::CCtrlRandomMapProgress() : gameController(&CtrlGame) {}

void CCtrlRandomMapProgress::InitScreen()
{
    // Clearing first lets a repeated Init run without leaking the previous images.
    ShutdownScreen();
    background = new C2DImage;
    background->Load("RandomMap\\Progress\\background.tga");
    for (int i = 0; i < 3; ++i)
    {
        phasePictures[i] = new C2DImage;
        phasePictures[i]->Load(PhasePictureFiles[i]);
    }
    bar = new C2DImage;
    bar->alpha = 64;
    bar->colorKey = NoColorKey;
    bar->Load("Loading\\stripe1.tga");
    font.Load("Fonts\\main-menu1.fnt", 10, -1);
    message = TheLocalizer.GetText("MSG_GENERATERANDOMGAME", true);
}

void CCtrlRandomMapProgress::ShutdownScreen()
{
    // InitScreen allocates all the images together, so a set background stands for the whole set.
    if (background)
    {
        delete background;
        for (C2DImage*& picture : phasePictures)
        {
            delete picture;
            picture = nullptr;
        }
        delete bar;
        background = nullptr;
        bar = nullptr;
    }
    font.Release();
}

int CCtrlRandomMapProgress::UpdateProgress()
{
    TheGame.BeginDraw();
    if (background)
        background->Render(0, 0);
    font.alpha = 128;
    // The message is printed twice, the second, fainter copy two pixels lower and to the right.
    font.Print(512, 250, message.c_str(), 0x000000, 2);
    font.alpha = 32;
    font.Print(514, 252, message.c_str(), 0x000000, 2);
    lastBarWidth = -1;
    if (stepsDone != 0 && totalSteps != 0)
    {
        // The 64-bit product keeps 912 * stepsDone from overflowing; 3 of 4 steps gives a width of
        // 684.
        lastBarWidth = static_cast<int>(912LL * stepsDone / totalSteps);
        if (bar)
            bar->RenderStretch(54, 674, lastBarWidth, 42, true);
    }
    lastPictures = 0;
    for (int i = 0; i < 3; ++i)
        if (phase >= i)
        {
            if (phasePictures[i])
                phasePictures[i]->Render(PhasePictureX[i], 398);
            lastPictures = i + 1;
        }
    TheCursors.Set(-1);
    TheGame.EndDraw();
    if (CLoadingScreen::UpdateMusicHook)
        CLoadingScreen::UpdateMusicHook();
    else
        TheMusic.UpdateMusic();
    // A close request met here stays pending: the main loop answers it next frame.
    if (CLoadingScreen::PumpMessagesHook)
        CLoadingScreen::PumpMessagesHook();
    else
        TheGame.PumpMessagesWhileLoading();
    return 1;
}

CCtrlBase* CCtrlRandomMapProgress::Run1Frame()
{
    // Returns only after generation has finished, then hands over to the game controller.
    GenerateRandomGame(CtrlMainMenu.randomSettings, this);
    return gameController;
}

void CCtrlRandomMapProgress::OnMouseMove(int x, int y)
{
    // Scales into a 1024 by 768 space and falls back to those sizes when the screen size is not
    // positive: x 640 on a 1280-wide screen gives 512.
    const int w = TheGame.screenWidth > 0 ? TheGame.screenWidth : 1024;
    const int h = TheGame.screenHeight > 0 ? TheGame.screenHeight : 768;
    mouseX = static_cast<int32_t>(x * 1024.0 / w);
    mouseY = static_cast<int32_t>(y * 768.0 / h);
}
