/*
 * Runs the main menu frame by frame. Timer 0 sets soundUpdateDue and timer 1 increments
 * pendingClockTicks; both touch only atomics, and Run1Frame consumes them to advance a float intro
 * clock and to run the ambient sound timeline and the music. Each frame draws the background, a
 * curtain driven by the intro clock, and then the current page form with its logos, after which
 * the page machine names the page to show next. Page 1 appears once the curtain has opened. Mouse
 * input is scaled to 1024x768 and reaches the page form only while a page is shown, and Run1Frame
 * returns nextController.
 */
#include "frontend/C_CtrlMainMenu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/C_CtrlEditor.h"
#include "effects/C_Music.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlCredits.h"
#include "frontend/C_CtrlExitScreen.h"
#include "frontend/C_CtrlRandomMapProgress.h"
#include "frontend/F_MenuPage.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"

CCtrlMainMenu CtrlMainMenu;

namespace
{
// 119 is the virtual-key code of F8.
constexpr int VK_F8 = 119;
// A cue marked like this has never been requested, so it can play as soon as the clock comes
// within its outer radius.
constexpr uint32_t NeverPlayed = 0xFFFFFFFFu;
const char* const MenuMusic = "Music\\action1.wav";

// The ambient cues: time, inner and outer radius, volume, pan, first slot, variants, repeat delay.
struct TCue
{
    float time, inner, outer;
    int32_t volume;
    float pan;
    int32_t slot, variants, delay;
};
// UpdateSoundTimeline scans every cue on each update, so the order of the rows is not relied on.
const TCue SoundCues[] = {
    {21.0f, 90.0f, 500.0f, 100, 0.5f, 214, 3, 0},
    {30.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 1},
    {33.0f, 40.0f, 80.0f, 100, -0.5f, 197, 7, 1},
    {73.0f, 40.0f, 80.0f, 100, 0.0f, 197, 7, 1},
    {98.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 1},
    {120.0f, 40.0f, 80.0f, 5, -1.0f, 241, 3, 4},
    {140.0f, 90.0f, 500.0f, 40, -0.5f, 214, 3, 0},
    {150.0f, 60.0f, 90.0f, 5, -1.0f, 244, 4, 2},
    {158.0f, 40.0f, 80.0f, 100, 1.0f, 197, 7, 1},
    {170.0f, 40.0f, 80.0f, 100, -0.25f, 197, 7, 1},
    {192.0f, 30.0f, 60.0f, 50, 0.5f, 239, 2, 2},
    {195.0f, 30.0f, 90.0f, 30, -0.5f, 248, 2, 3},
    {210.0f, 40.0f, 80.0f, 40, -0.5f, 241, 3, 7},
    {260.0f, 90.0f, 500.0f, 60, 0.0f, 214, 3, 0},
    {260.0f, 30.0f, 90.0f, 80, -1.0f, 248, 2, 3},
    {300.0f, 30.0f, 60.0f, 100, 1.0f, 239, 2, 2},
    {303.0f, 40.0f, 80.0f, 100, 0.25f, 197, 7, 1},
    {330.0f, 30.0f, 60.0f, 50, 1.0f, 248, 2, 3},
    {336.0f, 40.0f, 80.0f, 100, -1.0f, 197, 7, 1},
    {350.0f, 40.0f, 80.0f, 60, 1.0f, 241, 3, 4},
    {356.0f, 40.0f, 80.0f, 100, -0.5f, 197, 7, 1},
    {380.0f, 60.0f, 90.0f, 5, 1.0f, 244, 4, 2},
    {390.0f, 90.0f, 500.0f, 80, -1.0f, 214, 3, 0},
    {401.0f, 40.0f, 80.0f, 100, 0.0f, 197, 7, 1},
    {409.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 1},
    {410.0f, 30.0f, 60.0f, 70, -1.0f, 239, 2, 2},
    {470.0f, 30.0f, 90.0f, 60, -0.5f, 248, 2, 3},
    {479.0f, 40.0f, 80.0f, 100, 1.0f, 197, 7, 1},
    {480.0f, 40.0f, 80.0f, 100, 0.0f, 241, 3, 7},
    {494.0f, 40.0f, 80.0f, 100, -0.25f, 197, 7, 1},
    {520.0f, 90.0f, 500.0f, 100, 1.0f, 214, 3, 0},
    {520.0f, 60.0f, 90.0f, 5, -0.5f, 244, 4, 2},
    {540.0f, 30.0f, 60.0f, 90, 0.25f, 239, 2, 2},
    {549.0f, 40.0f, 80.0f, 100, 0.25f, 197, 7, 1},
    {560.0f, 30.0f, 60.0f, 70, 0.0f, 248, 2, 3},
    {579.0f, 40.0f, 80.0f, 100, -1.0f, 197, 7, 1},
    {600.0f, 40.0f, 80.0f, 80, -1.0f, 241, 3, 4},
    {640.0f, 90.0f, 500.0f, 30, 0.5f, 214, 3, 0},
    {669.0f, 40.0f, 80.0f, 100, -0.5f, 197, 7, 1},
    {674.0f, 40.0f, 80.0f, 100, 0.0f, 197, 7, 1},
    {690.0f, 30.0f, 60.0f, 50, -0.25f, 239, 2, 2},
    {711.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 1},
    {712.0f, 60.0f, 90.0f, 5, 0.0f, 244, 4, 2},
    {739.0f, 40.0f, 80.0f, 100, 1.0f, 197, 7, 1},
    {740.0f, 40.0f, 80.0f, 30, 0.5f, 241, 3, 7},
    {760.0f, 90.0f, 500.0f, 50, -0.5f, 214, 3, 0},
    {800.0f, 30.0f, 90.0f, 30, 0.75f, 248, 2, 3},
    {803.0f, 40.0f, 80.0f, 100, -0.25f, 197, 7, 1},
    {821.0f, 40.0f, 80.0f, 100, 0.25f, 197, 7, 1},
    {850.0f, 30.0f, 60.0f, 80, 0.5f, 239, 2, 2},
    {868.0f, 40.0f, 80.0f, 100, -1.0f, 197, 7, 1},
    {870.0f, 40.0f, 80.0f, 50, -0.5f, 241, 3, 4},
    {880.0f, 90.0f, 500.0f, 70, 0.0f, 214, 3, 0},
    {890.0f, 40.0f, 80.0f, 100, -0.5f, 197, 7, 1},
    {900.0f, 60.0f, 90.0f, 5, 0.0f, 244, 4, 2},
    {916.0f, 40.0f, 80.0f, 100, 0.0f, 197, 7, 1},
    {927.0f, 40.0f, 80.0f, 100, 0.5f, 197, 7, 1},
    {930.0f, 30.0f, 60.0f, 80, -0.75f, 248, 2, 3},
    {960.0f, 40.0f, 80.0f, 70, 1.0f, 241, 3, 7},
    {963.0f, 40.0f, 80.0f, 100, 1.0f, 197, 7, 1},
    {990.0f, 30.0f, 60.0f, 100, 0.0f, 239, 2, 2},
    {1000.0f, 90.0f, 500.0f, 90, -1.0f, 214, 3, 0},
    {1013.0f, 40.0f, 80.0f, 100, -0.25f, 197, 7, 1},
    {1039.0f, 40.0f, 80.0f, 100, 0.25f, 197, 7, 1},
    {1040.0f, 60.0f, 90.0f, 5, -0.75f, 244, 4, 2},
    {1047.0f, 40.0f, 80.0f, 100, -1.0f, 197, 7, 1},
    {1051.0f, 40.0f, 80.0f, 100, -0.5f, 197, 7, 1},
    {1080.0f, 40.0f, 80.0f, 90, 0.0f, 241, 3, 4},
    {1110.0f, 30.0f, 90.0f, 40, 0.5f, 248, 2, 3},
    {1150.0f, 30.0f, 60.0f, 60, -0.5f, 239, 2, 2},
    {1180.0f, 60.0f, 90.0f, 5, 0.75f, 244, 4, 2},
    {1205.0f, 90.0f, 300.0f, 100, 0.0f, 214, 3, 0},
    {1230.0f, 40.0f, 80.0f, 15, -1.0f, 241, 3, 7},
    {1300.0f, 60.0f, 90.0f, 5, 0.25f, 244, 4, 2},
    {1320.0f, 90.0f, 300.0f, 40, 0.5f, 214, 3, 0},
    {1340.0f, 40.0f, 80.0f, 20, 0.5f, 241, 3, 4},
    {1423.0f, 90.0f, 300.0f, 20, -0.5f, 214, 3, 0},
    {1437.0f, 40.0f, 80.0f, 10, -0.5f, 241, 3, 7},
};

void Checked(const char* tag, long result, bool check = true)
{
    ReportFatalD3DError(tag, result, check);
}

void StageState(const char* tag, uint32_t state, uint32_t value, bool check = true)
{
    // Without a device the state is skipped and nothing is reported.
    if (D3DDevice)
        Checked(tag, D3DDevice->SetTextureStageState(0, state, value), check);
}

void RenderState(const char* tag, uint32_t state, uint32_t value)
{
    if (D3DDevice)
        Checked(tag, D3DDevice->SetRenderState(state, value));
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Render states take a 32-bit value, so the fog distances pass the float's bit pattern. memcpy
    // copies the bits without breaking aliasing rules.
    std::memcpy(&bits, &value, 4);
    return bits;
}

C2DImage* LoadLogo(const char* path, uint32_t colourKey)
{
    C2DImage* image = new C2DImage;
    // Alpha and colour key are set before Load is called.
    image->alpha = 255;
    image->colorKey = colourKey;
    image->Load(path);
    return image;
}
} // namespace

