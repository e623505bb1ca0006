/*
 * Runs the credits screen: a block of text lines scrolls upward over a background, gradient masks
 * and cut strips are drawn over its edges, a slideshow cross-fades beside it, and a music track
 * plays. Init loads every picture, lays out the lines, starts timers 0, 1 and 5 and the music.
 * OnTimer only counts ticks in atomics. Run1Frame applies the pending ticks before drawing, so
 * scrolling and fading follow the timers rather than the frame rate. A mouse button or a typed
 * character makes Run1Frame hand over to the main menu, and Shutdown stops the timers, frees
 * everything and stops the music.
 */
#include "frontend/C_CtrlCredits.h"

#include <cstdio>
#include <cstring>

#include "effects/C_Music.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlMainMenu.h"

CCtrlCredits CtrlCredits;

namespace
{
constexpr uint32_t Green = 0x00AA00, White = 0xFFFFFF, Yellow = 0xFFFF00;

// Falls back to the key itself, so a text with no translation prints as its key rather than as
// nothing.
const char* Key(const char* key)
{
    const char* text = TheLocalizer.GetText(key, true);
    return text ? text : key;
}

C2DImage* LoadPicture(const char* path)
{
    C2DImage* image = new C2DImage;
    image->Load(path);
    return image;
}

// Loads the TGA here rather than through Load, so its alpha can be rewritten as a vertical
// gradient before the image takes it; the alpha is rewritten only when the load succeeds.
C2DImage* LoadMask(const char* path, bool top)
{
    C2DImage* image = new C2DImage;
    image->alpha = PerPixelAlpha;
    image->colorKey = NoColorKey;
    TheLog.Write(CStr("Loading 2D Image:") + path);
    CTGA canvas;
    if (canvas.Load(path, true))
        CCtrlCredits::RewriteMaskAlpha(canvas, top);
    image->SetImage(&canvas);
    return image;
}
} // namespace

// Starting with itself as the next controller keeps this screen running until input changes it.
CCtrlCredits::CCtrlCredits() : nextController(this) {}

CCtrlCredits::~CCtrlCredits()
{
    FreeLines();
}

