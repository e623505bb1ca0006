/*
 * Round-trips unit records through the save stream and pins their layout: record sizes, field
 * offsets, how timeouts and object references travel, byte-for-byte reloads for every class, and
 * refusal of damaged records. Save writes a unit into a fresh stream and copies out the bytes
 * written. Load builds a read-mode stream over a copy of those bytes and reports whether LoadGame
 * succeeded with no stream error. PutU32 and PutFloat overwrite one field in place, low byte
 * first, to damage a record. The last test checks that an external python3 script writes the same
 * bytes back.
 */
#include "tests/units/UnitWorld.h"

#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
using UnitSave = UnitWorld;

// Opens a save stream with no file and returns the bytes up to the write position, which is the
// record's length.
std::vector<unsigned char> Save(CUnit* unit)
{
    CSaveGame out;
    out.OpenForSave(nullptr);
    unit->SaveGame(&out);
    return std::vector<unsigned char>(out.body, out.body + out.position);
}

// Loads the bytes into the unit; returns the stream's verdict and how much was read.
bool Load(CUnit* unit, const std::vector<unsigned char>& bytes, int* read = nullptr)
{
    CSaveGame in;
    // Mode 1 makes the stream read. The buffer gets one spare byte so that even an empty record
    // has a body to point at.
    in.mode = 1;
    in.body = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(in.body, bytes.data(), bytes.size());
    in.size = static_cast<int>(bytes.size());
    in.position = 0;
    // A load counts as good only if LoadGame returns true and the stream's error flag is clear.
    const bool ok = unit->LoadGame(&in) && !in.error;
    if (read) *read = in.position;
    // Every refused load must also leave the stream's status at the read-error status.
    if (!ok) { EXPECT_STREQ(in.status, CSaveGame::StatusReadError); }
    return ok;
}

// Writes v little-endian, lowest byte first: 513 becomes the bytes 1, 2, 0, 0.
void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

void PutFloat(std::vector<unsigned char>& b, size_t at, float f)
{
    uint32_t v;
    // Copies the float's bit pattern, so NaN and denormal values reach the record unchanged.
    std::memcpy(&v, &f, 4);
    PutU32(b, at, v);
}
} // namespace

TEST_F(UnitSave, RecordSizes)
{
    CProbeUnit plain(0);
    // The name is stored as a 4-byte length that counts its terminating zero, followed by the
    // characters. An empty name therefore has length 1 and a single zero; for "ab" the length is 3
    // and the zero sits at 61.
    EXPECT_EQ(Save(&plain).size(), 250u);
    const std::vector<unsigned char> bytes = Save(&plain);
    EXPECT_EQ(bytes[55], 1); // name length 1 ...
    EXPECT_EQ(bytes[59], 0); // ... and its zero

    CProbeUnit named(0);
    named.customName = "ab";
    named.pathStepCount = 37;
    named.currentStep = 12;
    named.PushWaypoint(3, 4);
    named.PushWaypoint(5, 6);
    // The two extra name characters account for 2 of the 55 added bytes; the path and the two
    // waypoints account for the rest.
    EXPECT_EQ(Save(&named).size(), 305u);

    CProbeUnit back(0);
    int read = 0;
    ASSERT_TRUE(Load(&back, Save(&named), &read));
    // Loading must consume exactly the bytes that saving wrote.
    EXPECT_EQ(read, 305);
    EXPECT_STREQ(back.customName.c_str(), "ab");
    EXPECT_EQ(back.waypoints[1][0], 5);
    EXPECT_EQ(back.currentStep, 12);
    // Saving the reloaded unit must reproduce the record byte for byte.
    EXPECT_EQ(Save(&back), Save(&named));
}

TEST_F(UnitSave, TimeoutsTravelAsTimeStillToWait)
{
    struct Case
    {
        uint32_t savedAt, wait, loadedAt;
    };
    // In the second case the 32-bit clock wraps between save and load, yet the wait still comes
    // back as 2000. The stored value is the time left, and the subtraction in the check wraps
    // modulo 2^32 as well.
    for (const Case& c : {Case{1000, 2000, 601000}, Case{0xFFFFF000u, 2000, 0x100}})
    {
        plat::SetTestClock(c.savedAt);
        CProbeUnit u(0);
        u.SetTimeout(c.wait);
        const std::vector<unsigned char> bytes = Save(&u);
        plat::SetTestClock(c.loadedAt);
        CProbeUnit back(0);
        ASSERT_TRUE(Load(&back, bytes));
        EXPECT_EQ(back.timeout - c.loadedAt, c.wait);
        // The last-hit tick is not restored; it comes back as 0.
        EXPECT_EQ(back.lastHitTick, 0u);
    }
    // An overdue wait comes back overdue and runs at the unit's first turn.
    plat::SetTestClock(5000);
    CProbeUnit* u = Probe(0, 4, 4);
    u->SetCommand(nullptr, nullptr, nullptr, 4, 4, CMD_ATTACK, TARGET_BLOCK, 0, 0);
    // 4700 is already behind the clock at 5000, so the wait is overdue when the unit is saved.
    u->timeout = 4700;
    const std::vector<unsigned char> bytes = Save(u);
    plat::SetTestClock(900000);
    // Created off the map at -1, -1, so the block at 4, 4 still holds the original unit after
    // loading.
    CProbeUnit* back = Probe(0, -1, -1);
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(TheMap.Block(4, 4).unit, u); // loading never places
    EXPECT_TRUE(back->PerformAction(0));
}

