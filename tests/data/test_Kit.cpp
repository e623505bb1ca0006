// The kit's text sources: locale texts for every key the code looks up, and the default configuration.
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Ends in a slash so kit-relative names can be appended directly.
const std::string KitDir = std::string(TestSourceDir()) + "/data/kit/";

// Every line ends with CR LF, and nothing follows the last one.
void ExpectCrLf(const std::string& path)
{
    SCOPED_TRACE(path);
    const std::string text = ReadText(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Every LF must follow a CR and every CR must precede an LF, so "a\nb" fails at byte 1 and
    // "a\rb" at byte 1.
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] == '\n')
        {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (text[i] == '\r')
        {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
}

// String literals (outside comments) that look like locale keys: a known prefix, then A-Z, 0-9, '_'.
std::vector<std::string> KeyLiterals(const std::string& text)
{
    // A literal counts only if it starts with one of these prefixes and has at least one more
    // character.
    static const char* const prefixes[] = {"UN_", "BD_",     "BDMSG_", "TC_",  "MSG_",
                                           "HH_", "DIALOG_", "MAIN_",  "RES_", "SUM_", "BRF_", "CREDITS_"};
    std::vector<std::string> keys;
    const size_t n = text.size();
    for (size_t i = 0; i < n; i++)
    {
        if (text.compare(i, 2, "//") == 0)
            i = std::min(text.find('\n', i), n);
        else if (text.compare(i, 2, "/*") == 0)
            i = std::min(text.find("*/", i + 2), n - 1) + 1;
        else if (text[i] == '\'' || text[i] == '"')
        {
            // Single-quoted literals are scanned too, so the '"' in a character literal does not
            // open a false string; only double-quoted bodies can become keys.
            const char quote = text[i];
            std::string body;
            for (i++; i < n && text[i] != quote && text[i] != '\n'; i++)
            {
                // A backslash and the character after it both go into the body, so an escaped
                // quote does not end the literal and the body fails the word test below. A newline
                // also ends the scan, so an unclosed quote does not run on.
                if (text[i] == '\\' && i + 1 < n) body += text[i++];
                body += text[i];
            }
            // Only A-Z, 0-9 and '_' are allowed, so "TC_e" fails here and "TC_" fails on the
            // length check.
            bool word = quote == '"' && !body.empty();
            for (char c : body)
                word = word && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
            for (const char* prefix : prefixes)
                if (word && body.rfind(prefix, 0) == 0 && body.size() > std::strlen(prefix))
                {
                    keys.push_back(body);
                    break;
                }
        }
    }
    return keys;
}

TEST(KitScan, KeyLiteralsSkipCommentsAndEscapes)
{
    // Traced: MSG_A is kept; MSG_B and MSG_C sit in comments; the apostrophe in "don't" is inside
    // the comment and ignored; '"' is a char literal; x\"MSG_D holds a backslash and 'x'; TC_E_1
    // is kept.
    const std::string source = "a(\"MSG_A\"); // \"MSG_B\" don't\n"
                               "/* \"MSG_C\" */ b('\"', \"x\\\"MSG_D\", \"TC_E_1\", \"TC_\", \"TC_e\");";
    EXPECT_EQ(KeyLiterals(source), (std::vector<std::string>{"MSG_A", "TC_E_1"}));
}

class KitLocale : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Mode 0 reads from the kit folder; TearDown mounts "" again so later tests do not see it.
        MountDataFile(KitDir.c_str(), 0);
        TheLocalizer.Clear();
        ListFiles("Locale\\English\\", &files);
        for (int i = 0; i < files.count; i++)
        {
            SCOPED_TRACE(files.items[i]->c_str());
            // Every file in the English folder is loaded into one localizer, so the duplicate
            // check below spans files.
            EXPECT_TRUE(TheLocalizer.LoadFile((CStr("Locale\\English\\") + *files.items[i]).c_str()));
        }
    }
    void TearDown() override
    {
        TheLocalizer.Clear();
        MountDataFile("", 0);
    }
    CStrList files;
};

