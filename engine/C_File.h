// The virtual file system: data files ("vornk.med" and additions), loose files and folder listings.
#pragma once

#include "engine/C_Str.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One member of a mounted data file.
struct TDataFileEntry
{
    int container = 0; // position in the container list
    CStr name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A read-ahead slot for loose files.
struct TFileBuffer
{
    static constexpr int Capacity = 32768;
    class CFile* owner = nullptr;
    unsigned char data[Capacity];
    int filled = 0;
    int position = 0;
};

class CFile
{
  public:
    CFile() = default;
    virtual ~CFile(); // closes the file if it is still open
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const char* path);       // through the virtual file system
    bool OpenLoose(const char* path);  // disk file, read only
    bool Create(const char* path);     // disk file, created or truncated
    bool OpenAppend(const char* path); // existing disk file, read/write, at its end
    void Close();
    bool IsOpen() const { return handle >= 0; }

    // An open data-file member's bytes (GetSize of them) in place, valid while its data file is
    // mounted; null for disk files, where the data file is not mapped, or while a slow disc is
    // emulated (reads are then timed).
    const unsigned char* MemberBytes() const;
    int Read(void* buffer, int count);
    int ReadRaw(void* buffer, int count);
    int Write(const void* buffer, int count);
    bool Seek(int position);
    bool Skip(int count);
    int GetSize();
    int Tell();
    bool IsEOF();
    bool WriteLine(const char* text);
    // The next text line, in a buffer shared by all files and valid until the next ReadLine.
    char* ReadLine();

    CStr name;                     // the path as given
    int handle = -1;               // descriptor; a member shares its container's
    TFileBuffer* buffer = nullptr; // read-ahead slot
    int entry = -1;                // data-file entry, -1 for a disk file

  private:
    int64_t position = 0; // inside a member, relative to its start
    bool ownsHandle = false;
    bool OpenDisk(const char* path, int how);
    void ReleaseBuffer();
    int64_t DiskPosition();
};

// Lists a disk folder, Windows style: a pattern with '*' and '?', attribute bits.
class CFileSearch
{
  public:
    static constexpr uint32_t AttrReadOnly = 0x01, AttrHidden = 0x02, AttrSystem = 0x04, AttrVolume = 0x08,
                              AttrDirectory = 0x10, AttrArchive = 0x20;
    static constexpr int ErrorNoMoreFiles = 18, ErrorPathNotFound = 3, ErrorFileNotFound = 2;

    CFileSearch();
    ~CFileSearch();
    CFileSearch(const CFileSearch&) = delete;
    CFileSearch& operator=(const CFileSearch&) = delete;

    int FindFirst(const char* pattern, uint32_t wantedAttributes);
    int FindNext();
    void Close();

    uint32_t size = 0;
    uint32_t attributes = 0;
    CStr name;
    uint32_t skipMask = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;

  private:
    struct Impl;
    Impl* impl = nullptr;
    int FillNext();
};

// Mode 1: data files mounted; any other mode reads loose files from the folder given.
void MountDataFile(const char* path, int mode);
void MountAdditionalDataFile(const char* path);
void ShutdownFileSystem();
void ListFiles(const char* folder, CStrList* out);
bool FileExists(const char* path);
bool RenameFile(const char* from, const char* to);
const char* GetDataPath();
// The data folder: the loose folder, or the one that holds the data file; what the program
// computes once and keeps (caches) is written there.
std::string GetDataFolder();
void NormalizePath(CStr* path);
int FindFreeFileBuffer();
void EmulateDiscSeek(uint64_t containerOffset);

// Writes the file under a temporary name and renames it into place; false leaves the old file.
bool WriteWholeFile(const char* path, const void* data, size_t size);

// The directory of all mounted data files (read-only view for tools and tests).
int GetDataFileEntryCount();
const TDataFileEntry* GetDataFileEntry(int index);
