/*
 * Works out a screen rectangle for each visible control of a form, then reports every pair of
 * rectangles that overlap, together with button captions wider than their buttons. Labels are
 * sized by their text width and line height plus a one-pixel shadow, and placed according to their
 * alignment. Check boxes take one extra pixel each way, and all other controls use their w x h.
 * Each problem is one line of the returned text.
 */
#include "tests/support/FormLayout.h"

#include <vector>

#include "ui/C_GUI_Control.h"
#include "ui/C_GUI_Widgets.h"

namespace
{
struct TPlace
{
    // The rectangle is half-open, so the overlap test at the end treats shared edges as not
    // meeting.
    int x0, y0, x1, y1; // x1, y1 past the last pixel
    std::string what;
};

std::string Describe(int index, const char* text)
{
    // Describe(3, "OK") gives `control 3 "OK"`. A null or empty text gives just "control 3".
    return "control " + std::to_string(index) +
           (text && *text ? std::string(" \"") + text + "\"" : std::string());
}
} // namespace

std::string FormOverlaps(const GUIInterface& form)
{
    std::vector<TPlace> places;
    std::string report;
    for (int i = 0; i < form.count; i++)
    {
        const CGUIControl* c = form.controls[i];
        // Null slots and hidden controls are neither placed nor checked.
        if (!c || !c->visible) continue;
        const int ax = c->GetAbsX(), ay = c->GetAbsY();
        if (const auto* label = dynamic_cast<const CGUILabel*>(c))
        {
            // A label with empty text takes no place.
            if (label->text.Length() == 0) continue;
            // The shadow lies one pixel right and down.
            const int w = GUITextWidth(label->font, label->text) + 1, h = GUILineHeight(label->font) + 1;
            // Alignment 1 puts the right edge at ax, alignment 2 centres the text, and any other
            // value starts at ax. For example, w = 41 with alignment 2 gives x = ax - 20.
            const int x = ax - (label->alignment == 1 ? w : label->alignment == 2 ? w / 2 : 0);
            places.push_back({x, ay, x + w, ay + h, Describe(i, label->text)});
            continue;
        }
        if (const auto* button = dynamic_cast<const CGUIButton*>(c))
        {
            const int w = GUITextWidth(button->look.font, button->caption);
            // An overwide caption is only reported here. The button is still placed by its own w
            // and h.
            if (w > c->w)
                report += Describe(i, button->caption) + ": caption " + std::to_string(w) + " wide in " +
                          std::to_string(c->w) + "\n";
            places.push_back({ax, ay, ax + c->w, ay + c->h, Describe(i, button->caption)});
            continue;
        }
        if (const auto* box = dynamic_cast<const CGUICheckBox*>(c))
        {
            // Check boxes take one more pixel each way than w x h.
            places.push_back({ax, ay, ax + c->w + 1, ay + c->h + 1, Describe(i, box->caption)});
            continue;
        }
        places.push_back({ax, ay, ax + c->w, ay + c->h, Describe(i, nullptr)});
    }
    for (size_t a = 0; a < places.size(); a++)
        for (size_t b = a + 1; b < places.size(); b++)
        {
            const TPlace &p = places[a], &q = places[b];
            // Two rectangles that only share an edge (p.x1 == q.x0) do not meet. Each pair is
            // tested once, in form order.
            if (p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1)
                report += p.what + " meets " + q.what + "\n";
        }
    return report;
}
