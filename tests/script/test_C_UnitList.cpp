// Unit, building and id lists: swap removal, per-cast counts, capacity, saved forms and damaged counts.
#include "tests/support/TestFiles.h"
#include "tests/script/ScriptTestWorld.h"

#include "script/C_BuildingList.h"
#include "script/C_IdList.h"
#include "script/C_UnitList.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// A unit with a fixed cast, so the per-cast counts can be checked.
struct CastUnit : CUnit
{
    explicit CastUnit(int c) : CUnit(0, 0, 0), cast(c) {}
    int GetUnitCast() override { return cast; }
    int cast;
};

template <class List> Bytes Save(List& list)
{
    CSaveGame save;
    save.mode = 0;
    save.size = 8192;
    save.body = new unsigned char[8192];
    list.SaveGame(&save);
    return Bytes(save.body, save.body + save.position);
}

// Succeeds only when LoadGame returns true and the buffer's error flag is clear; position reports
// how far reading got.
template <class List> bool Load(List& list, const Bytes& bytes, int* position = nullptr)
{
    CSaveGame load;
    load.mode = 1;
    load.size = static_cast<int>(bytes.size());
    load.body = new unsigned char[bytes.size() + 1];
    std::memcpy(load.body, bytes.data(), bytes.size());
    const bool ok = list.LoadGame(&load);
    if (position) *position = load.position;
    return ok && !load.error;
}

// Overlapping matches are counted as well, since each search resumes one byte after the previous
// start.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class ListTest : public ScriptTest
{
  protected:
    void TearDown() override
    {
        // Clears the reference registry that cases fill, so one case's registrations do not carry
        // into the next.
        TheReferenceBase.Clear();
        ScriptTest::TearDown();
    }
    // The fixture owns the units; the lists only hold pointers to them.
    CUnit* Make(int cast)
    {
        owned.push_back(std::make_unique<CastUnit>(cast));
        return owned.back().get();
    }
    std::vector<std::unique_ptr<CUnit>> owned;
};

TEST_F(ListTest, AddsRemovesAndTakesByCast)
{
    CUnitList list;
    CUnit* a = Make(1);
    CUnit* b = Make(2);
    CUnit* c = Make(1);
    // On an empty list FindByCast gives -1 and TakeByCast gives nullptr, and the count stays 0.
    EXPECT_EQ(list.FindByCast(1), -1);
    EXPECT_EQ(list.TakeByCast(1), nullptr);
    EXPECT_EQ(list.count, 0);
    for (CUnit* u : {a, b, c})
        list.Add(u);
    EXPECT_EQ(list.perCast[1], 2);
    EXPECT_EQ(list.perCast[2], 1);
    EXPECT_EQ(list.FindByCast(2), 1);
    // Removing the first: the former last takes index 0, the rest keep their order.
    EXPECT_TRUE(list.Remove(a));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[0], c);
    EXPECT_EQ(list.entries[1], b);
    EXPECT_EQ(list.perCast[1], 1);
    EXPECT_FALSE(list.Remove(a));
    // TakeByCast removes and returns a unit of that cast, here b at index 1, and gives nullptr
    // once none is left.
    EXPECT_EQ(list.TakeByCast(2), b);
    EXPECT_EQ(list.TakeByCast(2), nullptr);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.perCast[2], 0);
}

TEST_F(ListTest, AFullUnitListKeepsItsEntriesAndSaysSo)
{
    CUnitList list;
    CUnit* u = Make(3);
    // The same unit is accepted 256 times, since nothing refuses duplicates; the 257th add is
    // dropped with a single debug line, and perCast is left unchanged.
    for (int i = 0; i < CUnitList::Capacity; i++)
        list.Add(u);
    list.Add(Make(4));
    EXPECT_EQ(list.count, 256);
    EXPECT_EQ(list.perCast[3], 256);
    EXPECT_EQ(list.perCast[4], 0);
    EXPECT_EQ(Count(Log(), "#DEBUG: UnitList owerflow"), 1);

    CBuildingList buildings;
    CBuilding b(0, 0, 0);
    for (int i = 0; i < CBuildingList::Capacity; i++)
        EXPECT_TRUE(buildings.Add(&b));
    EXPECT_FALSE(buildings.Add(&b));
    CIdList ids;
    for (int i = 0; i < CIdList::Capacity; i++)
        EXPECT_TRUE(ids.Add(i));
    EXPECT_FALSE(ids.Add(99));
    // Removing id 0 moves the last id, 60, into slot 0 and leaves 60 entries, so the id list holds
    // 61.
    ids.Remove(0);
    EXPECT_EQ(ids.count, 60);
    EXPECT_EQ(ids.values[0], 60u);
}

