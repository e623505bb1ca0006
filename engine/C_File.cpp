/*
 * Opens game files by name, either as members of mounted data-file containers (mode 1) or as files
 * below the data path on disk. Mounting reads each container's directory into one shared entry
 * table and a name index in which a later container's entry hides an earlier one of the same name;
 * CFile then reads a member through the container's handle at its offset, or a disk file through
 * one of four shared read buffers. Line reading, folder listing, wildcard search and a slow-disc
 * delay build on these. MountDataFile must run before files are opened.
 */
#include "engine/C_File.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "platform/P_File.h"
#include "platform/P_System.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int LineBufferSize = 65536;
constexpr int FileBufferCount = 4;
constexpr const char* SourcePath = "engine/C_File.cpp";
constexpr const char* DataFileCaption = "The Morvanna(tm)";

// 1 reads from containers; any other value reads loose files below g_dataPath.
int g_mode = 0;
std::string g_dataPath;
CStrList g_containers;
std::vector<int> g_containerHandles;
// Each container mapped read only (null when it could not be), for members parsed in place.
struct TContainerView
{
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
};
std::vector<TContainerView> g_containerViews;
std::vector<TDataFileEntry> g_entries;
// Names are stored upper case with backslashes, as the writer stores them; the index maps each to
// the last entry loaded with that name.
std::unordered_map<std::string, int> g_entryIndex; // name -> last entry holding it
char g_lineBuffer[LineBufferSize];
// Up to four disk-mode CFiles hold a shared read buffer at once; a buffer is free when its owner
// is null.
TFileBuffer g_fileBuffers[FileBufferCount];
// The container offset just past the last member read, compared by EmulateDiscSeek to decide
// whether a read counts as a seek.
uint64_t g_slowDiscPosition = 0;

// Ends the process after the message box; callers never get control back.
[[noreturn]] void DataFileCorrupt(int fd)
{
    plat::FileClose(fd);
    plat::ShowMessageBox(DataFileCaption, "Error loading data file. The file might be corrupt");
    _exit(1);
}

// Buffered, bounded reads of a container's directory.
class CDirectoryReader
{
  public:
    CDirectoryReader(int fd, uint64_t start, uint64_t end) : fd(fd), pos(start), end(end) {}

    // Serves bytes from the 64 KiB buffer and refills it from pos, never reading past end; it
    // returns false when the range runs out or a read fails before count bytes are copied, leaving
    // out partly written.
    bool Read(void* out, size_t count)
    {
        auto* dst = static_cast<unsigned char*>(out);
        while (count)
        {
            if (head == tail)
            {
                uint64_t want = std::min<uint64_t>(sizeof data, end - pos);
                if (want == 0) return false;
                int64_t n = plat::FileReadAt(fd, data, static_cast<size_t>(want), pos);
                if (n <= 0) return false;
                pos += static_cast<uint64_t>(n);
                head = 0;
                tail = static_cast<size_t>(n);
            }
            size_t take = std::min(count, tail - head);
            std::memcpy(dst, data + head, take);
            head += take;
            dst += take;
            count -= take;
        }
        return true;
    }

