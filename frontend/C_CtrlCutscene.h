// The cutscene screen: plays one cutscene of the current campaign, then hands over to the next
// controller its caller named.
#pragma once

#include <atomic>
#include <cstdint>

#include "ui/C_CtrlBase.h"

class CCampaign;

class CCtrlCutscene : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Cutscene"; }
    void Shutdown() override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseDoubleClick(int button) override;
    void OnKeyDown(uint32_t key) override;
    void OnTimer(int timer) override;
    void onSetCustomRenderStates() override;

    int32_t cutsceneId = -1;               // set by the caller
    CCtrlBase* nextController = nullptr;   // set by the caller
    uint32_t lastTick = 0xFFFFFFFFu;       // not started
    CCampaign* campaign = nullptr;
    std::atomic<bool> soundUpdateDue{false};
    bool endRequested = false;
};

extern CCtrlCutscene CtrlCutscene;
