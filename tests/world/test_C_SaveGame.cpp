/*
 * Checks CSaveGame's file format and error statuses, CReferenceBase's id table with its save and
 * load, and CTechnology's nine-byte record. A save file is a 16-byte magic, four version bytes, a
 * little-endian zlib CRC-32 of the body, then the body; ValidFile builds such files by hand so
 * good and damaged ones can be fed to the loader. A save leaves the file on disk untouched until
 * Close, can keep the replaced file as a backup, and leaves no .tmp file behind. ShortWriteSave
 * forces a failed save. Reference ids follow insertion order, and saved worlds are loaded and
 * saved again to compare bytes.
 */
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string Folder()
{
    // create_directories does nothing when the folder already exists, so each test can call this
    // freely.
    std::string folder = std::string(TestBinaryDir()) + "/savegame_test";
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<unsigned char> ValidFile(const std::vector<unsigned char>& body)
{
    // The magic is padded with blanks to 16 bytes and followed by the version bytes 0,1,0,1; the
    // CRC covers the body only, not the header.
    std::vector<unsigned char> f = {'V', 'O', 'R', 'N', 'K', 'S', 'A', 'V', 'E', 'G', 'A', 'M', 'E', ' ', ' ', ' ',
                                    0x00, 0x01, 0x00, 0x01};
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
    for (int i = 0; i < 4; i++)
        f.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

class ShortWriteSave : public CSaveGame
{
  protected:
    int WriteToDisk(const void* data, int count) override
    {
        // Writes over 100 bytes pass only half their count to the base class, which makes a
        // 1000-byte body fail while small header writes still succeed.
        return count > 100 ? CSaveGame::WriteToDisk(data, count / 2) : CSaveGame::WriteToDisk(data, count);
    }
};
} // namespace

TEST(SaveGame, HeaderAndCrcMatchZlib)
{
    std::string path = Folder() + "/header.save";
    std::remove(path.c_str());
    CSaveGame save;
    ASSERT_TRUE(save.OpenForSave(path.c_str()));
    std::vector<unsigned char> body;
    for (int i = 0; i < 5000; i++)
        body.push_back(static_cast<unsigned char>(i * 7 + (i >> 3)));
    // The body goes in two pieces and comes out as one run, plus four bytes for the uint32: 5004
    // bytes after the 24-byte header.
    save.Write(body.data(), 1000);
    save.Write(body.data() + 1000, 4000);
    save.WriteUInt32(0xA1B2C3D4);
    save.Close();
    EXPECT_FALSE(save.error);
    EXPECT_STREQ(save.status, "Successful");

    std::vector<unsigned char> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 24u + 5004u);
    EXPECT_EQ(std::memcmp(file.data(), "VORNKSAVEGAME   ", 16), 0);
    EXPECT_EQ(file[16], 0x00);
    EXPECT_EQ(file[17], 0x01);
    EXPECT_EQ(file[18], 0x00);
    EXPECT_EQ(file[19], 0x01);
    uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data() + 24, static_cast<uInt>(file.size() - 24));
    uint32_t stored = file[20] | (file[21] << 8) | (file[22] << 16) | (static_cast<uint32_t>(file[23]) << 24);
    EXPECT_EQ(stored, static_cast<uint32_t>(crc));
    EXPECT_EQ(std::memcmp(file.data() + 24, body.data(), 5000), 0);
    // The uint32 is stored little-endian, so its low byte 0xD4 comes first.
    EXPECT_EQ(file[24 + 5000], 0xD4);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    std::vector<unsigned char> back(5000);
    load.Read(back.data(), 5000);
    EXPECT_EQ(back, body);
    EXPECT_EQ(load.ReadUInt32(), 0xA1B2C3D4u);
    EXPECT_FALSE(load.error);
    load.Close();
}