CCtrlMainMenu::CCtrlMainMenu()
    : gameController(&CtrlGame), editorController(&CtrlEditor), creditsController(&CtrlCredits),
      briefingController(&CtrlBriefing), exitController(&CtrlExitScreen), randomMapController(&CtrlRandomMapProgress)
{
    soundTimeline.Init(64, 64);
}

CCtrlMainMenu::~CCtrlMainMenu()
{
    delete pageForm;
    delete background;
    for (C2DImage*& logo : logos)
        delete logo;
}

void CCtrlMainMenu::Init()
{
    LoadFileList("mainmenu.fls");
    StageState("CCtrlMainMenu::Init()/1", plat::D3DTSS_MAGFILTER, plat::D3DTEXF_LINEAR);
    StageState("CCtrlMainMenu::Init()/2", plat::D3DTSS_MINFILTER, plat::D3DTEXF_LINEAR);
    // This call passes false as the check to ReportFatalD3DError, unlike the other stage states
    // here.
    StageState("CCtrlMainMenu::Init()/3", plat::D3DTSS_MIPFILTER, plat::D3DTEXF_LINEAR, false);
    StageState("CCtrlMainMenu::Init()/4", plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_WRAP);
    StageState("CCtrlMainMenu::Init()/5", plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_WRAP);
    RenderState("CCtrlMainMenu::Init()/6", plat::D3DRS_ALPHAFUNC, plat::D3DCMP_GREATER);

    // The mode is taken from the configuration only on the first start, while the field is still
    // -1.
    if (configuredNetworkMode < 0)
        configuredNetworkMode = Config.DebugMultiplayer;
    // A form left by an earlier Init is deleted before the new one is built. After Shutdown the
    // pointer is null, and delete does nothing.
    delete pageForm;
    pageForm = new FMenuPage;
    pageForm->Create();
    pageForm->SetRect(MenuPageX, MenuPageY, MenuPageW, MenuPageH);
    nextController = this;
    // ScreenName reads plain "Menu" until a page has been drawn again.
    drawnPage = MENU_PAGE_NONE;
    // Raising the flag makes the first frame run a sound update without waiting for timer 0.
    soundUpdateDue = true;
    pendingClockTicks = 0;
    // The intro clock survives between visits. It restarts with the initial step only once it has
    // passed 1440, so a visit that leaves earlier resumes where it stopped.
    if (introClock >= 1440.0f)
    {
        introClock = 0.0f;
        clockStep = 0.038f;
    }
    TheGame.timers[0].SetPeriod(16);
    TheGame.timers[1].SetPeriod(1);
    TheGame.timers[0].Start();
    TheGame.timers[1].Start();
    // A visit after the first rebuilds the kept page where the first one stood.
    if (currentPage != MENU_PAGE_NONE)
        MainMenuBuildPages();
    // The entries may be null after Shutdown, and deleting a null pointer does nothing.
    for (C2DImage*& logo : logos)
        delete logo;
    logos[0] = LoadLogo("MainMenu\\GUI\\logo_product.tga", 0xFF0000);
    logos[1] = LoadLogo("MainMenu\\GUI\\logo_maker.tga", 0xFF0000);
    logos[2] = LoadLogo("MainMenu\\GUI\\logo_partner.tga", NoColorKey);
    delete background;
    background = new C2DImage;
    background->Load("MainMenu\\dummyback1.tga");
    BuildSoundTimeline();
    // The music is restarted only when it is not already playing with the menu track first in the
    // playlist, so returning to the menu does not restart the track.
    if (!(TheMusic.playing && TheMusic.trackCount > 0 && std::strcmp(TheMusic.playlist[0].c_str(), MenuMusic) == 0))
    {
        TheMusic.Clear();
        TheMusic.AddTrack(MenuMusic);
        TheMusic.Play(0, false);
    }
    TheCursors.Set(-1);
}

