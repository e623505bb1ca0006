// A temporary HOME with the usual XDG folders, and a kit built from small files, for the
// installer's tests. Never the real HOME.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "installer/Setup.h"
#include "tests/support/TestFiles.h"

namespace
{
// What a run in a child process gave: its steps' value and the report of its pass; ended when the
// child came to its end.
struct TChildRun
{
    bool ended = false;
    int rc = -1;
    std::vector<std::string> report;
};

struct TSetupHome
{
    std::string root, home, kit;

    TSetupHome()
    {
        root = MakeTempFolder("setup");
        home = root + "/home";
        kit = root + "/kit";
        mkdir(home.c_str(), 0755);
        for (const char* f : {"/Desktop", "/.config", "/.local", "/.local/share", "/.local/share/applications"})
            mkdir((home + f).c_str(), 0755);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        WriteText(kit + "/src/Game/vornk", std::string("\x7f" "ELF game program"));
        WriteText(kit + "/src/Game/vornk.med", std::string(5000, 'm'));
        WriteText(kit + "/src/Game/vornk.png", "png");
        WriteText(kit + "/src/Documentation/Docs/readme.txt", "readme");
        WriteText(kit + "/src/Documentation/Docs/license.txt", "license");
        WriteText(kit + "/setup", "#!/bin/sh\necho setup\n");
        chmod((kit + "/setup").c_str(), 0755);
        std::vector<std::pair<std::string, std::string>> members;
        for (const char* m : {"Game/vornk", "Game/vornk.med", "Game/vornk.png", "Documentation/Docs/readme.txt",
                              "Documentation/Docs/license.txt"})
            members.emplace_back(m, kit + "/src/" + m);
        setup::WriteZipArchive(kit + "/setup.cab", members, true);
        setup::TSetupScript s;
        setup::MakeKitScript(s, {{"COMPANY_NAME", "vornk project"}, {"PRODUCT_NAME", "vornk"},
                                 {"FOLDER_NAME", "vornk"}, {"UNINST_DISPLAY_NAME", "vornk"},
                                 {"TITLE_MAIN", "vornk"}, {"DLG_WELCOME_TITLE", "Welcome to the %P Setup"}});
        std::vector<uint8_t> b = setup::WriteSetupScript(s, (kit + "/src").c_str());
        setup::FreeSetupScript(s);
        WriteBytes(kit + "/setup.lst", std::vector<unsigned char>(b.begin(), b.end()));
    }
    // The install's folder and menu folder, and the user's own folders that tests link in their place.
    std::string Target() const { return home + "/.local/share/vornk project/vornk"; }
    std::string Menu() const { return home + "/.local/share/applications/vornk"; }
    std::string Texts() const { return home + "/MyTexts"; }
    std::string MyMenu() const { return home + "/MyMenu"; }

    void WriteUserFolders() const
    {
        WriteText(Texts() + "/readme.txt", "my readme");
        WriteText(Texts() + "/license.txt", "my license");
        WriteText(MyMenu() + "/vornk.desktop", "my entry");
    }

    // The install's Docs and menu folder replaced by links to the user's folders.
    bool LinkUserFolders() const
    {
        const std::string cmd = "rm -r '" + Target() + "/Docs' '" + Menu() + "'";
        return std::system(cmd.c_str()) == 0 && symlink(Texts().c_str(), (Target() + "/Docs").c_str()) == 0 &&
               symlink(MyMenu().c_str(), Menu().c_str()) == 0;
    }

    ~TSetupHome()
    {
        std::string cmd = "rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
    }