    bool ReadU32(uint32_t& v)
    {
        unsigned char b[4];
        if (!Read(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }

    // Bytes not yet consumed.
    uint64_t Left() const { return end - pos + (tail - head); }

  private:
    int fd;
    uint64_t pos, end;
    unsigned char data[65536];
    size_t head = 0, tail = 0;
};

// Parses a container's directory into g_entries, any malformed or out-of-range field ending the
// process; the file handle stays open for member reads. The container number is its slot in
// g_containerHandles and g_containerViews.
void LoadContainer(int container, const char* path, const char* missingText)
{
    int fd = plat::FileOpenRead(path);
    if (fd < 0)
    {
        int error = plat::FileLastError();
        plat::ShowMessageBox(DataFileCaption, missingText);
        CStr code;
        code.SetNumber(error, 0, '0');
        TheLog.Write("Datafile not found");
        TheLog.Write(path);
        TheLog.Write(code);
        _exit(1);
    }
    int64_t fileSize = plat::FileSize(fd);
    if (fileSize < 4) DataFileCorrupt(fd);
    uint64_t size = static_cast<uint64_t>(fileSize);

    uint32_t dirOffset = 0, count = 0;
    unsigned char head[4];
    if (plat::FileReadAt(fd, head, 4, 0) != 4) DataFileCorrupt(fd);
    dirOffset = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    // The directory starts with a 32-bit record count, so at least four bytes must follow its
    // offset.
    if (static_cast<uint64_t>(dirOffset) + 4 > size) DataFileCorrupt(fd);
    auto reader = std::make_unique<CDirectoryReader>(fd, dirOffset, size);
    if (!reader->ReadU32(count)) DataFileCorrupt(fd);
    // The smallest record is a length byte, a name of only its zero byte, and four bytes each of
    // offset and size, so with 25 bytes left at most 2 records are accepted; a larger count is
    // corrupt.
    if (count > reader->Left() / 10) DataFileCorrupt(fd); // a record takes at least 10 bytes

    size_t first = g_entries.size();
    g_entries.reserve(first + std::min<uint32_t>(count, 65536)); // the count is not trusted yet
    char name[256];
    for (uint32_t i = 0; i < count; ++i)
    {
        unsigned char length = 0;
        uint32_t offset = 0, memberSize = 0;
        // The length byte counts the name's terminating zero, which must be the last byte read;
        // the 256-byte buffer holds the longest length, 255.
        if (!reader->Read(&length, 1) || length < 1 || !reader->Read(name, length) || name[length - 1] != 0 ||
            !reader->ReadU32(offset) || !reader->ReadU32(memberSize))
        {
            g_entries.resize(first);
            DataFileCorrupt(fd);
        }
        // The sum is done in 64 bits, so an offset plus size past 4 GiB is caught rather than
        // wrapping.
        if (static_cast<uint64_t>(offset) + memberSize > size)
        {
            g_entries.resize(first);
            DataFileCorrupt(fd);
        }
        TDataFileEntry entry;
        entry.container = container;
        entry.name = name;
        entry.offset = offset;
        entry.size = memberSize;
        g_entries.push_back(entry);
    }
    // The index is updated only after every record is parsed, so later entries, including those of
    // later containers, win over earlier ones with the same name.
    for (size_t i = first; i < g_entries.size(); ++i)
        g_entryIndex[g_entries[i].name.text] = static_cast<int>(i);
    if (static_cast<int>(g_containerHandles.size()) <= container)
    {
        // New slots get handle -1 and a null view, so skipped container numbers stay unopened.
        g_containerHandles.resize(container + 1, -1);
        g_containerViews.resize(container + 1);
    }
    g_containerHandles[container] = fd;
    // The view may be null when mapping fails; MemberBytes then returns null and callers read
    // through the handle.
    g_containerViews[container] = {plat::FileMapRead(fd, size), size};
}

// Open member CFiles keep these handles without owning them; once the table is empty, EntryOf
// returns null for their old entry numbers, so their reads fail.
void CloseContainers()
{
    for (int fd : g_containerHandles)
        plat::FileClose(fd);
    g_containerHandles.clear();
    for (const TContainerView& view : g_containerViews)
        plat::FileUnmap(view.bytes, view.size);
    g_containerViews.clear();
    g_entries.clear();
    g_entries.shrink_to_fit();
    g_entryIndex.clear();
    g_containers.Clear();
}

// Resolves "..\" and removes ".\"; false when a leading "..\" cannot be resolved.
bool Normalize(CStr* path)
{
    bool ok = true;
    for (;;)
    {
        // Each "..\" removes itself and the folder name before it. Example: "A\B\..\C": p is 4,
        // the backslash before it is at 1, and 5 characters are deleted, leaving "A\C"; "B\..\C"
        // has no earlier backslash, so its first 5 characters go, leaving "C".
        int p = path->Find("..\\", 0);
        if (p < 0) break;
        if (p == 0)
        {
            LogAssert(nullptr, 518, SourcePath);
            ok = false;
            break;
        }
        int q = path->ReverseFind("\\", p - 2);
        if (q >= 0)
            path->Delete(q, p + 2 - q);
        else
            path->Delete(0, p + 3);
    }
    for (;;)
    {
        int p = path->Find(".\\", 0);
        if (p < 0) break;
        path->Delete(p, 2);
    }
    return ok;
}

bool IsDiskPath(const char* path)
{
    // Absolute disk paths begin with '/' or a drive letter and colon; anything else is a name
    // relative to the data path or inside a container.
    return path[0] == '/' || (path[0] && path[1] == ':');
}

int ClampToInt(int64_t v)
{
    // Sizes and positions past 2^31-1 are reported as 2^31-1 through the int interfaces.
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v);
}

// The entry of an open member, null once the file system is shut down.
const TDataFileEntry* EntryOf(int entry)
{
    return entry >= 0 && static_cast<size_t>(entry) < g_entries.size()
               ? &g_entries[static_cast<size_t>(entry)]
               : nullptr;
}
} // namespace

