/*
 * Shows three full-screen pictures in turn, with two shadowed logos and three closing lines drawn
 * over them, and then ends. Two millisecond countdowns drive it: a picture shows for 8000 ms, then
 * a 3000 ms cross-fade to the next one runs. When the third picture's display time runs out,
 * Run1Frame sets finished and returns null. Time comes from tick-count differences between frames,
 * and input is ignored.
 */
#include "frontend/C_CtrlExitScreen.h"

#include <cstdio>

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "platform/P_System.h"

CCtrlExitScreen CtrlExitScreen;

namespace
{
constexpr int32_t DisplayMs = 8000;
constexpr int32_t FadeMs = 3000;

struct TClosingLine
{
    int font;
    uint32_t colour;
    int x, y;
    const char* text;
};

const TClosingLine ClosingLines[3] = {
    {3, 0xFFFFFF, 510, 400, "Thank you for playing"},
    {4, 0xFFFF00, 570, 550, "vornk"},
    {0, 0x00FF00, 630, 700, "A game made by the vornk developers"},
};

// Counts the elapsed time off a running countdown; true when it ran out (then stopped).
bool CountDown(int32_t& countdown, uint32_t elapsed)
{
    // The difference is taken in 64 bits, so a large elapsed value cannot wrap. A remainder of 0
    // counts as run out. For example, 8000 with 16 elapsed leaves 7984.
    const int64_t left = static_cast<int64_t>(countdown) - elapsed;
    if (left < 1)
    {
        countdown = -1;
        return true;
    }
    countdown = static_cast<int32_t>(left);
    return false;
}

void RenderWithShadow(C2DImage* logo, int x, int y)
{
    if (!logo)
        return;
    // The black copies at offsets of 1 and 2 pixels form the shadow, and the white-tinted copy is
    // drawn on top.
    logo->tint = 0x000000;
    logo->Render(x + 1, y + 1);
    logo->Render(x + 2, y + 2);
    logo->tint = 0xFFFFFF;
    logo->Render(x, y);
}

C2DImage* LoadPicture(const char* path, bool keyed)
{
    C2DImage* image = new C2DImage;
    if (keyed)
    {
        // The key and alpha are set before Load is called.
        image->colorKey = 0;
        image->alpha = -1;
    }
    image->Load(path);
    return image;
}
} // namespace

void CCtrlExitScreen::Init()
{
    // Freeing first lets Init run again on a later visit without leaking the previous images.
    Shutdown();
    for (int i = 0; i < 3; ++i)
    {
        char path[32];
        std::snprintf(path, sizeof path, "Beta\\exit-%d.tga", i + 1);
        pictures[i] = LoadPicture(path, false);
    }
    makerLogo = LoadPicture("Beta\\logo_maker.tga", true);
    productLogo = LoadPicture("Beta\\logo_product.tga", true);
    currentPicture = 0;
    displayCountdown = DisplayMs;
    fadeCountdown = -1;
    // 0 marks the first frame, whose elapsed time then comes out as 0.
    lastTick = 0;
    finished = 0;
    TheCursors.Set(1);
}

CCtrlBase* CCtrlExitScreen::Run1Frame()
{
    if (Config.DebugInfo && TheGame.keyStates[KeyF8])
        return nullptr;
    const uint32_t now = plat::GetTickCount();
    if (lastTick == 0)
        lastTick = now;
    const uint32_t elapsed = now - lastTick;
    // The fade is checked before the display countdown. When a fade ends, the next picture gets a
    // fresh 8000 ms, and that countdown is charged the same elapsed time in this frame.
    if (fadeCountdown != -1 && CountDown(fadeCountdown, elapsed) && currentPicture < 2)
    {
        ++currentPicture;
        displayCountdown = DisplayMs;
    }
    if (displayCountdown != -1 && CountDown(displayCountdown, elapsed))
    {
        // The last picture has no fade after it, so the show ends here.
        if (currentPicture >= 2)
        {
            finished = 1;
            return nullptr;
        }
        fadeCountdown = FadeMs;
    }
    lastTick = now;
    Draw();
    return this;
}

void CCtrlExitScreen::Draw()
{
    if (currentPicture >= 0 && currentPicture < 3 && pictures[currentPicture])
        pictures[currentPicture]->Render(0, 0);
    if (fadeCountdown != -1 && currentPicture < 2 && pictures[currentPicture + 1])
        pictures[currentPicture + 1]->RenderAlpha(0.0f, 0.0f, 1024.0f, 768.0f, FadeAlpha());
    RenderWithShadow(makerLogo, 830, 110);
    RenderWithShadow(productLogo, 130, 550);
    for (const TClosingLine& line : ClosingLines)
        GameFonts[line.font].PrintShadow(line.x, line.y, line.text, 0xFF000000u | line.colour, 0);
}

void CCtrlExitScreen::Shutdown()
{
    for (C2DImage*& picture : pictures)
    {
        delete picture;
        picture = nullptr;
    }
    delete makerLogo;
    makerLogo = nullptr;
    delete productLogo;
    productLogo = nullptr;
}
