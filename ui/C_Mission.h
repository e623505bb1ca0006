// The current game's record: how it started and ended, the objectives and dialog history the map
// script gave, the autosave permission and the save-file name.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/C_Str.h"

struct CCampaignScenario;
class CCampaign;
class CSaveGame;

struct TMissionObjective
{
    int32_t id = 0;
    uint8_t done = 0;
    CStr text;
    CStr secondText; // the hint shown under the objective
};

// A spoken dialog line: when, whose portrait (a row of the player's script pictures or -1), the
// player whose script holds the text, its colour and the text's index in that script.
struct TDialogRecord
{
    int32_t seconds = 0;
    int32_t portrait = -1;
    int32_t player = 0;
    int32_t colour = 0;
    int32_t text = 0;
};

class CMission
{
  public:
    static constexpr int GrowStep = 16;
    // A script's longest text (32,767 characters) and its terminating zero: what is written can be read.
    static constexpr int MaxTextLength = 32768;

    CMission();

    // The campaign whose id is the campaign id and its row whose id is the mission id (the first
    // match each); null for -1 or no match. Looked up each time: a rescan replaces the records.
    CCampaign* GetCampaign() const;
    CCampaignScenario* GetMissionRecord() const;

    // Back to the start values of a new game record.
    void Reset();
    void AddObjective(int id, const char* text, const char* secondText, bool announce);
    TMissionObjective* FindObjective(int id);
    void CompleteObjective(int id);
    void AddRecord(int seconds, int portrait, int player, int colour, int text);
    int ObjectiveCapacity() const { return static_cast<int>(objectives.size()); }
    int RecordCapacity() const { return static_cast<int>(records.size()); }

    void SaveGame(CSaveGame* stream);
    // False (stream failed with "Error reading file") on a damaged section.
    bool LoadGame(CSaveGame* stream);

    int32_t startMode = 0;     // 0 campaign mission, 1 saved game, 2 new map, 3 map in memory, 4 map file
    int32_t missionResult = 0; // 0 none, 1 won, 2 lost
    int32_t setupValue = 0;    // the game kind: 0 campaign, 2 random game
    int32_t campaignId = -1;
    int32_t missionId = 0;
    std::vector<TMissionObjective> objectives; // sized to the capacity; the first objectiveCount used
    int32_t objectiveCount = 0;
    CStr missionText; // the objectives form's hint text
    std::vector<TDialogRecord> records;
    int32_t dialogCount = 0;
    uint8_t autosaveAllowed = 1; // saving and loading allowed
    uint8_t newObjective = 0;    // the objectives changed since the form was last opened
    CStr saveName;
    CStr mapName; // start mode 4: the map's file in the maps folder
    // Set by the victory check or the map script: the mission is over, and whether the game goes
    // on at once without the end-game form.
    uint8_t missionOver = 0;
    uint8_t continueAtOnce = 0;
    CStr defeatText; // the text the local player's script shows on a defeat
};

extern CMission TheMission;
