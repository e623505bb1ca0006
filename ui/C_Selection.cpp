#include "ui/C_Selection.h"

#include "engine/C_Cursors.h"

CSelection Selection;

void CSelection::Clear() {}
void CSelection::SelectGroup(int) {}
void CSelection::AssignGroup(int) {}
void CSelection::UpdateCursor()
{
    TheCursors.Set(0);
}
