/*
 * Writes the log as a plain text file that each call reopens in append mode, with every write
 * under one mutex. It also reports fatal Direct3D and DirectSound results: it names the code, logs
 * it, shows a message box and ends the process. Nothing is written unless Config.Logging is set,
 * and a fatal report turns it on first.
 */
#include "engine/C_Log.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "platform/P_System.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unistd.h>

CLog TheLog;

namespace
{
// One lock for the log: lines come from the main, timer and network threads.
std::mutex g_logMutex;

// Opening and closing per line means no handle stays open between lines. A null text writes an
// empty line.
void AppendLine(const char* path, const char* text)
{
    CFile file;
    if (!file.OpenAppend(path)) return;
    file.WriteLine(text ? text : "");
    file.Close();
}
} // namespace

void CLog::Create(const char* newPath)
{
    if (!Config.Logging) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    path = newPath;
    CFile file;
    // Create truncates an existing file, so each run starts with an empty log; the path is set
    // under the lock because the writers read it.
    file.Create(path);
    file.Close();
}

void CLog::Write(const char* text)
{
    if (!Config.Logging) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    AppendLine(path, text);
}

void LogAssert(const char* message, int line, const char* source)
{
    if (!Config.Logging) return;
    CStr number;
    number.SetNumber(line, 0, '0');
    CStr where(number + " in " + (source ? source : ""));
    // The three lines are appended under one lock, so lines from other threads cannot fall between
    // them.
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (message) AppendLine(TheLog.path, message);
    AppendLine(TheLog.path, "#DEBUG: breakpoint reached");
    AppendLine(TheLog.path, where);
}

const char* ErrorName(long result)
{
    struct Name
    {
        uint32_t code;
        const char* name;
    };
    static const Name names[] = {
        {0x00000000u, "S_OK"},
        {0x00000001u, "S_FALSE"},
        {0x80004001u, "E_NOTIMPL"},
        {0x80004002u, "E_NOINTERFACE"},
        {0x80004003u, "E_POINTER"},
        {0x80004005u, "E_FAIL"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "E_INVALIDARG"},
        {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
        {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
        {0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
        {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE"},
        {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
        {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
        {0x88760866u, "D3DERR_NOTFOUND"},
        {0x88760867u, "D3DERR_MOREDATA"},
        {0x88760868u, "D3DERR_DEVICELOST"},
        {0x88760869u, "D3DERR_DEVICENOTRESET"},
        {0x8876086Au, "D3DERR_NOTAVAILABLE"},
        {0x8876086Bu, "D3DERR_INVALIDDEVICE"},
        {0x8876086Cu, "D3DERR_INVALIDCALL"},
        {0x8876086Du, "D3DERR_DRIVERINVALIDCALL"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x8878001Eu, "DSERR_CONTROLUNAVAIL"},
        {0x88780032u, "DSERR_INVALIDCALL"},
        {0x88780046u, "DSERR_PRIOLEVELNEEDED"},
        {0x88780064u, "DSERR_BADFORMAT"},
        {0x88780078u, "DSERR_NODRIVER"},
        {0x88780082u, "DSERR_ALREADYINITIALIZED"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x887800A0u, "DSERR_OTHERAPPHASPRIO"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
    };
    // The cast makes negative long results match the table's unsigned codes.
    uint32_t code = static_cast<uint32_t>(result);
    for (const Name& n : names)
        if (n.code == code) return n.name;
    // Unknown codes are formatted into a per-thread buffer that the next unknown code on that
    // thread overwrites; e.g. 0x1234 reads "Unknown error 0x00001234".
    thread_local char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", code);
    return unknown;
}

namespace
{
[[noreturn]] void ReportFatal(const char* tag, long result, const char* what, const char* caption)
{
    // A fatal report always leaves a log: with logging off, it turns logging on and starts
    // Kelmarch.log in the data folder.
    if (!Config.Logging)
    {
        Config.Logging = 1;
        CStr logPath(Config.DataDir + "Kelmarch.log");
        TheLog.Create(logPath);
    }
    CStr number;
    number.SetNumber(static_cast<int32_t>(static_cast<uint32_t>(result)), 0, '0');
    CStr line2(CStr(what) + number);
    CStr line3(CStr("Error description:") + ErrorName(result));
    TheLog.Write(tag ? tag : "");
    TheLog.Write(line2);
    TheLog.Write(line3);
    CStr text(CStr("Caller:") + (tag ? tag : ""));
    // The lines of the message box text are separated by "\r".
    text = text + "\r";
    text = text + line2;
    text = text + "\r";
    text = text + line3;
    plat::ShowMessageBox(caption, text);
    // _exit ends the process at once, without running destructors or atexit handlers.
    _exit(1);
}
} // namespace

void ReportFatalD3DError(const char* tag, long result, bool check)
{
    // Nothing happens when checking is off or the result is 0; any other result ends the program.
    if (!check || result == 0) return;
    ReportFatal(tag, result, "Fatal D3D error- ErrorCode:", "Direct3D error");
}

void ReportFatalDSoundError(const char* tag, long result, bool check)
{
    if (!check || result == 0) return;
    ReportFatal(tag, result, "Fatal DirectSound error- ErrorCode:", "DirectSound error");
}
