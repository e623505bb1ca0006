// The install pass: what to install and remove, file by file, then shortcuts, registry entries,
// the Uninstall entry, and the commit.
#include "installer/Setup.h"
#include "installer/Setup_Store.h"

#include "platform/P_Window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace setup
{

bool IsOsAllowed(int32_t mask)
{
    (void)mask; // the OS code here is -1: every mask passes
    return true;
}

// An empty mask admits every language; otherwise the character at the current language index
// decides. For example, with mask "101", index 1 reads '0' and the group is skipped, and index 3
// is past the end and is skipped too.
bool GroupLanguageIncluded(const TFileGroup* group)
{
    const std::string& m = group->languageMask;
    if (m.empty())
        return true;
    return g.languageIndex < (int)m.size() && m[g.languageIndex] != '0';
}

namespace
{
// The list holds each component at most once, so its files are processed once per pass.
void AddOnce(PtrList& list, TComponent* c)
{
    if (!list.Find(c))
        list.AddTail(c);
}

// Paths are compared without regard to case. The new string belongs to the list and is freed by
// FreeStringList in BuildSelectionLists.
void AddPath(const std::string& path)
{
    if (!ListHasNoCase(g.installedComponentsNew, path))
        g.installedComponentsNew.AddTail(new std::string(path));
}

// Children and components listed in "together" are visited before the component itself, so they
// come earlier in toInstall and toRemove. A null from FindComponent ends the visit at the first
// check.
void Visit(TComponent* c, std::set<TComponent*>& seen)
{
    if (!c || !seen.insert(c).second)
        return; // a cycle of components processed together visits each once
    for (TComponent* x : Each<TComponent>(c->children))
        Visit(x, seen);
    for (std::string* name : Each<std::string>(c->together))
        Visit(FindComponent(g.script.components, *name), seen);
    if (!c->parent)
        return; // the root is only a container
    std::string path = ComponentPath(c);
    bool was = ListHasNoCase(g.installedComponentsAtStart, path);
    bool sel = c->selected != 0;
    // On a first install, only selection matters: every selected component is installed and
    // recorded.
    if (!g.maintenance)
    {
        if (sel)
        {
            AddOnce(g.toInstall, c);
            AddPath(path);
        }
        return;
    }
    switch (g.runMode)
    {
    // Mode 1 reinstalls every component that was installed at start, while the new record keeps
    // only the selected ones.
    case 1:
        if (was)
            AddOnce(g.toInstall, c);
        if (sel)
            AddPath(path);
        break;
    // Mode 2 removes everything installed at start, whatever is selected.
    case 2:
        if (was)
            AddOnce(g.toRemove, c);
        break;
    // Other modes compare the state at start with the selection: kept components are only
    // recorded, newly selected ones are installed, and deselected ones are removed.
    default:
        if (sel && was)
            AddPath(path);
        else if (sel)
        {
            AddOnce(g.toInstall, c);
            AddPath(path);
        }
        else if (was)
            AddOnce(g.toRemove, c);
        break;
    }
}

// Nodes are walked children first, and only kind-2 nodes (files) reach f. f is copied at each
// level, but the lambdas used here capture by reference, so their counters stay shared.
template <class F> void ForEachFile(TFileNode* n, F f)
{
    for (TFileNode* c : Each<TFileNode>(n->children))
        ForEachFile(c, f);
    if (n->kind == 2)
        f(n);
}

// A group that a component staying installed also names is kept.
bool GroupStillWanted(const std::string& group)
{
    // Checks every descendant of the root, not the root itself. A group survives removal when some
    // component in the new installed list still names it.
    std::function<bool(TComponent*)> walk = [&](TComponent* c) -> bool {
        for (TComponent* x : Each<TComponent>(c->children))
        {
            if (ListHasNoCase(g.installedComponentsNew, ComponentPath(x)) && ListHas(x->groups, group))
                return true;
            if (walk(x))
                return true;
        }
        return false;
    };
    return g.script.components && walk(g.script.components);
}

// Hands control to the host callback between files. A termination request becomes g.abort, which
// the file and group loops check.
void Pump()
{
    if (g.pump)
        g.pump();
    if (plat::IsTerminationRequested())
        g.abort = 1;
}

// Why a copy failed, for the second line of the box.
std::string CopyFailureReason(int rc, int err)
{
    // Codes 2, 9 and 11 come from ExtractMember. Any other code, including the 50 returned for a
    // folder failure, is explained by strerror of the saved errno.
    switch (rc)
    {
    case 2: return "the archive's copy of the file is damaged";
    case 9: return "the archive cannot be read";
    case 11: return "the file is missing from the archive";
    default: return std::strerror(err);
    }
}

// The "CANT COPY" box, offering a retry: true when the user retries.
bool AskCopyRetry(const std::string& line, const std::string& why)
{
    return ShowMessage(0, line + "\n" + why, "Failed to copy file", MB_RETRYCANCEL | MB_ICONSTOP) == IDRETRY;
}

// One try: the folders, then the member into place. 0, or the extraction's code with errno in err.
int CopyFromArchive(const std::string& base, const std::vector<std::string>& folders, const std::string& member,
                    const std::string& name, int& err)
{
    // Cleared so that a successful try leaves err at 0.
    err = 0;
    if (!CreateDirectoryPath(base))
    {
        err = errno;
        return 50;
    }
    int fd = OpenFolderBelow(base, folders, true);
    if (fd < 0)
    {
        err = errno;
        return 50;
    }
    // Only the text form of the folder is built here. For example, base "/opt/app" with folders
    // {"bin","lib"} gives "/opt/app/bin/lib".
    std::string folder = base;
    for (const std::string& p : folders)
        folder += "/" + p;
    int rc = ExtractMember(g.archive, member, fd, folder, name, &err);
    // The folder descriptor is closed whatever the extraction returned.
    close(fd);
    return rc;
}

// False when the file could not be copied and the user gave up: the install ends.
bool InstallFile(TFileNode* node, TFileGroup* group)
{
    std::string base;
    std::vector<std::string> parts;
    std::string target = DestinationPath(node, group);
    std::string member = FileNodeRelativePath(node);
    // Member names in the archive use '/'. For example, "bin\tool" becomes "bin/tool".
    for (char& c : member)
        if (c == '\\')
            c = '/';
    g.progressFile = target;
    // The entry is pushed first and then rewritten through back() when the copy is skipped or
    // fails.
    g.report.push_back(target);
    if (!ShouldCopy(node, group, target))
    {
        g.report.back() = "Unnecessary overwrite " + target;
        return true;
    }
    // The last part is the file name; the parts before it are folders below base.
    DestinationParts(node, group, base, parts);
    std::string name = parts.back();
    parts.pop_back();
    // Retries until the copy succeeds or the user cancels.
    for (;;)
    {
        int err = 0;
        int rc = CopyFromArchive(base, parts, member, name, err);
        if (rc == 0)
            break;
        g.report.back() = "CANT COPY " + target;
        if (!AskCopyRetry(g.report.back(), CopyFailureReason(rc, err)))
            return false;
    }
    // Recording the target lets a later removal delete it, because the removal branch deletes only
    // files in ownedFiles.
    AddOwnedFile(target);
    return true;
}

// Action 1 installs and any other value removes. A failing child sets g.abort and passes false up
// every level; folders only recurse.
bool InstallFileEntry(TFileNode* node, TFileGroup* group, int action)
{
    if (g.abort)
        return true;
    for (TFileNode* c : Each<TFileNode>(node->children))
        if (!InstallFileEntry(c, group, action))
        {
            g.abort = 1;
            return false;
        }
    if (node->kind != 2)
        return true;
    // Only file nodes advance the counter, matching the counts used for progressRange.
    g.progressCounter++;
    if (action == 1)
    {
        if (!InstallFile(node, group))
            return false;
        // Self-registration has no counterpart here.
        if (group->registerFlag == 1)
            g.report.push_back("Registered " + DestinationPath(node, group) + " failed");
    }
    else
    {
        std::string target = DestinationPath(node, group);
        g.progressFile = target;
        if (group->shared)
            g.report.push_back("Shared file " + target);
        else if (std::find(g.ownedFiles.begin(), g.ownedFiles.end(), target) == g.ownedFiles.end())
            g.report.push_back(target); // not written by setup: stays
        else
        {
            bool gone = DeleteFileAndEmptyFolders(target) >= 0; // missing counts as deleted
            if (gone)
                DropOwnedFile(target);
            else
                ++g.notDeleted;
            g.report.push_back(std::string(gone ? "Delete  " : "CANT Delete  ") + target);
        }
    }
    Pump();
    return true;
}

// installedGroups gets each name once on install. Removal deletes and frees the first matching
// entry. On abort this returns true, so the caller also checks g.abort.
bool ProcessFileGroup(TFileGroup* group, int action)
{
    if (g.abort)
        return true;
    if (action == 1)
    {
        if (!ListHas(g.installedGroups, group->name))
            g.installedGroups.AddTail(new std::string(group->name));
    }
    else
    {
        for (PtrNode* n = g.installedGroups.First(); n; n = n->next)
            if (*(std::string*)n->data == group->name)
            {
                delete (std::string*)n->data;
                g.installedGroups.RemoveNode(n);
                break;
            }
    }
    return InstallFileEntry(group->root, group, action);
}

bool ProcessComponent(TComponent* c, bool installing)
{
    if (g.abort)
        return false;
    std::string text;
    // A looked-up text is used only when LookupText returns 2; otherwise a generic label is built
    // from the component name.
    if (!c->progressKey.empty() && LookupText(text, c->progressKey.c_str()) == 2)
        g.progressComponent = text;
    else
        g.progressComponent = std::string(installing ? "Installing" : "UnInstalling") + " " + c->name;
    for (std::string* name : Each<std::string>(c->groups))
    {
        TFileGroup* group = FindFileGroup(*name);
        if (!group || !IsOsAllowed(group->osMask))
            continue;
        int action;
        if (installing)
        {
            if (!GroupLanguageIncluded(group))
                continue;
            action = 1;
        }
        else
        {
            // Skips groups never recorded as installed, and groups another staying component still
            // names, so shared files survive.
            if (!ListHas(g.installedGroups, group->name) || GroupStillWanted(group->name))
                continue;
            action = 0;
        }
        if (!ProcessFileGroup(group, action) || g.abort)
        {
            g.abort = 1;
            return false;
        }
    }
    return true;
}
} // namespace

// Empty() only unlinks the components, while the path strings are freed. Both are rebuilt from the
// script tree.
void BuildSelectionLists()
{
    g.toInstall.Empty();
    g.toRemove.Empty();
    FreeStringList(g.installedComponentsNew);
    std::set<TComponent*> seen;
    Visit(g.script.components, seen);
}

// The size counts only files whose destination shares the target folder's drive root. The lists
// are emptied afterwards, so the caller must rebuild them.
int CountFilesToInstall(int64_t* sizeKiB)
{
    BuildSelectionLists();
    int files = 0;
    int64_t kib = 0;
    std::string root = DriveRoot(g.targetFolder);
    for (TComponent* c : Each<TComponent>(g.toInstall))
    {
        // In mode 1, toInstall can hold unselected components; their files are not counted here.
        if (!c->selected)
            continue;
        for (std::string* name : Each<std::string>(c->groups))
        {
            TFileGroup* group = FindFileGroup(*name);
            if (!group || !IsOsAllowed(group->osMask) || !GroupLanguageIncluded(group))
                continue;
            ForEachFile(group->root, [&](TFileNode* n) {
                ++files;
                if (DriveRoot(DestinationPath(n, group)) == root)
                    kib += n->sizeKiB;
            });
        }
    }
    g.toInstall.Empty();
    g.toRemove.Empty();
    if (sizeKiB)
        *sizeKiB = kib;
    return files;
}

// Counts every file of each group, with no OS, language or still-wanted filter.
int CountFilesToRemove()
{
    BuildSelectionLists();
    int files = 0;
    for (TComponent* c : Each<TComponent>(g.toRemove))
        for (std::string* name : Each<std::string>(c->groups))
            if (TFileGroup* group = FindFileGroup(*name))
                ForEachFile(group->root, [&](TFileNode*) { ++files; });
    g.toInstall.Empty();
    g.toRemove.Empty();
    return files;
}

// The owner is used only for the first message. Each browse replaces kitFolder and rebuilds
// archivePath as folder + "/setup.cab". A missing callback or a cancel returns false.
bool AskKitFolder(uint32_t owner)
{
    if (PathExists(g.archivePath))
        return true;
    ShowMessage(owner, g.archivePath + " Not Found ", "Error", MB_OK);
    while (!PathExists(g.archivePath))
    {
        std::string folder = g.kitFolder;
        if (!g.browseKitFolder || !g.browseKitFolder(folder))
            return false;
        g.kitFolder = folder;
        g.archivePath = folder + "/setup.cab";
    }
    return true;
}

bool CopyFileInto(const std::string& from, const std::string& to, int mode)
{
    std::vector<uint8_t> bytes;
    // The write is skipped when the read fails, and the whole file is held in memory.
    return ReadWholeFile(from, bytes) && WriteFileJournaled(to, bytes, mode);
}

bool CommitRun()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // A removal run writes no uninstall log.
    const bool removeRun = g.maintenance && g.runMode == 2;
    if (!removeRun)
        files.emplace_back(g.logPath, EncodeUninstallLog());
    // A removal that leaves files keeps its log, and the list of what setup wrote then holds what is left.
    if (!removeRun || g.notDeleted)
    {
        std::string owned = EncodeOwnedFiles(g.ownedFiles);
        files.emplace_back(g.filesPath, std::vector<uint8_t>(owned.begin(), owned.end()));
    }
    if (!JournalCommit(files, g.storeEdits, g.commitDeletions))
    {
        ShowMessage(0, "Instalation LOG file error!", "Error !", MB_OK | MB_ICONSTOP);
        g.abort = 1;
        return false;
    }
    // Cleared only after a successful commit, so later commits do not carry these edits again.
    g.storeEdits.clear();
    g.commitDeletions.clear();
    return true;
}

