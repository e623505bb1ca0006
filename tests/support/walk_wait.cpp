// walk_wait FILE SECONDS COUNT -E PATTERN | -x LINE
// Waits until FILE holds at least COUNT lines matching the extended regular expression PATTERN
// (grep -E), or equal to LINE with or without a trailing CR, looking every 50 ms for at most SECONDS.
// Exits 0 when they are there, 1 once the time has passed, 2 on bad arguments. The walks' log waits:
// one process a wait instead of a grep and a sleep a look.
#include "tests/support/LogLineCount.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
double WalkWaitNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int WalkWaitUsage(const char* why)
{
    fprintf(stderr, "walk_wait: %s\nusage: walk_wait FILE SECONDS COUNT -E PATTERN | -x LINE\n", why);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) return WalkWaitUsage("five arguments expected");
    const std::string mode = argv[4];
    if (mode != "-E" && mode != "-x") return WalkWaitUsage("the fourth argument is -E or -x");
    char* end = nullptr;
    errno = 0;
    const double seconds = strtod(argv[2], &end);
    if (errno != 0 || end == argv[2] || *end != '\0' || !(seconds >= 0))
        return WalkWaitUsage("SECONDS is a number >= 0");
    errno = 0;
    const long count = strtol(argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0' || count < 0)
        return WalkWaitUsage("COUNT is a whole number >= 0");
    const LogLineMatch match(mode == "-E", argv[5]);
    if (!match.Error().empty()) return WalkWaitUsage(("bad pattern: " + match.Error()).c_str());

    LogLineCount lines;
    const double deadline = WalkWaitNow() + seconds;
    for (;;)
    {
        if (lines.Count(argv[1], match) >= count) return 0;
        if (WalkWaitNow() >= deadline) return 1;
        const timespec look{0, 50 * 1000 * 1000};
        nanosleep(&look, nullptr);
    }
}
