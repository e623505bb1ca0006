/*
 * Exercises ReadConfig, WriteConfig and EnsureConfigFile against vornk.cfg in a fresh temporary
 * folder for each test. ReadConfig applies each recognised line, clamping or skipping bad values,
 * and with no file leaves the defaults. WriteConfig rewrites changed values in place and keeps
 * other lines as they were. With no vornk.cfg it starts from the default file under the mounted
 * data folder, or writes the managed keys itself. The fixture points the config folder and data
 * mount at the temporary folder, and TearDown restores Config, LocalPlayerIndex and logging before
 * deleting it.
 */
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
class ConfigTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("config");
        ASSERT_FALSE(dir.empty());
        // The trailing slash lets Cfg and the expected folder strings be built by plain
        // concatenation.
        dir += "/";
        SetConfigFolder(dir.c_str());
        // Tests that need a default file put it under data/ in this folder.
        MountDataFile((dir + "data/").c_str(), 0);
        LocalPlayerIndex = 0;
        Config.Logging = 0;
    }
    void TearDown() override
    {
        // The config folder is released before the folder is removed, and SetDefaults keeps one
        // test's values out of the next.
        SetConfigFolder(nullptr);
        Config.Logging = 0;
        Config.SetDefaults();
        LocalPlayerIndex = 0;
        std::filesystem::remove_all(dir);
    }
    std::string Cfg() const { return dir + "vornk.cfg"; }
    void ReadFrom(const std::string& text)
    {
        WriteText(Cfg(), text);
        ReadConfig();
    }

    std::string dir;
};

TEST_F(ConfigTest, DefaultsWithoutFile)
{
    // These non-default values show that ReadConfig without a file puts the defaults back. Each
    // folder becomes the config folder plus .\\.
    Config.ScreenWidth = 1;
    Config.ShowFps = 1;
    ReadConfig();
    EXPECT_EQ(std::string(Config.DataDir), dir + ".\\");
    EXPECT_EQ(std::string(Config.MapsDir), dir + ".\\");
    EXPECT_EQ(std::string(Config.SaveDir), dir + ".\\");
    EXPECT_EQ(Config.Includes.count, 0);
    EXPECT_EQ(Config.ScreenWidth, 1024);
    EXPECT_EQ(Config.ScreenHeight, 768);
    EXPECT_EQ(Config.ScreenBpp, 32);
    EXPECT_FLOAT_EQ(Config.Gamma, 1.0f);
    EXPECT_EQ(Config.MouseCursor, 2);
    EXPECT_EQ(Config.WaterDetail, 3);
    EXPECT_EQ(Config.UnitSpeechVolume, 0);
    EXPECT_EQ(Config.MusicVolume, 100);
    EXPECT_EQ(Config.Logging, 0);
    EXPECT_EQ(Config.ShowUnitActionIcons, 0);
    EXPECT_EQ(Config.AutoSave, 3);
    EXPECT_EQ(Config.WinsockPort, 5555);
    EXPECT_EQ(Config.FogOfWarDebugPlayer, -1);
    EXPECT_EQ(Config.FogOfWar, 1);
    EXPECT_EQ(Config.SpareValue, 2);
    EXPECT_EQ(Config.SpareMultiplier1, 1);
    EXPECT_EQ(Config.SpareMultiplier2, 1);
    EXPECT_EQ(Config.ShowFps, 0);
}

