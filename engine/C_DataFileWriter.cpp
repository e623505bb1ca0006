/*
 * Collects named members, held in memory or as disk paths, then writes them all into one data
 * file. Names are normalised when added; disk members are read only during Write. Write lays out a
 * four-byte directory offset, the members' bytes in the order they were added, and a directory of
 * a count followed by one record per member, all little-endian; the offset is patched in last. Any
 * failure stores its reason in error.
 */
#include "engine/C_DataFileWriter.h"
#include "platform/P_File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unistd.h>

// A null name becomes empty, which CheckName then refuses. Example: "maps/Level1.dat" becomes
// "MAPS\LEVEL1.DAT".
std::string CDataFileWriter::MemberName(const char* name)
{
    std::string out = name ? name : "";
    for (char& c : out)
    {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool CDataFileWriter::CheckName(const std::string& name)
{
    if (name.empty())
    {
        error = "Empty member name";
        return false;
    }
    // The directory stores the name's length plus its terminating zero in one byte, so 254 is the
    // longest name that fits: 254 + 1 = 255.
    if (name.size() > 254)
    {
        error = (CStr("Member name longer than 254 bytes: ") + name.c_str()).text;
        return false;
    }
    return true;
}

bool CDataFileWriter::AddMember(const char* name, const void* data, size_t size)
{
    Member m;
    m.name = MemberName(name);
    if (!CheckName(m.name)) return false;
    // With size zero the data pointer is never read, and the member is written with no bytes.
    if (size)
        m.data.assign(static_cast<const unsigned char*>(data),
                      static_cast<const unsigned char*>(data) + size);
    members.push_back(std::move(m));
    return true;
}

bool CDataFileWriter::AddMemberFromFile(const char* name, const char* diskPath)
{
    Member m;
    m.name = MemberName(name);
    if (!CheckName(m.name)) return false;
    m.diskPath = diskPath ? diskPath : "";
    m.fromDisk = true;
    members.push_back(std::move(m));
    return true;
}

bool CDataFileWriter::AddTree(const std::string& diskDir, const std::string& prefix)
{
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(diskDir.c_str(), entries))
    {
        error = (CStr("Cannot read folder ") + diskDir.c_str()).text;
        return false;
    }
    // Sorting by byte value gives the same member order whatever order the folder is listed in.
    std::sort(entries.begin(), entries.end(),
              [](const plat::DirEntry& a, const plat::DirEntry& b) { return a.name < b.name; });
    for (const auto& e : entries)
    {
        if (e.name == "." || e.name == "..") continue;
        std::string path = diskDir + "/" + e.name;
        if (e.isDirectory)
        {
            // A subfolder adds its name and a backslash to the prefix; the first failure stops the
            // walk, but members already added stay in the list.
            if (!AddTree(path, prefix + e.name + "\\")) return false;
        }
        else if (!AddMemberFromFile((prefix + e.name).c_str(), path.c_str()))
            return false;
    }
    return true;
}

bool CDataFileWriter::AddFolder(const char* diskFolder)
{
    std::string dir = diskFolder ? diskFolder : "";
    // Trailing slashes are cut so paths join with a single '/'; a lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return AddTree(dir, "");
}

namespace
{
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
} // namespace

bool CDataFileWriter::Write(const char* path)
{
    std::string temp = std::string(path ? path : "") + ".tmp" + std::to_string(static_cast<long>(getpid()));
    int fd = plat::FileCreate(temp.c_str());
    if (fd < 0)
    {
        error = (CStr("Cannot create ") + temp.c_str()).text;
        return false;
    }
    bool ok = true;
    // Only the first failure's reason is stored in error; later failures just keep ok false.
    auto fail = [&](const std::string& why)
    {
        if (ok) error = why.c_str();
        ok = false;
    };
    std::vector<unsigned char> directory;
    PutU32(directory, static_cast<uint32_t>(members.size()));
    // The four zero bytes reserve room for the directory offset, which is known only after every
    // member is written.
    uint64_t offset = 4;
    unsigned char zero[4] = {0, 0, 0, 0};
    if (plat::FileWrite(fd, zero, 4) != 4) fail("Write failed");
    std::vector<unsigned char> copy(1 << 20);
    for (const Member& m : members)
    {
        if (!ok) break;
        uint64_t start = offset;
        if (m.fromDisk)
        {
            int in = plat::FileOpenRead(m.diskPath.c_str());
            if (in < 0)
            {
                fail("Cannot read " + m.diskPath);
                break;
            }
            for (;;)
            {
                int64_t n = plat::FileRead(in, copy.data(), copy.size());
                if (n < 0)
                {
                    fail("Cannot read " + m.diskPath);
                    break;
                }
                if (n == 0) break;
                if (plat::FileWrite(fd, copy.data(), static_cast<size_t>(n)) != n)
                {
                    fail("Write failed");
                    break;
                }
                offset += static_cast<uint64_t>(n);
            }
            plat::FileClose(in);
        }
        else
        {
            if (!m.data.empty() &&
                plat::FileWrite(fd, m.data.data(), m.data.size()) != static_cast<int64_t>(m.data.size()))
                fail("Write failed");
            offset += m.data.size();
        }
        // Offsets and sizes are stored in 32 bits, so the limit is checked after each member; the
        // directory itself must also end below 4 GiB.
        if (offset > 0xFFFFFFFFu)
        {
            fail("Data file larger than 4 GiB");
            break;
        }
        // A record is the length byte counting the name and its zero, the name, the zero, then the
        // member's start and size. For "A.TXT" at offset 4 with 10 bytes: 06, 'A.TXT', 00, 04 00
        // 00 00, 0A 00 00 00.
        directory.push_back(static_cast<unsigned char>(m.name.size() + 1));
        directory.insert(directory.end(), m.name.begin(), m.name.end());
        directory.push_back(0);
        PutU32(directory, static_cast<uint32_t>(start));
        PutU32(directory, static_cast<uint32_t>(offset - start));
    }
    if (ok && offset + directory.size() > 0xFFFFFFFFu) fail("Data file larger than 4 GiB");
    if (ok &&
        plat::FileWrite(fd, directory.data(), directory.size()) != static_cast<int64_t>(directory.size()))
        fail("Write failed");
    if (ok)
    {
        std::vector<unsigned char> head;
        PutU32(head, static_cast<uint32_t>(offset));
        // Only now is the directory's offset known; it overwrites the placeholder at the start of
        // the file.
        if (plat::FileSeek(fd, 0, 0) != 0 || plat::FileWrite(fd, head.data(), 4) != 4) fail("Write failed");
    }
    plat::FileClose(fd);
    if (ok && !plat::FileRename(temp.c_str(), path)) fail("Cannot rename into " + std::string(path));
    // On any failure the temporary file is removed; the rename runs only when every write
    // succeeded.
    if (!ok) plat::FileDelete(temp.c_str());
    return ok;
}
