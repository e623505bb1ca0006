// The install pass: files from the kit archive, shortcuts, registry store, the commit and the
// roll-back, and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/Setup.h"
#include "tests/support/TestFiles.h"
#include "installer/Setup_Store.h"
#include "platform/P_AskBox.h"
#include "tests/installer/SetupHome.h"

using namespace setup;

namespace
{
// Returns only the nine permission bits of a path, or 0 when stat fails, so a missing file never
// matches an expected mode.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}
} // namespace

// A fresh install (maintenance 0, run mode -1) of the small kit is checked file by file, then
// removed with maintenance 1 and run mode 2. Afterwards the home may differ from the snapshot
// taken before the install only by the files the game wrote itself.
TEST(SetupInstallPass, InstallsTheKitAndRemoveLeavesOnlyTheGamesFiles)
{
    TSetupHome h;
    // Snapshot of every path and size under HOME, compared with the tree after the removal.
    const std::string before = h.Tree();
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    const std::string target = h.home + "/.local/share/vornk project/vornk";
    EXPECT_EQ(ReadText(target + "/vornk"), ReadText(h.kit + "/src/Game/vornk"));
    EXPECT_EQ(ReadText(target + "/vornk.med"), ReadText(h.kit + "/src/Game/vornk.med"));
    EXPECT_EQ(ReadText(target + "/Docs/license.txt"), "license");
    // The program member is installed executable and the image is not, though both come from the
    // same archive.
    EXPECT_EQ(Mode(target + "/vornk"), 0755u);
    EXPECT_EQ(Mode(target + "/vornk.png"), 0644u);
    // The kept copy of setup and its lists live in their own folder; once the pass has committed,
    // the journal uninst.jnl is no longer there.
    const std::string keep = h.home + "/.local/share/ROZEdaduderoze/vornk";
    EXPECT_TRUE(PathExists(keep + "/uninst.lst"));
    EXPECT_TRUE(PathExists(keep + "/setup.lst"));
    EXPECT_EQ(Mode(keep + "/setup"), 0755u);
    EXPECT_FALSE(PathExists(keep + "/uninst.jnl"));

    const std::string menuLink = h.home + "/.local/share/applications/vornk/vornk.desktop";
    const std::string deskLink = h.home + "/Desktop/vornk.desktop";
    for (const std::string& f : {menuLink, deskLink, h.home + "/.local/share/applications/vornk/Uninstall vornk.desktop",
                                 h.home + "/.local/share/applications/vornk/vornk Readme.desktop"})
    {
        SCOPED_TRACE(f);
        ASSERT_TRUE(PathExists(f));
        // desktop-file-validate prints nothing for an entry it accepts, so an empty output is the
        // pass.
        EXPECT_EQ(Shell("desktop-file-validate '" + f + "'"), "");
    }
    // The desktop shortcut must be executable, while the menu entry keeps 0644.
    EXPECT_EQ(Mode(deskLink), 0755u);
    EXPECT_EQ(Mode(menuLink), 0644u);
    // The Exec line quotes the program path, which holds the space of "vornk project"; the Path
    // line carries no quotes.
    EXPECT_NE(ReadText(menuLink).find("Exec=\"" + target + "/vornk\"\n"), std::string::npos);
    EXPECT_NE(ReadText(menuLink).find("Path=" + target + "\n"), std::string::npos);
    EXPECT_NE(ReadText(h.home + "/.local/share/applications/vornk/vornk Readme.desktop").find("Exec=xdg-open "),
              std::string::npos);
    EXPECT_TRUE(PathExists(h.home + "/.local/share/desktop-directories/vornk.directory"));
    EXPECT_TRUE(PathExists(h.home + "/.config/menus/applications-merged/vornk-vornk.menu"));

    // The registry store is a text file under the XDG configuration folder, and the install path
    // written there must equal the target.
    TRegistryStore store = LoadStore(h.home + "/.config/ROZEdaduderoze/registry.txt");
    const TStoreValue* v = store.Value("HKEY_CURRENT_USER\\Software\\vornk project\\vornk", "InstallPath");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, target);
    const std::string un = "HKEY_LOCAL_MACHINE\\" + UninstallKey();
    ASSERT_NE(store.Value(un, "EstimatedSize"), nullptr);
    // EstimatedSize is kept as an eight-digit hexadecimal dword string; ParseDword below reads
    // "230" as 560.
    EXPECT_EQ(store.Value(un, "EstimatedSize")->data, "00000230");
    // The uninstall command runs the kept setup with -u and the quoted path of its log.
    EXPECT_EQ(store.Value(un, "UninstallString")->data, keep + "/setup -u \"" + keep + "/uninst.lst\"");

    // The game writes its own files; a second start sees the product.
    WriteText(target + "/vornk.cfg", "cfg");
    // These files are ones the install never listed, in a folder it made. The removal must leave
    // them and the folders that hold them.
    WriteText(target + "/Saves/one.save", "save");
    // Maintenance with run mode 2 reads the uninstall log and the owned-files list, so
    // IsProductInstalled and ownedFilesLoaded reflect the first run.
    ASSERT_TRUE(h.Start(1, 2));
    EXPECT_TRUE(IsProductInstalled());
    EXPECT_EQ(g.kitFolder, h.kit);
    EXPECT_TRUE(g.ownedFilesLoaded);
    ASSERT_EQ(RemoveUninstallEntry(), 1);
    std::string after = h.Tree();
    // The expected tree is the snapshot plus the company and product folders, which stay because
    // they still hold the game's two files of 4 and 3 bytes.
    std::string expected = before + "./.local/share/vornk project d\n" +
                           "./.local/share/vornk project/vornk d\n./.local/share/vornk project/vornk/Saves d\n" +
                           "./.local/share/vornk project/vornk/Saves/one.save 4\n" +
                           "./.local/share/vornk project/vornk/vornk.cfg 3\n";
    // The find output is sorted but the expected string is not built in sorted order, so both are
    // split into lines and compared as multisets.
    std::multiset<std::string> a, e;
    for (size_t p = 0, q; (q = after.find('\n', p)) != std::string::npos; p = q + 1) a.insert(after.substr(p, q - p));
    for (size_t p = 0, q; (q = expected.find('\n', p)) != std::string::npos; p = q + 1) e.insert(expected.substr(p, q - p));
    EXPECT_EQ(a, e) << after;
    // g and the journal are process-wide, so each test resets them at its end and the next test
    // starts from a fresh run state.
    ResetRunState();
}

