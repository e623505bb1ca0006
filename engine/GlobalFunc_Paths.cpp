/*
 * Refuses relative paths that could leave the folder they are joined to. GetUnsafePathReason
 * checks the first characters and then each separator-delimited component, and IsSafeRelativePath
 * logs the refusal.
 */
#include "engine/GlobalFunc_Paths.h"

#include "engine/C_Log.h"
#include "engine/C_Str.h"

namespace
{
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}
} // namespace

const char* GetUnsafePathReason(const char* path)
{
    if (!path) return "no path";
    if (IsSeparator(path[0])) return "absolute path";
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        return "drive letter";
    // Each component between separators; ".." climbs out of the folder.
    const char* start = path;
    for (const char* p = path;; p++)
    {
        if (*p == '\0' || IsSeparator(*p))
        {
            // Only a component of exactly two dots counts, so "..." and "..x" pass; an empty path
            // stops at once with no reason.
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return "parent folder";
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return nullptr;
}

bool IsSafeRelativePath(const char* path)
{
    const char* reason = GetUnsafePathReason(path);
    if (!reason) return true;
    CStr line("Unsafe path refused (");
    line = line + reason;
    line = line + "): ";
    line = line + (path ? path : "");
    TheLog.Write(line);
    return false;
}
