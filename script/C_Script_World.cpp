/*
 * Implements the script's world interface by passing each call straight to the matching unit,
 * building, player, map, mission, controller, form or message-log object, with a few range checks
 * and value conversions along the way. Scripts reach all of it through the ScriptWorld pointer.
 * Because every method is virtual, pointing that pointer at a derived object redirects every call
 * at once. The script message uses two steps that must come in order: SetScriptMessageText stores
 * the text here, and PushScriptMessageForm later hands it to the form.
 */
#include "script/C_Script_World.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_2DImage.h"
#include "engine/C_Log.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "ui/F_MissionObjectives.h"
#include "units/C_Unit.h"
#include "units/C_Unit_King.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The message a map script shows next (the open one keeps its own text).
std::string g_scriptMessage;

// Colour of each colour scheme (one shared table of the players' colours).
constexpr uint32_t SchemeColours[8] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x00FFFF, 0xFF00FF, 0xFF8000, 0xFFFFFF};
} // namespace

// Built-in instance that ScriptWorld points at unless something replaces the pointer.
CScriptWorld DefaultScriptWorld;
CScriptWorld* ScriptWorld = &DefaultScriptWorld;

int CScriptWorld::GetUnitSpecId(CUnit* unit)
{
    return unit->scriptId;
}
void CScriptWorld::SetUnitSpecId(CUnit* unit, int id)
{
    unit->scriptId = id;
}
int CScriptWorld::GetUnitCast(CUnit* unit)
{
    return unit->GetUnitCast();
}
int CScriptWorld::GetUnitSize(CUnit* unit)
{
    return unit->GetSize();
}
bool CScriptWorld::IsUnitAlive(CUnit* unit)
{
    return unit->IsAlive();
}
float CScriptWorld::GetUnitEnergy(CUnit* unit)
{
    return unit->energy;
}
void CScriptWorld::SetUnitEnergy(CUnit* unit, float percent)
{
    unit->energy = percent;
}
int CScriptWorld::GetUnitSightRange(CUnit* unit)
{
    return unit->GetSightRange();
}
void CScriptWorld::SetOrder(CUnit* unit, CUnit* targetUnit, CBuilding* targetBuilding, int, int x, int y,
                            int command)
{
    // Scripts never name a resource.
    unit->SetOrder(targetUnit, targetBuilding, nullptr, x, y, command);
}
void CScriptWorld::SetScriptControlled(CUnit* unit)
{
    unit->scriptControlled = 1;
}
void CScriptWorld::SetUnitReportAttacks(CUnit* unit)
{
    unit->attackedEventPending = 1;
}
void CScriptWorld::SetMoveToUnitDistances(CUnit* unit, int a, int b)
{
    unit->moveToUnitDistance[0] = a;
    unit->moveToUnitDistance[1] = b;
}
void CScriptWorld::ConvertUnit(CUnit* unit, int newOwner)
{
    unit->Convert(newOwner, 1);
}
void CScriptWorld::RevealUnitSurroundings(CUnit* unit)
{
    unit->RevealSurroundings();
}
void CScriptWorld::TurnToward(CUnit* unit, int x, int y)
{
    // Toward the middle of the block.
    unit->TurnToward(true, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f);
}
void CScriptWorld::KillUnit(CUnit* unit)
{
    unit->Kill();
}
void CScriptWorld::SendCommandToUnit(CUnit* unit, int value)
{
    unit->OnScriptCommand(value);
}
bool CScriptWorld::IsKingInKeep(CUnit* unit)
{
    CUnitKing* king = dynamic_cast<CUnitKing*>(unit);
    return king && king->keep;
}

int CScriptWorld::GetBuildingSpecId(CBuilding* building)
{
    // The stored id is converted to int for the script.
    return static_cast<int>(building->scriptId);
}
int CScriptWorld::GetBuildingCast(CBuilding* building)
{
    return building->GetBuildingCast();
}
int CScriptWorld::GetBuildingWidth(CBuilding* building)
{
    return building->GetWidth();
}
int CScriptWorld::GetBuildingHeight(CBuilding* building)
{
    return building->GetHeight();
}
float CScriptWorld::GetBuildingHealth(CBuilding* building)
{
    return building->health;
}
void CScriptWorld::SetBuildingHealth(CBuilding* building, float percent)
{
    building->health = percent;
}
float CScriptWorld::GetBuildingMaxHitPoints(CBuilding* building)
{
    return static_cast<float>(building->GetMaxHitPoints());
}
void CScriptWorld::UpdateFirePoints(CBuilding* building)
{
    building->UpdateFirePoints();
}
void CScriptWorld::DestroyBuilding(CBuilding* building)
{
    building->Destroy();
}
void CScriptWorld::ConvertBuilding(CBuilding* building, int player)
{
    building->Convert(player);
}
void CScriptWorld::RevealBuildingSurroundings(CBuilding* building, int player)
{
    building->RevealSurroundings(player);
}
void CScriptWorld::SetBuildingReportAttacks(CBuilding* building)
{
    building->attackEventArmed = 1;
}
void CScriptWorld::SendCommandToBuilding(CBuilding*, int) {}

