/*
 * Runs the chat line window. Key codes edit one CStr line around a caret, and Enter either runs
 * the line as a phrase or debug command through ChatCommandParser or logs it as chat; Enter and
 * Escape both set closeRequest. The caret is the index of the character left of the insertion
 * point, so -1 means before the first character, and Render1Frame, OnKey and the history
 * navigation all keep that meaning. Submitted lines go through AddToHistory, which keeps them
 * unique, oldest first, and leaves historyCursor on the newest. Commands change the local player,
 * the configuration, the selection and the mission globals directly.
 */
#include "ui/C_MENUMessage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "net/C_Multiplayer.h"
#include "platform/P_System.h"
#include "ui/C_ChatScriptCommands.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

// Returns a reference into the configuration, so the assignments in ChatCommandParser change the
// live value.
int& HarvestMultiplier()
{
    return Config.SpareMultiplier1;
}

int& ProductionMultiplier()
{
    return Config.SpareMultiplier2;
}

namespace
{
// Colours are 0xRRGGBB. Render1Frame ORs in a full alpha byte before printing, while
// MessageLog.Add takes them as they are.
constexpr uint32_t White = 0xFFFFFF, Red = 0xFF0000, Yellow = 0xFFFF00;

// Pixel width of a text as measured by GUITextWidth with font 0; it is used both for the caret
// position and for the MaxLineWidth limit.
int LineWidth(const char* text)
{
    return GUITextWidth(0, text);
}

// Reshades every block after a change of fog or of the viewing player; a map with no blocks is
// skipped.
void ShadeWholeMap()
{
    if (TheMap.width > 0 && TheMap.height > 0)
        TheMap.UpdateShading(0, 0, TheMap.width, TheMap.height);
}

// Sets each technology to full progress and applies its effect. With enabledOnly, technologies the
// player has not enabled are left as they are.
void ResearchAll(CPlayer& player, bool enabledOnly)
{
    for (int t = 0; t < TechnologyCount; ++t)
    {
        if (enabledOnly && !player.technologies[t].enabled)
            continue;
        player.technologies[t].progress = 100.0f;
        player.ApplyTechnologyEffect(t);
    }
}

// One #GIMME word and the unit cast it creates. The word is compared with the upper-cased rest of
// the line, so it must be written here in capitals.
struct TUnitKeyword
{
    const char* word;
    int cast;
};

const TUnitKeyword UnitKeywords[] = {
    {"ARCHER", 3},        {"CROSSBOWMAN", 9},   {"KNIGHT", 10},       {"PRIEST", 5},       {"WARRIOR", 2},
    {"WORKER", 1},        {"CATAPULT", 4},      {"BOMBER", 12},       {"LIGHTCAVALRY", 6}, {"HEAVYCAVALRY", 13},
    {"TRANSPORTSHIP", 7}, {"WARGALLEY", 11},    {"TEZKO", 30},        {"BRUTOK", 31},      {"VARLOCK", 32},
    {"KING", 33},         {"SETTLER", 34},      {"CAVALRYHERO", 35},  {"GIANT", 20},       {"DEMON", 21},
    {"UNDEAD", 22},
};

// A unit of the kind at the block under the camera centre, or the no-room message.
void GiveUnit(int cast)
{
    CPlayer& me = Players[LocalPlayerIndex];
    const int bx = static_cast<int>(TheMap.centreX), by = static_cast<int>(TheMap.centreY);
    // The unit is created off the map at (-1, -1) first, so its size is known before its footprint
    // is tested.
    CUnit* unit = me.AddUnit(cast, -1, -1);
    if (!unit)
    {
        MessageLog.Add("--- No room for the requested unit ---", Yellow);
        return;
    }
    const int size = unit->GetSize();
    // The size × size square that starts at the camera block must lie on the map and hold no
    // blocked block and no unit. For example, size 2 at (10, 10) tests blocks 10..11 by 10..11. A
    // failed test takes the new unit back from the player and deletes it.
    bool room = bx >= 0 && by >= 0 && bx + size <= TheMap.width && by + size <= TheMap.height;
    for (int x = bx; room && x < bx + size; ++x)
        for (int y = by; room && y < by + size; ++y)
            room = !TheMap.Block(x, y).blocked && !TheMap.Block(x, y).unit;
    if (!room)
    {
        me.RemoveUnit(unit);
        delete unit;
        MessageLog.Add("--- No room for the requested unit ---", Yellow);
        return;
    }
    unit->blockX = bx;
    unit->blockY = by;
    // The centre sits in the middle of the footprint: block 10 with size 2 gives 11.0.
    unit->centre[0] = static_cast<float>(bx) + static_cast<float>(size) * 0.5f;
    unit->centre[1] = static_cast<float>(by) + static_cast<float>(size) * 0.5f;
    unit->SetOnMap(true);
    unit->stance = STANCE_AGGRESSIVE;
    // An idle or patrolling unit gets onIdle after placing, as SetStance does.
    if (unit->command == CMD_NONE || unit->command == CMD_PATROL)
        unit->onIdle();
}

// True when the string begins with the prefix; a string shorter than the prefix never matches.
bool Starts(const std::string& upper, const char* prefix)
{
    return upper.compare(0, std::strlen(prefix), prefix) == 0;
}

// The battle plan number behind the prefix; -1 (no plan) unless the rest is a whole decimal number.
int PlanNumber(const std::string& upper, const char* prefix)
{
    // For example, "DELETE BATTLEPLAN 3" gives 3, while a rest of "3X", "-1" or nothing gives -1.
    // strtol skips any leading spaces.
    const char* text = upper.c_str() + std::strlen(prefix);
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < 0 || n > 0x7FFFFFFF)
        return -1;
    return static_cast<int>(n);
}
} // namespace

