/*
 * Provides the two list controls and the splitter that fills their CStrList from ';'-separated
 * text. The combo box opens in place: the press grows its own rect to hold the closed row plus one
 * row per item and remembers the closed rect. While open, OnTop makes the form hit and draw it
 * above the others, until Close restores the rect. The list box shows visibleRows rows starting at
 * topRow, with a scroll bar whose thumb the wheel or a drag moves; DragTo and Scroll keep
 * thumbPosition and topRow in step.
 */
#include "ui/C_GUI_Lists.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "ui/C_GUI_Widgets.h"

#include <string>

namespace
{
void Print(int font, int x, int y, const char* text, uint32_t colour)
{
    // An out-of-range font draws nothing.
    if (font >= 0 && font < GameFontCount)
        GameFonts[font].PrintShadow(x, y, text, 0xFF000000u | colour, 0);
}
} // namespace

void SplitItems(const char* text, CStrList& items)
{
    items.Clear();
    if (!text || !*text)
        return;
    const std::string s(text);
    size_t start = 0;
    // Every ';' closes an item, and the tail after the last one is always added: "A;;B;" gives A,
    // an empty item, B and a final empty item.
    for (size_t sep; (sep = s.find(';', start)) != std::string::npos; start = sep + 1)
        items.Add(s.substr(start, sep - start).c_str());
    items.Add(s.substr(start).c_str());
}

CGUIComboBox::CGUIComboBox(GUIInterface* owner, int px, int py, int pw, int ph, int fnt, const char* itemText, int sel)
    : CGUIControl(owner, px, py, pw, ph), selected(sel), font(fnt)
{
    SplitItems(itemText, items);
}

void CGUIComboBox::SetItems(const char* itemText)
{
    SplitItems(itemText, items);
}

void CGUIComboBox::OnMouseButtonDown(int, int)
{
    if (open)
    {
        openedByPress = 0; // a later press: its release chooses or closes
        return;
    }
    ClickSound();
    // The closed rect is saved so that Close can restore it exactly.
    savedW = w, savedH = h, savedX = x, savedY = y;
    open = 1;
    openedByPress = 1;
    hot = -1;
    // One row per item plus the closed row: 3 items of height 20 make the list 80 high.
    h = (items.count + 1) * savedH;
    const int formHeight = parent ? parent->h : 768;
    // Opens upward when it would pass the form's bottom. At y 700 on a 768-high form, 700+80 is
    // not below 768, so y moves up by 60 to 640 and the closed row stays at 700.
    downward = y + h < formHeight ? 1 : 0;
    if (!downward)
        y -= items.count * savedH;
}

void CGUIComboBox::Close()
{
    open = 0;
    openedByPress = 0;
    w = savedW, h = savedH, x = savedX, y = savedY;
}

// The release of the press that opened the list leaves it open unless it lands on an item (a
// plain click opens the list; press, drag and release chooses at once).
void CGUIComboBox::OnClick()
{
    if (!open)
        return;
    // The hot row is recomputed from the form's last pointer position, since no move may have
    // arrived since the press.
    if (parent)
        OnMouseMove(parent->mouseX, parent->mouseY);
    const bool opening = openedByPress != 0;
    openedByPress = 0;
    // Any other release chooses the hot item, if there is one, and closes; a release outside the
    // items closes with the choice unchanged.
    if (opening && hot < 0)
        return;
    ClickSound();
    if (hot >= 0)
        selected = hot;
    Close();
}

void CGUIComboBox::OnMouseMove(int, int py)
{
    if (!open || savedH <= 0)
        return;
    // Rows count from the list's top in closed-row heights. Opening downward, row 0 is the closed
    // row and row 2 is item 1; opening upward, the items come first and the closed row is last.
    const int row = (py - GetAbsY()) / savedH;
    if (downward)
        hot = row >= 1 && row - 1 < items.count ? row - 1 : -1;
    else
        hot = row >= 0 && row < items.count ? row : -1;
}

