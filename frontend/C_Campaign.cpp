/*
 * Compiles a campaign script into this CCampaign record. Compile resets the record, opens and
 * size-checks the file, then hands each top-level GENERAL, SCENARIO or CUTSCENE section to its own
 * compiler, and all of them pull tokens from one shared tokenizer through the Expect and Read
 * helpers. Each error goes through ReportErrorAt (or, for cutscene scripts, sets result directly),
 * which stores the message, sets failed and ends the compile at that first error. After the last
 * section, CheckRequirements checks the REQUIRES graph and CheckComplete demands an ID and a
 * scenario. FindCampaign and CheckIdUnique work over the global TheCampaigns list.
 */
#include "frontend/C_Campaign.h"

#include <string>
#include <unordered_map>

#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"
#include "engine/GlobalFunc_Paths.h"

// The global campaign list, null until it is built; TheCampaignCount holds its length.
CCampaign* TheCampaigns = nullptr;
int TheCampaignCount = 0;

namespace
{
// A quoted token keeps its quotes, so it needs at least two characters; a lone '"' is one
// character and fails.
bool IsQuoted(const std::string& token)
{
    return token.size() >= 2 && token.front() == '"' && token.back() == '"';
}

// The text is used as the localizer key; when no translation comes back (null), the key itself is
// returned.
std::string Localised(const std::string& text)
{
    const char* found = TheLocalizer.GetText(text.c_str(), false);
    return found ? found : text;
}

// Leading blanks removed, tabs as blanks, runs of blanks as one.
std::string Normalise(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c == '\t') c = ' ';
        // Example: "  a\t\tb " becomes "a b " because a single trailing blank survives.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    return out;
}
} // namespace

// Linear search in list order. Failed records are skipped, so a campaign refused by CheckIdUnique
// (ReportErrorAt sets failed) never matches, and among duplicates the first one that did not fail
// wins.
CCampaign* FindCampaign(int32_t campaignId)
{
    if (campaignId == -1 || !TheCampaigns) return nullptr;
    for (int i = 0; i < TheCampaignCount; ++i)
        if (TheCampaigns[i].id == campaignId && !TheCampaigns[i].failed) return &TheCampaigns[i];
    return nullptr;
}

CCampaign::CCampaign()
{
    scenarios.Init(64, 64);
}

CCampaign::~CCampaign()
{
    cutscenes.Reset();
}

CCampaignScenario* CCampaign::FindScenario(int32_t scenarioId)
{
    // -1 is the id a row has by default, so it never counts as a match. The first row with the id
    // wins, the same choice CheckRequirements makes with rowOf.
    if (scenarioId == -1) return nullptr;
    for (CCampaignScenario& row : scenarios)
        if (row.id == scenarioId) return &row;
    return nullptr;
}

void CCampaign::ReportError(CTokenizer& tokenizer, const char* message)
{
    // The tokenizer is closed before the error is reported with its name and current line.
    tokenizer.Close();
    ReportErrorAt(tokenizer.name.c_str(), tokenizer.line, message);
}

void CCampaign::ReportErrorAt(const char* name, int line, const char* message)
{
    // The message comes out as: message in "name" line n. It is logged under a heading, kept in
    // result, and failed is set, which FindCampaign and CheckIdUnique read.
    const std::string where = std::string(message) + " in \"" + name + "\" line " + std::to_string(line);
    TheLog.Write("!!! Campaign file compilation error !!!");
    TheLog.Write(where.c_str());
    result = where.c_str();
    failed = true;
}

