/*
 * Starts a scenario by the mission's start mode: 0 loads the campaign record's map, 1 loads a
 * saved game, 2 makes an empty map, 4 loads the named map and 3 reads a map from the memory block.
 * The mission's objectives, text and flags are reset first. A failed campaign map or saved game
 * sets startFailed, and a saved-game failure also returns to the load page. Except after a saved
 * game, the local player then explores the land around its own objects.
 */
#include "ui/C_CtrlGame.h"

#include <string>
#include <vector>

#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/GlobalFunc_Paths.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_RandomMapStart.h"
#include "ui/C_Mission.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "buildings/C_Building.h"
#include "units/C_Unit.h"

// A map's start: the local player starts with the land around its objects explored, so the start
// can be seen. A saved game comes back with the explored map it was saved with.
static void ExploreStartArea()
{
    // With no valid local player there is nothing to explore.
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount)
        return;
    CPlayer& local = Players[LocalPlayerIndex];
    CRangeTable explore;
    explore.BuildWithFalloff(0, 14);
    std::vector<TMapPoint> spots;
    for (int i = 0; i < local.buildingCount; i++)
        spots.push_back(TMapPoint{local.buildingList[i]->x + 1, local.buildingList[i]->y + 1});
    for (int i = 0; i < local.unitCount; i++)
        spots.push_back(TMapPoint{local.unitList[i]->blockX, local.unitList[i]->blockY});
    for (const TMapPoint& p : spots)
        local.ExploreArea(p.x, p.y, &explore);
    // Fog colours are refreshed only after every spot has been explored, so each refresh sees the
    // whole explored area.
    for (const TMapPoint& p : spots)
        local.RefreshFogColours(p.x, p.y, &explore, true);
}

void CCtrlGame::StartScenario()
{
    TheMission.objectiveCount = 0;
    TheMission.missionText = "";
    TheMission.dialogCount = 0;
    TheMission.autosaveAllowed = 1;
    TheMission.missionOver = 0;
    TheMission.continueAtOnce = 0;
    // Taken before the switch, because case 1 rewrites startMode.
    const bool savedGame = TheMission.startMode == 1;
    switch (TheMission.startMode)
    {
    case 0: {
        CCampaignScenario* record = TheMission.GetMissionRecord();
        CStr error;
        bool loaded;
        if (!record)
        {
            LogAssert("#DEBUG: No current scenario at game startup", __LINE__, "C_CtrlGame");
            loaded = LoadMapFile(TheMap, "..\\maps\\ai-test-2.world", false, &error);
        }
        else if (!IsSafeRelativePath(record->map.c_str()))
        {
            error = (std::string("Refused map path: ") + record->map.c_str()).c_str();
            TheLog.Write(error.c_str());
            LoadMapFile(TheMap, nullptr, false);
            // The refused path counts as a failed load, so the briefing shows the logged reason.
            loaded = false;
        }
        else
            loaded = LoadMapFile(TheMap, (std::string("Maps\\") + record->map.c_str()).c_str(), false, &error);
        if (!loaded)
        {
            // The empty map would end at once in defeat: back to the briefing, which says why.
            CtrlBriefing.missionError = error;
            startFailed = true;
        }
        break;
    }
    case 1: {
        const bool ok = LoadGameFile(TheMission.saveName.c_str());
        // startMode becomes 0 when a campaign record exists and stays 1 otherwise.
        TheMission.startMode = TheMission.GetMissionRecord() ? 0 : 1;
        if (!ok)
            ReturnToLoadPage(); // the world would be empty: back to the load page, which says so
        break;
    }
    case 2: TheMap.New(64, 64, 0, 0); break;
    case 4:
        // A refused path here is only logged: startFailed stays false and the empty map is used.
        if (!IsSafeRelativePath(TheMission.mapName.c_str()))
        {
            TheLog.Write((std::string("Refused map path: ") + TheMission.mapName.c_str()).c_str());
            LoadMapFile(TheMap, nullptr, false);
            break;
        }
        LoadMapFile(TheMap, (std::string("Maps\\") + TheMission.mapName.c_str()).c_str(), false);
        break;
    case 3: {
        // Reading starts from the block's beginning whatever an earlier read left.
        TheMemoryBlock.Seek(0);
        const char* reason = nullptr;
        if (!ReadMapFile(TheMap, TheMemoryBlock, false, &reason))
        {
            TheLog.Write((std::string("Damaged file: map in memory (") + (reason ? reason : "") + ")").c_str());
            // A damaged map falls back to an empty 64 by 64 map that keeps the current theme.
            TheMap.New(64, 64, 0, TheMap.theme);
        }
        ApplyRandomMapReveal();
        ResetView(TheMap);
        break;
    }
    default: break;
    }
    if (!savedGame) ExploreStartArea();
}
