// Reading every member of a 200 MiB data file through the file system against a plain read loop
// of the same bytes. Prints the throughput ratio (file system / plain) at the end.
#include "bench/bench_common.h"
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// State the benchmarks share: the scratch folder, the data file path, member names and sizes in
// writing order, and their total byte count.
struct Fixture
{
    std::string dir, path;
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
    uint64_t total = 0;
};

Fixture& Data()
{
    static Fixture f = []
    {
        Fixture d;
        char pattern[] = "/tmp/vornk_bench_datafile_XXXXXX";
        // mkdtemp replaces the XXXXXX in place and creates the folder, so the pattern must be a
        // writable array rather than a string literal.
        d.dir = mkdtemp(pattern);
        d.path = d.dir + "/bench.med";
        CDataFileWriter writer;
        std::mt19937 rng(1);
        // Every member's bytes are taken from the start of this one random block, so members share
        // their contents.
        std::vector<unsigned char> bytes(1 << 20);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rng());
        const uint64_t target = 200ull << 20;
        for (int i = 0; d.total < target; ++i)
        {
            // Members from 1 KiB to 1 MiB, like textures, meshes and sounds.
            uint32_t size = 1024u + rng() % (1u << 20);
            // The last member is cut so the total ends at exactly 200 MiB: with 209,000,000
            // written and a size of 800,000, it becomes 209,715,200 − 209,000,000 = 715,200.
            if (d.total + size > target) size = static_cast<uint32_t>(target - d.total);
            char name[64];
            // Members are spread over 37 folders by i % 37: i = 40 gives
            // "FOLDER03\\MEMBER00040.BIN".
            std::snprintf(name, sizeof name, "FOLDER%02d\\MEMBER%05d.BIN", i % 37, i);
            writer.AddMember(name, bytes.data(), size);
            d.names.push_back(name);
            d.sizes.push_back(size);
            d.total += size;
        }
        if (!writer.Write(d.path.c_str()))
        {
            std::fprintf(stderr, "cannot write %s: %s\n", d.path.c_str(), writer.error.c_str());
            // A write failure ends the process with status 1 before any benchmark runs.
            std::exit(1);
        }
        // SlowDisc is cleared before the file is mounted.
        Config.SlowDisc = 0;
        MountDataFile(d.path.c_str(), 1);
        return d;
    }();
    return f;
}

std::vector<char>& Scratch()
{
    static std::vector<char> buf(1 << 20);
    return buf;
}

void BM_FileSystem(benchmark::State& state)
{
    Fixture& d = Data();
    auto& buf = Scratch();
    for (auto _ : state)
    {
        for (size_t i = 0; i < d.names.size(); ++i)
        {
            CFile f;
            // A failed open or a short read marks the run as an error and leaves the benchmark at
            // once.
            if (!f.Open(d.names[i].c_str()) ||
                f.Read(buf.data(), f.GetSize()) != static_cast<int>(d.sizes[i]))
            {
                state.SkipWithError("member read failed");
                return;
            }
            f.Close();
        }
        // ClobberMemory makes the writes to the buffer count as observable, so the reads cannot be
        // optimized away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.total));
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& d = Data();
    auto& buf = Scratch();
    for (auto _ : state)
    {
        int fd = ::open(d.path.c_str(), O_RDONLY);
        ::lseek(fd, 4, SEEK_SET);
        for (uint32_t size : d.sizes)
        {
            size_t done = 0;
            while (done < size)
            {
                ssize_t n = ::read(fd, buf.data() + done, size - done);
                // End of file or a read error stops that member early without reporting an error.
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.total));
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FileSystem)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Data() runs before the benchmarks, so building and mounting the fixture is timed in neither.
    Data();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double plain = 0, fs = 0;
    for (const auto& [name, t] : reporter.seconds)
    {
        // rfind(name, 0) == 0 is a prefix test, so run names that carry suffixes added by the
        // library still match.
        if (name.rfind("BM_PlainRead", 0) == 0) plain = t;
        if (name.rfind("BM_FileSystem", 0) == 0) fs = t;
    }
    // Both runs read the same bytes, so plain / fs on times is the throughput of fs over plain:
    // plain 100 ms and fs 125 ms give 0.8.
    if (plain > 0 && fs > 0) std::printf("ratio file system / plain read (throughput): %.3f\n", plain / fs);
    ShutdownFileSystem();
    // The scratch folder is removed through the shell after the file system is shut down.
    std::system(("rm -rf '" + Data().dir + "'").c_str());
    return 0;
}