bool CCampaign::Compile(const char* path)
{
    // Every field the compile fills is reset here, so the same record can be compiled again;
    // result keeps the success text unless an error overwrites it.
    scenarios.Clear();
    cutscenes.Init();
    currentCutscene = -1;
    result = "Succesful";
    failed = false;
    file = path;
    idLine = 0;
    generalLine = 0;
    dataFile = 0;
    requiresLines.clear();
    TheLog.Write((std::string("Compiling campaign script:") + path).c_str());

    CTokenizer tokenizer;
    if (!tokenizer.Open(path))
    {
        tokenizer.name = path;
        ReportError(tokenizer, (std::string("File not found \"") + path + "\"").c_str());
        return false;
    }
    // dataFile stays 0 when the tokenizer's entry has no data file entry; CheckIdUnique orders
    // campaigns by it.
    if (const TDataFileEntry* member = GetDataFileEntry(tokenizer.entry)) dataFile = member->container;
    // Checked before reading: a hostile file is never read whole.
    if (tokenizer.GetSize() > MaxFileSize)
    {
        ReportError(tokenizer, "Campaign file too large");
        return false;
    }
    // A load failure after a successful open is reported as a missing file.
    if (!tokenizer.Load())
    {
        ReportError(tokenizer, (std::string("File not found \"") + path + "\"").c_str());
        return false;
    }
    for (;;)
    {
        const std::string token = tokenizer.NextToken();
        // An empty token marks the end of the input; any section name other than these three is an
        // error.
        if (token.empty()) break;
        bool ok;
        if (token == "GENERAL")
            ok = CompileGeneral(tokenizer);
        else if (token == "SCENARIO")
            ok = CompileScenario(tokenizer);
        else if (token == "CUTSCENE")
            ok = CompileCutscene(tokenizer);
        else
        {
            ReportError(tokenizer, ("Invalid scenario section \"" + token + "\"").c_str());
            return false;
        }
        if (!ok) return false;
    }
    tokenizer.Close();
    // Requirement errors are reported before a missing ID. tokenizer.line, read after the whole
    // file, is the fallback line for CheckComplete.
    return CheckRequirements() && CheckComplete(tokenizer.line);
}

bool CCampaign::CheckComplete(int32_t lastLine)
{
    // -1 stands for no campaign, as it does for no mission.
    if (idLine == 0 || id == -1)
    {
        // Line choice: the ID line if one was read (for example "ID : -1"), else the line that
        // closed the last GENERAL, else the end of the file.
        ReportErrorAt(file.c_str(), idLine > 0 ? idLine : (generalLine > 0 ? generalLine : lastLine),
                      "GENERAL \"ID\" Expected");
        return false;
    }
    if (scenarios.Count() == 0)
    {
        ReportErrorAt(file.c_str(), lastLine, "\"SCENARIO\" Expected");
        return false;
    }
    return true;
}

bool CCampaign::CheckRequirements()
{
    const int32_t count = scenarios.Count();
    // Reports on the row's REQUIRES line (requiresLines runs parallel to scenarios) and returns
    // false, so each check can end with return fail(...).
    const auto fail = [this](int32_t row, const std::string& message) {
        const size_t r = static_cast<size_t>(row);
        ReportErrorAt(file.c_str(), r < requiresLines.size() ? requiresLines[r] : 0, message.c_str());
        return false;
    };
    // The rows each row requires, by index (lookups take the first row with an id).
    std::unordered_map<int32_t, int32_t> rowOf;
    // Walking backwards leaves the lowest index stored for each id. Example: rows 0 and 3 both
    // with id 7 give rowOf[7] = 0, which matches FindScenario.
    for (int32_t r = count - 1; r >= 0; --r)
        rowOf[scenarios[r].id] = r;
    std::vector<std::vector<int32_t>> needs(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r)
    {
        const CCampaignScenario& row = scenarios[r];
        // The MaxRequirements bound keeps the loop inside the array even if requirementCount is
        // larger.
        for (int32_t k = 0; k < row.requirementCount && k < CCampaignScenario::MaxRequirements; ++k)
        {
            const int32_t wanted = row.requirements[k];
            if (wanted == row.id) return fail(r, "Scenario requires itself: " + std::to_string(wanted));
            const auto found = rowOf.find(wanted);
            if (found == rowOf.end()) return fail(r, "Required scenario not found: " + std::to_string(wanted));
            // Edges are stored as row indices, so the walk below never looks up an id again.
            needs[static_cast<size_t>(r)].push_back(found->second);
        }
    }
    // A walk down the requirements that meets a row still on its path has found a cycle.
    enum : uint8_t { Unseen, OnPath, Done };
    // An iterative depth-first walk: each path entry holds a row and the index of its next edge to
    // follow.
    std::vector<uint8_t> mark(static_cast<size_t>(count), Unseen);
    for (int32_t start = 0; start < count; ++start)
    {
        if (mark[static_cast<size_t>(start)] != Unseen) continue;
        std::vector<std::pair<int32_t, size_t>> path{{start, 0}};
        mark[static_cast<size_t>(start)] = OnPath;
        while (!path.empty())
        {
            auto& [row, next] = path.back();
            const std::vector<int32_t>& edges = needs[static_cast<size_t>(row)];
            // Once all of a row's edges are followed, the row becomes Done and leaves the path.
            if (next == edges.size())
            {
                mark[static_cast<size_t>(row)] = Done;
                path.pop_back();
                continue;
            }
            // next is advanced before any push, because emplace_back can move the vector; the
            // references are taken again at the top of the next pass.
            const int32_t to = edges[next++];
            // Example: if A requires B and B requires A, the walk from A pushes B, and B's edge
            // back to A meets OnPath, so the error is reported on B's row.
            if (mark[static_cast<size_t>(to)] == OnPath)
                return fail(row, "Circular requirements for this scenario: " + std::to_string(scenarios[row].id));
            // Done rows are not walked again, so each row and each edge is visited once.
            if (mark[static_cast<size_t>(to)] == Unseen)
            {
                mark[static_cast<size_t>(to)] = OnPath;
                path.emplace_back(to, 0);
            }
        }
    }
    return true;
}

