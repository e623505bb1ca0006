/*
 * Plays one cutscene of the current campaign and then hands control to the controller the caller
 * named, or to the main menu when none was named. Init starts the cutscene and timer 5. OnTimer
 * only raises an atomic flag, and Run1Frame consumes it to update music, voice events and the
 * sound stream. Each frame Run1Frame feeds the cutscene the milliseconds since the previous frame
 * and renders it. When the cutscene stops running, Escape is pressed or a click skips it,
 * Run1Frame stops all cutscenes and returns the next controller.
 */
#include "frontend/C_CtrlCutscene.h"

#include "effects/C_Music.h"
#include "effects/C_SoundStream.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlMainMenu.h"
#include "platform/P_System.h"
#include "ui/C_GUI_Control.h"
#include "ui/C_Mission.h"

CCtrlCutscene CtrlCutscene;

namespace
{
}

void CCtrlCutscene::Init()
{
    campaign = TheMission.GetCampaign();
    // No campaign or no such cutscene: the next controller follows at once.
    endRequested = !campaign || !campaign->cutscenes.Start(cutsceneId);
    // The sentinel makes the first frame measure from itself, so its elapsed time is 0.
    lastTick = 0xFFFFFFFFu;
    TheGame.timers[5].SetPeriod(16);
    TheGame.timers[5].Start();
    soundUpdateDue = false;
    TheCursors.Set(-1);
}

CCtrlBase* CCtrlCutscene::Run1Frame()
{
    if (Config.DebugInfo && TheGame.keyStates[KeyF8])
        return nullptr;
    // exchange clears the flag as it reads it, so several timer ticks between two frames still
    // cause only one sound update.
    if (soundUpdateDue.exchange(false))
    {
        TheMusic.UpdateMusic();
        TheVoiceBank.UpdateSoundEvents(TheVoiceBank.listenerX, TheVoiceBank.listenerZ, 0);
        TheSoundStream.UpdateStream();
    }
    if (!endRequested && campaign)
    {
        const uint32_t now = plat::GetTickCount();
        if (lastTick == 0xFFFFFFFFu) lastTick = now;
        // The unsigned subtraction stays correct across a tick-count wrap. A negative value after
        // the signed cast is clamped to 0 below.
        const int32_t elapsed = static_cast<int32_t>(now - lastTick);
        const bool running = campaign->cutscenes.Update(elapsed < 0 ? 0 : elapsed);
        campaign->cutscenes.Render();
        lastTick = now;
        if (!running) endRequested = true;
    }
    if (!endRequested) return this;
    if (campaign) campaign->cutscenes.StopAll();
    // The flag is cleared before control is handed over.
    endRequested = false;
    return nextController ? nextController : &CtrlMainMenu;
}

void CCtrlCutscene::Shutdown()
{
    TheGame.timers[5].Stop();
    TheMusic.Stop();
}

void CCtrlCutscene::OnMouseButtonDown(int /*button*/)
{
    if (GUIInterface* top = TopForm())
    {
        // While a form is on top it takes every click, hit or not, so a click can never skip the
        // cutscene then.
        if (top->HitTest(MousePosition.x, MousePosition.y)) top->OnMouseButtonDown(MousePosition.x, MousePosition.y);
        return;
    }
    if (!campaign) return;
    // With mouseSkip set, a click ends the cutscene. Otherwise the click only records the cutscene
    // clock in clickTime.
    if (campaign->cutscenes.mouseSkip)
        endRequested = true;
    else
        campaign->cutscenes.clickTime = campaign->cutscenes.clock;
}

void CCtrlCutscene::OnMouseButtonUp(int /*button*/)
{
    if (GUIInterface* top = TopForm())
        if (top->HitTest(MousePosition.x, MousePosition.y)) top->OnMouseButtonUp(MousePosition.x, MousePosition.y);
}

void CCtrlCutscene::OnMouseDoubleClick(int /*button*/) {}

void CCtrlCutscene::OnKeyDown(uint32_t key)
{
    // 27 is Escape; it always ends the cutscene.
    if (key == 27) endRequested = true;
}

void CCtrlCutscene::OnTimer(int timer)
{
    // Only timer 5, the one Init started, asks for a sound update.
    if (timer == 5) soundUpdateDue = true;
}

void CCtrlCutscene::onSetCustomRenderStates() {}
