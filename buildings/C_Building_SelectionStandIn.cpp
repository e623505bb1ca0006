// Stand-ins for the building operations the selection and the command panel call, until the
// building classes take them over.
#include "buildings/C_Building.h"

void CBuilding::PlaySelectSound() {}

void CBuilding::SetRallyPoint(int bx, int by)
{
    rallyX = bx;
    rallyY = by;
}

bool CBuilding::ExecutePanelCommand(TTechTreeItem*, int, int, int, bool)
{
    return false;
}