bool CCampaign::CheckIdUnique(const CCampaign* list, int count)
{
    const auto first = [](const CCampaign& a, const CCampaign& b) {
        // The order of "first": the lower mount position wins, and within the same data file the
        // lower address in the list array wins.
        return a.dataFile != b.dataFile ? a.dataFile < b.dataFile : &a < &b;
    };
    // The first of all that compiled with the id: one refused here is never the first.
    const CCampaign* holder = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const CCampaign& other = list[i];
        // Example: A (dataFile 0) and B (dataFile 2) both use id 5. Checking B finds A first, so B
        // is refused. Checking A finds nothing before it, so A is kept.
        if (&other != this && !other.failed && other.id == id && first(other, *this) &&
            (!holder || first(other, *holder)))
            holder = &other;
    }
    if (!holder) return true;
    ReportErrorAt(file.c_str(), idLine > 0 ? idLine : 1,
                  ("Campaign ID " + std::to_string(id) + " already used by \"" + holder->file.c_str() + "\"").c_str());
    return false;
}

bool CCampaign::Expect(CTokenizer& tokenizer, const char* token, const char* message)
{
    // The token is consumed whether or not it matches.
    if (tokenizer.NextToken() == token) return true;
    ReportError(tokenizer, message);
    return false;
}

bool CCampaign::ReadNumber(CTokenizer& tokenizer, int32_t* out)
{
    const std::string token = tokenizer.NextToken();
    if (ParseNumber(token, out)) return true;
    ReportError(tokenizer, ("Invalid numeric value \"" + token + "\"").c_str());
    return false;
}

bool CCampaign::ReadString(CTokenizer& tokenizer, CStr* out, bool localise)
{
    const std::string token = tokenizer.NextToken();
    if (!IsQuoted(token))
    {
        ReportError(tokenizer, ("String constant expected \"" + token + "\"").c_str());
        return false;
    }
    // size is at least 2 here, so the subtraction cannot wrap; the limit applies to the text
    // between the quotes.
    if (token.size() - 2 > static_cast<size_t>(MaxString))
    {
        ReportError(tokenizer, "String constant too long");
        return false;
    }
    const std::string text = token.substr(1, token.size() - 2);
    *out = (localise ? Localised(text) : text).c_str();
    return true;
}

bool CCampaign::ReadFileName(CTokenizer& tokenizer, CStr* out)
{
    if (!ReadString(tokenizer, out, false)) return false;
    // A non-null reason refuses the name. File names are never localised.
    if (GetUnsafePathReason(out->c_str()))
    {
        ReportError(tokenizer, (std::string("Unsafe file name \"") + out->c_str() + "\"").c_str());
        return false;
    }
    return true;
}

bool CCampaign::ReadYesNo(CTokenizer& tokenizer, bool* out)
{
    const std::string token = tokenizer.NextToken();
    // Only the exact upper-case words are accepted; the token is consumed either way.
    if (token == "YES" || token == "NO")
    {
        *out = token == "YES";
        return true;
    }
    ReportError(tokenizer, ("Yes or No expected but \"" + token + "\" found").c_str());
    return false;
}

bool CCampaign::ReadNoneOrNumber(CTokenizer& tokenizer, int32_t* out)
{
    // NONE gives -1, the same value these fields default to.
    if (tokenizer.AcceptToken("NONE"))
    {
        *out = -1;
        return true;
    }
    return ReadNumber(tokenizer, out);
}

