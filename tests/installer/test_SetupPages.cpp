// The wizard, headless: page walks, texts, boxes, skins, and whole runs from the kit.
#include <gtest/gtest.h>

#include "installer/Setup_Pages.h"
#include "platform/P_AskBox.h"
#include "platform/P_PictureWindow.h"
#include "platform/P_Window.h"
#include "tests/installer/SetupHome.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace setup;

namespace
{
// Each RunKit clears this and the RecordPage hook fills it with every page number in the order
// shown, so a test can compare the whole walk. For example, Enter on every page of a Typical run
// gives 1 to 6, then 8 to 11, then 13.
std::vector<int> shown;
std::vector<std::string> titles;
// The test's reaction to each shown page, usually posting keys. RunKit sets it back to null after
// the run, so the next run does not inherit it.
std::function<void(int)> onPage;

// Installed as the page-shown hook for the length of a run. It always pushes onto both lists, with
// an empty string when the page lacks control 1033, so `titles[i]` stays paired with `shown[i]`.
// It then lets `onPage` queue the input that the page will read.
void RecordPage(int page)
{
    shown.push_back(page);
    TControl* t = CurrentPage()->Find(1033);
    titles.push_back(t ? t->text : "");
    if (onPage)
        onPage(page);
}

// Only queues a key-down message; the wizard reads it later as if it were typed. Keys posted from
// `onPage` therefore act on the page just shown, one after another.
void Key(uint32_t vk)
{
    plat::PostWindowMessage(plat::WM_KEYDOWN, vk, 1);
}

// Runs the whole installer entry point against this home's kit and returns its exit code. The
// tests expect 0 for a finished run and 1 for a cancelled, refused or failed one.
int RunKit(TSetupHome& h, std::vector<std::string> args = {"setup"}, const std::function<void()>& before = nullptr)
{
    shown.clear();
    titles.clear();
    g_pageShownHook = RecordPage;
    // Clearing the queue first drops keys left over from an earlier run. `before` can then post
    // input that waits for the first window, such as the language dialog.
    plat::ClearMessageQueue();
    if (before)
        before(); // input waiting before the first window
    // The kit folder is set after the reset, so the run reads this home's kit.
    ResetRunState();
    g.kitFolder = h.kit;
    int rc = InstallerWinMain(args);
    // Both hooks are dropped here, so later tests and runs see no recording and no reaction.
    g_pageShownHook = nullptr;
    onPage = nullptr;
    return rc;
}

// A fake xdg-open on PATH records its arguments.
void FakeXdgOpen(TSetupHome& h)
{
    // The script appends its arguments as one line to `xdg-open.log`. Putting `h.root/bin` at the
    // front of PATH makes this script the one that is found.
    WriteText(h.root + "/bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + h.root + "/xdg-open.log'\n");
    chmod((h.root + "/bin/xdg-open").c_str(), 0755);
    setenv("PATH", (h.root + "/bin:" + std::string(getenv("PATH"))).c_str(), 1);
}
} // namespace

TEST(SetupPageWalk, FirstPagesAndSteps)
{
    TSetupHome h;
    ASSERT_TRUE(h.Start(0, -1));
    // Each row holds a page mask, whether the setup types are kept, and the first page expected
    // from page 0. For example, mask 0x100 starts at 9 and mask 0x006 starts at 2. Mask 0x020 with
    // no types starts at 10.
    struct { int mask; bool types; int first; } firsts[] = {{0, true, 10}, {0x100, true, 9}, {0x006, true, 2}, {0x020, false, 10}};
    TSetupType* type = (TSetupType*)g.script.types.ElementAt(0);
    for (auto& f : firsts)
    {
        g.script.SetInt(0, f.mask);
        PtrList saved;
        // The types are moved into `saved` and put back after the check, so each row sees the
        // script's full type list unless it asks for none.
        if (!f.types)
            while (g.script.types.Count())
                saved.AddTail(g.script.types.RemoveHead());
        EXPECT_EQ(NextPage(0, ID_NEXT), f.first) << f.mask;
        while (saved.Count())
            g.script.types.AddTail(saved.RemoveHead());
    }
    g.script.SetInt(0, 0x101); // pages 1 and 9
    EXPECT_EQ(NextPage(1, ID_NEXT), 9);
    EXPECT_EQ(NextPage(9, ID_NEXT), 10);
    EXPECT_EQ(NextPage(9, ID_BACK), 1);
    EXPECT_EQ(NextPage(1, ID_BACK), 0);
    EXPECT_EQ(NextPage(11, ID_NEXT), 12);
    EXPECT_EQ(NextPage(4, IDCANCEL), 0);
    g.script.SetInt(0, 0x1FF);
    // The choice made on page 6 picks the next page: the first type goes on to 8, and the third
    // type goes on to the component page 7.
    g.chosenType = type; // Typical shows no components
    EXPECT_EQ(NextPage(6, ID_NEXT), 8);
    g.chosenType = (TSetupType*)g.script.types.ElementAt(2); // Custom
    EXPECT_EQ(NextPage(6, ID_NEXT), 7);
    g.maintenance = 1;
    // Each row holds a page, a run mode, a button and the expected next page. From 17, Next leads
    // to 7, 10 or 18 for modes 0, 1 and 2. Next from 11 and Cancel from 17 both give 0, which ends
    // the walk.
    struct { int page, mode, button, next; } m[] = {{17, 0, ID_NEXT, 7}, {17, 1, ID_NEXT, 10}, {17, 2, ID_NEXT, 18},
                                                    {7, 0, ID_NEXT, 10}, {7, 0, ID_BACK, 17}, {10, 1, ID_NEXT, 11},
                                                    {18, 2, ID_NEXT, 11}, {11, 0, ID_NEXT, 0}, {17, 0, IDCANCEL, 0}};
    for (auto& c : m)
    {
        g.runMode = c.mode;
        EXPECT_EQ(MaintenanceNextPage(c.page, c.button), c.next) << c.page;
    }
    // Restores the run state this test changed, so other tests start from a fresh `g`.
    ResetRunState();
}

TEST(SetupPageRuns, TypicalByEnterThenRemoveFromTheMaintenancePage)
{
    TSetupHome h;
    FakeXdgOpen(h);
    // A listing of the home before the install. After the removal the home must match it exactly;
    // the log written by the fake xdg-open lives in `h.root`, outside the home.
    const std::string before = h.Tree();
    onPage = [](int) { Key(plat::VK_RETURN); };
    plat::TakeShownBoxes();
    ASSERT_EQ(RunKit(h), 0);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13}));
    EXPECT_EQ(titles[0], "Welcome to the vornk Setup");
    EXPECT_TRUE(plat::TakeShownBoxes().empty());
    const std::string target = h.home + "/.local/share/vornk project/vornk";
    EXPECT_EQ(ReadText(target + "/vornk.med"), ReadText(h.kit + "/src/Game/vornk.med"));
    EXPECT_EQ(ReadText(target + "/Docs/readme.txt"), "readme");
    // The folder opens in a process not waited for: its line comes when it comes.
    for (int i = 0; i < 500; ++i)
    {
        // Waits up to 500 × 20 ms, about 10 s, for a complete line ending in a newline.
        const std::string opened = PathExists(h.root + "/xdg-open.log") ? ReadText(h.root + "/xdg-open.log") : "";
        if (!opened.empty() && opened.back() == '\n')
            break;
        usleep(20000);
    }
    EXPECT_EQ(ReadText(h.root + "/xdg-open.log"), h.home + "/.local/share/applications/vornk\n");

    // Started again: the maintenance page; Remove, then Yes.
    onPage = [](int page) {
        // Two Down presses move the maintenance choice to the third entry, mode 2, which leads to
        // page 18. Page 18 gets no key: the run reaches 11 after the queued Yes answers "Remove
        // application?".
        if (page == 17)
        {
            Key(plat::VK_DOWN);
            Key(plat::VK_DOWN);
        }
        if (page != 18)
            Key(plat::VK_RETURN);
    };
    plat::QueueBoxAnswer(plat::ANSWER_YES);
    ASSERT_EQ(RunKit(h), 0);
    EXPECT_EQ(shown, (std::vector<int>{17, 18, 11}));
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Uninstall");
    EXPECT_EQ(boxes[0].text, "Remove application?");
    EXPECT_EQ(h.Tree(), before);
    // Drops any queued answer left unused, so it cannot answer a box in a later test.
    plat::ClearBoxAnswers();
}

