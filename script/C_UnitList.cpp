#include "script/C_UnitList.h"

#include "engine/C_Log.h"
#include "units/C_Unit.h"

void CUnitList::Add(CUnit* unit)
{
    if (count >= Capacity)
    {
        LogAssert("#DEBUG: UnitList owerflow", __LINE__, __FILE__);
        return;
    }
    entries[count++] = unit;
    const int cast = unit ? unit->GetUnitCast() : -1;
    if (cast >= 0 && cast < CastCount) perCast[cast]++;
}

void CUnitList::Clear()
{
    count = 0;
    for (int32_t& c : perCast)
        c = 0;
}
