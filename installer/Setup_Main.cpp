// The entry of `setup`: environment, command line, run modes, the checks before the first page,
// and what follows the wizard.
#include "installer/Setup.h"

#include "platform/P_PictureWindow.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

// Passed to posix_spawnp so the spawned opener inherits this process's environment.
extern char** environ;

namespace setup
{

namespace
{
// Holds the lock descriptor for the whole run. The flock taken on it is held until ReleaseRunLock
// closes it.
int lockFd = -1;

// Locks a file in XDG_RUNTIME_DIR when that is an absolute, existing directory, and otherwise
// locks the home directory itself. If neither can be opened, setup goes on without a lock. Only a
// non-blocking exclusive flock held by another process makes it stop.
bool TakeRunLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsDirectory(runtime))
        lockFd = open((std::string(runtime) + "/ROZEdaduderoze-setup.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    else
        lockFd = open(g.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd < 0)
        return true;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ShowMessage(0, "Setup is already running", "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

void ReleaseRunLock()
{
    if (lockFd >= 0)
        close(lockFd);
    lockFd = -1;
}

// readlink does not add a terminator, so one byte is reserved and buf[n] is set to 0 by hand.
// Failure or an empty result gives "".
std::string ProgramPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = 0;
    return buf;
}
} // namespace

// Each recognised switch turns on maintenance and overwrites runMode, so the last one wins. For
// example, "setup -a x -u y" ends with run mode 2. Unrecognised arguments are skipped one at a
// time.
void ParseCommandLine(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        int mode = -3;
        if (EqualNoCase(args[i], "-m")) mode = -1;
        else if (EqualNoCase(args[i], "-a")) mode = 0;
        else if (EqualNoCase(args[i], "-r")) mode = 1;
        else if (EqualNoCase(args[i], "-u")) mode = 2;
        if (mode == -3)
            continue;
        g.maintenance = 1;
        g.runMode = mode;
        ++i; // the log path after a switch is not used
    }
}

// Does nothing when no program folder name is set or the folder does not exist. The spawn result
// is ignored.
void OpenProgramFolder()
{
    std::string folder = g.programs + "/" + g.programFolderName;
    if (g.programFolderName.empty() || !IsDirectory(folder))
        return;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), folder.data(), nullptr};
    pid_t pid;
    posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); // not waited for
}

// Runs its steps in order, and any failure returns -2: folders, run lock, script, journal
// recovery, the installed check, the command line, then either the uninstall log and owned files
// or the install folders. After that come component marks, the display check, language, the
// removal question, and finally the wizard, whose result is returned.
int RunSetup(const std::vector<std::string>& args)
{
    if (args.size() >= 2 && EqualNoCase(args[1], "QDELETE"))
        return 0; // the kept copy went with the remove run's commit
    g.programPath = ProgramPath();
    if (g.kitFolder.empty())
    {
        g.kitFolder = plat::ProgramDirectory();
        // Trailing slashes are trimmed but a lone "/" is kept, so "/opt/kit//" becomes "/opt/kit".
        while (g.kitFolder.size() > 1 && g.kitFolder.back() == '/')
            g.kitFolder.pop_back();
    }
    if (!InitFolders() || !TakeRunLock())
        return -2;
    plat::InstallTerminationHandlers();
    g.listPath = g.kitFolder + "/setup.lst";
    if (!ReadSetupScript())
        return -2;
    if (RecoverJournal() < 0)
        return -2;
    // Installed state sets maintenance first; ParseCommandLine can then only turn it on, never
    // off.
    g.maintenance = IsProductInstalled() ? 1 : 0;
    ParseCommandLine(args);
    if (g.maintenance)
    {
        if (!ReadUninstallLog() || !ReadOwnedFilesList())
            return -2;
    }
    else
    {
        // Keeps everything before the last '/' of listPath as the kit folder.
        g.kitFolder = g.listPath.substr(0, g.listPath.rfind('/'));
        if (!SetInstallFolders())
            return -2;
    }
    g.archivePath = g.kitFolder + "/setup.cab";
    g.bitmapPath = g.kitFolder + "/setup.bmp";
    g.readmePath = g.kitFolder + "/readme.txt";
    g.licensePath = g.kitFolder + "/license.txt";
    if (g.maintenance)
    {
        // Components are selected exactly when they are installed.
        std::function<void(TComponent*)> mark = [&](TComponent* c) {
            for (TComponent* x : Each<TComponent>(c->children))
            {
                x->selected = ListHasNoCase(g.installedComponentsAtStart, ComponentPath(x)) ? 1 : 0;
                mark(x);
            }
        };
        if (g.script.components)
            mark(g.script.components);
    }
    if (!plat::PictureWindowsPossible())
    {
        std::fprintf(stderr, "setup: no window can be opened (no display)\n");
        return -2;
    }
    // The language chooser appears only when the script has two or more languages, and backing out
    // of it counts as an abort.
    if (g.script.languages.Count() >= 2 && !ChooseLanguage())
    {
        g.abort = 1;
        return -2;
    }
    if (g.maintenance && g.runMode == 2)
    {
        std::string q;
        LookupText(q, "REMOVEAPPQUESTION");
        if (ShowMessage(0, q, "Uninstall", MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            g.abort = 1;
            return -2;
        }
    }
    return RunWizard();
}

// Settings defaults are applied to the script before RunSetup, so the values are in place before
// any script is read.
int InstallerWinMain(const std::vector<std::string>& args)
{
    SetSettingsDefaults(g.script);
    int rc = RunSetup(args);
    // For QDELETE, RunSetup returned before taking the lock or reading anything, so there is
    // nothing to roll back or release.
    if (args.size() >= 2 && EqualNoCase(args[1], "QDELETE"))
        return 0;
    // A run succeeds only when the wizard pass finished, nothing aborted, and the result is not
    // -2. A rollback happens only on a non-finished run whose result is not -2, and only success
    // gives exit code 0.
    bool finished = g.passFinished && !g.abort;
    if (!finished && rc != -2)
        JournalRollback(); // what this run made goes
    // The program folder is opened only after a successful fresh install, never after a
    // maintenance run.
    const bool installRun = !g.maintenance;
    if (finished && installRun && rc != -2)
        OpenProgramFolder();
    ReleaseRunLock();
    ResetRunState();
    return finished && rc != -2 ? 0 : 1;
}

} // namespace setup