void CCtrlMainMenu::Shutdown()
{
    TheGame.timers[0].Stop();
    TheGame.timers[1].Stop();
    saveList.Clear();
    if (pageForm)
    {
        pageForm->Destroy();
        delete pageForm;
        pageForm = nullptr;
    }
    delete background;
    background = nullptr;
    for (C2DImage*& logo : logos)
    {
        delete logo;
        logo = nullptr;
    }
}

void CCtrlMainMenu::AdvanceIntroClock()
{
    // The clock stops at 1460. Past 1440 each tick shrinks the step by 0.1% while the step stays
    // above 0.00001, so the clock slows as it creeps on.
    if (introClock >= 1460.0f)
        return;
    introClock += clockStep;
    if (introClock > 1440.0f && clockStep > 0.00001f)
        clockStep *= 0.999f;
}

void CCtrlMainMenu::ApplyTimerTicks()
{
    // exchange(0) takes every tick counted so far in one step. Each tick is applied in turn, so
    // the step decay compounds exactly as it would tick by tick.
    for (int n = pendingClockTicks.exchange(0); n > 0; --n)
        AdvanceIntroClock();
}

void CCtrlMainMenu::BuildSoundTimeline()
{
    soundTimeline.Clear();
    for (const TCue& c : SoundCues)
        soundTimeline.Add(TMenuSoundEvent{c.time, c.inner, c.outer, c.volume, c.pan, c.slot, c.variants, NeverPlayed,
                                          c.delay});
}

