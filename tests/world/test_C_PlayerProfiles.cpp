/*
 * Tests the player profile store: the profile file's byte layout, how it refuses damaged files,
 * start-up recovery, failed saves, mission result rules, name lookup and removal, and the
 * saved-game section. Helpers build the expected bytes separately: a 16-byte magic, profile count,
 * current index, then each profile as name length, name with a zero, result count, (a, b, value)
 * triples and campaign id, all little-endian, ending in zlib's CRC-32 over every earlier byte. The
 * fixture gives each test its own temporary folder and a fresh log. The damage tests check both
 * that a failed load leaves earlier profiles unchanged and what is logged.
 */
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{
using Bytes = std::vector<unsigned char>;

// Writes the least significant byte first, so 0x01020304 becomes 04 03 02 01, matching the file's
// integer order.
void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The top byte is cast to uint32_t before the 24-bit shift so a byte of 0x80 or more is shifted as
// unsigned rather than as a promoted int.
uint32_t GetU32(const Bytes& in, size_t at)
{
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

uint32_t ZlibCrc(const unsigned char* data, size_t size)
{
    // A starting value of 0 is zlib's value for a new CRC, so this is the plain CRC-32 of the
    // given bytes.
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

// The body with its CRC appended.
Bytes WithCrc(Bytes body)
{
    // The body is taken by value, so the caller's bytes stay unchanged. The CRC is added in the
    // same little-endian order as the file's last four bytes.
    PutU32(body, ZlibCrc(body.data(), body.size()));
    return body;
}

Bytes MagicBytes()
{
    // The tests assume the magic is 16 bytes, which puts the count at offset 16 and the current
    // index at offset 20.
    return Bytes(CPlayerProfiles::Magic, CPlayerProfiles::Magic + 16);
}

// The length excludes the zero that follows. "Ab" becomes 02 00 00 00 'A' 'b' 00, seven bytes.
void PutName(Bytes& out, const std::string& name)
{
    PutU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// One profile as a test writes it and expects it back. `campaign` is passed to
// SetCurrentCampaignId, with -1 where no campaign is chosen.
struct TExpected
{
    std::string name;
    std::vector<TMissionResult> results;
    int32_t campaign;
};

class ProfilesTest : public ::testing::Test
{
  protected:
    // The trailing slash lets file names be appended directly. Logging is switched on before the
    // log is created so tests can search its text.
    void SetUp() override
    {
        dir = MakeTempFolder("prf");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        file = dir + "players.prf";
        Config.Logging = 1;
        TheLog.Create((dir + "test.log").c_str());
    }
    // Logging is switched off before the folder holding the log is removed.
    void TearDown() override
    {
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
    }
    std::string Log() { return ReadText(dir + "test.log"); }
    // Two profiles, the second current, as a sentinel that a failed load must leave alone.
    void FillSentinel(CPlayerProfiles& p)
    {
        p.AddProfile("Keep");
        p.SetMissionResult(1, 2, 3);
        p.AddProfile("Me");
    }
    // Checks every value FillSentinel set, so any partial change from a refused load shows up.
    void ExpectSentinel(const CPlayerProfiles& p)
    {
        ASSERT_EQ(p.count, 2);
        EXPECT_EQ(p.current, 1);
        EXPECT_STREQ(p.GetProfileName(0), "Keep");
        EXPECT_EQ(p.profiles[0].resultCount, 1u);
        EXPECT_STREQ(p.GetProfileName(1), "Me");
    }
    std::string dir;
    std::string file;
};

TEST_F(ProfilesTest, RoundTripOfZeroOneAndThreeProfiles)
{
    // Covers zero profiles, an empty name, a name with a space and a value of 0xFFFFFFFF, which
    // must survive as an unsigned 32-bit word.
    const std::vector<std::vector<TExpected>> sets = {
        {},
        {{"Alaric", {}, -1}},
        {{"", {{7, 1, 300}}, 4},
         {"Brenna Dunmore", {}, -1},
         {"x", {{1, 1, 10}, {1, 2, 20}, {9, 0, 0xFFFFFFFFu}}, 2}},
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE(set.size());
        CPlayerProfiles written;
        for (const TExpected& e : set)
        {
            written.AddProfile(e.name.c_str());
            for (const TMissionResult& r : e.results)
                written.SetMissionResult(r.a, r.b, r.value);
            // AddProfile makes the new profile current, so the results and campaign above go to
            // that profile.
            written.SetCurrentCampaignId(e.campaign);
        }
        // Sets the current index to a middle profile so the saved current is not just the last
        // index.
        if (set.size() == 3) written.current = 1;
        ASSERT_TRUE(written.SaveToFile(file.c_str()));
        EXPECT_STREQ(written.fileName, file.c_str());

        // The layout, built independently, with zlib's CRC over every byte before it.
        Bytes expected = MagicBytes();
        PutU32(expected, static_cast<uint32_t>(set.size()));
        PutU32(expected, static_cast<uint32_t>(written.current));
        for (const TExpected& e : set)
        {
            PutName(expected, e.name);
            PutU32(expected, static_cast<uint32_t>(e.results.size()));
            for (const TMissionResult& r : e.results)
            {
                PutU32(expected, r.a);
                PutU32(expected, r.b);
                PutU32(expected, r.value);
            }
            PutU32(expected, static_cast<uint32_t>(e.campaign));
        }
        const Bytes bytes = ReadBytes(file);
        // The file must be exactly the expected layout plus the four CRC bytes.
        ASSERT_EQ(bytes.size(), expected.size() + 4);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
        EXPECT_EQ(GetU32(bytes, bytes.size() - 4), ZlibCrc(bytes.data(), bytes.size() - 4));

        CPlayerProfiles read;
        // The profile added here shows that loading replaces existing profiles: the count must
        // equal the set size, not one more.
        read.AddProfile("old");
        ASSERT_TRUE(read.LoadFromFile(file.c_str()));
        ASSERT_EQ(read.count, static_cast<int>(set.size()));
        EXPECT_EQ(read.current, written.current);
        EXPECT_STREQ(read.fileName, file.c_str());
        for (size_t i = 0; i < set.size(); i++)
        {
            EXPECT_STREQ(read.profiles[i].name, set[i].name.c_str());
            EXPECT_EQ(read.profiles[i].campaignId, set[i].campaign);
            ASSERT_EQ(read.profiles[i].resultCount, set[i].results.size());
            for (size_t r = 0; r < set[i].results.size(); r++)
            {
                EXPECT_EQ(read.profiles[i].results[r].a, set[i].results[r].a);
                EXPECT_EQ(read.profiles[i].results[r].b, set[i].results[r].b);
                EXPECT_EQ(read.profiles[i].results[r].value, set[i].results[r].value);
            }
        }
        // Saving what was loaded must give the same bytes, so no field is lost on the way back.
        ASSERT_TRUE(read.SaveToFile((dir + "again.prf").c_str()));
        EXPECT_EQ(ReadBytes(dir + "again.prf"), bytes);
    }
}

TEST_F(ProfilesTest, SaveUsesTheRememberedName)
{
    CPlayerProfiles p;
    p.AddProfile("Alaric");
    // With no remembered file name, Save writes nothing.
    p.Save(); // no name yet: nothing written
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(p.SaveToFile(file.c_str()));
    p.SetMissionResult(4, 5, 6);
    p.Save();
    // Passes the object's own fileName field back as the path. The reload must still find the
    // result that Save wrote.
    ASSERT_TRUE(p.LoadFromFile(p.fileName));
    EXPECT_STREQ(p.fileName, file.c_str());
    EXPECT_EQ(p.GetMissionResult(4, 5), 6);
    ASSERT_TRUE(p.SaveToFile(p.fileName));
    EXPECT_STREQ(p.fileName, file.c_str());
}

TEST_F(ProfilesTest, ChangedCrcIsRefusedAndChangesNothing)
{
    CPlayerProfiles written;
    written.AddProfile("Alaric");
    ASSERT_TRUE(written.SaveToFile(file.c_str()));
    Bytes bytes = ReadBytes(file);
    // Flipping the lowest bit of the last byte changes only the stored CRC and leaves the body
    // intact.
    bytes.back() ^= 0x01;
    WriteBytes(file, bytes);

    CPlayerProfiles read;
    FillSentinel(read);
    EXPECT_FALSE(read.LoadFromFile(file.c_str()));
    ExpectSentinel(read);
    // A refused load sets no file name.
    EXPECT_TRUE(read.fileName.Length() == 0);
    EXPECT_NE(Log().find("#DEBUG: Invalid player profile CRC\r\n"), std::string::npos);
}

TEST_F(ProfilesTest, DamagedFilesAreRefused)
{
    // Builds magic, count and current with no CRC, so each case chooses whether to append one.
    auto header = [](uint32_t count, int32_t current)
    {
        Bytes b = MagicBytes();
        PutU32(b, count);
        PutU32(b, static_cast<uint32_t>(current));
        return b;
    };
    // Always writes the three bytes 'A', 'b', 0 whatever length is declared, so only a length of 2
    // matches. No triples follow, and the campaign id is 0xFFFFFFFF, which is -1.
    auto oneProfile = [](Bytes b, uint32_t nameLength, uint32_t results)
    {
        PutU32(b, nameLength);
        b.insert(b.end(), {'A', 'b', 0});
        PutU32(b, results);
        PutU32(b, 0xFFFFFFFFu);
        return b;
    };
    // Only the first magic byte differs. This is the one refused case that logs nothing.
    Bytes foreign = header(0, -1);
    foreign[0] = 'X';
    Bytes twoProfiles = oneProfile(oneProfile(header(2, 5), 2, 0), 2, 0);
    Bytes trailing = header(0, -1);
    trailing.push_back(0);
    // Magic plus count is 20 bytes. An empty file is 28 bytes (16 + 4 + 4 + 4 CRC), so dropping
    // one byte gives the 27-byte case.
    Bytes twenty = MagicBytes();
    PutU32(twenty, 0);
    Bytes twentySeven = WithCrc(header(0, -1));
    twentySeven.pop_back();

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool logged; // "Damaged file: " + path
    };
    // Overflow cases: a name length of 0xFFFFFFFF wraps when added to an offset, and 0x20000000
    // results times 12 bytes is 0x180000000, past 32 bits. With no profiles, only a current index
    // of -1 is accepted.
    const Case cases[] = {
        {"empty", {}, true},
        {"20 bytes", twenty, true},
        {"27 bytes", twentySeven, true},
        {"foreign magic", WithCrc(foreign), false},
        {"count past the end", WithCrc(header(3, 0)), true},
        {"huge count", WithCrc(header(0xFFFFFFFFu, 0)), true},
        {"name length past the CRC", WithCrc(oneProfile(header(1, 0), 9, 0)), true},
        {"name length wraps", WithCrc(oneProfile(header(1, 0), 0xFFFFFFFFu, 0)), true},
        {"result count past the CRC", WithCrc(oneProfile(header(1, 0), 2, 1)), true},
        {"huge result count", WithCrc(oneProfile(header(1, 0), 2, 0x20000000u)), true},
        {"current index 5 of 2", WithCrc(twoProfiles), true},
        {"current index -2", WithCrc(header(0, -2)), true},
        {"current index 0 of 0", WithCrc(header(0, 0)), true},
        {"bytes left before the CRC", WithCrc(trailing), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(file, c.bytes);
        // The log is recreated for each case so Log() holds only this case's output.
        TheLog.Create((dir + "test.log").c_str());
        CPlayerProfiles read;
        FillSentinel(read);
        EXPECT_FALSE(read.LoadFromFile(file.c_str()));
        ExpectSentinel(read);
        // A damaged file logs exactly one CRLF-ended line naming the path. A foreign magic logs
        // nothing.
        EXPECT_EQ(Log(), c.logged ? "Damaged file: " + file + "\r\n" : std::string());
    }
    // The same layouts with sound values load.
    WriteBytes(file, WithCrc(oneProfile(oneProfile(header(2, 1), 2, 0), 2, 0)));
    CPlayerProfiles read;
    ASSERT_TRUE(read.LoadFromFile(file.c_str()));
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(read.current, 1);
    EXPECT_STREQ(read.GetProfileName(-1), "Ab");
}

TEST_F(ProfilesTest, StartUpCreatesAMissingFile)
{
    CPlayerProfiles p;
    p.LoadOrCreate(file.c_str());
    EXPECT_EQ(p.count, 0);
    EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
    const Bytes bytes = ReadBytes(file);
    // 28 bytes is the empty layout: magic, count 0, current -1 and the CRC.
    ASSERT_EQ(bytes.size(), 28u);
    CPlayerProfiles again;
    EXPECT_TRUE(again.LoadFromFile(file.c_str()));
    EXPECT_EQ(again.current, -1);
}

TEST_F(ProfilesTest, StartUpKeepsADamagedFileAside)
{
    CPlayerProfiles good;
    good.AddProfile("Alaric");
    good.SetMissionResult(1, 1, 50);
    ASSERT_TRUE(good.SaveToFile(file.c_str()));
    const Bytes sound = ReadBytes(file);
    Bytes damaged = sound;
    // Offset 20 is the first byte of the current index, so the CRC no longer matches.
    damaged[20] ^= 0x40; // inside the CRC's range
    Bytes foreign = sound;
    foreign[0] = 'W';
    // Covers a bad CRC, a foreign magic and a one-byte file. Each is copied byte for byte to the
    // .bad file, and a fresh empty file that loads takes its place.
    for (const Bytes& kept : {damaged, foreign, Bytes{'x'}})
    {
        WriteBytes(file, kept);
        CPlayerProfiles p;
        // Unlike a failed LoadFromFile, LoadOrCreate clears profiles already held: count drops
        // from 1 to 0.
        p.AddProfile("stale");
        p.LoadOrCreate(file.c_str());
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.current, -1);
        EXPECT_EQ(ReadBytes(file + ".bad"), kept);
        CPlayerProfiles again;
        ASSERT_TRUE(again.LoadFromFile(file.c_str()));
        EXPECT_EQ(again.count, 0);
    }

    // A sound file is loaded and left as it is.
    ASSERT_TRUE(good.SaveToFile(file.c_str()));
    const Bytes before = ReadBytes(file);
    // Removing the leftover .bad file lets the final check show that a sound file produces none.
    std::filesystem::remove(file + ".bad");
    CPlayerProfiles loaded;
    loaded.LoadOrCreate(file.c_str());
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(loaded.GetMissionResult(1, 1), 50);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
}

TEST_F(ProfilesTest, FailedSaveKeepsTheOldFile)
{
    CPlayerProfiles good;
    good.AddProfile("Alaric");
    ASSERT_TRUE(good.SaveToFile(file.c_str()));
    const Bytes before = ReadBytes(file);
    good.AddProfile("Brenna");

    // A file size limit below the new file's size makes the write fail part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = good.SaveToFile(file.c_str());
    // The limit and handler are restored before any expectation, so later writes in this process
    // are not capped.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), before);
    // A folder that does not exist also makes the save fail.
    EXPECT_FALSE(good.SaveToFile((dir + "missing/players.prf").c_str()));
}

TEST(Profiles, MissionResults)
{
    CPlayerProfiles p;
    // No profiles: nothing happens and queries give -1.
    p.SetMissionResult(1, 1, 5);
    EXPECT_EQ(p.FindMissionResult(1, 1), -1);
    EXPECT_EQ(p.GetMissionResult(1, 1), -1);
    EXPECT_FALSE(p.HasMissionResult(1, 1));
    EXPECT_EQ(p.GetCurrentCampaignId(), -1);
    EXPECT_EQ(p.GetCurrentCampaign(), nullptr);

    p.AddProfile("A");
    struct Step
    {
        const char* what;
        uint32_t a, b, value;
        bool overwrite; // SetMissionResultValue instead of SetMissionResult
        int expectIndex;
        int expectValue;
        uint32_t expectCount;
    };
    // SetMissionResult stores only a lower value than the one held (5, then 7 ignored, then 3).
    // SetMissionResultValue overwrites even with a higher value but never adds an absent pair. New
    // pairs are appended, so indexes follow insertion.
    const Step steps[] = {
        {"first pair creates the list", 1, 1, 5, false, 0, 5, 1},
        {"higher value is ignored", 1, 1, 7, false, 0, 5, 1},
        {"lower value is stored", 1, 1, 3, false, 0, 3, 1},
        {"absent pair is appended", 1, 2, 9, false, 1, 9, 2},
        {"pairs are ordered", 2, 1, 4, false, 2, 4, 3},
        {"overwrite raises", 1, 1, 8, true, 0, 8, 3},
        {"overwrite of an absent pair adds nothing", 5, 5, 8, true, -1, -1, 3},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.overwrite)
            p.SetMissionResultValue(s.a, s.b, s.value);
        else
            p.SetMissionResult(s.a, s.b, s.value);
        EXPECT_EQ(p.FindMissionResult(s.a, s.b), s.expectIndex);
        EXPECT_EQ(p.GetMissionResult(s.a, s.b), s.expectValue);
        EXPECT_EQ(p.HasMissionResult(s.a, s.b), s.expectIndex >= 0);
        EXPECT_EQ(p.profiles[0].resultCount, s.expectCount);
    }
    // With no current profile nothing changes.
    p.current = -1;
    p.SetMissionResult(1, 1, 1);
    p.SetCurrentCampaignId(3);
    EXPECT_EQ(p.GetMissionResult(1, 1), -1);
    p.current = 0;
    EXPECT_EQ(p.GetMissionResult(1, 1), 8);
    EXPECT_EQ(p.GetCurrentCampaignId(), -1);
}

TEST(Profiles, NamesFindAndRemove)
{
    CPlayerProfiles p;
    EXPECT_STREQ(p.GetProfileName(-1), "Unknown player");
    p.AddProfile("alaric");
    // Byte 0xE9 is compared as it is. Only a-z fold against A-Z.
    p.AddProfile("Brenna \xe9");
    p.AddProfile("Cato");
    EXPECT_EQ(p.current, 2);
    EXPECT_STREQ(p.GetProfileName(-1), "Cato");
    EXPECT_STREQ(p.GetProfileName(3), "Unknown player");
    EXPECT_STREQ(p.GetProfileName(-2), "Unknown player");
    EXPECT_EQ(p.FindProfile("ALARIC"), 0);
    EXPECT_EQ(p.FindProfile("bRENNA \xe9"), 1);
    EXPECT_EQ(p.FindProfile("BRENNA \xc9"), -1); // only a-z are folded
    EXPECT_EQ(p.FindProfile("Cat"), -1);

    p.current = 1;
    // Removing a profile before the current one leaves current at 1, which now names the profile
    // that followed.
    p.RemoveProfile(0); // a later current keeps its number: the next profile becomes current
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.current, 1);
    EXPECT_STREQ(p.GetProfileName(-1), "Cato");
    p.RemoveProfile(1); // current past the end moves to the last
    EXPECT_EQ(p.current, 0);
    EXPECT_STREQ(p.GetProfileName(-1), "Brenna \xe9");
    // An index past the end removes nothing.
    p.RemoveProfile(5);
    EXPECT_EQ(p.count, 1);
    p.RemoveProfile(0); // the only one clears all
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.current, -1);
}