TEST_F(ListTest, SavedFormsAndRecomputedCounts)
{
    CUnitList empty;
    // An empty unit list saves as its count plus 144 bytes of per-cast counts, while a building
    // list saves only its count.
    EXPECT_EQ(Save(empty).size(), 148u);
    CBuildingList noBuildings;
    EXPECT_EQ(Save(noBuildings).size(), 4u);

    CUnit* a = Make(2);
    CUnit* b = Make(9);
    CUnit* gone = Make(5);
    TheReferenceBase.Clear();
    TheReferenceBase.AddUnitReference(a);
    TheReferenceBase.AddUnitReference(b);
    CUnitList list;
    list.Add(a);
    list.Add(gone); // not registered: saved as -1
    list.Add(b);
    Bytes bytes = Save(list);
    // The three entries add 4 bytes each.
    ASSERT_EQ(bytes.size(), 148u + 12u);
    // The stored count for cast 2 is set to 77. Loading recomputes the counts from the entries,
    // replaces the cast-7 unit already in the list, drops the -1 entry with one debug line, and
    // still reads all 160 bytes.
    Put(bytes, 4 + 4 * 2, 77); // wrong stored counts
    CUnitList back;
    back.Add(Make(7));
    int position = 0;
    ASSERT_TRUE(Load(back, bytes, &position));
    EXPECT_EQ(position, 160);
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.entries[0], a);
    EXPECT_EQ(back.entries[1], b);
    EXPECT_EQ(back.perCast[2], 1);
    EXPECT_EQ(back.perCast[9], 1);
    EXPECT_EQ(back.perCast[7], 0);
    EXPECT_EQ(Count(Log(), "#DEBUG: Invalid unit in unit list at loadgame"), 1);

    CBuilding keep(0, 0, 0), lost(0, 0, 0);
    TheReferenceBase.AddBuildingReference(&keep);
    CBuildingList buildings;
    // lost was never registered, so it is dropped on load with one debug line.
    buildings.Add(&lost);
    buildings.Add(&keep);
    CBuildingList loaded;
    ASSERT_TRUE(Load(loaded, Save(buildings)));
    ASSERT_EQ(loaded.count, 1);
    EXPECT_EQ(loaded.entries[0], &keep);
    EXPECT_EQ(Count(Log(), "#DEBUG: Invalid building at loadgame"), 1);

    CIdList ids;
    ids.Add(7);
    // The all-ones id is kept as an ordinary value.
    ids.Add(0xFFFFFFFFu);
    CIdList idsBack;
    ASSERT_TRUE(Load(idsBack, Save(ids)));
    ASSERT_EQ(idsBack.count, 2);
    EXPECT_EQ(idsBack.values[1], 0xFFFFFFFFu);
}

TEST_F(ListTest, DamagedCountsAreRefused)
{
    struct Case
    {
        int kind; // 0 units, 1 buildings, 2 ids
        int32_t count;
    };
    // For each list, a count one above its capacity (256 units, 1024 buildings, 61 ids) and a
    // count of -1 are refused, and the list is left empty; the buffer is zero-padded past the
    // count.
    for (const Case& c : {Case{0, 257}, Case{0, -1}, Case{1, 1025}, Case{1, -1}, Case{2, 62}, Case{2, -1}})
    {
        Bytes bytes;
        Put(bytes, 0, c.count);
        bytes.resize(4 + 144 + 8, 0);
        bool ok = true;
        if (c.kind == 0)
        {
            CUnitList l;
            ok = Load(l, bytes);
            EXPECT_EQ(l.count, 0);
        }
        else if (c.kind == 1)
        {
            CBuildingList l;
            ok = Load(l, bytes);
            EXPECT_EQ(l.count, 0);
        }
        else
        {
            CIdList l;
            ok = Load(l, bytes);
            EXPECT_EQ(l.count, 0);
        }
        EXPECT_FALSE(ok) << c.kind << " " << c.count;
    }
}
} // namespace