TEST(SetupPageRuns, CancelAsksAndRollsBackAndASecondSetupStops)
{
    TSetupHome h;
    FakeXdgOpen(h);
    const std::string before = h.Tree();
    // Escape on page 3: No stays, Yes ends the run.
    onPage = [](int page) {
        // Pages 1 and 2 advance. On page 3 two Escapes are queued: the first "Abort Setup?" is
        // answered No and the page stays, then the second is answered Yes and the run ends with 1.
        if (page < 3)
            Key(plat::VK_RETURN);
        else
        {
            Key(plat::VK_ESCAPE);
            Key(plat::VK_ESCAPE);
        }
    };
    plat::TakeShownBoxes();
    plat::QueueBoxAnswer(plat::ANSWER_NO);
    plat::QueueBoxAnswer(plat::ANSWER_YES);
    EXPECT_EQ(RunKit(h), 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Abort Setup?");
    EXPECT_EQ(boxes[0].caption, "Dravonetser");
    EXPECT_EQ(h.Tree(), before);

    // A termination request during the pass: rolled back, no question.
    onPage = [](int page) {
        // On page 10 no key is posted; the termination request alone must end the run. The flag is
        // cleared right after, so the later runs are not stopped by it.
        if (page == 10)
            plat::SetTerminationRequested(true);
        else
            Key(plat::VK_RETURN);
    };
    EXPECT_EQ(RunKit(h), 1);
    plat::SetTerminationRequested(false);
    EXPECT_TRUE(plat::TakeShownBoxes().empty());
    EXPECT_EQ(h.Tree(), before);

    // Another setup holds the lock.
    int fd = open((h.root + "/ROZEdaduderoze-setup.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The child takes the lock and holds it for 5 s. The 200 ms pause lets it take the lock before
    // RunKit starts. The child is killed once the installer has refused with "Setup is already
    // running".
    pid_t pid = fork();
    if (pid == 0)
    {
        flock(fd, LOCK_EX);
        sleep(5);
        _exit(0);
    }
    usleep(200000);
    EXPECT_EQ(RunKit(h), 1);
    boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Setup is already running");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
}

TEST(SetupPageRuns, FolderPagesKeepWhatCannotBeAFolderAndCancelLeavesTheUsersFiles)
{
    TSetupHome h;
    WriteText(h.home + "/notes.txt", "notes");
    const std::string before = h.Tree();
    // The destination page: an existing file named as the folder; Enter fails and stays, then Cancel.
    static std::string typed;
    // These are static so that the non-capturing `typeOnPage` can read them. The loop below
    // changes them before each run.
    static int page;
    typed = h.home + "/notes.txt";
    page = 5;
    // On the chosen page it writes `typed` into control 1014 on page 5 or control 1012 on page 8,
    // then posts Enter and then Escape. Any other page just gets Enter.
    const auto typeOnPage = [](int n) {
        if (n == page)
        {
            CurrentPage()->Find(page == 5 ? 1014 : 1012)->text = typed;
            Key(plat::VK_RETURN);
            Key(plat::VK_ESCAPE);
        }
        else
            Key(plat::VK_RETURN);
    };
    onPage = typeOnPage;
    plat::TakeShownBoxes();
    // The error box on page 5 takes OK. The Escape's "Abort Setup?" takes Yes, so the run ends on
    // page 5 with the user's file untouched.
    plat::QueueBoxAnswer(plat::ANSWER_OK);
    plat::QueueBoxAnswer(plat::ANSWER_YES);
    EXPECT_EQ(RunKit(h), 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Failed to create directory");
    EXPECT_EQ(boxes[1].text, "Abort Setup?");
    EXPECT_EQ(h.Tree(), before);
    EXPECT_EQ(ReadText(h.home + "/notes.txt"), "notes");

    // A program folder that is not one of the menu, a destination that is not a full path: the page
    // says why and stays.
    const std::string menuWhy = "The program folder must be a folder of the menu: names separated by \"\\\" or "
                                "\"/\", none empty, \".\" or \"..\", and without \":\":\n";
    const std::string destinationWhy = "The destination folder must be a full path, beginning with \"/\", with no "
                                       "\".\" or \"..\" in it:\n";
    const std::string rootWhy = "The destination folder must be a folder in \"/\", not \"/\" itself:\n";
    struct
    {
        int page;
        std::string text;
    } refused[] = {{8, "../../../../menu-escape"}, {8, "../menu"}, {8, "/"}, {8, "."}, {8, "a/../b"},
                   {8, h.home + "/menu"}, {5, "relative/folder"}, {5, h.home + "/a/../b"}, {5, "/"}};
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.text);
        typed = r.text;
        page = r.page;
        onPage = typeOnPage;
        // The reason's box, then Yes to "Abort Setup?" (a page refusing in silence takes the first).
        plat::QueueBoxAnswer(plat::ANSWER_YES);
        plat::QueueBoxAnswer(plat::ANSWER_YES);
        EXPECT_EQ(RunKit(h), 1);
        // If a page refused without a box, the second Yes is still queued; clearing it keeps it
        // from answering a box in the next case.
        plat::ClearBoxAnswers();
        EXPECT_EQ(shown, (r.page == 8 ? std::vector<int>{1, 2, 3, 4, 5, 6, 8} : std::vector<int>{1, 2, 3, 4, 5}));
        boxes = plat::TakeShownBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].caption, r.page == 8 ? "Program folder" : "Destination folder");
        // The expected text is the page's reason followed by what was typed. For example, "/" on
        // page 5 expects `rootWhy` followed by "/", and "relative/folder" expects `destinationWhy`
        // followed by "relative/folder".
        EXPECT_EQ(boxes[0].text, (r.page == 8 ? menuWhy : r.text == "/" ? rootWhy : destinationWhy) + r.text);
        EXPECT_EQ(boxes[1].text, "Abort Setup?");
        EXPECT_EQ(h.Tree(), before);
    }
}

