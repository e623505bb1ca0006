// The classes of the ships and the second roster, by cast.
#include "units/C_Unit_Demon.h"
#include "units/C_Unit_Hero.h"
#include "units/C_Unit_King.h"
#include "units/C_Unit_Settler.h"
#include "units/C_Unit_Ship.h"

// Builds the class object for a cast in this roster and hands the new heap object, owned by
// unitOwner, to the caller.
CUnit* CreateRosterUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_TRANSPORTSHIP: return new CUnitTransportShip(unitOwner);
    case UNIT_WARGALLEY: return new CUnitWarGalley(unitOwner);
    case UNIT_KING: return new CUnitKing(unitOwner);
    case UNIT_SETTLER: return new CUnitSettler(unitOwner);
    case UNIT_DEMON: return new CUnitDemon(unitOwner);
    case UNIT_GIANT: return new CUnitGiant(unitOwner);
    case UNIT_UNDEAD: return new CUnitUndead(unitOwner);
    case UNIT_TEZKO: return new CUnitTezko(unitOwner);
    case UNIT_BRUTOK: return new CUnitBrutok(unitOwner);
    case UNIT_VARLOCK: return new CUnitVarlock(unitOwner);
    case UNIT_HEROCAVALRY: return new CUnitHeroCavalry(unitOwner);
    // Any cast not listed here yields null, so callers must check the result before using it.
    default: return nullptr;
    }
}
