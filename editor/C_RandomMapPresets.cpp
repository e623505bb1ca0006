/*
 * Parses two kinds of text preset file through a tokenizer: theme presets made of GENERAL blocks
 * and RANDOMGROUP blocks of TEXTURE entries, and name presets made of PREFIX, POSTFIX, COUNTS and
 * NAMES lists. A private reader wraps the tokenizer and hands out tokens. Its Fail method logs two
 * lines naming the file and the tokenizer's current line, then returns false, so each parse step
 * can pass an error straight up. Texture presets are appended to one presets array on the theme,
 * and each RANDOMGROUP records the index range it added. NEIGHBOUR lists grow one shared name
 * list, with a parallel id list padded with -1. MakePlayerName draws from the name lists at
 * random, and a marker character on the chosen prefix decides whether a count or a postfix
 * follows.
 */
#include "editor/C_RandomMapPresets.h"

#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"
#include "engine/GlobalFunc.h"

#include <cstring>
#include <string>

namespace
{
// The index into this table is the cast value stored in a preset, so the order must match the
// TREECAST enum; for example "TREECAST_OAK" is 3. ReadTreeCast scans exactly 9 entries.
const char* const TreeCastNames[] = {"NONE",       "TREECAST_PINE",  "TREECAST_PINE_WINTER",
                                     "TREECAST_OAK", "TREECAST_OAK_WINTER", "TREECAST_PALM",
                                     "TREECAST_DEAD", "TREECAST_PLANE", "TREECAST_SWAMP"};

// One preset file being read; every error closes it and logs the two compile-error lines.
class CPresetReader
{
  public:
    // A null name is kept as an empty path, which is also what Fail reports as the file name.
    explicit CPresetReader(const char* name) : fileName(name ? name : "") {}

    bool Open()
    {
        // The file is closed right after Load, and every later token call works on what Load took
        // in.
        if (!tokens.Open(fileName.c_str()))
            return Fail("File not found");
        tokens.Load();
        tokens.Close();
        return true;
    }

    // Always returns false, so parse code can write return Fail(...). The line it reports is the
    // tokenizer's line at the moment of the error.
    bool Fail(const std::string& message)
    {
        tokens.Close();
        TheLog.Write("!!! Random map preset file compile error !!!");
        const std::string line =
            message + " in \"" + fileName + "\" line " + std::to_string(tokens.line);
        TheLog.Write(line.c_str());
        return false;
    }
    // The prefix carries the opening quote and this call adds the closing one. For example,
    // ("Invalid command :\"", FOO) logs Invalid command :"FOO".
    bool FailWord(const char* prefix, const CStr& word) { return Fail(std::string(prefix) + word.c_str() + "\""); }

    // Both Load loops treat an empty token as the end of the input.
    std::string Next()
    {
        CStr token;
        tokens.GetToken(token);
        return token.c_str();
    }
    bool Expect(const char* what)
    {
        if (tokens.AcceptToken(what))
            return true;
        Next(); // the error names the line of the token found instead
        return Fail(std::string("\"") + what + "\" Expected");
    }
    // A quoted string (quotes removed) or a plain word.
    bool ReadString(CStr& out)
    {
        const std::string token = Next();
        if (!token.empty() && token[0] == '"')
        {
            // Strips the first and last characters, so "Oak" in quotes gives Oak. A token of only
            // one quote character gives an empty string.
            out = token.substr(1, token.size() >= 2 ? token.size() - 2 : 0).c_str();
            return true;
        }
        const char c = token.empty() ? 0 : token[0];
        // Plain words must start with an uppercase letter, a digit or an underscore. A '-' is
        // accepted only with more characters after it, as in -5, so a lone "-" is rejected. Words
        // starting with a lowercase letter fail.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (c == '-' && token.size() > 1))
        {
            out = token.c_str();
            return true;
        }
        return Fail("String identifier expected");
    }
    bool ReadInt(int& value)
    {
        if (tokens.GetInt(&value))
            return true;
        return Fail("Integer value expected");
    }
    // "NONE" or integer "-" integer after a ":".
    bool ReadRange(int32_t range[2])
    {
        if (!Expect(":"))
            return false;
        // NONE stores (-1, -1), the same as the default. "COAST : 2 - 6" stores {2, 6}.
        if (tokens.AcceptToken("NONE"))
        {
            range[0] = range[1] = -1;
            return true;
        }
        int low, high;
        if (!ReadInt(low) || !Expect("-") || !ReadInt(high))
            return false;
        range[0] = low;
        range[1] = high;
        return true;
    }
    // Strings up to the closing "}" (the "{" already read).
    bool ReadStringList(CStrList& out)
    {
        // Reads until "}" or the first error. Names are appended to out and never cleared, so
        // repeated NAME or NEIGHBOUR lists keep adding to it.
        for (;;)
        {
            if (tokens.AcceptToken("}"))
                return true;
            CStr name;
            if (!ReadString(name))
                return false;
            out.Add(name.c_str());
        }
    }

