// The campaign compiler: sections, keys and their values, every error with its file and line, the
// limits at their edge and one past, and seeded mutants of the kit campaign.
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "frontend/C_Campaign.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

namespace test_C_Campaign
{
// Each test gets its own temporary folder, mounted as data, with a log file and an empty
// Maps/m.world that Row's MAP refers to.
class CampaignCompileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("campcompile");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        MountDataFile(dir.c_str(), 0);
        Config.Logging = 1;
        TheLog.Create((dir + "test.log").c_str());
        // The compiler checks that each scenario's map file exists, so Row needs this file.
        WriteText(dir + "Maps/m.world", "");
    }
    void TearDown() override
    {
        // The file system is shut down and logging turned off before the folder and its log are
        // deleted.
        ShutdownFileSystem();
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
    }
    // Compiles the text as "Campaigns\t.txt".
    bool Compile(const std::string& text)
    {
        // The file is written with forward slashes but compiled by its backslash name, which the
        // expected messages quote.
        WriteText(dir + "Campaigns/t.txt", text);
        return campaign.Compile("Campaigns\\t.txt");
    }
    static std::string At(const std::string& message, int line)
    {
        return message + " in \"Campaigns\\t.txt\" line " + std::to_string(line);
    }
    // A GENERAL section with its ID, on the first line with what follows.
    static constexpr const char* Head = "GENERAL { ID : 1 } ";
    // A scenario section with its ID, an existing map and the other keys given.
    static std::string Row(int id, const std::string& keys = "")
    {
        return "SCENARIO { ID : " + std::to_string(id) + " MAP : \"m.world\" " + keys + " }\r\n";
    }
    // Empty files for the maps the scenarios name: only their presence is checked.
    void WriteMapsOf(const std::string& text)
    {
        // Case-insensitive, like the compiler's keywords. Backslashes become slashes, so
        // "Campaign\b1.world" is written as Maps/Campaign/b1.world.
        const std::regex map("MAP\\s*:\\s*\"([^\"]*\\.world)\"", std::regex::icase);
        for (std::sregex_iterator m(text.begin(), text.end(), map), end; m != end; ++m)
        {
            std::string name = (*m)[1];
            std::replace(name.begin(), name.end(), '\\', '/');
            WriteText(dir + "Maps/" + name, "");
        }
    }
    std::string dir;
    CCampaign campaign;
};
} // namespace test_C_Campaign
using namespace test_C_Campaign;