// The base creation runs first. Any background it left is then deleted and replaced by the message
// frame, keyed on pure red.
void CMENUMessage::Create()
{
    GUIInterface::Create();
    delete background;
    background = new C2DImage;
    background->alpha = 255;
    background->colorKey = 0xFF0000;
    background->Load("InGame\\menus\\message_back.tga");
}

// Clearing the pointer lets Render1Frame skip the frame, and a second Destroy then deletes
// nothing.
void CMENUMessage::Destroy()
{
    delete background;
    background = nullptr;
}

void CMENUMessage::Render1Frame()
{
    if (background)
        background->Render(208, 671);
    GameFonts[0].Print(225, 705, "Message:", 0xFF000000u | Yellow, 0);
    GameFonts[0].Print(320, 705, line.c_str(), 0xFF000000u | White, 0);
    // The caret shows for 500 ms and hides for 500 ms, timed by the system tick.
    if ((plat::GetTickCount() / 500) % 2 == 0)
    {
        // The bar goes right of the first caret + 1 characters. With caret -1 the head is empty
        // and the bar sits at x 320.
        const std::string head = std::string(line.c_str()).substr(0, static_cast<size_t>(caret + 1));
        const int cx = 320 + LineWidth(head.c_str());
        const int lh = GUILineHeight(0);
        // A dark bar is drawn one pixel right and down, then the white bar over it, both at alpha
        // 0xA0.
        DrawBox(cx + 1, 706, cx + 3, 706 + lh, 0x000000, 0xA0);
        DrawBox(cx, 705, cx + 2, 705 + lh, 0xFFFFFF, 0xA0);
    }
}

// A line already in the history moves to the end instead of appearing twice. When all HistorySize
// slots are used, the oldest line is dropped by shifting the rest down one.
void CMENUMessage::AddToHistory()
{
    for (int i = 0; i < historyCount; ++i)
        if (std::strcmp(history[i].c_str(), line.c_str()) == 0)
        {
            for (int j = i; j + 1 < historyCount; ++j)
                history[j] = history[j + 1];
            --historyCount;
            break;
        }
    if (historyCount >= HistorySize)
    {
        for (int j = 0; j + 1 < historyCount; ++j)
            history[j] = history[j + 1];
        --historyCount;
    }
    history[historyCount++] = line;
    // Navigation starts from the newest line.
    historyCursor = historyCount - 1;
}