TEST_F(UnitSave, EveryClassRoundTrips)
{
    // Class 0 is skipped, and so is any class AddUnit does not create.
    for (int cast = 1; cast < UnitCastCount; cast++)
    {
        CUnit* unit = Players[2].AddUnit(cast, 6, 6);
        if (!unit) continue;
        unit->customName = "Sir";
        unit->energy = 77.5f;
        unit->SetCommand(nullptr, nullptr, nullptr, 9, 9, CMD_MOVETO, TARGET_BLOCK, 0, 0);
        const std::vector<unsigned char> bytes = Save(unit);
        std::unique_ptr<CUnit> back(Players[2].CreateUnit(cast));
        ASSERT_TRUE(Load(back.get(), bytes)) << cast;
        // The reload goes into a unit made by CreateUnit for the same class, and it must save back
        // to the identical bytes.
        EXPECT_EQ(Save(back.get()), bytes) << cast;
        EXPECT_EQ(back->energy, 77.5f);
        EXPECT_EQ(back->commandBlock[0], 9);
        // The original is taken off the map and out of player 2's list before deletion, so no
        // block or list keeps a pointer to it.
        unit->SetOnMap(false);
        Players[2].RemoveUnit(unit);
        delete unit;
    }
}

TEST_F(UnitSave, ReferencesTravelAsIds)
{
    // Clearing the table first means the ids in the record depend only on the two units added
    // here.
    TheReferenceBase.Clear();
    CProbeUnit* u = Probe(0, 4, 4);
    CProbeUnit* target = Probe(1, 6, 6);
    CTestBuilding* gone = Building(1, 5, 10, 10);
    TheReferenceBase.AddUnitReference(u);
    TheReferenceBase.AddUnitReference(target);
    u->targetUnit = target;
    u->targetBuilding = gone; // destroyed before saving: not in the table
    u->attacker = target;
    const std::vector<unsigned char> bytes = Save(u);
    CProbeUnit back(0);
    ASSERT_TRUE(Load(&back, bytes));
    EXPECT_EQ(back.targetUnit, target);
    EXPECT_EQ(back.targetBuilding, nullptr);
    EXPECT_EQ(back.attacker, target);
    // Cleared again so later tests do not see these entries.
    TheReferenceBase.Clear();
}

