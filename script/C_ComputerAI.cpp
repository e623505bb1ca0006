#include "script/C_ComputerAI.h"

void CComputerAI::Init(int player)
{
    owner = player;
    attackedCount = 0;
    unitCount = 0;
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
