// Files and folders of the install pass: path macros, destinations, folder chains, deletion of
// emptied folders, extraction from the kit archive.
#include "installer/Setup.h"
#include "platform/P_Warnings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace setup
{

namespace
{
std::string Slashes(std::string s)
{
    // Turns list separators '\' into '/'.
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string TrimSlashes(std::string s)
{
    // Strips trailing '/' or '\' but keeps a single character, so "/" stays "/".
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

bool SplitFirstMacro(const std::string& text, std::string& base, std::string& rest)
{
    struct
    {
        const char* macro;
        const std::string* value;
        bool atStart;
    } table[] = {{"<TARGETDIR>", &g.targetFolder, false},     {"<PROGRAM FILES>", &g.programFiles, false},
                 {"<WINDIR>\\<WINSYSDIR>", &g.systemFolder, true}, {"<WINSYSDIR>", &g.systemFolder, false},
                 {"<WINDIR>", &g.windowsFolder, false},       {"<UNINSTALLDIR>", &g.keepFolder, false}};
    for (auto& m : table)
    {
        size_t p = text.find(m.macro);
        if (p == std::string::npos || (m.atStart && p != 0))
            continue;
        // Text before the macro stays in base and the rest is what follows the macro:
        // "<TARGETDIR>\bin" gives the target folder and "\bin".
        base = text.substr(0, p) + *m.value;
        rest = text.substr(p + std::strlen(m.macro));
        return true;
    }
    return false;
}
} // namespace

std::string ExpandPathMacros(const std::string& text)
{
    std::string base, rest;
    // Text without a known macro is returned unchanged.
    if (!SplitFirstMacro(text, base, rest))
        return text;
    // Only the part after the macro has its separators turned into '/'.
    return base + Slashes(rest);
}

bool IsProtectedFolder(const std::string& folder)
{
    std::string f = TrimSlashes(folder);
    // Both sides are compared without trailing slashes; run folders that are empty are not
    // matched.
    for (const std::string* p : {&g.home, &g.dataHome, &g.configHome, &g.programFiles, &g.desktop, &g.programs,
                                 &g.startMenu, &g.startup})
        if (!p->empty() && TrimSlashes(*p) == f)
            return true;
    // An empty path and the root always count as protected.
    return f.empty() || f == "/";
}

bool CreateFolderChain(const std::string& path, bool journal, std::vector<std::string>* made)
{
    std::string p = TrimSlashes(path);
    // Only absolute paths are built.
    if (p.empty() || p[0] != '/')
        return false;
    // Listed first: what the run makes in it can be rolled back.
    if (journal && !JournalFolder(p))
        return false;
    // An existing folder returns before any part is made, so made stays empty.
    if (IsDirectory(p))
        return true;
    size_t pos = 1;
    for (;;)
    {
        size_t s = p.find('/', pos);
        // Each prefix in turn: "/a/b" tries "/a", then "/a/b".
        std::string part = s == std::string::npos ? p : p.substr(0, s);
        if (!IsDirectory(part))
        {
            // A file or a link standing there is not ours: the chain fails and it stays untouched.
            if (mkdir(part.c_str(), 0755) != 0)
            {
                // EEXIST is accepted only if a folder appeared there meanwhile.
                if (errno != EEXIST || !IsDirectory(part))
                    return false;
            }
            else
            {
                // A folder that cannot be journaled is removed again, so nothing unlisted stays
                // behind.
                if (journal && !JournalAdd(part))
                {
                    rmdir(part.c_str());
                    return false;
                }
                // made receives only the folders this call created.
                if (made)
                    made->push_back(part);
            }
        }
        if (s == std::string::npos)
            break;
        pos = s + 1;
    }
    // The last check confirms the whole chain ends in a folder.
    return IsDirectory(p);
}

int CreateDirectoryPath(const std::string& path)
{
    if (CreateFolderChain(path, true))
        return 1;
    // The path itself is the message text.
    ShowMessage(0, path, "Failed to create directory", MB_OK);
    return 0;
}

void RemoveEmptyFolders(std::string folder)
{
    while (!folder.empty() && folder != "/" && !IsProtectedFolder(folder))
    {
        // The first rmdir that fails, such as on a folder with entries, ends the climb.
        if (rmdir(folder.c_str()) != 0)
            return;
        // "/a" leads to an empty string, which ends the loop.
        folder = folder.substr(0, folder.rfind('/'));
    }
}

namespace
{
// The folder a path to delete is walked from: the longest of the run's folders that holds it, else
// the path's own folder.
std::string DeletionBase(const std::string& path)
{
    std::string best;
    for (const std::string* f : {&g.targetFolder, &g.keepFolder, &g.systemFolder, &g.windowsFolder, &g.programFiles,
                                 &g.programs, &g.startMenu, &g.desktop, &g.startup, &g.desktopDirectories,
                                 &g.mergedMenus})
    {
        std::string b = TrimSlashes(*f);
        // Base must strictly contain the path: with target "/opt/app", "/opt/app/bin/x" matches
        // but "/opt/apps/x" and "/opt/app" do not. One-character bases such as "/" are skipped.
        if (b.size() > 1 && b.size() > best.size() && path.size() > b.size() + 1 && path[b.size()] == '/' &&
            path.compare(0, b.size(), b) == 0)
            best = b;
    }
    if (best.empty())
    {
        size_t slash = path.rfind('/');
        // Fallback is the parent folder; "/x" gives "/".
        best = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return best;
}
} // namespace

namespace
{
enum class TEnd
{
    File,   // a file (a link stands for one); the folders it leaves empty go too
    Entry,  // whatever was made there: a file, a link, or a folder when empty
    Folder, // a folder, when empty, or a link standing there
};

// Deletes the path below base, walking from base without following a link: a link met on the way is
// deleted itself, never what it names. 1 deleted, 0 not there (or a folder not empty, or not a
// folder), -1 failed.
int DeleteWalking(const std::string& base, const std::string& path, TEnd end)
{
    std::vector<std::string> parts;
    // Splits what follows base into names, skipping empty names from doubled slashes; path is
    // taken to begin with base.
    for (size_t pos = base == "/" ? 1 : base.size() + 1; pos < path.size();)
    {
        size_t slash = path.find('/', pos);
        std::string name = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!name.empty())
            parts.push_back(name);
        pos = slash == std::string::npos ? path.size() : slash + 1;
    }
    if (parts.empty())
        return -1;
    // Folders are opened for the walk only (no read right needed); only a missing one means gone.
    auto gone = [] { return errno == ENOENT || errno == ENOTDIR ? 0 : -1; };
    // O_PATH opens a folder without read permission.
    int fd = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return gone();
    // fds[k] is the folder of parts[k - 1], opened without following a link.
    std::vector<int> fds{fd};
    int rc = 0;
    size_t depth = 0;
    for (; depth + 1 < parts.size(); ++depth)
    {
        int next = openat(fds.back(), parts[depth].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0)
        {
            fds.push_back(next);
            continue;
        }
        // errno is read before fstatat can change it.
        rc = gone();
        struct stat st;
        // An intermediate part that is a link is unlinked itself, which counts as deleted.
        if (fstatat(fds.back(), parts[depth].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            rc = unlinkat(fds.back(), parts[depth].c_str(), 0) == 0 ? 1 : -1; // the link, never what it names
        break;
    }
    if (depth + 1 == parts.size())
    {
        const int at = fds.back();
        const char* name = parts.back().c_str();
        struct stat st;
        if (end == TEnd::File)
            rc = unlinkat(at, name, 0) == 0 ? 1 : errno == ENOENT ? 0 : -1;
        else if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            rc = gone();
        else if (S_ISDIR(st.st_mode))
            rc = unlinkat(at, name, AT_REMOVEDIR) == 0 ? 1 : errno == ENOTEMPTY || errno == EEXIST ? 0 : -1;
        else if (end == TEnd::Entry || S_ISLNK(st.st_mode)) // a link where a folder was made goes itself
            rc = unlinkat(at, name, 0) == 0 ? 1 : errno == ENOENT ? 0 : -1;
    }
    // For file ends, emptied parents are removed whatever rc is.
    bool emptied = end == TEnd::File;
    for (size_t k = fds.size() - 1; k >= 1; --k)
    {
        close(fds[k]);
        // Folders close deepest first; each is then removed from its parent until one is not
        // empty.
        if (emptied && unlinkat(fds[k - 1], parts[k - 1].c_str(), AT_REMOVEDIR) != 0)
            emptied = false;
    }
    close(fds[0]);
    // Only when every walked folder went does the climb go on above base, up to a protected
    // folder.
    if (emptied)
        RemoveEmptyFolders(base);
    return rc;
}
} // namespace

int DeleteFileAndEmptyFolders(const std::string& path)
{
    return DeleteWalking(DeletionBase(path), path, TEnd::File);
}

int DeleteMadeEntry(const std::string& base, const std::string& path, bool folderOnly)
{
    return DeleteWalking(base, path, folderOnly ? TEnd::Folder : TEnd::Entry);
}

// The macro's folder, then the plain names below it (folders of the destination and of the node,
// then the file name).
bool DestinationParts(const TFileNode* node, const TFileGroup* group, std::string& base,
                      std::vector<std::string>& parts)
{
    parts.clear();
    std::string rest;
    // Fails when the destination names no known macro.
    if (!SplitFirstMacro(group->destination, base, rest))
        return false;
    base = TrimSlashes(Slashes(base));
    std::string rel = FileNodeRelativePath(node);
    // The part before the first '\' is left out: "G\data\img\a.bmp" gives middle "data\img" and
    // file "a.bmp"; "G\a.txt" gives no middle.
    size_t first = rel.find('\\'), last = rel.rfind('\\');
    std::string middle = first == std::string::npos || first == last ? "" : rel.substr(first + 1, last - first - 1);
    std::string file = last == std::string::npos ? rel : rel.substr(last + 1);
    std::string all = rest + "\\" + middle + "\\" + file;
    size_t pos = 0;
    // Splits at '\' and drops empty names, so a missing rest or middle adds no parts.
    while (pos <= all.size())
    {
        size_t bs = all.find('\\', pos);
        std::string name = all.substr(pos, bs == std::string::npos ? std::string::npos : bs - pos);
        if (!name.empty())
            parts.push_back(name);
        if (bs == std::string::npos)
            break;
        pos = bs + 1;
    }
    return !parts.empty();
}

std::string DestinationPath(const TFileNode* node, const TFileGroup* group)
{
    std::string base;
    std::vector<std::string> parts;
    // Empty string when no parts could be made.
    if (!DestinationParts(node, group, base, parts))
        return "";
    for (const std::string& p : parts)
        base += "/" + p;
    return base;
}

bool ShouldCopy(const TFileNode* node, const TFileGroup* group, const std::string& target)
{
    // A missing target is always copied.
    if (!PathExists(target))
        return true;
    // Versions are compared with t fixed at 0: with flags 8 and 64, a node of version 0 is not
    // copied and one of version 3 is.
    const uint64_t v = node->version, t = 0; // files here carry no version
    const int32_t f = group->overwrite;
    if (f & 1)
        return true;
    if (f & 8)
    {
        if (f & 64) return v > t;
        if (f & 128) return v >= t;
        if (f & 256) return v < t;
    }
    if (f & 16)
    {
        if (f & 64) return v > t;
        if (f & 128) return v >= t;
    }
    // Flags matching no rule copy.
    return true;
}

int OpenFolderBelow(const std::string& base, const std::vector<std::string>& folders, bool create)
{
    // Opened for reading, not O_PATH, because the returned fd is used to create files.
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::string path = base;
    for (const std::string& name : folders)
    {
        path += "/" + name;
        // O_NOFOLLOW makes a link standing in place of a folder fail the open.
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Only a missing folder is created; any other error fails the walk.
        if (next < 0 && errno == ENOENT && create)
        {
            // A folder that cannot be journaled is removed again. If mkdirat fails, perhaps
            // because another process made it, the open is simply retried.
            if (mkdirat(fd, name.c_str(), 0755) == 0 && !JournalAdd(path))
            {
                unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                close(fd);
                return -1;
            }
            next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // errno is kept across close so callers see the open's error.
        int err = errno;
        close(fd);
        if (next < 0)
        {
            errno = err;
            return -1;
        }
        fd = next;
    }
    // With no folders this is base's own fd; the caller closes it.
    return fd;
}

std::string TemporaryName(const std::string& name)
{
    // Hidden and per process: "a.txt" in process 1234 gives ".a.txt.setup1234".
    return "." + name + ".setup" + std::to_string(getpid());
}

int CreateJournaledTemporary(int folderFd, const std::string& folderPath, const std::string& tmpName, int mode)
{
    // O_EXCL and O_NOFOLLOW never open an existing file or link; 0600 holds until fchmod, which
    // sets mode exactly, unaffected by umask.
    int fd = openat(folderFd, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (fchmod(fd, (mode_t)mode) != 0 || !JournalAdd(folderPath + "/" + tmpName))
    {
        int err = errno;
        close(fd);
        // On failure the temporary is unlinked and errno restored.
        unlinkat(folderFd, tmpName.c_str(), 0);
        errno = err;
        return -1;
    }
    return fd;
}

bool PlaceTemporary(int folderFd, const std::string& folderPath, const std::string& tmpName, const std::string& name)
{
    struct stat st;
    // Notes whether anything, a link included, already held the name, since only new names are
    // journaled.
    bool existed = fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool renamed = false;
    if (!existed)
    {
        // RENAME_NOREPLACE fails with EEXIST if the name appeared meanwhile; any other failure
        // falls through to a plain rename.
        renamed = renameat2(folderFd, tmpName.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!renamed && errno == EEXIST)
            existed = true; // made meanwhile: replaced as a file that was there
    }
    if (!renamed)
        renamed = renameat(folderFd, tmpName.c_str(), folderFd, name.c_str()) == 0;
    if (!renamed)
    {
        int err = errno;
        unlinkat(folderFd, tmpName.c_str(), 0);
        errno = err;
        return false;
    }
    // A newly placed name that cannot be journaled is unlinked again.
    if (!existed && !JournalAdd(folderPath + "/" + name))
    {
        int err = errno;
        unlinkat(folderFd, name.c_str(), 0);
        errno = err;
        return false;
    }
    return true;
}

bool WriteFileJournaled(const std::string& path, const std::vector<uint8_t>& bytes, int mode)
{
    size_t slash = path.rfind('/');
    // Needs a '/' and a non-empty name after it.
    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash), name = path.substr(slash + 1);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const std::string tmp = TemporaryName(name);
    int fd = CreateJournaledTemporary(folderFd, folder, tmp, mode);
    bool ok = fd >= 0;
    if (ok)
    {
        // fsync before the rename, so the name never leads to unwritten data.
        ok = WriteAllBytes(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
        // close always runs, even after a failed write.
        ok = close(fd) == 0 && ok;
        if (!ok)
            unlinkat(folderFd, tmp.c_str(), 0);
        else
            ok = PlaceTemporary(folderFd, folder, tmp, name);
    }
    close(folderFd);
    return ok;
}

int ExtractMember(void* archive, const std::string& member, int folderFd, const std::string& folderPath,
                  const std::string& name, int* writeErrno)
{
    zip_t* za = (zip_t*)archive;
    // Codes: 9 no archive, 11 no such member, 2 member unreadable or damaged, 50 write failed.
    if (!za)
        return 9;
    zip_int64_t index = zip_name_locate(za, member.c_str(), 0);
    if (index < 0)
        return 11;
    zip_file_t* zf = zip_fopen_index(za, (zip_uint64_t)index, 0);
    if (!zf)
        return 2;
    int err = 0;
    const std::string tmpName = TemporaryName(name);
    // Created 0644 and raised to 0755 below when the content looks executable.
    int fd = CreateJournaledTemporary(folderFd, folderPath, tmpName, 0644);
    if (fd < 0)
    {
        if (writeErrno)
            *writeErrno = errno;
        zip_fclose(zf);
        return 50;
    }
    int rc = 0;
    bool first = true;
    char buf[65536];
    for (;;)
    {
        zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n < 0)
        {
            rc = 2; // damaged member (CRC or data)
            break;
        }
        if (n == 0)
            break;
        if (first)
        {
            first = false;
            // An ELF header or a "#!" line in the first chunk counts as executable.
            bool exec = (n >= 4 && std::memcmp(buf, "\x7f" "ELF", 4) == 0) || (n >= 2 && buf[0] == '#' && buf[1] == '!');
            if (exec)
                fchmod(fd, 0755);
        }
        if (!WriteAllBytes(fd, buf, (size_t)n))
        {
            err = errno;
            rc = 50;
            break;
        }
    }
    // A failure reported on closing the member also counts as damage.
    if (zip_fclose(zf) != 0 && rc == 0)
        rc = 2;
    if (close(fd) != 0 && rc == 0)
    {
        err = errno;
        rc = 50;
    }
    // Any failure removes the temporary; success gives it its name.
    if (rc != 0)
        unlinkat(folderFd, tmpName.c_str(), 0);
    else if (!PlaceTemporary(folderFd, folderPath, tmpName, name))
    {
        err = errno;
        rc = 50;
    }
    // writeErrno is set only for code 50.
    if (writeErrno && rc == 50)
        *writeErrno = err;
    return rc;
}

void* OpenArchive(const std::string& path, std::string* why)
{
    int err = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency on open.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za && why)
    {
        zip_error_t e;
        // libzip's error code is turned into its text.
        zip_error_init_with_code(&e, err);
        *why = zip_error_strerror(&e);
        zip_error_fini(&e);
    }
    return za;
}

void CloseArchive(void* archive)
{
    // zip_discard closes without writing anything back.
    if (archive)
        zip_discard((zip_t*)archive);
}

int ExtractFromArchive(const std::string& archive, const std::string& member, const std::string& output)
{
    void* za = OpenArchive(archive);
    if (!za)
        return 9;
    size_t slash = output.rfind('/');
    // "/x" gives folder "/".
    std::string folder = slash == 0 ? "/" : output.substr(0, slash);
    // The folder is journaled before it is opened, so what is extracted into it can be rolled
    // back; either failure gives 50.
    int fd = JournalFolder(folder) ? open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    int rc = fd < 0 ? 50 : ExtractMember(za, member, fd, folder, output.substr(slash + 1));
    if (fd >= 0)
        close(fd);
    CloseArchive(za);
    return rc;
}

namespace
{
std::string ExistingAncestor(std::string p)
{
    // Walks up an absolute path to the nearest existing folder; an empty result stands for "/".
    while (!p.empty() && !PathExists(p))
        p = p.substr(0, p.rfind('/'));
    return p.empty() ? "/" : p;
}
} // namespace

uint32_t DiskFreeKiB(const std::string& path)
{
    struct statvfs s;
    if (statvfs(ExistingAncestor(path).c_str(), &s) != 0)
        return 0xFFFFFFFFu;
    // Blocks open to unprivileged users times fragment size; results cap at 0xFFFFFFFE so they
    // never equal the failure value.
    uint64_t kib = (uint64_t)s.f_bavail * s.f_frsize / 1024;
    return kib > 0xFFFFFFFEull ? 0xFFFFFFFEu : (uint32_t)kib;
}

uint64_t DiskFreeKiB64(const std::string& path)
{
    struct statvfs s;
    if (statvfs(ExistingAncestor(path).c_str(), &s) != 0)
        return ~0ull;
    // Uncapped; ~0 means statvfs failed.
    return (uint64_t)s.f_bavail * s.f_frsize / 1024;
}

std::string DriveRoot(const std::string& path)
{
    // The mount point: the highest existing ancestor on the same device.
    std::string p = ExistingAncestor(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return "/";
    dev_t dev = st.st_dev;
    // Climbs while the parent is on the same device: with "/home" mounted apart, "/home/u/x" stops
    // at "/home".
    while (p != "/" && !p.empty())
    {
        std::string up = p.substr(0, p.rfind('/'));
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        if (up.empty())
            up = "/";
        VORNK_GCC_RESTORE
        if (stat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        p = up;
    }
    // A trailing slash is added; the root stays "/".
    return p == "/" ? "/" : p + "/";
}

} // namespace setup

namespace setup
{
bool WriteZipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                     bool store)
{
    // Any old archive is removed first, since ZIP_EXCL fails on an existing file.
    unlink(path.c_str());
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za)
        return false;
    for (const auto& [name, file] : members)
    {
        // The whole file, from offset 0 to its end, is the member's source.
        zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
        zip_int64_t idx = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0)
        {
            // A source not taken by zip_file_add is freed here; zip_discard then leaves no archive
            // written.
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
        if (store)
            zip_set_file_compression(za, (zip_uint64_t)idx, ZIP_CM_STORE, 0);
    }
    // Members are written when the archive is closed; a failure there returns false.
    return zip_close(za) == 0;
}
} // namespace setup
