#include "ui/C_GUI_Control.h"

bool CGUIControl::HitTest(int px, int py) const
{
    if (!enabled)
        return false;
    int ax = x, ay = y;
    for (const CGUIControl* p = parent; p; p = p->parent)
    {
        ax += p->x;
        ay += p->y;
    }
    return px >= ax && px <= ax + w && py >= ay && py <= ay + h;
}
