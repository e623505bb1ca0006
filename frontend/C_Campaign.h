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
