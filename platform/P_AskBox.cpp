#include "platform/P_AskBox.h"
#include "platform/P_PictureInternal.h"
#include "platform/P_PictureWindow.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace plat
{
namespace
{
std::mutex boxMutex;
std::deque<int> answers;
std::vector<TShownBox> shown;

std::string PlainText(const char* text)
{
    std::string body = text ? text : "";
    std::string out;
    for (size_t i = 0; i < body.size(); ++i)
    {
        if (body[i] == '\r')
        {
            if (i + 1 < body.size() && body[i + 1] == '\n')
                continue;
            out += '\n';
        }
        else
            out += body[i];
    }
    return out;
}
} // namespace

void QueueBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(boxMutex);
    answers.push_back(answer);
}

void ClearBoxAnswers()
{
    std::lock_guard<std::mutex> lock(boxMutex);
    answers.clear();
}

std::vector<TShownBox> TakeShownBoxes()
{
    std::lock_guard<std::mutex> lock(boxMutex);
    std::vector<TShownBox> out;
    out.swap(shown);
    return out;
}

int AskMessageBox(uint32_t owner, const char* caption, const char* text, int buttons, int icon)
{
    const bool yesNo = buttons == BOX_YESNO, retryCancel = buttons == BOX_RETRYCANCEL;
    const int escapeAnswer = yesNo ? ANSWER_NO : retryCancel ? ANSWER_CANCEL : ANSWER_OK;
    std::string body = PlainText(text);
    {
        std::lock_guard<std::mutex> lock(boxMutex);
        shown.push_back(TShownBox{caption ? caption : "", body, buttons, icon});
        if (!answers.empty())
        {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", body.c_str());
    std::fflush(stderr);
    if (!PictureWindowsOnDisplay())
        return escapeAnswer;

    SDL_MessageBoxButtonData btn[2];
    int count = 0;
    if (yesNo)
    {
        btn[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"};
        btn[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"};
        count = 2;
    }
    else if (retryCancel)
    {
        btn[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_RETRY, "Retry"};
        btn[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_CANCEL, "Cancel"};
        count = 2;
    }
    else
    {
        btn[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK, "OK"};
        count = 1;
    }
    uint32_t flags = icon == BOX_ICON_STOP ? SDL_MESSAGEBOX_ERROR
                   : icon == BOX_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    // Not given its owner: SDL's X11 box centres itself on a parent counting the parent's place
    // twice where no window manager moves it, and so can hang off the screen. Alone it is centred on
    // the screen, which the wizard is too; its lines are broken to fit.
    (void)owner;
    const std::string lines = BoxLines(body);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = nullptr;
    data.title = caption ? caption : "";
    data.message = lines.c_str();
    data.numbuttons = count;
    data.buttons = btn;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
        pressed = escapeAnswer;
    // Clicks and keys that reached the program's windows while the box was up are dropped.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    return pressed;
}

} // namespace plat