void CCtrlMainMenu::UpdateSoundTimeline(uint32_t now)
{
    // lastRequests counts the requests of this update only.
    lastRequests = 0;
    for (TMenuSoundEvent& e : soundTimeline)
    {
        // The distance is measured on the intro clock, between its time and the cue's time.
        const float d = std::fabs(introClock - e.time);
        if (d > e.outerRadius)
            continue;
        // A cue still inside its repeat wait is skipped. The signed difference keeps the
        // comparison right across a tick-count wrap.
        if (e.nextTick != NeverPlayed && static_cast<int32_t>(now - e.nextTick) < 0)
            continue;
        int falloff = 100;
        // The volume falls linearly between the two radii. With inner 40, outer 80 and a distance
        // of 60, falloff is 100 - 50 = 50, so a volume of 100 plays at 50.
        if (d > e.innerRadius)
            falloff = 100 - static_cast<int>(100.0f * (d - e.innerRadius) / (e.outerRadius - e.innerRadius));
        const int volume = e.volume * falloff / 100;
        // With audio off, nextTick stays as it is, so the cue is requested as soon as audio is
        // enabled and the clock is still in range.
        if (!Config.AudioEnabled)
            continue;
        const int slot = TheVoiceBank.Request(e.firstSlot, e.variants, false, volume, e.pan);
        ++lastRequests;
        // A slot index outside the bank counts as length 0, so only the repeat delay applies.
        const int length = slot >= 0 && slot < TheVoiceBank.slotCount ? TheVoiceBank.slots[slot].length : 0;
        // The cue can play again after the sample's length plus its delay in seconds. A delay of 1
        // with a length of 500 gives now + 1500.
        e.nextTick = now + static_cast<uint32_t>(length) + static_cast<uint32_t>(e.repeatDelay) * 1000u;
    }
}