TEST_F(UnitSave, DamagedRecordsAreRefused)
{
    CProbeUnit good(0);
    good.customName = "ab";
    good.pathStepCount = 4;
    good.currentStep = 2;
    const std::vector<unsigned char> base = Save(&good); // name length at 55, path count at 86
    // The undamaged record must load, so each failure below comes from its one change.
    ASSERT_TRUE(Load(&good, base));
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<unsigned char>&);
    };
    // Each case damages one field of a copy of base. The record holds the name "ab" (length at 55,
    // zero at 61) and a path of 4 steps with current step 2 (count at 86). A path count of 513 and
    // a step of 5 are both refused.
    const Case cases[] = {
        {"name length 0", [](std::vector<unsigned char>& b) { PutU32(b, 55, 0); }},
        {"name past the end", [](std::vector<unsigned char>& b) { PutU32(b, 55, 100000); }},
        {"name without its zero", [](std::vector<unsigned char>& b) { b[61] = 'x'; }},
        {"path too long", [](std::vector<unsigned char>& b) { PutU32(b, 86, 513); }},
        {"step outside the path", [](std::vector<unsigned char>& b) { PutU32(b, 94, 5); }},
        {"owner out of range", [](std::vector<unsigned char>& b) { PutU32(b, 25, 9); }},
        {"owner not the entry's", [](std::vector<unsigned char>& b) { PutU32(b, 25, 3); }},
        {"energy above 100", [](std::vector<unsigned char>& b) { PutFloat(b, 17, 150.0f); }},
        {"starving negative", [](std::vector<unsigned char>& b) { PutFloat(b, 21, -1.0f); }},
        {"centre not finite", [](std::vector<unsigned char>& b) { PutFloat(b, 1, NAN); }},
        {"speed 1", [](std::vector<unsigned char>& b) { PutFloat(b, 42, 1.0f); }},
        {"speed 0", [](std::vector<unsigned char>& b) { PutFloat(b, 42, 0.0f); }},
        {"cut short", [](std::vector<unsigned char>& b) { b.resize(200); }},
        // Numbers play never makes (they overflowed in the checks or in play).
        {"placed at block y 2^31-1", [](std::vector<unsigned char>& b) { b[0] = 1, PutU32(b, 13, 0x7FFFFFFF); }},
        {"block x -2^31", [](std::vector<unsigned char>& b) { PutU32(b, 9, 0x80000000u); }},
        {"centre far off the map", [](std::vector<unsigned char>& b) { PutFloat(b, 5, 3e9f); }},
        {"speed denormal", [](std::vector<unsigned char>& b) { PutFloat(b, 42, 1e-40f); }},
        {"sub-step delta 1e30", [](std::vector<unsigned char>& b) { PutFloat(b, 106, 1e30f); }},
        {"sub-steps left negative", [](std::vector<unsigned char>& b) { PutU32(b, 114, 0xFFFFFFFFu); }},
        {"minimum range 2^31-1", [](std::vector<unsigned char>& b) { PutU32(b, 199, 0x7FFFFFFF); }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh copy so one case's damage cannot leak into the next.
        std::vector<unsigned char> bytes = base;
        c.damage(bytes);
        CProbeUnit victim(0);
        EXPECT_FALSE(Load(&victim, bytes)) << c.what;
        // A refused load must leave the unit unplaced, however far it read before stopping.
        EXPECT_EQ(victim.placed, 0) << c.what;
    }
    // Behind the path: the waypoint count at 122 and the model at 134.
    struct Tail
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    for (const Tail& t : {Tail{"too many waypoints", 122, 65}, Tail{"model out of range", 134, 346}})
    {
        std::vector<unsigned char> bytes = base;
        PutU32(bytes, t.at, t.value);
        CProbeUnit victim(0);
        EXPECT_FALSE(Load(&victim, bytes)) << t.what;
    }
    std::vector<unsigned char> bytes = base;
    // The sight field is counted back from the end, with 4 + 1 + 12 + 4 = 21 bytes after it, so
    // its offset does not depend on the name or path lengths before it. The value 30 is refused.
    PutU32(bytes, bytes.size() - 4 - 1 - 12 - 4, 30); // sight in use
    CProbeUnit victim(0);
    EXPECT_FALSE(Load(&victim, bytes)) << "sight in use 30";

    // A placed footprint off the largest map (the saved map's own size is checked once it is read).
    CProbeUnit placed(0, 2);
    placed.placed = 1;
    // At block x MapMaxSize - 1, the placed unit's footprint reaches past the largest map, so the
    // load must refuse it.
    placed.blockX = MapMaxSize - 1;
    CProbeUnit off(0, 2);
    EXPECT_FALSE(Load(&off, Save(&placed)));
}

TEST_F(UnitSave, AnIndependentReaderReEmitsTheRecord)
{
    // Skipped rather than failed when the shell cannot find python3.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
    const std::string script = std::string(TestSourceDir()) + "/tests/units/unit_record.py";
    const std::string in = std::string(TestBinaryDir()) + "/unit_record_in.bin";
    const std::string out = std::string(TestBinaryDir()) + "/unit_record_out.bin";
    CProbeUnit plain(0);
    CProbeUnit named(0);
    named.customName = "ab";
    named.pathStepCount = 37;
    named.PushWaypoint(3, 4);
    named.PushWaypoint(5, 6);
    struct Case
    {
        CUnit* unit;
        const char* summary;
    };
    // Each summary joins the name, the path step count and the waypoint count with "|". The plain
    // unit has an empty name, so its line starts with "|".
    for (const Case& c : {Case{&plain, "|0|0"}, Case{&named, "ab|37|2"}})
    {
        const std::vector<unsigned char> bytes = Save(c.unit);
        FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The script takes the input and output paths as arguments and prints its summary on
        // standard output, which is read here through a pipe.
        FILE* p = popen(("python3 '" + script + "' '" + in + "' '" + out + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256] = {};
        // If the script prints nothing, the line stays empty and the comparison fails instead of
        // reading stale data.
        if (!std::fgets(line, sizeof(line), p)) line[0] = 0;
        // Exit status 0 is required as well as the right output.
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(std::string(line), std::string(c.summary) + "\n");
        // The buffer is 16 bytes larger than the record and is then trimmed to what was read, so
        // output longer than the record shows as a mismatch instead of being cut off.
        std::vector<unsigned char> back(bytes.size() + 16);
        f = std::fopen(out.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        back.resize(std::fread(back.data(), 1, back.size(), f));
        std::fclose(f);
        EXPECT_EQ(back, bytes);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}
