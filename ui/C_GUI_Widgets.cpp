/*
 * Implements the simple controls (label, button, check box, edit box, slider, wrapping text box
 * and group box) and the helpers they and the list controls share. The font and skin lookups
 * return null for an index out of range or an image that did not load, and a control then skips
 * that part of its drawing. Each control keeps its rect relative to its form and draws at GetAbsX
 * and GetAbsY, so moving a form moves its controls.
 */
#include "ui/C_GUI_Widgets.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
C2DFont* Font(int index)
{
    return index >= 0 && index < GameFontCount ? &GameFonts[index] : nullptr;
}

// Entries of the interface image table that hold the empty and ticked check box pictures.
constexpr int SkinCheckBox = 112;
constexpr int SkinCheckBoxTicked = 113;

bool IsBreak(char c)
{
    // Characters Wrap may break after; the nul test is needed because strchr also finds the
    // string's terminator.
    return c != 0 && std::strchr(" \\/-;:=?!$*", c) != nullptr;
}
} // namespace

void Frame(CGUIControl& c, int x0, int y0, int x1, int y1, uint32_t colour)
{
    // A black copy one pixel down and to the right gives the coloured outline a shadow.
    c.DrawRectLines(x0 + 1, y0 + 1, x1 + 1, y1 + 1, 0x000000);
    c.DrawRectLines(x0, y0, x1, y1, colour);
}

int GUITextWidth(int font, const char* text)
{
    return GlobalFunc::MeasureTextWidth(font, text ? text : "");
}

int GUILineHeight(int font)
{
    C2DFont* f = Font(font);
    return f ? f->lineHeight : 0;
}

C2DImage* GUISkinImage(int entry)
{
    // Null when the table is missing, the entry is out of range or its image has no size.
    if (!Images2D || entry < 0 || entry >= InterfaceImageCount)
        return nullptr;
    C2DImage& image = Images2D[entry];
    return image.width > 0 && image.height > 0 ? &image : nullptr;
}

void CGUILabel::Render()
{
    if (C2DFont* f = Font(font))
        f->PrintShadow(GetAbsX(), GetAbsY(), text, 0xFF000000u | (enabled ? colour : 0xAAAAAAu), alignment);
}

void CGUIButton::OnMouseButtonDown(int, int)
{
    if (!enabled)
        return;
    // The press sounds once however many down events arrive, and the release sounds only if the
    // pointer is still over the button.
    if (!pressed)
        ClickSound();
    pressed = 1;
}

void CGUIButton::OnMouseButtonUp(int, int)
{
    if (!enabled)
        return;
    if (hover)
        ClickSound();
    pressed = 0;
}

void CGUIButton::OnMouseEnter()
{
    if (enabled)
        hover = 1;
}

void CGUIButton::OnMouseLeave()
{
    if (enabled)
        hover = 0;
}

void CGUIButton::Render()
{
    // Later tests override earlier ones: disabled beats pressed, and pressed beats hover.
    uint32_t colour = look.normal;
    C2DImage* image = look.imageNormal;
    if (hover)
        colour = look.hover, image = look.imageHover;
    if (pressed)
        colour = look.pressed, image = look.imagePressed;
    if (!enabled)
        colour = look.disabled, image = look.imageDisabled;
    const int ax = GetAbsX(), ay = GetAbsY();
    if (image)
        image->Render(ax, ay);
    if (C2DFont* f = Font(look.font))
        f->PrintShadow(ax + w / 2, ay, caption, 0xFF000000u | colour, 2);
}

CGUICheckBox::CGUICheckBox(GUIInterface* owner, int px, int py, int fnt, const char* cap, bool isChecked)
    : CGUIControl(owner, px, py, 0, 0), caption(cap ? cap : ""), checked(isChecked ? 1 : 0), font(fnt)
{
    // Sized to its text: one line high, and as wide as the text plus a square of line height for
    // the box.
    h = GUILineHeight(font);
    w = GUITextWidth(font, caption) + h;
}

void CGUICheckBox::OnMouseButtonDown(int, int)
{
    if (!pressed)
        ClickSound();
    pressed = 1;
    // Toggles on the press rather than the click, so a press dragged off the box still changes its
    // state.
    checked = !checked;
}

void CGUICheckBox::OnMouseButtonUp(int, int)
{
    if (hover)
        ClickSound();
    pressed = 0;
}

