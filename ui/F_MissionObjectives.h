// The mission objectives form, the spoken dialog history and the map script's message.
#pragma once

#include <string>
#include <vector>

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class FMissionObjectives : public GUIInterface
{
  public:
    static constexpr int MaxHintLines = 512;

    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;

    int32_t backButton = 1;
    int32_t dialogsButton = 2;
    CStrList hintLines;
    std::vector<std::pair<int, int>> objectiveLines; // first line and count per objective
    CStrList textLines;                               // the mission text
};

class FDialogs : public GUIInterface
{
  public:
    void OnKey(int code) override;
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;

    CStrList lines;
    std::vector<std::pair<int, int>> recordLines; // first line and count per record
};

class FScriptMessage : public GUIInterface
{
  public:
    void OnKey(int code) override;
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;

    CStr message;
    CStrList lines;
    const char* picture = ""; // the picture chosen by the text's height
};

extern FMissionObjectives MissionObjectives;
extern FDialogs Dialogs;
extern FScriptMessage ScriptMessage;

// A mission without objectives: one row per computer or defeated player, the locale text with the
// player's name put in place of its first "%s", and whether the row is met (the player is defeated).
std::vector<std::pair<std::string, bool>> RandomGameObjectiveRows();

// Sets the message and opens the form; a second opening is refused and logged.
bool OpenScriptMessage(const char* text);