TEST(SetupPageRuns, AnArchiveThatCannotBeReadEndsTheRunWithNothingLeft)
{
    TSetupHome h;
    const std::string before = h.Tree();
    std::vector<unsigned char> cab = ReadBytes(h.kit + "/setup.cab");
    // Cutting 30 bytes off the archive lets the walk reach page 10, where the copy fails.
    cab.resize(cab.size() - 30);
    WriteBytes(h.kit + "/setup.cab", cab);
    onPage = [](int) { Key(plat::VK_RETURN); };
    plat::TakeShownBoxes();
    EXPECT_EQ(RunKit(h), 1); // the box's Cancel, headless
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Failed to copy file");
    // The expected prefix is `"CANT COPY "` (10 characters), then the kit path, then
    // `"/setup.cab"` (10 characters); that total is the substring length.
    EXPECT_EQ(boxes[0].text.substr(0, 10 + h.kit.size() + 10), "CANT COPY " + h.kit + "/setup.cab");
    EXPECT_EQ(h.Tree(), before);
}

// The built kit, for a user with no desktop folder: no launcher on a desktop, and the Done page
// names only where launchers are.
TEST(SetupPageRuns, TheBuiltKitsDonePageWithoutADesktopNamesOnlyTheMenu)
{
    const std::string built = std::string(TestBinaryDir()) + "/setup-kit";
    if (!PathExists(built + "/setup.lst"))
        GTEST_SKIP() << "the kit is not built";
    TSetupHome h;
    FakeXdgOpen(h);
    // Shell returns an empty string when both commands print nothing. The step removes the Desktop
    // folder and swaps the test kit for the built one.
    ASSERT_EQ(Shell("rm -r '" + h.kit + "' '" + h.home + "/Desktop' && cp -r '" + built + "' '" + h.kit + "'"), "");
    static std::string done;
    // `done` is static so the non-capturing lambda can write it. Clearing it keeps a value from an
    // earlier run from passing the checks.
    done.clear();
    onPage = [](int page) {
        if (page == 13)
            done = CurrentPage()->Find(1034)->text;
        Key(plat::VK_RETURN);
    };
    plat::TakeShownBoxes();
    ASSERT_EQ(RunKit(h), 0);
    EXPECT_EQ(shown.back(), 13);
    EXPECT_TRUE(plat::TakeShownBoxes().empty());
    EXPECT_TRUE(PathExists(h.Menu() + "/vornk.desktop"));
    EXPECT_FALSE(PathExists(h.home + "/Desktop"));
    EXPECT_NE(done.find("applications menu"), std::string::npos) << done;
    EXPECT_EQ(done.find("desktop"), std::string::npos) << done;
}