void CMENUMessage::OnKey(int code)
{
    // This is the length before the edit, and every case below that tests it sees the old length.
    const int length = line.Length();
    switch (code)
    {
    // Codes above 255 are editing keys. 1060 puts the caret before the first character and 1059
    // after the last; 1061 and 1063 step it left and right within -1..length-1.
    case 1060: caret = -1; return;
    case 1059: caret = length - 1; return;
    case 1061:
        if (caret >= 0)
            --caret;
        return;
    case 1063:
        if (caret < length - 1)
            ++caret;
        return;
    case 1062:
    case 1064:
        if (historyCursor < 0 || historyCursor >= historyCount)
            return;
        line = history[historyCursor];
        if (code == 1062)
        {
            if (--historyCursor == -1)
                historyCursor = historyCount > 1 ? 1 : 0;
        }
        else if (++historyCursor >= historyCount)
            historyCursor = historyCount > 1 ? historyCount - 2 : historyCount - 1;
        caret = line.Length() - 1;
        return;
    // Code 8 deletes the character left of the insertion point, which is the one at the caret
    // index; at the start of the line nothing happens.
    case 8:
        if (length > 0 && caret >= 0)
        {
            std::string s = line.c_str();
            s.erase(static_cast<size_t>(caret), 1);
            line = s.c_str();
            --caret;
        }
        return;
    // Code 27 drops the line and asks for the window to close.
    case 27:
        line = "";
        caret = -1;
        closeRequest = 1;
        return;
    // Code 13 with an empty line only closes. A line that is not a command is sent to the other
    // players when debug multiplayer is set, and it is always logged locally as "name: text".
    case 13:
        if (length > 0)
        {
            AddToHistory();
            if (!ChatCommandParser())
            {
                if (Config.DebugMultiplayer != 0)
                    Multiplayer.SendChatText(-1, line.c_str());
                const std::string text = std::string(Players[LocalPlayerIndex].name.c_str()) + ": " + line.c_str();
                MessageLog.Add(text.c_str(), White);
            }
        }
        line = "";
        caret = -1;
        closeRequest = 1;
        return;
    default: break;
    }
    // Only codes 32 to 255 are typed; any other code that no case handled is ignored.
    if (code < 32 || code > 255)
        return;
    std::string s = line.c_str();
    // The character is inserted after the caret index, and the caret then moves onto it. Typing
    // "ab" on an empty line leaves caret 1.
    s.insert(static_cast<size_t>(caret + 1), 1, static_cast<char>(code));
    line = s.c_str();
    ++caret;
    // A line wider than MaxLineWidth pixels takes back the character just typed, through the code
    // 8 path.
    if (LineWidth(line.c_str()) > MaxLineWidth)
        OnKey(8);
}