    CTokenizer tokens;
    std::string fileName;
};

bool ReadTreeCast(CPresetReader& r, TTexturePreset& preset)
{
    const std::string word = r.Next();
    int cast = -1;
    // An unknown word leaves cast at -1 and fails. The same cast named twice takes two slots.
    for (int i = 0; i < 9; ++i)
        if (word == TreeCastNames[i])
            cast = i;
    if (cast < 0)
        return r.FailWord("Unknown tree cast :\"", word.c_str());
    // Only MaxTreeCasts (5) casts fit, counting both the single form and the list form; a sixth
    // fails.
    if (preset.treeCastCount >= MaxTreeCasts)
        return r.Fail("Too many tree variations defined");
    preset.treeCasts[preset.treeCastCount++] = cast;
    return true;
}

// Builds one preset from the block, then copies it once per collected name. NAME { A B } therefore
// adds two presets that differ only in name. A repeated COAST, PITCH, WEATHER or TREEAMOUNT
// overwrites the earlier value, while NAME and TREE accumulate.
bool ReadTexturePreset(CPresetReader& r, TThemePreset& theme)
{
    if (!r.Expect("{"))
        return false;
    TTexturePreset preset;
    CStrList names;
    for (;;)
    {
        const std::string word = r.Next();
        if (word == "}")
            break;
        if (word == "NAME")
        {
            if (r.tokens.AcceptToken(":"))
            {
                CStr name;
                if (!r.ReadString(name))
                    return false;
                names.Add(name.c_str());
            }
            else if (r.tokens.AcceptToken("{"))
            {
                if (!r.ReadStringList(names))
                    return false;
            }
            else
            {
                r.Next();
                return r.Fail("\":\" or \"{\" Expected");
            }
        }
        else if (word == "COAST")
        {
            if (!r.ReadRange(preset.coast))
                return false;
            // largestCoast holds the highest coast upper bound over every preset of the theme. A
            // NONE coast (-1) never raises it above its starting -1.
            if (preset.coast[1] > theme.largestCoast)
                theme.largestCoast = preset.coast[1];
        }
        else if (word == "PITCH")
        {
            if (!r.ReadRange(preset.pitch))
                return false;
        }
        else if (word == "WEATHER")
        {
            if (!r.ReadRange(preset.weather))
                return false;
        }
        else if (word == "TREE")
        {
            if (r.tokens.AcceptToken(":"))
            {
                if (!ReadTreeCast(r, preset))
                    return false;
            }
            else if (r.tokens.AcceptToken("{"))
            {
                while (!r.tokens.AcceptToken("}"))
                    if (!ReadTreeCast(r, preset))
                        return false;
            }
            else
            {
                r.Next();
                return r.Fail("\":\" or \"{\" Expected");
            }
        }
        else if (word == "TREEAMOUNT")
        {
            int amount;
            if (!r.Expect(":") || !r.ReadInt(amount))
                return false;
            preset.treeAmount = amount;
        }
        else if (word == "NEIGHBOUR")
        {
            if (!r.Expect("{"))
                return false;
            // This preset's range is the slice its list adds to the shared names. With 3 names
            // already present and 2 added, first is 3 and last is 4. An empty list leaves the
            // range at -1, -1, and a second NEIGHBOUR replaces the range.
            const int first = theme.neighbourNames.count;
            if (!r.ReadStringList(theme.neighbourNames))
                return false;
            // Pads the ids so that they stay index-aligned with neighbourNames, each new slot
            // starting at -1.
            while (theme.neighbourIds.Count() < theme.neighbourNames.count)
                theme.neighbourIds.Add(-1);
            if (theme.neighbourNames.count > first)
            {
                preset.neighbourFirst = first;
                preset.neighbourLast = theme.neighbourNames.count - 1;
            }
        }
        else
            return r.FailWord("Invalid command :\"", word.c_str());
    }
    // Fails only here, after the whole block has been read, so the error names the line of the
    // closing brace.
    if (names.count == 0)
        return r.Fail("The texture preset has no name");
    for (int i = 0; i < names.count; ++i)
    {
        // The whole preset is copied, including its neighbour range, and then only the name is
        // replaced.
        TTexturePreset& added = theme.presets.AddNew();
        added = preset;
        added.name = names.items[i]->c_str();
    }
    return true;
}

// GENERAL may appear more than once; a later NAME or WEATHER overwrites the earlier value. The
// weather codes match the header's 0 none, 1 rain, 2 snow.
bool ReadGeneral(CPresetReader& r, TThemePreset& theme)
{
    if (!r.Expect("{"))
        return false;
    for (;;)
    {
        const std::string word = r.Next();
        if (word == "}")
            return true;
        if (word == "NAME")
        {
            if (!r.Expect(":") || !r.ReadString(theme.generalName))
                return false;
        }
        else if (word == "WEATHER")
        {
            if (!r.Expect(":"))
                return false;
            const std::string kind = r.Next();
            if (kind == "RAIN")
                theme.weatherKind = 1;
            else if (kind == "SNOW")
                theme.weatherKind = 2;
            else if (kind == "NONE")
                theme.weatherKind = 0;
            else
                return r.FailWord("Unknown weather type: \"", kind.c_str());
        }
        else
            return r.FailWord("Invalid command :\"", word.c_str());
    }
}
} // namespace