TEST(SetupPageSkins, GradientsButtonFaceCaptionAndColourSlots)
{
    TSetupHome h;
    const std::vector<unsigned char> kitList = ReadBytes(h.kit + "/setup.lst");
    // For each skin the list is parsed, its skin setting changed, and written back into the kit
    // before the run. The original bytes are restored after the loop.
    for (int skin : {0, 1, 2})
    {
        SCOPED_TRACE(skin);
        TSetupScript s;
        ASSERT_TRUE(ParseSetupScript(std::vector<uint8_t>(kitList.begin(), kitList.end()), s));
        s.SetInt(SETTINGS_SKIN, skin);
        std::vector<uint8_t> b = WriteSetupScript(s);
        FreeSetupScript(s);
        WriteBytes(h.kit + "/setup.lst", std::vector<unsigned char>(b.begin(), b.end()));
        static std::vector<uint32_t> page, mainPx;
        static int pw, ph, mw, mh;
        page.clear();
        mainPx.clear();
        // On page 1 the lambda takes the page's picture, posts colour 0x0000FF for slot 5 to the
        // main window, and goes on. On the next page it takes the main window's picture and closes
        // the page window; the run then ends with 1, with a Yes queued for any question.
        onPage = [](int n) {
            if (n == 1)
            {
                plat::LastPicture(CurrentPageWindow(), &page, &pw, &ph);
                plat::PostWindowMessageTo(MainWindowId(), plat::WM_USER + 300, 0x0000FF, 5); // slot 5
                Key(plat::VK_RETURN);
            }
            else
            {
                plat::LastPicture(MainWindowId(), &mainPx, &mw, &mh);
                plat::PostWindowMessageTo(CurrentPageWindow(), plat::WM_CLOSE, 0, 0);
            }
        };
        plat::QueueBoxAnswer(plat::ANSWER_YES);
        EXPECT_EQ(RunKit(h), 1);
        ASSERT_EQ(pw, 498);
        ASSERT_EQ(ph, 357);
        // Pixels are read row-major as y·width + x. The Next sample sits 4 pixels inside the point
        // at dialog units (215, 195), converted with DluX and DluY. The caption sample is at row
        // 2, column 300.
        uint32_t nextPixel = page[(size_t)(DluY(195) + 4) * pw + DluX(215) + 4];
        uint32_t caption = page[(size_t)2 * pw + 300];
        const uint32_t skinFace = FromColorRef(0x80DEFD);
        // With skin 1, both the Next button face and the page's bottom-right pixel have the skin
        // colour. With skins 0 and 2 the face is 0xFFD4D0C8 or the skin colour, and the caption
        // pixel must differ from it.
        if (skin == 1)
        {
            EXPECT_EQ(nextPixel, skinFace);
            EXPECT_EQ(page[(size_t)(ph - 2) * pw + pw - 2], skinFace); // page gradient bottom
        }
        else
        {
            EXPECT_EQ(nextPixel, skin == 0 ? 0xFFD4D0C8u : skinFace);
            EXPECT_NE(caption, skin == 0 ? 0xFFD4D0C8u : skinFace); // the drawn "Setup" caption
        }
        ASSERT_FALSE(mainPx.empty());
        EXPECT_EQ(mainPx[0], FromColorRef(0x993300));
        // 0xFFFF0000 is the ARGB form of the COLORREF 0x0000FF that page 1 posted for slot 5.
        EXPECT_EQ(mainPx[(size_t)(mh - 1) * mw + mw - 1], 0xFFFF0000u);
        // The title is drawn: some pixel of the title area differs from the gradient.
        bool title = false;
        // The scan covers rows 10 to 49 and columns 4 to 99. It stops at the first pixel of colour
        // `FromColorRef(0x00FFFF)`.
        for (int y = 10; y < 50 && !title; ++y)
            for (int x = 4; x < 100 && !title; ++x)
                title = mainPx[(size_t)y * mw + x] == FromColorRef(0x00FFFF);
        EXPECT_TRUE(title);
        plat::ClearBoxAnswers();
    }
    // Puts the kit's own list back, since the loop left it holding the last skin.
    WriteBytes(h.kit + "/setup.lst", kitList);
}

