// Shared fixture of the script tests: a recording world, eight players, a captured log and
// script files in a temporary folder.
#pragma once

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "platform/P_System.h"
#include "script/C_Script.h"
#include "script/C_Script_World.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// RecordingWorld turns each action the script engine asks for into one text line in calls, through
// Note. Queries are answered from maps and plain fields that tests set directly. Tests then check
// for an exact line with Called.
class RecordingWorld : public CScriptWorld
{
  public:
    // count is checked first, so asking about an unknown unit returns 0 without inserting an entry
    // into the map.
    int GetUnitSpecId(CUnit* unit) override { return unitSpec.count(unit) ? unitSpec[unit] : 0; }
    void SetUnitSpecId(CUnit* unit, int id) override { unitSpec[unit] = id; }
    int GetBuildingSpecId(CBuilding* b) override { return buildingSpec.count(b) ? buildingSpec[b] : 0; }
    // A unit counts as alive only while its energy is above zero.
    bool IsUnitAlive(CUnit* unit) override { return unit->energy > 0.0f; }
    // The line holds the unit's spec, the command, x and y, then " unit" or " building" when that
    // target pointer is non-null. The unnamed int is ignored.
    void SetOrder(CUnit* unit, CUnit* tu, CBuilding* tb, int, int x, int y, int command) override
    {
        Note("Order " + std::to_string(GetUnitSpecId(unit)) + " " + std::to_string(command) + " " +
             std::to_string(x) + " " + std::to_string(y) + (tu ? " unit" : "") + (tb ? " building" : ""));
    }
    void ConvertUnit(CUnit* unit, int newOwner) override
    {
        Note("ConvertUnit " + std::to_string(GetUnitSpecId(unit)) + " " + std::to_string(newOwner));
        // onConvert is optional; a test sets it to act on the conversion beyond just recording it.
        if (onConvert) onConvert(unit, newOwner);
    }
    void KillUnit(CUnit* unit) override { Note("Kill " + std::to_string(GetUnitSpecId(unit))); }
    void DestroyBuilding(CBuilding* b) override { Note("Destroy " + std::to_string(GetBuildingSpecId(b))); }
    void TurnToward(CUnit* unit, int x, int y) override
    {
        Note("Turn " + std::to_string(GetUnitSpecId(unit)) + " " + std::to_string(x) + " " +
             std::to_string(y));
    }
    void ExploreArea(int player, int x, int y, int radius) override
    {
        Note("Explore " + std::to_string(player) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(radius));
    }
    void RecomputeShading(int, int, int, int) override {}
    void SetViewFocus(int x, int y) override { Note("Focus " + std::to_string(x) + " " + std::to_string(y)); }
    void SetVictory(int player, bool atOnce) override
    {
        Note("Victory " + std::to_string(player) + " " + std::to_string(atOnce ? 1 : 0));
    }
    // The colour is 0x100000 times (player + 1), so player 0 gives 0x100000 and player 2 gives
    // 0x300000. These print in AddMessage as "100000" and "300000".
    uint32_t GetPlayerSchemeColour(int player) override
    {
        return 0x100000u * static_cast<uint32_t>(player + 1);
    }
    bool FindObjective(int id) override { return objectives.count(id) > 0; }
    void AddObjective(int id, const char* text, const char*, bool announce) override
    {
        // Adding marks the objective incomplete, even when an id that was already complete is
        // added again.
        objectives[id] = false;
        Note(std::string("Objective ") + std::to_string(id) + " " + text + (announce ? " announced" : ""));
    }
    void CompleteObjective(int id) override
    {
        // Completing an unknown id does nothing, so it never creates an objective.
        if (objectives.count(id)) objectives[id] = true;
    }
    int GetObjectiveCount() override { return static_cast<int>(objectives.size()); }
    int GetObjectivesRemaining() override
    {
        int n = 0;
        for (auto& o : objectives)
            n += o.second ? 0 : 1;
        return n;
    }
    // An unknown id reports false; count is checked before operator[] so the lookup does not
    // insert.
    bool IsObjectiveComplete(int id) override { return objectives.count(id) && objectives[id]; }
    void AddRecord(int a, int b, int c, int d, int e) override
    {
        Note("Record " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
             std::to_string(d) + " " + std::to_string(e));
    }
    int GetLocalPlayer() override { return localPlayer; }
    bool IsGamePaused() override { return paused; }
    int GetGameSeconds() override { return seconds; }
    void OnKeyDown(uint32_t key) override
    {
        Note("Key " + std::to_string(key));
        // Key 19 toggles paused. Key 1977 always sets paused to true, because `!paused || true` is
        // true.
        if (key == 19 || key == 1977) paused = !paused || key == 1977;
    }
    // A form can be pushed while fewer than 16 are stacked and that form is not already on the
    // stack. Pushes store 0 for the message form and 1 for the objectives form.
    bool CanPushForm(int form) override
    {
        return forms.size() < 16 && std::find(forms.begin(), forms.end(), form) == forms.end();
    }
    void SetScriptMessageText(const char* text) override { dialogText = text; }
    void PushScriptMessageForm() override { forms.push_back(0); }
    void PushObjectivesForm() override { forms.push_back(1); }
    bool IsDebugInfoOn() override { return debugInfo; }
    void AddMessage(const char* text, uint32_t colour) override
    {
        char hex[16];
        // %06X pads to six upper-case hex digits, so 0xFF prints as "0000FF". The buffer of 16
        // also fits wider values.
        std::snprintf(hex, sizeof(hex), "%06X", colour);
        Note(std::string("Message ") + hex + " " + text);
        // When advanceOnMessage is non-zero, each message moves the test clock forward by that
        // amount, on top of the current tick count.
        if (advanceOnMessage) plat::SetTestClock(plat::GetTickCount() + advanceOnMessage);
    }
    void AddMessageWithImage(C2DImage* image, uint32_t colour, const char* text) override
    {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%06X", colour);
        Note(std::string("Talk ") + hex + " " + text + (image ? " image" : ""));
    }
    // forgotten counts ForgetImage calls, whatever the image.
    void ForgetImage(C2DImage*) override { forgotten++; }

