/*
 * Reads and writes the program settings in "vornk.cfg" in the config folder. ReadConfig resets
 * Config to defaults, then reads the file line by line; each line is normalised to upper case
 * without blanks and matched against the Keys table, whose kind picks the parser and whose member
 * pointer picks the Config field. WriteConfig copies the file line by line to "vornk.cfgnew",
 * replacing the values of keys marked managed, checks the size of the result and only then renames
 * it over the old file. SetConfigFolder must be called before these for its folder to be used.
 */
#include "engine/C_Config.h"

#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_File.h"
#include "platform/P_System.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

CConfig Config;
int LocalPlayerIndex = 0;

CConfig::CConfig()
{
    // The global Config holds defaults from construction, before ReadConfig runs.
    SetDefaults();
}

void CConfig::SetDefaults()
{
    // Relative folders; ReadConfig makes them absolute against the config folder.
    DataDir = ".\\";
    MapsDir = ".\\";
    SaveDir = ".\\";
    Includes.Clear();
    ScreenWidth = 1024;
    ScreenHeight = 768;
    ScreenBpp = 32;
    Windowed = 0;
    Gamma = 1.0f;
    Brightness = 1.0f;
    HardwareCursorSupported = 0;
    MouseCursor = 2;
    BuildingShadow = 2;
    Antialiasing = 0;
    UnitShadow = 1;
    ParticleDetail = 2;
    Corpses = 1;
    UnitDamage = 1;
    BloodMarks = 1;
    Blood = 1;
    CorpseFray = 1;
    WaterDetail = 3;
    UseHWTnL = 1;
    UnitTextureDetail = 3;
    BuildingTextureDetail = 2;
    TerrainTextureDetail = 2;
    WeatherDetail = 2;
    AudioEnabled = 1;
    EnvironmentEffects = 1;
    MusicVolume = 100;
    SoundVolume = 100;
    UnitSpeechVolume = 0;
    ShowGrid = 0;
    ShowBlocked = 0;
    SpareFlag1 = 0;
    ShowAlarmBlocks = 0;
    Logging = 0;
    MouseScrolling = 1;
    SpareFlag2 = 0;
    FogOfWarDebugPlayer = -1;
    HooverHint = 1;
    ShowTimer = 0;
    ShowFps = 0;
    SpareFlag3 = 0;
    SpareFlag4 = 0;
    SpareFlag5 = 0;
    BackupFiles = 1;
    ShowUnitActionIcons = 0;
    FogOfWar = 1;
    AutoSave = 3;
    SpareValue = 2;
    UnitHealthMultiply = 1;
    DebugMultiplayer = 0;
    WinsockPort = 5555;
    SpareMultiplier1 = 1;
    SpareMultiplier2 = 1;
    DebugInfo = 0;
    SlowDisc = 0;
}

