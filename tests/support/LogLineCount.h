// Counts the lines of a growing text file that match, as `grep -c` would, reading only what was added
// since the last look. Shared by walk_wait (the walks' log waits) and its test.
#pragma once

#include <cstring>
#include <string>

#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

// A line matches an extended regular expression (grep -E), or equals a text with or without a
// trailing CR (grep -xF; the game's log lines end in CR LF).
class LogLineMatch
{
  public:
    LogLineMatch(const LogLineMatch&) = delete;
    LogLineMatch& operator=(const LogLineMatch&) = delete;
    // An extended regular expression when `extended`, else a whole line's text.
    LogLineMatch(bool extended, const std::string& what) : extended(extended), text(what)
    {
        if (extended)
        {
            const int rc = regcomp(&re, what.c_str(), REG_EXTENDED | REG_NOSUB);
            compiled = rc == 0;
            if (!compiled)
            {
                char message[256];
                regerror(rc, &re, message, sizeof message);
                error = message;
            }
        }
    }
    ~LogLineMatch()
    {
        if (compiled) regfree(&re);
    }
    // Empty when the expression compiled; else why not.
    const std::string& Error() const { return error; }
    bool Matches(const std::string& line) const
    {
        if (extended) return compiled && regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
        return line == text || (line.size() == text.size() + 1 && line.back() == '\r' &&
                                line.compare(0, text.size(), text) == 0);
    }

  private:
    bool extended;
    bool compiled = false;
    std::string text, error;
    regex_t re{};
};

// The matching lines of one file. A last line without its newline counts while it matches; a file
// that shrank or was replaced is read again from its start; a missing file holds no lines.
class LogLineCount
{
  public:
    long Count(const char* path, const LogLineMatch& match)
    {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0)
        {
            if (fd >= 0) close(fd);
            Restart(0, 0);
            return 0;
        }
        if (st.st_dev != dev || st.st_ino != ino || st.st_size < offset) Restart(st.st_dev, st.st_ino);
        if (lseek(fd, offset, SEEK_SET) == offset)
        {
            char buf[65536];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
            {
                offset += n;
                const char* p = buf;
                const char* const end = buf + n;
                while (p < end)
                {
                    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
                    if (!nl)
                    {
                        partial.append(p, end);
                        break;
                    }
                    partial.append(p, nl);
                    whole += match.Matches(partial);
                    partial.clear();
                    p = nl + 1;
                }
            }
        }
        close(fd);
        return whole + (!partial.empty() && match.Matches(partial));
    }

  private:
    void Restart(dev_t d, ino_t i)
    {
        dev = d;
        ino = i;
        offset = 0;
        whole = 0;
        partial.clear();
    }

    dev_t dev = 0;
    ino_t ino = 0;
    off_t offset = 0;
    long whole = 0;
    std::string partial; // the last line read, while its newline has not come
};
