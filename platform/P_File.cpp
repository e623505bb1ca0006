/*
 * Maps the game's file calls onto POSIX descriptors, sending every path through ResolvePath first.
 * Failures return -1, false or null and store errno in a per-thread slot, which FileLastError
 * reads back. Reads and writes loop over short transfers and interrupted calls. FileWriteAtomic
 * fills a temporary file beside the target and renames it over the target, so readers see either
 * the old file or the complete new one.
 */
#include "platform/P_File.h"
#include "platform/P_System.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
// Only failures set this, so a successful call leaves the previous error in place; being
// thread_local, each thread sees only its own failures.
thread_local int g_lastError = 0;

// Captures errno at once, before later calls can change it, and returns -1 so callers can return
// its result directly.
int Fail()
{
    g_lastError = errno;
    return -1;
}

int OpenResolved(const char* gamePath, int flags)
{
    std::string path = ResolvePath(gamePath);
    int fd;
    // Retries an open interrupted by a signal; O_CLOEXEC keeps the descriptor out of child
    // processes, and mode 0644 only matters when O_CREAT makes a new file.
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail();
    // POSIX lets a folder be opened read-only, so that case is closed and reported as EISDIR;
    // opening a folder for writing already fails inside open.
    if (!(flags & (O_WRONLY | O_RDWR)))
    {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        {
            ::close(fd);
            g_lastError = EISDIR;
            return -1;
        }
    }
    return fd;
}
} // namespace

int FileOpenRead(const char* gamePath)
{
    return OpenResolved(gamePath, O_RDONLY);
}
int FileCreate(const char* gamePath)
{
    return OpenResolved(gamePath, O_WRONLY | O_CREAT | O_TRUNC);
}
int FileOpenReadWrite(const char* gamePath)
{
    return OpenResolved(gamePath, O_RDWR);
}

void FileClose(int fd)
{
    if (fd >= 0) ::close(fd);
}

// Reads until count bytes or the end, retrying interrupted reads; readSome(done) reads once at done.
template <typename ReadSome>
static int64_t ReadFully(size_t count, ReadSome readSome)
{
    // An interrupted read is retried without advancing, and a zero read ends the loop early. For
    // example, asking for 100 bytes with 60 left reads 60, then gets 0, and returns 60; an error
    // returns -1 and discards any partial count.
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = readSome(done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return Fail();
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t FileRead(int fd, void* buffer, size_t count)
{
    return ReadFully(count, [&](size_t done) {
        return ::read(fd, static_cast<char*>(buffer) + done, count - done);
    });
}

int64_t FileReadAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    return ReadFully(count, [&](size_t done) {
        // pread leaves the descriptor's position unchanged; each retry reads at offset plus the
        // bytes already read.
        return ::pread(fd, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
    });
}

const unsigned char* FileMapRead(int fd, uint64_t size)
{
    // A zero-length mapping would fail in mmap, and a size beyond SIZE_MAX cannot be passed as a
    // size_t.
    if (fd < 0 || size == 0 || size > SIZE_MAX) return nullptr;
    void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
    {
        Fail();
        return nullptr;
    }
    return static_cast<const unsigned char*>(view);
}

void FileUnmap(const unsigned char* view, uint64_t size)
{
    if (view) ::munmap(const_cast<unsigned char*>(view), static_cast<size_t>(size));
}

int64_t FileWrite(int fd, const void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return Fail();
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t FileSeek(int fd, int64_t position, int whence)
{
    // Any whence other than 1 or 2, including 0, seeks from the start.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd, static_cast<off_t>(position), w);
    if (r < 0) return Fail();
    return static_cast<int64_t>(r);
}

int64_t FileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return Fail();
    return static_cast<int64_t>(st.st_size);
}

bool FileSync(int fd)
{
    // A negative descriptor returns false without calling fsync, so no error is recorded for it.
    return fd >= 0 && ::fsync(fd) == 0;
}

int FileLastError()
{
    return g_lastError;
}

bool FileRename(const char* fromGamePath, const char* toGamePath)
{
    std::string from = ResolvePath(fromGamePath), to = ResolvePath(toGamePath);
    if (::rename(from.c_str(), to.c_str()) != 0)
    {
        Fail();
        return false;
    }
    return true;
}

bool FileDelete(const char* gamePath)
{
    std::string path = ResolvePath(gamePath);
    if (::unlink(path.c_str()) != 0)
    {
        Fail();
        return false;
    }
    return true;
}

bool FileExistsOnDisk(const char* gamePath)
{
    std::string path = ResolvePath(gamePath);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileWriteAtomic(const char* gamePath, const void* data, size_t size)
{
    std::string target = ResolvePath(gamePath);
    // The process id in the name keeps two processes writing the same target from sharing a
    // temporary file.
    std::string temp = target + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    int fd;
    do
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        Fail();
        return false;
    }
    bool ok = FileWrite(fd, data, size) == static_cast<int64_t>(size);
    // A close failure is recorded only when the write succeeded, so FileLastError keeps the first
    // error.
    if (::close(fd) != 0 && ok)
    {
        Fail();
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
    {
        Fail();
        ok = false;
    }
    // On any failure the temporary file is removed and the failing step's error is kept.
    if (!ok)
    {
        int saved = g_lastError;
        ::unlink(temp.c_str());
        g_lastError = saved;
    }
    return ok;
}

bool ListDirectory(const char* gameDir, std::vector<DirEntry>& out)
{
    std::string dir = ResolvePath(gameDir);
    // An empty resolved path lists the current folder.
    if (dir.empty()) dir.push_back('.');
    DIR* d = ::opendir(dir.c_str());
    if (!d)
    {
        Fail();
        return false;
    }
    std::string base = dir.back() == '/' ? dir : dir + '/';
    while (dirent* e = ::readdir(d))
    {
        DirEntry entry;
        entry.name = e->d_name;
        struct stat st;
        // stat follows links, so a link to a folder counts as one; when stat fails, the entry
        // falls back to d_type and keeps size and modified at 0.
        if (::stat((base + entry.name).c_str(), &st) == 0)
        {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = static_cast<uint64_t>(st.st_size);
            entry.modified = static_cast<int64_t>(st.st_mtime);
        }
        else
            entry.isDirectory = e->d_type == DT_DIR;
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return true;
}

void LocalTimeOf(int64_t seconds, int& year, int& month, int& day, int& hour, int& minute)
{
    time_t t = static_cast<time_t>(seconds);
    struct tm tmv
    {
    };
    localtime_r(&t, &tmv);
    // tm_year counts from 1900 and tm_mon from 0, so both are offset to give calendar values.
    year = tmv.tm_year + 1900;
    month = tmv.tm_mon + 1;
    day = tmv.tm_mday;
    hour = tmv.tm_hour;
    minute = tmv.tm_min;
}
} // namespace plat
