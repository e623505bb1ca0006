// The run's journal "uninst.jnl": every path the run makes is listed once it is made (never a path
// that was there before), so an interrupted run is rolled back at the next start; after its commit
// line, a run is finished instead (renames, store edits and deletions can be applied again). A line
// "@folder" names a folder the run makes things in, the ones every start knows (the keep folder, the
// menu and desktop folders, the registry file) included. A journal naming a path outside its folders
// and the ones this start knows cannot be trusted: nothing of it is done, and it is set aside.
#include "installer/Setup.h"
#include "installer/Setup_Store.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup
{

void (*g_journalStepHook)(int step) = nullptr;

namespace
{
int journalFd = -1;
int stepCount = 0;
std::vector<std::string> listedFolders; // this journal's "@" lines

void Step()
{
    ++stepCount;
    if (g_journalStepHook)
        g_journalStepHook(stepCount);
}

bool WriteAll(int fd, const std::string& s)
{
    return WriteAllBytes(fd, s.data(), s.size());
}

// A line of the journal holds one path or one edit.
bool JournalLine(const std::string& s)
{
    return s.find('\n') == std::string::npos && s.find('\0') == std::string::npos;
}

bool AbsoluteLine(const std::string& s)
{
    return !s.empty() && s[0] == '/' && JournalLine(s);
}

// An absolute path of plain parts (none empty, "." or ".."), not "/" itself.
bool CleanPath(const std::string& p)
{
    if (p.size() < 2 || !AbsoluteLine(p))
        return false;
    for (size_t s = 0; s < p.size();)
    {
        size_t e = p.find('/', s + 1);
        if (e == std::string::npos)
            e = p.size();
        const std::string part = p.substr(s + 1, e - s - 1);
        if (part.empty() || part == "." || part == "..")
            return false;
        s = e;
    }
    return true;
}

bool Below(const std::string& folder, const std::string& path)
{
    return path.size() > folder.size() + 1 && path[folder.size()] == '/' && path.compare(0, folder.size(), folder) == 0;
}

std::string Trimmed(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The folders of a run that every start knows.
std::vector<std::string> KnownFolders()
{
    std::vector<std::string> out;
    for (const std::string* f : {&g.keepFolder, &g.programs, &g.startMenu, &g.desktopDirectories, &g.mergedMenus,
                                 &g.desktop, &g.startup, &g.registryPath})
        if (CleanPath(Trimmed(*f)) && std::find(out.begin(), out.end(), Trimmed(*f)) == out.end())
            out.push_back(Trimmed(*f));
    return out;
}

// A path a run may have made: in one of its folders, one of them, or a folder above one.
bool MayBeMade(const std::vector<std::string>& folders, const std::string& p)
{
    if (!CleanPath(p))
        return false;
    for (const std::string& f : folders)
        if (p == f || Below(f, p) || Below(p, f))
            return true;
    return false;
}

bool Inside(const std::vector<std::string>& folders, const std::string& p)
{
    if (!CleanPath(p))
        return false;
    for (const std::string& f : folders)
        if (Below(f, p))
            return true;
    return false;
}

bool InKeepFolder(const std::string& p)
{
    const std::string keep = Trimmed(g.keepFolder);
    return CleanPath(p) && (p == keep || Below(keep, p));
}

std::vector<std::string> RunFolders()
{
    std::vector<std::string> folders = KnownFolders();
    folders.insert(folders.end(), listedFolders.begin(), listedFolders.end());
    return folders;
}

bool Begin()
{
    if (journalFd >= 0)
        return true;
    listedFolders.clear();
    std::vector<std::string> made;
    if (!CreateFolderChain(g.keepFolder, false, &made))
        return false;
    journalFd = open(g.journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (journalFd < 0)
        return false;
    // The folders every start knows are named too: the next start judges the journal by what it
    // says, also when one of them moved or went meanwhile.
    std::string lines;
    for (const std::string& f : KnownFolders())
    {
        lines += "@" + f + "\n";
        listedFolders.push_back(f);
    }
    for (const std::string& m : made)
        lines += m + "\n";
    return WriteAll(journalFd, lines);
}

struct TJournal
{
    std::vector<std::string> folders; // the run's folders: its "@" lines and the known ones
    std::vector<std::string> created;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> edits, deletions;
    bool committed = false;
};

bool ParseJournal(const std::string& text, TJournal& j)
{
    size_t p = 0;
    while (p < text.size())
    {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            break; // an unterminated last line never happened
        std::string line = text.substr(p, e - p);
        p = e + 1;
        if (j.committed || line.empty() || line.find('\0') != std::string::npos)
            return false;
        bool commitPart = !j.renames.empty() || !j.edits.empty() || !j.deletions.empty();
        if (line[0] == '/' && !commitPart)
            j.created.push_back(line);
        else if (line[0] == '@' && !commitPart && CleanPath(line.substr(1)))
            j.folders.push_back(line.substr(1));
        else if (line[0] == '>')
        {
            size_t tab = line.find('\t');
            if (tab == std::string::npos || line[1] != '/' || tab + 1 >= line.size() || line[tab + 1] != '/')
                return false;
            j.renames.emplace_back(line.substr(1, tab - 1), line.substr(tab + 1));
        }
        else if (line[0] == '=' && ValidEdit(line.substr(1)))
            j.edits.push_back(line.substr(1));
        else if (line[0] == '~' && line.size() > 1 && line[1] == '/')
            j.deletions.push_back(line.substr(1));
        else if (line == "commit")
            j.committed = true;
        else
            return false;
    }
    // Nothing outside the run's folders: renames within them, deletions in the keep folder.
    const std::vector<std::string> known = KnownFolders();
    j.folders.insert(j.folders.end(), known.begin(), known.end());
    for (const std::string& c : j.created)
        if (!MayBeMade(j.folders, c))
            return false;
    for (const auto& [from, to] : j.renames)
        if (!Inside(j.folders, from) || !Inside(j.folders, to))
            return false;
    for (const std::string& d : j.deletions)
        if (!InKeepFolder(d))
            return false;
    return true;
}

std::string Parent(const std::string& path)
{
    return path.substr(0, std::max<size_t>(path.rfind('/'), 1));
}

void RollBack(const TJournal& j)
{
    const std::set<std::string> made(j.created.begin(), j.created.end());
    const std::string home = Trimmed(g.home);
    for (size_t i = j.created.size(); i-- > 0;)
    {
        // Walked from the widest of the run's folders holding it; those folders, and the folders
        // above them, go only as empty folders.
        const std::string& path = j.created[i];
        std::string base;
        bool folderOnly = false;
        for (const std::string& f : j.folders)
        {
            if (Below(f, path) && (base.empty() || f.size() < base.size()))
                base = f;
            folderOnly = folderOnly || f == path || Below(path, f);
        }
        if (base.empty())
            base = Parent(path);
        // A folder the run made is never followed as a link, the base and the folders above it
        // included: the walk starts above the first of them (HOME and the folders above it were there).
        for (size_t s = path.find('/', 1); s != std::string::npos && s <= base.size(); s = path.find('/', s + 1))
        {
            const std::string up = path.substr(0, s);
            if (up != home && !Below(up, home) && made.count(up))
            {
                base = Parent(up);
                break;
            }
        }
        DeleteMadeEntry(base, path, folderOnly);
    }
}

// Applies a committed journal; false when a part of it could not be applied (it can be applied again).
bool Finish(const TJournal& j)
{
    bool ok = true;
    for (const auto& [from, to] : j.renames)
        if (PathExists(from))
        {
            ok = rename(from.c_str(), to.c_str()) == 0 && ok;
            Step();
        }
    if (!j.edits.empty())
    {
        TRegistryStore store = LoadStore(g.registryPath);
        for (const std::string& e : j.edits)
            ok = ApplyEdit(store, e) && ok;
        ok = SaveStore(g.registryPath, store) && ok;
        Step();
    }
    for (const std::string& d : j.deletions)
    {
        struct stat st;
        if (lstat(d.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ok = (rmdir(d.c_str()) == 0 || errno == ENOTEMPTY || errno == EEXIST) && ok; // what else is there stays
        else
            ok = unlink(d.c_str()) == 0 && ok;
    }
    return ok;
}

// A journal that cannot be trusted deletes nothing: it is kept beside itself, never over another one,
// and the start goes on. 0, or -1 when it could not be moved (it is read again at the next start).
int SetAside()
{
    std::string aside;
    bool moved = false;
    for (int n = 1; n < 100 && !moved; ++n)
    {
        aside = g.journalPath + ".bad" + (n > 1 ? std::to_string(n) : "");
        if (renameat2(AT_FDCWD, g.journalPath.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            moved = true;
        else if (errno == EINVAL) // a file system without RENAME_NOREPLACE
        {
            if (PathExists(aside))
                continue;
            moved = rename(g.journalPath.c_str(), aside.c_str()) == 0;
            if (!moved)
                break;
        }
        else if (errno != EEXIST)
            break;
    }
    ShowMessage(0,
                "Damaged file: " + g.journalPath +
                    "\nSetup cannot trust this journal of an interrupted run and rolled nothing back:\nwhat that run "
                    "made may still be there. " +
                    (moved ? "The journal, which lists it, is kept as\n" + aside : "The journal lists it."),
                "Error", MB_OK | MB_ICONSTOP);
    return moved ? 0 : -1;
}
} // namespace

bool JournalFolder(const std::string& folder)
{
    if (!CleanPath(folder))
        return false;
    for (const std::string& f : KnownFolders())
        if (folder == f || Below(f, folder))
            return true;
    if (!Begin())
        return false;
    for (const std::string& f : listedFolders)
        if (folder == f || Below(f, folder))
            return true;
    if (!WriteAll(journalFd, "@" + folder + "\n"))
        return false;
    listedFolders.push_back(folder);
    return true;
}

bool JournalAdd(const std::string& path)
{
    if (!Begin())
        return false;
    if (!MayBeMade(RunFolders(), path))
        return false;
    bool ok = WriteAll(journalFd, path + "\n");
    Step();
    return ok;
}

bool JournalActive()
{
    return journalFd >= 0;
}

bool JournalCommit(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                   const std::vector<std::string>& edits, const std::vector<std::string>& deletions)
{
    // What cannot be applied is refused before the commit line: the run is then rolled back.
    for (const std::string& e : edits)
        if (!JournalLine(e) || !ValidEdit(e))
            return false;
    for (const std::string& d : deletions)
        if (!InKeepFolder(d))
            return false;
    if (!Begin())
        return false;
    std::string tail;
    for (const auto& [path, bytes] : files)
    {
        size_t slash = path.rfind('/');
        if (!Inside(RunFolders(), path))
            return false;
        const std::string folder = path.substr(0, slash), tmp = TemporaryName(path.substr(slash + 1));
        int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int fd = folderFd < 0 ? -1 : CreateJournaledTemporary(folderFd, folder, tmp, 0644);
        bool ok = fd >= 0 && WriteAllBytes(fd, bytes.data(), bytes.size());
        if (fd >= 0)
            ok = close(fd) == 0 && ok;
        if (folderFd >= 0)
            close(folderFd);
        if (!ok)
            return false;
        tail += ">" + folder + "/" + tmp + "\t" + path + "\n";
    }
    if (syncfs(journalFd) != 0)
        return false;
    Step();
    for (const std::string& e : edits)
        tail += "=" + e + "\n";
    for (const std::string& d : deletions)
        tail += "~" + d + "\n";
    tail += "commit\n";
    if (!WriteAll(journalFd, tail) || fdatasync(journalFd) != 0)
        return false;
    Step();
    // From here the run is committed: what is not applied now stays in the journal for the next start.
    TJournal j;
    std::vector<uint8_t> bytes;
    const bool applied = ReadWholeFile(g.journalPath, bytes) &&
                         ParseJournal(std::string(bytes.begin(), bytes.end()), j) && j.committed && Finish(j);
    close(journalFd);
    journalFd = -1;
    if (!applied)
        return false;
    unlink(g.journalPath.c_str());
    Step();
    RemoveEmptyFolders(g.keepFolder);
    return true;
}

void JournalRollback()
{
    if (journalFd >= 0)
    {
        close(journalFd);
        journalFd = -1;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(g.journalPath, bytes))
        return;
    TJournal j;
    if (!ParseJournal(std::string(bytes.begin(), bytes.end()), j) || j.committed)
        return; // untrusted: the next start says so; committed: the next start finishes it
    RollBack(j);
    unlink(g.journalPath.c_str());
    RemoveEmptyFolders(g.keepFolder);
}

int RecoverJournal()
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(g.journalPath, bytes))
        return 0;
    TJournal j;
    if (!ParseJournal(std::string(bytes.begin(), bytes.end()), j))
        return SetAside();
    if (j.committed)
    {
        if (!Finish(j))
        {
            ShowMessage(0, "Instalation LOG file error!", "Error !", MB_OK | MB_ICONSTOP);
            return -1; // kept: the next start tries again
        }
    }
    else
        RollBack(j);
    unlink(g.journalPath.c_str());
    RemoveEmptyFolders(g.keepFolder);
    return 1;
}

void ResetJournalForTests()
{
    if (journalFd >= 0)
        close(journalFd);
    journalFd = -1;
    stepCount = 0;
    listedFolders.clear();
}

} // namespace setup