TEST(SaveGame, OpenStatuses)
{
    std::string path = Folder() + "/status.save";
    std::vector<unsigned char> good = ValidFile({1, 2, 3, 4, 5, 6, 7, 8});
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* status;
    };
    std::vector<Case> cases = {
        {"empty", {}, "Error reading file"},
        {"23 bytes", std::vector<unsigned char>(good.begin(), good.begin() + 23), "Error reading file"},
        {"24 bytes", ValidFile({}), "Successful"},
        {"good", good, "Successful"},
    };
    // Copies the good file with one byte changed.
    auto with = [&](int at, unsigned char value) {
        std::vector<unsigned char> b = good;
        b[static_cast<size_t>(at)] = value;
        return b;
    };
    cases.push_back({"magic", with(3, 'X'), "Invalid save game"});
    // Byte 15 is the last padding blank; the whole 16 bytes must match, blanks included.
    cases.push_back({"blank in magic", with(15, 0), "Invalid save game"});
    cases.push_back({"version", with(17, 2), "Invalid file version"});
    cases.push_back({"version and crc", with(20, good[20] ^ 1), "CRC error"});
    // Body bytes start at 24, so byte 29 is inside the body and only the CRC catches it.
    cases.push_back({"body byte", with(29, good[29] ^ 0x40), "CRC error"});
    {
        std::vector<unsigned char> b = with(16, 9);
        b[30] ^= 1; // version is checked before the CRC
        cases.push_back({"version first", b, "Invalid file version"});
    }
    for (const Case& c : cases)
    {
        WriteBytes(path, c.bytes);
        CSaveGame load;
        bool ok = load.OpenForLoad(path.c_str());
        EXPECT_STREQ(load.status, c.status) << c.what;
        EXPECT_EQ(ok, std::strcmp(c.status, "Successful") == 0) << c.what;
        // The error flag always agrees with the return value.
        EXPECT_EQ(load.error, !ok) << c.what;
        load.Close();
    }
    std::remove(path.c_str());
    CSaveGame missing;
    EXPECT_FALSE(missing.OpenForLoad(path.c_str()));
    EXPECT_STREQ(missing.status, "Error reading file");
}

TEST(SaveGame, ReadsPastTheBodyAreZeroAndFail)
{
    std::string path = Folder() + "/short.save";
    WriteBytes(path, ValidFile({0x11, 0x22}));
    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    unsigned char four[4] = {9, 9, 9, 9};
    load.Read(four, 4);
    // The bytes are unsigned, so a zero sum means all four are zero: the two body bytes that did
    // exist are not handed back either.
    EXPECT_EQ(four[0] + four[1] + four[2] + four[3], 0);
    EXPECT_TRUE(load.error);
    EXPECT_STREQ(load.status, "Error reading file");
    load.Close();

    WriteBytes(path, ValidFile({}));
    CSaveGame empty;
    ASSERT_TRUE(empty.OpenForLoad(path.c_str()));
    EXPECT_EQ(empty.ReadUInt32(), 0u);
    EXPECT_TRUE(empty.error);
    empty.Close();
}

