// The screen controller base: every screen of the game derives from it.
#pragma once

#include <cstdint>

class GUIInterface;

// Window pixels to the 1024 x 768 virtual screen for the configured resolution.
int ScaleMouseX(int x);
int ScaleMouseY(int y);

class CCtrlBase
{
  public:
    CCtrlBase() = default;

    virtual void Init();
    // The controller to run next: itself to stay, another to switch, null to end the program.
    virtual CCtrlBase* Run1Frame();
    virtual void Shutdown();
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseButtonDown(int button); // 1 left, 2 right
    virtual void OnMouseButtonUp(int button);
    virtual void OnMouseDoubleClick(int button);
    virtual void OnMouseWheelUp();
    virtual void OnMouseWheelDown();
    virtual void OnKeyDown(uint32_t key); // also 1977 (device lost) and 19771216 (device restored)
    virtual void OnKeyUp(uint32_t key);
    virtual void OnChar(uint32_t character);
    virtual void OnTimer(int timer); // on the timer thread
    virtual void onSetCustomRenderStates();
    virtual ~CCtrlBase() = default; // after the fourteen operations, which keep their slot order
    // The short name of what the last frame drew, for the log's "First frame:" line (tests wait on
    // it); null writes none.
    virtual const char* ScreenName() const { return nullptr; }

    // False, silently, when the stack is full or the form is already open.
    bool PushForm(GUIInterface* form);
    void PopForm();
    // Draws the open forms bottom-up, then pops the top form if it asked to close.
    void UpdateForms();
    // Destroys every open form from the bottom up and empties the stack.
    void DestroyAllForms();
    GUIInterface* TopForm() const { return formCount > 0 ? forms[formCount - 1] : nullptr; }
    bool IsFormOpen(const GUIInterface* form) const;

    static constexpr int MaxForms = 16;
    GUIInterface* forms[MaxForms] = {};
    int32_t formCount = 0;
    int32_t pendingGameCommand = 0; // TENUMGAMECOMMAND, 0 none
};
