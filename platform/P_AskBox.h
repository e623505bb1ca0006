// Message boxes with buttons, over a picture window. The answer follows the Windows numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat
{

enum : int { BOX_OK = 0, BOX_YESNO = 4, BOX_RETRYCANCEL = 5 };              // buttons
enum : int { BOX_ICON_NONE = 0, BOX_ICON_STOP = 0x10, BOX_ICON_QUESTION = 0x20, BOX_ICON_WARNING = 0x30,
             BOX_ICON_INFORMATION = 0x40 };
enum : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_RETRY = 4, ANSWER_YES = 6, ANSWER_NO = 7 };

// Shows the box centred on the screen, its long lines broken (the owner window, 0 for none, is not
// used), and waits: Return answers Yes (OK, Retry), Escape No (OK, Cancel). Input that reached the
// program's windows meanwhile is dropped. Without a display the text goes to standard error and the
// Escape answer comes back; tests queue the answers instead.
int AskMessageBox(uint32_t owner, const char* caption, const char* text, int buttons, int icon);

struct TShownBox
{
    std::string caption, text;
    int buttons, icon;
};
// Tests: the next boxes take these answers, in order, without being shown.
void QueueBoxAnswer(int answer);
void ClearBoxAnswers();
// Tests: every box asked since the last call, oldest first.
std::vector<TShownBox> TakeShownBoxes();

} // namespace plat