    // The state of a run started from the kit (install) or from the kept copy (maintenance).
    bool Start(int maintenance, int runMode)
    {
        using namespace setup;
        ResetRunState();
        ResetJournalForTests();
        if (!InitFolders())
            return false;
        g.kitFolder = kit;
        g.listPath = kit + "/setup.lst";
        g.programPath = kit + "/setup";
        if (!ReadSetupScript())
            return false;
        g.archivePath = kit + "/setup.cab";
        g.maintenance = maintenance;
        g.runMode = runMode;
        if (maintenance)
        {
            if (!ReadUninstallLog() || !ReadOwnedFilesList())
                return false;
            for (TComponent* c : Each<TComponent>(g.script.components->children))
                c->selected = ListHasNoCase(g.installedComponentsAtStart, ComponentPath(c));
        }
        else if (!SetInstallFolders())
            return false;
        return true;
    }

    // Runs the steps in a child process as a user whom folder rights bind: this user, or the unprivileged
    // user 65534 when this process is root (the tree is then that user's for the run, and each folder
    // above it lets others pass).
    TChildRun RunAsUser(const std::function<int()>& steps) const
    {
        const bool drop = geteuid() == 0;
        const uid_t user = 65534;
        std::vector<std::pair<std::string, mode_t>> opened;
        if (drop)
        {
            OwnTree(user, user);
            for (std::string p = root.substr(0, root.rfind('/')); !p.empty(); p = p.substr(0, p.rfind('/')))
            {
                struct stat st;
                if (stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH) == 0)
                    opened.emplace_back(p, st.st_mode & 07777);
            }
        }
        int fds[2];
        TChildRun run;
        if (pipe2(fds, O_CLOEXEC) != 0)
            return run;
        const pid_t child = fork();
        if (child == 0)
        {
            close(fds[0]);
            if (drop && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
                _exit(1);
            prctl(PR_SET_DUMPABLE, 1); // its own /proc entries stay its own
            std::string out = std::to_string(steps()) + "\n";
            for (const std::string& line : setup::g.report)
                out += line + "\n";
            _exit(setup::WriteAllBytes(fds[1], out.data(), out.size()) ? 0 : 1);
        }
        close(fds[1]);
        std::string in;
        char buf[4096];
        for (ssize_t n; child > 0 && (n = read(fds[0], buf, sizeof buf)) != 0;)
            if (n > 0)
                in.append(buf, (size_t)n);
            else if (errno != EINTR)
                break;
        close(fds[0]);
        int status = 0;
        run.ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        for (size_t p = 0, e; run.ended && (e = in.find('\n', p)) != std::string::npos; p = e + 1)
        {
            if (p == 0)
                run.rc = std::atoi(in.substr(0, e).c_str());
            else
                run.report.push_back(in.substr(p, e - p));
        }
        if (drop)
        {
            OwnTree(getuid(), getgid());
            for (const auto& [folder, mode] : opened)
                chmod(folder.c_str(), mode);
        }
        return run;
    }

    // Every path of the tree, links themselves, to the user.
    void OwnTree(uid_t uid, gid_t gid) const
    {
        namespace fs = std::filesystem;
        if (lchown(root.c_str(), uid, gid) != 0)
            std::abort();
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (lchown(e.path().c_str(), uid, gid) != 0)
                std::abort();
    }

    // Rewrites the kit's list with the text of one key changed.
    void SetKitText(const std::string& key, const std::string& text)
    {
        std::vector<unsigned char> b = ReadBytes(kit + "/setup.lst");
        setup::TSetupScript s;
        if (!setup::ParseSetupScript(std::vector<uint8_t>(b.begin(), b.end()), s))
            std::abort();
        for (setup::TTextEntry* e : Each<setup::TTextEntry>(s.texts))
            if (e->key == key)
                *(std::string*)e->texts.ElementAt(0) = text;
        std::vector<uint8_t> w = setup::WriteSetupScript(s);
        setup::FreeSetupScript(s);
        WriteBytes(kit + "/setup.lst", std::vector<unsigned char>(w.begin(), w.end()));
    }

    // Every path below HOME with its size ("d" for folders), sorted.
    std::string Tree() const
    {
        std::string cmd = "cd '" + home + "' && find . -mindepth 1 \\( -type d -printf '%p d\\n' \\) -o -printf '%p %s\\n' | sort";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        if (p)
            pclose(p);
        return out;
    }
};
} // namespace
