/*
 * Implements the control base and the form that owns its controls. A form keeps a fixed-capacity
 * array of heap controls, which it deletes on Clear, Init or destruction. It tracks focus, press,
 * hover and the Enter and Escape targets by index into that array. Mouse and key events reach the
 * form first: it picks the target (an open list first, otherwise the last visible control hit),
 * calls that control's handler, then its own OnControlPressed or OnControlClicked hook. Because a
 * hook may clear or rebuild the form, each event snapshots generation and stops touching the array
 * once it changes.
 */
#include "ui/C_GUI_Control.h"

#include "effects/C_VoiceBank.h"
#include "engine/C_2DImage.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_VXBuffer.h"
#include "ui/C_GUI_Widgets.h"

#include <utility>

namespace
{
// Logged when a control whose class does not override a value getter is asked for its value.
const char* const UnspecifiedValue = "#DEBUG: Unspecified GUI control value evaluator used";
}

// Each of the three getters logs this assertion and returns a neutral value (false, 0 or null);
// controls that carry a value override them.
bool CGUIControl::GetBoolValue()
{
    LogAssert(UnspecifiedValue, 0, "C_GUI_Control");
    return false;
}

int CGUIControl::GetIntValue()
{
    LogAssert(UnspecifiedValue, 0, "C_GUI_Control");
    return 0;
}

const char* CGUIControl::GetTextValue()
{
    LogAssert(UnspecifiedValue, 0, "C_GUI_Control");
    return nullptr;
}

// Sums the offsets up the parent chain: a control at x 10 on a form at x 200 that has no parent of
// its own gives 210.
int CGUIControl::GetAbsX() const
{
    return parent ? x + parent->GetAbsX() : x;
}

int CGUIControl::GetAbsY() const
{
    return parent ? y + parent->GetAbsY() : y;
}

bool CGUIControl::HitTest(int px, int py) const
{
    if (!enabled)
        return false;
    // Both edges count, so a control at 100 with width 50 is hit from 100 to 150 inclusive.
    const int ax = GetAbsX(), ay = GetAbsY();
    return px >= ax && px <= ax + w && py >= ay && py <= ay + h;
}

void CGUIControl::DrawBox(int x0, int y0, int x1, int y1, uint32_t colour, int alpha)
{
    // Opaque unless a real alpha is given: colour 0x123456 with alpha 128 becomes 0x80123456,
    // while alpha -1 or 255 gives 0xFF123456. Blending is switched on only in the blended case.
    const bool blend = alpha != -1 && alpha != 255;
    const uint32_t argb = (colour & 0xFFFFFFu) | (blend ? static_cast<uint32_t>(alpha & 0xFF) << 24 : 0xFF000000u);
    // Unbinding the texture makes the quad draw in flat vertex colour.
    if (D3DDevice)
        ReportFatalD3DError("CGUIControl::DrawBox()/1", D3DDevice->SetTexture(0, nullptr));
    if (blend && D3DDevice)
        ReportFatalD3DError("CGUIControl::DrawBox()/2", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 1));
    CVXBuffer& vb = TheVXBuffer;
    vb.Begin2d(4);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y1), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y1), argb, 0.0f, 0.0f);
    vb.Show2d();
    // Blending is turned off again so that later opaque drawing is not affected.
    if (blend && D3DDevice)
        ReportFatalD3DError("CGUIControl::DrawBox()/3", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 0));
}

void CGUIControl::DrawRectLines(int x0, int y0, int x1, int y1, uint32_t colour)
{
    const uint32_t argb = 0xFF000000u | colour;
    if (D3DDevice)
        D3DDevice->SetTexture(0, nullptr);
    CVXBuffer& vb = TheVXBuffer;
    // Five points: the first corner is repeated so the line strip closes the outline.
    vb.Begin2d(5);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y1), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y1), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Show2dLines();
}

void CGUIControl::DrawLine(int x0, int y0, int x1, int y1, uint32_t colour)
{
    const uint32_t argb = 0xFF000000u | colour;
    if (D3DDevice)
        D3DDevice->SetTexture(0, nullptr);
    CVXBuffer& vb = TheVXBuffer;
    vb.Begin2d(2);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), argb, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y1), argb, 0.0f, 0.0f);
    vb.Show2dLines();
}

void CGUIControl::ClickSound()
{
    TheVoiceBank.Request(255, 1, false, 100, 0.0f);
}

// The form owns its controls, so destruction deletes them through Clear.
GUIInterface::~GUIInterface()
{
    Clear();
}

void GUIInterface::ResetIndices()
{
    focused = pressed = hovered = -1;
    enterControl = escapeControl = -1;
    result = -1;
    mouseX = mouseY = 0;
}

void GUIInterface::Init(int newCapacity)
{
    Clear();
    // The array always has at least one slot, and it starts with every entry null.
    capacity = newCapacity > 0 ? newCapacity : 1;
    controls = new CGUIControl*[capacity]();
    // Bumping generation makes any event handler still running on the old array stop before it
    // touches the array.
    ++generation;
    closeRequest = 0;
}

