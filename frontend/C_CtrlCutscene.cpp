#include "frontend/C_CtrlCutscene.h"

#include "frontend/C_CtrlMainMenu.h"

CCtrlCutscene CtrlCutscene;

CCtrlBase* CCtrlCutscene::Run1Frame()
{
    return &CtrlMainMenu;
}
