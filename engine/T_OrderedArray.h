// Fixed-capacity array of entries in insertion order (position = id), with an index of the
// positions kept sorted by key for binary search. Pointer keys compare as unsigned addresses.
#pragma once

#include "engine/C_Log.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

template <class TKey, class TEntry> class T_OrderedArray
{
  public:
    T_OrderedArray() = default;
    explicit T_OrderedArray(int32_t maxCount) { Init(maxCount); }
    ~T_OrderedArray() { Free(); }
    T_OrderedArray(const T_OrderedArray&) = delete;
    T_OrderedArray& operator=(const T_OrderedArray&) = delete;

    void Init(int32_t maxCount)
    {
        Free();
        if (maxCount <= 0) return;
        entries = new TEntry[static_cast<size_t>(maxCount)]();
        keys = new TKey[static_cast<size_t>(maxCount)]();
        index = new int32_t[static_cast<size_t>(maxCount)]();
        capacity = maxCount;
    }

    void Free()
    {
        delete[] entries;
        delete[] keys;
        delete[] index;
        entries = nullptr;
        keys = nullptr;
        index = nullptr;
        count = 0;
        capacity = 0;
        counter = 0;
    }

    void Clear()
    {
        count = 0;
        counter = 0;
    }

    // Index position in [low, high] whose entry has the key, or -1.
    int32_t Find(const TKey& key, int32_t low, int32_t high) const
    {
        if (low < 0) low = 0;
        if (high > count - 1) high = count - 1;
        while (low <= high)
        {
            int32_t mid = low + (high - low) / 2;
            const TKey& k = keys[index[mid]];
            if (Less(key, k))
                high = mid - 1;
            else if (Less(k, key))
                low = mid + 1;
            else
                return mid;
        }
        return -1;
    }

    // Index position in [low, high + 1] before which the key belongs.
    int32_t FindInsertPosition(const TKey& key, int32_t low, int32_t high) const
    {
        if (low < 0) low = 0;
        if (high > count - 1) high = count - 1;
        while (low <= high)
        {
            int32_t mid = low + (high - low) / 2;
            if (Less(keys[index[mid]], key))
                low = mid + 1;
            else
                high = mid - 1;
        }
        return low;
    }

    // The id of the entry with the key, or -1.
    int32_t FindId(const TKey& key) const
    {
        int32_t pos = Find(key, 0, count - 1);
        return pos < 0 ? -1 : index[pos];
    }

    // Appends the entry under the key and returns its id; a full array asserts and adds nothing.
    int32_t Insert(const TKey& key, TEntry entry)
    {
        if (count >= capacity)
        {
            LogAssert(nullptr, 49, "engine/T_OrderedArray.h");
            return -1;
        }
        int32_t pos = FindInsertPosition(key, 0, count - 1);
        for (int32_t i = count; i > pos; --i)
            index[i] = index[i - 1];
        index[pos] = count;
        keys[count] = key;
        entries[count] = std::move(entry);
        return count++;
    }

    bool IsValidId(int32_t id) const { return id >= 0 && id < count; }
    int32_t Count() const { return count; }
    TEntry& GetEntry(int32_t id) { return entries[id]; }
    const TEntry& GetEntry(int32_t id) const { return entries[id]; }
    const TKey& GetKey(int32_t id) const { return keys[id]; }

    TEntry* entries = nullptr;
    TKey* keys = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* index = nullptr;
    int32_t counter = 0;

  private:
    static bool Less(const TKey& a, const TKey& b)
    {
        if constexpr (std::is_pointer_v<TKey>)
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        else
            return a < b;
    }
};
