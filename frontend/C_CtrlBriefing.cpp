#include "frontend/C_CtrlBriefing.h"

#include "frontend/C_CtrlMainMenu.h"

CCtrlBriefing CtrlBriefing;

CCtrlBase* CCtrlBriefing::Run1Frame()
{
    return &CtrlMainMenu;
}
