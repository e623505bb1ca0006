// The mission record: growing lists, announcements, and its saved section.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/C_Localizer.h"
#include "tests/support/TestFiles.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "world/C_SaveGame.h"

namespace test_C_Mission
{
// Each test gets an emptied message log and a localizer loaded from a temporary file that holds
// two announcements, New with a %s slot and Done; TearDown clears both.
struct Mission : ::testing::Test
{
    void SetUp() override
    {
        MessageLog.Init();
        folder = MakeTempFolder("mission");
        WriteText(folder + "/m.txt", "MSG_NEWMISSIONOBJECTIVE, \"New: %s\"\r\nMSG_OBJECTIVECOMPLETE, \"Done\"\r\n");
        TheLocalizer.LoadFile((folder + "/m.txt").c_str());
    }
    void TearDown() override
    {
        TheLocalizer.Clear();
        MessageLog.Free();
    }
    // The section written into a save stream's body.
    std::vector<unsigned char> Section(CMission& m)
    {
        CSaveGame s;
        EXPECT_TRUE(s.OpenForSave((folder + "/s.save").c_str()));
        m.SaveGame(&s);
        // Only the bytes from the body's start up to the write position, so the vector is exactly
        // what SaveGame wrote.
        return std::vector<unsigned char>(s.body, s.body + s.position);
    }
    // Loads a section from bytes through a real file.
    bool Load(CMission& m, const std::vector<unsigned char>& bytes)
    {
        CSaveGame w;
        w.OpenForSave((folder + "/l.save").c_str());
        w.Write(bytes.data(), static_cast<int>(bytes.size()));
        w.Close();
        CSaveGame r;
        if (!r.OpenForLoad((folder + "/l.save").c_str()))
            return false;
        const bool ok = m.LoadGame(&r);
        // A load counts only when LoadGame reports success and the reader has flagged no error, so
        // damage that gets past LoadGame's own checks still fails.
        return ok && !r.error;
    }
    std::string folder;
};

// Writes v low byte first over the four bytes at offset at; the vector must already reach that
// far.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace test_C_Mission
using namespace test_C_Mission;

TEST_F(Mission, ObjectivesGrowAndAnnounce)
{
    CMission m;
    EXPECT_EQ(m.campaignId, -1);
    EXPECT_EQ(m.autosaveAllowed, 1);
    // 17 objectives overflow the first allocation: afterwards the capacity reads 32 and the first
    // 16 texts have survived the growth.
    for (int i = 0; i < 17; ++i)
        m.AddObjective(i, ("o" + std::to_string(i)).c_str(), "", false);
    EXPECT_EQ(m.ObjectiveCapacity(), 32);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::string(m.objectives[i].text.c_str()), "o" + std::to_string(i));
    // The objective text goes in through the %s slot as data, so its own %d and %s appear
    // literally in the announcement.
    m.AddObjective(40, "5%d%s", "", true);
    EXPECT_STREQ(MessageLog.entries[MessageLog.count - 1].text, "New: 5%d%s");
    EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0x00FFFFu);
    const int before = MessageLog.count;
    // Three calls, two for the same objective and one for an id that does not exist, still add
    // three log lines.
    m.CompleteObjective(3);
    m.CompleteObjective(3);
    m.CompleteObjective(99);
    EXPECT_EQ(MessageLog.count, before + 3);
    EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0x00FF00u);
    EXPECT_EQ(m.objectives[3].done, 1);
    EXPECT_EQ(m.FindObjective(99), nullptr);
}

TEST_F(Mission, RoundTripAndDamagedSections)
{
    CMission m;
    m.startMode = 2;
    m.missionResult = 1;
    m.setupValue = 2;
    m.campaignId = 4;
    m.missionId = 7;
    m.AddObjective(5, "first", "hint one", false);
    m.AddObjective(2, "second", "", false);
    m.CompleteObjective(2);
    m.missionText = "The valley";
    m.newObjective = 1;
    for (int i = 0; i < 20; ++i)
        m.AddRecord(i, -1, i % 8, 0xFF00FF, i * 3);
    // saveName is not part of the section, so after the load it is empty.
    m.saveName = "not saved";
    const std::vector<unsigned char> bytes = Section(m);

    CMission back;
    // The target already holds an objective, yet after loading it has only the two saved ones, so
    // loading replaces rather than appends.
    back.AddObjective(77, "old", "", false);
    ASSERT_TRUE(Load(back, bytes));
    // Saving the loaded mission again must reproduce the bytes exactly.
    EXPECT_EQ(Section(back), bytes);
    EXPECT_EQ(back.objectiveCount, 2);
    EXPECT_EQ(back.objectives[0].id, 5);
    EXPECT_EQ(back.objectives[1].done, 1);
    // The fifth AddRecord argument was i * 3, so record 19's text holds 57.
    EXPECT_EQ(back.records[19].text, 57);
    EXPECT_EQ(back.saveName.Length(), 0);

    // Offsets: five values, count, then the first objective's id, done byte and text length.
    const size_t firstText = 24 + 4 + 1;
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    // Each entry damages one field: the count at 20, the done byte at 28, or the first text's
    // length at 29. Byte 33 + 5 is the zero after first's five letters. The record count sits 4
    // bytes before twenty 20-byte records at the end and is raised to 21.
    const Damage damages[] = {
        {"objective count 2^31", [](auto& b) { Put32(b, 20, 0x80000000u); }},
        {"text length 1025", [&](auto& b) { Put32(b, firstText, 1025); }},
        {"text length 0", [&](auto& b) { Put32(b, firstText, 0); }},
        {"text without its zero", [&](auto& b) { b[firstText + 4 + 5] = 'x'; }},
        {"done byte 2", [](auto& b) { b[28] = 2; }},
        {"cut short", [](auto& b) { b.resize(b.size() - 3); }},
        {"record count past the body", [](auto& b) { Put32(b, b.size() - 20 * 20 - 4, 21); }},
    };
    // Each damage goes into a fresh copy of the good bytes and a fresh mission, and every one must
    // make Load fail.
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        std::vector<unsigned char> broken = bytes;
        d.apply(broken);
        CMission target;
        EXPECT_FALSE(Load(target, broken));
    }
}
