// The briefing's objectives form: the chosen scenario's story and objectives over a darkened screen.
#pragma once

#include <cstdint>

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

struct CCampaignScenario;

class FBriefingObjectives : public GUIInterface
{
  public:
    FBriefingObjectives() = default;
    ~FBriefingObjectives() override;

    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;
    void OnKey(int code) override;

    // The row shown by the next Create (copied: rows go at every rescan).
    void SetScenario(const CCampaignScenario* row);

    CStr story;
    CStr objectives;
    CStrList lines;
    int32_t storyFirst = 0, storyCount = 0;
    int32_t objectivesFirst = 0, objectivesCount = 0;
    int32_t backButton = -1;
};

extern FBriefingObjectives BriefingObjectives;
