/*
 * Draws a setup page's controls into a picture and turns keyboard and mouse messages into changes
 * of control state. DrawPage fills the background according to the skin setting, draws each
 * visible control by kind, and for every skin other than 1 adds a caption band; PresentPage draws
 * into a fresh picture and hands its pixels to the page's window. HandlePageMessage changes focus,
 * pressed, checked, selection, scroll and edit text in place, and returns a control id when a
 * button fires, -1 for a click on a tree check image, IDCANCEL for Escape, and 0 otherwise.
 * page.focus is an index into page.controls, and a negative or out-of-range value means no control
 * has focus.
 */
#include "installer/Setup_Pages.h"

#include "platform/P_PictureWindow.h"
#include "platform/P_Window.h"

#include <algorithm>
#include <dirent.h>

namespace setup
{

// Returns a pointer into the controls vector, which becomes invalid if the vector is resized.
TControl* TPageWindow::Find(int id)
{
    for (TControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Gives the vector position of the first control with this id, or -1 if there is none.
int TPageWindow::Index(int id) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].id == id)
            return (int)i;
    return -1;
}

namespace
{
// Skins 1 and 2 have their own looks, and any other value gets the plain grey look.
int Skin()
{
    return g.script.Int(SETTINGS_SKIN);
}

// Reads the integer setting at the given settings offset and converts it from colour-ref form into
// the picture's pixel format.
uint32_t Colour(int offset)
{
    return FromColorRef(g.script.Int(offset));
}

// List rows are the font height plus 2 pixels. Drawing and click hit-testing both use this value,
// so they stay aligned.
int RowHeight()
{
    return g_fontSans.height + 2;
}

// Skin 1 takes its face and text colours from the settings, skin 2 draws a gradient that is
// reversed while pressed, and other skins use a fixed grey face. The text is centred and moves 1
// pixel right and down while pressed. For example, with w 75 and a text width of 35, tx is c.x +
// 20, or c.x + 21 when pressed.
void DrawButton(TPicture& p, const TControl& c, bool focused)
{
    int skin = Skin();
    uint32_t text = 0xFF000000u;
    if (skin == 1)
    {
        p.Fill(c.x, c.y, c.w, c.h, Colour(1628));
        p.Edge(c.x, c.y, c.w, c.h, c.pressed);
        text = !c.enabled ? Colour(1636) : (c.pressed || focused) ? Colour(1648) : Colour(1632);
    }
    else if (skin == 2)
    {
        if (c.pressed)
            p.GradientV(c.x, c.y, c.w, c.h, Colour(1616), Colour(1612));
        else
            p.GradientV(c.x, c.y, c.w, c.h, Colour(1612), Colour(1616));
        p.Frame(c.x, c.y, c.w, c.h, 0xFF808080u);
        text = c.enabled ? 0xFF000000u : 0xFF7B7B7Bu;
    }
    else
    {
        p.Fill(c.x, c.y, c.w, c.h, 0xFFD4D0C8u);
        p.Edge(c.x, c.y, c.w, c.h, c.pressed);
        text = c.enabled ? 0xFF000000u : 0xFF808080u;
    }
    const TBakedFont& f = skin == 2 ? g_fontSansBold : g_fontSans;
    int tw = TextWidth(f, c.text, true);
    int d = c.pressed ? 1 : 0;
    int tx = c.x + (c.w - tw) / 2 + d, ty = c.y + (c.h - f.height) / 2 + d;
    // On skin 2, disabled text gets a white copy 1 pixel lower and to the right, under the grey
    // text.
    if (skin == 2 && !c.enabled)
        p.Text(f, tx + 1, ty + 1, c.text, 0xFFFFFFFFu, true);
    p.Text(f, tx, ty, c.text, text, true);
    if (focused)
        p.Frame(c.x + 3, c.y + 3, c.w - 6, c.h - 6, 0xFF404040u);
}

// Skin 1 picks different setting colours for title and normal text, while other skins grey out
// only disabled controls.
uint32_t TextColour(const TControl& c)
{
    if (Skin() == 1)
        return c.title ? Colour(1620) : Colour(1624);
    return c.enabled ? 0xFF000000u : 0xFF808080u;
}

uint32_t FieldColour()
{
    return Skin() == 1 ? Colour(1652) : 0xFFFFFFFFu;
}

// Lines start at index first, with a negative value treated as 0, and drawing stops at the first
// line that would not fully fit. For example, with h 40 and a font height of 13, lines are drawn
// at +2 and +15, and a third line at +28 would end at 41, so it is left out.
void DrawLines(TPicture& p, const TControl& c, const std::vector<std::string>& lines, int first, uint32_t colour,
               const TBakedFont& f = g_fontSans)
{
    int y = c.y + 2;
    for (size_t i = (size_t)std::max(first, 0); i < lines.size() && y + f.height <= c.y + c.h; ++i)
    {
        p.Text(f, c.x + 3, y, lines[i], colour);
        y += f.height;
    }
}
} // namespace

