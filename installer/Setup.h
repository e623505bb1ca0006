// The installer `setup`: its records, run state and steps. Plain procedural code with global state;
// paths and texts are UTF-8 in memory (Windows-1252 on file).
#pragma once

#include "installer/PtrList.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace setup
{

// ---- Install list records -------------------------------------------------------------------

struct TFileNode
{
    PtrList children;
    TFileNode* parent = nullptr;
    int32_t reserved = 0;
    int32_t kind = 0; // 2 = file, else folder
    int32_t sizeKiB = 0;
    uint64_t version = 0;
    uint64_t time = 0;
    std::string path;
};

struct TFileGroup
{
    std::string name;
    int32_t shared = 0, registerFlag = 0, lockedPolicy = 0, reserved1 = 0, osMask1 = 0, reserved2 = 0,
            osMask = 0;
    std::string res1, res2, res3, res4;
    int32_t overwrite = 0;
    std::string destination;
    std::string languageMask;
    TFileNode* root = nullptr;
};

struct TComponent
{
    PtrList children;
    TComponent* parent = nullptr;
    std::string name, descriptionKey, progressKey, displayKey;
    int32_t visible = 1, optional = 1, reserved = 0;
    std::string reservedTexts[8];
    PtrList groups;   // std::string*
    PtrList together; // std::string*
    PtrList namedBy;  // TComponent*
    int32_t selected = 1;
};

struct TSetupType
{
    std::string name, descriptionKey, labelKey, reserved;
    int32_t custom = 0;
    PtrList components; // std::string*
};

struct TRegRecord
{
    PtrList children;
    TRegRecord* parent = nullptr;
    int32_t reserved = 0;
    int32_t kind = 0; // 2 hive, 3 key, 4 string, 5 binary, 6 32-bit
    std::string name, data;
    PtrList groups; // std::string*
};

struct TTextEntry
{
    std::string key, reserved;
    PtrList texts; // std::string*
};

struct TLanguage
{
    int32_t reserved = 0;
    int32_t index = 0;
};

struct TShortcut
{
    PtrList children;
    TShortcut* parent = nullptr;
    int32_t reserved1 = 0, kind = 0;
    std::string name, displayName;
    int32_t url = 0;
    std::string target, arguments, workFolder, reserved2;
    int32_t showState = 0;
    std::string iconFile;
    int32_t iconIndex = 0, reserved3 = 0, allUsers = 0;
    std::string description;
    PtrList groups; // std::string*
};

struct TList8Record
{
    std::string s[4];
    PtrList strings; // std::string*
};

struct TLanguageRow
{
    int32_t primary, sub;
    const char* name;
};
extern const TLanguageRow g_languageTable[103];

enum { SETTINGS_SIZE = 2188, SETTINGS_NAME = 4, SETTINGS_NAME_END = 1564, SETTINGS_OSMASK = 1564,
       SETTINGS_SKIN = 1568, SETTINGS_COLOURS = 1588 };

// The install list as read.
struct TSetupScript
{
    int32_t version = 1;
    uint8_t settings[SETTINGS_SIZE] = {};
    PtrList groups;      // list 1: TFileGroup*
    TComponent* components = nullptr; // list 2 root
    TFileNode* list3 = nullptr;
    PtrList types;       // list 4: TSetupType*
    TRegRecord* registry = nullptr;   // list 5 root
    PtrList texts;       // list 6: TTextEntry*
    PtrList languages;   // list 6's language list: TLanguage*
    TShortcut* shortcuts = nullptr;   // list 7 root
    PtrList list8;       // TList8Record*
    int32_t trailer = 78;

    int32_t Int(int offset) const;
    void SetInt(int offset, int32_t value);
    int32_t PageMask() const { return Int(0); }
    std::string InstallName() const;
};

void SetSettingsDefaults(TSetupScript& s);
// Parses the bytes of a list; on damage shows the designed message and returns false (the script
// is then emptied).
bool ParseSetupScript(const std::vector<uint8_t>& bytes, TSetupScript& s);
// The reader's message for a damaged install list; why, when given, is added on its own line.
void ShowBadInstallList(const std::string& why = "");
// Writes the list; with a source folder, each file record's size and time come from that file
// first (the folder holding the record's relative path).
std::vector<uint8_t> WriteSetupScript(TSetupScript& s, const char* sourceFolder = nullptr);
void FreeSetupScript(TSetupScript& s);
// The game kit's list, with its texts (English only).
void MakeKitScript(TSetupScript& s, const std::vector<std::pair<std::string, std::string>>& texts);
// The string as stored on file: length with the zero, then each byte less 22.
std::vector<uint8_t> EncodeListString(const std::string& utf8);

TFileGroup* FindFileGroup(const std::string& name);
TComponent* FindComponent(TComponent* root, const std::string& path);
std::string ComponentPath(const TComponent* c);
// The node's path below the group root, with '\' separators.
std::string FileNodeRelativePath(const TFileNode* node);
// Calls visit for every component depth first, children before the component.
void LinkComponents(TComponent* root);

// ---- Text ------------------------------------------------------------------------------------

std::string Cp1252ToUtf8(const std::string& bytes);
std::string Utf8ToCp1252(const std::string& utf8);
bool EqualNoCase(const std::string& a, const std::string& b);
// The install list's text for a key in the current language (0: none, 2: found).
int LookupText(std::string& out, const char* key);

// ---- Messages --------------------------------------------------------------------------------

enum { MB_OK = 0, MB_YESNO = 4, MB_RETRYCANCEL = 5, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20 };
enum { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };
int ShowMessage(uint32_t owner, const std::string& text, const std::string& caption, int style);

// ---- Run state -------------------------------------------------------------------------------

struct TRunState
{
    TSetupScript script;
    std::string kitFolder;
    std::string archivePath, bitmapPath, readmePath, licensePath;
    std::string listPath;
    std::string targetFolder;
    std::string programFolderName;
    std::string keepFolder, keptProgram, keptList, logPath, filesPath, journalPath;
    std::string companyName, productName, folderName, titleMain, titleCaption;
    // Folders: Program Files = data home; Windows and System inside the keep root.
    std::string home, dataHome, configHome, systemFolder, windowsFolder, programFiles;
    std::string desktop, startMenu, programs, startup, desktopDirectories, mergedMenus, registryPath;
    int maintenance = 0;
    int runMode = -1;
    int abort = 0;
    int languageIndex = 0; // index into the offered languages
    std::string regOwner, regCompany;
    TSetupType* chosenType = nullptr;
    // Uninstall log lists (std::string*).
    PtrList installedComponentsAtStart, installedGroups, installedGroupsAtStart, installedComponentsNew;
    // Owned files (uninst.files); loaded tells whether the list existed.
    std::vector<std::string> ownedFiles;
    bool ownedFilesLoaded = false;
    // Files of the install a removal could not delete (they stay listed).
    int notDeleted = 0;
    // Install pass.
    PtrList toInstall, toRemove; // TComponent*
    std::vector<std::string> report;
    int progressCounter = 1, progressRange = 0;
    std::string progressComponent, progressFile;
    uint32_t page = 0; // current page window (0: none)
    bool passFinished = false;
    // Registry store edits and deletions made at the commit.
    std::vector<std::string> storeEdits, commitDeletions;
    void* archive = nullptr;
    // Between files: the pages' message pump (may set abort).
    void (*pump)() = nullptr;
    // The kit-folder panel: a chosen folder, false when cancelled.
    bool (*browseKitFolder)(std::string& folder) = nullptr;
    // The running program (copied to the keep folder).
    std::string programPath;
};
extern TRunState g;

// Resets the whole run state (tests start each run afresh).
void ResetRunState();
// Language index into the language table for the current choice (0 without languages).
int CurrentLanguageTableIndex();

// Derives the folders from HOME and the XDG variables; false when HOME is unusable.
bool InitFolders();
void DeriveKeepPaths();
bool ReadSetupScript();
// Install run: the target folder and the program-folder name from the list's texts; false (message
// shown) when a folder part is not a plain name.
bool SetInstallFolders();

// Uninstall log.
int WriteUninstallLog(const std::string& path);
bool ReadUninstallLog();
bool ParseUninstallLog(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeUninstallLog();
// Owned files list.
bool ParseOwnedFiles(const std::string& text, std::vector<std::string>& out);
std::string EncodeOwnedFiles(const std::vector<std::string>& files);
void AddOwnedFile(const std::string& path);
// Reads uninst.files of the keep folder; false (message shown) when damaged.
bool ReadOwnedFilesList();
void DropOwnedFile(const std::string& path);

void FreeStringList(PtrList& list);
bool ListHasNoCase(const PtrList& list, const std::string& s);
bool ListHas(const PtrList& list, const std::string& s);

// Journal of the run.
extern void (*g_journalStepHook)(int step);
// Lists a folder the run makes things in (a folder chain's end), before what is made in it; false
// when it is not an absolute path of plain parts, or "/".
bool JournalFolder(const std::string& folder);
// Lists a path once made; false when it lies outside the run's listed and known folders.
bool JournalAdd(const std::string& path);
bool JournalActive();
bool JournalCommit(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                   const std::vector<std::string>& edits, const std::vector<std::string>& deletions);
void JournalRollback();
// At start: finishes a committed journal, rolls back another (1). One it cannot trust is set aside
// beside itself, untouched (message shown, 0: the start goes on). -1 (message shown) when a committed
// journal cannot be finished yet, or an untrusted one cannot be set aside: it stays for the next start.
int RecoverJournal();
void ResetJournalForTests();

// Files and folders.
std::string ExpandPathMacros(const std::string& text);
bool IsProtectedFolder(const std::string& folder);
// mkdir -p; a part that stands there as anything but a folder fails the chain. With journal each
// folder it made is listed once made; made collects them.
bool CreateFolderChain(const std::string& path, bool journal, std::vector<std::string>* made = nullptr);
int CreateDirectoryPath(const std::string& path);
// Removes the folder and each parent while it is empty, stopping at a protected folder.
void RemoveEmptyFolders(std::string folder);
// Deletes the file, walking from the run's folder that holds it without following a link: a link met
// on the way is deleted itself. Then the emptied folders go. 1 deleted, 0 not there, -1 failed.
int DeleteFileAndEmptyFolders(const std::string& path);
// Deletes what a run made at path (a file, a link, or a folder when empty; only an empty folder with
// folderOnly, or a link standing where a folder was made), walking from base as above. 1 deleted, 0 not
// there or kept, -1 failed.
int DeleteMadeEntry(const std::string& base, const std::string& path, bool folderOnly);
bool DestinationParts(const TFileNode* node, const TFileGroup* group, std::string& base,
                      std::vector<std::string>& parts);
std::string DestinationPath(const TFileNode* node, const TFileGroup* group);
bool ShouldCopy(const TFileNode* node, const TFileGroup* group, const std::string& target);
// Opens (creating, journaled) the folders below base by openat without following links; -1 on failure.
int OpenFolderBelow(const std::string& base, const std::vector<std::string>& folders, bool create);
// The hidden temporary that a file is written to before it takes its name.
std::string TemporaryName(const std::string& name);
// Creates a new temporary in the folder (never over anything there) and journals it once made; -1 on failure.
int CreateJournaledTemporary(int folderFd, const std::string& folderPath, const std::string& tmpName, int mode);
// Renames the temporary to name; a name that was not there before is journaled once made. False on
// failure (the temporary is removed).
bool PlaceTemporary(int folderFd, const std::string& folderPath, const std::string& tmpName, const std::string& name);
// A new or replaced file through a journaled temporary beside it.
bool WriteFileJournaled(const std::string& path, const std::vector<uint8_t>& bytes, int mode);
// Null when the archive cannot be opened or is inconsistent; why says what is wrong.
void* OpenArchive(const std::string& path, std::string* why = nullptr);
void CloseArchive(void* archive);
// Codes as ExtractFromArchive; a failed write leaves its errno in writeErrno.
int ExtractMember(void* archive, const std::string& member, int folderFd, const std::string& folderPath,
                  const std::string& name, int* writeErrno = nullptr);
// 0, or 2 damaged member, 9 archive unreadable, 11 no member, 50 write failed.
int ExtractFromArchive(const std::string& archive, const std::string& member, const std::string& output);
uint32_t DiskFreeKiB(const std::string& path);
// The kit builder's archive: (member name, source file) pairs; store leaves them uncompressed.
bool WriteZipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                     bool store = false);
std::string DriveRoot(const std::string& path);

// Install pass.
void BuildSelectionLists();
int CountFilesToInstall(int64_t* sizeKiB);
int CountFilesToRemove();
bool AskKitFolder(uint32_t owner);
int RunInstallPass(bool commit = true);
bool CommitRun();
bool IsOsAllowed(int32_t mask);
bool GroupLanguageIncluded(const TFileGroup* group);
// Copies a file through a journaled temporary; false on failure.
bool CopyFileInto(const std::string& from, const std::string& to, int mode);

// Registry entries, Uninstall entry and shortcuts.
bool InstallCondition(const PtrList& groups);
bool RemoveCondition(const PtrList& groups);
void ApplyRegistryTree();
void WriteRegistryValue(const std::string& hive, const std::string& keyPath, const std::string& name,
                        const std::string& data, int kind);
uint32_t ParseDword(const std::string& hex);
std::string ParseBinary(const std::string& hex);
void CreateShortcuts(TShortcut* record);
std::string ShortcutFolderPath(const TShortcut* record, int allUsers);
std::string DesktopExecLine(const std::string& target, const std::string& arguments);
void WriteUninstallEntry();
// The removal pass: 1 when the install is gone; 0 when the entry, the log and the kept copy stay (the
// pass failed or was cancelled, or files could not be deleted: then they stay listed).
int RemoveUninstallEntry();
std::string UninstallKey();
std::string UninstallKeyOf(const std::string& installName);
// False, with the first key the registry store cannot hold, when a record below r names one.
bool RegistryKeysStorable(const TRegRecord* r, std::string& bad);
bool IsProductInstalled();

// Start-up and run modes.
void ParseCommandLine(const std::vector<std::string>& args);
int RunSetup(const std::vector<std::string>& args);
// The entry: the exit code (0 after a finished install or remove pass, else 1).
int InstallerWinMain(const std::vector<std::string>& args);
void OpenProgramFolder();

// Wizard pages.
// The language dialog; false when cancelled.
bool ChooseLanguage();
// The pages from the first to the end; returns the loop's result.
int RunWizard();
int NextPage(int page, int button);
int MaintenanceNextPage(int page, int button);
int CurrentPageNumber();
uint32_t CurrentPageWindow();
uint32_t MainWindowId();

// Whole-file helpers.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Writes through a temporary beside the file, synced, then renamed; false on failure.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, int mode = 0644);
// Writes every byte (interrupted writes go on); false with errno on failure.
bool WriteAllBytes(int fd, const void* data, size_t size);
// A plain folder or file name: not empty, not "." or "..", no '/', '\', ':' or control character.
bool IsPlainName(const std::string& s);
// A folder name of plain names joined by '\' or '/' (empty: no folder); false when a part is not plain.
bool SplitFolderName(const std::string& text, std::vector<std::string>& parts);

} // namespace setup
