// The run's journal "uninst.jnl": every path the run makes is listed once it is made (never a path
// that was there before), so an interrupted run is rolled back at the next start; after its commit
// line, a run is finished instead (renames, store edits and deletions can be applied again).
#include "installer/Setup.h"
#include "installer/Setup_Store.h"

#include <cerrno>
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

bool Begin()
{
    if (journalFd >= 0)
        return true;
    std::vector<std::string> made;
    if (!CreateFolderChain(g.keepFolder, false, &made))
        return false;
    journalFd = open(g.journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (journalFd < 0)
        return false;
    std::string lines;
    for (const std::string& m : made)
        lines += m + "\n";
    return WriteAll(journalFd, lines);
}

struct TJournal
{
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
    return true;
}

void RollBack(const TJournal& j)
{
    for (size_t i = j.created.size(); i-- > 0;)
    {
        const std::string& path = j.created[i];
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            rmdir(path.c_str());
        else
            unlink(path.c_str());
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

// A line of the journal holds one path or one edit.
bool JournalLine(const std::string& s)
{
    return s.find('\n') == std::string::npos && s.find('\0') == std::string::npos;
}

bool AbsoluteLine(const std::string& s)
{
    return !s.empty() && s[0] == '/' && JournalLine(s);
}
} // namespace

bool JournalAdd(const std::string& path)
{
    if (!AbsoluteLine(path))
        return false;
    if (!Begin())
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
        if (!AbsoluteLine(d))
            return false;
    if (!Begin())
        return false;
    std::string tail;
    for (const auto& [path, bytes] : files)
    {
        size_t slash = path.rfind('/');
        if (!AbsoluteLine(path) || slash == 0)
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
    ParseJournal(std::string(bytes.begin(), bytes.end()), j);
    if (j.committed)
        return; // committed: the next start finishes it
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
    {
        ShowMessage(0, "Damaged file: " + g.journalPath, "Error", MB_OK | MB_ICONSTOP);
        return -1;
    }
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
}

} // namespace setup