TEST_F(ConfigTest, ParseTable)
{
    struct Case
    {
        const char* text;
        std::function<void()> check;
    };
    // Each case is written to its own file and checked by its lambda. Gamma stays within 0.1 to
    // 2.0, with NaN giving 0.1. AUTOSAVE reads Off as -1 and clamps numbers to 35791, so 35792 and
    // 2^32 give 35791 and -7 gives -1. WINSOCKPORT stays within 1 to 65535. Spaces inside a key
    // are ignored, and an unknown CORPSEFRAY word after SLOW leaves 2.
    const Case cases[] = {
        {"resolution = 800 , 600 , 16 ; my screen\r\n",
         []
         {
             EXPECT_EQ(Config.ScreenWidth, 800);
             EXPECT_EQ(Config.ScreenHeight, 600);
             EXPECT_EQ(Config.ScreenBpp, 16);
         }},
        {"RESOLUTION=800\r\n",
         []
         {
             // A single resolution number goes to the bit depth, and the missing width and height
             // read 0. With two numbers, the second one is the depth.
             EXPECT_EQ(Config.ScreenWidth, 0);
             EXPECT_EQ(Config.ScreenHeight, 0);
             EXPECT_EQ(Config.ScreenBpp, 800);
         }},
        {"RESOLUTION=640,480\r\n",
         []
         {
             EXPECT_EQ(Config.ScreenWidth, 640);
             EXPECT_EQ(Config.ScreenHeight, 0);
             EXPECT_EQ(Config.ScreenBpp, 480);
         }},
        {"GAMMA=5\r\n", [] { EXPECT_FLOAT_EQ(Config.Gamma, 2.0f); }},
        {"GAMMA=0\r\n", [] { EXPECT_FLOAT_EQ(Config.Gamma, 0.1f); }},
        {"GAMMA=nan\r\n", [] { EXPECT_FLOAT_EQ(Config.Gamma, 0.1f); }},
        {"Brightness = 1.5\r\n", [] { EXPECT_FLOAT_EQ(Config.Brightness, 1.5f); }},
        {"AUTOSAVE=off\r\n", [] { EXPECT_EQ(Config.AutoSave, -1); }},
        {"AUTOSAVE=10\r\n", [] { EXPECT_EQ(Config.AutoSave, 10); }},
        {"Blood = Off ; no gore\r\n",
         []
         {
             // Blood and BloodMarks are separate keys, so turning one off leaves the other on.
             EXPECT_EQ(Config.Blood, 0);
             EXPECT_EQ(Config.BloodMarks, 1);
         }},
        {"BLOODMARKS=OFF\r\n",
         []
         {
             EXPECT_EQ(Config.BloodMarks, 0);
             EXPECT_EQ(Config.Blood, 1);
         }},
        {"CORPSEFRAY=slow\r\n", [] { EXPECT_EQ(Config.CorpseFray, 2); }},
        {"CORPSEFRAY=fast\r\n", [] { EXPECT_EQ(Config.CorpseFray, 0); }},
        {"CORPSEFRAY=bogus\r\n", [] { EXPECT_EQ(Config.CorpseFray, 1); }},
        {"CORPSEFRAY=SLOW\r\nCORPSEFRAY=bogus\r\n", [] { EXPECT_EQ(Config.CorpseFray, 2); }},
        {"WaterDetail = Low\r\n", [] { EXPECT_EQ(Config.WaterDetail, 0); }},
        {"Antialiasing = 4x\r\n", [] { EXPECT_EQ(Config.Antialiasing, 4); }},
        {"MOUSECURSOR=D3D_HW\r\n", [] { EXPECT_EQ(Config.MouseCursor, 3); }},
        {"MOUSECURSOR=COLOR\r\n", [] { EXPECT_EQ(Config.MouseCursor, 1); }},
        {"BUILDINGSHADOW=BLOCK\r\n", [] { EXPECT_EQ(Config.BuildingShadow, 1); }},
        {"UNITTEXTUREDETAIL=POOR\r\n", [] { EXPECT_EQ(Config.UnitTextureDetail, 0); }},
        {"WEATHERDETAIL=NONE\r\n", [] { EXPECT_EQ(Config.WeatherDetail, 0); }},
        {"U S E H W T N L = off\r\n", [] { EXPECT_EQ(Config.UseHWTnL, 0); }},
        {"#DEBUG_MULTIPLAYER=client\r\n", [] { EXPECT_EQ(Config.DebugMultiplayer, 2); }},
        {"#DEBUG_MULTIPLAYER=host\r\n", [] { EXPECT_EQ(Config.DebugMultiplayer, 1); }},
        {"#DEBUG_PLAYER_ID=5\r\n", [] { EXPECT_EQ(LocalPlayerIndex, 5); }},
        {"#DEBUG_PLAYER_ID=7\r\n", [] { EXPECT_EQ(LocalPlayerIndex, 7); }},
        {"#DEBUG_PLAYER_ID=8\r\n", [] { EXPECT_EQ(LocalPlayerIndex, 0); }},
        {"#DEBUG_PLAYER_ID=-1\r\n", [] { EXPECT_EQ(LocalPlayerIndex, 0); }},
        {"MUSICVOLUME=55\r\nSOUNDVOLUME=abc\r\nUNITSPEECHVOLUME=70x\r\n",
         []
         {
             // Volumes take only their leading digits, so 70x gives 70 and abc gives 0.
             EXPECT_EQ(Config.MusicVolume, 55);
             EXPECT_EQ(Config.SoundVolume, 0);
             EXPECT_EQ(Config.UnitSpeechVolume, 70);
         }},
        {"MUSICVOLUME=99999999999999999999\r\nSOUNDVOLUME=99999999\r\nUNITSPEECHVOLUME=-5\r\n",
         []
         {
             // Out-of-range volumes clamp to 0 and 100 instead of wrapping; 4294967346 = 2^32 + 50
             // would otherwise come out as 50.
             EXPECT_EQ(Config.MusicVolume, 100);
             EXPECT_EQ(Config.SoundVolume, 100);
             EXPECT_EQ(Config.UnitSpeechVolume, 0);
         }},
        {"SOUNDVOLUME=4294967346\r\n", [] { EXPECT_EQ(Config.SoundVolume, 100); }}, // 2^32 + 50
        {"AUTOSAVE=35791\r\n", [] { EXPECT_EQ(Config.AutoSave, 35791); }},
        {"AUTOSAVE=35792\r\n", [] { EXPECT_EQ(Config.AutoSave, 35791); }},
        {"AUTOSAVE=-7\r\n", [] { EXPECT_EQ(Config.AutoSave, -1); }},
        {"AUTOSAVE=4294967296\r\n", [] { EXPECT_EQ(Config.AutoSave, 35791); }},
        {"WINSOCKPORT=6000\r\n", [] { EXPECT_EQ(Config.WinsockPort, 6000); }},
        {"WINSOCKPORT=0\r\n", [] { EXPECT_EQ(Config.WinsockPort, 1); }},
        {"WINSOCKPORT=70000\r\n", [] { EXPECT_EQ(Config.WinsockPort, 65535); }},
        {"WINSOCKPORT=-1\r\n", [] { EXPECT_EQ(Config.WinsockPort, 1); }},
        {"; nothing but a comment\r\n\r\n", [] { EXPECT_EQ(Config.WinsockPort, 5555); }},
        {"Logging=On\r\nHooverHint=Off\r\nShowUnitActionIcons=On\r\n",
         []
         {
             EXPECT_EQ(Config.Logging, 1);
             EXPECT_EQ(Config.HooverHint, 0);
             EXPECT_EQ(Config.ShowUnitActionIcons, 1);
         }},
        {"SCENARIODIR=Anything\r\n", [] { EXPECT_EQ(Config.Includes.count, 0); }},
        {"INCLUDE=/packs/First.med\r\nINCLUDE=/packs/Second.med\r\n",
         []
         {
             // Absolute include paths are stored as given, in file order.
             ASSERT_EQ(Config.Includes.count, 2);
             EXPECT_STREQ(Config.Includes.items[0]->c_str(), "/packs/First.med");
             EXPECT_STREQ(Config.Includes.items[1]->c_str(), "/packs/Second.med");
         }},
        {"INCLUDE=d:\\Packs\\Extra.med\r\nINCLUDE=\\\\server\\share\\x.med\r\n",
         []
         {
             // Drive-letter and double-backslash paths count as absolute too.
             ASSERT_EQ(Config.Includes.count, 2);
             EXPECT_STREQ(Config.Includes.items[0]->c_str(), "d:\\Packs\\Extra.med");
             EXPECT_STREQ(Config.Includes.items[1]->c_str(), "\\\\server\\share\\x.med");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Reset for each case so that 8 and -1, which must be refused, show 0 rather than the 7
        // left by the case before.
        LocalPlayerIndex = 0;
        ReadFrom(c.text);
        c.check();
    }
}

TEST_F(ConfigTest, FolderValuesKeepCaseSpacesAndUtf8)
{
    // An absolute DataDir keeps its case, spaces, UTF-8 and trailing slash, and loses the comment.
    // A relative MapsDir loses its tabs and becomes config folder + name + backslash, and .
    // becomes the config folder itself. A relative INCLUDE is joined to DataDir.
    ReadFrom("DataDir = /home/Jörg Müller/My Games/Vornk Data/ ; where the data lives\r\n"
             "MapsDir=\tMixed Case Maps\t\r\n"
             "SAVEDIR=.\r\n"
             "INCLUDE = Extra Pack Ünï.med ; relative to the data folder\r\n");
    EXPECT_STREQ(Config.DataDir.c_str(), "/home/Jörg Müller/My Games/Vornk Data/");
    EXPECT_EQ(std::string(Config.MapsDir), dir + "Mixed Case Maps\\");
    EXPECT_EQ(std::string(Config.SaveDir), dir);
    ASSERT_EQ(Config.Includes.count, 1);
    EXPECT_STREQ(Config.Includes.items[0]->c_str(),
                 "/home/Jörg Müller/My Games/Vornk Data/Extra Pack Ünï.med");
}

TEST_F(ConfigTest, RelativeIncludeUsesDataFolderSetLater)
{
    // The relative include is resolved against the DataDir given two lines later, so the order of
    // these lines does not matter.
    ReadFrom("INCLUDE=Addon.med\r\nDATADIR=/srv/Game Data/\r\nINCLUDE=/abs/Other.med\r\n");
    ASSERT_EQ(Config.Includes.count, 2);
    EXPECT_STREQ(Config.Includes.items[0]->c_str(), "/srv/Game Data/Addon.med");
    EXPECT_STREQ(Config.Includes.items[1]->c_str(), "/abs/Other.med");

    // Without DATADIR the default folder, the config folder plus .\\, is used.
    ReadFrom("INCLUDE=Addon.med\r\n");
    ASSERT_EQ(Config.Includes.count, 1);
    EXPECT_EQ(std::string(Config.Includes.items[0]->c_str()), dir + ".\\Addon.med");
}

TEST_F(ConfigTest, LfOnlyFileWithoutFinalLineEnd)
{
    // Lines end in a bare LF and the last one has no line end at all; each is still read.
    ReadFrom("RESOLUTION=800,600,16\nGAMMA=1.5\n\nUNITSHADOW=OFF\nMAPSDIR=My Maps");
    EXPECT_EQ(Config.ScreenWidth, 800);
    EXPECT_EQ(Config.ScreenHeight, 600);
    EXPECT_EQ(Config.ScreenBpp, 16);
    EXPECT_FLOAT_EQ(Config.Gamma, 1.5f);
    EXPECT_EQ(Config.UnitShadow, 0);
    EXPECT_EQ(std::string(Config.MapsDir), dir + "My Maps\\");
}

TEST_F(ConfigTest, InvalidLinesAreLoggedWhenTheLogIsOpen)
{
    Config.Logging = 1;
    TheLog.Create((dir + "test.log").c_str());
    // Logged keys are upper-cased with spaces and the comment removed, and the blank line is
    // logged too as an empty setting.
    ReadFrom("LOGGING=ON\r\nBogus Key = 1 ; x\r\n\r\n");
    EXPECT_EQ(ReadText(dir + "test.log"), "#DEBUG: Invalid setting in the config file: BOGUSKEY=1\r\n"
                                          "#DEBUG: Invalid setting in the config file: \r\n");
}

TEST_F(ConfigTest, GammaAndBrightnessRoundTrip)
{
    // x runs from 10 to 200, giving values 0.10 to 2.00, such as 1.05 for x = 105. Writing back
    // must reproduce each value exactly.
    for (int x = 10; x <= 200; ++x)
    {
        char value[16];
        snprintf(value, sizeof value, "%d.%02d", x / 100, x % 100);
        std::string text = std::string("GAMMA=") + value + "\r\nBRIGHTNESS=" + value + "\r\n";
        ReadFrom(text);
        WriteConfig();
        ASSERT_EQ(ReadText(Cfg()), text) << value;
    }
}

TEST_F(ConfigTest, WriteBackKeepsOtherLinesByteForByte)
{
    // Changed values are rewritten: the key and anything up to = stay, the new value has no
    // spaces, and the comment keeps its space or tab. Unchanged lines such as LOGGING=OFF stay
    // byte for byte, as do the blank and whitespace lines and the line with a lone carriage
    // return.
    const std::string before = "; Vornk configuration\r\n"
                               "\r\n"
                               "   \t \r\n"
                               "DataDir = /home/Jörg/My Games/ ; keep me\r\n"
                               "Resolution = 800 , 600 , 16 ; my screen\r\n"
                               "Blood = Off ; no gore\r\n"
                               "BloodMarks=On\r\n"
                               "gamma=1.2\t; tab before the comment\r\n"
                               "LOGGING=OFF\r\n"
                               "UseHWTnL = On\r\n"
                               "AUTOSAVE=5\r\n"
                               "UNITSPEECHVOLUME=\r\n"
                               "WaterDetail = High\r\n"
                               "CorpseFray=Normal ; speed\r\n"
                               "Some unknown line with a lone \r inside\r\n"
                               "MOUSECURSOR=MONO\r\n";
    WriteText(Cfg(), before);
    ReadConfig();
    Config.Blood = 1;
    Config.BloodMarks = 0;
    Config.ScreenWidth = 1280;
    Config.ScreenHeight = 1024;
    Config.ScreenBpp = 32;
    Config.Gamma = 1.01f;
    Config.AutoSave = -1;
    Config.UnitSpeechVolume = 40;
    // A WaterDetail of 7 has no word, so the line is written as *ERROR*.
    Config.WaterDetail = 7;
    Config.CorpseFray = 2;
    Config.MouseCursor = 0;
    // The file has no WINSOCKPORT line, and none is added for the new port.
    Config.WinsockPort = 7000;
    WriteConfig();
    const std::string after = "; Vornk configuration\r\n"
                              "\r\n"
                              "   \t \r\n"
                              "DataDir = /home/Jörg/My Games/ ; keep me\r\n"
                              "Resolution =1280,1024,32 ; my screen\r\n"
                              "Blood =On ; no gore\r\n"
                              "BloodMarks=Off\r\n"
                              "gamma=1.01\t; tab before the comment\r\n"
                              "LOGGING=OFF\r\n"
                              "UseHWTnL = On\r\n"
                              "AUTOSAVE=Off\r\n"
                              "UNITSPEECHVOLUME=40\r\n"
                              "WaterDetail =*ERROR*\r\n"
                              "CorpseFray=Slow ; speed\r\n"
                              "Some unknown line with a lone \r inside\r\n"
                              "MOUSECURSOR=MONO\r\n";
    EXPECT_EQ(ReadText(Cfg()), after);
    // The temporary vornk.cfgnew must be gone once the write succeeds.
    EXPECT_FALSE(std::filesystem::exists(dir + "vornk.cfgnew"));
}

TEST_F(ConfigTest, LfOnlyFileIsWrittenWithCrLf)
{
    // Every line end, including the missing final one, comes back as CRLF.
    WriteText(Cfg(), "; comment\nBLOOD=ON\nBLOODMARKS=ON");
    ReadConfig();
    Config.Blood = 0;
    WriteConfig();
    EXPECT_EQ(ReadText(Cfg()), "; comment\r\nBLOOD=Off\r\nBLOODMARKS=On\r\n");
}

TEST_F(ConfigTest, MissingFileAtExitStartsFromTheDefaultFile)
{
    const std::string defaults = "; defaults\r\nSOUNDVOLUME=100\r\nWINSOCKPORT=5555\r\n";
    // With no vornk.cfg, the default file from the data folder is the template the changed values
    // are written into.
    WriteText(dir + "data/config/Default.cfg", defaults);
    ReadConfig();
    Config.SoundVolume = 25;
    WriteConfig();
    EXPECT_EQ(ReadText(Cfg()), "; defaults\r\nSOUNDVOLUME=25\r\nWINSOCKPORT=5555\r\n");
}

TEST_F(ConfigTest, EnsureConfigFileCopiesByteForByte)
{
    // Mixed line ends, a NUL and high bytes must all survive the copy. This test spells the folder
    // and file name with different case from the previous one, and both are expected to be found.
    std::string defaults = "A=1\r\nB\n\rC\rD\n";
    defaults += std::string("\0\x80\xff", 3);
    WriteText(dir + "data/Config/default.cfg", defaults);
    EXPECT_TRUE(EnsureConfigFile());
    EXPECT_EQ(ReadText(Cfg()), defaults);
}

TEST_F(ConfigTest, NeitherFileWritesTheManagedKeys)
{
    // With neither file, WriteConfig writes managed keys such as RESOLUTION, GAMMA and AUTOSAVE,
    // but not WINSOCKPORT or DATADIR. The height 768 and depth 32 are the defaults.
    ReadConfig();
    Config.ScreenWidth = 800;
    Config.Gamma = 1.25f;
    Config.AutoSave = -1;
    Config.Blood = 0;
    Config.TerrainTextureDetail = 0;
    WriteConfig();
    std::string text = ReadText(Cfg());
    EXPECT_NE(text.find("RESOLUTION=800,768,32\r\n"), std::string::npos);
    EXPECT_NE(text.find("GAMMA=1.25\r\n"), std::string::npos);
    EXPECT_NE(text.find("AUTOSAVE=Off\r\n"), std::string::npos);
    EXPECT_EQ(text.find("WINSOCKPORT"), std::string::npos);
    EXPECT_EQ(text.find("DATADIR"), std::string::npos);

    // Reading the written file back must restore every changed value.
    ReadConfig();
    EXPECT_EQ(Config.ScreenWidth, 800);
    EXPECT_FLOAT_EQ(Config.Gamma, 1.25f);
    EXPECT_EQ(Config.AutoSave, -1);
    EXPECT_EQ(Config.Blood, 0);
    EXPECT_EQ(Config.TerrainTextureDetail, 0);
}

TEST_F(ConfigTest, FailedWriteKeepsTheOldFile)
{
    const std::string before = "BLOOD=ON\r\n";
    WriteText(Cfg(), before);
    // A directory with the temporary name means the new file cannot be created, so the original
    // must be left as it was.
    std::filesystem::create_directory(dir + "vornk.cfgnew"); // cannot be created as a file
    ReadConfig();
    Config.Blood = 0;
    WriteConfig();
    EXPECT_EQ(ReadText(Cfg()), before);
}
} // namespace

namespace
{
TEST_F(ConfigTest, UnreadableFileEndsReadingAndIsNotReplaced)
{
    // With the config file a directory, ReadConfig keeps the defaults, and WriteConfig must
    // neither replace it nor leave a temporary file.
    std::filesystem::create_directory(Cfg()); // opens, but every read fails
    ReadConfig();
    EXPECT_EQ(Config.ScreenWidth, 1024);
    WriteConfig();
    EXPECT_TRUE(std::filesystem::is_directory(Cfg()));
    EXPECT_FALSE(std::filesystem::exists(dir + "vornk.cfgnew"));
}
} // namespace