bool CCampaign::CompileGeneral(CTokenizer& tokenizer)
{
    // Any number of GENERAL sections may appear; later values overwrite earlier ones. An end of
    // file inside the block reports an illegal empty token.
    if (!Expect(tokenizer, "{", "\"{\" Expected")) return false;
    for (;;)
    {
        const std::string key = tokenizer.NextToken();
        if (key == "}")
        {
            generalLine = tokenizer.line;
            return true;
        }
        bool ok;
        if (key == "ID" || key == "TITLE" || key == "MAP")
        {
            if (!Expect(tokenizer, ":", "\":\" Expected")) return false;
            if (key == "ID")
            {
                ok = ReadNumber(tokenizer, &id);
                // idLine is taken after the value is read, even when it fails to parse, so it
                // points at the number's line.
                idLine = tokenizer.line;
            }
            else if (key == "TITLE")
                ok = ReadString(tokenizer, &title, true);
            else
                ok = ReadFileName(tokenizer, &map);
        }
        else
        {
            ReportError(tokenizer, ("Illegal token \"" + key + "\"").c_str());
            return false;
        }
        if (!ok) return false;
    }
}

bool CCampaign::CompileScenario(CTokenizer& tokenizer)
{
    if (!Expect(tokenizer, "{", "\"{\" Expected")) return false;
    // The row is built locally and added only once it is complete, so a failed section leaves
    // scenarios unchanged.
    CCampaignScenario row;
    int32_t mapLine = 0, requiresLine = 0;
    for (;;)
    {
        const std::string key = tokenizer.NextToken();
        if (key == "}") break;
        // STORY and OBJECTIVES take a brace block directly, with no ':'.
        if (key == "STORY")
        {
            if (!CompileStory(tokenizer, &row)) return false;
            continue;
        }
        if (key == "OBJECTIVES")
        {
            if (!CompileObjectives(tokenizer, &row)) return false;
            continue;
        }
        static const char* const keys[] = {"ID",      "TITLE",       "MAP",       "SKIN",          "FLAGPOS",
                                           "VISIBLE", "REQUIRES",    "SUMMARY",   "LASTMISSION",   "AUTOSTART",
                                           "INTROCUTSCENE", "OUTROCUTSCENE"};
        bool known = false;
        for (const char* k : keys)
            known = known || key == k;
        // Unknown keys are rejected before a ':' is demanded.
        if (!known)
        {
            ReportError(tokenizer, ("Illegal token \"" + key + "\"").c_str());
            return false;
        }
        if (!Expect(tokenizer, ":", "\":\" Expected")) return false;
        bool ok = true;
        if (key == "ID")
            ok = ReadNumber(tokenizer, &row.id);
        else if (key == "TITLE")
            ok = ReadString(tokenizer, &row.title, true);
        else if (key == "MAP")
        {
            ok = ReadFileName(tokenizer, &row.map);
            // mapLine lets a missing map be reported at its MAP line rather than at the closing
            // brace.
            mapLine = tokenizer.line;
        }
        else if (key == "SKIN")
        {
            ok = ReadFileName(tokenizer, &row.skin);
            const int n = row.skin.Length();
            // Example: "Desert" becomes "Desert\"; an empty skin stays empty.
            if (ok && n > 0 && row.skin.c_str()[n - 1] != '\\') row.skin = (std::string(row.skin.c_str()) + "\\").c_str();
        }
        else if (key == "FLAGPOS")
            ok = ReadNumber(tokenizer, &row.flagX) && Expect(tokenizer, ",", "\",\" Expected") &&
                 ReadNumber(tokenizer, &row.flagY);
        else if (key == "VISIBLE")
            ok = ReadYesNo(tokenizer, &row.visible);
        else if (key == "SUMMARY")
            ok = ReadYesNo(tokenizer, &row.summary);
        else if (key == "LASTMISSION")
            ok = ReadYesNo(tokenizer, &row.lastMission);
        else if (key == "AUTOSTART")
            ok = ReadNoneOrNumber(tokenizer, &row.autoStart);
        else if (key == "INTROCUTSCENE")
            ok = ReadNoneOrNumber(tokenizer, &row.introCutscene);
        else if (key == "OUTROCUTSCENE")
            ok = ReadNoneOrNumber(tokenizer, &row.outroCutscene);
        else if (key == "REQUIRES")
        {
            // Example: "1, 2, 3" stores three ids, and so does "1, 2, 3, NONE". "NONE" alone
            // stores none. A repeated REQUIRES replaces the earlier list.
            requiresLine = tokenizer.line;
            row.requirementCount = 0;
            for (;;)
            {
                const std::string token = tokenizer.NextToken();
                if (token == "NONE") break;
                if (row.requirementCount >= CCampaignScenario::MaxRequirements)
                {
                    // row.id is still -1 here when ID comes after REQUIRES in the section.
                    ReportError(tokenizer,
                                ("Too many requirements for this scenario: " + std::to_string(row.id)).c_str());
                    return false;
                }
                int32_t value;
                if (!ParseNumber(token, &value))
                {
                    ReportError(tokenizer, ("Invalid numeric value \"" + token + "\"").c_str());
                    return false;
                }
                row.requirements[row.requirementCount++] = value;
                if (!tokenizer.AcceptToken(",")) break;
            }
        }
        if (!ok) return false;
    }
    // A mission that cannot be found or whose map is missing could only end at once in defeat.
    if (row.id == -1)
    {
        ReportError(tokenizer, "\"ID\" Expected");
        return false;
    }
    if (row.map.Length() == 0)
    {
        ReportError(tokenizer, "\"MAP\" Expected");
        return false;
    }
    // The map must exist under "Maps\" when the campaign is compiled.
    const std::string mapFile = std::string("Maps\\") + row.map.c_str();
    if (!FileExists(mapFile.c_str()))
    {
        tokenizer.Close();
        ReportErrorAt(tokenizer.name.c_str(), mapLine, ("Map file not found \"" + mapFile + "\"").c_str());
        return false;
    }
    // At most MaxScenarios (1024) rows are accepted.
    if (scenarios.Count() >= MaxScenarios)
    {
        ReportError(tokenizer, "Too many scenarios");
        return false;
    }
    scenarios.Add(row);
    // Kept index for index with scenarios, so CheckRequirements can find each row's REQUIRES line.
    requiresLines.push_back(requiresLine);
    return true;
}

