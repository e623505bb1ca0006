#include "script/C_ComputerAI.h"

#include <cstring>
#include <initializer_list>

namespace
{
void Note(std::string& log, const char* name, std::initializer_list<int> values)
{
    if (log.size() > 65536) log.clear();
    log += name;
    for (int v : values)
        log += " " + std::to_string(v);
    log += ";";
}
} // namespace

void CComputerAI::Init(int player)
{
    owner = player;
    attackedCount = 0;
    unitCount = 0;
    std::memset(strategicNumbers, 0, sizeof(strategicNumbers));
    std::memset(requestFlags, 0, sizeof(requestFlags));
    storagePlace[0] = storagePlace[1] = -1;
    requests.clear();
}

void CComputerAI::Update() {}
void CComputerAI::DeleteBattlePlans() {}
void CComputerAI::SaveGame(CSaveGame*) {}
void CComputerAI::LoadGame(CSaveGame*) {}

void CComputerAI::AddUnit(CUnit*)
{
    unitCount++;
}
void CComputerAI::OnUnitDied(CUnit*)
{
    if (unitCount > 0) unitCount--;
}
void CComputerAI::OnBuildingDestroyed(CBuilding*) {}
void CComputerAI::OnResourcesAdded(int, int, int) {}
void CComputerAI::OnBeingAttacked(CUnit*, CBuilding*, CUnit*)
{
    attackedCount++;
}
void CComputerAI::NoteStoragePlace(CUnit*, int) {}
void CComputerAI::AddUnfinishedBuilding(CBuilding*) {}
void CComputerAI::RemoveFromBattlePlans(CBuilding*, CUnit*) {}
void CComputerAI::OnUnitPathFailed(CUnit*)
{
    pathFailures++;
}

void CComputerAI::GetRequestFlags(uint8_t* flags) const
{
    std::memcpy(flags, requestFlags, sizeof(requestFlags));
}
void CComputerAI::SetRequestFlags(const uint8_t* flags)
{
    std::memcpy(requestFlags, flags, sizeof(requestFlags));
}
bool CComputerAI::CanAffordBuilding(int)
{
    return false;
}
bool CComputerAI::CanAffordUnit(int)
{
    return false;
}
bool CComputerAI::CanAffordTechnology(int)
{
    return false;
}
int CComputerAI::FindAffordableTechnologyOfGroup(int)
{
    return -1;
}
bool CComputerAI::IsHouseNeeded()
{
    return false;
}
bool CComputerAI::IsTowerNeeded()
{
    return false;
}
bool CComputerAI::FindStoragePlace()
{
    return storagePlace[0] >= 0 && storagePlace[1] >= 0;
}
void CComputerAI::TrainUnit(int cast)
{
    Note(requests, "TrainUnit", {cast});
}
void CComputerAI::BuildBuilding(int x, int y, int type)
{
    Note(requests, "BuildBuilding", {x, y, type});
}
void CComputerAI::ResearchTechnology(int technology)
{
    Note(requests, "ResearchTechnology", {technology});
}
void CComputerAI::ResearchTechnologyOfGroup(int group)
{
    Note(requests, "ResearchTechnologyOfGroup", {group});
}
void CComputerAI::AddBattlePlanAttackBuilding(CBuilding*)
{
    Note(requests, "AttackBuilding", {});
}
void CComputerAI::AddBattlePlanAttackBuildingCast(int player, int type)
{
    Note(requests, "AttackBuildingCast", {player, type});
}
void CComputerAI::AddBattlePlanAttackUnit(CUnit*)
{
    Note(requests, "AttackUnit", {});
}
void CComputerAI::AddBattlePlanAttackUnitCast(int player, int cast)
{
    Note(requests, "AttackUnitCast", {player, cast});
}
void CComputerAI::AddBattlePlanAttackArea(int x, int y, int radius, int player)
{
    Note(requests, "AttackArea", {x, y, radius, player});
}
void CComputerAI::AttackPlayer(int player)
{
    Note(requests, "AttackPlayer", {player});
}
void CComputerAI::SetBuildingDefendProps(int type, int a, int b, int c)
{
    Note(requests, "SetBuildingDefendProps", {type, a, b, c});
}