    void Note(const std::string& s) { calls.push_back(s); }
    // The match must be exact: the whole recorded line, including every number and suffix.
    bool Called(const std::string& s) const
    {
        return std::find(calls.begin(), calls.end(), s) != calls.end();
    }

    std::map<CUnit*, int> unitSpec;
    std::map<CBuilding*, int> buildingSpec;
    std::map<int, bool> objectives;
    std::vector<std::string> calls;
    std::vector<int> forms;
    std::string dialogText;
    bool paused = false;
    bool debugInfo = false;
    int localPlayer = 0;
    int seconds = 0;
    int forgotten = 0;
    uint32_t advanceOnMessage = 0; // ms the clock moves on each message
    std::function<void(CUnit*, int)> onConvert;
};

// SetUp makes a temporary folder, turns logging on into log.txt there, and installs world as
// ScriptWorld after saving the previous one. It sets up the players, a 64×64 map and a test clock
// at 1000. TearDown undoes these steps; the units and buildings are owned by the fixture's
// vectors, while player lists and map blocks only point at them.
class ScriptTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = MakeTempFolder("script");
        Config.Logging = 1;
        TheLog.Create((folder + "/log.txt").c_str());
        saved = ScriptWorld;
        ScriptWorld = &world;
        for (int i = 0; i < PlayerCount; i++)
        {
            // Player 0 is local and every other player is computer-controlled.
            Players[i].Init(i, i + 1, i == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER, "");
            Players[i].computerAI.Init(i);
        }
        TheMap.width = TheMap.height = 64;
        // A fixed starting clock makes any timing a script reads repeatable.
        plat::SetTestClock(1000);
    }
    void TearDown() override
    {
        for (int i = 0; i < PlayerCount; i++)
        {
            Players[i].script.Reset();
            Players[i].unitCount = 0;
            Players[i].buildingCount = 0;
            Players[i].Free();
        }
        // Map blocks are unlinked before the buildings vector destroys the objects, so no block
        // keeps a pointer to a freed building.
        for (auto& b : buildings)
            TheMap.Block(b->x, b->y).building = nullptr;
        // The counts were zeroed above, so no player list still refers to the units and buildings
        // freed here.
        units.clear();
        buildings.clear();
        ScriptWorld = saved;
        plat::ClearTestClock();
        Config.Logging = 0;
    }

    // Writes the text (lines joined with CR LF) and returns its path.
    std::string File(const std::string& name, const std::string& text)
    {
        WriteText(folder + "/" + name, text);
        return folder + "/" + name;
    }
    // Compiles the text as player p's script.
    bool Compile(const std::string& text, int p = 0)
    {
        CScript& s = Players[p].script;
        // Init runs before every compile so nothing from a previous script for this player carries
        // over.
        s.Init(p);
        // The file is always named main.ai, so each Compile overwrites the one before.
        return s.Compile(File("main.ai", text).c_str());
    }
    // Unit creates a unit with full energy, so IsUnitAlive reports it alive, and with no
    // starvation. It records the unit's spec, appends it to its owner's list, and stores its place
    // there in listIndex.
    CUnit* Unit(int owner, int spec, int x = 0, int y = 0)
    {
        units.push_back(std::make_unique<CUnit>(x, y, owner));
        CUnit* u = units.back().get();
        u->blockX = x;
        u->blockY = y;
        u->energy = 100.0f;
        u->starving = 0.0f;
        world.unitSpec[u] = spec;
        CPlayer& p = Players[owner];
        u->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = u;
        return u;
    }
    // Building also links the building into the map block at x, y, so lookups by position find it
    // until TearDown clears that link.
    CBuilding* Building(int owner, int spec, int x, int y)
    {
        buildings.push_back(std::make_unique<CBuilding>(x, y, owner));
        CBuilding* b = buildings.back().get();
        b->x = x;
        b->y = y;
        b->health = 100.0f;
        world.buildingSpec[b] = spec;
        CPlayer& p = Players[owner];
        p.buildingList[p.buildingCount++] = b;
        TheMap.Block(x, y).building = b;
        return b;
    }
    // Id returns the identifier's value in player p's script, or INT32_MIN when FindIdentifier
    // finds no such name.
    int Id(const char* name, int p = 0)
    {
        CScript& s = Players[p].script;
        const int i = s.FindIdentifier(name);
        return i < 0 ? INT32_MIN : s.identifiers[i].value;
    }
    std::string Log() { return ReadText(folder + "/log.txt"); }

    RecordingWorld world;
    // saved holds the ScriptWorld found at SetUp, which TearDown puts back.
    CScriptWorld* saved = nullptr;
    std::string folder;
    std::vector<std::unique_ptr<CUnit>> units;
    std::vector<std::unique_ptr<CBuilding>> buildings;
};
