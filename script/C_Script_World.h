// Every operation the script performs on units, buildings, players, the mission, the controller,
// the forms and the message log goes through this object, under the operations' own names. Their
// classes take them over as they are built; tests replace the object with a recording one.
#pragma once

#include <cstdint>

class CUnit;
class CBuilding;
class C2DImage;

class CScriptWorld
{
  public:
    virtual ~CScriptWorld() = default;

    // Units.
    virtual int GetUnitSpecId(CUnit* unit);
    virtual void SetUnitSpecId(CUnit* unit, int id);
    virtual int GetUnitCast(CUnit* unit);
    virtual int GetUnitSize(CUnit* unit);
    virtual bool IsUnitAlive(CUnit* unit);
    virtual float GetUnitEnergy(CUnit* unit);
    virtual void SetUnitEnergy(CUnit* unit, float percent);
    virtual int GetUnitSightRange(CUnit* unit);
    virtual void SetOrder(CUnit* unit, CUnit* targetUnit, CBuilding* targetBuilding, int resource, int x,
                          int y, int command);
    virtual void SetScriptControlled(CUnit* unit);
    virtual void SetUnitReportAttacks(CUnit* unit);
    virtual void SetMoveToUnitDistances(CUnit* unit, int a, int b);
    virtual void ConvertUnit(CUnit* unit, int newOwner);
    virtual void RevealUnitSurroundings(CUnit* unit);
    virtual void TurnToward(CUnit* unit, int x, int y);
    virtual void KillUnit(CUnit* unit);
    virtual void SendCommandToUnit(CUnit* unit, int value);
    virtual bool IsKingInKeep(CUnit* unit);

    // Buildings.
    virtual int GetBuildingSpecId(CBuilding* building);
    virtual int GetBuildingCast(CBuilding* building);
    virtual int GetBuildingWidth(CBuilding* building);
    virtual int GetBuildingHeight(CBuilding* building);
    virtual float GetBuildingHealth(CBuilding* building);
    virtual void SetBuildingHealth(CBuilding* building, float percent);
    virtual float GetBuildingMaxHitPoints(CBuilding* building);
    virtual void UpdateFirePoints(CBuilding* building);
    virtual void DestroyBuilding(CBuilding* building);
    virtual void ConvertBuilding(CBuilding* building, int newOwner);
    virtual void RevealBuildingSurroundings(CBuilding* building, int player);
    virtual void SetBuildingReportAttacks(CBuilding* building);
    virtual void SendCommandToBuilding(CBuilding* building, int value);

    // Players and the map.
    virtual void ExploreArea(int player, int x, int y, int radius);
    virtual void RecomputeShading(int x0, int y0, int x1, int y1);
    virtual bool IsFogOfWarOn();
    virtual void SetFogOfWar(bool on);
    virtual void SetViewFocus(int x, int y);
    virtual uint32_t GetPlayerSchemeColour(int player);
    virtual void SetVictory(int player, bool continueAtOnce);

    // Mission.
    virtual bool FindObjective(int id);
    virtual void AddObjective(int id, const char* text, const char* description, bool announce);
    virtual void CompleteObjective(int id);
    virtual int GetObjectiveCount();
    virtual int GetObjectivesRemaining();
    virtual bool IsObjectiveComplete(int id);
    virtual void SetObjectivesChanged();
    virtual void SetObjectivesHint(const char* text);
    virtual void SetSaveLoadAllowed(bool allowed);
    virtual void AddRecord(int a, int b, int c, int d, int e);

    // Controller, forms and message log.
    virtual int GetLocalPlayer();
    virtual bool IsGamePaused();
    virtual int GetGameSeconds();
    virtual void OnKeyDown(uint32_t key);
    // Whether the form (0 script message, 1 objectives) can be pushed now: fewer than 16 forms
    // are open and it is not open already.
    virtual bool CanPushForm(int form);
    virtual void SetScriptMessageText(const char* text);
    virtual void PushScriptMessageForm();
    virtual void PushObjectivesForm();
    virtual bool IsDebugInfoOn();
    virtual void AddMessage(const char* text, uint32_t colour);
    virtual void AddMessageWithImage(C2DImage* image, uint32_t colour, const char* text);
    virtual void ForgetImage(C2DImage* image);
};

extern CScriptWorld* ScriptWorld;
