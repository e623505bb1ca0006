// Shortcuts as desktop entries: the applications menu (with its menu folders), the desktop and
// autostart.
#include "installer/Setup.h"
#include "platform/P_Warnings.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace setup
{

namespace
{
bool IsUrl(const std::string& s)
{
    size_t colon = s.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!isalpha((unsigned char)s[i]))
            return false;
    return true;
}

// One argument quoted by the desktop entry rules, then escaped as a string value.
std::string QuoteArgument(const std::string& a)
{
    // Inside double quotes a backslash goes before each ", `, $ and \; the second pass then
    // doubles every backslash and every %, so a$b becomes "a\\$b" and 50% becomes "50%%" in the
    // written line.
    std::string q = "\"";
    for (char c : a)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        q += c;
    }
    q += '"';
    std::string out;
    for (char c : q)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

// Splits on spaces outside double quotes and drops the quotes themselves; runs of spaces give no
// empty items, but a quoted empty pair does, so -x "a b" "" yields -x, a b and an empty argument.
// Backslashes get no special meaning.
std::vector<std::string> SplitArguments(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : s)
    {
        if (c == '"')
        {
            quoted = !quoted;
            any = true;
        }
        else if (c == ' ' && !quoted)
        {
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
        }
        else
        {
            cur += c;
            any = true;
        }
    }
    if (any)
        out.push_back(cur);
    return out;
}

