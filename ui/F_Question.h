// The yes/no question asked before an action; each answer sets a controller's pending command.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class CCtrlBase;

class FQuestion : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    // Filled by the asker just before the form opens; the targets stay until the next question.
    void Ask(const char* text, CCtrlBase* yes, int yesCommand, CCtrlBase* no, int noCommand);

    CStr question;
    CCtrlBase* yesController = nullptr;
    int32_t yesCommand = 0;
    CCtrlBase* noController = nullptr;
    int32_t noCommand = 0;
};

extern FQuestion Question;

// Fills the question with both answers going to the form owner and opens it.
bool AskQuestion(const char* key, int yesCommand, int noCommand);
