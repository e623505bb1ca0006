/*
 * Gives a 32-bit millisecond tick that tests can freeze, sleeping, the running program's folder,
 * and the mapping of game paths onto the case-sensitive disk. ResolvePath walks the path component
 * by component, uses a component as given when it exists, and otherwise scans the folder for a
 * name that matches without regard to ASCII case.
 */
#include "platform/P_System.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat
{
namespace
{
std::atomic<bool> g_testClockSet{false};
std::atomic<uint32_t> g_testClock{0};

bool SameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a, y = *b;
        // Only ASCII letters are folded; both strings must end together to compare equal.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
        if (!x) return true;
    }
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat makes a symbolic link count as existing even when its target is missing.
    return lstat(path.c_str(), &st) == 0;
}
} // namespace

uint32_t GetTickCount()
{
    // While the test clock is set, every caller sees the same frozen value.
    if (g_testClockSet.load()) return g_testClock.load();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Truncated to 32 bits, so the tick wraps about every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SetTestClock(uint32_t ms)
{
    // The value is stored before the flag, so a reader that sees the flag also sees the value.
    g_testClock.store(ms);
    g_testClockSet.store(true);
}

void ClearTestClock()
{
    g_testClockSet.store(false);
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string ProgramDirectory()
{
    std::vector<char> buf(256);
    for (;;)
    {
        // readlink adds no terminating zero and fills the whole buffer when the path may be
        // longer, so a full buffer doubles it (256, then 512) and tries again.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "./";
        if (static_cast<size_t>(n) < buf.size())
        {
            std::string path(buf.data(), static_cast<size_t>(n));
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

std::string ResolvePath(const char* gamePath)
{
    std::string in = gamePath ? gamePath : "";
    for (char& c : in)
        if (c == '\\') c = '/';
    std::string out;
    size_t i = 0;
    if (!in.empty() && in[0] == '/')
    {
        out.push_back('/');
        i = 1;
    }
    // After the first miss, the remaining components are kept as given without scanning folders.
    bool resolving = true; // stops at the first component that does not exist
    while (i <= in.size())
    {
        size_t end = in.find('/', i);
        if (end == std::string::npos) end = in.size();
        std::string comp = in.substr(i, end - i);
        bool last = end == in.size();
        // Empty components, from "//" or a trailing slash, add nothing.
        if (!comp.empty())
        {
            std::string base = out;
            if (!base.empty() && base.back() != '/') base += '/';
            std::string chosen = comp;
            // "." and ".." are taken as written. For "Data\\MAPS\\x.map" with data/maps on disk,
            // the result is "data/maps/x.map".
            if (resolving && comp != "." && comp != ".." && !Exists(base + comp))
            {
                std::string dir = base.empty() ? "." : base;
                bool found = false;
                if (DIR* d = opendir(dir.c_str()))
                {
                    while (dirent* e = readdir(d))
                        if (SameIgnoringCase(e->d_name, comp.c_str()))
                        {
                            chosen = e->d_name;
                            found = true;
                            break;
                        }
                    closedir(d);
                }
                if (!found) resolving = false;
            }
            out = base + chosen;
        }
        if (last) break;
        i = end + 1;
    }
    // Restores a trailing slash that the loop dropped; a plain "/" is already correct.
    if (in.size() > 1 && in.back() == '/' && !out.empty() && out.back() != '/') out += '/';
    return out;
}
} // namespace plat
