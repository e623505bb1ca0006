// The install list "setup.lst": reader, writer and look-ups.
#include "installer/Setup.h"
#include "installer/Setup_Store.h"

#include <cstring>
#include <sys/stat.h>

namespace setup
{

namespace
{
// The first 40 bytes of a list hold this text padded with zeros; reading requires all 40 to match.
const char kMagic[] = "ROZEdaduderoze install list";
const char kBadFile[] = "Bad Instalation file \n Installation abort !";
// The longest stored string, counting its terminating zero. kMaxDepth caps nesting across every
// tree read by one reader.
const int kMaxString = 260;
const int kMaxDepth = 128;

// An empty why means plain damage, and only the fixed message is shown.
struct TDamaged
{
    std::string why; // said on standard error beside the box
};

// Bounded little-endian reader; any overrun or damage throws TDamaged.
struct TReader
{
    // A reference, so the reader must not outlive the byte vector it was built on.
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    // Raised by Enter and lowered by each Read* function when it returns normally. A throw skips
    // the decrement, but it also ends the parse.
    int depth = 0;
    explicit TReader(const std::vector<uint8_t>& bytes) : b(bytes) {}
    size_t Left() const { return b.size() - pos; }
    // Reads little-endian; bytes 4E 00 00 00 give 78. With fewer than 4 bytes left it changes
    // neither v nor pos, so callers preset a default.
    bool TryInt(int32_t& v)
    {
        if (Left() < 4)
            return false;
        v = (int32_t)((uint32_t)b[pos] | (uint32_t)b[pos + 1] << 8 | (uint32_t)b[pos + 2] << 16 |
                      (uint32_t)b[pos + 3] << 24);
        pos += 4;
        return true;
    }
    int32_t Int()
    {
        int32_t v;
        if (!TryInt(v))
            throw TDamaged{};
        return v;
    }
    uint64_t U64()
    {
        // The low word comes first, matching TWriter::U64.
        uint32_t lo = (uint32_t)Int(), hi = (uint32_t)Int();
        return (uint64_t)hi << 32 | lo;
    }
    // A list count: never negative, never more records than bytes left could hold.
    int32_t Count()
    {
        int32_t n = Int();
        // Every record needs at least 4 bytes, so with 12 bytes left a count of 4 is damage. This
        // bounds allocation before any record is read.
        if (n < 0 || (size_t)n > Left() / 4)
            throw TDamaged{};
        return n;
    }
    // A tree's child count: out of range reads as none (as designed), beyond the bytes is damage.
    int32_t ChildCount()
    {
        int32_t n = Int();
        // The four count bytes are still consumed, so reading continues at the next field.
        if (n < 0 || n > 10000)
            return 0;
        if ((size_t)n > Left() / 4)
            throw TDamaged{};
        return n;
    }
    std::string Str()
    {
        int32_t n = Int();
        // n counts the terminating zero, so 1 to 260 stored bytes are allowed, and all of them
        // must be present.
        if (n < 1 || n > kMaxString || (size_t)n > Left())
            throw TDamaged{};
        std::string raw;
        raw.reserve(n);
        for (int32_t i = 0; i < n; ++i)
            raw += (char)(uint8_t)(b[pos + i] + 22);
        pos += n;
        size_t zero = raw.find('\0');
        if (zero == std::string::npos)
            throw TDamaged{}; // no terminating zero
        raw.resize(zero);
        // Text is stored as Windows-1252 and returned as UTF-8.
        return Cp1252ToUtf8(raw);
    }
    // Appends to the list without clearing it first.
    void StrList(PtrList& list)
    {
        int32_t n = Count();
        for (int32_t i = 0; i < n; ++i)
            list.AddTail(new std::string(Str()));
    }
    // The 129th nested record throws. This bounds recursion on hostile or damaged nesting.
    void Enter()
    {
        if (++depth > kMaxDepth)
            throw TDamaged{};
    }
};

// The mirror of TReader: little-endian integers appended to b.
struct TWriter
{
    std::vector<uint8_t> b;
    void Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        Int((int32_t)(uint32_t)v);
        Int((int32_t)(uint32_t)(v >> 32));
    }
    void Str(const std::string& s)
    {
        // EncodeListString is the inverse of TReader::Str. No length limit is applied here, while
        // the reader accepts only 1 to 260 stored bytes.
        std::vector<uint8_t> e = EncodeListString(s);
        b.insert(b.end(), e.begin(), e.end());
    }
    void StrList(const PtrList& list)
    {
        Int(list.Count());
        for (std::string* s : Each<std::string>(list))
            Str(*s);
    }
};

// Splits on backslashes and requires IsPlainName for every piece. Empty pieces, from a doubled,
// leading or trailing backslash, are passed to it as empty strings.
bool PlainPath(const std::string& path)
{
    size_t start = 0;
    for (;;)
    {
        size_t bs = path.find('\\', start);
        if (!IsPlainName(path.substr(start, bs == std::string::npos ? std::string::npos : bs - start)))
            return false;
        if (bs == std::string::npos)
            return true;
        start = bs + 1;
    }
}

// The first prefix that matches decides, so "<WINDIR>\<WINSYSDIR>" must stay before "<WINDIR>".
const char* const kMacros[] = {"<TARGETDIR>", "<PROGRAM FILES>", "<WINDIR>\\<WINSYSDIR>", "<WINSYSDIR>",
                               "<WINDIR>", "<UNINSTALLDIR>"};

// One leading macro, then plain names.
bool PlainDestination(const std::string& d)
{
    for (const char* m : kMacros)
    {
        size_t n = std::strlen(m);
        if (d.compare(0, n, m) == 0)
        {
            std::string rest = d.substr(n);
            // Trailing backslashes are ignored. "<TARGETDIR>\bin\" checks PlainPath("bin");
            // "<TARGETDIR>x" fails because the macro must be followed by a backslash. A
            // destination with no macro fails.
            while (!rest.empty() && rest.back() == '\\')
                rest.pop_back();
            if (rest.empty())
                return true;
            if (rest[0] != '\\')
                return false;
            return PlainPath(rest.substr(1));
        }
    }
    return false;
}

// Reads fields in the order WriteFileNode writes them, with children last. checkPaths is set only
// for file-group trees. On any throw this node and the children read so far are freed before
// rethrowing.
TFileNode* ReadFileNode(TReader& r, TFileNode* parent, bool checkPaths)
{
    r.Enter();
    TFileNode* n = new TFileNode;
    n->parent = parent;
    try
    {
        n->reserved = r.Int();
        n->kind = r.Int();
        n->sizeKiB = r.Int();
        n->version = r.U64();
        n->time = r.U64();
        n->path = r.Str();
        if (checkPaths && !PlainPath(n->path))
            throw TDamaged{};
        int32_t count = r.ChildCount();
        for (int32_t i = 0; i < count; ++i)
            n->children.AddTail(ReadFileNode(r, n, checkPaths));
    }
    catch (...)
    {
        // The caller frees what it holds; this node is not yet linked.
        struct F
        {
            static void Free(TFileNode* x)
            {
                for (TFileNode* c : Each<TFileNode>(x->children))
                    Free(c);
                delete x;
            }
        };
        F::Free(n);
        throw;
    }
    // Reached only on success, so depth tracks the current nesting.
    --r.depth;
    return n;
}

void FreeFileNode(TFileNode* n)
{
    if (!n)
        return;
    for (TFileNode* c : Each<TFileNode>(n->children))
        FreeFileNode(c);
    delete n;
}

void WriteFileNode(TWriter& w, TFileNode* n, const char* sourceFolder)
{
    // With a source folder, each kind-2 node is refreshed from the file on disk and the node is
    // changed in place. Size is in whole KiB, truncated, so 5000 bytes gives 4. Version is cleared
    // and time becomes the modification time. A missing file keeps the stored values.
    if (sourceFolder && n->kind == 2)
    {
        std::string rel = FileNodeRelativePath(n);
        for (char& c : rel)
            if (c == '\\')
                c = '/';
        struct stat st;
        if (stat((std::string(sourceFolder) + "/" + rel).c_str(), &st) == 0)
        {
            n->sizeKiB = (int32_t)(st.st_size / 1024);
            n->version = 0;
            n->time = (uint64_t)st.st_mtime;
        }
    }
    w.Int(n->reserved);
    w.Int(n->kind);
    w.Int(n->sizeKiB);
    w.U64(n->version);
    w.U64(n->time);
    w.Str(n->path);
    w.Int(n->children.Count());
    for (TFileNode* c : Each<TFileNode>(n->children))
        WriteFileNode(w, c, sourceFolder);
}

void FreeComponent(TComponent* c)
{
    if (!c)
        return;
    for (TComponent* x : Each<TComponent>(c->children))
        FreeComponent(x);
    FreeStringList(c->groups);
    FreeStringList(c->together);
    // namedBy holds other components of the same tree, added by AddNamedBy; they are freed through
    // their own parents, so the list is only emptied here.
    c->namedBy.Empty();
    delete c;
}

// Unlike the other trees, children come before the groups and together lists. On a throw,
// FreeComponent releases the partial component and any children already read.
TComponent* ReadComponent(TReader& r, TComponent* parent)
{
    r.Enter();
    TComponent* c = new TComponent;
    c->parent = parent;
    try
    {
        c->name = r.Str();
        c->descriptionKey = r.Str();
        c->progressKey = r.Str();
        c->displayKey = r.Str();
        c->visible = r.Int();
        c->optional = r.Int();
        c->reserved = r.Int();
        for (auto& s : c->reservedTexts)
            s = r.Str();
        int32_t count = r.ChildCount();
        for (int32_t i = 0; i < count; ++i)
            c->children.AddTail(ReadComponent(r, c));
        r.StrList(c->groups);
        r.StrList(c->together);
    }
    catch (...)
    {
        FreeComponent(c);
        throw;
    }
    --r.depth;
    return c;
}

void WriteComponent(TWriter& w, const TComponent* c)
{
    w.Str(c->name);
    w.Str(c->descriptionKey);
    w.Str(c->progressKey);
    w.Str(c->displayKey);
    w.Int(c->visible);
    w.Int(c->optional);
    w.Int(c->reserved);
    for (auto& s : c->reservedTexts)
        w.Str(s);
    w.Int(c->children.Count());
    for (TComponent* x : Each<TComponent>(c->children))
        WriteComponent(w, x);
    w.StrList(c->groups);
    w.StrList(c->together);
}

void FreeRegRecord(TRegRecord* r)
{
    if (!r)
        return;
    for (TRegRecord* x : Each<TRegRecord>(r->children))
        FreeRegRecord(x);
    FreeStringList(r->groups);
    delete r;
}

// Field order is reserved, kind, name, data, groups, then children, matching WriteRegRecord.
TRegRecord* ReadRegRecord(TReader& r, TRegRecord* parent)
{
    r.Enter();
    TRegRecord* x = new TRegRecord;
    x->parent = parent;
    try
    {
        x->reserved = r.Int();
        x->kind = r.Int();
        x->name = r.Str();
        x->data = r.Str();
        r.StrList(x->groups);
        int32_t count = r.ChildCount();
        for (int32_t i = 0; i < count; ++i)
            x->children.AddTail(ReadRegRecord(r, x));
    }
    catch (...)
    {
        FreeRegRecord(x);
        throw;
    }
    --r.depth;
    return x;
}

void WriteRegRecord(TWriter& w, const TRegRecord* x)
{
    w.Int(x->reserved);
    w.Int(x->kind);
    w.Str(x->name);
    w.Str(x->data);
    w.StrList(x->groups);
    w.Int(x->children.Count());
    for (TRegRecord* c : Each<TRegRecord>(x->children))
        WriteRegRecord(w, c);
}

void FreeShortcut(TShortcut* s)
{
    if (!s)
        return;
    for (TShortcut* x : Each<TShortcut>(s->children))
        FreeShortcut(x);
    FreeStringList(s->groups);
    delete s;
}

// Field order must match WriteShortcut exactly, with groups and then children last.
TShortcut* ReadShortcut(TReader& r, TShortcut* parent)
{
    r.Enter();
    TShortcut* s = new TShortcut;
    s->parent = parent;
    try
    {
        s->reserved1 = r.Int();
        s->kind = r.Int();
        s->name = r.Str();
        s->displayName = r.Str();
        s->url = r.Int();
        s->target = r.Str();
        s->arguments = r.Str();
        s->workFolder = r.Str();
        s->reserved2 = r.Str();
        s->showState = r.Int();
        s->iconFile = r.Str();
        s->iconIndex = r.Int();
        s->reserved3 = r.Int();
        s->allUsers = r.Int();
        s->description = r.Str();
        r.StrList(s->groups);
        int32_t count = r.ChildCount();
        for (int32_t i = 0; i < count; ++i)
            s->children.AddTail(ReadShortcut(r, s));
    }
    catch (...)
    {
        FreeShortcut(s);
        throw;
    }
    --r.depth;
    return s;
}

void WriteShortcut(TWriter& w, const TShortcut* s)
{
    w.Int(s->reserved1);
    w.Int(s->kind);
    w.Str(s->name);
    w.Str(s->displayName);
    w.Int(s->url);
    w.Str(s->target);
    w.Str(s->arguments);
    w.Str(s->workFolder);
    w.Str(s->reserved2);
    w.Int(s->showState);
    w.Str(s->iconFile);
    w.Int(s->iconIndex);
    w.Int(s->reserved3);
    w.Int(s->allUsers);
    w.Str(s->description);
    w.StrList(s->groups);
    w.Int(s->children.Count());
    for (TShortcut* x : Each<TShortcut>(s->children))
        WriteShortcut(w, x);
}

// The sections come in a fixed order matching WriteSetupScript. Each object is linked into s
// before its fields are read, so a throw leaves it where FreeSetupScript can free it.
void ReadLists(TReader& r, TSetupScript& s)
{
    int32_t n = r.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TFileGroup* gr = new TFileGroup;
        s.groups.AddTail(gr);
        gr->name = r.Str();
        gr->shared = r.Int();
        gr->registerFlag = r.Int();
        gr->lockedPolicy = r.Int();
        gr->reserved1 = r.Int();
        gr->osMask1 = r.Int();
        gr->reserved2 = r.Int();
        gr->osMask = r.Int(); // the second mask wins
        gr->res1 = r.Str();
        gr->res2 = r.Str();
        gr->res3 = r.Str();
        gr->res4 = r.Str();
        gr->overwrite = r.Int();
        gr->destination = r.Str();
        // Checked before the group's file tree is read, so a bad destination stops the parse
        // early.
        if (!PlainDestination(gr->destination))
            throw TDamaged{};
        gr->languageMask = r.Str();
        gr->root = ReadFileNode(r, nullptr, true);
    }
    s.components = ReadComponent(r, nullptr);
    // Unlike group trees, this tree is read without path checks.
    s.list3 = ReadFileNode(r, nullptr, false);
    n = r.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TSetupType* t = new TSetupType;
        s.types.AddTail(t);
        t->name = r.Str();
        t->descriptionKey = r.Str();
        t->labelKey = r.Str();
        t->reserved = r.Str();
        t->custom = r.Int();
        r.StrList(t->components);
    }
    s.registry = ReadRegRecord(r, nullptr);
    n = r.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TTextEntry* e = new TTextEntry;
        s.texts.AddTail(e);
        e->key = r.Str();
        e->reserved = r.Str();
        r.StrList(e->texts);
    }
    n = r.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TLanguage* l = new TLanguage;
        s.languages.AddTail(l);
        l->reserved = r.Int();
        l->index = r.Int();
        // An index outside 0 to 102 is damage.
        if (l->index < 0 || l->index > 102)
            throw TDamaged{};
    }
    s.shortcuts = ReadShortcut(r, nullptr);
    n = r.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TList8Record* e = new TList8Record;
        s.list8.AddTail(e);
        for (auto& x : e->s)
            x = r.Str();
        r.StrList(e->strings);
    }
}
} // namespace