// A loading stream over the bytes a saving stream wrote.
void Reload(CSaveGame& from, CSaveGame& to)
{
    to.mode = 1;
    to.size = from.position;
    to.body = new unsigned char[static_cast<size_t>(to.size)];
    std::memcpy(to.body, from.body, static_cast<size_t>(to.size));
    to.position = 0;
}

TEST(Profiles, SaveGameSection)
{
    CPlayerProfiles p;
    p.AddProfile("Alaric");
    p.SetMissionResult(1, 1, 30);
    p.SetMissionResult(1, 2, 40);
    p.SetCurrentCampaignId(7);
    CSaveGame save;
    save.OpenForSave("unused.sav");
    p.SaveGame(&save);
    Bytes expected;
    // The first word is the name length counted with its zero ("Alaric" 6 + 1 = 7), as the damaged
    // cases below treat offset 0. It equals the campaign id 7 only by choice of test values. The
    // section is 43 bytes: 4 + 7 + 4 + 24 + 4.
    PutU32(expected, 7);
    expected.insert(expected.end(), {'A', 'l', 'a', 'r', 'i', 'c', 0});
    PutU32(expected, 2);
    for (uint32_t v : {1u, 1u, 30u, 1u, 2u, 40u})
        PutU32(expected, v);
    PutU32(expected, 7);
    ASSERT_EQ(save.position, static_cast<int>(expected.size()));
    EXPECT_EQ(std::memcmp(save.body, expected.data(), expected.size()), 0);

    // An existing profile differing in case: selected, keeps its results, takes the campaign id.
    CPlayerProfiles other;
    other.AddProfile("ALARIC");
    other.SetMissionResult(1, 1, 10);
    other.AddProfile("Brenna");
    CSaveGame load;
    Reload(save, load);
    // LoadGame only reads the section. The match on the name ignores case, and ApplyLoadedGame
    // selects the match and takes the campaign id, but not the saved results: (1,1) stays 10 and
    // (1,2) is absent.
    ASSERT_TRUE(other.LoadGame(&load));
    EXPECT_FALSE(load.error);
    EXPECT_EQ(other.current, 1); // read only: taken once the whole game has loaded
    other.ApplyLoadedGame();
    EXPECT_EQ(other.count, 2);
    EXPECT_EQ(other.current, 0);
    EXPECT_EQ(other.GetMissionResult(1, 1), 10);
    EXPECT_EQ(other.GetMissionResult(1, 2), -1);
    EXPECT_EQ(other.GetCurrentCampaignId(), 7);

    // An unknown name is added with the saved results.
    CPlayerProfiles fresh;
    fresh.AddProfile("Brenna");
    CSaveGame load2;
    Reload(save, load2);
    ASSERT_TRUE(fresh.LoadGame(&load2));
    EXPECT_EQ(fresh.count, 1);
    fresh.ApplyLoadedGame();
    EXPECT_EQ(fresh.count, 2);
    EXPECT_EQ(fresh.current, 1);
    EXPECT_STREQ(fresh.GetProfileName(-1), "Alaric");
    EXPECT_EQ(fresh.GetMissionResult(1, 2), 40);
    EXPECT_EQ(fresh.GetCurrentCampaignId(), 7);

    // Damaged sections fail the stream and change nothing.
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value;
        int cut; // bytes removed from the end
    } damaged[] = {
        {"name length 0", 0, 0, 0},
        {"name length past the end", 0, 1000, 0},
        {"result count past the end", 11, 3, 0},
        {"huge result count", 11, 0x40000000u, 0},
        {"campaign id cut", 11, 2, 2},
    };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.what);
        Bytes bytes = expected;
        for (int i = 0; i < 4; i++)
            bytes[d.at + i] = static_cast<unsigned char>(d.value >> (8 * i));
        bytes.resize(bytes.size() - static_cast<size_t>(d.cut));
        CSaveGame bad;
        bad.mode = 1;
        bad.size = static_cast<int>(bytes.size());
        bad.body = new unsigned char[bytes.size()];
        std::memcpy(bad.body, bytes.data(), bytes.size());
        CPlayerProfiles kept;
        kept.AddProfile("Brenna");
        EXPECT_FALSE(kept.LoadGame(&bad));
        // Applying after a refused section changes nothing.
        kept.ApplyLoadedGame(); // nothing was taken from the refused section
        EXPECT_TRUE(bad.error);
        EXPECT_STREQ(bad.status, CSaveGame::StatusReadError);
        EXPECT_EQ(kept.count, 1);
        EXPECT_EQ(kept.GetCurrentCampaignId(), -1);
    }

    // No current profile: an empty section that selects nothing when loaded.
    CPlayerProfiles none;
    CSaveGame empty;
    empty.OpenForSave("unused.sav");
    none.SaveGame(&empty);
    CSaveGame emptyLoad;
    Reload(empty, emptyLoad);
    CPlayerProfiles target;
    target.AddProfile("Brenna");
    EXPECT_TRUE(target.LoadGame(&emptyLoad));
    EXPECT_EQ(target.count, 1);
    EXPECT_EQ(target.GetCurrentCampaignId(), -1);
}
} // namespace
