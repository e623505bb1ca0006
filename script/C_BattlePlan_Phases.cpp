// A battle plan's planning phases, its execution step and its follow-up attack.
#include "script/C_BattlePlan.h"

void CBattlePlan::Plan() {}
void CBattlePlan::Update() {}
bool CBattlePlan::AttackAround()
{
    return false;
}