void TThemePreset::Clear()
{
    generalName = "";
    weatherKind = 0;
    presets.Clear();
    groups.Clear();
    neighbourNames.Clear();
    neighbourIds.Clear();
    // Starts at -1 so that the first COAST upper bound of 0 or more raises it.
    largestCoast = -1;
}

bool TThemePreset::Load(const char* fileName)
{
    // Data from an earlier load is dropped first. After a failure, whatever was parsed before the
    // error stays.
    Clear();
    CPresetReader r(fileName);
    if (!r.Open())
        return false;
    for (;;)
    {
        const std::string word = r.Next();
        if (word.empty())
            break;
        if (word == "GENERAL")
        {
            if (!ReadGeneral(r, *this))
                return false;
        }
        else if (word == "RANDOMGROUP")
        {
            if (!r.Expect("{"))
                return false;
            // The group is the index range of presets added inside the block. With 4 presets
            // before it and two TEXTURE entries with one name each, it records {4, 5}. An empty
            // RANDOMGROUP records {4, 3}.
            const int first = presets.Count();
            for (;;)
            {
                const std::string entry = r.Next();
                if (entry == "}")
                    break;
                if (entry != "TEXTURE")
                    return r.FailWord("Invalid command :\"", entry.c_str());
                if (!ReadTexturePreset(r, *this))
                    return false;
            }
            groups.Add(TPresetGroup{first, presets.Count() - 1});
        }
        else
            return r.FailWord("Invalid command :\"", word.c_str());
    }
    // The generator draws its base group from the groups: a file without one is of no use.
    if (groups.Count() == 0)
        return r.Fail("No random group defined");
    return true;
}

void TNamePresets::Clear()
{
    prefixes.Clear();
    postfixes.Clear();
    counts.Clear();
    names.Clear();
}

bool TNamePresets::Load(const char* fileName)
{
    // Entries are appended to the current lists; this function does not call Clear.
    CPresetReader r(fileName);
    if (!r.Open())
        return false;
    for (;;)
    {
        const std::string word = r.Next();
        // The end of the input ends the load successfully; an empty file returns true and adds
        // nothing.
        if (word.empty())
            return true;
        // list stays null only for PREFIX, whose entries have their own syntax.
        CStrList* list = nullptr;
        if (word == "POSTFIX")
            list = &postfixes;
        else if (word == "COUNTS")
            list = &counts;
        else if (word == "NAMES")
            list = &names;
        else if (word != "PREFIX")
            return r.FailWord("Unknown name-preset command :\"", word.c_str());
        if (!r.Expect("{"))
            return false;
        if (list)
        {
            if (!r.ReadStringList(*list))
                return false;
            continue;
        }
        // Each entry is a string, a comma and a kind. "Sir", COUNT is stored as Sir#, and "Sir",
        // POSTFIX as Sir*.
        while (!r.tokens.AcceptToken("}"))
        {
            CStr prefix;
            if (!r.ReadString(prefix) || !r.Expect(","))
                return false;
            const std::string kind = r.Next();
            if (kind == "COUNT")
                prefixes.Add((prefix + "#").c_str());
            else if (kind == "POSTFIX")
                prefixes.Add((prefix + "*").c_str());
            else
                return r.FailWord("Unknown prefix type: \"", kind.c_str());
        }
    }
}

CStr TNamePresets::MakePlayerName() const
{
    // Draws from every non-empty list, even the ones that end up unused, and uses -1 for an empty
    // list.
    const int p = prefixes.count > 0 ? RandomInt(prefixes.count) : -1;
    const int s = postfixes.count > 0 ? RandomInt(postfixes.count) : -1;
    const int n = names.count > 0 ? RandomInt(names.count) : -1;
    const int c = counts.count > 0 ? RandomInt(counts.count) : -1;
    if (n < 0)
    {
        LogAssert("#DEBUG: Couldn't find name for player", __LINE__, "C_RandomMapPresets");
        return CStr("Unknown");
    }
    std::string prefix = p >= 0 ? prefixes.items[p]->c_str() : "";
    char marker = 0;
    if (!prefix.empty() && (prefix.back() == '#' || prefix.back() == '*'))
    {
        marker = prefix.back();
        prefix.pop_back();
    }
    // With prefix Sir#, name Bob and count III, this builds "Sir Bob " and then "Sir Bob III".
    // Without a prefix, " Bob " is trimmed to Bob.
    std::string name = prefix + " " + names.items[n]->c_str() + " ";
    // A marked prefix whose list is empty adds nothing.
    if (marker == '#' && c >= 0)
        name += counts.items[c]->c_str();
    else if (marker == '*' && s >= 0)
        name += postfixes.items[s]->c_str();
    // Only the outer spaces are trimmed. If every part is empty, the result is an empty string.
    const size_t first = name.find_first_not_of(' ');
    const size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return CStr(name.c_str());
}
