#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

namespace
{
void CreateParentFolders(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
}
} // namespace

void WriteText(const std::string& path, const std::string& text)
{
    CreateParentFolders(path);
    std::ofstream f(path, std::ios::binary);
    f << text;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    CreateParentFolders(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string MakeTempFolder(const char* tag)
{
    // Removed when the test program ends; a child process made by fork leaves them alone.
    static std::vector<std::string> made;
    static const pid_t owner = getpid();
    std::string pattern = std::string("/tmp/vornk_") + tag + "_XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    if (made.empty())
        std::atexit([] {
            if (getpid() != owner)
                return;
            std::error_code ec;
            for (const std::string& folder : made)
                std::filesystem::remove_all(folder, ec);
        });
    made.push_back(pattern);
    return pattern;
}
