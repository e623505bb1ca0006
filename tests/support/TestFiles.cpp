#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Only this file carries the trees' paths: every other test source compiles the same in any clone.
const char* TestSourceDir()
{
    return VORNK_SOURCE_DIR;
}

const char* TestBinaryDir()
{
    return VORNK_BINARY_DIR;
}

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
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("vornk_") + tag + "_XXXXXX")).string();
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

std::string XvfbRun(const std::string& serverArgs)
{
    // Each call takes a number of its own (two programs may run side by side), held until the process
    // ends, which removes its lock files. A lock counts only while its file still bears the name: a
    // holder removes the file before it lets go, so an opener that then gets the lock finds another file
    // (or none) under the name and tries again.
    // A forked child inherits the list and the handler: each process removes only the locks it took.
    struct THeldLock
    {
        std::string path;
        int fd;
        pid_t owner;
    };
    static std::vector<THeldLock> held;
    static std::mutex heldLock; // walks of two programs ask from two threads
    const std::lock_guard<std::mutex> guard(heldLock);
    int display = -1;
    for (int i = 0; display < 0 && i < 1000; ++i)
    {
        const int n = 300 + (getpid() + i) % 1000;
        const std::string lock = "/tmp/vornk-xvfb-" + std::to_string(n) + ".lock";
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &opened) != 0 || stat(lock.c_str(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
        {
            close(fd);
            continue;
        }
        // A server of someone else's on the number is left alone.
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        {
            unlink(lock.c_str());
            close(fd);
            continue;
        }
        display = n;
        if (held.empty())
            std::atexit([] {
                for (const THeldLock& h : held)
                    if (h.owner == getpid())
                    {
                        unlink(h.path.c_str());
                        close(h.fd);
                    }
            });
        held.push_back({lock, fd, getpid()});
    }
    // No reset when the last client leaves: a script's short-lived clients (xwininfo, xdotool) would
    // otherwise reset the server each time one ends, dropping any connection still being set up then
    // (the game's, or its message box's, which then fails to open the display).
    return "xvfb-run " + (display < 0 ? std::string("-a") : "-n " + std::to_string(display)) + " -s '" + serverArgs +
           " -noreset'";
}

std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    int rc = p ? pclose(p) : -1;
    return out + (rc == 0 ? "" : "[rc " + std::to_string(rc) + "]");
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

void Put(std::vector<unsigned char>& bytes, size_t at, int32_t v)
{
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &v, 4);
}

int FixedWidth(int, const char* text)
{
    return 10 * static_cast<int>(std::strlen(text));
}