// After the install, Docs and the menu folder are swapped for symlinks to the user's folders. The
// removal must unlink the links and leave every file they point at.
TEST(SetupInstallPass, RemovalDeletesALinkInTheInstallNeverWhatItNames)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    const std::string target = h.Target(), menu = h.Menu(), texts = h.Texts(), myMenu = h.MyMenu();
    // The user's own folders, linked in where the install's Docs and menu folder were.
    h.WriteUserFolders();
    ASSERT_TRUE(h.LinkUserFolders());
    ASSERT_TRUE(h.Start(1, 2));
    ASSERT_EQ(RemoveUninstallEntry(), 1);
    EXPECT_EQ(ReadText(texts + "/readme.txt"), "my readme");
    EXPECT_EQ(ReadText(texts + "/license.txt"), "my license");
    EXPECT_EQ(ReadText(myMenu + "/vornk.desktop"), "my entry");
    EXPECT_FALSE(PathExists(target + "/Docs")); // the links themselves go
    EXPECT_FALSE(PathExists(menu));
    // The target itself is gone, so nothing the install made is left beside the links' former
    // places.
    EXPECT_FALSE(PathExists(target));
    ResetRunState();
}

// A file in a folder the removal's walk may pass without reading it is deleted; one it cannot reach
// is reported not deleted and stays on the list of files setup wrote.
TEST(SetupInstallPass, AFileRemovalCannotReachIsReportedNotDeletedAndStaysListed)
{
    TSetupHome h;
    const std::string docs = h.home + "/.local/share/vornk project/vornk/Docs";
    // The pump is a plain function pointer, so the case's lambda must be captureless and its state
    // has to live in statics.
    static int filesDone;
    static rlimit saved;
    // Each case gives the rights of the Docs folder during the removal, the hook the pass calls
    // (null for none) and how many of the two Docs files must stay.
    struct TCase
    {
        const char* name;
        mode_t mode;
        void (*pump)();
        int notDeleted;
    } cases[] = {
        {"write and search rights only (0311)", 0311, nullptr, 0},
        {"search right only (0111)", 0111, nullptr, 2},
        // After the first file, no descriptor is left for the walk's second folder; then restored.
        {"descriptor limit", 0755,
         [] {
             // Called once per file done. The first call lowers the descriptor limit, and any
             // later call restores the saved one.
             if (++filesDone == 1)
             {
                 getrlimit(RLIMIT_NOFILE, &saved);
                 // Opening and closing /dev/null finds the lowest free descriptor. A soft limit of
                 // that number plus one leaves only that one slot below the limit, so the walk
                 // cannot open a second folder.
                 const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
                 close(lowest);
                 rlimit r{(rlim_t)lowest + 1, saved.rlim_max};
                 setrlimit(RLIMIT_NOFILE, &r);
             }
             else
                 setrlimit(RLIMIT_NOFILE, &saved);
         },
         1},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(h.Start(0, -1));
        ASSERT_EQ(RunInstallPass(), 1);
        // Docs gets the case's rights before the child runs, and the parent restores 0755 right
        // after, so later cases and the home's cleanup can enter it.
        ASSERT_EQ(chmod(docs.c_str(), c.mode), 0);
        // Modify without the documentation, as a user whom folder rights bind.
        const TChildRun run = h.RunAsUser([&] {
            if (!h.Start(1, 0))
                return -1;
            // With Documentation deselected, the modify pass deletes readme.txt and license.txt
            // from Docs.
            FindComponent(g.script.components, "Documentation")->selected = 0;
            filesDone = 0;
            g.pump = c.pump;
            return RunInstallPass();
        });
        chmod(docs.c_str(), 0755);
        ASSERT_TRUE(run.ended);
        ASSERT_EQ(run.rc, 1);
        const std::vector<std::string>& report = run.report;
        // g.filesPath here is the parent's, set by its own Start; the child rewrote the file it
        // names.
        const std::string owned = ReadText(g.filesPath);
        int notDeleted = 0;
        for (const char* f : {"/readme.txt", "/license.txt"})
        {
            const std::string path = docs + f;
            // Each file must appear exactly once in the report, either as "CANT Delete" or as
            // "Delete" with two spaces after the word, never both or neither.
            const bool cant = std::count(report.begin(), report.end(), "CANT Delete  " + path) == 1;
            EXPECT_NE(cant, std::count(report.begin(), report.end(), "Delete  " + path) == 1) << path;
            // A file that was not deleted still exists and keeps its own line in the owned-files
            // list; a deleted one has neither.
            EXPECT_EQ(PathExists(path), cant) << path;
            EXPECT_EQ(owned.find("\n" + path + "\n") != std::string::npos, cant) << path;
            notDeleted += cant;
        }
        // For example, with 0111 the folder has no write right, so neither unlink works and the
        // count is 2; 0311 keeps the write right, so both files go and the count is 0.
        EXPECT_EQ(notDeleted, c.notDeleted);
    }
    ResetRunState();
}

// A removal that cannot delete some files keeps what the next removal needs: the Uninstall entry, the
// log, the kept copy and the list of what setup wrote, holding just what is left; the next removal
// deletes the rest and ends the install.
TEST(SetupInstallPass, ARemovalThatLeavesFilesKeepsWhatTheNextRemovalNeeds)
{
    TSetupHome h;
    const std::string before = h.Tree();
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    // keep is read from the parent's g after its install, since the child's g never comes back.
    const std::string docs = h.Target() + "/Docs", keep = g.keepFolder;
    // As `setup -u` runs it, as a user whom folder rights bind; the value is the program's exit code.
    auto remove = [&] {
        // Returns 0 only when the pass finished without an abort, as the program's exit code would
        // be.
        if (!h.Start(1, 2))
            return -1;
        RemoveUninstallEntry();
        return g.passFinished && !g.abort ? 0 : 1;
    };
    // With search rights only on Docs, the child can reach the two files but cannot unlink them.
    ASSERT_EQ(chmod(docs.c_str(), 0111), 0);
    const TChildRun first = h.RunAsUser(remove);
    ASSERT_EQ(chmod(docs.c_str(), 0755), 0);
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(first.rc, 1);
    for (const std::string& f : {docs + "/readme.txt", docs + "/license.txt"})
    {
        EXPECT_EQ(std::count(first.report.begin(), first.report.end(), "CANT Delete  " + f), 1) << f;
        EXPECT_TRUE(PathExists(f)) << f;
    }
    EXPECT_FALSE(PathExists(h.Target() + "/vornk"));
    // The kept folder still holds setup, its list, the uninstall log and uninst.files, the list of
    // what setup wrote.
    EXPECT_EQ(Shell("ls '" + keep + "'"), "setup\nsetup.lst\nuninst.files\nuninst.lst\n");
    // The next start finds the product installed, its log, and the list of what is left.
    ASSERT_TRUE(h.Start(1, 2));
    EXPECT_TRUE(IsProductInstalled());
    // The owned list now names just the four paths left: the two Docs files and the kept setup and
    // setup.lst.
    EXPECT_EQ(g.ownedFiles, (std::vector<std::string>{docs + "/readme.txt", docs + "/license.txt", keep + "/setup",
                                                      keep + "/setup.lst"}));

    const TChildRun second = h.RunAsUser(remove);
    ASSERT_TRUE(second.ended);
    // With the rights restored, the second removal deletes those files and the rest, exits 0, and
    // the home equals the first snapshot.
    EXPECT_EQ(second.rc, 0);
    for (const std::string& f : {docs + "/readme.txt", docs + "/license.txt"})
        EXPECT_EQ(std::count(second.report.begin(), second.report.end(), "Delete  " + f), 1) << f;
    EXPECT_EQ(h.Tree(), before);
    ResetRunState();
}

