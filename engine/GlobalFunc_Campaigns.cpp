#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"

#include <set>
#include <string>

namespace GlobalFunc
{
void ScanCampaigns()
{
    CStrList listed;
    ListFiles("Campaigns\\", &listed);
    // A name in several data files is one file, the one opening it reads.
    CStrList files;
    std::set<std::string> seen;
    for (int i = 0; i < listed.count; ++i)
        if (seen.insert(listed.items[i]->c_str()).second) files.Add(listed.items[i]->c_str());

    delete[] TheCampaigns;
    TheCampaigns = nullptr;
    TheCampaignCount = 0;

    int count = files.count;
    if (count > 0)
    {
        TheCampaigns = new CCampaign[count];
        for (int i = 0; i < count; ++i)
            TheCampaigns[i].Compile((std::string("Campaigns\\") + files.items[i]->c_str()).c_str());
        // The later-mounted data files list first: which file keeps an ID is known once all compiled.
        for (int i = 0; i < count; ++i)
            if (!TheCampaigns[i].failed) TheCampaigns[i].CheckIdUnique(TheCampaigns, count);
    }
    TheCampaignCount = count;
}
} // namespace GlobalFunc