TEST(SaveGame, LargeWritesGrowTheBuffer)
{
    std::string path = Folder() + "/large.save";
    std::vector<unsigned char> big(7600000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<unsigned char>(i * 13);
    CSaveGame save;
    save.OpenForSave(path.c_str());
    save.Write(big.data(), 1000);
    save.Write(big.data() + 1000, static_cast<int>(big.size()) - 1000);
    // Writes grow the buffer to hold all 7.6 million bytes.
    EXPECT_GE(save.size, 7600000);
    save.Close();
    EXPECT_FALSE(save.error);
    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    std::vector<unsigned char> back(big.size());
    load.Read(back.data(), static_cast<int>(back.size()));
    EXPECT_TRUE(back == big);
    load.Close();
    std::remove(path.c_str());
}

TEST(SaveGame, BackupAndFailedWriteKeepTheOldFile)
{
    std::string folder = Folder();
    std::string path = folder + "/keep.save";
    std::string backup = folder + "/keep.backup";
    std::remove(backup.c_str());
    std::vector<unsigned char> old = ValidFile({1, 2, 3});
    WriteBytes(path, old);

    // The global switch is saved here and restored at the end so other tests see it unchanged.
    uint8_t savedSwitch = Config.BackupFiles;
    Config.BackupFiles = 1;
    {
        CSaveGame save;
        save.OpenForSave(path.c_str());
        EXPECT_EQ(ReadBytes(path), old); // nothing touched before Close
        save.WriteUInt32(77);
        save.Close();
        EXPECT_STREQ(save.status, "Successful");
    }
    // The backup takes the save's name with .save replaced by .backup and holds the file as it was
    // before the save.
    EXPECT_EQ(ReadBytes(backup), old);
    EXPECT_EQ(ReadBytes(path), ValidFile({77, 0, 0, 0}));

    // A short write fails the save; the file in place stays as it was.
    std::vector<unsigned char> current = ReadBytes(path);
    // The backup is removed so the next check shows that a failed save makes none.
    std::remove(backup.c_str());
    {
        ShortWriteSave save;
        save.OpenForSave(path.c_str());
        std::vector<unsigned char> body(1000, 5);
        save.Write(body.data(), 1000);
        save.Close();
        // The failed save leaves the old file, adds no backup and leaves no .tmp file.
        EXPECT_TRUE(save.error);
        EXPECT_STREQ(save.status, "Error writing file");
    }
    EXPECT_EQ(ReadBytes(path), current);
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Only the file name's extension is replaced, not a dotted folder's.
    std::filesystem::create_directories(folder + "/v1.2");
    std::string dotted = folder + "/v1.2/game.save";
    WriteBytes(dotted, old);
    {
        CSaveGame save;
        save.OpenForSave(dotted.c_str());
        save.WriteUInt32(5);
        save.Close();
    }
    // The backup of v1.2/game.save lands beside it as game.backup, not at v1.backup.
    EXPECT_EQ(ReadBytes(folder + "/v1.2/game.backup"), old);

    // Backups off: no copy.
    Config.BackupFiles = 0;
    {
        CSaveGame save;
        save.OpenForSave(path.c_str());
        save.WriteUInt32(1);
        save.Close();
    }
    EXPECT_FALSE(std::filesystem::exists(backup));
    Config.BackupFiles = savedSwitch;
}

TEST(ReferenceBase, IdsAreInsertionPositions)
{
    CReferenceBase refs;
    // Objects in one array, added from the highest address down.
    std::vector<CUnit*> units;
    for (int i = 0; i < 20; i++)
        units.push_back(new CUnit(0, 0, 0));
    // Units are added from the highest address down, so the ids 0 to 19 follow insertion order and
    // not address order.
    std::sort(units.begin(), units.end(), [](CUnit* a, CUnit* b) { return a > b; });
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(refs.AddUnitReference(units[static_cast<size_t>(i)]), i);
    for (int i = 0; i < 20; i++)
    {
        EXPECT_EQ(refs.GetUnitReference(units[static_cast<size_t>(i)]), i);
        EXPECT_EQ(refs.GetUnit(i), units[static_cast<size_t>(i)]);
    }
    // Adding an object already in the table returns its id and does not grow the count.
    EXPECT_EQ(refs.AddUnitReference(units[5]), 5); // twice: the same id
    EXPECT_EQ(refs.Count(), 20);
    EXPECT_EQ(refs.AddUnitReference(nullptr), -1);
    EXPECT_EQ(refs.GetUnit(-1), nullptr);
    EXPECT_EQ(refs.GetUnit(20), nullptr);
    EXPECT_EQ(refs.GetUnitReference(nullptr), -1);

    CBuilding building(1, 1, 0);
    // Units and buildings share one id sequence, so the first building after 20 units gets id 20.
    EXPECT_EQ(refs.AddBuildingReference(&building), 20);
    EXPECT_EQ(refs.GetBuilding(20), &building);
    EXPECT_EQ(refs.GetUnit(20), nullptr);       // other kind
    EXPECT_EQ(refs.GetBuilding(3), nullptr);    // other kind
    // Lookup by pointer ignores the kind; lookup by id returns nullptr for the other kind.
    EXPECT_EQ(refs.GetUnitReference(reinterpret_cast<CUnit*>(&building)), 20); // other kind: still the id
    CBuilding stranger(1, 1, 0);
    EXPECT_EQ(refs.GetBuildingReference(&stranger), -1);
    refs.Clear();
    EXPECT_EQ(refs.Count(), 0);
    EXPECT_EQ(refs.GetUnitReference(units[0]), -1);
    for (CUnit* u : units)
        delete u;
}

namespace
{
// A small set of objects: two units and three buildings (one resource, one decoration).
void SaveWorld(const std::string& path, CReferenceBase& refs, std::vector<CUnit*>& units,
               std::vector<CBuilding*>& buildings)
{
    // The table is cleared and refilled units first, then buildings, so unit ids come before
    // building ids. The ASSERT below returns only from this helper.
    CSaveGame save;
    save.OpenForSave(path.c_str());
    refs.Clear();
    for (CUnit* u : units)
        refs.AddUnitReference(u);
    for (CBuilding* b : buildings)
        refs.AddBuildingReference(b);
    refs.SaveGame(&save);
    save.Close();
    ASSERT_FALSE(save.error) << save.status;
}
} // namespace

TEST(ReferenceBase, SaveLoadSaveIsByteIdentical)
{
    // The saved and loaded owners depend on each player's index.
    for (int i = 0; i < PlayerCount; i++)
        Players[i].index = i; // as the load driver's Init leaves them
    std::vector<CUnit*> units = {Players[1].CreateUnit(2), Players[3].CreateUnit(11)};
    std::vector<CBuilding*> buildings = {Players[1].CreateBuilding(4, 0, 0, 0), Players[0].CreateBuilding(10, 2, 5, 0),
                                         Players[0].CreateBuilding(18, 0, 0, 7)};
    std::string first = Folder() + "/world1.save", second = Folder() + "/world2.save";
    SaveWorld(first, TheReferenceBase, units, buildings);

    std::vector<unsigned char> file = ReadBytes(first);
    // count, unit (1 + 2 words) x 2, building (1 + 4) x 2, decoration 1 + 5; then each unit's
    // 250-byte record (unnamed, no path, no waypoints), the warrior's with its 4 bytes of class data,
    // the galley's with its 10; each building's 98 bytes, its fire points (24 each), its (w + 1) x (h + 1)
    // corners (8 each) and class data: blacksmith 9 points, 5 x 5 corners, its smoke; tree 2 x 2 corners
    // and its 16 bytes; decoration 7 3 x 4 corners and its subtype.
    ASSERT_EQ(file.size(), 24u + 4u * (1 + 3 * 2 + 5 * 2 + 6) + 2u * 250u + 4u + 10u +
                               (98u + 9u * 24u + 25u * 8u + 4u) + (98u + 4u * 8u + 16u) + (98u + 12u * 8u + 4u));

    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(first.c_str()));
    ASSERT_TRUE(TheReferenceBase.LoadGame(&load));
    // Position equals size only when the load used every body byte.
    EXPECT_EQ(load.position, load.size);
    load.Close();
    ASSERT_EQ(TheReferenceBase.Count(), 5);
    std::vector<CUnit*> units2 = {TheReferenceBase.GetUnit(0), TheReferenceBase.GetUnit(1)};
    std::vector<CBuilding*> buildings2 = {TheReferenceBase.GetBuilding(2), TheReferenceBase.GetBuilding(3),
                                          TheReferenceBase.GetBuilding(4)};
    EXPECT_EQ(units2[1]->owner, 3);
    EXPECT_EQ(units2[1]->GetUnitCast(), 11);
    EXPECT_EQ(buildings2[2]->GetSubtype(), 7);
    EXPECT_EQ(buildings2[1]->GetTreeCast(), 5);
    // The loaded objects are saved again through the refilled table; matching bytes mean the round
    // trip lost nothing.
    SaveWorld(second, TheReferenceBase, units2, buildings2);
    EXPECT_EQ(ReadBytes(second), file);

    TheReferenceBase.DeleteObjects();
    for (CUnit* u : units)
        delete u;
    for (CBuilding* b : buildings)
        delete b;
}

