// The classes of the ships and the second roster, by cast.
#include "units/C_Unit_King.h"
#include "units/C_Unit_Settler.h"

CUnit* CreateRosterUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_KING: return new CUnitKing(unitOwner);
    case UNIT_SETTLER: return new CUnitSettler(unitOwner);
    default: return nullptr;
    }
}
