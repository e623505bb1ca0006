// Growable array of rows: {rows, count, capacity, grow step}, signed 32-bit indices, -1 = none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <class T> class T_Array
{
  public:
    // Rows allocated at once when the step was never set.
    static constexpr int32_t DefaultStep = static_cast<int32_t>(32768 / sizeof(T) + 1);

    T_Array() = default;
    T_Array(int32_t initialCapacity, int32_t growStep) { Init(initialCapacity, growStep); }
    ~T_Array() { Free(); }
    T_Array(const T_Array&) = delete;
    T_Array& operator=(const T_Array&) = delete;

    // Drops every row and allocates room for the given number of rows.
    void Init(int32_t initialCapacity, int32_t growStep)
    {
        Free();
        step = growStep;
        if (initialCapacity > 0) Reallocate(initialCapacity);
    }

    void SetGrowStep(int32_t growStep) { step = growStep; }

    // Room for at least the given number of rows at once (a reader that knows its count).
    void Reserve(int32_t rowCount)
    {
        if (rowCount > capacity) Reallocate(rowCount);
    }

    int32_t Add(const T& row)
    {
        Emplace(row);
        return count - 1;
    }

    int32_t Add(T&& row)
    {
        Emplace(std::move(row));
        return count - 1;
    }

    // Appends a value-initialised row and returns it.
    T& AddNew() { return Emplace(); }

    // Inserts before the index (0..count); later rows move up by one.
    int32_t Insert(int32_t index, T row)
    {
        if (index < 0 || index > count) return -1;
        if (index == count)
        {
            Emplace(std::move(row));
            return index;
        }
        Emplace(std::move(rows[count - 1]));
        for (int32_t i = count - 2; i > index; --i)
            rows[i] = std::move(rows[i - 1]);
        rows[index] = std::move(row);
        return index;
    }

    // Removes the row; later rows move down by one.
    void Delete(int32_t index)
    {
        if (index < 0 || index >= count) return;
        for (int32_t i = index; i + 1 < count; ++i)
            rows[i] = std::move(rows[i + 1]);
        rows[--count].~T();
    }

    // Destroys every row and keeps the storage.
    void Clear()
    {
        while (count > 0)
            rows[--count].~T();
    }

    // Destroys every row and releases the storage; the step stays.
    void Free()
    {
        Clear();
        ::operator delete(static_cast<void*>(rows), std::align_val_t(alignof(T)));
        rows = nullptr;
        capacity = 0;
    }

    bool IsValidIndex(int32_t index) const { return index >= 0 && index < count; }
    int32_t Count() const { return count; }
    T& operator[](int32_t index) { return rows[index]; }
    const T& operator[](int32_t index) const { return rows[index]; }
    T* begin() { return rows; }
    T* end() { return rows + count; }
    const T* begin() const { return rows; }
    const T* end() const { return rows + count; }

    T* rows = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t step = 0;

  private:
    // Constructs the new last row; on growth it is built before the old rows are released, so the
    // arguments may refer to rows of this array.
    template <class... A> T& Emplace(A&&... args)
    {
        if (step <= 0) step = DefaultStep;
        if (count < capacity)
        {
            ::new (static_cast<void*>(rows + count)) T(std::forward<A>(args)...);
            return rows[count++];
        }
        int64_t grown = static_cast<int64_t>(capacity) + step;
        if (grown > INT32_MAX) grown = INT32_MAX;
        if (grown <= count) std::abort();
        T* fresh = Allocate(static_cast<int32_t>(grown));
        ::new (static_cast<void*>(fresh + count)) T(std::forward<A>(args)...);
        MoveInto(fresh);
        capacity = static_cast<int32_t>(grown);
        return rows[count++];
    }

    static T* Allocate(int32_t n)
    {
        return static_cast<T*>(
            ::operator new(sizeof(T) * static_cast<size_t>(n), std::align_val_t(alignof(T))));
    }

    // Moves the rows into fresh storage and releases the old one.
    void MoveInto(T* fresh)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            ::new (static_cast<void*>(fresh + i)) T(std::move(rows[i]));
            rows[i].~T();
        }
        ::operator delete(static_cast<void*>(rows), std::align_val_t(alignof(T)));
        rows = fresh;
    }

    void Reallocate(int32_t newCapacity)
    {
        MoveInto(Allocate(newCapacity));
        capacity = newCapacity;
    }
};