TEST(SetupInstallPass, FolderNamesThatAreNotPlainFailOnInstallAndOnRemoval)
{
    TSetupHome h;
    // The original list bytes are written back before each case, so only one key differs at a
    // time.
    const std::vector<unsigned char> list = ReadBytes(h.kit + "/setup.lst");
    const std::string before = h.Tree();
    struct
    {
        const char* key;
        const char* text;
    } texts[] = {{"COMPANY_NAME", "../../../escape"}, {"PRODUCT_NAME", ".."}, {"COMPANY_NAME", "./"},
                 {"PRODUCT_NAME", "a/b"}, {"FOLDER_NAME", "../../../../menu-escape"},
                 {"FOLDER_NAME", "vornk\\..\\..\\..\\x"}, {"FOLDER_NAME", "/abs"}};
    for (const auto& t : texts)
    {
        SCOPED_TRACE(std::string(t.key) + " " + t.text);
        WriteBytes(h.kit + "/setup.lst", list);
        h.SetKitText(t.key, t.text);
        // Drains boxes shown earlier, so the count below belongs to this Start alone.
        plat::TakeShownBoxes();
        EXPECT_FALSE(h.Start(0, -1));
        std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Bad Instalation file \n Installation abort !\n" + std::string(t.key) + " \"" +
                                     t.text + "\" is not a plain folder name");
        // A refused name must leave HOME exactly as the snapshot, with no folder made on the way.
        EXPECT_EQ(h.Tree(), before);
    }
    WriteBytes(h.kit + "/setup.lst", list);
    // A program-folder name that leads out of the menu, however it came: no link made or deleted there.
    const std::string escape = "../../../../menu-escape";
    ASSERT_TRUE(h.Start(0, -1));
    // The name is set after Start, so it never passes Start's check; the pass itself must keep the
    // menu work away from it.
    g.programFolderName = escape;
    ASSERT_EQ(RunInstallPass(false), 1);
    // Only the desktop shortcut exists anywhere below the root, so no menu entry was made at the
    // escaping path.
    EXPECT_EQ(Shell("cd '" + h.root + "' && find . -name '*.desktop'"), "./home/Desktop/vornk.desktop\n");
    JournalRollback();
    ASSERT_EQ(h.Tree(), before);
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    // This file was not written by setup and sits where the escaping menu path leads; the removal
    // must leave its text as it is.
    WriteText(h.root + "/menu-escape/vornk.desktop", "not setup's");
    ASSERT_TRUE(h.Start(1, 2));
    g.programFolderName = escape;
    ASSERT_EQ(RemoveUninstallEntry(), 1);
    EXPECT_EQ(ReadText(h.root + "/menu-escape/vornk.desktop"), "not setup's");
    ResetRunState();
}

TEST(SetupInstallPass, ModifyRemovesAndAddsAGroupAndRepairRewrites)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    const std::string target = h.home + "/.local/share/vornk project/vornk";
    // Maintenance with mode 0 and Documentation deselected removes Docs and its readme shortcut
    // and keeps the game.
    ASSERT_TRUE(h.Start(1, 0));
    FindComponent(g.script.components, "Documentation")->selected = 0;
    ASSERT_EQ(RunInstallPass(), 1);
    EXPECT_FALSE(PathExists(target + "/Docs"));
    EXPECT_FALSE(PathExists(h.home + "/.local/share/applications/vornk/vornk Readme.desktop"));
    EXPECT_TRUE(PathExists(target + "/vornk"));
    // Mode 1 finds one installed component, the game. It puts the unlinked image back while Docs
    // stays absent.
    ASSERT_TRUE(h.Start(1, 1));
    EXPECT_EQ(g.installedComponentsAtStart.Count(), 1);
    unlink((target + "/vornk.png").c_str());
    ASSERT_EQ(RunInstallPass(), 1);
    EXPECT_TRUE(PathExists(target + "/vornk.png"));
    EXPECT_FALSE(PathExists(target + "/Docs"));
    ResetRunState();
}

TEST(SetupInstallPass, SelectionOverRunModesWithATogetherCycle)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    TComponent* game = FindComponent(g.script.components, "Game");
    TComponent* docs = FindComponent(g.script.components, "Documentation");
    // Game and Documentation each name the other in together, so BuildSelectionLists meets a
    // cycle.
    game->together.AddTail(new std::string("Documentation"));
    docs->together.AddTail(new std::string("Game"));
    // The columns are maintenance, run mode, the current selection of each component and whether
    // each was installed at start. They are followed by the expected install, remove and kept name
    // lists, sorted and joined with spaces.
    struct TCase
    {
        int maintenance, mode, gameSel, docsSel;
        bool gameWas, docsWas;
        const char* install;
        const char* remove;
        const char* kept;
    } cases[] = {
        {0, -1, 1, 0, false, false, "Game", "", "Game"},
        {1, 0, 1, 1, true, false, "Documentation", "", "Documentation Game"},
        {1, -1, 0, 1, true, true, "", "Game", "Documentation"},
        {1, 1, 1, 0, true, true, "Documentation Game", "", "Game"},
        {1, 2, 1, 1, true, false, "", "Game", ""},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.install);
        g.maintenance = c.maintenance;
        g.runMode = c.mode;
        game->selected = c.gameSel;
        docs->selected = c.docsSel;
        FreeStringList(g.installedComponentsAtStart);
        // The game is recorded as "GAME", and the rows expect it to match the component named
        // Game, so the comparison ignores case.
        if (c.gameWas) g.installedComponentsAtStart.AddTail(new std::string("GAME"));
        if (c.docsWas) g.installedComponentsAtStart.AddTail(new std::string("Documentation"));
        BuildSelectionLists();
        // Gives the names in a component list, sorted through a set and joined with single spaces,
        // so "" means an empty list.
        auto names = [](const PtrList& l) {
            std::set<std::string> s;
            for (TComponent* x : Each<TComponent>(l)) s.insert(x->name);
            std::string out;
            for (auto& n : s) out += (out.empty() ? "" : " ") + n;
            return out;
        };
        std::set<std::string> kept;
        for (std::string* p : Each<std::string>(g.installedComponentsNew)) kept.insert(*p);
        std::string k;
        for (auto& n : kept) k += (k.empty() ? "" : " ") + n;
        EXPECT_EQ(names(g.toInstall), c.install);
        EXPECT_EQ(names(g.toRemove), c.remove);
        EXPECT_EQ(k, c.kept);
    }
    ResetRunState();
}

