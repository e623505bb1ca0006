// The uninstall log "uninst.lst" and the list of files setup owns ("uninst.files").
#include "installer/Setup.h"

#include <algorithm>
#include <cstring>

namespace setup
{

namespace
{
// The header field is kMagicSize bytes: this text followed by zero padding, written and compared
// the same way. kBuffer is the fixed size of each folder field.
const char kLogMagic[] = "ROZEdaduderoze uninstall log";
const size_t kMagicSize = 43;
const size_t kBuffer = 3000;
const char kFilesMagic[] = "ROZEdaduderoze owned files";

// Little-endian, four bytes. Example: 1 gives 01 00 00 00.
void PutInt(std::vector<uint8_t>& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}

// Writes a count, then each string as its length including the NUL, its Windows-1252 bytes and the
// NUL. Example: "ab" gives 03 00 00 00 'a' 'b' 00.
void PutList(std::vector<uint8_t>& b, const PtrList& list)
{
    PutInt(b, list.Count());
    for (std::string* s : Each<std::string>(list))
    {
        std::string raw = Utf8ToCp1252(*s);
        PutInt(b, (int32_t)raw.size() + 1);
        b.insert(b.end(), raw.begin(), raw.end());
        b.push_back(0);
    }
}

void PutBuffer(std::vector<uint8_t>& b, const std::string& utf8)
{
    std::string raw = Utf8ToCp1252(utf8);
    // Cutting the text to kBuffer-1 bytes keeps at least one NUL in the 3000-byte field, which
    // TLogReader::Buffer requires.
    raw.resize(std::min(raw.size(), kBuffer - 1));
    b.insert(b.end(), raw.begin(), raw.end());
    b.insert(b.end(), kBuffer - raw.size(), 0);
}

// A cursor over the log bytes. Each read checks what is left before touching the bytes and
// advances pos only on success.
struct TLogReader
{
    const std::vector<uint8_t>& b;
    size_t pos;
    size_t Left() const { return b.size() - pos; }
    bool Int(int32_t& v)
    {
        if (Left() < 4)
            return false;
        v = (int32_t)((uint32_t)b[pos] | (uint32_t)b[pos + 1] << 8 | (uint32_t)b[pos + 2] << 16 |
                      (uint32_t)b[pos + 3] << 24);
        pos += 4;
        return true;
    }
    // One list; false on damage.
    bool List(PtrList& out, PtrList* copy)
    {
        int32_t count = 0;
        if (!Int(count))
            return false;
        // Each entry needs at least its 4-byte length, so a count above Left()/4 cannot fit and is
        // refused before any allocation. A zero or negative count reads as an empty list.
        if (count > 0 && (size_t)count > Left() / 4)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t n;
            if (!Int(n))
                return false;
            if (n <= 0)
                break; // ends the list early, as designed
            if ((size_t)n > Left() || n > 65536)
                return false;
            const char* p = (const char*)b.data() + pos;
            // The entry must hold a NUL within its declared length. The string ends at the first
            // NUL, but pos still advances by the full n.
            if (std::memchr(p, 0, (size_t)n) == nullptr)
                return false;
            std::string s = Cp1252ToUtf8(std::string(p));
            pos += (size_t)n;
            out.AddTail(new std::string(s));
            // The copy gets its own string objects, so each list owns and frees its own.
            if (copy)
                copy->AddTail(new std::string(s));
        }
        return true;
    }
    bool Buffer(std::string& out)
    {
        if (Left() < kBuffer)
            return false;
        const char* p = (const char*)b.data() + pos;
        if (std::memchr(p, 0, kBuffer) == nullptr)
            return false;
        out = Cp1252ToUtf8(std::string(p));
        pos += kBuffer;
        return true;
    }
};
} // namespace

// Layout: padded magic, version 1, components, groups, program folder, target folder, language
// table index. ParseUninstallLog reads the fields in this same order.
std::vector<uint8_t> EncodeUninstallLog()
{
    std::vector<uint8_t> b(kMagicSize, 0);
    std::memcpy(b.data(), kLogMagic, sizeof kLogMagic);
    PutInt(b, 1);
    PutList(b, g.installedComponentsNew);
    PutList(b, g.installedGroups);
    PutBuffer(b, g.programFolderName);
    PutBuffer(b, g.targetFolder);
    PutInt(b, CurrentLanguageTableIndex());
    return b;
}