void CGUICheckBox::Render()
{
    const int ax = GetAbsX(), ay = GetAbsY();
    const uint32_t colour = pressed ? 0xFF0000u : hover ? 0xFFFFFFu : 0xFFFF00u;
    if (C2DFont* f = Font(font))
        f->PrintShadow(ax + h, ay, caption, 0xFF000000u | colour, 0);
    // The box is two thirds of the line height and centred in it: an 18-high line gives a 12-pixel
    // box 3 pixels down.
    const int side = 2 * h / 3;
    if (C2DImage* box = GUISkinImage(checked ? SkinCheckBoxTicked : SkinCheckBox))
        box->RenderStretch(ax, ay + h / 6, side, side, true);
}

CGUIEditBox::CGUIEditBox(GUIInterface* owner, int px, int py, int pw, int ph, const char* txt, int fnt, int measure,
                         int lim)
    : CGUIControl(owner, px, py, pw, ph), text(txt ? txt : ""), measureFont(measure), limit(lim), font(fnt)
{
    // caret indexes the character before the insertion point, with -1 meaning before the first, so
    // this places the caret after the last character.
    caret = text.Length() - 1;
}

int CGUIEditBox::GetIntValue()
{
    // Base-10 parse; text without a leading number gives 0.
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

bool CGUIEditBox::LimitBroken() const
{
    // Fails when the text is too wide to show in the box with a 10-pixel margin. Otherwise a
    // measuring font limits the rendered width, and without one (below 0) the character count is
    // limited.
    if (GUITextWidth(font, text) > w - 10)
        return true;
    if (measureFont >= 0)
        return GUITextWidth(measureFont, text) > limit;
    return text.Length() > limit;
}

// Only Windows-1252 characters 32-255 are typed; other codes are ignored.
void CGUIEditBox::OnKey(int code)
{
    std::string s(text.c_str());
    const int length = static_cast<int>(s.size());
    switch (code)
    {
    // 1060 and 1059 jump to before the first or after the last character; 1061 and 1063 step by
    // one, staying within -1 to length-1.
    case 1060: caret = -1; return;
    case 1059: caret = length - 1; return;
    case 1061:
        if (caret >= 0)
            --caret;
        return;
    case 1063:
        if (caret < length - 1)
            ++caret;
        return;
    // Deletes the character just before the insertion point; does nothing when the caret is before
    // the first character.
    case 8:
        if (length > 0 && caret >= 0 && caret < length)
        {
            s.erase(static_cast<size_t>(caret), 1);
            text = s.c_str();
            --caret;
        }
        return;
    default: break;
    }
    if (code < 32 || code > 255)
        return;
    // Inserts after the caret and advances it: on "abc" with caret 2, 'x' gives "abcx" and caret
    // 3. If that breaks the limit, code 8 removes the x and puts the caret back at 2.
    s.insert(static_cast<size_t>(caret + 1), 1, static_cast<char>(code));
    text = s.c_str();
    ++caret;
    if (LimitBroken())
        OnKey(8);
}

void CGUIEditBox::Render()
{
    const int ax = GetAbsX(), ay = GetAbsY();
    const uint32_t colour = focused ? 0xFFFFFFu : 0xFFFF00u;
    DrawBox(ax, ay, ax + w, ay + h, 0x000000, 64);
    Frame(*this, ax, ay, ax + w, ay + h, colour);
    C2DFont* f = Font(font);
    if (f)
        f->PrintShadow(ax + 2, ay + 2, text, 0xFF000000u | colour, 0);
    // Blinks: the caret shows while the tick count divided by 500 is even.
    if (focused && (plat::GetTickCount() / 500) % 2 == 0)
    {
        // The caret sits under the text up to the insertion point, and an offset shadow box is
        // drawn before it.
        const std::string head(text.c_str(), static_cast<size_t>(caret + 1));
        const int cx = ax + 2 + GUITextWidth(font, head.c_str()) + 2;
        const int cy = ay + 2 + GUILineHeight(font);
        ::DrawBox(cx + 2, cy + 2, cx + 7, cy + 4, 0xA0000000u);
        DrawBox(cx, cy, cx + 5, cy + 2, colour);
    }
}

CGUISlider::CGUISlider(GUIInterface* owner, int px, int py, int pw, int ph, int lo, int hi, int v)
    : CGUIControl(owner, px, py, pw, ph), minimum(lo), maximum(hi), value(v)
{
    if (C2DImage* thumb = GUISkinImage(SkinSlider))
    {
        // The thumb keeps the skin image's proportions at the slider's height less 2.
        const float scale = static_cast<float>(h - 2) / static_cast<float>(thumb->height);
        thumbWidth = static_cast<int>(static_cast<float>(thumb->width) * scale);
        thumbHeight = static_cast<int>(static_cast<float>(thumb->height) * scale);
    }
}

// Without a range the value stays at the minimum.
void CGUISlider::DragTo(int mouse)
{
    dragging = 1;
    if (maximum <= minimum)
        value = minimum;
    else
    {
        // step is pixels per value, and the half step rounds to the nearest value. Width 110,
        // thumb 10 and range 0 to 10 give step 10; a pointer 23 pixels past the half-thumb point
        // gives (23+5)/10, value 2.
        const float step = static_cast<float>(w - thumbWidth) / static_cast<float>(maximum - minimum);
        const float offset = static_cast<float>(mouse - thumbWidth / 2 - GetAbsX()) + step * 0.5f;
        int v = minimum + static_cast<int>(offset / step);
        value = v < minimum ? minimum : v > maximum ? maximum : v;
    }
    // Every press and drag step reports to the form as a click on this slider, so OnControlClicked
    // runs on each change of position.
    if (parent)
        parent->OnControlClicked(parent->IndexOf(this));
}

void CGUISlider::OnMouseButtonDown(int px, int)
{
    DragTo(px);
}

void CGUISlider::OnMouseMove(int px, int)
{
    if (dragging)
        DragTo(px);
}

void CGUISlider::Render()
{
    const int ax = GetAbsX(), ay = GetAbsY();
    const uint32_t colour = dragging ? 0xFF0000u : hover ? 0xFFFFFFu : 0xFFFF00u;
    DrawBox(ax, ay, ax + w, ay + h, 0x000000, 64);
    Frame(*this, ax, ay, ax + w, ay + h, colour);
    C2DImage* thumb = GUISkinImage(SkinSlider);
    if (!thumb || maximum <= minimum)
        return;
    const float share = static_cast<float>(value - minimum) / static_cast<float>(maximum - minimum);
    // The thumb travels across the width less the thumb and 3 pixels, in proportion to the value
    // within the range.
    const int tx = ax + 2 + static_cast<int>(share * static_cast<float>(w - thumbWidth - 3));
    thumb->RenderStretch(tx, ay + 2, thumbWidth - 1, thumbHeight - 1, true);
}

CGUITextBox::CGUITextBox(GUIInterface* owner, int px, int py, int pw, const char* txt, int fnt, uint32_t col, int align)
    : CGUIControl(owner, px, py, pw, 0), text(txt ? txt : ""), colour(col), font(fnt), alignment(align)
{
    Wrap();
}

void CGUITextBox::Wrap()
{
    lines.Clear();
    const std::string s(text.c_str());
    size_t start = 0;
    long lastBreak = -1;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A line grows one character at a time until it is wider than w. The break then falls
        // after the last break character since the line began, or before the current character
        // when there is none.
        if (GUITextWidth(font, s.substr(start, i - start + 1).c_str()) > w)
        {
            size_t end = i;
            // If w fits "hello wor" but not "hello worl", the space at 5 is the last break, so
            // "hello " becomes a line and the next one starts at "worl".
            if (lastBreak >= static_cast<long>(start))
                end = static_cast<size_t>(lastBreak) + 1;
            // A first character that is already wider than w adds no line and stays in the next
            // one.
            if (end > start)
            {
                lines.Add(s.substr(start, end - start).c_str());
                start = end;
            }
            lastBreak = -1;
        }
        if (IsBreak(s[i]))
            lastBreak = static_cast<long>(i);
    }
    if (start < s.size())
        lines.Add(s.substr(start).c_str());
}

