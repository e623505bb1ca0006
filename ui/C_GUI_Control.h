// Control base, form base (a fixed-capacity container that routes the mouse and keys to its
// controls) and the drawing primitives every control uses.
#pragma once

#include <cstdint>

class GUIInterface;
class C2DImage;
struct GUIColourScheme;

class CGUIControl
{
  public:
    CGUIControl() = default;
    CGUIControl(GUIInterface* owner, int px, int py, int pw, int ph) : parent(owner), x(px), y(py), w(pw), h(ph) {}
    virtual ~CGUIControl() = default;
    CGUIControl(const CGUIControl&) = delete;
    CGUIControl& operator=(const CGUIControl&) = delete;

    virtual bool CanFocus() { return false; }
    virtual bool GetBoolValue();
    virtual int GetIntValue();
    virtual const char* GetTextValue();
    virtual void SetIntValue(int) {}
    virtual void SetBoolValue(bool) {}
    virtual void SetTextValue(const char*) {}
    virtual void OnMouseButtonDown(int, int) {}
    virtual void OnMouseButtonUp(int, int) {}
    virtual void OnClick() {}
    virtual void OnMouseMove(int, int) {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseWheelUp() {}
    virtual void OnMouseWheelDown() {}
    virtual void OnKey(int) {}
    virtual void Render() {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    // An open drop-down list lies over its neighbours: drawn last and hit first.
    virtual bool OnTop() const { return false; }

    int GetAbsX() const;
    int GetAbsY() const;
    // Both edges included; a disabled control is never hit; visibility is the caller's test.
    bool HitTest(int px, int py) const;

    // Filled box in 0xRRGGBB; alpha -1 or 255 draws opaque, any other blends.
    void DrawBox(int x0, int y0, int x1, int y1, uint32_t colour, int alpha = -1);
    void DrawRectLines(int x0, int y0, int x1, int y1, uint32_t colour);
    void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour);
    static void ClickSound();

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
    ~GUIInterface() override;

    virtual void Create() { result = -1; }
    virtual void Destroy() {}
    virtual void Render1Frame() { Render(); }
    virtual void OnControlPressed(int) {}
    virtual void OnControlClicked(int index) { result = index; }

    void OnMouseButtonDown(int px, int py) override;
    void OnMouseButtonUp(int px, int py) override;
    void OnMouseMove(int px, int py) override;
    void OnMouseWheelUp() override;
    void OnMouseWheelDown() override;
    void OnKey(int code) override;
    void Render() override;

    void Init(int newCapacity);
    void Clear();
    void SetRect(int px, int py, int pw, int ph);
    void ReserveControl();
    // Appends a control made by the form itself (after ReserveControl); returns its index.
    int AppendControl(CGUIControl* control);
    int IndexOf(const CGUIControl* control) const;
    void RenderControls();
    // The last visible control lying over the others (an open list) under the point; -1 none.
    int TopControlAt(int px, int py) const;

    int AddLabel(int px, int py, const char* text, int font, uint32_t colour, int alignment);
    int AddButton(int px, int py, int pw, int ph, const char* caption, const GUIColourScheme* look);
    int AddCheckBox(int px, int py, int font, const char* caption, bool checked);
    int AddEditBox(int px, int py, int pw, int ph, const char* text, int font, int measureFont, int limit);
    int AddGroupBox(int px, int py, int pw, int ph, const char* caption, int font, uint32_t colour);
    int AddSlider(int px, int py, int pw, int ph, int minimum, int maximum, int value);

    CGUIControl** controls = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t focused = -1;
    int32_t pressed = -1;
    int32_t hovered = -1;
    C2DImage* background = nullptr;
    int32_t enterControl = -1;
    int32_t escapeControl = -1;
    int32_t result = -1;
    uint8_t closeRequest = 0;

  private:
    void ResetIndices();
    // Changes whenever the control array is freed or rebuilt: a form that closed itself inside a
    // callback is not touched afterwards.
    uint32_t generation = 0;
    // Gives the new control the focus when none is set (edit boxes and sliders).
    void FocusIfNone(int index);
};