TEST_F(CampaignCompileTest, KeysAndValues)
{
    // Keywords are matched in any case ("general", "Scenario"), and a ";" line is skipped. The
    // SKIN value ending in a backslash does not escape the closing quote.
    const char* text = "; a comment\r\n"
                       "general { id : 7 title : \"Beacons\" map : \"Frontend\\Maps\\b.tga\" }\r\n"
                       "Scenario {\r\n"
                       "  ID : 2 TITLE : \"First\" MAP : \"Campaign\\b1.world\" SKIN : \"InGame\\Skins\\Default\"\r\n"
                       "  FLAGPOS : 0x10 , -4 VISIBLE : NO SUMMARY : NO LASTMISSION : YES\r\n"
                       "  AUTOSTART : 3 INTROCUTSCENE : NONE OUTROCUTSCENE : 5 REQUIRES : 3 , 4\r\n"
                       "  STORY { \"One\ttwo  three\" \"four\" }\r\n"
                       "  OBJECTIVES { \"Hold\" \"Win\" }\r\n"
                       "  ID : 9\r\n"
                       "}\r\n"
                       "SCENARIO { ID : 3 MAP : \"m.world\" SKIN : \"Skins\\Blue\\\" REQUIRES : NONE }\r\n"
                       "SCENARIO { ID : 4 MAP : \"m.world\" }\r\n";
    WriteMapsOf(text);
    ASSERT_TRUE(Compile(text)) << campaign.result.c_str();
    // The success text is spelled as the compiler spells it.
    EXPECT_STREQ(campaign.result.c_str(), "Succesful");
    EXPECT_EQ(campaign.id, 7);
    EXPECT_STREQ(campaign.title.c_str(), "Beacons");
    EXPECT_STREQ(campaign.map.c_str(), "Frontend\\Maps\\b.tga");
    ASSERT_EQ(campaign.scenarios.Count(), 3);
    const CCampaignScenario& a = campaign.scenarios[0];
    EXPECT_EQ(a.id, 9); // the last value of a repeated key
    EXPECT_STREQ(a.title.c_str(), "First");
    EXPECT_STREQ(a.map.c_str(), "Campaign\\b1.world");
    EXPECT_STREQ(a.skin.c_str(), "InGame\\Skins\\Default\\");
    // FLAGPOS reads hex: 0x10 gives 16.
    EXPECT_EQ(a.flagX, 16);
    EXPECT_EQ(a.flagY, -4);
    EXPECT_FALSE(a.visible);
    EXPECT_FALSE(a.summary);
    EXPECT_TRUE(a.lastMission);
    EXPECT_EQ(a.autoStart, 3);
    // NONE stores -1.
    EXPECT_EQ(a.introCutscene, -1);
    EXPECT_EQ(a.outroCutscene, 5);
    ASSERT_EQ(a.requirementCount, 2);
    EXPECT_EQ(a.requirements[0], 3);
    EXPECT_EQ(a.requirements[1], 4);
    // The STORY strings are joined with single blanks, and the tab and double blank inside
    // "One\ttwo  three" collapse to single blanks.
    EXPECT_STREQ(a.story.c_str(), "One two three four");
    // Each objective is followed by a literal backslash and n, not by a newline character.
    EXPECT_STREQ(a.objectives.c_str(), "Hold\\nWin\\n");
    EXPECT_STREQ(campaign.scenarios[1].skin.c_str(), "Skins\\Blue\\");
    EXPECT_EQ(campaign.scenarios[1].requirementCount, 0);
    // A row that gives only its ID and map starts with the sound defaults.
    const CCampaignScenario& bare = campaign.scenarios[2];
    EXPECT_EQ(bare.id, 4);
    EXPECT_TRUE(bare.visible);
    EXPECT_TRUE(bare.summary);
    EXPECT_FALSE(bare.lastMission);
    EXPECT_EQ(bare.autoStart, -1);
    EXPECT_EQ(bare.introCutscene, -1);
    EXPECT_EQ(bare.outroCutscene, -1);
    EXPECT_EQ(bare.requirementCount, 0);
    EXPECT_EQ(campaign.FindScenario(3), &campaign.scenarios[1]);
    EXPECT_EQ(campaign.FindScenario(-1), nullptr);
    EXPECT_STREQ(campaign.file.c_str(), "Campaigns\\t.txt");
    // The line where the GENERAL ID stands.
    EXPECT_EQ(campaign.idLine, 2);

    // A rescan empties the rows; an empty file is no campaign.
    EXPECT_FALSE(Compile(""));
    EXPECT_EQ(campaign.scenarios.Count(), 0);
    EXPECT_EQ(campaign.cutscenes.definitions.Count(), 0);
}

TEST_F(CampaignCompileTest, LocaleKeysAndEmptySkin)
{
    // Loads a locale with the key BRF_TEST_TITLE. TITLE and STORY replace a matching key with its
    // text, while MAP keeps the key as written, so a map file by that name is created.
    WriteText(dir + "Locale/English/t.txt", "BRF_TEST_TITLE, \"Localised\"\r\n");
    ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\t.txt"));
    WriteText(dir + "Maps/BRF_TEST_TITLE", "");
    ASSERT_TRUE(Compile(std::string(Head) + "SCENARIO { ID : 1 TITLE : \"BRF_TEST_TITLE\" MAP : \"BRF_TEST_TITLE\" SKIN : \"\" "
                        "STORY { \"BRF_TEST_TITLE\" } OBJECTIVES { \"Plain\" } }"));
    const CCampaignScenario& row = campaign.scenarios[0];
    EXPECT_STREQ(row.title.c_str(), "Localised");
    EXPECT_STREQ(row.map.c_str(), "BRF_TEST_TITLE");
    EXPECT_STREQ(row.skin.c_str(), "");
    EXPECT_STREQ(row.story.c_str(), "Localised");
    EXPECT_STREQ(row.objectives.c_str(), "Plain\\n");
    // Empties the global localizer so its key does not reach other tests.
    TheLocalizer.Clear();
    TheLocalizer.count = 0;
}

