#include "frontend/C_CtrlSummary.h"

#include "frontend/C_CtrlMainMenu.h"

CCtrlSummary CtrlSummary;

CCtrlBase* CCtrlSummary::Run1Frame()
{
    return &CtrlMainMenu;
}