TEST(SetupPageLanguages, TheChosenLanguageGivesThePageTexts)
{
    TSetupHome h;
    const std::vector<unsigned char> kitList = ReadBytes(h.kit + "/setup.lst");
    TSetupScript s;
    ASSERT_TRUE(ParseSetupScript(std::vector<uint8_t>(kitList.begin(), kitList.end()), s));
    // Adding two languages, and a second text for two keys, makes the run show the language
    // dialog. The Down and Enter posted in `before` choose the second language, so %P becomes
    // "vornk DE".
    s.languages.AddTail(new TLanguage{0, 0});
    s.languages.AddTail(new TLanguage{0, 1});
    for (TTextEntry* e : Each<TTextEntry>(s.texts))
    {
        if (e->key == "PRODUCT_NAME")
            e->texts.AddTail(new std::string("vornk DE"));
        if (e->key == "DLG_WELCOME_TITLE")
            e->texts.AddTail(new std::string("Willkommen bei %P"));
    }
    std::vector<uint8_t> b = WriteSetupScript(s);
    FreeSetupScript(s);
    WriteBytes(h.kit + "/setup.lst", std::vector<unsigned char>(b.begin(), b.end()));
    // The language dialog comes first: German, OK. Then Cancel and Yes on page 1.
    onPage = [](int) { Key(plat::VK_ESCAPE); };
    plat::QueueBoxAnswer(plat::ANSWER_YES);
    EXPECT_EQ(RunKit(h, {"setup"}, [] {
                  Key(plat::VK_DOWN);
                  Key(plat::VK_RETURN);
              }),
              1);
    ASSERT_EQ(shown, (std::vector<int>{1}));
    EXPECT_EQ(titles[0], "Willkommen bei vornk DE");
    plat::ClearBoxAnswers();
    // Cancel in the language dialog ends the run before any page.
    EXPECT_EQ(RunKit(h, {"setup"}, [] { Key(plat::VK_ESCAPE); }), 1);
    EXPECT_TRUE(shown.empty());
}
