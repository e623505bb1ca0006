// Checks for relative paths that come from outside input (map scripts, campaign files, save names).
#pragma once

// Null when the path stays inside the folder it is joined to, else why it is refused.
// Refused: a null path, a ".." component, a leading '\' or '/', and a drive letter ("X:").
const char* GetUnsafePathReason(const char* path);

// True for a safe relative path (an empty one included); a refused path logs
// "Unsafe path refused (<reason>): <path>" and gives false.
bool IsSafeRelativePath(const char* path);
