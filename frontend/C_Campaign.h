// A campaign file compiled into its record; the campaign list the briefing and profiles use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/C_Str.h"
#include "engine/T_Array.h"
#include "frontend/C_Cutscenes.h"

class CTokenizer;

// One mission row of a campaign (one SCENARIO section).
struct CCampaignScenario
{
    static constexpr int MaxRequirements = 16;

    int32_t id = -1;
    CStr title;
    CStr map;        // under "Maps\"
    CStr skin;       // command panel skin folder ending in '\', empty: the default
    CStr story;      // one paragraph
    CStr objectives; // lines ended by the two characters '\' 'n'
    int32_t flagX = 0, flagY = 0;
    bool visible = true;
    bool summary = true;      // after the game: the summary, else the next briefing
    bool lastMission = false; // stored, read by nothing
    int32_t autoStart = -1;   // mission id started at once after a win, -1 none
    int32_t introCutscene = -1;
    int32_t outroCutscene = -1;
    int32_t requirements[MaxRequirements] = {};
    int32_t requirementCount = 0;
};

class CCampaign
{
  public:
    static constexpr int MaxFileSize = 1 << 20;
    static constexpr int MaxString = 4096;
    static constexpr int MaxText = 65536;
    static constexpr int MaxScenarios = 1024;

    CCampaign();
    ~CCampaign();
    CCampaign(const CCampaign&) = delete;
    CCampaign& operator=(const CCampaign&) = delete;

    // Compiles the file into the record; true on success. The result text says how it went.
    bool Compile(const char* path);
    void ReportError(CTokenizer& tokenizer, const char* message);
    bool CompileGeneral(CTokenizer& tokenizer);
    bool CompileScenario(CTokenizer& tokenizer);
    bool CompileStory(CTokenizer& tokenizer, CCampaignScenario* row);
    bool CompileObjectives(CTokenizer& tokenizer, CCampaignScenario* row);
    bool CompileCutscene(CTokenizer& tokenizer);
    bool CompileScript(CTokenizer& tokenizer);

    // The first row with the id; null for none.
    CCampaignScenario* FindScenario(int32_t scenarioId);
    // Refuses the campaign when another record of the list holds its id: one that compiled and
    // comes first, read from a data file mounted before this one's, or from the same and listed
    // before it. Both would share one row of results. False when refused.
    bool CheckIdUnique(const CCampaign* list, int count);

    int32_t id = 0;
    CStr title;
    CStr map;
    T_Array<CCampaignScenario> scenarios;
    CCutscenes cutscenes;
    int32_t currentCutscene = -1;
    CStr result;
    bool failed = false;
    CStr file;            // the file compiled
    int32_t idLine = 0;   // the line of GENERAL's ID, 0 when none was given
    int32_t dataFile = 0; // mount position of the data file read: 0 the game's own (or a loose file)

  private:
    void ReportErrorAt(const char* name, int line, const char* message);
    // Every required scenario exists, none requires itself, and no chain of requirements comes
    // back to where it began.
    bool CheckRequirements();
    // The campaign has its GENERAL ID (it is found by it) and at least one scenario to play.
    bool CheckComplete(int32_t lastLine);
    bool Expect(CTokenizer& tokenizer, const char* token, const char* message);
    bool ReadNumber(CTokenizer& tokenizer, int32_t* out);
    bool ReadString(CTokenizer& tokenizer, CStr* out, bool localise);
    bool ReadYesNo(CTokenizer& tokenizer, bool* out);
    bool ReadNoneOrNumber(CTokenizer& tokenizer, int32_t* out);
    bool ReadFileName(CTokenizer& tokenizer, CStr* out);
    bool CompileTextBlock(CTokenizer& tokenizer, CStr* out, bool lines);

    std::vector<int32_t> requiresLines; // per scenario row: the line of its REQUIRES, 0 for none
    int32_t generalLine = 0;            // the line that closes the last GENERAL section, 0 for none
};

// The campaign list: one record per file of "Campaigns\", built with array new.
extern CCampaign* TheCampaigns;
extern int TheCampaignCount;

// The campaign that holds the id (one that failed to compile or was refused holds none); null for
// none (and for -1).
CCampaign* FindCampaign(int32_t campaignId);
