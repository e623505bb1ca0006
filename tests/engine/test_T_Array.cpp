/*
 * Tests T_Array's step growth, how it keeps moved and copied rows, insert and delete bounds, and
 * adds that pass one of the array's own rows while it grows. T_OrderedArray is compared against
 * std::set. It hands out ids in insertion order and keeps a separate index array sorted by
 * unsigned key, which Find, FindId and FindInsertPosition search.
 */
#include "engine/C_Str.h"
#include "engine/T_Array.h"
#include "engine/T_OrderedArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

namespace
{
// Holds a CStr so that growth has to carry rows that own memory, not only plain integers.
struct Row
{
    int id = 0;
    CStr name;
};
} // namespace

TEST(TArray, GrowsByTheStepAndKeepsOwnedRows)
{
    for (int32_t step : {1, 7, 64})
    {
        T_Array<Row> a;
        a.SetGrowStep(step);
        for (int i = 0; i < 500; ++i)
        {
            Row r;
            r.id = i;
            r.name.SetNumber(i, 5, '0');
            EXPECT_EQ(a.Add(std::move(r)), i);
            // The capacity is count rounded up to a multiple of step. With step 7, i=6 (7 rows)
            // gives 13/7*7 = 7, and i=7 (8 rows) gives 14/7*7 = 14.
            int expectedCapacity = ((i + step) / step) * step;
            ASSERT_EQ(a.capacity, expectedCapacity) << "step " << step << " row " << i;
        }
        for (int i = 0; i < 500; ++i)
        {
            CStr expected;
            expected.SetNumber(i, 5, '0');
            ASSERT_EQ(a[i].id, i);
            ASSERT_STREQ(a[i].name, expected);
        }
    }
}

TEST(TArray, UnsetStepBecomesTheDefault)
{
    T_Array<int32_t> a;
    // The step stays 0 until the first Add, which sets it to DefaultStep.
    EXPECT_EQ(a.step, 0);
    a.Add(1);
    EXPECT_EQ(a.step, T_Array<int32_t>::DefaultStep);
    // The first growth allocates one step, so for int32_t DefaultStep works out to 32768/4+1 =
    // 8193.
    EXPECT_EQ(a.capacity, 32768 / 4 + 1);
    for (int i = 1; i < a.DefaultStep + 1; ++i)
        a.Add(i);
    EXPECT_EQ(a.capacity, 2 * a.DefaultStep);
    EXPECT_EQ(a.count, a.DefaultStep + 1);

    // Init with a capacity but without a step: growth still advances.
    T_Array<CStr> b;
    // Capacity 2 with step 0; the five adds check that growth still gains room.
    b.Init(2, 0);
    EXPECT_EQ(b.capacity, 2);
    for (int i = 0; i < 5; ++i)
        b.Add(CStr("x"));
    EXPECT_EQ(b.count, 5);
    EXPECT_GE(b.capacity, 5);
}

TEST(TArray, InsertDeleteClear)
{
    T_Array<CStr> a(2, 2);
    a.Add(CStr("a"));
    a.Add(CStr("c"));
    EXPECT_EQ(a.Insert(1, CStr("b")), 1);
    EXPECT_EQ(a.Insert(0, CStr("0")), 0);
    EXPECT_EQ(a.Insert(4, CStr("d")), 4);
    // Inserting at count (4) appends; index 9 lies past the end, so the call returns -1 and adds
    // nothing.
    EXPECT_EQ(a.Insert(9, CStr("z")), -1);
    std::string all;
    for (const CStr& s : a)
        all += s.c_str();
    EXPECT_EQ(all, "0abcd");
    a.Delete(2);
    // Out-of-range indexes are ignored; only the Delete(2) of "b" changes the contents.
    a.Delete(-1);
    a.Delete(99);
    all.clear();
    for (const CStr& s : a)
        all += s.c_str();
    EXPECT_EQ(all, "0acd");
    EXPECT_FALSE(a.IsValidIndex(-1));
    EXPECT_FALSE(a.IsValidIndex(4));
    a.Clear();
    EXPECT_EQ(a.count, 0);
    // Clear drops the rows but keeps the storage; Free releases it and zeroes the capacity.
    EXPECT_GE(a.capacity, 5);
    a.Free();
    EXPECT_EQ(a.rows, nullptr);
    EXPECT_EQ(a.capacity, 0);
}