void GUIInterface::Clear()
{
    if (controls)
    {
        for (int i = 0; i < count; ++i)
            delete controls[i];
        delete[] controls;
        controls = nullptr;
        // Generation changes only when an array existed; calling Clear on an empty form leaves it
        // as it is.
        ++generation;
    }
    count = 0;
    ResetIndices();
}

void GUIInterface::SetRect(int px, int py, int pw, int ph)
{
    // -1 picks the default of 1024 by 768, centred on 512,384; for example, a width of 400 gives x
    // 312.
    w = pw == -1 ? 1024 : pw;
    h = ph == -1 ? 768 : ph;
    x = px == -1 ? 512 - w / 2 : px;
    y = py == -1 ? 384 - h / 2 : py;
}

// A full form drops its last two controls (deleted, and no index names them any more) for the
// overflow label; the caller then appends its control.
void GUIInterface::ReserveControl()
{
    if (!controls)
        Init(1);
    if (count < capacity)
        return;
    TheLog.Write("#DEBUG: GUIInterface, control index overflow");
    // With capacity 8 and count 8, controls 6 and 7 are deleted, the label takes index 6 and count
    // becomes 7, leaving index 7 for the caller. With a count below 2, every control is deleted
    // and no label is added.
    const bool room = count - 2 >= 0;
    const int keep = room ? count - 2 : 0;
    for (int i = keep; i < count; ++i)
    {
        delete controls[i];
        controls[i] = nullptr;
    }
    // Any index that names a deleted slot, or the label's slot, is reset to -1.
    for (int32_t* index : {&focused, &pressed, &hovered, &enterControl, &escapeControl})
        if (*index >= keep)
            *index = -1;
    count = keep;
    if (room)
        controls[count++] = new CGUILabel(this, 0, 0, "#Control index overflow", 0, 0xFFFFFFu, 0);
}

int GUIInterface::AppendControl(CGUIControl* control)
{
    // The Add methods already reserve; this check covers direct callers, so the store never writes
    // past capacity.
    if (!controls || count >= capacity)
        ReserveControl();
    controls[count] = control;
    return count++;
}

int GUIInterface::IndexOf(const CGUIControl* control) const
{
    // Linear search by pointer; returns -1 when the control is not on this form.
    for (int i = 0; i < count; ++i)
        if (controls[i] == control)
            return i;
    return -1;
}

// Precondition: index names a control on this form.
void GUIInterface::FocusIfNone(int index)
{
    if (focused != -1)
        return;
    focused = index;
    controls[index]->OnSetFocus();
}

int GUIInterface::AddLabel(int px, int py, const char* text, int font, uint32_t colour, int alignment)
{
    ReserveControl();
    return AppendControl(new CGUILabel(this, px, py, text, font, colour, alignment));
}

int GUIInterface::AddButton(int px, int py, int pw, int ph, const char* caption, const GUIColourScheme* look)
{
    ReserveControl();
    return AppendControl(new CGUIButton(this, px, py, pw, ph, caption, look));
}

int GUIInterface::AddCheckBox(int px, int py, int font, const char* caption, bool checked)
{
    ReserveControl();
    return AppendControl(new CGUICheckBox(this, px, py, font, caption, checked));
}

int GUIInterface::AddEditBox(int px, int py, int pw, int ph, const char* text, int font, int measureFont, int limit)
{
    ReserveControl();
    const int index = AppendControl(new CGUIEditBox(this, px, py, pw, ph, text, font, measureFont, limit));
    FocusIfNone(index);
    return index;
}

int GUIInterface::AddGroupBox(int px, int py, int pw, int ph, const char* caption, int font, uint32_t colour)
{
    ReserveControl();
    return AppendControl(new CGUIGroupBox(this, px, py, pw, ph, caption, font, colour));
}

int GUIInterface::AddSlider(int px, int py, int pw, int ph, int minimum, int maximum, int value)
{
    ReserveControl();
    const int index = AppendControl(new CGUISlider(this, px, py, pw, ph, minimum, maximum, value));
    FocusIfNone(index);
    return index;
}

void GUIInterface::OnMouseButtonDown(int px, int py)
{
    mouseX = px;
    mouseY = py;
    // An open list wins; otherwise the scan runs from the end, so where controls overlap the last
    // visible one added wins.
    int index = TopControlAt(px, py);
    for (int i = count - 1; i >= 0 && index < 0; --i)
        if (controls[i] && controls[i]->visible && controls[i]->HitTest(px, py))
            index = i;
    if (index < 0)
        return;
    // The control's handler and OnControlPressed may close or rebuild the form; a changed
    // generation or a shrunk count stops the method before it indexes the array again.
    const uint32_t gen = generation;
    pressed = index;
    controls[index]->OnMouseButtonDown(px, py);
    if (gen != generation || index >= count)
        return;
    OnControlPressed(index);
    if (gen != generation || index >= count)
        return;
    // Focus moves to the pressed control even if it cannot take focus. The old control is told
    // first, and that includes the same control when it is pressed again.
    if (focused >= 0 && focused < count)
        controls[focused]->OnKillFocus();
    controls[index]->OnSetFocus();
    focused = index;
}

