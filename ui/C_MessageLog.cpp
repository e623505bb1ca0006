/*
 * Keeps the message log in a fixed array of MaxEntries slots, oldest at index 0. Each entry owns a
 * wrapped copy of its text and has a current y that Slide moves toward its targetY. currentY and
 * targetY mark the bottom of the stack: Append starts a new entry there, and Add or AddWithImage
 * then lowers both by the entry's height. Removing an entry lifts the targets of the later entries
 * and of the stack, so they slide up instead of jumping. Init must run before anything is added,
 * because with no array every call returns at once.
 */
#include "ui/C_MessageLog.h"

#include <cstring>
#include <string>

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"

CMessageLog MessageLog;

namespace
{
int LineHeight()
{
    return GameFonts[CMessageLog::Font].lineHeight;
}

// Wrapped lines joined with 13, the printer's line break.
std::string Wrap(const char* text, int width, int* lineCount)
{
    // The text is split into lines that fit the width in the log font, and the line count later
    // sets the entry's height.
    CStrList lines;
    GlobalFunc::SplitTextToLines(CMessageLog::Font, width, text, lines);
    std::string joined;
    for (int i = 0; i < lines.count; ++i)
    {
        if (i > 0) joined += '\r';
        joined += lines.items[i]->c_str();
    }
    *lineCount = lines.count;
    return joined;
}
} // namespace

void CMessageLog::Init()
{
    // Freeing first lets Init run again without leaking the old texts.
    Free();
    // The array is value-initialised, so unused slots hold null texts and zeros.
    entries = new TMessageLogEntry[MaxEntries]();
    count = 0;
    currentY = targetY = TopY;
    lastScrollTick = 0;
}

void CMessageLog::Free()
{
    if (!entries) return;
    for (int i = 0; i < count; ++i)
        delete[] entries[i].text;
    delete[] entries;
    entries = nullptr;
    count = 0;
}

void CMessageLog::RemoveAt(int index)
{
    if (!entries || index < 0 || index >= count) return;
    // For example, removing a 32 px entry at the top moves targetY and every later entry's target
    // up by 32 while their y stays put. Slide then closes the gap.
    const int height = entries[index].height;
    delete[] entries[index].text;
    targetY -= height;
    for (int i = index + 1; i < count; ++i)
    {
        entries[i - 1] = entries[i];
        entries[i - 1].targetY -= height;
    }
    --count;
    // The freed last slot is cleared, so its text pointer is not freed a second time.
    entries[count] = TMessageLogEntry{};
}

TMessageLogEntry* CMessageLog::Append(const char* text)
{
    // A full log drops its oldest entry first, which also lifts everything below it.
    if (count == MaxEntries) RemoveOldest();
    TMessageLogEntry& e = entries[count++];
    const size_t n = strlen(text);
    e.text = new char[n + 1];
    memcpy(e.text, text, n + 1);
    e.y = currentY;
    e.targetY = targetY;
    return &e;
}

void CMessageLog::Add(const char* text, uint32_t colour)
{
    if (!entries) return;
    int lines = 0;
    const std::string joined = Wrap(text ? text : "", WrapWidth, &lines);
    TMessageLogEntry* e = Append(joined.c_str());
    e->kind = 1;
    // With a line height of 16, a text that wraps to two lines is 32 px tall, and the next entry
    // starts 32 px lower.
    e->height = lines * LineHeight();
    e->expiry = plat::GetTickCount() + 5000;
    e->colour = colour;
    e->image = nullptr;
    currentY += e->height;
    targetY += e->height;
}

void CMessageLog::AddWithImage(C2DImage* image, uint32_t colour, const char* text)
{
    if (!entries) return;
    if (!image)
    {
        Add(text, colour);
        return;
    }
    int lines = 0;
    // The text wraps in the width left beside the image.
    const std::string joined = Wrap(text ? text : "", WrapWidth - image->width, &lines);
    TMessageLogEntry* e = Append(joined.c_str());
    e->kind = 2;
    e->height = lines * LineHeight();
    // A picture taller than the text sets the height to the picture's height plus 5: a 40 px
    // picture beside one 16 px line gives 45.
    if (image->height > e->height) e->height = image->height + 5;
    e->expiry = plat::GetTickCount() + 10000;
    e->colour = colour;
    e->image = image;
    currentY += e->height;
    targetY += e->height;
}

void CMessageLog::RemoveExpired()
{
    if (!entries) return;
    const uint32_t now = plat::GetTickCount();
    for (int i = 0; i < count;)
    {
        // The signed difference keeps the test right across a wrap of the millisecond tick. An
        // entry goes once the tick is past its expiry. The index stays put after a removal,
        // because the next entry has moved into that slot.
        if (static_cast<int32_t>(now - entries[i].expiry) > 0)
            RemoveAt(i);
        else
            ++i;
    }
}

void CMessageLog::ForgetImage(const C2DImage* image)
{
    if (!entries || !image) return;
    for (int i = 0; i < count;)
    {
        if (entries[i].kind == 2 && entries[i].image == image)
            RemoveAt(i);
        else
            ++i;
    }
}

// One pixel per 5 ms at any frame rate: the tick advances only by the time the step used.
void CMessageLog::Slide()
{
    if (!entries) return;
    const uint32_t now = plat::GetTickCount();
    // The first step after a rest moves 1 px and starts the clock at now.
    int step = 1;
    if (lastScrollTick != 0)
    {
        const int32_t elapsed = static_cast<int32_t>(now - lastScrollTick);
        // If the tick has not moved forward, there is no step.
        step = elapsed > 0 ? elapsed / 5 : 0;
    }
    bool moving = currentY != targetY;
    for (int i = 0; i < count; ++i)
        if (entries[i].y != entries[i].targetY) moving = true;
    if (!moving)
        lastScrollTick = 0;
    else if (step != 0)
    {
        auto approach = [step](int32_t& y, int32_t target) {
            if (y > target)
                y = (y - step < target) ? target : y - step;
            else if (y < target)
                y = (y + step > target) ? target : y + step;
        };
        for (int i = 0; i < count; ++i)
            approach(entries[i].y, entries[i].targetY);
        approach(currentY, targetY);
        // For example, 12 ms after the last step gives a 2 px step, and the tick advances by 10
        // ms, so 2 ms carry over into the next frame.
        lastScrollTick = lastScrollTick == 0 ? now : lastScrollTick + static_cast<uint32_t>(step) * 5u;
        // 0 is kept for "nothing moving", so a tick that lands on 0 is stored as 1.
        if (lastScrollTick == 0) lastScrollTick = 1;
    }
    // An empty log returns the stack to TopY.
    if (count == 0) currentY = targetY = TopY;
}