void CScriptWorld::ExploreArea(int player, int x, int y, int radius)
{
    // Calls that name no valid player, come before the range discs exist, or give a radius outside
    // 1..RangeDiscCount are dropped without effect.
    if (player < 0 || player >= PlayerCount || !RangeDiscs || radius < 1 || radius > RangeDiscCount) return;
    // Radius n uses disc n-1, so a radius of 3 explores with RangeDiscs[2].
    Players[player].ExploreArea(x, y, &RangeDiscs[radius - 1]);
}
// The corners are inclusive block coordinates and are first clamped to the map.
void CScriptWorld::RecomputeShading(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, TheMap.width - 1);
    y1 = std::min(y1, TheMap.height - 1);
    // The inclusive corners become a width and height: on a map 4 blocks wide, x0 = -2 and x1 = 5
    // clamp to 0 and 3, giving a width of 4. If the rectangle lies entirely off the map, nothing
    // is updated.
    if (x1 >= x0 && y1 >= y0) TheMap.UpdateShading(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
bool CScriptWorld::IsFogOfWarOn()
{
    return Config.FogOfWar != 0;
}
void CScriptWorld::SetFogOfWar(bool on)
{
    // The config keeps the flag as an int, 0 or 1.
    Config.FogOfWar = on ? 1 : 0;
}
void CScriptWorld::SetViewFocus(int x, int y)
{
    // The block coordinates go in unchanged, without the half-block offset that TurnToward adds.
    TheMap.centreX = static_cast<float>(x);
    TheMap.centreY = static_cast<float>(y);
}
uint32_t CScriptWorld::GetPlayerSchemeColour(int player)
{
    // Masking with 7 keeps the index inside the 8-entry table, so colour scheme 9 reads entry 1.
    return SchemeColours[Players[player].colourScheme & 7];
}
// Only the local player's victory ends this machine's game: with the end-game form, or at once.
void CScriptWorld::SetVictory(int player, bool continueAtOnce)
{
    if (player != LocalPlayerIndex) return;
    // Only these two flags are set here; whatever acts on them to end the game runs elsewhere.
    TheMission.missionOver = 1;
    TheMission.continueAtOnce = continueAtOnce ? 1 : 0;
}

bool CScriptWorld::FindObjective(int id)
{
    return TheMission.FindObjective(id) != nullptr;
}
void CScriptWorld::AddObjective(int id, const char* text, const char* description, bool announce)
{
    TheMission.AddObjective(id, text, description, announce);
}
void CScriptWorld::CompleteObjective(int id)
{
    TheMission.CompleteObjective(id);
}
int CScriptWorld::GetObjectiveCount()
{
    return TheMission.objectiveCount;
}
int CScriptWorld::GetObjectivesRemaining()
{
    int left = 0;
    // Only the first objectiveCount entries count, so a mission with 3 objectives, one of them
    // done, gives 2.
    for (int i = 0; i < TheMission.objectiveCount; ++i)
        left += TheMission.objectives[i].done ? 0 : 1;
    return left;
}
bool CScriptWorld::IsObjectiveComplete(int id)
{
    const TMissionObjective* o = TheMission.FindObjective(id);
    // An unknown id reads as not complete.
    return o && o->done;
}
void CScriptWorld::SetObjectivesChanged()
{
    TheMission.newObjective = 1;
}
void CScriptWorld::SetObjectivesHint(const char* text)
{
    // A null text is stored as an empty string.
    TheMission.missionText = text ? text : "";
}
void CScriptWorld::SetSaveLoadAllowed(bool allowed)
{
    TheMission.autosaveAllowed = allowed ? 1 : 0;
}
void CScriptWorld::AddRecord(int a, int b, int c, int d, int e)
{
    TheMission.AddRecord(a, b, c, d, e);
}

int CScriptWorld::GetLocalPlayer()
{
    return LocalPlayerIndex;
}
bool CScriptWorld::IsGamePaused()
{
    return CtrlGame.paused;
}
int CScriptWorld::GetGameSeconds()
{
    // The game clock is atomic, so it is read with load.
    return CtrlGame.gameSeconds.load();
}
void CScriptWorld::OnKeyDown(uint32_t key)
{
    CtrlGame.OnKeyDown(key);
}
bool CScriptWorld::CanPushForm(int form)
{
    // Any form number other than 0 means the objectives form.
    GUIInterface* target = form == 0 ? static_cast<GUIInterface*>(&ScriptMessage) : &MissionObjectives;
    // A script message pushed twice is only logged; the return value below still refuses the push.
    if (form == 0 && CtrlGame.IsFormOpen(target))
        LogAssert("#DEBUG: FScriptMessage opened twice. Don't use this more than once in the same rule", 0,
                  "C_Script_World");
    return CtrlGame.formCount < CCtrlBase::MaxForms && !CtrlGame.IsFormOpen(target);
}
void CScriptWorld::SetScriptMessageText(const char* text)
{
    // Call this before PushScriptMessageForm, because the form takes its text from this buffer.
    g_scriptMessage = text ? text : "";
}
void CScriptWorld::PushScriptMessageForm()
{
    // The form points into g_scriptMessage rather than holding a copy, so setting new text while
    // the form is open can change or invalidate the text it shows.
    ScriptMessage.message = g_scriptMessage.c_str();
    CtrlGame.PushForm(&ScriptMessage);
}
void CScriptWorld::PushObjectivesForm()
{
    CtrlGame.PushForm(&MissionObjectives);
}
bool CScriptWorld::IsDebugInfoOn()
{
    return Config.DebugInfo != 0;
}
void CScriptWorld::AddMessage(const char* text, uint32_t colour)
{
    MessageLog.Add(text, colour);
}
void CScriptWorld::AddMessageWithImage(C2DImage* image, uint32_t colour, const char* text)
{
    MessageLog.AddWithImage(image, colour, text);
}
void CScriptWorld::ForgetImage(C2DImage* image)
{
    MessageLog.ForgetImage(image);
}