bool CCtrlMainMenu::MouseOverPage() const
{
    return pageForm && pageForm->HitTest(MousePosition.x, MousePosition.y);
}

void CCtrlMainMenu::ShowPage(TMenuPageId page)
{
    // The form is cleared even for MENU_PAGE_NONE, so the old page's controls always go.
    pageForm->Clear();
    currentPage = page;
    if (page == MENU_PAGE_NONE)
        return;
    MainMenuBuildPages();
    // A synthetic mouse move puts the new page's hover state under the pointer at once.
    if (MouseOverPage())
        pageForm->OnMouseMove(MousePosition.x, MousePosition.y);
}

void CCtrlMainMenu::RenderCurtain()
{
    // The height falls by 40 per unit of the intro clock. It is 304 at clock 0 and reaches the -80
    // clamp at clock 9.6. Once any page is current, it is held at -80.
    double h = 304.0 - 40.0 * static_cast<double>(introClock);
    if (h < -80.0 || currentPage != MENU_PAGE_NONE)
    {
        h = -80.0;
        if (currentPage == MENU_PAGE_NONE)
            ShowPage(MENU_PAGE_MAIN);
    }
    lastCurtain = static_cast<int>(h);
    // Opaque through blending at alpha 255: the menu's alpha test drops vertices of alpha 0.
    DrawBox(-1, -1, 1024, static_cast<int>(h + 80.0), 0xFF000000u);
    DrawBox(-1, static_cast<int>(688.0 - h), 1024, 768, 0xFF000000u);
    lastFade = -1;
    if (h > 0.0)
    {
        // The fade alpha is proportional to the height: h = 152 gives 255*152/304 = 127.
        const int alpha = static_cast<int>(255.0 * h / 304.0);
        // An alpha of 0 would draw opaque: nothing to fade then.
        if (alpha > 0)
        {
            RenderState("CCtrlMainMenu::Run1Frame()/6", plat::D3DRS_ALPHABLENDENABLE, 1);
            DrawBox(-1, -1, 1024, 768, static_cast<uint32_t>(alpha) << 24);
            RenderState("CCtrlMainMenu::Run1Frame()/7", plat::D3DRS_ALPHABLENDENABLE, 0);
            lastFade = alpha;
        }
    }
}

