/*
 * Runs one reader over its seeds, an empty input, its committed corpus and random mutations of the
 * seeds. Each input is written to a .last file before it is loaded, so a crash leaves it behind.
 * Failures are detected by comparing the current test's count of failed assertions before and
 * after each input. Readers that may exit are run in a forked child, whose sanitizer deaths are
 * turned into a distinct exit code. An optional watchdog thread ends the program when one input
 * runs longer than a time limit. FuzzCorpus reads hex corpus files and WriteFuzzCorpus writes them
 * in the same format.
 */
#include "tests/support/FuzzDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <link.h>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/TestFiles.h"

namespace
{
// An unset or empty variable gives the fallback. Text that is not a number parses as 0, so
// VORNK_FUZZ_ITERATIONS=abc gives no mutations.
uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// The value is written little-endian, and bytes past the end are skipped: 0x10000000 at offset 4
// sets bytes 4 to 7 to 00 00 00 10.
void Put32(TFuzzBytes& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4 && at + i < b.size(); i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The zlib stream's bytes; empty when it is damaged.
TFuzzBytes Inflate(const TFuzzBytes& packed)
{
    // Each pass fills a chunk of up to 64 KiB and appends whatever inflate wrote. The loop stops
    // on any status other than Z_OK, and only Z_STREAM_END keeps the output.
    TFuzzBytes out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    unsigned char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK)
    {
        z.next_out = chunk;
        z.avail_out = sizeof(chunk);
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        out.clear();
    return out;
}

// The result is uniform in 0 to n - 1: Pick(random, 3) is 0, 1 or 2, so steps runs from 1 to 3. An
// n of 0 gives 0, and callers guard empty inputs themselves.
size_t Pick(std::mt19937& random, size_t n)
{
    return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random);
}
} // namespace

void PrintTo(const TFuzzReader& reader, std::ostream* out)
{
    *out << reader.name;
}

int FuzzIterations(int fallback)
{
    return static_cast<int>(EnvNumber("VORNK_FUZZ_ITERATIONS", static_cast<uint32_t>(fallback)));
}

uint32_t FuzzSeed()
{
    return EnvNumber("VORNK_FUZZ_SEED", 1);
}