void GUIInterface::OnMouseButtonUp(int px, int py)
{
    mouseX = px;
    mouseY = py;
    // A release with no press on record, or one whose control is gone, only clears the press.
    if (pressed < 0 || pressed >= count)
    {
        pressed = -1;
        return;
    }
    const int index = pressed;
    const uint32_t gen = generation;
    CGUIControl* control = controls[index];
    control->OnMouseButtonUp(px, py);
    // A click needs the release to land over the same control that took the press, on a form that
    // was not rebuilt meanwhile. pressed is cleared before OnControlClicked so the hook sees no
    // press.
    if (gen == generation && control->HitTest(px, py))
    {
        control->OnClick();
        if (gen == generation)
        {
            pressed = -1;
            OnControlClicked(index);
            return;
        }
    }
    pressed = -1;
}

void GUIInterface::OnMouseMove(int px, int py)
{
    mouseX = px;
    mouseY = py;
    int under = -1;
    // Priority rises over three steps: the last non-focused control hit, then the focused control,
    // then an open list.
    for (int i = 0; i < count; ++i)
        if (i != focused && controls[i] && controls[i]->visible && controls[i]->HitTest(px, py))
            under = i;
    if (focused >= 0 && focused < count && controls[focused]->visible && controls[focused]->HitTest(px, py))
        under = focused;
    if (const int top = TopControlAt(px, py); top >= 0)
        under = top;

    const uint32_t gen = generation;
    if (under >= 0)
    {
        // Moving within the hovered control only forwards the move.
        if (under == hovered)
        {
            controls[under]->OnMouseMove(px, py);
            return;
        }
        controls[under]->OnMouseEnter();
        if (gen != generation)
            return;
        if (hovered >= 0 && hovered < count)
            controls[hovered]->OnMouseLeave();
        // Only moving off a pressed control onto another cancels its press.
        if (pressed >= 0 && pressed < count && pressed != under)
        {
            controls[pressed]->OnMouseButtonUp(px, py);
            pressed = -1;
        }
        hovered = under;
        return;
    }
    // When nothing is under the pointer, the hovered control is left, and a press on it is
    // cancelled.
    if (hovered < 0 || hovered >= count)
    {
        hovered = -1;
        return;
    }
    controls[hovered]->OnMouseLeave();
    if (hovered == pressed)
    {
        controls[pressed]->OnMouseButtonUp(px, py);
        pressed = -1;
    }
    hovered = -1;
}

void GUIInterface::OnMouseWheelUp()
{
    if (hovered >= 0 && hovered < count)
        controls[hovered]->OnMouseWheelUp();
}

void GUIInterface::OnMouseWheelDown()
{
    if (hovered >= 0 && hovered < count)
        controls[hovered]->OnMouseWheelDown();
}

void GUIInterface::OnKey(int code)
{
    // Code 13 clicks enterControl and code 27 clicks escapeControl, whatever has focus; these run
    // before the focus test.
    for (const auto& [key, index] : {std::pair{13, enterControl}, std::pair{27, escapeControl}})
        if (code == key && index >= 0 && index < count)
        {
            const uint32_t gen = generation;
            controls[index]->OnClick();
            if (gen == generation)
                OnControlClicked(index);
            return;
        }
    // Any other key goes only to a focused control that can take focus.
    if (focused < 0 || focused >= count || !controls[focused]->CanFocus())
        return;
    // Codes 9 and 1033 move focus to the next control that can take it, wrapping to the start;
    // when none is found, focus becomes -1.
    if (code == 9 || code == 1033)
    {
        controls[focused]->OnKillFocus();
        int next = -1;
        for (int i = focused + 1; i < count && next < 0; ++i)
            if (controls[i]->CanFocus())
                next = i;
        for (int i = 0; i < count && next < 0; ++i)
            if (controls[i]->CanFocus())
                next = i;
        focused = next;
        if (next >= 0)
            controls[next]->OnSetFocus();
        return;
    }
    controls[focused]->OnKey(code);
}

int GUIInterface::TopControlAt(int px, int py) const
{
    // Scans from the end, which matches the order open lists are drawn in, so the one drawn last
    // is hit first.
    for (int i = count - 1; i >= 0; --i)
        if (controls[i] && controls[i]->visible && controls[i]->OnTop() && controls[i]->HitTest(px, py))
            return i;
    return -1;
}

// The focused control over the others, and an open list over all.
void GUIInterface::RenderControls()
{
    // Three passes: the ordinary controls except the focused one, then the focused one, then every
    // open list.
    auto drawn = [this](int i) { return controls[i] && controls[i]->visible; };
    for (int i = 0; i < count; ++i)
        if (i != focused && drawn(i) && !controls[i]->OnTop())
            controls[i]->Render();
    if (focused >= 0 && focused < count && drawn(focused) && !controls[focused]->OnTop())
        controls[focused]->Render();
    for (int i = 0; i < count; ++i)
        if (drawn(i) && controls[i]->OnTop())
            controls[i]->Render();
}

void GUIInterface::Render()
{
    // A hidden form draws neither its background nor its controls.
    if (!visible)
        return;
    if (background)
        background->Render(x, y);
    RenderControls();
}