CCtrlBase* CCtrlMainMenu::Run1Frame()
{
    if (Config.DebugInfo && TheGame.keyStates[VK_F8])
        return nullptr;
    ApplyTimerTicks();
    if (soundUpdateDue.exchange(false))
    {
        UpdateSoundTimeline(plat::GetTickCount());
        TheMusic.UpdateMusic();
        TheVoiceBank.UpdateSoundEvents(TheVoiceBank.listenerX, TheVoiceBank.listenerZ, 0);
    }
    // Each frame switches to point filtering and clamped addressing for the background, overriding
    // the linear filtering and wrap addressing Init set.
    StageState("CCtrlMainMenu::Run1Frame()/1", plat::D3DTSS_MAGFILTER, plat::D3DTEXF_POINT);
    StageState("CCtrlMainMenu::Run1Frame()/2", plat::D3DTSS_MINFILTER, plat::D3DTEXF_POINT);
    StageState("CCtrlMainMenu::Run1Frame()/3", plat::D3DTSS_MIPFILTER, plat::D3DTEXF_POINT);
    RenderState("CCtrlMainMenu::Run1Frame()/4", plat::D3DRS_ALPHABLENDENABLE, 0);
    StageState("CD3D8Game::Init", plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_CLAMP);
    StageState("CD3D8Game::Init", plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_CLAMP);
    if (background)
        background->Render(0, 0);
    // Unbinding stage 0 makes the curtain boxes draw without the background's texture.
    if (D3DDevice)
        Checked("CCtrlMainMenu::Run1Frame()/5", D3DDevice->SetTexture(0, nullptr));

    RenderCurtain();

    if (currentPage != MENU_PAGE_NONE)
    {
        // Init hid the cursor, so it appears the first frame a page is shown.
        if (TheCursors.current < 0)
            TheCursors.Set(0);
        StageState("CCtrlMainMenu::Run1Frame()/8", plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_CLAMP);
        StageState("CCtrlMainMenu::Run1Frame()/9", plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_CLAMP);
        pageForm->Render1Frame();
        drawnPage = currentPage;
        if (currentPage == MENU_PAGE_MAIN)
        {
            // The logos follow the form's absolute Y. The first logo is centred on x = 512.
            const int y = pageForm->GetAbsY();
            if (logos[0])
                logos[0]->Render(512 - logos[0]->width / 2, y + 25);
            if (logos[1])
                logos[1]->Render(160, y + 490);
            if (logos[2])
                logos[2]->Render(750, y + 490);
        }
        // MainMenuItemAction names the page to show. Only a different id rebuilds the form.
        const TMenuPageId next = MainMenuItemAction();
        if (next != currentPage)
            ShowPage(next);
    }

    if (Config.ShowFps)
    {
        char text[32];
        std::snprintf(text, sizeof text, "Fps:%d", TheGame.framesPerSecond);
        GameFonts[0].Print(1023, 740, text, 0xFFFFFFFFu, 1);
    }
    return nextController;
}

const char* CCtrlMainMenu::ScreenName() const
{
    // The name follows drawnPage rather than currentPage, so it matches what the last frame
    // showed.
    switch (drawnPage)
    {
    case MENU_PAGE_MAIN: return "Menu Main";
    case MENU_PAGE_SINGLE: return "Menu Single";
    case MENU_PAGE_MULTI: return "Menu Multi";
    case MENU_PAGE_LOAD: return "Menu Load";
    case MENU_PAGE_OPTIONS: return "Menu Options";
    case MENU_PAGE_EXIT: return "Menu Exit";
    case MENU_PAGE_CAMPAIGN: return "Menu Campaign";
    case MENU_PAGE_SCENARIO: return "Menu Scenario";
    case MENU_PAGE_RANDOM: return "Menu Random";
    case MENU_PAGE_NEWHERO: return "Menu NewHero";
    case MENU_PAGE_DELETEHERO: return "Menu DeleteHero";
    case MENU_PAGE_HOST: return "Menu Host";
    case MENU_PAGE_JOIN: return "Menu Join";
    case MENU_PAGE_AUDIO: return "Menu Audio";
    case MENU_PAGE_VIDEO: return "Menu Video";
    case MENU_PAGE_DETAILS: return "Menu Details";
    case MENU_PAGE_GAMEPLAY: return "Menu Gameplay";
    case MENU_PAGE_AUTOSAVE: return "Menu Autosave";
    default: return "Menu";
    }
}