// Phrases are matched on an upper-cased copy, so case does not matter, while ChatScriptCommand
// gets the line as typed. Each matching branch returns true, except an unknown #GIMME word, which
// returns false so the line goes out as chat.
bool CMENUMessage::ChatCommandParser()
{
    std::string upper = line.c_str();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CPlayer& me = Players[LocalPlayerIndex];

    if (upper == "BRING WOOD, BRING CORN")
    {
        me.wood += 100000;
        me.gold += 100000;
        me.stone += 100000;
    }
    else if (upper == "OWL IN THE LANTERNS")
    {
        // Reveals the map to the local player, turns fog of war off in the configuration and then
        // reshades the whole map.
        me.ExploreAll();
        Config.FogOfWar = 0;
        ShadeWholeMap();
    }
    else if (upper == "...BUT HARVEST FOR TWO")
        for (CPlayer& p : Players)
            ResearchAll(p, true);
    else if (upper == "A HARVEST FOR ONE ALONE")
        ResearchAll(me, true);
    else if (Starts(upper, "O'K FOE "))
    {
        // The number follows the eight-character prefix, and text with no leading number reads as
        // 0. Only player slots 0..7 that hold a local or computer player can become the local
        // player.
        const long n = std::strtol(upper.c_str() + 8, nullptr, 10);
        if (n < 0 || n > 7)
            MessageLog.Add("Cheat: Invalid player id", Red);
        else if (Players[n].kind != PLAYER_LOCAL && Players[n].kind != PLAYER_COMPUTER)
            MessageLog.Add("Cheat: This player is disabled", Red);
        else
        {
            LocalPlayerIndex = static_cast<int>(n);
            ShadeWholeMap();
        }
    }
    else if (upper == "BURN'EM OUT")
    {
        // The local player's first unit is named as the attacker for every hit, so with no units
        // the phrase does nothing.
        CUnit* attacker = me.unitCount > 0 ? me.unitList[0] : nullptr;
        if (attacker)
        {
            if (Selection.building)
                Selection.building->Hit(attacker, 10000, 0, 0);
            // Victims may leave the selection as they die: walk it from the end.
            for (int i = Selection.unitCount - 1; i >= 0; --i)
                if (i < Selection.unitCount && Selection.units[i])
                    Selection.units[i]->Hit(attacker, 200, 0, 1);
        }
    }
    else if (upper == "BOOT CAP")
    {
        // Adds a battle plan to the local player's own computer AI: against the selected building,
        // or else around the centre block of the first selected unit.
        if (Selection.building)
            me.computerAI.AddBattlePlanAttackBuilding(Selection.building);
        else if (CUnit* first = Selection.FirstUnit())
        {
            const int half = first->GetSize() / 2;
            me.computerAI.AddBattlePlanAttackArea(first->blockX + half, first->blockY + half, 12, LocalPlayerIndex);
        }
    }
    else if (upper == "GATHERERS OF BARLEY")
    {
        CBuilding* resource = Selection.building;
        // Only resource kinds 3 and 4 are emptied. No selected building reads as kind 0.
        const int kind = resource ? resource->GetResourceKind() : 0;
        if (kind == 4 || kind == 3)
            // One step per unit left: the step that empties a rock destroys it, so nothing follows it.
            for (int left = resource->GetResourceAmount(); left > 0; --left)
                if (resource->Harvest() == 0)
                    break;
    }
    else if (upper == "THIS LAMP GLOWS BRIGHT")
        HarvestMultiplier() = 50;
    else if (upper == "HAMMERS BEFORE DAWN")
        ProductionMultiplier() = 50;
    else if (upper == "GRAIN CARAVAN")
        std::memset(me.unitAllowed, 1, sizeof me.unitAllowed);
    else if (upper == "THE WHEEL MILL TURNS")
        std::memset(me.buildingAllowed, 1, sizeof me.buildingAllowed);
    else if (upper == "LORD NOWHERE")
        for (int i = 0; i < TheMission.objectiveCount; ++i)
            TheMission.objectives[i].done = 1;
    else if (upper == "COPPER KETTLE")
        ResearchAll(me, false);
    else if (upper == "#SHOW BLOCKED")
        Config.ShowBlocked ^= 1;
    else if (upper == "#SHOW FOG OF WAR")
        Config.FogOfWarDebugPlayer = LocalPlayerIndex;
    else if (upper == "#HIDE FOG OF WAR")
        Config.FogOfWarDebugPlayer = -1;
    else if (upper == "#DEBUG INFO")
        Config.DebugInfo ^= 1;
    else if (upper == "#SHOW GRID")
        Config.ShowGrid ^= 1;
    else if (upper == "#SHOW FPS")
        Config.ShowFps ^= 1;
    else if (upper == "#SHOW TIMER")
        Config.ShowTimer ^= 1;
    else if (upper == "#SHOW ALARM BLOCKS")
        Config.ShowAlarmBlocks ^= 1;
    else if (upper == "#MAGIC FIRERAIN" || upper == "#MAGIC METEOR" || upper == "#MAGIC TWISTER")
    {
        // All three effects start on the ground at the camera centre. A selected unit is required
        // even for the twister, whose call does not take it.
        if (CUnit* first = Selection.FirstUnit())
        {
            const float cx = TheMap.centreX, cy = TheMap.centreY, cz = TheMap.GetHeight(cx, cy);
            if (upper == "#MAGIC FIRERAIN")
                Particles.AddBomber(0, cx, cy, cz, first);
            else if (upper == "#MAGIC METEOR")
                Particles.AddIdleParticle(0, cx, cy, cz, first);
            else
                Particles.AddEmptyEffect(0, cx, cy, cz, 0.0f);
        }
    }
    else if (Starts(upper, "#LOAD SCRIPT") || Starts(upper, "#AIVALUE ") || Starts(upper, "#AILET "))
        ChatScriptCommand(line.c_str());
    else if (Starts(upper, "DELETE BATTLEPLAN "))
    {
        // The number is -1 when the rest is not a plain number, and the confirmation is logged in
        // either case.
        me.computerAI.DeleteBattlePlan(PlanNumber(upper, "DELETE BATTLEPLAN "));
        MessageLog.Add("-- Battleplan deleted --", White);
    }
    else if (Starts(upper, "SELECT UNITS IN BATTLEPLAN "))
        me.computerAI.SelectBattlePlanUnits(PlanNumber(upper, "SELECT UNITS IN BATTLEPLAN "));
    else if (Starts(upper, "#GIMME "))
    {
        // The rest after "#GIMME " must equal a keyword exactly; a match places the unit through
        // GiveUnit.
        const std::string word = upper.substr(7);
        for (const TUnitKeyword& k : UnitKeywords)
            if (word == k.word)
            {
                GiveUnit(k.cast);
                return true;
            }
        return false;
    }
    else
        return false;
    return true;
}
