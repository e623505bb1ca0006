// Shared by the kit builders (each tools/*.cpp is its own program, so this stays header-only).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// Makes the folders of path and has write(path) write the file; a failure is reported as
// "<tool>: cannot write <path>" and returns false.
template <class Writer> bool WriteKitFile(const char* tool, const std::string& path, Writer write)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (write(path.c_str()))
        return true;
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return false;
}
