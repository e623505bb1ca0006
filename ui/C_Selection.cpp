#include "ui/C_Selection.h"

#include "engine/C_Cursors.h"

CSelection Selection;

void CSelection::Clear()
{
    selectedGroups = 0;
}

void CSelection::SelectGroup(int group)
{
    if (group >= 0 && group < 32)
        selectedGroups |= 1u << group;
}

void CSelection::AssignGroup(int group)
{
    if (group >= 0 && group < 32)
        assignedGroups |= 1u << group;
}

void CSelection::UpdateCursor()
{
    TheCursors.Set(0);
}