TEST(SetupInstallPass, CopyRulesMacrosConditionsAndValues)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    // A node of version 5 is checked against the kit's setup file. Each rule row gives the
    // overwrite flag sum, whether the destination exists and the expected verdict.
    TFileNode node;
    node.kind = 2;
    node.version = 5;
    TFileGroup group;
    const std::string existing = h.kit + "/setup";
    struct { int32_t flags; bool exists, copy; } rules[] = {
        {0, true, true}, {1, true, true}, {8 + 64, true, true}, {8 + 128, true, true}, {8 + 256, true, false},
        {16 + 64, true, true}, {16 + 256, true, true}, {8 + 256, false, true}};
    for (auto& r : rules)
    {
        group.overwrite = r.flags;
        // A destination that does not exist is the kit's "none". For example, 8+256 refuses to
        // copy over the existing file but copies when there is none.
        EXPECT_EQ(ShouldCopy(&node, &group, r.exists ? existing : h.kit + "/none"), r.copy) << r.flags;
    }
    node.version = 0; // equal versions
    group.overwrite = 8 + 64;
    EXPECT_FALSE(ShouldCopy(&node, &group, existing));
    group.overwrite = 8 + 128;
    EXPECT_TRUE(ShouldCopy(&node, &group, existing));

    // With the target set to /t, macros are replaced and backslashes become slashes, so
    // "<TARGETDIR>\\a\\b" gives "/t/a/b".
    g.targetFolder = "/t";
    EXPECT_EQ(ExpandPathMacros("<TARGETDIR>\\a\\b"), "/t/a/b");
    // WINDIR followed directly by WINSYSDIR yields the system folder once, not twice.
    EXPECT_EQ(ExpandPathMacros("<WINDIR>\\<WINSYSDIR>\\x.dll"), g.systemFolder + "/x.dll");
    EXPECT_EQ(ExpandPathMacros("pre<WINSYSDIR>\\x"), "pre" + g.systemFolder + "/x");
    EXPECT_EQ(ExpandPathMacros("<UNINSTALLDIR>\\setup"), g.keepFolder + "/setup");
    // Without a macro the string comes back unchanged, backslashes included.
    EXPECT_EQ(ExpandPathMacros("no macro\\here"), "no macro\\here");
    EXPECT_EQ(ExpandPathMacros("<TARGETDIR>\\<TARGETDIR>"), "/t/<TARGETDIR>"); // first occurrence only

    // Dwords are read as hexadecimal, so "230" is 2*256+3*16+0 = 560; a non-hex digit anywhere
    // gives 0xFFFFFFFF.
    EXPECT_EQ(ParseDword("ff"), 255u);
    EXPECT_EQ(ParseDword("230"), 560u);
    EXPECT_EQ(ParseDword("12g"), 0xFFFFFFFFu);
    // Binary data is read two hex digits per byte. "0a1" gives the single byte 0x0a and drops the
    // odd last digit; "12g" keeps only the first full pair.
    EXPECT_EQ(ParseBinary("0a1"), std::string("\x0a", 1));
    EXPECT_EQ(ParseBinary("zz"), std::string("\xff", 1));
    EXPECT_EQ(ParseBinary("12g"), std::string("\x12", 1));

    // none is an empty group list, and groups holds the single group "G".
    PtrList none, groups;
    groups.AddTail(new std::string("G"));
    // The columns are maintenance, run mode, whether G was installed at start and whether it is
    // now. Then come the expected InstallCondition and RemoveCondition results for groups and for
    // none. For example, a removal run (1, 2) with G gone removes both, and the empty list
    // installs nothing.
    struct { int maintenance, mode; bool was, is; bool install, remove, emptyInstall, emptyRemove; } conds[] = {
        {0, -1, false, true, true, false, true, false},
        {1, 0, true, true, false, false, false, false},
        {1, 0, true, false, false, true, false, false},
        {1, 1, true, true, true, false, true, false},
        {1, 2, true, false, false, true, false, true},
    };
    for (auto& c : conds)
    {
        g.maintenance = c.maintenance;
        g.runMode = c.mode;
        FreeStringList(g.installedGroups);
        FreeStringList(g.installedGroupsAtStart);
        if (c.was) g.installedGroupsAtStart.AddTail(new std::string("G"));
        if (c.is) g.installedGroups.AddTail(new std::string("G"));
        EXPECT_EQ(InstallCondition(groups), c.install) << c.mode;
        EXPECT_EQ(RemoveCondition(groups), c.remove) << c.mode;
        EXPECT_EQ(InstallCondition(none), c.emptyInstall) << c.mode;
        EXPECT_EQ(RemoveCondition(none), c.emptyRemove) << c.mode;
    }
    FreeStringList(groups);
    ResetRunState();
}

