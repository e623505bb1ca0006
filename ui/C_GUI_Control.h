// Control base and form base (for now: the fields and operations the form stack and the in-game
// controller use; the widgets come later).
#pragma once

#include <cstdint>

class GUIInterface;

class CGUIControl
{
  public:
    CGUIControl() = default;
    CGUIControl(GUIInterface* owner, int px, int py, int pw, int ph) : parent(owner), x(px), y(py), w(pw), h(ph) {}
    virtual ~CGUIControl() = default;
    CGUIControl(const CGUIControl&) = delete;
    CGUIControl& operator=(const CGUIControl&) = delete;

    virtual void OnMouseButtonDown(int, int) {}
    virtual void OnMouseButtonUp(int, int) {}
    virtual void OnMouseMove(int, int) {}
    virtual void OnMouseWheelUp() {}
    virtual void OnMouseWheelDown() {}
    virtual void OnKey(int) {}
    virtual void Render() {}

    // Both edges included; a disabled control is never hit.
    bool HitTest(int px, int py) const;

    uint8_t enabled = 1;
    uint8_t visible = 1;
    GUIInterface* parent = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

class GUIInterface : public CGUIControl
{
  public:
    GUIInterface() = default;

    virtual void Create() { result = -1; }
    virtual void Destroy() {}
    virtual void Render1Frame() { Render(); }
    virtual void OnControlClicked(int index) { result = index; }

    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t result = -1;
    uint8_t closeRequest = 0;
};