TEST(TArray, AddingOwnRowWhileGrowing)
{
    T_Array<CStr> a(1, 1);
    a.Add(CStr("first"));
    for (int i = 0; i < 6; ++i)
    {
        // Capacity and step 1 mean each Add must grow while its argument a[0] refers to a row of
        // the array itself. The loop checks that the copied value survives the reallocation.
        ASSERT_EQ(a.count, a.capacity); // every add below grows
        a.Add(a[0]);
    }
    a.Insert(0, a[a.count - 1]);
    for (const CStr& s : a)
        EXPECT_STREQ(s, "first");
    EXPECT_EQ(a.AddNew().Length(), 0);
}

TEST(TOrderedArray, AgainstStdSet)
{
    const int32_t capacity = 2000;
    T_OrderedArray<uint64_t, int> arr(capacity);
    std::set<uint64_t> present;
    std::vector<uint64_t> order;
    // A fixed seed keeps the keys the same on every run.
    std::mt19937_64 rng(7);
    while (static_cast<int32_t>(order.size()) < capacity)
    {
        // Unshifted values often have the top bit set, which checks unsigned ordering; values
        // shifted right by 40 are small.
        uint64_t key = rng() >> (rng() % 2 ? 0 : 40); // some keys above 2^63, some small
        // Duplicates are skipped so that ids stay equal to positions in order.
        if (!present.insert(key).second) continue;
        // Stores id*3 as the entry so GetEntry can be checked against the id.
        int32_t id = arr.Insert(key, static_cast<int>(order.size()) * 3);
        ASSERT_EQ(id, static_cast<int32_t>(order.size()));
        order.push_back(key);
    }
    // Ids in insertion order; the index sorted by unsigned key.
    for (int32_t id = 0; id < capacity; ++id)
    {
        EXPECT_EQ(arr.GetKey(id), order[static_cast<size_t>(id)]);
        EXPECT_EQ(arr.GetEntry(id), id * 3);
        EXPECT_EQ(arr.FindId(order[static_cast<size_t>(id)]), id);
    }
    int32_t pos = 0;
    for (uint64_t key : present)
        EXPECT_EQ(arr.keys[arr.index[pos++]], key);
    for (int i = 0; i < 2000; ++i)
    {
        uint64_t key = rng();
        bool in = present.count(key) != 0;
        int32_t found = arr.Find(key, 0, arr.count - 1);
        EXPECT_EQ(found >= 0, in);
        int32_t at = arr.FindInsertPosition(key, 0, arr.count - 1);
        // The insert position must equal the number of stored keys below the key, which is what
        // lower_bound's distance gives.
        EXPECT_EQ(at, static_cast<int32_t>(std::distance(present.begin(), present.lower_bound(key))));
    }
    // Full: refused.
    EXPECT_EQ(arr.Insert(12345, 0), -1);
    EXPECT_EQ(arr.count, capacity);
    // After Clear, earlier keys are no longer found and ids start again at 0.
    arr.Clear();
    EXPECT_EQ(arr.count, 0);
    EXPECT_EQ(arr.FindId(order[0]), -1);
    EXPECT_EQ(arr.Insert(5, 1), 0);
}

TEST(TOrderedArray, PointerKeysCompareUnsigned)
{
    T_OrderedArray<void*, int> arr(4);
    // Addresses near the top and bottom of the range; the high one must sort after the low one
    // even though it was inserted first.
    void* high = reinterpret_cast<void*>(~uintptr_t(0) - 15);
    void* low = reinterpret_cast<void*>(uintptr_t(16));
    EXPECT_EQ(arr.Insert(high, 1), 0);
    EXPECT_EQ(arr.Insert(low, 2), 1);
    EXPECT_EQ(arr.index[0], 1);
    EXPECT_EQ(arr.index[1], 0);
    EXPECT_EQ(arr.FindId(high), 0);
    EXPECT_EQ(arr.FindId(low), 1);
    EXPECT_EQ(arr.FindId(nullptr), -1);
}