int WriteUninstallLog(const std::string& path)
{
    if (!WriteFileAtomic(path, EncodeUninstallLog()))
    {
        ShowMessage(0, "Instalation LOG file error!", "Error !", MB_OK | MB_ICONSTOP);
        return -1;
    }
    return 1;
}

bool ParseUninstallLog(const std::vector<uint8_t>& bytes)
{
    // Cleared before any check, so every failed parse leaves these three lists empty.
    FreeStringList(g.installedComponentsAtStart);
    FreeStringList(g.installedGroups);
    FreeStringList(g.installedGroupsAtStart);
    char magic[kMagicSize] = {};
    if (!bytes.empty())
        std::memcpy(magic, bytes.data(), std::min(bytes.size(), kMagicSize));
    char want[kMagicSize] = {};
    std::memcpy(want, kLogMagic, sizeof kLogMagic);
    bool ok = bytes.size() >= kMagicSize && std::memcmp(magic, want, kMagicSize) == 0;
    if (!ok)
    {
        ShowMessage(0, "Unknow file format", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    TLogReader r{bytes, kMagicSize};
    // Preset to 1000, so a file that ends right after the magic fails r.Int, keeps 1000, and is
    // reported as newer than the program.
    int32_t version = 1000;
    r.Int(version);
    if (version >= 2)
    {
        ShowMessage(0, "Version is newer than program", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    std::string folder, target;
    std::vector<std::string> folderParts;
    int32_t language = 0;
    // Versions below 2, including 0 and negatives, are read. The target folder must be absolute,
    // and the program folder must split into plain names; an empty folder is allowed.
    ok = r.List(g.installedComponentsAtStart, nullptr) && r.List(g.installedGroups, &g.installedGroupsAtStart) &&
         r.Buffer(folder) && r.Buffer(target) && r.Int(language) && !target.empty() && target[0] == '/' &&
         SplitFolderName(folder, folderParts);
    if (!ok)
    {
        FreeStringList(g.installedComponentsAtStart);
        FreeStringList(g.installedGroups);
        FreeStringList(g.installedGroupsAtStart);
        ShowMessage(0, "Unknow file format", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    g.programFolderName = folder;
    g.targetFolder = target;
    // The language chosen then is kept; the language dialog chooses again.
    return true;
}

bool ReadUninstallLog()
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(g.logPath, bytes))
    {
        ShowMessage(0, g.logPath + " UnInstalation LOG file error!", "FATAL Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!ParseUninstallLog(bytes))
        return false;
    // Derived only after a successful parse, from the lists and folders just loaded.
    DeriveKeepPaths();
    return true;
}

// After the header line there must be one absolute path per line, each ending in '\n'. An empty or
// relative line, a NUL, or a missing final newline fails the whole text, with out left partly
// filled.
bool ParseOwnedFiles(const std::string& text, std::vector<std::string>& out)
{
    out.clear();
    std::string head = std::string(kFilesMagic) + "\n";
    if (text.compare(0, head.size(), head) != 0)
        return false;
    size_t p = head.size();
    while (p < text.size())
    {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            return false; // unterminated
        std::string line = text.substr(p, e - p);
        if (line.empty() || line[0] != '/' || line.find('\0') != std::string::npos)
            return false;
        out.push_back(line);
        p = e + 1;
    }
    return true;
}

std::string EncodeOwnedFiles(const std::vector<std::string>& files)
{
    std::string s = std::string(kFilesMagic) + "\n";
    for (const std::string& f : files)
        s += f + "\n";
    return s;
}

void AddOwnedFile(const std::string& path)
{
    // Linear search keeps each path once; DropOwnedFile removes every copy.
    if (std::find(g.ownedFiles.begin(), g.ownedFiles.end(), path) == g.ownedFiles.end())
        g.ownedFiles.push_back(path);
}

void DropOwnedFile(const std::string& path)
{
    g.ownedFiles.erase(std::remove(g.ownedFiles.begin(), g.ownedFiles.end(), path), g.ownedFiles.end());
}

} // namespace setup

namespace setup
{
bool ReadOwnedFilesList()
{
    g.ownedFiles.clear();
    // ownedFilesLoaded becomes true only after a successful parse. It stays false both when the
    // file is absent and when it is damaged.
    g.ownedFilesLoaded = false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(g.filesPath, bytes))
        return true; // none: removal takes every file of a removed group
    if (!ParseOwnedFiles(std::string(bytes.begin(), bytes.end()), g.ownedFiles))
    {
        ShowMessage(0, "Damaged file: " + g.filesPath, "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    g.ownedFilesLoaded = true;
    return true;
}
} // namespace setup
