// Building factory (the building half of the player's factory). Until the building classes exist
// every cast makes a plain building that answers its creation values.
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "buildings/C_Decoration.h"
#include "buildings/C_Resource.h"
#include "world/C_Player.h"

namespace
{
class CCastBuilding : public CBuilding
{
  public:
    CCastBuilding(int owner, int cast, int resourceKind, int treeCast, int subtype)
        : CBuilding(-1, -1, owner), cast(cast), resourceKind(resourceKind), treeCast(treeCast), subtype(subtype)
    {
    }
    int GetBuildingCast() override { return cast; }
    int GetResourceKind() override { return resourceKind; }
    int GetTreeCast() override { return treeCast; }
    int GetSubtype() override { return subtype; }

  private:
    int cast, resourceKind, treeCast, subtype;
};
} // namespace

CBuilding* CPlayer::CreateBuilding(int buildingCast, int resourceKind, int treeCast, int subtype)
{
    if (buildingCast < 0 || buildingCast > 18)
        return nullptr;
    // Resources and decorations: their own classes, owner -1 whoever creates them.
    if (buildingCast == 10) return CreateResource(resourceKind, treeCast, true);
    if (buildingCast == 18) return CreateDecoration(subtype, true);
    // Resources and decorations belong to nobody.
    int owner = (buildingCast == 10 || buildingCast == 18) ? -1 : index;
    if (buildingCast == 11) return new CBuildingKeep(-1, -1, owner);
    return new CCastBuilding(owner, buildingCast, resourceKind, treeCast, subtype);
}