// A radio button can take focus only while it is checked, so Tab reaches only the chosen radio.
bool Focusable(const TControl& c)
{
    if (!c.visible || !c.enabled)
        return false;
    if (c.kind == CK_RADIO)
        return c.checked;
    return c.kind == CK_BUTTON || c.kind == CK_EDIT || c.kind == CK_LIST || c.kind == CK_TREE;
}

void DrawPage(TPageWindow& page, TPicture& p)
{
    int skin = Skin();
    p.Resize(page.width, page.height);
    if (skin == 1 || skin == 2)
        p.GradientV(0, 0, p.w, p.h, Colour(1612), Colour(1616));
    else
        p.Fill(0, 0, p.w, p.h, 0xFFD4D0C8u);
    for (size_t i = 0; i < page.controls.size(); ++i)
    {
        TControl& c = page.controls[i];
        if (!c.visible)
            continue;
        bool focused = (int)i == page.focus;
        switch (c.kind)
        {
        case CK_BUTTON:
            if (c.picture)
            {
                // A picture button with picture 155 shows picture 156 while pressed and, unlike
                // other picture buttons, also gets an edge and centred bold white text.
                const TBakedPicture* pic = FindPicture(c.pressed && c.picture == 155 ? 156 : c.picture);
                if (pic)
                    p.Stretch(pic->pixels, pic->w, pic->h, c.x, c.y, c.w, c.h);
                if (c.picture == 155)
                {
                    p.Edge(c.x, c.y, c.w, c.h, !c.pressed);
                    int tw = TextWidth(g_fontSansBold, c.text);
                    p.Text(g_fontSansBold, c.x + (c.w - tw) / 2, c.y + (c.h - g_fontSans.height) / 2, c.text, 0xFFFFFFFFu);
                }
            }
            else
                DrawButton(p, c, focused);
            break;
        case CK_PICTURE:
            if (const TBakedPicture* pic = FindPicture(c.picture))
                p.Stretch(pic->pixels, pic->w, pic->h, c.x, c.y, c.w, c.h);
            if (!c.text.empty())
                p.Text(g_fontSansBold, c.x + 8, c.y + 8, c.text, 0xFF000000u);
            break;
        case CK_SEPARATOR:
            p.Fill(c.x, c.y, c.w, 1, 0xFF808080u);
            p.Fill(c.x, c.y + 1, c.w, 1, 0xFFFFFFFFu);
            break;
        case CK_GROUP:
            p.Frame(c.x, c.y + 5, c.w, c.h - 5, 0xFF808080u);
            if (!c.text.empty())
            {
                int tw = TextWidth(g_fontSans, c.text, true);
                // The label's background hides the frame line: skin 1 uses a setting colour, and
                // other skins copy the pixel already at the control's top-left corner.
                p.Fill(c.x + 6, c.y, tw + 4, g_fontSans.height, skin == 1 ? Colour(1628) : p.px[(size_t)c.y * p.w + c.x]);
                p.Text(g_fontSans, c.x + 8, c.y - 1, c.text, TextColour(c), true);
            }
            break;
        case CK_STATIC:
        {
            const TBakedFont& f = c.bold ? g_fontSansBold : g_fontSans;
            DrawLines(p, c, WrapText(f, c.text, c.w - 4), 0, TextColour(c), f);
        }
            break;
        case CK_EDIT: {
            p.Fill(c.x, c.y, c.w, c.h, FieldColour());
            p.Edge(c.x, c.y, c.w, c.h, true);
            uint32_t tc = Skin() == 1 ? Colour(1624) : 0xFF000000u;
            if (c.multiline)
                DrawLines(p, c, WrapText(g_fontSans, c.text, c.w - 10), c.scroll, tc);
            else
            {
                // A single-line field shows the end of its text: leading bytes are removed until
                // the rest fits within w - 8, so the text next to the caret stays visible.
                std::string shown = c.text;
                while (!shown.empty() && TextWidth(g_fontSans, shown) > c.w - 8)
                    shown.erase(0, 1);
                int tw = p.Text(g_fontSans, c.x + 3, c.y + (c.h - g_fontSans.height) / 2, shown, tc);
                // The caret is a 1-pixel bar placed just after the drawn text, using the width
                // that Text returns.
                if (focused)
                    p.Fill(c.x + 4 + tw, c.y + 3, 1, c.h - 6, tc);
            }
            if (focused)
                p.Frame(c.x + 1, c.y + 1, c.w - 2, c.h - 2, 0xFF000080u);
            break;
        }
        case CK_LIST: {
            p.Fill(c.x, c.y, c.w, c.h, FieldColour());
            p.Edge(c.x, c.y, c.w, c.h, true);
            int y = c.y + 2;
            for (size_t r = (size_t)c.scroll; r < c.items.size() && y + RowHeight() <= c.y + c.h; ++r, y += RowHeight())
            {
                bool sel = (int)r == c.selected;
                if (sel)
                    p.Fill(c.x + 2, y, c.w - 4, RowHeight(), 0xFF000080u);
                p.Text(g_fontSans, c.x + 4, y + 1, c.items[r], sel ? 0xFFFFFFFFu : TextColour(c));
            }
            if (focused)
                p.Frame(c.x + 1, c.y + 1, c.w - 2, c.h - 2, 0xFF000080u);
            break;
        }
        case CK_TREE: {
            p.Fill(c.x, c.y, c.w, c.h, FieldColour());
            p.Edge(c.x, c.y, c.w, c.h, true);
            // Tree rows are 18 pixels high and indented 16 pixels per depth. The check picture's
            // first 16 columns hold the unticked image and the next 16 the ticked one, and its
            // pixels are copied straight in, clipped at the picture's right and bottom edges.
            const TBakedPicture* checks = FindPicture(142);
            int y = c.y + 2;
            for (size_t r = (size_t)c.scroll; r < c.rows.size() && y + 18 <= c.y + c.h; ++r, y += 18)
            {
                const TTreeRow& row = c.rows[r];
                int x = c.x + 4 + row.depth * 16;
                if (checks)
                {
                    const uint32_t* src = checks->pixels + (row.component->selected ? 16 : 0);
                    for (int j = 0; j < 16; ++j)
                        for (int i = 0; i < 16; ++i)
                            if (y + 1 + j < p.h && x + i < p.w)
                                p.px[(size_t)(y + 1 + j) * p.w + x + i] = src[j * checks->w + i];
                }
                std::string label;
                // Uses the text found under the component's display key when the lookup returns 2,
                // and otherwise falls back to the component name.
                if (row.component->displayKey.empty() || LookupText(label, row.component->displayKey.c_str()) != 2)
                    label = row.component->name;
                bool sel = (int)r == c.selected;
                int tw = TextWidth(g_fontSans, label);
                if (sel)
                    p.Fill(x + 19, y, tw + 4, 18, 0xFF000080u);
                p.Text(g_fontSans, x + 21, y + 3, label, sel ? 0xFFFFFFFFu : TextColour(c));
            }
            if (focused)
                p.Frame(c.x + 1, c.y + 1, c.w - 2, c.h - 2, 0xFF000080u);
            break;
        }
        case CK_RADIO: {
            int cy = c.y + c.h / 2;
            p.Frame(c.x, cy - 6, 12, 12, 0xFF404040u);
            p.Fill(c.x + 1, cy - 5, 10, 10, 0xFFFFFFFFu);
            if (c.checked)
                p.Fill(c.x + 3, cy - 3, 6, 6, 0xFF000000u);
            p.Text(g_fontSans, c.x + 18, cy - g_fontSans.height / 2, c.text, TextColour(c), true);
            if (focused)
                p.Frame(c.x + 16, cy - g_fontSans.height / 2 - 1, TextWidth(g_fontSans, c.text, true) + 4,
                        g_fontSans.height + 2, 0xFF404040u);
            break;
        }
        case CK_PROGRESS: {
            p.Fill(c.x, c.y, c.w, c.h, 0xFFFFFFFFu);
            p.Edge(c.x, c.y, c.w, c.h, true);
            // Progress above range is clamped, and a range of 0 or less draws an empty bar. The
            // product is taken in 64 bits. For example, with w 204, range 50 and progress 25, (200
            // × 25) / 50 gives a 100-pixel bar.
            int done = c.range > 0 ? (int)((int64_t)(c.w - 4) * std::min(c.progress, c.range) / c.range) : 0;
            p.Fill(c.x + 2, c.y + 2, done, c.h - 4, 0xFF000080u);
            break;
        }
        }
    }
    // The caption is drawn after the controls, so it covers anything placed in the top 18 rows.
    if (skin != 1)
    {
        // A drawn caption.
        p.GradientV(0, 0, p.w, 18, 0xFF0A246Au, 0xFFA6CAF0u);
        p.Text(g_fontSansBold, 6, 3, "Setup", 0xFFFFFFFFu);
    }
}

