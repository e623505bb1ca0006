#include "frontend/C_CtrlExitScreen.h"

#include "engine/C_Log.h"

CCtrlExitScreen CtrlExitScreen;

void CCtrlExitScreen::Init()
{
    TheLog.Write("Exit screen: not built yet, ending the program");
}

CCtrlBase* CCtrlExitScreen::Run1Frame()
{
    return nullptr;
}
