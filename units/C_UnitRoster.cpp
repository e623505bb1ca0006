// The classes of the ships and the second roster, by cast.
#include "units/C_Unit_King.h"

CUnit* CreateRosterUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_KING: return new CUnitKing(unitOwner);
    default: return nullptr;
    }
}
