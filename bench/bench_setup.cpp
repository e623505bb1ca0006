// The installer's install pass (journal, folders by openat, temporaries renamed into place, the
// commit with its syncfs, shortcuts and the registry store) against plain durable extraction of the
// same archive: libzip into new files and one syncfs at the end. The reference leaves out the
// journal, the temporaries and renames, the shortcuts, the store and the uninstall log.
#include "installer/Setup.h"
#include "platform/P_Warnings.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// root is the per-process scratch folder. kit holds setup.cab, setup.lst and the stub program, and
// home stands in for HOME. members lists the archive entry names in archive order, for the plain
// extraction.
struct TKit
{
    std::string root, kit, home;
    std::vector<std::string> members;
};

// A kit: the built game's kit when there is one, else a kit of count members of size bytes.
TKit MakeKit(const char* name, int count, size_t size)
{
    TKit k;
    // The process id in the folder name keeps concurrent runs apart, and remove_all clears
    // anything left behind under the same name.
    k.root = (fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
    fs::remove_all(k.root);
    k.kit = k.root + "/kit";
    k.home = k.root + "/home";
    fs::create_directories(k.kit + "/src/Game");
    setup::ResetRunState();
    setup::TSetupScript s;
    // VORNK_SETUP_KIT, when set, replaces the build folder's setup-kit as the place to look for a
    // built kit.
    const char* env = std::getenv("VORNK_SETUP_KIT");
    const std::string built = env ? env : std::string(VORNK_BINARY_DIR) + "/setup-kit";
    // A count of 0 asks for the built kit and copies its archive and list, but only if its
    // setup.cab exists.
    if (count == 0 && fs::exists(built + "/setup.cab"))
    {
        fs::copy_file(built + "/setup.cab", k.kit + "/setup.cab");
        fs::copy_file(built + "/setup.lst", k.kit + "/setup.lst");
    }
    else
    {
        if (count == 0)
            count = 3, size = 8 << 20; // no built kit: three large files
        setup::MakeKitScript(s, {{"COMPANY_NAME", "bench"}, {"PRODUCT_NAME", "game"}, {"FOLDER_NAME", "game"}});
        // The first group is taken as the game group, and its root is emptied, deleting each node,
        // so it lists only the files generated below.
        setup::TFileGroup* game = (setup::TFileGroup*)s.groups.ElementAt(0);
        while (game->root->children.Count())
            delete (setup::TFileNode*)game->root->children.RemoveHead();
        // The fixed seed gives the same bytes on every run, each in the range 32 to 95.
        std::mt19937 rng(7);
        std::vector<std::pair<std::string, std::string>> zipMembers;
        for (int i = 0; i < count; ++i)
        {
            // GCC 12 reports an overlapping copy inside std::string that cannot happen.
            VORNK_GCC_IGNORE("-Wrestrict")
            std::string file = "f" + std::to_string(i) + ".dat";
            VORNK_GCC_RESTORE
            std::string data(size, '\0');
            for (char& c : data)
                c = (char)(rng() % 64 + 32);
            std::ofstream(k.kit + "/src/Game/" + file, std::ios::binary) << data;
            setup::TFileNode* n = new setup::TFileNode;
            n->kind = 2;
            n->path = file;
            n->parent = game->root;
            game->root->children.AddTail(n);
            zipMembers.emplace_back("Game/" + file, k.kit + "/src/Game/" + file);
        }
        // The two documents go into the archive but get no node in the game group.
        for (const char* doc : {"readme.txt", "license.txt"})
        {
            fs::create_directories(k.kit + "/src/Documentation/Docs");
            std::ofstream(k.kit + "/src/Documentation/Docs/" + doc) << doc;
            zipMembers.emplace_back(std::string("Documentation/Docs/") + doc, k.kit + "/src/Documentation/Docs/" + doc);
        }
        setup::WriteZipArchive(k.kit + "/setup.cab", zipMembers);
        // The script is serialised against the src folder and written out as setup.lst next to the
        // archive.
        std::vector<uint8_t> b = setup::WriteSetupScript(s, (k.kit + "/src").c_str());
        std::ofstream(k.kit + "/setup.lst", std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
        setup::FreeSetupScript(s);
    }
    // A stub setup program is written because InstallPass points programPath at it.
    std::ofstream(k.kit + "/setup", std::ios::binary) << "#!/bin/sh\n";
    int err = 0;
    // The entry names are read back from the archive. If it cannot be opened, members stays empty
    // and the plain extraction writes nothing.
    zip_t* za = zip_open((k.kit + "/setup.cab").c_str(), ZIP_RDONLY, &err);
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i)
        k.members.push_back(zip_get_name(za, (zip_uint64_t)i, 0));
    if (za)
        zip_discard(za);
    return k;
}

void ResetHome(const TKit& k)
{
    // Home is rebuilt before every pass, so shortcuts, configuration and extracted files from an
    // earlier pass are gone. HOME and the XDG variables are overwritten to point into it.
    fs::remove_all(k.home);
    for (const char* f : {"/Desktop", "/.config", "/.local/share/applications"})
        fs::create_directories(k.home + f);
    setenv("HOME", k.home.c_str(), 1);
    setenv("XDG_DATA_HOME", (k.home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (k.home + "/.config").c_str(), 1);
}

double InstallPass(const TKit& k)
{
    using namespace setup;
    // Home, the run state and the journal are reset before the clock starts, so setup work is left
    // out of the timing.
    ResetHome(k);
    ResetRunState();
    ResetJournalForTests();
    // The timed span runs from InitFolders through RunInstallPass, so reading setup.lst is
    // included.
    auto t0 = std::chrono::steady_clock::now();
    InitFolders();
    g.kitFolder = k.kit;
    g.listPath = k.kit + "/setup.lst";
    g.programPath = k.kit + "/setup";
    ReadSetupScript();
    g.archivePath = k.kit + "/setup.cab";
    // The target is built from programFiles and the company and product names that ReadSetupScript
    // filled in.
    g.targetFolder = g.programFiles + "/" + g.companyName + "/" + g.productName;
    g.programFolderName = g.folderName;
    int ok = RunInstallPass();
    auto t1 = std::chrono::steady_clock::now();
    // A failed pass returns -1, which Ratio treats as a failed run.
    return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

double PlainExtraction(const TKit& k)
{
    ResetHome(k);
    auto t0 = std::chrono::steady_clock::now();
    // The output folder sits inside home, which ResetHome has just removed, so O_EXCL always
    // creates new files.
    std::string out = k.home + "/plain";
    fs::create_directories(out);
    int err = 0;
    zip_t* za = zip_open((k.kit + "/setup.cab").c_str(), ZIP_RDONLY, &err);
    if (!za)
        return -1;
    char buf[65536];
    for (const std::string& m : k.members)
    {
        std::string path = out + "/" + m;
        fs::create_directories(fs::path(path).parent_path());
        zip_file_t* zf = zip_fopen(za, m.c_str(), 0);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        zip_int64_t n;
        // Each member is copied through a 64 KiB buffer until zip_fread returns 0 or less, or
        // until a write comes up short.
        while ((n = zip_fread(zf, buf, sizeof buf)) > 0)
            if (write(fd, buf, (size_t)n) != n)
                break;
        close(fd);
        zip_fclose(zf);
    }
    zip_discard(za);
    int dfd = open(out.c_str(), O_RDONLY | O_DIRECTORY);
    // One syncfs on the output folder's filesystem at the end is the reference's only durability
    // step.
    syncfs(dfd);
    close(dfd);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void Ratio(benchmark::State& state, const TKit& k)
{
    double plain = 0, pass = 0;
    for (auto _ : state)
    {
        // Plain extraction runs first in every iteration, then the install pass. A negative result
        // from either marks the run as failed and stops the loop.
        double a = PlainExtraction(k), b = InstallPass(k);
        if (a < 0 || b < 0)
        {
            state.SkipWithError("run failed");
            break;
        }
        plain += a;
        pass += b;
    }
    // The ratio is plain over install: 0.4 s against 0.5 s gives 0.8, which meets the kit goal.
    state.counters["ratio"] = pass > 0 ? plain / pass : 0;
    state.counters["members"] = (double)k.members.size();
}

// The kit's archive (goal: ratio at least 0.8).
void BM_InstallPassKit(benchmark::State& state)
{
    // Because k is static, the kit is built on the first call only and reused by every iteration
    // after that.
    static TKit k = MakeKit("bench-setup-kit", 0, 0);
    Ratio(state, k);
}

// 500 members of 4 KiB (goal: ratio at least 0.5).
void BM_InstallPass500Small(benchmark::State& state)
{
    // 500 generated members of 4096 bytes each, always built here and never taken from the built
    // kit.
    static TKit k = MakeKit("bench-setup-small", 500, 4096);
    Ratio(state, k);
}
} // namespace

// Each case runs a fixed 8 iterations, and each iteration performs one plain extraction and one
// install pass.
BENCHMARK(BM_InstallPassKit)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_InstallPass500Small)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_MAIN();