TEST_F(KitLocale, FilesAreCrLfWithoutDuplicateKeys)
{
    ASSERT_GT(files.count, 0);
    for (int i = 0; i < files.count; i++)
        ExpectCrLf(KitDir + "Locale/English/" + files.items[i]->c_str());
    // A key repeated in two files fails too, since all pairs are checked together.
    std::set<std::string> keys;
    for (int i = 0; i < TheLocalizer.count; i++)
        EXPECT_TRUE(keys.insert(TheLocalizer.pairs[i].key).second) << TheLocalizer.pairs[i].key;
}

TEST_F(KitLocale, EveryBoundKeyIsPresent)
{
    int bound = 0;
// VORNK_BOUND_LOCALE_KEYS expands this once per key, counting as it checks, so the count of 70
// catches a key added to or dropped from the list.
#define VORNK_CHECK_KEY(key)                                                                                 \
    bound++;                                                                                                 \
    EXPECT_NE(TheLocalizer.GetText(#key, false), nullptr) << #key;
    VORNK_BOUND_LOCALE_KEYS(VORNK_CHECK_KEY)
#undef VORNK_CHECK_KEY
    EXPECT_EQ(bound, 70);
}

TEST_F(KitLocale, EveryKeyTheCodeLooksUpIsPresent)
{
    // Keys looked up by name outside the bound list, misspellings included as the code uses them.
    const char* const keys[] = {
        "MSG_WOODNEEDED",
        "MSG_STONENEEDED",
        "MSG_GOLDNEEDED",
        "MSG_PEOPLESTARVING",
        "MSG_PLAYERDEFEATED",
        "MSG_BEINGATTACKED",
        "TC_TECHNOLOGY_RESEARCHED",
        "UN_MSG_WORKER",
        "UN_MSG_WARRIOR",
        "UN_MSG_ARCHER",
        "UN_MSG_TOWERARCHER",
        "UN_MSG_CATAPULT",
        "UN_MSG_LIGHTCAVALRY",
        "UN_MSG_TRANSPORTSHIP",
        "UN_MSG_PRIEST",
        "UN_MSG_CROSSBOWMAN",
        "UN_MSG_KNIGHT",
        "UN_MSG_WARGALLEY",
        "UN_MSG_DEMOLISHMAN",
        "UN_MSG_HEAVYCAVALRY",
        "UN_MSG_KING",
        "UN_MSG_SETTLER",
        "UN_MSG_HEROCAVALRY",
        "UN_MSG_GIANT",
        "UN_MSG_DEMON",
        "UN_MSG_UNDEAD",
        "TC_HARVEST_WOOD_1",
        "TC_HARVEST_WOOD_2",
        "TC_HARVEST_WOOD_3",
        "TC_MINE_1",
        "TC_MINE_2",
        "TC_CARRY_1",
        "TC_CARRY_2",
        "TC_CARRY_3",
        "TC_TRONGHOLD",
        "TC_BUILDSPD_1",
        "TC_BUILDSPD_2",
        "TC_ATTACK_C_1",
        "TC_ATTACK_C_2",
        "TC_ATTACK_C_3",
        "TC_DEFENSE_C_1",
        "TC_DEFENSE_C_2",
        "TC_DEFENSE_C_3",
        "TC_DEFENSE_R_1",
        "TC_DEFENSE_R_2",
        "TC_DEFENSE_R_3",
        "TC_ATTACK_R_1",
        "TC_ATTACK_R_2",
        "TC_ATTACK_R_3",
        "TC_RANGE_1",
        "TC_RANGE_2",
        "TC_RANGE_3",
        "TC_ATTACK_M_1",
        "TC_ATTACK_M_2",
        "TC_ATTACK_M_3",
        "TC_IRONWORK",
        "TC_HORSERIDE",
        "TC_CROSSBOW",
        "TC_WARGALLEY",
        "TC_SHIPSPD_1",
        "TC_SHIPSPD_2",
        "TC_SHIP_ATT_1",
        "TC_SHIP_ATT_2",
        "TC_SHIP_RNG_1",
        "TC_SHIP_RNG_2",
        "TC_MACINE_D_1",
        "TC_MACINE_D_2",
        "TC_MACINE_D_3",
        "TC_CAT_ATT_1",
        "TC_CAT_ATT_2",
        "TC_MERC_FORCE",
        "TC_CAT_RANGE",
        "TC_BUILD_D_1",
        "TC_BUILD_D_2",
        "TC_FF_WALL",
        "TC_PRIEST_DEF",
        "TC_PRIEST_ATT_1",
        "TC_AO_GOD",
        "TC_RAIN_HELL",
        "TC_ADV_BUILD",
        "TC_PYRO",
        "TC_EXPLSIVE",
        "TC_BALLISTIC",
        "TC_CURVESHOT",
        "TC_FLAMEARROW",
        "TC_HIDEOUT",
        "TC_BLOODBATH",
    };
    for (const char* key : keys)
        EXPECT_NE(TheLocalizer.GetText(key, false), nullptr) << key;
    // Texts that take a name keep their "%s"; column headings split at a backslash.
    for (const char* key : {"MSG_PLAYERDEFEATED", "MSG_BEINGATTACKED", "TC_TECHNOLOGY_RESEARCHED"})
        EXPECT_NE(std::string(TheLocalizer.GetText(key, false)).find("%s"), std::string::npos) << key;
    // The backslash is kept literally and marks where a column heading splits, here "Units" over
    // "created".
    EXPECT_STREQ(TheLocalizer.GetText("SUM_UNITS_1", false), "Units\\created");
}

// Every locale-key literal in the game's sources (not the tests) has a text in the kit.
TEST_F(KitLocale, EveryKeyLiteralInTheSourcesIsPresent)
{
    std::set<std::string> missing;
    int seen = 0;
    // Each folder is scanned one level deep, and folders that do not exist are skipped. The set
    // reports each key and file pair once, and seen > 0 shows the scan found literals at all.
    for (const char* folder : {"engine", "world", "units", "buildings", "effects", "ui", "script", "frontend",
                               "editor", "net", "app"})
    {
        const std::filesystem::path dir = std::filesystem::path(TestSourceDir()) / folder;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
        {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = ReadText(entry.path().string());
            for (const std::string& key : KeyLiterals(text))
            {
                seen++;
                if (!TheLocalizer.GetText(key.c_str(), false))
                    missing.insert(key + " (" + folder + "/" + entry.path().filename().string() + ")");
            }
        }
    }
    EXPECT_GT(seen, 0);
    for (const std::string& key : missing)
        ADD_FAILURE() << "no text in data/kit/Locale/English/ for " << key;
}

// The packed kit, when the build has made it: the texts are read from "vornk.med" as at start-up.
TEST(KitPacked, LocaleAndDefaultConfigurationAreInTheDataFile)
{
    const std::string med = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(med)) GTEST_SKIP() << "kit not built";
    // Mode 1 reads from the packed data file, and LoadLocaleFiles loads the texts the way start-up
    // does.
    MountDataFile(med.c_str(), 1);
    TheLocalizer.Clear();
    EXPECT_TRUE(LoadLocaleFiles());
#define VORNK_CHECK_KEY(key) EXPECT_NE(TheLocalizer.GetText(#key, false), nullptr) << #key;
    VORNK_BOUND_LOCALE_KEYS(VORNK_CHECK_KEY)
#undef VORNK_CHECK_KEY
    EXPECT_STREQ(TheLocalizer.GetText("TC_MACINE_D_3", false), "Siege armour III");

    // The packed default configuration must match the kit source byte for byte, CR LF included.
    CFile file;
    ASSERT_TRUE(file.Open("Config\\default.cfg"));
    std::string packed(static_cast<size_t>(file.GetSize()), '\0');
    EXPECT_EQ(file.Read(packed.data(), static_cast<int>(packed.size())), static_cast<int>(packed.size()));
    file.Close();
    EXPECT_EQ(packed, ReadText(KitDir + "Config/default.cfg"));
    // The localizer is cleared and the file system shut down before the empty folder is mounted
    // again, so later tests do not read from the packed file.
    TheLocalizer.Clear();
    ShutdownFileSystem();
    MountDataFile("", 0);
}

TEST(KitConfig, DefaultConfigurationListsEveryManagedKey)
{
    const std::string path = KitDir + "Config/default.cfg";
    ExpectCrLf(path);
    const std::string text = ReadText(path);
    // Each key once, at the start of a line, in the order the reader tries them.
    const char* const keys[] = {
        "DATADIR=",
        "MAPSDIR=",
        "SAVEDIR=",
        "RESOLUTION=",
        "ANTIALIASING=",
        "GAMMA=",
        "BRIGHTNESS=",
        "MOUSECURSOR=",
        "BUILDINGSHADOW=",
        "UNITSHADOW=",
        "PARTICLEDETAIL=",
        "CORPSES=",
        "BLOOD=",
        "BLOODMARKS=",
        "CORPSEFRAY=",
        "UNITDAMAGE=",
        "WATERDETAIL=",
        "USEHWTNL=",
        "UNITTEXTUREDETAIL=",
        "BUILDINGTEXTUREDETAIL=",
        "TERRAINTEXTUREDETAIL=",
        "WEATHERDETAIL=",
        "AUDIOENABLED=",
        "ENVIRONMENTEFFECTS=",
        "MUSICVOLUME=",
        "SOUNDVOLUME=",
        "UNITSPEECHVOLUME=",
        "LOGGING=",
        "MOUSESCROLLING=",
        "HOOVERHINT=",
        "WINSOCKPORT=",
        "BACKUPFILES=",
        "SHOWUNITACTIONICONS=",
        "AUTOSAVE=",
        "UNITHEALTHMULTIPLY=",
    };
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits at LF and leaves each CR on its line; the checks only look at line prefixes
    // and ';', so the CR does no harm.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (const char* key : keys)
    {
        // Each key must start exactly one line and carry a ';' comment on that same line.
        int found = 0;
        for (const std::string& line : lines)
            if (line.rfind(key, 0) == 0)
            {
                found++;
                EXPECT_NE(line.find(';'), std::string::npos) << line; // a short comment
            }
        EXPECT_EQ(found, 1) << key;
    }
    // Every other line is a comment.
    for (const std::string& line : lines)
        if (line[0] != ';')
        {
            bool known = false;
            for (const char* key : keys)
                known = known || line.rfind(key, 0) == 0;
            EXPECT_TRUE(known) << line;
        }
}

TEST(KitConfig, DefaultConfigurationReadsAsTheDefaultsAndWritesBackUnchanged)
{
    // mkdtemp fills in the X's to make a fresh folder; the kit default goes in as vornk.cfg, the
    // name ReadConfig reads from that folder.
    char pattern[] = "/tmp/vornk_kitcfg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    const std::string original = ReadText(KitDir + "Config/default.cfg");
    std::filesystem::copy_file(KitDir + "Config/default.cfg", dir + "vornk.cfg");
    SetConfigFolder(dir.c_str());
    ReadConfig();

    CConfig defaults;
    defaults.SetDefaults();
    // The maps have a folder of their own beside the data files.
    EXPECT_EQ(std::string(Config.MapsDir.c_str()), std::string(Config.DataDir.c_str()) + "Maps\\");
    EXPECT_STREQ(Config.DataDir, Config.SaveDir);
    EXPECT_EQ(Config.Includes.count, 0);
    // Gamma and brightness are compared as rounded hundredths, so 1.0 and 0.9999 both give 100.
    const struct
    {
        const char* key;
        int read, expected;
    } values[] = {
        {"RESOLUTION width", Config.ScreenWidth, defaults.ScreenWidth},
        {"RESOLUTION height", Config.ScreenHeight, defaults.ScreenHeight},
        {"RESOLUTION bits", Config.ScreenBpp, defaults.ScreenBpp},
        {"ANTIALIASING", Config.Antialiasing, defaults.Antialiasing},
        {"GAMMA x 100", static_cast<int>(Config.Gamma * 100 + 0.5f),
         static_cast<int>(defaults.Gamma * 100 + 0.5f)},
        {"BRIGHTNESS x 100", static_cast<int>(Config.Brightness * 100 + 0.5f),
         static_cast<int>(defaults.Brightness * 100 + 0.5f)},
        {"MOUSECURSOR", Config.MouseCursor, defaults.MouseCursor},
        {"BUILDINGSHADOW", Config.BuildingShadow, defaults.BuildingShadow},
        {"UNITSHADOW", Config.UnitShadow, defaults.UnitShadow},
        {"PARTICLEDETAIL", Config.ParticleDetail, defaults.ParticleDetail},
        {"CORPSES", Config.Corpses, defaults.Corpses},
        {"BLOOD", Config.Blood, defaults.Blood},
        {"BLOODMARKS", Config.BloodMarks, defaults.BloodMarks},
        {"CORPSEFRAY", Config.CorpseFray, defaults.CorpseFray},
        {"UNITDAMAGE", Config.UnitDamage, defaults.UnitDamage},
        {"WATERDETAIL", Config.WaterDetail, defaults.WaterDetail},
        {"USEHWTNL", Config.UseHWTnL, defaults.UseHWTnL},
        {"UNITTEXTUREDETAIL", Config.UnitTextureDetail, defaults.UnitTextureDetail},
        {"BUILDINGTEXTUREDETAIL", Config.BuildingTextureDetail, defaults.BuildingTextureDetail},
        {"TERRAINTEXTUREDETAIL", Config.TerrainTextureDetail, defaults.TerrainTextureDetail},
        {"WEATHERDETAIL", Config.WeatherDetail, defaults.WeatherDetail},
        {"AUDIOENABLED", Config.AudioEnabled, defaults.AudioEnabled},
        {"ENVIRONMENTEFFECTS", Config.EnvironmentEffects, defaults.EnvironmentEffects},
        {"MUSICVOLUME", Config.MusicVolume, defaults.MusicVolume},
        {"SOUNDVOLUME", Config.SoundVolume, defaults.SoundVolume},
        {"UNITSPEECHVOLUME", Config.UnitSpeechVolume, 100}, // the reader's own default is 0
        {"LOGGING", Config.Logging, defaults.Logging},
        {"MOUSESCROLLING", Config.MouseScrolling, defaults.MouseScrolling},
        {"HOOVERHINT", Config.HooverHint, defaults.HooverHint},
        {"WINSOCKPORT", Config.WinsockPort, defaults.WinsockPort},
        {"BACKUPFILES", Config.BackupFiles, defaults.BackupFiles},
        {"SHOWUNITACTIONICONS", Config.ShowUnitActionIcons, defaults.ShowUnitActionIcons},
        {"AUTOSAVE", Config.AutoSave, defaults.AutoSave},
        {"UNITHEALTHMULTIPLY", Config.UnitHealthMultiply, defaults.UnitHealthMultiply},
    };
    for (const auto& v : values)
        EXPECT_EQ(v.read, v.expected) << v.key;

    // The written forms are the writer's own, so a rewrite changes no byte.
    WriteConfig();
    EXPECT_EQ(ReadText(dir + "vornk.cfg"), original);

    // The folder and Config are restored before the temporary folder is removed, so later tests
    // read the usual configuration.
    SetConfigFolder(nullptr);
    Config.SetDefaults();
    std::filesystem::remove_all(dir);
}
} // namespace
