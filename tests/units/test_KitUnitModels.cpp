// The kit's unit models have the frames the classes' timings need.
#include "engine/C_3DObject.h"
#include "engine/C_File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestFiles.h"

// Skips rather than fails when the packed kit is missing from the build folder; otherwise the kit
// is mounted for the loop, and MountDataFile is called again with an empty path and 0 once every
// model has been checked.
TEST(KitUnitModels, AnimationsAreLongEnoughForTheirEvents)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(kit)) GTEST_SKIP() << "the kit is not built";
    MountDataFile(kit.c_str(), 1);
    struct Case
    {
        const char* path;
        // The check is strict: frameCount must be greater than above, so the warrior's attack with
        // 10 needs at least 11 frames, and stand-gold with 0 needs only one.
        int above; // the frame an event waits for
    };
    const Case cases[] = {
        {"Objects\\Units\\Warrior\\attack.qjx", 10},     {"Objects\\Units\\Archer\\attack.qjx", 9},
        {"Objects\\Units\\Priest\\attack.qjx", 18},      {"Objects\\Units\\LightCavalry\\attack.qjx", 17},
        {"Objects\\Units\\HeavyCavalry\\attack.qjx", 17}, {"Objects\\Units\\Knight\\attack.qjx", 17},
        {"Objects\\Units\\LightCavalry\\die.qjx", 27},   {"Objects\\Units\\HeavyCavalry\\die.qjx", 28},
        {"Objects\\Units\\Knight\\die.qjx", 18},         {"Objects\\Units\\Catapult\\reload.qjx", 1},
        {"Objects\\Units\\Catapult\\attack.qjx", 3},     {"Objects\\Units\\Priest\\spell.qjx", 1},
        {"Objects\\Units\\Worker\\chop-tree.qjx", 1},    {"Objects\\Units\\Worker\\mine.qjx", 1},
        {"Objects\\Units\\Worker\\build-repair.qjx", 1}, {"Objects\\Units\\Worker\\stand-gold.qjx", 0},
    };
    for (const Case& c : cases)
    {
        // ASSERT_TRUE ends the whole test at the first model that will not load, and the trace
        // puts that model's path in the failure message.
        SCOPED_TRACE(c.path);
        C3DObject model;
        ASSERT_TRUE(model.Load(c.path, 1));
        EXPECT_GT(model.frameCount, c.above);
    }
    MountDataFile("", 0);
}