TEST_F(CampaignCompileTest, ErrorsWithTheirLine)
{
    struct Case
    {
        std::string text;
        std::string result;
        int rowsKept;
    };
    // The offending token is reported upper-cased ("x" becomes "X"), and an unterminated string is
    // reported as "INVALID STRING VALUE". rowsKept is the number of scenarios present after the
    // failure. Requirement errors come with every row kept, yet name the line of the offending
    // REQUIRES, so those checks run after the whole file has been read.
    const Case cases[] = {
        {"GENERAL { }\r\nFOO", At("Invalid scenario section \"FOO\"", 2), 0},
        {"SCENARIO { ID 1 }", At("\":\" Expected", 1), 0},
        {"SCENARIO ID", At("\"{\" Expected", 1), 0},
        {"SCENARIO { ID : x }", At("Invalid numeric value \"X\"", 1), 0},
        {"SCENARIO { ID : 99999999999 }", At("Invalid numeric value \"99999999999\"", 1), 0},
        {"SCENARIO { TITLE : Beacons }", At("String constant expected \"BEACONS\"", 1), 0},
        {"SCENARIO { TITLE : \"open }", At("String constant expected \"INVALID STRING VALUE\"", 1), 0},
        {"SCENARIO { VISIBLE : MAYBE }", At("Yes or No expected but \"MAYBE\" found", 1), 0},
        {"SCENARIO { FLAGPOS : 1 2 }", At("\",\" Expected", 1), 0},
        {"SCENARIO { COLOUR : 1 }", At("Illegal token \"COLOUR\"", 1), 0},
        {"GENERAL { SKIN : \"x\" }", At("Illegal token \"SKIN\"", 1), 0},
        {"SCENARIO { ID : 1 MAP : \"m.world\" }\r\nSCENARIO {\r\nID : 2", At("Illegal token \"\"", 3), 1},
        {"SCENARIO { REQUIRES : 1 , x }", At("Invalid numeric value \"X\"", 1), 0},
        {"SCENARIO { STORY \"a\" }", At("\"{\" Expected", 1), 0},
        {"SCENARIO { STORY { x } }", At("String constant expected \"X\"", 1), 0},
        {"SCENARIO { MAP : \"..\\x.world\" }", At("Unsafe file name \"..\\x.world\"", 1), 0},
        {"SCENARIO { SKIN : \"/etc\" }", At("Unsafe file name \"/etc\"", 1), 0},
        {"GENERAL { MAP : \"C:x.tga\" }", At("Unsafe file name \"C:x.tga\"", 1), 0},
        {"SCENARIO { ID : 4 REQUIRES : 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17 }",
         At("Too many requirements for this scenario: 4", 1), 0},
        {"CUTSCENE { ID : 1 SCRIPT { SLEEP ( 1 ) } FOO }", At("Illegal token \"FOO\"", 1), 0},
        // A script's error: the heading, then the error with its file and line.
        {"CUTSCENE { ID : 1\r\nSCRIPT { NAP ( 1 ) } }",
         "Error compiling cutscene\n" + At("Invalid campaign script command \"NAP\"", 2), 0},
        {"CUTSCENE {\r\nSCRIPT { SLEEP ( 1 ) } }",
         "Error compiling cutscene\n" + At("No cutscene definition started", 2), 0},
        // A mission must be found by its ID and its map must be in the data.
        {"SCENARIO { MAP : \"m.world\"\r\n}", At("\"ID\" Expected", 2), 0},
        {"SCENARIO { ID : 1\r\n}", At("\"MAP\" Expected", 2), 0},
        {"SCENARIO { ID : 1 MAP : \"\" }", At("\"MAP\" Expected", 1), 0},
        {"SCENARIO { ID : 1\r\nMAP : \"Campaign\\gone.world\"\r\n}",
         At("Map file not found \"Maps\\Campaign\\gone.world\"", 2), 0},
        // Requirements name missions of the campaign, never the mission itself or a circle.
        {Row(1, "\r\nREQUIRES : 7"), At("Required scenario not found: 7", 2), 1},
        {Row(1) + Row(2, "REQUIRES : 1 , 2"), At("Scenario requires itself: 2", 2), 2},
        {Row(1, "REQUIRES : 3") + Row(2, "REQUIRES : 1") + Row(3, "REQUIRES : 2"),
         At("Circular requirements for this scenario: 2", 2), 3},
        {Row(1) + Row(2, "REQUIRES : 1 , 3") + Row(3, "REQUIRES : 4") + Row(4, "REQUIRES : 1 , 3"),
         At("Circular requirements for this scenario: 4", 4), 4},
        // A campaign is found by its GENERAL ID and has a mission to play: where the section closes,
        // else at the end.
        {"", At("GENERAL \"ID\" Expected", 1), 0},
        {"; nothing here\r\n\r\n", At("GENERAL \"ID\" Expected", 3), 0},
        {Row(1) + Row(2), At("GENERAL \"ID\" Expected", 3), 2},
        {"GENERAL\r\n{ TITLE : \"T\"\r\n}\r\n" + Row(1), At("GENERAL \"ID\" Expected", 3), 1},
        {"GENERAL {\r\nID : -1 }\r\n" + Row(1), At("GENERAL \"ID\" Expected", 2), 1},
        {"GENERAL { ID : 3 }\r\nCUTSCENE { ID : 1 }\r\n", At("\"SCENARIO\" Expected", 3), 0},
    };
    for (const Case& c : cases)
    {
        // Every case must also leave failed set, and the rows kept must match rowsKept.
        EXPECT_FALSE(Compile(c.text)) << c.text;
        EXPECT_TRUE(campaign.failed) << c.text;
        EXPECT_EQ(campaign.result.c_str(), c.result) << c.text;
        EXPECT_EQ(campaign.scenarios.Count(), c.rowsKept) << c.text;
    }
    // Every report is two log lines, the second the result.
    const std::string log = ReadText(dir + "test.log");
    EXPECT_NE(log.find("!!! Campaign file compilation error !!!\r\n" + At("\":\" Expected", 1) + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("!!! Campaign script file compilation error !!!\r\n" +
                       At("Invalid campaign script command \"NAP\"", 2) + "\r\n"),
              std::string::npos);
    // REQUIRES with sixteen ids is fine; NONE ends the list wherever it stands; a chain and a
    // diamond of requirements are no circles.
    std::string sixteen;
    for (int id = 1; id <= 16; ++id)
        sixteen += Row(id);
    // Seventeen rows, the last requiring all sixteen before it: sixteen is the largest accepted
    // list.
    EXPECT_TRUE(Compile(Head + sixteen + Row(17, "REQUIRES : 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")))
        << campaign.result.c_str();
    EXPECT_EQ(campaign.scenarios[16].requirementCount, 16);
    // NONE ends the list, so the count is 1, and the ID given after it is still read.
    EXPECT_TRUE(Compile(Head + Row(5) + "SCENARIO { REQUIRES : 5 , NONE ID : 2 MAP : \"m.world\" }"))
        << campaign.result.c_str();
    EXPECT_EQ(campaign.scenarios[1].requirementCount, 1);
    EXPECT_EQ(campaign.scenarios[1].id, 2);
    // A diamond, 4 needing 2 and 3, which both need 1. The rows name requirements that appear
    // later in the file, so the order of rows does not matter.
    EXPECT_TRUE(Compile(Head + Row(4, "REQUIRES : 2 , 3") + Row(2, "REQUIRES : 1") + Row(3, "REQUIRES : 1") + Row(1)))
        << campaign.result.c_str();
}

TEST_F(CampaignCompileTest, LimitsAtTheirEdgeAndOnePast)
{
    // n letters between quotes; the quotes do not count toward the length limit.
    const auto quoted = [](size_t n) { return "\"" + std::string(n, 'a') + "\""; };
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // String length.
    EXPECT_TRUE(Compile(Head + Row(1, "TITLE : " + quoted(4096))));
    EXPECT_FALSE(Compile(Row(1, "TITLE : " + quoted(4097))));
    EXPECT_EQ(campaign.result.c_str(), At("String constant too long", 1));
    // Story and objectives text: 16 strings of 4,095 plus blanks stay below; one more passes 65,536.
    EXPECT_TRUE(Compile(Head + Row(1, "STORY { " + repeat(quoted(4095) + " ", 16) + "}")));
    // 17 × 4095 = 69,615 characters of strings, past 65,536.
    EXPECT_FALSE(Compile(Row(1, "STORY { " + repeat(quoted(4095) + " ", 17) + "}")));
    EXPECT_EQ(campaign.result.c_str(), At("Text too long", 1));
    EXPECT_FALSE(Compile(Row(1, "OBJECTIVES { " + repeat(quoted(4000) + " ", 17) + "}")));
    EXPECT_EQ(campaign.result.c_str(), At("Text too long", 1));
    // Scenarios.
    const std::string scenario = "SCENARIO{ID:1 MAP:\"m.world\"}\n";
    EXPECT_TRUE(Compile(Head + repeat(scenario, 1024)));
    EXPECT_EQ(campaign.scenarios.Count(), 1024);
    EXPECT_FALSE(Compile(Head + repeat(scenario, 1025)));
    EXPECT_EQ(campaign.result.c_str(), At("Too many scenarios", 1025));
    EXPECT_EQ(campaign.scenarios.Count(), 1024);
    // Cutscene definitions.
    EXPECT_TRUE(Compile(Head + Row(1) + repeat("CUTSCENE{ID:1}\n", 1024)));
    EXPECT_FALSE(Compile(Head + repeat("CUTSCENE{ID:1}\n", 1025)));
    EXPECT_EQ(campaign.result.c_str(), At("Too many cutscenes", 1025));
    // Commands and strings.
    EXPECT_TRUE(Compile(Head + Row(1) + "CUTSCENE{ID:1 SCRIPT{" + repeat("END()\n", 65536) + "}}"));
    EXPECT_EQ(campaign.cutscenes.commands.Count(), 65536);
    EXPECT_FALSE(Compile(Head + Row(1) + "CUTSCENE{ID:1 SCRIPT{" + repeat("END()\n", 65537) + "}}"));
    EXPECT_EQ(campaign.result.c_str(), "Error compiling cutscene\n" + At("Too many cutscene commands", 65538));
    ASSERT_EQ(campaign.cutscenes.definitions.Count(), 1);
    // The cutscene's error text is also stored on its definition.
    ASSERT_NE(campaign.cutscenes.definitions[0].error, nullptr);
    EXPECT_STREQ(campaign.cutscenes.definitions[0].error->c_str(), At("Too many cutscene commands", 65538).c_str());
    // 32768 lines of two commands each make 65536 commands, exactly the limit, and the PLAYSOUND
    // strings still fit.
    EXPECT_TRUE(Compile(Head + Row(1) + "CUTSCENE{ID:1 SCRIPT{" + repeat("STOPSOUND()PLAYSOUND(\"a\")\n", 32768) + "}}"));
    // File size, checked before reading.
    const std::string whole = Head + Row(1);
    EXPECT_TRUE(Compile(whole + std::string((1 << 20) - whole.size(), ' ')));
    EXPECT_FALSE(Compile(std::string((1 << 20) + 1, ' ')));
    EXPECT_EQ(campaign.result.c_str(), At("Campaign file too large", 1));
}

namespace test_C_Campaign
{
const std::string KitDir = std::string(TestSourceDir()) + "/data/kit/";
} // namespace test_C_Campaign

TEST_F(CampaignCompileTest, KitCampaignUsesEveryCommand)
{
    const std::string text = ReadText(KitDir + "Campaigns/beacons.txt");
    ASSERT_FALSE(text.empty());
    WriteMapsOf(text);
    ASSERT_TRUE(Compile(text)) << campaign.result.c_str();
    EXPECT_EQ(campaign.id, 1);
    ASSERT_EQ(campaign.scenarios.Count(), 3);
    EXPECT_EQ(campaign.scenarios[2].requirements[0], 2);
    EXPECT_TRUE(campaign.scenarios[2].lastMission);
    EXPECT_FALSE(campaign.scenarios[0].summary);
    EXPECT_EQ(campaign.cutscenes.definitions.Count(), 6);
    // Indexed by opcode; each opcode from 0 to CSC_COUNT - 1 must appear in at least one cutscene
    // of the kit.
    bool used[CSC_COUNT] = {};
    for (const TCutsceneCommand& c : campaign.cutscenes.commands)
        used[c.opcode] = true;
    for (int op = 0; op < CSC_COUNT; ++op)
        EXPECT_TRUE(used[op]) << campaign.cutscenes.commandDefs[op].name;
}

// Seeded mutants of the kit campaign: each compiles, or stops at one error naming its file and
// line (a cutscene's error also kept with its definition).
TEST_F(CampaignCompileTest, KitCampaignMutants)
{
    const std::string text = ReadText(KitDir + "Campaigns/beacons.txt");
    ASSERT_FALSE(text.empty());
    WriteMapsOf(text);
    // A fixed seed, so the 300 mutants are the same on every run. next steps a linear congruential
    // state and returns bits 16 to 30 modulo n.
    uint32_t seed = 20261213;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 214013u + 2531011u;
        return ((seed >> 16) & 0x7FFF) % n;
    };
    // Delimiters, quote, comment sign, backslash, blank, line breaks, letters, digits and minus.
    // sizeof pieces - 1 leaves out the terminating null.
    const char pieces[] = "{}:,()\";\\ \r\nAZaz09-x";
    for (int round = 0; round < 300; ++round)
    {
        std::string mutant = text;
        // One to three edits each: erase 1 to 8 characters, insert one piece, or overwrite one
        // character.
        for (int edits = 1 + static_cast<int>(next(3)); edits > 0; --edits)
        {
            // at is always below the size, so overwriting stays in bounds, and erase stops at the
            // end of the string.
            const size_t at = next(static_cast<uint32_t>(mutant.size()));
            switch (next(3))
            {
            case 0: mutant.erase(at, 1 + next(8)); break;
            case 1: mutant.insert(at, 1, pieces[next(sizeof pieces - 1)]); break;
            default: mutant[at] = pieces[next(sizeof pieces - 1)]; break;
            }
        }
        const bool ok = Compile(mutant);
        const std::string result = campaign.result.c_str();
        if (ok)
        {
            EXPECT_EQ(result, "Succesful") << round;
            continue;
        }
        // rfind with position 0 tests whether the result begins with the cutscene heading.
        if (result.rfind("Error compiling cutscene\n", 0) == 0)
        {
            for (const TCutsceneDefinition& d : campaign.cutscenes.definitions)
            {
                if (!d.error) continue;
                EXPECT_NE(std::string(d.error->c_str()).find(" in \"Campaigns\\t.txt\" line "), std::string::npos)
                    << round;
            }
        }
        // Every failure, whatever its kind, must name the file and a line.
        EXPECT_NE(result.find(" in \"Campaigns\\t.txt\" line "), std::string::npos) << round << ": " << result;
    }
}