TEST(ReferenceBase, DamagedTablesAreRefused)
{
    std::string path = Folder() + "/damaged.save";
    // Appends a little-endian 32-bit word.
    auto word = [](std::vector<unsigned char>& b, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    struct Case
    {
        const char* what;
        std::vector<unsigned char> body;
    };
    std::vector<Case> cases;
    {
        std::vector<unsigned char> b;
        word(b, 2);
        // A unit entry is three words: kind 0, owner, then one more. A building entry is five
        // words starting with kind 1.
        word(b, 0), word(b, 1), word(b, 2); // a good unit
        word(b, 2);                          // kind 2
        // A good first entry followed by an unknown kind: the whole load fails and the good entry
        // is not kept either.
        cases.push_back({"kind 2", b});
    }
    {
        std::vector<unsigned char> b;
        word(b, 65537);
        cases.push_back({"count 65537", b});
    }
    {
        std::vector<unsigned char> b;
        word(b, 1);
        word(b, 0), word(b, 8), word(b, 2);
        cases.push_back({"unit owner 8", b});
    }
    {
        std::vector<unsigned char> b;
        word(b, 1);
        word(b, 1), word(b, 8), word(b, 4), word(b, 0), word(b, 0);
        cases.push_back({"building owner 8", b});
    }
    {
        std::vector<unsigned char> b;
        word(b, 2);
        word(b, 0), word(b, 1), word(b, 2);
        word(b, 0), word(b, 1); // cut
        cases.push_back({"cut", b});
    }
    for (const Case& c : cases)
    {
        WriteBytes(path, ValidFile(c.body));
        CSaveGame load;
        // The CRC is valid, so opening succeeds; only the table load fails. It sets the read
        // status and leaves the table empty.
        ASSERT_TRUE(load.OpenForLoad(path.c_str())) << c.what;
        EXPECT_FALSE(TheReferenceBase.LoadGame(&load)) << c.what;
        EXPECT_STREQ(load.status, "Error reading file") << c.what;
        EXPECT_EQ(TheReferenceBase.Count(), 0) << c.what;
        load.Close();
    }
}

TEST(ReferenceBase, FullTableFailsTheSave)
{
    CReferenceBase refs;
    // Addresses within one char array serve as distinct pointers, one past the capacity.
    std::vector<char> objects(CReferenceBase::Capacity + 1);
    for (int i = 0; i < CReferenceBase::Capacity; i++)
        ASSERT_EQ(refs.AddUnitReference(reinterpret_cast<CUnit*>(&objects[static_cast<size_t>(i)])), i);
    // One entry past the capacity gets −1 and sets refused.
    EXPECT_EQ(refs.AddUnitReference(reinterpret_cast<CUnit*>(&objects[CReferenceBase::Capacity])), -1);
    EXPECT_TRUE(refs.refused);
    CSaveGame save;
    std::string path = Folder() + "/full.save";
    std::remove(path.c_str());
    save.OpenForSave(path.c_str());
    // A table that refused an object fails the whole save, and no file is written.
    refs.SaveGame(&save);
    save.Close();
    EXPECT_STREQ(save.status, "Error writing file");
    EXPECT_FALSE(std::filesystem::exists(path));
    refs.Clear();
    EXPECT_FALSE(refs.refused);
}

TEST(Technology, SaveAndLoadNineBytes)
{
    std::string path = Folder() + "/tech.save";
    CBuilding lab(0, 0, 0);
    TheReferenceBase.Clear();
    TheReferenceBase.AddBuildingReference(&lab);
    CTechnology t;
    t.enabled = 1;
    t.progress = 37.25f;
    t.building = &lab;
    CTechnology none;
    CSaveGame save;
    save.OpenForSave(path.c_str());
    t.SaveGame(&save);
    none.SaveGame(&save);
    // Each record is 9 bytes: enabled (1 byte), progress (4 bytes), building id (4 bytes).
    EXPECT_EQ(save.position, 18);
    save.Close();
    std::vector<unsigned char> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 42u);
    EXPECT_EQ(file[24], 1);
    // Bytes 29 to 32 are 24 + 1 + 4 onward: the lab's id 0.
    EXPECT_EQ(file[29] | file[30] | file[31] | file[32], 0); // id 0
    // Bytes 38 to 41 are the second record's id, all 0xFF: −1 for no building.
    EXPECT_EQ(file[38] & file[39] & file[40] & file[41], 0xFF); // -1

    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    CTechnology a, b;
    a.LoadGame(&load);
    b.LoadGame(&load);
    load.Close();
    EXPECT_EQ(a.enabled, 1);
    EXPECT_EQ(a.progress, 37.25f);
    // Id 0 is mapped back to &lab through TheReferenceBase, which must still list it when loading.
    EXPECT_EQ(a.building, &lab);
    EXPECT_EQ(b.building, nullptr);
    TheReferenceBase.Clear();
}