TFuzzBytes Mutate(const TFuzzBytes& seed, std::mt19937& random)
{
    static const uint32_t fields[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u, 0x00010000u, 0x80000000u};
    TFuzzBytes b = seed;
    const int steps = 1 + static_cast<int>(Pick(random, 3));
    for (int s = 0; s < steps; s++)
    {
        // Pick gives 0 to 7, and only 6 has no case, so the span repeat in default is chosen one
        // time in eight.
        switch (Pick(random, 8))
        {
        case 0: // bit flips
            for (int i = 0, n = 1 + static_cast<int>(Pick(random, 4)); i < n && !b.empty(); i++)
                b[Pick(random, b.size())] ^= static_cast<unsigned char>(1u << Pick(random, 8));
            break;
        case 1: // a byte set
            if (!b.empty())
                b[Pick(random, b.size())] = static_cast<unsigned char>(Pick(random, 256));
            break;
        case 2: // truncation
            // Truncation keeps between 0 and all of the bytes, so it can empty the input or leave
            // it unchanged.
            b.resize(Pick(random, b.size() + 1));
            break;
        case 3: // a field in the header words
            if (b.size() >= 4)
                Put32(b, 4 * Pick(random, std::min<size_t>(b.size() / 4, 16)), fields[Pick(random, 6)]);
            break;
        case 4: // a field anywhere
            if (b.size() >= 4)
                Put32(b, Pick(random, b.size() - 3), fields[Pick(random, 6)]);
            break;
        case 5: // a span cut out
            if (!b.empty())
            {
                // Between 1 and 64 bytes are cut, never past the end.
                const size_t at = Pick(random, b.size()), n = 1 + Pick(random, std::min<size_t>(b.size() - at, 64));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(std::min(b.size(), at + n)));
            }
            break;
        case 7: // a number written as text set to a limit
            if (!b.empty())
            {
                static const char* const numbers[] = {"0",          "-1",    "2147483647", "-2147483648", "4294967295",
                                                      "4294967296", "65536", "-99999",     "99999999999999999999"};
                // The number is found by scanning forward to the first digit, then back over
                // digits and '-'. For "w=-12;" with a starting offset at '2', at becomes 2, end
                // becomes 5, and "-12" is replaced, for example giving "w=65536;". Input with no
                // digit from that offset onward is left unchanged.
                size_t at = Pick(random, b.size());
                while (at < b.size() && (b[at] < '0' || b[at] > '9'))
                    at++;
                if (at == b.size())
                    break;
                while (at > 0 && ((b[at - 1] >= '0' && b[at - 1] <= '9') || b[at - 1] == '-'))
                    at--;
                size_t end = at + (b[at] == '-' ? 1 : 0);
                while (end < b.size() && b[end] >= '0' && b[end] <= '9')
                    end++;
                const char* number = numbers[Pick(random, std::size(numbers))];
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(end));
                b.insert(b.begin() + static_cast<long>(at), number, number + std::strlen(number));
            }
            break;
        default: // a span repeated
            // A span of 1 to 64 bytes is copied and inserted anywhere, including at the end. This
            // is done only while the input is under 1 << 22 = 4194304 bytes, which caps its
            // growth.
            if (!b.empty() && b.size() < (1u << 22))
            {
                const size_t at = Pick(random, b.size()), n = 1 + Pick(random, std::min<size_t>(b.size() - at, 64));
                const TFuzzBytes span(b.begin() + static_cast<long>(at),
                                      b.begin() + static_cast<long>(std::min(b.size(), at + n)));
                b.insert(b.begin() + static_cast<long>(Pick(random, b.size() + 1)), span.begin(), span.end());
            }
            break;
        }
    }
    return b;
}

std::vector<TFuzzBytes> FuzzCorpus(const std::string& folder, const char* reader)
{
    std::vector<TFuzzBytes> corpus;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error_code, a missing folder gives an empty corpus instead of throwing. Sorting
    // fixes the file order whatever order the directory lists them in.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(std::string(reader) + "-", 0) == 0 && entry.path().extension() == ".hex")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        TFuzzBytes bytes;
        int high = -1;
        bool comment = false;
        // The "\n" put in front lets a first line of "# deflated" match too. The line must be
        // exactly that text.
        const bool deflated = ("\n" + text.str()).find("\n# deflated\n") != std::string::npos;
        for (char c : text.str())
        {
            // A '#' starts a comment that runs up to the newline. The newline ends it and is then
            // ignored because it is not a hex digit.
            comment = c == '#' || (comment && c != '\n');
            if (comment)
                continue;
            // Any character that is not a hex digit is skipped, so digits pair up across spaces
            // and line breaks. An odd last digit is dropped: "0a b" gives only 0x0a.
            int v = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1));
            if (v < 0)
                continue;
            if (high < 0)
                high = v;
            else
            {
                bytes.push_back(static_cast<unsigned char>(high * 16 + v));
                high = -1;
            }
        }
        // A damaged deflated file becomes an empty input, which is still loaded.
        corpus.push_back(deflated ? Inflate(bytes) : bytes);
    }
    return corpus;
}

void WriteFuzzCorpus(const std::string& path, const std::string& comment, const TFuzzBytes& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    TFuzzBytes packed(size);
    // ASSERT_EQ returns from this function on failure, so no file is written.
    ASSERT_EQ(compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9), Z_OK);
    packed.resize(size);
    {
        // The inner block closes the stream, so the data is fully written before the rename.
        std::ofstream out(path + ".new");
        std::istringstream lines(comment);
        for (std::string line; std::getline(lines, line);)
            out << "# " << line << "\n";
        out << "# deflated\n";
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < packed.size(); i++)
        {
            out << digits[packed[i] >> 4] << digits[packed[i] & 15];
            if (i % 32 == 31 || i + 1 == packed.size())
                out << "\n";
        }
    }
    // The rename replaces the old file only once the new one is complete.
    std::filesystem::rename(path + ".new", path);
}

