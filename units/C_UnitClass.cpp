// The classes with their own behaviour, by cast.
#include "units/C_Unit_Melee.h"
#include "units/C_Unit_Ranged.h"
#include "units/C_Unit_Worker.h"

CUnit* CreateClassUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_WORKER: return new CUnitWorker(unitOwner);
    case UNIT_WARRIOR: return new CUnitWarrior(unitOwner);
    case UNIT_ARCHER: return new CUnitArcher(unitOwner);
    case UNIT_CROSSBOWMAN: return new CUnitCrossbowman(unitOwner);
    case UNIT_KNIGHT: return new CUnitKnight(unitOwner);
    default: return nullptr;
    }
}