TEST(SetupInstallArchive, MembersMissingDamagedAndLinks)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    const std::string src = h.root + "/asrc";
    WriteText(src + "/root.txt", "root");
    WriteText(src + "/Data/Maps/m.world", "map");
    // Names with brackets, a leading dash and two that differ only in case must each be extracted
    // with their own data.
    WriteText(src + "/a[1].txt", "brackets");
    WriteText(src + "/-x.txt", "dash");
    WriteText(src + "/Case.txt", "upper");
    WriteText(src + "/case.txt", "lower");
    WriteText(src + "/crc.txt", "CRCCHECKDATA");
    const std::string zipPath = h.root + "/a.zip";
    ASSERT_TRUE(WriteZipArchive(zipPath, {{"root.txt", src + "/root.txt"}, {"Data/Maps/m.world", src + "/Data/Maps/m.world"},
                                          {"a[1].txt", src + "/a[1].txt"}, {"-x.txt", src + "/-x.txt"},
                                          {"Case.txt", src + "/Case.txt"}, {"case.txt", src + "/case.txt"},
                                          {"crc.txt", src + "/crc.txt"}}, true));
    const std::string out = h.root + "/out";
    mkdir(out.c_str(), 0755);
    for (const char* m : {"root.txt", "Data/Maps/m.world", "a[1].txt", "-x.txt", "case.txt", "Case.txt"})
    {
        SCOPED_TRACE(m);
        // Takes the file name after the last slash. For "root.txt", rfind gives npos and npos+1
        // wraps to 0, so the whole name is kept.
        std::string name = std::string(m).substr(std::string(m).rfind('/') + 1);
        EXPECT_EQ(ExtractFromArchive(zipPath, m, out + "/" + name), 0);
        EXPECT_EQ(ReadText(out + "/" + name), ReadText(src + "/" + m));
    }
    // unzip -p is the reference for which data each of the two members that differ only in case
    // holds.
    EXPECT_EQ(ReadText(out + "/case.txt"), Shell("unzip -p '" + zipPath + "' case.txt"));
    EXPECT_EQ(ReadText(out + "/Case.txt"), Shell("unzip -p '" + zipPath + "' Case.txt"));
    // The expected results are 0 when extracted, 11 for an absent member or a name in other case,
    // 9 for an absent archive and 2 for the damaged member below.
    EXPECT_EQ(ExtractFromArchive(zipPath, "missing.txt", out + "/missing.txt"), 11);
    EXPECT_EQ(ExtractFromArchive(zipPath, "ROOT.TXT", out + "/r"), 11); // exact names only
    EXPECT_EQ(ExtractFromArchive(h.root + "/none.zip", "root.txt", out + "/r"), 9);
    // Damage the stored data: the CRC check refuses it, and no temporary stays.
    std::vector<unsigned char> z = ReadBytes(zipPath);
    std::string zs(z.begin(), z.end());
    // The text is found as written in the archive, so changing one byte damages the member's data
    // while the archive still opens.
    size_t at = zs.find("CRCCHECKDATA");
    ASSERT_NE(at, std::string::npos);
    z[at] = 'X';
    WriteBytes(zipPath, z);
    EXPECT_EQ(ExtractFromArchive(zipPath, "crc.txt", out + "/crc.txt"), 2);
    EXPECT_FALSE(PathExists(out + "/crc.txt"));
    // No name holding "setup" may be left in out. grep -c prints 0 and exits nonzero, and || true
    // keeps that exit from mattering.
    EXPECT_EQ(Shell("ls -A '" + out + "' | grep -c setup || true"), "0\n");

    // A symbolic link in the target: nothing is written outside.
    ASSERT_TRUE(h.Start(0, -1));
    const std::string target = h.home + "/.local/share/vornk project/vornk";
    const std::string outside = h.root + "/outside";
    mkdir(outside.c_str(), 0755);
    // The target is made first so that a symlink pointing outside can take the place of its Docs
    // folder.
    ASSERT_TRUE(CreateFolderChain(target, false));
    ASSERT_EQ(symlink(outside.c_str(), (target + "/Docs").c_str()), 0);
    plat::TakeShownBoxes();
    ASSERT_EQ(RunInstallPass(), 0); // the box's Cancel ends the install
    EXPECT_EQ(Shell("ls -A '" + outside + "'"), "");
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Failed to copy file");
    // The copy through the link is refused with "Not a directory", and the outside folder stays
    // empty.
    EXPECT_EQ(boxes[0].text, "CANT COPY " + target + "/Docs/readme.txt\nNot a directory");
    JournalRollback();
    ResetRunState();
}

TEST(SetupInstallArchive, AFileThatCannotBeCopiedEndsTheInstallAndRollsBack)
{
    TSetupHome h;
    const std::string before = h.Tree();
    const std::vector<unsigned char> cab = ReadBytes(h.kit + "/setup.cab");
    const std::string med = h.home + "/.local/share/vornk project/vornk/vornk.med";
    struct TCase
    {
        const char* name;
        std::vector<int> answers;
        // spoil runs after Start and before the pass, and mend runs after the pass, so a limit set
        // by spoil never outlives its case.
        std::function<void()> spoil, mend;
        std::string text;
        bool nothingWritten;
    };
    // Copies the archive with three bytes changed, at offsets 7, 1000 and 3333 inside the stored
    // run of vornk.med's m's, so the archive opens but that member's check fails.
    auto damaged = [&] {
        std::vector<unsigned char> z = cab;
        size_t at = std::string(z.begin(), z.end()).find(std::string(100, 'm'));
        ASSERT_NE(at, std::string::npos);
        for (size_t i : {at + 7, at + 1000, at + 3333})
            z[i] ^= 0x5A;
        WriteBytes(h.kit + "/setup.cab", z);
    };
    const std::string copy = "CANT COPY " + med + "\n";
    std::vector<TCase> cases = {
        {"truncated archive", {plat::ANSWER_CANCEL},
         [&] { WriteBytes(h.kit + "/setup.cab", std::vector<unsigned char>(cab.begin(), cab.begin() + cab.size() / 2)); },
         [] {}, "CANT COPY " + h.kit + "/setup.cab\nNot a zip archive", true},
        {"damaged data", {plat::ANSWER_CANCEL}, damaged, [] {}, copy + "the archive's copy of the file is damaged", false},
        {"retried, then cancelled", {plat::ANSWER_RETRY, plat::ANSWER_CANCEL}, damaged, [] {},
         copy + "the archive's copy of the file is damaged", false},
        // A full disk: writes past 4 KiB fail (vornk.med is 5000 bytes).
        {"write failure", {plat::ANSWER_CANCEL},
         [] {
             // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error reported as
             // "File too large" instead of the signal ending the process.
             signal(SIGXFSZ, SIG_IGN);
             rlimit r{4096, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &r);
         },
         [] {
             rlimit r{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &r);
             signal(SIGXFSZ, SIG_DFL);
         },
         copy + "File too large", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the intact archive, since the previous case may have spoiled it.
        WriteBytes(h.kit + "/setup.cab", cab);
        ASSERT_TRUE(h.Start(0, -1));
        c.spoil();
        plat::TakeShownBoxes();
        // One answer is queued per expected box, so the retry case sees the same box twice.
        for (int a : c.answers)
            plat::QueueBoxAnswer(a);
        const int rc = RunInstallPass();
        c.mend();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(g.abort, 1);
        EXPECT_FALSE(g.passFinished);
        // Only the truncated archive fails before any file is written. The others leave partial
        // files, which the roll-back below must take away.
        if (c.nothingWritten)
        {
            EXPECT_EQ(h.Tree(), before);
        }
        std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), c.answers.size());
        for (const plat::TShownBox& b : boxes)
        {
            EXPECT_EQ(b.caption, "Failed to copy file");
            EXPECT_EQ(b.text, c.text);
            EXPECT_EQ(b.buttons, plat::BOX_RETRYCANCEL);
        }
        JournalRollback();
        EXPECT_EQ(h.Tree(), before);
    }
    // Drops any answers left unused.
    plat::ClearBoxAnswers();
    ResetRunState();
}

