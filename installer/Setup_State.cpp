// Run state, folders and the reading of the install list.
#include "installer/Setup.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace setup
{

TRunState g;

// The script and string lists are released by their own free calls, then g is destroyed and built
// again in place, and the fresh script gets its settings defaults; every folder and path stays
// empty until InitFolders and ReadSetupScript run again.
void ResetRunState()
{
    FreeSetupScript(g.script);
    FreeStringList(g.installedComponentsAtStart);
    FreeStringList(g.installedGroups);
    FreeStringList(g.installedGroupsAtStart);
    FreeStringList(g.installedComponentsNew);
    g.toInstall.Empty();
    g.toRemove.Empty();
    g.~TRunState();
    new (&g) TRunState();
    SetSettingsDefaults(g.script);
}

// Falls back to table 0 when ElementAt gives no language for languageIndex.
int CurrentLanguageTableIndex()
{
    TLanguage* l = (TLanguage*)g.script.languages.ElementAt(g.languageIndex);
    return l ? l->index : 0;
}

namespace
{
// Only an absolute value is used; an unset, empty or relative variable gives the fallback, as the
// XDG base directory rules require.
std::string EnvFolder(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    if (v && v[0] == '/')
        return v;
    return fallback;
}

// XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop; empty when the folder is missing.
std::string DesktopFolder()
{
    std::vector<uint8_t> bytes;
    std::string found;
    if (ReadWholeFile(g.configHome + "/user-dirs.dirs", bytes))
    {
        std::string text(bytes.begin(), bytes.end());
        size_t p = 0;
        // Every line is checked and the last valid match wins; a line must start with the key
        // exactly, so leading spaces or a comment mark hide it.
        while (p < text.size())
        {
            size_t e = text.find('\n', p);
            std::string line = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
            p = e == std::string::npos ? text.size() : e + 1;
            const char key[] = "XDG_DESKTOP_DIR=\"";
            if (line.compare(0, sizeof key - 1, key) != 0)
                continue;
            std::string v = line.substr(sizeof key - 1);
            size_t q = v.rfind('"');
            if (q == std::string::npos)
                continue;
            v.resize(q);
            // A value such as "$HOME/Bureau" becomes the home folder plus /Bureau; a value that is
            // still not absolute is ignored.
            if (v.compare(0, 5, "$HOME") == 0)
                v = g.home + v.substr(5);
            if (!v.empty() && v[0] == '/')
                found = v;
        }
    }
    if (found.empty())
        found = g.home + "/Desktop";
    // An empty result leaves the desktop shortcut kind with no folder, so those shortcuts are
    // skipped.
    return IsDirectory(found) ? found : "";
}
} // namespace

bool InitFolders()
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
    {
        ShowMessage(0, "HOME is not set", "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    g.home = home;
    // Trailing slashes are trimmed so that joined paths carry no //, while "/" itself stays.
    while (g.home.size() > 1 && g.home.back() == '/')
        g.home.pop_back();
    struct stat st;
    // Setup stops when the home folder can't be examined or is owned by another uid than the
    // caller's.
    if (stat(g.home.c_str(), &st) != 0 || st.st_uid != getuid())
    {
        ShowMessage(0, "The home folder " + g.home + " belongs to another user", "Error", MB_OK | MB_ICONSTOP);
        return false;
    }
    g.dataHome = EnvFolder("XDG_DATA_HOME", g.home + "/.local/share");
    g.configHome = EnvFolder("XDG_CONFIG_HOME", g.home + "/.config");
    g.programFiles = g.dataHome;
    g.windowsFolder = g.programFiles + "/ROZEdaduderoze/Windows";
    g.systemFolder = g.windowsFolder + "/System";
    g.programs = g.dataHome + "/applications";
    // The start menu and the programs folder are the same applications folder.
    g.startMenu = g.programs;
    g.startup = g.configHome + "/autostart";
    // configHome must already be set, since DesktopFolder reads user-dirs.dirs from it.
    g.desktop = DesktopFolder();
    g.desktopDirectories = g.dataHome + "/desktop-directories";
    g.mergedMenus = g.configHome + "/menus/applications-merged";
    g.registryPath = g.configHome + "/ROZEdaduderoze/registry.txt";
    return true;
}

// Needs programFiles from InitFolders and the install name from the parsed script, so it runs only
// after both.
void DeriveKeepPaths()
{
    g.keepFolder = g.programFiles + "/ROZEdaduderoze/" + g.script.InstallName();
    g.keptProgram = g.keepFolder + "/setup";
    g.keptList = g.keepFolder + "/setup.lst";
    g.logPath = g.keepFolder + "/uninst.lst";
    g.filesPath = g.keepFolder + "/uninst.files";
    g.journalPath = g.keepFolder + "/uninst.jnl";
}

bool ReadSetupScript()
{
    std::vector<uint8_t> bytes;
    if (g.listPath.empty() || !ReadWholeFile(g.listPath, bytes))
    {
        ShowMessage(0, g.listPath + " Instalation file error!", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    // A parse failure returns without a message here.
    if (!ParseSetupScript(bytes, g.script))
        return false;
    LinkComponents(g.script.components);
    DeriveKeepPaths();
    LookupText(g.companyName, "COMPANY_NAME");
    LookupText(g.productName, "PRODUCT_NAME");
    LookupText(g.folderName, "FOLDER_NAME");
    LookupText(g.titleMain, "TITLE_MAIN");
    LookupText(g.titleCaption, "TITLE_CAPTIONBAR");
    return true;
}

bool SetInstallFolders()
{
    // A text missing in the chosen language is empty: it adds no folder, but the target is never
    // Program Files itself.
    auto partOk = [](const std::string& t) { return t.empty() || IsPlainName(t); };
    std::vector<std::string> parts;
    // The checks run in order and the first failure names its text; with company and product both
    // empty, the product is the one reported. FOLDER_NAME is only validated here, and
    // programFolderName keeps it unsplit.
    const char* bad = !partOk(g.companyName) ? "COMPANY_NAME"
                    : !partOk(g.productName) || (g.companyName.empty() && g.productName.empty()) ? "PRODUCT_NAME"
                    : !SplitFolderName(g.folderName, parts) ? "FOLDER_NAME"
                                                            : nullptr;
    if (bad)
    {
        std::string text;
        LookupText(text, bad);
        const std::string why = std::string(bad) + " \"" + text + "\" is not a plain folder name";
        std::fprintf(stderr, "setup: %s\n", why.c_str());
        ShowBadInstallList(why);
        return false;
    }
    // With company Co and an empty product the target is programFiles/Co; with product App as well
    // it is programFiles/Co/App.
    g.targetFolder = g.programFiles;
    for (const std::string* part : {&g.companyName, &g.productName})
        if (!part->empty())
            g.targetFolder += "/" + *part;
    g.programFolderName = g.folderName;
    return true;
}

} // namespace setup
