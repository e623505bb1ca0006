#include "frontend/C_Campaign.h"

#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"

#include <string>

CCampaign* TheCampaigns = nullptr;
int TheCampaignCount = 0;

CCampaign::~CCampaign() = default;

bool CCampaign::Compile(const char* path)
{
    TheLog.Write((std::string("Compiling campaign script:") + path).c_str());
    failed = false;

    CTokenizer tokenizer;
    if (!tokenizer.Open(path))
    {
        result = (std::string("File not found \"") + path + "\"").c_str();
        failed = true;
        return false;
    }
    // The sections are not compiled yet: reading the whole file counts as success.
    bool loaded = tokenizer.Load();
    tokenizer.Close();
    if (!loaded)
    {
        result = (std::string("Cannot read file \"") + path + "\"").c_str();
        failed = true;
        return false;
    }
    result = "Succesful";
    return true;
}