// Does nothing for a page without a window.
void PresentPage(TPageWindow& page)
{
    if (!page.window)
        return;
    TPicture pic;
    DrawPage(page, pic);
    plat::PresentPicture(page.window, pic.px.data(), pic.w, pic.h);
}

// Tries at most n positions, wrapping around the ends. With no focus, a forward step starts at
// index 0 and a backward step at n - 1. If no control can take focus, the focus stays unchanged.
void MoveFocus(TPageWindow& page, int step)
{
    int n = (int)page.controls.size();
    if (!n)
        return;
    int i = page.focus;
    for (int k = 0; k < n; ++k)
    {
        i = ((i < 0 ? (step > 0 ? -1 : 0) : i) + step + n) % n;
        if (Focusable(page.controls[(size_t)i]))
        {
            page.focus = i;
            return;
        }
    }
}

namespace
{
// Removes one UTF-8 code point by dropping continuation bytes and then the lead byte. For example,
// "aé" (61 C3 A9) becomes "a".
void EraseLastChar(std::string& s)
{
    while (!s.empty() && ((unsigned char)s.back() & 0xC0) == 0x80)
        s.pop_back();
    if (!s.empty())
        s.pop_back();
}

// Matches the character after the first '&' of each visible, enabled control, ignoring case. The
// first matching button's id is returned. A matching radio is checked and focused but the search
// goes on, so such a match returns 0 unless a later button also matches.
int ButtonOfAccelerator(TPageWindow& page, char letter)
{
    char up = (char)toupper((unsigned char)letter);
    for (size_t i = 0; i < page.controls.size(); ++i)
    {
        TControl& c = page.controls[i];
        size_t amp = c.text.find('&');
        if (!c.visible || !c.enabled || amp == std::string::npos || amp + 1 >= c.text.size())
            continue;
        if (toupper((unsigned char)c.text[amp + 1]) != up)
            continue;
        if (c.kind == CK_BUTTON)
            return c.id;
        if (c.kind == CK_RADIO)
        {
            for (TControl& o : page.controls)
                if (o.kind == CK_RADIO)
                    o.checked = false;
            c.checked = true;
            page.focus = (int)i;
        }
    }
    return 0;
}

// After the move, scroll is adjusted so the selection is visible. For example, a tree of height
// 100 shows (96 / 18) = 5 rows, so selecting row 7 with scroll 0 sets scroll to 3.
void ListKey(TControl& c, int count, uint32_t vk)
{
    if (!count)
        return;
    int visibleRows = std::max(1, (c.h - 4) / (c.kind == CK_TREE ? 18 : RowHeight()));
    if (vk == plat::VK_UP) c.selected = std::max(0, c.selected - 1);
    else if (vk == plat::VK_DOWN) c.selected = std::min(count - 1, c.selected + 1);
    else if (vk == plat::VK_HOME) c.selected = 0;
    else if (vk == plat::VK_END) c.selected = count - 1;
    else if (vk == plat::VK_PRIOR) c.selected = std::max(0, c.selected - visibleRows);
    else if (vk == plat::VK_NEXT) c.selected = std::min(count - 1, c.selected + visibleRows);
    if (c.selected < c.scroll) c.scroll = c.selected;
    if (c.selected >= c.scroll + visibleRows) c.scroll = c.selected - visibleRows + 1;
}
} // namespace