int RunInstallPass(bool commit)
{
    // Trailing slashes are trimmed, so "/opt/app//" becomes "/opt/app", while "/" stays as it is.
    while (g.targetFolder.size() > 1 && g.targetFolder.back() == '/')
        g.targetFolder.pop_back();
    const bool removeRun = g.maintenance && g.runMode == 2;
    // Counting builds and then empties the lists, which is why they are rebuilt right after.
    g.progressRange = removeRun ? CountFilesToRemove() : CountFilesToInstall(nullptr);
    g.progressCounter = 1;
    BuildSelectionLists();
    if (g.toInstall.Count() && !AskKitFolder(g.page))
    {
        g.abort = 1;
        return 0;
    }
    // An archive that cannot be opened is found before anything is written.
    std::string why;
    // The archive is opened only when something will be installed; each failure offers a retry.
    while (g.toInstall.Count() && !(g.archive = OpenArchive(g.archivePath, &why)))
        if (!AskCopyRetry("CANT COPY " + g.archivePath, why))
        {
            g.abort = 1;
            return 0;
        }
    bool ok = true;
    // Removals run only after every install succeeded.
    for (TComponent* c : Each<TComponent>(g.toInstall))
        if (!(ok = ProcessComponent(c, true)))
            break;
    if (ok)
        for (TComponent* c : Each<TComponent>(g.toRemove))
            if (!(ok = ProcessComponent(c, false)))
                break;
    // The archive is closed on every path out of the file work.
    CloseArchive(g.archive);
    g.archive = nullptr;
    if (!ok || g.abort)
    {
        g.abort = 1;
        return 0;
    }
    // Shortcuts, registry entries and the Uninstall entry are made only after all file work
    // succeeded.
    CreateShortcuts(g.script.shortcuts);
    ApplyRegistryTree();
    if (!g.maintenance)
        WriteUninstallEntry();
    if (g.abort)
        return 0;
    // With commit false, the pass ends without CommitRun, leaving storeEdits and commitDeletions
    // pending.
    if (commit && !CommitRun())
        return 0;
    g.passFinished = true;
    return 1;
}

} // namespace setup
