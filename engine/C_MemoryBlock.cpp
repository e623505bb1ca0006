/*
 * Keeps a file image in one heap buffer with a single position shared by Read, Write, Skip and
 * Seek. Write grows the buffer in whole steps and zero-fills any gap a seek leaves. Read copies up
 * to the size and zero-fills the rest of the request. ReadFromFile and LoadFromFile replace the
 * contents with a disk file, while SaveToFile and WriteToFile store the first size bytes. The
 * error flag only accumulates until Create or ReadFromFile resets it.
 */
#include "engine/C_MemoryBlock.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

CMemoryBlock TheMemoryBlock;

void CMemoryBlock::Create(int growStep)
{
    Free();
    step = growStep > 0 ? growStep : DefaultStep;
    data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(step), 1));
    capacity = step;
    size = 0;
    position = 0;
    error = false;
}

void CMemoryBlock::Free()
{
    std::free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
    position = 0;
}

void CMemoryBlock::Write(const void* buffer, int count)
{
    // Zero or negative counts are ignored and leave the error flag alone; a negative position or a
    // null buffer is refused and sets it.
    if (count <= 0) return;
    if (position < 0 || !buffer)
    {
        error = true;
        return;
    }
    if (step <= 0) step = DefaultStep;
    int64_t end = static_cast<int64_t>(position) + count;
    if (!data || end >= capacity)
    {
        // Whole steps past the end of the write, also after a seek beyond the capacity.
        int64_t grown = static_cast<int64_t>(capacity) + (static_cast<int64_t>(count) / step + 1) * step;
        // Example with step 65536: capacity 65536, position 200000 after a seek, count 10 gives
        // end 200010. The first estimate of 131072 is too small, so two more steps are added,
        // giving 262144.
        if (grown <= end) grown += ((end - grown) / step + 1) * step;
        if (grown > INT_MAX)
        {
            error = true;
            return;
        }
        unsigned char* fresh = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(grown), 1));
        // Only the first size bytes are carried over; calloc has already zeroed the rest of the
        // new buffer.
        if (data && size > 0) std::memcpy(fresh, data, static_cast<size_t>(size));
        std::free(data);
        data = fresh;
        capacity = static_cast<int>(grown);
    }
    // A gap left by a seek past the size reads as zeros.
    if (position > size) std::memset(data + size, 0, static_cast<size_t>(position - size));
    std::memcpy(data + position, buffer, static_cast<size_t>(count));
    position += count;
    if (position > size) size = position;
}

int CMemoryBlock::Read(void* buffer, int count)
{
    if (count <= 0 || !buffer) return 0;
    int copied = 0;
    if (position >= 0 && position < size && data)
        copied = static_cast<int>(std::min<int64_t>(count, static_cast<int64_t>(size) - position));
    if (copied > 0) std::memcpy(buffer, data + position, static_cast<size_t>(copied));
    if (copied < count)
    {
        std::memset(static_cast<unsigned char*>(buffer) + copied, 0, static_cast<size_t>(count - copied));
        error = true;
    }
    // The position advances by the whole request even when fewer bytes were copied, so it can pass
    // the size; it is capped at INT_MAX.
    position = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(position) + count, INT_MAX));
    return copied;
}

bool CMemoryBlock::SaveToFile(const char* path)
{
    return WriteWholeFile(path, data, data && size > 0 ? static_cast<size_t>(size) : 0);
}

bool CMemoryBlock::LoadFromFile(const char* path)
{
    CFile file;
    if (!file.Open(path) && !file.OpenLoose(path)) return false;
    bool ok = ReadFromFile(file);
    file.Close();
    return ok;
}

bool CMemoryBlock::WriteToFile(CFile& file)
{
    // An empty block writes nothing and counts as success.
    if (size <= 0) return true;
    return file.Write(data, size) == size;
}

bool CMemoryBlock::ReadFromFile(CFile& file)
{
    Free();
    error = false;
    if (step <= 0) step = DefaultStep;
    int fileSize = file.GetSize();
    // The capacity always ends up above the file size: a 100000-byte file with step 65536 gets
    // 131072.
    int64_t grown = (static_cast<int64_t>(fileSize) / step + 1) * step;
    if (fileSize < 0 || grown > INT_MAX)
    {
        error = true;
        return false;
    }
    // The read fills the file's part; only the rest is cleared.
    data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(grown)));
    capacity = static_cast<int>(grown);
    size = fileSize;
    position = 0;
    int got = 0;
    while (got < fileSize)
    {
        int n = file.Read(data + got, fileSize - got);
        // A read of zero or fewer bytes ends the loop; the block then keeps what arrived, flags
        // the error and reports failure.
        if (n <= 0) break;
        got += n;
    }
    std::memset(data + got, 0, static_cast<size_t>(grown - got));
    if (got != fileSize)
    {
        size = got > 0 ? got : 0;
        error = true;
        return false;
    }
    return true;
}

void CMemoryBlock::Close()
{
    LogAssert("#DEBUG: Memory file close is not supported", 104, "engine/C_MemoryBlock.cpp");
}
