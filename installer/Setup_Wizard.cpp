// The wizard: pages, their behaviour, the page walk and the message loop; the main window and the
// background picture; the language dialog and the folder panel.
#include "installer/Setup_Pages.h"

#include "platform/P_AskBox.h"
#include "platform/P_PictureWindow.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace setup
{

// Called with the page number at the end of every ShowWizardPage that builds a page; null means no
// call.
void (*g_pageShownHook)(int page) = nullptr;

namespace
{
// Only one page is live at a time, and ShowWizardPage replaces it. firstPage is the page whose
// Back button is disabled in a normal install. lastPresent is the tick of the last repaint during
// a pass.
TPageWindow current;
uint32_t mainWindow = 0, backgroundWindow = 0;
bool quitLoop = false;
int firstPage = 1;
TSetupType* appliedType = nullptr;
uint32_t lastPresent = 0;
bool dragging = false;
int dragDx = 0, dragDy = 0;

// WM_PAGE_START is posted to a progress page to start its pass from the message loop.
// WM_SET_COLOUR changes one colour setting from outside and repaints.
enum { WM_PAGE_START = plat::WM_USER + 101, WM_SET_COLOUR = plat::WM_USER + 300 };

// Position and size are given in dialog units and stored in pixels through DluX and DluY.
void Add(TPageWindow& p, int id, TControlKind kind, int x, int y, int w, int h, const std::string& text)
{
    TControl c;
    c.id = id;
    c.kind = kind;
    c.x = DluX(x);
    c.y = DluY(y);
    c.w = DluX(w);
    c.h = DluY(h);
    c.text = text;
    p.controls.push_back(c);
}

// The reference is valid only until the next Add, because push_back may reallocate the controls
// vector.
TControl& Last(TPageWindow& p)
{
    return p.controls.back();
}

void Buttons(TPageWindow& p)
{
    Add(p, 1035, CK_SEPARATOR, 0, 190, 332, 1, "");
    Add(p, 1046, CK_BUTTON, 10, 195, 120, 14, "Dravonetser");
    Last(p).picture = 155;
    Add(p, ID_BACK, CK_BUTTON, 166, 195, 50, 14, PageText(64));
    Add(p, ID_NEXT, CK_BUTTON, 215, 195, 50, 14, PageText(63));
    Add(p, IDCANCEL, CK_BUTTON, 272, 195, 50, 14, PageText(65));
}

void Header(TPageWindow& p, int titleId, int commentId)
{
    Add(p, 1041, CK_PICTURE, 0, 0, 332, 37, "");
    Last(p).picture = 147;
    Last(p).enabled = false;
    Add(p, 1033, CK_STATIC, 10, 5, 300, 10, PageText(titleId));
    Last(p).bold = Last(p).title = true;
    Add(p, 1034, CK_STATIC, 20, 17, 300, 18, PageText(commentId));
    Last(p).title = true;
    Add(p, 1036, CK_SEPARATOR, 0, 37, 332, 1, "");
}

// A missing or unreadable file gives empty text. At most 32760 bytes are kept before conversion
// from Windows-1252.
std::string FileText(const std::string& path)
{
    std::vector<uint8_t> b;
    if (!ReadWholeFile(path, b))
        return "";
    if (b.size() > 32760)
        b.resize(32760);
    return Cp1252ToUtf8(std::string(b.begin(), b.end()));
}

// Uses the looked-up text when LookupText returns 2. Otherwise uses the label key itself, or the
// type name when the key is empty.
std::string TypeLabel(const TSetupType* t)
{
    std::string s;
    if (LookupText(s, t->labelKey.c_str()) == 2)
        return s;
    return t->labelKey.empty() ? t->name : t->labelKey;
}

// Records the type even when it is null. Every component below the root is recomputed: it is
// selected if it is not optional or its path is listed in the type (ignoring ASCII case),
// otherwise cleared. The root itself is not touched.
void ApplyType(TSetupType* t)
{
    appliedType = t;
    if (!t)
        return;
    std::function<void(TComponent*)> walk = [&](TComponent* c) {
        for (TComponent* x : Each<TComponent>(c->children))
        {
            x->selected = ListHasNoCase(t->components, ComponentPath(x)) || !x->optional ? 1 : 0;
            walk(x);
        }
    };
    if (g.script.components)
        walk(g.script.components);
}

// Depth-first. A component that is not visible hides its whole subtree from the tree control.
void TreeRows(TComponent* c, int depth, std::vector<TTreeRow>& rows)
{
    for (TComponent* x : Each<TComponent>(c->children))
        if (x->visible)
        {
            rows.push_back({x, depth});
            TreeRows(x, depth + 1, rows);
        }
}

void SetAll(TComponent* c, int v)
{
    c->selected = v;
    for (TComponent* x : Each<TComponent>(c->children))
        SetAll(x, v);
}

// Nothing changes while any component in namedBy is selected. A non-optional component can only be
// set to 1. The new value spreads to all descendants. Switching on also switches on each component
// named in together, with its subtree; switching off leaves them alone.
void Toggle(TComponent* c)
{
    for (TComponent* by : Each<TComponent>(c->namedBy))
        if (by->selected)
            return; // a selected component needs it
    int v = c->optional ? !c->selected : 1;
    SetAll(c, v);
    if (v)
        for (std::string* name : Each<std::string>(c->together))
            if (TComponent* d = FindComponent(g.script.components, *name))
                SetAll(d, 1);
}

// Takes the GECOS text up to its first comma, falling back to the login name. Gives empty when the
// user has no passwd entry.
std::string OwnerName()
{
    struct passwd* pw = getpwuid(getuid());
    if (!pw)
        return "";
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    gecos = gecos.substr(0, gecos.find(','));
    return gecos.empty() ? pw->pw_name : gecos;
}

void UpdateSpace(TPageWindow& p)
{
    int64_t kib = 0;
    CountFilesToInstall(&kib);
    std::string root = DriveRoot(g.targetFolder);
    // bare drops the last character of the root when the root is longer than one character; "/"
    // stays "/".
    std::string bare = root.size() > 1 ? root.substr(0, root.size() - 1) : root;
    if (TControl* c = p.Find(1027))
        c->text = PageText(72) + " " + root + " " + std::to_string(kib) + " k";
    if (TControl* c = p.Find(1028))
        c->text = PageText(73) + " " + bare + " " + std::to_string(DiskFreeKiB(g.targetFolder)) + " K";
}

// Copies control state into globals after each handled message. On page 6, picking another type
// re-applies it at once, replacing custom component choices.
void SyncPage(TPageWindow& p)
{
    if (p.number == 6)
    {
        TControl* list = p.Find(1020);
        TSetupType* t = list ? (TSetupType*)g.script.types.ElementAt(list->selected) : nullptr;
        if (t && t != g.chosenType)
        {
            g.chosenType = t;
            ApplyType(t); // the type applies at once
        }
        if (t && p.Find(1021))
        {
            std::string d;
            LookupText(d, t->descriptionKey.c_str());
            p.Find(1021)->text = d;
        }
    }
    else if (p.number == 7)
    {
        TControl* tree = p.Find(1023);
        if (tree && tree->selected >= 0 && tree->selected < (int)tree->rows.size() && p.Find(1022))
        {
            std::string d;
            LookupText(d, tree->rows[(size_t)tree->selected].component->descriptionKey.c_str());
            p.Find(1022)->text = d;
        }
    }
    else if (p.number == 8)
    {
        TControl* list = p.Find(1013);
        TControl* edit = p.Find(1012);
        // Static, so it survives rebuilds of page 8. The list writes into the edit only when its
        // selection changes, which lets typed text persist.
        static int lastSel = -1;
        if (list && edit && list->selected != lastSel && list->selected >= 0 && list->selected < (int)list->items.size())
            edit->text = list->items[(size_t)list->selected];
        lastSel = list ? list->selected : -1;
        if (edit)
            g.programFolderName = edit->text;
    }
}

TPageWindow BuildPage(int n)
{
    TPageWindow p;
    p.number = n;
    p.width = DluX(332);
    p.height = DluY(220);
    // Rows are indexed by page number and hold the header title and comment text ids. Rows with
    // {0, 0} belong to pages that do not use Header.
    static const int titles[19][2] = {{0, 0}, {0, 0}, {4, 5}, {8, 9}, {11, 12}, {17, 18}, {22, 23}, {27, 28}, {33, 34},
                                      {38, 39}, {42, 43}, {46, 47}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 51}, {50, 51}};
    // Pages 1, 12 and 13 share the side-picture layout. On 12 and 13 Back and Cancel are disabled
    // and Next gets the finish label.
    if (n == 1 || n == 12 || n == 13)
    {
        Add(p, 1037, CK_PICTURE, 0, 0, 110, 190, "");
        Last(p).picture = 134;
        Last(p).enabled = false;
        Add(p, 1033, CK_STATIC, 120, 12, 200, 24, PageText(n == 13 ? 61 : n == 12 ? 56 : 1));
        Last(p).bold = Last(p).title = true;
        Add(p, 1034, CK_STATIC, 120, 40, 200, 140, PageText(n == 13 ? 62 : n == 12 ? 57 : 2));
        Last(p).title = true;
        Buttons(p);
        if (n != 1)
        {
            p.Find(ID_BACK)->enabled = false;
            p.Find(IDCANCEL)->enabled = false;
            p.Find(ID_NEXT)->text = PageText(70);
        }
    }
    else
    {
        Header(p, titles[n][0], titles[n][1]);
        switch (n)
        {
        case 2:
            Add(p, 0, CK_STATIC, 10, 41, 312, 10, PageText(6));
            Add(p, 1007, CK_EDIT, 10, 52, 312, 104, FileText(g.licensePath));
            Last(p).multiline = Last(p).readonly = true;
            Add(p, 0, CK_STATIC, 10, 158, 312, 30, PageText(7));
            break;
        case 3:
            Add(p, 0, CK_STATIC, 10, 41, 312, 10, PageText(10));
            Add(p, 1031, CK_EDIT, 10, 52, 312, 134, FileText(g.readmePath));
            Last(p).multiline = Last(p).readonly = true;
            break;
        case 4:
            Add(p, 0, CK_STATIC, 10, 44, 312, 24, PageText(13));
            Add(p, 0, CK_STATIC, 10, 78, 80, 10, PageText(14));
            Add(p, 1006, CK_EDIT, 100, 76, 200, 13, g.regOwner);
            Add(p, 0, CK_STATIC, 10, 100, 80, 10, PageText(15));
            Add(p, 1009, CK_EDIT, 100, 98, 200, 13, g.regCompany);
            break;
        case 5:
            Add(p, 0, CK_STATIC, 10, 44, 312, 70, PageText(19));
            Add(p, 0, CK_GROUP, 10, 124, 312, 40, PageText(20));
            Add(p, 1014, CK_EDIT, 20, 140, 222, 13, g.targetFolder);
            Last(p).limit = 2999;
            Add(p, ID_BROWSE, CK_BUTTON, 250, 139, 62, 14, PageText(21).empty() ? "B&rowse..." : PageText(21));
            break;
        case 6: {
            Add(p, 0, CK_STATIC, 10, 42, 312, 12, PageText(25));
            Add(p, 1020, CK_LIST, 10, 58, 150, 126, "");
            // pre becomes the index of g.chosenType; if that type is not in the list, the first
            // row is preselected.
            int pre = 0, i = 0;
            for (TSetupType* t : Each<TSetupType>(g.script.types))
            {
                Last(p).items.push_back(TypeLabel(t));
                if (t == g.chosenType)
                    pre = i;
                ++i;
            }
            Last(p).selected = Last(p).items.empty() ? -1 : pre;
            Add(p, 0, CK_GROUP, 170, 54, 152, 130, PageText(24));
            Add(p, 1021, CK_STATIC, 176, 68, 140, 110, "");
            break;
        }
        case 7: {
            Add(p, 0, CK_STATIC, 10, 42, 312, 12, PageText(29));
            Add(p, 1023, CK_TREE, 10, 56, 150, 110, "");
            if (g.script.components)
                TreeRows(g.script.components, 0, Last(p).rows);
            Last(p).selected = Last(p).rows.empty() ? -1 : 0;
            Add(p, 0, CK_GROUP, 170, 52, 152, 114, PageText(30));
            Add(p, 1022, CK_STATIC, 176, 66, 140, 96, "");
            Add(p, 1027, CK_STATIC, 10, 170, 150, 12, "");
            Add(p, 1028, CK_STATIC, 170, 170, 152, 12, "");
            break;
        }
        case 8: {
            Add(p, 0, CK_STATIC, 10, 42, 312, 20, PageText(35));
            Add(p, 0, CK_STATIC, 10, 64, 200, 10, PageText(36));
            Add(p, 1012, CK_EDIT, 10, 75, 312, 13, g.programFolderName);
            Last(p).limit = 2999;
            Add(p, 0, CK_STATIC, 10, 92, 200, 10, PageText(37));
            Add(p, 1013, CK_LIST, 10, 103, 312, 82, "");
            // Existing subfolders of g.programs are offered as program folders. Names starting
            // with '.' are skipped, and the rest are sorted.
            if (DIR* d = opendir(g.programs.c_str()))
            {
                std::vector<std::string> names;
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.' && IsDirectory(g.programs + "/" + e->d_name))
                        names.push_back(e->d_name);
                closedir(d);
                std::sort(names.begin(), names.end());
                Last(p).items = names;
            }
            break;
        }
        case 9:
            Add(p, 0, CK_STATIC, 10, 42, 312, 12, PageText(40));
            Add(p, 1045, CK_EDIT, 10, 56, 312, 112,
                "Destination\r\n\t" + g.targetFolder + "\r\n\r\n Folder\r\n\t" + g.programFolderName + "\r\n");
            Last(p).multiline = Last(p).readonly = true;
            Add(p, 0, CK_STATIC, 10, 172, 312, 14, PageText(41));
            break;
        case 10:
        case 18:
            Add(p, 0, CK_STATIC, 10, 46, 312, 14, PageText(44));
            Add(p, 1032, CK_STATIC, 10, 70, 312, 11, "");
            Add(p, 1025, CK_STATIC, 10, 84, 312, 11, "");
            Add(p, 1024, CK_PROGRESS, 10, 104, 312, 12, "");
            break;
        case 11: {
            std::string all;
            for (const std::string& line : g.report)
                all += line + "\r\n";
            Add(p, 1026, CK_EDIT, 10, 44, 312, 142, all);
            Last(p).multiline = Last(p).readonly = true;
            break;
        }
        case 17:
            Add(p, 1028, CK_RADIO, 30, 60, 260, 14, PageText(52).empty() ? "&Modify" : PageText(52));
            Last(p).checked = true;
            Add(p, 1029, CK_RADIO, 30, 84, 260, 14, PageText(53).empty() ? "Re&pair" : PageText(53));
            Add(p, 1030, CK_RADIO, 30, 108, 260, 14, PageText(54).empty() ? "&Remove" : PageText(54));
            Add(p, 0, CK_STATIC, 30, 132, 280, 40, PageText(55));
            break;
        }
        Buttons(p);
        if (n == 2)
            p.Find(ID_NEXT)->text = PageText(66).empty() ? "&Yes" : PageText(66);
        // During a pass only Cancel stays enabled; PassPump handles it.
        if (n == 10 || n == 18)
            p.Find(ID_BACK)->enabled = p.Find(ID_NEXT)->enabled = false;
        if (n == 11)
            p.Find(ID_BACK)->enabled = p.Find(IDCANCEL)->enabled = false;
        if (n == 17)
            p.Find(ID_BACK)->enabled = false;
    }
    // In a normal install the first shown page has no Back. Maintenance pages keep their own
    // settings.
    if (n == firstPage && !g.maintenance)
        p.Find(ID_BACK)->enabled = false;
    if (n == 7)
        UpdateSpace(p);
    return p;
}

// Redraws the whole picture each call: a vertical gradient between two script colours, the title
// drawn twice at an offset as a shadow, and a caption from text "M<n>" for the current page.
void DrawMainWindow()
{
    if (!mainWindow)
        return;
    int x, y, w, h;
    plat::GetPictureWindowRect(mainWindow, &x, &y, &w, &h);
    TPicture p;
    p.Resize(w, h);
    p.GradientV(0, 0, w, h, FromColorRef(g.script.Int(1604)), FromColorRef(g.script.Int(1608)));
    std::string title = g.titleMain + (g.maintenance ? " Uninstall" : "");
    p.Text(g_fontSerif40, 9, 14, title, FromColorRef(g.script.Int(1592)));
    p.Text(g_fontSerif40, 4, 10, title, FromColorRef(g.script.Int(1588)));
    std::string text;
    char key[16];
    // Example: page 7 looks up "M7". Pages above 24 use "M0".
    std::snprintf(key, sizeof key, "M%d", current.number > 24 ? 0 : current.number);
    LookupText(text, key);
    if (!text.empty())
    {
        p.Text(g_fontSerif24, 10, h - 65, text, FromColorRef(g.script.Int(1600)));
        p.Text(g_fontSerif24, 7, h - 68, text, FromColorRef(g.script.Int(1596)));
    }
    plat::PresentPicture(mainWindow, p.px.data(), p.w, p.h);
}

bool ConfirmAbort()
{
    // g.abort is set only on Yes.
    if (ShowMessage(current.window, "Abort Setup?", "Dravonetser", MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        g.abort = 1;
        return true;
    }
    return false;
}

void ShowWizardPage(int n);

// Between files of the pass: the page stays live, Cancel asks.
void PassPump()
{
    // Copies the progress globals into the page's controls. The range is at least 1.
    if (TControl* c = current.Find(1024))
    {
        c->range = std::max(1, g.progressRange);
        c->progress = g.progressCounter;
    }
    if (TControl* c = current.Find(1032))
        c->text = g.progressComponent;
    if (TControl* c = current.Find(1025))
        c->text = g.progressFile;
    uint32_t now = plat::GetTickCount();
    // Repaints at most once per 40 ms. The tick difference is taken as signed 32-bit, so a wrapped
    // tick counter still gives a small gap.
    if ((int32_t)(now - lastPresent) >= 40)
    {
        lastPresent = now;
        PresentPage(current);
    }
    plat::Message m;
    // Drains every queued message. A close on any window, or an IDCANCEL or ID_NEXT result from
    // the page, counts as a cancel request. A Yes returns at once, leaving later messages queued.
    while (plat::PeekWindowMessage(&m))
    {
        bool cancel = m.message == plat::WM_CLOSE;
        if (!cancel && (m.window == current.window || m.window == 0 || m.window == mainWindow))
        {
            int id = HandlePageMessage(current, m.message, m.wParam, m.lParam);
            cancel = id == IDCANCEL || id == ID_NEXT;
        }
        if (cancel && ConfirmAbort())
            return;
    }
    if (plat::IsTerminationRequested())
        g.abort = 1;
}

// Runs the whole pass synchronously inside Dispatch, with g.pump letting the pass call PassPump
// between files. Page 18 removes, every other page installs. An abort goes to page 0, which ends
// the loop; otherwise the bar is filled and the next page is shown.
void StartPass()
{
    g.abort = 0;
    g.pump = PassPump;
    if (current.number == 18)
        RemoveUninstallEntry();
    else
        RunInstallPass();
    g.pump = nullptr;
    if (g.abort || plat::IsTerminationRequested())
    {
        g.abort = 1;
        ShowWizardPage(0);
        return;
    }
    if (TControl* c = current.Find(1024))
        c->progress = c->range;
    ShowWizardPage(g.maintenance ? MaintenanceNextPage(current.number, ID_NEXT) : NextPage(current.number, ID_NEXT));
}

void ShowWizardPage(int n)
{
    // Page 12 is shown as page 13. Asking for 0, 13 to 16, or above 18 ends the message loop
    // instead; asking for 13 directly also ends it.
    if (n == 12)
        n = 13; // nothing waits for a restart here
    else if (n == 0 || (n >= 13 && n <= 16) || n > 18)
    {
        quitLoop = true;
        return;
    }
    TPageWindow next = BuildPage(n);
    // The new page takes the old page's position, else is centred on the main window, else (-1,
    // -1) is passed.
    int px = -1, py = -1;
    if (current.window)
        plat::GetPictureWindowRect(current.window, &px, &py, nullptr, nullptr);
    else if (mainWindow)
    {
        int mx, my, mw, mh;
        plat::GetPictureWindowRect(mainWindow, &mx, &my, &mw, &mh);
        px = mx + (mw - next.width) / 2;
        py = my + (mh - next.height) / 2;
    }
    unsigned flags = g.script.Int(SETTINGS_SKIN) == 1 ? (unsigned)plat::PICTURE_ROUNDED : 0u;
    next.window = plat::CreatePictureWindow("Setup", px, py, next.width, next.height, flags);
    // The first input control takes the focus, else the default button.
    next.focus = -1;
    for (size_t i = 0; i < next.controls.size() && next.focus < 0; ++i)
        if (Focusable(next.controls[i]) && next.controls[i].kind != CK_BUTTON && !next.controls[i].readonly)
            next.focus = (int)i;
    if (next.focus < 0 && next.Find(ID_NEXT) && next.Find(ID_NEXT)->enabled)
        next.focus = next.Index(ID_NEXT);
    if (next.focus < 0)
        MoveFocus(next, 1);
    // The new window is presented before the old one is destroyed.
    uint32_t old = current.window;
    current = std::move(next);
    SyncPage(current);
    PresentPage(current);
    if (old)
        plat::DestroyPictureWindow(old);
    DrawMainWindow();
    plat::RaisePictureWindow(current.window);
    if (g_pageShownHook)
        g_pageShownHook(n);
    // Posting makes the pass start from the loop after this page is drawn and this call has
    // returned.
    if (n == 10 || n == 18)
        plat::PostWindowMessageTo(current.window, WM_PAGE_START, 0, 0);
}

// An absolute folder path with no empty, "." or ".." part.
bool FullFolderPath(const std::string& t)
{
    // Checks each part between slashes. "/opt/app" passes; "/opt//app" and "/opt/" fail on an
    // empty part; "/" alone passes here.
    if (t.empty() || t[0] != '/')
        return false;
    for (size_t s = 0; s < t.size();)
    {
        size_t e = std::min(t.find('/', s + 1), t.size());
        const std::string part = t.substr(s + 1, e - s - 1);
        if ((part.empty() && t != "/") || part == "." || part == "..")
            return false;
        s = e;
    }
    return true;
}

// Leaving a page forward or back: false keeps the page.
bool LeavePage(int button)
{
    // Page 4 saves owner and company in both directions, cut to 260 bytes. Pages 5 and 8 validate
    // only on Next. Page 17 sets runMode to 0 for modify, 1 for repair and 2 for remove.
    TPageWindow& p = current;
    switch (p.number)
    {
    case 4:
        g.regOwner = p.Find(1006)->text.substr(0, 260);
        g.regCompany = p.Find(1009)->text.substr(0, 260);
        break;
    case 5:
        if (button == ID_NEXT)
        {
            std::string t = p.Find(1014)->text;
            // Trailing slashes go, but a lone "/" stays so it reaches its own refusal. Example:
            // "/opt/app//" becomes "/opt/app".
            while (t.size() > 1 && t.back() == '/')
                t.pop_back();
            const char* refusal =
                !FullFolderPath(t) ? "The destination folder must be a full path, beginning with \"/\", with no "
                                     "\".\" or \"..\" in it:\n"
                : t == "/"         ? "The destination folder must be a folder in \"/\", not \"/\" itself:\n"
                                   : nullptr;
            if (refusal)
                ShowMessage(p.window, refusal + t, "Destination folder", MB_OK | MB_ICONSTOP);
            // A CreateDirectoryPath failure keeps the page and moves focus to the field, with no
            // message shown here.
            if (refusal || !CreateDirectoryPath(t))
            {
                p.focus = p.Index(1014);
                return false;
            }
            g.targetFolder = t;
        }
        break;
    case 8: {
        std::vector<std::string> parts;
        g.programFolderName = p.Find(1012)->text;
        if (button == ID_NEXT && !SplitFolderName(g.programFolderName, parts))
        {
            ShowMessage(p.window,
                        "The program folder must be a folder of the menu: names separated by \"\\\" or \"/\", "
                        "none empty, \".\" or \"..\", and without \":\":\n" + g.programFolderName,
                        "Program folder", MB_OK | MB_ICONSTOP);
            p.focus = p.Index(1012);
            return false;
        }
        break;
    }
    case 17:
        if (button == ID_NEXT)
        {
            g.runMode = p.Find(1029)->checked ? 1 : p.Find(1030)->checked ? 2 : 0;
            if (g.runMode == 2)
            {
                std::string q;
                LookupText(q, "REMOVEAPPQUESTION");
                if (q.empty())
                    q = PageText(71);
                if (ShowMessage(p.window, q, "Uninstall", MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return false;
            }
        }
        break;
    }
    return true;
}

void OnButton(int id)
{
    // Clicks on disabled controls are ignored.
    TControl* c = current.Find(id);
    if (c && !c->enabled)
        return;
    if (id == IDCANCEL)
    {
        // On page 7 of a normal install, Cancel asks its own question and quits without setting
        // g.abort.
        if (current.number == 7 && !g.maintenance)
        {
            if (ShowMessage(current.window, "Abort ?", "Install", MB_YESNO | MB_ICONQUESTION) == IDYES)
                ShowWizardPage(0);
            return;
        }
        if (ConfirmAbort())
            ShowWizardPage(0);
        return;
    }
    if (id == ID_NEXT || id == ID_BACK)
    {
        if (!LeavePage(id))
            return;
        ShowWizardPage(g.maintenance ? MaintenanceNextPage(current.number, id) : NextPage(current.number, id));
        return;
    }
    if (id == ID_BROWSE && current.number == 5)
    {
        std::string folder = current.Find(1014)->text;
        if (BrowseFolderPanel("Choose Folder", folder))
            current.Find(1014)->text = folder;
    }
}

void About()
{
    plat::AskMessageBox(current.window, "About", ("Dravonetser\n" + g.productName).c_str(), plat::BOX_OK,
                        plat::BOX_ICON_INFORMATION);
}

// Skin 1 pages are dragged by any free spot; the window follows the pointer.
bool Drag(const plat::Message& m)
{
    // A press not over a visible, enabled, interactive control starts a drag. The pointer's offset
    // from the window corner is stored, and the pointer is captured until release.
    if (m.message == plat::WM_LBUTTONDOWN)
    {
        // lParam packs x in the low 16 bits and y in the high 16. The int16_t casts keep negative
        // coordinates negative.
        int x = (int16_t)(m.lParam & 0xFFFF), y = (int16_t)((m.lParam >> 16) & 0xFFFF);
        for (const TControl& c : current.controls)
            if (c.visible && c.enabled && c.kind != CK_STATIC && c.kind != CK_SEPARATOR && c.kind != CK_GROUP &&
                x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h)
                return false;
        int gx, gy, wx, wy;
        plat::GetGlobalPointer(&gx, &gy);
        plat::GetPictureWindowRect(current.window, &wx, &wy, nullptr, nullptr);
        dragDx = gx - wx;
        dragDy = gy - wy;
        dragging = true;
        plat::CapturePointer(current.window, true);
        return true;
    }
    if (!dragging)
        return false;
    if (m.message == plat::WM_MOUSEMOVE)
    {
        int gx, gy;
        plat::GetGlobalPointer(&gx, &gy);
        plat::MovePictureWindow(current.window, gx - dragDx, gy - dragDy);
        return true;
    }
    if (m.message == plat::WM_LBUTTONUP)
    {
        dragging = false;
        plat::CapturePointer(current.window, false);
        return true;
    }
    return false;
}

void Dispatch(const plat::Message& m)
{
    // From the main window only close, colour and key messages are handled. A close is ignored on
    // pages 11 to 13, and a colour index from 0 to 24 selects the setting at SETTINGS_COLOURS + 4
    // * index. Messages for other windows are dropped; window 0 goes to the page.
    if (m.window && m.window == mainWindow)
    {
        if (m.message == plat::WM_CLOSE)
        {
            if (current.number >= 11 && current.number <= 13)
                return;
            if (ConfirmAbort())
                ShowWizardPage(0);
            return;
        }
        if (m.message == WM_SET_COLOUR)
        {
            if (m.lParam >= 0 && m.lParam <= 24)
                g.script.SetInt(SETTINGS_COLOURS + 4 * (int)m.lParam, (int32_t)m.wParam);
            DrawMainWindow();
            PresentPage(current);
            return;
        }
        if (m.message < plat::WM_KEYDOWN || m.message > plat::WM_SYSCHAR)
            return; // keys typed over the main window reach the page
    }
    else if (m.window && m.window != current.window)
        return;
    if (m.message == WM_PAGE_START)
    {
        StartPass();
        return;
    }
    if (m.message == plat::WM_CLOSE)
    {
        OnButton(IDCANCEL); // a page's close is its Cancel
        return;
    }
    if (m.message == plat::WM_KEYDOWN && m.wParam == plat::VK_F1)
    {
        About();
        return;
    }
    if (g.script.Int(SETTINGS_SKIN) == 1 && m.window && Drag(m))
        return;
    int id = HandlePageMessage(current, m.message, m.wParam, m.lParam);
    // On page 7, a -1 result, or Space while the tree has focus, toggles the selected row and
    // recounts the needed space.
    if (current.number == 7)
    {
        TControl* tree = current.Find(1023);
        bool space = m.message == plat::WM_KEYDOWN && m.wParam == plat::VK_SPACE && current.focus == current.Index(1023);
        if (tree && (id == -1 || space) && tree->selected >= 0 && tree->selected < (int)tree->rows.size())
        {
            Toggle(tree->rows[(size_t)tree->selected].component);
            UpdateSpace(current);
        }
    }
    SyncPage(current);
    if (id > 0)
        OnButton(id);
    // Once the loop is told to stop, the page is not repainted.
    if (!quitLoop)
        PresentPage(current);
}

void CreateBackgroundWindow()
{
    std::vector<uint8_t> bytes;
    TPicture bmp;
    // A missing or unreadable bitmap means no background window. RunWizard destroys this window
    // before the first page is shown.
    if (!ReadWholeFile(g.bitmapPath, bytes) || !ReadBitmap(bytes, bmp))
        return; // no size: no background window
    backgroundWindow = plat::CreatePictureWindow("Setup", -1, -1, bmp.w, bmp.h, plat::PICTURE_DECORATED);
    if (backgroundWindow)
        plat::PresentPicture(backgroundWindow, bmp.px.data(), bmp.w, bmp.h);
}

// A modal page of its own (language dialog, folder panel): runs until OK or Cancel.
int RunModal(TPageWindow& p, const std::function<bool(int)>& onButton, const std::function<void()>& sync)
{
    // A loop of its own that polls every 100 ms. Messages for other windows are dropped, and a
    // close counts as IDCANCEL. onButton decides whether an id ends the panel. Termination ends it
    // with IDCANCEL. The controls stay in p for the caller to read.
    p.window = plat::CreatePictureWindow("Setup", -1, -1, p.width, p.height, 0);
    MoveFocus(p, 1);
    PresentPage(p);
    while (!p.ended)
    {
        if (plat::IsTerminationRequested())
        {
            p.result = IDCANCEL;
            break;
        }
        plat::Message m;
        if (!plat::WaitWindowMessage(&m, 100))
            continue;
        if (m.window && m.window != p.window)
            continue;
        int id = m.message == plat::WM_CLOSE ? IDCANCEL : HandlePageMessage(p, m.message, m.wParam, m.lParam);
        if (sync)
            sync();
        if (id > 0 && onButton(id))
        {
            p.result = id;
            p.ended = true;
        }
        PresentPage(p);
    }
    plat::DestroyPictureWindow(p.window);
    p.window = 0;
    return p.result;
}
} // namespace

// Cancel gives 0, and any button other than Next or Back keeps the page. Steps skip page 6 without
// types, page 7 unless a custom type is chosen, and any page 1 to 9 whose bit page-1 is clear in
// PageMask. Example: Next from 11 gives 12, shown as 13.
int NextPage(int page, int button)
{
    if (button == IDCANCEL)
        return 0;
    int step = button == ID_NEXT ? 1 : button == ID_BACK ? -1 : 0;
    if (!step)
        return page;
    for (;;)
    {
        page += step;
        if (page == 12)
            return 12;
        // Outside pages 1 to 9 nothing is skipped: Next from 9 gives 10, and Back from 1 gives 0,
        // which ends the wizard.
        if (page < 1 || page > 9)
            return page < 0 ? 0 : page;
        if (page == 6 && g.script.types.Count() == 0)
            continue;
        if (page == 7 && (!g.chosenType || !g.chosenType->custom))
            continue;
        if (!(g.script.PageMask() & (1 << (page - 1))))
            continue;
        return page;
    }
}

int MaintenanceNextPage(int page, int button)
{
    if (button == IDCANCEL)
        return 0;
    // Page 17 leads to 10 for repair, 18 for remove and 7 for modify; 7 leads to 10; 10 and 18
    // lead to 11. Every other Next, and every Back except from 7, gives 0.
    if (button == ID_NEXT)
    {
        if (page == 17)
            return g.runMode == 1 ? 10 : g.runMode == 2 ? 18 : 7;
        if (page == 7)
            return 10;
        if (page == 10 || page == 18)
            return 11;
        return 0;
    }
    if (button == ID_BACK && page == 7)
        return 17;
    return 0;
}

bool BrowseFolderPanel(const std::string& title, std::string& folder)
{
    TPageWindow p;
    p.number = 99;
    p.width = DluX(240);
    p.height = DluY(200);
    Add(p, 0, CK_STATIC, 8, 16, 224, 10, title);
    Last(p).bold = true;
    Add(p, 1014, CK_EDIT, 8, 30, 224, 13, folder);
    Last(p).limit = 2999;
    Add(p, 1013, CK_LIST, 8, 48, 224, 124, "");
    Add(p, ID_OK_PANEL, CK_BUTTON, 120, 178, 52, 14, "OK");
    Add(p, IDCANCEL, CK_BUTTON, 180, 178, 52, 14, PageText(65));
    std::string shown;
    auto fill = [&](const std::string& dir) {
        TControl* list = p.Find(1013);
        list->items.clear();
        // The list always starts with ".." and is followed by the sorted subfolders whose names do
        // not start with '.'. shown remembers the listed folder.
        list->items.push_back("..");
        if (DIR* d = opendir(dir.c_str()))
        {
            std::vector<std::string> names;
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' && IsDirectory(dir + "/" + e->d_name))
                    names.push_back(e->d_name);
            closedir(d);
            std::sort(names.begin(), names.end());
            list->items.insert(list->items.end(), names.begin(), names.end());
        }
        list->selected = -1;
        list->scroll = 0;
        shown = dir;
    };
    std::string start = folder;
    // Walks up until a folder exists. Example: "/opt/new/sub" with only /opt present gives
    // "/opt/new", then "/opt"; a path whose only slash is the first gives "/".
    while (start.size() > 1 && !IsDirectory(start))
        start = start.substr(0, start.rfind('/') > 0 ? start.rfind('/') : 1);
    fill(start.empty() ? "/" : start);
    int lastSel = -1;
    auto sync = [&]() {
        TControl* list = p.Find(1013);
        if (list->selected != lastSel && list->selected >= 0)
        {
            const std::string& item = list->items[(size_t)list->selected];
            std::string base = shown == "/" ? "" : shown;
            // ".." puts the parent of the shown folder in the edit ("/" when the parent is the
            // root); another item puts shown + "/" + item.
            p.Find(1014)->text = item == ".." ? (shown.rfind('/') > 0 ? shown.substr(0, shown.rfind('/')) : "/") : base + "/" + item;
        }
        lastSel = list->selected;
    };
    auto onButton = [&](int id) -> bool {
        if (id == IDCANCEL)
            return true;
        std::string chosen = p.Find(1014)->text;
        // OK or Enter while the list has focus and the edit names a different existing folder
        // opens that folder instead of closing the panel.
        if (p.focus == p.Index(1013) && IsDirectory(chosen) && chosen != shown)
        {
            fill(chosen); // Enter on a folder opens it
            lastSel = -1;
            return false;
        }
        // A relative path keeps the panel open silently. A missing folder is created only after a
        // Yes.
        if (chosen.empty() || chosen[0] != '/')
            return false;
        if (!IsDirectory(chosen))
        {
            if (ShowMessage(p.window, "Create dir?", chosen, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            if (!CreateDirectoryPath(chosen))
                return false;
        }
        return true;
    };
    if (RunModal(p, onButton, sync) != ID_OK_PANEL)
        return false;
    folder = p.Find(1014)->text;
    return true;
}

bool ChooseLanguage()
{
    TPageWindow p;
    p.number = 146;
    p.width = DluX(180);
    p.height = DluY(120);
    Add(p, 0, CK_STATIC, 8, 16, 164, 10, "Language");
    Last(p).bold = true;
    Add(p, 1013, CK_LIST, 8, 30, 164, 62, "");
    // Rows follow the script's language order, so the chosen row index becomes g.languageIndex,
    // which selects the text column in LookupText.
    for (TLanguage* l : Each<TLanguage>(g.script.languages))
        Last(p).items.push_back(g_languageTable[l->index].name);
    Last(p).selected = 0;
    Add(p, ID_OK_PANEL, CK_BUTTON, 60, 98, 52, 14, "OK");
    Add(p, IDCANCEL, CK_BUTTON, 120, 98, 52, 14, "Cancel");
    if (RunModal(p, [](int) { return true; }, nullptr) != ID_OK_PANEL)
        return false;
    // max guards against -1 when nothing is selected. The names below are looked up again in the
    // chosen language.
    g.languageIndex = std::max(0, p.Find(1013)->selected);
    LookupText(g.companyName, "COMPANY_NAME");
    LookupText(g.productName, "PRODUCT_NAME");
    LookupText(g.folderName, "FOLDER_NAME");
    LookupText(g.titleMain, "TITLE_MAIN");
    LookupText(g.titleCaption, "TITLE_CAPTIONBAR");
    // In maintenance the folders stay as read from the log. A normal install sets them through
    // SetInstallFolders.
    return g.maintenance || SetInstallFolders();
}

int RunWizard()
{
    // Resets the module state, so the wizard can run again after an earlier run.
    quitLoop = false;
    current = TPageWindow();
    appliedType = nullptr;
    g.browseKitFolder = [](std::string& folder) { return BrowseFolderPanel("Select kit path", folder); };
    if (!g.maintenance && g.script.types.Count())
    {
        g.chosenType = (TSetupType*)g.script.types.ElementAt(0);
        ApplyType(g.chosenType);
    }
    if (g.regOwner.empty())
        g.regOwner = OwnerName();
    CreateBackgroundWindow();
    if (!g.maintenance)
    {
        int ax, ay, aw, ah;
        plat::GetWorkArea(&ax, &ay, &aw, &ah);
        // A normal install gets a main window nearly filling the work area, at least 560x420.
        // Failing to create it returns -2.
        mainWindow = plat::CreatePictureWindow(g.titleCaption.c_str(), ax + 5, ay + 5, std::max(560, aw - 30),
                                               std::max(420, ah - 30), plat::PICTURE_DECORATED);
        if (!mainWindow)
            return -2;
        if (const TBakedPicture* icon = FindPicture(107))
            plat::SetPictureWindowIcon(mainWindow, icon->pixels, icon->w, icon->h);
    }
    if (backgroundWindow)
    {
        plat::DestroyPictureWindow(backgroundWindow);
        backgroundWindow = 0;
    }
    plat::EnableTextInput(true);
    int first;
    // Maintenance starts at the page for the mode already chosen; a normal install starts at the
    // first page NextPage allows.
    if (g.maintenance)
        first = g.runMode == 1 ? 10 : g.runMode == 2 ? 18 : 17;
    else
        first = NextPage(0, ID_NEXT);
    firstPage = first;
    ShowWizardPage(first);
    while (!quitLoop)
    {
        if (plat::IsTerminationRequested())
        {
            g.abort = 1; // rolled back, no question
            break;
        }
        plat::Message m;
        if (plat::WaitWindowMessage(&m, 100))
            Dispatch(m);
    }
    if (current.window)
        plat::DestroyPictureWindow(current.window);
    current = TPageWindow();
    if (mainWindow)
        plat::DestroyPictureWindow(mainWindow);
    mainWindow = 0;
    return 0;
}

TPageWindow* CurrentPage()
{
    return &current;
}

// Tests: the shown page.
int CurrentPageNumber()
{
    // Reports 0 once the loop has been told to stop, even though current still holds the last
    // page.
    return quitLoop ? 0 : current.number;
}

uint32_t CurrentPageWindow()
{
    return current.window;
}

uint32_t MainWindowId()
{
    return mainWindow;
}

} // namespace setup
