// Registry records of the install list and the Uninstall entry, kept in the registry store.
#include "installer/Setup.h"
#include "installer/Setup_Store.h"

#include <cstdio>

namespace setup
{

namespace
{
// Returns true as soon as one name in groups is also in installed; an empty groups list gives
// false.
bool AnyIn(const PtrList& groups, const PtrList& installed)
{
    for (std::string* name : Each<std::string>(groups))
        if (ListHas(installed, *name))
            return true;
    return false;
}

// The three run kinds. Outside maintenance it is a first install. In maintenance, runMode 1 is a
// repair and runMode 2 a removal; any other runMode in maintenance matches none of the three.
bool InstallRun() { return !g.maintenance; }
bool RepairRun() { return g.maintenance && g.runMode == 1; }
bool RemoveRun() { return g.maintenance && g.runMode == 2; }

// Value of one hex digit of either case, or -1 for any other character; callers treat -1 as bad
// input.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Matches a hive name without regard to case and returns its upper-case spelling, so "hkey_users"
// gives "HKEY_USERS". Any other name gives nullptr, and records under that hive are skipped.
const char* CanonicalHive(const std::string& name)
{
    for (const char* h : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"})
        if (EqualNoCase(name, h))
            return h;
    return nullptr;
}

// Fails for the root record, which has no parent. The highest record whose parent has kind 2 or
// less starts the path with its own name. Each kind-3 record below it adds its name; value records
// add nothing. Example: hive(2) > "Software"(3) > "Vendor"(3) > value "Path"(4) yields
// "Software\Vendor".
bool RegistryKeyPath(const TRegRecord* r, std::string& out)
{
    if (!r->parent)
        return false;
    if (r->parent->kind > 2)
    {
        if (!RegistryKeyPath(r->parent, out))
            return false;
        if (r->kind == 3)
            out += "\\" + r->name;
        return true;
    }
    out = r->name;
    return true;
}

// Finds the nearest record of kind 2, counting r itself and walking up through parents. Its name
// is canonicalised by CanonicalHive.
const char* RegistryHive(const TRegRecord* r)
{
    for (const TRegRecord* x = r; x; x = x->parent)
        if (x->kind == 2)
            return CanonicalHive(x->name);
    return nullptr;
}

// An empty key path gives the hive alone, with no trailing backslash.
std::string StoreKey(const std::string& hive, const std::string& keyPath)
{
    return keyPath.empty() ? hive : hive + "\\" + keyPath;
}

// Only kinds 3 and up with a known hive and path are acted on. Writing sends them to
// WriteRegistryValue. Removing queues a value deletion for kinds 4 and up only, so keys stay.
// Children are always walked, so the whole subtree follows the same direction.
void ApplyRegistryRecord(const TRegRecord* r, bool write)
{
    if (r->kind >= 3)
    {
        std::string keyPath;
        const char* hive = RegistryHive(r);
        if (hive && RegistryKeyPath(r, keyPath))
        {
            if (write)
                WriteRegistryValue(hive, keyPath, r->name, r->data, r->kind);
            else if (r->kind >= 4)
                g.storeEdits.push_back(EditDeleteValue(StoreKey(hive, keyPath), r->name));
        }
    }
    for (TRegRecord* c : Each<TRegRecord>(r->children))
        ApplyRegistryRecord(c, write);
}

// Kind 4 means the data passes through ExpandPathMacros before it is stored.
void PutString(const std::string& key, const char* name, const std::string& data)
{
    WriteRegistryValue("HKEY_LOCAL_MACHINE", key, name, data, 4);
}
} // namespace

// With no groups, a record applies on install and repair. If a group was installed at start, it
// applies only on repair. Otherwise it applies when one of its groups is in the current installed
// set.
bool InstallCondition(const PtrList& groups)
{
    if (!groups.Count())
        return InstallRun() || RepairRun();
    if (AnyIn(groups, g.installedGroupsAtStart))
        return RepairRun();
    return AnyIn(groups, g.installedGroups);
}

// With no groups, a record is removed only on a removal run. While any of its groups is still
// installed it stays. Otherwise it goes when a group had been installed at start.
bool RemoveCondition(const PtrList& groups)
{
    if (!groups.Count())
        return RemoveRun();
    if (AnyIn(groups, g.installedGroups))
        return false;
    return AnyIn(groups, g.installedGroupsAtStart);
}

// Each digit shifts the value left by 4 bits, so only the last 8 digits survive; for example, "1A"
// gives 26. Any non-hex character gives 0xFFFFFFFF, and an empty string gives 0.
uint32_t ParseDword(const std::string& hex)
{
    uint32_t v = 0;
    for (char c : hex)
    {
        int d = HexDigit(c);
        if (d < 0)
            return 0xFFFFFFFFu;
        v = v << 4 | (uint32_t)d;
    }
    return v;
}

// Each pair of digits becomes one byte, and a pair with a bad digit becomes 0xFF. Example: "0aZ1f"
// gives 0x0A, 0xFF, and the lone trailing "f" is dropped.
std::string ParseBinary(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) // an odd last digit is dropped
    {
        int a = HexDigit(hex[i]), b = HexDigit(hex[i + 1]);
        out += (char)(a < 0 || b < 0 ? 0xFF : a << 4 | b);
    }
    return out;
}

// Queues store edits rather than writing anything. Kind 3, or an empty value name, only ensures
// the key exists. Kinds 4, 5 and 6 set an "sz", "hex" or "dword" value; any other kind queues
// nothing.
void WriteRegistryValue(const std::string& hive, const std::string& keyPath, const std::string& name,
                        const std::string& data, int kind)
{
    const std::string key = StoreKey(hive, keyPath);
    if (kind == 3 || name.empty())
    {
        g.storeEdits.push_back(EditEnsureKey(key));
        return;
    }
    TStoreValue v;
    v.name = name;
    if (kind == 4)
    {
        v.kind = "sz";
        v.data = ExpandPathMacros(data);
    }
    else if (kind == 5)
    {
        v.kind = "hex";
        // The parsed bytes are written back as lowercase hex, so the stored data always has an
        // even length and bad pairs show as "ff".
        static const char digits[] = "0123456789abcdef";
        for (unsigned char c : ParseBinary(data))
        {
            v.data += digits[c >> 4];
            v.data += digits[c & 15];
        }
    }
    else if (kind == 6)
    {
        char buf[9];
        // The value is always 8 lowercase digits; data "1f" is stored as "0000001f".
        std::snprintf(buf, sizeof buf, "%08x", ParseDword(data));
        v.kind = "dword";
        v.data = buf;
    }
    else
        return;
    g.storeEdits.push_back(EditSet(key, v));
}

// Each top-level record is judged once by its own groups, and its whole subtree follows that
// choice. When both conditions hold, or neither does, the record is left alone.
void ApplyRegistryTree()
{
    if (!g.script.registry)
        return;
    for (TRegRecord* r : Each<TRegRecord>(g.script.registry->children))
    {
        bool install = InstallCondition(r->groups), remove = RemoveCondition(r->groups);
        if (install && !remove)
            ApplyRegistryRecord(r, true);
        else if (remove && !install)
            ApplyRegistryRecord(r, false);
    }
}

// Walks the tree depth first. The first key path the store cannot hold is put in bad and ends the
// walk. A null tree passes.
bool RegistryKeysStorable(const TRegRecord* r, std::string& bad)
{
    if (!r)
        return true;
    std::string keyPath;
    const char* hive = r->kind >= 3 ? RegistryHive(r) : nullptr;
    if (hive && RegistryKeyPath(r, keyPath) && !ValidEdit(EditEnsureKey(StoreKey(hive, keyPath))))
    {
        bad = StoreKey(hive, keyPath);
        return false;
    }
    for (TRegRecord* c : Each<TRegRecord>(r->children))
        if (!RegistryKeysStorable(c, bad))
            return false;
    return true;
}

// The path has no hive part; callers prefix "HKEY_LOCAL_MACHINE\" themselves.
std::string UninstallKeyOf(const std::string& installName)
{
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + installName;
}

std::string UninstallKey()
{
    return UninstallKeyOf(g.script.InstallName());
}

// Loads the registry store file fresh on each call. A MediaPath value under the Uninstall key
// marks the product as installed, and as a side effect its data becomes g.kitFolder.
bool IsProductInstalled()
{
    TRegistryStore store = LoadStore(g.registryPath);
    const TStoreValue* v = store.Value("HKEY_LOCAL_MACHINE\\" + UninstallKey(), "MediaPath");
    if (!v)
        return false;
    g.kitFolder = v->data;
    return true;
}

// Copies the program and the install list into the keep folder. Each copy adds a line to the
// report, success or failure, and only copies that succeeded become owned files. The Uninstall
// values are queued either way.
void WriteUninstallEntry()
{
    CreateDirectoryPath(g.keepFolder);
    bool ok = CopyFileInto(g.programPath, g.keptProgram, 0755);
    g.report.push_back(ok ? g.keptProgram : "Fail to copy:" + g.keptProgram);
    if (ok)
        AddOwnedFile(g.keptProgram);
    ok = CopyFileInto(g.listPath, g.keptList, 0644);
    g.report.push_back(ok ? g.keptList : "Fail to copy:" + g.keptList);
    if (ok)
        AddOwnedFile(g.keptList);
    const std::string key = UninstallKey();
    PutString(key, "MediaPath", g.kitFolder);
    PutString(key, "LogFile", g.logPath);
    // The kept program is run with -u to remove or -m to modify, and the log path is quoted.
    PutString(key, "UninstallString", g.keptProgram + " -u \"" + g.logPath + "\"");
    PutString(key, "ModifyPath", g.keptProgram + " -m \"" + g.logPath + "\"");
    std::string text;
    LookupText(text, "UNINST_DISPLAY_NAME");
    PutString(key, "DisplayName", text);
    WriteRegistryValue("HKEY_LOCAL_MACHINE", key, "NoRepair", "0", 6);
    // The data passes through ParseDword as hex, so "230" is stored as 0x230, which is 560.
    WriteRegistryValue("HKEY_LOCAL_MACHINE", key, "EstimatedSize", "230", 6);
    for (const char* name : {"Publisher", "CONTACT", "HELPLINK", "HelpTelephone", "Readme", "URLUpdateInfo",
                             "InstallLocation", "Comments", "DisplayVersion"})
    {
        LookupText(text, name);
        PutString(key, name, text);
    }
    PutString(key, "RegOwner", g.regOwner);
    PutString(key, "RegCompany", g.regCompany);
}

// Returns 1 only when the pass ran, was not aborted, deleted every file and the commit succeeded;
// every other outcome returns 0.
int RemoveUninstallEntry()
{
    if (!RunInstallPass(false) || g.abort)
        return 0; // entry, logs and kept copy stay
    if (g.notDeleted)
    {
        // Files that could not be deleted stay listed: the entry, the log and the kept copy stay for a
        // later removal, and the product stays installed.
        g.passFinished = false;
        CommitRun();
        return 0;
    }
    // With an empty install name the key would be the Uninstall key itself, so no tree deletion is
    // queued.
    if (!g.script.InstallName().empty())
        g.storeEdits.push_back(EditDeleteTree("HKEY_LOCAL_MACHINE\\" + UninstallKey()));
    for (const std::string* p : {&g.logPath, &g.keptList, &g.filesPath, &g.keptProgram})
        g.commitDeletions.push_back(*p);
    // The keep folder is queued after the files it holds.
    g.commitDeletions.push_back(g.keepFolder);
    if (!CommitRun())
        return 0;
    // passFinished is set only on full success; the partial path above clears it before
    // committing.
    g.passFinished = true;
    return 1;
}

} // namespace setup