void CCtrlMainMenu::OnMouseMove(int x, int y)
{
    // Window coordinates are scaled into 1024x768, and a size of zero or less falls back to that
    // size. With a width of 2048, x = 1000 becomes 500. The 64-bit product cannot overflow.
    const int w = Config.ScreenWidth > 0 ? Config.ScreenWidth : 1024;
    const int h = Config.ScreenHeight > 0 ? Config.ScreenHeight : 768;
    MousePosition.x = static_cast<int>(static_cast<int64_t>(x) * 1024 / w);
    MousePosition.y = static_cast<int>(static_cast<int64_t>(y) * 768 / h);
    if (currentPage != MENU_PAGE_NONE && MouseOverPage())
        pageForm->OnMouseMove(MousePosition.x, MousePosition.y);
}

void CCtrlMainMenu::OnMouseButtonDown(int button)
{
    if (button == 1 && currentPage != MENU_PAGE_NONE && MouseOverPage())
        pageForm->OnMouseButtonDown(MousePosition.x, MousePosition.y);
}

void CCtrlMainMenu::OnMouseButtonUp(int button)
{
    // The release is forwarded without a hit test, so a drag that ends outside the form still
    // reaches it.
    if (button == 1 && currentPage != MENU_PAGE_NONE)
        pageForm->OnMouseButtonUp(MousePosition.x, MousePosition.y);
}

void CCtrlMainMenu::OnMouseWheelUp()
{
    if (currentPage != MENU_PAGE_NONE && MouseOverPage())
        pageForm->OnMouseWheelUp();
}

void CCtrlMainMenu::OnMouseWheelDown()
{
    if (currentPage != MENU_PAGE_NONE && MouseOverPage())
        pageForm->OnMouseWheelDown();
}

void CCtrlMainMenu::OnKeyDown(uint32_t key)
{
    // Both timers stop while the device is lost, so no clock ticks or sound flags pile up. They
    // restart when the device returns.
    if (key == KEY_DEVICE_LOST)
    {
        TheGame.timers[0].Stop();
        TheGame.timers[1].Stop();
        return;
    }
    if (key == KEY_DEVICE_RESTORED)
    {
        TheGame.timers[0].Start();
        TheGame.timers[1].Start();
        return;
    }
    // Tab and the key codes 35 to 40 (End, Home and the four arrows) are passed on raised by 1024.
    // This keeps them apart from characters, which OnChar passes only below 1024.
    if (currentPage != MENU_PAGE_NONE && (key == 9 || (key >= 35 && key <= 40)))
        pageForm->OnKey(static_cast<int>(key) + 1024);
}

// Tab arrives once, as its key code; the character the window layer adds for it is dropped.
void CCtrlMainMenu::OnChar(uint32_t character)
{
    // Characters of 1024 and above are dropped, so they can never be mistaken for the raised key
    // codes.
    if (currentPage != MENU_PAGE_NONE && character != 9 && character < 1024)
        pageForm->OnKey(static_cast<int>(character));
}

void CCtrlMainMenu::OnTimer(int timer)
{
    // Timer 0 asks for a sound update, and timer 1 adds one intro clock tick for Run1Frame to
    // apply.
    if (timer == 0)
        soundUpdateDue = true;
    else if (timer == 1)
        pendingClockTicks.fetch_add(1);
}

void CCtrlMainMenu::onSetCustomRenderStates()
{
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/1", plat::D3DRS_ALPHAFUNC, plat::D3DCMP_GREATER);
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/2", plat::D3DRS_FOGENABLE, 1);
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/3", plat::D3DRS_FOGTABLEMODE, plat::D3DFOG_LINEAR);
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/4", plat::D3DRS_FOGCOLOR, 0x81D0FF);
    // FOGSTART and FOGEND take floats, passed as their bit patterns through FloatBits.
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/5", plat::D3DRS_FOGSTART, FloatBits(50.0f));
    RenderState("CCtrlMainMenu::onSetCustomRenderStates()/6", plat::D3DRS_FOGEND, FloatBits(125.0f));
}