// --- Free operations -------------------------------------------------------------------------

void MountDataFile(const char* path, int mode)
{
    g_mode = mode;
    g_dataPath = path ? path : "";
    // Outside mode 1 only the path is kept; mode 1 drops every mounted container before loading
    // this one as container 0.
    if (mode != 1) return;
    CloseContainers();
    g_containers.Add(g_dataPath.c_str());
    LoadContainer(0, g_dataPath.c_str(), "Datafile not found, check your configuration");
}

void MountAdditionalDataFile(const char* path)
{
    // Added containers take the next number; their names hide same-named members of earlier ones.
    if (g_mode != 1 || !path) return;
    g_containers.Add(path);
    LoadContainer(g_containers.count - 1, path, "Additional datafile not found, check your configuration");
}

void ShutdownFileSystem()
{
    CloseContainers();
    g_dataPath.clear();
    g_dataPath.shrink_to_fit();
    g_mode = 0;
}

const char* GetDataPath()
{
    return g_dataPath.c_str();
}

std::string GetDataFolder()
{
    // In mode 1 the data path names the container file, so its folder is returned with the
    // trailing separator: "data/game.dat" gives "data/", a bare file name gives an empty string.
    if (g_mode != 1) return g_dataPath;
    const size_t cut = g_dataPath.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : g_dataPath.substr(0, cut + 1);
}

void NormalizePath(CStr* path)
{
    if (path) Normalize(path);
}

int FindFreeFileBuffer()
{
    for (int i = 0; i < FileBufferCount; ++i)
        if (!g_fileBuffers[i].owner) return i;
    return -1;
}

void EmulateDiscSeek(uint64_t containerOffset)
{
    // A member read at any offset other than where the last read stopped costs 900 ms, only in
    // mode 1 with Config.SlowDisc set.
    if (g_mode != 1 || !Config.SlowDisc) return;
    if (containerOffset != g_slowDiscPosition) plat::SleepMs(900);
    g_slowDiscPosition = containerOffset;
}

bool FileExists(const char* path)
{
    if (!path) return false;
    CFile file;
    // Disk paths are opened directly; other names go through Open, so in mode 1 they are looked up
    // among the containers' members.
    bool found = IsDiskPath(path) ? file.OpenLoose(path) : file.Open(path);
    file.Close();
    return found;
}

bool RenameFile(const char* from, const char* to)
{
    return from && to && plat::FileRename(from, to);
}

bool WriteWholeFile(const char* path, const void* data, size_t size)
{
    return path && plat::FileWriteAtomic(path, data, size);
}

int GetDataFileEntryCount()
{
    return static_cast<int>(g_entries.size());
}

const TDataFileEntry* GetDataFileEntry(int index)
{
    return index >= 0 && index < static_cast<int>(g_entries.size()) ? &g_entries[static_cast<size_t>(index)]
                                                                    : nullptr;
}

