// Unit factory (the unit half of the player's factory). Until the unit classes exist every cast
// makes a plain unit that answers its cast.
#include "units/C_Unit.h"
#include "world/C_Player.h"

namespace
{
class CCastUnit : public CUnit
{
  public:
    CCastUnit(int cast, int owner) : CUnit(-1, -1, owner), cast(cast) {}
    int GetUnitCast() override { return cast; }

  private:
    int cast;
};
} // namespace

CUnit* CPlayer::CreateUnit(int unitCast)
{
    if (unitCast < 0 || unitCast > 35)
        return nullptr;
    return new CCastUnit(unitCast, index);
}