// Each row's alpha comes from its height and the colour bits are kept. For h=100 and y=50, integer
// maths gives 127, so a top mask gets 128 and a bottom mask 127. A top mask runs from 255 down to
// 3 on its last row, and a bottom mask runs from 0 up to 252.
void CCtrlCredits::RewriteMaskAlpha(CTGA& canvas, bool top)
{
    const int h = canvas.height;
    if (!canvas.pixels || h <= 0)
        return;
    for (int y = 0; y < h; ++y)
    {
        const uint32_t alpha = static_cast<uint32_t>(top ? 255 - y * 255 / h : y * 255 / h);
        for (int x = 0; x < canvas.width; ++x)
        {
            uint32_t& p = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
            p = (p & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

// Grows in steps of 64 with memcpy, so TCreditsLine has to stay trivially copyable. Each line is
// centred by half its width, and sits at the running height. The gap is extra space below the line
// before the next one.
void CCtrlCredits::AddLine(int font, const char* text, uint32_t colour, int gap)
{
    if (lineCount == lineCapacity)
    {
        TCreditsLine* grown = new TCreditsLine[lineCapacity + 64];
        if (lineCount > 0)
            std::memcpy(grown, lines, sizeof(TCreditsLine) * lineCount);
        delete[] lines;
        lines = grown;
        lineCapacity += 64;
    }
    // An out-of-range font is measured with font 0, but the index is stored as given.
    const C2DFont& f = GameFonts[font >= 0 && font < GameFontCount ? font : 0];
    TCreditsLine& line = lines[lineCount++];
    line.font = font;
    line.colour = colour;
    line.text = text;
    line.picture = nullptr;
    line.width = text ? f.GetTextWidth(text) : 0;
    line.xOffset = -line.width / 2;
    line.y = totalHeight;
    line.lineHeight = f.lineHeight;
    totalHeight += f.lineHeight + gap;
}

void CCtrlCredits::FreeLines()
{
    delete[] lines;
    lines = nullptr;
    lineCount = lineCapacity = totalHeight = 0;
}

// Freeing first makes a second Init lay out from height 0 again instead of appending.
void CCtrlCredits::BuildLines()
{
    FreeLines();
    const char* maker = "The vornk developers";
    AddLine(5, "vornk", White, 0);
    AddLine(1, "A real-time strategy game for Linux", White, 100);
    AddLine(3, maker, Yellow, 20);

    AddLine(0, Key("CREDITS_PROGRAMMING"), Green, 0);
    AddLine(0, Key("CREDITS_AND"), Green, 0);
    AddLine(0, Key("CREDITS_GRAPHICS"), Green, 10);
    AddLine(4, maker, White, 30);

    AddLine(0, Key("CREDITS_TESTING"), Green, 10);
    AddLine(4, maker, White, 0);
    AddLine(4, "Everyone who played the early builds", White, 80);

    AddLine(3, "The free software community", Yellow, 20);
    AddLine(0, Key("CREDITS_ADDMODEL"), Green, 0);
    AddLine(0, Key("CREDITS_AND"), Green, 0);
    AddLine(0, Key("CREDITS_TESTING"), Green, 10);
    AddLine(4, "The project's contributors", White, 80);

    AddLine(3, Key("CREDITS_THANKSTO"), Yellow, 20);
    AddLine(3, "The Debian project", Yellow, 20);
    AddLine(4, "Package maintainers", White, 0);
    AddLine(4, "Translators", White, 0);
    AddLine(4, "Bug reporters", White, 0);
    AddLine(4, "Map makers", White, 80);

    AddLine(3, Key("CREDITS_SPECIALTHANKS"), Yellow, 20);
    AddLine(4, "Friends and families", White, 0);
    AddLine(4, "Campaign writers", White, 0);
    AddLine(4, "Sound designers", White, 0);
    AddLine(4, "Font designers", White, 0);
    AddLine(4, "Reviewers", White, 0);
    AddLine(4, "You, for playing", White, 80);

    AddLine(3, Key("CREDITS_USEDTOOLS"), Yellow, 20);
    AddLine(0, Key("CREDITS_PROGRAMMING"), Green, 10);
    AddLine(4, "GCC, CMake, SDL2", White, 30);
    AddLine(0, Key("CREDITS_GRAPHICS"), Green, 0);
    AddLine(0, Key("CREDITS_AND"), Green, 0);
    AddLine(0, Key("CREDITS_TEXTURING"), Green, 10);
    AddLine(4, "Our own generators, FreeType, DejaVu fonts", White, 30);
    AddLine(0, Key("CREDITS_3DMODEL"), Green, 0);
    AddLine(0, Key("CREDITS_AND"), Green, 0);
    AddLine(0, Key("CREDITS_ANIMATING"), Green, 10);
    AddLine(4, "Our own generators, Mesa", White, 30);
    AddLine(0, Key("CREDITS_INSTALLER"), Green, 10);
    AddLine(4, "SDL2", White, 0);
    AddLine(4, "libzip", White, 80);

    AddLine(0, "Copyright (c) the vornk developers", White, 0);
    AddLine(0, Key("CREDITS_ALLRIGHTSRES"), White, 0);
}

// Nulling after delete lets both Init and Shutdown call this without deleting twice.
void CCtrlCredits::FreePictures()
{
    for (C2DImage** image : {&background, &topMask, &bottomMask, &topCut, &bottomCut})
    {
        delete *image;
        *image = nullptr;
    }
    for (C2DImage*& picture : pictures)
    {
        delete picture;
        picture = nullptr;
    }
}

void CCtrlCredits::Init()
{
    FreePictures();
    background = LoadPicture("FrontEnd\\Credits\\back.tga");
    topMask = LoadMask("FrontEnd\\Credits\\mask_top.tga", true);
    bottomMask = LoadMask("FrontEnd\\Credits\\mask_bottom.tga", false);
    topCut = LoadPicture("FrontEnd\\Credits\\cut_top.tga");
    bottomCut = LoadPicture("FrontEnd\\Credits\\cut_bottom.tga");
    for (int i = 0; i < PictureCount; ++i)
    {
        char path[48];
        // The slideshow files are numbered from 1.tga to PictureCount.tga.
        std::snprintf(path, sizeof path, "FrontEnd\\Credits\\Images\\%d.tga", i + 1);
        pictures[i] = LoadPicture(path);
    }
    pictureCount = PictureCount;
    currentPicture = -1;
    nextPicture = 0;
    currentAlpha = 255;
    nextAlpha = 0;
    // The number of fade ticks to wait before the first cross-fade.
    hold = 128;
    BuildLines();
    scrollTicks.store(0);
    fadeTicks.store(0);
    musicDue.store(false);
    // Timer 0 drives scrolling, 1 drives fading and 5 drives the music update, matching OnTimer.
    TheGame.timers[0].SetPeriod(3);
    TheGame.timers[1].SetPeriod(1);
    TheGame.timers[5].SetPeriod(16);
    for (int t : {0, 1, 5})
        TheGame.timers[t].Start();
    TheMusic.Clear();
    TheMusic.AddTrack("Music\\glory_04.wav");
    TheMusic.Play(0, false);
    // 768 is the screen height used by LineVisible, so the first line starts just below the
    // bottom.
    scrollOffset = 768;
    nextController = this;
}

// Moves up one pixel per tick. Once the block's last row is above the top, it restarts at the
// bottom; with totalHeight 2000, that happens when the offset reaches -2000.
void CCtrlCredits::ScrollTick()
{
    --scrollOffset;
    if (scrollOffset + totalHeight - 1 < 0)
        scrollOffset = 768;
}

// While hold counts down nothing changes. After that, the current picture loses one alpha step and
// the next gains one, so after 255 ticks they swap. The slideshow then moves on modulo
// pictureCount and hold restarts. At first currentPicture is -1 and is not drawn, so picture 0
// simply fades in.
void CCtrlCredits::FadeTick()
{
    if (hold > 0)
    {
        --hold;
        return;
    }
    if (currentAlpha > 0)
        --currentAlpha;
    if (nextAlpha < 255)
        ++nextAlpha;
    if (currentAlpha == 0)
    {
        currentAlpha = nextAlpha;
        nextAlpha = 0;
        currentPicture = nextPicture;
        nextPicture = pictureCount > 0 ? (nextPicture + 1) % pictureCount : 0;
        hold = 128;
    }
}

void CCtrlCredits::ApplyTicks()
{
    // exchange(0) takes every pending tick at once; ticks raised during the loop wait for the next
    // frame instead of being lost.
    for (uint32_t n = scrollTicks.exchange(0); n > 0; --n)
        ScrollTick();
    for (uint32_t n = fadeTicks.exchange(0); n > 0; --n)
        FadeTick();
}

// A line shows while its top is above the screen's bottom and its bottom is not above the top.
bool CCtrlCredits::LineVisible(const TCreditsLine& line, int offset)
{
    return line.y + offset < 768 && line.y + line.lineHeight + offset >= 0;
}

CCtrlBase* CCtrlCredits::Run1Frame()
{
    // With debug info on, F8 returns no controller.
    if (Config.DebugInfo && TheGame.keyStates[KeyF8])
        return nullptr;
    ApplyTicks();
    if (background)
        background->Render(0, 0);
    for (int i = 0; i < lineCount; ++i)
    {
        const TCreditsLine& line = lines[i];
        if (!LineVisible(line, scrollOffset))
            continue;
        // Lines are centred on x=760.
        const int x = line.xOffset + 760, y = line.y + scrollOffset;
        if (line.text)
            GameFonts[line.font].PrintShadow(x, y, line.text, 0xFF000000u | line.colour, 0);
        if (line.picture)
            line.picture->Render(x, y);
    }
    // The masks and cuts are drawn after the lines so they cover the lines' top and bottom edges,
    // and the gradient alpha lets the text show through.
    const struct
    {
        C2DImage* image;
        int x, y;
    } overlays[] = {{topMask, 512, 34}, {bottomMask, 512, 626}, {topCut, 512, 0}, {bottomCut, 512, 726}};
    for (const auto& o : overlays)
        if (o.image)
            o.image->Render(o.x, o.y);
    // Both pictures are drawn in the same place with their own alpha to form the cross-fade; the
    // bounds checks skip the starting -1.
    if (currentPicture >= 0 && currentPicture < pictureCount && pictures[currentPicture])
        pictures[currentPicture]->RenderAlpha(60.0f, 300.0f, -1.0f, -1.0f, currentAlpha);
    if (nextPicture >= 0 && nextPicture < pictureCount && pictures[nextPicture])
        pictures[nextPicture]->RenderAlpha(60.0f, 300.0f, -1.0f, -1.0f, nextAlpha);
    // The music is updated at most once per timer-5 tick, however many frames run in between.
    if (musicDue.exchange(false))
        TheMusic.UpdateMusic();
    return nextController;
}

void CCtrlCredits::Shutdown()
{
    for (int t : {0, 1, 5})
        TheGame.timers[t].Stop();
    FreeLines();
    FreePictures();
    TheMusic.Stop();
}

void CCtrlCredits::OnMouseMove(int x, int y)
{
    // The scaled position is kept both here and in the shared MousePosition.
    mouseX = ScaleMouseX(x);
    mouseY = ScaleMouseY(y);
    MousePosition.x = mouseX;
    MousePosition.y = mouseY;
}

void CCtrlCredits::OnMouseButtonDown(int)
{
    // Takes effect when the next Run1Frame returns it; Init resets it to this screen.
    nextController = &CtrlMainMenu;
}

void CCtrlCredits::OnChar(uint32_t)
{
    nextController = &CtrlMainMenu;
}

void CCtrlCredits::OnTimer(int timer)
{
    if (timer == 0)
        scrollTicks.fetch_add(1);
    else if (timer == 1)
        fadeTicks.fetch_add(1);
    else if (timer == 5)
        musicDue.store(true);
}

void CCtrlCredits::onSetCustomRenderStates()
{
    // Without a device nothing is set. Otherwise texture stage 0 clamps in both directions and
    // alpha blending is on; each failing call is reported as fatal under its own numbered tag.
    if (!D3DDevice)
        return;
    ReportFatalD3DError("CCtrlCredits::onSetCustomRenderStates()/1",
                        D3DDevice->SetTextureStageState(0, plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_CLAMP));
    ReportFatalD3DError("CCtrlCredits::onSetCustomRenderStates()/2",
                        D3DDevice->SetTextureStageState(0, plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_CLAMP));
    ReportFatalD3DError("CCtrlCredits::onSetCustomRenderStates()/3",
                        D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 1));
}
