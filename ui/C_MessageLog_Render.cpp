#include "ui/C_MessageLog.h"

#include "engine/C_2DFont.h"

// The kept texts, newest at the bottom, from the log's top line down.
void CMessageLog::Render()
{
    if (!entries)
        return;
    int y = currentY;
    for (int i = 0; i < count; ++i)
    {
        GameFonts[0].PrintShadow(10, y, entries[i].text, 0xFF000000u | entries[i].colour, 0);
        y += GameFonts[0].lineHeight > 0 ? GameFonts[0].lineHeight : 16;
    }
}
