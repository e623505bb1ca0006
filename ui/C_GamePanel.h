// The command panel (for now: the operations the in-game controller calls; it draws nothing).
#pragma once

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
};
