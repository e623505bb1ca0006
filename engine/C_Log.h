// The log file, assertion reports and the fatal error reporters.
#pragma once

#include "engine/C_Str.h"

class CLog
{
  public:
    // Both act only while logging is on.
    void Create(const char* path);
    void Write(const char* text);

    CStr path;
};

extern CLog TheLog;

// Writes "message", "#DEBUG: breakpoint reached" and "<line> in <source>"; a null message writes
// only the last two.
void LogAssert(const char* message, int line, const char* source);

// A non-zero result with check set logs, shows a message box and ends the program (exit code 1).
void ReportFatalD3DError(const char* tag, long result, bool check = true);
void ReportFatalDSoundError(const char* tag, long result, bool check = true);

// Readable name of a platform result code.
const char* ErrorName(long result);
