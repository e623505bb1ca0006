/*
 * Compiles cutscene scripts and plays them back. CompileCommand reads one command at a time from a
 * tokenizer into the flat commands table, and each definition records its first and last index
 * there. After Start, each Update advances fades, ticks the clock and runs at most one command; a
 * waiting command runs again on the next Update. Render then draws the items list in order, so an
 * item's index is its drawing depth. Pictures, items and the music and sound stream live from
 * Start until StopAll. The definitions, command table and strings persist until Reset.
 */
#include "frontend/C_Cutscenes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "effects/C_Music.h"
#include "effects/C_SoundStream.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"
#include "engine/GlobalFunc_Paths.h"
#include "engine/GlobalFunc_Screen.h"

namespace
{
const char* const Source = "C_Cutscenes";

// A number token: an optional '-' and digits, within 32 bits.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Keeps a text coordinate within ±TextReach, so sums such as textX plus an offset cannot run away;
// for example 40000 becomes 32768.
int32_t TextPosition(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, -CCutscenes::TextReach, CCutscenes::TextReach));
}

// Needs at least two characters, so a lone '"' is not taken as a quoted empty string.
bool IsQuoted(const std::string& token)
{
    return token.size() >= 2 && token.front() == '"' && token.back() == '"';
}

// Turns a fade time in milliseconds into alpha per second: 500 ms gives 2.0, so the alpha goes
// from 0 to 1 in half a second. A time below 1 is asserted and treated as 1 ms.
float FadeRate(int32_t fadeTime)
{
    if (fadeTime < 1)
    {
        LogAssert("#DEBUG: Invalid fade speed", __LINE__, Source);
        fadeTime = 1;
    }
    return 1000.0f / static_cast<float>(fadeTime);
}

// The argument kinds of the 31 commands: 'n' a number, 's' a string, 'f' a string naming a file.
struct TCommandRow
{
    const char* name;
    const char* args;
};
// Init uses each row's index as its opcode, so the rows must stay in the enum's order.
const TCommandRow CommandRows[CSC_COUNT] = {
    {"IMAGE", "nf"},           {"KEYCOLORIMAGE", "nfn"},    {"FADEINIMAGE", "nnnnn"},
    {"FADEINIMAGEUNDER", "nnnnnn"}, {"FADEOUTIMAGE", "nn"}, {"SHOWIMAGE", "nnnn"},
    {"SHOWIMAGEUNDER", "nnnnn"}, {"HIDEIMAGE", "n"},        {"SLEEP", "n"},
    {"FADEINTEXT", "nnnnns"},  {"FADEINTEXTFROMFILE", "nnnnnf"}, {"FADEOUTTEXT", "nn"},
    {"SHOWTEXT", "nnnns"},     {"SHOWTEXTFROMFILE", "nnnnf"}, {"HIDETEXT", "n"},
    {"CLEARMUSICPLAYLIST", ""}, {"ADDMUSICPLAYLIST", "f"},  {"PLAYMUSIC", ""},
    {"STOPMUSIC", ""},         {"PLAYSOUND", "f"},          {"STOPSOUND", ""},
    {"WAITSOUND", ""},         {"WAITCLICK", ""},           {"WAITCLICKTIMEOUT", "n"},
    {"WAITIMAGEFADE", "n"},    {"WAITTEXTFADE", "n"},       {"END", ""},
    {"MOUSESKIPENABLE", ""},   {"MOUSESKIPDISABLE", ""},    {"SETTEXTAREA", "nnn"},
    {"SKIPTEXT", "n"},
};

// A file name from a script, refused (asserted) when it leaves its folder.
bool SafeName(const char* file)
{
    // Logs the reason and returns false for a name GetUnsafePathReason rejects; callers then skip
    // the load or play.
    if (const char* reason = GetUnsafePathReason(file))
    {
        LogAssert((std::string("#DEBUG: Unsafe file name \"") + (file ? file : "") + "\" (" + reason + ")").c_str(),
                  __LINE__, Source);
        return false;
    }
    return true;
}
} // namespace