void ListFiles(const char* folder, CStrList* out)
{
    if (!folder || !out) return;
    // In mode 1 this lists member names directly inside the folder: "maps" becomes the prefix
    // "MAPS\", so "MAPS\A.MAP" gives "A.MAP" while "MAPS\SUB\B.MAP" is skipped; entries are walked
    // from last to first. Otherwise the disk folder below the data path is searched with "*.*".
    if (g_mode == 1)
    {
        CStr prefix(folder);
        if (prefix.Length() == 0 || prefix.text[prefix.Length() - 1] != '\\') prefix = prefix + "\\";
        prefix = prefix.ToUpper();
        size_t n = static_cast<size_t>(prefix.Length());
        for (size_t i = g_entries.size(); i-- > 0;)
        {
            const char* name = g_entries[i].name.text;
            if (std::strncmp(name, prefix.text, n) == 0 && !std::strchr(name + n, '\\')) out->Add(name + n);
        }
        return;
    }
    std::string pattern = g_dataPath + folder;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
    pattern += "*.*";
    CFileSearch search;
    for (int r = search.FindFirst(pattern.c_str(), CFileSearch::AttrArchive); r == 0; r = search.FindNext())
        out->Add(search.name);
    search.Close();
}

// --- CFile -----------------------------------------------------------------------------------

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const char* path)
{
    Close();
    name = path ? path : "";
    if (!path) return false;
    if (g_mode == 1)
    {
        // Names are matched upper case after resolving "..\" and ".\"; a path that climbs above
        // the root is not found.
        CStr key(name.ToUpper());
        if (!Normalize(&key)) return false;
        auto it = g_entryIndex.find(key.text);
        if (it == g_entryIndex.end()) return false;
        const TDataFileEntry& e = g_entries[static_cast<size_t>(it->second)];
        if (e.container < 0 || e.container >= static_cast<int>(g_containerHandles.size())) return false;
        handle = g_containerHandles[static_cast<size_t>(e.container)];
        if (handle < 0) return false;
        // The member shares the container's handle, so Close must not close it; reads address the
        // member by offset, not by the handle's file position.
        ownsHandle = false;
        entry = it->second;
        position = 0;
        EmulateDiscSeek(e.offset);
        return true;
    }
    // Paths starting with '/' are used as they are; others are joined to the data path.
    std::string full = path[0] == '/' ? std::string(path) : g_dataPath + path;
    if (!OpenDisk(full.c_str(), 0)) return false;
    int slot = FindFreeFileBuffer();
    // Without a free buffer slot the file still opens and every Read goes straight to the disk.
    if (slot >= 0)
    {
        buffer = &g_fileBuffers[slot];
        buffer->owner = this;
        buffer->filled = 0;
        buffer->position = 0;
        // The buffer is filled at once, so the handle's position is already ahead of what Read has
        // returned; Tell and Seek account for the unread part.
        int n = ReadRaw(buffer->data, TFileBuffer::Capacity);
        buffer->filled = n > 0 ? n : 0;
    }
    return true;
}

bool CFile::OpenDisk(const char* path, int how)
{
    // how 0 opens for reading, 1 creates, and any other value opens for reading and writing.
    int fd = how == 0   ? plat::FileOpenRead(path)
             : how == 1 ? plat::FileCreate(path)
                        : plat::FileOpenReadWrite(path);
    if (fd < 0) return false;
    handle = fd;
    ownsHandle = true;
    entry = -1;
    position = 0;
    return true;
}

bool CFile::OpenLoose(const char* path)
{
    Close();
    name = path ? path : "";
    return path && OpenDisk(path, 0);
}

bool CFile::Create(const char* path)
{
    Close();
    name = path ? path : "";
    return path && OpenDisk(path, 1);
}

bool CFile::OpenAppend(const char* path)
{
    Close();
    name = path ? path : "";
    if (!path || !OpenDisk(path, 2)) return false;
    plat::FileSeek(handle, 0, 2);
    return true;
}

void CFile::ReleaseBuffer()
{
    // The slot is freed only when this file still owns it.
    if (buffer && buffer->owner == this) buffer->owner = nullptr;
    buffer = nullptr;
}

void CFile::Close()
{
    ReleaseBuffer();
    if (handle >= 0 && ownsHandle) plat::FileClose(handle);
    handle = -1;
    ownsHandle = false;
    entry = -1;
    position = 0;
}

int64_t CFile::DiskPosition()
{
    return plat::FileSeek(handle, 0, 1);
}

