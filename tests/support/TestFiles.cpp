#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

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
    std::string pattern = std::string("/tmp/vornk_") + tag + "_XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}
