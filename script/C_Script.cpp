#include "script/C_Script.h"

#include "engine/C_File.h"

void CScript::Init(int player)
{
    owner = player;
}

bool CScript::Compile(const char* fileName)
{
    compiled = fileName && *fileName && FileExists(fileName) ? 1 : 0;
    return compiled != 0;
}

void CScript::Reset()
{
    compiled = 0;
    eventCount = 0;
}

void CScript::SaveGame(CSaveGame*) {}
void CScript::LoadGame(CSaveGame*) {}

void CScript::OnUnitDied(int)
{
    eventCount++;
}
void CScript::OnBuildingDestroyed(int)
{
    eventCount++;
}
void CScript::OnBuildingInRange(int, int, int)
{
    eventCount++;
}
void CScript::OnBuildingInRegion(int, int)
{
    eventCount++;
}
void CScript::OnBuildingBuilt(int)
{
    eventCount++;
}
void CScript::OnUnitTrained(int)
{
    eventCount++;
}
void CScript::OnUnitConverted(CUnit*)
{
    eventCount++;
}
void CScript::OnBuildingConverted(CBuilding*)
{
    eventCount++;
}