// The length prefix counts the terminating zero, and every byte is stored 22 lower, with the zero
// becoming 0xEA. Example: "AB" gives 03 00 00 00 2B 2C EA.
std::vector<uint8_t> EncodeListString(const std::string& utf8)
{
    std::string raw = Utf8ToCp1252(utf8);
    std::vector<uint8_t> out;
    uint32_t n = (uint32_t)raw.size() + 1;
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(n >> (8 * i)));
    for (char c : raw)
        out.push_back((uint8_t)((uint8_t)c - 22));
    out.push_back((uint8_t)(0 - 22));
    return out;
}

// Reads 4 little-endian bytes with no bounds check, so the caller keeps offset + 3 inside
// settings.
int32_t TSetupScript::Int(int offset) const
{
    return (int32_t)((uint32_t)settings[offset] | (uint32_t)settings[offset + 1] << 8 |
                     (uint32_t)settings[offset + 2] << 16 | (uint32_t)settings[offset + 3] << 24);
}

void TSetupScript::SetInt(int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        settings[offset + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

std::string TSetupScript::InstallName() const
{
    const char* p = (const char*)settings + SETTINGS_NAME;
    // Stops at the first zero or at the field end, whichever comes first.
    size_t n = strnlen(p, SETTINGS_NAME_END - SETTINGS_NAME);
    return Cp1252ToUtf8(std::string(p, n));
}

void SetSettingsDefaults(TSetupScript& s)
{
    // Every byte of settings is zeroed first, so only the listed offsets hold non-zero values.
    std::memset(s.settings, 0, sizeof s.settings);
    const int32_t defaults[][2] = {{1588, 0x00FFFF}, {1596, 0x00FFFF}, {1640, 0x00FFFF}, {1592, 0}, {1600, 0},
                                   {1632, 0}, {1644, 0}, {1604, 0x993300}, {1608, 0xCC6633}, {1612, 0x80DEFD},
                                   {1616, 0x80DEFD}, {1628, 0x80DEFD}, {1620, 0x0000FF}, {1648, 0x0000FF},
                                   {1624, 0x1701FF}, {1636, 0x7B7B7B}};
    for (auto& d : defaults)
        s.SetInt(d[0], d[1]);
}

// Frees every tree and list, then nulls the pointers and empties the lists. It is therefore safe
// to repeat, and ParseSetupScript calls it both at the start and after a failure.
void FreeSetupScript(TSetupScript& s)
{
    for (TFileGroup* gr : Each<TFileGroup>(s.groups))
    {
        FreeFileNode(gr->root);
        delete gr;
    }
    s.groups.Empty();
    FreeComponent(s.components);
    s.components = nullptr;
    FreeFileNode(s.list3);
    s.list3 = nullptr;
    for (TSetupType* t : Each<TSetupType>(s.types))
    {
        FreeStringList(t->components);
        delete t;
    }
    s.types.Empty();
    FreeRegRecord(s.registry);
    s.registry = nullptr;
    for (TTextEntry* e : Each<TTextEntry>(s.texts))
    {
        FreeStringList(e->texts);
        delete e;
    }
    s.texts.Empty();
    for (TLanguage* l : Each<TLanguage>(s.languages))
        delete l;
    s.languages.Empty();
    FreeShortcut(s.shortcuts);
    s.shortcuts = nullptr;
    for (TList8Record* e : Each<TList8Record>(s.list8))
    {
        FreeStringList(e->strings);
        delete e;
    }
    s.list8.Empty();
}

bool ParseSetupScript(const std::vector<uint8_t>& bytes, TSetupScript& s)
{
    FreeSetupScript(s);
    // A file under 40 bytes is still copied into the zero-filled buffer, but the size check below
    // rejects it.
    char magic[40] = {};
    if (!bytes.empty())
        std::memcpy(magic, bytes.data(), bytes.size() < 40 ? bytes.size() : 40);
    char want[40] = {};
    std::memcpy(want, kMagic, sizeof kMagic);
    if (bytes.size() < 40 || std::memcmp(magic, want, 40) != 0)
    {
        ShowMessage(0, "Unknow file format", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    TReader r(bytes);
    r.pos = 40;
    // If the bytes end right after the magic, the default 1000 is kept and reported as a newer
    // version. Only versions below 2 are read, negative ones included.
    int32_t version = 1000;
    r.TryInt(version);
    if (version >= 2)
    {
        ShowMessage(0, "Version is newer than program", "Fatal Error !", MB_OK | MB_ICONSTOP);
        return false;
    }
    s.version = version;
    bool ok = true;
    std::string why;
    try
    {
        if (r.Left() < SETTINGS_SIZE)
            throw TDamaged{};
        std::memcpy(s.settings, bytes.data() + r.pos, SETTINGS_SIZE);
        r.pos += SETTINGS_SIZE;
        // The install name: a plain name, terminated inside its field.
        const char* name = (const char*)s.settings + SETTINGS_NAME;
        size_t len = strnlen(name, SETTINGS_NAME_END - SETTINGS_NAME);
        // A name that fills its whole field without a zero is damage, as is one IsPlainName
        // rejects.
        if (len == SETTINGS_NAME_END - SETTINGS_NAME || !IsPlainName(std::string(name, len)))
            throw TDamaged{};
        const std::string uninstallKey = "HKEY_LOCAL_MACHINE\\" + UninstallKeyOf(Cp1252ToUtf8(std::string(name, len)));
        // The install name must form a storable Uninstall key before any list is read.
        if (!ValidEdit(EditEnsureKey(uninstallKey)))
            throw TDamaged{"the install name cannot name a registry key: " + uninstallKey};
        ReadLists(r, s);
        std::string badKey;
        if (!RegistryKeysStorable(s.registry, badKey))
            throw TDamaged{"a registry record names a key the registry store cannot hold: " + badKey};
        // The default 8 fails the check when the bytes run out. The value must be 78, which
        // WriteSetupScript writes last; bytes after it are ignored.
        int32_t trailer = 8;
        r.TryInt(trailer);
        s.trailer = trailer;
        if (trailer != 78)
            throw TDamaged{};
    }
    catch (const TDamaged& d)
    {
        if (!d.why.empty())
            std::fprintf(stderr, "setup: %s\n", d.why.c_str());
        why = d.why;
        ok = false;
    }
    if (!ok)
    {
        // The partial script is freed before the box, and why is appended to the fixed message.
        FreeSetupScript(s);
        ShowBadInstallList(why);
        return false;
    }
    return true;
}

void ShowBadInstallList(const std::string& why)
{
    ShowMessage(0, why.empty() ? std::string(kBadFile) : kBadFile + ("\n" + why), "Fatal Error !", MB_OK | MB_ICONSTOP);
}

// Mirrors ParseSetupScript field by field. With sourceFolder, the file-group trees are refreshed
// from disk, which changes s; the list3 tree is always written as stored.
std::vector<uint8_t> WriteSetupScript(TSetupScript& s, const char* sourceFolder)
{
    TWriter w;
    // The magic with its terminating zero, then zeros up to byte 40.
    w.b.assign(40, 0);
    std::memcpy(w.b.data(), kMagic, sizeof kMagic);
    w.Int(s.version);
    w.b.insert(w.b.end(), s.settings, s.settings + SETTINGS_SIZE);
    w.Int(s.groups.Count());
    for (TFileGroup* gr : Each<TFileGroup>(s.groups))
    {
        w.Str(gr->name);
        w.Int(gr->shared);
        w.Int(gr->registerFlag);
        w.Int(gr->lockedPolicy);
        w.Int(gr->reserved1);
        w.Int(gr->osMask1);
        w.Int(gr->reserved2);
        w.Int(gr->osMask);
        w.Str(gr->res1);
        w.Str(gr->res2);
        w.Str(gr->res3);
        w.Str(gr->res4);
        w.Int(gr->overwrite);
        w.Str(gr->destination);
        w.Str(gr->languageMask);
        WriteFileNode(w, gr->root, sourceFolder);
    }
    WriteComponent(w, s.components);
    WriteFileNode(w, s.list3, nullptr);
    w.Int(s.types.Count());
    for (TSetupType* t : Each<TSetupType>(s.types))
    {
        w.Str(t->name);
        w.Str(t->descriptionKey);
        w.Str(t->labelKey);
        w.Str(t->reserved);
        w.Int(t->custom);
        w.StrList(t->components);
    }
    WriteRegRecord(w, s.registry);
    w.Int(s.texts.Count());
    for (TTextEntry* e : Each<TTextEntry>(s.texts))
    {
        w.Str(e->key);
        w.Str(e->reserved);
        w.StrList(e->texts);
    }
    w.Int(s.languages.Count());
    for (TLanguage* l : Each<TLanguage>(s.languages))
    {
        w.Int(l->reserved);
        w.Int(l->index);
    }
    WriteShortcut(w, s.shortcuts);
    w.Int(s.list8.Count());
    for (TList8Record* e : Each<TList8Record>(s.list8))
    {
        for (auto& x : e->s)
            w.Str(x);
        w.StrList(e->strings);
    }
    w.Int(78);
    return w.b;
}

TFileGroup* FindFileGroup(const std::string& name)
{
    for (TFileGroup* gr : Each<TFileGroup>(g.script.groups))
        if (gr->name == name)
            return gr;
    return nullptr;
}

// The root contributes no name. Root > "Tools" > "Viewer" gives "Tools\Viewer", and the root
// itself gives "".
std::string ComponentPath(const TComponent* c)
{
    if (!c || !c->parent)
        return "";
    std::string up = ComponentPath(c->parent);
    return up.empty() ? c->name : up + "\\" + c->name;
}

// Searches depth first, comparing full paths without regard to case and rebuilding each path from
// scratch. The root itself never matches.
TComponent* FindComponent(TComponent* root, const std::string& path)
{
    if (!root)
        return nullptr;
    for (TComponent* c : Each<TComponent>(root->children))
    {
        if (EqualNoCase(ComponentPath(c), path))
            return c;
        if (TComponent* d = FindComponent(c, path))
            return d;
    }
    return nullptr;
}

std::string FileNodeRelativePath(const TFileNode* n)
{
    std::string own = n->path;
    // A kind-2 node keeps only its last path segment. Under a parent path "A", a node "x\f.dll"
    // gives "A\f.dll". A kind-2 root keeps its backslash, so "a\b" gives "\b".
    if (n->kind == 2)
    {
        size_t bs = own.rfind('\\');
        if (n->parent)
            own = bs == std::string::npos ? own : own.substr(bs + 1);
        else
            own = bs == std::string::npos ? own : own.substr(bs);
    }
    if (!n->parent)
        return own;
    return FileNodeRelativePath(n->parent) + "\\" + own;
}

namespace
{
// Adds c to d and to every descendant of d, skipping any that already list it.
void AddNamedBy(TComponent* d, TComponent* c)
{
    if (!d->namedBy.Find(c))
        d->namedBy.AddTail(c);
    for (TComponent* x : Each<TComponent>(d->children))
        AddNamedBy(x, c);
}
} // namespace

// Children are linked first. Each name in together is looked up in g.script.components, so the
// script must already be loaded there. Names that are not found are ignored.
void LinkComponents(TComponent* c)
{
    if (!c)
        return;
    for (TComponent* x : Each<TComponent>(c->children))
        LinkComponents(x);
    for (std::string* name : Each<std::string>(c->together))
        if (TComponent* d = FindComponent(g.script.components, *name))
            AddNamedBy(d, c);
}

} // namespace setup
