/*
 * Draws each entry with a shadow at x 215 and its current y, in its colour with a full alpha byte.
 * An image entry puts its picture first and its text 5 px to the right of it. The expiry and slide
 * steps run after the drawing, so each drawn frame also moves the log.
 */
#include "ui/C_MessageLog.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"

// Oldest first from the top; then expiry and sliding.
void CMessageLog::Render()
{
    if (!entries) return;
    C2DFont& font = GameFonts[Font];
    for (int i = 0; i < count; ++i)
    {
        const TMessageLogEntry& e = entries[i];
        const uint32_t colour = 0xFF000000u | e.colour;
        if (e.kind == 2 && e.image)
        {
            e.image->Render(215, e.y);
            const int lift = (e.image->height - e.height) / 2;
            font.PrintShadow(215 + e.image->width + 5, lift > 0 ? e.y + lift : e.y, e.text, colour, 0);
        }
        else
            font.PrintShadow(215, e.y, e.text, colour, 0);
    }
    RemoveExpired();
    Slide();
}
