// Wizard pages: controls drawn into pictures, keyboard and mouse input.
#pragma once

#include "installer/Setup.h"
#include "installer/Setup_Draw.h"

#include <cstdint>
#include <string>
#include <vector>

namespace setup
{

struct TPageText
{
    const char* key;
    const char* text;
};
extern const TPageText g_pageTexts[75];
// The text of a key id: the install list's, else the default.
std::string PageText(int id);

enum TControlKind
{
    CK_BUTTON, CK_STATIC, CK_EDIT, CK_LIST, CK_RADIO, CK_TREE, CK_PROGRESS, CK_PICTURE, CK_GROUP, CK_SEPARATOR,
};

struct TTreeRow
{
    TComponent* component;
    int depth;
};

struct TControl
{
    int id = 0;
    TControlKind kind = CK_STATIC;
    int x = 0, y = 0, w = 0, h = 0; // pixels in the page
    std::string text;
    bool enabled = true, visible = true, multiline = false, readonly = false, bold = false, title = false;
    bool checked = false, pressed = false;
    int picture = 0;
    size_t limit = 260;
    std::vector<std::string> items; // list rows
    std::vector<TTreeRow> rows;     // tree rows
    int selected = -1, scroll = 0;
    int progress = 0, range = 1;
};

enum { ID_NEXT = 1003, ID_BACK = 1004, ID_BROWSE = 1011, ID_OK_PANEL = 1 };

struct TPageWindow
{
    int number = 0;
    uint32_t window = 0;
    int width = 498, height = 357;
    std::vector<TControl> controls;
    int focus = -1;
    bool ended = false; // a panel's answer is in
    int result = 0;

    TControl* Find(int id);
    int Index(int id) const;
};

// Pixels of dialog units.
inline int DluX(int x) { return x * 3 / 2; }
inline int DluY(int y) { return y * 13 / 8; }

void DrawPage(TPageWindow& page, TPicture& pic);
void PresentPage(TPageWindow& page);
// Focus order and keys shared by every page: returns the id of a pressed button (0: none).
int HandlePageMessage(TPageWindow& page, uint32_t message, uintptr_t wParam, intptr_t lParam);
void MoveFocus(TPageWindow& page, int step);
bool Focusable(const TControl& c);

// Tests: called when a page is shown; the page on screen.
extern void (*g_pageShownHook)(int page);
TPageWindow* CurrentPage();

// Modal folder panel (page 5's Browse, a missing kit): false when cancelled.
bool BrowseFolderPanel(const std::string& title, std::string& folder);

} // namespace setup