TEST(SetupInstallJournal, AKilledRunIsRolledBackOrFinishedNeverBetween)
{
    TSetupHome h;
    const std::string before = h.Tree();
    // The completed install, for comparison.
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(), 1);
    const std::string installed = h.Tree();
    const std::string store = ReadText(h.home + "/.config/ROZEdaduderoze/registry.txt");
    ASSERT_TRUE(h.Start(1, 2));
    ASSERT_EQ(RemoveUninstallEntry(), 1);
    ASSERT_EQ(h.Tree(), before);

    // stopAt is static so that the captureless hook lambda can read it in the child.
    static int stopAt;
    int seenBefore = 0, seenAfter = 0;
    // Each round kills a child install at journal step stopAt with exit code 42. When a child ends
    // normally, every step has been passed and the loop stops.
    for (stopAt = 1;; ++stopAt)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            g_journalStepHook = [](int step) {
                if (step == stopAt)
                    _exit(42);
            };
            // Runs in the child only: its files reach the disk, and its g is thrown away at _exit.
            h.Start(0, -1);
            RunInstallPass();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        bool killed = WIFEXITED(status) && WEXITSTATUS(status) == 42;
        // The parent, in a new run state, recovers the journal the child left. The result must be
        // either the untouched home or the complete install with the same registry text, never a
        // mix.
        ASSERT_TRUE(h.Start(0, -1));
        ASSERT_GE(RecoverJournal(), 0);
        std::string now = h.Tree();
        if (now == before)
            ++seenBefore;
        else
        {
            EXPECT_EQ(now, installed) << "step " << stopAt;
            EXPECT_EQ(ReadText(h.home + "/.config/ROZEdaduderoze/registry.txt"), store);
            ++seenAfter;
        }
        // Back to the empty home.
        if (now != before)
        {
            // The removal returns the home to its empty state, so the next round starts the same
            // way.
            ASSERT_TRUE(h.Start(1, 2));
            ASSERT_EQ(RemoveUninstallEntry(), 1);
            ASSERT_EQ(h.Tree(), before);
        }
        if (!killed)
            break;
    }
    // Both outcomes must be seen: more than ten stops roll back and at least three finish.
    EXPECT_GT(seenBefore, 10);
    EXPECT_GE(seenAfter, 3);
    ResetRunState();
}

TEST(SetupInstallJournal, AChainThroughWhatTheUserHadFailsAndLeavesItInPlace)
{
    TSetupHome h;
    // Plain files and a dangling link stand where folders would be needed. Each
    // CreateDirectoryPath through them must return 0, show one box and leave them in place.
    WriteText(h.home + "/notes.txt", "notes");
    WriteText(h.home + "/report.odt", "report");
    WriteText(h.home + "/Documents", "documents");
    ASSERT_EQ(symlink("nowhere", (h.home + "/dangling").c_str()), 0);
    const std::string before = h.Tree();
    // The roll-back of a cancelled run, and the recovery after a killed one.
    for (const std::function<void()>& undo : std::vector<std::function<void()>>{
             [] { JournalRollback(); }, [] { ResetJournalForTests(); EXPECT_EQ(RecoverJournal(), 1); }})
    {
        ASSERT_TRUE(h.Start(0, -1));
        plat::TakeShownBoxes();
        for (const char* path : {"/notes.txt", "/report.odt/vornk", "/Documents/vornk/deeper", "/dangling/vornk"})
        {
            SCOPED_TRACE(path);
            EXPECT_EQ(CreateDirectoryPath(h.home + path), 0);
            std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Failed to create directory");
        }
        // A chain made entirely by setup succeeds. Both the Cancel roll-back and the recovery
        // after a reset must remove it and keep the user's files.
        EXPECT_EQ(CreateDirectoryPath(h.home + "/made/by/setup"), 1);
        undo();
        EXPECT_EQ(h.Tree(), before);
    }
    ResetRunState();
}

// Folders the run made, replaced by links to the user's own folders before the roll-back (after
// Cancel, or at the start after a killed run): the links go, never what they name.
TEST(SetupInstallJournal, TheRollBackDeletesALinkItMeetsNeverWhatItNames)
{
    TSetupHome h;
    // The user's folders are written before the snapshot, so they are part of what must survive.
    h.WriteUserFolders();
    const std::string before = h.Tree();
    for (const std::function<void()>& undo : std::vector<std::function<void()>>{
             [] { JournalRollback(); }, [] { ResetJournalForTests(); EXPECT_EQ(RecoverJournal(), 1); }})
    {
        ASSERT_TRUE(h.Start(0, -1));
        ASSERT_EQ(RunInstallPass(false), 1); // made, not committed
        ASSERT_TRUE(h.LinkUserFolders());
        undo();
        EXPECT_EQ(h.Tree(), before);
    }
    ResetRunState();
}

// The destination the run made, or the folder it made above it, replaced by a link to the user's own
// folder holding files of the names the run made: the roll-back deletes the link, never those files.
TEST(SetupInstallJournal, ALinkWhereTheRunMadeTheDestinationOrAFolderAboveIsDeletedItself)
{
    TSetupHome h;
    // above is the parent of the target, ".../vornk project"; the second case links it away, with
    // a vornk subfolder in the user's folder.
    const std::string above = h.Target().substr(0, h.Target().rfind('/'));
    const struct
    {
        std::string made, mine, below;
    } cases[] = {{h.Target(), h.home + "/MyStuff", ""}, {above, h.home + "/MyParent", "/vornk"}};
    // The user's folders hold files named like those the run made, TemporaryName forms included,
    // which the roll-back must not delete through the link.
    for (const auto& c : cases)
        for (const std::string& name : {std::string("vornk"), std::string("vornk.med"), std::string("Docs/readme.txt"),
                                        TemporaryName("vornk"), TemporaryName("vornk.cfg")})
            WriteText(c.mine + c.below + "/" + name, "mine");
    const std::string before = h.Tree();
    for (const auto& c : cases)
        for (const std::function<void()>& undo : std::vector<std::function<void()>>{
                 [] { JournalRollback(); }, [] { ResetJournalForTests(); EXPECT_EQ(RecoverJournal(), 1); }})
        {
            SCOPED_TRACE(c.made);
            ASSERT_TRUE(h.Start(0, -1));
            ASSERT_EQ(RunInstallPass(false), 1); // made, not committed
            // Shell returns the commands' output, and rm and ln print nothing when they succeed.
            ASSERT_EQ(Shell("rm -r '" + c.made + "' && ln -s '" + c.mine + "' '" + c.made + "'"), "");
            undo();
            EXPECT_EQ(h.Tree(), before);
        }
    ResetRunState();
}

