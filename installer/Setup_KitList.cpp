// The install list of the game's kit (the kit builder writes it; tests read it).
#include "installer/Setup.h"

#include <cstring>

namespace setup
{

namespace
{
// Builds a folder node (kind 1) with version and time set to all ones. A null parent gives a
// detached root; otherwise the node is appended to the parent's children, so sibling order is the
// order of the calls.
TFileNode* Folder(TFileNode* parent, const char* name)
{
    TFileNode* n = new TFileNode;
    n->parent = parent;
    n->kind = 1;
    n->version = ~0ull;
    n->time = ~0ull;
    n->path = name;
    if (parent)
        parent->children.AddTail(n);
    return n;
}

// Builds a file node (kind 2) whose path is stored as given and appends it to the parent. The
// parent is dereferenced without a check, so it must not be null.
void File(TFileNode* parent, const char* path)
{
    TFileNode* n = new TFileNode;
    n->parent = parent;
    n->kind = 2;
    n->path = path;
    parent->children.AddTail(n);
}

// Adds a file group with both OS masks set to 1 and its own detached root folder, named like the
// group. Files hung under gr->root belong to that group.
TFileGroup* Group(TSetupScript& s, const char* name, const char* destination)
{
    TFileGroup* gr = new TFileGroup;
    gr->name = name;
    gr->osMask1 = 1;
    gr->osMask = 1;
    gr->destination = destination;
    gr->root = Folder(nullptr, name);
    s.groups.AddTail(gr);
    return gr;
}

// The description key is "DESC_" plus the name, so "Game" gives "DESC_Game". The group is linked
// by its name string, so it has to match a name passed to Group.
TComponent* Component(TComponent* parent, const char* name, int optional, const char* group)
{
    TComponent* c = new TComponent;
    c->parent = parent;
    c->name = name;
    c->descriptionKey = std::string("DESC_") + name;
    c->optional = optional;
    if (group)
        c->groups.AddTail(new std::string(group));
    if (parent)
        parent->children.AddTail(c);
    return c;
}

// Builds a registry record of the given kind and appends it to a non-null parent. The data
// defaults to an empty string.
TRegRecord* Reg(TRegRecord* parent, int kind, const char* name, const char* data = "")
{
    TRegRecord* r = new TRegRecord;
    r->parent = parent;
    r->kind = kind;
    r->name = name;
    r->data = data;
    if (parent)
        parent->children.AddTail(r);
    return r;
}

// Builds a shortcut record with its target, arguments, working folder and icon, and optionally
// ties it to one file group by name.
TShortcut* Link(TShortcut* parent, int kind, const char* name, const char* target, const char* args,
                const char* work, const char* icon, const char* group)
{
    TShortcut* s = new TShortcut;
    s->parent = parent;
    s->kind = kind;
    s->name = name;
    s->target = target;
    s->arguments = args;
    s->workFolder = work;
    s->iconFile = icon;
    if (group)
        s->groups.AddTail(new std::string(group));
    if (parent)
        parent->children.AddTail(s);
    return s;
}

// Each setup type lists the "Game" component, and docs adds "Documentation". For "Typical" the
// keys come out as "TYPE_DESC_Typical" and "TYPE_Typical".
void Type(TSetupScript& s, const char* name, int custom, bool docs)
{
    TSetupType* t = new TSetupType;
    t->name = name;
    t->descriptionKey = std::string("TYPE_DESC_") + name;
    t->labelKey = std::string("TYPE_") + name;
    t->custom = custom;
    t->components.AddTail(new std::string("Game"));
    if (docs)
        t->components.AddTail(new std::string("Documentation"));
    s.types.AddTail(t);
}
} // namespace

// Frees the script first, so a second call rebuilds the list instead of appending to the old one.
// The texts are added in the order of the vector.
void MakeKitScript(TSetupScript& s, const std::vector<std::pair<std::string, std::string>>& texts)
{
    FreeSetupScript(s);
    SetSettingsDefaults(s);
    s.version = 1;
    s.SetInt(0, 0x1FF); // pages 1-9
    // Copies a NUL-terminated name into the raw settings bytes at SETTINGS_NAME, so the name must
    // fit the space reserved there.
    std::strcpy((char*)s.settings + SETTINGS_NAME, "vornk");
    s.SetInt(SETTINGS_OSMASK, 1);
    s.SetInt(SETTINGS_SKIN, 1);

    TFileGroup* game = Group(s, "Game", "<TARGETDIR>");
    File(game->root, "vornk");
    File(game->root, "vornk.med");
    File(game->root, "vornk.png");
    TFileGroup* docs = Group(s, "Documentation", "<TARGETDIR>");
    // The documentation files sit under a "Docs" folder node, and each file path carries the
    // folder prefix itself.
    TFileNode* d = Folder(docs->root, "Docs");
    File(d, "Docs\\readme.txt");
    File(d, "Docs\\license.txt");

    // The unnamed root component has no group. Its two children name the groups built above, so
    // the group names must stay in step.
    s.components = Component(nullptr, "", 1, nullptr);
    Component(s.components, "Game", 0, "Game");
    Component(s.components, "Documentation", 1, "Documentation");
    s.list3 = Folder(nullptr, "");

    Type(s, "Typical", 0, true);
    Type(s, "Compact", 0, false);
    Type(s, "Custom", 1, true);

    // Registry tree kinds: 1 is the root, 2 the hive, 3 each nested key, and 4 the value. Only the
    // hive is tied to the "Game" group.
    s.registry = Reg(nullptr, 1, "");
    TRegRecord* hive = Reg(s.registry, 2, "HKEY_CURRENT_USER");
    hive->groups.AddTail(new std::string("Game"));
    TRegRecord* key = Reg(Reg(Reg(hive, 3, "Software"), 3, "vornk project"), 3, "vornk");
    Reg(key, 4, "InstallPath", "<TARGETDIR>");

    for (const auto& [k, v] : texts)
    {
        TTextEntry* e = new TTextEntry;
        e->key = k;
        e->texts.AddTail(new std::string(v));
        s.texts.AddTail(e);
    }

    // Shortcut tree: the root has kind -1. "Programs" (kind 2) holds a folder (kind 4) with
    // entries of kind 5 and 6, and "Desktop" (kind 0) holds one kind-5 entry.
    s.shortcuts = Link(nullptr, -1, "", "", "", "", "", nullptr);
    TShortcut* programs = Link(s.shortcuts, 2, "Programs", "", "", "", "", nullptr);
    TShortcut* folder = Link(programs, 4, "<SHELL_OBJECT_FOLDER>", "", "", "", "", nullptr);
    Link(folder, 5, "vornk", "<TARGETDIR>\\vornk", "", "<TARGETDIR>", "<TARGETDIR>\\vornk.png", "Game");
    Link(folder, 5, "vornk Readme", "<TARGETDIR>\\Docs\\readme.txt", "", "", "", "Documentation");
    // The "-u" argument is mapped by ParseCommandLine to run mode 2, which RunSetup treats as
    // removal and confirms with the REMOVEAPPQUESTION text.
    Link(folder, 6, "Uninstall vornk", "<UNINSTALLDIR>\\setup", "-u", "", "<TARGETDIR>\\vornk.png", nullptr);
    TShortcut* desktop = Link(s.shortcuts, 0, "Desktop", "", "", "", "", nullptr);
    Link(desktop, 5, "vornk", "<TARGETDIR>\\vornk", "", "<TARGETDIR>", "<TARGETDIR>\\vornk.png", "Game");
}

} // namespace setup