void CGUIComboBox::OnMouseLeave()
{
    // Leaving an open list closes it without making a choice.
    hover = 0;
    if (open)
        Close();
}

void CGUIComboBox::Render()
{
    const int ax = GetAbsX(), ay = GetAbsY();
    if (!open)
    {
        const uint32_t colour = !enabled ? 0xAAAAAAu : hover ? 0xFFFFFFu : 0xFFFF00u;
        DrawBox(ax, ay, ax + w - 1, ay + h - 1, 0x000000, 128);
        Frame(*this, ax, ay, ax + w - 1, ay + h - 1, colour);
        if (selected >= 0 && selected < items.count)
            Print(font, ax + 2, ay + 2, *items.items[selected], colour);
        return;
    }
    const int rowH = savedH;
    // Opaque: the texts of the controls under an open list would show through its items.
    DrawBox(ax, ay, ax + w - 1, ay + h - 1, 0x101010, 255);
    Frame(*this, ax, ay, ax + w - 1, ay + h - 1, 0xFFFFFF);
    if (downward)
    {
        DrawLine(ax, ay + rowH, ax + w - 1, ay + rowH, 0x000000);
        DrawLine(ax, ay + rowH - 1, ax + w - 1, ay + rowH - 1, 0xFFFFFF);
    }
    // The closed row is the top row when the list opens downward and the bottom row when it opens
    // upward.
    const int closedTop = downward ? ay : ay + items.count * rowH;
    if (selected >= 0 && selected < items.count)
        Print(font, ax + 2, closedTop + 2, *items.items[selected], hot >= 0 ? 0xFFFF00u : 0xFFFFFFu);
    const int first = downward ? ay + rowH : ay;
    for (int i = 0; i < items.count; ++i)
    {
        const int top = first + i * rowH;
        if (i == hot)
            DrawBox(ax + 2, top + 2, ax + w - 2, top + rowH - 2, 0xFF0000, 64);
        Print(font, ax + 2, top + 2, *items.items[i], i == hot ? 0xFFFFFFu : 0x00FF00u);
    }
}

CGUIListBox::CGUIListBox(GUIInterface* owner, int px, int py, int pw, int ph, int fnt, const char* itemText, int sel)
    : CGUIControl(owner, px, py, pw, ph), font(fnt)
{
    SetItems(itemText, sel);
}

int CGUIListBox::RowHeight() const
{
    // Two pixels of spacing over the font's line height; an out-of-range font gives 0 plus 2.
    return GUILineHeight(font) + 2;
}

void CGUIListBox::SetItems(const char* itemText, int sel)
{
    // A 104-high box with 20-pixel rows shows (104-4)/20 = 5 rows.
    visibleRows = RowHeight() > 0 ? (h - 4) / RowHeight() : 0;
    topRow = 0;
    thumbPosition = 0;
    SplitItems(itemText, items);
    selected = items.count == 0 ? -1 : sel > items.count - 1 ? items.count - 1 : sel;
    // Scrolls so that the selection is the last visible row: selected 7 with 5 rows gives topRow
    // 3.
    if (selected >= visibleRows)
        topRow = selected - visibleRows + 1;
    thumbWidth = 0;
    thumbHeight = 23;
    if (items.count > visibleRows)
    {
        C2DImage* thumb = GUISkinImage(SkinSlider);
        // The thumb keeps the skin image's proportions at height 23, so a 40 by 46 image gives
        // width 20; without the image the thumb is 23 square.
        thumbWidth = thumb ? thumb->width * 23 / thumb->height : 23;
    }
}

void CGUIListBox::OnMouseMove(int px, int py)
{
    if (dragging)
    {
        DragTo(py);
        return;
    }
    // Hot rows exclude the scroll bar strip, and a pointer over the bar clears any hot row.
    hot = -1;
    overScrollBar = 0;
    const int ax = GetAbsX(), ay = GetAbsY(), rowH = RowHeight();
    for (int r = 0; r < visibleRows && topRow + r < items.count; ++r)
    {
        const int top = ay + 2 + r * rowH;
        if (px >= ax + 2 && px <= ax + w - thumbWidth && py >= top && py <= top + rowH - 1)
            hot = topRow + r;
    }
    if (items.count > visibleRows && px >= ax + w - thumbWidth && px <= ax + w && py >= ay && py <= ay + h)
    {
        overScrollBar = 1;
        hot = -1;
    }
}

