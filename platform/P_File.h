// The POSIX file layer under CFile and CFileSearch. Paths are game paths (see plat::ResolvePath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat
{
constexpr int InvalidFile = -1;

int FileOpenRead(const char* gamePath);
// Creates or truncates.
int FileCreate(const char* gamePath);
// Existing file only, read and write.
int FileOpenReadWrite(const char* gamePath);
void FileClose(int fd);

// Byte counts returned, -1 on error. Reads loop until the count or the end of the file.
int64_t FileRead(int fd, void* buffer, size_t count);
int64_t FileReadAt(int fd, void* buffer, size_t count, uint64_t offset);
int64_t FileWrite(int fd, const void* buffer, size_t count);
// whence: 0 start, 1 current, 2 end. Returns the new position or -1.
int64_t FileSeek(int fd, int64_t position, int whence);
int64_t FileSize(int fd);
bool FileSync(int fd);
// The first size bytes of an open file mapped read only; null when it cannot be mapped. A file cut
// shorter while mapped must not be read through the view.
const unsigned char* FileMapRead(int fd, uint64_t size);
void FileUnmap(const unsigned char* view, uint64_t size);

// errno of the last failed call on this thread.
int FileLastError();

bool FileRename(const char* fromGamePath, const char* toGamePath);
bool FileDelete(const char* gamePath);
bool FileExistsOnDisk(const char* gamePath);

// Writes the whole file under a temporary name beside the target, then renames it into place.
bool FileWriteAtomic(const char* gamePath, const void* data, size_t size);

struct DirEntry
{
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0;
    int64_t modified = 0; // seconds since the epoch
};
// Every entry of a folder, "." and ".." included. False when the folder cannot be read.
bool ListDirectory(const char* gameDir, std::vector<DirEntry>& out);

// Local time of a time stamp.
void LocalTimeOf(int64_t seconds, int& year, int& month, int& day, int& hour, int& minute);
} // namespace plat
