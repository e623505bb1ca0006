// The command panel (for now: the operations the in-game controller calls; it draws nothing).
#pragma once

#include "engine/C_Str.h"

class CGamePanel
{
  public:
    void Init() {}
    void Shutdown() {}
    void Render() {}
    void RenderHint() {}
    // True when the panel took the click.
    bool OnClick() { return false; }
    void OnRightClick();
    bool OnHotkey(int) { return false; }
    void OnMinimapButton(bool leftHeld);
    bool IsPointOverGamePanel(int x, int y);
    // The skin the panel received (a mission's SKIN or a saved game's), empty for the default.
    void ChangeSkin(const char* name) { skinName = name ? name : ""; }
    CStr skinName;
};
