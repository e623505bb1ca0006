#include "frontend/C_CtrlCredits.h"

#include "engine/C_Log.h"
#include "frontend/C_CtrlMainMenu.h"

CCtrlCredits CtrlCredits;

void CCtrlCredits::Init()
{
    TheLog.Write("Credits screen: not built yet, back to the main menu");
}

CCtrlBase* CCtrlCredits::Run1Frame()
{
    return &CtrlMainMenu;
}