namespace
{
// ConfigFilePath appends the file name directly, so a folder set here needs its trailing
// separator.
std::string g_configFolder; // empty: the program folder

std::string ConfigFolder()
{
    if (!g_configFolder.empty()) return g_configFolder;
    return plat::ProgramDirectory();
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper case (a-z), no byte below '!' or from 0x80 up, nothing from the first ';'.
std::string NormalizeLine(const char* line)
{
    std::string out;
    for (const char* p = line; *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        // Blanks and control bytes are dropped anywhere, so "Music Volume = 80 ; loud" becomes
        // "MUSICVOLUME=80"; bytes from 0x80 up are dropped too, which is why folder and include
        // values are read with RawValue instead.
        if (c < '!' || c >= 0x80) continue;
        if (c == ';') break;
        out += UpperAscii(static_cast<char>(c));
    }
    return out;
}

// The raw text after the first '=' up to the first ';', outer blanks trimmed; case, inner blanks
// and UTF-8 kept.
std::string RawValue(const char* line)
{
    const char* eq = strchr(line, '=');
    if (!eq) return std::string();
    std::string value(eq + 1);
    size_t semi = value.find(';');
    if (semi != std::string::npos) value.resize(semi);
    size_t begin = 0, end = value.size();
    while (begin < end && static_cast<unsigned char>(value[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(value[end - 1]) <= ' ')
        --end;
    return value.substr(begin, end - begin);
}

// Leading digits with an optional sign, wrapping in 32 bits; none gives 0.
int ParseInt(const char* text)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t value = 0;
    // Digits wrap modulo 2^32: "4294967297" gives 1, and "12x" stops at the x, giving 12.
    while (*p >= '0' && *p <= '9')
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

// Leading digits with an optional sign, held within [low, high] (saturating, never wrapping); none gives 0.
int ParseClamped(const char* text, int low, int high)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p++ - '0');
        // The running value is capped at 2^40 so long digit strings cannot overflow; then it is
        // clamped, e.g. "-5" in 0..100 gives 0 and "99999999999" gives 100.
        if (value > (int64_t(1) << 40)) value = int64_t(1) << 40;
    }
    if (negative) value = -value;
    if (value < low) value = low;
    if (value > high) value = high;
    return static_cast<int>(value);
}

// Numbers kept within a range: the volumes are percents, the port a port number.
struct TRange
{
    const char* key;
    int low, high;
};
// Looked up by key text in ApplyLine; a Number key not listed here is parsed unclamped by
// ParseInt.
const TRange NumberRanges[] = {{"MUSICVOLUME=", 0, 100},
                               {"SOUNDVOLUME=", 0, 100},
                               {"UNITSPEECHVOLUME=", 0, 100},
                               {"WINSOCKPORT=", 1, 65535}};
// AUTOSAVE in minutes: -1 (off) or up to the minutes whose milliseconds fit in 32 bits.
constexpr int AutoSaveMaxMinutes = 35791;

float ParseLevel(const char* text)
{
    // Text strtod cannot read gives 0 and so 0.1; the kept range is 0.1 to 2.0.
    double v = strtod(text, nullptr);
    if (!(v >= 0.1)) v = 0.1; // NaN too
    if (v > 2.0) v = 2.0;
    return static_cast<float>(v);
}

// Integer part, '.', two truncated decimals; + 0.0005 keeps 1.01 (read as 1.00999999) at "1.01".
std::string FormatLevel(float value)
{
    double v = static_cast<double>(value);
    if (!(v >= 0.0)) v = 0.0;
    if (v > 1.0e6) v = 1.0e6;
    // Truncates past two decimals: 2.345 gives 234 hundredths and "2.34", 1.5 gives "1.50".
    long hundredths = static_cast<long>((v + 0.0005) * 100.0);
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return buffer;
}

bool IsAbsolutePath(const char* path)
{
    // Absolute means a leading '/', a leading pair of backslashes, or a drive letter followed by
    // ":\"; "C:data" counts as relative.
    if (path[0] == '/') return true;
    if (path[0] == '\\' && path[1] == '\\') return true;
    return path[0] != 0 && path[1] == ':' && path[2] == '\\';
}

struct TWord
{
    const char* read; // normalised value word
    int value;
    const char* written; // form written back, null if none
};

// Word tables end with a null read entry, where FindWord and WrittenWord stop; a null written form
// means the value is read but never written back, and keys using only such words are not marked
// managed.
const TWord SwitchWords[] = {{"ON", 1, "On"}, {"OFF", 0, "Off"}, {nullptr, 0, nullptr}};
const TWord AntialiasingWords[] = {
    {"NONE", 0, nullptr}, {"2X", 2, nullptr}, {"3X", 3, nullptr}, {"4X", 4, nullptr}, {nullptr, 0, nullptr}};
const TWord MouseCursorWords[] = {{"MONO", 0, nullptr},
                                  {"COLOR", 1, nullptr},
                                  {"D3D", 2, nullptr},
                                  {"D3D_HW", 3, nullptr},
                                  {nullptr, 0, nullptr}};
const TWord ShadowWords[] = {
    {"NONE", 0, "None"}, {"BLOCK", 1, "Block"}, {"ALL", 2, "All"}, {nullptr, 0, nullptr}};
const TWord LowMediumHighWords[] = {
    {"LOW", 0, "Low"}, {"MEDIUM", 1, "Medium"}, {"HIGH", 2, "High"}, {nullptr, 0, nullptr}};
// Values run opposite to the word order: SLOW is 2 and FAST is 0.
const TWord CorpseFrayWords[] = {
    {"SLOW", 2, "Slow"}, {"NORMAL", 1, "Normal"}, {"FAST", 0, "Fast"}, {nullptr, 0, nullptr}};
const TWord WaterWords[] = {{"LOW", 0, "Low"},
                            {"MEDIUM", 1, "Medium"},
                            {"HIGH", 2, "High"},
                            {"FULL", 3, "Full"},
                            {nullptr, 0, nullptr}};
const TWord UnitTextureWords[] = {{"POOR", 0, "Poor"},
                                  {"LOW", 1, "Low"},
                                  {"MEDIUM", 2, "Medium"},
                                  {"HIGH", 3, "High"},
                                  {nullptr, 0, nullptr}};
const TWord WeatherWords[] = {
    {"NONE", 0, "None"}, {"MEDIUM", 1, "Medium"}, {"FULL", 2, "Full"}, {nullptr, 0, nullptr}};
const TWord MultiplayerWords[] = {{"HOST", 1, nullptr}, {"CLIENT", 2, nullptr}, {nullptr, 0, nullptr}};

enum class EKind
{
    DataDir,
    Include,
    MapsDir,
    Ignored,
    SaveDir,
    Resolution,
    Level,    // float GAMMA / BRIGHTNESS
    IntWord,  // int field, value word
    ByteWord, // byte field, value word
    Number,   // int field, decimal
    AutoSave,
    PlayerIndex, // LocalPlayerIndex, 0-7
};

struct TKey
{
    const char* key; // with its '='
    EKind kind;
    // Each table entry fills only the member pointer its kind uses; the others stay null.
    const TWord* words = nullptr;
    int CConfig::*intField = nullptr;
    uint8_t CConfig::*byteField = nullptr;
    float CConfig::*floatField = nullptr;
    bool managed = false; // has a written form
};

// Every key ends in '=', so none is a prefix of another: "BLOODMARKS=1" does not match "BLOOD=". A
// line is handled by the first key it starts with.
const TKey Keys[] = {
    {"DATADIR=", EKind::DataDir},
    {"INCLUDE=", EKind::Include},
    {"MAPSDIR=", EKind::MapsDir},
    {"SCENARIODIR=", EKind::Ignored},
    {"SAVEDIR=", EKind::SaveDir},
    {"RESOLUTION=", EKind::Resolution, nullptr, nullptr, nullptr, nullptr, true},
    {"ANTIALIASING=", EKind::IntWord, AntialiasingWords, &CConfig::Antialiasing},
    {"GAMMA=", EKind::Level, nullptr, nullptr, nullptr, &CConfig::Gamma, true},
    {"BRIGHTNESS=", EKind::Level, nullptr, nullptr, nullptr, &CConfig::Brightness, true},
    {"MOUSECURSOR=", EKind::IntWord, MouseCursorWords, &CConfig::MouseCursor},
    {"BUILDINGSHADOW=", EKind::IntWord, ShadowWords, &CConfig::BuildingShadow, nullptr, nullptr, true},
    {"UNITSHADOW=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::UnitShadow, nullptr, true},
    {"PARTICLEDETAIL=", EKind::IntWord, LowMediumHighWords, &CConfig::ParticleDetail, nullptr, nullptr, true},
    {"CORPSES=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::Corpses, nullptr, true},
    {"BLOOD=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::Blood, nullptr, true},
    {"BLOODMARKS=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::BloodMarks, nullptr, true},
    {"CORPSEFRAY=", EKind::IntWord, CorpseFrayWords, &CConfig::CorpseFray, nullptr, nullptr, true},
    {"UNITDAMAGE=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::UnitDamage, nullptr, true},
    {"WATERDETAIL=", EKind::IntWord, WaterWords, &CConfig::WaterDetail, nullptr, nullptr, true},
    {"USEHWTNL=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::UseHWTnL},
    {"UNITTEXTUREDETAIL=", EKind::IntWord, UnitTextureWords, &CConfig::UnitTextureDetail, nullptr, nullptr,
     true},
    {"BUILDINGTEXTUREDETAIL=", EKind::IntWord, LowMediumHighWords, &CConfig::BuildingTextureDetail, nullptr,
     nullptr, true},
    {"TERRAINTEXTUREDETAIL=", EKind::IntWord, LowMediumHighWords, &CConfig::TerrainTextureDetail, nullptr,
     nullptr, true},
    {"WEATHERDETAIL=", EKind::IntWord, WeatherWords, &CConfig::WeatherDetail, nullptr, nullptr, true},
    {"AUDIOENABLED=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::AudioEnabled},
    {"ENVIRONMENTEFFECTS=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::EnvironmentEffects, nullptr,
     true},
    {"MUSICVOLUME=", EKind::Number, nullptr, &CConfig::MusicVolume, nullptr, nullptr, true},
    {"SOUNDVOLUME=", EKind::Number, nullptr, &CConfig::SoundVolume, nullptr, nullptr, true},
    {"UNITSPEECHVOLUME=", EKind::Number, nullptr, &CConfig::UnitSpeechVolume, nullptr, nullptr, true},
    {"LOGGING=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::Logging},
    {"MOUSESCROLLING=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::MouseScrolling, nullptr, true},
    {"HOOVERHINT=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::HooverHint, nullptr, true},
    {"WINSOCKPORT=", EKind::Number, nullptr, &CConfig::WinsockPort},
    {"BACKUPFILES=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::BackupFiles, nullptr, true},
    {"SHOWUNITACTIONICONS=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::ShowUnitActionIcons, nullptr,
     true},
    {"AUTOSAVE=", EKind::AutoSave, nullptr, &CConfig::AutoSave, nullptr, nullptr, true},
    {"UNITHEALTHMULTIPLY=", EKind::ByteWord, SwitchWords, nullptr, &CConfig::UnitHealthMultiply, nullptr,
     true},
    {"#DEBUG_MULTIPLAYER=", EKind::IntWord, MultiplayerWords, &CConfig::DebugMultiplayer},
    {"#DEBUG_PLAYER_ID=", EKind::PlayerIndex},
};

const TWord* FindWord(const TWord* words, const char* read)
{
    for (; words->read; ++words)
        if (strcmp(words->read, read) == 0) return words;
    return nullptr;
}

const char* WrittenWord(const TWord* words, int value)
{
    for (; words->read; ++words)
        if (words->value == value && words->written) return words->written;
    // A value with no written form, e.g. CorpseFray 5, gives "*ERROR*".
    return "*ERROR*";
}

void MakeFolderAbsolute(const std::string& value, CStr& out)
{
    std::string base = ConfigFolder();
    GlobalFunc::MakeAbsolutePath(value.c_str(), base.c_str(), out);
}

// Applies the value of one normalised line; false when no key matches.
bool ApplyLine(const char* rawLine, const std::string& line, std::vector<std::string>& includes)
{
    // Returns true on any key match even when the value is not understood; an unknown word leaves
    // the field unchanged.
    for (const TKey& k : Keys)
    {
        size_t keyLength = strlen(k.key);
        if (line.compare(0, keyLength, k.key) != 0) continue;
        std::string value = line.substr(keyLength);
        switch (k.kind)
        {
        case EKind::DataDir:
            MakeFolderAbsolute(RawValue(rawLine), Config.DataDir);
            break;
        case EKind::MapsDir:
            MakeFolderAbsolute(RawValue(rawLine), Config.MapsDir);
            break;
        case EKind::SaveDir:
            MakeFolderAbsolute(RawValue(rawLine), Config.SaveDir);
            break;
        case EKind::Include:
            includes.push_back(RawValue(rawLine));
            break;
        case EKind::Ignored:
            break;
        case EKind::Resolution:
        {
            // "800,600,16" sets width 800, height 600 and depth 16; a field with no comma after it
            // becomes 0 and the remaining text goes to the depth.
            int* fields[2] = {&Config.ScreenWidth, &Config.ScreenHeight};
            for (int* field : fields)
            {
                size_t comma = value.find(',');
                if (comma == std::string::npos)
                    *field = 0;
                else
                {
                    *field = ParseInt(value.substr(0, comma).c_str());
                    value.erase(0, comma + 1);
                }
            }
            Config.ScreenBpp = ParseInt(value.c_str());
            break;
        }
        case EKind::Level:
            Config.*k.floatField = ParseLevel(value.c_str());
            break;
        case EKind::IntWord:
            if (const TWord* w = FindWord(k.words, value.c_str())) Config.*k.intField = w->value;
            break;
        case EKind::ByteWord:
            if (const TWord* w = FindWord(k.words, value.c_str()))
                Config.*k.byteField = static_cast<uint8_t>(w->value);
            break;
        case EKind::Number:
        {
            const TRange* range = nullptr;
            for (const TRange& r : NumberRanges)
                if (strcmp(r.key, k.key) == 0) range = &r;
            Config.*k.intField =
                range ? ParseClamped(value.c_str(), range->low, range->high) : ParseInt(value.c_str());
            break;
        }
        case EKind::AutoSave:
            // "Off" normalises to "OFF" and gives -1; numbers are held to -1..35791 because 35791
            // minutes are 2,147,460,000 ms, just below 2^31.
            Config.AutoSave = value == "OFF" ? -1 : ParseClamped(value.c_str(), -1, AutoSaveMaxMinutes);
            break;
        case EKind::PlayerIndex:
        {
            int index = ParseInt(value.c_str());
            // An index outside 0-7 leaves LocalPlayerIndex unchanged.
            if (index >= 0 && index <= 7) LocalPlayerIndex = index;
            break;
        }
        }
        return true;
    }
    return false;
}

// Text for a key's value, the inverse of ApplyLine; folder, include and player keys give empty
// text.
std::string NewValueText(const TKey& k)
{
    switch (k.kind)
    {
    case EKind::Resolution:
        return std::to_string(Config.ScreenWidth) + "," + std::to_string(Config.ScreenHeight) + "," +
               std::to_string(Config.ScreenBpp);
    case EKind::Level:
        return FormatLevel(Config.*k.floatField);
    case EKind::IntWord:
        return WrittenWord(k.words, Config.*k.intField);
    case EKind::ByteWord:
        return WrittenWord(k.words, Config.*k.byteField);
    case EKind::Number:
        return std::to_string(Config.*k.intField);
    case EKind::AutoSave:
        return Config.AutoSave == -1 ? "Off" : std::to_string(Config.AutoSave);
    default:
        return std::string();
    }
}

// The managed key a normalised line starts with, or null.
const TKey* ManagedKeyOf(const std::string& line)
{
    for (const TKey& k : Keys)
        if (line.compare(0, strlen(k.key), k.key) == 0) return k.managed ? &k : nullptr;
    return nullptr;
}
} // namespace

void SetConfigFolder(const char* folder)
{
    g_configFolder = folder ? folder : "";
}

std::string ConfigFilePath()
{
    return ConfigFolder() + "vornk.cfg";
}

void ReadConfig()
{
    // Defaults first so each key missing from the file keeps its default, and a missing file still
    // leaves absolute folders.
    Config.SetDefaults();
    MakeFolderAbsolute(".\\", Config.DataDir);
    MakeFolderAbsolute(".\\", Config.MapsDir);
    MakeFolderAbsolute(".\\", Config.SaveDir);

    CFile file;
    if (!file.OpenLoose(ConfigFilePath().c_str())) return;

    std::vector<std::string> includes;
    while (!file.IsEOF())
    {
        int before = file.Tell();
        const char* raw = file.ReadLine();
        // A null line or a read position that did not advance ends the loop, so a read error
        // cannot loop forever.
        if (!raw || file.Tell() <= before) break; // a read error makes no progress
        std::string line = NormalizeLine(raw);
        if (!ApplyLine(raw, line, includes))
            TheLog.Write(("#DEBUG: Invalid setting in the config file: " + line).c_str());
    }
    file.Close();

    // Relative data files name files of the data folder, which may have been set after them.
    for (const std::string& include : includes)
    {
        if (IsAbsolutePath(include.c_str()))
            Config.Includes.Add(include.c_str());
        else
            Config.Includes.Add((std::string(Config.DataDir.c_str()) + include).c_str());
    }
}

bool EnsureConfigFile()
{
    CFile source;
    // Copies that file byte for byte to the config path; false when it is missing, the read is
    // short or writing fails.
    if (!source.Open("Config\\default.cfg")) return false;
    int size = source.GetSize();
    std::vector<char> data(size > 0 ? size : 0);
    int got = size > 0 ? source.Read(data.data(), size) : 0;
    source.Close();
    if (size < 0 || got != size) return false;
    return WriteWholeFile(ConfigFilePath().c_str(), data.data(), data.size());
}

void WriteConfig()
{
    std::string path = ConfigFilePath();
    std::string newPath = ConfigFolder() + "vornk.cfgnew";

    CFile in;
    // With no config file the default copy is tried once; if that fails too, in stays closed and
    // only managed keys are written.
    if (!in.OpenLoose(path.c_str()))
    {
        EnsureConfigFile();
        in.OpenLoose(path.c_str());
    }

    CFile out;
    if (!out.Create(newPath.c_str()))
    {
        in.Close();
        return;
    }

    bool ok = true;
    int64_t written = 0;
    auto writeLine = [&](const char* text)
    {
        if (!out.WriteLine(text)) ok = false;
        // Counts each line plus two bytes for its line ending, the size the check after closing
        // compares with.
        written += static_cast<int64_t>(strlen(text)) + 2;
    };

    if (in.IsOpen())
    {
        while (!in.IsEOF())
        {
            int before = in.Tell();
            const char* raw = in.ReadLine();
            if (!raw || in.Tell() <= before)
            {
                ok = false; // a read error: keep the old file
                break;
            }
            std::string line = NormalizeLine(raw);
            if (const TKey* k = ManagedKeyOf(line))
            {
                // The key text without its '=' is what ReplaceConfigValue is given.
                std::string key(k->key, strlen(k->key) - 1);
                CStr replaced;
                GlobalFunc::ReplaceConfigValue(raw, key.c_str(), NewValueText(*k).c_str(), replaced);
                writeLine(replaced.c_str());
            }
            else
                writeLine(raw);
        }
        in.Close();
    }
    else
    {
        // Neither file exists: only the managed keys.
        for (const TKey& k : Keys)
            if (k.managed) writeLine((std::string(k.key) + NewValueText(k)).c_str());
    }
    out.Close();

    // The close must have kept every byte before the new file replaces the old one.
    if (ok)
    {
        CFile check;
        ok = check.OpenLoose(newPath.c_str()) && check.GetSize() == written;
        check.Close();
    }
    // The rename runs only when every line was written and the size matched; otherwise the old
    // file stays and the new one is deleted.
    if (!ok || !RenameFile(newPath.c_str(), path.c_str())) plat::FileDelete(newPath.c_str());
}
