/*
 * Handles three chat commands that act on player scripts. Each prefix is matched on an upper-cased
 * copy of the line. The script file name is cut from the original text, so it keeps its case,
 * while identifier names arrive upper-cased. A matched command returns true even when its argument
 * is malformed. No command runs unless the local player index is in range.
 */
#include "ui/C_ChatScriptCommands.h"

#include "engine/C_Config.h"
#include "ui/C_MessageLog.h"
#include "world/C_Player.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t White = 0xFFFFFF;

bool StartsWith(const std::string& upper, const char* prefix)
{
    // compare clamps the length, so a line shorter than the prefix compares unequal instead of
    // reading past its end.
    return upper.compare(0, std::strlen(prefix), prefix) == 0;
}

// A whole decimal number with an optional sign that fits 32 bits.
bool ParseWhole(const std::string& text, int* value)
{
    // On an empty string text[0] is the terminating null, so i stays 0 and the next check rejects
    // it. A lone sign is rejected the same way.
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i >= text.size()) return false;
    long long v = 0;
    for (; i < text.size(); i++)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        // The bound is INT_MIN's magnitude, checked at every digit so v never overflows.
        // "-2147483648" passes and is negated to INT_MIN; "2147483648" passes here and fails the
        // range check below.
        if (v > 2147483648LL) return false;
    }
    if (text[0] == '-') v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *value = static_cast<int>(v);
    return true;
}
} // namespace

bool ChatScriptCommand(const char* line)
{
    const std::string original(line ? line : "");
    std::string upper = original;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Without a valid local player, every line falls through to the rest of the chat parser.
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return false;

    if (StartsWith(upper, "#LOAD SCRIPT"))
    {
        // The file name keeps its case; the blank behind the command goes.
        const std::string file = original.size() > 13 ? original.substr(13) : std::string();
        CScript& script = Players[LocalPlayerIndex].script;
        // The script is reset to the local player before compiling. On failure it is emptied with
        // Reset.
        script.Init(LocalPlayerIndex);
        if (script.Compile(file.c_str()))
            MessageLog.Add("-- Script compiled successfuly --", 0x00FF00);
        else
        {
            // A half-compiled script never runs.
            script.Reset();
            MessageLog.Add("-- Script compilation error --", 0xFF0000);
        }
        return true;
    }
    if (StartsWith(upper, "#AIVALUE "))
    {
        // The text after "#AIVALUE " is looked up in every player's script, not only the local
        // one. Players whose text comes back empty are not listed.
        const std::string name = upper.substr(9);
        for (int p = 0; p < PlayerCount; p++)
        {
            CStr text;
            Players[p].script.GetIdentifierText(name.c_str(), text);
            const char* shown = text.c_str();
            if (!shown || !*shown) continue;
            MessageLog.Add(("Player " + std::to_string(p) + " :" + shown).c_str(), White);
        }
        return true;
    }
    if (StartsWith(upper, "#AILET "))
    {
        const std::string rest = upper.substr(7);
        // "#AILET COUNT=5" gives name "COUNT" and value 5. With "COUNT = 5" the name keeps its
        // trailing blank and " 5" fails ParseWhole, so nothing is set. An empty name (eq 0) is
        // refused as well.
        const size_t eq = rest.find('=');
        int value = 0;
        if (eq != std::string::npos && eq >= 1 && ParseWhole(rest.substr(eq + 1), &value))
            Players[LocalPlayerIndex].script.SetIdentifierValue(rest.substr(0, eq).c_str(), value);
        // A malformed assignment is still consumed, with no message.
        return true;
    }
    return false;
}