namespace
{
// Fails the stream at the first object it reads and records every object asked.
class FailingFirstObject : public CReferenceBase
{
  public:
    void LoadObject(const TReferenceEntry& entry, CSaveGame* stream) override
    {
        // Records which object was asked for, then fails the stream as a read error.
        asked.push_back(entry.object);
        stream->Fail(CSaveGame::StatusReadError);
    }
    std::vector<void*> asked;
};
} // namespace

TEST(ReferenceBase, LoadStopsAtTheFirstFailedObject)
{
    for (int i = 0; i < PlayerCount; i++)
        Players[i].index = i;
    std::vector<CUnit*> units = {Players[1].CreateUnit(2), Players[2].CreateUnit(3)};
    std::vector<CBuilding*> buildings = {Players[1].CreateBuilding(4, 0, 0, 0)};
    const std::string path = Folder() + "/stop.save";
    SaveWorld(path, TheReferenceBase, units, buildings);
    TheReferenceBase.Clear();

    FailingFirstObject refs;
    CSaveGame load;
    ASSERT_TRUE(load.OpenForLoad(path.c_str()));
    EXPECT_FALSE(refs.LoadGame(&load));
    // Three objects were saved, but only the first was asked for: the load stops there, keeps the
    // read status and leaves the table empty.
    EXPECT_EQ(refs.asked.size(), 1u);
    EXPECT_STREQ(load.status, "Error reading file");
    EXPECT_EQ(refs.Count(), 0);
    load.Close();
    for (CUnit* u : units)
        delete u;
    for (CBuilding* b : buildings)
        delete b;
}
