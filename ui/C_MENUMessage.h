// The in-game chat and message window: one line to edit, a history of 32 lines, and the parser of
// the game's phrases and debug commands.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class CMENUMessage : public GUIInterface
{
  public:
    static constexpr int HistorySize = 32;
    static constexpr int MaxLineWidth = 670;

    void OnKey(int code) override;
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;

    void AddToHistory();
    // True when the line was a command (then it is not chatted).
    bool ChatCommandParser();

    CStr line;
    int32_t caret = -1;
    int32_t historyCount = 0;
    CStr history[HistorySize];
    int32_t historyCursor = -1;
};

// The configuration's harvest and production multipliers (start value 1).
int& HarvestMultiplier();
int& ProductionMultiplier();