int HandlePageMessage(TPageWindow& page, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    TControl* f = page.focus >= 0 && page.focus < (int)page.controls.size() ? &page.controls[(size_t)page.focus] : nullptr;
    switch (message)
    {
    case plat::WM_SYSKEYDOWN:
        // Alt with a letter or digit goes to the accelerator search, which may return a button id.
        if ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9'))
            return ButtonOfAccelerator(page, (char)wParam);
        return 0;
    case plat::WM_KEYDOWN:
        if (wParam == plat::VK_TAB)
        {
            bool shift = (plat::GetKeyModifiers() & 1) != 0;
            MoveFocus(page, shift ? -1 : 1);
            return 0;
        }
        // Enter fires the focused button. Otherwise it fires ID_NEXT, or ID_OK_PANEL if there is
        // no Next, but only when that control is enabled and visible.
        if (wParam == plat::VK_RETURN)
        {
            if (f && f->kind == CK_BUTTON)
                return f->id;
            TControl* def = page.Find(ID_NEXT);
            if (!def)
                def = page.Find(ID_OK_PANEL);
            return def && def->enabled && def->visible ? def->id : 0;
        }
        if (wParam == plat::VK_ESCAPE)
            return IDCANCEL;
        if (!f)
            return 0;
        if (wParam == plat::VK_SPACE && f->kind == CK_BUTTON)
            return f->id;
        if (f->kind == CK_LIST)
            ListKey(*f, (int)f->items.size(), (uint32_t)wParam);
        else if (f->kind == CK_TREE)
            ListKey(*f, (int)f->rows.size(), (uint32_t)wParam);
        else if (f->kind == CK_EDIT && f->multiline)
        {
            // Down and Up scroll one line, and Page Down and Page Up scroll ten. Up and Page Up
            // stop at 0.
            if (wParam == plat::VK_DOWN || wParam == plat::VK_NEXT)
                f->scroll += wParam == plat::VK_DOWN ? 1 : 10;
            else if (wParam == plat::VK_UP || wParam == plat::VK_PRIOR)
                f->scroll = std::max(0, f->scroll - (wParam == plat::VK_UP ? 1 : 10));
            else if (wParam == plat::VK_HOME)
                f->scroll = 0;
        }
        else if (f->kind == CK_RADIO && (wParam == plat::VK_DOWN || wParam == plat::VK_UP || wParam == plat::VK_LEFT ||
                                         wParam == plat::VK_RIGHT))
        {
            // Arrow keys move the check and focus to the nearest radio in that direction, in
            // control order, wrapping around the list.
            int step = wParam == plat::VK_DOWN || wParam == plat::VK_RIGHT ? 1 : -1;
            int n = (int)page.controls.size();
            for (int k = 1; k < n; ++k)
            {
                int j = ((page.focus + step * k) % n + n) % n;
                if (page.controls[(size_t)j].kind == CK_RADIO)
                {
                    f->checked = false;
                    page.controls[(size_t)j].checked = true;
                    page.focus = j;
                    break;
                }
            }
        }
        return 0;
    case plat::WM_CHAR:
        if (f && f->kind == CK_EDIT && !f->readonly)
        {
            // Code 8 deletes the last character. Codes 32 to 255 are taken as Windows-1252 and
            // stored as UTF-8, and the limit counts the text's length in Windows-1252 bytes.
            if (wParam == 8)
                EraseLastChar(f->text);
            else if (wParam >= 32 && wParam < 256)
            {
                std::string ch = Cp1252ToUtf8(std::string(1, (char)wParam));
                if (Utf8ToCp1252(f->text).size() + 1 <= f->limit)
                    f->text += ch;
            }
        }
        return 0;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP: {
        // The low and high 16 bits of lParam are the signed x and y coordinates.
        int x = (int16_t)(lParam & 0xFFFF), y = (int16_t)((lParam >> 16) & 0xFFFF);
        for (size_t i = 0; i < page.controls.size(); ++i)
        {
            TControl& c = page.controls[i];
            if (!c.visible || !c.enabled || x < c.x || y < c.y || x >= c.x + c.w || y >= c.y + c.h)
                continue;
            // A button is pressed on mouse-down and fires on mouse-up only if it is still marked
            // pressed, so a release over a different button does not fire it. Picture buttons
            // never take focus.
            if (c.kind == CK_BUTTON)
            {
                if (message == plat::WM_LBUTTONDOWN)
                {
                    c.pressed = true;
                    if (!c.picture)
                        page.focus = (int)i;
                    return 0;
                }
                bool was = c.pressed;
                c.pressed = false;
                return was ? c.id : 0;
            }
            if (message != plat::WM_LBUTTONDOWN)
                continue;
            if (c.kind == CK_EDIT || c.kind == CK_LIST || c.kind == CK_TREE)
                page.focus = (int)i;
            if (c.kind == CK_LIST)
            {
                int r = c.scroll + (y - c.y - 2) / RowHeight();
                if (r >= 0 && r < (int)c.items.size())
                    c.selected = r;
            }
            else if (c.kind == CK_TREE)
            {
                // Rows are found with the same 18-pixel height used for drawing. A click within
                // the row's 16-pixel check image returns -1 so the caller can toggle it.
                int r = c.scroll + (y - c.y - 2) / 18;
                if (r >= 0 && r < (int)c.rows.size())
                {
                    c.selected = r;
                    int bx = c.x + 4 + c.rows[(size_t)r].depth * 16;
                    if (x >= bx && x < bx + 16)
                        return -1; // a click on the check image toggles
                }
            }
            else if (c.kind == CK_RADIO)
            {
                for (TControl& o : page.controls)
                    if (o.kind == CK_RADIO)
                        o.checked = false;
                c.checked = true;
                page.focus = (int)i;
            }
            return 0;
        }
        // A release or press outside every enabled control clears the pressed state of all
        // controls.
        for (TControl& c : page.controls)
            c.pressed = false;
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace setup
