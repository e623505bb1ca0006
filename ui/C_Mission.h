// The current game's record (for now: the fields the in-game controller reads and writes).
#pragma once

#include <cstdint>

#include "engine/C_Str.h"

struct CCampaignScenario;
class CCampaign;

class CMission
{
  public:
    // The current campaign's mission row, null when the game is no campaign mission.
    CCampaignScenario* GetMissionRecord() { return missionRecord; }
    CCampaign* GetCampaignRecord() { return campaignRecord; }

    int32_t startMode = 3;      // 0 campaign mission, 1 saved game, 2 new map, 3 map in memory
    int32_t missionResult = 0;  // 0 none, 1 won, 2 lost
    int32_t setupValue = 0;     // the menu's game kind: 0 campaign, 2 random game
    int32_t missionId = 0;
    int32_t objectiveCount = 0;
    uint8_t newObjective = 0;
    CStr missionText;
    int32_t dialogCount = 0;
    uint8_t autosaveAllowed = 1;
    CStr saveName;
    // Set by the victory check or the map script: the mission is over, and whether the game goes
    // on at once without the end-game form.
    uint8_t missionOver = 0;
    uint8_t continueAtOnce = 0;
    CStr defeatText; // the text the local player's script shows on a defeat
    CCampaignScenario* missionRecord = nullptr;
    CCampaign* campaignRecord = nullptr;
};

extern CMission TheMission;