// A journal naming a path outside the run's folders is damaged: the start refuses it and sets it
// aside, Cancel leaves it, and nothing outside changes.
TEST(SetupInstallJournal, AJournalNamingAPathOutsideTheRunsFoldersIsRefused)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    // outside lies under the root but outside every folder the run uses.
    const std::string outside = h.root + "/outside/keep.txt", keep = g.keepFolder, target = g.targetFolder;
    // Each journal names outside in its own way. It may be a plain line, a path climbing through
    // .. below an @ folder, or an @ folder that itself climbs out. It may also be a >,
    // tab-separated, or ~ line after a path inside keep.
    const std::string cases[] = {
        outside + "\n",
        "@" + target + "\n" + target + "/../../../../outside/keep.txt\n",
        "@" + h.root + "/outside/..\n" + outside + "\n",
        keep + "/.x\n>" + outside + "\t" + keep + "/x\ncommit\n",
        keep + "/.x\n>" + keep + "/.x\t" + outside + "\ncommit\n",
        keep + "/.x\n~" + outside + "\ncommit\n",
    };
    // keep and its .x file exist, so the journal lines inside keep name real paths.
    ASSERT_TRUE(CreateFolderChain(keep, false));
    for (const std::string& journal : cases)
    {
        SCOPED_TRACE(journal);
        WriteText(outside, "keep");
        WriteText(keep + "/.x", "x");
        WriteText(g.journalPath, journal);
        // Cancel's roll-back must leave the damaged journal where it is; only the recovery below
        // sets it aside.
        JournalRollback();
        ResetJournalForTests();
        plat::TakeShownBoxes();
        EXPECT_EQ(RecoverJournal(), 0);
        std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Damaged file: " + g.journalPath + "\n", 0), 0u) << boxes[0].text;
        // The damaged journal is kept byte for byte as <journal>.bad and removed here, so the next
        // case starts without it.
        EXPECT_EQ(ReadText(g.journalPath + ".bad"), journal);
        unlink((g.journalPath + ".bad").c_str());
        EXPECT_EQ(ReadText(outside), "keep");
        EXPECT_EQ(Shell("ls -A '" + h.root + "/outside'"), "keep.txt\n");
    }
    ResetRunState();
}

// A killed run's journal is judged by the folders it names, not by today's: with the desktop gone or
// the configuration folder moved it is still rolled back. One it cannot trust (an earlier build's,
// naming no folder) deletes nothing: it is set aside beside itself, never over another one, says so
// naming it, and the start goes on.
TEST(SetupInstallJournal, AJournalIsJudgedByItsOwnFoldersAndOneNotTrustedIsSetAside)
{
    const struct
    {
        const char* what;
        std::function<void(TSetupHome&)> change;
        bool trusted;
    } cases[] = {
        {"desktop gone", [](TSetupHome& h) { ASSERT_EQ(Shell("rm -r '" + h.home + "/Desktop'"), ""); }, true},
        {"configuration moved", [](TSetupHome& h) { setenv("XDG_CONFIG_HOME", (h.home + "/.config2").c_str(), 1); },
         true},
        {"earlier build",
         [](TSetupHome&) { ASSERT_EQ(Shell("sed -i '/^@/d' '" + g.journalPath + "'"), ""); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh home because the constructor sets HOME and the XDG variables
        // again, undoing the previous case's setenv.
        TSetupHome h;
        // .config2 is made before the snapshot, so moving the configuration there adds no tree
        // line.
        ASSERT_EQ(mkdir((h.home + "/.config2").c_str(), 0755), 0);
        std::string before = h.Tree();
        ASSERT_TRUE(h.Start(0, -1));
        ASSERT_EQ(RunInstallPass(false), 1); // made, not committed
        // Forgets the journal in memory, as if the process had been killed after the uncommitted
        // pass.
        ResetJournalForTests();
        c.change(h);
        ASSERT_TRUE(h.Start(0, -1));
        plat::TakeShownBoxes();
        if (c.trusted)
        {
            EXPECT_EQ(RecoverJournal(), 1);
            EXPECT_TRUE(plat::TakeShownBoxes().empty());
            if (!PathExists(h.home + "/Desktop"))
                before.erase(before.find("./Desktop d\n"), 12);
            EXPECT_EQ(h.Tree(), before);
            continue;
        }
        // left and journal record the state that the untrusted journal must leave alone.
        const std::string left = h.Tree(), journal = ReadText(g.journalPath);
        // The same journal is written twice: the first copy is set aside as .bad, and the second
        // as .bad2 because .bad already exists.
        for (const std::string& aside : {g.journalPath + ".bad", g.journalPath + ".bad2"})
        {
            WriteText(g.journalPath, journal);
            EXPECT_EQ(RecoverJournal(), 0);
            std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind("Damaged file: " + g.journalPath + "\n", 0), 0u) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find("kept as\n" + aside), std::string::npos) << boxes[0].text;
            EXPECT_EQ(ReadText(aside), journal);
            EXPECT_FALSE(PathExists(g.journalPath));
            // With the journal moved aside there is nothing to read, so a second call shows no
            // box.
            EXPECT_EQ(RecoverJournal(), 0); // not read again
            EXPECT_TRUE(plat::TakeShownBoxes().empty());
        }
        // Puts the first copy back and drops the second, so the tree equals what was left before
        // the two attempts.
        ASSERT_EQ(rename((g.journalPath + ".bad").c_str(), g.journalPath.c_str()), 0);
        ASSERT_EQ(unlink((g.journalPath + ".bad2").c_str()), 0);
        EXPECT_EQ(h.Tree(), left); // nothing deleted
    }
    ResetRunState();
}