int CFile::ReadRaw(void* out, int count)
{
    // Returns the bytes read, 0 at the end, or -1 on a closed file, a bad argument or a failed
    // read.
    if (!IsOpen() || count < 0 || (!out && count)) return -1;
    if (entry >= 0)
    {
        const TDataFileEntry* member = EntryOf(entry);
        if (!member) return -1;
        const TDataFileEntry& e = *member;
        // Member reads are clamped to the member's end: with size 100, position 90 and count 50,
        // 10 bytes are read; at or past the end 0 is returned.
        int64_t left = static_cast<int64_t>(e.size) - position;
        if (left < 0) left = 0;
        if (count > left) count = static_cast<int>(left);
        if (count == 0) return 0;
        uint64_t at = static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(position);
        EmulateDiscSeek(at);
        int64_t n = plat::FileReadAt(handle, out, static_cast<size_t>(count), at);
        if (n < 0) return -1;
        position += n;
        // Recording where this read stopped lets the next sequential read skip the slow-disc
        // delay.
        g_slowDiscPosition = at + static_cast<uint64_t>(n);
        return static_cast<int>(n);
    }
    int64_t n = plat::FileRead(handle, out, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int>(n);
}

const unsigned char* CFile::MemberBytes() const
{
    const TDataFileEntry* e = IsOpen() ? EntryOf(entry) : nullptr;
    // With SlowDisc set no direct pointer is given, so every read goes through ReadRaw and its
    // delay.
    if (!e || Config.SlowDisc || e->container < 0 || static_cast<size_t>(e->container) >= g_containerViews.size())
        return nullptr;
    const TContainerView& view = g_containerViews[static_cast<size_t>(e->container)];
    // Members were checked against the container's size when it was mounted.
    return view.bytes && uint64_t(e->offset) + e->size <= view.size ? view.bytes + e->offset : nullptr;
}

int CFile::Read(void* out, int count)
{
    if (!IsOpen() || count < 0 || (!out && count)) return -1;
    if (!buffer) return ReadRaw(out, count);
    auto* dst = static_cast<unsigned char*>(out);
    int done = 0;
    while (done < count)
    {
        if (buffer->position >= buffer->filled)
        {
            buffer->position = buffer->filled = 0;
            // When the buffer is empty and at least a whole buffer's worth is still wanted, the
            // rest is read directly without a copy; a failure after some bytes returns what was
            // already copied.
            if (count - done >= TFileBuffer::Capacity)
            {
                // Large requests go straight to the file.
                int n = ReadRaw(dst + done, count - done);
                if (n < 0) return done ? done : -1;
                done += n;
                break;
            }
            int n = ReadRaw(buffer->data, TFileBuffer::Capacity);
            if (n < 0) return done ? done : -1;
            // End of file: fewer bytes than asked are returned.
            if (n == 0) break;
            buffer->filled = n;
        }
        int take = std::min(count - done, buffer->filled - buffer->position);
        std::memcpy(dst + done, buffer->data + buffer->position, static_cast<size_t>(take));
        buffer->position += take;
        done += take;
    }
    return done;
}

int CFile::Write(const void* data, int count)
{
    // Container members are read only.
    if (!IsOpen() || entry >= 0 || count < 0 || (!data && count)) return -1;
    int64_t n = plat::FileWrite(handle, data, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int>(n);
}

bool CFile::WriteLine(const char* text)
{
    if (!text) text = "";
    int len = static_cast<int>(std::strlen(text));
    return Write(text, len) == len && Write("\r\n", 2) == 2;
}

bool CFile::Seek(int target)
{
    if (!IsOpen() || target < 0) return false;
    // A member position is only recorded; the next read starts there, and a position past the
    // member's end reads 0 bytes.
    if (entry >= 0)
    {
        const TDataFileEntry* e = EntryOf(entry);
        if (!e) return false;
        position = target;
        EmulateDiscSeek(static_cast<uint64_t>(e->offset) + static_cast<uint64_t>(target));
        return true;
    }
    if (buffer)
    {
        // The buffer holds the bytes just before the handle's position, so a target inside that
        // window only moves the buffer's cursor. Example: 4096 bytes filled and the handle at
        // 8192, target 5000 sets the cursor to 904 with no disk access.
        int64_t end = DiskPosition();
        if (end < 0) return false;
        int64_t start = end - buffer->filled;
        if (target >= start && target <= end)
        {
            buffer->position = static_cast<int>(target - start);
            return true;
        }
        if (plat::FileSeek(handle, target, 0) < 0) return false;
        buffer->position = buffer->filled = 0;
        // Other targets move the handle and refill the buffer from there.
        int n = ReadRaw(buffer->data, TFileBuffer::Capacity);
        buffer->filled = n > 0 ? n : 0;
        return true;
    }
    return plat::FileSeek(handle, target, 0) >= 0;
}

bool CFile::Skip(int count)
{
    if (!IsOpen()) return false;
    // Small forward skips inside the buffer move only its cursor; anything else becomes a Seek
    // from Tell, refused when the result is negative or beyond 2^31-1.
    if (buffer && count >= 0 && count <= buffer->filled - buffer->position)
    {
        buffer->position += count;
        return true;
    }
    int64_t target = static_cast<int64_t>(Tell()) + count;
    if (target < 0 || target > 0x7FFFFFFF) return false;
    return Seek(static_cast<int>(target));
}

int CFile::GetSize()
{
    if (!IsOpen()) return -1;
    if (entry >= 0)
    {
        const TDataFileEntry* e = EntryOf(entry);
        return e ? ClampToInt(e->size) : -1;
    }
    int64_t size = plat::FileSize(handle);
    return size < 0 ? -1 : ClampToInt(size);
}

int CFile::Tell()
{
    if (!IsOpen()) return -1;
    if (entry >= 0) return ClampToInt(position);
    int64_t pos = DiskPosition();
    if (pos < 0) return -1;
    // The handle is ahead by the buffered bytes not yet returned, which are subtracted.
    if (buffer) pos -= buffer->filled - buffer->position;
    return ClampToInt(pos);
}

bool CFile::IsEOF()
{
    if (!IsOpen()) return true;
    // A member counts as at its end once its position reaches its size, also after a Seek past it.
    return Tell() >= GetSize();
}

// Line ends: CR LF, LF CR and a lone LF; a lone CR is text. Reads in 256-byte steps, keeps up to
// 65,535 bytes of the line and leaves the file behind the line end.
char* CFile::ReadLine()
{
    // The result lives in one static buffer shared by every CFile, so the next ReadLine call
    // overwrites it.
    char* out = g_lineBuffer;
    out[0] = 0;
    if (!IsOpen()) return out;
    int start = Tell();
    if (start < 0) return out;
    int length = 0;       // bytes kept
    int64_t consumed = 0; // bytes of the line and its end
    int pending = 0;      // a CR or LF waiting for the next byte
    bool ended = false;
    unsigned char step[256];
    auto keep = [&](unsigned char c)
    {
        if (length < LineBufferSize - 1) out[length++] = static_cast<char>(c);
    };
    while (!ended)
    {
        int n = Read(step, sizeof step);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i)
        {
            unsigned char c = step[i];
            // A CR is kept back until the next byte: followed by LF it ends the line as CR LF,
            // otherwise it is kept as text and the byte is processed as usual.
            if (pending == '\r')
            {
                if (c == '\n')
                {
                    consumed += 1;
                    ended = true;
                    break;
                }
                keep('\r');
                pending = 0;
            }
            else if (pending == '\n')
            {
                // After a LF the line has ended; a following CR belongs to the line end (LF CR),
                // and any other byte is left for the next line.
                if (c == '\r') consumed += 1;
                ended = true;
                break;
            }
            consumed += 1;
            if (c == '\r' || c == '\n')
                pending = c;
            else
                keep(c);
        }
        // A short read means the end of the file was reached.
        if (n < static_cast<int>(sizeof step)) break;
    }
    if (!ended && pending == '\r') keep('\r'); // a CR at the very end is text
    out[length] = 0;
    int64_t next = start + consumed;
    // Read fetched up to 256 bytes past the line end, so the file is put back just after it.
    // Example: "ab\r\ncd" from position 0: a, b and CR count 3, LF makes 4, the line is "ab" and
    // the file is left at 4.
    Seek(static_cast<int>(std::min<int64_t>(next, 0x7FFFFFFF)));
    return out;
}

// --- CFileSearch -----------------------------------------------------------------------------

struct CFileSearch::Impl
{
    std::vector<plat::DirEntry> entries;
    std::string pattern;
    size_t next = 0;
};

namespace
{
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows-style wildcard match, ASCII case-insensitive; "*.*" matches every name.
bool WildcardMatch(const char* p, const char* s)
{
    // The Windows pattern "*.*" also matches names without a dot, so it is taken as matching
    // everything.
    if (std::strcmp(p, "*.*") == 0) return true;
    const char *star = nullptr, *resume = nullptr;
    while (*s)
    {
        // After a mismatch the last star is retried one character further into the name: "*.TXT"
        // against "a.b.txt" first tries the star as empty and then grows it until ".TXT" meets the
        // end of the name.
        if (*p == '*')
        {
            star = p++;
            resume = s;
        }
        else if (*p == '?' || (*p && Upper(*p) == Upper(*s)))
        {
            ++p;
            ++s;
        }
        else if (star)
        {
            p = star + 1;
            s = ++resume;
        }
        else
            return false;
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

bool LessIgnoringCase(const plat::DirEntry& a, const plat::DirEntry& b)
{
    const char *x = a.name.c_str(), *y = b.name.c_str();
    for (; *x && Upper(*x) == Upper(*y); ++x, ++y)
    {
    }
    // Equal prefixes are decided by the next upper-cased byte, so "abc" sorts before "ABD" and a
    // shorter name before a longer one it begins.
    return static_cast<unsigned char>(Upper(*x)) < static_cast<unsigned char>(Upper(*y));
}
} // namespace

CFileSearch::CFileSearch() = default;
CFileSearch::~CFileSearch()
{
    Close();
}

int CFileSearch::FindFirst(const char* pattern, uint32_t wanted)
{
    Close();
    // Hidden, system, volume and directory entries are skipped unless asked for; AttrArchive alone
    // lists plain visible files only.
    skipMask = (AttrHidden | AttrSystem | AttrVolume | AttrDirectory) & ~wanted;
    std::string full = pattern ? pattern : "";
    size_t cut = full.find_last_of("\\/");
    // A pattern without a separator searches the current folder.
    std::string dir = cut == std::string::npos ? std::string(".") : full.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? full : full.substr(cut + 1);
    auto* state = new Impl;
    if (!plat::ListDirectory(dir.c_str(), state->entries))
    {
        delete state;
        return ErrorPathNotFound;
    }
    std::sort(state->entries.begin(), state->entries.end(), LessIgnoringCase);
    state->pattern = mask;
    impl = state;
    bool anyMatch = false;
    for (const auto& e : impl->entries)
        if (WildcardMatch(mask.c_str(), e.name.c_str())) anyMatch = true;
    // When no name matches the mask at all the search ends with ErrorFileNotFound; when names
    // match but are all skipped by attribute, FindFirst returns ErrorNoMoreFiles instead.
    if (!anyMatch)
    {
        Close();
        return ErrorFileNotFound;
    }
    return FillNext();
}

int CFileSearch::FindNext()
{
    if (!impl) return ErrorNoMoreFiles;
    return FillNext();
}

int CFileSearch::FillNext()
{
    while (impl->next < impl->entries.size())
    {
        const plat::DirEntry& e = impl->entries[impl->next++];
        if (!WildcardMatch(impl->pattern.c_str(), e.name.c_str())) continue;
        bool dots = e.name == "." || e.name == "..";
        uint32_t attr = e.isDirectory ? AttrDirectory : AttrArchive;
        // Names starting with a dot, other than "." and "..", are treated as hidden.
        if (!dots && e.name[0] == '.') attr |= AttrHidden;
        if (attr & skipMask) continue;
        size = static_cast<uint32_t>(e.size);
        attributes = attr;
        name = e.name.c_str();
        // The fields describe the found entry until the next FindNext; 0 reports a hit.
        plat::LocalTimeOf(e.modified, year, month, day, hour, minute);
        return 0;
    }
    return ErrorNoMoreFiles;
}

void CFileSearch::Close()
{
    delete impl;
    impl = nullptr;
}
