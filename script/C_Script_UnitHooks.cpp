// The unit hooks of the script and the computer player: counted only, until their owners land.
#include "script/C_ComputerAI.h"
#include "script/C_Script.h"

void CScript::OnUnitMoved(int, int, int) {}

void CScript::OnUnitAttacked(int) { eventCount++; }

void CComputerAI::OnUnitPathFailed(CUnit*) { pathFailures++; }
