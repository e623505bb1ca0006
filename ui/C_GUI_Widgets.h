// The controls forms are built from.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

// A label font plus one colour and one optional image for each button state; the image pointers
// default to null.
struct GUIColourScheme
{
    int32_t font = 5;
    uint32_t normal = 0xFFFF00u;
    uint32_t hover = 0xFFFFFFu;
    uint32_t pressed = 0xFF0000u;
    uint32_t disabled = 0xAAAAAAu;
    C2DImage* imageNormal = nullptr;
    C2DImage* imageHover = nullptr;
    C2DImage* imagePressed = nullptr;
    C2DImage* imageDisabled = nullptr;
};

class CGUILabel : public CGUIControl
{
  public:
    // A label is created with zero width and height, and a null text is stored as an empty string.
    CGUILabel(GUIInterface* owner, int px, int py, const char* txt, int fnt, uint32_t col, int align)
        : CGUIControl(owner, px, py, 0, 0), text(txt ? txt : ""), colour(col), font(fnt), alignment(align)
    {
    }
    void Render() override;

    CStr text;
    uint32_t colour;
    int32_t font;
    int32_t alignment; // 0 left, 1 right, 2 centred at x
};

class CGUIButton : public CGUIControl
{
  public:
    // With a null scheme the button keeps the defaults above. Otherwise the whole struct is
    // copied, so the image pointers are shared with the caller's scheme rather than duplicated.
    CGUIButton(GUIInterface* owner, int px, int py, int pw, int ph, const char* cap, const GUIColourScheme* scheme)
        : CGUIControl(owner, px, py, pw, ph), caption(cap ? cap : "")
    {
        if (scheme)
            look = *scheme;
    }
    void OnMouseButtonDown(int px, int py) override;
    void OnMouseButtonUp(int px, int py) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void Render() override;

    CStr caption;
    // Hover and pressed are 0/1 bytes that the mouse handlers set and clear.
    uint8_t hover = 0;
    uint8_t pressed = 0;
    GUIColourScheme look;
};

class CGUICheckBox : public CGUIControl
{
  public:
    CGUICheckBox(GUIInterface* owner, int px, int py, int fnt, const char* cap, bool isChecked);
    // Any nonzero byte in checked reads as true.
    bool GetBoolValue() override { return checked != 0; }
    void OnMouseButtonDown(int px, int py) override;
    void OnMouseButtonUp(int px, int py) override;
    void OnMouseEnter() override { hover = 1; }
    void OnMouseLeave() override { hover = 0; }
    void Render() override;

    CStr caption; // a copy: callers pass the engine's shared temporaries
    uint8_t hover = 0;
    uint8_t checked = 0;
    uint8_t pressed = 0;
    int32_t font = 0;
};

class CGUIEditBox : public CGUIControl
{
  public:
    CGUIEditBox(GUIInterface* owner, int px, int py, int pw, int ph, const char* txt, int fnt, int measure, int lim);
    // Returns true, so this control can take focus. OnSetFocus and OnKillFocus then keep focused
    // in step with it.
    bool CanFocus() override { return true; }
    int GetIntValue() override;
    const char* GetTextValue() override { return text; }
    void OnMouseEnter() override { hover = 1; }
    void OnMouseLeave() override { hover = 0; }
    void OnKey(int code) override;
    void Render() override;
    void OnSetFocus() override { focused = 1; }
    void OnKillFocus() override { focused = 0; }
    bool LimitBroken() const;

    CStr text;
    uint8_t hover = 0;
    // Starting at -1 means no character stands before the caret, so the caret sits ahead of the
    // first character.
    int32_t caret = -1; // index of the character before the caret
    uint8_t focused = 0;
    int32_t measureFont = -1;
    int32_t limit = 0;
    int32_t font = 0;
};

class CGUISlider : public CGUIControl
{
  public:
    CGUISlider(GUIInterface* owner, int px, int py, int pw, int ph, int minimum, int maximum, int value);
    // The slider reports its stored value as is; this getter does not clamp or map it.
    int GetIntValue() override { return value; }
    void OnMouseButtonDown(int px, int py) override;
    // Releasing the button ends a drag wherever the pointer is, even outside the control.
    void OnMouseButtonUp(int, int) override { dragging = 0; }
    void OnMouseMove(int px, int py) override;
    void OnMouseEnter() override { hover = 1; }
    void OnMouseLeave() override { hover = 0; }
    void Render() override;
    void DragTo(int mouse);

    uint8_t hover = 0;
    uint8_t dragging = 0;
    int32_t minimum;
    int32_t maximum;
    int32_t value;
    int32_t thumbWidth = 0;
    int32_t thumbHeight = 0;
};

class CGUITextBox : public CGUIControl
{
  public:
    CGUITextBox(GUIInterface* owner, int px, int py, int pw, const char* txt, int fnt, uint32_t col, int align);
    void Render() override;
    void Wrap();

    CStr text;
    uint32_t colour;
    int32_t font;
    int32_t alignment;
    CStrList lines;
};

class CGUIGroupBox : public CGUIControl
{
  public:
    // A null caption is stored as an empty string, as in the other constructors here.
    CGUIGroupBox(GUIInterface* owner, int px, int py, int pw, int ph, const char* cap, int fnt, uint32_t col)
        : CGUIControl(owner, px, py, pw, ph), caption(cap ? cap : ""), colour(col), font(fnt)
    {
    }
    void Render() override;

    CStr caption;
    uint32_t colour;
    int32_t font;
};

// Width of a text in a game font (tests replace it with a fixed-width measure).
int GUITextWidth(int font, const char* text);
// Frame of a box: black shadow one pixel right and down, then the outline.
void Frame(CGUIControl& c, int x0, int y0, int x1, int y1, uint32_t colour);
// Interface skin picture of the slider's bar and knob.
constexpr int SkinSlider = 114;
int GUILineHeight(int font);
// The skin image of an interface entry when loaded, else null.
C2DImage* GUISkinImage(int entry);