// A '-' counts as a sign only when more characters follow it, so "-" alone fails on its non-digit.
// The running value stops at 2^31, so "-2147483648" is accepted and "2147483648" is rejected after
// the sign step. An empty token returns false before the loop.
bool ParseNumber(const std::string& token, int32_t* out)
{
    size_t i = token.size() > 1 && token[0] == '-' ? 1 : 0;
    if (i >= token.size()) return false;
    int64_t value = 0;
    for (; i < token.size(); ++i)
    {
        if (token[i] < '0' || token[i] > '9') return false;
        value = value * 10 + (token[i] - '0');
        if (value > 2147483648LL) return false;
    }
    if (token[0] == '-') value = -value;
    if (value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

CCutscenes::CCutscenes()
{
    commandDefs.Init(64, 64);
    definitions.Init(8, 8);
    commands.SetGrowStep(64);
    pictures.SetGrowStep(4097);
    items.SetGrowStep(64);
}

CCutscenes::~CCutscenes()
{
    Reset();
}

void CCutscenes::FreeDefinitionErrors()
{
    for (TCutsceneDefinition& d : definitions)
    {
        delete d.error;
        d.error = nullptr;
    }
}

// Rebuilds the command table from CommandRows and wipes any compiled scripts first.
void CCutscenes::Init()
{
    Reset();
    for (int32_t i = 0; i < CSC_COUNT; ++i)
    {
        uint32_t stringArgs = 0, fileArgs = 0;
        const char* kinds = CommandRows[i].args;
        for (int32_t a = 0; kinds[a]; ++a)
        {
            // Every non-number kind sets the string bit, and 'f' also sets the file bit. For
            // KEYCOLORIMAGE's "nfn" this gives argCount 3, stringArgs 2 and fileArgs 2.
            if (kinds[a] != 'n') stringArgs |= 1u << a;
            if (kinds[a] == 'f') fileArgs |= 1u << a;
        }
        AddCommandDef(i, CommandRows[i].name, static_cast<int32_t>(std::strlen(kinds)), stringArgs, fileArgs);
    }
}

// Compiling or deleting a campaign leaves the music and the sound stream alone: only a cutscene's
// start and end touch them.
void CCutscenes::Reset()
{
    // The definitions and pictures hold owning raw pointers, so the error strings and images are
    // freed before their arrays are cleared.
    commandDefs.Clear();
    FreeDefinitionErrors();
    definitions.Clear();
    commands.Clear();
    strings.Clear();
    for (TCutscenePicture& p : pictures)
        delete p.image;
    pictures.Clear();
    items.Clear();
    playingDefinition = -1;
    openDefinition = -1;
    lastError = "";
}

void CCutscenes::AddCommandDef(int32_t opcode, const char* name, int32_t argCount, uint32_t stringArgs,
                               uint32_t fileArgs)
{
    commandDefs.Add(TCutsceneCommandDef{opcode, name, argCount, stringArgs, fileArgs});
}

void CCutscenes::BeginDefinition(int32_t id)
{
    if (openDefinition != -1)
        LogAssert("#DEBUG: Previous cutscene definition has not been finished", __LINE__, Source);
    // A missing EndDefinition is only asserted; the new definition still opens and receives the
    // commands that follow.
    openDefinition = definitions.Add(TCutsceneDefinition{id, -1, -1, nullptr});
}

void CCutscenes::EndDefinition()
{
    openDefinition = -1;
}

// Closing the tokenizer stops further reading of the script. Only the newest message is kept, both
// in lastError and on the open definition, replacing any earlier one.
void CCutscenes::ReportError(CTokenizer& tokenizer, const char* message)
{
    tokenizer.Close();
    const std::string where = std::string(message) + " in \"" + tokenizer.name.c_str() + "\" line " +
                              std::to_string(tokenizer.line);
    TheLog.Write("!!! Campaign script file compilation error !!!");
    TheLog.Write(where.c_str());
    lastError = where.c_str();
    if (definitions.IsValidIndex(openDefinition))
    {
        TCutsceneDefinition& d = definitions[openDefinition];
        delete d.error;
        d.error = new CStr(where.c_str());
    }
}

// Parses NAME ( arg , arg ... ) and checks each argument against the command's kinds. The command
// is appended, and the open definition's range extended, only when every check passes.
bool CCutscenes::CompileCommand(CTokenizer& tokenizer)
{
    if (!definitions.IsValidIndex(openDefinition))
    {
        LogAssert("#DEBUG: No cutscene definition started", __LINE__, Source);
        ReportError(tokenizer, "No cutscene definition started");
        return false;
    }
    const std::string name = tokenizer.NextToken();
    const int32_t def = FindCommand(name.c_str());
    if (def < 0)
    {
        ReportError(tokenizer, ("Invalid campaign script command \"" + name + "\"").c_str());
        return false;
    }
    if (tokenizer.NextToken() != "(")
    {
        ReportError(tokenizer, "\"(\" Expected");
        return false;
    }
    TCutsceneCommand command{};
    command.opcode = commandDefs[def].opcode;
    const int32_t argCount = commandDefs[def].argCount;
    for (int32_t a = 0; a < argCount; ++a)
    {
        const std::string token = tokenizer.NextToken();
        // Any quoted token stands for its index in the string list, wherever it stands.
        if (IsQuoted(token))
        {
            // The length excludes the two quotes, so the contents are limited to 4096 characters.
            if (token.size() - 2 > 4096)
            {
                ReportError(tokenizer, "String constant too long");
                return false;
            }
            const std::string value = token.substr(1, token.size() - 2);
            // File arguments are vetted here as well as when played, so a bad path fails at
            // compile time with the file and line.
            if (((commandDefs[def].fileArgs >> a) & 1u) && GetUnsafePathReason(value.c_str()))
            {
                ReportError(tokenizer, ("Unsafe file name \"" + value + "\"").c_str());
                return false;
            }
            // The string list shares MaxCommands as its cap.
            if (strings.count >= MaxCommands)
            {
                ReportError(tokenizer, "Too many cutscene commands");
                return false;
            }
            strings.Add(value.c_str());
            // A quoted token is accepted even where a number is expected; the argument then holds
            // the string's index.
            command.args[a] = strings.count - 1;
        }
        else if ((commandDefs[def].stringArgs >> a) & 1u)
        {
            ReportError(tokenizer, ("String constant expected \"" + token + "\"").c_str());
            return false;
        }
        else if (!ParseNumber(token, &command.args[a]))
        {
            ReportError(tokenizer, ("Invalid numeric value \"" + token + "\"").c_str());
            return false;
        }
        // No comma is read after the last argument, so a trailing comma fails at the ")" check.
        if (a + 1 < argCount && tokenizer.NextToken() != ",")
        {
            ReportError(tokenizer, "\",\" Expected");
            return false;
        }
    }
    if (tokenizer.NextToken() != ")")
    {
        ReportError(tokenizer, "\")\" Expected");
        return false;
    }
    if (commands.Count() >= MaxCommands)
    {
        ReportError(tokenizer, "Too many cutscene commands");
        return false;
    }
    // Commands are compiled in file order, so a definition's first and last indexes bound a
    // contiguous run as long as definitions are not interleaved.
    const int32_t index = commands.Add(command);
    TCutsceneDefinition& d = definitions[openDefinition];
    if (d.first == -1) d.first = index;
    d.last = index;
    return true;
}

int32_t CCutscenes::FindCommand(const char* name) const
{
    for (int32_t i = 0; i < commandDefs.Count(); ++i)
        if (std::strcmp(commandDefs[i].name, name) == 0) return i;
    return -1;
}

int32_t CCutscenes::FindDefinition(int32_t id) const
{
    for (int32_t i = 0; i < definitions.Count(); ++i)
        if (definitions[i].id == id) return i;
    return -1;
}

int32_t CCutscenes::FindPicture(int32_t pictureId) const
{
    for (int32_t i = 0; i < pictures.Count(); ++i)
        if (pictures[i].id == pictureId) return i;
    return -1;
}

// Image items have states 0–2 and text items 3–5, so an image and a text may share an id without
// clashing.
int32_t CCutscenes::FindImageItem(int32_t itemId) const
{
    for (int32_t i = 0; i < items.Count(); ++i)
        if (items[i].state <= 2 && items[i].id == itemId) return i;
    return -1;
}

int32_t CCutscenes::FindTextItem(int32_t itemId) const
{
    for (int32_t i = 0; i < items.Count(); ++i)
        if (items[i].state >= 3 && items[i].id == itemId) return i;
    return -1;
}

// Returns an empty string for an index outside the list, such as a number written where a string
// was expected.
const char* CCutscenes::StringArg(int32_t index) const
{
    return index >= 0 && index < strings.count ? strings.items[index]->c_str() : "";
}

bool CCutscenes::IsSoundPlaying() const
{
    return TheSoundStream.playing;
}

// Returns false when no definition has this id. Start does not check a compile error; Update and
// Render deal with that.
bool CCutscenes::Start(int32_t cutsceneId)
{
    const int32_t def = FindDefinition(cutsceneId);
    if (def < 0)
    {
        LogAssert("#DEBUG: Undefined cutscene", __LINE__, Source);
        playingDefinition = -1;
        return false;
    }
    playingDefinition = def;
    // Removes anything left from a previous cutscene before the counter is set. An empty
    // definition sets the counter to -1, and the next Update ends the cutscene.
    StopAll();
    programCounter = definitions[def].first;
    clock = 0;
    waitStart = -1;
    clickTime = -1;
    mouseSkip = false;
    textX = 0;
    textY = 0;
    textWidth = 1024;
    return true;
}

void CCutscenes::StopAll()
{
    for (TCutscenePicture& p : pictures)
        delete p.image;
    pictures.Clear();
    TheMusic.Stop();
    TheMusic.Clear();
    TheSoundStream.Stop();
    items.Clear();
}

// Returns false once the cutscene has ended or cannot play, and true while it goes on.
bool CCutscenes::Update(int32_t elapsed)
{
    if (!definitions.IsValidIndex(playingDefinition)) return false;
    const TCutsceneDefinition& def = definitions[playingDefinition];
    // A definition with an error stays "running" and does nothing, so Render keeps showing the
    // message.
    if (def.error) return true;
    // A zero or negative step neither advances the fades nor runs a command.
    if (elapsed <= 0) return true;
    UpdateFades(elapsed);
    clock = Clamp32(static_cast<int64_t>(clock) + elapsed);
    // An empty definition, or a counter run past its commands, ends the cutscene.
    if (def.first < 0 || programCounter < def.first || programCounter > def.last ||
        !commands.IsValidIndex(programCounter))
        return false;
    const TCutsceneCommand command = commands[programCounter];
    // Runs one command per call; a command that waits steps the counter back, so the increment
    // below leaves it on the same command.
    if (!Execute(command, elapsed)) return false;
    ++programCounter;
    // Checked again after the increment, so the call that runs the last command already reports
    // the end.
    return programCounter <= definitions[playingDefinition].last;
}

// One command; false for END. A waiting command steps the counter back.
bool CCutscenes::Execute(const TCutsceneCommand& c, int32_t elapsed)
{
    const int32_t* a = c.args;
    bool wait = false;
    // A wait with a time goes on once the clock reaches its start plus the time (at once when the
    // time is negative); WAITCLICK has no time.
    auto waitFor = [this](bool timed, int64_t time, bool clickEnds) {
        // The wait's start is fixed on its first call and cleared when it finishes, so the next
        // wait starts fresh. For SLEEP 500 first seen at clock 1000, the wait ends once the clock
        // reaches 1500.
        if (waitStart == -1) waitStart = clock;
        const bool timeUp = timed && static_cast<int64_t>(clock) >= static_cast<int64_t>(waitStart) + time;
        // Only a click recorded after the wait began counts, so an earlier click cannot end it.
        const bool clicked = clickEnds && clickTime != -1 && clickTime > waitStart;
        if (timeUp || clicked)
        {
            waitStart = -1;
            return false;
        }
        return true;
    };
    switch (c.opcode)
    {
    case CSC_IMAGE:
    case CSC_KEYCOLORIMAGE:
        // IMAGE has no key colour, so -1 is passed, which LoadPicture treats as no colour key.
        LoadPicture(StringArg(a[1]), a[0], c.opcode == CSC_IMAGE ? -1 : a[2]);
        // Loading time never counts as play time.
        clock = Clamp32(static_cast<int64_t>(clock) - elapsed);
        break;
    case CSC_FADEINIMAGE: AddImageItem(a[0], a[1], a[2], a[3], a[4], 1); break;
    case CSC_FADEINIMAGEUNDER:
    // The new item is appended, then moved to the index of the item named as "under". Items draw
    // in list order, so it is drawn first and appears beneath. The move is skipped when that item
    // does not exist or already comes after it.
    case CSC_SHOWIMAGEUNDER: {
        const bool fade = c.opcode == CSC_FADEINIMAGEUNDER;
        const int32_t under = FindImageItem(fade ? a[4] : a[3]);
        const int32_t before = items.Count();
        if (fade)
            AddImageItem(a[0], a[1], a[2], a[3], a[5], 1);
        else
            AddImageItem(a[0], a[1], a[2], a[4], 0, 0);
        const int32_t added = items.Count() - 1;
        if (items.Count() >= before && added >= 0 && items[added].id == a[0] && under >= 0 && under < added)
        {
            TCutsceneItem moved = std::move(items[added]);
            items.Delete(added);
            items.Insert(under, std::move(moved));
        }
        break;
    }
    case CSC_FADEOUTIMAGE:
    case CSC_FADEOUTTEXT: {
        const int32_t i = c.opcode == CSC_FADEOUTIMAGE ? FindImageItem(a[0]) : FindTextItem(a[0]);
        if (i >= 0)
        {
            // The fade-out starts from the item's current alpha, so fading out mid-fade-in does
            // not jump.
            items[i].state = c.opcode == CSC_FADEOUTIMAGE ? 2 : 5;
            items[i].rate = FadeRate(a[1]);
        }
        break;
    }
    case CSC_SHOWIMAGE: AddImageItem(a[0], a[1], a[2], a[3], 0, 0); break;
    case CSC_HIDEIMAGE: RemoveImageItem(a[0]); break;
    case CSC_SLEEP: wait = waitFor(true, a[0], false); break;
    case CSC_FADEINTEXT:
    case CSC_FADEINTEXTFROMFILE:
    case CSC_SHOWTEXT:
    case CSC_SHOWTEXTFROMFILE: {
        const bool fade = c.opcode == CSC_FADEINTEXT || c.opcode == CSC_FADEINTEXTFROMFILE;
        const bool file = c.opcode == CSC_FADEINTEXTFROMFILE || c.opcode == CSC_SHOWTEXTFROMFILE;
        // The text goes at the text area's x plus the command's offset, and at the running textY.
        // AddTextItem then moves textY past the new lines, so successive texts stack downward.
        const int32_t x = TextPosition(static_cast<int64_t>(textX) + a[1]);
        const int32_t fadeTime = fade ? a[4] : 0;
        const char* s = StringArg(fade ? a[5] : a[4]);
        if (file)
            AddTextItemFromFile(a[0], x, textY, a[2], static_cast<uint32_t>(a[3]), textWidth, fadeTime, s,
                                fade ? 4 : 3);
        else
            AddTextItem(a[0], x, textY, a[2], static_cast<uint32_t>(a[3]), textWidth, fadeTime, s, fade ? 4 : 3);
        break;
    }
    case CSC_HIDETEXT: RemoveTextItem(a[0]); break;
    case CSC_CLEARMUSICPLAYLIST: TheMusic.Clear(); break;
    case CSC_ADDMUSICPLAYLIST:
        if (SafeName(StringArg(a[0]))) TheMusic.AddTrack(StringArg(a[0]));
        break;
    case CSC_PLAYMUSIC: TheMusic.Play(0, false); break;
    case CSC_STOPMUSIC: TheMusic.Stop(); break;
    case CSC_PLAYSOUND:
        if (SafeName(StringArg(a[0]))) TheSoundStream.Play(StringArg(a[0]));
        break;
    case CSC_STOPSOUND: TheSoundStream.Stop(); break;
    // Holds the script on this command until the sound stream stops.
    case CSC_WAITSOUND: wait = IsSoundPlaying(); break;
    case CSC_WAITCLICK: wait = waitFor(false, 0, true); break;
    case CSC_WAITCLICKTIMEOUT: wait = waitFor(true, a[0], true); break;
    case CSC_WAITIMAGEFADE: {
        const int32_t i = FindImageItem(a[0]);
        // Waits only while the item is fading; a missing or fully shown item lets the script go
        // on.
        wait = i >= 0 && (items[i].state == 1 || items[i].state == 2);
        break;
    }
    case CSC_WAITTEXTFADE: {
        const int32_t i = FindTextItem(a[0]);
        wait = i >= 0 && (items[i].state == 4 || items[i].state == 5);
        break;
    }
    case CSC_END: return false;
    case CSC_MOUSESKIPENABLE: mouseSkip = true; break;
    case CSC_MOUSESKIPDISABLE: mouseSkip = false; break;
    case CSC_SETTEXTAREA:
        textX = TextPosition(a[0]);
        textY = TextPosition(a[1]);
        // A width of at least 1 keeps line splitting working.
        textWidth = std::max<int32_t>(1, a[2]);
        break;
    case CSC_SKIPTEXT: textY = TextPosition(static_cast<int64_t>(textY) + a[0]); break;
    default: LogAssert("#DEBUG: Invalid cutscene command", __LINE__, Source); break;
    }
    // Makes the Update increment land back on this command.
    if (wait) --programCounter;
    return true;
}

// Reusing an id replaces that slot's image instead of adding a slot. When the name is unsafe, the
// slot still gets an image that was never loaded.
void CCutscenes::LoadPicture(const char* file, int32_t pictureId, int32_t keyColour)
{
    int32_t row = FindPicture(pictureId);
    if (row < 0)
    {
        if (pictures.Count() >= MaxPictures)
        {
            LogAssert("#DEBUG: Too many cutscene pictures", __LINE__, Source);
            return;
        }
        row = pictures.Add(TCutscenePicture{pictureId, nullptr});
    }
    delete pictures[row].image;
    C2DImage* image = new C2DImage;
    image->alpha = 255;
    image->colorKey = keyColour == -1 ? NoColorKey : static_cast<uint32_t>(keyColour);
    // Script file names are taken relative to the Cutscenes folder.
    if (SafeName(file)) image->Load((std::string("Cutscenes\\") + file).c_str());
    pictures[row].image = image;
}

void CCutscenes::AddImageItem(int32_t itemId, int32_t x, int32_t y, int32_t pictureId, int32_t fadeTime,
                              int32_t state)
{
    // Re-adding an id replaces the old item, and the new one goes to the end of the list, so it is
    // drawn on top.
    RemoveImageItem(itemId);
    if (items.Count() >= MaxItems)
    {
        LogAssert("#DEBUG: Too many cutscene items", __LINE__, Source);
        return;
    }
    TCutsceneItem item;
    item.id = itemId;
    item.x = x;
    item.y = y;
    // Stores the slot index, not the id. A missing picture is asserted and left at -1, which
    // Render skips.
    item.picture = FindPicture(pictureId);
    if (item.picture < 0) LogAssert("#DEBUG: Undefined image identifier", __LINE__, Source);
    switch (state)
    {
    case 0: item.alpha = 1.0f; item.rate = 0.0f; break;
    // Fading in starts from alpha 0; state 2 starts from full alpha.
    case 1: item.alpha = 0.0f; item.rate = FadeRate(fadeTime); break;
    case 2: item.alpha = 1.0f; item.rate = FadeRate(fadeTime); break;
    default: LogAssert("#DEBUG: Invalid image type", __LINE__, Source); state = 0; break;
    }
    item.state = state;
    items.Add(std::move(item));
}

void CCutscenes::AddTextItem(int32_t itemId, int32_t x, int32_t y, int32_t font, uint32_t colour, int32_t width,
                             int32_t fadeTime, const char* text, int32_t state)
{
    RemoveTextItem(itemId);
    if (items.Count() >= MaxItems)
    {
        LogAssert("#DEBUG: Too many cutscene items", __LINE__, Source);
        return;
    }
    if (font < 0 || font >= GameFontCount)
    {
        LogAssert("#DEBUG: Invalid cutscene font", __LINE__, Source);
        font = 0;
    }
    TCutsceneItem item;
    item.id = itemId;
    item.x = TextPosition(x);
    item.y = TextPosition(y);
    item.font = font;
    item.colour = colour;
    switch (state)
    {
    case 3: item.alpha = 1.0f; item.rate = 0.0f; break;
    case 4: item.alpha = 0.0f; item.rate = FadeRate(fadeTime); break;
    case 5: item.alpha = 1.0f; item.rate = FadeRate(fadeTime); break;
    default: LogAssert("#DEBUG: Invalid text type", __LINE__, Source); state = 3; break;
    }
    item.state = state;
    // Uses the localiser's text when there is one, else the script's own string, else an empty
    // string.
    const char* localised = text ? TheLocalizer.GetText(text, false) : nullptr;
    CStrList lines;
    GlobalFunc::SplitTextToLines(font, std::max<int32_t>(1, width), localised ? localised : (text ? text : ""),
                                 lines);
    for (int i = 0; i < lines.count; ++i)
        item.lines.emplace_back(lines.items[i]->c_str());
    // textY advances by line height × line count; for example 3 lines of 20 pixels move it down by
    // 60.
    textY = TextPosition(static_cast<int64_t>(textY) + static_cast<int64_t>(GameFonts[font].lineHeight) *
                                                           static_cast<int64_t>(item.lines.size()));
    items.Add(std::move(item));
}

// A file that is unsafe or cannot be opened is not an error here: the item shows "File not found
// :" and the name.
void CCutscenes::AddTextItemFromFile(int32_t itemId, int32_t x, int32_t y, int32_t font, uint32_t colour,
                                     int32_t width, int32_t fadeTime, const char* file, int32_t state)
{
    std::string text;
    CFile in;
    if (!SafeName(file) || !in.Open(file))
        text = std::string("File not found :") + (file ? file : "");
    else
    {
        // The loop stops once the text reaches MaxFileText; the resize below trims any overshoot
        // from the final line.
        while (!in.IsEOF() && text.size() < static_cast<size_t>(MaxFileText))
        {
            const char* line = in.ReadLine();
            if (!line) break;
            text += line;
            // File lines are joined with a single space, and none is added after a line that
            // already ends in one.
            if (text.empty() || text.back() != ' ') text += ' ';
        }
        in.Close();
        if (text.size() > static_cast<size_t>(MaxFileText)) text.resize(static_cast<size_t>(MaxFileText));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    AddTextItem(itemId, x, y, font, colour, width, fadeTime, text.c_str(), state);
}

void CCutscenes::RemoveImageItem(int32_t itemId)
{
    const int32_t i = FindImageItem(itemId);
    if (i >= 0) items.Delete(i);
}

void CCutscenes::RemoveTextItem(int32_t itemId)
{
    const int32_t i = FindTextItem(itemId);
    if (i >= 0) items.Delete(i);
}

void CCutscenes::InsertItem(int32_t index)
{
    items.Insert(index, TCutsceneItem{});
}

// Each fade moves by rate × seconds elapsed: a rate of 2.0 over 16 ms adds 0.032. A finished
// fade-in becomes a shown item, and a finished fade-out is deleted.
void CCutscenes::UpdateFades(int32_t elapsed)
{
    if (elapsed == 0) return;
    const float step = static_cast<float>(elapsed) * 0.001f;
    for (int32_t i = 0; i < items.Count();)
    {
        TCutsceneItem& item = items[i];
        if (item.state == 1 || item.state == 4)
        {
            item.alpha += step * item.rate;
            if (item.alpha >= 1.0f)
            {
                item.alpha = 1.0f;
                item.rate = 0.0f;
                item.state = item.state == 1 ? 0 : 3;
            }
        }
        else if (item.state == 2 || item.state == 5)
        {
            item.alpha -= step * item.rate;
            if (item.alpha <= 0.0f)
            {
                // The index is not advanced after a delete, because the next item has moved into
                // this slot.
                items.Delete(i);
                continue;
            }
        }
        ++i;
    }
}

void CCutscenes::Render()
{
    if (!definitions.IsValidIndex(playingDefinition)) return;
    // A definition with a compile error shows its message, split to the 1024-pixel width, in place
    // of the scene.
    if (const CStr* error = definitions[playingDefinition].error)
    {
        CStrList lines;
        GlobalFunc::SplitTextToLines(0, 1024, error->c_str(), lines);
        for (int i = 0; i < lines.count; ++i)
            GameFonts[0].Print(0, i * GameFonts[0].lineHeight, lines.items[i]->c_str(), 0xFFFF0000u, 0);
        return;
    }
    for (TCutsceneItem& item : items)
    {
        if (item.state <= 2)
        {
            // An item whose picture was never loaded keeps its place and draws nothing.
            if (!pictures.IsValidIndex(item.picture) || !pictures[item.picture].image) continue;
            C2DImage* image = pictures[item.picture].image;
            if (item.state == 0)
                image->Render(item.x, item.y);
            else
                image->RenderAlpha(static_cast<float>(item.x), static_cast<float>(item.y),
                                   static_cast<float>(image->width), static_cast<float>(image->height),
                                   static_cast<int>(item.alpha * 255.0f));
            continue;
        }
        C2DFont& font = GameFonts[item.font];
        const bool fading = item.state != 3;
        if (fading) font.alpha = static_cast<int>(item.alpha * 255.0f);
        for (size_t l = 0; l < item.lines.size(); ++l)
        {
            const int64_t y = static_cast<int64_t>(item.y) + static_cast<int64_t>(l) * font.lineHeight;
            // Lines starting below the 768-pixel screen height are not drawn.
            if (y > 768) break;
            // The colour's top byte is forced to 0xFF; fading comes only from the font alpha.
            font.Print(item.x, static_cast<int>(y), item.lines[l].c_str(), item.colour | 0xFF000000u, 0);
        }
        if (fading) font.alpha = -1;
    }
}