TEST(SetupInstallJournal, ACommitThatCannotBeAppliedIsAFailureAndIsFinishedLater)
{
    TSetupHome h;
    const std::string before = h.Tree();
    // An edit the store cannot hold is refused before the commit line: the run rolls back.
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RunInstallPass(false), 1);
    // The store cannot hold this key name, so JournalCommit returns false before the commit line
    // is written, and the uncommitted run can still be rolled back.
    EXPECT_FALSE(JournalCommit({}, {EditEnsureKey("HKEY_LOCAL_MACHINE\\vo]rk")}, {}));
    JournalRollback();
    EXPECT_EQ(h.Tree(), before);

    // The store cannot be written: the install reports failure and the journal stays committed.
    const std::string blocker = h.home + "/.config/ROZEdaduderoze";
    // A plain file where the store's folder must be created makes the store unwritable.
    WriteText(blocker, "not a folder");
    ASSERT_TRUE(h.Start(0, -1));
    plat::TakeShownBoxes();
    EXPECT_EQ(RunInstallPass(), 0);
    EXPECT_EQ(g.abort, 1);
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Instalation LOG file error!");
    JournalRollback(); // a committed run is not rolled back
    EXPECT_TRUE(PathExists(g.journalPath));
    // The next start finishes it once it can.
    ASSERT_TRUE(h.Start(0, -1));
    // Returns -1 while the store still cannot be written. Once the blocker is gone it returns 1,
    // the journal is removed and the product counts as installed.
    EXPECT_EQ(RecoverJournal(), -1);
    unlink(blocker.c_str());
    EXPECT_EQ(RecoverJournal(), 1);
    EXPECT_FALSE(PathExists(g.journalPath));
    EXPECT_TRUE(IsProductInstalled());
    ASSERT_TRUE(h.Start(1, 2));
    ASSERT_EQ(RemoveUninstallEntry(), 1);
    EXPECT_EQ(h.Tree(), before);
    plat::TakeShownBoxes();
    ResetRunState();
}

TEST(SetupInstallJournal, DamagedJournalAndStoreAreReported)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_TRUE(CreateFolderChain(g.keepFolder, false));
    // A relative path in the journal counts as damage.
    WriteText(g.journalPath, "relative/path\n");
    plat::TakeShownBoxes();
    EXPECT_EQ(RecoverJournal(), 0);
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Damaged file: " + g.journalPath + "\n", 0), 0u) << boxes[0].text;
    // An unterminated last line never happened.
    WriteText(g.journalPath, g.keepFolder + "/x\n/half");
    WriteText(g.keepFolder + "/x", "x");
    // Only the terminated line of this journal is acted on: keep/x is deleted and "/half" is
    // ignored.
    EXPECT_EQ(RecoverJournal(), 1);
    EXPECT_FALSE(PathExists(g.keepFolder + "/x"));

    // An unknown value type in the store makes LoadStore return an empty store, move the file to
    // .bad and show one box naming it.
    WriteText(g.registryPath, "[HKEY_CURRENT_USER\\a]\n\"v\"=bogus:1\n");
    TRegistryStore s = LoadStore(g.registryPath);
    EXPECT_TRUE(s.keys.empty());
    EXPECT_TRUE(PathExists(g.registryPath + ".bad"));
    boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Damaged file: " + g.registryPath);
    ResetRunState();
}

TEST(SetupRegistryStore, EscapesCaseAndEmptiedKeys)
{
    TRegistryStore s;
    // A 10-byte value holding a backslash, a quote, a newline, a carriage return and a 0x01 byte,
    // each of which must come back escaped.
    TStoreValue v{"Name", "sz", std::string("a\\b\"c\nd\re\x01", 10)};
    s.Set("HKEY_CURRENT_USER\\Software\\X", v);
    // The same key and value name in other case replace the entry: the first spelling of each is
    // kept, and the value now holds a dword.
    s.Set("HKEY_CURRENT_USER\\software\\x", TStoreValue{"NAME", "dword", "00000230"});
    std::string text = FormatStore(s);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\X]\n\"Name\"=dword:00000230\n"), std::string::npos);
    s.Set("HKEY_CURRENT_USER\\Software\\X", v);
    text = FormatStore(s);
    EXPECT_NE(text.find("\"Name\"=sz:\"a\\\\b\\\"c\\nd\\re\\x01\""), std::string::npos) << text;
    TRegistryStore r;
    // Parsing the formatted text gives back the same bytes, found again through names in any case.
    ASSERT_TRUE(ParseStore(text, r));
    EXPECT_EQ(r.Value("hkey_current_user\\SOFTWARE\\x", "name")->data, v.data);
    s.Set("HKEY_CURRENT_USER\\Software\\Y", TStoreValue{"b", "hex", "00ff"});
    // Deleting the last value of X drops X. Software stays because it leads to Y, which still
    // holds a value.
    s.DeleteValue("HKEY_CURRENT_USER\\Software\\X", "name");
    EXPECT_EQ(s.Find("HKEY_CURRENT_USER\\Software\\X"), nullptr);
    EXPECT_NE(s.Find("HKEY_CURRENT_USER\\Software"), nullptr);
    // With Y's only value gone, no key is left at all.
    s.DeleteValue("HKEY_CURRENT_USER\\Software\\Y", "B");
    EXPECT_TRUE(s.keys.empty());
    // ParseStore must refuse each of these texts.
    for (const char* bad : {"[a]\n\"v\"=sz:\"x\n", "\"v\"=sz:\"x\"\n", "[a]\n\"v\"=dword:123\n", "[a]\n\"v\"=hex:0g\n",
                            "[a]\n\"v\"=sz:\"\\q\"\n", "[a]", "[a\\\\b]\n"})
        EXPECT_FALSE(ParseStore(bad, r)) << bad;
}

TEST(SetupShortcuts, ExecLinesQuoteAndLaunchWithTheDesignedArguments)
{
    TSetupHome h;
    const std::string script = h.root + "/tool dir/args.sh";
    // The script writes each argument it received followed by |, so the file shows exactly how the
    // arguments were split.
    WriteText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \"" + h.root + "/got\"\n");
    chmod(script.c_str(), 0755);
    // The arguments hold quotes, a variable, a backslash, a percent sign, inner quotes and
    // backticks. Each must reach the program literally except the quotes, which group words and
    // vanish.
    const std::string args = "plain \"two words\" $HOME back\\slash 100% q\"uo\"te `tick`";
    const std::string file = h.root + "/apps/t.desktop";
    WriteText(file, "[Desktop Entry]\nType=Application\nName=t\nExec=" + DesktopExecLine(script, args) +
                        "\nTerminal=false\n");
    EXPECT_EQ(Shell("desktop-file-validate '" + file + "'"), "");
    // gio launch runs the entry as a desktop would, from the root folder.
    Shell("cd '" + h.root + "' && gio launch '" + file + "'");
    // Waits up to 100 × 20 ms = 2 s for the output file, then 50 ms more for its write to end.
    for (int i = 0; i < 100 && !PathExists(h.root + "/got"); ++i)
        usleep(20000);
    usleep(50000);
    // "two words" stays one argument, q"uo"te becomes quote, and $HOME and `tick` are not
    // expanded.
    EXPECT_EQ(ReadText(h.root + "/got"), "plain|two words|$HOME|back\\slash|100%|quote|`tick`|");
}
