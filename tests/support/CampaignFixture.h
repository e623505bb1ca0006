// One campaign (id 1) installed as the campaign list for tests and benchmarks: rows added to it,
// the current game pointed at one by ids, the list removed again on destruction.
#pragma once

#include "frontend/C_Campaign.h"
#include "ui/C_Mission.h"

class CCampaignFixture
{
  public:
    static constexpr int CampaignId = 1;

    CCampaignFixture()
    {
        delete[] TheCampaigns;
        TheCampaigns = new CCampaign[1];
        TheCampaigns[0].id = CampaignId;
        TheCampaignCount = 1;
    }
    ~CCampaignFixture()
    {
        delete[] TheCampaigns;
        TheCampaigns = nullptr;
        TheCampaignCount = 0;
        TheMission.campaignId = -1;
        TheMission.missionId = 0;
    }
    CCampaignFixture(const CCampaignFixture&) = delete;
    CCampaignFixture& operator=(const CCampaignFixture&) = delete;

    CCampaign& Campaign() { return TheCampaigns[0]; }
    // Appends a row with the id; the reference lasts until the next row is added.
    CCampaignScenario& AddRow(int id)
    {
        CCampaignScenario row;
        row.id = id;
        return TheCampaigns[0].scenarios[TheCampaigns[0].scenarios.Add(row)];
    }
    CCampaignScenario* Row(int id) { return TheCampaigns[0].FindScenario(id); }
    // The current game plays the row with the id (-1: no campaign mission).
    void Select(int id)
    {
        TheMission.campaignId = id == -1 ? -1 : CampaignId;
        TheMission.missionId = id;
    }
};