namespace
{
// Failed assertions of the running test so far.
int FailedParts()
{
    // Outside a running test this gives 0. Callers compare two counts rather than reading one on
    // its own.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    const ::testing::TestResult& result = *test->result();
    int failed = 0;
    for (int i = 0; i < result.total_part_count(); i++)
        failed += result.GetTestPartResult(i).failed();
    return failed;
}

int64_t NowMs()
{
    // The steady clock does not move with wall-clock changes. Watch reads a begun value of 0 as
    // idle.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the program when one input has run longer than the limit, naming the reader and its reproducer
// (written before the input was loaded); a reader's child process is killed first.
class FuzzWatchdog
{
  public:
    FuzzWatchdog(const char* reader, const std::string& reproducer, int limitSeconds)
        : reader(reader), reproducer(reproducer), limitMs(int64_t(limitSeconds) * 1000)
    {
        // With no limit no thread starts, and Begin and End only store values.
        if (limitSeconds > 0)
            thread = std::thread([this] { Watch(); });
    }
    ~FuzzWatchdog()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    // Calling it again restarts the clock. RunFuzz does this after fork to hand over the child's
    // pid.
    void Begin(pid_t process = 0)
    {
        child = process;
        begun = NowMs();
    }
    void End()
    {
        begun = 0;
        child = 0;
    }

  private:
    void Watch()
    {
        while (!stop)
        {
            // Polling every 50 ms means the limit can be passed by up to about that much before
            // the program stops.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int64_t at = begun;
            if (at == 0 || NowMs() - at <= limitMs)
                continue;
            // The child is killed before abort, so it does not outlive the parent. The .last file
            // stays behind as the reproducer.
            if (child > 0)
                kill(child, SIGKILL);
            std::fprintf(stderr, "fuzz: reader %s: an input still running after %lld s; reproducer %s\n", reader,
                         static_cast<long long>(limitMs / 1000), reproducer.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
    const char* reader;
    std::string reproducer;
    int64_t limitMs;
    // These are atomic because the watch thread reads them while the test thread writes them.
    std::atomic<int64_t> begun{0};
    std::atomic<pid_t> child{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The exit code of a reader's child process the sanitizers end after a report. Their own is 1, the
// same as a reader's fatal message.
constexpr int SanitizerReportExit = 86;
// Set in a reader's child process only: a sanitizer's end of the parent keeps its own exit code.
volatile sig_atomic_t g_fuzzChild = 0;

// _exit skips atexit handlers. In the parent the call returns, and the sanitizer then ends the
// process with its own code.
void FuzzChildSanitizerDeath()
{
    if (g_fuzzChild)
        _exit(SanitizerReportExit);
}

// Sends every sanitizer's end of the process through FuzzChildSanitizerDeath. Each of gcc's shared
// sanitizer runtimes carries its own copy of their common part, with a death callback of its own
// (UndefinedBehaviorSanitizer's is not AddressSanitizer's): each loaded object's copy is set, the
// program's own (static runtimes) too.
void CatchSanitizerDeaths()
{
    // The callbacks are set once per process and in the parent before fork, so every child
    // inherits them.
    static std::once_flag once;
    std::call_once(once, [] {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                // An empty name means the main program, which dlopen(nullptr) returns.
                const bool program = !info->dlpi_name || !*info->dlpi_name;
                // RTLD_NOLOAD only returns handles to objects already loaded, and dlclose gives
                // back the reference taken here. Returning 0 continues the walk.
                void* object = dlopen(program ? nullptr : info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
                if (!object)
                    return 0;
                using TSetDeathCallback = void (*)(void (*)());
                if (void* set = dlsym(object, "__sanitizer_set_death_callback"))
                    reinterpret_cast<TSetDeathCallback>(set)(FuzzChildSanitizerDeath);
                dlclose(object);
                return 0;
            },
            nullptr);
    });
}

std::string ReproducerFolder()
{
    const char* folder = std::getenv("VORNK_FUZZ_DIR");
    // The variable is used when it is set and not empty. Otherwise the folder is "fuzz" in the
    // test binary's directory.
    return folder && *folder ? folder : std::string(TestBinaryDir()) + "/fuzz";
}
} // namespace

void RunFuzz(const TFuzzReader& reader, int iterations, const std::string& corpusFolder)
{
    const std::string folder = ReproducerFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string last = folder + "/" + reader.name + ".last";
    // Each write truncates the file, so .last holds only the input currently being loaded.
    auto keep = [&last](const TFuzzBytes& bytes) {
        std::ofstream(last, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    FuzzWatchdog watchdog(reader.name, last, static_cast<int>(EnvNumber("VORNK_FUZZ_TIME_LIMIT", 0)));
    auto load = [&reader, &keep, &watchdog](const TFuzzBytes& bytes) {
        keep(bytes);
        if (!reader.mayExit)
        {
            watchdog.Begin();
            reader.load(bytes);
            watchdog.End();
            return;
        }
        CatchSanitizerDeaths();
        // The clock starts before fork, so a slow fork counts toward the limit too.
        watchdog.Begin();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The flag is set only in the child, so a sanitizer death there exits with 86.
            // _exit(0) then ends the child without running the parent's test teardown.
            g_fuzzChild = 1;
            reader.load(bytes);
            _exit(0);
        }
        watchdog.Begin(child);
        int status = 0;
        waitpid(child, &status, 0);
        watchdog.End();
        // ASSERT inside the lambda returns from the lambda only. A signal fails the test, code 86
        // gives its own failure, and otherwise only 0 or 1 pass.
        ASSERT_TRUE(WIFEXITED(status)) << reader.name << " ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == SanitizerReportExit)
        {
            std::fprintf(stderr, "fuzz: reader %s: a sanitizer report in the child process that loaded an input\n",
                         reader.name);
            std::fflush(stderr);
            ADD_FAILURE() << reader.name << ": a sanitizer report in its child process";
            return;
        }
        EXPECT_LE(WEXITSTATUS(status), 1) << reader.name;
    };
    // Failures already recorded earlier in the same test are part of this count, so only new ones
    // end the run.
    const int failedBefore = FailedParts();
    // The first failing input stays behind as the reader's reproducer; a pass leaves nothing.
    auto failed = [&]() {
        if (FailedParts() == failedBefore)
            return false;
        std::fprintf(stderr, "fuzz: reader %s failed; reproducer %s\n", reader.name, last.c_str());
        return true;
    };
    // seeds() may itself fail assertions, and in that case nothing is loaded.
    const std::vector<TFuzzBytes> seeds = reader.seeds();
    if (FailedParts() != failedBefore)
    {
        std::fprintf(stderr, "fuzz: reader %s failed on its seeds\n", reader.name);
        return;
    }
    std::vector<TFuzzBytes> inputs = seeds;
    inputs.emplace_back();
    for (TFuzzBytes& bytes : FuzzCorpus(corpusFolder, reader.name))
        inputs.push_back(std::move(bytes));
    for (const TFuzzBytes& bytes : inputs)
    {
        load(bytes);
        if (failed())
            return;
    }
    std::mt19937 random(FuzzSeed());
    // Without seeds, only the empty input and the corpus run. The same FuzzSeed and seeds give the
    // same sequence of mutations.
    for (int i = 0; i < iterations && !seeds.empty(); i++)
    {
        TFuzzBytes bytes = Mutate(seeds[Pick(random, seeds.size())], random);
        // Mostly repaired, so the reader gets past its checksum; now and then left as it is.
        if (reader.repair && Pick(random, 8) != 0)
            reader.repair(bytes);
        load(bytes);
        if (failed())
            return;
    }
    // This is reached only when no input failed, and an error while removing the file is ignored.
    std::filesystem::remove(last, error);
}
