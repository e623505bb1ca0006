// Helpers for the game's own files: little-endian words in byte buffers, the CRC-32 that guards
// saved games and profiles, and the name a replaced file is kept under.
#pragma once

#include "engine/C_Crc32.h"
#include "engine/C_Str.h"

#include <cstdint>
#include <cstring>

inline uint32_t GetU32LE(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutU32LE(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// CRC-32 of the buffer through one table built on first use.
inline uint32_t FileCrc32(const unsigned char* data, int length)
{
    static const CCrc32 crc = [] {
        CCrc32 table;
        table.BuildTable();
        return table;
    }();
    return crc.Compute(data, length);
}

// Folder + name + ".backup": the extension of the file name (not of a folder) is replaced.
inline CStr BackupName(const char* path)
{
    const char* nameStart = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            nameStart = p + 1;
    const char* dot = std::strrchr(nameStart, '.');
    const int keep = static_cast<int>(dot ? dot - path : static_cast<long>(std::strlen(path)));
    CStr backup(CStr(path).Mid(0, keep));
    backup = backup + ".backup";
    return backup;
}