// Backslash and the three control characters become two-character escapes; every other byte is
// copied as is.
std::string EscapeValue(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// Escapes the four characters that would break XML text or a double-quoted attribute; apostrophes
// stay as they are.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// A new or replaced small file through a journaled temporary.
bool WriteSmallFile(const std::string& path, const std::string& text, int mode)
{
    // Only a written file is recorded as owned, which is what later lets DeleteOwned remove it; a
    // failed write records nothing.
    if (!WriteFileJournaled(path, std::vector<uint8_t>(text.begin(), text.end()), mode))
        return false;
    AddOwnedFile(path);
    return true;
}

// Deletes a file setup wrote (and emptied folders); another stays.
void DeleteOwned(const std::string& path)
{
    // A path not in the owned list is left on disk untouched.
    if (std::find(g.ownedFiles.begin(), g.ownedFiles.end(), path) == g.ownedFiles.end())
        return;
    // A negative result keeps the path owned and counts it in notDeleted.
    if (DeleteFileAndEmptyFolders(path) >= 0)
        DropOwnedFile(path);
    else
        ++g.notDeleted;
}

// The folder below applications, "" when the link is not in a sub-folder of it.
std::string MenuFolder(const std::string& folder)
{
    // The trailing slash keeps a sibling such as applications-extra from matching, and the
    // programs folder itself yields "" too.
    std::string apps = g.programs + "/";
    if (folder.compare(0, apps.size(), apps) != 0)
        return "";
    return folder.substr(apps.size());
}

std::string Dashed(std::string s)
{
    for (char& c : s)
        if (c == '/')
            c = '-';
    return s;
}

// For folder programs/Games/Puzzles and file .../Foo.desktop, rel is Games/Puzzles, name is
// Puzzles and id is Games-Puzzles-Foo.desktop, giving Games-Puzzles.directory and
// Games-Puzzles-Foo.menu, where the last eight characters dropped from id are the .desktop that
// CreateShortcuts appends. The menu file adds just this one link to the named sub-menu of
// Applications.
void MenuFiles(const std::string& folder, const std::string& file, std::string& directoryFile, std::string& menuFile,
               std::string& menuText, std::string& directoryText)
{
    std::string rel = MenuFolder(folder);
    std::string name = rel.substr(rel.rfind('/') + 1);
    std::string id = Dashed(rel) + "-" + file.substr(file.rfind('/') + 1);
    directoryFile = g.desktopDirectories + "/" + Dashed(rel) + ".directory";
    menuFile = g.mergedMenus + "/" + id.substr(0, id.size() - 8) + ".menu";
    directoryText = "[Desktop Entry]\nType=Directory\nName=" + EscapeValue(name) + "\n";
    menuText = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
               "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + XmlEscape(name) +
               "</Name>\n    <Directory>" + XmlEscape(Dashed(rel)) + ".directory</Directory>\n"
               "    <Include>\n      <Filename>" + XmlEscape(id) + "</Filename>\n    </Include>\n  </Menu>\n</Menu>\n";
}

void DeleteLink(const std::string& folder, const std::string& file)
{
    // The link file goes first, so that its folder, if left empty, is removed and IsDirectory
    // below sees it gone.
    DeleteOwned(file);
    g.report.push_back("Delete shortcut " + file);
    if (!MenuFolder(folder).empty())
    {
        std::string dir, menu, menuText, dirText;
        MenuFiles(folder, file, dir, menu, menuText, dirText);
        // Each link has its own .menu file, so it always goes; the .directory file is named after
        // the folder alone and can serve other links, so it stays while the folder still exists.
        DeleteOwned(menu);
        if (!IsDirectory(folder))
            DeleteOwned(dir);
    }
}

void CreateLink(const TShortcut* r, const std::string& folder, const std::string& file, const std::string& name)
{
    // URL shortcuts keep their target text as is; other targets get their path macros expanded.
    std::string target = r->url ? r->target : ExpandPathMacros(r->target);
    std::string exec;
    struct stat st;
    // An existing file that is neither a folder nor executable by anyone is handed to xdg-open
    // like a URL, so a document opens in its default application.
    bool plainFile = !r->url && stat(target.c_str(), &st) == 0 && !(st.st_mode & 0111) && !S_ISDIR(st.st_mode);
    if (r->url || IsUrl(target) || plainFile)
        exec = "xdg-open " + QuoteArgument(target);
    else
        exec = QuoteArgument(target);
    // GCC 12 reports an overlapping copy inside std::string that cannot happen.
    VORNK_GCC_IGNORE("-Wrestrict")
    for (const std::string& a : SplitArguments(ExpandPathMacros(r->arguments)))
        exec += " " + QuoteArgument(a);
    VORNK_GCC_RESTORE
    std::string icon = r->iconFile.empty() ? target : ExpandPathMacros(r->iconFile);
    std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(name) + "\nExec=" + exec + "\n";
    if (!r->workFolder.empty())
        text += "Path=" + EscapeValue(ExpandPathMacros(r->workFolder)) + "\n";
    if (!icon.empty() && !r->url)
        text += "Icon=" + EscapeValue(icon) + "\n";
    if (!r->description.empty())
        text += "Comment=" + EscapeValue(r->description) + "\n";
    text += "Terminal=false\n";
    // Entries on the desktop are written executable (0755), all others 0644.
    bool onDesktop = !g.desktop.empty() && folder == g.desktop;
    WriteSmallFile(file, text, onDesktop ? 0755 : 0644);
    if (!MenuFolder(folder).empty())
    {
        std::string dir, menu, menuText, dirText;
        MenuFiles(folder, file, dir, menu, menuText, dirText);
        // The menu files are written only when both of their folders exist or can be made.
        if (CreateDirectoryPath(g.desktopDirectories) && CreateDirectoryPath(g.mergedMenus))
        {
            WriteSmallFile(dir, dirText, 0644);
            WriteSmallFile(menu, menuText, 0644);
        }
    }
}

// Kinds 0 to 3 are desktop, start menu, programs and autostart; start menu and programs are one
// folder as InitFolders sets them, and the desktop is "" when that folder is missing.
std::string SpecialFolderPath(int kind)
{
    switch (kind)
    {
    case 0: return g.desktop;
    case 1: return g.startMenu;
    case 2: return g.programs;
    case 3: return g.startup;
    default: return "";
    }
}
} // namespace