void CGUITextBox::Render()
{
    C2DFont* f = Font(font);
    if (!f)
        return;
    const int ax = GetAbsX(), ay = GetAbsY();
    for (int n = 0; n < lines.count; ++n)
        f->PrintShadow(ax, ay + n * f->lineHeight, *lines.items[n], 0xFF000000u | colour, alignment);
}

void CGUIGroupBox::Render()
{
    C2DFont* f = Font(font);
    // m is half a line height, so the top edge runs through the middle of the caption.
    const int m = f ? f->lineHeight / 2 : 0;
    const int ax = GetAbsX(), ay = GetAbsY();
    if (f)
        f->PrintShadow(ax + m + 5, ay, caption, 0xFF000000u | colour, 0);
    const int top = ay + m;
    const int gap = ax + m + GUITextWidth(font, caption) + 10;
    // The first pass draws a black shadow one pixel down and to the right, the second draws the
    // colour. The top edge is split to leave a gap from ax+m to just past the caption.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int d = pass == 0 ? 1 : 0;
        const uint32_t c = pass == 0 ? 0x000000u : colour;
        DrawLine(ax + d, top + d, ax + m + d, top + d, c);
        DrawLine(ax + d, top + d, ax + d, ay + h + d, c);
        DrawLine(ax + d, ay + h + d, ax + w + d, ay + h + d, c);
        DrawLine(ax + w + d, ay + h + d, ax + w + d, top + d, c);
        DrawLine(ax + w + d, top + d, gap + d, top + d, c);
    }
}
