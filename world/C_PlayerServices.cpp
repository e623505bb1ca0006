#include "world/C_PlayerServices.h"

#include "buildings/C_Building.h"
#include "net/C_Network.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <initializer_list>

namespace
{
CPlayerServices DefaultServices;

bool CastIn(int cast, std::initializer_list<int> casts)
{
    for (int c : casts)
        if (c == cast) return true;
    return false;
}
} // namespace

CPlayerServices* PlayerServices = &DefaultServices;

// The unit entries answer through the unit itself.
bool CPlayerServices::PerformAction(CUnit* unit, int pass) { return unit->PerformAction(pass); }
bool CPlayerServices::IsMilitary(CUnit* unit) { return unit->IsMilitary(); }
bool CPlayerServices::CanStarve(CUnit* unit) { return unit->CanStarve(); }
void CPlayerServices::Starve(CUnit* unit, int amount) { unit->Starve(amount); }
void CPlayerServices::SetOnMap(CUnit* unit, bool on) { unit->SetOnMap(on); }
void CPlayerServices::Kill(CUnit* unit) { unit->Kill(); }
void CPlayerServices::Stop(CUnit* unit) { unit->Stop(); }
void CPlayerServices::ApplyHit(CUnit* attacker, CUnit* target, int damage, int kind, int retaliate)
{
    target->ApplyHit(attacker, damage, kind, static_cast<uint8_t>(retaliate));
}
int CPlayerServices::GetUnitScriptId(CUnit* unit) { return unit->scriptId; }
bool CPlayerServices::IsVisible(CUnit* unit) { return unit->placed != 0; }
int CPlayerServices::GetCommand(CUnit* unit) { return unit->command; }
void CPlayerServices::UnitSightsEnemy(CUnit* unit, CUnit* enemy) { unit->onEnemySighted(enemy); }

bool CPlayerServices::IsProducer(CBuilding* building)
{
    return CastIn(building->GetBuildingCast(), {1, 2, 3, 4, 8, 11, 13, 15});
}

bool CPlayerServices::IsListed(CBuilding* building)
{
    return !CastIn(building->GetBuildingCast(), {10, 18});
}

void CPlayerServices::PlaceOnMap(CBuilding* building)
{
    for (int i = 0; i < building->GetWidth(); i++)
        for (int j = 0; j < building->GetHeight(); j++)
            if (TheMap.IsOnMap(building->x + i, building->y + j))
                TheMap.Block(building->x + i, building->y + j).building = building;
}

// The map keeps the object (and deletes it when freed); only the owner's lists let it go.
void CPlayerServices::Destroy(CBuilding* building)
{
    if (building->owner >= 0 && building->owner < PlayerCount)
        Players[building->owner].RemoveBuilding(building);
}

void CPlayerServices::SetResourceAmount(CBuilding*, int) {}
bool CPlayerServices::DecorationCoversBlock(CBuilding*, int, int)
{
    return true;
}
int CPlayerServices::GetTiltMargin(CBuilding*)
{
    return 0;
}
int CPlayerServices::GetBuildingScriptId(CBuilding*)
{
    return 0;
}
int CPlayerServices::GetTowerUnits(CBuilding*, CUnit**, int)
{
    return 0;
}
void CPlayerServices::BuildingSightsEnemy(CBuilding*, CUnit*) {}
CUnit* CPlayerServices::GetFirstSelectedUnit() { return Selection.FirstUnit(); }
void CPlayerServices::ClearSelection() { Selection.Clear(); }
void CPlayerServices::SelectUnit(CUnit* unit) { Selection.AddUnit(unit, 0); }
void CPlayerServices::AddMinimapMarker(int, int, uint32_t) {}
void CPlayerServices::SendNetworkMessage(const TNetMessage& message) { Network.Send(message); }