// Builds an Exec value by the same quoting as CreateLink, but without the xdg-open case or macro
// expansion.
std::string DesktopExecLine(const std::string& target, const std::string& arguments)
{
    std::string exec = QuoteArgument(target);
    // GCC 12 reports an overlapping copy inside std::string that cannot happen.
    VORNK_GCC_IGNORE("-Wrestrict")
    for (const std::string& a : SplitArguments(arguments))
        exec += " " + QuoteArgument(a);
    VORNK_GCC_RESTORE
    return exec;
}

// Kinds 0 to 3 resolve to a special folder; other records add their own name part below their
// parent's folder, found by recursion, and a record without a parent returns its part alone. Any
// failure, including an empty parent folder, gives "".
std::string ShortcutFolderPath(const TShortcut* r, int allUsers)
{
    if (r->kind >= 0 && r->kind <= 3)
        return SpecialFolderPath(r->kind); // all users are the user here
    std::string n = r->displayName.empty() ? r->name : r->displayName;
    // The marker stands for the program folder name that SetInstallFolders stores.
    if (n == "<SHELL_OBJECT_FOLDER>")
        n = g.programFolderName;
    bool link = r->kind >= 5; // a link's own name never becomes a folder
    std::string part = n;
    // For kind 5 and above only the text after the last backslash is used, and nothing at all
    // without a backslash.
    if (link)
    {
        size_t bs = n.rfind('\\');
        part = bs == std::string::npos ? "" : n.substr(bs + 1);
    }
    // Every folder part is a plain name: none leads out of the special folder.
    std::vector<std::string> names;
    // A name SplitFolderName rejects gives "" for this record and for every record below it.
    if (!SplitFolderName(part, names))
        return "";
    part.clear();
    for (const std::string& x : names)
        part += (part.empty() ? "" : "/") + x;
    if (!r->parent)
        return part;
    std::string folder = ShortcutFolderPath(r->parent, allUsers);
    if (folder.empty())
        return "";
    if (part.empty())
        return folder;
    // A parent folder ending in / gets no second separator.
    return folder.back() == '/' ? folder + part : folder + "/" + part;
}

// Walks the shortcut tree depth first; each record is handled before its children, and the
// children are visited whatever happened to it.
void CreateShortcuts(TShortcut* r)
{
    if (!r)
        return;
    int allUsers = r->allUsers ? 1 : 0;
    std::string folder = ShortcutFolderPath(r, allUsers);
    // Kinds below 4 are the special folders themselves and write nothing.
    if (r->kind >= 4)
    {
        bool create = false, remove = false;
        if (r->kind == 5 || r->kind == 4)
        {
            // With both conditions true the link is made; it is removed only when the remove
            // condition holds alone, and with neither nothing happens.
            bool install = InstallCondition(r->groups), rem = RemoveCondition(r->groups);
            if (install || rem)
            {
                remove = rem && !install;
                create = !remove;
            }
        }
        else
        {
            // Made in every run, deleted in a remove run.
            remove = g.maintenance && g.runMode == 2;
            create = !remove;
        }
        // Kind 4 only adds to its children's folder path and is never written as a file. An empty
        // folder, such as a missing desktop, skips the record.
        if (r->kind != 4 && (create || remove) && !folder.empty())
        {
            std::string sub = folder.substr(folder.rfind('/') + 1);
            std::string name;
            // A text found for the record's name replaces it, else the raw name is used; either
            // way only the part after the last backslash names the file.
            if (LookupText(name, r->name.c_str()) != 2)
                name = r->name;
            size_t bs = name.rfind('\\');
            if (bs != std::string::npos)
                name = name.substr(bs + 1);
            std::string file = folder + "/" + name + ".desktop";
            // A name that is not plain is never made, so never removed.
            const bool plain = IsPlainName(name) && IsPlainName(sub);
            if (plain && remove)
                DeleteLink(folder, file);
            else if (plain && CreateDirectoryPath(folder))
                CreateLink(r, folder, file, name);
        }
    }
    for (TShortcut* c : Each<TShortcut>(r->children))
        CreateShortcuts(c);
}

} // namespace setup
