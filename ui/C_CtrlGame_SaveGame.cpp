#include "ui/C_CtrlGame.h"

// Saving and loading a game in progress (for now: both fail).
bool CCtrlGame::SaveGameFile(const char*)
{
    return false;
}

bool CCtrlGame::LoadGameFile(const char*)
{
    return false;
}