void CGUIListBox::OnMouseButtonDown(int px, int py)
{
    // The row under the press, though no move reached the list since the pointer entered it.
    OnMouseMove(px, py);
    // A greyed row neither changes the selection nor plays the click.
    if (hot >= 0 && !IsGreyed(hot))
    {
        selected = hot;
        ClickSound();
    }
    if (overScrollBar)
    {
        dragging = 1;
        DragTo(py);
    }
}

// Float quotients: in integers a list longer than its track divides by zero.
void CGUIListBox::DragTo(int mouseY)
{
    const int track = Track();
    const int rest = items.count - visibleRows;
    if (track <= 0 || rest <= 0)
    {
        topRow = 0;
        thumbPosition = 0;
        return;
    }
    const int offset = mouseY - GetAbsY() - thumbHeight / 2;
    // The track is split into rest+1 bands, one per possible topRow. A track of 77 with 12 items
    // and 5 rows gives rest 7 and bands of 9.625, so an offset of 30 sets topRow 3.
    const float perRow = static_cast<float>(track) / static_cast<float>(rest + 1);
    int row = static_cast<int>(static_cast<float>(offset) / perRow);
    topRow = row < 0 ? 0 : row > rest ? rest : row;
    thumbPosition = offset < 0 ? 0 : offset > track ? track : offset;
}

// Without a scroll bar the wheel does nothing.
void CGUIListBox::Scroll(int delta)
{
    const int rest = items.count - visibleRows;
    if (rest <= 0)
        return;
    topRow += delta;
    topRow = topRow < 0 ? 0 : topRow > rest ? rest : topRow;
    const int track = Track();
    // Places the thumb in proportion to topRow, reaching the end of the track when topRow equals
    // rest.
    thumbPosition = track > 0 ? static_cast<int>(static_cast<float>(track) / static_cast<float>(rest) * topRow) : 0;
    // The rows moved under a still pointer, so the hot row is recomputed.
    if (parent)
        OnMouseMove(parent->mouseX, parent->mouseY);
}

void CGUIListBox::OnMouseLeave()
{
    hot = -1;
    hover = 0;
    // Leaving the box also ends a drag.
    dragging = 0;
}

void CGUIListBox::Render()
{
    const int ax = GetAbsX(), ay = GetAbsY();
    const uint32_t colour = hover ? 0xFFFFFFu : 0xFFFF00u;
    DrawBox(ax, ay, ax + w, ay + h, 0x000000, 128);
    Frame(*this, ax, ay, ax + w, ay + h, colour);
    const bool bar = items.count > visibleRows;
    if (bar)
    {
        // The bar takes the right 25 pixels, and a selected row's highlight stops short of it.
        DrawRectLines(ax + w - 25, ay, ax + w - 1, ay + h - 1, colour);
        if (C2DImage* thumb = GUISkinImage(SkinSlider))
            thumb->RenderStretch(ax + w - 23, ay + thumbPosition + 2, thumbWidth - 1, thumbHeight - 1, true);
    }
    const int rowH = RowHeight();
    for (int r = 0; r < visibleRows && topRow + r < items.count; ++r)
    {
        const int i = topRow + r;
        const int top = ay + 2 + r * rowH;
        if (i == selected)
            DrawBox(ax + 2, top, bar ? ax + w - 27 : ax + w - 2, top + rowH, 0xFF0000, 64);
        const uint32_t text = IsGreyed(i) ? 0x808080u : (i == hot || i == selected ? 0xFFFFFFu : 0xFFFF00u);
        Print(font, ax + 2, top - 1, *items.items[i], text);
    }
}
