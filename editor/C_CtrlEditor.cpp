#include "editor/C_CtrlEditor.h"

#include "engine/C_Log.h"
#include "frontend/C_CtrlMainMenu.h"

CCtrlEditor CtrlEditor;

void CCtrlEditor::Init()
{
    TheLog.Write("World editor: not built yet, back to the main menu");
}

CCtrlBase* CCtrlEditor::Run1Frame()
{
    return &CtrlMainMenu;
}
