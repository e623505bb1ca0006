// A campaign file compiled into its record; the campaign list the briefing and profiles use.
#pragma once

#include "engine/C_Str.h"

class CCampaign
{
  public:
    CCampaign() = default; // empty: no scenarios
    ~CCampaign();
    CCampaign(const CCampaign&) = delete;
    CCampaign& operator=(const CCampaign&) = delete;

    // Compiles the file into the record; true on success. The result text says how it went.
    bool Compile(const char* path);

    int id = 0;
    CStr title;
    CStr map;
    CStr result;
    bool failed = false;
};

// The campaign list: one record per file of "Campaigns\", built with array new.
extern CCampaign* TheCampaigns;
extern int TheCampaignCount;

// One mission row of a campaign (for now: the fields the game start and end read).
struct CCampaignScenario
{
    int id = 0;
    CStr mapFile;               // under "Maps\"
    CStr skin;                  // command panel skin folder, empty: the default
    int autoStartMission = -1;  // mission id started at once after a win, -1 none
    CStr outroCutscene;         // empty: none
    bool showSummary = true;    // after the game: summary, else the next briefing
};
