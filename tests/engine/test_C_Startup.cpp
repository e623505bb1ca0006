// The global state that start-up builds and shutdown releases, in-process.
#include "buildings/C_DecorationTypes.h"
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

TEST(Startup, GlobalsBuiltAndReleased)
{
    // The folder name carries the process id so concurrent test runs get separate folders.
    const std::string dir = (std::filesystem::temp_directory_path() / ("vornk_init_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    CDataFileWriter kit;
    // The data file holds a single locale text, so range files such as fullmap.rng are absent and
    // FullMapRange stays empty.
    const std::string locale = "MSG_HELLO, \"Hello\"\r\n";
    ASSERT_TRUE(kit.AddMember("Locale\\English\\a.txt", locale.data(), locale.size()));
    ASSERT_TRUE(kit.Write((dir + "vornk.med").c_str()));
    Config.SetDefaults();
    Config.DataDir = dir.c_str();
    Config.Logging = 1;
    // A stale record is planted before InitGame so the test can see start-up zero the decoration
    // table.
    DecorationTypes[7] = TDecorationType{"left over", 9, 9, 1};

    InitGame();
    ASSERT_NE(RangeDiscs, nullptr);
    EXPECT_EQ(RangeDiscs[0].count, 1);       // radius 1: the centre only
    EXPECT_EQ(RangeDiscs[29].count, 2809);   // radius 30
    EXPECT_GT(RangeDiscsWithEdge[0].count, 1);
    ASSERT_NE(FootprintOutlines, nullptr);
    EXPECT_GT(FootprintOutlines[8].count, 0);
    ASSERT_NE(FalloffRanges, nullptr);
    EXPECT_EQ(FalloffRanges[0].entries[0].intensity, 255); // (-4, 2): all 255
    EXPECT_EQ(FullMapRange.count, 0);                      // no "fullmap.rng" in this kit
    EXPECT_GT(SquareRange.count, 0);
    ASSERT_NE(TechTreeItems, nullptr);
    EXPECT_EQ(TechTreeItems[99].techId, -1);
    EXPECT_EQ(DecorationTypes[7].name, nullptr); // records start zeroed
    EXPECT_EQ(DecorationTypes[7].variantCount, 0);
    EXPECT_EQ(TheMemoryBlock.capacity, 65536);
    // InitGame writes players.prf into the data folder.
    EXPECT_TRUE(std::filesystem::exists(dir + "players.prf"));

    // FreeGlobals releases every table checked above and sets its pointer to null, and frees the
    // memory block's data too.
    FreeGlobals();
    EXPECT_EQ(RangeDiscs, nullptr);
    EXPECT_EQ(RangeDiscsWithEdge, nullptr);
    EXPECT_EQ(FootprintOutlines, nullptr);
    EXPECT_EQ(FalloffRanges, nullptr);
    EXPECT_EQ(TechTreeItems, nullptr);
    EXPECT_EQ(TheMemoryBlock.data, nullptr);
    const std::string log = ReadText(dir + "Kelmarch.log");
    const size_t freeing = log.find("Freeing global resources\r\n");
    EXPECT_NE(freeing, std::string::npos);
    EXPECT_NE(log.find("Globals freed\r\n", freeing), std::string::npos);
    // The first blank line in the log ends the start-up banner, and the file-system header must
    // start right after it.
    EXPECT_EQ(log.find("--- Initializing file system ---\r\n"), log.find("\r\n\r\n") + 4); // after the banner
    ShutdownFileSystem();
    Config.Logging = 0;
    std::filesystem::remove_all(dir);
}

TEST(Startup, RandomDecorationVariant)
{
    struct Case
    {
        TDecorationType type;
        bool drawsAngle;
    } cases[] = {{{"a", 5, 3, 0}, true}, {{"b", 20, 4, 1}, false}, {{nullptr, 0, 0, 0}, true}};
    for (const Case& c : cases)
    {
        // The expected values are drawn from seed 99 in the order the call is expected to use
        // them, plus one more number; after reseeding, matching that extra number proves the call
        // consumed exactly the draws replayed here.
        SeedRandom(99);
        const int wantVariant = c.type.firstModel + RandomInt(c.type.variantCount);
        const int wantAngle = c.drawsAngle ? RandomInt(360) : 0;
        const int next = RandomInt(1000);
        SeedRandom(99);
        int variant = -1, angle = -1;
        GetRandomDecorationVariant(&c.type, &variant, &angle);
        EXPECT_EQ(variant, wantVariant);
        EXPECT_EQ(angle, wantAngle);
        EXPECT_EQ(RandomInt(1000), next); // a fixed-angle record draws one number only
    }
}
