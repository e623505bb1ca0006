// Writes the data-file format: a directory offset, the members' bytes, then the directory.
#pragma once

#include "engine/C_Str.h"

#include <cstddef>
#include <string>
#include <vector>

class CDataFileWriter
{
  public:
    // Member names are stored upper case with '\' as separator; names over 254 bytes are refused.
    bool AddMember(const char* name, const void* data, size_t size);
    // A member whose bytes are read from a disk file when the data file is written.
    bool AddMemberFromFile(const char* name, const char* diskPath);
    // Every file below a disk folder, named by its path relative to the folder, sorted by name.
    bool AddFolder(const char* diskFolder);
    // Writes through a temporary name and renames into place.
    bool Write(const char* path);

    // The member name as it is stored: upper case, '\' separators.
    static std::string MemberName(const char* name);

    CStr error; // the reason of the last failure

  private:
    struct Member
    {
        std::string name;
        std::vector<unsigned char> data;
        std::string diskPath;
        bool fromDisk = false;
    };
    std::vector<Member> members;
    bool CheckName(const std::string& name);
    bool AddTree(const std::string& diskDir, const std::string& prefix);
};
