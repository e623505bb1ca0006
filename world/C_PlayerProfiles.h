// The player profiles ("players.prf"): names, mission results and the campaign in progress.
#pragma once

#include <string>
#include <vector>

#include "engine/C_Str.h"

#include <cstdint>

class CCampaign;
class CSaveGame;

struct TMissionResult
{
    uint32_t a;
    uint32_t b;
    uint32_t value;
};

struct TPlayerProfile
{
    CStr name;
    uint32_t resultCount = 0;
    TMissionResult* results = nullptr;
    int32_t campaignId = -1;
};

class CPlayerProfiles
{
  public:
    static constexpr char Magic[16] = {'V', 'O', 'R', 'N', 'K', 'p', 'l', 'p',
                                       'r', 'o', 'f', 'i', 'l', 'e', 's', '1'};
    static constexpr int MinimumFileSize = 28; // magic, count, current index, CRC

    CPlayerProfiles() = default;
    ~CPlayerProfiles() { Clear(); }
    CPlayerProfiles(const CPlayerProfiles&) = delete;
    CPlayerProfiles& operator=(const CPlayerProfiles&) = delete;

    // False for a missing, foreign or damaged file; the profiles are then left as they were.
    bool LoadFromFile(const char* path);
    // Written whole through a temporary name; false leaves the old file in place.
    bool SaveToFile(const char* path);
    // Saves to the remembered file name when there is one.
    void Save();
    // Start-up: loads the file; otherwise keeps a damaged or foreign one as path + ".bad" and
    // writes an empty set, so that a valid file exists from then on.
    void LoadOrCreate(const char* path);

    void Clear();
    void AddProfile(const char* name);
    void RemoveProfile(int n);
    // n = -1 means the current one; out of range gives "Unknown player".
    const char* GetProfileName(int n) const;
    int FindProfile(const char* name) const;

    // Mission results of the current profile.
    int FindMissionResult(uint32_t a, uint32_t b) const;
    bool HasMissionResult(uint32_t a, uint32_t b) const;
    int GetMissionResult(uint32_t a, uint32_t b) const;
    void SetMissionResultValue(uint32_t a, uint32_t b, uint32_t value);
    void SetMissionResult(uint32_t a, uint32_t b, uint32_t value);

    int GetCurrentCampaignId() const;
    void SetCurrentCampaignId(int id);
    CCampaign* GetCurrentCampaign() const;

    // The current profile's section of a saved game; a refused section fails the stream.
    // LoadGame only reads it: ApplyLoadedGame makes it current once the whole load succeeded
    // (an unknown profile is added then), DropLoadedGame forgets it after a refused load.
    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream);
    void ApplyLoadedGame();
    void DropLoadedGame();

    TPlayerProfile* profiles = nullptr;
    int32_t count = 0;
    int32_t current = -1;
    CStr fileName;

  private:
    struct TLoadedProfile
    {
        bool read = false;
        std::string name;
        std::vector<TMissionResult> results;
        int32_t campaignId = -1;
    } loaded;

    TPlayerProfile* Current() const;
    void Append(TPlayerProfile& profile);
};

extern CPlayerProfiles ThePlayerProfiles;
