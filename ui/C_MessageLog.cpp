#include "ui/C_MessageLog.h"

#include <cstring>

#include "platform/P_System.h"

CMessageLog MessageLog;

void CMessageLog::Init()
{
    Free();
    entries = new TMessageLogEntry[MaxEntries]();
    count = 0;
    currentY = targetY = 200;
    lastScrollTick = 0;
}

void CMessageLog::Free()
{
    if (!entries)
        return;
    for (int i = 0; i < count; ++i)
        delete[] entries[i].text;
    delete[] entries;
    entries = nullptr;
    count = 0;
}

void CMessageLog::RemoveOldest()
{
    if (!entries || count == 0)
        return;
    delete[] entries[0].text;
    memmove(&entries[0], &entries[1], sizeof(TMessageLogEntry) * (size_t)(count - 1));
    --count;
}

void CMessageLog::Add(const char* text, uint32_t colour)
{
    if (!entries)
        return;
    if (count == MaxEntries)
        RemoveOldest();
    const char* t = text ? text : "";
    size_t n = strlen(t);
    TMessageLogEntry& e = entries[count++];
    e.kind = 1;
    e.text = new char[n + 1];
    memcpy(e.text, t, n + 1);
    e.y = currentY;
    e.targetY = targetY;
    e.height = 0;
    e.expiry = plat::GetTickCount() + 5000;
    e.colour = colour;
    e.image = nullptr;
}