bool CCampaign::CompileTextBlock(CTokenizer& tokenizer, CStr* out, bool lines)
{
    // Example in paragraph mode: {"Hello" "world"} builds " Hello world", and Normalise drops the
    // leading blank. In lines mode, {"A" "B"} builds A\nB\n, where each \n is the two characters
    // '\' and 'n'.
    if (!Expect(tokenizer, "{", "\"{\" Expected")) return false;
    std::string text;
    for (;;)
    {
        if (tokenizer.AcceptToken("}")) break;
        CStr part;
        if (!ReadString(tokenizer, &part, true)) return false;
        if (lines)
            text += std::string(part.c_str()) + "\\n";
        else
        {
            if (text.empty() || text.back() != ' ') text += ' ';
            text += part.c_str();
        }
        // The limit is checked after each string, so the block fails as soon as the running text
        // passes MaxText.
        if (text.size() > static_cast<size_t>(MaxText))
        {
            ReportError(tokenizer, "Text too long");
            return false;
        }
    }
    *out = Normalise(text).c_str();
    return true;
}

bool CCampaign::CompileStory(CTokenizer& tokenizer, CCampaignScenario* row)
{
    return CompileTextBlock(tokenizer, &row->story, false);
}

bool CCampaign::CompileObjectives(CTokenizer& tokenizer, CCampaignScenario* row)
{
    return CompileTextBlock(tokenizer, &row->objectives, true);
}

bool CCampaign::CompileCutscene(CTokenizer& tokenizer)
{
    // ID begins a definition, the closing brace ends it through EndDefinition, and SCRIPT compiles
    // commands into the definition in progress.
    if (!Expect(tokenizer, "{", "\"{\" Expected")) return false;
    for (;;)
    {
        const std::string key = tokenizer.NextToken();
        if (key == "}")
        {
            cutscenes.EndDefinition();
            return true;
        }
        if (key == "ID")
        {
            int32_t value;
            if (!Expect(tokenizer, ":", "\":\" Expected") || !ReadNumber(tokenizer, &value)) return false;
            // The cap is checked before BeginDefinition, so the limit is never exceeded.
            if (cutscenes.definitions.Count() >= CCutscenes::MaxDefinitions)
            {
                ReportError(tokenizer, "Too many cutscenes");
                return false;
            }
            cutscenes.BeginDefinition(value);
        }
        else if (key == "SCRIPT")
        {
            if (!CompileScript(tokenizer)) return false;
        }
        else
        {
            ReportError(tokenizer, ("Illegal token \"" + key + "\"").c_str());
            return false;
        }
    }
}

bool CCampaign::CompileScript(CTokenizer& tokenizer)
{
    if (!Expect(tokenizer, "{", "\"{\" Expected")) return false;
    while (!tokenizer.AcceptToken("}"))
    {
        // On failure, result is set here rather than through ReportErrorAt, so nothing is written
        // to the log.
        if (!cutscenes.CompileCommand(tokenizer))
        {
            tokenizer.Close();
            failed = true;
            // The heading, then the script error with its file and line on a line of its own.
            result = (std::string("Error compiling cutscene\n") + cutscenes.lastError.c_str()).c_str();
            return false;
        }
    }
    return true;
}
