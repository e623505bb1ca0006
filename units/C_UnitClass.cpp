// The classes with their own behaviour, by cast.
#include "units/C_Unit_Melee.h"

CUnit* CreateClassUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_WARRIOR: return new CUnitWarrior(unitOwner);
    case UNIT_KNIGHT: return new CUnitKnight(unitOwner);
    default: return nullptr;
    }
}
